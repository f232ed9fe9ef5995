#pragma once

#include "platform/http_client.h"

#include <QObject>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// One download on a thread of its own, after a delay, whose result is
// handed to `done` on the thread of `context`. Destroying it cancels the
// wait or the transfer at once and waits for the thread: nothing of it
// reaches `done` afterwards.
class DelayedFetch {
public:
    using Done = std::function<void(int downloaded, const std::string& text)>;

    DelayedFetch(QObject* context, int delayMs, std::string url, Done done);
    ~DelayedFetch();
    DelayedFetch(const DelayedFetch&) = delete;
    DelayedFetch& operator=(const DelayedFetch&) = delete;

private:
    void Run(QObject* context, int delayMs, const std::string& url, const Done& done);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_cancelled = false;
    platform::HttpClient m_client;
    std::thread m_thread;
};
