// Test signals of the DSC decoder: digital selective calls as ITU-R M.493 sends them (dot pattern,
// phasing DX 125 / RX 111..104, every symbol in a DX slot and again in the RX slot five slots later,
// 10-bit symbols: seven information bits least significant first and the count of 0 bits, most
// significant first), keyed as FSK with the lower tone for 1; and the receive chain set up in a DSC
// mode with a host that records what the decoder hands out.
#pragma once

#include "receiver/decoders/dscdecoder.h"
#include "tests/receiver/decoders/signalgen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Dsctest {

constexpr int32_t EosAckRq = 117;
constexpr int32_t EosAckBq = 122;
constexpr int32_t EosPlain = 127;

// The ten bits of a symbol in order of transmission.
inline std::vector<uint8_t> SymbolBits(int32_t Symbol) {
    std::vector<uint8_t> bits;
    int32_t zeros = 0;
    for (int32_t k = 0; k < 7; ++k) {
        uint8_t b = uint8_t((Symbol >> k) & 1);
        bits.push_back(b);
        if (!b) ++zeros;
    }
    for (int32_t k = 2; k >= 0; --k)
        bits.push_back(uint8_t((zeros >> k) & 1));
    return bits;
}

// A call: the format specifier, the content between it and the end-of-sequence symbol, and that
// symbol. The error-check character is the exclusive-or of the format specifier, the content and
// the end-of-sequence symbol.
struct TCall {
    int32_t Format = 120;
    std::vector<int32_t> Content;
    int32_t Eos = EosPlain;
    // Added to the right error-check character (0 sends it right).
    int32_t EccError = 0;

    int32_t Ecc() const {
        int32_t x = Format ^ Eos;
        for (int32_t s : Content)
            x ^= s;
        return (x ^ EccError) & 0x7F;
    }
    // What the decoder stores from index 8 on: the format specifier twice, the content, the
    // end-of-sequence symbol.
    std::vector<int32_t> Decided() const {
        std::vector<int32_t> v = {Format, Format};
        v.insert(v.end(), Content.begin(), Content.end());
        v.push_back(Eos);
        return v;
    }
};

// The symbol slots of a call, DX and RX alternating from the first DX slot: DX 125 six times then
// the call and the end-of-sequence symbol twice more; RX 111..104 then the call (a DX symbol comes
// again five slots later).
inline std::vector<int32_t> CallSlots(const TCall& Call) {
    std::vector<int32_t> core = Call.Decided();
    core.push_back(Call.Ecc());
    std::vector<int32_t> dx(6, TDscDecoder::PhasingDx), rx;
    dx.insert(dx.end(), core.begin(), core.end());
    dx.push_back(Call.Eos);
    dx.push_back(Call.Eos);
    for (int32_t s = TDscDecoder::PhasingRxFirst; s >= TDscDecoder::PhasingRxLast; --s)
        rx.push_back(s);
    rx.insert(rx.end(), core.begin(), core.end());
    std::vector<int32_t> slots;
    for (size_t i = 0; i < dx.size(); ++i) {
        slots.push_back(dx[i]);
        slots.push_back(rx[i]);
    }
    return slots;
}

// The bits of a call: the dot pattern (alternating, starting with 1), then the slots.
inline std::vector<uint8_t> CallBits(const std::vector<int32_t>& Slots, int32_t DotBits) {
    std::vector<uint8_t> bits;
    for (int32_t i = 0; i < DotBits; ++i)
        bits.push_back(uint8_t((i + 1) & 1));
    for (int32_t s : Slots) {
        std::vector<uint8_t> b = SymbolBits(s);
        bits.insert(bits.end(), b.begin(), b.end());
    }
    return bits;
}

// The two DSC modes as the receiver tunes them: HF 100 Bd with 170 Hz shift around 1700 Hz, VHF
// 1200 Bd with 800 Hz shift around 1700 Hz.
struct TDscMode {
    TRxMode Mode;
    int32_t Baud;
    int32_t LowTone;
    int32_t HighTone;
    // The tones sent for 1 (lower) and 0 (upper), in Hz.
    double OneHz;
    double ZeroHz;
    const char* Name;
};
inline const TDscMode DscHf = {rmDscHf, 100, 5053 - 252, 5053 + 252, 1615.0, 1785.0, "HF"};
inline const TDscMode DscVhf = {rmDscVhf, 1200, 5053 - 1189, 5053 + 1189, 1300.0, 2100.0, "VHF"};

