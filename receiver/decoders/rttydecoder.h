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

#include "receiver/dsp/fskdetector.h"

#include <cstdint>

class TRxChain;

class TRttyDecoder {
public:
    // Soft values per bit, and the ring that holds them (a power of two).
    static constexpr int32_t SubSamples = 22;
    static constexpr int32_t RingSize = 512;
    // The start tuning: 2115 Hz and 2285 Hz in tone units.
    static constexpr int32_t StartLowTone = 6286;
    static constexpr int32_t StartHighTone = 6791;

    // The decoder reads the sine table, the Normal/Reverse switch and the host of Owner, and writes
    // its oscillogram ring. It starts stopped: Process does nothing until Start.
    explicit TRttyDecoder(TRxChain& Owner);
    TRttyDecoder(const TRttyDecoder&) = delete;
    TRttyDecoder& operator=(const TRttyDecoder&) = delete;

    // Runs the decoder at 45.45 Bd on the start tuning.
    void Start();
    // The two tone positions in tone units (1/16 FFT bin), lower first; passed to the front end
    // without a phase jump.
    void SetTones(int32_t low, int32_t high);
    // Data bits per character (5 for Baudot), kept within 1..10: the search looks 13 bits back, so
    // a longer character's stop bit would not yet be in the ring.
    void SetBits(int32_t bits);
    // Speed 45 (45.45 Bd), 50, 75 or 100: sets the sub-sample step and the front end's filters and
    // clears the ring to steady mark, so only start bits received after the change are found.
    void SetBaud(int32_t baud);
    // One sample at 11025 samples per second.
    void Process(int16_t sample);
    // The same as Process on each of count samples in order, with the front end's block path. The
    // front end runs the whole block first, so the tones and speed must not change within it (the
    // receiver retunes between blocks).
    void ProcessBlock(const int16_t* samples, int32_t count);
    // Stores one soft value (positive = mark) and, unless the search pauses, looks for a character
    // in the ring. Process pushes SubSamples values per bit; tests may push values directly.
    void Push(float value);

    // The front end.
    TFskDetector Detector;
    // 1 while running; 0 makes Process return at once.
    int32_t Running = 0;
    // Calls of Process since the last oscillogram value (one value per 61 samples).
    int32_t OscCount = 0;
    // Index of the newest ring value.
    int32_t RingIndex = 0;
    // 1 while the search pauses after a character, for SkipCount more ring values.
    int32_t Skipping = 0;
    int32_t SkipCount = 0;
    // The speed setting: 45 (45.45 Bd), 50, 75 or 100.
    int32_t Baud = 0;
    // Data bits per character.
    int32_t Bits = 5;
    // Samples per bit, samples per ring value, and the sample counter against SubStep.
    double SamplesPerBit = 0.0;
    double SubStep = 0.0;
    double SubPhase = 0.0;
    // The latest tone difference: upper-tone amplitude minus lower-tone amplitude.
    double Soft = 0.0;
    // Soft bit values, SubSamples per bit; positive is mark.
    float Ring[RingSize];
    // 1 when the squelch is off or open; the block step writes it once per block. A closed squelch
    // reads as steady mark.
    int32_t SquelchOpen = 0;

private:
    // The tone difference from a set of front-end outputs (Ql, Qu, Il, Iu).
    void TakeOutput(const double* o);
    // The rest of Process after the front end: oscillogram, sub-sampling and ring.
    void Step();
    // Looks for a character whose window starts 13 bits behind the newest value; outputs it.
    void Search();
    float At(int32_t index) const { return Ring[index & (RingSize - 1)]; }

    TRxChain& Chain;
};
