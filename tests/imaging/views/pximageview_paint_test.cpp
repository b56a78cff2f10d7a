// The image view's painting: golden pictures of the centred picture at 100 % and 200 %, the
// background styles (chessboard, diagonals, hatches, cropped, crop shadow, gradient), the pixel grid
// at 400 %, alpha and opacity, the update rectangle, the back buffer (an exposure only copies), the
// paint lock, and drawing onto another canvas.
#include "pximageview_fixtures.h"

#include "tests/support/goldentest.h"

#include <cmath>
#include <string>
#include <vector>

namespace pximageview_paint_test {

using namespace PxViewTest;

namespace {

constexpr uint32_t White = 0xFFFFFF, Black = 0x000000, Red = 0xFF0000, Blue = 0x0000FF;

const GoldenTest::TArtLegend Legend = {{'.', White}, {'k', Black},    {'R', Red},
                                       {'B', Blue},  {'c', 0x00FFFF}, {'y', 0xFFFF00}};

// Red and blue like a chessboard, red at (0, 0).
uint32_t Checked(int X, int Y) {
    return (X + Y) % 2 == 0 ? Red : Blue;
}

// A view that counts its renders.
class TCountingView : public TPxImageView {
public:
    using TPxImageView::TPxImageView;
    void PaintToEx(TBitmap* ABitmap, const std::vector<uint8_t*>* Rows, const TRect* Rect) override {
        ++Renders;
        TPxImageView::PaintToEx(ABitmap, Rows, Rect);
    }
    int Renders = 0;
};

} // namespace

TEST_F(PxImageViewShown, ASmallPictureIsCentred) {
    Size(10, 6);
    SetPicture(View, 4, 2, Checked);
    EXPECT_TRUE(GoldenTest::MatchesArt(Rendered(View),
                                       {"..........", //
                                        "..........", //
                                        "...RBRB...", //
                                        "...BRBR...", //
                                        "..........", //
                                        ".........."},
                                       Legend, "pximageview_centred"));
    // What the screen shows is the back buffer's copy.
    EXPECT_EQ(Shown(), Rendered(View));
    View->SetZoom(200);
    EXPECT_TRUE(GoldenTest::MatchesArt(Rendered(View),
                                       {"..........", //
                                        ".RRBBRRBB.", //
                                        ".RRBBRRBB.", //
                                        ".BBRRBBRR.", //
                                        ".BBRRBBRR.", //
                                        ".........."},
                                       Legend, "pximageview_centred200"));
    EXPECT_EQ(Shown(), Rendered(View));
    View->SetCenter(false);
    EXPECT_TRUE(GoldenTest::MatchesArt(Rendered(View),
                                       {"RRBBRRBB..", //
                                        "RRBBRRBB..", //
                                        "BBRRBBRR..", //
                                        "BBRRBBRR..", //
                                        "..........", //
                                        ".........."},
                                       Legend, "pximageview_uncentred200"));
}

TEST_F(PxImageViewShown, AReducedPictureTakesTheFirstPixelOfEachScreenPixel) {
    Size(4, 2);
    SetPicture(View, 8, 4, [](int x, int y) { return x % 2 == 0 && y % 2 == 0 ? Red : Blue; });
    View->SetZoom(50);
    EXPECT_TRUE(GoldenTest::MatchesArt(Rendered(View), {"RRRR", "RRRR"}, Legend, "pximageview_reduced"));
}

// Squares of 16 from the top-left corner, the first in the complement of the background, every row
// starting with the other colour than the row above; the complement is that of the red, green and blue.
TEST_F(PxImageViewShown, ChessboardDrawsThreeByTwoSquaresOnFortyByTwenty) {
    Size(40, 20);
    View->SetBackgroundStyle(pxbsChessboard);
    for (TColor background : {TColor(clWhite), TColor(0x336699)}) {
        View->SetBackGround(background);
        SetPicture(View, 2, 2, Checked);
        const Goldenimage::TImageData img = Rendered(View);
        const uint32_t bg = Rgb(background), complement = ~bg & 0xFFFFFF;
        int squares = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x) {
                if (x >= 19 && x < 21 && y >= 9 && y < 11) continue; // the picture
                const uint32_t want = (x / 16 + y / 16) % 2 == 0 ? complement : bg;
                ASSERT_EQ(img.At(x, y), want) << x << "," << y;
                if (x % 16 == 0 && y % 16 == 0) ++squares;
            }
        EXPECT_EQ(squares, 3 * 2);
        EXPECT_EQ(img.At(19, 9), Red);
    }
    // Another box size.
    View->SetBackGround(clWhite);
    View->SetChessboardStyle(4, bsSolid);
    View->Update();
    const Goldenimage::TImageData img = Rendered(View);
    EXPECT_EQ(img.At(3, 0), Black);
    EXPECT_EQ(img.At(4, 0), White);
    EXPECT_EQ(img.At(0, 4), White);
}

