#pragma once

#include <string>

namespace platform {

// The full path of the running program's own file.
std::string ProgramPath();

// Raises this process's soft limit of open files to its hard limit, as
// long-running services do: watching a large tree needs many.
void RaiseOpenFileLimit();

// Whether standard output is a terminal.
bool OutputIsTerminal();

// Whether the program runs with the rights of the administrator (root).
bool RunsAsAdministrator();

// Where the user's programs keep state that outlives them:
// $XDG_STATE_HOME, or ~/.local/state; no final "/".
std::string UserStateFolder();

// "1234 php-fpm": a process's id and the name of its program, or the id
// alone when the process has already gone.
std::string ProcessText(int pid);
// The program the process `pid` runs, as the kernel names it; empty when
// it cannot be read (gone, or another user's without the right).
std::string ProcessExecutable(int pid);

} // namespace platform
