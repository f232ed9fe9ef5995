/*
 * Lists the output options the commands share and turns the parsed arguments into a RowOutput. The
 * arguments are checked in a fixed order, stopping at the first problem, which is reported through
 * cli::BadOption; the caller treats a null result as bad input.
 */
#include "cli/output_options.h"

#include "cli/commands.h"
#include "platform/system_info.h"

std::vector<CommandOption> OutputOptions()
{
    return {
        {"export", 'o', "FILE", "write the rows to FILE as the page exports them\n(GBK, CR LF) instead of to standard output;\nonly a regular file is replaced; \"-\": standard output"},
        {"encoding", 0, "ENC", "standard output in utf-8 or gbk (utf-8 on a\nterminal, gbk otherwise)"},
        {"format", 0, "FORM", "tsv (the default: the page's columns, tab-separated)\nor json (one object a line, UTF-8 always)"},
        {"print0", '0', nullptr, "write only the paths, each ended by NUL"},
        {"help", 'h', nullptr, "show this help and exit"},
    };
}

std::unique_ptr<RowOutput> MakeOutput(const Arguments& arguments, const std::string& command, RowForms forms)
{
    using Encoding = RowOutput::Encoding;
    using Form = RowOutput::Form;
    // Without --encoding, a terminal gets UTF-8, and anything else, such as a pipe or a file, gets
    // GBK.
    const std::string encoding =
        arguments.Value("encoding").value_or(platform::OutputIsTerminal() ? "utf-8" : "gbk");
    if (encoding != "utf-8" && encoding != "gbk") {
        cli::BadOption(command, "invalid argument '" + encoding + "' for '--encoding'\nValid arguments are: utf-8, gbk");
        return nullptr;
    }
    const std::string formName = arguments.Value("format").value_or("tsv");
    if (formName != "tsv" && formName != "json") {
        cli::BadOption(command, "invalid argument '" + formName + "' for '--format'\nValid arguments are: tsv, json");
        return nullptr;
    }
    // Any --format, even tsv, is refused together with --print0.
    if (arguments.Has("print0") && arguments.Has("format")) {
        cli::BadOption(command, "'--print0' and '--format' cannot be given together");
        return nullptr;
    }
    const Form form = arguments.Has("print0") ? Form::Print0 : formName == "json" ? Form::Json : Form::Tsv;
    const std::optional<std::string> exportPath = arguments.Value("export");
    if (exportPath && exportPath->empty()) {
        cli::BadOption(command, "option '--export' needs a file name");
        return nullptr;
    }
    // "-" is standard output, as for the other tools.
    const std::string file = exportPath && *exportPath != "-" ? *exportPath : "";
    if (!file.empty() && form != Form::Tsv) {
        cli::BadOption(command, "'--export' writes the page's export; JSON and -0 go to standard output");
        return nullptr;
    }
    // The forms are moved into the output, which keeps them as its member from here on.
    return std::make_unique<RowOutput>(form, encoding == "gbk" ? Encoding::Gbk : Encoding::Utf8, file,
                                       std::move(forms));
}
