#pragma once

#include "platform/fs_path.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

// A fresh folder under /tmp, removed with everything in it at the end,
// with helpers to fill it.
class TempTree {
public:
    TempTree()
    {
        char pattern[] = "/tmp/vsk-test-XXXXXX";
        m_root = ::mkdtemp(pattern);
    }
    ~TempTree()
    {
        const std::string command = "chattr -R -ia '" + m_root + "' 2>/dev/null; rm -rf '" + m_root + "'";
        [[maybe_unused]] int rc = std::system(command.c_str());
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& Root() const { return m_root; }
    std::string operator/(const std::string& relative) const { return m_root + "/" + relative; }

    std::string File(const std::string& relative, const std::string& content = "x") const
    {
        const std::string path = *this / relative;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    std::string Folder(const std::string& relative) const
    {
        const std::string path = *this / relative;
        ::mkdir(path.c_str(), 0755);
        return path;
    }
    std::string Link(const std::string& target, const std::string& relative) const
    {
        const std::string path = *this / relative;
        EXPECT_EQ(0, ::symlink(target.c_str(), path.c_str()));
        return path;
    }

private:
    std::string m_root;
};

// Skips the rest of a test that needs root (owners, device nodes, mounts,
// inode flags, kernel limits) when the tests run as another user.
#define SKIP_UNLESS_ROOT()                                              \
    do {                                                                \
        if (::geteuid() != 0)                                           \
            GTEST_SKIP() << "needs root: the tests run as another user"; \
    } while (false)

inline bool Exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Sets inode flags such as FS_IMMUTABLE_FL; false where the file system or
// our privileges do not allow it.
inline bool SetInodeFlags(const std::string& path, int add)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags |= add;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

// Creates nested folders of 200-byte names under `root` until the path is
// longer than `length` bytes, relative to each other since a path that long
// cannot be given to mkdir whole, and an empty file `fileName` in the
// deepest when one is named; returns the deepest folder's path.
inline std::string MakeDeepFolders(const std::string& root, size_t length, const char* fileName = nullptr)
{
    const std::string name(200, 'n');
    std::string path = root;
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    while (fd >= 0 && path.size() <= length) {
        ::mkdirat(fd, name.c_str(), 0755);
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        path += "/" + name;
    }
    EXPECT_GE(fd, 0);
    if (fd >= 0 && fileName)
        ::close(::openat(fd, fileName, O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    if (fd >= 0)
        ::close(fd);
    return path;
}

// The identity a walk records for `path` (a link not followed).
inline platform::FileId IdOf(const std::string& path)
{
    struct statx sx {};
    EXPECT_EQ(0, ::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, platform::IdentityFields(), &sx));
    return platform::IdentityOf(sx);
}

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A kernel setting under /proc/sys changed for a test and put back after.
class ScopedSetting {
public:
    ScopedSetting(std::string path, const std::string& value) : m_path(std::move(path))
    {
        m_old = ReadBytes(m_path);
        m_ok = !m_old.empty() && static_cast<bool>(std::ofstream(m_path) << value);
    }
    ~ScopedSetting()
    {
        if (m_ok)
            std::ofstream(m_path) << m_old;
    }
    bool Ok() const { return m_ok; }

private:
    std::string m_path, m_old;
    bool m_ok = false;
};
