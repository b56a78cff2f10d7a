// Bump mapping: a round lamp over the grey relief of the picture, mixed with the picture's colours.
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_colour.h"

#include "pxrgb_fixtures.h"
#include "pxselection_testview.h"

#include <gtest/gtest.h>

#include <atomic>

namespace pximageproc_bump_test {

using namespace Pximageproc;

namespace {

// The light map at distance d (in radii) from the lamp: Trunc((1 - d) x 256), none beyond one radius,
// 255 at the lamp itself.
TEST(PxBumpMapping, FlatPictureShowsARoundSpot) {
    TPxImageProc p(nullptr);
    TPxBitmap& b = *p.GetPxBitmap();
    Solid24(b, 41, 41, Rgb(90, 90, 90));
    p.BumpMapping(20, 20, 16, 8, 0, Rgb(255, 255, 255));
    EXPECT_EQ(p.GetUndoCaptions(0), "BumpMapping");
    const struct {
        int32_t X, Y, Level;
    } cases[] = {
        {20, 20, 255},              // the lamp
        {28, 20, 128},              // half the x radius: map index 64 -> Trunc(0.5 x 256)
        {12, 20, 128},              // and on the other side
        {20, 24, 128},              // half the y radius
        {36, 20, 0},                // one radius away
        {20, 28, 0},   {40, 40, 0}, // far corner
        {0, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(b.GetPixels_ie24RGB(c.X, c.Y), Rgb(c.Level, c.Level, c.Level)) << c.X << "," << c.Y;
    // The spot is round: levels fall with the distance along both axes alike.
    for (int32_t d = 0; d < 8; ++d)
        EXPECT_EQ(b.GetPixels_ie24RGB(20 + 2 * d, 20), b.GetPixels_ie24RGB(20, 20 + d)) << d;
}

TEST(PxBumpMapping, MixAndLightColour) {
    // Mix 100 keeps the picture exactly.
    TPxImageProc p(nullptr);
    TPxBitmap& b = *p.GetPxBitmap();
    Paint24(b, 12, 9, PatternPixel);
    p.BumpMapping(6, 4, 5, 5, 100, Rgb(255, 0, 0));
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 12; ++x)
            ASSERT_EQ(b.GetPixels_ie24RGB(x, y), PatternPixel(x, y)) << x << "," << y;

    // Mix 50 on a flat picture at the lamp: Round(c x 0.5 + 255 x 0.5 x k) per channel, k the light
    // colour's share: red 50 + 127.5 = 177.5 -> 178, green 50.5 -> 50 (halves to even), blue 20.
    Solid24(b, 5, 5, Rgb(100, 101, 40));
    p.BumpMapping(2, 2, 10, 10, 50, Rgb(255, 0, 0));
    EXPECT_EQ(b.GetPixels_ie24RGB(2, 2), Rgb(178, 50, 20));
}

// With a selection the lamp's position counts from the selection's box, and only selected pixels change.
TEST(PxBumpMapping, LightIsPlacedInTheSelectionsBox) {
    TSelectionTestView view(nullptr, true);
    view.SetPicture(10, 8);
    TPxBitmap& b = view.Picture();
    Solid24(b, 10, 8, Rgb(50, 50, 50));
    for (int32_t y = 2; y < 6; ++y)
        for (int32_t x = 3; x < 8; ++x)
            view.Mask.SetPixel(x, y, 1);
    view.Selected = true;
    TPxImageProc p(nullptr);
    p.SetAttachedPxImage(&view);
    p.BumpMapping(1, 1, 3, 3, 0, Rgb(255, 255, 255));
    EXPECT_EQ(b.GetPixels_ie24RGB(4, 3), Rgb(255, 255, 255)); // box (1, 1)
    EXPECT_EQ(b.GetPixels_ie24RGB(7, 3), Rgb(0, 0, 0));       // three columns on: one radius
    EXPECT_EQ(b.GetPixels_ie24RGB(1, 1), Rgb(50, 50, 50));    // outside the selection
    EXPECT_EQ(b.GetPixels_ie24RGB(8, 3), Rgb(50, 50, 50));
}

// A zero radius leaves the picture as it is (the operation still pushes its entry); so does a picture
// that is not 24-bit (without an entry).
TEST(PxBumpMapping, ZeroRadiusOrOtherFormatChangesNothing) {
    TPxImageProc p(nullptr);
    TPxBitmap& b = *p.GetPxBitmap();
    Paint24(b, 6, 5, PatternPixel);
    p.BumpMapping(3, 3, 0, 4, 0, Rgb(255, 255, 255));
    p.BumpMapping(3, 3, 4, 0, 0, Rgb(255, 255, 255));
    EXPECT_EQ(p.GetUndoCount(), 1);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x)
            ASSERT_EQ(b.GetPixels_ie24RGB(x, y), PatternPixel(x, y));
    p.ClearAllUndo();
    b.Allocate(4, 4, px8g);
    p.BumpMapping(1, 1, 4, 4, 0, Rgb(255, 255, 255));
    EXPECT_EQ(p.GetUndoCount(), 0);
    EXPECT_EQ(b.GetPixels_ie8(1, 1), 0);
}

// A white stripe on black: beside its edges the slope is 255, far beyond the map's border, so the
// index is held at the border instead of reading outside the map: index 255 lies 127 / 128 of a radius
// from the centre (level Trunc(256 / 128) = 2), index 0 a whole radius (level 0).
TEST(PxBumpMapping, SteepSlopesAreHeldAtTheMapBorder) {
    TPxBitmap b;
    Paint24(b, 9, 3, [](int32_t x, int32_t) { return x == 4 ? Rgb(255, 255, 255) : Rgb(0, 0, 0); });
    TProgressRec progress;
    _BumpMapping(&b, 4, 1, 100, 100, 0, Rgb(255, 255, 255), 0, 0, 9, 3, progress);
    EXPECT_EQ(b.GetPixels_ie24RGB(3, 1), Rgb(2, 2, 2)); // slope +255
    EXPECT_EQ(b.GetPixels_ie24RGB(5, 1), Rgb(0, 0, 0)); // slope -255
    // The stripe itself is flat across (0 - 0) and lit at nearly full strength.
    EXPECT_EQ(b.GetPixels_ie24RGB(4, 1), Rgb(255, 255, 255));
    // Columns 1 and 7 see no slope: lit by their distance, 3 / 100 of a radius.
    EXPECT_EQ(b.GetPixels_ie24RGB(1, 1), b.GetPixels_ie24RGB(7, 1));
}

// The rectangle is clipped to the picture, the slopes look only inside it, and progress ends at 100
// once per row, stopping when the caller asks.
TEST(PxBumpMapping, RectangleProgressAndAbort) {
    TPxBitmap b;
    Solid24(b, 8, 6, Rgb(10, 20, 30));
    TProgressLog log;
    TProgressRec progress;
    progress.OnProgress = log.Handler();
    _BumpMapping(&b, 5, 3, 4, 4, 0, Rgb(255, 255, 255), 2, 1, 100, 100, progress);
    EXPECT_EQ(log.Reports.size(), 5u);
    EXPECT_TRUE(log.RisesTo(100));
    EXPECT_EQ(b.GetPixels_ie24RGB(1, 3), Rgb(10, 20, 30)); // left of the rectangle
    EXPECT_EQ(b.GetPixels_ie24RGB(5, 0), Rgb(10, 20, 30)); // above it
    EXPECT_EQ(b.GetPixels_ie24RGB(5, 3), Rgb(255, 255, 255));

    std::atomic<bool> abort{false};
    Solid24(b, 8, 6, Rgb(10, 20, 30));
    log.Reports.clear();
    progress.Aborting = &abort;
    progress.OnProgress = [&](TObject*, int32_t per) {
        log.Reports.push_back(per);
        abort = true;
    };
    _BumpMapping(&b, 5, 3, 4, 4, 0, Rgb(255, 255, 255), 0, 0, 8, 6, progress);
    EXPECT_EQ(log.Reports.size(), 1u);
    EXPECT_EQ(b.GetPixels_ie24RGB(5, 3), Rgb(10, 20, 30)); // row 3 was never reached
}

} // namespace
} // namespace pximageproc_bump_test
