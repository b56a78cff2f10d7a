// Fuzz target: reading PBM, PGM and PPM files (Pxpnm::PXMReadStream, as an image load and as a
// parameters-only read) and recognising them (Pxpnm::TryPXM). Every input must give an image or the
// abort flag with a reason, never a crash, a read outside the bytes or an exception; the signature test
// leaves the position where it was; an image that loads writes back and loads again to the same pixels.
#include "fuzz/fuzzhelpers.h"
#include "fuzz/pxfuzz.h"
#include "imaging/io/pxpnm.h"

#include <cstdint>
#include <cstdlib>

namespace pxpnm_pxmreadstream_fuzz {

namespace {

// One read from the start: false when it failed, which must come with a reason.
bool Read(TStream* In, TPxBitmap& B, bool Preview) {
    TIOParamsVals params(nullptr);
    In->SetPosition(0);
    const bool ok =
        Pxfuzz::CheckedRead([&](TProgressRec& pr) { Pxpnm::PXMReadStream(In, &B, params, Preview, pr); });
    if (In->GetPosition() < 0 || In->GetPosition() > In->GetSize()) std::abort();
    return ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMemoryStream in;
    Fuzzhelpers::LoadInput(in, Data, Size);
    Pxpnm::TryPXM(&in);
    if (in.GetPosition() != 0) std::abort();

    TPxBitmap b;
    const bool loaded = Read(&in, b, false);
    TPxBitmap preview;
    Read(&in, preview, true);
    if (preview.GetWidth() != 0) std::abort();
    if (!loaded) return 0;

    // P4 for 1-bit pictures, P6 for the others: both keep every pixel.
    TMemoryStream out;
    TIOParamsVals wp(nullptr);
    TProgressRec wpr;
    Pxpnm::PXMWriteStream(&out, &b, wp, wpr);
    TPxBitmap back;
    if (!Read(&out, back, false) || !Pxfuzz::SamePixels(b, back)) std::abort();
    return 0;
}

} // namespace pxpnm_pxmreadstream_fuzz
