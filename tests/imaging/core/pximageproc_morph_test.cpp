// Morphological filters: dilation and erosion by luminance over a square window, the neighbour's whole
// colour taken, the rectangle's edge repeated, and the component's frame around them.
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_effects.h"
#include "imaging/core/pximageproc_routines.h"

#include "pxrgb_fixtures.h"
#include "pxselection_testview.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

namespace pximageproc_morph_test {

using namespace Pximageproc;

namespace {

const TRGB Black = Rgb(0, 0, 0);
const TRGB White = Rgb(255, 255, 255);

// The white pixels of a picture as "x,y" pairs.
std::vector<std::pair<int32_t, int32_t>> WhitePixels(TPxBitmap& B) {
    std::vector<std::pair<int32_t, int32_t>> r;
    for (int32_t y = 0; y < B.GetHeight(); ++y)
        for (int32_t x = 0; x < B.GetWidth(); ++x)
            if (B.GetPixels_ie24RGB(x, y) == White) r.emplace_back(x, y);
    return r;
}

TEST(PxMorph, DilationAndErosionOfASinglePixel) {
    TPxImageProc p(nullptr);
    TPxBitmap& b = *p.GetPxBitmap();
    auto single = [&] {
        Solid24(b, 9, 9, Black);
        b.SetPixels_ie24RGB(4, 4, White);
    };
    single();
    p.Maximum(1);
    std::vector<std::pair<int32_t, int32_t>> square;
    for (int32_t y = 3; y <= 5; ++y)
        for (int32_t x = 3; x <= 5; ++x)
            square.emplace_back(x, y);
    EXPECT_EQ(WhitePixels(b), square);
    EXPECT_EQ(p.GetUndoCaptions(0), "Maximum 1");
    p.Minimum(1);
    EXPECT_EQ(WhitePixels(b), (std::vector<std::pair<int32_t, int32_t>>{{4, 4}}));
    EXPECT_EQ(p.GetUndoCaptions(0), "Minimum 1");

    // Closing keeps the pixel; opening erodes it away first, so it never comes back.
    single();
    p.Closing(1);
    EXPECT_EQ(WhitePixels(b), (std::vector<std::pair<int32_t, int32_t>>{{4, 4}}));
    single();
    p.Opening(1);
    EXPECT_TRUE(WhitePixels(b).empty());
    EXPECT_EQ(p.GetUndoCaptions(0), "Opening 1");

    // A window of 2 grows the pixel to 5 x 5.
    single();
    p.Maximum(2);
    EXPECT_EQ(WhitePixels(b).size(), 25u);
}

// Equal luminance, different colours: the neighbour met first wins, upper row before left column.
TEST(PxMorph, TiesGoToTheFirstNeighbourMet) {
    const TRGB a = Rgb(100, 0, 0), c = Rgb(0, 30, 0); // luminance 21 both
    ASSERT_EQ(_RGBToGray(a), _RGBToGray(c));
    TPxBitmap b;
    Solid24(b, 10, 10, Black);
    b.SetPixels_ie24RGB(5, 5, a); // upper, to the right
    b.SetPixels_ie24RGB(4, 6, c); // lower, to the left
    _MorphFilter(&b, 1, 0, 0, 0, 10, 10);
    const struct {
        int32_t X, Y;
        TRGB Want;
    } cases[] = {
        {5, 6, a},                // both in the window: a's row comes first
        {4, 5, a},                // both: same reasoning
        {3, 6, c},                // only c in reach
        {4, 7, c},     {6, 4, a}, // only a
        {8, 8, Black},
    };
    for (const auto& k : cases)
        EXPECT_EQ(b.GetPixels_ie24RGB(k.X, k.Y), k.Want) << k.X << "," << k.Y;

    // In one row the left one wins.
    Solid24(b, 10, 10, Black);
    b.SetPixels_ie24RGB(4, 5, c);
    b.SetPixels_ie24RGB(5, 5, a);
    _MorphFilter(&b, 1, 0, 0, 0, 10, 10);
    EXPECT_EQ(b.GetPixels_ie24RGB(5, 4), c);
    EXPECT_EQ(b.GetPixels_ie24RGB(6, 4), a);
}

// The window stops at the rectangle: pixels outside neither feed it nor change, and its edge pixels
// repeat outward.
TEST(PxMorph, WindowIsHeldToTheRectangle) {
    TPxBitmap b;
    Solid24(b, 12, 12, Rgb(50, 50, 50));
    b.SetPixels_ie24RGB(2, 5, White); // just left of the rectangle
    _MorphFilter(&b, 2, 0, 3, 3, 9, 9);
    EXPECT_EQ(b.GetPixels_ie24RGB(3, 5), Rgb(50, 50, 50));
    EXPECT_EQ(b.GetPixels_ie24RGB(2, 5), White);

    Solid24(b, 12, 12, Rgb(50, 50, 50));
    b.SetPixels_ie24RGB(3, 8, Rgb(0, 0, 9)); // darkest, in the rectangle's bottom-left corner
    _MorphFilter(&b, 2, 1, 3, 3, 9, 9);
    // Columns 3 .. 5 and rows 6 .. 8 reach it; column 6 and row 5 do not.
    EXPECT_EQ(b.GetPixels_ie24RGB(5, 8), Rgb(0, 0, 9));
    EXPECT_EQ(b.GetPixels_ie24RGB(3, 6), Rgb(0, 0, 9));
    EXPECT_EQ(b.GetPixels_ie24RGB(6, 8), Rgb(50, 50, 50));
    EXPECT_EQ(b.GetPixels_ie24RGB(3, 5), Rgb(50, 50, 50));
    EXPECT_EQ(b.GetPixels_ie24RGB(2, 8), Rgb(50, 50, 50)); // outside: unchanged
    EXPECT_EQ(b.GetPixels_ie24RGB(3, 9), Rgb(50, 50, 50));
}

// Against the window search as written out (every neighbour, strictly better replaces), on pictures
// with few luminance levels so that ties are everywhere. Seed printed with the failure.
TEST(PxMorph, MatchesTheFullWindowSearch) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        std::mt19937 rng(seed);
        const TRGB palette[] = {Rgb(0, 0, 0),       Rgb(100, 0, 0),     Rgb(0, 30, 0), Rgb(0, 0, 255),
                                Rgb(200, 200, 200), Rgb(255, 255, 255), Rgb(3, 0, 0)};
        TPxBitmap b;
        Paint24(b, 23, 17, [&](int32_t, int32_t) { return palette[rng() % 7]; });
        for (int32_t op = 0; op < 2; ++op)
            for (int32_t k = 1; k <= 3; ++k) {
                TPxBitmap src;
                src.Assign(&b);
                const int32_t x1 = 2, y1 = 1, x2 = 20, y2 = 16, W = x2 - x1, H = y2 - y1;
                TPxBitmap out;
                out.Assign(&b);
                _MorphFilter(&out, k, op, x1, y1, x2, y2);
                for (int32_t r = 0; r < H; ++r)
                    for (int32_t c = 0; c < W; ++c) {
                        int32_t best = op == 0 ? 0 : 255;
                        TRGB colour = src.GetPixels_ie24RGB(x1 + c, y1 + r);
                        for (int32_t dy = -k; dy <= k; ++dy)
                            for (int32_t dx = -k; dx <= k; ++dx) {
                                const TRGB n = src.GetPixels_ie24RGB(x1 + std::clamp(c + dx, 0, W - 1),
                                                                     y1 + std::clamp(r + dy, 0, H - 1));
                                const int32_t l = _RGBToGray(n);
                                if (op == 0 ? l > best : l < best) {
                                    best = l;
                                    colour = n;
                                }
                            }
                        ASSERT_EQ(out.GetPixels_ie24RGB(x1 + c, y1 + r), colour)
                            << "seed " << seed << " op " << op << " k " << k << " at " << c << "," << r;
                    }
            }
    }
}

