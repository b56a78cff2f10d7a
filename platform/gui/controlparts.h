// Kelvor GUI layer: the parts a control holds, and the rule book of every control. A control keeps its
// fields in named structs by concern - Options (what its published properties choose), State (what the
// program and the user change: values, selection, view position, mouse), Layout (what its layout step
// measured) and Events (the handlers a program assigned) - and holds them in one TControlParts. The parts
// are read as FParts.Options().X and written only through the parts' own routes, each of which marks the
// change with the paint check (a paint that reaches it is reported naming the control and the change).
// The compiler holds a control to it:
//   - Options(), State(), Layout() and Events() return const references, so a direct write
//     (FParts.State().X = V, ++, a non-const reference or pointer into a part, a TFlagScope on a field,
//     a part handed to a function that writes it) does not compile;
//   - Set and Hold write a field they select in their own parts (KELVOR_PART below): a field of other
//     parts, or of Layout, handed to them does not compile;
//   - the function Mutate runs hands back no reference or pointer into the writable parts it was given
//     (only nothing, a flag, a number or a component it points to);
//   - the paint check's marks are the platform's (platform/gui/paintmarks.h, which no file outside
//     platform/ includes: the layering check layering.paint_marks_in_platform), so no control marks a
//     change, names an author or leaves a paint by hand: a control reaches the marks only through the
//     platform, its parts' routes and the window functions and platform classes it calls, which mark
//     their own changes.
// Writable views come only from the routes, each to a function the control gives them: Mutate's parts
// to its function, LayingOut's Layout to the layout step, and the writable parts to the selector given
// to Set or Hold, which is to return the field it selects and do nothing else. The partswrite check
// (tests/platform/gui/partswrite) compiles a file whose writes around the routes must each fail, and
// only those. What the compiler cannot see is a const_cast, a selector written out that writes a field
// or keeps a pointer as it selects, and a writable view a function stores outside itself (a pointer into
// Mutate's parts assigned to a captured variable, LayingOut's Layout kept past the step); no control
// does any of these, and PaintKeepsParts (below) finds a paint that writes a part so.
//
//   - Set(KELVOR_PART(Options.X), V, "SetX", Change): the field Options().X of these parts; returns at
//     once on an unchanged value, otherwise marks, stores, and applies Change: pcLayout schedules the
//     layout and invalidates the control, pcPaint only invalidates, pcFrame draws the frame again (a
//     change of the border), pcNone does nothing more (a behaviour flag that draws nothing). An event's
//     handler is set the same way: Set(KELVOR_PART(Events.OnChange), V, "SetOnChange"). A field chosen
//     at run time is selected by a selector written out: [&](auto& p) -> auto& { return p.State.A; }.
//   - Mutate("What", Change, [&](auto& p) { p.State.A = ...; p.State.B = ...; }): a change of more than
//     one field, or of what the control holds beside its parts (a picture, a list): marked before it
//     runs, so that what it invalidates and raises meanwhile is reported as its ("by What of TClass"),
//     then Change is applied; a function returning false changed nothing. MutateAs names another author
//     (an item written through its control's parts).
//   - A setter whose change shows through calls of its own (RequestChanges, Invalidate) is to make them
//     inside its marked change, so that each is named after it: Set(KELVOR_PART(Options.X), V, "SetX",
//     [&] { RequestChanges(...); }) runs the function after storing, or a Mutate covers the whole change.
//     The tests of the tree, the edit, the scroll box, the popup buttons and the thumbnail view check it
//     for the setters they list (ControlTest::WindowCallsNamed). Not every setter keeps to it yet: some of
//     the list and combo boxes, the advanced edit, memo and list box, the button control and the image
//     view still make their calls after a Set with pcNone has returned, outside the change, and the
//     paint check reports those calls naming no setter.
//   - Changed("What", Change) marks and applies a change made some other way; Hold(KELVOR_PART(State.F),
//     V, "What") sets a flag for the length of a scope.
//   - Events are raised through Fire (or Raise), which marks the event the same way before the handler
//     runs. After it, re-check whatever the control held: a handler may have freed it.
//   - One layout step: the control overrides TControl::LayOutUpdateArea to call its EnsureLayout, which
//     returns at once when LayoutDue() is false and nothing it measures from changed, and otherwise
//     begins with LayingOut() (marked "layout"), which hands it the Layout to write: the only writer of
//     Layout. "Layout due" is LayoutDue() and nothing else: ScheduleLayout() (and every change with
//     pcLayout) makes the next step run. The platform runs LayOutUpdateArea before every paint (before
//     BeginPaint, before a parent paints a graphic control, before PaintTo and WM_PRINT), and a menu's
//     (TMenu::LayOutUpdateArea) before a menu bar or a pop-up menu paints and before owner-drawn items
//     are measured; hit testing, caret placement and scrolling call EnsureLayout first as well. Paint
//     never calls it: a layout step that runs in a paint all the same is reported ("layout").
//   - Paint only draws: it reads the parts (painters and hit testers take them by const reference) and
//     writes pixels. ControlTest::PaintKeepsParts (tests/support/controltest.h) checks it for every
//     control by comparing Snapshot() before and after a paint with ==; every part has its operator==
//     defaulted (events compare by TEventSlot's assignment serial), so no field is left out.
//   - No control calls the paint check's marks itself: the routes above are their only callers outside
//     platform/.
//   - What only the frame shows (border, flat look) changes with pcFrame and is drawn in WM_NCPAINT or
//     WM_PAINT; no control draws through a window or client DC outside its paint. A setter draws
//     nothing inside its call: ControlTest::DrawnByTheLoopOnly checks it (PixelsDrawnBy counts).
//   - Pictures and measures the control asks its program for are asked in the layout step and kept in
//     Layout, never asked in the paint. Positions the user owns (caret, selection) are kept in State as
//     positions in the data, never as display coordinates.
//   - Parts are the control's own: another class reads them through const getters (GetParts()), never
//     through friendship. A writable reference into the parts lives only as long as the route that
//     handed it out (Mutate's function, the layout step); no control keeps one in a member. What holds a
//     reference to a part past one call (a painter, for the length of its paint) holds a const one.
//   - Something that is no control of its own may hold parts too, built with the repaint that shows its
//     changes: the tree's cell controls and cell styles (their cell's), the menus' items (their menu's
//     next layout step), the thumbnail view's captions (their cell's); the header's sections are built
//     with none (they repaint their header themselves), and so is a component that draws nothing (an
//     editor's bookkeeping, a dialog's state). Its setters and events are then marked and named as its
//     own, as a control's are. A tree's item holds no parts: it changes through its tree's (MutateAs),
//     named as the item's. Some pieces drawn inside a control hold neither and mark nothing of their own:
//     the buttons' glyph engine and the image view's layers keep plain fields, and the scroll bar styles
//     a control publishes hand each value to their bar's setter, marked as the bar's.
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
//     void TDial::SetMax(int32_t V) { FParts.Set(KELVOR_PART(Options.Max), V, "SetMax"); }
//     void TDial::SetValue(int32_t V) {
//         if (!FParts.Set(KELVOR_PART(State.Value), V, "SetValue")) return;
//         FParts.Fire(FParts.Events().OnChange, "OnChange", this);
//     }
//     void TDial::SetOnChange(TNotifyEvent V) {
//         FParts.Set(KELVOR_PART(Events.OnChange), std::move(V), "SetOnChange");
//     }
//     void TDial::LayOutUpdateArea(const TRect&) { EnsureLayout(); }
//     void TDial::EnsureLayout() {
//         if (!FParts.LayoutDue() && FParts.Layout().Width == GetWidth()) return;
//         TDialLayout& layout = FParts.LayingOut();
//         layout.Width = GetWidth();                        // the only place Layout changes
//     }
//     void TDial::Paint() { DrawDial(GetCanvas(), FParts.Options(), FParts.State(), FParts.Layout()); }
//
// and its read-only test, in every visual state that matters:
//
//     EXPECT_TRUE(ControlTest::PaintKeepsParts(Dial, Dial->GetParts()));
#pragma once

