#include "receiver/decoders/dscdecoder.h"

#include "receiver/decoders/dscformat.h"
#include "receiver/decoders/rxcontext.h"

#include <cmath>
#include <cstdio>

namespace {

// How far behind the newest ring value the phasing search and the tracking read: 32 bits, room for
// three symbol slots and a bit of neighbouring positions.
constexpr int32_t ReadLag = 32 * TDscDecoder::SubSamples;
// Neighbouring positions the tracking compares on either side.
constexpr int32_t TrackReach = 6;
// A phasing match must hold over this many neighbouring positions.
constexpr int32_t MinPhasingRun = 3;
// From this slot count on (the second format specifier) the symbols count for the error check, and
// an undecodable symbol ends the call.
constexpr int32_t FirstCheckedCount = 18;
// Slot counts beyond this make a call too long.
constexpr int32_t MaxCount = 80;
// Only an error-check character after index 10 closes a call worth a report.
constexpr int32_t MinReportIndex = 11;

// The information value of each ten-bit slot (first received bit most significant), -1 when the
// check bits disagree: the seven information bits are received least significant first, the three
// check bits count the 0 bits among them, most significant first.
struct TSymbolTable {
    int16_t Symbol[1 << TDscDecoder::SymbolBits];
    constexpr TSymbolTable() : Symbol() {
        for (int32_t bits = 0; bits < (1 << TDscDecoder::SymbolBits); ++bits) {
            int32_t info = 0, zeros = 0;
            for (int32_t k = 0; k < 7; ++k) {
                if ((bits >> (9 - k)) & 1)
                    info |= 1 << k;
                else
                    ++zeros;
            }
            Symbol[bits] = int16_t((bits & 7) == zeros ? info : -1);
        }
    }
};
constexpr TSymbolTable SymbolTable;

// The three slots of the phasing search as one 30-bit pattern, and where the first slot's ten bits
// lie in the sign history of its phase: bits 32..23 for the slot 32 bits back from the newest value.
constexpr uint64_t PatternMask = (uint64_t(1) << 30) - 1;
constexpr int32_t FirstSlotShift = 23;

bool IsEndOfSequence(int32_t symbol) {
    return symbol == 117 || symbol == 122 || symbol == 127;
}

} // namespace

TDscDecoder::TDscDecoder(TRxContext& Chain) : TFskDecoder(Chain.SineTable), Chain(Chain) {}

void TDscDecoder::Start() {
    Running = 0;
    Baud = 100;
    SetBaud(100);
    SetTones(StartLowTone, StartHighTone);
    OscCount = 0;
    Slot = 0;
    Running = 1;
}

void TDscDecoder::SetBaud(int32_t baud) {
    Baud = baud;
    RestartSubSampling(11025.0 / double(baud));
    Detector.SetupBaud(baud);
    State = dsSearching;
    TrackCount = 0;
    Ecc = 0;
    SymbolCount = 0;
    for (TSymbolRecord& r : Records)
        r = TSymbolRecord();
    for (uint64_t& h : SignHistory)
        h = 0;
    PushPhase = 0;
}

inline void TDscDecoder::TakeOutput(const double* o) {
    Soft = LowerAmplitude(o) - UpperAmplitude(o);
}

inline void TDscDecoder::Step() {
    if (++OscCount >= OscInterval) {
        OscCount = 0;
        // The oscillogram shows the tones as they are, whatever the Normal/Reverse switch says.
        Chain.AppendOsc(Soft * OscScale);
    }
    SubPhase += 1.0;
    // At 1200 Bd one sample pushes two or three values, all the same. SubStep is positive for every
    // real speed; the test only guards against a nonsense one.
    if (SubStep > 0.0 && SubPhase >= SubStep) {
        const float v = SquelchOpen ? float(Chain.ReverseTones ? -Soft : Soft) : 0.0f;
        do {
            SubPhase -= SubStep;
            Push(v);
        } while (SubPhase >= SubStep);
    }
}

void TDscDecoder::Push(float value) {
    Store(value);
    PushPhase = PushPhase + 1 < SubSamples ? PushPhase + 1 : 0;
    SignHistory[PushPhase] = (SignHistory[PushPhase] << 1) | (value > 0.0f ? 1u : 0u);
    if (State == dsSearching)
        SearchPhasing();
    else
        Track();
}

TDscDecoder::TSymbolRecord TDscDecoder::ReadSlot(int32_t p) const {
    TSymbolRecord r;
    int32_t bits = 0;
    double quality = 0.0;
    for (int32_t k = 0; k < SymbolBits; ++k) {
        float v = At(p + SubSamples * k);
        r.Values[k] = v;
        quality += std::fabs(double(v));
        bits = (bits << 1) | (v > 0.0f ? 1 : 0);
    }
    r.Quality = quality;
    r.Symbol = SymbolTable.Symbol[bits];
    r.Valid = r.Symbol >= 0 ? 1 : 0;
    return r;
}

int32_t TDscDecoder::SlotBits(int32_t p) const {
    int32_t bits = 0;
    for (int32_t k = 0; k < SymbolBits; ++k)
        bits = (bits << 1) | (At(p + SubSamples * k) > 0.0f ? 1 : 0);
    return bits;
}

