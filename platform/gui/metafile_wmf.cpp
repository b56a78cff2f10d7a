// Kelvor GUI layer: the records of Windows metafiles (WMF) played on the metafile player.
//
// A record is its size in 16-bit words, its function number and its parameters, most of them 16-bit
// values stored last argument first. Each record is read through its own bounds-checked reader: a
// record whose fields run past its end is skipped, as is a record of a function not known here.
#include "platform/gui/metafile_player.h"
#include "platform/rtl/codepages.h"

#include <cmath>

namespace Metafile {

using namespace Windows;

namespace Wmfrecords {

// Function numbers.
enum : uint16_t {
    META_EOF = 0x0000,
    META_SAVEDC = 0x001E,
    META_REALIZEPALETTE = 0x0035,
    META_SETPALENTRIES = 0x0037,
    META_CREATEPALETTE = 0x00F7,
    META_SETBKMODE = 0x0102,
    META_SETMAPMODE = 0x0103,
    META_SETROP2 = 0x0104,
    META_SETPOLYFILLMODE = 0x0106,
    META_SETSTRETCHBLTMODE = 0x0107,
    META_SETTEXTCHAREXTRA = 0x0108,
    META_RESTOREDC = 0x0127,
    META_INVERTREGION = 0x012A,
    META_PAINTREGION = 0x012B,
    META_SELECTCLIPREGION = 0x012C,
    META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E,
    META_RESIZEPALETTE = 0x0139,
    META_DIBCREATEPATTERNBRUSH = 0x0142,
    META_DELETEOBJECT = 0x01F0,
    META_CREATEPATTERNBRUSH = 0x01F9,
    META_SETBKCOLOR = 0x0201,
    META_SETTEXTCOLOR = 0x0209,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_SETVIEWPORTORG = 0x020D,
    META_SETVIEWPORTEXT = 0x020E,
    META_OFFSETWINDOWORG = 0x020F,
    META_OFFSETVIEWPORTORG = 0x0211,
    META_LINETO = 0x0213,
    META_MOVETO = 0x0214,
    META_OFFSETCLIPRGN = 0x0220,
    META_FILLREGION = 0x0228,
    META_SELECTPALETTE = 0x0234,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_SCALEWINDOWEXT = 0x0410,
    META_SCALEVIEWPORTEXT = 0x0412,
    META_EXCLUDECLIPRECT = 0x0415,
    META_INTERSECTCLIPRECT = 0x0416,
    META_ELLIPSE = 0x0418,
    META_FLOODFILL = 0x0419,
    META_RECTANGLE = 0x041B,
    META_SETPIXEL = 0x041F,
    META_FRAMEREGION = 0x0429,
    META_TEXTOUT = 0x0521,
    META_POLYPOLYGON = 0x0538,
    META_EXTFLOODFILL = 0x0548,
    META_ROUNDRECT = 0x061C,
    META_PATBLT = 0x061D,
    META_CREATEREGION = 0x06FF,
    META_ARC = 0x0817,
    META_PIE = 0x081A,
    META_CHORD = 0x0830,
    META_BITBLT = 0x0922,
    META_DIBBITBLT = 0x0940,
    META_EXTTEXTOUT = 0x0A32,
    META_STRETCHBLT = 0x0B23,
    META_DIBSTRETCHBLT = 0x0B41,
    META_SETDIBTODEV = 0x0D33,
    META_STRETCHDIB = 0x0F43,
};

// A point stored y first.
QPointF ReadYX(TByteReader& R) {
    // y gets its own variable because C++ leaves the order of evaluating function arguments open:
    // with both reads inside the QPointF call, the two coordinates could come out swapped.
    const double y = R.ReadI16LE();
    return QPointF(R.ReadI16LE(), y);
}

// A rectangle stored bottom, right, top, left.
QRectF ReadBox(TByteReader& R) {
    // The declarators of one declaration are evaluated left to right, so these reads follow the
    // order of the bytes. Nothing is normalised here: a box stored with its right edge left of its
    // left one gives a rectangle of negative width.
    const double b = R.ReadI16LE(), r = R.ReadI16LE(), t = R.ReadI16LE(), l = R.ReadI16LE();
    return QRectF(QPointF(l, t), QPointF(r, b));
}

// Turns the records into calls on the player. Play cuts the data into records and hands each to
// Record, which decodes the fields and either changes the state S, stores or selects an object, or
// draws through the base class. Since S and the object table carry over from record to record, the
// records have to be played in file order. MeasureWmf uses the same path with a null DC and reads
// FWindowSeen or Bounds once Play has returned.
class TWmfPlayer : public TPlayer {
public:
    TWmfPlayer(HDC DC, const QRect& Frame, int Inch, const QRectF& Dest)
        : TPlayer(DC, QRectF(0, 0, Frame.width(), Frame.height()), Dest) {
        // An inch is 25.4 mm, so Inch = 96 gives about 3.78 units per millimetre and Inch = 1440
        // about 56.7.
        FUnitsPerMmX = FUnitsPerMmY = Inch / 25.4;
        // Logical units are the frame's: its window fills the picture until the records say more.
        S.MapMode = MmAnisotropic;
        // The reference box given to the base class starts at (0, 0), so the frame's own corner
        // becomes the window origin: with a frame starting at (100, 50), the logical point (100,
        // 50) lands on device point (0, 0).
        S.WindowOrg = Frame.topLeft();
        // Equal extents make one logical unit one device unit. A file that sets only its window
        // extent is thereby still scaled to the whole picture.
        S.WindowExt = S.ViewportExt = QPointF(Frame.width(), Frame.height());
        // The window a plain metafile sets, which its measuring looks for.
    }

