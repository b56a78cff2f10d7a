// Kelvor GUI layer: the records of enhanced metafiles (EMF) played on the metafile player.
//
// A record is its type, its size in bytes (a multiple of 4) and its fields. Each record is read
// through its own bounds-checked reader; the bitmaps a record carries are found by offsets from the
// record's start, each checked against the record before use. A record whose fields run past its end
// is skipped, as is a record of a type not known here.
#include "platform/gui/metafile_player.h"
#include "platform/rtl/codepages.h"

#include <cmath>

namespace Metafile {

using namespace Windows;

namespace Emfrecords {

// Record numbers as the file stores them. Polys relies on the 16-bit poly types (85 to 91)
// standing in the same order as their 32-bit twins (2 to 8), so a new entry must not disturb
// either run. EMR_HEADER has no case in Record and falls to its default; EMR_EOF is handled in
// Play.
enum : uint32_t {
    EMR_HEADER = 1,
    EMR_POLYBEZIER = 2,
    EMR_POLYGON = 3,
    EMR_POLYLINE = 4,
    EMR_POLYBEZIERTO = 5,
    EMR_POLYLINETO = 6,
    EMR_POLYPOLYLINE = 7,
    EMR_POLYPOLYGON = 8,
    EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX = 10,
    EMR_SETVIEWPORTEXTEX = 11,
    EMR_SETVIEWPORTORGEX = 12,
    EMR_SETBRUSHORGEX = 13,
    EMR_EOF = 14,
    EMR_SETPIXELV = 15,
    EMR_SETMAPMODE = 17,
    EMR_SETBKMODE = 18,
    EMR_SETPOLYFILLMODE = 19,
    EMR_SETROP2 = 20,
    EMR_SETSTRETCHBLTMODE = 21,
    EMR_SETTEXTALIGN = 22,
    EMR_SETTEXTCOLOR = 24,
    EMR_SETBKCOLOR = 25,
    EMR_OFFSETCLIPRGN = 26,
    EMR_MOVETOEX = 27,
    EMR_EXCLUDECLIPRECT = 29,
    EMR_INTERSECTCLIPRECT = 30,
    EMR_SCALEVIEWPORTEXTEX = 31,
    EMR_SCALEWINDOWEXTEX = 32,
    EMR_SAVEDC = 33,
    EMR_RESTOREDC = 34,
    EMR_SETWORLDTRANSFORM = 35,
    EMR_MODIFYWORLDTRANSFORM = 36,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_ANGLEARC = 41,
    EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43,
    EMR_ROUNDRECT = 44,
    EMR_ARC = 45,
    EMR_CHORD = 46,
    EMR_PIE = 47,
    EMR_SELECTPALETTE = 48,
    EMR_CREATEPALETTE = 49,
    EMR_SETPALETTEENTRIES = 50,
    EMR_RESIZEPALETTE = 51,
    EMR_EXTFLOODFILL = 53,
    EMR_LINETO = 54,
    EMR_ARCTO = 55,
    EMR_SETARCDIRECTION = 57,
    EMR_BEGINPATH = 59,
    EMR_ENDPATH = 60,
    EMR_CLOSEFIGURE = 61,
    EMR_FILLPATH = 62,
    EMR_STROKEANDFILLPATH = 63,
    EMR_STROKEPATH = 64,
    EMR_SELECTCLIPPATH = 67,
    EMR_ABORTPATH = 68,
    EMR_FILLRGN = 71,
    EMR_FRAMERGN = 72,
    EMR_INVERTRGN = 73,
    EMR_PAINTRGN = 74,
    EMR_EXTSELECTCLIPRGN = 75,
    EMR_BITBLT = 76,
    EMR_STRETCHBLT = 77,
    EMR_SETDIBITSTODEVICE = 80,
    EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTA = 83,
    EMR_EXTTEXTOUTW = 84,
    EMR_POLYBEZIER16 = 85,
    EMR_POLYGON16 = 86,
    EMR_POLYLINE16 = 87,
    EMR_POLYBEZIERTO16 = 88,
    EMR_POLYLINETO16 = 89,
    EMR_POLYPOLYLINE16 = 90,
    EMR_POLYPOLYGON16 = 91,
    EMR_CREATEMONOBRUSH = 93,
    EMR_CREATEDIBPATTERNBRUSHPT = 94,
    EMR_EXTCREATEPEN = 95,
};

// Stock objects are named by their index with the high bit set.
constexpr uint32_t StockFlag = 0x80000000u;
// World transform changes.
constexpr uint32_t MWT_IDENTITY = 1, MWT_LEFTMULTIPLY = 2, MWT_RIGHTMULTIPLY = 3, MWT_SET = 4;

// x is read in a statement of its own because C++ leaves the order of evaluating function
// arguments open: two reads inside the one constructor call could swap x and y.
QPointF ReadPoint(TByteReader& R) {
    const double x = R.ReadI32LE();
    return QPointF(x, R.ReadI32LE());
}

// A rectangle of four 32-bit values, left, top, right, bottom (right and bottom inside the shape).
QRectF ReadBox(TByteReader& R) {
    // The four reads happen in file order, since each declarator is finished before the next one
    // starts. The box is not normalised: a right edge left of the left edge gives a negative
    // width, which is passed on.
    const double l = R.ReadI32LE(), t = R.ReadI32LE(), r = R.ReadI32LE(), b = R.ReadI32LE();
    return QRectF(QPointF(l, t), QPointF(r, b));
}

// Six 32-bit floats in the order QTransform takes them: the 2 x 2 part row by row, then the shift.
// An entry that is not finite or is beyond 1e7 becomes 0 by itself while the others stay, so no
// NaN or infinity gets from here into the coordinates.
QTransform ReadXform(TByteReader& R) {
    double m[6];
    for (double& v : m) {
        v = R.ReadF32LE();
        if (!std::isfinite(v) || std::abs(v) > 1e7) v = 0;
    }
    return QTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
}

// Region data: a header (size, type, count, bytes, bounds) and the rectangles.
std::vector<QRect> ReadRegionData(TByteReader R) {
    // R is taken by value, so the caller's reader does not move. The header is 32 bytes: 8 skipped
    // here, the 4-byte count, then 4 + 16 skipped below.
    R.Skip(8);
    const uint32_t count = R.ReadU32LE();
    R.Skip(4 + 16);
    // The count comes from the file, so the bytes for it must be there before the loop runs on it.
    // The product is taken in 64 bits: a count of 0x10000000 times 16 would wrap to 0 in 32 bits
    // and pass.
    R.Require(uint64_t(count) * 16);
    std::vector<QRect> rects;
    for (uint32_t i = 0; i < count; ++i) {
        const int l = R.ReadI32LE(), t = R.ReadI32LE(), r = R.ReadI32LE(), b = R.ReadI32LE();
        // Empty and inverted rectangles are dropped. QRect's two-point constructor takes the last
        // pixel inside, hence the - 1: l = 10 and r = 20 give columns 10 to 19, a width of 10. As
        // r > l here, r - 1 cannot underflow.
        if (r > l && b > t) rects.emplace_back(QPoint(l, t), QPoint(r - 1, b - 1));
    }
    return rects;
}

// Turns EMF records into calls of TPlayer, which supplies the drawing state S, the object table
// and the drawing itself. Play cuts the file into records and hands each to Record, which reads
// the fields itself or passes them to Polys, Bitmap or TextOut. PlayEmf uses one player for one
// drawing: construct, Play, then Result.
class TEmfPlayer : public TPlayer {
public:
    TEmfPlayer(HDC DC, const QRectF& Reference, const QRectF& Dest, double PerMmX, double PerMmY)
        : TPlayer(DC, Reference, Dest) {
        // These are the base class's members, so they are set in the body and not in the
        // initialiser list.
        FUnitsPerMmX = PerMmX;
        FUnitsPerMmY = PerMmY;
    }

