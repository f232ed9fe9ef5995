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

// Appends `raw` to `out` with its control characters escaped.
void AppendEscaped(std::string& out, std::string_view raw)
{
    const auto isControl = [](char ch) {
        const unsigned char c = static_cast<unsigned char>(ch);
        return c < 0x20 || c == 0x7F;
    };
    while (!raw.empty()) {
        const size_t plain = static_cast<size_t>(std::find_if(raw.begin(), raw.end(), isControl) - raw.begin());
        out.append(raw.substr(0, plain));
        raw.remove_prefix(plain);
        if (raw.empty())
            break;
        const char c = raw.front();
        raw.remove_prefix(1);
        if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
            out += hex;
        }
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
