#include "platform/rtl/inifiles.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

// Reading keys of a large settings file (2 MB): the first read parses the file; later reads of an
// unchanged file only compare its bytes with those parsed, so they cost about a read of the file, far
// less than a parse. The two figures side by side show it.

namespace {

// The file, written once and removed when the program ends.
struct TLargeIniFile {
    TLargeIniFile() {
        std::string text = "[Other]\r\n";
        for (int i = 0; text.size() < (2u << 20); ++i)
            text += "Key" + std::to_string(i) + "=some value that another program stored here\r\n";
        text += "[Main]\r\nA=1\r\n";
        std::ofstream(Path, std::ios::binary) << text;
    }
    ~TLargeIniFile() { std::remove(Path.c_str()); }
    std::string Path = "/tmp/kelvor-ini-bench-" + std::to_string(::getpid()) + ".ini";
};

std::string LargeIniFile() {
    static const TLargeIniFile file;
    return file.Path;
}

} // namespace

static void BM_IniFirstReadOfALargeFile(benchmark::State& state) {
    const std::string name = LargeIniFile();
    for (auto _ : state) {
        TIniFile ini(name);
        benchmark::DoNotOptimize(ini.ReadString("Main", "A", ""));
    }
}
BENCHMARK(BM_IniFirstReadOfALargeFile)->Unit(benchmark::kMillisecond);

static void BM_IniRepeatedReadOfALargeFile(benchmark::State& state) {
    const std::string name = LargeIniFile();
    TIniFile ini(name);
    ini.ReadString("Main", "A", "");
    for (auto _ : state)
        benchmark::DoNotOptimize(ini.ReadInteger("Main", "A", 0));
}
BENCHMARK(BM_IniRepeatedReadOfALargeFile)->Unit(benchmark::kMillisecond);
