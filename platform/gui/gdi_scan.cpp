// Kelvor GUI layer: the scan conversion of filled and outlined shapes into spans.
//
// Curves, polygons and wide outlines are filled by the rules of Qt's raster engine without
// antialiasing, which drew them before into a coverage mask the size of the shape: curves flattened to
// within a quarter of a pixel, points kept in 1/64 pixel, and a pixel taken when its centre lies right
// of an edge crossing its row (a centre exactly on the edge goes to the pixel left of it) and below a
// vertex at the top of an edge (exactly on it: the pixel below), with the edge's x stepped row by row in
// 16.16 fixed point. The same pixels come out, but as spans from one edge list for all the figures of a
// shape, and only for the rows and columns of the target: a fill costs the rows it crosses, the edges
// active in them and the pixels it covers, whatever the size of its bounding box. One-pixel outlines
// are still drawn by Qt, into a one-bit mask read a word at a time.
#include "platform/gui/gdi_private.h"
#include "platform/gui/gdiwork.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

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
    return int64_t(f >= 0 ? std::floor(f + 0.5) : std::ceil(f - 0.5));
}

// Products of 16.16 values that may reach beyond 64 bits for far points, held back to a bound no
// point inside the target comes near.
__extension__ using TWide = __int128;
int64_t Held(TWide V) {
    constexpr int64_t Most = int64_t(1) << 62;
    return int64_t(V < -Most ? -Most : V > Most ? Most : V);
}

// An edge in the rows it crosses: its x (16.16, half a pixel added) at row Top and its step per row.
struct TEdge {
    int64_t X;
    int64_t Delta;
    int Top;
    int Bottom;
    int Winding;
};

class TScanConverter {
public:
    explicit TScanConverter(const QRect& Box)
        : FTop(Box.top()), FBottom(Box.bottom()), FLeft(Box.left()), FRight(Box.right()),
          FLeftFP(int64_t(Box.left()) << 16), FRightFP(int64_t(Box.right() + 1) << 16) {}

    void AddPolygon(const std::vector<QPointF>& P) {
        for (size_t i = 0; i < P.size(); ++i) {
            const QPointF a = P[i], b = P[(i + 1) % P.size()];
            AddLine(To26Dot6(a.x()), To26Dot6(a.y()), To26Dot6(b.x()), To26Dot6(b.y()));
        }
    }

    // The spans of the rows crossed, by the fill rule, cut to the box. The edges active in a row are
    // kept in the order of their crossings: from one row to the next only edges that cross each other
    // change places, so a row costs its edges and their crossings, and a sort of its edges at most.
    void Spans(bool Winding, std::vector<TSpan>& Out) {
        if (FEdges.empty()) return;
        std::sort(FEdges.begin(), FEdges.end(), [](const TEdge& A, const TEdge& B) { return A.Top < B.Top; });
        int bottom = INT32_MIN;
        for (const TEdge& e : FEdges)
            bottom = std::max(bottom, e.Bottom);
        std::vector<TEdge*> active;
        size_t next = 0;
        uint64_t steps = 0;
        for (int y = FEdges.front().Top; y <= bottom; ++y) {
            if (active.empty() && next < FEdges.size() && FEdges[next].Top > y) y = FEdges[next].Top;
            size_t kept = 0;
            for (TEdge* e : active)
                if (e->Bottom >= y) active[kept++] = e;
            active.resize(kept);
            while (next < FEdges.size() && FEdges[next].Top <= y)
                active.push_back(&FEdges[next++]);
            // Insertion sort by the crossing's x from the last row's order; a row where many edges cross
            // (more moves than a few for each edge) is sorted whole instead.
            const size_t n = active.size(), most = 4 * n + 16;
            size_t moves = 0;
            for (size_t i = 1; i < n && moves <= most; ++i) {
                TEdge* e = active[i];
                size_t j = i;
                for (; j > 0 && active[j - 1]->X > e->X && moves <= most; --j, ++moves)
                    active[j] = active[j - 1];
                active[j] = e;
            }
            if (moves > most) {
                std::sort(active.begin(), active.end(),
                          [](const TEdge* A, const TEdge* B) { return A->X < B->X; });
                moves += n * size_t(std::bit_width(n));
            }
            steps += n + moves;
            int winding = 0;
            for (size_t i = 0; i + 1 < active.size(); ++i) {
                winding += active[i]->Winding;
                if (Winding ? winding == 0 : (winding & 1) == 0) continue;
                const int64_t a = std::max<int64_t>(active[i]->X >> 16, FLeft),
                              b = std::min<int64_t>(active[i + 1]->X >> 16, int64_t(FRight) + 1);
                if (b <= a) continue;
                if (!Out.empty() && Out.back().Y == y && Out.back().X + Out.back().N == int(a))
                    Out.back().N += int(b - a);
                else
                    Out.push_back(TSpan{int(a), y, int(b - a)});
            }
            for (TEdge* e : active)
                e->X += e->Delta;
        }
        DrawWork().PixelSteps += steps;
    }

private:
    int FTop, FBottom, FLeft, FRight;
    int64_t FLeftFP, FRightFP;
    std::vector<TEdge> FEdges;

