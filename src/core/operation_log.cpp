#include "core/operation_log.h"

#include "core/file_services.h"
#include "platform/file_write.h"
#include "platform/system_info.h"

OperationLog::OperationLog(std::string folder, Clock& clock) : m_folder(std::move(folder)), m_clock(clock)
{
}

std::string OperationLog::DefaultFolder()
{
    return FolderPart(platform::ProgramPath()) + "log/";
}

int OperationLog::Write(const std::string& text, bool newLine, bool allowRepeat)
{
    if (!allowRepeat && text == m_lastLine)
        return 1;
    m_lastLine = text;
    const TimeValue now = m_clock.Now();
    const std::string line = FormatStamp(now) + "\t" + text + (newLine ? "\n" : "");
    // Not synced: a line a second must not wait for the disk.
    return platform::AppendWhole(m_folder + FormatDay(now) + ".log", GbkLines(line)) ? 1 : 0;
}
