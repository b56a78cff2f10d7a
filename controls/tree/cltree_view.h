// The tree's client window (TClTreeView): the rows on screen, scrolling, painting, line hints and input.
#pragma once

#include "controls/foundation/cllist.h"
#include "controls/tree/clscrollbar.h"
#include "controls/tree/cltree_items.h"
#include "controls/tree/cltree_rowlayout.h"
#include "platform/gui/controls.h"

#include <memory>

class TTimer;
class TDragImageList;
class TClHTMLRender;
class TClHeader;

// The tree's client window: it keeps the rows on screen (the visible list), the focused and the
// selected item, the scroll positions' clamping and the horizontal range; it scrolls by the bars and
// the wheel, shows line hints for cut-off texts, paints the rows through an off-screen buffer and
// turns the mouse into focus, selection, expansion, check-box and hint changes.
//
// The row layout is GetItemRect (rows) with CellSpan (the cells of the header's sections) and
// MainCellLayout (the parts of the main-tree cell): painting, hit testing, hints and invalidation all
// place rows, cells and parts through them.
//
// Mouse input changes the tree through the members a program calls (SetFocused, DeselectAll,
// SetExpanded, SetChecked ...), so the tree's events come in one order wherever a change comes from;
// OnAfterSelectionChange closes each press that changed the selection.
class TClTreeView : public TCustomControl {
    KELVOR_MESSAGES(TClTreeView, TCustomControl)

public:
    // AOwner must be a TCustomClTree (EInvalidCast otherwise).
    explicit TClTreeView(TComponent* AOwner);
    ~TClTreeView() override;
    AnsiString ClassName() const override { return "TClTreeView"; }

    TCustomClTree* GetOwnerTree() const { return FOwner; }
    // The items of the rows on screen, top row first.
    const TClList& GetVisibleList() const { return FVisible; }
    TClTreeItem* GetFocusedItem() const { return FFocused; }
    // The selected item: the only one in single-select mode, the anchor of ranges in multi-select mode.
    TClTreeItem* GetSelectedItem() const { return FAnchorItem; }
    // The hot-tracked item (the row under the mouse while Tracking is on).
    TClTreeItem* GetHotItem() const { return FTrackItem; }
    TClTreeItem* GetDropTargetItem() const { return FDropTarget; }
    bool GetDropAccepted() const { return FDropAccepted; }
    // The row shown as the target of a drag (nil: none) and whether the drop is accepted; the rows
    // that change are repainted.
    void SetDropTarget(TClTreeItem* Item, bool Accepted);
    bool GetHasFocus() const { return FViewFocused; }
    bool GetPainting() const { return FPainting; }

    // ----- Rows and positions -----
    // Rebuilds the visible list from the row at visible index StartIndex.
    void FillVisFwd(int32_t StartIndex);
    // Clamps Value to the possible top rows, stores it and rebuilds the visible list.
    void DoSetTopIndex(int32_t Value);
    void SetVPosition(int32_t Value);
    void SetHPosition(int32_t Value);
    // Rows the view can show, a cut-off last one included; GetVisCount2 counts whole rows only.
    virtual int32_t GetVisCount();
    virtual int32_t GetVisCount2();
    int32_t GetVisiblesHeight();
    // The rectangle of the row at a position of the visible list (empty outside it).
    virtual TRect GetItemRect(int32_t Index);
    virtual TClTreeItem* GetItemAtY(int32_t Y);
    // The item of the row at (X, Y), the part of the row and the position of the header section hit
    // (-1: none); nil and ipOutside where there is no row.
    virtual TClTreeItem* GetItemAt(int32_t X, int32_t Y, TSTItemPart& ItemPart, int32_t& HitColumn);
    // The parts of Item's main-tree cell in the row ItemRect (the row as it is painted). Asks the
    // tree's picture events for image indexes of -1.
    TClMainCellLayout MainCellLayout(TClTreeItem* Item, const TRect& ItemRect);
    // The row of Item at a position of the visible list as the rows are painted (empty outside it).
    TRect PaintedItemRect(int32_t Index);
    // The top row at which the row at visible index Index is the last full one, and the last row that
    // fits from Index on, when rows have heights of their own.
    int32_t CalcPageUpPos(int32_t Index) { return CalcPagePos(Index, true); }
    int32_t CalcPageDownPos(int32_t Index) { return CalcPagePos(Index, false); }
    // The widest shown row, in content pixels; -1 while stale.
    int32_t GetHRange() const { return FHRange; }
    void DefineHRange();
    // The client x span [Left, Right) of a header section's cell: its Left and Right less the scroll
    // position, except for the locked section, which does not scroll.
    void CellSpan(const TClHeaderSection* Section, int32_t& Left, int32_t& Right) const;
    // The offset that keeps a section in place: -LeftPosition for the header's locked section, else 0.
    int32_t LockedOffset(const TClHeaderSection* Section) const;

