// Kelvor runtime: the platform's time, tick-count and error-code functions, in the namespace Windows.
//
// Times: SYSTEMTIME is a broken-down time, FILETIME a count of 100-nanosecond intervals since
// 1601-01-01 00:00 UTC. Local time follows the process's time zone (TZ), as localtime does.
//
// Test and tool hook: SetClockOverride freezes the wall clock (GetSystemTime, GetLocalTime,
// GetSystemTimeAsFileTime and, through them, Sysutils::Now/Date/Time) at a given UTC time with a given
// local offset, so that tests and tools get fixed message times. It does not touch the tick counters:
// they measure intervals, and follow the test clock (platform/rtl/testclock.h) while a test has it on.
// QueryPerformanceCounter always reads the real clock.
//
// Last error: every runtime function that fails for an operating-system reason sets the calling thread's
// last error to a platform error code (ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ...), mapped from errno
// by ErrnoToError. An errno without a platform equivalent is reported as ERROR_ERRNO_BASE + errno.
#pragma once

#include "platform/rtl/system.h"

#include <optional>

using DWORD = uint32_t;
using WORD = uint16_t;
using UINT = uint32_t;
using BOOL = int32_t;
using LONG = int32_t;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;

struct SYSTEMTIME {
    WORD wYear = 0;
    WORD wMonth = 0;     // 1 = January
    WORD wDayOfWeek = 0; // 0 = Sunday
    WORD wDay = 0;
    WORD wHour = 0;
    WORD wMinute = 0;
    WORD wSecond = 0;
    WORD wMilliseconds = 0;
    bool operator==(const SYSTEMTIME&) const = default;
};
using TSystemTime = SYSTEMTIME;

struct FILETIME {
    DWORD dwLowDateTime = 0;
    DWORD dwHighDateTime = 0;
    bool operator==(const FILETIME&) const = default;
};
using TFileTime = FILETIME;

// A time zone as the platform describes it: UTC = local time + Bias (+ StandardBias or DaylightBias),
// all in minutes; the two dates give the changes between standard and daylight time.
struct TIME_ZONE_INFORMATION {
    LONG Bias = 0;
    char16_t StandardName[32] = {};
    SYSTEMTIME StandardDate;
    LONG StandardBias = 0;
    char16_t DaylightName[32] = {};
    SYSTEMTIME DaylightDate;
    LONG DaylightBias = 0;
};

// Platform error codes (the subset the runtime reports).
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_INVALID_FUNCTION = 1;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_ACCESS = 12;
constexpr DWORD ERROR_OUTOFMEMORY = 14;
constexpr DWORD ERROR_CURRENT_DIRECTORY = 16;
constexpr DWORD ERROR_NOT_SAME_DEVICE = 17;
constexpr DWORD ERROR_NO_MORE_FILES = 18;
constexpr DWORD ERROR_WRITE_PROTECT = 19;
constexpr DWORD ERROR_NOT_READY = 21;
constexpr DWORD ERROR_SEEK = 25;
constexpr DWORD ERROR_WRITE_FAULT = 29;
constexpr DWORD ERROR_READ_FAULT = 30;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_LOCK_VIOLATION = 33;
constexpr DWORD ERROR_HANDLE_EOF = 38;
constexpr DWORD ERROR_HANDLE_DISK_FULL = 39;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_BAD_NETPATH = 53;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_CANNOT_MAKE = 82;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_BROKEN_PIPE = 109;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
constexpr DWORD ERROR_BAD_PATHNAME = 161;
constexpr DWORD ERROR_BUSY = 170;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr DWORD ERROR_MORE_DATA = 234;
constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
constexpr DWORD ERROR_TOO_MANY_POSTS = 298;
constexpr DWORD ERROR_DIRECTORY = 267;
constexpr DWORD ERROR_CANTOPEN = 1011;
constexpr DWORD ERROR_CANTREAD = 1012;
constexpr DWORD ERROR_CANTWRITE = 1013;
constexpr DWORD ERROR_KEY_DELETED = 1018;
constexpr DWORD ERROR_INVALID_THREAD_ID = 1444;
constexpr DWORD ERROR_TIMEOUT = 1460;
constexpr DWORD RPC_S_SERVER_UNAVAILABLE = 1722;
// errno values without a platform equivalent are reported as this base plus errno (the platform's
// "customer" bit, so they never collide with its own codes).
constexpr DWORD ERROR_ERRNO_BASE = 0x20000000;

// Global memory blocks (the clipboard's and the drag-and-drop data's currency). A handle stays valid until
// GlobalFree; GlobalLock gives the block's bytes (the block does not move while locked, and a fixed
// block never moves). GMEM_ZEROINIT fills new bytes with zero. Sizes above MaxGlobalBlock fail
// (null, ERROR_NOT_ENOUGH_MEMORY). Handles that are not live blocks fail with ERROR_INVALID_HANDLE.
using HGLOBAL = void*;
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_MODIFY = 0x0080;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GMEM_SHARE = 0x2000;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;
constexpr size_t MaxGlobalBlock = size_t(1) << 31;

