/*
 * Runs the watch command. It parses the backend, the change kinds, the name filter and the log
 * switch into WatchSession settings, builds the output, and runs the session as a job until a
 * signal stops it. The session hands over change rows, plus fingerprint rows in JSON, in batches
 * that this thread writes and flushes at once. Notices from the session go to standard error, and
 * those saying the folder could not be watched or went away mark the run as failed.
 */
#include "cli/commands.h"
#include "cli/job_runner.h"
#include "cli/json_rows.h"
#include "cli/output_options.h"

#include "core/input_problem.h"
#include "core/name_filter.h"
#include "core/operation_log.h"
#include "monitor/change_rules.h"
#include "monitor/tree_watch.h"
#include "monitor/watch_session.h"

#include <atomic>
#include <cstdio>

namespace {

const cli::CommandDescription kWatch {
    .name = "watch",
    .operands = "[OPTION]... FOLDER",
    .summary = "Watch FOLDER and its tree and write, as they happen, the files and folders\n"
               "added, modified, deleted or renamed, as the monitor page lists them, until\n"
               "SIGINT, SIGTERM or SIGHUP. Each change is also written to the daily log.",
    .options = {
        {"type", 't', "FILTER", "only names with this extension (\"*.php\", \".php\");\n"
                                "\"*.*\" (the default) or any other text: every name"},
        {"no-add", 0, nullptr, "leave out additions"},
        {"no-modify", 0, nullptr, "leave out modifications"},
        {"no-delete", 0, nullptr, "leave out deletions"},
        {"no-rename", 0, nullptr, "leave out renames"},
        {"other", 0, nullptr, "also attribute changes (mode, owner, times, access)"},
        {"no-log", 0, nullptr, "write no daily log"},
        {"backend", 0, "WAY", "auto (the default: whole file systems where allowed,\n"
                              "else a watch per folder), fanotify, inotify"},
    },
    .notes = "Columns: ID, 时间 (the day and time it was seen), 事件 (新增 added, 修改\n"
             "modified, 删除 deleted, 命名 renamed, 其他 another change), 路径 (the path;\n"
             "a rename: \"FORMER 命名为 NEW\"). Writes to a file that the kernel reports\n"
             "together (a burst of writes before the watch reads them) are one 修改 row.\n"
             "With an export file, the rows are written to it when the watch ends.\n"
             "JSON also names the process of each change where the kernel tells it\n"
             "(pid, name, executable, user, uid, login_user, login_uid, parents;\n"
             "\"ended\": true when it had ended before the change was read), and a file\n"
             "closed after writing is followed by a line of kind \"fingerprint\" with\n"
             "the row's id and its sha256 (null and a note over 64 MiB).\n"
             "The daily log goes to /var/log/veskor-lumivo/ for root, else to\n"
             "$XDG_STATE_HOME/veskor-lumivo/log/ (~/.local/state when unset). Exit status:\n"
             "0 stopped by a signal, 1 the folder could not be watched or went away, or\n"
             "the export failed, 2 bad options or values.\n",
};

} // namespace

int WatchCommand(const std::vector<std::string>& words)
{
    int status = cli::kDone;
    const std::optional<cli::CommandLine> line = cli::ReadCommandLine(words, kWatch, status);
    if (!line)
        return status;
    const Arguments& arguments = line->arguments;
    std::string folder = line->folder;
    if (const auto problem = CheckFolderField(folder, "路径不正确，请选择正确的路径！", false))
        return cli::BadValue(problem->text);
    const std::string backendName = arguments.Value("backend").value_or("auto");
    // auto leaves the choice to the session; fanotify asks for whole file systems, and inotify for
    // a watch per folder.
    WatchBackend backend = WatchBackend::Automatic;
    if (backendName == "fanotify")
        backend = WatchBackend::WholeFileSystem;
    else if (backendName == "inotify")
        backend = WatchBackend::PerFolder;
    else if (backendName != "auto")
        return cli::BadOption("watch", "invalid argument '" + backendName
                                           + "' for '--backend'\nValid arguments are: auto, fanotify, inotify");
    WatchSession::Settings settings;
    MonitorSwitches& switches = settings.switches;
    switches.m_add = !arguments.Has("no-add");
    switches.m_modify = !arguments.Has("no-modify");
    switches.m_delete = !arguments.Has("no-delete");
    switches.m_rename = !arguments.Has("no-rename");
    // Additions, modifications, deletions and renames are on unless turned off; attribute changes
    // are off unless asked for.
    switches.m_other = arguments.Has("other");
    const DerivedFilter filter = DeriveFilter(arguments.Value("type").value_or("*.*"));
    switches.m_filterOn = filter.m_extensionMatch;
    switches.m_filter = filter.m_match;
    settings.log = !arguments.Has("no-log");
    const std::unique_ptr<RowOutput> output =
        MakeOutput(arguments, "watch", {kChangeExportHeader, ChangeExportLine, ChangeJson});
    if (!output)
        return cli::kBadInput;

    SystemClock clock;
    // Fingerprints follow their rows in JSON only: the other forms keep the
    // export's lines.
    const bool fingerprints = output->OutputForm() == RowOutput::Form::Json;
    WatchSession session(folder, backend, fingerprints, settings, OperationLog::DefaultFolder(), clock);

    // A signal ends the watch (RunJob waits for it); what the kernel had
    // queued before it is still listed and logged.
    platform::WakeUp wake;
    // Set on the job's thread by the notice callback and read on this thread after RunJob returns.
    std::atomic<bool> failed {false};
    const JobEnd watched = RunJob(
        [&](const std::atomic<bool>& stop, RowSink& sink) {
            const auto notify = [&](WatchNotice notice) {
                if (notice == WatchNotice::Watching)
                    std::fputs("监控中..\n", stderr);
                if (notice == WatchNotice::CannotOpen || notice == WatchNotice::FolderGone)
                    failed = true;
                // A notice whose text is empty prints nothing further.
                if (*NoticeText(notice))
                    std::fprintf(stderr, "%s\n", NoticeText(notice));
            };
            session.Watch(wake, sink, notify, stop);
        },
        [&](std::vector<ResultRow>&& rows) {
            for (const ResultRow& row : rows)
                output->Row(row);
            // Flushing after each batch puts the rows out as they happen, even when standard
            // output is a pipe or a file.
            std::fflush(stdout);
        },
        &wake);
    const bool written = output->Finish();
    // Ending by a signal is the normal end and gives success. Only a failed watch or failed output
    // gives the failure status, and a left-behind job passes the same status to EndProcess.
    const int ended = written && !failed ? cli::kDone : cli::kFailed;
    if (watched == JobEnd::LeftBehind)
        EndProcess(ended);
    return ended;
}
