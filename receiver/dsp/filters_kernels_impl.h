// The convolution kernels of the filter blocks, written once over a vector of doubles. Internal to
// the filter blocks: each of filters_convolve_avx512.cpp, filters_convolve_avx2.cpp and
// filters_convolve_base.cpp includes this and builds the kernels for its vector unit (its whole
// file compiled for that unit), so nothing here may be used from elsewhere.
//
// They are the inner loops of the whole receive chain (three 45- to 57-tap convolutions per four
// input samples at 48000 Hz, and the FSK front end's four channels of filters per sample at 11025
// Hz). Every output is summed in the same order, each product fused into its sum, in every build
// and however the outputs are grouped into registers, so every build gives the same bits on every
// processor and in every build type.
#pragma once

#include "receiver/dsp/filters_kernels.h"

#include <cmath>
#include <cstring>
#include <immintrin.h>

namespace Filters::Kernels {

namespace {

typedef double TLanes2 __attribute__((vector_size(16)));
typedef double TLanes4 __attribute__((vector_size(32)));
typedef double TLanes8 __attribute__((vector_size(64)));

template <class V> constexpr int32_t LaneCount = int32_t(sizeof(V) / sizeof(double));

template <class V> inline __attribute__((always_inline)) V Load(const double* p) {
    V v;
    std::memcpy(&v, p, sizeof(v)); // unaligned: the delay lines and windows start anywhere
    return v;
}

template <class V> inline __attribute__((always_inline)) void Store(double* p, const V& v) {
    std::memcpy(p, &v, sizeof(v));
}

template <class V> inline __attribute__((always_inline)) V Spread(double x) {
    V v;
    for (int32_t l = 0; l < LaneCount<V>; ++l)
        v[l] = x;
    return v;
}

// ---- Fused multiply-add: x * y + a with one rounding, lane by lane ----

// Every kernel fuses each product into its sum, explicitly, in the same order in every build: the
// builds with vector units use the processor's fused instructions, the baseline the exact library
// function, so every build still gives the same bits.
inline __attribute__((always_inline)) double Fma(double x, double y, double a) {
    return std::fma(x, y, a);
}

#if defined(__AVX512F__)
inline __attribute__((always_inline)) TLanes8 Fma(TLanes8 x, TLanes8 y, TLanes8 a) {
    return TLanes8(_mm512_fmadd_pd(__m512d(x), __m512d(y), __m512d(a)));
}
#endif
#if defined(__FMA__)
inline __attribute__((always_inline)) TLanes4 Fma(TLanes4 x, TLanes4 y, TLanes4 a) {
    return TLanes4(_mm256_fmadd_pd(__m256d(x), __m256d(y), __m256d(a)));
}
#else
inline __attribute__((always_inline)) TLanes2 Fma(TLanes2 x, TLanes2 y, TLanes2 a) {
    return TLanes2{std::fma(x[0], y[0], a[0]), std::fma(x[1], y[1], a[1])};
}
#endif

// ---- Convolve: one window, as two sums of eight lanes ----

template <class V>
inline __attribute__((always_inline)) double ConvolveLanes(const double* oldest, const double* reversedTaps,
                                                           int32_t n) {
    // Lanes 0..7 of each sum lie in P vectors. Two independent sums keep the adds from waiting on
    // each other: taps 16b + l go to the first, 16b + 8 + l to the second, a last block of eight to
    // the first; then the lane pairs are added, the eight summed as a tree, and the remaining taps
    // added one by one.
    constexpr int32_t L = LaneCount<V>;
    constexpr int32_t P = 8 / L;
    V a0[P], a1[P];
    for (int32_t p = 0; p < P; ++p)
        a0[p] = a1[p] = V{};
    int32_t j = 0;
    for (; j + 16 <= n; j += 16) {
#pragma GCC unroll 4
        for (int32_t p = 0; p < P; ++p) {
            a0[p] = Fma(Load<V>(oldest + j + L * p), Load<V>(reversedTaps + j + L * p), a0[p]);
            a1[p] = Fma(Load<V>(oldest + j + 8 + L * p), Load<V>(reversedTaps + j + 8 + L * p), a1[p]);
        }
    }
    if (j + 8 <= n) {
#pragma GCC unroll 4
        for (int32_t p = 0; p < P; ++p)
            a0[p] = Fma(Load<V>(oldest + j + L * p), Load<V>(reversedTaps + j + L * p), a0[p]);
        j += 8;
    }
    double a[8];
#pragma GCC unroll 4
    for (int32_t p = 0; p < P; ++p)
        Store(a + L * p, a0[p] + a1[p]);
    double s = ((a[0] + a[1]) + (a[2] + a[3])) + ((a[4] + a[5]) + (a[6] + a[7]));
    for (; j < n; ++j)
        s = Fma(oldest[j], reversedTaps[j], s);
    return s;
}

// ---- ConvolvePairs: windows at every second position, taps one after the other ----

template <class V>
inline __attribute__((always_inline)) void PairsLanes(const double* even, const double* odd,
                                                      const double* reversedTaps, int32_t n, int32_t count,
                                                      double* out) {
    // Outputs side by side in the lanes, four independent sums of L outputs each. Window start
    // 2k + 1: tap m meets w[2k + 1 + m], which is odd[k + m / 2] for even m and even[k + 1 + (m - 1) / 2]
    // for odd m. Each output adds the even taps, then the odd taps, in rising order.
    constexpr int32_t L = LaneCount<V>;
    int32_t k = 0;
    for (; k + 4 * L <= count; k += 4 * L) {
        V a[4] = {V{}, V{}, V{}, V{}};
        for (int32_t m = 0; m < n; m += 2) {
            const double* src = odd + k + m / 2;
            const V t = Spread<V>(reversedTaps[m]);
#pragma GCC unroll 4
            for (int32_t q = 0; q < 4; ++q)
                a[q] = Fma(Load<V>(src + L * q), t, a[q]);
        }
        for (int32_t m = 1; m < n; m += 2) {
            const double* src = even + k + 1 + (m - 1) / 2;
            const V t = Spread<V>(reversedTaps[m]);
#pragma GCC unroll 4
            for (int32_t q = 0; q < 4; ++q)
                a[q] = Fma(Load<V>(src + L * q), t, a[q]);
        }
#pragma GCC unroll 4
        for (int32_t q = 0; q < 4; ++q)
            Store(out + k + L * q, a[q]);
    }
    for (; k < count; ++k) {
        double s = 0.0;
        for (int32_t m = 0; m < n; m += 2)
            s = Fma(odd[k + m / 2], reversedTaps[m], s);
        for (int32_t m = 1; m < n; m += 2)
            s = Fma(even[k + 1 + (m - 1) / 2], reversedTaps[m], s);
        out[k] = s;
    }
}

// ---- ConvolveWindows: many windows, each summed exactly as Convolve sums it ----

// The longest filter whose taps ConvolveWindows spreads over the lanes up front; longer ones take
// the one-window path.
constexpr int32_t MaxSpreadTaps = 128;

// Where tap base + l of a window lies, given p[r] = the window's start in phase r. base is a
// multiple of 8, so for strides 1 and 2 the phase and the offset of each unrolled l are constants;
// stride 3 looks the tap up in tapAt (tap j at tapAt[j] + the window's index).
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

// One window summed exactly as ConvolveLanes sums it: sixteen lanes (taps j and j + 8 of each block
// of 16 in lanes l and 8 + l), a last block of 8 into the first eight, the lane pairs added, the
// tree of the eight, then the remaining taps one by one.
template <int32_t S>
inline __attribute__((always_inline)) double OneWindow(const double* const* phases,
                                                       const double* reversedTaps, int32_t n, int32_t k) {
    const int32_t full = n / 16 * 16;
    const int32_t tail = full + 8 <= n ? full + 8 : full;
    auto x = [&](int32_t j) { return phases[j % S][k + j / S]; };
    double a[16] = {};
    for (int32_t base = 0; base < full; base += 16)
        for (int32_t l = 0; l < 16; ++l)
            a[l] = Fma(x(base + l), reversedTaps[base + l], a[l]);
    if (tail > full)
        for (int32_t l = 0; l < 8; ++l)
            a[l] = Fma(x(full + l), reversedTaps[full + l], a[l]);
    double b[8];
    for (int32_t l = 0; l < 8; ++l)
        b[l] = a[l] + a[8 + l];
    double s = ((b[0] + b[1]) + (b[2] + b[3])) + ((b[4] + b[5]) + (b[6] + b[7]));
    for (int32_t j = tail; j < n; ++j)
        s = Fma(x(j), reversedTaps[j], s);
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
    for (int32_t base = 0; base < full; base += 16) {
#pragma GCC unroll 16
        for (int32_t l = 0; l < 16; ++l)
            a[l] = Fma(Load<V>(TapInput<S>(p, tapAt, k, base, l)), taps[base + l], a[l]);
    }
    if (tail > full) {
#pragma GCC unroll 8
        for (int32_t l = 0; l < 8; ++l)
            a[l] = Fma(Load<V>(TapInput<S>(p, tapAt, k, full, l)), taps[full + l], a[l]);
    }
    V b[8];
#pragma GCC unroll 8
    for (int32_t l = 0; l < 8; ++l)
        b[l] = a[l] + a[8 + l];
    V s = ((b[0] + b[1]) + (b[2] + b[3])) + ((b[4] + b[5]) + (b[6] + b[7]));
    // The last (at most 15) taps, unrolled: tail is a multiple of 8, so for strides 1 and 2 each
    // tap's place is a constant from there.
    const int32_t rest = n - tail;
#pragma GCC unroll 15
    for (int32_t l = 0; l < 15; ++l) {
        if (l >= rest) break;
        s = Fma(Load<V>(TapInput<S>(p, tapAt, k, tail, l)), taps[tail + l], s);
    }
    Store(out, s);
}

template <class V, int32_t S>
inline __attribute__((always_inline)) void WindowsStride(const double* const* phases,
                                                         const double* reversedTaps, int32_t n, int32_t count,
                                                         double* out) {
    constexpr int32_t L = LaneCount<V>;
    int32_t k = 0;
    if (n <= MaxSpreadTaps) {
        V taps[MaxSpreadTaps];
        const double* tapAt[S == 3 ? MaxSpreadTaps : 1];
        for (int32_t j = 0; j < n; ++j) {
            taps[j] = Spread<V>(reversedTaps[j]);
            if constexpr (S == 3) tapAt[j] = phases[j % S] + j / S;
        }
        for (; k + L <= count; k += L)
            LaneWindows<V, S>(phases, tapAt, taps, n, k, out + k);
    }
    for (; k < count; ++k)
        out[k] = OneWindow<S>(phases, reversedTaps, n, k);
}

template <class V>
inline __attribute__((always_inline)) void WindowsLanes(const double* const* phases, int32_t stride,
                                                        const double* reversedTaps, int32_t n, int32_t count,
                                                        double* out) {
    switch (stride) {
    case 1:
        WindowsStride<V, 1>(phases, reversedTaps, n, count, out);
        break;
    case 2:
        WindowsStride<V, 2>(phases, reversedTaps, n, count, out);
        break;
    default:
        WindowsStride<V, 3>(phases, reversedTaps, n, count, out);
        break;
    }
}

// ---- Deinterleave: two vectors in, their even and their odd lanes out ----

// The even and the odd lanes of a followed by b (the shuffle's lane numbers must be constants).
template <class V> struct TLanePick;
template <> struct TLanePick<TLanes2> {
    static inline __attribute__((always_inline)) TLanes2 Evens(TLanes2 a, TLanes2 b) {
        return __builtin_shufflevector(a, b, 0, 2);
    }
    static inline __attribute__((always_inline)) TLanes2 Odds(TLanes2 a, TLanes2 b) {
        return __builtin_shufflevector(a, b, 1, 3);
    }
};
template <> struct TLanePick<TLanes4> {
    static inline __attribute__((always_inline)) TLanes4 Evens(TLanes4 a, TLanes4 b) {
        return __builtin_shufflevector(a, b, 0, 2, 4, 6);
    }
    static inline __attribute__((always_inline)) TLanes4 Odds(TLanes4 a, TLanes4 b) {
        return __builtin_shufflevector(a, b, 1, 3, 5, 7);
    }
};
template <> struct TLanePick<TLanes8> {
    static inline __attribute__((always_inline)) TLanes8 Evens(TLanes8 a, TLanes8 b) {
        return __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14);
    }
    static inline __attribute__((always_inline)) TLanes8 Odds(TLanes8 a, TLanes8 b) {
        return __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15);
    }
};

