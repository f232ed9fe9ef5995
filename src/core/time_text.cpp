#include "core/time_text.h"

#include "core/text_format.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <limits>
#include <optional>
#include <string>

namespace {

std::tm SystemLocalTime(TimeValue value)
{
    const std::time_t t = static_cast<std::time_t>(value);
    std::tm tm {};
    localtime_r(&t, &tm);
    return tm;
}

constexpr TimeValue kHour = 3600;
constexpr TimeValue kDay = 24 * kHour;

TimeValue FloorDiv(TimeValue value, TimeValue by)
{
    return value / by - (value % by < 0 ? 1 : 0);
}

// The date and time of day `offset` seconds ahead of UTC, by calendar
// arithmetic alone.
std::tm ShiftedUtc(TimeValue value, long offset)
{
    using namespace std::chrono;
    const TimeValue shifted = value + offset;
    const TimeValue day = FloorDiv(shifted, kDay);
    const TimeValue second = shifted - day * kDay;
    const year_month_day date {sys_days(days(day))};
    std::tm tm {};
    tm.tm_year = static_cast<int>(date.year()) - 1900;
    tm.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
    tm.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
    tm.tm_hour = static_cast<int>(second / kHour);
    tm.tm_min = static_cast<int>(second / 60 % 60);
    tm.tm_sec = static_cast<int>(second % 60);
    tm.tm_isdst = -1;
    tm.tm_gmtoff = offset;
    return tm;
}

// localtime_r takes a lock of the whole process on every call: threads
// formatting a million times for an export would wait on each other. So
// each thread asks the system once per day of UTC: a day whose every hour
// (from 0:00 to 24:00) has the same offset from UTC keeps it throughout, as
// no zone changes its offset twice within an hour. Other days, and times
// beyond the calendar arithmetic, are asked every time. The remembered days
// follow the TZ variable.
std::tm LocalTime(TimeValue value)
{
    constexpr TimeValue kReach = TimeValue(1) << 40; // some 34,000 years each way
    if (value <= -kReach || value >= kReach)
        return SystemLocalTime(value);
    struct Day {
        TimeValue day = std::numeric_limits<TimeValue>::min();
        long offset = 0;
    };
    thread_local std::array<Day, 4096> days;
    thread_local std::optional<std::string> zone;
    const char* current = std::getenv("TZ");
    if (zone.has_value() != (current != nullptr) || (current && *zone != current)) {
        days.fill({});
        zone = current ? std::optional<std::string>(current) : std::nullopt;
    }
    const TimeValue day = FloorDiv(value, kDay);
    Day& known = days[static_cast<size_t>(day) % days.size()];
    if (known.day != day) {
        const long offset = SystemLocalTime(day * kDay).tm_gmtoff;
        for (TimeValue hour = 1; hour <= 24; ++hour)
            if (SystemLocalTime(day * kDay + hour * kHour).tm_gmtoff != offset)
                return SystemLocalTime(value); // the offset changes this day
        known = {day, offset};
    }
    return ShiftedUtc(value, known.offset);
}

void AppendNumber(std::string& text, int number)
{
    char digits[12];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, number);
    text.append(digits, end.ptr);
}

// "2020-3-5 9:7:2": made by hand, a million times in an export.
std::string DateTimeText(int year, int month, int day, const std::tm& timeOfDay)
{
    std::string text;
    text.reserve(20);
    const int parts[] = {year, month, day, timeOfDay.tm_hour, timeOfDay.tm_min, timeOfDay.tm_sec};
    const char separators[] = {'-', '-', ' ', ':', ':'};
    for (size_t i = 0; i < std::size(parts); ++i) {
        if (i > 0)
            text += separators[i - 1];
        AppendNumber(text, parts[i]);
    }
    return text;
}

} // namespace

std::string FormatDaysBefore(TimeValue now, int days)
{
    using namespace std::chrono;
    const std::tm tm = LocalTime(now);
    // Calendar arithmetic on the date alone, so a daylight-saving change
    // between the two days cannot move the time of day.
    const year_month_day today {year(tm.tm_year + 1900), month(static_cast<unsigned>(tm.tm_mon + 1)),
                                day(static_cast<unsigned>(tm.tm_mday))};
    const year_month_day then {sys_days(today) - std::chrono::days(days)};
    return DateTimeText(static_cast<int>(then.year()), static_cast<int>(static_cast<unsigned>(then.month())),
                        static_cast<int>(static_cast<unsigned>(then.day())), tm);
}

std::string FormatStamp(TimeValue value)
{
    const std::tm tm = LocalTime(value);
    return Format("%d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                  tm.tm_min, tm.tm_sec);
}

std::string FormatIsoTime(TimeValue value)
{
    const std::tm tm = LocalTime(value);
    const long offset = tm.tm_gmtoff;
    const long minutes = (offset < 0 ? -offset : offset) / 60;
    return Format("%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
}

std::string FormatTimeValue(TimeValue value)
{
    const std::tm tm = LocalTime(value);
    return DateTimeText(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm);
}

std::string FormatDay(TimeValue value)
{
    const std::tm tm = LocalTime(value);
    return Format("%d-%d-%d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

std::string FormatClock(TimeValue value)
{
    const std::tm tm = LocalTime(value);
    return Format("%d:%d:%d", tm.tm_hour, tm.tm_min, tm.tm_sec);
}

TimeValue SystemClock::Now()
{
    return static_cast<TimeValue>(std::time(nullptr));
}
