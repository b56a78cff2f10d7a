// Regions of small metafiles that once took seconds to minutes and hundreds of megabytes to draw (a
// clip path of thousands of thin triangles, a clip path of curves that flatten into millions of points, a
// hundred fills, paints or inversions of a grid of thousands of rectangles, frames of such a grid) are drawn
// right, or stopped with the reason, at a cost in the drawing layer's steps and in bytes allocated that the
// picture bounds: each region operation and each rectangle filled is charged before it is done, a clip the
// drawing cannot afford is not begun, a fill walks its region once, and a frame is made of the region read in
// its moved places, not of moved copies. The files are those of the measuring tool, on pictures of a few
// hundred pixels to keep the test quick.
#include "tests/platform/gui/metafile_costcases.h"
#include "tests/platform/gui/metafile_worktable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace metafile_regionwork_test {

using namespace Mfcost;

TColor At(TBitmap& B, int X, int Y) {
    return B.GetCanvas()->GetPixel(X, Y);
}

using TRects = std::vector<std::array<int, 4>>;

// Whether the grid of Stripes + Stripes stripes on a picture of Side pixels is of the colour, and the
// rest white, along the second row (which crosses every column stripe) and the second column.
bool GridOf(TBitmap& B, int Side, int Stripes, TColor C) {
    const TRects columns = Mfclip::Stripes(Side, Stripes, true), rows = Mfclip::Stripes(Side, Stripes, false);
    const auto in = [](const TRects& Of, int V, bool X) {
        return std::any_of(Of.begin(), Of.end(),
                           [&](const auto& Q) { return X ? Q[0] <= V && V < Q[2] : Q[1] <= V && V < Q[3]; });
    };
    for (int x = 0; x < Side; ++x)
        if (At(B, x, 1) != (in(columns, x, true) ? C : clWhite)) return false;
    for (int y = 0; y < Side; ++y)
        if (At(B, 1, y) != (in(rows, y, false) ? C : clWhite)) return false;
    return true;
}

// Whether a rectangle over the whole picture of Side pixels, outlined in black, was filled red in the
// upper half and left white in the lower half: every eighth row but the middle one, inside the outline.
bool UpperHalfRed(TBitmap& B, int Side) {
    for (int y = Side / 8; y < Side; y += Side / 8)
        for (int x = 1; x < Side - 1; ++x)
            if (y != Side / 2 && At(B, x, y) != (y < Side / 2 ? clRed : clWhite)) return false;
    return true;
}

