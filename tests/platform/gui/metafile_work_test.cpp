// What drawing a metafile costs, counted in the drawing layer's pixel steps (the same on every machine
// and every run) against the pixels the picture has: a fill costs about one pass over the pixels it
// covers, whatever its brush, raster operation or shape; a curve or a huge letter costs what lands on
// the picture; a poly-polygon costs its rows and edges once. Each file is a few kilobytes, as the
// files that once held a conversion for seconds to a minute were.
#include "platform/gui/gdiwork.h"
#include "platform/gui/metafile.h"
#include "platform/gui/testsupport.h"
#include "tests/platform/gui/metafile_builder.h"
#include "tests/platform/gui/metafile_paper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace metafile_work_test {

using namespace Mftest;

constexpr int Side = 320;
constexpr uint64_t Area = uint64_t(Side) * Side;

constexpr uint32_t EMR_POLYPOLYGON = 8, EMR_SETBKMODE = 18, EMR_SETROP2 = 20, EMR_ELLIPSE = 42,
                   EMR_RECTANGLE = 43, EMR_ARC = 45, EMR_BITBLT = 76;
constexpr uint32_t NullPen = 0x80000008u, BlackPen = 0x80000007u;
constexpr int TRANSPARENT = 1, R2_XORPEN = 7, HS_DIAGCROSS = 5, BS_HATCHED = 2;
constexpr uint32_t PATINVERT = 0x005A0049u;

// A picture of Side x Side pixels with a one-pixel black pen and a red brush selected.
TEmfBuilder Picture() {
    TEmfBuilder b(Side, Side);
    b.Select(BlackPen).Select(b.Brush(0, 0x0000FF));
    return b;
}

// A block transfer without a source: the brush combined with the picture by Rop over X, Y, W, H.
void PatBlt(TEmfBuilder& B, int X, int Y, int W, int H, uint32_t Rop) {
    TBytes p;
    p.I32(X).I32(Y).I32(X + W).I32(Y + H).I32(X).I32(Y).I32(W).I32(H).U32(Rop).I32(0).I32(0);
    p.F32(1).F32(0).F32(0).F32(1).F32(0).F32(0).U32(0).U32(0);
    p.U32(0).U32(0).U32(0).U32(0);
    B.Record(EMR_BITBLT, p.B);
}

struct TDrawn {
    Gdi::TDrawWork Work;
    TBitmap Picture;
};

// Draws a metafile over a white Side x Side picture and counts the work of the drawing.
void Draw(const std::vector<uint8_t>& Bytes, TDrawn& Out) {
    TMetafile m;
    m.LoadFromBytes(Bytes.data(), Bytes.size());
    Mfpaper::Paper(Out.Picture, Side, Side);
    const Gdi::TDrawWork before = Gdi::DrawWork();
    Out.Picture.GetCanvas()->StretchDraw(TRect{0, 0, Side, Side}, &m);
    Out.Work.PixelSteps = Gdi::DrawWork().PixelSteps - before.PixelSteps;
    Out.Work.GlyphPixels = Gdi::DrawWork().GlyphPixels - before.GlyphPixels;
}

TColor At(TBitmap& B, int X, int Y) {
    return B.GetCanvas()->GetPixel(X, Y);
}

struct TCase {
    const char* What;
    int Shapes;
    std::function<void(TEmfBuilder&, int)> Shape;
    // The most pixel steps one shape may take: about the pixels it covers, plus its rows and edges.
    uint64_t StepsPerShape;
    uint64_t GlyphPixels;
    std::function<bool(TBitmap&)> Drawn;
};

bool Red(TBitmap& B, int X, int Y) {
    return At(B, X, Y) == clRed;
}

