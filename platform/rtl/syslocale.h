// Kelvor runtime: the system locale's language.
#pragma once

#include <cstdint>
#include <string_view>

// The system locale in the platform's terms: the locale identifier and its primary and sub-language
// identifiers (the platform's LANG_ and SUBLANG_ values, 9 = English), and whether it is an East Asian
// or a right-to-left language. Only what follows the user's language reads it (the image library's
// dialog words); the text conversions keep FormatSettings.
struct TSysLocale {
    uint32_t DefaultLCID = 0x0409;
    int32_t PriLangID = 9;
    int32_t SubLangID = 1;
    bool FarEast = false;
    bool MiddleEast = false;
};

namespace Sysutils {
// The locale of the process, taken at start-up from the environment (LC_ALL, then LC_MESSAGES, then
// LANG, the first one set). Tests may change it and must restore it.
extern TSysLocale SysLocale;
// The locale a POSIX locale name stands for ("de_DE.UTF-8", "pt_BR", "ru"): its language code gives
// the primary language with the default sub-language; "C", "POSIX", an empty name and languages the
// table does not know give English (United States).
TSysLocale SysLocaleFromName(std::string_view Name);
} // namespace Sysutils
