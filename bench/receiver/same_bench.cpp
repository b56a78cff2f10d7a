#include "bench/receiver/rxbench.h"
#include "receiver/decoders/samedecoder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char* const Header = "ZCZC-WXR-TOR-039173-039051+0030-1591829-KCLE/NWS-";

// An alert every 20 s: three header bursts (preamble 0xAB x 16, bytes least significant bit first,
// 2083.3 Hz for 1 and 1562.5 Hz for 0 at 520.83 Bd) a second apart, voice-like sound, three "NNNN"
// bursts; noise at +10 dB in 2500 Hz throughout.
std::vector<int16_t> AlertSignal(double Seconds) {
    std::vector<double> x;
    auto burst = [&x](const std::string& text) {
        std::vector<uint8_t> bits;
        auto add = [&bits](uint8_t b) {
            for (int32_t k = 0; k < 8; ++k)
                bits.push_back(uint8_t((b >> k) & 1));
        };
        for (int32_t i = 0; i < 16; ++i)
            add(0xAB);
        for (char c : text)
            add(uint8_t(c));
        const double spb = 11025 / 520.83;
        double phase = 0;
        for (size_t i = 0; i < size_t(double(bits.size()) * spb); ++i) {
            x.push_back(8000 * std::sin(phase));
            phase += 2 * M_PI * (bits[size_t(double(i) / spb)] ? 2083.3 : 1562.5) / 11025;
        }
        x.insert(x.end(), 11025, 0.0);
    };
    while (x.size() < size_t(Seconds * 11025)) {
        for (int32_t i = 0; i < 3; ++i)
            burst(Header);
        for (size_t i = 0; i < 8 * 11025; ++i)
            x.push_back(6000 * std::sin(2 * M_PI * 180 * double(i) / 11025) *
                        (0.5 + 0.5 * std::sin(i * 0.002)));
        for (int32_t i = 0; i < 3; ++i)
            burst("NNNN");
    }
    x.resize(size_t(Seconds * 11025));
    std::mt19937 rng(4);
    std::normal_distribution<double> noise(0, Rxbench::NoiseSigma(8000, 10));
    std::vector<int16_t> out(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        out[i] = Rxbench::ToSample(x[i] + noise(rng));
    return out;
}

// A host that keeps nothing but moves each voice recording to a name of its own, as the message
// store does.
class TStoreHost : public Rxbench::TCountingHost {
public:
    void SaveMessage(AnsiString&) override {
        std::string name = "Messages/voice" + std::to_string(++Reports) + ".WAV";
        if (Chain->SameDecoder.FinishRecording(name)) std::filesystem::remove(name);
    }
    TRxChain* Chain = nullptr;
};

// The chain in SAME mode on a minute of alerts, inside a scratch working folder.
struct TSameBench : Rxbench::TChainBench<TStoreHost> {
    TSameBench() {
        char pattern[] = "/tmp/kelvor-samebench-XXXXXX";
        Folder = ::mkdtemp(pattern);
        Old = std::filesystem::current_path();
        std::filesystem::current_path(Folder);
        Host.Chain = Chain.get();
        Chain->CurrentMode = rmSame;
        Chain->SetToneState(TSameDecoder::LowToneUnits, TSameDecoder::HighToneUnits);
        Chain->SameDecoder.Start();
        Signal = AlertSignal(60);
        Signal.resize(Signal.size() / TRxChain::BlockSize * TRxChain::BlockSize);
    }
    ~TSameBench() {
        Chain.reset();
        std::filesystem::current_path(Old);
        std::filesystem::remove_all(Folder);
    }
    std::filesystem::path Folder, Old;
};

} // namespace

// The SAME decoder alone, per sample at 11025 per second; items are samples, "realtime" seconds of
// sound per second.
static void BM_SameDecoder(benchmark::State& state) {
    TSameBench b;
    b.Chain->SameDecoder.SquelchOpen = 1;
    Rxbench::RunDecoder(state, b.Chain->SameDecoder, b.Signal, b.Host.Reports);
    state.counters["messages"] = double(b.Host.Reports);
}
BENCHMARK(BM_SameDecoder);

// The whole block step in SAME mode (voice recording, spectrum, 1050 Hz test, decoder).
static void BM_SameBlockStep(benchmark::State& state) {
    TSameBench b;
    b.Chain->Use1050Hz = 1;
    Rxbench::RunBlockStep(state, *b.Chain, b.Signal, b.Host.Reports);
    state.counters["messages"] = double(b.Host.Reports);
}
BENCHMARK(BM_SameBlockStep);
