/*
 * Small text helpers: lowercasing of ASCII letters only, and escaping of control bytes.
 */
#include "common/display_text.h"

#include <cstdio>

std::string LowerAscii(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// Bytes from 0x20 up, except DEL, pass unchanged, so UTF-8 stays as it is. Tab, LF and CR get
// short escapes, and other controls become \x with two hex digits, so ESC is written as \x1b.
std::string EscapeControls(std::string_view raw)
{
    std::string out;
    out.reserve(raw.size());
    for (char ch : raw) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c != 0x7F) {
            out += ch;
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}
