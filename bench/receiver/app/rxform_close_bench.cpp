// Closing the main window while the sound input records (a file of silence as the sound card, played
// again and again): the shut-down a user waits for after the close box or File / Exit, from the close
// query to the window and its receive objects gone. Each iteration starts a window first (not timed).
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include "platform/audio/mmsystem.h"
#include "platform/gui/testsupport.h"
#include "platform/rtl/registry.h"
#include "receiver/app/rxform.h"
#include "tests/receiver/decoders/signalgen.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void BM_CloseWithTheSoundRunning(benchmark::State& State) {
    GuiTest::StartHeadlessOnce("rxform_close_bench");
    const fs::path root = fs::temp_directory_path() / ("kelvor-closebench-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "cwd");
    fs::current_path(root / "cwd");
    Registry::SetHiveFolder((root / "registry").string());
    std::ofstream(root / "cwd" / "KELVOR.INI") << "[RTTY]\nMode=0\n";
    const std::vector<uint8_t> wav = Signalgen::WavImage(std::vector<int16_t>(11025), 11025);
    std::ofstream(root / "silence.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
    Mmsystem::SetWaveInFile({(root / "silence.wav").string(), true, 1.0});
    for (auto _ : State) {
        auto* form = new TRxForm(nullptr);
        form->SetCommandLineArguments("");
        form->AfterConstruction();
        GuiTest::ShowAndPaint(form);
        // Recording for a while, as a window that has been in use.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (!form->GetStartupDone() || std::chrono::steady_clock::now() < until)
            GuiTest::PumpFor(20);
        const auto begin = std::chrono::steady_clock::now();
        bool canClose = true;
        form->FormCloseQuery(form, canClose);
        delete form;
        GuiTest::PumpUntilIdle();
        State.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
    Mmsystem::SetWaveInFile({});
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(root);
}
BENCHMARK(BM_CloseWithTheSoundRunning)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
