#include "core/time_text.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <ctime>
#include <string_view>
#include <vector>

// The parse of a typed date and time stands apart from the clock, so that
// it can be fuzzed on its own.

namespace {

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    std::string out;
    size_t pos = 0;
    for (size_t hit; (hit = text.find(from, pos)) != std::string_view::npos; pos = hit + from.size()) {
        out.append(text.substr(pos, hit - pos));
        out.append(to);
    }
    out.append(text.substr(pos));
    return out;
}

// Reads a leading decimal number as atoi does: white space, a sign, digits;
// a piece without one reads as 0. Saturates instead of overflowing.
long long LeadingNumber(const std::string& piece)
{
    size_t i = 0;
    while (i < piece.size() && std::isspace(static_cast<unsigned char>(piece[i])))
        ++i;
    bool negative = false;
    if (i < piece.size() && (piece[i] == '+' || piece[i] == '-'))
        negative = piece[i++] == '-';
    long long value = 0;
    for (; i < piece.size() && piece[i] >= '0' && piece[i] <= '9'; ++i)
        value = value > (LLONG_MAX - 9) / 10 ? LLONG_MAX : value * 10 + (piece[i] - '0');
    return negative ? -value : value;
}

} // namespace

std::optional<TimeValue> ParseTimeText(std::string text)
{
    text = ReplaceAll(text, "/", "-");
    if (text.find('-') == std::string::npos || text.find(' ') == std::string::npos
        || text.find(':') == std::string::npos)
        return -1;
    const char* const kSpace = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(kSpace);
    text = first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(kSpace) - first + 1);
    text = ReplaceAll(ReplaceAll(ReplaceAll(text, " ", ":"), "：", ":"), "-", ":");

    std::vector<long long> fields;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(':', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            fields.push_back(LeadingNumber(text.substr(start, end - start)));
        start = end + 1;
    }
    if (fields.size() != 6)
        return 0;
    const long long year = fields[0], month = fields[1], day = fields[2];
    const long long hour = fields[3], minute = fields[4], second = fields[5];
    if (year < 1900 || year - 1900 > INT_MAX || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0
        || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;

    std::tm tm {};
    tm.tm_year = static_cast<int>(year - 1900);
    tm.tm_mon = static_cast<int>(month - 1);
    tm.tm_mday = static_cast<int>(day);
    tm.tm_hour = static_cast<int>(hour);
    tm.tm_min = static_cast<int>(minute);
    tm.tm_sec = static_cast<int>(second);
    tm.tm_isdst = -1;
    errno = 0;
    const std::time_t value = std::mktime(&tm);
    if (value == static_cast<std::time_t>(-1) && errno != 0)
        return std::nullopt;
    return static_cast<TimeValue>(value);
}
