// The tree control's selection operations at the sizes of a busy message store: ranges, select-all,
// inversion and deselecting on 10,000 and 100,000 items (roots of 99 children, every root expanded).
// The items-per-second figures stay level between the two sizes when no operation is quadratic.
#include "controls/tree/cltree.h"
#include "platform/gui/testsupport.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int32_t ChildrenPerRoot = 99;

std::unique_ptr<TClTree> Build(int32_t Roots) {
    // The control measures its fonts through the platform's GUI, which needs its application object.
    GuiTest::StartHeadlessOnce("cltree_selection_bench");
    auto tree = std::make_unique<TClTree>(nullptr);
    TClTreeItems* items = tree->GetItems();
    items->BeginUpdate();
    for (int32_t r = 0; r < Roots; ++r) {
        TClTreeItem* root = items->AddChild(nullptr, u"01 Jan 24");
        for (int32_t c = 0; c < ChildrenPerRoot; ++c)
            items->AddChild(root, u"12:00:00 ABCD");
        root->Expand(false);
    }
    items->EndUpdate();
    return tree;
}

int64_t ItemCount(const benchmark::State& State) {
    return State.range(0) * (ChildrenPerRoot + 1);
}

// A range from the first to the last item, then deselecting it all.
void BM_ClTreeSelectRange(benchmark::State& State) {
    auto tree = Build(static_cast<int32_t>(State.range(0)));
    TClTreeItems* items = tree->GetItems();
    for (auto _ : State) {
        tree->SelectRange(items->GetItem(0), items->GetItem(items->GetCount() - 1));
        benchmark::DoNotOptimize(tree->GetSelCount());
        tree->DeselectAll();
    }
    State.SetItemsProcessed(State.iterations() * ItemCount(State) * 2);
}
BENCHMARK(BM_ClTreeSelectRange)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Inverting a half selection twice: every item changes each time, half of them leave the list.
void BM_ClTreeInvertSelection(benchmark::State& State) {
    auto tree = Build(static_cast<int32_t>(State.range(0)));
    TClTreeItems* items = tree->GetItems();
    tree->SelectRange(items->GetItem(0), items->GetItem(items->GetCount() / 2));
    for (auto _ : State) {
        tree->InvertSelection();
        tree->InvertSelection();
        benchmark::DoNotOptimize(tree->GetSelCount());
    }
    State.SetItemsProcessed(State.iterations() * ItemCount(State) * 2);
}
BENCHMARK(BM_ClTreeInvertSelection)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Select-all, then deselect-all with the filter on (items leave the list one by one).
void BM_ClTreeSelectAllDeselectAll(benchmark::State& State) {
    auto tree = Build(static_cast<int32_t>(State.range(0)));
    tree->SetFilteredVisibility(true);
    for (auto _ : State) {
        tree->SelectAll();
        tree->DeselectAll();
        benchmark::DoNotOptimize(tree->GetSelCount());
    }
    State.SetItemsProcessed(State.iterations() * ItemCount(State) * 2);
}
BENCHMARK(BM_ClTreeSelectAllDeselectAll)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
