// The NAVTEX decoder end to end: SITOR-B broadcasts keyed as 100 Bd FSK (upper tone = 1), through
// the receive chain's block step, with what the decoder hands to the host.
#include "receiver/decoders/navtexdecoder.h"
#include "tests/receiver/decoders/navpac_support.h"
#include "tests/support/recordings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>

namespace navtex_decoder_test {

using namespace Navpactest;

namespace {

const std::string Message = "ZCZC FA01\r\nSECURITE 1234 NM WEST OF CAPE, GALE 8.\r\nNNNN\r\n";
// Phasing characters before the text.
constexpr int32_t Lead = 16;

struct TNavtexCase {
    double CentreHz = 1000.0;
    // The signal's offset from the tuning.
    double OffsetHz = 0.0;
    // SNR in 2500 Hz; NoNoise for a clean signal.
    double SnrDb = NoNoise;
    uint32_t Seed = 1;
    int32_t FastSync = 1;
    // The tones are swapped on the air and the receiver is switched to Reverse.
    bool Reverse = false;
    double Amplitude = 8000.0;

    static constexpr double NoNoise = 1000.0;
};

// The receive chain in NAVTEX mode with the decoder started and tuned.
struct TNavtexRig {
    explicit TNavtexRig(const TNavtexCase& Case) : Chain(std::make_unique<TRxChain>()) {
        Chain->SetHost(&Host);
        Chain->CurrentMode = rmNavtex;
        Chain->DoFastSync = Case.FastSync;
        Chain->ReverseTones = Case.Reverse ? 1 : 0;
        Signalgen::TTuning t = Signalgen::Tuning(Case.CentreHz, NavtexShiftUnits);
        Chain->SetToneState(t.Low, t.High);
        Chain->NavtexDecoder.Start();
        Chain->NavtexDecoder.SetTones(t.Low, t.High);
    }
    // Runs the samples and a second of silence after them; the text received so far.
    std::string Run(const std::vector<int16_t>& Samples) {
        Signalgen::RunBlocks(*Chain, Samples);
        Signalgen::RunBlocks(*Chain, std::vector<int16_t>(11025, 0));
        return Text();
    }
    std::string Text() const { return NavtexToText(Host.Sequence); }

