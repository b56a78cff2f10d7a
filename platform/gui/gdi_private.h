// Kelvor GUI layer, internal: the objects behind the drawing handles and the pixel machinery shared by
// the gdi_*.cpp sources. Only the drawing sources of platform/gui include this header.
#pragma once

#include "platform/gui/dibmasks.h"
#include "platform/gui/dibrle.h"
#include "platform/gui/gdi.h"
#include "platform/gui/gdifigures.h"
#include "platform/gui/gdiinternal.h"
#include "platform/gui/gdiregion.h"
#include "platform/gui/gdiwork.h"

#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QRegion>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace Gdi {

// ---- GDI objects ------------------------------------------------------------------------------------

struct TDrawObject {
    explicit TDrawObject(DWORD AType) : Type(AType) {}
    virtual ~TDrawObject() = default;
    DWORD Type;
    bool Stock = false;
    int SelectCount = 0;        // number of DCs that have it selected
    bool DeletePending = false; // DeleteObject while selected: freed when the last DC lets it go
};

struct TPenObject : TDrawObject {
    TPenObject() : TDrawObject(OBJ_PEN) {}
    UINT Style = PS_SOLID; // full style word (style, end cap, join, type)
    int Width = 1;
    COLORREF Color = 0;
    bool DCPen = false; // the DC_PEN stock pen: takes the DC's pen colour
    UINT Kind() const { return Style & PS_STYLE_MASK; }
};

struct TBitmapObject;

struct TBrushObject : TDrawObject {
    TBrushObject() : TDrawObject(OBJ_BRUSH) {}
    UINT Style = BS_SOLID;
    COLORREF Color = 0;
    int Hatch = 0;
    bool DCBrush = false;
    // Pattern brushes keep their own copy of the pattern: a bitmap's, or a packed DIB as it was given
    // (its colours by DibUsage), of which each drawing decodes only the part it shows.
    std::shared_ptr<TBitmapObject> Pattern;
    std::vector<uint32_t> Dib;
    UINT DibUsage = DIB_RGB_COLORS;
    const BITMAPINFO* DibInfo() const { return reinterpret_cast<const BITMAPINFO*>(Dib.data()); }
    // Told apart from every other DIB pattern brush made (the tile made of one is kept for its next use).
    uint64_t Serial = 0;
};

struct TFontFace;

struct TFontObject : TDrawObject {
    TFontObject() : TDrawObject(OBJ_FONT) {}
    LOGFONTW Log;
    std::shared_ptr<TFontFace> Face; // realised on first use
};

struct TPaletteObject : TDrawObject {
    TPaletteObject() : TDrawObject(OBJ_PAL) {}
    std::vector<PALETTEENTRY> Entries;
};

struct TRegionObject : TDrawObject {
    TRegionObject() : TDrawObject(OBJ_REGION) {}
    QRegion Rgn;
};

// Pixels of a bitmap: rows of Stride bytes (a multiple of 4) in memory order; BottomUp puts the image's
// last row first in memory, as a DIB does.
struct TBitmapObject : TDrawObject {
    TBitmapObject() : TDrawObject(OBJ_BITMAP) {}
    int Width = 0;
    int Height = 0;
    int BitCount = 32;
    int Stride = 0;
    bool BottomUp = false;
    bool IsDIB = false;           // a DIB section (its memory is the caller's to read and write)
    bool MonoDDB = false;         // a monochrome device bitmap: text/background colour rules in blits
    TColorMasks Masks = Masks555; // where a 16-bit pixel keeps red, green and blue
    std::vector<uint32_t> Colors; // colour table as 0x00RRGGBB (bit depths up to 8)
    std::vector<uint32_t> Storage;
    uint8_t* Bits = nullptr;
    QImage View; // BitmapImage()'s image
    SIZE Dimension;
    uint8_t* Row(int Y) { return Bits + ptrdiff_t(BottomUp ? Height - 1 - Y : Y) * Stride; }
    // A 32-bit bitmap with any pixel whose high byte is set (read as alpha where the caller wants it).
    bool AnyHighByte() const;
};

