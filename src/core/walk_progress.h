#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

// What a search worker has seen so far, read by the page's status timer
// while the worker writes it.
class WalkProgress {
public:
    std::atomic<int64_t> m_folders {0};
    std::atomic<int64_t> m_files {0};

    // The path is made by `makeCurrent` only when read, on the reader's
    // thread: a walk passes far more than anyone reads.
    void SetCurrent(std::function<std::string()> makeCurrent)
    {
        std::lock_guard lock(m_mutex);
        m_makeCurrent = std::move(makeCurrent);
    }
    std::string Current() const
    {
        std::lock_guard lock(m_mutex);
        return m_makeCurrent ? m_makeCurrent() : std::string();
    }
    void Reset()
    {
        m_folders = 0;
        m_files = 0;
        SetCurrent(nullptr);
    }

private:
    mutable std::mutex m_mutex;
    std::function<std::string()> m_makeCurrent;
};
