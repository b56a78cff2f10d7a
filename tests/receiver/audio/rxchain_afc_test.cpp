// Automatic frequency control on hand-made peak-hold spectra: the deviations in bins, the search
// window, what moves and what stays, the squelch, the clamps, the RTTY jump rule, and the fax
// carrier through a stand-in for the fax decoder.
#include "receiver/audio/rxchain.h"
#include "receiver/decoders/faxdecoder.h"
#include "receiver/decoders/rttydecoder.h"
#include "tests/receiver/decoders/signalgen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace rxchain_afc_test {

namespace {

// A host whose A&FC controls the test sets.
class TAfcHost : public Signalgen::TRecordingHost {
public:
    bool AfcButtonDown() const override { return Down; }
    int32_t AfcLocalDeviation() const override { return Local; }
    int32_t AfcGlobalDeviation() const override { return Global; }

    bool Down = true;
    int32_t Local = 50;
    int32_t Global = 300;
};

// The tone state: tones in tone units, and their bins.
struct TTones {
    int32_t Low, High, LowBin, HighBin;
    bool operator==(const TTones&) const = default;
};

void PrintTo(const TTones& t, std::ostream* os) {
    *os << "tones " << t.Low << "/" << t.High << ", bins " << t.LowBin << "/" << t.HighBin;
}

class Afc : public testing::Test {
protected:
    void SetUp() override {
        Chain = std::make_unique<TRxChain>();
        Chain->SetHost(&Host);
        // 450 Hz shift (84 bins, 1337 units), the lower tone on bin 300.
        Chain->ShiftBins = 84;
        Chain->ShiftUnits = 1337;
        Tune(4800, 4800 + 1337);
    }
    void Tune(int32_t Low, int32_t High) {
        Chain->SetToneState(Low, High);
        Chain->AfcRefLow = Chain->LowBin;
        Chain->AfcRefHigh = Chain->HighBin;
    }
    // A keyed tone in the peak-hold spectrum: Level on Bin, falling off linearly to 0 at Width + 1
    // bins on either side (added to what is there). Its spread is wider than the searches'
    // windows, as a keyed signal's is.
    void Tone(int32_t Bin, double Level = 1.0, int32_t Width = 8) {
        for (int32_t j = -Width; j <= Width; ++j)
            Chain->SlowSpectrum[Bin + j] += Level * (1.0 - std::abs(j) / double(Width + 1));
    }
    // A narrow peak: Level on Bin, Side on either neighbour.
    void Peak(int32_t Bin, double Level, double Side = 0.0) {
        Chain->SlowSpectrum[Bin] = Level;
        Chain->SlowSpectrum[Bin - 1] = Side;
        Chain->SlowSpectrum[Bin + 1] = Side;
    }
    void Clear() {
        for (double& v : Chain->SlowSpectrum)
            v = 0.0;
    }
    TTones Tones() const { return {Chain->LowTone, Chain->HighTone, Chain->LowBin, Chain->HighBin}; }

