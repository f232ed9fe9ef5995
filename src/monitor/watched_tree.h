#pragma once

#include "core/folder_chain.h"
#include "core/row_queue.h"
#include "core/time_text.h"
#include "platform/folder_listing.h"
#include "monitor/fingerprints.h"
#include "monitor/web_accounts.h"
#include "platform/unique_fd.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>

// What a change row's kind field holds. A fingerprint is no change of its
// own: the SHA-256 of a file once closed after writing, for the 新增 or
// 修改 row numbered `serial` (its path; the digest in hex, or why there is
// none, where a change keeps its process: FingerprintText).
enum ChangeKind : uint8_t { kOtherChange = 0, kAdded = 1, kRemoved = 2, kModified = 3, kRenamed = 4, kFingerprint = 5 };
inline std::string_view FingerprintText(const ResultRow& row)
{
    return row.Process();
}
// A change row's number: a script made, changed or renamed into place by
// the web server's account (shown in red), else none.
enum ChangeMark : int64_t { kNoMark = 0, kScriptByWebAccount = 1 };

// What a watcher has to tell besides rows: the user (a box), or the page
// (Watching: every folder there was at the start is watched, WholeFileSystem
// just before it when the file systems are watched whole; FolderGone: the
// watched folder was deleted or moved away, and watching has ended).
enum class WatchNotice { CannotOpen, Overflow, WatchLimit, WholeFileSystem, Watching, FolderGone };

// A folder of the watched tree: its name in the folder above it, held once
// however deep the tree is. A rename moves the one place, and with it the
// paths of everything below.
struct WatchedFolder {
    std::shared_ptr<WatchedFolder> above; // empty for the watched folder
    std::string name;                     // "" for the watched folder

    ~WatchedFolder() { ReleaseChain(above); }
    // Its path relative to the watched folder: "" or ending in "/".
    std::string Relative() const { return ChainPath(*this); }
    // Now the folder `newName` in `to`; refused where `to` lies below it,
    // which only a missed or racing change can make it seem.
    void MoveTo(std::shared_ptr<WatchedFolder> to, std::string newName)
    {
        for (const WatchedFolder* at = to.get(); at; at = at->above.get())
            if (at == this)
                return;
        above = std::move(to);
        name = std::move(newName);
    }
};
using FolderRef = std::shared_ptr<WatchedFolder>;

// A name in a folder of the watched tree: where a change happened.
struct TreeName {
    FolderRef folder;
    std::string name;

    // Relative to the watched folder.
    std::string Relative() const { return folder->Relative() + name; }
    bool operator<(const TreeName& other) const
    {
        return std::tie(folder, name) < std::tie(other.folder, other.name);
    }
};

// The folder `folder` is, as a name in the folder above it.
inline TreeName NameOf(const FolderRef& folder)
{
    return {folder->above, folder->name};
}

// The watched folder, and the rows made for changes in it: what the two
// ways of watching share.
class WatchedTree {
public:
    using Notify = std::function<void(WatchNotice)>;
    // Whether a row goes on to the sink; it may fill in the row's number.
    using Keep = std::function<bool(ResultRow& row)>;

    // `root` ends in "/"; each row is stamped with `clock`'s time and goes
    // to `sink` when `keep` keeps it; with `fingerprints`, so do the
    // fingerprints of the files those rows name, once worked out.
    WatchedTree(std::string root, RowSink& sink, Notify notify, Clock& clock, Keep keep, bool fingerprints);

    // Opens the watched folder; false (said) when it cannot be listed.
    bool Open();
    int RootFd() const { return m_rootFd.Get(); }
    // The watched folder's path now, ending in "/".
    const std::string& Root() const { return m_root; }
    // The watched folder's place, the top of every other.
    const FolderRef& Top() const { return m_top; }
    void Tell(WatchNotice notice) { m_notify(notice); }

    // A row for a change of `name`; a rename also names the former one;
    // `process` who made it, where known.
    void Emit(ChangeKind kind, const TreeName& name, const std::string& process = {});
    void EmitRename(const TreeName& from, const TreeName& to, const std::string& process = {});
    // The file `name` was closed after writing: its fingerprint is worked
    // out for the last 新增 or 修改 row kept for it.
    void ClosedAfterWriting(const TreeName& name);
    // Passes on the rows made, and the fingerprints worked out meanwhile.
    void Flush();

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
    // Walks the folder `start` and what lies below it, depth first, never
    // through a link. `watch` is given each folder, open, with its place;
    // it says whether the folder was watched already, and then puts the
    // place it knew it by in `place`, so what lies below hangs from that.
    using WatchFolder = std::function<bool(const platform::FolderListing& folder, FolderRef& place)>;
    void Scan(const FolderRef& start, ScanKind kind, const WatchFolder& watch, const std::atomic<bool>& stop);

