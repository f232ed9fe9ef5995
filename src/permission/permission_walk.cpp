#include "permission/permission_walk.h"

#include "core/diagnostics.h"
#include "core/tree_walk.h"
#include "permission/access_match.h"
#include "platform/access_list.h"

#include <cerrno>
#include <vector>

void WalkPermission(const std::string& folder, const std::string& account, const std::atomic<bool>& stop,
                    WalkProgress& progress, RowSink& sink)
{
    const AccountIdentity identity = ResolveAccount(account);
    const bool nobody = !identity.everyone && !identity.uid && !identity.gid;
    std::vector<platform::AclEntry> entries;
    WalkTree(folder, 200, stop, progress, sink,
             [&](const std::string& parent, int folderFd, const platform::FolderEntry& entry) {
                 if (nobody)
                     return;
                 if (!platform::ReadAccessEntries(folderFd, entry.name, entry, entries)) {
                     qCWarning(lcAcl).noquote() << "access list not read" << ShownPath(parent + entry.name) << ":"
                                                << ErrorText(errno);
                     return;
                 }
                 if (!HoldsEntry(entries, identity))
                     return;
                 sink.Add({parent + entry.name, 0, 0, entry.id, 0,
                           entry.isFolder ? kPermissionFolderRow : kPermissionFileRow});
             });
}
