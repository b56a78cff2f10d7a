#include "receiver/decoders/rttydecoder.h"
#include "tests/receiver/decoders/rtty_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace rtty_decoder_test {

using namespace Rttytest;
using namespace Signalgen;

namespace {

// ---- The decoder's state and set-up ----

struct RttyDecoderState : testing::Test {
    void SetUp() override { Chain->SetHost(&Host); }
    TRecordingHost Host;
    std::unique_ptr<TRxChain> Chain = std::make_unique<TRxChain>();
    TRttyDecoder& D = Chain->RttyDecoder;
};

TEST_F(RttyDecoderState, CreatedStoppedAndStartRunsAt4545BaudOnTheStartTuning) {
    EXPECT_EQ(D.Running, 0);
    EXPECT_EQ(D.OscCount, 0);
    EXPECT_EQ(D.SquelchOpen, 0);
    EXPECT_EQ(D.Bits, 5);
    // Stopped, it takes no sample.
    const int32_t osc = Chain->OscIndex;
    for (int i = 0; i < 1000; ++i)
        D.Process(int16_t(i * 37));
    EXPECT_EQ(D.RingIndex, 0);
    EXPECT_EQ(Chain->OscIndex, osc);

    D.Start();
    EXPECT_EQ(D.Running, 1);
    EXPECT_EQ(D.Baud, 45);
    EXPECT_NEAR(D.SamplesPerBit, 242.5742574, 1e-6);
    EXPECT_NEAR(D.SubStep, 11.0261026, 1e-6);
    EXPECT_EQ(D.Detector.IncLow, 6286);
    EXPECT_EQ(D.Detector.IncHigh, 6791);
    EXPECT_EQ(D.Detector.RateMode, 919);
    EXPECT_EQ(D.Detector.Final[0].GetTapCount(), 80);
}

TEST_F(RttyDecoderState, SetBaudTakesTheLadderRowAndClearsTheRingToSteadyMark) {
    struct TRow {
        int32_t Baud;
        double SamplesPerBit;
        int32_t FinalTaps;
    };
    const TRow rows[] = {{45, 11025 / 45.45, 80}, {50, 220.5, 72}, {75, 147.0, 72}, {100, 110.25, 43}};
    D.Start();
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Baud);
        // Some history first, so that the reset shows.
        D.SquelchOpen = 1;
        for (int i = 0; i < 5000; ++i)
            D.Process(int16_t(8000 * std::sin(i * 0.9)));
        D.SetBaud(row.Baud);
        EXPECT_EQ(D.Baud, row.Baud);
        EXPECT_DOUBLE_EQ(D.SamplesPerBit, row.SamplesPerBit);
        EXPECT_DOUBLE_EQ(D.SubStep, row.SamplesPerBit / 22);
        EXPECT_EQ(D.Detector.RateMode, 919);
        EXPECT_EQ(D.Detector.Final[0].GetTapCount(), row.FinalTaps);
        EXPECT_EQ(D.RingIndex, 0);
        EXPECT_EQ(D.Skipping, 0);
        EXPECT_EQ(D.SkipCount, 0);
        EXPECT_EQ(D.SubPhase, 0.0);
        EXPECT_EQ(D.Soft, 0.0);
        EXPECT_EQ(D.OscCount, 0);
        for (float v : D.Ring)
            ASSERT_EQ(v, 0.01f);
    }
}

TEST_F(RttyDecoderState, PushesTwentyTwoValuesPerBitAndOneOscillogramValuePer61Samples) {
    D.Start();
    D.SetBaud(50);
    D.SquelchOpen = 1;
    const int32_t osc = Chain->OscIndex;
    // 36 oscillogram values, and very nearly 10 bits at 50 Bd (2205 samples).
    for (int i = 0; i < 36 * 61; ++i)
        D.Process(int16_t(6000 * std::sin(i * 2 * M_PI * 1000 / 11025)));
    EXPECT_EQ(Chain->OscIndex, osc + 36);
    EXPECT_EQ(D.OscCount, 0);
    EXPECT_EQ(Chain->OscBuffer[Chain->OscIndex], D.Soft * 9.5367431640625e-10);
    EXPECT_EQ(Chain->OscChanged, 1);
    EXPECT_NEAR(D.RingIndex, 36 * 61 / D.SubStep, 1.0);
}

