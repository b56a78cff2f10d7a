// Kelvor GUI layer: lines, shapes, fills and the block transfers (BitBlt, StretchBlt, MaskBlt,
// TransparentBlt, StretchDIBits, AlphaBlend, GradientFill).
//
// One-pixel lines and rectangles are rasterised here with the platform's rules (end point excluded,
// right and bottom edges excluded); curves, polygons and wide pens are scan-converted into spans by
// Qt's rules without antialiasing (gdi_scan.cpp) and then painted with the DC's raster operation.
#include "platform/gui/gdi_private.h"
#include "platform/gui/gdiwork.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>

using namespace Gdi;

namespace Gdi {

void SolidFill(TDC& D, const RECT& R, COLORREF Color) {
    TSurface s = SurfaceOf(D);
    if (!s.Valid()) return;
    QRect q = ImageRect(D, R);
    if (q.isEmpty()) return;
    FillRectRop3(D, s, q, SolidPattern(ColorToValue(s, ResolveColor(D, Color))), 0xF0);
    Touch(D, q);
}

void PaintSpans(TDC& D, const TSurface& S, std::vector<TSpan>& Spans, COLORREF Color) {
    FillSpansRop2(D, S, Spans, SolidPattern(ColorToValue(S, ResolveColor(D, Color))), R2_COPYPEN);
}

} // namespace Gdi

namespace {

QRect SpanBounds(const std::vector<TSpan>& Spans) {
    if (Spans.empty()) return QRect();
    int l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
    for (const TSpan& s : Spans) {
        l = std::min(l, s.X);
        r = std::max(r, s.X + s.N - 1);
        t = std::min(t, s.Y);
        b = std::max(b, s.Y);
    }
    return QRect(QPoint(l, t), QPoint(r, b));
}

struct TPenInfo {
    bool Null = true;
    bool Cosmetic = true; // one pixel wide
    int Width = 1;
    UINT Kind = PS_SOLID;
    UINT Style = 0;
    COLORREF Color = 0;
};

TPenInfo PenOf(TDC& D) {
    TPenInfo p;
    TPenObject* pen = AsPen(D.S.Pen);
    if (pen == nullptr || pen->Kind() == PS_NULL) return p;
    p.Null = false;
    p.Kind = pen->Kind();
    p.Style = pen->Style;
    p.Width = std::max(1, pen->Width);
    p.Cosmetic = p.Width <= 1;
    p.Color = ResolveColor(D, pen->DCPen ? D.S.DCPenColor : pen->Color);
    return p;
}

// Dash patterns of one-pixel pens (on, off, on, off …).
const std::vector<int>& DashPattern(UINT Kind) {
    static const std::vector<int> dash = {18, 6}, dot = {3, 3}, dashdot = {9, 6, 3, 6},
                                  dashdotdot = {9, 3, 3, 3, 3, 3}, alternate = {1, 1}, none;
    switch (Kind) {
    case PS_DASH:
        return dash;
    case PS_DOT:
        return dot;
    case PS_DASHDOT:
        return dashdot;
    case PS_DASHDOTDOT:
        return dashdotdot;
    case PS_ALTERNATE:
        return alternate;
    default:
        return none;
    }
}

// Collects the pixels of one-pixel lines (image coordinates), split into pen and gap pixels. Only the
// pixels inside Bounds (the surface) are collected: a line is stepped from where it enters Bounds to
// where it leaves, and the dash pattern is advanced past the pixels left out, so that a line far longer
// than its target costs no more than the target and dashes where it shows as if it were drawn whole.
struct TLineBuilder {
    // Wide enough for twice a 32-bit distance times a 32-bit step count.
    __extension__ using TWide = __int128;

    // The most spans kept before they are handed to Flush.
    static constexpr size_t FlushSpans = size_t(1) << 14;

    const std::vector<int>* Dash = nullptr;
    int DashTotal = 0;
    int64_t StylePos = 0;
    QRect Bounds;
    std::vector<TSpan> On;
    std::vector<TSpan> Off;
    // Which pixels are collected: the pen's (On), the gaps' (Off) or both.
    bool KeepOn = true;
    bool KeepOff = true;
    // When set, takes the spans collected (On or Off) whenever they reach FlushSpans, so that lines of
    // any length keep a bounded list; it leaves the list empty.
    std::function<void(std::vector<TSpan>&)> Flush;

    TLineBuilder(UINT Kind, const QRect& Within) : Bounds(Within) {
        Dash = &DashPattern(Kind);
        for (int v : *Dash)
            DashTotal += v;
    }

    void Pixel(int X, int Y) {
        bool on = true;
        if (DashTotal > 0) {
            int p = int(StylePos % DashTotal);
            for (size_t i = 0; i < Dash->size(); ++i) {
                if (p < (*Dash)[i]) {
                    on = (i % 2) == 0;
                    break;
                }
                p -= (*Dash)[i];
            }
            ++StylePos;
        }
        if (!(on ? KeepOn : KeepOff)) return;
        std::vector<TSpan>& v = on ? On : Off;
        if (!v.empty() && v.back().Y == Y && v.back().X + v.back().N == X)
            ++v.back().N;
        else if (!v.empty() && v.back().Y == Y && v.back().X == X + 1) {
            --v.back().X;
            ++v.back().N;
        } else {
            if (Flush && v.size() >= FlushSpans) Flush(v);
            v.push_back(TSpan{X, Y, 1});
            Charge(SpanWork);
        }
    }

    static TWide CeilDiv(TWide A, TWide B) { return A >= 0 ? (A + B - 1) / B : -((-A) / B); }

    // Bresenham from (X0, Y0) toward (X1, Y1), the end point left out. Step i goes one pixel along the
    // major axis; the minor axis has then moved Minor(i) pixels, the count of the error term's crossings
    // before step i, which has a closed form: the steps outside Bounds are skipped without walking them.
    void Line(int X0, int Y0, int X1, int Y1) {
        const int64_t dx = std::abs(int64_t(X1) - X0), dy = std::abs(int64_t(Y1) - Y0);
        const bool xMajor = dx >= dy;
        const int64_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
        const int64_t n = major; // pixels of the whole line
        if (n == 0) return;
        const int sx = X0 < X1 ? 1 : -1, sy = Y0 < Y1 ? 1 : -1;
        const int sMajor = xMajor ? sx : sy, sMinor = xMajor ? sy : sx;
        const int64_t m0 = xMajor ? X0 : Y0, k0 = xMajor ? Y0 : X0;
        // The error term before step i's decision is First + Inc * i - Dec * Minor(i); the minor axis
        // moves when it exceeds Threshold (ties move it when the major axis runs backwards).
        const TWide first = 2 * minor - major, inc = 2 * minor, dec = 2 * major;
        const TWide threshold = sMajor < 0 ? -1 : 0;
        auto minorAt = [&](int64_t I) -> int64_t {
            if (I <= 0) return 0;
            return int64_t(CeilDiv(first + inc * (I - 1) - threshold, dec));
        };
        // Steps whose major coordinate lies in Bounds.
        const int64_t lo = xMajor ? Bounds.left() : Bounds.top(),
                      hi = xMajor ? Bounds.right() : Bounds.bottom();
        int64_t i0 = sMajor > 0 ? lo - m0 : m0 - hi, i1 = sMajor > 0 ? hi - m0 : m0 - lo;
        i0 = std::max<int64_t>(i0, 0);
        i1 = std::min<int64_t>(i1, n - 1);
        // ... and whose minor coordinate does: Minor(i) never decreases, so two searches find them.
        const int64_t mlo = xMajor ? Bounds.top() : Bounds.left(),
                      mhi = xMajor ? Bounds.bottom() : Bounds.right();
        const int64_t kLo = sMinor > 0 ? mlo - k0 : k0 - mhi, kHi = sMinor > 0 ? mhi - k0 : k0 - mlo;
        // A line between two points in Bounds lies in it whole: nothing to search for (most lines).
        if (i0 <= i1 && !(Bounds.contains(X0, Y0) && Bounds.contains(X1, Y1))) {
            int64_t a = i0, b = i1 + 1; // first step with Minor >= kLo
            while (a < b) {
                const int64_t mid = a + (b - a) / 2;
                if (minorAt(mid) >= kLo)
                    b = mid;
                else
                    a = mid + 1;
            }
            const int64_t start = a;
            a = start, b = i1 + 1; // first step with Minor > kHi
            while (a < b) {
                const int64_t mid = a + (b - a) / 2;
                if (minorAt(mid) > kHi)
                    b = mid;
                else
                    a = mid + 1;
            }
            i0 = start;
            i1 = a - 1;
        }
        const int64_t base = StylePos;
        if (i0 <= i1) {
            int64_t k = minorAt(i0);
            TWide err = first + inc * i0 - dec * k;
            StylePos = base + i0;
            int64_t m = m0 + sMajor * i0, c = k0 + sMinor * k;
            Charge(uint64_t(i1 - i0 + 1));
            for (int64_t i = i0; i <= i1; ++i) {
                if (xMajor)
                    Pixel(int(m), int(c));
                else
                    Pixel(int(c), int(m));
                if (err > threshold) {
                    c += sMinor;
                    err -= dec;
                }
                err += inc;
                m += sMajor;
            }
        }
        StylePos = DashTotal > 0 ? base + n : base;
        if (DashTotal > 0) StylePos %= DashTotal;
    }
};

// The pen of a wide outline as Qt draws it.
QPen WidePen(const TPenInfo& P) {
    QPen pen(Qt::white);
    pen.setWidth(P.Width);
    UINT cap = P.Style & 0xF00, join = P.Style & 0xF000;
    pen.setCapStyle(cap == PS_ENDCAP_SQUARE ? Qt::SquareCap
                    : cap == PS_ENDCAP_FLAT ? Qt::FlatCap
                                            : Qt::RoundCap);
    pen.setJoinStyle(join == PS_JOIN_BEVEL   ? Qt::BevelJoin
                     : join == PS_JOIN_MITER ? Qt::MiterJoin
                                             : Qt::RoundJoin);
    return pen;
}

// Paints a shape's rows with Brush and its outline's with Pen a band of rows at a time (either may be
// null): the outline's pixels are left out of the fill, so that raster operations touch every pixel
// once, and only one band of spans is made at once.
void PaintRows(TDC& D, const TSurface& S, TSpanRows* Fill, const TPattern& Brush, TSpanRows* Outline,
               const TPattern& Pen) {
    int top = INT32_MAX, bottom = INT32_MIN;
    for (const TSpanRows* r : {Fill, Outline})
        if (r != nullptr) {
            top = std::min(top, r->Top());
            bottom = std::max(bottom, r->Bottom());
        }
    // About 64K pixels of the surface a band (and at least 8 rows): a drawing stopped inside a band
    // keeps the bands before it.
    const int band = std::max(8, (1 << 16) / std::max(1, S.Width));
    std::vector<TSpan> fill, outline;
    QRect filled, outlined;
    for (int64_t y = top; y <= bottom && !DrawStopped(); y += band) {
        const int last = int(std::min<int64_t>(y + band - 1, bottom));
        fill.clear();
        outline.clear();
        if (Outline != nullptr) Outline->Through(last, outline);
        if (Fill != nullptr) {
            Fill->Through(last, fill);
            SubtractSpans(fill, outline);
            FillSpansRop2(D, S, fill, Brush, D.S.Rop2);
            filled = filled.united(SpanBounds(fill));
        }
        // Curves are outlined solid whatever the pen's dash style.
        if (!outline.empty()) {
            FillSpansRop2(D, S, outline, Pen, D.S.Rop2);
            outlined = outlined.united(SpanBounds(outline));
        }
    }
    if (Fill != nullptr) Touch(D, filled);
    if (!outlined.isEmpty()) Touch(D, outlined);
}

// Draws the outline of figures (each closed when Closed) with the DC's pen. One-pixel lines are stepped
// twice when their gaps are drawn (an opaque background under a dashed pen): the pen's pixels first,
// then the gaps', so that a pixel of both ends in the gap's colour, as when all are painted at once; each
// pass paints its pixels as they come, a bounded list at a time.
void StrokeFigures(TDC& D, TFigureReader& Figures, bool Closed) {
    TSurface s = SurfaceOf(D);
    TPenInfo pen = PenOf(D);
    if (!s.Valid() || pen.Null) return;
    QPoint off = ImageOffset(D);
    if (pen.Cosmetic) {
        const TPattern ink = SolidPattern(ColorToValue(s, pen.Color));
        const TPattern gap = SolidPattern(ColorToValue(s, ResolveColor(D, D.S.BkColor)));
        QRect touched;
        for (const bool on : {true, false}) {
            if (!on && (D.S.BkMode != OPAQUE || DashPattern(pen.Kind).empty())) break;
            TLineBuilder lb(pen.Kind, QRect(0, 0, s.Width, s.Height));
            lb.KeepOn = on;
            lb.KeepOff = !on;
            const auto paint = [&](std::vector<TSpan>& Spans) {
                FillSpansRop2(D, s, Spans, on ? ink : gap, D.S.Rop2);
                touched = touched.united(SpanBounds(Spans));
                Spans.clear();
            };
            lb.Flush = paint;
            ForEachLine(Figures, Closed, [&](POINT A, POINT B) {
                if (Charge(LineWork)) lb.Line(A.X + off.x(), A.Y + off.y(), B.X + off.x(), B.Y + off.y());
            });
            paint(on ? lb.On : lb.Off);
        }
        Touch(D, touched);
        return;
    }
    const std::unique_ptr<TSpanRows> outline =
        StrokeRows(Figures, Closed, off, WidePen(pen), QRect(0, 0, s.Width, s.Height));
    if (outline)
        PaintRows(D, s, nullptr, TPattern(), outline.get(), SolidPattern(ColorToValue(s, pen.Color)));
}

// The outline of polylines or polygons kept in arrays (Counts[k] points for figure k).
void StrokePolylines(TDC& D, const POINT* Points, std::vector<size_t> Counts, bool Closed,
                     const POINT* Before = nullptr) {
    TPointFigures figures(Points, std::move(Counts), Before);
    StrokeFigures(D, figures, Closed);
}

// The brush's pattern for a shape's fill (null without one): read only where the fill's rows reach
// inside the clip, so that a small shape decodes no more of a large pattern than it shows.
TPattern ShapeBrush(TDC& D, const TSurface& S, std::unique_ptr<TSpanRows>& Fill) {
    if (!Fill) return TPattern();
    const std::optional<QRect> reach = Fill->Reach();
    TPattern p = RealizeBrush(D, S, D.S.Brush, true, reach.value_or(QRect(0, 0, S.Width, S.Height)));
    if (p.Null) Fill.reset();
    return p;
}

// Fills a closed path (image coordinates) with the brush and outlines it with the pen; the outline's
// pixels are left out of the fill so that raster operations touch every pixel once.
void FillAndStroke(TDC& D, const QPainterPath& Path, Qt::FillRule Rule, bool FillInterior) {
    TSurface s = SurfaceOf(D);
    if (!s.Valid()) return;
    TPenInfo pen = PenOf(D);
    const QRect surface(0, 0, s.Width, s.Height);
    std::unique_ptr<TSpanRows> outline, fill;
    if (FillInterior && BrushPaints(D.S.Brush)) fill = FillRows(Path, Rule, surface);
    const TPattern brush = ShapeBrush(D, s, fill);
    if (!pen.Null) {
        QPen qp(Qt::white);
        if (pen.Cosmetic) {
            qp.setWidth(0);
            qp.setCosmetic(true);
        } else {
            qp = WidePen(pen);
        }
        outline = StrokeRows(Path, qp, surface);
    }
    PaintRows(D, s, fill.get(), brush, outline.get(),
              pen.Null ? TPattern() : SolidPattern(ColorToValue(s, pen.Color)));
}

QRectF CentreRect(TDC& D, int L, int T, int R, int B) {
    if (R < L) std::swap(L, R);
    if (B < T) std::swap(T, B);
    QPoint off = ImageOffset(D);
    return QRectF(L + off.x() + 0.5, T + off.y() + 0.5, std::max(0, R - L - 1), std::max(0, B - T - 1));
}

double ArcAngle(const QRectF& R, double X, double Y) {
    double a = R.width() / 2, b = R.height() / 2;
    double cx = R.center().x(), cy = R.center().y();
    double dx = X - cx, dy = cy - Y;
    if (a <= 0 || b <= 0) return 0;
    return std::atan2(dy / b, dx / a) * 180.0 / M_PI;
}

enum class TArcKind { Arc, Pie, Chord };

BOOL ArcShape(HDC DC, int L, int T, int R, int B, int XS, int YS, int XE, int YE, TArcKind Kind) {
    TDC* d = LookupDC(DC);
    if (d == nullptr) return 0;
    QRectF r = CentreRect(*d, L, T, R, B);
    QPoint off = ImageOffset(*d);
    double a0 = ArcAngle(r, XS + off.x() + 0.5, YS + off.y() + 0.5);
    double a1 = ArcAngle(r, XE + off.x() + 0.5, YE + off.y() + 0.5);
    double sweep = a1 - a0;
    while (sweep <= 0)
        sweep += 360;
    QPainterPath path;
    if (Kind == TArcKind::Pie) {
        path.moveTo(r.center());
        path.arcTo(r, a0, sweep);
        path.closeSubpath();
    } else {
        path.arcMoveTo(r, a0);
        path.arcTo(r, a0, sweep);
        if (Kind == TArcKind::Chord) path.closeSubpath();
    }
    FillAndStroke(*d, path, Qt::OddEvenFill, Kind != TArcKind::Arc);
    return 1;
}

TPattern FocusPattern(TDC& D, const TSurface& S) {
    TPattern p;
    p.Null = false;
    p.Solid = false;
    p.W = p.H = 2;
    uint32_t bk = ColorToValue(S, ResolveColor(D, D.S.BkColor));
    uint32_t tx = ColorToValue(S, ResolveColor(D, D.S.TextColor));
    p.Tile = {bk, tx, tx, bk};
    p.Origin = DeviceOrigin(D);
    return p;
}

// Applies Rop over the one-pixel frame of Q (image coordinates), each pixel once.
void FrameRop3(TDC& D, const TSurface& S, const QRect& Q, const TPattern& P, uint8_t Rop) {
    FillRectRop3(D, S, QRect(Q.left(), Q.top(), Q.width(), 1), P, Rop);
    if (Q.height() > 1) FillRectRop3(D, S, QRect(Q.left(), Q.bottom(), Q.width(), 1), P, Rop);
    if (Q.height() > 2) {
        FillRectRop3(D, S, QRect(Q.left(), Q.top() + 1, 1, Q.height() - 2), P, Rop);
        if (Q.width() > 1) FillRectRop3(D, S, QRect(Q.right(), Q.top() + 1, 1, Q.height() - 2), P, Rop);
    }
}

// Appends one span per row of R.
void AppendRectSpans(const QRect& R, std::vector<TSpan>& Spans) {
    for (int y = R.top(); y <= R.bottom(); ++y)
        Spans.push_back(TSpan{R.left(), y, R.width()});
}

// Source positions of nearest-pixel scaling: destination pixel i of Dst takes source pixel
// (2i + 1) * Src / (2 * Dst), from Origin.
int SampleAt(int I, int Src, int Dst) {
    return int((int64_t(2) * I + 1) * Src / (2 * int64_t(Dst)));
}
std::vector<int> SampleMap(int Origin, int Src, int Dst) {
    std::vector<int> map(size_t(std::max(Dst, 0)));
    for (int i = 0; i < Dst; ++i)
        map[size_t(i)] = Origin + SampleAt(i, Src, Dst);
    return map;
}

HBRUSH BrushArg(HBRUSH Brush) {
    // FillRect and kin accept a system colour index plus one in place of a brush.
    auto v = reinterpret_cast<uintptr_t>(Brush);
    if (v >= 1 && v <= uintptr_t(COLOR_COUNT)) return Windows::GetSysColorBrush(int(v - 1));
    return Brush;
}

} // namespace

