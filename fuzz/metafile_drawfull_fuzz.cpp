// Fuzz target: a metafile read and drawn as the image library imports it (pxconvert, the open dialog,
// the thumbnail view): at its own size, the larger side brought down to the 2800-pixel cap, into a
// 24-bit picture over a white background, under a limit of steps below its budget (TestSteps). An input
// fails when the drawing layer counted more steps than that limit and what one charge may pass it by,
// or when the reading and the drawing held more bytes at once than a conversion may (MostBytes). Work
// that the drawing layer does without counting it is bounded by the runner's timeout, which
// scripts/fuzz sets for this target in metafile_drawfull_fuzz.options.
#include "imaging/io/pximageio_internal.h"
#include "platform/gui/gdiwork.h"
#include "platform/gui/graphics.h"
#include "platform/gui/metafile.h"
#include "tests/support/alloccount.h"
// Text is drawn: the font configuration library's process-long caches are no leak of ours. In the
// replay program (which renames the entry point) its main holds the suppressions for every target.
#ifndef LLVMFuzzerTestOneInput
#include "tests/support/leaksuppressions.h"
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace metafile_drawfull_fuzz {

namespace {

// The steps each drawing is given (its own budget, if smaller, still holds): the budget of a picture of
// 256 x 256 pixels. A drawing at full size may take about 2,000 million steps, seconds of filling in a
// plain build and minutes in libFuzzer's instrumented one; under this limit it takes a few seconds there
// at most and little here, so that what an input costs beyond its counted steps shows as the time the
// runner bounds, and the replay of a corpus of pictures at the cap (CTest) takes seconds. The picture's
// other bounds (its regions, paths and texts) stay those of its full size.
constexpr uint64_t TestSteps = uint64_t(1) << 24;
// How far past the limit a drawing may count before its loops see the stop: a charge for a row, a
// glyph or a region's rectangles passes it by some millions of steps at most.
constexpr uint64_t MostOverrun = uint64_t(1) << 26;
// The most bytes the reading and the drawing of one input may hold at once, the picture (23.5 MB at
// 2800 x 2800) and the file's copy included: with the copy of the picture pxconvert makes and what the
// program maps besides (63 MB in all for a file of one small rectangle), a conversion stays under
// 200 MB.
constexpr uint64_t MostBytes = uint64_t(160) << 20;

[[noreturn]] void Fail(const char* What, uint64_t Got, uint64_t Most, int W, int H) {
    std::fprintf(stderr, "metafile drawn at %d x %d: %s %llu, more than %llu\n", W, H, What,
                 static_cast<unsigned long long>(Got), static_cast<unsigned long long>(Most));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const Alloccount::TAllocCount bytes;
    TMetafile m;
    try {
        m.LoadFromBytes(Data, Size);
    } catch (const EInvalidGraphic&) {
        return 0;
    }
    const TSize size = Pximageio::MetafileDrawSize(m, -1, -1);
    if (size.cx <= 0 || size.cy <= 0) return 0;
    TPxDibbitmap drawn;
    drawn.AllocateBits(size.cx, size.cy, 24);
    if (drawn.GetBits() == nullptr) return 0;
    // The budget the player gives the picture (see Metafile::DrawWorkPerPixel), over the area it takes
    // as the picture's (two pixels around it), and the background filled first.
    const uint64_t area = uint64_t(size.cx + 4) * uint64_t(size.cy + 4);
    const uint64_t budget =
        std::min(std::max(Metafile::MinDrawWork, area * Metafile::DrawWorkPerPixel) + area, TestSteps);
    const uint64_t start = Gdi::DrawWork().PixelSteps;
    {
        const Gdi::TDrawLimit limit(TestSteps, std::numeric_limits<uint64_t>::max());
        const TColor white = clWhite;
        Pximageio::DrawMetafileOn(m, drawn, &white);
    }
    const uint64_t spent = Gdi::DrawWork().PixelSteps - start;
    if (spent > budget + MostOverrun) Fail("steps", spent, budget + MostOverrun, size.cx, size.cy);
    if (bytes.Peak() > MostBytes) Fail("bytes held", bytes.Peak(), MostBytes, size.cx, size.cy);
    return 0;
}

} // namespace metafile_drawfull_fuzz