    // ----- Painting -----
    // The repaint at the end of an update bracket.
    void UpdateView();
    // Rebuilds the picture behind the rows (for picture and gradient backgrounds).
    void RedoTmpBmp();
    // Paints the rows of List onto Canvas as if the view were scrolled to LeftPos.
    void RedrawTree(TCanvas* Canvas, int32_t LeftPos, const TClList& List);
    // The colours of the row being painted (valid while a row paints).
    const TClRowColors& GetRowColors() const { return FRowColors; }
    // The drag image of the selected rows on screen (nil with DragImageMode dimNever or when dimOne
    // meets more than one selected row); the view keeps it until the next call.
    TDragImageList* FillDragImage();

    // ----- Wheel and line hints -----
    // Arms the line hint for the client point (X, Y): the hint shown goes, and the hint timer starts.
    void ArmLineHint(int32_t X, int32_t Y);
    // Shows a line hint for the row at (X, Y) when one is due.
    void TryStartHint(int32_t X, int32_t Y);
    // The text of Item's line hint over Section (nil: the main column); Section may change to the main
    // column's when the text comes from there.
    void GetHintText(TClTreeItem* Item, TClHeaderSection*& Section, WideString& Text);
    void DoShowLineHint(TClTreeItem* Item, TClHeaderSection* Section);
    void DoHideLineHint();
    void OnHintTimer(TObject* Sender);
    TClHintWindow* GetHintWindow() const { return FHintWindow; }
    TClTreeItem* GetHintItem() const { return FHintItem; }
    TTimer* GetHintTimer() const { return FHintTimer.get(); }

    // ----- Selection -----
    // Multi-select: toggles Item's selection (honouring MultiSelectLevel and KeepSelectionWithinLevel).
    // Single-select: Item becomes the one selected item.
    void DoSetSelected(TClTreeItem* Item);
    // After Item was expanded: scrolls down so that as many of its children show as fit, Item staying
    // on screen.
    void FitMostChildren(TClTreeItem* Item);
    // Takes the keyboard focus when the view can have it (a failure is ignored).
    void SetFocus() override;
    // The item a navigation key moves the focus to (nil: none), the visible index of that item
    // (IndexOut, when given) and its selection state; usable items only (enabled, or IgnoreEnabled).
    virtual TClTreeItem* FindNewFocused(uint16_t Key, int32_t* IndexOut, bool& Selected);

    // ----- Mouse state -----
    const TPoint& GetPressPoint() const { return FPressPoint; }
    bool GetButtonHeld() const { return FButtonHeld; }
    bool GetPendingClick() const { return FPendingClick; }
    TClTreeItem* GetPendingItem() const { return FPendingItem; }
    TClTreeItem* GetClickItem() const { return FClickItem; }
    int32_t GetClickColumn() const { return FClickColumn; }
    bool GetClickedOnce() const { return FClickedOnce; }
    TClTreeItem* GetHintedItem() const { return FHintedItem; }
    // Drops every reference the input keeps to Item (it is leaving the tree).
    void ForgetInputItem(TClTreeItem* Item);
    // An in-place editor is running (none can run yet).
    bool IsEditing() const { return false; }
    void DoEndEdit(bool Cancel);

    // The scroll bars' OnScroll handlers.
    void OnHScroll(TObject* Sender, TClScrollCode ScrollCode, int32_t& ScrollPos, bool& DoChange);
    void OnVScroll(TObject* Sender, TClScrollCode ScrollCode, int32_t& ScrollPos, bool& DoChange);

