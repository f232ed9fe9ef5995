/*
 * Turns an account name from the permission page into everyone, a user id, a group id or both, and
 * tests an access list against that. ResolveAccount tries the fixed names first, then the user and
 * group databases, then a bare number; IsKnown and HoldsEntry read its result.
 */
#include "permission/access_match.h"

#include "core/display_text.h"
#include "platform/accounts.h"

#include <charconv>

AccountIdentity ResolveAccount(const std::string& account)
{
    // Only the fixed names compare without regard to case; the lookups below use the text exactly
    // as typed.
    const std::string lower = LowerAscii(account);
    if (lower == "everyone")
        return {true, std::nullopt, std::nullopt};
    if (lower == "system")
        return {false, 0u, std::nullopt};
    if (lower == "administrators")
        return {false, std::nullopt, 0u};
    if (lower == "users")
        return {false, std::nullopt, platform::LookUpGroupId("users")};
    if (lower == "guests")
        return {false, std::nullopt, platform::LookUpGroupId("nogroup")};
    // Both lookups are kept when both succeed, so a name that is a user and a group matches
    // entries of either.
    AccountIdentity named {false, platform::LookUpUserId(account), platform::LookUpGroupId(account)};
    if (named.uid || named.gid)
        return named;
    // A number that names no account is an id, of a user and of a group,
    // as chown and getfacl take it.
    uint32_t id = 0;
    const auto [end, error] = std::from_chars(account.data(), account.data() + account.size(), id);
    // The whole text must parse. "12ab" stops early and fails, an empty text is refused, and a
    // value above uint32_t's range fails with an error.
    if (!account.empty() && error == std::errc() && end == account.data() + account.size())
        return {false, id, id};
    return named;
}

bool IsKnown(const AccountIdentity& account)
{
    return account.everyone || account.uid || account.gid;
}

bool HoldsEntry(const std::vector<platform::AclEntry>& entries, const AccountIdentity& account)
{
    using Who = platform::AclEntry::Who;
    for (const platform::AclEntry& entry : entries) {
        // A base entry that grants nothing is skipped.
        if (entry.base && !entry.grants)
            continue;
        // An absent uid or gid compares unequal to every id, so an account without one never
        // matches that kind of entry.
        const bool names = entry.who == Who::Everyone ? account.everyone
            : entry.who == Who::User                  ? account.uid == entry.id
                                                      : account.gid == entry.id;
        if (names)
            return true;
    }
    return false;
}
