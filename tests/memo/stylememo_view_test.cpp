// The memo's window and view: scroll-bar ranges scaled to 16-bit thumb positions, scroll messages, the
// wheel, smooth scrolling that never holds up the window, bringing the caret into view, keeping the
// reader's place while text is appended, and resizing.
#include "tests/memo/memo_control_fixture.h"

#include <cstdio>

namespace stylememo_view_test {

using namespace MemoTest;

namespace {

void Scroll(TStyleMemo* M, UINT Msg, int Code, int Pos = 0) {
    Windows::SendMessage(M->GetHandle(), Msg, MAKEWPARAM(static_cast<WORD>(Code), static_cast<WORD>(Pos)), 0);
}

} // namespace

class MemoViewTest : public MemoFormTest {
protected:
    void SetUp() override {
        MemoFormTest::SetUp();
        Memo->SetScrollTime(0);
        Memo->setUpdateMode(umImmediate);
        Memo->SetWordWrap(false);
    }
};

TEST_F(MemoViewTest, ScrollUnitKeepsTheThumbWithin16Bits) {
    Show();
    Load(NumberedLines(100000));
    ASSERT_EQ(Memo->GetParagraphs()->VisibleLines, 100000);
    EXPECT_EQ(Memo->GetVScrollUnit(), 49); // 1600000 div 32760 + 1
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    ASSERT_TRUE(Windows::GetScrollInfo(Memo->GetHandle(), SB_VERT, si));
    EXPECT_LT(si.nMax, 32760);
    EXPECT_EQ(si.nMax, 1600000 / 49);
    Scroll(Memo, WM_VSCROLL, SB_THUMBTRACK, 1000);
    EXPECT_EQ(Memo->GetTopOrigin(), 49000);
    EXPECT_EQ(Memo->getTopLine(), 49000 / 16);
    EXPECT_EQ(Windows::GetScrollPos(Memo->GetHandle(), SB_VERT), 1000);
    // In whole lines: the nearest line to the thumb's origin.
    Memo->SetOptions(Memo->GetOptions() + pmoNoFineScroll);
    Scroll(Memo, WM_VSCROLL, SB_THUMBTRACK, 1001);
    EXPECT_EQ(Memo->GetTopOrigin(), 16 * 3066); // 49049 / 16 = 3065.6
    // The last thumb position reaches the end.
    Scroll(Memo, WM_VSCROLL, SB_THUMBTRACK, si.nMax);
    EXPECT_GE(Memo->getTopLine(), 100000 - Memo->GetScreenLines() - 4);
}

TEST_F(MemoViewTest, ScrollMessages) {
    Show();
    Load(NumberedLines(200,
                       "a line that is long enough to need a horizontal scroll bar in this memo, number "));
    const int32_t lines = Memo->GetScreenLines();
    Scroll(Memo, WM_VSCROLL, SB_LINEDOWN);
    EXPECT_EQ(Memo->GetTopOrigin(), 16);
    Scroll(Memo, WM_VSCROLL, SB_PAGEDOWN);
    EXPECT_EQ(Memo->getTopLine(), 1 + lines - 1);
    Scroll(Memo, WM_VSCROLL, SB_PAGEUP);
    EXPECT_EQ(Memo->getTopLine(), 2);
    // A line up from an origin between lines aligns to the top line first.
    Memo->SetTopLeft(16 * 10 + 5, 0, 0);
    Scroll(Memo, WM_VSCROLL, SB_LINEUP);
    EXPECT_EQ(Memo->GetTopOrigin(), 160);
    Scroll(Memo, WM_VSCROLL, SB_LINEUP);
    EXPECT_EQ(Memo->GetTopOrigin(), 144);
    // The last line down stops with the last line on the screen.
    for (int k = 0; k < 400; ++k)
        Scroll(Memo, WM_VSCROLL, SB_LINEDOWN);
    EXPECT_EQ(Memo->getTopLine(), 200 - lines + 2);
    // Horizontally a line step is a twentieth of the width, with no upper limit.
    const int32_t c = Memo->GetClientWidth();
    Scroll(Memo, WM_HSCROLL, SB_LINERIGHT);
    EXPECT_EQ(Memo->GetDisplayLeft(), c / 20 + 1);
    for (int k = 0; k < 200; ++k)
        Scroll(Memo, WM_HSCROLL, SB_LINERIGHT);
    EXPECT_EQ(Memo->GetDisplayLeft(), 201 * (c / 20 + 1));
    EXPECT_GT(Memo->GetDisplayLeft(), Memo->GetMaxLineWidth());
    Scroll(Memo, WM_HSCROLL, SB_PAGELEFT);
    EXPECT_EQ(Memo->GetDisplayLeft(), 201 * (c / 20 + 1) + c / 20 - c);
    Scroll(Memo, WM_HSCROLL, SB_THUMBTRACK, 7);
    EXPECT_EQ(Memo->GetDisplayLeft(), 7 * Memo->GetHScrollUnit());
    // Inside an update bracket the bars do nothing.
    Memo->BeginUpdate();
    Scroll(Memo, WM_VSCROLL, SB_LINEUP);
    Memo->EndUpdate();
    EXPECT_EQ(Memo->getTopLine(), 200 - lines + 2);
}

TEST_F(MemoViewTest, WheelScrollsByTheFactorAndKeepsTheRemainder) {
    Show();
    Load(NumberedLines(100));
    Memo->setTopLine(20);
    ASSERT_EQ(Memo->getTopLine(), 20);
    Memo->SetMouseWheelFactor(3);
    Memo->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(Memo->getTopLine(), 17);
    Memo->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    EXPECT_EQ(Memo->getTopLine(), 20);
    Memo->SetMouseWheelFactor(1);
    Memo->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, 40), 0);
    Memo->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, 40), 0);
    EXPECT_EQ(Memo->getTopLine(), 20);
    Memo->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, 40), 0);
    EXPECT_EQ(Memo->getTopLine(), 19);
    // The desktop's setting (factor -1) and the ends of the text.
    Memo->SetMouseWheelFactor(-1);
    const int saved = GuiTest::DesktopWheelScrollLines();
    GuiTest::SetDesktopWheelScrollLines(5);
    Memo->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    GuiTest::SetDesktopWheelScrollLines(saved);
    EXPECT_EQ(Memo->getTopLine(), 19 - 5);
    for (int k = 0; k < 40; ++k)
        Memo->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(Memo->getTopLine(), 0);
    for (int k = 0; k < 60; ++k)
        Memo->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    EXPECT_EQ(Memo->GetTopOrigin(), 100 * 16 - Memo->GetClientHeight() + 3);
}

