// Date and time routines of the tools unit: a date pattern language of its own, day, week and Julian
// day numbers, calendar arithmetic on date-times and second counts, time zones described by
// TIME_ZONE_INFORMATION, zone abbreviations, and the compact date-time record with its match masks.
#include "controls/foundation/clstrutils.h"
#include "controls/foundation/cltools.h"
#include "platform/rtl/calendar.h"
#include "platform/rtl/sysutils.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace Cltools {

namespace {

using System::Trunc;

// A date-time taken apart once for the pattern walk.
struct TDateParts {
    // Month and Day count from 1, as DecodeDateFully delivers them, so they can index the month
    // name tables directly.
    uint16_t Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, MSec = 0;
    int32_t DayOfWeek = 0; // 0 = Sunday
};

// DecodeDateFully numbers the weekday from 1 for Sunday; one is taken off so that DayOfWeek starts
// at 0, the base that the W token, the reduced record and the match masks use.
TDateParts Decode(TDateTime DateTime) {
    TDateParts p;
    uint16_t dayOfWeek = 1;
    Sysutils::DecodeDateFully(DateTime, p.Year, p.Month, p.Day, dayOfWeek);
    Sysutils::DecodeTime(DateTime, p.Hour, p.Minute, p.Second, p.MSec);
    p.DayOfWeek = dayOfWeek - 1;
    return p;
}

// Digits is a minimum, not a width: Padded(7, 3) gives 007, while Padded(123, 2) stays 123 and
// loses nothing.
AnsiString Padded(int64_t Value, size_t Digits) {
    AnsiString s = Sysutils::IntToStr(Value);
    if (s.size() < Digits) s.insert(0, Digits - s.size(), '0');
    return s;
}

// Midnight and noon both leave remainder 0 and must show as 12: 0 gives 12, 12 gives 12, 13 gives
// 1.
int32_t Hour12(int32_t Hour) {
    return Hour % 12 == 0 ? 12 : Hour % 12;
}

// The locale uses the 24-hour clock unless its long time format shows an AM/PM designator.
bool Locale24Hour() {
    // Upper case lets one search find the designator however the locale spells it, as in am/pm or
    // AM/PM.
    AnsiString f = Sysutils::UpperCase(Sysutils::FormatSettings.LongTimeFormat);
    return f.find("AMPM") == AnsiString::npos && f.find("AM/PM") == AnsiString::npos &&
           f.find("A/P") == AnsiString::npos;
}

// Noon (12) already belongs to the PM half and midnight (0) to the AM half.
AnsiString Designator(int32_t Hour) {
    return Hour < 12 ? Sysutils::FormatSettings.TimeAMString : Sysutils::FormatSettings.TimePMString;
}

// The locale's own time text: hours, minutes and seconds with the time separator, on the 24-hour
// clock or on the 12-hour clock with the designator.
AnsiString LocaleTime(const TDateParts& P) {
    const char sep = Sysutils::FormatSettings.TimeSeparator;
    if (Locale24Hour()) return Padded(P.Hour, 2) + sep + Padded(P.Minute, 2) + sep + Padded(P.Second, 2);
    return Padded(Hour12(P.Hour), 2) + sep + Padded(P.Minute, 2) + sep + Padded(P.Second, 2) + ' ' +
           Designator(P.Hour);
}

// The pattern's tokens of two or more letters and single letters, longest first where one is the start
// of another; the order is the order of precedence.
enum TToken : uint8_t {
    tkDayOfYear3,
    tkDayOfYear,
    tkWeek2,
    tkWeek,
    tkYear,
    tkYear2,
    tkLongMonth,
    tkShortMonth,
    tkMonth2,
    tkMonth,
    tkAmPmUpper,
    tkAmPmLower,
    tkLongDay,
    tkShortDay,
    tkDayOfWeekNumber,
    tkHour12Padded,
    tkHour12,
    tkHour24Padded,
    tkHour24,
    tkMinute2,
    tkMinute,
    tkSecond2,
    tkSecond,
    tkDay2,
    tkDay,
    tkLocaleTime,
    tkLongTime,
    tkLongDate,
    tkShortDate,
    // Has no row in Tokens; the pattern walk starts from it and reads it as "no token here, copy
    // the character".
    tkNone
};

struct TTokenText {
    std::string_view Text;
    TToken Token;
};

// The pattern walk takes the first row whose text begins the rest of the pattern, so the order of
// these rows, not the enumerator values, decides. A longer text must stand before its own
// beginning: with m ahead of mmmm, the long month name would come out as the month number four
// times. Case matters too: mm is the month, MM the minutes.
constexpr std::array<TTokenText, 29> Tokens{
    {{"nn", tkDayOfYear3}, {"n", tkDayOfYear},     {"YY", tkWeek2},          {"Y", tkWeek},
     {"yy", tkYear},       {"y", tkYear2},         {"mmmm", tkLongMonth},    {"mmm", tkShortMonth},
     {"mm", tkMonth2},     {"m", tkMonth},         {"TT", tkAmPmUpper},      {"tt", tkAmPmLower},
     {"ww", tkLongDay},    {"w", tkShortDay},      {"W", tkDayOfWeekNumber}, {"hh", tkHour12Padded},
     {"h", tkHour12},      {"HH", tkHour24Padded}, {"H", tkHour24},          {"MM", tkMinute2},
     {"M", tkMinute},      {"SS", tkSecond2},      {"S", tkSecond},          {"dd", tkDay2},
     {"d", tkDay},         {"xx", tkLocaleTime},   {"x", tkLongTime},        {"DD", tkLongDate},
     {"D", tkShortDate}}};

// P supplies the tokens worked out here; DateTime is passed along only for the tokens handed to
// FormatDateTime, which does its own decoding.
AnsiString TokenText(TToken Token, const TDateParts& P, TDateTime DateTime) {
    const TFormatSettings& fs = Sysutils::FormatSettings;
    switch (Token) {
    case tkDayOfYear3:
        return Padded(DayNumber(P.Year, P.Month, P.Day), 3);
    case tkDayOfYear:
        return Sysutils::IntToStr(DayNumber(P.Year, P.Month, P.Day));
    case tkWeek2:
        return Padded(WeekNumber(P.Year, P.Month, P.Day), 2);
    case tkWeek:
        return Sysutils::IntToStr(WeekNumber(P.Year, P.Month, P.Day));
    // The year tokens run against habit: yy gives the full year and y the year within its century,
    // without padding, so 2005 gives 2005 for yy and 5 for y.
    case tkYear:
        return Sysutils::IntToStr(P.Year);
    case tkYear2:
        return Sysutils::IntToStr(P.Year % 100);
    case tkLongMonth:
        return fs.LongMonthNames[P.Month];
    case tkShortMonth:
        return fs.ShortMonthNames[P.Month];
    case tkMonth2:
        return Padded(P.Month, 2);
    case tkMonth:
        return Sysutils::IntToStr(P.Month);
    case tkAmPmUpper:
        return Sysutils::AnsiUpperCase(Designator(P.Hour));
    case tkAmPmLower:
        return Sysutils::AnsiLowerCase(Designator(P.Hour));
    case tkLongDay:
        // The day name tables start at 1 for Sunday, while DayOfWeek starts at 0, hence the added
        // one.
        return fs.LongDayNames[P.DayOfWeek + 1];
    case tkShortDay:
        return fs.ShortDayNames[P.DayOfWeek + 1];
    case tkDayOfWeekNumber:
        return Sysutils::IntToStr(P.DayOfWeek);
    case tkHour12Padded:
        return Padded(Hour12(P.Hour), 2);
    case tkHour12:
        return Sysutils::IntToStr(Hour12(P.Hour));
    case tkHour24Padded:
        return Padded(P.Hour, 2);
    case tkHour24:
        return Sysutils::IntToStr(P.Hour);
    case tkMinute2:
        return Padded(P.Minute, 2);
    case tkMinute:
        return Sysutils::IntToStr(P.Minute);
    case tkSecond2:
        return Padded(P.Second, 2);
    case tkSecond:
        return Sysutils::IntToStr(P.Second);
    case tkDay2:
        return Padded(P.Day, 2);
    case tkDay:
        return Sysutils::IntToStr(P.Day);
    case tkLocaleTime:
        return LocaleTime(P);
    case tkLongTime:
        // This string is in FormatDateTime's pattern language, not in this unit's: there tt is the
        // locale's long time, here it is the lower-case designator. The same holds for the two
        // date patterns below.
        return Sysutils::FormatDateTime("tt", DateTime);
    case tkLongDate:
        return Sysutils::FormatDateTime("dddddd", DateTime);
    case tkShortDate:
        return Sysutils::FormatDateTime("ddddd", DateTime);
    case tkNone:
        break;
    }
    return AnsiString();
}

// The date-time as whole milliseconds, so that transition moments compare exactly.
int64_t Milliseconds(TDateTime DateTime) {
    // Times are fractions of a day, and 02:00 is 1/12, which a double cannot hold exactly. Two
    // ways of computing the same moment may differ in the last bits; rounding makes them equal.
    return System::Round(DateTime * 86400000.0);
}

// A zone's transition moment in Year: an absolute one as it stands, a relative one (year 0) made the
// w-th (5: the last) day of its weekday in its month.
TDateTime Transition(const SYSTEMTIME& Rule, int32_t Year) {
    if (Rule.wYear != 0) return Sysutils::SystemTimeToDateTime(Rule);
    // For a relative rule wDay is not a day of the month but the week count w, and k is the
    // weekday with 0 for Sunday.
    const int32_t month = Rule.wMonth, k = Rule.wDayOfWeek, w = Rule.wDay;
    int32_t day;
    if (w >= 5) {
        const int32_t last = DaysPerMonth(Year, month);
        const int32_t l = ClDayOfWeek(last, month, Year) - 1;
        // Steps back from the month's last day to the wanted weekday. October 2024 ends on the
        // 31st, a Thursday (l = 4); for Sunday (k = 0) that is 4 days back, the 27th. Adding 7
        // before the second remainder is needed because % keeps the sign: l = 1 and k = 5 give -4,
        // which must become 3.
        day = last - ((l - k) % 7 + 7) % 7;
    } else {
        const int32_t f = ClDayOfWeek(1, month, Year) - 1;
        // Finds the first such weekday, then adds whole weeks. March 2024 starts on a Friday (f =
        // 5); the second Sunday is 1 + 2 + 7 = 10. With w at most 4 the result is at most 28, so
        // it fits every month.
        day = 1 + ((k - f) % 7 + 7) % 7 + 7 * (w - 1);
    }
    SYSTEMTIME moment = Rule;
    moment.wYear = static_cast<uint16_t>(Year);
    moment.wDay = static_cast<uint16_t>(day);
    // A relative rule keeps only its hour and minute, so the change falls on a whole minute.
    moment.wSecond = 0;
    moment.wMilliseconds = 0;
    return Sysutils::SystemTimeToDateTime(moment);
}

bool IsDaylight(const TIME_ZONE_INFORMATION& Zone, TDateTime Local) {
    // Month 0 marks a zone without daylight time. The test must come first, because Transition
    // cannot place a day in month 0.
    if (Zone.StandardDate.wMonth == 0) return false;
    uint16_t year, month, day;
    Sysutils::DecodeDate(Local, year, month, day);
    const int64_t s = Milliseconds(Transition(Zone.StandardDate, year));
    const int64_t a = Milliseconds(Transition(Zone.DaylightDate, year));
    const int64_t t = Milliseconds(Local);
    // When daylight time starts before it ends within the year, as in the north, it is the span
    // between a and s. In the south it runs across New Year, so it is the two ends of the year:
    // with a in October and s in April, January passes by t < s and November by t >= a. The moment
    // a itself already counts as daylight, the moment s as standard.
    return a < s ? a <= t && t < s : t < s || t >= a;
}

// The number written by up to two characters of Id from Start (0-based); 0 when they are no number.
int32_t TwoDigits(const AnsiString& Id, size_t Start) {
    // Needed for short forms: +5 has no characters at position 3, so its minutes are 0, and substr
    // is not called with a start past the end.
    if (Start >= Id.size()) return 0;
    return Sysutils::StrToIntDef(Id.substr(Start, 2), 0);
}

struct TZoneAbbreviation {
    std::string_view Id;
    // Minutes to add to local time to reach UTC, the sign that TIME_ZONE_INFORMATION uses: zones
    // west of UTC are positive, so EST is 300.
    int32_t Bias;
};

// Ids are matched whole and in upper case. Each daylight entry is 60 less than its standard
// partner, as EDT 240 is to EST 300.
constexpr std::array<TZoneAbbreviation, 18> ZoneAbbreviations{{{"NST", 210},
                                                               {"AST", 240},
                                                               {"ADT", 180},
                                                               {"EST", 300},
                                                               {"EDT", 240},
                                                               {"CST", 360},
                                                               {"CDT", 300},
                                                               {"MST", 420},
                                                               {"MDT", 360},
                                                               {"PST", 480},
                                                               {"PDT", 420},
                                                               {"YST", 540},
                                                               {"YDT", 480},
                                                               {"HST", 600},
                                                               {"HDT", 540},
                                                               {"BST", 660},
                                                               {"BDT", 600},
                                                               {"GMT", 0}}};

// A military zone letter: A to M (without J) lie east of UTC, one hour more per letter; N to Y west.
int32_t MilitaryBias(char Letter) {
    if (Letter >= 'A' && Letter <= 'I') return -60 * (Letter - 'A' + 1);
    if (Letter >= 'K' && Letter <= 'M') return -60 * (Letter - 'K' + 10);
    if (Letter >= 'N' && Letter <= 'Y') return 60 * (Letter - 'N' + 1);
    // Z arrives here and gets 0, which is UTC; so do J and characters that are not letters.
    return 0;
}

// One word of a match mask: "*" or a comma-separated list of decimal numbers.
bool WordMatches(const AnsiString& Word, uint16_t Value) {
    if (Word == "*") return true;
    const AnsiString text = Sysutils::IntToStr(Value);
    size_t start = 0;
    // The bound includes the end, so the item after the last comma is also examined; the start
    // then moves past the end and stops the loop. An empty word or item equals no number's text
    // and so matches nothing.
    while (start <= Word.size()) {
        size_t comma = Word.find(',', start);
        if (comma == AnsiString::npos) comma = Word.size();
        // Whole items are compared as text: 5 is not found within 15, and 05 does not match 5.
        if (Word.compare(start, comma - start, text) == 0 && comma - start == text.size()) return true;
        start = comma + 1;
    }
    return false;
}

} // namespace

