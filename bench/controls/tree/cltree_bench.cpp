// The tree's item model at the sizes of a busy message store: one root item per day and one child per
// stored file, built, thinned and walked. Each step is run at two sizes (10,000 and 100,000 items);
// the items-per-second figures stay level between them when no step is quadratic.
#include "controls/tree/cltree.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int32_t ChildrenPerRoot = 99;

// Roots with their children, each root filled in turn inside one bracket (no tree: the brackets and
// events cost nothing here, which leaves the model's own work).
std::unique_ptr<TClTreeItems> Build(int32_t Roots, bool RootsFirst) {
    auto items = std::make_unique<TClTreeItems>(nullptr);
    items->BeginUpdate();
    std::vector<TClTreeItem*> roots;
    roots.reserve(static_cast<size_t>(Roots));
    for (int32_t r = 0; r < Roots; ++r) {
        roots.push_back(items->AddChild(nullptr, u"01 Jan 24"));
        if (!RootsFirst)
            for (int32_t c = 0; c < ChildrenPerRoot; ++c)
                items->AddChild(roots.back(), u"12:00:00 ABCD");
    }
    if (RootsFirst)
        for (TClTreeItem* root : roots)
            for (int32_t c = 0; c < ChildrenPerRoot; ++c)
                items->AddChild(root, u"12:00:00 ABCD");
    items->EndUpdate();
    return items;
}

int64_t ItemCount(const benchmark::State& State) {
    return State.range(0) * (ChildrenPerRoot + 1);
}

// Adding: day by day, as the receiver fills its tree.
void BM_ClTreeAddItems(benchmark::State& State) {
    for (auto _ : State) {
        auto items = Build(static_cast<int32_t>(State.range(0)), false);
        benchmark::DoNotOptimize(items->GetCount());
        State.PauseTiming();
        items.reset();
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * ItemCount(State));
}
BENCHMARK(BM_ClTreeAddItems)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Adding: all days first, then the files of each day, so every child lands in the middle of the list.
void BM_ClTreeAddItemsMidList(benchmark::State& State) {
    for (auto _ : State) {
        auto items = Build(static_cast<int32_t>(State.range(0)), true);
        benchmark::DoNotOptimize(items->GetItem(items->GetCount() - 1));
        State.PauseTiming();
        items.reset();
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * ItemCount(State));
}
BENCHMARK(BM_ClTreeAddItemsMidList)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Deleting every second item of the pre-order (all of them files) inside one bracket, then reading
// the list once.
void BM_ClTreeDeleteEverySecond(benchmark::State& State) {
    for (auto _ : State) {
        State.PauseTiming();
        auto items = Build(static_cast<int32_t>(State.range(0)), false);
        std::vector<TClTreeItem*> odd;
        for (int32_t i = 1; i < items->GetCount(); i += 2)
            odd.push_back(items->GetItem(i));
        State.ResumeTiming();
        items->BeginUpdate();
        for (TClTreeItem* item : odd)
            item->Delete();
        items->EndUpdate();
        benchmark::DoNotOptimize(items->GetItem(items->GetCount() - 1));
        State.PauseTiming();
        items.reset();
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * ItemCount(State) / 2);
}
BENCHMARK(BM_ClTreeDeleteEverySecond)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Deleting every second item one by one with no bracket and reading the list after each deletion,
// the worst pattern for a list kept in an array.
void BM_ClTreeDeleteEverySecondReadingBetween(benchmark::State& State) {
    for (auto _ : State) {
        State.PauseTiming();
        auto items = Build(static_cast<int32_t>(State.range(0)), false);
        State.ResumeTiming();
        for (int32_t i = 1; i < items->GetCount(); ++i)
            items->GetItem(i)->Delete();
        benchmark::DoNotOptimize(items->GetCount());
        State.PauseTiming();
        items.reset();
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * ItemCount(State) / 2);
}
BENCHMARK(BM_ClTreeDeleteEverySecondReadingBetween)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// Walking the pre-order list by absolute index, and by GetNext from the first item.
void BM_ClTreeWalkPreOrder(benchmark::State& State) {
    auto items = Build(static_cast<int32_t>(State.range(0)), false);
    for (auto _ : State) {
        int64_t tags = 0;
        for (int32_t i = 0; i < items->GetCount(); ++i)
            tags += items->GetItem(i)->GetTag();
        for (TClTreeItem* item = items->GetFirstNode(); item; item = item->GetNext())
            tags += item->GetTag();
        benchmark::DoNotOptimize(tags);
    }
    State.SetItemsProcessed(State.iterations() * ItemCount(State) * 2);
}
BENCHMARK(BM_ClTreeWalkPreOrder)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Moving every root to the front in turn: each move shifts a block of 100 items in the list.
void BM_ClTreeMoveRoots(benchmark::State& State) {
    auto items = Build(static_cast<int32_t>(State.range(0)), false);
    for (auto _ : State) {
        items->BeginUpdate();
        for (int32_t r = 0; r < items->GetRootCount(); ++r)
            items->GetRootItem(items->GetRootCount() - 1)->MoveToIns(nullptr, 0);
        items->EndUpdate();
        benchmark::DoNotOptimize(items->GetItem(0));
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_ClTreeMoveRoots)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
