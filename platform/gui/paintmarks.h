// Kelvor GUI layer: the paint check's marks (paintcheck.h), the platform's alone. The window functions
// call them as they change what a later paint shows, the platform's controls and menus as their setters
// and events run, the platform's dispatch as a paint begins and ends, and the parts' routes
// (controlparts.h) for every control: no file outside platform/ includes this header (the layering check
// layering.paint_marks_in_platform), so a control can neither mark a change by hand nor leave a paint.
#pragma once

#include "platform/gui/paintcheck.h"

#include <utility>

namespace Paintcheck {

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
// the change ("SetFlat", "OnChange", "layout"). Controls reach it through their parts' routes, the
// platform's own classes directly.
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

// A setter of a platform class: Field takes Value as the change What of Control, marked only when the
// value differs (a setter that changes nothing marks nothing).
template <typename TField, typename TValue>
void ChangeField(TObject* Control, TField& Field, TValue&& Value, const char* What) {
    if (Field == Value) return;
    const TChangeScope change(Control, What);
    Field = std::forward<TValue>(Value);
}
// The setter of an event handler, which cannot be compared: marked as What whatever it held.
template <typename TField, typename TValue>
void ChangeHandler(TObject* Control, TField& Field, TValue&& Value, const char* What) {
    const TChangeScope change(Control, What);
    Field = std::forward<TValue>(Value);
}

} // namespace Paintcheck
