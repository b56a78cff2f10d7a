// The control library's multi-column tree: the item model (TClTreeItem, one node with its state,
// options, texts and appearance; TClTreeItems, the collection under a hidden root item with the
// all-items list in pre-order; TClCellStyle, the format of one cell), TClTreeItemsOwner, the face of
// the tree control that the model talks to, and the control itself: TCustomClTree with its client
// window TClTreeView, published as TClTree.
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
// The sources split by concern: cltree_item.cpp, cltree_items.cpp, cltree_structure.cpp and
// cltree_walks.cpp (the item model), cltree_content.cpp (texts, images, check boxes, colours, styles,
// heights, HTML), cltree_control.cpp (construction, the update bracket, line height, loading, window),
// cltree_options.cpp (the option setters and the published properties), cltree_focus.cpp (focus and
// selection), cltree_measure.cpp (cell measuring, column sizing), cltree_layout.cpp (the pieces' layout,
// the scroll bars, positions), cltree_view.cpp (the client window: rows, positions, wheel),
// cltree_hints.cpp (line hints), cltree_paint.cpp (the paint cycle, rows, column cells, drag
// image), cltree_paintcell.cpp (the main-tree cell and its layout), cltree_input.cpp (hit testing and
// mouse input) and cltree_resources.cpp (the shared button pictures and drag cursors).
#pragma once

#include "controls/foundation/clarray.h"
#include "controls/foundation/cllist.h"
#include "controls/foundation/clunicodestrings.h"
#include "controls/foundation/clvclutils.h"
#include "controls/foundation/clxpthemedcontrol.h"
#include "controls/foundation/htmlrender.h"
#include "controls/tree/clheader.h"
#include "controls/tree/clscrollbar.h"
#include "controls/tree/cltree_items.h"
#include "controls/tree/cltree_resources.h"
#include "controls/tree/cltree_view.h"
#include "platform/gui/graphics.h"
#include "platform/gui/stdctrls.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/types.h"

#include <functional>
#include <memory>
#include <vector>

