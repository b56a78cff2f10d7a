#include "receiver/dsp/fskdetector.h"

#include "tests/support/kernellevels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace fskdetector_test {

namespace {

struct TSine {
    int16_t Table[Fskdetector::SineTableSize];
    TSine() { Fskdetector::BuildSineTable(Table); }
};

const TSine& Sine() {
    static const TSine s;
    return s;
}

// A tone at a tone position (11025 * tone / 32768 Hz).
int16_t ToneSample(double tone, int64_t i, double amplitude) {
    return int16_t(std::lround(amplitude * std::sin(2 * M_PI * 11025.0 * tone / 32768.0 * i / 11025.0)));
}

} // namespace

TEST(FskSineTable, FollowsTheRoundedSine) {
    const int16_t* t = Sine().Table;
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[8192], 32000);
    EXPECT_EQ(t[16384], 0);
    EXPECT_EQ(t[24576], -32000);
    for (int i = 0; i < Fskdetector::SineTableSize; ++i)
        ASSERT_EQ(t[i], int16_t(std::floor(32000.0 * std::sin(i * 6.28318530716 / 32768.0) + 0.5))) << i;
}

// With a one-tap unit final filter in rate mode 11025 the outputs are the products themselves: the
// phase advances first, then the table is read (sine at the phase, cosine a quarter turn on).
TEST(FskDetector, MixesWithTheTableAfterAdvancing) {
    static const double unit[1] = {1.0};
    TFskDetector d(Sine().Table);
    d.Setup(11025, 1, unit);
    d.SetTones(4096, 8192);
    const int16_t* t = Sine().Table;
    for (int k = 1; k <= 16; ++k) {
        ASSERT_EQ(d.Process(1), 1);
        EXPECT_EQ(d.Out[TFskDetector::chQl], t[(4096 * k) & 0x7FFF]);
        EXPECT_EQ(d.Out[TFskDetector::chQu], t[(8192 * k) & 0x7FFF]);
        EXPECT_EQ(d.Out[TFskDetector::chIl], t[(4096 * k + 8192) & 0x7FFF]);
        EXPECT_EQ(d.Out[TFskDetector::chIu], t[(8192 * k + 8192) & 0x7FFF]);
    }
    // A quarter turn per sample: 32000, 0, -32000, 0 on the sine of the upper tone.
    d.Reset();
    const double expected[4] = {32000, 0, -32000, 0};
    for (double e : expected) {
        d.Process(1);
        EXPECT_EQ(d.Out[TFskDetector::chQu], e);
    }
}

TEST(FskDetector, DoesNothingBeforeSetup) {
    TFskDetector d(Sine().Table);
    d.SetTones(100, 200);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(d.Process(1000), 0);
    EXPECT_EQ(d.PhaseLow, 0);
    EXPECT_EQ(d.PhaseHigh, 0);
}

// The baud ladder's rate class and final filter, and the output rate they give: a new set on every
// 12th sample at 918.75 per second, every 4th at 2756.25, every sample at 11025. The halving
// stages pass on their odd-numbered inputs, so after a setup the first set comes with sample 9
// (rate mode 919) or sample 1 (rate mode 2756).
TEST(FskDetector, BaudLadderSetsTheOutputRate) {
    struct TCase {
        int32_t Baud, RateMode;
        const Filtertaps::TTapTable* Final;
        int32_t Every, First;
    };
    using namespace Filtertaps;
    const TCase cases[] = {
        {45, 919, &LowPass45, 12, 9},     {50, 919, &LowPass50, 12, 9},     {57, 919, &LowPass57, 12, 9},
        {67, 919, &LowPass200, 12, 9},    {75, 919, &LowPass76, 12, 9},     {100, 919, &LowPass100, 12, 9},
        {114, 919, &LowPass114, 12, 9},   {150, 2756, &LowPass150, 4, 1},   {200, 2756, &LowPass200, 4, 1},
        {520, 2756, &LowPass600, 4, 1},   {600, 2756, &LowPass600, 4, 1},   {1200, 11025, &LowPass300, 1, 1},
        {1600, 11025, &LowPass400, 1, 1}, {2400, 11025, &LowPass600, 1, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Baud);
        Fskdetector::TBaudRow row = Fskdetector::BaudRow(c.Baud);
        EXPECT_EQ(row.RateMode, c.RateMode);
        EXPECT_EQ(row.Final.Taps, c.Final->Taps);
        EXPECT_EQ(row.Final.Count, c.Final->Count);
        TFskDetector d(Sine().Table);
        d.SetupBaud(c.Baud);
        d.SetTones(3000, 4000);
        EXPECT_EQ(d.RateMode, c.RateMode);
        EXPECT_EQ(d.Final[0].GetTapCount(), c.Final->Count);
        int ready = 0;
        for (int i = 1; i <= 11025 * 4; ++i) {
            int r = d.Process(int16_t(i % 2000));
            ready += r;
            EXPECT_EQ(r, i % c.Every == c.First % c.Every ? 1 : 0) << i;
        }
        EXPECT_EQ(ready, 11025 * 4 / c.Every);
    }
}

