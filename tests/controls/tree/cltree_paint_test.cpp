// Painting of the tree's view: the paint cycle and the update bracket, the rows' colours (selection,
// stripes, the item's row colour), dividers, the focus rectangle, drop marks, column cells, the
// background, the drag image, HTML rows with malformed markup, and handlers that delete items while the
// rows paint.
#include "cltree_control_fixture.h"

#include "controls/foundation/clvclutils.h"
#include "platform/gui/gdi.h"
#include "platform/gui/goldenimage.h"
#include "platform/gui/imglist.h"
#include "platform/gui/stdctrls.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace cltree_paint_test {

using namespace ClTreeTest;

namespace {

using ControlTest::Filled;
using ControlTest::Rgb;

GuiTest::TPixels ViewPixels(TCustomClTree* Tree) {
    return GuiTest::ReadWindow(Tree->GetView()->GetHandle(), true);
}

// A tree on a shown borderless form, with an edit beside it to take the focus.
class ClTreePaint : public ControlTest::ControlOnFormTest<TClTree> {
protected:
    void SetUp() override {
        ControlOnFormTest::SetUp();
        Tree = Control;
        Tree->SetBorderStyle(bsNone);
        Edit = Add<TEdit>(220, 10, 60, 20);
        Show();
    }
    void FocusElsewhere() {
        Edit->SetFocus();
        GuiTest::PumpUntilIdle();
        ASSERT_FALSE(Tree->GetView()->GetHasFocus());
    }
    TClTree* Tree = nullptr;
    TEdit* Edit = nullptr;
};

constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t Navy = 0x000080; // the classic highlight
constexpr uint32_t Silver = 0xC0C0C0;

// Rows without texts, for tests that look at the colours of whole rows.
void ClearTexts(const std::vector<TClTreeItem*>& Items) {
    for (TClTreeItem* item : Items)
        item->SetText(u"");
}

} // namespace

// ----- The paint cycle -------------------------------------------------------------------------------

// A paint message inside an update bracket paints nothing; the end of the bracket draws nothing inside
// its call, and the loop's next paint shows what the bracket changed, also what that paint message
// would have covered.
TEST_F(ClTreePaint, APaintInsideAnUpdateBracketWaitsForItsEnd) {
    std::vector<TClTreeItem*> made = Fill(Tree, 5, 0);
    GuiTest::PumpUntilIdle();
    GuiTest::TPixels before = ViewPixels(Tree);
    ASSERT_EQ(before.At(50, 25), White);
    Tree->SetUpdating(true);
    Tree->SetFocused(made[1]);
    Windows::UpdateWindow(Tree->GetView()->GetHandle());
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(ViewPixels(Tree), before);
    EXPECT_EQ(ControlTest::PixelsDrawnBy(Tree->GetView(), [this] { Tree->SetUpdating(false); }), 0);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(ViewPixels(Tree).At(50, 25), Navy);
}

TEST_F(ClTreePaint, UnbufferedAndBufferedPaintsLookAlike) {
    std::vector<TClTreeItem*> made = Fill(Tree, 8, 0);
    Tree->SetStripedItems(true);
    Tree->SetHorizontalLines(true);
    Tree->SetFocused(made[2]);
    GuiTest::PumpUntilIdle();
    GuiTest::TPixels buffered = ViewPixels(Tree);
    Tree->SetDoubleBuffered(false);
    Tree->GetView()->Invalidate();
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(ViewPixels(Tree), buffered);
    // A part of the client painted again gives the same pixels as the whole.
    TRect part{30, 20, 90, 60};
    Windows::InvalidateRect(Tree->GetView()->GetHandle(), &part, true);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(ViewPixels(Tree), buffered);
}

// ----- Row colours -----------------------------------------------------------------------------------

