#pragma once

#include "monitor/watched_tree.h"
#include "platform/file_system_notifier.h"

#include <atomic>
#include <string>
#include <unordered_map>

// Watches a folder tree through marks on the whole file systems it lies on,
// keeping the changes inside the tree: nothing to set up per folder, no
// limit, no change missed, and each change names the process that made it.
// Folders are known by the kernel's handle for them, so a change is placed
// where its folder was when it was made, also after a rename.
class FileSystemWatcher {
public:
    FileSystemWatcher(WatchedTree& tree, platform::FileSystemNotifier& notifier);

    // Marks the file systems of the tree, its mounts included; false when
    // one refuses (the tree is then to be watched folder by folder).
    bool Mark();
    // Watches until the notifier is interrupted, `stop` is raised, a read
    // fails or the watched folder itself goes.
    void Run(const std::atomic<bool>& stop);

private:
    using Scan = WatchedTree::ScanKind;
    // Learns the handles of the folder `relative` and those below it.
    void LearnTree(const std::string& relative, Scan scan, const std::atomic<bool>& stop);
    // Once stopped: lists the changes the kernel had queued before.
    void TakeQueued(const std::atomic<bool>& stop);
    void Handle(const platform::FileSystemChange& change, const std::atomic<bool>& stop);
    void HandleRename(const platform::FileSystemChange& change, const std::string& process,
                      const std::atomic<bool>& stop);
    const std::string& ProcessText(int pid);

    WatchedTree& m_tree;
    platform::FileSystemNotifier& m_notifier;
    FolderTable<platform::ObjectKey> m_folders;          // by handle
    platform::ObjectKey m_rootKey;
    std::unordered_map<int, std::string> m_processes;     // of the changes of one read
};
