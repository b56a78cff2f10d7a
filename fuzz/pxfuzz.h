// Helpers shared by the fuzz targets of the image codecs: comparing pictures, a read that must either
// succeed or fail with its reason, and a write back.
#pragma once

#include "fuzz/fuzzhelpers.h"
#include "imaging/io/pximageio.h"

#include <atomic>
#include <cstdlib>

namespace Pxfuzz {

// Same size and the same colour in every pixel.
inline bool SamePixels(TPxBitmap& A, TPxBitmap& B) {
    if (A.GetWidth() != B.GetWidth() || A.GetHeight() != B.GetHeight()) return false;
    for (int32_t y = 0; y < A.GetHeight(); ++y)
        for (int32_t x = 0; x < A.GetWidth(); ++x)
            if (!(A.GetPixels(x, y) == B.GetPixels(x, y))) return false;
    return true;
}

// Runs Read(progress record) with a fresh record; true when it did not fail. A failure without a reason
// ends the run as a finding.
template <typename TRead> bool CheckedRead(TRead&& Read) {
    std::atomic<bool> abort{false};
    TProgressRec pr;
    pr.Aborting = &abort;
    Read(pr);
    if (abort.load() && pr.ErrorText.empty()) std::abort();
    return !abort.load();
}

// Runs Write(progress record) with a fresh record; true when it did not abort.
template <typename TWrite> bool CheckedWrite(TWrite&& Write) {
    std::atomic<bool> abort{false};
    TProgressRec pr;
    pr.Aborting = &abort;
    Write(pr);
    return !abort.load();
}

// The parameters that write a loaded picture back as it is: 1 bit as 1 bit, the rest as 24 bits.
inline void KeepDepth(TPxBitmap& B, TIOParamsVals& Params) {
    const bool oneBit = B.GetPixelFormat() == px1g;
    Params.BitsPerSample = oneBit ? 1 : 8;
    Params.SamplesPerPixel = oneBit ? 1 : 3;
}

// The body of a codec's read target. Read(stream, bitmap, preview) reads from the stream's start and
// answers false on a failure (which must carry its reason); Write(stream, bitmap, params, progress)
// writes a picture. The input reads as a picture or fails; a parameters-only read leaves its bitmap
// empty; a picture that loads writes back at its depth and reads again to the same pixels.
template <typename TRead, typename TWrite>
int ReadAndWriteBack(const uint8_t* Data, size_t Size, TRead&& Read, TWrite&& Write) {
    TMemoryStream in;
    Fuzzhelpers::LoadInput(in, Data, Size);
    TPxBitmap b;
    const bool loaded = Read(&in, b, false);
    TPxBitmap preview;
    Read(&in, preview, true);
    if (preview.GetWidth() != 0) std::abort();
    if (!loaded) return 0;

    TMemoryStream out;
    TIOParamsVals wp(nullptr);
    KeepDepth(b, wp);
    const bool written = CheckedWrite([&](TProgressRec& pr) { Write(&out, &b, wp, pr); });
    TPxBitmap back;
    if (!written || !Read(&out, back, false) || !SamePixels(b, back)) std::abort();
    return 0;
}

} // namespace Pxfuzz
