#pragma once

#include "platform/unique_fd.h"

#include <cstdint>
#include <vector>

// Asking the kernel itself what an account may do, from a thread of this
// (root) process: the thread takes the account's file credentials (fsuid,
// fsgid, groups — its own alone, not the process's) and keeps them from one
// question to the next, until it is told to give them back. Meanwhile it
// can describe what lies in the folders the account can search, and a
// folder it opens to list that the account may not read is opened as the
// thread's own again.

namespace platform {

struct FileAccount {
    uint32_t uid = 0;
    std::vector<uint32_t> groups; // the first is the account's own group; never empty
};

// faccessat(AT_EACCESS, link not followed) of `name` in the open folder
// `folderFd` for `mode` (R_OK, W_OK, X_OK) as `account`: 0 when allowed,
// else the errno (EACCES: the permission bits or access list refuse it;
// EROFS, EPERM: the mount or a flag refuses a change whatever they say).
// -1 when this thread cannot take the account's credentials (a process
// without CAP_SETUID and CAP_SETGID).
int AccessAs(const FileAccount& account, int folderFd, const char* name, int mode);

// Opens, as `account`, the folder `name` in the open folder `folderFd` to
// find names in (O_PATH), its last part not followed if a link: so only
// where the account may search the folders on the way. Closed, with errno
// set, when it cannot (EPERM when the credentials cannot be taken).
UniqueFd OpenFolderAs(const FileAccount& account, int folderFd, const char* name);

// Gives this thread its own file credentials back; false when it held no
// other's.
bool ResumeOwnFileCredentials();

} // namespace platform
