// How well SAME headers survive noise: the share of header bursts read exactly and of alerts that
// open a message, at SNRs in 2500 Hz around the threshold, printed as a table (seeds printed with
// it).
#include "tests/receiver/decoders/same_support.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace same_sensitivity_test {

using namespace Sametest;

namespace {

struct TScore {
    double Bursts = 0;
    double Alerts = 0;
};

// Trials alerts of three header bursts each (seeds From, From + 1, ...) in noise at SnrDb.
TScore HeaderSuccess(double SnrDb, int32_t Trials, uint32_t From) {
    int32_t bursts = 0, alerts = 0;
    for (int32_t i = 0; i < Trials; ++i) {
        TTransmission t;
        t.Silence(0.5);
        t.ThreeBursts(Header);
        t.AddNoise(SnrDb, From + uint32_t(i));
        TSameRig rig;
        rig.Run(t.ToSamples());
        bursts += Count(rig.Host.Text, std::string("\r\n") + Header);
        if (rig.Host.Stamps > 0) ++alerts;
    }
    return {double(bursts) / (3 * Trials), double(alerts) / Trials};
}

} // namespace

TEST(SameSensitivity, HeaderSuccessInNoise) {
    const int32_t trials = 40;
    const uint32_t from = 7000;
    struct {
        double SnrDb;
        double BurstsAtLeast;
    } rows[] = {{0, 0.0}, {3, 0.15}, {4.5, 0.0}, {6, 0.9}, {8, 0.95}, {10, 0.95}};
    std::printf("SAME header success, %d alerts of 3 bursts per row, seeds %u..%u, SNR in 2500 Hz\n", trials,
                from, from + trials - 1);
    std::printf("  SNR dB  bursts read exactly  alerts opened\n");
    for (auto r : rows) {
        TScore s = HeaderSuccess(r.SnrDb, trials, from);
        std::printf("  %+5.1f   %5.1f %%              %5.1f %%\n", r.SnrDb, 100 * s.Bursts, 100 * s.Alerts);
        EXPECT_GE(s.Bursts, r.BurstsAtLeast) << r.SnrDb << " dB";
    }
}

} // namespace same_sensitivity_test
