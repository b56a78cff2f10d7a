// Shen-Castan edge detection: edge maps of known pictures, the parameters' effects, the processing
// component's operation, and a very long edge on a large picture.
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_edges.h"
#include "imaging/core/pximageproc_routines.h"

#include "pxcore_fixtures.h"
#include "pxrgb_fixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace pximageproc_edges_test {

using namespace Pximageproc;

namespace {

struct TEdgeParams {
    double Ratio = 0.99, Smoothing = 0.9;
    int32_t Window = 7, Thin = 0;
    bool Hysteresis = true;
};

void Detect(TPxBitmap& Source, TPxBitmap& Dest, const TEdgeParams& P = {}) {
    TProgressRec none;
    _PxEdgeDetect_ShenCastan(&Source, &Dest, P.Ratio, P.Smoothing, P.Window, P.Thin, P.Hysteresis, none);
}

int32_t CountBlack(TPxBitmap& B) {
    int32_t n = 0;
    for (int32_t y = 0; y < B.GetHeight(); ++y)
        for (int32_t x = 0; x < B.GetWidth(); ++x)
            n += B.GetPixels_ie1g(x, y) ? 0 : 1;
    return n;
}

TEST(PxShenCastan, UniformPicturesHaveNoEdges) {
    // Sizes below the 27-pixel border wrap around several times.
    const int32_t sizes[][2] = {{1, 1}, {10, 7}, {64, 48}, {130, 30}};
    for (const auto& s : sizes)
        for (const TRGB colour : {Rgb(0, 0, 0), Rgb(128, 64, 200), Rgb(255, 255, 255)}) {
            SCOPED_TRACE(testing::Message() << s[0] << " x " << s[1] << " grey " << _RGBToGray(colour));
            TPxBitmap b, e;
            Solid24(b, s[0], s[1], colour);
            Detect(b, e);
            ASSERT_EQ(e.GetPixelFormat(), px1g);
            ASSERT_EQ(e.GetWidth(), s[0]);
            ASSERT_EQ(e.GetHeight(), s[1]);
            EXPECT_EQ(CountBlack(e), 0);
        }
}

// A dark square on a light page: edges follow its outline and nothing else.
TEST(PxShenCastan, EdgesOutlineASquare) {
    TPxBitmap b, e;
    Paint24(b, 80, 60, [](int32_t x, int32_t y) {
        return x >= 20 && x < 50 && y >= 15 && y < 40 ? Rgb(20, 20, 20) : Rgb(230, 230, 230);
    });
    Detect(b, e);
    // Every side of the square has edge pixels within 2 pixels of it; nothing lies farther off.
    int32_t left = 0, right = 0, top = 0, bottom = 0;
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 80; ++x) {
            if (e.GetPixels_ie1g(x, y)) continue;
            const bool nearX = std::abs(x - 20) <= 2 || std::abs(x - 50) <= 2;
            const bool nearY = std::abs(y - 15) <= 2 || std::abs(y - 40) <= 2;
            const bool alongX = x >= 18 && x <= 52, alongY = y >= 13 && y <= 42;
            ASSERT_TRUE((nearX && alongY) || (nearY && alongX)) << "edge at " << x << "," << y;
            left += std::abs(x - 20) <= 2 && alongY;
            right += std::abs(x - 50) <= 2 && alongY;
            top += std::abs(y - 15) <= 2 && alongX;
            bottom += std::abs(y - 40) <= 2 && alongX;
        }
    EXPECT_GE(left, 20);
    EXPECT_GE(right, 20);
    EXPECT_GE(top, 25);
    EXPECT_GE(bottom, 25);
    // The first column and the last row are always white.
    for (int32_t y = 0; y < 60; ++y)
        EXPECT_TRUE(e.GetPixels_ie1g(0, y));
    for (int32_t x = 0; x < 80; ++x)
        EXPECT_TRUE(e.GetPixels_ie1g(x, 59));
}

TEST(PxShenCastan, ThinningDropsEveryOtherPointOfAChain) {
    TPxBitmap b, e;
    Paint24(b, 90, 70, [](int32_t x, int32_t y) {
        const int32_t dx = x - 45, dy = y - 35;
        return dx * dx + dy * dy < 25 * 25 ? Rgb(40, 60, 90) : Rgb(220, 210, 200);
    });
    const auto count = [&](const TEdgeParams& p) {
        Detect(b, e, p);
        return CountBlack(e);
    };
    const int32_t plain = count({});
    ASSERT_GT(plain, 100);
    // Factor 1 keeps every point (depth mod 1 is 0); factor 2 drops every other point of a chain.
    EXPECT_EQ(count({0.99, 0.9, 7, 1, true}), plain);
    const int32_t thinned = count({0.99, 0.9, 7, 2, true});
    EXPECT_LT(thinned, plain * 3 / 4);
    EXPECT_GT(thinned, plain / 4);
}

