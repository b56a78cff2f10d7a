// Sorting the tree's items at 10,000 and 100,000 items: one flat list of random texts or numbers, a
// list of equal texts (the serials decide), and a tree of roots with 99 children each sorted level by
// level. Every run starts from a shuffled order; the items-per-second figures stay level between the
// two sizes when nothing is quadratic.
#include "controls/tree/cltree.h"
#include "platform/gui/testsupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>

namespace {

enum class TTexts { Words, Numbers, Equal };

WideString MakeText(TTexts Kind, std::mt19937& Random) {
    std::string s;
    switch (Kind) {
    case TTexts::Words:
        for (int i = 0; i < 12; ++i)
            s += char('A' + Random() % 26);
        break;
    case TTexts::Numbers:
        s = std::to_string(int32_t(Random() % 2000000000u) - 1000000000);
        break;
    case TTexts::Equal:
        s = "12:00:00 ABCD";
        break;
    }
    return WideString(s.begin(), s.end());
}

// Counts the comparisons, to show that they grow as n log n.
class TCountingTree : public TClTree {
public:
    using TClTree::TClTree;
    int32_t CompareItems(TClTreeItem* Item1, TClTreeItem* Item2, TClSSortMode SM, TSortTypes ST,
                         int32_t SortSection) override {
        ++Compares;
        return TClTree::CompareItems(Item1, Item2, SM, ST, SortSection);
    }
    int64_t Compares = 0;
};

// Count items: flat, or under roots of 99 children each.
std::unique_ptr<TCountingTree> Build(int32_t Count, TTexts Kind, bool Nested) {
    // The control measures its fonts through the platform's GUI, which needs its application object.
    GuiTest::StartHeadlessOnce("cltree_sort_bench");
    auto tree = std::make_unique<TCountingTree>(nullptr);
    std::mt19937 random(45);
    TClTreeItems* items = tree->GetItems();
    items->BeginUpdate();
    TClTreeItem* parent = nullptr;
    for (int32_t i = 0; i < Count; ++i) {
        if (Nested && i % 100 == 0) {
            parent = items->AddChild(nullptr, MakeText(Kind, random));
            continue;
        }
        items->AddChild(parent, MakeText(Kind, random));
    }
    items->EndUpdate();
    return tree;
}

// Every child list in a new random order (the all-items list follows when next read).
void Shuffle(TClTreeItem* Parent, std::mt19937& Random) {
    for (int32_t i = Parent->GetCount() - 1; i > 0; --i)
        Parent->ExchangeItems(i, int32_t(Random() % uint32_t(i + 1)));
    for (int32_t i = 0; i < Parent->GetCount(); ++i)
        if (Parent->GetItems(i)->GetHasChildren()) Shuffle(Parent->GetItems(i), Random);
}

void RunSort(benchmark::State& State, TTexts Kind, TSortTypes Type, bool Nested) {
    auto tree = Build(static_cast<int32_t>(State.range(0)), Kind, Nested);
    tree->SetSortType(Type);
    std::mt19937 random(7);
    for (auto _ : State) {
        State.PauseTiming();
        Shuffle(tree->GetRoot(), random);
        tree->GetItems()->GetItem(0);
        State.ResumeTiming();
        tree->Sort(true);
        benchmark::DoNotOptimize(tree->GetItems()->GetItem(tree->GetItems()->GetCount() - 1));
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
    // Comparisons per item and sort, divided by log2 of the length of the lists sorted: level when the
    // work grows as n log n.
    double n = double(State.range(0)), list = Nested ? 99.0 : n;
    State.counters["compares_per_n_log2_list"] =
        double(tree->Compares) / double(State.iterations()) / n / std::log2(list);
}

void BM_ClTreeSortByText(benchmark::State& State) {
    RunSort(State, TTexts::Words, stText, false);
}
BENCHMARK(BM_ClTreeSortByText)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ClTreeSortByNumber(benchmark::State& State) {
    RunSort(State, TTexts::Numbers, stNumber, false);
}
BENCHMARK(BM_ClTreeSortByNumber)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ClTreeSortEqualTexts(benchmark::State& State) {
    RunSort(State, TTexts::Equal, stText, false);
}
BENCHMARK(BM_ClTreeSortEqualTexts)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ClTreeSortNestedByText(benchmark::State& State) {
    RunSort(State, TTexts::Words, stText, true);
}
BENCHMARK(BM_ClTreeSortNestedByText)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
