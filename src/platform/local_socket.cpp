/*
 * Sets up and uses local stream sockets. LocalListener binds a socket file any user may connect to
 * and removes it on destruction when listening; ConnectTrusted connects only when the socket file,
 * its folder and the listening process are all root's. SendAll and ReceiveExactly move bytes
 * without blocking, waiting with poll until a shared deadline.
 */
#include "platform/local_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

bool AddressOf(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    // The path must leave room for the terminating zero that the zeroed address supplies.
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

bool OwnedByRootAlone(const struct stat& st)
{
    return st.st_uid == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

LocalListener::LocalListener(std::string path) : m_path(std::move(path))
{
    sockaddr_un address;
    if (!AddressOf(m_path, address))
        return;
    struct stat st;
    // lstat sees a link itself, so only an actual socket is removed; anything else is refused with
    // EEXIST.
    if (::lstat(m_path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            errno = EEXIST;
            return;
        }
        ::unlink(m_path.c_str());
    }
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.IsOpen() || ::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return;
    // 0666 lets every local user connect; on failure the file just bound is removed.
    if (::chmod(m_path.c_str(), 0666) != 0 || ::listen(fd.Get(), 64) != 0) {
        ::unlink(m_path.c_str());
        return;
    }
    m_fd = std::move(fd);
}

LocalListener::~LocalListener()
{
    if (m_fd.IsOpen())
        ::unlink(m_path.c_str());
}

UniqueFd LocalListener::Accept() const
{
    // The listener is non-blocking, so with no waiting client accept4 fails; the accepted socket
    // does not inherit that flag.
    return UniqueFd(::accept4(m_fd.Get(), nullptr, nullptr, SOCK_CLOEXEC));
}

bool PeerOf(int fd, PeerCredentials& peer)
{
    ucred credentials {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    peer = {credentials.pid, credentials.uid, credentials.gid};
    return true;
}

UniqueFd ConnectTrusted(const std::string& path)
{
    sockaddr_un address;
    if (!AddressOf(path, address))
        return {};
    struct stat socketStat;
    struct stat folderStat;
    // The folder keeps its trailing "/": "/run/x.sock" gives "/run/"; a path without "/" gives "",
    // which stat refuses, ending in EPERM.
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    if (::lstat(path.c_str(), &socketStat) != 0)
        return {};
    if (::stat(folder.c_str(), &folderStat) != 0 || !S_ISSOCK(socketStat.st_mode) || socketStat.st_uid != 0
        || !OwnedByRootAlone(folderStat)) {
        errno = EPERM;
        return {};
    }
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    PeerCredentials peer;
    if (!fd.IsOpen() || ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return {};
    // The file checks do not show who listens; the peer credentials show the listener is root's.
    if (!PeerOf(fd.Get(), peer) || peer.uid != 0) {
        errno = EPERM;
        return {};
    }
    return fd;
}

namespace {

// Waits until `fd` is ready for `events` or the deadline passes.
bool WaitFor(int fd, short events, Deadline deadline)
{
    for (;;) {
        // Recomputed each round, so a poll cut short by a signal does not stretch the wait; with
        // 90 s left it waits 60 s, then 30 s.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd one {fd, events, 0};
        const int ready = ::poll(&one, 1, static_cast<int>(std::min<int64_t>(left.count(), 60000)));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

} // namespace

bool SendAll(int fd, std::string_view bytes, Deadline deadline)
{
    while (!bytes.empty()) {
        if (!WaitFor(fd, POLLOUT, deadline))
            return false;
        // MSG_NOSIGNAL turns a closed peer into EPIPE instead of SIGPIPE.
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
}

bool ReceiveExactly(int fd, char* into, size_t count, Deadline deadline)
{
    while (count > 0) {
        if (!WaitFor(fd, POLLIN, deadline))
            return false;
        const ssize_t got = ::recv(fd, into, count, MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // 0 means the peer closed before `count` bytes came; what arrived stays in `into`.
        if (got <= 0)
            return false;
        into += got;
        count -= static_cast<size_t>(got);
    }
    return true;
}

} // namespace platform
