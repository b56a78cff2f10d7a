// Codec helpers too large for the header.
#include "imaging/io/pxcodecio.h"

#include "imaging/core/pximageproc.h"

namespace Pxcodecio {

std::unique_ptr<TPxBitmap> ToOneBit(TPxBitmap& Src) {
    const int32_t w = Src.GetWidth(), h = Src.GetHeight();
    auto dst = std::make_unique<TPxBitmap>();
    dst->Allocate(w, h, px1g);
    TRGB c0, c1;
    int n = 0;
    for (int32_t y = 0; y < h && n <= 2; ++y) {
        auto* out = static_cast<uint8_t*>(dst->GetScanLine(y));
        for (int32_t x = 0; x < w && n <= 2; ++x) {
            const TRGB c = Src.GetPixels(x, y);
            if (n == 0) {
                c0 = c;
                n = 1;
            } else if (!(c == c0) && (n == 1 || !(c == c1))) {
                if (n == 1) {
                    c1 = c;
                    n = 2;
                } else {
                    n = 3;
                }
            }
            Pximageproc::_SetPixelbw(out, x, c == c0 ? 0 : 1);
        }
    }
    auto grey = [](const TRGB& c) { return Pximageproc::_RGBToGray(c); };
    if (n == 2) {
        if (grey(c1) < grey(c0))
            for (int32_t y = 0; y < h; ++y) {
                auto* out = static_cast<uint8_t*>(dst->GetScanLine(y));
                for (int32_t i = 0; i < dst->GetRowLen(); ++i)
                    out[i] = uint8_t(~out[i]);
            }
        return dst;
    }
    if (Src.GetDefaultDitherMethod() == pxOrdered) {
        auto copy = std::make_unique<TPxBitmap>();
        copy->Assign(&Src);
        copy->SetPixelFormat(px1g);
        return copy;
    }
    // Threshold at the grey level of the mean colour.
    uint64_t sr = 0, sg = 0, sb = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const TRGB c = Src.GetPixels(x, y);
            sr += c.r;
            sg += c.g;
            sb += c.b;
        }
    const uint64_t count = std::max<uint64_t>(1, uint64_t(w) * uint64_t(h));
    const int32_t level = grey(TRGB{uint8_t(sb / count), uint8_t(sg / count), uint8_t(sr / count)});
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const bool white = grey(Src.GetPixels(x, y)) >= level;
            auto* out = static_cast<uint8_t*>(dst->GetScanLine(y));
            Pximageproc::_SetPixelbw(out, x, white ? 1 : 0);
        }
    }
    return dst;
}

} // namespace Pxcodecio
