/*
 * Measures with a null buffer first, then formats into a string of exactly that size. An error or
 * empty output gives an empty string.
 */
#pragma once

#include <cstdio>
#include <string>

// printf into a std::string, of any length.
template <class... Args>
std::string Format(const char* format, Args... values)
{
    const int size = std::snprintf(nullptr, 0, format, values...);
    if (size <= 0)
        return {};
    std::string text(static_cast<size_t>(size), '\0');
    std::snprintf(text.data(), text.size() + 1, format, values...);
    return text;
}