    // Filled by the first window extent record, with the origin in force at that moment; later
    // extents leave it alone. Empty when the file sets no extent.
    std::optional<QRectF> FWindowSeen;
    bool FOrgSeen = false;

    // Plays records until the end record, a size that cannot be right, the record limit, or Played
    // says to stop. A header too short to read throws EReadError out of here, which both callers
    // catch; a short record is caught inside the loop.
    void Play(TByteReader R) {
        // The header's size in words (the file check made sure it is there).
        TByteReader h = R;
        // h is a copy, so R has not moved yet. The second word of the header is its size in words:
        // 9 means that the records start at byte 18.
        h.Skip(2);
        const uint64_t headerBytes = uint64_t(h.ReadU16LE()) * 2;
        // A header said to be longer than the data leaves no records to play, and the seek below
        // must not go past the end.
        if (headerBytes > R.Size()) return;
        R.Seek(headerBytes);
        uint64_t count = 0;
        // Six bytes are the smallest record: a 32-bit size and a 16-bit function number.
        while (R.Remaining() >= 6 && count++ < MaxRecords) {
            const uint64_t words = R.ReadU32LE();
            const uint16_t function = R.ReadU16LE();
            // The size counts its own three words, so 7 means 8 bytes of parameters. The test for
            // less than 3 has to come first, because words - 3 is unsigned and would wrap. A wrong
            // size ends the playing instead of skipping one record, since the next record's start
            // can't be known.
            if (words < 3 || (words - 3) * 2 > R.Remaining()) break;
            // Record reads from p and not from R, so a record that leaves fields unread or throws
            // halfway does not shift where the next one starts.
            TByteReader p = R.Sub((words - 3) * 2);
            if (function == META_EOF) break;
            try {
                Record(function, p, words);
            } catch (const EReadError&) {
                // A record shorter than its fields: left out.
            }
            // Reached after a caught read error too, so skipped records count as played and also
            // notice a drawing that has stopped.
            if (!Played()) return;
        }
    }

private:
    void Record(uint16_t Function, TByteReader& P, uint64_t Words);
    // Create records carry no index: the file expects the first free slot and names the object by
    // it later. That is why objects that can't be drawn as described are stored all the same;
    // leaving one out would shift the index of those created after it.
    void CreateObject(std::shared_ptr<TObject> O) { StoreObject(FreeSlot(), std::move(O)); }
    void CreateRegion(TByteReader& P);
    void DibBlit(uint16_t Function, TByteReader& P, uint64_t Words);
    // The bytes are read in the code page of the font selected when the text is drawn, so the same
    // bytes can give other characters after another font is selected.
    std::u16string Decode(const std::string& Bytes) const {
        return Codepages::AnsiToWide(Bytes, Gdi::CharsetCodePage(S.Font->Font.lfCharSet));
    }
    // Points into the selected palette object, so it is meant for use within the record at hand
    // and not for keeping: a later record may resize the entries.
    const std::vector<PALETTEENTRY>* Palette() const { return S.Palette ? &S.Palette->Entries : nullptr; }
};

void TWmfPlayer::CreateRegion(TByteReader& P) {
    // nextInChain, object type, object count, region size, scan count, largest scan, bounds; then
    // the scans, each with its count of edges, top, bottom, the left and right of each run and the
    // count again.
    auto o = std::make_shared<TObject>();
    o->Kind = TObjectKind::Region;
    // Ten bytes come before the scan count: the chain word, the type word, the 32-bit object count
    // and the size word.
    P.Skip(10);
    const uint16_t scans = P.ReadU16LE();
    // The largest scan (2 bytes) and the bounds (four words) are passed over; the rectangles are
    // built from the scans alone.
    P.Skip(2 + 8);
    for (uint32_t s = 0; s < scans; ++s) {
        const uint16_t n = P.ReadU16LE();
        const int top = P.ReadI16LE(), bottom = P.ReadI16LE();
        // n counts edges, two to a run: n = 4 means two runs, 8 bytes. Checking them together
        // makes a cut-off scan throw before any of its runs is added.
        P.Require(uint64_t(n / 2) * 4);
        for (uint32_t i = 0; i + 1 < n; i += 2) {
            const int l = P.ReadI16LE(), r = P.ReadI16LE();
            // A QRect made from two points includes both, while the record's right and bottom
            // edges lie outside the run, hence the - 1: edges 10 and 20 give pixels 10 to 19, a
            // width of 10. Empty or reversed runs are dropped.
            if (r > l && bottom > top) o->Rects.emplace_back(QPoint(l, top), QPoint(r - 1, bottom - 1));
        }
        P.Skip(2);
    }
    // Stored only after the last scan was read, so a region record cut short leaves the object
    // table as it was.
    CreateObject(o);
}

// Draws the five blit records, which share a layout: operation, source, destination, then the
// bitmap. The high byte of the function number is the count of parameter words, and a record adds
// three for its size and function: 0x0940 gives 9, so a META_DIBBITBLT of 12 words has no bitmap,
// and a longer one has.
void TWmfPlayer::DibBlit(uint16_t Function, TByteReader& P, uint64_t Words) {
    // The forms without a bitmap (their size is that of the function's parameters alone) work with
    // the brush and the target only; they have an extra reserved word.
    const bool noBitmap = Words == uint64_t(Function >> 8) + 3;
    const uint32_t rop = P.ReadU32LE();
    uint16_t usage = DIB_RGB_COLORS;
    // Only this record says how its colour table is to be read; for the others the table holds RGB
    // colours.
    if (Function == META_STRETCHDIB) usage = P.ReadU16LE();
    QRectF src;
    // These two copy without stretching, so the record holds one size, used for both the source
    // and the destination.
    if (Function == META_DIBBITBLT || Function == META_BITBLT) {
        const double ys = P.ReadI16LE(), xs = P.ReadI16LE();
        // The reserved word sits between the source position and the size; left unskipped, it
        // would be taken for the height.
        if (noBitmap) P.Skip(2);
        const double h = P.ReadI16LE(), w = P.ReadI16LE();
        const QPointF d = ReadYX(P);
        src = QRectF(xs, ys, w, h);
        const QRectF dest(d, QSizeF(w, h));
        // With a bitmap, META_BITBLT holds a device-dependent one and ends here without drawing.
        if (noBitmap || Function == META_BITBLT) {
            if (noBitmap) Blit(dest, nullptr, src, rop);
            return;
        }
        TDib dib;
        // The fields before it have been read, so what is left of P is the packed bitmap. One that
        // can't be read draws nothing.
        if (ReadPackedDib(P, DIB_RGB_COLORS, Palette(), dib)) Blit(dest, &dib, src, rop);
        return;
    }
    const double sh = P.ReadI16LE(), sw = P.ReadI16LE(), ys = P.ReadI16LE(), xs = P.ReadI16LE();
    if (noBitmap) P.Skip(2);
    const double dh = P.ReadI16LE(), dw = P.ReadI16LE();
    const QPointF d = ReadYX(P);
    src = QRectF(xs, ys, sw, sh);
    const QRectF dest(d, QSizeF(dw, dh));
    if (noBitmap) {
        Blit(dest, nullptr, src, rop);
        return;
    }
    if (Function == META_STRETCHBLT) return; // device-dependent bitmaps are not drawn
    TDib dib;
    if (ReadPackedDib(P, usage, Palette(), dib)) Blit(dest, &dib, src, rop);
}

// Decodes one record and carries it out. Reads stand in the order of the bytes, mostly the reverse
// of the drawing function's arguments, so they must not be reordered to match a call. A read past
// the record's end throws to Play; what was changed before that stays.
void TWmfPlayer::Record(uint16_t Function, TByteReader& P, uint64_t Words) {
    switch (Function) {
    case META_SAVEDC:
        SaveState();
        break;
    case META_RESTOREDC:
        // Signed, because a negative number counts back from the newest saved state: -1 is the
        // last one saved.
        RestoreState(P.ReadI16LE());
        break;
    case META_SETBKMODE:
        S.BkMode = P.ReadU16LE();
        break;
    case META_SETMAPMODE:
        SetMapMode(P.ReadU16LE());
        break;
    case META_SETROP2:
        S.Rop2 = P.ReadU16LE();
        break;
    case META_SETPOLYFILLMODE:
        S.PolyFillMode = P.ReadU16LE();
        break;
    case META_SETSTRETCHBLTMODE:
        S.StretchMode = P.ReadU16LE();
        break;
    case META_SETTEXTALIGN:
        S.TextAlign = P.ReadU16LE();
        break;
    case META_SETBKCOLOR:
        S.BkColor = P.ReadU32LE();
        break;
    case META_SETTEXTCOLOR:
        S.TextColor = P.ReadU32LE();
        break;
    case META_SETWINDOWORG:
        S.WindowOrg = ReadYX(P);
        FOrgSeen = true;
        break;
    case META_SETWINDOWEXT: {
        const double h = P.ReadI16LE(), w = P.ReadI16LE();
        S.WindowExt = QPointF(w, h);
        // The extents may be negative for a window whose axes are turned round; they are kept as
        // they are here and normalised by MeasureWmf.
        if (!FWindowSeen) FWindowSeen = QRectF(S.WindowOrg, QSizeF(w, h));
        break;
    }
    case META_SETVIEWPORTORG:
        S.ViewportOrg = ReadYX(P);
        break;
    case META_SETVIEWPORTEXT: {
        const double h = P.ReadI16LE(), w = P.ReadI16LE();
        S.ViewportExt = QPointF(w, h);
        break;
    }
    case META_OFFSETWINDOWORG:
        S.WindowOrg += ReadYX(P);
        break;
    case META_OFFSETVIEWPORTORG:
        S.ViewportOrg += ReadYX(P);
        break;
    case META_SCALEWINDOWEXT:
    case META_SCALEVIEWPORTEXT: {
        // Stored as y denominator, y numerator, x denominator, x numerator, while ScaleExt takes x
        // first and each numerator before its denominator.
        const double yd = P.ReadI16LE(), yn = P.ReadI16LE(), xd = P.ReadI16LE(), xn = P.ReadI16LE();
        ScaleExt(Function == META_SCALEWINDOWEXT ? S.WindowExt : S.ViewportExt, xn, xd, yn, yd);
        break;
    }
    case META_MOVETO:
        MoveTo(ReadYX(P));
        break;
    case META_LINETO:
        LineTo(ReadYX(P));
        break;
    case META_POLYLINE:
    case META_POLYGON: {
        // The points stay in the record: the drawing reads them there.
        TRecordFigures figures;
        figures.Short = true;
        figures.Single = P.ReadU16LE();
        // Four bytes a point, two 16-bit coordinates. The pointer leads into the metafile's own
        // bytes, so those must outlive the Poly call.
        figures.Points = TakeBytes(P, figures.Single * 4);
        Poly(figures, Function == META_POLYGON);
        break;
    }
    case META_POLYPOLYGON: {
        TRecordFigures figures;
        figures.Short = true;
        figures.Figures = P.ReadU16LE();
        // Must be set before Count is called below, as the default is 4 bytes for each count.
        figures.CountBytes = 2;
        // Bounds-checked here, before the loop reads the counts through a bare pointer.
        figures.Counts = TakeBytes(P, uint64_t(figures.Figures) * 2);
        // Counts of 3 and 4 make 7 points, 28 bytes. The sum is 64 bits wide because 65535 figures
        // of 65535 points would overflow 32.
        uint64_t sum = 0;
        for (size_t i = 0; i < figures.Figures; ++i)
            sum += figures.Count(i);
        figures.Points = TakeBytes(P, sum * 4);
        Poly(figures, true);
        break;
    }
    case META_RECTANGLE:
        Rect(ReadBox(P));
        break;
    case META_ELLIPSE:
        Ellipse(ReadBox(P));
        break;
    case META_ROUNDRECT: {
        // The corner ellipse's size comes before the box, height first.
        const double h = P.ReadI16LE(), w = P.ReadI16LE();
        RoundRect(ReadBox(P), w, h);
        break;
    }
    case META_ARC:
    case META_PIE:
    case META_CHORD: {
        // The end point is stored before the start point; swapping the two would draw the other
        // part of the ellipse.
        const QPointF end = ReadYX(P), start = ReadYX(P);
        ArcShape(ReadBox(P), start, end,
                 Function == META_ARC   ? TArc::Arc
                 : Function == META_PIE ? TArc::Pie
                                        : TArc::Chord);
        break;
    }
    case META_SETPIXEL: {
        const COLORREF c = P.ReadU32LE();
        SetPixel(ReadYX(P), c);
        break;
    }
    case META_FLOODFILL:
    case META_EXTFLOODFILL: {
        // The older record has no mode word and fills up to a border of the given colour.
        const uint16_t mode = Function == META_EXTFLOODFILL ? P.ReadU16LE() : FLOODFILLBORDER;
        const COLORREF c = P.ReadU32LE();
        FloodFill(ReadYX(P), c, mode == FLOODFILLSURFACE);
        break;
    }
    case META_TEXTOUT: {
        const uint16_t n = P.ReadU16LE();
        const std::string s = P.String(n);
        // Text is padded to a whole word: 5 characters take 6 bytes, and the reference point
        // follows them.
        if (n % 2 != 0) P.Skip(1);
        Text(ReadYX(P), Decode(s), 0, std::nullopt, {});
        break;
    }
    case META_EXTTEXTOUT: {
        const QPointF at = ReadYX(P);
        const uint16_t n = P.ReadU16LE(), options = P.ReadU16LE();
        std::optional<QRectF> box;
        // The box is present only with one of these flags, and unlike other boxes it is stored
        // left, top, right, bottom, so ReadBox does not fit.
        if ((options & (ETO_OPAQUE | ETO_CLIPPED)) != 0) {
            const double l = P.ReadI16LE(), t = P.ReadI16LE(), r = P.ReadI16LE(), b = P.ReadI16LE();
            box = QRectF(QPointF(l, t), QPointF(r, b));
        }
        const std::string s = P.String(n);
        // The padding byte may be missing when the text ends the record, so it is skipped only if
        // there is one.
        if (n % 2 != 0 && P.Remaining() > 0) P.Skip(1);
        std::vector<double> dx;
        // The advances are optional and taken all or none: with n = 5, fewer than 10 bytes left
        // means the text is drawn without them.
        if (P.Remaining() >= uint64_t(n) * 2)
            for (uint16_t i = 0; i < n; ++i)
                dx.push_back(P.ReadI16LE());
        Text(at, Decode(s), options, box, dx);
        break;
    }
    case META_CREATEPENINDIRECT: {
        auto o = std::make_shared<TObject>();
        o->Kind = TObjectKind::Pen;
        o->Style = P.ReadU16LE();
        o->Width = P.ReadI16LE();
        // The width is stored as a point, of which only x counts; this skips y.
        P.Skip(2);
        o->Color = P.ReadU32LE();
        CreateObject(o);
        break;
    }
    case META_CREATEBRUSHINDIRECT: {
        auto o = std::make_shared<TObject>();
        o->Kind = TObjectKind::Brush;
        o->Style = P.ReadU16LE();
        o->Color = P.ReadU32LE();
        o->Hatch = P.ReadU16LE();
        // Pattern brushes come in their own records; named here they draw as solid ones.
        if (o->Style != BS_NULL && o->Style != BS_HATCHED) o->Style = BS_SOLID;
        CreateObject(o);
        break;
    }
    case META_DIBCREATEPATTERNBRUSH: {
        auto o = std::make_shared<TObject>();
        o->Kind = TObjectKind::Brush;
        o->Style = BS_DIBPATTERNPT;
        // The record's style word is read only to get past it: the object is a DIB pattern
        // whatever it says.
        P.ReadU16LE();
        const uint16_t usage = P.ReadU16LE();
        auto dib = std::make_shared<TDib>();
        // If the bitmap can't be read, the brush is stored without a pattern and still takes its
        // slot.
        if (ReadPackedDib(P, usage, Palette(), *dib)) o->Pattern = dib;
        CreateObject(o);
        break;
    }
    case META_CREATEPATTERNBRUSH: {
        // A device-dependent pattern: kept as a slot, drawn as a black brush.
        auto o = std::make_shared<TObject>();
        // Style and Color keep their zeros, which mean BS_SOLID and black.
        o->Kind = TObjectKind::Brush;
        CreateObject(o);
        break;
    }
    case META_CREATEFONTINDIRECT: {
        auto o = std::make_shared<TObject>();
        o->Kind = TObjectKind::Font;
        LOGFONTW& f = o->Font;
        // Read as signed: a negative height asks for a character height, a positive one for a cell
        // height.
        f.lfHeight = P.ReadI16LE();
        f.lfWidth = P.ReadI16LE();
        f.lfEscapement = P.ReadI16LE();
        f.lfOrientation = P.ReadI16LE();
        f.lfWeight = P.ReadI16LE();
        f.lfItalic = P.ReadU8();
        f.lfUnderline = P.ReadU8();
        f.lfStrikeOut = P.ReadU8();
        f.lfCharSet = P.ReadU8();
        f.lfOutPrecision = P.ReadU8();
        f.lfClipPrecision = P.ReadU8();
        f.lfQuality = P.ReadU8();
        f.lfPitchAndFamily = P.ReadU8();
        std::string face;
        // The name ends at a zero byte, at the record's end or after LF_FACESIZE - 1 bytes, which
        // leaves room in lfFaceName for the closing zero.
        while (P.Remaining() > 0 && face.size() < LF_FACESIZE - 1) {
            const char c = char(P.ReadU8());
            if (c == 0) break;
            face += c;
        }
        const std::u16string w = Codepages::AnsiToWide(face);
        std::copy(w.begin(), w.end(), f.lfFaceName);
        CreateObject(o);
        break;
    }
    case META_CREATEPALETTE: {
        auto o = std::make_shared<TObject>();
        o->Kind = TObjectKind::Palette;
        P.ReadU16LE();
        const uint16_t n = P.ReadU16LE();
        // Checked for the whole table at once, so a palette cut short is not built entry by entry
        // first.
        P.Require(uint64_t(n) * 4);
        for (uint16_t i = 0; i < n; ++i) {
            PALETTEENTRY e;
            e.peRed = P.ReadU8();
            e.peGreen = P.ReadU8();
            e.peBlue = P.ReadU8();
            e.peFlags = P.ReadU8();
            o->Entries.push_back(e);
        }
        CreateObject(o);
        break;
    }
    case META_SETPALENTRIES: {
        const uint16_t start = P.ReadU16LE(), n = P.ReadU16LE();
        P.Require(uint64_t(n) * 4);
        if (!S.Palette) break;
        for (uint32_t i = 0; i < n; ++i) {
            PALETTEENTRY e;
            e.peRed = P.ReadU8();
            e.peGreen = P.ReadU8();
            e.peBlue = P.ReadU8();
            e.peFlags = P.ReadU8();
            // Entries past the palette's end are read and dropped; the palette does not grow. The
            // object is shared, so the change also shows in the object table and in saved states
            // that hold this palette.
            if (start + i < S.Palette->Entries.size()) S.Palette->Entries[start + i] = e;
        }
        break;
    }
    case META_RESIZEPALETTE:
        if (S.Palette) S.Palette->Entries.resize(P.ReadU16LE());
        break;
    case META_CREATEREGION:
        CreateRegion(P);
        break;
    case META_SELECTOBJECT:
    case META_SELECTPALETTE:
        SelectObject(ObjectAt(P.ReadU16LE()));
        break;
    case META_SELECTCLIPREGION: {
        // Anything but a region, an empty slot included, goes on as no region at all, which with
        // RGN_COPY takes the place of the current clip.
        const auto o = ObjectAt(P.ReadU16LE());
        if (o && o->Kind == TObjectKind::Region)
            CombineClip(RegionOf(o->Rects), RGN_COPY);
        else
            CombineClip(std::nullopt, RGN_COPY);
        break;
    }
    case META_DELETEOBJECT:
        // The slot becomes free, and later create records fill the lowest free one, so the same
        // index can then name a new object.
        DeleteObject(P.ReadU16LE());
        break;
    case META_INTERSECTCLIPRECT:
        IntersectClip(ReadBox(P));
        break;
    case META_EXCLUDECLIPRECT:
        ExcludeClip(ReadBox(P));
        break;
    case META_OFFSETCLIPRGN:
        OffsetClip(ReadYX(P));
        break;
    case META_FILLREGION:
    case META_PAINTREGION:
    case META_INVERTREGION:
    case META_FRAMEREGION: {
        // All four records start with the region's index. Filling and framing then name a brush of
        // their own, painting uses the selected one, and inverting needs none.
        const auto region = ObjectAt(P.ReadU16LE());
        if (!region || region->Kind != TObjectKind::Region) break;
        const QRegion r = RegionOf(region->Rects);
        if (Function == META_INVERTREGION)
            InvertRegion(r);
        else if (Function == META_PAINTREGION)
            FillRegion(r, S.Brush);
        else if (Function == META_FILLREGION)
            FillRegion(r, ObjectAt(P.ReadU16LE()));
        else {
            const auto brush = ObjectAt(P.ReadU16LE());
            // The thickness of the frame, height first: h for its horizontal edges and w for its
            // vertical ones.
            const double h = P.ReadI16LE(), w = P.ReadI16LE();
            FrameRegion(r, brush, QPointF(w, h));
        }
        break;
    }
    case META_PATBLT: {
        const uint32_t rop = P.ReadU32LE();
        const double h = P.ReadI16LE(), w = P.ReadI16LE();
        Blit(QRectF(ReadYX(P), QSizeF(w, h)), nullptr, QRectF(), rop);
        break;
    }
    case META_BITBLT:
    case META_STRETCHBLT:
    case META_DIBBITBLT:
    case META_DIBSTRETCHBLT:
    case META_STRETCHDIB:
        DibBlit(Function, P, Words);
        break;
    case META_SETDIBTODEV: {
        const uint16_t usage = P.ReadU16LE();
        // The two scan words are read to reach the fields behind them.
        const uint16_t scans = P.ReadU16LE(), start = P.ReadU16LE();
        const double ys = P.ReadI16LE(), xs = P.ReadI16LE(), h = P.ReadI16LE(), w = P.ReadI16LE();
        const QPointF d = ReadYX(P);
        (void)scans;
        (void)start;
        // Drawn without stretching: the one width and height serve as both source and destination
        // size.
        TDib dib;
        if (ReadPackedDib(P, usage, Palette(), dib))
            Blit(QRectF(d, QSizeF(w, h)), &dib, QRectF(xs, ys, w, h), SRCCOPY);
        break;
    }
    default:
        break; // not drawn here: skipped
    }
}

} // namespace Wmfrecords

// Data is read in place while drawing, so it must stay valid for the whole call. A header cut
// short gives the result of a drawing that played no records.
TPlayed PlayWmf(HDC DC, const uint8_t* Data, size_t Size, const QRect& Frame, int Inch, const QRectF& Dest) {
    Wmfrecords::TWmfPlayer p(DC, Frame, Inch, Dest);
    try {
        p.Play(TByteReader(Data, Size));
    } catch (const EReadError&) {
        // A header cut short: nothing more to draw.
    }
    return p.Result();
}

QRect MeasureWmf(const uint8_t* Data, size_t Size) {
    // Played in its own units without a target: the window it sets, else what it draws.
    Wmfrecords::TWmfPlayer p(nullptr, QRect(0, 0, 1, 1), 96, QRectF(0, 0, 1, 1));
    try {
        p.Play(TByteReader(Data, Size));
    } catch (const EReadError&) {
        return QRect();
    }
    // A window with a zero side says nothing about the picture's size and is passed over. Negative
    // extents are turned round: origin (0, 300) with extent (400, -300) becomes the box from (0,
    // 0), 400 by 300.
    if (p.FWindowSeen && p.FWindowSeen->width() != 0 && p.FWindowSeen->height() != 0)
        return p.FWindowSeen->normalized().toAlignedRect();
    // toAlignedRect rounds outward, so that nothing drawn falls outside: a span from 0.4 to 10.2
    // becomes 0 to 11.
    return p.Bounds().toAlignedRect();
}

} // namespace Metafile
