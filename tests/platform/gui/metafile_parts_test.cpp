// A metafile record of many parts costs what its picture allows, not what its parts ask for: a polygon
// whose edges all cross the picture, a poly-polygon of thousands of triangles from the top to the
// bottom, polygons and polylines of a million points, Windows polygons of the most points a record
// holds, a thousand huge letters at one place, Bézier curves, lines from the current position, paths
// and poly-polygons of millions of points and texts of a million letters are drawn, or stopped inside
// the record once the picture's work budget is spent or at the most parts the picture lets a record
// keep, keeping what they drew. Each is bounded in the drawing layer's steps (at most a little past the
// budget), in glyph pixels rendered and in memory, where such a record kept every row's spans of the
// whole shape (hundreds of megabytes), its points and their edges, a path of them or its letters laid
// out (tens to hundreds of bytes for each), or rendered the same letter a thousand times; a file is
// kept once when it is read.
#include "platform/gui/gdi.h"
#include "platform/gui/gdiwork.h"
#include "platform/gui/metafile.h"
#include "platform/gui/testsupport.h"
#include "platform/rtl/classes.h"
#include "tests/imaging/core/pxlimits.h"
#include "tests/platform/gui/metafile_paper.h"
#include "tests/platform/gui/metafile_scancases.h"
#include "tests/support/alloccount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace metafile_parts_test {

using namespace Mfscan;

constexpr int Side = 700;
constexpr uint32_t EMR_STROKEPATH = 64, EMR_POLYBEZIERTO16 = 88;
constexpr uint64_t Area = uint64_t(Side) * Side;

TColor At(TBitmap& B, int X, int Y) {
    return B.GetCanvas()->GetPixel(X, Y);
}

// How many pixels of the top rows (a band of Rows) are of Colour, every third one looked at.
int CountInTop(TBitmap& B, TColor Colour, int Rows) {
    int n = 0;
    for (int y = 0; y < Rows; y += 3)
        for (int x = 0; x < Side; x += 3)
            n += At(B, x, y) == Colour ? 1 : 0;
    return n;
}

// Whether the drawing stopped for a reason that names What.
bool StoppedFor(const TMetafile& M, const std::string& What) {
    return M.GetDrawStopped() && M.GetDrawStopReason().find(What) != std::string::npos;
}

struct TCase {
    const char* What;
    std::function<std::vector<uint8_t>()> Bytes;
    // Checks what was drawn (of a drawing that may have stopped inside its record): true when right.
    std::function<bool(TBitmap&, const TMetafile&)> Drawn;
};

const std::vector<TCase>& Cases() {
    static const std::vector<TCase> cases = {
        {"a polygon of 20,000 points, every edge from the top of the picture to the bottom",
         [] { return ZigzagPolygon(Side, 20000); },
         // Filled from the top down (the outline comes after the fill): the top rows hold its red.
         [](TBitmap& B, const TMetafile&) { return CountInTop(B, clRed, 30) > 0; }},
        // Filled from the top down: the top rows hold the fill's red where the triangles overlap an odd
        // number of times.
        {"a poly-polygon of 20,000 thin triangles from the top to the bottom",
         [] { return Triangles(Side, 20000); },
         [](TBitmap& B, const TMetafile&) { return CountInTop(B, clRed, 30) > 0; }},
        {"a polygon of a million points wandering over the picture",
         [] { return WalkPoly(Side, EMR_POLYGON16, 1000000); },
         [](TBitmap& B, const TMetafile&) { return CountInTop(B, clRed, Side) > 0; }},
        {"a polyline of a million points wandering over the picture",
         [] { return WalkPoly(Side, EMR_POLYLINE16, 1000000); },
         [](TBitmap& B, const TMetafile&) { return CountInTop(B, clBlack, Side) > Side * Side / 90; }},
        {"a polyline of 50,000 points wandering over the picture, with a pen 9 pixels wide",
         [] { return WalkPoly(Side, EMR_POLYLINE16, 50000, 9); },
         [](TBitmap& B, const TMetafile&) { return CountInTop(B, clBlack, Side) > Side * Side / 90; }},
        {"Windows polygons of 32,767 points, every edge from the top to the bottom",
         [] { return WmfPolygons(Side, 10, true); },
         [](TBitmap& B, const TMetafile&) { return At(B, 0, Side / 2) == clBlack; }},
        {"a thousand letters 2000 pixels tall at one place", [] { return Letters(Side, 1000); },
         [](TBitmap& B, const TMetafile&) { return CountInTop(B, clBlack, Side) > 0; }},
        // Filled a band of rows at a time from the record's points, read again for each band; stopped
        // once the budget is spent, the bands before kept.
        {"a polygon of 500,000 points, every edge from the top of the picture to the bottom",
         [] { return ZigzagPolygon(Side, 500000); },
         [](TBitmap& B, const TMetafile& M) {
             // The top rows the fill reached (the first row's centre lies above every edge).
             return At(B, Side / 2, 1) == clRed && At(B, Side / 2, 2) == clRed && StoppedFor(M, "work");
         }},
        {"a poly-polygon of 300,000 triangles wandering over the picture",
         [] { return ManyFigures(Side, EMR_POLYPOLYGON16, 300000, 3); },
         [](TBitmap& B, const TMetafile&) { return CountInTop(B, clRed, Side) > 0; }},
        {"a Windows poly-polygon of 16 polygons of 65,535 points",
         [] { return WmfPolyPolygon(Side, 16, 65535); },
         [](TBitmap& B, const TMetafile&) { return CountInTop(B, clRed, Side) > 0; }},
        {"Bézier curves through 1,000,000 points", [] { return BezierWalk(Side, 1000000); },
         [](TBitmap& B, const TMetafile&) { return CountInTop(B, clBlack, Side) > Side * Side / 90; }},
        {"lines from the current position through 1,000,000 points", [] { return PolylineTo(Side, 1000000); },
         [](TBitmap& B, const TMetafile&) { return CountInTop(B, clBlack, Side) > Side * Side / 90; }},
        // A path is filled or made a clip whole: one of more points than the picture lets a record keep
        // stops the drawing where it would grow past them.
        {"a path of a polygon of 200,000 points, filled", [] { return PathOf(Side, 200000, false); },
         [](TBitmap&, const TMetafile& M) { return StoppedFor(M, "path"); }},
        {"a path of a polygon of 200,000 points, made the clip", [] { return PathOf(Side, 200000, true); },
         [](TBitmap&, const TMetafile& M) { return StoppedFor(M, "path"); }},
        // A text is laid out whole: one of more letters than the picture allows is not.
        {"a text of 1,000,000 letters", [] { return ManyLetters(Side, 1000000, false); },
         [](TBitmap&, const TMetafile& M) { return StoppedFor(M, "text"); }},
    };
    return cases;
}

