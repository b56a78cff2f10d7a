// The control library's multi-column tree control: TCustomClTree, published as TClTree. The unit's
// other classes have headers of their own: the vocabulary (cltree_types.h), the item model
// (cltree_item.h, cltree_items.h, cltree_cellstyle.h and the owner interface the model talks to,
// cltree_owner.h), the options (cltree_options.h), the client window TClTreeView (cltree_view.h) with
// its row layout (cltree_rowlayout.h), and the shared pictures (cltree_resources.h).
//
// The model works without a window: everything it needs of the tree (the update bracket, focus and
// selection, the view's lists, measuring and the events) goes through TClTreeItemsOwner, which the
// tree control implements. A collection without an owner works as a plain data structure; the
// operations that need a tree then do nothing.
//
// The control owns its items, its view, a column header and two scroll bars. Every change reaches the
// screen through the update bracket: setters and item operations record what must be redone (recount,
// rebuild the rows, repaint) and the close of the outermost bracket does it once:
//
//     auto* tree = new TClTree(Form);
//     tree->SetParent(Form);
//     tree->GetItems()->BeginUpdate();
//     TClTreeItem* day = tree->GetItems()->AddChild(nullptr, u"2024-05-01");
//     tree->GetItems()->AddChild(day, u"12:00:00")->SetImageIndex(2);
//     tree->GetItems()->EndUpdate();      // recounts, lays out and repaints once
//     tree->SetFocused(day);              // OnChanging, OnItemSelectedChange, OnItemFocused
//
// The control's state is kept in its parts (FParts): the options, and as state the update bracket, the
// rows' counts and height, the frame and the focus events, and the events; the view keeps the rows on
// screen, the positions and the marked items in its own. The parts are read as FParts.Options().Look and
// written only through them: each setter is one Set (pcNone: the update bracket, through RequestChanges,
// is the apply step that redoes what the change needs), a change of more than a field is one Mutate, and
// an item's setter runs through ChangeItem, marked as the item's own. The view reads the options through
// GetOptions and changes the tree only through its public members.
//
// The sources split by concern: cltree_item.cpp, cltree_items.cpp, cltree_structure.cpp and
// cltree_walks.cpp (the item model), cltree_content.cpp (texts, images, check boxes, colours, styles,
// heights, HTML), cltree_control.cpp (construction, the update bracket, line height, loading, window),
// cltree_options.cpp (the option setters and the published properties), cltree_focus.cpp (focus and
// selection), cltree_measure.cpp (cell measuring, column sizing), cltree_layout.cpp (the pieces' layout,
// the scroll bars, positions), cltree_view.cpp (the client window: rows, positions, wheel),
// cltree_rowlayout.cpp (the layout of the rows on screen), cltree_hints.cpp (line hints),
// cltree_paint.cpp (the paint cycle, rows, column cells, drag image), cltree_paintcell.cpp (the
// main-tree cell), cltree_input.cpp (hit testing and mouse input), cltree_keyboard.cpp (keys),
// cltree_resources.cpp (the shared button pictures and drag cursors), cltree_cellctl.cpp and
// cltree_cellctl_paint.cpp (the cell controls, cltree_cellctl.h), cltree_edit.cpp (in-place editing,
// cltree_edit.h), cltree_search.cpp (incremental search), cltree_drag.cpp (dragging items and dropping
// on the tree) and cltree_mouseframe.cpp (the mouse selection frame).
#pragma once

#include "controls/foundation/clscrollbar.h"
#include "controls/foundation/clxpthemedcontrol.h"
#include "controls/tree/clheader.h"
#include "controls/tree/cltree_cellctl.h"
#include "controls/tree/cltree_drag.h"
#include "controls/tree/cltree_edit.h"
#include "controls/tree/cltree_items.h"
#include "controls/tree/cltree_options.h"
#include "controls/tree/cltree_resources.h"
#include "platform/gui/graphics.h"
#include "platform/gui/stdctrls.h"

#include <memory>
#include <type_traits>
#include <utility>

class TChangeLink;
class TImgFormChangeLink;
class TClHTMLRender;
class TDragImageList;
class TClHook;
class TTimer;

// The update bracket and the work it defers to its outermost close.
struct TClTreeUpdateState {
    int32_t Count = 0;
    bool Pending = false;
    bool SortPending = false;
    bool Finishing = false;
    bool AutoSizePending = false;
    bool AutoSizing = false;
    int32_t ClearingCount = 0;
    bool Destroying = false;
    int32_t SortNesting = 0;
    bool operator==(const TClTreeUpdateState&) const = default;
};

// The rows as the tree counts them: the uniform row height, the visible count as last counted, the items
// whose rows have heights of their own.
struct TClTreeRowState {
    int32_t TotalVisCount = 0;
    int32_t OwnHeightCount = 0;
    int32_t LineHeight = 0;
    bool operator==(const TClTreeRowState&) const = default;
};

// The pieces' layout, the frame and the mouse over it.
struct TClTreeFrameState {
    bool Aligning = false;
    bool FrameMessagePosted = false;
    bool VScrollShown = false;
    bool HScrollShown = false;
    int32_t LayoutHeaderHeight = 0;
    int32_t LoadedHeaderHeight = -1;
    bool MouseInside = false;
    bool FormSizing = false;
    TCursor LastCursor = crArrow;
    bool operator==(const TClTreeFrameState&) const = default;
};

// Focus events and the delayed focus notice.
struct TClTreeFocusState {
    int32_t EventsMuted = 0;
    bool SelectionChanged = false;
    TClTreeItem* DelayedItem = nullptr;
    bool operator==(const TClTreeFocusState&) const = default;
};

using TClTreeTryEditEvent = std::function<void(TObject* Sender, TClTreeItem* Item, int32_t SectionIndex,
                                               TClFieldType& CellType, bool& CanEdit)>;
using TClTreeEditorNeededEvent =
    std::function<void(TObject* Sender, TClTreeItem* Item, int32_t SectionIndex,
                       TClFieldType SupposedFieldType, TClTreeInplaceEditor*& Editor)>;

// The tree's events (the published OnX properties).
struct TClTreeEvents {
    TEventSlot<TClTreeChangingEvent> OnChanging;
    TEventSlot<TNotifyEvent> OnItemFocused;
    TEventSlot<TItemSelChangeEvent> OnItemSelectedChange;
    TEventSlot<TNotifyEvent> OnAfterSelectionChange;
    TEventSlot<TClTreeItemChangeEvent> OnItemChange;
    TEventSlot<TClTreeItemEvent> OnItemDeletion;
    TEventSlot<TClTreeItemEvent> OnItemExpand;
    TEventSlot<TClTreeItemEvent> OnItemCollapse;
    TEventSlot<TClTreeItemExpandingEvent> OnItemExpanding;
    TEventSlot<TClTreeItemExpandingEvent> OnItemCollapsing;
    TEventSlot<TClTreeItemEvent> OnItemChecked;
    TEventSlot<TClTreeItemPictureEvent> OnItemPicDraw;
    TEventSlot<TClTreeItemPictureEvent> OnItemPicDraw2;
    TEventSlot<TClTreeCompareEvent> OnCompareItems;
    TEventSlot<TClMeasureItemPartEvent> OnMeasureItemPart;
    TEventSlot<TClVirtualTextNeededEvent> OnVirtualTextNeeded;
    TEventSlot<TClVirtualHintNeededEvent> OnVirtualHintNeeded;
    TEventSlot<TClVirtualStyleNeededEvent> OnVirtualStyleNeeded;
    TEventSlot<TClVirtualValueNeededEvent> OnVirtualValueNeeded;
    TEventSlot<TClTreeScrollEvent> OnScroll;
    TEventSlot<TNotifyEvent> OnSortBegin;
    TEventSlot<TNotifyEvent> OnSortEnd;
    TEventSlot<TClTreeImageNeededEvent> OnHTMLImageNeeded;
    TEventSlot<TClTreeItemDrawEvent> OnItemDraw;
    TEventSlot<TClTreeItemPostDrawEvent> OnItemPostDraw;
    TEventSlot<TClTreeShowLineHintEvent> OnShowLineHint;
    TEventSlot<TClTreeHotTrackEvent> OnHotTrack;
    TEventSlot<TClTreeLinkClickEvent> OnLinkClick;
    TEventSlot<TClScrollDrawPartEvent> OnHorzScrollDrawPart;
    TEventSlot<TClScrollDrawPartEvent> OnVertScrollDrawPart;
    TEventSlot<TClScrollHintNeededEvent> OnHorzScrollHintNeeded;
    TEventSlot<TClScrollHintNeededEvent> OnVertScrollHintNeeded;
    TEventSlot<TNotifyEvent> OnHeaderResize;
    TEventSlot<TClSectionIndexEvent> OnHeaderColumnClick;
    TEventSlot<TClSectionIndexEvent> OnHeaderColumnResize;
    TEventSlot<TClSectionIndexEvent> OnHeaderSectionAutoSize;
    TEventSlot<TClSectionIndexEvent> OnHeaderSectionFilterCall;
    TEventSlot<TClHeaderColumnDrawEvent> OnHeaderColumnDraw;
    TEventSlot<TClHeaderColumnMoveEvent> OnHeaderColumnMove;
    TEventSlot<TClHeaderLookupEvent> OnHeaderLookup;
    TEventSlot<TClHeaderLookupDoneEvent> OnHeaderLookupDone;
    TEventSlot<TClHeaderSectionEvent> OnHeaderSectionExpand;
    TEventSlot<TClHeaderSectionEvent> OnHeaderSectionCollapse;
    TEventSlot<TClHeaderSectionMeasureEvent> OnHeaderSectionMeasure;
    TEventSlot<TMouseEvent> OnHeaderMouseDown;
    TEventSlot<TEndDragEvent> OnViewEndDrag;
    TEventSlot<TClTreeFilterEvent> OnApplyVisFilter;
    // In-place editing: whether a cell may be edited, and which editor takes it.
    TEventSlot<TClTreeTryEditEvent> OnTryEdit;
    TEventSlot<TClTreeEditorNeededEvent> OnInplaceEditorNeeded;
    TEventSlot<TClScrollHitTestEvent> OnVertScrollHitTest;
    TEventSlot<TClScrollHitTestEvent> OnHorzScrollHitTest;
    // Stream and text exchange.
    TEventSlot<TClItemSaveEvent> OnItemSave;
    TEventSlot<TClItemSaveEvent> OnItemLoad;
    TEventSlot<TClCellStyleSaveEvent> OnCellStyleSave;
    TEventSlot<TClCellStyleSaveEvent> OnCellStyleLoad;
    // Drag and drop (cltree_drag.h).
    TClTreeDragEvents Drag;
    bool operator==(const TClTreeEvents&) const = default;
};

// What the tree holds besides its options: the update bracket, the rows as it counts them, the frame and
// the focus events.
struct TClTreeState {
    TClTreeUpdateState Update;
    TClTreeRowState Rows;
    TClTreeFrameState Frame;
    TClTreeFocusState Focus;
    bool operator==(const TClTreeState&) const = default;
};

using TClTreeParts = TControlParts<TClTreeOptions, TClTreeState, TNoPart, TClTreeEvents>;

// The tree control: the item collection, the view, the header and two scroll bars, with every option
// they share. TClTree publishes the properties.
class TCustomClTree : public TClXPThemedControl, public TClTreeItemsOwner {
    KELVOR_MESSAGES(TCustomClTree, TClXPThemedControl)

public:
    explicit TCustomClTree(TComponent* AOwner);
    // Makes the items with ItemClass (a descendant of TClTreeItem).
    TCustomClTree(TComponent* AOwner, TClTreeItemClass ItemClass);
    ~TCustomClTree() override;
    AnsiString ClassName() const override { return "TCustomClTree"; }

    // From another tree: the items and the options of the tree's look and behaviour (not the
    // selection colours, fonts or events).
    void Assign(TPersistent* Source) override;
    void Loaded() override;
    void Update() override;
    void SetParent(TWinControl* AParent) override;

