// Kelvor image library: the Truevision Targa (TGA) codec.
//
// ReadTGAStream decodes a Targa image (colour-mapped, true colour or grey, raw or run-length coded, with
// the extension area and footer of version 2 or without them) into a TPxBitmap (depth 1 as px1g,
// everything else as px24RGB) and, for 32-bit images with 8 alpha bits, an 8-bit alpha TPxMask;
// WriteTGAStream encodes a px1g or px24RGB bitmap at depth 1, 4, 8, 24 or 32 with an extension area and
// footer; TryTGA tests a stream for a Targa header.
//
// Untrusted input: the image size is bounded by the limits below and by what the bytes left can hold
// (a run-length packet of two bytes gives at most 128 pixels) before anything is allocated; colour map
// entries and pixel indexes are bounded by the 256-entry palette; a run-length packet may run on into the
// next row, and what passes the last pixel is dropped; the extension area is read only when it lies
// inside the data. Data that ends early sets
// the abort flag with the reason in Progress.ErrorText and leaves the rows not read black.
//
// Threads: every call keeps its state to itself.
#pragma once

#include "imaging/io/pximageio.h"

#include <memory>

namespace Pxtga {

// The largest image a read accepts: each side (the header's are 16-bit) and the pixel count.
constexpr int32_t MaxSide = 65535;
constexpr uint64_t MaxPixels = uint64_t(1) << 28;
// The longest image ID written (its length byte also counts the closing NUL).
constexpr int32_t MaxDescriptorLength = 254;

// True when the 18 bytes at the stream's position are a Targa header of a type and depth the codec
// reads; the position is left where it was.
bool TryTGA(TStream* Stream);

// Reads the Targa image at the stream's position. Preview: fills Params only. AlphaChannel: made here
// when null for a 32-bit image with 8 or more alpha bits, unless NoMask.
void ReadTGAStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress,
                   bool Preview, std::unique_ptr<TPxMask>& AlphaChannel, bool NoMask);

// Writes Bitmap (px1g or px24RGB) as Targa at the stream's position. Depth: SamplesPerPixel 1 with
// BitsPerSample 1, 4 or 8; otherwise 32 when AlphaMask is given and not fully opaque, else 24. A request
// the writer cannot meet (another pixel format or depth) and a short write set the abort flag.
void WriteTGAStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress,
                    TPxMask* AlphaMask);

// The codec as the I/O component calls it.
TPxCodec Codec();

} // namespace Pxtga
