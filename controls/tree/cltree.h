// The item model of the control library's tree: TClTreeItem (one node with its state, options and
// texts), TClTreeItems (the collection under a hidden root item, with the all-items list in pre-order)
// and TClTreeItemsOwner, the face of the tree control that the model talks to.
//
// The model works without a window: everything it needs of the tree (the update bracket, focus and
// selection, the view's lists and the events) goes through TClTreeItemsOwner, which the tree control
// implements. A collection without an owner works as a plain data structure; the operations that need
// a tree then do nothing.
#pragma once

#include "controls/foundation/cllist.h"
#include "controls/foundation/clunicodestrings.h"
#include "platform/gui/graphics.h"
#include "platform/gui/stdctrls.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/types.h"

#include <functional>
#include <memory>
#include <vector>

KELVOR_DECLARE_EXCEPTION(EClTreeError, Exception);

class TClTreeItem;
class TClTreeItems;

namespace Cltree {

inline constexpr const char* SItemIndexOutOfBounds = "ClTree item index out of bounds.";
inline constexpr const char* SItemNotSpecified = "ClTree item not specified";
inline constexpr const char* SCantMoveToSubitem = "Can't move Item to one of its subitems.";

// Bits of an item's state word (GetState / SetState take the bit number).
inline constexpr int32_t StateFocused = 1;
inline constexpr int32_t StateSelected = 2;
inline constexpr int32_t StateCut = 3;
inline constexpr int32_t StateUnderlined = 4;
inline constexpr int32_t StateBold = 5;
inline constexpr int32_t StateItalic = 6;
inline constexpr int32_t StateExpanded = 7;
inline constexpr int32_t StateStrikedOut = 8;

// Bits of an item's option flags.
inline constexpr uint32_t FlagParentColors = 1u << 0;
inline constexpr uint32_t FlagParentStyle = 1u << 1;
inline constexpr uint32_t FlagSuppressLines = 1u << 2;
inline constexpr uint32_t FlagImageDrawn = 1u << 3;
inline constexpr uint32_t FlagImage2Drawn = 1u << 4;
inline constexpr uint32_t FlagForceButtons = 1u << 5;
inline constexpr uint32_t FlagStrikedOutLine = 1u << 6;
inline constexpr uint32_t FlagDrawHLine = 1u << 7;
inline constexpr uint32_t FlagReserved8 = 1u << 8;
inline constexpr uint32_t FlagAllowEdit = 1u << 9;
inline constexpr uint32_t FlagUseBkColor = 1u << 10;
inline constexpr uint32_t FlagDeleting = 1u << 11;
inline constexpr uint32_t FlagUseStyles = 1u << 12;
inline constexpr uint32_t FlagMultiline = 1u << 13;
inline constexpr uint32_t FlagHidden = 1u << 14;
inline constexpr uint32_t FlagEnabled = 1u << 15;
inline constexpr uint32_t FlagSuppressButtons = 1u << 16;
inline constexpr uint32_t FlagCheckBoxEnabled = 1u << 17;
inline constexpr uint32_t FlagShowCheckBox = 1u << 18;
inline constexpr uint32_t FlagIsHTML = 1u << 19;
inline constexpr uint32_t FlagOwnerHeight = 1u << 20;
inline constexpr uint32_t FlagSorting = 1u << 21;
inline constexpr uint32_t FlagHintIsHTML = 1u << 22;

// The options of a new item.
inline constexpr uint32_t NewItemFlags = FlagParentColors | FlagParentStyle | FlagDrawHLine | FlagReserved8 |
                                         FlagAllowEdit | FlagUseBkColor | FlagEnabled | FlagCheckBoxEnabled |
                                         FlagOwnerHeight;

// Height word: the low half caches the measured height (this value while not measured), the high half
// holds the explicit height (0 = none).
inline constexpr uint32_t HeightNotMeasured = 0xFFFF;

} // namespace Cltree

enum TClItemBorderStyle : uint8_t { ibsNone, ibsRaised, ibsFlat, ibsSunken, ibsSpace };
enum TClCheckBoxType : uint8_t { ectCheckBox, ect3SCheckBox, ectRadioButton };
enum TNodeAttachMode : uint8_t { naAdd, naAddFirst, naAddChild, naAddChildFirst, naInsert };
enum TItemChangeMode : uint8_t { icmText, icmState, icmCheckState, icmColumnText };
enum TVirtualityLevel : uint8_t { vlNone, vlTextAndStyles };
enum TSortModes : uint8_t { smNone, smAdd, smClick, smAddClick };

