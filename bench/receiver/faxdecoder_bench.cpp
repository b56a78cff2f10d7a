// The fax decoder on 30 s of the test chart's broadcast at +10 dB: waiting for a start tone (idle,
// tone analysis only), and the whole reception (tones, phasing and the picture), fed in blocks of
// 2048 as the block step feeds it.
#include "bench/receiver/rxbench.h"
#include "receiver/app/rxfaxhost.h"
#include "receiver/decoders/faxdecoder.h"
#include "tests/receiver/decoders/faxsignal.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace {

const std::vector<int16_t>& Broadcast() {
    static const std::vector<int16_t> s = [] {
        Faxsignal::TFaxTransmission tx;
        tx.PhasingSeconds = 8;
        tx.SnrDb = 10;
        tx.NoiseSeed = 7;
        tx.StopToneSeconds = 0;
        return Faxsignal::Transmit(tx, Faxsignal::TestChart(1810, 30));
    }();
    return s;
}

void Run(benchmark::State& state, bool Auto) {
    const std::vector<int16_t>& s = Broadcast();
    auto chain = std::make_unique<TRxChain>();
    TRxReceiver receiver(*chain);
    TRxFaxMemoryHost host(receiver);
    TFaxDecoder& d = chain->FaxDecoder;
    d.SetHost(&host);
    d.Start();
    d.SquelchOpen = 1;
    for (auto _ : state) {
        d.Reset();
        d.AutoEnabled = Auto ? 1 : 0;
        for (size_t at = 0; at < s.size(); at += 2048)
            d.ProcessBlock(s.data() + at, int32_t(std::min<size_t>(2048, s.size() - at)));
        benchmark::DoNotOptimize(host.GetPixels().data());
    }
    d.SetHost(nullptr);
    Rxbench::CountSamples(state, s.size());
}

// The whole reception: start tone, phasing, the picture.
void BM_FaxReception(benchmark::State& state) {
    Run(state, true);
}
BENCHMARK(BM_FaxReception)->Unit(benchmark::kMillisecond);

// Automatic start off: the demodulator and the oscillogram only.
void BM_FaxDemodulatorOnly(benchmark::State& state) {
    Run(state, false);
}
BENCHMARK(BM_FaxDemodulatorOnly)->Unit(benchmark::kMillisecond);

} // namespace
