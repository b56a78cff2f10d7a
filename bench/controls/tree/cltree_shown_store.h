// A large message store in a tree shown headless, for the benchmarks of the view: a form with the tree
// 400 by 600 pixels, Roots days of 99 expanded messages each, painted once before the benchmark runs.
#pragma once

#include "controls/tree/cltree.h"
#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"

#include <functional>
#include <memory>

namespace ClTreeBench {

inline constexpr int32_t ChildrenPerRoot = 99;

struct TShownStore {
    std::unique_ptr<TForm> Form;
    TClTree* Tree = nullptr;
};

// Prepare sets the tree up before the items come; Message dresses each message.
inline TShownStore ShowStore(const char* Program, int32_t Roots, const std::function<void(TClTree*)>& Prepare,
                             const std::function<void(TClTreeItem*)>& Message = nullptr) {
    GuiTest::StartHeadlessOnce(Program);
    TShownStore store;
    store.Form = std::make_unique<TForm>(nullptr);
    store.Form->SetBorderStyle(bsNone);
    store.Form->SetBounds(0, 0, 420, 620);
    store.Tree = new TClTree(store.Form.get());
    store.Tree->SetParent(store.Form.get());
    store.Tree->SetBorderStyle(bsNone);
    store.Tree->SetBounds(10, 10, 400, 600);
    if (Prepare) Prepare(store.Tree);
    TClTreeItems* items = store.Tree->GetItems();
    items->BeginUpdate();
    for (int32_t r = 0; r < Roots; ++r) {
        TClTreeItem* root = items->AddChild(nullptr, u"01 Jan 24");
        for (int32_t c = 0; c < ChildrenPerRoot; ++c) {
            TClTreeItem* message = items->AddChild(root, u"12:00:00 ABCD");
            if (Message) Message(message);
        }
        root->Expand(false);
    }
    items->EndUpdate();
    GuiTest::ShowAndPaint(store.Form.get());
    GuiTest::PumpUntilIdle();
    return store;
}

} // namespace ClTreeBench
