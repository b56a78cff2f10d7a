#include "receiver/audio/rxchain.h"
#include "receiver/decoders/navtexdecoder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

// Continuous-phase FSK at 100 Bd (1785 Hz for a 1, 1615 Hz for a 0) of a SITOR-B stream, phasing
// then random characters, each first copy repeated five slots later; noise at +6 dB in 2500 Hz.
std::vector<int16_t> BroadcastSignal(double Seconds) {
    const size_t n = size_t(Seconds * 11025);
    const size_t slots = size_t(Seconds * 100 / 7) + 8;
    std::mt19937 rng(7);
    std::vector<int32_t> chars(slots / 2 + 1);
    for (size_t i = 0; i < chars.size(); ++i)
        chars[i] = i < 20 ? -1 : int32_t(Navtexdecoder::CharacterCodes[rng() % 31]);
    std::vector<uint8_t> bits;
    for (size_t t = 0; t < slots; ++t) {
        int32_t c = t % 2 == 0 ? chars[t / 2] : t >= 5 ? chars[(t - 5) / 2] : -1;
        if (c < 0) c = t % 2 == 0 ? Navtexdecoder::PhasingFirst : Navtexdecoder::PhasingRepeat;
        for (int32_t k = 6; k >= 0; --k)
            bits.push_back(uint8_t((c >> k) & 1));
    }
    std::normal_distribution<double> noise(0, std::sqrt(8000.0 * 8000 / 2 / 4 * 5512.5 / 2500));
    std::vector<int16_t> out(n);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        int32_t bit = bits[std::min(bits.size() - 1, size_t(double(i) * 100 / 11025))];
        phase += 2 * M_PI * (bit ? 1785.0 : 1615.0) / 11025;
        if (phase > 2 * M_PI) phase -= 2 * M_PI;
        double v = 8000 * std::sin(phase) + noise(rng);
        out[i] = int16_t(std::max(-32768.0, std::min(32767.0, std::round(v))));
    }
    return out;
}

class TCountingHost : public TRxHost {
public:
    void PutBaudot(int32_t) override {}
    void PutNavtexChar(int32_t) override { ++Chars; }
    void PutChar(uint8_t) override { ++Chars; }
    void PutString(const char*) override {}
    void SaveMessage(AnsiString&) override {}
    void FrameMessage(uint8_t, int32_t) override {}
    void CaptureWriteFailed() override {}
    HWND MainWindow() const override { return nullptr; }
    int64_t Chars = 0;
};

struct TNavtexBench {
    TNavtexBench() : Chain(std::make_unique<TRxChain>()), Signal(BroadcastSignal(30)) {
        Chain->SetHost(&Host);
        Chain->CurrentMode = rmNavtex;
        Chain->SetToneState(5053 - 252, 5053 + 252);
        Chain->NavtexDecoder.Start();
        Chain->NavtexDecoder.SetTones(5053 - 252, 5053 + 252);
    }
    TCountingHost Host;
    std::unique_ptr<TRxChain> Chain;
    std::vector<int16_t> Signal;
};

} // namespace

// The decoder alone (front end, soft ring, tracking and decisions) on 30 s of broadcast; items are
// samples at 11025 per second, "realtime" seconds of sound per second.
static void BM_NavtexDecoder(benchmark::State& state) {
    TNavtexBench b;
    for (auto _ : state)
        for (int16_t v : b.Signal)
            b.Chain->NavtexDecoder.Process(v);
    benchmark::DoNotOptimize(b.Host.Chars);
    state.SetItemsProcessed(state.iterations() * int64_t(b.Signal.size()));
    state.counters["realtime"] =
        benchmark::Counter(double(state.iterations()) * 30.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NavtexDecoder)->Unit(benchmark::kMillisecond);

// The same through the block step in NAVTEX mode (spectrum, squelch, decoder).
static void BM_NavtexBlockStep(benchmark::State& state) {
    TNavtexBench b;
    const size_t blocks = b.Signal.size() / TRxChain::BlockSize;
    for (auto _ : state)
        for (size_t k = 0; k < blocks; ++k)
            b.Chain->ProcessBlock(b.Signal.data() + k * TRxChain::BlockSize, 1);
    benchmark::DoNotOptimize(b.Host.Chars);
    const double seconds = double(blocks * TRxChain::BlockSize) / 11025;
    state.SetItemsProcessed(state.iterations() * int64_t(blocks * TRxChain::BlockSize));
    state.counters["realtime"] =
        benchmark::Counter(double(state.iterations()) * seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NavtexBlockStep)->Unit(benchmark::kMillisecond);

// Acquisition on noise alone: the search runs on every soft value and finds nothing.
static void BM_NavtexAcquisitionOnNoise(benchmark::State& state) {
    TNavtexBench b;
    std::mt19937 rng(9);
    std::normal_distribution<double> noise(0, 4000);
    for (int16_t& v : b.Signal)
        v = int16_t(std::max(-32768.0, std::min(32767.0, std::round(noise(rng)))));
    for (auto _ : state)
        for (int16_t v : b.Signal)
            b.Chain->NavtexDecoder.Process(v);
    benchmark::DoNotOptimize(b.Host.Chars);
    state.SetItemsProcessed(state.iterations() * int64_t(b.Signal.size()));
    state.counters["realtime"] =
        benchmark::Counter(double(state.iterations()) * 30.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NavtexAcquisitionOnNoise)->Unit(benchmark::kMillisecond);
