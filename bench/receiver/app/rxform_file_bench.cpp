// Decode From File in the main window with FastD, against the same file road without a window (as
// rxdecode runs it): the cost of the window's message pump, receive pane and raw log per block, and,
// in a third run, of drawing the spectrum and the oscillogram for every block as well.
//
// The file: KELVOR_BENCH_WAV when set (an RTTY recording at 50 Bd, 450 Hz shift about 1700 Hz, for
// instance one written by mkmodewav), else 60 s of synthesised RTTY traffic. Runs offscreen unless
// QT_QPA_PLATFORM says otherwise (under Xvfb: QT_QPA_PLATFORM=xcb, with the window on the screen).
// Each benchmark reports the audio decoded per second of run time ("x_real_time") and the
// characters that reached the receive pane or the console.
#include "platform/audio/mmsystem.h"
#include "platform/gui/testsupport.h"
#include "platform/rtl/registry.h"
#include "receiver/app/rxform.h"
#include "receiver/decoders/rttydecoder.h"
#include "tests/receiver/decoders/signalgen.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Samples as a mono 16-bit WAV file at 11025 samples per second.
void WriteWave(const fs::path& Path, const std::vector<int16_t>& Samples) {
    const std::vector<uint8_t> wav = Signalgen::WavImage(Samples, 11025);
    std::ofstream(Path, std::ios::binary)
        .write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
}

// A working folder of its own, the sound card a file of silence, and the recording to decode.
struct TBenchSetUp {
    fs::path Root;
    std::string Wav;
    double Seconds = 0;

    TBenchSetUp() {
        GuiTest::StartHeadlessOnce("rxform_file_bench");
        Root = fs::temp_directory_path() / ("kelvor-rxbench-" + std::to_string(::getpid()));
        fs::remove_all(Root);
        fs::create_directories(Root / "cwd");
        fs::current_path(Root / "cwd");
        Registry::SetHiveFolder((Root / "registry").string());
        ::setenv("XDG_DATA_HOME", (Root / "data").c_str(), 1);
        // RTTY 50 Bd, 450 Hz shift about 1700 Hz (bin 316), A&FC off as rxdecode has it.
        std::ofstream(Root / "cwd" / "KELVOR.INI") << "[RTTY]\nCentreBin=316\nRttyBaud=50\nRttyShift=450\n"
                                                      "AfcOn=0\nMode=0\n";
        WriteSilence();
        const char* given = std::getenv("KELVOR_BENCH_WAV");
        Wav = given && *given ? fs::absolute(given).string() : Synthesise();
        std::ifstream in(Wav, std::ios::binary);
        uint8_t h[44] = {};
        in.read(reinterpret_cast<char*>(h), 44);
        auto u32 = [&](int at) {
            return uint32_t(h[at] | h[at + 1] << 8 | h[at + 2] << 16 | uint32_t(h[at + 3]) << 24);
        };
        const double bytesPerSecond = u32(28);
        Seconds = bytesPerSecond > 0 ? double(fs::file_size(Wav) - 44) / bytesPerSecond : 0;
    }
    ~TBenchSetUp() {
        std::error_code ec;
        fs::current_path(fs::temp_directory_path(), ec);
        fs::remove_all(Root, ec);
    }
    void WriteSilence() const {
        WriteWave(Root / "silence.wav", std::vector<int16_t>(11025));
        Mmsystem::SetWaveInFile({(Root / "silence.wav").string(), true, 1.0});
    }
    // One minute of messages keyed at 50 Bd with noise.
    std::string Synthesise() const {
        using namespace Signalgen;
        TSymbols symbols;
        AppendIdle(symbols, 75);
        while (LengthInBits(symbols) < 50 * 60) {
            AppendAsync(
                symbols,
                TextToBaudot(
                    "\r\nZCZC AB12\r\nTHE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 0123456789\r\nNNNN\r\n"),
                5, 1.5);
            AppendIdle(symbols, 30);
        }
        TFskSignal signal;
        std::vector<double> s = Fsk(symbols, signal);
        AddNoise(s, 10, TonePower(signal.Amplitude), 4711);
        const std::vector<int16_t> samples = ToSamples(s);
        const std::string path = (Root / "rtty60.wav").string();
        WriteWave(path, samples);
        return path;
    }
};