namespace Gdi {

bool TPointFigures::NextFigure() {
    FFigure = FFigure == SIZE_MAX ? 0 : std::min(FFigure + 1, FCounts.size());
    if (FFigure == FCounts.size()) return false;
    FAt = FNext;
    FLeft = FCounts[FFigure];
    FNext = FAt + FLeft;
    FBeforeDue = FBefore != nullptr && FFigure == 0;
    return true;
}

size_t TPointFigures::Read(POINT* Out, size_t Max) {
    size_t n = 0;
    if (FBeforeDue && Max > 0) {
        Out[n++] = *FBefore;
        FBeforeDue = false;
    }
    const size_t take = std::min(Max - n, FLeft);
    std::copy_n(FPoints + FAt, take, Out + n);
    FAt += take;
    FLeft -= take;
    return n + take;
}

BOOL PolyPolygonOf(HDC DC, TFigureReader& Figures) {
    TDC* d = LookupDC(DC);
    if (d == nullptr) return 0;
    TSurface s = SurfaceOf(*d);
    if (!s.Valid()) return 1;
    const QPoint off = ImageOffset(*d);
    const TPenInfo pen = PenOf(*d);
    const Qt::FillRule rule = d->S.PolyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill;
    const QRect surface(0, 0, s.Width, s.Height);
    // The fill is scan-converted from the points themselves: a path of them would cost several times
    // their memory.
    std::unique_ptr<TSpanRows> fill =
        BrushPaints(d->S.Brush) ? FillRows(Figures, off, rule, surface) : nullptr;
    const TPattern brush = ShapeBrush(*d, s, fill);
    if (pen.Null || pen.Cosmetic) {
        // The fill, then the outline with the platform's line rules (the fill leaves out no pixel of it,
        // as one-pixel outlines are drawn over their fills).
        PaintRows(*d, s, fill.get(), brush, nullptr, TPattern());
        if (!pen.Null) StrokeFigures(*d, Figures, true);
        return 1;
    }
    const std::unique_ptr<TSpanRows> outline = StrokeRows(Figures, true, off, WidePen(pen), surface);
    PaintRows(*d, s, fill.get(), brush, outline.get(), SolidPattern(ColorToValue(s, pen.Color)));
    return 1;
}

BOOL PolyPolylineOf(HDC DC, TFigureReader& Figures) {
    TDC* d = LookupDC(DC);
    if (d == nullptr) return 0;
    StrokeFigures(*d, Figures, false);
    return 1;
}

} // namespace Gdi

