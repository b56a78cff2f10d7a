// Private row access of the image processing unit's scaling routines: reading and writing rows of
// bitmaps, masks and framework bitmaps as arrays of bytes, and progress reports. Not for use outside
// imaging/core.
#pragma once

#include "imaging/core/pximageproc.h"
#include "imaging/core/pxutils.h"

#include <cstring>
#include <functional>

namespace Pximageproc::Internal {

// Fills Out with row Y: Width x Channels bytes.
using TRowRead = std::function<void(int32_t Y, uint8_t* Out)>;
// Stores row Y from In: Width x Channels bytes.
using TRowWrite = std::function<void(int32_t Y, const uint8_t* In)>;

// A row of a bitmap or mask as bytes: 8-bit and 24-bit rows as they are.
template <typename Raster> TRowRead ReadBytes(Raster* R, int32_t Bytes) {
    return [R, Bytes](int32_t Y, uint8_t* Out) { std::memcpy(Out, R->GetScanLine(Y), size_t(Bytes)); };
}
template <typename Raster> TRowWrite WriteBytes(Raster* R, int32_t Bytes) {
    return [R, Bytes](int32_t Y, const uint8_t* In) { std::memcpy(R->GetScanLine(Y), In, size_t(Bytes)); };
}
// A 1-bit row as one byte per pixel: 255 for a set bit, 0 for a clear one.
TRowRead ReadBitsAsBytes(TPxBaseBitmap* R, int32_t Width);
// One grey byte per pixel stored into blue, green and red of a 24-bit row.
TRowWrite WriteGreyAs24(TPxBaseBitmap* R, int32_t Width);

inline void Progress(const TPxProgressEvent& OnProgress, TObject* Sender, double Percent) {
    if (OnProgress) OnProgress(Sender, int32_t(System::Trunc(Percent)));
}

// A framework bitmap seen as a pixel store for the time of one call (pf1bit and pf24bit only).
class TWrappedBitmap {
public:
    explicit TWrappedBitmap(TBitmap* Bitmap) { FPx.EncapsulateTBitmap(Bitmap, false); }
    TPxBitmap* operator->() { return &FPx; }
    TPxBitmap* Get() { return &FPx; }

private:
    TPxBitmap FPx;
};

} // namespace Pximageproc::Internal
