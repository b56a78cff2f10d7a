// The palette picker: the cell under the mouse, the grid it paints (worked out from the cell layout),
// picking with the mouse, and cancelling.
#include "imaging/core/pxpalettedialog.h"

#include "imaging/core/pximageproc_routines.h"
#include "platform/gui/stdctrls.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <vector>

namespace pxpalettedialog_test {

using ControlTest::Rgb;

namespace {

// Entry i: red 6 i, green 255 - 3 i, blue 100 + i (every entry different).
std::vector<TRGB> Palette(int32_t Count) {
    std::vector<TRGB> p;
    for (int32_t i = 0; i < Count; ++i)
        p.push_back(TRGB{uint8_t(100 + i), uint8_t(255 - 3 * i), uint8_t(6 * i)});
    return p;
}

void PostClick(HWND Wnd, int X, int Y) {
    GuiTest::PostMouse(Wnd, WM_LBUTTONDOWN, X, Y, MK_LBUTTON);
    GuiTest::PostMouse(Wnd, WM_LBUTTONUP, X, Y);
}

TEST(PxPaletteDialog, ABuiltInFormWithACancelButton) {
    TPxImagePaletteDialog d(nullptr);
    EXPECT_EQ(d.GetWidth(), 539);
    EXPECT_EQ(d.GetHeight(), 199);
    EXPECT_EQ(d.GetBorderStyle(), bsDialog);
    EXPECT_EQ(d.GetBorderIcons(), TBorderIcons{biSystemMenu});
    EXPECT_EQ(d.GetPosition(), poScreenCenter);
    EXPECT_EQ(d.GetCaption(), "");
    EXPECT_EQ(d.GetSelected(), -1);
    TButton* cancel = d.GetCancelButton();
    EXPECT_EQ(cancel->GetCaption(), "&Cancel");
    EXPECT_EQ(cancel->GetModalResult(), mrCancel);
    EXPECT_TRUE(cancel->GetCancel());
    EXPECT_EQ(cancel->GetLeft(), 8);
    EXPECT_EQ(cancel->GetTop(), 144);
}

TEST(PxPaletteDialog, TheCellUnderAPoint) {
    const struct {
        int X, Y, Cell;
    } cases[] = {{17, 1, 1}, {1, 17, 32}, {1, 1, 0}, {16, 16, 0}, {0, 0, 0}, {520, 1, 32}, {33, 33, 66}};
    for (const auto& c : cases)
        EXPECT_EQ(TPxImagePaletteDialog::CellAt(c.X, c.Y), c.Cell) << c.X << "," << c.Y;
}

TEST(PxPaletteDialog, TheMouseHighlightsEntriesOnlyAndAClickNeedsOne) {
    const std::vector<TRGB> palette = Palette(40);
    TPxImagePaletteDialog d(nullptr);
    d.SetPalette(palette.data(), 40);
    // A click before any cell is highlighted takes nothing and does not close the form.
    d.FormClick(&d);
    EXPECT_EQ(d.GetModalResult(), mrNone);
    EXPECT_EQ(d.GetChosenColor(), clBlack);
    const struct {
        int X, Y, Selected;
    } moves[] = {{17, 1, 1}, {1, 17, 32}, {120, 20, 39}, {136, 20, 39}, {1, 40, 39}, {520, 1, 32}};
    for (const auto& m : moves) {
        d.FormMouseMove(&d, TShiftState{}, m.X, m.Y);
        EXPECT_EQ(d.GetSelected(), m.Selected) << m.X << "," << m.Y;
    }
    d.FormMouseMove(&d, TShiftState{}, 17, 1);
    d.FormClick(&d);
    EXPECT_EQ(d.GetModalResult(), mrOk);
    EXPECT_EQ(d.GetChosenColor(), Pximageproc::RGB2TColor(6, 252, 101));
}

TEST(PxPaletteDialog, AnEmptyPaletteShowsNoCellsAndTakesNoClick) {
    TPxImagePaletteDialog d(nullptr);
    const std::vector<TRGB> palette = Palette(8);
    for (const TRGB* entries : {static_cast<const TRGB*>(nullptr), palette.data()}) {
        d.SetPalette(entries, entries == nullptr ? 8 : 0);
        d.FormMouseMove(&d, TShiftState{}, 1, 1);
        d.FormClick(&d);
        EXPECT_EQ(d.GetSelected(), -1);
        EXPECT_EQ(d.GetModalResult(), mrNone);
    }
    // A highlight left from a longer palette names no entry of a shorter one.
    d.SetPalette(palette.data(), 8);
    d.FormMouseMove(&d, TShiftState{}, 100, 1);
    ASSERT_EQ(d.GetSelected(), 6);
    d.SetPalette(palette.data(), 4);
    d.FormClick(&d);
    EXPECT_EQ(d.GetModalResult(), mrNone);
    d.SetPosition(poDesigned);
    d.SetVisible(true);
    GuiTest::ShowAndPaint(&d);
    d.SetPalette(palette.data(), 0);
    d.Invalidate();
    const GuiTest::TPixels shown = ControlTest::Client(&d);
    EXPECT_TRUE(ControlTest::Filled(shown, TRect{0, 0, 16 * 32, 16 * 3}, Rgb(clBtnFace)));
    d.SetVisible(false);
}

TEST(PxPaletteDialog, PaintsACellPerEntryWithTheHighlightFramedInBlack) {
    const std::vector<TRGB> palette = Palette(40);
    TPxImagePaletteDialog d(nullptr);
    d.SetPalette(palette.data(), 40);
    d.SetPosition(poDesigned);
    d.SetLeft(20);
    d.SetTop(20);
    d.SetVisible(true);
    GuiTest::ShowAndPaint(&d);
    // The mouse over cell 33 (second row) through the window system's dispatch.
    GuiTest::PostMouse(d.GetHandle(), WM_MOUSEMOVE, 16 + 8, 16 + 8);
    GuiTest::PumpUntilIdle();
    ASSERT_EQ(d.GetSelected(), 33);
    const GuiTest::TPixels shown = ControlTest::Client(&d);
    // Cell i covers x 16 c + 1 .. 16 c + 15 and y 16 r + 1 .. 16 r + 15: its outline one pixel wide,
    // its colour inside; everything else in the rows of cells is the form's face.
    auto expected = [&](int x, int y) -> uint32_t {
        const int c = (x - 1) / 16, r = (y - 1) / 16, i = c + 32 * r;
        const bool inCell = x >= 1 && y >= 1 && c < 32 && (x - 1) % 16 < 15 && (y - 1) % 16 < 15 && i < 40;
        if (!inCell) return Rgb(clBtnFace);
        const int cx = (x - 1) % 16, cy = (y - 1) % 16;
        if (cx == 0 || cy == 0 || cx == 14 || cy == 14) return Rgb(i == 33 ? clBlack : clWhite);
        return Rgb(Pximageproc::TRGB2TColor(palette[size_t(i)]));
    };
    const TRect cells{0, 0, std::min(shown.Width, 16 * 32 + 8), 16 * 3};
    for (int y = cells.Top; y < cells.Bottom; ++y)
        for (int x = cells.Left; x < cells.Right; ++x)
            ASSERT_EQ(shown.At(x, y), expected(x, y)) << x << "," << y;
    EXPECT_TRUE(ControlTest::PaintIsReadOnly(
        &d, [&] { return std::to_string(d.GetSelected()) + " " + std::to_string(d.GetChosenColor()); }));
    d.SetVisible(false);
}

TEST(PxPaletteDialog, ExecuteGivesTheClickedColourOrNothingWhenCancelled) {
    const std::vector<TRGB> palette = Palette(16);
    {
        TPxImagePaletteDialog d(nullptr);
        d.SetPalette(palette.data(), 16);
        d.HandleNeeded();
        GuiTest::PostMouse(d.GetHandle(), WM_MOUSEMOVE, 40, 5);
        PostClick(d.GetHandle(), 40, 5);
        EXPECT_TRUE(d.Execute());
        EXPECT_EQ(d.GetChosenColor(), Pximageproc::TRGB2TColor(palette[2]));
    }
    {
        // A click with nothing highlighted, then Escape: no colour, and Execute says so.
        TPxImagePaletteDialog d(nullptr);
        d.SetPalette(palette.data(), 16);
        d.HandleNeeded();
        PostClick(d.GetHandle(), 40, 5);
        GuiTest::PostKey(d.GetCancelButton()->GetHandle(), WM_KEYDOWN, VK_ESCAPE);
        GuiTest::PostKey(d.GetCancelButton()->GetHandle(), WM_KEYUP, VK_ESCAPE, LPARAM(0xC0000001u));
        EXPECT_FALSE(d.Execute());
        EXPECT_EQ(d.GetChosenColor(), clBlack);
        GuiTest::PumpUntilIdle();
    }
}

} // namespace
} // namespace pxpalettedialog_test