// A golden image from the rules: rows of 18 pixels (17 and a divider) on the window colour, the
// selected and focused second row in FocusedSelectColor with the dotted focus rectangle (every pixel
// whose x + y is even inverted), the dividers in HorzDivLinesColor on the last pixel row of each row.
TEST_F(ClTreePaint, ASmallTreeFromThePaintingRules) {
    std::vector<TClTreeItem*> made = Fill(Tree, 2, 0);
    Tree->SetHorizontalLines(true);
    Tree->SetHideHorzScrollBar(true);
    Tree->SetBounds(10, 10, 16, 40);
    Tree->SetFocused(made[1]);
    GuiTest::PumpUntilIdle();
    ASSERT_EQ(Tree->GetLineHeight(), 18);
    std::vector<std::string> art;
    for (int y = 0; y < 40; ++y) {
        std::string line;
        for (int x = 0; x < 16; ++x) {
            char c = 'w';
            if (y == 17 || y == 35)
                c = 'g';
            else if (y >= 18 && y < 35)
                c = (y == 18 || y == 34 || x == 0) && (x + y) % 2 == 0 ? 'i' : 'h';
            line += c;
        }
        art.push_back(line);
    }
    EXPECT_TRUE(GoldenTest::MatchesArt(GoldenTest::ImageOf(ViewPixels(Tree)), art,
                                       {{'w', White}, {'g', Silver}, {'h', Navy}, {'i', Navy ^ White}},
                                       "cltree_rules"));
}

TEST_F(ClTreePaint, TheSelectedRowTakesTheSelectionColours) {
    std::vector<TClTreeItem*> made = Fill(Tree, 4, 0);
    ClearTexts(made);
    Tree->SetFocused(made[1]);
    made[3]->SetSelected(true);
    GuiTest::PumpUntilIdle();
    GuiTest::TPixels p = ViewPixels(Tree);
    int width = p.Width;
    // The focus rectangle runs round the row, within the window when the rows are narrower.
    EXPECT_TRUE(Filled(p, TRect{1, 19, width - 1, 33}, Navy));
    EXPECT_TRUE(Filled(p, TRect{0, 0, width, 17}, White));
    EXPECT_TRUE(Filled(p, TRect{0, 51, width, 68}, Navy)); // selected, not focused: no focus rectangle
    EXPECT_TRUE(Filled(p, TRect{0, 68, width, 100}, White));

    Tree->SetFocusedSelectColor(clLime);
    GuiTest::PumpUntilIdle();
    EXPECT_TRUE(Filled(ViewPixels(Tree), TRect{1, 19, width - 1, 33}, Rgb(clLime)));

    // Without the focus the row keeps FocusedSelectColor unless HideSelection is on.
    FocusElsewhere();
    EXPECT_TRUE(Filled(ViewPixels(Tree), TRect{1, 19, width - 1, 33}, Rgb(clLime)));
    Tree->SetHideSelection(true);
    GuiTest::PumpUntilIdle();
    EXPECT_TRUE(Filled(ViewPixels(Tree), TRect{1, 19, width - 1, 33}, Silver));
    // Without RowSelect the row itself shows no selection (the main cell's text would).
    Tree->SetHideSelection(false);
    Tree->SetRowSelect(false);
    GuiTest::PumpUntilIdle();
    EXPECT_TRUE(Filled(ViewPixels(Tree), TRect{0, 51, width, 68}, White));
}

// Stripes count the rows of the tree: scrolling by one swaps the colours on screen.
TEST_F(ClTreePaint, StripesFollowTheVisibleIndex) {
    std::vector<TClTreeItem*> made = Fill(Tree, 20, 0);
    Tree->SetStripedItems(true);
    Tree->SetStripedEvenColor(clLime);
    Tree->SetStripedOddColor(clYellow);
    made[3]->SetParentColors(false);
    made[3]->SetRowBkColor(clAqua);
    GuiTest::PumpUntilIdle();
    int width = ViewPixels(Tree).Width;
    auto rowColour = [&](int Row) { return ViewPixels(Tree).At(width / 2, Row * 17 + 8); };
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(rowColour(row), Rgb(row % 2 == 0 ? clLime : clYellow)) << row;
    Tree->SetVPosition(1);
    GuiTest::PumpUntilIdle();
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(rowColour(row), Rgb(row % 2 == 0 ? clYellow : clLime)) << row;
    // Without stripes the item's own row colour shows.
    Tree->SetStripedItems(false);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(rowColour(2), Rgb(clAqua));
    EXPECT_EQ(rowColour(1), White);
}

