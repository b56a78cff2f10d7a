/*
 * Each of the four insertion calls works out a parent and an index, and Place does the linking and
 * returns the new item's handle. A null handle stands for the root level: Add and AddChild then
 * append there, while Insert and InsertAfter put the item first.
 */
#include "tests/receiver/app/rxtreemodel.h"

#include <algorithm>

size_t TRxTreeModel::IndexOf(TItem* Item) {
    const auto& v = Item->Parent->Children;
    return size_t(std::find_if(v.begin(), v.end(), [&](const auto& p) { return p.get() == Item; }) -
                  v.begin());
}

TRxTreeNode TRxTreeModel::Place(TItem* Parent, size_t Index, const WideString& Text) {
    auto item = std::make_unique<TItem>();
    item->Text = Text;
    item->Parent = Parent;
    TItem* raw = item.get();
    // An index equal to the child count appends, so InsertAfter on the last of three items passes
    // 3 and needs no case of its own.
    Parent->Children.insert(Parent->Children.begin() + std::ptrdiff_t(Index), std::move(item));
    return Node(raw);
}

TRxTreeNode TRxTreeModel::Add(TRxTreeNode Item, const WideString& Text) {
    TItem* parent = Item ? Of(Item)->Parent : &Root;
    return Place(parent, parent->Children.size(), Text);
}

TRxTreeNode TRxTreeModel::AddChild(TRxTreeNode Item, const WideString& Text) {
    TItem* parent = Item ? Of(Item) : &Root;
    return Place(parent, parent->Children.size(), Text);
}

TRxTreeNode TRxTreeModel::Insert(TRxTreeNode Item, const WideString& Text) {
    if (!Item) return Place(&Root, 0, Text);
    return Place(Of(Item)->Parent, IndexOf(Of(Item)), Text);
}

TRxTreeNode TRxTreeModel::InsertAfter(TRxTreeNode Item, const WideString& Text) {
    if (!Item) return Place(&Root, 0, Text);
    return Place(Of(Item)->Parent, IndexOf(Of(Item)) + 1, Text);
}
