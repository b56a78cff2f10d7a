// Kelvor image library: lossless JPEG transforms.
//
// PxJpegLosslessTransform rotates, flips, transposes or cuts a JPEG without decoding it: the DCT
// coefficients are read from the source, moved block by block (with the signs of the odd coefficient
// rows or columns changed where a block is mirrored) and written to a new JPEG with the same
// quantization, so no quality is lost. Parts of the picture that a flip or rotation cannot move whole
// (the partial iMCUs at the right and bottom edges; an iMCU is the largest sampling factors x 8 pixels)
// are trimmed off. A cut keeps the requested rectangle rounded out to whole iMCUs, without the partial
// iMCUs of the right and bottom edges unless it starts inside one (it then keeps that one alone).
//
// Untrusted input: the source is read through the JPEG codec's bindings (pxjpeg_lib.h) with its limits:
// the picture's size is checked against the data before the coefficients are read, the library's
// memory is capped, a progressive file's scans are bounded; a file that ends inside the picture fails.
//
// Threads: every call keeps its state to itself.
#pragma once

#include "imaging/io/pximageio.h"

namespace Pxjpegtx {

// Runs one transform from Source (the JPEG that starts within its first 100 bytes) to Dest. CutRect
// (jtCut only) is in pixels with inclusive right and bottom; a rectangle that reaches past the picture
// is cut to it, one wholly outside it (or empty) fails before anything is written. ForceGrey keeps only
// the luminance of a YCbCr or grey picture (any other colour space fails). CopyMarkers: which of the
// source's COM and APPn segments go to the destination (its own JFIF or Adobe header is not doubled).
// Failure (no JPEG, damaged data, a refused request, a stream that raised or took fewer bytes than
// handed) sets Progress's abort flag with the reason in Progress.ErrorText; what was written to Dest
// by then stays. No exception passes.
void PxJpegLosslessTransform(TStream* Source, TStream* Dest, TProgressRec& Progress,
                             TPxJpegTransform Transform, bool ForceGrey, TPxJpegCopyMarkers CopyMarkers,
                             const TRect& CutRect);

} // namespace Pxjpegtx
