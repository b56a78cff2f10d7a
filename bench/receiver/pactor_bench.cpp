#include "bench/receiver/rxbench.h"
#include "receiver/decoders/pactordecoder.h"
#include "receiver/dsp/crc16.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Continuous-phase FSK (2300 Hz for a 1, 2100 Hz for a 0) of a PACTOR FEC stream at Baud: random
// packets, each sent twice, the repeat inverted; noise at SnrDb in 2500 Hz.
std::vector<int16_t> PacketSignal(int32_t Baud, double Seconds, double SnrDb) {
    const int32_t last = Baud == 200 ? 23 : 11;
    std::mt19937 rng(11);
    std::vector<uint8_t> bits;
    int32_t counter = 0;
    while (double(bits.size()) < Seconds * Baud + 100) {
        std::vector<uint8_t> p = {0x55};
        for (int32_t i = 1; i <= last - 3; ++i)
            p.push_back(uint8_t('A' + rng() % 26));
        p.push_back(uint8_t(counter++ & 3));
        uint16_t crc = Crc16::Crc16(p.data() + 1, last - 1);
        p.push_back(uint8_t(crc & 0xFF));
        p.push_back(uint8_t(crc >> 8));
        for (int32_t r = 0; r < 2; ++r)
            for (uint8_t b : p)
                for (int32_t k = 0; k < 8; ++k)
                    bits.push_back(uint8_t(((r ? ~b : b) >> k) & 1));
    }
    std::normal_distribution<double> noise(0, Rxbench::NoiseSigma(8000, std::pow(10, SnrDb / 10)));
    return Rxbench::KeyFsk(
        size_t(Seconds * 11025), 8000, 2300.0, 2100.0,
        [&bits, Baud](size_t i) { return int32_t(bits[size_t(double(i) * Baud / 11025)]); },
        [&] { return noise(rng); });
}

// The receive chain in PACTOR mode, both decoders started, on 30 s of packets at Baud.
struct TPactorBench : Rxbench::TChainBench<> {
    TPactorBench(int32_t Baud, double SnrDb) {
        Signal = PacketSignal(Baud, 30, SnrDb);
        Chain->CurrentMode = rmPactor;
        Chain->SetToneState(6539 - 297, 6539 + 297);
        for (TPactorFecDecoder* d : {&Chain->Pactor100Decoder, &Chain->Pactor200Decoder}) {
            d->Start();
            d->SetBaud(d == &Chain->Pactor100Decoder ? 100 : 200);
            d->SetTones(6539 - 297, 6539 + 297);
        }
    }
};

} // namespace

// One decoder alone (front end, soft ring, header search, packet reads) on 30 s of its own
// packets at +6 dB, or (third argument 1) on noise alone, where every faked header costs a packet
// read and memory ARQ; items are samples at 11025 per second, "realtime" seconds of sound per
// second.
static void BM_PactorDecoder(benchmark::State& state) {
    const int32_t baud = int32_t(state.range(0));
    TPactorBench b(baud, state.range(1) ? -60.0 : 6.0);
    TPactorFecDecoder& d = baud == 200 ? b.Chain->Pactor200Decoder : b.Chain->Pactor100Decoder;
    Rxbench::RunDecoder(state, d, b.Signal, b.Host.Chars);
}
BENCHMARK(BM_PactorDecoder)
    ->Args({100, 0})
    ->Args({200, 0})
    ->Args({100, 1})
    ->Args({200, 1})
    ->Unit(benchmark::kMillisecond);

// The block step in PACTOR mode: spectrum, squelch and both decoders on every sample.
static void BM_PactorBlockStep(benchmark::State& state) {
    TPactorBench b(int32_t(state.range(0)), 6.0);
    Rxbench::RunBlockStep(state, *b.Chain, b.Signal, b.Host.Chars);
}
BENCHMARK(BM_PactorBlockStep)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
