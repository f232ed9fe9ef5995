#include "monitor/directory_watcher.h"

#include "core/diagnostics.h"
#include "platform/folder_listing.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace {

// How long the first half of a rename waits for its other half before it
// counts as a move out of the tree.
constexpr std::chrono::milliseconds kMoveWait {20};

} // namespace

DirectoryWatcher::DirectoryWatcher(std::string root, platform::ChangeNotifier& notifier, RowSink& sink, Notify notify,
                                   Clock& clock)
    : m_root(std::move(root)), m_notifier(notifier), m_sink(sink), m_notify(std::move(notify)), m_clock(clock)
{
}

void DirectoryWatcher::Run(const std::atomic<bool>& stop)
{
    m_rootFd = platform::OpenPath(m_root, O_PATH | O_DIRECTORY);
    if (!m_rootFd.IsOpen() || !platform::FolderListing(m_rootFd.Get(), ".").IsOpen() || !m_notifier.IsOpen()) {
        qCWarning(lcWatch).noquote() << "cannot watch" << ShownPath(m_root) << ":" << ErrorText(errno);
        m_notify(WatchNotice::CannotOpen);
        return;
    }
    WatchTree("", Scan::Initial, stop);
    m_notify(WatchNotice::Watching);
    std::vector<platform::RawChange> changes;
    while (!stop) {
        changes.clear();
        const auto wait = m_notifier.Read(changes, MillisecondsToNextDeadline());
        if (wait == platform::ChangeNotifier::Wait::Interrupted || wait == platform::ChangeNotifier::Wait::Failed)
            return;
        // Nothing waits in the kernel's queue: every creation a scan could
        // also have listed has been seen.
        if (wait == platform::ChangeNotifier::Wait::Timeout)
            m_scanned.clear();
        for (const platform::RawChange& change : changes)
            if (!Handle(change, stop))
                return;
        // Removed while we hold it open, the folder sends no event of its
        // own: its link count tells.
        if (RootGone()) {
            m_sink.Flush();
            m_notify(WatchNotice::FolderGone);
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        while (!m_pending.empty() && m_pending.front().deadline <= now) {
            const PendingMove move = m_pending.front();
            m_pending.erase(m_pending.begin());
            EndMove(move);
        }
        m_sink.Flush();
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

void DirectoryWatcher::WatchTree(const std::string& relative, Scan scan, const std::atomic<bool>& stop)
{
    struct Level {
        std::unique_ptr<platform::FolderListing> listing;
        std::string relative; // "" or ending in "/"
        bool report;          // list what it holds as added
    };
    // Depth first, one open folder per level: the descriptors held grow
    // with the depth of the tree, never with its breadth.
    std::vector<Level> levels;
    auto enter = [&](std::unique_ptr<platform::FolderListing> listing, std::string folder) {
        if (!listing->IsOpen()) {
            // Gone again, or swapped for a link, before it could be watched.
            qCDebug(lcWatch).noquote() << "not watched" << ShownPath(m_root + folder) << ":"
                                       << ErrorText(listing->Error());
            return;
        }
        const int watch = m_notifier.Watch(listing->Fd());
        if (watch < 0) {
            qCWarning(lcWatch).noquote() << "not watched" << ShownPath(m_root + folder) << ":" << ErrorText(errno);
            if (errno == ENOSPC && !std::exchange(m_toldWatchLimit, true))
                m_notify(WatchNotice::WatchLimit);
        }
        const bool known = watch >= 0 && m_folders.count(watch) != 0;
        if (watch >= 0) {
            m_folders[watch] = folder;
            qCDebug(lcWatch).noquote() << "watching" << ShownPath(m_root + folder);
        }
        // A rescan lists what it finds only in folders it had not been
        // watching, and such a folder itself: its creation went unseen.
        const bool report = scan == Scan::NewFolder || (scan == Scan::Rescan && !known);
        if (scan == Scan::Rescan && !known && !folder.empty())
            Emit(kAdded, folder.substr(0, folder.size() - 1));
        levels.push_back({std::move(listing), std::move(folder), report});
    };
    std::string leaf;
    const platform::UniqueFd parent = platform::OpenParentBeneath(m_rootFd.Get(), relative, leaf);
    enter(std::make_unique<platform::FolderListing>(parent.Get(), leaf.empty() ? "." : leaf), relative);

    platform::FolderEntry entry;
    while (!levels.empty() && !stop) {
        Level& level = levels.back();
        if (!level.listing->Next(entry)) {
            levels.pop_back();
            continue;
        }
        const std::string path = level.relative + entry.name;
        if (level.report) {
            Emit(kAdded, path);
            m_scanned[path] = entry.id;
        }
        // Links are not followed: what they lead to is not in the tree.
        if (entry.isFolder)
            enter(std::make_unique<platform::FolderListing>(*level.listing, entry.name), path + '/');
    }
}

bool DirectoryWatcher::ListedByScan(const std::string& relative)
{
    const auto scanned = m_scanned.find(relative);
    if (scanned == m_scanned.end())
        return false;
    std::string leaf;
    const platform::UniqueFd parent = platform::OpenParentBeneath(m_rootFd.Get(), relative, leaf);
    platform::FolderEntry now;
    return parent.IsOpen() && platform::DescribeEntry(parent.Get(), leaf.c_str(), now) && now.id == scanned->second;
}

bool DirectoryWatcher::RootGone() const
{
    struct stat st {};
    return ::fstat(m_rootFd.Get(), &st) != 0 || st.st_nlink == 0;
}

bool DirectoryWatcher::Handle(const platform::RawChange& change, const std::atomic<bool>& stop)
{
    if (change.mask & IN_Q_OVERFLOW) {
        // Folders made meanwhile have no watch: walk the tree again, watch
        // them and list what they hold.
        qCWarning(lcWatch) << "the kernel's queue of changes overflowed: changes were lost; walking the tree again";
        m_notify(WatchNotice::Overflow);
        WatchTree("", Scan::Rescan, stop);
        return true;
    }
    const auto folder = m_folders.find(change.watch);
    if (folder == m_folders.end())
        return true;
    if (change.mask & IN_IGNORED) {
        const bool rootGone = folder->second.empty();
        m_folders.erase(folder);
        if (rootGone)
            m_notify(WatchNotice::FolderGone);
        return !rootGone;
    }
    if ((change.mask & IN_MOVE_SELF) && folder->second.empty()) {
        FollowRenamedRoot();
        return true;
    }
    if (change.name.empty())
        return true; // the folder itself; its parent reports it by name
    const std::string relative = folder->second + change.name;
    const bool isFolder = change.mask & IN_ISDIR;
    if (change.mask & IN_MOVED_FROM) {
        m_scanned.erase(relative);
        m_pending.push_back({change.cookie, relative, isFolder, std::chrono::steady_clock::now() + kMoveWait});
    } else if (change.mask & IN_MOVED_TO) {
        const auto from = std::find_if(m_pending.begin(), m_pending.end(),
                                       [&](const PendingMove& move) { return move.cookie == change.cookie; });
        if (from != m_pending.end()) {
            Emit(kRenamed, relative, from->relative);
            if (isFolder)
                RenameFolders(from->relative + '/', relative + '/');
            m_pending.erase(from);
        } else {
            Emit(kAdded, relative);
            if (isFolder)
                WatchTree(relative + '/', Scan::NewFolder, stop);
        }
    } else if (change.mask & IN_CREATE) {
        if (ListedByScan(relative))
            return true; // made after its folder's watch, before the scan: listed once
        Emit(kAdded, relative);
        if (isFolder)
            WatchTree(relative + '/', Scan::NewFolder, stop);
    } else if (change.mask & IN_DELETE) {
        m_scanned.erase(relative); // a file made again under the name is new
        Emit(kRemoved, relative);
    } else if (change.mask & (IN_MODIFY | IN_CLOSE_WRITE)) {
        // The writes that made a file a scan listed are part of its making.
        if (!m_scanned.count(relative))
            Emit(kModified, relative);
    } else if (change.mask & IN_ATTRIB) {
        Emit(kOtherChange, relative); // mode, owner, times, access lists
    }
    return true;
}

void DirectoryWatcher::EndMove(const PendingMove& move)
{
    // No other half: moved out of the tree.
    Emit(kRemoved, move.relative);
    if (move.isFolder)
        UnwatchFolders(move.relative + '/');
}

void DirectoryWatcher::RenameFolders(const std::string& from, const std::string& to)
{
    for (auto& [watch, relative] : m_folders)
        if (relative.compare(0, from.size(), from) == 0)
            relative = to + relative.substr(from.size());
}

void DirectoryWatcher::UnwatchFolders(const std::string& prefix)
{
    for (auto it = m_folders.begin(); it != m_folders.end();) {
        if (it->second.compare(0, prefix.size(), prefix) == 0) {
            m_notifier.Unwatch(it->first);
            it = m_folders.erase(it);
        } else {
            ++it;
        }
    }
}

void DirectoryWatcher::Emit(ChangeKind kind, const std::string& relative, const std::string& formerRelative)
{
    ResultRow row;
    row.path = formerRelative.empty() ? m_root + relative : m_root + formerRelative + '\0' + m_root + relative;
    row.time = m_clock.Now();
    row.kind = kind;
    row.checked = false;
    m_sink.Add(std::move(row));
}

void DirectoryWatcher::FollowRenamedRoot()
{
    // The watched folder's own descriptor knows where it is now.
    const std::string now = platform::PathOfDescriptor(m_rootFd.Get());
    if (now.empty() || now.find(" (deleted)") != std::string::npos)
        return;
    qCDebug(lcWatch).noquote() << "the watched folder is now" << ShownPath(now);
    m_root = now.back() == '/' ? now : now + '/';
}
