// Fuzz target: reading JPEG 2000 files and code streams (Pxj2k::J2KReadStream, as a parameters-only
// read and as an image load) and the two signature tests. Every input must give an image or the abort
// flag with a reason, never a crash, a read outside the bytes or an exception; the signature tests
// leave the position alone; a parameters-only read leaves the bitmap alone; an image that loads must
// write back without loss and load again to the same pixels. JPEG 2000 codes a plain picture of any
// size in a few bytes, so the data cannot bound the picture: pictures of more than FuzzPixels are only
// read for their parameters here, to keep each run short (the reader's own limits stop far larger ones).
#include "fuzz/fuzzhelpers.h"
#include "fuzz/pxfuzz.h"
#include "imaging/io/pxj2k.h"

#include <cstdint>
#include <cstdlib>

namespace pxj2k_j2kreadstream_fuzz {

namespace {

constexpr int64_t FuzzPixels = int64_t(1) << 22;

// One read: false when it failed, which must come with a reason.
bool Read(TStream* In, TPxBitmap& B, TIOParamsVals& Params, bool ParamsOnly) {
    In->SetPosition(0);
    return Pxfuzz::CheckedRead(
        [&](TProgressRec& pr) { Pxj2k::J2KReadStream(In, &B, Params, pr, ParamsOnly); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMemoryStream in;
    Fuzzhelpers::LoadInput(in, Data, Size);
    Pxj2k::J2KTryStreamJP2(&in);
    Pxj2k::J2KTryStreamJ2K(&in);
    if (in.GetPosition() != 0) std::abort();

    TPxBitmap untouched;
    TIOParamsVals params(nullptr);
    if (!Read(&in, untouched, params, true)) return 0;
    if (untouched.GetWidth() != 0) std::abort();
    if (int64_t(params.Width) * params.Height > FuzzPixels) return 0;

    TPxBitmap b;
    TIOParamsVals loaded(nullptr);
    if (!Read(&in, b, loaded, false)) return 0;
    if (b.GetWidth() != loaded.Width || b.GetHeight() != loaded.Height) std::abort();

    // A loaded image writes back without loss and reads back to the same pixels.
    TMemoryStream out;
    TIOParamsVals wp(nullptr);
    wp.BitsPerSample = b.GetPixelFormat() == px1g ? 1 : 8;
    wp.J2000_Rate = 1.0;
    if (!Pxfuzz::CheckedWrite(
            [&](TProgressRec& pr) { Pxj2k::J2KWriteStream(&out, &b, wp, pr, Pxj2k::FormJ2K); }))
        std::abort();
    TPxBitmap b2;
    TIOParamsVals again(nullptr);
    if (!Read(&out, b2, again, false) || !Pxfuzz::SamePixels(b, b2)) std::abort();
    return 0;
}

} // namespace pxj2k_j2kreadstream_fuzz
