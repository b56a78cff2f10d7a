/*
 * Provides the Windows calls for time, sleeping, error codes and version data on top of the C and
 * C++ libraries. The date functions take the time from CurrentClock, which prefers a frozen
 * override over the real clock, and they convert through one 64-bit count of 100-ns ticks since
 * 1601. Tick counts and Sleep go by Testclock instead. Calls that reject their input return 0 and
 * leave a code in a per-thread variable for GetLastError. Codes made from errno values can be
 * turned back into text by FormatSystemMessage.
 */
#include "platform/rtl/winbase.h"

#include "platform/rtl/calendar.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/testclock.h"
#include "platform/rtl/thread.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

namespace Windows {

namespace {

// 100-ns intervals per second and per millisecond; days from 1601-01-01 to 1970-01-01.
constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kTicksPerMs = 10000;
constexpr int64_t kDaysTo1970 = 134774;
// 134774 days of 86400 seconds make 11644473600 seconds, the distance between the Unix epoch and
// the file time epoch.
constexpr int64_t kSecondsTo1970 = kDaysTo1970 * 86400;

// Guards the override and its tick count together, so that a reader cannot pair a new offset with
// an old time.
std::mutex gClockMutex;
std::optional<TClockOverride> gClockOverride;
// The frozen UTC file time of the override (valid while gClockOverride is set).
uint64_t gClockOverrideTicks = 0;

// One value per thread, starting at 0: a failure in one thread does not disturb the code another
// thread is about to read.
thread_local DWORD tLastError = 0;

// The month is checked before DaysInMonth is called with it. From 1601 on the tick count cannot be
// negative, and up to 30827 it stays below 2^63, the limit FileTimeToSystemTime accepts. The day
// of the week is not looked at.
bool ValidSystemTime(const SYSTEMTIME& T) {
    return T.wYear >= 1601 && T.wYear <= 30827 && T.wMonth >= 1 && T.wMonth <= 12 && T.wDay >= 1 &&
           T.wDay <= Calendar::DaysInMonth(T.wYear, T.wMonth) && T.wHour < 24 && T.wMinute < 60 &&
           T.wSecond < 60 && T.wMilliseconds < 1000;
}

// Expects a time that passed ValidSystemTime. For 1970-01-01 00:00:01.500 the day count is 134774,
// which gives 11644473601500 ms and 116444736015000000 ticks.
uint64_t TicksOfSystemTime(const SYSTEMTIME& T) {
    int64_t days = Calendar::DaysFromCivil(T.wYear, T.wMonth, T.wDay) + kDaysTo1970;
    int64_t ms = ((days * 24 + T.wHour) * 60 + T.wMinute) * 60000 + T.wSecond * 1000 + T.wMilliseconds;
    return static_cast<uint64_t>(ms) * kTicksPerMs;
}

// Splits the ticks into whole days since 1601 and the milliseconds within the day. Anything below
// a millisecond is dropped, so a file time sent through SYSTEMTIME and back can come out slightly
// smaller.
SYSTEMTIME SystemTimeOfTicks(uint64_t Ticks) {
    int64_t ms = static_cast<int64_t>(Ticks / kTicksPerMs);
    int64_t days = ms / 86400000;
    // For 3661001 ms into the day the divisions below give 1 hour, 1 minute, 1 second and 1
    // millisecond.
    int64_t rest = ms % 86400000;
    int64_t year;
    int month, day;
    Calendar::CivilFromDays(days - kDaysTo1970, year, month, day);
    SYSTEMTIME t;
    t.wYear = static_cast<WORD>(year);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
    t.wDayOfWeek = static_cast<WORD>(Calendar::WeekDay(days - kDaysTo1970));
    t.wHour = static_cast<WORD>(rest / 3600000);
    t.wMinute = static_cast<WORD>(rest / 60000 % 60);
    t.wSecond = static_cast<WORD>(rest / 1000 % 60);
    t.wMilliseconds = static_cast<WORD>(rest % 1000);
    return t;
}

// The current UTC file time and the local offset in seconds, from the override or the real clock.
void CurrentClock(uint64_t& Ticks, int64_t& OffsetSeconds) {
    {
        // The lock covers just the override. The inner block releases it before the real clock and
        // the time zone are read.
        std::lock_guard<std::mutex> lock(gClockMutex);
        if (gClockOverride) {
            Ticks = gClockOverrideTicks;
            OffsetSeconds = int64_t(gClockOverride->UtcOffsetMinutes) * 60;
            return;
        }
    }
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // The seconds are moved to the 1601 epoch before scaling, and the nanoseconds are cut down to
    // whole 100-ns units.
    Ticks = static_cast<uint64_t>((ts.tv_sec + kSecondsTo1970) * kTicksPerSecond + ts.tv_nsec / 100);
    tm local{};
    time_t now = ts.tv_sec;
    localtime_r(&now, &local);
    // Seconds east of UTC, with daylight saving time included if it is in force now; negative west
    // of Greenwich.
    OffsetSeconds = local.tm_gmtoff;
}

// The offset in force now, not the one at the time being converted: a summer file time converted
// in winter gets the winter offset. Both file time conversions use it, so they undo each other as
// long as the offset stays the same.
int64_t CurrentOffsetSeconds() {
    uint64_t ticks;
    int64_t offset;
    CurrentClock(ticks, offset);
    return offset;
}

// Text points at a string literal, so an entry owns nothing. FormatSystemMessage searches the
// table from the top, so the entries need no sorting.
struct MessageEntry {
    DWORD Code;
    const char* Text;
};

// English system message texts (without the final ".").
constexpr MessageEntry kMessages[] = {
    {ERROR_SUCCESS, "The operation completed successfully"},
    {ERROR_INVALID_FUNCTION, "Incorrect function"},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified"},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified"},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file"},
    {ERROR_ACCESS_DENIED, "Access is denied"},
    {ERROR_INVALID_HANDLE, "The handle is invalid"},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command"},
    {ERROR_INVALID_ACCESS, "The access code is invalid"},
    {ERROR_OUTOFMEMORY, "Not enough storage is available to complete this operation"},
    {ERROR_CURRENT_DIRECTORY, "The directory cannot be removed"},
    {ERROR_NOT_SAME_DEVICE, "The system cannot move the file to a different disk drive"},
    {ERROR_NO_MORE_FILES, "There are no more files"},
    {ERROR_WRITE_PROTECT, "The media is write protected"},
    {ERROR_NOT_READY, "The device is not ready"},
    {ERROR_SEEK, "The drive cannot locate a specific area or track on the disk"},
    {ERROR_WRITE_FAULT, "The system cannot write to the specified device"},
    {ERROR_READ_FAULT, "The system cannot read from the specified device"},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning"},
    {ERROR_SHARING_VIOLATION,
     "The process cannot access the file because it is being used by another process"},
    {ERROR_LOCK_VIOLATION,
     "The process cannot access the file because another process has locked a portion of the file"},
    {ERROR_HANDLE_EOF, "Reached the end of the file"},
    {ERROR_HANDLE_DISK_FULL, "The disk is full"},
    {ERROR_NOT_SUPPORTED, "The request is not supported"},
    {ERROR_BAD_NETPATH, "The network path was not found"},
    {ERROR_KEY_DELETED, "Illegal operation attempted on a registry key that has been marked for deletion"},
    {ERROR_FILE_EXISTS, "The file exists"},
    {ERROR_CANNOT_MAKE, "The directory or file cannot be created"},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect"},
    {ERROR_BROKEN_PIPE, "The pipe has been ended"},
    {ERROR_DISK_FULL, "There is not enough space on the disk"},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small"},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect"},
    {ERROR_NEGATIVE_SEEK, "An attempt was made to move the file pointer before the beginning of the file"},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty"},
    {ERROR_BAD_PATHNAME, "The specified path is invalid"},
    {ERROR_BUSY, "The requested resource is in use"},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists"},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long"},
    {ERROR_MORE_DATA, "More data is available"},
    {ERROR_NO_MORE_ITEMS, "No more data is available"},
    {ERROR_TOO_MANY_POSTS, "Too many posts were made to a semaphore"},
    {ERROR_DIRECTORY, "The directory name is invalid"},
    {ERROR_CANTOPEN, "The configuration registry key could not be opened"},
    {ERROR_CANTREAD, "The configuration registry key could not be read"},
    {ERROR_CANTWRITE, "The configuration registry key could not be written"},
    {ERROR_INVALID_THREAD_ID, "The thread identifier is invalid"},
    {ERROR_TIMEOUT, "This operation returned because the timeout period expired"},
    {RPC_S_SERVER_UNAVAILABLE, "The RPC server is unavailable"},
};

} // namespace