    // ----- Parts -----
    TClTreeItems* GetItems() const { return FItems.get(); }
    // Assigns another collection into Items.
    void SetItems(TClTreeItems* Value);
    virtual TClTreeItem* GetRoot() const { return FItems->GetRoot(); }
    TClTreeView* GetView() const { return FView; }
    TClHeader* GetHeader() const { return FHeader; }
    TClScrollBar* GetHScrollBar() const { return FHScrollBar; }
    TClScrollBar* GetVScrollBar() const { return FVScrollBar; }
    TClScrollBarStyles* GetHorzScrollBarStyles() const { return FHorzScrollBarStyles.get(); }
    void SetHorzScrollBarStyles(TClScrollBarStyles* Value) {
        FParts.Mutate("SetHorzScrollBarStyles", pcNone, [&] { FHorzScrollBarStyles->Assign(Value); });
    }
    TClScrollBarStyles* GetVertScrollBarStyles() const { return FVertScrollBarStyles.get(); }
    void SetVertScrollBarStyles(TClScrollBarStyles* Value) {
        FParts.Mutate("SetVertScrollBarStyles", pcNone, [&] { FVertScrollBarStyles->Assign(Value); });
    }
    TClHTMLRender* GetHTMLRender() const { return FRender.get(); }
    // The in-place editors registered with the tree.
    TClTreeInplaceManager* GetInplaceManager() const { return FInplaceManager.get(); }
    // In-place editing: OnTryEdit may refuse the edit or change the cell's type; OnInplaceEditorNeeded
    // may name another editor than the first registered one for the type.
    virtual void TriggerTryEditEvent(TClTreeItem* Item, int32_t SectionIndex, TClFieldType& CellType,
                                     bool& CanEdit);
    virtual void TriggerInplaceEditorNeeded(TClTreeItem* Item, int32_t SectionIndex,
                                            TClFieldType SupposedFieldType, TClTreeInplaceEditor*& Editor);
    const TClTreeTryEditEvent& GetOnTryEdit() const { return FParts.Events().OnTryEdit.Get(); }
    void SetOnTryEdit(TClTreeTryEditEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnTryEdit), std::move(Value), "SetOnTryEdit");
    }
    const TClTreeEditorNeededEvent& GetOnInplaceEditorNeeded() const {
        return FParts.Events().OnInplaceEditorNeeded.Get();
    }
    void SetOnInplaceEditorNeeded(TClTreeEditorNeededEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnInplaceEditorNeeded), std::move(Value), "SetOnInplaceEditorNeeded");
    }
    // Ends a running edit (ByCancel: nothing is written back).
    void EndEdit(bool ByCancel) { EndEditItem(ByCancel); }

    // ----- The state that the view, its layout, its painter and its hit tester read -----
    const TClTreeOptions& GetOptions() const { return FParts.Options(); }
    const TClTreeParts& GetParts() const { return FParts; }
    const TClTreeRowState& GetRowState() const { return FParts.State().Rows; }
    const TClTreeFrameState& GetFrameState() const { return FParts.State().Frame; }
    // The one style that virtual mode fills for each use (OnVirtualStyleNeeded for Item's cell).
    TClCellStyle* VirtualStyle(TClTreeItem* Item, int32_t SectionIndex);
    // A MainTreeColumn beyond the header's sections goes back to 0; the layout asks before it places
    // the cells.
    void CheckMainTreeColumn();

    // ----- TClTreeItemsOwner -----
    // Update bracket: true opens one, false closes one; the outermost close does the deferred work. A
    // close without an open bracket is ignored.
    void SetUpdating(bool Value) override;
    bool GetUpdating() const override { return FParts.State().Update.Count > 0; }
    bool IsDestroying() const override { return FParts.State().Update.Destroying; }
    void RequestChanges(TClTreeChanges Changes) override;
    // Opens a bracket, records Changes and closes it.
    void Change(TClTreeChanges Changes);
    void DefineHRange() override;
    void AutoSizeColumn(int32_t SectionIndex) override;
    void UpdateView() override;
    void AdjustOwnHeightCount(int32_t Delta) override {
        FParts.Set(KELVOR_PART(State.Rows.OwnHeightCount), FParts.State().Rows.OwnHeightCount + Delta,
                   "AdjustOwnHeightCount", pcNone);
    }
    // An item's change is marked through the tree's parts, named as the item's own.
    void ChangeItem(TClTreeItem* Item, const char* What, TClItemChange Change) override {
        FParts.MutateAs(Item, What, pcNone, [&Change] { Change(); });
    }
    int32_t ChangeClearingCount(int32_t Delta) override {
        FParts.Set(KELVOR_PART(State.Update.ClearingCount), FParts.State().Update.ClearingCount + Delta,
                   "ChangeClearingCount", pcNone);
        return FParts.State().Update.ClearingCount;
    }
    // Counts the rows that expanding allows and caches the count.
    int32_t GetTotalVisCount() override;
    TVirtualityLevel GetVirtualityLevel() const override { return FParts.Options().Content.VirtualityLevel; }
    bool GetFilteredVisibility() const override { return FParts.Options().Content.FilteredVisibility; }
    bool GetShowRootButtons() const override { return FParts.Options().Look.ShowRootButtons; }
    bool GetAdjustMultilineHeight() const override { return FParts.Options().Look.AdjustMultilineHeight; }
    bool GetShowColumns() const override { return FParts.Options().Columns.ShowColumns; }
    bool GetMultiSelect() const override { return FParts.Options().Selection.MultiSelect; }
    bool GetKeepSelectionWithinLevel() const override {
        return FParts.Options().Selection.KeepSelectionWithinLevel;
    }
    bool GetMoveFocusOnCollapse() const override { return FParts.Options().Selection.MoveFocusOnCollapse; }
    bool GetDeselectChildrenOnCollapse() const override {
        return FParts.Options().Selection.DeselectChildrenOnCollapse;
    }
    bool GetAutoExpand() const override { return FParts.Options().Selection.AutoExpand; }
    void SetAutoExpand(bool Value) override {
        FParts.Set(KELVOR_PART(Options.Selection.AutoExpand), Value, "SetAutoExpand", pcNone);
    }
    int32_t GetMainTreeColumn() const override { return FParts.Options().Columns.MainTreeColumn; }
    TSortModes GetSortMode() const override { return FParts.Options().Sorting.SortMode; }
    int32_t GetSortSection() const override { return FParts.Options().Sorting.SortSection; }
    bool IsSorting() const override { return FParts.State().Update.SortNesting > 0; }
    TClTreeItem* GetFocused() const override;
    void SetFocused(TClTreeItem* Item) override {
        if (Item != GetFocused()) FParts.Mutate("SetFocused", pcNone, [&] { DoSetFocused(Item, false); });
    }
    bool DoSetFocused(TClTreeItem* Item, bool Forced) override { return DoSetFocusedEx(Item, Forced, false); }
    TClTreeItem* GetSelected() const override;
    // Single-select: focuses Item. Multi-select: Item becomes the view's selected item (the anchor);
    // nothing is selected or deselected.
    void SetSelected(TClTreeItem* Item) override;
    void ForgetSelected(TClTreeItem* Item) override;
    int32_t GetSelCount() const override;
    TClList* GetSelectionList() override { return FSelectedList.get(); }
    TClTreeItem* GetDropTarget() const override;
    // Moves the focus and the selection off items that the filter hides.
    void UpdateDiffItems() override;
    // Scrolls so that Item is the top row (nothing when it is on screen already).
    void EnsureVisible(TClTreeItem* Item) override;
    void InvalidateItem(TClTreeItem* Item, bool DoCheck) override;
    void ForgetItem(TClTreeItem* Item) override;
    void RemoveFromVisibleList(TClTreeItem* Item) override;
    void ClearVisibleList() override;
    bool IsInView(TClTreeItem* Item) override;
    TRect GetItemRect(TClTreeItem* Item) override;
    void EditItem(TClTreeItem* Item, int32_t SectionIndex) override;
    void EndEditItem(bool Cancel) override;
    void DoItemDelete(TClTreeItem* Item) override;
    void DoItemChange(TClTreeItem* Item, TItemChangeMode ItemChangeMode) override;
    void DoItemExpanding(TClTreeItem* Item, bool& CanProcess) override;
    void DoItemExpand(TClTreeItem* Item) override;
    void DoItemCollapsing(TClTreeItem* Item, bool& CanProcess) override;
    void DoItemCollapse(TClTreeItem* Item) override;
    // Raises OnItemFocused (not while the tree goes or while focus events are muted).
    void DoItemFocused() override;
    // Raises OnItemSelectedChange (not while the tree goes).
    void TriggerItemSelectedChangeEvent(TClTreeItem* Item) override;
    void TriggerVirtualTextNeeded(TClTreeItem* Item, int32_t SectionIndex, WideString& Text) override;
    void TriggerVirtualHintNeeded(TClTreeItem* Item, WideString& Hint) override;
    bool IsLoading() const override { return ComponentState().Contains(csLoading); }
    bool GetShowImages() const override { return FParts.Options().Look.ShowImages; }
    bool GetShowEmptyImages() const override { return FParts.Options().Look.ShowEmptyImages; }
    bool GetShowEmptyImages2() const override { return FParts.Options().Look.ShowEmptyImages2; }
    bool GetShowButtons() const override { return FParts.Options().Look.ShowButtons; }
    bool GetShowLines() const override { return FParts.Options().Look.ShowLines; }
    bool GetShowCheckboxes() const override { return FParts.Options().Look.ShowCheckboxes; }
    int32_t GetLineHeight() const override { return FParts.State().Rows.LineHeight; }
    int32_t GetSectionCount() const override;
    bool GetSectionBounds(int32_t SectionIndex, int32_t& Left, int32_t& Right) override;
    void MeasureCell(TClTreeItem* Item, int32_t SectionIndex, TPoint& Size) override;
    void AutoSizeAllColumns() override;
    void SortChildren(TClTreeItem* Parent) override;
    void InvalidateItemPart(TClTreeItem* Item, bool DoCheck, int32_t Left, int32_t Right) override;
    TFont* GetTreeFont() override { return GetFont(); }
    TClHTMLData* CreateHTMLData() override;
    void PrepareHTMLData(TClHTMLData* Data, const WideString& Text) override;
    void DestroyHTMLData(TClHTMLData* Data) override;

    // ----- Focus and selection -----
    // Moves the focus to Item: OnChanging (a veto keeps the focus unless Forced), the view selects
    // Item (OnItemSelectedChange), then OnItemFocused at once or, with Delayed, ChangeDelay ms after the
    // last of a run of changes. True when the focus moved.
    bool DoSetFocusedEx(TClTreeItem* Item, bool Forced, bool Delayed);
    bool GetFireFocusEvents() const {
        return FParts.State().Focus.EventsMuted == 0 && !FParts.State().Update.Destroying;
    }
    // False mutes OnChanging and OnItemFocused, true takes one muting back (calls nest).
    void SetFireFocusEvents(bool Value);
    bool GetSelectionChanged() const { return FParts.State().Focus.SelectionChanged; }
    void SetSelectionChanged(bool Value) {
        FParts.Set(KELVOR_PART(State.Focus.SelectionChanged), Value, "SetSelectionChanged", pcNone);
    }
    // The selected items in selection order after Prev (nil: the first); single-select: the focused item.
    virtual TClTreeItem* GetNextSelected(TClTreeItem* Prev) const;
    // List becomes the selected items (single-select: the focused item, if any).
    virtual void AllSelected(TClList* List) const;
    // With Order, appends the selected items to List in tree order (List is not cleared).
    void AllSelectedEx(TClList* List, bool Order) const;
    virtual void SelectAll();
    virtual void SelectAllEx(bool IncludeHidden);
    virtual void InvertSelection();
    virtual void InvertSelectionEx(bool IncludeHidden);
    // Deselects every selected item that the filter does not hide.
    virtual void DeselectAll();
    virtual void DeselectAllEx(bool IncludeHidden);
    // Selects the items from From to To, both included (nil stands for the first item).
    virtual void SelectRange(TClTreeItem* From, TClTreeItem* To);
    virtual void SelectRange2(TClTreeItem* From, TClTreeItem* To, bool IncludeCollapsed, bool SelectDisabled);
    virtual void SelectRangeEx(TClTreeItem* From, TClTreeItem* To, bool IncludeHidden);
    virtual void SelectRangeEx2(TClTreeItem* From, TClTreeItem* To, bool IncludeCollapsed,
                                bool SelectDisabled, bool IncludeHidden);
    // Scrolls so that Item is the last full row.
    void EnsureVisibleBottom(TClTreeItem* Item);
    void StartDelayedFocus(TClTreeItem* Item);
    void StopDelayedFocus();
    bool Focused();
    bool CanFocus() override;

    // ----- Rows, positions and layout -----
    int32_t GetTopIndex() const;
    int32_t GetBottomIndex() const;
    virtual TClTreeItem* GetTopItem() const;
    // Item becomes the top row; nil raises EClTreeError "ClTree item not specified".
    virtual void SetTopItem(TClTreeItem* Item);
    void SetVPosition(int32_t Value);
    void SetHPosition(int32_t Value);
    int32_t GetVisibleRowCount();
    // The row at a position of the view's visible list, in the tree's client coordinates.
    virtual TRect GetItemRectAt(int32_t Index);
    virtual TClTreeItem* GetItemAtY(int32_t Y);
    int32_t IndexInView(TClTreeItem* Item) const;
    // Places the header, the view and the bars.
    void AlignPieces();
    // Decides which bars show and gives them their range, page and position.
    virtual void UpdateScrollBars();
    bool GetVertScrollBarShown() const { return FParts.State().Frame.VScrollShown; }
    // The border into DC, a DC of the tree's whole window; the tracking flags are those of the flat
    // standard bars. Only painting calls it.
    void DrawFlatBorderEx(HDC DC, bool HorzTracking, bool VertTracking);
    // The window repaints its frame with the next paint (with bsSingle).
    void UpdateFrame();
    // The view gained or lost the focus: the border follows with the next paint.
    void ViewFocusChanged();
    // Stores the flag and lets the form hook watch the form's sizing only while it is on.
    void SetDoubleBuffered(bool Value);
    // The hook on the parent form that notes the form's sizing (nil without a parent form).
    TClHook* GetFormHook() const { return FFormHook.get(); }
    bool GetHorzScrollBarShown() const { return FParts.State().Frame.HScrollShown; }
    // The number of items whose rows have heights of their own.
    int32_t GetOwnHeightCount() const { return FParts.State().Rows.OwnHeightCount; }

    // ----- Line height and measuring -----
    // The row height from the fonts, the images, the indent and the check boxes.
    virtual int32_t DefineLineHeight();
    // True when text was measured (or, in the main column, owner-drawn).
    bool MeasureCellText(TClTreeItem* Item, int32_t SectionIndex, TPoint& Size);
    int32_t MeasureColumnWidth(int32_t SectionIndex, bool VisibleOnly);
    // The canvas that cells are measured on (a memory canvas: measuring needs no window).
    TCanvas* MeasureCanvas();
    // The side of a check box: the visual style's when one is in effect, else CheckBoxSize.
    int32_t GetCheckBoxSize();

    // ----- Misc -----
    bool IsEditing() const;
    virtual void FullExpand();
    virtual void FullCollapse();
    // Each item's text on a line, indented by its level less one, in ANSI.
    virtual void SaveStringsToStream(TStream* Stream);
    // The drag image of the selected rows (nil with DragImageMode dimNever).
    TDragImageList* GetDragImages() override;
    virtual void Sort(bool Recursive);

    // ----- Dragging (cltree_drag.cpp) -----
    // The view's OLE drop target while DragType is not dtDelphi (nil otherwise).
    TClDropTarget* GetOleDropTarget() const { return FOleDropTarget.get(); }
    const TClTreeDragEvents& GetDragEvents() const { return FParts.Events().Drag; }
    const TClTreeDragTargetChangeEvent& GetOnDragTargetChange() const {
        return FParts.Events().Drag.OnDragTargetChange.Get();
    }
    void SetOnDragTargetChange(TClTreeDragTargetChangeEvent Value) {
        FParts.Set(KELVOR_PART(Events.Drag.OnDragTargetChange), std::move(Value), "SetOnDragTargetChange");
    }
    const TClTreeOleDragStartEvent& GetOnOleDragStart() const {
        return FParts.Events().Drag.OnOleDragStart.Get();
    }
    void SetOnOleDragStart(TClTreeOleDragStartEvent Value) {
        FParts.Set(KELVOR_PART(Events.Drag.OnOleDragStart), std::move(Value), "SetOnOleDragStart");
    }
    const TClTreeOleDragFinishEvent& GetOnOleDragFinish() const {
        return FParts.Events().Drag.OnOleDragFinish.Get();
    }
    void SetOnOleDragFinish(TClTreeOleDragFinishEvent Value) {
        FParts.Set(KELVOR_PART(Events.Drag.OnOleDragFinish), std::move(Value), "SetOnOleDragFinish");
    }
    const TClTreeOleTargetDragEvent& GetOnOleTargetDrag() const {
        return FParts.Events().Drag.OnOleTargetDrag.Get();
    }
    void SetOnOleTargetDrag(TClTreeOleTargetDragEvent Value) {
        FParts.Set(KELVOR_PART(Events.Drag.OnOleTargetDrag), std::move(Value), "SetOnOleTargetDrag");
    }
    const TClTreeOleTargetDropEvent& GetOnOleTargetDrop() const {
        return FParts.Events().Drag.OnOleTargetDrop.Get();
    }
    void SetOnOleTargetDrop(TClTreeOleTargetDropEvent Value) {
        FParts.Set(KELVOR_PART(Events.Drag.OnOleTargetDrop), std::move(Value), "SetOnOleTargetDrop");
    }
    // The relays of the drag events, with points from the view turned into tree coordinates.
    virtual void TriggerOleTargetDragEvent(TDragState State, TOleDragObject* Source, TShiftState Shift, int X,
                                           int Y, TDragType& DragType);
    virtual void TriggerOleTargetDropEvent(TOleDragObject* Source, TShiftState Shift, int X, int Y,
                                           TDragType& DragType);
    virtual void TriggerOleDragStartEvent(IDataObject*& dataObj, IDropSource*& dropSource,
                                          TDragTypes& dwOKEffects);
    virtual void TriggerOleDragFinishEvent(TDragType dwEffect, HRESULT Result);
    void TriggerDragTargetChangeEvent(TClTreeItem* Item, const TRect& ItemRect, int X, int Y);
    // The tree's own parts (view, header, bars) are not written as its children: the tree makes them.
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

    // ----- Storage (cltree_storage.cpp) -----
    // The settings store that Save and Restore use (forgotten when it is destroyed).
    TClIniFile* GetStorage() const { return FParts.Options().Storage.Storage; }
    void SetStorage(TClIniFile* Value);
    // The key the settings go under: the store's delimiter, then the owner form's name and a delimiter
    // when the tree's owner is a form with a name, then StoragePath without its leading delimiters (so
    // that "\Tree" and "Tree" give the same key, and never an empty part the store would refuse).
    AnsiString GetStorageKey() const;
    // Writes the font and the sort settings under the key, and through the header the column layout;
    // nothing without a store.
    virtual void Save();
    // Reads them back inside an update bracket: the header first, then the font and the sort settings
    // (stored as they are: no re-sort). A missing key changes nothing of the tree.
    virtual void Restore();

    // ----- Options (defaults in the constructor) -----
    TCustomClImageForm* GetImageForm() const { return FParts.Options().Look.ImageForm; }
    // The form's shared background is painted behind the rows; every change of it repaints the tree.
    void SetImageForm(TCustomClImageForm* Value);
    // An image form paints the background (it is set and neither it nor the tree is being designed).
    bool ImageFormPaints() const;
    // The tree's hint as wide text. The tree and its view both get its packed form as their framework
    // hint (the hint window shows that), also when the text is unchanged.
    const WideString& GetWideHint() const { return FParts.Options().Hints.Hint; }
    void SetWideHint(const WideString& Value);
    TClFlatBorderType GetActiveBorderType() const { return FParts.Options().Frame.Border.ActiveBorderType; }
    void SetActiveBorderType(TClFlatBorderType Value);
    TClFlatBorderType GetInactiveBorderType() const {
        return FParts.Options().Frame.Border.InactiveBorderType;
    }
    void SetInactiveBorderType(TClFlatBorderType Value);
    virtual void SetAdjustMultilineHeight(bool Value);
    bool GetAlwaysKeepFocus() const { return FParts.Options().Selection.AlwaysKeepFocus; }
    void SetAlwaysKeepFocus(bool Value) {
        FParts.Set(KELVOR_PART(Options.Selection.AlwaysKeepFocus), Value, "SetAlwaysKeepFocus", pcNone);
    }
    bool GetAlwaysKeepSelection() const { return FParts.Options().Selection.AlwaysKeepSelection; }
    void SetAlwaysKeepSelection(bool Value) {
        FParts.Set(KELVOR_PART(Options.Selection.AlwaysKeepSelection), Value, "SetAlwaysKeepSelection",
                   pcNone);
    }
    bool GetAutoCollapse() const { return FParts.Options().Selection.AutoCollapse; }
    void SetAutoCollapse(bool Value) {
        FParts.Set(KELVOR_PART(Options.Selection.AutoCollapse), Value, "SetAutoCollapse", pcNone);
    }
    bool GetAutoLookup() const { return FParts.Options().Editing.AutoLookup; }
    void SetAutoLookup(bool Value) {
        FParts.Set(KELVOR_PART(Options.Editing.AutoLookup), Value, "SetAutoLookup", pcNone);
    }
    bool GetAutoLineHeight() const { return FParts.Options().Look.AutoLineHeight; }
    void SetAutoLineHeight(bool Value);
    bool GetAutoResizeColumns() const { return FParts.Options().Columns.AutoResizeColumns; }
    void SetAutoResizeColumns(bool Value) {
        FParts.Set(KELVOR_PART(Options.Columns.AutoResizeColumns), Value, "SetAutoResizeColumns", pcNone);
    }
    TBitmap* GetBackground() const { return FBackground.get(); }
    void SetBackground(TBitmap* Value);
    TClBkGndType GetBackgroundType() const { return FParts.Options().Look.BackgroundType; }
    void SetBackgroundType(TClBkGndType Value);
    bool GetBarStyle() const { return FParts.Options().Look.BarStyle; }
    void SetBarStyle(bool Value);
    bool GetBarStyleVerticalLines() const { return FParts.Options().Look.BarStyleVerticalLines; }
    void SetBarStyleVerticalLines(bool Value);
    TColor GetBkColor() const { return FParts.Options().Look.BkColor; }
    void SetBkColor(TColor Value);
    TColor GetTextColor() const { return FParts.Options().Look.TextColor; }
    void SetTextColor(TColor Value);
    TClBorderSides GetBorderSides() const { return FParts.Options().Frame.Border.BorderSides; }
    void SetBorderSides(TClBorderSides Value);
    TBorderStyle GetBorderStyle() const { return FParts.Options().Frame.BorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    int32_t GetChangeDelay() const { return FParts.Options().Selection.ChangeDelay; }
    void SetChangeDelay(int32_t Value) {
        FParts.Set(KELVOR_PART(Options.Selection.ChangeDelay), Value, "SetChangeDelay", pcNone);
    }
    bool GetChangeStateImage() const { return FParts.Options().Look.ChangeStateImage; }
    void SetChangeStateImage(bool Value);
    TBitmap* GetCheckBoxGlyph();
    void SetCheckBoxGlyph(TBitmap* Value);
    TBitmap* GetRadioButtonGlyph();
    void SetRadioButtonGlyph(TBitmap* Value);
    void SetCheckBoxSize(int32_t Value);
    bool GetCustomCheckboxes() const { return FParts.Options().Look.CustomCheckboxes; }
    void SetCustomCheckboxes(bool Value);
    bool GetCustomPlusMinus() const { return FParts.Options().Look.CustomPlusMinus; }
    void SetCustomPlusMinus(bool Value);
    // The cursor and the drag cursor are the view's.
    TCursor GetCursor() const;
    void SetCursor(TCursor Value);
    TCursor GetDragCursor() const;
    void SetDragCursor(TCursor Value);
    TClDblClickMode GetDblClickMode() const { return FParts.Options().Editing.DblClickMode; }
    void SetDblClickMode(TClDblClickMode Value);
    int32_t GetDefaultSectionWidth() const { return FHeader->GetDefaultWidth(); }
    void SetDefaultSectionWidth(int32_t Value) {
        Forward("SetDefaultSectionWidth", GetDefaultSectionWidth(), Value,
                [&] { FHeader->SetDefaultWidth(Value); });
    }
    void SetDeselectChildrenOnCollapse(bool Value) {
        FParts.Set(KELVOR_PART(Options.Selection.DeselectChildrenOnCollapse), Value,
                   "SetDeselectChildrenOnCollapse", pcNone);
    }
    bool GetDoInplaceEdit() const { return FParts.Options().Editing.DoInplaceEdit; }
    virtual void SetCanEdit(bool Value) {
        FParts.Set(KELVOR_PART(Options.Editing.DoInplaceEdit), Value, "SetCanEdit", pcNone);
    }
    void SetDoInplaceEdit(bool Value) { SetCanEdit(Value); }
    bool GetDoubleBufferedOnResize() const { return FParts.Options().Frame.DoubleBufferedOnResize; }
    void SetDoubleBufferedOnResize(bool Value) {
        FParts.Set(KELVOR_PART(Options.Frame.DoubleBufferedOnResize), Value, "SetDoubleBufferedOnResize",
                   pcNone);
    }
    bool GetDragAllowed() const { return FParts.Options().Drag.DragAllowed; }
    void SetDragAllowed(bool Value) {
        FParts.Set(KELVOR_PART(Options.Drag.DragAllowed), Value, "SetDragAllowed", pcNone);
    }
    int32_t GetDragExpandDelay() const { return FParts.Options().Drag.DragExpandDelay; }
    void SetDragExpandDelay(int32_t Value) {
        FParts.Set(KELVOR_PART(Options.Drag.DragExpandDelay), Value, "SetDragExpandDelay", pcNone);
    }
    TDragImgMode GetDragImageMode() const { return FParts.Options().Drag.DragImageMode; }
    void SetDragImageMode(TDragImgMode Value) {
        FParts.Set(KELVOR_PART(Options.Drag.DragImageMode), Value, "SetDragImageMode", pcNone);
    }
    TColor GetDragRectAcceptColor() const { return FParts.Options().Drag.DragRectAcceptColor; }
    void SetDragRectAcceptColor(TColor Value);
    TColor GetDragRectDenyColor() const { return FParts.Options().Drag.DragRectDenyColor; }
    void SetDragRectDenyColor(TColor Value);
    int32_t GetDragScrollInterval() const { return FParts.Options().Drag.DragScrollInterval; }
    void SetDragScrollInterval(int32_t Value) {
        FParts.Set(KELVOR_PART(Options.Drag.DragScrollInterval), Value, "SetDragScrollInterval", pcNone);
    }
    TDragTargetDraw GetDragTrgDrawMode() const { return FParts.Options().Drag.DragTrgDrawMode; }
    void SetDragTrgDrawMode(TDragTargetDraw Value);
    TClDragType GetDragType() const { return FParts.Options().Drag.DragType; }
    // Away from dtDelphi (with the view's window, not while loading) the view becomes a drop target for
    // other programs; back to dtDelphi it stops being one.
    void SetDragType(TClDragType Value);
    bool GetDrawFocusRect() const { return FParts.Options().Highlight.DrawFocusRect; }
    void SetDrawFocusRect(bool Value);
    bool GetExpandOnDblClick() const { return FParts.Options().Editing.ExpandOnDblClick; }
    void SetExpandOnDblClick(bool Value);
    bool GetExpandOnDragOver() const { return FParts.Options().Drag.ExpandOnDragOver; }
    void SetExpandOnDragOver(bool Value) {
        FParts.Set(KELVOR_PART(Options.Drag.ExpandOnDragOver), Value, "SetExpandOnDragOver", pcNone);
    }
    bool GetExplorerEditMode() const { return FParts.Options().Editing.ExplorerEditMode; }
    void SetExplorerEditMode(bool Value) {
        FParts.Set(KELVOR_PART(Options.Editing.ExplorerEditMode), Value, "SetExplorerEditMode", pcNone);
    }
    void SetFilteredVisibility(bool Value);
    bool GetFlat() const { return FParts.Options().Frame.Border.Flat; }
    void SetFlat(bool Value);
    bool GetFlatFocusedScrollbars() const { return FParts.Options().Frame.Border.FlatFocusedScrollBars; }
    void SetFlatFocusedScrollbars(bool Value);
    TColor GetFocusedSelectColor() const { return FParts.Options().Highlight.FocusedSelectColor; }
    void SetFocusedSelectColor(TColor Value);
    TColor GetFocusedSelectTextColor() const { return FParts.Options().Highlight.FocusedSelectTextColor; }
    void SetFocusedSelectTextColor(TColor Value);
    TColor GetHideSelectColor() const { return FParts.Options().Highlight.HideSelectColor; }
    void SetHideSelectColor(TColor Value);
    TColor GetHideSelectTextColor() const { return FParts.Options().Highlight.HideSelectTextColor; }
    void SetHideSelectTextColor(TColor Value);
    TScrollStyle GetForcedScrollBars() const { return FParts.Options().Frame.ForcedScrollBars; }
    void SetForcedScrollBars(TScrollStyle Value);
    bool GetFullRowSelect() const { return FParts.Options().Highlight.FullRowSelect; }
    void SetFullRowSelect(bool Value) {
        FParts.Set(KELVOR_PART(Options.Highlight.FullRowSelect), Value, "SetFullRowSelect", pcNone);
    }
    TColor GetGradientStartColor() const { return FParts.Options().Look.GradientStartColor; }
    void SetGradientStartColor(TColor Value);
    TColor GetGradientEndColor() const { return FParts.Options().Look.GradientEndColor; }
    void SetGradientEndColor(TColor Value);
    int32_t GetGradientSteps() const { return FParts.Options().Look.GradientSteps; }
    void SetGradientSteps(int32_t Value);
    bool GetHeaderHotTrack() const { return FParts.Options().Columns.HeaderHotTrack; }
    void SetHeaderHotTrack(bool Value);
    bool GetHeaderUseTreeFont() const { return FParts.Options().Columns.HeaderUseTreeFont; }
    void SetHeaderUseTreeFont(bool Value);
    TFont* GetHeaderFont() const { return FHeaderFont.get(); }
    void SetHeaderFont(TFont* Value) {
        FParts.Mutate("SetHeaderFont", pcNone, [&] { FHeaderFont->Assign(Value); });
    }
    // Forwarded to the header.
    TColor GetHeaderActiveFilterColor() const { return FHeader->GetActiveFilterColor(); }
    void SetHeaderActiveFilterColor(TColor Value) {
        Forward("SetHeaderActiveFilterColor", GetHeaderActiveFilterColor(), Value,
                [&] { FHeader->SetActiveFilterColor(Value); });
    }
    TColor GetHeaderColor() const { return FHeader->GetColor(); }
    void SetHeaderColor(TColor Value) {
        Forward("SetHeaderColor", GetHeaderColor(), Value, [&] { FHeader->SetColor(Value); });
    }
    TColor GetHeaderFilterColor() const { return FHeader->GetFilterColor(); }
    void SetHeaderFilterColor(TColor Value) {
        Forward("SetHeaderFilterColor", GetHeaderFilterColor(), Value,
                [&] { FHeader->SetFilterColor(Value); });
    }
    bool GetHeaderFlat() const { return FHeader->GetFlat(); }
    void SetHeaderFlat(bool Value) {
        Forward("SetHeaderFlat", GetHeaderFlat(), Value, [&] { FHeader->SetFlat(Value); });
    }
    int32_t GetHeaderHeight() const;
    void SetHeaderHeight(int32_t Value);
    TCustomImageList* GetHeaderImages() const { return FHeader->GetImages(); }
    void SetHeaderImages(TCustomImageList* Value) {
        Forward("SetHeaderImages", GetHeaderImages(), Value, [&] { FHeader->SetImages(Value); });
    }
    TCustomClImageForm* GetHeaderImageForm() const { return FHeader->GetImageForm(); }
    void SetHeaderImageForm(TCustomClImageForm* Value) {
        Forward("SetHeaderImageForm", GetHeaderImageForm(), Value, [&] { FHeader->SetImageForm(Value); });
    }
    bool GetHeaderInvertSortArrows() const { return FHeader->GetInvertSortArrows(); }
    void SetHeaderInvertSortArrows(bool Value) {
        Forward("SetHeaderInvertSortArrows", GetHeaderInvertSortArrows(), Value,
                [&] { FHeader->SetInvertSortArrows(Value); });
    }
    TPopupMenu* GetHeaderPopupMenu() const { return FHeader->GetPopupMenu(); }
    void SetHeaderPopupMenu(TPopupMenu* Value) {
        Forward("SetHeaderPopupMenu", GetHeaderPopupMenu(), Value, [&] { FHeader->SetPopupMenu(Value); });
    }
    TClHeaderSections* GetHeaderSections() const { return FHeader->GetSections(); }
    void SetHeaderSections(TClHeaderSections* Value);
    bool GetHeaderWrapCaptions() const { return FHeader->GetWrapCaptions(); }
    void SetHeaderWrapCaptions(bool Value) {
        Forward("SetHeaderWrapCaptions", GetHeaderWrapCaptions(), Value,
                [&] { FHeader->SetWrapCaptions(Value); });
    }
    bool GetDraggableSections() const { return FHeader->GetAllowDrag(); }
    void SetDraggableSections(bool Value) {
        Forward("SetDraggableSections", GetDraggableSections(), Value, [&] { FHeader->SetAllowDrag(Value); });
    }
    bool GetLockHeaderHeight() const { return FHeader->GetLockHeight(); }
    void SetLockHeaderHeight(bool Value) {
        Forward("SetLockHeaderHeight", GetLockHeaderHeight(), Value, [&] { FHeader->SetLockHeight(Value); });
    }
    bool GetMoveColumnOnDrag() const { return FHeader->GetMoveOnDrag(); }
    void SetMoveColumnOnDrag(bool Value) {
        Forward("SetMoveColumnOnDrag", GetMoveColumnOnDrag(), Value, [&] { FHeader->SetMoveOnDrag(Value); });
    }
    bool GetStickyHeaderSections() const { return FHeader->GetStickySections(); }
    void SetStickyHeaderSections(bool Value) {
        // Set again, the header recomputes the sections' shares.
        FParts.Mutate("SetStickyHeaderSections", pcNone, [&] { FHeader->SetStickySections(Value); });
    }
    bool GetHideFocusRect() const { return FParts.Options().Highlight.HideFocusRect; }
    void SetHideFocusRect(bool Value);
    bool GetHideSelection() const { return FParts.Options().Highlight.HideSelection; }
    void SetHideSelection(bool Value);
    bool GetHideHintOnMove() const { return FParts.Options().Hints.HideHintOnMove; }
    void SetHideHintOnMove(bool Value) {
        FParts.Set(KELVOR_PART(Options.Hints.HideHintOnMove), Value, "SetHideHintOnMove", pcNone);
    }
    bool GetHideHintOnTimer() const { return FParts.Options().Hints.HideHintOnTimer; }
    void SetHideHintOnTimer(bool Value) {
        FParts.Set(KELVOR_PART(Options.Hints.HideHintOnTimer), Value, "SetHideHintOnTimer", pcNone);
    }
    bool GetHideHorzScrollBar() const { return FParts.Options().Frame.HideHorzScrollBar; }
    void SetHideHorzScrollBar(bool Value);
    bool GetHideVertScrollBar() const { return FParts.Options().Frame.HideVertScrollBar; }
    void SetHideVertScrollBar(bool Value);
    TClHintType GetHintType() const { return FParts.Options().Hints.HintType; }
    void SetHintType(TClHintType Value) {
        FParts.Set(KELVOR_PART(Options.Hints.HintType), Value, "SetHintType", pcNone);
    }
    bool GetHorizontalLines() const { return FParts.Options().Look.HorizontalLines; }
    void SetHorizontalLines(bool Value);
    bool GetVerticalLines() const { return FParts.Options().Look.VerticalLines; }
    void SetVerticalLines(bool Value);
    bool GetVerticalLinesLong() const { return FParts.Options().Look.VerticalLinesLong; }
    void SetVerticalLinesLong(bool Value);
    TColor GetHorzDivLinesColor() const { return FParts.Options().Look.HorzDivLinesColor; }
    void SetHorzDivLinesColor(TColor Value);
    TColor GetVertDivLinesColor() const { return FParts.Options().Look.VertDivLinesColor; }
    void SetVertDivLinesColor(TColor Value);
    bool GetIgnoreEnabled() const { return FParts.Options().Selection.IgnoreEnabled; }
    void SetIgnoreEnabled(bool Value) {
        FParts.Set(KELVOR_PART(Options.Selection.IgnoreEnabled), Value, "SetIgnoreEnabled", pcNone);
    }
    TCustomImageList* GetImages() const { return FParts.Options().Look.Images; }
    void SetImages(TCustomImageList* Value);
    TCustomImageList* GetImages2() const { return FParts.Options().Look.Images2; }
    void SetImages2(TCustomImageList* Value);
    bool GetIncrementalSearch() const { return FParts.Options().Editing.IncrementalSearch; }
    void SetIncrementalSearch(bool Value) {
        FParts.Set(KELVOR_PART(Options.Editing.IncrementalSearch), Value, "SetIncrementalSearch", pcNone);
    }
    int32_t GetIncrementalSearchTimeout() const { return FParts.Options().Editing.IncrementalSearchTimeout; }
    void SetIncrementalSearchTimeout(int32_t Value) {
        FParts.Set(KELVOR_PART(Options.Editing.IncrementalSearchTimeout), Value,
                   "SetIncrementalSearchTimeout", pcNone);
    }
    int32_t GetInplaceEditorDelay() const { return FParts.Options().Editing.InplaceEditorDelay; }
    void SetInplaceEditorDelay(int32_t Value) {
        FParts.Set(KELVOR_PART(Options.Editing.InplaceEditorDelay), Value, "SetInplaceEditorDelay", pcNone);
    }
    int32_t GetItemIndent() const { return FParts.Options().Look.ItemIndent; }
    void SetItemIndent(int32_t Value);
    void SetKeepSelectionWithinLevel(bool Value) {
        FParts.Set(KELVOR_PART(Options.Selection.KeepSelectionWithinLevel), Value,
                   "SetKeepSelectionWithinLevel", pcNone);
    }
    TBitmap* GetLeafPicture();
    void SetLeafPicture(TBitmap* Value);
    TBitmap* GetMinusPicture();
    void SetMinusPicture(TBitmap* Value);
    TBitmap* GetPlusPicture();
    void SetPlusPicture(TBitmap* Value);
    int32_t GetLeftPosition() const;
    void SetLeftPosition(int32_t Value) { SetHPosition(Value); }
    TColor GetLineBorderActiveColor() const { return FParts.Options().Frame.Border.LineBorderActiveColor; }
    void SetLineBorderActiveColor(TColor Value);
    TColor GetLineBorderInactiveColor() const {
        return FParts.Options().Frame.Border.LineBorderInactiveColor;
    }
    void SetLineBorderInactiveColor(TColor Value);
    // Ignored while AutoLineHeight is on; 0 (or below) stands for DefineLineHeight.
    void SetLineHeight(int32_t Value);
    TColor GetLineHintColor() const { return FParts.Options().Hints.LineHintColor; }
    void SetLineHintColor(TColor Value) {
        FParts.Set(KELVOR_PART(Options.Hints.LineHintColor), Value, "SetLineHintColor", pcNone);
    }
    THintModes GetLineHintMode() const { return FParts.Options().Hints.LineHintMode; }
    void SetLineHintMode(THintModes Value) {
        FParts.Set(KELVOR_PART(Options.Hints.LineHintMode), Value, "SetLineHintMode", pcNone);
    }
    int32_t GetLineHintTimeout() const { return FParts.Options().Hints.LineHintTimeout; }
    void SetLineHintTimeout(int32_t Value) {
        FParts.Set(KELVOR_PART(Options.Hints.LineHintTimeout), Value, "SetLineHintTimeout", pcNone);
    }
    TLineHintType GetLineHintType() const { return FParts.Options().Hints.LineHintType; }
    void SetLineHintType(TLineHintType Value) {
        FParts.Set(KELVOR_PART(Options.Hints.LineHintType), Value, "SetLineHintType", pcNone);
    }
    TColor GetLinesColor() const { return FParts.Options().Look.LinesColor; }
    void SetLinesColor(TColor Value);
    TPenStyle GetLinesStyle() const { return FParts.Options().Look.LinesStyle; }
    void SetLinesStyle(TPenStyle Value);
    TColor GetLinkColor() const { return FParts.Options().Look.LinkColor; }
    virtual void SetLinkColor(TColor Value);
    TCursor GetLinkCursor() const { return FParts.Options().Look.LinkCursor; }
    void SetLinkCursor(TCursor Value) {
        FParts.Set(KELVOR_PART(Options.Look.LinkCursor), Value, "SetLinkCursor", pcNone);
    }
    TFontStyles GetLinkStyle() const { return FParts.Options().Look.LinkStyle; }
    virtual void SetLinkStyle(TFontStyles Value);
    TClFieldType GetMainTextType() const { return FParts.Options().Look.MainTextType; }
    void SetMainTextType(TClFieldType Value) {
        FParts.Set(KELVOR_PART(Options.Look.MainTextType), Value, "SetMainTextType", pcNone);
    }
    void SetMainTreeColumn(int32_t Value);
    bool GetMouseFrameSelect() const { return FParts.Options().Selection.MouseFrameSelect; }
    void SetMouseFrameSelect(bool Value) {
        FParts.Set(KELVOR_PART(Options.Selection.MouseFrameSelect), Value, "SetMouseFrameSelect", pcNone);
    }
    bool GetMouseFrameVisible() const { return FParts.Options().Selection.MouseFrameVisible; }
    void SetMouseFrameVisible(bool Value) {
        FParts.Set(KELVOR_PART(Options.Selection.MouseFrameVisible), Value, "SetMouseFrameVisible", pcNone);
    }
    void SetMoveFocusOnCollapse(bool Value) {
        FParts.Set(KELVOR_PART(Options.Selection.MoveFocusOnCollapse), Value, "SetMoveFocusOnCollapse",
                   pcNone);
    }
    void SetMultiSelect(bool Value);
    int32_t GetMultiSelectLevel() const { return FParts.Options().Selection.MultiSelectLevel; }
    void SetMultiSelectLevel(int32_t Value);
    bool GetNoBlendSelected() const { return FParts.Options().Look.NoBlendSelected; }
    void SetNoBlendSelected(bool Value);
    bool GetOwnerDrawByColumn() const { return FParts.Options().Look.OwnerDrawByColumn; }
    void SetOwnerDrawByColumn(bool Value);
    const WideString& GetOwnerDrawMask() const { return FParts.Options().Look.OwnerDrawMask; }
    void SetOwnerDrawMask(const WideString& Value);
    char GetPathSeparator() const { return FParts.Options().Storage.PathSeparator; }
    void SetPathSeparator(char Value) {
        FParts.Set(KELVOR_PART(Options.Storage.PathSeparator), Value, "SetPathSeparator", pcNone);
    }
    bool GetPlusMinusTransparent() const { return FParts.Options().Look.PlusMinusTransparent; }
    void SetPlusMinusTransparent(bool Value);
    bool GetQuickEditMode() const { return FParts.Options().Editing.QuickEditMode; }
    void SetQuickEditMode(bool Value) {
        FParts.Set(KELVOR_PART(Options.Editing.QuickEditMode), Value, "SetQuickEditMode", pcNone);
    }
    bool GetRightAlignedText() const { return FParts.Options().Look.RightAlignedText; }
    void SetRightAlignedText(bool Value);
    bool GetRightAlignedTree() const { return FParts.Options().Look.RightAlignedTree; }
    void SetRightAlignedTree(bool Value);
    bool GetRightClickSelect() const { return FParts.Options().Selection.RightClickSelect; }
    void SetRightClickSelect(bool Value) {
        FParts.Set(KELVOR_PART(Options.Selection.RightClickSelect), Value, "SetRightClickSelect", pcNone);
    }
    bool GetRowHotTrack() const { return FParts.Options().Highlight.RowHotTrack; }
    void SetRowHotTrack(bool Value);
    bool GetRowSelect() const { return FParts.Options().Highlight.RowSelect; }
    void SetRowSelect(bool Value);
    bool GetScrollBackground() const { return FParts.Options().Look.ScrollBackground; }
    void SetScrollBackground(bool Value) {
        FParts.Set(KELVOR_PART(Options.Look.ScrollBackground), Value, "SetScrollBackground", pcNone);
    }
    bool GetScrollbarOpposite() const { return FParts.Options().Frame.ScrollbarOpposite; }
    void SetScrollbarOpposite(bool Value);
    bool GetScrollTracking() const { return FParts.Options().Frame.ScrollTracking; }
    void SetScrollTracking(bool Value) {
        FParts.Set(KELVOR_PART(Options.Frame.ScrollTracking), Value, "SetScrollTracking", pcNone);
    }
    int32_t GetSelectColumn() const { return FParts.Options().Highlight.SelectColumn; }
    void SetSelectColumn(int32_t Value);
    TSTSelModes GetSelectionMode() const { return FParts.Options().Selection.SelectionMode; }
    void SetSelectionMode(TSTSelModes Value) {
        FParts.Set(KELVOR_PART(Options.Selection.SelectionMode), Value, "SetSelectionMode", pcNone);
    }
    void SetShowButtons(bool Value);
    void SetShowLines(bool Value);
    void SetShowImages(bool Value);
    bool GetShowRoot() const { return FParts.Options().Look.ShowRoot; }
    void SetShowRoot(bool Value);
    void SetShowRootButtons(bool Value);
    void SetShowCheckboxes(bool Value);
    // ShowColumns: the header with its columns (ignored while the header has no sections).
    virtual void SetShowHeader(bool Value);
    void SetShowColumns(bool Value) { SetShowHeader(Value); }
    void SetShowEmptyImages(bool Value);
    void SetShowEmptyImages2(bool Value);
    bool GetShowLeafButton() const { return FParts.Options().Look.ShowLeafButton; }
    void SetShowLeafButton(bool Value);
    TSortDirs GetSortDir() const { return FParts.Options().Sorting.SortDir; }
    void SetSortDir(TSortDirs Value) {
        FParts.Set(KELVOR_PART(Options.Sorting.SortDir), Value, "SetSortDir", pcNone);
    }
    void SetSortMode(TSortModes Value) {
        FParts.Set(KELVOR_PART(Options.Sorting.SortMode), Value, "SetSortMode", pcNone);
    }
    void SetSortSection(int32_t Value);
    TSortTypes GetSortType() const override { return FParts.Options().Sorting.SortType; }
    void SetSortType(TSortTypes Value) {
        FParts.Set(KELVOR_PART(Options.Sorting.SortType), Value, "SetSortType", pcNone);
    }
    bool GetSortUseCase() const override { return FParts.Options().Sorting.SortUseCase; }
    void SetSortUseCase(bool Value) {
        FParts.Set(KELVOR_PART(Options.Sorting.SortUseCase), Value, "SetSortUseCase", pcNone);
    }
    const AnsiString& GetStoragePath() const { return FParts.Options().Storage.StoragePath; }
    void SetStoragePath(const AnsiString& Value) {
        FParts.Set(KELVOR_PART(Options.Storage.StoragePath), Value, "SetStoragePath", pcNone);
    }
    bool GetStripedItems() const { return FParts.Options().Look.StripedItems; }
    void SetStripedItems(bool Value);
    TColor GetStripedEvenColor() const { return FParts.Options().Look.StripedEvenColor; }
    void SetStripedEvenColor(TColor Value);
    TColor GetStripedOddColor() const { return FParts.Options().Look.StripedOddColor; }
    void SetStripedOddColor(TColor Value);
    TColor GetTrackColor() const { return FParts.Options().Highlight.TrackColor; }
    void SetTrackColor(TColor Value);
    bool GetTracking() const { return FParts.Options().Highlight.Tracking; }
    void SetTracking(bool Value) {
        FParts.Set(KELVOR_PART(Options.Highlight.Tracking), Value, "SetTracking", pcNone);
    }
    bool GetUnderlineTracked() const { return FParts.Options().Highlight.UnderlineTracked; }
    void SetUnderlineTracked(bool Value);
    bool GetUseCustomScrollBars() const { return FParts.Options().Frame.UseCustomScrollBars; }
    void SetUseCustomScrollBars(bool Value);
    bool GetUseSystemHintColors() const { return FParts.Options().Hints.UseSystemHintColors; }
    void SetUseSystemHintColors(bool Value) {
        FParts.Set(KELVOR_PART(Options.Hints.UseSystemHintColors), Value, "SetUseSystemHintColors", pcNone);
    }
    void SetUseXPThemes(bool Value) override;
    void SetVirtualityLevel(TVirtualityLevel Value);

    // ----- Events -----
    const TClTreeChangingEvent& GetOnChanging() const { return FParts.Events().OnChanging.Get(); }
    void SetOnChanging(TClTreeChangingEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnChanging), std::move(Value), "SetOnChanging");
    }
    const TNotifyEvent& GetOnItemFocused() const { return FParts.Events().OnItemFocused.Get(); }
    void SetOnItemFocused(TNotifyEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnItemFocused), std::move(Value), "SetOnItemFocused");
    }
    const TItemSelChangeEvent& GetOnItemSelectedChange() const {
        return FParts.Events().OnItemSelectedChange.Get();
    }
    void SetOnItemSelectedChange(TItemSelChangeEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnItemSelectedChange), std::move(Value), "SetOnItemSelectedChange");
    }
    const TNotifyEvent& GetOnAfterSelectionChange() const {
        return FParts.Events().OnAfterSelectionChange.Get();
    }
    void SetOnAfterSelectionChange(TNotifyEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnAfterSelectionChange), std::move(Value), "SetOnAfterSelectionChange");
    }
    const TClTreeItemChangeEvent& GetOnItemChange() const { return FParts.Events().OnItemChange.Get(); }
    void SetOnItemChange(TClTreeItemChangeEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnItemChange), std::move(Value), "SetOnItemChange");
    }
    const TClTreeItemEvent& GetOnItemDeletion() const { return FParts.Events().OnItemDeletion.Get(); }
    void SetOnItemDeletion(TClTreeItemEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnItemDeletion), std::move(Value), "SetOnItemDeletion");
    }
    const TClTreeItemEvent& GetOnItemExpand() const { return FParts.Events().OnItemExpand.Get(); }
    void SetOnItemExpand(TClTreeItemEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnItemExpand), std::move(Value), "SetOnItemExpand");
    }
    const TClTreeItemEvent& GetOnItemCollapse() const { return FParts.Events().OnItemCollapse.Get(); }
    void SetOnItemCollapse(TClTreeItemEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnItemCollapse), std::move(Value), "SetOnItemCollapse");
    }
    const TClTreeItemExpandingEvent& GetOnItemExpanding() const {
        return FParts.Events().OnItemExpanding.Get();
    }
    void SetOnItemExpanding(TClTreeItemExpandingEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnItemExpanding), std::move(Value), "SetOnItemExpanding");
    }
    const TClTreeItemExpandingEvent& GetOnItemCollapsing() const {
        return FParts.Events().OnItemCollapsing.Get();
    }
    void SetOnItemCollapsing(TClTreeItemExpandingEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnItemCollapsing), std::move(Value), "SetOnItemCollapsing");
    }
    const TClTreeItemEvent& GetOnItemChecked() const { return FParts.Events().OnItemChecked.Get(); }
    void SetOnItemChecked(TClTreeItemEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnItemChecked), std::move(Value), "SetOnItemChecked");
    }
    const TClTreeItemPictureEvent& GetOnItemPicDraw() const { return FParts.Events().OnItemPicDraw.Get(); }
    void SetOnItemPicDraw(TClTreeItemPictureEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnItemPicDraw), std::move(Value), "SetOnItemPicDraw");
    }
    const TClTreeItemPictureEvent& GetOnItemPicDraw2() const { return FParts.Events().OnItemPicDraw2.Get(); }
    void SetOnItemPicDraw2(TClTreeItemPictureEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnItemPicDraw2), std::move(Value), "SetOnItemPicDraw2");
    }
    const TClTreeCompareEvent& GetOnCompareItems() const { return FParts.Events().OnCompareItems.Get(); }
    void SetOnCompareItems(TClTreeCompareEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnCompareItems), std::move(Value), "SetOnCompareItems");
    }
    const TClMeasureItemPartEvent& GetOnMeasureItemPart() const {
        return FParts.Events().OnMeasureItemPart.Get();
    }
    void SetOnMeasureItemPart(TClMeasureItemPartEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnMeasureItemPart), std::move(Value), "SetOnMeasureItemPart");
    }
    const TClVirtualTextNeededEvent& GetOnVirtualTextNeeded() const {
        return FParts.Events().OnVirtualTextNeeded.Get();
    }
    void SetOnVirtualTextNeeded(TClVirtualTextNeededEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnVirtualTextNeeded), std::move(Value), "SetOnVirtualTextNeeded");
    }
    const TClVirtualHintNeededEvent& GetOnVirtualHintNeeded() const {
        return FParts.Events().OnVirtualHintNeeded.Get();
    }
    void SetOnVirtualHintNeeded(TClVirtualHintNeededEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnVirtualHintNeeded), std::move(Value), "SetOnVirtualHintNeeded");
    }
    const TClVirtualStyleNeededEvent& GetOnVirtualStyleNeeded() const {
        return FParts.Events().OnVirtualStyleNeeded.Get();
    }
    void SetOnVirtualStyleNeeded(TClVirtualStyleNeededEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnVirtualStyleNeeded), std::move(Value), "SetOnVirtualStyleNeeded");
    }
    const TClTreeScrollEvent& GetOnScroll() const { return FParts.Events().OnScroll.Get(); }
    void SetOnScroll(TClTreeScrollEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnScroll), std::move(Value), "SetOnScroll");
    }
    const TNotifyEvent& GetOnSortBegin() const { return FParts.Events().OnSortBegin.Get(); }
    void SetOnSortBegin(TNotifyEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnSortBegin), std::move(Value), "SetOnSortBegin");
    }
    const TNotifyEvent& GetOnSortEnd() const { return FParts.Events().OnSortEnd.Get(); }
    void SetOnSortEnd(TNotifyEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnSortEnd), std::move(Value), "SetOnSortEnd");
    }
    const TClTreeItemDrawEvent& GetOnItemDraw() const { return FParts.Events().OnItemDraw.Get(); }
    void SetOnItemDraw(TClTreeItemDrawEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnItemDraw), std::move(Value), "SetOnItemDraw");
    }
    const TClTreeItemPostDrawEvent& GetOnItemPostDraw() const { return FParts.Events().OnItemPostDraw.Get(); }
    void SetOnItemPostDraw(TClTreeItemPostDrawEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnItemPostDraw), std::move(Value), "SetOnItemPostDraw");
    }
    const TClTreeShowLineHintEvent& GetOnShowLineHint() const { return FParts.Events().OnShowLineHint.Get(); }
    void SetOnShowLineHint(TClTreeShowLineHintEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnShowLineHint), std::move(Value), "SetOnShowLineHint");
    }
    const TClTreeHotTrackEvent& GetOnHotTrack() const { return FParts.Events().OnHotTrack.Get(); }
    void SetOnHotTrack(TClTreeHotTrackEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnHotTrack), std::move(Value), "SetOnHotTrack");
    }
    const TClTreeLinkClickEvent& GetOnLinkClick() const { return FParts.Events().OnLinkClick.Get(); }
    void SetOnLinkClick(TClTreeLinkClickEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnLinkClick), std::move(Value), "SetOnLinkClick");
    }
    const TClTreeImageNeededEvent& GetOnHTMLImageNeeded() const {
        return FParts.Events().OnHTMLImageNeeded.Get();
    }
    void SetOnHTMLImageNeeded(TClTreeImageNeededEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnHTMLImageNeeded), std::move(Value), "SetOnHTMLImageNeeded");
    }
    const TClScrollDrawPartEvent& GetOnHorzScrollDrawPart() const {
        return FParts.Events().OnHorzScrollDrawPart.Get();
    }
    void SetOnHorzScrollDrawPart(TClScrollDrawPartEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnHorzScrollDrawPart), std::move(Value), "SetOnHorzScrollDrawPart");
    }
    const TClScrollDrawPartEvent& GetOnVertScrollDrawPart() const {
        return FParts.Events().OnVertScrollDrawPart.Get();
    }
    void SetOnVertScrollDrawPart(TClScrollDrawPartEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnVertScrollDrawPart), std::move(Value), "SetOnVertScrollDrawPart");
    }
    const TClScrollHintNeededEvent& GetOnHorzScrollHintNeeded() const {
        return FParts.Events().OnHorzScrollHintNeeded.Get();
    }
    void SetOnHorzScrollHintNeeded(TClScrollHintNeededEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnHorzScrollHintNeeded), std::move(Value), "SetOnHorzScrollHintNeeded");
    }
    const TClScrollHintNeededEvent& GetOnVertScrollHintNeeded() const {
        return FParts.Events().OnVertScrollHintNeeded.Get();
    }
    void SetOnVertScrollHintNeeded(TClScrollHintNeededEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnVertScrollHintNeeded), std::move(Value), "SetOnVertScrollHintNeeded");
    }
    const TNotifyEvent& GetOnHeaderResize() const { return FParts.Events().OnHeaderResize.Get(); }
    void SetOnHeaderResize(TNotifyEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnHeaderResize), std::move(Value), "SetOnHeaderResize");
    }
    const TClSectionIndexEvent& GetOnHeaderColumnClick() const {
        return FParts.Events().OnHeaderColumnClick.Get();
    }
    void SetOnHeaderColumnClick(TClSectionIndexEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnHeaderColumnClick), std::move(Value), "SetOnHeaderColumnClick");
    }
    const TClSectionIndexEvent& GetOnHeaderColumnResize() const {
        return FParts.Events().OnHeaderColumnResize.Get();
    }
    void SetOnHeaderColumnResize(TClSectionIndexEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnHeaderColumnResize), std::move(Value), "SetOnHeaderColumnResize");
    }
    const TClSectionIndexEvent& GetOnHeaderSectionAutoSize() const {
        return FParts.Events().OnHeaderSectionAutoSize.Get();
    }
    void SetOnHeaderSectionAutoSize(TClSectionIndexEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnHeaderSectionAutoSize), std::move(Value),
                   "SetOnHeaderSectionAutoSize");
    }
    const TClSectionIndexEvent& GetOnHeaderSectionFilterCall() const {
        return FParts.Events().OnHeaderSectionFilterCall.Get();
    }
    void SetOnHeaderSectionFilterCall(TClSectionIndexEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnHeaderSectionFilterCall), std::move(Value),
                   "SetOnHeaderSectionFilterCall");
    }
    const TClHeaderColumnDrawEvent& GetOnHeaderColumnDraw() const {
        return FParts.Events().OnHeaderColumnDraw.Get();
    }
    void SetOnHeaderColumnDraw(TClHeaderColumnDrawEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnHeaderColumnDraw), std::move(Value), "SetOnHeaderColumnDraw");
    }
    const TClHeaderColumnMoveEvent& GetOnHeaderColumnMove() const {
        return FParts.Events().OnHeaderColumnMove.Get();
    }
    void SetOnHeaderColumnMove(TClHeaderColumnMoveEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnHeaderColumnMove), std::move(Value), "SetOnHeaderColumnMove");
    }
    const TClHeaderLookupEvent& GetOnHeaderLookup() const { return FParts.Events().OnHeaderLookup.Get(); }
    void SetOnHeaderLookup(TClHeaderLookupEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnHeaderLookup), std::move(Value), "SetOnHeaderLookup");
    }
    const TClHeaderLookupDoneEvent& GetOnHeaderLookupDone() const {
        return FParts.Events().OnHeaderLookupDone.Get();
    }
    void SetOnHeaderLookupDone(TClHeaderLookupDoneEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnHeaderLookupDone), std::move(Value), "SetOnHeaderLookupDone");
    }
    const TClHeaderSectionEvent& GetOnHeaderSectionExpand() const {
        return FParts.Events().OnHeaderSectionExpand.Get();
    }
    void SetOnHeaderSectionExpand(TClHeaderSectionEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnHeaderSectionExpand), std::move(Value), "SetOnHeaderSectionExpand");
    }
    const TClHeaderSectionEvent& GetOnHeaderSectionCollapse() const {
        return FParts.Events().OnHeaderSectionCollapse.Get();
    }
    void SetOnHeaderSectionCollapse(TClHeaderSectionEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnHeaderSectionCollapse), std::move(Value),
                   "SetOnHeaderSectionCollapse");
    }
    const TClHeaderSectionMeasureEvent& GetOnHeaderSectionMeasure() const {
        return FParts.Events().OnHeaderSectionMeasure.Get();
    }
    void SetOnHeaderSectionMeasure(TClHeaderSectionMeasureEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnHeaderSectionMeasure), std::move(Value), "SetOnHeaderSectionMeasure");
    }
    const TMouseEvent& GetOnHeaderMouseDown() const { return FParts.Events().OnHeaderMouseDown.Get(); }
    void SetOnHeaderMouseDown(TMouseEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnHeaderMouseDown), std::move(Value), "SetOnHeaderMouseDown");
    }
    const TEndDragEvent& GetOnViewEndDrag() const { return FParts.Events().OnViewEndDrag.Get(); }
    void SetOnViewEndDrag(TEndDragEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnViewEndDrag), std::move(Value), "SetOnViewEndDrag");
    }
    const TClTreeFilterEvent& GetOnApplyVisFilter() const { return FParts.Events().OnApplyVisFilter.Get(); }
    void SetOnApplyVisFilter(TClTreeFilterEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnApplyVisFilter), std::move(Value), "SetOnApplyVisFilter");
    }
    const TClScrollHitTestEvent& GetOnVertScrollHitTest() const {
        return FParts.Events().OnVertScrollHitTest.Get();
    }
    void SetOnVertScrollHitTest(TClScrollHitTestEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnVertScrollHitTest), std::move(Value), "SetOnVertScrollHitTest");
    }
    const TClScrollHitTestEvent& GetOnHorzScrollHitTest() const {
        return FParts.Events().OnHorzScrollHitTest.Get();
    }
    void SetOnHorzScrollHitTest(TClScrollHitTestEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnHorzScrollHitTest), std::move(Value), "SetOnHorzScrollHitTest");
    }

    // ----- Stream and text exchange -----
    // OnItemSave and OnItemLoad (Sender: the tree) write and read an item's own data in the item
    // stream; a handler must read exactly what it wrote. With OnCellStyleSave assigned the cell styles
    // are written by it and read by OnCellStyleLoad (Sender: the item).
    const TClItemSaveEvent& GetOnItemSave() const { return FParts.Events().OnItemSave.Get(); }
    void SetOnItemSave(TClItemSaveEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnItemSave), std::move(Value), "SetOnItemSave");
    }
    const TClItemSaveEvent& GetOnItemLoad() const { return FParts.Events().OnItemLoad.Get(); }
    void SetOnItemLoad(TClItemSaveEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnItemLoad), std::move(Value), "SetOnItemLoad");
    }
    const TClCellStyleSaveEvent& GetOnCellStyleSave() const { return FParts.Events().OnCellStyleSave.Get(); }
    void SetOnCellStyleSave(TClCellStyleSaveEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnCellStyleSave), std::move(Value), "SetOnCellStyleSave");
    }
    const TClCellStyleSaveEvent& GetOnCellStyleLoad() const { return FParts.Events().OnCellStyleLoad.Get(); }
    void SetOnCellStyleLoad(TClCellStyleSaveEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnCellStyleLoad), std::move(Value), "SetOnCellStyleLoad");
    }
    void TriggerItemSaveEvent(TStream* Stream, TClTreeItem* Item) override;
    void TriggerItemLoadEvent(TStream* Stream, TClTreeItem* Item) override;
    bool GetCellStylesByEvent() const override { return static_cast<bool>(FParts.Events().OnCellStyleSave); }
    void TriggerCellStyleSaveEvent(TClTreeItem* Item, TStream* Stream, TClCellStyle* Style) override;
    void TriggerCellStyleLoadEvent(TClTreeItem* Item, TStream* Stream, TClCellStyle* Style) override;

    // ----- Triggers (a subclass may react without a handler) -----
    virtual void DoChanging(TClTreeItem* Item, bool& AllowChange);
    virtual void DoAfterSelectionChange();
    virtual void DoItemChecked(TClTreeItem* Item);
    virtual void DoCompareItems(TClTreeItem* Item1, TClTreeItem* Item2, int32_t& Res);
    // The item's image index as OnItemPicDraw (OnItemPicDraw2) leaves it.
    virtual int32_t DoGetPicture(TClTreeItem* Item);
    virtual int32_t DoGetPicture2(TClTreeItem* Item);
    virtual void TriggerMeasureItemPartEvent(TClTreeItem* Item, int32_t PartIndex, TPoint& Size);
    virtual void TriggerVirtualStyleNeeded(TClTreeItem* Item, int32_t SectionIndex, TClCellStyle* Style);
    virtual void TriggerImageNeededEvent(TObject* Sender, const WideString& Src, TBitmap*& Image);
    virtual void TriggerScrollEvent(TScrollBarKind ScrollBarKind, int32_t ScrollCode);
    // OnHotTrack: the hot-tracked row moved from OldItem to NewItem (either may be nil).
    virtual void TriggerHotTrackEvent(TClTreeItem* OldItem, TClTreeItem* NewItem);
    // OnLinkClick: a link of an HTML text was clicked.
    virtual void TriggerLinkClickEvent(const WideString& HRef);
    virtual void TriggerSortBegin();
    virtual void TriggerSortEnd();
    // OnItemDraw: an owner-drawn cell (SectionIndex: the header section's index).
    virtual void DoItemDraw(TClTreeItem* Item, TCanvas* Surface, const TRect& R, int32_t SectionIndex);
    // OnItemPostDraw: a row is painted; DrawFocusRect says whether its focus rectangle follows.
    virtual void TriggerItemPostDrawEvent(TCanvas* Canvas, TClTreeItem* Item, const TRect& ItemRect,
                                          bool& DrawFocusRect);
    // OnShowLineHint: a line hint is about to show Text; the handler may change it or stop the hint.
    virtual void DoShowHint(TClTreeItem* Item, TClHeaderSection* Section, WideString& Text,
                            THintWindow* HintWindow, TPoint MousePos, bool& DoShowHint);
    // Relays of the view's events, with the tree as Sender and positions in tree coordinates.
    void ClickTransfer(TObject* Sender);
    void DblClickTransfer(TObject* Sender);
    void EnterTransfer(TObject* Sender);
    void ExitTransfer(TObject* Sender);
    void KeyDownTransfer(TObject* Sender, uint16_t& Key, TShiftState Shift);
    void KeyPressTransfer(TObject* Sender, char& Key);
    void KeyUpTransfer(TObject* Sender, uint16_t& Key, TShiftState Shift);
    void MouseDownTransfer(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void MouseMoveTransfer(TObject* Sender, TShiftState Shift, int X, int Y);
    void MouseUpTransfer(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void DropTransfer(TObject* Sender, TObject* Source, int X, int Y);
    void OverTransfer(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept);
    void DragTransfer(TObject* Sender, TObject* Target, int X, int Y);
    void StartDragTransfer(TObject* Sender, TDragObject*& DragObject);
    void MouseWheelTransfer(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos,
                            bool& Handled);
    void MouseWheelDownTransfer(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled);
    void MouseWheelUpTransfer(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled);
    // Relays of the bars' events, with the tree as Sender.
    void HorzScrollDrawPartTransfer(TObject* Sender, TCanvas* Canvas, TRect R, TClScrollBarPart Part,
                                    bool Enabled, bool Focused, bool Pressed, bool& DefaultDraw);
    void VertScrollDrawPartTransfer(TObject* Sender, TCanvas* Canvas, TRect R, TClScrollBarPart Part,
                                    bool Enabled, bool Focused, bool Pressed, bool& DefaultDraw);
    void HorzScrollHintNeededTransfer(TObject* Sender, int32_t TrackPosition, WideString& Hint);
    void VertScrollHintNeededTransfer(TObject* Sender, int32_t TrackPosition, WideString& Hint);
    void VertScrollHitTestTransfer(TObject* Sender, int32_t X, int32_t Y, TClScrollBarPart& Part,
                                   bool& DefaultTest);
    void HorzScrollHitTestTransfer(TObject* Sender, int32_t X, int32_t Y, TClScrollBarPart& Part,
                                   bool& DefaultTest);
    // The vertical bar's track hint: OnVertScrollHintNeeded, else the text of the row at TrackPosition
    // in the sort column.
    void VertScrollHintNeededHandler(TObject* Sender, int32_t TrackPosition, WideString& Hint);
    // Relays of the header's events (the header's draw event keeps the header as Sender).
    virtual void DoHeaderDraw(TObject* Sender, TCanvas* Canvas, TClHeaderSection* Section, TRect R,
                              bool Pressed);
    void HeaderResizeTransfer(TObject* Sender);
    virtual void DoOnColumnResize(int32_t SectionIndex);
    virtual void DoColumnClick(int32_t SectionIndex);
    void SectionAutoSizeTransfer(TObject* Sender, TClHeaderSection* Section);
    void SectionFilterCallTransfer(TObject* Sender, TClHeaderSection* Section);
    virtual void TriggerHeaderColumnMoveEvent(TClHeaderSection* Section, int32_t OldPos, int32_t NewPos);
    virtual void TriggerHeaderLookupEvent(TClHeaderSection* Section, AnsiString& Text);
    virtual void TriggerHeaderLookupDoneEvent(TClHeaderSection* Section, const AnsiString& Text,
                                              bool Accepted);
    virtual void TriggerHeaderSectionExpandEvent(TClHeaderSection* Section);
    virtual void TriggerHeaderSectionCollapseEvent(TClHeaderSection* Section);
    virtual void MeasureSectionTransfer(TObject* Sender, TClHeaderSection* Section, TPoint& Size);
    void DoHeaderMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void TriggerApplyVisFilterEvent(TClTreeItem* Item, bool& Hidden);

    // ----- Header coupling: what the tree does on the header's events -----
    // A section's width changed: the rows follow (OnHeaderColumnResize).
    void OnHeaderSectionResize(TObject* Header, TClHeaderSection* Section);
    // A section was clicked: OnHeaderColumnClick; with SortMode smClick or smAddClick the section's
    // sort mark turns and the tree sorts (with Shift held the section joins, turns in or leaves the
    // list of further sort sections).
    void OnHeaderSectionClick(TObject* Header, TClHeaderSection* Section);
    // Sections were deleted (Section nil: once per header update); the last one turns ShowColumns off.
    void OnHeaderSectionDelete(TObject* Header, TClHeaderSection* Section);
    virtual void OnHeaderSectionMove(TObject* Header, TClHeaderSection* Section, int32_t OldPos,
                                     int32_t NewPos);
    void OnHeaderSectionVisChange(TObject* Header, TClHeaderSection* Section);
    virtual void OnHeaderSectionCreate(TObject* Header, TClHeaderSection* Section);
    // A section's alignment, style or password flag changed: the cells are painted again.
    virtual void OnHeaderSectionChange(TObject* Header, TClHeaderSection* Section, TSectionChangeMode Change);
    void OnHeaderExpand(TObject* Header, TClHeaderSection* Section);
    void OnHeaderCollapse(TObject* Header, TClHeaderSection* Section);
    // The lookup editor's text changed: OnHeaderLookup, then with AutoLookup the first item whose cell
    // in the section's column begins with the text (case-insensitively) is shown and focused.
    void OnHeaderSectionLookup(TObject* Sender, TClHeaderSection* Section, AnsiString& Text);
    void OnHeaderSectionLookupDone(TObject* Sender, TClHeaderSection* Section, const AnsiString& Text,
                                   bool Accepted);
    // The header was resized: DoHeaderResize, then OnHeaderResize.
    void HeaderResizeHandler(TObject* Sender);
    void DoHeaderResize();
    // The header asks for a section to be sized to its contents.
    void HeaderSectionAutoSizeHandler(TObject* Header, TClHeaderSection* Section);
    // The header's locked section (it stays first and does not scroll).
    TClHeaderSection* GetLockedHeaderSection() const { return FHeader->GetLockedSection(); }
    void SetLockedHeaderSection(TClHeaderSection* Value) {
        Forward("SetLockedHeaderSection", GetLockedHeaderSection(), Value,
                [&] { FHeader->SetLockedSection(Value); });
    }
    // The sort type that a section's field type sorts by.
    static TSortTypes SectionTypeToSortType(TClFieldType FieldType);
    // The further sort keys (sections), in order; nil until first used.
    TClList* GetSortSections() const { return FSortSections.get(); }
    // Appends the section with this Index to the further sort keys (moving it to the end when it is
    // there); with DoSort the tree sorts (at the end of an open bracket).
    void AddSortSection(int32_t Index, bool DoSort);
    void RemoveSortSection(int32_t Index, bool DoSort);
    void ClearSortList(bool DoSort);
    // A section of the header is about to be destroyed: it leaves the further sort keys at once.
    void HeaderSectionGone(TClHeaderSection* Section);

    // Sorting
    // TCustomClTree::Sort raises OnSortBegin, sorts the hidden root item's children and OnSortEnd.
    bool GetSectionSortSetup(int32_t SectionIndex, TClSSortMode& SM, TSortTypes& ST) override;
    void ChangeSortNesting(int32_t Delta) override {
        FParts.Set(KELVOR_PART(State.Update.SortNesting), FParts.State().Update.SortNesting + Delta,
                   "ChangeSortNesting", pcNone);
    }
    // By the prepared keys (stCustom: OnCompareItems) in the direction of SM (hsmNone: SortDir), then
    // by the further sort sections, then by the items' serials: distinct items never compare equal.
    int32_t CompareItems(TClTreeItem* Item1, TClTreeItem* Item2, TClSSortMode SM, TSortTypes ST,
                         int32_t SortSection) override;
    // Compares by one further sort section's column, making the keys on the spot.
    void SlowCompareItems(TClTreeItem* Item1, TClTreeItem* Item2, TClHeaderSection* Section, int32_t& Result);
    // Value := unassigned, then OnVirtualValueNeeded.
    void TriggerVirtualValueNeeded(TClTreeItem* Item, int32_t SectionIndex, int32_t VarType,
                                   Variant& Value) override;
    const TClVirtualValueNeededEvent& GetOnVirtualValueNeeded() const {
        return FParts.Events().OnVirtualValueNeeded.Get();
    }
    void SetOnVirtualValueNeeded(TClVirtualValueNeededEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnVirtualValueNeeded), std::move(Value), "SetOnVirtualValueNeeded");
    }

