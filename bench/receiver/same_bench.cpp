#include "receiver/audio/rxchain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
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
    std::normal_distribution<double> noise(0, std::sqrt(8000.0 * 8000 / 2 / 10 * 5512.5 / 2500));
    std::vector<int16_t> out(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        out[i] = int16_t(std::max(-32768.0, std::min(32767.0, std::round(x[i] + noise(rng)))));
    return out;
}

// A host that keeps nothing but moves each voice recording to a name of its own, as the message
// store does.
class TStoreHost : public TRxHost {
public:
    void PutBaudot(int32_t) override {}
    void PutNavtexChar(int32_t) override {}
    void PutChar(uint8_t) override {}
    void PutString(const char*) override {}
    void SaveMessage(AnsiString&) override {
        std::string name = "Messages/voice" + std::to_string(++Reports) + ".WAV";
        if (Chain->SameDecoder.FinishRecording(name)) std::filesystem::remove(name);
    }
    void FrameMessage(uint8_t, int32_t) override {}
    void CaptureWriteFailed() override {}
    HWND MainWindow() const override { return nullptr; }
    TRxChain* Chain = nullptr;
    int64_t Reports = 0;
};

// The chain in SAME mode on a minute of alerts, inside a scratch working folder.
struct TSameBench {
    TSameBench() : Chain(std::make_unique<TRxChain>()) {
        char pattern[] = "/tmp/kelvor-samebench-XXXXXX";
        Folder = ::mkdtemp(pattern);
        Old = std::filesystem::current_path();
        std::filesystem::current_path(Folder);
        Host.Chain = Chain.get();
        Chain->SetHost(&Host);
        Chain->CurrentMode = rmSame;
        Chain->SetToneState(TSameDecoder::LowToneUnits, TSameDecoder::HighToneUnits);
        Chain->SameDecoder.Start();
        Samples = AlertSignal(60);
        Samples.resize(Samples.size() / TRxChain::BlockSize * TRxChain::BlockSize);
    }
    ~TSameBench() {
        Chain.reset();
        std::filesystem::current_path(Old);
        std::filesystem::remove_all(Folder);
    }
    TStoreHost Host;
    std::unique_ptr<TRxChain> Chain;
    std::vector<int16_t> Samples;
    std::filesystem::path Folder, Old;
};

} // namespace

// The SAME decoder alone, per sample at 11025 per second; items are samples.
static void BM_SameDecoder(benchmark::State& state) {
    TSameBench b;
    b.Chain->SameDecoder.SquelchOpen = 1;
    for (auto _ : state)
        for (int16_t v : b.Samples)
            b.Chain->SameDecoder.Process(v);
    state.SetItemsProcessed(state.iterations() * int64_t(b.Samples.size()));
    state.counters["messages"] = double(b.Host.Reports);
}
BENCHMARK(BM_SameDecoder);

// The whole block step in SAME mode (voice recording, spectrum, 1050 Hz test, decoder); items are
// samples, so items per second over 11025 is the speed against real time.
static void BM_SameBlockStep(benchmark::State& state) {
    TSameBench b;
    b.Chain->Use1050Hz = 1;
    for (auto _ : state)
        for (size_t at = 0; at < b.Samples.size(); at += TRxChain::BlockSize)
            b.Chain->ProcessBlock(b.Samples.data() + at, 1);
    state.SetItemsProcessed(state.iterations() * int64_t(b.Samples.size()));
    state.counters["messages"] = double(b.Host.Reports);
}
BENCHMARK(BM_SameBlockStep);