namespace Windows {

BOOL LineTo(HDC DC, int X, int Y) {
    TDC* d = LookupDC(DC);
    if (d == nullptr) return 0;
    const POINT l[2] = {d->S.CurPos, POINT{X, Y}};
    StrokePolylines(*d, l, {2}, false);
    d->S.CurPos = POINT{X, Y};
    return 1;
}

BOOL Polyline(HDC DC, const POINT* Points, int Count) {
    TDC* d = LookupDC(DC);
    if (d == nullptr || Points == nullptr || Count < 2) return 0;
    StrokePolylines(*d, Points, {size_t(Count)}, false);
    return 1;
}

BOOL PolylineTo(HDC DC, const POINT* Points, DWORD Count) {
    TDC* d = LookupDC(DC);
    if (d == nullptr || Points == nullptr || Count == 0) return 0;
    const POINT from = d->S.CurPos;
    StrokePolylines(*d, Points, {size_t(Count)}, false, &from);
    d->S.CurPos = Points[Count - 1];
    return 1;
}

BOOL PolyPolyline(HDC DC, const POINT* Points, const DWORD* Counts, DWORD Polylines) {
    TDC* d = LookupDC(DC);
    if (d == nullptr || Points == nullptr || Counts == nullptr) return 0;
    StrokePolylines(*d, Points, std::vector<size_t>(Counts, Counts + Polylines), false);
    return 1;
}

BOOL PolyPolygon(HDC DC, const POINT* Points, const int* Counts, int Polygons) {
    if (Points == nullptr || Counts == nullptr) return 0;
    std::vector<size_t> counts(size_t(std::max(Polygons, 0)));
    for (size_t k = 0; k < counts.size(); ++k)
        counts[k] = size_t(std::max(0, Counts[k]));
    TPointFigures figures(Points, std::move(counts));
    return PolyPolygonOf(DC, figures);
}

BOOL Polygon(HDC DC, const POINT* Points, int Count) {
    return PolyPolygon(DC, Points, &Count, 1);
}

BOOL Rectangle(HDC DC, int Left, int Top, int Right, int Bottom) {
    TDC* d = LookupDC(DC);
    if (d == nullptr) return 0;
    if (Right < Left) std::swap(Left, Right);
    if (Bottom < Top) std::swap(Top, Bottom);
    TSurface s = SurfaceOf(*d);
    if (!s.Valid()) return 1;
    TPenInfo pen = PenOf(*d);
    QPoint off = ImageOffset(*d);
    QRect outer(Left + off.x(), Top + off.y(), Right - Left, Bottom - Top);
    if (outer.width() <= 0 || outer.height() <= 0) return 1;
    int inset = pen.Null ? 0
                         : (pen.Cosmetic || pen.Kind == PS_INSIDEFRAME ? (pen.Cosmetic ? 1 : pen.Width)
                                                                       : pen.Width / 2 + 1);
    // Interior: without a pen the right and bottom edges are left out, as the platform does.
    QRect inner = pen.Null ? outer.adjusted(0, 0, -1, -1) : outer.adjusted(inset, inset, -inset, -inset);
    // Only the rows and columns over the surface are filled: nothing beyond it could be drawn. The
    // brush's pattern is read where they meet the clip.
    const QRect surface(0, 0, s.Width, s.Height), interior = inner.intersected(surface);
    const TPattern brush = interior.isEmpty() ? TPattern() : RealizeBrush(*d, s, d->S.Brush, true, interior);
    if (!brush.Null) {
        std::vector<TSpan> spans;
        AppendRectSpans(interior, spans);
        FillSpansRop2(*d, s, spans, brush, d->S.Rop2);
        Touch(*d, interior);
    }
    if (pen.Null) return 1;
    if (pen.Cosmetic) {
        std::vector<POINT> pts = {{Left, Top}, {Right - 1, Top}, {Right - 1, Bottom - 1}, {Left, Bottom - 1}};
        if (Right - Left == 1 || Bottom - Top == 1) {
            std::vector<TSpan> spans;
            AppendRectSpans(outer.intersected(surface), spans);
            FillSpansRop2(*d, s, spans, SolidPattern(ColorToValue(s, pen.Color)), d->S.Rop2);
            Touch(*d, outer);
            return 1;
        }
        StrokePolylines(*d, pts.data(), {pts.size()}, true);
        return 1;
    }
    // Wide pens: a frame of the pen's width, inside the rectangle for PS_INSIDEFRAME, centred on
    // the edge otherwise.
    QRect frame = pen.Kind == PS_INSIDEFRAME
                      ? outer
                      : outer.adjusted(-(pen.Width / 2), -(pen.Width / 2), pen.Width - 1 - pen.Width / 2 - 1,
                                       pen.Width - 1 - pen.Width / 2 - 1);
    QRegion ring = QRegion(frame)
                       .subtracted(QRegion(frame.adjusted(pen.Width, pen.Width, -pen.Width, -pen.Width)))
                       .intersected(QRegion(surface));
    std::vector<TSpan> spans;
    for (const QRect& r : ring)
        AppendRectSpans(r, spans);
    FillSpansRop2(*d, s, spans, SolidPattern(ColorToValue(s, pen.Color)), d->S.Rop2);
    Touch(*d, frame);
    return 1;
}

BOOL RoundRect(HDC DC, int Left, int Top, int Right, int Bottom, int Width, int Height) {
    TDC* d = LookupDC(DC);
    if (d == nullptr) return 0;
    QRectF r = CentreRect(*d, Left, Top, Right, Bottom);
    QPainterPath path;
    path.addRoundedRect(r, std::abs(Width) / 2.0, std::abs(Height) / 2.0);
    FillAndStroke(*d, path, Qt::OddEvenFill, true);
    return 1;
}

BOOL Ellipse(HDC DC, int Left, int Top, int Right, int Bottom) {
    TDC* d = LookupDC(DC);
    if (d == nullptr) return 0;
    QPainterPath path;
    path.addEllipse(CentreRect(*d, Left, Top, Right, Bottom));
    FillAndStroke(*d, path, Qt::OddEvenFill, true);
    return 1;
}

BOOL Arc(HDC DC, int L, int T, int R, int B, int XS, int YS, int XE, int YE) {
    return ArcShape(DC, L, T, R, B, XS, YS, XE, YE, TArcKind::Arc);
}
BOOL Pie(HDC DC, int L, int T, int R, int B, int XS, int YS, int XE, int YE) {
    return ArcShape(DC, L, T, R, B, XS, YS, XE, YE, TArcKind::Pie);
}
BOOL Chord(HDC DC, int L, int T, int R, int B, int XS, int YS, int XE, int YE) {
    return ArcShape(DC, L, T, R, B, XS, YS, XE, YE, TArcKind::Chord);
}

int FillRect(HDC DC, const RECT* Rect, HBRUSH Brush) {
    TDC* d = LookupDC(DC);
    if (d == nullptr || Rect == nullptr) return 0;
    TSurface s = SurfaceOf(*d);
    if (!s.Valid()) return 1;
    QRect q = ImageRect(*d, *Rect);
    TPattern p = RealizeBrush(*d, s, BrushArg(Brush), true, q);
    if (p.Null) return 1;
    FillRectRop3(*d, s, q, p, 0xF0);
    Touch(*d, q);
    return 1;
}

int FrameRect(HDC DC, const RECT* Rect, HBRUSH Brush) {
    TDC* d = LookupDC(DC);
    if (d == nullptr || Rect == nullptr) return 0;
    TSurface s = SurfaceOf(*d);
    if (!s.Valid()) return 1;
    QRect q = ImageRect(*d, *Rect);
    if (q.isEmpty()) return 1;
    TPattern p = RealizeBrush(*d, s, BrushArg(Brush), true, q);
    if (p.Null) return 1;
    FrameRop3(*d, s, q, p, 0xF0);
    Touch(*d, q);
    return 1;
}

BOOL InvertRect(HDC DC, const RECT* Rect) {
    TDC* d = LookupDC(DC);
    if (d == nullptr || Rect == nullptr) return 0;
    TSurface s = SurfaceOf(*d);
    if (!s.Valid()) return 1;
    QRect q = ImageRect(*d, *Rect);
    FillRectRop3(*d, s, q, TPattern(), 0x55);
    Touch(*d, q);
    return 1;
}

BOOL DrawFocusRect(HDC DC, const RECT* Rect) {
    TDC* d = LookupDC(DC);
    if (d == nullptr || Rect == nullptr) return 0;
    TSurface s = SurfaceOf(*d);
    if (!s.Valid()) return 1;
    QRect q = ImageRect(*d, *Rect);
    if (q.isEmpty()) return 1;
    TPattern p = FocusPattern(*d, s);
    // Each pixel of the frame is inverted once, so that a second call restores it.
    FrameRop3(*d, s, q, p, 0x5A);
    Touch(*d, q);
    return 1;
}

BOOL PatBlt(HDC DC, int X, int Y, int Width, int Height, DWORD Rop) {
    TDC* d = LookupDC(DC);
    if (d == nullptr) return 0;
    uint8_t rop = uint8_t(Rop >> 16);
    if (RopUsesSource(rop)) return 0;
    TSurface s = SurfaceOf(*d);
    if (!s.Valid()) return 1;
    if (Width < 0) {
        X += Width;
        Width = -Width;
    }
    if (Height < 0) {
        Y += Height;
        Height = -Height;
    }
    QRect q = QRect(X, Y, Width, Height).translated(ImageOffset(*d));
    TPattern p = RopUsesPattern(rop) ? RealizeBrush(*d, s, d->S.Brush, false, q) : TPattern();
    if (RopUsesPattern(rop) && p.Null) return 1;
    FillRectRop3(*d, s, q, p, rop);
    Touch(*d, q);
    return 1;
}

COLORREF SetPixel(HDC DC, int X, int Y, COLORREF Color) {
    TDC* d = LookupDC(DC);
    if (d == nullptr) return CLR_INVALID;
    TSurface s = SurfaceOf(*d);
    QPoint p = QPoint(X, Y) + ImageOffset(*d);
    if (!s.Valid() || DrawStopped() || !RegionContains(ClipRects(*d), p)) return CLR_INVALID;
    uint32_t v = ColorToValue(s, ResolveColor(*d, Color));
    SetValue(s, p.x(), p.y(), v);
    Touch(*d, QRect(p, QSize(1, 1)));
    return ValueToColor(s, v);
}

BOOL SetPixelV(HDC DC, int X, int Y, COLORREF Color) {
    return SetPixel(DC, X, Y, Color) != CLR_INVALID ? 1 : 0;
}

COLORREF GetPixel(HDC DC, int X, int Y) {
    TDC* d = LookupDC(DC);
    if (d == nullptr) return CLR_INVALID;
    TSurface s = SurfaceOf(*d);
    QPoint p = QPoint(X, Y) + ImageOffset(*d);
    if (!s.Valid() || !RegionContains(ClipRects(*d), p)) return CLR_INVALID;
    return ValueToColor(s, GetValue(s, p.x(), p.y()));
}

// ---- Regions drawn ---------------------------------------------------------------------------------

// The region R (logical coordinates) moved into place and cut to the clip, made in one or two passes
// over its bands, each charged (a region that lies inside a one-rectangle clip where it is is shared,
// not made); empty when the drawing stopped.
static QRegion ClippedRegion(TDC& D, const QRegion& R) {
    const std::span<const QRect> clip = ClipRects(D);
    QRegion out;
    if (clip.empty()) return out;
    if (!IntersectRegion(R, D.ClipBounds, out, ImageOffset(D))) return QRegion();
    if (clip.size() > 1 && !CombineRegion(out, D.ClipRegion, RGN_AND, out)) return QRegion();
    return out;
}

static BOOL FillRegionRop(HDC DC, HRGN Rgn, HBRUSH Brush, uint8_t Rop) {
    TDC* d = LookupDC(DC);
    TRegionObject* r = AsRegion(Rgn);
    if (d == nullptr || r == nullptr) return 0;
    TSurface s = SurfaceOf(*d);
    if (!s.Valid()) return 1;
    // One walk of the region where it meets the clip, not a fill and a search of the clip for each of
    // its rectangles.
    const QRegion g = ClippedRegion(*d, r->Rgn);
    if (g.isEmpty()) return 1;
    // The brush's pattern is read only where the region is: a large pattern's tile is made of that part.
    TPattern p =
        RopUsesPattern(Rop) ? RealizeBrush(*d, s, BrushArg(Brush), true, g.boundingRect()) : TPattern();
    if (RopUsesPattern(Rop) && p.Null) return 1;
    FillRegionRop3(s, g, p, Rop);
    Touch(*d, g.boundingRect());
    return 1;
}

BOOL FillRgn(HDC DC, HRGN Rgn, HBRUSH Brush) {
    return FillRegionRop(DC, Rgn, Brush, 0xF0);
}

BOOL PaintRgn(HDC DC, HRGN Rgn) {
    TDC* d = LookupDC(DC);
    return d != nullptr ? FillRegionRop(DC, Rgn, d->S.Brush, 0xF0) : 0;
}

BOOL InvertRgn(HDC DC, HRGN Rgn) {
    return FillRegionRop(DC, Rgn, nullptr, 0x55);
}

BOOL FrameRgn(HDC DC, HRGN Rgn, HBRUSH Brush, int Width, int Height) {
    TRegionObject* r = AsRegion(Rgn);
    if (r == nullptr || Width < 0 || Height < 0) return 0;
    // Made by the drawing layer's own region operations, each charged and held to the drawing's bound
    // (nothing is filled once one stops it).
    QRegion g;
    FrameRegion(r->Rgn, Width, Height, g);
    HRGN frame = NewRegion(g);
    BOOL ok = FillRgn(DC, frame, Brush);
    DeleteObject(frame);
    return ok;
}

} // namespace Windows

// ---- Block transfers -------------------------------------------------------------------------------

namespace Gdi {

namespace {

// Converts source values (in the source surface's domain) to destination values.
struct TConverter {
    const TSurface* Src = nullptr;
    const TSurface* Dst = nullptr;
    enum { Direct, MonoToColor, ColorToMono, Palette, RgbToIndex } Mode = Direct;
    uint32_t Fore = 0, Back = 0;  // mono -> colour: 0 -> Fore, 1 -> Back
    uint32_t SrcBk = 0;           // colour -> mono: equal -> 1
    std::vector<uint32_t> PalMap; // source index -> destination value
    uint32_t LastRgb = 0xFFFFFFFF, LastV = 0;

