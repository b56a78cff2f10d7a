// Walks, searches and visible indexes of the item collection. They run over the all-items list and
// jump over whole sub-trees that are collapsed or hidden, so no walk visits an item it skips.
#include "controls/foundation/clstrutils.h"
#include "controls/tree/cltree_internal.h"
#include "controls/tree/cltree_items.h"

using namespace Cltree;

// Gives the position just behind Item and its descendants, which sit in one unbroken run after it.
// With Item at 4 and its last descendant at 6 the result is 7; a leaf is its own last sub-item, so
// a leaf at 4 gives 5.
int32_t TClTreeItems::AfterSubtree(const TClTreeItem* Item) const {
    return PositionOf(Item->GetLastSubItem()) + 1;
}

// Climbs from Item towards the root and overwrites found at each match, so the outermost blocker
// wins: if A and its child B are both collapsed, a child of B gets A. Item's own hidden flag
// counts, its own collapsed state does not, since a collapsed item still shows itself. Null means
// that nothing on the path keeps Item from showing.
TClTreeItem* TClTreeItems::Blocker(const TClTreeItem* Item, bool SkipCollapsed, bool SkipHidden) const {
    TClTreeItem* found = nullptr;
    for (auto* p = const_cast<TClTreeItem*>(Item); p && !p->IsHiddenRoot(); p = p->FParent)
        if ((SkipHidden && p->GetHidden()) || (SkipCollapsed && p != Item && !p->IsExpanded())) found = p;
    return found;
}

// ----- Visible indexes -------------------------------------------------------------------------------

namespace {

// Scans the visible items in order until Visit answers false.
template <typename F> void ScanVisible(const TClTreeItems& Items, bool Filtered, F&& Visit) {
    // The callers here only count or compare inside Visit. The scan does not guard against a Visit
    // that changes the list, as WalkForward and WalkBack do.
    const TClList& list = Items.GetAllItems();
    int32_t pos = 0;
    while (pos < list.GetCount()) {
        auto* item = static_cast<TClTreeItem*>(list.FastGet(pos));
        // The test comes before Visit, so a hidden item is neither reported nor counted, and its
        // descendants go with it whatever their own flags say. Without Filtered the hidden flags
        // play no part.
        if (Filtered && item->GetHidden()) {
            pos = Items.GetAbsIndex(item->GetLastSubItem()) + 1;
            continue;
        }
        if (!Visit(item)) return;
        // A leaf is its own last sub-item: only a collapsed parent needs the jump.
        pos = item->IsExpanded() || !item->GetHasChildren() ? pos + 1
                                                            : Items.GetAbsIndex(item->GetLastSubItem()) + 1;
    }
}

} // namespace

// Takes a full scan on each call, as nothing is cached here. Hidden flags count only while the
// owner filters by them; without an owner just collapsed parents shorten the count.
int32_t TClTreeItems::CountVisibleItems() const {
    TClTreeItemsOwner* tree = Tree();
    int32_t count = 0;
    ScanVisible(*this, tree && tree->GetFilteredVisibility(), [&](TClTreeItem*) {
        ++count;
        return true;
    });
    return count;
}

// With an owner the total comes from the tree; the scan serves a collection that has none.
int32_t TClTreeItems::GetVisCount() const {
    TClTreeItemsOwner* tree = Tree();
    return tree ? tree->GetTotalVisCount() : CountVisibleItems();
}

TClTreeItem* TClTreeItems::GetVisItem(int32_t Index) const {
    if (Index < 0) return nullptr;
    TClTreeItemsOwner* tree = Tree();
    TClTreeItem* found = nullptr;
    int32_t vis = 0;
    // The counter rises after the comparison, so Index 2 picks the third visible item, and setting
    // found ends the scan. An Index past the end runs through the whole list and leaves null.
    ScanVisible(*this, tree && tree->GetFilteredVisibility(), [&](TClTreeItem* Item) {
        if (vis++ == Index) found = Item;
        return !found;
    });
    return found;
}

int32_t TClTreeItems::GetVisIndex(const TClTreeItem* Item) const {
    // These guards rule out items that the scan could not meet, and so spare a pointless full
    // pass.
    if (!Item || Item->FOwnerItems != this || !Item->InTree()) return -1;
    TClTreeItemsOwner* tree = Tree();
    int32_t vis = 0, found = -1;
    // The number is taken before the counter rises, which makes it zero-based and the inverse of
    // GetVisItem. An item below a collapsed parent is never visited, so the scan runs to the end
    // and -1 stays.
    ScanVisible(*this, tree && tree->GetFilteredVisibility(), [&](TClTreeItem* Visited) {
        if (Visited == Item) found = vis;
        ++vis;
        return found < 0;
    });
    return found;
}

