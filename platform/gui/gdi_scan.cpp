// Kelvor GUI layer: the scan conversion of filled and outlined shapes into spans.
//
// Curves, polygons and wide outlines are filled by the rules of Qt's raster engine without
// antialiasing, which drew them before into a coverage mask the size of the shape: curves flattened to
// within a quarter of a pixel, points kept in 1/64 pixel, and a pixel taken when its centre lies right
// of an edge crossing its row (a centre exactly on the edge goes to the pixel left of it) and below a
// vertex at the top of an edge (exactly on it: the pixel below), with the edge's x stepped row by row in
// 16.16 fixed point. The same pixels come out, but as spans from one edge list for all the figures of a
// shape, and only for the rows and columns of the target: a fill costs the rows it crosses, the edges
// active in them and the pixels it covers, whatever the size of its bounding box. The spans are made a
// band of rows at a time, as the caller asks for them, so that a shape whose rows hold many spans needs
// memory for one band of them. One-pixel outlines are still drawn by Qt, into a one-bit mask read a
// word at a time.
#include "platform/gui/gdi_private.h"
#include "platform/gui/gdiwork.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace Gdi {

namespace Gdiscan {

// Curves whose control points reach further than this beyond the target (pixels) are flattened and cut
// to the target before a one-pixel or wide outline is made of them: Qt's flattening of a curve millions
// of pixels long costs its length, whatever shows of it.
constexpr double FarReach = 1 << 15;

// Flattens a cubic Bézier curve from P1 to P4 into Out (P1 excluded) by halving it until its control
// points lie within Threshold of its chord, at most nine times (512 pieces).
void FlattenCubic(QPointF P1, QPointF P2, QPointF P3, QPointF P4, double Threshold,
                  std::vector<QPointF>& Out) {
    struct TCubic {
        double X1, Y1, X2, Y2, X3, Y3, X4, Y4;
    };
    TCubic stack[10];
    int levels[10];
    stack[0] = {P1.x(), P1.y(), P2.x(), P2.y(), P3.x(), P3.y(), P4.x(), P4.y()};
    levels[0] = 9;
    int top = 0;
    while (top >= 0) {
        const TCubic& b = stack[top];
        const double dy = b.Y4 - b.Y1, dx = b.X4 - b.X1;
        double l = std::abs(dx) + std::abs(dy), d;
        if (l > 1.) {
            d = std::abs(dx * (b.Y1 - b.Y2) - dy * (b.X1 - b.X2)) +
                std::abs(dx * (b.Y1 - b.Y3) - dy * (b.X1 - b.X3));
        } else {
            d = std::abs(b.X1 - b.X2) + std::abs(b.Y1 - b.Y2) + std::abs(b.X1 - b.X3) + std::abs(b.Y1 - b.Y3);
            l = 1.;
        }
        if (d < Threshold * l || levels[top] == 0) {
            Out.emplace_back(b.X4, b.Y4);
            --top;
            continue;
        }
        // Halved by de Casteljau's construction; the first half goes on top of the stack.
        const TCubic s = b;
        TCubic first, second;
        first.X1 = s.X1, first.Y1 = s.Y1;
        second.X4 = s.X4, second.Y4 = s.Y4;
        first.X2 = (s.X1 + s.X2) * .5, first.Y2 = (s.Y1 + s.Y2) * .5;
        second.X3 = (s.X3 + s.X4) * .5, second.Y3 = (s.Y3 + s.Y4) * .5;
        const double cx = (s.X2 + s.X3) * .5, cy = (s.Y2 + s.Y3) * .5;
        first.X3 = (first.X2 + cx) * .5, first.Y3 = (first.Y2 + cy) * .5;
        second.X2 = (second.X3 + cx) * .5, second.Y2 = (second.Y3 + cy) * .5;
        first.X4 = second.X1 = (first.X3 + second.X2) * .5;
        first.Y4 = second.Y1 = (first.Y3 + second.Y2) * .5;
        stack[top] = second;
        stack[top + 1] = first;
        levels[top + 1] = --levels[top];
        ++top;
    }
}

// The figures of a path as polygons, curves flattened to within a quarter pixel, into memory kept for
// the next path: the points of all one after the other, and where each starts.
struct TFlatFigures {
    std::vector<QPointF> Points;
    std::vector<size_t> Starts;
};

void FlattenInto(const QPainterPath& Path, TFlatFigures& Out) {
    Out.Points.clear();
    Out.Starts.clear();
    for (int i = 0; i < Path.elementCount(); ++i) {
        const QPainterPath::Element e = Path.elementAt(i);
        if (e.type == QPainterPath::MoveToElement || Out.Starts.empty())
            Out.Starts.push_back(Out.Points.size());
        if (e.type != QPainterPath::CurveToElement) {
            Out.Points.emplace_back(e.x, e.y);
            continue;
        }
        if (i + 2 >= Path.elementCount() || Out.Points.size() == Out.Starts.back()) break;
        const QPainterPath::Element c2 = Path.elementAt(i + 1), end = Path.elementAt(i + 2);
        FlattenCubic(Out.Points.back(), QPointF(e.x, e.y), QPointF(c2.x, c2.y), QPointF(end.x, end.y), 0.25,
                     Out.Points);
        i += 2;
    }
}

// The figures of a path as polygons, curves flattened to within a quarter pixel.
std::vector<std::vector<QPointF>> Flatten(const QPainterPath& Path) {
    std::vector<std::vector<QPointF>> out;
    for (int i = 0; i < Path.elementCount(); ++i) {
        const QPainterPath::Element e = Path.elementAt(i);
        if (e.type == QPainterPath::MoveToElement || out.empty()) out.emplace_back();
        if (e.type != QPainterPath::CurveToElement) {
            out.back().emplace_back(e.x, e.y);
            continue;
        }
        if (i + 2 >= Path.elementCount() || out.back().empty()) break;
        const QPainterPath::Element c2 = Path.elementAt(i + 1), end = Path.elementAt(i + 2);
        FlattenCubic(out.back().back(), QPointF(e.x, e.y), QPointF(c2.x, c2.y), QPointF(end.x, end.y), 0.25,
                     out.back());
        i += 2;
    }
    return out;
}

// A point in 1/64 pixel, rounded half away from zero; far points are held at a bound where their
// 16.16 forms still fit in 64 bits.
int64_t To26Dot6(double V) {
    if (!std::isfinite(V)) return 0;
    const double f = std::clamp(V * 64, -double(int64_t(1) << 40), double(int64_t(1) << 40));
    // Truncated toward zero after half a unit away from it: rounded half away from zero, without a call
    // of floor (millions of points are converted for a shape).
    return int64_t(f >= 0 ? f + 0.5 : f - 0.5);
}

// Products of 16.16 values that may reach beyond 64 bits for far points, held back to a bound no
// point inside the target comes near.
__extension__ using TWide = __int128;
int64_t Held(TWide V) {
    constexpr int64_t Most = int64_t(1) << 62;
    return int64_t(V < -Most ? -Most : V > Most ? Most : V);
}

// An edge in the rows it crosses: its x (16.16, half a pixel added) at row Top and its step per row,
// the rows from Top to Bottom, and which way it winds (the low bit of BottomWinding: 1 up, 0 down).
// Packed into 24 bytes: a shape of millions of edges keeps them all until its last row.
struct TEdge {
    int64_t X;
    int64_t Delta;
    int Top;
    int BottomWinding;
    int Bottom() const { return BottomWinding >> 1; }
    int Winding() const { return (BottomWinding & 1) != 0 ? 1 : -1; }
};

TEdge MakeEdge(int64_t X, int64_t Delta, int Top, int Bottom, int Winding) {
    return TEdge{X, Delta, Top, Bottom * 2 + (Winding > 0 ? 1 : 0)};
}

// The 1/64-pixel coordinate of the centre of whole pixel V moved by Offset.
int64_t Centre26(int V, int Offset) {
    return (int64_t(V) + Offset) * 64 + 32;
}

// Makes the edges of lines (points in 1/64 pixel) in the rows of a box: each edge the rows whose centres
// its line crosses (its top end excluded, its bottom end included) inside the box, the parts of it beyond
// the box's left or right side made vertical edges along that side, which keep its winding for the rows
// they cover. What becomes of the edges is the maker's own (Keep).
class TEdgeMaker {
public:
    explicit TEdgeMaker(const QRect& Box)
        : FTop(Box.top()), FBottom(Box.bottom()), FLeft(Box.left()), FRight(Box.right()),
          FLeftFP(int64_t(Box.left()) << 16), FRightFP(int64_t(Box.right() + 1) << 16) {}
    virtual ~TEdgeMaker() = default;
    TEdgeMaker(const TEdgeMaker&) = delete;
    TEdgeMaker& operator=(const TEdgeMaker&) = delete;