void TDscDecoder::SearchPhasing() {
    // Three slots from 32 bits back: RX f, DX 125, RX f - 1, with f an RX phasing symbol. The slot
    // 32 bits back shares the newest value's phase (32 bits are 704 pushes, a multiple of 22).
    const uint64_t h = SignHistory[PushPhase];
    const int32_t f = SymbolTable.Symbol[(h >> FirstSlotShift) & 0x3FF];
    if (f < PhasingRxLast + 1 || f > PhasingRxFirst) return;
    if (SymbolTable.Symbol[(h >> (FirstSlotShift - SymbolBits)) & 0x3FF] != PhasingDx) return;
    if (SymbolTable.Symbol[(h >> (FirstSlotShift - 2 * SymbolBits)) & 0x3FF] != f - 1) return;

    // The run of positions after it that read the same 30 bits. Position r later has the phase r
    // later; its newest value is one bit older, so its slots lie one bit lower in its history.
    const uint64_t found = (h >> (FirstSlotShift - 2 * SymbolBits)) & PatternMask;
    int32_t run = 1;
    while (run < SubSamples) {
        const uint64_t later = SignHistory[(PushPhase + run) % SubSamples];
        if (((later >> (FirstSlotShift - 2 * SymbolBits - 1)) & PatternMask) != found) break;
        ++run;
    }
    if (run < MinPhasingRun) return;
    const int32_t a = RingIndex - ReadLag;

    // The middle of the run is the grid from now on.
    TrackCount = -(run / 2);
    State = dsReceiving;
    if (TRxHost* host = Chain.GetHost()) host->StampMessageTime();
    for (TSymbolRecord& r : Records) {
        r.Symbol = -1;
        r.Valid = 0;
        r.Quality = 0.0;
    }
    Ecc = 0;
    Trace("\r\n> ");
    // RX phasing symbol 111 gets index 0, so the format specifiers land at 8 and 9.
    SymbolCount = 221 - 2 * f;
    Decide(a + run / 2);
}

void TDscDecoder::Track() {
    if (++TrackCount < SlotPushes) return;
    TrackCount = 0;
    const int32_t b = RingIndex - ReadLag;
    const int32_t c = SlotBits(b);
    if (SymbolTable.Symbol[c] >= 0) {
        // Of the neighbours that read the same ten bits, the clearest one pulls the grid one push
        // towards it.
        const int32_t offset = ClearestNeighbour(
            b, TrackReach, [this, c](int32_t q) { return SlotBits(q) == c; },
            [this](int32_t q) { return Clarity(q, SymbolBits); });
        if (offset > 0)
            --TrackCount;
        else if (offset < 0)
            ++TrackCount;
    }
    Decide(b);
}

void TDscDecoder::Trace(const char* text) {
    if (TRxHost* host = Chain.GetHost()) host->PutString(text);
}

void TDscDecoder::Decide(int32_t p) {
    Slot = (Slot + 1) % RecordCount;
    Records[Slot] = ReadSlot(p);
    ++SymbolCount;
    // An odd count is a first copy; its repeat comes five slots later.
    if (SymbolCount & 1) return;

    const TSymbolRecord& r = Records[Slot];
    const TSymbolRecord& d = Records[(Slot + RecordCount - 5) % RecordCount];
    int32_t symbol;
    if (r.Valid) {
        if (d.Valid && d.Quality > r.Quality) {
            symbol = d.Symbol;
            std::snprintf(TextBuffer, sizeof(TextBuffer), "%3dd ", symbol);
        } else {
            symbol = r.Symbol;
            std::snprintf(TextBuffer, sizeof(TextBuffer), "%3dr ", symbol);
        }
    } else if (d.Valid) {
        symbol = d.Symbol;
        std::snprintf(TextBuffer, sizeof(TextBuffer), "%3dd ", symbol);
    } else {
        // Both copies fail their checks: the summed soft values of each bit may still pass.
        int32_t bits = 0;
        for (int32_t k = 0; k < SymbolBits; ++k)
            bits = (bits << 1) | (d.Values[k] + r.Values[k] > 0.0f ? 1 : 0);
        symbol = SymbolTable.Symbol[bits];
        if (symbol >= 0) {
            std::snprintf(TextBuffer, sizeof(TextBuffer), "%3dc ", symbol);
        } else {
            std::snprintf(TextBuffer, sizeof(TextBuffer), "??? ");
        }
    }
    Trace(TextBuffer);

    if (SymbolCount >= FirstCheckedCount) {
        Ecc ^= symbol;
        if (symbol < 0) {
            // An undecodable symbol from the second format specifier on abandons the call.
            State = dsSearching;
            return;
        }
    }
    if (SymbolCount > MaxCount) {
        Trace(">>> ");
        State = dsSearching;
        return;
    }
    Symbols[SymbolCount / 2] = uint8_t(symbol & 0xFF);
    if (State == dsEndOfSequence) {
        // This symbol is the error-check character.
        State = dsSearching;
        if (Ecc & 0xFF) {
            Trace(">> ECC ERROR ");
        } else {
            Trace(">> ECC OK ");
            if (SymbolCount / 2 >= MinReportIndex) FormatMessage(SymbolCount / 2 - 1);
        }
    } else if (IsEndOfSequence(symbol)) {
        State = dsEndOfSequence;
    }
}

void TDscDecoder::FormatMessage(int32_t last) {
    Report = Dscformat::FormatReport(Symbols, MaxSymbols, last);
    FormatSpecifier = Symbols[9];
    FilterMatch = Chain.DscFilterFlags[Dscformat::FilterIndex(FormatSpecifier)] ? 1 : 0;
    if (TRxHost* host = Chain.GetHost()) host->SaveMessage(Report);
}

template class TFskDecoder<TDscDecoder, 22, 2048>;
