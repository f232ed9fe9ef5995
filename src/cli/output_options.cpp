#include "cli/output_options.h"

#include "cli/commands.h"
#include "platform/system_info.h"

std::vector<CommandOption> OutputOptions()
{
    return {
        {"export", 'o', "FILE", "write the rows to FILE as the page exports them\n(GBK, CR LF) instead of to standard output;\nonly a regular file is replaced; \"-\": standard output"},
        {"encoding", 0, "ENC", "standard output in utf-8 or gbk (utf-8 on a\nterminal, gbk otherwise)"},
        {"help", 0, nullptr, "show this help and exit"},
    };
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
    // "-" is standard output, as for the other tools.
    const std::string file = exportPath && *exportPath != "-" ? *exportPath : "";
    return std::make_unique<RowOutput>(encoding == "gbk" ? Encoding::Gbk : Encoding::Utf8, file, header);
}
