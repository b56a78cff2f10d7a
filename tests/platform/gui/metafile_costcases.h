// Test support: small metafiles whose records hand the drawing layer work it did not count (a bitmap
// run-length coded to a size far beyond the picture, decoded whole each time a record uses it; a clip
// path of many figures; region fills and frames of many rectangles; letters in many sizes, each drawn
// from its outline; a clip path of long curves, flattened whole before it was bounded; region records
// filling small squares with a pattern brush larger than the picture, its pattern decoded for the whole
// picture each time; rectangles and region records with pattern brushes in turn or from moved origins,
// each brush made again when selected and each rectangle decoding its pattern for the whole picture),
// made at any picture size for the metafile tests, the full-size fuzz target's corpus and the measuring
// tool.
#pragma once

#include "tests/platform/gui/metafile_builder.h"
#include "tests/platform/gui/metafile_clipcases.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Mfcost {

using Mftest::TBytes;
using Mftest::TEmfBuilder;
using Mftest::TWmfBuilder;

constexpr uint32_t EMR_SETPOLYFILLMODE = 19, EMR_SETSTRETCHBLTMODE = 21, EMR_SETTEXTALIGN = 22,
                   EMR_RECTANGLE = 43, EMR_BEGINPATH = 59, EMR_ENDPATH = 60, EMR_SELECTCLIPPATH = 67,
                   EMR_FILLRGN = 71, EMR_FRAMERGN = 72, EMR_INVERTRGN = 73, EMR_PAINTRGN = 74,
                   EMR_STRETCHBLT = 77, EMR_STRETCHDIBITS = 81, EMR_POLYPOLYGON16 = 91,
                   EMR_CREATEDIBPATTERNBRUSHPT = 94;
constexpr uint32_t EMR_POLYBEZIERTO = 5, EMR_MOVETOEX = 27;
constexpr uint16_t META_SETSTRETCHBLTMODE = 0x0107, META_DIBSTRETCHBLT = 0x0B41, META_STRETCHDIB = 0x0F43;
constexpr uint32_t NullPen = 0x80000008u, BlackPen = 0x80000007u;
constexpr uint32_t SRCCOPY = 0x00CC0020u, RGN_COPY = 5, TA_BASELINE = 24, HALFTONE = 4, WINDING = 2;

// The side an RLE bitmap of the cases claims: its 8192 x 8192 pixels are the most a bitmap inside a
// metafile may have.
constexpr int RleSide = 8192;

// A packed RLE8 bitmap of Side x Side pixels and a table of 256 colours (greys), whose 66 bytes of runs
// paint the start of its bottom row and end the bitmap: every other pixel is left to the decoder's fill.
inline std::vector<uint8_t> RleDib(int Side = RleSide) {
    TBytes runs;
    for (int i = 0; i < 32; ++i)
        runs.U8(255).U8(uint32_t(i * 8));
    runs.U8(0).U8(1); // the end of the bitmap
    TBytes d;
    d.U32(40).I32(Side).I32(Side).U16(1).U16(8).U32(1).U32(uint32_t(runs.B.size())).I32(3780).I32(3780);
    d.U32(0).U32(0);
    for (uint32_t i = 0; i < 256; ++i)
        d.U32(i * 0x010101u);
    return d.Add(runs.B).B;
}

// The bytes of RleDib before its runs: the header and its colour table.
constexpr uint32_t RleDibHead = 40 + 256 * 4;

// A Side x Side picture (at 96 pixels per inch: the image library draws it at that size, up to its
// 2800-pixel cap) with a one-pixel black pen and a red brush selected.
inline TEmfBuilder Picture(int Side) {
    TEmfBuilder b(Side, Side);
    b.Select(BlackPen).Select(b.Brush(0, 0x0000FF));
    return b;
}

