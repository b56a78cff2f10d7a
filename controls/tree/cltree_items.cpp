// The item collection: the hidden root item, the add, insert, delete and clear operations, the
// all-items list and the holds that keep items alive while their events run.
#include "controls/tree/cltree_items.h"
#include "controls/tree/cltree_internal.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

using namespace Cltree;

namespace {

// In-place work on the all-items list allowed per rebuild: a multiple of the list's length, so that a
// run of changes in the middle of a large tree falls back to one linear rebuild instead of moving the
// list's tail again and again.
constexpr int64_t BudgetPerItem = 8;
// The base gives small lists room too: after a rebuild, 10 items leave a budget of 8 * 10 + 256 =
// 336 slot moves.
constexpr int64_t BudgetBase = 256;

} // namespace

// ----- Holds -----------------------------------------------------------------------------------------

TClTreeItemHold::TClTreeItemHold(TClTreeItem* Item)
    : FItem(Item), FItems(Item ? Item->FOwnerItems : nullptr), FExceptions(std::uncaught_exceptions()) {
    // An item without a collection leaves FItems null, which makes the destructor and Release do
    // no counting at all.
    if (FItems) FItems->Hold(FItem);
}

// Release may run put-off deletions, and these may raise, hence noexcept(false). The exception
// count is compared with the one taken at construction rather than with zero, so a hold created
// while another exception is already unwinding still releases normally; only an exception that
// leaves the hold's own scope leads to Drop.
TClTreeItemHold::~TClTreeItemHold() noexcept(false) {
    if (!FItems) return;
    if (std::uncaught_exceptions() > FExceptions)
        Drop();
    else
        Release();
}

// The way out under an exception: the counts are given back, but no deletion runs, since a second
// exception during unwinding would end the program. The last hold to go also discards the put-off
// requests, unless a running RunDeferred or an open put-off still has charge of them.
void TClTreeItemHold::Drop() {
    TClTreeItems* items = FItems;
    FItems = nullptr;
    items->Unhold(FItem);
    if (items->FHoldDepth == 0 && !items->FRunningDeferred && items->FPutOff == 0) {
        items->FDeferred.clear();
        items->FClearDeferred = false;
    }
}

// Gives the hold back early and tells whether the item is still alive. FItems is cleared first, so
// the destructor or a second call does not count down again; a second call just repeats the answer
// kept in FItem.
bool TClTreeItemHold::Release() {
    TClTreeItems* items = FItems;
    if (!items) return FItem != nullptr;
    FItems = nullptr;
    items->Unhold(FItem);
    if (items->FHoldDepth > 0 || items->FRunningDeferred || items->FPutOff > 0 || !items->HasDeferred())
        return true;
    // The put-off deletions may include this very item. The address of a local pointer is
    // registered, ItemDestroyed sets that pointer to null if the item goes, and the pointer is
    // read back after the run.
    TClTreeItem* watched = FItem;
    items->FWatches.push_back(&watched);
    TScopeExit unwatch([items, &watched] {
        // Searched from the back because nested releases add their watches last.
        // std::next(it).base() turns the reverse iterator into the forward one for the same
        // element. The scope exit also covers a deletion that raises, which would otherwise leave
        // the address of a dead local in FWatches.
        auto it = std::find(items->FWatches.rbegin(), items->FWatches.rend(), &watched);
        if (it != items->FWatches.rend()) items->FWatches.erase(std::next(it).base());
    });
    items->RunDeferred();
    FItem = watched;
    return watched != nullptr;
}

// Counts the hold on the item and on each ancestor, so a nonzero FHoldsBelow means that the item
// or something beneath it is in use. Holding C in root > B > C adds one to all three, and
// RemoveItem(B) then refuses.
void TClTreeItems::Hold(TClTreeItem* Item) {
    ++FHoldDepth;
    for (TClTreeItem* p = Item; p; p = p->FParent)
        ++p->FHoldsBelow;
}

// Walks the parent links as they stand now. If an item is relinked while held, its counts have to
// move with it, or the former ancestors would keep theirs and look held forever.
void TClTreeItems::Unhold(TClTreeItem* Item) {
    --FHoldDepth;
    for (TClTreeItem* p = Item; p; p = p->FParent)
        --p->FHoldsBelow;
}

