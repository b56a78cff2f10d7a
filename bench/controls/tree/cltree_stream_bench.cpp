// The tree item stream at the sizes of a busy message store: 100,000 items (1,000 roots of 99 children
// each, every item with a text, a hint and two column texts) written to and read from a memory stream.
// Each step is run at two sizes (10,000 and 100,000 items); the items-per-second figures stay level
// between them when nothing is quadratic.
#include "controls/tree/cltree_items.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int32_t ChildrenPerRoot = 99;

// Roots with their children, inside one bracket (no tree: the model's and the stream's own work).
std::unique_ptr<TClTreeItems> Build(int32_t Roots) {
    auto items = std::make_unique<TClTreeItems>(nullptr);
    items->BeginUpdate();
    for (int32_t r = 0; r < Roots; ++r) {
        TClTreeItem* root = items->AddChild(nullptr, u"01 Jan 24");
        for (int32_t c = 0; c < ChildrenPerRoot; ++c) {
            TClTreeItem* item = items->AddChild(root, u"12:00:00 ABCD");
            item->SetHint(u"NAVTEX 518 kHz");
            item->GetColText()->Add(u"ZCZC AB12");
            item->GetColText()->Add(u"1234 bytes");
        }
    }
    items->EndUpdate();
    return items;
}

int64_t ItemCount(const benchmark::State& State) {
    return State.range(0) * (ChildrenPerRoot + 1);
}

void BM_ClTreeWriteStream(benchmark::State& State) {
    auto items = Build(static_cast<int32_t>(State.range(0)));
    int64_t bytes = 0;
    for (auto _ : State) {
        TMemoryStream stream;
        items->WriteData(&stream);
        bytes = stream.GetSize();
        benchmark::DoNotOptimize(stream.GetMemory());
    }
    State.SetItemsProcessed(State.iterations() * ItemCount(State));
    State.SetBytesProcessed(State.iterations() * bytes);
}
BENCHMARK(BM_ClTreeWriteStream)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Reading into an emptied collection (the clearing is not timed).
void BM_ClTreeReadStream(benchmark::State& State) {
    TMemoryStream stream;
    Build(static_cast<int32_t>(State.range(0)))->WriteData(&stream);
    auto items = std::make_unique<TClTreeItems>(nullptr);
    for (auto _ : State) {
        State.PauseTiming();
        items->Clear();
        stream.SetPosition(0);
        State.ResumeTiming();
        items->ReadData(&stream);
        benchmark::DoNotOptimize(items->GetCount());
    }
    State.SetItemsProcessed(State.iterations() * ItemCount(State));
    State.SetBytesProcessed(State.iterations() * stream.GetSize());
}
BENCHMARK(BM_ClTreeReadStream)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
