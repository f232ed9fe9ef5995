#pragma once

#include "core/name_filter.h"
#include "core/time_text.h"

#include <string>

// What one size/time search looks for; the walk gets its own copy.
struct SizeTimeCriteria {
    std::string m_path; // ends in "/"
    int m_timeKind = 0; // 0 creation, 1 modification, 2 access
    bool m_noSizeLimit = true;
    bool m_noTimeLimit = true;
    TimeValue m_from = 0;
    TimeValue m_to = 0;
    int64_t m_minKB = 0;
    int64_t m_maxKB = 0; // 0: no upper bound
    DerivedFilter filter;
};
