// The tree item: construction, navigation, states, selection, expanding and collapsing and visibility.
#include "controls/tree/cltree_internal.h"
#include "controls/tree/cltree_items.h"

#include <algorithm>

using namespace Cltree;

// Only the owner is stored here. FOwnerItems, FParent and FHiddenRoot stay nil until the item is
// put into a collection, so until then Tree() gives nil even though the item has an owner.
TClTreeItem::TClTreeItem(TClTreeItemsOwner* Owner) : FOwner(Owner) {}

// Takes a selected item off the tree's selection list first, since the list holds plain pointers
// and would otherwise keep one to freed memory. The collection is told last, after the children
// list and the prepared HTML data have gone.
TClTreeItem::~TClTreeItem() {
    try {
        if (TClTreeItemsOwner* tree = Tree())
            if (GetSelected() && tree->GetMultiSelect())
                if (TClList* list = tree->GetSelectionList()) list->Remove(this);
    } catch (...) {
        // A failing selection list must not stop the item from going.
    }
    FChildren.reset();
    FDataInterface.reset();
    // IsHTML goes without touching the tree's count of own-height items: the item has left the tree.
    FFlags &= ~FlagIsHTML;
    FreeMainHTMLData();
    FreeHTMLArray();
    if (FOwnerItems) FOwnerItems->ItemDestroyed(this);
}

// The way to the tree leads through the collection, not through FOwner: an item that belongs to no
// collection has no tree. The result can change whenever a handler runs, so callers ask again
// after such calls instead of keeping the old pointer.
TClTreeItemsOwner* TClTreeItem::Tree() const {
    return FOwnerItems ? FOwnerItems->Tree() : nullptr;
}

bool TClTreeItem::IsVirtualTree() const {
    TClTreeItemsOwner* tree = Tree();
    return tree && tree->GetVirtualityLevel() != vlNone;
}

void TClTreeItem::Changes(TClTreeChanges Value) const {
    if (TClTreeItemsOwner* tree = Tree()) tree->RequestChanges(Value);
}

// The width of a single row counts for the horizontal range only when the tree shows no columns,
// and only when no collapsed ancestor keeps the row out of sight.
void TClTreeItem::StaleHRangeIfShown() const {
    TClTreeItemsOwner* tree = Tree();
    if (tree && !tree->GetShowColumns() && GetFullExpand()) tree->RequestChanges({tchStaleHRange});
}

void TClTreeItem::RequestSortOnChange(bool SkipWhileSorting) {
    TClTreeItemsOwner* tree = Tree();
    if (!tree) return;
    TSortModes mode = tree->GetSortMode();
    // Only the two sort modes that keep the tree sorted as items come in react to a change; in the
    // others the order stays until a sort is asked for.
    if (mode != smAdd && mode != smAddClick) return;
    if (SkipWhileSorting && tree->IsSorting()) return;
    // A sort by some other column does not depend on this change. The main column may be given by
    // its own number or as -1, so both are accepted.
    int32_t section = tree->GetSortSection();
    if (section != tree->GetMainTreeColumn() && section != -1) return;
    // A new text while the tree runs its end-of-bracket work (when brackets do not count) sorts the
    // item's siblings at once; otherwise the whole tree is sorted when the bracket closes.
    if (!SkipWhileSorting && !tree->GetUpdating() && !tree->IsSorting() && FParent)
        tree->SortChildren(FParent);
    else
        tree->RequestChanges({tchSortPending});
}

// ----- Navigation ------------------------------------------------------------------------------------

int32_t TClTreeItem::GetLevel() const {
    // Starting at -1 makes up for the hidden root, which is counted as a parent: an item directly
    // under it has level 0, its child level 1. The hidden root itself, or a detached item without
    // a parent, gives -1.
    int32_t level = -1;
    for (const TClTreeItem* p = FParent; p; p = p->FParent)
        ++level;
    return level;
}

// Climbs to the first-level item of this branch, which is the item itself when it is already on
// the first level. In a detached branch, where no hidden root is met, the climb ends at the
// topmost item.
TClTreeItem* TClTreeItem::GetAncestor() const {
    if (IsHiddenRoot()) return nullptr;
    const TClTreeItem* p = this;
    while (p->FParent && p->FParent != FHiddenRoot)
        p = p->FParent;
    return const_cast<TClTreeItem*>(p);
}

