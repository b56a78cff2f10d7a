// Kelvor image library: the JPEG codec.
//
// ReadJPegStream decodes a baseline or progressive JPEG into a px24RGB TPxBitmap (optionally scaled
// down by 2, 4 or 8 while decoding) and fills the JPEG fields of TIOParamsVals, keeping the file's APPn
// and COM segments in Params.JPEG_MarkerList; WriteJPegStream encodes a px24RGB or px1g bitmap with the
// quality, DCT method, smoothing, Huffman optimisation, progression, colour space and stored markers
// of the parameters; JpegTryStream finds the start of a JPEG for format detection; PxJpegInjectIPTC
// copies a JPEG while putting an IPTC block (APP13) into it. The codec drives libjpeg (API 62) over
// the stream through its own source and destination managers: the library never sees a file name.
//
// Untrusted input: the picture's size is bounded by the limits below and by what the data left in the
// stream can hold, checked before anything is allocated for the picture; the library's buffers are
// capped; reading ends where the data ends (a file that ends before its last row fails with the rows
// decoded so far); a picture whose decoded form is not 1, 3 or 4 samples a pixel is refused. The
// library reports errors by jumping out of its calls: the codec keeps no object with a destructor
// alive across a library call and turns every library error into the abort flag with the library's
// message in Progress.ErrorText (reads and writes alike).
//
// Threads: every call keeps its state to itself; calls on different streams and bitmaps may run at
// once.
#pragma once

#include "imaging/io/pximageio.h"

namespace Pxjpeg {

// The largest picture a read accepts (pixels of the full-size image; each side is bounded by the
// library at 65500).
constexpr uint64_t MaxPixels = uint64_t(1) << 28;
// The most full-size pixels one byte of coded data may stand for. Huffman-coded pictures need at least
// a bit per 8 x 8 block of each component (at most 512 pixels a byte); a file that claims more is a
// hostile or broken one and is refused before its picture is allocated. Pictures up to SmallPixels
// always pass.
constexpr uint64_t MaxPixelsPerByte = 4096;
constexpr uint64_t SmallPixels = uint64_t(1) << 20;
// The most scans a progressive file may have (an encoder writes about ten); each costs a pass over
// the whole picture.
constexpr int32_t MaxScans = 1000;
// The most memory the library may take for its own buffers of one picture.
constexpr long MaxLibraryMemory = 1L << 30;
// The largest IPTC block one APP13 segment carries.
constexpr uint32_t MaxIPTCBlock = 65533;

// Reads the JPEG that starts within the first 100 bytes at the stream's position.
// Tables: a stream holding only table segments, read first (null, or the image stream itself, when
// there is none). ParamsOnly: fills Params (size, colour space, resolution, markers) and decodes no
// pixel. KeepYCbCr: the rows get the decoded Y, Cb, Cr samples without colour conversion.
// The size read is Params.JPEG_Scale; ioJPEG_AUTOCALC takes the smallest scale that still covers the
// size requested in Params.Width and Params.Height (both positive), else the full size.
// Failure (no JPEG, a library error, data that ends early, a picture too large) sets the abort flag
// with the reason in Progress.ErrorText; the markers found are kept, the rows decoded stay. Exceptions
// of the stream itself pass on.
void ReadJPegStream(TStream* Stream, TStream* Tables, TPxBitmap* Bitmap, TIOParamsVals& Params,
                    TProgressRec& Progress, bool ParamsOnly, bool KeepYCbCr);

// Writes Bitmap (px24RGB or px1g; any other format is written from a px24RGB copy) as JPEG at the
// stream's position: a JFIF header in dots per inch (the resolution clamped to 1..65535, the system's
// when 0) for grey and YCbCr pictures, then every marker of Params.JPEG_MarkerList but APP14, in list
// order. An empty bitmap, a library error or a stream that takes fewer bytes than handed sets the abort
// flag with the reason in Progress.ErrorText. Exceptions of the stream itself pass on.
void WriteJPegStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress);

// The absolute position of the first SOI followed by a marker prefix (255, 216, 255) that starts at
// one of the 100 positions from the stream's position on, or -1; the position is left where it was.
int32_t JpegTryStream(TStream* Stream);

// Copies the JPEG from Source's position to Dest with IPTC as its one APP13 segment: old APP13
// segments are dropped and the block goes to the first of these places in the file: right after APP0,
// before an APP1, where an old APP13 was. An empty list writes no block (and so removes every APP13)
// and counts as placed. True when the block was placed and the file was sound; false for a file with
// none of those places, a damaged marker segment, a block larger than MaxIPTCBlock (nothing is then
// written) or a stream that takes fewer bytes than handed. Exceptions of the streams pass on.
bool PxJpegInjectIPTC(TStream* Source, TStream* Dest, TPxIPTCInfoList* IPTC);

// The text of one of the library's message codes: codes 0 to 123 as the library words them with every
// value left out ("?"), the library's notice and version texts (73, 74) empty, later codes as the
// library words them with its values 0; empty for a code the library does not know.
AnsiString MessageText(int32_t Code);

// The codec as the I/O component calls it.
TPxCodec Codec();

} // namespace Pxjpeg
