#pragma once

#include "core/row_queue.h"
#include "core/time_text.h"
#include "platform/folder_listing.h"
#include "platform/unique_fd.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

// What a change row's kind field holds.
enum ChangeKind : uint8_t { kOtherChange = 0, kAdded = 1, kRemoved = 2, kModified = 3, kRenamed = 4 };

// What a watcher has to tell besides rows: the user (a box), or the page
// (Watching: every folder there was at the start is watched, WholeFileSystem
// just before it when the file systems are watched whole; FolderGone: the
// watched folder was deleted or moved away, and watching has ended).
enum class WatchNotice { CannotOpen, Overflow, WatchLimit, WholeFileSystem, Watching, FolderGone };

// The watched folder, and the rows made for changes in it: what the two
// ways of watching share.
class WatchedTree {
public:
    using Notify = std::function<void(WatchNotice)>;
    // Whether a row goes on to the sink; it may fill in the row's number.
    using Keep = std::function<bool(ResultRow& row)>;

    // `root` ends in "/"; each row is stamped with `clock`'s time and goes
    // to `sink` when `keep` keeps it.
    WatchedTree(std::string root, RowSink& sink, Notify notify, Clock& clock, Keep keep);

    // Opens the watched folder; false (said) when it cannot be listed.
    bool Open();
    int RootFd() const { return m_rootFd.Get(); }
    // The watched folder's path now, ending in "/".
    const std::string& Root() const { return m_root; }
    void Tell(WatchNotice notice) { m_notify(notice); }

    // A row for a change of `relative` (to the watched folder); a rename
    // also names the former path; `process` who made it, where known.
    void Emit(ChangeKind kind, const std::string& relative, const std::string& formerRelative = {},
              const std::string& process = {});
    void Flush() { m_sink.Flush(); }

    // Removed while held open, the folder sends no event of its own: its
    // link count tells.
    bool RootGone() const;
    // The watched folder was renamed or moved: rows carry its new path.
    void FollowRenamedRoot();

    // What a walk of (part of) the tree lists: nothing (at Start), all it
    // finds (a folder that appeared), or what it finds in folders the
    // watcher did not know, and such folders themselves (again after
    // changes were lost).
    enum class ScanKind { Initial, NewFolder, Rescan };
    // Walks the folder `relative` ("" or ending in "/") and what lies below
    // it, depth first with one open folder per level, never through a link.
    // `watch` is given each folder, open, and says whether it was watched
    // already.
    using WatchFolder = std::function<bool(const platform::FolderListing& folder, const std::string& relative)>;
    void Scan(const std::string& relative, ScanKind kind, const WatchFolder& watch, const std::atomic<bool>& stop);

    // A creation already listed by a scan of its new folder (made after the
    // folder was watched and before the scan read it): the same object is
    // still there under the name.
    bool ListedByScan(const std::string& relative);
    // A name that changed: what was made under it later is new.
    void ForgetScanned(const std::string& relative)
    {
        m_scanned.erase(relative);
        m_closeOfMaking.erase(relative);
    }
    // A file a scan listed whose writes may still be those of its making:
    // until every change queued before the scans is handled.
    bool WasScanned(const std::string& relative) const { return m_beforeScans > 0 && m_scanned.count(relative) != 0; }
    // Nothing waits in the kernel's queue: every creation a scan could also
    // have listed has been seen.
    void QueueEmpty()
    {
        m_scanned.clear();
        m_closeOfMaking.clear();
    }
    // A scan has ended with `waiting` bytes of records before it in the
    // kernel's queue (and in the batch being handled): the changes a scan
    // could also have listed are among them. Once they are Handled, what
    // comes is new, even while the tree stays busy.
    void ScanEnded(size_t waiting);
    void Handled(size_t bytes);
    // A moment after the changes before the scans are handled, a creation
    // of what they listed is new again.
    void SettleScans();
    // A file a scan listed may be closed by the process that made it after
    // the scan: that close, with no write after the listing, is part of the
    // making too. Written says a write came.
    bool CloseOfMaking(const std::string& relative) { return m_closeOfMaking.erase(relative) != 0; }
    void Written(const std::string& relative) { m_closeOfMaking.erase(relative); }

private:
    std::string m_root;
    platform::UniqueFd m_rootFd; // every folder is opened down from here
    RowSink& m_sink;
    Notify m_notify;
    Clock& m_clock;
    Keep m_keep;
    std::unordered_map<std::string, platform::FileId> m_scanned; // listed by scans, until the queue is empty
    size_t m_beforeScans = 0; // bytes of records still to handle that were made before the last scan
    std::chrono::steady_clock::time_point m_lastScanEnded;
    std::unordered_set<std::string> m_closeOfMaking; // listed by scans whose close may come
};

// Folders being watched by the kernel's name for each (a watch, a handle),
// with their paths relative to the watched folder ("" or ending in "/").
template <class Key>
class FolderTable {
public:
    void Set(const Key& key, std::string relative) { m_paths[key] = std::move(relative); }
    const std::string* Find(const Key& key) const
    {
        const auto found = m_paths.find(key);
        return found == m_paths.end() ? nullptr : &found->second;
    }
    void Erase(const Key& key) { m_paths.erase(key); }
    // The folders at or below `from` are now at or below `to`.
    void Move(const std::string& from, const std::string& to)
    {
        for (auto& [key, relative] : m_paths)
            if (relative.compare(0, from.size(), from) == 0)
                relative = to + relative.substr(from.size());
    }
    // Forgets the folders at or below `prefix`, handing each key to `forget`.
    template <class Forget>
    void EraseUnder(const std::string& prefix, Forget forget)
    {
        for (auto it = m_paths.begin(); it != m_paths.end();) {
            if (it->second.compare(0, prefix.size(), prefix) == 0) {
                forget(it->first);
                it = m_paths.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    std::unordered_map<Key, std::string> m_paths;
};
