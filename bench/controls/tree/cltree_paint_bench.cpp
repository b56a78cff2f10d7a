// The tree's view scrolled through a large message store page by page, as the page-down key or the
// scroll bar does, with every page painted through the off-screen buffer (a form shown headless, the
// tree 400 by 600 pixels). Rows per second counts the rows painted; at 10,000 and 100,000 items (roots
// of 99 expanded children) it shows how the visible list's walk from the tree's start weighs deep in a
// large tree. The jump to the end of such a tree shows the same walk in one step.
#include "cltree_shown_store.h"

#include "controls/tree/cltree_view.h"

#include <benchmark/benchmark.h>

#include <climits>

namespace {

using ClTreeBench::TShownStore;

TShownStore Build(int32_t Roots) {
    TShownStore scene = ClTreeBench::ShowStore(
        "cltree_paint_bench", Roots, [](TClTree* Tree) { Tree->SetStripedItems(true); },
        [](TClTreeItem* Message) { Message->SetImageIndex(2); });
    scene.Tree->SetFocused(scene.Tree->GetItems()->GetItem(0));
    return scene;
}

// From the top to the last page, one page down at a time; each page is painted before the next.
void BM_ClTreeScrollAndPaintPages(benchmark::State& State) {
    TShownStore scene = Build(static_cast<int32_t>(State.range(0)));
    TClTree* tree = scene.Tree;
    TClTreeView* view = tree->GetView();
    int64_t rows = 0;
    for (auto _ : State) {
        tree->SetVPosition(0);
        for (;;) {
            int32_t top = tree->GetTopIndex();
            int32_t pos = 0;
            bool change = false;
            view->OnVScroll(tree->GetVScrollBar(), escPageDown, pos, change);
            rows += view->GetVisibleList().GetCount();
            if (tree->GetTopIndex() == top) break;
        }
    }
    State.SetItemsProcessed(rows);
    State.counters["pages"] = benchmark::Counter(double(rows) / double(view->GetVisibleList().GetCount()),
                                                 benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ClTreeScrollAndPaintPages)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// A jump from the top to the end (as the End key or a drag of the thumb to the bottom does), each
// followed by a jump back.
void BM_ClTreeJumpToTheEnd(benchmark::State& State) {
    TShownStore scene = Build(static_cast<int32_t>(State.range(0)));
    TClTree* tree = scene.Tree;
    for (auto _ : State) {
        tree->SetVPosition(INT_MAX);
        State.PauseTiming();
        tree->SetVPosition(0);
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_ClTreeJumpToTheEnd)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
