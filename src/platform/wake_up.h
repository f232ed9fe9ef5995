#pragma once

namespace platform {

// A signal another thread raises to end a wait on the kernel at once, and
// for good: once raised, every later wait ends too.
class WakeUp {
public:
    WakeUp();
    ~WakeUp();
    WakeUp(const WakeUp&) = delete;
    WakeUp& operator=(const WakeUp&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // Safe from any thread.
    void Raise();

    enum class Wait { Ready, Timeout, Interrupted, Failed };
    // Waits up to `timeoutMs` (-1: no limit) until `fd` can be read or the
    // signal is raised.
    Wait WaitReadable(int fd, int timeoutMs) const;

private:
    int m_fd = -1;
};

} // namespace platform