// Continuous-phase FSK of bits (1 on OneHz) with a weight on each bit's amplitude (missing weights
// are 1), so that single bits can be made marginal.
inline std::vector<double> WeightedFsk(const std::vector<uint8_t>& Bits, const std::vector<double>& Weights,
                                       double Baud, double OneHz, double ZeroHz, double Amplitude) {
    const double samplesPerBit = Signalgen::WorkRate / Baud;
    const size_t n = size_t(std::floor(double(Bits.size()) * samplesPerBit + 0.5));
    std::vector<double> out(n);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        size_t k = std::min(Bits.size() - 1, size_t(double(i) / samplesPerBit));
        double w = k < Weights.size() ? Weights[k] : 1.0;
        out[i] = Amplitude * w * std::sin(phase);
        phase += 2 * M_PI * (Bits[k] ? OneHz : ZeroHz) / Signalgen::WorkRate;
        if (phase > 2 * M_PI) phase -= 2 * M_PI;
    }
    return out;
}

// How a slot stream goes on the air.
struct TKeying {
    // SNR in 2500 Hz; 200 or more for none.
    double SnrDb = 1000;
    uint32_t Seed = 1;
    int32_t DotBits = 200;
    double Amplitude = 8000;
    // The tones swapped on the air (the receiver then needs Reverse).
    bool Reverse = false;
    // The sender's bit rate relative to the nominal one, and an offset of both tones.
    double ClockFactor = 1.0;
    double OffsetHz = 0.0;
    // Amplitude weight per bit of the whole stream (dot pattern first); see BitIndex.
    std::vector<double> Weights;
};

// Index in the bit stream of bit k of slot s.
inline size_t BitIndex(const TKeying& Keying, int32_t Slot, int32_t Bit) {
    return size_t(Keying.DotBits + 10 * Slot + Bit);
}

// The keyed samples of a slot stream: silence, the dot pattern and slots, silence; with noise.
inline std::vector<int16_t> Keyed(const TDscMode& Mode, const std::vector<int32_t>& Slots,
                                  const TKeying& Keying = TKeying()) {
    double one = Mode.OneHz + Keying.OffsetHz, zero = Mode.ZeroHz + Keying.OffsetHz;
    if (Keying.Reverse) std::swap(one, zero);
    std::vector<double> x = WeightedFsk(CallBits(Slots, Keying.DotBits), Keying.Weights,
                                        Mode.Baud * Keying.ClockFactor, one, zero, Keying.Amplitude);
    x.insert(x.begin(), 4000, 0.0);
    x.insert(x.end(), 6000, 0.0);
    if (Keying.SnrDb < 200)
        Signalgen::AddNoise(x, Keying.SnrDb, Signalgen::TonePower(Keying.Amplitude), Keying.Seed);
    return Signalgen::ToSamples(x);
}

// A host that also counts the message-time stamps.
class TDscHost : public Signalgen::TRecordingHost {
public:
    void StampMessageTime() override { ++Stamps; }
    int32_t Stamps = 0;
};

// The receive chain in a DSC mode with the decoder started and tuned.
struct TDscRig {
    explicit TDscRig(const TDscMode& Mode) : Chain(std::make_unique<TRxChain>()) {
        Chain->SetHost(&Host);
        Chain->CurrentMode = Mode.Mode;
        Chain->SetToneState(Mode.LowTone, Mode.HighTone);
        Chain->DscDecoder.Start();
        Chain->DscDecoder.SetBaud(Mode.Baud);
        Chain->DscDecoder.SetTones(Mode.LowTone, Mode.HighTone);
    }
    void Run(const std::vector<int16_t>& Samples) { Signalgen::RunBlocks(*Chain, Samples); }

    TDscHost Host;
    std::unique_ptr<TRxChain> Chain;
};

// The symbols a trace holds, in order ("??? " as -1); the markers ">>", "ECC" and so on are skipped.
inline std::vector<int32_t> TracedSymbols(const std::string& Trace) {
    std::vector<int32_t> out;
    size_t i = 0;
    while (i < Trace.size()) {
        if (Trace.compare(i, 4, "??? ") == 0) {
            out.push_back(-1);
            i += 4;
            continue;
        }
        if (i + 5 <= Trace.size() && (Trace[i + 3] == 'd' || Trace[i + 3] == 'r' || Trace[i + 3] == 'c') &&
            Trace[i + 4] == ' ') {
            bool number = true;
            for (size_t k = i; k < i + 3; ++k)
                if (!(Trace[k] == ' ' || (Trace[k] >= '0' && Trace[k] <= '9'))) number = false;
            if (number && Trace[i + 2] != ' ') {
                out.push_back(std::stoi(Trace.substr(i, 3)));
                i += 5;
                continue;
            }
        }
        ++i;
    }
    return out;
}

} // namespace Dsctest