    // A line between whole-pixel points moved by Offset, each taken at the centre of its pixel (as a
    // path through the points plus half a pixel would place it).
    void AddLine(POINT A, POINT B, QPoint Offset) {
        AddLine(Centre26(A.X, Offset.x()), Centre26(A.Y, Offset.y()), Centre26(B.X, Offset.x()),
                Centre26(B.Y, Offset.y()));
    }

    // An edge between two points in 1/64 pixel: the rows whose centres it crosses (its top end
    // excluded, its bottom end included), cut to the box.
    void AddLine(int64_t AX, int64_t AY, int64_t BX, int64_t BY) {
        Charge(EdgeWork);
        int winding = 1;
        if (AY > BY) {
            std::swap(AX, BX);
            std::swap(AY, BY);
            winding = -1;
        }
        const int64_t top = std::max<int64_t>(FTop, (AY + 32) >> 6),
                      bottom = std::min<int64_t>(FBottom, (BY - 32) >> 6);
        if (top > bottom) return;
        int rowTop = int(top), rowBottom = int(bottom);
        const int64_t aFP = 32768 + AX * 1024;
        if (BX == AX) {
            Keep(MakeEdge(std::clamp(aFP, FLeftFP, FRightFP), 0, rowTop, rowBottom, winding));
            return;
        }
        const int64_t slope = int64_t(double(BX - AX) / double(BY - AY) * 65536.);
        int64_t x = Held(TWide(aFP) + ((TWide(slope) * ((int64_t(rowTop) << 16) + 32768 - AY * 1024)) >> 16));
        if (Cut(x, rowTop, rowBottom, slope, FLeftFP, winding)) return;
        if (Cut(x, rowTop, rowBottom, slope, FRightFP, winding)) return;
        Keep(MakeEdge(x, slope, rowTop, rowBottom, winding));
    }

protected:
    int FTop, FBottom, FLeft, FRight;
    int64_t FLeftFP, FRightFP;

    virtual void Keep(const TEdge& E) = 0;

private:
    // Cuts the part of an edge beyond the left or right side of the box (Edge: that side's x) to a
    // vertical edge along the side, which keeps its winding for the rows it covers; true when nothing
    // of the edge is left inside.
    bool Cut(int64_t& X, int& Top, int& Bottom, int64_t Slope, int64_t Edge, int Winding) {
        const bool right = Edge == FRightFP;
        if (X == Edge) {
            if ((Slope > 0) ^ right) return false;
            Keep(MakeEdge(Edge, 0, Top, Bottom, Winding));
            return true;
        }
        const int64_t last = Held(TWide(X) + TWide(Slope) * (Bottom - Top));
        if (last == Edge) {
            if ((Slope < 0) ^ right) return false;
            Keep(MakeEdge(Edge, 0, Top, Bottom, Winding));
            return true;
        }
        if ((last < Edge) ^ (X < Edge)) {
            const int64_t rows =
                int64_t(std::clamp(double(Edge - X) / (double(Slope) / 65536.), -4e18, 4e18));
            const auto heightOf = [&](int64_t R) {
                return int(std::clamp<int64_t>(R >> 16, 0, Bottom - Top));
            };
            if ((X < Edge) ^ right) {
                // The top part lies beyond the side.
                const int height = heightOf(rows + 1), middle = Top + height;
                Keep(MakeEdge(Edge, 0, Top, middle, Winding));
                if (middle == Bottom) return true;
                X = Held(TWide(X) + TWide(Slope) * (height + 1));
                Top = middle + 1;
            } else {
                // The bottom part does.
                const int middle = Top + heightOf(rows);
                if (middle != Bottom) {
                    Keep(MakeEdge(Edge, 0, middle + 1, Bottom, Winding));
                    Bottom = middle;
                }
            }
            return false;
        }
        if ((X < Edge) ^ right) {
            Keep(MakeEdge(Edge, 0, Top, Bottom, Winding));
            return true;
        }
        return false;
    }
};

// The rows of a line between whole-pixel points moved by Offset (as TEdgeMaker takes them) whose
// centres it crosses, cut to the rows Top to Bottom; false when it crosses none of them.
bool RowsCrossed(POINT A, POINT B, QPoint Offset, int& Top, int& Bottom) {
    const int64_t a = Centre26(A.Y, Offset.y()), b = Centre26(B.Y, Offset.y());
    const int64_t top = std::max<int64_t>(Top, (std::min(a, b) + 32) >> 6),
                  bottom = std::min<int64_t>(Bottom, (std::max(a, b) - 32) >> 6);
    if (top > bottom) return false;
    Top = int(top);
    Bottom = int(bottom);
    return true;
}

// The rows of a shape given out a band at a time: the edges of every figure are kept from the start
// (one edge list for all the figures of a shape), but only the edges active in a row and the spans of
// the rows asked for are made at once, so a shape costs memory for its edges and one band of spans,
// whatever its rows hold.
class TScanConverter : public TSpanRows, public TEdgeMaker {
public:
    TScanConverter(const QRect& Box, bool Winding) : TEdgeMaker(Box), FWinding(Winding) {}

