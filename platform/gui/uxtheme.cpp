// Kelvor GUI layer: the visual-styles functions, dormant (see uxtheme.h).
#include "platform/gui/uxtheme.h"

namespace Windows {

// A caller that asks here or through IsAppThemed before drawing is sent down its unthemed path.
BOOL IsThemeActive() {
    return 0;
}
BOOL IsAppThemed() {
    return 0;
}
BOOL IsThemeDialogTextureEnabled(HWND) {
    return 0;
}
// Null for every window and class list, which callers read as having no theme data. No handle is
// created, so there is nothing to release.
HTHEME OpenThemeData(HWND, const char16_t*) {
    return nullptr;
}
// Closing the null that OpenThemeData returned therefore reports E_FAIL. Any other handle is
// accepted without being looked at.
HRESULT CloseThemeData(HTHEME Theme) {
    return Theme == nullptr ? E_FAIL : S_OK;
}
HTHEME GetWindowTheme(HWND) {
    return nullptr;
}
// Reports success although nothing is stored, so a caller that checks the result carries on.
// GetWindowTheme still returns null afterwards.
HRESULT SetWindowTheme(HWND, const char16_t*, const char16_t*) {
    return S_OK;
}
HRESULT EnableThemeDialogTexture(HWND, DWORD) {
    return E_FAIL;
}
// Nothing is painted, and the failure tells the caller to draw the part itself; the other Draw
// functions behave alike.
HRESULT DrawThemeBackground(HTHEME, HDC, int, int, const RECT*, const RECT*) {
    return E_FAIL;
}
HRESULT DrawThemeParentBackground(HWND, HDC, const RECT*) {
    return E_FAIL;
}
HRESULT DrawThemeText(HTHEME, HDC, int, int, const char16_t*, int, DWORD, DWORD, const RECT*) {
    return E_FAIL;
}
HRESULT DrawThemeEdge(HTHEME, HDC, int, int, const RECT*, UINT, UINT, RECT*) {
    return E_FAIL;
}
// The output is not written on failure, here and in the getters below that return E_FAIL, except
// for GetThemePropertyOrigin. A caller must test the result before using its variable.
HRESULT GetThemePartSize(HTHEME, HDC, int, int, const RECT*, THEMESIZE, SIZE*) {
    return E_FAIL;
}
HRESULT GetThemeTextExtent(HTHEME, HDC, int, int, const char16_t*, int, DWORD, const RECT*, RECT*) {
    return E_FAIL;
}
HRESULT GetThemeBackgroundContentRect(HTHEME, HDC, int, int, const RECT*, RECT*) {
    return E_FAIL;
}
HRESULT GetThemeBackgroundRegion(HTHEME, HDC, int, int, const RECT*, HRGN*) {
    return E_FAIL;
}
HRESULT GetThemeColor(HTHEME, int, int, int, COLORREF*) {
    return E_FAIL;
}
HRESULT GetThemeInt(HTHEME, int, int, int, int*) {
    return E_FAIL;
}
HRESULT GetThemeRect(HTHEME, int, int, int, RECT*) {
    return E_FAIL;
}
HRESULT GetThemeMargins(HTHEME, HDC, int, int, int, const RECT*, MARGINS*) {
    return E_FAIL;
}
// System colours exist without a theme, so the handle is ignored and null works as well as any
// other.
COLORREF GetThemeSysColor(HTHEME, int ColorId) {
    return GetSysColor(ColorId);
}
BOOL IsThemePartDefined(HTHEME, int, int) {
    return 0;
}
BOOL IsThemeBackgroundPartiallyTransparent(HTHEME, int, int) {
    return 0;
}
HRESULT HitTestThemeBackground(HTHEME, HDC, int, int, DWORD, const RECT*, HRGN, POINT, WORD*) {
    return E_FAIL;
}

// Fails for switching on and for switching off alike, as there is no state to change.
HRESULT EnableTheming(BOOL) {
    return E_FAIL;
}
HRESULT GetThemeBackgroundExtent(HTHEME, HDC, int, int, const RECT*, RECT*) {
    return E_FAIL;
}
HRESULT GetThemeTextMetrics(HTHEME, HDC, int, int, TEXTMETRICW*) {
    return E_FAIL;
}
HRESULT DrawThemeIcon(HTHEME, HDC, int, int, const RECT*, HIMAGELIST, int) {
    return E_FAIL;
}
HRESULT GetThemeMetric(HTHEME, HDC, int, int, int, int*) {
    return E_FAIL;
}
HRESULT GetThemeString(HTHEME, int, int, int, char16_t*, int) {
    return E_FAIL;
}
HRESULT GetThemeBool(HTHEME, int, int, int, BOOL*) {
    return E_FAIL;
}
HRESULT GetThemeEnumValue(HTHEME, int, int, int, int*) {
    return E_FAIL;
}
HRESULT GetThemeFilename(HTHEME, int, int, int, char16_t*, int) {
    return E_FAIL;
}
HRESULT GetThemePosition(HTHEME, int, int, int, POINT*) {
    return E_FAIL;
}
HRESULT GetThemeFont(HTHEME, HDC, int, int, int, LOGFONTW*) {
    return E_FAIL;
}
HRESULT GetThemeIntList(HTHEME, int, int, int, INTLIST*) {
    return E_FAIL;
}
HRESULT GetThemePropertyOrigin(HTHEME, int, int, int, PROPERTYORIGIN* Origin) {
    // The origin is set even though the call fails, so a caller that looks only at it reads a
    // definite not found. A null pointer is allowed.
    if (Origin != nullptr) *Origin = PO_NOTFOUND;
    return E_FAIL;
}
HBRUSH GetThemeSysColorBrush(HTHEME, int ColorId) {
    return GetSysColorBrush(ColorId);
}
// SizeId goes unchanged to GetSystemMetrics, so it must be one of that function's indexes.
int GetThemeSysSize(HTHEME, int SizeId) {
    return GetSystemMetrics(SizeId);
}
BOOL GetThemeSysBool(HTHEME, int) {
    return 0;
}
HRESULT GetThemeSysFont(HTHEME, int, LOGFONTW*) {
    return E_FAIL;
}
HRESULT GetThemeSysString(HTHEME, int, char16_t*, int) {
    return E_FAIL;
}
HRESULT GetThemeSysInt(HTHEME, int, int*) {
    return E_FAIL;
}
DWORD GetThemeAppProperties() {
    return 0;
}
// The flags are dropped, so GetThemeAppProperties answers 0 whatever was set before.
void SetThemeAppProperties(DWORD) {}
HRESULT GetThemeDocumentationProperty(const char16_t*, const char16_t*, char16_t*, int) {
    return E_FAIL;
}
HRESULT GetCurrentThemeName(char16_t*, int, char16_t*, int, char16_t*, int) {
    return E_FAIL;
}

} // namespace Windows
