/*
 * Checks the tap tables, the decimators and FIR filter, the rounding helpers and the convolution
 * kernels, from stated figures up to bitwise agreement. The tables are measured on their own
 * first; the filters then run on short hand-computed inputs, constants, ramps, sines and seeded
 * noise. Equivalence tests keep two filters with the same taps: the "a" one takes the path under
 * test, the "b" one is the reference, and both must consume the same samples in step, because
 * history, position within a pair or triple and the held output carry over between calls. The
 * kernel test instead collects one run's outputs per kernel level and compares them with the
 * baseline run.
 */
#include "receiver/dsp/filters.h"

#include "tests/support/kernellevels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace filters_test {

using namespace Filtertaps;

namespace {

// Amplitude response at f, given as a fraction of the sampling rate, with the phase reference at
// the middle tap, c = 22 for 45 taps. Cosines alone suffice because the sine parts of a symmetric
// table cancel in pairs; an asymmetric table would give a wrong figure. The result is signed and
// at f = 0 equals the sum of the taps.
double Response(const double* taps, int32_t n, double f) {
    double c = (n - 1) / 2.0, s = 0;
    for (int32_t i = 0; i < n; ++i)
        s += taps[i] * std::cos(2 * M_PI * f * (i - c));
    return s;
}

// Dc is the plain sum of the taps. The three edges are fractions of the rate at which the table is
// applied, so 0.5 is the highest meaningful value. First holds taps 0 to 2, and Centre is the tap
// at index Count / 2.
struct TTableFigures {
    const char* Name;
    TTapTable Table;
    double Dc, Edge3, Edge20, Edge40, First[3], Centre;
};

// The initialisers are positional, so their order must follow the fields of TTableFigures. The
// first two tables are plain arrays and get their lengths here; the others already carry a count.
// DC gains differ from 1, as with 1.098724 for LowPass90, which is why the responses are divided
// by the sum before they are judged.
std::vector<TTableFigures> AllTables() {
    return {
        {"Decimator2Taps",
         {45, Decimator2Taps},
         0.986425,
         0.1977,
         0.2257,
         0.2400,
         {0.000410637, 0.000400204, -0.00146907},
         0.412468},
        {"Decimator3Taps",
         {27, Decimator3Taps},
         1.000049,
         0.0660,
         0.1173,
         0.1438,
         {-0.000288926, -0.00124311, -0.00331848},
         0.163672},
        {"InputTaps57",
         InputTaps57,
         0.999981,
         0.1377,
         0.1698,
         0.1859,
         {4.14112e-06, -2.61871e-06, -4.24222e-05},
         0.29478},
        {"DetectorTaps919",
         DetectorTaps919,
         0.999952,
         0.0917,
         0.1275,
         0.1453,
         {-2.74593e-06, 6.97431e-06, 5.45926e-05},
         0.204984},
        {"DetectorTaps",
         DetectorTaps,
         0.999975,
         0.1656,
         0.2029,
         0.2215,
         {7.48674e-06, 1.2611e-05, -4.9168e-05},
         0.353736},
        {"LowPass45",
         LowPass45,
         0.996660,
         0.0222,
         0.1347,
         0.1852,
         {2.72111e-05, 3.12786e-05, -1.55161e-05},
         0.0504362},
        {"LowPass50",
         LowPass50,
         0.996393,
         0.0247,
         0.1498,
         0.2046,
         {2.83485e-05, 1.27003e-05, -6.06677e-05},
         0.0562505},
        {"LowPass57",
         LowPass57,
         0.999793,
         0.0277,
         0.1688,
         0.2272,
         {-2.7727e-06, -4.40536e-06, 4.26519e-06},
         0.0638447},
        {"LowPass76",
         LowPass76,
         0.999880,
         0.0370,
         0.2262,
         0.3084,
         {-2.35192e-06, -4.00398e-07, 8.34962e-06},
         0.0840162},
        {"LowPass83",
         LowPass83,
         0.999875,
         0.0404,
         0.2473,
         0.3365,
         {-1.63668e-06, -5.0134e-06, 8.50663e-06},
         0.0913551},
        {"LowPass90",
         LowPass90,
         1.098724,
         0.0404,
         0.2168,
         0.2503,
         {-2.93602e-05, -5.59795e-05, 3.13658e-05},
         0.0992497},
        {"LowPass100",
         LowPass100,
         0.998999,
         0.0495,
         0.2023,
         0.3011,
         {-3.01183e-05, 4.65641e-05, 0.000134317},
         0.108603},
        {"LowPass114",
         LowPass114,
         0.999583,
         0.0558,
         0.2280,
         0.3375,
         {1.57871e-05, -2.04565e-05, -6.8783e-05},
         0.121908},
        {"LowPass150", LowPass150, 1.052760, 0.0233, 0.1267, 0.1485, {-3.2e-05, -4.5e-05, -2e-06}, 0.055702},
        {"LowPass200", LowPass200, 0.996817, 0.0342, 0.1396, 0.2030, {-6e-05, -0.000135, -8.4e-05}, 0.073541},
        {"LowPass220",
         LowPass220,
         0.996872,
         0.0342,
         0.1882,
         0.2174,
         {-6.9e-05, -0.000135, -1.9e-05},
         0.07742},
        {"LowPass300", LowPass300, 0.999003, 0.0495, 0.2023, 0.3011, {-3e-05, 4.7e-05, 0.000134}, 0.108603},
        {"LowPass400", LowPass400, 0.999688, 0.0639, 0.3536, 0.3972, {8e-06, 4.4e-05, -0.000124}, 0.14329},
        {"LowPass600",
         LowPass600,
         0.998797,
         0.0901,
         0.3289,
         0.3752,
         {-5.4e-05, -0.000424, 0.000969},
         0.193821},
    };
}

} // namespace

