// The PACTOR FEC decoders end to end: packet streams at 100 and 200 Bd keyed as FSK, through the
// receive chain's block step with both decoders running side by side, with the characters they
// hand to the host.
#include "receiver/decoders/pactordecoder.h"
#include "tests/receiver/decoders/navpac_support.h"
#include "tests/receiver/decoders/pactor_traffic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>

namespace pactor_decoder_test {

using namespace Navpactest;

namespace {

const std::string Bulletin = "WARNING NR 123\r\nGALE WARNING SEA AREA 4: SW 8 TO 9, VEERING NW LATER.\r\n";

struct TPactorCase {
    int32_t Baud = 100;
    double CentreHz = 2200.0;
    double OffsetHz = 0.0;
    double SnrDb = NoNoise;
    uint32_t Seed = 1;
    double Amplitude = 8000.0;

    static constexpr double NoNoise = 1000.0;
};

// The receive chain in PACTOR mode with both decoders started, at their speeds and tuned.
struct TPactorRig {
    explicit TPactorRig(const TPactorCase& Case) : Chain(std::make_unique<TRxChain>()) {
        Chain->SetHost(&Host);
        Chain->CurrentMode = rmPactor;
        Signalgen::TTuning t = Signalgen::Tuning(Case.CentreHz, PactorShiftUnits);
        Chain->SetToneState(t.Low, t.High);
        for (TPactorFecDecoder* d : {&Chain->Pactor100Decoder, &Chain->Pactor200Decoder}) {
            d->Start();
            d->SetBaud(d == &Chain->Pactor100Decoder ? 100 : 200);
            d->SetTones(t.Low, t.High);
        }
    }
    // The decoder at the case's speed, and the other one.
    TPactorFecDecoder& Decoder(int32_t Baud) {
        return Baud == 200 ? Chain->Pactor200Decoder : Chain->Pactor100Decoder;
    }
    TPactorFecDecoder& Other(int32_t Baud) { return Decoder(Baud == 200 ? 100 : 200); }
    std::string Run(const std::vector<int16_t>& Samples) {
        Signalgen::RunBlocks(*Chain, Samples);
        return Host.Text;
    }