// An item is queued once, however often its deletion is asked for while it is in use.
void TClTreeItems::Defer(TClTreeItem* Item) {
    if (std::find(FDeferred.begin(), FDeferred.end(), Item) == FDeferred.end()) FDeferred.push_back(Item);
}

void TClTreeItems::EndPutOff() {
    // Only the outermost put-off gets past the decrement. If holds are still open, the queue stays
    // for the last Release to run.
    if (--FPutOff > 0 || FHoldDepth > 0 || !HasDeferred()) return;
    RunDeferred();
}

void TClTreeItems::RunDeferred() {
    // A handler that runs during the loop below can release holds and get here again. It returns
    // at once, and what it queued is handled by the loop already running.
    if (FRunningDeferred || FPutOff > 0) return;
    FRunningDeferred = true;
    // Runs on an exception as well: requests not yet reached are then dropped, and the running
    // flag cannot stay set and block later runs.
    TScopeExit done([this] {
        FRunningDeferred = false;
        FDeferred.clear();
        FClearDeferred = false;
    });
    // A clearing goes first: the items put off for deletion go with it.
    if (std::exchange(FClearDeferred, false)) Clear();
    // Deletions put off meanwhile are appended and run by this same loop.
    for (size_t i = 0; i < FDeferred.size(); ++i) {
        TClTreeItem* item = FDeferred[i];
        // The slot is emptied before the deletion, so that if this item has to be put off again,
        // Defer does not take it for a duplicate and appends a new entry. The loop uses an index
        // because such an append may reallocate the vector.
        FDeferred[i] = nullptr;
        if (item) DeleteItem(item);
    }
}

// Entries are set to null, not erased: RunDeferred may be in the middle of FDeferred by index, and
// erasing would shift an unvisited entry past it. Watches are left for their own Release to
// remove.
void TClTreeItems::ItemDestroyed(TClTreeItem* Item) {
    for (TClTreeItem*& p : FDeferred)
        if (p == Item) p = nullptr;
    for (TClTreeItem** slot : FWatches)
        if (*slot == Item) *slot = nullptr;
}

void TClTreeItems::FreeDetached(TClTreeItem* Item) {
    if (!Item) return;
    if (Item->FParent) Item->FParent->UnlinkChild(Item);
    // Children first, without recursion, so that deep sub-trees are freed as well.
    std::vector<TClTreeItem*> stack{Item};
    std::vector<TClTreeItem*> order;
    while (!stack.empty()) {
        TClTreeItem* p = stack.back();
        stack.pop_back();
        order.push_back(p);
        for (int32_t i = 0; i < p->GetCount(); ++i)
            stack.push_back(p->Child(i));
    }
    // Each parent stands before its children in the order, so going backwards deletes children
    // first. For A with children B and C, and D below B, the order is A, C, B, D and the deletions
    // run D, B, C, A. The child list is dropped before each delete because the items it points to
    // are gone by then.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        (*it)->FChildren.reset();
        delete *it;
    }
}

// ----- Construction ----------------------------------------------------------------------------------

TClTreeItems::TClTreeItems(TClTreeItemsOwner* Owner) : TClTreeItems(Owner, nullptr) {}

TClTreeItems::TClTreeItems(TClTreeItemsOwner* Owner, TClTreeItemClass ItemClass)
    : FOwner(Owner), FItemClass(ItemClass), FBudget(BudgetBase) {
    FRoot = FItemClass ? FItemClass(Owner) : new TClTreeItem(Owner);
    // The root is linked by hand, as it has no parent to link it. It is its own hidden root and is
    // neither registered nor counted in FItemCount, which CheckIntegrity relies on.
    FRoot->FOwnerItems = this;
    FRoot->FParent = nullptr;
    FRoot->FHiddenRoot = FRoot;
    FRoot->NewStaticData();
    FRoot->FState = 1u << StateExpanded;
}