// The colour of the pixel X, Y of a 24-bit picture (0x00RRGGBB).
uint32_t Rgb(TBitmap& B, int X, int Y) {
    const uint8_t* p = static_cast<const uint8_t*>(B.ScanLine(Y)) + 3 * X;
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// A pattern's colour (0x00RRGGBB) at a pixel of the picture.
using TPatternAt = std::function<uint32_t(int X, int Y)>;

// The colours of BandRleDib(W, H, Run) and TextureDib(W, H) laid from the brush origin OX, OY.
TPatternAt BandAt(int W, int H, int Run, int OX = 0, int OY = 0) {
    return [=](int X, int Y) {
        return BandColour(BandIndex(((X - OX) % W + W) % W, ((Y - OY) % H + H) % H, Run));
    };
}
TPatternAt TextureAt(int W, int H, int OX = 0, int OY = 0) {
    return [=](int X, int Y) { return TextureColour(((X - OX) % W + W) % W, ((Y - OY) % H + H) % H); };
}

// The colour (0x00RRGGBB) record I of PatternSquares lays at a pixel of the picture.
using TRecordPattern = std::function<uint32_t(int I, int X, int Y)>;

// Whether the squares the first Count records of PatternSquares draw show the pattern of the last record
// drawing each (where a frame Frame pixels wide lies when Frame is given) and every other pixel is white;
// the first pixel that is not so in Where.
bool SquaresShow(TBitmap& B, int Count, const TRecordPattern& Pattern, int Frame, std::string& Where) {
    const int w = B.GetWidth(), h = B.GetHeight();
    std::vector<int> record(size_t(w) * size_t(h), -1);
    for (int i = 0; i < Count; ++i) {
        const auto [left, top, side] = Square(w, h, i);
        for (int y = top; y < top + side; ++y)
            for (int x = left; x < left + side; ++x) {
                const int edge = std::min({x - left, y - top, left + side - 1 - x, top + side - 1 - y});
                if (Frame == 0 || edge < Frame) record[size_t(y) * size_t(w) + size_t(x)] = i;
            }
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int in = record[size_t(y) * size_t(w) + size_t(x)];
            if (Rgb(B, x, y) != (in >= 0 ? Pattern(in, x, y) : 0xFFFFFFu)) {
                Where = std::to_string(x) + ", " + std::to_string(y) +
                        (in >= 0 ? " in square " + std::to_string(in % 200) : " outside the squares");
                return false;
            }
        }
    return true;
}

// The check of a case of PatternSquares: Count records whose squares show Pattern, printing the first
// pixel that does not.
std::function<bool(TBitmap&)> SquaresOf(int Count, const TRecordPattern& Pattern, int Frame = 0) {
    return [=](TBitmap& B) {
        std::string where;
        const bool shown = SquaresShow(B, Count, Pattern, Frame, where);
        if (!shown) std::fprintf(stderr, "the first pixel not drawn right: %s\n", where.c_str());
        return shown;
    };
}

// The same for one pattern laid from the picture's top left.
std::function<bool(TBitmap&)> SquaresOf(int Count, const TPatternAt& Pattern, int Frame = 0) {
    return SquaresOf(
        Count, [=](int, int X, int Y) { return Pattern(X, Y); }, Frame);
}

// Whether the top row of a picture of Side pixels is black and the row below white: RleBrushPixels of the
// picture's width or more makes them so (the top row of RleDib's pattern is black).
bool TopRowBlack(TBitmap& B, int Side) {
    for (int x = 0; x < Side; ++x)
        if (At(B, x, 0) != clBlack || At(B, x, 1) != clWhite) return false;
    return true;
}

std::vector<Mfwork::TCase> Cases() {
    // A grid of 128 + 128 stripes on 400 pixels: 16,512 rectangles made of 256.
    const int s = 400, stripes = 128, clip = 500, full = 2800;
    return {
        // Every row crosses all the triangles' edges: the clip's region costs more than the picture may
        // take (a picture of the size the image library draws at most, whose path may hold that many
        // points), and is not begun.
        {"a clip path of 100,000 thin triangles, then a rectangle through it", TriangleClipPath(full, 100000),
         Gdi::WorkSpentReason, [=](TBitmap& B) { return At(B, full / 2, full / 2) == clWhite; }, 300, 10, 16},
        {"a clip path of 2,000 thin triangles filled by the winding rule, then a rectangle through it",
         TriangleClipPath(clip, 2000, true), nullptr,
         [=](TBitmap& B) {
             return At(B, clip / 2, clip / 2) == clRed && At(B, clip - 1, clip - 1) == clWhite;
         },
         128, 16, 32},
        // Each fill costs its region's rectangles twice (made of the record's, then walked) and each of
        // their rows: the drawing stops at its budget, about half way (its steps within the budget).
        {"200 fills of a region of 128 + 128 stripes", StripeRegionRecords(s, stripes, 200, EMR_FILLRGN),
         Gdi::WorkSpentReason, [=](TBitmap& B) { return GridOf(B, s, stripes, clBlue); }, 512, 10, 600},
        {"200 paints of a region of 128 + 128 stripes", StripeRegionRecords(s, stripes, 200, EMR_PAINTRGN),
         Gdi::WorkSpentReason, [=](TBitmap& B) { return GridOf(B, s, stripes, clBlue); }, 512, 10, 600},
        {"51 inversions of a region of 128 + 128 stripes", StripeRegionRecords(s, stripes, 51, EMR_INVERTRGN),
         nullptr, [=](TBitmap& B) { return GridOf(B, s, stripes, clBlack); }, 300, 10, 300},
        // A frame two pixels wide of stripes a pixel wide is all of them.
        {"a frame of a region of 128 + 128 stripes", StripeRegionRecords(s, stripes, 1, EMR_FRAMERGN),
         nullptr, [=](TBitmap& B) { return GridOf(B, s, stripes, clBlue); }, 20, 10, 32},
        {"20 frames of a region of 128 + 128 stripes", StripeRegionRecords(s, stripes, 20, EMR_FRAMERGN),
         nullptr, [=](TBitmap& B) { return GridOf(B, s, stripes, clBlue); }, 300, 10, 320},
        // A clip path's curves are flattened a curve at a time and their points counted as they come: a
        // path whose curves would give more points than the clip may have stops there, holding no more
        // than that (flattened whole, the 160,000 curves' 25 million points held 550 MB).
        {"a clip path of one Bézier record of 160,000 curves looping far above the picture, then a rectangle "
         "through it",
         CurveClipPath(full, 160000), "it makes a clip of a path of more than",
         [=](TBitmap& B) { return At(B, full / 2, full / 4) == clWhite; }, 16, 8, 32},
        // Each figure is cut to the picture once it is made, the points of them all counted: the eight
        // figures' 128,000 points pass the bound (65,536 at this size) in the fifth.
        {"a clip path of 2,000 curves looping far above the picture in eight figures, then a rectangle "
         "through it",
         CurveClipPath(s, 2000, 8), "it makes a clip of a path of more than",
         [=](TBitmap& B) { return At(B, s / 2, s / 4) == clWhite; }, 40, 4, 128},
        // Its 12,800 points make the clip: the loops all turn the same way and cover the upper half.
        {"a clip path of 200 curves looping far above the picture in four figures, filled by the winding "
         "rule, then a rectangle through it",
         CurveClipPath(s, 200, 4, true), nullptr, [=](TBitmap& B) { return UpperHalfRed(B, s); }, 24, 8, 32},
    };
}

// Region records that fill, paint or frame small squares with a pattern brush larger than the picture:
// the brush is made once for them all, and its pattern decoded once, where each record made the brush
// again and decoded a tile of the whole picture, and the drawing stopped at its budget with most squares
// unfilled. Every pixel of the squares shows the pattern.
std::vector<Mfwork::TCase> BrushCases() {
    const int w = 800, h = 600, s = 400;
    const std::vector<uint8_t> rle = BandRleDib(1024, 1024, 205), texture = TextureDib(1024, 1024);
    const auto topRow = [=](TBitmap& B) { return TopRowBlack(B, s); };
    return {
        {"200 EMR_FILLRGN of 40-pixel squares with a pattern brush of a 1024 x 1024 RLE8 bitmap",
         PatternSquares(w, h, rle, 200, EMR_FILLRGN), nullptr, SquaresOf(200, BandAt(1024, 1024, 205)), 8, 8,
         16},
        {"200 EMR_FRAMERGN of them with the brush", PatternSquares(w, h, rle, 200, EMR_FRAMERGN), nullptr,
         SquaresOf(200, BandAt(1024, 1024, 205), 4), 8, 8, 16},
        // The texture's 3 MB are held twice (the record's object and the brush made of it) beside a tile of
        // the picture, 17 bytes a pixel; each fill then allocates the little its square takes (where it kept
        // room for thousands of spans, 49 KB, which a hundred fills allocated again and again).
        {"100 EMR_FILLRGN of them with a pattern brush of a 1024 x 1024 24-bit bitmap",
         PatternSquares(w, h, texture, 100, EMR_FILLRGN), nullptr, SquaresOf(100, TextureAt(1024, 1024)), 8,
         24, 24},
        {"100 EMR_PAINTRGN of them with the brush selected", PatternSquares(w, h, texture, 100, EMR_PAINTRGN),
         nullptr, SquaresOf(100, TextureAt(1024, 1024)), 8, 24, 24},
        {"20,000 EMR_FILLRGN of a pixel with a pattern brush of an RLE bitmap claiming 8192 x 8192 pixels",
         RleBrushPixels(s, 1, 20000), nullptr, topRow, 32, 8, 64},
        // Two such brushes in turn: each fill decodes a row of its brush's pattern (8192 pixels, in memory
        // of its own), which the picture's budget pays for a few thousand times.
        {"20,000 EMR_FILLRGN of a pixel with two such brushes in turn", RleBrushPixels(s, 2, 20000),
         Gdi::WorkSpentReason, topRow, 512, 8, 512},
    };
}

// Squares drawn with two pattern brushes of 24-bit bitmaps in turn, a large one (1024 x 1024 or
// 512 x 512) and one of 16 x 16, as rectangles with each brush selected before its square and as region
// fills; and squares filled with a brush as large as the picture, its origin moved before each. A
// pattern brush is made once for its object, and a shape decodes the part of its pattern the shape
// shows: each selection made the brush again (its bitmap copied) and each rectangle decoded a tile of
// the whole picture, so that the rectangles stopped at the budget with most squares unfilled. Every pixel
// of the picture is checked against the pattern of the record that drew it last.
std::vector<Mfwork::TCase> TurnCases() {
    const int w = 800, h = 600, s = 400;
    const std::vector<std::vector<uint8_t>> large = {TextureDib(1024, 1024), TextureDib(16, 16)},
                                            middle = {TextureDib(512, 512), TextureDib(16, 16)},
                                            picture = {TextureDib(w, h)};
    // Record I's brush is the large one for even I, the small one for odd.
    const auto inTurn = [](int Side) -> TRecordPattern {
        const TPatternAt a = TextureAt(Side, Side), b = TextureAt(16, 16);
        return [=](int I, int X, int Y) { return I % 2 == 0 ? a(X, Y) : b(X, Y); };
    };
    // The picture's pattern laid from the origin record I set.
    const TRecordPattern moved = [=](int I, int X, int Y) {
        const auto [ox, oy] = SquareOrigin(w, h, I);
        return TextureColour(((X - ox) % w + w) % w, ((Y - oy) % h + h) % h);
    };
    return {
        {"200 EMR_RECTANGLE of 40-pixel squares with brushes of a 1024 x 1024 and a 16 x 16 24-bit bitmap "
         "selected in turn",
         PatternSquares(w, h, large, 200, EMR_RECTANGLE), nullptr, SquaresOf(200, inTurn(1024)), 6, 16, 24},
        {"500 such EMR_RECTANGLE", PatternSquares(w, h, large, 500, EMR_RECTANGLE), nullptr,
         SquaresOf(500, inTurn(1024)), 12, 16, 32},
        {"500 such EMR_RECTANGLE with a 512 x 512 bitmap for the large one",
         PatternSquares(w, h, middle, 500, EMR_RECTANGLE), nullptr, SquaresOf(500, inTurn(512)), 12, 8, 24},
        {"200 EMR_FILLRGN of the squares with the 1024 x 1024 and 16 x 16 brushes in turn",
         PatternSquares(w, h, large, 200, EMR_FILLRGN), nullptr, SquaresOf(200, inTurn(1024)), 6, 16, 24},
        {"500 such EMR_FILLRGN", PatternSquares(w, h, large, 500, EMR_FILLRGN), nullptr,
         SquaresOf(500, inTurn(1024)), 12, 16, 32},
        {"200 EMR_FILLRGN of the squares with a brush of an 800 x 600 24-bit bitmap, its origin moved before "
         "each",
         PatternSquares(w, h, picture, 200, EMR_FILLRGN, true), nullptr, SquaresOf(200, moved), 8, 12, 24},
        {"200 EMR_RECTANGLE of the squares with the brush selected, its origin moved before each",
         PatternSquares(w, h, picture, 200, EMR_RECTANGLE, true), nullptr, SquaresOf(200, moved), 8, 12, 24},
        // Each rectangle decodes a row of its brush's pattern (8192 pixels), which the picture's budget
        // pays for a few thousand times: the top row is drawn by the first few hundred.
        {"20,000 EMR_RECTANGLE of a pixel with two brushes of RLE bitmaps claiming 8192 x 8192 pixels "
         "selected in turn",
         RleBrushPixels(s, 2, 20000, true), Gdi::WorkSpentReason,
         [=](TBitmap& B) { return TopRowBlack(B, s); }, 512, 8, 512},
    };
}

// In a process of this program started afresh for the test, under a memory cap: the processor-time cap
// is only a far guard against a drawing that never ends.
TEST(MetafileRegionWork, RegionsCostWhatThePictureBounds) {
    PX_EXPECT_IN_FRESH_PROCESS(256 * Pxlimits::MB, Pxlimits::CpuGuardSeconds,
                               [] { return Mfwork::CheckCases(Cases()); });
}

TEST(MetafileRegionWork, RegionsFilledWithALargePatternCostWhatThePictureBounds) {
    PX_EXPECT_IN_FRESH_PROCESS(256 * Pxlimits::MB, Pxlimits::CpuGuardSeconds,
                               [] { return Mfwork::CheckCases(BrushCases()); });
}

TEST(MetafileRegionWork, ShapesAndRegionsWithPatternBrushesInTurnCostWhatThePictureBounds) {
    PX_EXPECT_IN_FRESH_PROCESS(256 * Pxlimits::MB, Pxlimits::CpuGuardSeconds,
                               [] { return Mfwork::CheckCases(TurnCases()); });
}

// ---- Region records fill with their brush's pattern --------------------------------------------------

// A square of the picture a record fills (or frames, Frame pixels wide) with a pattern, in the order the
// records draw them.
struct TPainted {
    int X, Y, Side, Frame;
    TPatternAt Pattern;
};

// Whether the picture shows each square's pattern where the last record drawing there put it, and white
// elsewhere; the first pixel that is not so in Where.
bool Shows(TBitmap& B, const std::vector<TPainted>& Squares, std::string& Where) {
    for (int y = 0; y < B.GetHeight(); ++y)
        for (int x = 0; x < B.GetWidth(); ++x) {
            uint32_t want = 0xFFFFFF;
            for (const TPainted& q : Squares) {
                const int edge = std::min({x - q.X, y - q.Y, q.X + q.Side - 1 - x, q.Y + q.Side - 1 - y});
                if (edge >= 0 && (q.Frame == 0 || edge < q.Frame)) want = q.Pattern(x, y);
            }
            if (Rgb(B, x, y) != want) {
                Where = std::to_string(x) + ", " + std::to_string(y);
                return false;
            }
        }
    return true;
}

// EMR_FILLRGN, EMR_PAINTRGN and EMR_FRAMERGN lay their brush's pattern from the brush origin as a
// rectangle does, whether the brush is the one selected, the one a region record used before, or one of
// them used between by the other kind of record; a brush deleted and made again at the same handle shows
// its new pattern; a region reaching past the picture shows the pattern where it is drawn. Patterns
// smaller and larger than the picture, run-length coded and not.
TEST(MetafileRegionWork, RegionRecordsFillWithTheirBrushPattern) {
    constexpr uint32_t EMR_SETBRUSHORGEX = 13, EMR_SELECTOBJECT = 37, EMR_DELETEOBJECT = 40,
                       EMR_CREATEDIBPATTERNBRUSHPT = 94, WhiteBrush = 0x80000000u;
    struct TPatternCase {
        int OX, OY;
        // The brushes' patterns: run-length coded bands (Run > 0) or a 24-bit texture, each W x H.
        struct {
            int W, H, Run;
        } A, B, D;
    };
    const TPatternCase cases[] = {
        {0, 0, {41, 29, 5}, {300, 200, 0}, {23, 17, 0}},
        {17, -5, {300, 200, 0}, {41, 29, 5}, {300, 200, 9}},
        {-123, 77, {300, 200, 7}, {41, 29, 0}, {90, 70, 3}},
    };
    const int w = 90, h = 70;
    // The squares the records draw, left to right along two rows, and a band reaching past the picture's
    // right and bottom edges.
    const auto square = [](int K) { return std::array<int, 3>{2 + K % 5 * 18, 3 + K / 5 * 26, 16}; };
    for (const TPatternCase& c : cases) {
        const auto dib = [](const auto& P) {
            return P.Run > 0 ? BandRleDib(P.W, P.H, P.Run) : TextureDib(P.W, P.H);
        };
        const auto at = [&](const auto& P) {
            return P.Run > 0 ? BandAt(P.W, P.H, P.Run, c.OX, c.OY) : TextureAt(P.W, P.H, c.OX, c.OY);
        };
        const TPatternAt a = at(c.A), b = at(c.B), d = at(c.D);
        TEmfBuilder e(w, h);
        e.Ints(EMR_SETBRUSHORGEX, {c.OX, c.OY});
        const uint32_t brushA = e.DibPatternBrush(dib(c.A)), brushB = e.DibPatternBrush(dib(c.B));
        std::vector<TPainted> painted;
        const auto region = [&](uint32_t Type, int K, uint32_t Brush, const TPatternAt& Shows,
                                int Frame = 0) {
            const auto [x, y, side] = square(K);
            const TBytes data = e.RegionData({{x, y, x + side, y + side}});
            TBytes p;
            p.I32(x).I32(y).I32(x + side).I32(y + side).U32(uint32_t(data.B.size()));
            if (Type != EMR_PAINTRGN) p.U32(Brush);
            if (Type == EMR_FRAMERGN) p.I32(Frame).I32(Frame);
            e.Record(Type, p.Add(data.B).B);
            painted.push_back({x, y, side, Frame, Shows});
        };
        const auto rectangle = [&](int K, const TPatternAt& Shows) {
            const auto [x, y, side] = square(K);
            e.Ints(EMR_RECTANGLE, {x, y, x + side + 1, y + side + 1});
            painted.push_back({x, y, side, 0, Shows});
        };
        region(EMR_FILLRGN, 0, brushA, a);
        e.Select(brushB).Select(NullPen);
        rectangle(1, b);
        region(EMR_FILLRGN, 2, brushA, a);
        region(EMR_PAINTRGN, 3, 0, b);
        region(EMR_FRAMERGN, 4, brushA, a, 3);
        e.Select(brushA);
        rectangle(5, a);
        region(EMR_FILLRGN, 6, brushA, a);
        region(EMR_FILLRGN, 7, brushB, b);
        // Brush B deleted and made again at its handle with the third pattern.
        e.Ints(EMR_SELECTOBJECT, {int32_t(WhiteBrush)}).Ints(EMR_DELETEOBJECT, {int32_t(brushB)});
        const std::vector<uint8_t> third = dib(c.D);
        const uint32_t info = Mftest::DibInfoBytes(third);
        TBytes again;
        again.U32(brushB).U32(0).U32(8 + 24).U32(info).U32(8 + 24 + info).U32(uint32_t(third.size() - info));
        e.Record(EMR_CREATEDIBPATTERNBRUSHPT, again.Add(third).B);
        region(EMR_FILLRGN, 8, brushB, d);
        e.FillRegion({{60, 60, w + 10, h + 10}}, brushA);
        painted.push_back({60, 60, 40, 0, a});
        TBitmap picture;
        const Mfwork::TDrawn drawn = Mfwork::Draw(e.Bytes(), picture);
        ASSERT_FALSE(drawn.Stopped) << drawn.Reason;
        std::string where;
        EXPECT_TRUE(Shows(picture, painted, where))
            << "brush origin " << c.OX << ", " << c.OY << ": first wrong at " << where;
    }
}

// Shapes fill with their brush's pattern from the brush origin, each reading its pattern only where its
// fill lies inside the clip: ellipses, rectangles, rounded rectangles, chords, pies and polygons, drawn
// upright and turned, with and without an outline, cut by a clip and reaching past the picture's edges,
// with patterns larger than the picture, larger than the shapes and smaller, coded and not, selected in
// turn, the origin moved between them. The picture is drawn a second time with a solid brush of a colour
// of its own for each shape in place of its pattern brush: where that picture shows a shape's colour, the
// first shows the shape's pattern, its outline where it shows the outline, and white where it is white.
TEST(MetafileRegionWork, ShapesFillWithTheirBrushPattern) {
    constexpr uint32_t EMR_INTERSECTCLIPRECT = 30, EMR_SAVEDC = 33, EMR_RESTOREDC = 34,
                       EMR_SETWORLDTRANSFORM = 35, EMR_MODIFYWORLDTRANSFORM = 36, EMR_ELLIPSE = 42,
                       EMR_ROUNDRECT = 44, EMR_CHORD = 46, EMR_PIE = 47, EMR_POLYGON16 = 86,
                       EMR_SETBRUSHORGEX = 13;
    struct TPatternOf {
        int W, H, Run; // run-length coded bands (Run > 0) or a 24-bit texture, W x H
    };
    struct TShapesCase {
        int OX, OY, MovedX, MovedY;
        TPatternOf A, B, D;
    };
    const TShapesCase cases[] = {
        {0, 0, 7, 3, {300, 200, 0}, {23, 17, 0}, {150, 100, 9}},
        {17, -5, -40, 61, {300, 200, 7}, {41, 29, 0}, {90, 70, 0}},
        {-123, 77, 5, -9, {1024, 1024, 0}, {16, 16, 0}, {200, 150, 5}},
    };
    const int w = 160, h = 120;
    for (const TShapesCase& c : cases) {
        const std::array<TPatternOf, 3> patterns = {c.A, c.B, c.D};
        // The shapes: which pattern each fills with and the brush origin it is laid from.
        std::vector<std::pair<int, std::array<int, 2>>> shapes;
        const auto draw = [&](bool Solid) {
            shapes.clear();
            TEmfBuilder e(w, h);
            std::array<int, 2> origin = {c.OX, c.OY};
            e.Ints(EMR_SETBRUSHORGEX, {c.OX, c.OY});
            std::array<uint32_t, 3> brushes{};
            for (size_t i = 0; i < brushes.size(); ++i) {
                const TPatternOf& q = patterns[i];
                if (!Solid)
                    brushes[i] =
                        e.DibPatternBrush(q.Run > 0 ? BandRleDib(q.W, q.H, q.Run) : TextureDib(q.W, q.H));
            }
            const auto shape = [&](size_t Pattern, bool Outline) {
                // The solid picture's brush of this shape: a red of its own (COLORREF 0x00BBGGRR).
                const uint32_t brush = Solid ? e.Brush(0, uint32_t(shapes.size() + 1)) : brushes[Pattern];
                e.Select(brush).Select(Outline ? BlackPen : NullPen);
                shapes.push_back({int(Pattern), origin});
            };
            shape(0, false);
            e.Ints(EMR_ELLIPSE, {2, 2, 38, 36});
            shape(1, true);
            e.Ints(EMR_RECTANGLE, {42, 4, 78, 30});
            shape(0, false);
            e.Ints(EMR_ROUNDRECT, {82, 2, 118, 38, 12, 10});
            shape(2, false);
            e.Ints(EMR_ELLIPSE, {122, 2, 175, 38});
            origin = {c.MovedX, c.MovedY};
            e.Ints(EMR_SETBRUSHORGEX, {c.MovedX, c.MovedY});
            shape(0, true);
            e.Points(EMR_POLYGON16, {{3, 42}, {37, 50}, {12, 78}}, true);
            shape(2, false);
            e.Ints(EMR_CHORD, {42, 42, 78, 78, 78, 42, 42, 78});
            shape(0, false);
            e.Ints(EMR_PIE, {82, 42, 130, 90, 118, 42, 82, 60});
            shape(1, false);
            e.Points(EMR_POLYGON16, {{124, 44}, {158, 46}, {150, 78}, {130, 70}}, true);
            shape(0, false);
            e.Record(EMR_SAVEDC).Ints(EMR_INTERSECTCLIPRECT, {10, 86, 30, 116});
            e.Ints(EMR_ELLIPSE, {2, 82, 38, 118}).Ints(EMR_RESTOREDC, {-1});
            // Turned a sixth of a turn about the middle of its place: drawn as a polygon.
            shape(2, true);
            e.Xform(EMR_SETWORLDTRANSFORM, 0.5f, 0.866f, -0.866f, 0.5f, 60, 100);
            e.Ints(EMR_ELLIPSE, {-17, -9, 17, 9}).Xform(EMR_MODIFYWORLDTRANSFORM, 1, 0, 0, 1, 0, 0, 1);
            shape(0, false);
            e.Ints(EMR_RECTANGLE, {82, 84, 118, 140});
            shape(2, false);
            e.Ints(EMR_ROUNDRECT, {122, 84, 170, 118, 20, 20});
            return e.Bytes();
        };
        TBitmap solid, patterned;
        const Mfwork::TDrawn drawnSolid = Mfwork::Draw(draw(true), solid);
        const Mfwork::TDrawn drawn = Mfwork::Draw(draw(false), patterned);
        ASSERT_FALSE(drawnSolid.Stopped || drawn.Stopped) << drawnSolid.Reason << drawn.Reason;
        int wrong = 0;
        std::string where;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t s = Rgb(solid, x, y);
                uint32_t want = s;
                if (s != 0 && s != 0xFFFFFF) {
                    const size_t k = (s >> 16) - 1;
                    ASSERT_LT(k, shapes.size()) << x << ", " << y;
                    const TPatternOf& q = patterns[size_t(shapes[k].first)];
                    const auto [ox, oy] = shapes[k].second;
                    want =
                        q.Run > 0 ? BandAt(q.W, q.H, q.Run, ox, oy)(x, y) : TextureAt(q.W, q.H, ox, oy)(x, y);
                }
                if (Rgb(patterned, x, y) != want && wrong++ == 0)
                    where = std::to_string(x) + ", " + std::to_string(y);
            }
        EXPECT_EQ(wrong, 0) << "brush origin " << c.OX << ", " << c.OY << ": first wrong at " << where;
    }
}