// The view moves frame by frame on the test clock: the call returns before any time passes, and the
// view arrives within the scroll time (and a frame).
TEST_F(MemoViewTest, SmoothScrollingNeverHoldsUpTheWindow) {
    TTestClock clock;
    Memo->SetScrollTime(300);
    Show();
    Load(NumberedLines(100));
    GuiTest::PumpUntilIdle();
    // The caret one line below the screen: the view moves one line down, frame by frame.
    const int32_t lines = Memo->GetClientHeight() / 16;
    Memo->setSelStart(Memo->getParsOffset(lines));
    const uint64_t t0 = Windows::GetTickCount64();
    Memo->ScrollInView();
    EXPECT_EQ(Windows::GetTickCount64(), t0) << "the call waited for nothing";
    const int32_t target = Memo->GetTopOrigin();
    EXPECT_GT(target, 0);
    // The call returned at once: the window still shows the old place and moves towards the new.
    EXPECT_TRUE(Memo->Scrolling());
    EXPECT_EQ(Memo->GetShownTopOrigin(), 0);
    std::vector<int32_t> shown;
    for (int ms = 0; ms < 400 && Memo->Scrolling(); ++ms) {
        clock.Advance(1);
        if (shown.empty() || shown.back() != Memo->GetShownTopOrigin())
            shown.push_back(Memo->GetShownTopOrigin());
    }
    EXPECT_FALSE(Memo->Scrolling()) << "arrived within the scroll time";
    EXPECT_EQ(Memo->GetShownTopOrigin(), target);
    EXPECT_GE(shown.size(), 2u) << "moved in one step";
    for (size_t k = 1; k < shown.size(); ++k)
        EXPECT_GT(shown[k], shown[k - 1]) << "always towards the target";
    // A scroll asked while one runs jumps to its place.
    Memo->setTopOrigin(0);
    EXPECT_TRUE(Memo->Scrolling());
    Memo->setTopOrigin(48);
    EXPECT_FALSE(Memo->Scrolling());
    EXPECT_EQ(Memo->GetShownTopOrigin(), 48);
    // Without a scroll time the move is immediate.
    Memo->SetScrollTime(0);
    Memo->setTopOrigin(96);
    EXPECT_FALSE(Memo->Scrolling());
}