// Allocates pixels (zeroed) for a bitmap of the given geometry; false when the size is unreasonable.
bool AllocateBitmap(TBitmapObject& B, int Width, int Height, int BitCount, bool BottomUp);
std::shared_ptr<TBitmapObject> CloneBitmap(const TBitmapObject& B);
// A new registered bitmap object holding a copy of B's pixels.
HBITMAP RegisterBitmapCopy(const TBitmapObject& B);

// Icons: an AND mask and a colour image (both owned).
struct TIconObject {
    bool IsIcon = true;
    int HotX = 0;
    int HotY = 0;
    int Width = 0;
    int Height = 0;
    std::shared_ptr<TBitmapObject> Mask;  // 1-bit, may be null for 32-bit images with alpha
    std::shared_ptr<TBitmapObject> Color; // may be null for monochrome icons (mask is double height)
};

// ---- The handle table ------------------------------------------------------------------------------

std::recursive_mutex& TableLock();
HGDIOBJ Register(TDrawObject* Obj);
TDrawObject* Lookup(HGDIOBJ Obj);
template <typename T> T* LookupAs(HGDIOBJ H, DWORD Type) {
    TDrawObject* o = Lookup(H);
    return o != nullptr && o->Type == Type ? static_cast<T*>(o) : nullptr;
}
inline TBitmapObject* AsBitmap(HGDIOBJ H) {
    return LookupAs<TBitmapObject>(H, OBJ_BITMAP);
}
inline TPenObject* AsPen(HGDIOBJ H) {
    return LookupAs<TPenObject>(H, OBJ_PEN);
}
inline TBrushObject* AsBrush(HGDIOBJ H) {
    return LookupAs<TBrushObject>(H, OBJ_BRUSH);
}
inline TFontObject* AsFont(HGDIOBJ H) {
    return LookupAs<TFontObject>(H, OBJ_FONT);
}
inline TRegionObject* AsRegion(HGDIOBJ H) {
    return LookupAs<TRegionObject>(H, OBJ_REGION);
}
inline TPaletteObject* AsPalette(HGDIOBJ H) {
    return LookupAs<TPaletteObject>(H, OBJ_PAL);
}
void ReleaseSelected(TDrawObject* Obj); // one DC deselected it
HICON RegisterIcon(TIconObject* Icon);
TIconObject* LookupIcon(HICON Icon);
HRGN NewRegion(const QRegion& R);

// ---- Device contexts -------------------------------------------------------------------------------

struct TDCState {
    HPEN Pen = nullptr;
    HBRUSH Brush = nullptr;
    HFONT Font = nullptr;
    HBITMAP Bitmap = nullptr;
    HPALETTE Palette = nullptr;
    COLORREF BkColor = 0xFFFFFF;
    COLORREF TextColor = 0;
    COLORREF DCBrushColor = 0xFFFFFF;
    COLORREF DCPenColor = 0;
    int BkMode = OPAQUE;
    UINT TextAlign = 0;
    int CharExtra = 0;
    int Rop2 = R2_COPYPEN;
    int StretchMode = BLACKONWHITE;
    int PolyFillMode = ALTERNATE;
    DWORD Layout = 0;
    POINT CurPos;
    POINT ViewportOrg;
    POINT WindowOrg;
    POINT BrushOrg;
    bool HasClip = false;
    QRegion Clip; // selected clip region, device coordinates
};

struct TDC {
    bool IsMemory = true;
    TDCTarget Target; // window layer's target (IsMemory false)
    TDCState S;
    std::vector<TDCState> Saved;
    // Effective clip in image coordinates, rebuilt when dirty (sharing the selected clip's rectangles
    // when that lies inside the surface).
    bool ClipDirty = true;
    QRegion ClipRegion;
    QRect ClipBounds;
    QRect ClipSurface; // the surface rectangle the cached clip was made for
    // A printer's page DC (a memory DC over the page raster): its resolution in dots per inch, which
    // GetDeviceCaps answers together with the page bitmap's size. 0: not a printer.
    int PrinterDpiX = 0;
    int PrinterDpiY = 0;
};