// The walk starts at this item, so an item counts as being under itself; callers that mean strict
// descendants test for equality as well. The hidden root ends the walk before it is compared, so
// asking about it gives false.
bool TClTreeItem::IsUnder(const TClTreeItem* Item) const {
    if (!Item) return false;
    for (const TClTreeItem* p = this; p && p != FHiddenRoot; p = p->FParent)
        if (p == Item) return true;
    return false;
}

// Unlike IsUnder, the walk goes on through the hidden root, so every item linked below it is in
// its sub-tree. A nil Item matches nothing, because the loop ends before p becomes nil.
bool TClTreeItem::IsInSubtreeOf(const TClTreeItem* Item) const {
    for (const TClTreeItem* p = this; p; p = p->FParent)
        if (p == Item) return true;
    return false;
}

// Item may lie at any depth below this item; the index returned is its place among its own
// siblings.
int32_t TClTreeItem::IndexOf(const TClTreeItem* Item) const {
    return Item && Item->IsUnder(this) ? Item->GetIndex() : -1;
}

TClTreeItem* TClTreeItem::GetItems(int32_t Index) const {
    return FChildren ? static_cast<TClTreeItem*>(FChildren->Get(Index)) : nullptr;
}

TClTreeItem* TClTreeItem::GetChildByIndex(int32_t Index) const {
    // The range is checked here because Child uses the list's FastGet and needs a valid index and
    // an existing list.
    if (!FChildren || Index < 0 || Index >= FChildren->GetCount()) throw EClTreeError(SItemIndexOutOfBounds);
    return Child(Index);
}

int32_t TClTreeItem::GetChildIndex(const TClTreeItem* Child) const {
    return FChildren ? FChildren->IndexOf(const_cast<TClTreeItem*>(Child)) : -1;
}

int32_t TClTreeItem::GetIndex() const {
    return FParent ? FParent->GetChildIndex(this) : -1;
}

// Counts the descendants of all levels, not just the children; GetCount gives those.
int32_t TClTreeItem::GetChildrenCount() const {
    if (FOwnerItems && FOwnerItems->FRoot == this) return FOwnerItems->FItemCount;
    if (InTree() && FOwnerItems) {
        // The list holds a sub-tree in pre-order without gaps, so the count is the distance to its
        // last item: with this item at 4 and its last descendant at 9 there are 5. Without
        // children GetLastSubItem is the item itself and the result is 0. The list must be brought
        // up to date first, because the positions are read from it.
        FOwnerItems->EnsureList();
        return FOwnerItems->PositionOf(GetLastSubItem()) - FOwnerItems->PositionOf(this);
    }
    // A detached sub-tree is counted by walking it.
    int32_t count = 0;
    // An explicit stack replaces recursion, so a deeply nested branch does not use up the call
    // stack. The item itself is pushed but not counted.
    std::vector<const TClTreeItem*> stack{this};
    while (!stack.empty()) {
        const TClTreeItem* item = stack.back();
        stack.pop_back();
        for (int32_t i = 0; i < item->GetCount(); ++i) {
            ++count;
            stack.push_back(item->Child(i));
        }
    }
    return count;
}

TClTreeItem* TClTreeItem::GetFirstChild() const {
    return GetCount() > 0 ? Child(0) : nullptr;
}

TClTreeItem* TClTreeItem::GetLastChild() const {
    return GetCount() > 0 ? Child(GetCount() - 1) : nullptr;
}

// The sibling methods use FParent and not GetParent(), which hides the hidden root: first-level
// items therefore have siblings too. Only an item without any parent gets nil.
TClTreeItem* TClTreeItem::GetFirstSibling() const {
    return FParent ? FParent->GetFirstChild() : nullptr;
}

TClTreeItem* TClTreeItem::GetLastSibling() const {
    return FParent ? FParent->GetLastChild() : nullptr;
}

TClTreeItem* TClTreeItem::GetNextSibling() const {
    return FParent ? FParent->GetNextChild(this) : nullptr;
}

TClTreeItem* TClTreeItem::GetPrevSibling() const {
    return FParent ? FParent->GetPrevChild(this) : nullptr;
}