    TSequenceHost Host;
    std::unique_ptr<TRxChain> Chain;
};

// The samples of a slot stream keyed by the case, after a short silence.
std::vector<int16_t> Keyed(const TNavtexCase& Case, const std::vector<int32_t>& Slots,
                           const std::vector<double>& Weights = {}) {
    std::vector<uint8_t> bits = SlotBits(Slots);
    const double hi = Case.CentreHz + 85.0 + Case.OffsetHz, lo = Case.CentreHz - 85.0 + Case.OffsetHz;
    std::vector<double> x = Case.Reverse ? WeightedFsk(bits, Weights, 100.0, hi, lo, Case.Amplitude)
                                         : WeightedFsk(bits, Weights, 100.0, lo, hi, Case.Amplitude);
    x.insert(x.begin(), 3000, 0.0);
    if (Case.SnrDb < TNavtexCase::NoNoise)
        Signalgen::AddNoise(x, Case.SnrDb, Signalgen::TonePower(Case.Amplitude), Case.Seed);
    return Signalgen::ToSamples(x);
}

std::string Decode(const TNavtexCase& Case, const std::vector<int32_t>& Slots,
                   const std::vector<double>& Weights = {}) {
    TNavtexRig rig(Case);
    return rig.Run(Keyed(Case, Slots, Weights));
}

// The text without the "_" that the decoder gives for the silence after a broadcast (one per
// character until it drops the synchronisation); fails when there are more than a few.
std::string WithoutTail(const std::string& Text) {
    size_t n = Text.size();
    while (n > 0 && Text[n - 1] == '_')
        --n;
    EXPECT_LE(Text.size() - n, 8u) << "too many '_' after the broadcast";
    return Text.substr(0, n);
}

// A bit in the seven-bit code of slot Slot flipped: the code then has three or five 1 bits.
void FlipBit(std::vector<int32_t>& Slots, int32_t Slot, int32_t Bit) {
    Slots[size_t(Slot)] ^= 1 << (6 - Bit);
}

// Random words of letters and figures, the same for a seed.
std::string RandomText(size_t Length, uint32_t Seed) {
    std::mt19937 rng(Seed);
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const std::string figures = "0123456789.,-/";
    std::string t;
    while (t.size() < Length) {
        uint32_t kind = rng() % 10;
        uint32_t len = 2 + rng() % 7;
        for (uint32_t i = 0; i < len; ++i)
            t += kind < 8 ? letters[rng() % letters.size()] : figures[rng() % figures.size()];
        t += rng() % 8 == 0 ? "\r\n" : " ";
    }
    return t;
}

} // namespace

TEST(NavtexDecoder, CleanBroadcastDecodesExactly) {
    for (int32_t fast : {0, 1})
        for (double centre : {1000.0, 1700.0, 2200.0})
            for (bool reverse : {false, true}) {
                TNavtexCase c;
                c.FastSync = fast;
                c.CentreHz = centre;
                c.Reverse = reverse;
                EXPECT_EQ(WithoutTail(Decode(c, NavtexSlots(NavtexBroadcast(Message)))), Message)
                    << "fast sync " << fast << ", centre " << centre << ", reverse " << reverse;
            }
}

// Every character goes through the host in order; the phasing signals too (indices 33 and 34,
// which print nothing), and the phasing of a transmission starts with a letters shift.
TEST(NavtexDecoder, HandsOutCharacterIndices) {
    TNavtexCase c;
    TNavtexRig rig(c);
    rig.Run(Keyed(c, NavtexSlots(NavtexBroadcast("AB\r\n", Lead, 6))));
    const std::vector<int32_t> chars = {28, 0, 1, 26, 27};
    auto& seq = rig.Host.Sequence;
    auto at = std::search(seq.begin(), seq.end(), chars.begin(), chars.end());
    ASSERT_NE(at, seq.end());
    EXPECT_EQ(*(at - 1), 33) << "the last phasing pair before the text";
    EXPECT_EQ(*(at + 5), 28) << "the letters shift of the phasing after it";
    EXPECT_EQ(*(at + 6), 33) << "the first phasing pair after it";
    EXPECT_EQ(std::count(seq.begin(), seq.end(), 28), 3) << "one for each phasing, one in the text";
    EXPECT_EQ(rig.Host.Text, "") << "no \"_\" for the silence after the transmission";
}

// A damaged first copy is mended by its repeat and the other way round.
TEST(NavtexDecoder, OneGoodCopyMendsTheOther) {
    const std::vector<int32_t> chars = NavtexBroadcast(Message, Lead);
    struct TDamage {
        const char* Name;
        bool First;
        bool Repeat;
    };
    for (const TDamage& d : {TDamage{"first copies", true, false}, TDamage{"repeats", false, true},
                             TDamage{"alternately", true, true}}) {
        std::vector<int32_t> slots = NavtexSlots(chars);
        // Every third character of the text loses one bit in one copy.
        for (int32_t n = Lead; n < int32_t(chars.size()) - 6; n += 3) {
            bool first = d.First && (!d.Repeat || (n / 3) % 2 == 0);
            FlipBit(slots, first ? FirstCopySlot(n) : RepeatSlot(n), n % 7);
        }
        for (int32_t fast : {0, 1}) {
            TNavtexCase c;
            c.FastSync = fast;
            EXPECT_EQ(WithoutTail(Decode(c, slots)), Message) << d.Name << ", fast sync " << fast;
        }
    }
}

// When both copies are damaged and their soft sum is no character either, the character is lost
// and shows as "_" in its place.
TEST(NavtexDecoder, BothCopiesLostGiveUnderscore) {
    const std::vector<int32_t> chars = NavtexBroadcast(Message, Lead);
    // The E of SECURITE in the character stream.
    const std::vector<int32_t> text = TextToNavtex(Message);
    const std::vector<int32_t> word = TextToNavtex("SECURITE");
    auto at = std::search(text.begin(), text.end(), word.begin() + 1, word.end());
    ASSERT_NE(at, text.end());
    const int32_t e = Lead + int32_t(at - text.begin()) + 1;
    // The same bit wrong in both copies: their soft sum has five 1 bits too.
    std::vector<int32_t> slots = NavtexSlots(chars);
    FlipBit(slots, FirstCopySlot(e), 0);
    FlipBit(slots, RepeatSlot(e), 0);
    std::string expected = Message;
    expected[expected.find("SECURITE") + 1] = '_';
    for (int32_t fast : {0, 1}) {
        TNavtexCase c;
        c.FastSync = fast;
        EXPECT_EQ(WithoutTail(Decode(c, slots)), expected) << "fast sync " << fast;
    }
}

// Both copies invalid, but in different bits and each wrong bit only weakly received: the sum of
// their soft values is the character.
TEST(NavtexDecoder, SoftSumOfTwoBadCopies) {
    const std::vector<int32_t> chars = NavtexBroadcast(Message, Lead);
    std::vector<int32_t> slots = NavtexSlots(chars);
    std::vector<double> weights(slots.size() * 7, 1.0);
    for (int32_t n = Lead + 2; n < int32_t(chars.size()) - 6; n += 4) {
        weights[size_t(7 * FirstCopySlot(n) + n % 7)] = -0.3;
        weights[size_t(7 * RepeatSlot(n) + (n + 3) % 7)] = -0.3;
    }
    TNavtexCase c;
    TNavtexRig rig(c);
    EXPECT_EQ(WithoutTail(rig.Run(Keyed(c, slots, weights))), Message);
}

// "ZCZC" straight after the phasing prints once, whichever phasing signal the broadcast sends in
// the first-copy slots: taken the other way round, the phasing would set the decoder on the wrong
// slot parity, whose first characters print again once the text puts the parity right ("ZCZCZC").
TEST(NavtexDecoder, MessagesAfterPhasingPrintOnceInEitherPhasingOrder) {
    const std::vector<std::string> texts = {"ZCZC KE12\r\nGALE WARNING\r\nNNNN\r\n",
                                            "ZCZC KE13\r\nNIL\r\nNNNN\r\n",
                                            "ZCZC KE14\r\nICE REPORT 12 NM\r\nNNNN\r\n"};
    std::string expected;
    for (const std::string& t : texts)
        expected += t;
    for (bool swapped : {false, true})
        for (int32_t lead : {12, 20, 40})
            for (int32_t silence : {0, 331, 1777})
                for (double snr : {TNavtexCase::NoNoise, 6.0}) {
                    TNavtexCase c;
                    c.SnrDb = snr;
                    c.Seed = uint32_t(lead * 10000 + silence);
                    std::vector<int16_t> x = Keyed(c, NavtexSlots(NavtexMessages(texts, lead), swapped));
                    x.insert(x.begin(), size_t(silence), 0);
                    TNavtexRig rig(c);
                    EXPECT_EQ(WithoutTail(rig.Run(x)), expected)
                        << (swapped ? "swapped" : "usual") << " phasing, lead " << lead << ", silence "
                        << silence << ", SNR " << snr << ", seed " << c.Seed;
                }
}

// Two transmissions with the transmitter off between them (silence, or the noise of the band): the
// pane shows the two messages and nothing else, no "_" for the end of the first transmission and
// no characters read from the noise. The first message ends in figures and the second starts
// straight after its phasing without a letters shift: the phasing of a new transmission puts the
// text back in letters.
TEST(NavtexDecoder, NothingBetweenTransmissions) {
    const std::string first = "ZCZC KA44\r\nWIND NW 8, SEA 4.5 M, POSITION 5830N 01200E\r\n";
    const std::string second = "NOW IS THE TIME FOR ALL GOOD MEN\r\nNNNN\r\n";
    for (int32_t fast : {0, 1})
        for (double gapSeconds : {2.0, 9.0})
            for (double snr : {TNavtexCase::NoNoise, 10.0, 3.0}) {
                TNavtexCase c;
                c.FastSync = fast;
                c.CentreHz = 1000;
                c.Seed = uint32_t(500 + gapSeconds * 10 + (snr < 100 ? snr : 0));
                std::vector<double> x = WeightedFsk(SlotBits(NavtexSlots(NavtexBroadcast(first, Lead, 6))),
                                                    {}, 100.0, 915.0, 1085.0, c.Amplitude);
                x.resize(x.size() + size_t(gapSeconds * 11025), 0.0);
                std::vector<double> y = WeightedFsk(SlotBits(NavtexSlots(NavtexMessages({second}, Lead))), {},
                                                    100.0, 915.0, 1085.0, c.Amplitude);
                x.insert(x.end(), y.begin(), y.end());
                x.resize(x.size() + 2 * 11025, 0.0);
                if (snr < TNavtexCase::NoNoise)
                    Signalgen::AddNoise(x, snr, Signalgen::TonePower(c.Amplitude), c.Seed);
                TNavtexRig rig(c);
                Signalgen::RunBlocks(*rig.Chain, Signalgen::ToSamples(x));
                EXPECT_EQ(rig.Text(), first + second) << "fast sync " << fast << ", gap " << gapSeconds
                                                      << " s, SNR " << snr << ", seed " << c.Seed;
            }
}

// Minutes of band noise alone print nothing.
TEST(NavtexDecoder, NoiseAlonePrintsNothing) {
    for (int32_t fast : {0, 1})
        for (uint32_t seed : {61u, 62u, 63u}) {
            TNavtexCase c;
            c.FastSync = fast;
            c.CentreHz = 1000;
            std::vector<double> x(size_t(120 * 11025), 0.0);
            Signalgen::AddNoise(x, 6.0, Signalgen::TonePower(c.Amplitude), seed);
            TNavtexRig rig(c);
            Signalgen::RunBlocks(*rig.Chain, Signalgen::ToSamples(x));
            EXPECT_EQ(rig.Text(), "") << "fast sync " << fast << ", seed " << seed;
        }
}

// Without fast synchronisation only the phasing pair starts the decoder; with it, a stream that
// starts in the middle of a message is picked up after a few characters.
TEST(NavtexDecoder, MidStreamStartNeedsFastSync) {
    std::string text;
    for (int i = 0; i < 4; ++i)
        text += "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG ";
    // No phasing anywhere: not before the text and not after it.
    std::vector<int32_t> slots = NavtexSlots(NavtexBroadcast(text, 0, 0));
    // Start 40 slots in (about 2.8 s), in a repeat slot.
    slots.erase(slots.begin(), slots.begin() + 41);
    TNavtexCase c;
    c.FastSync = 0;
    {
        TNavtexRig rig(c);
        rig.Run(Keyed(c, slots));
        EXPECT_TRUE(rig.Host.Sequence.empty());
    }
    c.FastSync = 1;
    std::string got = WithoutTail(Decode(c, slots));
    // Everything from shortly after the start to the end, exactly.
    EXPECT_GE(got.size(), text.size() - 20 - 10);
    EXPECT_EQ(got, text.substr(text.size() - got.size()));
}

// A closed squelch feeds zeros: nothing is acquired; closing it during a message makes the decoder
// lose the synchronisation, and it picks up the next broadcast after opening again.
TEST(NavtexDecoder, ClosedSquelch) {
    TNavtexCase c;
    std::vector<int16_t> s = Keyed(c, NavtexSlots(NavtexBroadcast(Message)));
    {
        TNavtexRig rig(c);
        rig.Chain->IsSquelch = 1;
        rig.Chain->SquelchLevel = 1e9;
        rig.Run(s);
        EXPECT_TRUE(rig.Host.Sequence.empty());
        EXPECT_EQ(rig.Chain->NavtexDecoder.Tracking, 0);
    }
    for (int32_t fast : {0, 1}) {
        c.FastSync = fast;
        TNavtexRig rig(c);
        Signalgen::RunBlocks(*rig.Chain, std::vector<int16_t>(s.begin(), s.begin() + s.size() / 2));
        EXPECT_EQ(rig.Chain->NavtexDecoder.Phased, 1);
        rig.Chain->IsSquelch = 1;
        rig.Chain->SquelchLevel = 1e9;
        Signalgen::RunBlocks(*rig.Chain, std::vector<int16_t>(s.begin() + s.size() / 2, s.end()));
        EXPECT_EQ(rig.Chain->NavtexDecoder.Phased, 0) << "fast sync " << fast;
        EXPECT_EQ(rig.Chain->NavtexDecoder.Tracking, 0) << "fast sync " << fast;
        rig.Chain->IsSquelch = 0;
        rig.Host.Sequence.clear();
        EXPECT_EQ(WithoutTail(rig.Run(s)), Message) << "fast sync " << fast;
    }
}

// Noise and a mistuning within what the filters pass still give the message without an error.
TEST(NavtexDecoder, NoiseAndOffset) {
    struct TCase {
        double SnrDb;
        double OffsetHz;
    };
    for (const TCase& k : {TCase{12, 0}, TCase{6, 0}, TCase{20, 10}, TCase{20, -10}, TCase{10, 5}}) {
        for (uint32_t seed : {11u, 12u, 13u}) {
            TNavtexCase c;
            c.SnrDb = k.SnrDb;
            c.OffsetHz = k.OffsetHz;
            c.Seed = seed;
            c.CentreHz = 1700;
            EXPECT_EQ(WithoutTail(Decode(c, NavtexSlots(NavtexBroadcast(Message)))), Message)
                << "SNR " << k.SnrDb << " dB, offset " << k.OffsetHz << " Hz, seed " << seed;
        }
    }
}

// Character error rate against SNR in 2500 Hz: a long text of letters and figures, sent as one
// broadcast per seed; errors are the edit distance between sent and received text.
TEST(NavtexDecoder, CharacterErrorRate) {
    const uint32_t seeds[] = {101, 102, 103, 104};
    std::printf("NAVTEX character error rate (SNR in 2500 Hz, %zu seeds):\n", std::size(seeds));
    struct TRow {
        double SnrDb;
        double MaxRate;
    };
    for (const TRow& row : {TRow{3, 0.0}, TRow{0, 0.002}, TRow{-3, 0.005}, TRow{-5, 0.02}, TRow{-6, 0.06}}) {
        int64_t errors = 0, sent = 0;
        for (uint32_t seed : seeds) {
            std::string text = RandomText(1500, seed);
            TNavtexCase c;
            c.SnrDb = row.SnrDb;
            c.Seed = seed;
            c.CentreHz = 1700;
            std::string got = WithoutTail(Decode(c, NavtexSlots(NavtexBroadcast(text))));
            errors += Signalgen::EditDistance(text, got);
            sent += int64_t(text.size());
        }
        double rate = double(errors) / double(sent);
        std::printf("  %+5.1f dB: %6.2f %% (%lld of %lld)\n", row.SnrDb, 100 * rate, (long long)errors,
                    (long long)sent);
        EXPECT_LE(rate, row.MaxRate) << "SNR " << row.SnrDb << " dB";
    }
}

// Weak broadcasts over ten noise seeds: two messages, a quiet spell of band noise, and a third,
// with everything the pane shows (junk from the noise included) counted against what was sent.
// Holding back what the noise after a transmission gives must not cost characters of the weak
// signal itself: while the transmission goes on, the synchronisation stays. The bounds are what
// the decoder gave when it printed everything it read (0.044 and 0.861).
TEST(NavtexDecoder, WeakBroadcastsOverTenSeeds) {
    const std::string first = "ZCZC KA45\r\nGALE WARNING NR 12 SEA AREA SOUTH, WIND NW 8.\r\nNNNN\r\n";
    const std::string second = "ZCZC FA01\r\nSECURITE 1234 NM WEST OF CAPE, GALE 8.\r\nNNNN\r\n";
    const std::string third = RandomText(400, 7) + "\r\n";
    struct TRow {
        double SnrDb;
        double MaxRate;
    };
    std::printf("NAVTEX weak broadcasts, characters wrong per character sent (10 seeds):\n");
    for (const TRow& row : {TRow{-6, 0.044}, TRow{-9, 0.861}}) {
        int64_t errors = 0, sent = 0;
        for (uint32_t seed = 1; seed <= 10; ++seed) {
            TNavtexCase c;
            c.CentreHz = 1700;
            c.SnrDb = row.SnrDb;
            c.Seed = 7100 + seed;
            const double lo = c.CentreHz - 85.0, hi = c.CentreHz + 85.0;
            std::vector<double> x = WeightedFsk(SlotBits(NavtexSlots(NavtexMessages({first, second}, Lead))),
                                                {}, 100.0, lo, hi, c.Amplitude);
            x.insert(x.begin(), size_t(2 * 11025), 0.0);
            x.insert(x.end(), size_t(4 * 11025), 0.0);
            const std::vector<double> y = WeightedFsk(SlotBits(NavtexSlots(NavtexBroadcast(third, Lead, 6))),
                                                      {}, 100.0, lo, hi, c.Amplitude);
            x.insert(x.end(), y.begin(), y.end());
            x.insert(x.end(), size_t(2 * 11025), 0.0);
            Signalgen::AddNoise(x, c.SnrDb, Signalgen::TonePower(c.Amplitude), c.Seed);
            TNavtexRig rig(c);
            Signalgen::RunBlocks(*rig.Chain, Signalgen::ToSamples(x));
            const std::string text = first + second + third;
            errors += Signalgen::EditDistance(text, rig.Text());
            sent += int64_t(text.size());
        }
        const double rate = double(errors) / double(sent);
        std::printf("  %+5.1f dB: %.3f (%lld of %lld)\n", row.SnrDb, rate, (long long)errors,
                    (long long)sent);
        EXPECT_LE(rate, row.MaxRate) << "SNR " << row.SnrDb << " dB";
    }
}

// SetBaud returns the decoder to the state of a fresh one: the same samples give the same output.
TEST(NavtexDecoder, SetBaudResetsLikeFresh) {
    TNavtexCase c;
    c.SnrDb = 6;
    std::vector<int16_t> s = Keyed(c, NavtexSlots(NavtexBroadcast(Message)));
    TNavtexRig fresh(c), used(c);
    Signalgen::RunBlocks(*used.Chain, std::vector<int16_t>(s.begin(), s.begin() + s.size() / 3));
    used.Chain->NavtexDecoder.SetBaud(100);
    used.Host.Sequence.clear();
    fresh.Run(s);
    used.Run(s);
    EXPECT_EQ(used.Host.Sequence, fresh.Host.Sequence);
    EXPECT_EQ(WithoutTail(fresh.Text()), Message);
}

// One oscillogram value per 61 samples, the tone difference as it is whatever the Normal/Reverse
// switch says; nothing while stopped.
TEST(NavtexDecoder, FeedsTheOscillogram) {
    TNavtexCase c;
    std::vector<int16_t> s = Keyed(c, NavtexSlots(NavtexBroadcast("AB")));
    s.resize(61 * 100);
    std::vector<double> shown[2];
    for (bool reverse : {false, true}) {
        c.Reverse = reverse;
        TNavtexRig rig(c);
        const int32_t start = rig.Chain->OscIndex;
        for (int16_t v : s)
            rig.Chain->NavtexDecoder.Process(v);
        EXPECT_EQ((rig.Chain->OscIndex - start) & 2047, 100);
        EXPECT_EQ(rig.Chain->OscChanged, 1);
        shown[reverse].assign(rig.Chain->OscBuffer + start + 1, rig.Chain->OscBuffer + start + 101);
        rig.Chain->NavtexDecoder.Running = 0;
        for (int16_t v : s)
            rig.Chain->NavtexDecoder.Process(v);
        EXPECT_EQ((rig.Chain->OscIndex - start) & 2047, 100);
    }
    EXPECT_EQ(shown[0], shown[1]);
    EXPECT_GT(*std::max_element(shown[0].begin(), shown[0].end()), 0.0);
    EXPECT_LT(*std::min_element(shown[0].begin(), shown[0].end()), 0.0);
}

// Hours of input that is no NAVTEX (noise, a steady carrier, clipped noise, alternating tones)
// keep every counter and index in range, and a broadcast after them still decodes.
TEST(NavtexDecoder, LongRunsOfNonsenseStayBounded) {
    for (int32_t fast : {0, 1}) {
        TNavtexCase c;
        c.FastSync = fast;
        c.CentreHz = 1700;
        TNavtexRig rig(c);
        TFecDecoder& d = rig.Chain->NavtexDecoder;
        const uint32_t seed = 4242;
        std::printf("seed %u\n", seed);
        std::mt19937 rng(seed);
        std::normal_distribution<double> noise(0.0, 6000.0);
        const int32_t minutes = 10;
        std::vector<int16_t> block(TRxChain::BlockSize);
        int64_t total = int64_t(minutes) * 60 * 11025;
        double phase = 0;
        int32_t maxScore = 0;
        for (int64_t i = 0; i < total; i += TRxChain::BlockSize) {
            int32_t kind = int32_t((i / (11025 * 30)) % 4);
            for (int16_t& v : block) {
                double x;
                if (kind == 0) {
                    x = noise(rng);
                } else if (kind == 1) {
                    phase += 2 * M_PI * 1785.0 / 11025;
                    x = 12000 * std::sin(phase) + 0.05 * noise(rng);
                } else if (kind == 2) {
                    x = 8 * noise(rng);
                } else {
                    phase += 2 * M_PI * ((i / 110) % 2 ? 1785.0 : 1615.0) / 11025;
                    x = 9000 * std::sin(phase) + noise(rng);
                }
                v = int16_t(std::max(-32768.0, std::min(32767.0, x)));
            }
            rig.Chain->ProcessBlock(block.data(), 0);
            ASSERT_GE(d.RingIndex, 0);
            ASSERT_LT(d.RingIndex, TFecDecoder::RingSize);
            ASSERT_GE(d.Slot, 0);
            ASSERT_LT(d.Slot, TFecDecoder::RecordCount);
            ASSERT_LE(d.ErrorScore, 63 + 9);
            ASSERT_GE(d.ErrorScore, -56);
            ASSERT_LE(d.TrackCount, TFecDecoder::SlotLength);
            ASSERT_TRUE(d.Alternate == 0 || d.Alternate == 1);
            ASSERT_TRUE(std::isfinite(d.Soft));
            maxScore = std::max(maxScore, d.ErrorScore);
        }
        std::printf("fast sync %d: %zu characters out of %d minutes of nonsense, highest score %d\n", fast,
                    rig.Host.Sequence.size(), minutes, maxScore);
        rig.Host.Sequence.clear();
        Signalgen::RunBlocks(*rig.Chain, std::vector<int16_t>(11025 * 2, 0));
        rig.Host.Sequence.clear();
        EXPECT_EQ(WithoutTail(rig.Run(Keyed(c, NavtexSlots(NavtexBroadcast(Message))))), Message)
            << "fast sync " << fast;
    }
}

// ---- Real recordings ----

namespace {

std::vector<uint8_t> ReadFile(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

// A clean off-air-style broadcast without ZCZC, raw 16-bit samples at 11025 Hz, centre 1000 Hz.
TEST(NavtexDecoder, RecordingExampleDecodesExactly) {
    const std::string dir = Testsupport::Recording("navtex/");
    KELVOR_NEED_RECORDING(dir + "navtex_example.res11k025");
    std::vector<uint8_t> raw = ReadFile(dir + "navtex_example.res11k025");
    std::vector<uint8_t> expectedFile = ReadFile(dir + "navtex_example.expected.txt");
    ASSERT_FALSE(raw.empty());
    ASSERT_FALSE(expectedFile.empty());
    // The text between the line ends around it.
    auto trim = [](const std::string& t) {
        size_t b = t.find_first_not_of("\r\n_");
        size_t e = t.find_last_not_of("\r\n_");
        return b == std::string::npos ? std::string() : t.substr(b, e - b + 1);
    };
    const std::string expected = trim(std::string(expectedFile.begin(), expectedFile.end()));
    ASSERT_EQ(expected, "NOW IS THE TIME FOR ALL GOOD MEN TO COME TO THE AID OF THEIR COUNTRY.");
    std::vector<int16_t> samples(raw.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(uint16_t(raw[2 * i] | (raw[2 * i + 1] << 8)));
    for (int32_t fast : {0, 1}) {
        TNavtexCase c;
        c.FastSync = fast;
        c.CentreHz = 1000;
        TNavtexRig rig(c);
        std::string got = rig.Run(samples);
        std::printf("fast sync %d: \"%s\"\n", fast, got.c_str());
        EXPECT_EQ(trim(got), expected) << "fast sync " << fast;
        // Nothing but line ends before it, and only the "_" of the silence after it.
        EXPECT_EQ(got.find_first_not_of("\r\n"), got.find('N'));
    }
}

// An off-air recording at 44.1 kHz stereo that starts in the middle of a message, through the file
// road: it must not upset the decoder, and with fast synchronisation parts of the text come out.
TEST(NavtexDecoder, RecordingStartingMidStream) {
    const std::string path = Testsupport::Recording("navtex/navtex_wiki.wav");
    KELVOR_NEED_RECORDING(path);
    for (int32_t fast : {0, 1}) {
        TNavtexCase c;
        c.FastSync = fast;
        c.CentreHz = 1700;
        TNavtexRig rig(c);
        ASSERT_EQ(Signalgen::RunFile(*rig.Chain, path), 0);
        std::string got = rig.Text();
        std::printf("fast sync %d: \"%s\"\n", fast, got.c_str());
        EXPECT_NE(got.find("WELCOME TO WIKIPEDIA"), std::string::npos) << "fast sync " << fast;
        if (fast) {
            EXPECT_NE(got.find("THAT ANYONE CAN EDIT"), std::string::npos);
        }
    }
}

} // namespace navtex_decoder_test
