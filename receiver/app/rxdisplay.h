// The arithmetic of the spectrum and oscillogram display: the pixel row of a value, where the
// spectrum's bins lie in a box of a given width, and the bin a click in the spectrum tunes to.
// The window's painters and mouse handlers (rxform_display.cpp) use these; they hold no state.
#pragma once

#include <cstdint>

namespace Rxdisplay {

// The bins the spectrum shows and tunes: 55..557 (503 bins, one pixel each).
constexpr int32_t FirstBin = 55;
constexpr int32_t LastBin = 557;
constexpr int32_t BinCount = LastBin - FirstBin + 1;
// A logarithmic scale spans 3.5 decades (1 at the top row): 1 / ln(10^3.5).
constexpr double LogScaleFactor = 0.12410027302060064795;

// The pixel row of a value in a scale of Height rows. Linear: 1 and more is the top row 0, 0 the
// bottom row Height - 1, negative values fall below it. Logarithmic: values below 0.0001 are the
// bottom row, 1 and more the top row, in between -ln(v) x (Height - 1) / 8.058 truncated.
int32_t ScaleValue(double V, int32_t Height, int32_t Logarithmic);

// The x of bin 55 in a spectrum box Width pixels wide: the 503 bins centred, truncated toward zero
// (negative in a box narrower than 503 pixels, which then shows the middle of the band).
constexpr int32_t SpectrumOffsetOf(int32_t Width) {
    return (Width - BinCount) / 2;
}

// The centre bin that a click at X tunes to: the bin under the pointer, kept far enough from both
// ends of the band that both tones (ShiftBins apart) stay inside it; in fax mode the centre also
// stays at or above ShiftBins / 2 + 241.
int32_t TuneBin(int32_t X, int32_t SpectrumOffset, int32_t ShiftBins, bool Fax);

} // namespace Rxdisplay
