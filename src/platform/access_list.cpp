#include "platform/access_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

namespace platform {
namespace {

constexpr const char* kAccessAttribute = "system.posix_acl_access";
constexpr const char* kDefaultAttribute = "system.posix_acl_default";

// The getxattrat system call (Linux 6.13), which reads an attribute
// relative to an open folder; older kernels answer ENOSYS.
constexpr long kGetxattrat = 464;
struct XattrArgs {
    uint64_t value;
    uint32_t size;
    uint32_t flags;
};
std::atomic<bool> g_noGetxattrat {false}; // what the kernel told once, for the whole process

// `name` in the open folder reached through /proc, for the calls that take
// a path: no long path is built. Made only when such a call is needed.
std::string ProcPath(int folderFd, const std::string& name)
{
    return "/proc/self/fd/" + std::to_string(folderFd) + "/" + name;
}

// Reads the attribute of `name` in the open folder into `value` (resized to
// it) in one call where it fits: the value's length, 0 when there is none,
// -1 when it cannot be read.
ssize_t ReadAttribute(int folderFd, const std::string& name, const char* attribute, std::vector<char>& value)
{
    for (;;) {
        ssize_t rc = -1;
        if (!g_noGetxattrat.load(std::memory_order_relaxed)) {
            XattrArgs args {reinterpret_cast<uint64_t>(value.data()), static_cast<uint32_t>(value.size()), 0};
            rc = ::syscall(kGetxattrat, folderFd, name.c_str(), 0, attribute, &args, sizeof args);
            if (rc < 0 && errno == ENOSYS) {
                g_noGetxattrat = true;
                continue;
            }
        } else {
            rc = ::getxattr(ProcPath(folderFd, name).c_str(), attribute, value.data(), value.size());
        }
        if (rc >= 0)
            return rc;
        if (errno == ENODATA || errno == ENOTSUP)
            return 0;
        if (errno != ERANGE || value.size() >= (1u << 20))
            return -1;
        value.resize(value.size() * 4); // a long list: read again with room for it
    }
}

// Reads the rules of a list as the kernel stores it; false when it is not
// such a list.
bool ParseRules(const char* value, size_t size, uint32_t owner, uint32_t group, std::vector<AccessRule>& rules)
{
    constexpr uint32_t kVersion = 2;
    uint32_t version;
    if (size < sizeof version || (size - sizeof version) % 8 != 0)
        return false;
    std::memcpy(&version, value, sizeof version);
    if (version != kVersion)
        return false;
    using Tag = AccessRule::Tag;
    for (size_t at = sizeof version; at < size; at += 8) {
        uint16_t tag, perm;
        uint32_t id;
        std::memcpy(&tag, value + at, 2);
        std::memcpy(&perm, value + at + 2, 2);
        std::memcpy(&id, value + at + 4, 4);
        const uint8_t perms = static_cast<uint8_t>(perm & 07);
        switch (tag) {
        case 0x01: rules.push_back({Tag::Owner, owner, perms}); break;
        case 0x02: rules.push_back({Tag::User, id, perms}); break;
        case 0x04: rules.push_back({Tag::OwningGroup, group, perms}); break;
        case 0x08: rules.push_back({Tag::Group, id, perms}); break;
        case 0x10: rules.push_back({Tag::Mask, 0, perms}); break;
        case 0x20: rules.push_back({Tag::Other, 0, perms}); break;
        default: break; // no other tag is written
        }
    }
    return true;
}

// Appends the entries of a list as the kernel stores it, reduced to whom
// they name; for the owner and owning group entries the ids are the
// file's. False when it is not such a list.
bool AppendAclEntries(const char* value, size_t size, uint32_t owner, uint32_t group, std::vector<AclEntry>& entries)
{
    std::vector<AccessRule> rules;
    if (!ParseRules(value, size, owner, group, rules))
        return false;
    using Tag = AccessRule::Tag;
    for (const AccessRule& rule : rules) {
        const bool grants = rule.perms != 0;
        switch (rule.tag) {
        case Tag::Owner: entries.push_back({AclEntry::Who::User, rule.id, true, grants}); break;
        case Tag::User: entries.push_back({AclEntry::Who::User, rule.id, false, grants}); break;
        case Tag::OwningGroup: entries.push_back({AclEntry::Who::Group, rule.id, true, grants}); break;
        case Tag::Group: entries.push_back({AclEntry::Who::Group, rule.id, false, grants}); break;
        case Tag::Other: entries.push_back({AclEntry::Who::Everyone, 0, true, grants}); break;
        case Tag::Mask: break; // names nobody
        }
    }
    return true;
}

// `name` in `folderFd` is the object; `mode`, `uid`, `gid` and `isFolder`
// are its own.
bool ReadEntries(int folderFd, const std::string& name, uint32_t mode, uint32_t uid, uint32_t gid, bool isFolder,
                 std::vector<AclEntry>& entries)
{
    // One read per list, into room for a long one.
    thread_local std::vector<char> value(512);
    entries.clear();
    const ssize_t extended = ReadAttribute(folderFd, name, kAccessAttribute, value);
    if (extended < 0)
        return false;
    if (extended > 0) {
        if (!AppendAclEntries(value.data(), static_cast<size_t>(extended), uid, gid, entries))
            return false;
    } else {
        entries.push_back({AclEntry::Who::User, uid, true, (mode & S_IRWXU) != 0});
        entries.push_back({AclEntry::Who::Group, gid, true, (mode & S_IRWXG) != 0});
        entries.push_back({AclEntry::Who::Everyone, 0, true, (mode & S_IRWXO) != 0});
    }
    if (!isFolder)
        return true;
    const ssize_t inherited = ReadAttribute(folderFd, name, kDefaultAttribute, value);
    // A default list that cannot be read leaves the folder's own entries.
    return inherited <= 0 || AppendAclEntries(value.data(), static_cast<size_t>(inherited), uid, gid, entries);
}

} // namespace

bool ReadAccessEntries(int folderFd, const std::string& name, const FolderEntry& info, std::vector<AclEntry>& entries)
{
    // A link has no access list of its own on Linux; what it leads to is
    // another entry, maybe outside the tree, and is never read through it.
    if (info.isLink) {
        entries.clear();
        return true;
    }
    return ReadEntries(folderFd, name, info.mode, info.uid, info.gid, info.isFolder, entries);
}

bool ReadAccessRules(int folderFd, const std::string& name, const FolderEntry& info, std::vector<AccessRule>& rules)
{
    thread_local std::vector<char> value(512);
    rules.clear();
    const ssize_t extended = info.isLink ? 0 : ReadAttribute(folderFd, name, kAccessAttribute, value);
    if (extended < 0)
        return false;
    if (extended > 0)
        return ParseRules(value.data(), static_cast<size_t>(extended), info.uid, info.gid, rules);
    ModeAccessRules(info, rules);
    return true;
}

void ModeAccessRules(const FolderEntry& info, std::vector<AccessRule>& rules)
{
    using Tag = AccessRule::Tag;
    rules.clear();
    rules.push_back({Tag::Owner, info.uid, static_cast<uint8_t>((info.mode >> 6) & 07)});
    rules.push_back({Tag::OwningGroup, info.gid, static_cast<uint8_t>((info.mode >> 3) & 07)});
    rules.push_back({Tag::Other, 0, static_cast<uint8_t>(info.mode & 07)});
}

void ReadAttributesThroughProc(bool on)
{
    g_noGetxattrat = on;
}

bool ReadAccessEntries(const std::string& path, std::vector<AclEntry>& entries)
{
    std::string leaf;
    UniqueFd parent = OpenParentOf(path, leaf);
    if (!parent.IsOpen())
        return false;
    if (leaf.empty()) { // "/" itself
        struct stat st {};
        return ::stat("/", &st) == 0 && ReadEntries(parent.Get(), ".", st.st_mode, st.st_uid, st.st_gid, true, entries);
    }
    FolderEntry info;
    return DescribeEntry(parent.Get(), leaf.c_str(), info) && ReadAccessEntries(parent.Get(), leaf, info, entries);
}

} // namespace platform
