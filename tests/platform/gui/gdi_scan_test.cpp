// The span filler takes exactly the pixels Qt's raster engine takes without antialiasing, which drew
// every curve, polygon and wide outline before: random polygons (on pixel centres and anywhere),
// ellipses, rounded rectangles, pies, chords, many crossing triangles in one path and wide outlines
// with every cap and join, each partly outside the target, under both fill rules, against Qt drawing
// the same path into a mask; and the spans come out cut to the target and ordered as promised.
#include "platform/gui/gdi_private.h"
#include "platform/gui/gdiwork.h"
#include "platform/gui/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace gdi_scan_test {

using Gdi::TSpan;

constexpr int W = 72, H = 60;

// The pixels of spans, one byte each; false when a span leaves the target or covers a pixel twice.
bool Paint(const std::vector<TSpan>& Spans, std::vector<uint8_t>& Out) {
    Out.assign(size_t(W) * H, 0);
    for (const TSpan& s : Spans) {
        if (s.Y < 0 || s.Y >= H || s.X < 0 || s.N <= 0 || s.X + s.N > W) return false;
        for (int x = s.X; x < s.X + s.N; ++x) {
            uint8_t& p = Out[size_t(s.Y) * W + size_t(x)];
            if (p != 0) return false;
            p = 1;
        }
    }
    return true;
}

// What Qt's raster engine draws of the path, without antialiasing.
std::vector<uint8_t> QtDraws(const QPainterPath& Path, const QPen* Pen, Qt::FillRule Rule) {
    std::vector<TSpan> spans;
    Gdi::QtPathSpans(Path, Pen, Rule, QRect(0, 0, W, H), spans);
    std::vector<uint8_t> out;
    Paint(spans, out);
    return out;
}

// A random shape of kind Kind reaching up to a third beyond the target on every side.
QPainterPath Shape(int Kind, std::mt19937& Rng) {
    const auto coord = [&](int Span) { return double(int(Rng() % uint32_t(Span)) - Span / 6); };
    const auto real = [&] { return double(Rng() % 10000) / 100.0 - 12; };
    QPainterPath p;
    const QRectF box(coord(W + 20) + 0.5, coord(H + 20) + 0.5, Rng() % 80, Rng() % 70);
    switch (Kind) {
    case 0:
    case 1: {
        // Vertices on pixel centres, as the drawing calls place them, or anywhere.
        const int n = 3 + int(Rng() % 7);
        for (int i = 0; i < n; ++i) {
            const QPointF q =
                Kind == 0 ? QPointF(coord(W + 20) + 0.5, coord(H + 20) + 0.5) : QPointF(real(), real());
            i == 0 ? p.moveTo(q) : p.lineTo(q);
        }
        p.closeSubpath();
        break;
    }
    case 2:
        p.addEllipse(box);
        break;
    case 3:
        p.addRoundedRect(box, (Rng() % 40) / 2.0, (Rng() % 40) / 2.0);
        break;
    case 4:
    case 5: {
        const double from = (Rng() % 3600) / 10.0, sweep = (Rng() % 3600) / 10.0 + 0.1;
        if (Kind == 4) {
            p.moveTo(box.center());
            p.arcTo(box, from, sweep);
        } else {
            p.arcMoveTo(box, from);
            p.arcTo(box, from, sweep);
        }
        p.closeSubpath();
        break;
    }
    default:
        // Crossing triangles, many figures in one path.
        for (int i = 0; i < 25; ++i) {
            p.moveTo(real(), real());
            p.lineTo(real(), real());
            p.lineTo(real(), real());
            p.closeSubpath();
        }
        break;
    }
    return p;
}

TEST(GdiScan, FillsTakeThePixelsQtsRasterEngineTakes) {
    std::mt19937 rng(20261215);
    int different = 0;
    std::string first;
    for (int t = 0; t < 1400; ++t) {
        const int kind = t % 7;
        const QPainterPath path = Shape(kind, rng);
        const Qt::FillRule rule = (t / 7) % 2 ? Qt::WindingFill : Qt::OddEvenFill;
        std::vector<TSpan> spans;
        Gdi::PathFillSpans(path, rule, QRect(0, 0, W, H), spans);
        std::vector<uint8_t> mine;
        ASSERT_TRUE(Paint(spans, mine)) << "shape " << t << ": spans outside the target or overlapping";
        for (size_t i = 1; i < spans.size(); ++i)
            ASSERT_TRUE(spans[i - 1].Y < spans[i].Y ||
                        (spans[i - 1].Y == spans[i].Y && spans[i - 1].X + spans[i - 1].N < spans[i].X))
                << "shape " << t << ": spans in order, each row's apart";
        if (mine != QtDraws(path, nullptr, rule) && different++ == 0) first = "shape " + std::to_string(t);
    }
    EXPECT_EQ(different, 0) << "shapes filled otherwise than Qt fills them, the first " << first;
}

