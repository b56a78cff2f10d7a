// Gaussian blur with 16-bit weights and the soft shadow made from the alpha channel.
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_effects.h"
#include "imaging/core/pximageproc_routines.h"

#include "pxrgb_fixtures.h"
#include "pxselection_testview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

namespace pximageproc_blur_test {

using namespace Pximageproc;

namespace {

// w(0) = Round(65536 / S), S the sum of exp(-(d / r)^2 / 2) over d = -100 .. 100, and the reach where the
// rounded weights end.
TEST(PxBlur, KernelWeightsAndReach) {
    const struct {
        double Radius;
        int32_t Centre, Reach;
    } cases[] = {{1, 26145, 4}, {2, 13073, 9}, {3, 8715, 13}, {10, 2615, 41}, {0.1, 65536, 1}};
    for (const auto& c : cases) {
        const TPxGaussKernel k = PxGaussKernel(c.Radius);
        EXPECT_EQ(k.Weight(0), c.Centre) << c.Radius;
        EXPECT_EQ(k.Reach, c.Reach) << c.Radius;
        ASSERT_EQ(k.Weights.size(), size_t(2 * c.Reach + 1));
        for (int32_t d = 1; d <= k.Reach; ++d)
            EXPECT_EQ(k.Weight(d), k.Weight(-d)) << c.Radius << " " << d;
        const int32_t sum = std::accumulate(k.Weights.begin(), k.Weights.end(), 0);
        EXPECT_LE(sum, 65536) << c.Radius;
        EXPECT_GE(sum, 65530) << c.Radius;
    }
    // A very wide kernel is cut at 100 pixels.
    EXPECT_EQ(PxGaussKernel(200).Reach, 100);
}

// One white pixel on black, radius 1: the row pass gives (26145 x 255 + 32768) >> 16 = 102 at the pixel
// and (15858 x 255 + 32768) >> 16 = 62 beside it (w(1) = Round(26145.33 x exp(-1/2))); the column pass
// then gives 26145 x 102 -> 41 at the centre and 26145 x 62 -> 25 beside it, likewise above and below.
TEST(PxBlur, SinglePixelSpreadsByTheWeights) {
    for (TPxPixelFormat f : {px8g, px24RGB}) {
        TPxBitmap b;
        b.Allocate(11, 11, f);
        b.Fill(0);
        if (f == px8g)
            b.SetPixels_ie8(5, 5, 255);
        else
            b.SetPixels_ie24RGB(5, 5, Rgb(255, 255, 255));
        _PxGBlur(&b, 1);
        auto at = [&](int32_t x, int32_t y) {
            return f == px8g ? int32_t(b.GetPixels_ie8(x, y)) : int32_t(b.GetPixels_ie24RGB(x, y).g);
        };
        EXPECT_EQ(at(5, 5), 41) << f;
        for (auto [x, y] : {std::pair{4, 5}, {6, 5}, {5, 4}, {5, 6}})
            EXPECT_EQ(at(x, y), 25) << f << " " << x << "," << y;
        EXPECT_EQ(at(0, 0), 0);
        EXPECT_EQ(at(4, 4), at(6, 6));
        if (f == px24RGB) {
            EXPECT_EQ(b.GetPixels_ie24RGB(4, 4), Rgb(at(4, 4), at(4, 4), at(4, 4)));
        }
    }
}

// Ends repeat outward: a flat picture stays flat, a one-pixel-wide one blurs its column only.
TEST(PxBlur, EndsRepeat) {
    TPxBitmap b;
    Solid24(b, 7, 5, Rgb(200, 17, 255));
    _PxGBlur(&b, 3);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x)
            ASSERT_EQ(b.GetPixels_ie24RGB(x, y), Rgb(200, 17, 255));
    TPxBitmap column;
    column.Allocate(1, 9, px8g);
    column.Fill(0);
    column.SetPixels_ie8(0, 4, 255);
    _PxGBlur(&column, 1);
    EXPECT_EQ(column.GetPixels_ie8(0, 4), 102);
    EXPECT_EQ(column.GetPixels_ie8(0, 3), 62);
    EXPECT_EQ(column.GetPixels_ie8(0, 5), 62);
}

TEST(PxBlur, RectangleOfAnAlphaChannel) {
    TPxBitmap b;
    b.Allocate(12, 12, px8g);
    b.Fill(0);
    b.SetPixels_ie8(2, 5, 255);
    b.SetPixels_ie8(8, 5, 255);
    _PxGBlurRect8(&b, 5, 0, 11, 11, 1); // the second pixel only
    EXPECT_EQ(b.GetPixels_ie8(2, 5), 255);
    EXPECT_EQ(b.GetPixels_ie8(3, 5), 0);
    EXPECT_EQ(b.GetPixels_ie8(8, 5), 41);
    EXPECT_EQ(b.GetPixels_ie8(7, 5), 25);
    _PxGBlurRect8(&b, 0, 0, 11, 11, 0); // radius 0: nothing
    EXPECT_EQ(b.GetPixels_ie8(2, 5), 255);
}

TEST(PxBlur, ComponentFrame) {
    TPxImageProc p(nullptr);
    TPxBitmap& b = *p.GetPxBitmap();
    Paint24(b, 9, 6, PatternPixel);
    TProgressLog log;
    p.SetOnProgress(log.Handler());
    p.Blur(0); // the undo step, no change
    EXPECT_EQ(p.GetUndoCount(), 1);
    EXPECT_EQ(p.GetUndoCaptions(0), "Blur 0");
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 9; ++x)
            ASSERT_EQ(b.GetPixels_ie24RGB(x, y), PatternPixel(x, y));
    EXPECT_TRUE(log.Reports.empty());
    p.Blur(2.5);
    EXPECT_EQ(p.GetUndoCaptions(0), "Blur 2.5");
    EXPECT_NE(b.GetPixels_ie24RGB(4, 3), PatternPixel(4, 3));
    // One report per row and per column: Trunc(y x 100 / 15), then Trunc((6 + x) x 100 / 15) up to 93.
    EXPECT_EQ(log.Reports.size(), 15u);
    EXPECT_TRUE(log.RisesTo(93));
    EXPECT_EQ(log.Reports.front(), 0);

