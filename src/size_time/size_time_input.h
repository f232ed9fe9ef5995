#pragma once

#include "core/input_problem.h"
#include "size_time/size_time_criteria.h"

#include <string>
#include <variant>

// The size/time fields as typed.
struct SizeTimeFields {
    std::string path;
    int timeKind = 0; // 0 creation, 1 modification, 2 access
    bool noSizeLimit = true;
    bool noTimeLimit = true;
    int64_t sizeMin = 0;
    int64_t sizeMax = 0; // 0: no upper bound
    std::string timeFrom;
    std::string timeTo;
    std::string filter; // "*.asp;*.php", a name part, or empty for every file
};

// The criteria the fields ask for, or what is wrong with them: a time that
// is not one, a size range or a time range the wrong way round.
std::variant<SizeTimeCriteria, InputProblem> ReadSizeTimeFields(const SizeTimeFields& fields);

// A search as the fields ask for it: the folder as checked (made to end in
// "/"), and the criteria or what is wrong. The folder is checked first, on
// the file system, then the other fields.
struct SizeTimeSearch {
    std::string folder;
    std::variant<SizeTimeCriteria, InputProblem> criteria;
};
SizeTimeSearch PrepareSizeTimeSearch(SizeTimeFields fields);
