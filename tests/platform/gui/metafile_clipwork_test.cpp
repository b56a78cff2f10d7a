// Flood fills and clips of small metafiles that once took minutes and gigabytes to draw (flood fills of
// the whole picture, a flood fill under a grid clip, a pixel and ellipses under clips of thousands of
// squares, a clip path of a long zigzag, a thousand saved states each holding a moved copy of a large
// clip) are drawn right, or stopped with the reason, at a cost in the drawing layer's steps and in bytes
// allocated that the picture bounds: the steps a few passes over the picture for each fill (within the
// picture's work budget), the bytes a few copies of the largest region the picture allows. The files
// are those of the metafile benchmark, on pictures of a few hundred pixels to keep the test quick.
#include "platform/gui/gdiwork.h"
#include "platform/gui/metafile.h"
#include "platform/gui/testsupport.h"
#include "tests/imaging/core/pxlimits.h"
#include "tests/platform/gui/metafile_clipcases.h"
#include "tests/platform/gui/metafile_worktable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace metafile_clipwork_test {

using namespace Mfclip;

TColor At(TBitmap& B, int X, int Y) {
    return B.GetCanvas()->GetPixel(X, Y);
}

// Whether each of the points is of the colour.
bool All(TBitmap& B, TColor C, std::initializer_list<std::pair<int, int>> Points) {
    return std::all_of(Points.begin(), Points.end(), [&](auto P) { return At(B, P.first, P.second) == C; });
}

// Red where the checkerboard of Stripes stripes on a picture of Side pixels lets the ellipse through,
// white where it does not, along the middle row.
bool CheckerRed(TBitmap& B, int Side, int Stripes) {
    const int pitch = Side / Stripes, width = std::max(1, pitch / 2), y = Side / 2 + width / 2;
    for (int x = Side / 4; x < 3 * Side / 4; ++x) {
        const bool inRow = (y % pitch) < width, inColumn = (x % pitch) < width;
        if (At(B, x, y) != (inRow != inColumn ? clRed : clWhite)) return false;
    }
    return true;
}

constexpr const char* TooManyRects = "it makes a region of more than";

