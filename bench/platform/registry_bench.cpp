#include "platform/rtl/registry.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

// Settings through the registry: every write replaces the hive file, so its cost grows with the
// number of values in the hive (state.range(0)); reads come from the copy in memory. Reading a hive
// file costs in proportion to its values, also when one key holds them all, and listing a key's
// sub-keys in proportion to them.

namespace {

struct TTempHive {
    TTempHive() {
        char pattern[] = "/tmp/kelvor-registry-bench-XXXXXX";
        Folder = ::mkdtemp(pattern);
        Registry::SetHiveFolder(Folder);
    }
    ~TTempHive() {
        Registry::SetHiveFolder("");
        std::error_code ec;
        std::filesystem::remove_all(Folder, ec);
    }
    std::string Folder;
};

void Fill(TRegistry& R, int64_t Values) {
    R.OpenKey("\\Software\\Kelvor\\Bench", true);
    for (int64_t i = 0; i < Values; ++i)
        R.WriteInteger("Value" + std::to_string(i), static_cast<int32_t>(i));
}

} // namespace

static void BM_RegistryWriteInteger(benchmark::State& state) {
    TTempHive hive;
    TRegistry r;
    Fill(r, state.range(0));
    int32_t n = 0;
    for (auto _ : state)
        r.WriteInteger("Value0", ++n);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RegistryWriteInteger)->Arg(10)->Arg(1000);

static void BM_RegistryReadInteger(benchmark::State& state) {
    TTempHive hive;
    TRegistry r;
    Fill(r, state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(r.ReadInteger("Value0"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RegistryReadInteger)->Arg(10)->Arg(1000);

static void BM_RegistryReadHiveOfOneKey(benchmark::State& state) {
    std::string text = "KELVOR REGISTRY HIVE 1\n[]\n[Many]\n";
    for (int64_t i = 0; i < state.range(0); ++i)
        text += "\"Setting" + std::to_string(i) + "\"=1:\"value " + std::to_string(i) + "\"\n";
    text += "END\n";
    for (auto _ : state)
        if (!Registry::IsValidHive(text)) state.SkipWithError("the hive did not read");
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_RegistryReadHiveOfOneKey)->Arg(1000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// Listing the sub-keys of a key that holds many (the hive read once, before the clock).
static void BM_RegistryListSubKeys(benchmark::State& state) {
    TTempHive hive;
    {
        std::ofstream out(hive.Folder + "/HKEY_CURRENT_USER.hive", std::ios::binary);
        out << "KELVOR REGISTRY HIVE 1\n[]\n[Many]\n";
        for (int64_t i = 0; i < state.range(0); ++i)
            out << "[Many\\Setting" << i << "]\n";
        out << "END\n";
    }
    TRegistry r;
    if (!r.OpenKeyReadOnly("\\Many")) state.SkipWithError("no key \"Many\"");
    TStringList names;
    for (auto _ : state) {
        r.GetKeyNames(&names);
        if (names.Count() != state.range(0)) state.SkipWithError("sub-keys missing");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RegistryListSubKeys)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
