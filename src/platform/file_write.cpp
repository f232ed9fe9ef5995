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

FileReplacement::FileReplacement(const std::string& path) : m_parent(OpenParentOf(path, m_leaf))
{
    m_failed = !m_parent.IsOpen() || m_leaf.empty() || m_leaf == "." || m_leaf == "..";
    if (m_failed)
        return;
    // Only a regular file is replaced: never a link (such as /dev/stdout),
    // a folder, a device or a FIFO.
    struct stat old {};
    const bool exists = ::fstatat(m_parent.Get(), m_leaf.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        errno = S_ISLNK(old.st_mode) ? ELOOP : EINVAL;
        m_failed = true;
        return;
    }
    // The default mode (0666 less the umask); the old file's permissions
    // only when it was ours, and never set-id bits: a file someone else
    // planted must not make the report world-writable.
    m_file = CreateUnique(m_parent.Get(), m_temporary);
    m_failed = !m_file.IsOpen();
    if (!m_failed && exists && old.st_uid == ::geteuid())
        ::fchmod(m_file.Get(), old.st_mode & 0777);
}

FileReplacement::~FileReplacement()
{
    Drop();
}

void FileReplacement::Drop()
{
    if (m_file.IsOpen()) {
        ::close(m_file.Release());
        ::unlinkat(m_parent.Get(), m_temporary.c_str(), 0);
    }
}

bool FileReplacement::Write(std::string_view bytes)
{
    m_failed = m_failed || !WriteAll(m_file.Get(), bytes);
    return !m_failed;
}

bool FileReplacement::Commit()
{
    if (m_failed || !Sync(m_file.Get())) {
        Drop();
        return false;
    }
    const bool closed = ::close(m_file.Release()) == 0;
    if (!closed || ::renameat(m_parent.Get(), m_temporary.c_str(), m_parent.Get(), m_leaf.c_str()) != 0) {
        ::unlinkat(m_parent.Get(), m_temporary.c_str(), 0);
        return false;
    }
    ::fsync(m_parent.Get());
    return true;
}

bool AppendWhole(const std::string& path, std::string_view bytes, const NewFileAccess& access)
{
    std::string leaf;
    const UniqueFd parent = OpenParentOf(path, leaf);
    if (!parent.IsOpen() || leaf.empty())
        return false;
    // O_NONBLOCK: a FIFO put at the name must not hold the writer.
    constexpr int kFlags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    struct stat st {};
    if (::fstatat(parent.Get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
        errno = S_ISLNK(st.st_mode) ? ELOOP : EINVAL;
        return false;
    }
    UniqueFd file(::openat(parent.Get(), leaf.c_str(), kFlags | O_CREAT | O_EXCL, access.mode));
    if (file.IsOpen()) {
        if (access.group)
            [[maybe_unused]] const int given = ::fchown(file.Get(), static_cast<uid_t>(-1), *access.group);
    } else if (errno == EEXIST) {
        file = UniqueFd(::openat(parent.Get(), leaf.c_str(), kFlags));
    }
    if (!file.IsOpen())
        return false;
    if (::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return false;
    }
    if (WriteAll(file.Get(), bytes))
        return true;
    // A full disk took part of it: cut the file back, so no half line stays.
    [[maybe_unused]] const int cut = ::ftruncate(file.Get(), st.st_size);
    return false;
}

bool MakeFolder(const std::string& path, const NewFileAccess& access)
{
    if (path.empty())
        return false;
    // Each part in turn, made where missing; links are followed as the
    // kernel would, as for any other path the user names.
    UniqueFd folder(::open(path.front() == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (std::string_view view : SplitPath(path)) {
        if (!folder.IsOpen())
            return false;
        const std::string part(view);
        const bool made = ::mkdirat(folder.Get(), part.c_str(), access.mode) == 0;
        if (!made && errno != EEXIST)
            return false;
        folder = UniqueFd(::openat(folder.Get(), part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (made && access.group && folder.IsOpen())
            [[maybe_unused]] const int given =
                ::fchownat(folder.Get(), "", static_cast<uid_t>(-1), *access.group, AT_EMPTY_PATH);
    }
    return folder.IsOpen();
}

} // namespace platform
