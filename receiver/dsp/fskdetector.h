// Two-tone quadrature front end of the FSK decoders.
//
// For each sample at 11025 samples per second the detector mixes the sample with a sine and a
// cosine of each of the two tones (two 15-bit phase accumulators over the receiver's sine table),
// low-pass filters and decimates the four products, and reports when a new set of four baseband
// outputs is ready. The decoders turn those into the amplitude of each tone.
//
// Tone positions and phase increments are in tone units: 1/16 of an FFT bin, 11025/32768 Hz.
#pragma once

#include "receiver/dsp/filters.h"

#include <vector>

namespace Fskdetector {

// Entries of the receiver's sine table: one turn in 32768 steps, amplitude 32000.
constexpr int32_t SineTableSize = 32768;

// Fills table[0..32767] with floor(32000 * sin(i * 6.28318530716 / 32768) + 0.5); the receive
// chain builds its table once with this.
void BuildSineTable(int16_t* table);

// One row of the baud ladder: the output rate class and the final low-pass for a baud rate.
struct TBaudRow {
    int32_t RateMode;
    Filtertaps::TTapTable Final;
};

// The row for an integer baud: the first row whose bound the baud does not exceed (45 stands for
// 45.45 Bd). Shared by the RTTY, NAVTEX, PACTOR and DSC decoders.
TBaudRow BaudRow(int32_t baud);

} // namespace Fskdetector

class TFskDetector {
public:
    // The four channels in every stage: lower x sine, upper x sine, lower x cosine, upper x cosine.
    enum : int32_t { chQl = 0, chQu = 1, chIl = 2, chIu = 3 };

    // sineTable: the receiver's 32768-entry table (Fskdetector::BuildSineTable); not owned.
    explicit TFskDetector(const int16_t* sineTable);

    // Selects the output rate class (919, 2756 or 11025) and the final low-pass, and resets.
    void Setup(int32_t rate, int32_t tapCount, const double* taps);
    // Setup with the baud ladder's row for baud.
    void SetupBaud(int32_t baud);
    // Clears the phases, counters, outputs and the halving and third stages; keeps the increments,
    // the rate mode and the final filters.
    void Reset();
    // New tone positions (phase increments), lower tone first; the oscillators run on without a
    // phase jump.
    void SetTones(int32_t low, int32_t high);
    // One input sample; 1 when Out holds a new set of four values, else 0. Before the first Setup
    // it returns 0 and changes nothing.
    int32_t Process(int16_t sample);
    // The same as count calls of Process, for a whole block at once, with the same outputs to the
    // last bit: each stage filters all of the block's values in one go. Returns how many new sets
    // of outputs the samples gave; set k is GetBlockOut()[4k .. 4k + 3] (in the order of Out) and
    // was ready with sample GetBlockAt()[k] of the block (ascending). Out holds the last set
    // afterwards. The sets stay until the next ProcessBlock. Tones, rate and filters are those at
    // the call: a caller that retunes between samples of the block must use Process.
    int32_t ProcessBlock(const int16_t* samples, int32_t count);
    const double* GetBlockOut() const { return BlockOut.data(); }
    const int32_t* GetBlockAt() const { return BlockAt.data(); }

    int32_t PhaseLow = 0;
    int32_t PhaseHigh = 0;
    int32_t IncLow = 0;
    int32_t IncHigh = 0;
    int32_t RateMode = 0;
    int32_t HalfCount1 = 0;
    int32_t HalfCount2 = 0;
    int32_t ThirdCount = 0;
    Decimator2Ex Half1[4];
    Decimator2 Half2[4];
    Decimator3 Third[4];
    FirFilter Final[4];
    // The latest outputs: Ql, Qu, Il, Iu.
    double Out[4] = {0.0, 0.0, 0.0, 0.0};

private:
    int32_t Process919(const double* products);
    int32_t Process2756(const double* products);
    int32_t Process11025(const double* products);
    // The two halving stages shared by rate modes 919 and 2756; true when halves holds a new set.
    bool Halve(const double* products, double* halves);

    // The block path's values between the stages: four channels of values, with the block index of
    // the sample each value came with.
    struct TStageBuffer {
        double* Channel[4];
        int32_t* At;
    };
    // Makes room for blocks of count samples and points the stage buffers into it (every call, so
    // that a copied detector uses its own storage).
    void Reserve(int32_t count);
    // One halving stage over n values of each channel: passes on the value taken on the first of
    // each pair, as Halve does; parity is the stage's count. Returns the number passed on.
    template <class TStage>
    static int32_t HalveBlock(TStage* stage, int32_t& parity, const TStageBuffer& in, int32_t n,
                              const TStageBuffer& out);
    // The division by 3 over n values of each channel; returns the number passed on.
    int32_t ThirdBlock(const TStageBuffer& in, int32_t n, const TStageBuffer& out);

    const int16_t* SineTable;
    // The most samples a block may have with the storage as it is.
    int32_t Capacity = 0;
    // The stages' values (the final low-pass filters each stage's values in place) and the block's
    // outputs.
    std::vector<double> Work;
    std::vector<int32_t> WorkAt;
    TStageBuffer Mixed{}, Halved{}, Quartered{}, Twelfth{};
    std::vector<double> BlockOut;
    std::vector<int32_t> BlockAt;
};
