#include "cli/commands.h"
#include "cli/job_runner.h"
#include "cli/output_options.h"

#include "core/display_text.h"
#include "core/time_text.h"
#include "core/walk_progress.h"
#include "size_time/found_deletion.h"
#include "size_time/size_time_input.h"
#include "size_time/size_time_rows.h"
#include "size_time/size_time_walk.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

const cli::CommandSpec kFind {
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
        {"from", 0, "TIME", "from this time, as \"2020-3-5 9:05:03\""},
        {"to", 0, "TIME", "up to this time"},
        {"delete", 0, nullptr, "delete every file and folder found (below FOLDER\nonly, never through a link)"},
    },
    .notes = "A size or time option turns that limit on; a missing end of a time range is\n"
             "the page's (one day ago, now). SIGINT, SIGTERM or SIGHUP stop the search\n"
             "within a second; what was found is written, nothing is deleted.\n"
             "Exit status: 0 done, 1 a deletion or the export failed or a signal\n"
             "stopped the search, 2 bad options or values.\n",
};

// The integer a size field takes, as the page reads its fields.
std::optional<int64_t> ReadKilobytes(const std::string& text)
{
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
    const std::string kinds[] = {"created", "modified", "accessed"};
    const std::string kind = arguments.Value("time").value_or("created");
    const auto chosen = std::find(std::begin(kinds), std::end(kinds), kind);
    if (chosen == std::end(kinds))
        return cli::BadOption("find", "invalid argument '" + kind + "' for '--time'\nValid arguments are: created, modified, accessed");
    fields.timeKind = static_cast<int>(chosen - std::begin(kinds));
    fields.noSizeLimit = !arguments.Has("min-size") && !arguments.Has("max-size");
    for (auto [name, value] : {std::pair {"min-size", &fields.sizeMin}, std::pair {"max-size", &fields.sizeMax}}) {
        if (const auto text = arguments.Value(name)) {
            const std::optional<int64_t> kilobytes = ReadKilobytes(*text);
            if (!kilobytes)
                return cli::BadValue("请输入一个整数。");
            *value = *kilobytes;
        }
    }
    const TimeValue now = static_cast<TimeValue>(std::time(nullptr));
    fields.noTimeLimit = !arguments.Has("from") && !arguments.Has("to");
    fields.timeFrom = arguments.Value("from").value_or(FormatDaysBefore(now, 1));
    fields.timeTo = arguments.Value("to").value_or(FormatTimeValue(now));
    const SizeTimeSearch search = PrepareSizeTimeSearch(fields);
    if (const auto* problem = std::get_if<InputProblem>(&search.criteria))
        return cli::BadValue(problem->text);
    const SizeTimeCriteria criteria = std::get<SizeTimeCriteria>(search.criteria);

    const std::unique_ptr<RowOutput> output = MakeOutput(arguments, "find", kSizeTimeExportHeader);
    if (!output)
        return cli::kBadInput;
    std::vector<FoundEntry> found; // kept for a deletion
    uint32_t serial = 0;
    const JobEnd walked = RunJob(
        [&](const std::atomic<bool>& stop, RowSink& sink) {
            WalkProgress progress;
            WalkSizeTime(criteria, stop, progress, sink);
        },
        [&](std::vector<ResultRow>&& rows) {
            for (ResultRow& row : rows) {
                row.serial = ++serial;
                output->Line(SizeTimeExportLine(row));
                if (arguments.Has("delete"))
                    found.push_back({row.Path(), row.id});
            }
        });
    bool done = output->Finish() && walked == JobEnd::Finished;
    if (walked == JobEnd::LeftBehind)
        EndProcess(cli::kFailed);
    if (arguments.Has("delete") && walked == JobEnd::Finished) {
        // Each failure comes back as a row naming what was not deleted.
        std::atomic<int> deleted {0};
        int failed = 0;
        const JobEnd deleting = RunJob(
            [&](const std::atomic<bool>& stop, RowSink& sink) {
                DeleteFoundEntries(criteria.m_path, found, stop, [&](size_t i, bool gone) {
                    if (gone) {
                        ++deleted;
                        return;
                    }
                    ResultRow failure;
                    failure.path = found[i].path;
                    sink.Add(std::move(failure));
                });
            },
            [&](std::vector<ResultRow>&& rows) {
                for (const ResultRow& row : rows) {
                    ++failed;
                    std::fprintf(stderr, "项目: %s 删除失败！\n", EscapeControls(row.Path()).c_str());
                }
            });
        std::fprintf(stderr, "操作完成，成功删除：%d个，失败：%d 个！\n", deleted.load(), failed);
        if (deleting == JobEnd::LeftBehind)
            EndProcess(cli::kFailed);
        done = done && failed == 0 && deleting == JobEnd::Finished;
    }
    return done ? cli::kDone : cli::kFailed;
}
