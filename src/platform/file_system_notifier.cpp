#include "platform/file_system_notifier.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

#ifndef FAN_REPORT_PIDFD // Linux 5.15
#define FAN_REPORT_PIDFD 0x00000080
#define FAN_EVENT_INFO_TYPE_PIDFD 4
#define FAN_NOPIDFD FAN_NOFD
#endif

#ifndef AT_HANDLE_FID
#define AT_HANDLE_FID 0x200 // Linux 6.5: the id fanotify reports, also where handles cannot be opened
#endif

namespace platform {

namespace {

constexpr uint64_t kMask = FAN_CREATE | FAN_DELETE | FAN_RENAME | FAN_MODIFY | FAN_CLOSE_WRITE | FAN_ATTRIB | FAN_ONDIR;

// The file system's id (8 bytes, as statfs and fanotify give it), the
// handle's type and its bytes.
ObjectKey MakeKey(const void* fsid, int handleType, const void* bytes, size_t count)
{
    static_assert(sizeof(fsid_t) == 8 && sizeof(__kernel_fsid_t) == 8);
    ObjectKey key(static_cast<const char*>(fsid), 8);
    key.append(reinterpret_cast<const char*>(&handleType), sizeof handleType);
    key.append(static_cast<const char*>(bytes), count);
    return key;
}

// What one batch takes of what waits in memory: small batches, so the rows
// of a batch are passed on within a millisecond or two.
constexpr size_t kMostInBatch = 64u << 10;
constexpr size_t kReadSize = 64 * 1024;

// The records after an event's metadata: where, what, where to, and the
// process.
void ReadInfo(const char* at, const char* end, FileSystemChange& change)
{
    fanotify_event_info_header header;
    for (; at + sizeof header <= end; at += header.len) {
        std::memcpy(&header, at, sizeof header);
        if (header.len < sizeof header || at + header.len > end)
            return;
        if (header.info_type == FAN_EVENT_INFO_TYPE_PIDFD) {
            int32_t pidfd = FAN_NOPIDFD;
            if (header.len >= sizeof header + sizeof pidfd)
                std::memcpy(&pidfd, at + sizeof header, sizeof pidfd);
            if (pidfd >= 0)
                change.process = UniqueFd(pidfd);
            change.processEnded = pidfd == FAN_NOPIDFD;
            continue;
        }
        fanotify_event_info_fid info;
        file_handle head;
        if (header.len < sizeof info + sizeof head)
            continue;
        std::memcpy(&info, at, sizeof info);
        const char* handleAt = at + offsetof(fanotify_event_info_fid, handle);
        std::memcpy(&head, handleAt, sizeof head);
        const char* bytes = handleAt + sizeof head;
        if (bytes + head.handle_bytes > at + header.len)
            continue;
        ObjectKey key = MakeKey(&info.fsid, head.handle_type, bytes, head.handle_bytes);
        // A name, where there is one, ends with a NUL inside the record.
        const char* name = bytes + head.handle_bytes;
        const std::string nameText(name, ::strnlen(name, static_cast<size_t>(at + header.len - name)));
        switch (header.info_type) {
        case FAN_EVENT_INFO_TYPE_DFID_NAME:
        case FAN_EVENT_INFO_TYPE_OLD_DFID_NAME:
            change.folder = std::move(key);
            change.name = nameText;
            break;
        case FAN_EVENT_INFO_TYPE_NEW_DFID_NAME:
            change.newFolder = std::move(key);
            change.newName = nameText;
            break;
        case FAN_EVENT_INFO_TYPE_FID:
            change.object = std::move(key);
            break;
        default:
            break;
        }
    }
}

// The changes in `records`, whole records as one read gave them; false
// when they are not such records.
bool ReadRecords(const std::vector<char>& records, std::vector<FileSystemChange>& changes, bool& overflowed)
{
    const char* const buffer = records.data();
    const size_t length = records.size();
    // Records follow each other at 4-byte steps: each is copied out before
    // it is read.
    for (size_t at = 0; at + sizeof(fanotify_event_metadata) <= length;) {
        fanotify_event_metadata event;
        std::memcpy(&event, buffer + at, sizeof event);
        if (event.vers != FANOTIFY_METADATA_VERSION || event.event_len < sizeof event || at + event.event_len > length)
            return false;
        if (event.fd >= 0)
            ::close(event.fd); // never one with these flags; closed should a kernel send one
        FileSystemChange change;
        // Read even for an overflow, so a process handle in it is closed.
        ReadInfo(buffer + at + event.metadata_len, buffer + at + event.event_len, change);
        if (event.mask & FAN_Q_OVERFLOW) {
            overflowed = true;
        } else {
            change.mask = event.mask;
            change.pid = event.pid;
            change.bytes = event.event_len;
            changes.push_back(std::move(change));
        }
        at += event.event_len;
    }
    return true;
}

// The changes that wait in memory at most before the reading thread leaves
// the rest in the kernel's queue: as many as the kernel's own queue holds
// by default, and each holds an open process handle until it is handled,
// so no more than a quarter of the descriptors this process may open.
size_t MostWaiting()
{
    constexpr size_t kKernelQueue = 16384;
    struct rlimit files {};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY)
        return kKernelQueue;
    return std::max<size_t>(16, std::min<size_t>(kKernelQueue, files.rlim_cur / 4));
}

// The records in what one read gave.
size_t CountRecords(const std::vector<char>& records)
{
    size_t count = 0;
    for (size_t at = 0; at + sizeof(fanotify_event_metadata) <= records.size(); ++count) {
        fanotify_event_metadata event;
        std::memcpy(&event, records.data() + at, sizeof event);
        if (event.event_len < sizeof event)
            break;
        at += event.event_len;
    }
    return count;
}

int InitNotifier()
{
    constexpr unsigned kFlags = FAN_CLASS_NOTIF | FAN_CLOEXEC | FAN_NONBLOCK | FAN_REPORT_DFID_NAME_TARGET;
    constexpr unsigned kEvents = O_RDONLY | O_LARGEFILE | O_CLOEXEC;
    const int fd = ::fanotify_init(kFlags | FAN_REPORT_PIDFD, kEvents);
    // Before Linux 5.15 no process handles: the pid alone.
    return fd >= 0 || errno != EINVAL ? fd : ::fanotify_init(kFlags, kEvents);
}

} // namespace