// A pattern brush of RleDib (EMR_CREATEDIBPATTERNBRUSHPT) selected, then Fills rectangles over the whole
// picture without an outline.
inline std::vector<uint8_t> RleBrushFills(int Side, int Fills) {
    TEmfBuilder b = Picture(Side);
    const std::vector<uint8_t> dib = RleDib();
    constexpr uint32_t handle = 2, fixed = 8 + 24;
    TBytes p;
    p.U32(handle)
        .U32(0)
        .U32(fixed)
        .U32(RleDibHead)
        .U32(fixed + RleDibHead)
        .U32(uint32_t(dib.size() - RleDibHead));
    b.Record(EMR_CREATEDIBPATTERNBRUSHPT, p.Add(dib).B).Select(handle).Select(NullPen);
    for (int i = 0; i < Fills; ++i)
        b.Ints(EMR_RECTANGLE, {0, 0, Side + 1, Side + 1});
    return b.Bytes();
}

// The kinds of record that stretch a bitmap onto the picture.
enum class TStretch { DibBits, Blt, WmfDibStretchBlt, WmfStretchDib };

// Count records of one kind, each stretching the whole of RleDib onto one pixel of the picture (at the
// top left, a pixel further right each time); Average: the stretch mode set to HALFTONE first, so that
// each pixel averages the whole bitmap.
inline std::vector<uint8_t> RleStretches(int Side, int Count, TStretch Kind, bool Average = false) {
    const std::vector<uint8_t> dib = RleDib();
    const uint32_t bits = uint32_t(dib.size() - RleDibHead);
    if (Kind == TStretch::WmfDibStretchBlt || Kind == TStretch::WmfStretchDib) {
        TWmfBuilder b(0, 0, Side, Side);
        if (Average) b.Record(META_SETSTRETCHBLTMODE, {int(HALFTONE)});
        for (int i = 0; i < Count; ++i) {
            const int x = i % Side;
            // The raster operation, (for META_STRETCHDIB) the colour usage, the source's height, width,
            // y and x, the destination's height, width, y and x.
            if (Kind == TStretch::WmfDibStretchBlt)
                b.Record(META_DIBSTRETCHBLT,
                         {int(SRCCOPY & 0xFFFF), int(SRCCOPY >> 16), RleSide, RleSide, 0, 0, 1, 1, 0, x},
                         dib);
            else
                b.Record(META_STRETCHDIB,
                         {int(SRCCOPY & 0xFFFF), int(SRCCOPY >> 16), 0, RleSide, RleSide, 0, 0, 1, 1, 0, x},
                         dib);
        }
        return b.Bytes();
    }
    TEmfBuilder b = Picture(Side);
    if (Average) b.Ints(EMR_SETSTRETCHBLTMODE, {int32_t(HALFTONE)});
    for (int i = 0; i < Count; ++i) {
        const int x = i % Side;
        TBytes p;
        p.I32(0).I32(0).I32(Side).I32(Side); // bounds
        if (Kind == TStretch::DibBits) {
            constexpr uint32_t fixed = 8 + 72;
            p.I32(x).I32(0).I32(0).I32(0).I32(RleSide).I32(RleSide);
            p.U32(fixed).U32(RleDibHead).U32(fixed + RleDibHead).U32(bits).U32(0).U32(SRCCOPY).I32(1).I32(1);
            b.Record(EMR_STRETCHDIBITS, p.Add(dib).B);
        } else {
            constexpr uint32_t fixed = 8 + 100;
            p.I32(x).I32(0).I32(1).I32(1).U32(SRCCOPY).I32(0).I32(0);
            p.F32(1).F32(0).F32(0).F32(1).F32(0).F32(0).U32(0); // the source's transform and background
            p.U32(0).U32(fixed).U32(RleDibHead).U32(fixed + RleDibHead).U32(bits).I32(RleSide).I32(RleSide);
            b.Record(EMR_STRETCHBLT, p.Add(dib).B);
        }
    }
    return b.Bytes();
}

