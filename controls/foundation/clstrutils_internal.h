// Private helpers of the string unit: the locale values its number routines read, the code page
// tables for the OEM conversion and the system string buffers of the wide buffer routines. Not for use
// outside controls/foundation.
#pragma once

#include "platform/rtl/system.h"

namespace Clstrutils::Internal {

struct TLocaleValues {
    char ThousandSeparator;
    char DecimalSeparator;
    AnsiString CurrencyString;
    int32_t CurrencyDecimals;
    uint8_t CurrencyFormat; // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    uint8_t NegCurrFormat;  // the framework's sixteen negative currency layouts
};
// The user's number and currency settings, read at each call.
TLocaleValues Locale();

// One byte between the OEM code page (437) and the ANSI code page; '?' when the other lacks it.
char OemToAnsiChar(char C);
char AnsiToOemChar(char C);

// System string buffers: Len units and a NUL after a hidden length; null for a failed allocation.
char16_t* SysAllocStringLen(const char16_t* Source, uint32_t Len);
uint32_t SysStringLen(const char16_t* P);
void SysFreeString(char16_t* P);

} // namespace Clstrutils::Internal