// Each step tries a quoted run first, then the four special characters, then the tokens, and
// copies whatever is left. With a dot as date separator and a colon as time separator, the pattern
// dd.mm.yy HH:MM turns 7 March 2024, 9:05 into 07.03.2024 09:05.
AnsiString GetFormattedTimeString(TDateTime DateTime, const AnsiString& Pattern) {
    const TDateParts parts = Decode(DateTime);
    const std::string_view pattern(Pattern);
    AnsiString out;
    size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c == '\'') {
            // A doubled quote stands for one quote only outside a quoted run. Inside a run the
            // first quote closes it and the second opens the next, so 'a''b' gives ab.
            if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                out += '\'';
                i += 2;
                continue;
            }
            size_t close = pattern.find('\'', i + 1);
            // Without a closing quote the rest of the pattern is literal; i then ends one past the
            // size, which stops the loop.
            if (close == std::string_view::npos) close = pattern.size();
            out.append(pattern.substr(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        // The colon and dot become the locale's separators, so a literal one has to be quoted. A
        // slash is not special and is copied.
        if (c == '~' || c == ':' || c == '.' || c == '|') {
            if (c == '~') out += '\t';
            if (c == ':') out += Sysutils::FormatSettings.TimeSeparator;
            if (c == '.') out += Sysutils::FormatSettings.DateSeparator;
            if (c == '|') out += "\r\n";
            ++i;
            continue;
        }
        const std::string_view rest = pattern.substr(i);
        TToken token = tkNone;
        // One character is the step for anything that is no token, so bytes of other text pass
        // through unchanged.
        size_t length = 1;
        for (const TTokenText& t : Tokens) {
            if (rest.starts_with(t.Text)) {
                token = t.Token;
                length = t.Text.size();
                break;
            }
        }
        if (token == tkNone)
            out += c;
        else
            out += TokenText(token, parts, DateTime);
        i += length;
    }
    return out;
}

