// Kelvor GUI layer: the visual-styles functions. Themes are reported unavailable (IsThemeActive and
// IsAppThemed false, OpenThemeData null) and every drawing or query call fails with E_FAIL, so the
// themed branches of the controls compile and stay dormant; the classic look is drawn instead.
#pragma once

#include "platform/gui/gdi.h"

using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
// The cast keeps the bit pattern, so the set top bit makes the value negative: E_FAIL is
// -2147467259 as an int32_t. FAILED depends on that sign, and a new failure code must be written
// with the same cast.
constexpr HRESULT E_FAIL = int32_t(0x80004005u);
constexpr HRESULT E_NOTIMPL = int32_t(0x80004001u);
// Only the sign decides. S_OK (0) and any positive code count as success, so test a result with
// this function and not by comparing it with S_OK.
constexpr bool SUCCEEDED(HRESULT Hr) {
    return Hr >= 0;
}
// The exact complement of SUCCEEDED: for every value one of the two is true, with zero on the
// success side.
constexpr bool FAILED(HRESULT Hr) {
    return Hr < 0;
}

enum THEMESIZE : int32_t { TS_MIN = 0, TS_TRUE = 1, TS_DRAW = 2 };

// The order is left, right, top, bottom, unlike the left, top, right, bottom of a RECT. A brace
// list must follow it: {1, 2, 3, 4} puts 2 on the right and 3 at the top.
struct MARGINS {
    int cxLeftWidth = 0;
    int cxRightWidth = 0;
    int cyTopHeight = 0;
    int cyBottomHeight = 0;
};

// ETDT_ENABLETAB is two flags in one, 0x2 | 0x4. A test for it must compare both bits, because a
// plain non-zero test is also met by ETDT_ENABLE alone.
constexpr DWORD ETDT_DISABLE = 0x1, ETDT_ENABLE = 0x2, ETDT_USETABTEXTURE = 0x4, ETDT_ENABLETAB = 0x6;

// A list of integers of a theme property.
constexpr int MAX_INTLIST_COUNT = 402;
// The values are stored inline, so with 4-byte integers each object takes 403 * 4 = 1612 bytes,
// zeroed on construction. iValueCount tells how many entries at the front are in use and must not
// exceed MAX_INTLIST_COUNT.
struct INTLIST {
    int iValueCount = 0;
    int iValues[MAX_INTLIST_COUNT] = {};
};

// Where a theme property's value comes from.
enum PROPERTYORIGIN : int32_t { PO_STATE = 0, PO_PART = 1, PO_CLASS = 2, PO_GLOBAL = 3, PO_NOTFOUND = 4 };

