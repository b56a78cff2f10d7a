#include "receiver/dsp/fskdetector.h"

#include <cmath>

using namespace Filtertaps;

namespace Fskdetector {

void BuildSineTable(int16_t* table) {
    for (int32_t i = 0; i < SineTableSize; ++i)
        table[i] = int16_t(std::floor(32000.0 * std::sin(i * 6.28318530716 / 32768.0) + 0.5));
}

TBaudRow BaudRow(int32_t baud) {
    struct TRow {
        int32_t Bound;
        int32_t RateMode;
        TTapTable Final;
    };
    static const TRow Rows[] = {
        {45, 919, LowPass45},      {50, 919, LowPass50},      {57, 919, LowPass57},
        {67, 919, LowPass200},     {76, 919, LowPass76},      {83, 919, LowPass83},
        {90, 919, LowPass90},      {100, 919, LowPass100},    {114, 919, LowPass114},
        {150, 2756, LowPass150},   {200, 2756, LowPass200},   {220, 2756, LowPass220},
        {300, 2756, LowPass300},   {400, 2756, LowPass400},   {600, 2756, LowPass600},
        {1200, 11025, LowPass300}, {1600, 11025, LowPass400},
    };
    for (const TRow& r : Rows)
        if (baud <= r.Bound) return {r.RateMode, r.Final};
    return {11025, LowPass600};
}

} // namespace Fskdetector

TFskDetector::TFskDetector(const int16_t* sineTable) : SineTable(sineTable) {}

void TFskDetector::Setup(int32_t rate, int32_t tapCount, const double* taps) {
    RateMode = 0;
    Reset();
    for (FirFilter& f : Final)
        f.SetTaps(tapCount, taps);
    TTapTable first = rate == 919 ? DetectorTaps919 : DetectorTaps;
    for (Decimator2Ex& h : Half1)
        h.SetTaps(first.Count, first.Taps);
    RateMode = rate;
}

void TFskDetector::SetupBaud(int32_t baud) {
    Fskdetector::TBaudRow row = Fskdetector::BaudRow(baud);
    Setup(row.RateMode, row.Final.Count, row.Final.Taps);
}

void TFskDetector::Reset() {
    PhaseLow = 0;
    PhaseHigh = 0;
    HalfCount1 = 0;
    HalfCount2 = 0;
    ThirdCount = 0;
    for (double& o : Out)
        o = 0.0;
    for (int c = 0; c < 4; ++c) {
        Half1[c].Reset();
        Half2[c].Reset();
        Third[c].Reset();
    }
}

void TFskDetector::SetTones(int32_t low, int32_t high) {
    IncLow = low;
    IncHigh = high;
}

int32_t TFskDetector::Process(int16_t sample) {
    if (RateMode != 919 && RateMode != 2756 && RateMode != 11025) return 0;
    double x = sample;
    // Advance first, then look up; cos(phase) is the entry a quarter turn on.
    PhaseLow = (PhaseLow + IncLow) & 0x7FFF;
    PhaseHigh = (PhaseHigh + IncHigh) & 0x7FFF;
    double products[4] = {
        x * SineTable[PhaseLow],
        x * SineTable[PhaseHigh],
        x * SineTable[(PhaseLow + 8192) & 0x7FFF],
        x * SineTable[(PhaseHigh + 8192) & 0x7FFF],
    };
    switch (RateMode) {
    case 919:
        return Process919(products);
    case 2756:
        return Process2756(products);
    default:
        return Process11025(products);
    }
}

bool TFskDetector::Halve(const double* products, double* halves) {
    double first[4];
    for (int c = 0; c < 4; ++c)
        first[c] = Half1[c].Process(products[c]);
    // Each stage passes on the output it computed one input earlier: a fixed delay, no gap.
    // The counts keep only their parity, so a receiver that runs for days never overflows them.
    HalfCount1 = (HalfCount1 + 1) & 1;
    if (HalfCount1 == 0) return false;
    for (int c = 0; c < 4; ++c)
        halves[c] = Half2[c].Process(first[c]);
    HalfCount2 = (HalfCount2 + 1) & 1;
    if (HalfCount2 == 0) return false;
    return true;
}

int32_t TFskDetector::Process919(const double* products) {
    double halves[4];
    if (!Halve(products, halves)) return 0;
    double thirds[4];
    for (int c = 0; c < 4; ++c)
        thirds[c] = Third[c].Process(halves[c]);
    ThirdCount += 1;
    if (ThirdCount <= 2) return 0;
    ThirdCount = 0;
    for (int c = 0; c < 4; ++c)
        Out[c] = Final[c].Process(thirds[c]);
    return 1;
}

int32_t TFskDetector::Process2756(const double* products) {
    double halves[4];
    if (!Halve(products, halves)) return 0;
    for (int c = 0; c < 4; ++c)
        Out[c] = Final[c].Process(halves[c]);
    return 1;
}

int32_t TFskDetector::Process11025(const double* products) {
    for (int c = 0; c < 4; ++c)
        Out[c] = Final[c].Process(products[c]);
    return 1;
}
