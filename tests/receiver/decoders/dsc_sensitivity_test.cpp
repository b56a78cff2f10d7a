// How well DSC calls survive noise: the share of calls whose report comes out exactly, at SNRs in
// 2500 Hz around the threshold, printed as a table (seeds printed with it).
#include "tests/receiver/decoders/dsc_support.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace dsc_sensitivity_test {

using namespace Dsctest;

namespace {

const TCall Calls[] = {
    {112, {21, 12, 34, 56, 70, 101, 15, 12, 30, 3, 45, 12, 34, 109}, EosPlain},
    {116, {110, 23, 5, 67, 89, 10, 100, 126, 8, 41, 45, 90, 0, 16}, EosAckRq},
    {120, {33, 4, 55, 67, 80, 100, 21, 12, 34, 56, 70, 109, 126, 30, 0, 16, 80, 1, 23}, EosAckBq},
};

// The share of Trials calls (the three formats in turn, seeds From, From + 1, ...) whose report is
// exactly that of the clean call.
double CallSuccess(const TDscMode& Mode, double SnrDb, int32_t Trials, uint32_t From) {
    AnsiString reports[3];
    for (int32_t c = 0; c < 3; ++c) {
        TDscRig clean(Mode);
        clean.Run(Keyed(Mode, CallSlots(Calls[c])));
        if (clean.Host.Messages.size() == 1) reports[c] = clean.Host.Messages[0];
    }
    int32_t good = 0;
    for (int32_t i = 0; i < Trials; ++i) {
        TKeying k;
        k.SnrDb = SnrDb;
        k.Seed = From + uint32_t(i);
        TDscRig rig(Mode);
        rig.Run(Keyed(Mode, CallSlots(Calls[i % 3]), k));
        if (rig.Host.Messages.size() == 1 && rig.Host.Messages[0] == reports[i % 3]) ++good;
    }
    return double(good) / Trials;
}

} // namespace

TEST(DscSensitivity, CallSuccessInNoise) {
    const int32_t trials = 60;
    const uint32_t from = 4000;
    struct {
        const TDscMode* Mode;
        double SnrDb;
        double AtLeast;
    } rows[] = {
        {&DscHf, 0, 0.9},  {&DscHf, -3, 0.8}, {&DscHf, -6, 0.0}, {&DscHf, -9, 0.0},
        {&DscVhf, 6, 0.9}, {&DscVhf, 3, 0.0}, {&DscVhf, 0, 0.0},
    };
    std::printf("DSC call success, %d calls per row, seeds %u..%u, SNR in 2500 Hz\n", trials, from,
                from + trials - 1);
    std::printf("  mode  SNR dB  calls decoded exactly\n");
    for (auto r : rows) {
        double s = CallSuccess(*r.Mode, r.SnrDb, trials, from);
        std::printf("  %-4s  %+5.1f   %5.1f %%\n", r.Mode->Name, r.SnrDb, 100 * s);
        EXPECT_GE(s, r.AtLeast) << r.Mode->Name << " " << r.SnrDb << " dB";
    }
}

} // namespace dsc_sensitivity_test
