#include "bench/platform/inifiles_cases.h"
#include "platform/rtl/inifiles.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

// Reading keys of a large settings file (2 MB): the first read parses the file; later reads of an
// unchanged file only compare its bytes with those parsed, so they cost about a read of the file, far
// less than a parse. The two figures side by side show it.
//
// The operations on files of many lines or sections, at two sizes each (four times the lines): each
// costs about what the file's size does, so the lines per second stay the same from one size to the
// other (a cost that grew with the square of the lines would fall to a quarter). Whole-process figures
// of the same operations on larger files, before and after they were made so, are in inifiles.md.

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

namespace {

// A file of Text written for one benchmark and removed after it.
struct TIniFileOf {
    explicit TIniFileOf(const std::string& Text) { std::ofstream(Path, std::ios::binary) << Text; }
    ~TIniFileOf() { std::remove(Path.c_str()); }
    std::string Path = "/tmp/kelvor-ini-bench-ops-" + std::to_string(::getpid()) + ".ini";
};

// Runs Op on a TIniFile of Text once per iteration, the file written anew (not timed) before each;
// counts Lines lines per iteration.
void OnFile(benchmark::State& State, const std::string& Text, int64_t Lines,
            const std::function<void(TIniFile&)>& Op) {
    const TIniFileOf file(Text);
    for (auto _ : State) {
        State.PauseTiming();
        std::ofstream(file.Path, std::ios::binary | std::ios::trunc) << Text;
        TIniFile ini(file.Path);
        State.ResumeTiming();
        Op(ini);
    }
    State.SetItemsProcessed(State.iterations() * Lines);
}

} // namespace

// One write of a new key to a section of many lines of control bytes.
static void BM_IniWriteNewKeyAfterControlLines(benchmark::State& state) {
    OnFile(state, Inicases::ControlLines(state.range(0)), state.range(0),
           [](TIniFile& ini) { ini.WriteString("Key0", "Added", "new"); });
}
BENCHMARK(BM_IniWriteNewKeyAfterControlLines)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

// One write of a new key to a section of many keys.
static void BM_IniWriteNewKeyToALongSection(benchmark::State& state) {
    OnFile(state, Inicases::Sections(1, state.range(0)), state.range(0),
           [](TIniFile& ini) { ini.WriteString("Key0", "Added", "new"); });
}
BENCHMARK(BM_IniWriteNewKeyToALongSection)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

// The list of the sections of a file of many sections of one key.
static void BM_IniReadSectionsOfManySections(benchmark::State& state) {
    OnFile(state, Inicases::Sections(state.range(0), 1), 2 * state.range(0), [](TIniFile& ini) {
        TStringList sections;
        ini.ReadSections(&sections);
    });
}
BENCHMARK(BM_IniReadSectionsOfManySections)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One write of a new key to the last of many sections.
static void BM_IniWriteToTheLastOfManySections(benchmark::State& state) {
    const std::string last = "Key" + std::to_string(state.range(0) - 1);
    OnFile(state, Inicases::Sections(state.range(0), 1), 2 * state.range(0),
           [&](TIniFile& ini) { ini.WriteString(last, "Added", "new"); });
}
BENCHMARK(BM_IniWriteToTheLastOfManySections)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Erasing a section whose name every other section of the file has, and deleting a key that a section
// holds many times.
static void BM_IniEraseARepeatedSection(benchmark::State& state) {
    std::string text;
    for (int64_t i = 0; i < state.range(0); ++i)
        text += "[Key" + std::to_string(i % 2 == 0 ? 0 : i) + "]\r\nName0=value\r\n";
    OnFile(state, text, 2 * state.range(0), [](TIniFile& ini) { ini.EraseSection("Key0"); });
}
BENCHMARK(BM_IniEraseARepeatedSection)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);

static void BM_IniDeleteARepeatedKey(benchmark::State& state) {
    std::string text = "[Key0]\r\n";
    for (int64_t i = 0; i < state.range(0); ++i)
        text += "Name" + std::to_string(i % 2) + "=value\r\n";
    OnFile(state, text, state.range(0), [](TIniFile& ini) { ini.DeleteKey("Key0", "Name0"); });
}
BENCHMARK(BM_IniDeleteARepeatedKey)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

// A program reading its settings at start: every key of every section of a settings file of the
// receiver's size (six sections, about 100 keys), through a new TIniFile.
static void BM_IniReadEveryKeyOfASettingsFile(benchmark::State& state) {
    std::string text = Inicases::Sections(6, 16);
    const TIniFileOf file(text);
    int64_t keys = 0;
    for (auto _ : state) {
        TIniFile ini(file.Path);
        TStringList sections, names;
        ini.ReadSections(&sections);
        for (int s = 0; s < sections.GetCount(); ++s) {
            ini.ReadSection(sections.Get(s), &names);
            for (int k = 0; k < names.GetCount(); ++k, ++keys)
                benchmark::DoNotOptimize(ini.ReadString(sections.Get(s), names.Get(k), ""));
        }
    }
    state.SetItemsProcessed(keys);
}
BENCHMARK(BM_IniReadEveryKeyOfASettingsFile)->Unit(benchmark::kMicrosecond);
