// The tree's item collection (TClTreeItems) under a hidden root item, with the all-items list in
// pre-order, and the hold that keeps an item alive while an event handler runs (TClTreeItemHold).
#pragma once

#include "controls/tree/cltree_item.h"

#include <vector>

// Keeps an item and its ancestors from being freed while code that raised an event still works on
// them. A deletion of such an item that an event handler asks for meanwhile is carried out when the
// outermost hold of the collection ends (when it ends normally; after an exception it is dropped).
class TClTreeItemHold {
public:
    explicit TClTreeItemHold(TClTreeItem* Item);
    ~TClTreeItemHold() noexcept(false);
    TClTreeItemHold(const TClTreeItemHold&) = delete;
    TClTreeItemHold& operator=(const TClTreeItemHold&) = delete;
    // Ends the hold now; true when the item is still alive afterwards.
    bool Release();

private:
    void Drop();
    TClTreeItem* FItem;
    TClTreeItems* FItems;
    int FExceptions;
};

class TClTreeItems : public TPersistent {
public:
    explicit TClTreeItems(TClTreeItemsOwner* Owner);
    TClTreeItems(TClTreeItemsOwner* Owner, TClTreeItemClass ItemClass);
    ~TClTreeItems() override;
    TClTreeItems(const TClTreeItems&) = delete;
    TClTreeItems& operator=(const TClTreeItems&) = delete;
    AnsiString ClassName() const override { return "TClTreeItems"; }

    // From another collection: a copy of its whole tree; nothing is focused or selected afterwards. From
    // a framework string list or a wide string list: the items of their lines (LoadFromStringList).
    void Assign(TPersistent* Source) override;

    virtual TClTreeItem* CreateItem(TClTreeItemsOwner* Owner);

    // ----- Adding and inserting (Text is set after the item is attached, Data last) -----
    virtual TClTreeItem* Add(TClTreeItem* Item, const WideString& Text);
    virtual TClTreeItem* AddChild(TClTreeItem* Item, const WideString& Text);
    virtual TClTreeItem* AddChildFirst(TClTreeItem* Item, const WideString& Text);
    virtual TClTreeItem* AddChildObject(TClTreeItem* Item, const WideString& Text, void* Data);
    virtual TClTreeItem* AddChildObjectFirst(TClTreeItem* Item, const WideString& Text, void* Data);
    virtual TClTreeItem* AddFirst(TClTreeItem* Item, const WideString& Text);
    virtual TClTreeItem* AddObject(TClTreeItem* Item, const WideString& Text, void* Data);
    virtual TClTreeItem* AddObjectFirst(TClTreeItem* Item, const WideString& Text, void* Data);
    virtual TClTreeItem* Insert(TClTreeItem* Item, const WideString& Text);
    virtual TClTreeItem* InsertObject(TClTreeItem* Item, const WideString& Text, void* Data);
    virtual TClTreeItem* InsertAfter(TClTreeItem* Item, const WideString& Text);
    virtual TClTreeItem* InsertAfterObject(TClTreeItem* Item, const WideString& Text, void* Data);

    TClTreeItem* AddItem(TClTreeItem* Parent);
    TClTreeItem* AddLastItem(TClTreeItem* Parent);
    TClTreeItem* InsertItem(int32_t Index, TClTreeItem* Parent);
    void AddExistingItem(TClTreeItem* Item, TClTreeItem* Parent);
    void InsertExistingItem(TClTreeItem* Item, TClTreeItem* Parent, int32_t Index);

    virtual void Delete(TClTreeItem* Item) { DeleteItem(Item); }
    void DeleteItem(TClTreeItem* Item);
    // Takes Item with its sub-tree out of the tree without freeing them; Item can be attached again
    // with AddExistingItem or freed with DeleteItem.
    void RemoveItem(TClTreeItem* Item);
    void Clear();

    // ----- Indexing -----
    int32_t GetCount() const { return FItemCount; }
    TClTreeItem* GetItem(int32_t Index) const;
    void SetItem(int32_t Index, TClTreeItem* Value);
    int32_t GetAbsIndex(const TClTreeItem* Item) const;
    TClTreeItem* GetFirstNode() const { return GetItem(0); }
    int32_t GetRootCount() const { return FRoot->GetCount(); }
    TClTreeItem* GetRootItem(int32_t Index) const { return FRoot->GetItems(Index); }
    int32_t GetVisCount() const;
    TClTreeItem* GetVisItem(int32_t Index) const;
    int32_t GetVisIndex(const TClTreeItem* Item) const;
    void AllocateStorage(int32_t Count);

    virtual void BeginUpdate();
    virtual void EndUpdate();

