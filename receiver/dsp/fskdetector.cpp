/*
 * Mixes samples with sine and cosine at two tones and low-pass filters the four products into Out.
 * Setup or SetupBaud picks the path: rate mode 11025 goes straight to the final filters, 2756
 * first halves the rate twice, 919 then also keeps one value in three. Process takes one sample
 * and returns 1 when Out is new; ProcessBlock runs the same stages over a block. Both advance the
 * same phases, filters and counts, so a block may end in the middle of a pair or triple.
 */
#include "receiver/dsp/fskdetector.h"

#include <cmath>

using namespace Filtertaps;

namespace Fskdetector {

// A full turn is 32768 entries, which the 0x7FFF masks of the lookups rely on. Adding 0.5 before
// the floor rounds to nearest; the peak, at entry 8192, is 32000.
void BuildSineTable(int16_t* table) {
    for (int32_t i = 0; i < SineTableSize; ++i)
        table[i] = int16_t(std::floor(32000.0 * std::sin(i * 6.28318530716 / 32768.0) + 0.5));
}

// The first row whose bound is at least the baud wins, so the rows must stay in rising order: 75
// takes the 76 row, 110 the 114 row, and 1601 falls through to the last return.
TBaudRow BaudRow(int32_t baud) {
    struct TRow {
        int32_t Bound;
        int32_t RateMode;
        TTapTable Final;
    };
    static const TRow Rows[] = {
        {45, 919, LowPass45},      {50, 919, LowPass50},      {57, 919, LowPass57},
        {67, 919, LowPass200},     {76, 919, LowPass76},      {83, 919, LowPass83},
        {90, 919, LowPass90},      {100, 919, LowPass100},    {114, 919, LowPass114},
        {150, 2756, LowPass150},   {200, 2756, LowPass200},   {220, 2756, LowPass220},
        {300, 2756, LowPass300},   {400, 2756, LowPass400},   {600, 2756, LowPass600},
        {1200, 11025, LowPass300}, {1600, 11025, LowPass400},
    };
    for (const TRow& r : Rows)
        if (baud <= r.Bound) return {r.RateMode, r.Final};
    return {11025, LowPass600};
}

} // namespace Fskdetector

// Only the pointer is kept, so the table must outlive the detector.
TFskDetector::TFskDetector(const int16_t* sineTable) : SineTable(sineTable) {}

// RateMode stays 0, for which Process returns 0, until the filters have their taps.
void TFskDetector::Setup(int32_t rate, int32_t tapCount, const double* taps) {
    RateMode = 0;
    Reset();
    for (FirFilter& f : Final)
        f.SetTaps(tapCount, taps);
    TTapTable first = rate == 919 ? DetectorTaps919 : DetectorTaps;
    for (Decimator2Ex& h : Half1)
        h.SetTaps(first.Count, first.Taps);
    RateMode = rate;
}

void TFskDetector::SetupBaud(int32_t baud) {
    Fskdetector::TBaudRow row = Fskdetector::BaudRow(baud);
    Setup(row.RateMode, row.Final.Count, row.Final.Taps);
}

// Puts the decimation back to the start of a pair and of a triple; the tone increments stay.
void TFskDetector::Reset() {
    PhaseLow = 0;
    PhaseHigh = 0;
    HalfCount1 = 0;
    HalfCount2 = 0;
    ThirdCount = 0;
    for (double& o : Out)
        o = 0.0;
    for (int c = 0; c < 4; ++c) {
        Half1[c].Reset();
        Half2[c].Reset();
        Third[c].Reset();
    }
}

// Increments are table entries per sample: 4096 gives one turn in eight samples. The phases run
// on, so changing a tone causes no phase jump.
void TFskDetector::SetTones(int32_t low, int32_t high) {
    IncLow = low;
    IncHigh = high;
}

int32_t TFskDetector::Process(int16_t sample) {
    if (RateMode != 919 && RateMode != 2756 && RateMode != 11025) return 0;
    double x = sample;
    // Advance first, then look up; cos(phase) is the entry a quarter turn on.
    PhaseLow = (PhaseLow + IncLow) & 0x7FFF;
    PhaseHigh = (PhaseHigh + IncHigh) & 0x7FFF;
    double products[4] = {
        x * SineTable[PhaseLow],
        x * SineTable[PhaseHigh],
        x * SineTable[(PhaseLow + 8192) & 0x7FFF],
        x * SineTable[(PhaseHigh + 8192) & 0x7FFF],
    };
    switch (RateMode) {
    case 919:
        return Process919(products);
    case 2756:
        return Process2756(products);
    default:
        return Process11025(products);
    }
}

