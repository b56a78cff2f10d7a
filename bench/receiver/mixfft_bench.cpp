#include "receiver/dsp/mixfft.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// The block step's 2048-point transform and the fax tone detector's 8192-point one, on a tone with
// noise-like content; items are samples transformed.
static void BM_Fft(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    std::vector<int16_t> x(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        x[size_t(i)] = int16_t(12000 * std::sin(i * 0.37) + (i * 7919) % 3001 - 1500);
    std::vector<double> re(static_cast<size_t>(n)), im(static_cast<size_t>(n));
    for (auto _ : state) {
        Mixfft::Fft(n, x.data(), re.data(), im.data());
        benchmark::DoNotOptimize(re.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Fft)->Arg(2048)->Arg(8192);
