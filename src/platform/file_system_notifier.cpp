#include "platform/file_system_notifier.h"

#include <fcntl.h>
#include <sys/fanotify.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#ifndef AT_HANDLE_FID
#define AT_HANDLE_FID 0x200 // Linux 6.5: the id fanotify reports, also where handles cannot be opened
#endif

namespace platform {

namespace {

constexpr uint64_t kMask = FAN_CREATE | FAN_DELETE | FAN_RENAME | FAN_MODIFY | FAN_CLOSE_WRITE | FAN_ATTRIB | FAN_ONDIR;

ObjectKey MakeKey(const void* fsid, const file_handle& handle)
{
    ObjectKey key(static_cast<const char*>(fsid), sizeof(fsid_t));
    key.append(reinterpret_cast<const char*>(&handle.handle_type), sizeof handle.handle_type);
    key.append(reinterpret_cast<const char*>(handle.f_handle), handle.handle_bytes);
    return key;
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
            return MakeKey(&fs.f_fsid, *handle);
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
    if (wait != WakeUp::Wait::Ready)
        return wait;
    alignas(fanotify_event_metadata) char buffer[256 * 1024];
    const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
    if (length < 0)
        return errno == EAGAIN || errno == EINTR ? WakeUp::Wait::Timeout : WakeUp::Wait::Failed;
    const auto* event = reinterpret_cast<const fanotify_event_metadata*>(buffer);
    for (ssize_t left = length; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
        if (event->vers != FANOTIFY_METADATA_VERSION)
            return WakeUp::Wait::Failed;
        if (event->mask & FAN_Q_OVERFLOW) {
            overflowed = true;
            continue;
        }
        FileSystemChange change;
        change.mask = event->mask;
        change.pid = event->pid;
        const char* end = reinterpret_cast<const char*>(event) + event->event_len;
        for (const char* at = reinterpret_cast<const char*>(event) + event->metadata_len; at < end;) {
            const auto* info = reinterpret_cast<const fanotify_event_info_fid*>(at);
            if (info->hdr.len == 0)
                break;
            const auto* handle = reinterpret_cast<const file_handle*>(info->handle);
            const ObjectKey key = MakeKey(&info->fsid, *handle);
            const char* name = reinterpret_cast<const char*>(handle->f_handle) + handle->handle_bytes;
            switch (info->hdr.info_type) {
            case FAN_EVENT_INFO_TYPE_DFID_NAME:
            case FAN_EVENT_INFO_TYPE_OLD_DFID_NAME:
                change.folder = key;
                change.name = name;
                break;
            case FAN_EVENT_INFO_TYPE_NEW_DFID_NAME:
                change.newFolder = key;
                change.newName = name;
                break;
            case FAN_EVENT_INFO_TYPE_FID:
                change.object = key;
                break;
            default:
                break;
            }
            at += info->hdr.len;
        }
        if (event->fd >= 0)
            ::close(event->fd); // never one with these flags; closed should a kernel send one
        changes.push_back(std::move(change));
    }
    return WakeUp::Wait::Ready;
}

} // namespace platform
