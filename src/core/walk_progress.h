#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

// What a search worker has seen so far, read by the page's status timer
// while the worker writes it.
class WalkProgress {
public:
    std::atomic<int64_t> m_nFolders {0};
    std::atomic<int64_t> m_nFiles {0};

    void SetCurrent(const std::string& current)
    {
        std::lock_guard lock(m_mutex);
        m_strCurrent = current;
    }
    std::string Current() const
    {
        std::lock_guard lock(m_mutex);
        return m_strCurrent;
    }
    void Reset()
    {
        m_nFolders = 0;
        m_nFiles = 0;
        SetCurrent({});
    }

private:
    mutable std::mutex m_mutex;
    std::string m_strCurrent;
};
