// The library's scroll bar: its geometry, a held page area that repeats, a thumb drag with its track
// hint, a thumb that fills its track, the wheel with many lines a notch, and the shared pattern that
// the last bar frees.
#include "controls/foundation/clhintwnd.h"
#include "controls/foundation/clscrollbar.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/winuser.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace clscrollbar_test {

namespace {

// A vertical bar 17 by 121 pixels, arrows 17 long, range 0..100 with a page of 14, on a shown form.
class ClScrollBarShown : public ControlTest::ControlOnFormTest<TClScrollBar> {
protected:
    ClScrollBarShown() : ControlOnFormTest(Types::Bounds(10, 10, 17, 121), Types::Bounds(40, 40, 200, 200)) {}
    void SetUp() override {
        ControlOnFormTest::SetUp();
        Bar = Control;
        Bar->SetUseSystemMetrics(false);
        Bar->SetKind(sbVertical);
        Bar->SetBounds(10, 10, 17, 121);
        Bar->SetButtonSize(17);
        Bar->SetMin(0);
        Bar->SetMax(100);
        Bar->SetPage(14);
        Bar->SetOnScroll([this](TObject*, TClScrollCode Code, int32_t& Pos, bool&) {
            Reports.push_back(std::to_string(int(Code)) + ":" + std::to_string(Pos));
        });
        Show();
        Reports.clear();
    }
    // Presses at a client point of the bar with the cursor there, as a user would.
    void Press(int X, int Y) {
        TPoint p = Bar->ClientToScreen(TPoint{X, Y});
        Windows::SetCursorPos(p.X, p.Y);
        GuiTest::PostMouse(Bar->GetHandle(), WM_LBUTTONDOWN, X, Y, MK_LBUTTON);
        GuiTest::PumpUntilIdle();
    }
    void MoveTo(int X, int Y) {
        TPoint p = Bar->ClientToScreen(TPoint{X, Y});
        Windows::SetCursorPos(p.X, p.Y);
        GuiTest::PostMouse(Bar->GetHandle(), WM_MOUSEMOVE, X, Y, MK_LBUTTON);
        GuiTest::PumpUntilIdle();
    }
    void Release(int X, int Y) {
        GuiTest::PostMouse(Bar->GetHandle(), WM_LBUTTONUP, X, Y);
        GuiTest::PumpUntilIdle();
    }
    TClScrollBar* Bar = nullptr;
    std::vector<std::string> Reports;
};

TEST_F(ClScrollBarShown, ThumbSizeAndPlaceFollowTheRangeAndThePage) {
    // Track 121 - 2 * 17 = 87 pixels; the thumb is 14 / 101 of it.
    EXPECT_EQ(Bar->ButtonLength(), 17);
    EXPECT_EQ(Bar->TrackLength(), 87);
    EXPECT_EQ(Bar->ThumbLength(), 12);
    EXPECT_EQ(Bar->GetThumbPos(), 17);
    Bar->SetPosition(100);
    EXPECT_EQ(Bar->GetPosition(), 100);
    // The thumb stops where it touches the end arrow.
    EXPECT_EQ(Bar->GetThumbPos(), 92);
    TRect thumb = Bar->PartRect(sbpThumb);
    EXPECT_EQ(thumb.Top, 92);
    EXPECT_EQ(thumb.Bottom, 104);
    EXPECT_EQ(Bar->GetHitTest(8, 95), sbpThumb);
    EXPECT_EQ(Bar->GetHitTest(8, 50), sbpLeftTop);
    EXPECT_EQ(Bar->GetHitTest(8, 110), sbpRightArrow);
}

TEST_F(ClScrollBarShown, AHeldPageAreaRepeatsAfterTheKeyboardDelayAndStopsAtTheCursor) {
    TTestClock clock;
    Press(8, 90);
    // The press pages once at once.
    EXPECT_EQ(Bar->GetPosition(), 14);
    ASSERT_TRUE(Bar->GetScrollTimer()->GetEnabled());
    // The keyboard delay (half a second here) has not passed yet.
    clock.Advance(200);
    EXPECT_EQ(Bar->GetPosition(), 14);
    clock.Advance(1200);
    int32_t reached = Bar->GetPosition();
    EXPECT_GT(reached, 14);
    // The thumb came to the cursor and the paging stopped there.
    TRect thumb = Bar->PartRect(sbpThumb);
    EXPECT_LE(thumb.Top, 90);
    EXPECT_GT(thumb.Bottom, 90);
    clock.Advance(200);
    EXPECT_EQ(Bar->GetPosition(), reached);
    Release(8, 90);
    EXPECT_FALSE(Bar->GetScrollTimer()->GetEnabled());
    EXPECT_EQ(Reports.back(), std::to_string(int(escEndScroll)) + ":" + std::to_string(reached));
}

TEST_F(ClScrollBarShown, AThumbDragReportsTrackPositionsAndShowsTheTrackHint) {
    Bar->SetShowTrackHint(true);
    std::vector<int32_t> asked;
    Bar->SetOnScrollHintNeeded([&](TObject*, int32_t TrackPosition, WideString& Hint) {
        asked.push_back(TrackPosition);
        Hint = u"row";
    });
    Press(8, 23);
    ASSERT_TRUE(Bar->GetPressed());
    EXPECT_EQ(Bar->GetPressedPart(), sbpThumb);
    MoveTo(8, 53);
    // 30 pixels of the 75 the thumb can travel stand for 30 * 87 / 75 = 35 positions.
    EXPECT_EQ(Bar->GetThumbPos(), 47);
    ASSERT_FALSE(Reports.empty());
    EXPECT_EQ(Reports.back(), std::to_string(int(escTrack)) + ":35");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), 35);
    TClHintWindow* hint = Bar->GetHintWindow();
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->HandleAllocated() && Windows::IsWindowVisible(hint->GetHandle()));
    EXPECT_EQ(hint->GetWideCaption(), u"row");
    // The bar has not moved yet; the release puts it where the thumb was let go.
    EXPECT_EQ(Bar->GetPosition(), 0);
    Release(8, 53);
    EXPECT_EQ(Bar->GetPosition(), 35);
    EXPECT_EQ(Bar->GetHintWindow(), nullptr);
}