TEST_F(RttyDecoderState, BitsStayInsideTheSearchWindowAndANonsenseSpeedPushesNothing) {
    for (auto [given, kept] : {std::pair{5, 5}, {8, 8}, {10, 10}, {11, 10}, {0, 1}, {-3, 1}}) {
        D.SetBits(given);
        EXPECT_EQ(D.Bits, kept) << given;
    }
    D.SetBits(5);
    D.Start();
    D.SquelchOpen = 1;
    for (int32_t baud : {0, -50}) {
        D.SetBaud(baud);
        for (int i = 0; i < 3000; ++i)
            D.Process(int16_t(i));
        EXPECT_EQ(D.RingIndex, 0) << baud;
    }
}

// ---- The character search on the ring ----

// Ideal soft values pushed straight into the ring: +1 mark, -1 space.
struct RttyRing : testing::Test {
    void SetUp() override {
        Chain->SetHost(&Host);
        D.Start();
        D.SetBaud(50);
    }
    void Bits(int32_t bit, int32_t values) {
        for (int32_t i = 0; i < values; ++i)
            D.Push(bit ? 1.0f : -1.0f);
    }
    void Idle(int32_t bits) { Bits(1, 22 * bits); }
    // A start bit of startValues ring values, five data bits, one stop bit of the given level.
    void Char(uint32_t code, int32_t startValues = 22, int32_t stopBit = 1) {
        Bits(0, startValues);
        for (int32_t k = 0; k < 5; ++k)
            Bits(int32_t((code >> k) & 1), 22);
        Bits(stopBit, 22);
    }

    TRecordingHost Host;
    std::unique_ptr<TRxChain> Chain = std::make_unique<TRxChain>();
    TRttyDecoder& D = Chain->RttyDecoder;
};

TEST_F(RttyRing, FirstBitReceivedIsTheLeastSignificant) {
    const std::vector<int32_t> codes = {1, 16, 3, 24, 0, 31, 21, 10};
    Idle(2);
    for (int32_t c : codes)
        Char(uint32_t(c)); // one stop bit: each start bit follows the stop bit at once
    Idle(14);
    EXPECT_EQ(Host.BaudotCodes, codes);
}

TEST_F(RttyRing, ThreeValidNeighbouringPositionsMakeACharacterTwoDoNot) {
    struct TCase {
        int32_t StartValues;
        std::vector<int32_t> Expected;
    };
    const TCase cases[] = {{3, {31}}, {2, {}}, {1, {}}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.StartValues);
        D.SetBaud(50);
        Host.Clear();
        Idle(2);
        // A short space, then mark: with the data bits read one bit on, all marks.
        Bits(0, c.StartValues);
        Idle(20);
        EXPECT_EQ(Host.BaudotCodes, c.Expected);
    }
}

TEST_F(RttyRing, AStopBitThatReadsSpaceYieldsNothing) {
    Idle(2);
    Char(0, 22, 0);
    Idle(20);
    EXPECT_TRUE(Host.BaudotCodes.empty());
    // The same character with a mark stop bit is found.
    Char(0, 22, 1);
    Idle(20);
    EXPECT_EQ(Host.BaudotCodes, std::vector<int32_t>{0});
}

TEST_F(RttyRing, SearchPausesUntilTheStopBitOfTheFoundCharacter) {
    Idle(2);
    Char(17);
    // Found once the window start reaches the first position before the start bit.
    int32_t pushes = 0;
    while (Host.BaudotCodes.empty() && pushes < 22 * 20) {
        D.Push(1.0f);
        ++pushes;
    }
    ASSERT_EQ(Host.BaudotCodes, std::vector<int32_t>{17});
    EXPECT_EQ(D.Skipping, 1);
    EXPECT_EQ(D.SkipCount, 22 * 5 + 44);
    // The search resumes with the 154th push after the one that found it.
    for (int32_t i = 0; i < 22 * 5 + 43; ++i)
        D.Push(1.0f);
    EXPECT_EQ(D.Skipping, 0);
}

// ---- End to end through the block step ----

// Every speed and shift, tuned and 5 Hz off, clean and with noise of +3 and 0 dB in 2500 Hz. Every
// case decodes without a character error, except that at exactly 0 dB 100 Bd (14 dB per bit) makes
// a rare bit error: about one character in 10000 over many seeds.
class RttySpeeds : public testing::TestWithParam<int32_t> {};