TEST(GdiScan, OutlinesTakeThePixelsQtsRasterEngineTakes) {
    std::mt19937 rng(1512);
    const Qt::PenCapStyle caps[] = {Qt::FlatCap, Qt::SquareCap, Qt::RoundCap};
    const Qt::PenJoinStyle joins[] = {Qt::MiterJoin, Qt::BevelJoin, Qt::RoundJoin};
    int different = 0;
    std::string first;
    for (int t = 0; t < 700; ++t) {
        QPainterPath path = Shape(t % 6, rng);
        if (t % 4 == 0) {
            // An open figure: the caps show.
            QPainterPath open;
            open.moveTo(path.elementAt(0).x, path.elementAt(0).y);
            for (int i = 1; i < path.elementCount(); ++i)
                if (path.elementAt(i).isLineTo()) open.lineTo(path.elementAt(i).x, path.elementAt(i).y);
            path = open;
        }
        QPen pen(Qt::white);
        if (t % 3 == 0) {
            pen.setWidth(0);
            pen.setCosmetic(true);
        } else {
            pen.setWidth(2 + int(rng() % 14));
            pen.setCapStyle(caps[rng() % 3]);
            pen.setJoinStyle(joins[rng() % 3]);
        }
        std::vector<TSpan> spans;
        Gdi::PathStrokeSpans(path, pen, QRect(0, 0, W, H), spans);
        std::vector<uint8_t> mine;
        ASSERT_TRUE(Paint(spans, mine)) << "outline " << t << ": spans outside the target or overlapping";
        if (mine != QtDraws(path, &pen, Qt::OddEvenFill) && different++ == 0)
            first = "outline " + std::to_string(t);
    }
    EXPECT_EQ(different, 0) << "outlines drawn otherwise than Qt draws them, the first " << first;
}

// A wide outline of a polyline of thousands of points is stroked a piece at a time, its pieces' pixels
// joined: the pixels are those of Qt's stroke of the whole polyline, open (its caps at its ends) or
// closed, under every cap and join, where one stroke of the whole held several elements and many more
// edges for each of its points at once.
TEST(GdiScan, LongWideOutlinesTakeThePixelsOfTheirWholeStroke) {
    std::mt19937 rng(16122026);
    const Qt::PenCapStyle caps[] = {Qt::FlatCap, Qt::SquareCap, Qt::RoundCap};
    const Qt::PenJoinStyle joins[] = {Qt::MiterJoin, Qt::BevelJoin, Qt::RoundJoin};
    int different = 0, pixels = 0;
    std::string first;
    for (int t = 0; t < 18; ++t) {
        // A walk of 3,000 points in steps of a few pixels over the target and a little beyond it.
        QPainterPath path;
        double x = W / 2 + 0.5, y = H / 2 + 0.5;
        for (int i = 0; i < 3000; ++i) {
            x = std::clamp(x + double(int(rng() % 9) - 4), -10.5, W + 10.5);
            y = std::clamp(y + double(int(rng() % 9) - 4), -10.5, H + 10.5);
            i == 0 ? path.moveTo(x, y) : path.lineTo(x, y);
        }
        if (t % 2 == 1) path.closeSubpath();
        QPen pen(Qt::white);
        pen.setWidth(2 + int(rng() % 6));
        pen.setCapStyle(caps[t / 2 % 3]);
        pen.setJoinStyle(joins[t / 6]);
        std::vector<TSpan> spans;
        Gdi::PathStrokeSpans(path, pen, QRect(0, 0, W, H), spans);
        std::vector<uint8_t> mine;
        ASSERT_TRUE(Paint(spans, mine)) << "outline " << t << ": spans outside the target or overlapping";
        const std::vector<uint8_t> qt = QtDraws(path, &pen, Qt::OddEvenFill);
        for (size_t i = 0; i < mine.size(); ++i)
            pixels += mine[i] != qt[i] ? 1 : 0;
        if (mine != qt && different++ == 0) first = "outline " + std::to_string(t);
    }
    EXPECT_EQ(different, 0) << "outlines drawn otherwise than Qt draws them (" << pixels
                            << " pixels), the first " << first;
}

