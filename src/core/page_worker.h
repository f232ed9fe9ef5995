#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// The one background job of a page. The job polls the stop flag it is
// given. Stop raises the flag and gives the job a moment to return; a job
// that does not (stuck in the kernel on a hung mount) is left to end on
// its own, so the user-interface thread never waits on the kernel. The job
// must therefore own what it uses (its rows' queue, its progress record),
// never the page: what it does after Stop reaches nobody.
class PageWorker {
public:
    using Job = std::function<void(const std::atomic<bool>& stop)>;
    // How long Stop waits for a job that is told to stop.
    static constexpr std::chrono::milliseconds kGrace {50};

    PageWorker() = default;
    PageWorker(const PageWorker&) = delete;
    PageWorker& operator=(const PageWorker&) = delete;
    ~PageWorker() { Stop(); }

    // Starts `job` on its own thread; false, and nothing started, while a
    // job still runs.
    bool Start(Job job);
    // Returns once the job has returned, or after kGrace with the job left
    // behind. Either way the worker is idle afterwards.
    void Stop();
    bool IsRunning() const { return m_run && !m_run->ended.load(); }

private:
    // What the job's thread shares with the worker; outlives the worker
    // when the job is left behind.
    struct Run {
        std::atomic<bool> stop {false};
        std::atomic<bool> ended {false};
        std::mutex mutex;
        std::condition_variable endedSignal;
    };

    std::shared_ptr<Run> m_run;
    std::thread m_thread;
};
