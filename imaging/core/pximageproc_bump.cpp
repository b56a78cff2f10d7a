// Bump mapping: the grey levels of the image are taken as a relief whose slopes tilt a round light map,
// and the light, in the lamp's colour, is mixed with the image's own colours.
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_colour.h"
#include "imaging/core/pximageproc_routines.h"
#include "imaging/core/pximageproc_rows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace Pximageproc {

namespace {

// 256 x 256 levels of a round light: 256 x (1 - distance from the centre in radii), none beyond one
// radius, capped at 255 (only the centre would reach 256).
using TLightMap = std::array<std::array<uint8_t, 256>, 256>;

const TLightMap& LightMap() {
    static const TLightMap map = [] {
        TLightMap m{};
        for (int32_t i = 0; i < 256; ++i)
            for (int32_t j = 0; j < 256; ++j) {
                const long double di = (i - 128) / 128.0L, dj = (j - 128) / 128.0L;
                const long double v = std::max(0.0L, 1 - std::sqrt(di * di + dj * dj)) * 256;
                m[size_t(i)][size_t(j)] = uint8_t(std::min<int64_t>(int64_t(std::trunc(v)), 255));
            }
        return m;
    }();
    return map;
}

// Trunc(Offset / Radius x 128), held where it can no longer move an index of the map. The offset is
// formed in 64 bits: a lamp far outside the picture lies beyond the 32-bit range from it.
int32_t LightShift(int64_t Offset, int32_t Radius) {
    const long double v = std::trunc(static_cast<long double>(Offset) / Radius * 128);
    return int32_t(std::clamp(v, -1024.0L, 1024.0L));
}

// Round(c x Keep + Light) held to a byte; rint rounds halves to even in the default rounding mode.
uint8_t Lit(uint8_t c, long double Keep, long double Light) {
    const long double v = c * Keep + Light;
    return v <= 0 ? 0 : (v >= 255 ? 255 : uint8_t(std::rint(v)));
}

} // namespace

void _BumpMapping(TPxBitmap* Bitmap, int32_t LightX, int32_t LightY, int32_t LightWidth, int32_t LightHeight,
                  int32_t Mix, const TRGB& LightColor, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                  TProgressRec& Progress) {
    if (Bitmap == nullptr || Bitmap->GetPixelFormat() != px24RGB || LightWidth == 0 || LightHeight == 0)
        return;
    const Internal::TWorkRect r = Internal::ClipWorkRect(Bitmap, x1, y1, x2, y2);
    if (r.Empty()) return;
    const int32_t w = r.Width(), h = r.y2 - r.y1;
    // The relief: grey levels of the rectangle (the slopes never look outside it).
    std::vector<uint8_t> grey(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y) {
        const auto* p = static_cast<const TRGB*>(Bitmap->GetScanLine(r.y1 + y)) + r.x1;
        for (int32_t x = 0; x < w; ++x)
            grey[size_t(y) * size_t(w) + size_t(x)] = uint8_t(_RGBToGray(p[x]));
    }
    auto g = [&](int32_t x, int32_t y) { return int32_t(grey[size_t(y) * size_t(w) + size_t(x)]); };
    const TLightMap& map = LightMap();
    const long double keep = Mix / 100.0L, light = (100 - static_cast<long double>(Mix)) / 100;
    const long double kr = LightColor.r / 255.0L, kg = LightColor.g / 255.0L, kb = LightColor.b / 255.0L;
    // Index shifts of the lamp's position per column of the rectangle.
    std::vector<int32_t> shiftX(static_cast<size_t>(w));
    for (int32_t x = 0; x < w; ++x)
        shiftX[size_t(x)] = LightShift(int64_t(r.x1) + x - LightX, LightWidth);
    Progress.PerStep = 100.0 / (h - 1 + 0.5);
    for (int32_t y = 0; y < h && !Progress.IsAborting(); ++y) {
        const int32_t shiftY = LightShift(int64_t(r.y1) + y - LightY, LightHeight);
        const int32_t up = std::max(y - 1, 0), down = std::min(y + 1, h - 1);
        auto* p = static_cast<TRGB*>(Bitmap->GetScanLine(r.y1 + y)) + r.x1;
        for (int32_t x = 0; x < w; ++x) {
            const int32_t sx = g(std::min(x + 1, w - 1), y) - g(std::max(x - 1, 0), y);
            const int32_t sy = g(x, down) - g(x, up);
            const int32_t i = std::clamp(sx - shiftX[size_t(x)] + 128, 0, 255);
            const int32_t j = std::clamp(sy - shiftY + 128, 0, 255);
            const long double l = map[size_t(i)][size_t(j)] * light;
            p[x] = TRGB{Lit(p[x].b, keep, l * kb), Lit(p[x].g, keep, l * kg), Lit(p[x].r, keep, l * kr)};
        }
        if (Progress.OnProgress) Progress.OnProgress(Progress.Sender, RowProgress(r.y1 + y, r.y1, r.y2 - 1));
    }
}

} // namespace Pximageproc

void TPxImageProc::BumpMapping(int32_t LightX, int32_t LightY, int32_t LightWidth, int32_t LightHeight,
                               int32_t Mix, const TRGB& LightColor) {
    RunOperation("BumpMapping", TPxOperationChecks{px24RGB, false},
                 [&](TPxBitmap* B, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                     TProgressRec progress;
                     progress.OnProgress = FOnProgress;
                     progress.Sender = this;
                     Pximageproc::_BumpMapping(B, LightX, LightY, LightWidth, LightHeight, Mix, LightColor,
                                               x1, y1, x2, y2, progress);
                 });
}
