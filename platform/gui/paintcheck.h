// Kelvor GUI layer: the checked paint phase.
//
// A paint only draws: it reads the state and the layout of what it paints and writes pixels. While a
// window paints - between BeginPaint and EndPaint, in WM_NCPAINT, WM_ERASEBKGND, WM_PRINT and
// WM_PRINTCLIENT, and in the paint of a control into a DC it was handed (a graphic control painted by
// its parent, PaintTo) - every call that changes what a later paint would see is reported through the
// one reporting point (Controls::ReportException, with an EPaintPhaseError): invalidation, scroll-bar
// state, window position, size and visibility, the caret, a control's layout or option state and the
// raising of a program event. The window functions check themselves; controls mark their own changes
// with Changing (in their layout step, property setters and event triggers).
//
// The check is compiled in where KELVOR_PAINT_CHECK is defined (the Debug and RelWithDebInfo builds,
// which run the tests); in a Release build every function here is empty and costs nothing.
//
// The few changes a described behaviour needs while painting are allowed by name in one list
// (paintcheck.cpp), each with the behaviour that needs it.
#pragma once

#include "platform/gui/winmsgs.h"
#include "platform/gui/wintypes.h"
#include "platform/rtl/sysutils.h"

class TObject;

// What the paint check reports: a change made while a window painted.
KELVOR_DECLARE_EXCEPTION(EPaintPhaseError, Exception);

namespace Paintcheck {

#ifdef KELVOR_PAINT_CHECK
inline constexpr bool Enabled = true;
#else
inline constexpr bool Enabled = false;
#endif

namespace Detail {
// Paints running now, nested (a paint may send a paint).
inline int Depth = 0;
void Enter(HWND Wnd, TObject* Control, const char* Kind);
void Leave(HWND Wnd, const char* Kind);
void Report(HWND Target, TObject* Changed, const char* Call);
} // namespace Detail

// Whether a paint runs now (always false without the check).
inline bool Painting() {
    if constexpr (Enabled)
        return Detail::Depth > 0;
    else
        return false;
}

// A paint of Wnd (or of Control, a graphic control without a window) for the length of the scope; Kind
// names it in reports ("WM_PAINT", "WM_NCPAINT", ...). Entered by the platform only.
class TPaintScope {
public:
    TPaintScope(HWND Wnd, TObject* Control, const char* Kind) : FWnd(Wnd), FKind(Kind) {
        if constexpr (Enabled) Detail::Enter(Wnd, Control, Kind);
    }
    ~TPaintScope() {
        if constexpr (Enabled) Detail::Leave(FWnd, FKind);
    }
    TPaintScope(const TPaintScope&) = delete;
    TPaintScope& operator=(const TPaintScope&) = delete;

private:
    [[maybe_unused]] HWND FWnd;
    [[maybe_unused]] const char* FKind;
};

// The name of a message that paints, for the platform's dispatch to open a TPaintScope; null for any
// other message. WM_PAINT paints here only with a DC to paint on: without one, the paint is what
// BeginPaint starts (the window may lay out what it is about to show before it begins).
inline const char* PaintMessageName(UINT Msg, WPARAM WParam) {
    switch (Msg) {
    case WM_PAINT:
        return WParam != 0 ? "WM_PAINT" : nullptr;
    case WM_NCPAINT:
        return "WM_NCPAINT";
    case WM_ERASEBKGND:
        return "WM_ERASEBKGND";
    case WM_PRINT:
        return "WM_PRINT";
    case WM_PRINTCLIENT:
        return "WM_PRINTCLIENT";
    default:
        return nullptr;
    }
}

// The paint of a window that BeginPaint started and EndPaint ends (they are no scope of their own).
inline void BeginWindowPaint(HWND Wnd) {
    if constexpr (Enabled) Detail::Enter(Wnd, nullptr, "WM_PAINT");
}
inline void EndWindowPaint(HWND Wnd) {
    if constexpr (Enabled) Detail::Leave(Wnd, "WM_PAINT");
}

// A window function is about to change what a later paint of Target shows; Call is its name.
inline void Changing(HWND Target, const char* Call) {
    if constexpr (Enabled)
        if (Detail::Depth > 0) Detail::Report(Target, nullptr, Call);
}
// A control is about to change its layout or option state, or to raise a program event; Call names
// the change ("SetFlat", "OnChange", "layout").
inline void Changing(TObject* Control, const char* Call) {
    if constexpr (Enabled)
        if (Detail::Depth > 0) Detail::Report(nullptr, Control, Call);
}

} // namespace Paintcheck
