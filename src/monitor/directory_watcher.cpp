#include "monitor/directory_watcher.h"

#include "core/diagnostics.h"

#include <sys/inotify.h>

#include <algorithm>
#include <cerrno>

namespace {

// How long the first half of a rename waits for its other half before it
// counts as a move out of the tree.
constexpr std::chrono::milliseconds kMoveWait {20};

} // namespace

DirectoryWatcher::DirectoryWatcher(WatchedTree& tree, const platform::WakeUp& wake)
    : m_tree(tree), m_notifier(wake)
{
}

void DirectoryWatcher::Begin(const std::atomic<bool>& stop)
{
    WatchTree(m_tree.Top(), Scan::Initial, stop);
    m_tree.Tell(WatchNotice::Watching);
}

ChangeSource::Batch DirectoryWatcher::Read(const std::atomic<bool>& stop)
{
    m_changes.clear();
    const Batch batch = BatchOf(m_notifier.Read(m_changes, MillisecondsToNextDeadline()));
    if (batch != Batch::Ready)
        return batch;
    return HandleAll(stop) ? Batch::Ready : Batch::Ended;
}

ChangeSource::Batch DirectoryWatcher::WaitForChanges()
{
    return BatchOf(m_notifier.Wait(MillisecondsToNextDeadline()));
}

bool DirectoryWatcher::ReadQueued(const std::atomic<bool>& stop)
{
    m_changes.clear();
    return m_notifier.ReadQueued(m_changes) == platform::WakeUp::Wait::Ready && HandleAll(stop);
}

bool DirectoryWatcher::HandleAll(const std::atomic<bool>& stop)
{
    for (m_next = 0; m_next < m_changes.size();) {
        const platform::RawChange& change = m_changes[m_next++];
        m_tree.Handled(change.bytes);
        if (!Handle(change, stop))
            return false;
    }
    return true;
}

void DirectoryWatcher::Due(bool ending)
{
    m_tree.SettleScans();
    const auto now = std::chrono::steady_clock::now();
    while (!m_pending.empty() && (ending || m_pending.front().deadline <= now)) {
        const PendingMove move = m_pending.front();
        m_pending.erase(m_pending.begin());
        EndMove(move);
    }
}

int DirectoryWatcher::MillisecondsToNextDeadline() const
{
    // At least once a second: a watched folder that was removed is noticed
    // only by looking.
    constexpr int kLookAgainMs = 1000;
    if (m_pending.empty())
        return kLookAgainMs;
    const auto left = m_pending.front().deadline - std::chrono::steady_clock::now();
    return std::max(0, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
}

void DirectoryWatcher::WatchTree(const FolderRef& start, Scan scan, const std::atomic<bool>& stop)
{
    m_tree.Scan(start, scan, [&](const platform::FolderListing& listing, FolderRef& place) {
        const int watch = m_notifier.Watch(listing.Fd());
        if (watch < 0) {
            qCWarning(lcWatch).noquote() << "not watched" << ShownPath(m_tree.Root() + place->Relative()) << ":"
                                         << ErrorText(errno);
            if (errno == ENOSPC && !std::exchange(m_toldWatchLimit, true))
                m_tree.Tell(WatchNotice::WatchLimit);
            return false;
        }
        return m_folders.Adopt(watch, place);
    }, stop);
    if (scan != Scan::Initial)
        m_tree.ScanEnded(BytesBefore(m_notifier.QueuedBytes(), m_changes, m_next));
}

bool DirectoryWatcher::Handle(const platform::RawChange& change, const std::atomic<bool>& stop)
{
    if (change.mask & IN_Q_OVERFLOW) {
        // Folders made meanwhile have no watch: walk the tree again, watch
        // them and list what they hold.
        qCWarning(lcWatch) << "the kernel's queue of changes overflowed: changes were lost; walking the tree again";
        m_tree.Tell(WatchNotice::Overflow);
        WatchTree(m_tree.Top(), Scan::Rescan, stop);
        return true;
    }
    const FolderRef folder = m_folders.Find(change.watch);
    if (!folder)
        return true;
    if (change.mask & IN_IGNORED) {
        const bool rootGone = folder == m_tree.Top();
        m_folders.Erase(change.watch);
        if (rootGone)
            m_tree.Tell(WatchNotice::FolderGone);
        return !rootGone;
    }
    if ((change.mask & IN_MOVE_SELF) && folder == m_tree.Top()) {
        m_tree.FollowRenamedRoot();
        return true;
    }
    if (change.name.empty())
        return true; // the folder itself; its parent reports it by name
    const TreeName name {folder, change.name};
    const bool isFolder = change.mask & IN_ISDIR;
    if (change.mask & IN_MOVED_FROM) {
        m_tree.ForgetScanned(name);
        m_pending.push_back({change.cookie, name, isFolder ? m_folders.Child(folder, change.name) : nullptr,
                             std::chrono::steady_clock::now() + kMoveWait});
    } else if (change.mask & IN_MOVED_TO) {
        const auto from = std::find_if(m_pending.begin(), m_pending.end(),
                                       [&](const PendingMove& move) { return move.cookie == change.cookie; });
        if (from != m_pending.end()) {
            m_tree.EmitRename(from->from, name);
            if (from->folder)
                from->folder->MoveTo(folder, change.name);
            m_pending.erase(from);
        } else {
            m_tree.Emit(kAdded, name);
            if (isFolder)
                WatchTree(std::make_shared<WatchedFolder>(WatchedFolder {folder, change.name}), Scan::NewFolder, stop);
        }
    } else if (change.mask & IN_CREATE) {
        if (m_tree.ListedByScan(name))
            return true; // made after its folder's watch, before the scan: listed once
        m_tree.Emit(kAdded, name);
        if (isFolder)
            WatchTree(std::make_shared<WatchedFolder>(WatchedFolder {folder, change.name}), Scan::NewFolder, stop);
    } else if (change.mask & IN_DELETE) {
        m_tree.ForgetScanned(name); // a file made again under the name is new
        m_tree.Emit(kRemoved, name);
    } else if (change.mask & (IN_MODIFY | IN_CLOSE_WRITE)) {
        // The writes that made a file a scan listed are part of its making,
        // and so is its close once no write came after the scan.
        if (change.mask & IN_MODIFY)
            m_tree.Written(name);
        else if (m_tree.CloseOfMaking(name))
            return true;
        if (!m_tree.WasScanned(name))
            m_tree.Emit(kModified, name);
        if (change.mask & IN_CLOSE_WRITE)
            m_tree.ClosedAfterWriting(name);
    } else if (change.mask & IN_ATTRIB) {
        m_tree.Emit(kOtherChange, name); // mode, owner, times, access lists
    }
    return true;
}

void DirectoryWatcher::EndMove(const PendingMove& move)
{
    // No other half: moved out of the tree.
    m_tree.Emit(kRemoved, move.from);
    if (move.folder)
        m_folders.EraseUnder(move.folder, [&](int watch) { m_notifier.Unwatch(watch); });
}
