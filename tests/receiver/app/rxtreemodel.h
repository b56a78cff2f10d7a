// The items of a message tree kept in memory, in the order the receiver inserts them: the tests'
// stand-in for the window's tree control.
#pragma once

#include "receiver/app/rxlinks.h"

#include <algorithm>
#include <memory>
#include <vector>

// Keeps the tree as nested vectors that own their items, under a Root that GetParent reports as
// null. A handle is the item's own address, converted by Node and Of, so a null handle and a null
// item match. Only SetFocused and the four insertion calls accept null; the other calls that take
// a handle dereference it. The insertion calls choose a parent and an index and leave the linking
// to Place, while Clear destroys the items and so ends every handle given out before.
class TRxTreeModel : public TRxMessageTree {
public:
    struct TItem {
        WideString Text;
        int32_t ImageIndex = -1;
        TItem* Parent = nullptr;
        std::vector<std::unique_ptr<TItem>> Children;
    };

    TRxTreeNode GetFocused() override { return Node(Focused); }
    void SetFocused(TRxTreeNode Item) override { Focused = Of(Item); }
    void Clear() override {
        Root.Children.clear();
        // The focused item has just been destroyed with the others, so a pointer kept here would
        // dangle.
        Focused = nullptr;
    }
    int32_t GetRootCount() override { return int32_t(Root.Children.size()); }
    TRxTreeNode GetRootItem(int32_t Index) override { return Node(Root.Children.at(size_t(Index)).get()); }
    TRxTreeNode Add(TRxTreeNode Item, const WideString& Text) override;
    TRxTreeNode AddChild(TRxTreeNode Item, const WideString& Text) override;
    TRxTreeNode Insert(TRxTreeNode Item, const WideString& Text) override;
    TRxTreeNode InsertAfter(TRxTreeNode Item, const WideString& Text) override;
    WideString GetText(TRxTreeNode Item) override { return Of(Item)->Text; }
    int32_t GetCount(TRxTreeNode Item) override { return int32_t(Of(Item)->Children.size()); }
    TRxTreeNode GetItems(TRxTreeNode Item, int32_t Index) override {
        return Node(Of(Item)->Children.at(size_t(Index)).get());
    }
    TRxTreeNode GetParent(TRxTreeNode Item) override {
        TItem* parent = Of(Item)->Parent;
        return parent == &Root ? nullptr : Node(parent);
    }
    void SetImageIndex(TRxTreeNode Item, int32_t Index) override { Of(Item)->ImageIndex = Index; }
    int32_t GetImageIndex(TRxTreeNode Item) override { return Of(Item)->ImageIndex; }
    void AfterSelectionChange() override {}

    static TRxTreeNode Node(TItem* Item) { return reinterpret_cast<TRxTreeNode>(Item); }
    static TItem* Of(TRxTreeNode Node) { return reinterpret_cast<TItem*>(Node); }

    // The invisible root: its children are the root-level items.
    TItem Root;
    TItem* Focused = nullptr;

private:
    // Needs an item with a parent, so never Root. The search compares addresses, because several
    // items may carry the same text.
    static size_t IndexOf(TItem* Item) {
        const auto& v = Item->Parent->Children;
        return size_t(std::find_if(v.begin(), v.end(), [&](const auto& p) { return p.get() == Item; }) -
                      v.begin());
    }
    // The vector holds pointers, so when it grows or shifts only those move; the items stay where
    // they are and earlier handles remain valid.
    TRxTreeNode Place(TItem* Parent, size_t Index, const WideString& Text) {
        auto item = std::make_unique<TItem>();
        item->Text = Text;
        item->Parent = Parent;
        TItem* raw = item.get();
        Parent->Children.insert(Parent->Children.begin() + std::ptrdiff_t(Index), std::move(item));
        return Node(raw);
    }
};

inline TRxTreeNode TRxTreeModel::Add(TRxTreeNode Item, const WideString& Text) {
    TItem* parent = Item ? Of(Item)->Parent : &Root;
    return Place(parent, parent->Children.size(), Text);
}

inline TRxTreeNode TRxTreeModel::AddChild(TRxTreeNode Item, const WideString& Text) {
    TItem* parent = Item ? Of(Item) : &Root;
    return Place(parent, parent->Children.size(), Text);
}

inline TRxTreeNode TRxTreeModel::Insert(TRxTreeNode Item, const WideString& Text) {
    if (!Item) return Place(&Root, 0, Text);
    // The new item takes Item's index and pushes Item and its later siblings one place down.
    return Place(Of(Item)->Parent, IndexOf(Of(Item)), Text);
}

inline TRxTreeNode TRxTreeModel::InsertAfter(TRxTreeNode Item, const WideString& Text) {
    if (!Item) return Place(&Root, 0, Text);
    return Place(Of(Item)->Parent, IndexOf(Of(Item)) + 1, Text);
}