    void Convert(uint32_t* V, int N) {
        switch (Mode) {
        case Direct:
            return;
        case MonoToColor:
            for (int i = 0; i < N; ++i)
                V[i] = (V[i] & 1) ? Back : Fore;
            return;
        case ColorToMono:
            for (int i = 0; i < N; ++i)
                V[i] = V[i] == SrcBk ? 1u : 0u;
            return;
        case Palette:
            for (int i = 0; i < N; ++i)
                V[i] = V[i] < PalMap.size() ? PalMap[V[i]] : 0;
            return;
        case RgbToIndex:
            for (int i = 0; i < N; ++i) {
                if (V[i] != LastRgb) {
                    LastRgb = V[i];
                    LastV = uint32_t(NearestIndex(Dst->Palette, Dst->PaletteSize, V[i]));
                }
                V[i] = LastV;
            }
            return;
        }
    }
};

TConverter MakeConverter(TDC& D, const TBlitSource& Src, const TSurface& Dst) {
    TConverter c;
    c.Src = &Src.S;
    c.Dst = &Dst;
    const TSurface& S = Src.S;
    bool srcMono = S.Bpp == 1 && S.MonoDDB;
    if (srcMono) {
        if (Dst.Bpp == 1) return c; // monochrome to monochrome: the bits as they are
        c.Mode = TConverter::MonoToColor;
        c.Fore = ColorToValue(Dst, ResolveColor(D, D.S.TextColor));
        c.Back = ColorToValue(Dst, ResolveColor(D, D.S.BkColor));
        return c;
    }
    if (Dst.Bpp == 1 && Dst.MonoDDB) {
        c.Mode = TConverter::ColorToMono;
        c.SrcBk = ColorToValue(S, Src.BkColor & 0xFFFFFF);
        return c;
    }
    if (S.Indexed()) {
        if (Dst.Indexed() && Dst.Bpp == S.Bpp && Dst.PaletteSize == S.PaletteSize && S.Palette != nullptr &&
            std::equal(S.Palette, S.Palette + S.PaletteSize, Dst.Palette))
            return c;
        c.Mode = TConverter::Palette;
        int n = 1 << S.Bpp;
        c.PalMap.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            uint32_t rgb =
                (S.Palette != nullptr && i < S.PaletteSize) ? S.Palette[i] : (i != 0 ? 0xFFFFFF : 0);
            c.PalMap[size_t(i)] = ColorToValue(Dst, SwapRB(rgb));
        }
        return c;
    }
    if (Dst.Indexed()) c.Mode = TConverter::RgbToIndex;
    return c;
}

// A stretch's rectangles with positive sizes, and whether the source runs against the destination across
// and down.
struct TUprightStretch {
    int X, Y, W, H, SX, SY, SW, SH;
    bool MirrorX, MirrorY;
};

TUprightStretch UprightStretch(int X, int Y, int W, int H, int SX, int SY, int SW, int SH) {
    TUprightStretch u{X, Y, W, H, SX, SY, SW, SH, (W < 0) != (SW < 0), (H < 0) != (SH < 0)};
    const auto upright = [](int& At, int& Size) {
        if (Size >= 0) return;
        At += Size;
        Size = -Size;
    };
    upright(u.X, u.W);
    upright(u.Y, u.H);
    upright(u.SX, u.SW);
    upright(u.SY, u.SH);
    return u;
}

// The colour of Count pixels whose red, green and blue sum to R, G and B, rounded (black of none).
uint32_t AverageRgb(uint64_t R, uint64_t G, uint64_t B, uint64_t Count) {
    if (Count == 0) return 0;
    return uint32_t((R + Count / 2) / Count) << 16 | uint32_t((G + Count / 2) / Count) << 8 |
           uint32_t((B + Count / 2) / Count);
}

} // namespace

bool StretchBltCore(TDC& D, int X, int Y, int W, int H, const TBlitSource* Src, int SX, int SY, int SW,
                    int SH, DWORD Rop, const TSurface* Mask, int MX, int MY) {
    TSurface dst = SurfaceOf(D);
    if (!dst.Valid()) return true;
    uint8_t fore = uint8_t(Rop >> 16);
    uint8_t back = Mask != nullptr ? uint8_t(Rop >> 24) : fore;
    bool useS = RopUsesSource(fore) || RopUsesSource(back);
    if (useS && (Src == nullptr || !Src->S.Valid())) return false;
    if (!useS) SW = W, SH = H;
    const TUprightStretch u = UprightStretch(X, Y, W, H, SX, SY, SW, SH);
    std::tie(X, Y, W, H, SX, SY, SW, SH) = std::tie(u.X, u.Y, u.W, u.H, u.SX, u.SY, u.SW, u.SH);
    const bool mirrorX = u.MirrorX, mirrorY = u.MirrorY;
    if (W == 0 || H == 0 || SW == 0 || SH == 0) return true;
    QRect dr(X, Y, W, H);
    bool usePat = RopUsesPattern(fore) || RopUsesPattern(back);
    TPattern pat = usePat ? RealizeBrush(D, dst, D.S.Brush, false) : TPattern();
    if (usePat && pat.Null) pat = SolidPattern(0);
    const uint32_t mask = dst.ValueMask();
    TConverter conv;
    if (useS) conv = MakeConverter(D, *Src, dst);
    const bool oneToOne = W == SW && H == SH && !mirrorX && !mirrorY;
    // HALFTONE shrinking averages colours: a palette or monochrome source is turned into colours first
    // (into a true-colour destination; a palette destination takes the nearest pixel).
    const bool srcValues = useS && (Src->S.Indexed() || (Src->S.Bpp == 1 && Src->S.MonoDDB));
    const bool halftone = D.S.StretchMode == HALFTONE && useS && (SW > W || SH > H) && !dst.Indexed() &&
                          (!srcValues || dst.Bpp >= 24);

    // Destination column -> source column.
    std::vector<int> colMap = SampleMap(0, SW, W);
    for (int& k : colMap)
        k = SX + (mirrorX ? SW - 1 - k : k);
    // Fast path: plain 32-bit copy. Between two surfaces whose high bytes are their own (DIB sections),
    // the copy takes the alpha bytes along, as the platform's block transfer does.
    if (oneToOne && fore == 0xCC && Mask == nullptr && dst.Bpp == 32 && Src->S.Bpp == 32) {
        const uint32_t keep = dst.AlphaFill == 0 && Src->S.AlphaFill == 0 ? 0xFFFFFFFFu : 0xFFFFFFu;
        ForEachRectIn(ClipRects(D), dr, [&](QRect r) {
            // Keep to the source surface.
            r = r.intersected(QRect(X - SX, Y - SY, Src->S.Width, Src->S.Height));
            for (int y = r.top(); y <= r.bottom() && !DrawStopped(); ++y) {
                auto* dp = reinterpret_cast<uint32_t*>(dst.Row(y)) + r.left();
                auto* sp = reinterpret_cast<const uint32_t*>(Src->S.Row(SY + (y - Y))) + SX + (r.left() - X);
                if (dp == sp) continue;
                Charge(uint64_t(r.width()));
                // Rows of one surface may overlap: copy backwards when the target lies ahead.
                uint32_t a = dst.AlphaFill;
                if (dp > sp && dp < sp + r.width())
                    for (int i = r.width() - 1; i >= 0; --i)
                        dp[i] = (sp[i] & keep) | a;
                else
                    for (int i = 0; i < r.width(); ++i)
                        dp[i] = (sp[i] & keep) | a;
            }
        });
        Touch(D, dr);
        return true;
    }
    std::vector<uint32_t> dbuf, sbuf, pbuf, mbuf, d2;
    std::vector<uint32_t> srow;
    // Overlapping copies within one surface read the source rows first.
    bool sameSurface = useS && Src->S.Bits == dst.Bits;
    std::vector<std::vector<uint32_t>> snapshot;
    int snapTop = 0;
    if (sameSurface) {
        snapTop = SY;
        snapshot.resize(size_t(SH));
        for (int y = 0; y < SH; ++y) {
            int sy = SY + y;
            if (sy < 0 || sy >= Src->S.Height) continue;
            snapshot[size_t(y)].resize(size_t(Src->S.Width));
            LoadSpan(Src->S, 0, sy, Src->S.Width, snapshot[size_t(y)].data());
        }
    }
    ForEachRectIn(ClipRects(D), dr, [&](const QRect& r) {
        for (int y = r.top(); y <= r.bottom() && !DrawStopped(); ++y) {
            int dyi = y - Y;
            int ky = oneToOne ? dyi : SampleAt(dyi, SH, H);
            int sy = SY + (mirrorY ? SH - 1 - ky : ky);
            int x0 = r.left(), n = r.width();
            if (useS) {
                if (sy < 0 || sy >= Src->S.Height) continue;
                // Columns whose source lies inside the source surface.
                int a = x0, b = x0 + n;
                while (a < b && (colMap[size_t(a - X)] < 0 || colMap[size_t(a - X)] >= Src->S.Width))
                    ++a;
                while (b > a && (colMap[size_t(b - 1 - X)] < 0 || colMap[size_t(b - 1 - X)] >= Src->S.Width))
                    --b;
                x0 = a;
                n = b - a;
                if (n <= 0) continue;
                sbuf.resize(size_t(n));
                const uint32_t* line = nullptr;
                if (sameSurface) line = snapshot[size_t(sy - snapTop)].data();
                if (halftone) {
                    // Average of the source block each destination pixel covers.
                    int sy0 = SY + int(int64_t(dyi) * SH / H), sy1 = SY + int(int64_t(dyi + 1) * SH / H);
                    if (sy1 <= sy0) sy1 = sy0 + 1;
                    for (int i = 0; i < n; ++i) {
                        int dxi = x0 + i - X;
                        int sx0 = SX + int(int64_t(dxi) * SW / W), sx1 = SX + int(int64_t(dxi + 1) * SW / W);
                        if (sx1 <= sx0) sx1 = sx0 + 1;
                        sx1 = std::min(sx1, Src->S.Width);
                        uint64_t rs = 0, gs = 0, bs = 0, cnt = 0;
                        srow.resize(size_t(std::max(1, sx1 - sx0)));
                        for (int yy = sy0; yy < sy1 && yy < Src->S.Height; ++yy) {
                            LoadSpan(Src->S, sx0, yy, sx1 - sx0, srow.data());
                            if (srcValues) conv.Convert(srow.data(), sx1 - sx0);
                            for (int k = 0; k < sx1 - sx0; ++k) {
                                rs += srow[size_t(k)] >> 16 & 0xFF;
                                gs += srow[size_t(k)] >> 8 & 0xFF;
                                bs += srow[size_t(k)] & 0xFF;
                                ++cnt;
                            }
                        }
                        sbuf[size_t(i)] = AverageRgb(rs, gs, bs, cnt);
                    }
                } else if (oneToOne && line == nullptr) {
                    LoadSpan(Src->S, colMap[size_t(x0 - X)], sy, n, sbuf.data());
                } else {
                    if (line == nullptr) {
                        srow.resize(size_t(Src->S.Width));
                        LoadSpan(Src->S, 0, sy, Src->S.Width, srow.data());
                        line = srow.data();
                    }
                    for (int i = 0; i < n; ++i)
                        sbuf[size_t(i)] = line[colMap[size_t(x0 + i - X)]];
                }
                if (!(halftone && srcValues)) conv.Convert(sbuf.data(), n);
            }
            dbuf.resize(size_t(n));
            LoadSpan(dst, x0, y, n, dbuf.data());
            if (usePat) {
                pbuf.resize(size_t(n));
                pat.Row(x0, y, n, pbuf.data(), nullptr);
            }
            if (Mask != nullptr) {
                d2 = dbuf;
                Rop3Span(fore, dbuf.data(), useS ? sbuf.data() : nullptr, usePat ? pbuf.data() : nullptr, n,
                         mask);
                Rop3Span(back, d2.data(), useS ? sbuf.data() : nullptr, usePat ? pbuf.data() : nullptr, n,
                         mask);
                mbuf.resize(size_t(n));
                int my = MY + dyi;
                for (int i = 0; i < n; ++i) {
                    int mx = MX + (x0 + i - X);
                    uint32_t bit = (my >= 0 && my < Mask->Height && mx >= 0 && mx < Mask->Width)
                                       ? GetValue(*Mask, mx, my)
                                       : 1;
                    if (!bit) dbuf[size_t(i)] = d2[size_t(i)];
                }
            } else {
                Rop3Span(fore, dbuf.data(), useS ? sbuf.data() : nullptr, usePat ? pbuf.data() : nullptr, n,
                         mask);
            }
            StoreSpan(dst, x0, y, n, dbuf.data());
        }
    });
    Touch(D, dr);
    return true;
}

