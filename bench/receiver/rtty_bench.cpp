#include "bench/receiver/rxbench.h"
#include "receiver/decoders/rttydecoder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// Tones of the benchmark signal: 1700 Hz centre, 450 Hz shift, lower tone mark.
constexpr int32_t LowTone = 5053 - 668;
constexpr int32_t HighTone = 5053 + 668;

// Seconds of start-stop RTTY (random 5-bit codes, 1.5 stop bits) at Baud, keyed continuous-phase on
// the benchmark tones, with noise at +3 dB in 2500 Hz, at 11025 samples per second.
std::vector<int16_t> RttySignal(double Seconds, double Baud, uint32_t Seed) {
    const size_t n = size_t(Seconds * 11025);
    const double samplesPerBit = 11025 / Baud;
    const double markHz = LowTone * 11025.0 / 32768, spaceHz = HighTone * 11025.0 / 32768;
    std::mt19937 rng(Seed);
    const double amplitude = 6000;
    std::normal_distribution<double> noise(0, Rxbench::NoiseSigma(amplitude, 2));
    // Bit pattern of the current character: start, five data bits, then 1.5 stop bits.
    double charStart = 0;
    uint32_t code = rng() & 31;
    auto bit = [&](size_t i) {
        double t = (double(i) - charStart) / samplesPerBit;
        if (t >= 7.5) {
            charStart += 7.5 * samplesPerBit;
            code = rng() & 31;
            t -= 7.5;
        }
        return t < 1 ? 0 : t < 6 ? int32_t((code >> int32_t(t - 1)) & 1) : 1;
    };
    return Rxbench::KeyFsk(n, amplitude, markHz, spaceHz, bit, [&] { return noise(rng); });
}

void SetupRtty(TRxChain& chain, int32_t baud) {
    chain.CurrentMode = rmRtty;
    chain.SetToneState(LowTone, HighTone);
    chain.RttyDecoder.Start();
    chain.RttyDecoder.SetBits(5);
    chain.RttyDecoder.SetBaud(baud);
    chain.RttyDecoder.SetTones(LowTone, HighTone);
}

// The receive chain in RTTY mode at baud on 30 s of signal.
struct TRttyBench : Rxbench::TChainBench<> {
    explicit TRttyBench(int32_t baud) {
        Signal = RttySignal(30, baud == 45 ? 45.45 : baud, 3);
        SetupRtty(*Chain, baud);
    }
};

// A minute of 50 Bd RTTY at 11025 samples per second, written once through the WAV writer.
const std::string& TestFile() {
    static const std::string path = Rxbench::TempWave("kelvor_bench_rtty_11k_", 11025, RttySignal(60, 50, 5));
    return path;
}

} // namespace

// The decoder alone (front end, soft ring, character search) on 30 s of signal, by speed; items
// are samples at 11025 per second, "realtime" seconds of sound per second.
static void BM_RttyDecoder(benchmark::State& state) {
    TRttyBench b(int32_t(state.range(0)));
    Rxbench::RunDecoder(state, b.Chain->RttyDecoder, b.Signal, b.Host.Codes);
}
BENCHMARK(BM_RttyDecoder)->Arg(45)->Arg(50)->Arg(75)->Arg(100)->Unit(benchmark::kMillisecond);

// Noise alone: the start checks run on every soft value.
static void BM_RttyDecoderOnNoise(benchmark::State& state) {
    TRttyBench b(50);
    Rxbench::FillWithNoise(b.Signal, 9, 4000);
    Rxbench::RunDecoder(state, b.Chain->RttyDecoder, b.Signal, b.Host.Codes);
}
BENCHMARK(BM_RttyDecoderOnNoise)->Unit(benchmark::kMillisecond);

// The block step in RTTY mode (spectrum, squelch, decoder).
static void BM_RttyBlockStep(benchmark::State& state) {
    TRttyBench b(50);
    Rxbench::RunBlockStep(state, *b.Chain, b.Signal, b.Host.Codes);
}
BENCHMARK(BM_RttyBlockStep)->Unit(benchmark::kMillisecond);

// What rxdecode --mode rtty does with an 11025 Hz file: the whole file road at full speed (read,
// convert, cut blocks, spectrum, decoder).
static void BM_RttyFileRoad11k(benchmark::State& state) {
    const std::string& path = TestFile();
    Rxbench::TChainBench<> b;
    SetupRtty(*b.Chain, 50);
    for (auto _ : state) {
        if (b.Chain->StartFileDecoding(path) != TRxChain::fdOk) {
            state.SkipWithError("cannot open the test file");
            break;
        }
        b.Chain->FastDecoding = 1;
        while (b.Chain->FileDataLeft())
            b.Chain->DecodeFileStep();
        b.Chain->FinishFileDecoding();
    }
    benchmark::DoNotOptimize(b.Host.Codes);
    Rxbench::CountSamples(state, 11025 * 60);
}
BENCHMARK(BM_RttyFileRoad11k)->Unit(benchmark::kMillisecond);
