// GMDSS digital selective calling: 100 Bd on HF, 1200 Bd on VHF.
//
// A call is a sequence of 10-bit symbols: seven information bits, least significant first, and three
// check bits that count the 0 bits among the seven, most significant first. Every symbol is sent
// twice, a first copy (DX) and a repeat (RX) five symbol slots later. The decoder samples the tone
// difference 22 times per bit into a ring of soft values (positive = 1 = the stronger lower tone),
// finds the phasing sequence (RX f, DX 125, RX f - 1), reads one symbol slot every ten bits while
// nudging the grid towards the clearest neighbouring position, decides each symbol from its two
// copies (or from their summed soft values), and traces every decision to the host's PutString.
// A call whose error-check character matches goes to FormatMessage, which writes the report and
// hands it to the host's SaveMessage.
//
// The receive chain owns one instance (DscDecoder) for both DSC modes and feeds it every sample.
// Window thread only; fixed arrays, no allocation except the report text.
#pragma once

#include "platform/rtl/system.h"
#include "receiver/decoders/fskdecoder.h"

#include <cstdint>

class TRxContext;

class TDscDecoder : public TFskDecoder<TDscDecoder, 22, 2048> {
public:
    // Bits per symbol; a symbol slot spans SlotPushes ring values.
    static constexpr int32_t SymbolBits = 10;
    static constexpr int32_t SlotPushes = SubSamples * SymbolBits;
    static constexpr int32_t RecordCount = 8;
    // Decided symbols of one call: indices 0..40.
    static constexpr int32_t MaxSymbols = 41;
    // The start tuning: 2115 Hz and 2285 Hz in tone units.
    static constexpr int32_t StartLowTone = 6286;
    static constexpr int32_t StartHighTone = 6791;
    // Symbols of the phasing sequence and the end-of-sequence symbols.
    static constexpr int32_t PhasingDx = 125;
    static constexpr int32_t PhasingRxFirst = 111;
    static constexpr int32_t PhasingRxLast = 104;

    // States of the call.
    enum : int32_t { dsSearching = 0, dsReceiving = 1, dsEndOfSequence = 2 };

    // One received symbol slot.
    struct TSymbolRecord {
        // The seven information bits (first received least significant), -1 when the check fails.
        int32_t Symbol = -1;
        // 1 when the check bits agree.
        int32_t Valid = 0;
        // The sum of the ten absolute soft values.
        double Quality = 0.0;
        // The ten soft values in order of reception.
        float Values[SymbolBits] = {};
    };

    // The decoder reads the sine table, the Normal/Reverse switch, the DSC filter flags and the host
    // of Chain, and writes its oscillogram ring (one value per 61 samples). It starts stopped:
    // Process does nothing until Start.
    explicit TDscDecoder(TRxContext& Chain);

    // Runs the decoder at 100 Bd on the start tuning.
    void Start();
    // 100 (HF) or 1200 (VHF): the sub-sample step and the front end's filters; returns to the
    // phasing search with a cleared ring and cleared records.
    void SetBaud(int32_t baud);
    // Writes the report of the call whose end-of-sequence symbol is Symbols[last] (last >= 10), sets
    // FormatSpecifier and FilterMatch and hands the report to the host's SaveMessage.
    void FormatMessage(int32_t last);

    // Reads the symbol slot whose first bit is at ring position p.
    TSymbolRecord ReadSlot(int32_t p) const;

    // dsSearching, dsReceiving or dsEndOfSequence (the next decided symbol is the error check).
    int32_t State = dsSearching;
    // Exclusive-or of the decided symbols from the second format specifier on.
    int32_t Ecc = 0;
    // Pushes counted towards the next symbol slot (one every SlotPushes).
    int32_t TrackCount = 0;
    int32_t Baud = 100;
    // Slot counter of the call; a symbol is decided whenever it becomes even.
    int32_t SymbolCount = 0;
    // Index of the newest entry of Records.
    int32_t Slot = 0;
    // The last eight symbol slots, a ring indexed by Slot.
    TSymbolRecord Records[RecordCount];
    // The decided symbols of the call (index = SymbolCount / 2); 255 for an undecodable one.
    uint8_t Symbols[MaxSymbols] = {};
    // Formatting buffer of the trace.
    char TextBuffer[66] = {};
    // The report of the last call, built by FormatMessage.
    AnsiString Report;
    // Set by FormatMessage: 1 when the DSC filter flag of the call's format is set.
    int32_t FilterMatch = 0;
    // Set by FormatMessage: the call's format specifier.
    int32_t FormatSpecifier = 0;

private:
    friend TFskDecoder;

    // Soft: the lower-tone amplitude minus the upper-tone amplitude.
    void TakeOutput(const double* o);
    // The rest of Process after the front end: oscillogram, sub-sampling and ring (positive is a 1;
    // a closed squelch pushes 0).
    void Step();
    void Push(float value);
    void SearchPhasing();
    void Track();
    void Decide(int32_t p);
    // The ten sign bits of the slot at p, first bit most significant.
    int32_t SlotBits(int32_t p) const;
    void Trace(const char* text);

    TRxContext& Chain;
    // The signs of the ring values by their phase within a bit (the push count modulo SubSamples),
    // newest in bit 0. A slot's ten bits share one phase, so the phasing search, which runs on every
    // push, reads whole slots from here instead of from the ring.
    uint64_t SignHistory[SubSamples] = {};
    int32_t PushPhase = 0;
};

extern template class TFskDecoder<TDscDecoder, 22, 2048>;
