/*
 * Runs one job at a time on its own thread; Stop raises the shared flag and joins.
 */
#include "common/page_worker.h"

bool PageWorker::Start(Job job)
{
    if (m_bRunning.load())
        return false;
    // A finished run's thread must be joined before m_thread is reassigned, because assigning over
    // a joinable std::thread calls terminate.
    if (m_thread.joinable())
        m_thread.join();
    m_bStop = false;
    m_bRunning = true;
    m_thread = std::thread([this, job = std::move(job)] {
        job(m_bStop);
        m_bRunning = false;
    });
    return true;
}

void PageWorker::Stop()
{
    m_bStop = true;
    if (m_thread.joinable())
        m_thread.join();
    m_bRunning = false;
}