// What a change of the items leaves for the tree and its view to redo when the outermost update
// bracket closes.
enum TClTreeChange : uint8_t {
    tchUpdatePending,      // the tree: some change waits for the end of the bracket
    tchInvalidateRows,     // the view: repaint the rows
    tchInvalidateClient,   // the view: repaint the whole client area
    tchRecount,            // the view: recount the visible items
    tchRebuildVisibleList, // the view: rebuild its list of rows on screen
    tchStaleHRange,        // the view: its horizontal range must be recomputed
    tchSortPending,        // the tree: sort the whole tree
    tchAutoSizePending,    // the tree: size the columns to their contents
    tchSelectionChanged    // the tree: some item's selection changed
};
using TClTreeChanges = Set<TClTreeChange>;

// The tree control as the item model sees it. The tree implements every operation; a test or a
// window-less user may implement it as plainly as it likes. Calls that raise the tree's events may
// run application code, which may change or delete items (see TClTreeItemHold).
class TClTreeItemsOwner {
public:
    virtual ~TClTreeItemsOwner() = default;

    // Update bracket: true opens one, false closes one; closing the outermost runs the deferred work.
    virtual void SetUpdating(bool Value) = 0;
    virtual bool GetUpdating() const = 0;
    virtual bool IsDestroying() const = 0;
    // Records work for the end of the bracket.
    virtual void RequestChanges(TClTreeChanges Changes) = 0;
    // The view recomputes its horizontal range now.
    virtual void DefineHRange() = 0;
    virtual void AutoSizeColumn(int32_t SectionIndex) = 0;
    // The view paints what is invalid now.
    virtual void UpdateView() = 0;
    // Adds Delta to the count of items whose row height is their own.
    virtual void AdjustOwnHeightCount(int32_t Delta) = 0;
    // Adds Delta to the clearing counter (while above 0 the tree raises no OnChanging) and returns it.
    virtual int32_t ChangeClearingCount(int32_t Delta) = 0;
    // The count of visible items as recounted at the end of the last update.
    virtual int32_t GetTotalVisCount() = 0;

    // Options.
    virtual TVirtualityLevel GetVirtualityLevel() const = 0;
    virtual bool GetFilteredVisibility() const = 0;
    virtual bool GetShowRootButtons() const = 0;
    virtual bool GetAdjustMultilineHeight() const = 0;
    virtual bool GetShowColumns() const = 0;
    virtual bool GetMultiSelect() const = 0;
    virtual bool GetKeepSelectionWithinLevel() const = 0;
    virtual bool GetMoveFocusOnCollapse() const = 0;
    virtual bool GetDeselectChildrenOnCollapse() const = 0;
    virtual bool GetAutoExpand() const = 0;
    virtual void SetAutoExpand(bool Value) = 0;
    virtual int32_t GetMainTreeColumn() const = 0;
    virtual TSortModes GetSortMode() const = 0;
    virtual int32_t GetSortSection() const = 0;
    // A sort is running.
    virtual bool IsSorting() const = 0;

    // Focus and selection. The tree sets and clears the items' focused and selected state bits
    // (TClTreeItem::SetStateBit).
    virtual TClTreeItem* GetFocused() const = 0;
    virtual void SetFocused(TClTreeItem* Item) = 0;
    // Moves the focus; with Forced an OnChanging veto does not keep it. True when it moved.
    virtual bool DoSetFocused(TClTreeItem* Item, bool Forced) = 0;
    virtual TClTreeItem* GetSelected() const = 0;
    virtual void SetSelected(TClTreeItem* Item) = 0;
    // Clears the view's selected item when it is Item, without moving the focus.
    virtual void ForgetSelected(TClTreeItem* Item) = 0;
    virtual int32_t GetSelCount() const = 0;
    // The multi-selection list; nil while MultiSelect is off.
    virtual TClList* GetSelectionList() = 0;
    virtual TClTreeItem* GetDropTarget() const = 0;
    // Moves focus and selection off items hidden by the filter.
    virtual void UpdateDiffItems() = 0;
    virtual void EnsureVisible(TClTreeItem* Item) = 0;

