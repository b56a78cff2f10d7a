// Dates and times: encoding, decoding, formatting and parsing of TDateTime values.
#include "platform/rtl/calendar.h"
#include "platform/rtl/sysutils.h"

#include <cmath>

namespace Sysutils {

namespace {

// TDateTime day 0 (1899-12-30) in the day numbers of Calendar (0 = 1970-01-01).
constexpr int64_t kEpochDays = -UnixDateDelta;
// The range of dates the framework encodes: 0001-01-01 .. 9999-12-31.
constexpr double kMinDateTime = -693593.0;
// 9999-12-31 is day 2958465, so this bound is the midnight that ends it.
constexpr double kMaxDateTime = 2958466.0;

// The date-time as whole days since 1899-12-30 and milliseconds of the day, after rounding to the
// nearest millisecond (the framework's time stamp).
void SplitDateTime(TDateTime DateTime, int64_t& Days, int32_t& MSecs) {
    // NaN would pass both comparisons, so isfinite has to be tested too; the bounds then keep the
    // product below well inside int64_t. The extra day at the low end is needed because times
    // count away from zero: 0001-01-01 18:00 is stored as -693593.75.
    if (!std::isfinite(DateTime) || DateTime < kMinDateTime - 1 || DateTime > kMaxDateTime + 1)
        throw EConvertError("Invalid argument to date decode");
    // Rounding comes before the split, so a time less than half a millisecond short of midnight
    // carries into the neighbouring day instead of giving a time of 24:00.
    int64_t ms = static_cast<int64_t>(std::nearbyint(DateTime * MSecsPerDay));
    // Division and remainder both truncate toward zero, which fits values whose time counts away
    // from zero. -1.25 is -108000000 ms: day -1 and rest -21600000, which is turned positive to
    // give 06:00 on 1899-12-29. Rounding down would give day -2 instead.
    Days = ms / MSecsPerDay;
    int64_t rest = ms % MSecsPerDay;
    MSecs = static_cast<int32_t>(rest < 0 ? -rest : rest);
}

// A date-time broken into calendar fields, the common form between Decode and its callers. Month
// and DayOfWeek count from 1 and index the name arrays of TFormatSettings directly.
struct DateTimeParts {
    uint16_t Year, Month, Day, DayOfWeek; // DayOfWeek 1 = Sunday
    uint16_t Hour, Min, Sec, MSec;
};

// Throws EConvertError through SplitDateTime when the value is out of range, so every caller that
// takes a caller's TDateTime can throw as well.
DateTimeParts Decode(TDateTime DateTime) {
    int64_t days;
    int32_t ms;
    SplitDateTime(DateTime, days, ms);
    int64_t year;
    int month, day;
    // Calendar counts from 1970-01-01, so the offset is added here and subtracted again in
    // TryEncodeDate. The two must stay mirror images.
    Calendar::CivilFromDays(days + kEpochDays, year, month, day);
    DateTimeParts p;
    p.Year = static_cast<uint16_t>(year);
    p.Month = static_cast<uint16_t>(month);
    p.Day = static_cast<uint16_t>(day);
    p.DayOfWeek = static_cast<uint16_t>(Calendar::WeekDay(days + kEpochDays) + 1);
    p.Hour = static_cast<uint16_t>(ms / 3600000);
    p.Min = static_cast<uint16_t>(ms / 60000 % 60);
    p.Sec = static_cast<uint16_t>(ms / 1000 % 60);
    p.MSec = static_cast<uint16_t>(ms % 1000);
    return p;
}

// Date part plus time part, the time counted away from zero for dates before 1899-12-30 as the
// framework does.
TDateTime Combine(TDateTime Date, TDateTime Time) {
    // The inverse of SplitDateTime; Date must be a whole number and Time in [0, 1). Day -1 at
    // 06:00 becomes -1.25, while a plain sum would give -0.75, which decodes as 18:00 on day 0.
    return Date < 0 ? Date - Time : Date + Time;
}

// Pads with zeros on the left up to Digits; 0 means no padding, and a longer number is never cut.
void AppendNumber(AnsiString& Out, int Value, int Digits) {
    AnsiString s = std::to_string(Value);
    if (static_cast<int>(s.size()) < Digits) Out.append(static_cast<size_t>(Digits) - s.size(), '0');
    Out += s;
}

// The length test comes first, so the loop can't read past the end of S. An empty Prefix matches,
// which Scanner::Text has to rule out for itself.
bool StartsWithNoCase(std::string_view S, size_t At, std::string_view Prefix) {
    if (At + Prefix.size() > S.size()) return false;
    for (size_t i = 0; i < Prefix.size(); ++i)
        if (System::UpCase(S[At + i]) != System::UpCase(Prefix[i])) return false;
    return true;
}

// Walks the format once, turning each run of a letter into a field and copying what it doesn't
// know. Formats held in S are expanded by recursion with Level + 1, and all output is appended to
// the same Out.
void AppendFormat(AnsiString& Out, std::string_view F, const DateTimeParts& P, const TFormatSettings& S,
                  int Level) {
    // This also ends the recursion when a setting refers to itself, such as a ShortDateFormat that
    // contains "ddddd".
    if (Level >= 2) return; // nested formats go only two deep, as in the framework
    if (F.empty()) {
        F = "C";
    }
    char lastToken = ' ';
    size_t i = 0;
    const size_t n = F.size();
    while (i < n) {
        const char starter = F[i];
        char token = System::UpCase(starter);
        if (token >= 'A' && token <= 'Z') {
            // M means minutes when the last letter token was an hour. Separators and quoted text
            // leave lastToken alone, so "hh:mm" gives minutes; the token is then stored as N, so a
            // further "mm" in "hh:mm mm" is the month again.
            if (token == 'M' && lastToken == 'H') token = 'N';
            lastToken = token;
        }
        ++i;
        // The run of the same character that started the token.
        auto count = [&]() {
            // Starts at 1 because i is already past the first character. The comparison is
            // case-sensitive, so "Mm" is two tokens of one letter, not one of two.
            int c = 1;
            while (i < n && F[i] == starter)
                ++i, ++c;
            return c;
        };
        switch (token) {
        case 'Y': {
            int c = count();
            if (c <= 2)
                AppendNumber(Out, P.Year % 100, 2);
            else
                AppendNumber(Out, P.Year, 4);
            break;
        }
        case 'M': {
            int c = count();
            if (c == 1)
                AppendNumber(Out, P.Month, 0);
            else if (c == 2)
                AppendNumber(Out, P.Month, 2);
            else if (c == 3)
                Out += S.ShortMonthNames[P.Month];
            else
                Out += S.LongMonthNames[P.Month];
            break;
        }
        case 'D': {
            int c = count();
            if (c == 1)
                AppendNumber(Out, P.Day, 0);
            else if (c == 2)
                AppendNumber(Out, P.Day, 2);
            else if (c == 3)
                Out += S.ShortDayNames[P.DayOfWeek];
            else if (c == 4)
                Out += S.LongDayNames[P.DayOfWeek];
            else if (c == 5)
                AppendFormat(Out, S.ShortDateFormat, P, S, Level + 1);
            else
                AppendFormat(Out, S.LongDateFormat, P, S, Level + 1);
            break;
        }
        case 'H': {
            int c = count();
            // A 12-hour clock when an AM/PM specifier follows before the next hour.
            bool twelve = false;
            // Looks ahead without moving i. Quoted text is skipped so that an "a/p" inside a
            // literal doesn't switch the clock, and an unclosed quote ends the search because the
            // rest is all literal.
            for (size_t k = i; k < n; ++k) {
                char ch = F[k];
                if (ch == 'h' || ch == 'H') break;
                if (ch == '\'' || ch == '"') {
                    size_t close = F.find(ch, k + 1);
                    if (close == std::string_view::npos) break;
                    k = close;
                    continue;
                }
                if ((ch == 'a' || ch == 'A') &&
                    (StartsWithNoCase(F, k, "am/pm") || StartsWithNoCase(F, k, "a/p") ||
                     StartsWithNoCase(F, k, "ampm"))) {
                    twelve = true;
                    break;
                }
            }
            int h = P.Hour;
            // Midnight is shown as 12 and 13 as 1; noon is already 12 and stays.
            if (twelve) {
                if (h == 0)
                    h = 12;
                else if (h > 12)
                    h -= 12;
            }
            AppendNumber(Out, h, c == 1 ? 0 : 2);
            break;
        }
        case 'N': {
            int c = count();
            AppendNumber(Out, P.Min, c == 1 ? 0 : 2);
            break;
        }
        case 'S': {
            int c = count();
            AppendNumber(Out, P.Sec, c == 1 ? 0 : 2);
            break;
        }
        case 'Z': {
            int c = count();
            // With 5 ms, "z" gives 5 and "zzz" gives 005.
            AppendNumber(Out, P.MSec, c < 3 ? 0 : 3);
            break;
        }
        case 'T': {
            int c = count();
            AppendFormat(Out, c == 1 ? S.ShortTimeFormat : S.LongTimeFormat, P, S, Level + 1);
            break;
        }
        case 'C':
            // Called only to step over the run, so "cc" prints the same as "c".
            count();
            AppendFormat(Out, S.ShortDateFormat, P, S, Level + 1);
            // The time is left out at midnight. Milliseconds aren't tested, so 00:00:00.500 prints
            // as a date alone.
            if (P.Hour != 0 || P.Min != 0 || P.Sec != 0) {
                Out += ' ';
                AppendFormat(Out, S.LongTimeFormat, P, S, Level + 1);
            }
            break;
        case 'A': {
            // No count() here: the specifiers are words, so matching restarts at the letter itself
            // and i then jumps past the whole word.
            size_t at = i - 1;
            if (StartsWithNoCase(F, at, "am/pm")) {
                // The text is copied from the format, not from the settings, to keep its letter
                // case: "AM/PM" gives PM and "am/pm" gives pm. Only "ampm" uses the strings of the
                // settings.
                Out.append(F.substr(P.Hour >= 12 ? at + 3 : at, 2));
                i = at + 5;
            } else if (StartsWithNoCase(F, at, "a/p")) {
                Out += F[P.Hour >= 12 ? at + 2 : at];
                i = at + 3;
            } else if (StartsWithNoCase(F, at, "ampm")) {
                Out += P.Hour >= 12 ? S.TimePMString : S.TimeAMString;
                i = at + 4;
            } else {
                Out += starter;
            }
            break;
        }
        case '/':
            if (S.DateSeparator != '\0') Out += S.DateSeparator;
            break;
        case ':':
            if (S.TimeSeparator != '\0') Out += S.TimeSeparator;
            break;
        case '\'':
        case '"': {
            size_t close = F.find(starter, i);
            // An unclosed quote makes the rest of the format literal.
            if (close == std::string_view::npos) close = n;
            Out.append(F.substr(i, close - i));
            i = close < n ? close + 1 : n;
            break;
        }
        default:
            Out += starter;
            break;
        }
    }
}

// ---- Parsing

struct Scanner {
    std::string_view S;
    size_t Pos = 0;

