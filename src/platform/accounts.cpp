/*
 * Looks up users and groups in the system's account databases through the reentrant getpw*_r and
 * getgr*_r calls, each run by WithBuffer with a buffer that grows as needed. Name-to-id lookups
 * give nullopt when there is no entry, while id-to-name lookups fall back to the id written as a
 * number. GroupsOfUser first turns the uid into a name and primary group, then asks getgrouplist
 * for the rest.
 */
#include "platform/accounts.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform {
namespace {

// Calls a getpwnam_r-style lookup with a buffer that grows until it fits.
template <class Record, class Lookup>
std::optional<Record> WithBuffer(Lookup lookup)
{
    std::vector<char> buffer(1024);
    for (;;) {
        Record record {};
        Record* found = nullptr;
        const int rc = lookup(&record, buffer.data(), buffer.size(), &found);
        // An ERANGE at 1024 bytes retries at 4096, then 16384, and so on; once the buffer reaches
        // 16 MiB an ERANGE gives up as nullopt, like any other error or a lookup that found
        // nothing.
        if (rc == ERANGE && buffer.size() < (1u << 24)) {
            buffer.resize(buffer.size() * 4);
            continue;
        }
        if (rc != 0 || !found)
            return std::nullopt;
        return record;
    }
}

} // namespace

std::optional<uint32_t> LookUpUserId(const std::string& name)
{
    const auto user = WithBuffer<passwd>([&](passwd* record, char* buffer, size_t size, passwd** found) {
        return ::getpwnam_r(name.c_str(), record, buffer, size, found);
    });
    return user ? std::optional<uint32_t>(user->pw_uid) : std::nullopt;
}

std::optional<uint32_t> LookUpGroupId(const std::string& name)
{
    const auto group = WithBuffer<struct group>([&](struct group* record, char* buffer, size_t size, struct group** found) {
        return ::getgrnam_r(name.c_str(), record, buffer, size, found);
    });
    return group ? std::optional<uint32_t>(group->gr_gid) : std::nullopt;
}

std::string UserName(uint32_t uid)
{
    std::string name = std::to_string(uid);
    // The name is copied inside the callback, while the buffer that pw_name points into is still
    // alive; the record WithBuffer returns is not used.
    WithBuffer<passwd>([&](passwd* record, char* buffer, size_t size, passwd** found) {
        const int rc = ::getpwuid_r(uid, record, buffer, size, found);
        if (rc == 0 && *found)
            name = record->pw_name;
        return rc;
    });
    return name;
}

std::string GroupName(uint32_t gid)
{
    std::string name = std::to_string(gid);
    WithBuffer<struct group>([&](struct group* record, char* buffer, size_t size, struct group** found) {
        const int rc = ::getgrgid_r(gid, record, buffer, size, found);
        if (rc == 0 && *found)
            name = record->gr_name;
        return rc;
    });
    return name;
}

std::optional<std::vector<uint32_t>> GroupsOfUser(uint32_t uid)
{
    std::string name;
    gid_t primary = 0;
    WithBuffer<passwd>([&](passwd* record, char* buffer, size_t size, passwd** found) {
        const int rc = ::getpwuid_r(uid, record, buffer, size, found);
        if (rc == 0 && *found) {
            name = record->pw_name;
            primary = record->pw_gid;
        }
        return rc;
    });
    // An empty name means the uid has no user entry, or the lookup failed.
    if (name.empty())
        return std::nullopt;
    std::vector<gid_t> groups(64);
    int count = static_cast<int>(groups.size());
    // A negative return means the array was too small; getgrouplist then sets count to the number
    // needed, and the array is regrown to that plus 64 before asking again.
    while (::getgrouplist(name.c_str(), primary, groups.data(), &count) < 0) {
        groups.resize(static_cast<size_t>(count) + 64);
        count = static_cast<int>(groups.size());
    }
    // The primary group goes first and is skipped in the rest, so it appears once: primary 100
    // with the list {100, 27, 4} gives {100, 27, 4}.
    std::vector<uint32_t> ids {primary};
    for (int i = 0; i < count; ++i)
        if (groups[static_cast<size_t>(i)] != primary)
            ids.push_back(groups[static_cast<size_t>(i)]);
    return ids;
}

} // namespace platform
