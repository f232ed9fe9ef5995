#include "monitor/watched_tree.h"

#include <algorithm>

#include "core/diagnostics.h"
#include "platform/fs_path.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <memory>
#include <vector>

namespace {

// Rows whose files are remembered for their fingerprints, at most: past
// it the book starts again.
constexpr size_t kMostWritten = 65536;

} // namespace

WatchedTree::WatchedTree(std::string root, RowSink& sink, Notify notify, Clock& clock, Keep keep, bool fingerprints)
    : m_root(std::move(root)), m_wantsFingerprints(fingerprints), m_sink(sink), m_notify(std::move(notify)),
      m_clock(clock), m_keep(std::move(keep))
{
}

bool WatchedTree::Open()
{
    m_rootFd = platform::OpenPath(m_root, O_PATH | O_DIRECTORY);
    if (m_rootFd.IsOpen() && platform::FolderListing(m_rootFd.Get(), ".").IsOpen()) {
        if (m_wantsFingerprints)
            m_fingerprints = std::make_unique<Fingerprints>(m_rootFd.Get());
        return true;
    }
    qCWarning(lcWatch).noquote() << "cannot watch" << ShownPath(m_root) << ":" << ErrorText(errno);
    m_notify(WatchNotice::CannotOpen);
    return false;
}

void WatchedTree::Emit(ChangeKind kind, const TreeName& name, const std::string& process)
{
    ResultRow row;
    std::string relative = name.Relative();
    row.path = ResultRow::JoinPaths({}, m_root + relative, process);
    row.kind = kind;
    const uint32_t serial = Hand(row, name.name);
    if (serial && m_fingerprints && (kind == kAdded || kind == kModified)) {
        if (m_lastWritten.size() >= kMostWritten)
            m_lastWritten.clear();
        m_lastWritten[std::move(relative)] = serial;
    }
}

void WatchedTree::ClosedAfterWriting(const TreeName& name)
{
    if (!m_fingerprints)
        return;
    std::string relative = name.Relative();
    const auto row = m_lastWritten.find(relative);
    if (row != m_lastWritten.end()) {
        std::string path = m_root + relative;
        m_fingerprints->Ask(row->second, std::move(path), std::move(relative));
    }
}

void WatchedTree::Flush()
{
    if (m_fingerprints) {
        for (Fingerprints::Done& done : m_fingerprints->TakeDone()) {
            ResultRow row;
            row.path = ResultRow::JoinPaths({}, done.path, done.text);
            row.kind = kFingerprint;
            row.serial = done.serial;
            m_sink.Add(std::move(row));
        }
    }
    m_sink.Flush();
}

void WatchedTree::EmitRename(const TreeName& from, const TreeName& to, const std::string& process)
{
    ResultRow row;
    row.path = ResultRow::JoinPaths(m_root + from.Relative(), m_root + to.Relative(), process);
    row.kind = kRenamed;
    Hand(row, to.name);
}

