#include "platform/change_notifier.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

ChangeNotifier::ChangeNotifier()
    : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), m_wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

ChangeNotifier::~ChangeNotifier()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_wake >= 0)
        ::close(m_wake);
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

ChangeNotifier::Wait ChangeNotifier::Read(std::vector<RawChange>& changes, int timeoutMs)
{
    pollfd fds[2] = {{m_wake, POLLIN, 0}, {m_fd, POLLIN, 0}};
    int ready;
    while ((ready = ::poll(fds, 2, timeoutMs)) < 0 && errno == EINTR) {
    }
    if (ready < 0)
        return Wait::Failed;
    if (fds[0].revents)
        return Wait::Interrupted;
    if (ready == 0)
        return Wait::Timeout;
    alignas(inotify_event) char buffer[64 * 1024];
    const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
    if (length < 0)
        return errno == EAGAIN || errno == EINTR ? Wait::Timeout : Wait::Failed;
    for (ssize_t offset = 0; offset < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
        changes.push_back({event->wd, event->mask, event->cookie, event->len ? std::string(event->name) : std::string()});
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    return Wait::Changes;
}

void ChangeNotifier::Interrupt()
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof one);
}

} // namespace platform
