/*
 * Checks the FFT of 16-bit samples against answers found without it: a slow direct transform in
 * long double for random input, and known spectra for a constant, a sine on a bin and a single
 * sample. The factorizer is tested apart from the transform, as it also splits lengths that the
 * transform refuses, such as 41 and 82. A refusal ends the process, so those lengths run in
 * death-test children.
 */
#include "receiver/dsp/mixfft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <random>
#include <unistd.h>
#include <vector>

namespace mixfft_test {

using Mixfft::Fft;
using Mixfft::FftFactorize;

namespace {

// Direct DFT with the exp(-2 pi i j k / n) kernel, in long double.
void DirectDft(const std::vector<int16_t>& x, std::vector<long double>& re, std::vector<long double>& im) {
    size_t n = x.size();
    re.assign(n, 0);
    im.assign(n, 0);
    // One turn of cosine and sine in n steps serves every bin, so the double loop below needs no
    // further trigonometric calls.
    std::vector<long double> c(n), s(n);
    const long double pi = 3.14159265358979323846264338327950288L;
    for (size_t m = 0; m < n; ++m) {
        c[m] = std::cos(2 * pi * m / n);
        s[m] = std::sin(2 * pi * m / n);
    }
    for (size_t k = 0; k < n; ++k) {
        long double a = 0, b = 0;
        size_t idx = 0;
        for (size_t j = 0; j < n; ++j) {
            a += x[j] * c[idx];
            b -= x[j] * s[idx];
            // Keeps idx at j * k mod n. Both idx and k are below n, so a single subtraction is
            // enough. For n = 8 and k = 3 it runs 0, 3, 6, 1, 4, 7, 2, 5.
            idx += k;
            if (idx >= n) idx -= n;
        }
        re[k] = a;
        im[k] = b;
    }
}

} // namespace

TEST(MixfftFactorize, GivesTheStageRadicesInOrder) {
    struct TCase {
        int32_t n;
        std::vector<int32_t> factors;
    };
    // The vectors are compared element by element, so 12 must give 3 then 4. Length 1 still has
    // one stage, while 0 has none.
    const TCase cases[] = {
        {1, {1}},
        {2, {2}},
        {8, {8}},
        {12, {3, 4}},
        {16, {4, 4}},
        {74, {37, 2}},
        {82, {41, 2}},
        {41, {41}},
        {1000, {10, 10, 10}},
        {2048, {4, 8, 8, 8}},
        {8192, {4, 4, 8, 8, 8}},
        {210, {7, 3, 10}},
        {1369, {37, 37}},
        {0, {}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FftFactorize(c.n), c.factors) << "n = " << c.n;
}

TEST(MixfftFft, MatchesADirectDftForAllowedLengths) {
    const uint32_t seed = 20240601;
    std::printf("seed %u\n", seed);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> sample(-32768, 32767);
    const int32_t lengths[] = {1,  2,  3,  4,  5,   6,   7,   8,   9,   10,  11,   12,   16,   25,   30,
                               37, 40, 64, 74, 100, 111, 120, 143, 210, 222, 1000, 1369, 2048, 4096, 8192};
    for (int32_t n : lengths) {
        std::vector<int16_t> x(static_cast<size_t>(n));
        for (int16_t& v : x)
            v = int16_t(sample(rng));
        std::vector<double> re(static_cast<size_t>(n)), im(static_cast<size_t>(n));
        Fft(n, x.data(), re.data(), im.data());
        std::vector<long double> dre, dim;
        DirectDft(x, dre, dim);
        // Rounding grows with the length and the input scale.
        double tolerance = 1e-12 * 32768.0 * n * std::log2(double(n) + 1) + 1e-9;
        // The largest error over both parts of all bins is held to the limit, which is about
        // 3.4e-8 for n = 1 and 3.5e-3 for n = 8192.
        double worst = 0;
        for (int32_t k = 0; k < n; ++k) {
            worst = std::max(worst, double(std::fabs(re[size_t(k)] - dre[size_t(k)])));
            worst = std::max(worst, double(std::fabs(im[size_t(k)] - dim[size_t(k)])));
        }
        EXPECT_LT(worst, tolerance) << "n = " << n;
    }
}

TEST(MixfftFft, ConstantInputGivesOnlyDc) {
    for (int32_t n : {1, 10, 74, 2048}) {
        std::vector<int16_t> x(static_cast<size_t>(n), 1234);
        std::vector<double> re(static_cast<size_t>(n)), im(static_cast<size_t>(n));
        Fft(n, x.data(), re.data(), im.data());
        // Bin 0 is the plain sum of the samples, with no division by n: 2527232 for n = 2048.
        EXPECT_NEAR(re[0], 1234.0 * n, 1e-6);
        EXPECT_NEAR(im[0], 0.0, 1e-6);
        for (int32_t k = 1; k < n; ++k) {
            EXPECT_NEAR(re[size_t(k)], 0.0, 1e-6 * n);
            EXPECT_NEAR(im[size_t(k)], 0.0, 1e-6 * n);
        }
    }
}

TEST(MixfftFft, SineOnABinHasMagnitudeAnOverTwo) {
    const int32_t n = 2048, bin = 300;
    const double a = 30000;
    std::vector<int16_t> x(n);
    for (int32_t j = 0; j < n; ++j)
        x[size_t(j)] = int16_t(std::lround(a * std::sin(2 * M_PI * bin * j / n)));
    std::vector<double> re(n), im(n);
    Fft(n, x.data(), re.data(), im.data());
    // A real sine splits evenly between bin 300 and its mirror 1748, each 30000 * 1024 = 30720000.
    // The margin leaves room for rounding the samples to integers.
    EXPECT_NEAR(std::hypot(re[bin], im[bin]), a * n / 2, a * n / 2 * 1e-4);
    EXPECT_NEAR(std::hypot(re[n - bin], im[n - bin]), a * n / 2, a * n / 2 * 1e-4);
    EXPECT_LT(std::hypot(re[bin + 5], im[bin + 5]), a * n / 2 * 1e-3);
}

TEST(MixfftFft, LengthOneCopiesTheSample) {
    int16_t x = -77;
    // The 5 shows that the transform writes the imaginary part even when it is zero.
    double re = 0, im = 5;
    Fft(1, &x, &re, &im);
    EXPECT_EQ(re, -77.0);
    EXPECT_EQ(im, 0.0);
}

// The message goes to standard output; the death-test child points it at standard error so that it
// can be matched.
void FftWithStdoutOnStderr(int32_t n) {
    // Text already buffered must leave before the descriptor changes, or it would land on standard
    // error too.
    std::fflush(stdout);
    ::dup2(2, 1);
    std::vector<int16_t> x(static_cast<size_t>(n), 1);
    std::vector<double> re(static_cast<size_t>(n)), im(static_cast<size_t>(n));
    Fft(n, x.data(), re.data(), im.data());
}

TEST(MixfftFftDeathTest, RefusesPrimeFactorsAbove37) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FftWithStdoutOnStderr(82), testing::ExitedWithCode(1),
                "Prime factor of FFT length too large :     41");
    EXPECT_EXIT(FftWithStdoutOnStderr(41), testing::ExitedWithCode(1),
                "Prime factor of FFT length too large :     41");
    // 258 has the factors 2, 3 and 43; the message must name the prime 43, not the length or a
    // composite remainder.
    EXPECT_EXIT(FftWithStdoutOnStderr(2 * 43 * 3), testing::ExitedWithCode(1),
                "Prime factor of FFT length too large :     43");
}

} // namespace mixfft_test
