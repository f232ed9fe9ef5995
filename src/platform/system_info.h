#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The full path of the running program's own file.
std::string ProgramPath();

// Raises this process's soft limit of open files to its hard limit, as
// long-running services do: watching a large tree needs many.
void RaiseOpenFileLimit();
// Gives the memory freed by every thread back to the system (malloc_trim):
// after a walk, its threads' freed buffers would stay resident.
void ReleaseFreeMemory();

// Whether standard output is a terminal.
bool OutputIsTerminal();

// Whether the program runs with the rights of the administrator (root).
bool RunsAsAdministrator();

// Where the user's programs keep state that outlives them:
// $XDG_STATE_HOME, or ~/.local/state; no final "/".
std::string UserStateFolder();

// The program the process `pid` runs, as the kernel names it; empty when
// it cannot be read (gone, or another user's without the right).
std::string ProcessExecutable(int pid);

// What /proc tells of a running process; `found` false when it has ended.
struct ProcessFacts {
    bool found = false;
    std::string name;
    int parent = 0;
    uint64_t started = 0;                 // clock ticks after boot: with the pid, names it for good
    std::optional<uint32_t> uid;          // effective
    std::optional<uint32_t> loginUid;     // the user who logged in, through sudo and su
};
ProcessFacts ReadProcessFacts(int pid);
// When `pid` started (clock ticks after boot); nothing when it has ended.
std::optional<uint64_t> ProcessStartTime(int pid);
// Whether the process a pidfd holds still runs (or waits to be reaped):
// while it does, its pid names no other process.
bool ProcessLives(int pidfd);
// The ids of the processes running now.
std::vector<int> RunningProcesses();

} // namespace platform
