/*
 * Answers questions about this process and about others from /proc and the C library. Files under
 * /proc/PID are read with plain read(2) by ReadProcessFile, so a process that ends mid-read gives
 * empty text, which ProcessStartTime and ReadProcessFacts take as ended. The start time from stat,
 * paired with the pid, tells one process apart from a later one given the same pid.
 */
#include "platform/system_info.h"
#include "platform/unique_fd.h"

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <vector>

namespace platform {

std::string ProgramPath()
{
    std::vector<char> buffer(4096);
    for (;;) {
        // readlink adds no terminator and cuts silently, so a result that fills the whole buffer
        // may be cut: the buffer then doubles (4096, 8192, ...) and the read repeats.
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        if (static_cast<size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

void RaiseOpenFileLimit()
{
    struct rlimit limit {};
    // Raises only when the soft limit is below the hard one; a failed setrlimit keeps the old
    // limit.
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

bool OutputIsTerminal()
{
    return ::isatty(STDOUT_FILENO) == 1;
}

bool RunsAsAdministrator()
{
    return ::geteuid() == 0;
}

std::string UserStateFolder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is ignored; without HOME the result is "/.local/state".
    if (state && state[0] == '/')
        return state;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/state";
}

namespace {

// A file of /proc/PID/ read whole with read(2): a process that ends
// meanwhile makes the read fail (ESRCH), which the C++ streams would throw
// for. Empty when it cannot be read.
std::string ReadProcessFile(int pid, const char* name)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/" + name;
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::string text;
    char buffer[4096];
    // Reads to end of file; a file that did not open gives empty text, and any read error discards
    // what was read so far.
    for (ssize_t got; fd.IsOpen() && (got = ::read(fd.Get(), buffer, sizeof buffer)) != 0;) {
        if (got < 0)
            return {};
        text.append(buffer, static_cast<size_t>(got));
    }
    return text;
}

} // namespace

bool ProcessLives(int pidfd)
{
    return ::syscall(SYS_pidfd_send_signal, pidfd, 0, nullptr, 0) == 0;
}

std::optional<uint64_t> ProcessStartTime(int pid)
{
    // The 22nd field of stat, after the name in brackets (which may hold
    // anything).
    const std::string stat = ReadProcessFile(pid, "stat");
    // Skipping ") " leaves field 3 first, hence the count starting at 3; a stat that is missing or
    // ends too early gives nothing.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 > stat.size())
        return std::nullopt;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i)
        if (i == 22)
            return std::strtoull(field.c_str(), nullptr, 10);
    return std::nullopt;
}

ProcessFacts ReadProcessFacts(int pid)
{
    ProcessFacts facts;
    const std::optional<uint64_t> started = ProcessStartTime(pid);
    if (!started)
        return facts;
    facts.started = *started;
    std::istringstream status(ReadProcessFile(pid, "status"));
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("PPid:", 0) == 0)
            facts.parent = std::atoi(line.c_str() + 5);
        else if (line.rfind("Uid:", 0) == 0) {
            std::istringstream ids(line.substr(4));
            uint32_t real = 0, effective = 0;
            if (ids >> real >> effective)
                facts.uid = effective;
        }
    }
    // No Uid line means status could not be read, taken as the process having ended, so found
    // stays false although started is already set.
    if (!facts.uid)
        return facts; // ended meanwhile
    std::istringstream login(ReadProcessFile(pid, "loginuid"));
    uint64_t loginUid = 0;
    // The largest 32-bit value is skipped, leaving loginUid empty.
    if (login >> loginUid && loginUid != 4294967295u)
        facts.loginUid = static_cast<uint32_t>(loginUid);
    std::istringstream comm(ReadProcessFile(pid, "comm"));
    std::getline(comm, facts.name);
    facts.found = true;
    return facts;
}

std::vector<int> RunningProcesses()
{
    std::vector<int> pids;
    if (DIR* proc = ::opendir("/proc")) {
        // Only numeric entries of /proc are processes; atoi gives 0 for names such as "self",
        // which are dropped.
        while (const dirent* entry = ::readdir(proc))
            if (const int pid = std::atoi(entry->d_name); pid > 0)
                pids.push_back(pid);
        ::closedir(proc);
    }
    return pids;
}

std::string ProcessExecutable(int pid)
{
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    char target[4096];
    const ssize_t size = ::readlink(link.c_str(), target, sizeof target);
    // A result that fills the whole buffer may be cut and gives empty text, as does an empty or
    // failed read.
    return size > 0 && static_cast<size_t>(size) < sizeof target ? std::string(target, static_cast<size_t>(size)) : std::string();
}

void ReleaseFreeMemory()
{
    ::malloc_trim(0);
}

} // namespace platform
