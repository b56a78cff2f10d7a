// The parts a control holds: setters return on an unchanged value and otherwise mark, schedule the
// layout and invalidate (or only the frame); events are marked before they run; the platform lays a
// control out before every paint, windowed or graphic, and for a copy (PaintTo); a layout, setter or
// event reached inside a paint is reported naming the control; snapshots of the parts compare with ==.
#include "win_testutil.h"

#include "platform/gui/actnlist.h"
#include "platform/gui/controlparts.h"
#include "platform/gui/gdiguards.h"
#include "platform/gui/menus.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace controlparts_test {

using namespace WinTest;

namespace {

struct TDialOptions {
    TColor Needle = clRed;
    int32_t Max = 100;
    int32_t Border = 0;
    bool operator==(const TDialOptions&) const = default;
};

struct TDialState {
    int32_t Value = 0;
    bool operator==(const TDialState&) const = default;
};

// The needle's column for the size laid out, and how often the layout ran.
struct TDialLayout {
    int32_t Width = -1;
    int32_t Tip = 0;
    int32_t Runs = 0;
    bool operator==(const TDialLayout&) const = default;
};

struct TDialEvents {
    TEventSlot<TNotifyEvent> OnChange;
    bool operator==(const TDialEvents&) const = default;
};

using TDialParts = TControlParts<TDialOptions, TDialState, TDialLayout, TDialEvents>;

// A dial drawn as a needle column: a control built on the parts, windowed (TDial) or graphic
// (TDialShape). LayOutInPaint makes it lay out in its paint instead, as a control must not.
template <typename TBase> class TDialOf : public TBase {
public:
    explicit TDialOf(TComponent* AOwner) : TBase(AOwner) {
        this->FControlStyle.Include(csOpaque);
        this->SetBounds(10, 10, 100, 40);
    }

    void SetMax(int32_t V) { FParts.Set(KELVOR_PART(Options.Max), V, "SetMax"); }
    void SetBorder(int32_t V) { FParts.Set(KELVOR_PART(Options.Border), V, "SetBorder", pcFrame); }
    void SetValue(int32_t V) {
        if (FParts.Set(KELVOR_PART(State.Value), V, "SetValue"))
            FParts.Fire(FParts.Events().OnChange, "OnChange", this);
    }
    // Both at once, as one change: nothing happens when neither differs.
    void SetRange(int32_t Max, int32_t Value) {
        FParts.Mutate("SetRange", pcLayout, [&](auto& p) {
            if (p.Options.Max == Max && p.State.Value == Value) return false;
            p.Options.Max = Max;
            p.State.Value = Value;
            return true;
        });
    }
    void SetOnChange(TNotifyEvent V) {
        FParts.Set(KELVOR_PART(Events.OnChange), std::move(V), "SetOnChange");
    }
    const TDialParts& GetParts() const { return FParts; }

    void EnsureLayout() {
        const int32_t w = this->GetWidth();
        if (!FParts.LayoutDue() && FParts.Layout().Width == w) return;
        TDialLayout& layout = FParts.LayingOut();
        layout.Width = w;
        layout.Tip = FParts.Options().Max > 0 ? FParts.State().Value * (w - 1) / FParts.Options().Max : 0;
        ++layout.Runs;
    }

    bool LayOutInPaint = false;
    // Whether the layout was due when the dial last painted.
    bool DueInPaint = false;
    int Paints = 0;
    std::function<void()> InPaint;

protected:
    void LayOutUpdateArea(const TRect&) override {
        if (!LayOutInPaint) EnsureLayout();
    }
    void Paint() override {
        ++Paints;
        DueInPaint = FParts.LayoutDue();
        if (LayOutInPaint) EnsureLayout();
        TCanvas* c = this->GetCanvas();
        c->GetBrush()->SetColor(clWhite);
        c->FillRect(TRect{0, 0, this->GetWidth(), this->GetHeight()});
        c->GetBrush()->SetColor(FParts.Options().Needle);
        c->FillRect(TRect{FParts.Layout().Tip, 0, FParts.Layout().Tip + 1, this->GetHeight()});
        if (auto run = std::move(InPaint)) {
            InPaint = nullptr;
            run();
        }
    }

private:
    TDialParts FParts{this};
};

class TDial : public TDialOf<TCustomControl> {
public:
    using TDialOf::TDialOf;
    AnsiString ClassName() const override { return "TDial"; }
};

class TDialShape : public TDialOf<TGraphicControl> {
public:
    using TDialOf::TDialOf;
    AnsiString ClassName() const override { return "TDialShape"; }
};

class ControlPartsTest : public ControlTest::ControlOnFormTest<TDial> {
protected:
    ControlPartsTest() : ControlOnFormTest(Types::Bounds(10, 10, 100, 40)) {}
    void SetUp() override {
        ControlOnFormTest::SetUp();
        Shape = Add<TDialShape>(10, 80, 100, 40);
        Show();
    }
    bool Invalid() {
        TRect r;
        return Windows::GetUpdateRect(Control->GetHandle(), &r, false);
    }
    TDialShape* Shape = nullptr;
};

} // namespace