// A path of one EMR_POLYPOLYGON16 of N thin triangles from the top edge to the bottom, side by side and
// overlapping, made the clip (EMR_SELECTCLIPPATH; filled together by the alternate rule, or by the
// winding rule when Winding), then a rectangle over the whole picture filled through it.
inline std::vector<uint8_t> TriangleClipPath(int Side, int N, bool Winding = false) {
    TEmfBuilder b = Picture(Side);
    if (Winding) b.Ints(EMR_SETPOLYFILLMODE, {int32_t(WINDING)});
    std::vector<std::vector<std::pair<int, int>>> t;
    t.reserve(size_t(N));
    for (int i = 0; i < N; ++i) {
        const int x = int(int64_t(i) * (Side - 4) / N);
        t.push_back({{x, 0}, {x + 3, 0}, {x + 1, Side}});
    }
    b.Record(EMR_BEGINPATH).PolyPoly(EMR_POLYPOLYGON16, t, true).Record(EMR_ENDPATH);
    return b.Ints(EMR_SELECTCLIPPATH, {int32_t(RGN_COPY)}).Ints(EMR_RECTANGLE, {0, 0, Side, Side}).Bytes();
}

// A path of N Bézier curves along the middle row of the picture, from its left edge to its right (32-bit
// points), each a loop from a point of the row up to two control points a picture's side above the
// picture and to either side of it, back to the next point: each flattens into a hundred points or more,
// most of them far outside the picture. The curves are Figures figures of as many curves each (a figure
// an EMR_MOVETOEX and one EMR_POLYBEZIERTO), made the clip (EMR_SELECTCLIPPATH; filled together by the
// alternate rule, or by the winding rule when Winding: the loops, all turning the same way, then cover the
// upper half of the picture), then a rectangle over the whole picture filled through it.
inline std::vector<uint8_t> CurveClipPath(int Side, int N, int Figures = 1, bool Winding = false) {
    TEmfBuilder b = Picture(Side);
    if (Winding) b.Ints(EMR_SETPOLYFILLMODE, {int32_t(WINDING)});
    b.Record(EMR_BEGINPATH);
    const int middle = Side / 2;
    const auto at = [&](int I) { return int(int64_t(I) * Side / N); };
    for (int f = 0; f < Figures; ++f) {
        const int first = int(int64_t(f) * N / Figures), last = int(int64_t(f + 1) * N / Figures);
        std::vector<std::pair<int, int>> points;
        points.reserve(size_t(last - first) * 3);
        for (int i = first; i < last; ++i)
            points.insert(points.end(),
                          {{at(i) - Side, -Side}, {at(i + 1) + Side, -Side}, {at(i + 1), middle}});
        b.Ints(EMR_MOVETOEX, {at(first), middle}).Points(EMR_POLYBEZIERTO, points, false);
    }
    b.Record(EMR_ENDPATH);
    return b.Ints(EMR_SELECTCLIPPATH, {int32_t(RGN_COPY)}).Ints(EMR_RECTANGLE, {0, 0, Side, Side}).Bytes();
}

// The rectangles of Stripes row stripes and as many column stripes across the picture (a grid: the rows
// and the columns overlap where they cross).
inline std::vector<std::array<int, 4>> StripeGrid(int Side, int Stripes) {
    std::vector<std::array<int, 4>> r = Mfclip::Stripes(Side, Stripes, false);
    const std::vector<std::array<int, 4>> c = Mfclip::Stripes(Side, Stripes, true);
    r.insert(r.end(), c.begin(), c.end());
    return r;
}

// Count region records of Type (EMR_FILLRGN, EMR_FRAMERGN, EMR_INVERTRGN or EMR_PAINTRGN) of the region
// StripeGrid(Side, Stripes): a fill or a frame with a blue brush (selected for a paint), a frame two
// pixels wide and high.
inline std::vector<uint8_t> StripeRegionRecords(int Side, int Stripes, int Count, uint32_t Type) {
    TEmfBuilder b = Picture(Side);
    const uint32_t brush = b.Brush(0, 0xFF0000);
    if (Type == EMR_PAINTRGN) b.Select(brush);
    const TBytes region = b.RegionData(StripeGrid(Side, Stripes));
    for (int i = 0; i < Count; ++i) {
        TBytes p;
        p.I32(0).I32(0).I32(Side).I32(Side).U32(uint32_t(region.B.size()));
        if (Type == EMR_FILLRGN || Type == EMR_FRAMERGN) p.U32(brush);
        if (Type == EMR_FRAMERGN) p.I32(2).I32(2);
        b.Record(Type, p.Add(region.B).B);
    }
    return b.Bytes();
}