// ----- Walks -----------------------------------------------------------------------------------------

void TClTreeItems::WalkForward(int32_t StartPos, int32_t Index, bool VisibleOnly, bool CheckCollapsed,
                               const TClTreeItem* Branch, const TClIterateProc& IterateProc,
                               void* IterateData) {
    // The filter setting is read once for the whole walk, so a callback that changes it does not
    // affect the walk in progress. Item states, by contrast, are read afresh at each step.
    TClTreeItemsOwner* tree = Tree();
    bool skipCollapsed = VisibleOnly && !CheckCollapsed;
    bool skipHidden = VisibleOnly && tree && tree->GetFilteredVisibility();
    int32_t pos = StartPos;
    for (;;) {
        // Repeated on each round because the callback may have altered the collection since the
        // list was last used.
        EnsureList();
        if (pos < 0 || pos >= FAllItems.GetCount()) return;
        auto* item = static_cast<TClTreeItem*>(FAllItems.FastGet(pos));
        // A branch is one unbroken run in the list, so the first item outside it ends the walk;
        // there is no need to look further.
        if (Branch && !item->IsInSubtreeOf(Branch)) return;
        // Skipping leaves Index alone: the numbers handed to the callback run on without gaps
        // across hidden sub-trees.
        if (skipHidden && item->GetHidden()) {
            pos = AfterSubtree(item);
            continue;
        }
        bool continueIterate = true;
        // The hold spans the callback, which may delete the item. Release must be asked first in
        // the test below, because the short-circuit then keeps InTree from being called on an item
        // that is gone.
        TClTreeItemHold hold(item);
        IterateProc(item, Index++, continueIterate, IterateData, Tree());
        // The callback may have changed the tree: carry on behind the item wherever it is now, unless
        // it is gone.
        if (!hold.Release() || !continueIterate || !item->InTree()) return;
        EnsureList();
        // Expansion is read after the callback, so an item that the callback collapses has its
        // children skipped, and one that it expands has them visited next.
        pos = skipCollapsed && !item->IsExpanded() ? AfterSubtree(item) : PositionOf(item) + 1;
    }
}

void TClTreeItems::WalkBack(int32_t StartPos, bool VisibleOnly, bool CheckCollapsed,
                            const TClIterateProc& IterateProc, void* IterateData) {
    TClTreeItemsOwner* tree = Tree();
    bool skipCollapsed = VisibleOnly && !CheckCollapsed;
    bool skipHidden = VisibleOnly && tree && tree->GetFilteredVisibility();
    int32_t index = (VisibleOnly ? GetVisCount() : GetCount()) - 1;
    int32_t pos = StartPos;
    for (;;) {
        EnsureList();
        // The callback may have shortened the list, so the position is cut back to the last item.
        // An empty list gives -1 and ends the walk.
        pos = std::min(pos, FAllItems.GetCount() - 1);
        if (pos < 0) return;
        auto* item = static_cast<TClTreeItem*>(FAllItems.FastGet(pos));
        // Going backwards, the walk meets descendants before their parents, so the ancestors must
        // be checked for each item. With a collapsed parent at 4 and children at 5 to 7, position
        // 7 jumps to 4, where the parent no longer blocks itself and is visited. Were the parent
        // hidden, the walk would go on at 3.
        if (TClTreeItem* blocker = Blocker(item, skipCollapsed, skipHidden)) {
            // A collapsed ancestor is itself visited next; a hidden one is passed over with its sub-tree.
            pos = PositionOf(blocker) - (skipHidden && blocker->GetHidden() ? 1 : 0);
            continue;
        }
        bool continueIterate = true;
        TClTreeItemHold hold(item);
        IterateProc(item, index--, continueIterate, IterateData, Tree());
        if (!hold.Release() || !continueIterate || !item->InTree()) return;
        EnsureList();
        // The position is looked up again rather than decremented, since the callback may have
        // moved the item or inserted others before it.
        pos = PositionOf(item) - 1;
    }
}

void TClTreeItems::Iterate(bool VisibleOnly, bool CheckCollapsed, const TClIterateProc& IterateProc,
                           void* IterateData) {
    WalkForward(0, 0, VisibleOnly, CheckCollapsed, nullptr, IterateProc, IterateData);
}

