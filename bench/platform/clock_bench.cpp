#include "platform/rtl/winbase.h"

#include <benchmark/benchmark.h>

// How long Sleep really waits (it must be at least the time asked for), and what reading the tick
// counter costs.

static void BM_Sleep(benchmark::State& state) {
    const DWORD ms = DWORD(state.range(0));
    for (auto _ : state)
        Windows::Sleep(ms);
}
BENCHMARK(BM_Sleep)->Arg(1)->Arg(20)->UseRealTime()->Unit(benchmark::kMillisecond);

static void BM_GetTickCount64(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Windows::GetTickCount64());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetTickCount64);
