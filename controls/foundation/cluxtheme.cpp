// Binding of the visual-styles library by name at start-up, and the one-call helpers.
#include "controls/foundation/cluxtheme.h"

#include "controls/foundation/cltools_internal.h"
#include "controls/foundation/cluxtheme_internal.h"
#include "platform/gui/libraries.h"
#include "platform/gui/winuser.h"

#include <type_traits>

namespace Cluxtheme {

// Set once the library has loaded, even if some entry points were not found. Callers therefore
// test the function pointer they need as well as this flag.
bool ThemesAvailable = false;
// True when Bind could really open theme data for a common class, which says more than the library
// merely being present.
bool QueryThemeData = false;

// This and the pointers below stay null until Bind finds the export. Null is a constant
// initialiser, so it is in place before UnitLife's constructor runs and cannot wipe out what that
// constructor binds.
BOOL (*IsThemeActive)() = nullptr;
HRESULT (*EnableTheming)(BOOL) = nullptr;
HTHEME (*OpenThemeData)(HWND, const char16_t*) = nullptr;
HRESULT (*CloseThemeData)(HTHEME) = nullptr;
HRESULT (*DrawThemeParentBackground)(HWND, HDC, const RECT*) = nullptr;
HRESULT (*DrawThemeBackground)(HTHEME, HDC, int, int, const RECT*, const RECT*) = nullptr;
HRESULT (*DrawThemeText)(HTHEME, HDC, int, int, const char16_t*, int, DWORD, DWORD, const RECT*) = nullptr;
HRESULT (*GetThemeBackgroundContentRect)(HTHEME, HDC, int, int, const RECT*, RECT*) = nullptr;
HRESULT (*GetThemeBackgroundExtent)(HTHEME, HDC, int, int, const RECT*, RECT*) = nullptr;
HRESULT (*GetThemePartSize)(HTHEME, HDC, int, int, const RECT*, THEMESIZE, SIZE*) = nullptr;
// clang-format off
HRESULT (*GetThemeTextExtent)(HTHEME, HDC, int, int, const char16_t*, int, DWORD, const RECT*, RECT*) = nullptr;
// clang-format on
HRESULT (*GetThemeTextMetrics)(HTHEME, HDC, int, int, TEXTMETRICW*) = nullptr;
HRESULT (*GetThemeBackgroundRegion)(HTHEME, HDC, int, int, const RECT*, HRGN*) = nullptr;
HRESULT (*HitTestThemeBackground)(HTHEME, HDC, int, int, DWORD, const RECT*, HRGN, POINT, WORD*) = nullptr;
HRESULT (*DrawThemeEdge)(HTHEME, HDC, int, int, const RECT*, UINT, UINT, RECT*) = nullptr;
HRESULT (*DrawThemeIcon)(HTHEME, HDC, int, int, const RECT*, HIMAGELIST, int) = nullptr;
BOOL (*IsThemePartDefined)(HTHEME, int, int) = nullptr;
BOOL (*IsThemeBackgroundPartiallyTransparent)(HTHEME, int, int) = nullptr;
HRESULT (*GetThemeColor)(HTHEME, int, int, int, COLORREF*) = nullptr;
HRESULT (*GetThemeMetric)(HTHEME, HDC, int, int, int, int*) = nullptr;
HRESULT (*GetThemeString)(HTHEME, int, int, int, char16_t*, int) = nullptr;
HRESULT (*GetThemeBool)(HTHEME, int, int, int, BOOL*) = nullptr;
HRESULT (*GetThemeInt)(HTHEME, int, int, int, int*) = nullptr;
HRESULT (*GetThemeEnumValue)(HTHEME, int, int, int, int*) = nullptr;
HRESULT (*GetThemeFilename)(HTHEME, int, int, int, char16_t*, int) = nullptr;
HRESULT (*GetThemePosition)(HTHEME, int, int, int, POINT*) = nullptr;
HRESULT (*GetThemeFont)(HTHEME, HDC, int, int, int, LOGFONTW*) = nullptr;
HRESULT (*GetThemeRect)(HTHEME, int, int, int, RECT*) = nullptr;
HRESULT (*GetThemeMargins)(HTHEME, HDC, int, int, int, const RECT*, MARGINS*) = nullptr;
HRESULT (*GetThemeIntList)(HTHEME, int, int, int, INTLIST*) = nullptr;
HRESULT (*GetThemePropertyOrigin)(HTHEME, int, int, int, PROPERTYORIGIN*) = nullptr;
HRESULT (*SetWindowTheme)(HWND, const char16_t*, const char16_t*) = nullptr;
COLORREF (*GetThemeSysColor)(HTHEME, int) = nullptr;
HBRUSH (*GetThemeSysColorBrush)(HTHEME, int) = nullptr;
int (*GetThemeSysSize)(HTHEME, int) = nullptr;
BOOL (*GetThemeSysBool)(HTHEME, int) = nullptr;
HRESULT (*GetThemeSysFont)(HTHEME, int, LOGFONTW*) = nullptr;
HRESULT (*GetThemeSysString)(HTHEME, int, char16_t*, int) = nullptr;
HRESULT (*GetThemeSysInt)(HTHEME, int, int*) = nullptr;
BOOL (*IsAppThemed)() = nullptr;
HTHEME (*GetWindowTheme)(HWND) = nullptr;
HRESULT (*EnableThemeDialogTexture)(HWND, DWORD) = nullptr;
BOOL (*IsThemeDialogTextureEnabled)(HWND) = nullptr;
DWORD (*GetThemeAppProperties)() = nullptr;
void (*SetThemeAppProperties)(DWORD) = nullptr;
HRESULT (*GetThemeDocumentationProperty)(const char16_t*, const char16_t*, char16_t*, int) = nullptr;
HRESULT (*GetCurrentThemeName)(char16_t*, int, char16_t*, int, char16_t*, int) = nullptr;

namespace {

// Visits every entry point in binding order with its exported name and its variable.
template <typename Visitor> void ForEachEntry(Visitor&& Visit) {
    // Bind, Unbind and BoundCount all walk this one list, so a new entry point needs only its
    // variable and a line here. The variables have different function types, so visitors must be
    // generic, and Bind and Unbind take them by reference to assign them.
    Visit("IsThemeActive", IsThemeActive);
    Visit("EnableTheming", EnableTheming);
    Visit("OpenThemeData", OpenThemeData);
    Visit("CloseThemeData", CloseThemeData);
    Visit("DrawThemeParentBackground", DrawThemeParentBackground);
    Visit("DrawThemeBackground", DrawThemeBackground);
    Visit("DrawThemeText", DrawThemeText);
    Visit("GetThemeBackgroundContentRect", GetThemeBackgroundContentRect);
    Visit("GetThemeBackgroundExtent", GetThemeBackgroundExtent);
    Visit("GetThemePartSize", GetThemePartSize);
    Visit("GetThemeTextExtent", GetThemeTextExtent);
    Visit("GetThemeTextMetrics", GetThemeTextMetrics);
    Visit("GetThemeBackgroundRegion", GetThemeBackgroundRegion);
    Visit("HitTestThemeBackground", HitTestThemeBackground);
    Visit("DrawThemeEdge", DrawThemeEdge);
    Visit("DrawThemeIcon", DrawThemeIcon);
    Visit("IsThemePartDefined", IsThemePartDefined);
    Visit("IsThemeBackgroundPartiallyTransparent", IsThemeBackgroundPartiallyTransparent);
    Visit("GetThemeColor", GetThemeColor);
    Visit("GetThemeMetric", GetThemeMetric);
    Visit("GetThemeString", GetThemeString);
    Visit("GetThemeBool", GetThemeBool);
    Visit("GetThemeInt", GetThemeInt);
    Visit("GetThemeEnumValue", GetThemeEnumValue);
    // The lookup by name is case-sensitive, so the variable's own spelling would find nothing and
    // leave the pointer null.
    Visit("GetThemeFileName", GetThemeFilename); // the one variable spelt unlike its entry point
    Visit("GetThemePosition", GetThemePosition);
    Visit("GetThemeFont", GetThemeFont);
    Visit("GetThemeRect", GetThemeRect);
    Visit("GetThemeMargins", GetThemeMargins);
    Visit("GetThemeIntList", GetThemeIntList);
    Visit("GetThemePropertyOrigin", GetThemePropertyOrigin);
    Visit("SetWindowTheme", SetWindowTheme);
    Visit("GetThemeSysColor", GetThemeSysColor);
    Visit("GetThemeSysColorBrush", GetThemeSysColorBrush);
    Visit("GetThemeSysSize", GetThemeSysSize);
    Visit("GetThemeSysBool", GetThemeSysBool);
    Visit("GetThemeSysFont", GetThemeSysFont);
    Visit("GetThemeSysString", GetThemeSysString);
    Visit("GetThemeSysInt", GetThemeSysInt);
    Visit("IsAppThemed", IsAppThemed);
    Visit("GetWindowTheme", GetWindowTheme);
    Visit("EnableThemeDialogTexture", EnableThemeDialogTexture);
    Visit("IsThemeDialogTextureEnabled", IsThemeDialogTextureEnabled);
    Visit("GetThemeAppProperties", GetThemeAppProperties);
    Visit("SetThemeAppProperties", SetThemeAppProperties);
    Visit("GetThemeDocumentationProperty", GetThemeDocumentationProperty);
    Visit("GetCurrentThemeName", GetCurrentThemeName);
}

// Theme data opened without a window for the length of one call.
class TTempTheme {
public:
    // Holds null when themes are unavailable or the library has no data for the class list. The
    // helpers below turn either case into E_NOTIMPL.
    explicit TTempTheme(const char16_t* ClassList)
        : FTheme(ThemesAvailable && OpenThemeData != nullptr ? OpenThemeData(nullptr, ClassList) : nullptr) {}
    // Runs after the helper's return value has been computed, so the handle is still open during
    // the library call and is closed on each way out.
    ~TTempTheme() {
        if (FTheme != nullptr && CloseThemeData != nullptr) CloseThemeData(FTheme);
    }
    // A copy would close the same handle a second time.
    TTempTheme(const TTempTheme&) = delete;
    TTempTheme& operator=(const TTempTheme&) = delete;
    HTHEME Get() const { return FTheme; }

private:
    HTHEME FTheme;
};

// Binding at start-up; the flags drop again when the program ends. The library stays loaded.
struct TUnitLife {
    // Runs during static initialisation, so the platform and version values must already be set by
    // then. With a platform of 0, for example, Bind returns early and everything stays null.
    TUnitLife() {
        Internal::Bind(Cltools::Internal::PlatformId, Cltools::Internal::MajorVersion,
                       Cltools::Internal::MinorVersion, "uxtheme.dll");
    }
    // Code that runs later in shutdown sees the flag down and makes no more theme calls;
    // CloseControlTheme then only clears the handle. The pointers keep their values.
    ~TUnitLife() {
        ThemesAvailable = false;
        QueryThemeData = false;
    }
} UnitLife;

} // namespace

namespace Internal {

void Bind(uint32_t PlatformId, uint32_t Major, uint32_t Minor, const char* LibraryName) {
    // Platform 2 is the NT family and 5.1 is Windows XP, the first with visual styles. So 5.0 is
    // refused, 5.1 passes on the minor number, and 6.0 passes on the major number alone.
    bool xpOrLater = PlatformId == 2 && (Major > 5 || (Major == 5 && Minor >= 1));
    if (!xpOrLater) return;
    HMODULE lib = Windows::LoadLibrary(LibraryName);
    // Returning here leaves the flags and pointers as they were, which at start-up means false and
    // null.
    if (lib == nullptr) return;
    // The auto*& parameter deduces each variable's own function-pointer type, and removing the
    // reference from it gives the type to cast to. An export the library lacks is stored as null,
    // replacing whatever an earlier Bind left.
    ForEachEntry([lib](const char* Name, auto*& Variable) {
        Variable =
            reinterpret_cast<std::remove_reference_t<decltype(Variable)>>(Windows::GetProcAddress(lib, Name));
    });
    ThemesAvailable = true;
    QueryThemeData = false;
    if (OpenThemeData != nullptr) {
        // The probe needs no window and is closed at once; only whether it opened matters. A
        // loaded library that offers no data for this class leaves ThemesAvailable true and
        // QueryThemeData false.
        if (HTHEME probe = OpenThemeData(nullptr, u"WINDOW")) {
            QueryThemeData = true;
            if (CloseThemeData != nullptr) CloseThemeData(probe);
        }
    }
}

// Returns to the state before binding without releasing the library, so Bind can be called again.
void Unbind() {
    ForEachEntry([](const char*, auto*& Variable) { Variable = nullptr; });
    ThemesAvailable = false;
    QueryThemeData = false;
}

int BoundCount() {
    int n = 0;
    // Each comparison adds 0 or 1, so the result runs from 0 to 47, the number of entries visited.
    // A lower number after a successful Bind shows how many exports were missing.
    ForEachEntry([&n](const char*, auto* Variable) { n += Variable != nullptr; });
    return n;
}

} // namespace Internal

HRESULT GetThemePartSizeTo(const char16_t* ClassList, HDC DC, int PartId, int StateId, const RECT* Rect,
                           THEMESIZE SizeKind, SIZE& Size) {
    TTempTheme theme(ClassList);
    // E_NOTIMPL means the library function was never called, and Size is then untouched. Other
    // results are the library's own.
    if (theme.Get() == nullptr || GetThemePartSize == nullptr) return E_NOTIMPL;
    return GetThemePartSize(theme.Get(), DC, PartId, StateId, Rect, SizeKind, &Size);
}

HRESULT DrawThemeTextTo(const char16_t* ClassList, HDC DC, int PartId, int StateId, const char16_t* Text,
                        int CharCount, DWORD TextFlags, DWORD TextFlags2, RECT& Rect) {
    // The class data is opened and closed again for each call, so code that draws often is better
    // served by a handle kept from OpenControlTheme.
    TTempTheme theme(ClassList);
    if (theme.Get() == nullptr || DrawThemeText == nullptr) return E_NOTIMPL;
    // Rect goes to the library as a pointer to const, so it is not used to return a measured size.
    return DrawThemeText(theme.Get(), DC, PartId, StateId, Text, CharCount, TextFlags, TextFlags2, &Rect);
}

HRESULT DrawThemeBackgroundTo(const char16_t* ClassList, HDC DC, int PartId, int StateId, const RECT& Rect,
                              const RECT* ClipRect) {
    TTempTheme theme(ClassList);
    if (theme.Get() == nullptr || DrawThemeBackground == nullptr) return E_NOTIMPL;
    // ClipRect is passed on as given, null included, whereas Rect is a reference and so must
    // exist.
    return DrawThemeBackground(theme.Get(), DC, PartId, StateId, &Rect, ClipRect);
}

// Null means the control should draw itself without themes. Any other handle belongs to the
// caller, who gives it back through CloseControlTheme.
HTHEME OpenControlTheme(HWND Wnd, const char16_t* ClassList, bool WhenActive) {
    if (!ThemesAvailable || OpenThemeData == nullptr) return nullptr;
    // With WhenActive set, a missing IsThemeActive counts as inactive. Without it, the library
    // alone decides whether to return a handle.
    if (WhenActive && (IsThemeActive == nullptr || !IsThemeActive())) return nullptr;
    return OpenThemeData(Wnd, ClassList);
}

void CloseControlTheme(HTHEME& Theme) {
    if (ThemesAvailable && CloseThemeData != nullptr && Theme != nullptr) CloseThemeData(Theme);
    // Cleared through the reference even when nothing was closed, so a second call with the same
    // variable does nothing.
    Theme = nullptr;
}

void ThemeFrameChanged(HWND Wnd) {
    // The zero position and size are ignored because of the NOMOVE and NOSIZE flags. The call is
    // made for SWP_FRAMECHANGED, which has the window work out its non-client area again, as the
    // border width can differ between themed and plain drawing.
    Windows::SetWindowPos(Wnd, nullptr, 0, 0, 0, 0,
                          SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
    // Null for both rectangle and region covers the whole window, and RDW_FRAME adds the border to
    // the client area. Painting is only requested here, not forced before the call returns.
    Windows::RedrawWindow(Wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

} // namespace Cluxtheme