// Each table: its length, symmetry, DC gain and leading and centre values, a -3 dB edge within
// 0.0005 of the rate of the stated one, and a response that stays under -20 dB and -40 dB of DC
// from the stated frequencies up to half the rate. The passband never rises more than 3 % above DC.
TEST(FilterTables, MeetTheirFigures) {
    for (const TTableFigures& t : AllTables()) {
        // Names the table in any failure message, since the checks below are the same for each.
        SCOPED_TRACE(t.Name);
        const int32_t n = t.Table.Count;
        const double* h = t.Table.Taps;
        double sum = 0;
        for (int32_t i = 0; i < n; ++i) {
            sum += h[i];
            // Exact equality, not closeness: mirrored taps must be the same double. Response
            // relies on this symmetry.
            EXPECT_EQ(h[i], h[n - 1 - i]) << "tap " << i;
        }
        // The margin is much finer than the six decimals of the stated gain, so a sum that merely
        // rounds to the figure fails.
        EXPECT_NEAR(sum, t.Dc, 5e-9);
        // The margin is relative because the leading taps are tiny: for 4.14112e-06 it is about
        // 4e-12. The absolute value keeps it positive for negative taps.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(h[i], t.First[i], std::fabs(t.First[i]) * 1e-6);
        // For an odd count n / 2 is the exact middle, index 22 of 45. The stated centres are
        // positive, so the margin needs no absolute value.
        EXPECT_NEAR(h[n / 2], t.Centre, t.Centre * 1e-6);

        // The grid step is 0.5 / 20000 = 0.000025 of the rate, twenty times finer than the margin
        // allowed for the -3 dB edge.
        const int steps = 20000;
        double edge3 = -1, peak = 0;
        // Stops at the first grid point where the gain has fallen to 0.7071 of DC. The peak is
        // therefore taken over the passband only, and an edge that is not found stays at -1 and
        // fails the check below.
        for (int k = 0; k <= steps && edge3 < 0; ++k) {
            double f = 0.5 * k / steps, r = Response(h, n, f) / sum;
            peak = std::max(peak, r);
            if (r <= std::sqrt(0.5)) edge3 = f;
        }
        EXPECT_NEAR(edge3, t.Edge3, 0.0005);
        EXPECT_LT(peak, 1.03);
        double worst20 = 0, worst40 = 0;
        for (int k = 0; k <= steps; ++k) {
            // The absolute value matters here: stopband lobes alternate in sign, and a deep
            // negative one would otherwise pass as small.
            double f = 0.5 * k / steps, r = std::fabs(Response(h, n, f) / sum);
            // The worst value over the whole range above the edge is kept, so a lobe that rises
            // again further up is caught too.
            if (f >= t.Edge20) worst20 = std::max(worst20, r);
            if (f >= t.Edge40) worst40 = std::max(worst40, r);
        }
        // As amplitude ratios, -20 dB is 0.1 and -40 dB is 0.01.
        EXPECT_LT(worst20, 0.1);
        EXPECT_LT(worst40, 0.01);
    }
}

