// Fuzz target: reading Targa files (Pxtga::ReadTGAStream, as an image load and as a parameters-only
// read) and the signature test. Every input must give an image or the abort flag with a reason, never
// a crash, a read outside the bytes or an exception; TryTGA leaves the position alone; a
// parameters-only read leaves bitmap and mask alone; an image that loads must write back as Targa and
// load again to the same pixels and alpha. The reader refuses pictures far larger than the bytes there
// before allocating, so no input is left out for its size.
#include "fuzz/fuzzhelpers.h"
#include "fuzz/pxfuzz.h"
#include "imaging/io/pxtga.h"

#include <cstdint>
#include <cstdlib>

namespace pxtga_readtgastream_fuzz {

namespace {

bool SameMask(const TPxMask* A, const TPxMask* B) {
    if ((A == nullptr) != (B == nullptr)) return false;
    if (A == nullptr) return true;
    for (int32_t y = 0; y < A->GetHeight(); ++y)
        for (int32_t x = 0; x < A->GetWidth(); ++x)
            if (A->GetPixel(x, y) != B->GetPixel(x, y)) return false;
    return true;
}

// One read: false when it failed, which must come with a reason.
bool Read(TStream* In, TPxBitmap& B, std::unique_ptr<TPxMask>& Mask, bool Preview) {
    TIOParamsVals params(nullptr);
    In->SetPosition(0);
    return Pxfuzz::CheckedRead(
        [&](TProgressRec& pr) { Pxtga::ReadTGAStream(In, &B, params, pr, Preview, Mask, false); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMemoryStream in;
    Fuzzhelpers::LoadInput(in, Data, Size);
    in.SetPosition(0);
    Pxtga::TryTGA(&in);
    if (in.GetPosition() != 0) std::abort();
    TPxBitmap b;
    std::unique_ptr<TPxMask> mask;
    const bool loaded = Read(&in, b, mask, false);

    TPxBitmap b2;
    std::unique_ptr<TPxMask> none;
    Read(&in, b2, none, true);
    if (b2.GetWidth() != 0 || none) std::abort();
    if (!loaded) return 0;

    // A loaded image writes and reads back to the same pixels and alpha: 1 bit as 1 bit, the rest as
    // 24 bits, or 32 with a mask that is not fully opaque.
    if (mask) mask->SyncFull();
    TMemoryStream out;
    TIOParamsVals wp(nullptr);
    Pxfuzz::KeepDepth(b, wp);
    const bool written =
        Pxfuzz::CheckedWrite([&](TProgressRec& pr) { Pxtga::WriteTGAStream(&out, &b, wp, pr, mask.get()); });
    TPxBitmap b3;
    std::unique_ptr<TPxMask> mask3;
    if (!written || !Read(&out, b3, mask3, false) || !Pxfuzz::SamePixels(b, b3)) std::abort();
    if (mask && !mask->Full && !SameMask(mask.get(), mask3.get())) std::abort();
    return 0;
}

} // namespace pxtga_readtgastream_fuzz
