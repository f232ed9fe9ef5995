#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The SHA-256 of files once they are closed after writing, worked out on a
// thread of its own beside the watch: the changes keep coming while a file
// is read. Files over 64 MiB are not read; that is said instead.
class Fingerprints {
public:
    static constexpr uint64_t kMostBytes = 64u << 20;

    // Files are read below the open folder `rootFd`, which outlives this.
    explicit Fingerprints(int rootFd);
    ~Fingerprints();
    Fingerprints(const Fingerprints&) = delete;
    Fingerprints& operator=(const Fingerprints&) = delete;

    struct Done {
        uint32_t serial;  // of the row it belongs to
        std::string path; // as the row shows it
        std::string text; // the digest in hex, or why there is none
    };
    // The file `relative` (below the folder), shown as `path`, as it is now,
    // for the row numbered `serial`. Past a bound of waiting files it is
    // said to be left out.
    void Ask(uint32_t serial, std::string path, std::string relative);
    // What is done since last asked, in the order asked.
    std::vector<Done> TakeDone();

private:
    struct Job {
        uint32_t serial;
        std::string path;
        std::string relative;
    };
    void Work();
    std::string Digest(const std::string& relative) const;

    const int m_rootFd;
    std::mutex m_mutex;
    std::condition_variable m_wanted;
    std::deque<Job> m_jobs;
    std::vector<Done> m_done;
    bool m_ending = false;
    std::thread m_worker;
};