ObjectKey KeyOf(int fd)
{
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return {};
    alignas(file_handle) char buffer[sizeof(file_handle) + MAX_HANDLE_SZ];
    auto* handle = reinterpret_cast<file_handle*>(buffer);
    int mountId = 0;
    for (int flags : {AT_EMPTY_PATH | AT_HANDLE_FID, AT_EMPTY_PATH}) {
        handle->handle_bytes = MAX_HANDLE_SZ;
        if (::name_to_handle_at(fd, "", handle, &mountId, flags) == 0)
            return MakeKey(&fs.f_fsid, handle->handle_type, handle->f_handle, handle->handle_bytes);
        if (errno != EINVAL)
            break; // an older kernel knows no AT_HANDLE_FID: try without
    }
    return {};
}

FileSystemNotifier::FileSystemNotifier(const WakeUp& wake)
    : m_fd(InitNotifier()), m_wake(wake), m_drained(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      m_mostWaiting(MostWaiting())
{
    if (m_fd >= 0 && m_drained >= 0 && m_stopDraining.IsOpen())
        m_drainer = std::thread([this] { Drain(); });
}

FileSystemNotifier::~FileSystemNotifier()
{
    if (m_drainer.joinable()) {
        m_stopDraining.Raise();
        {
            std::lock_guard lock(m_mutex);
            m_failed = true; // ends a wait for room
        }
        m_taken.notify_all();
        m_drainer.join();
    }
    // What was never read still holds process handles.
    std::vector<FileSystemChange> unread;
    bool overflowed = false;
    for (const Held& held : m_waiting)
        ReadRecords(held.records, unread, overflowed);
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_drained >= 0)
        ::close(m_drained);
}

void FileSystemNotifier::Drain()
{
    for (;;) {
        if (m_stopDraining.WaitReadable(m_fd, -1) != WakeUp::Wait::Ready)
            return;
        std::unique_lock lock(m_mutex);
        m_taken.wait(lock, [&] { return m_waitingChanges < m_mostWaiting || m_failed; });
        if (m_failed)
            return;
        if (!ReadKernel(lock)) {
            m_failed = true;
            return;
        }
        lock.unlock();
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_drained, &one, sizeof one);
    }
}

bool FileSystemNotifier::ReadKernel(std::unique_lock<std::mutex>&)
{
    m_readBuffer.resize(kReadSize);
    const ssize_t length = ::read(m_fd, m_readBuffer.data(), m_readBuffer.size());
    if (length < 0)
        return errno == EAGAIN || errno == EINTR;
    Held held {std::vector<char>(m_readBuffer.begin(), m_readBuffer.begin() + length), 0};
    held.changes = CountRecords(held.records);
    m_waitingBytes += held.records.size();
    m_waitingChanges += held.changes;
    m_waiting.push_back(std::move(held));
    return true;
}

bool FileSystemNotifier::MarkFileSystem(int folderFd)
{
    return ::fanotify_mark(m_fd, FAN_MARK_ADD | FAN_MARK_FILESYSTEM, kMask, folderFd, nullptr) == 0;
}

WakeUp::Wait FileSystemNotifier::ReadQueued(std::vector<FileSystemChange>& changes, bool& overflowed)
{
    uint64_t signalled = 0;
    [[maybe_unused]] const ssize_t n = ::read(m_drained, &signalled, sizeof signalled);
    std::vector<std::vector<char>> taken;
    bool failed = false;
    {
        std::unique_lock lock(m_mutex);
        // Also what the thread has not moved yet: at the end, all that was
        // reported before.
        if (m_waiting.empty() && !m_failed && !ReadKernel(lock))
            failed = true;
        for (size_t bytes = 0; !m_waiting.empty() && bytes < kMostInBatch;) {
            Held& held = m_waiting.front();
            bytes += held.records.size();
            m_waitingBytes -= held.records.size();
            m_waitingChanges -= held.changes;
            taken.push_back(std::move(held.records));
            m_waiting.pop_front();
        }
        failed = failed || (m_failed && taken.empty());
        if (!m_waiting.empty()) { // the rest in the next batch
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(m_drained, &one, sizeof one);
        }
    }
    m_taken.notify_one();
    for (const std::vector<char>& records : taken)
        if (!ReadRecords(records, changes, overflowed))
            failed = true;
    if (failed)
        return WakeUp::Wait::Failed;
    return taken.empty() ? WakeUp::Wait::Timeout : WakeUp::Wait::Ready;
}

size_t FileSystemNotifier::QueuedBytes() const
{
    int bytes = 0;
    std::lock_guard lock(m_mutex);
    const size_t kernel = ::ioctl(m_fd, FIONREAD, &bytes) == 0 && bytes > 0 ? static_cast<size_t>(bytes) : 0;
    return m_waitingBytes + kernel;
}

} // namespace platform
