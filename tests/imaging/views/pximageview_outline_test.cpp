// The image view's selection outline as it shows: the dashes of a rectangle, the grips, the rubber band
// of a polygon being drawn (inverted, so that drawing it twice leaves the picture), the mask outline
// held back for two ticks after a scroll, and the timer's ticks drawing over the cached picture without
// rendering it again. Time comes from the test clock.
#include "pximageview_fixtures.h"

#include "platform/rtl/testclock.h"

#include <gtest/gtest.h>

namespace pximageview_outline_test {

using namespace PxViewTest;

namespace {

constexpr uint32_t Picture = 0x204060, Black = 0x000000, White = 0xFFFFFF;

uint32_t Plain(int, int) {
    return Picture;
}

class PxImageViewOutline : public PxImageViewShown {
protected:
    void SetUp() override {
        PxImageViewShown::SetUp();
        SetPicture(View, 300, 300, Plain);
        View->SetSelectionBase(pxsbBitmap);
        Pump();
    }
    uint32_t At(int X, int Y) { return Shown().At(X, Y); }
    TTestClock Clock;
};

// Each side of a rectangle being selected starts with four pixels of colour 1, then four of colour 2;
// the sides run through the first and last selected pixels, and grips (white squares in black) sit on
// the corners and the middles of the sides, under the dashes.
TEST_F(PxImageViewOutline, RectangleSidesStartWithFourPixelsOfColourOne) {
    View->SelectEx(10, 10, 30, 20, pxspReplace, false);
    const Goldenimage::TImageData img = Shown();
    // The top side from (10, 10) to the right, the right side from (30, 10) down.
    const uint32_t dashes[] = {Black, Black, Black, Black, White, White, White, White};
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(img.At(10 + i, 10), dashes[i % 8]);
        if (i < 10) {
            EXPECT_EQ(img.At(30, 10 + i), dashes[i % 8]);
        }
    }
    // The bottom side runs back from (30, 20), the left side up from (10, 20).
    EXPECT_EQ(img.At(30, 20), Black);
    EXPECT_EQ(img.At(26, 20), White);
    EXPECT_EQ(img.At(10, 20), Black);
    EXPECT_EQ(img.At(10, 16), White);
    // Inside and outside the outline the picture shows.
    EXPECT_EQ(img.At(20, 15), Picture);
    EXPECT_EQ(img.At(40, 15), Picture);
    // The grip of the top-left corner: a square of half size 5 around (10, 10), white inside a black
    // frame; the one of the right side's middle around (31, 15).
    EXPECT_EQ(img.At(5, 7), Black);
    EXPECT_EQ(img.At(7, 5), Black);
    EXPECT_EQ(img.At(7, 7), White);
    EXPECT_EQ(img.At(4, 7), Picture);
    EXPECT_EQ(img.At(35, 15), Black);
    EXPECT_EQ(img.At(34, 13), White);

    // The colours are the selection's colours.
    View->SetSelColor1(clRed);
    EXPECT_EQ(At(10, 10), 0xFF0000u);
    EXPECT_EQ(At(14, 10), White);
}

// The rubber band from the pointer to the last point is the picture inverted: it leaves no trail when
// the pointer moves on, and drawn twice it restores every pixel.
TEST_F(PxImageViewOutline, TheRubberBandDrawnTwiceRestoresThePixels) {
    View->SetMouseInteract({miSelectPolygon});
    const HWND w = View->GetHandle();
    GuiTest::PostMouse(w, WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
    GuiTest::PostMouse(w, WM_LBUTTONUP, 10, 10);
    GuiTest::PostMouse(w, WM_MOUSEMOVE, 30, 20);
    Pump();
    const uint32_t inverted = ~Picture & 0xFFFFFF;
    Goldenimage::TImageData img = Shown();
    EXPECT_EQ(img.At(30, 20), inverted);
    EXPECT_EQ(img.At(20, 15), inverted);
    EXPECT_EQ(img.At(10, 10), Picture) << "the line stops before the point";
    int bandPixels = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (img.At(x, y) == inverted) ++bandPixels;
    EXPECT_EQ(bandPixels, 20);

    GuiTest::PostMouse(w, WM_MOUSEMOVE, 40, 30);
    Pump();
    EXPECT_EQ(At(30, 20), Picture) << "no trail of the old band";
    EXPECT_EQ(At(40, 30), inverted);

    // On a picture of the view: once inverts, twice restores.
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(100, 100);
    View->PaintToEx(&b, nullptr, nullptr);
    const Goldenimage::TImageData before = Goldenimage::FromBitmap(&b);
    View->PolyDraw1(b.GetCanvas());
    const Goldenimage::TImageData once = Goldenimage::FromBitmap(&b);
    EXPECT_EQ(once.At(40, 30), inverted);
    View->PolyDraw1(b.GetCanvas());
    EXPECT_TRUE(Goldenimage::FromBitmap(&b) == before);
}

// A finished selection shows its mask's outline, except in the two ticks of the outline timer after a
// scroll; the ticks draw over the cached picture, which is not rendered again.
TEST_F(PxImageViewOutline, NoMaskOutlineInTheTwoTicksAfterAScroll) {
    View->Select(10, 10, 40, 40);
    const auto outlined = [](uint32_t C) { return C == Black || C == White; };
    // (10, 17) lies on the mask's left side between the grips.
    EXPECT_TRUE(outlined(At(10, 17)));
    EXPECT_EQ(At(20, 20), Picture);
    View->SetViewXY(5, 5);
    // The left side of the mask is now at control x 5.
    EXPECT_EQ(At(5, 12), Picture);
    Clock.Advance(210);
    EXPECT_EQ(View->GetViewState().OutlineDelay, 1);
    EXPECT_EQ(At(5, 12), Picture);
    Clock.Advance(210);
    EXPECT_EQ(View->GetViewState().OutlineDelay, 0);
    EXPECT_TRUE(outlined(At(5, 12)));

    // The picture changed behind the view's back: the ticks copy the cached picture, so the change
    // does not show until the view is told.
    View->GetPxBitmap()->SetPixels_ie24RGB(30, 30, Triple(0x00FF00));
    const int32_t counter = View->GetSelection().AnimCounter;
    Clock.Advance(210);
    EXPECT_EQ(View->GetSelection().AnimCounter, counter + 1);
    EXPECT_EQ(At(25, 25), Picture);
    View->Update();
    EXPECT_EQ(At(25, 25), 0x00FF00u);
}

// The dashes of a polygon move on with each tick (phase 0..9), and stand still while a drag is in
// progress.
TEST_F(PxImageViewOutline, TicksMoveTheDashesOfAPolygon) {
    View->AddSelPoint(10, 10);
    View->AddSelPoint(60, 10);
    View->AddSelPoint(30, 50);
    View->GetSelectionMask()->Empty();
    Pump();
    const Goldenimage::TImageData first = Shown();
    EXPECT_EQ(first.At(10, 10), Black);
    EXPECT_EQ(first.At(14, 10), White);
    for (int i = 1; i <= 12; ++i) {
        Clock.Advance(210);
        EXPECT_EQ(View->GetSelection().Polygon.Phase, i % 10);
    }
    // Phase 2: the first pixel is the counter's third.
    const Goldenimage::TImageData later = Shown();
    EXPECT_EQ(later.At(10, 10), Black);
    EXPECT_EQ(later.At(12, 10), White);
}

} // namespace
} // namespace pximageview_outline_test
