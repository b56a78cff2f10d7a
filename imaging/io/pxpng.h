// Kelvor image library: the PNG codec.
//
// ReadPNGStream decodes a PNG stream into a TPxBitmap (1-bit black-and-white images as px1g, every
// other image as px24RGB) and an 8-bit alpha TPxMask, and fills the PNG fields of TIOParamsVals;
// WritePNGStream encodes a px1g or px24RGB bitmap, with an optional alpha mask, as PNG with the colour
// type, depth, filter, interlacing and compression level the parameters ask for; IsPNGStream tests a
// stream's signature. The codec drives libpng over the stream (the library never sees a file name).
//
// Untrusted input: libpng checks every chunk (signature, CRC, lengths, IHDR values); the image size is
// bounded by the limits below and by what the compressed data left in the stream can hold (deflate
// expands at most about 1032 : 1), checked before anything is allocated; reading stops at the last
// row, leaving surplus compressed data uninflated; a stream that ends early fails the read instead of
// leaving pixels unset. libpng reports errors by jumping out of its calls; the codec keeps no object with a
// destructor alive across a library call, and turns every library error into the abort flag with the
// library's message (reads) or EInvalidGraphic (writes).
//
// Threads: every call keeps its state to itself; calls on different streams and bitmaps may run at
// once.
#pragma once

#include "imaging/io/pximageio.h"

#include <memory>

namespace Pxpng {

// The largest image a read accepts: each side and the pixel count.
constexpr uint32_t MaxSide = 1000000;
constexpr uint64_t MaxPixels = uint64_t(1) << 28;
// The largest ancillary chunk the reader keeps (larger ones are skipped by libpng).
constexpr uint32_t MaxChunkBytes = 8u << 20;

// Reads the PNG at the stream's position. ParamsOnly: reads the header chunks and fills Params only.
// AlphaMask: made here when null (8 bits, 255 where opaque) unless UseBackground is set or only the
// parameters are read. UseBackground: transparent pixels are blended over the background (the file's
// bKGD colour, else Params.PNG_Background) and no mask is made; the background found is stored in
// Params.PNG_Background. Library errors and short streams set the abort flag with the reason in
// Progress.ErrorText; other exceptions (memory, stream) pass on.
void ReadPNGStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress,
                   bool ParamsOnly, std::unique_ptr<TPxMask>& AlphaMask, bool UseBackground);

// Writes Bitmap as PNG at the stream's position. AlphaMask (may be null) gives the transparency of an
// RGB or palette image when it is not fully opaque; a palette keeps one transparent entry, so a mask
// with values between 0 and 255 makes the image RGBA. A 1-bit image whose map (Params.ColorMap, read
// with it) is not black and white is written as a 1-bit palette of that map. A stream that takes fewer bytes
// than handed sets the abort flag (no IEND is then written); a library error raises EInvalidGraphic "Error on
// creating PNG".
void WritePNGStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress,
                    TPxMask* AlphaMask);

// True when the stream at its position starts with the PNG signature's first four bytes; the position
// is left where it was.
bool IsPNGStream(TStream* Stream);

// The codec as the I/O component calls it.
TPxCodec Codec();

} // namespace Pxpng