uint32_t WatchedTree::Hand(ResultRow& row, const std::string& name)
{
    row.time = m_clock.Now();
    row.checked = false;
    const std::string_view uid = row.Process(ResultRow::ProcessPart::Uid);
    if (row.kind != kRemoved && row.kind != kOtherChange && !uid.empty() && IsScriptName(name)
        && m_webAccounts.Includes(static_cast<uint32_t>(std::stoul(std::string(uid)))))
        row.number = kScriptByWebAccount;
    if (!m_keep(row))
        return 0;
    const uint32_t serial = row.serial;
    m_sink.Add(std::move(row));
    return serial;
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

void WatchedTree::Scan(const FolderRef& start, ScanKind kind, const WatchFolder& watch,
                       const std::atomic<bool>& stop)
{
    // A level keeps the names of the sub-folders still to walk, and an open
    // descriptor only near the top or while it is the deepest: a hostile
    // depth costs neither descriptors nor listing buffers. A deeper folder
    // is found again from the one below it through "..", checked to be the
    // same folder.
    constexpr size_t kOpenLevels = 64;
    struct Level {
        FolderRef place;
        std::vector<std::string> subFolders; // still to walk, the next last
        platform::FileId id;
        platform::UniqueFd fd;
        bool report; // list what it holds as added
    };
    std::vector<Level> levels;
    auto enter = [&](platform::FolderListing& listing, FolderRef place) {
        if (!listing.IsOpen()) {
            // Gone again, or swapped for a link, before it could be watched.
            qCDebug(lcWatch).noquote() << "not watched" << ShownPath(m_root + place->Relative()) << ":"
                                       << ErrorText(listing.Error());
            return;
        }
        for (const Level& above : levels) {
            if (above.id == listing.Id()) {
                qCDebug(lcWatch).noquote() << "not entered again (a mount cycle):"
                                           << ShownPath(m_root + place->Relative());
                return;
            }
        }
        const bool known = watch(listing, place);
        // A rescan lists what it finds only in folders that were not
        // watched, and such a folder itself: its creation went unseen.
        if (kind == ScanKind::Rescan && !known && place->above)
            Emit(kAdded, NameOf(place));
        Level level {place, {}, listing.Id(), platform::Duplicate(listing.Fd()),
                     kind == ScanKind::NewFolder || (kind == ScanKind::Rescan && !known)};
        platform::FolderEntry entry;
        // Where nothing is listed as added, only folders matter: the others
        // are passed over by the type the listing gives, not described.
        static const platform::FolderListing::NameTest kOnlyFolders = [](const char*) { return false; };
        const platform::FolderListing::NameTest& describe = level.report ? platform::FolderListing::NameTest() : kOnlyFolders;
        while (!stop && listing.Next(entry, describe)) {
            if (entry.error)
                continue; // not searchable: nothing below it can be watched
            if (level.report) {
                TreeName name {place, entry.name};
                Emit(kAdded, name);
                m_closeOfMaking.insert(name);
                m_scanned[std::move(name)] = entry.id;
            }
            // Links are not followed: what they lead to is not in the tree.
            if (entry.isFolder)
                level.subFolders.push_back(std::move(entry.name));
        }
        std::reverse(level.subFolders.begin(), level.subFolders.end());
        if (levels.size() >= kOpenLevels)
            levels.back().fd.Reset();
        levels.push_back(std::move(level));
    };
    {
        std::string leaf;
        const platform::UniqueFd parent = platform::OpenParentBeneath(m_rootFd.Get(), start->Relative(), leaf);
        platform::FolderListing listing(parent.Get(), leaf.empty() ? "." : leaf);
        enter(listing, start);
    }
    while (!levels.empty() && !stop) {
        Level& level = levels.back();
        if (!level.subFolders.empty()) {
            auto place = std::make_shared<WatchedFolder>(WatchedFolder {level.place, std::move(level.subFolders.back())});
            level.subFolders.pop_back();
            platform::FolderListing listing(level.fd.Get(), place->name);
            enter(listing, std::move(place));
            continue;
        }
        const platform::UniqueFd below = std::move(level.fd);
        levels.pop_back();
        if (levels.empty() || levels.back().fd.IsOpen())
            continue;
        Level& above = levels.back();
        const platform::FolderListing again(below.Get(), "..");
        if (again.IsOpen() && again.Id() == above.id) {
            above.fd = platform::Duplicate(again.Fd());
        } else {
            qCDebug(lcWatch).noquote() << "moved while walked; not walked further:"
                                       << ShownPath(m_root + above.place->Relative());
            above.subFolders.clear();
        }
    }
}

bool WatchedTree::ListedByScan(const TreeName& name)
{
    const auto scanned = m_scanned.find(name);
    if (scanned == m_scanned.end())
        return false;
    std::string leaf;
    const platform::UniqueFd parent = platform::OpenParentBeneath(m_rootFd.Get(), name.Relative(), leaf);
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