    void Blanks() {
        while (Pos < S.size() && S[Pos] == ' ')
            ++Pos;
    }
    bool AtEnd() {
        Blanks();
        return Pos >= S.size();
    }
    bool Number(int& Value, int& Digits) {
        Blanks();
        size_t start = Pos;
        int v = 0;
        // Nine digits at most keep v within int. A tenth digit stays unread, and the caller then
        // fails on it when it looks for a separator or the end.
        while (Pos < S.size() && S[Pos] >= '0' && S[Pos] <= '9' && Pos - start < 9)
            v = v * 10 + (S[Pos++] - '0');
        Digits = static_cast<int>(Pos - start);
        Value = v;
        return Digits > 0;
    }
    bool Char(char C) {
        Blanks();
        if (Pos < S.size() && S[Pos] == C) {
            ++Pos;
            return true;
        }
        return false;
    }
    bool Text(std::string_view T) {
        Blanks();
        // An empty T would match anywhere; with an empty TimeAMString in the settings, every time
        // would then be read as AM.
        if (!T.empty() && StartsWithNoCase(S, Pos, T)) {
            Pos += T.size();
            return true;
        }
        return false;
    }
};

// Reads two or three numbers and leaves Pos behind them, so a time can follow. On failure Pos
// isn't restored, and the caller has to start afresh.
bool ScanDate(Scanner& Sc, TDateTime& Date, const TFormatSettings& Settings) {
    // The order of the fields follows the short date format.
    char order = 'M';
    for (char c : Settings.ShortDateFormat) {
        char u = System::UpCase(c);
        if (u == 'D' || u == 'M' || u == 'Y') {
            order = u;
            break;
        }
    }
    int n1, n2, n3 = 0, l1, l2, l3 = 0;
    if (!Sc.Number(n1, l1) || !Sc.Char(Settings.DateSeparator) || !Sc.Number(n2, l2)) return false;
    bool three = false;
    {
        // The separator may be consumed before the number fails, so Pos goes back to before it. In
        // "3/4/" the last slash stays unread and the caller's AtEnd check rejects the text.
        size_t save = Sc.Pos;
        if (Sc.Char(Settings.DateSeparator) && Sc.Number(n3, l3))
            three = true;
        else
            Sc.Pos = save;
    }
    SYSTEMTIME now;
    Windows::GetLocalTime(now);
    int y, m, d, yearDigits;
    // Two numbers are a day and month of the current year. A year-first order reads them as month
    // then day, and yearDigits = 4 keeps the century step below from touching the year.
    if (!three) {
        y = now.wYear;
        yearDigits = 4;
        if (order == 'D')
            d = n1, m = n2;
        else
            m = n1, d = n2;
    } else if (order == 'D') {
        d = n1, m = n2, y = n3, yearDigits = l3;
    } else if (order == 'Y') {
        y = n1, m = n2, d = n3, yearDigits = l1;
    } else {
        m = n1, d = n2, y = n3, yearDigits = l3;
    }
    // The number of digits typed decides, not the value: "0099" stays year 99. With the current
    // year 2024 and a window of 50, the pivot is 1974, so 74 becomes 1974 and 73 becomes 2073. A
    // window of 0 simply adds the current century.
    if (yearDigits <= 2) {
        int window = now.wYear - Settings.TwoDigitYearCenturyWindow;
        y += window / 100 * 100;
        if (Settings.TwoDigitYearCenturyWindow > 0 && y < window) y += 100;
    }
    // Must come before the casts, since a large number would wrap in uint16_t: 65537 would turn
    // into year 1. TryEncodeDate then checks the day against the length of the month.
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return false;
    return TryEncodeDate(static_cast<uint16_t>(y), static_cast<uint16_t>(m), static_cast<uint16_t>(d), Date);
}

// Hours and minutes are required; seconds, milliseconds and an AM/PM mark are optional. A fraction
// is accepted only after seconds.
bool ScanTime(Scanner& Sc, TDateTime& Time, const TFormatSettings& Settings) {
    int h, m, s = 0, ms = 0, l;
    if (!Sc.Number(h, l) || !Sc.Char(Settings.TimeSeparator) || !Sc.Number(m, l)) return false;
    if (Sc.Char(Settings.TimeSeparator)) {
        if (!Sc.Number(s, l)) return false;
        // The digits are taken as a number of milliseconds, so ".5" is 5 ms.
        if (Sc.Char(Settings.DecimalSeparator) && !Sc.Number(ms, l)) return false;
    }
    // -1 means no mark was found and the hour is on the 24-hour clock. The strings of the settings
    // are tried before the plain English ones.
    int base = -1;
    if (Sc.Text(Settings.TimeAMString) || Sc.Text("AM"))
        base = 0;
    else if (Sc.Text(Settings.TimePMString) || Sc.Text("PM"))
        base = 12;
    if (base >= 0) {
        if (h == 0 || h > 12) return false;
        // 12 counts as hour 0 of its half: 12 AM becomes 0 and 12 PM becomes 12.
        if (h == 12) h = 0;
        h += base;
    }
    if (h > 23 || m > 59 || s > 59 || ms > 999) return false;
    return TryEncodeTime(static_cast<uint16_t>(h), static_cast<uint16_t>(m), static_cast<uint16_t>(s),
                         static_cast<uint16_t>(ms), Time);
}

} // namespace

// ---------------------------------------------------------------------------------------------------

bool IsLeapYear(uint16_t Year) {
    return Calendar::IsLeapYear(Year);
}

int DaysInAMonth(uint16_t Year, uint16_t Month) {
    return Calendar::DaysInMonth(Year, Month);
}

// Date is written only on success. The month is checked before DaysInMonth is called with it, and
// the result is a whole number, as Combine needs.
bool TryEncodeDate(uint16_t Year, uint16_t Month, uint16_t Day, TDateTime& Date) {
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 ||
        Day > Calendar::DaysInMonth(Year, Month))
        return false;
    Date = static_cast<TDateTime>(Calendar::DaysFromCivil(Year, Month, Day) - kEpochDays);
    return true;
}

