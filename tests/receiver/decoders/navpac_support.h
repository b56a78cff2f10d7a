// Test signals of the NAVTEX and PACTOR FEC decoders: the SITOR-B slot stream (first copies and
// their repeats five slots later, phasing signals) and PACTOR FEC packet streams (header, data,
// status with the packet count, CRC-16; repeats in the opposite polarity) as bit streams; FSK of
// such a stream with a weight per bit, for marginal and wrong bits; the shifts of the two modes;
// and the recording host that keeps NAVTEX characters and "_" in the order they arrive.
#pragma once

#include "receiver/decoders/navtexdecoder.h"
#include "receiver/dsp/crc16.h"
#include "tests/receiver/decoders/signalgen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace Navpactest {

// ---- NAVTEX ----

// The Baudot code of each NAVTEX character index 0..31 (letters A-Z, CR, LF, letters, figures,
// space, code 0).
inline constexpr int32_t IndexToBaudot[32] = {3,  25, 14, 9,  1, 13, 26, 20, 6,  11, 15, 18, 28, 12, 24, 22,
                                              23, 10, 5,  16, 7, 30, 19, 29, 21, 17, 8,  2,  31, 27, 4,  0};

// A character of the slot stream that is the phasing pair rather than a character.
constexpr int32_t Phasing = -1;

// The NAVTEX character indices of a text (a letters shift first, shifts where needed).
inline std::vector<int32_t> TextToNavtex(const std::string& Text) {
    std::vector<int32_t> out;
    for (int32_t code : Signalgen::TextToBaudot(Text)) {
        int32_t index = -1;
        for (int32_t i = 0; i < 32; ++i)
            if (IndexToBaudot[i] == code) index = i;
        if (index < 0) throw std::invalid_argument("no NAVTEX character");
        out.push_back(index);
    }
    return out;
}

// Text of NAVTEX indices, with -'_' (a "_" through PutChar) kept as "_"; the phasing and service
// signals print nothing.
inline std::string NavtexToText(const std::vector<int32_t>& Sequence) {
    std::string out;
    std::vector<int32_t> codes;
    auto flush = [&] {
        out += Signalgen::BaudotToText(codes);
        // BaudotToText starts in letters; keep the shift across a "_" by repeating the last shift.
        int32_t shift = -1;
        for (int32_t c : codes)
            if (c == 31 || c == 27) shift = c;
        codes.clear();
        if (shift >= 0) codes.push_back(shift);
    };
    for (int32_t v : Sequence) {
        if (v == -'_') {
            flush();
            out += '_';
        } else if (v >= 0 && v < 32) {
            codes.push_back(IndexToBaudot[v]);
        }
    }
    flush();
    return out;
}

// The slot stream of a character sequence (Phasing for the phasing pair): the first copy of
// character n in slot 2n, its repeat in slot 2n + 5; repeat slots before the first character hold
// the phasing signal. Slots stop after the last repeat. With SwappedPhasing the two phasing signals
// change places (the first-copy slots hold 120 and the repeat slots 51), as some broadcasts send
// them.
inline std::vector<int32_t> NavtexSlots(const std::vector<int32_t>& Chars, bool SwappedPhasing = false) {
    using namespace Navtexdecoder;
    const int32_t inFirst = SwappedPhasing ? PhasingRepeat : PhasingFirst;
    const int32_t inRepeat = SwappedPhasing ? PhasingFirst : PhasingRepeat;
    auto code = [&](int32_t ch, bool first) {
        if (ch == Phasing) return first ? inFirst : inRepeat;
        return int32_t(CharacterCodes[size_t(ch)]);
    };
    const int32_t n = int32_t(Chars.size());
    std::vector<int32_t> slots;
    for (int32_t t = 0; t < 2 * n + 5; ++t) {
        if (t % 2 == 0)
            slots.push_back(t / 2 < n ? code(Chars[size_t(t / 2)], true) : inFirst);
        else
            slots.push_back(t >= 5 ? code(Chars[size_t((t - 5) / 2)], false) : inRepeat);
    }
    return slots;
}

// Messages as broadcasts send them: each after Lead phasing characters and followed at once by
// its text, whose "ZCZC" comes straight after the phasing (no letters shift first).
inline std::vector<int32_t> NavtexMessages(const std::vector<std::string>& Texts, int32_t Lead) {
    std::vector<int32_t> chars;
    for (const std::string& text : Texts) {
        chars.insert(chars.end(), size_t(Lead), Phasing);
        std::vector<int32_t> t = TextToNavtex(text);
        chars.insert(chars.end(), t.begin() + 1, t.end());
    }
    chars.insert(chars.end(), 6, Phasing);
    return chars;
}

// A broadcast: Lead phasing characters, the text, Tail phasing characters.
inline std::vector<int32_t> NavtexBroadcast(const std::string& Text, int32_t Lead = 16, int32_t Tail = 6) {
    std::vector<int32_t> chars(size_t(Lead), Phasing);
    for (int32_t c : TextToNavtex(Text))
        chars.push_back(c);
    chars.insert(chars.end(), size_t(Tail), Phasing);
    return chars;
}

// The slot number of the first copy of character n of the broadcast, and of its repeat.
inline int32_t FirstCopySlot(int32_t n) {
    return 2 * n;
}
inline int32_t RepeatSlot(int32_t n) {
    return 2 * n + 5;
}

// Seven bits per slot, first bit the most significant.
inline std::vector<uint8_t> SlotBits(const std::vector<int32_t>& Slots) {
    std::vector<uint8_t> bits;
    for (int32_t s : Slots)
        for (int32_t k = 6; k >= 0; --k)
            bits.push_back(uint8_t((s >> k) & 1));
    return bits;
}