TEST_P(RttySpeeds, DecodeEveryShiftWithoutErrorsDownTo0Db) {
    const int32_t baud = GetParam();
    const std::vector<int32_t> codes = TextToBaudot(TestText(200, 5));
    int32_t cases = 0;
    int32_t rareErrors = 0, rareCodes = 0;
    for (int32_t shift : {85, 170, 450, 850, 1000})
        for (double offset : {-5.0, 0.0, 5.0})
            for (double snr : {TRttyCase::NoNoise, 3.0, 0.0}) {
                TRttyCase c;
                c.Baud = baud;
                c.ShiftHz = shift;
                c.OffsetHz = offset;
                c.SnrDb = snr;
                c.Seed = uint32_t(1000 * baud + shift + 7 * cases++);
                std::vector<int32_t> rx = RunRtty(c, codes);
                const int32_t errors = EditDistance(codes, rx);
                const bool rareErrorsAllowed = snr <= 0.0 && baud >= 100;
                if (rareErrorsAllowed) {
                    rareErrors += errors;
                    rareCodes += int32_t(codes.size());
                }
                EXPECT_LE(errors, rareErrorsAllowed ? 1 : 0)
                    << baud << " Bd, " << shift << " Hz shift, offset " << offset << " Hz, SNR " << snr
                    << " dB, seed " << c.Seed << ":\n"
                    << BaudotToText(rx);
            }
    std::printf("RTTY %d Bd: %d cases of %zu codes (seed 1000 x baud + shift + 7 x case number)", baud, cases,
                codes.size());
    if (rareCodes) std::printf("; at 0 dB %d character errors in %d", rareErrors, rareCodes);
    std::printf("\n");
    EXPECT_LE(rareErrors * 1000, rareCodes);
}

INSTANTIATE_TEST_SUITE_P(Bauds, RttySpeeds, testing::Values(45, 50, 75, 100),
                         [](const testing::TestParamInfo<int32_t>& info) {
                             return "Baud" + std::to_string(info.param);
                         });

TEST(RttyEndToEnd, StopBitsFromOneToTwo) {
    const std::vector<int32_t> codes = TextToBaudot(TestText(150, 9));
    for (double stop : {1.0, 1.5, 2.0})
        for (int32_t baud : {45, 100}) {
            TRttyCase c;
            c.Baud = baud;
            c.StopBits = stop;
            c.SnrDb = 6.0;
            c.Seed = 77;
            EXPECT_EQ(RunRtty(c, codes), codes) << stop << " stop bits, " << baud << " Bd, seed 77";
        }
}

TEST(RttyEndToEnd, FollowsASlowDrift) {
    // 50 Bd, 170 Hz: the tones wander from 6 Hz below the tuning to about 6 Hz above it.
    const std::vector<int32_t> codes = TextToBaudot(TestText(300, 3));
    TRttyCase c;
    c.Baud = 50;
    c.ShiftHz = 170;
    c.OffsetHz = -6.0;
    const double seconds = double(KeyedSamples(c, 0, 0, codes).size()) / WorkRate;
    c.DriftHzPerSecond = 12.0 / seconds;
    c.SnrDb = 3.0;
    c.Seed = 4242;
    EXPECT_EQ(EditDistance(codes, RunRtty(c, codes)), 0)
        << "seed 4242, drift " << c.DriftHzPerSecond << " Hz/s";
}

TEST(RttyEndToEnd, ReverseTakesTheUpperToneAsMarkAndLeavesTheOscillogramAlone) {
    const std::vector<int32_t> codes = TextToBaudot("RYRYRY CQ CQ DE DDK2 1234");
    TRttyCase normal;
    normal.Baud = 50;
    normal.ShiftHz = 450;
    TRttyCase reversed = normal;
    reversed.Reverse = true;
    EXPECT_EQ(RunRtty(reversed, codes), codes);

    // One signal (lower tone mark) through both switch positions: the oscillogram is the same, the
    // text is not.
    TRttyRig a(normal), b(reversed);
    std::vector<int16_t> x = KeyedSamples(normal, a.LowTone, a.HighTone, codes);
    RunBlocks(*a.Chain, x);
    RunBlocks(*b.Chain, x);
    EXPECT_EQ(std::memcmp(a.Chain->OscBuffer, b.Chain->OscBuffer, sizeof(a.Chain->OscBuffer)), 0);
    EXPECT_EQ(a.Chain->OscIndex, b.Chain->OscIndex);
    EXPECT_NE(b.Host.BaudotCodes, a.Host.BaudotCodes);
}