TClTreeItems::~TClTreeItems() {
    FDestroying = true;
    // An exception must not leave a destructor, so the clearing that may call handlers is tried
    // first, then repeated quietly, and whatever is still linked is freed directly below.
    try {
        TUpdateBracket bracket(Tree());
        FRoot->DisposeStaticData();
        FRoot->Clear();
    } catch (...) {
        // A handler that raises while the tree goes cannot be reported: the rest is deleted without
        // talking to the tree.
        FQuiet = true;
        try {
            FRoot->Clear();
        } catch (...) {
        }
    }
    FQuiet = true;
    // FreeDetached unlinks the child from the root before freeing it, which is what makes this
    // loop end. FRoot itself has to outlive the loop and is deleted last.
    while (FRoot->GetHasChildren())
        FreeDetached(FRoot->GetLastChild());
    FDeferred.clear();
    delete FRoot;
}

TClTreeItem* TClTreeItems::CreateItem(TClTreeItemsOwner* Owner) {
    return FItemClass ? FItemClass(Owner) : new TClTreeItem(Owner);
}

// Without a tree the request is simply dropped, so callers need no test of their own.
void TClTreeItems::Changes(TClTreeChanges Value) const {
    if (TClTreeItemsOwner* tree = Tree()) tree->RequestChanges(Value);
}

// Guards the operations that take a parent: null and an item of another collection both raise.
void TClTreeItems::CheckOwnItem(const TClTreeItem* Item) const {
    if (!Item || Item->FOwnerItems != this) throw EClTreeError(SItemNotSpecified);
}

void TClTreeItems::BeginUpdate() {
    if (TClTreeItemsOwner* tree = Tree()) tree->SetUpdating(true);
}

void TClTreeItems::EndUpdate() {
    if (TClTreeItemsOwner* tree = Tree()) tree->SetUpdating(false);
}

void TClTreeItems::Assign(TPersistent* Source) {
    // Another item collection is copied item by item through the roots; the two kinds of string
    // list are loaded as text, and any other source is left to the base class.
    auto* source = dynamic_cast<TClTreeItems*>(Source);
    if (!source) {
        if (auto* lines = dynamic_cast<TStrings*>(Source))
            LoadFromStringList(lines);
        else if (auto* wideLines = dynamic_cast<TClWideStrings*>(Source))
            LoadFromWideStringList(wideLines);
        else
            TPersistent::Assign(Source);
        return;
    }
    if (source == this) return;
    TUpdateBracket bracket(Tree());
    FRoot->Assign(source->FRoot);
    Changes({tchStaleHRange, tchUpdatePending, tchRecount, tchRebuildVisibleList, tchInvalidateClient});
}

// ----- Adding and inserting --------------------------------------------------------------------------

TClTreeItem* TClTreeItems::NewItem() {
    // Its parent is set when the parent links it.
    TClTreeItem* item = CreateItem(FOwner);
    item->FOwnerItems = this;
    return item;
}

TClTreeItem* TClTreeItems::AddItem(TClTreeItem* Parent) {
    Parent = ParentOrRoot(Parent);
    CheckOwnItem(Parent);
    TUpdateBracket bracket(Tree());
    // The pointer owns the new item until the parent has linked it. If AddChild raises, the item
    // is deleted; after a successful link it belongs to the tree and must be released, or it would
    // be deleted while linked.
    std::unique_ptr<TClTreeItem> item(NewItem());
    Parent->AddChild(item.get());
    TClTreeItem* result = item.release();
    if (Parent->IsExpanded() && Parent->GetFullExpand()) Changes({tchRebuildVisibleList, tchRecount});
    Changes({tchUpdatePending, tchInvalidateRows});
    return result;
}

TClTreeItem* TClTreeItems::AddLastItem(TClTreeItem* Parent) {
    // An item's AddLastChild is its AddChild: both append after the last child.
    return AddItem(Parent);
}

// Index may equal the child count, which appends: with 3 children, 0 to 3 are accepted and 4
// raises.
TClTreeItem* TClTreeItems::InsertItem(int32_t Index, TClTreeItem* Parent) {
    Parent = ParentOrRoot(Parent);
    CheckOwnItem(Parent);
    // Refused before anything is created or any bracket opened.
    if (Index < 0 || Index > Parent->GetCount()) throw EClTreeError(SItemIndexOutOfBounds);
    TUpdateBracket bracket(Tree());
    std::unique_ptr<TClTreeItem> item(NewItem());
    Parent->InsertChild(Index, item.get());
    TClTreeItem* result = item.release();
    if (Parent->GetFullExpand() && Parent->IsExpanded())
        Changes({tchRebuildVisibleList, tchInvalidateClient, tchRecount});
    Changes({tchUpdatePending, tchInvalidateRows});
    return result;
}

