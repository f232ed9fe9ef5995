#pragma once

#include "monitor/change_source.h"
#include "monitor/watched_tree.h"
#include "platform/change_notifier.h"

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

// Watches a folder tree, one inotify watch per folder, and turns what the
// kernel reports into change rows: every change its own row, a rename one
// row with the former and the new path (paired by cookie, also across
// folders and across reads), a move out of the tree a removal, a move in an
// addition. Folders that appear are watched at once and what is already in
// them is reported as added; a folder renamed inside the tree keeps its
// subtree's paths right. The way to watch where the file systems cannot be
// watched whole.
class DirectoryWatcher : public ChangeSource {
public:
    // `wake` ends a wait for changes.
    DirectoryWatcher(WatchedTree& tree, const platform::WakeUp& wake);

    // False when the kernel gives no notifier; errno tells.
    bool IsOpen() const { return m_notifier.IsOpen(); }
    void Begin(const std::atomic<bool>& stop) override;
    Batch Read(const std::atomic<bool>& stop) override;
    bool ReadQueued(const std::atomic<bool>& stop) override;
    Batch WaitForChanges() override;
    void Due(bool ending) override;

private:
    struct PendingMove {
        uint32_t cookie;
        TreeName from;
        FolderRef folder; // the folder moved, when one that is watched
        std::chrono::steady_clock::time_point deadline;
    };

    using Scan = WatchedTree::ScanKind;
    void WatchTree(const FolderRef& start, Scan scan, const std::atomic<bool>& stop);
    // False when the watched folder itself is gone.
    bool Handle(const platform::RawChange& change, const std::atomic<bool>& stop);
    // Handles a batch; false when the watched folder itself is gone.
    bool HandleAll(const std::atomic<bool>& stop);
    void EndMove(const PendingMove& move);
    int MillisecondsToNextDeadline() const;

    WatchedTree& m_tree;
    platform::ChangeNotifier m_notifier;
    std::vector<platform::RawChange> m_changes; // the batch being handled
    size_t m_next = 0;                          // its first change not yet handled
    FolderTable<int> m_folders;         // by watch
    std::vector<PendingMove> m_pending; // moves whose other half has not come yet
    bool m_toldWatchLimit = false;
};
