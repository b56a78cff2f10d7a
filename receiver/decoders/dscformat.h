// Readable reports of GMDSS digital selective calls (ITU-R M.493).
//
// The report names the format specifier and then shows the call's fields in the order of its
// format: addresses as MMSI digits, category, telecommands, frequencies or channels, position, time,
// nature of distress, area; it ends with the end-of-sequence symbol. Every line ends in "\r\n"; the
// degree sign is the byte 0xB0. A call shorter than its format ends with "Unexpected EOS!", a longer
// one shows "Unknown data" in place of the end-of-sequence line.
#pragma once

#include "platform/rtl/system.h"

#include <cstdint>

namespace Dscformat {

// Entries of the DSC format filter: formats 102, 112, 114, 116, 120, 123, and any other format.
constexpr int32_t FilterFlagCount = 7;

// The filter entry of a format specifier: 0..5 for 102, 112, 114, 116, 120 and 123, else 6.
int32_t FilterIndex(int32_t Format);

// The report of a call. Symbols holds the decided symbols (values 0..127; indices 8 and 9 the format
// specifier, the content from index 10 on) and last is the index of the end-of-sequence symbol;
// indices up to last are read, and last must lie below Count.
AnsiString FormatReport(const uint8_t* Symbols, int32_t Count, int32_t last);

} // namespace Dscformat
