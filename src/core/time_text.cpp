#include "core/time_text.h"

#include "core/text_format.h"

#include <charconv>
#include <chrono>
#include <iterator>
#include <ctime>

namespace {

std::tm LocalTime(TimeValue value)
{
    const std::time_t t = static_cast<std::time_t>(value);
    std::tm tm {};
    localtime_r(&t, &tm);
    return tm;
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
