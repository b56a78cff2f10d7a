// Structure changes of the tree item: attaching, moving, deleting, detaching and copying, each keeping
// the all-items list, focus, selection and the view in step.
#include "controls/tree/cltree_internal.h"
#include "controls/tree/cltree_items.h"

#include <algorithm>
#include <memory>
#include <vector>

using namespace Cltree;

namespace {

// The tree's messages are resource strings of the program, under these numbers.
[[maybe_unused]] const bool TreeStringsAdded = [] {
    Windows::SetResourceString(65522, SItemIndexOutOfBounds);
    Windows::SetResourceString(65523, SItemNotSpecified);
    Windows::SetResourceString(65524, SCantMoveToSubitem);
    return true;
}();

} // namespace

// ----- Links -----------------------------------------------------------------------------------------

void TClTreeItem::LinkChild(TClTreeItem* Child, int32_t Index) {
    if (!FChildren) FChildren = std::make_unique<TClList>();
    if (Index < 0)
        FChildren->Add(Child);
    else
        FChildren->Insert(Index, Child);
    Child->FParent = this;
    // Holds on the child's sub-tree now also lie below this item and its ancestors.
    if (Child->FHoldsBelow)
        for (TClTreeItem* p = this; p; p = p->FParent)
            p->FHoldsBelow += Child->FHoldsBelow;
}

void TClTreeItem::UnlinkChild(TClTreeItem* Child) {
    if (!FChildren || FChildren->GetCount() == 0) return;
    int32_t i = FChildren->IndexOfBack(FChildren->GetCount() - 1, Child);
    if (i < 0) return;
    FChildren->Delete(i);
    if (FChildren->GetCount() == 0) FChildren.reset();
    if (Child->FHoldsBelow)
        for (TClTreeItem* p = this; p; p = p->FParent)
            p->FHoldsBelow -= Child->FHoldsBelow;
}

void TClTreeItem::AttachChild(TClTreeItem* Child, int32_t Index) {
    int32_t count = GetCount();
    if (Index >= count) Index = -1;
    // The item that will precede Child in pre-order, found before Child joins the child list.
    TClTreeItem* pred = Index < 0    ? GetLastSubItem()
                        : Index == 0 ? this
                                     : this->Child(Index - 1)->GetLastSubItem();
    LinkChild(Child, Index);
    Child->FHiddenRoot = FHiddenRoot;
    Child->FOwnerItems = FOwnerItems;
    Child->FOwner = FOwner;
    if (IsAttached() && FOwnerItems)
        FOwnerItems->RegisterSubtree(Child, pred == FHiddenRoot ? nullptr : pred);
}

TClTreeItem* TClTreeItem::SiblingInTree(TClTreeItem* Child, int32_t Step) const {
    int32_t i = GetChildIndex(Child);
    if (i < 0) return nullptr;
    for (int32_t j = i + Step; j >= 0 && j < GetCount(); j += Step)
        if (this->Child(j)->InTree()) return this->Child(j);
    return nullptr;
}

// ----- Attaching -------------------------------------------------------------------------------------

int32_t TClTreeItem::AddChild(TClTreeItem* Child) {
    if (!Child || Child->IsAttached()) throw EClTreeError(SItemNotSpecified);
    AttachChild(Child, -1);
    if (!IsVirtualTree() && !Child->FStaticData) Child->NewStaticData();
    Changes({tchUpdatePending});
    return GetCount() - 1;
}

int32_t TClTreeItem::AddLastChild(TClTreeItem* Child) {
    // The all-items list is placed by the hierarchy, so appending after the last sub-item is what
    // AddChild does anyway; when this item's sub-tree ends the list it costs no search.
    return AddChild(Child);
}

int32_t TClTreeItem::InsertChild(int32_t Index, TClTreeItem* Child) {
    if (!Child || Child->IsAttached()) throw EClTreeError(SItemNotSpecified);
    if (Index < 0 || Index > GetCount()) throw EClTreeError(SItemIndexOutOfBounds);
    AttachChild(Child, Index);
    if (!IsVirtualTree() && !Child->FStaticData) Child->NewStaticData();
    Changes({tchUpdatePending});
    return Index;
}

