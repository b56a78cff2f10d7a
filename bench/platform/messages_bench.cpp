#include "platform/rtl/messages.h"

#include <benchmark/benchmark.h>

// Posting and draining window messages: the receive chain posts one per sound buffer and per
// spectrum; the GUI layer drains them.
static void BM_PostAndDrain(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    HWND wnd = reinterpret_cast<HWND>(uintptr_t(1));
    MSG m;
    for (auto _ : state) {
        for (int i = 0; i < n; ++i)
            Windows::PostMessage(wnd, WM_APP + 1, i, 0);
        while (Windows::PeekMessage(m, nullptr, 0, 0, PM_REMOVE))
            benchmark::DoNotOptimize(m);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PostAndDrain)->Arg(100000);