class TClHook;
class TTimer;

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
    void SetHorzScrollBarStyles(TClScrollBarStyles* Value) { FHorzScrollBarStyles->Assign(Value); }
    TClScrollBarStyles* GetVertScrollBarStyles() const { return FVertScrollBarStyles.get(); }
    void SetVertScrollBarStyles(TClScrollBarStyles* Value) { FVertScrollBarStyles->Assign(Value); }
    TClHTMLRender* GetHTMLRender() const { return FRender.get(); }

    // ----- TClTreeItemsOwner -----
    // Update bracket: true opens one, false closes one; the outermost close does the deferred work. A
    // close without an open bracket is ignored.
    void SetUpdating(bool Value) override;
    bool GetUpdating() const override { return FUpdateCount > 0; }
    bool IsDestroying() const override { return FDestroying; }
    void RequestChanges(TClTreeChanges Changes) override;
    void DefineHRange() override;
    void AutoSizeColumn(int32_t SectionIndex) override;
    void UpdateView() override;
    void AdjustOwnHeightCount(int32_t Delta) override { FOwnHeightCount += Delta; }
    int32_t ChangeClearingCount(int32_t Delta) override { return FClearingCount += Delta; }
    // Counts the rows that expanding allows and caches the count.
    int32_t GetTotalVisCount() override;
    TVirtualityLevel GetVirtualityLevel() const override { return FVirtualityLevel; }
    bool GetFilteredVisibility() const override { return FFilteredVisibility; }
    bool GetShowRootButtons() const override { return FShowRootButtons; }
    bool GetAdjustMultilineHeight() const override { return FAdjustMultilineHeight; }
    bool GetShowColumns() const override { return FShowColumns; }
    bool GetMultiSelect() const override { return FMultiSelect; }
    bool GetKeepSelectionWithinLevel() const override { return FKeepSelectionWithinLevel; }
    bool GetMoveFocusOnCollapse() const override { return FMoveFocusOnCollapse; }
    bool GetDeselectChildrenOnCollapse() const override { return FDeselectChildrenOnCollapse; }
    bool GetAutoExpand() const override { return FAutoExpand; }
    void SetAutoExpand(bool Value) override { FAutoExpand = Value; }
    int32_t GetMainTreeColumn() const override { return FMainTreeColumn; }
    TSortModes GetSortMode() const override { return FSortMode; }
    int32_t GetSortSection() const override { return FSortSection; }
    bool IsSorting() const override { return FSorting; }
    TClTreeItem* GetFocused() const override;
    void SetFocused(TClTreeItem* Item) override { DoSetFocused(Item, false); }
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
    bool GetShowImages() const override { return FShowImages; }
    bool GetShowEmptyImages() const override { return FShowEmptyImages; }
    bool GetShowEmptyImages2() const override { return FShowEmptyImages2; }
    bool GetShowButtons() const override { return FShowButtons; }
    bool GetShowLines() const override { return FShowLines; }
    bool GetShowCheckboxes() const override { return FShowCheckboxes; }
    int32_t GetLineHeight() const override { return FLineHeight; }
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
    bool GetFireFocusEvents() const { return FFocusEventsMuted == 0 && !FDestroying; }
    // False mutes OnChanging and OnItemFocused, true takes one muting back (calls nest).
    void SetFireFocusEvents(bool Value);
    bool GetSelectionChanged() const { return FSelectionChanged; }
    void SetSelectionChanged(bool Value) { FSelectionChanged = Value; }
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
    int32_t GetTopIndex() const { return FTopIndex; }
    int32_t GetBottomIndex() const { return FBottomIndex; }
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
    bool GetVertScrollBarShown() const { return FVScrollShown; }
    // The border into the window's own DC (DrawFlatBorder) or into DC; the tracking flags are those of
    // the flat standard bars.
    void DrawFlatBorder(bool HorzTracking, bool VertTracking);
    void DrawFlatBorderEx(HDC DC, bool HorzTracking, bool VertTracking);
    // The window redraws its frame now (with bsSingle).
    void UpdateFrame();
    // Stores the flag and lets the form hook watch the form's sizing only while it is on.
    void SetDoubleBuffered(bool Value);
    bool GetHorzScrollBarShown() const { return FHScrollShown; }
    // The number of items whose rows have heights of their own.
    int32_t GetOwnHeightCount() const { return FOwnHeightCount; }

    // ----- Line height and measuring -----
    // The row height from the fonts, the images, the indent and the check boxes.
    virtual int32_t DefineLineHeight();
    // True when text was measured (or, in the main column, owner-drawn).
    bool MeasureCellText(TClTreeItem* Item, int32_t SectionIndex, TPoint& Size);
    int32_t MeasureColumnWidth(int32_t SectionIndex, bool VisibleOnly);
    // The side of a check box: the visual style's when one is in effect, else CheckBoxSize.
    int32_t GetCheckBoxSize();

    // ----- Misc -----
    bool IsEditing() const { return FView && FView->IsEditing(); }
    virtual void FullExpand();
    virtual void FullCollapse();
    // Each item's text on a line, indented by its level less one, in ANSI.
    virtual void SaveStringsToStream(TStream* Stream);
    // The drag image of the selected rows (nil with DragImageMode dimNever).
    TDragImageList* GetDragImages() override { return FView ? FView->FillDragImage() : nullptr; }
    virtual void Sort(bool Recursive);

    // ----- Options (defaults in the constructor) -----
    TClFlatBorderType GetActiveBorderType() const { return FActiveBorderType; }
    void SetActiveBorderType(TClFlatBorderType Value);
    TClFlatBorderType GetInactiveBorderType() const { return FInactiveBorderType; }
    void SetInactiveBorderType(TClFlatBorderType Value);
    virtual void SetAdjustMultilineHeight(bool Value);
    bool GetAlwaysKeepFocus() const { return FAlwaysKeepFocus; }
    void SetAlwaysKeepFocus(bool Value) { FAlwaysKeepFocus = Value; }
    bool GetAlwaysKeepSelection() const { return FAlwaysKeepSelection; }
    void SetAlwaysKeepSelection(bool Value) { FAlwaysKeepSelection = Value; }
    bool GetAutoCollapse() const { return FAutoCollapse; }
    void SetAutoCollapse(bool Value) { FAutoCollapse = Value; }
    bool GetAutoLookup() const { return FAutoLookup; }
    void SetAutoLookup(bool Value) { FAutoLookup = Value; }
    bool GetAutoLineHeight() const { return FAutoLineHeight; }
    void SetAutoLineHeight(bool Value);
    bool GetAutoResizeColumns() const { return FAutoResizeColumns; }
    void SetAutoResizeColumns(bool Value) { FAutoResizeColumns = Value; }
    TBitmap* GetBackground() const { return FBackground.get(); }
    void SetBackground(TBitmap* Value);
    TClBkGndType GetBackgroundType() const { return FBackgroundType; }
    void SetBackgroundType(TClBkGndType Value);
    bool GetBarStyle() const { return FBarStyle; }
    void SetBarStyle(bool Value);
    bool GetBarStyleVerticalLines() const { return FBarStyleVerticalLines; }
    void SetBarStyleVerticalLines(bool Value);
    TColor GetBkColor() const { return FBkColor; }
    void SetBkColor(TColor Value);
    TColor GetTextColor() const { return FTextColor; }
    void SetTextColor(TColor Value);
    TClBorderSides GetBorderSides() const { return FBorderSides; }
    void SetBorderSides(TClBorderSides Value);
    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    int32_t GetChangeDelay() const { return FChangeDelay; }
    void SetChangeDelay(int32_t Value) { FChangeDelay = Value; }
    bool GetChangeStateImage() const { return FChangeStateImage; }
    void SetChangeStateImage(bool Value);
    TBitmap* GetCheckBoxGlyph();
    void SetCheckBoxGlyph(TBitmap* Value);
    TBitmap* GetRadioButtonGlyph();
    void SetRadioButtonGlyph(TBitmap* Value);
    void SetCheckBoxSize(int32_t Value);
    bool GetCustomCheckboxes() const { return FCustomCheckboxes; }
    void SetCustomCheckboxes(bool Value);
    bool GetCustomPlusMinus() const { return FCustomPlusMinus; }
    void SetCustomPlusMinus(bool Value);
    // The cursor and the drag cursor are the view's.
    TCursor GetCursor() const;
    void SetCursor(TCursor Value);
    TCursor GetDragCursor() const;
    void SetDragCursor(TCursor Value);
    TClDblClickMode GetDblClickMode() const { return FDblClickMode; }
    void SetDblClickMode(TClDblClickMode Value);
    int32_t GetDefaultSectionWidth() const { return FHeader->GetDefaultWidth(); }
    void SetDefaultSectionWidth(int32_t Value) { FHeader->SetDefaultWidth(Value); }
    void SetDeselectChildrenOnCollapse(bool Value) { FDeselectChildrenOnCollapse = Value; }
    bool GetDoInplaceEdit() const { return FDoInplaceEdit; }
    virtual void SetCanEdit(bool Value) { FDoInplaceEdit = Value; }
    void SetDoInplaceEdit(bool Value) { SetCanEdit(Value); }
    bool GetDoubleBufferedOnResize() const { return FDoubleBufferedOnResize; }
    void SetDoubleBufferedOnResize(bool Value) { FDoubleBufferedOnResize = Value; }
    bool GetDragAllowed() const { return FDragAllowed; }
    void SetDragAllowed(bool Value) { FDragAllowed = Value; }
    int32_t GetDragExpandDelay() const { return FDragExpandDelay; }
    void SetDragExpandDelay(int32_t Value) { FDragExpandDelay = Value; }
    TDragImgMode GetDragImageMode() const { return FDragImageMode; }
    void SetDragImageMode(TDragImgMode Value) { FDragImageMode = Value; }
    TColor GetDragRectAcceptColor() const { return FDragRectAcceptColor; }
    void SetDragRectAcceptColor(TColor Value);
    TColor GetDragRectDenyColor() const { return FDragRectDenyColor; }
    void SetDragRectDenyColor(TColor Value);
    int32_t GetDragScrollInterval() const { return FDragScrollInterval; }
    void SetDragScrollInterval(int32_t Value) { FDragScrollInterval = Value; }
    TDragTargetDraw GetDragTrgDrawMode() const { return FDragTrgDrawMode; }
    void SetDragTrgDrawMode(TDragTargetDraw Value);
    TClDragType GetDragType() const { return FDragType; }
    void SetDragType(TClDragType Value) { FDragType = Value; }
    bool GetDrawFocusRect() const { return FDrawFocusRect; }
    void SetDrawFocusRect(bool Value);
    bool GetExpandOnDblClick() const { return FExpandOnDblClick; }
    void SetExpandOnDblClick(bool Value);
    bool GetExpandOnDragOver() const { return FExpandOnDragOver; }
    void SetExpandOnDragOver(bool Value) { FExpandOnDragOver = Value; }
    bool GetExplorerEditMode() const { return FExplorerEditMode; }
    void SetExplorerEditMode(bool Value) { FExplorerEditMode = Value; }
    void SetFilteredVisibility(bool Value);
    bool GetFlat() const { return FFlat; }
    void SetFlat(bool Value);
    bool GetFlatFocusedScrollbars() const { return FFlatFocusedScrollbars; }
    void SetFlatFocusedScrollbars(bool Value);
    TColor GetFocusedSelectColor() const { return FFocusedSelectColor; }
    void SetFocusedSelectColor(TColor Value);
    TColor GetFocusedSelectTextColor() const { return FFocusedSelectTextColor; }
    void SetFocusedSelectTextColor(TColor Value);
    TColor GetHideSelectColor() const { return FHideSelectColor; }
    void SetHideSelectColor(TColor Value);
    TColor GetHideSelectTextColor() const { return FHideSelectTextColor; }
    void SetHideSelectTextColor(TColor Value);
    TScrollStyle GetForcedScrollBars() const { return FForcedScrollBars; }
    void SetForcedScrollBars(TScrollStyle Value);
    bool GetFullRowSelect() const { return FFullRowSelect; }
    void SetFullRowSelect(bool Value) { FFullRowSelect = Value; }
    TColor GetGradientStartColor() const { return FGradientStartColor; }
    void SetGradientStartColor(TColor Value);
    TColor GetGradientEndColor() const { return FGradientEndColor; }
    void SetGradientEndColor(TColor Value);
    int32_t GetGradientSteps() const { return FGradientSteps; }
    void SetGradientSteps(int32_t Value);
    bool GetHeaderHotTrack() const { return FHeaderHotTrack; }
    void SetHeaderHotTrack(bool Value);
    bool GetHeaderUseTreeFont() const { return FHeaderUseTreeFont; }
    void SetHeaderUseTreeFont(bool Value);
    TFont* GetHeaderFont() const { return FHeaderFont.get(); }
    void SetHeaderFont(TFont* Value) { FHeaderFont->Assign(Value); }
    // Forwarded to the header.
    TColor GetHeaderActiveFilterColor() const { return FHeader->GetActiveFilterColor(); }
    void SetHeaderActiveFilterColor(TColor Value) { FHeader->SetActiveFilterColor(Value); }
    TColor GetHeaderColor() const { return FHeader->GetColor(); }
    void SetHeaderColor(TColor Value) { FHeader->SetColor(Value); }
    TColor GetHeaderFilterColor() const { return FHeader->GetFilterColor(); }
    void SetHeaderFilterColor(TColor Value) { FHeader->SetFilterColor(Value); }
    bool GetHeaderFlat() const { return FHeader->GetFlat(); }
    void SetHeaderFlat(bool Value) { FHeader->SetFlat(Value); }
    int32_t GetHeaderHeight() const;
    void SetHeaderHeight(int32_t Value);
    TCustomImageList* GetHeaderImages() const { return FHeader->GetImages(); }
    void SetHeaderImages(TCustomImageList* Value) { FHeader->SetImages(Value); }
    bool GetHeaderInvertSortArrows() const { return FHeader->GetInvertSortArrows(); }
    void SetHeaderInvertSortArrows(bool Value) { FHeader->SetInvertSortArrows(Value); }
    TPopupMenu* GetHeaderPopupMenu() const { return FHeader->GetPopupMenu(); }
    void SetHeaderPopupMenu(TPopupMenu* Value) { FHeader->SetPopupMenu(Value); }
    TClHeaderSections* GetHeaderSections() const { return FHeader->GetSections(); }
    void SetHeaderSections(TClHeaderSections* Value);
    bool GetHeaderWrapCaptions() const { return FHeader->GetWrapCaptions(); }
    void SetHeaderWrapCaptions(bool Value) { FHeader->SetWrapCaptions(Value); }
    bool GetDraggableSections() const { return FHeader->GetAllowDrag(); }
    void SetDraggableSections(bool Value) { FHeader->SetAllowDrag(Value); }
    bool GetLockHeaderHeight() const { return FHeader->GetLockHeight(); }
    void SetLockHeaderHeight(bool Value) { FHeader->SetLockHeight(Value); }
    bool GetMoveColumnOnDrag() const { return FHeader->GetMoveOnDrag(); }
    void SetMoveColumnOnDrag(bool Value) { FHeader->SetMoveOnDrag(Value); }
    bool GetStickyHeaderSections() const { return FHeader->GetStickySections(); }
    void SetStickyHeaderSections(bool Value) { FHeader->SetStickySections(Value); }
    bool GetHideFocusRect() const { return FHideFocusRect; }
    void SetHideFocusRect(bool Value);
    bool GetHideSelection() const { return FHideSelection; }
    void SetHideSelection(bool Value);
    bool GetHideHintOnMove() const { return FHideHintOnMove; }
    void SetHideHintOnMove(bool Value) { FHideHintOnMove = Value; }
    bool GetHideHintOnTimer() const { return FHideHintOnTimer; }
    void SetHideHintOnTimer(bool Value) { FHideHintOnTimer = Value; }
    bool GetHideHorzScrollBar() const { return FHideHorzScrollBar; }
    void SetHideHorzScrollBar(bool Value);
    bool GetHideVertScrollBar() const { return FHideVertScrollBar; }
    void SetHideVertScrollBar(bool Value);
    TClHintType GetHintType() const { return FHintType; }
    void SetHintType(TClHintType Value) { FHintType = Value; }
    bool GetHorizontalLines() const { return FHorizontalLines; }
    void SetHorizontalLines(bool Value);
    bool GetVerticalLines() const { return FVerticalLines; }
    void SetVerticalLines(bool Value);
    bool GetVerticalLinesLong() const { return FVerticalLinesLong; }
    void SetVerticalLinesLong(bool Value);
    TColor GetHorzDivLinesColor() const { return FHorzDivLinesColor; }
    void SetHorzDivLinesColor(TColor Value);
    TColor GetVertDivLinesColor() const { return FVertDivLinesColor; }
    void SetVertDivLinesColor(TColor Value);
    bool GetIgnoreEnabled() const { return FIgnoreEnabled; }
    void SetIgnoreEnabled(bool Value) { FIgnoreEnabled = Value; }
    TCustomImageList* GetImages() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    TCustomImageList* GetImages2() const { return FImages2; }
    void SetImages2(TCustomImageList* Value);
    bool GetIncrementalSearch() const { return FIncrementalSearch; }
    void SetIncrementalSearch(bool Value) { FIncrementalSearch = Value; }
    int32_t GetIncrementalSearchTimeout() const { return FIncrementalSearchTimeout; }
    void SetIncrementalSearchTimeout(int32_t Value) { FIncrementalSearchTimeout = Value; }
    int32_t GetInplaceEditorDelay() const { return FInplaceEditorDelay; }
    void SetInplaceEditorDelay(int32_t Value) { FInplaceEditorDelay = Value; }
    int32_t GetItemIndent() const { return FItemIndent; }
    void SetItemIndent(int32_t Value);
    void SetKeepSelectionWithinLevel(bool Value) { FKeepSelectionWithinLevel = Value; }
    TBitmap* GetLeafPicture();
    void SetLeafPicture(TBitmap* Value);
    TBitmap* GetMinusPicture();
    void SetMinusPicture(TBitmap* Value);
    TBitmap* GetPlusPicture();
    void SetPlusPicture(TBitmap* Value);
    int32_t GetLeftPosition() const { return FLeftPosition; }
    void SetLeftPosition(int32_t Value) { SetHPosition(Value); }
    TColor GetLineBorderActiveColor() const { return FLineBorderActiveColor; }
    void SetLineBorderActiveColor(TColor Value);
    TColor GetLineBorderInactiveColor() const { return FLineBorderInactiveColor; }
    void SetLineBorderInactiveColor(TColor Value);
    // Ignored while AutoLineHeight is on; 0 (or below) stands for DefineLineHeight.
    void SetLineHeight(int32_t Value);
    TColor GetLineHintColor() const { return FLineHintColor; }
    void SetLineHintColor(TColor Value) { FLineHintColor = Value; }
    THintModes GetLineHintMode() const { return FLineHintMode; }
    void SetLineHintMode(THintModes Value) { FLineHintMode = Value; }
    int32_t GetLineHintTimeout() const { return FLineHintTimeout; }
    void SetLineHintTimeout(int32_t Value) { FLineHintTimeout = Value; }
    TLineHintType GetLineHintType() const { return FLineHintType; }
    void SetLineHintType(TLineHintType Value) { FLineHintType = Value; }
    TColor GetLinesColor() const { return FLinesColor; }
    void SetLinesColor(TColor Value);
    TPenStyle GetLinesStyle() const { return FLinesStyle; }
    void SetLinesStyle(TPenStyle Value);
    TColor GetLinkColor() const { return FLinkColor; }
    virtual void SetLinkColor(TColor Value);
    TCursor GetLinkCursor() const { return FLinkCursor; }
    void SetLinkCursor(TCursor Value) { FLinkCursor = Value; }
    TFontStyles GetLinkStyle() const { return FLinkStyle; }
    virtual void SetLinkStyle(TFontStyles Value);
    TClFieldType GetMainTextType() const { return FMainTextType; }
    void SetMainTextType(TClFieldType Value) { FMainTextType = Value; }
    void SetMainTreeColumn(int32_t Value);
    bool GetMouseFrameSelect() const { return FMouseFrameSelect; }
    void SetMouseFrameSelect(bool Value) { FMouseFrameSelect = Value; }
    bool GetMouseFrameVisible() const { return FMouseFrameVisible; }
    void SetMouseFrameVisible(bool Value) { FMouseFrameVisible = Value; }
    void SetMoveFocusOnCollapse(bool Value) { FMoveFocusOnCollapse = Value; }
    void SetMultiSelect(bool Value);
    int32_t GetMultiSelectLevel() const { return FMultiSelectLevel; }
    void SetMultiSelectLevel(int32_t Value);
    bool GetNoBlendSelected() const { return FNoBlendSelected; }
    void SetNoBlendSelected(bool Value);
    bool GetOwnerDrawByColumn() const { return FOwnerDrawByColumn; }
    void SetOwnerDrawByColumn(bool Value);
    const WideString& GetOwnerDrawMask() const { return FOwnerDrawMask; }
    void SetOwnerDrawMask(const WideString& Value);
    char GetPathSeparator() const { return FPathSeparator; }
    void SetPathSeparator(char Value) { FPathSeparator = Value; }
    bool GetPlusMinusTransparent() const { return FPlusMinusTransparent; }
    void SetPlusMinusTransparent(bool Value);
    bool GetQuickEditMode() const { return FQuickEditMode; }
    void SetQuickEditMode(bool Value) { FQuickEditMode = Value; }
    bool GetRightAlignedText() const { return FRightAlignedText; }
    void SetRightAlignedText(bool Value);
    bool GetRightAlignedTree() const { return FRightAlignedTree; }
    void SetRightAlignedTree(bool Value);
    bool GetRightClickSelect() const { return FRightClickSelect; }
    void SetRightClickSelect(bool Value) { FRightClickSelect = Value; }
    bool GetRowHotTrack() const { return FRowHotTrack; }
    void SetRowHotTrack(bool Value);
    bool GetRowSelect() const { return FRowSelect; }
    void SetRowSelect(bool Value);
    bool GetScrollBackground() const { return FScrollBackground; }
    void SetScrollBackground(bool Value) { FScrollBackground = Value; }
    bool GetScrollbarOpposite() const { return FScrollbarOpposite; }
    void SetScrollbarOpposite(bool Value);
    bool GetScrollTracking() const { return FScrollTracking; }
    void SetScrollTracking(bool Value) { FScrollTracking = Value; }
    int32_t GetSelectColumn() const { return FSelectColumn; }
    void SetSelectColumn(int32_t Value);
    TSTSelModes GetSelectionMode() const { return FSelectionMode; }
    void SetSelectionMode(TSTSelModes Value) { FSelectionMode = Value; }
    void SetShowButtons(bool Value);
    void SetShowLines(bool Value);
    void SetShowImages(bool Value);
    bool GetShowRoot() const { return FShowRoot; }
    void SetShowRoot(bool Value);
    void SetShowRootButtons(bool Value);
    void SetShowCheckboxes(bool Value);
    // ShowColumns: the header with its columns (ignored while the header has no sections).
    virtual void SetShowHeader(bool Value);
    void SetShowColumns(bool Value) { SetShowHeader(Value); }
    void SetShowEmptyImages(bool Value);
    void SetShowEmptyImages2(bool Value);
    bool GetShowLeafButton() const { return FShowLeafButton; }
    void SetShowLeafButton(bool Value);
    TSortDirs GetSortDir() const { return FSortDir; }
    void SetSortDir(TSortDirs Value) { FSortDir = Value; }
    void SetSortMode(TSortModes Value) { FSortMode = Value; }
    void SetSortSection(int32_t Value) { FSortSection = Value; }
    TSortTypes GetSortType() const { return FSortType; }
    void SetSortType(TSortTypes Value) { FSortType = Value; }
    bool GetSortUseCase() const { return FSortUseCase; }
    void SetSortUseCase(bool Value) { FSortUseCase = Value; }
    const AnsiString& GetStoragePath() const { return FStoragePath; }
    void SetStoragePath(const AnsiString& Value) { FStoragePath = Value; }
    bool GetStripedItems() const { return FStripedItems; }
    void SetStripedItems(bool Value);
    TColor GetStripedEvenColor() const { return FStripedEvenColor; }
    void SetStripedEvenColor(TColor Value);
    TColor GetStripedOddColor() const { return FStripedOddColor; }
    void SetStripedOddColor(TColor Value);
    TColor GetTrackColor() const { return FTrackColor; }
    void SetTrackColor(TColor Value);
    bool GetTracking() const { return FTracking; }
    void SetTracking(bool Value) { FTracking = Value; }
    bool GetUnderlineTracked() const { return FUnderlineTracked; }
    void SetUnderlineTracked(bool Value);
    bool GetUseCustomScrollBars() const { return FUseCustomScrollBars; }
    void SetUseCustomScrollBars(bool Value);
    bool GetUseSystemHintColors() const { return FUseSystemHintColors; }
    void SetUseSystemHintColors(bool Value) { FUseSystemHintColors = Value; }
    void SetUseXPThemes(bool Value) override;
    void SetVirtualityLevel(TVirtualityLevel Value);

    // ----- Events -----
    const TClTreeChangingEvent& GetOnChanging() const { return FOnChanging; }
    void SetOnChanging(TClTreeChangingEvent Value) { FOnChanging = std::move(Value); }
    const TNotifyEvent& GetOnItemFocused() const { return FOnItemFocused; }
    void SetOnItemFocused(TNotifyEvent Value) { FOnItemFocused = std::move(Value); }
    const TItemSelChangeEvent& GetOnItemSelectedChange() const { return FOnItemSelectedChange; }
    void SetOnItemSelectedChange(TItemSelChangeEvent Value) { FOnItemSelectedChange = std::move(Value); }
    const TNotifyEvent& GetOnAfterSelectionChange() const { return FOnAfterSelectionChange; }
    void SetOnAfterSelectionChange(TNotifyEvent Value) { FOnAfterSelectionChange = std::move(Value); }
    const TClTreeItemChangeEvent& GetOnItemChange() const { return FOnItemChange; }
    void SetOnItemChange(TClTreeItemChangeEvent Value) { FOnItemChange = std::move(Value); }
    const TClTreeItemEvent& GetOnItemDeletion() const { return FOnItemDeletion; }
    void SetOnItemDeletion(TClTreeItemEvent Value) { FOnItemDeletion = std::move(Value); }
    const TClTreeItemEvent& GetOnItemExpand() const { return FOnItemExpand; }
    void SetOnItemExpand(TClTreeItemEvent Value) { FOnItemExpand = std::move(Value); }
    const TClTreeItemEvent& GetOnItemCollapse() const { return FOnItemCollapse; }
    void SetOnItemCollapse(TClTreeItemEvent Value) { FOnItemCollapse = std::move(Value); }
    const TClTreeItemExpandingEvent& GetOnItemExpanding() const { return FOnItemExpanding; }
    void SetOnItemExpanding(TClTreeItemExpandingEvent Value) { FOnItemExpanding = std::move(Value); }
    const TClTreeItemExpandingEvent& GetOnItemCollapsing() const { return FOnItemCollapsing; }
    void SetOnItemCollapsing(TClTreeItemExpandingEvent Value) { FOnItemCollapsing = std::move(Value); }
    const TClTreeItemEvent& GetOnItemChecked() const { return FOnItemChecked; }
    void SetOnItemChecked(TClTreeItemEvent Value) { FOnItemChecked = std::move(Value); }
    const TClTreeItemPictureEvent& GetOnItemPicDraw() const { return FOnItemPicDraw; }
    void SetOnItemPicDraw(TClTreeItemPictureEvent Value) { FOnItemPicDraw = std::move(Value); }
    const TClTreeItemPictureEvent& GetOnItemPicDraw2() const { return FOnItemPicDraw2; }
    void SetOnItemPicDraw2(TClTreeItemPictureEvent Value) { FOnItemPicDraw2 = std::move(Value); }
    const TClTreeCompareEvent& GetOnCompareItems() const { return FOnCompareItems; }
    void SetOnCompareItems(TClTreeCompareEvent Value) { FOnCompareItems = std::move(Value); }
    const TClMeasureItemPartEvent& GetOnMeasureItemPart() const { return FOnMeasureItemPart; }
    void SetOnMeasureItemPart(TClMeasureItemPartEvent Value) { FOnMeasureItemPart = std::move(Value); }
    const TClVirtualTextNeededEvent& GetOnVirtualTextNeeded() const { return FOnVirtualTextNeeded; }
    void SetOnVirtualTextNeeded(TClVirtualTextNeededEvent Value) { FOnVirtualTextNeeded = std::move(Value); }
    const TClVirtualHintNeededEvent& GetOnVirtualHintNeeded() const { return FOnVirtualHintNeeded; }
    void SetOnVirtualHintNeeded(TClVirtualHintNeededEvent Value) { FOnVirtualHintNeeded = std::move(Value); }
    const TClVirtualStyleNeededEvent& GetOnVirtualStyleNeeded() const { return FOnVirtualStyleNeeded; }
    void SetOnVirtualStyleNeeded(TClVirtualStyleNeededEvent Value) {
        FOnVirtualStyleNeeded = std::move(Value);
    }
    const TClTreeScrollEvent& GetOnScroll() const { return FOnScroll; }
    void SetOnScroll(TClTreeScrollEvent Value) { FOnScroll = std::move(Value); }
    const TNotifyEvent& GetOnSortBegin() const { return FOnSortBegin; }
    void SetOnSortBegin(TNotifyEvent Value) { FOnSortBegin = std::move(Value); }
    const TNotifyEvent& GetOnSortEnd() const { return FOnSortEnd; }
    void SetOnSortEnd(TNotifyEvent Value) { FOnSortEnd = std::move(Value); }
    const TClTreeItemDrawEvent& GetOnItemDraw() const { return FOnItemDraw; }
    void SetOnItemDraw(TClTreeItemDrawEvent Value) { FOnItemDraw = std::move(Value); }
    const TClTreeItemPostDrawEvent& GetOnItemPostDraw() const { return FOnItemPostDraw; }
    void SetOnItemPostDraw(TClTreeItemPostDrawEvent Value) { FOnItemPostDraw = std::move(Value); }
    const TClTreeShowLineHintEvent& GetOnShowLineHint() const { return FOnShowLineHint; }
    void SetOnShowLineHint(TClTreeShowLineHintEvent Value) { FOnShowLineHint = std::move(Value); }
    const TClTreeHotTrackEvent& GetOnHotTrack() const { return FOnHotTrack; }
    void SetOnHotTrack(TClTreeHotTrackEvent Value) { FOnHotTrack = std::move(Value); }
    const TClTreeLinkClickEvent& GetOnLinkClick() const { return FOnLinkClick; }
    void SetOnLinkClick(TClTreeLinkClickEvent Value) { FOnLinkClick = std::move(Value); }
    const TClTreeImageNeededEvent& GetOnHTMLImageNeeded() const { return FOnHTMLImageNeeded; }
    void SetOnHTMLImageNeeded(TClTreeImageNeededEvent Value) { FOnHTMLImageNeeded = std::move(Value); }
    const TClScrollDrawPartEvent& GetOnHorzScrollDrawPart() const { return FOnHorzScrollDrawPart; }
    void SetOnHorzScrollDrawPart(TClScrollDrawPartEvent Value) { FOnHorzScrollDrawPart = std::move(Value); }
    const TClScrollDrawPartEvent& GetOnVertScrollDrawPart() const { return FOnVertScrollDrawPart; }
    void SetOnVertScrollDrawPart(TClScrollDrawPartEvent Value) { FOnVertScrollDrawPart = std::move(Value); }
    const TClScrollHintNeededEvent& GetOnHorzScrollHintNeeded() const { return FOnHorzScrollHintNeeded; }
    void SetOnHorzScrollHintNeeded(TClScrollHintNeededEvent Value) {
        FOnHorzScrollHintNeeded = std::move(Value);
    }
    const TClScrollHintNeededEvent& GetOnVertScrollHintNeeded() const { return FOnVertScrollHintNeeded; }
    void SetOnVertScrollHintNeeded(TClScrollHintNeededEvent Value) {
        FOnVertScrollHintNeeded = std::move(Value);
    }
    const TNotifyEvent& GetOnHeaderResize() const { return FOnHeaderResize; }
    void SetOnHeaderResize(TNotifyEvent Value) { FOnHeaderResize = std::move(Value); }
    const TClSectionIndexEvent& GetOnHeaderColumnClick() const { return FOnHeaderColumnClick; }
    void SetOnHeaderColumnClick(TClSectionIndexEvent Value) { FOnHeaderColumnClick = std::move(Value); }
    const TClSectionIndexEvent& GetOnHeaderColumnResize() const { return FOnHeaderColumnResize; }
    void SetOnHeaderColumnResize(TClSectionIndexEvent Value) { FOnHeaderColumnResize = std::move(Value); }
    const TClSectionIndexEvent& GetOnHeaderSectionAutoSize() const { return FOnHeaderSectionAutoSize; }
    void SetOnHeaderSectionAutoSize(TClSectionIndexEvent Value) {
        FOnHeaderSectionAutoSize = std::move(Value);
    }
    const TClSectionIndexEvent& GetOnHeaderSectionFilterCall() const { return FOnHeaderSectionFilterCall; }
    void SetOnHeaderSectionFilterCall(TClSectionIndexEvent Value) {
        FOnHeaderSectionFilterCall = std::move(Value);
    }
    const TClHeaderColumnDrawEvent& GetOnHeaderColumnDraw() const { return FOnHeaderColumnDraw; }
    void SetOnHeaderColumnDraw(TClHeaderColumnDrawEvent Value) { FOnHeaderColumnDraw = std::move(Value); }
    const TClHeaderColumnMoveEvent& GetOnHeaderColumnMove() const { return FOnHeaderColumnMove; }
    void SetOnHeaderColumnMove(TClHeaderColumnMoveEvent Value) { FOnHeaderColumnMove = std::move(Value); }
    const TClHeaderLookupEvent& GetOnHeaderLookup() const { return FOnHeaderLookup; }
    void SetOnHeaderLookup(TClHeaderLookupEvent Value) { FOnHeaderLookup = std::move(Value); }
    const TClHeaderLookupDoneEvent& GetOnHeaderLookupDone() const { return FOnHeaderLookupDone; }
    void SetOnHeaderLookupDone(TClHeaderLookupDoneEvent Value) { FOnHeaderLookupDone = std::move(Value); }
    const TClHeaderSectionEvent& GetOnHeaderSectionExpand() const { return FOnHeaderSectionExpand; }
    void SetOnHeaderSectionExpand(TClHeaderSectionEvent Value) { FOnHeaderSectionExpand = std::move(Value); }
    const TClHeaderSectionEvent& GetOnHeaderSectionCollapse() const { return FOnHeaderSectionCollapse; }
    void SetOnHeaderSectionCollapse(TClHeaderSectionEvent Value) {
        FOnHeaderSectionCollapse = std::move(Value);
    }
    const TClHeaderSectionMeasureEvent& GetOnHeaderSectionMeasure() const { return FOnHeaderSectionMeasure; }
    void SetOnHeaderSectionMeasure(TClHeaderSectionMeasureEvent Value) {
        FOnHeaderSectionMeasure = std::move(Value);
    }
    const TMouseEvent& GetOnHeaderMouseDown() const { return FOnHeaderMouseDown; }
    void SetOnHeaderMouseDown(TMouseEvent Value) { FOnHeaderMouseDown = std::move(Value); }
    const TEndDragEvent& GetOnViewEndDrag() const { return FOnViewEndDrag; }
    void SetOnViewEndDrag(TEndDragEvent Value) { FOnViewEndDrag = std::move(Value); }
    const TClTreeFilterEvent& GetOnApplyVisFilter() const { return FOnApplyVisFilter; }
    void SetOnApplyVisFilter(TClTreeFilterEvent Value) { FOnApplyVisFilter = std::move(Value); }
    const TClScrollHitTestEvent& GetOnVertScrollHitTest() const { return FOnVertScrollHitTest; }
    void SetOnVertScrollHitTest(TClScrollHitTestEvent Value) { FOnVertScrollHitTest = std::move(Value); }
    const TClScrollHitTestEvent& GetOnHorzScrollHitTest() const { return FOnHorzScrollHitTest; }
    void SetOnHorzScrollHitTest(TClScrollHitTestEvent Value) { FOnHorzScrollHitTest = std::move(Value); }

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