const std::vector<TCase>& Cases() {
    static const std::vector<TCase> cases = {
        {"a hundred ellipses filling the picture", 100,
         [](TEmfBuilder& B, int) {
             B.Ints(EMR_ELLIPSE, {0, 0, Side, Side});
         },
         Area + 16 * Side, 0,
         [](TBitmap& B) { return Red(B, Side / 2, Side / 2) && At(B, 2, 2) == clWhite; }},
        {"a thousand ellipses filling the picture", 1000,
         [](TEmfBuilder& B, int) {
             B.Ints(EMR_ELLIPSE, {0, 0, Side, Side});
         },
         Area + 16 * Side, 0,
         [](TBitmap& B) { return Red(B, Side / 2, Side / 2) && At(B, 2, 2) == clWhite; }},
        {"ellipses with a pen twenty pixels wide", 100,
         [](TEmfBuilder& B, int I) {
             if (I == 0) B.Select(B.WidePen(20, 0x00FF00));
             B.Ints(EMR_ELLIPSE, {10, 10, Side - 10, Side - 10});
         },
         Area + 64 * Side, 0,
         [](TBitmap& B) { return Red(B, Side / 2, Side / 2) && At(B, Side / 2, 12) == clLime; }},
        {"hatched rectangles on a transparent background", 101,
         [](TEmfBuilder& B, int I) {
             if (I == 0)
                 B.Ints(EMR_SETBKMODE, {TRANSPARENT})
                     .Select(NullPen)
                     .Select(B.Brush(BS_HATCHED, 0, HS_DIAGCROSS));
             B.Ints(EMR_RECTANGLE, {0, 0, Side + 1, Side + 1});
         },
         Area + 4 * Side, 0, [](TBitmap& B) { return At(B, 8, 8) == clBlack && At(B, 8, 9) == clWhite; }},
        {"hatched rectangles on an opaque background", 101,
         [](TEmfBuilder& B, int I) {
             if (I == 0) B.Select(NullPen).Select(B.Brush(BS_HATCHED, 0, HS_DIAGCROSS));
             B.Ints(EMR_RECTANGLE, {0, 0, Side + 1, Side + 1});
         },
         Area + 4 * Side, 0, [](TBitmap& B) { return At(B, 8, 8) == clBlack && At(B, 8, 9) == clWhite; }},
        {"rectangles filled with an exclusive-or pen", 101,
         [](TEmfBuilder& B, int I) {
             if (I == 0) B.Ints(EMR_SETROP2, {R2_XORPEN}).Select(NullPen);
             B.Ints(EMR_RECTANGLE, {0, 0, Side + 1, Side + 1});
         },
         Area + 4 * Side, 0, [](TBitmap& B) { return At(B, Side / 2, Side / 2) == clAqua; }},
        {"pattern inversions over the picture", 101,
         [](TEmfBuilder& B, int) { PatBlt(B, 0, 0, Side, Side, PATINVERT); }, Area + 4 * Side, 0,
         [](TBitmap& B) { return At(B, Side / 2, Side / 2) == clAqua; }},
        {"arcs of radius 2^30 across the picture", 1000,
         [](TEmfBuilder& B, int I) {
             // The lowest point of a circle of radius 2^30 - 1, on the picture's middle column.
             constexpr int R = (1 << 30) - 1;
             const int bottom = Side / 2 + I % 100, cx = Side / 2;
             B.Ints(EMR_ARC,
                    {cx - R, bottom - 2 * R, cx + R, bottom, cx - R, bottom - R, cx + R, bottom - R});
         },
         Area / 16 + 16 * Side, 0, [](TBitmap& B) { return At(B, Side / 2, Side / 2) == clBlack; }},
        // The thin triangles reach across the picture and cross one another.
        {"one poly-polygon of two thousand thin triangles", 1,
         [](TEmfBuilder& B, int) {
             std::vector<std::vector<std::pair<int, int>>> triangles;
             for (int i = 0; i < 2000; ++i) {
                 const int x = i * 7 % Side;
                 triangles.push_back({{x, 0}, {x + 3, 0}, {Side - x, Side}});
             }
             B.Select(NullPen).PolyPoly(EMR_POLYPOLYGON, triangles, false);
         },
         // Every row holds all 4000 edges, in the order of their crossings (a sort at most).
         uint64_t(Side) * 4000 * 16 + 2 * Area, 0,
         [](TBitmap& B) {
             int red = 0;
             for (int y = 0; y < Side; y += 3)
                 for (int x = 0; x < Side; x += 3)
                     red += Red(B, x, y);
             return red > Side * Side / 90;
         }},
    };
    return cases;
}

TEST(MetafileWork, FillsCostAboutThePixelsTheyCover) {
    for (const TCase& c : Cases()) {
        TEmfBuilder b = Picture();
        for (int i = 0; i < c.Shapes; ++i)
            c.Shape(b, i);
        TDrawn d;
        Draw(b.Bytes(), d);
        EXPECT_TRUE(c.Drawn(d.Picture)) << c.What << ": drawn right";
        EXPECT_LE(d.Work.PixelSteps, c.StepsPerShape * uint64_t(c.Shapes) + 8 * Area)
            << c.What << ": " << double(d.Work.PixelSteps) / double(c.Shapes) / double(Area)
            << " steps a shape for each pixel of the picture";
    }
}

