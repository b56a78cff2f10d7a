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
// check themselves; a control marks its own changes through its parts (controlparts.h: its setters,
// its layout step and its event triggers), which call Changing.
//
// A report names the call, what it changes, the control whose setter, event or layout step made it (the
// innermost TAuthorScope, when that is another call) and the window being painted:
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
// Paints running now, nested (a paint may send a paint).
inline int Depth = 0;
void Enter(HWND Wnd, TObject* Control, const char* Kind);
void Leave(HWND Wnd, const char* Kind);
void Report(HWND Target, TObject* Changed, const char* Call);
void PushAuthor(TObject* Control, const char* Call);
void PopAuthor();
void CaretShown(int Delta);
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
// the change ("SetFlat", "OnChange", "layout"). Controls reach it through their parts
// (TControlParts::Changing), the platform's own classes directly.
inline void Changing(TObject* Control, const char* Call) {
    if constexpr (Enabled)
        if (Detail::Depth > 0) Detail::Report(nullptr, Control, Call);
}
// A menu function is about to change a menu (its items, their text, state or look): Call is its name.
inline void ChangingMenu(const char* Call) {
    if constexpr (Enabled)
        if (Detail::Depth > 0) Detail::Report(nullptr, nullptr, Call);
}
// The caret was shown (+1) or hidden (-1): a paint that leaves it otherwise than it found it is
// reported when it ends, as ShowCaret or HideCaret (a paint may hide and show it again).
inline void CaretShown(int Delta) {
    if constexpr (Enabled)
        if (Detail::Depth > 0) Detail::CaretShown(Delta);
}

// A change that Control makes now (a setter, an event it raises, its layout step; Call names it): for
// the length of the scope, a report of a change made meanwhile names Control and Call as its author.
class TAuthorScope {
public:
    TAuthorScope(TObject* Control, const char* Call) {
        if constexpr (Enabled) Detail::PushAuthor(Control, Call);
    }
    ~TAuthorScope() {
        if constexpr (Enabled) Detail::PopAuthor();
    }
    TAuthorScope(const TAuthorScope&) = delete;
    TAuthorScope& operator=(const TAuthorScope&) = delete;
};

// A change Control makes now: marked with Changing, and the author of what it changes meanwhile.
class TChangeScope : public TAuthorScope {
public:
    TChangeScope(TObject* Control, const char* Call) : TAuthorScope(Control, Call) {
        Changing(Control, Call);
    }
};

} // namespace Paintcheck
