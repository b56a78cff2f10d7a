// Kelvor image library: the JPEG 2000 codec.
//
// J2KReadStream decodes a JP2 file or a bare JPEG 2000 code stream (J2K) into a TPxBitmap (1-bit grey
// as px1g, everything else as px24RGB); J2KWriteStream encodes a px1g or px24RGB bitmap as JP2 or J2K
// with the rate, progression order and colour space of the parameters; J2KTryStreamJP2 and
// J2KTryStreamJ2K test a stream's signature for format detection. The codec drives OpenJPEG over the
// stream through its own callbacks: the library never sees a file name and makes no temporary file.
//
// Untrusted input: OpenJPEG checks the code stream's markers and boxes; the picture's size and the
// samples of all its components are bounded by the limits below, checked once the header is read and
// before anything is decoded; a component of a precision outside 1..32 bits, a colour picture without
// its three colour components or a colour space the codec does not show is refused; a picture whose
// decoding fails leaves the bitmap as it was. Every failure sets the abort flag with the reason in
// Progress.ErrorText.
//
// Threads: every call keeps its state to itself; calls on different streams and bitmaps may run at
// once.
#pragma once

#include "imaging/io/pximageio.h"

namespace Pxj2k {

// The largest picture a read accepts (pixels of the image area, and each side), and the most samples
// of all its components together. JPEG 2000 codes a plain area in a few bytes whatever its size, so the data
// cannot bound the picture: these limits keep a small file from asking for gigabytes.
constexpr uint64_t MaxPixels = uint64_t(1) << 27;
constexpr uint64_t MaxSide = uint64_t(1) << 18;
constexpr uint64_t MaxSamples = uint64_t(1) << 27;

// The forms J2KWriteStream writes.
constexpr int32_t FormJP2 = 0; // a JP2 file: the code stream in its boxes
constexpr int32_t FormJ2K = 1; // the bare code stream

// True when the stream at its position starts with the JP2 signature box (length 12, "jP  ",
// 0x0D0A870A); the position is left where it was.
bool J2KTryStreamJP2(TStream* Stream);
// True when the stream at its position starts with the SOC and SIZ markers of a code stream; the
// position is left where it was.
bool J2KTryStreamJ2K(TStream* Stream);

// Reads the JP2 file or code stream at the stream's position, whichever signature it starts with.
// Fills Width, Height, BitsPerSample (the first colour component's precision), SamplesPerPixel (1 grey,
// 3 colour), DpiX and DpiY (the system's: the file's resolution is not read) and empties ColorMap.
// ParamsOnly: reads the header only. Samples of more than 8 bits give their top 8 bits, fewer bits are
// stretched so that the largest value is 255; signed samples are moved up by half their range first.
// YCbCr pictures are turned into RGB, subsampled components are looked up at the sample covering each
// pixel, alpha components are left out.
void J2KReadStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress,
                   bool ParamsOnly);

// Writes Bitmap (px1g or px24RGB; any other format is written from a px24RGB copy) at the stream's
// position in Form. One quality layer, the reversible 5/3 wavelet, the colour transform for colour
// pictures; J2000_Rate below 1 is the share of the uncompressed size to keep, 1 or more (or no sensible
// rate) codes without loss; J2000_ScalableBy picks the LRCP (rate) or RLCP (resolution) progression.
// J2000_ColorSpace ioJ2000_GRAYLEV writes one grey component, the others three RGB components; a px1g
// bitmap is always written as 1-bit grey and sets BitsPerSample 1 and J2000_ColorSpace ioJ2000_GRAYLEV.
// Samples have BitsPerSample bits (8 when it is outside 1..16, which BitsPerSample then records). An
// empty bitmap, a library error or a stream that takes fewer bytes than handed sets the abort flag with
// the reason; a stop asked for while the samples are gathered writes nothing. Exceptions of the stream
// itself pass on.
void J2KWriteStream(TStream* Stream, TPxBitmap* Bitmap, TIOParamsVals& Params, TProgressRec& Progress,
                    int32_t Form);

// The codecs as the I/O component calls them: both read either form; each writes its own and tests
// for its own signature.
TPxCodec CodecJP2();
TPxCodec CodecJ2K();

} // namespace Pxj2k