void TClTreeItem::AddExistingChild(TClTreeItem* Child) {
    if (!Child) throw EClTreeError(SItemNotSpecified);
    if (Child->InTree()) return;
    // A child that is not in the child list yet is linked as the last one, so that the all-items list
    // never holds an item the hierarchy does not.
    if (GetChildIndex(Child) < 0) LinkChild(Child, -1);
    Child->FHiddenRoot = FHiddenRoot;
    Child->FOwnerItems = FOwnerItems;
    Child->FOwner = FOwner;
    if (!IsAttached() || !FOwnerItems) return;
    // Child follows the last registered item before it: the sub-tree of a registered earlier sibling,
    // or this item.
    TClTreeItem* pred = this;
    for (int32_t j = GetChildIndex(Child) - 1; j >= 0; --j)
        if (this->Child(j)->InTree()) {
            pred = this->Child(j)->GetLastSubItem();
            break;
        }
    FOwnerItems->RegisterSubtree(Child, pred == FHiddenRoot ? nullptr : pred);
    Changes({tchUpdatePending});
}

// ----- Moving ----------------------------------------------------------------------------------------

void TClTreeItem::MoveToIns(TClTreeItem* NewParent, int32_t Index) {
    if (NewParent == this) return;
    if (!NewParent) NewParent = FHiddenRoot;
    if (!NewParent || IsHiddenRoot()) return;
    if (!FParent || NewParent->FOwnerItems != FOwnerItems || NewParent->IsAttached() != IsAttached())
        throw EClTreeError(SItemNotSpecified);
    if (NewParent->IsInSubtreeOf(this)) throw EClTreeError(SCantMoveToSubitem);
    // Checked before anything changes: a bad index must not leave the item taken out of its parent.
    // Within the same parent any index past the end makes the item the last child.
    if (Index < 0 || (NewParent != FParent && Index > NewParent->GetCount()))
        throw EClTreeError(SItemIndexOutOfBounds);
    // An item that is being deleted stays where its deletion expects it.
    if (Flag(FlagDeleting) || NewParent->Flag(FlagDeleting)) return;

    TClTreeItemHold hold(this);
    TUpdateBracket bracket(Tree());
    TClTreeItems* items = FOwnerItems;
    bool track = InTree() && items && items->FListValid;
    int32_t first = -1, last = -1;
    if (track) {
        first = items->PositionOf(this);
        last = items->PositionOf(GetLastSubItem());
    }
    TClTreeItem* oldParent = FParent;
    int32_t oldIndex = oldParent->GetChildIndex(this);
    if (TClTreeItemsOwner* tree = Tree()) tree->RemoveFromVisibleList(this);
    oldParent->UnlinkChild(this);
    int32_t at = oldParent == NewParent && Index > oldIndex && Index >= NewParent->GetCount()
                     ? NewParent->GetCount()
                     : Index;
    TClTreeItem* pred = at == 0 ? NewParent : NewParent->Child(at - 1)->GetLastSubItem();
    NewParent->LinkChild(this, at);
    if (track) items->MoveBlock(this, first, last, pred == FHiddenRoot ? nullptr : pred);
    RequestSortOnChange(true);
    Changes({tchRecount, tchRebuildVisibleList, tchInvalidateClient, tchUpdatePending});
}

void TClTreeItem::MoveTo(TClTreeItem* NewParent) {
    if (NewParent == this) return;
    TClTreeItem* parent = NewParent ? NewParent : FHiddenRoot;
    if (!parent) return;
    MoveToIns(parent, parent->GetCount());
}

void TClTreeItem::MoveToItem(TClTreeItem* Item, TNodeAttachMode Mode) {
    switch (Mode) {
    case naAdd:
        if (!Item) throw EClTreeError(SItemNotSpecified);
        if (Item->FParent) MoveToIns(Item->FParent, Item->FParent->GetCount());
        break;
    case naAddFirst:
        MoveToIns(Item ? Item->FParent : FHiddenRoot, 0);
        break;
    case naAddChild:
        if (Item)
            MoveTo(Item);
        else if (FHiddenRoot)
            MoveToIns(FHiddenRoot, FHiddenRoot->GetCount());
        break;
    case naAddChildFirst:
        MoveToIns(Item ? Item : FHiddenRoot, 0);
        break;
    case naInsert:
        if (!Item) {
            MoveToIns(FHiddenRoot, 0);
        } else if (Item->FParent) {
            int32_t index = Item->GetIndex();
            if (FParent == Item->FParent && GetIndex() < index) --index;
            MoveToIns(Item->FParent, index);
        }
        break;
    }
}