TDC* LookupDC(HDC DC);

// Logical to image coordinates.
inline QPoint DeviceOffset(const TDC& D) {
    return QPoint(D.S.ViewportOrg.X - D.S.WindowOrg.X, D.S.ViewportOrg.Y - D.S.WindowOrg.Y);
}
QPoint ImageOffset(const TDC& D); // logical (0,0) in image pixels
// A rectangle of logical coordinates in image pixels.
inline QRect ImageRect(const TDC& D, const RECT& R) {
    return QRect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top).translated(ImageOffset(D));
}
QPoint DeviceOrigin(const TDC& D); // device (0,0) in image pixels

// ---- Surfaces --------------------------------------------------------------------------------------

// A view of pixel memory for the raster code. Row(y) = Bits + y * Stride (Stride may be negative).
struct TSurface {
    uint8_t* Bits = nullptr;
    int Width = 0;
    int Height = 0;
    ptrdiff_t Stride = 0;
    int Bpp = 32;
    TColorMasks Masks = Masks555; // 16-bit pixels
    bool MonoDDB = false;
    const uint32_t* Palette = nullptr; // 0x00RRGGBB, for Bpp <= 8
    int PaletteSize = 0;
    uint32_t AlphaFill = 0; // high byte written with every 32-bit pixel
    bool Valid() const { return Bits != nullptr && Width > 0 && Height > 0; }
    uint8_t* Row(int Y) const { return Bits + ptrdiff_t(Y) * Stride; }
    bool Indexed() const { return Bpp <= 8; }
    uint32_t ValueMask() const { return Bpp <= 8 ? (1u << Bpp) - 1 : 0xFFFFFFu; }
    // The 0x00RRGGBB colour of a value read from this surface (indexes outside the table are black).
    uint32_t Rgb(uint32_t V) const { return !Indexed() ? V : V < uint32_t(PaletteSize) ? Palette[V] : 0; }
};

TSurface SurfaceOf(TBitmapObject& B);
// The surface a DC draws on (invalid for a memory DC without a usable bitmap).
TSurface SurfaceOf(TDC& D);

// Pixel values: 0x00RRGGBB for direct colour surfaces, the palette index for indexed ones.
uint32_t ColorToValue(const TSurface& S, COLORREF C);
COLORREF ValueToColor(const TSurface& S, uint32_t V);
inline uint32_t SwapRB(uint32_t C) {
    return ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF);
}
// Straight alpha blend of two 0x00RRGGBB colours: S weighted A / 255, D the rest, rounded.
inline uint32_t BlendRgb(uint32_t S, uint32_t D, uint32_t A) {
    auto ch = [&](int Sh) { return (((S >> Sh) & 0xFF) * A + ((D >> Sh) & 0xFF) * (255 - A) + 127) / 255; };
    return ch(16) << 16 | ch(8) << 8 | ch(0);
}
int NearestIndex(const uint32_t* Palette, int Count, uint32_t Rgb);
void LoadSpan(const TSurface& S, int X, int Y, int N, uint32_t* Out);
void StoreSpan(const TSurface& S, int X, int Y, int N, const uint32_t* In);
uint32_t GetValue(const TSurface& S, int X, int Y);
void SetValue(const TSurface& S, int X, int Y, uint32_t V);

// Resolves COLORREF forms (PALETTEINDEX, PALETTERGB) against the DC's palette to a plain RGB value.
COLORREF ResolveColor(const TDC& D, COLORREF C);

// ---- Raster operations -----------------------------------------------------------------------------

// Applies ternary operation Rop (index 0..255) to N values: D = f(P, S, D) with bit masks Mask.
void Rop3Span(uint8_t Rop, uint32_t* D, const uint32_t* S, const uint32_t* P, int N, uint32_t Mask);
// Binary operation (R2_*): D = f(P, D).
void Rop2Span(int Rop2, uint32_t* D, const uint32_t* P, int N, uint32_t Mask);
bool RopUsesSource(uint8_t Rop);
bool RopUsesPattern(uint8_t Rop);
bool RopUsesDest(uint8_t Rop);

