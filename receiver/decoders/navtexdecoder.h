// NAVTEX decoder: SITOR-B, the forward-error-correcting broadcast mode of the CCIR 476 seven-unit
// code at 100 Bd.
//
// Every valid character has exactly four 1 bits out of seven, and every character is sent twice: a
// first copy (DX) and a repeat (RX) five character slots later. The FSK front end gives the
// amplitude of each tone; their difference (upper minus lower: a stronger upper tone is a 1) is
// sampled 22 times per bit into a ring of soft values. The decoder finds the character grid in that
// ring (acquisition: five valid characters in a row over several neighbouring positions), keeps it
// aligned (tracking: one character every 154 ring values, nudged by one value towards the clearest
// neighbour), finds which of the two interleaved slot streams holds the first copies (phasing), and
// for each character takes the better copy or, when both are invalid, combines their soft values.
// Characters go to the host's PutNavtexChar as indices of the CCIR 476 alphabet; a character that
// neither copy nor their combination decodes goes to PutChar as "_".
//
// The receive chain owns one instance (NavtexDecoder) and feeds it every sample in NAVTEX mode.
// Window thread only; fixed arrays, no allocation after construction.
#pragma once

#include "receiver/decoders/fskdecoder.h"

#include <array>
#include <cstdint>

class TRxContext;

namespace Navtexdecoder {

// Characters of the CCIR 476 alphabet that the decoder knows: 0-25 the letters A-Z, 26 carriage
// return, 27 line feed, 28 letters shift, 29 figures shift, 30 space, 31 code 0 of Baudot, 32 the
// service signal, 33 and 34 the phasing signals.
constexpr int32_t CharacterCount = 35;
// The seven-bit code of each character index, first transmitted bit most significant.
inline constexpr std::array<uint8_t, CharacterCount> CharacterCodes = {
    113, 39,  92, 101, 53,  108, 86,  75, 89, 116, 60, 83, 78, 77, 71, 90, 58, 85, // A-R
    105, 23,  57, 30,  114, 46,  106, 99,                                          // S-Z
    15,  27,  45, 54,  29,  43, // carriage return, line feed, letters, figures, space, code 0
    102, 120, 51,               // service signal, the two phasing signals
};

constexpr std::array<int16_t, 128> MakeCodeTable() {
    std::array<int16_t, 128> t{};
    for (int16_t& v : t)
        v = -1;
    for (int32_t i = 0; i < CharacterCount; ++i)
        t[CharacterCodes[size_t(i)]] = int16_t(i);
    return t;
}

// Seven-bit code -> character index, -1 for the 93 codes that are no character.
inline constexpr std::array<int16_t, 128> CodeTable = MakeCodeTable();

// The phasing pair of the broadcast: this code in the first-copy slots, and its partner in the
// repeat slots.
constexpr int32_t PhasingFirst = 51;   // 0110011
constexpr int32_t PhasingRepeat = 120; // 1111000

// Whether x (a first copy) and y (its repeat) stand for the same character: equal codes, or the
// two phasing signals in either order. Broadcasts differ in which of the two they send in the
// first-copy slots, so a phasing signal tells nothing about the slot parity; only the copies of
// printed characters do.
inline bool CopiesAgree(int32_t x, int32_t y) {
    return x == y || (x == PhasingFirst && y == PhasingRepeat) || (x == PhasingRepeat && y == PhasingFirst);
}

} // namespace Navtexdecoder

// One received character slot.
struct TFecCharRecord {
    // The seven bits as received, first bit most significant (1 for a value above 0).
    int32_t Code = 0;
    // How many of the seven values are above 0; 4 in a valid character.
    int32_t Ones = 0;
    // The sum of the seven absolute values.
    double Quality = 0.0;
    // The seven soft values in order of reception.
    float Values[7] = {};
};

class TFecDecoder : public TFskDecoder<TFecDecoder, 22, 2048> {
public:
    // Values per character slot, and the records of the last slots (a power of two).
    static constexpr int32_t SlotLength = 7 * SubSamples;
    static constexpr int32_t RecordCount = 8;
    // Character indices from here on are signals that print nothing (service, phasing).
    static constexpr int32_t FirstSignalIndex = 32;
    // The agreement that confirms the slot parity, and its ceiling.
    static constexpr int32_t ConfirmedAgreement = 2;
    static constexpr int32_t MaxAgreement = 8;
    // The start tuning: 2115 Hz and 2285 Hz in tone units.
    static constexpr int32_t StartLowTone = 6286;
    static constexpr int32_t StartHighTone = 6791;

