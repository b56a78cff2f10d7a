// The scroll bar keeps its fields in its parts: a setter draws nothing inside its call (the loop's next
// paint shows it) and, made while a window paints, is reported under its name, as are the bar's layout
// step and a press of its mouse run inside a paint; the layout step places the parts that paint and hit
// testing read.
#include "controls/foundation/clscrollbar.h"
#include "platform/gui/paintcheck.h"
#include "platform/gui/winuser.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace clscrollbar_parts_test {

namespace {

class ClScrollBarPartsTest : public ControlTest::FormTest {
protected:
    // A bar 121 by 17 pixels, arrows 17 long, range 0..100 with a page of 14, at position 30.
    TClScrollBar* NewBar() {
        auto* bar = Add<TClScrollBar>(10, 10, 121, 17);
        bar->SetUseSystemMetrics(false);
        bar->SetButtonSize(17);
        bar->SetPage(14);
        bar->SetPosition(30);
        return bar;
    }
};

// A setter with a new value for what it sets (Shows: the bar looks otherwise after it), under the name
// its change is reported by.
struct TSetter {
    const char* Name;
    std::function<void(TClScrollBar*)> Prepare, Set;
    bool Shows = true;
};

const std::vector<TSetter>& Setters() {
    auto none = [](TClScrollBar*) {};
    auto twoButtons = [](TClScrollBar* B) { B->SetSecondaryButtons(true); };
    auto raised = [](TClScrollBar* B) { B->SetFlat(false); };
    // A raised thumb long enough for its grip lines.
    auto gripped = [](TClScrollBar* B) {
        B->SetFlat(false);
        B->SetPage(40);
    };
    static const std::vector<TSetter> setters = {
        {"SetPosition", none, [](TClScrollBar* B) { B->SetPosition(70); }},
        {"SetMin", none, [](TClScrollBar* B) { B->SetMin(20); }},
        {"SetMax", none, [](TClScrollBar* B) { B->SetMax(300); }},
        {"SetPage", none, [](TClScrollBar* B) { B->SetPage(50); }},
        {"SetStep", none, [](TClScrollBar* B) { B->SetStep(5); }, false},
        {"SetScrollInfo", none,
         [](TClScrollBar* B) {
             SCROLLINFO info{};
             info.cbSize = sizeof(info);
             info.fMask = SIF_RANGE | SIF_POS | SIF_PAGE;
             info.nMax = 40;
             info.nPage = 10;
             info.nPos = 5;
             B->SetScrollInfo(info, true);
         }},
        {"SetSecondaryButtons", none, [](TClScrollBar* B) { B->SetSecondaryButtons(true); }},
        {"SetSecondBtnKind", twoButtons, [](TClScrollBar* B) { B->SetSecondBtnKind(sbkPage); }},
        {"SetShowLeftArrows", none, [](TClScrollBar* B) { B->SetShowLeftArrows(false); }},
        {"SetShowRightArrows", none, [](TClScrollBar* B) { B->SetShowRightArrows(false); }},
        {"SetThumbMode", [](TClScrollBar* B) { B->SetThumbSize(40); },
         [](TClScrollBar* B) { B->SetThumbMode(etmFixed); }},
        {"SetThumbSize", [](TClScrollBar* B) { B->SetThumbMode(etmFixed); },
         [](TClScrollBar* B) { B->SetThumbSize(50); }},
        {"SetMinThumbSize", none, [](TClScrollBar* B) { B->SetMinThumbSize(60); }},
        {"SetButtonSize", none, [](TClScrollBar* B) { B->SetButtonSize(30); }},
        {"SetUseSystemMetrics", [](TClScrollBar* B) { B->SetButtonSize(30); },
         [](TClScrollBar* B) { B->SetUseSystemMetrics(true); }},
        {"SetNoDisableButtons", [](TClScrollBar* B) { B->SetPosition(0); },
         [](TClScrollBar* B) { B->SetNoDisableButtons(true); }},
        {"SetAltDisablingArrows", [](TClScrollBar* B) { B->SetPosition(90); },
         [](TClScrollBar* B) { B->SetAltDisablingArrows(true); }},
        {"SetFlat", none, [](TClScrollBar* B) { B->SetFlat(false); }},
        {"SetBlendBackground", [](TClScrollBar* B) { B->SetSystemBkColor(false); },
         [](TClScrollBar* B) { B->SetBlendBackground(false); }},
        {"SetSystemBkColor", [](TClScrollBar* B) { B->SetBlendBackground(false); },
         [](TClScrollBar* B) { B->SetSystemBkColor(false); }},
        {"SetDrawFrames", raised, [](TClScrollBar* B) { B->SetDrawFrames(false); }},
        {"SetDrawArrowFrames", raised, [](TClScrollBar* B) { B->SetDrawArrowFrames(false); }},
        {"SetThinFrames", raised, [](TClScrollBar* B) { B->SetThinFrames(true); }},
        {"SetDrawBars", gripped, [](TClScrollBar* B) { B->SetDrawBars(false); }},
        {"SetBarOffset", gripped, [](TClScrollBar* B) { B->SetBarOffset(4); }},
        {"SetBarColor", gripped, [](TClScrollBar* B) { B->SetBarColor(clRed); }},
        {"SetArrowColor", none, [](TClScrollBar* B) { B->SetArrowColor(clRed); }},
        {"SetOwnerDraw",
         [](TClScrollBar* B) {
             B->SetOnDrawPart([](TObject*, TCanvas* Canvas, TRect R, TClScrollBarPart, bool, bool, bool,
                                 bool& DefaultDraw) {
                 Canvas->GetBrush()->SetColor(clRed);
                 Canvas->FillRect(R);
                 DefaultDraw = false;
             });
         },
         [](TClScrollBar* B) { B->SetOwnerDraw(true); }},
        // The framework's Enabled: the bar's own handler repaints it.
        {"CMEnabledChanged", none, [](TClScrollBar* B) { B->SetEnabled(false); }},
        {"SetShowTrackHint", none, [](TClScrollBar* B) { B->SetShowTrackHint(true); }, false},
        {"SetHint", none, [](TClScrollBar* B) { B->SetHint(u"Frequenz"); }, false},
        {"SetHintColor", none, [](TClScrollBar* B) { B->SetHintColor(clRed); }, false},
        {"SetNoScrollMessages", none, [](TClScrollBar* B) { B->SetNoScrollMessages(true); }, false},
    };
    return setters;
}

} // namespace