// Adds the full months before Month to Day: 1 March 2024 gives 31 + 29 + 1 = 61.
int32_t DayNumber(int32_t Year, int32_t Month, int32_t Day) {
    int32_t n = Day;
    for (int32_t m = 1; m < Month; ++m)
        n += DaysPerMonth(Year, m);
    return n;
}

// Weeks start on Monday, and the days before the first Monday form week 1 only when 1 January is a
// Thursday or earlier in the week. Otherwise they belong to the last week of the year before: 1
// January 2021 was a Friday, so it gets the number of 31 December 2020, 53. The recursion goes one
// level deep, since December never takes that branch.
int32_t WeekNumber(int32_t Year, int32_t Month, int32_t Day) {
    const int32_t n = DayNumber(Year, Month, Day);
    int32_t d = ClDayOfWeek(1, 1, Year) - 1; // 1 = Monday .. 7 = Sunday
    if (d == 0) d = 7;
    const int32_t first = d == 1 ? 1 : 9 - d; // the day of the year of the first Monday
    if (Month == 1 && Day < first) return d <= 4 ? 1 : WeekNumber(Year - 1, 12, 31);
    // The last term counts the short week before the first Monday when it was week 1. In 2020, 1
    // January was a Wednesday (d = 3), so first is 6, and 6 January gives 0 + 1 + 1 = week 2.
    return (n - first) / 7 + 1 + (d > 1 && d <= 4 ? 1 : 0);
}