TClTreeItem* TClTreeItem::GetNextChild(const TClTreeItem* Child) const {
    int32_t i = GetChildIndex(Child);
    // The test for i >= 0 matters: for an item that is not a child the index is -1, and i + 1
    // would then pick the first child.
    return i >= 0 && i + 1 < GetCount() ? this->Child(i + 1) : nullptr;
}

TClTreeItem* TClTreeItem::GetPrevChild(const TClTreeItem* Child) const {
    int32_t i = GetChildIndex(Child);
    return i > 0 ? this->Child(i - 1) : nullptr;
}

// Follows the last child down to the end, which gives the last item of the sub-tree in pre-order,
// or this item when it has no children. GetChildrenCount relies on both.
TClTreeItem* TClTreeItem::GetLastSubItem() const {
    const TClTreeItem* p = this;
    while (p->GetCount() > 0)
        p = p->Child(p->GetCount() - 1);
    return const_cast<TClTreeItem*>(p);
}

// The next item in pre-order whether it can be seen or not. The hidden root is not in the list, so
// it is answered separately with the first item; an unregistered item has no next one.
TClTreeItem* TClTreeItem::GetNext() const {
    if (!FOwnerItems) return nullptr;
    if (FOwnerItems->FRoot == this) return FOwnerItems->GetItem(0);
    if (!InTree()) return nullptr;
    return FOwnerItems->GetItem(FOwnerItems->GetAbsIndex(this) + 1);
}

TClTreeItem* TClTreeItem::GetPrev() const {
    if (!FOwnerItems || !InTree()) return nullptr;
    int32_t i = FOwnerItems->GetAbsIndex(this);
    return i > 0 ? FOwnerItems->GetItem(i - 1) : nullptr;
}

// Walks the all-items list forward. A row that cannot be shown is not stepped over singly: the
// search goes on behind the whole sub-tree of the item that blocks it. With a collapsed item at 3
// and its descendants at 4 to 8, the search from 3 looks at 4 and goes straight to 9.
TClTreeItem* TClTreeItem::GetNextVisible() const {
    TClTreeItems* items = FOwnerItems;
    if (!items || !IsAttached()) return nullptr;
    TClTreeItemsOwner* tree = Tree();
    bool filtered = tree && tree->GetFilteredVisibility();
    // The hidden root has no position of its own, so the search from it begins with the first item
    // of the list.
    int32_t pos = InTree() ? items->GetAbsIndex(this) + 1 : 0;
    const TClList& list = items->GetAllItems();
    while (pos < list.GetCount()) {
        auto* item = static_cast<TClTreeItem*>(list.FastGet(pos));
        TClTreeItem* blocker = items->Blocker(item, true, filtered);
        if (!blocker) return item;
        pos = items->AfterSubtree(blocker);
    }
    return nullptr;
}

// The mirror of GetNextVisible. Coming from 9 with a collapsed item at 3 above 4 to 8, position 8
// is blocked and the search moves to 3, which is then tested itself. Were the item at 3 hidden by
// the filter, it would go on at 2.
TClTreeItem* TClTreeItem::GetPrevVisible() const {
    TClTreeItems* items = FOwnerItems;
    if (!items || !InTree()) return nullptr;
    TClTreeItemsOwner* tree = Tree();
    bool filtered = tree && tree->GetFilteredVisibility();
    int32_t pos = items->GetAbsIndex(this) - 1;
    const TClList& list = items->GetAllItems();
    while (pos >= 0) {
        auto* item = static_cast<TClTreeItem*>(list.FastGet(pos));
        TClTreeItem* blocker = items->Blocker(item, true, filtered);
        if (!blocker) return item;
        // A collapsed ancestor is itself the next candidate; a hidden one is passed over.
        pos = items->PositionOf(blocker) - (filtered && blocker->GetHidden() ? 1 : 0);
    }
    return nullptr;
}

// The Hidden flags count only while the tree filters by them; otherwise the first child is the
// answer whatever its flag says.
TClTreeItem* TClTreeItem::GetFirstVisibleChild() const {
    TClTreeItemsOwner* tree = Tree();
    if (!tree || !tree->GetFilteredVisibility()) return GetFirstChild();
    for (int32_t i = 0; i < GetCount(); ++i)
        if (!Child(i)->GetHidden()) return Child(i);
    return nullptr;
}

