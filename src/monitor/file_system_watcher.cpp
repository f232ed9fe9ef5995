#include "monitor/file_system_watcher.h"

#include "core/diagnostics.h"
#include "platform/folder_listing.h"
#include "platform/fs_path.h"
#include "platform/mount_table.h"
#include "platform/system_info.h"

#include <sys/fanotify.h>

#include <set>
#include <vector>

FileSystemWatcher::FileSystemWatcher(WatchedTree& tree, const platform::WakeUp& wake)
    : m_tree(tree), m_notifier(wake)
{
}

bool FileSystemWatcher::Mark()
{
    m_rootKey = platform::KeyOf(m_tree.RootFd());
    if (m_rootKey.empty() || !m_notifier.IsOpen()) {
        qCDebug(lcWatch) << "file systems cannot be watched whole:" << ErrorText(errno);
        return false;
    }
    const std::string where = platform::PathOfDescriptor(m_tree.RootFd());
    std::vector<std::string> folders {""};
    for (platform::Mount& mount : platform::MountsBelow(where))
        folders.push_back(std::move(mount.point));
    std::set<uint32_t> marked;
    for (const std::string& folder : folders) {
        // Opened down from the watched folder without following a link, so
        // a name in the mount table cannot lead out of the tree.
        std::string leaf;
        const platform::UniqueFd parent = platform::OpenParentBeneath(m_tree.RootFd(), folder, leaf);
        const platform::FolderListing listing(parent.Get(), leaf.empty() ? "." : leaf);
        if (!listing.IsOpen() || listing.OnPseudoFileSystem() || !marked.insert(listing.Id().device).second)
            continue; // hidden under another mount, or not walked either
        if (!m_notifier.MarkFileSystem(listing.Fd())) {
            qCDebug(lcWatch).noquote() << "the file system of" << ShownPath(m_tree.Root() + folder)
                                       << "cannot be watched whole:" << ErrorText(errno);
            return false;
        }
    }
    return true;
}

void FileSystemWatcher::Begin(const std::atomic<bool>& stop)
{
    m_tree.Tell(WatchNotice::WholeFileSystem);
    m_tree.Tell(WatchNotice::Watching);
    // Changes made meanwhile wait in the kernel's queue.
    LearnTree(m_tree.Top(), Scan::Initial, stop);
}

ChangeSource::Batch FileSystemWatcher::WaitForChanges()
{
    // At least once a second: a watched folder that was removed is noticed
    // only by looking.
    return BatchOf(m_notifier.Wait(1000));
}

ChangeSource::Batch FileSystemWatcher::Read(const std::atomic<bool>& stop)
{
    const Batch batch = WaitForChanges();
    if (batch != Batch::Ready)
        return batch;
    ReadQueued(stop);
    return Batch::Ready;
}

bool FileSystemWatcher::ReadQueued(const std::atomic<bool>& stop)
{
    m_changes.clear();
    bool overflowed = false;
    if (m_notifier.ReadQueued(m_changes, overflowed) != platform::WakeUp::Wait::Ready)
        return false;
    HandleAll(stop);
    if (overflowed) {
        qCWarning(lcWatch) << "the kernel's queue of changes overflowed: changes were lost; walking the tree again";
        m_tree.Tell(WatchNotice::Overflow);
        LearnTree(m_tree.Top(), Scan::Rescan, stop);
    }
    return true;
}

void FileSystemWatcher::HandleAll(const std::atomic<bool>& stop)
{
    m_processes.clear(); // a process id may be another's later
    for (m_next = 0; m_next < m_changes.size();) {
        const platform::FileSystemChange& change = m_changes[m_next++];
        m_tree.Handled(change.bytes);
        Handle(change, stop);
    }
}

void FileSystemWatcher::LearnTree(const FolderRef& start, Scan scan, const std::atomic<bool>& stop)
{
    m_tree.Scan(start, scan, [&](const platform::FolderListing& listing, FolderRef& place) {
        const platform::ObjectKey key = platform::KeyOf(listing.Fd());
        if (key.empty())
            return false;
        return m_folders.Adopt(key, place);
    }, stop);
    if (scan != Scan::Initial)
        m_tree.ScanEnded(BytesBefore(m_notifier.QueuedBytes(), m_changes, m_next));
}