#include "platform/gui/controls.h"
#include "platform/gui/paintcheck.h"

#include "platform/rtl/classes.h"
#include "platform/rtl/scopeguard.h"

#include <concepts>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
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
    using THandler = TEvent;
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

// The parts as a control writes them: handed to the function that Mutate runs, inside the marked
// change. Layout is not among them: only the layout step writes it (LayingOut).
template <typename TOptions, typename TState, typename TEvents> struct TWritableParts {
    TOptions& Options;
    TState& State;
    TEvents& Events;
};

namespace Controlparts {
template <typename T> inline constexpr bool IsEventSlot = false;
template <typename TEvent> inline constexpr bool IsEventSlot<TEventSlot<TEvent>> = true;

// The field that a selector selects in the writable parts TWritable.
template <typename TSelect, typename TWritable>
using TSelected = std::remove_reference_t<std::invoke_result_t<TSelect&, TWritable&>>;
// A selector of a field of the parts whose writable parts are TWritable: applied to them, it answers a
// writable field. One that answers anything else (a field read through other parts, which is const)
// selects no field of theirs.
template <typename TSelect, typename TWritable>
concept FieldOf = std::is_invocable_v<TSelect&, TWritable&> &&
    std::is_lvalue_reference_v<std::invoke_result_t<TSelect&, TWritable&>> &&
    !std::is_const_v<TSelected<TSelect, TWritable>>;
template <typename TSelect, typename TWritable>
concept ValueFieldOf = FieldOf<TSelect, TWritable> && !IsEventSlot<TSelected<TSelect, TWritable>>;
template <typename TSelect, typename TWritable>
concept EventFieldOf = FieldOf<TSelect, TWritable> && IsEventSlot<TSelected<TSelect, TWritable>>;

// What a function run by Mutate may hand back: nothing, a flag, a number, or a component or item it
// points to - never a reference or a pointer into the writable parts it was handed, and no class that
// could hold one (a struct of references, a tuple, a span).
template <typename R>
concept KeepsNoPart = std::is_void_v<R> || std::is_arithmetic_v<R> || std::is_enum_v<R> ||
    (std::is_pointer_v<R>&& std::is_base_of_v<TObject, std::remove_cv_t<std::remove_pointer_t<R>>>);
// A function Mutate runs: it takes the writable parts TWritable, or nothing, and keeps no part.
template <typename TFn, typename TWritable>
concept MutationOf = (std::is_invocable_v<TFn&, TWritable&> &&
                      KeepsNoPart<std::invoke_result_t<TFn&, TWritable&>>) ||
                     (std::is_invocable_v<TFn&> && KeepsNoPart<std::invoke_result_t<TFn&>>);
} // namespace Controlparts