TEST(Decimator2, ComputesOnEverySecondInput) {
    // The first input of a pair returns the output held from the pair before, 0 in a fresh object;
    // the second one computes a new output.
    Decimator2 d;
    const double* t = Decimator2Taps;
    EXPECT_EQ(d.Process(1), 0.0);
    // The newest input meets tap 0 and older ones meet the following taps; inputs before the start
    // count as zero.
    double y2 = 2 * t[0] + 1 * t[1];
    EXPECT_DOUBLE_EQ(d.Process(2), y2);
    // The third input opens a new pair, so it still returns y2, although it has already entered
    // the history and appears as 3 * t[1] in the next sum.
    EXPECT_DOUBLE_EQ(d.Process(3), y2);
    EXPECT_DOUBLE_EQ(d.Process(4), 4 * t[0] + 3 * t[1] + 2 * t[2] + 1 * t[3]);
}

TEST(Decimator3, ComputesOnEveryThirdInput) {
    Decimator3 d;
    const double* t = Decimator3Taps;
    // The first two inputs of a triple only store their sample and return the held output; the
    // third computes. The inputs 1 to 6 are distinct, so a wrong tap or a lost sample changes the
    // sums.
    EXPECT_EQ(d.Process(1), 0.0);
    EXPECT_EQ(d.Process(2), 0.0);
    double y3 = 3 * t[0] + 2 * t[1] + 1 * t[2];
    EXPECT_DOUBLE_EQ(d.Process(3), y3);
    EXPECT_DOUBLE_EQ(d.Process(4), y3);
    EXPECT_DOUBLE_EQ(d.Process(5), y3);
    double y6 = 6 * t[0] + 5 * t[1] + 4 * t[2] + 3 * t[3] + 2 * t[4] + 1 * t[5];
    EXPECT_DOUBLE_EQ(d.Process(6), y6);
}

TEST(FirFilter, WithoutTapsOutputsZero) {
    FirFilter f;
    for (double x : {1.0, -5.0, 32767.0})
        EXPECT_EQ(f.Process(x), 0.0);
    // The count alone decides: a valid table pointer with count 0 leaves the filter without taps.
    f.SetTaps(0, LowPass45.Taps);
    EXPECT_EQ(f.Process(3.0), 0.0);
    EXPECT_EQ(f.GetTapCount(), 0);
}

TEST(FirFilter, ConvolvesNewestWithFirstTap) {
    static const double taps[3] = {0.5, 0.25, 0.125}; // not symmetric, to see the direction
    FirFilter f;
    f.SetTaps(3, taps);
    // A unit impulse reads the taps out in order, then gives 0 once it has left the three-sample
    // history. The final 2 gives 2 * 0.5 = 1.0, which shows that nothing of the impulse remains.
    EXPECT_DOUBLE_EQ(f.Process(1), 0.5);
    EXPECT_DOUBLE_EQ(f.Process(0), 0.25);
    EXPECT_DOUBLE_EQ(f.Process(0), 0.125);
    EXPECT_DOUBLE_EQ(f.Process(0), 0.0);
    EXPECT_DOUBLE_EQ(f.Process(2), 1.0);
}

TEST(Decimator2Ex, DoesNothingBeforeSetTaps) {
    Decimator2Ex d;
    EXPECT_FALSE(d.IsReady());
    // Reset must be harmless while no taps are set.
    d.Reset();
    EXPECT_EQ(d.Process(5.0), 0.0);
}

