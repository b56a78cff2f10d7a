// The scroll box's painting only reads and its setters only schedule: in every visual state a
// WM_PAINT, a frame repaint and a paint into a foreign DC leave the box's state as it was, and a
// change of the border's kind, colour or theme use shows on the screen only once the message loop
// runs (FlatFocusedScrollBars also while the mouse makes the box active). Every setter and event is
// checked not to come from a paint.
#include "controls/standard/clscrollbox.h"

#include "controls/foundation/climgfrm.h"
#include "platform/gui/paintcheck.h"
#include "tests/controls/foundation/cldraw_fixtures.h"
#include "tests/controls/foundation/clthemes_fixtures.h"
#include "tests/support/controltest.h"

#include "platform/gui/extctrls.h"
#include "platform/gui/testsupport.h"

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace clscrollbox_readonly_test {

using namespace ClDraw;

namespace {

// Everything of the box that painting must not change, as text.
std::string Snapshot(TClScrollBox* B) {
    std::ostringstream s;
    const TClScrollBoxOptions& o = B->GetOptions();
    const TClFlatBorderOptions& b = o.Border;
    s << "options " << int(b.ActiveBorderType) << ' ' << int(b.InactiveBorderType) << ' '
      << b.BorderSides.ToBits() << ' ' << b.Flat << b.FlatFocusedScrollBars << o.UseBackground << ' '
      << b.LineBorderActiveColor << ' ' << b.LineBorderInactiveColor << ' ' << o.UseXPThemes;
    s << "; theme " << (B->GetState().Theme != nullptr) << " mouse " << B->GetState().MouseOver << " active "
      << B->IsActive() << " applied " << B->IsThemeApplied();
    TRect w, c;
    Windows::GetWindowRect(B->GetHandle(), w);
    Windows::GetClientRect(B->GetHandle(), c);
    s << "; window " << w.Left << ',' << w.Top << ' ' << w.Width() << 'x' << w.Height() << " client "
      << c.Width() << 'x' << c.Height() << " style " << Windows::GetWindowLong(B->GetHandle(), GWL_STYLE)
      << ' ' << Windows::GetWindowLong(B->GetHandle(), GWL_EXSTYLE) << " colour " << B->GetColor();
    for (TControlScrollBar* bar : {B->GetHorzScrollBar(), B->GetVertScrollBar()})
        s << "; bar " << bar->GetPosition() << '/' << bar->GetRange() << " step " << bar->GetIncrement()
          << " margin " << bar->GetMargin();
    for (int i = 0; i < B->GetControlCount(); ++i) {
        const TRect r = B->GetControls(i)->GetBoundsRect();
        s << "; child " << r.Left << ',' << r.Top << ' ' << r.Width() << 'x' << r.Height();
    }
    return s.str();
}

// Paints the box every way it is painted and checks that nothing of its state moved.
void ExpectPaintingReadsOnly(TClScrollBox* Box) {
    GuiTest::PumpUntilIdle();
    const auto snapshot = [Box] { return Snapshot(Box); };
    EXPECT_TRUE(ControlTest::PaintKeepsParts(Box, Box->GetParts()));
    EXPECT_TRUE(ControlTest::PaintIsReadOnly(Box, snapshot));
    const std::string before = Snapshot(Box);
    TBitmap b;
    b.SetPixelFormat(pf32bit);
    b.SetSize(std::max(Box->GetWidth(), 1), std::max(Box->GetHeight(), 1));
    Box->PaintTo(b.GetCanvas()->GetHandle(), 0, 0);
    EXPECT_EQ(Snapshot(Box), before) << "paint into a foreign DC";
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(Snapshot(Box), before) << "after the loop ran";
}

// The frame pixels the flat border tests look at.
std::vector<uint32_t> FrameOf(const GuiTest::TPixels& W) {
    return {W.At(0, 0), W.At(1, 1), W.At(103, 53), W.At(102, 52), W.At(50, 0), W.At(0, 30)};
}

} // namespace

class ClScrollBoxPaint : public ControlTest::ControlOnFormTest<TClScrollBox> {
protected:
    ClScrollBoxPaint() : ControlOnFormTest(Types::Bounds(20, 10, 104, 54)) {}
};

TEST_F(ClScrollBoxPaint, PaintingLeavesEveryVisualStateAsItWas) {
    struct TState {
        const char* Name;
        std::function<void(TClScrollBox*, TForm*)> Set;
    };
    const TState states[] = {
        {"default", [](TClScrollBox*, TForm*) {}},
        {"flat, inactive",
         [](TClScrollBox* B, TForm*) {
             B->SetFlat(true);
             B->SetInactiveBorderType(fbtLine);
             B->SetLineBorderInactiveColor(ColorOf(Red));
         }},
        {"flat, under the mouse",
         [](TClScrollBox* B, TForm*) {
             B->SetFlat(true);
             B->Perform(CM_MOUSEENTER, 0, 0);
         }},
        {"flat, focused, flat bars",
         [](TClScrollBox* B, TForm*) {
             B->SetFlat(true);
             B->SetFlatFocusedScrollBars(true);
             B->SetFocus();
         }},
        {"flat, some sides",
         [](TClScrollBox* B, TForm*) {
             B->SetFlat(true);
             B->SetBorderSides(TClBorderSides{ebsLeft, ebsBottom});
         }},
        {"tiled background, scrolled",
         [](TClScrollBox* B, TForm* F) {
             auto tile = MakeBitmap(16, 16);
             B->SetBackground(tile.get());
             B->SetUseBackground(true);
             auto* child = new TPanel(F);
             child->SetParent(B);
             child->SetBounds(0, 300, 10, 10);
             B->GetVertScrollBar()->SetPosition(40);
         }},
        {"no border",
         [](TClScrollBox* B, TForm*) {
             B->SetBorderStyle(bsNone);
             B->SetColor(ColorOf(Green));
         }},
        {"image form background",
         [](TClScrollBox* B, TForm* F) {
             auto* imageForm = new TClImageForm(F);
             auto tile = MakeBitmap(16, 16);
             imageForm->SetBackground(tile.get());
             imageForm->SetBackgroundType(bgtTileBitmap);
             B->SetImageForm(imageForm);
         }},
        {"zero size",
         [](TClScrollBox* B, TForm*) {
             B->SetFlat(true);
             B->SetBounds(0, 0, 0, 0);
         }},
    };
    for (const TState& state : states) {
        SCOPED_TRACE(state.Name);
        TearDown();
        SetUp();
        Show();
        state.Set(Control, Form);
        ExpectPaintingReadsOnly(Control);
    }
}

// A change of the flat border's kind or colour, of the focus or of the mouse changes what the frame
// shows only when the box paints next.
TEST_F(ClScrollBoxPaint, BorderChangesWaitForThePaint) {
    Control->SetFlat(true);
    Control->SetInactiveBorderType(fbtLine);
    Control->SetLineBorderInactiveColor(ColorOf(Red));
    Control->SetColor(ColorOf(Green));
    Show();
    GuiTest::PumpUntilIdle();
    const std::vector<uint32_t> line = FrameOf(GuiTest::ReadWindow(Control->GetHandle(), false));
    auto frameNow = [this] { return FrameOf(GuiTest::ReadWindow(Control->GetHandle(), false)); };
    auto frameAfterLoop = [this] {
        GuiTest::PumpUntilIdle();
        return FrameOf(GuiTest::ReadWindow(Control->GetHandle(), false));
    };
    Control->SetInactiveBorderType(fbtSunken);
    EXPECT_EQ(frameNow(), line);
    const std::vector<uint32_t> sunken = frameAfterLoop();
    EXPECT_NE(sunken, line);
    Control->SetInactiveBorderType(fbtLine);
    Control->SetLineBorderInactiveColor(ColorOf(Blue));
    EXPECT_EQ(frameNow(), sunken);
    EXPECT_NE(frameAfterLoop(), sunken);
    Control->SetLineBorderInactiveColor(ColorOf(Red));
    EXPECT_EQ(frameAfterLoop(), line);
    Control->Perform(CM_MOUSEENTER, 0, 0);
    EXPECT_EQ(frameNow(), line);
    EXPECT_EQ(frameAfterLoop(), sunken) << "the active kind";
    Control->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(frameNow(), sunken);
    EXPECT_EQ(frameAfterLoop(), line);
}

// A setter only schedules what it changes: nothing is drawn inside its call, and the loop shows it
// (those of a look that shows); the others draw nothing at all.
TEST_F(ClScrollBoxPaint, SettersDrawNothingInsideTheCall) {
    auto tile = MakeBitmap(16, 16);
    struct TCase {
        const char* Call;
        std::function<void(TClScrollBox*)> Prepare, Change;
        bool Shows;
        // The window's bars the box has after the change.
        const char* Bars = "";
    };
    auto none = [](TClScrollBox*) {};
    auto flat = [](TClScrollBox* B) { B->SetFlat(true); };
    auto active = [](TClScrollBox* B) {
        B->SetFlat(true);
        B->Perform(CM_MOUSEENTER, 0, 0);
    };
    const TCase cases[] = {
        {"SetFlat", none, flat, true},
        {"SetInactiveBorderType", flat, [](TClScrollBox* B) { B->SetInactiveBorderType(fbtLine); }, true},
        {"SetActiveBorderType", active, [](TClScrollBox* B) { B->SetActiveBorderType(fbtRaised); }, true},
        {"SetLineBorderInactiveColor",
         [](TClScrollBox* B) {
             B->SetFlat(true);
             B->SetInactiveBorderType(fbtColorLineBorder);
         },
         [](TClScrollBox* B) { B->SetLineBorderInactiveColor(ColorOf(Red)); }, true},
        {"SetBackground", [](TClScrollBox* B) { B->SetUseBackground(true); },
         [&](TClScrollBox* B) { B->SetBackground(tile.get()); }, true},
        // A range past the client shows the window's bar, drawn with the frame by the loop.
        {"SetRange", none, [](TClScrollBox* B) { B->GetVertScrollBar()->SetRange(400); }, true, "V"},
        {"SetLineBorderActiveColor", flat, [](TClScrollBox* B) { B->SetLineBorderActiveColor(ColorOf(Red)); },
         false},
        {"SetHint", none, [](TClScrollBox* B) { B->SetHint(u"fax"); }, false},
    };
    Show();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Call);
        auto* box = Add<TClScrollBox>(20, 80, 104, 54);
        c.Prepare(box);
        if (c.Shows)
            EXPECT_TRUE(ControlTest::DrawnByTheLoopOnly(box, [&] { c.Change(box); }));
        else
            EXPECT_EQ(ControlTest::PixelsDrawnBy(box, [&] { c.Change(box); }), 0);
        EXPECT_EQ(ControlTest::ScrollBarsShown(box), c.Bars);
        delete box;
        Pump();
    }
}

