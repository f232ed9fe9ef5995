#pragma once

#include "index/live_index.h"
#include "platform/wake_up.h"

#include <atomic>
#include <string>

// Answers size/time searches from `index` on the Unix socket `socketPath`
// until `stop` or `wake` is raised. Each client is answered on a thread of
// its own (a few at once; more wait) with only what it could list itself:
// rows in folders its account cannot read and search are left out. A
// request too long, malformed or slow, or a client that stops reading,
// ends that client alone. False when the socket cannot be made.
bool ServeIndex(LiveIndex& index, const std::string& socketPath, const std::atomic<bool>& stop,
                const platform::WakeUp& wake);