TEST_F(PxImageViewShown, DisplayGridDrawsOneLineMorePerRowAndColumnAt400) {
    Size(14, 10);
    SetPicture(View, 3, 2, Checked);
    View->SetDisplayGrid(true);
    View->SetZoom(399.9);
    View->SetDisplayGrid(false);
    const Goldenimage::TImageData plain = Rendered(View);
    View->SetDisplayGrid(true);
    EXPECT_EQ(Rendered(View), plain);
    // At 400 % the lines invert what lies under them (crossings twice, so they keep their colour).
    View->SetZoom(400);
    EXPECT_TRUE(GoldenTest::MatchesArt(Rendered(View),
                                       {"..............", //
                                        ".RcccByyyRccck", //
                                        ".cRRRyBBBcRRRk", //
                                        ".cRRRyBBBcRRRk", //
                                        ".cRRRyBBBcRRRk", //
                                        ".ByyyRcccByyyk", //
                                        ".yBBBcRRRyBBBk", //
                                        ".yBBBcRRRyBBBk", //
                                        ".yBBBcRRRyBBBk", //
                                        ".kkkkkkkkkkkk."},
                                       Legend, "pximageview_grid400"));
    EXPECT_EQ(Shown(), Rendered(View));
}

TEST_F(PxImageViewShown, DiagonalsAndHatchesInTheBackgroundColour) {
    Size(8, 8);
    SetPicture(View, 2, 2, Checked);
    View->SetBackgroundStyle(pxbsDiagonals);
    Goldenimage::TImageData img = Rendered(View);
    EXPECT_EQ(img.At(0, 0), Black);
    EXPECT_EQ(img.At(1, 1), Black);
    EXPECT_EQ(img.At(7, 1), Black); // (8, 0) to (0, 8), the end left out
    EXPECT_EQ(img.At(7, 0), White);
    EXPECT_EQ(img.At(3, 3), Red); // the picture lies over the lines
    View->SetBackgroundStyle(pxbsCross);
    View->SetBackGround(clRed);
    img = Rendered(View);
    int red = 0, other = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (x < 3 || x > 4 || y < 3 || y > 4) (img.At(x, y) == Red ? red : other)++;
    EXPECT_GT(red, 0);
    EXPECT_GT(other, 0);
}

TEST_F(PxImageViewShown, CroppedAndShadowedPicturesOnButtonFace) {
    Size(30, 30);
    const uint32_t face = Rgb(clBtnFace);
    SetPicture(View, 10, 10, Checked); // at (10, 10) - (20, 20)
    View->SetBackgroundStyle(pxbsCropShadow);
    Goldenimage::TImageData img = Rendered(View);
    EXPECT_EQ(img.At(0, 0), face);
    // The right shadow's columns start 6 rows down and grow lighter outward: L(0) = 93 next to the
    // picture; the bottom shadow's rows likewise.
    EXPECT_EQ(img.At(20, 16), 0x5D5D5Du);
    EXPECT_EQ(img.At(20, 15), face);
    EXPECT_EQ(img.At(16, 20), 0x5D5D5Du);
    const int light = int(std::trunc(std::exp(5.0 / 6) / std::exp(1.0) * 255));
    EXPECT_EQ(img.At(25, 16), uint32_t(light * 0x010101));
    // A picture one pixel wide gets no shadow.
    SetPicture(View, 1, 10, Checked);
    img = Rendered(View);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool picture = x == 14 && y >= 10 && y < 20;
            ASSERT_EQ(img.At(x, y), picture ? Checked(0, y - 10) : face) << x << "," << y;
        }
    View->SetBackgroundStyle(pxbsCropped);
    SetPicture(View, 10, 10, Checked);
    img = Rendered(View);
    // A sunken edge two pixels outside the picture.
    EXPECT_NE(img.At(8, 15), face);
    EXPECT_NE(img.At(21, 15), face);
    EXPECT_EQ(img.At(7, 15), face);
    EXPECT_EQ(img.At(15, 5), face);
}

TEST_F(PxImageViewShown, GradientRunsFromTheBackgroundDownToTheEndColour) {
    Size(10, 40);
    View->SetBackgroundStyle(pxbsGradient);
    View->SetBackGround(clBlack);
    View->SetGradientEndColor(TColor(0xFF0000)); // blue
    SetPicture(View, 1, 1, Checked);
    const Goldenimage::TImageData img = Rendered(View);
    EXPECT_EQ(img.At(0, 0) & 0xFF, 0u);
    EXPECT_GT(img.At(0, 39) & 0xFF, 0xE0u);
    EXPECT_EQ(img.At(0, 39) & 0xFFFF00, 0u);
    EXPECT_LT(img.At(0, 10) & 0xFF, img.At(0, 30) & 0xFF);
    EXPECT_EQ(img.At(0, 10), img.At(9, 10));
    EXPECT_TRUE(
        Pximageview::PxDrawGradient(TRect{0, 0, 2, 2}, Windows::GetDC(nullptr), clRed, false, clBlue));
}

