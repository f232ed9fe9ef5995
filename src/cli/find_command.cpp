/*
 * Runs the find command. It turns the options into the same fields the size/time page reads and
 * validates them with the page's PrepareSizeTimeSearch. The search then runs as a job whose rows
 * are numbered and written as they arrive. With --delete, the found paths are kept and, only if
 * the search finished, deleted in a second job whose failures come back as rows. The exit status
 * combines the output, the walk's problems and the deletion's failures; a job left behind ends the
 * process at once.
 */
#include "cli/commands.h"
#include "cli/job_runner.h"
#include "cli/json_rows.h"
#include "cli/output_options.h"

#include "core/display_text.h"
#include "core/time_text.h"
#include "core/walk_progress.h"
#include "size_time/found_deletion.h"
#include "size_time/size_time_input.h"
#include "size_time/size_time_rows.h"
#include "index/size_time_search.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// This is the one table for parsing and help. The conflict between --within and --from/--to, and
// --force needing --delete, are checked in FindCommand.
const cli::CommandDescription kFind {
    .name = "find",
    .operands = "[OPTION]... FOLDER",
    .summary = "List the files below FOLDER (and, when matching a name part, the folders)\n"
               "by type or name, size and time, as the size/time page does.",
    .options = {
        {"type", 't', "TYPE", "a file type (\"*.php\", \".php\"), \"*.*\" for every file\n"
                              "(the default), or a part of the name, which also\nfinds folders"},
        {"min-size", 0, "KB", "at least this size in KB"},
        {"max-size", 0, "KB", "at most this size in KB (0: no upper bound)"},
        {"time", 0, "KIND", "the time compared: created (the default), modified,\naccessed"},
        {"from", 0, "TIME", "from this time: \"2026-12-1 9:05:03\", \"2026-12-01\",\n\"2026-12-01T09:05\", with a zone (\"Z\", \"+08:00\") or\nin local time"},
        {"to", 0, "TIME", "up to this time (both ends are included)"},
        {"within", 0, "DURATION", "changed in the last DURATION: 30m, 24h, 7d, 2w\n(from then to now, on the --time kind)"},
        {"delete", 0, nullptr, "delete every file and folder found (below FOLDER\nonly, never through a link); an immutable or\nappend-only entry is left and named"},
        {"force", 0, nullptr, "with --delete: clear the immutable and append-only\nflags (and make folders writable) to delete, naming\neach entry cleared on standard error"},
        {"no-index", 0, nullptr, "walk the tree even where an index answers for it"},
    },
    .notes = "Columns: ID, 名称 (the name), 路径 (the folder holding it; for a folder, its\n"
             "own path), 类型 (文件 file, 文件夹 folder), 大小 (the size in KB, rounded up:\n"
             "1 byte is 1 KB), 时间 (the time compared).\n"
             "-t \".php\" or \"*.php\" matches the part of a name from its last dot, ASCII\n"
             "letters in any case, with no other wildcards; several types are not one\n"
             "option. Any other text matches a part of the name and also finds folders.\n"
             "A size or time option turns that limit on; a missing end of a time range is\n"
             "the page's (one day ago, now). Both ends of a range are included. The\n"
             "created time is the birth time where the file system keeps one, else the\n"
             "time the file's status last changed.\n"
             "Where the index command keeps a current index of a tree that holds\n"
             "FOLDER, the rows come from it at once (the same rows, in name order within\n"
             "each folder) unless the search is by access time or --no-index is given.\n"
             "SIGINT, SIGTERM or SIGHUP stop the search within a second; what was found\n"
             "is written, nothing is deleted.\n"
             "A folder that cannot be listed or entered and an entry that cannot be read\n"
             "are named on standard error (\"veskor-lumivo: PATH: REASON\"); the rest is\n"
             "listed.\n"
             "Exit status: 0 done, 1 a part of the tree could not be read, a deletion or\n"
             "the export failed, or a signal stopped the search, 2 bad options or values.\n",
};