TEST(PxShenCastan, HysteresisFollowsWeakerEdgesFromStrongOnes) {
    // A dark disc on a ramp: the contrast of its edge changes along the outline.
    TPxBitmap b, e;
    Paint24(b, 90, 70, [](int32_t x, int32_t y) {
        const int32_t dx = x - 45, dy = y - 35;
        const int32_t ground = 250 - x * 2;
        return dx * dx + dy * dy < 25 * 25 ? Rgb(50, 50, 50) : Rgb(ground, ground, ground);
    });
    // The same traces run either way; without hysteresis the low threshold is the high one, so fewer
    // of their points count as edges: a subset of those kept with it.
    TPxBitmap strong;
    Detect(b, strong, {0.004, 0.9, 7, 0, false});
    Detect(b, e, {0.004, 0.9, 7, 0, true});
    for (int32_t y = 0; y < 70; ++y)
        for (int32_t x = 0; x < 90; ++x) {
            if (!strong.GetPixels_ie1g(x, y)) {
                ASSERT_FALSE(e.GetPixels_ie1g(x, y)) << x << "," << y;
            }
        }
    const int32_t nStrong = CountBlack(strong), nAll = CountBlack(e);
    ASSERT_GT(nStrong, 20);
    EXPECT_GT(nAll, nStrong + 20);
}

TEST(PxShenCastan, ComponentTurnsTrueColourIntoAnEdgeMap) {
    TProgressLog log;
    TPxImageProc p(nullptr);
    p.SetOnProgress(log.Handler());
    TPxBitmap& b = *p.GetPxBitmap();
    Paint24(b, 40, 30, [](int32_t x, int32_t) { return x < 20 ? Rgb(0, 0, 0) : Rgb(255, 255, 255); });
    p.EdgeDetect_ShenCastan(0.99, 0.9, 7, 0, true);
    EXPECT_EQ(b.GetPixelFormat(), px1g);
    EXPECT_EQ(p.GetUndoCaptions(0), "EdgeDetect");
    EXPECT_EQ(log.Reports, (std::vector<int32_t>{16, 33, 50, 66, 83, 100}));
    EXPECT_GT(CountBlack(b), 0);
    // An abort after the first step leaves the picture as it was.
    TPxBitmap colour, before;
    Solid24(colour, 30, 20, Rgb(1, 2, 3));
    before.AssignImage(&colour);
    std::atomic<bool> abort{true};
    TProgressRec aborting;
    aborting.Aborting = &abort;
    _PxEdgeDetect_ShenCastan(&colour, &colour, 0.99, 0.9, 7, 0, true, aborting);
    EXPECT_TRUE(SamePixels(colour, before));
    // A 1-bit picture is not edge-detected again.
    p.EdgeDetect_ShenCastan(0.99, 0.9, 7, 0, true);
    EXPECT_EQ(p.GetUndoCount(), 1);
}

// A meander of dark stripes joined at alternate ends makes an edge chain millions of points long; the
// trace follows it without running out of stack.
TEST(PxShenCastan, AVeryLongEdgeOnALargePictureEnds) {
    const int32_t size = 4000;
    TPxBitmap b;
    b.Allocate(size, size, px24RGB);
    for (int32_t y = 0; y < size; ++y) {
        auto* row = static_cast<TRGB*>(b.GetScanLine(y));
        const int32_t band = y / 8;
        const bool stripe = y % 8 < 4;
        for (int32_t x = 0; x < size; ++x) {
            const bool joint = band % 2 == 0 ? x >= size - 12 : x < 12;
            row[x] = stripe || joint ? Rgb(0, 0, 0) : Rgb(255, 255, 255);
        }
    }
    TProgressRec none;
    _PxEdgeDetect_ShenCastan(&b, &b, 0.99, 0.9, 7, 0, true, none);
    ASSERT_EQ(b.GetPixelFormat(), px1g);
    int32_t rowsWithEdges = 0;
    for (int32_t y = 100; y < 200; ++y) {
        const auto* row = static_cast<const uint8_t*>(b.GetScanLine(y));
        rowsWithEdges += _GetPixelbw(row, size / 2) == 0 ? 1 : 0;
    }
    // Every stripe has an edge on each side: half the rows near the middle column at least.
    EXPECT_GE(rowsWithEdges, 20);
}

} // namespace
} // namespace pximageproc_edges_test