TEST_F(ClTreePaint, RowsWithoutDividerStillLoseTheirLastPixelRow) {
    std::vector<TClTreeItem*> made = Fill(Tree, 3, 0);
    Tree->SetHorizontalLines(true);
    Tree->SetHorzDivLinesColor(clRed);
    Tree->SetStripedItems(true);
    Tree->SetStripedEvenColor(clLime);
    Tree->SetStripedOddColor(clLime);
    made[0]->SetDrawHLine(false);
    GuiTest::PumpUntilIdle();
    GuiTest::TPixels p = ViewPixels(Tree);
    EXPECT_EQ(p.At(5, 16), Rgb(clLime));
    EXPECT_EQ(p.At(5, 17), White); // no divider, and the row does not paint it
    EXPECT_EQ(p.At(5, 35), Rgb(clRed));
    EXPECT_EQ(p.At(5, 34), Rgb(clLime));
}

TEST_F(ClTreePaint, ItemBordersFrameTheirRows) {
    std::vector<TClTreeItem*> made = Fill(Tree, 3, 0);
    made[1]->SetBorderStyle(ibsSpace);
    made[1]->SetBorderSpaceColor(clRed);
    GuiTest::PumpUntilIdle();
    GuiTest::TPixels p = ViewPixels(Tree);
    EXPECT_EQ(p.At(0, 17), Rgb(clRed));
    EXPECT_EQ(p.At(40, 17), Rgb(clRed));
    EXPECT_EQ(p.At(40, 33), Rgb(clRed));
    EXPECT_EQ(p.At(40, 25), White);
}

// ----- Drop marks ------------------------------------------------------------------------------------

TEST_F(ClTreePaint, DropMarksOfTheDropTarget) {
    std::vector<TClTreeItem*> made = Fill(Tree, 4, 0);
    ClearTexts(made);
    GuiTest::PumpUntilIdle();
    TClTreeView* view = Tree->GetView();
    int width = ViewPixels(Tree).Width;

    // A bar over the row with two ticks at its left end, in the accept colour.
    Tree->SetDragTrgDrawMode(dtdUpColorLine);
    view->SetDropTarget(made[1], true);
    GuiTest::PumpUntilIdle();
    GuiTest::TPixels p = ViewPixels(Tree);
    EXPECT_TRUE(Filled(p, TRect{0, 17, width, 18}, Rgb(clGreen)));
    EXPECT_TRUE(Filled(p, TRect{0, 18, 1, 21}, Rgb(clGreen)));
    EXPECT_EQ(p.At(1, 18), Rgb(clGreen));
    EXPECT_EQ(p.At(2, 18), White);
    EXPECT_EQ(p.At(1, 19), White);

    // The bar under the row, in the deny colour.
    Tree->SetDragTrgDrawMode(dtdDownColorLine);
    view->SetDropTarget(made[1], false);
    GuiTest::PumpUntilIdle();
    p = ViewPixels(Tree);
    EXPECT_TRUE(Filled(p, TRect{0, 34, width, 35}, Rgb(clRed)));
    EXPECT_TRUE(Filled(p, TRect{0, 31, 1, 34}, Rgb(clRed)));
    EXPECT_EQ(p.At(1, 33), Rgb(clRed));
    EXPECT_EQ(p.At(1, 32), White);

    // The whole row in the drop colour.
    Tree->SetDragTrgDrawMode(ColorRect);
    view->SetDropTarget(made[2], true);
    GuiTest::PumpUntilIdle();
    EXPECT_TRUE(Filled(ViewPixels(Tree), TRect{0, 34, width, 51}, Rgb(clGreen)));
    view->SetDropTarget(nullptr, false);
}

// ----- Columns ---------------------------------------------------------------------------------------

class ClTreeColumns : public ClTreePaint {
protected:
    void SetUp() override {
        ClTreePaint::SetUp();
        TClHeaderSections* sections = Tree->GetHeaderSections();
        const char16_t* captions[] = {u"Time", u"Size", u"Kind"};
        const int widths[] = {70, 50, 50};
        for (int i = 0; i < 3; ++i) {
            TClHeaderSection* s = sections->AddSection();
            s->SetText(captions[i]);
            s->SetWidth(widths[i]);
        }
        sections->GetSection(1)->SetAlignment(hsaRight);
        Tree->SetAutoResizeColumns(false);
        Tree->SetShowColumns(true);
        Made = Fill(Tree, 3, 0);
        const char16_t* sizes[] = {u"12 kB", u"7 kB", u"130 kB"};
        for (int i = 0; i < 3; ++i) {
            Made[size_t(i)]->GetColText()->Add(sizes[i]);
            Made[size_t(i)]->GetColText()->Add(u"text");
        }
        GuiTest::PumpUntilIdle();
    }
    std::vector<TClTreeItem*> Made;
};

