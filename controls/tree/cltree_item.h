// One node of the tree's item model (TClTreeItem): its state, options, texts, appearance and links.
#pragma once

#include "controls/foundation/cllist.h"
#include "controls/foundation/clunicodestrings.h"
#include "controls/tree/cltree_cellstyle.h"
#include "controls/tree/cltree_owner.h"
#include "platform/gui/paintcheck.h"
#include "platform/gui/stdctrls.h"

#include <functional>
#include <memory>

class TClArray;

// Sorting
namespace Cltree {
// The next item serial (see TClTreeItem::GetSerial).
uint64_t NewItemSerial();
} // namespace Cltree

// An item's prepared text key: UTF-16 for text sorts, ANSI for the types that fall back to text.
struct TClSortText {
    WideString Wide;
    AnsiString Ansi;
};

// The texts and styles of an item of a non-virtual tree.
struct TClTreeItemStaticData {
    WideString Text;
    std::unique_ptr<TClWideStringList> ColText;
    WideString Hint;
    std::unique_ptr<TClCellStyle> MainStyle;
    // The further styles, created on demand; the list frees the styles it loses.
    std::unique_ptr<TClList> Styles;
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

    // The tree's focus and selection bookkeeping: the focused state, or the selected state with the
    // selection word's bit, set raw (no event, no repaint: the tree raises and repaints what follows),
    // each a change of the item under its own name, marked through the tree's parts.
    uint16_t GetStateWord() const { return FState; }
    uint32_t GetSelectionWord() const { return FSelectionWord; }
    void SetFocusedState(bool Value);
    void SetSelectedState(bool Value);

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

    // The width of the main cell as the tree measures it.
    virtual int32_t GetWidth();

    // ----- Appearance: each setter stores a changed value and repaints what it changes -----
    // Index 1 sets Color (the text colour), any other index BkColor (the text's background).
    void SetColor(int32_t Index, TColor Value);
    void SetUseBkColor(bool Value);
    void SetParentColors(bool Value);
    void SetEnabled(bool Value);
    void SetStrikedOutLine(bool Value);
    void SetDrawHLine(bool Value);
    void SetBorderStyle(TClItemBorderStyle Value);
    void SetStrikedLineColor(TColor Value);
    void SetBorderSpaceColor(TColor Value);
    void SetAllowEdit(bool Value);
    void SetHintIsHTML(bool Value);
    void SetParentStyle(bool Value);
    virtual void SetRowBkColor(TColor Value);
    // Images (-1: none, or the tree's picture event decides); overlays -1 to 3, others ignored.
    void SetImageIndex(int32_t Value);
    void SetStImageIndex(int32_t Value);
    void SetImageIndex2(int32_t Value);
    void SetStImageIndex2(int32_t Value);
    void SetOverlayIndex(int32_t Value);
    void SetOverlayIndex2(int32_t Value);
    void SetForceButtons(bool Value);
    void SetSuppressButtons(bool Value);
    void SetShowCheckBox(bool Value);
    void SetIndentAdjust(int32_t Value);
    void SetSuppressLines(bool Value);

    // ----- Check box (none of these raises OnItemChecked) -----
    void SetCheckBoxState(TCheckBoxState Value);
    bool GetChecked() const { return FCheckBoxState == cbChecked; }
    // Ticking a radio button clears the radio buttons among its siblings.
    void SetChecked(bool Value);
    void SetCheckBoxType(TClCheckBoxType Value);
    void SetCheckBoxEnabled(bool Value);

    // ----- Cell styles (nil and 0 in a virtual tree) -----
    void SetUseStyles(bool Value);
    TClCellStyle* GetMainStyle() const { return FStaticData ? FStaticData->MainStyle.get() : nullptr; }
    // A new style for a further column, a copy of the main style; appended to the style list.
    virtual TClCellStyle* AddStyle();
    // Removes Style from the style list, which frees it.
    virtual void RemoveStyle(TClCellStyle* Style);
    // A further style by index (the list's own range check applies); nil without a list.
    TClCellStyle* GetStyles(int32_t Index) const;
    void SetStyles(int32_t Index, TClCellStyle* Style);
    int32_t GetStylesCount() const;
    void CreateStyles();

    // ----- Height -----
    // The tree's LineHeight, the explicit height, or the measured one (cached).
    int32_t GetHeight();
    void SetOwnerHeight(bool Value);
    // The explicit height (0: none); kept in 16 bits, 0 to 0xFFFE.
    int32_t GetExplicitHeight() const { return static_cast<int32_t>(FHeightWord >> 16); }
    void SetHeight(int32_t Value);
    // Forgets the measured height.
    void RecalcHeight();
    virtual void SetMultiline(bool Value);
    // The height of the rows of the shown descendants.
    int32_t CalcSubItemsHeight();

