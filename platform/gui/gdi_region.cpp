// Kelvor GUI layer: regions built, combined and walked in one pass over their bands (see gdiregion.h).
//
// Every result is written band by band through one writer, which merges a band into the one above it
// when the two touch and hold the same columns (so that a region comes out as Qt's own operations would
// make it, and compares equal to theirs), counts the rectangles it writes, and gives up once they pass
// the bound of the drawing under way: a region's memory is bounded before it is spent.
#include "platform/gui/gdi_private.h"
#include "platform/gui/gdiregion.h"
#include "platform/gui/gdiwork.h"

#include <QPolygon>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <string>

namespace Gdi {

namespace Gdiregion {

// The most rectangles any region is made of, with a limit or without: well within Qt's count of them.
constexpr uint64_t MostRects = uint64_t(1) << 28;

const QRect* FirstBandFrom(std::span<const QRect> Rects, int Y) {
    // Bottoms never fall from one rectangle to the next, and a band's rectangles share theirs.
    return std::partition_point(Rects.data(), Rects.data() + Rects.size(),
                                [Y](const QRect& R) { return R.bottom() < Y; });
}

const QRect* FirstInBandFrom(std::span<const QRect> Band, int X) {
    return std::partition_point(Band.data(), Band.data() + Band.size(),
                                [X](const QRect& R) { return R.right() < X; });
}

const QRect* BandEnd(const QRect* Begin, const QRect* End) {
    const int top = Begin->top();
    return std::partition_point(Begin, End, [top](const QRect& R) { return R.top() <= top; });
}

namespace {

// The memory the rectangles of a region are written into, kept for the thread's next region while a
// drawing under a limit goes on (at most its bound of rectangles): a region of the picture's size
// written into fresh memory each time costs the system's page handling more than its writing.
std::vector<QRect>& RectStore() {
    thread_local std::vector<QRect> store;
    return store;
}

// Writes a region band by band (see the file's comment). Columns are given as the edges of runs,
// [left, right) pairs from the left, apart from one another.
class TBandWriter {
public:
    // Room is made for Expected rectangles (at most the bound) at once.
    explicit TBandWriter(size_t Expected = 0) : FMost(std::min(MaxRegionRects(), MostRects)) {
        // A writer while another writes (none does now) gets memory of its own.
        FRects.swap(RectStore());
        FRects.clear();
        FRects.reserve(std::min<uint64_t>(Expected, FMost));
    }
    ~TBandWriter() {
        if (DrawLimited() && RectStore().capacity() < FRects.capacity()) RectStore().swap(FRects);
    }
    TBandWriter(const TBandWriter&) = delete;
    TBandWriter& operator=(const TBandWriter&) = delete;

    // Adds the rows Top to Bottom with the runs Edges; false once the region has grown past its bound
    // (the drawing is then stopped, saying so) or the drawing has stopped.
    bool Band(int Top, int Bottom, const std::vector<int>& Edges) {
        if (Edges.empty()) return true;
        const size_t n = Edges.size() / 2;
        if (FBandAt < FRects.size() && FRects.back().bottom() + 1 == Top && FRects.size() - FBandAt == n) {
            bool same = true;
            for (size_t i = 0; i < n && same; ++i) {
                const QRect& r = FRects[FBandAt + i];
                same = r.left() == Edges[2 * i] && r.right() + 1 == Edges[2 * i + 1];
            }
            if (!Charge(n * RectReadWork)) return false;
            if (same) {
                for (size_t i = FBandAt; i < FRects.size(); ++i)
                    FRects[i].setBottom(Bottom);
                return true;
            }
        }
        if (FRects.size() + n > FMost) {
            StopDrawing("it makes a region of more than " + std::to_string(FMost) +
                        " rectangles, more than a picture of its size may take");
            return false;
        }
        if (!Charge(n * RectWork)) return false;
        FBandAt = FRects.size();
        for (size_t i = 0; i < n; ++i)
            FRects.emplace_back(QPoint(Edges[2 * i], Top), QPoint(Edges[2 * i + 1] - 1, Bottom));
        return true;
    }

