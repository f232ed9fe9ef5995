#include "monitor/tree_watch.h"

#include "core/diagnostics.h"
#include "monitor/directory_watcher.h"
#include "monitor/file_system_watcher.h"

void WatchFolderTree(const std::string& root, WatchBackend backend, const platform::WakeUp& wake, RowSink& sink,
                     const WatchedTree::Notify& notify, Clock& clock, const std::atomic<bool>& stop)
{
    WatchedTree tree(root, sink, notify, clock);
    if (!tree.Open())
        return;
    if (backend != WatchBackend::PerFolder) {
        platform::FileSystemNotifier notifier(wake);
        FileSystemWatcher watcher(tree, notifier);
        if (watcher.Mark()) {
            watcher.Run(stop);
            return;
        }
        if (backend == WatchBackend::WholeFileSystem) {
            tree.Tell(WatchNotice::CannotOpen);
            return;
        }
    }
    platform::ChangeNotifier notifier(wake);
    if (!notifier.IsOpen()) {
        qCWarning(lcWatch).noquote() << "cannot watch" << ShownPath(root) << ":" << ErrorText(errno);
        tree.Tell(WatchNotice::CannotOpen);
        return;
    }
    DirectoryWatcher(tree, notifier).Run(stop);
}