TDateTime EncodeDate(uint16_t Year, uint16_t Month, uint16_t Day) {
    TDateTime d;
    if (!TryEncodeDate(Year, Month, Day, d)) throw EConvertError("Invalid argument to date encode");
    return d;
}

// The result is a fraction of a day in [0, 1): 18:00 is 64800000 ms, or 0.75. Time is left
// unchanged on failure.
bool TryEncodeTime(uint16_t Hour, uint16_t Min, uint16_t Sec, uint16_t MSec, TDateTime& Time) {
    if (Hour >= 24 || Min >= 60 || Sec >= 60 || MSec >= 1000) return false;
    Time = (Hour * 3600000.0 + Min * 60000.0 + Sec * 1000.0 + MSec) / MSecsPerDay;
    return true;
}

TDateTime EncodeTime(uint16_t Hour, uint16_t Min, uint16_t Sec, uint16_t MSec) {
    TDateTime t;
    if (!TryEncodeTime(Hour, Min, Sec, MSec, t)) throw EConvertError("Invalid argument to time encode");
    return t;
}

void DecodeDate(TDateTime Date, uint16_t& Year, uint16_t& Month, uint16_t& Day) {
    DateTimeParts p = Decode(Date);
    Year = p.Year;
    Month = p.Month;
    Day = p.Day;
}

