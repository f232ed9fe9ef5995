/*
 * Holds what the commands share for parsing and reporting. A command's option list is its own
 * options plus the common output options; a command that writes no rows takes only --help from
 * these. Both the parser and the help text are built from that list. ReadCommandLine either
 * returns the folders as absolute paths or has already printed help or an error and set the exit
 * status. NameWalkProblems replaces the walk's log warnings with one standard-error line per
 * problem.
 */
#include "cli/commands.h"

#include "cli/output_options.h"
#include "core/display_text.h"
#include "core/file_services.h"
#include "platform/fs_path.h"

#include <QLoggingCategory>

#include <cstdio>
#include <cstring>

namespace cli {

namespace {

std::vector<CommandOption> AllOptions(const CommandDescription& command)
{
    std::vector<CommandOption> options = command.options;
    for (const CommandOption& common : OutputOptions())
        if (command.writesRows || std::string_view(common.name) == "help")
            options.push_back(common);
    return options;
}

} // namespace

std::string CommandHelp(const CommandDescription& command)
{
    return std::string("Usage: veskor-lumivo ") + command.name + " " + command.operands + "\n" + command.summary
        + "\n\n" + OptionsHelp(AllOptions(command)) + "\n" + command.notes;
}

int BadOption(const std::string& command, const std::string& error)
{
    if (!error.empty())
        std::fprintf(stderr, "veskor-lumivo %s: %s\n", command.c_str(), error.c_str());
    std::fprintf(stderr, "Try 'veskor-lumivo %s --help' for more information.\n", command.c_str());
    return kBadInput;
}

std::optional<CommandLine> ReadCommandLine(const std::vector<std::string>& words, const CommandDescription& command,
                                           int& status)
{
    // getopt is given the program name as "veskor-lumivo find" and so on, so the C library's
    // messages name the command.
    CommandLine line {ReadArguments(std::string("veskor-lumivo ") + command.name, words, AllOptions(command)), {}, {}};
    const Arguments& arguments = line.arguments;
    if (arguments.failed) {
        status = BadOption(command.name, "");
    } else if (arguments.Has("help")) {
        std::fputs(CommandHelp(command).c_str(), stdout);
        status = kDone;
    } else if (arguments.operands.empty() || (arguments.operands.size() > 1 && !command.manyFolders)) {
        status = BadOption(command.name, arguments.operands.empty() ? "missing folder operand"
                                                                    : "extra operand '" + arguments.operands[1] + "'");
    } else {
        for (const std::string& operand : arguments.operands)
            line.folders.push_back(platform::AbsolutePath(operand));
        line.folder = line.folders.front();
        return line;
    }
    return std::nullopt;
}

int BadValue(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
    return kBadInput;
}

void NameWalkProblems(WalkProgress& progress)
{
    // Turns off these two categories' warnings, so each problem is named once, by the listener
    // below.
    QLoggingCategory::setFilterRules(QStringLiteral("vsk.walk.warning=false\nvsk.acl.warning=false"));
    progress.SetProblemListener([](const std::string& path, int error) {
        std::fprintf(stderr, "veskor-lumivo: %s: %s\n", EscapeControls(WithoutFolderSlash(path)).c_str(),
                     std::strerror(error));
    });
}

} // namespace cli
