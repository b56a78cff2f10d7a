// Character error rate of the RTTY decoder below 0 dB SNR (white noise in 2500 Hz), printed as a
// table per speed: one row per shift, one column per SNR. A character is one Baudot frame; errors
// are the edit distance between the codes sent and the codes received.
#include "tests/receiver/decoders/rtty_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace rtty_noise_test {

using namespace Rttytest;
using namespace Signalgen;

namespace {

class RttyNoise : public testing::TestWithParam<int32_t> {};

TEST_P(RttyNoise, CharacterErrorRateTable) {
    const int32_t baud = GetParam();
    const std::vector<int32_t> codes = TextToBaudot(TestText(400, 21));
    const double snrs[] = {0.0, -3.0, -6.0, -9.0, -12.0};
    const int32_t shifts[] = {85, 170, 450, 850, 1000};
    std::string table = "RTTY " + (baud == 45 ? std::string("45.45") : std::to_string(baud)) +
                        " Bd, character error rate (%) by SNR in 2500 Hz, " + std::to_string(codes.size()) +
                        " characters per cell, seed 500 + shift + SNR:\n   shift |";
    for (double snr : snrs) {
        char cell[16];
        std::snprintf(cell, sizeof(cell), " %6.0f dB", snr);
        table += cell;
    }
    table += "\n";
    for (int32_t shift : shifts) {
        char cell[64];
        std::snprintf(cell, sizeof(cell), "%5d Hz |", shift);
        table += cell;
        double rate[5];
        for (size_t i = 0; i < 5; ++i) {
            TRttyCase c;
            c.Baud = baud;
            c.ShiftHz = shift;
            c.SnrDb = snrs[i];
            c.Seed = uint32_t(500 + shift + int32_t(snrs[i]));
            rate[i] = 100.0 * EditDistance(codes, RunRtty(c, codes)) / double(codes.size());
            std::snprintf(cell, sizeof(cell), " %9.2f", rate[i]);
            table += cell;
        }
        table += "\n";
        // Sanity bounds around the table: nearly clean at 0 dB, readable at -3 dB, and worse in
        // more noise.
        EXPECT_LE(rate[0], 0.5) << shift << " Hz";
        EXPECT_LE(rate[1], 10.0) << shift << " Hz";
        EXPECT_GT(rate[4], rate[1]) << shift << " Hz";
    }
    std::printf("%s", table.c_str());
}

INSTANTIATE_TEST_SUITE_P(Speeds, RttyNoise, testing::Values(45, 50, 75, 100),
                         [](const testing::TestParamInfo<int32_t>& info) {
                             return "Baud" + std::to_string(info.param);
                         });

} // namespace
} // namespace rtty_noise_test
