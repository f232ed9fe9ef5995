#pragma once

#include "platform/folder_listing.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// One entry of a POSIX access list, reduced to whom it names.
struct AclEntry {
    enum class Who : uint8_t { User, Group, Everyone };
    Who who;
    uint32_t id;   // uid or gid; 0 for everyone
    bool base;     // the owner, owning group or other entry, which always exist
    bool grants;   // grants at least one of read, write and execute
};

// The entries of `name` in the open folder `folderFd`, described by the
// listing as `info`: the owner, owning group, named users, named groups
// and other of its access list, then, for a folder, those of its default
// list. The mask names nobody and is left out. A link has none (no
// entries), and is never read through. Only a path with an extended access list costs more
// than one call: without one, the three base entries come from `info`.
// False when the list cannot be read.
bool ReadAccessEntries(int folderFd, const std::string& name, const FolderEntry& info, std::vector<AclEntry>& entries);

// The same for a path.
bool ReadAccessEntries(const std::string& path, std::vector<AclEntry>& entries);

// An entry of an access list as the kernel checks it.
struct AccessRule {
    enum class Tag : uint8_t { Owner, User, OwningGroup, Group, Mask, Other };
    Tag tag;
    uint32_t id;   // the named user or group; the file's owner or group for theirs
    uint8_t perms; // 4 read, 2 write, 1 execute
};
// The access list of `name` in the open folder `folderFd` (described as
// `info`), its own and not a folder's default list; from the mode when it
// has no extended list. False when it cannot be read.
bool ReadAccessRules(int folderFd, const std::string& name, const FolderEntry& info, std::vector<AccessRule>& rules);
// The rules the mode alone gives: owner, owning group, other.
void ModeAccessRules(const FolderEntry& info, std::vector<AccessRule>& rules);

// Reads attributes through /proc/self/fd, as on kernels without getxattrat
// (before 6.13), also where the call exists: lets tests cover that path.
// Off again, the call is tried first.
void ReadAttributesThroughProc(bool on);

} // namespace platform
