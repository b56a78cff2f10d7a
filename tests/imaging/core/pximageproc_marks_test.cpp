// The dot grid, the highlighter pen, transparent colour ranges and the dominant colour.
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_routines.h"

#include "pxrgb_fixtures.h"
#include "pxselection_testview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

namespace pximageproc_marks_test {

using namespace Pximageproc;

namespace {

const TRGB Paper = Rgb(10, 20, 30);
const TRGB Ink = Rgb(200, 0, 100);

// The places of B that hold C.
std::set<std::pair<int32_t, int32_t>> PlacesOf(TPxBitmap& B, TRGB C) {
    std::set<std::pair<int32_t, int32_t>> r;
    for (int32_t y = 0; y < B.GetHeight(); ++y)
        for (int32_t x = 0; x < B.GetWidth(); ++x)
            if (B.GetPixels_ie24RGB(x, y) == C) r.insert({x, y});
    return r;
}

// A selection test view that records what it is asked to repaint.
class TRecordingView : public TSelectionTestView {
public:
    using TSelectionTestView::TSelectionTestView;
    void UpdateRect(const TRect& R) override { Repainted.push_back(R); }
    std::vector<TRect> Repainted;
};

TEST(PxDotGrid, EveryDistPlusOnePixelOfEveryDistPlusOneRow) {
    const struct { int32_t Dist, W, H; } cases[] = {{1, 4, 4}, {0, 3, 2}, {2, 7, 5}, {5, 3, 3}};
    for (const auto& c : cases) {
        TPxImageProc p(nullptr);
        Solid24(*p.GetPxBitmap(), c.W, c.H, Paper);
        p.PaintMark(c.Dist, Ink);
        std::set<std::pair<int32_t, int32_t>> expected;
        for (int32_t y = 0; y < c.H; y += c.Dist + 1)
            for (int32_t x = 0; x < c.W; x += c.Dist + 1)
                expected.insert({x, y});
        EXPECT_EQ(PlacesOf(*p.GetPxBitmap(), Ink), expected) << "Dist " << c.Dist;
        EXPECT_EQ(p.GetUndoCaptions(0), "PaintMark");
    }
    // The 4 x 4 case, spelt out.
    TPxImageProc p(nullptr);
    Solid24(*p.GetPxBitmap(), 4, 4, Paper);
    p.PaintMark(1, Ink);
    EXPECT_EQ(PlacesOf(*p.GetPxBitmap(), Ink),
              (std::set<std::pair<int32_t, int32_t>>{{0, 0}, {2, 0}, {0, 2}, {2, 2}}));
}

TEST(PxDotGrid, TheGridStartsAtTheSelectionAndOtherFormatsStay) {
    TSelectionTestView view(nullptr, true);
    view.SetPicture(8, 8);
    Solid24(view.Picture(), 8, 8, Paper);
    view.Mask.AllocateBits(8, 8, 1);
    for (int32_t y = 1; y <= 4; ++y)
        view.Mask.DrawHorizontalLine(1, 1, 4, y);
    view.Mask.x1 = view.Mask.y1 = 1;
    view.Mask.x2 = view.Mask.y2 = 4;
    view.Selected = true;
    TPxImageProc p(nullptr);
    p.SetAttachedPxImage(&view);
    p.PaintMark(1, Ink);
    EXPECT_EQ(PlacesOf(view.Picture(), Ink),
              (std::set<std::pair<int32_t, int32_t>>{{1, 1}, {3, 1}, {1, 3}, {3, 3}}));
    p.SetAttachedPxImage(nullptr);

    // A 1-bit picture is left as it is (the undo step still happens: there is no format check).
    TPxImageProc bw(nullptr);
    bw.GetPxBitmap()->Allocate(16, 4, px1g);
    bw.PaintMark(0, Ink);
    EXPECT_EQ(bw.GetUndoCount(), 1);
    for (int32_t x = 0; x < 16; ++x)
        EXPECT_FALSE(bw.GetPxBitmap()->GetPixels_ie1g(x, 0));
}

TEST(PxPen, TheSpotRecoloursOnlyMatchingPixelsWithinItsRadius) {
    TPxImageProc p(nullptr);
    // Paper with one pixel of another colour inside the spot.
    Solid24(*p.GetPxBitmap(), 20, 20, Paper);
    p.GetPxBitmap()->SetPixels_ie24RGB(11, 10, Rgb(10, 20, 31));
    p.GetPxBitmap()->SetPixels_ie24RGB(9, 10, Rgb(90, 20, 30));
    p.PaintPenMarker(10, 10, 5, TRGB2TColor(Ink), TRGB2TColor(Paper), 1);
    const auto painted = PlacesOf(*p.GetPxBitmap(), Ink);
    // Radius 2: the centre, the four points at distance 2 on the axes, and nothing farther out.
    for (auto at : {std::pair{10, 10}, {12, 10}, {8, 10}, {10, 12}, {10, 8}, {11, 10}})
        EXPECT_TRUE(painted.count(at)) << at.first << "," << at.second;
    for (auto [x, y] : painted)
        EXPECT_LE(std::hypot(x - 10, y - 10), 2.5) << x << "," << y;
    // Within tolerance 1 of the match colour: the pixel one step off is painted, the far one is not.
    EXPECT_EQ(p.GetPxBitmap()->GetPixels_ie24RGB(9, 10), Rgb(90, 20, 30));
    // No undo entry.
    EXPECT_EQ(p.GetUndoCount(), 0);
}

TEST(PxPen, WidthOneToleranceZeroCornersAndPointsOutside) {
    TPxImageProc p(nullptr);
    Solid24(*p.GetPxBitmap(), 6, 6, Paper);
    p.GetPxBitmap()->SetPixels_ie24RGB(3, 2, Rgb(10, 20, 31));
    // Width 1 (radius 0): only the centre.
    p.PaintPenMarker(2, 2, 1, TRGB2TColor(Ink), TRGB2TColor(Paper), 0);
    EXPECT_EQ(PlacesOf(*p.GetPxBitmap(), Ink), (std::set<std::pair<int32_t, int32_t>>{{2, 2}}));
    // Tolerance 0: the pixel one step off stays.
    p.PaintPenMarker(2, 2, 3, TRGB2TColor(Ink), TRGB2TColor(Paper), 0);
    EXPECT_EQ(p.GetPxBitmap()->GetPixels_ie24RGB(3, 2), Rgb(10, 20, 31));
    EXPECT_EQ(p.GetPxBitmap()->GetPixels_ie24RGB(1, 2), Ink);
    // At the corner every point clamps into the picture.
    Solid24(*p.GetPxBitmap(), 6, 6, Paper);
    p.PaintPenMarker(0, 0, 7, TRGB2TColor(Ink), TRGB2TColor(Paper), 0);
    const auto painted = PlacesOf(*p.GetPxBitmap(), Ink);
    EXPECT_TRUE(painted.count({3, 0}) && painted.count({0, 3}) && painted.count({0, 0}));
    for (auto [x, y] : painted)
        EXPECT_LE(x + y, 6) << x << "," << y;
    // Outside the picture: nothing.
    Solid24(*p.GetPxBitmap(), 6, 6, Paper);
    for (auto at : {std::pair{-1, 2}, {6, 2}, {2, -1}, {2, 6}})
        p.PaintPenMarker(at.first, at.second, 9, TRGB2TColor(Ink), TRGB2TColor(Paper), 255);
    EXPECT_TRUE(PlacesOf(*p.GetPxBitmap(), Ink).empty());
}

TEST(PxPen, AnAlphaChannelBecomesOpaqueAndTheViewRepaintsTheSpot) {
    TRecordingView view(nullptr, true);
    view.SetPicture(30, 30);
    Solid24(view.Picture(), 30, 30, Paper);
    view.Picture().GetAlphaChannel()->Fill(40);
    TPxImageProc p(nullptr);
    p.SetAttachedPxImage(&view);
    // Outside the picture: no repaint.
    p.PaintPenMarker(30, 5, 5, TRGB2TColor(Ink), TRGB2TColor(Paper), 0);
    EXPECT_TRUE(view.Repainted.empty());
    p.PaintPenMarker(10, 12, 5, TRGB2TColor(Ink), TRGB2TColor(Paper), 0);
    EXPECT_EQ(view.Picture().GetAlpha(10, 12), 255);
    EXPECT_EQ(view.Picture().GetAlpha(20, 20), 40);
    // The view shows the picture at 200 %: the spot's radius 2 covers Round(3 x 2) = 6 control pixels
    // around (20, 24).
    ASSERT_EQ(view.Repainted.size(), 1u);
    EXPECT_EQ(view.Repainted[0], (TRect{14, 18, 27, 31}));
    p.SetAttachedPxImage(nullptr);
}

TEST(PxTransparentColors, ARangeOfColoursTakesTheAlphaValue) {
    TPxImageProc p(nullptr);
    const TRGB colours[] = {Rgb(255, 255, 255), Rgb(250, 250, 250), Rgb(249, 255, 255), Rgb(250, 250, 251),
                            Rgb(0, 0, 0)};
    Paint24(*p.GetPxBitmap(), 5, 1, [&](int32_t x, int32_t) { return colours[x]; });
    TProgressLog log;
    p.SetOnProgress(log.Handler());
    p.SetTransparentColors(Rgb(250, 250, 250), Rgb(255, 255, 255), 0);
    EXPECT_EQ(p.GetUndoCaptions(0), "SetTransparentColors");
    const uint8_t expected[] = {0, 0, 255, 0, 255};
    for (int32_t x = 0; x < 5; ++x)
        EXPECT_EQ(p.GetPxBitmap()->GetAlpha(x, 0), expected[x]) << x;
    EXPECT_FALSE(p.GetPxBitmap()->GetAlphaChannel()->GetFull());
    EXPECT_TRUE(log.RisesTo(100));
    // Only the low byte of the value counts.
    p.SetTransparentColors(Rgb(0, 0, 0), Rgb(0, 0, 0), 256 + 7);
    EXPECT_EQ(p.GetPxBitmap()->GetAlpha(4, 0), 7);
}

TEST(PxTransparentColors, OneBitPicturesChooseWhiteOrBlackByTheMinimumsRed) {
    for (int red : {255, 1, 0}) {
        TPxImageProc p(nullptr);
        TPxBitmap* b = p.GetPxBitmap();
        b->Allocate(10, 1, px1g);
        for (int32_t x = 0; x < 10; x += 2)
            b->SetPixels_ie1g(x, 0, true);
        p.SetTransparentColors(Rgb(red, 0, 0), Rgb(0, 0, 0), 9);
        for (int32_t x = 0; x < 10; ++x) {
            const bool white = x % 2 == 0;
            EXPECT_EQ(b->GetAlpha(x, 0), white == (red != 0) ? 9 : 255) << red << " " << x;
        }
    }
}

TEST(PxTransparentColors, ASelectionChangesTheAlphaOfItsPixelsOnly) {
    TSelectionTestView view(nullptr, true);
    view.SetPicture(6, 6);
    Solid24(view.Picture(), 6, 6, Rgb(255, 255, 255));
    view.Picture().GetAlphaChannel()->Fill(77);
    // A diagonal selection: its box is the whole 4 x 4 square, but only the diagonal is selected.
    for (int32_t i = 1; i <= 4; ++i)
        view.Mask.SetPixel(i, i, 1);
    view.Selected = true;
    TPxImageProc p(nullptr);
    p.SetAttachedPxImage(&view);
    p.SetTransparentColors(Rgb(250, 250, 250), Rgb(255, 255, 255), 3);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 6; ++x)
            EXPECT_EQ(view.Picture().GetAlpha(x, y), x == y && x >= 1 && x <= 4 ? 3 : 77) << x << "," << y;
    p.SetAttachedPxImage(nullptr);
}

TEST(PxDominantColor, TheMostFrequentColourAndItsShare) {
    const TRGB a = Rgb(2, 0, 0), b = Rgb(1, 0, 0);
    const struct {
        std::vector<TRGB> Pixels;
        TRGB Colour;
        int32_t Share;
    } cases[] = {
        {{a, a, b}, a, 66},
        {{b, a, a}, a, 66},
        {{Ink, Ink, Ink, Ink}, Ink, 100},
        // A tie goes to the colour first in the hash's slot order: b's key (1) before a's (2).
        {{a, b}, b, 50},
        {{a, b, Ink, Ink, a, b, Ink}, Ink, 42},
    };
    for (const auto& c : cases) {
        TPxImageProc p(nullptr);
        Paint24(*p.GetPxBitmap(), int32_t(c.Pixels.size()), 1,
                [&](int32_t x, int32_t) { return c.Pixels[size_t(x)]; });
        TRGB colour{};
        EXPECT_EQ(p.GetDominantColor(colour), c.Share);
        EXPECT_EQ(colour, c.Colour);
    }
}

TEST(PxDominantColor, OneBitPagesAndPicturesWithoutAnAnswer) {
    // Half white, half black: white wins the tie; one more black pixel and black wins.
    for (int32_t blacks : {50, 51}) {
        TPxImageProc p(nullptr);
        TPxBitmap* b = p.GetPxBitmap();
        b->Allocate(10, 10, px1g);
        for (int32_t i = blacks; i < 100; ++i)
            b->SetPixels_ie1g(i % 10, i / 10, true);
        TRGB colour{};
        const int32_t share = p.GetDominantColor(colour);
        EXPECT_EQ(colour, blacks == 50 ? Rgb(255, 255, 255) : Rgb(0, 0, 0));
        EXPECT_EQ(share, blacks == 50 ? 50 : 51);
    }
    const TRGB untouched = Rgb(1, 2, 3);
    TRGB colour = untouched;
    TPxImageProc empty(nullptr);
    EXPECT_EQ(empty.GetDominantColor(colour), -1);
    TPxImageProc grey(nullptr);
    grey.GetPxBitmap()->Allocate(4, 4, px8g);
    EXPECT_EQ(grey.GetDominantColor(colour), -1);
    EXPECT_EQ(colour, untouched);
    TPxImageProc detached(nullptr);
    detached.SetAttachedPxBitmap(nullptr);
    EXPECT_EQ(detached.GetDominantColor(colour), -1);
}

} // namespace
} // namespace pximageproc_marks_test
