#include "receiver/dsp/uniresample.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// The rate converter from a clock-corrected card rate (and from a 12000 Hz reduced 48 kHz file) to
// 11025; items are input samples.
static void BM_UniResample(benchmark::State& state) {
    const double inRate = double(state.range(0)) / 100.0;
    std::vector<double> x(8192);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 10000 * std::sin(double(i) * 0.05);
    TUniResample r;
    double sink = 0;
    r.Init(inRate, 11025, [&sink](double v) { sink += v; });
    for (auto _ : state) {
        for (double v : x)
            r.Push(v);
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(x.size()));
}
BENCHMARK(BM_UniResample)->Arg(1103150)->Arg(1200000);