// The result is 1 for Sunday to 7 for Saturday; callers subtract one to get the base of 0. The
// parameters run day, month, year, the reverse of DayNumber and WeekNumber, and the compiler will
// not notice a swap.
int32_t ClDayOfWeek(int32_t Day, int32_t Month, int32_t Year) {
    return Calendar::WeekDay(Calendar::DaysFromCivil(Year, Month, Day)) + 1;
}

int32_t DaysPerMonth(int32_t Year, int32_t Month) {
    return Calendar::DaysInMonth(Year, Month);
}

// Counts days from 17 November 1858, which is day 0 (the Modified Julian Day); 1 January 1900 is
// 15020. JulianDaysToDate is the inverse.
int32_t DateToJulianDays(int32_t Day, int32_t Month, int32_t Year) {
    int64_t y = Year, m = Month;
    // January and February become months 13 and 14 of the year before, which puts the leap day at
    // the end of the counted year, where it shifts no later month.
    if (Month <= 2) {
        y = Year - 1;
        m = Month + 12;
    }
    // Dates up to 4 October 1582 are Julian, later ones Gregorian. The count runs on across the
    // change: 4 October gives -100841 and the following day, 15 October, -100840.
    const bool julian = int64_t(Year) * 10000 + Month * 100 + Day <= 15821004;
    // Trunc rounds toward zero, so 4716 is added before the Julian division to keep it positive
    // for earlier years; the 1181 takes the surplus out again.
    const int64_t b =
        julian ? Trunc((y + 4716) / 4.0) - 1181 : Trunc(y / 400.0) - Trunc(y / 100.0) + Trunc(y / 4.0);
    // The factor 30.6001 yields the 31 and 30 day pattern of months counted from March. Its last
    // digit keeps 5 * 30.6 = 153 from dropping just below the whole number and losing a day.
    return static_cast<int32_t>(Trunc((m + 1) * 30.6001) + 365 * y + b + Day - 679004);
}

