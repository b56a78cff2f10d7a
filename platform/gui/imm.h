// Kelvor GUI layer: the input method functions. An input method of the window system (compose keys,
// Asian input methods) hands the text it commits to the window with the keyboard focus as
// WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION with GCS_RESULTSTR and WM_IME_ENDCOMPOSITION; while the
// composition message is handled the window's input context holds the committed text. A window that
// leaves WM_IME_COMPOSITION to DefWindowProc receives the text as WM_CHAR messages instead.
#pragma once

#include "platform/gui/gdi.h"
#include "platform/gui/wintypes.h"

struct HIMC__;
using HIMC = HIMC__*;

constexpr DWORD GCS_COMPSTR = 0x0008;
constexpr DWORD GCS_CURSORPOS = 0x0080;
constexpr DWORD GCS_RESULTSTR = 0x0800;

constexpr DWORD CFS_DEFAULT = 0x0000;
constexpr DWORD CFS_RECT = 0x0001;
constexpr DWORD CFS_POINT = 0x0002;

// Where the input method shows its composition: CFS_POINT places it at ptCurrentPos (client
// coordinates of the window), CFS_RECT within rcArea.
struct COMPOSITIONFORM {
    DWORD dwStyle = CFS_DEFAULT;
    TPoint ptCurrentPos;
    TRect rcArea;
};

namespace Windows {

// The input context of a window (null for a stale handle); give it back with ImmReleaseContext.
HIMC ImmGetContext(HWND Wnd);
bool ImmReleaseContext(HWND Wnd, HIMC Context);
// GCS_RESULTSTR: the committed text as UTF-16. With BufferBytes 0 the size it needs in bytes; otherwise
// copies at most BufferBytes bytes (whole units) and answers the bytes copied. Other indexes: 0 (the
// window system shows the composition itself). A negative answer for a bad context.
LONG ImmGetCompositionStringW(HIMC Context, DWORD Index, void* Buffer, DWORD BufferBytes);
// The font and place of the composition: kept in the context; the place is told to the window system,
// which shows the input method's window there.
bool ImmSetCompositionFontA(HIMC Context, const LOGFONTA* Font);
bool ImmGetCompositionFontA(HIMC Context, LOGFONTA* Font);
bool ImmSetCompositionWindow(HIMC Context, const COMPOSITIONFORM* Form);
bool ImmGetCompositionWindow(HIMC Context, COMPOSITIONFORM* Form);

} // namespace Windows
