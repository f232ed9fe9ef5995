#include "ui/row_feed.h"

namespace {

// Under load, the list takes rows at most this often: a batch at a time
// instead of a row per wake-up keeps the window smooth (inserting at the
// top of a long list costs the same for one row as for many), and well
// under a frame, so a change is listed within milliseconds.
constexpr int kMinimumGapMs = 2;

} // namespace

RowFeed::RowFeed(Arrived arrived, std::function<void()> finished)
    : m_arrived(std::move(arrived)), m_finished(std::move(finished))
{
    m_later.setSingleShot(true);
    QObject::connect(&m_later, &QTimer::timeout, [this] { Drain(); });
    m_sinceDrain.start();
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
    queue->SetWakeUp([this] { QMetaObject::invokeMethod(&m_later, [this] { WakeUp(); }, Qt::QueuedConnection); });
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

void RowFeed::WakeUp()
{
    const qint64 since = m_sinceDrain.elapsed();
    if (since >= kMinimumGapMs)
        Drain();
    else if (!m_later.isActive())
        m_later.start(static_cast<int>(kMinimumGapMs - since));
}

void RowFeed::Drain()
{
    // A box shown from `m_arrived` runs an event loop that may bring the
    // next wake-up: the delivery running takes those rows after it.
    if (m_delivering || !m_queue)
        return;
    m_delivering = true;
    m_later.stop();
    bool finished = false;
    // At least once, also without rows: a nudge brings news beside them.
    for (bool first = true; m_queue; first = false) {
        std::vector<std::vector<ResultRow>> batches = m_queue->TakeBatches(&finished);
        if (batches.empty() && !first)
            break;
        if (batches.empty())
            m_arrived({});
        for (std::vector<ResultRow>& batch : batches) {
            if (!m_queue)
                break; // stopped from `m_arrived`: nothing more of this run
            m_arrived(std::exchange(batch, {})); // each batch freed once delivered
        }
    }
    m_delivering = false;
    m_sinceDrain.restart();
    if (finished && m_queue) {
        Stop();
        m_finished();
    }
}