// Each file is drawn, or stopped inside its record with what it drew kept, within its picture's work
// budget (a band of rows or a glyph past it at most), rendering each glyph once, holding a few megabytes
// at most whatever the size of its record (the record's points are read where they lie), and all within
// a memory cap in a process of this program started afresh for the test: the drawing layer kept every
// row's spans of the whole shape (a gigabyte and more at 2800 pixels), every edge of a shape, the player
// a copy of each point or a path of them, and the same letter was rendered a thousand times. The
// processor-time cap is only a far guard against a draw that never ends: time on a loaded machine is no
// measure of the work done.
TEST(MetafileParts, ARecordOfManyPartsCostsWhatItsPictureAllows) {
    PX_EXPECT_IN_FRESH_PROCESS(512 * Pxlimits::MB, Pxlimits::CpuGuardSeconds, [] {
        Pxlimits::TChildChecks checks;
        const uint64_t budget = std::max(Metafile::MinDrawWork, Area * Metafile::DrawWorkPerPixel);
        {
            // The font system made ready (its first use reads the fonts), with the letters' face.
            const std::vector<uint8_t> bytes = Letters(Side, 1);
            TMetafile m;
            m.LoadFromBytes(bytes.data(), bytes.size());
            TBitmap out;
            out.SetSize(8, 8);
            out.GetCanvas()->StretchDraw(TRect{0, 0, 8, 8}, &m);
        }
        for (const TCase& c : Cases())
            try {
                TMetafile m;
                uint64_t fileBytes = 0;
                {
                    const std::vector<uint8_t> bytes = c.Bytes();
                    fileBytes = bytes.size();
                    m.LoadFromBytes(bytes.data(), bytes.size());
                }
                TBitmap out;
                Mfpaper::Paper(out, Side, Side);
                const Gdi::TDrawWork before = Gdi::DrawWork();
                uint64_t peak = 0;
                {
                    const Alloccount::TAllocCount count;
                    out.GetCanvas()->StretchDraw(TRect{0, 0, Side, Side}, &m);
                    peak = count.Peak();
                }
                const uint64_t steps = Gdi::DrawWork().PixelSteps - before.PixelSteps;
                const uint64_t glyphs = Gdi::DrawWork().GlyphPixels - before.GlyphPixels;
                // A band of the picture's rows, the edges or counts a picture of its size may keep and
                // the lists of spans and points made a piece at a time: nothing for each of the
                // record's parts.
                const uint64_t most = 8 * Pxlimits::MB;
                checks.Check(peak <= most, std::string(c.What) + ": " + std::to_string(peak >> 10) +
                                               " KB held at most while drawing a file of " +
                                               std::to_string(fileBytes >> 10) + " KB");
                checks.Check(c.Drawn(out, m),
                             std::string(c.What) + ": what was drawn is right (" +
                                 (m.GetDrawStopped() ? m.GetDrawStopReason() : "drawn whole") + ")");
                checks.Check(steps <= budget + 16 * Area && glyphs <= 4 * Area,
                             std::string(c.What) + ": " + std::to_string(steps) + " steps and " +
                                 std::to_string(glyphs) + " glyph pixels for a budget of " +
                                 std::to_string(budget) + (m.GetDrawStopped() ? " (stopped)" : ""));
            } catch (const std::bad_alloc&) {
                checks.Check(false, std::string(c.What) + ": out of memory");
            }
        return checks.Result();
    });
}

