#include "ui/row_feed.h"

namespace {

constexpr int kDrainIntervalMs = 30;

} // namespace

RowFeed::RowFeed(Arrived arrived, std::function<void()> finished)
    : m_arrived(std::move(arrived)), m_finished(std::move(finished))
{
    m_drainTimer.setInterval(kDrainIntervalMs);
    QObject::connect(&m_drainTimer, &QTimer::timeout, [this] { Drain(); });
}

RowFeed::~RowFeed()
{
    m_worker.Stop();
}

bool RowFeed::Start(Job job)
{
    if (IsRunning())
        return false;
    auto queue = std::make_shared<RowQueue>();
    if (!m_worker.Start([queue, job = std::move(job)](const std::atomic<bool>& stop) {
            RowSink sink(*queue);
            job(stop, sink);
        }))
        return false;
    m_queue = std::move(queue);
    m_drainTimer.start();
    return true;
}

void RowFeed::Stop()
{
    m_worker.Stop();
    m_drainTimer.stop();
    if (const std::shared_ptr<RowQueue> queue = std::exchange(m_queue, nullptr))
        m_arrived(queue->Take());
}

void RowFeed::Drain()
{
    // A timer never fires again while its handler runs, so a box shown
    // from `m_arrived` cannot bring the next batch in.
    if (!m_queue)
        return;
    // Read before taking: once the job has ended, every row it found is queued.
    const bool ended = !m_worker.IsRunning();
    m_arrived(m_queue->Take());
    if (ended && m_queue) {
        Stop();
        m_finished();
    }
}