void TClTreeItem::SetIndex(int32_t Index) {
    Change("SetIndex", [&] {
        int32_t current = GetIndex();
        if (Index == current) return;
        if (!FParent || Index < 0 || Index > FParent->GetCount() - 1)
            throw EClTreeError(SItemIndexOutOfBounds);
        MoveToIns(FParent, Index);
    });
}

void TClTreeItem::ExchangeItems(int32_t I, int32_t J) {
    if (!FChildren) throw EClTreeError(SItemIndexOutOfBounds);
    FChildren->Exchange(I, J);
    // The sub-trees changed places in pre-order as well.
    if (I != J && IsAttached() && FOwnerItems) FOwnerItems->InvalidateList();
}

// ----- Deleting --------------------------------------------------------------------------------------

void TClTreeItem::Delete() {
    if (FOwnerItems) FOwnerItems->DeleteItem(this);
}

void TClTreeItem::DeleteChild(TClTreeItem* Child) {
    if (!Child || Child->FParent != this) throw EClTreeError(SItemNotSpecified);
    DoDeleteChild(Child);
}

void TClTreeItem::ReleaseFromTree(TClTreeItem* Child) {
    TClTreeItemsOwner* tree = Tree();
    if (!tree) return;
    bool destroying = tree->IsDestroying() || (FOwnerItems && FOwnerItems->FDestroying);
    // Selection and focus move to a sibling that stays in the tree, else to this item.
    if (tree->GetSelected() == Child) {
        if (destroying) {
            tree->SetSelected(nullptr);
        } else {
            tree->SetSelected(SiblingInTree(Child, 1));
            if (!tree->GetSelected()) tree->SetSelected(SiblingInTree(Child, -1));
            if (!tree->GetSelected() && !IsHiddenRoot()) tree->SetSelected(this);
        }
    }
    Child->SetSelected(false);
    if (tree->GetFocused() == Child) {
        if (destroying) {
            tree->DoSetFocused(nullptr, true);
        } else {
            tree->DoSetFocused(SiblingInTree(Child, 1), true);
            if (!tree->GetFocused()) tree->DoSetFocused(SiblingInTree(Child, -1), true);
            if (!tree->GetFocused() && !IsHiddenRoot()) tree->DoSetFocused(this, true);
        }
    }
    if (!tree->GetUpdating() && tree->GetFilteredVisibility()) tree->UpdateDiffItems();
    tree->ForgetItem(Child);
    if (!destroying) tree->RemoveFromVisibleList(Child);
    tree->DoItemDelete(Child);
}

bool TClTreeItem::DoDeleteChild(TClTreeItem* Child) {
    // Some operation still works on Child or below it, or a sort is reordering the child lists (an
    // event handler asked for this deletion): it is carried out when that operation is done.
    if (DeletionPutOff(Child)) return false;
    TClTreeItemHold holdThis(this);
    {
        TClTreeItemHold holdChild(Child);
        Child->FFlags |= FlagDeleting;
        TScopeExit unflag([Child] { Child->FFlags &= ~FlagDeleting; });
        TUpdateBracket bracket(Tree());
        Child->Clear();
        ReleaseEmptied(Child);
        holdChild.Release();
        unflag.Dismiss();
        FreeEmptied(Child);
    }
    return true;
}

bool TClTreeItem::DeletionPutOff(TClTreeItem* Child) {
    if (Child->FHoldsBelow == 0 && !(FOwnerItems && FOwnerItems->FSortDepth > 0)) return false;
    if (FOwnerItems) FOwnerItems->Defer(Child);
    return true;
}

