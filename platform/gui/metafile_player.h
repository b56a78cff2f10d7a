// Kelvor GUI layer, internal: the player that draws a metafile's records on a device context.
//
// The player keeps the drawing state a metafile's records change (mapping mode, window and viewport,
// world transform, selected objects, colours, modes, clipping, the path being built) itself and maps
// every coordinate through one transform, logical units to the target's pixels; the drawing layer
// then draws in pixels. Shapes that the transform keeps upright go to the drawing layer's own
// primitives; turned or sheared ones, and everything inside a path bracket, are flattened into
// polygons first. Only the metafile unit's sources include this header.
#pragma once

#include "platform/gui/gdi.h"
#include "platform/gui/gdiwork.h"
#include "platform/gui/metafile.h"
#include "platform/rtl/bytereader.h"

#include <QPainterPath>
#include <QPointF>
#include <QRegion>
#include <QTransform>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Metafile {

// Mapping modes.
constexpr int MmText = 1, MmLoMetric = 2, MmHiMetric = 3, MmLoEnglish = 4, MmHiEnglish = 5, MmTwips = 6,
              MmIsotropic = 7, MmAnisotropic = 8;

// A device-independent bitmap taken out of a record: a 40-byte header with its colour table (or
// masks) followed by the pixels, in storage aligned for the header's fields.
struct TDib {
    std::vector<uint32_t> Storage;
    size_t BitsOffset = 0; // bytes from the start of Storage
    int Width = 0;
    int Height = 0; // as the header says (negative: top-down)
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(Storage.data()); }
    const void* Bits() const { return reinterpret_cast<const uint8_t*>(Storage.data()) + BitsOffset; }
    bool Empty() const { return Storage.empty(); }
};

// Reads a DIB whose header (with colour table) is Header and whose pixels are Bits; false when the
// header is not one the drawing layer can draw or the pixels do not fit the bytes given. Colour
// tables of palette indexes (DIB_PAL_COLORS) are resolved through Palette.
bool ReadDib(TByteReader Header, TByteReader Bits, uint32_t Usage, const std::vector<PALETTEENTRY>* Palette,
             TDib& Out);
// The same from a packed DIB (header, colour table and pixels one after the other).
bool ReadPackedDib(TByteReader Packed, uint32_t Usage, const std::vector<PALETTEENTRY>* Palette, TDib& Out);

enum class TObjectKind : uint8_t { Pen, Brush, Font, Palette, Region };

// An object a metafile creates and selects.
struct TObject {
    TObjectKind Kind = TObjectKind::Pen;
    // Pens: style word, width in logical units (0: one pixel), colour; Cosmetic pens are one pixel
    // whatever their width.
    uint32_t Style = 0;
    double Width = 0;
    bool Cosmetic = false;
    COLORREF Color = 0;
    // Brushes: style, hatch, pattern.
    uint32_t Hatch = 0;
    std::shared_ptr<TDib> Pattern;
    // A pattern brush: the brush the player made of it for the target when it first drew with it, kept
    // while the object lives (the drawing layer keeps a pattern's decoded part by the brush made).
    std::shared_ptr<HGDIOBJ__> Made;
    // Fonts.
    LOGFONTW Font;
    // Palettes.
    std::vector<PALETTEENTRY> Entries;
    // Regions: rectangles in logical units.
    std::vector<QRect> Rects;
};

// The figures of a polygon, polyline or Bézier record as they lie in its bytes, read there each time they
// are drawn (a record of millions of points is never copied): how many points each figure has (Counts:
// one little-endian count of CountBytes for each; a record of one figure gives its count as Single),
// then all their points one after the other, each two little-endian coordinates of 16 or 32 bits
// (logical units).
struct TRecordFigures {
    size_t Figures = 1;
    const uint8_t* Counts = nullptr;
    int CountBytes = 4;
    uint64_t Single = 0;
    const uint8_t* Points = nullptr;
    bool Short = false;
    // How many points figure K has.
    uint64_t Count(size_t K) const;
    // Point I (from the first point of all) in logical units.
    QPointF At(uint64_t I) const;
    // The coordinates of the point whose bytes start at P.
    static std::pair<int32_t, int32_t> Raw(const uint8_t* P, bool Short);
    size_t PointBytes() const { return Short ? 4 : 8; }
};

// The next Count bytes of R where they lie (checked), R moved past them.
inline const uint8_t* TakeBytes(TByteReader& R, uint64_t Count) {
    const uint8_t* p = R.Peek(Count);
    R.Skip(Count);
    return p;
}