    void AddPolygon(const std::vector<QPointF>& P) { AddPolygon(P.data(), P.size()); }
    void AddPolygon(const QPointF* P, size_t N) {
        for (size_t i = 0; i < N; ++i) {
            const QPointF a = P[i], b = P[i + 1 < N ? i + 1 : 0];
            AddLine(To26Dot6(a.x()), To26Dot6(a.y()), To26Dot6(b.x()), To26Dot6(b.y()));
        }
    }
    // The figures of a path (Scratch: memory for its polygons, kept for the next).
    void AddPath(const QPainterPath& Path, TFlatFigures& Scratch) {
        FlattenInto(Path, Scratch);
        for (size_t k = 0; k < Scratch.Starts.size(); ++k) {
            const size_t from = Scratch.Starts[k],
                         to = k + 1 < Scratch.Starts.size() ? Scratch.Starts[k + 1] : Scratch.Points.size();
            if (to - from > 1) AddPolygon(Scratch.Points.data() + from, to - from);
        }
    }

    // Empties the converter for another shape over the same box, keeping its memory.
    void Reset() {
        FEdges.clear();
        FActive.clear();
        FStarted = false;
        FNext = 0;
        FRow = 0;
        FFirst = INT32_MAX;
        FLast = INT32_MIN;
        FLeftmost = std::numeric_limits<int64_t>::max();
        FRightmost = std::numeric_limits<int64_t>::min();
    }

    // Room for this many edges, so that a shape of millions is not copied as it grows.
    void Reserve(size_t Edges) { FEdges.reserve(Edges); }

    int Top() const override { return FStarted ? FRow : FFirst; }
    int Bottom() const override { return FLast; }
    // The columns the edges pass through in their rows (a span runs from one edge's column up to the
    // next's), from the rows still to come down.
    std::optional<QRect> Reach() const override {
        if (FEdges.empty() || Top() > FLast) return QRect();
        return QRect(QPoint(int(FLeftmost >> 16), Top()), QPoint(int(FRightmost >> 16), FLast));
    }

    // The spans of the rows crossed, by the fill rule, cut to the box. The edges active in a row are
    // kept in the order of their crossings: from one row to the next only edges that cross each other
    // change places, so a row costs its edges and their crossings, and a sort of its edges at most.
    void Through(int Last, std::vector<TSpan>& Out) override {
        if (FEdges.empty()) return;
        Start();
        const int last = std::min(Last, FLast);
        for (; FRow <= last; ++FRow) {
            if (DrawStopped()) {
                // Nothing more is drawn: the rest of the shape is given up.
                FRow = FLast + 1;
                return;
            }
            if (FActive.empty() && FNext < FEdges.size() && FEdges[FNext].Top > FRow) {
                FRow = FEdges[FNext].Top;
                if (FRow > last) return;
            }
            Row(FRow, Out);
        }
    }

private:
    bool FWinding;
    std::vector<TEdge> FEdges;
    // Stepping: the edges active in row FRow (indexes into FEdges, in the order of their crossings),
    // the next edge to come in, and the last row any edge reaches.
    bool FStarted = false;
    std::vector<uint32_t> FActive;
    size_t FNext = 0;
    int FRow = 0;
    int FFirst = INT32_MAX;
    int FLast = INT32_MIN;
    // The least and the greatest x (16.16) of an edge in its rows: each edge's x at its first and at its
    // last row, as stepping reaches it.
    int64_t FLeftmost = std::numeric_limits<int64_t>::max();
    int64_t FRightmost = std::numeric_limits<int64_t>::min();

    void Start() {
        if (FStarted) return;
        FStarted = true;
        // By their first row, and in a row by their crossing: edges that come in together then lie in
        // memory in the order they are stepped in.
        std::sort(FEdges.begin(), FEdges.end(),
                  [](const TEdge& A, const TEdge& B) { return A.Top != B.Top ? A.Top < B.Top : A.X < B.X; });
        Charge(SortWork(FEdges.size()) * EdgeWork);
        FRow = FEdges.front().Top;
    }