TEST_F(ClTreeColumns, VerticalLinesRunOnBelowTheRowsWhenLong) {
    Tree->SetVerticalLines(true);
    Tree->SetVertDivLinesColor(clRed);
    GuiTest::PumpUntilIdle();
    GuiTest::TPixels p = ViewPixels(Tree);
    // At each section's right edge less one: within the rows and below them.
    for (int x : {69, 119, 169}) {
        EXPECT_EQ(p.At(x, 8), Rgb(clRed)) << x;
        EXPECT_EQ(p.At(x, 80), Rgb(clRed)) << x;
    }
    EXPECT_EQ(p.At(100, 80), White);
    Tree->SetVerticalLinesLong(false);
    GuiTest::PumpUntilIdle();
    p = ViewPixels(Tree);
    EXPECT_EQ(p.At(69, 8), Rgb(clRed));
    EXPECT_EQ(p.At(69, 80), White);
}

TEST_F(ClTreeColumns, TheSelectColumnAloneShowsTheSelection) {
    Tree->SetRowSelect(false);
    Tree->SetSelectColumn(1);
    Tree->SetFocused(Made[1]);
    GuiTest::PumpUntilIdle();
    GuiTest::TPixels p = ViewPixels(Tree);
    EXPECT_EQ(p.At(60, 25), White);
    EXPECT_EQ(p.At(75, 25), Navy);
    EXPECT_EQ(p.At(150, 25), White);
}