// A constant c held long enough comes out as c times the table's DC gain.
TEST(FilterBlocks, ConstantInputGivesDcGain) {
    const double c = 1000.0;
    Decimator2 d2;
    Decimator3 d3;
    Decimator2Ex dx;
    dx.SetTaps(InputTaps57.Count, InputTaps57.Taps);
    FirFilter fir;
    // LowPass90 has a gain clearly off unity, so the output settles near 1098.724 and a filter
    // that normalised its taps would be noticed.
    fir.SetTaps(LowPass90.Count, LowPass90.Taps);
    double y2 = 0, y3 = 0, yx = 0, yf = 0;
    // 300 inputs fill the histories, so the start-up zeros no longer take part. The last value is
    // compared whether it was computed on that input or held.
    for (int i = 0; i < 300; ++i) {
        y2 = d2.Process(c);
        y3 = d3.Process(c);
        yx = dx.Process(c);
        yf = fir.Process(c);
    }
    // The gain is summed from the taps again, because the figures in AllTables are checked only to
    // 5e-9, which times 1000 is coarser than the 1e-9 allowed here.
    auto dc = [](const double* t, int n) {
        double s = 0;
        for (int i = 0; i < n; ++i)
            s += t[i];
        return s;
    };
    EXPECT_NEAR(y2, c * dc(Decimator2Taps, 45), 1e-9);
    EXPECT_NEAR(y3, c * dc(Decimator3Taps, 27), 1e-9);
    EXPECT_NEAR(yx, c * dc(InputTaps57.Taps, 57), 1e-9);
    EXPECT_NEAR(yf, c * dc(LowPass90.Taps, LowPass90.Count), 1e-9);
}

// A ramp through a symmetric filter comes out delayed by (taps - 1) / 2 inputs; a caller that
// takes one value per pair on its first input sees one more input of delay: output j stands for
// input 2j - 23 with Decimator2 (45 taps) and 2j - 29 with the 57-tap input table.
TEST(FilterBlocks, DecimatorDelay) {
    Decimator2 d2;
    Decimator2Ex dx;
    dx.SetTaps(InputTaps57.Count, InputTaps57.Taps);
    double dc2 = 0, dcx = 0;
    for (int i = 0; i < 45; ++i)
        dc2 += Decimator2Taps[i];
    for (int i = 0; i < 57; ++i)
        dcx += InputTaps57.Taps[i];
    for (int j = 0; j < 200; ++j) {
        // Input number i has the value i. The call with input 2j returns the output computed at
        // input 2j - 1; the 45-tap delay of 22 makes that 2j - 1 - 22 = 2j - 23. With 57 taps the
        // delay is 28, hence 2j - 29.
        double y2 = d2.Process(2.0 * j);
        d2.Process(2.0 * j + 1);
        double yx = dx.Process(2.0 * j);
        dx.Process(2.0 * j + 1);
        // At j = 40 the held output was computed at input 79, and 57 taps reach back to input 23,
        // so both histories hold only the ramp and no start-up zeros.
        if (j >= 40) {
            // Dividing by the gain turns the output back into a position on the ramp.
            EXPECT_NEAR(y2 / dc2, 2.0 * j - 23, 1e-6) << j;
            EXPECT_NEAR(yx / dcx, 2.0 * j - 29, 1e-6) << j;
        }
    }
}

// Reset (SetTaps for the FIR filter) gives the same output as a fresh object.
TEST(FilterBlocks, ResetMatchesFreshObject) {
    const uint32_t seed = 7;
    std::printf("seed %u\n", seed);
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0, 5000);
    std::vector<double> x(500);
    for (double& v : x)
        v = noise(rng);

    Decimator2 a2, b2;
    Decimator3 a3, b3;
    Decimator2Ex ax, bx;
    ax.SetTaps(DetectorTaps.Count, DetectorTaps.Taps);
    bx.SetTaps(DetectorTaps.Count, DetectorTaps.Taps);
    FirFilter af, bf;
    af.SetTaps(LowPass50.Count, LowPass50.Taps);
    bf.SetTaps(LowPass50.Count, LowPass50.Taps);
    // 77 is odd and leaves 2 when divided by 3, so both kinds of decimator stop inside a group.
    // Reset must then clear the position and the held output as well as the history.
    for (int i = 0; i < 77; ++i) {
        a2.Process(x[size_t(i)]);
        a3.Process(x[size_t(i)]);
        ax.Process(x[size_t(i)]);
        af.Process(x[size_t(i)]);
    }
    a2.Reset();
    a3.Reset();
    ax.Reset();
    // Setting the same table again has to clear the history, even though the taps do not change.
    af.SetTaps(LowPass50.Count, LowPass50.Taps);
    // The noise restarts from its first sample, and equality is exact: any leftover of the 77
    // earlier inputs would show.
    for (double v : x) {
        EXPECT_EQ(a2.Process(v), b2.Process(v));
        EXPECT_EQ(a3.Process(v), b3.Process(v));
        EXPECT_EQ(ax.Process(v), bx.Process(v));
        EXPECT_EQ(af.Process(v), bf.Process(v));
    }
}

