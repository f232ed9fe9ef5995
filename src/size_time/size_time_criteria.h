#pragma once

#include "core/time_text.h"

#include <string>

// How a filter text reduces for the walk: an extension (".asp", or empty
// for every file) or a part of a name.
struct DerivedFilter {
    std::string m_match; // lowercased
    bool m_extensionMatch = true;
};

DerivedFilter DeriveFilter(const std::string& filterText);

// What one size/time search looks for; the walk gets its own copy.
struct SizeTimeCriteria {
    std::string m_path;  // ends in "/"
    int m_timeKind = 0;    // 0 creation, 1 modification, 2 access
    bool m_noSizeLimit = true;
    bool m_noTimeLimit = true;
    TimeValue m_from = 0;
    TimeValue m_to = 0;
    int64_t m_minKB = 0;
    int64_t m_maxKB = 0;   // 0: no upper bound
    DerivedFilter filter;
};
