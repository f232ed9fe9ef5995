#pragma once

#include "core/result_row.h"
#include "platform/text_encoding.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Matching and display forms of names, which on Linux are any bytes.

// Lowercases ASCII letters only; other bytes stay as they are (no UTF-8
// trail byte looks like ASCII, so this is safe for multibyte text).
std::string LowerAscii(std::string_view text);

// Writes what could make a name read as something else escaped: control
// characters ("\t", "\n", "\x1b" ...), the backslash ("\\"), C1 controls,
// the line and paragraph separators and the direction marks and overrides
// ("\u202e"); so a name shows on one line, a tab-separated line keeps its
// fields, every line reads back to exactly one name, and what is shown is
// what is there. Other bytes stay: invalid UTF-8 is shown as U+FFFD and
// exported as "?" by the conversions further on.
std::string EscapeControls(std::string_view raw);

// The code point of the character at the start of `text` when it changes
// how a line reads without showing itself: C1 controls, U+061C, U+200E/F,
// U+2028 to U+202E, U+2066 to U+2069 (direction marks, embeddings,
// overrides, isolates, and the line and paragraph separators). 0 for
// anything else; `size` its bytes.
unsigned HiddenMark(std::string_view text, size_t& size);

// Keys that put texts in the list's order: by their bytes in the system
// code page (GBK), ASCII letters without case. Chinese names so come close
// to pinyin order (李 C0EE, 王 CDF5, 张 D5C5). Keeps its converter for many
// keys.
class SortKeys {
public:
    std::string Of(std::string_view text);

private:
    platform::GbkEncoder m_gbk;
};

// One line of an export: the fields with control characters escaped, apart
// by tabs, ending in a line feed.
std::string TabLine(const std::vector<std::string>& fields);
// The export line of a row: the texts of its first `columns` columns.
std::string ColumnsLine(const ResultRow& row, int columns,
                        const std::function<std::string(const ResultRow&, int column)>& columnText);

// The longest start of `text` of at most `maxBytes` bytes that does not
// end inside a UTF-8 character.
std::string CutAtCharacter(std::string_view text, size_t maxBytes);