// A field of a control's own parts, named by its path in them as it is read: the selector that Set and
// Hold apply to the parts they belong to. FParts.Set(KELVOR_PART(Options.Look.Color), V, "SetColor")
// sets FParts.Options().Look.Color. Only Options, State and Events are reachable (not Layout), and
// only through the parts the selector is handed.
#define KELVOR_PART(...)                                                                                     \
    [&](auto& Parts_) -> auto& {                                                                             \
        return Parts_.__VA_ARGS__;                                                                           \
    }

template <typename TOptions, typename TState, typename TLayout, typename TEvents> class TControlParts;

// The paint check's mark (paintcheck.h) as the parts' routes make it: the marks are the platform's, and
// a control reaches them only through the routes of its parts.
class TPartsMark {
    template <typename TOptions, typename TState, typename TLayout, typename TEvents>
    friend class TControlParts;

    // The change What of Author is about to be made: reported when a window paints.
    static void Changing(TObject* Author, const char* What) {
        if constexpr (Paintcheck::Enabled) Mark(Author, What);
    }
    // A change that Author makes now, for the length of the scope: marked, and the author of what is
    // changed meanwhile.
    class TChange {
    public:
        TChange(TObject* Author, const char* What) {
            if constexpr (Paintcheck::Enabled) {
                BeginAuthor(Author, What);
                Mark(Author, What);
            }
        }
        ~TChange() {
            if constexpr (Paintcheck::Enabled) EndAuthor();
        }
        TChange(const TChange&) = delete;
        TChange& operator=(const TChange&) = delete;
    };

    // The paint check's own marks (controlparts.cpp).
    static void Mark(TObject* Author, const char* What);
    static void BeginAuthor(TObject* Author, const char* What);
    static void EndAuthor();
};

template <typename TOptions, typename TState = TNoPart, typename TLayout = TNoPart,
          typename TEvents = TNoPart>
class TControlParts {
    // The parts' storage; read through Options, State, Layout and Events, written through the routes
    // below.
    [[no_unique_address]] TOptions FOptions;
    [[no_unique_address]] TState FState;
    [[no_unique_address]] TLayout FLayout;
    [[no_unique_address]] TEvents FEvents;

public:
    using TSnapshot = TPartsSnapshot<TOptions, TState, TLayout, TEvents>;
    using TWritable = TWritableParts<TOptions, TState, TEvents>;

