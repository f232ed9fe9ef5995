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

void WatchFolderTree(const std::string& root, WatchBackend backend, const platform::WakeUp& wake, RowSink& sink,
                     const WatchedTree::Notify& notify, Clock& clock, const std::atomic<bool>& stop,
                     const WatchedTree::Keep& keep)
{
    WatchedTree tree(root, sink, notify, clock, keep);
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
