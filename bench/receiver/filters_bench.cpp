#include "bench/receiver/rxbench.h"
#include "receiver/dsp/filters.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

std::vector<int16_t> Signal(size_t n) {
    std::vector<int16_t> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = int16_t(10000 * std::sin(double(i) * 0.131) + double((i * 7919) % 2001) - 1000);
    return x;
}

} // namespace

// The input stage of the 48000 class (and of 44.1/48 kHz files): the 57-tap halving filter, then
// the 45-tap one; items are input samples at 48000 per second.
static void BM_DecimationChain48k(benchmark::State& state) {
    std::vector<int16_t> x = Signal(8192);
    Decimator2Ex first;
    first.SetTaps(Filtertaps::InputTaps57.Count, Filtertaps::InputTaps57.Taps);
    Decimator2 second;
    double sink = 0;
    for (auto _ : state) {
        for (size_t j = 0; j < x.size(); j += 4) {
            double e = first.Process(x[j]);
            first.Process(x[j + 1]);
            double h = first.Process(x[j + 2]);
            first.Process(x[j + 3]);
            sink += second.Process(e);
            second.Process(h);
        }
        benchmark::DoNotOptimize(sink);
    }
    Rxbench::CountSamples(state, x.size(), 48000.0);
}
BENCHMARK(BM_DecimationChain48k);

// The same chain a buffer at a time, as the card input and the file road run it (the halving
// filters' block path); items are input samples at 48000 per second.
static void BM_DecimationChain48kBlocks(benchmark::State& state) {
    std::vector<int16_t> x = Signal(8192);
    std::vector<double> in(x.begin(), x.end()), halved(4096), out(2048);
    Decimator2Ex first;
    first.SetTaps(Filtertaps::InputTaps57.Count, Filtertaps::InputTaps57.Taps);
    Decimator2 second;
    for (auto _ : state) {
        first.ProcessPairs(in.data(), 4096, halved.data());
        second.ProcessPairs(halved.data(), 2048, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    Rxbench::CountSamples(state, x.size(), 48000.0);
}
BENCHMARK(BM_DecimationChain48kBlocks);

// A plain FIR filter per output sample at the given tap count (23 to 80 in the tables).
static void BM_FirFilter(benchmark::State& state) {
    const int32_t taps = int32_t(state.range(0));
    std::vector<double> t(static_cast<size_t>(taps), 1.0 / taps);
    FirFilter f;
    f.SetTaps(taps, t.data());
    std::vector<int16_t> x = Signal(4096);
    double sink = 0;
    for (auto _ : state) {
        for (int16_t v : x)
            sink += f.Process(v);
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(x.size()));
}
BENCHMARK(BM_FirFilter)->Arg(23)->Arg(43)->Arg(80);

// The FIR filter's block path (the final low-pass of the FSK front end), a block of 2048 at a time;
// items are samples.
static void BM_FirFilterBlock(benchmark::State& state) {
    const int32_t taps = int32_t(state.range(0));
    std::vector<double> t(static_cast<size_t>(taps), 1.0 / taps);
    FirFilter f;
    f.SetTaps(taps, t.data());
    std::vector<int16_t> x = Signal(4096);
    std::vector<double> in(x.begin(), x.end()), out(in.size());
    for (auto _ : state) {
        for (size_t at = 0; at < in.size(); at += 2048)
            f.ProcessBlock(in.data() + at, 2048, out.data() + at);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(x.size()));
}
BENCHMARK(BM_FirFilterBlock)->Arg(23)->Arg(43)->Arg(80);

// The halving filter's exact block path (the first stage of the FSK front end, 49 taps at 11025 per
// second), a block of 2048 inputs at a time; items are input samples.
static void BM_Decimator2ExPairsExact(benchmark::State& state) {
    Decimator2Ex d;
    d.SetTaps(Filtertaps::DetectorTaps.Count, Filtertaps::DetectorTaps.Taps);
    std::vector<int16_t> x = Signal(8192);
    std::vector<double> in(x.begin(), x.end()), taken(in.size() / 2);
    for (auto _ : state) {
        for (size_t at = 0; at < in.size(); at += 2048)
            d.ProcessPairsExact(in.data() + at, 1024, taken.data() + at / 2);
        benchmark::DoNotOptimize(taken.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(x.size()));
}
BENCHMARK(BM_Decimator2ExPairsExact);
