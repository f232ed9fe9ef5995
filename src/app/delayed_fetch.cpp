/*
 * Runs one download on its own thread after a delay and posts the result, through a queued call,
 * to `context`'s thread. One mutex guards the cancel flag shared by the destructor and the thread.
 */
#include "app/delayed_fetch.h"

#include "core/document_fetch.h"

// The thread starts in the initializer list; `m_thread` is declared last, so every member it uses
// is already constructed.
DelayedFetch::DelayedFetch(QObject* context, int delayMs, std::string url, Done done)
    : m_thread([this, context, delayMs, url = std::move(url), done = std::move(done)] {
          Run(context, delayMs, url, done);
      })
{
}

DelayedFetch::~DelayedFetch()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock so the wait's predicate cannot miss it.
        m_cancelled = true;
    }
    m_wake.notify_all();
    // Cancels a transfer already under way, so join does not wait for the download to end.
    m_client.Cancel();
    m_thread.join();
}

void DelayedFetch::Run(QObject* context, int delayMs, const std::string& url, const Done& done)
{
    {
        std::unique_lock lock(m_mutex);
        // The predicate returns true only on cancellation, which skips the download entirely; a
        // timeout falls through to it.
        if (m_wake.wait_for(lock, std::chrono::milliseconds(delayMs), [this] { return m_cancelled; }))
            return;
    }
    std::string text;
    const int downloaded = DownloadDocument(url, text, m_client);
    // Checking and posting under the lock means a destructor that has already set the flag
    // prevents the post.
    std::lock_guard lock(m_mutex);
    if (!m_cancelled)
        QMetaObject::invokeMethod(context, [done, downloaded, text] { done(downloaded, text); }, Qt::QueuedConnection);
}