// Count EMR_FRAMERGN (Frame) or EMR_FILLRGN of the region StripeGrid(Side, Stripes).
inline std::vector<uint8_t> StripeRegions(int Side, int Stripes, int Count, bool Frame) {
    return StripeRegionRecords(Side, Stripes, Count, Frame ? EMR_FRAMERGN : EMR_FILLRGN);
}

// Sizes texts, each in a font of its own height from First pixels up, of the same Letters letters side
// by side across the picture on the baseline at its foot: every letter drawn from its outline at a size
// not drawn before.
inline std::vector<uint8_t> LetterSizes(int Side, int First, int Sizes, int Letters) {
    TEmfBuilder b = Picture(Side);
    std::u16string text;
    for (int i = 0; i < Letters; ++i)
        text += char16_t(u'A' + i % 26);
    b.Ints(EMR_SETTEXTALIGN, {int32_t(TA_BASELINE)});
    for (int i = 0; i < Sizes; ++i) {
        const uint32_t font = b.Font(-(First + i), 400, u"Arial");
        b.Select(font).TextW(0, Side, text, 0, std::vector<int32_t>(text.size(), Side / Letters));
    }
    return b.Bytes();
}

// The index of the pixel X, Y (from the top left) of BandRleDib: rows of runs of Run pixels, whose
// indexes change from each row to the next.
inline int BandIndex(int X, int Y, int Run) {
    return (Y * 3 + X / Run * 50) % 256;
}

// The colour of index I of BandRleDib (0x00RRGGBB): each index a colour of its own.
inline uint32_t BandColour(int I) {
    return uint32_t(I) << 16 | uint32_t(I * 7 & 0xFF) << 8 | uint32_t(255 - I);
}

// A packed RLE8 bitmap of W x H pixels of BandIndex with the 256 colours of BandColour: a row of 1024
// pixels in runs of 205 is five runs, 12 bytes of codes.
inline std::vector<uint8_t> BandRleDib(int W, int H, int Run) {
    TBytes runs;
    for (int y = H - 1; y >= 0; --y) {
        for (int x = 0; x < W; x += Run)
            runs.U8(uint32_t(std::min(Run, W - x))).U8(uint32_t(BandIndex(x, y, Run)));
        runs.U8(0).U8(0); // the end of the row
    }
    runs.U8(0).U8(1);
    TBytes d;
    d.U32(40).I32(W).I32(H).U16(1).U16(8).U32(1).U32(uint32_t(runs.B.size())).I32(3780).I32(3780);
    d.U32(256).U32(0);
    for (int i = 0; i < 256; ++i)
        d.U32(BandColour(i));
    return d.Add(runs.B).B;
}

// The colour of the pixel X, Y (from the top left) of TextureDib (0x00RRGGBB).
inline uint32_t TextureColour(int X, int Y) {
    return uint32_t((X * 5 + Y) & 0xFF) << 16 | uint32_t((Y * 3) & 0xFF) << 8 | uint32_t((X ^ Y) & 0xFF);
}

// A packed 24-bit bitmap of W x H pixels of TextureColour (3 MB at 1024 x 1024).
inline std::vector<uint8_t> TextureDib(int W, int H) {
    return Mftest::PackedDib24(W, H, TextureColour);
}

// Square I of the region records of a picture of W x H pixels: its left, top and side. Twenty squares
// side by side make a row across the picture; ten rows go down it, a gap of half a square below each.
// Square I + 200 is square I again: a file of more records draws over the squares again.
inline std::array<int, 3> Square(int W, int H, int I) {
    I %= 200;
    return {I % 20 * (W / 20), I / 20 * (H / 10), W / 20};
}