    // The view.
    // Invalidates the row of Item; with DoCheck only when the row is on screen.
    virtual void InvalidateItem(TClTreeItem* Item, bool DoCheck) = 0;
    // Drops every reference the view keeps to Item (delayed edit, pending click, hot item) and ends
    // an in-place edit of it as cancelled.
    virtual void ForgetItem(TClTreeItem* Item) = 0;
    virtual void RemoveFromVisibleList(TClTreeItem* Item) = 0;
    virtual void ClearVisibleList() = 0;
    virtual bool IsInView(TClTreeItem* Item) = 0;
    virtual TRect GetItemRect(TClTreeItem* Item) = 0;
    virtual void EditItem(TClTreeItem* Item, int32_t SectionIndex) = 0;
    virtual void EndEditItem(bool Cancel) = 0;

    // Events.
    virtual void DoItemDelete(TClTreeItem* Item) = 0;
    virtual void DoItemChange(TClTreeItem* Item, TItemChangeMode ItemChangeMode) = 0;
    virtual void DoItemExpanding(TClTreeItem* Item, bool& CanProcess) = 0;
    virtual void DoItemExpand(TClTreeItem* Item) = 0;
    virtual void DoItemCollapsing(TClTreeItem* Item, bool& CanProcess) = 0;
    virtual void DoItemCollapse(TClTreeItem* Item) = 0;
    virtual void DoItemFocused() = 0;
    virtual void TriggerItemSelectedChangeEvent(TClTreeItem* Item) = 0;
    virtual void TriggerVirtualTextNeeded(TClTreeItem* Item, int32_t SectionIndex, WideString& Text) = 0;
    virtual void TriggerVirtualHintNeeded(TClTreeItem* Item, WideString& Hint) = 0;
};

// The texts of an item of a non-virtual tree.
struct TClTreeItemStaticData {
    WideString Text;
    std::unique_ptr<TClWideStringList> ColText;
    WideString Hint;
};

// Makes an item of a given class: the collection's item class.
using TClTreeItemClass = TClTreeItem* (*)(TClTreeItemsOwner* Owner);
template <class T> TClTreeItem* ClTreeItemClassOf(TClTreeItemsOwner* Owner) {
    return new T(Owner);
}

using TClIterateProc = std::function<void(TClTreeItem* Item, int32_t Index, bool& ContinueIterate,
                                          void* IterateData, TClTreeItemsOwner* Tree)>;
using TClLookupCompareProc = std::function<bool(TClTreeItem* Item, void* SearchDetails)>;

class TClTreeItem : public TPersistent {
public:
    explicit TClTreeItem(TClTreeItemsOwner* Owner);
    ~TClTreeItem() override;
    TClTreeItem(const TClTreeItem&) = delete;
    TClTreeItem& operator=(const TClTreeItem&) = delete;
    AnsiString ClassName() const override { return "TClTreeItem"; }

    // Copies Source's content and a copy of its sub-tree into this item, which keeps its place. Source
    // may lie inside this item's sub-tree or hold this item in its own: the copy is then taken from a
    // snapshot. A descendant that copies fields of its own does so before calling this one, because
    // Source may be freed by it when it lay in this item's sub-tree.
    void Assign(TPersistent* Source) override;

