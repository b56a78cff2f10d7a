// Lens and wave distortions on pictures whose pixels tell where they came from (red 10 x column, green
// 10 x row in the wave tests; red column and green row in the lens tests).
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_effects.h"

#include "pxrgb_fixtures.h"
#include "pxselection_testview.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>

namespace pximageproc_lens_test {

using namespace Pximageproc;

namespace {

TRGB Where(int32_t X, int32_t Y) {
    return Rgb(X, Y, 0);
}

bool Unchanged(TPxBitmap& B, const std::function<TRGB(int32_t, int32_t)>& Pixel) {
    for (int32_t y = 0; y < B.GetHeight(); ++y)
        for (int32_t x = 0; x < B.GetWidth(); ++x)
            if (B.GetPixels_ie24RGB(x, y) != Pixel(x, y)) return false;
    return true;
}

// Refraction 1 bends nothing, and below 1 is taken as 1; 8-bit pictures are left alone without an undo
// step.
TEST(PxLens, NoRefractionChangesNothing) {
    TPxImageProc p(nullptr);
    TPxBitmap& b = *p.GetPxBitmap();
    for (double n : {1.0, 0.5, -3.0}) {
        Paint24(b, 50, 40, Where);
        p.Lens(25, 20, 40, 30, n);
        EXPECT_TRUE(Unchanged(b, Where)) << n;
        EXPECT_EQ(p.GetUndoCaptions(0), "Lens");
    }
    p.ClearAllUndo();
    b.Allocate(50, 40, px8g);
    p.Lens(25, 20, 40, 30, 2);
    EXPECT_EQ(p.GetUndoCount(), 0);
}

// A lens reaching past the picture is cut to it: Lens(10, 10, 100, 100, 2) covers columns and rows
// 0 .. 59 (ellipse centre 30, 30); inside, a refraction above 1 magnifies: every pixel comes from
// nearer the centre than it lies, on the same side and in the same quadrant.
TEST(PxLens, CutToThePictureAndMagnifies) {
    TPxBitmap b;
    Paint24(b, 80, 80, Where);
    TProgressLog log;
    TProgressRec progress;
    progress.OnProgress = log.Handler();
    _lens(&b, 10, 10, 100, 100, 2, progress);
    // One report per column of the 60: Trunc(60 x 100 / 60.5) at the end.
    EXPECT_EQ(log.Reports.size(), 60u);
    EXPECT_TRUE(log.RisesTo(99));
    int32_t moved = 0;
    for (int32_t y = 0; y < 80; ++y)
        for (int32_t x = 0; x < 80; ++x) {
            const TRGB c = b.GetPixels_ie24RGB(x, y);
            if (x >= 60 || y >= 60) {
                ASSERT_EQ(c, Where(x, y)) << x << "," << y;
                continue;
            }
            // Distances from the lens centre (30, 30) measured at pixel centres.
            const double dx = x + 0.5 - 30, dy = y + 0.5 - 30, sx = c.r + 0.5 - 30, sy = c.g + 0.5 - 30;
            ASSERT_LE(std::fabs(sx), std::fabs(dx) + 1e-9) << x << "," << y;
            ASSERT_LE(std::fabs(sy), std::fabs(dy) + 1e-9) << x << "," << y;
            ASSERT_GE(sx * dx, 0) << x << "," << y;
            ASSERT_GE(sy * dy, 0) << x << "," << y;
            if (c != Where(x, y)) ++moved;
        }
    EXPECT_GT(moved, 1000);
    // Outside the ellipse (the corners of its box) pixels stay.
    EXPECT_EQ(b.GetPixels_ie24RGB(1, 1), Where(1, 1));
    EXPECT_EQ(b.GetPixels_ie24RGB(58, 1), Where(58, 1));
}

// With a selection mask the centre counts from the mask's box.
TEST(PxLens, CentreCountsFromTheSelectionsBox) {
    TSelectionTestView view(nullptr, true);
    view.SetPicture(40, 40);
    Paint24(view.Picture(), 40, 40, Where);
    for (int32_t y = 10; y < 30; ++y)
        for (int32_t x = 10; x < 30; ++x)
            view.Mask.SetPixel(x, y, 1);
    view.Selected = true;
    TPxImageProc p(nullptr);
    p.SetAttachedPxImage(&view);
    // Columns and rows 1 .. 18 of the box (a right edge is held inside the box), centred on 19.5 of the
    // picture.
    p.Lens(10, 10, 18, 18, 3);
    TPxBitmap& b = view.Picture();
    // Symmetric: the pixel at (20 + d) comes from as far right as (19 - d) comes from the left.
    for (int32_t d = 0; d < 9; ++d)
        EXPECT_EQ(b.GetPixels_ie24RGB(20 + d, 19).r - 20, 19 - b.GetPixels_ie24RGB(19 - d, 19).r) << d;
    EXPECT_NE(b.GetPixels_ie24RGB(26, 19), Where(26, 19));
    EXPECT_EQ(b.GetPixels_ie24RGB(5, 5), Where(5, 5));
}

TRGB Grid(int32_t X, int32_t Y) {
    return Rgb(10 * X, 10 * Y, 0);
}

TEST(PxWave, NothingToDo) {
    TPxImageProc p(nullptr);
    TPxBitmap& b = *p.GetPxBitmap();
    Paint24(b, 21, 21, Grid);
    p.Wave(0, 5, 0, false);
    EXPECT_EQ(p.GetUndoCaptions(0), "Wave");
    p.Wave(3, 0, 0, true);
    EXPECT_TRUE(Unchanged(b, Grid));
    p.ClearAllUndo();
    b.Allocate(21, 21, px8g);
    p.Wave(3, 5, 0, false);
    EXPECT_EQ(p.GetUndoCount(), 0);
}

// Where the sine is 0 (distance = wavelength, phase 0) a reflective wave takes the centre pixel and a
// plain one keeps the pixel's own place; elsewhere the plain wave shifts by m = amplitude x sine to the
// right and upward.
TEST(PxWave, RingsAndShifts) {
    const int32_t ring[][2] = {{15, 10}, {5, 10}, {10, 15}, {10, 5}, {13, 14}, {7, 6}};
    TPxBitmap b;
    Paint24(b, 21, 21,
            [](int32_t x, int32_t y) { return x == 10 && y == 10 ? Rgb(0, 0, 0) : Rgb(200, 100, 50); });
    TProgressLog log;
    TProgressRec progress;
    progress.OnProgress = log.Handler();
    _wave(&b, 2, 5, 0, true, progress);
    for (const auto& r : ring)
        EXPECT_EQ(b.GetPixels_ie24RGB(r[0], r[1]), Rgb(0, 0, 0)) << r[0] << "," << r[1];
    EXPECT_GE(b.GetPixels_ie24RGB(0, 0).r, 199); // far from the centre pixel (sine not 0)
    // One report per row, Trunc(v x 100 / 21): the last is 95.
    EXPECT_EQ(log.Reports.size(), 21u);
    EXPECT_TRUE(log.RisesTo(95));

    Paint24(b, 21, 21, Grid);
    _wave(&b, 3, 5, 0, false, progress);
    for (const auto& r : ring) {
        const TRGB c = b.GetPixels_ie24RGB(r[0], r[1]), own = Grid(r[0], r[1]);
        EXPECT_LE(std::abs(c.r - own.r), 1) << r[0] << "," << r[1];
        EXPECT_LE(std::abs(c.g - own.g), 1) << r[0] << "," << r[1];
    }
    // (12, 10): distance 2, m = 3 sin(0.4 pi) = 2.853, source column 14.853 and, counted upward from the
    // bottom, row 12.853 (image rows 8 and 7): red 140 + 0.853 x 10, green 80 - 0.853 x 10.
    EXPECT_EQ(b.GetPixels_ie24RGB(12, 10), Rgb(148, 71, 0));
}

// An abort from the progress handler leaves the picture as it was.
TEST(PxLens, AbortLeavesThePicture) {
    std::atomic<bool> abort{false};
    TProgressRec progress;
    progress.Aborting = &abort;
    progress.OnProgress = [&](TObject*, int32_t Per) {
        if (Per >= 50) abort = true;
    };
    TPxBitmap b;
    Paint24(b, 40, 40, Where);
    _lens(&b, 20, 20, 30, 30, 2, progress);
    EXPECT_TRUE(Unchanged(b, Where));
    abort = false;
    _wave(&b, 3, 5, 0, false, progress);
    EXPECT_TRUE(Unchanged(b, Where));
}

} // namespace
} // namespace pximageproc_lens_test
