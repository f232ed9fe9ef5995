/*
 * Appends stamped lines to a file for each day, with owner-and-group permissions, and the group
 * adm when running as administrator. Write skips a repeated text, names the day's file from the
 * same clock reading as the stamp, and converts the line to GBK with CR LF. When the append fails,
 * it looks at what stands at the file's name to log a clearer reason.
 */
#include "core/operation_log.h"

#include "core/diagnostics.h"
#include "core/file_services.h"
#include "platform/accounts.h"
#include "platform/file_write.h"
#include "platform/system_info.h"

#include <sys/stat.h>

#include <cerrno>

OperationLog::OperationLog(std::string folder, Clock& clock)
    : m_folder(std::move(folder))
    , m_clock(clock)
    , m_group(platform::RunsAsAdministrator() ? platform::LookUpGroupId("adm") : std::nullopt)
{
}

void OperationLog::MakeFolder()
{
    platform::MakeFolder(m_folder, {0750, m_group});
}

std::string OperationLog::DefaultFolder()
{
    // Beside the program while it runs from where it was built; where Linux
    // keeps such logs once installed.
    const std::string programFolder = FolderPart(platform::ProgramPath());
    if (programFolder == VSK_BUILD_FOLDER "/")
        return programFolder + "log/";
    if (platform::RunsAsAdministrator())
        return "/var/log/veskor-lumivo/";
    return platform::UserStateFolder() + "/veskor-lumivo/log/";
}

int OperationLog::Write(const std::string& text, bool newLine, bool allowRepeat)
{
    if (!allowRepeat && text == m_lastLine)
        return 1;
    // Remembered before the append, so an identical next line is skipped even when this one failed
    // to write.
    m_lastLine = text;
    // One reading gives both the stamp and the day's file name, so a line written at midnight
    // lands in the file its stamp names.
    const TimeValue now = m_clock.Now();
    const std::string line = FormatStamp(now) + "\t" + text + (newLine ? "\n" : "");
    // Not synced: a line a second must not wait for the disk.
    const std::string file = m_folder + FormatDay(now) + ".log";
    if (platform::AppendWhole(file, GbkLines(line), {0640, m_group}))
        return 1;
    // Saved at once, before EntryTypeOf runs.
    const int error = errno;
    const unsigned type = platform::EntryTypeOf(file);
    const QString reason = type == S_IFLNK ? QStringLiteral("a symbolic link stands at that name")
        : type != 0 && type != S_IFREG     ? QStringLiteral("something other than a file stands at that name")
                                           : ErrorText(error);
    qCWarning(lcLog).noquote() << "line not written to" << ShownPath(file) << ":" << reason;
    return 0;
}
