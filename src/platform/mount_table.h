#pragma once

#include <string>
#include <vector>

namespace platform {

// The mount points strictly below `folder` (an absolute path without links,
// no final "/"), as this process sees them; relative to `folder`, in the
// order they were mounted.
std::vector<std::string> MountPointsBelow(const std::string& folder);

// The type of the file system the open file or folder `fd` lies on, as
// the mount table names it ("devtmpfs", "ext4"); empty when unknown.
std::string FileSystemTypeOf(int fd);

} // namespace platform