    // A 1-bit picture is not blurred and saves no step.
    p.ClearAllUndo();
    b.Allocate(9, 6, px1g);
    p.Blur(2);
    EXPECT_EQ(p.GetUndoCount(), 0);
}

// With a mask the box is blurred and only the selected pixels take the result.
TEST(PxBlur, SelectionMask) {
    TSelectionTestView view(nullptr, true);
    view.SetPicture(10, 10);
    TPxBitmap& b = view.Picture();
    Solid24(b, 10, 10, Rgb(0, 0, 0));
    b.SetPixels_ie24RGB(5, 5, Rgb(255, 255, 255));
    for (int32_t y = 3; y < 8; ++y)
        for (int32_t x = 3; x < 8; ++x)
            if (x != 6 || y != 5) view.Mask.SetPixel(x, y, 1);
    view.Selected = true;
    TPxImageProc p(nullptr);
    p.SetAttachedPxImage(&view);
    p.Blur(1);
    EXPECT_EQ(b.GetPixels_ie24RGB(5, 5), Rgb(41, 41, 41));
    EXPECT_EQ(b.GetPixels_ie24RGB(4, 5), Rgb(25, 25, 25));
    EXPECT_EQ(b.GetPixels_ie24RGB(6, 5), Rgb(0, 0, 0)); // in the box, not selected
    EXPECT_EQ(b.GetPixels_ie24RGB(5, 6), Rgb(25, 25, 25));
}

// AddSoftShadow(3, 5, 5, True) grows 100 x 100 by 2 x 5 + Trunc(3 x 5) = 25, the picture centred and
// opaque, the shadow to its lower right in the shadow colour with the blurred alpha, the far border
// transparent.
TEST(PxSoftShadow, AdaptedSizeAndShadow) {
    TPxImageProc p(nullptr);
    TPxBitmap& b = *p.GetPxBitmap();
    Solid24(b, 100, 100, Rgb(200, 0, 0));
    p.AddSoftShadow(3, 5, 5, true, RGB2TColor(0, 0, 255));
    EXPECT_EQ(p.GetUndoCaptions(0), "AddSoftShadow");
    ASSERT_EQ(b.GetWidth(), 125);
    ASSERT_EQ(b.GetHeight(), 125);
    ASSERT_TRUE(b.GetHasAlphaChannel());
    // The picture at 12 .. 111.
    EXPECT_EQ(b.GetPixels_ie24RGB(12, 12), Rgb(200, 0, 0));
    EXPECT_EQ(b.GetPixels_ie24RGB(111, 111), Rgb(200, 0, 0));
    EXPECT_EQ(b.GetAlpha(12, 12), 255);
    EXPECT_EQ(b.GetAlpha(111, 111), 255);
    // Right of and below the picture, within the offset: full shadow colour, nearly opaque.
    EXPECT_EQ(b.GetPixels_ie24RGB(114, 60), Rgb(0, 0, 255));
    EXPECT_GT(b.GetAlpha(114, 60), 200);
    EXPECT_EQ(b.GetPixels_ie24RGB(60, 114), Rgb(0, 0, 255));
    // Left of and above the picture the shadow does not reach past the blur moved away.
    EXPECT_EQ(b.GetPixels_ie24RGB(5, 60), Rgb(0, 0, 0));
    EXPECT_EQ(b.GetAlpha(5, 60), 0);
    EXPECT_EQ(b.GetAlpha(60, 5), 0);
    // The shadow fades outward.
    EXPECT_GT(b.GetAlpha(114, 60), b.GetAlpha(119, 60));
}