    // ----- HTML texts -----
    void SetIsHTML(bool Value);
    void ReRenderMainText();
    void ReRenderAllTexts();
    // The prepared main text (nil when it is not HTML) and those of the column texts.
    TClHTMLData* GetMainHTMLData() const { return FMainHTMLData; }
    TClHTMLData* GetColumnHTMLData(int32_t Index) const;

    // Where the main text lies as the row was last laid out to be shown or hit, in content coordinates
    // (x plus LeftPosition, and for a locked main column client x); the view's layout step records it,
    // painting (the focus rectangle, the strike-out line), hit testing and line hints read it.
    const TRect& GetTextRect() const { return FTextRect; }
    void SetTextRect(const TRect& Value) {
        if (Value != FTextRect) Change("SetTextRect", [&] { FTextRect = Value; });
    }
    // Whether the row as last laid out shows the first (second) image or keeps its room; written by the
    // view's layout step, no repaint.
    bool GetImageDrawn() const { return Flag(Cltree::FlagImageDrawn); }
    void SetImageDrawn(bool Value) {
        if (Value != GetImageDrawn())
            Change("SetImageDrawn", [&] { SetFlag(Cltree::FlagImageDrawn, Value); });
    }
    bool GetImage2Drawn() const { return Flag(Cltree::FlagImage2Drawn); }
    void SetImage2Drawn(bool Value) {
        if (Value != GetImage2Drawn())
            Change("SetImage2Drawn", [&] { SetFlag(Cltree::FlagImage2Drawn, Value); });
    }

    // Repaint requests of the item's row.
    void UpdateItem();
    void RedrawItem(bool DoCheck);
    // The part of the row between two content x positions.
    void RedrawItemPart(bool DoCheck, int32_t Left, int32_t Right);

    // ----- Fields -----
    TClTreeItemsOwner* GetOwner() const { return FOwner; }
    TClTreeItems* GetOwnerItems() const { return FOwnerItems; }
    int32_t GetTag() const { return FTag; }
    void SetTag(int32_t Value) {
        if (Value != FTag) Change("SetTag", [&] { FTag = Value; });
    }
    void* GetData() const { return FData; }
    void SetData(void* Value) {
        if (Value != FData) Change("SetData", [&] { FData = Value; });
    }
    void* GetUserPointer() const { return FUserPointer; }
    void SetUserPointer(void* Value) {
        if (Value != FUserPointer) Change("SetUserPointer", [&] { FUserPointer = Value; });
    }
    const std::shared_ptr<void>& GetDataInterface() const { return FDataInterface; }
    void SetDataInterface(std::shared_ptr<void> Value) {
        if (Value != FDataInterface) Change("SetDataInterface", [&] { FDataInterface = std::move(Value); });
    }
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

    // Sorting
    // Sorts the children (with Recursive every level below as well); a single child is left alone
    // unless Recursive asks for the levels below it.
    void Sort(bool Recursive);
    // Sorts the child range L..R by the tree's CompareItems with the sort mark SM, the type ST and the
    // key column SortSection (-1: the main text).
    void QuickSort(bool Recursive, int32_t L, int32_t R, TClSSortMode SM, TSortTypes ST, int32_t SortSection);
    // Prepares the item's key for a sort (the first holder) or counts one more holder.
    void AddSortData(TSortTypes ST, int32_t SortSection);
    // Counts one holder less; the last one frees the key.
    void ReleaseSortData();
    // Rewrites the all-items list from StartIndex with this item's sub-tree in pre-order.
    void NormalizeSorts(int32_t StartIndex);
    // The prepared key: its kind (-1 none, 0 integer, 1 Boolean, 3 floating point, 4 text, 12 currency
    // scaled by 10000) and how many sorts hold it.
    int32_t GetSortValueKind() const { return FSortValueKind; }
    int32_t GetSortDataCount() const { return FSortDataCount; }
    int64_t GetSortInteger() const { return FSortValue; }
    double GetSortFloat() const;
    const TClSortText* GetSortText() const { return FSortText.get(); }
    // A number given to each item when it is made, in the order items are made: equal keys sort by it,
    // so that their order is the same on every run and every sort.
    uint64_t GetSerial() const { return FSerial; }
    // The text of column Section that the item's sort keys are made of: the main text for -1 and the
    // main column, else the column text (one to the left beyond the main column); empty when missing.
    WideString GetSortColumnText(int32_t Section) const;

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

    // ----- Stream and text exchange -----
    // Writes the item and its sub-tree in the newest layout of the item stream; a sub-tree nested deeper
    // than the reader takes raises EWriteError before anything is written.
    virtual void WriteData(TStream* Stream);
    // Reads the item's fields and creates and reads its children (appended as last children). The
    // bytes are untrusted: a stream that ends early or carries impossible counts raises EReadError.
    virtual void ReadData(TStream* Stream);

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
    int64_t FSortValue = 0;
    int32_t FSortValueKind = -1;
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
    // Prepared HTML texts: the main text and, while IsHTML is on, the column texts by index.
    TClHTMLData* FMainHTMLData = nullptr;
    std::unique_ptr<TClArray> FHTMLArray;
    // Sorting
    std::unique_ptr<TClSortText> FSortText;
    uint64_t FSerial = Cltree::NewItemSerial();

private:
    friend class TClTreeItems;
    friend class TClTreeItemHold;