    void Row(int Y, std::vector<TSpan>& Out) {
        size_t kept = 0;
        for (uint32_t e : FActive)
            if (FEdges[e].Bottom() >= Y) FActive[kept++] = e;
        FActive.resize(kept);
        while (FNext < FEdges.size() && FEdges[FNext].Top <= Y)
            FActive.push_back(uint32_t(FNext++));
        // Insertion sort by the crossing's x from the last row's order; a row where many edges cross
        // (more moves than a few for each edge) is sorted whole instead.
        const size_t n = FActive.size(), most = 4 * n + 16;
        size_t moves = 0;
        const auto xOf = [&](uint32_t E) { return FEdges[E].X; };
        for (size_t i = 1; i < n && moves <= most; ++i) {
            const uint32_t e = FActive[i];
            const int64_t x = xOf(e);
            size_t j = i;
            for (; j > 0 && xOf(FActive[j - 1]) > x && moves <= most; --j, ++moves)
                FActive[j] = FActive[j - 1];
            FActive[j] = e;
        }
        if (moves > most) {
            std::sort(FActive.begin(), FActive.end(),
                      [&](uint32_t A, uint32_t B) { return xOf(A) < xOf(B); });
            moves += SortWork(n);
        }
        const size_t spans = Out.size();
        int winding = 0;
        for (size_t i = 0; i + 1 < n; ++i) {
            const TEdge& e = FEdges[FActive[i]];
            winding += e.Winding();
            if (FWinding ? winding == 0 : (winding & 1) == 0) continue;
            const int64_t a = std::max<int64_t>(e.X >> 16, FLeft),
                          b = std::min<int64_t>(FEdges[FActive[i + 1]].X >> 16, int64_t(FRight) + 1);
            if (b <= a) continue;
            if (!Out.empty() && Out.back().Y == Y && Out.back().X + Out.back().N == int(a))
                Out.back().N += int(b - a);
            else
                Out.push_back(TSpan{int(a), Y, int(b - a)});
        }
        for (uint32_t e : FActive)
            FEdges[e].X += FEdges[e].Delta;
        Charge((n + moves) * EdgeWork + (Out.size() - spans) * SpanWork);
    }

    void Keep(const TEdge& E) override {
        FEdges.push_back(E);
        FFirst = std::min(FFirst, E.Top);
        FLast = std::max(FLast, E.Bottom());
        const int64_t last = Held(TWide(E.X) + TWide(E.Delta) * (E.Bottom() - E.Top));
        FLeftmost = std::min({FLeftmost, E.X, last});
        FRightmost = std::max({FRightmost, E.X, last});
    }
};

// A band's share of a shape's crossings of rows is at least this many times its lines: the band is read
// from the figures anew, so that reading costs less than what is made of it.
constexpr uint64_t BandCrossingsPerLine = 4;
// A band's counts take as much memory as this many edges of an edge list each (a count is a sixth of an
// edge).
constexpr uint64_t BandCellsPerEdge = 4;

// The rows of a shape with more edges than a drawing may keep (ShapeEdges), given out a band of rows at
// a time without an edge list: for each band the figures are read again, and every line crossing the
// band adds its winding, row by row, where it enters each row, to a count for each pixel of the band's
// rows (the buffer's size is bounded by the drawing, not by the shape); a row's spans are then where the
// counts summed from the left are inside by the fill rule. Its pixels are those of TScanConverter, whose
// spans of a row start at the same places: the cost is a reading of the figures for each band, the
// crossings of the band's rows and its pixels, and no sort.
class TBandFill : public TSpanRows {
public:
    // Crossings holds the lines crossing each row of Box from its top; Lines the lines of the figures.
    TBandFill(TFigureReader& Figures, QPoint Offset, const QRect& Box, bool Winding,
              std::vector<uint64_t> Crossings, uint64_t Lines)
        : FFigures(Figures), FOffset(Offset), FBox(Box), FWinding(Winding), FCrossings(std::move(Crossings)),
          FLines(Lines) {
        FRow = FBox.top();
        while (FRow <= FBox.bottom() && FCrossings[size_t(FRow - FBox.top())] == 0)
            ++FRow;
        FLast = FBox.bottom();
        while (FLast >= FRow && FCrossings[size_t(FLast - FBox.top())] == 0)
            --FLast;
        const uint64_t cells =
            std::max<uint64_t>(uint64_t(FBox.width()) + 1,
                               BandCellsPerEdge * std::min<uint64_t>(ShapeEdges(), uint64_t(1) << 40));
        FBandRows = int(std::min<uint64_t>(cells / (uint64_t(FBox.width()) + 1), uint64_t(FBox.height())));
    }

    int Top() const override { return FRow; }
    int Bottom() const override { return FLast; }
    std::optional<QRect> Reach() const override {
        return FRow <= FLast ? QRect(FBox.left(), FRow, FBox.width(), FLast - FRow + 1) : QRect();
    }

    void Through(int Last, std::vector<TSpan>& Out) override {
        const int last = std::min(Last, FLast);
        const size_t given = Out.size();
        while (FRow <= last) {
            if (FRow > FBandLast) {
                // A band the drawing cannot afford stops it: the rows made before it are given first,
                // so that they are painted before the stop.
                if (Out.size() > given && !CanAfford(BandCost())) return;
                if (!Accumulate()) {
                    // Stopped while the band was made: nothing more is drawn.
                    FRow = FLast + 1;
                    return;
                }
            }
            for (const int through = std::min(last, FBandLast); FRow <= through; ++FRow)
                RowSpans(FRow, Out);
        }
    }

private:
    TFigureReader& FFigures;
    QPoint FOffset;
    QRect FBox;
    bool FWinding;
    std::vector<uint64_t> FCrossings;
    uint64_t FLines;
    int FRow, FLast;
    // The most rows a band may have, and the band made: its rows and their counts, a row of the box's
    // width and one more column (where edges beyond its right side count) for each.
    int FBandRows = 1;
    int FBandFirst = 0, FBandLast = INT32_MIN;
    std::vector<int32_t> FCounts;

    // The last row of the band from FRow on, and the crossings of its rows.
    int BandEnd(uint64_t& Crossings) const {
        const uint64_t most = std::max<uint64_t>(BandCrossingsPerLine * FLines, uint64_t(1) << 16);
        Crossings = FCrossings[size_t(FRow - FBox.top())];
        int last = FRow;
        while (last < FLast && last - FRow + 1 < FBandRows &&
               Crossings + FCrossings[size_t(last + 1 - FBox.top())] <= most)
            Crossings += FCrossings[size_t(++last - FBox.top())];
        return last;
    }

    // About the steps the band from FRow on costs: its figures read, its crossings counted.
    uint64_t BandCost() const {
        uint64_t crossings = 0;
        BandEnd(crossings);
        return FLines * (PointWork + EdgeWork) + crossings * CountWork;
    }

