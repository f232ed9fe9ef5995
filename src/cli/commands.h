#pragma once

#include "cli/arguments.h"
#include "core/walk_progress.h"

#include <optional>
#include <string>
#include <vector>

// The three tools as commands; `words` are what follows the command's
// name. Each gives the process's exit status: 0 done, 1 the work failed
// in part (a deletion, the export, watching), 2 bad options or values.
int FindCommand(const std::vector<std::string>& words);
int PermCommand(const std::vector<std::string>& words);
int WatchCommand(const std::vector<std::string>& words);
int IndexCommand(const std::vector<std::string>& words);

// What the commands share.
namespace cli {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kBadInput = 2;

// A command: the one table its parser and its help (and so its man page)
// are made from.
struct CommandDescription {
    const char* name;     // "find"
    const char* operands; // after the options in the usage line
    const char* summary;  // what it does, the help's first paragraph
    std::vector<CommandOption> options; // its own; those of every command follow
    const char* notes;    // the help's last paragraph
    bool writesRows = true;   // takes the output options every such command has
    bool manyFolders = false; // one folder or more
};
// The command's --help text.
std::string CommandHelp(const CommandDescription& command);

// Says `error` (an option error in the GNU words, or nothing when the C
// library said it) and where help is; gives kBadInput.
int BadOption(const std::string& command, const std::string& error);
// What a command was given: its options and its folder (the first, for a
// command of many), from "/".
struct CommandLine {
    Arguments arguments;
    std::string folder;
    std::vector<std::string> folders;
};
// Reads a command's words. Nothing when the command has no more to do: its
// help shown, or what is wrong said; `status` is then its exit status.
std::optional<CommandLine> ReadCommandLine(const std::vector<std::string>& words, const CommandDescription& command,
                                           int& status);
// Says a value's problem in the page's words; gives kBadInput.
int BadValue(const std::string& text);

// Names on standard error, as "veskor-lumivo: PATH: REASON", each folder a
// walk could not list or enter and each entry it could not read (instead
// of the walk's own log lines).
void NameWalkProblems(WalkProgress& progress);

} // namespace cli
