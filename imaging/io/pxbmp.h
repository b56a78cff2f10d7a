// Kelvor image library: the Windows and OS/2 bitmap (BMP) codec.
//
// BMPReadStream decodes one device-independent bitmap from a stream into a TPxBitmap (1-bit images as
// px1g, every other depth as px24RGB, palette images expanded through their palette) and fills the BMP
// fields of TIOParamsVals; BMPWriteStream encodes a px1g or px24RGB bitmap with the header, depth and
// compression the parameters ask for. Headers read: the 12-byte OS/2 core header, the 40-byte Windows
// header and every longer one (64-byte OS/2, 108- and 124-byte Windows headers); depths 1, 4, 8, 16, 24
// and 32; no compression, RLE8, RLE4 and bit fields. Rows stored top-down (a negative height) are read
// as such.
//
// Untrusted input: the header's sizes are bounded by the limits below and the pixel data the header
// announces by the bytes the stream holds, before anything is allocated; the palette and the colour
// count are bounded by 256 entries and by the bytes there; run-length codes are clipped to the row, the
// bitmap and the data; a palette index past the palette gives black. A depth or compression the codec
// cannot decode, a size over the limits or data that ends early set the abort flag with the reason in
// Progress.ErrorText; rows not read are left black.
//
// Threads: every call keeps its state to itself.
#pragma once

#include "imaging/io/pximageio.h"

namespace Pxbmp {

// The largest image a read accepts: each side and the pixel count.
constexpr int32_t MaxSide = 1 << 18;
constexpr uint64_t MaxPixels = uint64_t(1) << 28;
// The largest colour table read (a longer one is cut, the bytes after it skipped).
constexpr uint32_t MaxColours = 256;
// The longest header whose fields are read (BITMAPV5HEADER); the rest of a longer one is skipped.
constexpr uint32_t MaxHeaderSize = 124;

// Reads the BMP at the stream's position. DataSize: the bytes the BMP takes from there (0 or less: the
// file header's size, else the stream's end). Preview: fills Params only; the bitmap is not touched.
void BMPReadStream(TStream* Stream, TPxBitmap* Bitmap, int64_t DataSize, TIOParamsVals& Params,
                   TProgressRec& Progress, bool Preview);

// Writes Bitmap as BMP at the stream's position and leaves the stream after it. Depth: BitsPerSample 1
// or 4, else SamplesPerPixel 1 -> 8 bits, else 24 bits; 4- and 8-bit images are quantized, their
// palette replaces Params.ColorMap. BMP_Version chooses the header (ioBMP_BMOS2V1 the core header,
// ioBMP_BMOS2V2 the 64-byte one, the others the 40-byte one), BMP_Compression RLE for 4 and 8 bits
// (never with the core header). A short write sets the abort flag; the file header then keeps a zero
// size and offset.
void BMPWriteStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress);

// The codec as the I/O component calls it.
TPxCodec Codec();

} // namespace Pxbmp
