/*
 * Turns typed and command-line dates and times, and durations, into seconds. ParseTimeText is
 * loose: "/", "-", spaces and full-width colons all separate six numbers, read as local time by
 * mktime. ParseCommandTime is strict: a date, then an optional time and zone offset, with days the
 * month lacks turned away. ParseDuration reads a count and one unit letter.
 */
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

// Non-overlapping, left to right: "aaa" with "aa" to "b" gives "ba".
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

std::tm CalendarTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // -1 lets mktime decide whether daylight saving applies on that date.
    tm.tm_isdst = -1;
    return tm;
}

std::optional<TimeValue> ParseTimeText(std::string text)
{
    text = ReplaceAll(text, "/", "-");
    if (text.find('-') == std::string::npos || text.find(' ') == std::string::npos
        || text.find(':') == std::string::npos)
        return -1;
    const char* const kSpace = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(kSpace);
    text = first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(kSpace) - first + 1);
    // Every separator becomes ":", so "2020/3/5 8:07:09" reads as 2020:3:5:8:07:09.
    text = ReplaceAll(ReplaceAll(ReplaceAll(text, " ", ":"), "：", ":"), "-", ":");

    std::vector<long long> fields;
    size_t start = 0;
    // "<=" lets the piece after the last colon be read. Empty pieces from doubled separators are
    // skipped, so "2020-3-5  8:7:9" still gives six fields.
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
    // The INT_MAX test guards the casts below. The day is checked only against 31; mktime moves
    // 2021-2-30 to March 2.
    if (year < 1900 || year - 1900 > INT_MAX || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0
        || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;

    std::tm tm = CalendarTime(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day),
                              static_cast<int>(hour), static_cast<int>(minute), static_cast<int>(second));
    // -1 is also a real result, the second before 1970 in UTC, so only -1 with errno set counts as
    // a failure.
    errno = 0;
    const std::time_t value = std::mktime(&tm);
    if (value == static_cast<std::time_t>(-1) && errno != 0)
        return std::nullopt;
    return static_cast<TimeValue>(value);
}

namespace {

// Reads `fewest` to `most` digits at `at` into `value`.
bool Digits(std::string_view text, size_t& at, size_t fewest, size_t most, int& value)
{
    // Stops after `most` digits and leaves the rest: "20201" read as four digits gives 2020 and
    // leaves "1".
    size_t used = 0;
    value = 0;
    while (at < text.size() && used < most && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + (text[at++] - '0');
        ++used;
    }
    return used >= fewest;
}

bool Expect(std::string_view text, size_t& at, char wanted)
{
    if (at >= text.size() || text[at] != wanted)
        return false;
    ++at;
    return true;
}

// Seconds east of UTC from "Z", "+08:00", "+0800" or "+08" at `at`.
bool ZoneOffset(std::string_view text, size_t& at, int& seconds)
{
    if (Expect(text, at, 'Z') || Expect(text, at, 'z')) {
        seconds = 0;
        return true;
    }
    const bool east = at < text.size() && text[at] == '+';
    if (!east && !(at < text.size() && text[at] == '-'))
        return false;
    ++at;
    int hours = 0, minutes = 0;
    if (!Digits(text, at, 2, 2, hours) || hours > 23)
        return false;
    // Minutes are read after a colon or whenever text remains, so "+0800" and "+08:00" both give
    // minutes and "+08" at the end gives none. "+08x" fails because "x" is not two digits.
    const bool minutesFollow = Expect(text, at, ':') || at < text.size();
    if (minutesFollow && (!Digits(text, at, 2, 2, minutes) || minutes > 59))
        return false;
    // "-05:30" gives (5 * 3600 + 30 * 60) * -1 = -19800.
    seconds = (hours * 3600 + minutes * 60) * (east ? 1 : -1);
    return true;
}

} // namespace

std::optional<TimeValue> ParseCommandTime(std::string_view text)
{
    size_t at = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!Digits(text, at, 4, 4, year) || !Expect(text, at, '-') || !Digits(text, at, 1, 2, month)
        || !Expect(text, at, '-') || !Digits(text, at, 1, 2, day))
        return std::nullopt;
    // The time is optional. Seconds are read only after a second colon, so "2020-3-5T8:07" gives
    // second 0.
    if (at < text.size() && (text[at] == 'T' || text[at] == 't' || text[at] == ' ')) {
        ++at;
        if (!Digits(text, at, 1, 2, hour) || !Expect(text, at, ':') || !Digits(text, at, 1, 2, minute))
            return std::nullopt;
        if (Expect(text, at, ':') && !Digits(text, at, 1, 2, second))
            return std::nullopt;
    }
    std::optional<int> zone;
    if (at < text.size()) {
        int offset = 0;
        // Whatever follows the date or time must be one zone offset that ends the text.
        if (!ZoneOffset(text, at, offset) || at != text.size())
            return std::nullopt;
        zone = offset;
    }
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    std::tm tm = CalendarTime(year, month, day, hour, minute, second);
    // mktime and timegm normalize tm in place; this copy lets the check below see 2-30 turned into
    // 3-2.
    const std::tm asTyped = tm;
    // With a zone, timegm reads the fields as UTC and the offset is subtracted, so
    // "2020-03-05T08:00+08:00" becomes 00:00 UTC.
    const std::time_t value = zone ? ::timegm(&tm) - *zone : std::mktime(&tm);
    // A day the month does not have comes back as another day.
    if (tm.tm_mday != asTyped.tm_mday || tm.tm_mon != asTyped.tm_mon)
        return std::nullopt;
    return static_cast<TimeValue>(value);
}

std::optional<int64_t> ParseDuration(std::string_view text)
{
    size_t at = 0;
    int64_t count = 0;
    // Up to a million weeks: more says nothing a script could mean.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && count < 1000000)
        count = count * 10 + (text[at++] - '0');
    // Needs at least one digit, then exactly one character, the unit. "15m" gives 900, while "15"
    // and "15mm" fail. Digits left once the count reaches a million also fail here.
    if (at == 0 || at + 1 != text.size())
        return std::nullopt;
    // Units are case-sensitive: "2H" fails.
    constexpr std::pair<char, int64_t> kUnits[] = {{'s', 1}, {'m', 60}, {'h', 3600}, {'d', 86400}, {'w', 604800}};
    for (const auto& [unit, seconds] : kUnits)
        if (text[at] == unit)
            return count * seconds;
    return std::nullopt;
}
