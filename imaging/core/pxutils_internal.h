// Private helpers of the pixel store unit: runs of bits in 1-bit rows, framework-bitmap palettes and
// the "not available" error of conversions whose routines are not part of the library yet. Not for use
// outside imaging/core.
#pragma once

#include "imaging/core/pxdefs.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/sysutils.h"

#include <cstdint>
#include <vector>

namespace Pxutils::Internal {

// Copies Count bits (most significant bit first) from bit SrcBit of Src to bit DstBit of Dst. The runs
// must not overlap. Bits of Dst outside the run are kept.
void CopyBitRun(uint8_t* Dst, int64_t DstBit, const uint8_t* Src, int64_t SrcBit, int64_t Count);
// Sets (Value true) or clears pixels X1 .. X2 (inclusive) of a 1-bit row.
void FillBitRun(uint8_t* Row, int32_t X1, int32_t X2, bool Value);
// Clips a W x H block copied from (XS, YS) of a raster SW x SH to (XD, YD) of a raster TW x TH: a part
// that falls outside either raster is dropped on both sides. Works in 64 bits, so no coordinate
// overflows. False when nothing is left.
bool ClipBlock(int64_t& XS, int64_t& YS, int64_t SW, int64_t SH, int64_t& XD, int64_t& YD, int64_t TW,
               int64_t TH, int64_t& W, int64_t& H);
// Copies the first Count pixels of a row of Bits bits per pixel; bytes beyond them are kept.
void CopyPixelRun(uint8_t* Dst, const uint8_t* Src, int32_t Count, int32_t Bits);

// Gives a framework bitmap of at most 8 bits per pixel the first Count colours of Colors (nothing for
// a null bitmap or no colours).
void SetFrameworkPalette(TBitmap* Bitmap, const TRGB* Colors, int32_t Count);
// The 256 grey levels, black first.
std::vector<TRGB> GreyRamp();

// Raises ENotSupportedException "<What> is not available".
[[noreturn]] void NotAvailable(const AnsiString& What);

} // namespace Pxutils::Internal
