// Bitmaps inside records that claim far more pixels than their bytes hold, and glyphs of a hundred
// large font sizes, once took seconds and hundreds of megabytes to draw whatever the picture (a
// run-length coded DIB of 66 bytes of codes claiming 8192 x 8192 pixels was decoded whole for each
// record or fill that used it): they are drawn right, or stopped with the reason, at a cost in the
// drawing layer's steps and in bytes allocated that the picture bounds. And what is decoded of such a
// bitmap draws the pixels the whole bitmap would: stretched any way, clipped, averaged, or a pattern
// brush larger or smaller than the picture.
#include "platform/gui/gdiwork.h"
#include "platform/gui/metafile.h"
#include "platform/gui/testsupport.h"
#include "tests/imaging/core/pxlimits.h"
#include "tests/platform/gui/metafile_costcases.h"
#include "tests/platform/gui/metafile_worktable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace metafile_bitmapwork_test {

using Mftest::TBytes;
using Mftest::TEmfBuilder;

constexpr uint32_t EMR_SETBRUSHORGEX = 13, EMR_SETSTRETCHBLTMODE = 21, EMR_INTERSECTCLIPRECT = 30,
                   EMR_RECTANGLE = 43, EMR_STRETCHDIBITS = 81;
constexpr uint32_t NullPen = 0x80000008u, SrcCopy = 0x00CC0020u, Halftone = 4;

// The colours of the bitmaps' indexes 0, 1 and 2 (0x00RRGGBB).
constexpr uint32_t Colours[3] = {0x00FF00, 0xFF0000, 0x0000FF};

// A packed DIB of W x H pixels of 8 bits with the three colours, its bits Bits (biSizeImage given for
// BI_RLE8).
std::vector<uint8_t> Dib8(int W, int H, uint32_t Compression, const std::vector<uint8_t>& Bits) {
    TBytes b;
    b.U32(40).I32(W).I32(H).U16(1).U16(8).U32(Compression).U32(uint32_t(Bits.size())).I32(3780).I32(3780);
    b.U32(3).U32(0);
    for (uint32_t c : Colours)
        b.U8(c).U8(c >> 8).U8(c >> 16).U8(0);
    return b.Add(Bits).B;
}

// A W x H picture of Index(x, y) (y from the top) as an uncompressed DIB of 8 bits and as RLE8 codes of
// runs, absolute runs (for stretches of four or more pixels that differ) and deltas (for rows of index
// 0, which the codes leave unset).
std::vector<uint8_t> PlainDib(int W, int H, const std::function<int(int, int)>& Index) {
    const int stride = (W + 3) / 4 * 4;
    std::vector<uint8_t> bits;
    for (int y = H - 1; y >= 0; --y)
        for (int x = 0; x < stride; ++x)
            bits.push_back(uint8_t(x < W ? Index(x, y) : 0));
    return Dib8(W, H, 0, bits);
}

std::vector<uint8_t> CodedDib(int W, int H, const std::function<int(int, int)>& Index) {
    TBytes c;
    int skipped = 0;
    for (int y = H - 1; y >= 0; --y) {
        bool blank = true;
        for (int x = 0; x < W; ++x)
            blank = blank && Index(x, y) == 0;
        if (blank) {
            ++skipped;
            continue;
        }
        for (; skipped > 0; skipped -= std::min(skipped, 255))
            c.U8(0).U8(2).U8(0).U8(uint32_t(std::min(skipped, 255)));
        for (int x = 0; x < W;) {
            int n = 1;
            while (x + n < W && n < 255 && Index(x + n, y) == Index(x, y))
                ++n;
            if (n >= 3 || W - x < 4) {
                c.U8(uint32_t(n)).U8(uint32_t(Index(x, y)));
                x += n;
                continue;
            }
            // Four pixels or more as they are, padded to a word.
            int m = 4;
            while (x + m < W && m < 16 && Index(x + m, y) != Index(x + m - 1, y))
                ++m;
            c.U8(0).U8(uint32_t(m));
            for (int k = 0; k < m; ++k)
                c.U8(uint32_t(Index(x + k, y)));
            c.Pad(2);
            x += m;
        }
        c.U8(0).U8(0);
    }
    c.U8(0).U8(1);
    return Dib8(W, H, 1, c.B);
}

TColor At(TBitmap& B, int X, int Y) {
    return B.GetCanvas()->GetPixel(X, Y);
}

// The colour TColor of index I of the bitmaps' colours.
TColor ColourOf(int I) {
    const uint32_t c = Colours[I];
    return TColor((c >> 16 & 0xFF) | (c & 0xFF00) | (c & 0xFF) << 16);
}

