// The DSC decoder end to end: calls keyed as 100 Bd (HF) and 1200 Bd (VHF) FSK, through the receive
// chain's block step, with the trace and the reports the decoder hands out.
#include "receiver/decoders/dscdecoder.h"
#include "tests/receiver/decoders/dsc_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

namespace dsc_decoder_test {

using namespace Dsctest;

namespace {

const TCall Distress = {112, {21, 12, 34, 56, 70, 101, 15, 12, 30, 3, 45, 12, 34, 109}, EosPlain};
const char* const DistressReport = "GMDSS DSC Message\r\n\r\nFormat: Distress alert (112)\r\n"
                                   "From: 2112345670\r\n"
                                   "Nature of distress: Flooding\r\n"
                                   "Position: 51\xB0"
                                   "23' N  003\xB0"
                                   "45' W\r\n"
                                   "Time: 12:34 UTC\r\n"
                                   "Subsequent communications: J3E TP (109)\r\n"
                                   "EOS \r\n";

const TCall AllShips = {116, {110, 23, 5, 67, 89, 10, 100, 126, 8, 41, 45, 90, 0, 16}, EosAckRq};
const char* const AllShipsReport = "GMDSS DSC Message\r\n\r\nFormat: All ships call (116)\r\n"
                                   "Category: Urgency\r\n"
                                   "From: 2305678910\r\n"
                                   "Telecommand1: F3E/G3E All modes TP (100)\r\n"
                                   "Telecommand2: No information (126)\r\n"
                                   "Frequency1: 08414.5 kHz\r\n"
                                   "Channel2: 0016\r\n"
                                   "EOS (Ack. RQ)\r\n";

const TCall Individual = {
    120, {33, 4, 55, 67, 80, 100, 21, 12, 34, 56, 70, 109, 126, 30, 0, 16, 80, 1, 23}, EosAckBq};
const char* const IndividualReport =
    "GMDSS DSC Message\r\n\r\nFormat: Selective call to an individual station (120)\r\n"
    "To: 3304556780\r\n"
    "Category: Routine\r\n"
    "From: 2112345670\r\n"
    "Telecommand1: J3E TP (109)\r\n"
    "Telecommand2: No information (126)\r\n"
    "Channel1: 00016\r\n"
    "ITU-R M.586 channel2: 00123\r\n"
    "EOS (Ack. BQ)\r\n";

struct TCallCase {
    const char* Name;
    const TCall* Call;
    const char* Report;
};
const TCallCase Calls[] = {
    {"distress", &Distress, DistressReport},
    {"all ships", &AllShips, AllShipsReport},
    {"individual", &Individual, IndividualReport},
};

// The symbols traced from index 8 on (format specifiers to error-check character).
std::vector<int32_t> TracedCall(const std::string& Trace) {
    std::vector<int32_t> all = TracedSymbols(Trace);
    return all.size() > 8 ? std::vector<int32_t>(all.begin() + 8, all.end()) : std::vector<int32_t>();
}

std::vector<int32_t> ExpectedCall(const TCall& Call) {
    std::vector<int32_t> v = Call.Decided();
    v.push_back(Call.Ecc());
    return v;
}

// The slot of the DX copy of the symbol that the decoder stores at Index (the RX copy follows five
// slots later).
int32_t DxSlot(int32_t Index) {
    return 2 * Index - 4;
}

// Both copies of the symbol at Index carry the same wrong bit: neither copy nor their sum passes the
// check.
void SpoilBoth(int32_t Index, std::vector<uint8_t>& Bits) {
    for (int32_t slot : {DxSlot(Index), DxSlot(Index) + 5})
        Bits[size_t(slot * 10 + 1)] ^= 1;
}

// Samples of raw slot bits (after the dot pattern), keyed like Keyed.
std::vector<int16_t> KeyedBits(const TDscMode& Mode, const std::vector<uint8_t>& SlotBitsIn,
                               const TKeying& K) {
    std::vector<uint8_t> bits;
    for (int32_t i = 0; i < K.DotBits; ++i)
        bits.push_back(uint8_t((i + 1) & 1));
    bits.insert(bits.end(), SlotBitsIn.begin(), SlotBitsIn.end());
    std::vector<double> x = WeightedFsk(bits, K.Weights, Mode.Baud, Mode.OneHz, Mode.ZeroHz, K.Amplitude);
    x.insert(x.begin(), 4000, 0.0);
    x.insert(x.end(), 6000, 0.0);
    return Signalgen::ToSamples(x);
}

std::vector<uint8_t> SlotStreamBits(const std::vector<int32_t>& Slots) {
    return CallBits(Slots, 0);
}

} // namespace

// Every call of every format decodes in both modes: the report, the trace of the call's symbols,
// the ">> ECC OK " verdict and one message time.
TEST(DscDecoder, CleanCallsDecodeInBothModes) {
    for (const TDscMode* mode : {&DscHf, &DscVhf})
        for (const TCallCase& c : Calls) {
            SCOPED_TRACE(std::string(mode->Name) + " " + c.Name);
            TDscRig rig(*mode);
            rig.Run(Keyed(*mode, CallSlots(*c.Call)));
            ASSERT_EQ(rig.Host.Messages.size(), 1u) << rig.Host.Text;
            EXPECT_EQ(rig.Host.Messages[0], c.Report);
            EXPECT_EQ(rig.Host.Text.rfind("\r\n> ", 0), 0u) << rig.Host.Text;
            EXPECT_NE(rig.Host.Text.find(">> ECC OK "), std::string::npos);
            EXPECT_EQ(TracedCall(rig.Host.Text), ExpectedCall(*c.Call)) << rig.Host.Text;
            EXPECT_EQ(rig.Host.Stamps, 1);
            EXPECT_EQ(rig.Chain->DscDecoder.FormatSpecifier, c.Call->Format);
            EXPECT_EQ(rig.Chain->DscDecoder.State, TDscDecoder::dsSearching);
        }
}

// A wrong error-check character ends the call with ">> ECC ERROR " and no report.
TEST(DscDecoder, WrongErrorCheckGivesNoReport) {
    for (const TDscMode* mode : {&DscHf, &DscVhf}) {
        SCOPED_TRACE(mode->Name);
        TCall call = Individual;
        call.EccError = 0x21;
        TDscRig rig(*mode);
        rig.Run(Keyed(*mode, CallSlots(call)));
        EXPECT_TRUE(rig.Host.Messages.empty());
        EXPECT_NE(rig.Host.Text.find(">> ECC ERROR "), std::string::npos) << rig.Host.Text;
        EXPECT_EQ(rig.Host.Text.find(">> ECC OK "), std::string::npos);
    }
}

// The two copies of a symbol are five slots apart: a symbol whose DX copy is lost is taken from its
// RX copy ("r") and the other way round ("d").
TEST(DscDecoder, EitherCopyCarriesTheSymbol) {
    const std::vector<int32_t> slots = CallSlots(AllShips);
    // Spoil the DX copy of the category (index 10) and the RX copy of the first address symbol
    // (index 11).
    std::vector<uint8_t> bits = SlotStreamBits(slots);
    bits[size_t(DxSlot(10) * 10 + 2)] ^= 1;
    bits[size_t((DxSlot(11) + 5) * 10 + 5)] ^= 1;
    TKeying k;
    TDscRig rig(DscHf);
    rig.Run(KeyedBits(DscHf, bits, k));
    ASSERT_EQ(rig.Host.Messages.size(), 1u) << rig.Host.Text;
    EXPECT_EQ(rig.Host.Messages[0], AllShipsReport);
    EXPECT_NE(rig.Host.Text.find("110r "), std::string::npos) << rig.Host.Text;
    EXPECT_NE(rig.Host.Text.find(" 23d "), std::string::npos) << rig.Host.Text;
}

// Both copies fail their checks but their summed soft values pass: the symbol is kept, traced "c".
TEST(DscDecoder, CombinedCopiesRecoverASymbol) {
    const std::vector<int32_t> slots = CallSlots(Distress);
    // Index 15 is the nature of distress (101). A weak wrong bit in each copy, at different places.
    std::vector<uint8_t> bits = SlotStreamBits(slots);
    TKeying k;
    k.Weights.assign(size_t(k.DotBits) + bits.size(), 1.0);
    const int32_t dx = DxSlot(15), rx = DxSlot(15) + 5;
    bits[size_t(dx * 10 + 3)] ^= 1;
    k.Weights[BitIndex(k, dx, 3)] = 0.3;
    bits[size_t(rx * 10 + 5)] ^= 1;
    k.Weights[BitIndex(k, rx, 5)] = 0.3;
    TDscRig rig(DscHf);
    rig.Run(KeyedBits(DscHf, bits, k));
    ASSERT_EQ(rig.Host.Messages.size(), 1u) << rig.Host.Text;
    EXPECT_EQ(rig.Host.Messages[0], DistressReport);
    EXPECT_NE(rig.Host.Text.find("101c "), std::string::npos) << rig.Host.Text;
}

// An undecodable symbol at index 8 (the first format specifier) is kept as 255 and the call goes on;
// from index 9 on it ends the call without a report.
TEST(DscDecoder, UndecodableSymbolEndsTheCallFromIndexNine) {
    const std::vector<int32_t> slots = CallSlots(Individual);
    struct {
        int32_t Index;
        bool Report;
    } cases[] = {{8, true}, {9, false}, {14, false}};
    for (auto c : cases) {
        SCOPED_TRACE(c.Index);
        std::vector<uint8_t> bits = SlotStreamBits(slots);
        TKeying k;
        SpoilBoth(c.Index, bits);
        TDscRig rig(DscHf);
        rig.Run(KeyedBits(DscHf, bits, k));
        EXPECT_NE(rig.Host.Text.find("??? "), std::string::npos) << rig.Host.Text;
        EXPECT_EQ(rig.Host.Messages.size(), c.Report ? 1u : 0u) << rig.Host.Text;
        if (c.Report) {
            EXPECT_EQ(rig.Host.Messages[0], IndividualReport);
            EXPECT_EQ(rig.Chain->DscDecoder.Symbols[8], 255);
        } else {
            EXPECT_EQ(rig.Host.Text.find(">> ECC"), std::string::npos);
        }
    }
}

// Phasing whose first readable RX symbol is 108 still puts the format specifiers at 8 and 9.
TEST(DscDecoder, LatePhasingKeepsTheIndices) {
    std::vector<int32_t> slots = CallSlots(Individual);
    // RX 111, 110 and 109 are slots 1, 3 and 5; symbol 0 (all bits 0, count 7) is valid but no
    // phasing symbol.
    slots[1] = slots[3] = slots[5] = 0;
    TDscRig rig(DscHf);
    rig.Run(Keyed(DscHf, slots));
    ASSERT_EQ(rig.Host.Messages.size(), 1u) << rig.Host.Text;
    EXPECT_EQ(rig.Host.Messages[0], IndividualReport);
    EXPECT_EQ(rig.Chain->DscDecoder.Symbols[8], 120);
    EXPECT_EQ(rig.Chain->DscDecoder.Symbols[9], 120);
    // The trace starts at RX 108, index 3.
    EXPECT_EQ(TracedSymbols(rig.Host.Text).size(), ExpectedCall(Individual).size() + 5) << rig.Host.Text;
}

// The Normal/Reverse switch flips the bit sense; the oscillogram keeps the sign of the tones.
TEST(DscDecoder, ReverseTones) {
    TKeying k;
    k.Reverse = true;
    const std::vector<int16_t> s = Keyed(DscHf, CallSlots(AllShips), k);
    TDscRig normal(DscHf);
    normal.Run(s);
    EXPECT_TRUE(normal.Host.Messages.empty());
    TDscRig reverse(DscHf);
    reverse.Chain->ReverseTones = 1;
    reverse.Run(s);
    ASSERT_EQ(reverse.Host.Messages.size(), 1u) << reverse.Host.Text;
    EXPECT_EQ(reverse.Host.Messages[0], AllShipsReport);
    // Both receivers drew the same oscillogram.
    for (int32_t i = 0; i < TRxChain::OscSize; ++i)
        ASSERT_EQ(normal.Chain->OscBuffer[i], reverse.Chain->OscBuffer[i]) << i;
}

// The decoder writes one oscillogram value every 61 samples, the tone difference scaled by 2^-30.
TEST(DscDecoder, OscillogramEvery61Samples) {
    TDscRig rig(DscHf);
    rig.Chain->OscIndex = 0;
    std::vector<int16_t> tone(2048 * 6);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = int16_t(8000 * std::sin(2 * M_PI * DscHf.OneHz * double(i) / 11025.0));
    rig.Run(tone);
    EXPECT_EQ(rig.Chain->OscIndex, (2048 * 6 / 61) & (TRxChain::OscSize - 1));
    EXPECT_EQ(rig.Chain->OscChanged, 1);
    // The lower tone gives a positive difference.
    EXPECT_GT(rig.Chain->OscBuffer[rig.Chain->OscIndex], 0.0);
    EXPECT_LT(rig.Chain->OscBuffer[rig.Chain->OscIndex], 1.0);
}

// The grid follows a sender whose clock is off and a signal off the tuning.
TEST(DscDecoder, ClockErrorAndOffset) {
    struct {
        double Clock;
        double Offset;
    } cases[] = {{1.002, 0}, {0.998, 0}, {1.0, 12}, {1.0, -12}};
    for (const TDscMode* mode : {&DscHf, &DscVhf})
        for (auto c : cases) {
            SCOPED_TRACE(std::string(mode->Name) + " clock " + std::to_string(c.Clock) + " offset " +
                         std::to_string(c.Offset));
            TKeying k;
            k.ClockFactor = c.Clock;
            k.OffsetHz = c.Offset;
            TDscRig rig(*mode);
            rig.Run(Keyed(*mode, CallSlots(Individual), k));
            ASSERT_EQ(rig.Host.Messages.size(), 1u) << rig.Host.Text;
            EXPECT_EQ(rig.Host.Messages[0], IndividualReport);
        }
}

// A closed squelch pushes 0: nothing is found.
TEST(DscDecoder, ClosedSquelchFindsNothing) {
    TDscRig rig(DscHf);
    rig.Chain->IsSquelch = 1;
    rig.Chain->SquelchLevel = 1e9;
    rig.Run(Keyed(DscHf, CallSlots(Individual)));
    EXPECT_TRUE(rig.Host.Text.empty());
    EXPECT_TRUE(rig.Host.Messages.empty());
}

// The DSC format filter: FilterMatch follows the flag of the call's format (any other format: the
// last flag).
TEST(DscDecoder, FilterMatchFollowsTheFormatFlag) {
    for (int32_t flag = 0; flag < 7; ++flag) {
        SCOPED_TRACE(flag);
        TDscRig rig(DscVhf);
        rig.Chain->DscFilterFlags[flag] = 1;
        TCall other = Individual;
        other.Format = 121;
        std::vector<int16_t> s = Keyed(DscVhf, CallSlots(Individual));
        std::vector<int16_t> u = Keyed(DscVhf, CallSlots(other));
        s.insert(s.end(), u.begin(), u.end());
        rig.Run(s);
        ASSERT_EQ(rig.Host.Messages.size(), 2u) << rig.Host.Text;
        // After the second call (format 121) the decoder holds its values.
        EXPECT_EQ(rig.Chain->DscDecoder.FormatSpecifier, 121);
        EXPECT_EQ(rig.Chain->DscDecoder.FilterMatch, flag == 6 ? 1 : 0);
        EXPECT_EQ(rig.Host.Messages[1], "GMDSS DSC Message\r\n\r\nFormat: Unknown (121)\r\n");
    }
    TDscRig rig(DscHf);
    rig.Chain->DscFilterFlags[4] = 1;
    rig.Run(Keyed(DscHf, CallSlots(Individual)));
    EXPECT_EQ(rig.Chain->DscDecoder.FilterMatch, 1);
}

// A call that never ends (no end-of-sequence symbol within 40 symbols) is cut with ">>> ".
TEST(DscDecoder, OverlongCallIsCut) {
    TCall call = Individual;
    call.Content.assign(40, 100);
    TDscRig rig(DscHf);
    rig.Run(Keyed(DscHf, CallSlots(call)));
    EXPECT_NE(rig.Host.Text.find(">>> "), std::string::npos) << rig.Host.Text;
    EXPECT_TRUE(rig.Host.Messages.empty());
    EXPECT_EQ(rig.Chain->DscDecoder.State, TDscDecoder::dsSearching);
}

// SetBaud returns the decoder to the state of a fresh one: the same input gives the same trace.
TEST(DscDecoder, SetBaudGivesTheSameOutputAsAFreshDecoder) {
    const std::vector<int16_t> s = Keyed(DscVhf, CallSlots(AllShips));
    TDscRig fresh(DscVhf);
    fresh.Run(s);
    TDscRig used(DscVhf);
    used.Run(Keyed(DscVhf, CallSlots(Distress)));
    used.Chain->DscDecoder.SetBaud(100);
    used.Chain->DscDecoder.SetBaud(1200);
    used.Host.Clear();
    used.Run(s);
    EXPECT_EQ(used.Host.Text, fresh.Host.Text);
    EXPECT_EQ(used.Host.Messages, fresh.Host.Messages);
}

// Calls back to back in noise at a workable SNR all decode; seeds are printed.
TEST(DscDecoder, CallsInNoise) {
    for (const TDscMode* mode : {&DscHf, &DscVhf})
        for (uint32_t seed : {11u, 12u, 13u}) {
            SCOPED_TRACE(std::string(mode->Name) + " seed " + std::to_string(seed));
            std::printf("DSC %s call in noise at +6 dB, seed %u\n", mode->Name, seed);
            TKeying k;
            k.SnrDb = 6;
            k.Seed = seed;
            TDscRig rig(*mode);
            rig.Run(Keyed(*mode, CallSlots(Distress), k));
            ASSERT_EQ(rig.Host.Messages.size(), 1u) << rig.Host.Text;
            EXPECT_EQ(rig.Host.Messages[0], DistressReport);
        }
}

// Hours of input without a call (noise, a steady carrier, clipped noise) change nothing that grows:
// the decoder keeps searching and hands out at most a few stray traces.
TEST(DscDecoder, LongInputWithoutCalls) {
    const uint32_t seed = 77;
    std::printf("DSC long run, seed %u\n", seed);
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0, 3000);
    for (const TDscMode* mode : {&DscHf, &DscVhf}) {
        SCOPED_TRACE(mode->Name);
        TDscRig rig(*mode);
        std::vector<int16_t> block(TRxChain::BlockSize);
        // 10 minutes of each kind, block by block.
        const int32_t blocks = int32_t(600 * 11025 / TRxChain::BlockSize);
        for (int32_t kind = 0; kind < 3; ++kind)
            for (int32_t b = 0; b < blocks; ++b) {
                for (int32_t i = 0; i < TRxChain::BlockSize; ++i) {
                    double t = double(b * TRxChain::BlockSize + i) / 11025.0;
                    double v = kind == 1 ? 20000 * std::sin(2 * M_PI * mode->OneHz * t) : noise(rng);
                    if (kind == 2) v *= 20;
                    block[size_t(i)] = int16_t(std::max(-32768.0, std::min(32767.0, v)));
                }
                rig.Chain->ProcessBlock(block.data(), 0);
            }
        EXPECT_TRUE(rig.Host.Messages.empty());
        EXPECT_LT(rig.Host.Text.size(), 4096u);
        EXPECT_GE(rig.Chain->DscDecoder.RingIndex, 0);
        EXPECT_LT(rig.Chain->DscDecoder.RingIndex, TDscDecoder::RingSize);
    }
}

} // namespace dsc_decoder_test
