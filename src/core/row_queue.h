#pragma once

#include "core/result_row.h"

#include <chrono>
#include <mutex>
#include <vector>

// Hands rows from a worker to the user-interface thread in batches: the
// worker locks once per batch, the user-interface thread takes everything
// waiting at once.
class RowQueue {
public:
    void Push(std::vector<ResultRow>& batch);
    std::vector<ResultRow> Take();

private:
    std::mutex m_mutex;
    std::vector<ResultRow> m_rows;
};

// The worker's end of a RowQueue: gathers rows and passes them on when
// enough are waiting or they have waited long enough.
class RowSink {
public:
    explicit RowSink(RowQueue& queue) : m_queue(queue) {}
    ~RowSink() { Flush(); }

    void Add(ResultRow&& row);
    // Passes on what waits if it has waited a while; cheap to call often.
    void FlushIfDue();
    void Flush();

private:
    static constexpr size_t kBatchRows = 512;
    static constexpr std::chrono::milliseconds kMaxWait {25};

    RowQueue& m_queue;
    std::vector<ResultRow> m_batch;
    std::chrono::steady_clock::time_point m_firstWaiting;
};