// A fill costs its rows, the edges active in them and the pixels it covers: a disc a million pixels
// across over a small target costs the target, and a path of a thousand crossing figures costs its
// edges' order in each row it crosses (a sort at most), not each figure against all the others.
TEST(GdiScan, FillsCostTheRowsEdgesAndPixelsOfTheTarget) {
    struct TCase {
        const char* What;
        QPainterPath Path;
        uint64_t MostSteps;
    };
    QPainterPath disc;
    disc.addEllipse(QRectF(-5e5, -5e5, 1e6, 1e6));
    QPainterPath slivers;
    for (int i = 0; i < 1000; ++i) {
        slivers.moveTo(i % W + 0.5, -10);
        slivers.lineTo(i % W + 2.5, -10);
        slivers.lineTo(W - i % W, H + 10);
        slivers.closeSubpath();
    }
    const TCase cases[] = {
        // Its rows (two edges and a span each), and the lines of its four curves flattened (at most 512
        // each).
        {"a disc a million pixels across", disc,
         uint64_t(H) * (4 * Gdi::EdgeWork + Gdi::SpanWork) + 4 * 512 * Gdi::EdgeWork},
        {"a thousand slivers across the target", slivers, uint64_t(H) * 2000 * 16 * Gdi::EdgeWork},
    };
    for (const TCase& c : cases) {
        std::vector<TSpan> spans;
        const uint64_t before = Gdi::DrawWork().PixelSteps;
        Gdi::PathFillSpans(c.Path, Qt::OddEvenFill, QRect(0, 0, W, H), spans);
        EXPECT_LE(Gdi::DrawWork().PixelSteps - before, c.MostSteps) << c.What;
        EXPECT_FALSE(spans.empty()) << c.What;
    }
}

// A shape of more edges than the drawing may keep is filled a band of rows at a time from its points,
// read again for each band, without an edge list: its spans are those the edge list gives, row for row,
// for polygons of many figures under both fill rules, reaching beyond the target on every side and far
// beyond it, a zigzag whose every edge crosses every row (a band a row) and repeated points, taken a few
// rows at a time as a drawing takes them.
TEST(GdiScan, ShapesOfTooManyEdgesFillAsTheirEdgeListFills) {
    std::mt19937 rng(20261216);
    const auto spansOf = [](Gdi::TFigureReader& Figures, Qt::FillRule Rule) {
        std::vector<TSpan> out;
        const std::unique_ptr<Gdi::TSpanRows> rows =
            Gdi::FillRows(Figures, QPoint(3, -2), Rule, QRect(0, 0, W, H));
        for (int last = -1; rows && last < H; last += 7)
            rows->Through(last, out);
        return out;
    };
    int different = 0;
    std::string first;
    for (int t = 0; t < 40; ++t) {
        std::vector<POINT> points;
        std::vector<size_t> counts;
        const int figures = 1 + int(rng() % 4);
        for (int f = 0; f < figures; ++f) {
            const size_t n = 300 + rng() % (t % 4 == 3 ? 1000 : 250);
            for (size_t i = 0; i < n; ++i) {
                const int reach = t % 5 == 4 ? 2000000 : 40;
                POINT p{int(rng() % uint32_t(W + 2 * reach)) - reach,
                        int(rng() % uint32_t(H + 2 * reach)) - reach};
                // Some points repeat the one before.
                if (i > 0 && rng() % 8 == 0) p = points.back();
                points.push_back(p);
            }
            counts.push_back(n);
        }
        if (t % 10 == 9) {
            // Every edge from above the target to below it.
            points.clear();
            counts = {400};
            for (int i = 0; i < 400; ++i)
                points.push_back(POINT{i * W / 400, i % 2 == 0 ? -5 : H + 5});
        }
        const Qt::FillRule rule = t % 2 == 0 ? Qt::OddEvenFill : Qt::WindingFill;
        Gdi::TPointFigures shape(points.data(), counts);
        const std::vector<TSpan> listed = spansOf(shape, rule);
        std::vector<TSpan> banded;
        {
            // Few edges allowed: the shape's are too many to keep.
            Gdi::TDrawLimit limit(uint64_t(1) << 60, 64);
            ASSERT_LT(4 * Gdi::ShapeEdges(), points.size());
            banded = spansOf(shape, rule);
            EXPECT_FALSE(limit.Stopped());
        }
        std::vector<uint8_t> a, b;
        ASSERT_TRUE(Paint(listed, a) && Paint(banded, b))
            << "shape " << t << ": spans outside or overlapping";
        if (a != b && different++ == 0) first = "shape " + std::to_string(t);
        EXPECT_TRUE(
            std::is_sorted(banded.begin(), banded.end(),
                           [](const TSpan& A, const TSpan& B) { return A.Y != B.Y ? A.Y < B.Y : A.X < B.X; }))
            << "shape " << t << ": spans out of order";
    }
    EXPECT_EQ(different, 0) << "shapes filled otherwise a band at a time, the first " << first;
}

} // namespace gdi_scan_test