TEST_F(MemoViewTest, RepeatedScrollKeysWithin200MillisecondsScrollAtOnce) {
    Memo->SetScrollTime(300);
    Show();
    Load(NumberedLines(300));
    uint32_t now = 10000;
    Memo->SetTickSource([&]() { return now; });
    Scroll(Memo, WM_VSCROLL, SB_PAGEDOWN);
    EXPECT_TRUE(Memo->Scrolling());
    now += 400;
    // The next frame finds the time over and the view arrives.
    ASSERT_TRUE(GuiTest::PumpUntil([&] { return !Memo->Scrolling(); }));
    now += 100;
    Scroll(Memo, WM_VSCROLL, SB_PAGEDOWN);
    EXPECT_FALSE(Memo->Scrolling()); // 100 ms after the last: at once
    now += 600;
    Scroll(Memo, WM_VSCROLL, SB_PAGEDOWN);
    EXPECT_TRUE(Memo->Scrolling());
}

TEST_F(MemoViewTest, ScrollInViewBringsTheCaretOnScreen) {
    Show();
    Load(NumberedLines(100, std::string(200, 'w') + " "));
    const int32_t cw = Memo->GetCharWidth();
    const int32_t width = Memo->GetEditWidth();
    // Horizontally in steps of five blank widths.
    int32_t pos = 0;
    while (true) {
        Memo->setSelStart(pos);
        if (Memo->GetCaretX() >= width) break;
        ++pos;
    }
    const int32_t over = Memo->GetCaretX() - width;
    Memo->ScrollInView();
    EXPECT_EQ(Memo->GetDisplayLeft(), 5 * cw * (over / (5 * cw) + 1));
    Memo->setSelStart(0);
    Memo->ScrollInView();
    EXPECT_EQ(Memo->GetDisplayLeft(), 0);
    // Vertically: a caret below the screen comes to the bottom line, one above to the top.
    Memo->setSelStart(Memo->getParsOffset(50));
    Memo->ScrollInView();
    const int32_t bottom = Memo->GetClientHeight();
    EXPECT_EQ(Memo->GetTopOrigin(), 51 * 16 - bottom + 1);
    Memo->setSelStart(Memo->getParsOffset(10));
    Memo->ScrollInView();
    EXPECT_EQ(Memo->GetTopOrigin(), 160);
    Memo->SetOptions(Memo->GetOptions() + pmoNoFineScroll);
    Memo->setSelStart(Memo->getParsOffset(80));
    Memo->ScrollInView();
    EXPECT_EQ(Memo->GetTopOrigin(), (80 - Memo->GetScreenLines() + 2) * 16);
    // Inside an update bracket nothing moves.
    Memo->BeginUpdate();
    Memo->setSelStart(0);
    Memo->ScrollInView();
    EXPECT_NE(Memo->GetTopOrigin(), 0);
    Memo->EndUpdate();
}