// The return value tells whether the year is a leap year, not whether decoding worked; a value out
// of range throws.
bool DecodeDateFully(TDateTime Date, uint16_t& Year, uint16_t& Month, uint16_t& Day, uint16_t& DOW) {
    DateTimeParts p = Decode(Date);
    Year = p.Year;
    Month = p.Month;
    Day = p.Day;
    DOW = p.DayOfWeek;
    return Calendar::IsLeapYear(p.Year);
}

// Only the milliseconds of the day are needed, so the calendar step of Decode is skipped. The date
// part is ignored: 1.25 and -1.25 both give 06:00.
void DecodeTime(TDateTime Time, uint16_t& Hour, uint16_t& Min, uint16_t& Sec, uint16_t& MSec) {
    int64_t days;
    int32_t ms;
    SplitDateTime(Time, days, ms);
    Hour = static_cast<uint16_t>(ms / 3600000);
    Min = static_cast<uint16_t>(ms / 60000 % 60);
    Sec = static_cast<uint16_t>(ms / 1000 % 60);
    MSec = static_cast<uint16_t>(ms % 1000);
}

int DayOfWeek(TDateTime Date) {
    return Decode(Date).DayOfWeek;
}

void DateTimeToSystemTime(TDateTime DateTime, SYSTEMTIME& SystemTime) {
    DateTimeParts p = Decode(DateTime);
    SystemTime.wYear = p.Year;
    SystemTime.wMonth = p.Month;
    SystemTime.wDay = p.Day;
    // SYSTEMTIME counts weekdays from 0 for Sunday, one less than DateTimeParts.
    SystemTime.wDayOfWeek = static_cast<uint16_t>(p.DayOfWeek - 1);
    SystemTime.wHour = p.Hour;
    SystemTime.wMinute = p.Min;
    SystemTime.wSecond = p.Sec;
    SystemTime.wMilliseconds = p.MSec;
}