// The expected picture of a view with columns, drawn with the platform's primitives: fills, text laid
// out by DrawTextW in the tree's font, one-pixel lines and the focus rectangle.
class TColumnPicture {
public:
    TColumnPicture(TCustomClTree* Tree, int Width, int Height) : FTree(Tree) {
        FBmp.SetPixelFormat(pf32bit);
        FBmp.SetSize(Width, Height);
        Fill(TRect{0, 0, Width, Height}, clWindow);
    }
    void Fill(const TRect& R, TColor Colour) {
        TCanvas* c = FBmp.GetCanvas();
        c->GetBrush()->SetStyle(bsSolid);
        c->GetBrush()->SetColor(Colour);
        c->FillRect(R);
    }
    // The size of a single-line text in the tree's font.
    TSize Measure(const WideString& Text) {
        Font(clWindowText);
        TRect r{0, 0, 0, 0};
        WideString text = Text;
        Clvclutils::DrawTextW(FBmp.GetCanvas()->GetHandle(), text, r,
                              DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
        return TSize{r.Width(), r.Height()};
    }
    // Text in Colour without a background, laid out in Box with Flags.
    void Text(const WideString& Text, TRect Box, TColor Colour, uint32_t Flags) {
        Font(Colour);
        FBmp.GetCanvas()->GetBrush()->SetStyle(bsClear);
        WideString text = Text;
        Clvclutils::DrawTextW(FBmp.GetCanvas()->GetHandle(), text, Box, Flags);
    }
    // The focus rectangle as the row draws it: the canvas takes the window colour as its brush and the
    // text colour as its font (an empty text output), then draws its focus rectangle.
    void FocusRect(const TRect& R) {
        TCanvas* c = FBmp.GetCanvas();
        c->GetBrush()->SetStyle(bsSolid);
        c->GetBrush()->SetColor(clWindow);
        Font(clWindowText);
        c->GetPen()->SetColor(clWindowText);
        c->TextOut(R.Left, R.Top, "");
        c->DrawFocusRect(R);
    }
    Goldenimage::TImageData Image() { return Goldenimage::FromBitmap(&FBmp); }

private:
    void Font(TColor Colour) {
        TFont* f = FBmp.GetCanvas()->GetFont();
        f->Assign(FTree->GetFont());
        f->SetColor(Colour);
    }
    TCustomClTree* FTree;
    TBitmap FBmp;
};

// Three rows under the sections Time (70, the tree's own column), Size (50, right-aligned) and Kind
// (50, a password column), with dividers both ways; the second row focused and selected across the
// row, the third with a row colour of its own and its own text colour in the tree's column. The
// expected picture follows the painting rules step by step.
TEST_F(ClTreeColumns, ColumnCellsFromThePaintingRules) {
    Tree->SetVerticalLines(true);
    Tree->SetHorizontalLines(true);
    Tree->SetFocused(Made[1]);
    Made[2]->SetParentColors(false);
    Made[2]->SetRowBkColor(clAqua);
    Made[2]->SetColor(1, clMaroon);
    Made[2]->SetColor(2, clAqua);
    Tree->GetHeaderSections()->GetSection(2)->SetPassword(true);
    Tree->GetView()->Invalidate();
    GuiTest::PumpUntilIdle();
    ASSERT_EQ(Tree->GetLineHeight(), 18);
    ASSERT_EQ(Tree->GetItemIndent(), 17);
    const GuiTest::TPixels actual = ViewPixels(Tree);
    TColumnPicture e(Tree, actual.Width, actual.Height);

    const int indent = 17;
    const int lefts[] = {0, 70, 120}, rights[] = {70, 120, 170};
    const uint32_t line = DT_VCENTER | DT_NOPREFIX | DT_SINGLELINE | DT_END_ELLIPSIS | DT_EXTERNALLEADING;
    struct TRowLook {
        bool Filled;      // the row has a colour of its own: every cell is filled with it
        TColor Back;      // that colour
        TColor MainText;  // the text colour in the tree's column
        TColor CellsText; // the text colour in the other columns
    };
    const TRowLook looks[] = {
        {false, clWindow, clWindowText, clWindowText},
        {true, clHighlight, clHighlightText, clHighlightText}, // selected, the whole row
        {true, clAqua, clMaroon, clWindowText},                // the item's row colour; its text colour
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TRowLook& look = looks[i];
        // Each row is 18 pixels high; its last pixel row is left to the divider.
        const int top = 18 * i, bottom = top + 17;
        // The tree's column, one pixel narrower for its divider: the button slot (no button for an
        // item without children), a third of an indent, then the text one pixel before, centred.
        if (look.Filled) e.Fill(TRect{lefts[0], top, rights[0] - 1, bottom}, look.Back);
        const WideString main = Made[size_t(i)]->GetText();
        const TSize m = e.Measure(main);
        const int textLeft = indent + indent / 3 - 1, textTop = top + (17 - m.cy) / 2;
        e.Text(main, TRect{textLeft, textTop, textLeft + m.cx, textTop + m.cy}, look.MainText, line);
        // The other columns: their cells filled to the divider when the row has a colour; the text box
        // (text width + 2) a third of an indent in from the aligned edge, the text at the box's near
        // edge a fifth of an indent from it, one pixel above the centre.
        for (int s = 1; s < 3; ++s) {
            if (look.Filled) e.Fill(TRect{lefts[s], top, rights[s] - 1, bottom}, look.Back);
            const WideString text = s == 1 ? Made[size_t(i)]->GetColText()->Get(0) : WideString(u"******");
            const TSize t = e.Measure(text);
            const int w = t.cx + 2;
            TRect c{lefts[s], top, rights[s], bottom};
            if (s == 1) { // right-aligned
                c.Left = std::max(c.Right - (indent / 3 + w), c.Left);
                c.Right = std::max(c.Right - indent / 5, c.Left);
            } else {
                c.Right = std::min(c.Left + indent / 3 + w, c.Right);
                c.Left = std::min(c.Left + indent / 5, c.Right);
            }
            if (look.Filled) e.Fill(c, look.Back);
            const int y = top + (17 - t.cy) / 2 - 1;
            e.Text(text, TRect{c.Left, y, c.Left + std::min(c.Width(), t.cx), y + t.cy}, look.CellsText,
                   line | (s == 1 ? DT_RIGHT : DT_LEFT));
        }
        // The cells' dividers, down through the row's divider pixel row.
        for (int x : rights)
            e.Fill(TRect{x - 1, top, x, bottom + 1}, clBtnFace);
        // The focused row's focus rectangle, across the columns less the last divider.
        if (i == 1) e.FocusRect(TRect{0, top, rights[2] - 1, bottom});
    }
    // Then the rows' dividers across the columns, and the columns' dividers on below the rows.
    for (int i = 0; i < 3; ++i)
        e.Fill(TRect{0, 18 * i + 17, rights[2], 18 * i + 18}, clBtnFace);
    for (int x : rights)
        e.Fill(TRect{x - 1, 54, x, actual.Height}, clBtnFace);
    EXPECT_TRUE(GoldenTest::MatchesImage(GoldenTest::ImageOf(actual), e.Image(), "cltree_columns"));
}

// Owner-drawn cells get the cell less a pixel on every side.
TEST_F(ClTreeColumns, OwnerDrawnCells) {
    Tree->GetHeaderSections()->GetSection(2)->SetStyle(ElhsOwnerDraw);
    std::vector<std::pair<TClTreeItem*, TRect>> drawn;
    Tree->SetOnItemDraw(
        [&](TObject* Sender, TClTreeItem* Item, TCanvas* Surface, const TRect& R, int32_t Section) {
            EXPECT_EQ(Sender, Tree);
            EXPECT_EQ(Section, 2);
            drawn.emplace_back(Item, R);
            Surface->GetBrush()->SetColor(clRed);
            Surface->FillRect(R);
        });
    Tree->GetView()->Invalidate();
    GuiTest::PumpUntilIdle();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[1], std::make_pair(Made[1], TRect{121, 18, 169, 33}));
    EXPECT_EQ(ViewPixels(Tree).At(140, 25), Rgb(clRed));
}

