#pragma once

#include "platform/unique_fd.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A mount: where, and the kernel's number for it, which no later mount at
// the same place is given.
struct Mount {
    uint64_t id = 0;
    std::string point;
    bool operator==(const Mount&) const = default;
};

// The mounts strictly below `folder` (an absolute path without links, no
// final "/"), as this process sees them; their points relative to
// `folder`, in the order they were mounted.
std::vector<Mount> MountsBelow(const std::string& folder);

// Tells whether anything was mounted or unmounted, anywhere this process
// sees, since it was made or last asked: the kernel marks its mount table
// so.
class MountTableChanges {
public:
    MountTableChanges();
    // Also true when it cannot tell.
    bool Changed();

private:
    UniqueFd m_table;
};

// The type of the file system the open file or folder `fd` lies on, as
// the mount table names it ("devtmpfs", "ext4"); empty when unknown.
std::string FileSystemTypeOf(int fd);

} // namespace platform