    TAfcHost Host;
    std::unique_ptr<TRxChain> Chain;
};

TEST_F(Afc, DeviationsAndSearchWindowInBins) {
    EXPECT_EQ(Chain->AfcLocalBins(), 9);
    EXPECT_EQ(Chain->AfcGlobalBins(), 56);
    Host.Local = 5;
    Host.Global = 3000;
    EXPECT_EQ(Chain->AfcLocalBins(), 1);
    EXPECT_EQ(Chain->AfcGlobalBins(), 557);
    // Half the RTTY speed in bins, at most a quarter of the shift (NAVTEX: 32 bins).
    struct {
        int32_t Baud, ShiftBins, Half;
    } cases[] = {{50, 84, 5}, {45, 84, 4}, {75, 32, 7}, {100, 32, 8}, {100, 16, 4}, {75, 84, 7}};
    for (auto c : cases) {
        Chain->RttyBaud = c.Baud;
        Chain->ShiftBins = c.ShiftBins;
        EXPECT_EQ(Chain->AfcHalfWidth(), c.Half) << c.Baud << " Bd, " << c.ShiftBins << " bins";
    }
}

// A signal exactly on the tones keeps them; one a few bins away moves both tones there at the fixed
// shift, the lower one to the centroid of its peak in tone units.
TEST_F(Afc, FskCentresThePairOnTheSignal) {
    Tone(300);
    Tone(384);
    Chain->AfcFsk();
    EXPECT_EQ(Tones(), (TTones{4800, 6137, 300, 384}));

    Clear();
    Tone(304);
    Tone(388);
    Chain->AfcFsk();
    EXPECT_EQ(Tones(), (TTones{4864, 4864 + 1337, 304, 388}));
    // A peak leaning upwards pulls the tone above its bin.
    Chain->SlowSpectrum[305] += 0.5;
    Chain->AfcFsk();
    EXPECT_GT(Chain->LowTone, 16 * 304);
    EXPECT_LT(Chain->LowTone, 16 * 305);
    EXPECT_EQ(Chain->HighTone, Chain->LowTone + 1337);
}

// A signal further away than the local deviation is approached by at most that much per search,
// and never further than the global deviation from the references, which stay where they were.
TEST_F(Afc, FskMovesAtMostTheDeviations) {
    Tone(318);
    Tone(402);
    Chain->AfcFsk();
    EXPECT_EQ(Tones(), (TTones{16 * 309, 16 * 309 + 1337, 309, 393}));
    Chain->AfcFsk();
    EXPECT_EQ(Chain->LowTone, 16 * 318);

    // A global deviation of 55 Hz (10 bins).
    Host.Global = 55;
    Tune(4800, 6137);
    for (int i = 0; i < 10; ++i)
        Chain->AfcFsk();
    EXPECT_EQ(Chain->LowBin, 310);
    EXPECT_EQ(Chain->AfcRefLow, 300);
    EXPECT_EQ(Chain->AfcRefHigh, 384);
}

// A signal about a shift away (here 150 Hz at a 170 Hz shift) has one tone next to the tuned pair's
// other tone. The pair whose one window holds that tone has the most energy in both windows, but it
// is only half on the signal (the signal's other tone lies a shift beyond it) and would hold the
// tones there, a tone's width away from the signal. The pair search leads towards the signal
// instead, by the local deviation per search, until the pair holds both of its tones. (The RTTY
// searches do the same on keyed signals, end to end.)
TEST_F(Afc, FskReachesASignalAboutAShiftAway) {
    Chain->ShiftBins = 32;
    Chain->ShiftUnits = 505;
    for (int32_t offset : {28, -28}) {
        SCOPED_TRACE(std::to_string(offset) + " bins");
        Clear();
        Tune(4800, 4800 + 505);
        // Keyed tones, as wide as a 100 Bd signal's.
        Tone(300 + offset, 1.0, 16);
        Tone(332 + offset, 1.0, 16);
        Chain->AfcFsk();
        // The first search moves towards the signal, not away from it.
        EXPECT_EQ(Chain->LowBin, offset > 0 ? 309 : 291);
        for (int i = 0; i < 5; ++i)
            Chain->AfcFsk();
        EXPECT_EQ(Tones(),
                  (TTones{16 * (300 + offset), 16 * (300 + offset) + 505, 300 + offset, 332 + offset}));
    }
}

// With the squelch on and nothing above its level, no operation moves the tones (the fax search
// lets a peak exactly at the level pass).
TEST_F(Afc, ClosedSquelchMovesNothing) {
    TFaxDecoder& fax = Chain->FaxDecoder;
    fax.SetCarrier(-1);
    Chain->IsSquelch = 1;
    Chain->SquelchLevel = 0.5;
    Tone(304, 0.49);
    Tone(388, 0.49);
    Chain->AfcFsk();
    Chain->RttyBaud = 50;
    Chain->AfcRttyJump();
    Chain->AfcRttyLow();
    Chain->AfcRttyHigh();
    Chain->AfcFax();
    EXPECT_EQ(Tones(), (TTones{4800, 6137, 300, 384}));
    EXPECT_EQ(fax.CarrierInc, -1);
    // At the level: still closed for the FSK searches, open for the fax search.
    Clear();
    Tone(304, 0.5);
    Tone(388, 0.5);
    Chain->AfcFsk();
    EXPECT_EQ(Chain->LowBin, 300);
    Chain->AfcFax();
    EXPECT_NE(fax.CarrierInc, -1);
    // Just above it, the FSK search follows.
    Tune(4800, 6137);
    Clear();
    Tone(304, 0.51);
    Tone(388, 0.51);
    Chain->AfcFsk();
    EXPECT_EQ(Chain->LowBin, 304);
}

// The pair never leaves 912..8880 tone units, whatever the tuning it starts from.
TEST_F(Afc, FskClampsToTheTunedRange) {
    Chain->ShiftBins = 32;
    Chain->ShiftUnits = 505;
    Host.Global = 3000;
    // Tuned below the range: the lower tone comes up to 912.
    Tune(640, 640 + 505);
    Tone(40);
    Chain->AfcFsk();
    EXPECT_EQ(Chain->LowTone, 912);
    EXPECT_EQ(Chain->HighTone, 912 + 505);
    // Tuned above it: the upper tone comes down to 8880.
    Clear();
    Tune(8640, 8640 + 505);
    Tone(540);
    Tone(572);
    Chain->AfcFsk();
    EXPECT_EQ(Chain->HighTone, 8880);
    EXPECT_EQ(Chain->LowTone, 8880 - 505);
}

// RTTY below 100 Bd jumps to another pair only when its six bins hold more than the present pair's
// five or six; the refinements then move each tone on its own, so the shift may change.
TEST_F(Afc, RttyJumpsOnlyToAStrongerPair) {
    Chain->RttyBaud = 50;
    Peak(300, 1.0);
    Peak(384, 1.0);
    // An equally strong pair 9 bins up: nothing moves.
    Peak(309, 1.0);
    Peak(393, 1.0);
    Chain->AfcRttyJump();
    EXPECT_EQ(Tones(), (TTones{4800, 6137, 300, 384}));
    // A stronger one: the pair jumps to the first candidate that holds it (its three-bin sums reach
    // it from 308 on); the refinements find no peak at their own windows' best and stay.
    Peak(309, 1.1);
    Peak(393, 1.1);
    Chain->AfcRttyJump();
    EXPECT_EQ(Tones(), (TTones{16 * 308, 16 * 392, 308, 392}));

    // The lower tone alone drifts by two bins: the pair jumps half way, then the lower tone goes to
    // its peak and the upper one back to its own.
    Clear();
    Tune(4800, 6144);
    Tone(302);
    Tone(384);
    Chain->AfcRttyJump();
    EXPECT_EQ(Tones(), (TTones{16 * 302, 6144, 302, 384}));
}

// Fax follows the lower tone (the upper one with Reverse) and hands the fax decoder the centre
// between the tones; the FSK decoders keep theirs. The block step does it only while the fax
// decoder phases.
TEST_F(Afc, FaxFollowsOneToneAndSetsTheCarrier) {
    TFaxDecoder& fax = Chain->FaxDecoder;
    // A carrier the control never sets, to see whether it set one.
    constexpr int32_t Untouched = -1;
    fax.SetCarrier(Untouched);
    Chain->ShiftBins = 149;
    Chain->ShiftUnits = 2378;
    Tune(5088, 5088 + 2378);
    const int32_t detectorPhaseInc = Chain->RttyDecoder.Detector.IncLow;
    Peak(321, 1.0, 0.5);
    Chain->AfcFax();
    EXPECT_EQ(Tones(), (TTones{16 * 321, 16 * 321 + 2378, 321, (16 * 321 + 2378 + 8) / 16}));
    EXPECT_EQ(fax.CarrierInc, (2 * 16 * 321 + 2378) / 2);
    EXPECT_EQ(Chain->RttyDecoder.Detector.IncLow, detectorPhaseInc);

    Chain->ReverseTones = 1;
    Tune(5088, 5088 + 2378);
    Clear();
    Peak(470, 1.0, 0.5);
    Chain->AfcFax();
    EXPECT_EQ(Chain->HighTone, 16 * 470);
    EXPECT_EQ(Chain->LowTone, 16 * 470 - 2378);

    // Through the block step: only in the phasing state, and only with A&FC down.
    Chain->ReverseTones = 0;
    Chain->CurrentMode = rmFax;
    const int16_t block[TRxChain::BlockSize] = {};
    fax.SetCarrier(Untouched);
    fax.FaxState = TFaxDecoder::fsPhasing;
    Chain->ProcessBlock(block, 0);
    EXPECT_EQ(fax.CarrierInc, Untouched);
    fax.FaxState = TFaxDecoder::fsAligning;
    Host.Down = false;
    Chain->ProcessBlock(block, 0);
    EXPECT_EQ(fax.CarrierInc, Untouched);
    Host.Down = true;
    Chain->ProcessBlock(block, 0);
    EXPECT_EQ(fax.CarrierInc, Untouched) << "nothing near the lower tone";
    Peak(Chain->LowBin + 2, 1.0, 0.5);
    Chain->ProcessBlock(block, 0);
    EXPECT_EQ(fax.CarrierInc, (Chain->LowTone + Chain->HighTone) / 2);
}

// In noise (a peak-hold spectrum of random levels about 1), fax follows only a tone that stands
// clearly above it: with noise alone it holds, and a tone further off than the local deviation
// (the phasing's black tone 150 Hz from the tuning) is approached by that much per search, while
// the noise's own maxima lie in the local range.
TEST_F(Afc, FaxInNoiseFollowsOnlyATone) {
    TFaxDecoder& fax = Chain->FaxDecoder;
    Chain->ShiftBins = 149;
    Chain->ShiftUnits = 2378;
    Tune(5088, 5088 + 2378);
    std::srand(7);
    auto noise = [this] {
        for (int32_t b = TRxChain::FirstBin; b <= TRxChain::LastBin; ++b)
            Chain->SlowSpectrum[b] = 0.5 + double(std::rand() % 1000) / 1000.0;
    };
    for (int32_t i = 0; i < 20; ++i) {
        noise();
        Chain->AfcFax();
    }
    EXPECT_EQ(Tones(), (TTones{5088, 5088 + 2378, 318, 467}));
    // The tone 28 bins up: 9 bins a search, then onto it.
    std::vector<int32_t> lows;
    for (int32_t i = 0; i < 5; ++i) {
        noise();
        Peak(346, 200.0, 100.0);
        Chain->AfcFax();
        lows.push_back(Chain->LowBin);
    }
    EXPECT_EQ(lows, (std::vector<int32_t>{327, 336, 345, 346, 346}));
    EXPECT_EQ(fax.CarrierInc, (Chain->LowTone + Chain->HighTone) / 2);
}

// The block step runs the mode's control only while the host's A&FC button is down; a host without
// the control (and a chain without a host) never moves the tones.
TEST_F(Afc, BlockStepRunsTheModesControlWhileTheButtonIsDown) {
    const int16_t block[TRxChain::BlockSize] = {};
    for (TRxMode mode : {rmRtty, rmNavtex, rmPactor, rmDscHf, rmDscVhf, rmSame}) {
        for (bool down : {false, true}) {
            Clear();
            Tune(4800, 6137);
            Chain->CurrentMode = mode;
            Host.Down = down;
            // The peak-hold decays by 0.95 (SAME 0.5) per block before the control sees it.
            Tone(305, 10.0);
            Tone(389, 10.0);
            Chain->ProcessBlock(block, 0);
            const bool moves = down && mode != rmDscVhf && mode != rmSame;
            EXPECT_EQ(Chain->LowBin, moves ? 305 : 300) << int(mode) << " " << down;
        }
    }
    TRxChain alone;
    for (int32_t j = -8; j <= 8; ++j)
        alone.SlowSpectrum[305 + j] = alone.SlowSpectrum[389 + j] = 10.0 - std::abs(j);
    alone.CurrentMode = rmNavtex;
    alone.ProcessBlock(block, 0);
    EXPECT_EQ(alone.LowBin, 300);
}

} // namespace
} // namespace rxchain_afc_test