void JulianDaysToDate(int32_t& Day, int32_t& Month, int32_t& Year, int32_t JulianDays) {
    const int64_t z = int64_t(JulianDays) + 2400001;
    int64_t a = z + 1524;
    // 2299161 is 15 October 1582, the first Gregorian day; from there on the century leap days
    // that calendar omits are put back before the common calculation.
    if (z >= 2299161) {
        const int64_t alpha = Trunc((z - 1867216.25) / 36524.25);
        a = z + 1525 + alpha - Trunc(alpha / 4.0);
    }
    const int64_t c = Trunc((a - 122.1) / 365.25);
    const int64_t d = 365 * c + Trunc(c / 4.0);
    const int64_t e = Trunc((a - d) / 30.6001);
    Day = static_cast<int32_t>(a - d - Trunc(e * 30.6001));
    // The count e runs from March, so 14 and 15 are January and February: for day 15020, e is 14
    // and Month 14 - 1 - 12 = 1. The year line uses Month, so it must follow; it takes off one
    // more from March onward.
    Month = static_cast<int32_t>(e - 1 - 12 * Trunc(e / 14.0));
    Year = static_cast<int32_t>(c - 4715 - Trunc((Month + 7) / 10.0));
}

// Seconds since 1 January 1900, which is day 15020: 2 January 1900 at 00:00:01 gives 86401. The
// fields are only added up, so hour 24 means midnight of the next day.
uint32_t ClDateTimeToSeconds(int32_t Day, int32_t Month, int32_t Year, int32_t Hour, int32_t Minute,
                             int32_t Second) {
    // Counted in 64 bits so that a time outside the unsigned count is refused, not wrapped.
    const int64_t seconds = (int64_t(DateToJulianDays(Day, Month, Year)) - 15020) * 86400 +
                            int64_t(Hour) * 3600 + int64_t(Minute) * 60 + Second;
    if (seconds < 0 || seconds > int64_t(UINT32_MAX))
        throw EConvertError("Date and time outside the seconds count (1900-01-01 00:00:00 to "
                            "2036-02-07 06:28:15)");
    return static_cast<uint32_t>(seconds);
}

