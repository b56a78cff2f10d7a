// Asynchronous start-stop RTTY decoder: 5-bit Baudot at 45.45, 50, 75 or 100 Bd.
//
// The FSK front end gives the amplitude of each tone; their difference is sampled 22 times per bit
// into a ring of soft values (positive = mark). On every new ring value the decoder looks 13 bits
// back for a mark followed by a space start bit and, 6 bits later, a mark stop bit, over one bit's
// worth of neighbouring positions. A character is accepted only when at least 3 neighbouring
// positions pass, at the position whose start, stop and data bits are clearest; its data bits go
// to the host's PutBaudot as a 5-bit code, first bit received as the least significant. The search
// then pauses until the found character's stop bit.
//
// The receive chain owns one instance (RttyDecoder) and feeds it every sample in RTTY mode. Window
// thread only; no allocation after construction.
#pragma once

#include "receiver/decoders/fskdecoder.h"

#include <cstdint>

class TRxContext;

class TRttyDecoder : public TFskDecoder<TRttyDecoder, 22, 512> {
public:
    // The start tuning: 2115 Hz and 2285 Hz in tone units.
    static constexpr int32_t StartLowTone = 6286;
    static constexpr int32_t StartHighTone = 6791;

    // The decoder reads the sine table, the Normal/Reverse switch and the host of Owner, and writes
    // its oscillogram ring (one value per 61 samples). It starts stopped: Process does nothing until
    // Start.
    explicit TRttyDecoder(TRxContext& Owner);

    // Runs the decoder at 45.45 Bd on the start tuning.
    void Start();
    // Data bits per character (5 for Baudot), kept within 1..10: the search looks 13 bits back, so
    // a longer character's stop bit would not yet be in the ring.
    void SetBits(int32_t bits);
    // Speed 45 (45.45 Bd), 50, 75 or 100: sets the sub-sample step and the front end's filters and
    // clears the ring to steady mark, so only start bits received after the change are found.
    void SetBaud(int32_t baud);
    // Stores one soft value (positive = mark) and, unless the search pauses, looks for a character
    // in the ring. Process pushes SubSamples values per bit; tests may push values directly.
    void Push(float value);

    // 1 while the search pauses after a character, for SkipCount more ring values.
    int32_t Skipping = 0;
    int32_t SkipCount = 0;
    // The speed setting: 45 (45.45 Bd), 50, 75 or 100.
    int32_t Baud = 0;
    // Data bits per character.
    int32_t Bits = 5;

private:
    friend TFskDecoder;

    // Soft: the upper-tone amplitude minus the lower-tone amplitude.
    void TakeOutput(const double* o);
    // The rest of Process after the front end: oscillogram, sub-sampling and ring (positive is
    // mark; a closed squelch reads as steady mark).
    void Step();
    // Looks for a character whose window starts 13 bits behind the newest value; outputs it.
    void Search();

    TRxContext& Chain;
};

extern template class TFskDecoder<TRttyDecoder, 22, 512>;
