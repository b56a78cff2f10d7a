// Kelvor image library: the portable bitmap, grey-map and pixmap codec (PBM, PGM and PPM, file type
// ioPXM).
//
// PXMReadStream decodes the six variants: "P1" (bitmap as text) and "P4" (packed bitmap) into a px1g
// bitmap, "P2"/"P3" (grey and colour as text) and "P5"/"P6" (binary grey and colour) into px24RGB.
// Samples are scaled from the file's maximum value to 0..255; a maximum above 255 means two bytes per
// binary sample, most significant first. The header's comments go to Params.PXM_Comments in file order.
// PXMWriteStream writes "P4" (1-bit pictures), "P5" (8 bits, one sample: the weighted grey level) or
// "P6" (everything else), with the comments of Params.PXM_Comments between the magic and the width.
// TryPXM tells whether a stream starts with such a header.
//
// Untrusted input: every byte comes through a bounds-checked reader over a buffer refilled from the
// stream; the picture's size is bounded by the limits below and by what the bytes left in the stream
// can hold before anything is allocated. A file that ends early keeps the rows it has, the rest black,
// and sets the abort flag with the reason; a maximum of 0 or above 65535, a missing magic, a size below
// 1 or an unknown magic set the abort flag before anything is allocated.
//
// Threads: every call keeps its state to itself.
#pragma once

#include "imaging/io/pximageio.h"

namespace Pxpnm {

// The largest picture a read accepts: each side and the pixel count.
constexpr int32_t MaxSide = 1000000;
constexpr uint64_t MaxPixels = uint64_t(1) << 28;
// A picture whose declared data the stream cannot hold is still read (the missing rows black) when
// its bitmap takes at most this many bytes or at most BitmapPerByteLeft bytes per byte left: a cut-off
// file shows what it has, a header declaring gigabytes over a few bytes allocates nothing.
constexpr uint64_t ShortFileBitmapBytes = uint64_t(16) << 20;
constexpr uint64_t BitmapPerByteLeft = 4;
// The largest maximum sample value (two bytes per binary sample).
constexpr int32_t MaxSampleValue = 65535;
// TryPXM looks at most at this many tokens and this many bytes.
constexpr int32_t TryTokens = 501;
constexpr int64_t TryBytes = 65536;

// Reads the picture at the stream's position. Preview: the parameters only. The stream is left after
// the last byte the picture used.
void PXMReadStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, bool Preview,
                   TProgressRec& Progress);

// Writes Bitmap (px1g or px24RGB) at the stream's position; a stream that takes fewer bytes than
// handed sets the abort flag with the reason.
void PXMWriteStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress);

// True when the stream at its position starts with a header of magic "P1" to "P6" and a width and
// height above 0; the position is left where it was.
bool TryPXM(TStream* Stream);

// The codec as the I/O component calls it.
TPxCodec Codec();

} // namespace Pxpnm
