#pragma once

#include "core/result_row.h"
#include "core/row_queue.h"
#include "platform/wake_up.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <vector>

// How a command's job ended.
enum class JobEnd {
    Finished,   // by itself, or stopped and then returned in time
    Stopped,    // SIGINT, SIGTERM or SIGHUP came; the job returned in time
    LeftBehind, // stopped, and still stuck (in the kernel, on a hung mount)
};

// Runs `job` on a thread of its own and hands its rows to `take` on this
// thread as they come. SIGINT, SIGTERM or SIGHUP (a dropped session) raise
// the job's stop flag and `wake`; the job then has a moment (kGrace) to
// return, renewed with each batch of rows it still hands, and what it
// handed by then is taken. A job that does not return is left behind: the
// command writes what it has and ends with EndProcess, never waiting on
// the kernel.
using Job = std::function<void(const std::atomic<bool>& stop, RowSink& sink)>;
JobEnd RunJob(const Job& job, const std::function<void(std::vector<ResultRow>&&)>& take,
              platform::WakeUp* wake = nullptr);
inline constexpr std::chrono::milliseconds kGrace {500};

// Ends the process with `status` once its output is flushed, also with a
// job left behind (whose thread must not be waited for).
[[noreturn]] void EndProcess(int status);