TEST_F(PxImageViewShown, AlphaAndLayerOpacityBlendOverTheBackground) {
    Size(4, 1);
    View->SetBackGround(clBlack);
    SetPicture(View, 4, 1, [](int, int) { return White; });
    View->GetPxBitmap()->SetAlpha(0, 0, 0);
    View->GetPxBitmap()->SetAlpha(1, 0, 128);
    View->Update();
    // Without EnableAlphaChannel the alpha is not used.
    EXPECT_EQ(Rendered(View).At(0, 0), White);
    View->SetEnableAlphaChannel(true);
    // c + floor((v - c) x a / 256) for every pixel, a = 255 included.
    Goldenimage::TImageData img = Rendered(View);
    EXPECT_EQ(img.At(0, 0), Black);
    EXPECT_EQ(img.At(1, 0), 0x7F7F7Fu);
    EXPECT_EQ(img.At(2, 0), 0xFEFEFEu);
    // A layer of opacity 254 over a covering area still gets the background under it.
    View->SetEnableAlphaChannel(false);
    View->GetLayer(0)->Transparency = 254;
    img = Rendered(View);
    EXPECT_EQ(img.At(3, 0), 0xFDFDFDu);
    View->GetLayer(0)->Transparency = 255;
    View->GetLayer(0)->Visible = false;
    EXPECT_EQ(Rendered(View).At(3, 0), Black);
    View->GetLayer(0)->Visible = true;
}

TEST_F(PxImageViewShown, TheUpdateRectangleLimitsWhatIsWritten) {
    Size(8, 8);
    SetPicture(View, 8, 8, [](int, int) { return Red; });
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(8, 8);
    b.GetCanvas()->GetBrush()->SetColor(clBlack);
    b.GetCanvas()->FillRect(TRect{0, 0, 8, 8});
    // Right and bottom are inclusive.
    const TRect r{2, 2, 4, 4};
    View->PaintToEx(&b, nullptr, &r);
    const Goldenimage::TImageData img = Goldenimage::FromBitmap(&b);
    int red = 0;
    for (uint32_t p : img.Pixels)
        red += p == Red;
    EXPECT_EQ(red, 9);
    EXPECT_EQ(img.At(4, 4), Red);
    EXPECT_EQ(img.At(5, 5), Black);
}

TEST(PxImageViewBuffer, AnExposureOnlyCopiesAndTheLockHoldsPainting) {
    std::unique_ptr<TForm> form = ControlTest::NewBorderlessForm(Types::Bounds(40, 40, 200, 200));
    auto* view = new TCountingView(form.get());
    view->SetParent(form.get());
    view->SetBorderStyle(bsNone);
    view->SetScrollBars(ssNone);
    view->SetBounds(0, 0, 50, 50);
    GuiTest::ShowAndPaint(form.get());
    GuiTest::PumpUntilIdle();
    SetPicture(view, 20, 20, Coded);
    GuiTest::PumpUntilIdle();
    const int renders = view->Renders;
    int paints = 0;
    view->SetOnPaint([&](TObject*) { ++paints; });
    view->Invalidate();
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(view->Renders, renders);
    EXPECT_EQ(paints, 1);
    // Locked: no rendering, no copy, but OnPaint still fires.
    view->LockPaint();
    view->Update();
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(view->Renders, renders);
    EXPECT_EQ(paints, 2);
    EXPECT_EQ(view->UnLockPaint(), 0);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(view->Renders, renders + 1);
    EXPECT_EQ(view->NPUnLockPaint(), 0);
    form.reset();
    GuiTest::PumpUntilIdle();
}

TEST_F(PxImageViewShown, DrawToPaintsTheVisiblePartOntoAnotherCanvas) {
    Size(20, 10);
    SetPicture(View, 40, 10, Coded);
    View->SetViewX(5);
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(30, 12);
    View->DrawTo(b.GetCanvas());
    const Goldenimage::TImageData img = Goldenimage::FromBitmap(&b);
    EXPECT_EQ(img.At(0, 0), Coded(5, 0));
    EXPECT_EQ(img.At(19, 9), Coded(24, 9));
    EXPECT_EQ(img.At(20, 0), White); // the rest stays as it was
    EXPECT_EQ(img.At(0, 10), White);
}

// With DelayZoomFilter a zoom renders at once without the filter, and once more with it when the
// delay has run out.
TEST_F(PxImageViewShown, TheDelayedZoomFilterFollowsAfterTheTimerTicks) {
    TTestClock clock;
    Size(20, 10);
    SetPicture(View, 40, 20, [](int x, int) { return x % 2 == 0 ? White : Black; });
    View->SetZoomFilter(rfTriangle);
    View->SetDelayZoomFilter(true);
    View->SetDelayTimer(5);
    View->SetZoom(110);
    View->SetZoom(50);
    auto grey = [](const Goldenimage::TImageData& Img) {
        int n = 0;
        for (uint32_t p : Img.Pixels)
            n += p != White && p != Black;
        return n;
    };
    EXPECT_EQ(grey(Rendered(View)), 0);
    clock.Advance(200);
    EXPECT_GT(grey(Rendered(View)), 100);
    // Without the delay the filter applies at once; at exactly 100 % never.
    View->SetDelayZoomFilter(false);
    View->SetZoom(51);
    EXPECT_GT(grey(Rendered(View)), 100);
    View->SetZoom(100);
    EXPECT_EQ(grey(Rendered(View)), 0);
}

} // namespace pximageview_paint_test