// Fifty different letters in a font 1250 pixels tall, laid 5 pixels apart so that all of them land on
// the picture: each costs what shows of it, where a letter of that size was once rendered whole (its
// image with a pad as tall as the font on every side, about 12 million pixels) and kept.
TEST(MetafileWork, HugeLettersCostWhatLandsOnThePicture) {
    TEmfBuilder b = Picture();
    std::u16string text;
    for (char16_t c = u'A'; c < u'A' + 25; ++c)
        text += c;
    for (char16_t c = u'a'; c < u'a' + 25; ++c)
        text += c;
    b.Select(b.Font(-1250, 400, u"Arial")).TextW(-300, -700, text, 0, std::vector<int32_t>(text.size(), 5));
    TDrawn d;
    Draw(b.Bytes(), d);
    bool ink = false;
    for (int y = 0; y < Side && !ink; y += 5)
        for (int x = 0; x < Side && !ink; x += 5)
            ink = At(d.Picture, x, y) == clBlack;
    EXPECT_TRUE(ink) << "the letters' ink on the picture";
    EXPECT_LE(d.Work.GlyphPixels, 50 * Area)
        << double(d.Work.GlyphPixels) / double(Area) << " pictures of glyph pixels";
}

// A file that asks for more work than its picture may take (a thousand rectangles over the whole
// picture, red and blue by turns) is drawn until it has spent its budget, and stops there, inside the
// rectangle that spent it: the picture keeps what was drawn (that rectangle's top rows, the one before
// below them), and the metafile says that it stopped, why, and how far it went.
TEST(MetafileWork, APictureStopsAtItsBudgetKeepingWhatItDrew) {
    TEmfBuilder b(Side, Side);
    const uint32_t red = b.Brush(0, 0x0000FF), blue = b.Brush(0, 0xFF0000);
    b.Select(NullPen);
    constexpr int Rectangles = 1000;
    for (int i = 0; i < Rectangles; ++i)
        b.Select(i % 2 ? blue : red).Ints(EMR_RECTANGLE, {0, 0, Side + 1, Side + 1});
    const std::vector<uint8_t> bytes = b.Bytes();
    TMetafile m;
    m.LoadFromBytes(bytes.data(), bytes.size());
    TDrawn d;
    Draw(bytes, d);
    // Drawn again through the same object, for its account of the drawing.
    d.Picture.GetCanvas()->StretchDraw(TRect{0, 0, Side, Side}, &m);
    ASSERT_TRUE(m.GetDrawStopped());
    EXPECT_EQ(m.GetDrawStopReason(), Gdi::WorkSpentReason);
    const uint64_t budget = std::max(Metafile::MinDrawWork, Area * Metafile::DrawWorkPerPixel);
    EXPECT_LE(d.Work.PixelSteps, budget + 2 * Side) << "at most a row past the budget";
    EXPECT_GE(d.Work.PixelSteps, budget);
    // Records: the header, two brushes, the pen, then a selection and a rectangle for each, the one
    // that stopped included.
    const int records = int(m.GetRecordsDrawn());
    ASSERT_GT(records, 6);
    EXPECT_LT(records, 4 + 2 * Rectangles);
    const int last = (records - 1 - 5) / 2;
    const TColor colour = last % 2 ? clBlue : clRed, before = last % 2 ? clRed : clBlue;
    EXPECT_EQ(At(d.Picture, Side / 2, 0), colour) << "the top of the last rectangle drawn, " << last;
    EXPECT_EQ(At(d.Picture, Side / 2, Side - 1), before) << "the one before below it";
    int changes = 0;
    for (int y = 1; y < Side; ++y)
        changes += At(d.Picture, Side / 2, y) != At(d.Picture, Side / 2, y - 1);
    EXPECT_EQ(changes, 1) << "one row where the drawing stopped";
    // A whole drawing says so.
    TEmfBuilder small(Side, Side);
    small.Select(small.Brush(0, 0x0000FF)).Ints(EMR_RECTANGLE, {0, 0, Side, Side});
    const std::vector<uint8_t> few = small.Bytes();
    m.LoadFromBytes(few.data(), few.size());
    d.Picture.GetCanvas()->StretchDraw(TRect{0, 0, Side, Side}, &m);
    EXPECT_FALSE(m.GetDrawStopped());
    EXPECT_EQ(m.GetRecordsDrawn(), 4u) << "the header, the brush, its selection and the rectangle";
}

} // namespace metafile_work_test
