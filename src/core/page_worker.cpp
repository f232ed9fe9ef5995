/*
 * Runs one job at a time on a thread that shares a Run with the worker. Stop raises its flag,
 * waits up to kGrace for the ended signal, then joins or detaches the thread.
 */
#include "core/page_worker.h"

bool PageWorker::Start(Job job)
{
    if (IsRunning())
        return false;
    // Joins or detaches an earlier, ended job, so m_thread is free for the new one.
    Stop();
    auto run = std::make_shared<Run>();
    m_run = run;
    m_thread = std::thread([run, job = std::move(job)] {
        job(run->stop);
        std::lock_guard lock(run->mutex);
        run->ended = true;
        run->endedSignal.notify_all();
    });
    return true;
}

void PageWorker::Stop()
{
    if (!m_run)
        return;
    m_run->stop = true;
    bool ended;
    {
        std::unique_lock lock(m_run->mutex);
        ended = m_run->endedSignal.wait_for(lock, kGrace, [this] { return m_run->ended.load(); });
    }
    if (ended)
        m_thread.join();
    else
        m_thread.detach(); // it holds its own Run and ends by itself
    m_run.reset();
}
