// The date and time routines of the tools unit: the pattern language, day, week and Julian day
// numbers, second counts, calendar arithmetic, time zones and the compact date-time with its masks.
#include "controls/foundation/cltools.h"
#include "platform/rtl/calendar.h"
#include "platform/rtl/sysutils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace cltools_dates_test {

using namespace Cltools;

namespace {

TDateTime DT(int Y, int M, int D, int H = 0, int N = 0, int S = 0) {
    return Sysutils::EncodeDate(static_cast<uint16_t>(Y), static_cast<uint16_t>(M),
                                static_cast<uint16_t>(D)) +
           Sysutils::EncodeTime(static_cast<uint16_t>(H), static_cast<uint16_t>(N), static_cast<uint16_t>(S),
                                0);
}

SYSTEMTIME ST(int Y, int M, int D, int H = 0, int N = 0) {
    SYSTEMTIME t;
    t.wYear = static_cast<WORD>(Y);
    t.wMonth = static_cast<WORD>(M);
    t.wDay = static_cast<WORD>(D);
    t.wHour = static_cast<WORD>(H);
    t.wMinute = static_cast<WORD>(N);
    return t;
}

// The locale of one test: the full stop between date parts, given back afterwards.
class ClDates : public ::testing::Test {
protected:
    void SetUp() override {
        FSaved = Sysutils::FormatSettings;
        Sysutils::FormatSettings.DateSeparator = '.';
        Sysutils::FormatSettings.TimeSeparator = ':';
    }
    void TearDown() override { Sysutils::FormatSettings = FSaved; }

private:
    TFormatSettings FSaved;
};

TEST_F(ClDates, PatternTokens) {
    struct Case {
        TDateTime When;
        const char* Pattern;
        const char* Expected;
    };
    const TDateTime afternoon = DT(2004, 3, 5, 14, 7, 9); // a Friday
    const Case cases[] = {
        // yyyy is two yy tokens, each the full year.
        {afternoon, "dd.mm.yyyy HH:MM:SS", "05.03.20042004 14:07:09"},
        {afternoon, "d.m.yy H:M:S", "5.3.2004 14:7:9"},
        {afternoon, "'at' HH", "at 14"},
        {afternoon, "''", "'"},
        {afternoon, "'open", "open"},
        {afternoon, "~|", "\t\r\n"},
        {DT(2005, 1, 9), "nn n", "009 9"},
        {DT(2005, 1, 9), "y", "5"},
        {afternoon, "hh h TT tt", "02 2 PM pm"},
        {DT(2004, 3, 5, 0, 30), "hh TT", "12 AM"},
        {afternoon, "W w ww", "5 Fri Friday"},
        {afternoon, "mmm mmmm", "Mar March"},
        {DT(2004, 1, 5), "YY Y", "02 2"},
        {afternoon, "xx", "02:07:09 PM"},
        {afternoon, "D", "3.5.2004"},
        {afternoon, "x", "2:07:09 PM"},
        {afternoon, "DD", "Friday, March 5, 2004"},
        {afternoon, "q#", "q#"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetFormattedTimeString(c.When, c.Pattern), c.Expected) << c.Pattern;
}

TEST_F(ClDates, TwentyFourHourLocaleTime) {
    Sysutils::FormatSettings.LongTimeFormat = "hh:nn:ss";
    EXPECT_EQ(GetFormattedTimeString(DT(2004, 3, 5, 14, 7, 9), "xx"), "14:07:09");
}

TEST(ClDateNumbers, DayAndWeekNumbers) {
    struct Case {
        int Year, Month, Day, DayOfYear, Week;
    };
    const Case cases[] = {
        {2005, 1, 1, 1, 53},                         // a Saturday: the week of 31 December 2004
        {2005, 1, 2, 2, 53},                         // Sunday
        {2005, 1, 3, 3, 1},                          // the first Monday
        {2004, 12, 31, 366, 53}, {2004, 1, 1, 1, 1}, // a Thursday: the week of the year's first Thursday
        {2007, 1, 1, 1, 1},                          // a Monday
        {2007, 12, 31, 365, 53},                     // never week 1 of the next year
        {2004, 3, 1, 61, 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DayNumber(c.Year, c.Month, c.Day), c.DayOfYear) << c.Year << "-" << c.Month << "-" << c.Day;
        EXPECT_EQ(WeekNumber(c.Year, c.Month, c.Day), c.Week) << c.Year << "-" << c.Month << "-" << c.Day;
    }
    EXPECT_EQ(DaysPerMonth(2000, 2), 29);
    EXPECT_EQ(DaysPerMonth(1900, 2), 28);
    EXPECT_EQ(DaysPerMonth(2003, 4), 30);
}

// The day of the week agrees with the runtime's on every day of eight centuries, also before 1900 and
// after 2100 where a formula with a fixed century correction goes wrong.
TEST(ClDateNumbers, DayOfWeekMatchesRuntimeEverywhere) {
    for (int64_t day = Calendar::DaysFromCivil(1600, 1, 1); day <= Calendar::DaysFromCivil(2400, 12, 31);
         ++day) {
        int64_t y;
        int m, d;
        Calendar::CivilFromDays(day, y, m, d);
        const TDateTime date = Sysutils::EncodeDate(static_cast<uint16_t>(y), static_cast<uint16_t>(m),
                                                    static_cast<uint16_t>(d));
        ASSERT_EQ(ClDayOfWeek(d, m, static_cast<int32_t>(y)), Sysutils::DayOfWeek(date))
            << y << "-" << m << "-" << d;
    }
}

TEST(ClDateNumbers, ModifiedJulianDays) {
    struct Case {
        int Day, Month, Year, Mjd;
    };
    const Case cases[] = {
        {17, 11, 1858, 0},       {1, 1, 1900, 15020},
        {1, 1, 2000, 51544},     {4, 10, 1582, -100841}, // last Julian day
        {15, 10, 1582, -100840},                         // first Gregorian
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DateToJulianDays(c.Day, c.Month, c.Year), c.Mjd) << c.Year;
        int32_t d = 0, m = 0, y = 0;
        JulianDaysToDate(d, m, y, c.Mjd);
        EXPECT_EQ((std::array<int32_t, 3>{d, m, y}), (std::array<int32_t, 3>{c.Day, c.Month, c.Year}))
            << c.Mjd;
    }
    // Every day of the Gregorian span there and back.
    for (int32_t mjd = -100840; mjd < 200000; mjd += 7) {
        int32_t d = 0, m = 0, y = 0;
        JulianDaysToDate(d, m, y, mjd);
        ASSERT_EQ(DateToJulianDays(d, m, y), mjd);
    }
}

TEST(ClDateNumbers, SecondsCountSpan) {
    EXPECT_EQ(ClDateTimeToSeconds(1, 1, 1900, 0, 0, 0), 0u);
    EXPECT_EQ(ClDateTimeToSeconds(7, 2, 2036, 6, 28, 15), 4294967295u);
    EXPECT_EQ(ClDateTimeToSeconds(1, 1, 2000, 12, 0, 0), 3155716800u); // past the signed 32-bit range
    struct Case {
        uint32_t Seconds;
        std::array<int32_t, 6> Expected; // day, month, year, hour, minute, second
    };
    const Case cases[] = {{86399, {1, 1, 1900, 23, 59, 59}},
                          {4294967295u, {7, 2, 2036, 6, 28, 15}},
                          {3155716800u, {1, 1, 2000, 12, 0, 0}}};
    for (const Case& c : cases) {
        std::array<int32_t, 6> got{};
        ClSecondsToDateTime(c.Seconds, got[0], got[1], got[2], got[3], got[4], got[5]);
        EXPECT_EQ(got, c.Expected) << c.Seconds;
    }
    // Times the unsigned count cannot hold are refused, not wrapped.
    EXPECT_THROW(ClDateTimeToSeconds(7, 2, 2036, 6, 28, 16), EConvertError);
    EXPECT_THROW(ClDateTimeToSeconds(31, 12, 1899, 23, 59, 59), EConvertError);
    EXPECT_THROW(ClDateTimeToSeconds(1, 1, 2100, 0, 0, 0), EConvertError);
}

TEST(ClDateArithmetic, IncDateAndIncTime) {
    EXPECT_EQ(IncDate(DT(2003, 1, 31), 0, 1, 0), DT(2003, 2, 28));
    EXPECT_EQ(IncDate(DT(2004, 1, 31), 0, 1, 0), DT(2004, 2, 29));
    EXPECT_EQ(IncDate(DT(2003, 1, 15), 0, -1, 0), DT(2002, 12, 15));
    EXPECT_EQ(IncDate(DT(2003, 1, 15, 6), 3, 25, 1), DT(2006, 2, 18, 6));
    EXPECT_DOUBLE_EQ(IncTime(DT(2003, 1, 1), 25, 30, 0, 0), DT(2003, 1, 2, 1, 30));
    EXPECT_DOUBLE_EQ(IncTime(DT(2003, 1, 1), 0, -90, 0, 0), DT(2002, 12, 31, 22, 30));
    // 40,000 minutes are 2.4e9 milliseconds: more than a 32-bit sum holds.
    EXPECT_NEAR(IncTime(DT(2003, 1, 1), 0, 40000, 0, 0), DT(2003, 1, 28, 18, 40), 1e-9);
    EXPECT_NEAR(IncTime(DT(2003, 1, 1), 0, -40000, 0, 0), DT(2002, 12, 4, 5, 20), 1e-9);
    EXPECT_EQ(ExtractDate(DT(2003, 1, 1, 18)), DT(2003, 1, 1));
    EXPECT_DOUBLE_EQ(ExtractTime(DT(2003, 1, 1, 18)), 0.75);
    EXPECT_DOUBLE_EQ(GetTime(DT(2003, 1, 1, 18)), 0.75);
}

// A year beyond the calendar raises the conversion error however far beyond it lies: it never wraps
// round into a valid year (2025 + 63,512 years is year 65,537, which 16 bits hold as year 1).
TEST(ClDateArithmetic, IncDateRefusesYearsBeyondTheCalendar) {
    EXPECT_EQ(IncDate(DT(2025, 6, 1), 0, 0, 7974), DT(9999, 6, 1));
    EXPECT_EQ(IncDate(DT(2025, 6, 1), 0, 0, -2024), DT(1, 6, 1));
    const struct {
        int32_t Months, Years;
    } beyond[] = {
        {0, 7975},      {0, 63512},      {0, 65535 - 2025 + 1}, {0, -2025},     {0, -65536},
        {12 * 7975, 0}, {-12 * 2025, 0}, {0, INT32_MAX},        {INT32_MIN, 0}, {INT32_MAX, INT32_MAX}};
    for (const auto& c : beyond) {
        SCOPED_TRACE(std::to_string(c.Months) + " months " + std::to_string(c.Years) + " years");
        EXPECT_THROW(IncDate(DT(2025, 6, 1), 0, c.Months, c.Years), EConvertError);
    }
}

TEST(ClDateArithmetic, SubtractTimes) {
    // A span of less than a year: day 2 of the scale plus the span.
    EXPECT_DOUBLE_EQ(SubtractTimes(DT(2005, 3, 10, 12), DT(2005, 3, 1)), 2 + 9.5);
    EXPECT_EQ(SubtractTimes(DT(2005, 3, 1), DT(2005, 3, 10)), 0);
    // 1154 days from 1 January 1601 fall on 29 February 1604; 1903 has none, so 28 February.
    EXPECT_EQ(SubtractTimes(DT(2005, 1, 1) + 1154, DT(2005, 1, 1)), DT(1903, 2, 28));
    // 1 March 1604 stays 1 March.
    EXPECT_EQ(SubtractTimes(DT(2005, 1, 1) + 1155, DT(2005, 1, 1)), DT(1903, 3, 1));
}

TEST(ClTimeZones, LastSundayRulesSwitchOnTheRightDays) {
    // Central Europe: one hour east of UTC, daylight time from the last Sunday of March 02:00 to the
    // last Sunday of October 03:00.
    TIME_ZONE_INFORMATION zone;
    zone.Bias = -60;
    zone.DaylightBias = -60;
    zone.StandardDate = ST(0, 10, 5, 3);
    zone.DaylightDate = ST(0, 3, 5, 2);
    struct Case {
        SYSTEMTIME Utc;
        SYSTEMTIME Local;
    };
    const Case cases[] = {
        {ST(2005, 3, 27, 0, 59), ST(2005, 3, 27, 1, 59)},
        {ST(2005, 3, 27, 1, 0), ST(2005, 3, 27, 3, 0)},
        {ST(2005, 3, 20, 1, 0), ST(2005, 3, 20, 2, 0)},
        {ST(2005, 10, 29, 12, 0), ST(2005, 10, 29, 14, 0)},
        {ST(2005, 10, 30, 1, 59), ST(2005, 10, 30, 3, 59)},
        {ST(2005, 10, 30, 2, 0), ST(2005, 10, 30, 3, 0)},
        {ST(2005, 7, 1, 12, 0), ST(2005, 7, 1, 14, 0)},
        {ST(2005, 12, 31, 23, 30), ST(2006, 1, 1, 0, 30)},
    };
    for (const Case& c : cases) {
        SYSTEMTIME local;
        UTCToZoneLocal(zone, c.Utc, local);
        SYSTEMTIME expected = c.Local;
        expected.wDayOfWeek =
            static_cast<WORD>(ClDayOfWeek(expected.wDay, expected.wMonth, expected.wYear) - 1);
        EXPECT_EQ(local, expected) << c.Utc.wMonth << "-" << c.Utc.wDay << " " << c.Utc.wHour << ":"
                                   << c.Utc.wMinute;
        SYSTEMTIME same;
        ClSystemTimeToTzSpecificLocalTime(zone, c.Utc, same);
        EXPECT_EQ(same, local);
    }
    // Local to UTC in the middle of each season.
    SYSTEMTIME utc;
    ZoneLocalToUTC(zone, utc, ST(2005, 7, 1, 14, 0));
    EXPECT_EQ(utc.wHour, 12);
    ZoneLocalToUTC(zone, utc, ST(2005, 1, 10, 14, 0));
    EXPECT_EQ(utc.wHour, 13);
    // A zone without daylight saving keeps its bias all year.
    TIME_ZONE_INFORMATION plain;
    plain.Bias = 300;
    SYSTEMTIME local;
    UTCToZoneLocal(plain, ST(2005, 7, 1, 12, 0), local);
    EXPECT_EQ(local.wHour, 7);
}

TEST(ClTimeZones, ZoneIdentifiers) {
    struct Case {
        const char* Id;
        int32_t Bias;
    };
    const Case cases[] = {
        {"est", 300}, {"EST", 300},    {"NST", 210},   {"BDT", 600},   {"GMT", 0},   {"XYZ", 0},     {"", 0},
        {"A", -60},   {"i", -540},     {"K", -600},    {"M", -720},    {"N", 60},    {"Y", 720},     {"J", 0},
        {"Z", 0},     {"+0530", -330}, {"-0800", 480}, {"0530", -330}, {"+0000", 0}, {"-0330", 210},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZoneIDtoBias(c.Id), c.Bias) << c.Id;
}

TEST(ClReducedTimes, MasksAndRecords) {
    // 4 to 10 April 2005: Monday to Sunday.
    for (int day = 4; day <= 10; ++day) {
        const TReducedDateTime r = DateTimeToReduced(DT(2005, 4, day, 8, 30, 45));
        EXPECT_EQ(TimeInMask("* * * 1,2,3,4,5 *", r), day <= 8) << day;
    }
    const TReducedDateTime r = DateTimeToReduced(DT(2005, 4, 5, 8, 5, 45));
    EXPECT_TRUE(CompareReducedDT(r, MakeReducedDT(2005, 4, 5, 2, 8, 5)));
    EXPECT_TRUE(TimeInMask("5 8 5 2 4", r));
    EXPECT_TRUE(TimeInMask("0,5\t8 * * 4", r));
    EXPECT_FALSE(TimeInMask("05 8 5 2 4", r)); // no leading zeros
    EXPECT_FALSE(TimeInMask("5 8 5 2", r));    // a missing word matches nothing
    EXPECT_FALSE(TimeInMask("5 8 5 2 ;4", r));
    EXPECT_FALSE(CompareReducedDT(r, MakeReducedDT(2005, 4, 5, 3, 8, 5)));
    EXPECT_EQ(ReducedToDateTime(r), DT(2005, 4, 5, 8, 5));
}

TEST(ClReducedTimes, InvalidRecordGivesTheCurrentTime) {
    Windows::TClockOverride clock;
    clock.Utc = ST(2010, 6, 1, 12, 0);
    Windows::SetClockOverride(clock);
    const TDateTime got = ReducedToDateTime(MakeReducedDT(2005, 2, 30, 0, 8, 0));
    const TDateTime now = Sysutils::Now();
    Windows::SetClockOverride(std::nullopt);
    EXPECT_EQ(got, now);
    EXPECT_EQ(GetSysStartDayOfWeek(), 0);
}

TEST(ClReducedTimes, NowToUTCFollowsTheClock) {
    Windows::TClockOverride clock;
    clock.Utc = ST(2010, 6, 1, 12, 0);
    clock.UtcOffsetMinutes = 120;
    Windows::SetClockOverride(clock);
    const TDateTime utc = NowToUTC();
    Windows::SetClockOverride(std::nullopt);
    EXPECT_EQ(utc, DT(2010, 6, 1, 12, 0));
}

} // namespace
} // namespace cltools_dates_test
