// The main-tree cell of the rows: the expand buttons, the dotted tree lines, the item images and the
// main text at their places, the text's colours (selection, hot item), what the cell records for hit
// testing and the focus rectangle, and the cases where the parts do not fit.
#include "cltree_control_fixture.h"

#include "platform/gui/gdi.h"
#include "platform/gui/gdiguards.h"
#include "tests/platform/gui/gdi_testutil.h"
#include "tests/support/goldentest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace cltree_paintcell_test {

using namespace ClTreeTest;

namespace {

constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t Black = 0x000000;
constexpr uint32_t Grey = 0x808080;   // the button's frame (clBtnShadow)
constexpr uint32_t Silver = 0xC0C0C0; // the tree lines (clBtnFace)
constexpr uint32_t Navy = 0x000080;   // clHighlight
constexpr uint32_t Red = 0xFF0000, Blue = 0x0000FF, Lime = 0x00FF00, Yellow = 0xFFFF00;

GuiTest::TPixels ViewPixels(TCustomClTree* Tree) {
    return GuiTest::ReadWindow(Tree->GetView()->GetHandle(), true);
}

// The expected picture of a view, drawn by the rules of the main cell.
struct TExpected {
    explicit TExpected(const GuiTest::TPixels& Like) : P(Like) {
        std::fill(P.Data.begin(), P.Data.end(), White);
    }
    void Set(int X, int Y, uint32_t Colour) {
        if (X >= 0 && Y >= 0 && X < P.Width && Y < P.Height)
            P.Data[size_t(Y) * size_t(P.Width) + size_t(X)] = Colour;
    }
    void Fill(const TRect& R, uint32_t Colour) {
        for (int y = R.Top; y < R.Bottom; ++y)
            for (int x = R.Left; x < R.Right; ++x)
                Set(x, y, Colour);
    }
    // Dotted segments: from the start up to, not including, the end; only pixels with x + y even.
    void Down(int X, int Y1, int Y2) {
        for (int y = Y1; y < Y2; ++y)
            if ((X + y) % 2 == 0) Set(X, y, Silver);
    }
    void Across(int X1, int X2, int Y) {
        for (int x = X1; x < X2; ++x)
            if ((x + Y) % 2 == 0) Set(x, Y, Silver);
    }
    // The unit's 9 by 9 button picture at (X, Y): a grey frame, white inside, a black sign of 5 pixels.
    void Button(int X, int Y, bool Plus) {
        Fill(TRect{X, Y, X + 9, Y + 9}, Grey);
        Fill(TRect{X + 1, Y + 1, X + 8, Y + 8}, White);
        Fill(TRect{X + 2, Y + 4, X + 7, Y + 5}, Black);
        if (Plus) Fill(TRect{X + 4, Y + 2, X + 5, Y + 7}, Black);
    }
    // The text in the tree's font and the window text colour, its top-left corner at the box's, drawn
    // by the platform's text output over the white row.
    void Text(TCustomClTree* Tree, const WideString& S, const TRect& M) {
        if (M.Width() <= 0 || M.Height() <= 0) return;
        GdiTest::TMemSurface text(M.Width(), M.Height());
        text.Fill(White);
        const TSelectObject font(text.DC, Tree->GetFont()->GetHandle());
        Windows::SetBkMode(text.DC, TRANSPARENT);
        Windows::SetTextColor(text.DC, Graphics::ColorToRGB(clWindowText));
        Windows::ExtTextOutW(text.DC, 0, 0, 0, nullptr, S.data(), UINT(S.size()), nullptr);
        for (int y = 0; y < M.Height(); ++y)
            for (int x = 0; x < M.Width(); ++x)
                Set(M.Left + x, M.Top + y, text.At(x, y));
    }
    GuiTest::TPixels P;
};

// The size of a single-line text in the tree's font, as the platform measures it.
TSize TextSize(TCustomClTree* Tree, const WideString& Text) {
    GdiTest::TMemSurface surface(1, 1);
    const TSelectObject font(surface.DC, Tree->GetFont()->GetHandle());
    SIZE size{};
    Windows::GetTextExtentPoint32W(surface.DC, Text.data(), int(Text.size()), &size);
    TEXTMETRICW metrics{};
    Windows::GetTextMetricsW(surface.DC, &metrics);
    return TSize{int(size.cx), int(metrics.tmHeight)};
}

// Where the text of an item whose content starts at client x Left in a row at Top (17 pixels high)
// is drawn: one pixel before that, centred in the row.
TRect TextBox(TCustomClTree* Tree, TClTreeItem* Item, int Left, int Top, int RowHeight = 17) {
    TSize size = TextSize(Tree, Item->GetText());
    int top = Top + (RowHeight - size.cy) / 2;
    return TRect{Left - 1, top, Left - 1 + size.cx, top + size.cy};
}

int Count(const GuiTest::TPixels& P, const TRect& R, uint32_t Colour) {
    int n = 0;
    for (int y = R.Top; y < R.Bottom; ++y)
        for (int x = R.Left; x < R.Right; ++x)
            n += P.At(x, y) == Colour;
    return n;
}

// A receiver-like tree on a shown form: 16-pixel pictures (day red; kinds blue, lime, yellow).
class ClTreeCell : public ControlTest::ControlOnFormTest<TClTree> {
protected:
    ClTreeCell() : ControlOnFormTest(Types::Bounds(10, 10, 200, 120), Types::Bounds(40, 40, 320, 220)) {}
    void SetUp() override {
        ControlOnFormTest::SetUp();
        Tree = Control;
        Tree->SetBorderStyle(bsNone);
        Tree->SetHideHorzScrollBar(true);
        Tree->SetHideVertScrollBar(true);
        Tree->SetImages(Images.get());
        Show();
    }
    std::unique_ptr<TImageList> Images = SolidImages({clRed, clBlue, clLime, clYellow});
    TClTree* Tree = nullptr;
};

} // namespace