    Signalgen::TRecordingHost Host;
    std::unique_ptr<TRxChain> Chain;
};

std::vector<int16_t> Keyed(const TPactorCase& Case, const std::vector<uint8_t>& Bits,
                           const std::vector<double>& Weights = {}) {
    const double lo = Case.CentreHz - 100.0 + Case.OffsetHz, hi = Case.CentreHz + 100.0 + Case.OffsetHz;
    std::vector<double> x = WeightedFsk(Bits, Weights, Case.Baud, lo, hi, Case.Amplitude);
    if (Case.SnrDb < TPactorCase::NoNoise)
        Signalgen::AddNoise(x, Case.SnrDb, Signalgen::TonePower(Case.Amplitude), Case.Seed);
    return Signalgen::ToSamples(x);
}

// The text as the packets carry it: padded with spaces to whole packets.
std::string Padded(const std::string& Text, int32_t Baud) {
    const size_t n = size_t(PactorDataBytes(Baud));
    std::string t = Text;
    while (t.size() % n)
        t += ' ';
    return t;
}

std::string Decode(const TPactorCase& Case, const std::vector<TPactorSend>& Sends, int32_t GapBits = 0) {
    TPactorRig rig(Case);
    std::string got = rig.Run(Keyed(Case, PactorBits(Case.Baud, Sends, 120, 300, GapBits)));
    EXPECT_EQ(rig.Other(Case.Baud).LastCounter, -1) << "the decoder of the other speed took a packet";
    return got;
}

} // namespace

// Each packet comes out once, whatever the number of repeats and the polarity of each.
TEST(PactorDecoder, StreamsWithRepeatsAndPolarityChanges) {
    for (int32_t baud : {100, 200})
        for (int32_t repeats : {1, 2, 4})
            for (bool startInverted : {false, true})
                for (double centre : {1500.0, 2200.0}) {
                    TPactorCase c;
                    c.Baud = baud;
                    c.CentreHz = centre;
                    EXPECT_EQ(Decode(c, PactorStream(baud, Bulletin, repeats, startInverted)),
                              Padded(Bulletin, baud))
                        << baud << " Bd, " << repeats << " sends, first inverted " << startInverted
                        << ", centre " << centre;
                }
}

// Short idle gaps between the transmissions do not matter.
TEST(PactorDecoder, GapsBetweenTransmissions) {
    for (int32_t baud : {100, 200})
        for (int32_t gap : {1, 2, 5}) {
            TPactorCase c;
            c.Baud = baud;
            EXPECT_EQ(Decode(c, PactorStream(baud, Bulletin, 2), gap), Padded(Bulletin, baud))
                << baud << " Bd, gap " << gap;
        }
}

// A gap in the packet count gives one packet's worth of "_" (8 at 100 Bd, 20 at 200 Bd), however
// many packets were lost; the first packet is output without, whatever its count. Three lost
// packets bring the two-bit count round to the last one output: the next packet then passes for a
// repetition and is lost too, without a trace.
TEST(PactorDecoder, CounterGapGivesOneRunOfUnderscores) {
    for (int32_t baud : {100, 200}) {
        const size_t n = size_t(PactorDataBytes(baud));
        const std::string text = Padded(Bulletin + Bulletin, baud);
        ASSERT_GE(text.size() / n, 7u);
        struct TCase {
            const char* Name;
            size_t FirstLost;
            size_t Lost;
        };
        for (const TCase& k : {TCase{"one lost", 2, 1}, TCase{"two lost", 1, 2}, TCase{"three lost", 2, 3}}) {
            for (int32_t firstCounter : {0, 2}) {
                std::vector<TPactorSend> all = PactorStream(baud, text, 2, false, firstCounter);
                std::vector<TPactorSend> sends(all.begin(), all.begin() + 2 * k.FirstLost);
                sends.insert(sends.end(), all.begin() + 2 * (k.FirstLost + k.Lost), all.end());
                std::string expected =
                    k.Lost < 3 ? text.substr(0, n * k.FirstLost) + std::string(n, '_') +
                                     text.substr(n * (k.FirstLost + k.Lost))
                               : text.substr(0, n * k.FirstLost) + text.substr(n * (k.FirstLost + 4));
                TPactorCase c;
                c.Baud = baud;
                EXPECT_EQ(Decode(c, sends), expected)
                    << baud << " Bd, " << k.Name << ", first count " << firstCounter;
            }
        }
    }
}

namespace {

// Idle keying (100100...), which holds no header.
void AppendIdle(std::vector<uint8_t>& Bits, size_t Count) {
    for (size_t i = 0; i < Count; ++i)
        Bits.push_back(uint8_t(i % 3 == 0));
}

// The samples of a packet stream at the case's tones, their amplitude scaled over [From, To) seconds.
std::vector<int16_t> Faded(const TPactorCase& Case, const std::vector<uint8_t>& Bits,
                           const std::vector<std::pair<double, double>>& Fades, double Depth) {
    std::vector<double> x = WeightedFsk(Bits, {}, Case.Baud, Case.CentreHz - 100.0, Case.CentreHz + 100.0,
                                        Case.Amplitude);
    for (const auto& [from, to] : Fades)
        for (size_t i = size_t(from * Signalgen::WorkRate); i < size_t(to * Signalgen::WorkRate) && i < x.size();
             ++i)
            x[i] *= Depth;
    if (Case.SnrDb < TPactorCase::NoNoise)
        Signalgen::AddNoise(x, Case.SnrDb, Signalgen::TonePower(Case.Amplitude), Case.Seed);
    return Signalgen::ToSamples(x);
}

} // namespace

// A fade inside a transmission that loses both copies of a packet, the signal coming back within it
// each time: the count is kept and the gap shows as one packet's worth of "_". After one that takes
// a packet's second copy away, its third copy is the packet already shown.
TEST(PactorDecoder, AFadeKeepsTheCountAndARepeatAfterItIsNoNewPacket) {
    for (int32_t baud : {100, 200}) {
        SCOPED_TRACE(testing::Message() << baud << " Bd");
        const size_t n = size_t(PactorDataBytes(baud));
        const double copy = 8.0 * (PactorLastByte(baud) + 1) / baud;
        const std::string text = Padded(Bulletin, baud);
        TPactorCase c;
        c.Baud = baud;
        c.SnrDb = 10;
        c.Seed = 61;
        // Packet 2's two copies each lose 0.3 s in their middle, below the noise.
        const double lead = 120.0 / baud;
        const std::vector<uint8_t> bits = PactorBits(baud, PactorStream(baud, text, 2));
        std::vector<std::pair<double, double>> dips;
        for (int32_t k : {4, 5})
            dips.push_back({lead + copy * (k + 0.35), lead + copy * (k + 0.35) + 0.3});
        TPactorRig fading(c);
        EXPECT_EQ(fading.Run(Faded(c, bits, dips, 0.02)),
                  text.substr(0, 2 * n) + std::string(n, '_') + text.substr(3 * n))
            << "seed " << c.Seed;

        // Sent three times: packet 1's second copy falls silent; its third copy, whole, is the packet
        // already shown.
        TPactorCase clean;
        clean.Baud = baud;
        const std::vector<uint8_t> thrice = PactorBits(baud, PactorStream(baud, text, 3));
        TPactorRig silenced(clean);
        EXPECT_EQ(silenced.Run(Faded(clean, thrice, {{lead + copy * 4, lead + copy * 5}}, 0.0)), text);
    }
}

// Fades of 0.7 to 2.5 s inside a bulletin, and of 0.3 s in both copies of a packet, to silence or
// below the noise, at both speeds, plain and with A&FC and the squelch on: every loss is marked by one
// packet's worth of "_" and nothing else is (pactormeasure fades runs them at two more places). The station
// goes on counting through a fade, and the decoder finds its packets on their grid afterwards with the count
// the gap predicts. Before, half a second without a signal ended the transmission, and the loss of every case
// that lost a packet went unmarked ("...SEA AREA FOUR: SW 8 TO 9, VEERING NW LATER..." without "FOUR: SW 8"
// and without "_").
TEST(PactorDecoder, EveryFadeMarksItsLoss) {
    using namespace Pactortraffic;
    std::map<std::string, int32_t> lossesOf;
    for (const TTraffic& c : FadeCases({0.8})) {
        const TTally t = Judge(c, Decode(c));
        EXPECT_EQ(t.LostSilently + t.LostAtStart + t.LostAtEnd, 0) << c.Describe << t.Notes;
        EXPECT_EQ(t.FalseMarks, 0) << c.Describe << t.Notes;
        EXPECT_EQ(t.GarbageBytes + t.Duplicated, 0) << c.Describe;
        lossesOf[c.Describe.substr(0, c.Describe.find(" at "))] += t.LostMarked > 0;
    }
    // Every kind of fade takes a packet.
    for (const auto& [kind, losses] : lossesOf)
        EXPECT_GT(losses, 0) << kind;
}

// After a pause the next packet continues the transmission only where the station's packet grid and
// count would have brought it: an idle of whole packet periods whose count has gone on as the station
// counts is a fade (its loss marked), and a second bulletin after a pause of another length, or with
// another count, is a new transmission whose first packet is put out without "_", even when it
// carries the count the first bulletin ended on (before, the count was kept through a second of idle
// keying and that packet passed for a repeat). A shut squelch in the pause changes nothing.
TEST(PactorDecoder, AGapReadsAsAFadeOnlyWherePeriodsAndCountSaySo) {
    for (int32_t baud : {100, 200}) {
        SCOPED_TRACE(testing::Message() << baud << " Bd");
        const size_t n = size_t(PactorDataBytes(baud));
        const size_t packetBits = size_t(8 * (PactorLastByte(baud) + 1));
        const std::string first = Padded("ZCZC PB01\r\nGALE\r\nNNNN\r\n", baud);
        const std::string second = Padded("ZCZC PB02\r\nFOG\r\nNNNN\r\n", baud);
        const std::vector<TPactorSend> a = PactorStream(baud, first, 2, false, 1);
        const int32_t last = a.back().Counter;
        // Four empty packet periods take two packets, each sent twice: the count goes on by three.
        const struct {
            const char* What;
            size_t IdleBits;
            bool Squelch;
            int32_t FirstCount;
            std::string Expected;
        } cases[] = {
            {"a second of idle, the last count again", size_t(baud), false, last, first + second},
            {"a second of idle, the squelch shut in it", size_t(baud), true, last, first + second},
            {"three seconds of idle, the next count", size_t(3 * baud), false, (last + 1) & 3,
             first + second},
            {"four packet periods of idle, the count gone on", 4 * packetBits, false, (last + 3) & 3,
             first + std::string(n, '_') + second},
            {"four packet periods of idle, the squelch shut in it", 4 * packetBits, true, (last + 3) & 3,
             first + std::string(n, '_') + second},
            {"four packet periods of idle, another count", 4 * packetBits, false, last, first + second},
        };
        for (const auto& k : cases) {
            SCOPED_TRACE(k.What);
            TPactorCase c;
            c.Baud = baud;
            std::vector<uint8_t> bits = PactorBits(baud, a, 120, 0);
            const size_t idleFrom = bits.size();
            AppendIdle(bits, k.IdleBits);
            const std::vector<uint8_t> rest =
                PactorBits(baud, PactorStream(baud, second, 2, false, k.FirstCount), 0, 300);
            bits.insert(bits.end(), rest.begin(), rest.end());
            TPactorRig rig(c);
            // One block in the middle of the idle with the squelch shut.
            const size_t shut = size_t((double(idleFrom) + k.IdleBits / 2.0) / baud * Signalgen::WorkRate) /
                                TRxChain::BlockSize * TRxChain::BlockSize;
            Signalgen::RunBlocks(*rig.Chain, Keyed(c, bits), [&](size_t At) {
                rig.Chain->IsSquelch = k.Squelch && At == shut ? 1 : 0;
                rig.Chain->SquelchLevel = 1e30;
            });
            EXPECT_EQ(rig.Host.Text, k.Expected);
        }
    }
}

// Sequences of three bulletins (noise, mistuning, fades, pauses, A&FC, squelch) in which a false
// packet passed the CRC and put 8 or 20 garbage bytes among the text before: a packet that begins a
// transmission now waits for another packet on its grid, and none of them comes out. Every packet
// lost is marked. The seeds are those of pactormeasure sequences.
TEST(PactorDecoder, FalsePacketsOfGeneratedTrafficStayOut) {
    using namespace Pactortraffic;
    for (uint32_t seed : {83u, 285u, 455u, 771u, 968u, 1374u}) {
        const TTraffic c = SequenceCase(seed);
        const std::string out = Decode(c);
        const TTally t = Judge(c, out);
        EXPECT_EQ(t.GarbageBytes, 0) << c.Describe << "\n" << out;
        EXPECT_EQ(t.LostSilently + t.LostAtStart + t.LostAtEnd + t.Duplicated, 0) << c.Describe << t.Notes;
    }
}

// Transmissions of one packet, each sent twice: the two copies, both passing the CRC at the station's
// repeat spacing, confirm the packet, which comes out once, without "_", alone or three times in a row
// from the same count, in silence or in noise, plain and with A&FC and the squelch on; so do those of
// generated traffic in which one-packet transmissions come among short bulletins (some of these seeds
// also put a "_" between two transmissions when the grid of a one-packet transmission was taken to
// carry its period through the pause). Before, a packet that began a transmission waited for another
// count on its grid, which a transmission of one packet never brings: none of them came out.
TEST(PactorDecoder, OnePacketTransmissionsComeOut) {
    using namespace Pactortraffic;
    std::vector<TTraffic> cases = OnePacketCases();
    for (uint32_t seed : {1009u, 1021u, 1036u, 1042u, 1072u, 1120u, 1127u})
        cases.push_back(OnePacketSequenceCase(seed));
    for (const TTraffic& c : cases) {
        const std::string out = Decode(c);
        const TTally t = Judge(c, out);
        EXPECT_GT(t.Singles, 0) << c.Describe;
        EXPECT_EQ(t.Received, t.Packets) << c.Describe << "\n" << out;
        EXPECT_EQ(t.GarbageBytes + t.Duplicated + t.FalseMarks, 0) << c.Describe << "\n" << out << t.Notes;
    }
}

// A packet sent once confirms nothing, even where memory ARQ gives it again from the noise after it
// (the sum of the noise with the one copy is that copy, inverted; with seed 15 it does at 100 Bd):
// a copy that only memory ARQ read is no second copy.
TEST(PactorDecoder, APacketSentOnceStaysOut) {
    for (int32_t baud : {100, 200})
        for (uint32_t seed : {15u, 16u})
            for (double snr : {10.0, 20.0}) {
                TPactorCase c;
                c.Baud = baud;
                std::vector<double> x =
                    WeightedFsk(PactorBits(baud, PactorStream(baud, "QRU 22\r\n", 1), 120, 0), {}, baud,
                                c.CentreHz - 100.0, c.CentreHz + 100.0, c.Amplitude);
                x.resize(x.size() + size_t(3 * Signalgen::WorkRate), 0.0);
                Signalgen::AddNoise(x, snr, Signalgen::TonePower(c.Amplitude), seed);
                TPactorRig rig(c);
                EXPECT_EQ(rig.Run(Signalgen::ToSamples(x)), "")
                    << baud << " Bd, " << snr << " dB, seed " << seed;
            }
}

// In a long clean bulletin at 200 Bd the decoder of 100 Bd misreads a packet of the signal the same way
// from both its copies, and the misread passes the CRC both times, as a pair of copies would: it
// confirms nothing, as the decoder of 200 Bd reads the signal's packets meanwhile (without that, its 8
// bytes of garbage came out).
TEST(PactorDecoder, APacketMisreadTwiceFromTheOtherSpeedStaysOut) {
    using namespace Pactortraffic;
    const TTraffic c = CleanCase(2809);
    ASSERT_EQ(c.Baud, 200);
    const std::string out = Decode(c);
    const TTally t = Judge(c, out);
    EXPECT_EQ(t.GarbageBytes, 0) << out;
    EXPECT_EQ(t.Received, t.Packets);
}

// After a transmission of one packet, a pause of whole packet periods whose count has gone on as a
// station sending each packet twice counts reads as a fade, its loss marked; the same pause three bits
// longer does not, as no station's packet period strays that far from the packet's length: the next
// bulletin begins anew without "_". Before, the period measured over the two copies alone was taken to
// be uncertain by half a bit for every slot, and the longer pause passed for a fade too.
TEST(PactorDecoder, AfterOnePacketOnlyTheStationsGridCarriesAFade) {
    for (int32_t baud : {100, 200}) {
        SCOPED_TRACE(testing::Message() << baud << " Bd");
        const size_t n = size_t(PactorDataBytes(baud));
        const size_t packetBits = size_t(8 * (PactorLastByte(baud) + 1));
        const std::string first = Padded("QRU 22\r\n", baud).substr(0, n);
        const std::string second = Padded(std::string(n, 'A') + "NNNN", baud);
        for (const size_t extraBits : {size_t(0), size_t(3)}) {
            SCOPED_TRACE(testing::Message() << "idle of four packet periods and " << extraBits << " bits");
            std::vector<uint8_t> bits = PactorBits(baud, PactorStream(baud, first, 2, false, 1), 120, 0);
            AppendIdle(bits, 4 * packetBits + extraBits);
            const std::vector<uint8_t> rest =
                PactorBits(baud, PactorStream(baud, second, 2, false, 0), 0, 300);
            bits.insert(bits.end(), rest.begin(), rest.end());
            TPactorCase c;
            c.Baud = baud;
            TPactorRig rig(c);
            EXPECT_EQ(rig.Run(Keyed(c, bits)), first + (extraBits ? "" : std::string(n, '_')) + second);
        }
    }
}

// A repeated count is a repetition even when its data differ; a count that steps back is a gap.
TEST(PactorDecoder, CountDecidesWhatIsNew) {
    std::vector<TPactorSend> sends = {{"FIRST   ", 1, false}, {"SECOND  ", 1, true},  {"THIRD   ", 2, false},
                                      {"FOURTH  ", 1, true},  {"FIFTH   ", 2, false}, {"SIXTH   ", 3, false},
                                      {"SEVENTH ", 0, true}};
    TPactorCase c;
    EXPECT_EQ(Decode(c, sends), "FIRST   THIRD   ________FOURTH  FIFTH   SIXTH   SEVENTH ");
}

// Each transmission alone fails the CRC (a few bits received weakly wrong, other bits in each copy),
// but the sum of the two, the inverted one counted with reversed sign, passes: memory ARQ. Sent
// once, the same damaged packets give nothing.
TEST(PactorDecoder, MemoryArqCombinesTwoBadCopies) {
    for (int32_t baud : {100, 200})
        for (int32_t repeats : {2, 1}) {
            std::vector<TPactorSend> sends = PactorStream(baud, Bulletin, repeats);
            std::vector<uint8_t> bits = PactorBits(baud, sends);
            const size_t packetBits = size_t(8 * (PactorLastByte(baud) + 1));
            std::mt19937 rng(77);
            std::vector<double> weights(bits.size(), 1.0);
            for (size_t i = 0; i < sends.size(); ++i) {
                // Three wrong bits after the header of each transmission, never the same bit in
                // the two copies (bits 3j + 8 in one, 3j + 9 in the other).
                size_t first = PactorSendBit(baud, i);
                for (int32_t k = 0; k < 3; ++k)
                    weights[first + 8 + 3 * (rng() % ((packetBits - 8) / 3)) + i % 2] = -0.35;
            }
            TPactorCase c;
            c.Baud = baud;
            TPactorRig rig(c);
            EXPECT_EQ(rig.Run(Keyed(c, bits, weights)), repeats == 2 ? Padded(Bulletin, baud) : "")
                << baud << " Bd, " << repeats << " sends";
        }
}

// Noise and a small mistuning: every packet still comes through.
TEST(PactorDecoder, NoiseAndOffset) {
    struct TCase {
        int32_t Baud;
        double SnrDb;
        double OffsetHz;
    };
    for (const TCase& k : {TCase{100, 10, 0}, TCase{100, 20, 10}, TCase{100, 20, -10}, TCase{200, 12, 0},
                           TCase{200, 20, 10}, TCase{200, 20, -10}}) {
        for (uint32_t seed : {21u, 22u, 23u}) {
            TPactorCase c;
            c.Baud = k.Baud;
            c.SnrDb = k.SnrDb;
            c.OffsetHz = k.OffsetHz;
            c.Seed = seed;
            EXPECT_EQ(Decode(c, PactorStream(k.Baud, Bulletin, 2)), Padded(Bulletin, k.Baud))
                << k.Baud << " Bd, SNR " << k.SnrDb << " dB, offset " << k.OffsetHz << " Hz, seed " << seed;
        }
    }
}

// Packets received against SNR in 2500 Hz, each sent twice; a packet counts when its data come out
// right (the table is printed).
TEST(PactorDecoder, PacketSuccessAgainstSnr) {
    std::printf("PACTOR FEC packets received (two sends each, SNR in 2500 Hz):\n");
    for (int32_t baud : {100, 200}) {
        for (double snr : {6.0, 3.0, 0.0, -3.0}) {
            int32_t good = 0, total = 0;
            for (uint32_t seed : {31u, 32u, 33u}) {
                std::string text;
                std::mt19937 rng(seed);
                for (int i = 0; i < 40 * PactorDataBytes(baud); ++i)
                    text += char('A' + rng() % 26);
                TPactorCase c;
                c.Baud = baud;
                c.SnrDb = snr;
                c.Seed = seed;
                std::string got = Decode(c, PactorStream(baud, text, 2));
                const size_t n = size_t(PactorDataBytes(baud));
                for (size_t p = 0; p < text.size() / n; ++p) {
                    ++total;
                    if (got.find(text.substr(p * n, n)) != std::string::npos) ++good;
                }
            }
            std::printf("  %d Bd %+5.1f dB: %5.1f %% (%d of %d)\n", baud, snr, 100.0 * good / total, good,
                        total);
            if (snr >= 6) {
                EXPECT_GE(good, total * 95 / 100) << baud << " Bd, " << snr << " dB";
            }
        }
    }
}

// A closed squelch fills the ring with zeros: no header, nothing out.
TEST(PactorDecoder, ClosedSquelch) {
    for (int32_t baud : {100, 200}) {
        TPactorCase c;
        c.Baud = baud;
        TPactorRig rig(c);
        rig.Chain->IsSquelch = 1;
        rig.Chain->SquelchLevel = 1e9;
        EXPECT_EQ(rig.Run(Keyed(c, PactorBits(baud, PactorStream(baud, Bulletin, 2)))), "");
    }
}

// Only the 200 Bd decoder writes the oscillogram, one value per 61 samples.
TEST(PactorDecoder, OnlyTheFastDecoderFeedsTheOscillogram) {
    TPactorCase c;
    TPactorRig rig(c);
    std::vector<int16_t> s = Keyed(c, PactorBits(100, PactorStream(100, "OSC", 1)));
    s.resize(61 * 50);
    const int32_t start = rig.Chain->OscIndex;
    for (int16_t v : s)
        rig.Chain->Pactor100Decoder.Process(v);
    EXPECT_EQ(rig.Chain->OscIndex, start);
    EXPECT_EQ(rig.Chain->OscChanged, 0);
    for (int16_t v : s)
        rig.Chain->Pactor200Decoder.Process(v);
    EXPECT_EQ((rig.Chain->OscIndex - start) & 2047, 50);
}

// SetBaud returns a decoder to the state of a fresh one: the same samples give the same output.
TEST(PactorDecoder, SetBaudResetsLikeFresh) {
    for (int32_t baud : {100, 200}) {
        TPactorCase c;
        c.Baud = baud;
        c.SnrDb = 8;
        std::vector<int16_t> s = Keyed(c, PactorBits(baud, PactorStream(baud, Bulletin, 2, false, 3)));
        TPactorRig fresh(c), used(c);
        used.Run(std::vector<int16_t>(s.begin(), s.begin() + s.size() / 2));
        EXPECT_NE(used.Decoder(baud).LastCounter, -1);
        used.Decoder(baud).SetBaud(baud);
        used.Other(baud).SetBaud(baud == 200 ? 100 : 200);
        used.Host.Clear();
        EXPECT_EQ(used.Run(s), fresh.Run(s)) << baud << " Bd";
        EXPECT_EQ(fresh.Host.Text, Padded(Bulletin, baud));
    }
}

// A far retune before any packet has been read (the automatic frequency control pulling the tones
// onto a signal that came up 150 Hz off them) reads the kept samples again: both decoders' rings
// then hold, value for value, what decoders tuned there from the start hold, and the first packet,
// read half with the old tones and sent only once, comes out. A retune by a few hertz reads
// nothing again, and neither does a far one once packets have been read from the kept samples.
TEST(PactorDecoder, FarRetuneReadsTheKeptSamplesAgain) {
    for (int32_t baud : {100, 200}) {
        SCOPED_TRACE(testing::Message() << baud << " Bd");
        TPactorCase c;
        c.Baud = baud;
        c.OffsetHz = 150;
        std::vector<int16_t> s = Keyed(c, PactorBits(baud, PactorStream(baud, Bulletin, 1), 0, 100));
        s.insert(s.begin(), 5000, 0);
        TPactorCase tuned = c;
        tuned.CentreHz += c.OffsetHz;
        TPactorRig off(c), on(tuned);
        // Into the first packet, at a block's end: 58 of its bits at 200 Bd, 29 at 100 Bd.
        const size_t split = 4 * TRxChain::BlockSize;
        off.Run(std::vector<int16_t>(s.begin(), s.begin() + split));
        on.Run(std::vector<int16_t>(s.begin(), s.begin() + split));
        auto ringsEqual = [](const TPactorFecDecoder& a, const TPactorFecDecoder& b) {
            return a.RingIndex == b.RingIndex &&
                   std::equal(std::begin(a.Ring), std::end(a.Ring), std::begin(b.Ring));
        };
        const Signalgen::TTuning was = Signalgen::Tuning(c.CentreHz, PactorShiftUnits);
        const Signalgen::TTuning t = Signalgen::Tuning(tuned.CentreHz, PactorShiftUnits);
        for (int32_t b : {100, 200}) {
            TPactorFecDecoder& d = off.Decoder(b);
            const std::vector<float> before(std::begin(d.Ring), std::end(d.Ring));
            d.SetTones(was.Low + 6, was.High + 6);
            EXPECT_TRUE(std::equal(before.begin(), before.end(), std::begin(d.Ring))) << "a small retune";
            EXPECT_FALSE(ringsEqual(d, on.Decoder(b)));
            d.SetTones(t.Low, t.High);
            EXPECT_TRUE(ringsEqual(d, on.Decoder(b))) << b << " Bd decoder";
        }
        const std::vector<int16_t> rest(s.begin() + split, s.end());
        EXPECT_EQ(off.Run(rest), Padded(Bulletin, baud));
        EXPECT_EQ(on.Run(rest), Padded(Bulletin, baud));
        // Packets read: the same far retune now leaves the ring as it is and adds nothing.
        TPactorFecDecoder& d = on.Decoder(baud);
        const std::vector<float> before(std::begin(d.Ring), std::end(d.Ring));
        d.SetTones(t.Low + 300, t.High + 300);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), std::begin(d.Ring)));
        EXPECT_EQ(on.Host.Text, Padded(Bulletin, baud));
    }
}

