#include "bench/receiver/rxbench.h"
#include "receiver/decoders/dscdecoder.h"
#include "receiver/decoders/dscformat.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// An individual call as the decoder stores it from index 8 on (format specifiers, content,
// end-of-sequence symbol), then its error-check character.
const int32_t CallSymbols[] = {120, 120, 33,  4,   55, 67, 80, 100, 21, 12, 34,
                               56,  70,  109, 126, 30, 0,  16, 80,  1,  23, 122};

// Continuous-phase FSK of a DSC call repeated to fill Seconds (lower tone for 1), with noise at
// +10 dB in 2500 Hz.
std::vector<int16_t> CallSignal(int32_t Baud, double OneHz, double ZeroHz, double Seconds) {
    std::vector<int32_t> core(std::begin(CallSymbols), std::end(CallSymbols));
    int32_t ecc = 0;
    for (size_t i = 1; i < core.size(); ++i)
        ecc ^= core[i];
    core.push_back(ecc);
    std::vector<int32_t> slots;
    for (size_t i = 0; i < core.size() + 8; ++i) {
        slots.push_back(i < 6 ? 125 : i - 6 < core.size() ? core[i - 6] : 122);
        slots.push_back(i < 8 ? int32_t(111 - i) : core[i - 8]);
    }
    std::vector<uint8_t> bits;
    for (int32_t i = 0; i < 200; ++i)
        bits.push_back(uint8_t((i + 1) & 1));
    for (int32_t s : slots) {
        int32_t zeros = 0;
        for (int32_t k = 0; k < 7; ++k) {
            bits.push_back(uint8_t((s >> k) & 1));
            zeros += ((s >> k) & 1) ? 0 : 1;
        }
        for (int32_t k = 2; k >= 0; --k)
            bits.push_back(uint8_t((zeros >> k) & 1));
    }
    const double samplesPerBit = 11025.0 / Baud;
    const size_t n = size_t(Seconds * 11025);
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0, Rxbench::NoiseSigma(8000, 10));
    std::vector<int16_t> out(n);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        size_t k = size_t(double(i) / samplesPerBit) % (bits.size() + 100);
        int32_t bit = k < bits.size() ? bits[k] : 1;
        double v = 8000 * std::sin(phase) + noise(rng);
        phase += 2 * M_PI * (bit ? OneHz : ZeroHz) / 11025;
        if (phase > 2 * M_PI) phase -= 2 * M_PI;
        out[i] = Rxbench::ToSample(v);
    }
    return out;
}

// The chain in DSC HF (range 100) or VHF (range 1200) mode on 20 s of repeated calls in noise.
struct TDscBench : Rxbench::TChainBench<> {
    explicit TDscBench(int32_t Baud) {
        const bool hf = Baud == 100;
        const int32_t half = (hf ? 505 : 2378) / 2;
        Chain->CurrentMode = hf ? rmDscHf : rmDscVhf;
        Chain->SetToneState(5053 - half, 5053 + half);
        Chain->DscDecoder.Start();
        Chain->DscDecoder.SetBaud(Baud);
        Chain->DscDecoder.SetTones(Chain->LowTone, Chain->HighTone);
        Signal = CallSignal(Baud, hf ? 1615 : 1300, hf ? 1785 : 2100, 20);
        Signal.resize(Signal.size() / TRxChain::BlockSize * TRxChain::BlockSize);
    }
};

} // namespace

// The DSC decoder alone, per sample at 11025 per second; items are samples, "realtime" seconds of
// sound per second.
static void BM_DscDecoder(benchmark::State& state) {
    TDscBench b(int32_t(state.range(0)));
    b.Chain->DscDecoder.SquelchOpen = 1;
    Rxbench::RunDecoder(state, b.Chain->DscDecoder, b.Signal, b.Host.Reports);
    state.counters["calls"] = double(b.Host.Reports);
}
BENCHMARK(BM_DscDecoder)->Arg(100)->Arg(1200);

// The whole block step in a DSC mode (spectrum, squelch, decoder).
static void BM_DscBlockStep(benchmark::State& state) {
    TDscBench b(int32_t(state.range(0)));
    Rxbench::RunBlockStep(state, *b.Chain, b.Signal, b.Host.Reports);
}
BENCHMARK(BM_DscBlockStep)->Arg(100)->Arg(1200);

// The report of an individual call; items are reports.
static void BM_DscFormat(benchmark::State& state) {
    uint8_t symbols[41] = {};
    for (size_t i = 0; i < std::size(CallSymbols); ++i)
        symbols[8 + i] = uint8_t(CallSymbols[i]);
    const int32_t last = 8 + int32_t(std::size(CallSymbols)) - 1;
    for (auto _ : state) {
        AnsiString r = Dscformat::FormatReport(symbols, 41, last);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DscFormat);