// A setter draws nothing inside its call: the bar repaints when the loop runs.
TEST_F(ClScrollBarPartsTest, SettersDrawNothingInsideTheCall) {
    Show();
    for (const TSetter& s : Setters()) {
        SCOPED_TRACE(s.Name);
        TClScrollBar* bar = NewBar();
        s.Prepare(bar);
        Pump();
        if (s.Shows)
            EXPECT_TRUE(ControlTest::DrawnByTheLoopOnly(bar, [&] { s.Set(bar); }));
        else
            EXPECT_EQ(ControlTest::PixelsDrawnBy(bar, [&] { s.Set(bar); }), 0);
        delete bar;
        Pump();
    }
}

// A setter that a paint reaches is reported, naming the bar; so are the bar's layout step and a press
// of the mouse (a hit test lays the bar out) run inside a paint.
TEST_F(ClScrollBarPartsTest, ChangesAndTheLayoutStepInsideAPaintAreReported) {
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    auto* painting = Add<ControlTest::TChangeInPaint>(250, 10, 40, 40);
    Show();
    for (const TSetter& s : Setters()) {
        SCOPED_TRACE(s.Name);
        TClScrollBar* bar = NewBar();
        s.Prepare(bar);
        Pump();
        const std::vector<std::string> reports =
            ControlTest::ReportsOfChangeInPaint(painting, [&] { s.Set(bar); });
        EXPECT_TRUE(ControlTest::Reported(reports, std::string(s.Name) +
                                                       " of TClScrollBar while TChangeInPaint paints"));
        delete bar;
        Pump();
    }
    TClScrollBar* bar = NewBar();
    Pump();
    std::vector<std::string> reports = ControlTest::ReportsOfChangeInPaint(painting, [bar] {
        bar->SetPage(40);
        ControlTest::LayOutWhole(bar);
    });
    EXPECT_TRUE(ControlTest::Reported(reports, "layout of TClScrollBar while TChangeInPaint paints"));
    reports = ControlTest::ReportsOfChangeInPaint(painting, [bar] {
        bar->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 8));
        bar->Perform(WM_LBUTTONUP, 0, MAKELPARAM(5, 8));
    });
    EXPECT_TRUE(ControlTest::Reported(reports, "MouseDown of TClScrollBar while TChangeInPaint paints"));
}

// The layout step places every part where hit testing finds it, and a thumb dragged by the mouse is
// laid out where the mouse holds it until the release puts it where the position taken stands.
TEST_F(ClScrollBarPartsTest, TheLayoutPlacesThePartsThatHitTestingFinds) {
    TClScrollBar* bar = NewBar();
    bar->SetSecondaryButtons(true);
    Show();
    const TClScrollBarLayout& layout = bar->GetParts().Layout();
    ASSERT_FALSE(bar->GetParts().LayoutDue());
    for (TClScrollBarPart part : {sbpLeftArrow, sbpLeftSndArrow, sbpLeftTop, sbpThumb, sbpRightBottom,
                                  sbpRightSndArrow, sbpRightArrow}) {
        SCOPED_TRACE(int(part));
        const TRect r = layout.PartRects[part];
        ASSERT_FALSE(Types::IsRectEmpty(r));
        EXPECT_EQ(r, bar->PartRect(part));
        EXPECT_EQ(bar->GetHitTest(r.Left, r.Top), part);
        EXPECT_EQ(bar->GetHitTest(r.Right - 1, r.Bottom - 1), part);
    }
    const TRect thumb = layout.PartRects[sbpThumb];
    GuiTest::PostMouse(bar->GetHandle(), WM_LBUTTONDOWN, thumb.Left + 2, 8, MK_LBUTTON);
    GuiTest::PostMouse(bar->GetHandle(), WM_MOUSEMOVE, thumb.Left + 12, 8, MK_LBUTTON);
    Pump();
    EXPECT_EQ(layout.ThumbPos, thumb.Left + 10);
    EXPECT_EQ(layout.PartRects[sbpThumb].Left, thumb.Left + 10);
    EXPECT_EQ(bar->GetPosition(), 30);
    GuiTest::PostMouse(bar->GetHandle(), WM_LBUTTONUP, thumb.Left + 12, 8, 0);
    Pump();
    EXPECT_NE(bar->GetPosition(), 30);
    EXPECT_EQ(layout.PartRects[sbpThumb], bar->PartRect(sbpThumb));
    EXPECT_FALSE(bar->GetInput().Pressed);
}

} // namespace clscrollbar_parts_test
