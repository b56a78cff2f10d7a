// Helpers shared by the fuzz targets of the image codecs: comparing pictures, a read that must either
// succeed or fail with its reason, and a write back.
#pragma once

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

} // namespace Pxfuzz
