#pragma once

#include <atomic>
#include <functional>
#include <thread>

// The one background job of a page. The job polls the stop flag it is
// given; Stop raises the flag and waits for the job to return, so nothing
// of a stopped run, and nothing of the job once its page is destroyed,
// touches the page again.
class PageWorker {
public:
    using Job = std::function<void(const std::atomic<bool>& stop)>;

    PageWorker() = default;
    PageWorker(const PageWorker&) = delete;
    PageWorker& operator=(const PageWorker&) = delete;
    ~PageWorker() { Stop(); }

    // Starts `job` on its own thread; false, and nothing started, while a
    // job still runs.
    bool Start(Job job);
    void Stop();
    bool IsRunning() const { return m_bRunning.load(); }

private:
    std::thread m_thread;
    std::atomic<bool> m_bStop {false};
    std::atomic<bool> m_bRunning {false};
};
