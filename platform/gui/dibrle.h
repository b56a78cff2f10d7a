// Kelvor GUI layer: the run-length decoder of device-independent bitmaps (RLE8 and RLE4), shared by
// the drawing functions, the framework bitmap's BMP reader and the image library's BMP codec.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace Gdi {

// Decodes RLE8 (Bpp 8) or RLE4 (Bpp 4) data of Size bytes into H bottom-up rows of Stride bytes of
// indexes (4 bits: two a byte, high nibble first), zero where the codes leave pixels unset. Runs and
// moves that leave the row or the image write nothing there; decoding stops at the end-of-bitmap code,
// after the last row, or where the data ends. Any input is safe.
void DecodeRle(const uint8_t* In, size_t Size, int W, int H, int Bpp, int Stride, std::vector<uint8_t>& Out);
// The same, drawn over Rows (H rows of Stride bytes) as they stand: the pixels the codes leave unset keep
// their values, as a frame of a run-length video keeps those of the frame before. No memory is taken.
void DecodeRleOver(const uint8_t* In, size_t Size, int W, int H, int Bpp, int Stride, uint8_t* Rows);
// Decodes of the same data only the rows Want takes, as DecodeRle decodes them: Want(Y) is asked once
// for each row in the order the codes run (Y = 0 the bottom row, then up), and each row it takes is
// handed to Row(Y, Indexes) once the codes leave it, as W indexes of a byte each (4 bits or 8), zero
// where the codes leave pixels unset. The codes of the other rows are stepped over without their pixels,
// so that the work is a step for each code and W for each row taken, whatever size the bitmap claims;
// W bytes are held.
void DecodeRleRows(const uint8_t* In, size_t Size, int W, int H, int Bpp,
                   const std::function<bool(int)>& Want, const std::function<void(int, const uint8_t*)>& Row);

} // namespace Gdi
