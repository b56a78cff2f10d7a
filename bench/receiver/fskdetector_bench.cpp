#include "bench/receiver/rxbench.h"
#include "receiver/dsp/fskdetector.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Ten blocks of the receive chain (2048 samples at 11025 per second) of a tone near the lower tone.
std::vector<int16_t> Signal() {
    std::vector<int16_t> x(10 * 2048);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = int16_t(10000 * std::sin(double(i) * 2 * M_PI * 1009 / 11025));
    return x;
}

// The detector of the benchmarks: the baud ladder's row, or SAME's fixed setup for baud 520.
void SetUp(TFskDetector& d, int32_t baud) {
    if (baud == 520)
        d.Setup(2756, Filtertaps::LowPass600.Count, Filtertaps::LowPass600.Taps);
    else
        d.SetupBaud(baud);
    d.SetTones(3000, 4337);
}

int16_t SineTable[Fskdetector::SineTableSize];
const bool SineTableBuilt = (Fskdetector::BuildSineTable(SineTable), true);

} // namespace

// The FSK front end per input sample at 11025 per second, for the three rate classes (50 and 100
// Bd: 918.75 per second; 200 Bd and SAME's 520: 2756.25; 1200 Bd: 11025); items are input samples,
// "realtime" is seconds of input per second.
static void BM_FskDetector(benchmark::State& state) {
    TFskDetector d(SineTable);
    SetUp(d, int32_t(state.range(0)));
    std::vector<int16_t> x = Signal();
    double sink = 0;
    for (auto _ : state) {
        for (int16_t v : x)
            if (d.Process(v)) sink += d.Out[0];
        benchmark::DoNotOptimize(sink);
    }
    Rxbench::CountSamples(state, x.size());
}
BENCHMARK(BM_FskDetector)->Arg(50)->Arg(100)->Arg(200)->Arg(520)->Arg(1200);

// The same through the block path, a block of the receive chain (2048 samples) per call, as the
// decoders run it; the outputs are the same to the last bit.
static void BM_FskDetectorBlocks(benchmark::State& state) {
    TFskDetector d(SineTable);
    SetUp(d, int32_t(state.range(0)));
    std::vector<int16_t> x = Signal();
    double sink = 0;
    for (auto _ : state) {
        for (size_t at = 0; at < x.size(); at += 2048) {
            const int32_t n = d.ProcessBlock(x.data() + at, 2048);
            if (n > 0) sink += d.GetBlockOut()[4 * (n - 1)];
        }
        benchmark::DoNotOptimize(sink);
    }
    Rxbench::CountSamples(state, x.size());
}
BENCHMARK(BM_FskDetectorBlocks)->Arg(50)->Arg(100)->Arg(200)->Arg(520)->Arg(1200);

// The block path in blocks of other sizes (a block start anywhere in the halving pairs and
// triples), at 50 Bd.
static void BM_FskDetectorBlockSize(benchmark::State& state) {
    TFskDetector d(SineTable);
    SetUp(d, 50);
    std::vector<int16_t> x = Signal();
    const size_t block = size_t(state.range(0));
    double sink = 0;
    for (auto _ : state) {
        for (size_t at = 0; at + block <= x.size(); at += block) {
            const int32_t n = d.ProcessBlock(x.data() + at, int32_t(block));
            if (n > 0) sink += d.GetBlockOut()[4 * (n - 1)];
        }
        benchmark::DoNotOptimize(sink);
    }
    Rxbench::CountSamples(state, x.size() / block * block);
}
BENCHMARK(BM_FskDetectorBlockSize)->Arg(64)->Arg(333)->Arg(2048);
