/*
 * Compares the permission engine's verdicts with what the kernel really allows, over random trees
 * built as root. MakeRandomTree builds and dresses a tree from a seed, and KernelAnswers gets one
 * bit per operation and path from a forked child running as each account. EngineRows collects the
 * walk's rows, and DecidedOneByOne rebuilds the same verdicts one path at a time through
 * FolderAccessOf, ReadFacts and Decide. The test requires the walk to match the path-by-path
 * decision and then the kernel, for every account, operation and seed.
 */
#include "core/row_queue.h"
#include "permission/effective_access.h"
#include "permission/permission_rows.h"
#include "permission/permission_walk.h"
#include "platform/folder_listing.h"
#include "platform/unique_fd.h"
#include "temp_tree.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/acl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

// What an account can really do, against the kernel's own answer: a tree of
// random modes, owners, groups, sticky bits, access lists (named users and
// groups, masks, default lists) and flags; for each account a child process
// takes its credentials, asks faccessat for read, write, execute and (in a
// folder) create, and really renames each entry away and back for delete.

namespace {

// Each of these five operations is checked for every account; its number is also its bit in
// KernelAnswers.
constexpr Operation kOperations[] = {Operation::Read, Operation::Write, Operation::Execute, Operation::Create,
                                     Operation::Delete};

// One account in two forms, so the engine and the kernel judge the same identity.
struct Account {
    const char* name;
    Credentials credentials;   // as the engine takes them
    uid_t uid;                 // as the kernel's process has them
    std::vector<gid_t> groups; // the first is the process's own group
};

// The kernel uids of the two accounts without an engine uid, 59999 and 59998, are not among the
// owners MakeRandomTree picks (0, 2001, 2002, 2003), so the kernel never treats them as owners
// either.
std::vector<Account> Accounts()
{
    return {
        {"user with two groups", {2001u, {3001, 3002}}, 2001, {3001, 3002}},
        {"user with one group", {2002u, {3002}}, 2002, {3002}},
        {"a group alone", {std::nullopt, {3003}}, 59999, {3003}},
        {"everyone", {std::nullopt, {}}, 59998, {59998}},
        {"root", {0u, {0}}, 0, {0}},
    };
}

std::string PermsText(unsigned perms)
{
    // Only the low three bits count: 5 gives "r-x" and 6 gives "rw-".
    return {perms & 4 ? 'r' : '-', perms & 2 ? 'w' : '-', perms & 1 ? 'x' : '-'};
}

// A tree of `folders` folders and about ten times as many files, each with
// a random owner, group, mode and, one in three, an access list; flags on a
// few. Gives every entry's path.
std::vector<std::string> MakeRandomTree(const std::string& root, unsigned seed, int folders)
{
    std::mt19937 random(seed);
    // Picks one of the given values by taking the generator modulo their count, so the same seed
    // always gives the same tree.
    auto pick = [&](auto... values) {
        const std::vector<int> all {int(values)...};
        return all[random() % all.size()];
    };
    auto chance = [&](int percent) { return int(random() % 100) < percent; };
    std::vector<std::string> paths, folderPaths {root};
    std::vector<std::pair<std::string, int>> flagged;
    auto dress = [&](const std::string& path, bool folder) {
        const int uid = pick(0, 2001, 2002, 2003);
        const int gid = pick(0, 3001, 3002, 3003);
        ::chown(path.c_str(), uid, gid);
        const int common[] = {0755, 0750, 0700, 0711, 0644, 0640, 0600, 0777, 0666, 0701, 0070, 0007, 0555, 0511, 0100};
        // Half the modes come from the common list; the rest are any of the 512 plain permission
        // sets from 0 to 0777.
        int mode = chance(50) ? common[random() % std::size(common)] : int(random() % 01000);
        if (folder && chance(15))
            mode |= S_ISVTX;
        ::chmod(path.c_str(), mode);
        if (chance(33)) {
            // Every list has the owner, group, other and mask entries, then zero to two named
            // users and zero to two named groups drawn from the tree's own ids.
            std::string text = "u::" + PermsText(random() % 8) + ",g::" + PermsText(random() % 8)
                + ",o::" + PermsText(random() % 8) + ",m::" + PermsText(random() % 8);
            for (int i = 0, n = int(random() % 3); i < n; ++i)
                text += ",u:" + std::to_string(pick(2001, 2002, 2003)) + ":" + PermsText(random() % 8);
            for (int i = 0, n = int(random() % 3); i < n; ++i)
                text += ",g:" + std::to_string(pick(3001, 3002, 3003)) + ":" + PermsText(random() % 8);
            if (acl_t acl = acl_from_text(text.c_str())) {
                acl_set_file(path.c_str(), ACL_TYPE_ACCESS, acl); // a name given twice is refused: left out
                acl_free(acl);
            }
            if (folder && chance(50)) {
                // The kernel does not use a default list when checking the folder itself, so these
                // lists only give the engine something present that must not change its verdict.
                if (acl_t acl = acl_from_text("u::rwx,g::r-x,o::r-x,u:2002:rwx,m::rwx")) {
                    acl_set_file(path.c_str(), ACL_TYPE_DEFAULT, acl);
                    acl_free(acl);
                }
            }
        }
        if (chance(3))
            flagged.push_back({path, pick(FS_IMMUTABLE_FL, FS_APPEND_FL)});
    };
    for (int i = 0; i < folders; ++i) {
        // A new folder goes under any folder made so far, the root included, so depths vary from
        // one level to many.
        const std::string parent = folderPaths[random() % folderPaths.size()];
        const std::string folder = parent + "/d" + std::to_string(i);
        ::mkdir(folder.c_str(), 0755);
        folderPaths.push_back(folder);
        for (int f = 0, n = int(random() % 20); f < n; ++f) {
            const std::string file = folder + "/f" + std::to_string(f);
            ::close(::creat(file.c_str(), 0644));
            paths.push_back(file);
        }
        paths.push_back(folder);
    }
    // Dressed from the deepest up, so a folder closed to its owner is
    // still filled; flags last, since they forbid the rest.
    for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
        struct stat st {};
        ::lstat(it->c_str(), &st);
        dress(*it, S_ISDIR(st.st_mode));
    }
    for (const auto& [path, flag] : flagged)
        SetInodeFlags(path, flag);
    return paths;
}

