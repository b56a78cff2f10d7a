// The advanced memo: Esc reaches the dialog, the dialog code follows the memo's switches, and the flat
// border lies on the sides that carry one.
#include "controls/standard/clactrls_edit.h"

#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace clactrls_memo_test {

namespace {

using ControlTest::Rgb;
using GuiTest::QtKeys::Escape;
using GuiTest::QtKeys::Return;

class AdvancedMemoTest : public ControlTest::FormTest {
protected:
    // Shows the form with the focus on the form itself: the memo shows its inactive look.
    void ShowInactive() {
        Show();
        Windows::SetFocus(Top());
        Pump();
    }
};

TEST_F(AdvancedMemoTest, EscInTheMemoReachesTheFormsCancelButton) {
    auto* m = Add<TClAdvancedMemo>(10, 10, 150, 80);
    auto* cancel = Add<TButton>(180, 10, 75, 25);
    cancel->SetCancel(true);
    int cancelClicks = 0;
    cancel->SetOnClick([&](TObject*) { ++cancelClicks; });
    Show();
    m->SetFocus();
    ASSERT_NE(Windows::SendMessage(m->GetHandle(), WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, 0)
        << "the memo wants every key";
    Key(Escape, u"\x1b");
    EXPECT_EQ(cancelClicks, 1);
    m->SetHandleDialogKeys(true);
    Key(Escape, u"\x1b");
    EXPECT_EQ(cancelClicks, 2) << "whatever the memo asks for";
}

TEST_F(AdvancedMemoTest, TheMemosDialogCodeFollowsItsSwitches) {
    auto* m = Add<TClAdvancedMemo>(10, 10, 150, 80);
    auto* ok = Add<TButton>(180, 10, 75, 25);
    ok->SetDefault(true);
    int okClicks = 0;
    ok->SetOnClick([&](TObject*) { ++okClicks; });
    Show();
    struct TCase {
        bool WantReturns, WantTabs, HandleDialogKeys;
        LRESULT Code;
    };
    const LRESULT base = DLGC_WANTARROWS | DLGC_WANTCHARS;
    for (const TCase& c : {TCase{true, false, false, base | DLGC_WANTALLKEYS},
                           TCase{false, false, false, base}, TCase{false, true, false, base | DLGC_WANTTAB},
                           TCase{false, false, true, base | DLGC_WANTALLKEYS}}) {
        m->SetWantReturns(c.WantReturns);
        m->SetWantTabs(c.WantTabs);
        m->SetHandleDialogKeys(c.HandleDialogKeys);
        EXPECT_EQ(Windows::SendMessage(m->GetHandle(), WM_GETDLGCODE, 0, 0), c.Code)
            << c.WantReturns << c.WantTabs << c.HandleDialogKeys;
    }
    m->SetWantReturns(false);
    m->SetHandleDialogKeys(false);
    m->SetFocus();
    Type(u"a");
    Key(Return, u"\r");
    EXPECT_EQ(okClicks, 1) << "Enter goes to the default button";
    EXPECT_EQ(m->GetText(), "a");
}

TEST_F(AdvancedMemoTest, AFlatMemoDrawsItsBorderOnItsSides) {
    auto* m = Add<TClAdvancedMemo>(10, 10, 150, 80);
    m->SetFlat(true);
    m->SetInactiveBorderType(fbtColorLineBorder);
    m->SetLineBorderInactiveColor(clRed);
    m->SetBorderSides(TClBorderSides{ebsTop, ebsBottom});
    ShowInactive();
    const TRect client = m->GetClientRect();
    EXPECT_EQ(client.Width(), 150) << "no border on the left and right";
    EXPECT_EQ(client.Height(), 80 - 4);
    const GuiTest::TPixels w = ControlTest::Window(m);
    EXPECT_TRUE(ControlTest::Filled(w, TRect{0, 0, 150, 1}, Rgb(clRed)));
    EXPECT_TRUE(ControlTest::Filled(w, TRect{0, 79, 150, 80}, Rgb(clRed)));
    EXPECT_TRUE(ControlTest::PaintKeepsParts(m, m->GetParts()));
    EXPECT_TRUE(ControlTest::PaintIsReadOnly(m, [m] { return m->GetText(); }));
}

// A flat memo over its parent: typing draws nothing inside the call, a paint changes none of its parts,
// and a setter that a paint reaches is reported, naming the memo.
TEST_F(AdvancedMemoTest, ChangesOnlyScheduleThePaint) {
    auto* m = Add<TClAdvancedMemo>(10, 10, 150, 80);
    m->SetFlat(true);
    m->SetTransparent(true);
    m->SetScrollBars(ssVertical);
    auto* painting = Add<ControlTest::TChangeInPaint>(180, 10, 40, 40);
    ShowInactive();
    EXPECT_EQ(ControlTest::PixelsDrawnBy(m, [m] { m->SetText("one\r\ntwo"); }), 0);
    EXPECT_EQ(ControlTest::PixelsDrawnBy(m, [m] { m->SetLineBorderInactiveColor(clRed); }), 0);
    EXPECT_EQ(ControlTest::PixelsDrawnBy(m, [m] { m->Perform(CM_MOUSEENTER, 0, 0); }), 0);
    // Text past the height enables the vertical bar, drawn with the frame by the loop.
    EXPECT_EQ(ControlTest::PixelsDrawnBy(m, [m] { m->SetText("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9"); }),
              0);
    SCROLLINFO bar;
    bar.fMask = SIF_RANGE | SIF_PAGE;
    ASSERT_TRUE(Windows::GetScrollInfo(m->GetHandle(), SB_VERT, bar));
    EXPECT_GT(bar.nMax - bar.nMin + 1, int(bar.nPage)) << "the bar scrolls";
    Pump();
    EXPECT_TRUE(ControlTest::PaintKeepsParts(m, m->GetParts()));
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    struct TCase {
        const char* Call;
        std::function<void()> Change;
    };
    const TCase cases[] = {
        {"SetActiveBorderType", [m] { m->SetActiveBorderType(fbtBump); }},
        {"SetFlatFocusedScrollBars", [m] { m->SetFlatFocusedScrollBars(true); }},
        {"SetHint", [m] { m->SetHint(u"memo"); }},
        {"OnMouseLeave", [m] { m->Perform(CM_MOUSELEAVE, 0, 0); }},
    };
    for (const TCase& c : cases)
        EXPECT_TRUE(ControlTest::Reported(ControlTest::ReportsOfChangeInPaint(painting, c.Change),
                                          std::string(c.Call) + " of TClAdvancedMemo"));
}

// FlatFocusedScrollBars decides how the bars look while the flat border is active, by the focus or by
// the mouse alone: a change then schedules the frame.
TEST_F(AdvancedMemoTest, FlatFocusedBarsFollowTheFocusAndTheMouse) {
    for (bool focused : {true, false}) {
        SCOPED_TRACE(focused ? "focused" : "under the mouse");
        auto* m = Add<TClAdvancedMemo>(10, 10, 150, 80);
        m->SetFlat(true);
        ShowInactive();
        if (focused)
            m->SetFocus();
        else
            m->Perform(CM_MOUSEENTER, 0, 0);
        Pump();
        ASSERT_TRUE(m->IsActive());
        ASSERT_EQ(m->Focused(), focused);
        EXPECT_TRUE(ControlTest::SchedulesFrame(m, [m] { m->SetFlatFocusedScrollBars(true); }));
        m->SetVisible(false);
    }
}

} // namespace
} // namespace clactrls_memo_test
