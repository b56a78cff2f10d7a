// Kelvor GUI layer: the work the drawing layer does, counted per thread in steps that are the same on
// every machine and every run: the metafile player keeps a budget of it per picture, and tests bound
// what a drawing costs by it instead of by time.
#pragma once

#include <cstdint>

namespace Gdi {

struct TDrawWork {
    // Pixels visited by the drawing layer's loops: a pixel read, converted, combined with a pattern or
    // written counts one step each time a loop passes over it, in the target or in a scratch mask.
    uint64_t PixelSteps = 0;
    // Pixels of glyph images rendered (each glyph drawn from a font's outline into an image).
    uint64_t GlyphPixels = 0;
};

// This thread's counts since it started; callers take differences.
TDrawWork& DrawWork();

} // namespace Gdi