TBenchSetUp& SetUp() {
    static TBenchSetUp setUp;
    return setUp;
}

// The receive pane as rxdecode has it: the characters are counted.
class TCountingPane : public TRxPane {
public:
    void AppendText(const AnsiString& P) override { Text += P; }
    void Clear() override { Text.clear(); }
    int32_t GetCharCount() override { return int32_t(Text.size()); }
    AnsiString GetText() override { return Text; }
    AnsiString Text;
};

class TQuietView : public TRxView {
public:
    void ShowMessage(const AnsiString&, const AnsiString&) override {}
    void SetStatusText(int32_t, const AnsiString&) override {}
    void SetStartStopButton(const AnsiString&, bool) override {}
};

void Report(benchmark::State& State, double Seconds, int64_t Characters) {
    State.counters["x_real_time"] =
        benchmark::Counter(Seconds * double(State.iterations()), benchmark::Counter::kIsRate);
    State.counters["characters"] = double(Characters);
}

// The file road without a window, as rxdecode runs it.
void BM_FileRoadWithoutWindow(benchmark::State& State) {
    TBenchSetUp& s = SetUp();
    int64_t characters = 0;
    for (auto _ : State) {
        auto chain = std::make_unique<TRxChain>();
        TRxReceiver receiver(*chain);
        TCountingPane pane;
        TQuietView view;
        receiver.SetPane(&pane);
        receiver.SetView(&view);
        chain->SetHost(&receiver);
        chain->CurrentMode = rmRtty;
        chain->TuneCentre(5053, 450);
        chain->RttyBaud = 50;
        chain->RttyDecoder.Start();
        chain->RttyDecoder.SetBits(5);
        chain->RttyDecoder.SetBaud(50);
        chain->RetuneDecoders();
        receiver.AfcOn = 0;
        receiver.MakeFolder("Raw_Logs");
        receiver.CheckRawLogDay();
        receiver.StampMessageTime();
        if (chain->StartFileDecoding(s.Wav) != TRxChain::fdOk) {
            State.SkipWithError("the file does not open");
            return;
        }
        chain->FastDecoding = 1;
        while (chain->FileDataLeft())
            chain->DecodeFileStep();
        chain->FinishFileDecoding();
        receiver.CloseRawLog();
        characters = pane.GetCharCount();
    }
    Report(State, s.Seconds, characters);
}

// Decode From File in the shown window with FastD pressed at the first block; with DrawEveryBlock
// the spectrum and the oscillogram are drawn for every block as well (which FastD itself skips).
void WindowDecoding(benchmark::State& State, bool DrawEveryBlock) {
    TBenchSetUp& s = SetUp();
    auto* form = new TRxForm(nullptr);
    form->AfterConstruction();
    GuiTest::ShowAndPaint(form);
    for (int k = 0; k < 500 && !form->GetStartupDone(); ++k)
        GuiTest::PumpFor(10);
    TRxChain& c = form->GetChain();
    int64_t characters = 0;
    for (auto _ : State) {
        form->ClearBuffer1Click(form);
        bool first = true;
        c.SetOnBlock([&](const int16_t*, int32_t) {
            if (first) form->FastDecodingButton->Click();
            first = false;
            if (DrawEveryBlock) {
                form->DrawSpectrum();
                form->Repaint();
            }
        });
        form->DecodeFile(s.Wav);
        c.SetOnBlock(nullptr);
        characters = form->RxMemo->getCharCount();
    }
    Report(State, s.Seconds, characters);
    bool canClose = true;
    form->FormCloseQuery(form, canClose);
    delete form;
    GuiTest::PumpUntilIdle();
}

void BM_DecodeFromFileFastD(benchmark::State& State) {
    WindowDecoding(State, false);
}

void BM_DecodeFromFileFastDDrawingEveryBlock(benchmark::State& State) {
    WindowDecoding(State, true);
}

BENCHMARK(BM_FileRoadWithoutWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DecodeFromFileFastD)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DecodeFromFileFastDDrawingEveryBlock)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace
