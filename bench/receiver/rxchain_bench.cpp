#include "bench/receiver/rxbench.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// A minute of 48000 Hz FSK with noise, written once through the WAV writer.
const std::string& TestFile() {
    static const std::string path = [] {
        std::mt19937 rng(5);
        std::normal_distribution<double> noise(0, 1500);
        std::vector<int16_t> s(48000 * 60);
        double phase = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            phase += 2 * M_PI * ((i / 960) % 2 ? 1000.0 : 1450.0) / 48000;
            s[i] = int16_t(std::lround(9000 * std::sin(phase) + noise(rng)));
        }
        return Rxbench::TempWave("kelvor_bench_48k_", 48000, s);
    }();
    return path;
}

} // namespace

// What rxdecode --spectrum does: the whole file road at full speed (read, reduce by 4, convert,
// cut blocks, FFT and spectra); items are file samples; "realtime" is seconds of sound per second.
static void BM_FileRoad48k(benchmark::State& state) {
    const std::string& path = TestFile();
    auto chain = std::make_unique<TRxChain>();
    int64_t blocks = 0;
    chain->SetOnBlock([&blocks](const int16_t*, int32_t) { ++blocks; });
    for (auto _ : state) {
        if (chain->StartFileDecoding(path) != TRxChain::fdOk) {
            state.SkipWithError("cannot open the test file");
            break;
        }
        while (chain->FileDataLeft())
            chain->DecodeFileStep();
        chain->FinishFileDecoding();
    }
    benchmark::DoNotOptimize(blocks);
    state.SetItemsProcessed(state.iterations() * 48000 * 60);
    state.counters["realtime"] =
        benchmark::Counter(double(state.iterations()) * 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FileRoad48k)->Unit(benchmark::kMillisecond);

// One block step on its own (FFT 2048 and the spectra of bins 55..557); items are samples.
static void BM_ProcessBlock(benchmark::State& state) {
    auto chain = std::make_unique<TRxChain>();
    std::vector<int16_t> x(2048);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = int16_t(10000 * std::sin(double(i) * 0.57));
    for (auto _ : state)
        chain->ProcessBlock(x.data(), 1);
    state.SetItemsProcessed(state.iterations() * 2048);
}
BENCHMARK(BM_ProcessBlock);
