// The live index against walking, in the same run, on a tree of a million
// files: the index command answers the page's searches over its socket.
// Prints:
//   index_query_ratio_vs_walk   the "*.*" search, every file, answered by the
//                               index (through the socket, rows made) / walked
//   index_selective_query_ms    "*.php" modified in the last 24 hours
//   index_build_ratio_vs_walk   from the command's start to its first answer /
//                               the walk
//   index_bytes_per_entry       the command's resident memory / entries
//   index_stale_entries         rows that differ from a fresh walk after
//                               100,000 random changes, an overflow forced
//                               (the command stopped while 60,000 changes
//                               are made) and a restart with changes made
//                               while it was down
// Run as root (the index watches whole file systems).

#include "bench_support.h"
#include "bench_tree.h"
#include "command_process.h"
#include "core/name_filter.h"
#include "index/size_time_search.h"
#include "random_changes.h"
#include "size_time/size_time_walk.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <thread>
#include <tuple>

namespace {

const std::string kRoot = "/var/tmp/vsk-bench-index";
const std::string kRun = "/var/tmp/vsk-bench-index-run";
const std::string kChurn = kRoot + "/churn";

using Row = std::tuple<std::string, int, int64_t, int64_t, uint64_t>;

SizeTimeCriteria AllFiles()
{
    SizeTimeCriteria criteria;
    criteria.m_path = kRoot + "/";
    criteria.filter = DeriveFilter("*.*");
    return criteria;
}

// Every file and folder, by modified time.
SizeTimeCriteria Everything()
{
    SizeTimeCriteria criteria = AllFiles();
    criteria.filter = {"", false};
    criteria.m_timeKind = 1;
    return criteria;
}

SizeTimeCriteria RecentPhp()
{
    SizeTimeCriteria criteria = AllFiles();
    criteria.filter = DeriveFilter("*.php");
    criteria.m_timeKind = 1;
    criteria.m_noTimeLimit = false;
    criteria.m_to = ::time(nullptr);
    criteria.m_from = criteria.m_to - 86400;
    return criteria;
}

using Batches = std::vector<std::vector<ResultRow>>;

std::set<Row> Rows(const Batches& batches)
{
    std::set<Row> set;
    for (const std::vector<ResultRow>& batch : batches)
        for (const ResultRow& row : batch)
            set.insert({row.Path(), row.kind, row.number, row.time, row.id.inode});
    return set;
}

size_t Count(const Batches& batches)
{
    size_t count = 0;
    for (const std::vector<ResultRow>& batch : batches)
        count += batch.size();
    return count;
}

// Both sides' rows are taken as the page takes them, batch by batch.
Batches Walk(const SizeTimeCriteria& criteria, WalkProgress* counted = nullptr)
{
    RowQueue queue;
    {
        RowSink sink(queue);
        std::atomic<bool> stop {false};
        WalkProgress progress;
        WalkSizeTime(criteria, stop, counted ? *counted : progress, sink);
    }
    return queue.TakeBatches();
}

// The index's answer; nothing when it gave none.
std::optional<Batches> Ask(const SizeTimeCriteria& criteria)
{
    RowQueue queue;
    bool answered = false;
    {
        RowSink sink(queue);
        WalkProgress progress;
        answered = AskIndex(criteria, progress, sink, kRun);
    }
    if (!answered)
        return std::nullopt;
    return queue.TakeBatches();
}

// Waits for the index's first answer; its time from `start`, or -1.
double WaitForAnswer(BenchClock::time_point start)
{
    for (int i = 0; i < 60000; ++i) {
        if (Ask(RecentPhp()))
            return SecondsSince(start);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
}

std::unique_ptr<CommandProcess> StartIndex()
{
    return std::make_unique<CommandProcess>(
        std::vector<std::string> {"index", "--run-folder=" + kRun, "--state-folder=" + kRun, kRoot}, "/dev/null",
        kRun + ".log");
}

long ResidentBytes(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6)) * 1024;
    return 0;
}

// The rows one side has and the other lacks, over both searches.
long Stale()
{
    long stale = 0;
    for (const SizeTimeCriteria& criteria : {AllFiles(), Everything()}) {
        const auto indexed = Ask(criteria);
        if (!indexed)
            return -1;
        const std::set<Row> a = Rows(*indexed);
        const std::set<Row> b = Rows(Walk(criteria));
        for (const Row& row : a)
            stale += !b.count(row);
        for (const Row& row : b)
            stale += !a.count(row);
    }
    return stale;
}

} // namespace