    // ----- Stream and text exchange -----
    // The item stream of the whole tree: the hidden root item's record with every item below it. The
    // focused item is written unfocused.
    virtual void WriteData(TStream* Stream);
    // Replaces the tree by the items of the stream. The bytes are untrusted: a damaged stream raises
    // EReadError, keeps the items read before the fault and leaves the tree updating.
    virtual void ReadData(TStream* Stream);
    void SaveToStream(TStream* Stream) { WriteData(Stream); }
    void LoadFromStream(TStream* Stream) { ReadData(Stream); }
    // The file is written whole under a temporary name and then replaces the old one.
    void SaveToFile(const AnsiString& FileName);
    void LoadFromFile(const AnsiString& FileName);
    // The form property "Data": the item stream, stored when there are items.
    void DefineProperties(TFiler* Filer) override;
    // Text exchange: one item per line, its depth in leading TABs, its columns separated by TABs.
    // Loading replaces every item; narrow lines are ANSI.
    void LoadFromStringList(TStrings* Strings);
    void LoadFromWideStringList(TClWideStrings* Strings);
    // Adds the item of one line after the item at Index - 1.
    void InsertItemFromString(int32_t Index, const WideString& Text);
    void SaveToStringList(TStrings* Strings);
    void SaveToWideStringList(TClWideStrings* Strings);

    // ----- Walks and searches -----
    void Iterate(bool VisibleOnly, bool CheckCollapsed, const TClIterateProc& IterateProc, void* IterateData);
    void IterateFrom(bool VisibleOnly, bool CheckCollapsed, const TClIterateProc& IterateProc,
                     void* IterateData, TClTreeItem* StartFrom);
    void IterateBranch(bool VisibleOnly, const TClIterateProc& IterateProc, void* IterateData,
                       TClTreeItem* BranchParent);
    void IterateBack(bool VisibleOnly, bool CheckCollapsed, const TClIterateProc& IterateProc,
                     void* IterateData);
    void IterateBackFrom(bool VisibleOnly, bool CheckCollapsed, const TClIterateProc& IterateProc,
                         void* IterateData, TClTreeItem* StartFrom);
    TClTreeItem* LookForItem(TClTreeItem* StartItem, const WideString& SearchText, void* DataToFind,
                             int32_t ColumnNum, bool LookForData, bool CheckStartItem, bool SubItemsOnly,
                             bool VisibleOnly, bool NoCase);
    TClTreeItem* LookForItem2(TClTreeItem* StartItem, const WideString& SearchText, bool WholeTextOnly,
                              void* DataToFind, int32_t ColumnNum, bool LookForData, bool CheckStartItem,
                              bool SubItemsOnly, bool VisibleOnly, bool CheckCollapsed, bool NoCase);
    TClTreeItem* LookForItemEx(TClTreeItem* StartItem, int32_t ColumnNum, bool CheckStartItem,
                               bool SubItemsOnly, bool VisibleOnly, void* SearchDetails,
                               const TClLookupCompareProc& CompareProc);
    TClTreeItem* LookForItemEx2(TClTreeItem* StartItem, int32_t ColumnNum, bool CheckStartItem,
                                bool SubItemsOnly, bool VisibleOnly, bool CheckCollapsed, void* SearchDetails,
                                const TClLookupCompareProc& CompareProc);
    TClTreeItem* LookBackForItemEx2(TClTreeItem* StartItem, int32_t ColumnNum, bool CheckStartItem,
                                    bool SubItemsOnly, bool VisibleOnly, bool CheckCollapsed,
                                    void* SearchDetails, const TClLookupCompareProc& CompareProc);

    // ----- For the tree control -----
    TClTreeItemsOwner* GetOwner() const { return FOwner; }
    // The hidden root item.
    TClTreeItem* GetRoot() const { return FRoot; }
    // The all-items list: every item but the hidden root item, in pre-order. Read only; it is
    // brought up to date on each call.
    const TClList& GetAllItems() const;
    // Counts the items whose ancestors are all expanded (skipping hidden items and their sub-trees
    // while the tree's FilteredVisibility is on): what the tree caches as its visible count.
    int32_t CountVisibleItems() const;
    // The order of some child list changed behind the model's back (a sort): the all-items list is
    // rebuilt from the hierarchy when next read.
    void ChildOrderChanged() { InvalidateList(); }
    // Sum of the items' contributions to the tree's count of items of their own height.
    int32_t CountOwnHeightItems() const;
    // The text of Item in a column: the main text for -1 and the main column, else the column's own
    // (in a virtual tree, what the program supplies); empty for a column the item lacks.
    WideString ColumnText(TClTreeItem* Item, int32_t ColumnNum) const;
    // Checks the model's invariants (links, registration, the all-items list against a pre-order
    // walk, the cached positions, the holds); the empty string when they hold, else the first fault.
    AnsiString CheckIntegrity() const;

    // Deletions and clearing asked for while the tree paints (by a handler of the paint) are carried
    // out once the paint is over: the paint puts them off while it runs, and the end of the last
    // put-off (or of the last hold, when rows are still held then) carries them out.
    void BeginPutOff() { ++FPutOff; }
    void EndPutOff();

private:
    friend class TClTreeItem;
    friend class TClTreeItemHold;