protected:
    virtual TClTreeItems* CreateItems();
    virtual TClTreeItems* CreateItemsExt(TClTreeItemClass ItemClass);
    virtual TClTreeView* CreateView();
    virtual TClHeader* CreateHeader();
    WideString GetThemedClassName() override { return u"TREEVIEW"; }
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void CreateParams(TCreateParams& Params) override;
    void CreateWindowHandle(const TCreateParams& Params) override;
    void CreateWnd() override;
    void AlignControls(TControl* AControl, TRect& Rect) override;
    void Resize() override;
    void Paint() override;
    void DoEnter() override;
    void DoExit() override;
    void OnDelayTimer(TObject* Sender);
    void ImageListChange(TObject* Sender);
    void BackgroundChange(TObject* Sender);
    void HeaderFontChanged(TObject* Sender);
    void OnSignChange(TObject* Sender);
    void OnCheckSignChange(TObject* Sender);
    void SBChanged(TObject* Sender);
    void ScrollBarMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    // Applies a new DefineLineHeight when AutoLineHeight is on (Smaller: a lower height also repaints
    // the whole client); true when it changed.
    bool ApplyLineHeight(bool WholeClientWhenSmaller);
    // The horizontal range is stale (when ShowColumns is off).
    void StaleHRange();
    // Every HTML item renders its texts again.
    void ReRenderAllHTMLItems();
    // Deselects one item of the selection (bits, flag, view, event, repaint) without touching the list.
    void DeselectOne(TClTreeItem* Item);
    // The shared walk of the select-all and invert operations.
    void WalkSelection(bool Invert, bool SkipHidden, bool SkipCollapsed);
    void WalkRange(TClTreeItem* From, TClTreeItem* To, bool IncludeCollapsed, bool SelectDisabled,
                   bool SkipHidden);
    void RefocusAndSelect();
    // Room in the selection list for More further items.
    void ReserveSelection(int32_t More);

    void WMSize(TMessage& Message);
    void WMSetFocus(TMessage& Message);
    void WMKillFocus(TMessage& Message);
    void WMEraseBkgnd(TMessage& Message);
    void WMSysColorChange(TMessage& Message);
    void WMUpdateSBFrame(TMessage& Message);
    void WMVScroll(TMessage& Message);
    void WMHScroll(TMessage& Message);
    void CMEnabledChanged(TMessage& Message);
    void CMFontChanged(TMessage& Message);
    void CMColorChanged(TMessage& Message);
    void CMCtl3DChanged(TMessage& Message);
    void CMMouseEnter(TMessage& Message);
    void CMMouseLeave(TMessage& Message);
    void WMMouseMove(TWMMouse& Message);
    void WMNCCalcSize(TWMNCCalcSize& Message);
    void WMNCHitTest(TMessage& Message);
    void WMNCPaint(TMessage& Message);
    void WMEnable(TMessage& Message);
    void WMThemeChanged(TMessage& Message);
    void WMWindowPosChanged(TMessage& Message);
    void IFMRepaintChildren(TMessage& Message);
    void IFMCanPaintBkgnd(TMessage& Message);
    // The form hook's handler: notes while the form is being sized or moved.
    void OnBeforeHook(TObject* Sender, TMessage& Message, bool& Handled);
    // Binds the form hook to the tree's parent form (a new hook when the form changed, none without a
    // form) and lets it watch while DoubleBuffered is on and the tree is not being designed.
    void UpdateFormHook();

