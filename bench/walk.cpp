// Times the size/time walk against find(1) on the same generated tree,
// alternating runs, and prints the ratios of the medians.
//   bench_walk [tree folder]   (default /tmp/vsk-bench-tree)

#include "bench_support.h"
#include "bench_tree.h"
#include "core/time_text.h"
#include "size_time/size_time_walk.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Runs one size/time walk over `criteria` to completion and returns its wall time, reporting the
// number of rows queued through `rows`.
double TimeWalk(const SizeTimeCriteria& criteria, size_t& rows)
{
    RowQueue queue;
    WalkProgress progress;
    std::atomic<bool> stop {false};
    const auto start = BenchClock::now();
    {
        // The sink is scoped so it is gone before Take, as in the other benchmarks.
        RowSink sink(queue);
        WalkSizeTime(criteria, stop, progress, sink);
    }
    rows = queue.Take().size();
    return SecondsSince(start);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string root = argc > 1 ? argv[1] : "/tmp/vsk-bench-tree";
    const long files = EnsureBenchTree(root);
    std::printf("tree: %s, %ld files\n", root.c_str(), files);

    // `all` sets only the root, with a trailing slash, and a filter derived from "*.*"; every
    // other field keeps SizeTimeCriteria's defaults.
    SizeTimeCriteria all;
    all.m_path = root + "/";
    all.filter = DeriveFilter("*.*");
    // A copy of `all` with both limit switches turned off, so the size bounds and the two parsed
    // times below take effect.
    SizeTimeCriteria limited = all;
    limited.m_noSizeLimit = false;
    limited.m_minKB = 2;
    limited.m_maxKB = 4;
    limited.m_noTimeLimit = false;
    limited.m_timeKind = 1;
    limited.m_from = *ParseTimeText("2024-1-1 0:0:0");
    limited.m_to = *ParseTimeText("2024-12-31 23:59:59");

    // A search by type alone, beside find's by name.
    SizeTimeCriteria byType = all;
    // The filter is derived from an extension alone; the find run below matches names and prints
    // path, size in bytes and modification time in epoch seconds, giving per-file output
    // comparable to a row.
    byType.filter = DeriveFilter(".txt");
    const std::string findByName = "find '" + root + "' -name '*.txt' -printf '%p\\t%s\\t%T@\\n' > /dev/null";

    // An odd run count, so the median is a single middle value.
    constexpr int kRuns = 7;
    std::vector<double> walk, walkLimited, find, walkByType, findName;
    size_t rows = 0, limitedRows = 0, byTypeRows = 0;
    // A single untimed find warms the caches for all five timed commands.
    TimeFind(root); // warm the caches once for everyone
    // All five measurements are interleaved within each run, so no single one always runs on the
    // coldest or warmest cache.
    for (int run = 0; run < kRuns; ++run) {
        find.push_back(TimeFind(root));
        walk.push_back(TimeWalk(all, rows));
        walkLimited.push_back(TimeWalk(limited, limitedRows));
        findName.push_back(TimeCommand(findByName));
        walkByType.push_back(TimeWalk(byType, byTypeRows));
    }
    std::printf("find median: %.3f s\n", Median(find));
    std::printf("walk median: %.3f s (%zu rows)\n", Median(walk), rows);
    std::printf("walk with size and time limits median: %.3f s (%zu rows)\n", Median(walkLimited), limitedRows);
    // Both walk ratios are taken against plain find, the limited walk included, so the two ratios
    // show directly what the limits cost or save.
    std::printf("walk_ratio_vs_find: %.2f\n", Median(walk) / Median(find));
    std::printf("walk_limited_ratio_vs_find: %.2f\n", Median(walkLimited) / Median(find));
    std::printf("find -name '*.txt' median: %.3f s\n", Median(findName));
    std::printf("walk by type .txt median: %.3f s (%zu rows)\n", Median(walkByType), byTypeRows);
    // This ratio is against the by-name find, not the plain one.
    std::printf("walk_name_filter_ratio_vs_find: %.2f\n", Median(walkByType) / Median(findName));
    return 0;
}
