// The lowest layer of the control library: platform-version flags, integer and range routines, byte
// order, keyboard state, the hidden utility window, the message pump, window search, process start,
// token privileges, text forms of rectangles and split doubles, stream strings and text lines in
// streams, file and folder routines with two small stream classes, and date and time routines.
//
// Folder routines return paths with a trailing separator: "/" for the folders of this system (which
// are "/" paths), "\" for a path the caller wrote with backslashes; every file routine of the runtime
// accepts both separators.
#pragma once

#include "platform/gui/controls.h"
#include "platform/gui/wintypes.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/winbase.h"

#include <functional>

// A method that handles one window message.
using TClWndMethod = std::function<void(TMessage& Message)>;
using TMsgPumpRoutineEvent = std::function<void()>;

// Pumps the calling thread's message queue; the unit keeps exactly one.
class TClMessagePump : public TObject {
public:
    AnsiString ClassName() const override { return "TClMessagePump"; }
    // Dispatches every waiting message. A WM_QUIT stops the pump and is posted again, so that the
    // application's own loop still sees it.
    void MessagePump();
};

// A file stream that remembers the name it was opened with.
class TNamedFileStream : public TFileStream {
public:
    TNamedFileStream(const AnsiString& FileName, uint16_t Mode);
    AnsiString ClassName() const override { return "TNamedFileStream"; }
    const AnsiString& GetFileName() const { return FFileName; }

private:
    AnsiString FFileName;
};

// A memory stream laid over a block that the caller owns. The stream never frees, grows or moves that
// block: writing or sizing past its end raises EStreamError. SetPointer with a null address detaches
// it; the stream then behaves as an ordinary memory stream of its own.
class TDirectMemoryStream : public TMemoryStream {
public:
    TDirectMemoryStream() = default;
    AnsiString ClassName() const override { return "TDirectMemoryStream"; }
    // The stream's memory becomes the Size bytes at Ptr, its position 0.
    void SetPointer(void* Ptr, int64_t Size);
    void SetCapacity(int64_t NewCapacity) override;

private:
    bool FDirect = false;
};

// A date-time to the minute with its day of the week (0 = Sunday), compact enough to keep in lists of
// schedules; matched against five-field masks by Cltools::TimeInMask.
struct TReducedDateTime {
    uint16_t Year = 0;
    uint16_t Month = 0; // 1 to 12
    uint16_t DayOfWeek = 0;
    uint16_t Day = 0;
    uint16_t Hour = 0;
    uint16_t Minute = 0;
};