// The integer a size field takes, as the page reads its fields.
std::optional<int64_t> ReadKilobytes(const std::string& text)
{
    // The whole text must be a number. "12" gives 12, "12k" stops at 'k' and gives nothing, and
    // text that is not a number or is out of range throws and also gives nothing.
    try {
        size_t used = 0;
        const long long value = std::stoll(text, &used);
        if (used == text.size())
            return value;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

} // namespace

int FindCommand(const std::vector<std::string>& words)
{
    int status = cli::kDone;
    const std::optional<cli::CommandLine> line = cli::ReadCommandLine(words, kFind, status);
    if (!line)
        return status;
    const Arguments& arguments = line->arguments;

    SizeTimeFields fields;
    fields.path = line->folder;
    fields.filter = arguments.Value("type").value_or("*.*");
    // The index into this array is the time kind the fields take: created 0, modified 1, accessed
    // 2.
    const std::string kinds[] = {"created", "modified", "accessed"};
    const std::string kind = arguments.Value("time").value_or("created");
    const auto chosen = std::find(std::begin(kinds), std::end(kinds), kind);
    if (chosen == std::end(kinds))
        return cli::BadOption("find", "invalid argument '" + kind + "' for '--time'\nValid arguments are: created, modified, accessed");
    fields.timeKind = static_cast<int>(chosen - std::begin(kinds));
    // Either size option turns the size limits on. A bound not given keeps whatever the fields
    // already hold.
    fields.noSizeLimit = !arguments.Has("min-size") && !arguments.Has("max-size");
    for (auto [name, value] : {std::pair {"min-size", &fields.sizeMin}, std::pair {"max-size", &fields.sizeMax}}) {
        if (const auto text = arguments.Value(name)) {
            const std::optional<int64_t> kilobytes = ReadKilobytes(*text);
            if (!kilobytes)
                return cli::BadValue("请输入一个整数。");
            if (*kilobytes < 0)
                return cli::BadOption("find", "invalid size '" + *text + "' for '--" + name + "': sizes are not negative");
            *value = *kilobytes;
        }
    }
    if (arguments.Has("force") && !arguments.Has("delete"))
        return cli::BadOption("find", "option '--force' goes with '--delete'");
    // One clock reading serves both --within and the default range ends, so they agree with each
    // other.
    const TimeValue now = static_cast<TimeValue>(std::time(nullptr));
    std::optional<TimeValue> from, to;
    for (auto [name, value] : {std::pair {"from", &from}, std::pair {"to", &to}}) {
        if (const auto text = arguments.Value(name)) {
            *value = ParseCommandTime(*text);
            if (!*value)
                return cli::BadOption("find", "invalid time '" + *text + "' for '--" + name
                                                  + "'\nValid forms: 2026-12-1 9:05:03, 2026-12-01, 2026-12-01T09:05, "
                                                    "2026-12-01T09:05:03+08:00");
        }
    }
    if (const auto within = arguments.Value("within")) {
        if (from || to)
            return cli::BadOption("find", "'--within' cannot be given with '--from' or '--to'");
        const std::optional<int64_t> seconds = ParseDuration(*within);
        if (!seconds)
            return cli::BadOption("find", "invalid duration '" + *within + "' for '--within'\nValid forms: 90s, 30m, 24h, 7d, 2w");
        // A duration of 3600 seconds with now at 10000 gives the range 6400 to 10000.
        from = now - *seconds;
        to = now;
    }
    // A missing end of the range is the page's: one day ago, or now.
    fields.noTimeLimit = !from && !to;
    // With no time option, the page's default strings are still filled in, but noTimeLimit turns
    // the time check off.
    fields.timeFrom = from ? FormatTimeValue(*from) : FormatDaysBefore(now, 1);
    fields.timeTo = FormatTimeValue(to.value_or(now));
    // Uses the page's own validation, so the command rejects what the page would reject, with the
    // page's message.
    const SizeTimeSearch search = PrepareSizeTimeSearch(fields);
    if (const auto* problem = std::get_if<InputProblem>(&search.criteria))
        return cli::BadValue(problem->text);
    SizeTimeCriteria criteria = std::get<SizeTimeCriteria>(search.criteria);
    // The exact times: a zone's time need not be one the local clock shows.
    if (from)
        criteria.m_from = *from;
    if (to)
        criteria.m_to = *to;

    // Taken outside the lambda, so every JSON row names the compared time kind.
    const char* const timeKindName = kinds[fields.timeKind].c_str();
    const std::unique_ptr<RowOutput> output =
        MakeOutput(arguments, "find",
                   {kSizeTimeExportHeader, SizeTimeExportLine,
                    [&](const ResultRow& row) { return SizeTimeJson(row, timeKindName); }});
    // Nothing has run yet, so only the bad-input status is returned.
    if (!output)
        return cli::kBadInput;
    std::vector<FoundEntry> found; // kept for a deletion
    // Rows are numbered from 1 in the order the taker receives them, across batches.
    uint32_t serial = 0;
    WalkProgress progress;
    cli::NameWalkProblems(progress);
    const JobEnd walked = RunJob(
        [&](const std::atomic<bool>& stop, RowSink& sink) {
            SearchSizeTime(criteria, !arguments.Has("no-index"), stop, progress, sink);
        },
        [&](std::vector<ResultRow>&& rows) {
            // Runs on this thread for each batch, so serial, the output and found are touched from
            // one thread only.
            for (ResultRow& row : rows) {
                row.serial = ++serial;
                output->Row(row);
                if (arguments.Has("delete"))
                    found.push_back({row.Path(), row.id});
            }
        });
    // As find does: the rest is listed, and the status says a part was not.
    bool done = output->Finish() && walked == JobEnd::Finished && progress.m_problems == 0;
    // A job left behind is still running, so the process ends here; EndProcess flushes what was
    // written first.
    if (walked == JobEnd::LeftBehind)
        EndProcess(cli::kFailed);
    // Deletion runs only after a search that finished, so a stopped search deletes nothing.
    if (arguments.Has("delete") && walked == JobEnd::Finished) {
        // Each failure comes back as a row naming what was not deleted.
        std::atomic<int> deleted {0};
        int failed = 0;
        const JobEnd deleting = RunJob(
            [&](const std::atomic<bool>& stop, RowSink& sink) {
                // As rm does, protected entries stay unless forced.
                platform::Protection protection;
                protection.clear = arguments.Has("force");
                // Called from the job's thread for each immutable or append-only entry met, with
                // the wording chosen by --force.
                protection.noticed = [&](const std::string& path) {
                    std::fprintf(stderr, protection.clear
                                     ? "veskor-lumivo: %s: immutable or append-only flag cleared\n"
                                     : "veskor-lumivo: %s: immutable or append-only: left (--force deletes it)\n",
                                 EscapeControls(path).c_str());
                };
                // The callback gets an index into found. A failure becomes a row holding only the
                // path, which reaches this thread through the sink.
                DeleteFoundEntries(criteria.m_path, found, stop, [&](size_t i, bool gone) {
                    if (gone) {
                        ++deleted;
                        return;
                    }
                    ResultRow failure;
                    failure.path = found[i].path;
                    sink.Add(std::move(failure));
                }, protection);
            },
            [&](std::vector<ResultRow>&& rows) {
                for (const ResultRow& row : rows) {
                    ++failed;
                    // One standard-error line per failed path; failed counts them for the summary
                    // and the status.
                    std::fprintf(stderr, "项目: %s 删除失败！\n", EscapeControls(row.Path()).c_str());
                }
            });
        std::fprintf(stderr, "操作完成，成功删除：%d个，失败：%d 个！\n", deleted.load(), failed);
        // As after the search, a deletion job still running ends the process.
        if (deleting == JobEnd::LeftBehind)
            EndProcess(cli::kFailed);
        // Any failed deletion, or a deletion stopped by a signal, makes the status 1.
        done = done && failed == 0 && deleting == JobEnd::Finished;
    }
    return done ? cli::kDone : cli::kFailed;
}
