/*
 * Wraps a non-blocking inotify instance and adds one watch per open folder, naming the folder by
 * its /proc/self/fd path. Read waits on the shared WakeUp for the descriptor to become readable,
 * so that another thread can end the wait. It then calls ReadQueued, which turns one read of up to
 * 64 KiB into RawChange records, each keeping its byte size. QueuedBytes reports what is still
 * pending through FIONREAD.
 */
#include "platform/change_notifier.h"

#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

ChangeNotifier::ChangeNotifier(const WakeUp& wake) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), m_wake(wake)
{
}

ChangeNotifier::~ChangeNotifier()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int ChangeNotifier::Watch(int folderFd)
{
    // Reads are not changes; links are never followed into.
    constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM
        | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;
    // The folder as its descriptor names it: no long path is built.
    const std::string path = "/proc/self/fd/" + std::to_string(folderFd);
    return ::inotify_add_watch(m_fd, path.c_str(), kMask);
}

void ChangeNotifier::Unwatch(int watch)
{
    ::inotify_rm_watch(m_fd, watch);
}

WakeUp::Wait ChangeNotifier::Read(std::vector<RawChange>& changes, int timeoutMs)
{
    const WakeUp::Wait wait = m_wake.WaitReadable(m_fd, timeoutMs);
    return wait == WakeUp::Wait::Ready ? ReadQueued(changes) : wait;
}

WakeUp::Wait ChangeNotifier::ReadQueued(std::vector<RawChange>& changes)
{
    alignas(inotify_event) char buffer[64 * 1024];
    const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
    // With a non-blocking descriptor, EAGAIN means nothing is queued; it and an interrupted read
    // are both reported as Timeout.
    if (length < 0)
        return errno == EAGAIN || errno == EINTR ? WakeUp::Wait::Timeout : WakeUp::Wait::Failed;
    // Records vary in length: a fixed header followed by len bytes of null-padded name, so a
    // 16-byte header with len 16 moves the offset by 32.
    for (ssize_t offset = 0; offset < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
        changes.push_back({event->wd, event->mask, event->cookie, event->len ? std::string(event->name) : std::string(),
                           static_cast<uint32_t>(sizeof(inotify_event) + event->len)});
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    return WakeUp::Wait::Ready;
}

size_t ChangeNotifier::QueuedBytes() const
{
    int bytes = 0;
    // A failed ioctl or a count that is not positive reads as 0.
    return ::ioctl(m_fd, FIONREAD, &bytes) == 0 && bytes > 0 ? static_cast<size_t>(bytes) : 0;
}

} // namespace platform
