// Fixtures of the tree control's tests: a tree without a window (the model, the bracket and the
// options work without one) and a tree on a borderless form shown headless; helpers that build trees
// of a given shape and log the tree's events in the order they come.
#pragma once

#include "controls/tree/cltree.h"
#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ClTreeTest {

inline WideString W(const std::string& S) {
    return WideString(S.begin(), S.end());
}

inline std::string Name(const TClTreeItem* Item) {
    if (!Item) return "nil";
    std::string s;
    for (char16_t c : Item->GetText())
        s += static_cast<char>(c);
    return s;
}

// A tree that counts how often the end-of-bracket work runs (it asks for the line height once each
// time while AutoLineHeight is on).
class TCountingTree : public TClTree {
public:
    using TClTree::TClTree;
    int32_t DefineLineHeight() override {
        ++LineHeightAsked;
        return TClTree::DefineLineHeight();
    }
    int LineHeightAsked = 0;
};

// Records the tree's focus and selection events as "changing X", "selected X", "deselected X",
// "focused X" (X the focused item then).
struct TEventLog {
    explicit TEventLog(TCustomClTree* Tree) {
        Tree->SetOnChanging([this](TObject*, TClTreeItem* Item, bool& AllowChange) {
            Lines.push_back("changing " + Name(Item));
            AllowChange = Allow;
        });
        Tree->SetOnItemSelectedChange([this](TObject*, TClTreeItem* Item) {
            Lines.push_back((Item->GetState(Cltree::StateSelected) ? "selected " : "deselected ") +
                            Name(Item));
        });
        Tree->SetOnItemFocused(
            [this, Tree](TObject*) { Lines.push_back("focused " + Name(Tree->GetFocused())); });
    }
    std::string Joined() const {
        std::string s;
        for (const std::string& line : Lines)
            s += (s.empty() ? "" : ", ") + line;
        return s;
    }
    std::vector<std::string> Lines;
    bool Allow = true;
};

// Roots "R0".."Rn-1", each with Children children "Ri.j"; returns the items in tree order.
inline std::vector<TClTreeItem*> Fill(TCustomClTree* Tree, int Roots, int Children) {
    std::vector<TClTreeItem*> made;
    TClTreeItems* items = Tree->GetItems();
    items->BeginUpdate();
    for (int r = 0; r < Roots; ++r) {
        TClTreeItem* root = items->AddChild(nullptr, W("R" + std::to_string(r)));
        made.push_back(root);
        for (int c = 0; c < Children; ++c)
            made.push_back(items->AddChild(root, W("R" + std::to_string(r) + "." + std::to_string(c))));
    }
    items->EndUpdate();
    return made;
}

// The selected items as "A B C", in selection-list order.
inline std::string SelectionOf(TCustomClTree* Tree) {
    std::string s;
    for (TClTreeItem* item = Tree->GetNextSelected(nullptr); item; item = Tree->GetNextSelected(item))
        s += (s.empty() ? "" : " ") + Name(item);
    return s;
}

} // namespace ClTreeTest

// A tree without a window.
class ClTreeBare : public ::testing::Test {
protected:
    std::unique_ptr<ClTreeTest::TCountingTree> Tree = std::make_unique<ClTreeTest::TCountingTree>(nullptr);
};

// A tree on a shown form: 200 by 100 pixels at (10, 10), no border.
class ClTreeShown : public ::testing::Test {
protected:
    void SetUp() override {
        Form = new TForm(nullptr);
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(40, 40, 300, 200);
        Tree = new ClTreeTest::TCountingTree(Form);
        Tree->SetParent(Form);
        Tree->SetBorderStyle(bsNone);
        Tree->SetBounds(10, 10, 200, 100);
        GuiTest::ShowAndPaint(Form);
        GuiTest::PumpUntilIdle();
    }
    void TearDown() override {
        delete Form;
        GuiTest::PumpUntilIdle();
    }
    TForm* Form = nullptr;
    ClTreeTest::TCountingTree* Tree = nullptr;
};