// Looks at the children's Hidden flags alone: whether this item is expanded makes no difference.
bool TClTreeItem::GetHasVisibleChildren() const {
    if (!FChildren) return false;
    TClTreeItemsOwner* tree = Tree();
    if (!tree || !tree->GetFilteredVisibility()) return GetCount() > 0;
    for (int32_t i = 0; i < GetCount(); ++i)
        if (!Child(i)->GetHidden()) return true;
    return false;
}

// Asks the ancestors only. The item's own expanded state does not matter, nor does that of the
// hidden root, so a first-level item always gives true.
bool TClTreeItem::GetFullExpand() const {
    for (const TClTreeItem* p = FParent; p && p != FHiddenRoot; p = p->FParent)
        if (!p->IsExpanded()) return false;
    return true;
}

// Visible means that no collapsed ancestor and, while the tree filters, no Hidden flag on the item
// or above it keeps the row away. It says nothing about whether the row is scrolled into view;
// DisplayRect asks the tree for that.
bool TClTreeItem::IsVisible() const {
    TClTreeItemsOwner* tree = Tree();
    if (!tree || !tree->GetFilteredVisibility()) return GetFullExpand();
    if (IsHiddenRoot()) return true;
    if (!GetFullExpand()) return false;
    for (const TClTreeItem* p = this; p && p != FHiddenRoot; p = p->FParent)
        if (p->GetHidden()) return false;
    return true;
}

// Reads the Hidden flags of the whole chain, whether or not the tree filters and whether or not
// the ancestors are expanded.
bool TClTreeItem::GetFullyVisible() const {
    for (const TClTreeItem* p = this; p; p = p->FParent)
        if (p->GetHidden()) return false;
    return true;
}

int32_t TClTreeItem::GetVisIndex() const {
    return FOwnerItems ? FOwnerItems->GetVisIndex(this) : -1;
}

int32_t TClTreeItem::GetAbsIndex() const {
    return FOwnerItems ? FOwnerItems->GetAbsIndex(this) : -1;
}

bool TClTreeItem::GetDropTarget() const {
    TClTreeItemsOwner* tree = Tree();
    return tree && tree->GetDropTarget() == this;
}

// Joins the texts from the first level down to this item. For B under A with the separator "/",
// AddRoot gives "/A/B", and without it the result is "A/B": AddRoot decides on the leading
// separator, not on whether A appears.
WideString TClTreeItem::GetFullNameEx(const WideString& Separator, bool AddRoot) const {
    std::vector<const TClTreeItem*> chain;
    for (const TClTreeItem* p = this; p && p != FHiddenRoot; p = p->FParent)
        chain.push_back(p);
    // A separator made of the single character 0 means none at all: the texts are joined directly,
    // "AB" in the example.
    bool noSeparator = Separator.size() == 1 && Separator[0] == 0;
    WideString result;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!noSeparator && (AddRoot || it != chain.rbegin())) result += Separator;
        result += (*it)->GetText();
    }
    return result;
}

WideString TClTreeItem::GetFullName(const WideString& Separator) const {
    return GetFullNameEx(Separator, true);
}

// On the first level the flag takes effect only when the tree shows buttons there; deeper down it
// always does. This getter can therefore give false while the flag is set.
bool TClTreeItem::GetSuppressButtons() const {
    if (!Flag(FlagSuppressButtons)) return false;
    if (GetLevel() > 0) return true;
    TClTreeItemsOwner* tree = Tree();
    return !tree || tree->GetShowRootButtons();
}

// The stored flag is overruled for a multiline item while the tree adjusts multiline heights.
// Without a tree, adjusting is taken to be on.
bool TClTreeItem::GetOwnerHeight() const {
    TClTreeItemsOwner* tree = Tree();
    bool adjust = !tree || tree->GetAdjustMultilineHeight();
    return Flag(FlagOwnerHeight) && !(GetMultiline() && adjust);
}

// A sum of up to three reasons, not a yes or no: an item with the owner-height flag cleared,
// multiline under an adjusting tree and with HTML text adds 1 + 1 + 1 = 3. The flag is read raw
// here, as GetOwnerHeight already mixes in the multiline rule. Code that changes one of these
// inputs must correct the tree's count by the difference.
int32_t TClTreeItem::OwnHeightContribution() const {
    TClTreeItemsOwner* tree = Tree();
    bool adjust = !tree || tree->GetAdjustMultilineHeight();
    return (Flag(FlagOwnerHeight) ? 0 : 1) + (GetMultiline() && adjust ? 1 : 0) + (GetIsHTML() ? 1 : 0);
}