    // The counts of the band from FRow on; false when the drawing stopped while they were made.
    bool Accumulate() {
        if (DrawStopped()) return false;
        uint64_t crossings = 0;
        const int last = BandEnd(crossings);
        FBandFirst = FRow;
        FBandLast = last;
        const size_t stride = size_t(FBox.width()) + 1, cells = stride * size_t(last - FRow + 1);
        FCounts.assign(cells, 0);
        Charge(WordsOf(cells * sizeof(int32_t)) * WordWork);
        class TCounter : public TEdgeMaker {
        public:
            TCounter(const QRect& Band, std::vector<int32_t>& Counts) : TEdgeMaker(Band), FCounts(Counts) {}

        protected:
            void Keep(const TEdge& E) override {
                const size_t stride = size_t(FRight - FLeft) + 2;
                int32_t* at = FCounts.data() + size_t(E.Top - FTop) * stride;
                const int w = E.Winding();
                int64_t x = E.X;
                const int rows = E.Bottom() - E.Top + 1;
                Charge(uint64_t(rows) * CountWork);
                for (int i = 0; i < rows; ++i, at += stride, x += E.Delta)
                    at[std::clamp<int64_t>(x >> 16, FLeft, int64_t(FRight) + 1) - FLeft] += w;
            }

        private:
            std::vector<int32_t>& FCounts;
        };
        TCounter counter(QRect(FBox.left(), FRow, FBox.width(), last - FRow + 1), FCounts);
        ForEachLine(FFigures, true, [&](POINT A, POINT B) { counter.AddLine(A, B, FOffset); });
        return !DrawStopped();
    }

    // The spans of row Y of the band: runs of pixels whose counts summed from the left are inside.
    void RowSpans(int Y, std::vector<TSpan>& Out) {
        if (FCrossings[size_t(Y - FBox.top())] == 0) return;
        const int w = FBox.width();
        const int32_t* c = FCounts.data() + size_t(Y - FBandFirst) * (size_t(w) + 1);
        const size_t spans = Out.size();
        int32_t winding = 0;
        int from = -1;
        for (int x = 0; x < w; ++x) {
            winding += c[x];
            const bool inside = FWinding ? winding != 0 : (winding & 1) != 0;
            if (inside == (from >= 0)) continue;
            if (inside) {
                from = x;
            } else {
                Out.push_back(TSpan{FBox.left() + from, Y, x - from});
                from = -1;
            }
        }
        if (from >= 0) Out.push_back(TSpan{FBox.left() + from, Y, w - from});
        Charge(uint64_t(w) + (Out.size() - spans) * SpanWork);
    }
};

// Whether a path reaches further than FarReach beyond Box.
bool ReachesFar(const QPainterPath& Path, const QRect& Box) {
    const QRectF r = Path.controlPointRect();
    return r.left() < Box.left() - FarReach || r.top() < Box.top() - FarReach ||
           r.right() > Box.right() + FarReach || r.bottom() > Box.bottom() + FarReach;
}

// The pieces of a flattened path's figures that come within Reach of Box, as open polylines: the
// parts far outside are left out, so that an outline made of them is the same over Box.
QPainterPath CutNear(const QPainterPath& Path, const QRect& Box, double Reach, bool Closed) {
    const QRectF near = QRectF(Box).adjusted(-Reach, -Reach, Reach, Reach);
    QPainterPath out;
    for (std::vector<QPointF> f : Flatten(Path)) {
        if (Closed && f.size() > 1) f.push_back(f.front());
        bool open = false;
        for (size_t i = 0; i + 1 < f.size(); ++i) {
            // The segment's part inside the near box (Liang and Barsky's clipping).
            const QPointF a = f[i], d = f[i + 1] - f[i];
            double t0 = 0, t1 = 1;
            const double p[4] = {-d.x(), d.x(), -d.y(), d.y()};
            const double q[4] = {a.x() - near.left(), near.right() - a.x(), a.y() - near.top(),
                                 near.bottom() - a.y()};
            bool inside = true;
            for (int k = 0; k < 4 && inside; ++k) {
                if (p[k] == 0) {
                    inside = q[k] >= 0;
                    continue;
                }
                const double t = q[k] / p[k];
                if (p[k] < 0)
                    t0 = std::max(t0, t);
                else
                    t1 = std::min(t1, t);
                inside = t0 <= t1;
            }
            if (!inside) {
                open = false;
                continue;
            }
            const QPointF from = a + d * t0, to = a + d * t1;
            if (!open || t0 > 0) out.moveTo(from);
            out.lineTo(to);
            open = t1 >= 1;
        }
    }
    return out;
}

// Spans of the set bits of rows From to To of a one-bit mask (least significant bit first) placed at At,
// read a word at a time so that the empty parts cost one step per 64 pixels.
void MonoMaskToSpans(const QImage& Mask, QPoint At, int From, int To, std::vector<TSpan>& Out) {
    const int w = Mask.width();
    const int words = (w + 63) / 64;
    for (int y = From; y <= To; ++y) {
        if (!Charge(uint64_t(words) * WordWork)) return;
        const uchar* row = Mask.constScanLine(y);
        const int bytes = (w + 7) / 8;
        int runStart = -1;
        for (int k = 0; k < words; ++k) {
            uint64_t v = 0;
            std::memcpy(&v, row + k * 8, size_t(std::min(8, bytes - k * 8)));
            // Runs end where the bits change: found a change at a time, not a bit at a time.
            int b = 0;
            while (b < 64) {
                const uint64_t rest = v >> b;
                const int same = runStart < 0 ? (rest == 0 ? 64 - b : std::countr_zero(rest))
                                              : (~rest == 0 ? 64 - b : std::countr_one(rest));
                b += same;
                if (b >= 64) break;
                const int x = k * 64 + b;
                if (x >= w) break;
                if (runStart < 0) {
                    runStart = x;
                } else {
                    Out.push_back(TSpan{At.x() + runStart, At.y() + y, x - runStart});
                    runStart = -1;
                }
            }
        }
        if (runStart >= 0) Out.push_back(TSpan{At.x() + runStart, At.y() + y, w - runStart});
    }
}

// A one-pixel outline drawn by Qt's cosmetic stroker into a mask over the part of the target the path's
// box covers, its rows read out a band at a time. The mask's memory is the thread's, kept for its next
// outline (a fresh one for each would cost the system's page handling more than the drawing); an outline
// made while another is read gets memory of its own. A mask not much larger than an outline can cover
// (a few dozen pixels for each pixel of its box's sides: a small shape, or a long thin one) is one of
// 32-bit pixels, which Qt draws long lines into fastest; a larger one has a bit a pixel, read a word at
// a time.
class TMaskRows : public TSpanRows {
public:
    TMaskRows(const QPainterPath& Path, const QPen& Pen, const QRect& Box) : FBox(Box) {
        FStore.swap(Store());
        FSmall = int64_t(Box.width()) * Box.height() <= 32 * (int64_t(Box.width()) + Box.height());
        const size_t rowBytes = FSmall ? size_t(Box.width()) * 4 : size_t((Box.width() + 63) / 64) * 8;
        const size_t words = (rowBytes * size_t(Box.height()) + 7) / 8;
        if (FStore.size() < words) FStore.assign(words, 0);
        std::memset(FStore.data(), 0, words * 8);
        Charge(words * WordWork);
        FMask = QImage(reinterpret_cast<uchar*>(FStore.data()), Box.width(), Box.height(),
                       qsizetype(rowBytes), FSmall ? QImage::Format_RGB32 : QImage::Format_MonoLSB);
        if (!FSmall) {
            FMask.setColorCount(2);
            FMask.setColor(0, 0xFF000000u);
            FMask.setColor(1, 0xFFFFFFFFu);
        }
        QPainter p(&FMask);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.translate(-Box.topLeft());
        p.strokePath(Path, Pen);
    }
    ~TMaskRows() override {
        FMask = QImage();
        if (Store().size() < FStore.size()) Store().swap(FStore);
    }
    TMaskRows(const TMaskRows&) = delete;
    TMaskRows& operator=(const TMaskRows&) = delete;

