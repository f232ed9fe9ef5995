#include "platform/file_write.h"

#include "platform/fs_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

bool WriteWholeFile(const std::string& path, std::string_view bytes, bool append, bool sync)
{
    std::string leaf;
    UniqueFd parent = OpenParentOf(path, leaf);
    if (!parent.IsOpen() || leaf.empty())
        return false;
    const int mode = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    UniqueFd file(::openat(parent.Get(), leaf.c_str(), mode, 0666));
    if (!file.IsOpen())
        return false;
    while (!bytes.empty()) {
        const ssize_t n = ::write(file.Get(), bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    // Some file systems report a full disk only here; devices cannot sync.
    if (sync && ::fsync(file.Get()) != 0 && errno != EINVAL && errno != EROFS)
        return false;
    return ::close(file.Release()) == 0;
}

} // namespace platform

namespace platform {

bool MakeFolder(const std::string& path)
{
    std::string leaf;
    UniqueFd parent = OpenParentOf(path, leaf);
    return parent.IsOpen() && !leaf.empty() && ::mkdirat(parent.Get(), leaf.c_str(), 0755) == 0;
}

} // namespace platform
