#include "receiver/dsp/fskdetector.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// The FSK front end per input sample at 11025 per second, for the three rate classes (50 Bd:
// 918.75 per second, 200 Bd: 2756.25, 1200 Bd: 11025); items are input samples.
static void BM_FskDetector(benchmark::State& state) {
    static int16_t sine[Fskdetector::SineTableSize];
    Fskdetector::BuildSineTable(sine);
    TFskDetector d(sine);
    d.SetupBaud(int32_t(state.range(0)));
    d.SetTones(3000, 4337);
    std::vector<int16_t> x(11025);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = int16_t(10000 * std::sin(double(i) * 2 * M_PI * 1009 / 11025));
    double sink = 0;
    for (auto _ : state) {
        for (int16_t v : x)
            if (d.Process(v)) sink += d.Out[0];
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(x.size()));
}
BENCHMARK(BM_FskDetector)->Arg(50)->Arg(200)->Arg(1200);
