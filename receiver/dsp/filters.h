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

namespace Filters {

// The vector units the convolution kernels are built for. They give the same bits (the same sums in
// the same order, each product fused into its sum); the widest one the processor has is used. The
// vector builds need the processor's fused multiply-add; the baseline fuses through the library.
enum TKernelLevel : uint8_t { klBaseline, klAvx2, klAvx512 };
// Whether the processor runs that build.
bool KernelLevelAvailable(TKernelLevel Level);
// The build in use.
TKernelLevel KernelLevel();
// Uses that build from now on, for tests and benchmarks that compare them; false (nothing changes)
// when the processor lacks it.
bool SetKernelLevel(TKernelLevel Level);

// Sum of oldest[j] * reversedTaps[j] for j = 0..n-1: the convolution of the last n inputs, stored
// oldest first, with taps stored last-tap first (so the newest input meets the first tap). Runs on
// the widest vector unit of the processor (chosen once at start-up).
double Convolve(const double* oldest, const double* reversedTaps, int32_t n);

// For each k < count: out[k] = sum over m of reversedTaps[m] * w[2k + 1 + m], where w is a signal
// given split into its even (w[2q] = even[q]) and odd (w[2q + 1] = odd[q]) samples: the
// convolutions at every second position of a long input, computed side by side for the block paths
// of the halving filters. even needs count + n / 2 + 1 entries, odd count + n / 2.
void ConvolvePairs(const double* even, const double* odd, const double* reversedTaps, int32_t n,
                   int32_t count, double* out);

// For each k < count: out[k] = Convolve(w + stride * k, reversedTaps, n) to the last bit: the same
// products summed in the same order as Convolve sums them, several windows side by side. The block
// paths that must give exactly what the sample paths give use it. w is given split into its stride
// phases, phases[r][q] = w[stride * q + r] (stride 1, 2 or 3); each phase needs count + (n - 1) / stride
// entries.
void ConvolveWindows(const double* const* phases, int32_t stride, const double* reversedTaps, int32_t n,
                     int32_t count, double* out);

// first[m] = in[2m] and second[m] = in[2m + 1] for m < pairs: a signal split into its even and odd
// samples, on the widest vector unit of the processor.
void Deinterleave(const double* in, int32_t pairs, double* first, double* second);

// Writes x into both copies of a doubled delay line of n slots and advances the position; returns
// the oldest of the last n inputs (they then lie contiguous, oldest first).
inline const double* PushDelay(double* delay, int32_t& position, int32_t n, double x) {
    int32_t p = position;
    delay[p] = x;
    delay[p + n] = x;
    position = p + 1 == n ? 0 : p + 1;
    return delay + p + 1;
}

// floor(x + 0.5), exact, without a library call (the sample paths round every sample this way).
inline double RoundHalfUp(double x) {
    double t = x + 0.5;
    if (!(t > -4.0e18 && t < 4.0e18)) return t; // far out of range, infinite or NaN: nothing to round
    // Truncation toward zero, one less for a negative fraction. The correction is integer
    // arithmetic on a comparison's result, which compiles without a branch (the sign of audio is
    // random, so a branch would be mispredicted half the time).
    int64_t i = int64_t(t);
    i -= int64_t(double(i) > t);
    return double(i);
}

// floor(y + 0.5) as a 16-bit sample; a value beyond the 16-bit range (filter overshoot of a
// full-scale input) saturates instead of wrapping.
inline int16_t RoundToSample(double y) {
    double v = RoundHalfUp(y);
    if (v > 32767.0) return 32767;
    if (v < -32768.0) return -32768;
    return int16_t(v);
}

// The block path shared by the two halving filters (see Decimator2::ProcessPairs); Exact chooses
// ConvolveWindows (the sums of Process to the last bit) over the faster ConvolvePairs.
void DecimatePairs(double* delay, int32_t& position, uint32_t& counter, double& output,
                   const double* reversedTaps, int32_t n, const double* in, int32_t pairs, double* taken,
                   std::vector<double>& scratch, bool Exact = false);

// The last n - 1 inputs of a doubled delay line followed by count new ones, in w (n - 1 + count
// entries): the signal whose windows the block paths convolve.
void JoinHistory(const double* delay, int32_t position, int32_t n, const double* in, int32_t count,
                 double* w);

} // namespace Filters

// Halving low-pass with the fixed 45 taps of Decimator2Taps.
class Decimator2 {
public:
    Decimator2();
    void Reset();
    double Process(double x);
    // The same as, for each k < pairs, taken[k] = Process(in[2k]); Process(in[2k + 1]): the values a
    // caller takes once per pair, for a whole block at once (equal up to rounding).
    void ProcessPairs(const double* in, int32_t pairs, double* taken);
    // As ProcessPairs, with values equal to those of Process to the last bit.
    void ProcessPairsExact(const double* in, int32_t pairs, double* taken);

private:
    static constexpr int32_t TapCount = Filtertaps::Decimator2TapCount;
    int32_t Position = 0;
    uint32_t Counter = 0; // inputs since the last reset (its parity picks the output phase)
    double Output = 0.0;
    // The delay line is kept twice in a row so that the last TapCount inputs are always contiguous;
    // the taps are kept oldest-first to match.
    double Delay[2 * TapCount];
    double Reversed[TapCount];
    std::vector<double> Scratch;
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
    // As Decimator2::ProcessPairs.
    void ProcessPairs(const double* in, int32_t pairs, double* taken);
    // As ProcessPairs, with values equal to those of Process to the last bit.
    void ProcessPairsExact(const double* in, int32_t pairs, double* taken);
    bool IsReady() const { return DelayReady != 0; }

private:
    void Pairs(const double* in, int32_t pairs, double* taken, bool Exact);

