// FIR filter blocks on doubles: halving with fixed or run-time taps, division by three, and a plain
// FIR filter. They carry all fixed-rate filtering of the receive chain (input stage, WAV reader, FSK
// front end, fax decoder).
//
// Every filter keeps a circular delay line; the convolution meets the newest input with Taps[0].
// The decimators compute a new output only on every second (third) input and return the latest
// output on every call, so a caller that takes one value per pair takes it on the first input of
// the next pair: one output late, a fixed delay without gaps.
#pragma once

#include "receiver/dsp/filtertaps.h"

#include <vector>

// Halving low-pass with the fixed 45 taps of Decimator2Taps.
class Decimator2 {
public:
    Decimator2();
    void Reset();
    double Process(double x);

private:
    static constexpr int32_t TapCount = Filtertaps::Decimator2TapCount;
    int32_t Position = 0;
    uint32_t Counter = 0; // inputs since the last reset (its parity picks the output phase)
    double Output = 0.0;
    // The delay line is kept twice in a row so that the last TapCount inputs are always contiguous;
    // the taps are kept oldest-first to match.
    double Delay[2 * TapCount];
    double Reversed[TapCount];
};

// Halving low-pass with taps chosen at run time (a fixed table, not owned).
class Decimator2Ex {
public:
    Decimator2Ex() = default;
    // Stores the table, makes a fresh delay line of n entries and resets. Must precede Process.
    void SetTaps(int32_t n, const double* taps);
    // Clears the history and the output phase; does nothing before SetTaps.
    void Reset();
    double Process(double x);
    bool IsReady() const { return DelayReady != 0; }

private:
    int32_t Position = 0;
    uint32_t Counter = 0; // inputs since the last reset (its parity picks the output phase)
    int32_t TapCount = 0;
    int32_t DelayReady = 0;
    const double* Taps = nullptr;
    double Output = 0.0;
    std::vector<double> Delay;
    std::vector<double> Reversed;
};

// Division by three with the fixed 27 taps of Decimator3Taps: a new output on the 3rd, 6th, ... input.
class Decimator3 {
public:
    Decimator3();
    void Reset();
    double Process(double x);

private:
    static constexpr int32_t TapCount = Filtertaps::Decimator3TapCount;
    int32_t Position = 0;
    int32_t Counter = 0;
    double Output = 0.0;
    double Delay[2 * TapCount];
    double Reversed[TapCount];
};

// FIR filter with run-time taps, one output per input. Without taps it outputs 0.
class FirFilter {
public:
    FirFilter() = default;
    // Stores the table and starts from an empty history (this is the filter's reset).
    void SetTaps(int32_t n, const double* taps);
    double Process(double x);
    int32_t GetTapCount() const { return TapCount; }

private:
    int32_t Position = 0;
    int32_t TapCount = 0;
    const double* Taps = nullptr;
    std::vector<double> Delay;
    std::vector<double> Reversed;
};

namespace Filters {

// Sum of oldest[j] * reversedTaps[j] for j = 0..n-1: the convolution of the last n inputs, stored
// oldest first, with taps stored last-tap first (so the newest input meets the first tap).
double Convolve(const double* oldest, const double* reversedTaps, int32_t n);

} // namespace Filters
