#pragma once

#include "core/page_worker.h"
#include "core/row_queue.h"

#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

// Hands a page's background job's rows to the user-interface thread. It
// owns the job's thread (PageWorker) and the job's queue, and takes the
// queued rows as soon as the queue says they came. The rules it keeps:
// - rows reach `arrived` on this thread only, in the order found, one
//   batch at a time: a box shown from `arrived` cannot let the next batch
//   in through its event loop;
// - once the job has returned and its last rows are delivered, `finished`
//   runs, once;
// - after Stop returns nothing of that run arrives, also from a job left
//   behind (stuck in the kernel);
// - destroying it stops the job and delivers nothing more, so a page's
//   rows never reach a page being destroyed.
class RowFeed {
public:
    using Job = std::function<void(const std::atomic<bool>& stop, RowSink& sink)>;
    using Arrived = std::function<void(std::vector<ResultRow>&& rows)>;

    RowFeed(Arrived arrived, std::function<void()> finished);
    ~RowFeed();
    RowFeed(const RowFeed&) = delete;
    RowFeed& operator=(const RowFeed&) = delete;

    // Starts `job` with a queue of its own; false, and nothing started,
    // while a run is going on.
    bool Start(Job job);
    // Stops the job without waiting on one that does not answer (see
    // PageWorker) and delivers what it found so far; `finished` does not run.
    void Stop();
    // A job runs, or its last rows are still to be delivered.
    bool IsRunning() const { return m_queue != nullptr; }

private:
    // A wake-up from the queue: drains now, or a little later when the
    // last drain was just now.
    void WakeUp();
    void Drain();
    // Stops the job and unhooks its queue, which is given back.
    std::shared_ptr<RowQueue> Detach();

    Arrived m_arrived;
    std::function<void()> m_finished;
    PageWorker m_worker;
    std::shared_ptr<RowQueue> m_queue; // the running job's; a job left behind keeps its own
    QTimer m_later;            // the queue's wake-ups come to this thread through it, and wait here
    QElapsedTimer m_sinceDrain;
    bool m_delivering = false;
};
