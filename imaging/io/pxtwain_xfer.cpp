#include "imaging/io/pxtwain_xfer.h"

#include "imaging/core/pxdefs.h"
#include "imaging/core/pximageproc_dib.h"
#include "imaging/core/pximageproc_routines.h"
#include "imaging/core/pxutils.h"
#include "platform/rtl/bytereader.h"

#include <algorithm>

namespace Imscan {

namespace {

// The most bytes one strip row can describe: a TW_IMAGEMEMXFER counts them in 32 bits.
constexpr uint64_t MaxStripRowBytes = UINT32_MAX;

// One row of a strip into row Y of the bitmap; Row holds at most BytesPerRow bytes of the source.
void PlaceRow(TPxBitmap* Bitmap, int32_t BitsPerPixel, int32_t Y, int32_t X, uint64_t Columns,
              TByteReader Row) {
    auto* line = static_cast<uint8_t*>(Bitmap->GetScanLine(Y));
    switch (BitsPerPixel) {
    case 24: {
        const uint64_t n = std::min<uint64_t>(Columns, Row.Size() / 3);
        const uint8_t* src = Row.Peek(Bytereader::CheckedMul(n, 3, MaxStripRowBytes, "Strip row"));
        Pximageproc::_CopyBGR_RGB(reinterpret_cast<TRGB*>(line) + X, reinterpret_cast<const TRGB*>(src),
                                  int32_t(n));
        break;
    }
    case 8: {
        const uint64_t n = std::min<uint64_t>(Columns, Row.Size());
        TRGB* dest = reinterpret_cast<TRGB*>(line) + X;
        for (uint64_t i = 0; i < n; ++i) {
            const uint8_t v = Row.ReadU8();
            dest[i] = TRGB{v, v, v};
        }
        break;
    }
    default: {
        const uint64_t n =
            std::min<uint64_t>(Columns, Bytereader::CheckedMul(Row.Size(), 8, 8 * MaxStripRowBytes));
        if (n > 0) Pximageproc::_CopyBits(line, Row.Peek(Row.Size()), X, int32_t(Row.Size()), int32_t(n), 0);
        break;
    }
    }
}

} // namespace

bool PlaceStrip(TPxBitmap* Bitmap, int32_t BitsPerPixel, const TPxTWStrip& Strip, const uint8_t* Data,
                size_t Size) {
    if (Bitmap == nullptr || (BitsPerPixel != 1 && BitsPerPixel != 8 && BitsPerPixel != 24)) return false;
    if (Bitmap->GetPixelFormat() != (BitsPerPixel == 1 ? px1g : px24RGB)) return false;
    const int64_t width = Bitmap->GetWidth();
    const int64_t height = Bitmap->GetHeight();
    // A row of no bytes places nothing, and would not move the reader on.
    if (Strip.XOffset >= width || Strip.BytesPerRow == 0) return true;
    const uint64_t columns = std::min<uint64_t>(Strip.Columns, uint64_t(width - Strip.XOffset));
    TByteReader reader(Data, Size);
    // Every row either moves the reader on by BytesPerRow or ends the strip, so the loop is bounded by
    // the bytes given as well as by the bitmap's height.
    for (uint32_t r = 0; r < Strip.Rows && !reader.AtEnd(); ++r) {
        const int64_t y = Strip.YOffset + int64_t(r);
        if (y >= height) break;
        TByteReader row = reader.Sub(std::min<uint64_t>(Strip.BytesPerRow, reader.Remaining()));
        if (y < 0) continue;
        PlaceRow(Bitmap, BitsPerPixel, int32_t(y), int32_t(Strip.XOffset), columns, row);
    }
    return true;
}

} // namespace Imscan