namespace Windows {

BOOL IsThemeActive();
BOOL IsAppThemed();
BOOL IsThemeDialogTextureEnabled(HWND Wnd);
// The null result is what a control branches on, so the handle has to be tested before it is
// passed to the functions below.
HTHEME OpenThemeData(HWND Wnd, const char16_t* ClassList);
HRESULT CloseThemeData(HTHEME Theme);
HTHEME GetWindowTheme(HWND Wnd);
HRESULT SetWindowTheme(HWND Wnd, const char16_t* SubAppName, const char16_t* SubIdList);
HRESULT EnableThemeDialogTexture(HWND Wnd, DWORD Flags);
HRESULT DrawThemeBackground(HTHEME Theme, HDC DC, int PartId, int StateId, const RECT* Rect,
                            const RECT* ClipRect);
HRESULT DrawThemeParentBackground(HWND Wnd, HDC DC, const RECT* Rect);
HRESULT DrawThemeText(HTHEME Theme, HDC DC, int PartId, int StateId, const char16_t* Text, int CharCount,
                      DWORD TextFlags, DWORD TextFlags2, const RECT* Rect);
HRESULT DrawThemeEdge(HTHEME Theme, HDC DC, int PartId, int StateId, const RECT* DestRect, UINT Edge,
                      UINT Flags, RECT* ContentRect);
// The size comes back through Out, and the return value only tells whether the call succeeded.
// Check it with FAILED before using the output; the other queries with an output pointer work the
// same way.
HRESULT GetThemePartSize(HTHEME Theme, HDC DC, int PartId, int StateId, const RECT* Rect, THEMESIZE Size,
                         SIZE* Out);
HRESULT GetThemeTextExtent(HTHEME Theme, HDC DC, int PartId, int StateId, const char16_t* Text, int CharCount,
                           DWORD TextFlags, const RECT* BoundingRect, RECT* ExtentRect);
HRESULT GetThemeBackgroundContentRect(HTHEME Theme, HDC DC, int PartId, int StateId, const RECT* BoundingRect,
                                      RECT* ContentRect);
HRESULT GetThemeBackgroundRegion(HTHEME Theme, HDC DC, int PartId, int StateId, const RECT* Rect,
                                 HRGN* Region);
HRESULT GetThemeColor(HTHEME Theme, int PartId, int StateId, int PropId, COLORREF* Color);
HRESULT GetThemeInt(HTHEME Theme, int PartId, int StateId, int PropId, int* Value);
HRESULT GetThemeRect(HTHEME Theme, int PartId, int StateId, int PropId, RECT* Rect);
HRESULT GetThemeMargins(HTHEME Theme, HDC DC, int PartId, int StateId, int PropId, const RECT* Rect,
                        MARGINS* Margins);
// The colour is the return value itself, so unlike GetThemeColor this function has no way to
// report a failure.
COLORREF GetThemeSysColor(HTHEME Theme, int ColorId);
BOOL IsThemePartDefined(HTHEME Theme, int PartId, int StateId);
BOOL IsThemeBackgroundPartiallyTransparent(HTHEME Theme, int PartId, int StateId);
HRESULT HitTestThemeBackground(HTHEME Theme, HDC DC, int PartId, int StateId, DWORD Options, const RECT* Rect,
                               HRGN Region, POINT Test, WORD* HitTestCode);
HRESULT EnableTheming(BOOL Enable);
HRESULT GetThemeBackgroundExtent(HTHEME Theme, HDC DC, int PartId, int StateId, const RECT* ContentRect,
                                 RECT* ExtentRect);
HRESULT GetThemeTextMetrics(HTHEME Theme, HDC DC, int PartId, int StateId, TEXTMETRICW* Metrics);
HRESULT DrawThemeIcon(HTHEME Theme, HDC DC, int PartId, int StateId, const RECT* Rect, HIMAGELIST ImageList,
                      int ImageIndex);
HRESULT GetThemeMetric(HTHEME Theme, HDC DC, int PartId, int StateId, int PropId, int* Value);
// MaxChars counts char16_t units, not bytes: for a buffer declared as char16_t[64] it is 64, not
// sizeof, which would be 128.
HRESULT GetThemeString(HTHEME Theme, int PartId, int StateId, int PropId, char16_t* Buffer, int MaxChars);
HRESULT GetThemeBool(HTHEME Theme, int PartId, int StateId, int PropId, BOOL* Value);
HRESULT GetThemeEnumValue(HTHEME Theme, int PartId, int StateId, int PropId, int* Value);
HRESULT GetThemeFilename(HTHEME Theme, int PartId, int StateId, int PropId, char16_t* Buffer, int MaxChars);
HRESULT GetThemePosition(HTHEME Theme, int PartId, int StateId, int PropId, POINT* Point);
HRESULT GetThemeFont(HTHEME Theme, HDC DC, int PartId, int StateId, int PropId, LOGFONTW* Font);
HRESULT GetThemeIntList(HTHEME Theme, int PartId, int StateId, int PropId, INTLIST* List);
HRESULT GetThemePropertyOrigin(HTHEME Theme, int PartId, int StateId, int PropId, PROPERTYORIGIN* Origin);
// The system values a theme would answer for: with themes off, the classic colours and metrics.
HBRUSH GetThemeSysColorBrush(HTHEME Theme, int ColorId);
int GetThemeSysSize(HTHEME Theme, int SizeId);
BOOL GetThemeSysBool(HTHEME Theme, int BoolId);
HRESULT GetThemeSysFont(HTHEME Theme, int FontId, LOGFONTW* Font);
HRESULT GetThemeSysString(HTHEME Theme, int StringId, char16_t* Buffer, int MaxChars);
HRESULT GetThemeSysInt(HTHEME Theme, int IntId, int* Value);
DWORD GetThemeAppProperties();
void SetThemeAppProperties(DWORD Flags);
HRESULT GetThemeDocumentationProperty(const char16_t* ThemeName, const char16_t* PropertyName,
                                      char16_t* Buffer, int MaxChars);
// Each of the three buffers has its own capacity, given right after it and counted in char16_t
// units.
HRESULT GetCurrentThemeName(char16_t* ThemeFileName, int MaxNameChars, char16_t* ColorBuff, int MaxColorChars,
                            char16_t* SizeBuff, int MaxSizeChars);

} // namespace Windows
