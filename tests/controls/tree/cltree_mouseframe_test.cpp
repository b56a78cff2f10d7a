// The mouse selection frame of the tree's view, driven by posted mouse messages: when it starts, the
// selection it clears or keeps, the items it inverts and gives back as it grows and shrinks, the children
// of closed items it leaves alone, its span measured again when its left edge or the rows under it
// change, the exclusive-or frame the paint draws, and its end.
#include "cltree_control_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace cltree_mouseframe_test {

using namespace ClTreeTest;

namespace {

// A multi-select tree of 17-pixel rows (days with three messages each; D0 open, D1 closed, D2 open) on a
// shown form; its view gets the mouse as posted messages.
class ClTreeFrame : public ControlTest::ControlOnFormTest<TClTree> {
protected:
    ClTreeFrame() : ControlOnFormTest(Types::Bounds(10, 10, 200, 170), Types::Bounds(40, 40, 320, 260)) {}
    void SetUp() override {
        ControlOnFormTest::SetUp();
        Tree = Control;
        Tree->SetBorderStyle(bsNone);
        Tree->SetHideHorzScrollBar(true);
        Tree->SetHideVertScrollBar(true);
        Tree->SetImages(Images.get());
        Tree->SetMultiSelect(true);
        Made = FillDays(Tree, 3, 3, 3);
        Made[0]->Expand(false);
        Made[8]->Expand(false);
        Show();
        Tree->SetOnAfterSelectionChange([this](TObject*) { ++AfterChanges; });
    }
    HWND View() { return Tree->GetView()->GetHandle(); }
    void Post(UINT Msg, int X, int Y, WPARAM Keys = 0) {
        GuiTest::PostMouse(View(), Msg, X, Y, Keys);
        GuiTest::PumpUntilIdle();
    }
    void Press(int X, int Y) { Post(WM_LBUTTONDOWN, X, Y, MK_LBUTTON); }
    void Drag(int X, int Y) { Post(WM_MOUSEMOVE, X, Y, MK_LBUTTON); }
    void Release(int X, int Y) { Post(WM_LBUTTONUP, X, Y); }
    // The selected items by name, in tree order.
    std::string Selected() {
        std::string s;
        for (TClTreeItem* item : Made)
            if (item->GetSelected()) s += (s.empty() ? "" : " ") + Name(item);
        return s;
    }
    static int RowY(int Row) { return Row * 17 + 8; }

    std::unique_ptr<TImageList> Images = SolidImages({clRed, clBlue, clLime, clYellow});
    TClTree* Tree = nullptr;
    // D0 D0.0 D0.1 D0.2 D1 D1.0 D1.1 D1.2 D2 D2.0 D2.1 D2.2; rows: D0 D0.0 D0.1 D0.2 D1 D2 D2.0 ...
    std::vector<TClTreeItem*> Made;
    int AfterChanges = 0;
};

} // namespace

// A move of less than 5 pixels starts nothing; the frame then starts by clearing the selection (without
// Ctrl), selects what it spans as it grows and gives the items back their state as it shrinks, raising
// OnAfterSelectionChange on every move inside the view; the release ends it without a click.
TEST_F(ClTreeFrame, WithoutCtrlTheSelectionClearsAndShrinkingGivesItemsBack) {
    Made[9]->SetSelected(true); // D2.0
    int clicks = 0;
    Tree->SetOnClick([&](TObject*) { ++clicks; });
    Press(150, RowY(0) - 4);
    Drag(150, RowY(0) - 1);
    EXPECT_FALSE(Tree->GetView()->GetMouseState().FrameSelecting) << "3 pixels";
    Drag(150, RowY(0) + 1);
    ASSERT_TRUE(Tree->GetView()->GetMouseState().FrameSelecting) << "5 pixels";
    EXPECT_EQ(Selected(), "") << "the earlier selection went";
    Drag(20, RowY(2));
    EXPECT_EQ(Selected(), "D0 D0.0 D0.1");
    int afterSoFar = AfterChanges;
    Drag(20, RowY(3));
    EXPECT_EQ(Selected(), "D0 D0.0 D0.1 D0.2");
    Drag(20, RowY(1));
    EXPECT_EQ(Selected(), "D0 D0.0");
    Drag(21, RowY(1));
    EXPECT_EQ(AfterChanges, afterSoFar + 3) << "every move inside the view, changed or not";
    Release(21, RowY(1));
    EXPECT_FALSE(Tree->GetView()->GetMouseState().FrameSelecting);
    EXPECT_EQ(Selected(), "D0 D0.0");
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(Tree->GetView()->GetMouseCapture());
}