void ClSecondsToDateTime(uint32_t Seconds, int32_t& Day, int32_t& Month, int32_t& Year, int32_t& Hour,
                         int32_t& Minute, int32_t& Second) {
    // The largest count gives 49710 days, so the day number stays well within 32 bits.
    JulianDaysToDate(Day, Month, Year, static_cast<int32_t>(Seconds / 86400 + 15020));
    const uint32_t r = Seconds % 86400;
    Hour = static_cast<int32_t>(r / 3600);
    Minute = static_cast<int32_t>((r - uint32_t(Hour) * 3600) / 60);
    Second = static_cast<int32_t>(r % 60);
}

// Years and months move first, then the day is cut to the new month's length, and only then are
// Days added: 31 January 2024 plus one month and one day is 29 February plus one, 1 March.
TDateTime IncDate(TDateTime DateTime, int32_t Days, int32_t Months, int32_t Years) {
    uint16_t year, month, day;
    Sysutils::DecodeDate(DateTime, year, month, day);
    // In 64 bits, and checked before the year is narrowed: a year beyond the calendar's range raises
    // the conversion error instead of wrapping round into a valid one.
    int64_t y = int64_t(year) + Years + Months / 12;
    // The remainder lies between -11 and 11, so a single correction by 12 is enough. January 2024
    // minus 14 months: the year drops to 2023, m becomes -1, then 11 in 2022.
    int32_t m = month + Months % 12;
    if (m <= 0) {
        m += 12;
        --y;
    } else if (m > 12) {
        m -= 12;
        ++y;
    }
    if (y < 1 || y > 9999) throw EConvertError("Invalid argument to date encode");
    const int32_t d = std::min<int32_t>(day, DaysPerMonth(static_cast<int32_t>(y), m));
    return Sysutils::EncodeDate(static_cast<uint16_t>(y), static_cast<uint16_t>(m),
                                static_cast<uint16_t>(d)) +
           Days + System::Frac(DateTime);
}

