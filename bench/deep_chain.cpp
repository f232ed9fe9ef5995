// The memory each face holds on a chain of folders 10,000 deep (paths of
// about 70 KB), beside GNU find's on the same chain.
#include "bench_support.h"
#include "command_process.h"
#include "deep_chain.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kDepth = 10000;

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a command to its end and gives its peak resident memory in MB.
double PeakOf(const std::vector<std::string>& program, const std::vector<std::string>& words)
{
    // The command's output and errors go to these files, and Wait fills in its peak memory.
    CommandProcess process(program, words, "/tmp/vsk-bench-chain.out", "/tmp/vsk-bench-chain.err");
    double peakMb = 0;
    // A failed run prints its error text but still returns the peak it measured.
    if (process.Wait(peakMb) != 0)
        std::fprintf(stderr, "failed: %s\n", ReadAll("/tmp/vsk-bench-chain.err").c_str());
    return peakMb;
}

// Watches the chain, makes a file halfway down, waits for its row, stops.
double WatchPeak(const std::string& chain, const std::string& backend)
{
    // Each backend gets its own files so its lines are never mixed with another run's.
    const std::string out = "/tmp/vsk-bench-chain-" + backend + ".out";
    const std::string err = "/tmp/vsk-bench-chain-" + backend + ".err";
    // Without this removal, waitFor could match the start text left by an earlier run.
    std::remove(err.c_str());
    CommandProcess watch({VSK_COMMAND}, {"watch", chain, "--backend=" + backend, "--no-log", "--encoding=utf-8"}, out,
                         err);
    auto waitFor = [](const std::string& path, const std::string& text) {
        // The loop polls every 10 ms, 6000 times, so it gives up after about a minute.
        for (int i = 0; i < 6000; ++i) {
            if (ReadAll(path).find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    // The change is made only after the start text appears, so it cannot happen before watching
    // begins.
    if (!waitFor(err, "监控中..")) {
        std::fprintf(stderr, "%s: did not start: %s\n", backend.c_str(), ReadAll(err).c_str());
        return 0;
    }
    // The file is made relative to a descriptor for level 5000 because its full path, about 35 KB,
    // is longer than one path argument may be.
    const int folder = OpenChainLevel(chain, kDepth / 2);
    ::close(::openat(folder, "halfway.php", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    if (!waitFor(out, ChainFolder(chain, kDepth / 2) + "halfway.php"))
        std::fprintf(stderr, "%s: the change halfway down was not listed\n", backend.c_str());
    // Wait after SIGTERM collects the peak, and the file is removed afterwards so the chain stays
    // as it was built for later runs.
    watch.Signal(SIGTERM);
    double peakMb = 0;
    watch.Wait(peakMb);
    ::unlinkat(folder, "halfway.php", 0);
    ::close(folder);
    return peakMb;
}

} // namespace

int main()
{
    const std::string chain = "/tmp/vsk-bench-chain";
    // Any content other than "yes" means a missing or partial chain, which is removed and built
    // again.
    if (ReadAll(chain + "/.made") != "yes") {
        std::system(("rm -rf " + chain).c_str());
        ::mkdir(chain.c_str(), 0755);
        if (!MakeChain(chain, kDepth, "deep.php")) {
            std::fprintf(stderr, "cannot make the chain in %s\n", chain.c_str());
            return 1;
        }
        std::ofstream(chain + "/.made") << "yes";
    }
    const double find = PeakOf({VSK_COMMAND}, {"find", chain});
    const double perm = PeakOf({VSK_COMMAND}, {"perm", chain, "--account=nobody"});
    double most = std::max(find, perm);
    std::printf("deep_chain_find_peak_mb %.1f\n", find);
    std::printf("deep_chain_perm_peak_mb %.1f\n", perm);
    std::vector<std::string> backends {"inotify"};
    // The fanotify backend runs only as root.
    if (::geteuid() == 0)
        backends.push_back("fanotify");
    for (const std::string& backend : backends) {
        const double watch = WatchPeak(chain, backend);
        most = std::max(most, watch);
        std::printf("deep_chain_watch_%s_peak_mb %.1f\n", backend.c_str(), watch);
    }
    std::printf("deep_chain_peak_mb %.1f\n", most);
    // GNU find is run with the same chain through the same PeakOf, so its figure is measured the
    // same way.
    std::printf("gnu_find_deep_chain_peak_mb %.1f\n", PeakOf({"find"}, {chain, "-type", "f"}));
    return 0;
}