// A brush realised for one surface and DC: solid value or a pattern tile of values (with a mask of
// pixels to leave alone for hatched brushes in transparent mode).
struct TPattern {
    bool Null = true;
    bool Solid = true;
    uint32_t Value = 0;
    int W = 0;
    int H = 0;
    std::vector<uint32_t> Tile;
    // The tile a brush keeps (a large pattern's), in place of Tile.
    std::shared_ptr<const std::vector<uint32_t>> Kept;
    // Where the tile's pixel (0, 0) lies among the pixels held, and the pixels from a row to the next
    // there (0: W): the tile may be a part of a larger one, read where it lies.
    size_t First = 0;
    int Stride = 0;
    std::vector<uint8_t> Skip; // 1 = leave the destination pixel alone (W x H, laid out as Tile)
    QPoint Origin;             // image position of tile pixel (0, 0)
    // Fills Out with the pattern values of row Y from X; Skip row into SkipOut when non-null.
    void Row(int X, int Y, int N, uint32_t* Out, uint8_t* SkipOut) const;
    bool HasSkip() const { return !Skip.empty(); }
    const uint32_t* Pixels() const { return (Kept ? Kept->data() : Tile.data()) + First; }
    int RowPitch() const { return Stride > 0 ? Stride : W; }
};
// Area, when given, is the part of the surface (image coordinates) the drawing reaches: a DIB pattern
// brush's tile is then only of what that part shows inside the DC's clip, where it is of all the surface
// shows.
TPattern RealizeBrush(TDC& D, const TSurface& S, HBRUSH Brush, bool ForShapes,
                      const std::optional<QRect>& Area = std::nullopt);
// Whether a brush paints (it is one, and not a null brush): a shape's fill is made only for one that
// does, before its pattern is read where the fill lies.
bool BrushPaints(HBRUSH Brush);
TPattern SolidPattern(uint32_t Value);

// Whether a drawing on this thread is under a work limit (see gdiwork.h).
bool DrawLimited();
// Lets go of the scratch memory kept for the drawing on this thread (the flood fills' mask, the memory
// glyph images are made in, a pattern's tile, the memory regions are written into): when its outermost
// work limit ends, or after a fill made outside a limit.
void ReleaseDrawScratch();
// Lets go of the memory glyph images are made in (kept for the drawing on this thread while it is
// under a work limit).
void ReleaseGlyphScratch();
// Lets go of the tile of a DIB pattern brush kept for the drawing on this thread.
void ReleasePatternScratch();

// Clipping: the effective clip rectangles of a DC (image coordinates), in bands (see gdiregion.h):
// a loop over the part of them that meets a rectangle finds it with ForEachRectIn.
std::span<const QRect> ClipRects(TDC& D);
void InvalidateClip(TDC& D);
void Touch(TDC& D, const QRect& R);

// Fills a rectangle (image coordinates) through the clip with a pattern under a ternary operation.
void FillRectRop3(TDC& D, const TSurface& S, const QRect& R, const TPattern& P, uint8_t Rop);
// Fills a region (image coordinates) that lies inside the clip the same way, in one walk of its
// rectangles, each charged before it is filled.
void FillRegionRop3(const TSurface& S, const QRegion& R, const TPattern& P, uint8_t Rop);
struct TSpan {
    int X;
    int Y;
    int N;
};
// Clips a list of spans (image coordinates) to the DC's clip, then fills what is left under a binary
// operation. Spans is left holding spans whose bounds hold what was drawn (the clipped spans, or under a
// clip of many rectangles the spans as given), so callers can report what was drawn.
void FillSpansRop2(TDC& D, const TSurface& S, std::vector<TSpan>& Spans, const TPattern& P, int Rop2);
// Clips a span list to one rectangle.
void ClipSpans(const QRect& Clip, std::vector<TSpan>& Spans);