// Second half of the add and insert variants: the item is already linked when its text and data
// are set, so handlers can see it and delete it. SetData is a separate flag because null is a
// valid Data value: AddObject with null still calls the item's SetData.
TClTreeItem* TClTreeItems::FinishAdd(TClTreeItem* Item, const WideString& Text, bool SetData, void* Data) {
    // Keeps Item usable between SetText and SetData. It is released by hand in the return, since
    // only Release can tell whether the item survived.
    TClTreeItemHold hold(Item);
    Item->SetText(Text);
    if (SetData) Item->SetData(Data);
    // A handler of the text change may have deleted the new item.
    return hold.Release() ? Item : nullptr;
}

TClTreeItem* TClTreeItems::Add(TClTreeItem* Item, const WideString& Text) {
    return FinishAdd(AddItem(ParentOf(Item)), Text, false, nullptr);
}

TClTreeItem* TClTreeItems::AddObject(TClTreeItem* Item, const WideString& Text, void* Data) {
    return FinishAdd(AddItem(ParentOf(Item)), Text, true, Data);
}

TClTreeItem* TClTreeItems::AddFirst(TClTreeItem* Item, const WideString& Text) {
    return FinishAdd(InsertItem(0, ParentOf(Item)), Text, false, nullptr);
}

TClTreeItem* TClTreeItems::AddObjectFirst(TClTreeItem* Item, const WideString& Text, void* Data) {
    return FinishAdd(InsertItem(0, ParentOf(Item)), Text, true, Data);
}

TClTreeItem* TClTreeItems::AddChild(TClTreeItem* Item, const WideString& Text) {
    return FinishAdd(AddItem(Item), Text, false, nullptr);
}

TClTreeItem* TClTreeItems::AddChildObject(TClTreeItem* Item, const WideString& Text, void* Data) {
    return FinishAdd(AddItem(Item), Text, true, Data);
}

TClTreeItem* TClTreeItems::AddChildFirst(TClTreeItem* Item, const WideString& Text) {
    return FinishAdd(InsertItem(0, Item), Text, false, nullptr);
}

TClTreeItem* TClTreeItems::AddChildObjectFirst(TClTreeItem* Item, const WideString& Text, void* Data) {
    return FinishAdd(InsertItem(0, Item), Text, true, Data);
}

TClTreeItem* TClTreeItems::Insert(TClTreeItem* Item, const WideString& Text) {
    // The new item takes Item's index and pushes Item one place on. Without an Item it becomes the
    // first top-level item.
    return FinishAdd(Item ? InsertItem(Item->GetIndex(), Item->FParent) : InsertItem(0, nullptr), Text, false,
                     nullptr);
}

TClTreeItem* TClTreeItems::InsertObject(TClTreeItem* Item, const WideString& Text, void* Data) {
    return FinishAdd(Item ? InsertItem(Item->GetIndex(), Item->FParent) : InsertItem(0, nullptr), Text, true,
                     Data);
}

TClTreeItem* TClTreeItems::InsertAfter(TClTreeItem* Item, const WideString& Text) {
    // The index after the last child equals the child count, which InsertItem accepts: behind item
    // 4 of 5 children, the index is 5 and the new item is appended.
    return FinishAdd(Item ? InsertItem(Item->GetIndex() + 1, Item->FParent) : InsertItem(0, nullptr), Text,
                     false, nullptr);
}

TClTreeItem* TClTreeItems::InsertAfterObject(TClTreeItem* Item, const WideString& Text, void* Data) {
    return FinishAdd(Item ? InsertItem(Item->GetIndex() + 1, Item->FParent) : InsertItem(0, nullptr), Text,
                     true, Data);
}

void TClTreeItems::AddExistingItem(TClTreeItem* Item, TClTreeItem* Parent) {
    Parent = ParentOrRoot(Parent);
    CheckOwnItem(Parent);
    // Only a detached item (one that RemoveItem took out, or that was never attached) can be added.
    if (!Item || Item->IsAttached() || Item == FRoot) throw EClTreeError(SItemNotSpecified);
    // Linking an item below itself would close a cycle, and the walks over the tree would not end.
    if (Parent->IsInSubtreeOf(Item)) throw EClTreeError(SCantMoveToSubitem);
    TUpdateBracket bracket(Tree());
    // An item can be detached and still have a parent, when it lies inside a removed sub-tree. It
    // has to leave that parent's child list first, or two lists would hold it.
    if (Item->FParent) Item->FParent->UnlinkChild(Item);
    Parent->AttachChild(Item, -1);
    if (Parent->GetFullExpand() && Parent->IsExpanded()) Changes({tchRebuildVisibleList, tchRecount});
    Changes({tchUpdatePending, tchInvalidateRows});
}

