// Colour arithmetic on framework colour values.
#include "controls/foundation/clcolor.h"

#include "controls/foundation/cltools.h"
#include "platform/gui/gdi.h"

#include <cmath>

namespace Clcolor {

namespace {

uint8_t Channel(TColor Color, int Shift) {
    return uint8_t(uint32_t(Color) >> Shift);
}

TColor Pack(int32_t R, int32_t G, int32_t B) {
    return TColor(uint32_t(R) | (uint32_t(G) << 8) | (uint32_t(B) << 16));
}

int32_t Clamp255(long double V) {
    return V < 0 ? 0 : V > 255 ? 255 : int32_t(V);
}

// (255 - v) * f with f = Percent / 100 taken in single precision, as the colours have always been
// computed; the product in extended precision, rounded to the nearest integer with halves to even.
long double Shift(uint8_t V, uint8_t Percent) {
    float f = float(Percent) / 100.0f;
    return std::nearbyintl((255.0L - V) * static_cast<long double>(f));
}

} // namespace

TColor ColorToRGB(TColor Color) {
    if (Color < 0) return TColor(Windows::GetSysColor(Color & 0xFF));
    return Color;
}

TColor BrightColor(TColor Color, uint8_t Percent) {
    TColor c = ColorToRGB(Color);
    auto ch = [&](int shift) { return Clamp255(Channel(c, shift) + Shift(Channel(c, shift), Percent)); };
    return Pack(ch(0), ch(8), ch(16));
}

TColor DarkColor(TColor Color, uint8_t Percent) {
    TColor c = ColorToRGB(Color);
    auto ch = [&](int shift) { return Clamp255(Channel(c, shift) - Shift(Channel(c, shift), Percent)); };
    return Pack(ch(0), ch(8), ch(16));
}

TColor ColorToGray(TColor Color) {
    TColor c = ColorToRGB(Color);
    long double g = 0.3L * Channel(c, 0) + 0.59L * Channel(c, 8) + 0.11L * Channel(c, 16);
    int32_t v = Clamp255(std::nearbyintl(g));
    return Pack(v, v, v);
}

int32_t ConvertColorToHTML(TColor Color) {
    return Cltools::swapInt32(int32_t(uint32_t(Color) << 8));
}

} // namespace Clcolor
