#include "controls/foundation/clini.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A store of N integer values in one key, as a list of many named items saves itself.
void FillOneKey(TClIniFile& Ini, int32_t N) {
    for (int32_t i = 0; i < N; ++i)
        Ini.WriteInteger("\\Items", "Value" + std::to_string(i), i);
}

std::string Saved(TClIniFile& Ini) {
    TMemoryStream m;
    Ini.SaveToStream(&m);
    return std::string(static_cast<const char*>(m.GetMemory()), static_cast<size_t>(m.GetSize()));
}

} // namespace

// Writing N values into one key: each write looks its name up among the values already there.
static void BM_ClIniWriteOneKey(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        TClIniFile ini(nullptr);
        FillOneKey(ini, n);
        benchmark::DoNotOptimize(ini.GetRoot()->GetSubCount());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ClIniWriteOneKey)->Arg(1000)->Arg(40000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Loading a file with N values in one key, in the text and in the binary format.
static void BM_ClIniLoadOneKey(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    const bool binary = state.range(1) != 0;
    TClIniFile source(nullptr);
    source.SetBinaryMode(binary);
    FillOneKey(source, n);
    const std::string bytes = Saved(source);
    TMemoryStream m;
    m.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    TClIniFile ini(nullptr);
    ini.SetBinaryMode(binary);
    for (auto _ : state) {
        m.SetPosition(0);
        ini.LoadFromStream(&m);
        benchmark::DoNotOptimize(ini.GetRoot()->GetSubCount());
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ClIniLoadOneKey)
    ->Args({40000, 0})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

// Saving a store of N values in one key, in the text and in the binary format: every value line is
// checked to read back under its name.
static void BM_ClIniSaveOneKey(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    const bool binary = state.range(1) != 0;
    TClIniFile ini(nullptr);
    ini.SetBinaryMode(binary);
    FillOneKey(ini, n);
    int64_t bytes = 0;
    for (auto _ : state) {
        TMemoryStream m;
        ini.SaveToStream(&m);
        bytes = m.GetSize();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_ClIniSaveOneKey)->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond);

// Reading every one of N values of one key by name.
static void BM_ClIniReadOneKey(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    TClIniFile ini(nullptr);
    FillOneKey(ini, n);
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t i = 0; i < n; ++i) {
            int32_t v = 0;
            ini.ReadInteger("\\Items", "Value" + std::to_string(i), 0, v);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ClIniReadOneKey)->Arg(100000)->Unit(benchmark::kMillisecond);
