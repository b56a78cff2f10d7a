// The mouse selection frame over a large message store: a frame dragged from the first row to the last
// (the view scrolled to the end while it runs, as the wheel does) spans every item; each timed move then
// goes one row up or down, so that it changes the selection of one item. A move should cost the rows it
// changes and the rows it paints, whatever the frame spans: the time per move stays level between
// 10,000 and 100,000 items (roots of 99 expanded children, the tree 400 by 600 pixels on a form shown
// headless). A move sideways that shifts the frame's left edge measures every item under it again. The
// moves are posted mouse messages, each followed by the paint it asks for.
#include "cltree_shown_store.h"

#include "controls/tree/cltree_view.h"

#include <benchmark/benchmark.h>

#include <climits>

namespace {

using ClTreeBench::TShownStore;

void Mouse(TClTree* Tree, UINT Msg, int X, int Y, WPARAM Keys) {
    GuiTest::PostMouse(Tree->GetView()->GetHandle(), Msg, X, Y, Keys);
    GuiTest::PumpUntilIdle();
}

// A frame from the first row to the row at rowY at the end of the tree, then moves that alternate
// between (x, rowY + dy) for the two offsets given.
void FrameMoves(benchmark::State& State, TPoint First, TPoint Second) {
    TShownStore scene =
        ClTreeBench::ShowStore("cltree_mouseframe_bench", static_cast<int32_t>(State.range(0)),
                               [](TClTree* Tree) { Tree->SetMultiSelect(true); });
    TClTree* tree = scene.Tree;
    Mouse(tree, WM_LBUTTONDOWN, 30, 8, MK_LBUTTON);
    Mouse(tree, WM_MOUSEMOVE, 30, 16, MK_LBUTTON);
    tree->SetVPosition(INT_MAX);
    GuiTest::PumpUntilIdle();
    const int rowY = 400;
    Mouse(tree, WM_MOUSEMOVE, 30, rowY, MK_LBUTTON);
    int64_t moves = 0;
    for (auto _ : State) {
        const TPoint& p = moves % 2 == 0 ? First : Second;
        Mouse(tree, WM_MOUSEMOVE, p.X, rowY + p.Y, MK_LBUTTON);
        ++moves;
    }
    State.counters["selected"] = double(tree->GetSelCount());
    Mouse(tree, WM_LBUTTONUP, 30, rowY, 0);
    State.SetItemsProcessed(moves);
}

// One row down and back up per move: one item changes.
void BM_ClTreeFrameMoveOverEveryItem(benchmark::State& State) {
    FrameMoves(State, TPoint{30, 17}, TPoint{30, 0});
}
BENCHMARK(BM_ClTreeFrameMoveOverEveryItem)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// One pixel left of the start and back: the frame's left edge moves each time, and every item under the
// frame is measured against it again (none changes).
void BM_ClTreeFrameMoveSidewaysOverEveryItem(benchmark::State& State) {
    FrameMoves(State, TPoint{29, 0}, TPoint{30, 0});
}
BENCHMARK(BM_ClTreeFrameMoveSidewaysOverEveryItem)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
