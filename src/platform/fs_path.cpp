/*
 * Turns path strings into open folder descriptors and file identities. SplitPath feeds every
 * walker: OpenParentOf follows links as the kernel would and serves OpenPath, LookUpPath and
 * EntryTypeOf, while OpenParentBeneath follows none and serves CheckStillNames. IdentityOf,
 * reading the statx fields IdentityFields names, builds the FileId that CheckStillNames compares.
 * AbsolutePath works on the text alone; ResolvedPath and PathOfDescriptor ask the kernel.
 */
#include "platform/fs_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace platform {

std::vector<std::string_view> SplitPath(std::string_view path)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    // The `<=` lets the part after the last "/" be visited: "/a//b/" pushes "a" at 1, skips the
    // empty part at 3, pushes "b" at 4 and ends at 7, giving {"a", "b"}; an empty path gives no
    // parts.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string AbsolutePath(const std::string& path)
{
    if (path.empty())
        return path;
    std::string joined = path;
    if (path.front() != '/') {
        // getcwd with a null buffer allocates the name, which free releases; when it fails the
        // relative path comes back as given.
        const std::unique_ptr<char, void (*)(void*)> working(::getcwd(nullptr, 0), ::free);
        if (!working)
            return path;
        joined = std::string(working.get()) + '/' + path;
    }
    // These views point into `joined`, which must outlive them. A ".." at the top is dropped: with
    // "/home" as working folder, "../../x" gives "/x".
    std::vector<std::string_view> kept;
    for (std::string_view part : SplitPath(joined)) {
        if (part == "..") {
            if (!kept.empty())
                kept.pop_back();
        } else if (part != ".") {
            kept.push_back(part);
        }
    }
    std::string absolute;
    for (std::string_view part : kept)
        absolute.append("/").append(part);
    return absolute.empty() ? "/" : absolute;
}

UniqueFd OpenParentOf(const std::string& path, std::string& leaf)
{
    leaf.clear();
    if (path.empty())
        return {};
    std::vector<std::string_view> parts = SplitPath(path);
    const bool absolute = path.front() == '/';
    // A path of separators only ("/", "//") has no parts, so "/" itself comes back with an empty
    // leaf.
    UniqueFd folder(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.IsOpen() || parts.empty())
        return folder;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        std::string part(parts[i]);
        UniqueFd next(::openat(folder.Get(), part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!next.IsOpen())
            return {};
        folder = std::move(next);
    }
    leaf = std::string(parts.back());
    return folder;
}

UniqueFd OpenPath(const std::string& path, int flags)
{
    std::string leaf;
    UniqueFd parent = OpenParentOf(path, leaf);
    if (!parent.IsOpen())
        return {};
    return UniqueFd(::openat(parent.Get(), leaf.empty() ? "." : leaf.c_str(), flags | O_CLOEXEC));
}

UniqueFd OpenParentBeneath(int rootFd, std::string_view relative, std::string& leaf)
{
    leaf.clear();
    // Reopening "." gives a descriptor of its own, so an empty `relative` still returns a folder
    // separate from `rootFd`.
    UniqueFd folder(::openat(rootFd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    const std::vector<std::string_view> parts = SplitPath(relative);
    for (size_t i = 0; folder.IsOpen() && i < parts.size(); ++i) {
        // Checked before the leaf branch, so a ".." leaf is refused too.
        if (parts[i] == "." || parts[i] == "..")
            return {};
        std::string part(parts[i]);
        if (i + 1 == parts.size()) {
            leaf = std::move(part);
            break;
        }
        // O_NOFOLLOW with O_DIRECTORY refuses a link outright.
        folder = UniqueFd(::openat(folder.Get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    // When an open fails the loop ends and that closed descriptor is returned with `leaf` still
    // empty.
    return folder;
}

unsigned IdentityFields()
{
    return STATX_TYPE | STATX_INO | STATX_BTIME;
}

FileId IdentityOf(const struct statx& sx)
{
    // A birth time of 2 s and 5 ns gives 2000000005; without STATX_BTIME in the mask it is 0, so
    // such objects compare on device, type and inode alone.
    const bool born = (sx.stx_mask & STATX_BTIME) != 0;
    return {static_cast<uint32_t>(makedev(sx.stx_dev_major, sx.stx_dev_minor)), static_cast<uint32_t>(sx.stx_mode & S_IFMT),
            sx.stx_ino, born ? sx.stx_btime.tv_sec * 1000000000LL + sx.stx_btime.tv_nsec : 0};
}

PathKind LookUpPath(const std::string& path)
{
    std::string leaf;
    UniqueFd parent = OpenParentOf(path, leaf);
    struct stat st {};
    // Flags 0 follow a link at the leaf, so a dangling link reads as nothing there.
    if (!parent.IsOpen() || ::fstatat(parent.Get(), leaf.empty() ? "." : leaf.c_str(), &st, 0) != 0)
        return {};
    return {true, S_ISDIR(st.st_mode)};
}

} // namespace platform

namespace platform {

std::string PathOfDescriptor(int fd)
{
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::string path(4096, '\0');
    for (;;) {
        // readlink adds no terminating zero and cuts silently, so a result filling the buffer may
        // be cut: the buffer doubles, 4096 to 8192, and the link is read again.
        const ssize_t n = ::readlink(link.c_str(), path.data(), path.size());
        if (n < 0)
            return {};
        if (static_cast<size_t>(n) < path.size()) {
            path.resize(static_cast<size_t>(n));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

bool NameTaken(const std::string& path)
{
    return EntryTypeOf(path) != 0;
}

unsigned EntryTypeOf(const std::string& path)
{
    std::string leaf;
    const UniqueFd parent = OpenParentOf(path, leaf);
    struct stat st {};
    if (!parent.IsOpen() || ::fstatat(parent.Get(), leaf.empty() ? "." : leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    return st.st_mode & S_IFMT;
}

int CheckStillNames(const std::string& path, const FileId& expected)
{
    const UniqueFd root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::string leaf;
    // SplitPath drops the leading "/", so the walk from "/" follows no link.
    const UniqueFd parent = OpenParentBeneath(root.Get(), path, leaf);
    struct statx sx {};
    if (!parent.IsOpen()
        || ::statx(parent.Get(), leaf.empty() ? "" : leaf.c_str(), AT_SYMLINK_NOFOLLOW | (leaf.empty() ? AT_EMPTY_PATH : 0),
                   IdentityFields(), &sx)
            != 0)
        return errno;
    return IdentityOf(sx) == expected ? 0 : ESTALE;
}

std::string ResolvedPath(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return {};
    std::string result(resolved);
    std::free(resolved);
    return result;
}

} // namespace platform