namespace {

// The part of a run-length coded bitmap a stretch reads, decoded alone: the source pixel each pixel of
// Part (the part of the destination that shows, whose source lies in the bitmap) takes, or under
// HALFTONE the average of its block, laid out as Part.
class TRleStretch {
public:
    TRleStretch(TDC& D, const TBlitSource& Src, const TRleCodes& Codes, const TUprightStretch& U)
        : FD(D), FSrc(Src.S), FCodes(Codes), FU(U) {}

    // Column X and row Y of the destination: the source column and row they take.
    int Column(int X) const {
        const int k = SampleAt(X - FU.X, FU.SW, FU.W);
        return FU.SX + (FU.MirrorX ? FU.SW - 1 - k : k);
    }
    int Row(int Y) const {
        const int k = SampleAt(Y - FU.Y, FU.SH, FU.H);
        return FU.SY + (FU.MirrorY ? FU.SH - 1 - k : k);
    }
    // The part of Shown whose columns and rows take source pixels inside the bitmap (one run of each, as
    // sampling keeps their order).
    QRect Inside(const QRect& Shown) const {
        int l = Shown.left(), r = Shown.right() + 1, t = Shown.top(), b = Shown.bottom() + 1;
        const auto in = [](int V, int N) { return V >= 0 && V < N; };
        while (l < r && !in(Column(l), FSrc.Width))
            ++l;
        while (r > l && !in(Column(r - 1), FSrc.Width))
            --r;
        while (t < b && !in(Row(t), FSrc.Height))
            ++t;
        while (b > t && !in(Row(b - 1), FSrc.Height))
            --b;
        return QRect(l, t, r - l, b - t);
    }
    // Decodes Part's pixels into Out (the source's indexes; for Halftone, 32-bit averages in the
    // destination's colours), charging the work first: false, nothing made, when the drawing stops.
    bool Make(const QRect& Part, bool Halftone, TSurface& Out, std::vector<uint8_t>& Storage);

private:
    TDC& FD;
    const TSurface& FSrc;
    const TRleCodes& FCodes;
    const TUprightStretch& FU;

    bool Sample(const QRect& Part, const TSurface& Out);
    bool Average(const QRect& Part, const TSurface& Out);
};

bool TRleStretch::Make(const QRect& Part, bool Halftone, TSurface& Out, std::vector<uint8_t>& Storage) {
    Out = TSurface();
    Out.Width = Part.width();
    Out.Height = Part.height();
    Out.Bpp = Halftone ? 32 : FSrc.Bpp;
    Out.Palette = Halftone ? nullptr : FSrc.Palette;
    Out.PaletteSize = Halftone ? 0 : FSrc.PaletteSize;
    Out.Stride = ptrdiff_t(((int64_t(Out.Width) * Out.Bpp + 31) / 32) * 4);
    if (!ChargeFirst(uint64_t(Out.Width) * uint64_t(Out.Height))) return false;
    Storage.assign(size_t(Out.Stride) * size_t(Out.Height), 0);
    Out.Bits = Storage.data();
    return Halftone ? Average(Part, Out) : Sample(Part, Out);
}

bool TRleStretch::Sample(const QRect& Part, const TSurface& Out) {
    // The rows of Part by the source row they take, and the source column of each of its columns.
    std::vector<std::pair<int, int>> rows;
    for (int j = 0; j < Part.height(); ++j)
        rows.emplace_back(Row(Part.top() + j), j);
    std::sort(rows.begin(), rows.end());
    uint64_t distinct = 0;
    for (size_t k = 0; k < rows.size(); ++k)
        distinct += k == 0 || rows[k].first != rows[k - 1].first;
    if (!ChargeFirst(RleWork(FCodes.Size, FSrc.Height, distinct, FSrc.Width))) return false;
    std::vector<int> columns;
    for (int i = 0; i < Part.width(); ++i)
        columns.push_back(Column(Part.left() + i));
    // The codes count rows from the bottom.
    const auto first = [&](int Y) {
        return std::lower_bound(rows.begin(), rows.end(), std::make_pair(FSrc.Height - 1 - Y, 0));
    };
    DecodeRleRows(
        FCodes.Data, FCodes.Size, FSrc.Width, FSrc.Height, FSrc.Bpp,
        [&](int Y) {
            const auto it = first(Y);
            return it != rows.end() && it->first == FSrc.Height - 1 - Y;
        },
        [&](int Y, const uint8_t* Indexes) {
            for (auto it = first(Y); it != rows.end() && it->first == FSrc.Height - 1 - Y; ++it) {
                uint8_t* out = Out.Row(it->second);
                if (Out.Bpp == 8) {
                    for (size_t i = 0; i < columns.size(); ++i)
                        out[i] = Indexes[columns[i]];
                    continue;
                }
                for (size_t i = 0; i < columns.size(); ++i) {
                    const uint8_t v = Indexes[columns[i]];
                    uint8_t& b = out[i / 2];
                    b = (i & 1) ? uint8_t((b & 0xF0) | v) : uint8_t((b & 0x0F) | (v << 4));
                }
            }
        });
    return true;
}

bool TRleStretch::Average(const QRect& Part, const TSurface& Out) {
    // Each pixel averages the block of source pixels its column and row cover (counted without
    // mirroring); blocks of rows are one row each or follow one another without overlapping.
    const auto span = [](int I, int Src, int Dst, int From, int Limit) {
        int a = From + int(int64_t(I) * Src / Dst), b = From + int(int64_t(I + 1) * Src / Dst);
        if (b <= a) b = a + 1;
        return std::make_pair(std::max(a, 0), std::min(b, Limit));
    };
    std::vector<std::pair<int, int>> columns;
    uint64_t across = 0;
    for (int i = 0; i < Part.width(); ++i) {
        columns.push_back(span(Part.left() + i - FU.X, FU.SW, FU.W, FU.SX, FSrc.Width));
        across += uint64_t(std::max(0, columns.back().second - columns.back().first));
    }
    // The blocks of rows, each with the first and last of Part's rows it makes.
    struct TBlock {
        int Top, Bottom, First, Last;
    };
    std::vector<TBlock> blocks;
    for (int j = 0; j < Part.height(); ++j) {
        const auto [a, b] = span(Part.top() + j - FU.Y, FU.SH, FU.H, FU.SY, FSrc.Height);
        if (!blocks.empty() && blocks.back().Top == a && blocks.back().Bottom == b)
            blocks.back().Last = j;
        else
            blocks.push_back(TBlock{a, b, j, j});
    }
    const int top = blocks.front().Top, bottom = std::max(top, blocks.back().Bottom);
    const uint64_t rows = uint64_t(bottom - top);
    if (!ChargeFirst(RleWork(FCodes.Size, FSrc.Height, rows, FSrc.Width) + rows * across * AverageWork))
        return false;
    const TSurface dst = SurfaceOf(FD);
    TBlitSource src;
    src.S = FSrc;
    const std::vector<uint32_t> colours = MakeConverter(FD, src, dst).PalMap;
    std::vector<uint64_t> sums(columns.size() * 4, 0);
    // The codes run from the bottom row up: the blocks are made from the last.
    size_t at = blocks.size();
    const auto finish = [&] {
        const TBlock& k = blocks[at - 1];
        for (int j = k.First; j <= k.Last; ++j) {
            auto* out = reinterpret_cast<uint32_t*>(Out.Row(j));
            for (size_t i = 0; i < columns.size(); ++i)
                out[i] = AverageRgb(sums[4 * i], sums[4 * i + 1], sums[4 * i + 2], sums[4 * i + 3]);
        }
        std::fill(sums.begin(), sums.end(), 0);
        --at;
    };
    DecodeRleRows(
        FCodes.Data, FCodes.Size, FSrc.Width, FSrc.Height, FSrc.Bpp,
        [&](int Y) {
            const int y = FSrc.Height - 1 - Y;
            return y >= top && y < bottom;
        },
        [&](int Y, const uint8_t* Indexes) {
            const int y = FSrc.Height - 1 - Y;
            while (at > 0 && blocks[at - 1].Top > y)
                finish();
            if (at == 0 || y >= blocks[at - 1].Bottom) return;
            for (size_t i = 0; i < columns.size(); ++i)
                for (int x = columns[i].first; x < columns[i].second; ++x) {
                    const uint32_t c = Indexes[x] < colours.size() ? colours[Indexes[x]] : 0;
                    sums[4 * i] += c >> 16 & 0xFF;
                    sums[4 * i + 1] += c >> 8 & 0xFF;
                    sums[4 * i + 2] += c & 0xFF;
                    ++sums[4 * i + 3];
                }
        });
    while (at > 0)
        finish();
    return true;
}

// StretchBltCore from a run-length coded bitmap: only the part of the destination that shows is made,
// of the source pixels it reads, decoded from their rows alone, and copied one to one. Work and memory
// are those of the part shown and the rows it reads, whatever size the bitmap claims.
bool StretchRleCore(TDC& D, int X, int Y, int W, int H, const TBlitSource& Src, const TRleCodes& Codes,
                    int SX, int SY, int SW, int SH, DWORD Rop) {
    if (!RopUsesSource(uint8_t(Rop >> 16)))
        return StretchBltCore(D, X, Y, W, H, nullptr, 0, 0, W, H, Rop, nullptr, 0, 0);
    const TSurface dst = SurfaceOf(D);
    if (!dst.Valid() || DrawStopped()) return true;
    const TUprightStretch u = UprightStretch(X, Y, W, H, SX, SY, SW, SH);
    if (u.W == 0 || u.H == 0 || u.SW == 0 || u.SH == 0) return true;
    ClipRects(D);
    TRleStretch stretch(D, Src, Codes, u);
    const QRect part = stretch.Inside(QRect(u.X, u.Y, u.W, u.H).intersected(D.ClipBounds));
    if (part.isEmpty()) return true;
    // As StretchBltCore averages: shrinking under HALFTONE onto true colour.
    const bool halftone =
        D.S.StretchMode == HALFTONE && (u.SW > u.W || u.SH > u.H) && dst.Bpp >= 24 && !dst.Indexed();
    TBlitSource made;
    made.BkColor = Src.BkColor;
    std::vector<uint8_t> storage;
    if (!stretch.Make(part, halftone, made.S, storage)) return true;
    return StretchBltCore(D, part.left(), part.top(), part.width(), part.height(), &made, 0, 0, part.width(),
                          part.height(), Rop, nullptr, 0, 0);
}

} // namespace

} // namespace Gdi