// Returns true for one call in four, after Reset the first: call 0 sets both counts to 1, call 2
// returns HalfCount2 to 0, and calls 1 and 3 stop after Half1, which needs every input for its
// delay line.
bool TFskDetector::Halve(const double* products, double* halves) {
    double first[4];
    for (int c = 0; c < 4; ++c)
        first[c] = Half1[c].Process(products[c]);
    // Each stage passes on the output it computed one input earlier: a fixed delay, no gap.
    // The counts keep only their parity, so a receiver that runs for days never overflows them.
    HalfCount1 = (HalfCount1 + 1) & 1;
    if (HalfCount1 == 0) return false;
    for (int c = 0; c < 4; ++c)
        halves[c] = Half2[c].Process(first[c]);
    HalfCount2 = (HalfCount2 + 1) & 1;
    if (HalfCount2 == 0) return false;
    return true;
}

// One output per 12 samples; after Reset the first comes at sample 8, counting from 0, because
// Halve passes on samples 0, 4 and 8.
int32_t TFskDetector::Process919(const double* products) {
    double halves[4];
    if (!Halve(products, halves)) return 0;
    double thirds[4];
    for (int c = 0; c < 4; ++c)
        thirds[c] = Third[c].Process(halves[c]);
    ThirdCount += 1;
    if (ThirdCount <= 2) return 0;
    ThirdCount = 0;
    for (int c = 0; c < 4; ++c)
        Out[c] = Final[c].Process(thirds[c]);
    return 1;
}

int32_t TFskDetector::Process2756(const double* products) {
    double halves[4];
    if (!Halve(products, halves)) return 0;
    for (int c = 0; c < 4; ++c)
        Out[c] = Final[c].Process(halves[c]);
    return 1;
}

int32_t TFskDetector::Process11025(const double* products) {
    for (int c = 0; c < 4; ++c)
        Out[c] = Final[c].Process(products[c]);
    return 1;
}

// ---- Block path ----

void TFskDetector::Reserve(int32_t count) {
    // The most values each stage can pass on from Capacity samples, whatever its count at the start.
    if (count > Capacity) Capacity = count;
    // A stage starting on the first input of a pair rounds up: 5 samples give 3 halved values,
    // hence 5 / 2 + 1.
    const int32_t sizes[4] = {Capacity, Capacity / 2 + 1, Capacity / 4 + 2, Capacity / 12 + 2};
    TStageBuffer* buffers[4] = {&Mixed, &Halved, &Quartered, &Twelfth};
    size_t total = 0;
    for (int32_t size : sizes)
        total += size_t(size);
    // Clearing the buffers loses nothing, since what carries over between blocks lives in the
    // filters and counts.
    if (WorkAt.size() != total) {
        Work.assign(4 * total, 0.0);
        WorkAt.assign(total, 0);
        BlockOut.assign(4 * size_t(Capacity), 0.0);
        BlockAt.assign(size_t(Capacity), 0);
    }
    double* values = Work.data();
    int32_t* at = WorkAt.data();
    for (int32_t b = 0; b < 4; ++b) {
        for (double*& channel : buffers[b]->Channel) {
            channel = values;
            values += sizes[b];
        }
        buffers[b]->At = at;
        at += sizes[b];
    }
}

// One stage of Halve over a block: the output at the first input of each pair is passed on, and
// parity carries an open pair into the next block. Five inputs from parity 0 pass on 0, 2 and 4
// and leave parity 1; from parity 1 they pass on 1 and 3 and leave 0.
template <class TStage>
int32_t TFskDetector::HalveBlock(TStage* stage, int32_t& parity, const TStageBuffer& in, int32_t n,
                                 const TStageBuffer& out) {
    int32_t i = 0;
    int32_t passed = 0;
    if (parity != 0 && n > 0) {
        // The second input of a pair: the stage computes, nothing is passed on.
        for (int32_t c = 0; c < 4; ++c)
            stage[c].Process(in.Channel[c][0]);
        parity = 0;
        i = 1;
    }
    const int32_t pairs = (n - i) / 2;
    if (pairs > 0) {
        for (int32_t c = 0; c < 4; ++c)
            stage[c].ProcessPairsExact(in.Channel[c] + i, pairs, out.Channel[c]);
        for (int32_t k = 0; k < pairs; ++k)
            out.At[k] = in.At[i + 2 * k];
        passed = pairs;
        i += 2 * pairs;
    }
    if (i < n) {
        // The first input of a pair that the next block completes.
        for (int32_t c = 0; c < 4; ++c)
            out.Channel[c][passed] = stage[c].Process(in.Channel[c][i]);
        out.At[passed] = in.At[i];
        ++passed;
        parity = 1;
    }
    return passed;
}

