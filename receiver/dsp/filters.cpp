#include "receiver/dsp/filters.h"

#include <algorithm>
#include <new>

namespace Filters {

double Convolve(const double* oldest, const double* reversedTaps, int32_t n) {
    // Four partial sums keep the adds independent; the tables are short (23 to 80 taps).
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int32_t j = 0;
    for (; j + 4 <= n; j += 4) {
        s0 += oldest[j] * reversedTaps[j];
        s1 += oldest[j + 1] * reversedTaps[j + 1];
        s2 += oldest[j + 2] * reversedTaps[j + 2];
        s3 += oldest[j + 3] * reversedTaps[j + 3];
    }
    for (; j < n; ++j) s0 += oldest[j] * reversedTaps[j];
    return (s0 + s1) + (s2 + s3);
}

} // namespace Filters

namespace {

// Writes x into both copies of a doubled delay line of n slots and advances the position; returns
// the oldest of the last n inputs.
inline const double* Push(double* delay, int32_t& position, int32_t n, double x) {
    int32_t p = position;
    delay[p] = x;
    delay[p + n] = x;
    position = p + 1 == n ? 0 : p + 1;
    return delay + p + 1;
}

void ReverseInto(const double* taps, int32_t n, double* out) {
    for (int32_t i = 0; i < n; ++i) out[i] = taps[n - 1 - i];
}

} // namespace

// ---- Decimator2 ----

Decimator2::Decimator2() {
    ReverseInto(Filtertaps::Decimator2Taps, TapCount, Reversed);
    Reset();
}

void Decimator2::Reset() {
    Position = 0;
    Counter = 0;
    Output = 0.0;
    std::fill(std::begin(Delay), std::end(Delay), 0.0);
}

double Decimator2::Process(double x) {
    const double* oldest = Push(Delay, Position, TapCount, x);
    // Only the parity of the count matters; unsigned so that a very long run wraps cleanly.
    if (Counter & 1u) Output = Filters::Convolve(oldest, Reversed, TapCount);
    ++Counter;
    return Output;
}

// ---- Decimator2Ex ----

void Decimator2Ex::SetTaps(int32_t n, const double* taps) {
    Delay.clear();
    Reversed.clear();
    DelayReady = 0;
    TapCount = n;
    Taps = taps;
    if (n > 0 && taps) {
        try {
            Delay.assign(size_t(2) * size_t(n), 0.0);
            Reversed.resize(size_t(n));
            ReverseInto(taps, n, Reversed.data());
            DelayReady = 1;
        } catch (const std::bad_alloc&) {
            Delay.clear();
            Reversed.clear();
        }
    }
    Reset();
}

void Decimator2Ex::Reset() {
    if (!DelayReady) return;
    Position = 0;
    Counter = 0;
    Output = 0.0;
    std::fill(Delay.begin(), Delay.end(), 0.0);
}

double Decimator2Ex::Process(double x) {
    if (!DelayReady) return Output;
    const double* oldest = Push(Delay.data(), Position, TapCount, x);
    if (Counter & 1u) Output = Filters::Convolve(oldest, Reversed.data(), TapCount);
    ++Counter;
    return Output;
}

// ---- Decimator3 ----

Decimator3::Decimator3() {
    ReverseInto(Filtertaps::Decimator3Taps, TapCount, Reversed);
    Reset();
}

void Decimator3::Reset() {
    Position = 0;
    Counter = 0;
    Output = 0.0;
    std::fill(std::begin(Delay), std::end(Delay), 0.0);
}

double Decimator3::Process(double x) {
    const double* oldest = Push(Delay, Position, TapCount, x);
    ++Counter;
    if (Counter <= 2) return Output;
    Output = Filters::Convolve(oldest, Reversed, TapCount);
    Counter = 0;
    return Output;
}

// ---- FirFilter ----

void FirFilter::SetTaps(int32_t n, const double* taps) {
    TapCount = 0;
    Taps = taps;
    Delay.clear();
    Reversed.clear();
    Position = 0;
    if (n <= 0 || !taps) return;
    try {
        Delay.assign(size_t(2) * size_t(n), 0.0);
        Reversed.resize(size_t(n));
    } catch (const std::bad_alloc&) {
        Delay.clear();
        Reversed.clear();
        return;
    }
    ReverseInto(taps, n, Reversed.data());
    TapCount = n;
}

double FirFilter::Process(double x) {
    if (TapCount == 0) return 0.0;
    const double* oldest = Push(Delay.data(), Position, TapCount, x);
    return Filters::Convolve(oldest, Reversed.data(), TapCount);
}
