/*
 * Runs the perm command. It reads and checks the options and the folder, then picks one of two
 * walks: the listing of access-list entries that name the account, or, with --can, a verdict per
 * entry for one operation. That walk runs as a job through RunJob, and its rows come back in
 * batches on this thread, get consecutive ids and go straight to the RowOutput. The exit status
 * combines whether the output was written, how the job ended and whether the walk met unreadable
 * parts.
 */
#include "cli/commands.h"
#include "cli/job_runner.h"
#include "cli/json_rows.h"
#include "cli/output_options.h"

#include "core/input_problem.h"
#include "core/walk_progress.h"
#include "permission/access_match.h"
#include "permission/permission_rows.h"
#include "permission/permission_walk.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

const cli::CommandDescription kPerm {
    .name = "perm",
    .operands = "[OPTION]... FOLDER --account=NAME",
    .summary = "List every file and folder below FOLDER whose access list holds an entry\n"
               "for the user or group NAME, as the permission page does.",
    .options = {
        {"account", 'a', "NAME", "the user or group: a name or a numeric id, or\nEveryone, SYSTEM, Administrators, Users, Guests"},
        {"can", 0, "OP", "instead: what the account can really do, one of\nread, write, execute, create (in a folder), delete"},
    },
    .notes = "Columns: ID, 名称 (the name), 路径 (the folder holding it), 类型 (文件 file,\n"
             "文件夹 folder), 权限 (the account asked for).\n"
             "An entry is listed when its access list names the account itself: a named\n"
             "user or group entry, of the list or of a folder's default list, whatever it\n"
             "grants; or the owner, owning group or other entry when the account is that\n"
             "owner, that group or Everyone and the entry grants something. Membership\n"
             "of a group is not followed. Symbolic links have no list and are not\n"
             "listed.\n"
             "With --can, the account is taken as a process of it would be (a user with\n"
             "its primary and every other group, a group alone, Everyone a stranger) and\n"
             "each entry decided as the kernel decides: the list and its mask, root's\n"
             "overrides, every folder on the way, read-only and noexec mounts, immutable\n"
             "and append-only flags, sticky folders (delete asks write and search of the\n"
             "folder holding the entry). Listed: what it can do, and what the list grants\n"
             "but something else refuses; 权限 says 可写 or 不可写 (and so on), a sixth\n"
             "column 依据 says why; -0 names only what it can do.\n"
             "SIGINT, SIGTERM or SIGHUP stop the search within a second; what was\n"
             "found is written. A folder that cannot be listed or entered and an access\n"
             "list that cannot be read are named on standard error (\"veskor-lumivo:\n"
             "PATH: REASON\"); the rest is listed.\n"
             "Exit status: 0 done, 1 a part of the tree could not be read, the export\n"
             "failed or a signal stopped the search, 2 bad options or values.\n",
};

} // namespace

int PermCommand(const std::vector<std::string>& words)
{
    int status = cli::kDone;
    // When the result is empty, ReadCommandLine has already put the status to return in `status`.
    const std::optional<cli::CommandLine> line = cli::ReadCommandLine(words, kPerm, status);
    if (!line)
        return status;
    const Arguments& arguments = line->arguments;
    const std::optional<std::string> account = arguments.Value("account");
    if (!account || account->empty())
        return cli::BadOption("perm", "option '--account' is required");
    // The account is checked before any walk, so a name that resolves to nothing ends with a
    // bad-option status rather than an empty listing.
    if (!IsKnown(ResolveAccount(*account)))
        return cli::BadOption("perm", "no user or group '" + *account + "'");
    const PermissionSearch search = PreparePermissionSearch(line->folder);
    if (search.problem)
        return cli::BadValue(search.problem->text);
    const std::string& folder = search.folder;
    const std::optional<std::string> can = arguments.Value("can");
    static const char* const kOperations[] = {"read", "write", "execute", "create", "delete"};
    std::optional<Operation> operation;
    std::optional<Credentials> who;
    if (can) {
        const auto named = std::find(std::begin(kOperations), std::end(kOperations), *can);
        if (named == std::end(kOperations))
            return cli::BadOption("perm", "invalid argument '" + *can
                                              + "' for '--can'\nValid arguments are: read, write, execute, create, delete");
        // The position in kOperations becomes the Operation value, and the same table turns it
        // back into a name below, so the table's order must stay that of Operation.
        operation = static_cast<Operation>(named - std::begin(kOperations));
        // Only --can needs the account as a process would hold it, and CredentialsOf is checked
        // even for a name that resolved above.
        who = CredentialsOf(*account);
        if (!who)
            return cli::BadOption("perm", "no user or group '" + *account + "'");
    }
    const char* const operationName = operation ? kOperations[static_cast<int>(*operation)] : "";
    // The lambdas capture this function's locals by reference, so they are usable only while the
    // output lives here. With --can, `named` is EffectiveAllowed, so -0 names only what the
    // account can do; without --can, every row is named.
    RowForms forms = operation
        ? RowForms {kEffectiveExportHeader, [&](const ResultRow& row) { return EffectiveExportLine(row, *operation); },
                    [&](const ResultRow& row) { return EffectiveJson(row, *account, operationName); },
                    EffectiveAllowed}
        : RowForms {kPermissionExportHeader, [&](const ResultRow& row) { return PermissionExportLine(row, *account); },
                    [&](const ResultRow& row) { return PermissionJson(row, *account); }};
    const std::unique_ptr<RowOutput> output = MakeOutput(arguments, "perm", std::move(forms));
    if (!output)
        return cli::kBadInput;
    uint32_t serial = 0;
    WalkProgress progress;
    cli::NameWalkProblems(progress);
    const JobEnd walked = RunJob(
        [&](const std::atomic<bool>& stop, RowSink& sink) {
            if (operation)
                WalkEffectiveAccess(folder, *who, *operation, stop, progress, sink);
            else
                WalkPermission(folder, *account, stop, progress, sink);
        },
        [&](std::vector<ResultRow>&& rows) {
            for (ResultRow& row : rows) {
                // Ids count the rows in the order they are taken, starting at 1 and running on
                // across batches.
                row.serial = ++serial;
                output->Row(row);
            }
        });
    // The output is finished before a left-behind job ends the process, so what was found is still
    // written; EndProcess does not return.
    const bool written = output->Finish();
    if (walked == JobEnd::LeftBehind)
        EndProcess(cli::kFailed);
    // A walk stopped by a signal counts as failure, and so does any problem counted in progress.
    return written && walked == JobEnd::Finished && progress.m_problems == 0 ? cli::kDone : cli::kFailed;
}
