// The convolution kernel of the filter blocks: the inner loop of the whole receive chain (three
// 45- to 57-tap convolutions per four input samples at 48000 Hz). It is compiled for AVX-512, for
// AVX2 and for the baseline, and the loader picks the widest the processor has.
#include "receiver/dsp/filters.h"

#include <cstring>

namespace Filters {

namespace {

// Eight doubles; the compiler maps them on one, two or four vector registers as the target allows.
typedef double TLanes __attribute__((vector_size(64)));

} // namespace

__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default"))) double
Convolve(const double* oldest, const double* reversedTaps, int32_t n) {
    // Two independent sums of eight lanes keep the adds from waiting on each other.
    TLanes a0 = {0, 0, 0, 0, 0, 0, 0, 0};
    TLanes a1 = a0;
    int32_t j = 0;
    // Loads by memcpy: the delay line position makes the data unaligned.
    TLanes x0, x1, t0, t1;
    for (; j + 16 <= n; j += 16) {
        std::memcpy(&x0, oldest + j, sizeof(x0));
        std::memcpy(&x1, oldest + j + 8, sizeof(x1));
        std::memcpy(&t0, reversedTaps + j, sizeof(t0));
        std::memcpy(&t1, reversedTaps + j + 8, sizeof(t1));
        a0 += x0 * t0;
        a1 += x1 * t1;
    }
    if (j + 8 <= n) {
        std::memcpy(&x0, oldest + j, sizeof(x0));
        std::memcpy(&t0, reversedTaps + j, sizeof(t0));
        a0 += x0 * t0;
        j += 8;
    }
    TLanes a = a0 + a1;
    double s = ((a[0] + a[1]) + (a[2] + a[3])) + ((a[4] + a[5]) + (a[6] + a[7]));
    for (; j < n; ++j)
        s += oldest[j] * reversedTaps[j];
    return s;
}

__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default"))) void
ConvolvePairs(const double* even, const double* odd, const double* reversedTaps, int32_t n, int32_t count,
              double* out) {
    // Outputs side by side in the lanes, taps one after the other: no sums across lanes, and four
    // independent sums of eight outputs each. Window start 2k + 1: tap m meets w[2k + 1 + m], which
    // is odd[k + m / 2] for even m and even[k + 1 + (m - 1) / 2] for odd m.
    int32_t k = 0;
    TLanes x0, x1, x2, x3;
    for (; k + 32 <= count; k += 32) {
        TLanes a0 = {0, 0, 0, 0, 0, 0, 0, 0};
        TLanes a1 = a0, a2 = a0, a3 = a0;
        for (int32_t m = 0; m < n; m += 2) {
            const double* src = odd + k + m / 2;
            const double t = reversedTaps[m];
            std::memcpy(&x0, src, sizeof(x0));
            std::memcpy(&x1, src + 8, sizeof(x1));
            std::memcpy(&x2, src + 16, sizeof(x2));
            std::memcpy(&x3, src + 24, sizeof(x3));
            a0 += t * x0;
            a1 += t * x1;
            a2 += t * x2;
            a3 += t * x3;
        }
        for (int32_t m = 1; m < n; m += 2) {
            const double* src = even + k + 1 + (m - 1) / 2;
            const double t = reversedTaps[m];
            std::memcpy(&x0, src, sizeof(x0));
            std::memcpy(&x1, src + 8, sizeof(x1));
            std::memcpy(&x2, src + 16, sizeof(x2));
            std::memcpy(&x3, src + 24, sizeof(x3));
            a0 += t * x0;
            a1 += t * x1;
            a2 += t * x2;
            a3 += t * x3;
        }
        std::memcpy(out + k, &a0, sizeof(a0));
        std::memcpy(out + k + 8, &a1, sizeof(a1));
        std::memcpy(out + k + 16, &a2, sizeof(a2));
        std::memcpy(out + k + 24, &a3, sizeof(a3));
    }
    for (; k < count; ++k) {
        double s = 0.0;
        for (int32_t m = 0; m < n; m += 2)
            s += reversedTaps[m] * odd[k + m / 2];
        for (int32_t m = 1; m < n; m += 2)
            s += reversedTaps[m] * even[k + 1 + (m - 1) / 2];
        out[k] = s;
    }
}

} // namespace Filters
