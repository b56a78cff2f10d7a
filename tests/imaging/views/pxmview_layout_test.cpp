// The thumbnail view's layout: the grid for each GridWidth, the single mode, the content size and
// limits, hit tests, and scrolling by the wheel and the bars.
#include "pxmview_fixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace pxmview_layout_test {

using namespace PxMViewTest;

namespace {

constexpr uint32_t Red = 0xFF0000, Green = 0x00FF00, Blue = 0x0000FF;

struct TCell {
    int32_t X, Y, Row, Col;
    bool operator==(const TCell&) const = default;
};

std::vector<TCell> Cells(TPxImageMView* V) {
    std::vector<TCell> r;
    for (int32_t i = 0; i < V->GetImageCount(); ++i)
        r.push_back({V->GetImageX(i), V->GetImageY(i), V->GetImageRow(i), V->GetImageCol(i)});
    return r;
}

// Where image i lies in a grid of Cols columns (0: one row) of 100 x 100 cells with borders of 4.
TCell GridCell(int32_t I, int32_t Cols) {
    const int32_t r = Cols > 0 ? I / Cols : 0, c = Cols > 0 ? I % Cols : I;
    return {4 + c * 104, 4 + r * 104, r, c};
}

} // namespace

TEST_F(PxMViewShown, GridWidthChoosesTheColumns) {
    AddSolids(View, 5, 10, 10, {Red});
    struct TCase {
        int32_t GridWidth;
        int ClientWidth;
        int32_t Columns;
    } cases[] = {
        {0, 240, 0},  // the default: one row
        {2, 240, 2},  // two columns whatever the width
        {-1, 240, 2}, // as many as fit: (240 - 4) div 104
        {-1, 420, 4}, // (420 - 4) div 104
        {-1, 100, 0}, // narrower than one cell and its border: one row too
        {-1, 108, 1}, // exactly one cell and two borders
    };
    for (const TCase& c : cases) {
        View->SetGridWidth(c.GridWidth);
        Size(c.ClientWidth, 130);
        std::vector<TCell> expected;
        for (int32_t i = 0; i < 5; ++i)
            expected.push_back(GridCell(i, c.Columns));
        EXPECT_EQ(Cells(View), expected) << "GridWidth " << c.GridWidth << ", width " << c.ClientWidth;
        const TCell last = expected.back();
        EXPECT_EQ(View->GetMaximumViewX(), std::max(last.X + 100 + 4 - c.ClientWidth, 0));
        EXPECT_EQ(View->GetMaximumViewY(), std::max(last.Y + 100 + 4 - 130, 0));
    }
}

TEST_F(PxMViewShown, AnEmptyViewIsOneCellLargeAndPaintsOnlyItsBackground) {
    Size(50, 50);
    EXPECT_EQ(View->GetMaximumViewX(), 104 - 50);
    EXPECT_EQ(View->GetMaximumViewY(), 104 - 50);
    int progress = 0;
    View->SetOnDrawProgress([&](TObject*, int32_t, int32_t) { ++progress; });
    View->Invalidate();
    Pump();
    EXPECT_TRUE(ControlTest::Filled(ControlTest::Client(View), TRect{0, 0, 50, 50}, Rgb(clWhite)));
    EXPECT_EQ(progress, 0);
}

TEST_F(PxMViewShown, SingleModePutsEveryImageAtTheOriginAndPaintsOnlyTheVisibleFrame) {
    View->SetStyle(pxmsFlat);
    AddSolids(View, 3, 100, 100, {Red, Green, Blue});
    View->SetDisplayMode(mdSingle);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(Cells(View)[size_t(i)], (TCell{0, 0, 0, 0})) << i;
    View->SetVisibleFrame(1);
    Pump();
    GuiTest::TPixels shown = ControlTest::Client(View);
    // The frame's picture fills the cell at the origin; no other image shows anywhere.
    EXPECT_TRUE(ControlTest::Filled(shown, TRect{0, 0, 100, 100}, Green));
    EXPECT_TRUE(ControlTest::Filled(shown, TRect{100, 0, 240, 130}, Rgb(clWhite)));
    EXPECT_TRUE(ControlTest::Filled(shown, TRect{0, 100, 100, 130}, Rgb(clWhite)));
}

TEST_F(PxMViewShown, AWheelNotchScrollsOneRow) {
    View->SetGridWidth(1);
    AddSolids(View, 6, 10, 10, {Red});
    ASSERT_EQ(View->GetViewY(), 0);
    Wheel(-120);
    EXPECT_EQ(View->GetViewY(), 104);
    Wheel(-120);
    EXPECT_EQ(View->GetViewY(), 208);
    Wheel(120);
    EXPECT_EQ(View->GetViewY(), 104);
    // At the ends the position stays in range.
    for (int i = 0; i < 10; ++i)
        Wheel(-120);
    EXPECT_EQ(View->GetViewY(), View->GetMaximumViewY());
    for (int i = 0; i < 10; ++i)
        Wheel(120);
    EXPECT_EQ(View->GetViewY(), 0);
}

