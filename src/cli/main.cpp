/*
 * Entry point of the command-line program. With no words it hands the process over to the window
 * program. Otherwise it raises the open-file limit, then dispatches on the first word to one of
 * the four commands, each given the remaining words, or answers --help and --version. The exit
 * status is the command's own, or the cli status for bad input or a failed start.
 */
#include "cli/commands.h"

#include "core/file_services.h"
#include "platform/launch.h"
#include "platform/system_info.h"
#include "version.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const char* const kHelp = R"(Usage: veskor-lumivo [COMMAND [OPTION]... FOLDER]
Without a command, open the window (it needs a display). With one, do what
a page of the window does and write its rows to standard output, as the
page exports them.

Commands:
  find FOLDER     files (and folders by name part) by type or name, size
                  and time, as the size/time page finds them
  perm FOLDER     files and folders whose access list names a user or group,
                  as the permission page finds them
  watch FOLDER    changes in the tree as they happen, with the daily log, as
                  the monitor page lists them, until SIGINT, SIGTERM or
                  SIGHUP
  index FOLDER... a live index of each tree, which answers the size/time
                  searches of folders in it at once, until SIGINT, SIGTERM
                  or SIGHUP

  -h, --help      show this help and exit
      --version   show the version and exit

'veskor-lumivo COMMAND --help' tells a command's options.
)";

// The window's program: beside this one where it was built, in the
// package's library folder once installed.
std::string WindowProgram()
{
    // FolderPart keeps the trailing slash, so the program name can be appended directly;
    // PathExists with 0 accepts only something that is not a folder.
    const std::string folder = FolderPart(platform::ProgramPath());
    const std::string beside = folder + "veskor-lumivo-window";
    if (PathExists(beside, 0))
        return beside;
    return folder + "../lib/veskor-lumivo/veskor-lumivo-window";
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty()) {
        const std::string window = WindowProgram();
        // RunInstead replaces this process when it works, so reaching the next line means it
        // failed; its result is an errno value, which strerror describes and which is compared
        // with ENOENT.
        const int error = platform::RunInstead(window, {window});
        std::fprintf(stderr, "veskor-lumivo: cannot start the window (%s): %s\n", window.c_str(),
                     std::strerror(error));
        if (error == ENOENT)
            std::fputs("veskor-lumivo: the window is in the package veskor-lumivo-gui\n", stderr);
        return cli::kFailed;
    }
    // As the window does: watching and indexing a large tree hold many
    // descriptors (a fanotify watch keeps a quarter of them for changes
    // waiting in memory).
    platform::RaiseOpenFileLimit();
    const std::string& command = words.front();
    const std::vector<std::string> rest(words.begin() + 1, words.end());
    if (command == "find")
        return FindCommand(rest);
    if (command == "perm")
        return PermCommand(rest);
    if (command == "watch")
        return WatchCommand(rest);
    if (command == "index")
        return IndexCommand(rest);
    // Help and version are recognized only as the first word; after a command name they are left
    // to that command's own parsing.
    if (command == "--help" || command == "-h") {
        std::fputs(kHelp, stdout);
        return cli::kDone;
    }
    if (command == "--version") {
        std::puts("veskor-lumivo " VSK_VERSION);
        return cli::kDone;
    }
    // A first word beginning with '-' is reported as an unrecognized option and any other as an
    // unknown command; both end with the bad-input status.
    std::fprintf(stderr, "veskor-lumivo: %s '%s'\nTry 'veskor-lumivo --help' for more information.\n",
                 command.rfind('-', 0) == 0 ? "unrecognized option" : "unknown command", command.c_str());
    return cli::kBadInput;
}
