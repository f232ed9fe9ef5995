#include "platform/folder_listing.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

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
    Adopt(OpenPath(path, kOpenFolderFlags).Release());
}

FolderListing::FolderListing(const FolderListing& parent, const std::string& name)
{
    if (parent.IsOpen())
        Adopt(::openat(parent.Fd(), name.c_str(), kOpenFolderFlags));
}

FolderListing::~FolderListing()
{
    if (m_dir)
        ::closedir(m_dir);
}

void FolderListing::Adopt(int fd)
{
    if (fd < 0)
        return;
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, IdentityFields(), &sx) != 0 || !(m_dir = ::fdopendir(fd))) {
        ::close(fd);
        return;
    }
    m_id = IdentityOf(sx);
}

int FolderListing::Fd() const
{
    return m_dir ? ::dirfd(m_dir) : -1;
}

bool FolderListing::Next(FolderEntry& entry)
{
    if (!m_dir)
        return false;
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(m_dir);
        if (!e)
            return false;
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        if (DescribeEntry(::dirfd(m_dir), e->d_name, entry))
            return true;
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
    entry.isLink = S_ISLNK(sx.stx_mode);
    entry.isFolder = S_ISDIR(sx.stx_mode);
    if (entry.isLink) {
        struct statx target {};
        entry.isFolder = ::statx(folderFd, name, AT_STATX_DONT_SYNC, STATX_TYPE, &target) == 0
            && S_ISDIR(target.stx_mode);
    }
    entry.size = sx.stx_size;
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

} // namespace platform