void TClTreeItem::ReleaseEmptied(TClTreeItem* Child) {
    if (Child->GetHidden()) Child->FFlags &= ~FlagHidden;
    if (Child->InTree()) ReleaseFromTree(Child);
    // Children that the handlers gave it meanwhile go with it.
    for (int32_t left = Child->GetCount(); left > 0;) {
        Child->Clear();
        int32_t now = Child->GetCount();
        if (now >= left) break;
        left = now;
    }
}

void TClTreeItem::FreeEmptied(TClTreeItem* Child) {
    UnlinkChild(Child);
    if (Child->InTree() && FOwnerItems) FOwnerItems->UnregisterItem(Child);
    Child->DisposeStaticData();
    delete Child;
    Changes({tchUpdatePending, tchInvalidateRows});
}

void TClTreeItem::Clear() {
    TClTreeItemHold hold(this);
    TClTreeItemsOwner* tree = Tree();
    auto focusedBefore = reinterpret_cast<uintptr_t>(tree ? tree->GetFocused() : nullptr);
    bool lowered = true;
    if (tree) {
        tree->ChangeClearingCount(1);
        lowered = false;
    }
    TScopeExit lower([&] {
        if (!lowered) try {
                tree->ChangeClearingCount(-1);
            } catch (...) {
            }
    });
    DeleteDescendants();
    if (tree && GetFullExpand()) tree->RequestChanges({tchRecount});
    if (!tree) return;
    lowered = true;
    int32_t clearing = tree->ChangeClearingCount(-1);
    if (clearing == 0 && reinterpret_cast<uintptr_t>(tree->GetFocused()) != focusedBefore)
        tree->DoItemFocused();
}

TClTreeItem* TClTreeItem::NextChildOfWalk(const TClTreeItem* Item, int32_t& Next) {
    // Handlers may have removed children meanwhile: the cursor is kept within the children left.
    if (Next < 0) return nullptr;
    const int32_t i = std::min(Next, Item->GetCount() - 1);
    Next = i - 1;
    return i >= 0 ? Item->Child(i) : nullptr;
}

void TClTreeItem::DeleteDescendants() {
    // Each child goes as DoDeleteChild would take it, the last child first at each level and a sub-tree
    // before its root, but the walk down is a stack of its own rather than a call per level, so that a
    // sub-tree of any depth goes. A pass over a level is repeated while it deleted something and
    // children are left (a handler may add some); a child whose deletion is put off is passed over.
    //
    // The item whose children are being deleted is held; the one hold moves down and up with the walk
    // (one step costs one count, where a hold of its own would count up every ancestor), so that every
    // item on the way down and the one being released stay held, as in DoDeleteChild.
    struct TLevel {
        TClTreeItem* Item;
        int32_t Next;
        bool Deleted;
        std::unique_ptr<TUpdateBracket> Bracket;
    };
    const bool holding = FOwnerItems != nullptr;
    std::vector<TLevel> path;
    path.push_back({this, GetCount() - 1, false, nullptr});
    // On an exception, every item on the way down is as it was: not being deleted, not held.
    TScopeExit unwind([&] {
        for (size_t k = path.size(); k-- > 1;) {
            path[k].Item->FFlags &= ~FlagDeleting;
            if (holding) --path[k].Item->FHoldsBelow;
        }
    });
    while (!path.empty()) {
        TLevel& level = path.back();
        TClTreeItem* item = level.Item;
        if (TClTreeItem* child = NextChildOfWalk(item, level.Next)) {
            if (item->DeletionPutOff(child)) continue;
            level.Deleted = true;
            child->FFlags |= FlagDeleting;
            if (holding) ++child->FHoldsBelow;
            path.push_back({child, child->GetCount() - 1, false, std::make_unique<TUpdateBracket>(Tree())});
            continue;
        }
        if (level.Deleted && item->GetHasChildren()) {
            level.Deleted = false;
            level.Next = item->GetCount() - 1;
            continue;
        }
        if (path.size() == 1) break;
        // Every child of the item is gone: the item itself goes.
        TClTreeItem* parent = path[path.size() - 2].Item;
        parent->ReleaseEmptied(item);
        if (holding) --item->FHoldsBelow;
        // The item's bracket closes once it is freed, as DoDeleteChild's does.
        std::unique_ptr<TUpdateBracket> bracket = std::move(level.Bracket);
        path.pop_back();
        parent->FreeEmptied(item);
    }
}