// Whether the first Count pixels of the top row are black (what the middle of the cases' RLE bitmap is)
// and the next one is white.
bool TopRowPixels(TBitmap& B, int Count) {
    for (int x = 0; x < Count; ++x)
        if (At(B, x, 0) != clBlack) return false;
    return At(B, Count, 0) == clWhite;
}

// Whether any pixel of the picture's top left Side x Side is black (a letter drawn).
bool AnyBlack(TBitmap& B, int Side) {
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x)
            if (At(B, x, y) == clBlack) return true;
    return false;
}

std::vector<Mfwork::TCase> Cases() {
    using namespace Mfcost;
    const int s = 400;
    // The pattern's top rows, which the picture shows, are black (index 0).
    const auto pattern = [=](TBitmap& B) {
        return At(B, 0, 0) == clBlack && At(B, s / 2, s / 3) == clBlack && At(B, s - 1, s - 1) == clBlack;
    };
    std::vector<Mfwork::TCase> cases = {
        // The fills decode the part of the pattern the picture shows once: its rows (8192 pixels wide
        // each) and a tile of the picture's size.
        {"a pattern brush of a run-length DIB claiming 8192 x 8192 pixels, then a fill of the picture",
         RleBrushFills(s, 1), nullptr, pattern, 40, 8, 8},
        {"the same brush, then 10 fills of the picture", RleBrushFills(s, 10), nullptr, pattern, 10 * 8, 8,
         8},
        {"100 EMR_STRETCHDIBITS of a run-length DIB claiming 8192 x 8192 pixels onto a pixel each",
         RleStretches(s, 100, TStretch::DibBits), nullptr, [](TBitmap& B) { return TopRowPixels(B, 100); },
         16, 1, 8},
        // Averaging reads every pixel of the bitmap: the picture's budget pays for a few of them.
        {"10 EMR_STRETCHDIBITS of such a DIB onto a pixel each, averaged (HALFTONE)",
         RleStretches(s, 10, TStretch::DibBits, true), Gdi::WorkSpentReason,
         [](TBitmap& B) { return At(B, 9, 0) == clWhite; }, 1024, 1, 1},
        // Letters about 950 pixels tall, each charged for its image before it is made, the images made
        // one after another in the same memory.
        {"five letters in each of a hundred font sizes from 950 pixels", LetterSizes(s, 950, 100, 5),
         Gdi::WorkSpentReason, [=](TBitmap& B) { return AnyBlack(B, s); }, 1024, 80, 192},
    };
    const std::pair<TStretch, const char*> kinds[] = {
        {TStretch::DibBits, "10 EMR_STRETCHDIBITS"},
        {TStretch::Blt, "10 EMR_STRETCHBLT"},
        {TStretch::WmfDibStretchBlt, "10 META_DIBSTRETCHBLT"},
        {TStretch::WmfStretchDib, "10 META_STRETCHDIB"},
    };
    for (const auto& [kind, name] : kinds)
        cases.push_back({name, RleStretches(s, 10, kind), nullptr,
                         [](TBitmap& B) { return TopRowPixels(B, 10); }, 4, 1, 1});
    return cases;
}

// In a process of this program started afresh for the test, under a memory cap (what the drawings
// once took is hundreds of megabytes): the processor-time cap is only a far guard against a drawing
// that never ends.
TEST(MetafileBitmapWork, BitmapsAndGlyphsCostWhatThePictureBounds) {
    PX_EXPECT_IN_FRESH_PROCESS(256 * Pxlimits::MB, Pxlimits::CpuGuardSeconds,
                               [] { return Mfwork::CheckCases(Cases()); });
}

// ---- What is decoded draws what the whole bitmap would ---------------------------------------------

// A picture of stripes, steps and single pixels of the three indexes, with blank rows.
int Index(int X, int Y) {
    if (Y % 7 == 3) return 0;
    if (Y % 5 == 1) return (X / 3 + Y) % 3;
    return X < Y ? 1 : (X * X + Y) % 11 == 0 ? 2 : 0;
}

// Whether two pictures are equal pixel for pixel (the first that differs, when not, in Where).
bool Same(TBitmap& A, TBitmap& B, std::string& Where) {
    for (int y = 0; y < A.GetHeight(); ++y)
        for (int x = 0; x < A.GetWidth(); ++x)
            if (At(A, x, y) != At(B, x, y)) {
                Where = std::to_string(x) + ", " + std::to_string(y);
                return false;
            }
    return true;
}