protected:
    friend class TClTreeView;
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
    // Opens a bracket, records Changes and closes it.
    void Change(TClTreeChanges Changes);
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

private:
    void Construct(TClTreeItemClass ItemClass);
    void FinishUpdate();
    bool HiddenByFilter(const TClTreeItem* Item) const;
    void ScrollToRow(TClTreeItem* Item, bool AtBottom);
    TBitmap* LazyBitmap(std::unique_ptr<TBitmap>& Bitmap, void (TCustomClTree::*Handler)(TObject*));
    // The canvas that cells are measured on (a memory canvas: measuring needs no window).
    TCanvas* MeasureCanvas();
    // The one style that virtual mode fills for each use.
    TClCellStyle* VirtualStyle(TClTreeItem* Item, int32_t SectionIndex);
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
    // Images or Images2 := Value through the change link (Going: the old list is being destroyed).
    void SetImageList(TCustomImageList*& Field, TCustomImageList* Value, bool SizeMainColumn, bool Going);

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
    std::unique_ptr<TBitmap> FBackground;
    std::unique_ptr<TFont> FHeaderFont;
    std::unique_ptr<TTimer> FDelayTimer;
    std::unique_ptr<TClHTMLRender> FRender;
    std::unique_ptr<TBitmap> FPlusPicture;
    std::unique_ptr<TBitmap> FMinusPicture;
    std::unique_ptr<TBitmap> FLeafPicture;
    std::unique_ptr<TBitmap> FCheckBoxGlyph;
    std::unique_ptr<TBitmap> FRadioButtonGlyph;
    std::unique_ptr<TBitmap> FMeasureBitmap;
    std::unique_ptr<TClCellStyle> FVirtualStyle;
    // Watches the parent form for its sizing (bound at the first frame painting).
    std::unique_ptr<TClHook> FFormHook;

    // State.
    int32_t FUpdateCount = 0;
    bool FUpdatePending = false;
    bool FSortPending = false;
    bool FFinishing = false;
    bool FAligning = false;
    bool FFrameMessagePosted = false;
    bool FVScrollShown = false;
    bool FHScrollShown = false;
    int32_t FTopIndex = 0;
    int32_t FBottomIndex = 0;
    int32_t FTotalVisCount = 0;
    int32_t FOwnHeightCount = 0;
    int32_t FLayoutHeaderHeight = 0;
    bool FAutoSizePending = false;
    bool FAutoSizing = false;
    int32_t FFocusEventsMuted = 0;
    bool FSelectionChanged = false;
    int32_t FLoadedHeaderHeight = -1;
    bool FMouseInside = false;
    bool FFormSizing = false;
    TCursor FLastCursor = crArrow;
    int32_t FCheckBoxSize = 15;
    int32_t FClearingCount = 0;
    bool FDestroying = false;
    bool FSorting = false;
    TClTreeItem* FDelayedItem = nullptr;

    // Options.
    TClFlatBorderType FActiveBorderType = fbtSunken;
    TClFlatBorderType FInactiveBorderType = fbtSunkenOuter;
    bool FAdjustMultilineHeight = true;
    bool FAlwaysKeepFocus = false;
    bool FAlwaysKeepSelection = true;
    bool FAutoCollapse = false;
    bool FAutoExpand = false;
    bool FAutoLookup = false;
    bool FAutoLineHeight = true;
    bool FAutoResizeColumns = true;
    TClBkGndType FBackgroundType = bgtColorFill;
    bool FBarStyle = false;
    bool FBarStyleVerticalLines = false;
    TColor FBkColor = clWindow;
    TColor FTextColor = clWindowText;
    TClBorderSides FBorderSides{ebsLeft, ebsRight, ebsTop, ebsBottom};
    TBorderStyle FBorderStyle = bsSingle;
    int32_t FChangeDelay = 500;
    bool FChangeStateImage = false;
    bool FCustomCheckboxes = false;
    bool FCustomPlusMinus = false;
    TClDblClickMode FDblClickMode = dcmExpand;
    bool FDeselectChildrenOnCollapse = false;
    bool FDoInplaceEdit = true;
    bool FDoubleBufferedOnResize = true;
    bool FDragAllowed = false;
    int32_t FDragExpandDelay = 500;
    TDragImgMode FDragImageMode = dimNever;
    TColor FDragRectAcceptColor = clGreen;
    TColor FDragRectDenyColor = clRed;
    int32_t FDragScrollInterval = 100;
    TDragTargetDraw FDragTrgDrawMode = SelColorRect;
    TClDragType FDragType = dtDelphi;
    bool FDrawFocusRect = true;
    bool FExpandOnDblClick = true;
    bool FExpandOnDragOver = false;
    bool FExplorerEditMode = false;
    bool FFilteredVisibility = false;
    bool FFlat = false;
    bool FFlatFocusedScrollbars = true;
    TColor FFocusedSelectColor = clHighlight;
    TColor FFocusedSelectTextColor = clHighlightText;
    TColor FHideSelectColor = clBtnFace;
    TColor FHideSelectTextColor = clBtnShadow;
    TScrollStyle FForcedScrollBars = ssNone;
    bool FFullRowSelect = true;
    TColor FGradientStartColor = clBlack;
    TColor FGradientEndColor = clBlack;
    int32_t FGradientSteps = 64;
    bool FHeaderHotTrack = true;
    bool FHeaderUseTreeFont = true;
    bool FHideFocusRect = false;
    bool FHideSelection = false;
    bool FHideHintOnMove = true;
    bool FHideHintOnTimer = false;
    bool FHideHorzScrollBar = false;
    bool FHideVertScrollBar = false;
    TClHintType FHintType = shtHintOrText;
    bool FHorizontalLines = false;
    bool FVerticalLines = false;
    bool FVerticalLinesLong = true;
    TColor FHorzDivLinesColor = clBtnFace;
    TColor FVertDivLinesColor = clBtnFace;
    bool FIgnoreEnabled = false;
    TCustomImageList* FImages = nullptr;
    TCustomImageList* FImages2 = nullptr;
    bool FIncrementalSearch = false;
    int32_t FIncrementalSearchTimeout = 500;
    int32_t FInplaceEditorDelay = 500;
    int32_t FItemIndent = 17;
    bool FKeepSelectionWithinLevel = false;
    int32_t FLeftPosition = 0;
    TColor FLineBorderActiveColor = clBlack;
    TColor FLineBorderInactiveColor = clBlack;
    int32_t FLineHeight = 0;
    TColor FLineHintColor = clWindow;
    THintModes FLineHintMode = shmLong;
    int32_t FLineHintTimeout = 3000;
    TLineHintType FLineHintType = lhtSmart;
    TColor FLinesColor = clBtnFace;
    TPenStyle FLinesStyle = psDot;
    TColor FLinkColor = clBlue;
    TCursor FLinkCursor = crHandPoint;
    TFontStyles FLinkStyle{fsUnderline};
    TClFieldType FMainTextType = sftText;
    int32_t FMainTreeColumn = 0;
    bool FMouseFrameSelect = true;
    bool FMouseFrameVisible = true;
    bool FMoveFocusOnCollapse = false;
    bool FMultiSelect = true;
    int32_t FMultiSelectLevel = -1;
    bool FNoBlendSelected = false;
    bool FOwnerDrawByColumn = true;
    WideString FOwnerDrawMask = u"~~@~~";
    char FPathSeparator = '\\';
    bool FPlusMinusTransparent = false;
    bool FQuickEditMode = false;
    bool FRightAlignedText = false;
    bool FRightAlignedTree = false;
    bool FRightClickSelect = true;
    bool FRowHotTrack = false;
    bool FRowSelect = true;
    bool FScrollBackground = false;
    bool FScrollbarOpposite = false;
    bool FScrollTracking = false;
    int32_t FSelectColumn = -1;
    TSTSelModes FSelectionMode = smUsual;
    bool FShowButtons = true;
    bool FShowLines = true;
    bool FShowImages = true;
    bool FShowRoot = false;
    bool FShowRootButtons = true;
    bool FShowCheckboxes = false;
    bool FShowColumns = false;
    bool FShowEmptyImages = false;
    bool FShowEmptyImages2 = false;
    bool FShowLeafButton = false;
    TSortDirs FSortDir = sdAscend;
    TSortModes FSortMode = smNone;
    int32_t FSortSection = 0;
    TSortTypes FSortType = stText;
    bool FSortUseCase = true;
    AnsiString FStoragePath = "\\Tree";
    bool FStripedItems = false;
    TColor FStripedEvenColor = clBtnHighlight;
    TColor FStripedOddColor = clBtnShadow;
    TColor FTrackColor = clHighlight;
    bool FTracking = true;
    bool FUnderlineTracked = true;
    bool FUseCustomScrollBars = true;
    bool FUseSystemHintColors = false;
    TVirtualityLevel FVirtualityLevel = vlNone;

    // Events.
    TClTreeChangingEvent FOnChanging;
    TNotifyEvent FOnItemFocused;
    TItemSelChangeEvent FOnItemSelectedChange;
    TNotifyEvent FOnAfterSelectionChange;
    TClTreeItemChangeEvent FOnItemChange;
    TClTreeItemEvent FOnItemDeletion;
    TClTreeItemEvent FOnItemExpand;
    TClTreeItemEvent FOnItemCollapse;
    TClTreeItemExpandingEvent FOnItemExpanding;
    TClTreeItemExpandingEvent FOnItemCollapsing;
    TClTreeItemEvent FOnItemChecked;
    TClTreeItemPictureEvent FOnItemPicDraw;
    TClTreeItemPictureEvent FOnItemPicDraw2;
    TClTreeCompareEvent FOnCompareItems;
    TClMeasureItemPartEvent FOnMeasureItemPart;
    TClVirtualTextNeededEvent FOnVirtualTextNeeded;
    TClVirtualHintNeededEvent FOnVirtualHintNeeded;
    TClVirtualStyleNeededEvent FOnVirtualStyleNeeded;
    TClTreeScrollEvent FOnScroll;
    TNotifyEvent FOnSortBegin;
    TNotifyEvent FOnSortEnd;
    TClTreeImageNeededEvent FOnHTMLImageNeeded;
    TClTreeItemDrawEvent FOnItemDraw;
    TClTreeItemPostDrawEvent FOnItemPostDraw;
    TClTreeShowLineHintEvent FOnShowLineHint;
    TClTreeHotTrackEvent FOnHotTrack;
    TClTreeLinkClickEvent FOnLinkClick;
    TClScrollDrawPartEvent FOnHorzScrollDrawPart;
    TClScrollDrawPartEvent FOnVertScrollDrawPart;
    TClScrollHintNeededEvent FOnHorzScrollHintNeeded;
    TClScrollHintNeededEvent FOnVertScrollHintNeeded;
    TNotifyEvent FOnHeaderResize;
    TClSectionIndexEvent FOnHeaderColumnClick;
    TClSectionIndexEvent FOnHeaderColumnResize;
    TClSectionIndexEvent FOnHeaderSectionAutoSize;
    TClSectionIndexEvent FOnHeaderSectionFilterCall;
    TClHeaderColumnDrawEvent FOnHeaderColumnDraw;
    TClHeaderColumnMoveEvent FOnHeaderColumnMove;
    TClHeaderLookupEvent FOnHeaderLookup;
    TClHeaderLookupDoneEvent FOnHeaderLookupDone;
    TClHeaderSectionEvent FOnHeaderSectionExpand;
    TClHeaderSectionEvent FOnHeaderSectionCollapse;
    TClHeaderSectionMeasureEvent FOnHeaderSectionMeasure;
    TMouseEvent FOnHeaderMouseDown;
    TEndDragEvent FOnViewEndDrag;
    TClTreeFilterEvent FOnApplyVisFilter;
    TClScrollHitTestEvent FOnVertScrollHitTest;
    TClScrollHitTestEvent FOnHorzScrollHitTest;
};

class TClTree : public TCustomClTree {
    KELVOR_PUBLISHED(TClTree)

public:
    using TCustomClTree::TCustomClTree;
    AnsiString ClassName() const override { return "TClTree"; }
};
