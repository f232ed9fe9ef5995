#pragma once

#include "core/result_row.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

// Hands rows from a worker to the user-interface thread in batches: the
// worker locks once per batch, the user-interface thread takes everything
// waiting at once. The taker is woken when rows come to an empty queue and
// when the worker has finished, so it takes them at once, and under load
// once per batch it takes, not once per push.
class RowQueue {
public:
    using WakeUp = std::function<void()>;

    void Push(std::vector<ResultRow>& batch);
    // The worker's last word: no rows come after this.
    void Finish();
    // Wakes the taker without rows, for news the worker passes on beside
    // them.
    void Nudge();
    // Everything waiting, as the worker's batches: each keeps its size, so
    // no large block is made and left behind on either side. `finished`
    // tells whether the worker has finished (and so these are its last rows).
    std::vector<std::vector<ResultRow>> TakeBatches(bool* finished = nullptr);
    // Everything waiting, in one.
    std::vector<ResultRow> Take(bool* finished = nullptr);
    // Called, under the queue's lock, when the taker should come; an empty
    // function stops the calls, and once it returns none is running.
    void SetWakeUp(WakeUp wakeUp);

private:
    std::mutex m_mutex;
    std::vector<std::vector<ResultRow>> m_batches;
    bool m_finished = false;
    WakeUp m_wakeUp;
};

// The worker's end of a RowQueue: gathers rows and passes them on when
// enough are waiting or they have waited long enough.
class RowSink {
public:
    using Now = std::chrono::steady_clock::time_point (*)();
    // `now` tells how long rows have waited; tests give their own.
    explicit RowSink(RowQueue& queue, Now now = &std::chrono::steady_clock::now) : m_queue(queue), m_now(now) {}
    ~RowSink() { Flush(); }

    void Add(ResultRow&& row);
    // Passes on what waits, then `batch` whole.
    void AddBatch(std::vector<ResultRow>&& batch);
    // Passes on what waits and wakes the taker, also when nothing waits.
    void Nudge();
    // Passes on what waits if it has waited a while; cheap to call often.
    void FlushIfDue();
    void Flush();

private:
    static constexpr size_t kBatchRows = 512;
    static constexpr std::chrono::milliseconds kMaxWait {25};

    RowQueue& m_queue;
    Now m_now;
    std::vector<ResultRow> m_batch;
    std::chrono::steady_clock::time_point m_firstWaiting;
};