std::vector<Mfwork::TCase> Cases() {
    const int s = 400, big = 1000;
    return {
        {"ten flood fills of the whole picture", FloodFills(s, 10), nullptr,
         [=](TBitmap& B) {
             return All(B, clRed, {{0, 0}, {s - 1, s - 1}, {s / 2, s / 3}});
         },
         10 * 4, 1, 4},
        {"a hundred flood fills of the whole picture", FloodFills(s, 100), nullptr,
         [=](TBitmap& B) {
             return All(B, clRed, {{0, 0}, {s - 1, s - 1}});
         },
         100 * 4, 1, 16},
        // The grid's cells are four pixels wide: a run searched for every few pixels.
        {"a flood fill under a grid clip of 50 + 50 stripes", GridFloodFill(s), nullptr,
         [=](TBitmap& B) {
             // Stripes of 4 pixels every 8.
             return All(B, clRed, {{1, 1}, {s - 6, s - 3}, {s / 2, 2}}) &&
                    All(B, clWhite, {{5, 5}, {s - 3, s - 3}});
         },
         16, 4, 8},
        {"a clip of 400 row stripes exclusive-or'ed with 400 column stripes, then a pixel",
         StripesXorPixel(800, 400), TooManyRects, [](TBitmap& B) { return At(B, 1, 0) == clWhite; }, 4, 8,
         16},
        {"a clip of 100 row stripes exclusive-or'ed with 100 column stripes, then a pixel in it and one out",
         StripesXorPixel(800, 100, 4, 0), nullptr,
         [](TBitmap& B) { return At(B, 4, 0) == clLime && At(B, 1, 0) == clWhite; }, 4, 4, 8},
        {"a checkerboard clip of two 200-stripe regions, then 10 ellipses", CheckerEllipses(big, 10), nullptr,
         [=](TBitmap& B) { return CheckerRed(B, big, 200); }, 10 * 2 + 8, 8, 64},
        {"a checkerboard clip of two 200-stripe regions, then 100 ellipses", CheckerEllipses(big, 100),
         nullptr, [=](TBitmap& B) { return CheckerRed(B, big, 200); }, 100 * 2 + 8, 8, 256},
        // The path's edges cost each row they cross, as a fill's do, charged before the clip is made: the
        // zigzag's 2,000 edges cross all 400 rows, about 40 steps a pixel.
        {"a clip path of one 2,000-point zigzag, then an ellipse", ZigzagClipEllipse(s, 2000), TooManyRects,
         [=](TBitmap& B) { return At(B, s / 2, s / 2) == clWhite; }, 64, 16, 32},
        {"a clip path of one 100-point zigzag, then an ellipse", ZigzagClipEllipse(s, 100), nullptr,
         [=](TBitmap& B) {
             // The zigzag's edges cross the middle row every 4 pixels: it is red and white by turns.
             int changes = 0;
             for (int x = s / 4; x < 3 * s / 4; ++x)
                 changes += At(B, x, s / 2) != At(B, x - 1, s / 2);
             return changes >= s / 10;
         },
         16, 12, 24},
        // A clip's edges are held while its region is made: a path of more points than the region may
        // have rectangles is not made a clip. (The path's 70,000 points, 560 kB of the file, are held
        // while it is recorded, a few dozen bytes each.)
        {"a clip path of one 70,000-point polygon about a circle, then an ellipse",
         CircleClipEllipse(s, 70000), "it makes a clip of a path of more than",
         [=](TBitmap& B) { return At(B, s / 2, s / 2) == clWhite; }, 8, 64, 96},
        {"a clip path of one 2,000-point polygon about a circle, then an ellipse", CircleClipEllipse(s, 2000),
         nullptr, [=](TBitmap& B) { return At(B, s / 2, s / 2) == clRed && At(B, 2, 2) == clWhite; }, 8, 16,
         32},
        {"a clip of one-pixel squares, then 1,100 saved states with the clip moved",
         SavedOffsetClips(s, s / 2, 1100), TooManyRects,
         [=](TBitmap& B) { return At(B, s / 2, s / 2) == clWhite; }, 8, 16, 32},
        {"a clip of two-pixel squares, then 1,100 saved states with the clip moved",
         SavedOffsetClips(s, s / 4, 1100), nullptr,
         [=](TBitmap& B) {
             // The clip is back where it began: the ellipse shows through its squares.
             const int y = s / 2 + 1;
             return All(B, clRed, {{s / 2 + 2, y}, {s / 2 + 6, y}}) &&
                    All(B, clWhite, {{s / 2, y}, {s / 2 + 4, y}});
         },
         // Each row of the ellipse finds its band of the clip's 20,000 squares by a search of them.
         5, 12, 32},
        // Clips used again and again: each use costs its rectangles (the drawing stops at its budget;
        // each use's copy is let go after it), each saved clip holds its own (they may hold two
        // regions' worth in all), and each flood fill its search.
        {"a clip of two-pixel squares moved and drawn through 20,000 times", MovedClipPixels(s, s / 4, 20000),
         Gdi::WorkSpentReason, [](TBitmap& B) { return At(B, 6, 5) == clLime; }, 1024, 12, 1024},
        {"a clip of two-pixel squares, then 1,024 saved states each cutting it anew",
         SavedCutClips(s, s / 4, 1024), "it saves clips of more than",
         [=](TBitmap& B) { return At(B, s / 2, s / 2) == clWhite; }, 16, 16, 32},
        {"a grid clip of 50 + 50 stripes, then 2,000 flood fills of it", GridFloodFills(s, 2000),
         Gdi::WorkSpentReason,
         [=](TBitmap& B) {
             return All(B, clRed, {{1, 1}, {s - 6, s - 3}});
         },
         1024, 4, 256},
    };
}

// In a process of this program started afresh for the test, under a memory cap (what the drawings
// once took is gigabytes): the processor-time cap is only a far guard against a drawing that never
// ends.
TEST(MetafileClipWork, FloodFillsAndClipsCostWhatThePictureBounds) {
    PX_EXPECT_IN_FRESH_PROCESS(256 * Pxlimits::MB, Pxlimits::CpuGuardSeconds,
                               [] { return Mfwork::CheckCases(Cases()); });
}

} // namespace metafile_clipwork_test
