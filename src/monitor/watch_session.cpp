/*
 * Numbers, filters and logs the rows of one folder watch. Change and RestartNumbering store their
 * request under the mutex and raise m_changed. Keep runs as the tree's row filter on the watching
 * thread and takes the request into m_inUse at the next row.
 */
#include "monitor/watch_session.h"

#include <utility>

WatchSession::WatchSession(std::string folder, WatchBackend backend, bool fingerprints, Settings settings,
                           std::string logFolder, Clock& clock)
    : m_folder(std::move(folder))
    , m_backend(backend)
    , m_fingerprints(fingerprints)
    , m_clock(clock)
    , m_log(std::move(logFolder), clock)
    , m_settings(std::move(settings))
{
}

void WatchSession::Change(const Settings& settings)
{
    std::lock_guard lock(m_mutex);
    m_settings = settings;
    m_changed = true;
}

void WatchSession::RestartNumbering()
{
    std::lock_guard lock(m_mutex);
    m_restart = true;
    m_changed = true;
}

void WatchSession::Watch(const platform::WakeUp& wake, RowSink& sink, const WatchedTree::Notify& notify,
                         const std::atomic<bool>& stop)
{
    WatchFolderTree(m_folder, m_backend, wake, sink, notify, m_clock, stop,
                    [this](ResultRow& row) { return Keep(row); }, m_fingerprints);
}

bool WatchSession::Keep(ResultRow& row)
{
    // The flag is cleared before the lock is taken: a Change made after this copy raises it again
    // and is taken at the following row, not lost.
    if (m_changed.exchange(false)) {
        std::lock_guard lock(m_mutex);
        m_inUse = m_settings;
        if (std::exchange(m_restart, false))
            m_numbering.Reset();
    }
    // Rows Take refuses are neither logged nor handed on.
    if (!m_numbering.Take(row, m_folder))
        return false;
    if (m_inUse.log) {
        // Made when first needed: a log that is never written leaves no folder.
        if (!std::exchange(m_logFolderMade, true))
            m_log.MakeFolder();
        m_log.Write(ChangeLogLine(row), true, true);
    }
    // With auto-clear, row 10001 is logged and kept, then numbering restarts so the next row kept
    // is 1.
    if (m_inUse.autoClear && ClearsList(row))
        m_numbering.Reset();
    return true;
}