// ----- States ----------------------------------------------------------------------------------------

bool TClTreeItem::GetState(int32_t Index) const {
    // The state word has 16 bits; an index outside it reads as false, and SetStateBit ignores it.
    if (Index < 0 || Index > 15) return false;
    return (FState >> Index) & 1u;
}

void TClTreeItem::SetStateBit(int32_t Index, bool Value) {
    if (Index < 0 || Index > 15) return;
    auto bit = static_cast<uint16_t>(1u << Index);
    FState = static_cast<uint16_t>(Value ? FState | bit : FState & ~bit);
}

void TClTreeItem::SetFocusedState(bool Value) {
    if (GetState(StateFocused) == Value) return;
    Change("SetFocusedState", [&] { SetStateBit(StateFocused, Value); });
}

void TClTreeItem::SetSelectedState(bool Value) {
    // Being selected is recorded twice, in the state word and in bit 2u of the selection word that
    // GetSelected reads. Both must already agree with Value before the call may be skipped.
    if (GetState(StateSelected) == Value && GetSelected() == Value) return;
    Change("SetSelectedState", [&] {
        SetStateBit(StateSelected, Value);
        FSelectionWord = Value ? FSelectionWord | 2u : FSelectionWord & ~2u;
    });
}

// Only the focus, cut and font style states can be set here. Any other index, selected and
// expanded included, changes nothing; those two have setters of their own with their events and
// list upkeep.
void TClTreeItem::SetState(int32_t Index, bool Value) {
    Change("SetState", [&] {
        // The handlers called below may ask to delete this item; the hold puts that off until the
        // method has finished with its fields.
        TClTreeItemHold hold(this);
        uint16_t old = FState;
        TClTreeItemsOwner* tree = Tree();
        switch (Index) {
        case StateFocused:
            // Focus belongs to the tree, so the request goes there and the state bit is not
            // written here. Clearing it is passed on only when this item has the focus, so that
            // another item does not lose it.
            if (tree) {
                if (Value)
                    tree->SetFocused(this);
                else if (tree->GetFocused() == this)
                    tree->SetFocused(nullptr);
            }
            break;
        case StateCut:
        case StateUnderlined:
        case StateBold:
        case StateItalic:
        case StateStrikedOut:
            SetStateBit(Index, Value);
            break;
        default:
            return;
        }
        // Nothing is reported or repainted when the word stayed the same, which includes a focus
        // request that left this item's state as it was.
        if (FState == old) return;
        // Asked for again, since the focus change may have run handlers that took the item out of
        // its tree.
        tree = Tree();
        if ((Index == StateBold || Index == StateItalic) && tree && !tree->GetShowColumns() &&
            GetFullExpand()) {
            // Bold and italic change the text's width.
            if (!tree->GetUpdating())
                tree->DefineHRange();
            else
                tree->RequestChanges({tchStaleHRange});
        }
        if ((tree = Tree())) tree->DoItemChange(this, icmState);
        UpdateItem();
    });
}

void TClTreeItem::SetSelected(bool Value) {
    Change("SetSelected", [&] {
        TClTreeItemsOwner* tree = Tree();
        // Without multiple selection, or when nothing changes, the call only repaints the row.
        if (!tree || !tree->GetMultiSelect() || Value == GetSelected()) {
            UpdateItem();
            return;
        }
        TClTreeItemHold hold(this);
        TClList* list = tree->GetSelectionList();
        if (Value) {
            // The first item on the selection list sets the level for the others: with a level 1
            // item selected first, a level 2 item is refused silently.
            if (tree->GetKeepSelectionWithinLevel() && list && list->GetCount() > 0) {
                auto* first = static_cast<TClTreeItem*>(list->First());
                if (first != this && first->GetLevel() != GetLevel()) return;
            }
            // The state bit, the selection word and the list change together, and before the event
            // below, so that a handler finds them in agreement.
            tree->RequestChanges({tchSelectionChanged});
            SetStateBit(StateSelected, true);
            FSelectionWord |= 2u;
            if (list) list->Add(this);
        } else {
            tree->RequestChanges({tchSelectionChanged});
            SetStateBit(StateSelected, false);
            FSelectionWord &= ~2u;
            if (list) list->Remove(this);
            tree->ForgetSelected(this);
        }
        tree->TriggerItemSelectedChangeEvent(this);
        UpdateItem();
    });
}

