#include "ui/row_feed.h"

RowFeed::RowFeed(Arrived arrived, std::function<void()> finished)
    : m_arrived(std::move(arrived)), m_finished(std::move(finished))
{
}

RowFeed::~RowFeed()
{
    Detach();
}

bool RowFeed::Start(Job job)
{
    if (IsRunning())
        return false;
    auto queue = std::make_shared<RowQueue>();
    // Called on the job's thread: posts the drain to this thread.
    queue->SetWakeUp([this] { QMetaObject::invokeMethod(&m_wakeTarget, [this] { Drain(); }, Qt::QueuedConnection); });
    if (!m_worker.Start([queue, job = std::move(job)](const std::atomic<bool>& stop) {
            {
                RowSink sink(*queue);
                job(stop, sink);
            }
            queue->Finish();
        }))
        return false;
    m_queue = std::move(queue);
    return true;
}

void RowFeed::Stop()
{
    if (const std::shared_ptr<RowQueue> queue = Detach())
        m_arrived(queue->Take());
}

std::shared_ptr<RowQueue> RowFeed::Detach()
{
    m_worker.Stop();
    std::shared_ptr<RowQueue> queue = std::exchange(m_queue, nullptr);
    if (queue)
        queue->SetWakeUp({}); // a job left behind wakes nobody
    return queue;
}

void RowFeed::Drain()
{
    // A box shown from `m_arrived` runs an event loop that may bring the
    // next wake-up: the delivery running takes those rows after it.
    if (m_delivering || !m_queue)
        return;
    m_delivering = true;
    bool finished = false;
    // At least once, also without rows: a nudge brings news beside them.
    for (bool first = true; m_queue; first = false) {
        std::vector<ResultRow> rows = m_queue->Take(&finished);
        if (rows.empty() && !first)
            break;
        m_arrived(std::move(rows));
    }
    m_delivering = false;
    if (finished && m_queue) {
        Stop();
        m_finished();
    }
}
