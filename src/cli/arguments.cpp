#include "cli/arguments.h"

#include <algorithm>

std::optional<std::string> Arguments::Value(const std::string& name) const
{
    const auto found = values.find(name);
    return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
}

Arguments ReadArguments(const std::vector<std::string>& words, const std::vector<CommandOption>& options)
{
    Arguments read;
    auto fail = [&](std::string error) {
        if (read.error.empty())
            read.error = std::move(error);
    };
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "--") {
            read.operands.insert(read.operands.end(), words.begin() + static_cast<long>(i) + 1, words.end());
            break;
        }
        if (word.rfind("--", 0) == 0) {
            const size_t equals = word.find('=');
            const std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            const auto option = std::find_if(options.begin(), options.end(),
                                             [&](const CommandOption& known) { return name == known.name; });
            if (option == options.end()) {
                fail("unrecognized option '--" + name + "'");
            } else if (!option->takesValue) {
                if (equals != std::string::npos)
                    fail("option '--" + name + "' doesn't allow an argument");
                read.switches.insert(name);
            } else if (equals != std::string::npos) {
                read.values[name] = word.substr(equals + 1);
            } else if (i + 1 < words.size()) {
                read.values[name] = words[++i];
            } else {
                fail("option '--" + name + "' requires an argument");
            }
        } else if (word.size() > 1 && word[0] == '-') {
            for (size_t at = 1; at < word.size(); ++at) {
                const auto option = std::find_if(options.begin(), options.end(), [&](const CommandOption& known) {
                    return known.letter && known.letter == word[at];
                });
                if (option == options.end()) {
                    fail(std::string("invalid option -- '") + word[at] + "'");
                    break;
                }
                if (!option->takesValue) {
                    read.switches.insert(option->name);
                    continue;
                }
                if (at + 1 < word.size())
                    read.values[option->name] = word.substr(at + 1);
                else if (i + 1 < words.size())
                    read.values[option->name] = words[++i];
                else
                    fail(std::string("option requires an argument -- '") + word[at] + "'");
                break;
            }
        } else {
            read.operands.push_back(word);
        }
    }
    return read;
}
