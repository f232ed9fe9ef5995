#include "cli/commands.h"

#include "cli/output_options.h"
#include "platform/fs_path.h"

#include <cstdio>

namespace cli {

int BadOption(const std::string& command, const std::string& error)
{
    std::fprintf(stderr, "veskor-lumivo %s: %s\nTry 'veskor-lumivo %s --help' for more information.\n",
                 command.c_str(), error.c_str(), command.c_str());
    return kBadInput;
}

std::optional<CommandLine> ReadCommandLine(const std::vector<std::string>& words, std::vector<CommandOption> options,
                                           const std::string& command, const char* help, int& status)
{
    const std::vector<CommandOption> common = OutputOptions();
    options.insert(options.end(), common.begin(), common.end());
    CommandLine line {ReadArguments(words, options), {}};
    const Arguments& arguments = line.arguments;
    if (!arguments.error.empty()) {
        status = BadOption(command, arguments.error);
    } else if (arguments.Has("help")) {
        std::fputs(help, stdout);
        status = kDone;
    } else if (arguments.operands.size() != 1) {
        status = BadOption(command, arguments.operands.empty() ? "missing folder operand"
                                                               : "extra operand '" + arguments.operands[1] + "'");
    } else {
        line.folder = platform::AbsolutePath(arguments.operands[0]);
        return line;
    }
    return std::nullopt;
}

int BadValue(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
    return kBadInput;
}

} // namespace cli
