#include "cli/job_runner.h"

#include <condition_variable>
#include <mutex>
#include <thread>

void RunJob(const std::function<void(RowSink&)>& job, const std::function<void(std::vector<ResultRow>&&)>& take)
{
    RowQueue queue;
    std::mutex mutex;
    std::condition_variable woken;
    bool called = false;
    queue.SetWakeUp([&] {
        std::lock_guard lock(mutex);
        called = true;
        woken.notify_one();
    });
    std::thread worker([&] {
        {
            RowSink sink(queue);
            job(sink);
        }
        queue.Finish();
    });
    for (bool finished = false; !finished;) {
        {
            std::unique_lock lock(mutex);
            woken.wait(lock, [&] { return called; });
            called = false;
        }
        take(queue.Take(&finished));
    }
    worker.join();
    queue.SetWakeUp({});
}