// Long runs of input that is no PACTOR (noise, a carrier, clipped noise, random keying) keep the
// decoders' state in range; a stream after them still decodes (after at most one run of "_" for
// the count of a packet that noise may have faked).
TEST(PactorDecoder, LongRunsOfNonsenseStayBounded) {
    TPactorCase c;
    TPactorRig rig(c);
    const uint32_t seed = 5151;
    std::printf("seed %u\n", seed);
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 6000.0);
    const int32_t minutes = 10;
    std::vector<int16_t> block(TRxChain::BlockSize);
    const int64_t total = int64_t(minutes) * 60 * 11025;
    double phase = 0;
    int32_t bit = 0;
    for (int64_t i = 0; i < total; i += TRxChain::BlockSize) {
        int32_t kind = int32_t((i / (11025 * 30)) % 4);
        for (int32_t j = 0; j < TRxChain::BlockSize; ++j) {
            double x;
            if (kind == 0) {
                x = noise(rng);
            } else if (kind == 1) {
                phase += 2 * M_PI * 2300.0 / 11025;
                x = 12000 * std::sin(phase) + 0.05 * noise(rng);
            } else if (kind == 2) {
                x = 8 * noise(rng);
            } else {
                if ((i + j) % 55 == 0) bit = int32_t(rng() & 1);
                phase += 2 * M_PI * (bit ? 2300.0 : 2100.0) / 11025;
                x = 9000 * std::sin(phase) + 0.3 * noise(rng);
            }
            block[size_t(j)] = int16_t(std::max(-32768.0, std::min(32767.0, x)));
        }
        rig.Chain->ProcessBlock(block.data(), 0);
        for (TPactorFecDecoder* d : {&rig.Chain->Pactor100Decoder, &rig.Chain->Pactor200Decoder}) {
            ASSERT_GE(d->RingIndex, 0);
            ASSERT_LT(d->RingIndex, TPactorFecDecoder::RingSize);
            ASSERT_GE(d->SkipCount, 0);
            ASSERT_LE(d->SkipCount, 88 * 23 + 66);
            ASSERT_GE(d->LastCounter, -1);
            ASSERT_LE(d->LastCounter, 3);
            ASSERT_TRUE(std::isfinite(d->Soft));
        }
    }
    std::printf("%zu characters out of %d minutes of nonsense\n", rig.Host.Text.size(), minutes);
    rig.Host.Clear();
    std::string got = rig.Run(Keyed(c, PactorBits(100, PactorStream(100, Bulletin, 2))));
    const std::string expected = Padded(Bulletin, 100);
    if (got.size() == expected.size() + 8) {
        EXPECT_EQ(got.substr(0, 8), "________");
    }
    EXPECT_EQ(got.substr(got.size() - std::min(got.size(), expected.size())), expected);
}

} // namespace pactor_decoder_test