// The halving filter of the input stage keeps what lies below a quarter of its input rate and
// removes what would alias.
TEST(FilterBlocks, HalvingRemovesAliases) {
    // Peak output for a sine of amplitude 10000 at the given fraction of the input rate, scaled to
    // gain. Each call uses a fresh decimator, and the first 2001 outputs are skipped so that the
    // start-up transient does not count.
    auto gain = [](double fraction) {
        Decimator2 d;
        double peak = 0;
        for (int i = 0; i < 4000; ++i) {
            double y = d.Process(10000 * std::sin(2 * M_PI * fraction * i));
            if (i > 2000) peak = std::max(peak, std::fabs(y));
        }
        return peak / 10000;
    };
    // 0.05 lies in the passband, where the gain is near the table's DC gain of 0.986425. After
    // halving, 0.30 would fold to 0.50 - 0.30 = 0.20 of the input rate, and 0.45 to 0.05, on top
    // of the first tone.
    EXPECT_NEAR(gain(0.05), 0.986, 0.03);
    EXPECT_LT(gain(0.30), 0.01);
    EXPECT_LT(gain(0.45), 0.01);
}

// The block path of the halving filters gives the values the sample-by-sample calls give (up to
// the rounding of the sums), in blocks of any size, and leaves the same state behind.
TEST(FilterBlocks, PairsMatchSampleBySample) {
    const uint32_t seed = 555;
    std::printf("seed %u\n", seed);
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0, 8000);
    std::vector<double> x(12000);
    for (double& v : x)
        v = noise(rng);
    const int32_t blocks[] = {1, 2, 3, 7, 31, 32, 33, 64, 100, 2048};
    // Variants 0 and 2 use DetectorTaps and variant 1 InputTaps57 for the Decimator2Ex; variant 2
    // also starts one sample late. Decimator2 keeps its own table throughout.
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        Decimator2 a2, b2;
        Decimator2Ex ax, bx;
        const TTapTable table = variant == 1 ? InputTaps57 : DetectorTaps;
        ax.SetTaps(table.Count, table.Taps);
        bx.SetTaps(table.Count, table.Taps);
        size_t at = 0;
        if (variant == 2) {
            // Starting inside a pair: the block path falls back to single samples.
            a2.Process(x[0]);
            b2.Process(x[0]);
            ax.Process(x[0]);
            bx.Process(x[0]);
            at = 1;
        }
        std::vector<double> got2, gotx;
        // Leaves room for the largest block, 2048 pairs or 4096 samples. From at = 0 the list of
        // sizes runs through twice and ends at 9284, which leaves 2716 samples for the check of
        // the state.
        for (size_t b = 0; at + 2 * 2048 < x.size(); ++b) {
            int32_t pairs = blocks[b % std::size(blocks)];
            got2.resize(size_t(pairs));
            gotx.resize(size_t(pairs));
            a2.ProcessPairs(x.data() + at, pairs, got2.data());
            ax.ProcessPairs(x.data() + at, pairs, gotx.data());
            for (int32_t k = 0; k < pairs; ++k) {
                // Output k of a block is what Process returns for the first sample of pair k. With
                // aligned pairs that is the value held from the pair before, so element 0 depends
                // on state left by the previous block. The second sample's return value is
                // dropped, but the call must be made to keep b2 in step.
                double e2 = b2.Process(x[at + 2 * size_t(k)]);
                b2.Process(x[at + 2 * size_t(k) + 1]);
                double ex = bx.Process(x[at + 2 * size_t(k)]);
                bx.Process(x[at + 2 * size_t(k) + 1]);
                // The margin grows with the value, and the added 1 keeps it usable near zero.
                ASSERT_NEAR(got2[size_t(k)], e2, 1e-9 * (1 + std::fabs(e2))) << at << " " << k;
                ASSERT_NEAR(gotx[size_t(k)], ex, 1e-9 * (1 + std::fabs(ex))) << at << " " << k;
            }
            at += 2 * size_t(pairs);
        }
        // The same state afterwards, sample by sample.
        for (size_t i = at; i < x.size(); ++i) {
            // A wrong history or pair position left by the block calls would show up here, where
            // both objects run through the same single-sample call.
            ASSERT_NEAR(a2.Process(x[i]), b2.Process(x[i]), 1e-6);
            ASSERT_NEAR(ax.Process(x[i]), bx.Process(x[i]), 1e-6);
        }
    }
}