    // The decoder reads the sine table, the Normal/Reverse switch, the fast-synchronisation setting
    // and the host of Chain, and writes its oscillogram ring (one value per 61 samples). It starts
    // stopped: Process does nothing until Start.
    explicit TFecDecoder(TRxContext& Chain);

    // Runs the decoder at 100 Bd on the start tuning.
    void Start();
    // Sets the speed (always 100 in the receiver) and returns everything to acquisition: the front
    // end's filters, the ring, the records and the synchronisation state.
    void SetBaud(int32_t baud);

    // 0 acquisition, 1 tracking.
    int32_t Tracking = 0;
    // Ring values counted towards the next character slot (one every SlotLength).
    int32_t TrackCount = 0;
    // Loss-of-sync score; synchronisation is dropped above 63.
    int32_t ErrorScore = 0;
    int32_t Baud = 100;
    // 1 when the first-copy slots are known.
    int32_t Phased = 0;
    // Parity of the character slots since phasing: a character is decided on every even one.
    int32_t Alternate = 0;
    // Evidence that the slots taken as first copies are the first copies: up by one (to at most
    // MaxAgreement) for each decided character whose two copies are the same printed character,
    // down by one for copies that disagree. From ConfirmedAgreement on, phasing signals in the
    // first-copy slots no longer move the parity, and the repeat may stand in for a first copy
    // that is a signal.
    int32_t Agreement = 0;
    // While phased, the evidence that the signal has gone: decisions without agreeing copies or a
    // clear copy, less the clear ones among them, since the last agreeing copies.
    int32_t Unconfirmed = 0;
    // Whether the last decision's two copies agreed.
    int32_t LastConfirmed = 0;
    // Whether a letters shift has been handed out for the phasing of the present transmission.
    int32_t LettersGiven = 0;
    // Index of the newest entry of Records.
    int32_t Slot = 0;
    // The last eight character slots, a ring indexed by Slot.
    TFecCharRecord Records[RecordCount];

private:
    friend TFskDecoder;

    // Soft: the upper-tone amplitude minus the lower-tone amplitude.
    void TakeOutput(const double* o);
    // The rest of Process after the front end: oscillogram, sub-sampling and ring (positive is a
    // 1; a closed squelch fills the ring with 0, in which no character is valid).
    void Step();
    // Stores one soft value, then tracks or acquires.
    void Push(float value);
    void Acquire();
    void Track();
    // Takes the slot at ring position p into the next record and decides what to output.
    void Decide(int32_t p);
    // The seven-bit code and its number of 1 bits of the slot at ring position p.
    void ReadCode(int32_t p, int32_t& code, int32_t& ones) const;
    // The code of the slot at p when it is valid, else -1.
    int32_t ValidCode(int32_t p) const;
    TFecCharRecord& Rec(int32_t i) { return Records[i & (RecordCount - 1)]; }
    void PutIndex(int32_t index);
    void PutError();
    // Output held back until the signal is known to be there: a decided character (index, or -1
    // for "_") and whether its two copies agreed.
    void Hold(int32_t index, bool confirmed);
    // Hands out the held characters.
    void Release();
    // Hands out the held characters up to the last whose copies agreed and drops the rest: what
    // follows it was read from the end of a transmission, the noise or silence after it.
    void ReleaseConfirmed();
    // Synchronisation is lost: back to acquisition.
    void LoseSync();

    struct THeld {
        int16_t Index;
        // Its copies agreed, or the copy taken was as clear as those that do: read from the signal.
        bool Confirmed;
    };
    // The mean clarity (sum of absolute soft values) of the characters whose copies agreed.
    double SignalQuality = 0.0;
    static constexpr int32_t HeldCapacity = 64;
    THeld Held[HeldCapacity] = {};
    int32_t HeldCount = 0;

    TRxContext& Chain;
};

extern template class TFskDecoder<TFecDecoder, 22, 2048>;
