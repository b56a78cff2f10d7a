// Kelvor runtime: exceptions, text and number conversion, dates and times, files and folders: the
// framework's SysUtils unit, with its free functions in the namespace Sysutils.
//
// Locale: every conversion takes its separators, names and date/time formats from
// Sysutils::FormatSettings, a fixed English (United States) locale that does not follow the user's
// system settings, so texts and files look the same on every machine. The routines that take a
// TFormatSettings argument use that one instead. No routine here depends on the C library's locale.
//
// File names are byte strings handed to the file system as they are (on Linux usually UTF-8); every
// name goes through NativePath, so "\" works as a folder separator. Names keep their case: the file
// system is case-sensitive, except for the wildcard masks of FindFirst, which match case-insensitively
// as on the platform the program was written for.
#pragma once

#include "platform/rtl/system.h"
#include "platform/rtl/winbase.h"

#include <array>
#include <cassert>
#include <concepts>
#include <exception>
#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>

// Base of every exception the framework's code raises. Message is the text shown to the user.
class Exception : public TObject, public std::exception {
public:
    explicit Exception(AnsiString Msg) : FMessage(std::move(Msg)) {}
    AnsiString ClassName() const override { return "Exception"; }
    const AnsiString& Message() const { return FMessage; }
    void SetMessage(const AnsiString& Value) { FMessage = Value; }
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int Value) { FHelpContext = Value; }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    AnsiString FMessage;
    int FHelpContext = 0;
};

namespace Sysutils {

// Paths as the program writes them (".\KELVOR.INI", "Messages\x.TXT") use a backslash as separator; the file
// system here uses "/". Every file function of the runtime passes names through this mapping, so both
// separators work; the case of the name is kept as given.
inline AnsiString NativePath(const AnsiString& Path) {
    AnsiString r = Path;
    for (char& c : r)
        if (c == '\\') c = '/';
    return r;
}

} // namespace Sysutils