void TClTreeItems::InsertExistingItem(TClTreeItem* Item, TClTreeItem* Parent, int32_t Index) {
    Parent = ParentOrRoot(Parent);
    if (!Parent->GetHasChildren()) return;
    // Checked before the item is added, so a refused index leaves it detached as it was.
    if (Index < 0 || Index > Parent->GetCount()) throw EClTreeError(SItemIndexOutOfBounds);
    AddExistingItem(Item, Parent);
    Item->MoveToItem(Parent->Child(Index), naInsert);
}

// ----- Deleting --------------------------------------------------------------------------------------

void TClTreeItems::DeleteItem(TClTreeItem* Item) {
    // Null, the hidden root and items of another collection are ignored without an error.
    if (!Item || Item == FRoot || Item->FOwnerItems != this) return;
    if (FPutOff > 0 && Item->IsAttached()) {
        Defer(Item);
        return;
    }
    if (!Item->IsAttached()) {
        // A detached sub-tree is not in the tree: it goes without events.
        if (Item->FHoldsBelow > 0)
            Defer(Item);
        else
            FreeDetached(Item);
        return;
    }
    TClTreeItem* parent = Item->FParent;
    // The parent is read again after the deletion, whose handlers might ask for the parent to be
    // deleted too. As the hold is declared before the bracket, it is released after the update has
    // closed, and deletions put off meanwhile run then.
    TClTreeItemHold holdParent(parent);
    TUpdateBracket bracket(Tree());
    parent->DoDeleteChild(Item);
    if (parent->GetFullExpand() && parent->IsExpanded())
        Changes({tchRebuildVisibleList, tchInvalidateClient, tchRecount, tchUpdatePending});
}

void TClTreeItems::RemoveItem(TClTreeItem* Item) {
    if (!Item || Item == FRoot || Item->FOwnerItems != this || !Item->InTree()) return;
    // An operation still works on it or below it.
    if (Item->FHoldsBelow > 0) return;
    TClTreeItem* parent = Item->FParent;
    TClTreeItemHold holdParent(parent);
    // The item itself is held as well, so that nothing triggered by the removal can free it before
    // it is handed over detached.
    TClTreeItemHold holdItem(Item);
    TUpdateBracket bracket(Tree());
    parent->RemoveSubChild(Item);
    // The visible list lets go of the item while it is still linked to its parent; unlinking comes
    // last.
    if (TClTreeItemsOwner* tree = Tree()) tree->RemoveFromVisibleList(Item);
    parent->UnlinkChild(Item);
    // FOwnerItems is not reset here, and both AddExistingItem and DeleteItem can take the item
    // later; the latter then frees it without events.
    Item->FParent = nullptr;
}

void TClTreeItems::Clear() {
    if (FPutOff > 0) {
        FClearDeferred = true;
        return;
    }
    // Read before the items go, because the count afterwards no longer tells whether a rebuild and
    // repaint are needed.
    int32_t had = GetCount();
    TUpdateBracket bracket(Tree());
    if (TClTreeItemsOwner* tree = Tree()) {
        // The focus and the visible list are emptied first, so that neither points to items being
        // deleted below.
        tree->SetFocused(nullptr);
        tree->ClearVisibleList();
    }
    FRoot->Clear();
    if (Tree()) {
        Changes({tchStaleHRange});
        if (had) Changes({tchRecount, tchRebuildVisibleList, tchInvalidateClient});
        Changes({tchUpdatePending});
    }
}

// ----- Indexing --------------------------------------------------------------------------------------

TClTreeItem* TClTreeItems::GetItem(int32_t Index) const {
    // The range is tested against FItemCount, which stays right while the list is invalid, so an
    // index out of range never causes a rebuild.
    if (Index < 0 || Index >= FItemCount) return nullptr;
    EnsureList();
    return static_cast<TClTreeItem*>(FAllItems.FastGet(Index));
}

