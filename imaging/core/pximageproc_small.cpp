// The image processing unit's small shared routines: clamps, swaps, colour packing, pixel runs and the
// 1-bit to 24-bit expansion table.
#include "imaging/core/pximageproc_internal.h"
#include "imaging/core/pximageproc_routines.h"
#include "platform/gui/graphics.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Pximageproc {

int32_t PxCeil(long double x) {
    long double t = std::trunc(x);
    return int32_t(t) + (x - t > 0 ? 1 : 0);
}

int32_t ifloor(long double x) {
    long double t = std::trunc(x);
    return int32_t(t) - (x - t < 0 ? 1 : 0);
}

void iswap(int32_t& a, int32_t& b) {
    std::swap(a, b);
}
void dwswap(uint32_t& a, uint32_t& b) {
    std::swap(a, b);
}
void bswap(uint8_t& a, uint8_t& b) {
    std::swap(a, b);
}

void OrdCor(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
}

TRGB TColor2TRGB(TColor c) {
    COLORREF v = Graphics::ColorToRGB(c);
    // A COLORREF holds red in its low byte and blue in bits 16 to 23, while TRGB is filled blue
    // first; 0x00FF8000 becomes blue 255, green 128, red 0.
    return TRGB{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

int32_t _GetSimilColor(const TRGB* Palette, int32_t, int32_t N, const TRGB& C) {
    int32_t best = 0;
    int32_t bestDiff = 1000; // above any possible sum (3 x 255)
    for (int32_t i = 0; i < N; ++i) {
        int32_t d = std::abs(int32_t(Palette[i].r) - C.r) + std::abs(int32_t(Palette[i].g) - C.g) +
                    std::abs(int32_t(Palette[i].b) - C.b);
        // The strict comparison keeps the lowest index among equally near entries. With N of 0 or
        // less the loop never runs and index 0 is returned.
        if (d < bestDiff) {
            bestDiff = d;
            best = i;
        }
    }
    return best;
}

void _RGB2BGR(TRGB* Buf, int32_t, int32_t N) {
    _BGR2RGB(Buf, N);
}

// Swapping red and blue is its own inverse, which is why _RGB2BGR can call this for the opposite
// direction.
void _BGR2RGB(TRGB* Buf, int32_t N) {
    for (int32_t i = 0; i < N; ++i)
        std::swap(Buf[i].r, Buf[i].b);
}

void _CopyBGR_RGB(TRGB* Dest, const TRGB* Src, int32_t N) {
    // A negative N would turn into a huge size_t in the byte count below.
    if (N <= 0) return;
    // memmove allows Dest and Src to overlap or be the same buffer.
    std::memmove(Dest, Src, size_t(N) * sizeof(TRGB));
    _BGR2RGB(Dest, N);
}

namespace {

constexpr std::array<std::array<TRGB, 8>, 256> MakeC1To24() {
    std::array<std::array<TRGB, 8>, 256> t{};
    for (int i = 0; i < 256; ++i)
        for (int k = 0; k < 8; ++k) {
            // The highest bit is the leftmost pixel: index 0xA0 gives white, black, white and then
            // five black pixels.
            uint8_t v = (i & (0x80 >> k)) != 0 ? 255 : 0;
            t[size_t(i)][size_t(k)] = TRGB{v, v, v};
        }
    return t;
}

} // namespace

const std::array<std::array<TRGB, 8>, 256> C1TO24 = MakeC1To24();

namespace Internal {

// The arguments come in the reverse order of std::atan2: X first, then Y.
long double ArcTan2(long double X, long double Y) {
    return std::atan2(Y, X);
}
long double ArcCos(long double X) {
    // X must lie within -1 to 1, or the root is taken of a negative number. At the ends the root
    // is 0 and atan2 still gives the exact limits, 0 and pi.
    return std::atan2(std::sqrt(1 - X * X), X);
}
long double ArcSin(long double X) {
    return std::atan2(X, std::sqrt(1 - X * X));
}
long double Tan(long double X) {
    return std::tan(X);
}
long double Log10(long double X) {
    // The factor is the decimal logarithm of 2, which turns a base 2 logarithm into a base 10 one.
    return std::log2(X) * 0.30102999566398119523L;
}

} // namespace Internal

} // namespace Pximageproc
