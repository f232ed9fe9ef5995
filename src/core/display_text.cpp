#include "core/display_text.h"

#include "platform/text_encoding.h"

#include <algorithm>
#include <cstdio>

std::string LowerAscii(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

namespace {

// The bytes that may start something to escape: ASCII controls, the
// backslash, and the first bytes of C1 controls (C2), of U+061C (D8) and of
// the line and paragraph separators and direction marks (E2).
struct EscapeStarts {
    bool of[256] = {};
    constexpr EscapeStarts()
    {
        for (int c = 0; c < 0x20; ++c)
            of[c] = true;
        for (int c : {0x7F, 0x5C, 0xC2, 0xD8, 0xE2}) // DEL, the backslash, and the lead bytes above
            of[c] = true;
    }
};
constexpr EscapeStarts kEscapeStarts;

} // namespace

unsigned HiddenMark(std::string_view text, size_t& size)
{
    const auto byte = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    size = 2;
    if (byte(0) == 0xC2 && byte(1) >= 0x80 && byte(1) <= 0x9F)
        return byte(1);
    if (byte(0) == 0xD8 && byte(1) == 0x9C)
        return 0x061C;
    size = 3;
    if (byte(0) != 0xE2 || (byte(1) != 0x80 && byte(1) != 0x81) || byte(2) < 0x80 || byte(2) > 0xBF)
        return 0;
    const unsigned point = 0x2000 + ((byte(1) & 0x3F) << 6) + (byte(2) & 0x3F);
    const bool hidden = point == 0x200E || point == 0x200F || (point >= 0x2028 && point <= 0x202E)
        || (point >= 0x2066 && point <= 0x2069);
    return hidden ? point : 0;
}

namespace {

// Appends `raw` to `out` with what could make it read as something else
// escaped: control characters ("\t", "\n", "\x1b"), the backslash itself
// ("\\"), and the hidden marks above ("\u202e"); so every line reads
// back to one name, and what is shown is what is there.
void AppendEscaped(std::string& out, std::string_view raw)
{
    const auto mayEscape = [](char ch) { return kEscapeStarts.of[static_cast<unsigned char>(ch)]; };
    while (!raw.empty()) {
        const size_t plain = static_cast<size_t>(std::find_if(raw.begin(), raw.end(), mayEscape) - raw.begin());
        out.append(raw.substr(0, plain));
        raw.remove_prefix(plain);
        if (raw.empty())
            break;
        const unsigned char c = static_cast<unsigned char>(raw.front());
        size_t size = 1;
        char escaped[16];
        if (c >= 0x80) {
            const unsigned mark = HiddenMark(raw, size);
            if (!mark) {
                out += raw.front(); // an ordinary character, or not UTF-8
                raw.remove_prefix(1);
                continue;
            }
            std::snprintf(escaped, sizeof escaped, "\\u%04x", mark);
            out += escaped;
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        }
        raw.remove_prefix(size);
    }
}

} // namespace

std::string EscapeControls(std::string_view raw)
{
    std::string out;
    out.reserve(raw.size());
    AppendEscaped(out, raw);
    return out;
}

std::string CutAtCharacter(std::string_view text, size_t maxBytes)
{
    size_t cut = 0;
    while (cut < text.size()) {
        const size_t next = cut + std::max<size_t>(1, platform::Utf8SequenceLength(text.substr(cut)));
        if (next > maxBytes)
            break;
        cut = next;
    }
    return std::string(text.substr(0, cut));
}

std::string SortKeys::Of(std::string_view text)
{
    // Lowered before the conversion: no UTF-8 byte of a longer character
    // looks like an ASCII letter, while a GBK trail byte can.
    std::string lowered = LowerAscii(text);
    const bool ascii
        = std::all_of(lowered.begin(), lowered.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? lowered : m_gbk.Encode(lowered);
}

std::string TabLine(const std::vector<std::string>& fields)
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += '\t';
        AppendEscaped(line, fields[i]);
    }
    line += '\n';
    return line;
}

std::string ColumnsLine(const ResultRow& row, int columns,
                        const std::function<std::string(const ResultRow&, int column)>& columnText)
{
    std::vector<std::string> texts;
    for (int column = 0; column < columns; ++column)
        texts.push_back(columnText(row, column));
    return TabLine(texts);
}