// Every setter and event of the box is checked not to come from a paint: a change made while another
// control paints is reported under the setter's or the event's name, also where it schedules no
// repaint (the kind or colour of the look not in force, a box that is not flat).
TEST_F(ClScrollBoxPaint, ChangesMadeWhileAControlPaintsAreReportedByName) {
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    auto* painting = Add<ControlTest::TChangeInPaint>(150, 10, 40, 40);
    Show();
    ASSERT_FALSE(Control->IsActive());
    auto tile = MakeBitmap(16, 16);
    struct TCase {
        const char* Call;
        std::function<void(TClScrollBox*)> Change;
    };
    const TCase cases[] = {
        {"SetActiveBorderType", [](TClScrollBox* B) { B->SetActiveBorderType(fbtEtched); }},
        {"SetLineBorderActiveColor", [](TClScrollBox* B) { B->SetLineBorderActiveColor(clRed); }},
        {"SetLineBorderInactiveColor", [](TClScrollBox* B) { B->SetLineBorderInactiveColor(clRed); }},
        {"SetFlatFocusedScrollBars", [](TClScrollBox* B) { B->SetFlatFocusedScrollBars(true); }},
        {"SetInactiveBorderType", [](TClScrollBox* B) { B->SetInactiveBorderType(fbtBump); }},
        {"SetFlat", [](TClScrollBox* B) { B->SetFlat(true); }},
        {"SetBorderSides", [](TClScrollBox* B) { B->SetBorderSides(TClBorderSides{ebsLeft}); }},
        {"SetUseXPThemes", [](TClScrollBox* B) { B->SetUseXPThemes(false); }},
        {"SetBackground", [&](TClScrollBox* B) { B->SetBackground(tile.get()); }},
        {"SetUseBackground", [](TClScrollBox* B) { B->SetUseBackground(true); }},
        {"SetHint", [](TClScrollBox* B) { B->SetHint(u"fax"); }},
        {"OnMouseEnter", [](TClScrollBox* B) { B->Perform(CM_MOUSEENTER, 0, 0); }},
        {"OnMouseLeave", [](TClScrollBox* B) { B->Perform(CM_MOUSELEAVE, 0, 0); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Call);
        const std::vector<std::string> reports =
            ControlTest::ReportsOfChangeInPaint(painting, [&] { c.Change(Control); });
        EXPECT_TRUE(ControlTest::Reported(reports, std::string(c.Call) +
                                                       " of TClScrollBox while TChangeInPaint paints"));
        EXPECT_TRUE(ControlTest::WindowCallsNamed(reports, std::string(c.Call) + " of TClScrollBox"));
    }
}

// FlatFocusedScrollBars decides how the bars look while the box is active, also while it is active
// because the mouse is over it: a change then schedules the frame (nothing is drawn inside the call),
// and the loop repaints it.
TEST_F(ClScrollBoxPaint, FlatFocusedBarsFollowTheMouseOverTheBoxToo) {
    Control->SetFlat(true);
    Show();
    Control->Perform(CM_MOUSEENTER, 0, 0);
    GuiTest::PumpUntilIdle();
    ASSERT_TRUE(Control->IsActive());
    ASSERT_FALSE(Control->Focused());
    // Active, the bars are not drawn flat until FlatFocusedScrollBars asks for it.
    ASSERT_FALSE(Clflatborder::LookOf(Control, Control->GetOptions().Border, true).Bars);
    int frames = 0;
    TWndMethod old = Control->GetWindowProc();
    Control->SetWindowProc([&](TMessage& M) {
        if (M.Msg == WM_NCPAINT) ++frames;
        old(M);
    });
    Control->SetFlatFocusedScrollBars(true);
    EXPECT_EQ(frames, 0) << "drawn inside the call";
    GuiTest::PumpUntilIdle();
    EXPECT_GE(frames, 1) << "the frame of the new look was not scheduled";
    Control->SetWindowProc(old);
}

class ClScrollBoxThemedPaint : public ClThemes::TThemedFormTest {
protected:
    void SetUp() override {
        TThemedFormTest::SetUp();
        Box = new TClScrollBox(Form);
        Box->SetParent(Form);
        Box->SetBounds(20, 10, 104, 54);
        GuiTest::ShowAndPaint(Form);
        GuiTest::PumpUntilIdle();
    }
    TClScrollBox* Box = nullptr;
};

TEST_F(ClScrollBoxThemedPaint, PaintingReadsOnlyAndTheFrameIsRepaintedByTheLoop) {
    ASSERT_TRUE(Box->IsThemeApplied());
    Box->Perform(CM_MOUSEENTER, 0, 0);
    ExpectPaintingReadsOnly(Box);
    // Neither the mouse nor a setter paints the themed frame itself: the loop does.
    int frames = 0;
    TWndMethod old = Box->GetWindowProc();
    Box->SetWindowProc([&](TMessage& M) {
        if (M.Msg == WM_NCPAINT) ++frames;
        old(M);
    });
    Box->Perform(CM_MOUSELEAVE, 0, 0);
    Box->SetUseXPThemes(false);
    Box->SetUseXPThemes(true);
    Box->DrawFlatBorder(nullptr);
    EXPECT_EQ(frames, 0);
    GuiTest::PumpUntilIdle();
    EXPECT_GE(frames, 1);
    Box->SetWindowProc(old);
}

} // namespace clscrollbox_readonly_test
