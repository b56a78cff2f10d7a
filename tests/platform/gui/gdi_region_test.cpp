// Regions built, combined, framed and walked in one pass over their bands (gdiregion.h) hold the pixels
// Qt's own region operations give, in well-formed bands, on random rectangles, regions and polygons
// under both fill rules; they cost their rectangles, not the square of them; a region larger than the
// drawing under way allows is not made, nor one of polygons whose edges cross more rows than it can
// afford: the drawing stops, saying so; and a region is filled, painted and inverted where it meets the
// clip, whatever rectangles either has.
#include "platform/gui/gdi_private.h"
#include "platform/gui/gdiregion.h"
#include "platform/gui/gdiwork.h"
#include "tests/platform/gui/gdi_testutil.h"
#include "tests/support/alloccount.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace gdi_region_test {

using Gdi::TSpan;

// Random rectangles inside Side x Side, a few of them empty.
std::vector<QRect> RandomRects(std::mt19937& Rng, int Count, int Side) {
    std::vector<QRect> out;
    for (int i = 0; i < Count; ++i) {
        const int x = int(Rng() % uint32_t(Side)), y = int(Rng() % uint32_t(Side));
        out.emplace_back(x, y, int(Rng() % uint32_t(Side / 2)), int(Rng() % uint32_t(Side / 2)));
    }
    return out;
}

QRegion QtUnion(const std::vector<QRect>& Rects) {
    QRegion r;
    for (const QRect& q : Rects)
        r += q;
    return r;
}

// The rectangles of a region as text, for a failure's message.
std::string Text(const QRegion& R) {
    std::string s;
    for (const QRect& q : R)
        s += "(" + std::to_string(q.left()) + "," + std::to_string(q.top()) + " " +
             std::to_string(q.width()) + "x" + std::to_string(q.height()) + ")";
    return s;
}

// Whether a region's rectangles lie in bands as Qt keeps them, and as few as can be: a band's
// rectangles share their top and bottom and lie apart from the left, bands follow one another
// downwards, and two that touch differ in their columns.
bool Banded(const QRegion& R, std::string& Why) {
    const std::vector<QRect> r(R.begin(), R.end());
    size_t bandAt = 0, lastBand = SIZE_MAX;
    for (size_t i = 1; i <= r.size(); ++i) {
        if (i < r.size() && r[i].top() == r[bandAt].top()) {
            if (r[i].bottom() != r[bandAt].bottom()) Why = "a band of two heights";
            if (r[i].left() <= r[i - 1].right() + 1) Why = "rectangles that touch in a band";
            if (!Why.empty()) return false;
            continue;
        }
        // The band from bandAt to i ends.
        if (lastBand != SIZE_MAX) {
            const size_t n = bandAt - lastBand;
            if (r[bandAt].top() <= r[lastBand].bottom()) Why = "bands that overlap or go up";
            bool same = n == i - bandAt && r[bandAt].top() == r[lastBand].bottom() + 1;
            for (size_t k = 0; k < n && same; ++k)
                same = r[lastBand + k].left() == r[bandAt + k].left() &&
                       r[lastBand + k].right() == r[bandAt + k].right();
            if (same) Why = "two bands that could be one";
            if (!Why.empty()) return false;
        }
        lastBand = bandAt;
        bandAt = i;
    }
    return true;
}

// The same pixels, in well-formed bands.
void ExpectSame(const QRegion& Got, const QRegion& Want, const std::string& What) {
    std::string why;
    EXPECT_TRUE(Banded(Got, why)) << What << ": " << why << "\n " << Text(Got);
    EXPECT_TRUE(Got.xored(Want).isEmpty()) << What << "\n got  " << Text(Got) << "\n want " << Text(Want);
}

TEST(GdiRegion, RectanglesMakeTheRegionQtMakes) {
    std::mt19937 rng(20261216);
    for (int round = 0; round < 300; ++round) {
        const std::vector<QRect> rects = RandomRects(rng, 1 + round % 40, 60);
        QRegion r;
        ASSERT_TRUE(Gdi::RegionOfRects(rects, r));
        ExpectSame(r, QtUnion(rects), "round " + std::to_string(round));
    }
}