// ----- The background --------------------------------------------------------------------------------

TEST_F(ClTreePaint, AGradientBackgroundShowsBelowTheRows) {
    Fill(Tree, 2, 0);
    Tree->SetGradientStartColor(clRed);
    Tree->SetGradientEndColor(clBlue);
    Tree->SetGradientSteps(16);
    Tree->SetBackgroundType(bgtHorzGradient);
    GuiTest::PumpUntilIdle();
    GuiTest::TPixels p = ViewPixels(Tree);
    uint32_t left = p.At(1, 80), right = p.At(p.Width - 2, 80);
    EXPECT_GT(left >> 16, 0xC0u);
    EXPECT_LT(left & 0xFF, 0x40u);
    EXPECT_LT(right >> 16, 0x40u);
    EXPECT_GT(right & 0xFF, 0xC0u);
}

// ----- Drag image ------------------------------------------------------------------------------------

TEST_F(ClTreePaint, TheDragImageCoversTheSelectedRowsOnScreen) {
    std::vector<TClTreeItem*> made = Fill(Tree, 6, 0);
    GuiTest::PumpUntilIdle();
    TClTreeView* view = Tree->GetView();
    EXPECT_EQ(view->FillDragImage(), nullptr); // dimNever
    Tree->SetDragImageMode(dimOne);
    TDragImageList* image = view->FillDragImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetHeight(), 1); // no selected row: from -1 to -1
    made[2]->SetSelected(true);
    image = view->FillDragImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetHeight(), 17 + 1); // from the row's top to its bottom edge, both counted
    EXPECT_EQ(image->GetCount(), 1);
    made[4]->SetSelected(true);
    EXPECT_EQ(view->FillDragImage(), nullptr); // dimOne with two selected rows
    Tree->SetDragImageMode(dimAll);
    image = view->FillDragImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetHeight(), 3 * 17 + 1);
    EXPECT_EQ(image->GetWidth(), std::max(view->GetHRange(), view->GetWidth()));
}

// ----- HTML rows with malformed markup ---------------------------------------------------------------

