/*
 * Runs the index command. It checks and resolves each folder and makes the socket and state
 * folders. Then, for each tree, it starts one thread that keeps a LiveIndex current and one that
 * answers searches on that tree's socket. The main thread only waits for a stop signal. It then
 * sets the shared stop flag, raises the wake-up and joins every thread; any thread that fails
 * makes the exit status 1.
 */
#include "cli/commands.h"

#include "core/input_problem.h"
#include "index/index_protocol.h"
#include "index/index_service.h"
#include "index/live_index.h"
#include "index/size_time_search.h"
#include "platform/file_write.h"
#include "platform/fs_path.h"
#include "platform/stop_signals.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

const cli::CommandDescription kIndex {
    .name = "index",
    .operands = "[OPTION]... FOLDER...",
    .summary = "Keep a live index of each FOLDER's tree and answer the size/time searches\n"
               "of folders in it (the find command's and the size/time page's) from it,\n"
               "until SIGINT, SIGTERM or SIGHUP.",
    .options = {
        {"run-folder", 0, "DIR", "where the sockets are made (default /run/veskor-lumivo)"},
        {"state-folder", 0, "DIR", "where each index is kept while the command is not\n"
                                   "running (default /var/lib/veskor-lumivo)"},
    },
    .notes = "Needs root: the tree is walked once, then followed change by change on\n"
             "the whole file systems it lies on (as the watch command sees them with\n"
             "--backend=fanotify); after lost changes it is walked again. Until it is\n"
             "current, searches walk the tree as without an index. On a stop the index\n"
             "is saved; on a start it is loaded and the tree walked to bring in what\n"
             "changed meanwhile. Searches by access time always walk: reading a file\n"
             "changes it without a change being reported.\n"
             "Each search is answered over a Unix socket with what the account that\n"
             "asks could list itself: nothing in folders it cannot read and search.\n"
             "Exit status: 0 stopped by a signal, 1 a folder could not be indexed or a\n"
             "socket made, 2 bad options or values.\n",
    .writesRows = false,
    .manyFolders = true,
};

} // namespace

int IndexCommand(const std::vector<std::string>& words)
{
    int status = cli::kDone;
    const std::optional<cli::CommandLine> line = cli::ReadCommandLine(words, kIndex, status);
    if (!line)
        return status;
    const Arguments& arguments = line->arguments;
    const std::string runFolder = arguments.Value("run-folder").value_or(kIndexRunFolder);
    const std::string stateFolder = arguments.Value("state-folder").value_or("/var/lib/veskor-lumivo");
    std::vector<std::string> trees;
    for (std::string folder : line->folders) {
        // Applies the page's folder check, then resolves the real path; an empty result means the
        // folder could not be resolved.
        if (const auto problem = CheckFolderField(folder, "路径不正确，请选择正确的路径！", false))
            return cli::BadValue(problem->text);
        std::string real = platform::ResolvedPath(folder);
        if (real.empty())
            return cli::BadValue("路径不正确，请选择正确的路径！");
        // Trees are kept with a trailing slash: /srv becomes /srv/, while / stays /.
        trees.push_back(real.back() == '/' ? real : real + "/");
    }
    // The run folder is 0755 so other accounts can reach the sockets, while the state folder is
    // 0700 for the saved indexes.
    if (!platform::MakeFolder(runFolder, {0755, std::nullopt}) || !platform::MakeFolder(stateFolder, {0700, std::nullopt})) {
        std::fprintf(stderr, "veskor-lumivo index: cannot make %s or %s\n", runFolder.c_str(), stateFolder.c_str());
        return cli::kFailed;
    }

    // Held back in every thread from here on: this one waits for them.
    platform::HoldStopSignals();
    std::atomic<bool> stop {false};
    platform::WakeUp wake;
    std::atomic<bool> failed {false};
    // Each index is held through a unique_ptr, so the references the threads take stay valid while
    // the vector grows.
    std::vector<std::unique_ptr<LiveIndex>> indexes;
    std::vector<std::thread> threads;
    for (const std::string& tree : trees) {
        LiveIndex& index = *indexes.emplace_back(
            std::make_unique<LiveIndex>(tree, IndexSnapshotPath(stateFolder, tree)));
        // tree is copied into the thread, while index, stop, wake and failed are taken by
        // reference. They outlive the threads because every thread is joined below.
        threads.emplace_back([&, tree] {
            if (!ServeIndex(index, IndexSocketPath(runFolder, tree), stop, wake))
                failed = true;
        });
        threads.emplace_back([&] {
            if (!index.Run(stop, wake))
                failed = true;
        });
    }
    // Blocks until SIGINT, SIGTERM or SIGHUP. The signals were held back before any thread
    // started, so this wait is where they are taken.
    platform::WaitForStopSignal();
    stop = true;
    // Raising the wake-up after setting stop lets threads blocked in their waits return and see
    // the flag.
    wake.Raise();
    for (std::thread& thread : threads)
        thread.join();
    return failed ? cli::kFailed : cli::kDone;
}
