#pragma once

#include "platform/unique_fd.h"
#include "platform/wake_up.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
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
    // That very process while it lived when the change was read (a pidfd,
    // where the kernel gives one): its pid cannot name a later process.
    UniqueFd process;
    bool processEnded = false; // it had ended when the change was read
    ObjectKey folder;    // the folder holding `name`
    std::string name;    // "." for a change of the folder itself
    ObjectKey object;    // the changed object itself
    ObjectKey newFolder; // a rename: where it went
    std::string newName;
    uint32_t bytes = 0;  // the size of its record in the kernel's queue
};

// The kernel's change notification for whole file systems, with the
// process behind each change. Needs the right to administer the system and
// a kernel that names renamed and made objects (Linux 5.17). A thread of
// its own does nothing but move what the kernel reports into memory, so
// the kernel's queue stays short (the kernel merges a change into one of
// the same object still waiting there) and bounded (the kernel's own limit
// on waiting changes, then an overflow); what waits in memory is bounded
// too, in changes, each holding a process handle: past it the thread
// leaves the changes in the kernel's queue.
class FileSystemNotifier {
public:
    // `wake` ends a wait in Read.
    explicit FileSystemNotifier(const WakeUp& wake);
    ~FileSystemNotifier();
    FileSystemNotifier(const FileSystemNotifier&) = delete;
    FileSystemNotifier& operator=(const FileSystemNotifier&) = delete;

    // False when the kernel or the rights do not allow it; errno tells.
    bool IsOpen() const { return m_fd >= 0 && m_wake.IsOpen() && m_drained >= 0; }
    // Reports every change on the file system the open folder `folderFd`
    // lies on; false with errno set when the file system refuses.
    bool MarkFileSystem(int folderFd);

    // Waits up to `timeoutMs` (-1: no limit) until changes are reported
    // (Ready), reading nothing.
    WakeUp::Wait Wait(int timeoutMs) const { return m_wake.WaitReadable(m_drained, timeoutMs); }
    // Appends what is reported already, without waiting, also once the
    // wait is ended for good (Ready; Timeout when nothing was);
    // `overflowed` is set when changes were lost.
    WakeUp::Wait ReadQueued(std::vector<FileSystemChange>& changes, bool& overflowed);
    // The bytes of records waiting, in memory and in the kernel's queue.
    size_t QueuedBytes() const;

private:
    void Drain();
    // Reads what the kernel holds into memory; false on a failed read.
    bool ReadKernel(std::unique_lock<std::mutex>& lock);

    int m_fd = -1;
    const WakeUp& m_wake;
    int m_drained = -1; // an eventfd: something was moved into memory
    WakeUp m_stopDraining;

    mutable std::mutex m_mutex;
    std::condition_variable m_taken; // the reader took what waited
    struct Held {
        std::vector<char> records; // whole records, as one read gave them
        size_t changes;
    };
    std::deque<Held> m_waiting;
    size_t m_waitingBytes = 0;
    size_t m_waitingChanges = 0;
    const size_t m_mostWaiting;
    std::vector<char> m_readBuffer;
    bool m_failed = false;
    std::thread m_drainer;
};

} // namespace platform
