// A metafile record of many parts costs what its picture allows, not what its parts ask for: a polygon
// whose edges all cross the picture, a poly-polygon of thousands of triangles from the top to the
// bottom, polygons and polylines of a million points, Windows polygons of the most points a record
// holds and a thousand huge letters at one place are drawn, or stopped inside the record once the
// picture's work budget is spent, keeping what they drew. Each is bounded in the drawing layer's steps
// (at most a little past the budget), in glyph pixels rendered and in memory, where such a record kept
// every row's spans of the whole shape (hundreds of megabytes), hundreds of bytes for each of its
// points, or rendered the same letter a thousand times.
#include "platform/gui/gdiwork.h"
#include "platform/gui/metafile.h"
#include "platform/gui/testsupport.h"
#include "tests/imaging/core/pxlimits.h"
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

struct TCase {
    const char* What;
    std::function<std::vector<uint8_t>()> Bytes;
    // Checks what was drawn (of a drawing that may have stopped inside its record): true when right.
    std::function<bool(TBitmap&)> Drawn;
};

const std::vector<TCase>& Cases() {
    static const std::vector<TCase> cases = {
        {"a polygon of 20,000 points, every edge from the top of the picture to the bottom",
         [] { return ZigzagPolygon(Side, 20000); },
         // Filled from the top down (the outline comes after the fill): the top rows hold its red.
         [](TBitmap& B) { return CountInTop(B, clRed, 30) > 0; }},
        // Filled from the top down: the top rows hold the fill's red where the triangles overlap an odd
        // number of times.
        {"a poly-polygon of 20,000 thin triangles from the top to the bottom",
         [] { return Triangles(Side, 20000); }, [](TBitmap& B) { return CountInTop(B, clRed, 30) > 0; }},
        {"a polygon of a million points wandering over the picture",
         [] { return WalkPoly(Side, EMR_POLYGON16, 1000000); },
         [](TBitmap& B) { return CountInTop(B, clRed, Side) > 0; }},
        {"a polyline of a million points wandering over the picture",
         [] { return WalkPoly(Side, EMR_POLYLINE16, 1000000); },
         [](TBitmap& B) { return CountInTop(B, clBlack, Side) > Side * Side / 90; }},
        {"a polyline of 50,000 points wandering over the picture, with a pen 9 pixels wide",
         [] { return WalkPoly(Side, EMR_POLYLINE16, 50000, 9); },
         [](TBitmap& B) { return CountInTop(B, clBlack, Side) > Side * Side / 90; }},
        {"Windows polygons of 32,767 points, every edge from the top to the bottom",
         [] { return WmfPolygons(Side, 10, true); },
         [](TBitmap& B) { return At(B, 0, Side / 2) == clBlack; }},
        {"a thousand letters 2000 pixels tall at one place", [] { return Letters(Side, 1000); },
         [](TBitmap& B) { return CountInTop(B, clBlack, Side) > 0; }},
    };
    return cases;
}

// Each file is drawn, or stopped inside its record with what it drew kept, within its picture's work
// budget (a band of rows or a glyph past it at most), rendering each glyph once, and all within a
// memory cap in a process of this program started afresh for the test: the drawing layer kept every
// row's spans of the whole shape (a gigabyte and more at 2800 pixels), the player hundreds of bytes for
// each point, and the same letter was rendered a thousand times. The processor-time cap is only a far
// guard against a draw that never ends: time on a loaded machine is no measure of the work done.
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
                out.SetPixelFormat(pf24bit);
                out.SetSize(Side, Side);
                out.GetCanvas()->GetBrush()->SetColor(clWhite);
                out.GetCanvas()->FillRect(TRect{0, 0, Side, Side});
                const Gdi::TDrawWork before = Gdi::DrawWork();
                uint64_t peak = 0;
                {
                    const Alloccount::TAllocCount count;
                    out.GetCanvas()->StretchDraw(TRect{0, 0, Side, Side}, &m);
                    peak = count.Peak();
                }
                const uint64_t steps = Gdi::DrawWork().PixelSteps - before.PixelSteps;
                const uint64_t glyphs = Gdi::DrawWork().GlyphPixels - before.GlyphPixels;
                // A few times the record's bytes (its points kept and their edges), and a band of the
                // picture's rows.
                const uint64_t most = 12 * fileBytes + 8 * Pxlimits::MB;
                checks.Check(peak <= most, std::string(c.What) + ": " + std::to_string(peak >> 10) +
                                               " KB held at most while drawing a file of " +
                                               std::to_string(fileBytes >> 10) + " KB");
                checks.Check(c.Drawn(out), std::string(c.What) + ": what was drawn is right");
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

} // namespace metafile_parts_test
