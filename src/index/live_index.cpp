#include "index/live_index.h"

#include "core/diagnostics.h"
#include "index/index_build.h"
#include "monitor/watched_tree.h"
#include "platform/file_read.h"
#include "platform/file_write.h"
#include "platform/fs_path.h"
#include "platform/system_info.h"

#include <fcntl.h>

#include <thread>
#include <utility>

namespace {

// A snapshot larger than this is not read (4 GiB: 50 million entries).
constexpr uint64_t kMostSnapshotBytes = uint64_t(4) << 30;
// Reads of queued changes before an answer, at most: on a machine that
// never stops changing, an answer still comes.
constexpr int kMostReadsBeforeAnswer = 1024;

std::string_view Below(std::string_view path, std::string_view root)
{
    return path.substr(0, root.size()) == root ? path.substr(root.size()) : std::string_view();
}

std::string Joined(const std::vector<std::string_view>& parts, size_t count)
{
    std::string joined;
    for (size_t i = 0; i < count; ++i) {
        if (i)
            joined += '/';
        joined += parts[i];
    }
    return joined;
}

} // namespace

LiveIndex::LiveIndex(std::string root, std::string snapshot)
    : m_root(std::move(root)), m_snapshot(std::move(snapshot))
{
}

bool LiveIndex::Run(const std::atomic<bool>& stop, const platform::WakeUp& wake)
{
    LoadSnapshot();
    // A folder moved away, replaced or deleted is let go of, and the folder
    // then at the path (a new release moved into place, say) is indexed
    // afresh.
    for (bool first = true;; first = false) {
        const Followed end = Follow(stop, wake);
        if (stop || end == Followed::Stopped)
            return true;
        if (end == Followed::NotWatched && first)
            return false;
        if (end == Followed::MountsChanged) {
            qCInfo(lcIndex).noquote() << "a file system was mounted or unmounted below" << ShownPath(m_root)
                                      << ": indexing it again";
            continue;
        }
        if (end == Followed::FolderLeft)
            qCWarning(lcIndex).noquote() << ShownPath(m_root)
                                         << "is no longer the folder indexed (moved, replaced or deleted): its"
                                            " searches walk until a folder is there again and indexed";
        // One that could not be watched (gone again at once) is tried again
        // after a while.
        if (!WaitForFolder(stop, wake, end == Followed::NotWatched))
            return true;
    }
}

bool LiveIndex::WaitForFolder(const std::atomic<bool>& stop, const platform::WakeUp& wake, bool pauseFirst) const
{
    constexpr int kLookEveryMs = 500;
    if (pauseFirst && wake.WaitReadable(-1, kLookEveryMs) == platform::WakeUp::Wait::Interrupted)
        return false;
    while (!stop) {
        platform::FolderEntry now;
        if (platform::DescribeEntry(AT_FDCWD, PathNamed().c_str(), now) && !now.error && now.isFolder)
            return true;
        if (wake.WaitReadable(-1, kLookEveryMs) == platform::WakeUp::Wait::Interrupted)
            return false;
    }
    return false;
}

std::string LiveIndex::PathNamed() const
{
    // Without the final "/", which would follow a link put in its place.
    return m_root.size() > 1 ? m_root.substr(0, m_root.size() - 1) : m_root;
}

LiveIndex::Followed LiveIndex::Follow(const std::atomic<bool>& stop, const platform::WakeUp& wake)
{
    m_rows.TakeBatches(); // what a tree followed before left
    RowSink sink(m_rows);
    SystemClock clock;
    std::atomic<bool> watching {true};
    WatchedTree tree(
        m_root, sink,
        [&](WatchNotice notice) {
            if (notice == WatchNotice::Overflow || notice == WatchNotice::WatchLimit)
                m_lost = true;
            else if (notice == WatchNotice::CannotOpen || notice == WatchNotice::FolderGone)
                watching = false;
        },
        clock, [](ResultRow&) { return true; }, false);
    platform::FolderEntry top;
    if (!tree.Open() || !platform::DescribeEntry(tree.RootFd(), ".", top) || top.error)
        return Followed::NotWatched;
    {
        std::lock_guard lock(m_mutex);
        m_rootId = top.id;
        // Read after the table's last change is taken: a mount made from
        // here on is noticed. The watcher marks the file systems mounted.
        m_mountTable.Changed();
        m_mounts = platform::MountsBelow(PathNamed());
        m_mountsChanged = false;
    }
    const std::unique_ptr<ChangeSource> source = MakeChangeSource(WatchBackend::WholeFileSystem, tree, wake);
    if (!source)
        return Followed::NotWatched;
    // The changes made from here on wait in the queue. The first walk goes
    // on while the watcher learns the tree's folders.
    Rebuild(stop, [&] {
        source->Begin(stop);
        std::lock_guard lock(m_mutex);
        m_tree = &tree;
        m_source = source.get();
        m_stop = &stop;
    });
    using Batch = ChangeSource::Batch;
    while (!stop && watching) {
        const Batch batch = source->WaitForChanges();
        if (batch == Batch::Failed || batch == Batch::Ended || batch == Batch::Interrupted)
            break;
        {
            std::lock_guard lock(m_mutex);
            if (batch == Batch::Timeout)
                tree.QueueEmpty();
            TakeChanges();
            if (tree.RootGone() || !RootInPlace() || !MountsAsWatched())
                break;
        }
        if (m_lost)
            Rebuild(stop);
    }
    std::lock_guard lock(m_mutex);
    const bool inPlace = RootInPlace();
    const bool wasCurrent = m_current && inPlace;
    m_current = false;
    m_tree = nullptr;
    m_source = nullptr;
    if (wasCurrent)
        SaveSnapshot();
    return !inPlace ? Followed::FolderLeft : m_mountsChanged ? Followed::MountsChanged : Followed::Stopped;
}

