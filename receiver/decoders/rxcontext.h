// What a decoder reads of the receive chain and writes back to it.
//
// The decoders never see the chain itself: each is built on a TRxContext, which the receive chain
// (receiver/audio) derives from and fills. It holds the shared window-thread state the decoders
// read (the sine table, the Normal/Reverse switch, the squelch, the mode settings, the card-rate
// state and the smoothed spectrum), the oscillogram ring they write and the host that takes their
// text and messages, plus the few chain operations the fax decoder's slant correction and picture
// refresh ask for. The fields are plain so that the per-sample paths read them without a call.
#pragma once

#include "receiver/decoders/rxhost.h"
#include "receiver/dsp/fskdetector.h"

#include <cstdint>

// A 16-bit PCM file being written (the SAME voice recording); the chain hands the SAME decoder a WAV
// writer. The codes are those of the WAV writer: 0 success, anything else a failure.
class TPcmFileWriter {
public:
    virtual ~TPcmFileWriter() = default;
    virtual int32_t Open(const AnsiString& FileName, uint16_t Channels, uint16_t Bits, uint32_t Rate) = 0;
    virtual int32_t Write(const void* Samples, int32_t Frames) = 0;
    virtual int32_t Close() = 0;
};

class TRxContext {
public:
    // Working block and the spectrum that is computed, shown and tuned: bins 55..557.
    static constexpr int32_t BlockSize = 2048;
    static constexpr int32_t FirstBin = 55;
    static constexpr int32_t LastBin = 557;
    static constexpr int32_t OscSize = 2048;

    TRxContext() { Fskdetector::BuildSineTable(SineTable); }
    virtual ~TRxContext() = default;
    TRxContext(const TRxContext&) = delete;
    TRxContext& operator=(const TRxContext&) = delete;

    void SetHost(TRxHost* Value) { Host = Value; }
    TRxHost* GetHost() const { return Host; }

    // Appends one value to the oscillogram ring and marks it changed.
    void AppendOsc(double v) {
        OscIndex = (OscIndex + 1) & (OscSize - 1);
        OscBuffer[OscIndex] = v;
        OscChanged = 1;
    }

    // ---- Chain operations of the fax decoder ----

    // Points the input rate converter at a corrected reduced card rate; 0, or -1 when refused.
    virtual int32_t InitInputResampler(double inRate) = 0;
    // Keeps SamplingFreq as the measured rate of the current card-rate class.
    virtual void KeepClassRate() = 0;
    // Whether the picture may be redrawn now: the chain is not behind the card, or decodes a file.
    virtual bool MayRefreshDisplay() const = 0;

    // ---- State the decoders read ----

    // Sine of one turn in 32768 steps, amplitude 32000; cos(phase) is entry (phase + 8192) & 0x7FFF.
    int16_t SineTable[Fskdetector::SineTableSize];
    // The Normal/Reverse switch: the tones swapped.
    int32_t ReverseTones = 0;
    // NAVTEX fast synchronisation ("DoFastSync"): any five valid characters in a row start the
    // character grid, and matching copies find the phasing; without it only the phasing pair does.
    int32_t DoFastSync = 1;
    // Squelch switched on, and its threshold against the spectrum (threshold 50 by default).
    int32_t IsSquelch = 0;
    double SquelchLevel = 0.0;
    // SAME: "IgnoreSameEom" (an end-of-message header does not close the message) and "SameTimeout"
    // (minutes without a header after which an open message closes).
    int32_t IgnoreSameEom = 0;
    int32_t SameTimeout = 5;
    // The DSC format filter's flags: formats 102, 112, 114, 116, 120, 123, any other format.
    uint8_t DscFilterFlags[7] = {};
    // Card-rate state: the nominal class (11, 22, 44, 48), the card's measured rate and the reduced
    // rate the converter reads.
    int32_t NomSamplingFreqK = 11;
    double SamplingFreq = 11025.0;
    double CardInputRate = 11025.0;
    // Smoothed magnitudes by bin (only FirstBin..LastBin are written).
    double FastSpectrum[BlockSize] = {};

    // ---- State the decoders write ----

    // The oscillogram ring, the index of its newest value and whether it changed.
    double OscBuffer[OscSize] = {};
    int32_t OscIndex = 0;
    int32_t OscChanged = 0;

protected:
    TRxHost* Host = nullptr;
};
