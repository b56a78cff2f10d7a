// Fuzz target: placing buffered TWAIN strips (Imscan::PlaceStrip) from random strip records. The input
// is a small bitmap's size and depth, the strip's BytesPerRow, Columns, Rows, XOffset, YOffset and
// BytesWritten (32 bits each, little-endian) and the buffer's bytes. Whatever the record says, nothing
// may be read outside the bytes written nor written outside the bitmap.
#include "imaging/io/pxtwain_xfer.h"

#include "imaging/core/pxutils.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

uint32_t U32(const uint8_t* P) {
    return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    constexpr size_t HeaderSize = 3 + 6 * 4;
    if (Size < HeaderSize) return 0;
    const int32_t width = 1 + Data[0] % 80;
    const int32_t height = 1 + Data[1] % 80;
    static constexpr int32_t Depths[] = {1, 8, 24, 4, 16, 32};
    const int32_t depth = Depths[Data[2] % 6];
    const uint8_t* f = Data + 3;
    Imscan::TPxTWStrip strip{U32(f), U32(f + 4), U32(f + 8), U32(f + 12), int64_t(int32_t(U32(f + 16)))};
    const uint32_t bytesWritten = U32(f + 20);
    // The buffer is a copy of exactly the bytes the source wrote (at most those present), so that a read
    // past them shows under the address sanitizer.
    const size_t present = Size - HeaderSize;
    std::vector<uint8_t> buffer(Data + HeaderSize,
                                Data + HeaderSize + std::min<size_t>(present, bytesWritten));
    TPxBitmap b;
    b.Allocate(width, height, depth == 1 ? px1g : px24RGB);
    Imscan::PlaceStrip(&b, depth, strip, buffer.data(), buffer.size());
    volatile uint8_t sink = 0;
    for (int32_t y = 0; y < height; ++y) {
        const auto* r = static_cast<const uint8_t*>(b.GetScanLine(y));
        for (int32_t x = 0; x < b.GetRowLen(); ++x)
            sink = sink ^ r[x];
    }
    return 0;
}
