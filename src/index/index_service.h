#pragma once

#include "index/live_index.h"
#include "platform/wake_up.h"

#include <atomic>
#include <string>

// Clients answered at once; more are told at once that the index cannot
// answer, and walk.
constexpr size_t kMostIndexClients = 8;

// Answers size/time searches from `index` on the Unix socket `socketPath`
// until `stop` or `wake` is raised. Each client is answered on a thread of
// its own (kMostIndexClients at once) with only what it could list itself:
// rows in folders its account cannot read and search are left out. A
// request too long, malformed or slow, or a client that stops reading,
// ends that client alone. False when the socket cannot be made.
bool ServeIndex(LiveIndex& index, const std::string& socketPath, const std::atomic<bool>& stop,
                const platform::WakeUp& wake);
