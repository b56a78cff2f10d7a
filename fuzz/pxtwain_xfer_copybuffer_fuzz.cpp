// Fuzz target: placing the strips of buffered TWAIN transfers (Imscan::CopyBuffer) from random
// TW_IMAGEMEMXFER records. The input is a small bitmap's size, the image's depth, a flag byte (bit 0:
// the live transfer buffer rather than a kept copy), the source's offset of the image's first row, the
// record's Compression, BytesPerRow, Columns, Rows, XOffset, YOffset and BytesWritten (little-endian),
// and the bytes the source wrote. Whatever the record says, nothing may be read outside the buffer nor
// written outside the bitmap.
#include "imaging/io/pxtwain_acquire.h"
#include "imaging/io/pxtwain_xfer.h"

#include "imaging/core/pxutils.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pxtwain_xfer_copybuffer_fuzz {

namespace {

uint32_t U32(const uint8_t* P) {
    return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    constexpr size_t HeaderSize = 4 + 4 + 2 + 6 * 4;
    if (Size < HeaderSize) return 0;
    using namespace Pxtwain;
    const int32_t width = 1 + Data[0] % 80;
    const int32_t height = 1 + Data[1] % 80;
    static constexpr int16_t Depths[] = {1, 8, 24, 4, 16, 32};
    TW_IMAGEINFO info{};
    info.ImageWidth = width;
    info.ImageLength = height;
    info.BitsPerPixel = Depths[Data[2] % 6];
    const bool live = (Data[3] & 1) != 0;
    const int64_t origin = U32(Data + 4);
    const uint8_t* f = Data + 8;
    TW_IMAGEMEMXFER x{};
    x.Compression = uint16_t(f[0] | f[1] << 8);
    x.BytesPerRow = U32(f + 2);
    x.Columns = U32(f + 6);
    x.Rows = U32(f + 10);
    x.XOffset = U32(f + 14);
    x.YOffset = U32(f + 18);
    x.BytesWritten = U32(f + 22);
    // The buffer holds exactly the bytes present, so that a read past it shows under the address
    // sanitizer; BytesWritten may claim more.
    const size_t present = Size - HeaderSize;
    TPxBitmap b;
    b.Allocate(width, height, info.BitsPerPixel == 1 ? px1g : px24RGB);
    TPxTWConnection c;
    if (live) {
        TW_HANDLE h = Imscan::PXTW_MemAllocate(TW_UINT32(std::max<size_t>(present, 1)));
        if (h == nullptr) return 0;
        std::memcpy(Imscan::PXTW_MemLock(h), Data + HeaderSize, present);
        Imscan::PXTW_MemUnlock(h);
        x.Memory = TW_MEMORY{TWMF_APPOWNS | TWMF_HANDLE, TW_UINT32(present), h};
        Imscan::CopyBuffer(c, &b, info, true, x, h, present, origin);
        Imscan::PXTW_MemFree(h);
    } else {
        std::vector<uint8_t> kept(Data + HeaderSize, Data + Size);
        Imscan::CopyBuffer(c, &b, info, false, x, kept.data(), kept.size(), origin);
    }
    volatile uint8_t sink = 0;
    for (int32_t y = 0; y < height; ++y) {
        const auto* r = static_cast<const uint8_t*>(b.GetScanLine(y));
        for (int32_t i = 0; i < b.GetRowLen(); ++i)
            sink = sink ^ r[i];
    }
    return 0;
}

} // namespace pxtwain_xfer_copybuffer_fuzz