// The exact block paths (the halving filters' ProcessPairsExact, the division by three's
// ProcessTriples and the FIR filter's ProcessBlock) give to the last bit what the sample-by-sample
// calls give: the same products added in the same order. Blocks of any size, starting anywhere in
// a pair or triple, tap counts on both sides of the kernel's blocks of 8 and 16 and beyond its
// four-lane table, the FIR filter in place.
TEST(FilterBlocks, ExactBlockPathsMatchSampleBySample) {
    // The body runs once per kernel level and seeds its generator afresh, so each level sees the
    // same samples and taps. The level itself is not needed, as both filters of a pair run under
    // the same one.
    Testsupport::ForEachKernelLevel([](Filters::TKernelLevel) {
        const uint32_t seed = 8128;
        std::printf("seed %u\n", seed);
        std::mt19937 rng(seed);
        std::normal_distribution<double> noise(0, 8000);
        std::vector<double> x(6000);
        for (double& v : x)
            v = noise(rng);
        const int32_t blocks[] = {1, 2, 3, 4, 5, 7, 8, 31, 32, 33, 100, 517};

        // Decimator2 and Decimator2Ex (the detector's two tables, the input table, and an even tap count,
        // whose history splits the other way).
        std::vector<double> evenTaps(48);
        // Random taps are not symmetric, so a reversed tap order shows here, which the symmetric
        // tables would hide.
        for (double& t : evenTaps)
            t = noise(rng) / 8000;
        for (int32_t skew = 0; skew < 2; ++skew) {
            for (const TTapTable& table :
                 {DetectorTaps, DetectorTaps919, InputTaps57, TTapTable{48, evenTaps.data()}}) {
                SCOPED_TRACE(std::to_string(table.Count) + " taps, skew " + std::to_string(skew));
                Decimator2 a2, b2;
                Decimator2Ex ax, bx;
                ax.SetTaps(table.Count, table.Taps);
                bx.SetTaps(table.Count, table.Taps);
                size_t at = 0;
                // Feeds both filters the same single samples first; with skew 1 the blocks then
                // begin on the second sample of a pair.
                for (; at < size_t(skew); ++at) {
                    ASSERT_EQ(a2.Process(x[at]), b2.Process(x[at]));
                    ASSERT_EQ(ax.Process(x[at]), bx.Process(x[at]));
                }
                std::vector<double> got2, gotx;
                for (size_t b = 0; at + 2 * 517 < x.size(); ++b) {
                    const int32_t pairs = blocks[b % std::size(blocks)];
                    got2.resize(size_t(pairs));
                    gotx.resize(size_t(pairs));
                    a2.ProcessPairsExact(x.data() + at, pairs, got2.data());
                    ax.ProcessPairsExact(x.data() + at, pairs, gotx.data());
                    // The reference advances at by 2 for each pair, so after the loop it stands at
                    // the start of the next block.
                    for (int32_t k = 0; k < pairs; ++k, at += 2) {
                        ASSERT_EQ(got2[size_t(k)], b2.Process(x[at])) << at;
                        b2.Process(x[at + 1]);
                        ASSERT_EQ(gotx[size_t(k)], bx.Process(x[at])) << at;
                        bx.Process(x[at + 1]);
                    }
                }
                // The rest, too short for a guaranteed largest block, checks that the block path
                // left the same state.
                for (; at < x.size(); ++at) {
                    ASSERT_EQ(a2.Process(x[at]), b2.Process(x[at])) << at;
                    ASSERT_EQ(ax.Process(x[at]), bx.Process(x[at])) << at;
                }
            }
        }

        // Decimator3, starting at each place of a triple.
        for (int32_t skew = 0; skew < 3; ++skew) {
            SCOPED_TRACE("Decimator3, skew " + std::to_string(skew));
            Decimator3 a, b;
            size_t at = 0;
            for (; at < size_t(skew); ++at)
                ASSERT_EQ(a.Process(x[at]), b.Process(x[at]));
            std::vector<double> got;
            for (size_t k = 0; at + 3 * 517 < x.size(); ++k) {
                const int32_t triples = blocks[k % std::size(blocks)];
                got.resize(size_t(triples));
                a.ProcessTriples(x.data() + at, triples, got.data());
                // A block's output is what the third call of each group returns, unlike the pair
                // paths, which give the first call's. With skew 0 that call has just computed the
                // value; with skew 1 or 2 it returns the one computed earlier in the group.
                for (int32_t j = 0; j < triples; ++j, at += 3) {
                    b.Process(x[at]);
                    b.Process(x[at + 1]);
                    ASSERT_EQ(got[size_t(j)], b.Process(x[at + 2])) << at;
                }
            }
            for (; at < x.size(); ++at)
                ASSERT_EQ(a.Process(x[at]), b.Process(x[at])) << at;
        }

        // FirFilter over tap counts around the kernel's blocks, in place every other block.
        std::vector<double> taps(300);
        for (double& t : taps)
            t = noise(rng) / 8000;
        // Each count uses the first n of the same 300 random taps.
        for (int32_t n : {1, 3, 7, 8, 9, 15, 16, 17, 23, 24, 25, 43, 55, 80, 256, 257, 300}) {
            SCOPED_TRACE(std::to_string(n) + " taps");
            FirFilter a, b;
            a.SetTaps(n, taps.data());
            b.SetTaps(n, taps.data());
            size_t at = 0;
            std::vector<double> got;
            for (size_t k = 0; at + 517 < x.size(); ++k) {
                const int32_t count = blocks[k % std::size(blocks)];
                // Loads the inputs into got for the in-place call; in the other case they are
                // simply overwritten.
                got.assign(x.begin() + long(at), x.begin() + long(at) + count);
                // In place, each input must be taken into account before an output replaces it.
                // The list has twelve sizes, so a size keeps its parity from round to round: 2, 4,
                // 7, 31, 33 and 517 run in place. The reference reads x, which stays unchanged.
                if (k % 2)
                    a.ProcessBlock(got.data(), count, got.data());
                else
                    a.ProcessBlock(x.data() + at, count, got.data());
                for (int32_t j = 0; j < count; ++j, ++at)
                    ASSERT_EQ(got[size_t(j)], b.Process(x[at])) << at;
            }
            for (; at < x.size(); ++at)
                ASSERT_EQ(a.Process(x[at]), b.Process(x[at])) << at;
        }

        // Without taps the block path outputs zeros too.
        FirFilter none;
        // Filled with ones, so the zeros must really be written.
        std::vector<double> out(5, 1.0);
        none.ProcessBlock(x.data(), 5, out.data());
        for (double v : out)
            EXPECT_EQ(v, 0.0);
    });
}

