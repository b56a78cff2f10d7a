// Kelvor image library: the image processing unit. It holds the small routines the whole library
// shares (integer and floating clamps, swaps, colour packing between TRGB and the framework's TColor,
// the library's grey formula, bit access in 1-bit rows, red/blue swapping of pixel runs), the DIB,
// YUV and resampling routines, and the processing component TPxImageProc through which every image
// operation runs.
#pragma once

#include "imaging/core/pxdefs.h"
#include "imaging/core/pxutils.h"
#include "imaging/core/pxview.h"
#include "platform/gui/wintypes.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/winbase.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TBitmap;
class TPxBaseBitmap;
class TPxBitmap;
class TPxDibbitmap;
class TPxMask;
class TPxQuantizer;
class TPxFtImage;
enum TPxFtImageType : uint8_t;

namespace Pximageproc {

// ---- Clamps and comparisons ----

inline int32_t imin(int32_t a, int32_t b) {
    return b < a ? b : a;
}
inline int32_t imax(int32_t a, int32_t b) {
    return a < b ? b : a;
}
// Lo when V <= Lo, V when V < Hi, otherwise Hi: the lower bound wins when the bounds cross.
inline int32_t ilimit(int32_t v, int32_t lo, int32_t hi) {
    return v <= lo ? lo : (v < hi ? v : hi);
}
// V clamped to a byte, 0 .. 255.
inline int32_t blimit(int32_t v) {
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}
// The first argument on a tie.
inline double dmin(double a, double b) {
    return a <= b ? a : b;
}
inline double dmax(double a, double b) {
    return b > a ? b : a;
}
// Trunc(x), plus 1 when the fractional part is above 0: PxCeil(2.0) = 2, PxCeil(-1.5) = -1.
int32_t PxCeil(long double x);
// Trunc(x), minus 1 when the fractional part is below 0: ifloor(-1.5) = -2. The resamplers and the
// rotation use it.
int32_t ifloor(long double x);

// ---- Swaps ----

void iswap(int32_t& a, int32_t& b);
void dwswap(uint32_t& a, uint32_t& b);
void bswap(uint8_t& a, uint8_t& b);
// Orders a rectangle: exchanges the x values when x2 < x1 and the y values when y2 < y1.
void OrdCor(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2);

// ---- Colours ----

inline TRGB CreateRGB(uint8_t r, uint8_t g, uint8_t b) {
    return TRGB{b, g, r};
}
// The library's grey level: (21 red + 71 green + 8 blue) div 100, 0 .. 255.
inline int32_t _RGBToGray(const TRGB& c) {
    return int32_t((21u * c.r + 71u * c.g + 8u * c.b) / 100u);
}
// Red in the low byte, green in the next, blue in the third.
inline TColor TRGB2TColor(const TRGB& c) {
    return TColor(uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16);
}
// The same from three integers, which are not masked.
inline TColor RGB2TColor(int32_t r, int32_t g, int32_t b) {
    return TColor(uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16);
}
// The framework colour as a TRGB; a system colour is resolved first.
TRGB TColor2TRGB(TColor c);
inline bool EqualRGB(const TRGB& a, const TRGB& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}
// Index of the entry among the first N of Palette with the smallest sum of absolute channel
// differences to C (the first on a tie); 0 when N <= 0. The second argument is not used.
int32_t _GetSimilColor(const TRGB* Palette, int32_t Unused, int32_t N, const TRGB& C);

// ---- 1-bit rows (most significant bit is the leftmost pixel) ----

// Non-zero when pixel X of the row is set.
inline int32_t _GetPixelbw(const uint8_t* Row, int32_t X) {
    return Row[X >> 3] & (0x80 >> (X & 7));
}
// Sets pixel X for a non-zero Value, clears it for 0.
inline void _SetPixelbw(uint8_t* Row, int32_t X, int32_t Value) {
    if (Value != 0)
        Row[X >> 3] = uint8_t(Row[X >> 3] | (0x80 >> (X & 7)));
    else
        Row[X >> 3] = uint8_t(Row[X >> 3] & ~(0x80 >> (X & 7)));
}

// ---- Pixel runs ----

// Swaps red and blue in place in N pixels. The second argument is not used.
void _RGB2BGR(TRGB* Buf, int32_t Unused, int32_t N);
void _BGR2RGB(TRGB* Buf, int32_t N);
// Copies N pixels from Src to Dest with red and blue swapped.
void _CopyBGR_RGB(TRGB* Dest, const TRGB* Src, int32_t N);

// Entry i holds the eight pixels of the 1-bit byte i: white (255, 255, 255) for a set bit, black for
// a clear one, leftmost pixel first.
extern const std::array<std::array<TRGB, 8>, 256> C1TO24;

// ---- Colour reduction, black and white, bit depths ----
//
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
// ---- end of colour reduction, black and white, bit depths ----

// ---- DIB and bitmap copies ----
//
// A packed DIB is the CF_DIB clipboard layout: a 40-byte BITMAPINFOHEADER, the colour table (or three
// DWORD masks for BI_BITFIELDS), then rows padded to 4 bytes, bottom-up for a positive height and
// top-down for a negative one.

// A packed DIB (movable global block) of the rectangle x1 .. x2 - 1, y1 .. y2 - 1 (x2 = 0: the width,
// y2 = 0: the height; clipped to the bitmap): 1 bit with the colour table black, white for px1g, and
// 24 bits for every other format (grey and palette pixels as their colours). Null for an empty
// rectangle.
HGLOBAL _CopyBitmaptoDIBEx(TPxBaseBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The same from a pf24bit or pf1bit framework bitmap.
HGLOBAL _CopyBitmaptoDIB(TBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Decodes a packed DIB into the bitmap (allocated at its size: px1g for 1 bit, px24RGB otherwise) and
// returns its bit count. Dib is a global block (its size bounds the reading), or with IsPointer the
// DIB's bytes themselves, DibSize of them (SIZE_MAX: not known; the caller vouches for the bytes).
// Pixels, when given, holds the pixel data instead of the block (PixelsSize bytes, likewise), as video
// frames come; compressed YUV frames (FOURCC compression) are decoded only from it. Headers that are
// not valid or whose pixels would not fit the bytes given return 0 and leave the bitmap unchanged.
int32_t _CopyDIB2BitmapEx(const void* Dib, TPxBaseBitmap* Bitmap, const void* Pixels, bool IsPointer,
                          size_t DibSize = SIZE_MAX, size_t PixelsSize = SIZE_MAX);
// How the pixels of one DIB row are coded (see _DibRowTo24).
struct TDibRowFormat {
    // 4, 8, 16, 24 or 32; other counts decode nothing.
    int32_t BitCount = 24;
    // 4 and 8 bits: the colour table; an index past its end gives black.
    const TRGB* Colours = nullptr;
    uint32_t ColourCount = 0;
    // 16 and 32 bits: the red, green and blue masks. All 0: 5-5-5 for 16 bits, and blue, green, red
    // and an unused byte for 32 bits.
    uint32_t Masks[3] = {0, 0, 0};
    // Masked channels: each is moved to the top of its byte (5 bits of 31 give 248). True finds each
    // channel's place and width on its own, whatever the layout; false takes 16-bit channels as lying
    // red above green above blue with no gap, as clipboard DIBs are read.
    bool FullRange = true;
};
// Decodes Width pixels of one DIB row into 24-bit pixels (blue, green, red).
void _DibRowTo24(const TDibRowFormat& Format, const uint8_t* Src, uint8_t* Dest, int32_t Width);
// The same into a framework bitmap (made pf1bit or pf24bit).
int32_t _CopyDIB2Bitmap(const void* Dib, TBitmap* Bitmap, const void* Pixels, bool IsPointer,
                        size_t DibSize = SIZE_MAX, size_t PixelsSize = SIZE_MAX);
// Draws a packed DIB into a DIB-section bitmap allocated at its size (1 bit for 1-bit DIBs, 24 bits
// otherwise); DIBs of other compressions than BI_RGB and BI_BITFIELDS are drawn only from Pixels.
// Returns the DIB's bit count, 0 when it is refused.
int32_t _PxCopyDIB2Bitmap2Ex(const void* Dib, TPxDibbitmap* Bitmap, const void* Pixels, bool IsPointer,
                             size_t DibSize = SIZE_MAX, size_t PixelsSize = SIZE_MAX);
// Copies Count bits from bit SrcBit of Src to bit DestBit of Dest (most significant bit first); the
// destination bits outside the run keep their values. At most SrcLen bytes are read, counted from the
// byte holding SrcBit. Nothing for Count < 1, DestBit < 0 or SrcBit < 0.
void _CopyBits(uint8_t* Dest, const uint8_t* Src, int32_t DestBit, int32_t SrcLen, int32_t Count,
               int32_t SrcBit);
// Dst becomes the rectangle x1 .. x2 - 1, y1 .. y2 - 1 of Src (x2 = 0 or beyond the width: the width,
// likewise y2) in Src's pixel format; only pf24bit and pf1bit pixels are copied.
void _CopyBitmapRect(TBitmap* Src, TBitmap* Dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Dst becomes a copy of Src: pixel format, size, pixels and palette (1 x 1 in Src's format when Src is
// empty).
void PxCopyBitmap(TBitmap* Src, TBitmap* Dst);
std::unique_ptr<TBitmap> PxCloneBitmap(TBitmap* Src);
// Polygon copies through clip regions. A point whose X is 0xFFFFF ends one polygon and starts the next.
constexpr int32_t PolygonBreak = 0xFFFFF;
// Copies the polygons' area of Src to Dst so that their bounding box lands at Dest (Dst grows to hold it).
void _CopyPolygonToPoint(TBitmap* Src, const TPoint* Points, int32_t Count, const TPoint& Dest, TBitmap* Dst);
// Copies the bounding box's size from Src at Source into Dst at the polygons' place, clipped to them.
void _CopyPointToPolygon(TBitmap* Src, const TPoint* Points, int32_t Count, const TPoint& Source,
                         TBitmap* Dst);
// Draws Src into Dst at (X, Y), clipped to the polygons.
void _CopyPolygonBitmap(TBitmap* Dst, TBitmap* Src, int32_t X, int32_t Y, const TPoint* Points,
                        int32_t Count);

// ---- YUV video frames into 24-bit pictures ----
//
// Each copy reads a frame of the bitmap's size (the caller makes sure Data holds it) into a px24RGB
// bitmap of that size. Flip true writes the frame's first row into row 0, false into the last row.

// BT.601 conversion: d = (Y - 16) x 1.164, u = U - 128, v = V - 128; blue = d + 2.018 u,
// green = d - 0.813 v - 0.391 u, red = d + 1.596 v, each rounded (halves to even) and clamped.
void YUV2RGB(int32_t Y, int32_t U, int32_t V, TRGB& c);
void _CopyIYU1ToBitmap(const void* Data, TPxBaseBitmap* Bitmap, bool Flip);
void _CopyIYU2ToBitmap(const void* Data, TPxBaseBitmap* Bitmap, bool Flip);
void _CopyUYVYToBitmap(const void* Data, TPxBaseBitmap* Bitmap, bool Flip);
void _CopyYUY2ToBitmap(const void* Data, TPxBaseBitmap* Bitmap, bool Flip);
void _CopyYVYUToBitmap(const void* Data, TPxBaseBitmap* Bitmap, bool Flip);
void _CopyY41PToBitmap(const void* Data, TPxBaseBitmap* Bitmap, bool Flip);
void _CopyY211ToBitmap(const void* Data, TPxBaseBitmap* Bitmap, bool Flip);
void _CopyCLJRToBitmap(const void* Data, TPxBaseBitmap* Bitmap, bool Flip);
void _CopyYVU9ToBitmap(const void* Data, TPxBaseBitmap* Bitmap, bool Flip);
void _CopyYV12ToBitmap(const void* Data, TPxBaseBitmap* Bitmap, bool Flip);
void _CopyI420ToBitmap(const void* Data, TPxBaseBitmap* Bitmap, bool Flip);
// The bytes a frame of this FOURCC and size occupies; 0 for a code none of the copies reads.
size_t YUVFrameSize(uint32_t FourCC, int32_t Width, int32_t Height);

// ---- 3x3 filters and the filter file ----

// The preset kernels, indexed by TPxFilterPresets.
extern const std::array<TGraphFilter, 9> PxFiltPres;
// Convolves the half-open rectangle of a px24RGB bitmap with Filter (other formats are left alone):
// border rows and columns are repeated, each channel's sum is divided by the divisor (truncating) and
// clamped to 0 .. 255, and every output pixel comes from unfiltered pixels. Progress after each row.
void _ApplyFilter(TPxBitmap* Bitmap, const TGraphFilter& Filter, int32_t x1, int32_t y1, int32_t x2,
                  int32_t y2, TProgressRec& Progress);
// The same on a px8g bitmap (an alpha channel), without progress.
void _ApplyFilterGray(TPxBitmap* Bitmap, const TGraphFilter& Filter, int32_t x1, int32_t y1, int32_t x2,
                      int32_t y2);
// The filter file: the bytes 1, 3, 3, then the 40 bytes of the filter. Saving replaces the file in one
// step (raises EFCreateError when it cannot be written). Loading reads the first 43 bytes; a file that
// cannot be opened, is shorter or does not begin with 1, 3, 3 gives false and leaves Filter as it was.
void SaveFilterToFile(const AnsiString& FileName, const TGraphFilter& Filter);
bool LoadFilterFromFile(const AnsiString& FileName, TGraphFilter& Filter);
void SaveFilterToStream(TStream* Stream, const TGraphFilter& Filter);
bool LoadFilterFromStream(TStream* Stream, TGraphFilter& Filter);

// ---- Image statistics (no pixel changes) ----

// Clears Hist, then counts the red, green, blue and grey levels of the px24RGB pixels of the
// half-open rectangle (clipped); other formats leave every count 0.
void _GetHistogram(TPxBitmap* Bitmap, THistogram& Hist, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The number of distinct colours in the rectangle of a px24RGB bitmap; 0 for other formats.
int32_t _GetImageNumColors(TPxBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The mean colour of the whole bitmap in any format: per row the channel sums divided by the width,
// these row means summed and divided by the height (integer divisions). px16g gives its 16-bit mean.
// (128, 128, 128) when the pixels cannot be read.
void _GetMediaContrastRGB(TPxBitmap* Bitmap, int32_t& R, int32_t& G, int32_t& B);
// Row (Vert) and column (Horiz) profiles of the half-open rectangle: the grey-level sums of px24RGB
// pixels or the count of set px1g pixels, each scaled so that the largest entry becomes VertNorm
// (HorizNorm); all zeros stay zeros. Other formats leave Result as it was. Progress after each row.
void _CalcDensityHistogram(TPxBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                           int32_t VertNorm, int32_t HorizNorm, TPxDensityHistogram& Result,
                           const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);
// True for a px24RGB bitmap whose every pixel has red = green = blue; false for every other format.
bool _IsGrayScaleBitmap(TPxBitmap* Bitmap);
// The grey-level counts of every pixel in any format: px1g counts clear pixels at 0 and set ones at 1,
// px16g its value div 256, px8g its level, px8p and px24RGB the grey level of the colour.
void _CalcGrayHistogram(TPxBitmap* Bitmap, std::array<int64_t, 256>& Counts);
// Error measures between two px24RGB bitmaps of equal size (d = second - first per channel); true when
// they are equal. Bitmaps of other formats or sizes give false and leave Result as it was.
bool _PxComputeDiff(TPxBitmap* First, TPxBitmap* Second, TPxImageEquality& Result);
// Exact comparisons: equal size and pixel format and equal pixel bytes (and alpha channels for the
// pixel store). Bitmaps of different formats are never equal.
bool _BitmapCompareX(TBitmap* A, TBitmap* B);
bool _BitmapCompareXEx(TPxBitmap* A, TPxBitmap* B);

// ---- Dot grid, transparent colours, dominant colour (workers; see the component's methods) ----

// Every (Dist + 1)-th pixel of every (Dist + 1)-th row of the half-open rectangle (clipped), counted
// from its top-left corner, becomes Color; Dist 0 paints every pixel. px24RGB only. Progress after
// each row.
void _PaintMark(TPxBitmap* Bitmap, int32_t Dist, const TRGB& Color, int32_t x1, int32_t y1, int32_t x2,
                int32_t y2, const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);
// Sets the alpha value (its low byte) of the pixels of the half-open rectangle whose colour lies in a
// range: px24RGB pixels whose red, green and blue each lie between MinColor's and MaxColor's
// (inclusive); px1g set pixels when MinColor's red is not 0, else the clear ones. The alpha channel is
// made (fully opaque) on first use and its full-opacity flag brought up to date at the end. Other
// formats change nothing. Progress after each row.
void _SetTransparentColors(TPxBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                           const TRGB& MinColor, const TRGB& MaxColor, int32_t Alpha,
                           const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);
// The most frequent colour of a px1g or px24RGB bitmap and its share in percent (truncated); -1 for an
// empty bitmap or another format (Color unchanged). 1-bit pictures: black wins only with more pixels
// than white. 24-bit: on a tie the colour met first in the colour hash's order wins.
int32_t _GetDominantColor(TPxBitmap* Bitmap, TRGB& Color);
// ---- end of dot grid, transparent colours, dominant colour ----

// ---- Resampling ----
//
// The destination already has the wanted size; every routine overwrites all of its pixels (or leaves
// it untouched when it cannot work: an unsupported pixel format, an empty source).

// Scales a px24RGB source with a filter kernel (two separable passes with integer weights);
// rfFastLinear goes to _ResampleLinearEx, rfBilinear and rfBicubic to _PxQResample. rfNone is not a
// kernel: callers stretch with _PxBmpStretchEx instead (given here, it is taken as rfNearest).
void _ResampleEx(TPxBaseBitmap* Source, TPxBaseBitmap* Dest, TResampleFilter Filter,
                 const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);
// _ResampleEx into a window of the resampled picture (see TPxResampleWindow); a window that does not lie
// inside the picture leaves the destination untouched.
void _ResampleWindowEx(TPxBaseBitmap* Source, TPxBaseBitmap* Dest, TResampleFilter Filter,
                       const TPxResampleWindow& Window);
// The same from a 1-bit picture into a px24RGB destination (grey), interpolating in both directions
// (no area reduction).
void _Resample1bitWindowEx(TPxBitmap* Source, TPxBitmap* Dest, TResampleFilter Filter,
                           const TPxResampleWindow& Window);
// The area reduction of a whole 1-bit picture into a window of the reduced picture (px24RGB grey).
void _SubResample1bitWindowEx(TPxBaseBitmap* Source, TPxBitmap* Dest, const TPxResampleWindow& Window);
// The same for an alpha channel (8 bits) into an alpha channel.
void _ResampleAlphaWindowEx(TPxBitmap* Source, TPxBitmap* Dest, TResampleFilter Filter,
                            const TPxResampleWindow& Window);
// The same on pf24bit framework bitmaps (the destination is made pf24bit); the three non-kernel
// filters go to _ResampleLinear.
void _Resample(TBitmap* Source, TBitmap* Dest, TResampleFilter Filter,
               const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);
// A 1-bit source (set bits 255, clear bits 0) into a 24-bit grey destination.
void _Resample1bitEx(TPxBitmap* Source, TPxBitmap* Dest, TResampleFilter Filter);
void _Resample1bit(TBitmap* Source, TBitmap* Dest, TResampleFilter Filter);
// 8-bit masks and alpha channels.
void _ResampleAlpha(TPxMask* Source, TPxMask* Dest, TResampleFilter Filter);
void _ResampleAlphaEx(TPxBitmap* Source, TPxBitmap* Dest, TResampleFilter Filter,
                      const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);

// Linear interpolation when enlarging and box averaging when shrinking, in two passes with 17-bit
// fractions.
void _ResampleLinearEx(TPxBaseBitmap* Source, TPxBaseBitmap* Dest,
                       const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);
void _ResampleLinear(TBitmap* Source, TBitmap* Dest, const TPxProgressEvent& OnProgress = nullptr,
                     TObject* Sender = nullptr);
void _ResampleLinearAlpha(TPxMask* Source, TPxMask* Dest, const TPxProgressEvent& OnProgress = nullptr,
                          TObject* Sender = nullptr);
// A 1-bit source into a 24-bit grey destination (the area reduction when both sizes shrink).
void _ResampleLinear1BitEx(TPxBitmap* Source, TPxBitmap* Dest, const TPxProgressEvent& OnProgress = nullptr,
                           TObject* Sender = nullptr);
void _ResampleLinear1Bit(TBitmap* Source, TBitmap* Dest, const TPxProgressEvent& OnProgress = nullptr,
                         TObject* Sender = nullptr);
// Reduces the inclusive rectangle x1 .. x2, y1 .. y2 of a 1-bit image into a 24-bit grey destination by
// counting the set bits under each output pixel, so thin lines survive the reduction.
void _SubResample1bitFilteredEx(TPxBaseBitmap* Source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                TPxBitmap* Dest);
void _SubResample1bitFiltered(TBitmap* Source, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TBitmap* Dest);
// The same from the bits of a bottom-up 1-bit DIB; the result is the rows of a bottom-up 24-bit DIB
// (empty when the output size is below 1).
std::vector<uint8_t> _SubResample1bitFilteredDIB(const uint8_t* Bits, int32_t Width, int32_t Height,
                                                 int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                                 int32_t OutWidth, int32_t OutHeight);
// Nearest-pixel stretch in any pixel format (the destination has the source's format).
void _PxBmpStretchEx(TPxBaseBitmap* Source, TPxBaseBitmap* Dest);
// The same for framework bitmaps, drawn as a DIB.
void _PxBmpStretch(TBitmap* Source, TBitmap* Dest);

// Rotates a px24RGB image (in place) by Angle degrees counter-clockwise with bilinear or bicubic
// interpolation; the corners are filled with Background and the edges come out antialiased.
void _PxQRotate(TPxBitmap* Bitmap, double Angle, TColor Background, TPxAntialiasMode Mode,
                const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);
// The same on an 8-bit image (an alpha channel: Background 0).
void _PxQRotate8(TPxBitmap* Bitmap, double Angle, uint8_t Background, TPxAntialiasMode Mode);
// Scales a px24RGB source by integrating the bilinearly (Mode 0) or bicubically (Mode 1) interpolated
// source over each output pixel.
void _PxQResample(TPxBaseBitmap* Source, TPxBaseBitmap* Dest, int32_t Mode,
                  const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);
// _PxQResample into a window of the resampled picture; a window that does not lie inside the picture
// leaves the destination untouched.
void _PxQResampleWindow(TPxBaseBitmap* Source, TPxBaseBitmap* Dest, int32_t Mode,
                        const TPxResampleWindow& Window, const TPxProgressEvent& OnProgress = nullptr,
                        TObject* Sender = nullptr);

} // namespace Pximageproc

// ---------------------------------------------------------------------------------------------------
// Colour spaces, colour shifts, tone operations, bump mapping (the workers of the processing
// component's colour and tone operations; the component's methods are declared in its class).
//
// Workers take the bitmap, their values, the half-open rectangle x1 .. x2 - 1, y1 .. y2 - 1 (x2 and y2
// are clipped to the bitmap), the progress handler and the sender it reports with. They change px24RGB
// bitmaps only (those that say so also 1-bit ones) and leave every other format as it is. Row-wise
// workers report Pximageproc::RowProgress after each row.

// The colour channels an operation may be limited to (bits 0, 1, 2).
enum TPxChannel : uint8_t { pxcRed, pxcGreen, pxcBlue };
using TPxChannels = Set<TPxChannel>;

namespace Pximageproc {

// ---- Colour spaces ----

// HSL as fractions 0 .. 1 (hue a fraction of the full turn).
void RGB2HSL(const TRGB& c, double& H, double& S, double& L);
// H, S and L are clamped into 0 .. 1 (the hue does not wrap); each channel is Trunc(value x 255).
void HSL2RGB(TRGB& c, double H, double S, double L);
// HSV in small integers: hue 0 .. 359 degrees, saturation and value 0 .. 99.
void RGB2HSV(const TRGB& c, int32_t& H, int32_t& S, int32_t& V);
// H is clamped into 0 .. 359, S and V into 0 .. 99.
void HSV2RGB(TRGB& c, int32_t H, int32_t S, int32_t V);

// ---- Colour shifts ----

// Each pixel through RGB2HSL, then HSL2RGB with H + oHue / 360, S + oSat / 100, L + oLum / 100 (the
// shifted values saturate at the ends).
void _HSLvar(TPxBitmap* Bitmap, int32_t oHue, int32_t oSat, int32_t oLum, int32_t x1, int32_t y1, int32_t x2,
             int32_t y2, const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);
// The same through RGB2HSV and HSV2RGB with H + oHue, S + oSat, V + oVal.
void _HSVvar(TPxBitmap* Bitmap, int32_t oHue, int32_t oSat, int32_t oVal, int32_t x1, int32_t y1, int32_t x2,
             int32_t y2, const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);
// Adds r, g and b to red, green and blue, clamped to 0 .. 255.
void _IntensityRGBall(TPxBitmap* Bitmap, int32_t r, int32_t g, int32_t b, int32_t x1, int32_t y1, int32_t x2,
                      int32_t y2, const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);

// ---- Channel extraction ----
//
// Each result is a px24RGB picture of the source's size whose three channels carry the extracted
// value. Progress after row y (from 0): Trunc(y x 100 / height). Nothing (null) when the source is not
// px24RGB.

// The byte at position Ch of each pixel in memory order: 0 blue, 1 green, 2 red (above 2: red, below
// 0: blue).
std::unique_ptr<TPxBitmap> _GetRGBChannel(TPxBitmap* Bitmap, int32_t Ch,
                                          const TPxProgressEvent& OnProgress = nullptr,
                                          TObject* Sender = nullptr);
// Ch 0 hue Trunc(H / 359 x 255), 1 saturation and 2 value Trunc(S or V / 99 x 255); any other Ch: hue.
std::unique_ptr<TPxBitmap> _GetHSVChannel(TPxBitmap* Bitmap, int32_t Ch,
                                          const TPxProgressEvent& OnProgress = nullptr,
                                          TObject* Sender = nullptr);
// Allocates R, G and B at the source's size as px24RGB and fills them with red, green and blue.
void _GetRGBChannelAll(TPxBitmap* Bitmap, TPxBitmap* R, TPxBitmap* G, TPxBitmap* B,
                       const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);
// The same with hue, saturation and value scaled to 0 .. 255 as _GetHSVChannel does.
void _GetHSVChannelAll(TPxBitmap* Bitmap, TPxBitmap* H, TPxBitmap* S, TPxBitmap* V,
                       const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);

// ---- Tone ----

// Each channel c with mean m becomes blimit(m + (c - m) x f / 65536) (truncated toward zero), with
// f = Trunc((vv / 10 + 1) x 65536) for vv >= 0 and Trunc((1 - sqrt(-vv) / 10) x 65536) below: vv 0 keeps
// the image, -100 paints it in the mean colour, below -100 levels mirror around the mean.
void _ContrastRGB(TPxBitmap* Bitmap, int32_t vv, int32_t meanR, int32_t meanG, int32_t meanB, int32_t x1,
                  int32_t y1, int32_t x2, int32_t y2, const TPxProgressEvent& OnProgress = nullptr,
                  TObject* Sender = nullptr);
// Every pixel gets its grey level (_RGBToGray) in all three channels; the bitmap stays px24RGB.
void _ConvertToGray(TPxBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                    const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);
// Channel by channel (red, green, blue): a value <= DownLimit's becomes DownVal's; then a value (as it
// now stands) above UpLimit's becomes UpVal's. Limits (0, 0, 0) and (255, 255, 255) change nothing.
void _Threshold(TPxBitmap* Bitmap, const TRGB& DownLimit, const TRGB& UpLimit, const TRGB& DownVal,
                const TRGB& UpVal, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);
// A pixel whose three channels all lie within BeginColor .. EndColor (inclusive) becomes CastColor.
void _CastColorRange(TPxBitmap* Bitmap, const TRGB& BeginColor, const TRGB& EndColor, const TRGB& CastColor,
                     int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                     const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);
// 24-bit: every channel c becomes 255 - c; 1-bit: every pixel bit of the rectangle is toggled.
void _Negative(TPxBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
               const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);
// Inverts Len bytes (bitwise not).
void _NegativeBuffer(void* Buf, int32_t Len);
// Inverts every bit of every row of a 1-bit picture (other formats stay): what a set bit means flips.
void _Negative1Bit(TBitmap* Bitmap);
void _Negative1BitEx(TPxBitmap* Bitmap);
// An equalization of the grey-level histogram of the whole bitmap that resolves ties by the local 3 x 3
// mean; only the rectangle changes.
void _HistAutoEqualize(TPxBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                       const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);
// A level stretch per channel: LowLimit to 0 first, then HighLimit (each channel at least 1) to 255.
// Nothing when LowLimit equals the raised HighLimit.
void _HistEqualize(TPxBitmap* Bitmap, const TRGB& LowLimit, const TRGB& HighLimit, int32_t x1, int32_t y1,
                   int32_t x2, int32_t y2, const TPxProgressEvent& OnProgress = nullptr,
                   TObject* Sender = nullptr);
// The whole bitmap through t[i] = Round((i / 255) ^ (1 / Gamma) x 255) in the channels of Channels.
// Progress after row y (from 0): Trunc(y x 100 / height).
void _PxGammaCorrect(TPxBitmap* Bitmap, TPxChannels Channels, const TPxProgressEvent& OnProgress,
                     TObject* Sender, double Gamma);
// Source stretched (nearest pixel) to the clipped rectangle's size is blended in: each channel becomes
// Round(c x pct / 100 + s x (100 - pct) / 100), pct the share of the image that stays.
void _Merge(TPxBitmap* Bitmap, TPxBitmap* Source, int32_t pct, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
            const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);
// 24-bit: every pixel becomes Color; 1-bit: every bit is set when Color's red is not 0, else cleared.
void _Fill(TPxBitmap* Bitmap, const TRGB& Color, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
           const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);

// ---- Bump mapping ----

// Lights the rectangle as a relief of its grey levels under a round lamp at (LightX, LightY) with radii
// LightWidth and LightHeight in LightColor; Mix is the percentage of the image's own colours kept.
// Nothing unless the bitmap is px24RGB and both radii are not 0. Stops when Progress's abort flag is set.
void _BumpMapping(TPxBitmap* Bitmap, int32_t LightX, int32_t LightY, int32_t LightWidth, int32_t LightHeight,
                  int32_t Mix, const TRGB& LightColor, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                  TProgressRec& Progress);

// ---- Effects: Gaussian blur, soft shadow, lens, wave, morphological filters ----

// The Gaussian kernel of a radius in 16-bit fixed point: w(d) = Round(q(d) x 65536 / S) for
// q(d) = exp(-(d / r)^2 / 2) and S the sum of q over d = -100 .. 100 (not renormalised after rounding),
// cut to the reach R: the largest d (at most 100, at least 1) where w(d) or w(-d) is not 0.
struct TPxGaussKernel {
    int32_t Reach = 1;
    // w(-Reach) .. w(Reach).
    std::vector<int32_t> Weights;
    int32_t Weight(int32_t d) const { return Weights[size_t(d + Reach)]; }
};
// Radius above 0.
TPxGaussKernel PxGaussKernel(double Radius);
// Blurs a whole px8g or px24RGB bitmap: every row, then every column through the kernel, the pixels
// beyond either end repeating the end pixel. Radius <= 0 or another format: nothing. Progress after each
// row and column, below 100.
void _PxGBlur(TPxBitmap* Bitmap, double Radius, const TPxProgressEvent& OnProgress = nullptr,
              TObject* Sender = nullptr);
// The same over the inclusive rectangle of a px8g bitmap (clipped), the ends repeated within it.
void _PxGBlurRect8(TPxBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double Radius);
// A drop shadow from the alpha channel (made opaque first when missing): the alpha is blurred and moved by
// the offsets, and where the picture was transparent the pixels take ShadowColor (px24RGB) or black
// (px1g) with the blurred alpha. AdaptSize first grows the picture by the margin
// f = max(2 x max(|OffsetX|, |OffsetY|) + Trunc(Radius x 5), 1) to W + f by H + f, black and transparent,
// the picture centred.
void _PxAddSoftShadow(TPxBitmap* Bitmap, double Radius, int32_t OffsetX, int32_t OffsetY, bool AdaptSize,
                      const TRGB& ShadowColor, const TPxProgressEvent& OnProgress = nullptr,
                      TObject* Sender = nullptr);
// The same limited to the inclusive rectangle and what its shadow reaches, black shadow, no size change;
// returns the margin used.
int32_t _PxAddSoftShadowRect(TPxBitmap* Bitmap, double Radius, int32_t OffsetX, int32_t OffsetY, int32_t x1,
                             int32_t y1, int32_t x2, int32_t y2);
// Refracts the ellipse of Width x Height centred at (cx, cy) (cut to the picture) as a glass lens of the
// refraction index (below 1 taken as 1). px24RGB only.
void _lens(TPxBitmap* Bitmap, int32_t cx, int32_t cy, int32_t Width, int32_t Height, double Refraction,
           TProgressRec& Progress);
// Ripples: every pixel is displaced along the radius from the centre by a sine wave of the amplitude,
// half-wavelength and phase (degrees), bilinearly sampled; Reflective mirrors the wave's troughs.
// Amplitude or Wavelength 0: nothing. px24RGB only.
void _wave(TPxBitmap* Bitmap, int32_t Amplitude, int32_t Wavelength, int32_t Phase, bool Reflective,
           TProgressRec& Progress);
// Grey-level morphology on the half-open rectangle of a px24RGB bitmap with a (2 x WinSize + 1) square
// window, the rectangle's edge pixels repeating outward: Op 0 maximum (dilation), 1 minimum (erosion),
// 2 opening (minimum, then maximum), 3 closing (maximum, then minimum); other Ops and WinSize <= 0 do
// nothing. Each pixel takes the whole colour of the first brightest (darkest) neighbour by luminance.
// Progress after each row, 100 at most.
void _MorphFilter(TPxBitmap* Bitmap, int32_t WinSize, int32_t Op, int32_t x1, int32_t y1, int32_t x2,
                  int32_t y2, const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);
// ---- end of effects ----

} // namespace Pximageproc

// ---- Geometry: mirroring, quarter turns, rotation by any angle, clearing through a mask ----

// The direction of a mirror: fdHorizontal exchanges left and right, fdVertical top and bottom.
enum TFlipDir : uint8_t { fdHorizontal, fdVertical };
const TTypeInfo* TypeInfo(const TFlipDir*);

namespace Pximageproc {

// Mirrors a px24RGB or px1g bitmap in place (a 1-bit row keeps exactly its Width pixels); other formats
// are left as they are.
void _FlipEx(TPxBitmap* Bitmap, TFlipDir Dir);
// Exact quarter turns: Dest gets Source's pixel format, Width = Source's height and Height = Source's
// width. Clockwise (the "o" members): the source's top row becomes the right column; counter-clockwise:
// it becomes the left column. The Ex pair turns 24-bit pixels, the Ex8 pair 8-bit ones (a palette is
// carried over), the framework pair pf24bit pixels.
void _Rot90oEx(TPxBitmap* Source, TPxBitmap* Dest);
void _Rot90Ex(TPxBitmap* Source, TPxBitmap* Dest);
void _Rot90oEx8(TPxBitmap* Source, TPxBitmap* Dest);
void _Rot90Ex8(TPxBitmap* Source, TPxBitmap* Dest);
void _Rot90o(TBitmap* Source, TBitmap* Dest);
void _Rot90(TBitmap* Source, TBitmap* Dest);
// Rotates in place by Angle degrees counter-clockwise (used in steps of 0.001 degree): quarter turns,
// then three shears, optionally blended with 12-bit weights. The result grows to hold the whole
// picture; uncovered pixels take Background. px24RGB is rotated by shears, px8g and px8p go to
// _RotateEx8 and _rotate8bit (palette indexes are never blended), px16g is left alone, px1g goes to
// _rotate1bitEx (set background bit when every channel of Background is non-zero).
void _RotateEx(TPxBitmap* Bitmap, double Angle, bool AntiAlias, const TRGB& Background,
               const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);
// The same on one byte per pixel (px8g and px8p; others are left alone); used for alpha channels.
void _RotateEx8(TPxBitmap* Bitmap, double Angle, bool AntiAlias, uint8_t Background,
                const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);
// Nearest-neighbour rotation of a bitmap read as 1-bit; Background is the bit (0 or 1) outside the
// source. Exact quarter and half turns for 90, -90, 270, 180 and -180.
void _rotate1bitEx(TPxBitmap* Bitmap, double Angle, int32_t Background, TProgressRec& Progress);
// The same on a pf1bit framework bitmap.
void _rotate1bit(TBitmap* Bitmap, double Angle, int32_t Background, TProgressRec& Progress);
// Nearest-neighbour rotation of a px8g or px8p bitmap (indexes stay indexes); others are left alone.
void _rotate8bit(TPxBitmap* Bitmap, double Angle, uint8_t Background);
// Paints the pixels the mask selects with Color (an 8-bit mask blends by its value).
void _ClearSelMaskEx(TPxBitmap* Bitmap, TPxMask* Mask, TColor Color);

} // namespace Pximageproc

// ---- Black-and-white clean-up, magic wand, Shen-Castan edges, Hough skew (begin) ----

// How the view's magic wand selects: the outline of the connected area, the connected area in the
// mask, or every similar pixel of the image.
enum TPxMagicWandMode : uint8_t { pxwInclusive, pxwExclusive, pxwGlobal };
const TTypeInfo* TypeInfo(const TPxMagicWandMode*);

namespace Pximageproc {

// In a px1g bitmap (others stay as they are), every pixel of the half-open rectangle of the target
// colour (Value not 0: set bits, 0: clear bits) with at most Size target pixels in its 3 x 3
// neighbourhood (itself included) takes the other colour.
void _PxRemoveIsolatedPixels1Bit(TPxBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                 int32_t Value, int32_t Size);
// The kFill salt-and-pepper filter on a px1g bitmap (others stay as they are): alternating black and
// white passes fill isolated cores of the window (3 is the size the library uses) until Iterations
// passes are made or two passes in a row change nothing. The outermost rows and columns never change.
// Inverted exchanges the roles of black and white. Progress (when given) after each pass, and the
// passes stop when its abort flag is set.
void _kf_kfill(TPxBitmap* Bitmap, bool ConnectivityTest, bool StrictBlack, int32_t Window, int32_t Iterations,
               bool Inverted, TProgressRec* Progress = nullptr);

// The outline of the 4-connected area of colours within Tolerance (per channel) of the pixel (X, Y) of
// a px24RGB bitmap, as polygon vertices on pixel edges; MaxFilter closes one-pixel gaps inside the
// area's box. Empty for other formats or a seed outside the bitmap.
std::vector<TPoint> _MakeMagicWandPoints(TPxBitmap* Bitmap, int32_t X, int32_t Y, bool MaxFilter,
                                         int32_t Tolerance);
// Sets the mask pixels of that connected area (with MaxFilter, grown by one pixel on every side);
// never clears one. Nothing for other formats or a seed outside the bitmap.
void _MakeMagicWandPointsEx(TPxBitmap* Bitmap, int32_t X, int32_t Y, bool MaxFilter, int32_t Tolerance,
                            TPxMask* Mask);
// Sets the mask pixel of every pixel of the image similar to the one at (X, Y), connected or not.
void _MakeMagicWandPointsEx2(TPxBitmap* Bitmap, int32_t X, int32_t Y, int32_t Tolerance, TPxMask* Mask);

// Dest (may be Source) becomes the 1-bit edge map of Source (px24RGB; other formats are read as their
// colours) by the Shen-Castan method, edges black on white. Progress reports 16, 33, 50, 66, 83, 100
// after its six steps; when the abort flag is set after a step, Dest is left as it was.
void _PxEdgeDetect_ShenCastan(TPxBitmap* Source, TPxBitmap* Dest, double Ratio, double Smoothing,
                              int32_t WindowSize, int32_t ThinFactor, bool Hysteresis,
                              TProgressRec& Progress);

// The angle of the strongest straight line of a px1g picture, in degrees, searched over AngleRange
// degrees around the horizontal in steps of Precision (tenths, 0.1 .. 1). Found is false, and the angle 0,
// when there is nothing to measure: another format, parameters out of range, no black pixel.
struct TPxSkewResult {
    double Angle = 0;
    bool Found = false;
};
TPxSkewResult _pxhoughEx(TPxBitmap* Bitmap, TProgressRec& Progress, int32_t AngleRange, double Precision);
// The angle alone.
double _pxhough(TPxBitmap* Bitmap, TProgressRec& Progress, int32_t AngleRange, double Precision);

} // namespace Pximageproc
// ---- Black-and-white clean-up, magic wand, Shen-Castan edges, Hough skew (end) ----

// ---------------------------------------------------------------------------------------------------
// The processing component: the image every operation works on (a pixel store, a framework bitmap, an
// image view or an image control), the selection through the view's mask, undo and redo snapshots,
// progress and the processing preview dialog.

class TFont;
class TForm;
class TImage;
class TMemoryStream;
class TPxImageProc;
class TPxUndoStack;

// What an undo or redo entry holds: a snapshot of the whole image or a selection the view saved.
enum TPxUndoSource : uint8_t { pxuUnknown, pxuImage, pxuSelection };
const TTypeInfo* TypeInfo(const TPxUndoSource*);

// Options of the preview dialog: open it with its preview locked.
enum TPRPreviewsParamsItem : uint8_t { prppDefaultLockPreview };
using TPRPreviewsParams = Set<TPRPreviewsParamsItem>;
const TTypeInfo* TypeInfo(const TPRPreviewsParamsItem*);

// The pages of the preview dialog.
enum TPreviewEffect : uint8_t {
    peAll,
    peContrast,
    peHSV,
    peHSL,
    peRGB,
    peUserFilt,
    peEqualize,
    peBumpMap,
    peLens,
    peWave,
    peMorph,
    peRotate,
    peFFT
};
using TPreviewEffects = Set<TPreviewEffect>;
const TTypeInfo* TypeInfo(const TPreviewEffect*);

// Raised with the preview dialog's form just before it is shown.
using TPxPreviewEvent = std::function<void(TObject* Sender, TForm* PreviewForm)>;

// The processing preview dialog as the component drives it. The dialog itself belongs to the image
// views library, which installs a maker in Pximageproc::PxPreviewsDialogFactory; the component sets it
// up, puts the part of the image to process into its first preview, shows it and, when the user
// accepts, takes the processed picture back from the same preview.
class TPxPreviewsDialog {
public:
    virtual ~TPxPreviewsDialog() = default;
    virtual void SetDefaultLockPreview(bool Value) = 0;
    // Puts the dialog's words in Language.
    virtual void SetLanguage(TMsgLanguage Language) = 0;
    // Copies Font into the dialog's font.
    virtual void SetFont(TFont* Font) = 0;
    virtual void SetOnProgress(TPxProgressEvent Value) = 0;
    virtual void SetImageProc(TPxImageProc* Value) = 0;
    // The background of both preview views.
    virtual void SetPreviewBackground(TColor Value) = 0;
    // The initial folder of the "Load filter" and "Save filter" file dialogs.
    virtual void SetFilterFolder(const AnsiString& Folder) = 0;
    // The effect pages to offer; the current page is cleared.
    virtual void SetEffects(TPreviewEffects Effects) = 0;
    // The first preview view's framework bitmap: it receives the picture to process and holds the
    // processed result after an accepted dialog.
    virtual TBitmap* GetPreviewBitmap() = 0;
    // The first preview view's picture was replaced.
    virtual void PreviewChanged() = 0;
    // The form handed to OnPreview (may be null).
    virtual TForm* GetForm() = 0;
    // Shows the dialog modally: mrOk when the user accepts.
    virtual int32_t ShowModal() = 0;
};

namespace Pximageproc {

using TPxPreviewsDialogFactory = std::function<std::unique_ptr<TPxPreviewsDialog>(TPxImageProc* Owner)>;
// Installed by the image views library; while none is installed DoPreviews reports false.
extern TPxPreviewsDialogFactory PxPreviewsDialogFactory;

// The percentage a row-wise worker reports after row Y of the rows First .. Last:
// Trunc((Y - First + 1) x 100 / (Last - First + 0.5)), held at 100 at most (a single row would
// otherwise report 200).
int32_t RowProgress(int32_t Y, int32_t First, int32_t Last);

} // namespace Pximageproc

// The working area of an operation: the half-open rectangle x1 .. x2 - 1, y1 .. y2 - 1 (the whole
// image when nothing is selected), the view's polygon and its selection mask (null without a view
// that keeps one).
struct TPxReSel {
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
    const TPoint* PolySel = nullptr;
    int32_t PolySelCount = 0;
    TPxMask* Mask = nullptr;
};

// What an operation requires before it runs.
struct TPxOperationChecks {
    // The pixel format required (pxnull: any).
    TPxPixelFormat Format = px24RGB;
    // Width at least 2 or height at least 2.
    bool MoreThanOnePixel = false;
};

// A worker of the common frame: processes the half-open rectangle of Bitmap.
using TPxRectWorker = std::function<void(TPxBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2)>;

class TPxImageProc : public TPxTargetComponent {
    KELVOR_PUBLISHED(TPxImageProc)

public:
    explicit TPxImageProc(TComponent* AOwner);
    // Drops the registration with the view, frees every snapshot and the working bitmap when owned.
    ~TPxImageProc() override;
    AnsiString ClassName() const override { return "TPxImageProc"; }

    // ---- Targets (each attach first drops the registration with the attached view; the getters,
    // SetAttachedPxBitmap and the working bitmap GetPxBitmap are those of TPxTargetComponent) ----
    // Null detaches the view and leaves its picture as it is; the component then works on an empty
    // bitmap of its own.
    void SetAttachedPxImage(TPxView* Value);
    void SetTImage(TImage* Value);
    // Wraps the caller's framework bitmap; null is ignored while a view or an image control is attached.
    void SetAttachedBitmap(TBitmap* Value);

    // ---- Settings ----
    bool GetAutoUndo() const { return FAutoUndo; }
    void SetAutoUndo(bool Value) { FAutoUndo = Value; }
    // The attached view's background, else the component's own.
    TColor GetReBackground() const;
    void SetReBackground(TColor Value);
    TMsgLanguage GetMsgLanguage() const { return FMsgLanguage; }
    void SetMsgLanguage(TMsgLanguage Value) { FMsgLanguage = Value; }
    TPRPreviewsParams GetPRPreviewParams() const { return FPreviewsParams; }
    void SetPRPreviewParams(TPRPreviewsParams Value) { FPreviewsParams = Value; }
    TFont* GetPreviewFont() const { return FPreviewFont.get(); }
    // Copies the font.
    void SetPreviewFont(TFont* Value);
    const TPxPreviewEvent& GetOnPreview() const { return FOnPreview; }
    void SetOnPreview(TPxPreviewEvent Value) { FOnPreview = std::move(Value); }
    const TPxProgressEvent& GetOnProgress() const { return FOnProgress; }
    void SetOnProgress(TPxProgressEvent Value) { FOnProgress = std::move(Value); }
    // Entries each stack holds at most; values below 1 are taken as 1.
    int32_t GetUndoLimit() const { return FUndoLimit; }
    void SetUndoLimit(int32_t Value);
    TPxLocation GetUndoLocation() const { return FUndoLocation; }
    void SetUndoLocation(TPxLocation Value) { FUndoLocation = Value; }

    // ---- Working area and repaint ----
    // Re-wraps the attached framework bitmap, then fills Sel; true when the view reports a selection.
    virtual bool GetReSel(TPxReSel& Sel);
    // The view's repaint and image-changed notification, or the attached framework bitmap's change.
    void Update();
    // The common frame of an operation: nothing without a working bitmap or when Checks fail (no undo
    // entry either); with AutoUndo a snapshot captioned Caption; Worker on the working area, through
    // the selection mask when there is one (pixels outside it keep their values); Update. False when
    // the operation did not run.
    bool RunOperation(const AnsiString& Caption, const TPxOperationChecks& Checks,
                      const TPxRectWorker& Worker);

    // ---- Colour reduction and black and white (the whole image, never the selection; px24RGB only,
    // except ConvertTo24Bit, which needs px1g) ----
    // Below 3 colours the image becomes 1-bit by DitherMethod; 3 .. 1024 the quantizer's palette (the
    // image stays 24-bit); above 1024 nothing changes (the undo step and Update still happen).
    void ConvertTo(int32_t NumColors, TPxDitherMethod DitherMethod);
    // As ConvertTo, and Palette receives the colours (black and white below 3); nothing for 0 colours.
    void ConvertToPalette(int32_t NumColors, TRGB* Palette, TPxDitherMethod DitherMethod);
    void ConvertToBWOrdered();
    // Level as _ConvertToBWThresholdEx (-1 mean, -2 automatic).
    void ConvertToBWThreshold(int32_t Level);
    // A px1g image becomes px24RGB black and white.
    void ConvertTo24Bit();
    // ---- end of colour reduction and black and white ----

    // ---- Undo and redo (index 0 is the most recent entry, except for the Peek operations) ----
    virtual void SaveUndo(TPxUndoSource Source);
    virtual void Undo() { UndoAt(0); }
    // Restores entry I; the entry stays on its stack.
    virtual void UndoAt(int32_t I);
    virtual void SaveRedo(TPxUndoSource Source);
    // Frees the most recent redo entry.
    virtual void ClearRedo();
    virtual void Redo() { RedoAt(0); }
    virtual void RedoAt(int32_t I);
    void SaveUndoCaptioned(const AnsiString& Caption, TPxUndoSource Source);
    void SaveRedoCaptioned(const AnsiString& Caption, TPxUndoSource Source);
    void ClearUndo();
    void ClearUndoAt(int32_t I);
    void ClearAllUndo();
    void ClearAllRedo();
    // The kind of entry I counted from the oldest (0 = oldest); pxuUnknown out of range.
    TPxUndoSource UndoPeekAt(int32_t I) const;
    TPxUndoSource RedoPeekAt(int32_t I) const;
    bool GetCanUndo() const { return GetUndoCount() > 0; }
    int32_t GetUndoCount() const;
    int32_t GetRedoCount() const;
    // Empty out of range.
    AnsiString GetUndoCaptions(int32_t I) const;
    void SetUndoCaptions(int32_t I, const AnsiString& S);
    AnsiString GetRedoCaptions(int32_t I) const;

    // ---- Colour spaces, colour shifts, tone and bump mapping (px24RGB unless told otherwise) ----
    // Undo captions: the operation's name, and its parameters after a blank, separated by ",".
    void HSLvar(int32_t oHue, int32_t oSat, int32_t oLum);
    void HSVvar(int32_t oHue, int32_t oSat, int32_t oVal);
    void IntensityRGBall(int32_t r, int32_t g, int32_t b);
    // Channel pictures of the whole image (no undo, no selection); null, or nothing, when the image is
    // not px24RGB. The caller owns the results.
    std::unique_ptr<TPxBitmap> GetRGBChannel(int32_t Ch);
    std::unique_ptr<TPxBitmap> GetHSVChannel(int32_t Ch);
    void GetRGBChannelAll(TPxBitmap* bmpR, TPxBitmap* bmpG, TPxBitmap* bmpB);
    void GetHSVChannelAll(TPxBitmap* bmpH, TPxBitmap* bmpS, TPxBitmap* bmpV);
    // Contrast around the mean colour of the whole image, also when a selection limits the change;
    // ignored for a 1 x 1 image.
    void Contrast(int32_t vv);
    void ConvertToGray();
    void Threshold(const TRGB& DownLimit, const TRGB& UpLimit, const TRGB& DownVal, const TRGB& UpVal);
    void CastColorRange(const TRGB& BeginColor, const TRGB& EndColor, const TRGB& CastColor);
    // 24-bit and 1-bit images change; other formats stay (the undo entry is still pushed).
    void Negative();
    void HistAutoEqualize();
    void HistEqualize(const TRGB& LowLimit, const TRGB& HighLimit);
    void GammaCorrect(double Gamma, TPxChannels Channels);
    // Blends Source, stretched to the working area, into the image: pct percent of the image stays.
    void MergePxBitmap(TPxBitmap* Source, int32_t pct);
    void Merge(TBitmap* Source, int32_t pct);
    // 24-bit and 1-bit images change; other formats stay (the undo entry is still pushed).
    void Fill(const TRGB& Color);
    // Light position and radii in image coordinates (relative to the selection's box when there is a
    // selection); Mix is the percentage of the image's own colours kept.
    void BumpMapping(int32_t LightX, int32_t LightY, int32_t LightWidth, int32_t LightHeight, int32_t Mix,
                     const TRGB& LightColor);

    // ---- Effects: blur, soft shadow, lens, wave, morphological filters, Fourier transform ----
    // Blur: px24RGB and px8g images; caption "Blur " and the radius.
    void Blur(double Radius);
    // The whole image, any format; caption "AddSoftShadow".
    void AddSoftShadow(double Radius, int32_t OffsetX, int32_t OffsetY, bool AdaptSize, TColor ShadowColor);
    // px24RGB; the centre is relative to the selection's box when there is a mask. Caption "Lens".
    void Lens(int32_t cx, int32_t cy, int32_t Width, int32_t Height, double Refraction);
    // px24RGB; caption "Wave".
    void Wave(int32_t Amplitude, int32_t Wavelength, int32_t Phase, bool Reflective);
    // Any format (the undo step is saved; only px24RGB changes); captions "Maximum 2" and so on.
    void Maximum(int32_t WinSize);
    void Minimum(int32_t WinSize);
    void Opening(int32_t WinSize);
    void Closing(int32_t WinSize);
    // The transform of the whole px24RGB image (no undo, no selection), or null. Width and Height both
    // negative: the image as it is; otherwise it is first stretched (nearest pixel) to Width x Height,
    // a negative one following the aspect ratio. The caller owns the result.
    std::unique_ptr<TPxFtImage> FTCreateImage(TPxFtImageType Type, int32_t Width, int32_t Height);
    // The image becomes the inverse transform (FTConvertFrom) or the spectrum (FTDisplayFrom); Update.
    void FTConvertFrom(TPxFtImage* Ft);
    void FTDisplayFrom(TPxFtImage* Ft);
    // ---- end of effects ----

    // ---- Preview dialog ----
    // Runs the preview dialog with the Effects pages on the working area and applies what the user
    // accepts; true when accepted.
    bool DoPreviews(TPreviewEffects Effects);

    // ---- Hidden data in pixel bits (px24RGB only) ----
    // The stream hidden in the low bits of the pixel bytes (row by row, blue of the first pixel first,
    // one bit per byte, low bit first): four zero bytes, the payload length (32-bit little-endian), the
    // payload.
    // The payload bytes a picture holds: width x height x 3 div 8 - 8; 0 for another format or none.
    int32_t GetHiddenDataSpace();
    // Hides Size bytes of Data (undo caption "WriteHiddenData"; no entry for another format) and
    // returns the payload bytes that fitted; 0 for another format.
    int32_t WriteHiddenData(const char* Data, int32_t Size);
    int32_t WriteHiddenText(const AnsiString& s);
    // Reads up to Size payload bytes into Data (Size 0: none) and returns the stored length; 0 for
    // another format.
    int32_t ReadHiddenData(char* Data, int32_t Size);
    // The hidden text; empty unless the header's four zero bytes are there and its length lies within
    // 0 .. GetHiddenDataSpace.
    AnsiString ReadHiddenText();

    // ---- Dot grid and pen (px24RGB) ----
    // A grid of single dots in Color over the working area, every Dist + 1 pixels (undo caption
    // "PaintMark").
    void PaintMark(int32_t Dist, const TRGB& Color);
    // A round pen spot of Width at (X, Y) that turns the pixels within Tolerance (per channel) of
    // MatchColor into PaintColor (alpha 255 when the image has an alpha channel), then repaints the
    // touched part of an attached display control. No undo entry, no selection; nothing outside the
    // image.
    void PaintPenMarker(int32_t X, int32_t Y, int32_t Width, TColor PaintColor, TColor MatchColor,
                        int32_t Tolerance);

    // ---- Transparent colours and dominant colour ----
    // _SetTransparentColors on the working area (undo caption "SetTransparentColors"); with a selection
    // the alpha values go back through the mask with the pixels.
    void SetTransparentColors(const TRGB& MinColor, const TRGB& MaxColor, int32_t Alpha);
    // _GetDominantColor of the whole image; -1 without a working bitmap.
    int32_t GetDominantColor(TRGB& Color);
    // ---- end of hidden data, dot grid and pen, transparent colours ----

    // ---- 3x3 filters and image statistics (px24RGB; statistics change nothing and push no undo) ----
    // The filter on the working area; undo caption "ApplyFilter".
    void ApplyFilter(const TGraphFilter& Filter);
    void ApplyFilterPreset(TPxFilterPresets Preset);
    // The histogram of the working area's bounding rectangle; nothing is written for other formats.
    void GetHistogram(THistogram& Hist);
    // 2 for a px1g image, the distinct colours of the working area of a px24RGB image, else 0.
    int32_t CalcImageNumColors();
    // The density profiles of the working area (px24RGB and px1g).
    void CalcDensityHistogram(TPxDensityHistogram& Result, int32_t VertNorm, int32_t HorizNorm);
    // Error measures between the working image and Second; false (Result untouched) unless both are
    // px24RGB of one size, false too when they differ.
    bool ComputeImageEquality(TPxBitmap* Second, TPxImageEquality& Result);
    // The palette the colour quantizer chooses for a px24RGB image: NCol entries (1 .. 256) into
    // Palette, which holds PaletteSize; nothing when it cannot hold them.
    void CalcImagePalette(TRGB* Palette, int32_t PaletteSize, int32_t NCol);

    // ---- Clipboard (CF_DIB) and selection editing; the background colour is GetReBackground ----
    // Nothing happens when the clipboard cannot be opened.
    void CopyToClipboard();
    // The selection (its box, pixels outside a mask black), or the whole image without one.
    void SelCopyToClip();
    // Copies as SelCopyToClip, then clears the selected pixels; only after a successful copy. Nothing
    // at all without a selection.
    void SelCutToClip();
    void Clear();
    void ClearSel();
    // The image becomes the mask's box, pixels outside the mask the background colour.
    void CropSel();
    // The image becomes the clipboard's picture (1 bit stays px1g, anything else px24RGB).
    void PasteFromClipboard();
    // The clipboard's picture with its top-left corner at (X, Y), clipped to the image (control
    // coordinates when the view measures in its client area).
    void PointPasteFromClip(int32_t X, int32_t Y);
    // The clipboard's picture stretched into the selection's rectangle; PasteFromClipboard without one.
    void SelPasteFromClipStretch();

    // ---- Geometry ----
    // Mirrors the image (no undo entry).
    void Flip(TFlipDir Dir);
    // Canvas resize without scaling, new areas in the background colour; nothing for a size of 0.
    void ImageResize(int32_t NewWidth, int32_t NewHeight, TPxHAlign HAlign, TPxVAlign VAlign);
    // Scales to a new size: -1 keeps the aspect from the other size, 0 the current size, both negative
    // only records the undo entry.
    void Resample(int32_t NewWidth, int32_t NewHeight, TResampleFilter Filter);
    // Rotates counter-clockwise by Angle degrees (Background -1: GetReBackground); nothing for 0.
    void Rotate(double Angle, bool AntiAlias, TPxAntialiasMode Mode, TColor Background = TColor(-1));
    // ---- end of clipboard, selection editing and geometry ----

    // ---- Black-and-white clean-up, edges and skew (begin) ----
    // px1g: pixels of colour Value (not 0: white) with at most Size such pixels around them (3 x 3,
    // themselves included) take the other colour; nothing for Size 0.
    void RemoveIsolatedPixels(int32_t Value, int32_t Size);
    // px1g only: the kFill filter with a 3 x 3 window for Iterations passes (nothing for 0).
    void RemoveNoise(int32_t Iterations, bool Inverted);
    // px24RGB only: the image becomes its 1-bit Shen-Castan edge map (the whole image).
    void EdgeDetect_ShenCastan(double Ratio, double Smoothing, int32_t WindowSize, int32_t ThinFactor,
                               bool Hysteresis);
    // The skew of the page's lines in degrees (the angle Rotate takes to straighten them); the image is
    // not changed. The picture measured is scaled to ResampleWidth (below 1 or the image's width: not
    // scaled), edge-detected or made 1-bit. Found (when given) is false when nothing could be measured,
    // and the result is then 0.
    double SkewDetection(int32_t ResampleWidth, int32_t AngleRange, double Precision, bool EdgeDetect,
                         bool* Found = nullptr);
    // ---- Black-and-white clean-up, edges and skew (end) ----

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void DetachView();
    void OnBitmapChange(TObject* Sender, bool Destroying);
    // Wraps the attached framework bitmap again, so that changes of size and format are seen.
    void ReWrap();
    TPxSelectionView* SelectionView() const;
    void Push(TPxUndoStack& Stack, TPxUndoSource Source);
    void RestoreAt(TPxUndoStack& Stack, int32_t I);
    void SaveCaptioned(TPxUndoStack& Stack, const AnsiString& Caption, TPxUndoSource Source);
    // Copies Box (a bounding-box sized picture) back into the working bitmap through the mask.
    void CopyThroughMask(TPxMask* Mask, TPxBitmap* Box);
    bool RunPreviews(TPxPreviewsDialog& Dialog, TPreviewEffects Effects);
    // Colour reduction: the frame of an operation on the whole image in Format (null Worker: only the
    // undo step and Update). False when it did not run.
    bool RunWholeImage(const AnsiString& Caption, TPxPixelFormat Format,
                       const std::function<void(TPxBitmap* Bitmap, TProgressRec& Progress)>& Worker);

    bool FAutoUndo = true;
    TColor FBackground = TColor(0);
    TMsgLanguage FMsgLanguage = msSystem;
    TPRPreviewsParams FPreviewsParams;
    std::unique_ptr<TFont> FPreviewFont;
    TPxPreviewEvent FOnPreview;
    AnsiString FFilterFolder;
    std::unique_ptr<TPxUndoStack> FUndo;
    std::unique_ptr<TPxUndoStack> FRedo;
    TPxLocation FUndoLocation = pxFile;
    int32_t FUndoLimit = 1;
    TPxProgressEvent FOnProgress;
};

// ---- Transitions between two pictures of a view ----------------------------------------------------
// A view paints its present look into SourceShot, changes its image, paints the new look into
// TargetShot, chooses the kind and the duration and calls Run: a 1 ms timer then draws frame after frame
// into FrameShot and copies it onto the view, the step (0 .. 1024) following the time passed since Run,
// until the duration has passed. The view does not repaint itself meanwhile (its paint lock).

class TTimer;

enum TPxTransitionType : uint8_t {
    pxttNone,
    pxttCrossDissolve,
    pxttFadeOut,
    pxttFadeIn,
    pxttFadeOutIn,
    pxttLeftRight1,
    pxttLeftRight2,
    pxttRightLeft1,
    pxttRightLeft2,
    pxttUpDown1,
    pxttUpDown2,
    pxttDownUp1,
    pxttDownUp2,
    pxttFromUpLeft,
    pxttFromUpRight,
    pxttFromBottomLeft,
    pxttFromBottomRight,
    pxttMoveLeftRight1,
    pxttMoveLeftRight2,
    pxttMoveRightLeft1,
    pxttMoveRightLeft2,
    pxttMoveUpDown1,
    pxttMoveUpDown2,
    pxttMoveDownUp1,
    pxttMoveDownUp2,
    pxttRandomPoints,
    pxttRandomBoxes,
    pxttCenter1,
    pxttCenter2,
    pxttCenterZoom1,
    pxttCenterZoom2
};
const TTypeInfo* TypeInfo(const TPxTransitionType*);

class TPxTransitionEffects : public TObject {
public:
    // Three 1 x 1 24-bit pictures and a disabled 1 ms timer; the view is the one painted on.
    explicit TPxTransitionEffects(TPxView* AOwner);
    ~TPxTransitionEffects() override;
    TPxTransitionEffects(const TPxTransitionEffects&) = delete;
    TPxTransitionEffects& operator=(const TPxTransitionEffects&) = delete;

    // The pictures: the look the transition starts from, the one it ends with, the frame shown.
    TBitmap* GetSourceShot() const { return FSourceShot.get(); }
    TBitmap* GetTargetShot() const { return FTargetShot.get(); }
    TBitmap* GetFrameShot() const { return FFrameShot.get(); }
    TPxTransitionType GetTransition() const { return FTransition; }
    void SetTransition(TPxTransitionType Value) { FTransition = Value; }
    // Milliseconds.
    int32_t GetDuration() const { return FDuration; }
    void SetDuration(int32_t Value) { FDuration = Value; }
    bool GetRunning() const { return FRunning; }
    int32_t GetCurrentStep() const { return FCurrentStep; }
    int32_t GetFrameCount() const { return FFrameCount; }
    int32_t GetPointsDone() const { return FPointsDone; }
    int32_t GetFrameWidth() const { return FFrameWidth; }
    int32_t GetFrameHeight() const { return FFrameHeight; }
    TTimer* GetTimer() const { return FTimer.get(); }

    // Stops a running transition, then gives the three pictures this size.
    void SetSizes(int32_t Width, int32_t Height);
    // Starts the transition from step 0 (again, when one runs: the view keeps a single paint lock).
    // Nothing for pxttNone; a size of at most 1 x 1 ends at once. With UpdateOnStop the view is
    // updated when the transition ends.
    void Run(bool UpdateOnStop);
    // Ends a running transition: the timer stops, the pictures shrink to 1 x 1, the view is unlocked.
    void Stop();
    // One tick: draws the frame of the present step, shows it and computes the next step.
    void TimerEvent(TObject* Sender);

    // The frame of each kind at Step (0 .. 1024), drawn into FrameShot from the other two pictures.
    void CrossDissolve(int32_t Step);
    void FadeOut(int32_t Step);
    void FadeIn(int32_t Step);
    void FadeOutIn(int32_t Step);
    void LeftRight1(int32_t Step);
    void LeftRight2(int32_t Step);
    void RightLeft1(int32_t Step);
    void RightLeft2(int32_t Step);
    void UpDown1(int32_t Step);
    void UpDown2(int32_t Step);
    void DownUp1(int32_t Step);
    void DownUp2(int32_t Step);
    void FromUpLeft(int32_t Step);
    void FromUpRight(int32_t Step);
    void FromBottomLeft(int32_t Step);
    void FromBottomRight(int32_t Step);
    void MoveLeftRight1(int32_t Step);
    void MoveLeftRight2(int32_t Step);
    void MoveRightLeft1(int32_t Step);
    void MoveRightLeft2(int32_t Step);
    void MoveUpDown1(int32_t Step);
    void MoveUpDown2(int32_t Step);
    void MoveDownUp1(int32_t Step);
    void MoveDownUp2(int32_t Step);
    void RandomPoints(int32_t Step);
    void RandomBoxes(int32_t Step);
    void Center1(int32_t Step);
    void Center2(int32_t Step);
    void CenterZoom1(int32_t Step);
    void CenterZoom2(int32_t Step);

private:
    using TRows = std::vector<uint8_t*>;
    // The frame of FTransition at Step.
    void DrawFrame(int32_t Step);
    // The row tables (top row first) of the three pictures, built by SetSizes and Run; none after Stop,
    // and then the frame methods draw nothing.
    void BuildRows();
    bool HasRows() const { return !FFrameRows.empty(); }
    // Copies the W x H block of Src at (SX, SY) into the frame at (DX, DY), clipped to the frame.
    void CopyBlock(const TRows& Src, int32_t SX, int32_t SY, int32_t W, int32_t H, int32_t DX, int32_t DY);
    // The whole of Src into the frame.
    void CopyAll(const TRows& Src);
    // Every channel of the frame: (A * (1024 - Step) + B * Step) >> 10, a colour standing for a null side.
    void Blend(const TRows* A, const TRows* B, TRGB Colour, int32_t Step);
    // A one-pixel red line across the frame: a column at X or a row at Y.
    void RedColumn(int32_t X);
    void RedRow(int32_t Y);
    // Frame column blocks: Src columns SX .. SX + N - 1 into frame columns DX .. DX + N - 1, every row.
    void CopyColumns(const TRows& Src, int32_t SX, int32_t DX, int32_t N);
    // The rectangle of the growing centre kinds at Step.
    TRect CenterRect(int32_t Step) const;
    // Stretches all of Src into R of the frame.
    void StretchInto(TBitmap* Src, const TRect& R);

    std::unique_ptr<TBitmap> FSourceShot;
    std::unique_ptr<TBitmap> FTargetShot;
    std::unique_ptr<TBitmap> FFrameShot;
    TRows FSourceRows, FTargetRows, FFrameRows;
    int32_t FFrameWidth = 0;
    int32_t FFrameHeight = 0;
    bool FRunning = false;
    TPxTransitionType FTransition = pxttNone;
    TPxView* FOwner;
    std::unique_ptr<TTimer> FTimer;
    int32_t FCurrentStep = 0;
    int32_t FPointsDone = 0;
    int32_t FFrameCount = 0;
    int32_t FDuration = 1000;
    uint32_t FStartTick = 0;
    bool FUpdateOnStop = false;
};
// ---- end of transitions ----
