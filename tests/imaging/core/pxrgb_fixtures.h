// Small helpers of the colour and tone tests: 24-bit pictures built from a pixel function, and a
// recorder of progress reports.
#pragma once

#include "imaging/core/pxutils.h"

#include <cstdint>
#include <functional>
#include <vector>

inline TRGB Rgb(int32_t R, int32_t G, int32_t B) {
    return TRGB{uint8_t(B), uint8_t(G), uint8_t(R)};
}

// B becomes a W x H px24RGB picture with Pixel(x, y) at each place.
inline void Paint24(TPxBitmap& B, int32_t W, int32_t H, const std::function<TRGB(int32_t, int32_t)>& Pixel) {
    B.Allocate(W, H, px24RGB);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            B.SetPixels_ie24RGB(x, y, Pixel(x, y));
}

inline void Solid24(TPxBitmap& B, int32_t W, int32_t H, TRGB C) {
    Paint24(B, W, H, [C](int32_t, int32_t) { return C; });
}

// A px24RGB test pattern with every channel different.
inline TRGB PatternPixel(int32_t X, int32_t Y) {
    return Rgb((X * 37 + Y * 11) & 0xFF, (X * 5 + Y * 29 + 40) & 0xFF, (200 - X * 13 - Y * 7) & 0xFF);
}

// Collects the percentages an operation reports.
struct TProgressLog {
    std::vector<int32_t> Reports;
    TPxProgressEvent Handler() {
        return [this](TObject*, int32_t Per) { Reports.push_back(Per); };
    }
    // Rising, never above 100, ending at Last.
    bool RisesTo(int32_t Last) const {
        if (Reports.empty() || Reports.back() != Last) return false;
        for (size_t i = 0; i < Reports.size(); ++i)
            if (Reports[i] > 100 || (i > 0 && Reports[i] < Reports[i - 1])) return false;
        return true;
    }
};