    // ----- Navigation -----
    TClTreeItem* GetParent() const { return FParent == FHiddenRoot ? nullptr : FParent; }
    int32_t GetLevel() const;
    TClTreeItem* GetAncestor() const;
    bool IsUnder(const TClTreeItem* Item) const;
    bool HasAsParent(const TClTreeItem* Item) const { return IsUnder(Item); }
    int32_t IndexOf(const TClTreeItem* Item) const;
    int32_t GetCount() const { return FChildren ? FChildren->GetCount() : 0; }
    TClTreeItem* GetItems(int32_t Index) const;
    TClTreeItem* GetChildByIndex(int32_t Index) const;
    int32_t GetChildIndex(const TClTreeItem* Child) const;
    int32_t GetIndex() const;
    bool GetHasChildren() const { return GetCount() > 0; }
    int32_t GetChildrenCount() const;
    TClTreeItem* GetFirstChild() const;
    TClTreeItem* GetLastChild() const;
    TClTreeItem* GetFirstSibling() const;
    TClTreeItem* GetLastSibling() const;
    TClTreeItem* GetNextSibling() const;
    TClTreeItem* GetPrevSibling() const;
    TClTreeItem* GetNextChild(const TClTreeItem* Child) const;
    TClTreeItem* GetPrevChild(const TClTreeItem* Child) const;
    TClTreeItem* GetLastSubItem() const;
    virtual TClTreeItem* GetNext() const;
    virtual TClTreeItem* GetPrev() const;
    TClTreeItem* GetNextVisible() const;
    TClTreeItem* GetPrevVisible() const;
    TClTreeItem* GetFirstVisibleChild() const;
    bool GetHasVisibleChildren() const;
    bool GetFullExpand() const;
    bool IsVisible() const;
    bool GetFullyVisible() const;
    int32_t GetVisIndex() const;
    int32_t GetAbsIndex() const;
    bool GetSelected() const { return (FSelectionWord & 2u) != 0; }
    bool IsExpanded() const { return GetState(Cltree::StateExpanded); }
    bool GetDropTarget() const;
    WideString GetFullName(const WideString& Separator) const;
    WideString GetFullNameEx(const WideString& Separator, bool AddRoot) const;

    // ----- State, selection, expansion, visibility -----
    bool GetState(int32_t Index) const;
    void SetState(int32_t Index, bool Value);
    void SetSelected(bool Value);
    void Expand(bool Recursive);
    void Collapse(bool Recursive);
    void SetExpanded(bool Value);
    void MakeFullyExpanded(bool Value);
    void SetHidden(bool Value);
    void SetFullyVisible(bool Value);
    void MakeVisible();
    void EditText();
    void EndEdit(bool Cancel);
    TRect DisplayRect(bool TextOnly) const;
    int32_t GetTextDim(int32_t Index) const;

    // Raw state for the tree's focus and selection bookkeeping: no events, no repaint.
    uint16_t GetStateWord() const { return FState; }
    void SetStateBit(int32_t Index, bool Value);
    uint32_t GetSelectionWord() const { return FSelectionWord; }
    void SetSelectionWord(uint32_t Value) { FSelectionWord = Value; }

    // ----- Structure -----
    int32_t AddChild(TClTreeItem* Child);
    int32_t AddLastChild(TClTreeItem* Child);
    int32_t InsertChild(int32_t Index, TClTreeItem* Child);
    void AddExistingChild(TClTreeItem* Child);
    void MoveTo(TClTreeItem* NewParent);
    void MoveToIns(TClTreeItem* NewParent, int32_t Index);
    virtual void MoveToItem(TClTreeItem* Item, TNodeAttachMode Mode);
    void SetIndex(int32_t Index);
    virtual void Delete();
    void DeleteChild(TClTreeItem* Child);
    void Clear();
    void RemoveChild(TClTreeItem* Child);
    void RemoveSubChild(TClTreeItem* Child);
    void ClearSubChild();
    void ExchangeItems(int32_t I, int32_t J);

    // ----- Texts -----
    WideString GetText() const;
    virtual void SetText(const WideString& Value);
    // The column texts; nil in a virtual tree.
    TClWideStringList* GetColText() const { return FStaticData ? FStaticData->ColText.get() : nullptr; }
    virtual WideString GetHint() const;
    void SetHint(const WideString& Value);
    // The column-text list's change event.
    virtual void OnColTextChange();
    void NewStaticData();
    void DisposeStaticData();
    void FillStaticData() {}
    TClTreeItemStaticData* GetStaticData() const { return FStaticData.get(); }

    // Repaint requests of the item's row.
    void UpdateItem();
    void RedrawItem(bool DoCheck);

