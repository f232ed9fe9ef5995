#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace platform {

enum class RegularFileRead { Read, NotRegular, TooLarge, Failed };

// Reads the regular file `relative` below the open folder `rootFd` to its
// end, handing its bytes to `take` piece by piece: no link followed at any
// part, never waiting on a FIFO or a device (none is read), nothing read of
// a file longer than `most` bytes, nor past them should it grow meanwhile.
RegularFileRead ReadRegularFileBeneath(int rootFd, std::string_view relative, uint64_t most,
                                       const std::function<void(const char* bytes, size_t count)>& take);

} // namespace platform