// The brush origin PatternSquares sets before square I's record when it moves the origin: a place of the
// picture of its own for each record.
inline std::array<int, 2> SquareOrigin(int W, int H, int I) {
    return {int(int64_t(I) * 97 % W), int(int64_t(I) * 61 % H)};
}

// Count squares (Square) filled with pattern brushes of the packed DIBs Dibs from the picture's top left,
// square I with brush I % Dibs.size(), each by a record of its own of Type: EMR_FILLRGN with the brush,
// EMR_FRAMERGN with it (a frame a tenth of a square wide and high), EMR_PAINTRGN with it selected, or
// EMR_RECTANGLE with it selected and no outline (of more than one brush, the one a paint or a rectangle
// takes is selected before it). Origins: the brush origin is set before each record (EMR_SETBRUSHORGEX)
// to SquareOrigin of its square, where it stays at the picture's top left. An 800 x 600 picture of a
// 1024 x 1024 bitmap has squares of 40 pixels, as a picture drawn with the same pattern at 2800 x 2100
// has squares of 140.
inline std::vector<uint8_t> PatternSquares(int W, int H, const std::vector<std::vector<uint8_t>>& Dibs,
                                           int Count, uint32_t Type, bool Origins = false) {
    constexpr uint32_t EMR_SETBRUSHORGEX = 13;
    TEmfBuilder b(W, H);
    std::vector<uint32_t> brushes;
    for (const std::vector<uint8_t>& dib : Dibs)
        brushes.push_back(b.DibPatternBrush(dib));
    const bool selects = Type == EMR_PAINTRGN || Type == EMR_RECTANGLE;
    if (selects && brushes.size() == 1) b.Select(brushes[0]);
    if (Type == EMR_RECTANGLE) b.Select(NullPen);
    for (int i = 0; i < Count; ++i) {
        const auto [x, y, side] = Square(W, H, i);
        const uint32_t brush = brushes[size_t(i) % brushes.size()];
        if (selects && brushes.size() > 1) b.Select(brush);
        if (Origins) {
            const auto [ox, oy] = SquareOrigin(W, H, i);
            b.Ints(EMR_SETBRUSHORGEX, {ox, oy});
        }
        if (Type == EMR_RECTANGLE) {
            // Without an outline a rectangle fills all but its right column and bottom row.
            b.Ints(EMR_RECTANGLE, {x, y, x + side + 1, y + side + 1});
            continue;
        }
        const TBytes region = b.RegionData({{x, y, x + side, y + side}});
        TBytes p;
        p.I32(x).I32(y).I32(x + side).I32(y + side).U32(uint32_t(region.B.size()));
        if (Type == EMR_FILLRGN || Type == EMR_FRAMERGN) p.U32(brush);
        if (Type == EMR_FRAMERGN) p.I32(side / 10).I32(side / 10);
        b.Record(Type, p.Add(region.B).B);
    }
    return b.Bytes();
}

// The same with one brush of Dib.
inline std::vector<uint8_t> PatternSquares(int W, int H, const std::vector<uint8_t>& Dib, int Count,
                                           uint32_t Type) {
    return PatternSquares(W, H, std::vector<std::vector<uint8_t>>{Dib}, Count, Type);
}

// Count EMR_FILLRGN, each of one pixel of the top row of the picture (a pixel further right each time)
// with one of Brushes pattern brushes of RleDib (bitmaps claiming 8192 x 8192 pixels) in turn; Rectangles:
// each pixel an EMR_RECTANGLE without an outline instead, with its brush selected before it.
inline std::vector<uint8_t> RleBrushPixels(int Side, int Brushes, int Count, bool Rectangles = false) {
    TEmfBuilder b = Picture(Side);
    std::vector<uint32_t> brushes;
    for (int i = 0; i < Brushes; ++i)
        brushes.push_back(b.DibPatternBrush(RleDib()));
    if (Rectangles) b.Select(NullPen);
    for (int i = 0; i < Count; ++i) {
        const int x = i % Side;
        const uint32_t brush = brushes[size_t(i % Brushes)];
        if (Rectangles)
            b.Select(brush).Ints(EMR_RECTANGLE, {x, 0, x + 2, 2});
        else
            b.FillRegion({{x, 0, x + 1, 1}}, brush);
    }
    return b.Bytes();
}

