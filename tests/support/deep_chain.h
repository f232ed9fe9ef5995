#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

// A chain of folders far deeper than a path the kernel takes whole, as
// anyone who may write to an upload folder can make in a moment. Level i
// (from 1) is named "d" and five digits: 7 bytes a level with its "/".

inline std::string ChainName(int level)
{
    char name[16];
    std::snprintf(name, sizeof name, "d%05d", level);
    return name;
}

// The path of the folder `depth` levels below `root`, ending in "/".
inline std::string ChainFolder(const std::string& root, int depth)
{
    std::string path = root + "/";
    for (int level = 1; level <= depth; ++level)
        path += ChainName(level) + "/";
    return path;
}

// Opens the folder `depth` levels below `root`, making the levels missing;
// -1 when it cannot.
inline int OpenChainLevel(const std::string& root, int depth)
{
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 1; level <= depth && fd >= 0; ++level) {
        const std::string name = ChainName(level);
        ::mkdirat(fd, name.c_str(), 0755);
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    return fd;
}

// Makes the chain and the file `name` at its bottom; false when it cannot.
inline bool MakeChain(const std::string& root, int depth, const std::string& name)
{
    const int fd = OpenChainLevel(root, depth);
    if (fd < 0)
        return false;
    const int file = ::openat(fd, name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ::close(fd);
    if (file < 0)
        return false;
    ::close(file);
    return true;
}
