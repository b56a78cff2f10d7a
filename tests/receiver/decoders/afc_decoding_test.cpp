// Automatic frequency control end to end: signals away from the tuned centre, or drifting, through
// the block step and the decoders of RTTY, NAVTEX, PACTOR and DSC HF, with the A&FC button down and
// up.
#include "tests/receiver/decoders/afc_support.h"
#include "tests/receiver/decoders/dsc_support.h"
#include "tests/receiver/decoders/rtty_support.h"
#include "tests/support/recordings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

namespace afc_decoding_test {

using namespace Signalgen;

namespace {

// The tuned centre of every case; the signals lie Offset away from it.
constexpr double Centre = 1700.0;

using Afctest::TAfcRig;

// The band's noise alone for Seconds (at the level of a signal's noise at SnrDb, 10 dB for a clean
// one), run through the block step ahead of a signal: the receiver listened before the station
// came on.
void RunNoise(TRxChain& Chain, double Seconds, double SnrDb, uint32_t Seed) {
    if (Seconds <= 0) return;
    std::vector<double> x(size_t(Seconds * WorkRate), 0.0);
    AddNoise(x, SnrDb < 200 ? SnrDb : 10.0, TonePower(8000.0), Seed + 7919);
    RunBlocks(Chain, ToSamples(x));
}

// One mode's test: a signal whose tones lie Offset (and Drift per second) away from the tuning,
// what the decoder makes of it, and the text that was sent.
struct TModeRun {
    std::string Sent;
    std::string Received;
    double FinalTunedHz = 0;
    double FinalLowHz = 0;
    double Seconds = 0;
};

// Character errors per character sent.
double ErrorRate(const TModeRun& r) {
    return double(EditDistance(r.Sent, r.Received)) / double(r.Sent.size());
}

TModeRun RunRtty(int32_t Baud, int32_t ShiftHz, double OffsetHz, double DriftHzPerSecond, bool Afc,
                 size_t Length, double SnrDb = Rttytest::TRttyCase::NoNoise, uint32_t Seed = 1,
                 double NoiseLead = 0) {
    TAfcRig rig(rmRtty, Centre, ShiftHz, Baud);
    rig.Host.Down = Afc;
    RunNoise(*rig.Chain, NoiseLead, SnrDb, Seed);
    Rttytest::TRttyCase c;
    c.Baud = Baud;
    c.ShiftHz = ShiftHz;
    c.CentreHz = Centre;
    c.OffsetHz = OffsetHz;
    c.DriftHzPerSecond = DriftHzPerSecond;
    c.SnrDb = SnrDb;
    c.Seed = Seed;
    TModeRun r;
    r.Sent = Rttytest::TestText(Length, Seed);
    const std::vector<int16_t> x =
        Rttytest::KeyedSamples(c, rig.Chain->LowTone, rig.Chain->HighTone, TextToBaudot(r.Sent));
    Rttytest::RunKeyed(*rig.Chain, x, [&rig] { rig.Host.Clear(); });
    r.Seconds = double(x.size()) / WorkRate;
    r.Received = BaudotToText(rig.Host.BaudotCodes);
    r.FinalTunedHz = rig.TunedHz();
    r.FinalLowHz = rig.LowHz();
    return r;
}

TModeRun RunNavtex(double OffsetHz, bool Afc, double SnrDb = 1000, uint32_t Seed = 1, int32_t Global = 300) {
    using namespace Navpactest;
    TAfcRig rig(rmNavtex, Centre, 170);
    rig.Host.Down = Afc;
    rig.Host.Global = Global;
    TModeRun r;
    r.Sent = "ZCZC FA01\r\nSECURITE GALE WARNING 12 NM WEST OF CAPE, WIND NW 8, SEA ROUGH.\r\nNNNN\r\n";
    rig.RunBits(SlotBits(NavtexSlots(NavtexBroadcast(r.Sent, 40))), 100.0, Centre, 85, OffsetHz, SnrDb, Seed);
    r.Received = NavtexToText(rig.Host.Sequence);
    while (!r.Received.empty() && r.Received.back() == '_')
        r.Received.pop_back();
    r.FinalTunedHz = rig.TunedHz();
    return r;
}

TModeRun RunPactor(double OffsetHz, bool Afc, int32_t Baud = 100, int32_t LeadBits = 600, double SnrDb = 1000,
                   uint32_t Seed = 1, int32_t Repeats = 2, double NoiseLead = 0) {
    using namespace Navpactest;
    TAfcRig rig(rmPactor, Centre, 200);
    rig.Host.Down = Afc;
    RunNoise(*rig.Chain, NoiseLead, SnrDb, Seed);
    TModeRun r;
    r.Sent = "WARNING NR 123\r\nGALE WARNING SEA AREA 4: SW 8 TO 9, VEERING NW LATER. SEA STATE ROUGH.\r\n";
    while (r.Sent.size() % size_t(PactorDataBytes(Baud)))
        r.Sent += ' ';
    // A longer lead of idle keying lets the tones settle before the first packet.
    rig.RunBits(PactorBits(Baud, PactorStream(Baud, r.Sent, Repeats), LeadBits), Baud, Centre, 100, OffsetHz,
                SnrDb, Seed);
    r.Received = rig.Host.Text;
    r.FinalTunedHz = rig.TunedHz();
    return r;
}

TModeRun RunDscHf(double OffsetHz, bool Afc, double SnrDb = 1000, uint32_t Seed = 1, double NoiseLead = 0) {
    using namespace Dsctest;
    TAfcRig rig(rmDscHf, Centre, 170);
    rig.Host.Down = Afc;
    RunNoise(*rig.Chain, NoiseLead, SnrDb, Seed);
    const TCall call = {116, {110, 23, 5, 67, 89, 10, 100, 126, 8, 41, 45, 90, 0, 16}, EosAckRq};
    TKeying k;
    k.OffsetHz = OffsetHz;
    k.SnrDb = SnrDb;
    k.Seed = Seed;
    TDscMode mode = DscHf;
    mode.OneHz = Centre - 85;
    mode.ZeroHz = Centre + 85;
    RunBlocks(*rig.Chain, Keyed(mode, CallSlots(call), k));
    TModeRun r;
    r.Sent = "Format: All ships call (116)";
    r.Received = rig.Host.Messages.empty() ? std::string() : std::string(rig.Host.Messages[0]);
    r.FinalTunedHz = rig.TunedHz();
    return r;
}

// With nothing but noise A&FC holds the tuning in every mode it serves: the pair search, the RTTY
// searches below 100 Bd, whatever the shift (noise would carry the tones anywhere within the
// global deviation, and the next station would be missed).
TEST(AfcDecoding, NoiseAloneMovesNothing) {
    const struct {
        TRxMode Mode;
        int32_t ShiftHz, Baud;
    } cases[] = {{rmRtty, 170, 45},   {rmRtty, 450, 50},   {rmRtty, 450, 100},
                 {rmNavtex, 170, 50}, {rmPactor, 200, 50}, {rmDscHf, 170, 50}};
    for (const auto& c : cases)
        for (uint32_t seed : {1u, 2u}) {
            TAfcRig rig(c.Mode, Centre, c.ShiftHz, c.Baud);
            const int32_t low = rig.Chain->LowTone, high = rig.Chain->HighTone;
            RunNoise(*rig.Chain, 30, 0, seed);
            EXPECT_EQ(rig.Chain->LowTone, low) << "mode " << c.Mode << ", " << c.Baud << " Bd, seed " << seed;
            EXPECT_EQ(rig.Chain->HighTone, high)
                << "mode " << c.Mode << ", " << c.Baud << " Bd, seed " << seed;
        }
}

// A weak signal on the tuning, after a spell of noise alone: A&FC does no worse than without it
// (characters wrong per character sent, calls received), over a few seeds.
TEST(AfcDecoding, WeakTunedSignalsDecodeAsWellWithAfc) {
    const uint32_t seeds[] = {1, 2, 3};
    double rtty[2] = {}, pactor[2] = {};
    int32_t dsc[2] = {};
    for (bool afc : {false, true})
        for (uint32_t seed : seeds) {
            rtty[afc] += ErrorRate(RunRtty(45, 170, 0, 0, afc, 300, -9, seed, 4)) / std::size(seeds);
            pactor[afc] += ErrorRate(RunPactor(0, afc, 200, 600, -3, seed, 2, 4)) / std::size(seeds);
            const TModeRun d = RunDscHf(0, afc, -6, seed, 4);
            dsc[afc] += d.Received.find(d.Sent) != std::string::npos ? 1 : 0;
        }
    std::printf(
        "characters wrong without / with A&FC: RTTY 45 Bd at -9 dB %.3f / %.3f, PACTOR 200 Bd at -3 dB "
        "%.3f / %.3f; DSC HF calls at -6 dB %d / %d of %zu\n",
        rtty[0], rtty[1], pactor[0], pactor[1], dsc[0], dsc[1], std::size(seeds));
    EXPECT_LE(rtty[1], rtty[0] + 0.04);
    EXPECT_LE(pactor[1], pactor[0] + 0.04);
    EXPECT_GE(dsc[1], dsc[0]);
}

// PACTOR at 200 Bd 150 Hz off the tuning, each packet sent once after a spell of silence or noise:
// A&FC finds the signal before the first packet ends, so none of its characters is lost.
TEST(AfcDecoding, Pactor200LocksWithinTheFirstPacket) {
    for (double offset : {150.0, -150.0})
        for (double snr : {1000.0, 10.0, 6.0}) {
            const TModeRun r = RunPactor(offset, true, 200, 120, snr, 5, 1, 2);
            EXPECT_EQ(r.Received.substr(0, 20), r.Sent.substr(0, 20))
                << "offset " << offset << " Hz, SNR " << snr << ": " << r.Received;
        }
}

// PACTOR 200 Bd 150 Hz off the tuning, starting straight with its first packet after a second of
// silence, at ten starts across a packet (so the packet boundaries fall everywhere against the
// receiver's blocks). With A&FC the tones stand on the signal three searches after it starts,
// wherever that is, and every packet comes out, the first too, although each is sent only once:
// what was read while the tones were still moving is read again.
TEST(AfcDecoding, PactorFromItsFirstPacketWhereverItStarts) {
    using namespace Navpactest;
    const int32_t baud = 200;
    std::string sent = "WARNING NR 123\r\nGALE WARNING SEA AREA 4: SW 8 TO 9, VEERING NW LATER.\r\n";
    while (sent.size() % size_t(PactorDataBytes(baud)))
        sent += ' ';
    const double packetSeconds = 8.0 * (PactorLastByte(baud) + 1) / baud;
    for (double offset : {150.0, -150.0})
        for (int32_t k = 0; k < 10; ++k) {
            SCOPED_TRACE(testing::Message()
                         << "offset " << offset << " Hz, start " << k << " tenths of a packet");
            TAfcRig rig(rmPactor, Centre, 200);
            const size_t silence = size_t((1.0 + k * packetSeconds / 10) * WorkRate);
            // Blocks so far, and how far the centre stands from the signal's after each.
            std::vector<double> off;
            rig.Chain->SetOnBlock([&](const int16_t*, int32_t) {
                off.push_back(std::fabs(rig.TunedHz() - (Centre + offset)));
            });
            std::vector<double> x = WeightedFsk(PactorBits(baud, PactorStream(baud, sent, 1), 0, 300), {},
                                                baud, Centre - 100 + offset, Centre + 100 + offset, 8000.0);
            x.insert(x.begin(), silence, 0.0);
            RunBlocks(*rig.Chain, ToSamples(x));
            EXPECT_EQ(rig.Host.Text, sent);
            // The block in which the signal starts, and the two after it: at 50 Hz a search, the
            // tones stand on the signal from the third on.
            const size_t first = silence / TRxChain::BlockSize;
            ASSERT_GT(off.size(), first + 12);
            for (size_t i = first + 2; i < first + 12; ++i)
                EXPECT_LE(off[i], 25.0) << "block " << i - first << " after the start";
        }
}

// 150 Hz off the tuned centre, each mode decodes with A&FC down and not with it up: RTTY at the
// receiver's default shift and speed and at other shifts and speeds (the jump search below 100 Bd,
// the pair search at 100 Bd), NAVTEX, PACTOR and DSC HF (170 and 200 Hz shifts, so the signal's
// lower tone lies next to the tuned upper one).
TEST(AfcDecoding, SignalsOffTheTunedCentreDecodeWithAfc) {
    for (double offset : {150.0, -150.0}) {
        SCOPED_TRACE("offset " + std::to_string(int(offset)) + " Hz");
        for (auto [baud, shift] :
             {std::pair{50, 450}, {45, 850}, {75, 450}, {100, 170}, {100, 450}, {50, 170}, {50, 85}}) {
            const TModeRun on = RunRtty(baud, shift, offset, 0, true, 600);
            const TModeRun off = RunRtty(baud, shift, offset, 0, false, 600);
            EXPECT_LE(ErrorRate(on), 0.01) << "RTTY " << baud << " Bd " << shift << " Hz: " << on.Received;
            EXPECT_GT(ErrorRate(off), 0.5) << "RTTY " << baud << " Bd " << shift << " Hz";
            EXPECT_NEAR(on.FinalTunedHz, Centre + offset, 15.0)
                << "RTTY " << baud << " Bd " << shift << " Hz";
        }
        const TModeRun navtexOn = RunNavtex(offset, true), navtexOff = RunNavtex(offset, false);
        EXPECT_EQ(navtexOn.Received, navtexOn.Sent);
        EXPECT_GT(ErrorRate(navtexOff), 0.5) << navtexOff.Received;
        const TModeRun pactorOn = RunPactor(offset, true), pactorOff = RunPactor(offset, false);
        EXPECT_EQ(pactorOn.Received, pactorOn.Sent);
        EXPECT_GT(ErrorRate(pactorOff), 0.5) << pactorOff.Received;
        const TModeRun dscOn = RunDscHf(offset, true), dscOff = RunDscHf(offset, false);
        EXPECT_NE(dscOn.Received.find(dscOn.Sent), std::string::npos) << dscOn.Received;
        EXPECT_EQ(dscOff.Received, "");
    }
}

// A signal that drifts by 20 Hz a minute is followed for ten minutes (200 Hz in all, from the tuned
// centre upwards) without losing text; without A&FC the text is lost once the drift passes about
// half the shift.
TEST(AfcDecoding, TenMinutesOfDriftAreFollowed) {
    const double drift = 20.0 / 60.0;
    // 50 Bd, about 6.7 characters a second for 600 s.
    const TModeRun r = RunRtty(50, 450, 0, drift, true, 4000);
    std::printf("RTTY 50 Bd drifting %.0f Hz in %.0f s: %d errors in %zu characters, the lower tone ends at "
                "%.1f Hz\n",
                drift * r.Seconds, r.Seconds, EditDistance(r.Sent, r.Received), r.Sent.size(), r.FinalLowHz);
    EXPECT_GT(r.Seconds, 600.0);
    EXPECT_LE(ErrorRate(r), 0.002);
    // The lower tone (mark) follows the signal's, which ends drift x duration above where it began.
    EXPECT_NEAR(r.FinalLowHz, Centre - 225.0 + drift * r.Seconds, 10.0);
    const TModeRun off = RunRtty(50, 450, 0, drift, false, 4000);
    EXPECT_GT(ErrorRate(off), 0.3);
}

// The global deviation holds: a signal 400 Hz from the tuned centre is never reached with the
// default 300 Hz, by the pair search or the RTTY searches.
TEST(AfcDecoding, GlobalDeviationIsNeverLeft) {
    const TModeRun navtex = RunNavtex(400, true);
    EXPECT_LE(std::abs(navtex.FinalTunedHz - Centre), 300.0 + 3.0);
    EXPECT_GT(ErrorRate(navtex), 0.5) << navtex.Received;
    for (int32_t shift : {170, 450}) {
        const TModeRun rtty = RunRtty(50, shift, 400, 0, true, 400);
        EXPECT_LE(std::abs(rtty.FinalLowHz - (Centre - shift / 2.0)), 300.0 + 3.0) << shift;
        EXPECT_GT(ErrorRate(rtty), 0.5) << shift;
    }
}

// The real recordings, tuned far off their signals: with A&FC down they decode as when tuned to
// them, and with it up not at all; tuned to them, A&FC loses nothing. (The RTTY recording starts
// inside its first line, so 150 Hz off the control may spend its first characters on finding the
// signal; from the first line end on, the text is exact.)
TEST(AfcDecoding, RecordingsTunedOffDecodeWithAfc) {
    const std::string rttyPath = Testsupport::Recording("rtty/dwd_rtty_50bd_450hz_8k.wav");
    const std::string navtexPath = Testsupport::Recording("navtex/navtex_example.res11k025");
    KELVOR_NEED_RECORDING(rttyPath);
    KELVOR_NEED_RECORDING(navtexPath);
    auto read = [](const std::string& Path) {
        std::ifstream in(Path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    auto fromFirstLineEnd = [](const std::string& Text) {
        const size_t at = Text.find('\n');
        return at == std::string::npos ? std::string() : Text.substr(at);
    };

    // RTTY: the tones measure about 1750 and 2205 Hz (centre 1977.5 Hz).
    const std::string rttyExpected = read(Testsupport::Recording("rtty/dwd_rtty.expected.txt"));
    for (double offset : {0.0, 122.5, -117.5, 150.0, -150.0}) {
        SCOPED_TRACE("RTTY tuned " + std::to_string(int(offset)) + " Hz off");
        std::string decoded[2];
        for (bool afc : {false, true}) {
            TAfcRig rig(rmRtty, 1977.5 + offset, 450);
            rig.Host.Down = afc;
            ASSERT_EQ(RunFile(*rig.Chain, rttyPath), 0);
            decoded[afc] = BaudotToText(rig.Host.BaudotCodes);
        }
        if (std::abs(offset) < 125) {
            EXPECT_EQ(decoded[1], rttyExpected);
        } else {
            EXPECT_EQ(fromFirstLineEnd(decoded[1]), fromFirstLineEnd(rttyExpected));
        }
        if (offset == 0) {
            EXPECT_EQ(decoded[0], rttyExpected);
        } else {
            EXPECT_EQ(decoded[0].find("CQ CQ"), std::string::npos) << decoded[0];
        }
    }

    // NAVTEX: raw samples at 11025 Hz, centre 1000 Hz.
    const std::string raw = read(navtexPath);
    std::vector<int16_t> samples(raw.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(uint16_t(uint8_t(raw[2 * i]) | (uint8_t(raw[2 * i + 1]) << 8)));
    const std::string navtexExpected =
        "NOW IS THE TIME FOR ALL GOOD MEN TO COME TO THE AID OF THEIR COUNTRY.";
    for (double offset : {0.0, 150.0, -150.0}) {
        SCOPED_TRACE("NAVTEX tuned " + std::to_string(int(offset)) + " Hz off");
        for (bool afc : {false, true}) {
            TAfcRig rig(rmNavtex, 1000.0 + offset, 170);
            rig.Host.Down = afc;
            RunBlocks(*rig.Chain, samples);
            const std::string text = Navpactest::NavtexToText(rig.Host.Sequence);
            const size_t from = text.find_first_not_of("\r\n_"), to = text.find_last_not_of("\r\n_");
            const std::string trimmed = from == std::string::npos ? "" : text.substr(from, to - from + 1);
            if (afc || offset == 0)
                EXPECT_EQ(trimmed, navtexExpected) << (afc ? "A&FC down" : "A&FC up");
            else
                EXPECT_EQ(trimmed.find("TIME FOR"), std::string::npos) << trimmed;
        }
    }
}

} // namespace
} // namespace afc_decoding_test
