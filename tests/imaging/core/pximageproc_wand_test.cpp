// The magic wand: the outline polygon, the connected area and the global area in a selection mask.
#include "imaging/core/pximageproc_wand.h"

#include "pxrgb_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace pximageproc_wand_test {

using namespace Pximageproc;

namespace {

// The two colours differ by 50 in red, 220 in green and 210 in blue. The small tolerances used
// below, 0 to 10, stay under the gap in every channel, while 255 is above all three.
const TRGB Ink = Rgb(200, 30, 30);
const TRGB Paper = Rgb(250, 250, 240);

// A px24RGB picture drawn as text: '#' ink, '.' paper, digits ink lightened by that many levels.
void Draw(TPxBitmap& B, const std::vector<std::string>& P) {
    // The first row sets the width, so P needs at least one row and no later row may be shorter
    // than the first.
    Paint24(B, int32_t(P[0].size()), int32_t(P.size()), [&](int32_t x, int32_t y) {
        const char c = P[size_t(y)][size_t(x)];
        if (c == '.') return Paper;
        // Only red changes, so a digit is its distance from ink in levels: '5' gives red 205 with
        // green and blue still 30.
        const int32_t d = c == '#' ? 0 : c - '0';
        return Rgb(Ink.r + d, Ink.g, Ink.b);
    });
}

// Turns a mask back into the text form the pictures use, any nonzero pixel becoming '#', so that a
// failed comparison prints readable rows.
std::vector<std::string> MaskPicture(const TPxMask& M) {
    std::vector<std::string> p(size_t(M.GetHeight()), std::string(size_t(M.GetWidth()), '.'));
    for (int32_t y = 0; y < M.GetHeight(); ++y)
        for (int32_t x = 0; x < M.GetWidth(); ++x)
            if (M.GetPixel(x, y) != 0) p[size_t(y)][size_t(x)] = '#';
    return p;
}

std::vector<TPoint> Rectangle(int32_t X, int32_t Y, int32_t W, int32_t H) {
    // Points are pixel edges, not pixel centres, so the far side is X + W. The walk goes right,
    // down, left and up, with the three later corners doubled and the start repeated at the end: a
    // single pixel at (5, 7) gives (5,7), (6,7) twice, (6,8) twice, (5,8) twice, (5,7).
    return {{X, Y}, {X + W, Y}, {X + W, Y}, {X + W, Y + H}, {X + W, Y + H}, {X, Y + H}, {X, Y + H}, {X, Y}};
}

TEST(PxMagicWand, OutlinePolygonsOfSmallAreas) {
    struct TCase {
        const char* Name;
        std::vector<std::string> Picture;
        int32_t X, Y;
        bool MaxFilter;
        std::vector<TPoint> Expected;
    };
    std::vector<std::string> single(12, std::string(10, '.'));
    single[7][5] = '#';
    std::vector<std::string> square = single;
    // Rows come first in the index, so this fills x 5 to 6 and y 7 to 8. The case seeds it at its
    // bottom right pixel, yet expects the outline to start at the top left corner.
    square[7][6] = square[8][5] = square[8][6] = '#';
    // A 3 x 3 ring: the hole does not show in the outline.
    std::vector<std::string> ring = {"......", ".###..", ".#.#..", ".###..", "......"};
    // A 3 x 3 area with a gap at its centre only reachable through the max filter's closing.
    const std::vector<TCase> cases = {
        {"single pixel", single, 5, 7, false, Rectangle(5, 7, 1, 1)},
        {"2 x 2 square", square, 6, 8, false, Rectangle(5, 7, 2, 2)},
        {"ring", ring, 1, 1, false, Rectangle(1, 1, 3, 3)},
        {"ring, max filter", ring, 3, 2, true, Rectangle(1, 1, 3, 3)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPxBitmap b;
        Draw(b, c.Picture);
        EXPECT_EQ(_MakeMagicWandPoints(&b, c.X, c.Y, c.MaxFilter, 0), c.Expected);
    }
}

TEST(PxMagicWand, OutlineOfAnLShape) {
    TPxBitmap b;
    Draw(b, {".....", ".#...", ".#...", ".##..", "....."});
    // Corners on pixel edges, each new direction's first point doubled as the walk records them.
    const std::vector<TPoint> points = _MakeMagicWandPoints(&b, 1, 1, false, 0);
    // Stops the test here on an empty result, because front() and back() need at least one point.
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(points.front(), (TPoint{1, 1}));
    EXPECT_EQ(points.back(), (TPoint{1, 1}));
    // Every vertex lies on the L's outline: x in 1 .. 3, y in 1 .. 4, and the notch at (2, 3).
    for (const TPoint& p : points) {
        EXPECT_TRUE(p.X >= 1 && p.X <= 3 && p.Y >= 1 && p.Y <= 4) << p.X << "," << p.Y;
        // The edge x = 3 belongs only to the foot of the L, the pixel row y = 3, so points on it
        // may have y 3 or 4 but nothing higher up.
        EXPECT_FALSE(p.X == 3 && p.Y < 3) << p.X << "," << p.Y;
    }
    // The range checks above would also accept a polygon that cuts straight across the inner
    // corner; requiring (2, 3) rules that out.
    EXPECT_NE(std::find(points.begin(), points.end(), TPoint{2, 3}), points.end());
}

TEST(PxMagicWand, SeedsOutsideOrOtherFormatsGiveNothing) {
    TPxBitmap b;
    Draw(b, {"###", "###"});
    // The picture is 3 by 2, so these seeds lie just one pixel past the right, top and, further
    // down, bottom edges.
    EXPECT_TRUE(_MakeMagicWandPoints(&b, 3, 0, false, 0).empty());
    EXPECT_TRUE(_MakeMagicWandPoints(&b, 0, -1, false, 0).empty());
    TPxMask m;
    m.AllocateBits(3, 2, 1);
    _MakeMagicWandPointsEx(&b, 0, 2, false, 0, &m);
    EXPECT_TRUE(m.IsEmpty());
    // Here the seed is inside and the tolerance is the widest, which leaves the pixel format as
    // the only reason to select nothing.
    b.Allocate(3, 2, px1g);
    EXPECT_TRUE(_MakeMagicWandPoints(&b, 0, 0, false, 255).empty());
    _MakeMagicWandPointsEx(&b, 0, 0, false, 255, &m);
    _MakeMagicWandPointsEx2(&b, 0, 0, 255, &m);
    EXPECT_TRUE(m.IsEmpty());
}

TEST(PxMagicWand, MaskFormsSelectConnectedOrSimilarPixels) {
    // Ink with shades 2 and 5; a corner-joined patch and a distant patch.
    const std::vector<std::string> picture = {
        "##2.....#", "#5#......", "###......", "...#.....", ".........", "......#..",
    };
    struct TCase {
        const char* Name;
        int32_t Mode; // 0 connected, 1 connected with max filter, 2 global
        // The limit is inclusive: shade 5 is taken at tolerance 5, and shade 2 at tolerance 2
        // while shade 5 is left out.
        int32_t Tolerance;
        std::vector<std::string> Expected;
    };
    const std::vector<TCase> cases = {
        {"tolerance 0 stops at the shades and at corners",
         0,
         0,
         {"##.......", "#.#......", "###......", ".........", ".........", "........."}},
        {"tolerance 5 takes the shades",
         0,
         5,
         {"###......", "###......", "###......", ".........", ".........", "........."}},
        {"max filter grows by one pixel, clipped to the picture",
         1,
         5,
         {"####.....", "####.....", "####.....", "####.....", ".........", "........."}},
        {"global takes every similar pixel",
         2,
         2,
         {"###.....#", "#.#......", "###......", "...#.....", ".........", "......#.."}},
        {"global with tolerance 255 takes everything", 2, 255, std::vector<std::string>(6, "#########")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPxBitmap b;
        Draw(b, picture);
        TPxMask m;
        // Each case gets its own mask because the calls leave pixels that are already set, and a
        // shared one would carry a selection into the next case.
        m.AllocateBits(9, 6, 1);
        if (c.Mode == 2)
            _MakeMagicWandPointsEx2(&b, 0, 0, c.Tolerance, &m);
        else
            _MakeMagicWandPointsEx(&b, 0, 0, c.Mode == 1, c.Tolerance, &m);
        EXPECT_EQ(MaskPicture(m), c.Expected);
    }
}

TEST(PxMagicWand, MaskFormNeverClearsAndKeepsHoles) {
    TPxBitmap b;
    Draw(b, {"......", ".###..", ".#.#..", ".###..", "......"});
    TPxMask m;
    m.AllocateBits(6, 5, 1);
    // This pixel is paper and away from the ring, so the call would not select it itself; it must
    // simply survive.
    m.SetPixel(5, 4, 1);
    _MakeMagicWandPointsEx(&b, 1, 1, false, 0, &m);
    EXPECT_EQ(MaskPicture(m), (std::vector<std::string>{"......", ".###..", ".#.#..", ".###..", ".....#"}));
}

// The connected area against a plain breadth-first flood fill on random two-colour pictures.
TEST(PxMagicWand, ConnectedAreaMatchesAFloodFill) {
    // A fixed seed repeats the same pictures on every run, and the trace names the round that
    // failed.
    const uint32_t seed = 52;
    std::mt19937 rng(seed);
    for (int32_t round = 0; round < 20; ++round) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << " round " << round);
        const int32_t w = 5 + int32_t(rng() % 60), h = 5 + int32_t(rng() % 40);
        std::vector<std::string> p(size_t(h), std::string(size_t(w), '.'));
        for (auto& row : p)
            for (char& c : row)
                c = rng() % 100 < 55 ? '#' : '.';
        TPxBitmap b;
        Draw(b, p);
        // The start may fall on paper as well as ink. The fill follows whichever colour is there,
        // so '#' in expected means selected, not ink.
        const int32_t sx = int32_t(rng() % uint32_t(w)), sy = int32_t(rng() % uint32_t(h));
        std::vector<std::string> expected(size_t(h), std::string(size_t(w), '.'));
        std::deque<TPoint> queue{{sx, sy}};
        // Pixels are marked when queued, not when taken out, so none is queued twice and the loop
        // ends.
        expected[size_t(sy)][size_t(sx)] = '#';
        while (!queue.empty()) {
            const TPoint q = queue.front();
            queue.pop_front();
            // Only the four side neighbours count; pixels that meet at a corner are not connected.
            const TPoint around[] = {{q.X + 1, q.Y}, {q.X - 1, q.Y}, {q.X, q.Y + 1}, {q.X, q.Y - 1}};
            for (const TPoint& n : around)
                if (n.X >= 0 && n.Y >= 0 && n.X < w && n.Y < h && expected[size_t(n.Y)][size_t(n.X)] == '.' &&
                    p[size_t(n.Y)][size_t(n.X)] == p[size_t(sy)][size_t(sx)]) {
                    expected[size_t(n.Y)][size_t(n.X)] = '#';
                    queue.push_back(n);
                }
        }
        TPxMask m;
        m.AllocateBits(w, h, 1);
        // Tolerance 10 is below the red gap of 50, so the two colours stay apart and the
        // comparison by character in the fill above remains valid.
        _MakeMagicWandPointsEx(&b, sx, sy, false, 10, &m);
        ASSERT_EQ(MaskPicture(m), expected);
    }
}

} // namespace
} // namespace pximageproc_wand_test
