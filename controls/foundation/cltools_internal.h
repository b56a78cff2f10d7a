// Private helpers of the tools unit, visible to its sources and tests only.
#pragma once

#include "platform/rtl/system.h"

namespace Cltools::Internal {

// The platform-version flags for a version record (platform id 1: the 9x family, 2: the NT family).
struct TVersionFlags {
    bool Win95, Win95OSR2, Win98, WinME, WinNT, Win2000, WinXP, WinXPUp, Win2000Up;
};
constexpr TVersionFlags VersionFlagsFor(uint32_t PlatformId, uint32_t Major, uint32_t Minor, uint32_t Build) {
    TVersionFlags f{};
    f.Win95 = PlatformId == 1;
    f.Win95OSR2 = PlatformId == 1 && (Build & 0xFFFF) >= 1000;
    f.Win98 = PlatformId == 1 && Minor > 0;
    f.WinME = PlatformId == 1 && Minor >= 90;
    f.WinNT = PlatformId == 2;
    f.Win2000 = PlatformId == 2 && Major >= 5;
    f.WinXP = PlatformId == 2 && Major == 5 && Minor == 1;
    // Version 5.1 or later: a later major version counts whatever its minor version is.
    f.WinXPUp = PlatformId == 2 && (Major > 5 || (Major == 5 && Minor >= 1));
    f.Win2000Up = f.Win2000 || f.WinXP;
    return f;
}

// The version this system reports in the platform's terms: the NT family, version 6.1 (a system with
// visual styles and per-user folders).
constexpr uint32_t PlatformId = 2, MajorVersion = 6, MinorVersion = 1, BuildNumber = 7601;

// Splits a command line into arguments: blanks separate them, double quotes group (a doubled quote
// inside quotes is one quote character).
std::vector<AnsiString> SplitCommandLine(const AnsiString& CommandLine);

} // namespace Cltools::Internal