    int Top() const override { return FRow < 0 ? FBox.top() : FBox.top() + FRow; }
    int Bottom() const override { return FBox.bottom(); }

    void Through(int Last, std::vector<TSpan>& Out) override {
        const int from = std::max(FRow, 0), to = std::min(Last - FBox.top(), FBox.height() - 1);
        if (from > to) return;
        FRow = to + 1;
        if (!FSmall) {
            MonoMaskToSpans(FMask, FBox.topLeft(), from, to, Out);
            return;
        }
        for (int y = from; y <= to; ++y) {
            if (!Charge(uint64_t(FBox.width()))) return;
            const auto* row = reinterpret_cast<const uint32_t*>(FMask.constScanLine(y));
            int x = 0;
            while (x < FBox.width()) {
                while (x < FBox.width() && (row[x] & 0xFF) < 128)
                    ++x;
                const int from = x;
                while (x < FBox.width() && (row[x] & 0xFF) >= 128)
                    ++x;
                if (x > from) Out.push_back(TSpan{FBox.left() + from, FBox.top() + y, x - from});
            }
        }
    }

private:
    static std::vector<uint64_t>& Store() {
        thread_local std::vector<uint64_t> store;
        return store;
    }
    QRect FBox;
    bool FSmall = false;
    std::vector<uint64_t> FStore;
    QImage FMask;
    int FRow = -1;
};

// Rows given from a one-bit mask over Box that spans are added to: the union of shapes, whatever they
// overlap, in memory of a bit for each pixel of the box.
class TUnionRows : public TSpanRows {
public:
    explicit TUnionRows(const QRect& Box)
        : FBox(Box), FMask(Box.width(), Box.height(), QImage::Format_MonoLSB) {
        FMask.fill(0);
        Charge(WordsOf(uint64_t(FMask.sizeInBytes())) * WordWork);
    }

    // Adds the pixels of Spans (inside the box).
    void Add(const std::vector<TSpan>& Spans) {
        for (const TSpan& s : Spans) {
            const int y = s.Y - FBox.top();
            const int from = std::max(s.X, FBox.left()) - FBox.left(),
                      to = std::min(s.X + s.N, FBox.right() + 1) - FBox.left();
            if (y < 0 || y >= FBox.height() || from >= to) continue;
            Charge(WordsOf(uint64_t(to - from) / 8 + 1) * WordWork);
            uchar* row = FMask.scanLine(y);
            for (int x = from; x < to;) {
                if ((x & 7) == 0 && to - x >= 8) {
                    const int bytes = (to - x) / 8;
                    std::memset(row + x / 8, 0xFF, size_t(bytes));
                    x += bytes * 8;
                    continue;
                }
                row[x / 8] = uchar(row[x / 8] | (1u << (x & 7)));
                ++x;
            }
        }
    }

    int Top() const override { return FBox.top() + FRow; }
    int Bottom() const override { return FBox.bottom(); }

    void Through(int Last, std::vector<TSpan>& Out) override {
        const int to = std::min(Last - FBox.top(), FBox.height() - 1);
        if (FRow > to) return;
        MonoMaskToSpans(FMask, FBox.topLeft(), FRow, to, Out);
        FRow = to + 1;
    }

private:
    QRect FBox;
    QImage FMask;
    int FRow = 0;
};

// Wide outlines of polylines longer than this many segments are stroked a piece at a time: Qt's stroke
// of a whole path holds several elements for each of its points, and its edges more.
constexpr int PieceSegments = 1024;

// The wide outline of figures of lines alone, stroked a piece of PieceSegments segments at a time as
// their points come and the pieces' pixels joined in a mask, so that what is held at once is one piece's
// stroke and the mask, however many points the figures have. The pieces overlap by a segment, so that
// every join of a figure is inside one of them, and end flat; a figure's own ends get their caps from a
// piece of their own that runs to the next point and back (a hair short of where it began, so that it
// stays open: its end cap lies inside its start cap). A figure whose last point is its first is closed:
// the piece that ends it goes on over its first segment, for the join there.
class TPieceStroker {
public:
    TPieceStroker(const QPen& Pen, const QRect& Box)
        : FOut(std::make_unique<TUnionRows>(Box)), FBox(Box), FFlat(FlatPen(Pen)), FCaps(Pen),
          FCapped(Pen.capStyle() != Qt::FlatCap), FScan(Box, true) {
        FPoints.reserve(PieceSegments + 3);
    }

