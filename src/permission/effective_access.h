#pragma once

#include "platform/access_list.h"
#include "platform/folder_listing.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// What an account can really do to a file or folder, decided the way the
// kernel decides it for a process of that account: the access list by the
// rules of acl(5), the mount, the file's flags, the sticky folder, and every
// folder on the way down.

enum class Operation : uint8_t { Read, Write, Execute, Create, Delete };

// Who asks: what a process of the account holds.
struct Credentials {
    std::optional<uint32_t> uid; // none: a user that owns nothing and is named nowhere
    std::vector<uint32_t> groups; // its primary group and every other
    bool IsRoot() const { return uid && *uid == 0; }
};

// A user as it logs in (its uid, primary group and every group listing
// it); a group (a process whose only group is that group); Everyone (a
// stranger in no group). The names the permission page takes keep their
// meaning (SYSTEM is root, Administrators the group root ...); a number
// that names no account is a user id with no groups. Nothing for a name
// that stands for nobody.
std::optional<Credentials> CredentialsOf(const std::string& account);

// What decides access to one object.
struct ObjectFacts {
    uint32_t mode = 0;
    uint32_t uid = 0;
    uint32_t gid = 0;
    bool isFolder = false;
    bool immutable = false;
    bool appendOnly = false;
    bool mountRoot = false; // the root of a mount: never removed
    platform::MountFlags mount; // of the file system it lies on
    std::vector<platform::AccessRule> rules;
};

// A folder whose entries are decided: its own facts, and whether what it
// holds can be reached at all (every folder from "/" down to it searchable),
// else which folder stops the way.
struct FolderAccess {
    ObjectFacts facts;
    bool reachable = true;
    std::string blocked; // the reason, when not reachable
};

struct Verdict {
    bool allowed = false;
    // Shown although not allowed: the list or mode grants it but something
    // else refuses (the mount, a flag, the sticky bit, a folder on the way).
    bool surprising = false;
    std::string reason;
};

// Whether `who` can do `operation` to the object `entry` in `folder`.
Verdict Decide(Operation operation, const Credentials& who, const ObjectFacts& entry, const FolderAccess& folder);

// What a folder's own entries are decided with, from the folder's facts and
// the folder holding it; `path` makes the folder's path, asked for only
// when the folder stops the way.
FolderAccess EnterFolder(const Credentials& who, const ObjectFacts& facts, const std::function<std::string()>& path,
                         const FolderAccess* above);
// The same for the folder `path` (from "/"), every folder above it looked
// at; nothing when it cannot be described.
std::optional<FolderAccess> FolderAccessOf(const Credentials& who, const std::string& path);

// Whether a file of `folder` may give a row at all (allowed, or refused
// only beyond its mode and list), known before its own facts are read: no
// file is made in, nor removed from a folder the account cannot change.
bool FileMayGiveRow(Operation operation, const Credentials& who, const FolderAccess& folder);

// Whether the access list of `entry` can change what `who` may do to it:
// a folder's always (what it holds is decided with it); a file's unless
// the mode alone refuses. Most files so cost no read of their list.
bool ListCanMatter(Operation operation, const Credentials& who, const platform::FolderEntry& entry);
// The facts of `entry` in the open folder `folderFd` (whose own mount is
// `folderMount`), its access list read when `readList` (else the mode's);
// false when the list cannot be read.
bool ReadFacts(int folderFd, const platform::FolderEntry& entry, const platform::MountFlags& folderMount,
               ObjectFacts& facts, bool readList);
