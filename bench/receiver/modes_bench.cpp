// Decoding from a file, mode by mode: the whole file road (WAV reader, rate reduction, converter,
// block step with its spectrum, the mode's decoder) at full speed on one thread, as rxdecode runs
// it. Each mode decodes a minute of its own keying (random symbols at its speed and tones, +10 dB in
// 2500 Hz), fax the test chart's broadcast; RTTY also from a 48000 Hz file (the input filters). The
// counter "x_realtime" is how many times faster than real time the file decodes (on one thread:
// run it pinned to one core, e.g. taskset -c 2). BM_FaxFileToPicture is the fax decoding with the
// picture written, as rxdecode does it.
#include "bench/receiver/rxbench.h"
#include "receiver/app/rxfaxhost.h"
#include "receiver/decoders/dscdecoder.h"
#include "receiver/decoders/faxdecoder.h"
#include "receiver/decoders/navtexdecoder.h"
#include "receiver/decoders/pactordecoder.h"
#include "receiver/decoders/rttydecoder.h"
#include "receiver/decoders/samedecoder.h"
#include "tests/receiver/decoders/faxsignal.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

enum TBenchMode : int32_t { bmRtty, bmRtty48k, bmNavtex, bmPactor, bmDscHf, bmDscVhf, bmSame, bmFax };

const char* const ModeNames[] = {
    "RTTY 50 Bd", "RTTY 50 Bd, 48000 Hz file", "NAVTEX", "PACTOR FEC", "DSC HF", "DSC VHF",
    "SAME",       "fax IOC 576, 120 lpm"};

// Seconds of random symbols at Baud on OneHz / ZeroHz with noise at +10 dB in 2500 Hz, at Rate.
std::vector<int16_t> Keyed(double Seconds, double Baud, double OneHz, double ZeroHz, uint32_t Seed,
                           double Rate) {
    std::mt19937 rng(Seed);
    const double amplitude = 8000;
    std::normal_distribution<double> noise(0, Rxbench::NoiseSigma(amplitude, 10) * std::sqrt(Rate / 11025.0));
    int32_t bit = 0;
    size_t symbol = SIZE_MAX;
    auto keying = [&](size_t i) {
        const size_t s = size_t(double(i) * Baud / Rate);
        if (s != symbol) {
            symbol = s;
            bit = int32_t(rng() & 1);
        }
        return bit;
    };
    return Rxbench::KeyFsk(
        size_t(Seconds * Rate), amplitude, OneHz, ZeroHz, keying, [&] { return noise(rng); }, Rate);
}

std::vector<int16_t> FaxBroadcast() {
    Faxsignal::TFaxTransmission tx;
    tx.PhasingSeconds = 10;
    tx.SnrDb = 10;
    tx.NoiseSeed = 7;
    // 600 lines at 120 lpm: five minutes of picture.
    return Faxsignal::Transmit(tx, Faxsignal::TestChart(1810, 600));
}

struct TTestFile {
    std::string Path;
    double Seconds = 0;
};

// Samples written as a WAV file, with their length.
TTestFile Written(const std::string& Stem, uint32_t Rate, const std::vector<int16_t>& Samples) {
    return TTestFile{Rxbench::TempWave(Stem, Rate, Samples), double(Samples.size()) / Rate};
}

// The keying of each mode but fax (in the order of TBenchMode): tones about the receiver's default
// centre of 1700 Hz (SAME and DSC VHF have fixed tones).
struct TKeying {
    uint32_t Rate;
    double Baud;
    double OneHz;
    double ZeroHz;
};
const TKeying Keyings[] = {
    {11025, 50, 1475, 1925},         {48000, 50, 1475, 1925},  {11025, 100, 1615, 1785},
    {11025, 200, 1600, 1800},        {11025, 100, 1615, 1785}, {11025, 1200, 1300, 2100},
    {11025, 520.83, 2083.3, 1562.5},
};

// The mode's test file (a minute of keying, or the fax broadcast), written once.
const TTestFile& TestFile(TBenchMode Mode) {
    static TTestFile files[8];
    TTestFile& file = files[Mode];
    if (!file.Path.empty()) return file;
    const std::string stem = "kelvor_bench_mode" + std::to_string(int32_t(Mode)) + "_";
    if (Mode == bmFax) {
        file = Written(stem, 11025, FaxBroadcast());
    } else {
        const TKeying& k = Keyings[Mode];
        file = Written(stem, k.Rate, Keyed(60, k.Baud, k.OneHz, k.ZeroHz, 11 + uint32_t(Mode), k.Rate));
    }
    return file;
}

// Tunes the chain to the default centre with Shift in Mode and starts Decoder at Baud.
template <class TDecoder>
void StartFsk(TRxChain& Chain, TRxMode Mode, double Shift, TDecoder& Decoder, int32_t Baud) {
    Chain.CurrentMode = Mode;
    Chain.TuneCentre(5053, Shift);
    Decoder.Start();
    Decoder.SetBaud(Baud);
}