// The kernel's answers for `account`: for each path, a bit per operation.
std::vector<uint8_t> KernelAnswers(const Account& account, const std::vector<std::string>& paths)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // Groups are set before the ids because once the uid leaves root the child can no longer
        // change them; the first group becomes the process group and the rest its supplementary
        // groups.
        if (::setgroups(account.groups.size() - 1, account.groups.data() + 1) != 0
            || ::setresgid(account.groups[0], account.groups[0], account.groups[0]) != 0
            || ::setresuid(account.uid, account.uid, account.uid) != 0)
            ::_exit(1);
        std::vector<uint8_t> answers;
        for (const std::string& path : paths) {
            struct stat st {};
            ::lstat(path.c_str(), &st);
            uint8_t bits = 0;
            // With real and effective ids set alike, faccessat with no flags answers for exactly
            // this account.
            if (::faccessat(AT_FDCWD, path.c_str(), R_OK, 0) == 0)
                bits |= 1 << int(Operation::Read);
            if (::faccessat(AT_FDCWD, path.c_str(), W_OK, 0) == 0)
                bits |= 1 << int(Operation::Write);
            if (::faccessat(AT_FDCWD, path.c_str(), X_OK, 0) == 0)
                bits |= 1 << int(Operation::Execute);
            // Create counts only on a folder, as write and execute together on it.
            if (S_ISDIR(st.st_mode) && ::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, 0) == 0)
                bits |= 1 << int(Operation::Create);
            const std::string away = path + ".moved";
            // Delete is tested by a real rename out of the way and back, which needs the same
            // rights on the parent, sticky bit included; if the entry cannot be put back the child
            // exits with 2, since the tree would no longer match the paths.
            if (::rename(path.c_str(), away.c_str()) == 0) {
                bits |= 1 << int(Operation::Delete);
                if (::rename(away.c_str(), path.c_str()) != 0)
                    ::_exit(2);
            }
            answers.push_back(bits);
        }
        // Exit codes 1, 2 and 3 tell apart failing to take the account, failing to restore an
        // entry and a short write; the parent treats each as no answers.
        const bool written = ::write(channel[1], answers.data(), answers.size()) == ssize_t(answers.size());
        ::_exit(written ? 0 : 3);
    }
    ::close(channel[1]);
    std::vector<uint8_t> answers(paths.size());
    size_t got = 0;
    // The parent reads everything before waiting, so a child whose write fills the pipe is never
    // left blocked; reads may return in pieces, so the loop runs until all bytes arrive or the
    // pipe ends.
    for (ssize_t n; got < answers.size() && (n = ::read(channel[0], answers.data() + got, answers.size() - got)) > 0;)
        got += size_t(n);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Any abnormal end or short read gives an empty result, which the test reports as the child
    // not taking the account.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || got != answers.size())
        return {};
    return answers;
}

// The rows the engine's walk gives `who` for `operation`: each path, and
// whether it is allowed (else refused beyond the list).
std::map<std::string, bool> EngineRows(const std::string& root, const Credentials& who, Operation operation)
{
    RowQueue queue;
    WalkProgress progress;
    std::atomic<bool> stop {false};
    {
        // The sink is ended by leaving the block before the queue is taken.
        RowSink sink(queue);
        WalkEffectiveAccess(root + "/", who, operation, stop, progress, sink);
    }
    std::map<std::string, bool> rows;
    for (const ResultRow& row : queue.Take()) {
        std::string path = row.Path();
        // Folder rows end in a slash because the walk starts at root plus "/"; dropping it makes
        // the keys match the paths MakeRandomTree gives.
        if (path.back() == '/')
            path.pop_back();
        rows[path] = EffectiveAllowed(row);
    }
    return rows;
}

