// Image transfers from a TWAIN source: the placement of buffered-memory strips into a bitmap.
//
// A source hands a buffered image over in strips, each a block of rows with its own place in the image
// (XOffset, YOffset) and its own layout (BytesPerRow, Columns, Rows). The strip's description and its
// bytes come from the source and are not trusted: every strip is clipped to the bitmap and to the bytes
// the source wrote, and depths the bitmap cannot take are refused.
#pragma once

#include <cstddef>
#include <cstdint>

class TPxBitmap;

namespace Imscan {

// What placing one strip needs of its TW_IMAGEMEMXFER. YOffset is taken relative to the image's first
// row, so a strip that starts above it (a source that restarts its offsets) has a negative one.
struct TPxTWStrip {
    uint32_t BytesPerRow = 0;
    uint32_t Columns = 0;
    uint32_t Rows = 0;
    uint32_t XOffset = 0;
    int64_t YOffset = 0;
    bool operator==(const TPxTWStrip&) const = default;
};

// Places the strip's rows at rows YOffset.. of the bitmap from pixel XOffset, reading the rows from
// Data (Size bytes: what the source wrote, never more than its buffer holds). 24 bits per pixel: red,
// green, blue triples; 8: grey bytes; both into a px24RGB bitmap. 1: bits, most significant first, into
// a px1g bitmap. Rows and columns outside the bitmap and bytes past Size are left out. Returns false,
// placing nothing, for any other depth or a bitmap of another pixel format.
bool PlaceStrip(TPxBitmap* Bitmap, int32_t BitsPerPixel, const TPxTWStrip& Strip, const uint8_t* Data,
                size_t Size);

} // namespace Imscan
