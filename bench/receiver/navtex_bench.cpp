#include "bench/receiver/rxbench.h"
#include "receiver/decoders/navtexdecoder.h"

#include <benchmark/benchmark.h>

#include <cmath>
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
    std::normal_distribution<double> noise(0, Rxbench::NoiseSigma(8000, 4));
    return Rxbench::KeyFsk(
        n, 8000, 1785.0, 1615.0,
        [&bits](size_t i) {
            return int32_t(bits[std::min(bits.size() - 1, size_t(double(i) * 100 / 11025))]);
        },
        [&] { return noise(rng); });
}

// The receive chain in NAVTEX mode on 30 s of broadcast.
struct TNavtexBench : Rxbench::TChainBench<> {
    TNavtexBench() {
        Signal = BroadcastSignal(30);
        Chain->CurrentMode = rmNavtex;
        Chain->SetToneState(5053 - 252, 5053 + 252);
        Chain->NavtexDecoder.Start();
        Chain->NavtexDecoder.SetTones(5053 - 252, 5053 + 252);
    }
};

} // namespace

// The decoder alone (front end, soft ring, tracking and decisions) on 30 s of broadcast; items are
// samples at 11025 per second, "realtime" seconds of sound per second.
static void BM_NavtexDecoder(benchmark::State& state) {
    TNavtexBench b;
    Rxbench::RunDecoder(state, b.Chain->NavtexDecoder, b.Signal, b.Host.Chars);
}
BENCHMARK(BM_NavtexDecoder)->Unit(benchmark::kMillisecond);

// The same through the block step in NAVTEX mode (spectrum, squelch, decoder).
static void BM_NavtexBlockStep(benchmark::State& state) {
    TNavtexBench b;
    Rxbench::RunBlockStep(state, *b.Chain, b.Signal, b.Host.Chars);
}
BENCHMARK(BM_NavtexBlockStep)->Unit(benchmark::kMillisecond);

// Acquisition on noise alone: the search runs on every soft value and finds nothing.
static void BM_NavtexAcquisitionOnNoise(benchmark::State& state) {
    TNavtexBench b;
    Rxbench::FillWithNoise(b.Signal, 9, 4000);
    Rxbench::RunDecoder(state, b.Chain->NavtexDecoder, b.Signal, b.Host.Chars);
}
BENCHMARK(BM_NavtexAcquisitionOnNoise)->Unit(benchmark::kMillisecond);