void TClTreeItems::SetItem(int32_t Index, TClTreeItem* Value) {
    TClTreeItem* item = GetItem(Index);
    if (!item) throw EClTreeError(SItemIndexOutOfBounds);
    item->Assign(Value);
}

int32_t TClTreeItems::GetAbsIndex(const TClTreeItem* Item) const {
    if (!Item || Item->FOwnerItems != this || !Item->InTree()) return -1;
    EnsureList();
    return PositionOf(Item);
}

// The reference shows the list as it is now; later adds, moves and deletions change it or mark it
// invalid, so it should be fetched again after them.
const TClList& TClTreeItems::GetAllItems() const {
    EnsureList();
    return FAllItems;
}

void TClTreeItems::AllocateStorage(int32_t Count) {
    if (Count <= 0) return;
    // The sum is 64-bit so that a Count near the 32-bit limit does not overflow. The mask takes
    // off at most 1279, so the target is not below Count: 1000 gives 2279, masked to 2048. Storage
    // only grows here.
    int64_t target = (int64_t(Count) + 1279) & ~int64_t(0x4FF);
    target = std::min<int64_t>(std::max<int64_t>(target, Count), ClMaxListSize);
    if (FAllItems.GetCapacity() < target) FAllItems.SetCapacity(static_cast<int32_t>(target));
}

// ----- The all-items list ----------------------------------------------------------------------------

void TClTreeItems::InvalidateList() const {
    FListValid = false;
    FIndexedUpTo = 0;
}

void TClTreeItems::EnsureList() const {
    if (!FListValid) RebuildList();
}

void TClTreeItems::RebuildList() const {
    FAllItems.SetCount(0);
    if (FAllItems.GetCapacity() < FItemCount) FAllItems.SetCapacity(FItemCount);
    // Each item gets its position in the same pass, so the whole list counts as indexed
    // afterwards, and the work budget is refilled to match the new length.
    WalkBelow(FRoot, [this](TClTreeItem* Item) {
        Item->FAbsIndex = FAllItems.Add(Item);
        return true;
    });
    FListValid = true;
    FIndexedUpTo = FAllItems.GetCount();
    FBudget = BudgetPerItem * FAllItems.GetCount() + BudgetBase;
}

int32_t TClTreeItems::PositionOf(const TClTreeItem* Item) const {
    int32_t n = FAllItems.GetCount();
    int32_t p = Item->FAbsIndex;
    // A cached position is believed only if the slot really holds the item, so it may be stale
    // without harm. This also finds items beyond the mark whose position happens to be right.
    if (p >= 0 && p < n && FAllItems.FastGet(p) == Item) return p;
    // Positions from the mark on may have moved: renumber up to the item.
    void** slots = FAllItems.GetList();
    // Entries below FIndexedUpTo have correct positions, so the item can only lie at or after it.
    // With the mark at 10 and the item in slot 14, slots 10 to 14 are renumbered, 5 is charged to
    // the budget and the mark becomes 15.
    for (int32_t i = FIndexedUpTo; i < n; ++i) {
        auto* item = static_cast<TClTreeItem*>(slots[i]);
        item->FAbsIndex = i;
        if (item == Item) {
            FBudget -= i + 1 - FIndexedUpTo;
            FIndexedUpTo = i + 1;
            return i;
        }
    }
    FBudget -= n - FIndexedUpTo;
    FIndexedUpTo = n;
    return -1;
}

// False means that the list has just been invalidated, and the caller must leave its slots alone.
// With 1000 items the budget starts at 8256: eight inserts at the very front cost 1001 to 1008
// each, 8036 together, and the ninth gives the list up.
bool TClTreeItems::Spend(int64_t Work) const {
    FBudget -= Work;
    if (FBudget >= 0) return true;
    InvalidateList();
    return false;
}