// The spans of a shape handed out a band of rows at a time, from the top down, each row's left to
// right: what is made at once is one band of spans, however many rows and parts the shape has.
class TSpanRows {
public:
    virtual ~TSpanRows() = default;
    // The rows that may still hold spans (none when Top() > Bottom()).
    virtual int Top() const = 0;
    virtual int Bottom() const = 0;
    // Appends the spans of the rows not given yet, through row Last, to Out. Once the drawing under way
    // is stopped (DrawStopped), nothing more is given.
    virtual void Through(int Last, std::vector<TSpan>& Out) = 0;
    // A rectangle that holds every pixel of the spans still to come (where a brush's pattern is read for
    // them); none when it is not known.
    virtual std::optional<QRect> Reach() const { return std::nullopt; }
};

// Figures kept in arrays of whole-pixel points (Counts[k] points for figure k, one after the other),
// after a point of their own when given one (PolylineTo's current position, which begins the first):
// the drawing layer's own calls read them as they read any figures.
class TPointFigures : public TFigureReader {
public:
    TPointFigures(const POINT* Points, std::vector<size_t> Counts, const POINT* Before = nullptr)
        : FPoints(Points), FCounts(std::move(Counts)), FBefore(Before) {}
    void Rewind() override { FFigure = SIZE_MAX, FAt = 0, FNext = 0, FLeft = 0; }
    bool NextFigure() override;
    size_t Read(POINT* Out, size_t Max) override;

private:
    const POINT* FPoints;
    std::vector<size_t> FCounts;
    const POINT* FBefore;
    // The figure read, where its next point lies, where the next figure starts and what is left of it;
    // whether the point before is still to come.
    size_t FFigure = SIZE_MAX, FAt = 0, FNext = 0, FLeft = 0;
    bool FBeforeDue = false;
};

// How many points ReadFigures reads at a time.
constexpr size_t FigureChunk = 1024;

// Reads the figures from the first, a bounded buffer of points at a time, charging PointWork for each
// point: Point(P) for each point of a figure, in order, then EndFigure() once the figure is read. Reading
// ends early, false, when Point returns false or the drawing under way is stopped (the figure being read
// then gets no EndFigure).
template <typename TPoint, typename TEnd>
bool ReadFigures(TFigureReader& Figures, TPoint&& Point, TEnd&& EndFigure) {
    POINT buffer[FigureChunk];
    Figures.Rewind();
    while (Figures.NextFigure()) {
        for (size_t got; (got = Figures.Read(buffer, FigureChunk)) > 0;) {
            if (!Charge(uint64_t(got) * PointWork)) return false;
            for (size_t i = 0; i < got; ++i)
                if (!Point(buffer[i])) return false;
        }
        EndFigure();
    }
    return true;
}

// Calls Line(A, B) for each line of the figures, in order (with each figure's closing line, from its
// last point to its first, when Closed), as ReadFigures reads them.
template <typename TLine> void ForEachLine(TFigureReader& Figures, bool Closed, TLine&& Line) {
    POINT first{}, last{};
    size_t n = 0;
    ReadFigures(
        Figures,
        [&](POINT P) {
            if (n++ == 0)
                first = P;
            else
                Line(last, P);
            last = P;
            return true;
        },
        [&] {
            if (Closed && n > 1) Line(last, first);
            n = 0;
        });
}

// The rows of a path (image coordinates) filled by Rule, cut to Box, as PathFillSpans gives them; null
// when Box is empty.
std::unique_ptr<TSpanRows> FillRows(const QPainterPath& Path, Qt::FillRule Rule, const QRect& Box);
// The same for closed figures of whole-pixel points, moved by Offset and taken at their pixels'
// centres, as a path through them would be filled: no path is made of them, and a shape of more edges
// than the drawing may keep (ShapeEdges) keeps none, its figures read again for each band of rows.
// Figures must outlive the rows.
std::unique_ptr<TSpanRows> FillRows(TFigureReader& Figures, QPoint Offset, Qt::FillRule Rule,
                                    const QRect& Box);