    int32_t Position = 0;
    uint32_t Counter = 0; // inputs since the last reset (its parity picks the output phase)
    int32_t TapCount = 0;
    int32_t DelayReady = 0;
    double Output = 0.0;
    std::vector<double> Delay;
    std::vector<double> Reversed;
    std::vector<double> Scratch;
};

// Division by three with the fixed 27 taps of Decimator3Taps: a new output on the 3rd, 6th, ... input.
class Decimator3 {
public:
    Decimator3();
    void Reset();
    double Process(double x);
    // The same as, for each k < triples, Process(in[3k]); Process(in[3k + 1]); out[k] =
    // Process(in[3k + 2]): the new output of each triple, for a whole block at once (equal to the
    // last bit). Fastest at the start of a triple (after a reset or a whole number of triples).
    void ProcessTriples(const double* in, int32_t triples, double* out);

private:
    static constexpr int32_t TapCount = Filtertaps::Decimator3TapCount;
    int32_t Position = 0;
    int32_t Counter = 0;
    double Output = 0.0;
    double Delay[2 * TapCount];
    double Reversed[TapCount];
    std::vector<double> Scratch;
};

// FIR filter with run-time taps, one output per input. Without taps it outputs 0.
class FirFilter {
public:
    FirFilter() = default;
    // Stores the table and starts from an empty history (this is the filter's reset).
    void SetTaps(int32_t n, const double* taps);
    double Process(double x);
    // The same as out[k] = Process(in[k]) for each k < count, for a whole block at once (equal to
    // the last bit). out may be in: the filter then works in place.
    void ProcessBlock(const double* in, int32_t count, double* out);
    int32_t GetTapCount() const { return TapCount; }
    // Filters of at most this many taps sum their products in Process itself (the block path the
    // same way).
    static constexpr int32_t ShortTaps = 12;

private:
    int32_t Position = 0;
    int32_t TapCount = 0;
    std::vector<double> Delay;
    std::vector<double> Reversed;
    std::vector<double> Scratch;
};

namespace Filters {

// The input stage's rate reduction of a block, from count * reduction values (reduction 4 or 2) to
// count: for 4, of each four values the first and third through First (the 57-tap halving), then
// the first of each such pair through Second; for 2, the first of each pair through Second. The
// halving filters compute on every second input, so each value taken is one output old: a fixed
// delay of one output. in is overwritten; work needs 2 * count entries. Returns where the count
// values are (in or work).
const double* ReduceBlock(Decimator2Ex& First, Decimator2& Second, int32_t reduction, double* in,
                          int32_t count, double* work);

} // namespace Filters

// ---- Per-sample operations, inline: they run once per input sample of the whole chain ----

inline double Decimator2::Process(double x) {
    const double* oldest = Filters::PushDelay(Delay, Position, TapCount, x);
    // Only the parity of the count matters; unsigned so that a very long run wraps cleanly.
    if (Counter & 1u) Output = Filters::Convolve(oldest, Reversed, TapCount);
    ++Counter;
    return Output;
}

inline double Decimator2Ex::Process(double x) {
    if (!DelayReady) return Output;
    const double* oldest = Filters::PushDelay(Delay.data(), Position, TapCount, x);
    if (Counter & 1u) Output = Filters::Convolve(oldest, Reversed.data(), TapCount);
    ++Counter;
    return Output;
}

inline double Decimator3::Process(double x) {
    const double* oldest = Filters::PushDelay(Delay, Position, TapCount, x);
    ++Counter;
    if (Counter <= 2) return Output;
    Output = Filters::Convolve(oldest, Reversed, TapCount);
    Counter = 0;
    return Output;
}

inline double FirFilter::Process(double x) {
    if (TapCount == 0) return 0.0;
    const double* oldest = Filters::PushDelay(Delay.data(), Position, TapCount, x);
    if (TapCount <= ShortTaps) {
        // A few taps (the fax video filter's nine): summed here, where the call to the chosen kernel
        // would cost more than the sum, in four interleaved sums so that the additions need not
        // wait for each other.
        const double* r = Reversed.data();
        double s[4] = {0.0, 0.0, 0.0, 0.0};
        int32_t m = 0;
        for (; m + 4 <= TapCount; m += 4)
            for (int32_t k = 0; k < 4; ++k)
                s[k] += oldest[m + k] * r[m + k];
        for (; m < TapCount; ++m)
            s[0] += oldest[m] * r[m];
        return (s[0] + s[1]) + (s[2] + s[3]);
    }
    return Filters::Convolve(oldest, Reversed.data(), TapCount);
}