// The same bitmap stretched by EMR_STRETCHDIBITS run-length coded and uncompressed, onto a picture of
// 90 x 70 pixels: mirrored, enlarged, shrunk, cut by the picture and by a clip, sampled and averaged.
TEST(MetafileBitmapWork, RunLengthBitmapsStretchAsUncompressedOnes) {
    const int w = 41, h = 29;
    struct TStretchCase {
        int X, Y, W, H, SX, SY, SW, SH;
        bool Average, Clip;
    };
    const TStretchCase cases[] = {
        {5, 5, 41, 29, 0, 0, 41, 29, false, false},       {0, 0, 90, 70, 0, 0, 41, 29, false, false},
        {10, 3, 17, 11, 0, 0, 41, 29, false, false},      {10, 3, 17, 11, 0, 0, 41, 29, true, false},
        {80, 60, -70, -55, 3, 2, 30, 20, false, true},    {80, 60, -70, -55, 3, 2, 30, 20, true, true},
        {-30, -20, 200, 150, 5, 4, 20, 15, false, false}, {60, 5, -23, 60, 0, 0, 41, 29, true, true},
        {2, 2, 80, 9, 1, 1, 39, 27, true, false},         {7, 1, 33, 66, 40, 28, -40, -28, false, true},
    };
    const std::vector<uint8_t> coded = CodedDib(w, h, Index), plain = PlainDib(w, h, Index);
    for (const TStretchCase& c : cases) {
        TBitmap pictures[2];
        for (int k = 0; k < 2; ++k) {
            TEmfBuilder b(90, 70);
            if (c.Average) b.Ints(EMR_SETSTRETCHBLTMODE, {int32_t(Halftone)});
            if (c.Clip) b.Ints(EMR_INTERSECTCLIPRECT, {12, 9, 71, 53});
            // The record's source rectangle, from the top row of the bitmap.
            TBytes p;
            const std::vector<uint8_t>& dib = k == 0 ? coded : plain;
            const uint32_t info = Mftest::DibInfoBytes(dib), fixed = 8 + 72;
            p.I32(0).I32(0).I32(90).I32(70);
            p.I32(c.X).I32(c.Y).I32(c.SX).I32(c.SY).I32(c.SW).I32(c.SH);
            p.U32(fixed).U32(info).U32(fixed + info).U32(uint32_t(dib.size() - info)).U32(0).U32(SrcCopy);
            p.I32(c.W).I32(c.H).Add(dib);
            b.Record(EMR_STRETCHDIBITS, p.B);
            const Mfwork::TDrawn d = Mfwork::Draw(b.Bytes(), pictures[k]);
            ASSERT_FALSE(d.Stopped) << d.Reason;
        }
        std::string where;
        EXPECT_TRUE(Same(pictures[0], pictures[1], where))
            << "stretch " << c.X << ", " << c.Y << ", " << c.W << ", " << c.H << " from " << c.SX << ", "
            << c.SY << ", " << c.SW << ", " << c.SH << (c.Average ? " averaged" : "")
            << (c.Clip ? " clipped" : "") << ": first differs at " << where;
    }
}

// A pattern brush, run-length coded or not, larger than the picture and smaller, from brush origins
// anywhere: every pixel of a fill takes the pattern's pixel at its place from the origin.
TEST(MetafileBitmapWork, PatternBrushesShowTheirPatternWhereverTheyAreCut) {
    struct TPatternCase {
        int W, H, OriginX, OriginY;
    };
    const TPatternCase cases[] = {{41, 29, 0, 0},       {41, 29, 17, -5},   {300, 200, 0, 0},
                                  {300, 200, -123, 77}, {300, 20, 1000, 3}, {30, 250, 7, -1000}};
    const int side = 90, high = 70;
    for (const TPatternCase& c : cases)
        for (const bool rle : {true, false}) {
            TEmfBuilder b(side, high);
            b.Ints(EMR_SETBRUSHORGEX, {c.OriginX, c.OriginY});
            b.Select(NullPen).Select(
                b.DibPatternBrush(rle ? CodedDib(c.W, c.H, Index) : PlainDib(c.W, c.H, Index)));
            b.Ints(EMR_RECTANGLE, {0, 0, side + 1, high + 1});
            TBitmap picture;
            const Mfwork::TDrawn d = Mfwork::Draw(b.Bytes(), picture);
            ASSERT_FALSE(d.Stopped) << d.Reason;
            int wrong = 0;
            for (int y = 0; y < high; ++y)
                for (int x = 0; x < side; ++x) {
                    const int px = ((x - c.OriginX) % c.W + c.W) % c.W,
                              py = ((y - c.OriginY) % c.H + c.H) % c.H;
                    wrong += At(picture, x, y) != ColourOf(Index(px, py));
                }
            EXPECT_EQ(wrong, 0) << "a pattern of " << c.W << " x " << c.H << (rle ? " run-length coded" : "")
                                << " from " << c.OriginX << ", " << c.OriginY;
        }
}

} // namespace metafile_bitmapwork_test