private:
    void Construct(TClTreeItemClass ItemClass);
    void FinishUpdate();
    bool HiddenByFilter(const TClTreeItem* Item) const;
    void ScrollToRow(TClTreeItem* Item, bool AtBottom);
    TBitmap* LazyBitmap(std::unique_ptr<TBitmap>& Bitmap, void (TCustomClTree::*Handler)(TObject*));
    // The border shows the active type: the view has the focus or the mouse is over the tree.
    bool BorderActive();
    // The shown bars as a scroll style.
    TScrollStyle ShownScrollStyle() const;
    // The drop target is drawn again when it shows the accept and deny colours.
    void DropColourChanged();
    // The gradient background is made again.
    void GradientChanged();
    // Auto-sizing waits for the end of the open bracket; true when one is open.
    bool AutoSizeLater();
    // The view repaints, when it has a window.
    void InvalidateView();
    // A setter of what a piece of the tree holds for it (the header's options): Run runs as the tree's
    // change What, unless the value is Old already.
    template <typename T, typename TRun>
    void Forward(const char* What, const T& Old, const std::type_identity_t<T>& Value, TRun&& Run) {
        if (Old != Value) FParts.Mutate(What, pcNone, std::forward<TRun>(Run));
    }
    // Images (Images2 with Second) := Value through the change link (Going: the old list is being
    // destroyed); a new Images sizes the main column.
    void SetImageList(bool Second, TCustomImageList* Value, bool Going);

    // Parts.
    std::unique_ptr<TClTreeItems> FItems;
    TClTreeView* FView = nullptr;
    TClHeader* FHeader = nullptr;
    TClScrollBar* FHScrollBar = nullptr;
    TClScrollBar* FVScrollBar = nullptr;
    std::unique_ptr<TClScrollBarStyles> FHorzScrollBarStyles;
    std::unique_ptr<TClScrollBarStyles> FVertScrollBarStyles;
    std::unique_ptr<TClList> FSelectedList;
    std::unique_ptr<TChangeLink> FImageChangeLink;
    // Registered with ImageForm (made when one is first set).
    std::unique_ptr<TImgFormChangeLink> FImageFormLink;
    std::unique_ptr<TBitmap> FBackground;
    std::unique_ptr<TFont> FHeaderFont;
    std::unique_ptr<TTimer> FDelayTimer;
    std::unique_ptr<TClHTMLRender> FRender;
    std::unique_ptr<TClTreeInplaceManager> FInplaceManager;
    std::unique_ptr<TBitmap> FPlusPicture;
    std::unique_ptr<TBitmap> FMinusPicture;
    std::unique_ptr<TBitmap> FLeafPicture;
    std::unique_ptr<TBitmap> FCheckBoxGlyph;
    std::unique_ptr<TBitmap> FRadioButtonGlyph;
    std::unique_ptr<TBitmap> FMeasureBitmap;
    std::unique_ptr<TClCellStyle> FVirtualStyle;
    // Watches the parent form for its sizing; nil while the tree has no parent form.
    std::unique_ptr<TClHook> FFormHook;
    // Header coupling: the further sort keys a Shift-click on a section builds, and whether one of them
    // went with its section since the header last reported a deletion.
    std::unique_ptr<TClList> FSortSections;
    bool FSortSectionGone = false;

    // The parts: read as FParts.Options().Look.BkColor, written through Set, Mutate and Hold.
    TClTreeParts FParts{this};
    std::unique_ptr<TClDropTarget> FOleDropTarget;
};

class TClTree : public TCustomClTree {
    KELVOR_PUBLISHED(TClTree)

public:
    using TCustomClTree::TCustomClTree;
    AnsiString ClassName() const override { return "TClTree"; }
};