void TClTreeItems::IterateFrom(bool VisibleOnly, bool CheckCollapsed, const TClIterateProc& IterateProc,
                               void* IterateData, TClTreeItem* StartFrom) {
    // A start item that is null, belongs to another collection or has left the tree falls back to
    // a walk over everything, not to an empty one.
    if (!StartFrom || StartFrom->FOwnerItems != this || !StartFrom->InTree()) {
        Iterate(VisibleOnly, CheckCollapsed, IterateProc, IterateData);
        return;
    }
    // The walk counts StartFrom's ancestors, which it passes without calling back.
    WalkForward(GetAbsIndex(StartFrom), StartFrom->GetLevel(), VisibleOnly, CheckCollapsed, nullptr,
                IterateProc, IterateData);
}

void TClTreeItems::IterateBranch(bool VisibleOnly, const TClIterateProc& IterateProc, void* IterateData,
                                 TClTreeItem* BranchParent) {
    if (!BranchParent || BranchParent == FRoot) {
        Iterate(VisibleOnly, !VisibleOnly, IterateProc, IterateData);
        return;
    }
    // Unlike IterateFrom, an unusable parent ends the call without a callback, as a walk over the
    // whole collection would leave the requested branch.
    if (BranchParent->FOwnerItems != this || !BranchParent->InTree()) return;
    if (VisibleOnly) {
        TClTreeItemsOwner* tree = Tree();
        bool filtered = tree && tree->GetFilteredVisibility();
        // WalkForward looks at the state of the items it meets, not at their ancestors, so a
        // branch inside a collapsed or hidden one has to be turned away here. A BranchParent that
        // is merely collapsed itself passes.
        if (Blocker(BranchParent, true, filtered)) return;
    }
    WalkForward(GetAbsIndex(BranchParent), BranchParent->GetLevel(), VisibleOnly, !VisibleOnly, BranchParent,
                IterateProc, IterateData);
}

void TClTreeItems::IterateBack(bool VisibleOnly, bool CheckCollapsed, const TClIterateProc& IterateProc,
                               void* IterateData) {
    WalkBack(GetCount() - 1, VisibleOnly, CheckCollapsed, IterateProc, IterateData);
}

void TClTreeItems::IterateBackFrom(bool VisibleOnly, bool CheckCollapsed, const TClIterateProc& IterateProc,
                                   void* IterateData, TClTreeItem* StartFrom) {
    if (!StartFrom || StartFrom->FOwnerItems != this || !StartFrom->InTree()) {
        IterateBack(VisibleOnly, CheckCollapsed, IterateProc, IterateData);
        return;
    }
    WalkBack(GetAbsIndex(StartFrom), VisibleOnly, CheckCollapsed, IterateProc, IterateData);
}

// ----- Searches --------------------------------------------------------------------------------------

WideString TClTreeItems::ColumnText(TClTreeItem* Item, int32_t ColumnNum) const {
    TClTreeItemsOwner* tree = Tree();
    // An item without static data keeps no text of its own: the owner is asked for it on each
    // call, and without an owner the text is empty.
    if (!Item->FStaticData) {
        WideString text;
        if (tree) tree->TriggerVirtualTextNeeded(Item, ColumnNum, text);
        return text;
    }
    int32_t mainColumn = tree ? tree->GetMainTreeColumn() : 0;
    if (ColumnNum == -1 || ColumnNum == mainColumn) return Item->FStaticData->Text;
    // The extra column texts leave out the main column, so columns behind it move down by one.
    // With main column 1, column 0 reads entry 0 and column 2 reads entry 1.
    int32_t index = ColumnNum > mainColumn ? ColumnNum - 1 : ColumnNum;
    TClWideStringList* columns = Item->FStaticData->ColText.get();
    if (!columns || index < 0 || index >= columns->GetCount()) return {};
    return columns->Get(index);
}

// All the lookups below end here. The walk supplies the order and the skipping, Match decides, and
// the first match stops the walk; null means that none was found.
TClTreeItem* TClTreeItems::Search(TClTreeItem* StartItem, bool CheckStartItem, bool SubItemsOnly,
                                  bool VisibleOnly, bool CheckCollapsed, bool Backwards,
                                  const std::function<bool(TClTreeItem*)>& Match) {
    TClTreeItem* result = nullptr;
    auto visit = [&](TClTreeItem* Item, int32_t, bool& ContinueIterate, void*, TClTreeItemsOwner*) {
        // The start item is passed over without stopping, so the search continues with the item
        // after it in walking order.
        if (Item == StartItem && !CheckStartItem) return;
        if (SubItemsOnly && StartItem && !Item->IsInSubtreeOf(StartItem)) {
            ContinueIterate = false;
            return;
        }
        if (Match(Item)) {
            result = Item;
            ContinueIterate = false;
        }
    };
    if (Backwards)
        IterateBackFrom(VisibleOnly, CheckCollapsed, visit, nullptr, StartItem);
    else
        IterateFrom(VisibleOnly, CheckCollapsed, visit, nullptr, StartItem);
    return result;
}