// The drawing state that SaveDC keeps and RestoreDC brings back.
struct TState {
    int MapMode = MmText;
    QPointF WindowOrg;
    QPointF WindowExt{1, 1};
    QPointF ViewportOrg;
    QPointF ViewportExt{1, 1};
    QTransform World;
    std::shared_ptr<TObject> Pen;
    std::shared_ptr<TObject> Brush;
    std::shared_ptr<TObject> Font;
    std::shared_ptr<TObject> Palette;
    COLORREF TextColor = 0;
    COLORREF BkColor = 0xFFFFFF;
    int BkMode = OPAQUE;
    uint32_t TextAlign = 0;
    int Rop2 = R2_COPYPEN;
    int PolyFillMode = ALTERNATE;
    int StretchMode = BLACKONWHITE;
    bool Clockwise = false;
    QPointF CurPos;
    QPointF BrushOrg;
    // The clip in the target's pixels, when there is one: a region the saved states that hold it
    // unchanged share (moving it changes only the offset), moved by ClipOffset.
    std::shared_ptr<const QRegion> Clip;
    QPoint ClipOffset;
};

// What a drawing did: the records it played, and whether and why it stopped before the end.
struct TPlayed {
    uint32_t Records = 0;
    bool Stopped = false;
    std::string Reason;
};

// What the record readers share: the state, the object table and the drawing in target pixels.
class TPlayer {
public:
    // Plays onto DC so that the reference box Reference (in the metafile's device units) fills Dest
    // (in DC's logical pixels). A null DC measures only: every point drawn widens Bounds.
    TPlayer(HDC DC, const QRectF& Reference, const QRectF& Dest);
    virtual ~TPlayer();
    TPlayer(const TPlayer&) = delete;
    TPlayer& operator=(const TPlayer&) = delete;

    // The bounds of what a measuring player saw, in the metafile's device units.
    QRectF Bounds() const { return FBounds; }
    // Counts a record played; false once the drawing stopped (it spent its work budget, or went past a
    // bound of the drawing layer's limit, in this record or before).
    bool Played();
    TPlayed Result() const { return FResult; }

protected:
    // Device units per millimetre, for the metric mapping modes.
    double FUnitsPerMmX = 96 / 25.4;
    double FUnitsPerMmY = 96 / 25.4;
    TState S;
    std::vector<std::shared_ptr<TObject>> FObjects;

    // Coordinates.
    QTransform Transform() const;                        // logical units to target pixels
    QTransform DeviceTransform() const { return FBase; } // device units to target pixels
    QPointF Map(QPointF P);
    QPointF Map(double X, double Y) { return Map(QPointF(X, Y)); }
    bool Upright() const;
    void SetMapMode(int Mode);
    void ScaleExt(QPointF& Ext, double XNum, double XDen, double YNum, double YDen);

    // Objects.
    void StoreObject(size_t Index, std::shared_ptr<TObject> Object);
    // The lowest free slot (WMF objects take the first empty place of the table).
    size_t FreeSlot() const;
    void SelectObject(const std::shared_ptr<TObject>& Object);
    void DeleteObject(size_t Index);
    std::shared_ptr<TObject> ObjectAt(size_t Index) const;
    COLORREF Resolve(COLORREF Color) const;

    // States.
    void SaveState();
    void RestoreState(int Which);

    // Drawing in logical units.
    void MoveTo(QPointF P);
    void LineTo(QPointF P);
    // Polygons (Closed: filled and outlined) or polylines of Figures; UpdatePos: lines from the current
    // position through the points of the one figure, which end there. The drawing layer reads the points
    // from the record, mapped to the target's pixels as it reads them.
    void Poly(const TRecordFigures& Figures, bool Closed, bool UpdatePos = false);
    // Bézier curves through the points of the one figure of Points: from the first point, or from the
    // current position (FromCurrent, which then ends at the last curve's end).
    void Bezier(const TRecordFigures& Points, bool FromCurrent);
    void Rect(const QRectF& R);
    void RoundRect(const QRectF& R, double W, double H);
    void Ellipse(const QRectF& R);
    enum class TArc : uint8_t { Arc, ArcTo, Chord, Pie };
    void ArcShape(const QRectF& R, QPointF Start, QPointF End, TArc Kind);
    void AngleArc(QPointF Centre, double Radius, double Start, double Sweep);
    void SetPixel(QPointF P, COLORREF Color);
    void FloodFill(QPointF P, COLORREF Color, bool Surface);
    // Text at a reference point; Rect (logical) clips or fills with ETO_CLIPPED / ETO_OPAQUE; Dx are
    // the advances in logical units (may be empty).
    void Text(QPointF At, const std::u16string& Chars, uint32_t Options, const std::optional<QRectF>& Box,
              const std::vector<double>& Dx);
    // A bitmap's source rectangle stretched into a logical rectangle with a raster operation; without
    // a bitmap the operation works with the brush and the target alone.
    void Blit(const QRectF& Dest, const TDib* Dib, const QRectF& Source, uint32_t Rop);

    // Regions (rectangles in logical units, or in device units for Device).
    QRegion RegionOf(const std::vector<QRect>& Rects, bool Device = false);
    void FillRegion(const QRegion& R, const std::shared_ptr<TObject>& Brush);
    void FrameRegion(const QRegion& R, const std::shared_ptr<TObject>& Brush, QPointF Size);
    void InvertRegion(const QRegion& R);