    void Finish(QRegion& Out) {
        Out = QRegion();
        if (FRects.size() == 1)
            Out = QRegion(FRects[0]);
        else if (!FRects.empty())
            Out.setRects(FRects.data(), int(FRects.size()));
    }

private:
    uint64_t FMost;
    std::vector<QRect> FRects;
    size_t FBandAt = SIZE_MAX; // where the last band begins
};

// The runs of a band's rectangles as edges.
void EdgesOf(const QRect* Begin, const QRect* End, std::vector<int>& Out) {
    Out.clear();
    for (const QRect* r = Begin; r != End; ++r) {
        Out.push_back(r->left());
        Out.push_back(r->right() + 1);
    }
}

// The runs where Mode holds of the runs A and B (edges, as the writer takes them).
void CombineRuns(const std::vector<int>& A, const std::vector<int>& B, int Mode, std::vector<int>& Out) {
    Out.clear();
    size_t i = 0, j = 0;
    bool inA = false, inB = false, in = false;
    while (i < A.size() || j < B.size()) {
        const int x = std::min(i < A.size() ? A[i] : INT_MAX, j < B.size() ? B[j] : INT_MAX);
        if (i < A.size() && A[i] == x) {
            inA = !inA;
            ++i;
        }
        if (j < B.size() && B[j] == x) {
            inB = !inB;
            ++j;
        }
        const bool now = Mode == RGN_AND   ? inA && inB
                         : Mode == RGN_OR  ? inA || inB
                         : Mode == RGN_XOR ? inA != inB
                                           : inA && !inB;
        if (now != in) {
            // Runs that touch join.
            if (now && !Out.empty() && Out.back() == x)
                Out.pop_back();
            else
                Out.push_back(x);
            in = now;
        }
    }
}

// A band of a region being walked, read moved by By: its rectangles, and the rows it covers.
struct TBandCursor {
    const QRect* At;
    const QRect* End;
    QPoint By;
    const QRect* BandEnd = nullptr;
    explicit TBandCursor(const QRegion& R, QPoint ABy = QPoint()) : At(R.begin()), End(R.end()), By(ABy) {
        Next();
    }
    bool Done() const { return At == End; }
    int Top() const { return At->top() + By.y(); }
    int Bottom() const { return At->bottom() + By.y(); }
    void Next() {
        if (At != End) BandEnd = Gdiregion::BandEnd(At, End);
    }
    void Advance() {
        At = BandEnd;
        Next();
    }
    // The runs of the band as edges.
    void Edges(std::vector<int>& Out) const {
        EdgesOf(At, BandEnd, Out);
        for (int& x : Out)
            x += By.x();
    }
};

// A and B combined by Mode, B read moved by ByB.
bool Combine(const QRegion& A, const QRegion& B, int Mode, QRegion& Out, QPoint ByB = QPoint()) {
    // An intersection or a difference has at most the rectangles of both; a union or an exclusive or
    // mostly as many.
    TBandWriter w(size_t(A.rectCount()) + size_t(B.rectCount()));
    TBandCursor a(A), b(B, ByB);
    std::vector<int> ea, eb, out;
    int y = INT_MIN;
    while (!a.Done() || !b.Done()) {
        const int ta = a.Done() ? INT_MAX : a.Top(), tb = b.Done() ? INT_MAX : b.Top();
        y = std::max(y, std::min(ta, tb));
        const bool inA = ta <= y, inB = tb <= y;
        // The rows from y on where neither region changes its columns.
        int last = INT_MAX;
        last = std::min(last, inA ? a.Bottom() : ta == INT_MAX ? INT_MAX : ta - 1);
        last = std::min(last, inB ? b.Bottom() : tb == INT_MAX ? INT_MAX : tb - 1);
        if (inA) a.Edges(ea);
        if (!inA) ea.clear();
        if (inB) b.Edges(eb);
        if (!inB) eb.clear();
        if (!Charge((ea.size() + eb.size()) / 2 * RectReadWork + BandWork)) return false;
        CombineRuns(ea, eb, Mode, out);
        if (!w.Band(y, last, out)) return false;
        if (inA && a.Bottom() == last) a.Advance();
        if (inB && b.Bottom() == last) b.Advance();
        if (last == INT_MAX) break;
        y = last + 1;
        // An intersection ends with either region, a difference with the first.
        if ((Mode == RGN_AND && (a.Done() || b.Done())) || (Mode == RGN_DIFF && a.Done())) break;
    }
    w.Finish(Out);
    return true;
}

} // namespace

void ReleaseScratch() {
    std::vector<QRect>().swap(RectStore());
}

} // namespace Gdiregion

using namespace Gdiregion;

bool RegionOfRects(std::span<const QRect> Rects, QRegion& Out) {
    Out = QRegion();
    if (DrawStopped()) return false;
    std::vector<QRect> rects;
    rects.reserve(Rects.size());
    for (const QRect& r : Rects)
        if (!r.isEmpty()) rects.push_back(r);
    if (rects.empty()) return true;
    if (rects.size() == 1) {
        Out = QRegion(rects[0]);
        return true;
    }
    std::sort(rects.begin(), rects.end(), [](const QRect& A, const QRect& B) { return A.top() < B.top(); });
    // The rows where a rectangle begins or ends, then the runs of the rectangles over each stretch
    // between two of them, the rectangles over it kept in order of their left sides.
    std::vector<int> rows;
    rows.reserve(2 * rects.size());
    for (const QRect& r : rects) {
        rows.push_back(r.top());
        rows.push_back(r.bottom() + 1);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (!Charge(SortWork(rects.size()))) return false;
    TBandWriter w;
    std::vector<QRect> active;
    std::vector<int> edges;
    size_t next = 0;
    for (size_t k = 0; k + 1 < rows.size(); ++k) {
        const int y = rows[k];
        std::erase_if(active, [y](const QRect& R) { return R.bottom() < y; });
        for (; next < rects.size() && rects[next].top() <= y; ++next) {
            const QRect& r = rects[next];
            active.insert(
                std::upper_bound(active.begin(), active.end(), r,
                                 [](const QRect& A, const QRect& B) { return A.left() < B.left(); }),
                r);
        }
        if (!Charge(active.size() * RectReadWork + BandWork)) return false;
        edges.clear();
        for (const QRect& r : active) {
            if (!edges.empty() && r.left() <= edges.back()) {
                edges.back() = std::max(edges.back(), r.right() + 1);
                continue;
            }
            edges.push_back(r.left());
            edges.push_back(r.right() + 1);
        }
        if (!w.Band(y, rows[k + 1] - 1, edges)) return false;
    }
    w.Finish(Out);
    return true;
}

bool CombineRegion(const QRegion& A, const QRegion& B, int Mode, QRegion& Out) {
    if (Mode == RGN_COPY) {
        Out = A;
        return true;
    }
    if (Mode != RGN_AND && Mode != RGN_OR && Mode != RGN_XOR && Mode != RGN_DIFF) return false;
    if (DrawStopped()) {
        Out = QRegion();
        return false;
    }
    // What needs no walk: an empty side, and one side a rectangle the other is cut to.
    if (A.isEmpty() || B.isEmpty()) {
        Out = Mode == RGN_AND ? QRegion() : A.isEmpty() && Mode != RGN_DIFF ? B : A.isEmpty() ? QRegion() : A;
        return true;
    }
    if (Mode == RGN_AND && B.rectCount() == 1) return IntersectRegion(A, B.boundingRect(), Out);
    if (Mode == RGN_AND && A.rectCount() == 1) return IntersectRegion(B, A.boundingRect(), Out);
    QRegion r;
    if (!Combine(A, B, Mode, r)) {
        Out = QRegion();
        return false;
    }
    Out = r;
    return true;
}

bool IntersectRegion(const QRegion& A, const QRect& R, QRegion& Out, QPoint By) {
    if (DrawStopped()) {
        Out = QRegion();
        return false;
    }
    if (By.isNull() && R.contains(A.boundingRect())) {
        Out = A;
        return true;
    }
    const QRect bounds = A.boundingRect().translated(By).intersected(R);
    if (bounds.isEmpty() || A.isEmpty()) {
        Out = QRegion();
        return true;
    }
    if (A.rectCount() == 1) {
        Out = QRegion(bounds);
        return true;
    }
    // The rectangle in A's own place.
    const QRect cut = R.translated(-By);
    TBandWriter w(size_t(A.rectCount()));
    std::vector<int> edges;
    const std::span<const QRect> rects = RectsOf(A);
    const QRect* end = rects.data() + rects.size();
    for (const QRect* b = FirstBandFrom(rects, cut.top()); b != end && b->top() <= cut.bottom();) {
        const QRect* e = BandEnd(b, end);
        edges.clear();
        const QRect* q = FirstInBandFrom(std::span<const QRect>(b, e), cut.left());
        for (; q != e && q->left() <= cut.right(); ++q) {
            edges.push_back(std::max(q->left(), cut.left()) + By.x());
            edges.push_back(std::min(q->right(), cut.right()) + 1 + By.x());
        }
        if (!Charge(edges.size() / 2 * RectReadWork + BandWork) ||
            !w.Band(std::max(b->top(), cut.top()) + By.y(), std::min(b->bottom(), cut.bottom()) + By.y(),
                    edges)) {
            Out = QRegion();
            return false;
        }
        b = e;
    }
    w.Finish(Out);
    return true;
}

QRegion MovedRegion(const QRegion& R, QPoint By) {
    if (By.isNull() || R.isEmpty()) return R;
    Charge(uint64_t(R.rectCount()) * RectWork);
    return R.translated(By);
}

bool FrameRegion(const QRegion& R, int Width, int Height, QRegion& Out) {
    Out = QRegion();
    if (DrawStopped()) return false;
    const QRect box = R.boundingRect();
    // What all four moved places hold: nothing when a frame is as wide as the region.
    QRegion inner;
    if (Width < box.width() && Height < box.height()) {
        inner = R;
        for (const QPoint by : {QPoint(Width, 0), QPoint(-Width, 0), QPoint(0, Height), QPoint(0, -Height)}) {
            if (by.isNull() || inner.isEmpty()) continue;
            QRegion next;
            if (!Combine(inner, R, RGN_AND, next, by)) return false;
            inner = next;
        }
    }
    return CombineRegion(R, inner, RGN_DIFF, Out);
}

HRGN RegionHandle(const QRegion& R) {
    return NewRegion(R);
}

std::span<const QRect> BandAt(std::span<const QRect> Rects, int Y) {
    const QRect* end = Rects.data() + Rects.size();
    const QRect* b = FirstBandFrom(Rects, Y);
    if (b == end || b->top() > Y) return {};
    return std::span<const QRect>(b, BandEnd(b, end));
}

bool RegionContains(std::span<const QRect> Rects, QPoint P) {
    const std::span<const QRect> band = BandAt(Rects, P.y());
    const QRect* q = FirstInBandFrom(band, P.x());
    return q != band.data() + band.size() && q->left() <= P.x();
}

void ClipSpansTo(std::span<const QRect> Rects, std::vector<TSpan>& Spans) {
    if (Rects.size() == 1) {
        ClipSpans(Rects[0], Spans);
        return;
    }
    std::vector<TSpan> out;
    out.reserve(Spans.size());
    ForEachSpanPartIn(Rects, Spans, [&](const TSpan& Part) { out.push_back(Part); });
    Spans.swap(out);
}

// ---- Polygons ---------------------------------------------------------------------------------------

namespace Gdiregion {

namespace {

// An edge of a polygon in the rows it crosses: row Y's pixels from its boundary on lie right of it,
// the boundary being the first pixel whose centre is at or right of the edge there. The edge's x at a
// row is Q + R / Den exactly (0 <= R < Den), stepped by SQ + SR / Den a row: no row divides.
struct TPolyEdge {
    int64_t Q;
    int64_t R;
    int64_t SQ;
    int64_t SR;
    int64_t Den;
    int Top;    // first row (the upper end's row, taken)
    int Bottom; // last row (the lower end's row is not)
    int Winding;
    int X = 0; // boundary in the current row
    void Place() {
        // The least integer at or above the edge's x.
        X = int(std::clamp<int64_t>(Q + (R > 0 ? 1 : 0), INT_MIN / 2, INT_MAX / 2));
    }
    void Step() {
        Q += SQ;
        R += SR;
        if (R >= Den) {
            R -= Den;
            ++Q;
        }
    }
};

// Num / Den rounded down, and what is left (Den > 0).
void FloorDivide(int64_t Num, int64_t Den, int64_t& Q, int64_t& R) {
    Q = Num / Den;
    R = Num % Den;
    if (R < 0) {
        R += Den;
        --Q;
    }
}

// The rows of Box a polygon's line from A to B crosses (its upper end's row taken, its lower end's
// not); false when it crosses none.
bool EdgeRows(QPoint A, QPoint B, const QRect& Box, int& Top, int& Bottom) {
    if (A.y() == B.y()) return false;
    Top = std::max(std::min(A.y(), B.y()), Box.top());
    Bottom = std::min(std::max(A.y(), B.y()) - 1, Box.bottom());
    return Top <= Bottom;
}

// Calls Line(A, B) with each line of the polygons that have a surface.
template <typename TLine> void ForEachPolygonLine(const std::vector<QPolygon>& Polygons, TLine&& Line) {
    for (const QPolygon& p : Polygons) {
        if (p.size() < 3) continue;
        for (int i = 0; i < p.size(); ++i)
            Line(p[i], p[(i + 1) % p.size()]);
    }
}

} // namespace

} // namespace Gdiregion

bool PolygonsRegion(const std::vector<QPolygon>& Polygons, Qt::FillRule Rule, const QRect& Box,
                    QRegion& Out) {
    Out = QRegion();
    if (DrawStopped()) return false;
    if (Box.isEmpty()) return true;
    // What the sweep costs is known from the lines before any edge is made: each edge made and sorted,
    // and stepped and kept in order in each row it crosses, and each row.
    uint64_t count = 0, crossings = 0;
    int first = INT_MAX, last = INT_MIN;
    ForEachPolygonLine(Polygons, [&](QPoint A, QPoint B) {
        int top = 0, bottom = 0;
        if (!EdgeRows(A, B, Box, top, bottom)) return;
        ++count;
        crossings += uint64_t(bottom - top + 1);
        first = std::min(first, top);
        last = std::max(last, bottom);
    });
    if (count == 0) return true;
    if (!ChargeFirst((count + SortWork(count) + crossings) * RegionEdgeWork +
                     uint64_t(last - first + 1) * BandWork))
        return false;
    // The edges by value, in the order of their rows: a row's edges are read in the order of memory.
    std::vector<TPolyEdge> edges;
    edges.reserve(size_t(count));
    ForEachPolygonLine(Polygons, [&](QPoint A, QPoint B) {
        int top = 0, bottom = 0;
        if (!EdgeRows(A, B, Box, top, bottom)) return;
        const int winding = A.y() < B.y() ? 1 : -1;
        if (A.y() > B.y()) std::swap(A, B);
        const int64_t den = int64_t(B.y()) - A.y(), dx = int64_t(B.x()) - A.x();
        TPolyEdge e{0, 0, 0, 0, den, top, bottom, winding};
        FloorDivide(int64_t(A.x()) * den + (int64_t(top) - A.y()) * dx, den, e.Q, e.R);
        FloorDivide(dx, den, e.SQ, e.SR);
        edges.push_back(e);
    });
    std::sort(edges.begin(), edges.end(),
              [](const TPolyEdge& A, const TPolyEdge& B) { return A.Top < B.Top; });
    TBandWriter w;
    std::vector<TPolyEdge> active;
    std::vector<int> runs;
    size_t next = 0;
    const int left = Box.left(), right = Box.right() + 1;
    for (int y = first; y <= last; ++y) {
        if (active.empty() && next < edges.size() && edges[next].Top > y) y = edges[next].Top;
        std::erase_if(active, [y](const TPolyEdge& E) { return E.Bottom < y; });
        for (; next < edges.size() && edges[next].Top <= y; ++next)
            active.push_back(edges[next]);
        for (TPolyEdge& e : active)
            e.Place();
        // From one row to the next only edges that cross change places: an insertion sort costs the
        // edges and their crossings; a row where many cross is sorted whole instead. The moves are
        // charged beside the crossings, which were charged before.
        const size_t n = active.size(), movesAllowed = 4 * n + 16;
        size_t moves = 0;
        for (size_t i = 1; i < n && moves <= movesAllowed; ++i) {
            const TPolyEdge e = active[i];
            size_t j = i;
            for (; j > 0 && active[j - 1].X > e.X && moves <= movesAllowed; --j, ++moves)
                active[j] = active[j - 1];
            active[j] = e;
        }
        if (moves > movesAllowed) {
            std::sort(active.begin(), active.end(),
                      [](const TPolyEdge& A, const TPolyEdge& B) { return A.X < B.X; });
            moves += SortWork(n);
        }
        if (!Charge(moves * RegionEdgeWork)) return false;
        runs.clear();
        int winding = 0;
        for (size_t i = 0; i + 1 < n; ++i) {
            winding += active[i].Winding;
            if (Rule == Qt::WindingFill ? winding == 0 : (i & 1) != 0) continue;
            const int a = std::max(active[i].X, left), b = std::min(active[i + 1].X, right);
            if (b <= a) continue;
            if (!runs.empty() && runs.back() >= a)
                runs.back() = std::max(runs.back(), b);
            else
                runs.insert(runs.end(), {a, b});
        }
        if (!w.Band(y, y, runs)) return false;
        for (TPolyEdge& e : active)
            e.Step();
    }
    w.Finish(Out);
    return true;
}

} // namespace Gdi
