#include "platform/access_list.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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

int Answer(ssize_t rc)
{
    if (rc >= 0)
        return 1;
    return errno == ENODATA || errno == ENOTSUP ? 0 : -1;
}

// `name` in the open folder reached through /proc, for the calls that take
// a path: no long path is built. Made only when such a call is needed.
std::string ProcPath(int folderFd, const std::string& name)
{
    return "/proc/self/fd/" + std::to_string(folderFd) + "/" + name;
}

// Whether `name` in the open folder has the attribute: 1 yes, 0 no, -1 it
// cannot be read.
int HasAttribute(int folderFd, const std::string& name, const char* attribute)
{
    if (!g_noGetxattrat.load(std::memory_order_relaxed)) {
        XattrArgs args {0, 0, 0};
        const long rc = ::syscall(kGetxattrat, folderFd, name.c_str(), 0, attribute, &args, sizeof args);
        if (rc >= 0 || errno != ENOSYS)
            return Answer(rc);
        g_noGetxattrat = true;
    }
    return Answer(::getxattr(ProcPath(folderFd, name).c_str(), attribute, nullptr, 0));
}

// Appends the entries of the list of `type` on `name` in the open folder;
// for the owner and owning group entries the ids are the file's.
bool AppendAclEntries(int folderFd, const std::string& name, acl_type_t type, uint32_t owner, uint32_t group,
                      std::vector<AclEntry>& entries)
{
    acl_t acl = ::acl_get_file(ProcPath(folderFd, name).c_str(), type);
    if (!acl)
        return false;
    acl_entry_t entry;
    for (int which = ACL_FIRST_ENTRY; ::acl_get_entry(acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag;
        acl_permset_t permset;
        if (::acl_get_tag_type(entry, &tag) != 0 || ::acl_get_permset(entry, &permset) != 0)
            continue;
        const bool grants = ::acl_get_perm(permset, ACL_READ) == 1 || ::acl_get_perm(permset, ACL_WRITE) == 1
            || ::acl_get_perm(permset, ACL_EXECUTE) == 1;
        auto qualifier = [&] {
            void* q = ::acl_get_qualifier(entry);
            const uint32_t id = q ? *static_cast<uint32_t*>(q) : 0;
            ::acl_free(q);
            return id;
        };
        switch (tag) {
        case ACL_USER_OBJ:
            entries.push_back({AclEntry::Who::User, owner, true, grants});
            break;
        case ACL_USER:
            entries.push_back({AclEntry::Who::User, qualifier(), false, grants});
            break;
        case ACL_GROUP_OBJ:
            entries.push_back({AclEntry::Who::Group, group, true, grants});
            break;
        case ACL_GROUP:
            entries.push_back({AclEntry::Who::Group, qualifier(), false, grants});
            break;
        case ACL_OTHER:
            entries.push_back({AclEntry::Who::Everyone, 0, true, grants});
            break;
        default: // the mask names nobody
            break;
        }
    }
    ::acl_free(acl);
    return true;
}

// `name` in `folderFd` is the object; `mode`, `uid`, `gid` and `isFolder`
// are its own.
bool ReadEntries(int folderFd, const std::string& name, uint32_t mode, uint32_t uid, uint32_t gid, bool isFolder,
                 std::vector<AclEntry>& entries)
{
    entries.clear();
    const int extended = HasAttribute(folderFd, name, kAccessAttribute);
    if (extended < 0)
        return false;
    if (extended) {
        if (!AppendAclEntries(folderFd, name, ACL_TYPE_ACCESS, uid, gid, entries))
            return false;
    } else {
        entries.push_back({AclEntry::Who::User, uid, true, (mode & S_IRWXU) != 0});
        entries.push_back({AclEntry::Who::Group, gid, true, (mode & S_IRWXG) != 0});
        entries.push_back({AclEntry::Who::Everyone, 0, true, (mode & S_IRWXO) != 0});
    }
    if (isFolder && HasAttribute(folderFd, name, kDefaultAttribute) == 1)
        return AppendAclEntries(folderFd, name, ACL_TYPE_DEFAULT, uid, gid, entries);
    return true;
}

} // namespace

bool ReadAccessEntries(int folderFd, const std::string& name, const FolderEntry& info, std::vector<AclEntry>& entries)
{
    if (!info.isLink)
        return ReadEntries(folderFd, name, info.mode, info.uid, info.gid, info.isFolder, entries);
    struct statx target {};
    if (::statx(folderFd, name.c_str(), AT_STATX_DONT_SYNC, STATX_MODE | STATX_UID | STATX_GID, &target) != 0)
        return false;
    return ReadEntries(folderFd, name, target.stx_mode, target.stx_uid, target.stx_gid, S_ISDIR(target.stx_mode),
                       entries);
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
