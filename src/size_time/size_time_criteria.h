#pragma once

#include "core/time_text.h"

#include <string>

// How a filter text reduces for the walk: an extension (".asp", or empty
// for every file) or a part of a name.
struct DerivedFilter {
    std::string m_strMatch; // lowercased
    bool m_bExtMatch = true;
};

DerivedFilter DeriveFilter(const std::string& filterText);

// What one size/time search looks for; the walk gets its own copy.
struct SizeTimeCriteria {
    std::string m_strPath;  // ends in "/"
    int m_nTimeKind = 0;    // 0 creation, 1 modification, 2 access
    bool m_bNoSizeLimit = true;
    bool m_bNoTimeLimit = true;
    TimeValue m_tFrom = 0;
    TimeValue m_tTo = 0;
    int64_t m_nMinKB = 0;
    int64_t m_nMaxKB = 0;   // 0: no upper bound
    DerivedFilter filter;
};