// ----- Detaching -------------------------------------------------------------------------------------

void TClTreeItem::RemoveChild(TClTreeItem* Child) {
    if (!Child || Child->FParent != this) return;
    // A registered sub-tree leaves the tree first, so that the all-items list never holds an item
    // that the hierarchy does not.
    if (Child->InTree()) RemoveSubChild(Child);
    if (TClTreeItemsOwner* tree = Tree()) tree->RemoveFromVisibleList(Child);
    UnlinkChild(Child);
}

void TClTreeItem::RemoveSubChild(TClTreeItem* Child) {
    if (!Child || Child->FParent != this || !Child->InTree()) return;
    DoRemoveSubChild(Child);
}

void TClTreeItem::DoRemoveSubChild(TClTreeItem* Child) {
    TClTreeItemHold holdThis(this);
    TClTreeItemHold holdChild(Child);
    TUpdateBracket bracket(Tree());
    Child->ClearSubChild();
    ReleaseSubChild(Child);
}

void TClTreeItem::ReleaseSubChild(TClTreeItem* Child) {
    if (Child->GetHidden()) Child->FFlags &= ~FlagHidden;
    ReleaseFromTree(Child);
    if (Child->InTree() && FOwnerItems) FOwnerItems->UnregisterItem(Child);
    Changes({tchUpdatePending, tchInvalidateRows});
}

void TClTreeItem::ClearSubChild() {
    TClTreeItemHold hold(this);
    UnregisterDescendants();
}

void TClTreeItem::UnregisterDescendants() {
    // Each registered child leaves as DoRemoveSubChild would take it out: the last child first at each
    // level, a sub-tree before its root, each item inside an update bracket of its own. The walk down is
    // a stack of its own rather than a call per level, so that a sub-tree of any depth goes. Children
    // that handlers delete meanwhile are passed over; a child that is no longer registered is left alone.
    //
    // The hold on this item moves down and up with the walk, as in DeleteDescendants: one count on the
    // item stepped into stands for a hold on it (its ancestors already count the hold), so that every
    // item on the way down and the one being released stay held.
    struct TLevel {
        TClTreeItem* Item;
        int32_t Next;
        std::unique_ptr<TUpdateBracket> Bracket;
    };
    const bool holding = FOwnerItems != nullptr;
    std::vector<TLevel> path;
    path.push_back({this, GetCount() - 1, nullptr});
    // On an exception, the hold goes back up to this item.
    TScopeExit unwind([&] {
        if (holding)
            for (size_t k = path.size(); k-- > 1;)
                MoveHoldUp(path[k].Item, path[k - 1].Item);
    });
    for (;;) {
        TLevel& level = path.back();
        TClTreeItem* item = level.Item;
        if (TClTreeItem* child = NextChildOfWalk(item, level.Next)) {
            if (!child->InTree()) continue;
            if (holding) ++child->FHoldsBelow;
            path.push_back({child, child->GetCount() - 1, std::make_unique<TUpdateBracket>(Tree())});
            continue;
        }
        if (path.size() == 1) break;
        // Every child of the item has left: the item itself leaves.
        TClTreeItem* parent = path[path.size() - 2].Item;
        parent->ReleaseSubChild(item);
        // Its bracket closes with its level, while it is still held, as DoRemoveSubChild's does.
        path.pop_back();
        if (holding) MoveHoldUp(item, parent);
    }
}

void TClTreeItem::MoveHoldUp(TClTreeItem* Item, TClTreeItem* Parent) {
    if (Item->FParent == Parent) {
        --Item->FHoldsBelow;
        return;
    }
    // A handler moved the item elsewhere: its new ancestors let go of the hold, and the ones on the walk
    // (which lost it when the item was unlinked) take it again.
    FOwnerItems->Unhold(Item);
    FOwnerItems->Hold(Parent);
}

// ----- Copying ---------------------------------------------------------------------------------------