TClTreeItem* TClTreeItems::LookForItem(TClTreeItem* StartItem, const WideString& SearchText, void* DataToFind,
                                       int32_t ColumnNum, bool LookForData, bool CheckStartItem,
                                       bool SubItemsOnly, bool VisibleOnly, bool NoCase) {
    // CheckCollapsed is passed as the opposite of VisibleOnly, so a search for visible items
    // leaves out the contents of collapsed parents.
    return Search(StartItem, CheckStartItem, SubItemsOnly, VisibleOnly, !VisibleOnly, false,
                  [&](TClTreeItem* Item) {
                      // Data is compared by pointer, and then neither the text nor the column
                      // matters.
                      if (LookForData) return Item->GetData() == DataToFind;
                      WideString text = ColumnText(Item, ColumnNum);
                      return NoCase ? Clstrutils::WideSameText(text, SearchText) : text == SearchText;
                  });
}

TClTreeItem* TClTreeItems::LookForItem2(TClTreeItem* StartItem, const WideString& SearchText,
                                        bool WholeTextOnly, void* DataToFind, int32_t ColumnNum,
                                        bool LookForData, bool CheckStartItem, bool SubItemsOnly,
                                        bool VisibleOnly, bool CheckCollapsed, bool NoCase) {
    // The search text is converted once, before the walk, and just for the case-insensitive
    // partial match; each item's text still has to be converted in turn.
    WideString upperSearch = NoCase && !WholeTextOnly ? Clstrutils::WideUpperCase(SearchText) : WideString();
    return Search(StartItem, CheckStartItem, SubItemsOnly, VisibleOnly, CheckCollapsed, false,
                  [&](TClTreeItem* Item) {
                      if (LookForData) return Item->GetData() == DataToFind;
                      WideString text = ColumnText(Item, ColumnNum);
                      if (WholeTextOnly)
                          return NoCase ? Clstrutils::WideSameText(text, SearchText) : text == SearchText;
                      if (NoCase)
                          return Clstrutils::WidePos(upperSearch, Clstrutils::WideUpperCase(text)) > 0;
                      return Clstrutils::WidePos(SearchText, text) > 0;
                  });
}

TClTreeItem* TClTreeItems::LookForItemEx(TClTreeItem* StartItem, int32_t ColumnNum, bool CheckStartItem,
                                         bool SubItemsOnly, bool VisibleOnly, void* SearchDetails,
                                         const TClLookupCompareProc& CompareProc) {
    (void)ColumnNum;
    // The column number has no effect here; CompareProc gets the item and SearchDetails and
    // decides alone.
    return Search(StartItem, CheckStartItem, SubItemsOnly, VisibleOnly, !VisibleOnly, false,
                  [&](TClTreeItem* Item) { return CompareProc(Item, SearchDetails); });
}

TClTreeItem* TClTreeItems::LookForItemEx2(TClTreeItem* StartItem, int32_t ColumnNum, bool CheckStartItem,
                                          bool SubItemsOnly, bool VisibleOnly, bool CheckCollapsed,
                                          void* SearchDetails, const TClLookupCompareProc& CompareProc) {
    (void)ColumnNum;
    return Search(StartItem, CheckStartItem, SubItemsOnly, VisibleOnly, CheckCollapsed, false,
                  [&](TClTreeItem* Item) { return CompareProc(Item, SearchDetails); });
}

TClTreeItem* TClTreeItems::LookBackForItemEx2(TClTreeItem* StartItem, int32_t ColumnNum, bool CheckStartItem,
                                              bool SubItemsOnly, bool VisibleOnly, bool CheckCollapsed,
                                              void* SearchDetails, const TClLookupCompareProc& CompareProc) {
    (void)ColumnNum;
    // The same lookup run towards the top of the list; a null StartItem begins at the last item.
    return Search(StartItem, CheckStartItem, SubItemsOnly, VisibleOnly, CheckCollapsed, true,
                  [&](TClTreeItem* Item) { return CompareProc(Item, SearchDetails); });
}
