#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The id of the user or group of this name, through the system's account
// databases (NSS); nullopt when there is none.
std::optional<uint32_t> LookUpUserId(const std::string& name);
std::optional<uint32_t> LookUpGroupId(const std::string& name);

// The name of the user `uid` or group `gid`; the number when there is none.
std::string UserName(uint32_t uid);
std::string GroupName(uint32_t gid);
// The groups a process of the user `uid` gets when it logs in: its primary
// group first, then every group that lists it (getgrouplist); nothing when
// there is no such user.
std::optional<std::vector<uint32_t>> GroupsOfUser(uint32_t uid);

} // namespace platform
