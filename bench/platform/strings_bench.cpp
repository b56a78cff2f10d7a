// TStringList: sorted insertion, look-up and the Text round trip over 100,000 strings.
#include "platform/rtl/classes.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Times four uses of a string list on one shared, fixed set of words. Words() builds the set on
// its first call, and each benchmark calls it before its timed loop, so generating the words is
// not measured. The look-up benchmarks also fill their list beforehand and time IndexOf alone,
// whereas the insertion benchmark builds a new list in every iteration.
constexpr int kStrings = 100000;

// Word-like strings of 4 to 15 letters and digits, the same on every run.
const std::vector<AnsiString>& Words() {
    static const std::vector<AnsiString> words = [] {
        std::mt19937 rng(12345);
        const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        std::vector<AnsiString> w;
        w.reserve(kStrings);
        for (int i = 0; i < kStrings; ++i) {
            AnsiString s(4 + rng() % 12, ' ');
            // The minus 1 leaves out the literal's terminating null, so the index runs from 0 to
            // 61.
            for (char& c : s)
                c = alphabet[rng() % (sizeof alphabet - 1)];
            w.push_back(std::move(s));
        }
        return w;
    }();
    return words;
}

void BM_StringListAddSorted(benchmark::State& state) {
    const auto& words = Words();
    for (auto _ : state) {
        // Declared inside the loop so that each iteration starts empty; constructing and
        // destroying the list is therefore timed too.
        TStringList list;
        list.SetSorted(true);
        list.SetDuplicates(dupAccept);
        for (const AnsiString& w : words)
            list.Add(w);
        benchmark::DoNotOptimize(list.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * kStrings);
}
BENCHMARK(BM_StringListAddSorted)->Unit(benchmark::kMillisecond);

void BM_StringListIndexOfSorted(benchmark::State& state) {
    const auto& words = Words();
    TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(dupAccept);
    for (const AnsiString& w : words)
        list.Add(w);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(list.IndexOf(words[i]));
        // 7919 shares no factor with 100000, so the index (0, 7919, 15838, ...) visits every word
        // once before it repeats.
        i = (i + 7919) % words.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StringListIndexOfSorted);

void BM_StringListIndexOfUnsorted(benchmark::State& state) {
    const auto& words = Words();
    TStringList list;
    // The argument must lie between 1 and kStrings: it bounds the index into words and is the
    // divisor below.
    for (int i = 0; i < state.range(0); ++i)
        list.Add(words[static_cast<size_t>(i)]);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(list.IndexOf(words[i]));
        // With 1000 strings the index runs 0, 919, 838, 757, spreading the look-ups over the whole
        // list.
        i = (i + 7919) % static_cast<size_t>(state.range(0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StringListIndexOfUnsorted)->Arg(1000)->Arg(kStrings)->Unit(benchmark::kMicrosecond);

void BM_StringListTextRoundTrip(benchmark::State& state) {
    const auto& words = Words();
    TStringList source;
    for (const AnsiString& w : words)
        source.Add(w);
    TStringList dest;
    int64_t bytes = 0;
    for (auto _ : state) {
        AnsiString text = source.GetText();
        dest.SetText(text);
        // Counts the text once per round trip, although it is both written and parsed.
        bytes += static_cast<int64_t>(text.size());
        benchmark::DoNotOptimize(dest.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * kStrings);
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_StringListTextRoundTrip)->Unit(benchmark::kMillisecond);

} // namespace