    // ----- Fields -----
    TClTreeItemsOwner* GetOwner() const { return FOwner; }
    TClTreeItems* GetOwnerItems() const { return FOwnerItems; }
    int32_t GetTag() const { return FTag; }
    void SetTag(int32_t Value) { FTag = Value; }
    void* GetData() const { return FData; }
    void SetData(void* Value) { FData = Value; }
    void* GetUserPointer() const { return FUserPointer; }
    void SetUserPointer(void* Value) { FUserPointer = Value; }
    const std::shared_ptr<void>& GetDataInterface() const { return FDataInterface; }
    void SetDataInterface(std::shared_ptr<void> Value) { FDataInterface = std::move(Value); }
    uint32_t GetOptionFlags() const { return FFlags; }
    uint32_t GetHeightWord() const { return FHeightWord; }
    TClItemBorderStyle GetBorderStyle() const { return FBorderStyle; }
    TCheckBoxState GetCheckBoxState() const { return FCheckBoxState; }
    TClCheckBoxType GetCheckBoxType() const { return FCheckBoxType; }
    TColor GetColor() const { return FColor; }
    TColor GetBkColor() const { return FBkColor; }
    TColor GetRowBkColor() const { return FRowBkColor; }
    TColor GetStrikedLineColor() const { return FStrikedLineColor; }
    TColor GetBorderSpaceColor() const { return FBorderSpaceColor; }
    int32_t GetImageIndex() const { return FImageIndex; }
    int32_t GetStImageIndex() const { return FStImageIndex; }
    int32_t GetImageIndex2() const { return FImageIndex2; }
    int32_t GetStImageIndex2() const { return FStImageIndex2; }
    int32_t GetIndentAdjust() const { return FIndentAdjust; }
    int8_t GetOverlayIndex() const { return FOverlayIndex; }
    int8_t GetOverlayIndex2() const { return FOverlayIndex2; }

    // Option flags.
    bool GetParentColors() const { return Flag(Cltree::FlagParentColors); }
    bool GetParentStyle() const { return Flag(Cltree::FlagParentStyle); }
    bool GetSuppressLines() const { return Flag(Cltree::FlagSuppressLines); }
    bool GetForceButtons() const { return Flag(Cltree::FlagForceButtons); }
    bool GetStrikedOutLine() const { return Flag(Cltree::FlagStrikedOutLine); }
    bool GetDrawHLine() const { return Flag(Cltree::FlagDrawHLine); }
    bool GetAllowEdit() const { return Flag(Cltree::FlagAllowEdit); }
    bool GetUseBkColor() const { return Flag(Cltree::FlagUseBkColor); }
    bool GetUseStyles() const { return Flag(Cltree::FlagUseStyles); }
    bool GetMultiline() const { return Flag(Cltree::FlagMultiline); }
    bool GetHidden() const { return Flag(Cltree::FlagHidden); }
    bool GetEnabled() const { return Flag(Cltree::FlagEnabled); }
    bool GetSuppressButtons() const;
    bool GetCheckBoxEnabled() const { return Flag(Cltree::FlagCheckBoxEnabled); }
    bool GetShowCheckBox() const { return Flag(Cltree::FlagShowCheckBox); }
    bool GetIsHTML() const { return Flag(Cltree::FlagIsHTML); }
    bool GetOwnerHeight() const;
    bool GetHintIsHTML() const { return Flag(Cltree::FlagHintIsHTML); }

    // What this item adds to the tree's count of items of their own height.
    int32_t OwnHeightContribution() const;

protected:
    bool Flag(uint32_t Mask) const { return (FFlags & Mask) != 0; }
    // The tree behind the collection, or nil when there is none (or the collection is being torn
    // down and has stopped talking to it).
    TClTreeItemsOwner* Tree() const;
    bool IsHiddenRoot() const { return FHiddenRoot == this; }
    bool IsVirtualTree() const;

