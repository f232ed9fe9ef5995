#pragma once

#include "platform/access_list.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Whom an account name stands for: everyone, or a user, a group, or both
// (a name that is a user and that user's private group).
struct AccountIdentity {
    bool everyone = false;
    std::optional<uint32_t> uid;
    std::optional<uint32_t> gid;
};

// "Everyone" is everyone, "SYSTEM" the user root, "Administrators" the
// group root, "Users" the group users and "Guests" the group nogroup, in
// any letter case; any other text is looked up as a user name and as a
// group name; a number that is neither is a user id and a group id. Any
// other text stands for nobody.
AccountIdentity ResolveAccount(const std::string& account);
// Whether the account stands for anybody.
bool IsKnown(const AccountIdentity& account);

// Whether an entry of the list names the account: any entry counts, allow
// or deny, inherited or default, whatever it grants, except that a base
// entry (owner, owning group, other) must grant something, since on Linux
// those always exist. Only direct equality counts; membership is not
// expanded.
bool HoldsEntry(const std::vector<platform::AclEntry>& entries, const AccountIdentity& account);
