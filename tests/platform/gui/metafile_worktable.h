// Test support: a table of small metafiles each drawn on a white picture of its own size and held to
// what the picture bounds: drawn whole or stopped for its reason, drawn right, its steps within the
// picture's work budget and a number for each pixel, its glyph images all paid for by the budget, and
// the bytes it holds at once and allocates in all within a number for each pixel and a megabyte. Run in
// a process started afresh under a memory cap (PX_EXPECT_IN_FRESH_PROCESS), as the drawings once took
// gigabytes.
#pragma once

#include "platform/gui/gdiwork.h"
#include "platform/gui/metafile.h"
#include "platform/gui/testsupport.h"
#include "tests/imaging/core/pxlimits.h"
#include "tests/platform/gui/metafile_paper.h"
#include "tests/support/alloccount.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Mfwork {

struct TDrawn {
    uint64_t Steps = 0;
    uint64_t GlyphPixels = 0;
    uint64_t Bytes = 0;
    uint64_t AllBytes = 0;
    bool Stopped = false;
    std::string Reason;
};

// Draws the file over a white picture of its own size, counting the steps, the glyph pixels made and
// the most bytes held.
inline TDrawn Draw(const std::vector<uint8_t>& File, TBitmap& Out) {
    TMetafile m;
    m.LoadFromBytes(File.data(), File.size());
    const int w = m.GetWidth(), h = m.GetHeight();
    Mfpaper::Paper(Out, w, h);
    TDrawn d;
    {
        Alloccount::TAllocCount bytes;
        const Gdi::TDrawWork before = Gdi::DrawWork();
        Out.GetCanvas()->StretchDraw(TRect{0, 0, w, h}, &m);
        d.Steps = Gdi::DrawWork().PixelSteps - before.PixelSteps;
        d.GlyphPixels = Gdi::DrawWork().GlyphPixels - before.GlyphPixels;
        d.Bytes = bytes.Peak();
        d.AllBytes = bytes.Total();
    }
    d.Stopped = m.GetDrawStopped();
    d.Reason = m.GetDrawStopReason();
    return d;
}

struct TCase {
    const char* What;
    std::vector<uint8_t> File;
    // The reason the drawing must stop for, or null when it must be drawn whole.
    const char* Stops;
    std::function<bool(TBitmap&)> Drawn;
    // The most the drawing may take for each pixel of the picture: steps, bytes held at once, and
    // bytes allocated in all.
    uint64_t StepsPerPixel;
    uint64_t BytesPerPixel;
    uint64_t AllBytesPerPixel;
};

// Draws each case and checks it, saying what fails: 0 when all hold (a fresh process's exit code).
inline int CheckCases(const std::vector<TCase>& Cases) {
    Pxlimits::TChildChecks checks;
    for (const TCase& c : Cases) {
        TBitmap picture;
        const TDrawn d = Draw(c.File, picture);
        const uint64_t area = uint64_t(picture.GetWidth()) * uint64_t(picture.GetHeight());
        const std::string what = c.What;
        if (c.Stops == nullptr)
            checks.Check(!d.Stopped, what + ": drawn whole, not stopped (" + d.Reason + ")");
        else
            checks.Check(d.Stopped && d.Reason.find(c.Stops) != std::string::npos,
                         what + ": stopped for \"" + c.Stops + "\", not \"" + d.Reason + "\"");
        checks.Check(c.Drawn(picture), what + ": drawn right");
        const uint64_t budget = std::max(Metafile::MinDrawWork, area * Metafile::DrawWorkPerPixel);
        checks.Check(d.Steps <= std::min(c.StepsPerPixel * area, budget + area),
                     what + ": " + std::to_string(d.Steps) + " steps for a picture of " +
                         std::to_string(area));
        // No glyph image is made that the budget does not pay for.
        checks.Check(d.GlyphPixels * Gdi::GlyphWork <= budget,
                     what + ": " + std::to_string(d.GlyphPixels) + " glyph pixels made");
        checks.Check(d.Bytes <= c.BytesPerPixel * area + Pxlimits::MB, what + ": " + std::to_string(d.Bytes) +
                                                                           " bytes held for a picture of " +
                                                                           std::to_string(area));
        checks.Check(d.AllBytes <= c.AllBytesPerPixel * area + Pxlimits::MB,
                     what + ": " + std::to_string(d.AllBytes) + " bytes allocated for a picture of " +
                         std::to_string(area));
    }
    return checks.Result();
}

} // namespace Mfwork
