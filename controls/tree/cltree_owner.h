// The tree control as the item model sees it (TClTreeItemsOwner).
#pragma once

#include "controls/tree/cltree_types.h"

#include <memory>
#include <type_traits>

class TClList;
class TClHTMLData;
class TFont;
class TStream;

// A change of an item that the tree runs for it (TClTreeItemsOwner::ChangeItem): a reference to the
// caller's function, which outlives the call (no copy, nothing allocated: items change often).
class TClItemChange {
public:
    template <typename TFn>
    requires(!std::is_same_v<std::remove_cvref_t<TFn>, TClItemChange>) explicit TClItemChange(TFn& Fn)
        : FFn(const_cast<void*>(static_cast<const void*>(std::addressof(Fn)))),
          FCall([](void* F) { (*static_cast<TFn*>(F))(); }) {}
    void operator()() const { FCall(FFn); }

private:
    void* FFn;
    void (*FCall)(void*);
};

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
    // Runs Change, a change of Item named What (the item's setter): the tree marks it through its parts
    // as the item's own. A tree without a paint check just runs it.
    virtual void ChangeItem(TClTreeItem* /*Item*/, const char* /*What*/, TClItemChange Change) { Change(); }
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

    // Focus and selection. The tree sets and clears the items' focused and selected states
    // (TClTreeItem::SetFocusedState, SetSelectedState).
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

    // ----- What an item's content and appearance need of the tree.
    virtual bool IsLoading() const = 0;
    virtual bool GetShowImages() const = 0;
    virtual bool GetShowEmptyImages() const = 0;
    virtual bool GetShowEmptyImages2() const = 0;
    virtual bool GetShowButtons() const = 0;
    virtual bool GetShowLines() const = 0;
    virtual bool GetShowCheckboxes() const = 0;
    // The uniform row height.
    virtual int32_t GetLineHeight() const = 0;
    // The number of header sections (the columns while ShowColumns is on).
    virtual int32_t GetSectionCount() const = 0;
    // The horizontal extent of the header section whose Index is SectionIndex; false when none.
    virtual bool GetSectionBounds(int32_t SectionIndex, int32_t& Left, int32_t& Right) = 0;
    // The size of Item's cell in a column (-1: the main column).
    virtual void MeasureCell(TClTreeItem* Item, int32_t SectionIndex, TPoint& Size) = 0;
    virtual void AutoSizeAllColumns() = 0;
    // Sorts Parent's children now (a sort on a changed column text outside an update bracket).
    virtual void SortChildren(TClTreeItem* Parent) = 0;
    // Invalidates the part of Item's row between two content x positions; with DoCheck only when the
    // row is on screen.
    virtual void InvalidateItemPart(TClTreeItem* Item, bool DoCheck, int32_t Left, int32_t Right) = 0;
    // The tree's font, from which new cell styles take their font (nil: none).
    virtual TFont* GetTreeFont() = 0;
    // HTML texts: a new data preset with the tree's font, colours and link style (nil without a
    // renderer); preparing a text into it; freeing it.
    virtual TClHTMLData* CreateHTMLData() = 0;
    virtual void PrepareHTMLData(TClHTMLData* Data, const WideString& Text) = 0;
    virtual void DestroyHTMLData(TClHTMLData* Data) = 0;

    // Sorting
    // What an item's sort needs of the tree. The defaults are those of a tree without a header or
    // virtual values that sorts by text, ascending and case-sensitively.
    virtual TSortTypes GetSortType() const { return stText; }
    virtual bool GetSortUseCase() const { return true; }
    // The sort mark and the sort type (from the field type) of the header section with this index;
    // false when there is no such section.
    virtual bool GetSectionSortSetup(int32_t SectionIndex, TClSSortMode& SM, TSortTypes& ST);
    // Raises (Delta 1) or lowers (Delta -1) the count of running sorts.
    virtual void ChangeSortNesting(int32_t Delta);
    // The order of two items of one child list: negative, zero or positive (zero only for an item
    // and itself).
    virtual int32_t CompareItems(TClTreeItem* Item1, TClTreeItem* Item2, TClSSortMode SM, TSortTypes ST,
                                 int32_t SortSection);
    // A virtual tree's sort value (see TClVirtualValueNeededEvent); unassigned when nobody gives one.
    virtual void TriggerVirtualValueNeeded(TClTreeItem* Item, int32_t SectionIndex, int32_t VarType,
                                           Variant& Value);

    // ----- Stream and text exchange (a tree without the events need not implement these)
    // The application's data of Item in the item stream (OnItemSave, OnItemLoad).
    virtual void TriggerItemSaveEvent(TStream* /*Stream*/, TClTreeItem* /*Item*/) {}
    virtual void TriggerItemLoadEvent(TStream* /*Stream*/, TClTreeItem* /*Item*/) {}
    // Whether cell styles are written by the application (OnCellStyleSave assigned).
    virtual bool GetCellStylesByEvent() const { return false; }
    // One cell style of Item written or read by the application (OnCellStyleSave, OnCellStyleLoad).
    virtual void TriggerCellStyleSaveEvent(TClTreeItem* /*Item*/, TStream* /*Stream*/,
                                           TClCellStyle* /*Style*/) {}
    virtual void TriggerCellStyleLoadEvent(TClTreeItem* /*Item*/, TStream* /*Stream*/,
                                           TClCellStyle* /*Style*/) {}
};
