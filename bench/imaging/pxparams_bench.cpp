// Loading an image parameters record that is followed by much more data in the same file (a record
// stored ahead of the image it describes): the record of a new component, then state.range(0) MB of
// other data (a sparse file). Items count the loads.
#include "imaging/io/pximageio.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

static void BM_ParamsLoadBeforeLargeData(benchmark::State& state) {
    const std::string name =
        (std::filesystem::temp_directory_path() / ("kelvor-params-bench-" + std::to_string(::getpid())))
            .string();
    int64_t recordBytes = 0;
    {
        TFileStream f(name, fmCreate);
        TIOParamsVals p(nullptr);
        p.SaveToStream(&f);
        recordBytes = f.GetPosition();
        f.SetSize(recordBytes + (int64_t(state.range(0)) << 20));
    }
    TFileStream f(name, fmOpenRead);
    for (auto _ : state) {
        f.SetPosition(0);
        TIOParamsVals p(nullptr);
        p.LoadFromStream(&f);
        benchmark::DoNotOptimize(p.Width);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["record_bytes"] = double(recordBytes);
    std::filesystem::remove(name);
}
BENCHMARK(BM_ParamsLoadBeforeLargeData)->Arg(0)->Arg(300)->Unit(benchmark::kMillisecond);