    explicit TControlParts(TControl* Owner) : FAuthor(Owner), FOwner(Owner) {}
    // The parts of Author, which is drawn by another control or draws nothing: a change that is due
    // to be shown runs Repaint (none: nothing to show), and a change of the frame does the same.
    TControlParts(TObject* Author, std::function<void()> Repaint)
        : FAuthor(Author), FRepaint(std::move(Repaint)) {}
    TControlParts(const TControlParts&) = delete;
    TControlParts& operator=(const TControlParts&) = delete;

    // The parts, read as FParts.Options().Max. Options, State and Events change through Set, Mutate or
    // Changed, Layout only in the layout step (through what LayingOut returns). Accessors, not
    // reference members: reading a part costs nothing, in time or in the parts' size.
    const TOptions& Options() const { return FOptions; }
    const TState& State() const { return FState; }
    const TLayout& Layout() const { return FLayout; }
    const TEvents& Events() const { return FEvents; }

    // Field := Value unless it holds Value already; true when it changed. Field is selected in these
    // parts, named by its path in them: Set(KELVOR_PART(Options.Max), V, "SetMax"). What names the
    // change in a report ("SetHue").
    template <Controlparts::ValueFieldOf<TWritable> TSelect, typename V>
    bool Set(TSelect&& Select, V&& Value, const char* What, TPartChange Change = pcLayout) {
        return Set(std::forward<TSelect>(Select), std::forward<V>(Value), What, [&] {
            if (Change != pcNone) Apply(Change);
        });
    }
    // Set for a change that shows through calls of the control's own (RequestChanges, Invalidate, a
    // bracket's close) rather than through a change kind: Then runs after the field is stored, inside the
    // marked change, so that every window call it makes is named after What ("InvalidateRect of TClTree
    // (by SetShowLines of TClTree)"):
    //     FParts.Set(KELVOR_PART(Options.Look.ShowLines), V, "SetShowLines", [&] { RequestChanges(C); });
    template <Controlparts::ValueFieldOf<TWritable> TSelect, typename V, std::invocable TThen>
    bool Set(TSelect&& Select, V&& Value, const char* What, TThen&& Then) {
        TWritable parts = WritableParts();
        auto& field = Select(parts);
        if (field == Value) return false;
        const TPartsMark::TChange change(FAuthor, What);
        field = std::forward<V>(Value);
        std::forward<TThen>(Then)();
        return true;
    }
    // Assigns the handler of an event selected in these parts: Set(KELVOR_PART(Events.OnChange), V,
    // "SetOnChange"). An event has no value to compare: it is always stored; it draws nothing, so
    // nothing follows unless Change asks.
    template <Controlparts::EventFieldOf<TWritable> TSelect, typename V>
    bool Set(TSelect&& Select, V&& Handler, const char* What, TPartChange Change = pcNone) {
        TWritable parts = WritableParts();
        auto& slot = Select(parts);
        const TPartsMark::TChange change(FAuthor, What);
        slot = typename std::remove_reference_t<decltype(slot)>::THandler(std::forward<V>(Handler));
        if (Change != pcNone) Apply(Change);
        return true;
    }
    // A change that is more than one field: marked as What, the author of what Fn does meanwhile (its
    // invalidations and the events it raises are named after What), then Change is applied. Fn takes
    // the writable parts (TWritable: Options, State, Events) or nothing, for a change of what the control
    // holds outside its parts (a picture, a list it owns). When Fn returns a bool, false means nothing
    // changed: nothing is applied, and Mutate returns it; any other result is returned after Change is
    // applied (a function that marks its whole body: return FParts.Mutate("Add", pcNone, [&] { ... });).
    //     FParts.Mutate("SetLines", pcLayout, [&](auto& p) { p.State.Lines = V; p.State.Top = 0; });
    template <Controlparts::MutationOf<TWritable> TFn>
    auto Mutate(const char* What, TPartChange Change, TFn&& Fn) {
        return MutateBy(FAuthor, What, Change, std::forward<TFn>(Fn));
    }
    // Mutate for a change that Author makes through these parts (an item of the control, which holds
    // no parts of its own): marked and named as Author's ("SetText of TClTreeItem").
    template <Controlparts::MutationOf<TWritable> TFn>
    auto MutateAs(TObject* Author, const char* What, TPartChange Change, TFn&& Fn) {
        return MutateBy(Author, What, Change, std::forward<TFn>(Fn));
    }
    // The field selected in these parts holds Value for the length of the returned scope and then what
    // it held before, both set as Set sets them with pcNone (a flag that a member raises while it runs):
    //     const auto held = FParts.Hold(KELVOR_PART(State.ViewChangeHeld), true, "SetZoom");
    template <Controlparts::FieldOf<TWritable> TSelect>
    [[nodiscard]] auto Hold(TSelect&& Select, Controlparts::TSelected<TSelect, TWritable> Value,
                            const char* What) {
        using T = Controlparts::TSelected<TSelect, TWritable>;
        class THeld {
        public:
            THeld(TControlParts& Parts, TSelect&& Select, T Value, const char* What)
                : FParts(Parts), FSelect(std::forward<TSelect>(Select)), FOld(Parts.Read(FSelect)),
                  FWhat(What) {
                FParts.Set(FSelect, std::move(Value), FWhat, pcNone);
            }
            ~THeld() { FParts.Set(FSelect, std::move(FOld), FWhat, pcNone); }
            THeld(const THeld&) = delete;
            THeld& operator=(const THeld&) = delete;

        private:
            TControlParts& FParts;
            std::decay_t<TSelect> FSelect;
            T FOld;
            const char* FWhat;
        };
        return THeld(*this, std::forward<TSelect>(Select), std::move(Value), What);
    }
    // A change made by the caller that is not one field (or that is made however it compares): marked
    // and applied after the change. Mutate, which marks before, is the route for a new change.
    void Changed(const char* What, TPartChange Change = pcLayout) {
        const TPartsMark::TChange change(FAuthor, What);
        if (Change != pcNone) Apply(Change);
    }
    // Raises an event: marked as What ("OnChange") before the handler runs, and named as the author of
    // what the handler changes. After it, re-check what the control held.
    template <typename TEvent, typename... A>
    void Fire(const TEventSlot<TEvent>& Slot, const char* What, A&&... Args) {
        const TPartsMark::TChange change(FAuthor, What);
        if (!Slot) return;
        // A handler may assign the event again: the one that runs is the one assigned now.
        const TEvent handler = Slot.Get();
        handler(std::forward<A>(Args)...);
    }

