/*
 * Wraps an eventfd that, once written, stays readable because nothing here reads it, so every
 * later WaitReadable returns Interrupted.
 */
#include "platform/wake_up.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace platform {

WakeUp::WakeUp() : m_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

WakeUp::~WakeUp()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void WakeUp::Raise()
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_fd, &one, sizeof one);
}

WakeUp::Wait WakeUp::WaitReadable(int fd, int timeoutMs) const
{
    pollfd fds[2] = {{m_fd, POLLIN, 0}, {fd, POLLIN, 0}};
    int ready;
    // EINTR restarts poll with the full timeout.
    while ((ready = ::poll(fds, 2, timeoutMs)) < 0 && errno == EINTR) {
    }
    if (ready < 0)
        return Wait::Failed;
    // The wake-up is checked first, so it wins over a ready fd.
    if (fds[0].revents)
        return Wait::Interrupted;
    return ready == 0 ? Wait::Timeout : Wait::Ready;
}

} // namespace platform
