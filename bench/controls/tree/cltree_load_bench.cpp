// A message store loaded into a tree on a form shown headless, as the receiver fills its tree at
// start-up: each day and each message made inside one update bracket and dressed through its setters
// (text, image index, data), so that every item's change goes through the tree. Items per second at
// 10,000 and 100,000 items (roots of 99 children) shows what an item's setter costs in a real tree.
#include "cltree_shown_store.h"

#include <benchmark/benchmark.h>

namespace {

using ClTreeBench::TShownStore;

void BM_ClTreeLoadShownStore(benchmark::State& State) {
    const auto roots = static_cast<int32_t>(State.range(0));
    int32_t tag = 0;
    for (auto _ : State) {
        TShownStore scene =
            ClTreeBench::ShowStore("cltree_load_bench", roots, nullptr, [&tag](TClTreeItem* Item) {
                Item->SetImageIndex(1 + tag % 3);
                Item->SetTag(++tag);
                Item->SetData(Item);
            });
        benchmark::DoNotOptimize(scene.Tree->GetItems()->GetCount());
        State.PauseTiming();
        scene.Form.reset();
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * roots * (ClTreeBench::ChildrenPerRoot + 1));
}
BENCHMARK(BM_ClTreeLoadShownStore)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
