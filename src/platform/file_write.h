#pragma once

#include <string>
#include <string_view>

namespace platform {

// Writes `bytes` to `path`, replacing its contents or appending. True only
// when every byte was written and the file was synced and closed without
// error, so a full disk is reported.
bool WriteWholeFile(const std::string& path, std::string_view bytes, bool append);

} // namespace platform