// ----- Expanding and collapsing ----------------------------------------------------------------------

void TClTreeItem::Expand(bool Recursive) {
    TClTreeItemHold hold(this);
    if (!IsHiddenRoot())
        if (TClTreeItemsOwner* tree = Tree()) {
            bool canProcess = true;
            tree->DoItemExpanding(this, canProcess);
            if (!canProcess) return;
        }
    {
        // The bracket is closed before DoItemExpand is raised, so when it is the outermost one the
        // rows are already rebuilt as the handler runs.
        TUpdateBracket bracket(Tree());
        Changes({tchRecount, tchInvalidateRows});
        SetStateBit(StateExpanded, true);
        // Each child goes through its own events and may refuse for its own branch. The count is
        // read anew on every pass, because those handlers may add or remove children.
        if (Recursive)
            for (int32_t i = 0; i < GetCount(); ++i)
                Child(i)->Expand(true);
        StaleHRangeIfShown();
        Changes({tchRebuildVisibleList, tchUpdatePending});
    }
    if (!IsHiddenRoot())
        if (TClTreeItemsOwner* tree = Tree()) tree->DoItemExpand(this);
}

void TClTreeItem::Collapse(bool Recursive) {
    TClTreeItemHold hold(this);
    if (!IsHiddenRoot())
        if (TClTreeItemsOwner* tree = Tree()) {
            bool canProcess = true;
            tree->DoItemCollapsing(this, canProcess);
            if (!canProcess) return;
        }
    {
        TUpdateBracket bracket(Tree());
        Changes({tchInvalidateRows, tchRecount});
        SetStateBit(StateExpanded, false);
        if (TClTreeItemsOwner* tree = Tree()) {
            TClTreeItem* focused = tree->GetFocused();
            // IsUnder accepts the item itself, hence the separate test: focus moves only when it
            // would otherwise stay on a row that is about to disappear.
            if (focused && focused != this && focused->IsUnder(this) && tree->GetMoveFocusOnCollapse()) {
                TClTreeItemHold holdFocused(focused);
                // With a single selected item the old focused one is deselected after the focus
                // has moved. With a larger selection, only the focus moves and the others are left
                // as they are.
                if (tree->GetSelCount() == 1) {
                    // Focusing this item must not expand it again.
                    bool autoExpand = tree->GetAutoExpand();
                    tree->SetAutoExpand(false);
                    {
                        // Restored at the end of the scope even when SetFocused raises, so the
                        // tree does not lose its AutoExpand setting.
                        TScopeExit restore([tree, autoExpand] { tree->SetAutoExpand(autoExpand); });
                        tree->SetFocused(this);
                    }
                    focused->SetSelected(false);
                } else {
                    tree->SetFocused(this);
                }
            }
        }
        if (Recursive)
            for (int32_t i = 0; i < GetCount(); ++i)
                Child(i)->Collapse(true);
        TClTreeItemsOwner* tree = Tree();
        // Runs over the list from this item on. As the sub-tree lies there without gaps, the first
        // item not under this one ends the walk.
        if (tree && tree->GetDeselectChildrenOnCollapse() && FOwnerItems)
            FOwnerItems->IterateFrom(
                false, true,
                [this](TClTreeItem* Item, int32_t, bool& ContinueIterate, void*, TClTreeItemsOwner*) {
                    if (Item == this) return;
                    if (!Item->IsUnder(this)) {
                        ContinueIterate = false;
                        return;
                    }
                    Item->SetSelected(false);
                },
                nullptr, this);
        StaleHRangeIfShown();
        Changes({tchRebuildVisibleList, tchInvalidateClient, tchUpdatePending});
    }
    if (!IsHiddenRoot())
        if (TClTreeItemsOwner* tree = Tree()) tree->DoItemCollapse(this);
}

// Opens a bracket around the call, so the one inside Expand or Collapse is nested: the after event
// is raised while this bracket is still open, before the tree's deferred work. The hold is made
// first and so ends after the bracket has closed.
void TClTreeItem::SetExpanded(bool Value) {
    if (Value == IsExpanded()) return;
    Change("SetExpanded", [&] {
        TClTreeItemHold hold(this);
        TUpdateBracket bracket(Tree());
        if (Value)
            Expand(false);
        else
            Collapse(false);
    });
}

