/*
 * Appends stamped lines to one file per day in the chosen folder, named by FormatToday. GbkLines
 * turns each line into GBK with CRLF line ends, and the last text is kept so an immediate repeat
 * can be dropped.
 */
#include "common/log.h"

#include "common/file_services.h"
#include "common/time_text.h"
#include "platform/file_write.h"
#include "platform/system_info.h"

CLog g_log;

CLog::CLog(std::string folder) : m_strFolder(std::move(folder))
{
}

std::string CLog::DefaultFolder()
{
    return FolderPart(platform::ProgramPath()) + "log/";
}

int CLog::Write(const std::string& text, bool bNewLine, bool bAllowRepeat)
{
    if (!bAllowRepeat && text == m_strLastLine)
        return 1;
    m_strLastLine = text;
    const std::string line = FormatStamp() + "\t" + text + (bNewLine ? "\n" : "");
    // Not synced: a line a second must not wait for the disk.
    return platform::AppendWhole(m_strFolder + FormatToday() + ".log", GbkLines(line)) ? 1 : 0;
}