namespace Windows {

// The wall clock.
void GetSystemTime(SYSTEMTIME& SystemTime); // UTC
void GetLocalTime(SYSTEMTIME& SystemTime);  // local time
void GetSystemTimeAsFileTime(FILETIME& FileTime);

// Conversions. SystemTimeToFileTime checks every field (year 1601..30827, a real date, hour < 24,
// minute and second < 60, milliseconds < 1000; wDayOfWeek is ignored) and fails with
// ERROR_INVALID_PARAMETER. FileTimeToSystemTime fails for counts of 2^63 and above and fills wDayOfWeek.
BOOL SystemTimeToFileTime(const SYSTEMTIME& SystemTime, FILETIME& FileTime);
BOOL FileTimeToSystemTime(const FILETIME& FileTime, SYSTEMTIME& SystemTime);
// UTC <-> local file times with the offset in force now (not the one of the time converted), as the
// platform does.
BOOL FileTimeToLocalFileTime(const FILETIME& FileTime, FILETIME& LocalFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME& LocalFileTime, FILETIME& FileTime);
// -1, 0 or 1.
LONG CompareFileTime(const FILETIME& A, const FILETIME& B);

// FILETIME as one 64-bit count and back.
constexpr uint64_t FileTimeToInt64(const FILETIME& F) {
    return (static_cast<uint64_t>(F.dwHighDateTime) << 32) | F.dwLowDateTime;
}
constexpr FILETIME Int64ToFileTime(uint64_t V) {
    return FILETIME{static_cast<DWORD>(V), static_cast<DWORD>(V >> 32)};
}

// Milliseconds of a monotonic clock (since an arbitrary start), or of the test clock while it is on:
// GetTickCount wraps at 2^32 (about 49.7 days), as on the platform; GetTickCount64 does not.
DWORD GetTickCount();
ULONGLONG GetTickCount64();
// Suspends the calling thread for at least Milliseconds (0 yields the rest of the time slice). On the
// test clock the main thread does not wait: the clock moves on by Milliseconds.
void Sleep(DWORD Milliseconds);
// A monotonic high-resolution counter and its ticks per second.
BOOL QueryPerformanceCounter(int64_t& Count);
BOOL QueryPerformanceFrequency(int64_t& Frequency);

// The program's command line as one text: the program's name and its arguments separated by blanks,
// an argument that holds a blank (or is empty) in double quotes. Read once from the process's own
// argument list.
const char* GetCommandLineA();
// The full path of the program's own file (Module must be null: the program itself), NUL-terminated and
// cut to Size - 1 characters; the number of characters copied, 0 (and the last error set) on failure.
DWORD GetModuleFileNameA(void* Module, char* FileName, DWORD Size);

// The calling thread's last error.
DWORD GetLastError();
void SetLastError(DWORD ErrorCode);
// The platform error code of an errno value.
DWORD ErrnoToError(int Errno);
// SetLastError(ErrnoToError(Errno)).
void SetLastErrorFromErrno(int Errno);
// The platform's English message text of an error code, ending in ".\r\n" as the system message table
// has it; empty for an unknown code.
AnsiString FormatSystemMessage(DWORD ErrorCode);

// Text for the debugger's output; here it goes to the standard error stream as it stands.
void OutputDebugString(const char* Text);

// A * B / C with a 64-bit intermediate, rounded half away from zero; -1 when C is 0 or the result does
// not fit in 32 bits.
int32_t MulDiv(int32_t Number, int32_t Numerator, int32_t Denominator);

// The system ANSI code page: 1252.
UINT GetACP();

HGLOBAL GlobalAlloc(UINT Flags, size_t Bytes);
// A new size (GMEM_ZEROINIT zeroes the added bytes); fails for a locked moveable block. Null on failure
// (the old block stays).
HGLOBAL GlobalReAlloc(HGLOBAL Mem, size_t Bytes, UINT Flags);
void* GlobalLock(HGLOBAL Mem);
// False once the lock count is back to 0 (also when it was 0).
BOOL GlobalUnlock(HGLOBAL Mem);
size_t GlobalSize(HGLOBAL Mem);
// Null on success, Mem when it is not a live block.
HGLOBAL GlobalFree(HGLOBAL Mem);
// The handle of a block from the pointer GlobalLock gave; null when it is none.
HGLOBAL GlobalHandle(const void* Mem);

// ---- Version ----
// Kelvor presents one fixed version profile to code that asks which system it runs on: Windows NT 5.1
// (build 2600), the profile the libraries' version tests were written against.
constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    DWORD dwMajorVersion = 0;
    DWORD dwMinorVersion = 0;
    DWORD dwBuildNumber = 0;
    DWORD dwPlatformId = 0;
    char szCSDVersion[128] = {};
};
// Fills Info with the fixed profile. FALSE (ERROR_INVALID_PARAMETER) when dwOSVersionInfoSize is not
// the structure's size.
BOOL GetVersionExA(OSVERSIONINFOA& Info);

// ---- Test and tool hook ----
// A frozen wall clock: UTC time Utc, local time Utc + UtcOffsetMinutes.
struct TClockOverride {
    SYSTEMTIME Utc;
    int32_t UtcOffsetMinutes = 0;
};
// Freezes the wall clock (std::nullopt gives the real clock back). Thread-safe. Raises EConvertError when
// Utc is not a valid time.
void SetClockOverride(std::optional<TClockOverride> Override);
std::optional<TClockOverride> GetClockOverride();

} // namespace Windows
