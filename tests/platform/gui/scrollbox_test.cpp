// The scroll box: automatic ranges from the children, scrolling by messages and by the bars' arrows,
// ScrollInView, and ranges set by hand.
#include "platform/gui/scrollbox.h"

#include "platform/gui/extctrls.h"
#include "stdctrls_testutil.h"

namespace scrollbox_test {

using namespace CtlTest;

namespace {

// Reads the style of the live window and not a property of the control, so a test sees whether the
// bar really reached the window. With a mask of several bits, one set bit is enough for true.
bool HasStyle(TWinControl* C, DWORD Bit) {
    return (Windows::GetWindowLong(C->GetHandle(), GWL_STYLE) & Bit) != 0;
}

} // namespace

class ScrollBoxTest : public CtlFormTest {
protected:
    // The panel spans 10 to 60 across and 10 to 210 down inside the box, and the numbers the tests
    // expect rest on that. Without an outer bevel its edge rows are plain red, which the pixel
    // checks at its bottom end need.
    void Build() {
        Box = Add<TScrollBox>(10, 10, 150, 100);
        Tall = Add<TPanel>(10, 10, 50, 200, Box);
        Tall->SetColor(clRed);
        Tall->SetBevelOuter(bvNone);
        Show();
    }
    // The code fills the whole WPARAM, so the position in its high word is 0: fine for line, page
    // and end codes, but a thumb code would ask for position 0. Pumping lets the repaint finish
    // before pixels are read.
    void Scroll(UINT Msg, int Code) {
        Windows::SendMessage(Box->GetHandle(), Msg, static_cast<WPARAM>(Code), 0);
        GuiTest::PumpUntilIdle();
    }
    TScrollBox* Box = nullptr;
    TPanel* Tall = nullptr;
};

TEST_F(ScrollBoxTest, RangesFollowTheChildren) {
    Build();
    TControlScrollBar* v = Box->GetVertScrollBar();
    TControlScrollBar* h = Box->GetHorzScrollBar();
    EXPECT_EQ(v->GetRange(), 210);
    EXPECT_EQ(h->GetRange(), 60);
    EXPECT_TRUE(HasStyle(Box, WS_VSCROLL));
    EXPECT_FALSE(HasStyle(Box, WS_HSCROLL));
    EXPECT_TRUE(v->IsScrollBarVisible());
    // The client edge takes 2 pixels on each side, hence the 4.
    EXPECT_EQ(Box->GetClientWidth(), 150 - 4 - Windows::GetSystemMetrics(SM_CXVSCROLL));
    // A wide child brings the other bar.
    auto* wide = Add<TPanel>(0, 20, 300, 20, Box);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(h->GetRange(), 300);
    EXPECT_TRUE(HasStyle(Box, WS_HSCROLL));
    delete wide;
    GuiTest::PumpUntilIdle();
    EXPECT_FALSE(HasStyle(Box, WS_HSCROLL));
    // Margin adds room after the farthest child.
    v->SetMargin(12);
    EXPECT_EQ(v->GetRange(), 222);
}

TEST_F(ScrollBoxTest, ScrollMessagesMoveTheChildren) {
    Build();
    TControlScrollBar* v = Box->GetVertScrollBar();
    int ch = Box->GetClientHeight();
    EXPECT_EQ(PixelAt(Tall, 10, 5), 0xFF0000u);
    Scroll(WM_VSCROLL, SB_LINEDOWN);
    EXPECT_EQ(v->GetPosition(), 8);
    EXPECT_EQ(Tall->GetTop(), 2);
    v->SetIncrement(20);
    Scroll(WM_VSCROLL, SB_LINEDOWN);
    EXPECT_EQ(v->GetPosition(), 28);
    EXPECT_EQ(Tall->GetTop(), -18);
    Scroll(WM_VSCROLL, SB_BOTTOM);
    // The client height is 100 - 4 = 96 without a horizontal bar, so the last position is 210 - 96
    // = 114 and the panel's top goes to -104.
    EXPECT_EQ(v->GetPosition(), 210 - ch);
    EXPECT_EQ(Tall->GetTop(), 10 - (210 - ch));
    EXPECT_EQ(Windows::GetScrollPos(Box->GetHandle(), SB_VERT), 210 - ch);
    // The panel's bottom end is on the screen now, just above the box's bottom edge.
    EXPECT_EQ(PixelAt(Box, 20, ch - 1), 0xFF0000u);
    EXPECT_EQ(PixelAt(Box, 20, 5), 0xFF0000u);
    Scroll(WM_VSCROLL, SB_PAGEUP);
    // A page is one client height: from 114 up by 96 gives 18.
    EXPECT_EQ(v->GetPosition(), std::max(0, 210 - ch - ch));
    Scroll(WM_VSCROLL, SB_TOP);
    EXPECT_EQ(v->GetPosition(), 0);
    EXPECT_EQ(Tall->GetTop(), 10);
    EXPECT_EQ(PixelAt(Box, 20, 5), Rgb(clBtnFace));
    // Setting the position in code scrolls the same way, within the range.
    v->SetPosition(1000);
    EXPECT_EQ(v->GetPosition(), 210 - ch);
}

TEST_F(ScrollBoxTest, ArrowOfTheBarScrolls) {
    Build();
    // Both window rectangles are in screen coordinates; the click wants them relative to the
    // form's window, so the form's corner is subtracted below.
    TRect wr;
    Windows::GetWindowRect(Box->GetHandle(), wr);
    TRect fr;
    Windows::GetWindowRect(Top(), fr);
    int sb = Windows::GetSystemMetrics(SM_CXVSCROLL);
    // The down arrow: the bottom square of the bar, inside the 2-pixel client edge.
    int x = wr.Right - fr.Left - 2 - sb / 2, y = wr.Bottom - fr.Top - 2 - sb / 2;
    GuiTest::QtMouseClick(Top(), x, y, GuiTest::LeftButton, NextTime());
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(Box->GetVertScrollBar()->GetPosition(), 8);
    EXPECT_EQ(Tall->GetTop(), 2);
}

TEST_F(ScrollBoxTest, ScrollInView) {
    Build();
    auto* low = Add<TPanel>(20, 300, 40, 20, Box);
    GuiTest::PumpUntilIdle();
    int ch = Box->GetClientHeight();
    TControlScrollBar* v = Box->GetVertScrollBar();
    Box->ScrollInView(low);
    // The panel ends at 300 + 20 = 320, and scrolling goes just far enough to put that end on the
    // client's bottom edge.
    EXPECT_EQ(v->GetPosition(), 320 - ch);
    EXPECT_EQ(low->GetTop() + low->GetHeight(), ch);
    v->SetMargin(5);
    Box->ScrollInView(Tall);
    EXPECT_EQ(v->GetPosition(), 5) << "the top of the panel less the margin";
    EXPECT_EQ(Tall->GetTop(), 5);
    Box->ScrollInView(Form); // not inside: nothing
    EXPECT_EQ(v->GetPosition(), 5);
}

TEST_F(ScrollBoxTest, RangeByHandAndHiddenBars) {
    Build();
    TControlScrollBar* h = Box->GetHorzScrollBar();
    h->SetRange(500);
    EXPECT_FALSE(Box->GetAutoScroll()) << "a range set by hand ends the automatic ranges";
    EXPECT_TRUE(HasStyle(Box, WS_HSCROLL));
    Scroll(WM_HSCROLL, SB_PAGEDOWN);
    // A page across is one client width. This must be compared before the vertical bar is hidden
    // below, since that bar takes part of the width.
    EXPECT_EQ(h->GetPosition(), Box->GetClientWidth());
    EXPECT_EQ(Tall->GetLeft(), 10 - Box->GetClientWidth());
    Box->GetVertScrollBar()->SetVisible(false);
    EXPECT_FALSE(HasStyle(Box, WS_VSCROLL));
    Scroll(WM_VSCROLL, SB_LINEDOWN);
    EXPECT_EQ(Box->GetVertScrollBar()->GetPosition(), 0);
    EXPECT_EQ(TypInfo::GetOrdProp(h, "Range"), 500);
    EXPECT_EQ(TypInfo::GetOrdProp(Box, "BorderStyle"), bsSingle);
}

} // namespace scrollbox_test
