/*
 * Computes SHA-256 digests on one worker thread. Ask queues a job under the mutex and wakes the
 * thread. Work takes jobs one at a time and hashes the file without holding the lock. Finished
 * texts collect in m_done until TakeDone hands them over. A file found not regular, or failing to
 * read, gives no result at all.
 */
#include "monitor/fingerprints.h"

#include "platform/file_read.h"

#include <QCryptographicHash>

namespace {

// Files waiting beyond this are left out: a burst of writes must not grow
// the watch without bound.
constexpr size_t kMostWaiting = 4096;

} // namespace

// m_worker is the last member, so the thread starts only after the mutex, queue and flag it uses
// are built.
Fingerprints::Fingerprints(int rootFd) : m_rootFd(rootFd), m_worker([this] { Work(); })
{
}

Fingerprints::~Fingerprints()
{
    {
        std::lock_guard lock(m_mutex);
        // Work returns as soon as it sees m_ending, so jobs still queued are dropped unread.
        m_ending = true;
    }
    m_wanted.notify_all();
    m_worker.join();
}

void Fingerprints::Ask(uint32_t serial, std::string path, std::string relative)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_jobs.size() >= kMostWaiting) {
            // The refusal goes straight to m_done instead of joining the queue.
            m_done.push_back({serial, std::move(path), "未计算：待计算的文件太多"});
            return;
        }
        m_jobs.push_back({serial, std::move(path), std::move(relative)});
    }
    m_wanted.notify_one();
}

std::vector<Fingerprints::Done> Fingerprints::TakeDone()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_done, {});
}

void Fingerprints::Work()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wanted.wait(lock, [&] { return m_ending || !m_jobs.empty(); });
            if (m_ending)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // The file is hashed outside the lock, so Ask and TakeDone are not held up while a large
        // file is read.
        std::string text = Digest(job.relative);
        if (text.empty())
            continue; // no longer a regular file, or gone
        std::lock_guard lock(m_mutex);
        m_done.push_back({job.serial, std::move(job.path), std::move(text)});
    }
}

std::string Fingerprints::Digest(const std::string& relative) const
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const platform::RegularFileRead read = platform::ReadRegularFileBeneath(
        m_rootFd, relative, kMostBytes, [&](const char* bytes, size_t count) {
            hash.addData(QByteArrayView(bytes, static_cast<qsizetype>(count)));
        });
    switch (read) {
    case platform::RegularFileRead::Read:
        return hash.result().toHex().toStdString();
    case platform::RegularFileRead::TooLarge:
        return "未计算：文件大于 64 MiB";
    case platform::RegularFileRead::NotRegular:
    case platform::RegularFileRead::Failed:
        break;
    }
    return {};
}
