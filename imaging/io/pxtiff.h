// Kelvor image library: the TIFF page reader and the TIFF codec.
//
// TIFFReadStream decodes one page (one image file directory) of a TIFF file into a TPxBitmap: 1-bit
// pages as px1g (a set bit is white), everything else as px24RGB. It fills the TIFF, Exif and IPTC
// fields of the parameter record, an 8-bit alpha mask for pages with an alpha sample, and counts the
// pages. Strips and tiles, uncompressed, PackBits, CCITT (Modified Huffman, Group 3 one- and
// two-dimensional, Group 4) and JPEG (old and new style) are decoded; LZW pages are not (no LZW decoder
// is installed: such a page fills the parameters and then fails).
//
// Untrusted input: every offset and count is bounded by the stream, no array is allocated from an
// unchecked count, the page's size is checked against the limits below and against the bytes the
// file holds before the bitmap is allocated, rows are never read past their strip and tiles never
// written past the page. A layout the reader cannot decode (sample sizes, planes, photometric
// interpretations or compressions it does not know) fails with the abort flag and a reason instead of
// showing a page of undecoded pixels.
#pragma once

#include "imaging/io/pximageio.h"

#include <cstdint>
#include <memory>

namespace Pxtiff {

// The largest page a read accepts: pixels and the longer side.
constexpr uint64_t MaxPixels = uint64_t(1) << 28;
constexpr uint32_t MaxSide = 1000000;
// A page whose bitmap takes more than ShortFileBitmapBytes must come from a file holding at least
// one byte for every MaxBitmapBytesPerFileByte bytes of bitmap (CCITT and PackBits compress well, but
// not without bound); hostile headers are refused before anything is allocated.
constexpr uint64_t ShortFileBitmapBytes = uint64_t(16) << 20;
constexpr uint64_t MaxBitmapBytesPerFileByte = 2048;
// The most colour-map entries read: 16-bit samples (larger sample sizes have no palette).
constexpr int32_t MaxColorMapBits = 16;

// Decodes page IOParams->TIFF_ImageIndex of the TIFF file at the stream's position into Bitmap.
// FromPosition: offsets in the file count from the stream's position (else from the stream's
// beginning; the header is read at the position all the same). IOParams null: only the pages are
// counted (Bitmap may be null then). Preview: the parameters only, no pixels. NoMask: no alpha mask is
// made or filled; otherwise a page with an alpha sample gets one in AlphaChannel (made when null).
// PageCount: the pages the file holds. A page index past the last page, or a file without pages, ends
// without error and leaves Bitmap alone. Errors (no TIFF header, a page that cannot be decoded, data
// that end early) set the abort flag with the reason in Progress.ErrorText; the rows decoded stay.
// Exceptions of the stream itself pass on. Cursor (optional): the pages found by an earlier read of the
// same unchanged file in this load, used instead of walking the file again, and filled by the first.
void TIFFReadStream(TPxBitmap* Bitmap, TStream* Stream, int32_t& PageCount, TIOParamsVals* IOParams,
                    TProgressRec& Progress, bool Preview, std::unique_ptr<TPxMask>& AlphaChannel,
                    bool FromPosition, bool NoMask, TPxFrameCursor* Cursor = nullptr);

// The number of pages of the TIFF file at the stream's position (0 when it is none); the position is
// left where it was.
int32_t TIFFCountPages(TStream* Stream);

// The codec as the I/O component calls it.
TPxCodec Codec();

} // namespace Pxtiff
