#pragma once


#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

// Seconds since 1970-01-01 00:00:00 UTC. 64 bits: no wrap in 2038.
using TimeValue = int64_t;

// Reads the current time; handed to whatever needs "now", so that tests
// can fix it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual TimeValue Now() = 0;
};

// The system's clock.
class SystemClock : public Clock {
public:
    TimeValue Now() override;
};

// A time value as local time "2020-3-5 9:7:2", `days` calendar days before it.
std::string FormatDaysBefore(TimeValue value, int days);
// A time value as ISO 8601 local time with its offset:
// "2020-03-05T09:07:02+01:00".
std::string FormatIsoTime(TimeValue value);
// A time value as the log's stamp: "2020-03-05 09:07:02".
std::string FormatStamp(TimeValue value);

// A time value as local time: "2020-3-5 9:7:2", its day "2020-3-5" and its
// time of day "9:7:2".
std::string FormatTimeValue(TimeValue value);
std::string FormatDay(TimeValue value);
std::string FormatClock(TimeValue value);

// A calendar date and time of day as mktime and timegm take them, the
// summer time left to mktime.
std::tm CalendarTime(int year, int month, int day, int hour, int minute, int second);

// A typed local date and time, "2020-3-5 9:07:02" with "/" or "-" in the
// date, runs of separators allowed and full-width colons between the
// parts. Gives -1 when the text lacks "-", " " or ":", 0 when it does not
// hold exactly six numbers, and nullopt when a field is out of range or the
// time cannot be represented: there is no value to compare with then.
std::optional<TimeValue> ParseTimeText(std::string text);

// A date or date and time as a command takes it, exactly: "2026-12-1",
// "2026-12-01", with a time after a space or "T" ("9:07", "09:07:03"),
// and then a zone ("Z", "+08:00", "+0800", "-05"); local time without one.
// Nothing for anything else, a day the month lacks included.
std::optional<TimeValue> ParseCommandTime(std::string_view text);
// A length of time as "30m", "24h", "7d", "2w" (or "90s"), in seconds.
std::optional<int64_t> ParseDuration(std::string_view text);
