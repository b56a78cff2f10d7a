// Kelvor GUI layer: the metafile player's drawing state, transform, objects and drawing in target
// pixels, shared by the WMF and EMF record readers.
#include "platform/gui/metafile_player.h"
#include "platform/gui/dibmasks.h"
#include "platform/gui/gdifigures.h"
#include "platform/gui/gdiregion.h"
#include "platform/gui/gdiwork.h"

#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace Metafile {

using namespace Windows;

namespace Playercore {

// Regions and clips a record gives in more rectangles than this are refused (the record is skipped).
constexpr size_t MaxRecordRects = 4096;
// The saved states may hold clips of this many times the rectangles one region may have.
constexpr uint64_t SavedClipRegions = 2;
// The widest pen and the tallest font drawn, in pixels.
constexpr double MaxPenPixels = 4096;
constexpr double MaxFontPixels = 4096;
// A clip without limits, wider than any target.
const QRect Unbounded(-(1 << 28), -(1 << 28), 1 << 29, 1 << 29);

int Px(double V) {
    if (!std::isfinite(V)) return 0;
    // floor(V + 0.5) held to +-1e7, without a call of floor: millions of points are mapped a record.
    const double f = V + 0.5;
    if (f >= 1e7) return 10000000;
    if (f < -1e7) return -10000000;
    const int i = int(f);
    return double(i) > f ? i - 1 : i;
}

POINT ToPoint(QPointF P) {
    return POINT{Px(P.x()), Px(P.y())};
}

// The upright rectangle of two mapped corners, in whole pixels, ordered.
QRect PixelRect(QPointF A, QPointF B) {
    const int l = Px(std::min(A.x(), B.x())), r = Px(std::max(A.x(), B.x()));
    const int t = Px(std::min(A.y(), B.y())), b = Px(std::max(A.y(), B.y()));
    return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

// The scale a transform gives lengths (the square root of its area factor).
double LengthScale(const QTransform& T) {
    return std::sqrt(std::abs(T.m11() * T.m22() - T.m12() * T.m21()));
}

// Whether a brush made for the target takes a colour of the palette selected when it is made: it is made
// again for each drawing, where a pattern brush is kept (its pattern's tile with it).
bool FollowsPalette(const TObject& Brush) {
    return Brush.Style == BS_SOLID || Brush.Style == BS_HATCHED;
}

// Whether a brush is of a pattern: the brush made of it for the target is the same whenever it is made
// (its pattern's colours are resolved when the object is read), and is kept by the object.
bool OfPattern(const TObject& Brush) {
    return Brush.Style == BS_PATTERN || Brush.Style == BS_DIBPATTERN || Brush.Style == BS_DIBPATTERNPT;
}

// The part of a polygon inside Box (Sutherland and Hodgman's clipping, one edge of the box at a time):
// inside the box it covers the same pixels as the polygon under either fill rule, and its points stay
// within the box, so that a region made of it is no larger than the box however far the polygon reaches.
QPolygonF ClipPolygon(const QPolygonF& Poly, const QRectF& Box) {
    QPolygonF cur = Poly;
    for (int edge = 0; edge < 4 && !cur.isEmpty(); ++edge) {
        // Inside the edge: the coordinate it bounds on the box's side of it.
        const auto inside = [&](QPointF P) {
            switch (edge) {
            case 0:
                return P.x() >= Box.left();
            case 1:
                return P.x() <= Box.right();
            case 2:
                return P.y() >= Box.top();
            default:
                return P.y() <= Box.bottom();
            }
        };
        const auto cross = [&](QPointF A, QPointF B) {
            const bool vertical = edge < 2;
            const double at = edge == 0   ? Box.left()
                              : edge == 1 ? Box.right()
                              : edge == 2 ? Box.top()
                                          : Box.bottom();
            const double a = vertical ? A.x() : A.y(), b = vertical ? B.x() : B.y();
            const double t = (at - a) / (b - a);
            return vertical ? QPointF(at, A.y() + (B.y() - A.y()) * t)
                            : QPointF(A.x() + (B.x() - A.x()) * t, at);
        };
        QPolygonF next;
        for (int i = 0; i < cur.size(); ++i) {
            const QPointF a = cur.at(i), b = cur.at((i + 1) % cur.size());
            const bool ia = inside(a), ib = inside(b);
            if (ia) next << a;
            if (ia != ib) next << cross(a, b);
        }
        cur = next;
    }
    return cur;
}

// Adds the part of a polygon (target pixels) inside Box to Inside in whole pixels, when it has one.
void CutInto(const QPolygonF& Poly, const QRectF& Box, std::vector<QPolygon>& Inside) {
    // A figure inside the box (most are) is the same cut: it is taken as it is.
    if (Poly.size() >= 3 && Box.contains(Poly.boundingRect())) {
        Inside.push_back(Poly.toPolygon());
        return;
    }
    const QPolygonF cut = ClipPolygon(Poly, Box);
    if (cut.size() >= 3) Inside.push_back(cut.toPolygon());
}

// Makes the polygons of a path (target pixels) as QPainterPath::toSubpathPolygons makes them, point for
// point, but a figure at a time and each figure a curve at a time, so that a caller can count the points
// as they come and stop before a path of long curves is flattened whole: Grown(Figure) is called with the
// figure made so far after each curve, Ended(Figure) with each figure of more than one point once it is
// whole (the figure of one point, a move alone, is left out, as there). Either returning false stops the
// making; false then.
template <typename TGrown, typename TEnded>
bool FlattenFigures(const QPainterPath& Path, TGrown&& Grown, TEnded&& Ended) {
    // One curve, flattened as the path would flatten it, from the point before it. Its points are set in
    // place as the path holds them: moveTo and cubicTo pass over points that are not finite, which a path
    // mapped by a transform may hold.
    QPainterPath curve;
    curve.moveTo(0, 0);
    curve.cubicTo(1, 0, 2, 0, 3, 0);
    QPolygonF figure;
    const int count = Path.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = Path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            if (figure.size() > 1 && !Ended(std::as_const(figure))) return false;
            figure.clear();
            figure << QPointF(e.x, e.y);
            break;
        case QPainterPath::LineToElement:
            figure << QPointF(e.x, e.y);
            break;
        case QPainterPath::CurveToElement: {
            // A curve is followed by its two other points; a path's first element is a move.
            if (i == 0 || i + 2 >= count) break;
            for (int k = 0; k < 4; ++k)
                curve.setElementPositionAt(k, Path.elementAt(i - 1 + k).x, Path.elementAt(i - 1 + k).y);
            const QList<QPolygonF> flat = curve.toSubpathPolygons();
            // Its points after its start, which the figure holds.
            if (!flat.isEmpty() && flat.front().size() > 1) {
                const QPolygonF& points = flat.front();
                const qsizetype at = figure.size();
                figure.resize(at + points.size() - 1);
                std::copy(points.begin() + 1, points.end(), figure.begin() + at);
            }
            i += 2;
            if (!Grown(std::as_const(figure))) return false;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    return figure.size() <= 1 || Ended(std::as_const(figure));
}

// The Bézier curves flattened at once when a record of them is drawn.
constexpr uint64_t CurvesAtOnce = 256;

// The figures of a record read from its bytes, each point mapped to the target's pixels as it is read
// (a point that repeats the one before it is left out, as it adds nothing to a line or an edge), after
// a point of their own when given one (PolylineTo's current position).
class TRecordReader : public Gdi::TFigureReader {
public:
    TRecordReader(const TRecordFigures& Figures, const QTransform& T, std::optional<QPointF> Before)
        : F(Figures), FT(T), FAffine(T.type() <= QTransform::TxShear), FBefore(Before) {}

    void Rewind() override {
        FFigure = SIZE_MAX;
        FNext = 0;
        FLeft = 0;
    }
    bool NextFigure() override {
        FFigure = FFigure == SIZE_MAX ? 0 : std::min(FFigure + 1, F.Figures);
        if (FFigure == F.Figures) return false;
        FAt = F.Points + FNext * F.PointBytes();
        FLeft = F.Count(FFigure);
        FNext += FLeft;
        FStarted = false;
        FBeforeDue = FBefore.has_value() && FFigure == 0;
        return true;
    }
    size_t Read(POINT* Out, size_t Max) override {
        size_t n = 0;
        if (FBeforeDue && Max > 0) {
            Out[n++] = ToPoint(FT.map(*FBefore));
            FBeforeDue = false;
        }
        const size_t step = F.PointBytes();
        for (; n < Max && FLeft > 0; --FLeft, FAt += step) {
            const auto [x, y] = TRecordFigures::Raw(FAt, F.Short);
            if (FStarted && x == FLastX && y == FLastY) continue;
            FStarted = true;
            FLastX = x;
            FLastY = y;
            // An affine map as QTransform makes it (a scale's zero terms add nothing).
            const double fx = x, fy = y;
            Out[n++] = FAffine ? POINT{Px(FT.m11() * fx + FT.m21() * fy + FT.dx()),
                                       Px(FT.m22() * fy + FT.m12() * fx + FT.dy())}
                               : ToPoint(FT.map(QPointF(fx, fy)));
        }
        return n;
    }

private:
    const TRecordFigures& F;
    QTransform FT;
    bool FAffine;
    std::optional<QPointF> FBefore;
    size_t FFigure = SIZE_MAX;
    uint64_t FNext = 0, FLeft = 0;
    const uint8_t* FAt = nullptr;
    bool FStarted = false, FBeforeDue = false;
    int32_t FLastX = 0, FLastY = 0;
};

// The lines of Bézier curves (target pixels, from Start) as a path of them flattens them, made a few
// curves at a time as they are read: Next(Batch) gives each curve's control points and end.
class TCurveReader : public Gdi::TFigureReader {
public:
    // Curves: how many; Control(I, K) the K-th point (0 to 2) of curve I, in target pixels.
    TCurveReader(QPointF Start, uint64_t Curves, std::function<QPointF(uint64_t, int)> Control)
        : FStart(Start), FCurves(Curves), FControl(std::move(Control)) {}

    void Rewind() override {
        FGiven = false;
        FCurve = 0;
        FPending.clear();
        FAt = 0;
        FFrom = FStart;
    }
    bool NextFigure() override {
        if (FGiven || FCurves == 0) return false;
        FGiven = true;
        return true;
    }
    size_t Read(POINT* Out, size_t Max) override {
        size_t n = 0;
        while (n < Max) {
            if (FAt < size_t(FPending.size())) {
                Out[n++] = ToPoint(FPending[qsizetype(FAt++)]);
                continue;
            }
            if (FCurve >= FCurves) break;
            // The next curves, from where the last ones ended: each curve flattens alone, so that the
            // points are those of a path of them all.
            const uint64_t count = std::min(CurvesAtOnce, FCurves - FCurve);
            Gdi::Charge(count * Gdi::CurveWork);
            FPath.clear();
            FPath.moveTo(FFrom);
            for (uint64_t i = FCurve; i < FCurve + count; ++i)
                FPath.cubicTo(FControl(i, 0), FControl(i, 1), FControl(i, 2));
            FFrom = FControl(FCurve + count - 1, 2);
            const QList<QPolygonF> flat = FPath.toSubpathPolygons();
            FPending = flat.isEmpty() ? QPolygonF() : flat.front();
            // The start is given once: a later batch's is the last one's end.
            FAt = FCurve == 0 ? 0 : 1;
            FCurve += count;
        }
        return n;
    }

private:
    QPointF FStart;
    uint64_t FCurves;
    std::function<QPointF(uint64_t, int)> FControl;
    bool FGiven = false;
    uint64_t FCurve = 0;
    QPainterPath FPath;
    QPolygonF FPending;
    size_t FAt = 0;
    QPointF FFrom;
};

// The figures of a path (target pixels) as its polygons are (curves flattened; a figure of one point
// left out), each closed by a line back to its first point when Close, read an element at a time.
class TPathReader : public Gdi::TFigureReader {
public:
    TPathReader(const QPainterPath& Path, bool Close) : FPath(Path), FClose(Close) {}

    void Rewind() override { FNext = 0; }
    bool NextFigure() override {
        const int n = FPath.elementCount();
        // A figure starts at a move; one with nothing after its move is a single point.
        while (FNext < n &&
               (FNext + 1 >= n || FPath.elementAt(FNext + 1).type == QPainterPath::MoveToElement))
            ++FNext;
        if (FNext >= n) return false;
        FFirst = FLast = Element(FNext++);
        FPending.clear();
        FAt = 0;
        FFirstDue = true;
        FCloseDue = FClose;
        return true;
    }
    size_t Read(POINT* Out, size_t Max) override {
        size_t n = 0;
        const int count = FPath.elementCount();
        if (FFirstDue && Max > 0) {
            Out[n++] = ToPoint(FFirst);
            FFirstDue = false;
        }
        while (n < Max) {
            if (FAt < size_t(FPending.size())) {
                FLast = FPending[qsizetype(FAt++)];
                Out[n++] = ToPoint(FLast);
                continue;
            }
            if (FNext < count && FPath.elementAt(FNext).type != QPainterPath::MoveToElement) {
                const QPainterPath::Element e = FPath.elementAt(FNext);
                if (e.type == QPainterPath::CurveToElement && FNext + 2 < count) {
                    // A curve, flattened alone (as it is in the path's polygons), its start left out.
                    FCurve.clear();
                    FCurve.moveTo(FLast);
                    FCurve.cubicTo(Element(FNext), Element(FNext + 1), Element(FNext + 2));
                    const QList<QPolygonF> flat = FCurve.toSubpathPolygons();
                    FPending = flat.isEmpty() ? QPolygonF() : flat.front();
                    FAt = 1;
                    FNext += 3;
                    Gdi::Charge(Gdi::CurveWork);
                    continue;
                }
                FLast = Element(FNext++);
                Out[n++] = ToPoint(FLast);
                continue;
            }
            if (FCloseDue) {
                FCloseDue = false;
                if (FLast != FFirst) Out[n++] = ToPoint(FFirst);
            }
            break;
        }
        return n;
    }

private:
    const QPainterPath& FPath;
    bool FClose;
    int FNext = 0;
    QPointF FFirst, FLast;
    QPainterPath FCurve;
    QPolygonF FPending;
    size_t FAt = 0;
    bool FFirstDue = false, FCloseDue = false;

    QPointF Element(int I) const { return QPointF(FPath.elementAt(I).x, FPath.elementAt(I).y); }
};

} // namespace Playercore

using namespace Playercore;

// ---------------------------------------------------------------------------------------------------
// Bitmaps

bool ReadDib(TByteReader Header, TByteReader Bits, uint32_t Usage, const std::vector<PALETTEENTRY>* Palette,
             TDib& Out) {
    try {
        const uint32_t size = Header.ReadU32LE();
        int64_t w, h;
        uint8_t masks[12] = {};
        uint32_t bpp, comp = BI_RGB, used = 0, sizeImage = 0;
        if (size == 12) {
            w = Header.ReadU16LE();
            h = Header.ReadI16LE();
            Header.ReadU16LE();
            bpp = Header.ReadU16LE();
        } else if (size >= 40 && size <= 124) {
            w = Header.ReadI32LE();
            h = Header.ReadI32LE();
            Header.ReadU16LE();
            bpp = Header.ReadU16LE();
            comp = Header.ReadU32LE();
            sizeImage = Header.ReadU32LE();
            Header.Skip(8);
            used = Header.ReadU32LE();
            if (comp == BI_BITFIELDS && size >= Gdi::MaskedHeaderSize) {
                // Version 2 to 5 headers carry the masks right after their first 40 bytes.
                Header.Skip(4);
                Header.Read(masks, 12);
                Header.Skip(size - 52);
            } else {
                Header.Skip(size - 36);
                // A shorter header's masks follow it.
                if (comp == BI_BITFIELDS) Header.Read(masks, 12);
            }
        } else {
            return false;
        }
        if (w <= 0 || h == 0 || w > MaxBitmapSide || std::abs(h) > MaxBitmapSide) return false;
        if (uint64_t(w) * uint64_t(std::abs(h)) > MaxBitmapPixels) return false;
        if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
        const bool rle = comp == BI_RLE8 || comp == BI_RLE4;
        if ((comp == BI_RLE8 && bpp != 8) || (comp == BI_RLE4 && bpp != 4)) return false;
        if (comp == BI_BITFIELDS && bpp != 16 && bpp != 32) return false;
        if (comp != BI_RGB && comp != BI_BITFIELDS && !rle) return false;
        if (rle && h < 0) return false;
        // The colour table: entries of the header's size (3 bytes for the old header), masks for
        // BI_BITFIELDS (inside a larger header, after the 40-byte one otherwise).
        uint32_t colours = 0;
        if (bpp <= 8) colours = used != 0 && used < (1u << bpp) ? used : 1u << bpp;
        std::vector<uint32_t> table;
        if (colours > 0) {
            if (Usage == DIB_PAL_COLORS) {
                Header.Require(uint64_t(colours) * 2);
                for (uint32_t i = 0; i < colours; ++i) {
                    const uint16_t index = Header.ReadU16LE();
                    uint32_t c = 0;
                    if (Palette != nullptr && index < Palette->size()) {
                        const PALETTEENTRY& e = (*Palette)[index];
                        c = uint32_t(e.peRed) << 16 | uint32_t(e.peGreen) << 8 | e.peBlue;
                    }
                    table.push_back(c);
                }
            } else {
                const uint32_t entry = size == 12 ? 3 : 4;
                Header.Require(uint64_t(colours) * entry);
                for (uint32_t i = 0; i < colours; ++i) {
                    const uint8_t b = Header.ReadU8(), g = Header.ReadU8(), r = Header.ReadU8();
                    if (entry == 4) Header.ReadU8();
                    table.push_back(uint32_t(r) << 16 | uint32_t(g) << 8 | b);
                }
            }
        }
        const uint64_t stride = ((uint64_t(w) * bpp + 31) / 32) * 4;
        const uint64_t rows = uint64_t(std::abs(h));
        uint64_t need = rle ? sizeImage : stride * rows;
        if (rle && (sizeImage == 0 || sizeImage > Bits.Remaining())) return false;
        Bits.Require(need);
        // Header, table and pixels one after another, the pixels 4-byte aligned.
        const size_t tableBytes = comp == BI_BITFIELDS ? 12 : size_t(table.size()) * 4;
        const size_t bitsAt = 40 + tableBytes;
        Out.Storage.assign((bitsAt + need + 3) / 4, 0);
        auto* base = reinterpret_cast<uint8_t*>(Out.Storage.data());
        BITMAPINFOHEADER bih;
        bih.biWidth = LONG(w);
        bih.biHeight = LONG(h);
        bih.biBitCount = WORD(bpp);
        bih.biCompression = comp;
        bih.biSizeImage = rle ? sizeImage : 0;
        bih.biClrUsed = uint32_t(table.size());
        std::memcpy(base, &bih, sizeof(bih));
        if (comp == BI_BITFIELDS) std::memcpy(base + 40, masks, 12);
        for (size_t i = 0; i < table.size(); ++i) {
            const uint32_t c = table[i];
            const uint8_t q[4] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0};
            std::memcpy(base + 40 + 4 * i, q, 4);
        }
        Bits.Read(base + bitsAt, need);
        Out.BitsOffset = bitsAt;
        Out.Width = int(w);
        Out.Height = int(h);
        return true;
    } catch (const EReadError&) {
        Out = TDib();
        return false;
    }
}

bool ReadPackedDib(TByteReader Packed, uint32_t Usage, const std::vector<PALETTEENTRY>* Palette, TDib& Out) {
    try {
        // Positions below count from the DIB's first byte.
        Packed = Packed.Sub(Packed.Remaining());
        // Where the pixels start: after the header, its masks and its colour table.
        TByteReader h = Packed;
        const uint32_t size = h.ReadU32LE();
        uint64_t at = size;
        if (size == 12) {
            h.Skip(6);
            const uint32_t bpp = h.ReadU16LE();
            if (bpp <= 8) at += uint64_t(3) << bpp;
        } else if (size >= 40 && size <= 124) {
            h.Skip(10);
            const uint32_t bpp = h.ReadU16LE();
            const uint32_t comp = h.ReadU32LE();
            h.Skip(12);
            const uint32_t used = h.ReadU32LE();
            if (comp == BI_BITFIELDS) at += Gdi::DibMasksAfterHeader(size);
            if (bpp <= 8) {
                const uint64_t n = used != 0 && used < (1u << bpp) ? used : uint64_t(1) << bpp;
                at += n * (Usage == DIB_PAL_COLORS ? 2 : 4);
            }
        } else {
            return false;
        }
        if (at > Packed.Size()) return false;
        TByteReader bits = Packed;
        bits.Seek(at);
        return ReadDib(Packed, bits, Usage, Palette, Out);
    } catch (const EReadError&) {
        return false;
    }
}

// ---------------------------------------------------------------------------------------------------
// Figures in records

uint64_t TRecordFigures::Count(size_t K) const {
    if (Counts == nullptr) return Single;
    const uint8_t* c = Counts + K * size_t(CountBytes);
    return CountBytes == 2
               ? uint64_t(c[0] | c[1] << 8)
               : uint64_t(c[0]) | uint64_t(c[1]) << 8 | uint64_t(c[2]) << 16 | uint64_t(c[3]) << 24;
}

std::pair<int32_t, int32_t> TRecordFigures::Raw(const uint8_t* P, bool Short) {
    if (Short) return {int16_t(uint16_t(P[0] | P[1] << 8)), int16_t(uint16_t(P[2] | P[3] << 8))};
    const auto i32 = [](const uint8_t* B) {
        return int32_t(uint32_t(B[0]) | uint32_t(B[1]) << 8 | uint32_t(B[2]) << 16 | uint32_t(B[3]) << 24);
    };
    return {i32(P), i32(P + 4)};
}

QPointF TRecordFigures::At(uint64_t I) const {
    const auto [x, y] = Raw(Points + I * PointBytes(), Short);
    return QPointF(x, y);
}

// ---------------------------------------------------------------------------------------------------
// The player

TPlayer::TPlayer(HDC DC, const QRectF& Reference, const QRectF& Dest) : FDC(DC) {
    const double sx = Reference.width() != 0 ? Dest.width() / Reference.width() : 1;
    const double sy = Reference.height() != 0 ? Dest.height() / Reference.height() : 1;
    FBase = QTransform(sx, 0, 0, sy, Dest.left() - Reference.left() * sx, Dest.top() - Reference.top() * sy);
    FMeasuring = DC == nullptr;
    auto pen = std::make_shared<TObject>();
    pen->Kind = TObjectKind::Pen;
    auto brush = std::make_shared<TObject>();
    brush->Kind = TObjectKind::Brush;
    brush->Color = 0xFFFFFF;
    auto font = std::make_shared<TObject>();
    font->Kind = TObjectKind::Font;
    S.Pen = pen;
    S.Brush = brush;
    S.Font = font;
    if (FMeasuring) return;
    FSavedDC = SaveDC(FDC);
    POINT o{0, 0};
    LPtoDP(FDC, &o, 1);
    FDeviceOffset = QPoint(o.X, o.Y);
    FTargetClip = CreateRectRgn(0, 0, 0, 0);
    FTargetHasClip = GetClipRgn(FDC, FTargetClip) == 1;
    RECT box{};
    const bool none = GetClipBox(FDC, &box) == NULLREGION;
    FTargetBox =
        none ? QRectF()
             : QRectF(QPointF(box.Left, box.Top), QPointF(box.Right, box.Bottom)).adjusted(-2, -2, 2, 2);
    FTargetClipBox = none ? QRect()
                          : QRect(QPoint(box.Left, box.Top), QPoint(box.Right - 1, box.Bottom - 1))
                                .translated(FDeviceOffset);
    SetMapMode(MmText);
    const QRectF picture = Dest.normalized().intersected(FTargetBox);
    const double pixels = std::max(0.0, picture.width()) * std::max(0.0, picture.height());
    const uint64_t area = uint64_t(std::min(pixels, 1e12));
    FBudget = std::max<uint64_t>(MinDrawWork, area * DrawWorkPerPixel);
    const uint64_t regionRects = std::max(MinRegionRects, area / PixelsPerRegionRect);
    FMostSavedRects = SavedClipRegions * regionRects;
    FLimit = std::make_unique<Gdi::TDrawLimit>(FBudget, regionRects);
    FMostParts = std::max(MinParts, area / PixelsPerPart);
}

bool TPlayer::Played() {
    ++FResult.Records;
    if (FMeasuring) return true;
    Gdi::Charge(RecordWork);
    if (!FLimit->Stopped()) return true;
    FResult.Stopped = true;
    FResult.Reason = FLimit->Reason();
    return false;
}

TPlayer::~TPlayer() {
    if (FMeasuring) return;
    FLimit.reset();
    RestoreDC(FDC, FSavedDC);
    for (HGDIOBJ o :
         {HGDIOBJ(FPen), HGDIOBJ(FBrush), HGDIOBJ(FRegionBrush), HGDIOBJ(FFont), HGDIOBJ(FTargetClip)})
        if (o != nullptr) Windows::DeleteObject(o);
}

// ---- Coordinates ----------------------------------------------------------------------------------

QTransform TPlayer::Transform() const {
    double sx = 1, sy = 1;
    switch (S.MapMode) {
    case MmLoMetric:
        sx = 0.1 * FUnitsPerMmX, sy = -0.1 * FUnitsPerMmY;
        break;
    case MmHiMetric:
        sx = 0.01 * FUnitsPerMmX, sy = -0.01 * FUnitsPerMmY;
        break;
    case MmLoEnglish:
        sx = 0.254 * FUnitsPerMmX, sy = -0.254 * FUnitsPerMmY;
        break;
    case MmHiEnglish:
        sx = 0.0254 * FUnitsPerMmX, sy = -0.0254 * FUnitsPerMmY;
        break;
    case MmTwips:
        sx = 25.4 / 1440 * FUnitsPerMmX, sy = -25.4 / 1440 * FUnitsPerMmY;
        break;
    case MmIsotropic:
    case MmAnisotropic:
        sx = S.WindowExt.x() != 0 ? S.ViewportExt.x() / S.WindowExt.x() : 1;
        sy = S.WindowExt.y() != 0 ? S.ViewportExt.y() / S.WindowExt.y() : 1;
        if (S.MapMode == MmIsotropic) {
            // The same scale both ways: the smaller one, each axis keeping its direction.
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
        break;
    default:
        break;
    }
    const QTransform page(sx, 0, 0, sy, S.ViewportOrg.x() - S.WindowOrg.x() * sx,
                          S.ViewportOrg.y() - S.WindowOrg.y() * sy);
    return S.World * page * FBase;
}

QPointF TPlayer::Map(QPointF P) {
    const QPointF q = Transform().map(P);
    Widen(QRectF(q, QSizeF(0, 0)));
    return q;
}

void TPlayer::Widen(const QRectF& R) {
    if (!FMeasuring) return;
    FBounds = FBounds.isNull() ? R.normalized() : FBounds.united(R.normalized());
}

bool TPlayer::Upright() const {
    const QTransform t = Transform();
    return std::abs(t.m12()) < 1e-9 && std::abs(t.m21()) < 1e-9;
}

void TPlayer::SetMapMode(int Mode) {
    if (Mode < MmText || Mode > MmAnisotropic) return;
    S.MapMode = Mode;
}

void TPlayer::ScaleExt(QPointF& Ext, double XNum, double XDen, double YNum, double YDen) {
    if (XDen == 0 || YDen == 0) return;
    Ext = QPointF(Ext.x() * XNum / XDen, Ext.y() * YNum / YDen);
}

// ---- Objects --------------------------------------------------------------------------------------

void TPlayer::StoreObject(size_t Index, std::shared_ptr<TObject> Object) {
    if (Index >= MaxObjects) return;
    if (Index >= FObjects.size()) FObjects.resize(Index + 1);
    FObjects[Index] = std::move(Object);
}

size_t TPlayer::FreeSlot() const {
    for (size_t i = 0; i < FObjects.size(); ++i)
        if (!FObjects[i]) return i;
    return FObjects.size();
}

std::shared_ptr<TObject> TPlayer::ObjectAt(size_t Index) const {
    return Index < FObjects.size() ? FObjects[Index] : nullptr;
}

void TPlayer::SelectObject(const std::shared_ptr<TObject>& Object) {
    if (!Object) return;
    switch (Object->Kind) {
    case TObjectKind::Pen:
        S.Pen = Object;
        break;
    case TObjectKind::Brush:
        S.Brush = Object;
        break;
    case TObjectKind::Font:
        S.Font = Object;
        break;
    case TObjectKind::Palette:
        S.Palette = Object;
        break;
    case TObjectKind::Region:
        CombineClip(RegionOf(Object->Rects), RGN_COPY);
        break;
    }
}

void TPlayer::DeleteObject(size_t Index) {
    if (Index < FObjects.size()) FObjects[Index].reset();
}

COLORREF TPlayer::Resolve(COLORREF Color) const {
    if ((Color >> 24) == 0x01) {
        const uint32_t i = Color & 0xFFFF;
        if (S.Palette && i < S.Palette->Entries.size()) {
            const PALETTEENTRY& e = S.Palette->Entries[i];
            return RGB(e.peRed, e.peGreen, e.peBlue);
        }
        return 0;
    }
    return Color & 0xFFFFFF;
}

// ---- States ---------------------------------------------------------------------------------------

void TPlayer::SaveState() {
    if (FSaved.size() >= MaxSavedStates) return;
    // A state shares its clip with the one saved before it when neither changed it: its rectangles are
    // kept once.
    const uint64_t rects =
        S.Clip && (FSaved.empty() || FSaved.back().Clip != S.Clip) ? uint64_t(S.Clip->rectCount()) : 0;
    if (!FMeasuring && FSavedRects + rects > FMostSavedRects) {
        Gdi::StopDrawing("it saves clips of more than " + std::to_string(FMostSavedRects) +
                         " rectangles in all, more than a picture of its size may take");
        return;
    }
    FSaved.push_back(S);
    FSavedClipRects.push_back(rects);
    FSavedRects += rects;
}

void TPlayer::RestoreState(int Which) {
    // Negative: that many states back; positive: the state that save number left.
    const int64_t n = int64_t(FSaved.size());
    const int64_t keep = Which < 0 ? n + Which : int64_t(Which) - 1;
    if (keep < 0 || keep >= n) return;
    S = FSaved[size_t(keep)];
    FSaved.resize(size_t(keep));
    for (size_t i = size_t(keep); i < FSavedClipRects.size(); ++i)
        FSavedRects -= FSavedClipRects[i];
    FSavedClipRects.resize(size_t(keep));
    FClipDirty = true;
}

// ---- Preparing the target -------------------------------------------------------------------------

HPEN TPlayer::MakePen(const TObject* Pen, double Scale) {
    const uint32_t kind = Pen->Style & PS_STYLE_MASK;
    if (kind == PS_NULL) return CreatePen(PS_NULL, 0, 0);
    int width = 1;
    if (!Pen->Cosmetic && Pen->Width > 1e-9)
        width = std::max(1, Px(std::min(Pen->Width * Scale, MaxPenPixels)));
    const uint32_t style = Pen->Style & (PS_STYLE_MASK | 0xFF00);
    return CreatePen(int(kind > PS_ALTERNATE ? PS_SOLID : style), width, Resolve(Pen->Color));
}

HBRUSH TPlayer::MakeBrush(const TObject* Brush) {
    switch (Brush->Style) {
    case BS_NULL:
        return nullptr;
    case BS_HATCHED:
        return Brush->Hatch <= uint32_t(HS_DIAGCROSS)
                   ? CreateHatchBrush(int(Brush->Hatch), Resolve(Brush->Color))
                   : CreateSolidBrush(Resolve(Brush->Color));
    case BS_PATTERN:
    case BS_DIBPATTERN:
    case BS_DIBPATTERNPT:
        if (Brush->Pattern && !Brush->Pattern->Empty())
            return CreateDIBPatternBrushPt(Brush->Pattern->Info(), DIB_RGB_COLORS);
        return CreateSolidBrush(0);
    default:
        return CreateSolidBrush(Resolve(Brush->Color));
    }
}

HBRUSH TPlayer::PatternBrush(TObject& Brush) {
    if (!Brush.Made) {
        HBRUSH b = MakeBrush(&Brush);
        if (b == nullptr) return nullptr;
        Brush.Made = std::shared_ptr<HGDIOBJ__>(b, [](HGDIOBJ O) { Windows::DeleteObject(O); });
    }
    return Brush.Made.get();
}

HBRUSH TPlayer::RegionBrush(const std::shared_ptr<TObject>& Brush) {
    if (OfPattern(*Brush)) return PatternBrush(*Brush);
    HBRUSH b = MakeBrush(Brush.get());
    if (FRegionBrush != nullptr) Windows::DeleteObject(FRegionBrush);
    FRegionBrush = b;
    return b;
}

void TPlayer::SetBrushOrigin() {
    const QPointF o = FBase.map(S.BrushOrg);
    SetBrushOrgEx(FDC, Px(o.x()) + FDeviceOffset.x(), Px(o.y()) + FDeviceOffset.y(), nullptr);
}

HFONT TPlayer::MakeFont(const TObject* Font, const QTransform& T) {
    LOGFONTW f = Font->Font;
    const double sy = std::hypot(T.m21(), T.m22()), sx = std::hypot(T.m11(), T.m12());
    const auto scaled = [](LONG V, double By) {
        return LONG(std::copysign(std::min(double(Px(std::abs(V) * By)), MaxFontPixels), double(V)));
    };
    f.lfHeight = scaled(f.lfHeight, sy);
    if (f.lfHeight == 0 && Font->Font.lfHeight != 0) f.lfHeight = Font->Font.lfHeight < 0 ? -1 : 1;
    f.lfWidth = scaled(f.lfWidth, sx);
    // A turning world transform turns the text with it.
    if (std::abs(T.m12()) > 1e-9 || std::abs(T.m21()) > 1e-9) {
        const double turn = std::atan2(-T.m12(), T.m11()) * 1800 / M_PI;
        f.lfEscapement = LONG(std::lround(f.lfEscapement + turn)) % 3600;
        f.lfOrientation = f.lfEscapement;
    }
    return CreateFontIndirectW(&f);
}

void TPlayer::Prepare(bool Pen, bool Brush, bool Font) {
    if (FMeasuring) return;
    if (FClipDirty) ApplyClip();
    const QTransform t = Transform();
    if (Pen) {
        const double scale = LengthScale(t);
        if (FPen == nullptr || FPenOf != S.Pen || FPenScale != scale) {
            HPEN p = MakePen(S.Pen.get(), scale);
            Windows::SelectObject(FDC, p);
            if (FPen != nullptr) Windows::DeleteObject(FPen);
            FPen = p;
            FPenOf = S.Pen;
            FPenScale = scale;
        } else {
            Windows::SelectObject(FDC, FPen);
        }
    } else {
        Windows::SelectObject(FDC, GetStockObject(NULL_PEN));
    }
    if (Brush) {
        if (OfPattern(*S.Brush)) {
            // Made once for the object, whatever was selected between: a brush made again would have its
            // bitmap copied and its pattern decoded again.
            HBRUSH b = PatternBrush(*S.Brush);
            Windows::SelectObject(FDC, b != nullptr ? HGDIOBJ(b) : GetStockObject(NULL_BRUSH));
        } else if (FBrushOf != S.Brush || FollowsPalette(*S.Brush)) {
            // Colours by palette index follow the palette selected now.
            HBRUSH b = MakeBrush(S.Brush.get());
            Windows::SelectObject(FDC, b != nullptr ? HGDIOBJ(b) : GetStockObject(NULL_BRUSH));
            if (FBrush != nullptr) Windows::DeleteObject(FBrush);
            FBrush = b;
            FBrushOf = S.Brush;
        } else {
            Windows::SelectObject(FDC, FBrush != nullptr ? HGDIOBJ(FBrush) : GetStockObject(NULL_BRUSH));
        }
        SetBrushOrigin();
    } else {
        Windows::SelectObject(FDC, GetStockObject(NULL_BRUSH));
    }
    if (Font) {
        const QTransform linear(t.m11(), t.m12(), t.m21(), t.m22(), 0, 0);
        if (FFont == nullptr || FFontOf != S.Font || !(FFontTransform == linear)) {
            HFONT f = MakeFont(S.Font.get(), linear);
            Windows::SelectObject(FDC, f);
            if (FFont != nullptr) Windows::DeleteObject(FFont);
            FFont = f;
            FFontOf = S.Font;
            FFontTransform = linear;
        }
    }
    SetTextColor(FDC, Resolve(S.TextColor));
    SetBkColor(FDC, Resolve(S.BkColor));
    SetBkMode(FDC, S.BkMode == TRANSPARENT ? TRANSPARENT : OPAQUE);
    SetROP2(FDC, S.Rop2 >= R2_BLACK && S.Rop2 <= R2_WHITE ? S.Rop2 : R2_COPYPEN);
    SetPolyFillMode(FDC, S.PolyFillMode == WINDING ? WINDING : ALTERNATE);
    SetStretchBltMode(FDC, S.StretchMode >= BLACKONWHITE && S.StretchMode <= HALFTONE ? S.StretchMode
                                                                                      : BLACKONWHITE);
    SetTextAlign(FDC, S.TextAlign & ~TA_UPDATECP);
}

void TPlayer::ApplyClip() {
    FClipDirty = false;
    if (FMeasuring) return;
    if (!S.Clip) {
        SelectClipRgn(FDC, FTargetHasClip ? FTargetClip : nullptr);
        return;
    }
    // Moved into place and cut to what the target can show in one pass: the target then draws through
    // it as it is, without a copy of its own.
    QRegion clip;
    Gdi::IntersectRegion(*S.Clip, FTargetClipBox, clip, S.ClipOffset + FDeviceOffset);
    HRGN r = Gdi::RegionHandle(clip);
    if (FTargetHasClip) CombineRgn(r, r, FTargetClip, RGN_AND);
    SelectClipRgn(FDC, r);
    Windows::DeleteObject(r);
}

// ---- Drawing ----------------------------------------------------------------------------------------

void TPlayer::DrawPixels(const QPainterPath& Pixels, bool Fill, bool Stroke) {
    if (FMeasuring) {
        Widen(Pixels.boundingRect());
        return;
    }
    const QList<QPolygonF> polys = Pixels.toSubpathPolygons();
    std::vector<POINT> pts;
    std::vector<int> counts;
    std::vector<DWORD> lineCounts;
    for (const QPolygonF& poly : polys) {
        if (poly.size() < 2) continue;
        for (const QPointF& p : poly)
            pts.push_back(ToPoint(p));
        counts.push_back(int(poly.size()));
        lineCounts.push_back(DWORD(poly.size()));
    }
    if (counts.empty()) return;
    if (Fill) {
        Prepare(Stroke, true, false);
        PolyPolygon(FDC, pts.data(), counts.data(), int(counts.size()));
    } else if (Stroke) {
        Prepare(true, false, false);
        PolyPolyline(FDC, pts.data(), lineCounts.data(), DWORD(lineCounts.size()));
    }
}

void TPlayer::Draw(const QPainterPath& Logical, bool Fill, bool Stroke) {
    const QPainterPath p = Transform().map(Logical);
    if (Recording()) {
        if (PathRoom(uint64_t(p.elementCount()))) FPath->addPath(p);
        return;
    }
    DrawPixels(p, Fill, Stroke);
}

void TPlayer::MoveTo(QPointF P) {
    S.CurPos = P;
    if (Recording() && PathRoom(1)) FPath->moveTo(Map(P));
}

void TPlayer::LineTo(QPointF P) {
    const QPointF a = Map(S.CurPos), b = Map(P);
    S.CurPos = P;
    if (Recording()) {
        if (!PathRoom(2)) return;
        if (FPath->elementCount() == 0) FPath->moveTo(a);
        FPath->lineTo(b);
        return;
    }
    if (FMeasuring) return;
    Prepare(true, false, false);
    const POINT pa = ToPoint(a), pb = ToPoint(b);
    MoveToEx(FDC, pa.X, pa.Y, nullptr);
    Windows::LineTo(FDC, pb.X, pb.Y);
}

void TPlayer::Poly(const TRecordFigures& Figures, bool Closed, bool UpdatePos) {
    const QTransform t = Transform();
    uint64_t points = 0;
    for (size_t k = 0; k < Figures.Figures; ++k)
        points += Figures.Count(k);
    const std::optional<QPointF> from = UpdatePos ? std::optional<QPointF>(S.CurPos) : std::nullopt;
    // PolylineTo ends at its last point.
    if (UpdatePos && points > 0) S.CurPos = Figures.At(points - 1);
    if (Recording()) {
        if (!PathRoom(points + (Closed ? Figures.Figures : 0) + (UpdatePos ? 1 : 0))) return;
        if (UpdatePos) {
            if (FPath->elementCount() == 0) FPath->moveTo(t.map(*from));
            for (uint64_t i = 0; i < points; ++i)
                FPath->lineTo(t.map(Figures.At(i)));
            return;
        }
        uint64_t at = 0;
        for (size_t k = 0; k < Figures.Figures; ++k) {
            const uint64_t n = Figures.Count(k);
            if (n == 0) continue;
            FPath->moveTo(t.map(Figures.At(at)));
            for (uint64_t i = 1; i < n; ++i)
                FPath->lineTo(t.map(Figures.At(at + i)));
            at += n;
            if (Closed) FPath->closeSubpath();
        }
        return;
    }
    if (FMeasuring) {
        double x0 = 0, y0 = 0, x1 = -1, y1 = -1;
        const auto widen = [&](QPointF P) {
            const QPointF q = t.map(P);
            if (x1 < x0) {
                x0 = x1 = q.x();
                y0 = y1 = q.y();
            }
            x0 = std::min(x0, q.x()), x1 = std::max(x1, q.x()), y0 = std::min(y0, q.y()),
            y1 = std::max(y1, q.y());
        };
        if (from && points > 0) widen(*from);
        for (uint64_t i = 0; i < points; ++i)
            widen(Figures.At(i));
        if (x1 >= x0) Widen(QRectF(x0, y0, x1 - x0, y1 - y0));
        return;
    }
    // The drawing layer reads the points from the record, mapped as it reads them; each figure without
    // its repeated points, as a path through it would give them.
    TRecordReader figures(Figures, t, from);
    Prepare(true, Closed, false);
    if (Closed)
        Gdi::PolyPolygonOf(FDC, figures);
    else
        Gdi::PolyPolylineOf(FDC, figures);
}

void TPlayer::Bezier(const TRecordFigures& Points, bool FromCurrent) {
    const uint64_t n = Points.Count(0);
    if (n == 0) return;
    // The curves' points after the start: three for each curve (points left over are left out).
    const uint64_t first = FromCurrent ? 0 : 1, curves = (n - first) / 3;
    const QPointF start = FromCurrent ? S.CurPos : Points.At(0);
    if (FromCurrent && curves > 0) S.CurPos = Points.At(first + 3 * curves - 1);
    const QTransform t = Transform();
    const auto control = [&](uint64_t I, int K) { return t.map(Points.At(first + 3 * I + uint64_t(K))); };
    if (Recording()) {
        if (!PathRoom(1 + 3 * curves)) return;
        QPainterPath p;
        p.moveTo(t.map(start));
        for (uint64_t i = 0; i < curves; ++i)
            p.cubicTo(control(i, 0), control(i, 1), control(i, 2));
        // The curve goes on from where the figure is; after a move (a figure just begun) it begins the
        // figure there, where joining it to the path would draw a line from the figure before.
        const int last = FPath->elementCount() - 1;
        if (FromCurrent && last >= 0 && FPath->elementAt(last).type != QPainterPath::MoveToElement)
            FPath->connectPath(p);
        else
            FPath->addPath(p);
        return;
    }
    if (FMeasuring) {
        // The curves' bounds, a few curves at a time.
        QPointF from = t.map(start);
        Widen(QRectF(from, QSizeF(0, 0)));
        for (uint64_t i = 0; i < curves; i += CurvesAtOnce) {
            QPainterPath p;
            p.moveTo(from);
            for (uint64_t c = i; c < std::min(curves, i + CurvesAtOnce); ++c)
                p.cubicTo(control(c, 0), control(c, 1), control(c, 2));
            Widen(p.boundingRect());
            from = p.currentPosition();
        }
        return;
    }
    if (curves == 0) return;
    TCurveReader figures(t.map(start), curves, control);
    Prepare(true, false, false);
    Gdi::PolyPolylineOf(FDC, figures);
}

void TPlayer::Rect(const QRectF& R) {
    if (Recording() || FMeasuring || !Upright()) {
        QPainterPath p;
        p.addPolygon(QPolygonF(R.normalized()));
        p.closeSubpath();
        Draw(p, true, true);
        return;
    }
    const QRect q = PixelRect(Map(R.topLeft()), Map(R.bottomRight()));
    Prepare(true, true, false);
    Rectangle(FDC, q.left(), q.top(), q.right() + 1, q.bottom() + 1);
}

void TPlayer::RoundRect(const QRectF& R, double W, double H) {
    if (Recording() || FMeasuring || !Upright()) {
        QPainterPath p;
        p.addRoundedRect(R.normalized(), std::abs(W) / 2, std::abs(H) / 2);
        Draw(p, true, true);
        return;
    }
    const QTransform t = Transform();
    const QRect q = PixelRect(Map(R.topLeft()), Map(R.bottomRight()));
    Prepare(true, true, false);
    Windows::RoundRect(FDC, q.left(), q.top(), q.right() + 1, q.bottom() + 1, Px(std::abs(W * t.m11())),
                       Px(std::abs(H * t.m22())));
}

void TPlayer::Ellipse(const QRectF& R) {
    if (Recording() || FMeasuring || !Upright()) {
        QPainterPath p;
        p.addEllipse(R.normalized());
        Draw(p, true, true);
        return;
    }
    const QRect q = PixelRect(Map(R.topLeft()), Map(R.bottomRight()));
    Prepare(true, true, false);
    Windows::Ellipse(FDC, q.left(), q.top(), q.right() + 1, q.bottom() + 1);
}

QPainterPath TPlayer::ArcPath(const QRectF& R, QPointF Start, QPointF End, TArc Kind) const {
    const QRectF r = R.normalized();
    const QPointF c = r.center();
    const auto angle = [&](QPointF P) {
        const double a = r.width() / 2, b = r.height() / 2;
        if (a <= 0 || b <= 0) return 0.0;
        return std::atan2(-(P.y() - c.y()) / b, (P.x() - c.x()) / a) * 180 / M_PI;
    };
    double a0 = angle(Start), a1 = angle(End);
    if (S.Clockwise) std::swap(a0, a1);
    double sweep = a1 - a0;
    while (sweep <= 0)
        sweep += 360;
    QPainterPath p;
    if (Kind == TArc::Pie) {
        p.moveTo(c);
        p.arcTo(r, a0, sweep);
        p.closeSubpath();
    } else {
        if (S.Clockwise) {
            // Drawn from the start point on, clockwise.
            p.arcMoveTo(r, a1);
            p.arcTo(r, a1, -sweep);
        } else {
            p.arcMoveTo(r, a0);
            p.arcTo(r, a0, sweep);
        }
        if (Kind == TArc::Chord) p.closeSubpath();
    }
    return p;
}

void TPlayer::ArcShape(const QRectF& R, QPointF Start, QPointF End, TArc Kind) {
    if (Kind == TArc::ArcTo) {
        QPainterPath arc = ArcPath(R, Start, End, TArc::Arc);
        QPainterPath p;
        p.moveTo(S.CurPos);
        p.connectPath(arc);
        S.CurPos = arc.currentPosition();
        Draw(p, false, true);
        return;
    }
    if (Recording() || FMeasuring || !Upright()) {
        Draw(ArcPath(R, Start, End, Kind), Kind != TArc::Arc, true);
        return;
    }
    const QRect q = PixelRect(Map(R.topLeft()), Map(R.bottomRight()));
    QPointF s = Map(Start), e = Map(End);
    if (S.Clockwise) std::swap(s, e);
    const POINT ps = ToPoint(s), pe = ToPoint(e);
    const int l = q.left(), t = q.top(), r = q.right() + 1, b = q.bottom() + 1;
    if (Kind == TArc::Arc) {
        Prepare(true, false, false);
        Windows::Arc(FDC, l, t, r, b, ps.X, ps.Y, pe.X, pe.Y);
    } else {
        Prepare(true, true, false);
        (Kind == TArc::Pie ? Windows::Pie : Windows::Chord)(FDC, l, t, r, b, ps.X, ps.Y, pe.X, pe.Y);
    }
}

void TPlayer::AngleArc(QPointF Centre, double Radius, double Start, double Sweep) {
    if (!std::isfinite(Radius) || !std::isfinite(Start) || !std::isfinite(Sweep)) return;
    Sweep = std::clamp(Sweep, -3600.0, 3600.0);
    const QRectF r(Centre.x() - Radius, Centre.y() - Radius, 2 * Radius, 2 * Radius);
    QPainterPath p;
    p.moveTo(S.CurPos);
    p.arcTo(r, Start, Sweep);
    S.CurPos = p.currentPosition();
    Draw(p, false, true);
}

void TPlayer::SetPixel(QPointF P, COLORREF Color) {
    const POINT p = ToPoint(Map(P));
    if (FMeasuring || Recording()) return;
    Prepare(false, false, false);
    Windows::SetPixelV(FDC, p.X, p.Y, Resolve(Color));
}

void TPlayer::FloodFill(QPointF P, COLORREF Color, bool Surface) {
    const POINT p = ToPoint(Map(P));
    if (FMeasuring || Recording()) return;
    Prepare(false, true, false);
    ExtFloodFill(FDC, p.X, p.Y, Resolve(Color), Surface ? FLOODFILLSURFACE : FLOODFILLBORDER);
}

void TPlayer::Text(QPointF At, const std::u16string& Chars, uint32_t Options,
                   const std::optional<QRectF>& Box, const std::vector<double>& Dx) {
    if (Recording()) return;
    const bool updateCP = (S.TextAlign & TA_UPDATECP) != 0;
    const QPointF ref = Map(updateCP ? S.CurPos : At);
    std::optional<QRect> box;
    if (Box && Upright()) box = PixelRect(Map(Box->topLeft()), Map(Box->bottomRight()));
    if (FMeasuring) {
        if (box) Widen(QRectF(*box));
        WidenByText(ref, Chars, Dx);
        return;
    }
    Prepare(false, (Options & ETO_OPAQUE) != 0, true);
    const double sx = std::hypot(Transform().m11(), Transform().m12());
    std::vector<int> dx;
    if (!Dx.empty()) {
        // Whole-pixel advances that add up to the scaled positions, so the text does not drift.
        double at = 0;
        int drawn = 0;
        dx.reserve(Chars.size());
        for (double d : Dx) {
            at += d * sx;
            dx.push_back(Px(at) - drawn);
            drawn += dx.back();
        }
        dx.resize(Chars.size(), 0);
    }
    RECT r;
    if (box) r = RECT{box->left(), box->top(), box->right() + 1, box->bottom() + 1};
    const POINT p = ToPoint(ref);
    ExtTextOutW(FDC, p.X, p.Y, box ? Options & (ETO_OPAQUE | ETO_CLIPPED) : 0, box ? &r : nullptr,
                Chars.data(), UINT(Chars.size()), dx.empty() ? nullptr : dx.data());
    if (updateCP) {
        SIZE size;
        GetTextExtentPoint32W(FDC, Chars.data(), int(Chars.size()), &size);
        double w = 0;
        for (int d : dx)
            w += d;
        if (dx.empty()) w = size.cx;
        const uint32_t h = S.TextAlign & (TA_CENTER | TA_RIGHT);
        if (h == TA_LEFT && sx > 0) S.CurPos.rx() += w / sx;
        if (h == TA_RIGHT && sx > 0) S.CurPos.rx() -= w / sx;
    }
}

void TPlayer::WidenByText(QPointF Ref, const std::u16string& Chars, const std::vector<double>& Dx) {
    if (Chars.empty()) return;
    const QTransform t = Transform();
    const double sx = std::hypot(t.m11(), t.m12()), sy = std::hypot(t.m21(), t.m22());
    const LOGFONTW& font = S.Font->Font;
    // The font's height in logical units (a font of height 0 is the default size).
    const double height = font.lfHeight != 0 ? std::abs(double(font.lfHeight)) : 12;
    const double h = std::min(height * sy, MaxFontPixels);
    double w = 0;
    if (!Dx.empty()) {
        for (double d : Dx)
            w += d * sx;
    } else if (h > 0) {
        // Measured with the font at a size of 100 pixels, then scaled to the text's.
        HDC dc = CreateCompatibleDC(nullptr);
        LOGFONTW f = font;
        f.lfHeight = font.lfHeight < 0 ? -100 : 100;
        f.lfWidth = LONG(std::lround(std::min(std::abs(double(font.lfWidth)) * 100 / height, 1000.0)));
        f.lfEscapement = f.lfOrientation = 0;
        HFONT hf = CreateFontIndirectW(&f);
        HGDIOBJ old = Windows::SelectObject(dc, hf);
        SIZE size{};
        GetTextExtentPoint32W(dc, Chars.data(), int(std::min<size_t>(Chars.size(), 4096)), &size);
        Windows::SelectObject(dc, old);
        Windows::DeleteObject(hf);
        DeleteDC(dc);
        w = size.cx * h / 100;
    }
    // The text's cell about its reference point as its alignment places it, turned by its escapement.
    const uint32_t horizontal = S.TextAlign & (TA_CENTER | TA_RIGHT),
                   vertical = S.TextAlign & (TA_BASELINE | TA_BOTTOM);
    const double left = horizontal == TA_CENTER ? -w / 2 : horizontal == TA_RIGHT ? -w : 0;
    const double top = vertical == TA_BASELINE ? -0.8 * h : vertical == TA_BOTTOM ? -h : 0;
    const double turn = font.lfEscapement * M_PI / 1800;
    const double c = std::cos(turn), s = std::sin(turn);
    QPolygonF cell;
    for (QPointF p :
         {QPointF(left, top), QPointF(left + w, top), QPointF(left, top + h), QPointF(left + w, top + h)})
        cell << Ref + QPointF(p.x() * c + p.y() * s, -p.x() * s + p.y() * c);
    Widen(cell.boundingRect());
}

void TPlayer::Blit(const QRectF& Dest, const TDib* Dib, const QRectF& Source, uint32_t Rop) {
    QPointF a = Map(Dest.topLeft()), b = Map(Dest.bottomRight());
    if (!Upright()) {
        const QRectF box = Transform().mapRect(Dest);
        a = box.topLeft();
        b = box.bottomRight();
    }
    if (FMeasuring || Recording()) return;
    const int x = Px(a.x()), y = Px(a.y()), w = Px(b.x()) - x, h = Px(b.y()) - y;
    if (w == 0 || h == 0) return;
    Prepare(false, true, false);
    if (Dib == nullptr) {
        PatBlt(FDC, std::min(x, x + w), std::min(y, y + h), std::abs(w), std::abs(h), Rop);
        return;
    }
    StretchDIBits(FDC, x, y, w, h, Px(Source.x()), Px(Source.y()), Px(Source.width()), Px(Source.height()),
                  Dib->Bits(), Dib->Info(), DIB_RGB_COLORS, Rop);
}

// ---- Regions ----------------------------------------------------------------------------------------

QRegion TPlayer::RegionOf(const std::vector<QRect>& Rects, bool Device) {
    QRegion r;
    if (Rects.size() > MaxRecordRects) return r;
    const QTransform t = Device ? FBase : Transform();
    const bool upright = std::abs(t.m12()) < 1e-9 && std::abs(t.m21()) < 1e-9;
    std::vector<QRect> pixels;
    std::vector<QPolygonF> turned;
    for (const QRect& q : Rects) {
        const QRectF f(QPointF(q.left(), q.top()), QPointF(q.right() + 1, q.bottom() + 1));
        Widen(t.mapRect(f));
        if (upright)
            pixels.push_back(PixelRect(t.map(f.topLeft()), t.map(f.bottomRight())));
        else
            turned.push_back(t.map(QPolygonF(f)));
    }
    if (FMeasuring) return r;
    // Made in one sweep of all the rectangles; turned ones (all turned alike) as one fill of their
    // outlines, where any that covers a pixel takes it.
    if (upright)
        Gdi::RegionOfRects(pixels, r);
    else
        r = PolygonsRegion(turned, Qt::WindingFill);
    return r;
}

// A region record's pattern brush is the one made once for its object (RegionBrush), its pattern laid
// from the state's brush origin, as a shape's is.
void TPlayer::FillRegion(const QRegion& R, const std::shared_ptr<TObject>& Brush) {
    if (FMeasuring || Recording() || !Brush || Brush->Kind != TObjectKind::Brush) return;
    Prepare(false, false, false);
    HBRUSH b = RegionBrush(Brush);
    if (b == nullptr) return;
    SetBrushOrigin();
    HRGN h = Gdi::RegionHandle(R);
    FillRgn(FDC, h, b);
    Windows::DeleteObject(h);
}

void TPlayer::FrameRegion(const QRegion& R, const std::shared_ptr<TObject>& Brush, QPointF Size) {
    if (FMeasuring || Recording() || !Brush || Brush->Kind != TObjectKind::Brush) return;
    Prepare(false, false, false);
    HBRUSH b = RegionBrush(Brush);
    if (b == nullptr) return;
    SetBrushOrigin();
    const QTransform t = Transform();
    HRGN h = Gdi::RegionHandle(R);
    FrameRgn(FDC, h, b, std::clamp(Px(std::abs(Size.x() * t.m11())), 1, 4096),
             std::clamp(Px(std::abs(Size.y() * t.m22())), 1, 4096));
    Windows::DeleteObject(h);
}

void TPlayer::InvertRegion(const QRegion& R) {
    if (FMeasuring || Recording()) return;
    Prepare(false, false, false);
    HRGN h = Gdi::RegionHandle(R);
    InvertRgn(FDC, h);
    Windows::DeleteObject(h);
}

// ---- Clipping ---------------------------------------------------------------------------------------

QRegion TPlayer::PolygonsRegion(std::span<const QPolygonF> Pixels, Qt::FillRule Rule) const {
    // Measuring draws nothing and clips nothing.
    if (FMeasuring) return QRegion();
    std::vector<QPolygon> inside;
    inside.reserve(Pixels.size());
    for (const QPolygonF& p : Pixels)
        CutInto(p, FTargetBox, inside);
    QRegion r;
    Gdi::PolygonsRegion(inside, Rule, FTargetBox.toAlignedRect(), r);
    return r;
}

QRegion TPlayer::RectRegion(const QRectF& R) {
    if (Upright()) return QRegion(PixelRect(Map(R.topLeft()), Map(R.bottomRight())));
    const QPolygonF turned = Transform().map(QPolygonF(R));
    return PolygonsRegion({&turned, 1}, Qt::OddEvenFill);
}

void TPlayer::IntersectClip(const QRectF& R) {
    CombineClip(RectRegion(R), RGN_AND);
}

void TPlayer::ExcludeClip(const QRectF& R) {
    CombineClip(RectRegion(R), RGN_DIFF);
}

void TPlayer::OffsetClip(QPointF By) {
    if (!S.Clip) return;
    const QTransform t = Transform();
    const QPointF d = t.map(By) - t.map(QPointF(0, 0));
    // Moved by its offset alone, the clip stays shared with the states saved before; held within a
    // reach no target comes near, so that its rectangles' sides stay in range.
    constexpr int Reach = 1 << 28;
    S.ClipOffset = QPoint(std::clamp(S.ClipOffset.x() + Px(d.x()), -Reach, Reach),
                          std::clamp(S.ClipOffset.y() + Px(d.y()), -Reach, Reach));
    FClipDirty = true;
}

void TPlayer::CombineClip(const std::optional<QRegion>& R, int Mode) {
    // Clips change nothing a measure sees.
    if (FMeasuring) return;
    if (!R) {
        // No region: only a copy means anything, and it removes the clip.
        if (Mode == RGN_COPY) {
            S.Clip.reset();
            S.ClipOffset = QPoint();
        }
        FClipDirty = true;
        return;
    }
    if (Mode < RGN_AND || Mode > RGN_COPY) return;
    // Without a clip, everything may be drawn.
    const QRegion cur = !S.Clip            ? QRegion(Unbounded)
                        : Mode == RGN_COPY ? QRegion()
                                           : Gdi::MovedRegion(*S.Clip, S.ClipOffset);
    QRegion r = *R;
    // A region the drawing may not have stops it, and leaves the clip as it was.
    if (Mode != RGN_COPY && !Gdi::CombineRegion(cur, *R, Mode, r)) return;
    S.Clip = std::make_shared<const QRegion>(std::move(r));
    S.ClipOffset = QPoint();
    FClipDirty = true;
}

// ---- Paths ------------------------------------------------------------------------------------------

void TPlayer::BeginPath() {
    FPath.emplace();
    FPathClosed = false;
}

void TPlayer::AbortPath() {
    FPath.reset();
    FPathClosed = false;
}

void TPlayer::CloseFigure() {
    if (Recording() && PathRoom(1)) FPath->closeSubpath();
}

bool TPlayer::PathRoom(uint64_t Elements) {
    if (FMeasuring || uint64_t(FPath->elementCount()) + Elements <= FMostParts) return true;
    Gdi::StopDrawing("it builds a path of more than " + std::to_string(FMostParts) +
                     " points, more than a picture of its size may take");
    return false;
}

bool TPlayer::TextRoom(uint64_t Chars) {
    if (FMeasuring || Chars <= FMostParts) return true;
    Gdi::StopDrawing("it draws a text of more than " + std::to_string(FMostParts) +
                     " characters, more than a picture of its size may take");
    return false;
}

void TPlayer::FillPath(bool Fill, bool Stroke) {
    if (!FPath) return;
    const QPainterPath p = std::move(*FPath);
    FPath.reset();
    if (FMeasuring) {
        Widen(p.boundingRect());
        return;
    }
    // Read by the drawing layer from the path itself; filled figures are closed.
    TPathReader figures(p, Fill);
    if (Fill) {
        Prepare(Stroke, true, false);
        Gdi::PolyPolygonOf(FDC, figures);
    } else if (Stroke) {
        Prepare(true, false, false);
        Gdi::PolyPolylineOf(FDC, figures);
    }
}

void TPlayer::ClipPath(int Mode) {
    if (!FPath) return;
    const QPainterPath p = std::move(*FPath);
    FPath.reset();
    // Clips change nothing a measure sees.
    if (FMeasuring) return;
    const Qt::FillRule rule = S.PolyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill;
    // A clip's edges are kept while its region is made, each many times a point's bytes: a path of more
    // points than the region may have rectangles is not made a clip (its curves flattened count too).
    const uint64_t most = Gdi::MaxRegionRects();
    const auto tooLong = [&] {
        Gdi::StopDrawing("it makes a clip of a path of more than " + std::to_string(most) +
                         " points, more than a picture of its size may take");
    };
    if (uint64_t(p.elementCount()) > most) return tooLong();
    // The figures are made polygons (curves flattened), cut to the target and made edges, each point
    // read three times: charged before, for the path's points and curves, and for the points its curves
    // are flattened into as they are made. The region's own cost is charged before it is made
    // (Gdi::PolygonsRegion).
    constexpr uint64_t Reads = 3;
    const uint64_t elements = uint64_t(p.elementCount());
    uint64_t curves = 0;
    for (int i = 0; i < p.elementCount(); ++i)
        curves += p.elementAt(i).type == QPainterPath::CurveToElement ? 1 : 0;
    if (!Gdi::ChargeFirst(elements * Reads * Gdi::PointWork + curves * Gdi::CurveWork)) return;
    // The figures fill together, as the path would; each is cut to the target once it is made: only that
    // part of the clip can matter, and a region made of a polygon far taller than the target would cost
    // its whole height. The points are counted as the curves are flattened, so that a path whose curves
    // would give more than the clip may have stops there, holding no more than that many.
    std::vector<QPolygon> inside;
    // The points of the figures made whole, and the points paid for (the elements were, as points).
    uint64_t kept = 0, paid = elements;
    const auto counted = [&](const QPolygonF& Figure) {
        const uint64_t points = kept + uint64_t(Figure.size());
        if (points > most) {
            tooLong();
            return false;
        }
        if (points <= paid) return true;
        const uint64_t more = points - paid;
        paid = points;
        return Gdi::Charge(more * Reads * Gdi::PointWork);
    };
    const bool made = FlattenFigures(p, counted, [&](const QPolygonF& Figure) {
        if (!counted(Figure)) return false;
        kept += uint64_t(Figure.size());
        CutInto(Figure, FTargetBox, inside);
        return true;
    });
    if (!made) return;
    QRegion r;
    Gdi::PolygonsRegion(inside, rule, FTargetBox.toAlignedRect(), r);
    CombineClip(r, Mode);
}

} // namespace Metafile