    // Cuts the part of an edge beyond the left or right side of the box (Edge: that side's x) to a
    // vertical edge along the side, which keeps its winding for the rows it covers; true when nothing
    // of the edge is left inside.
    bool Cut(int64_t& X, int& Top, int& Bottom, int64_t Slope, int64_t Edge, int Winding) {
        const bool right = Edge == FRightFP;
        if (X == Edge) {
            if ((Slope > 0) ^ right) return false;
            FEdges.push_back(TEdge{Edge, 0, Top, Bottom, Winding});
            return true;
        }
        const int64_t last = Held(TWide(X) + TWide(Slope) * (Bottom - Top));
        if (last == Edge) {
            if ((Slope < 0) ^ right) return false;
            FEdges.push_back(TEdge{Edge, 0, Top, Bottom, Winding});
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
                FEdges.push_back(TEdge{Edge, 0, Top, middle, Winding});
                if (middle == Bottom) return true;
                X = Held(TWide(X) + TWide(Slope) * (height + 1));
                Top = middle + 1;
            } else {
                // The bottom part does.
                const int middle = Top + heightOf(rows);
                if (middle != Bottom) {
                    FEdges.push_back(TEdge{Edge, 0, middle + 1, Bottom, Winding});
                    Bottom = middle;
                }
            }
            return false;
        }
        if ((X < Edge) ^ right) {
            FEdges.push_back(TEdge{Edge, 0, Top, Bottom, Winding});
            return true;
        }
        return false;
    }

    // An edge between two points in 1/64 pixel: the rows whose centres it crosses (its top end
    // excluded, its bottom end included), cut to the box.
    void AddLine(int64_t AX, int64_t AY, int64_t BX, int64_t BY) {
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
            FEdges.push_back(TEdge{std::clamp(aFP, FLeftFP, FRightFP), 0, rowTop, rowBottom, winding});
            return;
        }
        const int64_t slope = int64_t(double(BX - AX) / double(BY - AY) * 65536.);
        int64_t x = Held(TWide(aFP) + ((TWide(slope) * ((int64_t(rowTop) << 16) + 32768 - AY * 1024)) >> 16));
        if (Cut(x, rowTop, rowBottom, slope, FLeftFP, winding)) return;
        if (Cut(x, rowTop, rowBottom, slope, FRightFP, winding)) return;
        FEdges.push_back(TEdge{x, slope, rowTop, rowBottom, winding});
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

