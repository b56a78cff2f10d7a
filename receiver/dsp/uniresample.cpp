/*
 * Checks the rates and turns them into the microsecond periods by which Push steps.
 */
#include "receiver/dsp/uniresample.h"

#include <cmath>

TUniResample::TUniResample()
    : InRate(8000.0), OutRate(44100.0), InPeriod(1e6 / 8000.0), OutPeriod(1e6 / 44100.0), Last(0.0),
      Phase(0.0) {}

int32_t TUniResample::Init(double inRate, double outRate, TResampleCallback callback) {
    // Written so that NaN fails too.
    if (!(inRate >= MinRate) || !(outRate >= MinRate) || !std::isfinite(inRate) || !std::isfinite(outRate))
        return -1;
    InRate = inRate;
    OutRate = outRate;
    InPeriod = 1e6 / inRate;
    OutPeriod = 1e6 / outRate;
    // Interpolation starts from 0: going from 8000 to 44100, the first output is 22.68/125, about
    // 0.18, of the first input.
    Last = 0.0;
    Phase = 0.0;
    Callback = std::move(callback);
    return 0;
}