// ---- PACTOR ----

// The last byte index of a packet: 11 at 100 Bd, 23 at 200 Bd.
inline int32_t PactorLastByte(int32_t Baud) {
    return Baud == 200 ? 23 : 11;
}
inline int32_t PactorDataBytes(int32_t Baud) {
    return PactorLastByte(Baud) - 3;
}

// One packet: header 0x55, the data bytes (padded with spaces), the status byte with the count in
// its two low bits, the CRC low byte first; every byte complemented when Inverted.
inline std::vector<uint8_t> PactorPacket(int32_t Baud, const std::string& Data, int32_t Counter,
                                         bool Inverted) {
    const int32_t n = PactorDataBytes(Baud);
    std::vector<uint8_t> p;
    p.push_back(0x55);
    for (int32_t i = 0; i < n; ++i)
        p.push_back(i < int32_t(Data.size()) ? uint8_t(Data[size_t(i)]) : uint8_t(' '));
    p.push_back(uint8_t(Counter & 3));
    uint16_t crc = Crc16::Crc16(p.data() + 1, n + 1);
    p.push_back(uint8_t(crc & 0xFF));
    p.push_back(uint8_t(crc >> 8));
    if (Inverted)
        for (uint8_t& b : p)
            b = uint8_t(~b);
    return p;
}

// One transmission of a packet stream.
struct TPactorSend {
    std::string Data;
    int32_t Counter;
    bool Inverted;
};

// A stream that sends each piece of Text (DataBytes per packet) Repeats times, alternating the
// polarity from one transmission to the next (starting normal, or inverted when StartInverted),
// the count stepping by one per new packet from FirstCounter.
inline std::vector<TPactorSend> PactorStream(int32_t Baud, const std::string& Text, int32_t Repeats,
                                             bool StartInverted = false, int32_t FirstCounter = 0) {
    const size_t n = size_t(PactorDataBytes(Baud));
    std::vector<TPactorSend> out;
    bool inverted = StartInverted;
    int32_t counter = FirstCounter;
    for (size_t i = 0; i < Text.size(); i += n) {
        for (int32_t r = 0; r < Repeats; ++r) {
            out.push_back({Text.substr(i, n), counter & 3, inverted});
            inverted = !inverted;
        }
        ++counter;
    }
    return out;
}

// The bits of the transmissions after LeadBits and before TailBits of idle (100100...), which
// holds no header, with GapBits of idle between two transmissions.
inline std::vector<uint8_t> PactorBits(int32_t Baud, const std::vector<TPactorSend>& Sends,
                                       int32_t LeadBits = 120, int32_t TailBits = 300, int32_t GapBits = 0) {
    std::vector<uint8_t> bits;
    auto idle = [&bits](int32_t n) {
        for (int32_t i = 0; i < n; ++i)
            bits.push_back(uint8_t(i % 3 == 0));
    };
    idle(LeadBits);
    for (size_t i = 0; i < Sends.size(); ++i) {
        if (i > 0) idle(GapBits);
        Signalgen::AppendBytes(bits, PactorPacket(Baud, Sends[i].Data, Sends[i].Counter, Sends[i].Inverted));
    }
    idle(TailBits);
    return bits;
}

// The first bit of transmission Index in PactorBits (without gaps).
inline size_t PactorSendBit(int32_t Baud, size_t Index, int32_t LeadBits = 120) {
    return size_t(LeadBits) + Index * size_t(8 * (PactorLastByte(Baud) + 1));
}

// ---- Signals ----

// Continuous-phase FSK of a bit stream (1 on the upper tone unless Reverse) with a weight per bit:
// the tone of a bit with a negative weight is the other one, at |weight| of the amplitude (a
// marginal, wrong bit).
inline std::vector<double> WeightedFsk(const std::vector<uint8_t>& Bits, const std::vector<double>& Weights,
                                       double Baud, double LowHz, double HighHz, double Amplitude) {
    const double rate = Signalgen::WorkRate;
    const size_t total = size_t(std::ceil(double(Bits.size()) * rate / Baud));
    std::vector<double> out(total);
    double phase = 0.0;
    for (size_t i = 0; i < total; ++i) {
        size_t b = std::min(Bits.size() - 1, size_t(double(i) * Baud / rate));
        double w = b < Weights.size() ? Weights[b] : 1.0;
        bool bit = Bits[b] != 0;
        if (w < 0) bit = !bit;
        phase += 2 * M_PI * (bit ? HighHz : LowHz) / rate;
        if (phase > 2 * M_PI) phase -= 2 * M_PI;
        out[i] = Amplitude * std::fabs(w) * std::sin(phase);
    }
    return out;
}

// A host that keeps NAVTEX indices and PutChar characters in one sequence (characters as their
// negative value), besides what TRecordingHost keeps.
class TSequenceHost : public Signalgen::TRecordingHost {
public:
    void PutNavtexChar(int32_t Index) override {
        TRecordingHost::PutNavtexChar(Index);
        Sequence.push_back(Index);
    }
    void PutChar(uint8_t Ch) override {
        TRecordingHost::PutChar(Ch);
        if (Ch) Sequence.push_back(-int32_t(Ch));
    }
    std::vector<int32_t> Sequence;
};

// The shifts of NAVTEX (170 Hz) and PACTOR (200 Hz) in tone units.
constexpr int32_t NavtexShiftUnits = 505;
constexpr int32_t PactorShiftUnits = 594;

} // namespace Navpactest