using Mftest::TCase;

// The cases at the sizes they were measured at, on a picture of Side pixels (2800, the image library's
// cap).
inline std::vector<TCase> Cases(int Side) {
    return {
        {"rlebrush_fill1", RleBrushFills(Side, 1)},
        {"rlebrush_fill10", RleBrushFills(Side, 10)},
        {"rle_stretchdibits10", RleStretches(Side, 10, TStretch::DibBits)},
        {"rle_stretchdibits100", RleStretches(Side, 100, TStretch::DibBits)},
        {"rle_stretchblt10", RleStretches(Side, 10, TStretch::Blt)},
        {"rle_dibstretchblt10", RleStretches(Side, 10, TStretch::WmfDibStretchBlt), true},
        {"rle_stretchdib10", RleStretches(Side, 10, TStretch::WmfStretchDib), true},
        {"rle_stretchdibits10_halftone", RleStretches(Side, 10, TStretch::DibBits, true)},
        {"clippath_triangles100k", TriangleClipPath(Side, 100000)},
        {"clippath_triangles20k", TriangleClipPath(Side, 20000)},
        {"framergn_stripes1", StripeRegions(Side, 900, 1, true)},
        {"framergn_stripes20", StripeRegions(Side, 900, 20, true)},
        {"fillrgn_stripes100", StripeRegions(Side, 900, 100, false)},
        {"letters100sizes", LetterSizes(Side, 950, 100, 5)},
        {"clippath_curves160k", CurveClipPath(Side, 160000)},
        {"clippath_curves80k", CurveClipPath(Side, 80000)},
        {"clippath_curves6k", CurveClipPath(Side, 6000)},
        {"rlebrush_fillrgn200",
         PatternSquares(Side, Side * 3 / 4, BandRleDib(1024, 1024, 205), 200, EMR_FILLRGN)},
        {"rlebrush_rectangle200",
         PatternSquares(Side, Side * 3 / 4, BandRleDib(1024, 1024, 205), 200, EMR_RECTANGLE)},
        {"rlebrush_framergn200",
         PatternSquares(Side, Side * 3 / 4, BandRleDib(1024, 1024, 205), 200, EMR_FRAMERGN)},
        {"texturebrush_fillrgn100",
         PatternSquares(Side, Side * 3 / 4, TextureDib(1024, 1024), 100, EMR_FILLRGN)},
        {"texturebrush_paintrgn100",
         PatternSquares(Side, Side * 3 / 4, TextureDib(1024, 1024), 100, EMR_PAINTRGN)},
        {"rle8192brush_fillrgn200", PatternSquares(Side, Side * 3 / 4, RleDib(), 200, EMR_FILLRGN)},
        {"rlebrushes2_fillrgn200k", RleBrushPixels(Side, 2, 200000)},
        // The same squares on a picture of 800 x 600 pixels.
        {"rlebrush_fillrgn200_800", PatternSquares(800, 600, BandRleDib(1024, 1024, 205), 200, EMR_FILLRGN)},
        {"rlebrush_rectangle200_800",
         PatternSquares(800, 600, BandRleDib(1024, 1024, 205), 200, EMR_RECTANGLE)},
        {"rlebrush_framergn200_800",
         PatternSquares(800, 600, BandRleDib(1024, 1024, 205), 200, EMR_FRAMERGN)},
        {"texturebrush_fillrgn100_800", PatternSquares(800, 600, TextureDib(1024, 1024), 100, EMR_FILLRGN)},
        {"texturebrush_paintrgn100_800", PatternSquares(800, 600, TextureDib(1024, 1024), 100, EMR_PAINTRGN)},
        // Two texture brushes, 1024 x 1024 (or 512 x 512) and 16 x 16, in turn: squares as rectangles with
        // each selected before its square, and filled by region records.
        {"texturebrushes2_rectangle200_800",
         PatternSquares(800, 600, {TextureDib(1024, 1024), TextureDib(16, 16)}, 200, EMR_RECTANGLE)},
        {"texturebrushes2_rectangle500_800",
         PatternSquares(800, 600, {TextureDib(1024, 1024), TextureDib(16, 16)}, 500, EMR_RECTANGLE)},
        {"texturebrushes512_rectangle500_800",
         PatternSquares(800, 600, {TextureDib(512, 512), TextureDib(16, 16)}, 500, EMR_RECTANGLE)},
        {"texturebrushes2_fillrgn200_800",
         PatternSquares(800, 600, {TextureDib(1024, 1024), TextureDib(16, 16)}, 200, EMR_FILLRGN)},
        {"texturebrushes2_fillrgn500_800",
         PatternSquares(800, 600, {TextureDib(1024, 1024), TextureDib(16, 16)}, 500, EMR_FILLRGN)},
        {"texturebrushes512_fillrgn500_800",
         PatternSquares(800, 600, {TextureDib(512, 512), TextureDib(16, 16)}, 500, EMR_FILLRGN)},
        // A brush of a 24-bit bitmap as large as the picture, its origin moved before each of 200 fills.
        {"picturebrush_origins_fillrgn200",
         PatternSquares(Side, Side * 3 / 4, {TextureDib(Side, Side * 3 / 4)}, 200, EMR_FILLRGN, true)},
        {"picturebrush_origins_fillrgn200_800",
         PatternSquares(800, 600, {TextureDib(800, 600)}, 200, EMR_FILLRGN, true)},
        // 200,000 one-pixel rectangles with two brushes of RLE bitmaps claiming 8192 x 8192 in turn.
        {"rlebrushes2_rectangle200k", RleBrushPixels(Side, 2, 200000, true)},
    };
}