void LiveIndex::Rebuild(const std::atomic<bool>& stop, std::function<void()> meanwhile)
{
    // Walked without the lock, into an index of its own; the changes made
    // meanwhile wait in the queue and are brought in after.
    m_current = false;
    qCInfo(lcIndex).noquote() << "indexing" << ShownPath(m_root);
    while (!stop) {
        m_lost = false;
        FileIndex fresh;
        std::thread walk([&] {
            WalkProgress progress;
            FillIndex(m_root, fresh, FileIndex::kTop, stop, progress);
            fresh.Renumber();
        });
        if (meanwhile)
            std::exchange(meanwhile, nullptr)();
        walk.join();
        ++m_walks;
        std::lock_guard lock(m_mutex);
        m_index = std::move(fresh);
        m_suspects.clear();
        TakeChanges();
        if (!m_lost) {
            platform::ReleaseFreeMemory(); // what the walk's threads held
            m_current = !stop;
            qCInfo(lcIndex).noquote() << "indexed" << ShownPath(m_root) << ":" << m_index.Count() << "entries";
            return;
        }
    }
}

bool LiveIndex::Read(const Use& use)
{
    std::lock_guard lock(m_mutex);
    if (!m_current || !m_source || !RootInPlace() || !MountsAsWatched())
        return false;
    TakeChanges();
    if (m_lost)
        return false;
    use(m_index, m_tree->Root());
    return true;
}

bool LiveIndex::RootInPlace() const
{
    platform::FolderEntry now;
    return platform::DescribeEntry(AT_FDCWD, PathNamed().c_str(), now) && !now.error && now.id == m_rootId;
}

bool LiveIndex::MountsAsWatched()
{
    if (!m_mountsChanged && m_mountTable.Changed() && platform::MountsBelow(PathNamed()) != m_mounts)
        m_mountsChanged = true;
    return !m_mountsChanged;
}

void LiveIndex::TakeChanges()
{
    for (int reads = 0; reads < kMostReadsBeforeAnswer && m_source->ReadQueued(*m_stop); ++reads) {
    }
    m_source->Due(false);
    m_tree->Flush();
    for (std::vector<ResultRow>& batch : m_rows.TakeBatches())
        for (const ResultRow& row : batch)
            Apply(row);
    LookAgainAtSuspects();
    if (m_lost)
        m_current = false;
}

bool LiveIndex::FolderIsStill(FileIndex::Id folder, int folderFd)
{
    if (folder == FileIndex::kTop)
        return true;
    platform::FolderEntry now;
    if (platform::DescribeEntry(folderFd, ".", now) && !now.error && m_index.IsSameObject(folder, now.id))
        return true;
    // The tree is ahead of the changes taken: a folder on the way was
    // renamed or replaced since, and its change is still to come. What
    // the index knows of it is looked at again once it is where the index
    // has it.
    m_suspects.insert(folder);
    return false;
}

void LiveIndex::LookAgainAtSuspects()
{
    for (auto it = m_suspects.begin(); it != m_suspects.end();) {
        const FileIndex::Id id = *it;
        if (!m_index.IsFolder(id)) { // gone from the index meanwhile
            it = m_suspects.erase(it);
            continue;
        }
        std::string leaf;
        const platform::UniqueFd parent = platform::OpenParentBeneath(m_tree->RootFd(), m_index.PathOf(id), leaf);
        platform::FolderEntry entry;
        if (!parent.IsOpen() || !platform::DescribeEntry(parent.Get(), leaf.c_str(), entry) || entry.error
            || !m_index.IsSameObject(id, entry.id)) {
            ++it; // not where the index has it yet
            continue;
        }
        m_index.RemoveBelow(id);
        Fill(parent.Get(), leaf, id);
        it = m_suspects.erase(it);
    }
}

void LiveIndex::Fill(int parentFd, const std::string& name, FileIndex::Id folder)
{
    // Walked through the folder opened, never through a name that may have
    // become a link since.
    const platform::FolderListing opened(parentFd, name);
    if (!opened.IsOpen())
        return;
    WalkProgress progress;
    FillIndex("/proc/self/fd/" + std::to_string(opened.Fd()) + "/", m_index, folder, *m_stop, progress);
}