// The chain set up as the receiver's mode switch sets it (as rxdecode does).
void SetupMode(TRxChain& Chain, TBenchMode Mode) {
    switch (Mode) {
    case bmRtty:
    case bmRtty48k:
        StartFsk(Chain, rmRtty, 450, Chain.RttyDecoder, 50);
        Chain.RttyDecoder.SetBits(5);
        break;
    case bmNavtex:
        StartFsk(Chain, rmNavtex, 170, Chain.NavtexDecoder, 100);
        break;
    case bmPactor:
        StartFsk(Chain, rmPactor, 200, Chain.Pactor100Decoder, 100);
        StartFsk(Chain, rmPactor, 200, Chain.Pactor200Decoder, 200);
        break;
    case bmDscHf:
        StartFsk(Chain, rmDscHf, 170, Chain.DscDecoder, 100);
        break;
    case bmDscVhf:
        StartFsk(Chain, rmDscVhf, 800, Chain.DscDecoder, 1200);
        break;
    case bmSame:
        Chain.CurrentMode = rmSame;
        Chain.SetToneState(TSameDecoder::LowToneUnits, TSameDecoder::HighToneUnits);
        Chain.SameDecoder.Start();
        return;
    case bmFax:
        Chain.CurrentMode = rmFax;
        Chain.TuneCentre(5647, 800);
        Chain.FaxDecoder.SetCarrier((Chain.LowTone + Chain.HighTone) / 2);
        Chain.FaxDecoder.Start();
        return;
    }
    Chain.RetuneDecoders();
}

void BM_DecodeFile(benchmark::State& state) {
    const auto mode = TBenchMode(state.range(0));
    state.SetLabel(ModeNames[mode]);
    const TTestFile& file = TestFile(mode);
    Rxbench::TChainBench<> b;
    TRxReceiver receiver(*b.Chain);
    TRxFaxMemoryHost faxHost(receiver);
    b.Chain->FaxDecoder.SetHost(&faxHost);
    double seconds = 0, taken = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SetupMode(*b.Chain, mode);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (b.Chain->StartFileDecoding(file.Path) != TRxChain::fdOk) {
            state.SkipWithError("cannot open the test file");
            break;
        }
        b.Chain->FastDecoding = 1;
        while (b.Chain->FileDataLeft())
            b.Chain->DecodeFileStep();
        b.Chain->FinishFileDecoding();
        taken += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        seconds += file.Seconds;
        // The fax decoder stops without saving the picture (which is not the decoding's work).
        if (mode == bmFax) b.Chain->FaxDecoder.Reset();
    }
    b.Chain->FaxDecoder.SetHost(nullptr);
    benchmark::DoNotOptimize(b.Host.Codes + b.Host.Chars);
    // Seconds of sound decoded per second: times real time.
    state.counters["x_realtime"] = taken > 0 ? seconds / taken : 0.0;
}
BENCHMARK(BM_DecodeFile)->DenseRange(bmRtty, bmFax)->Unit(benchmark::kMillisecond);

// The whole of rxdecode's work on the fax broadcast: decoding it from the file and, on its stop
// tone, the picture written as a PNG file into the message store (of a temporary working folder).
void BM_FaxFileToPicture(benchmark::State& state) {
    const TTestFile& file = TestFile(bmFax);
    namespace fs = std::filesystem;
    const fs::path was = fs::current_path();
    const fs::path work = fs::temp_directory_path() / ("kelvor_bench_fax_" + std::to_string(::getpid()));
    fs::create_directories(work);
    fs::current_path(work);
    double seconds = 0, taken = 0;
    {
        Rxbench::TChainBench<> b;
        TRxReceiver receiver(*b.Chain);
        TRxFaxMemoryHost faxHost(receiver);
        b.Chain->FaxDecoder.SetHost(&faxHost);
        for (auto _ : state) {
            state.PauseTiming();
            SetupMode(*b.Chain, bmFax);
            receiver.StampMessageTime();
            state.ResumeTiming();
            const auto start = std::chrono::steady_clock::now();
            if (b.Chain->StartFileDecoding(file.Path) != TRxChain::fdOk) {
                state.SkipWithError("cannot open the test file");
                break;
            }
            b.Chain->FastDecoding = 1;
            while (b.Chain->FileDataLeft())
                b.Chain->DecodeFileStep();
            b.Chain->FinishFileDecoding();
            taken += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            seconds += file.Seconds;
        }
        if (faxHost.Saved.size() < size_t(state.iterations())) state.SkipWithError("a picture was not saved");
        b.Chain->FaxDecoder.SetHost(nullptr);
    }
    fs::current_path(was);
    std::error_code ec;
    fs::remove_all(work, ec);
    state.counters["x_realtime"] = taken > 0 ? seconds / taken : 0.0;
}
BENCHMARK(BM_FaxFileToPicture)->Unit(benchmark::kMillisecond);

} // namespace
