// The tree's view scrolled through a large message store page by page, as the page-down key or the
// scroll bar does, with every page painted through the off-screen buffer (a form shown headless, the
// tree 400 by 600 pixels). Rows per second counts the rows painted; at 10,000 and 100,000 items (roots
// of 99 expanded children) it shows how the visible list's walk from the tree's start weighs deep in a
// large tree.
#include "controls/tree/cltree.h"
#include "controls/tree/cltree_view.h"
#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int32_t ChildrenPerRoot = 99;

struct TScene {
    std::unique_ptr<TForm> Form;
    TClTree* Tree = nullptr;
};

TScene Build(int32_t Roots) {
    GuiTest::StartHeadlessOnce("cltree_paint_bench");
    TScene scene;
    scene.Form = std::make_unique<TForm>(nullptr);
    scene.Form->SetBorderStyle(bsNone);
    scene.Form->SetBounds(0, 0, 420, 620);
    scene.Tree = new TClTree(scene.Form.get());
    scene.Tree->SetParent(scene.Form.get());
    scene.Tree->SetBorderStyle(bsNone);
    scene.Tree->SetBounds(10, 10, 400, 600);
    scene.Tree->SetStripedItems(true);
    TClTreeItems* items = scene.Tree->GetItems();
    items->BeginUpdate();
    for (int32_t r = 0; r < Roots; ++r) {
        TClTreeItem* root = items->AddChild(nullptr, u"01 Jan 24");
        for (int32_t c = 0; c < ChildrenPerRoot; ++c)
            items->AddChild(root, u"12:00:00 ABCD")->SetImageIndex(2);
        root->Expand(false);
    }
    items->EndUpdate();
    GuiTest::ShowAndPaint(scene.Form.get());
    GuiTest::PumpUntilIdle();
    scene.Tree->SetFocused(items->GetItem(0));
    return scene;
}

// From the top to the last page, one page down at a time; each page is painted before the next.
void BM_ClTreeScrollAndPaintPages(benchmark::State& State) {
    TScene scene = Build(static_cast<int32_t>(State.range(0)));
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

} // namespace
