/*
 * Opens folders and lists their entries, each described with statx relative to the open folder, a
 * link not followed. Both constructors open the folder, retry once with the thread's own
 * credentials after EACCES, and pass the descriptor to Adopt, which records the folder's identity
 * and wraps it in the DIR stream that Next reads. Free functions describe one entry and read mount
 * flags.
 */
#include "platform/folder_listing.h"

#include "platform/file_credentials.h"
#include "platform/mount_table.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace platform {
namespace {

constexpr int kOpenFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;

FileStamp ToStamp(const struct statx_timestamp& t)
{
    return {t.tv_sec, t.tv_nsec};
}

} // namespace

FolderListing::FolderListing(const std::string& path)
{
    int fd = OpenPath(path, kOpenFolderFlags).Release();
    // Retried only when the thread held another account's credentials, since
    // ResumeOwnFileCredentials is false otherwise and the first EACCES stands; after it the thread
    // keeps its own credentials.
    if (fd < 0 && errno == EACCES && ResumeOwnFileCredentials())
        fd = OpenPath(path, kOpenFolderFlags).Release();
    Adopt(fd);
}

FolderListing::FolderListing(int parentFd, const std::string& name)
{
    // A thread asking as another account opens as itself what that
    // account may not.
    int fd = ::openat(parentFd, name.c_str(), kOpenFolderFlags | O_NOFOLLOW);
    if (fd < 0 && errno == EACCES && ResumeOwnFileCredentials())
        fd = ::openat(parentFd, name.c_str(), kOpenFolderFlags | O_NOFOLLOW);
    Adopt(fd);
}

FolderListing::~FolderListing()
{
    if (m_dir)
        ::closedir(m_dir);
}

void FolderListing::Adopt(int fd)
{
    if (fd < 0) {
        m_error = errno;
        return;
    }
    struct statx sx {};
    // fdopendir owns the descriptor only once it succeeds, so any failure closes it here, with
    // errno copied to m_error first because close could overwrite it.
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, IdentityFields(), &sx) != 0 || !(m_dir = ::fdopendir(fd))) {
        m_error = errno;
        ::close(fd);
        return;
    }
    m_id = IdentityOf(sx);
}

int FolderListing::Fd() const
{
    // The descriptor belongs to m_dir and is closed by closedir in the destructor.
    return m_dir ? ::dirfd(m_dir) : -1;
}

bool FolderListing::OnPseudoFileSystem() const
{
    static constexpr unsigned long kPseudo[] = {
        PROC_SUPER_MAGIC, SYSFS_MAGIC, CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC, DEBUGFS_MAGIC, TRACEFS_MAGIC,
        SECURITYFS_MAGIC, 0x62656570 /* configfs */, PSTOREFS_MAGIC, BPF_FS_MAGIC, EFIVARFS_MAGIC, DEVPTS_SUPER_MAGIC,
        0x19800202 /* mqueue */, BINFMTFS_MAGIC, 0x65735543 /* fusectl */};
    struct statfs fs {};
    if (!m_dir || ::fstatfs(Fd(), &fs) != 0)
        return false;
    // The device folder is a tmpfs to statfs; only the mount table tells.
    if (fs.f_type == TMPFS_MAGIC)
        return FileSystemTypeOf(Fd()) == "devtmpfs";
    return std::find(std::begin(kPseudo), std::end(kPseudo), static_cast<unsigned long>(fs.f_type)) != std::end(kPseudo);
}

bool FolderListing::Next(FolderEntry& entry)
{
    return Next(entry, {});
}

bool FolderListing::Next(FolderEntry& entry, const NameTest& mayMatter)
{
    if (!m_dir)
        return false;
    for (;;) {
        // readdir returns null both at the end and on error, leaving errno untouched at the end,
        // so clearing it first makes m_error 0 only for a clean end.
        errno = 0;
        const dirent* e = ::readdir(m_dir);
        if (!e) {
            m_error = errno;
            return false;
        }
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        // Entries typed DT_DIR or DT_UNKNOWN are always described, so no folder is skipped by
        // name; a link to a folder lists as DT_LNK and may be skipped.
        if (mayMatter && e->d_type != DT_DIR && e->d_type != DT_UNKNOWN && !mayMatter(e->d_name)) {
            ++m_skipped;
            continue;
        }
        if (DescribeEntry(::dirfd(m_dir), e->d_name, entry))
            return true;
        // ENOENT means the entry vanished between readdir and statx, so it is passed over; any
        // other error returns the name alone, the entry reset so nothing of the previous one
        // remains.
        if (errno != ENOENT) {
            entry = FolderEntry();
            entry.name = e->d_name;
            entry.error = errno;
            return true;
        }
    }
}

bool DescribeEntry(int folderFd, const char* name, FolderEntry& entry)
{
    constexpr unsigned kWanted = STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_SIZE
        | STATX_INO | STATX_ATIME | STATX_MTIME | STATX_CTIME | STATX_BTIME;
    struct statx sx {};
    if (::statx(folderFd, name, AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, kWanted, &sx) != 0)
        return false;
    entry.name = name;
    entry.error = 0;
    entry.isLink = S_ISLNK(sx.stx_mode);
    entry.isFolder = S_ISDIR(sx.stx_mode);
    // When statx does not report the mount-root attribute its mask bit is clear, and the entry
    // counts as a mount root just as a real one does.
    entry.mountRoot = !(sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) || (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    entry.immutable = sx.stx_attributes & STATX_ATTR_IMMUTABLE;
    entry.appendOnly = sx.stx_attributes & STATX_ATTR_APPEND;
    entry.size = sx.stx_size;
    // A zero birth time, or one statx did not fill, falls back to the status-change time.
    const bool hasBirth = (sx.stx_mask & STATX_BTIME) && (sx.stx_btime.tv_sec != 0 || sx.stx_btime.tv_nsec != 0);
    entry.created = ToStamp(hasBirth ? sx.stx_btime : sx.stx_ctime);
    entry.modified = ToStamp(sx.stx_mtime);
    entry.accessed = ToStamp(sx.stx_atime);
    entry.id = IdentityOf(sx);
    entry.mode = sx.stx_mode;
    entry.uid = sx.stx_uid;
    entry.gid = sx.stx_gid;
    return true;
}

MountFlags MountFlagsOf(int fd)
{
    struct statvfs fs {};
    if (::fstatvfs(fd, &fs) != 0)
        return {};
    return {(fs.f_flag & ST_RDONLY) != 0, (fs.f_flag & ST_NOEXEC) != 0};
}

MountFlags MountFlagsAt(int folderFd, const std::string& name)
{
    // O_PATH opens the entry without read permission; when even that fails, both flags come back
    // false, as for a mount with neither.
    const UniqueFd held(::openat(folderFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    return held.IsOpen() ? MountFlagsOf(held.Get()) : MountFlags {};
}

} // namespace platform