    void Play(TByteReader R) {
        // The whole record, its type and size included, so that offsets count from its start.
        uint64_t count = 0;
        // Eight bytes are the least that hold a type and a size. The count ends the loop after
        // MaxRecords records whatever the file's length.
        while (R.Remaining() >= 8 && count++ < MaxRecords) {
            // The type and size are read through a copy, so R still stands at the record's start
            // when Sub cuts the record out. R then moves on by the stated size, however much of
            // the record gets read.
            TByteReader head = R;
            const uint32_t type = head.ReadU32LE();
            const uint32_t size = head.ReadU32LE();
            // A size below 8 could not cover its own type and size, and a size of 0 would bring
            // the loop back to the same record. After a bad size the next record's start is
            // unknown, so play ends here and keeps what was drawn.
            if (size < 8 || size > R.Remaining()) break;
            TByteReader record = R.Sub(size);
            if (type == EMR_EOF) break;
            try {
                // Two readers on one record: p moves through the fields, while record stays at the
                // start as the base for the offsets that bitmaps and texts carry.
                TByteReader p = record;
                p.Skip(8);
                Record(type, p, record);
            } catch (const EReadError&) {
                // A record shorter than its fields: left out.
            }
            // Asked after each record, one left out as too short or unknown included; false ends
            // the play.
            if (!Played()) return;
        }
    }

private:
    // P stands just after the type and size; Whole is the same record from its first byte, for
    // fields that are offsets.
    void Record(uint32_t Type, TByteReader& P, const TByteReader& Whole);
    void Polys(uint32_t Type, TByteReader& P);
    void Bitmap(uint32_t Type, TByteReader& P, const TByteReader& Whole);
    void TextOut(uint32_t Type, TByteReader& P, const TByteReader& Whole);
    std::shared_ptr<TObject> Object(uint32_t Index) const;
    // The bitmap a record points at by offsets and sizes from its start.
    bool DibAt(const TByteReader& Whole, uint32_t OffBmi, uint32_t CbBmi, uint32_t OffBits, uint32_t CbBits,
               uint32_t Usage, TDib& Out) const;
    // Null when no palette is selected. The pointer looks into the selected palette object, so use
    // it at once and do not keep it across records that select or resize palettes.
    const std::vector<PALETTEENTRY>* Palette() const { return S.Palette ? &S.Palette->Entries : nullptr; }
    // A record that tries to create an object under a stock number is ignored, so the table holds
    // only the file's own indices.
    void NewObject(uint32_t Index, std::shared_ptr<TObject> O) {
        if ((Index & StockFlag) == 0) StoreObject(Index, std::move(O));
    }
};

// An index without the high bit is looked up in the table. With it, a new object is built on each
// call, so changing one cannot affect a later use of the same stock number. A stock number not
// listed here gives null, which callers must expect.
std::shared_ptr<TObject> TEmfPlayer::Object(uint32_t Index) const {
    if ((Index & StockFlag) == 0) return ObjectAt(Index);
    auto o = std::make_shared<TObject>();
    switch (Index & ~StockFlag) {
    case WHITE_BRUSH:
    case LTGRAY_BRUSH:
    case GRAY_BRUSH:
    case DKGRAY_BRUSH:
    case BLACK_BRUSH: {
        // Indexed by the stock number itself, which works because WHITE_BRUSH to BLACK_BRUSH are 0
        // to 4 in this order: 0x80000002 is GRAY_BRUSH and takes 0x808080.
        static const COLORREF grey[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0};
        o->Kind = TObjectKind::Brush;
        o->Color = grey[Index & ~StockFlag];
        return o;
    }
    case NULL_BRUSH:
        o->Kind = TObjectKind::Brush;
        o->Style = BS_NULL;
        return o;
    case WHITE_PEN:
    case BLACK_PEN:
    case NULL_PEN:
        o->Kind = TObjectKind::Pen;
        o->Color = (Index & ~StockFlag) == WHITE_PEN ? 0xFFFFFF : 0;
        o->Style = (Index & ~StockFlag) == NULL_PEN ? PS_NULL : PS_SOLID;
        return o;
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
    case SYSTEM_FIXED_FONT:
    case DEFAULT_GUI_FONT:
        // All stock fonts come out alike: only the kind is set, and the font's fields keep
        // TObject's defaults.
        o->Kind = TObjectKind::Font;
        return o;
    default:
        return nullptr;
    }
}

// Gives false, without reading, when the record has no bitmap header or when either part would end
// past the record; otherwise the result is ReadDib's.
bool TEmfPlayer::DibAt(const TByteReader& Whole, uint32_t OffBmi, uint32_t CbBmi, uint32_t OffBits,
                       uint32_t CbBits, uint32_t Usage, TDib& Out) const {
    // The sums are taken in 64 bits: an offset of 0xFFFFFFF0 with a size of 0x20 would wrap to
    // 0x10 in 32 bits and look as if it lay inside the record.
    if (CbBmi == 0 || uint64_t(OffBmi) + CbBmi > Whole.Size() || uint64_t(OffBits) + CbBits > Whole.Size())
        return false;
    // Header and pixels may lie anywhere in the record, so each gets its own copy of the reader;
    // Whole itself is not moved.
    TByteReader h = Whole, b = Whole;
    h.Seek(OffBmi);
    b.Seek(OffBits);
    return ReadDib(h.Sub(CbBmi), b.Sub(CbBits), Usage, Palette(), Out);
}

// Plays all fourteen poly records. The type is first reduced to its 32-bit form, so point size and
// figure kind are decided separately.
void TEmfPlayer::Polys(uint32_t Type, TByteReader& P) {
    P.Skip(16); // bounds
    // Maps a 16-bit type to its 32-bit twin: EMR_POLYGON16 is 86, and 86 - 85 + 2 = 3, which is
    // EMR_POLYGON. Only the point size then still differs, and figures.Short carries that.
    const bool shortPoints = Type >= EMR_POLYBEZIER16;
    const uint32_t base = shortPoints ? Type - EMR_POLYBEZIER16 + EMR_POLYBEZIER : Type;
    // The points stay in the record: the drawing reads them there.
    TRecordFigures figures;
    figures.Short = shortPoints;
    if (base == EMR_POLYPOLYLINE || base == EMR_POLYPOLYGON) {
        const uint32_t polys = P.ReadU32LE();
        const uint32_t total = P.ReadU32LE();
        // Both the counts and the points must fit in the record before polys is used as a loop
        // limit.
        P.Require(uint64_t(polys) * 4 + uint64_t(total) * figures.PointBytes());
        figures.Figures = polys;
        figures.Counts = TakeBytes(P, uint64_t(polys) * 4);
        // Summed in 64 bits, so that large 32-bit counts cannot wrap round to a small sum and pass
        // the test below.
        uint64_t sum = 0;
        for (uint32_t i = 0; i < polys; ++i)
            sum += figures.Count(i);
        // Counts that ask for more points than the record declares drop the whole record. Fewer
        // are accepted and the rest is ignored: counts 3 and 4 with a total of 10 take the first 7
        // points.
        if (sum > total) return;
        figures.Points = TakeBytes(P, sum * figures.PointBytes());
        Poly(figures, base == EMR_POLYPOLYGON);
        return;
    }
    // The other types hold one figure: a single count followed directly by its points, with no
    // table of counts.
    figures.Single = P.ReadU32LE();
    figures.Points = TakeBytes(P, figures.Single * figures.PointBytes());
    switch (base) {
    case EMR_POLYBEZIER:
    case EMR_POLYBEZIERTO:
        Bezier(figures, base == EMR_POLYBEZIERTO);
        break;
    case EMR_POLYGON:
        Poly(figures, true);
        break;
    case EMR_POLYLINE:
        Poly(figures, false);
        break;
    case EMR_POLYLINETO:
        // The extra argument is all that tells this from EMR_POLYLINE: the line goes on from the
        // current position.
        Poly(figures, false, true);
        break;
    default:
        break;
    }
}

// Plays four records with two field layouts. The blt pair gives the whole destination first and
// the source after the raster operation; the DIB pair gives positions first, and EMR_STRETCHDIBITS
// has its destination size at the very end. The reads must keep these orders.
void TEmfPlayer::Bitmap(uint32_t Type, TByteReader& P, const TByteReader& Whole) {
    P.Skip(16); // bounds
    if (Type == EMR_BITBLT || Type == EMR_STRETCHBLT) {
        const double xd = P.ReadI32LE(), yd = P.ReadI32LE(), cxd = P.ReadI32LE(), cyd = P.ReadI32LE();
        const uint32_t rop = P.ReadU32LE();
        const double xs = P.ReadI32LE(), ys = P.ReadI32LE();
        P.Skip(24 + 4); // the source's transform and background colour
        const uint32_t usage = P.ReadU32LE(), offBmi = P.ReadU32LE(), cbBmi = P.ReadU32LE();
        const uint32_t offBits = P.ReadU32LE(), cbBits = P.ReadU32LE();
        // EMR_BITBLT has no source size, so the source takes the destination's and nothing is
        // scaled; EMR_STRETCHBLT replaces both values with its two further fields.
        double cxs = cxd, cys = cyd;
        if (Type == EMR_STRETCHBLT) {
            cxs = P.ReadI32LE();
            cys = P.ReadI32LE();
        }
        const QRectF dest(xd, yd, cxd, cyd), src(xs, ys, cxs, cys);
        // No bitmap means a raster operation that works without a source, such as a plain fill. A
        // bitmap that is present but cannot be read is a different case: then nothing is drawn.
        if (cbBmi == 0) {
            Blit(dest, nullptr, src, rop);
            return;
        }
        TDib dib;
        if (DibAt(Whole, offBmi, cbBmi, offBits, cbBits, usage, dib)) Blit(dest, &dib, src, rop);
        return;
    }
    const double xd = P.ReadI32LE(), yd = P.ReadI32LE(), xs = P.ReadI32LE(), ys = P.ReadI32LE();
    const double cxs = P.ReadI32LE(), cys = P.ReadI32LE();
    const uint32_t offBmi = P.ReadU32LE(), cbBmi = P.ReadU32LE(), offBits = P.ReadU32LE(),
                   cbBits = P.ReadU32LE();
    // Here the usage follows the bitmap's offsets; in the blt records above it comes before them.
    const uint32_t usage = P.ReadU32LE();
    TDib dib;
    // This record has neither a destination size nor a raster operation: the source size serves
    // for both rectangles and the pixels are copied. Without a bitmap DibAt gives false and
    // nothing is drawn.
    if (Type == EMR_SETDIBITSTODEVICE) {
        if (DibAt(Whole, offBmi, cbBmi, offBits, cbBits, usage, dib))
            Blit(QRectF(xd, yd, cxs, cys), &dib, QRectF(xs, ys, cxs, cys), SRCCOPY);
        return;
    }
    const uint32_t rop = P.ReadU32LE();
    const double cxd = P.ReadI32LE(), cyd = P.ReadI32LE();
    if (cbBmi == 0) {
        Blit(QRectF(xd, yd, cxd, cyd), nullptr, QRectF(), rop);
        return;
    }
    if (DibAt(Whole, offBmi, cbBmi, offBits, cbBits, usage, dib))
        Blit(QRectF(xd, yd, cxd, cyd), &dib, QRectF(xs, ys, cxs, cys), rop);
}

// The string and the spacing are found by offsets from the record's start. A string that does not
// fit drops the record, but spacing that does not fit is merely left out.
void TEmfPlayer::TextOut(uint32_t Type, TByteReader& P, const TByteReader& Whole) {
    P.Skip(16 + 4 + 8); // bounds, graphics mode, scales
    const QPointF at = ReadPoint(P);
    // n counts characters, not bytes: two bytes each in the wide record, one in the other.
    const uint32_t n = P.ReadU32LE(), offString = P.ReadU32LE(), options = P.ReadU32LE();
    const QRectF box = ReadBox(P);
    const uint32_t offDx = P.ReadU32LE();
    const bool wide = Type == EMR_EXTTEXTOUTW;
    TByteReader s = Whole;
    s.Seek(offString);
    // Comes before anything is sized by n, so the string buffer can be no longer than the bytes
    // really in the record.
    s.Require(uint64_t(n) * (wide ? 2 : 1));
    // A text is laid out whole: one of more characters than the picture allows is not read.
    if (!TextRoom(n)) return;
    std::u16string text;
    if (wide) {
        text.resize(n);
        for (uint32_t i = 0; i < n; ++i)
            text[i] = char16_t(s.ReadU16LE());
    } else {
        // The bytes are read in the code page of the font selected at this moment, so an earlier
        // EMR_SELECTOBJECT decides which characters they become.
        text = Codepages::AnsiToWide(s.String(n), Gdi::CharsetCodePage(S.Font->Font.lfCharSet));
    }
    std::vector<double> dx;
    // An offset of 0 means no spacing was recorded. In that case, and when the values would run
    // past the record, dx stays empty and the text is still drawn.
    if (offDx != 0 && uint64_t(offDx) + uint64_t(n) * 4 <= Whole.Size()) {
        TByteReader d = Whole;
        d.Seek(offDx);
        dx.resize(n);
        for (uint32_t i = 0; i < n; ++i)
            dx[i] = d.ReadI32LE();
    }
    // The record holds a box whether or not it is used, and it had to be read to reach offDx. It
    // is passed on only when the options ask to fill it or to clip to it.
    const bool hasBox = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
    Text(at, text, options, hasBox ? std::optional<QRectF>(box) : std::nullopt, dx);
}

// Each case reads its fields, in file order, before it changes the state, stores an object or
// draws. A record cut short raises EReadError during those reads, so Play can leave it out with
// nothing half done. New cases should keep to this.
void TEmfPlayer::Record(uint32_t Type, TByteReader& P, const TByteReader& Whole) {
    switch (Type) {
    case EMR_POLYBEZIER:
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYBEZIERTO:
    case EMR_POLYLINETO:
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYGON:
    case EMR_POLYBEZIER16:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16:
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON16:
        Polys(Type, P);
        break;
    case EMR_SETWINDOWEXTEX:
        S.WindowExt = ReadPoint(P);
        break;
    case EMR_SETWINDOWORGEX:
        S.WindowOrg = ReadPoint(P);
        break;
    case EMR_SETVIEWPORTEXTEX:
        S.ViewportExt = ReadPoint(P);
        break;
    case EMR_SETVIEWPORTORGEX:
        S.ViewportOrg = ReadPoint(P);
        break;
    case EMR_SETBRUSHORGEX:
        S.BrushOrg = ReadPoint(P);
        break;
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX: {
        const double xn = P.ReadI32LE(), xd = P.ReadI32LE(), yn = P.ReadI32LE(), yd = P.ReadI32LE();
        // The conditional yields the state's own field, not a copy, so ScaleExt can change the
        // chosen extent in place.
        ScaleExt(Type == EMR_SCALEWINDOWEXTEX ? S.WindowExt : S.ViewportExt, xn, xd, yn, yd);
        break;
    }
    case EMR_SETPIXELV: {
        const QPointF p = ReadPoint(P);
        SetPixel(p, P.ReadU32LE());
        break;
    }
    case EMR_SETMAPMODE:
        SetMapMode(int(P.ReadU32LE()));
        break;
    case EMR_SETBKMODE:
        S.BkMode = int(P.ReadU32LE());
        break;
    case EMR_SETPOLYFILLMODE:
        S.PolyFillMode = int(P.ReadU32LE());
        break;
    case EMR_SETROP2:
        S.Rop2 = int(P.ReadU32LE());
        break;
    case EMR_SETSTRETCHBLTMODE:
        S.StretchMode = int(P.ReadU32LE());
        break;
    case EMR_SETTEXTALIGN:
        S.TextAlign = P.ReadU32LE();
        break;
    case EMR_SETTEXTCOLOR:
        S.TextColor = P.ReadU32LE();
        break;
    case EMR_SETBKCOLOR:
        S.BkColor = P.ReadU32LE();
        break;
    case EMR_SETARCDIRECTION:
        // 2 is the clockwise direction; any other value counts as counterclockwise.
        S.Clockwise = P.ReadU32LE() == 2;
        break;
    case EMR_OFFSETCLIPRGN:
        OffsetClip(ReadPoint(P));
        break;
    case EMR_MOVETOEX:
        MoveTo(ReadPoint(P));
        break;
    case EMR_LINETO:
        LineTo(ReadPoint(P));
        break;
    case EMR_EXCLUDECLIPRECT:
        ExcludeClip(ReadBox(P));
        break;
    case EMR_INTERSECTCLIPRECT:
        IntersectClip(ReadBox(P));
        break;
    case EMR_SAVEDC:
        SaveState();
        break;
    case EMR_RESTOREDC:
        RestoreState(P.ReadI32LE());
        break;
    case EMR_SETWORLDTRANSFORM:
        S.World = ReadXform(P);
        break;
    case EMR_MODIFYWORLDTRANSFORM: {
        // Read even for MWT_IDENTITY, which does not use it, because the mode comes after the
        // matrix.
        const QTransform x = ReadXform(P);
        switch (P.ReadU32LE()) {
        case MWT_IDENTITY:
            S.World.reset();
            break;
        case MWT_LEFTMULTIPLY:
            // Qt applies the left factor of a product first, so here x acts before the old
            // transform and in the next case after it. With a World that doubles and an x that
            // shifts by 10, the coordinate 5 becomes (5 + 10) * 2 = 30 here and 5 * 2 + 10 = 20
            // there.
            S.World = x * S.World;
            break;
        case MWT_RIGHTMULTIPLY:
            S.World = S.World * x;
            break;
        case MWT_SET:
            S.World = x;
            break;
        default:
            break;
        }
        break;
    }
    case EMR_SELECTOBJECT:
    case EMR_SELECTPALETTE:
        SelectObject(Object(P.ReadU32LE()));
        break;
    case EMR_DELETEOBJECT: {
        const uint32_t i = P.ReadU32LE();
        // Stock numbers are not in the table, so deleting one does nothing.
        if ((i & StockFlag) == 0) DeleteObject(i);
        break;
    }
    case EMR_CREATEPEN: {
        const uint32_t index = P.ReadU32LE();
        auto o = std::make_shared<TObject>();
        o->Kind = TObjectKind::Pen;
        o->Style = P.ReadU32LE();
        o->Width = P.ReadI32LE();
        // The width is stored as a point; its y is read only to get to the colour.
        P.ReadI32LE();
        o->Color = P.ReadU32LE();
        NewObject(index, o);
        break;
    }
    case EMR_EXTCREATEPEN: {
        const uint32_t index = P.ReadU32LE();
        P.Skip(16); // the brush bitmap's offsets: the pen draws in its colour
        auto o = std::make_shared<TObject>();
        o->Kind = TObjectKind::Pen;
        o->Style = P.ReadU32LE();
        o->Width = P.ReadU32LE();
        // The pen's brush style, read past to reach the colour.
        P.ReadU32LE();
        o->Color = P.ReadU32LE();
        // Without the PS_GEOMETRIC bit the pen is a cosmetic one.
        o->Cosmetic = (o->Style & PS_GEOMETRIC) == 0;
        NewObject(index, o);
        break;
    }
    case EMR_CREATEBRUSHINDIRECT: {
        const uint32_t index = P.ReadU32LE();
        auto o = std::make_shared<TObject>();
        o->Kind = TObjectKind::Brush;
        o->Style = P.ReadU32LE();
        o->Color = P.ReadU32LE();
        o->Hatch = P.ReadU32LE();
        // Styles other than null and hatched are drawn solid in the record's colour; pattern
        // brushes come in the two records below.
        if (o->Style != BS_NULL && o->Style != BS_HATCHED) o->Style = BS_SOLID;
        NewObject(index, o);
        break;
    }
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT: {
        const uint32_t index = P.ReadU32LE(), usage = P.ReadU32LE();
        const uint32_t offBmi = P.ReadU32LE(), cbBmi = P.ReadU32LE(), offBits = P.ReadU32LE(),
                       cbBits = P.ReadU32LE();
        auto o = std::make_shared<TObject>();
        o->Kind = TObjectKind::Brush;
        o->Style = BS_DIBPATTERNPT;
        auto dib = std::make_shared<TDib>();
        // With a bitmap that cannot be read the brush is still stored, only without a pattern, so
        // that its index does not go on naming an older object.
        if (DibAt(Whole, offBmi, cbBmi, offBits, cbBits, usage, *dib)) o->Pattern = dib;
        NewObject(index, o);
        break;
    }
    case EMR_EXTCREATEFONTINDIRECTW: {
        const uint32_t index = P.ReadU32LE();
        auto o = std::make_shared<TObject>();
        o->Kind = TObjectKind::Font;
        LOGFONTW& f = o->Font;
        f.lfHeight = P.ReadI32LE();
        f.lfWidth = P.ReadI32LE();
        f.lfEscapement = P.ReadI32LE();
        f.lfOrientation = P.ReadI32LE();
        f.lfWeight = P.ReadI32LE();
        f.lfItalic = P.ReadU8();
        f.lfUnderline = P.ReadU8();
        f.lfStrikeOut = P.ReadU8();
        f.lfCharSet = P.ReadU8();
        f.lfOutPrecision = P.ReadU8();
        f.lfClipPrecision = P.ReadU8();
        f.lfQuality = P.ReadU8();
        f.lfPitchAndFamily = P.ReadU8();
        for (int i = 0; i < LF_FACESIZE; ++i)
            f.lfFaceName[i] = char16_t(P.ReadU16LE());
        // A name that fills all LF_FACESIZE characters has no terminator in the file; its last
        // character gives way to one.
        f.lfFaceName[LF_FACESIZE - 1] = 0;
        // Keeps later arithmetic on the sizes in range: -2147483648, for example, has no positive
        // counterpart in 32 bits and becomes -1000000.
        f.lfHeight = std::clamp<LONG>(f.lfHeight, -1000000, 1000000);
        f.lfWidth = std::clamp<LONG>(f.lfWidth, -1000000, 1000000);
        NewObject(index, o);
        break;
    }
    case EMR_CREATEPALETTE: {
        const uint32_t index = P.ReadU32LE();
        auto o = std::make_shared<TObject>();
        o->Kind = TObjectKind::Palette;
        // The palette's version, which is not used.
        P.ReadU16LE();
        const uint16_t n = P.ReadU16LE();
        // n is a 16-bit count, so at most 65535 entries of 4 bytes are asked for.
        P.Require(uint64_t(n) * 4);
        for (uint16_t i = 0; i < n; ++i) {
            PALETTEENTRY e;
            e.peRed = P.ReadU8();
            e.peGreen = P.ReadU8();
            e.peBlue = P.ReadU8();
            e.peFlags = P.ReadU8();
            o->Entries.push_back(e);
        }
        NewObject(index, o);
        break;
    }
    case EMR_SETPALETTEENTRIES: {
        const auto pal = Object(P.ReadU32LE());
        const uint32_t start = P.ReadU32LE(), n = P.ReadU32LE();
        // Checked before the first entry is changed, so a short record leaves the palette
        // untouched.
        P.Require(uint64_t(n) * 4);
        if (!pal || pal->Kind != TObjectKind::Palette) break;
        // i is 64 bits wide so that start + i cannot wrap: in 32 bits a start of 0xFFFFFFFF would
        // come round to entry 0. Entries past the palette's end are read but dropped: start 254
        // with n = 4 on a palette of 256 sets only 254 and 255.
        for (uint64_t i = 0; i < n; ++i) {
            PALETTEENTRY e;
            e.peRed = P.ReadU8();
            e.peGreen = P.ReadU8();
            e.peBlue = P.ReadU8();
            e.peFlags = P.ReadU8();
            if (start + i < pal->Entries.size()) pal->Entries[size_t(start + i)] = e;
        }
        break;
    }
    case EMR_RESIZEPALETTE: {
        const auto pal = Object(P.ReadU32LE());
        const uint32_t n = P.ReadU32LE();
        // Bounds the memory a few bytes of file can ask for: a size above 1024 leaves the palette
        // as it is. Growing adds zeroed entries, shrinking drops those at the end.
        if (pal && pal->Kind == TObjectKind::Palette && n <= 1024) pal->Entries.resize(n);
        break;
    }
    case EMR_ANGLEARC: {
        const QPointF c = ReadPoint(P);
        const double r = P.ReadU32LE();
        const double start = P.ReadF32LE(), sweep = P.ReadF32LE();
        AngleArc(c, r, start, sweep);
        break;
    }
    case EMR_ELLIPSE:
        Ellipse(ReadBox(P));
        break;
    case EMR_RECTANGLE:
        Rect(ReadBox(P));
        break;
    case EMR_ROUNDRECT: {
        const QRectF box = ReadBox(P);
        // The corner ellipse's width and height, stored like a point.
        const QPointF corner = ReadPoint(P);
        RoundRect(box, corner.x(), corner.y());
        break;
    }
    case EMR_ARC:
    case EMR_CHORD:
    case EMR_PIE:
    case EMR_ARCTO: {
        const QRectF box = ReadBox(P);
        const QPointF start = ReadPoint(P), end = ReadPoint(P);
        ArcShape(box, start, end,
                 Type == EMR_ARC     ? TArc::Arc
                 : Type == EMR_CHORD ? TArc::Chord
                 : Type == EMR_PIE   ? TArc::Pie
                                     : TArc::ArcTo);
        break;
    }
    case EMR_EXTFLOODFILL: {
        const QPointF p = ReadPoint(P);
        const COLORREF c = P.ReadU32LE();
        FloodFill(p, c, P.ReadU32LE() == FLOODFILLSURFACE);
        break;
    }
    case EMR_BEGINPATH:
        BeginPath();
        break;
    case EMR_ENDPATH:
        EndPath();
        break;
    case EMR_CLOSEFIGURE:
        CloseFigure();
        break;
    case EMR_FILLPATH:
        // The first flag fills the path, the second strokes it, as the three cases here show.
        FillPath(true, false);
        break;
    case EMR_STROKEANDFILLPATH:
        FillPath(true, true);
        break;
    case EMR_STROKEPATH:
        FillPath(false, true);
        break;
    case EMR_SELECTCLIPPATH:
        ClipPath(int(P.ReadU32LE()));
        break;
    case EMR_ABORTPATH:
        AbortPath();
        break;
    case EMR_FILLRGN:
    case EMR_FRAMERGN:
    case EMR_INVERTRGN:
    case EMR_PAINTRGN: {
        // The bounds, which are not used. The fields between cb and the region data differ by
        // type: a brush index for fill and frame, then the stroke size for frame alone. All must
        // be read before Sub(cb), or the region would start at the wrong byte.
        P.Skip(16);
        const uint32_t cb = P.ReadU32LE();
        // Painting uses the brush selected now; fill and frame replace it with the one they name,
        // which may be null.
        std::shared_ptr<TObject> brush = S.Brush;
        QPointF stroke;
        if (Type == EMR_FILLRGN || Type == EMR_FRAMERGN) brush = Object(P.ReadU32LE());
        if (Type == EMR_FRAMERGN) stroke = ReadPoint(P);
        const QRegion r = RegionOf(ReadRegionData(P.Sub(cb)));
        if (Type == EMR_INVERTRGN)
            InvertRegion(r);
        else if (Type == EMR_FRAMERGN)
            FrameRegion(r, brush, stroke);
        else
            FillRegion(r, brush);
        break;
    }
    case EMR_EXTSELECTCLIPRGN: {
        const uint32_t cb = P.ReadU32LE(), mode = P.ReadU32LE();
        // The region is in device units; none with a copy removes the clip.
        if (cb == 0)
            CombineClip(std::nullopt, int(mode));
        else
            CombineClip(RegionOf(ReadRegionData(P.Sub(cb)), true), int(mode));
        break;
    }
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_SETDIBITSTODEVICE:
    case EMR_STRETCHDIBITS:
        Bitmap(Type, P, Whole);
        break;
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW:
        TextOut(Type, P, Whole);
        break;
    default:
        break; // not drawn here: skipped
    }
}

} // namespace Emfrecords

// The try block spans the whole function body, so the handler at the end also covers reads made
// while the player is set up.
TPlayed PlayEmf(HDC DC, const uint8_t* Data, size_t Size, const QRectF& Dest) try {
    TByteReader h(Data, Size);
    // Skips the type, the size and the bounds in device units; the frame follows.
    h.Skip(8 + 16);
    const double fl = h.ReadI32LE(), ft = h.ReadI32LE(), fr = h.ReadI32LE(), fb = h.ReadI32LE();
    // Eight 4-byte stretches of header between the frame and the reference device's size, none of
    // them needed for drawing.
    h.Skip(4 + 4 + 4 + 4 + 4 + 4 + 4 + 4);
    const double devW = h.ReadI32LE(), devH = h.ReadI32LE(), mmW = h.ReadI32LE(), mmH = h.ReadI32LE();
    // Device units per millimetre of the reference device the picture was recorded for.
    const double perMmX = devW > 0 && mmW > 0 ? devW / mmW : 96 / 25.4;
    const double perMmY = devH > 0 && mmH > 0 ? devH / mmH : 96 / 25.4;
    // The frame, in hundredths of a millimetre, in device units.
    const QRectF reference(QPointF(fl * perMmX / 100, ft * perMmY / 100),
                           QPointF(fr * perMmX / 100, fb * perMmY / 100));
    Emfrecords::TEmfPlayer p(DC, reference, Dest, perMmX, perMmY);
    // Starts again from the first byte: the header is itself a record, which Record passes over as
    // one it does not draw.
    p.Play(TByteReader(Data, Size));
    return p.Result();
} catch (const EReadError&) {
    // A header cut short (the file check lets none through): nothing to draw.
    return TPlayed();
}

} // namespace Metafile
