#include "platform/file_credentials.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

static_assert(sizeof(gid_t) == sizeof(uint32_t), "a group id is 32 bits");

// glibc hands setgroups to every thread of the process; the system call
// itself, like setfsuid and setfsgid, changes the calling thread alone.
bool SetThreadGroups(const std::vector<uint32_t>& groups)
{
    return ::syscall(SYS_setgroups, groups.size(), groups.data()) == 0;
}

struct ThreadCredentials {
    // Whether this process may take another's: learnt at the first take.
    enum class Right { Unknown, Granted, Refused } right = Right::Unknown;
    bool taken = false;
    FileAccount account; // while taken
    uid_t ownUid = 0;
    gid_t ownGid = 0;
    std::vector<uint32_t> ownGroups;
};

thread_local ThreadCredentials t_credentials;

// What this thread holds of its own, read at its first take: a walk's
// thread takes an account's credentials and gives them back often.
bool ReadOwn(ThreadCredentials& state)
{
    // setfsuid and setfsgid with an id that is none change nothing and
    // tell the current one.
    state.ownUid = static_cast<uid_t>(::syscall(SYS_setfsuid, -1));
    state.ownGid = static_cast<gid_t>(::syscall(SYS_setfsgid, -1));
    const int count = ::getgroups(0, nullptr);
    state.ownGroups.resize(count > 0 ? size_t(count) : 0);
    return count >= 0 && ::getgroups(count, reinterpret_cast<gid_t*>(state.ownGroups.data())) == count;
}

bool Take(const FileAccount& account)
{
    using Right = ThreadCredentials::Right;
    ThreadCredentials& state = t_credentials;
    if (state.taken && state.account.uid == account.uid && state.account.groups == account.groups)
        return true;
    ResumeOwnFileCredentials();
    if (state.right == Right::Refused || account.groups.empty())
        return false;
    // Groups first: leaving fsuid 0 takes the file capabilities away.
    if ((state.right == Right::Unknown && !ReadOwn(state)) || !SetThreadGroups(account.groups)) {
        state.right = Right::Refused;
        return false;
    }
    state.taken = true;
    state.account = account;
    ::syscall(SYS_setfsgid, account.groups.front());
    ::syscall(SYS_setfsuid, account.uid);
    if (state.right == Right::Unknown) {
        // Without CAP_SETUID the ids stay as they were.
        const bool granted = static_cast<uid_t>(::syscall(SYS_setfsuid, -1)) == account.uid
            && static_cast<gid_t>(::syscall(SYS_setfsgid, -1)) == account.groups.front();
        state.right = granted ? Right::Granted : Right::Refused;
        if (!granted) {
            ResumeOwnFileCredentials();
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

UniqueFd OpenFolderAs(const FileAccount& account, int folderFd, const char* name)
{
    if (!Take(account)) {
        errno = EPERM;
        return {};
    }
    return UniqueFd(::openat(folderFd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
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
