#include "platform/file_credentials.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

// glibc hands setgroups to every thread of the process; the system call
// itself, like setfsuid and setfsgid, changes the calling thread alone.
bool SetThreadGroups(const std::vector<gid_t>& groups)
{
    return ::syscall(SYS_setgroups, groups.size(), groups.data()) == 0;
}

struct ThreadCredentials {
    bool taken = false;
    bool tried = false;   // once: whether this process may take another's
    bool checked = false; // once: whether the ids were taken
    bool refused = false;
    FileAccount account;  // while taken
    uid_t ownUid = 0;
    gid_t ownGid = 0;
    std::vector<gid_t> ownGroups;
};

thread_local ThreadCredentials t_credentials;

// What this thread holds of its own, read once: a walk's thread takes an
// account's credentials and gives them back for every folder it lists.
bool ReadOwn(ThreadCredentials& state)
{
    // setfsuid and setfsgid with an id that is none change nothing and
    // tell the current one.
    state.ownUid = static_cast<uid_t>(::syscall(SYS_setfsuid, -1));
    state.ownGid = static_cast<gid_t>(::syscall(SYS_setfsgid, -1));
    const int count = ::getgroups(0, nullptr);
    state.ownGroups.resize(count > 0 ? size_t(count) : 0);
    return count >= 0 && ::getgroups(count, state.ownGroups.data()) == count;
}

bool Take(const FileAccount& account)
{
    ThreadCredentials& state = t_credentials;
    if (state.taken && state.account.uid == account.uid && state.account.groups == account.groups)
        return true;
    ResumeOwnFileCredentials();
    if (!state.tried) {
        state.tried = true;
        state.refused = !ReadOwn(state);
    }
    if (state.refused || account.groups.empty())
        return false;
    const std::vector<gid_t> groups(account.groups.begin(), account.groups.end());
    // Groups first: leaving fsuid 0 takes the file capabilities away.
    if (!SetThreadGroups(groups)) {
        state.refused = true;
        return false;
    }
    state.taken = true;
    state.account = account;
    ::syscall(SYS_setfsgid, groups.front());
    ::syscall(SYS_setfsuid, account.uid);
    // Without CAP_SETUID the ids stay as they were; asked once.
    if (!state.checked) {
        state.checked = true;
        if (static_cast<uid_t>(::syscall(SYS_setfsuid, -1)) != account.uid
            || static_cast<gid_t>(::syscall(SYS_setfsgid, -1)) != groups.front()) {
            ResumeOwnFileCredentials();
            state.refused = true;
            return false;
        }
    }
    return true;
}

} // namespace

int AccessAs(const FileAccount& account, int folderFd, const char* name, int mode)
{
    if (!Take(account))
        return -1;
    return ::faccessat(folderFd, name, mode, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

bool ResumeOwnFileCredentials()
{
    ThreadCredentials& state = t_credentials;
    if (!state.taken)
        return false;
    // fsuid back to 0 first gives the file capabilities back.
    ::syscall(SYS_setfsuid, state.ownUid);
    ::syscall(SYS_setfsgid, state.ownGid);
    SetThreadGroups(state.ownGroups);
    state.taken = false;
    return true;
}

} // namespace platform
