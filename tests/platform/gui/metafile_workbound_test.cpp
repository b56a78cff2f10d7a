// Drawing a metafile costs what lands on the picture: shapes, lines and dash patterns that reach far
// beyond the target (coordinates near the ends of 32 bits, a one-unit shape under a huge viewport, a
// clip path of a very tall polygon, two hundred huge letters, letters of the largest size level and
// turned) draw the part that shows, correctly, at a cost bounded by the picture and within a memory
// cap. The pictures are smaller than the 2800 pixels a metafile is imported at, to keep the test quick:
// what the shapes cost beyond the picture does not depend on its size.
#include "platform/gui/gdiwork.h"
#include "platform/gui/metafile.h"
#include "platform/gui/testsupport.h"
#include "tests/imaging/core/pxlimits.h"
#include "tests/platform/gui/metafile_builder.h"
#include "tests/platform/gui/metafile_paper.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace metafile_workbound_test {

using namespace Mftest;

constexpr int Side = 700;
// EMF record types and stock objects used here.
constexpr uint32_t EMR_POLYGON = 3, EMR_SETWINDOWEXTEX = 9, EMR_SETVIEWPORTEXTEX = 11,
                   EMR_SETVIEWPORTORGEX = 12, EMR_SETMAPMODE = 17, EMR_MOVETOEX = 27, EMR_ELLIPSE = 42,
                   EMR_RECTANGLE = 43, EMR_LINETO = 54, EMR_BEGINPATH = 59, EMR_ENDPATH = 60,
                   EMR_SELECTCLIPPATH = 67;
constexpr uint32_t BlackPen = 0x80000007u;
constexpr uint32_t PS_DOT = 2;

// A picture of Side x Side pixels (the reference device's pixels) with a red brush and a black
// one-pixel pen selected.
TEmfBuilder Picture() {
    TEmfBuilder b(Side, Side);
    b.Select(BlackPen).Select(b.Brush(0, 0x0000FF));
    return b;
}

struct TCase {
    const char* What;
    std::function<void(TEmfBuilder&)> Records;
    // Checks the drawn picture; true when it is right.
    std::function<bool(TBitmap&)> Drawn;
};

TColor At(TBitmap& B, int X, int Y) {
    return B.GetCanvas()->GetPixel(X, Y);
}

bool RedInside(TBitmap& B) {
    return At(B, Side / 2, Side / 2) == clRed && At(B, 3, 3) == clRed && At(B, Side - 3, Side - 3) == clRed;
}

// A dotted line along row (or column) Pos, within a pixel of it: runs of three pen pixels and three gap
// pixels all along, in step with the pattern where the line began far outside.
bool Dotted(TBitmap& B, bool Row, int Pos) {
    auto pen = [&](int I) {
        for (int d = -1; d <= 1; ++d)
            if ((Row ? At(B, I, Pos + d) : At(B, Pos + d, I)) == clBlack) return true;
        return false;
    };
    int run = 0, runs = 0;
    bool last = pen(100);
    for (int i = 101; i < Side - 100; ++i) {
        const bool p = pen(i);
        if (p == last) {
            ++run;
            continue;
        }
        if (runs > 0 && run + 1 != 3) return false;
        ++runs;
        run = 0;
        last = p;
    }
    return runs > (Side - 200) / 3 - 2;
}

// H's in a 4096-pixel font at the escapement Tenths, their baseline's start at (X, Y).
void HugeLetters(TEmfBuilder& B, int Tenths, int X, int Y, const std::u16string& Text = u"HHHH") {
    constexpr uint32_t EMR_SETTEXTALIGN = 22, TA_BASELINE = 24;
    B.Ints(EMR_SETTEXTALIGN, {TA_BASELINE}).Select(B.Font(-4096, 400, u"Arial", Tenths)).TextW(X, Y, Text);
}

