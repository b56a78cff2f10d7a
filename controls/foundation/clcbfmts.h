// Clipboard format numbers and names: the standard formats by their fixed names ("TEXT" … "LOCALE"),
// the others by the names the system registered them under.
#pragma once

#include "platform/gui/wintypes.h"
#include "platform/rtl/system.h"

namespace Clcbfmts {

// Whether the clipboard offers Format now; false also when it cannot be opened (another window holds
// it). The clipboard is closed again in every case.
bool HasFormat(HWND Wnd, int32_t Format);
// "TEXT" for 1 … "LOCALE" for 16; for any other number the name the system registered it under (at
// most 128 characters), or an empty text.
AnsiString GetFormatName(int32_t Format);
// The number of a format name (any case): the standard number of a standard name, else the number the
// system registers the upper-cased name under (0 when it refuses).
int32_t GetFormatIndex(const AnsiString& Name);

} // namespace Clcbfmts
