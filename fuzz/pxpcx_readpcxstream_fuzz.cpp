// Fuzz target: reading PCX files (Pxpcx::ReadPcxStream, as an image load and as a parameters-only
// read). Every input must give an image or the abort flag with a reason, never a crash, a read outside
// the bytes or an exception; a parameters-only read leaves the bitmap alone; an image that loads must
// write back as PCX and load again to the same pixels. The reader refuses pictures far larger than the
// bytes there before allocating, so no input is left out for its size.
#include "fuzz/pxfuzz.h"
#include "imaging/io/pxpcx.h"

#include <cstdint>

namespace pxpcx_readpcxstream_fuzz {

namespace {

// One read: false when it failed, which must come with a reason.
bool Read(TStream* In, TPxBitmap& B, bool Preview) {
    TIOParamsVals params(nullptr);
    In->SetPosition(0);
    return Pxfuzz::CheckedRead(
        [&](TProgressRec& pr) { Pxpcx::ReadPcxStream(In, &B, params, In->GetSize(), pr, Preview); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    return Pxfuzz::ReadAndWriteBack(Data, Size, Read,
                                    [](TStream* Out, TPxBitmap* B, TIOParamsVals& P, TProgressRec& Pr) {
                                        Pxpcx::WritePcxStream(Out, B, P, Pr);
                                    });
}

} // namespace pxpcx_readpcxstream_fuzz
