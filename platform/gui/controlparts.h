// Kelvor GUI layer: the parts a control holds. A control keeps its fields in named structs by concern -
// Options (what its published properties choose), State (what the program and the user change: values,
// selection, view position, mouse), Layout (what its layout step measured) and Events (the handlers a
// program assigned) - and holds them in one TControlParts, which is how every control keeps the rules:
//
//   - Setters change state through Set: it returns at once on an unchanged value, otherwise marks the
//     paint check with the control and the setter's name (a paint that reaches a setter is reported,
//     naming both), stores, schedules the layout and invalidates the control (or only its frame, for a
//     change of the border). Changed does the same for a change that is not one field.
//   - Events are raised through Fire, which marks the event the same way before the handler runs.
//     After Fire, re-check whatever the control held: a handler may have freed it.
//   - One layout step: the control overrides TControl::LayOutUpdateArea to call its EnsureLayout, which
//     returns at once when LayoutDue() is false and nothing it measures from changed, and otherwise
//     begins with LayingOut() (marked "layout") and writes Layout. The platform runs LayOutUpdateArea
//     before every paint (before BeginPaint, before a parent paints a graphic control, before PaintTo
//     and WM_PRINT); hit testing, caret placement and scrolling call EnsureLayout first as well. Paint
//     never calls it.
//   - Paint only draws: it reads the parts (painters and hit testers take them by const reference) and
//     writes pixels. ControlTest::PaintKeepsParts (tests/support/controltest.h) checks it for every
//     control by comparing Snapshot() before and after a paint with ==; every part has its operator==
//     defaulted (events compare by TEventSlot's assignment serial), so no field is left out.
//   - Nothing else in a control calls Paintcheck::Changing: Changing() here is the one call site.
//   - What only the frame shows (border, flat look) changes with pcFrame and is drawn in WM_NCPAINT or
//     WM_PAINT; no control draws through a window or client DC outside its paint. A setter draws
//     nothing inside its call: ControlTest::DrawnByTheLoopOnly checks it (PixelsDrawnBy counts).
//   - Pictures and measures the control asks its program for are asked in the layout step and kept in
//     Layout, never asked in the paint. Positions the user owns (caret, selection) are kept in State as
//     positions in the data, never as display coordinates.
//   - Parts are the control's own: another class reads them through const getters (GetParts()), never
//     through friendship.
//   - Something that is no control of its own holds the parts the same way: a piece drawn inside
//     another control (a tree's cell control) is built with the repaint that shows its changes (its
//     cell's), a component that draws nothing (an editor's bookkeeping, a dialog's state) with none.
//     Its setters and events are marked and named as its own, as a control's are.
//
// A control (the histogram, HSV and ruler boxes in imaging/views are whole models):
//
//     struct TDialOptions {
//         int32_t Max = 100;
//         bool operator==(const TDialOptions&) const = default;
//     };
//     struct TDialState { ... };   // Value; TDialLayout: Width, Tip
//     struct TDialEvents {
//         TEventSlot<TNotifyEvent> OnChange;
//         bool operator==(const TDialEvents&) const = default;
//     };
//     using TDialParts = TControlParts<TDialOptions, TDialState, TDialLayout, TDialEvents>;
//     TDialParts FParts{this};                              // the member, in the control
//
//     void TDial::SetMax(int32_t V) { FParts.Set(FParts.Options.Max, V, "SetMax"); }
//     void TDial::SetValue(int32_t V) {
//         if (!FParts.Set(FParts.State.Value, V, "SetValue")) return;
//         FParts.Fire(FParts.Events.OnChange, "OnChange", this);
//     }
//     void TDial::LayOutUpdateArea(const TRect&) { EnsureLayout(); }
//     void TDial::EnsureLayout() {
//         if (!FParts.LayoutDue() && FParts.Layout.Width == GetWidth()) return;
//         FParts.LayingOut();
//         FParts.Layout.Width = GetWidth();                 // the only place Layout changes
//     }
//     void TDial::Paint() { DrawDial(GetCanvas(), FParts.Options, FParts.State, FParts.Layout); }
//
// and its read-only test, in every visual state that matters:
//
//     EXPECT_TRUE(ControlTest::PaintKeepsParts(Dial, Dial->GetParts()));
#pragma once

#include "platform/gui/controls.h"
#include "platform/gui/paintcheck.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

// A part a control does not have.
struct TNoPart {
    bool operator==(const TNoPart&) const = default;
};

namespace Controlparts {
// The serial of the last handler assignment of any event slot.
inline uint64_t LastAssignment = 0;
} // namespace Controlparts

// One event of an Events part: the handler a program assigned (TNotifyEvent and the like) and the serial
// of that assignment. Handlers have no ==: two copies of a slot are equal when no assignment came
// between them, which is what a snapshot taken before and after a paint asks.
template <typename TEvent> class TEventSlot {
public:
    TEventSlot() = default;
    TEventSlot& operator=(TEvent Handler) {
        FHandler = std::move(Handler);
        FSerial = ++Controlparts::LastAssignment;
        return *this;
    }
    const TEvent& Get() const { return FHandler; }
    explicit operator bool() const { return static_cast<bool>(FHandler); }
    bool operator==(const TEventSlot& Other) const { return FSerial == Other.FSerial; }

private:
    TEvent FHandler;
    uint64_t FSerial = 0;
};

