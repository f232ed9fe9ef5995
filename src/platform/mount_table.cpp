#include "platform/mount_table.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace platform {

namespace {

// The mount table writes a space, tab, newline and backslash in a path as
// an octal escape.
std::string Unescape(const std::string& field)
{
    auto octal = [&](size_t at) { return at < field.size() && field[at] >= '0' && field[at] <= '7'; };
    std::string text;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            text += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

} // namespace

std::vector<Mount> MountsBelow(const std::string& folder)
{
    const std::string prefix = folder == "/" ? "/" : folder + "/";
    std::vector<Mount> below;
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    while (std::getline(table, line)) {
        // id, parent id, device, root within its file system, mount point ...
        std::istringstream fields(line);
        uint64_t id = 0;
        std::string parent, device, root, point;
        if (!(fields >> id >> parent >> device >> root >> point))
            continue;
        point = Unescape(point);
        if (point.size() > prefix.size() && point.compare(0, prefix.size(), prefix) == 0)
            below.push_back({id, point.substr(prefix.size())});
    }
    return below;
}

MountTableChanges::MountTableChanges() : m_table(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC)) {}

bool MountTableChanges::Changed()
{
    if (!m_table.IsOpen())
        return true;
    // Ready only when the table changed (the kernel then reports a priority
    // event and an error, once each time); -1 when it cannot tell.
    pollfd table {m_table.Get(), POLLPRI, 0};
    return ::poll(&table, 1, 0) != 0;
}

std::string FileSystemTypeOf(int fd)
{
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &sx) != 0 || !(sx.stx_mask & STATX_MNT_ID))
        return {};
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    const std::string id = std::to_string(sx.stx_mnt_id);
    while (std::getline(table, line)) {
        if (line.compare(0, id.size() + 1, id + " ") != 0)
            continue;
        // ... optional fields, "-", the file system's type, its source ...
        const size_t separator = line.find(" - ");
        if (separator == std::string::npos)
            return {};
        std::istringstream rest(line.substr(separator + 3));
        std::string type;
        rest >> type;
        return type;
    }
    return {};
}

} // namespace platform
