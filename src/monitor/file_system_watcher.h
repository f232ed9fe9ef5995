#pragma once

#include "monitor/change_source.h"
#include "monitor/process_book.h"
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
class FileSystemWatcher : public ChangeSource {
public:
    // `wake` ends a wait for changes.
    FileSystemWatcher(WatchedTree& tree, const platform::WakeUp& wake);

    // Marks the file systems of the tree, its mounts included; false when
    // one refuses (the tree is then to be watched folder by folder).
    bool Mark();
    void Begin(const std::atomic<bool>& stop) override;
    Batch Read(const std::atomic<bool>& stop) override;
    bool ReadQueued(const std::atomic<bool>& stop) override;
    Batch WaitForChanges() override;

private:
    using Scan = WatchedTree::ScanKind;
    // Learns the handles of the folder `relative` and those below it.
    void LearnTree(const FolderRef& start, Scan scan, const std::atomic<bool>& stop);
    void HandleAll(const std::atomic<bool>& stop);
    void Handle(const platform::FileSystemChange& change, const std::atomic<bool>& stop);
    void HandleRename(const platform::FileSystemChange& change, const std::atomic<bool>& stop);
    std::string ProcessText(const platform::FileSystemChange& change);

    WatchedTree& m_tree;
    platform::FileSystemNotifier m_notifier;
    std::vector<platform::FileSystemChange> m_changes; // the batch being handled
    size_t m_next = 0;                                  // its first change not yet handled
    FolderTable<platform::ObjectKey> m_folders;          // by handle
    platform::ObjectKey m_rootKey;
    std::unordered_map<int, std::string> m_processes;     // of the changes of one read, seen running
    ProcessBook m_book;
};