TEST(GdiRegion, CombiningGivesWhatQtGives) {
    std::mt19937 rng(7);
    const int modes[] = {RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF};
    for (int round = 0; round < 300; ++round) {
        const QRegion a = QtUnion(RandomRects(rng, 1 + round % 13, 50)),
                      b = QtUnion(RandomRects(rng, 1 + round % 7, 50));
        for (int mode : modes) {
            QRegion r;
            ASSERT_TRUE(Gdi::CombineRegion(a, b, mode, r));
            const QRegion want = mode == RGN_AND   ? a.intersected(b)
                                 : mode == RGN_OR  ? a.united(b)
                                 : mode == RGN_XOR ? a.xored(b)
                                                   : a.subtracted(b);
            ExpectSame(r, want, "round " + std::to_string(round) + " mode " + std::to_string(mode));
        }
        const QRect cut(int(rng() % 40), int(rng() % 40), int(rng() % 30), int(rng() % 30));
        QRegion r;
        ASSERT_TRUE(Gdi::IntersectRegion(a, cut, r));
        ExpectSame(r, a.intersected(cut), "cut, round " + std::to_string(round));
    }
    // An empty side.
    const QRegion a(QRect(0, 0, 5, 5));
    QRegion r;
    ASSERT_TRUE(Gdi::CombineRegion(QRegion(), a, RGN_OR, r));
    EXPECT_EQ(r, a);
    ASSERT_TRUE(Gdi::CombineRegion(a, QRegion(), RGN_DIFF, r));
    EXPECT_EQ(r, a);
    ASSERT_TRUE(Gdi::CombineRegion(QRegion(), a, RGN_DIFF, r));
    EXPECT_TRUE(r.isEmpty());
    EXPECT_FALSE(Gdi::CombineRegion(a, a, 99, r)) << "no such mode";
}

TEST(GdiRegion, PolygonsTakeThePixelsQtTakes) {
    std::mt19937 rng(99);
    const QRect box(-10, -10, 120, 120);
    for (int round = 0; round < 2000; ++round) {
        QPolygon p;
        const int n = 3 + int(rng() % 9);
        // Small polygons, polygons about the box, and steep and long ones reaching far beyond it.
        const int spread = round % 3 == 0 ? 12 : round % 3 == 1 ? 100 : 1500;
        for (int i = 0; i < n; ++i)
            p << QPoint(int(rng() % uint32_t(spread)) - spread / 3,
                        int(rng() % uint32_t(spread)) - spread / 3);
        for (Qt::FillRule rule : {Qt::OddEvenFill, Qt::WindingFill}) {
            QRegion r;
            ASSERT_TRUE(Gdi::PolygonsRegion({p}, rule, box, r));
            ExpectSame(r, QRegion(p, rule).intersected(box),
                       "round " + std::to_string(round) + " rule " + std::to_string(rule));
        }
    }
}

TEST(GdiRegion, PolygonsAreCutToTheBox) {
    // A triangle far taller and wider than the box: the rows and columns of the box only.
    const QPolygon p({QPoint(-2000, -3000), QPoint(2000, 3000), QPoint(-2000, 3000)});
    const QRect box(0, 0, 50, 40);
    QRegion r;
    ASSERT_TRUE(Gdi::PolygonsRegion({p}, Qt::OddEvenFill, box, r));
    ExpectSame(r, QRegion(p).intersected(box), "the part in the box");
}