TEST_F(MemoViewTest, AppendingWhileScrolledBackKeepsTheTopLine) {
    Memo->SetWordWrap(true);
    Show();
    Load(NumberedLines(200, "received text of the receive pane, line "));
    Memo->setTopLine(40);
    const int32_t top = Memo->getTopLine();
    const int32_t origin = Memo->GetTopOrigin();
    for (int k = 0; k < 300; ++k) {
        Memo->BeginUpdate();
        Memo->setSelStart(Memo->getCharCount());
        Memo->setSelLength(0);
        Memo->setSelText(k % 40 == 39 ? "\r\n" : "x");
        Memo->EndUpdate();
    }
    EXPECT_EQ(Memo->getTopLine(), top);
    EXPECT_EQ(Memo->GetTopOrigin(), origin);
    // Following the end: the new text comes into view.
    Memo->ScrollInView();
    EXPECT_GT(Memo->getTopLine(), top);
    const int32_t last = Memo->GetParagraphs()->VisibleLines - 1;
    EXPECT_LE(last * 16 - Memo->GetTopOrigin(), Memo->GetClientHeight());
    Memo->CheckIntegrity();
}

TEST_F(MemoViewTest, EditsAboveTheScreenKeepTheReadersPlace) {
    Memo->SetWordWrap(true);
    Show();
    Load(NumberedLines(200, "a paragraph of the text above the reader's place, number "));
    Memo->setTopLine(100);
    const std::string topText = Memo->getLineString(Memo->getTopLine());
    Memo->setSelStart(Memo->getParsOffset(3));
    Memo->setSelText("several new lines\r\nabove\r\nthe screen\r\n");
    EXPECT_EQ(Memo->getLineString(Memo->getTopLine()), topText);
    EXPECT_EQ(Memo->GetTopOrigin(), Memo->getTopLine() * 16);
    Memo->CheckIntegrity();
}

TEST_F(MemoViewTest, ResizingKeepsTheLastLineAtTheBottom) {
    Show();
    Load(NumberedLines(30));
    // Scrolled to the end.
    Memo->SetTopLeft(30 * 16 - Memo->GetClientHeight() + 3, 0, 0);
    const int32_t border = Memo->GetHeight() - Memo->GetClientHeight();
    Memo->SetBounds(Memo->GetLeft(), Memo->GetTop(), Memo->GetWidth(), Memo->GetHeight() + 50);
    EXPECT_EQ(Memo->GetTopOrigin(), 30 * 16 - Memo->GetClientHeight() + 3);
    // Taller than the text: back to the top.
    Memo->SetBounds(Memo->GetLeft(), Memo->GetTop(), Memo->GetWidth(), 30 * 16 + border + 20);
    EXPECT_EQ(Memo->GetTopOrigin(), 0);
    // Narrower: word wrap follows the width.
    Memo->SetWordWrap(true);
    Load(NumberedLines(10, "a paragraph that wraps when the memo gets narrow, number "));
    const int32_t lines = Memo->getTotalLineCount();
    Memo->SetBounds(Memo->GetLeft(), Memo->GetTop(), 120, 200);
    EXPECT_GT(Memo->getTotalLineCount(), lines);
    Memo->CheckIntegrity();
}

TEST_F(MemoViewTest, ZeroSizeClientAndAnEmptyText) {
    Memo->SetBounds(0, 0, 0, 0);
    Show();
    Load("");
    Memo->ScrollInView();
    Memo->setTopLine(5);
    EXPECT_EQ(Memo->getTopLine(), 0);
    Load(NumberedLines(5));
    Memo->SetWordWrap(true);
    Memo->setSelStart(Memo->getCharCount());
    Memo->ScrollInView();
    Memo->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    Memo->CheckIntegrity();
}

} // namespace stylememo_view_test
