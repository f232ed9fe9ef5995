/*
 * Reads a regular file below an open folder, no link followed: its type and size are checked on
 * the open descriptor, then it is streamed in 64 KiB pieces to a callback, with the running total
 * rechecked so a file growing meanwhile is cut off.
 */
#include "platform/file_read.h"

#include "platform/fs_path.h"
#include "platform/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace platform {

RegularFileRead ReadRegularFileBeneath(int rootFd, std::string_view relative, uint64_t most,
                                       const std::function<void(const char* bytes, size_t count)>& take)
{
    std::string leaf;
    const UniqueFd folder = OpenParentBeneath(rootFd, relative, leaf);
    if (!folder.IsOpen() || leaf.empty())
        return RegularFileRead::Failed;
    // O_NONBLOCK: a FIFO swapped in is not waited on; a regular file reads
    // the same.
    constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const UniqueFd file(::openat(folder.Get(), leaf.c_str(), kFlags));
    // ELOOP comes from O_NOFOLLOW meeting a link at the last part, so it is reported as NotRegular
    // rather than Failed.
    if (!file.IsOpen())
        return errno == ELOOP ? RegularFileRead::NotRegular : RegularFileRead::Failed;
    struct stat st {};
    if (::fstat(file.Get(), &st) != 0)
        return RegularFileRead::Failed;
    if (!S_ISREG(st.st_mode))
        return RegularFileRead::NotRegular;
    if (static_cast<uint64_t>(st.st_size) > most)
        return RegularFileRead::TooLarge;
    char buffer[64 * 1024];
    uint64_t total = 0;
    for (;;) {
        const ssize_t n = ::read(file.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return RegularFileRead::Failed;
        if (n == 0)
            return RegularFileRead::Read;
        total += static_cast<uint64_t>(n);
        // Checked before `take`: with most = 100000, the first 65536 bytes go out, but a read
        // lifting the total to 131072 does not, so TooLarge may follow a partial delivery.
        if (total > most)
            return RegularFileRead::TooLarge;
        take(buffer, static_cast<size_t>(n));
    }
}

} // namespace platform
