#include "permission/permission_walk.h"

#include "core/diagnostics.h"
#include "core/tree_walk.h"
#include "permission/access_match.h"
#include "permission/permission_rows.h"
#include "platform/access_list.h"
#include "platform/file_credentials.h"

#include <fcntl.h>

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

namespace {

// A user's read, write and execute are asked of the kernel first, with the
// user's own credentials: what it refuses by the permission bits or the
// access list gives no row and costs no statx, which is most of a tree.
// Nothing for root (allowed nearly everything), a group or Everyone (no
// user to take), and the other questions.
std::optional<platform::FileAccount> KernelAsks(Operation operation, const Credentials& who)
{
    if (!who.uid || who.IsRoot() || who.groups.empty()
        || (operation != Operation::Read && operation != Operation::Write && operation != Operation::Execute))
        return std::nullopt;
    return platform::FileAccount {*who.uid, who.groups};
}

int AccessMode(Operation operation)
{
    return operation == Operation::Read ? R_OK : operation == Operation::Write ? W_OK : X_OK;
}

} // namespace

void WalkEffectiveAccess(const std::string& folder, const Credentials& who, Operation operation,
                         const std::atomic<bool>& stop, WalkProgress& progress, RowSink& sink)
{
    const std::optional<FolderAccess> top = FolderAccessOf(who, folder);
    if (!top) {
        progress.Problem(folder, errno);
        return;
    }
    auto stateOf = [](const WalkedFolder& walked) -> const FolderAccess& {
        return *std::static_pointer_cast<const FolderAccess>(walked.state);
    };
    const std::optional<platform::FileAccount> kernelAsks = KernelAsks(operation, who);
    const int accessMode = AccessMode(operation);
    WalkTree(folder, 200, stop, progress, sink,
             [&](WalkedFolder& walked, const platform::FolderEntry& entry, ResultRow& row) {
                 if (entry.isLink)
                     return false;
                 const FolderAccess& in = stateOf(walked);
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
             [&](const WalkedFolder& walked) -> platform::FolderListing::NameTest {
                 const FolderAccess& in = stateOf(walked);
                 // The kernel refuses first what stops a row being shown
                 // as refused beyond the list: a folder on the way, noexec.
                 const bool ask = kernelAsks && in.reachable
                     && !(operation == Operation::Execute && in.facts.mount.noExec);
                 if (!ask) // what this folder holds is described as root
                     platform::ResumeOwnFileCredentials();
                 if (!FileMayGiveRow(operation, who, in))
                     return [](const char*) { return false; };
                 if (!ask)
                     return {};
                 return [&, fd = walked.fd](const char* name) {
                     return platform::AccessAs(*kernelAsks, fd, name, accessMode) != EACCES;
                 };
             },
             std::make_shared<const FolderAccess>(*top));
}

PermissionSearch PreparePermissionSearch(std::string folder)
{
    std::optional<InputProblem> problem = CheckFolderField(folder, "监控路径不正确，请选择正确的路径！", true);
    return {std::move(folder), std::move(problem)};
}