    void WndProc(TMessage& Message) override;

protected:
    friend class TCustomClTree;
    void DestroyWnd() override;
    void Paint() override;
    void DoPaintBkgnd(HDC DC, const TRect& R);
    // One row: its colours, its cells, the strike-out line, the focus rectangle and the drop marks.
    void DoRedrawItem(TCanvas* Canvas, TClTreeItem* Item, const TRect& ItemRect, const TRect& SurfRect);
    // The main-tree cell of a row.
    void DoRedrawItemTree(TCanvas* Canvas, TClTreeItem* Item, const TRect& ItemRect, const TRect& SurfRect);
    void WMPaint(TWMPaint& Message);
    void WMEraseBkgnd(TMessage& Message);
    void WMSize(TMessage& Message);
    void WMGetDlgCode(TMessage& Message);
    void WMSetFocus(TMessage& Message);
    void WMKillFocus(TMessage& Message);
    void WMLButtonDown(TWMMouse& Message);
    void WMLButtonUp(TWMMouse& Message);
    void WMLButtonDblClk(TWMMouse& Message);
    void WMRButtonDown(TWMMouse& Message);
    void WMRButtonUp(TWMMouse& Message);
    void WMRButtonDblClk(TWMMouse& Message);
    void WMMouseMove(TWMMouse& Message);
    void WMWindowPosChanged(TMessage& Message);
    void CMMouseLeave(TMessage& Message);
    void CMHintShow(TCMHintShow& Message);
    void CMDeactivate(TMessage& Message);
    void IFMRepaintChildren(TMessage& Message);
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    // The steps of the view before (or instead of) the framework's handling of a button message; a
    // false answer keeps the framework's handling (OnClick, OnDblClick, OnMouseUp, context menu) away.
    void IntLButtonDown(int32_t X, int32_t Y, TShiftState Shift);
    bool IntLButtonUp(int32_t X, int32_t Y, TShiftState Shift);
    bool IntLButtonDblClick(int32_t X, int32_t Y, TShiftState Shift);
    void IntRButtonDown(int32_t X, int32_t Y, TShiftState Shift);
    bool IntRButtonUp(int32_t X, int32_t Y, TShiftState Shift);
    bool IntRButtonDblClick(int32_t X, int32_t Y, TShiftState Shift);
    void IntMouseMove(int32_t X, int32_t Y, TShiftState Shift);
    // The selection work of a press on an already selected item, done at its release.
    void ProcessPassedClick();
    // An item that ignores presses (disabled while the tree's IgnoreEnabled is off).
    bool Disabled(const TClTreeItem* Item) const;
    // An item that keys and presses may act on.
    bool Usable(const TClTreeItem* Item) const;
    // The walk over visible items from From (nil: from the top going forward, from the bottom going
    // back) for the first usable item or, with Budget 0 or more, the Budget-th usable one after the
    // first (the last usable one when fewer follow). Index: the result's visible index; Selected: its
    // state (of a page walk: that of the last item visited).
    TClTreeItem* WalkUsable(TClTreeItem* From, bool Forward, bool IncludeFrom, int32_t Budget, int32_t& Index,
                            bool& Selected);
    // The arrow, page, Home and End keys; false when the key only expanded or collapsed, or found
    // nothing to move to.
    bool NavigationKey(uint16_t& Key, bool Ctrl, bool Shift);
    // Scrolls the focused row, which is off screen, into sight as the key asks (Index: its visible
    // index as found).
    void ScrollToFocused(uint16_t Key, int32_t Index);
    // The framework's handling of a button release was skipped: the mouse is let go all the same.
    void EndPress();
    // Hot tracking follows the row at Y (none: -1).
    void TrackItemAt(int32_t Y);
    // The HTML data of the cell of Item at a part and column (nil: none) and the client rectangle the
    // data was painted in.
    TClHTMLData* CellHTMLData(TClTreeItem* Item, TSTItemPart Part, int32_t Column, TRect& Where);
    void WMMouseWheel(TMessage& Message);
    void CMMouseWheel(TMessage& Message);
    void CMWheelNotice(TCMMouseWheel& Message);
    void CMSysColorChange(TMessage& Message);
    // The last top row that still fills the view.
    int32_t LastTop();
    bool IndividualHeights() const;
    int32_t RowHeight(TClTreeItem* Item);
    // The rows from Index up (or down) that fit in the view: the furthest visible index reached.
    int32_t CalcPagePos(int32_t Index, bool Up);
    // The top row one page up or down from Top, as the bar's page buttons scroll.
    int32_t PageUpFrom(int32_t Top);
    int32_t PageDownFrom(int32_t Top);
    // Selects or deselects one item as the view does (bits, list, flag, event, repaint).
    void SelectItem(TClTreeItem* Item, bool Value);
    // The colours of selected rows (focused, or with HideSelection off) and of the drop target.
    void SelectionColors(TColor& Background, TColor& Text) const;
    TColor DropColor() const;
    // The cells end one pixel before a vertical divider line.
    bool DividerShown() const;
    // A cell of a column other than the main one; Fill: the cell fills its rectangle.
    void DrawColumnCell(TCanvas* Canvas, TClTreeItem* Item, TClHeaderSection* Section, const TRect& Row,
                        bool Fill);
    void DrawCellText(TCanvas* Canvas, TClTreeItem* Item, TClHeaderSection* Section, const TRect& Row,
                      const WideString& Text, TClCellStyle* Style, int32_t ColumnIndex, bool Fill,
                      bool Transparent, bool ShowsSelection, bool DropHere);
    // The parts of the main-tree cell (DoRedrawItemTree), each at its place in Layout.
    void DrawItemLines(TCanvas* Canvas, TClTreeItem* Item, const TClMainCellLayout& Layout);
    void DrawButtons(TCanvas* Canvas, TClTreeItem* Item, bool HasButton, TBitmap* Work,
                     const TClMainCellLayout& Layout);
    void DrawCheckBoxes(TCanvas* Canvas, TClTreeItem* Item, TBitmap* Work, const TClMainCellLayout& Layout);
    void DrawImages(TCanvas* Canvas, TClTreeItem* Item, TBitmap* Work, const TClMainCellLayout& Layout);
    // The main text (or its HTML) in the content's room R; Fill and Transparent as the cell leaves them.
    void DrawMainText(TCanvas* Canvas, TClTreeItem* Item, const WideString& Text, TClCellStyle* Style,
                      TRect R, bool Fill, bool Transparent);
    // The picture of a picture-only style in the content's room R.
    void DrawMainPicture(TCanvas* Canvas, TClTreeItem* Item, TBitmap* Picture, const TRect& R);
    // The image of one of the picture places of Item (Second: the place of Images2).
    TClImageChoice ImageChoice(TClTreeItem* Item, bool Second);
    // The width of Item's check box as it is drawn.
    int32_t CheckBoxWidth(TClTreeItem* Item);
    // The offset from client x to the content x that main-text rectangles are kept in.
    int32_t MainContentOffset() const;