TDateTime IncTime(TDateTime DateTime, int32_t Hours, int32_t Minutes, int32_t Seconds, int32_t MSecs) {
    // In 64 bits: 40,000 minutes are already more milliseconds than 32 bits hold.
    const int64_t ms =
        int64_t(Hours % 24) * 3600000 + int64_t(Minutes) * 60000 + int64_t(Seconds) * 1000 + MSecs;
    // Whole days of Hours are added apart from the rest. Division and remainder both round toward
    // zero, so -25 hours become -1 day and -1 hour.
    return DateTime + Hours / 24 + ms / 86400000.0;
}

TDateTime ExtractDate(TDateTime DateTime) {
    return System::Int(DateTime);
}

TDateTime ExtractTime(TDateTime DateTime) {
    // The sign is kept: dates before 30 December 1899 are negative numbers and give a negative
    // fraction.
    return System::Frac(DateTime);
}

TDateTime GetTime(TDateTime DateTime) {
    return ExtractTime(DateTime);
}

// The difference comes back as a date-time counted from the start of 1900, not as a bare number of
// days: equal times give 1 January 1900, 00:00. When T1 is earlier than T2 the result is 0.
TDateTime SubtractTimes(TDateTime T1, TDateTime T2) {
    if (T1 < T2) return 0;
    SYSTEMTIME s1, s2;
    Sysutils::DateTimeToSystemTime(T1, s1);
    Sysutils::DateTimeToSystemTime(T2, s2);
    FILETIME f1, f2;
    if (!Windows::SystemTimeToFileTime(s1, f1) || !Windows::SystemTimeToFileTime(s2, f2))
        throw EConvertError("Date and time before 1 January 1601 cannot be subtracted");
    SYSTEMTIME span;
    Windows::FileTimeToSystemTime(
        Windows::Int64ToFileTime(Windows::FileTimeToInt64(f1) - Windows::FileTimeToInt64(f2)), span);
    // FILETIME counts from 1601, so the difference reads as a date in or after that year; 299
    // moves it to 1900.
    span.wYear = static_cast<uint16_t>(span.wYear + 299);
    // 29 February of a leap year counted from 1601 may land on a year that has none.
    if (span.wMonth == 2 && span.wDay == 29 && !Calendar::IsLeapYear(span.wYear)) span.wDay = 28;
    return Sysutils::SystemTimeToDateTime(span);
}

int32_t GetSysStartDayOfWeek() {
    // The fixed English (United States) locale starts its weeks on Sunday (locale value 6, Sunday,
    // which gives 7 and so 0).
    constexpr int32_t LocaleFirstDayOfWeek = 6; // 0 = Monday .. 6 = Sunday
    const int32_t day = LocaleFirstDayOfWeek + 1;
    // The result counts from 0 for Sunday, the same base as DayOfWeek in the decoded parts.
    return day == 7 ? 0 : day;
}

TDateTime NowToUTC() {
    SYSTEMTIME utc;
    Windows::GetSystemTime(utc);
    return Sysutils::SystemTimeToDateTime(utc);
}

void UTCToZoneLocal(const TIME_ZONE_INFORMATION& Zone, const SYSTEMTIME& UTC, SYSTEMTIME& Local) {
    // Standard time is worked out first because the zone's rules are written in local time and
    // cannot be compared with UTC. With Bias 300 and DaylightBias -60, 16:00 UTC becomes 11:00
    // and, in summer, 12:00.
    const TDateTime standard = IncTime(Sysutils::SystemTimeToDateTime(UTC), 0, -Zone.Bias, 0, 0);
    const int32_t bias = IsDaylight(Zone, standard) ? Zone.DaylightBias : Zone.StandardBias;
    Sysutils::DateTimeToSystemTime(IncTime(standard, 0, -bias, 0, 0), Local);
}

