// Fuzz target: reading BMP files (Pxbmp::BMPReadStream, as an image load and as a parameters-only
// read). Every input must give an image or the abort flag with a reason, never a crash, a read outside
// the bytes or an exception; a parameters-only read leaves the bitmap alone; an image that loads must
// write back as BMP and load again to the same pixels. The reader refuses pictures far larger than the
// bytes there before allocating, so no input is left out for its size.
#include "fuzz/fuzzhelpers.h"
#include "fuzz/pxfuzz.h"
#include "imaging/io/pxbmp.h"

#include <cstdint>
#include <cstdlib>

namespace {

// One read: false when it failed, which must come with a reason.
bool Read(TStream* In, TPxBitmap& B, bool Preview) {
    TIOParamsVals params(nullptr);
    In->SetPosition(0);
    return Pxfuzz::CheckedRead(
        [&](TProgressRec& pr) { Pxbmp::BMPReadStream(In, &B, 0, params, pr, Preview); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMemoryStream in;
    Fuzzhelpers::LoadInput(in, Data, Size);
    TPxBitmap b;
    const bool loaded = Read(&in, b, false);

    TPxBitmap b2;
    Read(&in, b2, true);
    if (b2.GetWidth() != 0) std::abort();
    if (!loaded) return 0;

    // A loaded image writes and reads back to the same pixels (1 bit as 1 bit, the rest as 24 bits).
    TMemoryStream out;
    TIOParamsVals wp(nullptr);
    Pxfuzz::KeepDepth(b, wp);
    const bool written =
        Pxfuzz::CheckedWrite([&](TProgressRec& pr) { Pxbmp::BMPWriteStream(&out, &b, wp, pr); });
    TPxBitmap b3;
    if (!written || !Read(&out, b3, false) || !Pxfuzz::SamePixels(b, b3)) std::abort();
    return 0;
}
