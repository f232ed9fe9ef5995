#pragma once

#include <string>
#include <string_view>

namespace platform {

// Writes `bytes` to `path`, replacing its contents or appending. True only
// when every byte was written and the file closed without error; with
// `sync` the data is also flushed to the disk first, so that a disk that
// fills up only then is reported too.
bool WriteWholeFile(const std::string& path, std::string_view bytes, bool append, bool sync);

} // namespace platform

namespace platform {

// Creates the folder `path` (one level); false when it could not.
bool MakeFolder(const std::string& path);

} // namespace platform
