// Fuzz target: reading and playing Windows and enhanced metafiles (TMetafile::LoadFromBytes, then
// drawing). Every input must give a picture or EInvalidGraphic, and every picture must draw, at its
// own size and stretched, without a crash, a read outside the bytes or a huge allocation.
#include "platform/gui/graphics.h"
#include "platform/gui/metafile.h"
// Text is drawn: the font configuration library's process-long caches are no leak of ours. In the
// replay program (which renames the entry point) its main holds the suppressions for every target.
#ifndef LLVMFuzzerTestOneInput
#include "tests/support/leaksuppressions.h"
#endif

#include <cstdint>

namespace metafile_loadfrombytes_fuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMetafile m;
    try {
        m.LoadFromBytes(Data, Size);
    } catch (const EInvalidGraphic&) {
        return 0;
    }
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(64, 48);
    b.GetCanvas()->StretchDraw(TRect{0, 0, 64, 48}, &m);
    b.GetCanvas()->StretchDraw(TRect{60, 40, -20, -10}, &m);
    if (m.GetWidth() <= 256 && m.GetHeight() <= 256) b.GetCanvas()->Draw(-3, -2, &m);
    return 0;
}

} // namespace metafile_loadfrombytes_fuzz