    TClTreeItemsOwner* Tree() const { return FQuiet ? nullptr : FOwner; }
    void Changes(TClTreeChanges Value) const;
    TClTreeItem* NewItem();
    TClTreeItem* FinishAdd(TClTreeItem* Item, const WideString& Text, bool SetData, void* Data);
    TClTreeItem* ParentOrRoot(TClTreeItem* Item) const { return Item ? Item : FRoot; }
    TClTreeItem* ParentOf(TClTreeItem* Item) const { return Item ? Item->FParent : FRoot; }
    void CheckOwnItem(const TClTreeItem* Item) const;

    // All-items list upkeep. The list is either exact (FListValid) or stale and rebuilt from the
    // hierarchy when next read. Positions cached in the items are right below FIndexedUpTo. Changes
    // are made in place while the work stays within a budget that a rebuild renews, so that long runs
    // of changes (bulk adds and deletes inside one bracket) cost linear time.
    void InvalidateList() const;
    void EnsureList() const;
    void RebuildList() const;
    // Position of an item of the tree in the exact list.
    int32_t PositionOf(const TClTreeItem* Item) const;
    bool Spend(int64_t Work) const;
    // Registers Item (already linked at its place) and its sub-tree after Pred (nil: at the start).
    void RegisterSubtree(TClTreeItem* Item, TClTreeItem* Pred);
    void UnregisterItem(TClTreeItem* Item);
    // The block of Item's sub-tree was moved in the hierarchy; Pred is its new predecessor.
    void MoveBlock(TClTreeItem* Item, int32_t First, int32_t Last, TClTreeItem* Pred);

    // Walk helpers.
    int32_t AfterSubtree(const TClTreeItem* Item) const;
    // The topmost ancestor-or-self of Item that keeps it from being walked (a collapsed strict
    // ancestor, or a hidden ancestor-or-self); nil when Item is walked.
    TClTreeItem* Blocker(const TClTreeItem* Item, bool SkipCollapsed, bool SkipHidden) const;
    void WalkForward(int32_t StartPos, int32_t Index, bool VisibleOnly, bool CheckCollapsed,
                     const TClTreeItem* Branch, const TClIterateProc& IterateProc, void* IterateData);
    void WalkBack(int32_t StartPos, bool VisibleOnly, bool CheckCollapsed, const TClIterateProc& IterateProc,
                  void* IterateData);
    TClTreeItem* Search(TClTreeItem* StartItem, bool CheckStartItem, bool SubItemsOnly, bool VisibleOnly,
                        bool CheckCollapsed, bool Backwards, const std::function<bool(TClTreeItem*)>& Match);

    // Frees a detached item with its sub-tree, without events.
    static void FreeDetached(TClTreeItem* Item);

    // Holds and put-off deletions.
    void Hold(TClTreeItem* Item);
    void Unhold(TClTreeItem* Item);
    void Defer(TClTreeItem* Item);
    bool HasDeferred() const { return !FDeferred.empty() || FClearDeferred; }
    void RunDeferred();
    void ItemDestroyed(TClTreeItem* Item);

    TClTreeItemsOwner* FOwner;
    TClTreeItem* FRoot = nullptr;
    TClTreeItemClass FItemClass = nullptr;
    int32_t FItemCount = 0;
    mutable TClList FAllItems;
    mutable bool FListValid = true;
    mutable int32_t FIndexedUpTo = 0;
    mutable int64_t FBudget = 0;
    int32_t FHoldDepth = 0;
    bool FRunningDeferred = false;
    int32_t FPutOff = 0;
    bool FClearDeferred = false; // Clear was asked for while deletions were put off
    std::vector<TClTreeItem*> FDeferred;
    std::vector<TClTreeItem**> FWatches;
    bool FDestroying = false;
    bool FQuiet = false;
    // Sorting
    // Above 0 while a sort reorders child lists: deletions are put off until its hold ends.
    int32_t FSortDepth = 0;

    // Stream and text exchange: the limits of the stream being read (nil outside a read).
    struct TClTreeStreamReadState* FReadState = nullptr;
    // True while an item writes its sub-tree: the items below it are not checked again.
    bool FWriting = false;
    // The text exchange's line of each item, in absolute order.
    void EachLine(const std::function<void(const WideString& Line)>& Add) const;

    // Calls Visit(item) for every item below Top in pre-order, without recursion (trees may be
    // deep); a Visit that returns false ends the walk.
    template <typename F> static void WalkBelow(TClTreeItem* Top, F&& Visit);
};

template <typename F> void TClTreeItems::WalkBelow(TClTreeItem* Top, F&& Visit) {
    // Each entry is a parent and the next child to visit.
    std::vector<std::pair<TClTreeItem*, int32_t>> stack;
    stack.emplace_back(Top, 0);
    while (!stack.empty()) {
        TClTreeItem* node = stack.back().first;
        int32_t next = stack.back().second;
        if (next >= node->GetCount()) {
            stack.pop_back();
            continue;
        }
        stack.back().second = next + 1;
        TClTreeItem* child = node->Child(next);
        if (!Visit(child)) return;
        if (child->GetHasChildren()) stack.emplace_back(child, 0);
    }
}