// The rows of a path's outline drawn with Pen, as PathStrokeSpans gives them; null when nothing of it
// can land in Box.
std::unique_ptr<TSpanRows> StrokeRows(const QPainterPath& Path, const QPen& Pen, const QRect& Box);
// The same for the outline of figures of whole-pixel points moved by Offset and taken at their pixels'
// centres (each closed when Closed), as a path through them would be outlined: a shape of many points is
// outlined a piece at a time as it is read, without a path of it all.
std::unique_ptr<TSpanRows> StrokeRows(TFigureReader& Figures, bool Closed, QPoint Offset, const QPen& Pen,
                                      const QRect& Box);

// The pixels a path (image coordinates) covers filled without antialiasing by Rule, as Qt's raster
// engine takes them, appended to Out as spans cut to Box, row by row from the top, each row's left to
// right. All the path's figures share one edge list: the cost is the rows and edges crossed and the
// spans made, not the path's box.
void PathFillSpans(const QPainterPath& Path, Qt::FillRule Rule, const QRect& Box, std::vector<TSpan>& Out);
// The pixels of a path's outline drawn with Pen (one-pixel cosmetic or wide), as Qt's raster engine
// draws it without antialiasing, appended to Out as spans cut to Box, row by row from the top.
void PathStrokeSpans(const QPainterPath& Path, const QPen& Pen, const QRect& Box, std::vector<TSpan>& Out);
// What Qt's raster engine itself draws of a path without antialiasing (filled by Rule, or outlined
// with Pen when one is given), as spans cut to Box: the drawing whose pixels the two above take, for
// tests to compare them with.
void QtPathSpans(const QPainterPath& Path, const QPen* Pen, Qt::FillRule Rule, const QRect& Box,
                 std::vector<TSpan>& Out);
// Takes the pixels of What out of the spans of From (keeping From's order).
void SubtractSpans(std::vector<TSpan>& From, std::vector<TSpan> What);

// ---- Fonts -----------------------------------------------------------------------------------------

// A glyph's image: its ink, one byte a pixel.
struct TGlyph {
    int Left = 0; // offset of the image from the pen position
    int Top = 0;  // offset of the image from the baseline (negative: above)
    int W = 0;
    int H = 0;
    std::vector<uint8_t> Bits; // W*H, 1 = ink
};

// The most bytes of glyph images the process keeps for later drawings (all faces together); the
// images used least recently are let go first.
constexpr uint64_t GlyphCacheMaxBytes = uint64_t(16) << 20;
// The faces kept for fonts that no font object uses any more (their metrics and advances), the
// least recently realised let go first.
constexpr size_t UnusedFacesKept = 64;
// The bytes of glyph images kept now, and the faces realised and kept now (in use or not).
uint64_t GlyphCacheBytes();
size_t FacesKept();

struct TFontFace {
    QFont Font;
    std::string Family;
    int PixelSize = 11;
    int Ascent = 0;
    int Descent = 0;
    int InternalLeading = 0;
    int ExternalLeading = 0;
    int AveCharWidth = 0;
    int MaxCharWidth = 0;
    int Weight = FW_NORMAL;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    int UnderlinePos = 1;
    int StrikeOutPos = 3;
    int LineWidth = 1;
    bool FixedPitch = false;
    uint8_t CharSet = DEFAULT_CHARSET;
    std::mutex Lock;
    // The advances measured so far (measuring needs no image).
    std::unordered_map<char32_t, int> Advances;

