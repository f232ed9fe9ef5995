#pragma once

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
};

// The kernel's change notification for a set of folders, one watch each.
class ChangeNotifier {
public:
    ChangeNotifier();
    ~ChangeNotifier();
    ChangeNotifier(const ChangeNotifier&) = delete;
    ChangeNotifier& operator=(const ChangeNotifier&) = delete;

    bool IsOpen() const { return m_fd >= 0 && m_wake >= 0; }
    // Watches the open folder `folderFd`; the watch id, or -1 with errno
    // set (ENOSPC: the system's limit of watches is reached).
    int Watch(int folderFd);
    void Unwatch(int watch);

    enum class Wait { Changes, Timeout, Interrupted, Failed };
    // Waits up to `timeoutMs` (-1: no limit) and appends what was reported.
    Wait Read(std::vector<RawChange>& changes, int timeoutMs);
    // Makes Read return Interrupted at once, now and from then on; safe
    // from any thread.
    void Interrupt();

private:
    int m_fd = -1;
    int m_wake = -1;
};

} // namespace platform