// Two days, the first open with two messages: minus and plus boxes in the first 17 pixels, dotted
// connectors of the messages (x + y even) in the second step, the pictures and texts after them.
TEST_F(ClTreeCell, ReceiverRowsFromTheRules) {
    std::vector<TClTreeItem*> made = FillDays(Tree, 2, 2, 3);
    made[0]->Expand(false);
    GuiTest::PumpUntilIdle();
    ASSERT_EQ(Tree->GetLineHeight(), 17);
    GuiTest::TPixels actual = ViewPixels(Tree);
    TExpected e(actual);
    // Day D0, expanded, at the top.
    e.Button(3, 4, false);
    e.Fill(TRect{17, 1, 33, 17}, Red);
    // D0.0 with a sibling below: the line goes on into the next row.
    e.Down(25, 17, 26);
    e.Across(25, 34, 26);
    e.Down(25, 26, 36);
    e.Fill(TRect{34, 18, 50, 34}, Blue);
    // D0.1, the last child: the line ends at the middle of its row.
    e.Down(25, 34, 43);
    e.Across(25, 34, 43);
    e.Fill(TRect{34, 35, 50, 51}, Lime);
    // Day D1, collapsed.
    e.Button(3, 55, true);
    e.Fill(TRect{17, 52, 33, 68}, Red);

    const int contentLeft[] = {38, 55, 55, 38};
    const TClTreeItem* rows[] = {made[0], made[1], made[2], made[3]};
    for (int i = 0; i < 4; ++i) {
        TClTreeItem* item = const_cast<TClTreeItem*>(rows[i]);
        TRect m = TextBox(Tree, item, contentLeft[i], 17 * i);
        // Recorded one pixel wider on each side; the tree is not scrolled.
        EXPECT_EQ(item->GetTextRect(), (TRect{m.Left - 1, m.Top, m.Right + 1, m.Bottom})) << i;
        EXPECT_GT(Count(actual, m, Black), 5) << "text of row " << i;
        e.Text(Tree, item->GetText(), m);
        EXPECT_TRUE(item->GetImageDrawn());
        EXPECT_FALSE(item->GetImage2Drawn());
    }
    EXPECT_TRUE(
        GoldenTest::MatchesImage(GoldenTest::ImageOf(actual), GoldenTest::ImageOf(e.P), "cltree_cell_rows"));
}