// A window far larger than the picture (up to the largest size a caller can pass) finishes and gives
// what a window just covering the picture gives.
TEST(PxMorph, AWindowLargerThanThePictureActsAsOneCoveringIt) {
    std::mt19937 rng(7);
    TPxBitmap b;
    Paint24(b, 5, 4, [&](int32_t, int32_t) { return Rgb(uint8_t(rng()), uint8_t(rng()), uint8_t(rng())); });
    for (int32_t op = 0; op < 4; ++op)
        for (int32_t k : {100000, INT32_MAX}) {
            TPxBitmap covering, large;
            covering.Assign(&b);
            large.Assign(&b);
            _MorphFilter(&covering, 5, op, 0, 0, 5, 4);
            _MorphFilter(&large, k, op, 0, 0, 5, 4);
            for (int32_t y = 0; y < 4; ++y)
                for (int32_t x = 0; x < 5; ++x)
                    ASSERT_EQ(large.GetPixels_ie24RGB(x, y), covering.GetPixels_ie24RGB(x, y))
                        << "op " << op << " k " << k << " at " << x << "," << y;
        }
}

// Window 0, other operation codes and other pixel formats change nothing; the component still saves
// its undo step and updates.
TEST(PxMorph, NothingToDo) {
    TSelectionTestView view(nullptr, true);
    view.SetPicture(8, 6);
    TPxImageProc p(nullptr);
    p.SetAttachedPxImage(&view);
    p.Opening(0);
    p.Closing(0);
    EXPECT_EQ(p.GetUndoCount(), 1); // one entry is kept by default
    EXPECT_EQ(p.GetUndoCaptions(0), "Closing 0");
    EXPECT_EQ(view.Updates, 2);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x)
            ASSERT_EQ(view.Picture().GetPixels_ie24RGB(x, y), PatternRGB(x, y));
    TPxBitmap b;
    Paint24(b, 8, 6, PatternPixel);
    _MorphFilter(&b, 1, 4, 0, 0, 8, 6);
    _MorphFilter(&b, 1, -1, 0, 0, 8, 6);
    _MorphFilter(&b, 1, 0, 5, 0, 5, 6); // empty rectangle
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x)
            ASSERT_EQ(b.GetPixels_ie24RGB(x, y), PatternPixel(x, y));

    view.Picture().Allocate(8, 6, px8g);
    view.Picture().SetPixels_ie8(3, 3, 200);
    p.Maximum(1);
    EXPECT_EQ(p.GetUndoCaptions(0), "Maximum 1");
    EXPECT_EQ(view.Picture().GetPixels_ie8(3, 2), 0);
}

