#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// One option a command takes: "--name" (and "-x" where it has a letter),
// with a value or as a switch, and what its help says of it.
struct CommandOption {
    const char* name;
    char letter;       // 0 for none
    const char* value; // the value's name in the help ("KB"); null for a switch
    const char* help;  // its lines, apart by "\n"
};

// A command line as the C library reads it (getopt_long): long options as
// "--name=value", "--name value" or an unambiguous start of the name, short
// ones as "-x value" or "-xvalue", switches grouped ("-ab"), options and
// operands in any order, "--" ends the options.
struct Arguments {
    std::map<std::string, std::string> values; // by long name; the last one given counts
    std::set<std::string> switches;
    std::vector<std::string> operands;
    bool failed = false; // what was wrong is said on standard error already

    bool Has(const std::string& name) const { return switches.count(name) || values.count(name); }
    std::optional<std::string> Value(const std::string& name) const;
};

// Reads `words`; what is wrong is said by the C library, in the GNU words,
// after `program` ("veskor-lumivo find").
Arguments ReadArguments(const std::string& program, const std::vector<std::string>& words,
                        const std::vector<CommandOption>& options);

// The options' part of a help text, GNU style: each option, then its help
// from the 25th column on.
std::string OptionsHelp(const std::vector<CommandOption>& options);
