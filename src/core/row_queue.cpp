/*
 * RowSink gathers a worker's rows and pushes them to RowQueue once 512 rows wait, once the oldest
 * has waited 25 ms, or on Flush. RowQueue keeps the batches under its mutex and wakes the taker,
 * who swaps them all out at once.
 */
#include "core/row_queue.h"

void RowQueue::Push(std::vector<ResultRow>& batch)
{
    if (batch.empty())
        return;
    std::lock_guard lock(m_mutex);
    const bool wasEmpty = m_batches.empty();
    m_batches.push_back(std::move(batch));
    // Leaves the caller's vector empty and ready to refill; a moved-from vector is not promised to
    // be empty.
    batch = {};
    // Only a push to an empty queue wakes the taker; a taker already due takes later batches with
    // it.
    if (m_wakeUp && wasEmpty)
        m_wakeUp();
}

void RowQueue::Finish()
{
    std::lock_guard lock(m_mutex);
    m_finished = true;
    if (m_wakeUp)
        m_wakeUp();
}

void RowQueue::Nudge()
{
    std::lock_guard lock(m_mutex);
    if (m_wakeUp)
        m_wakeUp();
}

std::vector<std::vector<ResultRow>> RowQueue::TakeBatches(bool* finished)
{
    std::vector<std::vector<ResultRow>> batches;
    std::lock_guard lock(m_mutex);
    batches.swap(m_batches);
    if (finished)
        *finished = m_finished;
    return batches;
}

std::vector<ResultRow> RowQueue::Take(bool* finished)
{
    std::vector<std::vector<ResultRow>> batches = TakeBatches(finished);
    // A single batch is handed back as it is, without copying it into a new vector.
    if (batches.size() == 1)
        return std::move(batches.front());
    size_t count = 0;
    for (const std::vector<ResultRow>& batch : batches)
        count += batch.size();
    std::vector<ResultRow> rows;
    rows.reserve(count);
    for (std::vector<ResultRow>& batch : batches)
        rows.insert(rows.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
    return rows;
}

void RowQueue::SetWakeUp(WakeUp wakeUp)
{
    std::lock_guard lock(m_mutex);
    m_wakeUp = std::move(wakeUp);
}

void RowSink::Add(ResultRow&& row)
{
    // The wait is timed from a batch's first row, so FlushIfDue bounds how long any row waits.
    if (m_batch.empty())
        m_firstWaiting = m_now();
    m_batch.push_back(std::move(row));
    if (m_batch.size() >= kBatchRows)
        Flush();
}

void RowSink::AddBatch(std::vector<ResultRow>&& batch)
{
    Flush();
    m_queue.Push(batch);
}

void RowSink::FlushIfDue()
{
    if (!m_batch.empty() && m_now() - m_firstWaiting >= kMaxWait)
        Flush();
}

void RowSink::Flush()
{
    if (!m_batch.empty())
        m_queue.Push(m_batch);
}

void RowSink::Nudge()
{
    Flush();
    m_queue.Nudge();
}