template <class V>
inline __attribute__((always_inline)) void DeinterleaveLanes(const double* in, int32_t pairs, double* first,
                                                             double* second) {
    constexpr int32_t L = LaneCount<V>;
    int32_t m = 0;
    for (; m + L <= pairs; m += L) {
        const V a = Load<V>(in + 2 * m);
        const V b = Load<V>(in + 2 * m + L);
        Store(first + m, TLanePick<V>::Evens(a, b));
        Store(second + m, TLanePick<V>::Odds(a, b));
    }
    for (; m < pairs; ++m) {
        first[m] = in[2 * m];
        second[m] = in[2 * m + 1];
    }
}

// The kernels of one build, with vector V.
template <class V> struct TBuild {
    static double Convolve(const double* oldest, const double* reversedTaps, int32_t n) {
        return ConvolveLanes<V>(oldest, reversedTaps, n);
    }
    static void Pairs(const double* even, const double* odd, const double* reversedTaps, int32_t n,
                      int32_t count, double* out) {
        PairsLanes<V>(even, odd, reversedTaps, n, count, out);
    }
    static void Windows(const double* const* phases, int32_t stride, const double* reversedTaps, int32_t n,
                        int32_t count, double* out) {
        WindowsLanes<V>(phases, stride, reversedTaps, n, count, out);
    }
    static void Deinterleave(const double* in, int32_t pairs, double* first, double* second) {
        DeinterleaveLanes<V>(in, pairs, first, second);
    }
    static constexpr TKernels Table = {Convolve, Pairs, Windows, Deinterleave};
};

} // namespace

} // namespace Filters::Kernels