// A tone on the lower tone position gives a steady amplitude in the lower channels; a tone midway
// between the tones gives far less in both, once the shift is wider than the final low-pass.
TEST(FskDetector, SeparatesTheTwoTones) {
    const uint32_t seed = 99;
    std::printf("seed %u\n", seed);
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0, 300);
    auto amplitudes = [&](double tone, double& low, double& high) {
        TFskDetector d(Sine().Table);
        d.SetupBaud(50);
        d.SetTones(3000, 4337); // about 1009 and 1459 Hz, a 450 Hz shift
        double lo = 0, hi = 0, spread = 0;
        int n = 0;
        for (int64_t i = 0; i < 11025 * 2; ++i) {
            if (!d.Process(int16_t(ToneSample(tone, i, 10000) + std::lround(noise(rng))))) continue;
            if (i < 11025) continue;
            double l = std::hypot(d.Out[TFskDetector::chQl], d.Out[TFskDetector::chIl]);
            double h = std::hypot(d.Out[TFskDetector::chQu], d.Out[TFskDetector::chIu]);
            if (n > 0) spread = std::max(spread, std::fabs(l - lo / n));
            lo += l;
            hi += h;
            ++n;
        }
        low = lo / n;
        high = hi / n;
        return spread;
    };
    double low, high;
    double spread = amplitudes(3000, low, high);
    // 10000 * 32000 / 2 through filters of unit gain.
    EXPECT_NEAR(low, 1.6e8, 0.1e8);
    EXPECT_LT(high, low * 0.01);
    EXPECT_LT(spread, low * 0.1);
    double midLow, midHigh;
    amplitudes(3668.5, midLow, midHigh);
    EXPECT_LT(midLow, low * 0.01);
    EXPECT_LT(midHigh, low * 0.01);
}

// A retune keeps the oscillators running: the phase moves on from where it was by the new step.
TEST(FskDetector, SetTonesKeepsThePhase) {
    TFskDetector d(Sine().Table);
    d.SetupBaud(100);
    d.SetTones(1000, 2000);
    for (int i = 0; i < 7; ++i)
        d.Process(0);
    int32_t low = d.PhaseLow, high = d.PhaseHigh;
    EXPECT_EQ(low, 7000);
    d.SetTones(1500, 2500);
    d.Process(0);
    EXPECT_EQ(d.PhaseLow, (low + 1500) & 0x7FFF);
    EXPECT_EQ(d.PhaseHigh, (high + 2500) & 0x7FFF);
}

TEST(FskDetector, SetupMatchesFreshDetector) {
    const uint32_t seed = 1234;
    std::printf("seed %u\n", seed);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> sample(-20000, 20000);
    std::vector<int16_t> x(20000);
    for (int16_t& v : x)
        v = int16_t(sample(rng));
    for (int32_t baud : {50, 200, 1200}) {
        TFskDetector a(Sine().Table), b(Sine().Table);
        a.SetupBaud(baud);
        a.SetTones(3000, 4000);
        for (int i = 0; i < 5001; ++i)
            a.Process(x[size_t(i)]);
        a.SetupBaud(baud);
        b.SetupBaud(baud);
        b.SetTones(3000, 4000);
        for (int16_t v : x) {
            ASSERT_EQ(a.Process(v), b.Process(v));
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(a.Out[c], b.Out[c]);
        }
    }
}

