// Kelvor image library: the Windows icon (ICO) and cursor (CUR) codecs.
//
// An icon or cursor file is a directory of images, each a device-independent bitmap (a 40-byte header,
// a palette up to 8 bits, the colour bitmap and a 1-bit transparency bitmap, both bottom-up) or a
// complete PNG file. ICOReadStream and CURReadStream decode the one image the parameters choose
// (ICO_ImageIndex, CUR_ImageIndex): pixels the file flags as transparent take the background colour
// of the parameters (ICO_Background, CUR_Background) and, unless the caller declines it, an 8-bit mask
// receives 0 there and 255 elsewhere (32-bit and PNG images give their alpha values). 1-bit images come
// out as px1g, every other image as px24RGB. The icon reader also lists every entry's size and depth
// (the first 16) in ICO_Sizes and ICO_BitCount; the cursor reader gives the hot spot. ICOWriteStream
// writes one icon file holding several sizes and depths of one bitmap, ICOWriteStream2 one icon file
// with one entry per picture. There is no cursor writer.
//
// Untrusted input: the directory, the palette and the pixel data are read only when the stream holds
// them; a picture's size is bounded by the limits below and by the bytes there before anything is
// allocated. A file that is not an icon or cursor, an entry that lies outside the stream, a depth the
// codec cannot decode or data that ends early set the abort flag with the reason in
// Progress.ErrorText. An image index outside the directory reads nothing and is no failure.
//
// Threads: every call keeps its state to itself.
#pragma once

#include "imaging/io/pximageio.h"

#include <memory>
#include <vector>

namespace Pxico {

// The directory tables of the parameters hold this many entries; a longer directory is recorded for
// its first entries only.
constexpr int32_t MaxListedEntries = 16;
// The largest image a read accepts: each side.
constexpr int32_t MaxSide = 4096;
// The largest size a write makes, each side: the directory holds sizes up to 256 (stored as 0).
constexpr int32_t MaxWriteSide = 256;

// Whether the stream at its position holds an icon or cursor directory (both tests take either type):
// more than 22 bytes, reserved 0, type 1 or 2, a non-zero count, and every entry with reserved byte 0,
// a non-zero size and its image after the entry. The position is left where it was.
bool ICOTryStream(TStream* Stream);
bool CURTryStream(TStream* Stream);

// The number of images of the icon or cursor file at the stream's position; 0 when the stream does not
// start with an icon or cursor header. The position is left where it was.
int32_t _EnumICOImStream(TStream* Stream);

// Reads the image ICO_ImageIndex of the icon file at the stream's position (a stream that starts with
// "BM" is read as a BMP file). Preview: fills Params (and the palette) only. Mask: made when null and
// filled, unless NoMask.
void ICOReadStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, bool Preview,
                   TProgressRec& Progress, std::unique_ptr<TPxMask>& Mask, bool NoMask);
// The same for the image CUR_ImageIndex of a cursor file; CUR_XHotSpot and CUR_YHotSpot receive its
// hot spot. Cursor images of 1, 4 and 8 bits and PNG images are decoded.
void CURReadStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, bool Preview,
                   TProgressRec& Progress, std::unique_ptr<TPxMask>& Mask, bool NoMask);

// Writes an icon file with one image per element of Sizes: the bitmap (px1g or px24RGB, with its alpha
// channel if it has one) resampled to that size at the depth BitCounts gives (0: the depth of
// Params.SamplesPerPixel and BitsPerSample, 1, 4, 8 or 32 as given, anything else 24). 4- and 8-bit
// images are quantized; 1-bit images from a colour picture are reduced to black and white. The
// alpha channel marks pixels below 255 transparent (and gives the alpha of 32-bit images). Progress
// is reported per image; Aborting (or a short write) stops the writer. A size outside 1 .. 256, or
// more than 65535 sizes, is refused (abort flag) before anything is written.
void ICOWriteStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress,
                    const std::vector<TIOICOSize>& Sizes, const std::vector<int32_t>& BitCounts);

// One picture of ICOWriteStream2: the bitmap at its own size and the parameters that give its depth
// (forced to 1 bit when the bitmap is not px24RGB) and resolution; sides of 1 .. 256 pixels.
struct TPxIconImage {
    TPxBitmap* Bitmap = nullptr;
    TIOParamsVals* Params = nullptr;
};
void ICOWriteStream2(TStream* Stream, const std::vector<TPxIconImage>& Images, TProgressRec& Progress);

// The codecs as the I/O component calls them. The icon writer takes the leading entries of ICO_Sizes
// whose cx is at least 1 with their ICO_BitCount.
TPxCodec Codec();
TPxCodec CursorCodec();

} // namespace Pxico
