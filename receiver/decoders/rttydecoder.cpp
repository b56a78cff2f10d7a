#include "receiver/decoders/rttydecoder.h"

#include "receiver/decoders/rxcontext.h"

#include <cmath>

namespace {

// The value pushed while the squelch is closed, and the ring's content after a speed change: a
// weak, steady mark in which no start bit can be seen.
constexpr float SteadyMark = 0.01f;
// How far behind the newest ring value the search window starts: 13 bits.
constexpr int32_t SearchLag = 13 * TRttyDecoder::SubSamples;
// Neighbouring positions that must all pass the start and stop checks before a character counts.
constexpr int32_t MinValid = 3;
// The most data bits whose stop bit still lies inside the search lag.
constexpr int32_t MaxBits = 10;

} // namespace

TRttyDecoder::TRttyDecoder(TRxContext& Owner) : TFskDecoder(Owner.SineTable), Chain(Owner) {
    for (float& v : Ring)
        v = SteadyMark;
}

void TRttyDecoder::Start() {
    Running = 0;
    Baud = 45;
    SetBaud(45);
    SetTones(StartLowTone, StartHighTone);
    OscCount = 0;
    Running = 1;
}

void TRttyDecoder::SetBits(int32_t bits) {
    // The whole character, stop bit included, must lie inside the 13 bits behind the newest value.
    Bits = bits < 1 ? 1 : bits > MaxBits ? MaxBits : bits;
}

void TRttyDecoder::SetBaud(int32_t baud) {
    Baud = baud;
    RestartSubSampling(11025.0 / (baud == 45 ? 45.45 : double(baud)), SteadyMark);
    Detector.SetupBaud(baud);
    Skipping = 0;
    SkipCount = 0;
}

inline void TRttyDecoder::TakeOutput(const double* o) {
    Soft = UpperAmplitude(o) - LowerAmplitude(o);
}

inline void TRttyDecoder::Step() {
    if (++OscCount >= OscInterval) {
        OscCount = 0;
        // The oscillogram shows the tones as they are, whatever the Normal/Reverse switch says.
        Chain.AppendOsc(Soft * OscScale);
    }
    SubPhase += 1.0;
    // SubStep is positive for every real speed; the test only guards against a nonsense one.
    while (SubStep > 0.0 && SubPhase >= SubStep) {
        SubPhase -= SubStep;
        // Normal: a stronger lower tone is a mark, which the ring holds as a positive value.
        float v = SquelchOpen ? float(Chain.ReverseTones ? Soft : -Soft) : SteadyMark;
        Push(v);
    }
}

void TRttyDecoder::Push(float value) {
    Store(value);
    if (Skipping) {
        // The search resumes SubSamples * (Bits + 2) values after the one that found a character:
        // at the start of that character's stop bit.
        if (--SkipCount <= 1) Skipping = 0;
        return;
    }
    Search();
}

void TRttyDecoder::Search() {
    // Relative to a candidate position r in the mark before the start bit: the start bit one bit
    // later, data bit k at 2 + k bits, the stop bit after the data bits.
    const int32_t startAt = SubSamples;
    const int32_t dataAt = 2 * SubSamples;
    const int32_t stopAt = dataAt + SubSamples * Bits;
    const int32_t a = RingIndex - SearchLag;
    auto valid = [&](int32_t r) { return At(r) > 0.0f && At(r + startAt) <= 0.0f && At(r + stopAt) > 0.0f; };
    if (!valid(a)) return;

    // Over one bit of positions, while they stay valid: the clearest start, stop and data bits win
    // (the earliest of equal ones).
    int32_t count = 0;
    int32_t best = 0;
    double bestQuality = -1.0;
    for (int32_t j = 0; j < SubSamples && valid(a + j); ++j) {
        ++count;
        const int32_t r = a + j;
        double quality = double(At(r)) - double(At(r + startAt)) + double(At(r + stopAt));
        for (int32_t k = 0; k < Bits; ++k)
            quality += std::fabs(double(At(r + dataAt + SubSamples * k)));
        if (quality > bestQuality) {
            bestQuality = quality;
            best = j;
        }
    }
    // A noise burst that passes on one or two positions is no character.
    if (count < MinValid) return;

    SkipCount = SubSamples * Bits + dataAt;
    Skipping = 1;
    // Each data bit by the sum of three neighbouring values at its position.
    const int32_t r = a + best;
    int32_t code = 0;
    for (int32_t k = 0; k < Bits; ++k) {
        const int32_t c = r + dataAt + SubSamples * k;
        if (double(At(c - 1)) + double(At(c)) + double(At(c + 1)) > 0.0) code |= 1 << k;
    }
    if (TRxHost* host = Chain.GetHost()) host->PutBaudot(code);
}

template class TFskDecoder<TRttyDecoder, 22, 512>;