TEST(GdiRegion, BandsAreFoundBySearch) {
    std::mt19937 rng(5);
    const QRegion a = QtUnion(RandomRects(rng, 30, 80));
    const std::span<const QRect> rects = Gdi::RectsOf(a);
    for (int y = -2; y < 84; ++y)
        for (int x = -2; x < 84; ++x)
            ASSERT_EQ(Gdi::RegionContains(rects, QPoint(x, y)), a.contains(QPoint(x, y))) << x << "," << y;
    // The parts of the rectangles inside a rectangle.
    for (int round = 0; round < 50; ++round) {
        const QRect cut(int(rng() % 70), int(rng() % 70), int(rng() % 40), int(rng() % 40));
        QRegion parts;
        Gdi::ForEachRectIn(rects, cut, [&](const QRect& R) {
            EXPECT_TRUE(cut.contains(R));
            EXPECT_FALSE(parts.intersects(R)) << "each pixel once";
            parts += R;
        });
        EXPECT_TRUE(parts.xored(a.intersected(cut)).isEmpty());
    }
    // Spans cut to the region, in any order.
    std::vector<TSpan> spans;
    for (int i = 0; i < 300; ++i)
        spans.push_back(TSpan{int(rng() % 90) - 5, int(rng() % 90) - 5, int(rng() % 40)});
    std::vector<TSpan> cut = spans;
    Gdi::ClipSpansTo(rects, cut);
    QRegion want, got;
    for (const TSpan& s : spans)
        if (s.N > 0) want += QRect(s.X, s.Y, s.N, 1);
    for (const TSpan& s : cut) {
        ASSERT_GT(s.N, 0);
        got += QRect(s.X, s.Y, s.N, 1);
    }
    EXPECT_TRUE(got.xored(want.intersected(a)).isEmpty());
}

// Stripes as rectangles: Count rows (or columns) one pixel wide, a pixel apart.
std::vector<QRect> Stripes(int Count, bool Columns) {
    std::vector<QRect> out;
    for (int i = 0; i < Count; ++i)
        out.push_back(Columns ? QRect(2 * i, 0, 1, 2 * Count) : QRect(0, 2 * i, 2 * Count, 1));
    return out;
}

TEST(GdiRegion, WorkIsTheRectanglesNotTheirSquare) {
    // Built from 4,000 stripes given bottom up, then combined into a checkerboard of 200 x 400 squares
    // and cut: each costs a few steps for each rectangle read or made.
    const int n = 4000;
    std::vector<QRect> rows = Stripes(n, false);
    std::reverse(rows.begin(), rows.end());
    uint64_t before = Gdi::DrawWork().PixelSteps;
    QRegion a;
    ASSERT_TRUE(Gdi::RegionOfRects(rows, a));
    EXPECT_EQ(a.rectCount(), n);
    EXPECT_LE(Gdi::DrawWork().PixelSteps - before, uint64_t(n) * 32);
    QRegion rows200, columns200, checker;
    ASSERT_TRUE(Gdi::RegionOfRects(Stripes(200, false), rows200));
    ASSERT_TRUE(Gdi::RegionOfRects(Stripes(200, true), columns200));
    before = Gdi::DrawWork().PixelSteps;
    ASSERT_TRUE(Gdi::CombineRegion(rows200, columns200, RGN_XOR, checker));
    EXPECT_EQ(checker.rectCount(), 400 * 200);
    EXPECT_LE(Gdi::DrawWork().PixelSteps - before, uint64_t(400 * 200) * (Gdi::RectWork + 4));
    before = Gdi::DrawWork().PixelSteps;
    QRegion part;
    ASSERT_TRUE(Gdi::IntersectRegion(checker, QRect(10, 10, 20, 20), part));
    EXPECT_EQ(part, checker.intersected(QRect(10, 10, 20, 20)));
    EXPECT_LE(Gdi::DrawWork().PixelSteps - before, uint64_t(20 * 20) * (Gdi::RectWork + 4))
        << "a cut costs what it keeps";
}

TEST(GdiRegion, ARegionLargerThanTheDrawingAllowsStopsIt) {
    QRegion rows, columns, r;
    ASSERT_TRUE(Gdi::RegionOfRects(Stripes(100, false), rows));
    ASSERT_TRUE(Gdi::RegionOfRects(Stripes(100, true), columns));
    Gdi::TDrawLimit limit(uint64_t(1) << 40, 15000);
    ASSERT_TRUE(Gdi::CombineRegion(rows, columns, RGN_OR, r)) << "a grid: bands of one or 100 rectangles";
    EXPECT_EQ(r.rectCount(), 100 + 100 * 100);
    EXPECT_FALSE(Gdi::CombineRegion(rows, columns, RGN_XOR, r)) << "20,000 squares";
    EXPECT_TRUE(r.isEmpty());
    EXPECT_TRUE(limit.Stopped());
    EXPECT_NE(limit.Reason().find("region of more than 15000 rectangles"), std::string::npos)
        << limit.Reason();
    EXPECT_FALSE(Gdi::RegionOfRects(Stripes(10, false), r)) << "nothing more is made";
}

