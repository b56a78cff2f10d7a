// Kelvor image library: the PaintBrush (PCX) codec.
//
// ReadPcxStream decodes a PCX image into a TPxBitmap: 1 bit in one plane as px1g; 4 bits in one plane,
// 8 bits in one plane with the 256-entry palette at the end of the file, 16 colours in four 1-bit
// planes and 24 bits in three 8-bit planes as px24RGB; uncompressed or run-length coded. WritePcxStream
// encodes a bitmap as 1-bit, 4-bit (16 quantized colours in the header palette), 8-bit (256 quantized
// colours after the image) or 24-bit PCX. ReadPcx and WritePcx do the same on a named file.
//
// Untrusted input: the header is checked before anything is touched (manufacturer, encoding, one of the
// five layouts above, bounds that give at least one pixel, bytes per line that hold a row), the image
// size is bounded by the limits below and by what the bytes there can hold (a two-byte run gives at most
// 63 bytes), the trailing palette is read only when the data holds it after the header, and every line
// is decoded into a buffer of exactly its own length. A header the codec refuses, a run of length 0 and
// data that ends early set the abort flag with the reason in Progress.ErrorText; rows not read are left
// black.
//
// Threads: every call keeps its state to itself.
#pragma once

#include "imaging/io/pximageio.h"

namespace Pxpcx {

// The largest image a read accepts: each side (the header's bounds are 16-bit) and the pixel count.
constexpr int32_t MaxSide = 65536;
constexpr uint64_t MaxPixels = uint64_t(1) << 28;
// The fixed header, and the 256-entry palette of 8-bit images at the end of the file.
constexpr int64_t HeaderSize = 128;
constexpr int64_t PaletteBytes = 768;

// Reads the PCX image at the stream's position. DataSize: the bytes the image takes from there (header,
// image data and trailing palette); 0 or less, or more than the stream holds: up to the stream's end.
// Preview: fills Params only; the bitmap is not touched.
void ReadPcxStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, int64_t DataSize,
                   TProgressRec& Progress, bool Preview);

// Reads the PCX file of that name (opened for reading, others may not write it meanwhile).
void ReadPcx(const AnsiString& FileName, TPxBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress);

// Writes Bitmap as PCX at the stream's position. Depth: 1 when BitsPerSample is 1, else BitsPerSample x
// SamplesPerPixel taken to the next depth the format stores (2 and 3 to 4, 5 to 7 to 8, above 8 to 24).
// Run-length coded unless PCX_Compression is ioPCX_UNCOMPRESSED; PCX_Version goes to the header. An
// empty bitmap, one too large for the header's bounds and a short write set the abort flag.
void WritePcxStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress);

// Writes the file of that name (replaced as a whole once the image is complete).
void WritePcx(const AnsiString& FileName, TPxBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress);

// The codec as the I/O component calls it.
TPxCodec Codec();

} // namespace Pxpcx
