#include "receiver/app/rxdisplay.h"

#include <algorithm>
#include <cmath>

namespace Rxdisplay {

int32_t ScaleValue(double V, int32_t Height, int32_t Logarithmic) {
    const int32_t h = Height - 1;
    if (std::isnan(V)) V = 0.0;
    if (!Logarithmic) {
        // The bound below keeps a wild value from overflowing the row; such rows are far outside
        // any box and clipped there.
        const double e = std::max(std::min(h * V, double(h)), -1e6);
        return h - int32_t(std::trunc(e));
    }
    if (!(V >= 0.0001)) return h;
    const int32_t r = int32_t(std::trunc(std::clamp(-std::log(V) * h * LogScaleFactor, -1.0, 1e6)));
    return std::clamp(r, 0, std::max(h, 0));
}

int32_t TuneBin(int32_t X, int32_t SpectrumOffset, int32_t ShiftBins, bool Fax) {
    const int32_t s = ShiftBins / 2;
    int32_t b = X - SpectrumOffset + FirstBin;
    b = std::max(b, s + 57);
    if (Fax) b = std::max(b, s + 241);
    if (b > 555 - s) b = 555 - s;
    return b;
}

} // namespace Rxdisplay
