// Fixtures of the tree control's tests: a tree without a window (the model, the bracket and the
// options work without one) and a tree on a borderless form shown headless; helpers that build trees
// of a given shape and log the tree's events in the order they come.
#pragma once

#include "controls/foundation/htmlrender.h"
#include "controls/tree/cltree.h"
#include "controls/tree/cltree_view.h"
#include "platform/gui/forms.h"
#include "platform/gui/imglist.h"
#include "platform/gui/testsupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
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

// A list of 16 by 16 pictures, each filled with one colour.
inline std::unique_ptr<TImageList> SolidImages(std::initializer_list<TColor> Colors) {
    auto list = std::make_unique<TImageList>(nullptr);
    list->SetSize(16, 16);
    for (TColor colour : Colors) {
        TBitmap picture;
        picture.SetSize(16, 16);
        picture.GetCanvas()->GetBrush()->SetColor(colour);
        picture.GetCanvas()->FillRect(TRect{0, 0, 16, 16});
        list->Add(&picture, nullptr);
    }
    return list;
}

// A store as the receiver keeps it: a root per day ("D0".."Dn-1", image 0) with Times children
// ("D0.0" ..., image 1 + t % Kinds, as the file kinds); returns the items in tree order.
inline std::vector<TClTreeItem*> FillDays(TCustomClTree* Tree, int Days, int Times, int Kinds) {
    std::vector<TClTreeItem*> made;
    TClTreeItems* items = Tree->GetItems();
    items->BeginUpdate();
    for (int d = 0; d < Days; ++d) {
        TClTreeItem* day = items->AddChild(nullptr, W("D" + std::to_string(d)));
        day->SetImageIndex(0);
        made.push_back(day);
        for (int t = 0; t < Times; ++t) {
            TClTreeItem* time = items->AddChild(day, W("D" + std::to_string(d) + "." + std::to_string(t)));
            time->SetImageIndex(1 + t % Kinds);
            made.push_back(time);
        }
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
