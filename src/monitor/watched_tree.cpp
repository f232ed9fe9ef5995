#include "monitor/watched_tree.h"

#include <algorithm>

#include "core/diagnostics.h"
#include "platform/fs_path.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <memory>
#include <vector>

WatchedTree::WatchedTree(std::string root, RowSink& sink, Notify notify, Clock& clock, Keep keep)
    : m_root(std::move(root)), m_sink(sink), m_notify(std::move(notify)), m_clock(clock), m_keep(std::move(keep))
{
}

bool WatchedTree::Open()
{
    m_rootFd = platform::OpenPath(m_root, O_PATH | O_DIRECTORY);
    if (m_rootFd.IsOpen() && platform::FolderListing(m_rootFd.Get(), ".").IsOpen())
        return true;
    qCWarning(lcWatch).noquote() << "cannot watch" << ShownPath(m_root) << ":" << ErrorText(errno);
    m_notify(WatchNotice::CannotOpen);
    return false;
}

void WatchedTree::Emit(ChangeKind kind, const std::string& relative, const std::string& formerRelative,
                       const std::string& process)
{
    ResultRow row;
    row.path = ResultRow::JoinPaths(formerRelative.empty() ? std::string() : m_root + formerRelative,
                                    m_root + relative, process);
    row.time = m_clock.Now();
    row.kind = kind;
    row.checked = false;
    if (m_keep(row))
        m_sink.Add(std::move(row));
}

bool WatchedTree::RootGone() const
{
    struct stat st {};
    return ::fstat(m_rootFd.Get(), &st) != 0 || st.st_nlink == 0;
}

void WatchedTree::FollowRenamedRoot()
{
    // The watched folder's own descriptor knows where it is now.
    const std::string now = platform::PathOfDescriptor(m_rootFd.Get());
    if (now.empty() || now.find(" (deleted)") != std::string::npos)
        return;
    qCDebug(lcWatch).noquote() << "the watched folder is now" << ShownPath(now);
    m_root = now.back() == '/' ? now : now + '/';
}

void WatchedTree::Scan(const std::string& relative, ScanKind kind, const WatchFolder& watch,
                       const std::atomic<bool>& stop)
{
    struct Level {
        std::unique_ptr<platform::FolderListing> listing;
        std::string relative; // "" or ending in "/"
        bool report;          // list what it holds as added
    };
    // One open folder per level: the descriptors held grow with the depth
    // of the tree, never with its breadth.
    std::vector<Level> levels;
    auto push = [&](std::unique_ptr<platform::FolderListing> listing, std::string folder) {
        if (!listing->IsOpen()) {
            // Gone again, or swapped for a link, before it could be watched.
            qCDebug(lcWatch).noquote() << "not watched" << ShownPath(m_root + folder) << ":"
                                       << ErrorText(listing->Error());
            return;
        }
        const bool known = watch(*listing, folder);
        // A rescan lists what it finds only in folders that were not
        // watched, and such a folder itself: its creation went unseen.
        if (kind == ScanKind::Rescan && !known && !folder.empty())
            Emit(kAdded, folder.substr(0, folder.size() - 1));
        const bool report = kind == ScanKind::NewFolder || (kind == ScanKind::Rescan && !known);
        levels.push_back({std::move(listing), std::move(folder), report});
    };
    std::string leaf;
    const platform::UniqueFd parent = platform::OpenParentBeneath(m_rootFd.Get(), relative, leaf);
    push(std::make_unique<platform::FolderListing>(parent.Get(), leaf.empty() ? "." : leaf), relative);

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
            m_closeOfMaking.insert(path);
        }
        // Links are not followed: what they lead to is not in the tree.
        if (entry.isFolder)
            push(std::make_unique<platform::FolderListing>(*level.listing, entry.name), path + '/');
    }
}

bool WatchedTree::ListedByScan(const std::string& relative)
{
    const auto scanned = m_scanned.find(relative);
    if (scanned == m_scanned.end())
        return false;
    std::string leaf;
    const platform::UniqueFd parent = platform::OpenParentBeneath(m_rootFd.Get(), relative, leaf);
    platform::FolderEntry now;
    return parent.IsOpen() && platform::DescribeEntry(parent.Get(), leaf.c_str(), now) && now.id == scanned->second;
}

void WatchedTree::ScanEnded(size_t waiting)
{
    m_beforeScans = std::max(m_beforeScans, waiting);
    m_lastScanEnded = std::chrono::steady_clock::now();
}

void WatchedTree::Handled(size_t bytes)
{
    m_beforeScans -= std::min(m_beforeScans, bytes);
    SettleScans();
}

void WatchedTree::SettleScans()
{
    // The kernel queues a creation's notice just after the name can be
    // listed: a scan may list a file whose notice comes a moment after
    // the records counted, so the marks last a moment more.
    constexpr std::chrono::milliseconds kSettle {100};
    if (m_scanned.empty() || m_beforeScans > 0 || std::chrono::steady_clock::now() - m_lastScanEnded < kSettle)
        return;
    m_scanned.clear();
}
