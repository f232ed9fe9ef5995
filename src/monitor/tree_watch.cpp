/*
 * Watches a folder tree by opening a WatchedTree, choosing a change source for it and reading that
 * source until the watch ends. MakeChangeSource prefers the whole-file-system watcher and falls
 * back to the per-folder one, and tells CannotOpen itself when neither can be used.
 * RunChangeSource repeats Read, Due and Flush for each batch. When a stop or interrupt ends the
 * loop, it drains a bounded number of already-queued reads and then makes one last Due(true) and
 * Flush. A failed or ended source returns at once, and so does a vanished root after one last
 * Flush and FolderGone.
 */
#include "monitor/tree_watch.h"

#include "core/diagnostics.h"
#include "monitor/directory_watcher.h"
#include "monitor/file_system_watcher.h"

const char* NoticeText(WatchNotice notice)
{
    switch (notice) {
    case WatchNotice::CannotOpen:
        return "发生错误！可能是权限不足，无法监控。";
    case WatchNotice::Overflow:
        return "变化来得太快，系统的变化队列已经溢出：有些变化可能没有列出。监控仍在继续。";
    case WatchNotice::WatchLimit:
        return "文件夹太多，已达到系统允许监控的文件夹数（fs.inotify.max_user_watches）："
               "有些文件夹的变化可能没有列出。监控仍在继续。";
    case WatchNotice::FolderGone:
        return "监控的文件夹已被删除或移走，已停止监控。";
    case WatchNotice::WholeFileSystem:
    case WatchNotice::Watching:
        break;
    }
    return "";
}

// Ready falls through to after the switch, so any value the cases do not name also maps to Ready.
ChangeSource::Batch BatchOf(platform::WakeUp::Wait wait)
{
    using Batch = ChangeSource::Batch;
    switch (wait) {
    case platform::WakeUp::Wait::Failed:
        return Batch::Failed;
    case platform::WakeUp::Wait::Interrupted:
        return Batch::Interrupted;
    case platform::WakeUp::Wait::Timeout:
        return Batch::Timeout;
    case platform::WakeUp::Wait::Ready:
        break;
    }
    return Batch::Ready;
}

std::unique_ptr<ChangeSource> MakeChangeSource(WatchBackend backend, WatchedTree& tree, const platform::WakeUp& wake)
{
    // Any backend other than PerFolder tries the whole file system first; only an explicit
    // WholeFileSystem request gives up when Mark fails, the others fall back to per-folder
    // watching.
    if (backend != WatchBackend::PerFolder) {
        auto wholeFileSystem = std::make_unique<FileSystemWatcher>(tree, wake);
        if (wholeFileSystem->Mark())
            return wholeFileSystem;
        if (backend == WatchBackend::WholeFileSystem) {
            tree.Tell(WatchNotice::CannotOpen);
            return nullptr;
        }
    }
    auto perFolder = std::make_unique<DirectoryWatcher>(tree, wake);
    if (!perFolder->IsOpen()) {
        qCWarning(lcWatch).noquote() << "cannot watch" << ShownPath(tree.Root()) << ":" << ErrorText(errno);
        tree.Tell(WatchNotice::CannotOpen);
        return nullptr;
    }
    return perFolder;
}

void RunChangeSource(ChangeSource& source, WatchedTree& tree, const std::atomic<bool>& stop)
{
    using Batch = ChangeSource::Batch;
    source.Begin(stop);
    while (!stop) {
        const Batch batch = source.Read(stop);
        // Failed and Ended return without the draining reads or the final Due(true) below.
        if (batch == Batch::Failed || batch == Batch::Ended)
            return;
        // An interruption leaves the loop like a stop, so what was queued is still drained.
        if (batch == Batch::Interrupted)
            break;
        // A timeout means the kernel's queue is empty, so the scan marks the tree keeps can all be
        // dropped.
        if (batch == Batch::Timeout)
            tree.QueueEmpty();
        // Checked after every batch, since a removed root sends no event of its own; rows already
        // made are flushed before the notice.
        if (tree.RootGone()) {
            tree.Flush();
            tree.Tell(WatchNotice::FolderGone);
            return;
        }
        source.Due(false);
        tree.Flush();
    }
    // Once stopped: what the kernel had queued before. Bounded: on a busy
    // machine changes keep coming. Each read's rows are passed on as they
    // come, which tells the command the watch is not stuck.
    constexpr int kMostReads = 64;
    for (int reads = 0; reads < kMostReads && source.ReadQueued(stop); ++reads) {
        source.Due(false);
        tree.Flush();
    }
    source.Due(true);
    tree.Flush();
}

void WatchFolderTree(const std::string& root, WatchBackend backend, const platform::WakeUp& wake, RowSink& sink,
                     const WatchedTree::Notify& notify, Clock& clock, const std::atomic<bool>& stop,
                     const WatchedTree::Keep& keep, bool fingerprints)
{
    WatchedTree tree(root, sink, notify, clock, keep, fingerprints);
    // Open has already told the user CannotOpen, so nothing more is said here.
    if (!tree.Open())
        return;
    if (const std::unique_ptr<ChangeSource> source = MakeChangeSource(backend, tree, wake))
        RunChangeSource(*source, tree, stop);
}