// wDayOfWeek is ignored; any other field out of range throws EConvertError.
TDateTime SystemTimeToDateTime(const SYSTEMTIME& SystemTime) {
    return Combine(
        EncodeDate(SystemTime.wYear, SystemTime.wMonth, SystemTime.wDay),
        EncodeTime(SystemTime.wHour, SystemTime.wMinute, SystemTime.wSecond, SystemTime.wMilliseconds));
}

// The clock is read once for both parts. Adding Date() and Time() could pair the old day with the
// new day's time around midnight.
TDateTime Now() {
    SYSTEMTIME t;
    Windows::GetLocalTime(t);
    return SystemTimeToDateTime(t);
}

TDateTime Date() {
    SYSTEMTIME t;
    Windows::GetLocalTime(t);
    return EncodeDate(t.wYear, t.wMonth, t.wDay);
}

TDateTime Time() {
    SYSTEMTIME t;
    Windows::GetLocalTime(t);
    return EncodeTime(t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
}

TDateTime IncMonth(TDateTime Date, int NumberOfMonths) {
    DateTimeParts p = Decode(Date);
    // Months are counted from year 0 in 64 bits, so an extreme NumberOfMonths can't overflow. For
    // March 2023 minus 3 this is 24275, which gives year 2022 and remainder 11, December.
    int64_t months = int64_t(p.Year) * 12 + (p.Month - 1) + NumberOfMonths;
    // Rounds down for negative totals too, so that month stays in 1..12; such years are then
    // rejected below, before they reach Calendar or the casts.
    int64_t year = months >= 0 ? months / 12 : -((-months + 11) / 12);
    int month = static_cast<int>(months - year * 12) + 1;
    if (year < 1 || year > 9999) throw EConvertError("Invalid argument to date encode");
    // A day the target month lacks becomes its last day: 2023-01-31 plus one month is 2023-02-28.
    // Going back one month therefore gives the 28th, not the 31st.
    int day = System::Min<int>(p.Day, Calendar::DaysInMonth(year, month));
    return Combine(
        EncodeDate(static_cast<uint16_t>(year), static_cast<uint16_t>(month), static_cast<uint16_t>(day)),
        EncodeTime(p.Hour, p.Min, p.Sec, p.MSec));
}

AnsiString FormatDateTime(const AnsiString& Format, TDateTime DateTime, const TFormatSettings& Settings) {
    AnsiString out;
    AppendFormat(out, Format, Decode(DateTime), Settings, 0);
    return out;
}

AnsiString FormatDateTime(const AnsiString& Format, TDateTime DateTime) {
    return FormatDateTime(Format, DateTime, FormatSettings);
}

AnsiString DateToStr(TDateTime Date) {
    // Five d's stand for ShortDateFormat, so the result follows the global FormatSettings.
    return FormatDateTime("ddddd", Date);
}
AnsiString TimeToStr(TDateTime Time) {
    return FormatDateTime("tt", Time);
}
AnsiString DateTimeToStr(TDateTime Time) {
    return FormatDateTime("c", Time);
}

bool TryStrToDate(const AnsiString& S, TDateTime& Value) {
    Scanner sc{S};
    TDateTime d;
    // AtEnd allows trailing blanks but no other text. Value is written only when the whole string
    // was accepted.
    if (!ScanDate(sc, d, FormatSettings) || !sc.AtEnd()) return false;
    Value = d;
    return true;
}

bool TryStrToTime(const AnsiString& S, TDateTime& Value) {
    Scanner sc{S};
    TDateTime t;
    if (!ScanTime(sc, t, FormatSettings) || !sc.AtEnd()) return false;
    Value = t;
    return true;
}

bool TryStrToDateTime(const AnsiString& S, TDateTime& Value) {
    Scanner sc{S};
    TDateTime d, t = 0;
    // A date may stand alone, with t left at 0. Once a date has been read, whatever follows must
    // be a full time, or the call fails without trying the text as a time only.
    if (ScanDate(sc, d, FormatSettings)) {
        if (!sc.AtEnd() && (!ScanTime(sc, t, FormatSettings) || !sc.AtEnd())) return false;
        Value = Combine(d, t);
        return true;
    }
    // Starts again from the whole string because ScanDate has already moved sc: in "13:45" it
    // takes the 13 before missing the date separator. The result has day 0 as its date.
    return TryStrToTime(S, Value);
}

TDateTime StrToDate(const AnsiString& S) {
    TDateTime v;
    if (!TryStrToDate(S, v)) throw EConvertError("'" + S + "' is not a valid date");
    return v;
}

TDateTime StrToTime(const AnsiString& S) {
    TDateTime v;
    if (!TryStrToTime(S, v)) throw EConvertError("'" + S + "' is not a valid time");
    return v;
}

TDateTime StrToDateTime(const AnsiString& S) {
    TDateTime v;
    if (!TryStrToDateTime(S, v)) throw EConvertError("'" + S + "' is not a valid date and time");
    return v;
}

// Packs the value in the DOS layout, from the top: 7 bits of year since 1980, 4 of month, 5 of
// day, 5 of hour, 6 of minute and 5 of seconds halved. Odd seconds are lost, so 13 comes back as
// 12.
int32_t DateTimeToFileDate(TDateTime DateTime) {
    DateTimeParts p = Decode(DateTime);
    // Seven bits hold 0..127, hence 1980..2107. Years outside give 0, which is no valid packed
    // date because its month and day are 0.
    if (p.Year < 1980 || p.Year > 2107) return 0;
    uint32_t v = (uint32_t(p.Year - 1980) << 25) | (uint32_t(p.Month) << 21) | (uint32_t(p.Day) << 16) |
                 (uint32_t(p.Hour) << 11) | (uint32_t(p.Min) << 5) | (uint32_t(p.Sec) >> 1);
    return static_cast<int32_t>(v);
}

TDateTime FileDateToDateTime(int32_t FileDate) {
    // From 2044 on the top bit is set and FileDate is negative; shifting it as signed would spread
    // the sign into the year.
    uint32_t v = static_cast<uint32_t>(FileDate);
    uint16_t year = static_cast<uint16_t>((v >> 25) + 1980);
    uint16_t month = static_cast<uint16_t>((v >> 21) & 0x0F);
    uint16_t day = static_cast<uint16_t>((v >> 16) & 0x1F);
    uint16_t hour = static_cast<uint16_t>((v >> 11) & 0x1F);
    uint16_t min = static_cast<uint16_t>((v >> 5) & 0x3F);
    uint16_t sec = static_cast<uint16_t>((v & 0x1F) * 2);
    // A plain sum is enough here because dates from 1980 on are positive. Fields that form no
    // valid date or time throw EConvertError, including a FileDate of 0.
    return EncodeDate(year, month, day) + EncodeTime(hour, min, sec, 0);
}

} // namespace Sysutils
