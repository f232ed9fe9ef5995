#pragma once

#include "platform/wake_up.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Which object, as the kernel names it for good: the file system's id and
// the object's handle, as bytes. Unlike a path it survives renames.
using ObjectKey = std::string;

// The key of the open folder or file `fd`; empty when its file system gives
// no handles.
ObjectKey KeyOf(int fd);

// One change the kernel reported for a whole file system (a fanotify
// event). Several changes to one object by one process that were waiting
// together may come as one, their kinds or'ed in `mask`.
struct FileSystemChange {
    uint64_t mask = 0;   // FAN_CREATE, FAN_RENAME ..., FAN_ONDIR for a folder
    int pid = 0;         // the process that made it
    ObjectKey folder;    // the folder holding `name`
    std::string name;    // "." for a change of the folder itself
    ObjectKey object;    // the changed object itself
    ObjectKey newFolder; // a rename: where it went
    std::string newName;
    uint32_t bytes = 0;  // the size of its record in the kernel's queue
};

// The kernel's change notification for whole file systems, with the
// process behind each change and a queue without limit. Needs the right to
// administer the system and a kernel that names renamed and made objects
// (Linux 5.17).
class FileSystemNotifier {
public:
    // `wake` ends a wait in Read.
    explicit FileSystemNotifier(const WakeUp& wake);
    ~FileSystemNotifier();
    FileSystemNotifier(const FileSystemNotifier&) = delete;
    FileSystemNotifier& operator=(const FileSystemNotifier&) = delete;

    // False when the kernel or the rights do not allow it; errno tells.
    bool IsOpen() const { return m_fd >= 0 && m_wake.IsOpen(); }
    // Reports every change on the file system the open folder `folderFd`
    // lies on; false with errno set when the file system refuses.
    bool MarkFileSystem(int folderFd);

    // Waits up to `timeoutMs` (-1: no limit) and appends what was reported
    // (Ready); `overflowed` is set when changes were lost.
    WakeUp::Wait Read(std::vector<FileSystemChange>& changes, bool& overflowed, int timeoutMs);
    // Appends what is reported already, without waiting, also once the
    // wait is ended for good (Ready; Timeout when nothing was).
    WakeUp::Wait ReadQueued(std::vector<FileSystemChange>& changes, bool& overflowed);
    // The bytes of records waiting in the kernel's queue now.
    size_t QueuedBytes() const;

private:
    int m_fd = -1;
    const WakeUp& m_wake;
};

} // namespace platform
