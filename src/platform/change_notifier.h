#pragma once

#include "platform/wake_up.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// One change the kernel reported (an inotify event).
struct RawChange {
    int watch;        // which watched folder
    uint32_t mask;    // IN_CREATE, IN_MOVED_FROM ...
    uint32_t cookie;  // pairs the two halves of a rename
    std::string name; // within that folder; empty for the folder itself
    uint32_t bytes;   // the size of its record in the kernel's queue
};

// The kernel's change notification for a set of folders, one watch each.
class ChangeNotifier {
public:
    // `wake` ends a wait in Read.
    explicit ChangeNotifier(const WakeUp& wake);
    ~ChangeNotifier();
    ChangeNotifier(const ChangeNotifier&) = delete;
    ChangeNotifier& operator=(const ChangeNotifier&) = delete;

    bool IsOpen() const { return m_fd >= 0 && m_wake.IsOpen(); }
    // Watches the open folder `folderFd`; the watch id, or -1 with errno
    // set (ENOSPC: the system's limit of watches is reached).
    int Watch(int folderFd);
    void Unwatch(int watch);

    // Waits up to `timeoutMs` (-1: no limit) and appends what was reported
    // (Ready).
    WakeUp::Wait Read(std::vector<RawChange>& changes, int timeoutMs);
    // Waits as Read does, reading nothing.
    WakeUp::Wait Wait(int timeoutMs) const { return m_wake.WaitReadable(m_fd, timeoutMs); }
    // Appends what is reported already, without waiting, also once the
    // wait is ended for good (Ready; Timeout when nothing was).
    WakeUp::Wait ReadQueued(std::vector<RawChange>& changes);
    // The bytes of records waiting in the kernel's queue now.
    size_t QueuedBytes() const;

private:
    int m_fd = -1;
    const WakeUp& m_wake;
};

} // namespace platform
