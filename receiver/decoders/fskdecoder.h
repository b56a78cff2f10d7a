// What the FSK decoders (RTTY, NAVTEX, PACTOR, DSC, SAME) have in common: the two-tone front end,
// the tone difference taken from its outputs, the counters that sub-sample that difference into a
// ring of soft values, the ring itself, and the sample and block entries that drive them.
//
// A decoder derives from TFskDecoder<itself, soft values per bit, ring size> and provides, by its
// own mode's rules, TakeOutput(const double* o) (the tone difference Soft from one set of front-end
// outputs Ql, Qu, Il, Iu) and Step() (the oscillogram and the sub-sampling into the ring after each
// sample); the base is their friend. The decoder's .cpp file instantiates the base explicitly
// (template class TFskDecoder<...>;) and its header declares that instantiation extern, so that
// Process and ProcessBlock are compiled once, with the decoder's steps inlined into them.
#pragma once

#include "receiver/dsp/fskdetector.h"

#include <cmath>
#include <cstdint>

template <class TDecoder, int32_t SubSamplesPerBit, int32_t RingLength> class TFskDecoder {
public:
    // Soft values per bit, and the ring that holds them (a power of two).
    static constexpr int32_t SubSamples = SubSamplesPerBit;
    static constexpr int32_t RingSize = RingLength;
    static_assert(RingSize > 0 && (RingSize & (RingSize - 1)) == 0, "the ring's size is a power of two");

    TFskDecoder(const TFskDecoder&) = delete;
    TFskDecoder& operator=(const TFskDecoder&) = delete;

    // The two tone positions in tone units (1/16 FFT bin), lower first; passed to the front end
    // without a phase jump.
    void SetTones(int32_t low, int32_t high) { Detector.SetTones(low, high); }
    // One sample at 11025 samples per second.
    void Process(int16_t sample);
    // The same as Process on each of count samples in order, with the front end's block path. The
    // front end runs the whole block first, so the tones and speed must not change within it (the
    // receiver retunes between blocks).
    void ProcessBlock(const int16_t* samples, int32_t count);

    // The front end.
    TFskDetector Detector;
    // 1 while running; 0 makes Process return at once.
    int32_t Running = 0;
    // Calls of Process since the last oscillogram value.
    int32_t OscCount = 0;
    // Index of the newest ring value.
    int32_t RingIndex = 0;
    // Samples per bit, samples per ring value, and the sample counter against SubStep.
    double SamplesPerBit = 0.0;
    double SubStep = 0.0;
    double SubPhase = 0.0;
    // The latest tone difference.
    double Soft = 0.0;
    // Soft bit values, SubSamples per bit.
    float Ring[RingSize] = {};
    // 1 when the squelch is off or open; the block step writes it once per block.
    int32_t SquelchOpen = 0;

protected:
    // The oscillogram shows the tone difference scaled by about 2^-30 (this value is 1.024 x 2^-30),
    // one value per OscInterval samples unless the mode says otherwise.
    static constexpr double OscScale = 9.5367431640625e-10;
    static constexpr int32_t OscInterval = 61;

    // sineTable: the receive chain's table, for the front end.
    explicit TFskDecoder(const int16_t* sineTable) : Detector(sineTable) {}
    ~TFskDecoder() = default;

    // Amplitude of one tone from its sine and cosine outputs; a sum of squares not above Floor
    // counts as silence.
    static double Amplitude(double q, double i, double Floor = 0.0) {
        double p = q * q + i * i;
        return p > Floor ? std::sqrt(p) : 0.0;
    }
    // The amplitude of the upper and of the lower tone in a set of front-end outputs.
    static double UpperAmplitude(const double* o, double Floor = 0.0) {
        return Amplitude(o[TFskDetector::chQu], o[TFskDetector::chIu], Floor);
    }
    static double LowerAmplitude(const double* o, double Floor = 0.0) {
        return Amplitude(o[TFskDetector::chQl], o[TFskDetector::chIl], Floor);
    }

    // Starts the sub-sampling afresh at samplesPerBit samples per bit: the counters and the latest
    // tone difference cleared, every ring value Fill.
    void RestartSubSampling(double samplesPerBit, float Fill = 0.0f) {
        SamplesPerBit = samplesPerBit;
        SubStep = samplesPerBit / SubSamples;
        OscCount = 0;
        SubPhase = 0.0;
        Soft = 0.0;
        RingIndex = 0;
        for (float& v : Ring)
            v = Fill;
    }
    // Stores one soft value as the newest of the ring.
    void Store(float value) {
        RingIndex = (RingIndex + 1) & (RingSize - 1);
        Ring[RingIndex] = value;
    }
    // The ring value at any index (taken modulo the ring's size).
    float At(int32_t index) const { return Ring[index & (RingSize - 1)]; }
    // How clear Bits bits from ring position p are: the sum of the absolute values one bit apart,
    // first bit first.
    double Clarity(int32_t p, int32_t Bits) const {
        double q = 0.0;
        for (int32_t k = 0; k < Bits; ++k)
            q += std::fabs(double(At(p + SubSamples * k)));
        return q;
    }
    // Of the neighbours of ring position p that read the same as p (Same(q) true), Reach at the most
    // on either side and each side only as far as they keep reading the same, the clearest
    // (Quality(q), earlier side first; ties keep the first found): its offset from p, 0 when none
    // is clearer than 0. The trackers move their grid one value towards it.
    template <class TSame, class TQuality>
    static int32_t ClearestNeighbour(int32_t p, int32_t Reach, TSame Same, TQuality Quality) {
        double best = 0.0;
        int32_t offset = 0;
        for (int32_t i = 1; i <= Reach && Same(p - i); ++i) {
            double q = Quality(p - i);
            if (q > best) {
                best = q;
                offset = -i;
            }
        }
        for (int32_t i = 1; i <= Reach && Same(p + i); ++i) {
            double q = Quality(p + i);
            if (q > best) {
                best = q;
                offset = i;
            }
        }
        return offset;
    }

private:
    TDecoder& Self() { return static_cast<TDecoder&>(*this); }
};

template <class TDecoder, int32_t SubSamplesPerBit, int32_t RingLength>
void TFskDecoder<TDecoder, SubSamplesPerBit, RingLength>::Process(int16_t sample) {
    if (!Running) return;
    if (Detector.Process(sample)) Self().TakeOutput(Detector.Out);
    Self().Step();
}

template <class TDecoder, int32_t SubSamplesPerBit, int32_t RingLength>
void TFskDecoder<TDecoder, SubSamplesPerBit, RingLength>::ProcessBlock(const int16_t* samples,
                                                                       int32_t count) {
    if (!Running) return;
    const int32_t sets = Detector.ProcessBlock(samples, count);
    const double* out = Detector.GetBlockOut();
    const int32_t* at = Detector.GetBlockAt();
    for (int32_t i = 0, next = 0; i < count; ++i) {
        if (next < sets && at[next] == i) Self().TakeOutput(out + 4 * next++);
        Self().Step();
    }
}
