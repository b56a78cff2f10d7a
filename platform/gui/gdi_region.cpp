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

// Writes a region band by band (see the file's comment). Columns are given as the edges of runs,
// [left, right) pairs from the left, apart from one another.
class TBandWriter {
public:
    // Room is made for Expected rectangles (at most the bound) at once.
    explicit TBandWriter(size_t Expected = 0) : FMost(std::min(MaxRegionRects(), MostRects)) {
        FRects.reserve(std::min<uint64_t>(Expected, FMost));
    }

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

// A band of a region being walked: its rectangles, and the rows it covers.
struct TBandCursor {
    const QRect* At;
    const QRect* End;
    const QRect* BandEnd = nullptr;
    explicit TBandCursor(const QRegion& R) : At(R.begin()), End(R.end()) { Next(); }
    bool Done() const { return At == End; }
    int Top() const { return At->top(); }
    int Bottom() const { return At->bottom(); }
    void Next() {
        if (At != End) BandEnd = Gdiregion::BandEnd(At, End);
    }
    void Advance() {
        At = BandEnd;
        Next();
    }
};

bool Combine(const QRegion& A, const QRegion& B, int Mode, QRegion& Out) {
    // An intersection or a difference has at most the rectangles of both; a union or an exclusive or
    // mostly as many.
    TBandWriter w(size_t(A.rectCount()) + size_t(B.rectCount()));
    TBandCursor a(A), b(B);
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
        if (inA) EdgesOf(a.At, a.BandEnd, ea);
        if (!inA) ea.clear();
        if (inB) EdgesOf(b.At, b.BandEnd, eb);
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
// row is (Num / Den) exactly: Num grows by Step a row.
struct TPolyEdge {
    int Top;    // first row (the upper end's row, taken)
    int Bottom; // last row (the lower end's row is not)
    int64_t Num;
    int64_t Step;
    int64_t Den;
    int Winding;
    int X = 0; // boundary in the current row
    void Place() {
        // The least integer at or above Num / Den (Den > 0).
        const int64_t q = Num / Den, r = Num % Den;
        X = int(std::clamp<int64_t>(q + (r > 0 ? 1 : 0), INT_MIN / 2, INT_MAX / 2));
    }
};

} // namespace

} // namespace Gdiregion

bool PolygonsRegion(const std::vector<QPolygon>& Polygons, Qt::FillRule Rule, const QRect& Box,
                    QRegion& Out) {
    Out = QRegion();
    if (DrawStopped()) return false;
    if (Box.isEmpty()) return true;
    std::vector<TPolyEdge> edges;
    for (const QPolygon& p : Polygons) {
        if (p.size() < 3) continue;
        for (int i = 0; i < p.size(); ++i) {
            QPoint a = p[i], b = p[(i + 1) % p.size()];
            if (a.y() == b.y()) continue;
            const int winding = a.y() < b.y() ? 1 : -1;
            if (a.y() > b.y()) std::swap(a, b);
            const int top = std::max(a.y(), Box.top()), bottom = std::min(b.y() - 1, Box.bottom());
            if (top > bottom) continue;
            const int64_t den = int64_t(b.y()) - a.y(), dx = int64_t(b.x()) - a.x();
            TPolyEdge e{top, bottom, int64_t(a.x()) * den + (int64_t(top) - a.y()) * dx, dx, den, winding};
            edges.push_back(e);
        }
    }
    // Each edge made, and sorted, as a shape's edges are when it is filled.
    if (!Charge((uint64_t(edges.size()) + SortWork(edges.size())) * EdgeWork)) return false;
    if (edges.empty()) return true;
    std::sort(edges.begin(), edges.end(),
              [](const TPolyEdge& A, const TPolyEdge& B) { return A.Top < B.Top; });
    int last = INT_MIN;
    for (const TPolyEdge& e : edges)
        last = std::max(last, e.Bottom);
    TBandWriter w;
    std::vector<TPolyEdge*> active;
    std::vector<int> runs;
    size_t next = 0;
    const int left = Box.left(), right = Box.right() + 1;
    for (int y = edges.front().Top; y <= last; ++y) {
        if (active.empty() && next < edges.size() && edges[next].Top > y) y = edges[next].Top;
        std::erase_if(active, [y](const TPolyEdge* E) { return E->Bottom < y; });
        for (; next < edges.size() && edges[next].Top <= y; ++next)
            active.push_back(&edges[next]);
        for (TPolyEdge* e : active)
            e->Place();
        // From one row to the next only edges that cross change places: an insertion sort costs the
        // edges and their crossings; a row where many cross is sorted whole instead.
        const size_t n = active.size(), movesAllowed = 4 * n + 16;
        size_t moves = 0;
        for (size_t i = 1; i < n && moves <= movesAllowed; ++i) {
            TPolyEdge* e = active[i];
            size_t j = i;
            for (; j > 0 && active[j - 1]->X > e->X && moves <= movesAllowed; --j, ++moves)
                active[j] = active[j - 1];
            active[j] = e;
        }
        if (moves > movesAllowed) {
            std::sort(active.begin(), active.end(),
                      [](const TPolyEdge* A, const TPolyEdge* B) { return A->X < B->X; });
            moves += SortWork(n);
        }
        if (!Charge((n + moves) * EdgeWork + BandWork)) return false;
        runs.clear();
        int winding = 0;
        for (size_t i = 0; i + 1 < n; ++i) {
            winding += active[i]->Winding;
            if (Rule == Qt::WindingFill ? winding == 0 : (i & 1) != 0) continue;
            const int a = std::max(active[i]->X, left), b = std::min(active[i + 1]->X, right);
            if (b <= a) continue;
            if (!runs.empty() && runs.back() >= a)
                runs.back() = std::max(runs.back(), b);
            else
                runs.insert(runs.end(), {a, b});
        }
        if (!w.Band(y, y, runs)) return false;
        for (TPolyEdge* e : active)
            e->Num += e->Step;
    }
    w.Finish(Out);
    return true;
}

} // namespace Gdi
