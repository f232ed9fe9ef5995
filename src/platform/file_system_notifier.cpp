#include "platform/file_system_notifier.h"

#include <fcntl.h>
#include <sys/fanotify.h>
#include <sys/ioctl.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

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

// The records after an event's metadata: where, what, and where to.
void ReadInfo(const char* at, const char* end, FileSystemChange& change)
{
    while (at + sizeof(fanotify_event_info_fid) + sizeof(file_handle) <= end) {
        fanotify_event_info_fid info;
        std::memcpy(&info, at, sizeof info);
        file_handle head;
        const char* handleAt = at + offsetof(fanotify_event_info_fid, handle);
        std::memcpy(&head, handleAt, sizeof head);
        const char* bytes = handleAt + sizeof head;
        if (info.hdr.len < sizeof info || at + info.hdr.len > end || bytes + head.handle_bytes > at + info.hdr.len)
            return;
        ObjectKey key = MakeKey(&info.fsid, head.handle_type, bytes, head.handle_bytes);
        // A name, where there is one, ends with a NUL inside the record.
        const char* name = bytes + head.handle_bytes;
        const std::string nameText(name, ::strnlen(name, static_cast<size_t>(at + info.hdr.len - name)));
        switch (info.hdr.info_type) {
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
        at += info.hdr.len;
    }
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
    : m_fd(::fanotify_init(FAN_CLASS_NOTIF | FAN_CLOEXEC | FAN_NONBLOCK | FAN_UNLIMITED_QUEUE
                               | FAN_REPORT_DFID_NAME_TARGET,
                           O_RDONLY | O_LARGEFILE | O_CLOEXEC)),
      m_wake(wake)
{
}

FileSystemNotifier::~FileSystemNotifier()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FileSystemNotifier::MarkFileSystem(int folderFd)
{
    return ::fanotify_mark(m_fd, FAN_MARK_ADD | FAN_MARK_FILESYSTEM, kMask, folderFd, nullptr) == 0;
}

WakeUp::Wait FileSystemNotifier::Read(std::vector<FileSystemChange>& changes, bool& overflowed, int timeoutMs)
{
    const WakeUp::Wait wait = m_wake.WaitReadable(m_fd, timeoutMs);
    return wait == WakeUp::Wait::Ready ? ReadQueued(changes, overflowed) : wait;
}

WakeUp::Wait FileSystemNotifier::ReadQueued(std::vector<FileSystemChange>& changes, bool& overflowed)
{
    alignas(fanotify_event_metadata) char buffer[256 * 1024];
    const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
    if (length < 0)
        return errno == EAGAIN || errno == EINTR ? WakeUp::Wait::Timeout : WakeUp::Wait::Failed;
    // Records follow each other at 4-byte steps: each is copied out before
    // it is read.
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(fanotify_event_metadata)) <= length;) {
        fanotify_event_metadata event;
        std::memcpy(&event, buffer + at, sizeof event);
        if (event.vers != FANOTIFY_METADATA_VERSION || event.event_len < sizeof event || at + event.event_len > length)
            return WakeUp::Wait::Failed;
        if (event.fd >= 0)
            ::close(event.fd); // never one with these flags; closed should a kernel send one
        if (event.mask & FAN_Q_OVERFLOW) {
            overflowed = true;
        } else {
            FileSystemChange change;
            change.mask = event.mask;
            change.pid = event.pid;
            change.bytes = event.event_len;
            ReadInfo(buffer + at + event.metadata_len, buffer + at + event.event_len, change);
            changes.push_back(std::move(change));
        }
        at += event.event_len;
    }
    return WakeUp::Wait::Ready;
}

size_t FileSystemNotifier::QueuedBytes() const
{
    int bytes = 0;
    return ::ioctl(m_fd, FIONREAD, &bytes) == 0 && bytes > 0 ? static_cast<size_t>(bytes) : 0;
}

} // namespace platform
