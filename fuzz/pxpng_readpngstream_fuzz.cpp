// Fuzz target: reading PNG files (Pxpng::ReadPNGStream, as an image load and as a parameters-only
// read with compositing). Every input must give an image or the abort flag with a reason, never a
// crash, a read outside the bytes, an exception or an image of unset pixels; an image that loads
// must write back as PNG and load again to the same pixels. The reader itself refuses pictures larger
// than their compressed data can hold (before allocating) and stops at the last row, so no input is
// left out for its size.
#include "fuzz/fuzzhelpers.h"
#include "fuzz/pxfuzz.h"
#include "imaging/io/pxpng.h"

#include <cstdint>
#include <cstdlib>

namespace pxpng_readpngstream_fuzz {

namespace {

// One read: false when it failed, which must come with a reason.
bool Read(TStream* In, TPxBitmap& B, std::unique_ptr<TPxMask>& Mask, bool ParamsOnly, bool UseBackground) {
    TIOParamsVals params(nullptr);
    In->SetPosition(0);
    return Pxfuzz::CheckedRead(
        [&](TProgressRec& pr) { Pxpng::ReadPNGStream(In, &B, params, pr, ParamsOnly, Mask, UseBackground); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMemoryStream in;
    Fuzzhelpers::LoadInput(in, Data, Size);
    TPxBitmap b;
    std::unique_ptr<TPxMask> mask;
    const bool loaded = Read(&in, b, mask, false, false);

    // The parameters-only read with the background blend touches neither image nor mask.
    TPxBitmap b2;
    std::unique_ptr<TPxMask> none;
    Read(&in, b2, none, true, true);
    if (b2.GetWidth() != 0 || none) std::abort();
    if (!loaded) return 0;

    // A loaded image writes and reads back to the same pixels.
    TMemoryStream out;
    TIOParamsVals wp(nullptr);
    wp.BitsPerSample = b.GetPixelFormat() == px1g ? 1 : 8;
    TProgressRec wpr;
    Pxpng::WritePNGStream(&out, &b, wp, wpr, mask.get());
    TPxBitmap b3;
    std::unique_ptr<TPxMask> mask3;
    if (!Read(&out, b3, mask3, false, false) || !Pxfuzz::SamePixels(b, b3)) std::abort();
    return 0;
}

} // namespace pxpng_readpngstream_fuzz
