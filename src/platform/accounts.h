#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The id of the user or group of this name, through the system's account
// databases (NSS); nullopt when there is none.
std::optional<uint32_t> LookUpUserId(const std::string& name);
std::optional<uint32_t> LookUpGroupId(const std::string& name);

} // namespace platform
