/*
 * Wraps getopt_long. ReadArguments builds the short-option string and long-option table from a
 * CommandOption list, runs them over a copy of the words, and sorts each result into values,
 * switches or operands. OptionsHelp lays out the same list as aligned help text. The list's order
 * matters, because options without a letter are identified by their index in it.
 */
#include "cli/arguments.h"

#include <getopt.h>

#include <algorithm>

#include <string_view>

std::optional<std::string> Arguments::Value(const std::string& name) const
{
    const auto found = values.find(name);
    return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
}

Arguments ReadArguments(const std::string& program, const std::vector<std::string>& words,
                        const std::vector<CommandOption>& options)
{
    // Options without a letter are told apart by codes beyond any letter.
    constexpr int kFirstCode = 256;
    std::string letters;
    std::vector<option> longOptions;
    for (size_t i = 0; i < options.size(); ++i) {
        const CommandOption& known = options[i];
        const int hasValue = known.value ? required_argument : no_argument;
        if (known.letter)
            letters += std::string(1, known.letter) + (known.value ? ":" : "");
        // A letterless option's code is 256 plus its index: the third option (index 2) gives 258.
        // The find_if below computes the same code to map a result back to its option.
        longOptions.push_back({known.name, hasValue, nullptr, known.letter ? known.letter : kFirstCode + int(i)});
    }
    // getopt_long needs an all-null entry to end the table.
    longOptions.push_back({nullptr, 0, nullptr, 0});

    // getopt_long reorders what it is given: a copy of the words, with the
    // program's name first, as the C library says it in its messages.
    std::vector<std::string> copies {program};
    copies.insert(copies.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& word : copies)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    Arguments read;
    // With optind at 0, GNU getopt reinitialises fully, so each call scans from the first word.
    // opterr 1 lets the library print its own messages.
    optind = 0; // starts afresh
    opterr = 1;
    for (;;) {
        const int code = ::getopt_long(static_cast<int>(copies.size()), argv.data(), letters.c_str(),
                                       longOptions.data(), nullptr);
        if (code == -1)
            break;
        // '?' is an unknown or ambiguous option, ':' a missing value. Reading goes on, so every
        // problem gets reported.
        if (code == '?' || code == ':') {
            read.failed = true;
            continue;
        }
        const auto known = std::find_if(options.begin(), options.end(), [&](const CommandOption& o) {
            return code == (o.letter ? o.letter : kFirstCode + int(&o - options.data()));
        });
        if (known->value)
            read.values[known->name] = optarg;
        else
            read.switches.insert(known->name);
    }
    // After the loop, optind points past the options. Since getopt_long has moved the operands to
    // the end, everything from there on is an operand.
    for (size_t i = static_cast<size_t>(optind); i < copies.size(); ++i)
        read.operands.push_back(argv[i]);
    return read;
}

std::string OptionsHelp(const std::vector<CommandOption>& options)
{
    constexpr size_t kHelpColumn = 24;
    std::string text;
    for (const CommandOption& o : options) {
        std::string line = o.letter ? std::string("  -") + o.letter + ", " : std::string(6, ' ');
        line += std::string("--") + o.name + (o.value ? std::string("=") + o.value : std::string());
        // Pads to column 24 when at least two spaces fit; otherwise the help starts on a new line
        // at that column. For example, "  -t, --type=TYPE" is 17 characters and gets 7 spaces, and
        // "      --min-size=KB" is 19 and gets 5.
        line += line.size() + 2 <= kHelpColumn ? std::string(kHelpColumn - line.size(), ' ')
                                               : "\n" + std::string(kHelpColumn, ' ');
        // Each help line ends with a newline. The lines after the first are indented to the help
        // column so they sit under the first.
        for (std::string_view rest = o.help; !rest.empty();) {
            const size_t end = rest.find('\n');
            line += std::string(rest.substr(0, end)) + "\n";
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            if (!rest.empty())
                line += std::string(kHelpColumn, ' ');
        }
        text += line;
    }
    return text;
}