// A letter's stem across the whole picture: every row (Level) or every column holds the same ink, one
// run at least 100 pixels wide with paper beside it.
bool StemAcross(TBitmap& B, bool Level) {
    auto ink = [&](int Along, int Across) {
        return Level ? At(B, Across, Along) == clBlack : At(B, Along, Across) == clBlack;
    };
    int first = -1, last = -1;
    for (int i = 0; i < Side; ++i)
        if (ink(0, i)) {
            if (first < 0) first = i;
            if (last >= 0 && last != i - 1) return false;
            last = i;
        }
    if (first < 0 || last - first < 100 || (first == 0 && last == Side - 1)) return false;
    for (int along = 1; along < Side; ++along)
        for (int i = 0; i < Side; i += 3)
            if (ink(along, i) != (i >= first && i <= last)) return false;
    return true;
}

const std::vector<TCase>& Cases() {
    static const std::vector<TCase> cases = {
        {"one rectangle as wide as 32 bits reach",
         [](TEmfBuilder& B) {
             B.Ints(EMR_RECTANGLE, {INT_MIN, INT_MIN, INT_MAX, INT_MAX});
         },
         RedInside},
        {"a thousand rectangles reaching 32 bits beyond three sides, a strip of each on the picture",
         [](TEmfBuilder& B) {
             for (int i = 0; i < 1000; ++i)
                 B.Ints(EMR_RECTANGLE, {INT_MIN + i, INT_MIN, INT_MAX - i, 4});
         },
         [](TBitmap& B) {
             return At(B, Side / 2, 3) == clBlack && At(B, Side / 2, 1) == clRed &&
                    At(B, Side / 2, Side / 2) == clWhite;
         }},
        {"a one-unit ellipse under a huge viewport",
         [](TEmfBuilder& B) {
             B.Ints(EMR_SETMAPMODE, {8})
                 .Ints(EMR_SETWINDOWEXTEX, {1, 1})
                 .Ints(EMR_SETVIEWPORTEXTEX, {1000000000, 1000000000})
                 .Ints(EMR_SETVIEWPORTORGEX, {Side / 2, Side / 2})
                 .Ints(EMR_ELLIPSE, {-1, -1, 1, 1});
         },
         RedInside},
        {"a dotted line from one end of 32 bits to the other",
         [](TEmfBuilder& B) {
             B.Select(B.Pen(PS_DOT, 0, 0))
                 .Ints(EMR_MOVETOEX, {INT_MIN, Side / 2})
                 .Ints(EMR_LINETO, {INT_MAX, Side / 2});
         },
         [](TBitmap& B) { return Dotted(B, true, Side / 2); }},
        {"a steep dotted line from one end of 32 bits to the other",
         [](TEmfBuilder& B) {
             B.Select(B.Pen(PS_DOT, 0, 0))
                 .Ints(EMR_MOVETOEX, {Side / 2 - 1, INT_MIN})
                 .Ints(EMR_LINETO, {Side / 2 + 1, INT_MAX});
         },
         [](TBitmap& B) { return Dotted(B, false, Side / 2); }},
        {"a wide line from one end of 32 bits to the other",
         [](TEmfBuilder& B) {
             B.Select(B.WidePen(9, 0))
                 .Ints(EMR_MOVETOEX, {INT_MIN, Side / 2})
                 .Ints(EMR_LINETO, {INT_MAX, Side / 2});
         },
         [](TBitmap& B) {
             return At(B, Side / 2, Side / 2) == clBlack && At(B, 5, Side / 2 + 3) == clBlack &&
                    At(B, Side / 2, Side / 2 + 8) == clWhite;
         }},
        {"two hundred different letters a thousand pixels tall",
         [](TEmfBuilder& B) {
             // An H first, placed so that its left stem crosses the picture.
             std::u16string text = u"H";
             for (char16_t c = u'A'; c < u'A' + 199; ++c)
                 text += c;
             B.Select(B.Font(-1000, 700, u"Arial")).TextW(10, -200, text);
         },
         [](TBitmap& B) {
             for (int y = 0; y < Side; y += 7)
                 for (int x = 0; x < Side; x += 7)
                     if (At(B, x, y) == clBlack) return true;
             return false;
         }},
        // The largest letters the player draws (4096 pixels), their lower part on the picture: the left
        // stem of an H, level (its edges down every row), turned a quarter (along every column) and
        // turned by 30 degrees, each first letter followed by more that land off the picture.
        {"level letters 4096 pixels tall", [](TEmfBuilder& B) { HugeLetters(B, 0, -250, Side + 150); },
         [](TBitmap& B) { return StemAcross(B, true); }},
        {"letters 4096 pixels tall turned a quarter",
         [](TEmfBuilder& B) { HugeLetters(B, 900, Side + 150, Side + 250); },
         [](TBitmap& B) { return StemAcross(B, false); }},
        {"letters 4096 pixels tall turned by 30 degrees",
         [](TEmfBuilder& B) { HugeLetters(B, 300, 67, 860, u"HH"); },
         [](TBitmap& B) { return At(B, 350, 350) == clBlack && At(B, 4, 550) == clWhite; }},
        {"a clip path of a very tall polygon",
         [](TEmfBuilder& B) {
             B.Record(EMR_BEGINPATH)
                 .Points(EMR_POLYGON, {{0, INT_MIN / 2}, {Side / 2, INT_MAX / 2}, {Side, INT_MIN / 2}}, false)
                 .Record(EMR_ENDPATH)
                 .Ints(EMR_SELECTCLIPPATH, {5})
                 .Select(0x80000008u)
                 .Ints(EMR_RECTANGLE, {0, 0, Side + 1, Side + 1});
         },
         [](TBitmap& B) { return At(B, Side / 2, Side / 2) == clRed && At(B, 2, Side - 2) == clWhite; }},
    };
    return cases;
}