// RoundHalfUp is floor(x + 0.5) for every value, halves upward, out-of-range values as they are.
TEST(FilterBlocks, RoundHalfUpIsFloorOfXPlusHalf) {
    // Halves go upward on both sides of zero: -1.5 gives floor(-1.0) = -1 and -2.5 gives -2. At
    // 1e15 a double still resolves 0.125, so the added 0.5 is a real fraction there; the largest
    // cases are already whole numbers.
    const double cases[] = {0.0,      -0.0,       0.5,         -0.5,   1.5,     -1.5,    2.5,     -2.5,
                            0.49999,  -0.49999,   -0.50001,    0.7,    -0.7,    32767.4, 32767.5, -32768.5,
                            -32768.6, 1e15 + 0.5, -1e15 - 0.5, 3.9e18, -3.9e18, 5e18,    -5e18,   1e300};
    for (double x : cases)
        EXPECT_EQ(Filters::RoundHalfUp(x), std::floor(x + 0.5)) << x;
    EXPECT_TRUE(std::isinf(Filters::RoundHalfUp(HUGE_VAL)));
    // NaN is unequal even to itself, so it needs isnan instead of a comparison.
    EXPECT_TRUE(std::isnan(Filters::RoundHalfUp(NAN)));
    const uint32_t seed = 31;
    std::printf("seed %u\n", seed);
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0, 20000);
    for (int i = 0; i < 100000; ++i) {
        const double x = noise(rng);
        ASSERT_EQ(Filters::RoundHalfUp(x), std::floor(x + 0.5)) << x;
    }
}

