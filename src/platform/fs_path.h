#pragma once

#include "platform/unique_fd.h"

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The parts of a path between separators; empty parts (doubled, leading or
// trailing "/") are dropped.
std::vector<std::string_view> SplitPath(std::string_view path);

// `path` from "/": a relative one joined to the working folder; "." and
// ".." parts taken away as written (links are not resolved, so the path
// stays the one the user gave).
std::string AbsolutePath(const std::string& path);

// Opens the folder that holds the last part of `path` and puts that part in
// `leaf` ("" when the path names "/" itself). The path is walked one part at
// a time, so its length is not limited by PATH_MAX. Links in the folder
// part are followed, as the kernel would; the leaf is not touched.
// A relative path starts at the working folder.
UniqueFd OpenParentOf(const std::string& path, std::string& leaf);

// `path` with every link resolved (realpath); empty when it cannot be.
std::string ResolvedPath(const std::string& path);

// Opens `path` itself with `flags` (links followed unless O_NOFOLLOW).
UniqueFd OpenPath(const std::string& path, int flags);

// Opens the folder that holds the last part of `relative` below the open
// folder `rootFd`, and puts that part in `leaf`. No link is followed at
// any part and "." and ".." are refused, so the folder opened always lies
// inside the tree of `rootFd`, whatever was swapped into it. An empty
// `relative` gives `rootFd`'s own folder and an empty `leaf`.
UniqueFd OpenParentBeneath(int rootFd, std::string_view relative, std::string& leaf);

// Which object a name stood for. Besides device and inode, which the
// file system hands to a new object as soon as the old one is gone, the
// type and birth time tell a file from a link made under its name.
struct FileId {
    uint32_t device = 0; // the kernel's device numbers fit 32 bits
    uint32_t type = 0;   // the S_IFMT bits
    uint64_t inode = 0;
    int64_t bornNs = 0;  // birth time in ns, 0 where the file system keeps none
    bool operator==(const FileId&) const = default;
};

// The statx fields IdentityOf reads.
unsigned IdentityFields();
FileId IdentityOf(const struct statx& sx);
// Whether the absolute `path`, followed from "/" without any link, still
// names the object `expected`: 0, or why not (ESTALE: another object).
int CheckStillNames(const std::string& path, const FileId& expected);

struct PathKind {
    bool exists = false;
    bool isFolder = false; // after following a link
};

// What `path` names, following a link at its end.
PathKind LookUpPath(const std::string& path);

// True when something, a link included, dangling or not, has the name `path`.
bool NameTaken(const std::string& path);
// The type (the S_IFMT bits) of what has the name `path`, a link not
// followed; 0 when nothing has it.
unsigned EntryTypeOf(const std::string& path);

// Where the object an open descriptor stands for is now, as the kernel
// tells (" (deleted)" appended when it is gone); empty when it cannot.
std::string PathOfDescriptor(int fd);

} // namespace platform
