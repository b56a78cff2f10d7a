// Helpers shared by the receiver benchmarks: the sample counters, 16-bit rounding, noise of a stated
// SNR, continuous-phase FSK, a host that counts what the decoders hand out, a receive chain with
// such a host, the loops that feed a decoder or the block step, and test files written once.
#pragma once

#include "receiver/audio/rxchain.h"
#include "receiver/audio/wavwrite.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace Rxbench {

// Items are the samples of each iteration, at Rate per second; "realtime" is seconds of sound per
// second.
inline void CountSamples(benchmark::State& state, size_t Samples, double Rate = 11025.0) {
    state.SetItemsProcessed(state.iterations() * int64_t(Samples));
    state.counters["realtime"] =
        benchmark::Counter(double(state.iterations()) * double(Samples) / Rate, benchmark::Counter::kIsRate);
}

// A sample rounded to 16 bits, clipped to -32768..32767.
inline int16_t ToSample(double v) {
    return int16_t(std::max(-32768.0, std::min(32767.0, std::round(v))));
}

// The standard deviation of white noise at 11025 samples per second whose power in 2500 Hz is
// PowerRatio below that of a tone of peak Amplitude.
inline double NoiseSigma(double Amplitude, double PowerRatio) {
    return std::sqrt(Amplitude * Amplitude / 2 / PowerRatio * 5512.5 / 2500);
}

// Count samples of continuous-phase FSK of peak Amplitude at Rate samples per second: Bit(i) keys
// sample i (OneHz for a 1), and Noise() is added to each sample after its bit is known.
template <class TBit, class TNoise>
std::vector<int16_t> KeyFsk(size_t Count, double Amplitude, double OneHz, double ZeroHz, TBit Bit,
                            TNoise Noise, double Rate = 11025) {
    std::vector<int16_t> out(Count);
    double phase = 0;
    for (size_t i = 0; i < Count; ++i) {
        const int32_t bit = Bit(i);
        phase += 2 * M_PI * (bit ? OneHz : ZeroHz) / Rate;
        if (phase > 2 * M_PI) phase -= 2 * M_PI;
        out[i] = ToSample(Amplitude * std::sin(phase) + Noise());
    }
    return out;
}

// Replaces every sample by white noise of deviation Sigma, the same for a seed.
inline void FillWithNoise(std::vector<int16_t>& Samples, uint32_t Seed, double Sigma) {
    std::mt19937 rng(Seed);
    std::normal_distribution<double> noise(0, Sigma);
    for (int16_t& v : Samples)
        v = ToSample(noise(rng));
}

// A host that keeps nothing but counts the Baudot codes, the characters (NAVTEX characters and
// those through PutChar) and the saved messages.
class TCountingHost : public TRxHost {
public:
    void PutBaudot(int32_t) override { ++Codes; }
    void PutNavtexChar(int32_t) override { ++Chars; }
    void PutChar(uint8_t) override { ++Chars; }
    void PutString(const char*) override {}
    void SaveMessage(AnsiString&) override { ++Reports; }
    void FrameMessage(uint8_t, int32_t) override {}
    void CaptureWriteFailed() override {}
    HWND MainWindow() const override { return nullptr; }
    int64_t Codes = 0;
    int64_t Chars = 0;
    int64_t Reports = 0;
};

// A receive chain with its host, and the signal a benchmark feeds it.
template <class THost = TCountingHost> struct TChainBench {
    TChainBench() : Chain(std::make_unique<TRxChain>()) { Chain->SetHost(&Host); }
    THost Host;
    std::unique_ptr<TRxChain> Chain;
    std::vector<int16_t> Signal;
};

// Each iteration feeds every sample of Signal to the decoder's Process; Kept is what the decoder's
// output is counted in.
template <class TDecoder>
void RunDecoder(benchmark::State& state, TDecoder& Decoder, const std::vector<int16_t>& Signal,
                const int64_t& Kept) {
    for (auto _ : state)
        for (int16_t v : Signal)
            Decoder.Process(v);
    benchmark::DoNotOptimize(Kept);
    CountSamples(state, Signal.size());
}

// Each iteration feeds the whole blocks of Signal through the block step, as from a file.
inline void RunBlockStep(benchmark::State& state, TRxChain& Chain, const std::vector<int16_t>& Signal,
                         const int64_t& Kept) {
    const size_t blocks = Signal.size() / TRxChain::BlockSize;
    for (auto _ : state)
        for (size_t k = 0; k < blocks; ++k)
            Chain.ProcessBlock(Signal.data() + k * TRxChain::BlockSize, 1);
    benchmark::DoNotOptimize(Kept);
    CountSamples(state, blocks * TRxChain::BlockSize);
}

// Writes Samples as a mono 16-bit WAV file at Rate in the temporary folder, named Stem, the process
// number and ".wav", through the receiver's WAV writer; the file is removed when the program ends.
// Returns its path.
inline std::string TempWave(const std::string& Stem, uint32_t Rate, const std::vector<int16_t>& Samples) {
    static std::vector<std::string> written;
    const std::string path =
        (std::filesystem::temp_directory_path() / (Stem + std::to_string(::getpid()) + ".wav")).string();
    TWaveWrite w;
    w.Open(path, 1, 16, Rate);
    w.Write(Samples.data(), int32_t(Samples.size()));
    w.Close();
    if (written.empty())
        std::atexit([] {
            for (const std::string& p : written)
                std::filesystem::remove(p);
        });
    written.push_back(path);
    return path;
}

} // namespace Rxbench