TEST_F(PxMViewShown, HitTestsFollowTheCellsAndTheViewPosition) {
    View->SetGridWidth(2);
    AddSolids(View, 3, 10, 10, {Red});
    EXPECT_EQ(View->ImageAtPos(4, 4), 0);
    EXPECT_EQ(View->ImageAtPos(103, 50), 0);
    EXPECT_EQ(View->ImageAtPos(104, 50), -1); // the border between the cells
    EXPECT_EQ(View->ImageAtPos(108, 4), 1);
    EXPECT_EQ(View->ImageAtPos(4, 108), 2);
    EXPECT_EQ(View->ImageAtPos(108, 108), -1); // past the last image
    EXPECT_EQ(View->ImageAtGridPos(1, 1), 3);
    View->SetViewY(50);
    EXPECT_EQ(View->ImageAtPos(4, 58), 2);
    EXPECT_EQ(View->GetImageVisibility(0), 1);
    EXPECT_EQ(View->GetImageVisibility(2), 1);
    View->SetViewY(0);
    EXPECT_EQ(View->GetImageVisibility(0), 2);
    EXPECT_EQ(View->GetImageVisibility(5), 0);
    EXPECT_EQ(View->InsertingPoint(500, 4), 2);
    EXPECT_EQ(View->InsertingPoint(4, 400), 3);
}

TEST_F(PxMViewShown, TheBarsScaleAnyContentTo16Bits) {
    View->SetScrollBars(ssVertical);
    View->SetGridWidth(1);
    AddSolids(View, 2000, 4, 4, {Red});
    const int32_t max = View->GetMaximumViewY();
    EXPECT_EQ(max, 2000 * 104 + 4 - View->GetClientHeight());
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    Windows::GetScrollInfo(View->GetHandle(), SB_VERT, si);
    EXPECT_EQ(si.nMin, 0);
    EXPECT_EQ(si.nMax, 65535);
    // The thumb's end position reaches the last row.
    Windows::SendMessage(View->GetHandle(), WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
    EXPECT_EQ(View->GetViewY(), max);
    Windows::SendMessage(View->GetHandle(), WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), 0);
    EXPECT_EQ(View->GetViewY(), max - 104);
    Windows::SendMessage(View->GetHandle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 32768), 0);
    const double scale = (double(View->GetClientHeight()) + max - 1) / 65536;
    EXPECT_EQ(View->GetViewY(), int32_t(32768 * scale));
}

TEST_F(PxMViewShown, CaptionsWidenTheGapsThatHoldThemAndNeverNarrowThem) {
    View->AppendImage();
    TBitmap measure;
    measure.GetCanvas()->SetFont(View->GetFont());
    const int h = measure.GetCanvas()->TextHeight("Bottom");
    View->GetImageBottomText(0)->SetCaption("");
    View->GetImageInfoText(0)->SetCaption("Info");
    EXPECT_EQ(View->GetBottomGap(), 0);
    EXPECT_EQ(View->GetUpperGap(), 0);
    View->GetImageBottomText(0)->SetCaption("Bottom");
    EXPECT_EQ(View->GetBottomGap(), h + 4); // the 3-D look keeps two more rows
    View->GetImageTopText(0)->SetCaption("Top");
    EXPECT_EQ(View->GetUpperGap(), measure.GetCanvas()->TextHeight("Top") + 2);
    View->SetBottomGap(0);
    View->SetStyle(pxmsFlat);
    View->GetImageBottomText(0)->SetCaption("Bottom");
    EXPECT_EQ(View->GetBottomGap(), h + 2);
    View->SetBottomGap(40);
    View->GetImageBottomText(0)->SetCaption("b");
    EXPECT_EQ(View->GetBottomGap(), 40);
}

TEST_F(PxMViewShown, ProgressOverTheCellsIsReportedBeforeThePaint) {
    AddSolids(View, 3, 10, 10, {Red});
    std::vector<std::pair<int32_t, int32_t>> told;
    View->SetOnDrawProgress([&](TObject*, int32_t per, int32_t idx) { told.push_back({per, idx}); });
    View->Invalidate();
    Pump();
    EXPECT_EQ(told, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {33, 1}, {66, 2}, {100, 0}}));
}

TEST_F(PxMViewShown, ColumnsThatFitFollowTheClientLeftBesideAVerticalBar) {
    View->SetScrollBars(ssBoth);
    View->SetGridWidth(-1);
    Size(420, 130);
    AddSolids(View, 3, 10, 10, {Red});
    // Three cells fit in one row: no bar.
    EXPECT_EQ(View->GetClientWidth(), 420);
    EXPECT_EQ(View->GetImageCol(2), 2);
    AddSolids(View, 9, 10, 10, {Red});
    // Twelve need a vertical bar; the columns are those of the narrower client, so no horizontal bar.
    const int32_t cw = View->GetClientWidth();
    ASSERT_LT(cw, 420);
    const int32_t cols = (cw - 4) / 104;
    EXPECT_EQ(View->GetImageCol(cols), 0);
    EXPECT_EQ(View->GetImageRow(cols), 1);
    EXPECT_EQ(View->GetMaximumViewX(), 0);
    EXPECT_EQ(View->GetClientHeight(), 130);
    EXPECT_TRUE(View->GetLayout().VScrollShown);
    EXPECT_FALSE(View->GetLayout().HScrollShown);
}

} // namespace pxmview_layout_test
