// Regions of small metafiles that once took seconds to minutes and hundreds of megabytes to draw (a
// clip path of thousands of thin triangles, a clip path of curves that flatten into millions of points, a
// hundred fills, paints or inversions of a grid of thousands of rectangles, frames of such a grid) are drawn
// right, or stopped with the reason, at a cost in the drawing layer's steps and in bytes allocated that the
// picture bounds: each region operation and each rectangle filled is charged before it is done, a clip the
// drawing cannot afford is not begun, a fill walks its region once, and a frame is made of the region read in
// its moved places, not of moved copies. The files are those of the measuring tool, on pictures of a few
// hundred pixels to keep the test quick.
#include "tests/platform/gui/metafile_costcases.h"
#include "tests/platform/gui/metafile_worktable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace metafile_regionwork_test {

using namespace Mfcost;

TColor At(TBitmap& B, int X, int Y) {
    return B.GetCanvas()->GetPixel(X, Y);
}

using TRects = std::vector<std::array<int, 4>>;

// Whether the grid of Stripes + Stripes stripes on a picture of Side pixels is of the colour, and the
// rest white, along the second row (which crosses every column stripe) and the second column.
bool GridOf(TBitmap& B, int Side, int Stripes, TColor C) {
    const TRects columns = Mfclip::Stripes(Side, Stripes, true), rows = Mfclip::Stripes(Side, Stripes, false);
    const auto in = [](const TRects& Of, int V, bool X) {
        return std::any_of(Of.begin(), Of.end(),
                           [&](const auto& Q) { return X ? Q[0] <= V && V < Q[2] : Q[1] <= V && V < Q[3]; });
    };
    for (int x = 0; x < Side; ++x)
        if (At(B, x, 1) != (in(columns, x, true) ? C : clWhite)) return false;
    for (int y = 0; y < Side; ++y)
        if (At(B, 1, y) != (in(rows, y, false) ? C : clWhite)) return false;
    return true;
}

// Whether a rectangle over the whole picture of Side pixels, outlined in black, was filled red in the
// upper half and left white in the lower half: every eighth row but the middle one, inside the outline.
bool UpperHalfRed(TBitmap& B, int Side) {
    for (int y = Side / 8; y < Side; y += Side / 8)
        for (int x = 1; x < Side - 1; ++x)
            if (y != Side / 2 && At(B, x, y) != (y < Side / 2 ? clRed : clWhite)) return false;
    return true;
}

std::vector<Mfwork::TCase> Cases() {
    // A grid of 128 + 128 stripes on 400 pixels: 16,512 rectangles made of 256.
    const int s = 400, stripes = 128, clip = 500, full = 2800;
    return {
        // Every row crosses all the triangles' edges: the clip's region costs more than the picture may
        // take (a picture of the size the image library draws at most, whose path may hold that many
        // points), and is not begun.
        {"a clip path of 100,000 thin triangles, then a rectangle through it", TriangleClipPath(full, 100000),
         Gdi::WorkSpentReason, [=](TBitmap& B) { return At(B, full / 2, full / 2) == clWhite; }, 300, 10, 16},
        {"a clip path of 2,000 thin triangles filled by the winding rule, then a rectangle through it",
         TriangleClipPath(clip, 2000, true), nullptr,
         [=](TBitmap& B) {
             return At(B, clip / 2, clip / 2) == clRed && At(B, clip - 1, clip - 1) == clWhite;
         },
         128, 16, 32},
        // Each fill costs its region's rectangles twice (made of the record's, then walked) and each of
        // their rows: the drawing stops at its budget, about half way (its steps within the budget).
        {"200 fills of a region of 128 + 128 stripes", StripeRegionRecords(s, stripes, 200, EMR_FILLRGN),
         Gdi::WorkSpentReason, [=](TBitmap& B) { return GridOf(B, s, stripes, clBlue); }, 512, 10, 600},
        {"200 paints of a region of 128 + 128 stripes", StripeRegionRecords(s, stripes, 200, EMR_PAINTRGN),
         Gdi::WorkSpentReason, [=](TBitmap& B) { return GridOf(B, s, stripes, clBlue); }, 512, 10, 600},
        {"51 inversions of a region of 128 + 128 stripes", StripeRegionRecords(s, stripes, 51, EMR_INVERTRGN),
         nullptr, [=](TBitmap& B) { return GridOf(B, s, stripes, clBlack); }, 300, 10, 300},
        // A frame two pixels wide of stripes a pixel wide is all of them.
        {"a frame of a region of 128 + 128 stripes", StripeRegionRecords(s, stripes, 1, EMR_FRAMERGN),
         nullptr, [=](TBitmap& B) { return GridOf(B, s, stripes, clBlue); }, 20, 10, 32},
        {"20 frames of a region of 128 + 128 stripes", StripeRegionRecords(s, stripes, 20, EMR_FRAMERGN),
         nullptr, [=](TBitmap& B) { return GridOf(B, s, stripes, clBlue); }, 300, 10, 320},
        // A clip path's curves are flattened a curve at a time and their points counted as they come: a
        // path whose curves would give more points than the clip may have stops there, holding no more
        // than that (flattened whole, the 160,000 curves' 25 million points held 550 MB).
        {"a clip path of one Bézier record of 160,000 curves looping far above the picture, then a rectangle "
         "through it",
         CurveClipPath(full, 160000), "it makes a clip of a path of more than",
         [=](TBitmap& B) { return At(B, full / 2, full / 4) == clWhite; }, 16, 8, 32},
        // Each figure is cut to the picture once it is made, the points of them all counted: the eight
        // figures' 128,000 points pass the bound (65,536 at this size) in the fifth.
        {"a clip path of 2,000 curves looping far above the picture in eight figures, then a rectangle "
         "through it",
         CurveClipPath(s, 2000, 8), "it makes a clip of a path of more than",
         [=](TBitmap& B) { return At(B, s / 2, s / 4) == clWhite; }, 40, 4, 128},
        // Its 12,800 points make the clip: the loops all turn the same way and cover the upper half.
        {"a clip path of 200 curves looping far above the picture in four figures, filled by the winding "
         "rule, then a rectangle through it",
         CurveClipPath(s, 200, 4, true), nullptr, [=](TBitmap& B) { return UpperHalfRed(B, s); }, 24, 8, 32},
    };
}

// In a process of this program started afresh for the test, under a memory cap: the processor-time cap
// is only a far guard against a drawing that never ends.
TEST(MetafileRegionWork, RegionsCostWhatThePictureBounds) {
    PX_EXPECT_IN_FRESH_PROCESS(256 * Pxlimits::MB, Pxlimits::CpuGuardSeconds,
                               [] { return Mfwork::CheckCases(Cases()); });
}

} // namespace metafile_regionwork_test