// With ThirdCount 1 and nine inputs, input 1 completes the open triple, two whole triples pass on
// at inputs 4 and 7, and input 8 leaves ThirdCount at 1 again.
int32_t TFskDetector::ThirdBlock(const TStageBuffer& in, int32_t n, const TStageBuffer& out) {
    int32_t i = 0;
    int32_t passed = 0;
    // Up to the start of a triple, value by value.
    for (; i < n && ThirdCount != 0; ++i) {
        double v[4];
        for (int32_t c = 0; c < 4; ++c)
            v[c] = Third[c].Process(in.Channel[c][i]);
        if (++ThirdCount <= 2) continue;
        ThirdCount = 0;
        for (int32_t c = 0; c < 4; ++c)
            out.Channel[c][passed] = v[c];
        out.At[passed] = in.At[i];
        ++passed;
    }
    const int32_t triples = (n - i) / 3;
    if (triples > 0) {
        for (int32_t c = 0; c < 4; ++c)
            Third[c].ProcessTriples(in.Channel[c] + i, triples, out.Channel[c] + passed);
        // A triple passes on at its last input, unlike a pair, which does so at its first.
        for (int32_t k = 0; k < triples; ++k)
            out.At[passed + k] = in.At[i + 3 * k + 2];
        passed += triples;
        i += 3 * triples;
    }
    // The start of a triple that the next block completes.
    for (; i < n; ++i) {
        for (int32_t c = 0; c < 4; ++c)
            Third[c].Process(in.Channel[c][i]);
        ++ThirdCount;
    }
    return passed;
}

// Returns the number of outputs. BlockOut holds four values for each, and BlockAt the index within
// this block of the sample it came at: after Reset in mode 919, 24 samples give outputs at 8 and
// 20.
int32_t TFskDetector::ProcessBlock(const int16_t* samples, int32_t count) {
    if (count <= 0 || (RateMode != 919 && RateMode != 2756 && RateMode != 11025)) return 0;
    Reserve(count);
    // The products of the whole block, as Process forms them one by one.
    double* ql = Mixed.Channel[chQl];
    double* qu = Mixed.Channel[chQu];
    double* il = Mixed.Channel[chIl];
    double* iu = Mixed.Channel[chIu];
    int32_t low = PhaseLow;
    int32_t high = PhaseHigh;
    for (int32_t i = 0; i < count; ++i) {
        low = (low + IncLow) & 0x7FFF;
        high = (high + IncHigh) & 0x7FFF;
        const double x = samples[i];
        ql[i] = x * SineTable[low];
        qu[i] = x * SineTable[high];
        il[i] = x * SineTable[(low + 8192) & 0x7FFF];
        iu[i] = x * SineTable[(high + 8192) & 0x7FFF];
        Mixed.At[i] = i;
    }
    PhaseLow = low;
    PhaseHigh = high;

    const TStageBuffer* last = &Mixed;
    int32_t n = count;
    if (RateMode != 11025) {
        n = HalveBlock(Half1, HalfCount1, Mixed, n, Halved);
        n = HalveBlock(Half2, HalfCount2, Halved, n, Quartered);
        last = &Quartered;
        if (RateMode == 919) {
            n = ThirdBlock(Quartered, n, Twelfth);
            last = &Twelfth;
        }
    }
    // Works in place, overwriting the last stage's values, which are not needed unfiltered again.
    for (int32_t c = 0; c < 4; ++c)
        Final[c].ProcessBlock(last->Channel[c], n, last->Channel[c]);
    for (int32_t k = 0; k < n; ++k) {
        for (int32_t c = 0; c < 4; ++c)
            BlockOut[4 * size_t(k) + size_t(c)] = last->Channel[c][k];
        BlockAt[size_t(k)] = last->At[k];
    }
    // A block too short to give an output leaves Out as it was.
    if (n > 0)
        for (int32_t c = 0; c < 4; ++c)
            Out[c] = BlockOut[4 * size_t(n - 1) + size_t(c)];
    return n;
}