// Enters an item and all below it into the tree. Pred is the item directly before it in pre-order,
// or null for the front of the list. Ownership fields and counts are updated even when the list is
// invalid, as a later rebuild restores only the list and positions.
void TClTreeItems::RegisterSubtree(TClTreeItem* Item, TClTreeItem* Pred) {
    // The sub-tree in pre-order (a new item alone needs no walk).
    std::vector<TClTreeItem*> order;
    if (!Item->GetHasChildren()) {
        order.push_back(Item);
    } else {
        std::vector<TClTreeItem*> stack{Item};
        while (!stack.empty()) {
            TClTreeItem* p = stack.back();
            stack.pop_back();
            order.push_back(p);
            // Children are pushed last to first, so that the first is popped first and pre-order
            // comes out.
            for (int32_t i = p->GetCount() - 1; i >= 0; --i)
                stack.push_back(p->Child(i));
        }
    }
    int32_t contribution = 0;
    for (TClTreeItem* p : order) {
        p->FInTree = true;
        p->FOwnerItems = this;
        p->FHiddenRoot = FRoot;
        p->FOwner = FOwner;
        contribution += p->OwnHeightContribution();
    }
    auto n = static_cast<int32_t>(order.size());
    FItemCount += n;
    if (contribution)
        if (TClTreeItemsOwner* tree = Tree()) tree->AdjustOwnHeightCount(contribution);
    if (!FListValid) return;
    int32_t pos = Pred ? PositionOf(Pred) + 1 : 0;
    int32_t count = FAllItems.GetCount();
    // PositionOf gave -1, so the predecessor is not in the list and the list cannot be trusted to
    // take an insert.
    if (pos <= 0 && Pred) {
        InvalidateList();
        return;
    }
    if (!Spend(int64_t(count - pos) + n)) return;
    if (n == 1) {
        FAllItems.Insert(pos, Item);
    } else {
        // Growth has a minimum step to avoid reallocating on each small block: 100 entries plus 5
        // go to 301, while 5000 plus 50 go to 6280.
        if (FAllItems.GetCapacity() < count + n)
            FAllItems.SetCapacity(std::max(count + n, count + std::min(2 * count + 1, 1280)));
        FAllItems.SetCount(count + n);
        void** slots = FAllItems.GetList();
        // The tail is moved by n before the gap is filled; memmove is needed because the two
        // ranges may overlap.
        std::memmove(slots + pos + n, slots + pos, static_cast<size_t>(count - pos) * sizeof(void*));
        for (int32_t i = 0; i < n; ++i)
            slots[pos + i] = order[static_cast<size_t>(i)];
    }
    for (int32_t i = 0; i < n; ++i)
        order[static_cast<size_t>(i)]->FAbsIndex = pos + i;
    // The new block is numbered; the entries behind it moved.
    if (FIndexedUpTo >= pos) FIndexedUpTo = pos + n;
}

// Handles one item only and does not look at its children. Removing the last entry costs nothing,
// and removing the first of 1000 costs 999. If the budget runs out, Spend has dropped the list and
// there is nothing left to delete from it.
void TClTreeItems::UnregisterItem(TClTreeItem* Item) {
    Item->FInTree = false;
    --FItemCount;
    if (int32_t contribution = Item->OwnHeightContribution())
        if (TClTreeItemsOwner* tree = Tree()) tree->AdjustOwnHeightCount(-contribution);
    if (FListValid) {
        int32_t pos = PositionOf(Item);
        if (pos < 0) {
            InvalidateList();
        } else if (Spend(FAllItems.GetCount() - 1 - pos)) {
            FAllItems.Delete(pos);
            FIndexedUpTo = std::min(FIndexedUpTo, pos);
        }
    }
    Item->FAbsIndex = -1;
}

// Moves the slots First to Last, both included, to right behind Pred, or to the front if Pred is
// null. Positions are those before the move, so this has to run while the list still has the old
// order.
void TClTreeItems::MoveBlock(TClTreeItem* Item, int32_t First, int32_t Last, TClTreeItem* Pred) {
    (void)Item;
    if (!FListValid || First < 0 || Last < First) {
        InvalidateList();
        return;
    }
    int32_t dest = Pred ? PositionOf(Pred) + 1 : 0;
    if (Pred && dest <= 0) {
        InvalidateList();
        return;
    }
    // Already right behind its new predecessor.
    if (dest >= First && dest <= Last + 1) return;
    int32_t lo = std::min(dest, First);
    int32_t hi = std::max(dest, Last + 1);
    if (!Spend(hi - lo)) return;
    void** slots = FAllItems.GetList();
    // The rotation shifts only the slots between the block and its target. In A B C D E, moving B
    // C behind D gives First 1, Last 2 and dest 4; slots 1 to 3 turn into D B C, 3 is charged and
    // the mark drops to 1 at most.
    if (dest < First)
        std::rotate(slots + dest, slots + First, slots + Last + 1);
    else
        std::rotate(slots + First, slots + Last + 1, slots + dest);
    FIndexedUpTo = std::min(FIndexedUpTo, lo);
}