namespace {

bool SourceOf(HDC SrcDC, TBlitSource& Out) {
    TDC* s = LookupDC(SrcDC);
    if (s == nullptr) return false;
    Out.S = SurfaceOf(*s);
    Out.BkColor = ResolveColor(*s, s->S.BkColor);
    Out.Offset = ImageOffset(*s);
    return Out.S.Valid();
}

} // namespace

namespace Windows {

BOOL BitBlt(HDC DC, int X, int Y, int Width, int Height, HDC SrcDC, int XSrc, int YSrc, DWORD Rop) {
    return StretchBlt(DC, X, Y, Width, Height, SrcDC, XSrc, YSrc, Width, Height, Rop);
}

BOOL StretchBlt(HDC DC, int X, int Y, int Width, int Height, HDC SrcDC, int XSrc, int YSrc, int SrcWidth,
                int SrcHeight, DWORD Rop) {
    TDC* d = LookupDC(DC);
    if (d == nullptr) return 0;
    uint8_t rop = uint8_t(Rop >> 16);
    QPoint off = ImageOffset(*d);
    if (!RopUsesSource(rop))
        return StretchBltCore(*d, X + off.x(), Y + off.y(), Width, Height, nullptr, 0, 0, Width, Height,
                              Rop & 0xFFFFFF, nullptr, 0, 0);
    TBlitSource src;
    if (!SourceOf(SrcDC, src)) return 0;
    return StretchBltCore(*d, X + off.x(), Y + off.y(), Width, Height, &src, XSrc + src.Offset.x(),
                          YSrc + src.Offset.y(), SrcWidth, SrcHeight, Rop & 0xFFFFFF, nullptr, 0, 0);
}

BOOL MaskBlt(HDC DC, int X, int Y, int Width, int Height, HDC SrcDC, int XSrc, int YSrc, HBITMAP Mask,
             int XMask, int YMask, DWORD Rop) {
    TDC* d = LookupDC(DC);
    if (d == nullptr) return 0;
    TBitmapObject* m = AsBitmap(Mask);
    if (m == nullptr) return BitBlt(DC, X, Y, Width, Height, SrcDC, XSrc, YSrc, Rop & 0xFFFFFF);
    if (m->BitCount != 1) return 0;
    TSurface ms = SurfaceOf(*m);
    QPoint off = ImageOffset(*d);
    TBlitSource src;
    bool haveSrc = SourceOf(SrcDC, src);
    return StretchBltCore(*d, X + off.x(), Y + off.y(), Width, Height, haveSrc ? &src : nullptr,
                          XSrc + (haveSrc ? src.Offset.x() : 0), YSrc + (haveSrc ? src.Offset.y() : 0), Width,
                          Height, Rop, &ms, XMask, YMask);
}

BOOL TransparentBlt(HDC DC, int X, int Y, int Width, int Height, HDC SrcDC, int XSrc, int YSrc, int SrcWidth,
                    int SrcHeight, UINT Transparent) {
    TDC* d = LookupDC(DC);
    TBlitSource src;
    if (d == nullptr || !SourceOf(SrcDC, src) || Width <= 0 || Height <= 0 || SrcWidth <= 0 || SrcHeight <= 0)
        return 0;
    TSurface dst = SurfaceOf(*d);
    if (!dst.Valid()) return 1;
    QPoint off = ImageOffset(*d);
    QRect dr(X + off.x(), Y + off.y(), Width, Height);
    const std::vector<int> cols = SampleMap(XSrc + src.Offset.x(), SrcWidth, Width);
    const std::vector<int> rows = SampleMap(YSrc + src.Offset.y(), SrcHeight, Height);
    uint32_t key = SwapRB(Transparent & 0xFFFFFF);
    if (!src.S.Indexed()) key = ColorToValue(src.S, Transparent & 0xFFFFFF);
    std::vector<uint32_t> line(size_t(src.S.Width)), out;
    for (const QRect& c : ClipRects(*d)) {
        QRect r = c.intersected(dr);
        if (r.isEmpty()) continue;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            int sy = rows[size_t(y - dr.top())];
            if (sy < 0 || sy >= src.S.Height) continue;
            LoadSpan(src.S, 0, sy, src.S.Width, line.data());
            out.resize(size_t(r.width()));
            LoadSpan(dst, r.left(), y, r.width(), out.data());
            for (int x = r.left(); x <= r.right(); ++x) {
                int sx = cols[size_t(x - dr.left())];
                if (sx < 0 || sx >= src.S.Width) continue;
                uint32_t rgb = src.S.Rgb(line[size_t(sx)]);
                if (rgb == key) continue;
                out[size_t(x - r.left())] = ColorToValue(dst, SwapRB(rgb));
            }
            StoreSpan(dst, r.left(), y, r.width(), out.data());
        }
    }
    Touch(*d, dr);
    return 1;
}

BOOL AlphaBlend(HDC DC, int X, int Y, int Width, int Height, HDC SrcDC, int XSrc, int YSrc, int SrcWidth,
                int SrcHeight, BLENDFUNCTION Blend) {
    TDC* d = LookupDC(DC);
    TBlitSource src;
    if (d == nullptr || !SourceOf(SrcDC, src) || Width <= 0 || Height <= 0 || SrcWidth <= 0 || SrcHeight <= 0)
        return 0;
    if (Blend.BlendOp != AC_SRC_OVER) return 0;
    bool perPixel = (Blend.AlphaFormat & AC_SRC_ALPHA) != 0;
    if (perPixel && src.S.Bpp != 32) return 0;
    int sx0 = XSrc + src.Offset.x(), sy0 = YSrc + src.Offset.y();
    if (sx0 < 0 || sy0 < 0 || sx0 + SrcWidth > src.S.Width || sy0 + SrcHeight > src.S.Height) return 0;
    TSurface dst = SurfaceOf(*d);
    if (!dst.Valid()) return 1;
    QPoint off = ImageOffset(*d);
    QRect dr(X + off.x(), Y + off.y(), Width, Height);
    const uint32_t sca = Blend.SourceConstantAlpha;
    const std::vector<int> cols = SampleMap(sx0, SrcWidth, Width);
    const std::vector<int> rows = SampleMap(sy0, SrcHeight, Height);
    std::vector<uint32_t> line(size_t(src.S.Width)), out;
    for (const QRect& c : ClipRects(*d)) {
        QRect r = c.intersected(dr);
        if (r.isEmpty()) continue;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            int sy = rows[size_t(y - dr.top())];
            const uint32_t* raw =
                src.S.Bpp == 32 ? reinterpret_cast<const uint32_t*>(src.S.Row(sy)) : nullptr;
            LoadSpan(src.S, 0, sy, src.S.Width, line.data());
            out.resize(size_t(r.width()));
            LoadSpan(dst, r.left(), y, r.width(), out.data());
            for (int x = r.left(); x <= r.right(); ++x) {
                int sx = cols[size_t(x - dr.left())];
                uint32_t v = src.S.Rgb(line[size_t(sx)]);
                uint32_t& o = out[size_t(x - r.left())];
                uint32_t drgb = dst.Indexed() ? SwapRB(ValueToColor(dst, o)) : o;
                if (perPixel) {
                    uint32_t sr = v >> 16 & 0xFF, sg = v >> 8 & 0xFF, sb = v & 0xFF;
                    uint32_t dr_ = drgb >> 16 & 0xFF, dg = drgb >> 8 & 0xFF, db = drgb & 0xFF;
                    uint32_t sa = raw[sx] >> 24;
                    // Premultiplied source scaled by the constant alpha, then "over".
                    sr = (sr * sca + 127) / 255;
                    sg = (sg * sca + 127) / 255;
                    sb = (sb * sca + 127) / 255;
                    sa = (sa * sca + 127) / 255;
                    uint32_t rr = std::min<uint32_t>(255, sr + (dr_ * (255 - sa) + 127) / 255);
                    uint32_t gg = std::min<uint32_t>(255, sg + (dg * (255 - sa) + 127) / 255);
                    uint32_t bb = std::min<uint32_t>(255, sb + (db * (255 - sa) + 127) / 255);
                    o = ColorToValue(dst, SwapRB(rr << 16 | gg << 8 | bb));
                } else {
                    o = ColorToValue(dst, SwapRB(BlendRgb(v, drgb, sca)));
                }
            }
            StoreSpan(dst, r.left(), y, r.width(), out.data());
        }
    }
    Touch(*d, dr);
    return 1;
}

