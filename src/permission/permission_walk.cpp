#include "permission/permission_walk.h"

#include "core/diagnostics.h"
#include "core/tree_walk.h"
#include "permission/access_match.h"
#include "permission/permission_rows.h"
#include "platform/access_list.h"

#include <cerrno>
#include <vector>

void WalkPermission(const std::string& folder, const std::string& account, const std::atomic<bool>& stop,
                    WalkProgress& progress, RowSink& sink)
{
    const AccountIdentity identity = ResolveAccount(account);
    const bool nobody = !IsKnown(identity);
    WalkTree(folder, 200, stop, progress, sink,
             [&](WalkedFolder& walked, const platform::FolderEntry& entry, ResultRow& row) {
                 FolderNames& parent = walked.names;
                 // An unknown account: the tree is only counted. A link has
                 // no access list of its own, and none is read through it.
                 if (nobody || entry.isLink)
                     return false;
                 thread_local std::vector<platform::AclEntry> entries;
                 if (!platform::ReadAccessEntries(walked.fd, entry.name, entry, entries)) {
                     const int error = errno;
                     const std::string path = parent.Folder() + entry.name;
                     qCWarning(lcAcl).noquote() << "access list not read" << ShownPath(path) << ":" << ErrorText(error);
                     if (error != ENOENT) // gone since it was listed
                         progress.Problem(path, error);
                     return false;
                 }
                 if (!HoldsEntry(entries, identity))
                     return false;
                 row = {parent.Add(entry.name), 0, 0, entry.id, 0,
                        entry.isFolder ? kPermissionFolderRow : kPermissionFileRow};
                 return true;
             });
}

void WalkEffectiveAccess(const std::string& folder, const Credentials& who, Operation operation,
                         const std::atomic<bool>& stop, WalkProgress& progress, RowSink& sink)
{
    const std::optional<FolderAccess> top = FolderAccessOf(who, folder);
    if (!top) {
        progress.Problem(folder, errno);
        return;
    }
    WalkTree(folder, 200, stop, progress, sink,
             [&](WalkedFolder& walked, const platform::FolderEntry& entry, ResultRow& row) {
                 if (entry.isLink)
                     return false;
                 const auto& in = *std::static_pointer_cast<const FolderAccess>(walked.state);
                 ObjectFacts facts;
                 if (!ReadFacts(walked.fd, entry, in.facts.mount, facts, ListCanMatter(operation, who, entry))) {
                     const int error = errno;
                     if (error != ENOENT)
                         progress.Problem(walked.names.Folder() + entry.name, error);
                     return false;
                 }
                 if (entry.isFolder)
                     walked.entryState = std::make_shared<const FolderAccess>(EnterFolder(
                         who, facts, [&] { return walked.names.Folder() + entry.name; }, &in));
                 const Verdict verdict = Decide(operation, who, facts, in);
                 if (!verdict.allowed && !verdict.surprising)
                     return false;
                 row = {walked.names.Add(entry.name), EffectiveVerdictNumber(verdict), 0, entry.id, 0,
                        entry.isFolder ? kPermissionFolderRow : kPermissionFileRow};
                 return true;
             },
             {}, std::make_shared<const FolderAccess>(*top));
}

PermissionSearch PreparePermissionSearch(std::string folder)
{
    std::optional<InputProblem> problem = CheckFolderField(folder, "监控路径不正确，请选择正确的路径！", true);
    return {std::move(folder), std::move(problem)};
}
