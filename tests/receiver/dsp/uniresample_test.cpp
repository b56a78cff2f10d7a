#include "receiver/dsp/uniresample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace uniresample_test {

namespace {

struct TCollector {
    std::vector<double> Out;
    TResampleCallback Callback() {
        return [this](double x) { Out.push_back(x); };
    }
};

} // namespace

TEST(UniResample, EqualRatesPassEverySampleAtOnce) {
    TUniResample r;
    TCollector c;
    ASSERT_EQ(r.Init(11025, 11025, c.Callback()), 0);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(r.Push(i * 3.5 - 100), 1);
        ASSERT_EQ(c.Out.size(), size_t(i + 1));
        EXPECT_EQ(c.Out.back(), i * 3.5 - 100);
    }
}

// A ramp sampled at 12000 per second and read at 11025: 11025 outputs per 12000 inputs, each the
// straight-line value between its two neighbouring inputs (so, on a ramp, exact). The 11025th
// output instant is the instant of the 12000th input; it comes out with the next input.
TEST(UniResample, DownsamplesByInterpolation) {
    TUniResample r;
    TCollector c;
    ASSERT_EQ(r.Init(12000, 11025, c.Callback()), 0);
    for (int i = 1; i <= 12001; ++i)
        r.Push(i);
    ASSERT_EQ(c.Out.size(), size_t(11025));
    for (size_t k = 0; k < c.Out.size(); ++k)
        EXPECT_NEAR(c.Out[k], (k + 1) * 12000.0 / 11025.0, 1e-9) << k;
}

TEST(UniResample, FirstPushInterpolatesFromZero) {
    TUniResample r;
    TCollector c;
    ASSERT_EQ(r.Init(8000, 11025, c.Callback()), 0);
    EXPECT_EQ(r.Push(1000), 0);
    ASSERT_EQ(c.Out.size(), size_t(1));
    EXPECT_NEAR(c.Out[0], 1000 * 8000.0 / 11025.0, 1e-9);
}

TEST(UniResample, WithoutCallbackPushDoesNothing) {
    TUniResample r;
    EXPECT_EQ(r.Push(5), -1);
    EXPECT_EQ(r.Init(11025, 11025, nullptr), 0);
    EXPECT_EQ(r.Push(5), -1);
}

// Over a long run with a clock correction the count of outputs is exactly the count of output
// instants that the inputs cover: floor(inputs * out / in).
TEST(UniResample, ExactOutputCountOverALongRun) {
    struct TCase {
        double In, Out;
    };
    for (TCase t : {TCase{11031.37, 11025}, TCase{11019.5, 11025}, TCase{12000.25, 11025},
                    TCase{11025.0 * 48000 / 47993.1 / 1.0, 11025}}) {
        TUniResample r;
        size_t count = 0;
        ASSERT_EQ(r.Init(t.In, t.Out, [&count](double) { ++count; }), 0);
        const int64_t inputs = 10'000'000;
        for (int64_t i = 0; i < inputs; ++i)
            r.Push(0.0);
        EXPECT_EQ(count, size_t(std::floor(inputs * t.Out / t.In))) << t.In;
    }
}

// A rate below 1000 Hz, zero, negative or not a number is refused and the converter keeps its
// previous rates, state and callback; every lower rate of a file is taken.
TEST(UniResample, RefusesRatesBelowTheMinimum) {
    TUniResample r;
    TCollector c;
    ASSERT_EQ(r.Init(11025, 11025, c.Callback()), 0);
    const double bad[] = {0.0,
                          -11025.0,
                          1.0,
                          999.0,
                          std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity()};
    for (double rate : bad) {
        TCollector other;
        EXPECT_EQ(r.Init(rate, 11025, other.Callback()), -1) << rate;
        EXPECT_EQ(r.Init(11025, rate, other.Callback()), -1) << rate;
        EXPECT_EQ(r.GetInRate(), 11025.0);
        EXPECT_EQ(r.GetOutRate(), 11025.0);
        EXPECT_EQ(r.Push(1.0), 1);
        EXPECT_TRUE(other.Out.empty());
    }
    EXPECT_EQ(c.Out.size(), std::size(bad));
    for (double rate : {1000.0, 4000.0 * 0.99, 5512.0, 6000.0, 7350.0, 7900.0, 7920.0})
        EXPECT_EQ(r.Init(rate, 11025, c.Callback()), 0) << rate;
}

TEST(UniResample, InitRestartsTheInterpolation) {
    TUniResample a, b;
    TCollector ca, cb;
    a.Init(9000, 11025, ca.Callback());
    for (int i = 0; i < 333; ++i)
        a.Push(i * 7.0);
    ca.Out.clear();
    a.Init(9000, 11025, ca.Callback());
    b.Init(9000, 11025, cb.Callback());
    for (int i = 0; i < 1000; ++i) {
        a.Push(std::sin(i * 0.1) * 1000);
        b.Push(std::sin(i * 0.1) * 1000);
    }
    EXPECT_EQ(ca.Out, cb.Out);
}

} // namespace uniresample_test