    // A figure's points, one at a time, then its end.
    void Point(QPointF P) {
        if (FCount < 2) FFirst[FCount] = P;
        ++FCount;
        FPoints.push_back(P);
        if (FPoints.size() < size_t(PieceSegments) + 3) return;
        // More points come after this piece's: it is not the figure's last.
        Piece(0, PieceSegments + 1, false);
        FPoints.erase(FPoints.begin(), FPoints.begin() + PieceSegments);
    }
    void EndFigure() {
        const size_t segments = FCount > 0 ? FCount - 1 : 0;
        if (segments > 0) {
            const QPointF last = FPoints.back(), beforeLast = FPoints[FPoints.size() - 2];
            const bool closed = segments > 1 && FFirst[0] == last;
            // The pieces left start a piece's segments apart; each reaches the figure's end.
            for (size_t a = 0; a + 1 < FPoints.size() && !DrawStopped(); a += PieceSegments)
                Piece(a, std::min(FPoints.size() - 1, a + PieceSegments + 1), closed);
            if (!closed && FCapped)
                for (const bool first : {true, false}) {
                    const QPointF e = first ? FFirst[0] : last, next = first ? FFirst[1] : beforeLast;
                    const double length = std::hypot(next.x() - e.x(), next.y() - e.y());
                    QPainterPath cap;
                    cap.moveTo(e);
                    cap.lineTo(next);
                    cap.lineTo(length > 0 ? e + (next - e) * (1e-3 / length) : e);
                    Add(FCaps, cap);
                }
        }
        FPoints.clear();
        FCount = 0;
    }

    std::unique_ptr<TSpanRows> Rows() { return std::move(FOut); }

private:
    std::unique_ptr<TUnionRows> FOut;
    QRect FBox;
    QPainterPathStroker FFlat, FCaps;
    bool FCapped;
    // The figure's points not yet stroked whole (from the start of the next piece on), how many it has
    // had, and its first two.
    std::vector<QPointF> FPoints;
    size_t FCount = 0;
    QPointF FFirst[2];
    std::vector<TSpan> FSpans;
    TScanConverter FScan;
    TFlatFigures FFlatStroke;

    static QPen FlatPen(QPen Pen) {
        Pen.setCapStyle(Qt::FlatCap);
        return Pen;
    }

    // The piece of FPoints From to To; one that ends a closed figure goes on over its first segment.
    void Piece(size_t From, size_t To, bool EndsClosed) {
        QPainterPath piece;
        piece.moveTo(FPoints[From]);
        for (size_t i = From + 1; i <= To; ++i)
            piece.lineTo(FPoints[i]);
        if (EndsClosed && To + 1 == FPoints.size()) piece.lineTo(FFirst[1]);
        Add(FFlat, piece);
    }

    // Fills the stroke of a piece into the mask, through a scan converter and lists kept from piece to
    // piece: a fresh allocation of each for every piece would cost the system's page handling more than
    // the stroking.
    void Add(const QPainterPathStroker& Stroker, const QPainterPath& Piece) {
        if (DrawStopped()) return;
        Charge(uint64_t(Piece.elementCount()) * StrokeWork);
        FSpans.clear();
        FScan.Reset();
        FScan.AddPath(Stroker.createStroke(Piece), FFlatStroke);
        FScan.Through(INT32_MAX, FSpans);
        FOut->Add(FSpans);
    }
};

// The wide outline of a path of lines alone, stroked in pieces (TPieceStroker).
std::unique_ptr<TSpanRows> StrokeInPieces(const QPainterPath& Path, const QPen& Pen, const QRect& Box) {
    TPieceStroker stroker(Pen, Box);
    for (int i = 0; i < Path.elementCount() && !DrawStopped(); ++i) {
        const QPainterPath::Element e = Path.elementAt(i);
        if (e.type == QPainterPath::MoveToElement) stroker.EndFigure();
        stroker.Point(QPointF(e.x, e.y));
    }
    stroker.EndFigure();
    return stroker.Rows();
}

// Whether a path is made of moves and lines alone, with more than a piece's segments.
bool LongPolyline(const QPainterPath& Path) {
    if (Path.elementCount() <= PieceSegments + 1) return false;
    for (int i = 0; i < Path.elementCount(); ++i)
        if (Path.elementAt(i).type == QPainterPath::CurveToElement) return false;
    return true;
}

} // namespace Gdiscan

using namespace Gdiscan;

std::unique_ptr<TSpanRows> FillRows(const QPainterPath& Path, Qt::FillRule Rule, const QRect& Box) {
    if (Box.isEmpty()) return nullptr;
    auto scan = std::make_unique<TScanConverter>(Box, Rule == Qt::WindingFill);
    for (const std::vector<QPointF>& f : Flatten(Path))
        if (f.size() > 1) scan->AddPolygon(f);
    return scan;
}

std::unique_ptr<TSpanRows> FillRows(TFigureReader& Figures, QPoint Offset, Qt::FillRule Rule,
                                    const QRect& Box) {
    if (Box.isEmpty()) return nullptr;
    // The lines crossing each row, counted from where they start and end: the edges an edge list would
    // keep (a line cut at a side of the box keeps up to three, a row crossed once each).
    std::vector<int64_t> starts(size_t(Box.height()) + 1, 0);
    uint64_t edges = 0, lines = 0;
    ForEachLine(Figures, true, [&](POINT A, POINT B) {
        ++lines;
        int top = Box.top(), bottom = Box.bottom();
        if (!RowsCrossed(A, B, Offset, top, bottom)) return;
        ++edges;
        ++starts[size_t(top - Box.top())];
        --starts[size_t(bottom - Box.top()) + 1];
    });
    if (DrawStopped()) return nullptr;
    if (edges <= ShapeEdges()) {
        auto scan = std::make_unique<TScanConverter>(Box, Rule == Qt::WindingFill);
        scan->Reserve(size_t(edges + edges / 16 + 16));
        ForEachLine(Figures, true, [&](POINT A, POINT B) { scan->AddLine(A, B, Offset); });
        return scan;
    }
    std::vector<uint64_t> crossings(size_t(Box.height()));
    int64_t active = 0;
    for (size_t y = 0; y < crossings.size(); ++y)
        crossings[y] = uint64_t(active += starts[y]);
    return std::make_unique<TBandFill>(Figures, Offset, Box, Rule == Qt::WindingFill, std::move(crossings),
                                       lines);
}

