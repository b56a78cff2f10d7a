// Kelvor GUI layer: the visual-styles functions. Themes are reported unavailable (IsThemeActive and
// IsAppThemed false, OpenThemeData null) and every drawing or query call fails with E_FAIL, so the
// themed branches of the controls compile and stay dormant; the classic look is drawn instead.
#pragma once

#include "platform/gui/gdi.h"

using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = int32_t(0x80004005u);
constexpr HRESULT E_NOTIMPL = int32_t(0x80004001u);
constexpr bool SUCCEEDED(HRESULT Hr) {
    return Hr >= 0;
}
constexpr bool FAILED(HRESULT Hr) {
    return Hr < 0;
}

enum THEMESIZE : int32_t { TS_MIN = 0, TS_TRUE = 1, TS_DRAW = 2 };

struct MARGINS {
    int cxLeftWidth = 0;
    int cxRightWidth = 0;
    int cyTopHeight = 0;
    int cyBottomHeight = 0;
};

constexpr DWORD ETDT_DISABLE = 0x1, ETDT_ENABLE = 0x2, ETDT_USETABTEXTURE = 0x4, ETDT_ENABLETAB = 0x6;

namespace Windows {

BOOL IsThemeActive();
BOOL IsAppThemed();
BOOL IsThemeDialogTextureEnabled(HWND Wnd);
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
COLORREF GetThemeSysColor(HTHEME Theme, int ColorId);
BOOL IsThemePartDefined(HTHEME Theme, int PartId, int StateId);
BOOL IsThemeBackgroundPartiallyTransparent(HTHEME Theme, int PartId, int StateId);
HRESULT HitTestThemeBackground(HTHEME Theme, HDC DC, int PartId, int StateId, DWORD Options, const RECT* Rect,
                               HRGN Region, POINT Test, WORD* HitTestCode);

} // namespace Windows
