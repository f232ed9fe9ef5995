// Watches a fresh two-level tree with the monitor page, makes a burst of
// 20,000 file operations in it, and counts what reached the list and how
// fast, for each way of watching the machine allows; then the same burst
// under inotifywait -m -r for comparison; a burst of 200,000 operations;
// and the time from Start to watching in place on 200,000 folders, beside
// the time inotifywait -r takes to set up its watches.
//   bench_monitor [operations]   (default 20000)

#include "bench_support.h"
#include "fake_ui.h"
#include "monitor/monitor_page.h"
#include "resources/resource_ids.h"
#include "ui/dialog_builder.h"
#include "ui/interaction.h"
#include "ui/result_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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

void Remove(const std::string& path)
{
    [[maybe_unused]] int rc = std::system(("rm -rf '" + path + "'").c_str());
}

// A fresh tree of `wide` folders with `deep` folders in each.
std::string MakeTree(const std::string& name, int wide = 10, int deep = 10)
{
    const std::string root = "/tmp/" + name;
    Remove(root);
    ::mkdir(root.c_str(), 0755);
    for (int a = 0; a < wide; ++a) {
        ::mkdir((root + "/d" + std::to_string(a)).c_str(), 0755);
        for (int b = 0; b < deep; ++b)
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

const char* BackendName(bool wholeFileSystem)
{
    return wholeFileSystem ? "fanotify" : "inotify";
}

// A monitor page with automatic clearing off, watching `root`.
struct WatchingPage {
    WatchingPage(const std::string& logFolder, WatchBackend backend, const std::string& root, bool fingerprints = true)
        : page(logFolder)
    {
        page.Create(res::IDD_MONITOR_PAGE, nullptr);
        FindControlAs<QAbstractButton>(&page, res::IDC_AUTO_CLEAR)->click();
        FindControlAs<QLineEdit>(&page, res::IDC_PATH)->setText(QString::fromStdString(root));
        page.UseBackend(backend);
        page.UseFingerprints(fingerprints);
        const auto start = Stopwatch::now();
        page.StartSearch();
        while (!page.WatchesInPlace() && page.IsWorking())
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        readySeconds = SecondsSince(start);
    }
    ~WatchingPage() { page.StopWatching(); }
    MonitorPage page;
    double readySeconds = 0;
};

struct BurstResult {
    size_t made = 0, lost = 0, beyond = 0, listed = 0, attributed = 0;
    std::map<std::string, size_t> lostByEvent;
    double p50 = 0, p95 = 0;
};

// Makes the burst in a fresh tree watched with `backend`, and matches what
// reached the list with what was done.
BurstResult MeasureBurst(const std::string& logFolder, WatchBackend backend, int operations,
                         bool* wholeFileSystem = nullptr, bool fingerprints = true)
{
    const std::string root = MakeTree("vsk-bench-monitor");
    BurstResult result;
    {
        WatchingPage watching(logFolder, backend, root, fingerprints);
        MonitorPage& page = watching.page;
        if (wholeFileSystem)
            *wholeFileSystem = page.WatchesWholeFileSystem();
        // When each row reaches the model, by its event and path.
        std::multimap<std::pair<std::string, std::string>, Stopwatch::time_point> arrived;
        QObject::connect(&page.Model(), &QAbstractItemModel::rowsInserted,
                         [&](const QModelIndex&, int first, int last) {
                             const auto now = Stopwatch::now();
                             for (int row = first; row <= last; ++row) {
                                 arrived.insert({{page.Model().Text(row, 2), page.Model().Text(row, 4)}, now});
                                 result.attributed += !page.Model().Text(row, 5).empty();
                             }
                         });
        std::vector<Expected> expected;
        std::atomic<bool> burstDone {false};
        std::thread burst([&] {
            expected = Burst(root, operations);
            burstDone = true;
        });
        // Let the list fill until the burst is over and nothing came for a second.
        size_t lastCount = 0;
        auto quietSince = Stopwatch::now();
        // As the window's own loop: rows are taken the moment they are
        // posted, not after a sleep; the tick lets the loop look around.
        QTimer tick;
        tick.start(2);
        while (burst.joinable() || Stopwatch::now() - quietSince < std::chrono::seconds(1)) {
            QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            const size_t count = static_cast<size_t>(page.Model().Count());
            if (count != lastCount) {
                lastCount = count;
                quietSince = Stopwatch::now();
            }
            if (burstDone && burst.joinable())
                burst.join();
        }
        result.listed = static_cast<size_t>(page.Model().Count());
        std::vector<double> latencies;
        for (const Expected& change : expected) {
            const auto it = arrived.find({change.event, change.path});
            if (it == arrived.end()) {
                ++result.lost;
                ++result.lostByEvent[change.event];
                continue;
            }
            latencies.push_back(std::chrono::duration<double, std::milli>(it->second - change.when).count());
            arrived.erase(it);
        }
        result.made = expected.size();
        result.beyond = arrived.size();
        result.p50 = Percentile(latencies, 0.5);
        result.p95 = Percentile(latencies, 0.95);
    }
    Remove(root);
    return result;
}

// Seconds from starting inotifywait -r on `root` to its watches set up.
double InotifywaitReadySeconds(const std::string& root)
{
    const auto start = Stopwatch::now();
    FILE* pipe = ::popen(("inotifywait -r -t 1 '" + root + "' 2>&1 >/dev/null").c_str(), "r");
    if (!pipe)
        return -1;
    char line[256];
    double seconds = -1;
    while (std::fgets(line, sizeof line, pipe))
        if (std::strstr(line, "Watches established") && seconds < 0)
            seconds = SecondsSince(start);
    ::pclose(pipe);
    return seconds;
}

// The kernel's unreclaimable memory now, in kB.
long UnreclaimableKb()
{
    std::ifstream meminfo("/proc/meminfo");
    for (std::string key; meminfo >> key;) {
        long kb = 0;
        meminfo >> kb;
        if (key == "SUnreclaim:")
            return kb;
        meminfo.ignore(64, '\n');
    }
    return 0;
}

// The kernel memory the watch command's queue of changes takes while the
// command is stopped (as by Ctrl-Z) and `pairs` files are made and removed
// elsewhere on the same file system: the peak rise of SUnreclaim, in MB.
double KernelQueuePeakMb(const std::string& command, long pairs)
{
    const std::string watched = MakeTree("vsk-bench-monitor-stopped", 2, 2);
    const std::string outside = "/tmp/vsk-bench-monitor-outside";
    Remove(outside);
    ::mkdir(outside.c_str(), 0755);
    const pid_t watcher = ::fork();
    if (watcher == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(command.c_str(), command.c_str(), "watch", "--no-log", "--backend=fanotify", watched.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::this_thread::sleep_for(std::chrono::seconds(1)); // watching
    ::kill(watcher, SIGSTOP);
    const long before = UnreclaimableKb();
    long peak = before;
    for (long i = 0; i < pairs; ++i) {
        const std::string file = outside + "/f" + std::to_string(i % 1000);
        ::close(::creat(file.c_str(), 0644));
        ::unlink(file.c_str());
        if (i % 10000 == 0)
            peak = std::max(peak, UnreclaimableKb());
    }
    peak = std::max(peak, UnreclaimableKb());
    ::kill(watcher, SIGCONT);
    ::kill(watcher, SIGTERM);
    ::waitpid(watcher, nullptr, 0);
    Remove(watched);
    Remove(outside);
    return static_cast<double>(peak - before) / 1024.0;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const int operations = argc > 1 ? std::atoi(argv[1]) : 20000;
    FakeUi ui;
    ui.now = std::time(nullptr);
    const std::string operationLog = OperationLog::DefaultFolder();

    bool wholeFileSystem = false;
    const BurstResult automatic = MeasureBurst(operationLog, WatchBackend::Automatic, operations, &wholeFileSystem);
    std::printf("monitor_backend: %s\n", BackendName(wholeFileSystem));
    auto print = [](const char* backend, const BurstResult& r) {
        std::printf("[%s] changes made: %zu, rows listed: %zu (%zu beyond the expected)\n", backend, r.made, r.listed,
                    r.beyond);
        std::printf("[%s] monitor_lost: %zu", backend, r.lost);
        for (const auto& [event, count] : r.lostByEvent)
            std::printf(" (%s %zu)", event.c_str(), count);
        std::printf("\n");
        std::printf("[%s] monitor_latency_p50_ms: %.1f\n", backend, r.p50);
        std::printf("[%s] monitor_latency_p95_ms: %.1f\n", backend, r.p95);
    };
    print(BackendName(wholeFileSystem), automatic);
    // What the fingerprints cost: the same burst with them off, same run.
    auto hashCost = [&](const char* backend, WatchBackend way, const BurstResult& on) {
        const BurstResult off = MeasureBurst(operationLog, way, operations, nullptr, false);
        std::printf("[%s] monitor_hash_cost_p50_ms: %.1f (p50 %.1f with fingerprints, %.1f without)\n", backend,
                    on.p50 - off.p50, on.p50, off.p50);
    };
    hashCost(BackendName(wholeFileSystem), WatchBackend::Automatic, automatic);
    if (wholeFileSystem) {
        std::printf("monitor_attributed_pct: %.1f\n",
                    automatic.listed ? 100.0 * static_cast<double>(automatic.attributed)
                            / static_cast<double>(automatic.listed) : 0.0);
        const BurstResult perFolder = MeasureBurst(operationLog, WatchBackend::PerFolder, operations);
        print("inotify", perFolder);
        hashCost("inotify", WatchBackend::PerFolder, perFolder);
    }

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
    Remove(other);
    Remove(log);

    if (wholeFileSystem) {
        const std::string command = std::filesystem::path(argv[0]).parent_path() / "veskor-lumivo";
        std::printf("monitor_kernel_queue_peak_mb: %.1f (watch stopped, 1,000,000 changes outside its folder)\n",
                    KernelQueuePeakMb(command, 1000000));
    }

    const BurstResult big = MeasureBurst(operationLog, WatchBackend::Automatic, 10 * operations);
    std::printf("monitor_lost_200k: %zu (of %zu, %s)", big.lost, big.made, BackendName(wholeFileSystem));
    for (const auto& [event, count] : big.lostByEvent)
        std::printf(" (%s %zu)", event.c_str(), count);
    std::printf("\n");

    // Ready on a tree of 200,000 folders; the system's default number of
    // inotify watches may be lower, so it is raised meanwhile where allowed.
    const std::string wide = MakeTree("vsk-bench-monitor-wide", 400, 499);
    const char* const watches = "/proc/sys/fs/inotify/max_user_watches";
    std::string oldWatches;
    std::getline(std::ifstream(watches), oldWatches);
    std::ofstream(watches) << "1000000";
    for (WatchBackend backend : {WatchBackend::WholeFileSystem, WatchBackend::PerFolder}) {
        if (backend == WatchBackend::WholeFileSystem && !wholeFileSystem)
            continue;
        WatchingPage watching(operationLog, backend, wide);
        std::printf("[%s] monitor_ready_s: %.3f\n", BackendName(backend == WatchBackend::WholeFileSystem),
                    watching.readySeconds);
    }
    std::printf("inotifywait -r watches established after s: %.3f\n", InotifywaitReadySeconds(wide));
    Remove(wide);
    std::ofstream(watches) << oldWatches;
    return 0;
}