void TClTreeItem::MakeFullyExpanded(bool Value) {
    // Passing false does nothing; the ancestors are not collapsed.
    if (!Value) return;
    // Each ancestor is held on its own: a handler may move this item while they are expanded.
    std::vector<std::unique_ptr<TClTreeItemHold>> holds;
    std::vector<TClTreeItem*> chain;
    for (TClTreeItem* p = FParent; p; p = p->FParent) {
        chain.push_back(p);
        holds.push_back(std::make_unique<TClTreeItemHold>(p));
    }
    TClTreeItemHold hold(this);
    {
        // One bracket around all the ancestors makes the tree do its deferred work once instead of
        // once for each. The chain was collected beforehand, so it stays the same even if a
        // handler moves an item. An ancestor whose event refuses stays collapsed, while the others
        // are still expanded.
        TUpdateBracket bracket(Tree());
        for (TClTreeItem* p : chain)
            p->Expand(false);
        Changes({tchRebuildVisibleList, tchRecount, tchInvalidateRows, tchUpdatePending});
    }
    // Released explicitly: a put-off deletion may run (and raise) at the end of the outermost hold,
    // which must not happen inside a destructor.
    hold.Release();
    for (auto it = holds.rbegin(); it != holds.rend(); ++it)
        (*it)->Release();
}

// ----- Visibility ------------------------------------------------------------------------------------

void TClTreeItem::SetHidden(bool Value) {
    if (Value == GetHidden()) return;
    Change("SetHidden", [&] {
        TClTreeItemHold hold(this);
        FFlags = Value ? FFlags | FlagHidden : FFlags & ~FlagHidden;
        TClTreeItemsOwner* tree = Tree();
        if (!tree) return;
        // Without filtering, the flag is just stored for later: the rows shown stay the same and
        // need no rebuild.
        if (tree->GetFilteredVisibility()) {
            TUpdateBracket bracket(tree);
            tree->RequestChanges({tchRecount, tchRebuildVisibleList, tchInvalidateClient, tchInvalidateRows,
                                  tchUpdatePending});
        }
        // Closing the bracket may have run handlers, so the tree is asked for again before the
        // main column is sized.
        if (!(tree = Tree())) return;
        if (!tree->GetShowColumns() || tree->GetUpdating())
            tree->RequestChanges({tchAutoSizePending});
        else
            tree->AutoSizeColumn(tree->GetMainTreeColumn());
    });
}

void TClTreeItem::SetFullyVisible(bool Value) {
    if (!Value || Value == GetFullyVisible() || !GetParent()) return;
    Change("SetFullyVisible", [&] {
        TClTreeItemHold hold(this);
        GetParent()->SetFullyVisible(true);
        SetHidden(false);
    });
}

void TClTreeItem::MakeVisible() {
    if (TClTreeItemsOwner* tree = Tree()) tree->EnsureVisible(this);
}

void TClTreeItem::EditText() {
    if (TClTreeItemsOwner* tree = Tree()) tree->EditItem(this, -1);
}

// The item is not passed on: the tree is told to end its edit, whichever item this is called on.
void TClTreeItem::EndEdit(bool Cancel) {
    if (TClTreeItemsOwner* tree = Tree()) tree->EndEditItem(Cancel);
}

TRect TClTreeItem::DisplayRect(bool TextOnly) const {
    TClTreeItemsOwner* tree = Tree();
    auto* self = const_cast<TClTreeItem*>(this);
    // A row outside the view has no place on screen and gives an empty rectangle.
    if (!tree || !tree->IsInView(self)) return {};
    TRect r = tree->GetItemRect(self);
    // Only the sides are narrowed to the text as it was last laid out; top and bottom stay those
    // of the whole row.
    if (TextOnly) {
        r.Left = FTextRect.Left;
        r.Right = FTextRect.Right;
    }
    return r;
}

// Index 0 and any value other than 1 to 3 give the left side.
int32_t TClTreeItem::GetTextDim(int32_t Index) const {
    switch (Index) {
    case 1:
        return FTextRect.Top;
    case 2:
        return FTextRect.Right;
    case 3:
        return FTextRect.Bottom;
    default:
        return FTextRect.Left;
    }
}
