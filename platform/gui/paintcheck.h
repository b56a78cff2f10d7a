// Kelvor GUI layer: the checked paint phase.
//
// A paint only draws: it reads the state and the layout of what it paints and writes pixels. While a
// window paints - between BeginPaint and EndPaint, in WM_NCPAINT, WM_ERASEBKGND, WM_PRINT and
// WM_PRINTCLIENT, in the paint of a control into a DC it was handed (a graphic control painted by its
// parent, PaintTo) and in an owner-drawn paint (WM_DRAWITEM, and WM_MEASUREITEM while a menu is tracked)
// - every call that changes what a later paint would see is reported through the one reporting point
// (Controls::ReportException, with an EPaintPhaseError): invalidation, scroll-bar state, window
// position, size, style, text and visibility, menus, timers, the caret (created, moved, or left shown or
// hidden), a control's layout or option state and the raising of a program event. The window functions
// check themselves; a control's changes are marked by its parts (controlparts.h: its setters, its
// layout step and its event triggers).
//
// The marks themselves - the calls that report a change, name its author and begin or end a paint - are
// the platform's: they are declared in paintmarks.h, which only platform/ includes (the layering check
// layering.paint_marks_in_platform holds the rest of the tree to it), and a control reaches them only
// through its parts' routes. What is here only reads or adds to the check.
//
// A report names the call, what it changes, the control whose setter, event or layout step made it (the
// innermost author, when that is another call) and the window being painted:
//     "InvalidateRect of TForm (by SetHue of THSVBox) while TClLabel paints (WM_PAINT): ..."
//     "SetImageIndex of TMenuItem while TPopupMenu's window paints (WM_DRAWITEM): ..."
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
bool Running();
} // namespace Detail

// Whether a paint runs now (always false without the check).
inline bool Painting() {
    if constexpr (Enabled)
        return Detail::Running();
    else
        return false;
}

// A paint of Wnd (or of Control, a graphic control without a window) for the length of the scope; Kind
// names it in reports ("WM_PAINT", "WM_NCPAINT", ...). The platform enters one for every paint message;
// what paints on behalf of another (a menu drawing its items in its owner's paint) enters its own.
class TPaintScope {
public:
    TPaintScope(HWND Wnd, TObject* Control, const char* Kind);
    ~TPaintScope();
    TPaintScope(const TPaintScope&) = delete;
    TPaintScope& operator=(const TPaintScope&) = delete;

private:
    [[maybe_unused]] HWND FWnd;
    [[maybe_unused]] const char* FKind;
};

// The name of a message that paints, for the platform's dispatch to open a TPaintScope; null for any
// other message. WM_PAINT paints here only with a DC to paint on: without one, the paint is what
// BeginPaint starts (the window lays out what it is about to show before it begins). An owner-drawn
// item's paint (WM_DRAWITEM, reflected to the control as CN_DRAWITEM) is a paint of its own.
inline const char* PaintMessageName(UINT Msg, WPARAM WParam) {
    switch (Msg) {
    case WM_PAINT:
        return WParam != 0 ? "WM_PAINT" : nullptr;
    case WM_DRAWITEM:
    case CN_DRAWITEM:
        return "WM_DRAWITEM";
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

} // namespace Paintcheck
