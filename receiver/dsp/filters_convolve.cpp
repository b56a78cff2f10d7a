// The convolution kernel of the filter blocks: the inner loop of the whole receive chain (three
// 45- to 57-tap convolutions per four input samples at 48000 Hz). It is compiled for AVX-512, for
// AVX2 and for the baseline, and the loader picks the widest the processor has.
#include "receiver/dsp/filters.h"

#include <cstring>

namespace Filters {

namespace {

// Eight doubles; the compiler maps them on one, two or four vector registers as the target allows.
typedef double TLanes __attribute__((vector_size(64)));

// Two and four doubles: one register of the baseline (SSE2) and of AVX2. ConvolveWindows puts
// windows side by side in the lanes of the widest register the processor has.
typedef double TLanes2 __attribute__((vector_size(16)));
typedef double TLanes4 __attribute__((vector_size(32)));

// The longest filter whose taps ConvolveWindows spreads over the lanes up front; longer ones take
// the one-window path.
constexpr int32_t MaxSpreadTaps = 128;

// Where tap base + l of a window lies, given p[r] = the window's start in phase r. base is a
// multiple of 16 (or 0), so for strides 1 and 2 the phase and the offset of each unrolled l are
// constants; stride 3 looks the tap up in tapAt (tap j at tapAt[j] + the window's index).
template <int32_t S>
inline __attribute__((always_inline)) const double*
TapInput(const double* const* p, const double* const* tapAt, int32_t k, int32_t base, int32_t l) {
    if constexpr (S == 1) {
        return p[0] + base + l;
    } else if constexpr (S == 2) {
        return p[l & 1] + base / 2 + (l >> 1);
    } else {
        return tapAt[base + l] + k;
    }
}

// One window summed exactly as Convolve sums it: sixteen lanes (taps j and j + 8 of each block of
// 16 in lanes l and 8 + l), a last block of 8 into the first eight, the lane pairs added, the tree
// of the eight, then the remaining taps one by one.
template <int32_t S>
inline __attribute__((always_inline)) double OneWindow(const double* const* phases,
                                                       const double* reversedTaps, int32_t n, int32_t k) {
    const int32_t full = n / 16 * 16;
    const int32_t tail = full + 8 <= n ? full + 8 : full;
    auto x = [&](int32_t j) { return phases[j % S][k + j / S]; };
    double a[16] = {};
    for (int32_t base = 0; base < full; base += 16)
        for (int32_t l = 0; l < 16; ++l)
            a[l] += x(base + l) * reversedTaps[base + l];
    if (tail > full)
        for (int32_t l = 0; l < 8; ++l)
            a[l] += x(full + l) * reversedTaps[full + l];
    double b[8];
    for (int32_t l = 0; l < 8; ++l)
        b[l] = a[l] + a[8 + l];
    double s = ((b[0] + b[1]) + (b[2] + b[3])) + ((b[4] + b[5]) + (b[6] + b[7]));
    for (int32_t j = tail; j < n; ++j)
        s += x(j) * reversedTaps[j];
    return s;
}

// As many neighbouring windows as V has lanes, from window k on, each lane summed as OneWindow
// sums it; the taps come spread over the lanes.
template <class V, int32_t S>
inline __attribute__((always_inline)) void LaneWindows(const double* const* phases,
                                                       const double* const* tapAt, const V* taps, int32_t n,
                                                       int32_t k, double* out) {
    const int32_t full = n / 16 * 16;
    const int32_t tail = full + 8 <= n ? full + 8 : full;
    const double* p[S];
    for (int32_t r = 0; r < S; ++r)
        p[r] = phases[r] + k;
    V a[16];
    for (V& v : a)
        v = V{};
    V x;
    for (int32_t base = 0; base < full; base += 16) {
#pragma GCC unroll 16
        for (int32_t l = 0; l < 16; ++l) {
            std::memcpy(&x, TapInput<S>(p, tapAt, k, base, l), sizeof(x));
            a[l] += x * taps[base + l];
        }
    }
    if (tail > full) {
#pragma GCC unroll 8
        for (int32_t l = 0; l < 8; ++l) {
            std::memcpy(&x, TapInput<S>(p, tapAt, k, full, l), sizeof(x));
            a[l] += x * taps[full + l];
        }
    }
    V b[8];
#pragma GCC unroll 8
    for (int32_t l = 0; l < 8; ++l)
        b[l] = a[l] + a[8 + l];
    V s = ((b[0] + b[1]) + (b[2] + b[3])) + ((b[4] + b[5]) + (b[6] + b[7]));
    for (int32_t j = tail; j < n; ++j) {
        std::memcpy(&x, TapInput<S>(p, tapAt, k, 0, j), sizeof(x));
        s += x * taps[j];
    }
    std::memcpy(out, &s, sizeof(s));
}

template <class V, int32_t S>
inline __attribute__((always_inline)) void Windows(const double* const* phases, const double* reversedTaps,
                                                   int32_t n, int32_t count, double* out) {
    constexpr int32_t L = int32_t(sizeof(V) / sizeof(double));
    int32_t k = 0;
    if (n <= MaxSpreadTaps) {
        V taps[MaxSpreadTaps];
        const double* tapAt[S == 3 ? MaxSpreadTaps : 1];
        for (int32_t j = 0; j < n; ++j) {
            for (int32_t l = 0; l < L; ++l)
                taps[j][l] = reversedTaps[j];
            if constexpr (S == 3) tapAt[j] = phases[j % S] + j / S;
        }
        for (; k + L <= count; k += L)
            LaneWindows<V, S>(phases, tapAt, taps, n, k, out + k);
    }
    for (; k < count; ++k)
        out[k] = OneWindow<S>(phases, reversedTaps, n, k);
}

template <class V>
inline __attribute__((always_inline)) void WindowsByStride(const double* const* phases, int32_t stride,
                                                           const double* reversedTaps, int32_t n,
                                                           int32_t count, double* out) {
    switch (stride) {
    case 1:
        Windows<V, 1>(phases, reversedTaps, n, count, out);
        break;
    case 2:
        Windows<V, 2>(phases, reversedTaps, n, count, out);
        break;
    default:
        Windows<V, 3>(phases, reversedTaps, n, count, out);
        break;
    }
}

// The three builds of ConvolveWindows; the processor's level picks one once (the same levels as
// the clones of Convolve, so that both use fused multiply-adds or neither does).
__attribute__((target("arch=x86-64-v4"))) void WindowsAvx512(const double* const* phases, int32_t stride,
                                                             const double* reversedTaps, int32_t n,
                                                             int32_t count, double* out) {
    WindowsByStride<TLanes>(phases, stride, reversedTaps, n, count, out);
}

__attribute__((target("arch=x86-64-v3"))) void WindowsAvx2(const double* const* phases, int32_t stride,
                                                           const double* reversedTaps, int32_t n,
                                                           int32_t count, double* out) {
    WindowsByStride<TLanes4>(phases, stride, reversedTaps, n, count, out);
}

void WindowsBaseline(const double* const* phases, int32_t stride, const double* reversedTaps, int32_t n,
                     int32_t count, double* out) {
    WindowsByStride<TLanes2>(phases, stride, reversedTaps, n, count, out);
}

// The shuffle masks of the three widths.
typedef int64_t TMask2 __attribute__((vector_size(16)));
typedef int64_t TMask4 __attribute__((vector_size(32)));
typedef int64_t TMask8 __attribute__((vector_size(64)));
template <class V> struct TMaskOf;
template <> struct TMaskOf<TLanes2> { using Type = TMask2; };
template <> struct TMaskOf<TLanes4> { using Type = TMask4; };
template <> struct TMaskOf<TLanes> { using Type = TMask8; };

// Deinterleave with V: two vectors in, their even and their odd lanes out.
template <class V>
inline __attribute__((always_inline)) void DeinterleaveLanes(const double* in, int32_t pairs, double* first,
                                                             double* second) {
    constexpr int32_t L = int32_t(sizeof(V) / sizeof(double));
    using TMask = typename TMaskOf<V>::Type;
    TMask evens, odds;
    for (int32_t l = 0; l < L; ++l) {
        evens[l] = 2 * l;
        odds[l] = 2 * l + 1;
    }
    int32_t m = 0;
    for (; m + L <= pairs; m += L) {
        V a, b;
        std::memcpy(&a, in + 2 * m, sizeof(a));
        std::memcpy(&b, in + 2 * m + L, sizeof(b));
        const V e = __builtin_shuffle(a, b, evens);
        const V o = __builtin_shuffle(a, b, odds);
        std::memcpy(first + m, &e, sizeof(e));
        std::memcpy(second + m, &o, sizeof(o));
    }
    for (; m < pairs; ++m) {
        first[m] = in[2 * m];
        second[m] = in[2 * m + 1];
    }
}

__attribute__((target("arch=x86-64-v4"))) void DeinterleaveAvx512(const double* in, int32_t pairs,
                                                                  double* first, double* second) {
    DeinterleaveLanes<TLanes>(in, pairs, first, second);
}

__attribute__((target("arch=x86-64-v3"))) void DeinterleaveAvx2(const double* in, int32_t pairs,
                                                                double* first, double* second) {
    DeinterleaveLanes<TLanes4>(in, pairs, first, second);
}

void DeinterleaveBaseline(const double* in, int32_t pairs, double* first, double* second) {
    DeinterleaveLanes<TLanes2>(in, pairs, first, second);
}

using TDeinterleaveKernel = void (*)(const double*, int32_t, double*, double*);

TDeinterleaveKernel ChooseDeinterleaveKernel() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("x86-64-v4")) return DeinterleaveAvx512;
    if (__builtin_cpu_supports("x86-64-v3")) return DeinterleaveAvx2;
    return DeinterleaveBaseline;
}

using TWindowsKernel = void (*)(const double* const*, int32_t, const double*, int32_t, int32_t, double*);

TWindowsKernel ChooseWindowsKernel() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("x86-64-v4")) return WindowsAvx512;
    if (__builtin_cpu_supports("x86-64-v3")) return WindowsAvx2;
    return WindowsBaseline;
}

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

void ConvolveWindows(const double* const* phases, int32_t stride, const double* reversedTaps, int32_t n,
                     int32_t count, double* out) {
    // Each window on its own is summed in Convolve's order; the lanes only put windows side by side,
    // so the results depend neither on the lane count nor on how many windows a call takes.
    static const TWindowsKernel kernel = ChooseWindowsKernel();
    kernel(phases, stride, reversedTaps, n, count, out);
}

void Deinterleave(const double* in, int32_t pairs, double* first, double* second) {
    static const TDeinterleaveKernel kernel = ChooseDeinterleaveKernel();
    kernel(in, pairs, first, second);
}

} // namespace Filters
