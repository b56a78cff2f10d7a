// Private row access of the image processing unit's scaling routines: reading and writing rows of
// bitmaps, masks and framework bitmaps as arrays of bytes, and progress reports. Not for use outside
// imaging/core.
#pragma once

#include "imaging/core/pximageproc_routines.h"
#include "imaging/core/pxutils.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <vector>

namespace Pximageproc::Internal {

// Fills Out with row Y: Width x Channels bytes.
using TRowRead = std::function<void(int32_t Y, uint8_t* Out)>;
// Stores row Y from In: Width x Channels bytes.
using TRowWrite = std::function<void(int32_t Y, const uint8_t* In)>;

// A row of a bitmap or mask as bytes: 8-bit and 24-bit rows as they are.
template <typename Raster> TRowRead ReadBytes(Raster* R, int32_t Bytes) {
    return [R, Bytes](int32_t Y, uint8_t* Out) { std::memcpy(Out, R->GetScanLine(Y), size_t(Bytes)); };
}
template <typename Raster> TRowWrite WriteBytes(Raster* R, int32_t Bytes) {
    return [R, Bytes](int32_t Y, const uint8_t* In) { std::memcpy(R->GetScanLine(Y), In, size_t(Bytes)); };
}
// A 1-bit row as one byte per pixel: 255 for a set bit, 0 for a clear one.
TRowRead ReadBitsAsBytes(TPxBaseBitmap* R, int32_t Width);
// One grey byte per pixel stored into blue, green and red of a 24-bit row.
TRowWrite WriteGreyAs24(TPxBaseBitmap* R, int32_t Width);

inline void Progress(const TPxProgressEvent& OnProgress, TObject* Sender, double Percent) {
    if (OnProgress) OnProgress(Sender, int32_t(System::Trunc(Percent)));
}

// ---- Rectangle workers ----

// The half-open rectangle a worker processes: x1 and y1 at least 0, x2 and y2 clipped to the bitmap.
struct TWorkRect {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool Empty() const { return x2 <= x1 || y2 <= y1; }
    int32_t Width() const { return x2 - x1; }
};
inline TWorkRect ClipWorkRect(const TPxBaseBitmap* B, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return TWorkRect{std::max(x1, 0), std::max(y1, 0), std::min(x2, B->GetWidth()),
                     std::min(y2, B->GetHeight())};
}

// Runs Body(Pixels, Count, Y) on each row of the rectangle of a px24RGB bitmap, Pixels pointing at
// its first pixel in the row, and reports RowProgress after each row. Nothing for other formats.
template <typename TBody>
void ForEachRow24(TPxBaseBitmap* B, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                  const TPxProgressEvent& OnProgress, TObject* Sender, TBody&& Body) {
    if (B == nullptr || B->GetPixelFormat() != px24RGB) return;
    const TWorkRect r = ClipWorkRect(B, x1, y1, x2, y2);
    if (r.Empty()) return;
    for (int32_t y = r.y1; y < r.y2; ++y) {
        Body(static_cast<TRGB*>(B->GetScanLine(y)) + r.x1, r.Width(), y);
        if (OnProgress) OnProgress(Sender, RowProgress(y, r.y1, r.y2 - 1));
    }
}

// The same with a 256-entry table per channel: each channel value v becomes Table[channel][v].
struct TChannelTables {
    uint8_t r[256], g[256], b[256];
};
inline void MapRows24(TPxBaseBitmap* B, const TChannelTables& T, int32_t x1, int32_t y1, int32_t x2,
                      int32_t y2, const TPxProgressEvent& OnProgress, TObject* Sender) {
    ForEachRow24(B, x1, y1, x2, y2, OnProgress, Sender, [&T](TRGB* p, int32_t n, int32_t) {
        for (int32_t i = 0; i < n; ++i)
            p[i] = TRGB{T.b[p[i].b], T.g[p[i].g], T.r[p[i].r]};
    });
}

// Rows of a picture of any pixel format as colours: the pixel itself (px24RGB), its palette colour
// (px8p), its level in all three channels (px8g, px16g shr 8, px1g 0 or 255); other formats black.
// The palette is read once, not once per pixel.
class TColourRows {
public:
    explicit TColourRows(TPxBitmap& B);
    // Row Y: points into the picture for px24RGB and into a buffer otherwise; valid until the next row
    // is read.
    const TRGB* Row(int32_t Y);

private:
    TPxBitmap& FB;
    std::array<TRGB, 256> FPalette{};
    std::vector<TRGB> FBuffer;
};

// Source itself when it is px24RGB; otherwise Copy, made a 24-bit copy of it.
inline TPxBitmap* AsTrueColour(TPxBitmap* Source, TPxBitmap& Copy) {
    if (Source->GetPixelFormat() == px24RGB) return Source;
    Copy.AssignImage(Source);
    Copy.ConvertToPixelFormat(px24RGB);
    return &Copy;
}

// A framework bitmap seen as a pixel store for the time of one call (pf1bit and pf24bit only).
class TWrappedBitmap {
public:
    explicit TWrappedBitmap(TBitmap* Bitmap) { FPx.EncapsulateTBitmap(Bitmap, false); }
    TPxBitmap* operator->() { return &FPx; }
    TPxBitmap* Get() { return &FPx; }

private:
    TPxBitmap FPx;
};

} // namespace Pximageproc::Internal
