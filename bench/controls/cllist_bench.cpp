#include "controls/foundation/cllist.h"

#include <benchmark/benchmark.h>

#include <random>

// Appending to the pointer list: the tree's all-items list grows this way when a folder of messages is
// read into the message tree.
static void BM_ClListAdd(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        TClList list;
        for (int32_t i = 0; i < n; ++i)
            list.Add(reinterpret_cast<void*>(static_cast<intptr_t>(i + 1)));
        benchmark::DoNotOptimize(list.GetCapacity());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ClListAdd)->Arg(1000)->Arg(100000);

static int32_t CompareValues(void* A, void* B, void*) {
    auto a = reinterpret_cast<intptr_t>(A), b = reinterpret_cast<intptr_t>(B);
    return a < b ? -1 : a > b ? 1 : 0;
}

// Sorting item lists of a tree level (the tree sorts children through the list's quicksort).
static void BM_ClListSort(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    std::mt19937 rng(1);
    std::vector<void*> items(static_cast<size_t>(n));
    for (auto& p : items)
        p = reinterpret_cast<void*>(static_cast<intptr_t>(rng() % 1000000));
    TClList list;
    for (auto _ : state) {
        state.PauseTiming();
        list.Clear();
        for (void* p : items)
            list.Add(p);
        state.ResumeTiming();
        list.Sort(CompareValues, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ClListSort)->Arg(1000)->Arg(100000);

// Deleting from the front: every removal closes the gap and may halve the capacity.
static void BM_ClListDeleteFront(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        TClList list;
        for (int32_t i = 0; i < n; ++i)
            list.Add(reinterpret_cast<void*>(static_cast<intptr_t>(i + 1)));
        while (list.GetCount() > 0)
            list.Delete(0);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ClListDeleteFront)->Arg(10000);