TEST(GdiRegion, FramesAreWhatQtsOperationsGive) {
    std::mt19937 rng(1216);
    for (int round = 0; round < 400; ++round) {
        const QRegion a = QtUnion(RandomRects(rng, 1 + round % 17, 60));
        const int w = int(rng() % 7), h = int(rng() % 7);
        QRegion r;
        ASSERT_TRUE(Gdi::FrameRegion(a, w, h, r));
        const QRegion inner = a.intersected(a.translated(w, 0))
                                  .intersected(a.translated(-w, 0))
                                  .intersected(a.translated(0, h))
                                  .intersected(a.translated(0, -h));
        ExpectSame(r, a.subtracted(inner),
                   "round " + std::to_string(round) + ", " + std::to_string(w) + " x " + std::to_string(h));
    }
    // A frame as wide as the region is the region.
    const QRegion square(QRect(3, 4, 10, 10));
    QRegion r;
    ASSERT_TRUE(Gdi::FrameRegion(square, 10, 2, r));
    EXPECT_EQ(r, square);
    ASSERT_TRUE(Gdi::FrameRegion(QRegion(), 1, 1, r));
    EXPECT_TRUE(r.isEmpty());
}

TEST(GdiRegion, PolygonsTheDrawingCannotAffordAreNotBegun) {
    // 200 thin triangles from the top of the box to its bottom: every row crosses 400 edges.
    std::vector<QPolygon> triangles;
    for (int i = 0; i < 200; ++i)
        triangles.push_back(QPolygon({QPoint(i, 0), QPoint(i + 3, 0), QPoint(i + 1, 1000)}));
    const QRect box(0, 0, 210, 1000);
    const uint64_t crossings = 400 * 1000;
    {
        Gdi::TDrawLimit limit(crossings * Gdi::RegionEdgeWork, uint64_t(1) << 30);
        QRegion r;
        EXPECT_FALSE(Gdi::PolygonsRegion(triangles, Qt::WindingFill, box, r));
        EXPECT_TRUE(r.isEmpty());
        EXPECT_TRUE(limit.Stopped());
        EXPECT_EQ(limit.Reason(), Gdi::WorkSpentReason);
        // (A stop marks a thread that has counted nothing yet with one step.)
        EXPECT_LE(limit.Spent(), 1u) << "the steps it would take are not spent";
    }
    Gdi::TDrawLimit limit(2 * crossings * Gdi::RegionEdgeWork, uint64_t(1) << 30);
    QRegion r;
    ASSERT_TRUE(Gdi::PolygonsRegion(triangles, Qt::WindingFill, box, r));
    QRegion want;
    for (const QPolygon& t : triangles)
        want += QRegion(t, Qt::WindingFill);
    ExpectSame(r, want.intersected(box), "the triangles");
    EXPECT_GE(limit.Spent(), crossings * Gdi::RegionEdgeWork) << "each row charged for the edges it crosses";
}

