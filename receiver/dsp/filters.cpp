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

void JoinHistory(const double* delay, int32_t position, int32_t n, const double* in, int32_t count,
                 double* w) {
    const double* last = delay + position + 1; // the last n - 1 inputs, oldest first
    std::copy(last, last + (n - 1), w);
    std::copy(in, in + count, w + (n - 1));
}

void DecimatePairs(double* delay, int32_t& position, uint32_t& counter, double& output,
                   const double* reversedTaps, int32_t n, const double* in, int32_t pairs, double* taken,
                   std::vector<double>& scratch, bool Exact) {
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
    scratch.resize(size_t(2) * size_t(half) + size_t(pairs));
    double* even = scratch.data();
    double* odd = even + half;
    double* conv = odd + half;
    // w split straight from the delay line and the block: the history value by value, the block
    // pair by pair (its first inputs land in even or odd as the history's length falls), then zeros.
    const double* last = delay + position + 1; // the last n - 1 inputs, oldest first
    for (int32_t i = 0; 2 * i < history; ++i)
        even[i] = last[2 * i];
    for (int32_t i = 0; 2 * i + 1 < history; ++i)
        odd[i] = last[2 * i + 1];
    if (history % 2 == 0)
        Deinterleave(in, pairs, even + history / 2, odd + history / 2);
    else
        Deinterleave(in, pairs, odd + history / 2, even + history / 2 + 1);
    std::fill(even + (length + 1) / 2, even + half, 0.0);
    std::fill(odd + length / 2, odd + half, 0.0);
    // conv[j] = the convolution whose window starts at w[2j + 1], for j = 0..pairs - 1.
    taken[0] = output;
    if (Exact) {
        // Phase 0 of the windows' signal w[1..] is odd, phase 1 is even from its second entry. The
        // windows go straight to where they are taken, the last one to the output.
        const double* phases[2] = {odd, even + 1};
        ConvolveWindows(phases, 2, reversedTaps, n, pairs - 1, taken + 1);
        const double* lastPhases[2] = {odd + (pairs - 1), even + pairs};
        ConvolveWindows(lastPhases, 2, reversedTaps, n, 1, &output);
    } else {
        ConvolvePairs(even, odd, reversedTaps, n, pairs, conv);
        for (int32_t k = 1; k < pairs; ++k)
            taken[k] = conv[k - 1];
        output = conv[pairs - 1];
    }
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

void Decimator2::ProcessPairsExact(const double* in, int32_t pairs, double* taken) {
    Filters::DecimatePairs(Delay, Position, Counter, Output, Reversed, TapCount, in, pairs, taken, Scratch,
                           true);
}

// ---- Decimator2Ex ----

void Decimator2Ex::SetTaps(int32_t n, const double* taps) {
    Delay.clear();
    Reversed.clear();
    DelayReady = 0;
    TapCount = n;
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

void Decimator2Ex::Pairs(const double* in, int32_t pairs, double* taken, bool Exact) {
    if (!DelayReady) {
        for (int32_t k = 0; k < pairs; ++k)
            taken[k] = Output;
        return;
    }
    Filters::DecimatePairs(Delay.data(), Position, Counter, Output, Reversed.data(), TapCount, in, pairs,
                           taken, Scratch, Exact);
}

void Decimator2Ex::ProcessPairs(const double* in, int32_t pairs, double* taken) {
    Pairs(in, pairs, taken, false);
}

void Decimator2Ex::ProcessPairsExact(const double* in, int32_t pairs, double* taken) {
    Pairs(in, pairs, taken, true);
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

void Decimator3::ProcessTriples(const double* in, int32_t triples, double* out) {
    if (triples <= 0) return;
    if (Counter != 0) {
        // Inside a triple: sample by sample.
        for (int32_t k = 0; k < triples; ++k) {
            Process(in[3 * k]);
            Process(in[3 * k + 1]);
            out[k] = Process(in[3 * k + 2]);
        }
        return;
    }
    // The signal w: the last TapCount - 1 inputs, then the block. Output k is computed on input
    // 3k + 2, whose window starts at w[3k + 2]; the windows' signal w[2..] split into its three
    // phases.
    const int32_t n = TapCount;
    const int32_t length = n - 1 + 3 * triples;
    const int32_t third = triples + n / 3 + 1;
    Scratch.resize(size_t(length) + size_t(3) * size_t(third));
    double* w = Scratch.data();
    double* phase = w + length;
    Filters::JoinHistory(Delay, Position, n, in, 3 * triples, w);
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t q = 0; q < third; ++q) {
            const int32_t i = 3 * q + r + 2;
            phase[r * third + q] = i < length ? w[i] : 0.0;
        }
    const double* phases[3] = {phase, phase + third, phase + 2 * third};
    Filters::ConvolveWindows(phases, 3, Reversed, n, triples, out);
    Output = out[triples - 1];
    const int32_t keep = System::Min(n, 3 * triples);
    for (int32_t i = 3 * triples - keep; i < 3 * triples; ++i)
        Filters::PushDelay(Delay, Position, n, in[i]);
}

// ---- Input stage ----

const double* Filters::ReduceBlock(Decimator2Ex& First, Decimator2& Second, int32_t reduction, double* in,
                                   int32_t count, double* work) {
    if (reduction == 4) {
        First.ProcessPairs(in, 2 * count, work);
        Second.ProcessPairs(work, count, in);
        return in;
    }
    Second.ProcessPairs(in, count, work);
    return work;
}

// ---- FirFilter ----

void FirFilter::SetTaps(int32_t n, const double* taps) {
    TapCount = 0;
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

void FirFilter::ProcessBlock(const double* in, int32_t count, double* out) {
    if (count <= 0) return;
    if (TapCount == 0) {
        std::fill(out, out + count, 0.0);
        return;
    }
    // A short filter sums as Process does.
    if (TapCount <= ShortTaps) {
        for (int32_t k = 0; k < count; ++k)
            out[k] = Process(in[k]);
        return;
    }
    // Output k's window starts at w[k]: w is its own single phase.
    const int32_t n = TapCount;
    Scratch.resize(size_t(n - 1) + size_t(count));
    double* w = Scratch.data();
    Filters::JoinHistory(Delay.data(), Position, n, in, count, w);
    // The delay line takes the last n inputs from w, which holds them whether or not out is in.
    const int32_t keep = System::Min(n, count);
    for (int32_t i = count - keep; i < count; ++i)
        Filters::PushDelay(Delay.data(), Position, n, w[n - 1 + i]);
    const double* phases[1] = {w};
    Filters::ConvolveWindows(phases, 1, Reversed.data(), n, count, out);
}