void TClTreeItem::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TClTreeItem*>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    if (source == this) return;
    if (!source->IsInSubtreeOf(this) && !IsInSubtreeOf(source)) {
        AssignFrom(source);
        return;
    }
    // Source lies in this item's sub-tree (clearing would free it) or holds this item (the copy would
    // copy itself without end): copy from a detached snapshot taken first.
    TClTreeItem* snapshot = FOwnerItems ? FOwnerItems->CreateItem(FOwner) : new TClTreeItem(FOwner);
    TScopeExit freeSnapshot([snapshot] { TClTreeItems::FreeDetached(snapshot); });
    snapshot->FOwnerItems = FOwnerItems;
    snapshot->FHiddenRoot = FHiddenRoot;
    snapshot->NewStaticData();
    snapshot->Assign(source);
    AssignFrom(snapshot);
}

void TClTreeItem::AssignFrom(TClTreeItem* Source) {
    TClTreeItemHold holdThis(this);
    TClTreeItemHold holdSource(Source);
    TClTreeItemsOwner* tree = Tree();
    TUpdateBracket bracket(tree);
    if (FStaticData) {
        FStaticData->Text = Source->GetText();
        if (Source->FStaticData && Source->FStaticData->ColText)
            FStaticData->ColText->Assign(Source->FStaticData->ColText.get());
        FStaticData->Hint = Source->GetHint();
    }
    int32_t before = InTree() ? OwnHeightContribution() : 0;
    FData = Source->FData;
    FColor = Source->FColor;
    FBkColor = Source->FBkColor;
    FRowBkColor = Source->FRowBkColor;
    // A copy is neither focused nor selected.
    FState = static_cast<uint16_t>(Source->FState & ~((1u << StateFocused) | (1u << StateSelected)));
    // The painting flags, the deletion mark and the sorting mark describe this item's own life, not
    // its content.
    // IsHTML goes through its setter, which prepares the texts and keeps the own-height count.
    constexpr uint32_t own = FlagImageDrawn | FlagImage2Drawn | FlagDeleting | FlagSorting | FlagIsHTML;
    FFlags = (Source->FFlags & ~own) | (FFlags & own);
    FImageIndex = Source->FImageIndex;
    FStImageIndex = Source->FStImageIndex;
    FImageIndex2 = Source->FImageIndex2;
    FStImageIndex2 = Source->FStImageIndex2;
    FCheckBoxState = Source->FCheckBoxState;
    FCheckBoxType = Source->FCheckBoxType;
    FBorderStyle = Source->FBorderStyle;
    FIndentAdjust = Source->FIndentAdjust;
    FStrikedLineColor = Source->FStrikedLineColor;
    FHeightWord = Source->FHeightWord;
    FOverlayIndex = Source->FOverlayIndex;
    FOverlayIndex2 = Source->FOverlayIndex2;
    FUserPointer = Source->FUserPointer;
    FDataInterface = Source->FDataInterface;
    FTag = Source->FTag;
    if (InTree() && tree) {
        int32_t after = OwnHeightContribution();
        if (after != before) tree->AdjustOwnHeightCount(after - before);
    }
    SetIsHTML(Source->GetIsHTML());
    if (FStaticData && Source->FStaticData) {
        if (FStaticData->MainStyle && Source->FStaticData->MainStyle)
            FStaticData->MainStyle->Assign(Source->FStaticData->MainStyle.get());
        FStaticData->Styles.reset();
        for (int32_t i = 0; i < Source->GetStylesCount(); ++i)
            if (TClCellStyle* style = AddStyle()) style->Assign(Source->GetStyles(i));
    }
    Clear();
    bool virtualTree = IsVirtualTree();
    for (int32_t i = 0; i < Source->GetCount(); ++i) {
        TClTreeItem* made = FOwnerItems ? FOwnerItems->CreateItem(FOwner) : new TClTreeItem(FOwner);
        made->FOwnerItems = FOwnerItems;
        if (!virtualTree) made->NewStaticData();
        AttachChild(made, -1);
        made->Assign(Source->Child(i));
    }
    if ((tree = Tree()))
        tree->RequestChanges({tchUpdatePending, tchRecount, tchRebuildVisibleList, tchInvalidateClient});
}
