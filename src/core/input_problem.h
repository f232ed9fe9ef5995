#pragma once

#include <optional>
#include <string>

// What is wrong with what the user typed, in the words the page shows.
struct InputProblem {
    enum class Level { Information, Warning, Error };
    Level level;
    std::string text;
};

// Checks a typed folder: `tooShort` when it is empty or one character other
// than "/"; with `mustExist`, that it names an existing folder. A folder
// that passes is made to end in "/".
std::optional<InputProblem> CheckFolderField(std::string& folder, const char* tooShort, bool mustExist);
