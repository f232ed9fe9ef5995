// Measures the size/time result list with a million rows: handing them from
// a worker thread to the model with the view attached, sorting by name,
// exporting, and the memory each row takes.
//   bench_list [rows]   (default 1000000)

#include "bench_support.h"
#include "fake_ui.h"
#include "resources/resource_ids.h"
#include "size_time/size_time_page.h"
#include "size_time/size_time_walk.h"
#include "ui/interaction.h"
#include "ui/result_view.h"

#include <QApplication>
#include <QHeaderView>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <thread>

namespace {

// "VmRSS:" (now) or "VmHWM:" (the peak so far) of this process, in KB.
long ResidentKB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == field) {
            status >> value;
            return value;
        }
        status.ignore(1 << 10, '\n');
    }
    return 0;
}

// A row as a walk of a web server's tree gives them: a folder of three
// levels, shared by the 25 rows found in it, and a file name with an
// extension.
ResultRow MakeRow(long i)
{
    static std::unique_ptr<FolderNames> folder;
    if (i % 25 == 0)
        folder = std::make_unique<FolderNames>("/var/www/site" + std::to_string(i / 25 % 40) + "/upload/dir"
                                               + std::to_string(i / 25) + "/");
    ResultRow row;
    row.path = folder->Add("image_" + std::to_string(i) + (i % 3 ? ".jpg" : ".html"));
    row.number = i % 5000;
    row.time = 1600000000 + i;
    row.id = {2049, 0100000, static_cast<uint64_t>(i), 0};
    row.kind = kFileRow;
    return row;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    FakeUi ui;
    ui.now = std::time(nullptr);
    ui.savePath = "/tmp/vsk-bench-list.txt";

    SizeTimePage page;
    page.Create(res::IDD_SIZE_TIME_PAGE, nullptr);
    page.resize(900, 600);
    page.show();
    QApplication::processEvents();
    const long before = ResidentKB("VmRSS:");
    const size_t heapBefore = mallinfo2().uordblks + mallinfo2().hblkhd;

    // The worker's side: rows made and queued in batches on another thread;
    // the user-interface side drains the queue into the model as it runs.
    RowQueue queue;
    std::atomic<bool> done {false};
    auto start = BenchClock::now();
    std::thread worker([&] {
        RowSink sink(queue);
        for (long i = 0; i < rows; ++i)
            sink.Add(MakeRow(i));
        sink.Flush();
        done = true;
    });
    while (!done || page.Model().Count() < rows) {
        for (std::vector<ResultRow>& batch : queue.TakeBatches())
            page.Model().Append(std::exchange(batch, {})); // as the page's feed hands them on
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    const double insert = SecondsSince(start);
    const long peak = ResidentKB("VmHWM:");
    const size_t heapAfter = mallinfo2().uordblks + mallinfo2().hblkhd;
    std::printf("main heap in use per row: %.0f\n", double(heapAfter - heapBefore) / double(rows));

    start = BenchClock::now();
    emit page.View()->horizontalHeader()->sectionClicked(1);
    QApplication::processEvents();
    const double sort = SecondsSince(start);

    start = BenchClock::now();
    page.Export();
    while (page.IsBusy()) // written off the user-interface thread
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double exportTime = SecondsSince(start);
    if (ui.messages.empty() || ui.messages.back().text.find("保存成功") == std::string::npos)
        std::fprintf(stderr, "export failed\n");
    std::remove("/tmp/vsk-bench-list.txt");

    std::printf("rows: %ld\n", rows);
    std::printf("list_insert_1m_s: %.2f\n", insert);
    std::printf("list_sort_1m_s: %.2f\n", sort);
    std::printf("list_export_1m_s: %.2f\n", exportTime);
    // Peak growth while the rows came in; sorting and export add their own
    // temporary copies afterwards.
    std::printf("list_bytes_per_row: %.0f\n", (peak - before) * 1024.0 / static_cast<double>(rows));
    return 0;
}
