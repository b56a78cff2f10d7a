// The Hough transform of black-and-white pages and the skew detection over it: lines at known angles,
// the cases without a result, and synthetic text pages turned by the component's own rotation.
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_edges.h"

#include "pxcore_fixtures.h"
#include "pxrgb_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace pximageproc_skew_test {

using namespace Pximageproc;

namespace {

constexpr double Pi = 3.14159265358979323846;

// A white W x H 1-bit page with black lines two pixels thick, every 40 rows, rising to the right by
// Degrees (turned counter-clockwise on the screen).
void LinedPage(TPxBitmap& B, int32_t W, int32_t H, double Degrees) {
    B.Allocate(W, H, px1g);
    B.Fill(1);
    const double slope = std::tan(Degrees * Pi / 180);
    for (int32_t y0 = 40; y0 < H - 40; y0 += 40)
        for (int32_t x = 0; x < W; ++x) {
            const int32_t y = y0 - int32_t(std::lround(slope * (x - W / 2)));
            for (int32_t t = 0; t < 2; ++t)
                if (y + t >= 0 && y + t < H) B.SetPixels_ie1g(x, y + t, false);
        }
}

TPxSkewResult Hough(TPxBitmap& B, int32_t Range, double Precision) {
    TProgressRec none;
    return _pxhoughEx(&B, none, Range, Precision);
}

TEST(PxHough, LinesAtKnownAngles) {
    struct TCase {
        double Degrees;
        int32_t Range;
        double Precision;
        double Expected;
    };
    const TCase cases[] = {
        {0, 10, 0.1, 0},       {2, 20, 1, -2},   {2, 20, 0.1, -2},     {-3, 20, 0.5, 3}, {2, 20, 0.25, -2},
        {-1.4, 20, 0.29, 1.4}, {5, 10, 0.1, -5}, {-4.9, 10, 0.1, 4.9}, {30, 90, 1, -30},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.Degrees << " degrees, range " << c.Range << ", precision " << c.Precision);
        TPxBitmap b;
        LinedPage(b, 1200, 400, c.Degrees);
        const TPxSkewResult r = Hough(b, c.Range, c.Precision);
        EXPECT_TRUE(r.Found);
        EXPECT_NEAR(r.Angle, c.Expected, 1e-9);
        TProgressRec none;
        EXPECT_EQ(_pxhough(&b, none, c.Range, c.Precision), r.Angle);
    }
}

TEST(PxHough, NothingToMeasureGivesNoResult) {
    TPxBitmap lined, blank, colour;
    LinedPage(lined, 300, 200, 1);
    blank.Allocate(300, 200, px1g);
    blank.Fill(1);
    Solid24(colour, 30, 20, Rgb(0, 0, 0));
    struct TCase {
        const char* Name;
        TPxBitmap& Page;
        int32_t Range;
        double Precision;
    };
    const TCase cases[] = {
        {"a blank page", blank, 20, 0.1},      {"range 0", lined, 0, 0.1},
        {"range above 180", lined, 181, 0.1},  {"precision truncated to 0", lined, 20, 0.05},
        {"precision above 1", lined, 20, 1.5}, {"a true-colour page", colour, 20, 0.1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TPxSkewResult r = Hough(c.Page, c.Range, c.Precision);
        EXPECT_FALSE(r.Found);
        EXPECT_EQ(r.Angle, 0);
    }
}

TEST(PxHough, ProgressFollowsTheRows) {
    TPxBitmap b;
    LinedPage(b, 200, 100, 0);
    TProgressLog log;
    TProgressRec progress;
    progress.OnProgress = log.Handler();
    _pxhoughEx(&b, progress, 10, 1);
    ASSERT_EQ(log.Reports.size(), 100u);
    EXPECT_EQ(log.Reports.front(), 0);
    EXPECT_TRUE(log.RisesTo(99));
}

// A page of "text": lines of words in black on white, each letter a "U" of 2-pixel strokes whose
// bottoms line up as text does on its baseline.
void TextPage(TPxBitmap& B, bool OneBit) {
    const int32_t w = 1000, h = 700;
    std::mt19937 rng(7);
    Solid24(B, w, h, Rgb(255, 255, 255));
    const auto ink = [&B](int32_t X, int32_t Y, int32_t W, int32_t H) {
        for (int32_t y = Y; y < Y + H; ++y)
            for (int32_t x = X; x < X + W; ++x)
                B.SetPixels_ie24RGB(x, y, Rgb(0, 0, 0));
    };
    for (int32_t y = 60; y < h - 60; y += 36)
        for (int32_t x = 60; x < w - 100;) {
            for (int32_t letters = 2 + int32_t(rng() % 7); letters > 0; --letters) {
                const int32_t lw = 6 + int32_t(rng() % 4);
                ink(x, y, 2, 12);
                ink(x + lw - 2, y, 2, 12);
                ink(x, y + 10, lw, 2);
                x += lw + 2;
            }
            x += 8 + int32_t(rng() % 10);
        }
    if (OneBit) B.ConvertToPixelFormat(px1g);
}

TEST(PxSkewDetection, FindsTheAngleATextPageWasTurnedBy) {
    struct TCase {
        double Turn;
        bool OneBit;
        int32_t ResampleWidth;
        bool EdgeDetect;
    };
    // True colour scaled without edge detection is measured black and white; it used to give 0.
    const TCase cases[] = {
        {3, false, 800, false}, {-2.5, false, 800, true}, {1.5, true, 0, false},
        {-2, true, 600, true},  {2, true, 700, false},    {-3.5, false, 0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "turned " << c.Turn << (c.OneBit ? ", 1-bit" : ", 24-bit") << ", resample width "
                     << c.ResampleWidth << ", edges " << c.EdgeDetect);
        TPxImageProc p(nullptr);
        TextPage(*p.GetPxBitmap(), c.OneBit);
        p.SetAutoUndo(false);
        p.Rotate(c.Turn, false, pxrFast, TColor(0xFFFFFF));
        bool found = false;
        const double skew = p.SkewDetection(c.ResampleWidth, 20, 0.1, c.EdgeDetect, &found);
        EXPECT_TRUE(found);
        EXPECT_NEAR(skew, -c.Turn, 0.25);
    }
}

TEST(PxSkewDetection, MeasuresWithoutChangingThePage) {
    TPxImageProc p(nullptr);
    bool found = true;
    EXPECT_EQ(p.SkewDetection(0, 20, 0.1, false, &found), 0);
    EXPECT_FALSE(found);

    TPxBitmap& b = *p.GetPxBitmap();
    LinedPage(b, 300, 200, 2);
    TPxBitmap before;
    before.AssignImage(&b);
    TProgressLog log;
    p.SetOnProgress(log.Handler());
    EXPECT_EQ(p.SkewDetection(0, 10, 1, false, &found), -2);
    EXPECT_TRUE(found);
    EXPECT_TRUE(SamePixels(b, before));
    EXPECT_EQ(p.GetUndoCount(), 0);
    EXPECT_FALSE(log.Reports.empty());
    EXPECT_LE(log.Reports.back(), 100);

    // A blank page and a range of 0 have nothing to measure (they used to report a quarter turn).
    b.Fill(1);
    EXPECT_EQ(p.SkewDetection(0, 10, 0.1, false, &found), 0);
    EXPECT_FALSE(found);
    LinedPage(b, 300, 200, 2);
    EXPECT_EQ(p.SkewDetection(0, 0, 0.1, false, &found), 0);
    EXPECT_FALSE(found);
}

} // namespace
} // namespace pximageproc_skew_test