namespace Cltools {

// ----- Platform version ---------------------------------------------------------------------------
// Set once before any control exists; never changed.
extern bool IsWin95;
extern bool IsWin95OSR2;
extern bool IsWin98;
extern bool IsWin98Up;
extern bool IsWinME;
extern bool IsWinNT;
extern bool IsWinNTUp;
extern bool IsWin2000;
extern bool IsWinXP;
extern bool IsWinXPUp;
extern bool IsWin2000Up;

// The last window that WindowExists or TopWindowExists found.
extern HWND LastWin;
// Runs the unit's message pump (set when the unit starts).
extern TMsgPumpRoutineEvent OnMessagePump;

// ----- Integers and ranges ------------------------------------------------------------------------
int32_t Min(int32_t A, int32_t B);
int32_t Max(int32_t A, int32_t B);
int32_t Sign(int32_t A);
bool InRange(int32_t Low, int32_t High, int32_t Value);
bool InRangeF(double Low, double High, double Value);
// The closed ranges A1..A2 and B1..B2 overlap, whatever the order of their ends.
bool RangesIntersect(int32_t A1, int32_t A2, int32_t B1, int32_t B2);
// Bit Index - 1 (Index 1 to 8) of B is set.
bool IsBIn(int32_t Index, uint8_t B);
// A W1 x H1 block centred in a W2 x H2 area at (0, 0); Right and Bottom are inclusive.
void CenterRects(int32_t W1, int32_t W2, int32_t H1, TRect& R, int32_t H2);

// ----- Byte order ---------------------------------------------------------------------------------
uint16_t swapInt16(uint16_t Value);
int32_t swapInt32(int32_t Value);
double SwapDouble(double Value);

// ----- Keyboard state -----------------------------------------------------------------------------
// ssShift, ssAlt and ssCtrl for the keys that are down now.
TShiftState GetShiftState();
// MK_CONTROL (8) and MK_SHIFT (4) for the keys that are down now.
int32_t GetKeysState();

// ----- Windows, processes and the system ----------------------------------------------------------
// A hidden utility window whose messages go to Method.
HWND XAllocateHWND(TObject* Owner, TClWndMethod Method);
void XDeallocateHWND(HWND Wnd);
// The first window (top-level or child) whose text matches Caption (exactly, or containing it, without
// regard to case); a class name given without Exact makes every window fail. 0 when none.
HWND WindowExists(const AnsiString& ClassName, const AnsiString& Caption, bool Exact);
HWND TopWindowExists(const AnsiString& ClassName, const AnsiString& Caption, bool Exact);
// Starts Program with the command-line Parameters in Folder (the current folder when empty); the
// process id as a handle, or 0.
HANDLE RunProgram(const AnsiString& Program, const AnsiString& Parameters, const AnsiString& Folder);
// True when the process holds the named privilege and it was switched as asked; false for a name the
// system does not know or a privilege the process does not hold.
bool SetPrivilege(const AnsiString& Name, bool Enable);
// The computer's network name (host name).
AnsiString GetComputerName();
// Plays a PCM WAV file (SND_ASYNC and the other flags of platform/audio/playsound.h); false when it
// cannot be played.
bool PlaySound(const char* Sound, HMODULE Module, uint32_t Flags);

// ----- Text forms of values -----------------------------------------------------------------------
// "Left,Top,Right,Bottom".
AnsiString RectToString(const TRect& Rect);
// Reads up to four comma-separated integers into R in the order Left, Top, Right, Bottom; an empty item
// ends the reading (the other fields keep their values); an item that is not an integer empties R.
void StringToRect(const AnsiString& S, TRect& R);
TRect StringToRect(const AnsiString& S);
// The two 32-bit halves of the double's storage as signed decimals: low half, ".", high half.
AnsiString StrFloat(double Value);
// Reads the form StrFloat writes. Code: 0 on success (Value set), -1 when there is no ".", the
// position of a "." that is first or last, or the position of the first bad character.
void ValFloat(const AnsiString& S, double& Value, int32_t& Code);
// One uuencoded line body of at most 255 bytes: a NUL (the place of the length character), then one
// character per 6 bits ("`" for 0, code 32 + v otherwise).
void encode_line(const void* Buffer, int32_t Count, AnsiString& Line);

// ----- Stream strings and text lines --------------------------------------------------------------
// The stream string: a signed 32-bit little-endian count, then that many bytes (narrow form) or UTF-16
// units (wide form). The readers refuse a negative count or one larger than the bytes left in the
// stream and leave S unchanged; no reader or writer raises: failure is the result false.
bool WriteStringToStream(TStream* Stream, const AnsiString& S);
bool ReadStringFromStream(TStream* Stream, AnsiString& S);
bool WriteWideStringToStream(TStream* Stream, const WideString& S);
bool ReadWideStringFromStream(TStream* Stream, WideString& S);
bool WriteFStringToStream(TStream* Stream, const WideString& S);
// As ReadWideStringFromStream, but S is emptied when reading fails.
bool ReadFStringFromStream(TStream* Stream, WideString& S);
// The messages of the EReadError a component's stream reader raises for a stream that ends early and for
// a value out of range.
inline constexpr const char* SReadError = "Stream read error";
inline constexpr const char* SInvalidValue = "Invalid property value";
// Writes S and CR LF (unless S already ends with CR LF); raises EWriteError when the stream takes less.
void WriteTextToStream(TStream* Stream, const AnsiString& S);
// Reads up to the next CR LF and leaves the stream just after it; false (with all bytes read in S) when
// the stream ends first.
bool ReadTextFromStream(TStream* Stream, AnsiString& S);

// ----- Files and folders --------------------------------------------------------------------------
// Shell folder numbers (CSIDL) this system knows an equivalent for.
constexpr int32_t CSIDL_DESKTOP = 0x0000;
constexpr int32_t CSIDL_PERSONAL = 0x0005;
constexpr int32_t CSIDL_MYMUSIC = 0x000D;
constexpr int32_t CSIDL_MYVIDEO = 0x000E;
constexpr int32_t CSIDL_DESKTOPDIRECTORY = 0x0010;
constexpr int32_t CSIDL_FONTS = 0x0014;
constexpr int32_t CSIDL_TEMPLATES = 0x0015;
constexpr int32_t CSIDL_APPDATA = 0x001A;
constexpr int32_t CSIDL_LOCAL_APPDATA = 0x001C;
constexpr int32_t CSIDL_COMMON_APPDATA = 0x0023;
constexpr int32_t CSIDL_WINDOWS = 0x0024;
constexpr int32_t CSIDL_SYSTEM = 0x0025;
constexpr int32_t CSIDL_MYPICTURES = 0x0027;
constexpr int32_t CSIDL_PROFILE = 0x0028;
constexpr int32_t CSIDL_COMMON_DOCUMENTS = 0x002E;

// The folder of a shell folder number without a trailing separator; empty when there is none.
AnsiString GetSpecialFolder(int32_t FolderId);
AnsiString GetCommonAppDataFolder();
AnsiString GetUserAppDataFolder();
AnsiString GetUserLocalAppDataFolder();
AnsiString GetSystemDir();
AnsiString GetWindowsDir();
AnsiString GetTempDir();
// The folder of the program file.
AnsiString GetModulePath();
// The short form of an existing path (the path itself: this system has no short names); empty when it
// does not exist.
AnsiString GetShortPath(const AnsiString& Path);
// Path with a separator appended unless it is empty or ends with "\" or "/": "/" for a path written
// with "/" only, else "\".
AnsiString IncludeTrailingBackslash2(const AnsiString& Path);
AnsiString AppendSlash(const AnsiString& Path);

// A new unique name (a GUID in lower case, no extension) in Folder, or in the temporary folder when
// Folder is empty; no file is created.
AnsiString GetTempFile(const AnsiString& Folder);
// Replaces FileName by a file holding Data through the runtime's TSafeFileWriter: a read-only file is
// refused, the new file is flushed, renamed over the old one and the folder flushed. Raises
// EFCreateError or EWriteError naming FileName and the reason; the old file is then unchanged.
void ReplaceFileWith(const AnsiString& FileName, TMemoryStream& Data);
// No character below 32 and none of " * / : < > ? \ |.
bool FileNameValid(const AnsiString& Name);
// Size in bytes; -1 when the file is not found or is a folder.
int64_t GetFileSize(const AnsiString& FileName);
// Last write time; 0 when not found.
TDateTime FileDateTime(const AnsiString& FileName);
// True when the file exists or could be created empty.
bool CreateFile(const AnsiString& FileName);
bool DirExists(const AnsiString& Folder);
// Creates Folder with its missing parents, then SubFolder in it.
void EnsureDirExists(const AnsiString& Folder, const AnsiString& SubFolder);
// Folder + Name when that file exists or can be created (it is then created empty), else a GUID name in
// Folder.
void EnsureValidFileName(const AnsiString& Folder, const AnsiString& Name, AnsiString& Result);
// Deletes everything inside Folder (not the folder itself). A symbolic link is removed as a link: what
// it points to is never entered or deleted.
bool PurgeDir(const AnsiString& Folder);

// ----- Dates and times (cltools_dates.cpp) -------------------------------------------------------
// Locale texts (separators, names, AM/PM designators, date and time formats) come from
// Sysutils::FormatSettings. Two numberings of the day of the week are in use: ClDayOfWeek counts
// 1 = Sunday to 7 = Saturday like Sysutils::DayOfWeek; SYSTEMTIME, TReducedDateTime and the pattern
// letter W count 0 = Sunday to 6 = Saturday.

// DateTime formatted by Pattern, a pattern language of its own (see cltools_dates.cpp): for example
// "dd.mm.yy HH:MM:SS" gives "05.03.2004 14:07:09" with the separators of the locale.
AnsiString GetFormattedTimeString(TDateTime DateTime, const AnsiString& Pattern);
// Day of the year, 1 for 1 January.
int32_t DayNumber(int32_t Year, int32_t Month, int32_t Day);
// Week of the year, weeks starting on Monday: week 1 holds the year's first Thursday; the first days
// of January before it belong to the last week of the year before (52 or 53). Days at the end of
// December are never counted as week 1 of the next year.
int32_t WeekNumber(int32_t Year, int32_t Month, int32_t Day);
// 1 (Sunday) to 7 (Saturday), in the Gregorian calendar for every year.
int32_t ClDayOfWeek(int32_t Day, int32_t Month, int32_t Year);
// 28 to 31 (Gregorian leap years for February).
int32_t DaysPerMonth(int32_t Year, int32_t Month);
// Modified Julian Day number (0 = 17 November 1858): dates up to 4 October 1582 in the Julian
// calendar, later ones in the Gregorian calendar, and back.
int32_t DateToJulianDays(int32_t Day, int32_t Month, int32_t Year);
void JulianDaysToDate(int32_t& Day, int32_t& Month, int32_t& Year, int32_t JulianDays);
// Seconds since 1 January 1900 00:00 as an unsigned 32-bit count, which reaches to 7 February 2036
// 06:28:15; a time outside that span raises EConvertError.
uint32_t ClDateTimeToSeconds(int32_t Day, int32_t Month, int32_t Year, int32_t Hour, int32_t Minute,
                             int32_t Second);
// The inverse of ClDateTimeToSeconds.
void ClSecondsToDateTime(uint32_t Seconds, int32_t& Day, int32_t& Month, int32_t& Year, int32_t& Hour,
                         int32_t& Minute, int32_t& Second);
// DateTime moved by whole months and years (the day cut to the new month's length: 31 January plus
// one month is the last day of February), then by Days; the time of day is kept.
TDateTime IncDate(TDateTime DateTime, int32_t Days, int32_t Months, int32_t Years);
// DateTime moved by the sum of the four amounts (negative amounts move it back).
TDateTime IncTime(TDateTime DateTime, int32_t Hours, int32_t Minutes, int32_t Seconds, int32_t MSecs);
// The integral part (truncated towards zero) and the fractional part.
TDateTime ExtractDate(TDateTime DateTime);
TDateTime ExtractTime(TDateTime DateTime);
TDateTime GetTime(TDateTime DateTime);
// The span T1 - T2 as a date-time counted from 1 January 1900 (day 2 of the date-time scale: a span of
// less than a year gives 2 + the span in days); 0 when T1 lies before T2. Spans are counted in the
// calendar from 1 January 1601 and moved 299 years on; a counted 29 February of a year whose year + 299
// is no leap year becomes 28 February.
TDateTime SubtractTimes(TDateTime T1, TDateTime T2);
// The locale's first day of the week, 0 = Sunday to 6 = Saturday.
int32_t GetSysStartDayOfWeek();
// The current UTC time.
TDateTime NowToUTC();
// Conversions between UTC and the local time of a zone, with its daylight saving rules.
void UTCToZoneLocal(const TIME_ZONE_INFORMATION& Zone, const SYSTEMTIME& UTC, SYSTEMTIME& Local);
void ZoneLocalToUTC(const TIME_ZONE_INFORMATION& Zone, SYSTEMTIME& UTC, const SYSTEMTIME& Local);
void ClSystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION& Zone, const SYSTEMTIME& UTC,
                                       SYSTEMTIME& Local);