void LiveIndex::Apply(const ResultRow& row)
{
    const std::string& root = m_tree->Root();
    const std::string path = row.Path();
    const std::string_view now = Below(path, root);
    if (row.kind == kFingerprint || now.empty())
        return;
    qCDebug(lcIndex).noquote() << "change of kind" << row.kind << ShownPath(std::string(row.FormerPath())) << "->"
                               << ShownPath(path);
    // The folders' own times change with what they hold.
    if (row.kind == kRenamed) {
        const std::string_view former = Below(row.FormerPath(), root);
        Rename(former, now);
        RefreshFolderOf(former);
    } else
        Refresh(now);
    RefreshFolderOf(now);
}

void LiveIndex::RefreshFolderOf(std::string_view relative)
{
    const std::vector<std::string_view> parts = platform::SplitPath(relative);
    if (parts.size() > 1)
        Refresh(Joined(parts, parts.size() - 1));
}

void LiveIndex::Refresh(std::string_view relative)
{
    const std::vector<std::string_view> parts = platform::SplitPath(relative);
    if (parts.empty())
        return;
    // The first part on the way the index does not hold as a folder is
    // looked at; as a folder just made, what it holds comes with it.
    FileIndex::Id folder = FileIndex::kTop;
    size_t depth = 0;
    for (; depth + 1 < parts.size(); ++depth) {
        const FileIndex::Id next = m_index.Find(folder, parts[depth]);
        if (next == FileIndex::kNone || !m_index.IsFolder(next))
            break;
        folder = next;
    }
    std::string leaf;
    const platform::UniqueFd parent = platform::OpenParentBeneath(m_tree->RootFd(), Joined(parts, depth + 1), leaf);
    if (!parent.IsOpen()) {
        // Its folder is not there now: the folder's own change, still to
        // come or taken already, says what became of it.
        if (folder != FileIndex::kTop)
            m_suspects.insert(folder);
        return;
    }
    if (!FolderIsStill(folder, parent.Get()))
        return;
    platform::FolderEntry entry;
    if (!platform::DescribeEntry(parent.Get(), leaf.c_str(), entry) || entry.error) {
        m_index.Remove(m_index.Find(folder, parts[depth]));
        return;
    }
    entry.name = leaf;
    bool made = false;
    const FileIndex::Id id = m_index.Put(folder, entry, &made);
    if (made && entry.isFolder)
        Fill(parent.Get(), leaf, id);
}

void LiveIndex::Rename(std::string_view former, std::string_view now)
{
    const FileIndex::Id from = m_index.FindPath(former);
    const std::vector<std::string_view> parts = platform::SplitPath(now);
    if (from != FileIndex::kNone && !parts.empty()) {
        const std::string_view folderPart = now.substr(0, parts.back().data() - now.data());
        const FileIndex::Id folder = m_index.FindPath(folderPart);
        std::string leaf;
        const platform::UniqueFd parent = platform::OpenParentBeneath(m_tree->RootFd(), now, leaf);
        platform::FolderEntry entry;
        if (folder != FileIndex::kNone && m_index.IsFolder(folder) && parent.IsOpen()
            && FolderIsStill(folder, parent.Get()) && platform::DescribeEntry(parent.Get(), leaf.c_str(), entry)
            && !entry.error) {
            if (m_index.IsSameObject(from, entry.id) && m_index.Move(from, folder, leaf)) {
                entry.name = leaf;
                m_index.Put(folder, entry);
                return;
            }
        }
    }
    // Not moved as it stands: both names are looked at instead.
    Refresh(former);
    Refresh(now);
}

void LiveIndex::LoadSnapshot()
{
    if (m_snapshot.empty())
        return;
    std::string leaf;
    const platform::UniqueFd folder = platform::OpenParentOf(m_snapshot, leaf);
    std::string bytes;
    if (!folder.IsOpen()
        || platform::ReadRegularFileBeneath(folder.Get(), leaf, kMostSnapshotBytes,
                                            [&](const char* piece, size_t count) { bytes.append(piece, count); })
            != platform::RegularFileRead::Read)
        return;
    std::lock_guard lock(m_mutex);
    if (m_index.Load(bytes))
        qCInfo(lcIndex).noquote() << "loaded" << ShownPath(m_snapshot) << ":" << m_index.Count() << "entries";
    else
        qCWarning(lcIndex).noquote() << "not a snapshot of an index, not used:" << ShownPath(m_snapshot);
}

void LiveIndex::SaveSnapshot()
{
    if (m_snapshot.empty())
        return;
    platform::FileReplacement file(m_snapshot);
    if (!file.Write(m_index.Save()) || !file.Commit())
        qCWarning(lcIndex).noquote() << "the index could not be saved to" << ShownPath(m_snapshot) << ":"
                                     << ErrorText(errno);
}