    void SetFlag(uint32_t Mask, bool Value) { FFlags = Value ? FFlags | Mask : FFlags & ~Mask; }
    // A state bit, raw: for the item's own changes, which mark themselves.
    void SetStateBit(int32_t Index, bool Value);
    // After a change of the item's width: the main column is sized now, at the end of the bracket or
    // not at all; then the view's horizontal range is recomputed (outside a bracket; stale inside
    // one), made stale, or left alone; then the row is repainted.
    enum class TColumnSizing : uint8_t { None, Now, Pending };
    enum class TRangeStep : uint8_t { None, Stale, Define };
    void WidthChanged(TColumnSizing Sizing, TRangeStep Range);
    // The four image index setters: Field := Value as the change What; with the tree's ShowImages the
    // width changed (the second list's images with Second), inside a bracket of its own with OwnBracket.
    void SetImageField(int32_t& Field, int32_t Value, const char* What, bool Second, bool OwnBracket,
                       TRangeStep Range);
    // Runs Fn, a change of the item named What (its setter's name): the tree marks it through its parts
    // as the item's own, so that one made while a window paints is reported by that name. An item
    // without a tree just runs it, and so does every item of a build without the paint check, where
    // there is nothing to mark (items change often: a bulk load costs no more for the route).
    template <typename TFn> void Change([[maybe_unused]] const char* What, TFn&& Fn) {
        if constexpr (Paintcheck::Enabled) {
            if (TClTreeItemsOwner* tree = Tree()) {
                tree->ChangeItem(this, What, TClItemChange(Fn));
                return;
            }
        }
        Fn();
    }
    // Sizing at the end of the bracket when the condition holds, else at once.
    static TColumnSizing PendingIf(bool Condition) {
        return Condition ? TColumnSizing::Pending : TColumnSizing::Now;
    }
    // After a change of the check box: repaints its cell.
    void CheckBoxChanged();
    // After a change that can alter the row's height: recount and rebuild the rows, repaint.
    void HeightChanged();
    void FreeMainHTMLData();
    void FreeHTMLArray();
    // A new HTML data holding Text prepared, or nil when Text is not HTML.
    TClHTMLData* RenderHTML(const WideString& Text);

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
    // The parts of deleting a child: put off (and noted) while it or an item below it is held or a sort
    // runs; released from the tree once its children are gone (with any that handlers gave it
    // meanwhile); unlinked and freed.
    bool DeletionPutOff(TClTreeItem* Child);
    void ReleaseEmptied(TClTreeItem* Child);
    void FreeEmptied(TClTreeItem* Child);
    // Deletes every child with its sub-tree, deepest first, without a call per level (Clear).
    void DeleteDescendants();
    // The next child a walk down the tree (DeleteDescendants, UnregisterDescendants) steps into at the
    // level of Item, the last child first: Next is the level's cursor. Nil once the level has none left.
    static TClTreeItem* NextChildOfWalk(const TClTreeItem* Item, int32_t& Next);
    // Unregisters Child with its sub-tree (which stays linked) from the tree.
    void DoRemoveSubChild(TClTreeItem* Child);
    // The last step of that for one item: Child, whose children have left, leaves the tree itself.
    void ReleaseSubChild(TClTreeItem* Child);
    // Unregisters every registered item below this one, deepest first, without a call per level
    // (ClearSubChild).
    void UnregisterDescendants();
    // The walk's hold on Item (stepped into from Parent) goes back up to Parent.
    void MoveHoldUp(TClTreeItem* Item, TClTreeItem* Parent);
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

    // Stream and text exchange: the parts of the item's record in the item stream.
    void ReadRecord(TStream* Stream, int32_t Version);
    void ReadOldRecord(TStream* Stream, int32_t Version);
    void WriteRecord(TStream* Stream) const;
    void ReadStyles(TStream* Stream, int32_t Version);
    void WriteStyles(TStream* Stream);
    void ReadChildren(TStream* Stream);
    // Whether the sub-tree of this item (on the first level) has more than Levels levels.
    bool NestsDeeperThan(int32_t Levels) const;

    // Bookkeeping of the collection: position in the all-items list (valid while the list says so),
    // registration, and how many holds lie on this item and its sub-tree.
    int32_t FAbsIndex = -1;
    int32_t FHoldsBelow = 0;
    bool FInTree = false;

    // Sorting
    // One level of a sort: the partitions of the child range L..R, on keys already prepared.
    void SortRange(int32_t L, int32_t R, TClSSortMode SM, TSortTypes ST, int32_t SortSection);
};