// Radius 0 and no offset: the blurred alpha equals the old one, so no pixel changes; without an alpha
// channel one is made opaque.
TEST(PxSoftShadow, ZeroRadiusNoOffsetChangesNothing) {
    TPxBitmap b;
    Paint24(b, 12, 8, PatternPixel);
    b.GetAlphaChannel()->Fill(0);
    for (int32_t x = 3; x < 9; ++x)
        b.SetAlpha(x, 4, 180);
    _PxAddSoftShadow(&b, 0, 0, 0, false, Rgb(1, 2, 3));
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            ASSERT_EQ(b.GetPixels_ie24RGB(x, y), PatternPixel(x, y)) << x << "," << y;
            ASSERT_EQ(b.GetAlpha(x, y), (y == 4 && x >= 3 && x < 9) ? 180 : 0) << x << "," << y;
        }
}

// The 1-bit picture's shadow is black; the rectangle routine limits the work to what the shadow reaches
// and returns its margin.
TEST(PxSoftShadow, OneBitAndRectangle) {
    TPxBitmap b;
    b.Allocate(40, 20, px1g);
    b.Fill(1);
    TPxBitmap* alpha = b.GetAlphaChannel();
    alpha->Fill(0);
    alpha->FillRect(5, 5, 9, 9, 255);
    alpha->FillRect(30, 5, 34, 9, 255);
    EXPECT_EQ(_PxAddSoftShadowRect(&b, 1, 2, 2, 5, 5, 9, 9), 9); // 2 x 2 + Trunc(5)
    EXPECT_FALSE(b.GetPixels_ie1g(11, 11));                      // shadow, black
    EXPECT_GT(b.GetAlpha(11, 11), 0);
    EXPECT_TRUE(b.GetPixels_ie1g(7, 7)); // the object stays
    EXPECT_EQ(b.GetAlpha(7, 7), 255);
    EXPECT_TRUE(b.GetPixels_ie1g(36, 11)); // the other object is beyond the margin: no shadow
    EXPECT_EQ(b.GetAlpha(36, 11), 0);
    // Radius 0 blurs with the 3 x 3 kernel instead, over the object and half the margin around it.
    EXPECT_EQ(_PxAddSoftShadowRect(&b, 0, 1, 1, 30, 5, 34, 9), 2);
    EXPECT_GT(b.GetAlpha(36, 8), 0);
    EXPECT_FALSE(b.GetPixels_ie1g(36, 8));
    EXPECT_EQ(b.GetAlpha(37, 8), 0);
    EXPECT_TRUE(b.GetPixels_ie1g(32, 7));
}

// A radius that is not a number, or infinite, blurs nothing; the shadow's margin stays a bounded
// figure for any radius and offset instead of overflowing.
TEST(PxSoftShadow, RadiiThatAreNotNumbersBlurNothing) {
    for (const double r : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        TPxBitmap b;
        Paint24(b, 12, 8, PatternPixel);
        _PxGBlur(&b, r, nullptr, nullptr);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 12; ++x)
                ASSERT_EQ(b.GetPixels_ie24RGB(x, y), PatternPixel(x, y)) << r << " " << x << "," << y;
    }
    TPxBitmap b;
    b.Allocate(40, 20, px1g);
    b.Fill(1);
    b.GetAlphaChannel()->Fill(0);
    EXPECT_EQ(_PxAddSoftShadowRect(&b, std::nan(""), 2, 1, 5, 5, 9, 9), 4);
    EXPECT_EQ(_PxAddSoftShadowRect(&b, 1e300, 0, 0, 5, 5, 9, 9), 1 << 24);
    EXPECT_EQ(_PxAddSoftShadowRect(&b, 1, INT32_MIN, 0, 5, 5, 9, 9), 1 << 24);
}

} // namespace
} // namespace pximageproc_blur_test