// With Ctrl held when it starts, the frame keeps the selection and inverts what it passes over: an item
// selected before is deselected under the frame and selected again when the frame leaves it.
TEST_F(ClTreeFrame, WithCtrlTheFrameInvertsAndGivesBack) {
    Tree->SetRowSelect(false);
    Made[2]->SetSelected(true); // D0.1
    Made[9]->SetSelected(true); // D2.0
    GuiTest::QtKeyPress(Top(), GuiTest::QtKeys::Control, GuiTest::ControlModifier);
    Pump();
    // The press lies in D0.0's indent, where it selects nothing.
    Press(2, RowY(1));
    Drag(2, RowY(1) + 6);
    GuiTest::QtKeyRelease(Top(), GuiTest::QtKeys::Control);
    Pump();
    Drag(20, RowY(3));
    EXPECT_EQ(Selected(), "D0.0 D0.2 D2.0");
    Drag(20, RowY(2));
    EXPECT_EQ(Selected(), "D0.0 D2.0");
    Drag(20, RowY(1));
    EXPECT_EQ(Selected(), "D0.0 D0.1 D2.0");
    Release(20, RowY(1));
}

// The frame spans rows: the children of a closed item lie in its range of the item list but show no
// rows, and stay unselected; the rows below the closed item are selected.
TEST_F(ClTreeFrame, ChildrenOfAClosedItemAreNotSelected) {
    Press(20, RowY(3));
    Drag(20, RowY(3) + 6);
    Drag(20, RowY(6)); // D0.2 .. D2.0, D1 closed between them
    EXPECT_EQ(Selected(), "D0.2 D1 D2 D2.0");
    EXPECT_EQ(Tree->GetSelCount(), 4);
    Release(20, RowY(6));
}

// A frame whose left edge lies right of the items' texts leaves them alone; one whose corners both lie
// below the last row selects nothing; one started and ended on one row selects that row.
TEST_F(ClTreeFrame, TheFrameSelectsOnlyWhereItReachesTheTexts) {
    // The move that starts the frame selects nothing yet; the next one does.
    Press(190, RowY(0));
    Drag(190, RowY(0) + 6);
    Drag(191, RowY(2));
    EXPECT_EQ(Selected(), "") << "right of every text";
    Release(191, RowY(2));
    Press(20, 160);
    Drag(20, 166);
    Drag(40, 166);
    EXPECT_EQ(Selected(), "") << "below the last row";
    Release(40, 166);
    Press(40, RowY(1) - 3);
    Drag(40, RowY(1) + 3);
    Drag(46, RowY(1) + 3);
    EXPECT_EQ(Selected(), "D0.0");
    Release(46, RowY(1) + 3);
}

