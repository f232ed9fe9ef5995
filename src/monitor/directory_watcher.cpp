#include "monitor/directory_watcher.h"

#include "core/diagnostics.h"
#include "platform/folder_listing.h"

#include <fcntl.h>
#include <sys/inotify.h>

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
    WatchTree("", false, stop);
    m_notify(WatchNotice::Watching);
    std::vector<platform::RawChange> changes;
    while (!stop) {
        changes.clear();
        const auto wait = m_notifier.Read(changes, MillisecondsToNextDeadline());
        if (wait == platform::ChangeNotifier::Wait::Interrupted || wait == platform::ChangeNotifier::Wait::Failed)
            return;
        for (const platform::RawChange& change : changes)
            if (!Handle(change, stop))
                return;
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
    if (m_pending.empty())
        return -1;
    const auto left = m_pending.front().deadline - std::chrono::steady_clock::now();
    return std::max(0, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
}

void DirectoryWatcher::WatchTree(const std::string& relative, bool reportContents, const std::atomic<bool>& stop)
{
    struct Folder {
        std::unique_ptr<platform::FolderListing> listing;
        std::string relative;
    };
    std::vector<Folder> folders;
    // Opened down from the watched folder without following a link: a
    // folder swapped for a link since its change was reported fails here.
    std::string leaf;
    const platform::UniqueFd parent = platform::OpenParentBeneath(m_rootFd.Get(), relative, leaf);
    folders.push_back({std::make_unique<platform::FolderListing>(parent.Get(), leaf.empty() ? "." : leaf), relative});
    while (!folders.empty() && !stop) {
        Folder folder = std::move(folders.back());
        folders.pop_back();
        if (!folder.listing->IsOpen()) {
            // Gone again, or swapped for a link, before it could be watched.
            qCDebug(lcWatch).noquote() << "not watched" << ShownPath(m_root + folder.relative) << ":"
                                       << ErrorText(folder.listing->Error());
            continue;
        }
        const int watch = m_notifier.Watch(folder.listing->Fd());
        if (watch >= 0) {
            m_folders[watch] = folder.relative;
            qCDebug(lcWatch).noquote() << "watching" << ShownPath(m_root + folder.relative);
        } else {
            qCWarning(lcWatch).noquote() << "not watched" << ShownPath(m_root + folder.relative) << ":"
                                         << ErrorText(errno);
            if (errno == ENOSPC)
                NoticeOnce(WatchNotice::WatchLimit);
        }
        platform::FolderEntry entry;
        while (folder.listing->Next(entry)) {
            if (reportContents)
                Emit(kAdded, folder.relative + entry.name);
            // Links are not followed: what they lead to is not in the tree.
            if (entry.isFolder)
                folders.push_back({std::make_unique<platform::FolderListing>(*folder.listing, entry.name),
                                   folder.relative + entry.name + '/'});
        }
    }
}

bool DirectoryWatcher::Handle(const platform::RawChange& change, const std::atomic<bool>& stop)
{
    if (change.mask & IN_Q_OVERFLOW) {
        if (!m_toldOverflow)
            qCWarning(lcWatch) << "the kernel's queue of changes overflowed: changes were lost";
        NoticeOnce(WatchNotice::Overflow);
        return true;
    }
    const auto folder = m_folders.find(change.watch);
    if (folder == m_folders.end())
        return true;
    if (change.mask & IN_IGNORED) {
        const bool rootGone = folder->second.empty();
        m_folders.erase(folder);
        return !rootGone;
    }
    if (change.name.empty())
        return true; // the folder itself; its parent reports it by name
    const std::string relative = folder->second + change.name;
    const bool isFolder = change.mask & IN_ISDIR;
    if (change.mask & IN_MOVED_FROM) {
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
                WatchTree(relative + '/', true, stop);
        }
    } else if (change.mask & IN_CREATE) {
        Emit(kAdded, relative);
        if (isFolder)
            WatchTree(relative + '/', true, stop);
    } else if (change.mask & IN_DELETE) {
        Emit(kRemoved, relative);
    } else if (change.mask & (IN_MODIFY | IN_CLOSE_WRITE)) {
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

void DirectoryWatcher::NoticeOnce(WatchNotice notice)
{
    bool& told = notice == WatchNotice::Overflow ? m_toldOverflow : m_toldWatchLimit;
    if (!told)
        m_notify(notice);
    told = true;
}
