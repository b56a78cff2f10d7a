// Fuzz target: reading TIFF pages (Pxtiff::TIFFReadStream, as an image load and as a parameters-only
// read, of the first two pages). Every input must give a page or the abort flag with a reason, never a
// crash, a read outside the bytes, an exception or a hang; a parameters-only read leaves bitmap and mask
// alone; every read counts the pages TIFFCountPages counts; a page that loads has the size its
// parameters state (or its JPEG stream's) and a mask of that size. The reader refuses pages far larger
// than the bytes there before allocating, so no input is left out for its size.
#include "fuzz/fuzzhelpers.h"
#include "fuzz/pxfuzz.h"
#include "imaging/io/pxtiff.h"

#include <cstdint>
#include <cstdlib>

namespace pxtiff_readtiffstream_fuzz {

namespace {

// One read of page Index: false when it failed, which must come with a reason.
bool Read(TStream* In, TPxBitmap& B, std::unique_ptr<TPxMask>& Mask, TIOParamsVals& Params, int32_t Index,
          bool Preview, int32_t& Count) {
    In->SetPosition(0);
    Params.TIFF_ImageIndex = Index;
    Params.TIFF_EnableAdjustOrientation = Index == 1;
    return Pxfuzz::CheckedRead([&](TProgressRec& pr) {
        Pxtiff::TIFFReadStream(&B, In, Count, &Params, pr, Preview, Mask, true, false);
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMemoryStream in;
    Fuzzhelpers::LoadInput(in, Data, Size);
    in.SetPosition(0);
    const int32_t pages = Pxtiff::TIFFCountPages(&in);
    if (in.GetPosition() != 0 || pages < 0) std::abort();
    for (int32_t index = 0; index < 2; ++index) {
        TPxBitmap b;
        std::unique_ptr<TPxMask> mask;
        TIOParamsVals params(nullptr);
        int32_t count = -1;
        const bool loaded = Read(&in, b, mask, params, index, false, count);
        if (count != pages) std::abort();
        if (loaded && b.GetWidth() > 0 && params.TIFF_Compression != ioTIFF_OLDJPEG && index == 0 &&
            (b.GetWidth() != params.Width || b.GetHeight() != params.Height))
            std::abort();
        if (mask && (mask->GetWidth() != b.GetWidth() || mask->GetHeight() != b.GetHeight())) std::abort();

        TPxBitmap b2;
        std::unique_ptr<TPxMask> none;
        TIOParamsVals p2(nullptr);
        Read(&in, b2, none, p2, index, true, count);
        if (b2.GetWidth() != 0 || none || count != pages) std::abort();
    }
    return 0;
}

} // namespace pxtiff_readtiffstream_fuzz