BOOL GradientFill(HDC DC, const TRIVERTEX* Vertices, ULONG VertexCount, const void* Mesh, ULONG MeshCount,
                  ULONG Mode) {
    TDC* d = LookupDC(DC);
    if (d == nullptr || Vertices == nullptr || Mesh == nullptr) return 0;
    TSurface dst = SurfaceOf(*d);
    if (!dst.Valid()) return 1;
    QPoint off = ImageOffset(*d);
    std::vector<uint32_t> out;
    auto channel = [](COLOR16 c) { return uint32_t(c >> 8); };
    if (Mode == GRADIENT_FILL_RECT_H || Mode == GRADIENT_FILL_RECT_V) {
        auto* rects = static_cast<const GRADIENT_RECT*>(Mesh);
        for (ULONG k = 0; k < MeshCount; ++k) {
            if (rects[k].UpperLeft >= VertexCount || rects[k].LowerRight >= VertexCount) return 0;
            const TRIVERTEX& a = Vertices[rects[k].UpperLeft];
            const TRIVERTEX& b = Vertices[rects[k].LowerRight];
            int l = std::min(a.x, b.x), rgt = std::max(a.x, b.x), t = std::min(a.y, b.y),
                btm = std::max(a.y, b.y);
            // Colours run from the upper-left vertex to the lower-right one.
            const TRIVERTEX& c0 = (Mode == GRADIENT_FILL_RECT_H ? a.x <= b.x : a.y <= b.y) ? a : b;
            const TRIVERTEX& c1 = &c0 == &a ? b : a;
            QRect dr = QRect(l, t, rgt - l, btm - t).translated(off);
            int extent = Mode == GRADIENT_FILL_RECT_H ? rgt - l : btm - t;
            for (const QRect& c : ClipRects(*d)) {
                QRect r = c.intersected(dr);
                if (r.isEmpty()) continue;
                out.resize(size_t(r.width()));
                for (int y = r.top(); y <= r.bottom(); ++y) {
                    for (int x = r.left(); x <= r.right(); ++x) {
                        int pos = Mode == GRADIENT_FILL_RECT_H ? x - dr.left() : y - dr.top();
                        auto lerp = [&](COLOR16 u, COLOR16 v) {
                            int64_t cu = channel(u), cv = channel(v);
                            return uint32_t(extent > 0 ? cu + (cv - cu) * pos / extent : cu);
                        };
                        uint32_t rgb = lerp(c0.Red, c1.Red) << 16 | lerp(c0.Green, c1.Green) << 8 |
                                       lerp(c0.Blue, c1.Blue);
                        out[size_t(x - r.left())] = ColorToValue(dst, SwapRB(rgb));
                    }
                    StoreSpan(dst, r.left(), y, r.width(), out.data());
                }
            }
            Touch(*d, dr);
        }
        return 1;
    }
    if (Mode != GRADIENT_FILL_TRIANGLE) return 0;
    auto* tris = static_cast<const GRADIENT_TRIANGLE*>(Mesh);
    for (ULONG k = 0; k < MeshCount; ++k) {
        if (tris[k].Vertex1 >= VertexCount || tris[k].Vertex2 >= VertexCount ||
            tris[k].Vertex3 >= VertexCount)
            return 0;
        const TRIVERTEX* v[3] = {&Vertices[tris[k].Vertex1], &Vertices[tris[k].Vertex2],
                                 &Vertices[tris[k].Vertex3]};
        double x0 = v[0]->x, y0 = v[0]->y, x1 = v[1]->x, y1 = v[1]->y, x2 = v[2]->x, y2 = v[2]->y;
        double area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
        if (area == 0) continue;
        int l = int(std::floor(std::min({x0, x1, x2}))), rgt = int(std::ceil(std::max({x0, x1, x2})));
        int t = int(std::floor(std::min({y0, y1, y2}))), btm = int(std::ceil(std::max({y0, y1, y2})));
        QRect dr = QRect(l, t, rgt - l, btm - t).translated(off);
        for (const QRect& c : ClipRects(*d)) {
            QRect r = c.intersected(dr);
            if (r.isEmpty()) continue;
            for (int y = r.top(); y <= r.bottom(); ++y) {
                out.resize(size_t(r.width()));
                LoadSpan(dst, r.left(), y, r.width(), out.data());
                bool any = false;
                for (int x = r.left(); x <= r.right(); ++x) {
                    double px = x - off.x() + 0.5, py = y - off.y() + 0.5;
                    double w0 = ((x1 - px) * (y2 - py) - (x2 - px) * (y1 - py)) / area;
                    double w1 = ((x2 - px) * (y0 - py) - (x0 - px) * (y2 - py)) / area;
                    double w2 = 1.0 - w0 - w1;
                    if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                    auto mix = [&](COLOR16 a, COLOR16 b, COLOR16 cc) {
                        double m = w0 * channel(a) + w1 * channel(b) + w2 * channel(cc);
                        return uint32_t(std::clamp(int(m + 0.5), 0, 255));
                    };
                    uint32_t rgb = mix(v[0]->Red, v[1]->Red, v[2]->Red) << 16 |
                                   mix(v[0]->Green, v[1]->Green, v[2]->Green) << 8 |
                                   mix(v[0]->Blue, v[1]->Blue, v[2]->Blue);
                    out[size_t(x - r.left())] = ColorToValue(dst, SwapRB(rgb));
                    any = true;
                }
                if (any) StoreSpan(dst, r.left(), y, r.width(), out.data());
            }
        }
        Touch(*d, dr);
    }
    return 1;
}

int StretchDIBits(HDC DC, int XDest, int YDest, int DestWidth, int DestHeight, int XSrc, int YSrc,
                  int SrcWidth, int SrcHeight, const void* Bits, const BITMAPINFO* Info, UINT Usage,
                  DWORD Rop) {
    TDC* d = LookupDC(DC);
    if (d == nullptr) return 0;
    TBlitSource src;
    std::vector<uint32_t> pal;
    std::vector<uint8_t> dec;
    // Run-length coded bits are decoded only where the destination reads them.
    TRleCodes rle;
    if (!DIBSurface(Info, Bits, Usage, d, src.S, pal, dec, &rle)) return 0;
    // For bottom-up bits the source rectangle is measured from the bottom row.
    bool bottomUp = Info->bmiHeader.biSize == sizeof(BITMAPCOREHEADER) || Info->bmiHeader.biHeight > 0 ||
                    Info->bmiHeader.biCompression == BI_RLE8 || Info->bmiHeader.biCompression == BI_RLE4;
    int sy = bottomUp ? src.S.Height - YSrc - SrcHeight : YSrc;
    QPoint off = ImageOffset(*d);
    const int x = XDest + off.x(), y = YDest + off.y();
    if (rle.Data != nullptr) {
        StretchRleCore(*d, x, y, DestWidth, DestHeight, src, rle, XSrc, sy, SrcWidth, SrcHeight,
                       Rop & 0xFFFFFF);
        return std::abs(SrcHeight);
    }
    if (!StretchBltCore(*d, x, y, DestWidth, DestHeight, &src, XSrc, sy, SrcWidth, SrcHeight, Rop & 0xFFFFFF,
                        nullptr, 0, 0))
        return 0;
    return std::abs(SrcHeight);
}

int SetDIBitsToDevice(HDC DC, int XDest, int YDest, DWORD Width, DWORD Height, int XSrc, int YSrc,
                      UINT StartScan, UINT Lines, const void* Bits, const BITMAPINFO* Info, UINT Usage) {
    TDC* d = LookupDC(DC);
    if (d == nullptr || Info == nullptr || Bits == nullptr || Lines == 0) return 0;
    const BITMAPINFOHEADER& ih = Info->bmiHeader;
    bool topDown = ih.biSize != sizeof(BITMAPCOREHEADER) && ih.biHeight < 0;
    // A header describing only the rows given.
    std::vector<uint8_t> hdr;
    TBlitSource src;
    std::vector<uint32_t> pal;
    std::vector<uint8_t> dec;
    if (!DIBSurface(PartialDIBInfo(Info, Usage, Lines, hdr), Bits, Usage, d, src.S, pal, dec)) return 0;
    QPoint off = ImageOffset(*d);
    for (DWORD j = 0; j < Height; ++j) {
        int dibRow = topDown ? YSrc + int(j) : YSrc + int(Height) - 1 - int(j);
        int k = dibRow - int(StartScan);
        if (k < 0 || k >= int(Lines)) continue;
        int row = topDown ? k : int(Lines) - 1 - k;
        StretchBltCore(*d, XDest + off.x(), YDest + off.y() + int(j), int(Width), 1, &src, XSrc, row,
                       int(Width), 1, SRCCOPY, nullptr, 0, 0);
    }
    return int(Lines);
}

} // namespace Windows
