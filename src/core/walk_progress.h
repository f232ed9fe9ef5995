#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

// What a search worker has seen so far, read by the page's status timer
// while the worker writes it.
class WalkProgress {
public:
    std::atomic<int64_t> m_folders {0};
    std::atomic<int64_t> m_files {0};

    void SetCurrent(const std::string& current)
    {
        std::lock_guard lock(m_mutex);
        m_current = current;
    }
    std::string Current() const
    {
        std::lock_guard lock(m_mutex);
        return m_current;
    }
    void Reset()
    {
        m_folders = 0;
        m_files = 0;
        SetCurrent({});
    }

private:
    mutable std::mutex m_mutex;
    std::string m_current;
};
