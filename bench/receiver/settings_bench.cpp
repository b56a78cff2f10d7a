/*
 * Measures how long the receiver takes to read its settings from an INI file. TSettingsFolder
 * writes KELVOR.INI into a new temporary folder and makes that the working folder. BM_LoadSettings
 * then builds a fresh chain and receiver in each iteration and calls LoadSettings, and the folder
 * object puts the old working folder back at the end.
 */
#include "receiver/app/rxreceiver.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// Loading the settings from a file that has grown large (a section of many keys left by another
// program before the receiver's own sections), state.range(0) bytes in all.

namespace {

struct TSettingsFolder {
    explicit TSettingsFolder(int64_t Bytes) {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/kelvor-settings-bench-XXXXXX";
        Folder = ::mkdtemp(pattern);
        Old = std::filesystem::current_path();
        std::filesystem::current_path(Folder);
        std::string text = "[Other]\r\n";
        for (int64_t i = 0; int64_t(text.size()) < Bytes - 2048; ++i)
            text += "Key" + std::to_string(i) + "=some value that another program stored here\r\n";
        text += "[RTTY]\r\nMode=6\r\nRttyShift=170\r\nCommentText=\"A comment\"\r\n[Layout]\r\nLeft=10\r\n"
                "[RxFont]\r\nName=\"Courier New\"\r\n[Filters]\r\nIdFiltersCount=4\r\nIdFilter00=KE12\r\n";
        std::ofstream("KELVOR.INI", std::ios::binary) << text;
    }
    ~TSettingsFolder() {
        // The process leaves the folder before it is deleted; the error code overload keeps a
        // failed removal from throwing out of the destructor.
        std::filesystem::current_path(Old);
        std::error_code ec;
        std::filesystem::remove_all(Folder, ec);
    }
    std::filesystem::path Folder, Old;
};

} // namespace

static void BM_LoadSettings(benchmark::State& state) {
    TSettingsFolder folder(state.range(0));
    for (auto _ : state) {
        // Both objects are built inside the timed loop, so their construction and destruction
        // count in the result and no iteration sees settings loaded by an earlier one.
        TRxChain chain;
        TRxReceiver rx(chain);
        rx.LoadSettings();
        benchmark::DoNotOptimize(rx.RttyShift);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadSettings)->Arg(4 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
