#pragma once

#include "core/row_queue.h"
#include "index/file_index.h"
#include "monitor/change_source.h"
#include "platform/mount_table.h"
#include "platform/wake_up.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// An index of a folder tree kept current from the monitor's stream of
// changes to the whole file systems it lies on (a watch per folder can
// place a change under a folder's former name when folders are renamed
// fast): each change makes the index look again at the name it names (a
// rename moves what it knows), so it ends as the tree is whatever order
// the changes come in. After lost changes, and on start, the tree is
// walked again; meanwhile the index is not current and answers nothing.
// Needs the right to administer the system.
class LiveIndex {
public:
    // `root` ends in "/". `snapshot`: the file the index is kept in while
    // the program is not running ("" for none).
    LiveIndex(std::string root, std::string snapshot);

    // Loads the snapshot, watches the tree, walks it to bring the index up
    // to date, and then follows its changes, until `stop` or `wake` is
    // raised; then saves the snapshot. A folder moved away, replaced or
    // deleted is let go of (the index answers nothing meanwhile), and the
    // next folder at the path is indexed afresh; so is the tree when a file
    // system is mounted or unmounted below it. False when the tree cannot
    // be watched.
    bool Run(const std::atomic<bool>& stop, const platform::WakeUp& wake);

    // Brings in every change reported so far (so what was done before
    // the call is in it), then lets `use` read the index, with the tree's
    // path (ending in "/"); false, without calling it, when the index is
    // not current.
    using Use = std::function<void(FileIndex& index, const std::string& root)>;
    bool Read(const Use& use);
    bool IsCurrent() const { return m_current; }
    // The tree's folder, as watched (the index's top entry tells nothing
    // of it); asked within a Read.
    const platform::FileId& RootId() const { return m_rootId; }
    // Walks of the tree so far: one at the start, one more after each loss.
    int Walks() const { return m_walks; }

private:
    // Walks the tree into a new index and takes it, with the changes made
    // meanwhile; again while changes were lost. `meanwhile` is done while
    // the first walk goes on.
    void Rebuild(const std::atomic<bool>& stop, std::function<void()> meanwhile = {});
    void TakeChanges(); // under m_mutex
    void Apply(const ResultRow& row);
    void Refresh(std::string_view relative);
    void Rename(std::string_view former, std::string_view now);
    void RefreshFolderOf(std::string_view relative);
    // Whether the open folder `folderFd` is still the object the index
    // knows as `folder`; if not, the folder is a suspect.
    bool FolderIsStill(FileIndex::Id folder, int folderFd);
    // Each suspect found again where the index has it is walked again.
    void LookAgainAtSuspects();
    // Fills the folder `folder`, which holds nothing, from `name` in the
    // open folder `parentFd`.
    void Fill(int parentFd, const std::string& name, FileIndex::Id folder);
    void LoadSnapshot();
    void SaveSnapshot();
    enum class Followed { NotWatched, Stopped, FolderLeft, MountsChanged };
    // Watches the folder at the tree's path and keeps the index of it
    // until `stop`, until that folder is no longer there, or until the
    // mounts below it change.
    Followed Follow(const std::atomic<bool>& stop, const platform::WakeUp& wake);
    // Whether the tree's folder is still the one at its path: moved away
    // or replaced, the index would answer for what is no longer there.
    bool RootInPlace() const;
    // Whether the same file systems are mounted below the tree as when it
    // was watched: the kernel reports no change for what a mount shows or
    // hides, nor watches a file system mounted since. Under m_mutex.
    bool MountsAsWatched();
    // Until a folder (no link) is at the tree's path, after a pause first
    // if asked; false on a stop.
    bool WaitForFolder(const std::atomic<bool>& stop, const platform::WakeUp& wake, bool pauseFirst) const;
    // The tree's path without the final "/", which would follow a link.
    std::string PathNamed() const;

    const std::string m_root;
    const std::string m_snapshot;
    std::mutex m_mutex; // the index, and reading the source
    FileIndex m_index;
    std::atomic<bool> m_current {false};
    std::atomic<int> m_walks {0};
    std::atomic<bool> m_lost {false}; // changes were lost: walk again
    platform::FileId m_rootId;         // the tree's folder, as opened
    platform::MountTableChanges m_mountTable;
    std::vector<platform::Mount> m_mounts; // below the tree, as watched
    bool m_mountsChanged = false;
    class WatchedTree* m_tree = nullptr;
    ChangeSource* m_source = nullptr;
    const std::atomic<bool>* m_stop = nullptr;
    RowQueue m_rows;
    // Folders the tree was found to be ahead of (renamed or replaced, their
    // change not taken yet): what they hold is walked again once they are
    // where the index has them.
    std::set<FileIndex::Id> m_suspects;
};
