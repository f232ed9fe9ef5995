#include "platform/fs_delete.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstring>
#include <string>
#include <vector>

namespace platform {
namespace {

constexpr int kBlockingFlags = FS_IMMUTABLE_FL | FS_APPEND_FL;

bool StatxAt(int fd, const char* name, int flags, struct statx& sx)
{
    return ::statx(fd, name, flags | AT_SYMLINK_NOFOLLOW, STATX_MODE | IdentityFields(), &sx) == 0;
}

uint64_t DeviceOf(const struct statx& sx)
{
    return makedev(sx.stx_dev_major, sx.stx_dev_minor);
}

// Deals with the immutable and append-only flags of an open file or folder,
// `relative` below the root, as `protection` says; false when they stay.
bool LiftBlockingFlags(int fd, const std::string& relative, const Protection& protection)
{
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0 || !(flags & kBlockingFlags))
        return true;
    if (protection.noticed)
        protection.noticed(relative);
    if (!protection.clear) {
        errno = EPERM;
        return false;
    }
    flags &= ~kBlockingFlags;
    return ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
}

// Opens the regular file `name` of `folderFd` for its flags. The entry is
// first held as a path only (O_PATH opens nothing), and reopened through
// /proc only once it is known to be a regular file: a device node or FIFO
// swapped in is never opened.
UniqueFd OpenRegularFile(int folderFd, const char* name)
{
    UniqueFd held(::openat(folderFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!held.IsOpen() || ::fstat(held.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    const std::string self = "/proc/self/fd/" + std::to_string(held.Get());
    return UniqueFd(::open(self.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

// Removes a non-folder entry; a link is removed as a link. A device node
// is never removed: a searched tree that holds one (/dev, a container's
// root) must keep its devices whatever a search matched.
bool RemoveEntry(int folderFd, const char* name, const std::string& relative, const Protection& protection)
{
    struct statx sx {};
    if (StatxAt(folderFd, name, 0, sx) && (S_ISCHR(sx.stx_mode) || S_ISBLK(sx.stx_mode))) {
        errno = EPERM;
        return false;
    }
    if (::unlinkat(folderFd, name, 0) == 0 || errno == ENOENT)
        return true;
    if (errno != EPERM)
        return false;
    // Possibly an immutable or append-only file.
    UniqueFd fd = OpenRegularFile(folderFd, name);
    if (!fd.IsOpen()) {
        errno = EPERM;
        return false;
    }
    if (!LiftBlockingFlags(fd.Get(), relative, protection))
        return false;
    fd.Reset();
    return ::unlinkat(folderFd, name, 0) == 0 || errno == ENOENT;
}

// Opens a folder of the tree for emptying, refusing links (errno ELOOP or
// ENOTDIR), and other mounted file systems (errno EXDEV).
int OpenFolderToEmpty(int parentFd, const char* name, uint64_t device, const std::string& relative,
                      const Protection& protection)
{
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::openat(parentFd, name, kFlags);
    if (fd < 0 && errno == EACCES && protection.clear) {
        struct statx sx {};
        if (StatxAt(parentFd, name, 0, sx) && S_ISDIR(sx.stx_mode)
            && ::fchmodat(parentFd, name, (sx.stx_mode | S_IRWXU) & 07777, AT_SYMLINK_NOFOLLOW) == 0)
            fd = ::openat(parentFd, name, kFlags);
        if (fd < 0)
            errno = EACCES;
    }
    if (fd < 0)
        return -1;
    struct statx sx {};
    const bool other_mount = !StatxAt(fd, "", AT_EMPTY_PATH, sx) || DeviceOf(sx) != device
        || ((sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT));
    if (other_mount) {
        ::close(fd);
        errno = EXDEV;
        return -1;
    }
    if (!LiftBlockingFlags(fd, relative, protection)) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    if ((sx.stx_mode & S_IRWXU) != S_IRWXU && protection.clear)
        ::fchmod(fd, (sx.stx_mode | S_IRWXU) & 07777);
    return fd;
}

bool IsLinkRefusal(int error)
{
    return error == ELOOP || error == ENOTDIR;
}

// Empties and removes the folder `name` of `parentFd` (`relative` below the
// root), which must still be the folder `top`, depth first, holding one
// descriptor per level instead of building paths.
bool RemoveFolderTree(int parentFd, const std::string& name, uint64_t device, FileId top, const std::string& relative,
                      const Protection& protection)
{
    struct Level {
        DIR* dir;
        std::string name; // within the level above
    };
    std::vector<Level> levels;
    auto open_level = [&](int fd, std::string levelName) {
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return false;
        }
        levels.push_back({dir, std::move(levelName)});
        return true;
    };

    // A path below the root, made only for what protection names.
    auto below = [&](const char* entry) {
        std::string path = relative;
        for (size_t i = 1; i < levels.size(); ++i)
            path += "/" + levels[i].name;
        return path + "/" + entry;
    };
    const int topFd = OpenFolderToEmpty(parentFd, name.c_str(), device, relative, protection);
    struct statx topSx {};
    bool ok = topFd >= 0 && StatxAt(topFd, "", AT_EMPTY_PATH, topSx) && IdentityOf(topSx) == top;
    if (topFd >= 0 && !ok)
        ::close(topFd);
    ok = ok && open_level(topFd, name);
    while (ok && !levels.empty()) {
        DIR* dir = levels.back().dir;
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e) {
            if (errno != 0) {
                ok = false;
                break;
            }
            std::string done = std::move(levels.back().name);
            ::closedir(dir);
            levels.pop_back();
            const int above = levels.empty() ? parentFd : ::dirfd(levels.back().dir);
            ok = ::unlinkat(above, done.c_str(), AT_REMOVEDIR) == 0;
            continue;
        }
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        const int fd = ::dirfd(dir);
        if (e->d_type == DT_DIR || e->d_type == DT_UNKNOWN) {
            const int child = OpenFolderToEmpty(fd, e->d_name, device, below(e->d_name), protection);
            if (child >= 0) {
                ok = open_level(child, e->d_name);
                continue;
            }
            if (errno == ENOENT)
                continue;
            if (!IsLinkRefusal(errno)) {
                ok = false;
                break;
            }
        }
        ok = RemoveEntry(fd, e->d_name, below(e->d_name), protection);
    }
    for (const Level& level : levels)
        ::closedir(level.dir);
    return ok;
}

} // namespace

namespace {

// Removes `leaf` of the open folder `parentFd`; see RemoveBeneath.
bool RemoveAt(int parentFd, const std::string& leaf, const FileId& expected, const std::string& relative,
              const Protection& protection)
{
    if (leaf.empty() || leaf == "." || leaf == "..") {
        errno = EINVAL;
        return false;
    }
    struct statx sx {};
    struct statx parentSx {};
    if (!StatxAt(parentFd, leaf.c_str(), 0, sx) || !StatxAt(parentFd, "", AT_EMPTY_PATH, parentSx))
        return false;
    if (!(IdentityOf(sx) == expected)) {
        errno = ESTALE; // another object has the name now
        return false;
    }
    if (!S_ISDIR(sx.stx_mode))
        return RemoveEntry(parentFd, leaf.c_str(), relative, protection);
    struct stat root {};
    if (::stat("/", &root) != 0 || (DeviceOf(sx) == root.st_dev && sx.stx_ino == root.st_ino)) {
        errno = EBUSY;
        return false;
    }
    return RemoveFolderTree(parentFd, leaf, DeviceOf(parentSx), IdentityOf(sx), relative, protection);
}

} // namespace

bool RemoveBeneath(const std::string& root, std::string_view relative, const FileId& expected,
                   const Protection& protection)
{
    const UniqueFd rootFd = OpenPath(root, O_PATH | O_DIRECTORY);
    if (!rootFd.IsOpen())
        return false;
    std::string leaf;
    const UniqueFd parent = OpenParentBeneath(rootFd.Get(), relative, leaf);
    std::string where(relative); // as protection names it: without the "/" of a folder row
    while (!where.empty() && where.back() == '/')
        where.pop_back();
    return parent.IsOpen() && RemoveAt(parent.Get(), leaf, expected, where, protection);
}

} // namespace platform