// With a selection mask only the selected pixels change, and the window reads the mask's box only.
TEST(PxMorph, SelectionMask) {
    TSelectionTestView view(nullptr, true);
    view.SetPicture(10, 10);
    TPxBitmap& b = view.Picture();
    Solid24(b, 10, 10, Black);
    b.SetPixels_ie24RGB(5, 5, White);
    b.SetPixels_ie24RGB(1, 1, White); // outside the box: does not spread
    for (int32_t y = 3; y < 8; ++y)
        for (int32_t x = 3; x < 8; ++x)
            if (x != 6 || y != 6) view.Mask.SetPixel(x, y, 1);
    view.Selected = true;
    TPxImageProc p(nullptr);
    p.SetAttachedPxImage(&view);
    p.Maximum(1);
    EXPECT_EQ(b.GetPixels_ie24RGB(4, 4), White);
    EXPECT_EQ(b.GetPixels_ie24RGB(6, 5), White);
    EXPECT_EQ(b.GetPixels_ie24RGB(6, 6), Black); // not selected
    EXPECT_EQ(b.GetPixels_ie24RGB(3, 3), Black); // 1, 1 lies outside the box
    EXPECT_EQ(b.GetPixels_ie24RGB(2, 2), Black);
}

// Reports after each row, rising and never above 100 (an unclamped report would reach 105 on 10 rows).
TEST(PxMorph, ProgressNeverAbove100) {
    for (int32_t op : {0, 3}) {
        for (int32_t h : {1, 10}) {
            TPxBitmap b;
            Paint24(b, 6, h, PatternPixel);
            TProgressLog log;
            _MorphFilter(&b, 1, op, 0, 0, 6, h, log.Handler(), nullptr);
            EXPECT_EQ(log.Reports.size(), size_t(op == 0 ? h : 2 * h)) << op << " " << h;
            EXPECT_TRUE(log.RisesTo(100)) << op << " " << h;
        }
    }
    // Ten rows, one pass: Trunc(r x 100 / 9.5) = 10, 21, 31, ... 94, then 100 in place of 105.
    TPxBitmap b;
    Paint24(b, 6, 10, PatternPixel);
    TProgressLog log;
    _MorphFilter(&b, 1, 1, 0, 0, 6, 10, log.Handler(), nullptr);
    EXPECT_EQ(log.Reports, (std::vector<int32_t>{10, 21, 31, 42, 52, 63, 73, 84, 94, 100}));
}

} // namespace
} // namespace pximageproc_morph_test
