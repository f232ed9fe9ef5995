#include "cli/output_options.h"

#include "cli/commands.h"
#include "platform/system_info.h"

std::vector<CommandOption> OutputOptions()
{
    return {{"export", 'o', true}, {"encoding", 0, true}, {"help", 0, false}};
}

std::unique_ptr<RowOutput> MakeOutput(const Arguments& arguments, const std::string& command,
                                      const std::string& header)
{
    using Encoding = RowOutput::Encoding;
    const std::string encoding =
        arguments.Value("encoding").value_or(platform::OutputIsTerminal() ? "utf-8" : "gbk");
    if (encoding != "utf-8" && encoding != "gbk") {
        cli::BadOption(command, "invalid argument '" + encoding + "' for '--encoding'\nValid arguments are: utf-8, gbk");
        return nullptr;
    }
    const std::optional<std::string> exportPath = arguments.Value("export");
    if (exportPath && exportPath->empty()) {
        cli::BadOption(command, "option '--export' needs a file name");
        return nullptr;
    }
    return std::make_unique<RowOutput>(encoding == "gbk" ? Encoding::Gbk : Encoding::Utf8,
                                       exportPath.value_or(""), header);
}