TEST(RttyEndToEnd, ClosedSquelchReadsAsSteadyMark) {
    TRttyCase c;
    c.Baud = 50;
    c.ShiftHz = 170;
    TRttyRig rig(c);
    rig.Chain->IsSquelch = 1;
    rig.Chain->SquelchLevel = 1e9;
    RunBlocks(*rig.Chain,
              KeyedSamples(c, rig.LowTone, rig.HighTone, TextToBaudot("RYRY THE QUICK BROWN FOX")));
    EXPECT_EQ(rig.Chain->RttyDecoder.SquelchOpen, 0);
    EXPECT_TRUE(rig.Host.BaudotCodes.empty());
    for (float v : rig.Chain->RttyDecoder.Ring)
        ASSERT_EQ(v, 0.01f);

    // Open (the tone bins above the level), the same signal decodes.
    TRttyRig open(c);
    open.Chain->IsSquelch = 1;
    open.Chain->SquelchLevel = 1e-6;
    const std::vector<int32_t> codes = TextToBaudot("RYRY THE QUICK BROWN FOX");
    RunBlocks(*open.Chain, KeyedSamples(c, open.LowTone, open.HighTone, codes));
    EXPECT_EQ(open.Chain->RttyDecoder.SquelchOpen, 1);
    ASSERT_GE(open.Host.BaudotCodes.size(), codes.size());
    EXPECT_EQ(std::vector<int32_t>(open.Host.BaudotCodes.end() - codes.size(), open.Host.BaudotCodes.end()),
              codes);
}

TEST(RttyEndToEnd, OnlyRttyModeFeedsTheDecoder) {
    TRttyCase c;
    TRttyRig rig(c);
    rig.Chain->CurrentMode = rmFax;
    RunBlocks(*rig.Chain, KeyedSamples(c, rig.LowTone, rig.HighTone, TextToBaudot("RYRYRY")));
    EXPECT_EQ(rig.Chain->RttyDecoder.RingIndex, 0);
    EXPECT_TRUE(rig.Host.BaudotCodes.empty());
}

TEST(RttyEndToEnd, SetBaudGivesTheSameOutputAsAFreshDecoder) {
    TRttyCase c;
    c.Baud = 75;
    c.ShiftHz = 850;
    c.SnrDb = 2.0;
    c.Seed = 31;
    const std::vector<int32_t> codes = TextToBaudot(TestText(120, 12));
    TRttyRig fresh(c);
    std::vector<int16_t> x = KeyedSamples(c, fresh.LowTone, fresh.HighTone, codes);
    RunBlocks(*fresh.Chain, x);

    // Another decoder runs on noise and another speed first, then is set back to the case's speed.
    TRttyRig used(c);
    std::vector<double> noise(3 * TRxChain::BlockSize, 0.0);
    AddNoise(noise, 0.0, TonePower(c.Amplitude), 99);
    used.Chain->RttyDecoder.SetBaud(45);
    RunBlocks(*used.Chain, ToSamples(noise));
    used.Chain->RttyDecoder.SetBaud(c.Baud);
    used.Host.Clear();
    RunBlocks(*used.Chain, x);
    EXPECT_EQ(used.Host.BaudotCodes, fresh.Host.BaudotCodes);
    EXPECT_LE(EditDistance(codes, fresh.Host.BaudotCodes), 1); // at most a letters shift in the lead-in
}

TEST(RttyEndToEnd, DecodesThroughTheFileRoadAt8000And48000SamplesPerSecond) {
    // Keyed at the file's own rate: the reader's reduction and the rate converter bring it to 11025.
    const std::vector<int32_t> codes = TextToBaudot("ZCZC AB12\r\nGALE WARNING NR 12\r\nNNNN\r\n");
    for (uint32_t rate : {8000u, 48000u}) {
        TRttyCase c;
        c.Baud = 50;
        c.ShiftHz = 450;
        TRttyRig rig(c);
        TFskSignal s;
        s.SampleRate = rate;
        s.Baud = 50;
        s.MarkHz = ToneUnitsToHz(rig.LowTone);
        s.SpaceHz = ToneUnitsToHz(rig.HighTone);
        s.Amplitude = 6000;
        TSymbols symbols;
        AppendIdle(symbols, 30);
        AppendAsync(symbols, codes, 5, 1.5);
        AppendIdle(symbols, 60);
        ASSERT_EQ(RunFileRoad(*rig.Chain, WavImage(ToSamples(Fsk(symbols, s)), rate)), 0);
        ASSERT_GE(rig.Host.BaudotCodes.size(), codes.size()) << rate;
        EXPECT_EQ(std::vector<int32_t>(rig.Host.BaudotCodes.end() - codes.size(), rig.Host.BaudotCodes.end()),
                  codes)
            << rate << " samples per second";
    }
}

} // namespace
} // namespace rtty_decoder_test