// The block path gives every set of outputs the sample-by-sample path gives, with the same sample
// and to the last bit, and leaves the same state: in every rate class, for blocks of any size (so
// that blocks start anywhere in the halving pairs and triples), mixed with single samples, across
// a retune and a new setup.
TEST(FskDetector, BlockPathMatchesSampleBySample) {
    Testsupport::ForEachKernelLevel([&](Filters::TKernelLevel) {
        const uint32_t seed = 4242;
        std::printf("seed %u\n", seed);
        std::mt19937 rng(seed);
        std::normal_distribution<double> noise(0, 3000);
        std::vector<int16_t> x(40000);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = int16_t(ToneSample(3000 + 1337 * ((i / 1500) % 2), int64_t(i), 8000) +
                           std::lround(noise(rng)));
        const int32_t blocks[] = {2048, 1, 2, 3, 5, 7, 11, 12, 13, 24, 25, 100, 511, 2047, 2049};
        struct TCase {
            int32_t Baud; // 0: SAME's fixed setup, rate class 2756 with LowPass600
            int32_t Low, High;
        };
        const TCase cases[] = {{45, 4401, 5738},  {50, 3000, 4337},   {75, 4801, 5305},  {100, 4801, 5305},
                               {114, 4756, 5350}, {150, 3000, 4337},  {200, 4756, 5350}, {0, 6191, 4644},
                               {600, 3000, 5000}, {1200, 3864, 6242}, {2400, 3000, 7000}};
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.Baud);
            TFskDetector a(Sine().Table), b(Sine().Table);
            for (TFskDetector* d : {&a, &b}) {
                if (c.Baud)
                    d->SetupBaud(c.Baud);
                else
                    d->Setup(2756, Filtertaps::LowPass600.Count, Filtertaps::LowPass600.Taps);
                d->SetTones(c.Low, c.High);
            }
            size_t at = 0;
            int64_t sets = 0;
            for (size_t k = 0; at < x.size(); ++k) {
                const int32_t count = int32_t(std::min(x.size() - at, size_t(blocks[k % std::size(blocks)])));
                if (k == 9) {
                    // A retune between blocks, then a new setup.
                    a.SetTones(c.Low + 40, c.High - 40);
                    b.SetTones(c.Low + 40, c.High - 40);
                } else if (k == 20) {
                    a.SetupBaud(c.Baud ? c.Baud : 600);
                    b.SetupBaud(c.Baud ? c.Baud : 600);
                }
                if (k % 4 == 3) {
                    // Single samples in between, through both paths alike.
                    for (int32_t i = 0; i < count; ++i, ++at) {
                        ASSERT_EQ(a.Process(x[at]), b.Process(x[at]));
                        for (int32_t ch = 0; ch < 4; ++ch)
                            ASSERT_EQ(a.Out[ch], b.Out[ch]);
                    }
                    continue;
                }
                const int32_t n = b.ProcessBlock(x.data() + at, count);
                const double* out = b.GetBlockOut();
                const int32_t* ready = b.GetBlockAt();
                int32_t next = 0;
                for (int32_t i = 0; i < count; ++i) {
                    if (!a.Process(x[at + size_t(i)])) continue;
                    ASSERT_LT(next, n) << at + size_t(i);
                    ASSERT_EQ(ready[next], i) << at + size_t(i);
                    for (int32_t ch = 0; ch < 4; ++ch)
                        ASSERT_EQ(out[4 * next + ch], a.Out[ch]) << at + size_t(i) << " channel " << ch;
                    ++next;
                }
                ASSERT_EQ(next, n);
                sets += n;
                for (int32_t ch = 0; ch < 4; ++ch)
                    ASSERT_EQ(b.Out[ch], a.Out[ch]);
                at += size_t(count);
            }
            EXPECT_GT(sets, 0);
            EXPECT_EQ(b.PhaseLow, a.PhaseLow);
            EXPECT_EQ(b.PhaseHigh, a.PhaseHigh);
            EXPECT_EQ(b.HalfCount1, a.HalfCount1);
            EXPECT_EQ(b.HalfCount2, a.HalfCount2);
            EXPECT_EQ(b.ThirdCount, a.ThirdCount);
        }
    });
}

TEST(FskDetector, BlockPathDoesNothingBeforeSetup) {
    TFskDetector d(Sine().Table);
    d.SetTones(100, 200);
    std::vector<int16_t> x(100, 1000);
    EXPECT_EQ(d.ProcessBlock(x.data(), int32_t(x.size())), 0);
    EXPECT_EQ(d.PhaseLow, 0);
    EXPECT_EQ(d.PhaseHigh, 0);
    d.SetupBaud(50);
    EXPECT_EQ(d.ProcessBlock(x.data(), 0), 0);
}

// A copy of a detector that has run blocks goes on with its own state and storage: both give the
// same outputs afterwards, and running one does not disturb the other.
TEST(FskDetector, CopyRunsOnItsOwn) {
    std::vector<int16_t> x(3 * 2048);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = ToneSample(3000, int64_t(i), 9000);
    TFskDetector a(Sine().Table);
    a.SetupBaud(50);
    a.SetTones(3000, 4337);
    a.ProcessBlock(x.data(), 2048);
    TFskDetector b = a;
    const int32_t n = a.ProcessBlock(x.data() + 2048, 2048);
    const std::vector<double> first(a.GetBlockOut(), a.GetBlockOut() + 4 * n);
    ASSERT_EQ(b.ProcessBlock(x.data() + 2048, 2048), n);
    for (int32_t k = 0; k < 4 * n; ++k)
        ASSERT_EQ(b.GetBlockOut()[k], first[size_t(k)]) << k;
    b.ProcessBlock(x.data() + 4096, 2048);
    for (int32_t k = 0; k < 4 * n; ++k)
        ASSERT_EQ(a.GetBlockOut()[k], first[size_t(k)]) << k;
}

} // namespace fskdetector_test