// What a change asks for after it is stored.
enum TPartChange : uint8_t {
    pcLayout, // the layout is due and the control is invalidated (most changes)
    pcPaint,  // the control is invalidated; its layout step finds by itself what it must redo, if any
    pcFrame,  // only the window's frame is drawn again (a change of the border's look)
    pcNone    // stored and marked only: the caller schedules what follows (as an Update of its own)
};

// A copy of a control's parts, compared with ==; Difference names the parts that differ.
template <typename TOptions, typename TState, typename TLayout, typename TEvents> struct TPartsSnapshot {
    TOptions Options;
    TState State;
    TLayout Layout;
    TEvents Events;
    bool LayoutDue = true;
    bool operator==(const TPartsSnapshot&) const = default;

    std::string Difference(const TPartsSnapshot& Other) const {
        std::string d;
        auto note = [&d](bool Same, const char* Name) {
            if (Same) return;
            if (!d.empty()) d += ", ";
            d += Name;
        };
        note(Options == Other.Options, "Options");
        note(State == Other.State, "State");
        note(Layout == Other.Layout, "Layout");
        note(Events == Other.Events, "Events");
        note(LayoutDue == Other.LayoutDue, "the layout's due flag");
        return d;
    }
};

template <typename TOptions, typename TState = TNoPart, typename TLayout = TNoPart,
          typename TEvents = TNoPart>
class TControlParts {
public:
    using TSnapshot = TPartsSnapshot<TOptions, TState, TLayout, TEvents>;

    explicit TControlParts(TControl* Owner) : FAuthor(Owner), FOwner(Owner) {}
    // The parts of Author, which is drawn by another control or draws nothing: a change that is due
    // to be shown runs Repaint (none: nothing to show), and a change of the frame does the same.
    TControlParts(TObject* Author, std::function<void()> Repaint)
        : FAuthor(Author), FRepaint(std::move(Repaint)) {}
    TControlParts(const TControlParts&) = delete;
    TControlParts& operator=(const TControlParts&) = delete;

    // The parts. Options, State and Events change through Set (or after Changing/Changed), Layout only in
    // the layout step after LayingOut.
    [[no_unique_address]] TOptions Options;
    [[no_unique_address]] TState State;
    [[no_unique_address]] TLayout Layout;
    [[no_unique_address]] TEvents Events;

    // Field := Value unless it holds Value already; true when it changed. What names the change in a
    // report ("SetHue").
    template <typename T, typename V>
    bool Set(T& Field, V&& Value, const char* What, TPartChange Change = pcLayout) {
        if (Field == Value) return false;
        const Paintcheck::TChangeScope change(FAuthor, What);
        Field = std::forward<V>(Value);
        Apply(Change);
        return true;
    }
    // A change made by the caller that is not one field (or that is made however it compares).
    void Changed(const char* What, TPartChange Change = pcLayout) {
        const Paintcheck::TChangeScope change(FAuthor, What);
        Apply(Change);
    }
    // Marks a change about to be made with the paint check. With TChangeScope (in Set, Changed and
    // Fire), the control's only call of the check.
    void Changing(const char* What) const { Paintcheck::Changing(FAuthor, What); }

    // Raises an event: marked as What ("OnChange") before the handler runs, and named as the author of
    // what the handler changes. After it, re-check what the control held.
    template <typename TEvent, typename... A>
    void Fire(const TEventSlot<TEvent>& Slot, const char* What, A&&... Args) {
        const Paintcheck::TChangeScope change(FAuthor, What);
        if (!Slot) return;
        // A handler may assign the event again: the one that runs is the one assigned now.
        const TEvent handler = Slot.Get();
        handler(std::forward<A>(Args)...);
    }

    // Raises an event that is no slot of the Events part (a click that the owner's action may run
    // instead of its handler): marked and named as Fire marks it while Run runs.
    template <typename TRun> void Raise(const char* What, TRun&& Run) {
        const Paintcheck::TChangeScope change(FAuthor, What);
        std::forward<TRun>(Run)();
    }

    // The layout must run again before what the control shows or hits is read.
    bool LayoutDue() const { return FLayoutDue; }
    void ScheduleLayout() { FLayoutDue = true; }
    // The layout step begins: marked "layout" (a layout inside a paint is reported), no longer due.
    void LayingOut() {
        Changing("layout");
        FLayoutDue = false;
    }

    TSnapshot Snapshot() const { return TSnapshot{Options, State, Layout, Events, FLayoutDue}; }

private:
    void Apply(TPartChange Change) {
        switch (Change) {
        case pcLayout:
            FLayoutDue = true;
            Show();
            break;
        case pcPaint:
            Show();
            break;
        case pcFrame:
            if (FOwner == nullptr)
                Show();
            else
                InvalidateFrame();
            break;
        case pcNone:
            break;
        }
    }
    void Show() {
        if (FOwner != nullptr)
            FOwner->Invalidate();
        else if (FRepaint)
            FRepaint();
    }
    void InvalidateFrame() {
        auto* window = dynamic_cast<TWinControl*>(FOwner);
        if (window == nullptr) {
            FOwner->Invalidate();
            return;
        }
        if (!window->HandleAllocated()) return;
        // An empty client region: the frame alone is drawn again.
        HRGN none = Windows::CreateRectRgn(0, 0, 0, 0);
        Windows::RedrawWindow(window->GetHandle(), nullptr, none, RDW_INVALIDATE | RDW_FRAME);
        Windows::DeleteObject(none);
    }

    // The one whose changes are marked and named; the control that is invalidated (nil for a part
    // built with a Repaint).
    TObject* FAuthor;
    TControl* FOwner = nullptr;
    std::function<void()> FRepaint;
    bool FLayoutDue = true;
};
