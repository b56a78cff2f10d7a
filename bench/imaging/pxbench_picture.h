// The picture the image processing benchmarks work on: 1810 x 1000, 24 bits (a fax page's size),
// smooth gradients with some texture, so that every level and hue occurs.
#pragma once

#include "imaging/core/pxutils.h"

namespace Pxbench {

constexpr int32_t Width = 1810;
constexpr int32_t Height = 1000;

inline void MakePicture(TPxBitmap& B) {
    B.Allocate(Width, Height, px24RGB);
    for (int32_t y = 0; y < Height; ++y) {
        auto* r = static_cast<TRGB*>(B.GetScanLine(y));
        for (int32_t x = 0; x < Width; ++x)
            r[x] = TRGB{uint8_t(x * 255 / Width), uint8_t((y * 255 / Height) ^ (x & 15)),
                        uint8_t((x + y) * 255 / (Width + Height))};
    }
}

} // namespace Pxbench
