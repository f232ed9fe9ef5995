// Watches a fresh two-level tree with the monitor page, makes a burst of
// 20,000 file operations in it, and counts what reached the list and how
// fast; then makes the same burst under inotifywait -m -r for comparison.
//   bench_monitor [operations]   (default 20000)

#include "bench_support.h"
#include "monitor/directory_watcher.h"
#include "monitor/monitor_page.h"
#include "resources/resource_ids.h"
#include "ui/dialog_builder.h"
#include "ui/interaction.h"
#include "ui/result_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Stopwatch = BenchClock;

struct Expected {
    std::string event;
    std::string path;
    Stopwatch::time_point when;
};

void Write(const std::string& path, const char* text)
{
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_APPEND, 0644);
    [[maybe_unused]] const ssize_t n = ::write(fd, text, std::strlen(text));
    ::close(fd);
}

std::string MakeTree(const std::string& name)
{
    const std::string root = "/tmp/" + name;
    [[maybe_unused]] int rc = std::system(("rm -rf '" + root + "'").c_str());
    ::mkdir(root.c_str(), 0755);
    for (int a = 0; a < 10; ++a) {
        ::mkdir((root + "/d" + std::to_string(a)).c_str(), 0755);
        for (int b = 0; b < 10; ++b)
            ::mkdir((root + "/d" + std::to_string(a) + "/e" + std::to_string(b)).c_str(), 0755);
    }
    return root;
}

// The burst: a cycle of create (with a write), write to another file,
// rename in place, rename to another folder, delete, and now and then a
// folder made with files in it at once. Returns the rows the monitor
// should list, with the moment each change was done.
std::vector<Expected> Burst(const std::string& root, int operations)
{
    std::vector<Expected> expected;
    auto done = [&](const char* event, const std::string& path) { expected.push_back({event, path, Stopwatch::now()}); };
    int made = 0;
    for (int i = 0; made < operations; ++i) {
        const std::string folder = root + "/d" + std::to_string(i % 10) + "/e" + std::to_string((i / 10) % 10);
        const std::string other = root + "/d" + std::to_string((i + 3) % 10) + "/e" + std::to_string((i / 7) % 10);
        const std::string a = folder + "/a" + std::to_string(i), b = folder + "/b" + std::to_string(i);
        Write(a, "made");
        done("新增", a);
        Write(b, "made");
        done("新增", b);
        Write(a, "more"); // a was not the last name listed: a row
        done("修改", a);
        std::rename(a.c_str(), (a + ".renamed").c_str());
        done("命名", a + ".renamed");
        std::rename(b.c_str(), (other + "/b" + std::to_string(i)).c_str());
        done("命名", other + "/b" + std::to_string(i));
        ::unlink((a + ".renamed").c_str());
        done("删除", a + ".renamed");
        made += 6;
        if (i % 50 == 0) {
            const std::string fresh = folder + "/new" + std::to_string(i);
            ::mkdir(fresh.c_str(), 0755);
            done("新增", fresh);
            for (int f = 0; f < 3; ++f) {
                Write(fresh + "/f" + std::to_string(f), "x");
                done("新增", fresh + "/f" + std::to_string(f));
            }
            made += 4;
        }
    }
    return expected;
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(p * static_cast<double>(values.size() - 1))];
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const int operations = argc > 1 ? std::atoi(argv[1]) : 20000;
    ScriptedUi ui;
    ui::SetUi(&ui);

    OperationLog operationLog(OperationLog::DefaultFolder(), ui);
    MonitorPage page(operationLog);
    page.Create(res::IDD_MONITOR_PAGE, nullptr);
    FindControlAs<QAbstractButton>(&page, res::IDC_AUTO_CLEAR)->click(); // automatic clearing off
    const std::string root = MakeTree("vsk-bench-monitor");
    FindControlAs<QLineEdit>(&page, res::IDC_PATH)->setText(QString::fromStdString(root));

    // When each row reaches the model, by its event and path.
    std::multimap<std::pair<std::string, std::string>, Stopwatch::time_point> arrived;
    QObject::connect(&page.Model(), &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first, int last) {
        const auto now = Stopwatch::now();
        for (int row = first; row <= last; ++row)
            arrived.insert({{page.Model().Text(row, 2), page.Model().Text(row, 4)}, now});
    });
    page.StartSearch();
    for (int i = 0; i < 20; ++i) { // the watches are in place
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    std::vector<Expected> expected;
    std::atomic<bool> burstDone {false};
    std::thread burst([&] {
        expected = Burst(root, operations);
        burstDone = true;
    });
    // Let the list fill until the burst is over and nothing came for a second.
    size_t lastCount = 0;
    auto quietSince = Stopwatch::now();
    while (burst.joinable() || Stopwatch::now() - quietSince < std::chrono::seconds(1)) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const size_t count = static_cast<size_t>(page.Model().Count());
        if (count != lastCount) {
            lastCount = count;
            quietSince = Stopwatch::now();
        }
        if (burstDone && burst.joinable())
            burst.join();
    }
    page.StopWatching();

    std::vector<double> latencies;
    size_t lost = 0;
    for (const Expected& change : expected) {
        const auto it = arrived.find({change.event, change.path});
        if (it == arrived.end()) {
            ++lost;
            continue;
        }
        latencies.push_back(std::chrono::duration<double, std::milli>(it->second - change.when).count());
        arrived.erase(it);
    }
    std::printf("changes made: %zu\n", expected.size());
    std::printf("rows listed: %d (%zu beyond the expected, such as a new folder's files seen twice)\n",
                page.Model().Count(), arrived.size());
    std::printf("monitor_lost: %zu\n", lost);
    std::printf("monitor_latency_p50_ms: %.1f\n", Percentile(latencies, 0.5));
    std::printf("monitor_latency_p95_ms: %.1f\n", Percentile(latencies, 0.95));

    // The same burst under inotifywait, for comparison.
    const std::string other = MakeTree("vsk-bench-monitor-inotifywait");
    const std::string log = "/tmp/vsk-bench-inotifywait.txt";
    const std::string command = "inotifywait -m -r -q -e create,delete,modify,attrib,close_write,moved_from,moved_to "
                                "--format '%e %w%f' '" + other + "' > " + log + " 2>/dev/null & echo $!";
    FILE* pipe = ::popen(command.c_str(), "r");
    int pid = 0;
    if (pipe && std::fscanf(pipe, "%d", &pid) == 1 && pid > 0) {
        ::pclose(pipe);
        std::this_thread::sleep_for(std::chrono::seconds(1)); // its watches are in place
        Burst(other, operations);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ::kill(pid, SIGTERM);
        FILE* lines = ::popen(("wc -l < " + log).c_str(), "r");
        long events = 0;
        if (lines && std::fscanf(lines, "%ld", &events) == 1)
            std::printf("inotifywait -m -r events for the same burst: %ld\n", events);
        if (lines)
            ::pclose(lines);
    } else {
        std::printf("inotifywait not found (package inotify-tools): no comparison\n");
    }
    [[maybe_unused]] int rc = std::system(("rm -rf '" + root + "' '" + other + "' " + log).c_str());
    ui::SetUi(nullptr);
    return 0;
}
