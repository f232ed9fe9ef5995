#include "core/display_text.h"
#include "core/file_matching.h"
#include "core/time_text.h"
#include "fake_ui.h"

#include <gtest/gtest.h>

namespace {

// Central European time: UTC+1 in winter, UTC+2 from the last Sunday of
// March at 02:00 to the last Sunday of October at 03:00.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";

TimeValue Utc(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm = CalendarTime(year, month, day, hour, minute, second);
    return timegm(&tm);
}

class TimeTextTest : public ::testing::Test {
protected:
    ScopedTimeZone zone {kBerlin};
    FakeUi ui;
};

TEST_F(TimeTextTest, CurrentTimeForms)
{
    struct Case {
        int y, mo, d, h, mi, s;
        const char* today;
        const char* now;
        const char* stamp;
    };
    const Case cases[] = {
        {2020, 3, 5, 9, 7, 2, "2020-3-5", "2020-3-5 9:7:2", "2020-03-05 09:07:02"},
        {2020, 12, 25, 23, 59, 9, "2020-12-25", "2020-12-25 23:59:9", "2020-12-25 23:59:09"},
        {2020, 12, 5, 10, 7, 32, "2020-12-5", "2020-12-5 10:7:32", "2020-12-05 10:07:32"},
        {2021, 10, 31, 0, 0, 0, "2021-10-31", "2021-10-31 0:0:0", "2021-10-31 00:00:00"},
        {2039, 1, 2, 3, 4, 5, "2039-1-2", "2039-1-2 3:4:5", "2039-01-02 03:04:05"},
    };
    for (const Case& c : cases) {
        ui.SetLocalNow(c.y, c.mo, c.d, c.h, c.mi, c.s);
        EXPECT_EQ(FormatDay(ui.now), c.today);
        EXPECT_EQ(FormatTimeValue(ui.now), c.now);
        EXPECT_EQ(FormatDaysBefore(ui.now, 0), c.now);
        EXPECT_EQ(FormatStamp(ui.now), c.stamp);
    }
}

TEST_F(TimeTextTest, DaysBackFollowTheCalendar)
{
    struct Case {
        int y, mo, d, h, mi, s, days;
        const char* expected;
    };
    const Case cases[] = {
        {2020, 3, 1, 10, 0, 0, 1, "2020-2-29 10:0:0"},   // leap year
        {2021, 3, 1, 10, 0, 0, 1, "2021-2-28 10:0:0"},
        {2021, 1, 1, 0, 0, 5, 1, "2020-12-31 0:0:5"},    // year end
        {2020, 3, 30, 2, 30, 0, 1, "2020-3-29 2:30:0"},  // the day clocks jumped over 2:30
        {2020, 10, 26, 12, 0, 0, 1, "2020-10-25 12:0:0"},
        {2020, 3, 5, 9, 7, 2, 400, "2019-1-30 9:7:2"},
    };
    for (const Case& c : cases) {
        ui.SetLocalNow(c.y, c.mo, c.d, c.h, c.mi, c.s);
        EXPECT_EQ(FormatDaysBefore(ui.now, c.days), c.expected) << c.expected;
    }
}

TEST_F(TimeTextTest, ParseTimeText)
{
    const TimeValue march5 = Utc(2020, 3, 5, 8, 7, 2); // 09:07:02 CET
    struct Case {
        const char* text;
        std::optional<TimeValue> expected;
    };
    const Case cases[] = {
        {"2020/3/5 9:07:02", march5},
        {"2020-03-05 09:07:02", march5},
        {"2020-3-5 9：07:02", march5},
        {"  2020-3-5  9:07:02  ", march5},
        {"2020--3//5 9::07::02", march5},
        {"2020-3-5abc 9:07:02", march5},             // a number is read as far as it goes
        {"2020-7-1 12:0:0", Utc(2020, 7, 1, 10, 0, 0)}, // summer time
        {"2020-2-30 0:0:0", Utc(2020, 2, 29, 23, 0, 0)}, // rolls into 1 March
        {"2040-1-1 0:0:0", Utc(2039, 12, 31, 23, 0, 0)}, // past 2038, no wrap
        {"1900-1-1 0:0:0", Utc(1899, 12, 31, 23, 0, 0)},
        {"2020-3-5 9：07：02", -1}, // only full-width colons
        {"2020-3-5", -1},
        {"2020-3-5 9", -1},
        {"9:07:02", -1},
        {"", -1},
        {"2020-3-5 9:07", 0},
        {"2020-3-5 9:07:02:01", 0},
        {"- :", 0},
        {"1899-12-31 23:59:59", std::nullopt},
        {"2020-13-01 0:0:0", std::nullopt},
        {"2020-0-01 0:0:0", std::nullopt},
        {"2020-1-32 0:0:0", std::nullopt},
        {"2020-1-1 24:0:0", std::nullopt},
        {"2020-1-1 0:60:0", std::nullopt},
        {"2020-1-1 0:0:60", std::nullopt},
        {"2020-a-5 1:2:3", std::nullopt}, // not a number: month 0
        {"2020-1-1 -1:0:0", Utc(2020, 1, 1, 0, 0, 0)}, // "-" is a separator, not a sign
        {"99999999999999999999-1-1 0:0:0", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseTimeText(c.text), c.expected) << '"' << c.text << '"';
}

// What a command takes: the page's form, ISO 8601 dates and date-times with
// or without a zone, exactly; never a guess.
TEST_F(TimeTextTest, ParseCommandTime)
{
    const TimeValue march5 = Utc(2020, 3, 5, 8, 7, 2); // 09:07:02 CET
    struct Case {
        const char* text;
        std::optional<TimeValue> expected;
    };
    const Case cases[] = {
        {"2020-3-5 9:07:02", march5},
        {"2020-03-05 09:07:02", march5},
        {"2020-03-05T09:07:02", march5},
        {"2020-03-05T08:07:02Z", march5},
        {"2020-03-05T16:07:02+08:00", march5},
        {"2020-03-05T16:07:02+0800", march5},
        {"2020-03-05T03:07:02-05", march5},
        {"2020-3-5 9:07", Utc(2020, 3, 5, 8, 7, 0)},
        {"2020-3-5 0:0", Utc(2020, 3, 4, 23, 0, 0)},
        {"2020-03-05", Utc(2020, 3, 4, 23, 0, 0)},
        {"2020-3-5", Utc(2020, 3, 4, 23, 0, 0)},
        {"2020-2-29", Utc(2020, 2, 28, 23, 0, 0)},
        {"2021-2-29", std::nullopt}, // a day the month lacks
        {"2020-13-45", std::nullopt},
        {"99999-1-1", std::nullopt},
        {"1899-12-31", std::nullopt},
        {"yesterday", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"2020/3/5 9:07:02", std::nullopt},
        {"2020-3-5 9", std::nullopt},
        {"2020-3-5 24:00", std::nullopt},
        {"2020-3-5 9:07:02 ", std::nullopt},
        {" 2020-3-5", std::nullopt},
        {"2020-3-5T9:07:02+8", std::nullopt},
        {"2020-3-5T9:07:02+08:0", std::nullopt},
        {"2020-3-5T9:07:02.5", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseCommandTime(c.text), c.expected) << '"' << c.text << '"';

    const std::pair<const char*, std::optional<int64_t>> durations[] = {
        {"90s", 90}, {"30m", 1800}, {"24h", 86400}, {"7d", 604800}, {"2w", 1209600},
        {"7", std::nullopt}, {"d", std::nullopt}, {"-1d", std::nullopt}, {"1.5h", std::nullopt},
        {"7D", std::nullopt}, {"99999999999999999999d", std::nullopt},
    };
    for (const auto& [text, seconds] : durations)
        EXPECT_EQ(ParseDuration(text), seconds) << text;
}

// The system's own answer, formatted as the list shows times.
std::string SystemText(TimeValue value)
{
    const std::time_t t = static_cast<std::time_t>(value);
    std::tm tm {};
    localtime_r(&t, &tm);
    return std::to_string(tm.tm_year + 1900) + "-" + std::to_string(tm.tm_mon + 1) + "-" + std::to_string(tm.tm_mday)
        + " " + std::to_string(tm.tm_hour) + ":" + std::to_string(tm.tm_min) + ":" + std::to_string(tm.tm_sec);
}

// Times are formatted from an offset remembered per day where the zone
// keeps one all day: they match the system's local time through a year of
// each zone, densely around each change of offset (whole hours, half an
// hour, southern summers), and far from today; switching zones in between
// forgets what was remembered.
TEST(LocalTimeTest, MatchesTheSystemAroundEveryChangeOfOffset)
{
    const char* const zones[] = {kBerlin, "AEST-10AEDT,M10.1.0,M4.1.0/3", "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0",
                                 "<+0545>-5:45", "UTC0", kBerlin};
    for (const char* zone : zones) {
        ScopedTimeZone scoped(zone);
        const TimeValue start = Utc(2020, 1, 1, 0, 0, 0);
        for (TimeValue t = start; t < start + 366 * 86400; t += 3607) {
            ASSERT_EQ(FormatTimeValue(t), SystemText(t)) << zone << " " << t;
            std::tm here {}, later {};
            const std::time_t now = t, next = t + 3607;
            localtime_r(&now, &here);
            localtime_r(&next, &later);
            if (here.tm_gmtoff != later.tm_gmtoff) { // a change: every minute around it
                for (TimeValue u = t - 3 * 3600; u < t + 4 * 3600; u += 61)
                    ASSERT_EQ(FormatTimeValue(u), SystemText(u)) << zone << " " << u;
            }
        }
        for (const TimeValue far : {TimeValue(-1), TimeValue(0), Utc(1901, 12, 13, 20, 45, 52),
                                    Utc(2038, 1, 19, 3, 14, 8), Utc(2200, 6, 30, 23, 59, 59)})
            EXPECT_EQ(FormatTimeValue(far), SystemText(far)) << zone << " " << far;
    }
}

TEST(FileStampTest, ConvertsStatxTimes)
{
    struct Case {
        platform::FileStamp stamp;
        TimeValue expected;
    };
    const Case cases[] = {
        {{0, 0}, 0},                               // no time kept
        {{1583395622, 500}, 1583395622},
        {{8589934592, 0}, 8589934592},             // far past 2038
        {{-2208988800, 0}, -2208988800},           // 1900-01-01 UTC
        {{-2208988801, 0}, 0},                     // before 1900
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileTimeToSeconds(c.stamp), c.expected) << c.stamp.seconds;
}

// Every shown or written name reads back to exactly one name: what could
// make it read as another is escaped, the escape character first.
TEST(EscapeTest, WhatIsShownIsWhatIsThere)
{
    const std::pair<std::string, std::string> cases[] = {
        {"a\\nb", "a\\\\nb"},               // a backslash and an n: not a line end
        {"a\nb\tc\rd\x1b", "a\\nb\\tc\\rd\\x1b"},
        {"x\xE2\x80\xAEphp.txt", "x\\u202ephp.txt"}, // a right-to-left override
        {"a\xE2\x80\xA8" "b\xE2\x80\xA9" "c", "a\\u2028b\\u2029c"},
        {"\xC2\x85\xC2\x9F", "\\u0085\\u009f"},    // C1 controls
        {"\xE2\x81\xA6\xE2\x80\x8F\xD8\x9C", "\\u2066\\u200f\\u061c"},
        {"网站·备份…—\xC2\xA0", "网站·备份…—\xC2\xA0"}, // ordinary characters stay
        {"\xC2\xE2\x80", "\xC2\xE2\x80"},            // not UTF-8: left to the conversions
        {"", ""},
    };
    for (const auto& [raw, shown] : cases) {
        EXPECT_EQ(EscapeControls(raw), shown) << raw;
        EXPECT_EQ(TabLine({raw, raw}), shown + "\t" + shown + "\n") << raw;
    }
}

TEST(CutAtCharacterTest, Table)
{
    const std::string chinese = "用户用户用户用户用户abcdefgh"; // 30 bytes of 3-byte characters, then 8
    struct Case {
        std::string text;
        size_t max;
        std::string cut;
    };
    const Case cases[] = {
        {chinese, 31, "用户用户用户用户用户a"},
        {chinese, 29, "用户用户用户用户用"},  // not half a character
        {"Everyone", 31, "Everyone"},
        {"abc\xFF\xFE", 4, "abc\xFF"}, // a stray byte counts as one
        {"", 31, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CutAtCharacter(c.text, c.max), c.cut) << c.text;
}

} // namespace
