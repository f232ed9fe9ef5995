#include "core/row_queue.h"

void RowQueue::Push(std::vector<ResultRow>& batch)
{
    std::lock_guard lock(m_mutex);
    if (m_rows.empty()) {
        m_rows.swap(batch);
        if (m_wakeUp && !m_rows.empty())
            m_wakeUp();
    } else {
        m_rows.insert(m_rows.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
        batch.clear();
    }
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

std::vector<ResultRow> RowQueue::Take(bool* finished)
{
    std::vector<ResultRow> rows;
    std::lock_guard lock(m_mutex);
    rows.swap(m_rows);
    if (finished)
        *finished = m_finished;
    return rows;
}

void RowQueue::SetWakeUp(WakeUp wakeUp)
{
    std::lock_guard lock(m_mutex);
    m_wakeUp = std::move(wakeUp);
}

void RowSink::Add(ResultRow&& row)
{
    if (m_batch.empty())
        m_firstWaiting = std::chrono::steady_clock::now();
    m_batch.push_back(std::move(row));
    if (m_batch.size() >= kBatchRows)
        Flush();
}

void RowSink::FlushIfDue()
{
    if (!m_batch.empty() && std::chrono::steady_clock::now() - m_firstWaiting >= kMaxWait)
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