std::string FileSystemWatcher::ProcessText(const platform::FileSystemChange& change)
{
    if (change.processEnded)
        return ProcessBook::Ended(change.pid);
    const auto known = m_processes.find(change.pid);
    if (known != m_processes.end())
        return known->second; // seen running since this batch was read: the same process
    const std::string& record = m_book.RecordOf(change.pid);
    // Read by its number: the process the kernel named only while it runs.
    if (change.process.IsOpen() && !platform::ProcessLives(change.process.Get()))
        return ProcessBook::Ended(change.pid);
    return m_processes[change.pid] = record;
}

void FileSystemWatcher::Handle(const platform::FileSystemChange& change, const std::atomic<bool>& stop)
{
    // Whether it lies inside the tree is asked first: changes elsewhere on
    // the file system cost nothing more.
    if (change.mask & FAN_RENAME) {
        HandleRename(change, stop);
        return;
    }
    const FolderRef folder = m_folders.Find(change.folder);
    if (!folder)
        return;
    const std::string process = ProcessText(change);
    const bool isFolder = change.mask & FAN_ONDIR;
    TreeName name {folder, change.name};
    if (change.name == ".") {
        if (folder == m_tree.Top())
            return; // the watched folder's own attributes
        name = NameOf(folder);
    }
    // Changes of one object waiting together come as one; they happened in
    // this order.
    if (change.mask & FAN_CREATE) {
        if (isFolder && !change.object.empty())
            m_folders.Set(change.object, std::make_shared<WatchedFolder>(WatchedFolder {name.folder, name.name}));
        if (!m_tree.ListedByScan(name))
            m_tree.Emit(kAdded, name, process);
    }
    if ((change.mask & (FAN_MODIFY | FAN_CLOSE_WRITE)) && !isFolder && !m_tree.WasScanned(name))
        m_tree.Emit(kModified, name, process);
    if ((change.mask & FAN_CLOSE_WRITE) && !isFolder)
        m_tree.ClosedAfterWriting(name);
    if (change.mask & FAN_ATTRIB)
        m_tree.Emit(kOtherChange, name, process);
    if (change.mask & FAN_DELETE) {
        m_tree.ForgetScanned(name);
        m_tree.Emit(kRemoved, name, process);
        if (isFolder)
            m_folders.Erase(change.object);
    }
}

void FileSystemWatcher::HandleRename(const platform::FileSystemChange& change, const std::atomic<bool>& stop)
{
    if (change.object == m_rootKey) {
        m_tree.FollowRenamedRoot();
        return;
    }
    const FolderRef fromFolder = m_folders.Find(change.folder);
    const FolderRef toFolder = m_folders.Find(change.newFolder);
    if (!fromFolder && !toFolder)
        return;
    const std::string process = ProcessText(change);
    const FolderRef moved = change.mask & FAN_ONDIR ? m_folders.Find(change.object) : nullptr;
    const TreeName from {fromFolder, change.name};
    const TreeName to {toFolder, change.newName};
    if (fromFolder)
        m_tree.ForgetScanned(from);
    if (fromFolder && toFolder) {
        m_tree.EmitRename(from, to, process);
        if (moved)
            moved->MoveTo(toFolder, change.newName);
    } else if (fromFolder) {
        // Moved out of the tree.
        m_tree.Emit(kRemoved, from, process);
        if (moved)
            m_folders.EraseUnder(moved, [](const platform::ObjectKey&) {});
    } else if (toFolder) {
        // Moved in: what it holds is new here too.
        m_tree.Emit(kAdded, to, process);
        if (change.mask & FAN_ONDIR)
            LearnTree(std::make_shared<WatchedFolder>(WatchedFolder {toFolder, change.newName}), Scan::NewFolder, stop);
    }
}