void GetSystemTime(SYSTEMTIME& SystemTime) {
    uint64_t ticks;
    int64_t offset;
    CurrentClock(ticks, offset);
    SystemTime = SystemTimeOfTicks(ticks);
}

void GetLocalTime(SYSTEMTIME& SystemTime) {
    uint64_t ticks;
    int64_t offset;
    CurrentClock(ticks, offset);
    // The sum is formed in signed arithmetic because the offset can be negative: five hours west
    // is -18000 seconds, or -180000000000 ticks.
    SystemTime =
        SystemTimeOfTicks(static_cast<uint64_t>(static_cast<int64_t>(ticks) + offset * kTicksPerSecond));
}

// Keeps the full 100-ns resolution of the clock, where GetSystemTime stops at milliseconds.
void GetSystemTimeAsFileTime(FILETIME& FileTime) {
    uint64_t ticks;
    int64_t offset;
    CurrentClock(ticks, offset);
    FileTime = Int64ToFileTime(ticks);
}

// On failure FileTime is left untouched and the caller finds the reason in GetLastError.
BOOL SystemTimeToFileTime(const SYSTEMTIME& SystemTime, FILETIME& FileTime) {
    if (!ValidSystemTime(SystemTime)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    FileTime = Int64ToFileTime(TicksOfSystemTime(SystemTime));
    return 1;
}

BOOL FileTimeToSystemTime(const FILETIME& FileTime, SYSTEMTIME& SystemTime) {
    uint64_t ticks = FileTimeToInt64(FileTime);
    // Values with the top bit set are refused, which also keeps the year within what
    // ValidSystemTime allows by a narrow margin.
    if (ticks >= (uint64_t(1) << 63)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    SystemTime = SystemTimeOfTicks(ticks);
    return 1;
}

BOOL FileTimeToLocalFileTime(const FILETIME& FileTime, FILETIME& LocalFileTime) {
    int64_t t = static_cast<int64_t>(FileTimeToInt64(FileTime)) + CurrentOffsetSeconds() * kTicksPerSecond;
    // Negative when the shift goes back past the start of 1601, for example for file time 0 west
    // of Greenwich, or when the input had its top bit set. LocalFileTime is not written then.
    if (t < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    LocalFileTime = Int64ToFileTime(static_cast<uint64_t>(t));
    return 1;
}

// Subtracts the offset that FileTimeToLocalFileTime adds. Here it is east of Greenwich that a time
// near the start of 1601 can fall below zero and be refused.
BOOL LocalFileTimeToFileTime(const FILETIME& LocalFileTime, FILETIME& FileTime) {
    int64_t t =
        static_cast<int64_t>(FileTimeToInt64(LocalFileTime)) - CurrentOffsetSeconds() * kTicksPerSecond;
    if (t < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    FileTime = Int64ToFileTime(static_cast<uint64_t>(t));
    return 1;
}

LONG CompareFileTime(const FILETIME& A, const FILETIME& B) {
    // Compared as whole unsigned 64-bit numbers. A subtraction would not do, as the difference
    // need not fit in the result type.
    uint64_t a = FileTimeToInt64(A), b = FileTimeToInt64(B);
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Read from Testclock, not from CurrentClock, so this counter and the date functions have separate
// sources.
ULONGLONG GetTickCount64() {
    return Testclock::Ticks();
}

DWORD GetTickCount() {
    // Keeps the low 32 bits, so the count starts again at 0 after 2^32 ms, about 49.7 days.
    // Elapsed time must be taken as an unsigned DWORD difference to survive that.
    return static_cast<DWORD>(GetTickCount64());
}

void Sleep(DWORD Milliseconds) {
    // On the test clock the main thread's time passes at once; other threads sleep for real. The main
    // thread still gives way for a moment: what it waits for between sleeps is often another thread's
    // work, and that runs on the real clock.
    if (Testclock::Active() && Thread::IsMainThread()) {
        // The test time moves on by the full amount before other threads get their turn. The real
        // pause below is about 1 ms however long the request, so a Sleep(5000) on the main thread
        // is over almost at once.
        Testclock::Pass(Milliseconds);
        if (Milliseconds == 0)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return;
    }
    if (Milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
}

// Nanoseconds of the steady clock, which setting the system time does not move. The starting point
// is arbitrary, so just the difference between two readings has a meaning.
BOOL QueryPerformanceCounter(int64_t& Count) {
    using namespace std::chrono;
    Count = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
    return 1;
}

BOOL QueryPerformanceFrequency(int64_t& Frequency) {
    // Must match the nanosecond unit of QueryPerformanceCounter: a difference of 2500000 counts
    // divided by this is 2.5 ms.
    Frequency = 1000000000;
    return 1;
}

DWORD GetLastError() {
    return tLastError;
}
// The functions here set a code when they fail and do not clear it when they succeed, so it should
// be read just after a failure.
void SetLastError(DWORD ErrorCode) {
    tLastError = ErrorCode;
}

// Several errno values can share one code: EACCES, EPERM and EISDIR all become
// ERROR_ACCESS_DENIED, so the errno value cannot always be recovered from the result.
DWORD ErrnoToError(int Errno) {
    switch (Errno) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case EBUSY:
    case ETXTBSY:
        return ERROR_BUSY;
    case EPIPE:
        return ERROR_BROKEN_PIPE;
    case EIO:
        return ERROR_GEN_FAILURE;
    case ETIMEDOUT:
        return ERROR_TIMEOUT;
    case ENOTSUP:
        return ERROR_NOT_SUPPORTED;
    case ESPIPE:
        return ERROR_SEEK;
    default:
        // An errno value without a counterpart is kept by adding it to the base.
        // FormatSystemMessage subtracts the same base to find its text.
        return ERROR_ERRNO_BASE + static_cast<DWORD>(Errno);
    }
}

// Takes the value as an argument instead of reading errno, so a caller can save it before a
// cleanup call overwrites it.
void SetLastErrorFromErrno(int Errno) {
    SetLastError(ErrnoToError(Errno));
}

void OutputDebugString(const char* Text) {
    // Null is skipped because fputs requires a string. No line break is added; the caller supplies
    // its own.
    if (Text != nullptr) std::fputs(Text, stderr);
}

// The table comes first, then the errno range, and a code found in neither gives an empty string.
// Both kinds of text get a period and a line break, as in "Access is denied.\r\n".
AnsiString FormatSystemMessage(DWORD ErrorCode) {
    for (const MessageEntry& e : kMessages)
        if (e.Code == ErrorCode) return AnsiString(e.Text) + ".\r\n";
    // The base itself is left out, since errno 0 maps to ERROR_SUCCESS and not into this range.
    if (ErrorCode > ERROR_ERRNO_BASE && ErrorCode < ERROR_ERRNO_BASE + 4096) {
        // The C library's English description (independent of the user's locale).
        const char* d = strerrordesc_np(static_cast<int>(ErrorCode - ERROR_ERRNO_BASE));
        if (d != nullptr) return AnsiString(d) + ".\r\n";
    }
    return {};
}

// Multiplies in 64 bits, so the product of two 32-bit numbers cannot overflow before the division.
// A result of -1 can be a failure or a true quotient, and the caller cannot tell them apart.
int32_t MulDiv(int32_t Number, int32_t Numerator, int32_t Denominator) {
    if (Denominator == 0) return -1;
    int64_t p = int64_t(Number) * Numerator;
    // Division cuts toward zero and the remainder takes the sign of p. For 7 * 3 / 2 that is 10
    // with remainder 1, and since twice 1 reaches 2 the result becomes 11. The direction of the
    // step comes from the signs of p and the denominator because q may be 0: 1 * 1 / -2 gives 0
    // first and then -1.
    int64_t q = p / Denominator;
    int64_t r = p % Denominator;
    // Half away from zero.
    if (2 * (r < 0 ? -r : r) >= (Denominator < 0 ? -int64_t(Denominator) : int64_t(Denominator)))
        q += ((p < 0) != (Denominator < 0)) ? -1 : 1;
    // Reached for instance by INT32_MIN * 1 / -1, whose quotient 2^31 is one too large.
    if (q > INT32_MAX || q < INT32_MIN) return -1;
    return static_cast<int32_t>(q);
}

UINT GetACP() {
    // Always the Western European Windows code page, whatever locale the process runs in.
    return 1252;
}

BOOL GetVersionExA(OSVERSIONINFOA& Info) {
    // The caller must fill in the size field before the call; with another size the record is left
    // as it was.
    if (Info.dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Info = OSVERSIONINFOA{};
    // Version 5.1 build 2600 is what Windows XP reports. The values are fixed and do not depend on
    // the host system.
    Info.dwMajorVersion = 5;
    Info.dwMinorVersion = 1;
    Info.dwBuildNumber = 2600;
    Info.dwPlatformId = VER_PLATFORM_WIN32_NT;
    return 1;
}

// Freezes the date functions at the given UTC time, or returns them to the real clock when
// Override is empty. The time stands still until the next call.
void SetClockOverride(std::optional<TClockOverride> Override) {
    std::lock_guard<std::mutex> lock(gClockMutex);
    if (Override) {
        // Checked before anything is stored, so a rejected time throws and leaves the previous
        // override in force.
        if (!ValidSystemTime(Override->Utc)) throw EConvertError("Invalid clock override time");
        gClockOverrideTicks = TicksOfSystemTime(Override->Utc);
        // Keep the stored record consistent with what GetSystemTime will report.
        Override->Utc = SystemTimeOfTicks(gClockOverrideTicks);
    }
    gClockOverride = Override;
}

// Returns a copy made under the lock, so the caller can go on using it while another thread
// replaces the override.
std::optional<TClockOverride> GetClockOverride() {
    std::lock_guard<std::mutex> lock(gClockMutex);
    return gClockOverride;
}

} // namespace Windows
