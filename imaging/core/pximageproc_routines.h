// Kelvor image library, image processing unit: the small routines the whole library shares. Integer and
// floating clamps, swaps, colour packing between TRGB and the framework's TColor, the library's grey
// formula, bit access in 1-bit rows, red/blue swapping of pixel runs, and the progress a row-wise worker
// reports.
#pragma once

#include "imaging/core/pxdefs.h"
#include "platform/gui/wintypes.h"

#include <array>
#include <cstdint>

namespace Pximageproc {

// ---- Clamps and comparisons ----

inline int32_t imin(int32_t a, int32_t b) {
    return b < a ? b : a;
}
inline int32_t imax(int32_t a, int32_t b) {
    return a < b ? b : a;
}
// Lo when V <= Lo, V when V < Hi, otherwise Hi: the lower bound wins when the bounds cross.
inline int32_t ilimit(int32_t v, int32_t lo, int32_t hi) {
    return v <= lo ? lo : (v < hi ? v : hi);
}
// V clamped to a byte, 0 .. 255.
inline int32_t blimit(int32_t v) {
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}
// The first argument on a tie.
inline double dmin(double a, double b) {
    return a <= b ? a : b;
}
inline double dmax(double a, double b) {
    return b > a ? b : a;
}
// Trunc(x), plus 1 when the fractional part is above 0: PxCeil(2.0) = 2, PxCeil(-1.5) = -1.
int32_t PxCeil(long double x);
// Trunc(x), minus 1 when the fractional part is below 0: ifloor(-1.5) = -2. The resamplers and the
// rotation use it.
int32_t ifloor(long double x);

// ---- Swaps ----

void iswap(int32_t& a, int32_t& b);
void dwswap(uint32_t& a, uint32_t& b);
void bswap(uint8_t& a, uint8_t& b);
// Orders a rectangle: exchanges the x values when x2 < x1 and the y values when y2 < y1.
void OrdCor(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2);

// ---- Colours ----

inline TRGB CreateRGB(uint8_t r, uint8_t g, uint8_t b) {
    return TRGB{b, g, r};
}
// The library's grey level: (21 red + 71 green + 8 blue) div 100, 0 .. 255.
inline int32_t _RGBToGray(const TRGB& c) {
    return int32_t((21u * c.r + 71u * c.g + 8u * c.b) / 100u);
}
// Red in the low byte, green in the next, blue in the third.
inline TColor TRGB2TColor(const TRGB& c) {
    return TColor(uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16);
}
// The same from three integers, which are not masked.
inline TColor RGB2TColor(int32_t r, int32_t g, int32_t b) {
    return TColor(uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16);
}
// The framework colour as a TRGB; a system colour is resolved first.
TRGB TColor2TRGB(TColor c);
inline bool EqualRGB(const TRGB& a, const TRGB& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}
// Index of the entry among the first N of Palette with the smallest sum of absolute channel
// differences to C (the first on a tie); 0 when N <= 0. The second argument is not used.
int32_t _GetSimilColor(const TRGB* Palette, int32_t Unused, int32_t N, const TRGB& C);

// ---- 1-bit rows (most significant bit is the leftmost pixel) ----

// Non-zero when pixel X of the row is set.
inline int32_t _GetPixelbw(const uint8_t* Row, int32_t X) {
    return Row[X >> 3] & (0x80 >> (X & 7));
}
// Sets pixel X for a non-zero Value, clears it for 0.
inline void _SetPixelbw(uint8_t* Row, int32_t X, int32_t Value) {
    if (Value != 0)
        Row[X >> 3] = uint8_t(Row[X >> 3] | (0x80 >> (X & 7)));
    else
        Row[X >> 3] = uint8_t(Row[X >> 3] & ~(0x80 >> (X & 7)));
}

// ---- Pixel runs ----

// Swaps red and blue in place in N pixels. The second argument is not used.
void _RGB2BGR(TRGB* Buf, int32_t Unused, int32_t N);
void _BGR2RGB(TRGB* Buf, int32_t N);
// Copies N pixels from Src to Dest with red and blue swapped.
void _CopyBGR_RGB(TRGB* Dest, const TRGB* Src, int32_t N);

// Entry i holds the eight pixels of the 1-bit byte i: white (255, 255, 255) for a set bit, black for
// a clear one, leftmost pixel first.
extern const std::array<std::array<TRGB, 8>, 256> C1TO24;

// The percentage a row-wise worker reports after row Y of the rows First .. Last:
// Trunc((Y - First + 1) x 100 / (Last - First + 0.5)), held at 100 at most (a single row would
// otherwise report 200).
int32_t RowProgress(int32_t Y, int32_t First, int32_t Last);

} // namespace Pximageproc
