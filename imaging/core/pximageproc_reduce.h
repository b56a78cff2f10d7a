// Kelvor image library, image processing unit: colour reduction, black and white, bit depths (the
// workers of the processing component's ConvertTo family and the converters the codecs share).
#pragma once

#include "imaging/core/pxdefs.h"
#include "platform/gui/wintypes.h"

#include <array>
#include <cstdint>
#include <memory>

class TBitmap;
class TPxBitmap;
class TPxQuantizer;

namespace Pximageproc {

// A 1-bit (px1g) row packs 8 pixels per byte, the leftmost in the most significant bit; a set bit is
// white. Every routine below that reports progress does so after each row, 0 .. 100 and never above.

// The 8 x 8 ordered-dither thresholds (0 .. 63, the recursive Bayer matrix); the threshold of pixel
// (x, y) is BWORDERPATTERN[(x mod 8) x 8 + (y mod 8)].
extern const std::array<int32_t, 64> BWORDERPATTERN;
// The level (0 .. 64) a true-colour pixel is dithered at: (21 R + 71 G + 8 B) div 400, and 64 when every
// channel is 251 or more, so that near-white stays white under every threshold. The pixel store's
// conversion to 1 bit uses it too, so a picture dithers alike wherever its pixels are kept.
inline int32_t BWOrderedLevel(const TRGB& c) {
    if (c.r >= 251 && c.g >= 251 && c.b >= 251) return 64;
    return int32_t((21u * c.r + 71u * c.g + 8u * c.b) / 400u);
}
// Replaces every pixel of a px24RGB bitmap by its colour in a palette of NumColors (1 .. 256; more are
// taken as 256) that a TPxQuantizer chooses; Palette, when given, receives that palette (room for
// NumColors entries; entries past the colours made keep their values). Other formats are left alone.
void _ConvertToEx(TPxBitmap* Bitmap, int32_t NumColors, TRGB* Palette, TObject* Sender,
                  const TPxProgressEvent& OnProgress);
// A px24RGB bitmap becomes px1g by the ordered dither: BWOrderedLevel above the threshold gives white.
// Other formats are left alone.
void _ConvertToBWOrdered(TPxBitmap* Bitmap, TProgressRec& Progress);
// A px24RGB bitmap becomes px1g by _ConvertToBWThresholdEx at Level. Other formats are left alone.
void _ConvertToBWThreshold(TPxBitmap* Bitmap, int32_t Level, TProgressRec& Progress);
// Fills Dst (allocated by the caller as px1g of Src's size) from Src (px1g, px8p, px8g, px16g or
// px24RGB): a pixel whose grey is below the level is black, others white. Level -1: the grey of the
// picture's mean colour; -2: the maximum-entropy level of the grey histogram (the mean level when the
// picture has a single grey). A px1g Src is copied as it is.
void _ConvertToBWThresholdEx(TPxBitmap* Src, TPxBitmap* Dst, int32_t Level, TProgressRec& Progress);
// The level -1 and -2 pick for Src (any other Level is returned as it is).
int32_t _BWThresholdLevel(TPxBitmap* Src, int32_t Level);
// A Windows logical palette (version 0x300) of the first NumEntries (at most 256) colours; the caller
// owns the handle.
HPALETTE _CreateWinPalette(const TRGB* Palette, int32_t NumEntries);
// A 1-bit copy of a picture (any format) holding exactly two colours: Color0 is the darker colour (clear
// bits), Color1 the lighter (set bits). Null for a picture of one colour or of more than two (the
// scan stops at the third colour, which Color1 then holds).
std::unique_ptr<TPxBitmap> _ConvertTo1bitEx(TPxBitmap* Src, TRGB& Color0, TRGB& Color1);
// Dst (a framework bitmap) becomes a pf24bit copy of the pf1bit Src, clear bits black and set bits
// white whatever Src's palette says.
void _Conv1to24(TBitmap* Src, TBitmap* Dst, TProgressRec& Progress);
// Expands one 1-bit row of Width pixels into 3 x Width bytes (black and white).
void _ConvRow1To24(const uint8_t* Src, uint8_t* Dst, int32_t Width);
// Converts one row of Width pixels from SrcBits to DstBits per pixel (1, 4, 8, 24; 32 only as a source):
// widening through Palette (1, 4, 8 to 24 bits) or as indexes, narrowing 24 bits through Quantizer's
// GetRGBIndex. Conversions into 4 bits OR into the destination, which the caller clears. Returns the
// destination's byte count: (Width + 7) div 8, (Width + 1) div 2, Width or 3 x Width (0 for other
// DstBits); pairs that cannot be converted write nothing.
int32_t _ConvertXBitsToYBits(const uint8_t* Src, uint8_t* Dst, int32_t SrcBits, int32_t DstBits,
                             int32_t Width, const TRGB* Palette, TPxQuantizer* Quantizer);

} // namespace Pximageproc
