// Mixed-radix FFT: digit-reversal copy of the input, then one butterfly stage per factor with
// twiddle factors from recurrences (two sine/cosine pairs per stage). The order of the input and
// the twiddle tables of the four-lane stages are kept per length.
#include "receiver/dsp/mixfft.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace Mixfft {

namespace {

constexpr int32_t MaxFactors = 20;

// A complex value, or four of them side by side (T a vector of four doubles): the butterflies are
// written once for both, and do the same arithmetic in every lane.
template <typename T> struct TCx {
    T re;
    T im;
};

using TComplex = TCx<double>;
typedef double TLanes __attribute__((vector_size(32)));
using TComplex4 = TCx<TLanes>;

template <typename T> inline TCx<T> operator+(TCx<T> a, TCx<T> b) {
    return {a.re + b.re, a.im + b.im};
}
template <typename T> inline TCx<T> operator-(TCx<T> a, TCx<T> b) {
    return {a.re - b.re, a.im - b.im};
}
template <typename T> inline TCx<T> operator*(TCx<T> a, TCx<T> b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
template <typename T> inline TCx<T> Scale(double k, TCx<T> a) {
    return {k * a.re, k * a.im};
}
// a * (-i) and a * i.
template <typename T> inline TCx<T> MulMinusI(TCx<T> a) {
    return {a.im, -a.re};
}
template <typename T> inline TCx<T> MulI(TCx<T> a) {
    return {-a.im, a.re};
}

// Butterfly constants.
constexpr double c3_1 = -1.5;              // cos(2pi/3) - 1
constexpr double c3_2 = 0.86602540378444;  // sin(2pi/3)
constexpr double c5_1 = -1.25;             // (cos u5 + cos 2u5)/2 - 1, u5 = 2pi/5
constexpr double c5_2 = 0.55901699437495;  // (cos u5 - cos 2u5)/2
constexpr double c5_3 = -0.95105651629515; // -sin u5
constexpr double c5_4 = -1.5388417685876;  // -(sin u5 + sin 2u5)
constexpr double c5_5 = 0.36327126400268;  // sin u5 - sin 2u5
constexpr double c8 = 0.70710678118655;    // 1/sqrt 2

// Work storage of one transform: the group being transformed, the trig table of the current radix
// and the twiddle factors of the current data index.
struct TWork {
    TComplex z[MaxPrimeFactor];
    TComplex trig[MaxPrimeFactor];
    TComplex twiddle[MaxPrimeFactor];
    TComplex sums[(MaxPrimeFactor + 1) / 2];
    TComplex diffs[(MaxPrimeFactor + 1) / 2];
};

template <typename T> void FftRadix4(TCx<T>* z) {
    TCx<T> a = z[0] + z[2], b = z[0] - z[2], c = z[1] + z[3], d = z[1] - z[3];
    z[0] = a + c;
    z[2] = a - c;
    z[1] = b + MulMinusI(d);
    z[3] = b + MulI(d);
}

// Five-point DFT of a, b, c, d, e into out[0..4].
template <typename T> void Dft5(TCx<T> a0, TCx<T> a1, TCx<T> a2, TCx<T> a3, TCx<T> a4, TCx<T>* out) {
    TCx<T> s1 = a1 + a4, s2 = a2 + a3, d1 = a1 - a4, d2 = a2 - a3;
    TCx<T> s = s1 + s2;
    TCx<T> x0 = a0 + s;
    TCx<T> m1 = x0 + Scale(c5_1, s);
    TCx<T> m2 = Scale(c5_2, s1 - s2);
    TCx<T> r1 = m1 + m2, r2 = m1 - m2;
    TCx<T> m3 = Scale(c5_3, d1 + d2);
    TCx<T> p1 = m3 + Scale(c5_5, d2); // -(imaginary weight of the first harmonic)
    TCx<T> p2 = m3 - Scale(c5_4, d1); // imaginary weight of the second harmonic
    out[0] = x0;
    out[1] = r1 + MulI(p1);
    out[4] = r1 - MulI(p1);
    out[2] = r2 + MulMinusI(p2);
    out[3] = r2 + MulI(p2);
}

template <typename T> void FftRadix5(TCx<T>* z) {
    TCx<T> out[5];
    Dft5(z[0], z[1], z[2], z[3], z[4], out);
    for (int t = 0; t < 5; ++t)
        z[t] = out[t];
}

template <typename T> void FftRadix8(TCx<T>* z) {
    TCx<T> e[4] = {z[0], z[2], z[4], z[6]};
    TCx<T> o[4] = {z[1], z[3], z[5], z[7]};
    FftRadix4(e);
    FftRadix4(o);
    TCx<T> w1 = {c8 * (o[1].re + o[1].im), c8 * (o[1].im - o[1].re)};
    TCx<T> w2 = MulMinusI(o[2]);
    TCx<T> w3 = {c8 * (o[3].im - o[3].re), -c8 * (o[3].re + o[3].im)};
    z[0] = e[0] + o[0];
    z[4] = e[0] - o[0];
    z[1] = e[1] + w1;
    z[5] = e[1] - w1;
    z[2] = e[2] + w2;
    z[6] = e[2] - w2;
    z[3] = e[3] + w3;
    z[7] = e[3] - w3;
}

// Ten points as two five-point halves combined by two-point steps (prime-factor index mapping, so
// no twiddle factors are needed between the halves).
template <typename T> void FftRadix10(TCx<T>* z) {
    TCx<T> a[5], b[5];
    Dft5(z[0], z[2], z[4], z[6], z[8], a);
    Dft5(z[5], z[7], z[9], z[1], z[3], b);
    // Output k takes a[k mod 5] + b[k mod 5] for even k and the difference for odd k.
    static constexpr int EvenOut[5] = {0, 6, 2, 8, 4};
    static constexpr int OddOut[5] = {5, 1, 7, 3, 9};
    for (int k = 0; k < 5; ++k) {
        z[EvenOut[k]] = a[k] + b[k];
        z[OddOut[k]] = a[k] - b[k];
    }
}

// Any odd factor: pairs (t, r - t) folded into sums and differences, then each output from the
// trig table of the radix.
void FftRadixOdd(TWork& w, int32_t r) {
    TComplex* z = w.z;
    int32_t half = (r - 1) / 2;
    TComplex x0 = z[0];
    for (int32_t t = 1; t <= half; ++t) {
        w.sums[t] = z[t] + z[r - t];
        w.diffs[t] = z[t] - z[r - t];
        x0 = x0 + w.sums[t];
    }
    TComplex out[MaxPrimeFactor];
    out[0] = x0;
    for (int32_t j = 1; j <= half; ++j) {
        TComplex a = z[0], b = {0.0, 0.0};
        int32_t k = 0;
        for (int32_t t = 1; t <= half; ++t) {
            k += j;
            if (k >= r) k -= r;
            a = a + Scale(w.trig[k].re, w.sums[t]);
            b = b + Scale(w.trig[k].im, w.diffs[t]);
        }
        out[j] = a + MulI(b);
        out[r - j] = a - MulI(b);
    }
    for (int32_t t = 0; t < r; ++t)
        z[t] = out[t];
}

void FftInitTrig(TWork& w, int32_t r, double pi) {
    w.trig[0] = {1.0, 0.0};
    if (r < 2) return;
    w.trig[1] = {std::cos(2 * pi / r), -std::sin(2 * pi / r)};
    for (int32_t t = 2; t < r; ++t)
        w.trig[t] = w.trig[1] * w.trig[t - 1];
}

// One pass of the radix-r butterfly over all groups of one data index, the group gathered from and
// scattered back to stride s; the butterfly is known at compile time for the common radices.
template <int32_t R, void (*Butterfly)(TComplex*)>
inline void StageGroups(TWork& w, int32_t d, int32_t s, int32_t m, bool rotate, double* re, double* im) {
    const int32_t span = s * R;
    TComplex z[R];
    for (int32_t g = 0, offset = d; g < m; ++g, offset += span) {
        z[0] = {re[offset], im[offset]};
        for (int32_t t = 1; t < R; ++t) {
            int32_t p = offset + t * s;
            TComplex v = {re[p], im[p]};
            z[t] = rotate ? v * w.twiddle[t] : v;
        }
        Butterfly(z);
        for (int32_t t = 0; t < R; ++t) {
            int32_t p = offset + t * s;
            re[p] = z[t].re;
            im[p] = z[t].im;
        }
    }
}

template <typename T> void Radix2(TCx<T>* z) {
    TCx<T> a = z[0];
    z[0] = a + z[1];
    z[1] = a - z[1];
}

template <typename T> void Radix3(TCx<T>* z) {
    TCx<T> t1 = z[1] + z[2];
    TCx<T> x0 = z[0] + t1;
    TCx<T> m1 = x0 + Scale(c3_1, t1);
    TCx<T> m2 = Scale(c3_2, z[1] - z[2]);
    z[0] = x0;
    z[1] = m1 + MulMinusI(m2);
    z[2] = m1 + MulI(m2);
}

// Four data indices side by side: the same butterflies and twiddle products in every lane, the
// twiddle factors taken from a table made with the same recurrences.
template <int32_t R, void (*Butterfly)(TComplex4*)>
inline void StageLanes(const double* twRe, const double* twIm, int32_t s, int32_t m, double* re, double* im) {
    const int32_t span = s * R;
    TComplex4 z[R];
    for (int32_t g = 0, base = 0; g < m; ++g, base += span) {
        for (int32_t d = 0; d < s; d += 4) {
            std::memcpy(&z[0].re, re + base + d, sizeof(TLanes));
            std::memcpy(&z[0].im, im + base + d, sizeof(TLanes));
            for (int32_t t = 1; t < R; ++t) {
                int32_t p = base + t * s + d;
                TComplex4 v, f;
                std::memcpy(&v.re, re + p, sizeof(TLanes));
                std::memcpy(&v.im, im + p, sizeof(TLanes));
                std::memcpy(&f.re, twRe + t * s + d, sizeof(TLanes));
                std::memcpy(&f.im, twIm + t * s + d, sizeof(TLanes));
                z[t] = v * f;
            }
            Butterfly(z);
            for (int32_t t = 0; t < R; ++t) {
                int32_t p = base + t * s + d;
                std::memcpy(re + p, &z[t].re, sizeof(TLanes));
                std::memcpy(im + p, &z[t].im, sizeof(TLanes));
            }
        }
    }
}

__attribute__((target_clones("arch=x86-64-v3", "default"))) bool StageByLanes(int32_t r, const double* twRe,
                                                                              const double* twIm, int32_t s,
                                                                              int32_t m, double* re,
                                                                              double* im) {
    switch (r) {
    case 2:
        StageLanes<2, Radix2<TLanes>>(twRe, twIm, s, m, re, im);
        return true;
    case 3:
        StageLanes<3, Radix3<TLanes>>(twRe, twIm, s, m, re, im);
        return true;
    case 4:
        StageLanes<4, FftRadix4<TLanes>>(twRe, twIm, s, m, re, im);
        return true;
    case 5:
        StageLanes<5, FftRadix5<TLanes>>(twRe, twIm, s, m, re, im);
        return true;
    case 8:
        StageLanes<8, FftRadix8<TLanes>>(twRe, twIm, s, m, re, im);
        return true;
    case 10:
        StageLanes<10, FftRadix10<TLanes>>(twRe, twIm, s, m, re, im);
        return true;
    default:
        return false;
    }
}

// Whether a stage runs four data indices side by side (StageByLanes takes its radix).
bool LaneStage(int32_t s, int32_t r) {
    return s >= 4 && s % 4 == 0 && r != 1 && (r <= 5 || r == 8 || r == 10);
}

// The twiddle factors of every data index of a lane stage (real parts, then imaginary parts, r x s
// each), made by the same recurrences as FftStage makes them one index after the other.
std::vector<double> LaneTwiddles(int32_t s, int32_t r, double pi) {
    const double omega = 2 * pi / (double(s) * r);
    const TComplex step = {std::cos(omega), -std::sin(omega)};
    TComplex tw = {1.0, 0.0};
    std::vector<double> table(size_t(2) * size_t(r) * size_t(s));
    double* twRe = table.data();
    double* twIm = twRe + size_t(r) * size_t(s);
    for (int32_t d = 0; d < s; ++d) {
        TComplex f = {1.0, 0.0};
        twRe[d] = 1.0;
        twIm[d] = 0.0;
        for (int32_t t = 1; t < r; ++t) {
            f = t == 1 ? tw : tw * f;
            twRe[t * s + d] = f.re;
            twIm[t * s + d] = f.im;
        }
        tw = tw * step;
    }
    return table;
}

// One stage one data index after the other (the stages that are no lane stages).
void FftStage(TWork& w, int32_t s, int32_t r, int32_t m, double pi, double* re, double* im) {
    FftInitTrig(w, r, pi);
    double omega = 2 * pi / (double(s) * r);
    TComplex step = {std::cos(omega), -std::sin(omega)};
    TComplex tw = {1.0, 0.0};
    for (int32_t d = 0; d < s; ++d) {
        bool rotate = s > 1 && d > 0;
        if (s > 1) {
            w.twiddle[0] = {1.0, 0.0};
            w.twiddle[1] = tw;
            for (int32_t t = 2; t < r; ++t)
                w.twiddle[t] = tw * w.twiddle[t - 1];
            tw = tw * step;
        }
        switch (r) {
        case 1:
            break;
        case 2:
            StageGroups<2, Radix2<double>>(w, d, s, m, rotate, re, im);
            break;
        case 3:
            StageGroups<3, Radix3<double>>(w, d, s, m, rotate, re, im);
            break;
        case 4:
            StageGroups<4, FftRadix4<double>>(w, d, s, m, rotate, re, im);
            break;
        case 5:
            StageGroups<5, FftRadix5<double>>(w, d, s, m, rotate, re, im);
            break;
        case 8:
            StageGroups<8, FftRadix8<double>>(w, d, s, m, rotate, re, im);
            break;
        case 10:
            StageGroups<10, FftRadix10<double>>(w, d, s, m, rotate, re, im);
            break;
        default: {
            // Any other factor is an odd prime up to 37.
            const int32_t span = s * r;
            for (int32_t g = 0, offset = d; g < m; ++g, offset += span) {
                for (int32_t t = 0; t < r; ++t) {
                    int32_t p = offset + t * s;
                    TComplex v = {re[p], im[p]};
                    w.z[t] = (rotate && t > 0) ? v * w.twiddle[t] : v;
                }
                FftRadixOdd(w, r);
                for (int32_t t = 0; t < r; ++t) {
                    int32_t p = offset + t * s;
                    re[p] = w.z[t].re;
                    im[p] = w.z[t].im;
                }
            }
            break;
        }
        }
    }
}

// What a transform of one length needs besides the data, made once per length and thread: the
// stages (radix, data indices so far, groups remaining), the digit-reversed order of the input and
// the twiddle tables of the lane stages. Each is made exactly as the transform used to make it on
// every call, so the results are the same to the last bit.
struct TPlan {
    struct TStage {
        int32_t Radix = 1;
        int32_t Sofar = 1;
        int32_t Remain = 1;
        std::vector<double> Twiddles;
    };
    int32_t Length = 0;
    double Pi = 0.0;
    std::vector<int32_t> Order;
    std::vector<TStage> Stages;
};

TPlan MakePlan(int32_t n) {
    TPlan plan;
    plan.Length = n;
    plan.Pi = 4 * std::atan(1.0);
    std::vector<int32_t> factors = FftFactorize(n);
    int32_t largest = 0;
    for (int32_t v : factors)
        largest = System::Max(largest, v);
    if (largest > MaxPrimeFactor || int32_t(factors.size()) > MaxFactors) {
        std::printf("\nPrime factor of FFT length too large : %6d", largest);
        std::fflush(stdout);
        std::exit(1);
    }
    int32_t count = int32_t(factors.size());
    // f[1..F], sofar[1..F], remain[0..F+1] as 1-based tables.
    int32_t f[MaxFactors + 2] = {};
    int32_t sofar[MaxFactors + 2] = {};
    int32_t remain[MaxFactors + 2] = {};
    for (int32_t i = 1; i <= count; ++i)
        f[i] = factors[i - 1];
    remain[0] = n;
    sofar[1] = 1;
    remain[1] = n / f[1];
    for (int32_t i = 2; i <= count; ++i) {
        sofar[i] = sofar[i - 1] * f[i - 1];
        remain[i] = remain[i - 1] / f[i];
    }

    // A mixed-radix counter walks the input in the order the stages need.
    plan.Order.resize(size_t(n));
    int32_t c[MaxFactors + 2] = {};
    int32_t k = 0;
    for (int32_t i = 0; i <= n - 2; ++i) {
        plan.Order[size_t(i)] = k;
        int32_t j = 1;
        k += remain[1];
        c[1] += 1;
        while (c[j] >= f[j]) {
            c[j] = 0;
            k = k - remain[j - 1] + remain[j + 1];
            ++j;
            c[j] += 1;
        }
    }
    plan.Order[size_t(n - 1)] = n - 1;

    for (int32_t i = 1; i <= count; ++i) {
        TPlan::TStage stage;
        stage.Radix = f[i];
        stage.Sofar = sofar[i];
        stage.Remain = remain[i];
        if (LaneStage(stage.Sofar, stage.Radix))
            stage.Twiddles = LaneTwiddles(stage.Sofar, stage.Radix, plan.Pi);
        plan.Stages.push_back(std::move(stage));
    }
    return plan;
}

// The plan of a length (the receiver uses two: 2048 for the spectrum, 8192 for the fax tones).
const TPlan& PlanOf(int32_t n) {
    static thread_local std::vector<std::unique_ptr<TPlan>> plans;
    for (const auto& p : plans)
        if (p->Length == n) return *p;
    plans.push_back(std::make_unique<TPlan>(MakePlan(n)));
    return *plans.back();
}

// The stages of a plan over the digit-reversed values in re and im.
void RunStages(const TPlan& plan, double* re, double* im) {
    TWork w;
    for (const TPlan::TStage& stage : plan.Stages) {
        if (!stage.Twiddles.empty()) {
            const double* twRe = stage.Twiddles.data();
            const double* twIm = twRe + size_t(stage.Radix) * size_t(stage.Sofar);
            if (StageByLanes(stage.Radix, twRe, twIm, stage.Sofar, stage.Remain, re, im)) continue;
        }
        FftStage(w, stage.Sofar, stage.Radix, stage.Remain, plan.Pi, re, im);
    }
}

// Real samples of an even length from this on are transformed as a complex sequence of half the
// length (even samples real, odd ones imaginary), which halves the work; shorter ones go the plain
// way.
constexpr int32_t MinHalvedLength = 16;

// cos and sin of 2 pi k / n for k = 0 .. n / 4, the rotations that separate the two halves.
struct THalving {
    int32_t Length = 0;
    std::vector<double> Cos;
    std::vector<double> Sin;
};

const THalving& HalvingOf(int32_t n, double pi) {
    static thread_local std::vector<std::unique_ptr<THalving>> tables;
    for (const auto& t : tables)
        if (t->Length == n) return *t;
    auto t = std::make_unique<THalving>();
    t->Length = n;
    for (int32_t k = 0; k <= n / 4; ++k) {
        t->Cos.push_back(std::cos(2.0 * pi * k / n));
        t->Sin.push_back(std::sin(2.0 * pi * k / n));
    }
    tables.push_back(std::move(t));
    return *tables.back();
}

// The transform of n real samples (n even) through the complex transform Z of m = n / 2 values
// z[j] = x[2j] + i x[2j + 1]: with E[k] = (Z[k] + conj Z[m - k]) / 2 (the even samples' transform)
// and O[k] = (Z[k] - conj Z[m - k]) / 2i (the odd ones'), X[k] = E[k] + W^k O[k] and
// X[m - k] = conj(E[k] - W^k O[k]) with W = exp(-2 pi i / n); the upper half mirrors the lower.
void HalvedFft(int32_t n, const int16_t* samples, double* re, double* im) {
    const int32_t m = n / 2;
    const TPlan& plan = PlanOf(m);
    const int32_t* from = plan.Order.data();
    for (int32_t i = 0; i < m; ++i) {
        re[i] = samples[2 * from[i]];
        im[i] = samples[2 * from[i] + 1];
    }
    RunStages(plan, re, im);
    const THalving& h = HalvingOf(n, plan.Pi);
    for (int32_t k = 0; 2 * k <= m; ++k) {
        const int32_t j = k == 0 ? 0 : m - k;
        const double zr = re[k], zi = im[k], yr = re[j], yi = im[j];
        const double er = 0.5 * (zr + yr), ei = 0.5 * (zi - yi);
        const double orr = 0.5 * (zi + yi), oi = 0.5 * (yr - zr);
        const double c = h.Cos[size_t(k)], s = h.Sin[size_t(k)];
        const double wr = c * orr + s * oi, wi = c * oi - s * orr;
        re[k] = er + wr;
        im[k] = ei + wi;
        re[m - k] = er - wr;
        im[m - k] = wi - ei;
    }
    for (int32_t k = 1; k < m; ++k) {
        re[n - k] = re[k];
        im[n - k] = -im[k];
    }
}

} // namespace

std::vector<int32_t> FftFactorize(int32_t n) {
    std::vector<int32_t> f;
    if (n < 1) return f;
    if (n == 1) return {1};
    static constexpr int32_t Radices[] = {10, 8, 5, 4, 3, 2};
    for (int32_t radix : Radices) {
        while (n > 1 && n % radix == 0) {
            f.push_back(radix);
            n /= radix;
        }
        if (n <= 1) break;
    }
    // A lone 2 after an 8 runs faster as two fours.
    if (!f.empty() && f.back() == 2) {
        for (size_t i = f.size() - 1; i-- > 0;) {
            if (f[i] == 8) {
                f[i] = 4;
                f.back() = 4;
                break;
            }
        }
    }
    if (n > 1) {
        for (int32_t d = 2; d < std::sqrt(double(n)) + 1; ++d) {
            while (n % d == 0) {
                f.push_back(d);
                n /= d;
            }
        }
        if (n > 1) f.push_back(n);
    }
    return std::vector<int32_t>(f.rbegin(), f.rend());
}

void Fft(int32_t n, const int16_t* samples, double* re, double* im) {
    if (n < 1) return;
    if (n % 2 == 0 && n >= MinHalvedLength) {
        HalvedFft(n, samples, re, im);
        return;
    }
    const TPlan& plan = PlanOf(n);
    // Digit-reversed copy: in the order the stages need.
    const int32_t* from = plan.Order.data();
    for (int32_t i = 0; i < n; ++i) {
        re[i] = samples[from[i]];
        im[i] = 0.0;
    }
    RunStages(plan, re, im);
}

} // namespace Mixfft
