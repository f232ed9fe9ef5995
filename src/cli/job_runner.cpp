#include "cli/job_runner.h"

#include "platform/stop_signals.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// What the job's thread shares with this one; outlives this call when the
// job is left behind.
struct Run {
    RowQueue queue;
    std::atomic<bool> stop {false};
    std::mutex mutex;
    std::condition_variable woken;
    bool called = false; // rows came, the job finished, or a signal
};

} // namespace

JobEnd RunJob(const Job& job, const std::function<void(std::vector<ResultRow>&&)>& take,
              platform::WakeUp* wake)
{
    // Held back in every thread from here on: one thread waits for them.
    platform::HoldStopSignals();
    auto run = std::make_shared<Run>();
    const auto callTaker = [run] {
        std::lock_guard lock(run->mutex);
        run->called = true;
        run->woken.notify_one();
    };
    run->queue.SetWakeUp(callTaker);
    std::thread worker([run, job] {
        {
            RowSink sink(run->queue);
            job(run->stop, sink);
        }
        run->queue.Finish();
    });
    std::atomic<bool> over {false};
    std::thread signals([&] {
        platform::WaitForStopSignal();
        if (over)
            return; // the one this call sent itself
        run->stop = true;
        if (wake)
            wake->Raise();
        callTaker();
    });

    bool finished = false;
    std::optional<std::chrono::steady_clock::time_point> giveUp;
    while (!finished) {
        {
            std::unique_lock lock(run->mutex);
            const auto called = [&] { return run->called; };
            if (giveUp)
                run->woken.wait_until(lock, *giveUp, called);
            else
                run->woken.wait(lock, called);
            run->called = false;
        }
        std::vector<ResultRow> rows = run->queue.Take(&finished);
        // The moment counts from the last rows handed: a job still passing
        // on what it had (a watch its queued changes) is not stuck.
        if (run->stop && (!giveUp || !rows.empty()))
            giveUp = std::chrono::steady_clock::now() + kGrace;
        take(std::move(rows));
        if (!finished && giveUp && std::chrono::steady_clock::now() >= *giveUp)
            break;
    }
    over = true;
    if (!run->stop)
        platform::SendStopSignal(); // ends the waiting thread
    signals.join();
    if (!finished) {
        worker.detach();
        return JobEnd::LeftBehind;
    }
    worker.join();
    run->queue.SetWakeUp({});
    return run->stop ? JobEnd::Stopped : JobEnd::Finished;
}

void EndProcess(int status)
{
    std::fflush(nullptr);
    std::_Exit(status);
}
