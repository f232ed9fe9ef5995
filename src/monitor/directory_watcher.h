#pragma once

#include "core/row_queue.h"
#include "core/time_text.h"
#include "platform/change_notifier.h"
#include "platform/fs_path.h"
#include "platform/unique_fd.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

// What a change row's kind field holds.
enum ChangeKind : uint8_t { kOtherChange = 0, kAdded = 1, kRemoved = 2, kModified = 3, kRenamed = 4 };

// What the watcher has to tell besides rows: the user (a box), or the page
// (Watching: every folder there was at the start is watched; FolderGone:
// the watched folder was deleted or moved away, and watching has ended).
enum class WatchNotice { CannotOpen, Overflow, WatchLimit, Watching, FolderGone };

// Watches a folder tree, one inotify watch per folder, and turns what the
// kernel reports into change rows: every change its own row, a rename one
// row with the former and the new path (paired by cookie, also across
// folders and across reads), a move out of the tree a removal, a move in an
// addition. Folders that appear are watched at once and what is already in
// them is reported as added; a folder renamed inside the tree keeps its
// subtree's paths right.
class DirectoryWatcher {
public:
    using Notify = std::function<void(WatchNotice)>;

    // `root` ends in "/"; each row is stamped with `clock`'s time.
    DirectoryWatcher(std::string root, platform::ChangeNotifier& notifier, RowSink& sink, Notify notify, Clock& clock);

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

    // What a walk of (part of) the tree lists: nothing (at Start), all it
    // finds (a new folder), or what it finds in folders that had no watch
    // (again after an overflow).
    enum class Scan { Initial, NewFolder, Rescan };
    void WatchTree(const std::string& relative, Scan scan, const std::atomic<bool>& stop);
    // Whether a creation was already listed by the scan of its new folder
    // (made after the folder's watch and before the scan read it): the
    // same object is still there under the name.
    bool ListedByScan(const std::string& relative);
    // The watched folder was removed (or cannot be looked at any more).
    bool RootGone() const;
    // The watched folder was renamed or moved: rows carry its new path.
    void FollowRenamedRoot();
    // False when the watched folder itself is gone.
    bool Handle(const platform::RawChange& change, const std::atomic<bool>& stop);
    void EndMove(const PendingMove& move);
    void RenameFolders(const std::string& from, const std::string& to);
    void UnwatchFolders(const std::string& prefix);
    void Emit(ChangeKind kind, const std::string& relative, const std::string& formerRelative = {});
    int MillisecondsToNextDeadline() const;

    std::string m_root;
    platform::UniqueFd m_rootFd; // every folder is opened down from here
    platform::ChangeNotifier& m_notifier;
    RowSink& m_sink;
    Notify m_notify;
    Clock& m_clock;
    std::unordered_map<int, std::string> m_folders; // watch → folder relative to the root, "" or ending in "/"
    std::vector<PendingMove> m_pending;             // moves whose other half has not come yet
    std::unordered_map<std::string, platform::FileId> m_scanned; // listed by scans, until the queue is empty
    bool m_toldWatchLimit = false;
};
