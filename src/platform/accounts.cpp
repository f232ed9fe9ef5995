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

} // namespace platform