// The bias in minutes (UTC = local time + bias) of a zone written as an abbreviation ("EST" 300), a
// military letter ("A" -60 ... "M" -720, "N" 60 ... "Y" 720, "J" and "Z" 0) or an offset from UTC
// ("+0530" -330, "-0800" 480; digits without a sign count as east of UTC); 0 for anything unknown.
int32_t ZoneIDtoBias(const AnsiString& ZoneID);
TReducedDateTime MakeReducedDT(uint16_t Year, uint16_t Month, uint16_t Day, uint16_t DayOfWeek, uint16_t Hour,
                               uint16_t Minute);
bool CompareReducedDT(const TReducedDateTime& A, const TReducedDateTime& B);
// Seconds and milliseconds dropped.
TReducedDateTime DateTimeToReduced(TDateTime DateTime);
// The date-time of the record's date, hour and minute (its day of the week is ignored); the current
// local time when they make no valid date or time.
TDateTime ReducedToDateTime(const TReducedDateTime& Reduced);
// True when all five blank-separated words of Mask match the minute, hour, day of the month, day of
// the week (0 = Sunday) and month: a word is "*" or a comma-separated list of decimal numbers, one of
// which is the field's value written without leading zeros. A missing word matches nothing.
bool TimeInMask(const AnsiString& Mask, const TReducedDateTime& DateTime);

} // namespace Cltools
