#include "receiver/audio/rxchain.h"
#include "receiver/audio/wavwrite.h"
#include "receiver/decoders/rttydecoder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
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
    std::normal_distribution<double> noise(0, std::sqrt(amplitude * amplitude / 2 / 2 * 5512.5 / 2500));
    std::vector<int16_t> out(n);
    double phase = 0;
    // Bit pattern of the current character: start, five data bits, then 1.5 stop bits.
    double charStart = 0;
    uint32_t code = rng() & 31;
    for (size_t i = 0; i < n; ++i) {
        double t = (double(i) - charStart) / samplesPerBit;
        if (t >= 7.5) {
            charStart += 7.5 * samplesPerBit;
            code = rng() & 31;
            t -= 7.5;
        }
        int32_t bit = t < 1 ? 0 : t < 6 ? int32_t((code >> int32_t(t - 1)) & 1) : 1;
        phase += 2 * M_PI * (bit ? markHz : spaceHz) / 11025;
        if (phase > 2 * M_PI) phase -= 2 * M_PI;
        double v = amplitude * std::sin(phase) + noise(rng);
        out[i] = int16_t(std::max(-32768.0, std::min(32767.0, std::round(v))));
    }
    return out;
}

class TCountingHost : public TRxHost {
public:
    void PutBaudot(int32_t) override { ++Codes; }
    void PutNavtexChar(int32_t) override {}
    void PutChar(uint8_t) override {}
    void PutString(const char*) override {}
    void SaveMessage(AnsiString&) override {}
    void FrameMessage(uint8_t, int32_t) override {}
    void CaptureWriteFailed() override {}
    HWND MainWindow() const override { return nullptr; }
    int64_t Codes = 0;
};

void SetupRtty(TRxChain& chain, int32_t baud) {
    chain.CurrentMode = rmRtty;
    chain.SetToneState(LowTone, HighTone);
    chain.RttyDecoder.Start();
    chain.RttyDecoder.SetBits(5);
    chain.RttyDecoder.SetBaud(baud);
    chain.RttyDecoder.SetTones(LowTone, HighTone);
}

constexpr double SignalSeconds = 30;

struct TRttyBench {
    explicit TRttyBench(int32_t baud)
        : Chain(std::make_unique<TRxChain>()),
          Signal(RttySignal(SignalSeconds, baud == 45 ? 45.45 : baud, 3)) {
        Chain->SetHost(&Host);
        SetupRtty(*Chain, baud);
    }
    TCountingHost Host;
    std::unique_ptr<TRxChain> Chain;
    std::vector<int16_t> Signal;
};

// A minute of 50 Bd RTTY at 11025 samples per second, written once through the WAV writer.
const std::string& TestFile() {
    static const std::string path = [] {
        std::string p = (std::filesystem::temp_directory_path() /
                         ("kelvor_bench_rtty_11k_" + std::to_string(::getpid()) + ".wav"))
                            .string();
        std::vector<int16_t> s = RttySignal(60, 50, 5);
        TWaveWrite w;
        w.Open(p, 1, 16, 11025);
        w.Write(s.data(), int32_t(s.size()));
        w.Close();
        std::atexit([] { std::filesystem::remove(TestFile()); });
        return p;
    }();
    return path;
}

} // namespace

// The decoder alone (front end, soft ring, character search) on 30 s of signal, by speed; items
// are samples at 11025 per second, "realtime" seconds of sound per second.
static void BM_RttyDecoder(benchmark::State& state) {
    TRttyBench b(int32_t(state.range(0)));
    for (auto _ : state)
        for (int16_t v : b.Signal)
            b.Chain->RttyDecoder.Process(v);
    benchmark::DoNotOptimize(b.Host.Codes);
    state.SetItemsProcessed(state.iterations() * int64_t(b.Signal.size()));
    state.counters["realtime"] =
        benchmark::Counter(double(state.iterations()) * SignalSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RttyDecoder)->Arg(45)->Arg(50)->Arg(75)->Arg(100)->Unit(benchmark::kMillisecond);

// Noise alone: the start checks run on every soft value.
static void BM_RttyDecoderOnNoise(benchmark::State& state) {
    TRttyBench b(50);
    std::mt19937 rng(9);
    std::normal_distribution<double> noise(0, 4000);
    for (int16_t& v : b.Signal)
        v = int16_t(std::max(-32768.0, std::min(32767.0, std::round(noise(rng)))));
    for (auto _ : state)
        for (int16_t v : b.Signal)
            b.Chain->RttyDecoder.Process(v);
    benchmark::DoNotOptimize(b.Host.Codes);
    state.SetItemsProcessed(state.iterations() * int64_t(b.Signal.size()));
    state.counters["realtime"] =
        benchmark::Counter(double(state.iterations()) * SignalSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RttyDecoderOnNoise)->Unit(benchmark::kMillisecond);

// The block step in RTTY mode (spectrum, squelch, decoder).
static void BM_RttyBlockStep(benchmark::State& state) {
    TRttyBench b(50);
    const size_t blocks = b.Signal.size() / TRxChain::BlockSize;
    for (auto _ : state)
        for (size_t k = 0; k < blocks; ++k)
            b.Chain->ProcessBlock(b.Signal.data() + k * TRxChain::BlockSize, 1);
    benchmark::DoNotOptimize(b.Host.Codes);
    const double seconds = double(blocks * TRxChain::BlockSize) / 11025;
    state.SetItemsProcessed(state.iterations() * int64_t(blocks * TRxChain::BlockSize));
    state.counters["realtime"] =
        benchmark::Counter(double(state.iterations()) * seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RttyBlockStep)->Unit(benchmark::kMillisecond);

// What rxdecode --mode rtty does with an 11025 Hz file: the whole file road at full speed (read,
// convert, cut blocks, spectrum, decoder).
static void BM_RttyFileRoad11k(benchmark::State& state) {
    const std::string& path = TestFile();
    TCountingHost host;
    auto chain = std::make_unique<TRxChain>();
    chain->SetHost(&host);
    SetupRtty(*chain, 50);
    for (auto _ : state) {
        if (chain->StartFileDecoding(path) != TRxChain::fdOk) {
            state.SkipWithError("cannot open the test file");
            break;
        }
        chain->FastDecoding = 1;
        while (chain->FileDataLeft())
            chain->DecodeFileStep();
        chain->FinishFileDecoding();
    }
    benchmark::DoNotOptimize(host.Codes);
    state.SetItemsProcessed(state.iterations() * 11025 * 60);
    state.counters["realtime"] =
        benchmark::Counter(double(state.iterations()) * 60, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RttyFileRoad11k)->Unit(benchmark::kMillisecond);
