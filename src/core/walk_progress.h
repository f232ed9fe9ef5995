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
    // Folders that could not be listed or entered and entries that could
    // not be read: the walk went on without them.
    std::atomic<int64_t> m_problems {0};

    // Who hears of each problem (a command names it); called on the walk's
    // threads, one at a time.
    using ProblemListener = std::function<void(const std::string& path, int error)>;
    void SetProblemListener(ProblemListener listener)
    {
        std::lock_guard lock(m_mutex);
        m_problemListener = std::move(listener);
    }
    void Problem(const std::string& path, int error)
    {
        ++m_problems;
        std::lock_guard lock(m_mutex);
        if (m_problemListener)
            m_problemListener(path, error);
    }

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
        m_problems = 0;
        SetCurrent(nullptr);
    }

private:
    mutable std::mutex m_mutex;
    std::function<std::string()> m_makeCurrent;
    ProblemListener m_problemListener;
};
