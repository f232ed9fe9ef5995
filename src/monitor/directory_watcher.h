#pragma once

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
class DirectoryWatcher {
public:
    DirectoryWatcher(WatchedTree& tree, platform::ChangeNotifier& notifier);

    // Watches until the notifier is interrupted, `stop` is raised, a read
    // fails or the watched folder itself goes.
    void Run(const std::atomic<bool>& stop);

private:
    struct PendingMove {
        uint32_t cookie;
        std::string relative;
        bool isFolder;
        std::chrono::steady_clock::time_point deadline;
    };

    using Scan = WatchedTree::ScanKind;
    void WatchTree(const std::string& relative, Scan scan, const std::atomic<bool>& stop);
    // False when the watched folder itself is gone.
    bool Handle(const platform::RawChange& change, const std::atomic<bool>& stop);
    void EndMove(const PendingMove& move);
    // Once stopped: lists the changes the kernel had queued before.
    void TakeQueued(const std::atomic<bool>& stop);
    int MillisecondsToNextDeadline() const;

    WatchedTree& m_tree;
    platform::ChangeNotifier& m_notifier;
    FolderTable<int> m_folders;         // by watch
    std::vector<PendingMove> m_pending; // moves whose other half has not come yet
    bool m_toldWatchLimit = false;
};
