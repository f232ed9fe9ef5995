// Times the size/time page from 开始 to its final status against find(1) on
// the generated tree, and how soon a row found in the middle of a huge
// folder reaches the list.
//   bench_page_search [tree folder]   (default /tmp/vsk-bench-tree)

#include "bench_support.h"
#include "fake_ui.h"
#include "bench_tree.h"
#include "core/tree_walk.h"
#include "resources/resource_ids.h"
#include "size_time/size_time_page.h"
#include "ui/dialog_builder.h"
#include "ui/row_feed.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// 开始 on the page with its default criteria (every file), until the page
// has shown its last row and its final status.
double TimePageSearch(SizeTimePage& page, const std::string& root, int& rows)
{
    FindControlAs<QLineEdit>(&page, res::IDC_PATH)->setText(QString::fromStdString(root + "/"));
    const auto start = BenchClock::now();
    FindControlAs<QAbstractButton>(&page, res::IDC_START)->click();
    while (page.IsWorking()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    const double seconds = SecondsSince(start);
    rows = page.Model().Count();
    return seconds;
}

// A folder of 150,000 empty files, 50 of them named "match..." spread
// through it.
std::string EnsureHugeFolder()
{
    const std::string folder = "/tmp/vsk-bench-huge";
    constexpr int kFiles = 150000;
    if (::access((folder + "/done").c_str(), F_OK) == 0)
        return folder;
    ::mkdir(folder.c_str(), 0755);
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = i % (kFiles / 50) == kFiles / 100 ? "match" + std::to_string(i) : "f" + std::to_string(i);
        const int fd = ::open((folder + "/" + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
    }
    ::close(::open((folder + "/done").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    return folder;
}

// From the walk meeting the first match to its row arriving on this thread
// through the page's hand-over, in milliseconds.
double FirstRowMs(const std::string& folder)
{
    using namespace std::chrono;
    std::atomic<int64_t> firstMatch {0};
    int64_t firstArrival = 0;
    bool finished = false;
    RowFeed feed(
        [&](std::vector<ResultRow>&& rows) {
            if (!rows.empty() && firstArrival == 0)
                firstArrival = duration_cast<nanoseconds>(BenchClock::now().time_since_epoch()).count();
        },
        [&] { finished = true; });
    feed.Start([&](const std::atomic<bool>& stop, RowSink& sink) {
        WalkProgress progress;
        WalkTree(folder + "/", 500, stop, progress, sink,
                 [&](WalkedFolder& walked, const platform::FolderEntry& entry, ResultRow& row) {
                     if (entry.name.rfind("match", 0) != 0)
                         return false;
                     int64_t none = 0;
                     firstMatch.compare_exchange_strong(
                         none, duration_cast<nanoseconds>(BenchClock::now().time_since_epoch()).count());
                     row.path = walked.names.Add(entry.name);
                     return true;
                 });
    });
    while (!finished)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return static_cast<double>(firstArrival - firstMatch.load()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    FakeUi ui;
    ui.now = std::time(nullptr);
    const std::string root = argc > 1 ? argv[1] : "/tmp/vsk-bench-tree";
    const long files = EnsureBenchTree(root);
    std::printf("tree: %s, %ld files; %u cores\n", root.c_str(), files, std::thread::hardware_concurrency());

    SizeTimePage page;
    page.Create(res::IDD_SIZE_TIME_PAGE, nullptr);
    page.resize(900, 600);
    page.show();
    constexpr int kRuns = 5;
    std::vector<double> find, search;
    int rows = 0;
    TimeFind(root); // warm the caches once for both
    for (int run = 0; run < kRuns; ++run) {
        find.push_back(TimeFind(root));
        search.push_back(TimePageSearch(page, root, rows));
    }
    std::printf("find median: %.3f s\n", Median(find));
    std::printf("page search median: %.3f s (%d rows)\n", Median(search), rows);
    std::printf("page_search_ratio_vs_find: %.2f\n", Median(search) / Median(find));

    const std::string huge = EnsureHugeFolder();
    std::vector<double> firstRow;
    FirstRowMs(huge); // warm
    for (int run = 0; run < kRuns; ++run)
        firstRow.push_back(FirstRowMs(huge));
    std::printf("first_row_ms: %.1f\n", Median(firstRow));
    return 0;
}
