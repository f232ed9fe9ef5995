#pragma once

#include "platform/unique_fd.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

// A service's Unix socket on this machine, and its clients.

namespace platform {

// Listens at `path` (a socket left there by an earlier run is replaced;
// anything else there is refused), which every account may connect to;
// the socket goes when the listener does.
class LocalListener {
public:
    explicit LocalListener(std::string path);
    ~LocalListener();
    LocalListener(const LocalListener&) = delete;
    LocalListener& operator=(const LocalListener&) = delete;

    bool IsOpen() const { return m_fd.IsOpen(); }
    int Fd() const { return m_fd.Get(); }
    // The next client waiting; closed when none waits.
    UniqueFd Accept() const;

private:
    std::string m_path;
    UniqueFd m_fd;
};

// Who is at the other end, as the kernel says.
struct PeerCredentials {
    int pid = 0;
    uint32_t uid = 0;
    uint32_t gid = 0;
};
bool PeerOf(int fd, PeerCredentials& peer);

// Connects to the service at `path`, trusted only when the socket, the
// folder holding it and its peer all belong to root and nobody else may
// change that folder: a socket another account put there could feed root
// what it likes. Closed when there is none or it is not trusted (errno:
// ENOENT, EPERM).
UniqueFd ConnectTrusted(const std::string& path);

// By when a whole exchange must be done: a peer that stops, or trickles a
// byte at a time, never holds the other end longer.
using Deadline = std::chrono::steady_clock::time_point;
// Sends all of `bytes`; false when the peer went or the deadline passed.
bool SendAll(int fd, std::string_view bytes, Deadline deadline);
// Receives exactly `count` bytes into `into`; false on an end or a failure
// before.
bool ReceiveExactly(int fd, char* into, size_t count, Deadline deadline);

} // namespace platform