// Rows of 19 pixels: the dots of a line running through several rows stay on the same diagonal
// pattern, and the connectors start at their column.
TEST_F(ClTreeCell, DottedLinesKeepTheirParityAcrossRowsOfOddHeight) {
    std::vector<TClTreeItem*> made = FillDays(Tree, 1, 4, 3);
    Tree->SetAutoLineHeight(false);
    Tree->SetLineHeight(19);
    made[0]->Expand(false);
    GuiTest::PumpUntilIdle();
    ASSERT_EQ(Tree->GetLineHeight(), 19);
    GuiTest::TPixels p = ViewPixels(Tree);
    // The column runs from the first child's top to the middle of the last child (row 4: 76 + 10).
    for (int y = 19; y < 95; ++y)
        EXPECT_EQ(p.At(25, y), y < 86 && (25 + y) % 2 == 0 ? Silver : White) << y;
    for (int row = 1; row <= 4; ++row) {
        int mid = 19 * row + 10;
        for (int x = 26; x < 34; ++x)
            EXPECT_EQ(p.At(x, mid), (x + mid) % 2 == 0 ? Silver : White) << row << " " << x;
        EXPECT_EQ(p.At(24, mid), White);
    }
    // A solid pen draws the segments as lines.
    Tree->SetLinesStyle(psSolid);
    GuiTest::PumpUntilIdle();
    p = ViewPixels(Tree);
    for (int y = 19; y < 86; ++y)
        EXPECT_EQ(p.At(25, y), Silver) << y;
    EXPECT_EQ(p.At(33, 19 + 10), Silver);
}

// Without RowSelect the selection shows in the text's box, and the focus rectangle goes round the
// recorded text rectangle.
TEST_F(ClTreeCell, TheSelectedTextTakesTheSelectionColours) {
    std::vector<TClTreeItem*> made = FillDays(Tree, 1, 2, 3);
    Tree->SetRowSelect(false);
    made[0]->Expand(false);
    Tree->SetFocused(made[1]);
    GuiTest::PumpUntilIdle();
    GuiTest::TPixels p = ViewPixels(Tree);
    TRect m = TextBox(Tree, made[1], 55, 17);
    TRect inner{m.Left, m.Top + 1, m.Right, m.Bottom - 1};
    EXPECT_EQ(Count(p, inner, Navy) + Count(p, inner, White), inner.Width() * inner.Height());
    EXPECT_GT(Count(p, inner, Navy), inner.Width() * inner.Height() / 2);
    EXPECT_GT(Count(p, inner, White), 5);
    // Beyond the focus rectangle the row keeps the window colour.
    EXPECT_EQ(Count(p, TRect{m.Right + 1, 17, 200, 34}, White), (200 - m.Right - 1) * 17);
    EXPECT_EQ(Count(p, TRect{51, 17, m.Left - 1, 34}, White), (m.Left - 1 - 51) * 17);
}

// The hot row's text takes TrackColor, underlined; a selected hot row keeps the selection colours.
TEST_F(ClTreeCell, TheHotItemsTextIsTrackedAndUnderlined) {
    std::vector<TClTreeItem*> made = FillDays(Tree, 1, 2, 3);
    made[0]->Expand(false);
    Tree->SetTrackColor(clRed);
    GuiTest::PumpUntilIdle();
    TRect m = TextBox(Tree, made[1], 55, 17);
    GuiTest::TPixels before = ViewPixels(Tree);
    EXPECT_EQ(Count(before, m, Red), 0);
    Tree->GetView()->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(60, 25));
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(Tree->GetView()->GetHotItem(), made[1]);
    GuiTest::TPixels p = ViewPixels(Tree);
    EXPECT_EQ(Count(p, m, Black), 0);
    EXPECT_GT(Count(p, m, Red), Count(before, m, Black));
    // Moving to the next row gives the text back its colour.
    Tree->GetView()->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(60, 40));
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(ViewPixels(Tree).Crop(m), before.Crop(m));
}

// The parts take their room piece by piece: ShowEmptyImages keeps a missing picture's room, a
// root-level item without buttons moves its subtree one step back, and a main column too narrow for
// the text leaves it out and records an empty rectangle at the box's left edge.
TEST_F(ClTreeCell, RoomKeptMovedAndUsedUp) {
    std::vector<TClTreeItem*> made = FillDays(Tree, 1, 2, 3);
    made[0]->Expand(false);
    made[2]->SetImageIndex(7);
    GuiTest::PumpUntilIdle();
    EXPECT_FALSE(made[2]->GetImageDrawn());
    EXPECT_EQ(made[2]->GetTextRect().Left, 34 + 5 - 2);
    Tree->SetShowEmptyImages(true);
    GuiTest::PumpUntilIdle();
    EXPECT_TRUE(made[2]->GetImageDrawn());
    EXPECT_EQ(made[2]->GetTextRect().Left, 50 + 5 - 2);
    EXPECT_EQ(ViewPixels(Tree).At(40, 42), White);

    made[0]->SetSuppressButtons(true);
    GuiTest::PumpUntilIdle();
    GuiTest::TPixels p = ViewPixels(Tree);
    EXPECT_EQ(p.At(17, 25), Blue);
    EXPECT_EQ(p.At(16, 25), White);
    EXPECT_EQ(p.At(7, 8), Red); // the day's picture took the button's place
    EXPECT_EQ(made[1]->GetTextRect().Left, 33 + 5 - 2);

    made[0]->SetSuppressButtons(false);
    TClHeaderSection* section = Tree->GetHeaderSections()->AddSection();
    section->SetWidth(45);
    Tree->SetShowColumns(true);
    GuiTest::PumpUntilIdle();
    // The child's content would start at 55, beyond the column's 45 pixels.
    EXPECT_EQ(made[1]->GetTextRect().Left, 55 - 1 - 1);
    EXPECT_EQ(made[1]->GetTextRect().Right, made[1]->GetTextRect().Left);
    // The picture is cut at the column's edge.
    p = ViewPixels(Tree);
    EXPECT_EQ(p.At(44, 25), Blue);
    EXPECT_EQ(p.At(45, 25), White);
}