// ----- Checks ----------------------------------------------------------------------------------------

int32_t TClTreeItems::CountOwnHeightItems() const {
    int32_t sum = 0;
    std::vector<TClTreeItem*> stack{FRoot};
    while (!stack.empty()) {
        TClTreeItem* p = stack.back();
        stack.pop_back();
        for (int32_t i = 0; i < p->GetCount(); ++i) {
            sum += p->Child(i)->OwnHeightContribution();
            stack.push_back(p->Child(i));
        }
    }
    return sum;
}

// Returns the first fault found, or an empty string. It neither rebuilds nor renumbers, so it
// shows the state as it is, and an invalid list is not examined.
AnsiString TClTreeItems::CheckIntegrity() const {
    auto fault = [](const AnsiString& What, int32_t At) { return What + " (at " + std::to_string(At) + ")"; };
    if (FRoot->FParent || FRoot->FHiddenRoot != FRoot || FRoot->FInTree || FRoot->FOwnerItems != this)
        return "hidden root item badly linked";
    std::vector<TClTreeItem*> order;
    // Each entry holds a node and the index of its next child. Resuming there yields pre-order
    // without recursion, to be compared with the all-items list below.
    std::vector<std::pair<TClTreeItem*, int32_t>> stack;
    stack.emplace_back(FRoot, 0);
    while (!stack.empty()) {
        TClTreeItem* node = stack.back().first;
        int32_t next = stack.back().second;
        if (node->FChildren && node->FChildren->GetCount() == 0)
            return fault("empty child list kept", static_cast<int32_t>(order.size()));
        if (next >= node->GetCount()) {
            stack.pop_back();
            continue;
        }
        stack.back().second = next + 1;
        TClTreeItem* child = node->Child(next);
        auto at = static_cast<int32_t>(order.size());
        if (!child) return fault("nil child", at);
        if (child->FParent != node) return fault("parent link broken", at);
        if (child->FOwnerItems != this || child->FHiddenRoot != FRoot)
            return fault("collection link broken", at);
        if (!child->FInTree) return fault("attached item not registered", at);
        // While holds are open a deletion may be under way, so a mark is a fault only when there
        // are none; the hold counts and the put-off queue are judged the same way below.
        if (FHoldDepth == 0 && (child->FFlags & FlagDeleting)) return fault("deletion mark left", at);
        // Stops the walk if the links form a cycle, which would otherwise never end.
        if (order.size() > static_cast<size_t>(FItemCount))
            return "more items linked than counted (a cycle?)";
        order.push_back(child);
        if (child->GetHasChildren()) stack.emplace_back(child, 0);
    }
    if (static_cast<int32_t>(order.size()) != FItemCount)
        return "item count " + std::to_string(FItemCount) + " but " + std::to_string(order.size()) +
               " linked";
    if (FListValid) {
        if (FAllItems.GetCount() != FItemCount) return "all-items list length differs from the item count";
        if (FIndexedUpTo < 0 || FIndexedUpTo > FItemCount) return "position mark out of range";
        for (int32_t i = 0; i < FItemCount; ++i) {
            if (FAllItems.FastGet(i) != order[static_cast<size_t>(i)])
                return fault("all-items list not in pre-order", i);
            // Positions at or after the mark are allowed to be stale, as PositionOf checks and
            // renumbers them on demand.
            if (i < FIndexedUpTo && order[static_cast<size_t>(i)]->FAbsIndex != i)
                return fault("cached position wrong", i);
        }
    }
    if (FHoldDepth == 0) {
        if (FRoot->FHoldsBelow != 0) return "hold count left on the hidden root item";
        for (size_t i = 0; i < order.size(); ++i)
            if (order[i]->FHoldsBelow != 0) return fault("hold count left", static_cast<int32_t>(i));
        if (!FDeferred.empty()) return "put-off deletions left";
    }
    return {};
}