    // Raises an event that is no slot of the Events part (a click that the owner's action may run
    // instead of its handler): marked and named as Fire marks it while Run runs.
    template <typename TRun> void Raise(const char* What, TRun&& Run) {
        const TPartsMark::TChange change(FAuthor, What);
        std::forward<TRun>(Run)();
    }

    // The layout must run again before what the control shows or hits is read.
    bool LayoutDue() const { return FLayoutDue; }
    void ScheduleLayout() { FLayoutDue = true; }
    // The layout step begins: marked "layout" (a layout inside a paint is reported), no longer due.
    // What it returns is the Layout the step writes.
    TLayout& LayingOut() {
        TPartsMark::Changing(FAuthor, "layout");
        FLayoutDue = false;
        return FLayout;
    }
    // A step that brings only a part of the layout up to date (the lines a hit test reads, not the
    // view): marked as LayingOut marks it; what is due stays due.
    TLayout& LayingOutPart() {
        TPartsMark::Changing(FAuthor, "layout");
        return FLayout;
    }

    TSnapshot Snapshot() const { return TSnapshot{FOptions, FState, FLayout, FEvents, FLayoutDue}; }

private:
    // The parts as Set, Hold and Mutate write them.
    TWritable WritableParts() { return TWritable{FOptions, FState, FEvents}; }
    // What the field Select selects holds now.
    template <typename TSelect> Controlparts::TSelected<TSelect, TWritable> Read(TSelect& Select) {
        TWritable parts = WritableParts();
        return Select(parts);
    }
    template <typename TFn> auto MutateBy(TObject* Author, const char* What, TPartChange Change, TFn&& Fn) {
        const TPartsMark::TChange change(Author, What);
        // Half a change is laid out again all the same.
        const TScopeFail halfDone([this] { FLayoutDue = true; });
        TWritable parts{FOptions, FState, FEvents};
        auto run = [&]() -> decltype(auto) {
            if constexpr (std::is_invocable_v<TFn, TWritable&>)
                return std::forward<TFn>(Fn)(parts);
            else
                return std::forward<TFn>(Fn)();
        };
        using TResult = decltype(run());
        // With pcNone nothing of the control is touched after Fn: a handler that Fn raised may have freed
        // it.
        if constexpr (std::is_void_v<TResult>) {
            run();
            if (Change != pcNone) Apply(Change);
        } else if constexpr (std::is_same_v<TResult, bool>) {
            const bool changed = run();
            if (changed && Change != pcNone) Apply(Change);
            return changed;
        } else {
            TResult result = run();
            if (Change != pcNone) Apply(Change);
            return result;
        }
    }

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
