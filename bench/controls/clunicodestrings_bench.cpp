/*
 * Times wide string containers on random lowercase words: adding to a sorted list, sorting a
 * filled list, and saving an array to a memory stream and loading it back. Each benchmark draws
 * its words before the timing loop, so generating them is not measured, and builds fresh
 * containers in each pass, so no pass starts from the result of the last.
 */
#include "controls/foundation/clunicodestrings.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

// The fixed seed gives the same words on each run, and a shorter list is the start of a longer
// one. Lengths run from 4 to 15: a remainder of 11 gives 4 + 11 = 15.
std::vector<WideString> Words(int32_t N) {
    std::mt19937 rng(7);
    std::vector<WideString> w(static_cast<size_t>(N));
    for (auto& s : w) {
        s.resize(4 + rng() % 12);
        for (auto& c : s)
            c = static_cast<char16_t>(u'a' + rng() % 26);
    }
    return w;
}

} // namespace

// Keeping a sorted wide string list (a list box's items) while adding.
static void BM_WideStringListSortedAdd(benchmark::State& state) {
    auto words = Words(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        TClWideStringList l;
        l.SetSorted(true);
        // Random words can repeat; accepting duplicates keeps them in the list.
        l.SetDuplicates(dupAccept);
        for (const auto& w : words)
            l.Add(w);
        benchmark::DoNotOptimize(l.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WideStringListSortedAdd)->Arg(1000)->Arg(20000);

// Sorting an unsorted list at once.
static void BM_WideStringListSort(benchmark::State& state) {
    auto words = Words(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        // Filling is untimed, and each pass needs an unsorted list again, since the sort works in
        // place.
        state.PauseTiming();
        TClWideStringList l;
        for (const auto& w : words)
            l.Add(w);
        state.ResumeTiming();
        l.Sort();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WideStringListSort)->Arg(20000);

// Saving and loading the wide string array's binary form.
static void BM_WideStringArrayBinaryRoundTrip(benchmark::State& state) {
    auto words = Words(static_cast<int32_t>(state.range(0)));
    TClWideStringArray a;
    for (const auto& w : words)
        a.AddStringEntry(w, nullptr);
    int64_t bytes = 0;
    for (auto _ : state) {
        TMemoryStream m;
        a.SaveToBinaryStream(&m);
        // Saving leaves the position at the end of the data, so the load needs it back at 0.
        m.SetPosition(0);
        TClWideStringArray b;
        b.LoadFromBinaryStream(&m);
        // Summed over the passes, so the total is reported without multiplying by the iterations.
        bytes += m.GetSize();
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_WideStringArrayBinaryRoundTrip)->Arg(10000);
