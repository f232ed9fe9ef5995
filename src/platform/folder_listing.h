#pragma once

#include "platform/fs_path.h"

#include <dirent.h>

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

struct FileStamp {
    int64_t seconds = 0;
    uint32_t nanoseconds = 0;
};

// One entry of a folder, as a walk needs it.
struct FolderEntry {
    std::string name;
    bool isFolder = false; // a folder itself; a link to one is a link
    bool isLink = false;
    bool mountRoot = false; // the root of a mount, or the kernel cannot tell
    bool immutable = false; // chattr +i
    bool appendOnly = false; // chattr +a
    uint64_t size = 0;
    FileStamp created;  // birth time, or the status-change time where there is none
    FileStamp modified;
    FileStamp accessed;
    FileId id;          // of the entry itself, a link not followed
    uint32_t mode = 0;
    uint32_t uid = 0;
    uint32_t gid = 0;
    int error = 0;      // why it could not be described (only its name is known then)
};

// Lists one open folder. Entries are described with statx relative to the
// folder, so the walk never builds a path to look at a file.
class FolderListing {
public:
    // Opens the folder `path` names (the folder chosen may be a link).
    explicit FolderListing(const std::string& path);
    // Opens the sub-folder `name` of the open folder `parentFd`; a link is
    // never followed, so a name swapped for a link cannot lead elsewhere.
    FolderListing(int parentFd, const std::string& name);
    FolderListing(const FolderListing& parent, const std::string& name) : FolderListing(parent.Fd(), name) {}
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;
    ~FolderListing();

    bool IsOpen() const { return m_dir != nullptr; }
    // Why the folder could not be opened or listed to its end (an errno
    // value); 0 when neither happened.
    int Error() const { return m_error; }
    // The folder's own device and inode, for telling a folder already on
    // the walk path.
    FileId Id() const { return m_id; }
    // The next entry other than "." and ".."; false at the end or on a
    // listing error (Error() tells). Entries that vanish before they are
    // described are skipped; one that cannot be described otherwise (a
    // folder that may be read but not searched) comes with its error.
    bool Next(FolderEntry& entry);
    // Whether an entry that is no folder may matter, asked before it is
    // described; `name` is the listing's own, ending in NUL.
    using NameTest = std::function<bool(const char* name)>;
    // As Next, but an entry the folder says is no folder (by the type its
    // listing gives) and whose name `mayMatter` refuses is passed over
    // without being described; Skipped() counts them. An entry of unknown
    // type is described.
    bool Next(FolderEntry& entry, const NameTest& mayMatter);
    int64_t Skipped() const { return m_skipped; }
    int Fd() const;
    // True when the folder lies on a kernel pseudo file system (proc,
    // sysfs, cgroup, the device folder ...), whose trees are no files of
    // anybody's.
    bool OnPseudoFileSystem() const;

private:
    void Adopt(int fd);

    DIR* m_dir = nullptr;
    FileId m_id;
    int m_error = 0;
    int64_t m_skipped = 0;
};

// How the file system `fd` lies on is mounted.
struct MountFlags {
    bool readOnly = false;
    bool noExec = false;
};
MountFlags MountFlagsOf(int fd);
// The same for `name` in the open folder `folderFd`, a link not followed.
MountFlags MountFlagsAt(int folderFd, const std::string& name);

// Describes `name` in the open folder `folderFd` without following a link.
bool DescribeEntry(int folderFd, const char* name, FolderEntry& entry);

} // namespace platform
