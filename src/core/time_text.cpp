#include "core/time_text.h"

#include "core/text_format.h"

#include <chrono>
#include <ctime>

namespace {

std::tm LocalTime(TimeValue value)
{
    const std::time_t t = static_cast<std::time_t>(value);
    std::tm tm {};
    localtime_r(&t, &tm);
    return tm;
}

std::string DateTimeText(int year, int month, int day, const std::tm& timeOfDay)
{
    return Format("%d-%d-%d %d:%d:%d", year, month, day, timeOfDay.tm_hour, timeOfDay.tm_min, timeOfDay.tm_sec);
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
