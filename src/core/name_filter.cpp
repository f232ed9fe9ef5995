/*
 * Lowercases the filter and tries the cases in order. A text matching none of them becomes a
 * name-part match.
 */
#include "core/name_filter.h"

#include "core/display_text.h"

#include <algorithm>

DerivedFilter DeriveFilter(const std::string& filterText)
{
    DerivedFilter derived {LowerAscii(filterText), true};
    std::string& match = derived.m_match;
    if (!match.empty() && match.front() == '.')
        return derived;
    if (match == "*.*" || match == "*." || match == "*") {
        match.clear();
        return derived;
    }
    // "*.A*SP" is lowered to "*.a*sp", loses its first character and then every "*", giving
    // ".asp".
    if (match.rfind("*.", 0) == 0) {
        match.erase(0, 1);
        std::erase(match, '*');
        return derived;
    }
    derived.m_extensionMatch = false;
    return derived;
}
