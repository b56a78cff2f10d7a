// Kelvor GUI layer: the run-length decoder of device-independent bitmaps (RLE8 and RLE4), shared by
// the drawing functions, the framework bitmap's BMP reader and the image library's BMP codec.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Gdi {

// Decodes RLE8 (Bpp 8) or RLE4 (Bpp 4) data of Size bytes into H bottom-up rows of Stride bytes of
// indexes (4 bits: two a byte, high nibble first), zero where the codes leave pixels unset. Runs and
// moves that leave the row or the image write nothing there; decoding stops at the end-of-bitmap code,
// after the last row, or where the data ends. Any input is safe. With Base (rows of the same layout, as
// the frame before in a run-length video), the pixels the codes leave unset keep Base's values instead.
void DecodeRle(const uint8_t* In, size_t Size, int W, int H, int Bpp, int Stride, std::vector<uint8_t>& Out,
               const std::vector<uint8_t>* Base = nullptr);

} // namespace Gdi