// Reading a file keeps its bytes once: a 64 MB file held 128 MB while it was read.
TEST(MetafileParts, AFileIsKeptOnceWhenItIsRead) {
    const std::vector<uint8_t> bytes = WalkPoly(Side, EMR_POLYGON16, 1000000);
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    stream.SetPosition(0);
    TMetafile m;
    uint64_t peak = 0;
    {
        const Alloccount::TAllocCount count;
        m.LoadFromStream(&stream);
        peak = count.Peak();
    }
    EXPECT_LE(peak, bytes.size() + 64 * 1024)
        << "bytes held at once while reading a file of " << bytes.size();
    EXPECT_FALSE(m.GetEmpty());
}

// The picture of a Windows or enhanced metafile drawn at its own size.
TBitmap* Drawn(const std::vector<uint8_t>& Bytes, int W, int H, TBitmap& Out) {
    TMetafile m;
    m.LoadFromBytes(Bytes.data(), Bytes.size());
    Mfpaper::Paper(Out, W, H);
    Out.GetCanvas()->StretchDraw(TRect{0, 0, W, H}, &m);
    return &Out;
}

// A Bézier record is drawn as the lines its curves flatten to in a path: read from the record a few
// curves at a time, it takes the pixels of the same curves stroked as a path (more curves than are
// flattened at once, from a first point and on from the current position, with a one-pixel pen and a
// wide one). In a path, curves from the current position just moved to begin a figure there, where
// they were joined to the figure before by a line.
TEST(MetafileParts, BezierRecordsDrawTheLinesOfTheirPath) {
    constexpr int S = 300;
    for (const int width : {0, 3}) {
        std::vector<TPoints> curves = {Walk(S, 3 * 700 + 1, 77), Walk(S, 3 * 40, 78)};
        for (auto& c : curves)
            for (auto& [x, y] : c)
                x = x * 3 % S, y = y * 7 % S;
        const auto file = [&](bool Path) {
            TEmfBuilder b = Picture(S);
            if (width > 0) b.Select(b.WidePen(width, 0));
            if (Path) b.Record(EMR_BEGINPATH);
            b.Points(EMR_POLYBEZIER16, curves[0], true);
            b.Ints(EMR_MOVETOEX, {S / 3, S / 2}).Points(EMR_POLYBEZIERTO16, curves[1], true);
            if (Path) b.Record(EMR_ENDPATH).Ints(EMR_STROKEPATH, {0, 0, S, S});
            return b.Bytes();
        };
        TBitmap direct, path;
        Drawn(file(false), S, S, direct);
        Drawn(file(true), S, S, path);
        int different = 0, black = 0;
        for (int y = 0; y < S; ++y)
            for (int x = 0; x < S; ++x) {
                const TColor c = At(direct, x, y);
                different += c != At(path, x, y) ? 1 : 0;
                black += c == clBlack ? 1 : 0;
            }
        EXPECT_EQ(different, 0) << "pen " << width;
        EXPECT_GT(black, S * S / 10) << "pen " << width;
    }
}

// Lines from the current position are one polyline: a dotted pen's pattern runs on through its points,
// where each line began the pattern anew (lines of two pixels came out solid).
TEST(MetafileParts, LinesFromTheCurrentPositionRunOnePattern) {
    constexpr int S = 100;
    TEmfBuilder b(S, S);
    b.Select(b.Pen(2, 0, 0)).Ints(EMR_MOVETOEX, {0, 10});
    TPoints points;
    for (int x = 2; x <= 90; x += 2)
        points.emplace_back(x, 10);
    b.Points(EMR_POLYLINETO16, points, true);
    TBitmap out;
    Drawn(b.Bytes(), S, S, out);
    int black = 0;
    for (int x = 0; x < 90; ++x)
        black += At(out, x, 10) == clBlack ? 1 : 0;
    // Three pixels of every six.
    EXPECT_GE(black, 40);
    EXPECT_LE(black, 50);
}

} // namespace metafile_parts_test
