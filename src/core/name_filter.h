#pragma once

#include <string>

// How a filter text ("*.asp", "asp", "*.*") reduces, for the size/time walk
// and the monitor alike: an extension (".asp", or empty for every file) or
// a part of a name.
struct DerivedFilter {
    std::string m_match; // lowercased
    bool m_extensionMatch = true;
};

DerivedFilter DeriveFilter(const std::string& filterText);
