/*
 * Checks date and time arithmetic, text formatting and parsing, the system clock, and a few
 * Windows-style helpers for scaling and error codes. A TDateTime counts days from 1899-12-30 and
 * holds the time of day as a fraction, and most expectations are built from such values with
 * EncodeDate, EncodeTime or DT. Tests that depend on the current date hold a ClockGuard, which
 * replaces the clock behind Now and GetSystemTime until it goes out of scope. The last-error test
 * is one sequence: its later steps use the code set at its start.
 */
#include "platform/rtl/sysutils.h"
#include "platform/rtl/winbase.h"
#include "tests/support/waitfor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <thread>

namespace datetime_test {

using namespace Sysutils;

namespace {

// Freezes the clock for one test and gives the real one back afterwards.
class ClockGuard {
public:
    // The date and time are UTC, and the offset is added to get local time. The weekday is not
    // passed on: the Clock test expects the right one anyway, so it must come from the date. An
    // impossible date makes SetClockOverride throw, and then no guard exists.
    ClockGuard(WORD Year, WORD Month, WORD Day, WORD Hour, WORD Minute, WORD Second, WORD MSec,
               int32_t OffsetMinutes) {
        Windows::TClockOverride o;
        o.Utc.wYear = Year;
        o.Utc.wMonth = Month;
        o.Utc.wDay = Day;
        o.Utc.wHour = Hour;
        o.Utc.wMinute = Minute;
        o.Utc.wSecond = Second;
        o.Utc.wMilliseconds = MSec;
        o.UtcOffsetMinutes = OffsetMinutes;
        Windows::SetClockOverride(o);
    }
    // Returns to the real clock, not to an earlier override, so guards must not be nested. As a
    // destructor it also runs when an ASSERT leaves the test early.
    ~ClockGuard() { Windows::SetClockOverride(std::nullopt); }
};

// Adding the two parts is right only from 1899-12-30 on. Before that the fraction counts as a
// magnitude: day -1 plus 0.25 gives -0.75, which reads as day 0 at 18:00.
TDateTime DT(int Y, int M, int D, int H = 0, int N = 0, int S = 0, int Z = 0) {
    return EncodeDate(static_cast<uint16_t>(Y), static_cast<uint16_t>(M), static_cast<uint16_t>(D)) +
           EncodeTime(static_cast<uint16_t>(H), static_cast<uint16_t>(N), static_cast<uint16_t>(S),
                      static_cast<uint16_t>(Z));
}

} // namespace

TEST(EncodeDate, KnownDayNumbers) {
    struct Case {
        uint16_t Y, M, D;
        double Days;
        int DayOfWeek;
    };
    // Day 0 is a Saturday, and weekdays run from 1 for Sunday to 7. The first of March 1900 is day
    // 61 because 1900 has no 29 February. The negative row guards the weekday formula: a plain
    // remainder of -693594 by 7 is -6, which would give -5 instead of 2.
    const Case cases[] = {
        {1899, 12, 30, 0, 7},   {1899, 12, 31, 1, 1},       {1900, 1, 1, 2, 2},     {1900, 3, 1, 61, 5},
        {1970, 1, 1, 25569, 5}, {2000, 1, 1, 36526, 7},     {2004, 3, 5, 38051, 6}, {2026, 12, 9, 46365, 4},
        {1, 1, 1, -693593, 2},  {9999, 12, 31, 2958465, 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeDate(c.Y, c.M, c.D), c.Days) << c.Y << "-" << c.M << "-" << c.D;
        EXPECT_EQ(DayOfWeek(c.Days), c.DayOfWeek) << c.Days;
        uint16_t y, m, d;
        DecodeDate(c.Days, y, m, d);
        EXPECT_EQ(y, c.Y);
        EXPECT_EQ(m, c.M);
        EXPECT_EQ(d, c.D);
    }
}

TEST(EncodeDate, LeapYearsAndInvalidDates) {
    // Century years are leap years only when divisible by 400.
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_TRUE(IsLeapYear(2004));
    EXPECT_FALSE(IsLeapYear(2100));
    EXPECT_EQ(DaysInAMonth(2004, 2), 29);
    EXPECT_EQ(DaysInAMonth(2003, 2), 28);
    TDateTime d;
    EXPECT_TRUE(TryEncodeDate(2000, 2, 29, d));
    EXPECT_FALSE(TryEncodeDate(1900, 2, 29, d));
    EXPECT_FALSE(TryEncodeDate(2001, 2, 29, d));
    EXPECT_FALSE(TryEncodeDate(2001, 13, 1, d));
    EXPECT_FALSE(TryEncodeDate(2001, 4, 31, d));
    EXPECT_FALSE(TryEncodeDate(2001, 1, 0, d));
    EXPECT_FALSE(TryEncodeDate(0, 1, 1, d));
    EXPECT_FALSE(TryEncodeDate(10000, 1, 1, d));
    try {
        EncodeDate(1900, 2, 29);
        // Reached only if nothing was thrown. The try block is used instead of EXPECT_THROW
        // because the message is checked too.
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Invalid argument to date encode");
    }
    try {
        EncodeTime(24, 0, 0, 0);
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Invalid argument to time encode");
    }
}

TEST(EncodeDate, EveryDayRoundTrips) {
    // All days from 0001-01-01 to 9999-12-31: decoding gives a valid date that encodes back to the same
    // day, consecutive days follow each other and the week day advances by one.
    uint16_t py = 0, pm = 0, pd = 0;
    int pdow = 0;
    // About 3.65 million days are visited, so the checks use ASSERT to stop at the first bad day
    // instead of reporting each one.
    for (int64_t day = -693593; day <= 2958465; ++day) {
        uint16_t y, m, d, dow;
        DecodeDateFully(static_cast<double>(day), y, m, d, dow);
        ASSERT_EQ(EncodeDate(y, m, d), static_cast<double>(day)) << day;
        if (day > -693593) {
            // A successor is the next day of the same month, the first of the next month, or 1
            // January after a December day.
            bool next = (d == pd + 1 && m == pm && y == py) || (d == 1 && m == pm + 1 && y == py) ||
                        (d == 1 && m == 1 && pm == 12 && y == py + 1);
            ASSERT_TRUE(next) << day;
            // Wraps from 7 to 1: 7 % 7 + 1 is 1, while 6 % 7 + 1 is 7.
            ASSERT_EQ(dow, pdow % 7 + 1) << day;
        }
        py = y, pm = m, pd = d, pdow = dow;
    }
}

TEST(DecodeTime, RoundsToTheMillisecond) {
    uint16_t h, n, s, z;
    DecodeTime(0.75, h, n, s, z);
    EXPECT_EQ(h, 18);
    EXPECT_EQ(n, 0);
    // This fraction has no exact binary form, so cutting off instead of rounding could give 998.
    DecodeTime(EncodeTime(23, 59, 59, 999), h, n, s, z);
    EXPECT_EQ(h, 23);
    EXPECT_EQ(n, 59);
    EXPECT_EQ(s, 59);
    EXPECT_EQ(z, 999);
    EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    // 23:59:59.9999 rounds up into the next day.
    uint16_t y, m, d;
    // The fraction is 86399999.9 ms, which rounds to a full 86400000, so the date has to carry
    // from day 1 to day 2, 1900-01-01. Date and time must round alike, or they would disagree
    // here.
    DecodeDate(1.0 + 86399.9999 / 86400, y, m, d);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(y, 1900);
    // Before 1899-12-30 the time of day is the magnitude of the fraction.
    DecodeDate(-1.25, y, m, d);
    EXPECT_EQ(d, 29);
    DecodeTime(-1.25, h, n, s, z);
    EXPECT_EQ(h, 6);
    EXPECT_THROW(DecodeDate(1e12, y, m, d), EConvertError);
}

TEST(FormatDateTime, Specifiers) {
    const TDateTime t = DT(2004, 3, 5, 14, 7, 9, 45);
    struct Case {
        const char* Format;
        const char* Expected;
    };
    // The meaning of m depends on its place: after an hour it is minutes, even with quoted text
    // between, and otherwise the month, so "hh:mm" gives 14:07 but "mm" gives 03. An am/pm marker
    // switches an h before it to the 12-hour clock, so the format must be scanned ahead. Unknown
    // letters are copied, and an empty format acts like "c".
    const Case cases[] = {
        {"yyyy-mm-dd hh:nn:ss.zzz", "2004-03-05 14:07:09.045"},
        {"d/m/yy", "5/3/04"},
        {"y", "04"},
        {"dddd, mmmm d, yyyy", "Friday, March 5, 2004"},
        {"ddd mmm", "Fri Mar"},
        {"h:mm AMPM", "2:07 PM"},
        {"hh:mm am/pm", "02:07 pm"},
        {"hh:mm AM/PM", "02:07 PM"},
        {"h:mm a/p", "2:07 p"},
        {"H:M", "14:7"},
        {"hh:mm", "14:07"},
        {"mm", "03"},
        {"z", "45"},
        {"c", "3/5/2004 2:07:09 PM"},
        {"", "3/5/2004 2:07:09 PM"},
        {"ddddd", "3/5/2004"},
        {"dddddd", "Friday, March 5, 2004"},
        {"t", "2:07 PM"},
        {"tt", "2:07:09 PM"},
        {"'at' hh", "at 14"},
        {"\"h\"h", "h14"},
        {"hh'h'mm", "14h07"},
        {"<hh:nn:ss> ", "<14:07:09> "},
        {"q!", "q!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTime(c.Format, t), c.Expected) << c.Format;

    // A value at exactly midnight is written without its time.
    EXPECT_EQ(DateTimeToStr(EncodeDate(2004, 3, 5)), "3/5/2004");
    EXPECT_EQ(TimeToStr(0), "12:00:00 AM");
    EXPECT_EQ(TimeToStr(0.5), "12:00:00 PM");
    EXPECT_EQ(DateToStr(t), "3/5/2004");

    TFormatSettings german;
    // The '/' in a format stands for this separator, which is why the pattern below gives dots.
    german.DateSeparator = '.';
    german.ShortDateFormat = "dd/mm/yyyy";
    german.LongTimeFormat = "hh:nn:ss";
    EXPECT_EQ(FormatDateTime("c", t, german), "05.03.2004 14:07:09");
}

TEST(StrToDate, ParsesInTheLocaleOrder) {
    // A missing year is taken from the clock, so without the guard "3/5" would match only while
    // the real year is 2026. Two-digit years land in different centuries here: 30 is 2030 and 99
    // is 1999.
    ClockGuard clock(2026, 6, 15, 12, 0, 0, 0, 0);
    EXPECT_EQ(StrToDate("3/5/2004"), EncodeDate(2004, 3, 5));
    EXPECT_EQ(StrToDate(" 12/31/99 "), EncodeDate(1999, 12, 31));
    EXPECT_EQ(StrToDate("1/2/30"), EncodeDate(2030, 1, 2));
    EXPECT_EQ(StrToDate("3/5"), EncodeDate(2026, 3, 5));
    try {
        // Month 13 is an error; the parser doesn't try day and month the other way round.
        StrToDate("13/1/2004");
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'13/1/2004' is not a valid date");
    }
    TDateTime v;
    EXPECT_FALSE(TryStrToDate("2/30/2004", v));
    EXPECT_FALSE(TryStrToDate("3/5/2004x", v));

    EXPECT_EQ(StrToTime("2:07:09 PM"), EncodeTime(14, 7, 9, 0));
    EXPECT_EQ(StrToTime("14:07"), EncodeTime(14, 7, 0, 0));
    EXPECT_EQ(StrToTime("12:00 AM"), 0);
    // The digits after the point are a millisecond count, not a decimal fraction: .5 is 5 ms, not
    // 500.
    EXPECT_EQ(StrToTime("1:02:03.5"), EncodeTime(1, 2, 3, 5));
    EXPECT_FALSE(TryStrToTime("13:00 PM", v));
    EXPECT_FALSE(TryStrToTime("25:00", v));
    EXPECT_FALSE(TryStrToTime("12", v));
    EXPECT_THROW(StrToTime("x"), EConvertError);

    EXPECT_EQ(StrToDateTime("3/5/2004 14:07:09"), DT(2004, 3, 5, 14, 7, 9));
    EXPECT_EQ(StrToDateTime("3/5/2004"), EncodeDate(2004, 3, 5));
    // A time alone is accepted and falls on day 0.
    EXPECT_EQ(StrToDateTime("14:07"), EncodeTime(14, 7, 0, 0));
    EXPECT_EQ(StrToDateTime(DateTimeToStr(DT(2004, 3, 5, 14, 7, 9))), DT(2004, 3, 5, 14, 7, 9));
    try {
        StrToDateTime("3/5/2004 x");
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'3/5/2004 x' is not a valid date and time");
    }
}

TEST(IncMonth, ClipsTheDayAndKeepsTheTime) {
    EXPECT_EQ(IncMonth(EncodeDate(2003, 1, 31)), EncodeDate(2003, 2, 28));
    EXPECT_EQ(IncMonth(EncodeDate(2004, 1, 31)), EncodeDate(2004, 2, 29));
    EXPECT_EQ(IncMonth(EncodeDate(2003, 1, 15), -1), EncodeDate(2002, 12, 15));
    EXPECT_EQ(IncMonth(EncodeDate(2003, 1, 15), 12), EncodeDate(2004, 1, 15));
    // Thirteen months back from March 2003 is February 2002, where day 31 is clipped to 28.
    EXPECT_EQ(IncMonth(EncodeDate(2003, 3, 31), -13), EncodeDate(2002, 2, 28));
    EXPECT_DOUBLE_EQ(IncMonth(DT(2003, 1, 31, 12)), DT(2003, 2, 28, 12));
}

TEST(FileDate, PacksLocalDateAndTime) {
    const int32_t packed = DateTimeToFileDate(DT(2004, 3, 5, 14, 7, 9));
    // The high word 0x3065 holds year 24 (from 1980), month 3 and day 5 in 7, 4 and 5 bits. The
    // low word 0x70e4 holds hour 14, minute 7 and 4 two-second steps in 5, 6 and 5 bits, so second
    // 9 becomes 8.
    EXPECT_EQ(packed, 0x306570e4);
    EXPECT_EQ(FileDateToDateTime(packed), DT(2004, 3, 5, 14, 7, 8)); // two-second steps
    // Seven bits of year reach from 1980 to 2107. Dates outside give 0, which can't be mistaken
    // for a date because it has month 0.
    EXPECT_EQ(DateTimeToFileDate(EncodeDate(1979, 12, 31)), 0);
    EXPECT_EQ(DateTimeToFileDate(EncodeDate(2108, 1, 1)), 0);
    EXPECT_EQ(FileDateToDateTime(DateTimeToFileDate(EncodeDate(1980, 1, 1))), EncodeDate(1980, 1, 1));
    EXPECT_THROW(FileDateToDateTime(0), EConvertError); // month 0
}

TEST(SystemTime, ConvertsBothWays) {
    SYSTEMTIME st;
    DateTimeToSystemTime(DT(2004, 3, 5, 14, 7, 9, 45), st);
    EXPECT_EQ(st.wYear, 2004);
    EXPECT_EQ(st.wMonth, 3);
    EXPECT_EQ(st.wDay, 5);
    // DayOfWeek returns 6 for this same date, since it counts from 1; the two numberings must not
    // be mixed.
    EXPECT_EQ(st.wDayOfWeek, 5); // Friday, 0 = Sunday
    EXPECT_EQ(st.wHour, 14);
    EXPECT_EQ(st.wMilliseconds, 45);
    EXPECT_EQ(SystemTimeToDateTime(st), DT(2004, 3, 5, 14, 7, 9, 45));

    FILETIME ft;
    // The third field is the weekday. It is 0 here although the day was a Monday, so the
    // conversion has to ignore it. File times count 100 ns units from this date.
    SYSTEMTIME epoch{1601, 1, 0, 1, 0, 0, 0, 0};
    ASSERT_TRUE(Windows::SystemTimeToFileTime(epoch, ft));
    EXPECT_EQ(Windows::FileTimeToInt64(ft), 0u);
    SYSTEMTIME unix{1970, 1, 0, 1, 0, 0, 0, 0};
    ASSERT_TRUE(Windows::SystemTimeToFileTime(unix, ft));
    EXPECT_EQ(Windows::FileTimeToInt64(ft), 116444736000000000ull);
    SYSTEMTIME back;
    // One millisecond is 10000 units, so 1234 of them read back as 1 s and 234 ms.
    ASSERT_TRUE(Windows::FileTimeToSystemTime(
        Windows::Int64ToFileTime(116444736000000000ull + 1234 * 10000ull), back));
    EXPECT_EQ(back.wYear, 1970);
    EXPECT_EQ(back.wDayOfWeek, 4); // Thursday
    EXPECT_EQ(back.wSecond, 1);
    EXPECT_EQ(back.wMilliseconds, 234);

    SYSTEMTIME bad{2001, 2, 0, 29, 0, 0, 0, 0};
    // Cleared first so that the code read below must come from the failing call.
    Windows::SetLastError(0);
    EXPECT_FALSE(Windows::SystemTimeToFileTime(bad, ft));
    EXPECT_EQ(Windows::GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(Windows::FileTimeToSystemTime(Windows::Int64ToFileTime(uint64_t(1) << 63), back));

    // The interval arithmetic of the control library: a file-time difference read back as a system time.
    SYSTEMTIME a{2005, 3, 0, 1, 0, 0, 0, 0}, b{2005, 1, 0, 1, 0, 0, 0, 0};
    FILETIME fa, fb;
    Windows::SystemTimeToFileTime(a, fa);
    Windows::SystemTimeToFileTime(b, fb);
    // January and February 2005 have 31 + 28 = 59 days, and 1601 is no leap year either, so the
    // difference lands on 1 March. Elapsed months and days are therefore one less than the fields
    // show.
    ASSERT_TRUE(Windows::FileTimeToSystemTime(
        Windows::Int64ToFileTime(Windows::FileTimeToInt64(fa) - Windows::FileTimeToInt64(fb)), back));
    EXPECT_EQ(back.wYear, 1601);
    EXPECT_EQ(back.wMonth, 3);
    EXPECT_EQ(back.wDay, 1); // 59 days after 1601-01-01
    EXPECT_EQ(Windows::CompareFileTime(fa, fb), 1);
}

TEST(Clock, OverrideFreezesWallClockTime) {
    {
        // 23:30:15 UTC plus 120 minutes is 01:30:15 on the next day, so the local values below
        // must change date as well as hour.
        ClockGuard clock(2026, 12, 9, 23, 30, 15, 500, 120);
        SYSTEMTIME utc, local;
        Windows::GetSystemTime(utc);
        Windows::GetLocalTime(local);
        EXPECT_EQ(utc.wYear, 2026);
        EXPECT_EQ(utc.wDay, 9);
        EXPECT_EQ(utc.wHour, 23);
        EXPECT_EQ(utc.wDayOfWeek, 3);
        EXPECT_EQ(local.wDay, 10);
        EXPECT_EQ(local.wHour, 1);
        EXPECT_EQ(local.wMilliseconds, 500);
        EXPECT_EQ(Now(), DT(2026, 12, 10, 1, 30, 15, 500));
        EXPECT_EQ(Date(), EncodeDate(2026, 12, 10));
        EXPECT_EQ(Time(), EncodeTime(1, 30, 15, 500));
        FILETIME ft, lft;
        Windows::GetSystemTimeAsFileTime(ft);
        ASSERT_TRUE(Windows::FileTimeToLocalFileTime(ft, lft));
        EXPECT_EQ(Windows::FileTimeToInt64(lft) - Windows::FileTimeToInt64(ft), 120ull * 60 * 10000000);
        FILETIME again;
        ASSERT_TRUE(Windows::LocalFileTimeToFileTime(lft, again));
        EXPECT_EQ(again, ft);
        // Still frozen once the real clock has moved on.
        const uint64_t realNow = Windows::GetTickCount64();
        // The tick count has to keep running under the override, as only wall-clock time is
        // frozen.
        ASSERT_TRUE(TestWait::UntilTick(realNow + 2));
        SYSTEMTIME later;
        Windows::GetSystemTime(later);
        EXPECT_EQ(later, utc);
        ASSERT_TRUE(Windows::GetClockOverride().has_value());
    }
    // The inner block has ended, so the guard's destructor has already removed the override.
    EXPECT_FALSE(Windows::GetClockOverride().has_value());
    SYSTEMTIME real;
    Windows::GetSystemTime(real);
    time_t now = time(nullptr);
    tm utc{};
    gmtime_r(&now, &utc);
    // Comparing only the year tolerates the gap between the two clock readings, except across a
    // new year.
    EXPECT_EQ(real.wYear, utc.tm_year + 1900);

    Windows::TClockOverride bad;
    bad.Utc = SYSTEMTIME{2026, 2, 0, 30, 0, 0, 0, 0};
    // An impossible date is refused when it is set, not later when the clock is read.
    EXPECT_THROW(Windows::SetClockOverride(bad), EConvertError);
}

TEST(Clock, TickCountsAreMonotonic) {
    uint64_t last = Windows::GetTickCount64();
    int64_t lastCounter = 0;
    ASSERT_TRUE(Windows::QueryPerformanceCounter(lastCounter));
    for (int i = 0; i < 10000; ++i) {
        uint64_t t = Windows::GetTickCount64();
        // Neighbouring readings may be equal, so only a step backwards fails.
        ASSERT_GE(t, last);
        last = t;
        int64_t c;
        Windows::QueryPerformanceCounter(c);
        ASSERT_GE(c, lastCounter);
        lastCounter = c;
    }
    // The 32-bit count is the low half of the 64-bit one (it wraps at 2^32).
    uint32_t low = Windows::GetTickCount();
    uint64_t full = Windows::GetTickCount64();
    // The low count is read first, and unsigned subtraction survives a wrap between the readings:
    // 1 minus 0xFFFFFFFF gives 2. The 1000 ms leave room for a paused thread.
    EXPECT_LE(static_cast<uint32_t>(static_cast<uint32_t>(full) - low), 1000u);
    int64_t freq = 0;
    EXPECT_TRUE(Windows::QueryPerformanceFrequency(freq));
    EXPECT_GT(freq, 0);
    // How long Sleep waits is measured in bench/platform/clock_bench.cpp.
}

TEST(MulDiv, RoundsHalfAwayFromZero) {
    struct Case {
        int32_t A, B, C, Expected;
    };
    // 10 * 3 / 4 is 7.5 and gives 8, or -8 with one negative sign. A zero divisor or a result
    // beyond 32 bits gives -1, which is also a possible real result. The INT32_MAX row needs a
    // 64-bit product, since only the quotient fits.
    const Case cases[] = {{10, 3, 4, 8},
                          {-10, 3, 4, -8},
                          {10, -3, 4, -8},
                          {10, 3, -4, -8},
                          {6, 1, 4, 2},
                          {5, 1, 4, 1},
                          {-6, 1, 4, -2},
                          {7, 1, 2, 4},
                          {1, 1, 0, -1},
                          {INT32_MAX, 2, 1, -1},
                          {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
                          {96, 72, 96, 72},
                          {0, 5, 3, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Windows::MulDiv(c.A, c.B, c.C), c.Expected) << c.A << "*" << c.B << "/" << c.C;
}

TEST(LastError, IsPerThreadWithEnglishTexts) {
    Windows::SetLastError(ERROR_ACCESS_DENIED);
    // Starts at 99 so that a 0 afterwards proves the new thread read its own, still unset code.
    std::atomic<DWORD> seen{99};
    std::thread other([&] { seen = Windows::GetLastError(); });
    other.join();
    EXPECT_EQ(seen.load(), 0u);
    EXPECT_EQ(Sysutils::GetLastError(), ERROR_ACCESS_DENIED);

    EXPECT_EQ(SysErrorMessage(ERROR_FILE_NOT_FOUND), "The system cannot find the file specified");
    // The raw text ends in a full stop and line break, which SysErrorMessage strips.
    EXPECT_EQ(Windows::FormatSystemMessage(ERROR_ACCESS_DENIED), "Access is denied.\r\n");
    EXPECT_EQ(SysErrorMessage(123456), "");
    EXPECT_EQ(Windows::ErrnoToError(ENOENT), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Windows::ErrnoToError(EEXIST), ERROR_ALREADY_EXISTS);
    // An errno value without a Windows counterpart is shifted by the base, so its text can still
    // be found.
    EXPECT_EQ(Windows::ErrnoToError(EHOSTDOWN), ERROR_ERRNO_BASE + EHOSTDOWN);
    EXPECT_EQ(SysErrorMessage(ERROR_ERRNO_BASE + EHOSTDOWN), "Host is down");

    try {
        // Uses the access-denied code from the start of this test, so the calls in between must
        // leave this thread's last error alone.
        RaiseLastOSError();
        ADD_FAILURE();
    } catch (const EOSError& e) {
        EXPECT_EQ(e.Message(), "System Error.  Code: 5.\r\nAccess is denied");
        EXPECT_EQ(e.ErrorCode, 5u);
    }
    try {
        // Code 0 names no error, so the message is a general one without a number.
        RaiseLastOSError(0);
        ADD_FAILURE();
    } catch (const EOSError& e) {
        EXPECT_EQ(e.Message(), "A call to an OS function failed");
    }
    EXPECT_THROW(Sysutils::Abort(), EAbort);
    EXPECT_EQ(Windows::GetACP(), 1252u);
}

} // namespace datetime_test
