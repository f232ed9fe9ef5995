#pragma once

#include "cli/arguments.h"

#include <optional>
#include <string>
#include <vector>

// The three tools as commands; `words` are what follows the command's
// name. Each gives the process's exit status: 0 done, 1 the work failed
// in part (a deletion, the export, watching), 2 bad options or values.
int FindCommand(const std::vector<std::string>& words);
int PermCommand(const std::vector<std::string>& words);
int WatchCommand(const std::vector<std::string>& words);

// What the commands share.
namespace cli {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kBadInput = 2;

// Says `error` (an option error in the GNU words) and where help is;
// gives kBadInput.
int BadOption(const std::string& command, const std::string& error);
// What a command was given: its options and its one folder, from "/".
struct CommandLine {
    Arguments arguments;
    std::string folder;
};
// Reads a command's words, with the options every command has besides
// `options`. Nothing when the command has no more to do: its help shown, or
// what is wrong said; `status` is then its exit status.
std::optional<CommandLine> ReadCommandLine(const std::vector<std::string>& words, std::vector<CommandOption> options,
                                           const std::string& command, const char* help, int& status);
// Says a value's problem in the page's words; gives kBadInput.
int BadValue(const std::string& text);

} // namespace cli