TEST(GdiRegion, RegionsAreFilledWhereTheyMeetTheClip) {
    std::mt19937 rng(31);
    for (int round = 0; round < 60; ++round) {
        GdiTest::TMemSurface s(64, 64);
        s.Fill(0x000000);
        const QRegion a = QtUnion(RandomRects(rng, 1 + round % 23, 64));
        // A clip of one rectangle, of many, or none.
        const QRegion clip = round % 3 == 0   ? QRegion(QRect(5, 7, 40, 30))
                             : round % 3 == 1 ? QtUnion(RandomRects(rng, 1 + round % 11, 64))
                                              : QRegion(QRect(0, 0, 64, 64));
        if (round % 3 != 2) {
            HRGN c = Gdi::RegionHandle(clip);
            Windows::SelectClipRgn(s.DC, c);
            Windows::DeleteObject(c);
        }
        HRGN h = Gdi::RegionHandle(a);
        const QRegion want = a.intersected(clip);
        const auto painted = [&](uint32_t C) {
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    if ((s.At(x, y) == C) != want.contains(QPoint(x, y))) return false;
            return true;
        };
        HBRUSH red = Windows::CreateSolidBrush(RGB(255, 0, 0));
        Windows::FillRgn(s.DC, h, red);
        EXPECT_TRUE(painted(0xFF0000)) << "filled, round " << round;
        Windows::InvertRgn(s.DC, h);
        EXPECT_TRUE(painted(0x00FFFF)) << "inverted, round " << round;
        HGDIOBJ old = Windows::SelectObject(s.DC, Windows::GetStockObject(WHITE_BRUSH));
        Windows::PaintRgn(s.DC, h);
        EXPECT_TRUE(painted(0xFFFFFF)) << "painted, round " << round;
        Windows::SelectObject(s.DC, old);
        Windows::DeleteObject(red);
        Windows::DeleteObject(h);
    }
}

// A grid of 128 row stripes and 128 column stripes a pixel wide, three apart (16,512 rectangles), filled,
// painted and inverted a hundred times each: a fill walks the region once with buffers of its own (a few
// thousand spans and the pattern's row), not a span list, a search of the clip and a pattern laid out
// for each rectangle, and is charged for each row of each rectangle beside its pixels.
TEST(GdiRegion, AFillWalksItsRegionOnce) {
    constexpr int Side = 400, Stripes = 128, Fills = 100;
    GdiTest::TMemSurface s(Side, Side);
    s.Fill(0xFFFFFF);
    std::vector<QRect> stripes;
    for (int i = 0; i < Stripes; ++i) {
        const int a = i * Side / Stripes;
        stripes.emplace_back(0, a, Side, 1);
        stripes.emplace_back(a, 0, 1, Side);
    }
    QRegion grid;
    ASSERT_TRUE(Gdi::RegionOfRects(stripes, grid));
    ASSERT_EQ(grid.rectCount(), Stripes + Stripes * Stripes);
    // The grid's pixels, and its rectangles' rows.
    uint64_t pixels = 0, rows = 0;
    for (const QRect& q : grid) {
        pixels += uint64_t(q.width()) * uint64_t(q.height());
        rows += uint64_t(q.height());
    }
    HRGN h = Gdi::RegionHandle(grid);
    HBRUSH red = Windows::CreateSolidBrush(RGB(255, 0, 0));
    Windows::SelectObject(s.DC, red);
    for (int kind = 0; kind < 3; ++kind) {
        Alloccount::TAllocCount bytes;
        const uint64_t before = Gdi::DrawWork().PixelSteps;
        for (int i = 0; i < Fills; ++i)
            kind == 0   ? Windows::FillRgn(s.DC, h, red)
            : kind == 1 ? Windows::PaintRgn(s.DC, h)
                        : Windows::InvertRgn(s.DC, h);
        const uint64_t steps = Gdi::DrawWork().PixelSteps - before;
        // (An even count of inversions leaves the grid red.)
        EXPECT_EQ(s.At(0, 0), 0xFF0000u) << kind;
        EXPECT_EQ(s.At(1, 1), 0xFFFFFFu) << kind;
        EXPECT_GE(steps, Fills * (pixels + rows * Gdi::SpanWork))
            << kind << ": each row charged besides its pixels";
        EXPECT_LE(steps, Fills * (pixels + rows * Gdi::SpanWork + grid.rectCount() * 4 + 4096)) << kind;
        EXPECT_LE(bytes.Total(), uint64_t(Fills) * 128 * 1024) << kind << ": bytes allocated";
    }
    Windows::SelectObject(s.DC, Windows::GetStockObject(WHITE_BRUSH));
    Windows::DeleteObject(red);
    Windows::DeleteObject(h);
}

} // namespace gdi_region_test