    TCustomClTree* FOwner;
    TClTreeItems* FItems = nullptr;
    TClHeader* FHeader = nullptr;
    TClHTMLRender* FRender = nullptr;
    TClList FVisible;
    TClTreeItem* FFocused = nullptr;
    TClTreeItem* FAnchorItem = nullptr;
    TClTreeItem* FTrackItem = nullptr;
    // Mouse input.
    TPoint FPressPoint;
    bool FButtonHeld = false;
    bool FNoClickEdit = false;
    bool FPendingClick = false;
    TClTreeItem* FPendingItem = nullptr;
    TShiftState FPendingShift;
    TClTreeItem* FClickItem = nullptr;
    int32_t FClickColumn = 0;
    TPoint FClickPoint;
    bool FClickedOnce = false;
    TClTreeItem* FHintedItem = nullptr;
    // A drag of the framework is over the view.
    bool FDragOver = false;
    TClTreeItem* FDropTarget = nullptr;
    bool FDropAccepted = false;
    std::unique_ptr<TBitmap> FTmpBmp;
    std::unique_ptr<TDragImageList> FDragImages;
    int32_t FDragImageTop = -1;
    TClRowColors FRowColors;
    // The position in the painted list of the row being painted (-1 outside a paint).
    int32_t FPaintRow = -1;
    int32_t FHRange = -1;
    bool FRebuildVisibleList = false;
    bool FInvalidateClient = false;
    bool FRecount = false;
    bool FInvalidateRows = false;
    bool FPainting = false;
    bool FViewFocused = false;
    bool FScrollToggle = false;
    // A mouse selection frame is being dragged.
    bool FFrameSelecting = false;
    // Line hints.
    std::unique_ptr<TTimer> FHintTimer;
    TClHintWindow* FHintWindow = nullptr;
    TPoint FHintPoint;
    TClTreeItem* FHintItem = nullptr;
};