TEST_F(ClScrollBarShown, AThumbThatFillsItsTrackStandsForTheStart) {
    // Two arrows and a thumb of the least length fill the bar.
    Bar->SetMinThumbSize(4);
    Bar->SetHeight(2 * 17 + 4);
    GuiTest::PumpUntilIdle();
    ASSERT_EQ(Bar->TrackLength(), Bar->ThumbLength());
    Press(8, 19);
    ASSERT_EQ(Bar->GetPressedPart(), sbpThumb);
    MoveTo(8, 30);
    ASSERT_FALSE(Reports.empty());
    EXPECT_EQ(Reports.back(), std::to_string(int(escTrack)) + ":0");
    Release(8, 30);
    EXPECT_EQ(Bar->GetPosition(), 0);
}

TEST_F(ClScrollBarShown, MoreWheelLinesANotchThanUnitsOfTheDeltaScrollALineAUnit) {
    int saved = GuiTest::DesktopWheelScrollLines();
    GuiTest::SetDesktopWheelScrollLines(200);
    TPoint p = Bar->ClientToScreen(TPoint{8, 60});
    Windows::SendMessage(Bar->GetHandle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<uint16_t>(-60)),
                         MAKELPARAM(static_cast<uint16_t>(p.X), static_cast<uint16_t>(p.Y)));
    GuiTest::SetDesktopWheelScrollLines(saved);
    EXPECT_EQ(Bar->GetPosition(), 60);
    EXPECT_EQ(Reports.back(), std::to_string(int(escEndScroll)) + ":60");
}

TEST(ClScrollBar, TheSharedPatternIsFreedByTheLastBar) {
    ASSERT_EQ(Clscrollbar::BlendPatternUsers(), 0);
    auto* first = new TClScrollBar(nullptr);
    auto* second = new TClScrollBar(nullptr);
    EXPECT_EQ(Clscrollbar::BlendPatternUsers(), 2);
    TBitmap* pattern = Clscrollbar::BlendPattern();
    ASSERT_NE(pattern, nullptr);
    // The bar that made the pattern goes first: the other still paints with the same pattern.
    delete first;
    EXPECT_EQ(Clscrollbar::BlendPatternUsers(), 1);
    EXPECT_EQ(Clscrollbar::BlendPattern(), pattern);
    EXPECT_EQ(pattern->GetWidth(), 8);
    delete second;
    EXPECT_EQ(Clscrollbar::BlendPatternUsers(), 0);
    EXPECT_EQ(Clscrollbar::BlendPattern(), nullptr);
}

} // namespace
} // namespace clscrollbar_test