    // A creation already listed by a scan of its new folder (made after the
    // folder was watched and before the scan read it): the same object is
    // still there under the name.
    bool ListedByScan(const TreeName& name);
    // A name that changed: what was made under it later is new.
    void ForgetScanned(const TreeName& name)
    {
        m_scanned.erase(name);
        m_closeOfMaking.erase(name);
    }
    // A file a scan listed whose writes may still be those of its making:
    // until every change queued before the scans is handled.
    bool WasScanned(const TreeName& name) const { return m_beforeScans > 0 && m_scanned.count(name) != 0; }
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
    bool CloseOfMaking(const TreeName& name) { return m_closeOfMaking.erase(name) != 0; }
    void Written(const TreeName& name) { m_closeOfMaking.erase(name); }

private:
    std::string m_root;
    platform::UniqueFd m_rootFd; // every folder is opened down from here
    const bool m_wantsFingerprints;
    std::unique_ptr<Fingerprints> m_fingerprints; // reads below m_rootFd: declared after it
    std::unordered_map<std::string, uint32_t> m_lastWritten; // relative path: its last 新增 or 修改 row kept
    FolderRef m_top = std::make_shared<WatchedFolder>();
    RowSink& m_sink;
    Notify m_notify;
    Clock& m_clock;
    Keep m_keep;
    std::map<TreeName, platform::FileId> m_scanned; // listed by scans, until the changes before them are handled
    size_t m_beforeScans = 0; // bytes of records still to handle that were made before the last scan
    std::chrono::steady_clock::time_point m_lastScanEnded;
    std::set<TreeName> m_closeOfMaking; // listed by scans whose close may come
    WebAccounts m_webAccounts;

    // Stamps, marks and hands on a row; its number once kept, else 0.
    uint32_t Hand(ResultRow& row, const std::string& name);
};

// The bytes of the kernel's records that came before now: those still in
// its queue (`queued`) and those of the batch in hand from `next` on.
template <class Change>
size_t BytesBefore(size_t queued, const std::vector<Change>& batch, size_t next)
{
    for (size_t i = next; i < batch.size(); ++i)
        queued += batch[i].bytes;
    return queued;
}

// Folders being watched by the kernel's name for each (a watch, a handle),
// with their places in the tree.
template <class Key>
class FolderTable {
public:
    void Set(const Key& key, FolderRef folder) { m_folders[key] = std::move(folder); }
    // A folder a scan found at `place`: watched from now on under `key`; or,
    // when `key` is known already, its known place moved to where the scan
    // found it (a move may have gone unseen) and given back in `place`, so
    // what lies below hangs from it. True when it was known.
    bool Adopt(const Key& key, FolderRef& place)
    {
        FolderRef& held = m_folders[key];
        if (!held) {
            held = place;
            return false;
        }
        if (held != place)
            held->MoveTo(place->above, place->name);
        place = held;
        return true;
    }
    // The place of the folder `key` names; empty when not watched.
    FolderRef Find(const Key& key) const
    {
        const auto found = m_folders.find(key);
        return found == m_folders.end() ? nullptr : found->second;
    }
    void Erase(const Key& key) { m_folders.erase(key); }
    // The watched folder `name` in `folder`; empty when there is none.
    FolderRef Child(const FolderRef& folder, const std::string& name) const
    {
        for (const auto& [key, place] : m_folders)
            if (place->above == folder && place->name == name)
                return place;
        return nullptr;
    }
    // Forgets `top` and the folders below it, handing each key to `forget`.
    template <class Forget>
    void EraseUnder(const FolderRef& top, Forget forget)
    {
        // Whether a place lies at or below `top`, learnt once per place.
        std::unordered_map<const WatchedFolder*, bool> under {{top.get(), true}};
        std::vector<const WatchedFolder*> chain;
        auto isUnder = [&](const WatchedFolder* place) {
            chain.clear();
            bool result = false;
            for (; place; place = place->above.get()) {
                const auto known = under.find(place);
                if (known != under.end()) {
                    result = known->second;
                    break;
                }
                chain.push_back(place);
            }
            for (const WatchedFolder* seen : chain)
                under[seen] = result;
            return result;
        };
        for (auto it = m_folders.begin(); it != m_folders.end();) {
            if (isUnder(it->second.get())) {
                forget(it->first);
                it = m_folders.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    std::unordered_map<Key, FolderRef> m_folders;
};