// RoundToSample rounds as RoundHalfUp does and saturates beyond the 16-bit range instead of wrapping.
TEST(FilterBlocks, RoundToSampleSaturates) {
    // 32767.5 rounds to 32768 and is held at 32767. -32768.5 rounds up to -32768 and still fits,
    // while -32768.6 rounds to -32769 and has to be clipped.
    const std::pair<double, int16_t> cases[] = {{0.0, 0},         {1.5, 2},           {-1.5, -1},
                                                {-2.5, -2},       {32767.4, 32767},   {32767.5, 32767},
                                                {40000.0, 32767}, {-32768.5, -32768}, {-32768.6, -32768},
                                                {-1e9, -32768},   {HUGE_VAL, 32767},  {-HUGE_VAL, -32768}};
    for (auto [x, v] : cases)
        EXPECT_EQ(Filters::RoundToSample(x), v) << x;
}

// The three builds of the kernels give the same bits: every kernel on every build the processor
// has, against the baseline, over tap counts and lengths on both sides of the lanes' blocks.
TEST(FilterBlocks, KernelBuildsGiveTheSameBits) {
    const uint32_t seed = 31337;
    std::printf("seed %u\n", seed);
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0, 8000);
    std::vector<double> x(4096), taps(130);
    for (double& v : x)
        v = noise(rng);
    for (double& v : taps)
        v = noise(rng) / 30000.0;
    // Results are appended in a fixed order, so two runs can be compared as whole vectors, one per
    // kernel.
    struct TOutputs {
        std::vector<double> Convolve, Pairs, Windows, Deinterleaved;
    };
    // Reads x and taps without changing them, so two runs differ only in the kernel level active
    // at the time.
    auto run = [&] {
        TOutputs o;
        for (int32_t n : {1, 7, 8, 15, 16, 17, 31, 33, 45, 57, 64, 100, 129}) {
            o.Convolve.push_back(Filters::Convolve(x.data() + n, taps.data(), n));
            for (int32_t count : {1, 3, 8, 13, 64, 301}) {
                std::vector<double> out(static_cast<size_t>(count));
                Filters::ConvolvePairs(x.data(), x.data() + 1000, taps.data(), n, count, out.data());
                o.Pairs.insert(o.Pairs.end(), out.begin(), out.end());
                for (int32_t stride : {1, 2, 3}) {
                    // Three starting points in the same noise, 1400 samples apart, shared by the
                    // strides 1 to 3.
                    const double* phases[3] = {x.data(), x.data() + 1400, x.data() + 2800};
                    Filters::ConvolveWindows(phases, stride, taps.data(), n, count, out.data());
                    o.Windows.insert(o.Windows.end(), out.begin(), out.end());
                }
            }
        }
        for (int32_t pairs : {1, 2, 5, 8, 17, 1000}) {
            std::vector<double> a(static_cast<size_t>(pairs)), b(static_cast<size_t>(pairs));
            // The source starts 3 doubles into x rather than at its beginning; 1000 pairs read up
            // to index 2002, well inside the 4096 samples.
            Filters::Deinterleave(x.data() + 3, pairs, a.data(), b.data());
            o.Deinterleaved.insert(o.Deinterleaved.end(), a.begin(), a.end());
            o.Deinterleaved.insert(o.Deinterleaved.end(), b.begin(), b.end());
        }
        return o;
    };
    TOutputs baseline;
    Testsupport::ForEachKernelLevel([&](Filters::TKernelLevel level) {
        TOutputs o = run();
        // The baseline level has to come first: a level visited before it would be compared with
        // empty vectors and fail.
        if (level == Filters::klBaseline) {
            baseline = o;
            return;
        }
        // Compared as bits: equal doubles, not merely close ones.
        auto bits = [](const std::vector<double>& v) {
            // As integers, 0.0 and -0.0 differ and identical NaNs match, which comparing doubles
            // would get the other way round. memcpy copies the representation without breaking the
            // aliasing rules.
            std::vector<uint64_t> b(v.size());
            std::memcpy(b.data(), v.data(), v.size() * sizeof(double));
            return b;
        };
        EXPECT_EQ(bits(o.Convolve), bits(baseline.Convolve));
        EXPECT_EQ(bits(o.Pairs), bits(baseline.Pairs));
        EXPECT_EQ(bits(o.Windows), bits(baseline.Windows));
        EXPECT_EQ(bits(o.Deinterleaved), bits(baseline.Deinterleaved));
    });
}

} // namespace filters_test