// With OwnerDrawMask as its text (and OwnerDrawByColumn off) the item's content is the handler's: it
// gets the room after the pictures, which is also what the cell records.
TEST_F(ClTreeCell, AnOwnerDrawnContentGetsTheRoomAfterThePictures) {
    std::vector<TClTreeItem*> made = FillDays(Tree, 1, 1, 3);
    made[0]->Expand(false);
    Tree->SetOwnerDrawByColumn(false);
    made[1]->SetText(Tree->GetOwnerDrawMask());
    std::vector<TRect> got;
    Tree->SetOnItemDraw([&](TObject*, TClTreeItem* Item, TCanvas* Surface, const TRect& R, int32_t Section) {
        EXPECT_EQ(Item, made[1]);
        EXPECT_EQ(Section, 0);
        got.push_back(R);
        Surface->GetBrush()->SetColor(clYellow);
        Surface->FillRect(TRect{R.Left, R.Top, R.Left + 4, R.Bottom});
    });
    Tree->GetView()->Invalidate();
    GuiTest::PumpUntilIdle();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().Left, 50);
    EXPECT_EQ(got.back().Top, 17);
    EXPECT_EQ(got.back().Bottom, 34);
    EXPECT_EQ(made[1]->GetTextRect().Left, 55);
    EXPECT_EQ(made[1]->GetTextRect().Right, got.back().Right);
    EXPECT_EQ(ViewPixels(Tree).At(52, 25), Yellow);
}

// The images of Images2 come first, the check box before both; a right-aligned tree places them from
// the right edge inwards.
TEST_F(ClTreeCell, CheckBoxSecondImageAndARightAlignedTree) {
    auto second = SolidImages({clFuchsia});
    std::vector<TClTreeItem*> made = FillDays(Tree, 1, 0, 1);
    Tree->SetImages2(second.get());
    Tree->SetShowCheckboxes(true);
    made[0]->SetShowCheckBox(true);
    made[0]->SetImageIndex2(0);
    GuiTest::PumpUntilIdle();
    GuiTest::TPixels p = ViewPixels(Tree);
    // Check box 17..31, a gap of 5, the second picture 37..52, a gap, the first picture 58..73.
    EXPECT_NE(p.At(17, 8), White);
    EXPECT_EQ(p.At(36, 8), White);
    EXPECT_EQ(p.At(37, 8), 0xFF00FFu);
    EXPECT_EQ(p.At(52, 8), 0xFF00FFu);
    EXPECT_EQ(p.At(53, 8), White);
    EXPECT_EQ(p.At(58, 8), Red);
    EXPECT_EQ(p.At(73, 8), Red);
    EXPECT_TRUE(made[0]->GetImage2Drawn());
    EXPECT_EQ(made[0]->GetTextRect().Left, 74 + 5 - 2);

    Tree->SetShowCheckboxes(false);
    Tree->SetImages2(nullptr);
    Tree->SetRightAlignedTree(true);
    GuiTest::PumpUntilIdle();
    p = ViewPixels(Tree);
    // The cell's right edge is the view's: the button's slot 183..199, the picture 167..182.
    int right = Tree->GetView()->GetClientWidth();
    EXPECT_EQ(p.At(right - 18, 8), Red);
    EXPECT_EQ(p.At(right - 33, 8), Red);
    EXPECT_EQ(p.At(right - 34, 8), White);
    EXPECT_LT(made[0]->GetTextRect().Right, right - 33);
    second.reset();
}

} // namespace cltree_paintcell_test