// UTC is the output although it stands before Local. The hour repeated when daylight time ends is
// read as daylight, because it lies before the moment in StandardDate.
void ZoneLocalToUTC(const TIME_ZONE_INFORMATION& Zone, SYSTEMTIME& UTC, const SYSTEMTIME& Local) {
    const TDateTime local = Sysutils::SystemTimeToDateTime(Local);
    const int32_t bias = IsDaylight(Zone, local) ? Zone.DaylightBias : Zone.StandardBias;
    Sysutils::DateTimeToSystemTime(IncTime(local, 0, Zone.Bias + bias, 0, 0), UTC);
}

void ClSystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION& Zone, const SYSTEMTIME& UTC,
                                       SYSTEMTIME& Local) {
    UTCToZoneLocal(Zone, UTC, Local);
}

// The result has the sign of TIME_ZONE_INFORMATION's Bias. Empty and unknown ids give 0, so a
// caller cannot tell them from GMT.
int32_t ZoneIDtoBias(const AnsiString& ZoneID) {
    const AnsiString id = Sysutils::UpperCase(ZoneID);
    if (id.empty()) return 0;
    const char first = id[0];
    if (first == '+' || first == '-') {
        // Hours and minutes are two digits each: +0530 gives 5 * 60 + 30 = 330 east, returned as
        // -330.
        const int32_t east = TwoDigits(id, 1) * 60 + TwoDigits(id, 3);
        return first == '+' ? -east : east;
    }
    // Digits without a sign are read as east, so 0530 equals +0530.
    if (first >= '0' && first <= '9') return -(TwoDigits(id, 0) * 60 + TwoDigits(id, 2));
    if (id.size() == 1) return MilitaryBias(first);
    for (const TZoneAbbreviation& z : ZoneAbbreviations)
        if (id == z.Id) return z.Bias;
    return 0;
}

TReducedDateTime MakeReducedDT(uint16_t Year, uint16_t Month, uint16_t Day, uint16_t DayOfWeek, uint16_t Hour,
                               uint16_t Minute) {
    TReducedDateTime r;
    r.Year = Year;
    r.Month = Month;
    r.DayOfWeek = DayOfWeek;
    r.Day = Day;
    r.Hour = Hour;
    r.Minute = Minute;
    return r;
}

bool CompareReducedDT(const TReducedDateTime& A, const TReducedDateTime& B) {
    // The weekday takes part, so records of the same date with different weekdays are unequal.
    // Seconds are not compared: times within one minute are equal.
    return A.Year == B.Year && A.Month == B.Month && A.DayOfWeek == B.DayOfWeek && A.Day == B.Day &&
           A.Hour == B.Hour && A.Minute == B.Minute;
}

TReducedDateTime DateTimeToReduced(TDateTime DateTime) {
    const TDateParts p = Decode(DateTime);
    return MakeReducedDT(p.Year, p.Month, p.Day, static_cast<uint16_t>(p.DayOfWeek), p.Hour, p.Minute);
}

// The weekday is not used; the date alone decides.
TDateTime ReducedToDateTime(const TReducedDateTime& Reduced) {
    SYSTEMTIME t;
    t.wYear = Reduced.Year;
    t.wMonth = Reduced.Month;
    t.wDay = Reduced.Day;
    t.wHour = Reduced.Hour;
    t.wMinute = Reduced.Minute;
    try {
        return Sysutils::SystemTimeToDateTime(t);
    } catch (const EConvertError&) {
        // A record that does not convert yields the current time instead of an error, so the
        // caller gets no sign of it.
        return Sysutils::Now();
    }
}

// The mask's five words stand for minute, hour, day, weekday and month, and all must match; the
// year is not tested. The words 0,30 then 8 then * then 1 then * match Mondays at 8:00 and 8:30.
// Sunday is 0, since DateTimeToReduced stores it so.
bool TimeInMask(const AnsiString& Mask, const TReducedDateTime& DateTime) {
    const std::array<uint16_t, 5> fields{DateTime.Minute, DateTime.Hour, DateTime.Day, DateTime.DayOfWeek,
                                         DateTime.Month};
    for (size_t i = 0; i < fields.size(); ++i)
        if (!WordMatches(Clstrutils::ExtractWord(Mask, static_cast<int32_t>(i + 1)), fields[i])) return false;
    return true;
}

} // namespace Cltools