// A setter given the value the part holds does nothing; any other value is stored, schedules the layout
// and invalidates, drawing nothing inside the call; the loop's paint lays out once, before it paints.
TEST_F(ControlPartsTest, SettersReturnOnTheSameValueAndOtherwiseScheduleLayoutAndPaint) {
    struct TCase {
        const char* Name;
        std::function<void()> Change;
        bool Changes;
    };
    const TCase cases[] = {
        {"the same maximum", [this] { Control->SetMax(100); }, false},
        {"the same value", [this] { Control->SetValue(0); }, false},
        {"another maximum", [this] { Control->SetMax(50); }, true},
        {"another value", [this] { Control->SetValue(25); }, true},
        {"the same range", [this] { Control->SetRange(50, 25); }, false},
        {"another range", [this] { Control->SetRange(60, 30); }, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Pump();
        const int runs = Control->GetParts().Layout().Runs;
        EXPECT_EQ(ControlTest::PixelsDrawnBy(Control, c.Change), 0);
        EXPECT_EQ(Control->GetParts().LayoutDue(), c.Changes);
        EXPECT_EQ(Invalid(), c.Changes);
        Pump();
        EXPECT_FALSE(Control->GetParts().LayoutDue());
        EXPECT_FALSE(Control->DueInPaint);
        EXPECT_EQ(Control->GetParts().Layout().Runs, runs + (c.Changes ? 1 : 0));
    }
    // 30 of 60 on a dial 100 wide: the needle in column 49.
    EXPECT_EQ(PixelAt(Control, 49, 5), Rgb(clRed));
    EXPECT_EQ(PixelAt(Control, 48, 5), Rgb(clWhite));
}

// A change of the border draws the frame again and leaves the client area and the layout alone.
TEST_F(ControlPartsTest, ABorderChangeSchedulesTheFrameOnly) {
    Pump();
    EXPECT_TRUE(ControlTest::SchedulesFrame(Control, [this] { Control->SetBorder(1); }));
    EXPECT_FALSE(Control->GetParts().LayoutDue());
    EXPECT_FALSE(Invalid());
}

// An event is raised through the part after the change, with the control as its sender; a handler
// assigned again is a change of the Events part, the same handler kept is none.
TEST_F(ControlPartsTest, EventsAreRaisedAndTheirSlotsCompareByAssignment) {
    std::vector<int32_t> seen;
    Control->SetOnChange(
        [&](TObject* Sender) { seen.push_back(static_cast<TDial*>(Sender)->GetParts().State().Value); });
    Control->SetValue(10);
    Control->SetValue(10);
    Control->SetValue(20);
    EXPECT_EQ(seen, (std::vector<int32_t>{10, 20}));
    Pump();
    const TDialParts::TSnapshot before = Control->GetParts().Snapshot();
    EXPECT_EQ(Control->GetParts().Snapshot(), before);
    Control->SetOnChange(Control->GetParts().Events().OnChange.Get());
    const TDialParts::TSnapshot after = Control->GetParts().Snapshot();
    EXPECT_NE(after, before);
    EXPECT_EQ(before.Difference(after), "Events");
    Control->SetMax(30);
    EXPECT_EQ(after.Difference(Control->GetParts().Snapshot()), "Options, the layout's due flag");
}

// The platform lays a control out before every kind of paint - its window's, its parent's for a
// graphic control, a copy with PaintTo - so that its paint finds the layout current and nothing is
// reported.
TEST_F(ControlPartsTest, ThePlatformLaysOutBeforeEveryPaint) {
    struct TCase {
        const char* Name;
        std::function<void()> Change;
        std::function<void()> Paint;
        std::function<bool()> Due;
        std::function<int()> Paints;
    };
    TBitmap copy;
    copy.SetSize(100, 40);
    const TCase cases[] = {
        {"the window's paint", [this] { Control->SetValue(40); }, [] { Pump(); },
         [this] { return Control->DueInPaint; }, [this] { return Control->Paints; }},
        {"a graphic control's paint by its parent", [this] { Shape->SetValue(40); }, [] { Pump(); },
         [this] { return Shape->DueInPaint; }, [this] { return Shape->Paints; }},
        {"PaintTo", [this] { Control->SetMax(80); },
         [&] { Control->PaintTo(copy.GetCanvas()->GetHandle(), 0, 0); },
         [this] { return Control->DueInPaint; }, [this] { return Control->Paints; }},
        {"a graphic control's Repaint", [this] { Shape->SetMax(80); }, [this] { Shape->Repaint(); },
         [this] { return Shape->DueInPaint; }, [this] { return Shape->Paints; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Pump();
        c.Change();
        const int paints = c.Paints();
        const std::vector<std::string> reports = ControlTest::ReportsDuring(c.Paint);
        EXPECT_GT(c.Paints(), paints);
        EXPECT_FALSE(c.Due());
        EXPECT_EQ(reports, std::vector<std::string>{});
    }
}

// A control that lays out inside its paint, a setter and an event reached inside a paint are reported,
// naming the control and the change; a window call they make names them as its author.
TEST_F(ControlPartsTest, LayoutSettersAndEventsInsideAPaintAreReportedNamingTheControl) {
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    auto* other = Add<TDial>(150, 10, 100, 40);
    other->SetOnChange([](TObject*) {});
    Pump();
    struct TCase {
        const char* Name;
        std::function<void()> Arrange;
        std::vector<std::string> Reports;
    };
    const TCase cases[] = {
        {"a layout in the paint",
         [this] {
             Control->LayOutInPaint = true;
             Control->SetMax(70);
         },
         {"layout of TDial while TDial paints (WM_PAINT)"}},
        {"a graphic control's layout in its paint",
         [this] {
             Shape->LayOutInPaint = true;
             Shape->SetMax(70);
         },
         {"layout of TDialShape while TDialShape paints (WM_PAINT)"}},
        {"a setter",
         [&] { Control->InPaint = [&] { other->SetMax(60); }; },
         {"SetMax of TDial while TDial paints (WM_PAINT)",
          "InvalidateRect of TDial (by SetMax of TDial) while TDial paints (WM_PAINT)"}},
        {"an event",
         [&] { Shape->InPaint = [&] { other->SetValue(5); }; },
         {"SetValue of TDial while TDialShape paints (WM_PAINT)",
          "OnChange of TDial while TDialShape paints (WM_PAINT)"}},
        {"a change of more than one field",
         [&] { Control->InPaint = [&] { other->SetRange(90, 9); }; },
         {"SetRange of TDial while TDial paints (WM_PAINT)",
          "InvalidateRect of TDial (by SetRange of TDial) while TDial paints (WM_PAINT)"}},
        {"an event's handler",
         [&] { Control->InPaint = [&] { other->SetOnChange(nullptr); }; },
         {"SetOnChange of TDial while TDial paints (WM_PAINT)"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Arrange();
        const std::vector<std::string> reports = ControlTest::ReportsDuring([this] {
            Control->Invalidate();
            Shape->Invalidate();
            Pump();
        });
        for (const std::string& expected : c.Reports)
            EXPECT_TRUE(ControlTest::Reported(reports, expected));
        Control->LayOutInPaint = Shape->LayOutInPaint = false;
    }
}

// The setters every control inherits, and the text and font set through Perform or sent to its window,
// are named when a paint reaches them, on a windowed and on a graphic control (the window's own on the
// windowed one); the same value again changes nothing and is not reported.
TEST_F(ControlPartsTest, InheritedSettersInsideAPaintAreReportedByName) {
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    auto* dial = Add<TDial>(150, 10, 100, 40);
    auto* shape = Add<TDialShape>(150, 80, 100, 40);
    auto* box = Add<TDial>(10, 130, 260, 60);
    box->SetControlStyle(box->GetControlStyle() + csAcceptsControls);
    Pump();
    TFont font;
    font.SetSize(20);
    const std::string text = "changed";
    TSizeConstraints limits(nullptr);
    limits.SetMaxWidth(300);
    TPopupMenu* menu = new TPopupMenu(Form);
    TActionList* actions = new TActionList(Form);
    TAction* action = new TAction(Form);
    action->SetActionList(actions);
    auto win = [](TControl* C) { return static_cast<TWinControl*>(C); };
    struct TCase {
        const char* Name;
        std::function<void(TControl*)> Change;
        const char* Call;
        // Only a windowed control has it; a change whatever it holds (a handler, a message, an object's
        // values); the class named when not the control's; what puts the control back after the case.
        bool WindowedOnly = false;
        bool Always = false;
        const char* Of = nullptr;
        std::function<void(TControl*)> Undo = nullptr;
    };
    const TCase cases[] = {
        {"Color", [](TControl* c) { c->SetColor(clLime); }, "SetColor"},
        {"ParentColor", [](TControl* c) { c->SetParentColor(true); }, "SetParentColor"},
        {"Font", [&](TControl* c) { c->SetFont(&font); }, "SetFont", false, true},
        {"a font's own change", [](TControl* c) { c->GetFont()->SetStyle(TFontStyles{fsBold}); }, "SetFont"},
        {"ParentFont", [](TControl* c) { c->SetParentFont(true); }, "SetParentFont"},
        {"Enabled", [](TControl* c) { c->SetEnabled(false); }, "SetEnabled"},
        {"Caption", [](TControl* c) { c->SetCaption("caption"); }, "SetCaption"},
        {"Text", [](TControl* c) { c->SetText("text"); }, "SetText"},
        {"Hint", [](TControl* c) { c->SetHint("hint"); }, "SetHint"},
        {"WM_SETTEXT",
         [&](TControl* c) { c->Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())); },
         "WM_SETTEXT", false, true},
        {"WM_SETFONT",
         [&](TControl* c) { c->Perform(WM_SETFONT, reinterpret_cast<WPARAM>(font.GetHandle()), 0); },
         "WM_SETFONT", false, true},
        {"WM_SETTEXT sent to the window",
         [&](TControl* c) {
             Windows::SendMessage(win(c)->GetHandle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("sent"));
         },
         "WM_SETTEXT", true, true},
        {"WM_SETFONT sent to the window",
         [&](TControl* c) {
             Windows::SendMessage(win(c)->GetHandle(), WM_SETFONT, reinterpret_cast<WPARAM>(font.GetHandle()),
                                  0);
         },
         "WM_SETFONT", true, true},
        {"Left", [](TControl* c) { c->SetLeft(161); }, "SetLeft"},
        {"Top", [](TControl* c) { c->SetTop(33); }, "SetTop"},
        {"Width", [](TControl* c) { c->SetWidth(91); }, "SetWidth"},
        {"Height", [](TControl* c) { c->SetHeight(31); }, "SetHeight"},
        {"BoundsRect", [](TControl* c) { c->SetBoundsRect(Types::Bounds(150, 40, 90, 30)); },
         "SetBoundsRect"},
        {"ClientWidth", [](TControl* c) { c->SetClientWidth(80); }, "SetClientWidth"},
        {"ClientHeight", [](TControl* c) { c->SetClientHeight(20); }, "SetClientHeight"},
        {"Anchors",
         [](TControl* c) {
             c->SetAnchors(TAnchors{akLeft, akTop, akRight});
         },
         "SetAnchors"},
        {"Constraints", [&](TControl* c) { c->SetConstraints(&limits); }, "SetConstraints", false, true},
        {"a limit of the constraints", [](TControl* c) { c->GetConstraints()->SetMinHeight(12); },
         "SetMinHeight", false, false, "TSizeConstraints"},
        {"the constraints' handler", [](TControl* c) { c->GetConstraints()->SetOnChange(nullptr); },
         "SetOnChange", false, true, "TSizeConstraints"},
        {"Align", [](TControl* c) { c->SetAlign(alCustom); }, "SetAlign"},
        {"Parent", [&](TControl* c) { c->SetParent(box); }, "SetParent", false, false, nullptr,
         [&](TControl* c) { c->SetParent(Form); }},
        {"Cursor", [](TControl* c) { c->SetCursor(crHandPoint); }, "SetCursor"},
        {"ParentShowHint", [](TControl* c) { c->SetParentShowHint(false); }, "SetParentShowHint"},
        {"ShowHint", [](TControl* c) { c->SetShowHint(true); }, "SetShowHint"},
        {"PopupMenu", [&](TControl* c) { c->SetPopupMenu(menu); }, "SetPopupMenu"},
        {"DragMode", [](TControl* c) { c->SetDragMode(dmAutomatic); }, "SetDragMode"},
        {"DragCursor", [](TControl* c) { c->SetDragCursor(crHandPoint); }, "SetDragCursor"},
        {"BiDiMode", [](TControl* c) { c->SetBiDiMode(bdRightToLeft); }, "SetBiDiMode"},
        {"HelpContext", [](TControl* c) { c->SetHelpContext(7); }, "SetHelpContext"},
        {"Action", [&](TControl* c) { c->SetAction(action); }, "SetAction"},
        {"ControlStyle", [](TControl* c) { c->SetControlStyle(c->GetControlStyle() + csFramed); },
         "SetControlStyle"},
        {"ControlState", [](TControl* c) { c->SetControlState(TControlState{csCustomPaint}); },
         "SetControlState", false, false, nullptr, [](TControl* c) { c->SetControlState(TControlState{}); }},
        {"MouseCapture", [](TControl* c) { c->SetMouseCapture(true); }, "SetMouseCapture", false, false,
         nullptr, [](TControl* c) { c->SetMouseCapture(false); }},
        {"WindowProc", [](TControl* c) { c->SetWindowProc(nullptr); }, "SetWindowProc", false, true},
        {"OnClick", [](TControl* c) { c->SetOnClick(nullptr); }, "SetOnClick", false, true},
        {"OnDblClick", [](TControl* c) { c->SetOnDblClick(nullptr); }, "SetOnDblClick", false, true},
        {"OnMouseDown", [](TControl* c) { c->SetOnMouseDown(nullptr); }, "SetOnMouseDown", false, true},
        {"OnMouseUp", [](TControl* c) { c->SetOnMouseUp(nullptr); }, "SetOnMouseUp", false, true},
        {"OnMouseMove", [](TControl* c) { c->SetOnMouseMove(nullptr); }, "SetOnMouseMove", false, true},
        {"OnResize", [](TControl* c) { c->SetOnResize(nullptr); }, "SetOnResize", false, true},
        {"OnMouseWheel", [](TControl* c) { c->SetOnMouseWheel(nullptr); }, "SetOnMouseWheel", false, true},
        {"OnMouseWheelDown", [](TControl* c) { c->SetOnMouseWheelDown(nullptr); }, "SetOnMouseWheelDown",
         false, true},
        {"OnMouseWheelUp", [](TControl* c) { c->SetOnMouseWheelUp(nullptr); }, "SetOnMouseWheelUp", false,
         true},
        {"OnContextPopup", [](TControl* c) { c->SetOnContextPopup(nullptr); }, "SetOnContextPopup", false,
         true},
        {"OnDragOver", [](TControl* c) { c->SetOnDragOver(nullptr); }, "SetOnDragOver", false, true},
        {"OnDragDrop", [](TControl* c) { c->SetOnDragDrop(nullptr); }, "SetOnDragDrop", false, true},
        {"OnStartDrag", [](TControl* c) { c->SetOnStartDrag(nullptr); }, "SetOnStartDrag", false, true},
        {"OnEndDrag", [](TControl* c) { c->SetOnEndDrag(nullptr); }, "SetOnEndDrag", false, true},
        {"TabOrder", [&](TControl* c) { win(c)->SetTabOrder(0); }, "SetTabOrder", true},
        {"TabStop", [&](TControl* c) { win(c)->SetTabStop(true); }, "SetTabStop", true},
        {"ParentCtl3D", [&](TControl* c) { win(c)->SetParentCtl3D(false); }, "SetParentCtl3D", true},
        {"Ctl3D", [&](TControl* c) { win(c)->SetCtl3D(false); }, "SetCtl3D", true},
        {"BorderWidth", [&](TControl* c) { win(c)->SetBorderWidth(2); }, "SetBorderWidth", true},
        {"DoubleBuffered", [&](TControl* c) { win(c)->SetDoubleBuffered(true); }, "SetDoubleBuffered", true},
        {"BevelKind", [&](TControl* c) { win(c)->SetBevelKind(bkFlat); }, "SetBevelKind", true},
        {"BevelInner", [&](TControl* c) { win(c)->SetBevelInner(bvLowered); }, "SetBevelInner", true},
        {"BevelOuter", [&](TControl* c) { win(c)->SetBevelOuter(bvRaised); }, "SetBevelOuter", true},
        {"BevelEdges", [&](TControl* c) { win(c)->SetBevelEdges(TBevelEdges{beLeft}); }, "SetBevelEdges",
         true},
        {"BevelWidth", [&](TControl* c) { win(c)->SetBevelWidth(2); }, "SetBevelWidth", true},
        {"OnKeyDown", [&](TControl* c) { win(c)->SetOnKeyDown(nullptr); }, "SetOnKeyDown", true, true},
        {"OnKeyUp", [&](TControl* c) { win(c)->SetOnKeyUp(nullptr); }, "SetOnKeyUp", true, true},
        {"OnKeyPress", [&](TControl* c) { win(c)->SetOnKeyPress(nullptr); }, "SetOnKeyPress", true, true},
        {"OnEnter", [&](TControl* c) { win(c)->SetOnEnter(nullptr); }, "SetOnEnter", true, true},
        {"OnExit", [&](TControl* c) { win(c)->SetOnExit(nullptr); }, "SetOnExit", true, true},
    };
    for (TControl* target : std::vector<TControl*>{dial, shape}) {
        for (const TCase& c : cases) {
            if (c.WindowedOnly && target != dial) continue;
            SCOPED_TRACE(std::string(c.Name) + " of " + target->ClassName());
            Control->InPaint = [&] { c.Change(target); };
            auto paint = [this] {
                Control->Invalidate();
                Pump();
            };
            const std::vector<std::string> reports = ControlTest::ReportsDuring(paint);
            const std::string of = c.Of != nullptr ? c.Of : target->ClassName();
            EXPECT_TRUE(ControlTest::Reported(reports, std::string(c.Call) + " of " + of +
                                                           " while TDial paints (WM_PAINT)"))
                << ::testing::PrintToString(reports);
            // The same value again is no change.
            if (!c.Always) {
                Control->InPaint = [&] { c.Change(target); };
                EXPECT_EQ(ControlTest::ReportsDuring(paint), std::vector<std::string>{});
            }
            if (c.Undo) c.Undo(target);
            Pump();
        }
    }
}

// The generic read-only check: a paint that writes a part past its setter fails it, naming the part;
// a paint that only reads passes.
TEST_F(ControlPartsTest, PaintKeepsPartsFindsAPaintThatChangesAPart) {
    EXPECT_TRUE(ControlTest::PaintKeepsParts(Control, Control->GetParts()));
    EXPECT_TRUE(ControlTest::PaintKeepsParts(Shape, Shape->GetParts()));
    // A write past the routes no longer compiles; a cast that forces one is still found.
    Control->InPaint = [this] { ++const_cast<TDialOptions&>(Control->GetParts().Options()).Max; };
    const ::testing::AssertionResult r = ControlTest::PaintKeepsParts(Control, Control->GetParts());
    EXPECT_FALSE(r);
    EXPECT_EQ(std::string(r.message()), "painting TDial changed its Options");
}

// What a call draws at once is counted in the window's retained image, without the loop: a paint
// through a window DC inside the call counts, a setter draws nothing.
// Reading the parts takes no storage: a control's parts cost what their fields cost beside what every
// parts object holds (its author, its control, its repaint and the layout's due flag).
TEST(ControlPartsSize, PartsCostTheirFieldsAndNothingMore) {
    struct TWhatEveryPartsHolds {
        TObject* Author;
        TControl* Owner;
        std::function<void()> Repaint;
        bool LayoutDue;
    };
    EXPECT_EQ(sizeof(TControlParts<TNoPart>), sizeof(TWhatEveryPartsHolds));
    struct TFieldsBeside {
        TDialOptions Options;
        TDialState State;
        TDialLayout Layout;
        TDialEvents Events;
        TControlParts<TNoPart> Bare;
    };
    EXPECT_LE(sizeof(TDialParts), sizeof(TFieldsBeside));
}

TEST_F(ControlPartsTest, PixelsDrawnByCountsWhatACallDrawsAtOnce) {
    Pump();
    EXPECT_EQ(ControlTest::PixelsDrawnBy(Control, [this] { Control->SetValue(60); }), 0);
    EXPECT_EQ(ControlTest::PixelsDrawnBy(Shape, [this] { Shape->SetValue(60); }), 0);
    Pump();
    EXPECT_EQ(ControlTest::PixelsDrawnBy(Control,
                                         [this] {
                                             HDC dc = Windows::GetDC(Control->GetHandle());
                                             TRect r{0, 0, 10, 4};
                                             TGdiObject<HBRUSH> brush(
                                                 Windows::CreateSolidBrush(RGB(0, 0, 255)));
                                             Windows::FillRect(dc, &r, brush.Get());
                                             Windows::ReleaseDC(Control->GetHandle(), dc);
                                         }),
              40);
    EXPECT_EQ(ControlTest::PixelsDrawnBy(Control, [this] { Control->Repaint(); }), 40)
        << "the paint puts back what the DC drew over";
}

// A piece drawn inside another control holds the parts with the repaint that shows it: a change runs
// it (the drawing control's invalidation), an unchanged value does not, and a change reached inside a
// paint is reported naming the piece, before the invalidation it makes.
TEST_F(ControlPartsTest, APieceDrawnByAnotherControlShowsItsChangesThroughItsRepaint) {
    class TNeedle : public TComponent {
    public:
        TNeedle(TDial* Dial)
            : TComponent(nullptr), Parts(this,
                                         [this] {
                                             ++Repaints;
                                             FDial->Invalidate();
                                         }),
              FDial(Dial) {}
        AnsiString ClassName() const override { return "TNeedle"; }
        TControlParts<TDialOptions> Parts;
        int Repaints = 0;

    private:
        TDial* FDial;
    } needle(Control);
    Pump();
    EXPECT_FALSE(needle.Parts.Set(KELVOR_PART(Options.Max), 100, "SetMax"));
    EXPECT_EQ(needle.Repaints, 0);
    EXPECT_EQ(ControlTest::PixelsDrawnBy(Control,
                                         [&] { needle.Parts.Set(KELVOR_PART(Options.Max), 90, "SetMax"); }),
              0);
    EXPECT_EQ(needle.Repaints, 1);
    EXPECT_TRUE(Invalid());
    EXPECT_TRUE(needle.Parts.LayoutDue());
    needle.Parts.Set(KELVOR_PART(Options.Border), 2, "SetBorder", pcFrame);
    EXPECT_EQ(needle.Repaints, 2);
    needle.Parts.Set(KELVOR_PART(Options.Needle), clBlue, "SetNeedle", pcNone);
    EXPECT_EQ(needle.Repaints, 2);
    Pump();
    if constexpr (!Paintcheck::Enabled) return;
    Control->InPaint = [&] { needle.Parts.Set(KELVOR_PART(Options.Max), 80, "SetMax"); };
    const std::vector<std::string> reports = ControlTest::ReportsDuring([this] {
        Control->Invalidate();
        Pump();
    });
    EXPECT_TRUE(ControlTest::Reported(reports, "SetMax of TNeedle while TDial paints (WM_PAINT)"));
    EXPECT_TRUE(ControlTest::Reported(
        reports, "InvalidateRect of TDial (by SetMax of TNeedle) while TDial paints (WM_PAINT)"));
}

} // namespace controlparts_test
