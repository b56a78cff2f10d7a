#include "receiver/dsp/filters.h"

#include <algorithm>
#include <new>

namespace {

void ReverseInto(const double* taps, int32_t n, double* out) {
    for (int32_t i = 0; i < n; ++i)
        out[i] = taps[n - 1 - i];
}

} // namespace

namespace Filters {

void DecimatePairs(double* delay, int32_t& position, uint32_t& counter, double& output,
                   const double* reversedTaps, int32_t n, const double* in, int32_t pairs, double* taken,
                   std::vector<double>& scratch) {
    if (pairs <= 0) return;
    if (counter & 1u) {
        // Not at the start of a pair: sample by sample.
        for (int32_t k = 0; k < pairs; ++k) {
            const double* oldest = PushDelay(delay, position, n, in[2 * k]);
            if (counter & 1u) output = Convolve(oldest, reversedTaps, n);
            ++counter;
            taken[k] = output;
            oldest = PushDelay(delay, position, n, in[2 * k + 1]);
            if (counter & 1u) output = Convolve(oldest, reversedTaps, n);
            ++counter;
        }
        return;
    }
    // The signal w: the last n - 1 inputs before the block, then the block, split into even and
    // odd samples. The value taken on input 2k (k >= 1) is the convolution computed on input 2k - 1,
    // whose window starts at w[2k - 1].
    const int32_t history = n - 1;
    const int32_t length = history + 2 * pairs;
    const int32_t half = (length + 1) / 2 + 1;
    scratch.resize(size_t(2 * half) + size_t(3) * size_t(half) + size_t(pairs));
    double* w = scratch.data();
    double* even = w + 2 * half;
    double* odd = even + half;
    double* conv = odd + half;
    const double* last = delay + position + 1; // the last n - 1 inputs, oldest first
    std::copy(last, last + history, w);
    std::copy(in, in + 2 * pairs, w + history);
    std::fill(w + length, w + 2 * half, 0.0);
    for (int32_t q = 0; q < half; ++q) {
        even[q] = w[2 * q];
        odd[q] = w[2 * q + 1];
    }
    // conv[j] = the convolution whose window starts at w[2j + 1], for j = 0..pairs - 1.
    ConvolvePairs(even, odd, reversedTaps, n, pairs, conv);
    taken[0] = output;
    for (int32_t k = 1; k < pairs; ++k)
        taken[k] = conv[k - 1];
    output = conv[pairs - 1];
    counter += uint32_t(2 * pairs);
    // The delay line keeps the last n inputs.
    const int32_t keep = System::Min(n, 2 * pairs);
    for (int32_t i = 2 * pairs - keep; i < 2 * pairs; ++i)
        PushDelay(delay, position, n, in[i]);
}

} // namespace Filters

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

void Decimator2::ProcessPairs(const double* in, int32_t pairs, double* taken) {
    Filters::DecimatePairs(Delay, Position, Counter, Output, Reversed, TapCount, in, pairs, taken, Scratch);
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

void Decimator2Ex::ProcessPairs(const double* in, int32_t pairs, double* taken) {
    if (!DelayReady) {
        for (int32_t k = 0; k < pairs; ++k)
            taken[k] = Output;
        return;
    }
    Filters::DecimatePairs(Delay.data(), Position, Counter, Output, Reversed.data(), TapCount, in, pairs,
                           taken, Scratch);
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