// Spans of the set bits of a one-bit mask (least significant bit first) placed at At, read a word at a
// time so that the empty parts cost one step per 64 pixels.
void MonoMaskToSpans(const QImage& Mask, QPoint At, std::vector<TSpan>& Out) {
    const int w = Mask.width();
    const int words = (w + 63) / 64;
    uint64_t steps = 0;
    for (int y = 0; y < Mask.height(); ++y) {
        const uchar* row = Mask.constScanLine(y);
        const int bytes = (w + 7) / 8;
        int runStart = -1;
        for (int k = 0; k < words; ++k) {
            uint64_t v = 0;
            std::memcpy(&v, row + k * 8, size_t(std::min(8, bytes - k * 8)));
            ++steps;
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
    DrawWork().PixelSteps += steps;
}

} // namespace Gdiscan

using namespace Gdiscan;

void PathFillSpans(const QPainterPath& Path, Qt::FillRule Rule, const QRect& Box, std::vector<TSpan>& Out) {
    if (Box.isEmpty()) return;
    TScanConverter scan(Box);
    for (const std::vector<QPointF>& f : Flatten(Path))
        if (f.size() > 1) scan.AddPolygon(f);
    scan.Spans(Rule == Qt::WindingFill, Out);
}

void PathStrokeSpans(const QPainterPath& Path, const QPen& Pen, const QRect& Box, std::vector<TSpan>& Out) {
    if (Box.isEmpty() || Path.isEmpty()) return;
    const bool wide = !Pen.isCosmetic() && Pen.widthF() > 0;
    // What an outline can reach beyond its path: half its width, a mitre's point, a square cap.
    const double reach = wide ? 2 * std::max(Pen.widthF(), Pen.miterLimit() * Pen.widthF()) + 4 : 4;
    QPainterPath path = Path;
    if (ReachesFar(Path, Box)) {
        // Whether the figures were closed decides the joins at their starts; a far figure cut to the
        // target keeps that only where it shows, which is all that matters.
        path = CutNear(Path, Box, reach, false);
        if (path.isEmpty()) return;
    }
    if (wide) {
        QPainterPathStroker stroker(Pen);
        PathFillSpans(stroker.createStroke(path), Qt::WindingFill, Box, Out);
        return;
    }
    // One-pixel outlines: drawn by Qt's cosmetic stroker into a mask over the part of the target the
    // path's box covers. Its memory is kept for the thread's next outline (a fresh one for each would
    // cost the system's page handling more than the drawing). A mask not much larger than an outline
    // can cover (a few dozen pixels for each pixel of its box's sides: a small shape, or a long thin
    // one) is one of 32-bit pixels, which Qt draws long lines into fastest; a larger one has a bit a
    // pixel, read a word at a time.
    const QRect b = path.controlPointRect().toAlignedRect().adjusted(-2, -2, 2, 2).intersected(Box);
    if (b.isEmpty()) return;
    thread_local std::vector<uint64_t> store;
    const bool small = int64_t(b.width()) * b.height() <= 32 * (int64_t(b.width()) + b.height());
    const size_t rowBytes = small ? size_t(b.width()) * 4 : size_t((b.width() + 63) / 64) * 8;
    const size_t words = (rowBytes * size_t(b.height()) + 7) / 8;
    if (store.size() < words) store.assign(words, 0);
    std::memset(store.data(), 0, words * 8);
    DrawWork().PixelSteps += words;
    QImage mask(reinterpret_cast<uchar*>(store.data()), b.width(), b.height(), qsizetype(rowBytes),
                small ? QImage::Format_RGB32 : QImage::Format_MonoLSB);
    if (!small) {
        mask.setColorCount(2);
        mask.setColor(0, 0xFF000000u);
        mask.setColor(1, 0xFFFFFFFFu);
    }
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.translate(-b.topLeft());
        p.strokePath(path, Pen);
    }
    if (!small) {
        MonoMaskToSpans(mask, b.topLeft(), Out);
        return;
    }
    DrawWork().PixelSteps += uint64_t(b.width()) * uint64_t(b.height());
    for (int y = 0; y < b.height(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(mask.constScanLine(y));
        int x = 0;
        while (x < b.width()) {
            while (x < b.width() && (row[x] & 0xFF) < 128)
                ++x;
            const int from = x;
            while (x < b.width() && (row[x] & 0xFF) >= 128)
                ++x;
            if (x > from) Out.push_back(TSpan{b.left() + from, b.top() + y, x - from});
        }
    }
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