// META_FILLREGION, META_PAINTREGION and META_FRAMEREGION do the same.
TEST(MetafileRegionWork, WmfRegionRecordsFillWithTheirBrushPattern) {
    constexpr uint16_t META_PAINTREGION = 0x012B, META_FILLREGION = 0x0228, META_FRAMEREGION = 0x0429;
    const int w = 90, h = 70;
    for (const bool rle : {true, false}) {
        const std::vector<uint8_t> first = rle ? BandRleDib(300, 200, 7) : TextureDib(300, 200),
                                   second = rle ? TextureDib(41, 29) : BandRleDib(41, 29, 5);
        const TPatternAt a = rle ? BandAt(300, 200, 7) : TextureAt(300, 200),
                         b = rle ? TextureAt(41, 29) : BandAt(41, 29, 5);
        Mftest::TWmfBuilder m(0, 0, w, h);
        const int pen = m.Pen(5, 0, 0), brushA = m.DibPatternBrush(first), brushB = m.DibPatternBrush(second);
        m.Select(pen);
        std::vector<TPainted> painted;
        const auto region = [&](uint16_t Function, int X, int Y, int Brush, const TPatternAt& Shows,
                                int Frame = 0) {
            const int r = m.Region({{X, Y, X + 16, Y + 16}});
            if (Function == META_PAINTREGION)
                m.Record(Function, {r});
            else if (Function == META_FILLREGION)
                m.Record(Function, {r, Brush});
            else
                m.Record(Function, {r, Brush, Frame, Frame});
            m.Delete(r);
            painted.push_back({X, Y, 16, Frame, Shows});
        };
        region(META_FILLREGION, 2, 3, brushA, a);
        m.Select(brushB);
        region(META_PAINTREGION, 20, 3, 0, b);
        region(META_FILLREGION, 38, 3, brushA, a);
        region(META_FRAMEREGION, 56, 3, brushA, a, 3);
        m.Rectangle(2, 30, 19, 47);
        painted.push_back({2, 30, 16, 0, b});
        region(META_FILLREGION, 20, 30, brushB, b);
        region(META_FILLREGION, 38, 30, brushA, a);
        TBitmap picture;
        const Mfwork::TDrawn drawn = Mfwork::Draw(m.Bytes(), picture);
        ASSERT_FALSE(drawn.Stopped) << drawn.Reason;
        std::string where;
        EXPECT_TRUE(Shows(picture, painted, where))
            << (rle ? "run-length coded first" : "24-bit first") << ": first wrong at " << where;
    }
}

} // namespace metafile_regionwork_test