    TFontFace() = default;
    ~TFontFace();
    TFontFace(const TFontFace&) = delete;
    TFontFace& operator=(const TFontFace&) = delete;
    // The glyph's advance.
    int Advance(char32_t C);
    // The image of C for a drawing that shows only Visible (relative to the pen and the baseline): the
    // whole image of an ordinary glyph, made once and kept in the glyph cache for the next drawing, or,
    // for a glyph too large to keep (a font over a few hundred pixels), only its ink inside Visible,
    // made for this drawing alone. A huge letter thus costs what shows of it. The image stays valid
    // while the caller holds it, whatever the cache lets go meanwhile.
    std::shared_ptr<const TGlyph> GlyphShown(char32_t C, const QRect& Visible);
    // The glyph images this face has rendered, whole or in part.
    uint64_t ImagesMade() const { return FImagesMade.load(); }

private:
    std::atomic<uint64_t> FImagesMade{0};
    int AdvanceLocked(char32_t C); // the caller holds Lock
    // The area a glyph's image is looked for in, relative to the pen and the baseline: its advance
    // widened on every side by a pad that holds any overhang.
    QRect ImageArea(int Advance) const;
    // Rasterises the ink of C that lies in Area (relative to the pen and the baseline) into Into.
    void Rasterise(char32_t C, const QRect& Area, TGlyph& Into);
};

std::shared_ptr<TFontFace> FaceOf(HFONT Font);
TFontFace& CurrentFace(TDC& D);
LOGFONTW WideLogFont(const LOGFONTA& L);
LOGFONTA AnsiLogFont(const LOGFONTW& L);

// Windows-1252 text to UTF-16 and back.
std::u16string AnsiToWide(const char* Text, int Count);
std::string WideToAnsi(const std::u16string& Text);

// ---- Drawing helpers shared by the sources --------------------------------------------------------

// Fills a rectangle in logical coordinates with a solid colour (copy), honouring clip and mapping.
void SolidFill(TDC& D, const RECT& R, COLORREF Color);
// Paints the pen's colour over spans (for text underlines and glyphs: colour copy, no raster op).
void PaintSpans(TDC& D, const TSurface& S, std::vector<TSpan>& Spans, COLORREF Color);

// ---- Blits -----------------------------------------------------------------------------------------

// A source for blits: a surface and the colour rules of its DC.
struct TBlitSource {
    TSurface S;
    COLORREF BkColor = 0xFFFFFF; // colour -> monochrome: pixels of this colour become 1
    QPoint Offset;               // source logical (0,0) in surface pixels
};

// The general stretch blit: destination rectangle (image coordinates, may be mirrored by negative
// sizes) from a source rectangle (surface coordinates) with a ternary operation and optional mask.
bool StretchBltCore(TDC& D, int X, int Y, int W, int H, const TBlitSource* Src, int SX, int SY, int SW,
                    int SH, DWORD Rop, const TSurface* Mask, int MX, int MY);

// Colour tables used for bitmaps of up to 8 bits that have none of their own.
const std::vector<uint32_t>& DefaultColors(int Bpp);

// Bytes of a BITMAPINFO: the header and the colour table or masks that follow it.
size_t DIBInfoSize(const BITMAPINFO* Info, UINT Usage);
// A copy of Info (kept in Storage) that describes only Lines rows, in Info's row order.
BITMAPINFO* PartialDIBInfo(const BITMAPINFO* Info, UINT Usage, UINT Lines, std::vector<uint8_t>& Storage);

// A DIB's run-length codes (RLE8 or RLE4), for a drawing that decodes only the part it reads
// (DecodeRleRows); none when Data is null.
struct TRleCodes {
    const uint8_t* Data = nullptr;
    size_t Size = 0;
};

// A surface over packed DIB bits (no copy, except of RLE bits, decoded, and of 16- and 32-bit
// pixels at an address that does not suit their size, both kept in Decoded). Palette storage is
// kept in PalOut. Given Rle, RLE bits are not decoded: Out has the bitmap's size, depth and colours but
// no bits, and Rle the codes.
bool DIBSurface(const BITMAPINFO* Info, const void* Bits, UINT Usage, TDC* PalDC, TSurface& Out,
                std::vector<uint32_t>& PalOut, std::vector<uint8_t>& Decoded, TRleCodes* Rle = nullptr);
// The bytes of a packed DIB whose header is Info: header, colour table or masks, and bits (0 when its
// header gives no size it can be read by).
size_t PackedDIBSize(const BITMAPINFO* Info, UINT Usage);

} // namespace Gdi