// Declares an exception class Name derived from Base with the base's constructors.
#define KELVOR_DECLARE_EXCEPTION(Name, Base)                                                                 \
    class Name : public Base {                                                                               \
    public:                                                                                                  \
        using Base::Base;                                                                                    \
        AnsiString ClassName() const override { return #Name; }                                              \
    }

KELVOR_DECLARE_EXCEPTION(EAbort, Exception);
KELVOR_DECLARE_EXCEPTION(EConvertError, Exception);
KELVOR_DECLARE_EXCEPTION(EOutOfMemory, Exception);
KELVOR_DECLARE_EXCEPTION(EInOutError, Exception);
KELVOR_DECLARE_EXCEPTION(EExternal, Exception);
KELVOR_DECLARE_EXCEPTION(EIntError, EExternal);
KELVOR_DECLARE_EXCEPTION(EDivByZero, EIntError);
KELVOR_DECLARE_EXCEPTION(ERangeError, EIntError);
KELVOR_DECLARE_EXCEPTION(EIntOverflow, EIntError);
KELVOR_DECLARE_EXCEPTION(EMathError, EExternal);
KELVOR_DECLARE_EXCEPTION(EInvalidOp, EMathError);
KELVOR_DECLARE_EXCEPTION(EZeroDivide, EMathError);
KELVOR_DECLARE_EXCEPTION(EOverflow, EMathError);
KELVOR_DECLARE_EXCEPTION(EUnderflow, EMathError);
KELVOR_DECLARE_EXCEPTION(EInvalidPointer, Exception);
KELVOR_DECLARE_EXCEPTION(EInvalidCast, Exception);
KELVOR_DECLARE_EXCEPTION(EAccessViolation, EExternal);
KELVOR_DECLARE_EXCEPTION(EPrivilege, EExternal);
KELVOR_DECLARE_EXCEPTION(EAssertionFailed, Exception);
KELVOR_DECLARE_EXCEPTION(EVariantError, Exception);
KELVOR_DECLARE_EXCEPTION(ENotSupportedException, Exception);
// A call of an operation that a base class leaves to its descendants ("Abstract Error").
KELVOR_DECLARE_EXCEPTION(EAbstractError, Exception);

// An operating-system failure with its error code.
class EOSError : public Exception {
public:
    explicit EOSError(AnsiString Msg, uint32_t Code = 0) : Exception(std::move(Msg)), ErrorCode(Code) {}
    AnsiString ClassName() const override { return "EOSError"; }
    uint32_t ErrorCode;
};

// ---------------------------------------------------------------------------------------------------
// Locale

// Month and day names, indexed as in the framework: months 1 (January) to 12, days 1 (Sunday) to 7.
template <int N> struct TNameTable {
    std::array<AnsiString, N> Names;
    AnsiString& operator[](int Index) {
        assert(Index >= 1 && Index <= N);
        return Names[static_cast<size_t>(Index - 1)];
    }
    const AnsiString& operator[](int Index) const {
        assert(Index >= 1 && Index <= N);
        return Names[static_cast<size_t>(Index - 1)];
    }
};

// The locale of the text conversions. A default-constructed TFormatSettings is the fixed English locale
// that Sysutils::FormatSettings starts with.
struct TFormatSettings {
    // Currency: CurrencyFormat 0..3 places the symbol ($1, 1$, $ 1, 1 $); NegCurrFormat 0..15 is the
    // platform's table of negative forms (0: ($1)).
    AnsiString CurrencyString = "$";
    uint8_t CurrencyFormat = 0;
    uint8_t NegCurrFormat = 0;
    uint8_t CurrencyDecimals = 2;
    char ThousandSeparator = ',';
    char DecimalSeparator = '.';
    char DateSeparator = '/';
    char TimeSeparator = ':';
    char ListSeparator = ',';
    AnsiString ShortDateFormat = "M/d/yyyy";
    AnsiString LongDateFormat = "dddd, MMMM d, yyyy";
    AnsiString TimeAMString = "AM";
    AnsiString TimePMString = "PM";
    AnsiString ShortTimeFormat = "h:mm AMPM";
    AnsiString LongTimeFormat = "h:mm:ss AMPM";
    TNameTable<12> ShortMonthNames{
        {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}};
    TNameTable<12> LongMonthNames{{"January", "February", "March", "April", "May", "June", "July", "August",
                                   "September", "October", "November", "December"}};
    TNameTable<7> ShortDayNames{{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}};
    TNameTable<7> LongDayNames{
        {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}};
    // A two-digit year read by StrToDate lies within 100 years ending TwoDigitYearCenturyWindow years
    // after the current year (0: always the current century).
    uint16_t TwoDigitYearCenturyWindow = 50;
};

namespace Sysutils {
// The locale every conversion uses unless given another. Tests may change it and must restore it.
extern TFormatSettings FormatSettings;
} // namespace Sysutils

// ---------------------------------------------------------------------------------------------------
// Format arguments

// The kind of a Format argument (the framework's ordinal values).
enum TVarType : uint8_t {
    vtInteger = 0,
    vtBoolean = 1,
    vtChar = 2,
    vtExtended = 3,
    vtPointer = 5,
    vtPChar = 6,
    vtWideChar = 9,
    vtPWideChar = 10,
    vtAnsiString = 11,
    vtWideString = 15,
    vtInt64 = 16
};

// One argument of Format, built implicitly from the value, as the framework's "array of const" is:
// integers of up to 32 bits (and unsigned ones of up to 16) are vtInteger, wider ones vtInt64; char is
// vtChar and char16_t vtWideChar (Byte / uint8_t is a number); bool is vtBoolean; float, double and
// long double are vtExtended; strings are vtAnsiString / vtWideString / vtPChar / vtPWideChar; other
// pointers are vtPointer. Enumerations must be cast to an integer type.
//
// A TVarRec refers to string arguments without copying them: it is meant to live only for the call it
// is built for.
struct TVarRec {
    TVarType VType;
    bool VUnsigned = false; // a vtInt64 that holds an unsigned 64-bit value
    union {
        int32_t VInteger;
        bool VBoolean;
        char VChar;
        char16_t VWideChar;
        int64_t VInt64;
        long double VExtended;
        const void* VPointer;
    };
    std::string_view VAnsiString;    // vtAnsiString, vtPChar
    std::u16string_view VWideString; // vtWideString, vtPWideChar

    template <typename T>
    requires std::is_integral_v<T> TVarRec(T V) {
        if constexpr (std::is_same_v<T, bool>) {
            VType = vtBoolean;
            VBoolean = V;
        } else if constexpr (std::is_same_v<T, char>) {
            VType = vtChar;
            VChar = V;
        } else if constexpr (std::is_same_v<T, char16_t>) {
            VType = vtWideChar;
            VWideChar = V;
        } else if constexpr (std::is_signed_v<T> ? sizeof(T) <= 4 : sizeof(T) < 4) {
            VType = vtInteger;
            VInteger = static_cast<int32_t>(V);
        } else {
            VType = vtInt64;
            VInt64 = static_cast<int64_t>(V);
            VUnsigned = std::is_unsigned_v<T>;
        }
    }
    template <typename T>
    requires std::is_floating_point_v<T> TVarRec(T V) : VType(vtExtended), VExtended(V) {}
    TVarRec(const char* V) : VType(vtPChar), VPointer(V), VAnsiString(V != nullptr ? V : "") {}
    TVarRec(const AnsiString& V) : VType(vtAnsiString), VPointer(nullptr), VAnsiString(V) {}
    TVarRec(std::string_view V) : VType(vtAnsiString), VPointer(nullptr), VAnsiString(V) {}
    TVarRec(const char16_t* V) : VType(vtPWideChar), VPointer(V), VWideString(V != nullptr ? V : u"") {}
    TVarRec(const WideString& V) : VType(vtWideString), VPointer(nullptr), VWideString(V) {}
    TVarRec(std::u16string_view V) : VType(vtWideString), VPointer(nullptr), VWideString(V) {}
    template <typename T>
    requires(!std::is_same_v<std::remove_cv_t<T>, char> && !std::is_same_v<std::remove_cv_t<T>, char16_t>)
        TVarRec(T* V)
        : VType(vtPointer), VPointer(V) {}
    TVarRec(std::nullptr_t) : VType(vtPointer), VPointer(nullptr) {}
};

// ---------------------------------------------------------------------------------------------------
// Constants

// Time units.
constexpr int32_t HoursPerDay = 24;
constexpr int32_t MinsPerDay = HoursPerDay * 60;
constexpr int32_t SecsPerDay = MinsPerDay * 60;
constexpr int32_t MSecsPerDay = SecsPerDay * 1000;
// Days from 0001-01-01 to 1899-12-31, and from 1899-12-30 to 1970-01-01.
constexpr int32_t DateDelta = 693594;
constexpr int32_t UnixDateDelta = 25569;

// File attributes.
constexpr int32_t faReadOnly = 0x01;
constexpr int32_t faHidden = 0x02;
constexpr int32_t faSysFile = 0x04;
constexpr int32_t faVolumeID = 0x08;
constexpr int32_t faDirectory = 0x10;
constexpr int32_t faArchive = 0x20;
constexpr int32_t faAnyFile = 0x3F;

// Open modes of FileOpen (and of the file streams): an access mode or'ed with a share mode. Share modes
// are accepted and not enforced.
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;

enum TFloatFormat : uint8_t { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };
enum TReplaceFlag : uint8_t { rfReplaceAll, rfIgnoreCase };
using TReplaceFlags = Set<TReplaceFlag>;

// One file found by FindFirst/FindNext.
struct TSearchRec {
    int32_t Time = 0; // last write, as a file date (local time)
    int64_t Size = 0;
    int32_t Attr = 0;
    AnsiString Name; // the name without folder, in its real case
    int32_t ExcludeAttr = 0;
    std::shared_ptr<void> FindHandle; // the search in progress (FindClose releases it)
};

namespace Sysutils {

// The System unit's string routines are part of the framework's everyday vocabulary; they are visible
// here too.
using System::Copy;
using System::Delete;
using System::Insert;
using System::Pos;
using System::StringOfChar;
using System::Val;

// ---------------------------------------------------------------------------------------------------
// Format
//
// Format(Fmt, {a, b}) or Format(Fmt, a, b): the framework's Format. Each specifier reads
//   "%" [index ":"] ["-"] [width] ["." precision] type
// with index, width and precision as decimal numbers or "*" (taken from the next argument). An index
// makes that argument the next one used. "%%" is a percent sign. Types (upper or lower case):
//   d   decimal integer; precision = minimum digits (zero-filled)
//   u   unsigned decimal integer (an Integer's bits as 32-bit unsigned)
//   x   hexadecimal (upper case); precision = minimum digits
//   e   scientific "-d.ddd...E+ddd" (exponent of at least 3 digits); precision = significant digits
//       (default 15)
//   f   fixed "-ddd.ddd"; precision = decimals (default 2)
//   g   FloatToStrF's ffGeneral with precision significant digits (default 15), its scientific form
//       with at least 3 exponent digits ("1E020")
//   n   fixed with thousand separators; precision = decimals (default 2)
//   m   currency (CurrencyString, CurrencyFormat/NegCurrFormat); precision default CurrencyDecimals
//   p   pointer as hexadecimal digits (16 here)
//   s   string, char or wide string; precision = maximum characters
//   c   one character (a char, a wide char or an integer character code)
// Width pads with blanks on the left ("-": on the right).
// Two forms from the C runtime are accepted as well, because the program's file-name patterns are
// written with them: a width that starts with "0" pads numbers with zeros after the sign ("%02d" of 5
// gives "05"; the framework itself would give " 5"), and the length modifiers "l", "h" and "L" are
// skipped ("%.6lf").
// Errors raise EConvertError: "Format '<fmt>' invalid or incompatible with argument" for a bad specifier
// or an argument of the wrong kind, "No argument for format '<fmt>'" when the arguments run out.
// Integers given to e/f/g/n/m are refused as in the framework; bool counts as an integer (0/1).
AnsiString Format(const AnsiString& Fmt, std::span<const TVarRec> Args, const TFormatSettings& Settings);
AnsiString Format(const AnsiString& Fmt, std::span<const TVarRec> Args);
inline AnsiString Format(const AnsiString& Fmt, std::initializer_list<TVarRec> Args) {
    return Format(Fmt, std::span<const TVarRec>(Args.begin(), Args.size()));
}
inline AnsiString Format(const AnsiString& Fmt, std::initializer_list<TVarRec> Args,
                         const TFormatSettings& Settings) {
    return Format(Fmt, std::span<const TVarRec>(Args.begin(), Args.size()), Settings);
}
template <typename... A>
requires(std::is_constructible_v<TVarRec, const A&>&&...) AnsiString
    Format(const AnsiString& Fmt, const A&... Args) {
    if constexpr (sizeof...(A) == 0) {
        return Format(Fmt, std::span<const TVarRec>());
    } else {
        const TVarRec args[] = {TVarRec(Args)...};
        return Format(Fmt, std::span<const TVarRec>(args, sizeof...(A)));
    }
}

// ---------------------------------------------------------------------------------------------------
// Integers

AnsiString IntToStr(int64_t Value);
// Hexadecimal digits (upper case) of Value, at least Digits of them. A negative value shows its
// two's-complement bits in the width of its type: IntToHex(-1, 2) of an int32_t is "FFFFFFFF".
AnsiString IntToHexBits(uint64_t Bits, int Digits);
template <typename T>
requires std::is_integral_v<T> AnsiString IntToHex(T Value, int Digits) {
    if constexpr (sizeof(T) <= 4)
        return IntToHexBits(static_cast<uint32_t>(Value), Digits);
    else
        return IntToHexBits(static_cast<uint64_t>(Value), Digits);
}
// Text to integer as Val reads it (leading blanks, sign, decimal or "$"/"0x" hexadecimal, nothing after).
// StrToInt and StrToInt64 raise EConvertError "'<text>' is not a valid integer value".
int32_t StrToInt(const AnsiString& S);
int64_t StrToInt64(const AnsiString& S);
int32_t StrToIntDef(const AnsiString& S, int32_t Default);
int64_t StrToInt64Def(const AnsiString& S, int64_t Default);
bool TryStrToInt(const AnsiString& S, int32_t& Value);
bool TryStrToInt64(const AnsiString& S, int64_t& Value);

// ---------------------------------------------------------------------------------------------------
// Floating point
//
// Digits are taken from the value rounded to 18 significant digits and then rounded half away from
// zero to the digits shown, as the framework's conversion does. NaN and infinities are written "NAN",
// "INF" and "-INF".

// General form with 15 significant digits: fixed notation when the value is at least 0.00001 and has at
// most 15 digits before the point, else scientific ("1E20", "1.5E-7"); no trailing zeros.
AnsiString FloatToStr(long double Value);
AnsiString FloatToStr(long double Value, const TFormatSettings& Settings);
// Format: ffGeneral (Precision significant digits, exponent of at least Digits digits), ffExponent
// ("-d.dddE+dddd", Precision digits, exponent of at least Digits digits), ffFixed (Digits decimals),
// ffNumber (ffFixed with thousand separators), ffCurrency (CurrencyString placed by CurrencyFormat /
// NegCurrFormat). Precision is cut to 1..18; ffFixed, ffNumber and ffCurrency switch to scientific when
// the value has more than Precision digits before the point.
AnsiString FloatToStrF(long double Value, TFloatFormat Format, int Precision, int Digits);
AnsiString FloatToStrF(long double Value, TFloatFormat Format, int Precision, int Digits,
                       const TFormatSettings& Settings);
// The framework's picture format: up to three sections "positive;negative;zero"; "0" a digit that is
// always shown, "#" a digit shown when significant, "." the decimal separator, "," (anywhere among the
// digits) thousand separators, "E+"/"E-"/"e+"/"e-" followed by "0"s scientific notation, '...' and
// "..." literal text; anything else is copied. Values are taken with 15 significant digits; an empty
// format gives FloatToStr. FormatFloat("####", 0) is the empty string.
AnsiString FormatFloat(const AnsiString& Format, long double Value);
AnsiString FormatFloat(const AnsiString& Format, long double Value, const TFormatSettings& Settings);
// Text to a float: leading and trailing blanks allowed, a sign, digits with DecimalSeparator (not "."
// when it differs), an exponent; no thousand separators. StrToFloat raises EConvertError
// "'<text>' is not a valid floating point value".
bool TextToFloat(const AnsiString& S, long double& Value);
bool TextToFloat(const AnsiString& S, double& Value);
bool TextToFloat(const AnsiString& S, long double& Value, const TFormatSettings& Settings);
bool TextToFloat(const AnsiString& S, double& Value, const TFormatSettings& Settings);
long double StrToFloat(const AnsiString& S);
long double StrToFloat(const AnsiString& S, const TFormatSettings& Settings);
long double StrToFloatDef(const AnsiString& S, long double Default);
bool TryStrToFloat(const AnsiString& S, double& Value);
bool TryStrToFloat(const AnsiString& S, long double& Value);

// ---------------------------------------------------------------------------------------------------
// Strings

// Case mapping: UpperCase/LowerCase change ASCII letters only; the Ansi forms change every letter of
// Windows-1252 (the system code page), where "ß", "µ", "ƒ", "ª" and "º" have no other case.
AnsiString UpperCase(const AnsiString& S);
AnsiString LowerCase(const AnsiString& S);
AnsiString AnsiUpperCase(const AnsiString& S);
AnsiString AnsiLowerCase(const AnsiString& S);
char AnsiUpperChar(char C);
char AnsiLowerChar(char C);
// File names are compared and cased as text of the system code page.
AnsiString AnsiUpperCaseFileName(const AnsiString& S);
AnsiString AnsiLowerCaseFileName(const AnsiString& S);

// Ordinal comparisons: the difference of the first differing bytes (unsigned), else of the lengths.
// CompareText compares with ASCII letters upper-cased.
int CompareStr(const AnsiString& S1, const AnsiString& S2);
int CompareText(const AnsiString& S1, const AnsiString& S2);
bool SameText(const AnsiString& S1, const AnsiString& S2);
// Locale comparisons (-1, 0, 1) in the manner of the platform's CompareString for English: letters
// compare by their base letter first (accents and case ignored), digits sort before letters and
// punctuation before digits; then accents decide, then (AnsiCompareStr only) case, lower case first.
int AnsiCompareStr(const AnsiString& S1, const AnsiString& S2);
int AnsiCompareText(const AnsiString& S1, const AnsiString& S2);
bool AnsiSameStr(const AnsiString& S1, const AnsiString& S2);
bool AnsiSameText(const AnsiString& S1, const AnsiString& S2);
int AnsiPos(const AnsiString& Substr, const AnsiString& S);

// Removal of leading and/or trailing characters up to and including the blank (codes 0..32).
AnsiString Trim(const AnsiString& S);
AnsiString TrimLeft(const AnsiString& S);
AnsiString TrimRight(const AnsiString& S);
WideString Trim(const WideString& S);
WideString TrimLeft(const WideString& S);
WideString TrimRight(const WideString& S);

// Replaces the first (rfReplaceAll: every) occurrence of OldPattern; rfIgnoreCase matches with
// AnsiUpperCase. An empty OldPattern replaces nothing.
AnsiString StringReplace(const AnsiString& S, const AnsiString& OldPattern, const AnsiString& NewPattern,
                         TReplaceFlags Flags);

// S in single quotes (QuotedStr) or in Quote, with every Quote inside doubled.
AnsiString QuotedStr(const AnsiString& S);
AnsiString AnsiQuotedStr(const AnsiString& S, char Quote);
// Reads a quoted string at Src: when *Src is Quote, returns the text up to the closing Quote (doubled
// quotes read as one) and moves Src past it (to the end when it is missing); otherwise returns the
// empty string and leaves Src alone.
AnsiString AnsiExtractQuotedStr(const char*& Src, char Quote);
// S without its quotes when it is quoted with Quote; S itself otherwise.
AnsiString AnsiDequotedStr(const AnsiString& S, char Quote);

// Whether S[Index] (1-based) is one of Delimiters; false outside S.
bool IsDelimiter(const AnsiString& Delimiters, const AnsiString& S, int Index);
// 1-based position of the last character of S that is one of Delimiters; 0 when none.
int LastDelimiter(const AnsiString& Delimiters, const AnsiString& S);
// Every line break (CR LF, LF CR, CR or LF) made CR LF (tlbsCRLF) or LF (tlbsLF).
AnsiString AdjustLineBreaks(const AnsiString& S, TTextLineBreakStyle Style = tlbsCRLF);
// Breaks Line into lines of at most MaxCol characters at the last of BreakChars that fits (a word longer
// than MaxCol stays whole); BreakStr is put between the lines; text in single or double quotes is not
// broken; existing CR LF pairs start a new line.
AnsiString WrapText(const AnsiString& Line, const AnsiString& BreakStr, const AnsiString& BreakChars,
                    int MaxCol);
AnsiString WrapText(const AnsiString& Line, int MaxCol = 45);

// ---------------------------------------------------------------------------------------------------
// Dates and times

// Date from year (1..9999), month and day; raises EConvertError "Invalid argument to date encode".
TDateTime EncodeDate(uint16_t Year, uint16_t Month, uint16_t Day);
bool TryEncodeDate(uint16_t Year, uint16_t Month, uint16_t Day, TDateTime& Date);
// Time of day; raises EConvertError "Invalid argument to time encode" (hour 0..23, minute and second
// 0..59, milliseconds 0..999).
TDateTime EncodeTime(uint16_t Hour, uint16_t Min, uint16_t Sec, uint16_t MSec);
bool TryEncodeTime(uint16_t Hour, uint16_t Min, uint16_t Sec, uint16_t MSec, TDateTime& Time);
// The date-time is first rounded to the nearest millisecond (so 23:59:59.9999 is the next day); a
// negative value (before 1899-12-30) has its time of day in the magnitude of its fraction.
void DecodeDate(TDateTime Date, uint16_t& Year, uint16_t& Month, uint16_t& Day);
void DecodeTime(TDateTime Time, uint16_t& Hour, uint16_t& Min, uint16_t& Sec, uint16_t& MSec);
// DecodeDate plus the day of the week (1 = Sunday); returns whether the year is a leap year.
bool DecodeDateFully(TDateTime Date, uint16_t& Year, uint16_t& Month, uint16_t& Day, uint16_t& DOW);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime Date);
bool IsLeapYear(uint16_t Year);
// Days of a month (1..12) in a year.
int DaysInAMonth(uint16_t Year, uint16_t Month);
// The current local date and time (GetLocalTime, so a clock override applies), the date alone and the
// time alone.
TDateTime Now();
TDateTime Date();
TDateTime Time();
// Adds months, keeping the day unless the new month is shorter (31 January + 1 month: the end of
// February) and keeping the time of day.
TDateTime IncMonth(TDateTime Date, int NumberOfMonths = 1);
// SYSTEMTIME <-> TDateTime (milliseconds kept; wDayOfWeek filled).
void DateTimeToSystemTime(TDateTime DateTime, SYSTEMTIME& SystemTime);
TDateTime SystemTimeToDateTime(const SYSTEMTIME& SystemTime);

// Formats with the framework's date-time format specifiers (case-insensitive): c, d, dd, ddd, dddd,
// ddddd, dddddd, m, mm, mmm, mmmm, yy, yyyy, h, hh, n, nn, s, ss, z, zzz, t, tt, am/pm, a/p, ampm, "/"
// (DateSeparator), ":" (TimeSeparator), '...' and "..." literals. "m" right after an hour is minutes.
// An empty format is "c".
AnsiString FormatDateTime(const AnsiString& Format, TDateTime DateTime);
AnsiString FormatDateTime(const AnsiString& Format, TDateTime DateTime, const TFormatSettings& Settings);
AnsiString DateToStr(TDateTime Date);     // ShortDateFormat
AnsiString TimeToStr(TDateTime Time);     // LongTimeFormat
AnsiString DateTimeToStr(TDateTime Time); // "c": the time left out at midnight
// Text to date and time in the order of ShortDateFormat (month, day, year here) with DateSeparator, and
// hours[:minutes[:seconds[.ms]]] with an optional AM/PM; a year left out is the current one; a two-digit
// year is placed by TwoDigitYearCenturyWindow. Raise EConvertError "'<text>' is not a valid date" /
// "... valid time" / "... valid date and time".
TDateTime StrToDate(const AnsiString& S);
TDateTime StrToTime(const AnsiString& S);
TDateTime StrToDateTime(const AnsiString& S);
bool TryStrToDate(const AnsiString& S, TDateTime& Value);
bool TryStrToTime(const AnsiString& S, TDateTime& Value);
bool TryStrToDateTime(const AnsiString& S, TDateTime& Value);

// File dates: the platform's packed local date and time (year - 1980, month, day, hour, minute,
// second / 2). Dates outside 1980..2107 give 0 from DateTimeToFileDate.
int32_t DateTimeToFileDate(TDateTime DateTime);
TDateTime FileDateToDateTime(int32_t FileDate);

// ---------------------------------------------------------------------------------------------------
// Files and folders (names through NativePath)

bool FileExists(const AnsiString& FileName); // a file, not a folder
bool DirectoryExists(const AnsiString& Directory);
// Creates Dir and every missing parent; true when Dir exists afterwards. Raises EInOutError
// "Unable to create directory" for an empty name.
bool ForceDirectories(const AnsiString& Dir);
bool CreateDir(const AnsiString& Dir);
bool RemoveDir(const AnsiString& Dir); // an empty folder
bool DeleteFile(const AnsiString& FileName);
// Renames or moves a file or folder; fails (ERROR_ALREADY_EXISTS) when NewName exists, as on the
// platform. To replace a file atomically use the C library's rename.
bool RenameFile(const AnsiString& OldName, const AnsiString& NewName);
// Gives the file Replacement the permissions and, where the process may, the owner and group of the
// file Replaced, so that Replacement, written beside Replaced and renamed over it, keeps what the old
// file had. True when Replaced does not exist (nothing to keep) or its permissions were taken.
bool KeepFileModeAndOwner(const AnsiString& Replaced, const AnsiString& Replacement);
// Last write time of a file as a file date; -1 when it does not exist or is a folder.
int32_t FileAge(const AnsiString& FileName);
// The same as a TDateTime (to the millisecond); false when not found.
bool FileAge(const AnsiString& FileName, TDateTime& FileDateTime);
// Sets the last write time from a file date; 0 or the platform error code.
int32_t FileSetDate(const AnsiString& FileName, int32_t Age);
// The last write time of an open handle as a file date; -1 on failure.
int32_t FileGetDate(int Handle);
// Attributes (fa...) of a file or folder; -1 when not found. faReadOnly: the owner may not write;
// faHidden: the name starts with "."; faDirectory; faArchive: a regular file; faSysFile: a device,
// pipe or socket.
int32_t FileGetAttr(const AnsiString& FileName);
// Sets or clears faReadOnly (the other attributes follow from the file); 0 or the error code.
int32_t FileSetAttr(const AnsiString& FileName, int32_t Attr);
// Size in bytes; -1 when not found or a folder.
int64_t FileSize(const AnsiString& FileName);

// Searches Path (a folder and a mask, "Messages\??????-??????.???"): "*" stands for any run of
// characters, "?" for one character (or none at the end of the name or before its "."), "*.*" for
// every name; letters match regardless of case. A mask without wildcards names one entry exactly. Files
// are found unless they carry faHidden, faSysFile or faDirectory that Attr does not ask for; with
// faDirectory the folder's own entries "." and ".." come too (when the mask matches them). Names come
// in an order that does not depend on the file system (case-insensitive name order, "." and ".." first).
// Returns 0 with the first match in F, or a platform error code (ERROR_FILE_NOT_FOUND,
// ERROR_PATH_NOT_FOUND, ...). FindNext returns 0 or ERROR_NO_MORE_FILES. FindClose releases the search.
int FindFirst(const AnsiString& Path, int32_t Attr, TSearchRec& F);
int FindNext(TSearchRec& F);
void FindClose(TSearchRec& F);

// Path parts. Both "\" and "/" separate folders. Parts keep the separators the caller wrote;
// ExpandFileName returns an absolute path with "/" only.
constexpr char PathDelim = '/';
AnsiString ExtractFilePath(const AnsiString& FileName); // up to and with the last separator
AnsiString ExtractFileDir(const AnsiString& FileName);  // the same without it (except for the root "/")
AnsiString ExtractFileName(const AnsiString& FileName);
AnsiString ExtractFileExt(const AnsiString& FileName); // with its ".", empty when none
AnsiString ChangeFileExt(const AnsiString& FileName, const AnsiString& Extension);
AnsiString ExpandFileName(const AnsiString& FileName);
bool IsPathDelimiter(const AnsiString& S, int Index); // S[Index] (1-based) is "\" or "/"
// Appends the separator the path already uses ("\" when it has only backslashes, else "/") unless it
// ends with one. As in the framework, the empty path becomes "/" (the root), so callers that may hold an
// empty folder must test for it first.
AnsiString IncludeTrailingPathDelimiter(const AnsiString& S);
AnsiString ExcludeTrailingPathDelimiter(const AnsiString& S);
inline AnsiString IncludeTrailingBackslash(const AnsiString& S) {
    return IncludeTrailingPathDelimiter(S);
}
inline AnsiString ExcludeTrailingBackslash(const AnsiString& S) {
    return ExcludeTrailingPathDelimiter(S);
}

AnsiString GetCurrentDir();
bool SetCurrentDir(const AnsiString& Dir);

// The folder for temporary files: $TMPDIR when set and not empty, else /tmp; with a trailing "/".
AnsiString GetTempPath();
// A new, unique temporary file Path\<first 3 characters of Prefix><4 hexadecimal digits>.tmp, created
// empty (so that no one else takes the name), as the platform's GetTempFileName does. With Unique other
// than 0 that number is used and the file is not created. Empty (and the last error set) on failure.
AnsiString GetTempFileName(const AnsiString& Path, const AnsiString& Prefix, uint32_t Unique = 0);

// Low-level file handles (file descriptors): -1 on failure, with the last error set. FileCreate
// creates or truncates a file for reading and writing. FileRead/FileWrite return the bytes moved or -1.
// FileSeek's Origin: 0 from the start, 1 from the current position, 2 from the end; it returns the new
// position or -1.
int FileOpen(const AnsiString& FileName, uint32_t Mode);
int FileCreate(const AnsiString& FileName);
int32_t FileRead(int Handle, void* Buffer, int32_t Count);
int32_t FileWrite(int Handle, const void* Buffer, int32_t Count);
int64_t FileSeek(int Handle, int64_t Offset, int Origin);
void FileClose(int Handle);

// ---------------------------------------------------------------------------------------------------
// Errors

// The English text of a platform error code, without the final full stop; empty for an unknown code.
AnsiString SysErrorMessage(uint32_t ErrorCode);
// The calling thread's last error: the same function as Windows::GetLastError, so that code using both
// namespaces is not ambiguous.
using Windows::GetLastError;
// Raises EOSError "System Error.  Code: <n>.\r\n<text>" for the last error (or for ErrorCode), or
// "A call to an OS function failed" when it is 0.
[[noreturn]] void RaiseLastOSError();
[[noreturn]] void RaiseLastOSError(uint32_t ErrorCode);
// Raises EAbort "Operation aborted", the silent exception.
[[noreturn]] void Abort();

} // namespace Sysutils