    // Clipping.
    // The region of polygons in target pixels filled together by Rule, each cut to the target first
    // (measuring: nothing).
    QRegion PolygonsRegion(std::span<const QPolygonF> Pixels, Qt::FillRule Rule) const;
    // The region of a rectangle in logical units: its pixels, or the polygon the transform turns it into.
    QRegion RectRegion(const QRectF& R);
    void IntersectClip(const QRectF& R);
    void ExcludeClip(const QRectF& R);
    void OffsetClip(QPointF By);
    void CombineClip(const std::optional<QRegion>& R, int Mode);

    // Paths.
    // Whether the path being built may grow by Elements (points and curves' control points): false, the
    // drawing stopped, when it would hold more than a picture of the target's size may keep.
    bool PathRoom(uint64_t Elements);
    // Whether a text of Chars characters may be drawn: false, the drawing stopped, when it has more than a
    // picture of the target's size may take.
    bool TextRoom(uint64_t Chars);
    void BeginPath();
    void EndPath() { FPathClosed = true; }
    // Whether drawing goes into the path: between its BeginPath and EndPath.
    bool Recording() const { return FPath.has_value() && !FPathClosed; }
    void AbortPath();
    void CloseFigure();
    void FillPath(bool Fill, bool Stroke);
    void ClipPath(int Mode);

private:
    HDC FDC;
    QTransform FBase;
    bool FMeasuring = false;
    TPlayed FResult;
    // The most steps the drawing may take, and the limit that holds the drawing layer to it.
    uint64_t FBudget = 0;
    std::unique_ptr<Gdi::TDrawLimit> FLimit;
    // The most parts (a path's points, a text's characters) a record's drawing may keep at once.
    uint64_t FMostParts = 0;
    QRectF FBounds;
    QTransform FInverseBase;
    std::vector<TState> FSaved;
    // The rectangles of the clips the saved states hold, each counted by the state that saved it first
    // (a clip shared with the state saved before it counts nothing), their sum, and the most it may be.
    std::vector<uint64_t> FSavedClipRects;
    uint64_t FSavedRects = 0;
    uint64_t FMostSavedRects = 0;
    std::optional<QPainterPath> FPath; // in target pixels
    bool FPathClosed = false;
    // The clip the target had before playing (device coordinates of DC).
    HRGN FTargetClip = nullptr;
    // The target's clip box (in its logical pixels) with a small margin: what can be drawn on; and the
    // box itself in its device pixels.
    QRectF FTargetBox;
    QRect FTargetClipBox;
    bool FTargetHasClip = false;
    int FSavedDC = 0;
    // Pixel offset of DC's logical origin.
    QPoint FDeviceOffset;
    // Objects made for the target, and what they were made of (a pattern brush's is kept by its object).
    HPEN FPen = nullptr;
    HBRUSH FBrush = nullptr;
    HFONT FFont = nullptr;
    // The brush the last region record filled or framed with, when it is not a pattern brush.
    HBRUSH FRegionBrush = nullptr;
    // Held, so that an object made later at the same address is never taken for them.
    std::shared_ptr<TObject> FPenOf;
    std::shared_ptr<TObject> FBrushOf;
    std::shared_ptr<TObject> FFontOf;
    double FPenScale = 0;
    QTransform FFontTransform;
    bool FClipDirty = false;

    void Prepare(bool Pen, bool Brush, bool Font);
    void ApplyClip();
    HPEN MakePen(const TObject* Pen, double Scale);
    HBRUSH MakeBrush(const TObject* Brush);
    // The brush made for the target of a pattern brush object: made once, when first drawn with, and kept
    // by the object for every drawing after, whichever brushes are selected between.
    HBRUSH PatternBrush(TObject& Brush);
    // The brush made for the target that a region record fills or frames with (null: none).
    HBRUSH RegionBrush(const std::shared_ptr<TObject>& Brush);
    // Sets the target's brush origin to the state's.
    void SetBrushOrigin();
    HFONT MakeFont(const TObject* Font, const QTransform& T);
    void Draw(const QPainterPath& Logical, bool Fill, bool Stroke);
    // Measuring: widens the bounds by the cell of text drawn at Ref (target pixels) with the font
    // selected, its alignment and its escapement.
    void WidenByText(QPointF Ref, const std::u16string& Chars, const std::vector<double>& Dx);
    void DrawPixels(const QPainterPath& Pixels, bool Fill, bool Stroke);
    void Widen(const QRectF& R);
    QPainterPath ArcPath(const QRectF& R, QPointF Start, QPointF End, TArc Kind) const;
};

// Plays a Windows metafile's records (Data from the standard header on) onto DC; Frame is the
// picture's box in the file's logical units and Inch its units per inch.
TPlayed PlayWmf(HDC DC, const uint8_t* Data, size_t Size, const QRect& Frame, int Inch, const QRectF& Dest);
// Measures a plain Windows metafile: the window its records set, else the bounds of what it draws.
QRect MeasureWmf(const uint8_t* Data, size_t Size);
// Plays an enhanced metafile onto DC so that its frame fills Dest.
TPlayed PlayEmf(HDC DC, const uint8_t* Data, size_t Size, const QRectF& Dest);

} // namespace Metafile