    // Content fields, in the order of the item record.
    int32_t FTag = 0;
    void* FUserPointer = nullptr;
    std::shared_ptr<void> FDataInterface;
    intptr_t FSortValue = 0;
    int32_t FSortValueKind = 0;
    int32_t FSortDataCount = 0;
    std::unique_ptr<TClTreeItemStaticData> FStaticData;
    TClItemBorderStyle FBorderStyle = ibsNone;
    uint32_t FHeightWord = Cltree::HeightNotMeasured;
    TCheckBoxState FCheckBoxState = cbUnchecked;
    TClCheckBoxType FCheckBoxType = ectCheckBox;
    uint16_t FState = 0;
    uint32_t FSelectionWord = 0;
    std::unique_ptr<TClList> FChildren;
    TClTreeItemsOwner* FOwner = nullptr;
    TClTreeItems* FOwnerItems = nullptr;
    void* FData = nullptr;
    TColor FRowBkColor = 0;
    TColor FColor = 0;
    TColor FBkColor = 0;
    TColor FStrikedLineColor = 0;
    uint32_t FFlags = Cltree::NewItemFlags;
    TRect FTextRect;
    int32_t FImageIndex = -1;
    int32_t FStImageIndex = -1;
    int32_t FImageIndex2 = -1;
    int32_t FStImageIndex2 = -1;
    TClTreeItem* FParent = nullptr;
    TClTreeItem* FHiddenRoot = nullptr;
    int32_t FIndentAdjust = 0;
    TColor FBorderSpaceColor = clWindow;
    int8_t FOverlayIndex = -1;
    int8_t FOverlayIndex2 = -1;

private:
    friend class TClTreeItems;
    friend class TClTreeItemHold;

    TClTreeItem* Child(int32_t Index) const { return static_cast<TClTreeItem*>(FChildren->FastGet(Index)); }
    // In the tree's all-items list (the hidden root item never is).
    bool InTree() const { return FInTree; }
    // This item is the hidden root item or is registered under it.
    bool IsAttached() const { return FInTree || IsHiddenRoot(); }
    // True when this item is Item or lies below it (the hidden root item counts).
    bool IsInSubtreeOf(const TClTreeItem* Item) const;
    // Links Child into the child list at Index (-1: last) and sets its parent.
    void LinkChild(TClTreeItem* Child, int32_t Index);
    // Takes Child out of the child list, freeing the list when it becomes empty.
    void UnlinkChild(TClTreeItem* Child);
    // Links Child at Index (-1: last) and, when this item is attached, registers it with its
    // sub-tree in the all-items list.
    void AttachChild(TClTreeItem* Child, int32_t Index);
    // Deletes Child with its sub-tree; false when the deletion was put off or refused.
    bool DoDeleteChild(TClTreeItem* Child);
    // Unregisters Child with its sub-tree (which stays linked) from the tree.
    void DoRemoveSubChild(TClTreeItem* Child);
    // Moves focus and selection off Child, which is leaving the tree, and raises OnItemDeletion.
    void ReleaseFromTree(TClTreeItem* Child);
    void AssignFrom(TClTreeItem* Source);
    // The first sibling after (Step 1) or before (Step -1) Child that is still in the tree.
    TClTreeItem* SiblingInTree(TClTreeItem* Child, int32_t Step) const;
    // Asks the tree to sort on a change when its sort mode says so.
    void RequestSortOnChange(bool SkipWhileSorting);
    void Changes(TClTreeChanges Value) const;
    // Stale horizontal range when the width of this item's row matters for it.
    void StaleHRangeIfShown() const;

    // Bookkeeping of the collection: position in the all-items list (valid while the list says so),
    // registration, and how many holds lie on this item and its sub-tree.
    int32_t FAbsIndex = -1;
    int32_t FHoldsBelow = 0;
    bool FInTree = false;
};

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

    // From another collection: a copy of its whole tree; nothing is focused or selected afterwards.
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
    // Checks the model's invariants (links, registration, the all-items list against a pre-order
    // walk, the cached positions, the holds); the empty string when they hold, else the first fault.
    AnsiString CheckIntegrity() const;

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
    WideString ColumnText(TClTreeItem* Item, int32_t ColumnNum) const;
    TClTreeItem* Search(TClTreeItem* StartItem, bool CheckStartItem, bool SubItemsOnly, bool VisibleOnly,
                        bool CheckCollapsed, bool Backwards, const std::function<bool(TClTreeItem*)>& Match);

    // Frees a detached item with its sub-tree, without events.
    static void FreeDetached(TClTreeItem* Item);

    // Holds and put-off deletions.
    void Hold(TClTreeItem* Item);
    void Unhold(TClTreeItem* Item);
    void Defer(TClTreeItem* Item);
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
    std::vector<TClTreeItem*> FDeferred;
    std::vector<TClTreeItem**> FWatches;
    bool FDestroying = false;
    bool FQuiet = false;
};