// Numbers out of range and stray closers in an HTML item's text are no failure: the text is taken, and
// its row paints without a report, in a tree that keeps the texts and in a virtual tree that asks the
// program for them whenever the rows are laid out.
TEST_F(ClTreePaint, MalformedHTMLRowsPaintWithoutAReport) {
    WideString strayClosers = u"<html>";
    for (int i = 0; i < 2000; ++i)
        strayClosers += u"</ul>";
    strayClosers += u"Gale";
    // The rows with "Gale" show it; the large font comes last, as its row is the height of the view.
    const WideString texts[] = {u"<html><img src=a width=-5 height=-9>Gale", strayClosers,
                                u"<html><p indent=99999999>far", u"<html><font size=5000>x"};
    std::vector<std::string> reports;
    Controls::HandleExceptionHook = [&](TObject*) {
        try {
            throw;
        } catch (const Exception& e) {
            reports.push_back(e.Message());
        } catch (...) {
            reports.push_back("an exception of another kind");
        }
    };
    struct TUnhook {
        ~TUnhook() { Controls::HandleExceptionHook = nullptr; }
    } unhook;
    std::vector<TClTreeItem*> made = Fill(Tree, 4, 0);
    for (size_t i = 0; i < made.size(); ++i) {
        made[i]->SetIsHTML(true);
        EXPECT_NO_THROW(made[i]->SetText(texts[i])) << Name(made[i]);
    }
    auto showsText = [&](TClTreeItem* Item) {
        const GuiTest::TPixels p = ViewPixels(Tree);
        const TRect r = Item->DisplayRect(false);
        for (int y = std::max(r.Top, 0); y < std::min(r.Bottom, p.Height); ++y)
            for (int x = std::max(r.Left, 0); x < std::min(r.Right, p.Width); ++x)
                if (p.At(x, y) == 0) return true;
        return false;
    };
    GuiTest::PumpUntilIdle();
    ControlTest::PaintNow(Tree);
    EXPECT_EQ(reports, std::vector<std::string>{});
    EXPECT_TRUE(showsText(made[0]));
    EXPECT_TRUE(showsText(made[1]));

    Tree->SetOnVirtualTextNeeded([&](TObject*, TClTreeItem* Item, int32_t, WideString& Text) {
        auto at = std::find(made.begin(), made.end(), Item);
        Text = at != made.end() ? texts[at - made.begin()] : WideString();
    });
    Tree->SetVirtualityLevel(vlTextAndStyles);
    GuiTest::PumpUntilIdle();
    for (int paint = 0; paint < 2; ++paint)
        ControlTest::PaintNow(Tree);
    EXPECT_EQ(reports, std::vector<std::string>{});
    EXPECT_TRUE(showsText(made[0]));
    EXPECT_TRUE(showsText(made[1]));
}

// ----- Handlers that delete items while the rows paint -----------------------------------------------

TEST_F(ClTreePaint, AHandlerThatDeletesRowsWhileTheyPaint) {
    std::vector<TClTreeItem*> made = Fill(Tree, 6, 0);
    GuiTest::PumpUntilIdle();
    std::vector<TClTreeItem*> seen;
    bool once = true;
    Tree->SetOnItemPostDraw([&](TObject*, TCanvas*, TClTreeItem* Item, const TRect&, bool& DrawFocus) {
        seen.push_back(Item);
        DrawFocus = true;
        if (Item == made[1] && std::exchange(once, false)) {
            Item->Delete();    // the row being painted
            made[4]->Delete(); // and one still to come
        }
    });
    Tree->GetView()->Invalidate();
    GuiTest::PumpUntilIdle();
    // Every row of the paint was painted; the deletions came after it.
    ASSERT_GE(seen.size(), 6u);
    EXPECT_EQ(std::vector<TClTreeItem*>(seen.begin(), seen.begin() + 6), made);
    EXPECT_EQ(Tree->GetItems()->GetCount(), 4);
    EXPECT_EQ(Tree->GetItems()->CheckIntegrity(), "");
    EXPECT_EQ(Tree->GetView()->GetVisibleList().GetCount(), 4);
    Tree->SetOnItemPostDraw(nullptr);
}

TEST_F(ClTreePaint, ClearingTheTreeFromAPaintHandler) {
    Fill(Tree, 4, 0);
    GuiTest::PumpUntilIdle();
    Tree->SetOnItemPostDraw(
        [&](TObject*, TCanvas*, TClTreeItem*, const TRect&, bool&) { Tree->GetItems()->Clear(); });
    Tree->GetView()->Invalidate();
    GuiTest::PumpUntilIdle();
    Tree->SetOnItemPostDraw(nullptr);
    EXPECT_EQ(Tree->GetItems()->GetCount(), 0);
    EXPECT_EQ(Tree->GetView()->GetVisibleList().GetCount(), 0);
    GuiTest::PumpUntilIdle();
    EXPECT_TRUE(Filled(ViewPixels(Tree), TRect{0, 0, 50, 50}, White));
}

} // namespace cltree_paint_test