// The same decided path by path, every folder from "/" looked at, nothing
// asked of the kernel first: the walk must drop no row of these, allowed
// or refused beyond the list.
std::map<std::string, bool> DecidedOneByOne(const std::vector<std::string>& paths, const Credentials& who,
                                            Operation operation)
{
    std::map<std::string, bool> rows;
    for (const std::string& path : paths) {
        // Every path comes from MakeRandomTree and so holds a slash, splitting it into its parent
        // folder and the entry's name.
        const size_t slash = path.rfind('/');
        const std::string parent = path.substr(0, slash), name = path.substr(slash + 1);
        const std::optional<FolderAccess> folder = FolderAccessOf(who, parent);
        const platform::UniqueFd parentFd(::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        platform::FolderEntry entry;
        ObjectFacts facts;
        if (!folder || !platform::DescribeEntry(parentFd.Get(), name.c_str(), entry)
            || !ReadFacts(parentFd.Get(), entry, folder->facts.mount, facts, true)) {
            ADD_FAILURE() << "not described: " << path;
            continue;
        }
        const Verdict verdict = Decide(operation, who, facts, *folder);
        // A path is kept only when allowed or marked surprising, the same rows the walk is
        // expected to list; others stay absent from the map.
        if (verdict.allowed || verdict.surprising)
            rows[path] = verdict.allowed;
    }
    return rows;
}

class EffectiveAccessTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(EffectiveAccessTest, AgreesWithTheKernel)
{
    SKIP_UNLESS_ROOT();
    TempTree t;
    ::chmod(t.Root().c_str(), 0755);
    const std::string root = t.Folder("tree");
    const std::vector<std::string> paths = MakeRandomTree(root, GetParam(), 250);
    // Setting no flags on the root tests whether the file system keeps flags at all; without them
    // the flagged entries would not be what the tree was built to hold.
    if (!SetInodeFlags(root, 0))
        GTEST_SKIP() << "the file system keeps no flags";
    for (const Account& account : Accounts()) {
        // The kernel is asked once per account, and its bits serve all five operations.
        const std::vector<uint8_t> kernel = KernelAnswers(account, paths);
        ASSERT_EQ(kernel.size(), paths.size()) << account.name << ": the child could not take the account";
        for (const Operation operation : kOperations) {
            const std::map<std::string, bool> engine = EngineRows(root, account.credentials, operation);
            const std::map<std::string, bool> decided = DecidedOneByOne(paths, account.credentials, operation);
            std::string differing;
            for (const std::string& path : paths) {
                const auto listed = engine.find(path), due = decided.find(path);
                // Two maps agree on a path when both lack it, or both hold it with the same
                // verdict; each differing path is named with whether the walk listed it.
                const bool same = (listed == engine.end()) == (due == decided.end())
                    && (listed == engine.end() || listed->second == due->second);
                if (!same)
                    differing += "\n  " + path + (listed != engine.end() ? " listed" : " not listed");
            }
            EXPECT_EQ(differing, "") << account.name << ", " << EffectiveVerdictText(operation, true)
                                     << ": the walk and the path-by-path decision differ";
            int disagreements = 0;
            for (size_t i = 0; i < paths.size(); ++i) {
                const bool byKernel = kernel[i] & (1 << int(operation));
                const auto row = engine.find(paths[i]);
                // A path the walk did not list counts as not allowed when compared with the
                // kernel.
                const bool byEngine = row != engine.end() && row->second;
                // Only the first five disagreements are described, with mode, owner and access
                // list, to keep the output short; the full count is checked below.
                if (byKernel != byEngine && ++disagreements <= 5) {
                    struct stat st {};
                    ::lstat(paths[i].c_str(), &st);
                    char* acl = nullptr;
                    if (acl_t list = acl_get_file(paths[i].c_str(), ACL_TYPE_ACCESS)) {
                        acl = acl_to_any_text(list, nullptr, ',', 0);
                        acl_free(list);
                    }
                    ADD_FAILURE() << account.name << ", " << EffectiveVerdictText(operation, true) << " " << paths[i]
                                  << ": kernel " << byKernel << ", engine " << byEngine << "; mode " << std::oct
                                  << st.st_mode << std::dec << " owner " << st.st_uid << ":" << st.st_gid
                                  << " acl " << (acl ? acl : "-");
                    acl_free(acl);
                }
            }
            EXPECT_EQ(disagreements, 0) << account.name << ", " << EffectiveVerdictText(operation, true);
        }
    }
}

// Three seeds give three different trees, and each seed gives the same tree on every run.
INSTANTIATE_TEST_SUITE_P(Seeds, EffectiveAccessTest, ::testing::Values(1u, 2u, 3u));

} // namespace
