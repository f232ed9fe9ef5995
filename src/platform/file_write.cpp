#include "platform/file_write.h"

#include "platform/fs_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace platform {
namespace {

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Some file systems report a full disk only here; devices cannot sync.
bool Sync(int fd)
{
    return ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
}

// A new file of a name nobody else uses, in the open folder `folderFd`.
UniqueFd CreateUnique(int folderFd, std::string& name)
{
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = ".vsk-save-" + std::to_string(random());
        UniqueFd fd(::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (fd.IsOpen() || errno != EEXIST)
            return fd;
    }
    return {};
}

} // namespace

bool ReplaceFile(const std::string& path, std::string_view bytes)
{
    std::string leaf;
    const UniqueFd parent = OpenParentOf(path, leaf);
    if (!parent.IsOpen() || leaf.empty() || leaf == "." || leaf == "..")
        return false;
    // Only a file or a link is replaced: never a folder, a device or a FIFO.
    struct stat old {};
    const bool exists = ::fstatat(parent.Get(), leaf.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && !S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode))
        return false;
    std::string temporary;
    UniqueFd file = CreateUnique(parent.Get(), temporary);
    if (!file.IsOpen())
        return false;
    if (exists && S_ISREG(old.st_mode))
        ::fchmod(file.Get(), old.st_mode & 07777);
    const bool written = WriteAll(file.Get(), bytes) && Sync(file.Get()) && ::close(file.Release()) == 0
        && ::renameat(parent.Get(), temporary.c_str(), parent.Get(), leaf.c_str()) == 0;
    if (!written) {
        ::unlinkat(parent.Get(), temporary.c_str(), 0);
        return false;
    }
    ::fsync(parent.Get());
    return true;
}

bool AppendWhole(const std::string& path, std::string_view bytes)
{
    std::string leaf;
    const UniqueFd parent = OpenParentOf(path, leaf);
    if (!parent.IsOpen() || leaf.empty())
        return false;
    // O_NONBLOCK: a FIFO put at the name must not hold the writer.
    const UniqueFd file(
        ::openat(parent.Get(), leaf.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
    struct stat st {};
    if (!file.IsOpen() || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (WriteAll(file.Get(), bytes))
        return true;
    // A full disk took part of it: cut the file back, so no half line stays.
    [[maybe_unused]] const int cut = ::ftruncate(file.Get(), st.st_size);
    return false;
}

bool MakeFolder(const std::string& path)
{
    std::string leaf;
    UniqueFd parent = OpenParentOf(path, leaf);
    if (!parent.IsOpen() && errno == ENOENT && !leaf.empty()) {
        const size_t end = path.find_last_not_of('/');
        const size_t slash = end == std::string::npos ? end : path.rfind('/', end);
        if (slash != std::string::npos && slash > 0 && MakeFolder(path.substr(0, slash)))
            parent = OpenParentOf(path, leaf);
    }
    return parent.IsOpen() && !leaf.empty() && ::mkdirat(parent.Get(), leaf.c_str(), 0755) == 0;
}

} // namespace platform