std::unique_ptr<TSpanRows> StrokeRows(TFigureReader& Figures, bool Closed, QPoint Offset, const QPen& Pen,
                                      const QRect& Box) {
    if (Box.isEmpty()) return nullptr;
    // A figure's points as a path through them places them: at their pixels' centres.
    const auto at = [&](POINT P) { return QPointF(P.X + Offset.x() + 0.5, P.Y + Offset.y() + 0.5); };
    // The path of the figures, as long as it has few elements: a polygon's figures of fewer than two
    // points are left out, a polyline's of none.
    QPainterPath path;
    std::vector<QPointF> figure;
    const bool few = ReadFigures(
        Figures,
        [&](POINT P) {
            figure.push_back(at(P));
            return size_t(path.elementCount()) + figure.size() <= size_t(PieceSegments) + 1;
        },
        [&] {
            if (figure.size() >= (Closed ? 2u : 1u)) {
                path.moveTo(figure[0]);
                for (size_t i = 1; i < figure.size(); ++i)
                    path.lineTo(figure[i]);
                if (Closed) path.closeSubpath();
            }
            figure.clear();
        });
    if (DrawStopped()) return nullptr;
    if (few && path.elementCount() <= PieceSegments + 1) return StrokeRows(path, Pen, Box);
    path = QPainterPath();
    figure = std::vector<QPointF>();
    // Many points: stroked in pieces as they are read.
    TPieceStroker stroker(Pen, Box);
    POINT first{}, last{};
    size_t n = 0;
    ReadFigures(
        Figures,
        [&](POINT P) {
            if (n++ == 0) first = P;
            last = P;
            stroker.Point(at(P));
            return true;
        },
        [&] {
            // Closed as a path's figure is closed: by a line back to its first point.
            if (Closed && n >= 2 && (last.X != first.X || last.Y != first.Y)) stroker.Point(at(first));
            stroker.EndFigure();
            n = 0;
        });
    return stroker.Rows();
}

std::unique_ptr<TSpanRows> StrokeRows(const QPainterPath& Path, const QPen& Pen, const QRect& Box) {
    if (Box.isEmpty() || Path.isEmpty()) return nullptr;
    const bool wide = !Pen.isCosmetic() && Pen.widthF() > 0;
    // What an outline can reach beyond its path: half its width, a mitre's point, a square cap.
    const double reach = wide ? 2 * std::max(Pen.widthF(), Pen.miterLimit() * Pen.widthF()) + 4 : 4;
    QPainterPath path = Path;
    if (ReachesFar(Path, Box)) {
        // Whether the figures were closed decides the joins at their starts; a far figure cut to the
        // target keeps that only where it shows, which is all that matters.
        path = CutNear(Path, Box, reach, false);
        if (path.isEmpty()) return nullptr;
    }
    if (wide) {
        if (LongPolyline(path)) return StrokeInPieces(path, Pen, Box);
        Charge(uint64_t(path.elementCount()) * StrokeWork);
        QPainterPathStroker stroker(Pen);
        return FillRows(stroker.createStroke(path), Qt::WindingFill, Box);
    }
    const QRect b = path.controlPointRect().toAlignedRect().adjusted(-2, -2, 2, 2).intersected(Box);
    if (b.isEmpty()) return nullptr;
    return std::make_unique<TMaskRows>(path, Pen, b);
}

void PathFillSpans(const QPainterPath& Path, Qt::FillRule Rule, const QRect& Box, std::vector<TSpan>& Out) {
    if (const std::unique_ptr<TSpanRows> rows = FillRows(Path, Rule, Box)) rows->Through(INT32_MAX, Out);
}

void PathStrokeSpans(const QPainterPath& Path, const QPen& Pen, const QRect& Box, std::vector<TSpan>& Out) {
    if (const std::unique_ptr<TSpanRows> rows = StrokeRows(Path, Pen, Box)) rows->Through(INT32_MAX, Out);
}

void QtPathSpans(const QPainterPath& Path, const QPen* Pen, Qt::FillRule Rule, const QRect& Box,
                 std::vector<TSpan>& Out) {
    if (Box.isEmpty()) return;
    QImage m(Box.size(), QImage::Format_Grayscale8);
    m.fill(0);
    {
        QPainter p(&m);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.translate(-Box.topLeft());
        QPainterPath path = Path;
        path.setFillRule(Rule);
        if (Pen != nullptr)
            p.strokePath(path, *Pen);
        else
            p.fillPath(path, Qt::white);
    }
    for (int y = 0; y < m.height(); ++y) {
        const uchar* row = m.constScanLine(y);
        for (int x = 0; x < m.width();) {
            while (x < m.width() && row[x] < 128)
                ++x;
            const int from = x;
            while (x < m.width() && row[x] >= 128)
                ++x;
            if (x > from) Out.push_back(TSpan{Box.left() + from, Box.top() + y, x - from});
        }
    }
}

void SubtractSpans(std::vector<TSpan>& From, std::vector<TSpan> What) {
    if (From.empty() || What.empty()) return;
    const auto byRow = [](const TSpan& A, const TSpan& B) { return A.Y != B.Y ? A.Y < B.Y : A.X < B.X; };
    std::sort(What.begin(), What.end(), byRow);
    std::vector<TSpan> out;
    out.reserve(From.size());
    for (const TSpan& s : From) {
        // The spans to take out of this row, from the first that can reach s.
        auto it = std::lower_bound(What.begin(), What.end(), TSpan{INT32_MIN, s.Y, 0}, byRow);
        int x = s.X;
        const int end = s.X + s.N;
        for (; it != What.end() && it->Y == s.Y && it->X < end; ++it) {
            if (it->X + it->N <= x) continue;
            if (it->X > x) out.push_back(TSpan{x, s.Y, it->X - x});
            x = std::max(x, it->X + it->N);
        }
        if (x < end) out.push_back(TSpan{x, s.Y, end - x});
    }
    From.swap(out);
}

} // namespace Gdi