// The frame is drawn by the view's paint, over the rows: the system's focus rectangle (an exclusive-or of
// the pixels) in the tree's colours between the two corners, drawn here on the rows' own pixels. A repaint
// keeps it, a move shows it at the new corner only, and the release takes it away. The frame starts right
// of the texts, so that the rows under it keep their look.
TEST_F(ClTreeFrame, TheFrameIsDrawnByThePaintOverTheRows) {
    auto framed = [&](const GuiTest::TPixels& Rows, const TRect& Frame) {
        TBitmap picture;
        picture.SetSize(Rows.Width, Rows.Height);
        TCanvas* canvas = picture.GetCanvas();
        for (int y = 0; y < Rows.Height; ++y)
            for (int x = 0; x < Rows.Width; ++x) {
                const uint32_t rgb = Rows.At(x, y);
                canvas->SetPixel(x, y, TColor((rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16));
            }
        HDC dc = canvas->GetHandle();
        Windows::SetBkColor(dc, Graphics::ColorToRGB(Tree->GetBkColor()));
        Windows::SetTextColor(dc, Graphics::ColorToRGB(Tree->GetTextColor()));
        RECT r{Frame.Left, Frame.Top, Frame.Right, Frame.Bottom};
        Windows::DrawFocusRect(dc, &r);
        GuiTest::TPixels out = Rows;
        for (int y = 0; y < Rows.Height; ++y)
            for (int x = 0; x < Rows.Width; ++x)
                out.Data[size_t(y) * size_t(Rows.Width) + size_t(x)] =
                    ControlTest::Rgb(canvas->GetPixel(x, y)) & 0xFFFFFF;
        return out;
    };
    Press(150, RowY(0));
    Drag(150, RowY(0) + 6);
    Drag(180, RowY(3));
    const GuiTest::TPixels first = GuiTest::ReadWindow(View(), true);
    Tree->GetView()->Invalidate();
    Pump();
    EXPECT_EQ(GuiTest::ReadWindow(View(), true), first) << "a repaint draws the frame again";
    Drag(160, RowY(5));
    const GuiTest::TPixels second = GuiTest::ReadWindow(View(), true);
    Release(160, RowY(5));
    ASSERT_EQ(Selected(), "");
    const GuiTest::TPixels rows = GuiTest::ReadWindow(View(), true);
    EXPECT_NE(rows, first);
    EXPECT_EQ(first, framed(rows, TRect{150, RowY(0), 180, RowY(3)}));
    EXPECT_EQ(second, framed(rows, TRect{150, RowY(0), 160, RowY(5)}));
}

// The frame's span is measured again when what it spans changed between two moves: a left edge that
// comes over the texts selects them, and one that leaves them gives them back; rows a handler opens
// under the frame come into it at the next move.
TEST_F(ClTreeFrame, TheSpanFollowsTheLeftEdgeAndRowsOpenedUnderIt) {
    Press(190, RowY(0));
    Drag(190, RowY(0) + 6);
    Drag(191, RowY(2));
    EXPECT_EQ(Selected(), "");
    Drag(20, RowY(2));
    EXPECT_EQ(Selected(), "D0 D0.0 D0.1");
    Drag(190, RowY(3));
    EXPECT_EQ(Selected(), "");
    Drag(20, RowY(5));
    EXPECT_EQ(Selected(), "D0 D0.0 D0.1 D0.2 D1 D2");
    // D1 opens under the frame: its children take rows 5 to 7, and D2 moves down to row 8.
    Tree->SetOnAfterSelectionChange([&](TObject*) {
        if (!Made[4]->IsExpanded()) Made[4]->Expand(false);
    });
    Drag(20, RowY(5) + 1);
    Tree->SetOnAfterSelectionChange(nullptr);
    ASSERT_TRUE(Made[4]->IsExpanded());
    Drag(20, RowY(5) + 2);
    EXPECT_EQ(Selected(), "D0 D0.0 D0.1 D0.2 D1 D1.0");
    Drag(20, RowY(7));
    EXPECT_EQ(Selected(), "D0 D0.0 D0.1 D0.2 D1 D1.0 D1.1 D1.2");
    Drag(20, RowY(3));
    EXPECT_EQ(Selected(), "D0 D0.0 D0.1 D0.2");
    Release(20, RowY(3));
}

// With MouseFrameVisible off the selection follows the frame and nothing is drawn; a right press ends a
// frame; without MultiSelect no frame starts.
TEST_F(ClTreeFrame, AnInvisibleFrameSelectsAndARightPressEndsIt) {
    Tree->SetMouseFrameVisible(false);
    Press(20, RowY(0));
    Drag(20, RowY(0) + 6);
    Drag(20, RowY(1) + 2);
    EXPECT_EQ(Selected(), "D0 D0.0");
    // A repaint of the rows shows what the screen shows: no frame over them.
    GuiTest::TPixels shown = GuiTest::ReadWindow(View(), true);
    Tree->GetView()->Invalidate();
    Pump();
    EXPECT_EQ(GuiTest::ReadWindow(View(), true), shown);
    Post(WM_RBUTTONDOWN, 20, RowY(1) + 2, MK_LBUTTON | MK_RBUTTON);
    EXPECT_FALSE(Tree->GetView()->GetMouseState().FrameSelecting);
    Post(WM_RBUTTONUP, 20, RowY(1) + 2, MK_LBUTTON);
    Release(20, RowY(1) + 2);

    Tree->SetMultiSelect(false);
    Press(20, RowY(2));
    Drag(20, RowY(4));
    EXPECT_FALSE(Tree->GetView()->GetMouseState().FrameSelecting);
    Release(20, RowY(4));
}

// Below the view each move scrolls one row (holding still does not); the corner stays on its row.
TEST_F(ClTreeFrame, EachMoveBelowTheViewScrollsOneRow) {
    Tree->SetBounds(10, 10, 200, 60); // three rows
    Pump();
    Press(20, RowY(0));
    Drag(20, RowY(0) + 6);
    Drag(20, 70);
    EXPECT_EQ(Tree->GetTopIndex(), 1);
    Pump();
    EXPECT_EQ(Tree->GetTopIndex(), 1) << "resting does not scroll";
    Drag(20, 71);
    EXPECT_EQ(Tree->GetTopIndex(), 2);
    Drag(20, RowY(2)); // the third row on the screen: D1
    EXPECT_EQ(Selected(), "D0 D0.0 D0.1 D0.2 D1");
    Release(20, RowY(2));
}

// A handler of OnAfterSelectionChange that deletes the item the frame started on does not leave the
// frame holding it.
TEST_F(ClTreeFrame, AHandlerThatDeletesTheStartRow) {
    Press(20, RowY(1));
    Drag(20, RowY(1) + 6);
    Tree->SetOnAfterSelectionChange([&](TObject*) {
        if (Made[1] && Made[1]->GetSelected()) {
            Tree->GetItems()->Delete(Made[1]);
            Made.erase(Made.begin() + 1);
        }
    });
    Drag(20, RowY(2));
    EXPECT_EQ(Tree->GetView()->GetFrameState().StartItem, nullptr);
    Drag(20, RowY(3));
    Release(20, RowY(3));
    EXPECT_FALSE(Tree->GetView()->GetMouseState().FrameSelecting);
}

} // namespace cltree_mouseframe_test
