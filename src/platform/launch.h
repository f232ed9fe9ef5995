#pragma once

#include <string>
#include <vector>

namespace platform {

// Starts a program with these arguments, passed as they are (never through
// a shell), and does not wait for it. 0, or the error that kept it from
// starting.
int StartDetached(const std::vector<std::string>& argv);

// Runs the program `path` in place of this process with these arguments;
// returns only when it could not (the error).
int RunInstead(const std::string& path, const std::vector<std::string>& argv);

} // namespace platform