int main()
{
    if (::geteuid() != 0) {
        std::fprintf(stderr, "bench_index: run as root (the index watches whole file systems)\n");
        return 1;
    }
    const long files = EnsureBenchTree(kRoot, 200);
    std::system(("rm -rf '" + kChurn + "' '" + kRun + "'").c_str());
    ::mkdir(kRun.c_str(), 0755);
    // A few hundred PHP files changed in the last day.
    const time_t now = ::time(nullptr);
    int recent = 0;
    for (int top = 0; top < 200; ++top)
        for (int file = 0; file < 100; file += 7) {
            const std::string path = kRoot + "/site" + std::to_string(top) + "/file" + std::to_string(file) + ".php";
            const timespec times[2] = {{now, 0}, {now - (top * 97 + file) % 80000, 0}};
            recent += ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
        }
    WalkProgress counted;
    Walk(Everything(), &counted); // warms the cache
    const long entries = counted.m_files + counted.m_folders;
    std::vector<double> walks;
    size_t walkRows = 0;
    for (int i = 0; i < 3; ++i) {
        const auto start = BenchClock::now();
        walkRows = Count(Walk(AllFiles()));
        walks.push_back(SecondsSince(start));
    }
    const double walk = Median(walks);
    std::printf("tree: %ld files, %ld entries, %d PHP files changed today; walk of every file %.3f s (%zu rows)\n",
                files, entries, recent, walk, walkRows);

    auto index = StartIndex();
    const double build = WaitForAnswer(BenchClock::now());
    if (build < 0) {
        std::fprintf(stderr, "bench_index: the index never answered; see %s.log\n", kRun.c_str());
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // its walk's buffers given back
    const double bytesPerEntry = static_cast<double>(ResidentBytes(index->Pid())) / static_cast<double>(entries);

    std::vector<double> queries;
    size_t queryRows = 0;
    for (int i = 0; i < 5; ++i) {
        const auto start = BenchClock::now();
        queryRows = Count(Ask(AllFiles()).value_or(Batches {}));
        queries.push_back(SecondsSince(start));
    }
    std::vector<double> selective;
    size_t selectiveRows = 0;
    for (int i = 0; i < 11; ++i) {
        const auto start = BenchClock::now();
        selectiveRows = Count(Ask(RecentPhp()).value_or(Batches {}));
        selective.push_back(SecondsSince(start) * 1000);
    }
    std::printf("index: first answer after %.3f s; every file %.3f s (%zu rows); recent PHP %.2f ms (%zu rows)\n",
                build, Median(queries), queryRows, Median(selective), selectiveRows);

    // 100,000 random changes, then an overflow: the command stopped while
    // more changes are made than its queues hold.
    ::mkdir(kChurn.c_str(), 0755);
    RandomChanges(kChurn, 1, 100000);
    index->Signal(SIGSTOP);
    for (int i = 0; i < 30000; ++i) {
        const std::string path = kChurn + "/o" + std::to_string(i);
        ::close(::creat(path.c_str(), 0644));
        ::unlink(path.c_str());
    }
    RandomChanges(kChurn, 2, 1000);
    index->Signal(SIGCONT);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    WaitForAnswer(BenchClock::now());
    const long staleAfterOverflow = Stale();
    // Stopped (it saves its index), changed meanwhile, started again.
    index->Signal(SIGTERM);
    index->Wait();
    RandomChanges(kChurn, 3, 5000);
    index = StartIndex();
    const double restart = WaitForAnswer(BenchClock::now());
    const long stale = Stale();
    std::printf("after the overflow %ld stale rows; restarted, current after %.3f s\n", staleAfterOverflow, restart);
    index->Signal(SIGTERM);
    index->Wait();
    std::system(("rm -rf '" + kChurn + "'").c_str());

    std::printf("index_query_ratio_vs_walk %.3f\n", Median(queries) / walk);
    std::printf("index_selective_query_ms %.2f\n", Median(selective));
    std::printf("index_build_ratio_vs_walk %.2f\n", build / walk);
    std::printf("index_bytes_per_entry %.1f\n", bytesPerEntry);
    std::printf("index_stale_entries %ld\n", stale + staleAfterOverflow);
    return 0;
}
