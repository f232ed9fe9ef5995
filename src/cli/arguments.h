#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// One option a command takes: "--name" (and "-x" where it has a letter),
// with a value or as a switch.
struct CommandOption {
    const char* name;
    char letter; // 0 for none
    bool takesValue;
};

// A command line read the GNU way: long options as "--name=value" or
// "--name value", short ones as "-x value" or "-xvalue", switches grouped
// ("-ab"), options and operands in any order, "--" ends the options.
struct Arguments {
    std::map<std::string, std::string> values; // by long name; the last one given counts
    std::set<std::string> switches;
    std::vector<std::string> operands;
    std::string error; // what is wrong, in the GNU words; empty when nothing

    bool Has(const std::string& name) const { return switches.count(name) || values.count(name); }
    std::optional<std::string> Value(const std::string& name) const;
};

Arguments ReadArguments(const std::vector<std::string>& words, const std::vector<CommandOption>& options);