// Small versions of the cases for the full-size fuzz target's corpus: the same records on a picture of
// Side pixels, fewer of them and of fewer parts.
inline std::vector<TCase> CorpusCases(int Side) {
    return {
        {"rlebrush_fill", RleBrushFills(Side, 2)},
        {"rle_stretchdibits", RleStretches(Side, 2, TStretch::DibBits)},
        {"rle_stretchblt", RleStretches(Side, 2, TStretch::Blt)},
        {"rle_dibstretchblt", RleStretches(Side, 2, TStretch::WmfDibStretchBlt), true},
        {"rle_stretchdib", RleStretches(Side, 2, TStretch::WmfStretchDib), true},
        {"rle_stretchblt_halftone", RleStretches(Side, 2, TStretch::Blt, true)},
        {"clippath_triangles", TriangleClipPath(Side, 2000)},
        {"framergn_stripes", StripeRegions(Side, 400, 2, true)},
        {"fillrgn_stripes", StripeRegions(Side, 400, 2, false)},
        {"letter_sizes", LetterSizes(Side, 950, 12, 4)},
        {"clippath_curves", CurveClipPath(Side, 2000, 4)},
        {"rlebrush_fillrgn_squares",
         PatternSquares(Side, Side * 3 / 4, BandRleDib(1024, 1024, 205), 40, EMR_FILLRGN)},
        {"rlebrush_framergn_squares",
         PatternSquares(Side, Side * 3 / 4, BandRleDib(1024, 1024, 205), 20, EMR_FRAMERGN)},
        {"texturebrush_paintrgn_squares",
         PatternSquares(Side, Side * 3 / 4, TextureDib(64, 64), 40, EMR_PAINTRGN)},
        {"rlebrushes_fillrgn_pixels", RleBrushPixels(Side, 2, 200)},
        {"texturebrushes_rectangle_squares",
         PatternSquares(Side, Side * 3 / 4, {TextureDib(64, 64), TextureDib(16, 16)}, 40, EMR_RECTANGLE)},
        {"texturebrush_origins_fillrgn_squares",
         PatternSquares(Side, Side * 3 / 4, {TextureDib(150, 100)}, 40, EMR_FILLRGN, true)},
        {"rlebrushes_rectangle_pixels", RleBrushPixels(Side, 2, 200, true)},
    };
}

} // namespace Mfcost
