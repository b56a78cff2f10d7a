// RTTY test runs: a Baudot text keyed as start-stop FSK, through the receive chain's block step and
// the RTTY decoder, with the codes the decoder hands out.
#pragma once

#include "tests/receiver/decoders/signalgen.h"

#include <functional>
#include <memory>

namespace Rttytest {

struct TRttyCase {
    // 45 (45.45 Bd), 50, 75 or 100.
    int32_t Baud = 50;
    int32_t ShiftHz = 170;
    // The receiver's tuning.
    double CentreHz = 1700.0;
    // The signal's offset from that tuning, and its drift.
    double OffsetHz = 0.0;
    double DriftHzPerSecond = 0.0;
    // SNR in 2500 Hz; NoNoise for a clean signal.
    double SnrDb = NoNoise;
    uint32_t Seed = 1;
    double StopBits = 1.5;
    // The upper tone is mark, and the receiver is switched to Reverse.
    bool Reverse = false;
    // Peak amplitude of the signal: at -10 dB the noise stays inside 16 bits.
    double Amplitude = 3000.0;

    static constexpr double NoNoise = 1000.0;
};

// The receive chain in RTTY mode with the decoder started, tuned and at the case's speed.
struct TRttyRig {
    explicit TRttyRig(const TRttyCase& Case);

    Signalgen::TRecordingHost Host;
    std::unique_ptr<TRxChain> Chain;
    int32_t LowTone = 0;
    int32_t HighTone = 0;
};

// Blocks of idle mark before a keyed text, in which the front end settles. Its start from silence
// reads as a space followed by mark, so the decoder may find a letters shift there; RunRtty drops
// what the decoder finds in these blocks.
constexpr int32_t LeadBlocks = 4;

// The samples of Codes keyed by the case: LeadBlocks blocks and 10 bits of idle mark first, and after
// the last character enough mark to complete it and fill the last block.
std::vector<int16_t> KeyedSamples(const TRttyCase& Case, int32_t LowTone, int32_t HighTone,
                                  const std::vector<int32_t>& Codes);

// Runs samples made by KeyedSamples through the block step: the lead blocks, then AfterLead (which
// drops what was found in them), then the rest.
void RunKeyed(TRxChain& Chain, const std::vector<int16_t>& Samples, const std::function<void()>& AfterLead);

// Keys Codes by the case, runs them through a fresh rig and returns the codes received.
std::vector<int32_t> RunRtty(const TRttyCase& Case, const std::vector<int32_t>& Codes);

// A telex-like text of about Length characters, the same for a given seed: words of letters and
// figures, spaces and line ends.
std::string TestText(size_t Length, uint32_t Seed);

} // namespace Rttytest
