// Kelvor image library, image processing unit: packed DIBs (the clipboard's CF_DIB layout, video frames)
// into and out of bitmaps, DIB rows, bit runs and bitmap copies, polygon copies through clip regions.
#pragma once

#include "imaging/core/pxdefs.h"
#include "platform/rtl/types.h"
#include "platform/rtl/winbase.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class TBitmap;
class TPxBaseBitmap;
class TPxDibbitmap;

namespace Pximageproc {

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
    // and an unused byte for 32 bits. Masked channels are read by the drawing layer's mask decoder
    // (Gdi::TColorMasks): each found where its mask puts it, a channel narrower than a byte widened
    // over the whole byte (31 of 5 bits gives 255), as the platform draws the same pixels.
    uint32_t Masks[3] = {0, 0, 0};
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

} // namespace Pximageproc