// Each file costs at most a few passes over the picture in the drawing layer's steps and glyph pixels
// (counted the same on every machine), and all of them draw within a memory cap, in a process of this
// program started afresh for the test: a draw that rasterised the whole shape took seconds and hundreds
// of megabytes. The processor-time cap is only a far guard against a draw that never ends, ten times
// what the files need under the address sanitizer on a busy machine: time on a loaded machine is no
// measure of the work done.
TEST(MetafileWorkBound, FarReachingShapesCostWhatLandsOnThePicture) {
    PX_EXPECT_IN_FRESH_PROCESS(200 * Pxlimits::MB, Pxlimits::CpuGuardSeconds, [] {
        Pxlimits::TChildChecks checks;
        constexpr uint64_t Area = uint64_t(Side) * Side;
        for (const TCase& c : Cases()) {
            TEmfBuilder b = Picture();
            c.Records(b);
            const std::vector<uint8_t> bytes = b.Bytes();
            TMetafile m;
            m.LoadFromBytes(bytes.data(), bytes.size());
            TBitmap out;
            Mfpaper::Paper(out, Side, Side);
            const Gdi::TDrawWork before = Gdi::DrawWork();
            out.GetCanvas()->StretchDraw(TRect{0, 0, Side, Side}, &m);
            const uint64_t steps = Gdi::DrawWork().PixelSteps - before.PixelSteps;
            const uint64_t glyphs = Gdi::DrawWork().GlyphPixels - before.GlyphPixels;
            checks.Check(c.Drawn(out), std::string(c.What) + ": the part on the picture is drawn right");
            // A few passes over the picture, and a few rows for each record (the thousand rectangles
            // that each draw a strip), besides the glyph pixels rendered at their cost.
            const uint64_t most =
                8 * Area + 8 * uint64_t(Side) * m.GetRecordsDrawn() + Gdi::GlyphWork * glyphs;
            checks.Check(steps <= most && glyphs <= 8 * Area,
                         std::string(c.What) + ": " + std::to_string(steps) + " steps and " +
                             std::to_string(glyphs) + " glyph pixels for a picture of " +
                             std::to_string(Area));
        }
        return checks.Result();
    });
}

} // namespace metafile_workbound_test
