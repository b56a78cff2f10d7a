// The tree's client window (TClTreeView): the rows on screen, scrolling, painting, line hints and input.
#pragma once

#include "controls/foundation/cllist.h"
#include "controls/foundation/clscrollbar.h"
#include "controls/tree/cltree_edit.h"
#include "controls/tree/cltree_items.h"
#include "controls/tree/cltree_rowlayout.h"
#include "platform/gui/controlparts.h"
#include "platform/gui/controls.h"

#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TTimer;
class TDragImageList;
class TOleDragObject;
enum TDragType : uint8_t;
class TClHTMLRender;
class TClHeader;
namespace Cltree {
class TRowHolds;
}

// The rows on screen and the positions they are shown from.
struct TClViewRows {
    // The items of the rows on screen, top row first (the visible list).
    TClList Visible;
    // The visible index of the top row and of the last row on screen.
    int32_t TopIndex = 0;
    int32_t BottomIndex = 0;
    // The horizontal scroll offset in pixels: a client x plus LeftPosition is a content x.
    int32_t LeftPosition = 0;
    // The widest shown row, in content pixels; -1 while stale.
    int32_t HRange = -1;
    // A copy (a snapshot of the view) holds the same items in the same order.
    TClViewRows() = default;
    TClViewRows(const TClViewRows& Other);
    TClViewRows& operator=(const TClViewRows& Other);
    bool operator==(const TClViewRows& Other) const;
};

// The items the view marks, and whether it has the keyboard focus.
struct TClViewMarks {
    TClTreeItem* Focused = nullptr;
    // The selected item: the only one in single-select mode, the anchor of ranges in multi-select mode.
    TClTreeItem* Anchor = nullptr;
    // The hot-tracked item (the row under the mouse while Tracking is on).
    TClTreeItem* Hot = nullptr;
    TClTreeItem* DropTarget = nullptr;
    bool DropAccepted = false;
    bool HasFocus = false;
    bool operator==(const TClViewMarks&) const = default;
};

// A press of the mouse, the click it may become and what waits for the release.
struct TClViewMouseState {
    TPoint PressPoint;
    bool ButtonHeld = false;
    bool NoClickEdit = false;
    bool PendingClick = false;
    TClTreeItem* PendingItem = nullptr;
    TShiftState PendingShift;
    TClTreeItem* ClickItem = nullptr;
    int32_t ClickColumn = 0;
    TPoint ClickPoint;
    bool ClickedOnce = false;
    TClTreeItem* HintedItem = nullptr;
    // A drag of the framework is over the view.
    bool DragOver = false;
    // A mouse selection frame is being dragged.
    bool FrameSelecting = false;
    bool ScrollToggle = false;
    // The cell control that had the last press: it gets a release wherever the button comes up.
    TClCellControl* CapturedControl = nullptr;
    bool operator==(const TClViewMouseState&) const = default;
};

// The line hint: where the mouse rests and the item whose hint shows.
struct TClViewHintState {
    TPoint Point;
    TClTreeItem* Item = nullptr;
    bool operator==(const TClViewHintState&) const = default;
};

// A drag over the view: the framework's drag object while one is over it (the timers hide and show its
// image), and the mouse selection frame: the row and the point where it started and where its moving
// corner is (content x, y within the row) and the items whose selection it has inverted so far.
struct TClViewDragState {
    TDragObject* Object = nullptr;
    bool operator==(const TClViewDragState&) const = default;
};
// What the mouse selection frame spanned at its last move: the range of absolute indexes between its
// corners' items (First > Last: none), the left edge its items were measured against, the items at the
// range's two ends and the tree's item and row counts then. While these hold, the next move visits only
// the indexes that enter or leave the range; otherwise it measures the whole range again.
struct TClViewFrameSpan {
    int32_t First = 0;
    int32_t Last = -1;
    int32_t Left = 0;
    TClTreeItem* FirstItem = nullptr;
    TClTreeItem* LastItem = nullptr;
    int32_t ItemCount = 0;
    int32_t RowCount = 0;
    bool operator==(const TClViewFrameSpan&) const = default;
};
struct TClViewFrameState {
    TClTreeItem* StartItem = nullptr;
    int32_t StartX = 0;
    int32_t StartDY = 0;
    TClTreeItem* Item = nullptr;
    int32_t X = 0;
    int32_t DY = 0;
    std::unordered_set<TClTreeItem*> Items;
    TClViewFrameSpan Span;
    // The items' widths as measured while the frame runs, so that a move of its left edge measures no
    // item twice; forgotten when items come, go, open or close.
    std::unordered_map<TClTreeItem*, int32_t> Widths;
    // The frame on the screen, in client coordinates (empty while none shows): the paint draws it.
    TRect Rect;
    bool operator==(const TClViewFrameState&) const = default;
};

// The view's state: the rows on screen and their positions, the marks, the mouse, the line hint, in-place
// editing, the incremental search, a drag over the view and the mouse selection frame.
struct TClViewState {
    TClViewRows Rows;
    TClViewMarks Marks;
    TClViewMouseState Mouse;
    TClViewHintState Hint;
    TClViewEditState Edit;
    TClViewSearchState Search;
    TClViewDragState Drag;
    TClViewFrameState Frame;
    bool operator==(const TClViewState&) const = default;
};

// The view's parts: the tree holds its options and events; the view its state and the rows' layout.
using TClViewParts = TControlParts<TNoPart, TClViewState, TClTreeLayout>;

// The tree's client window: it keeps the rows on screen (the visible list), the positions with their
// clamping, the marked items (focus, selection anchor, hot row, drop target) and the horizontal range;
// it scrolls by the bars and the wheel, shows line hints for cut-off texts, paints the rows through an
// off-screen buffer and turns the mouse into focus, selection, expansion, check-box and hint changes.
//
// One layout step, EnsureLayout, places the rows on screen: each row, each cell, the parts of the
// main-tree cell (MainCellLayout) and every cell's text with its font and place; it records in each
// item where its main text lies and whether its images take room. Painting, hit testing, line hints
// and the drag image call it first and read what it placed; painting only draws. Every request to
// repaint the view makes the layout stale, so the next reader lays the rows out again.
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
    // ----- State, in named parts -----
    const TClViewRows& GetRows() const { return FParts.State().Rows; }
    const TClViewMarks& GetMarks() const { return FParts.State().Marks; }
    const TClViewMouseState& GetMouseState() const { return FParts.State().Mouse; }
    const TClViewHintState& GetHintState() const { return FParts.State().Hint; }
    const TClTreeLayout& GetLayout() const { return FParts.Layout(); }
    const TClViewParts& GetParts() const { return FParts; }
    // The items of the rows on screen, top row first.
    const TClList& GetVisibleList() const { return FParts.State().Rows.Visible; }
    int32_t GetTopIndex() const { return FParts.State().Rows.TopIndex; }
    int32_t GetBottomIndex() const { return FParts.State().Rows.BottomIndex; }
    int32_t GetLeftPosition() const { return FParts.State().Rows.LeftPosition; }
    TClTreeItem* GetFocusedItem() const { return FParts.State().Marks.Focused; }
    // The selected item: the only one in single-select mode, the anchor of ranges in multi-select mode.
    TClTreeItem* GetSelectedItem() const { return FParts.State().Marks.Anchor; }
    // The hot-tracked item (the row under the mouse while Tracking is on).
    TClTreeItem* GetHotItem() const { return FParts.State().Marks.Hot; }
    TClTreeItem* GetDropTargetItem() const { return FParts.State().Marks.DropTarget; }
    bool GetDropAccepted() const { return FParts.State().Marks.DropAccepted; }
    // The row shown as the target of a drag (nil: none) and whether the drop is accepted; the rows
    // that change are repainted.
    void SetDropTarget(TClTreeItem* Item, bool Accepted);
    bool GetHasFocus() const { return FParts.State().Marks.HasFocus; }
    bool GetPainting() const { return FPainting; }

    // ----- What the tree changes in the view -----
    // The focused and the selected item as the tree's focus and selection bookkeeping sets them (no
    // events, no repaint).
    void SetFocusedItem(TClTreeItem* Item) {
        FParts.Set(KELVOR_PART(State.Marks.Focused), Item, "SetFocusedItem", pcNone);
    }
    void SetSelectedItem(TClTreeItem* Item) {
        FParts.Set(KELVOR_PART(State.Marks.Anchor), Item, "SetSelectedItem", pcNone);
    }
    // Records the view's share of the work an update bracket defers (repaint the rows or the client,
    // recount, rebuild the visible list, a stale horizontal range).
    void RequestChanges(TClTreeChanges Changes);
    // True, and forgotten, when Change was requested since it was last taken.
    bool TakeChange(TClTreeChange Change);
    // The horizontal range as the columns give it.
    void SetHRange(int32_t Value);
    // The horizontal position no further than Range (0 when the bar is hidden).
    void LimitLeftPosition(int32_t Range);
    // Drops every reference the view keeps to Item (it is leaving the tree): marks, pending click,
    // line hint, and its row in the visible list and the layout.
    void ForgetItem(TClTreeItem* Item);
    void RemoveFromVisibleList(TClTreeItem* Item);
    void ClearVisibleList();
    // The hot item and the drop target are forgotten (the filter hid them), without a repaint.
    void ForgetHotItem() { FParts.Set(KELVOR_PART(State.Marks.Hot), nullptr, "ForgetHotItem", pcNone); }
    void ForgetDropTarget() {
        FParts.Set(KELVOR_PART(State.Marks.DropTarget), nullptr, "ForgetDropTarget", pcNone);
    }
    // The view has the keyboard focus (the tree's enter and exit, the view's focus messages).
    void SetHasFocus(bool Value) {
        FParts.Set(KELVOR_PART(State.Marks.HasFocus), Value, "SetHasFocus", pcNone);
    }
    // Repaints the part R of the client (the rows changed there) with the next paint.
    void InvalidateRows(const TRect& R);
    void Invalidate() override;

    // ----- Layout -----
    // Brings the layout of every row on screen up to date, or of the rows that meet Area (as painting
    // tests them); nothing for rows that are. May raise the tree's picture, virtual text and virtual
    // style events for the rows it lays out.
    void EnsureLayout();
    void EnsureLayout(const TRect& Area);
    // The row at the client y, laid out (nil: none).
    const TClRowLayout* LayoutAt(int32_t Y);
    // A row meets a client area where painting would paint it (less the divider's pixel row).
    bool RowMeets(const TClRowLayout& Row, const TRect& Area) const;
    // The layout is stale: the next reader places the rows again (the layout step of the view's parts).
    void InvalidateLayout() { FParts.ScheduleLayout(); }
    // The row of the layout that holds the client y (nil: none), as it was last laid out.
    const TClRowLayout* RowAt(int32_t Y) const;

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
    int32_t GetHRange() const { return FParts.State().Rows.HRange; }
    void DefineHRange();
    // The client x span [Left, Right) of a header section's cell: its Left and Right less the scroll
    // position, except for the locked section, which does not scroll.
    void CellSpan(const TClHeaderSection* Section, int32_t& Left, int32_t& Right) const;
    // The offset that keeps a section in place: -LeftPosition for the header's locked section, else 0.
    int32_t LockedOffset(const TClHeaderSection* Section) const;
    // The cells end one pixel before a vertical divider line.
    bool DividerShown() const;
    // The header's visible sections in the order a row's cells are painted: by position, the locked
    // section last, over the cells that scrolled under it.
    std::vector<TClHeaderSection*> SectionsInPaintOrder() const;
    // The offset from client x to the content x that main-text rectangles are kept in.
    int32_t MainContentOffset() const;

    // ----- Painting -----
    // The end of an update bracket: invalidates the rows or the client as the bracket asked; the loop's
    // next paint shows them (the call that closed the bracket draws nothing).
    void UpdateView();
    // Rebuilds the picture behind the rows (for picture and gradient backgrounds).
    void RedoTmpBmp();
    // The picture behind the rows for picture and gradient backgrounds.
    TBitmap* GetBackgroundBitmap() const { return FTmpBmp.get(); }
    // Paints the rows on screen that meet the canvas's clip rectangle, as the layout places them.
    void RedrawTree(TCanvas* Canvas);
    // The colours of selected rows (focused, or with HideSelection off) and of the drop target.
    void SelectionColors(TColor& Background, TColor& Text) const;
    TColor DropColor() const;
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
    TClTreeItem* GetHintItem() const { return FParts.State().Hint.Item; }
    TTimer* GetHintTimer() const { return FHintTimer.get(); }

    // ----- Selection -----
    // Selects or deselects one item as the view does (bits, list, flag, event, repaint).
    void SelectItem(TClTreeItem* Item, bool Value);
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
    const TPoint& GetPressPoint() const { return FParts.State().Mouse.PressPoint; }
    bool GetButtonHeld() const { return FParts.State().Mouse.ButtonHeld; }
    bool GetPendingClick() const { return FParts.State().Mouse.PendingClick; }
    TClTreeItem* GetPendingItem() const { return FParts.State().Mouse.PendingItem; }
    TClTreeItem* GetClickItem() const { return FParts.State().Mouse.ClickItem; }
    int32_t GetClickColumn() const { return FParts.State().Mouse.ClickColumn; }
    bool GetClickedOnce() const { return FParts.State().Mouse.ClickedOnce; }
    TClTreeItem* GetHintedItem() const { return FParts.State().Mouse.HintedItem; }
    TClCellControl* GetCapturedControl() const { return FParts.State().Mouse.CapturedControl; }
    // A cell control goes: the view forgets it.
    void ForgetControl(TClCellControl* Control);
    // The cell control that takes the mouse in the column cell of Item at header position Column as the
    // row is laid out (nil: none), and that cell: a visible, enabled one. A disabled control takes no
    // press, release, click or move; its cell acts as a cell without a control.
    TClCellControl* ControlAt(TClTreeItem* Item, int32_t Column, TRect* Cell = nullptr);

    // ----- In-place editing (cltree_edit.cpp) -----
    const TClViewEditState& GetEditState() const { return FParts.State().Edit; }
    // An in-place editor is running and shown.
    bool IsEditing() const;
    // Arms the edit timer for Item's cell under header section SectionIndex (Immediate: 1 ms, else
    // InplaceEditorDelay), when the cell may be edited by clicks.
    virtual void InitiateEditOp(TClTreeItem* Item, int32_t SectionIndex, bool Immediate);
    void OnEditTimer(TObject* Sender);
    void StopEditTimer();
    TTimer* GetEditTimer() const { return FEditTimer.get(); }
    // Starts an edit of Item's cell now (EClTreeError for no item); a refusal starts nothing.
    virtual void DoEditItem(TClTreeItem* Item, int32_t SectionIndex);
    // Ends a running edit: accepted (the value is written back) or cancelled.
    virtual void DoEndEdit(bool ByCancel);
    // A change of the rows (items inserted, deleted, moved or sorted above the edited one, a scroll the
    // program asked for) that moved the edited row from under the editor, or took it off the screen,
    // and a change that moved the edited cell sideways (a scroll, a column before it or its own resized,
    // moved or hidden) end the edit, accepted, as the user's scroll does: the editor never shows over
    // another item or column.
    void EndEditIfMoved();
    // The editor's end of an edit.
    virtual void EditOperationAccepted();
    virtual void EditOperationCancelled();

    // ----- Incremental search (cltree_search.cpp) -----
    const TClViewSearchState& GetSearchState() const { return FParts.State().Search; }
    // One typed character: Escape clears the search and the selection, Backspace takes a character
    // back, other control characters are ignored; the first item (of all, in tree order) whose text
    // begins with the search text becomes the focused item. Always false: the character goes on to
    // the key-press events.
    bool ProcessSearch(char Key);
    // The time-out runs (again) from the last character: the search text goes once a whole time-out
    // has passed without one.
    void StartClearSearchTimeoutThread();
    void StopClearSearchTimeoutThread();
    void SearchTextTimeout(TObject* Sender);
    TTimer* GetSearchTimer() const { return FSearchTimer.get(); }

    // ----- Drag and drop (cltree_drag.cpp) -----
    const TClViewDragState& GetDragState() const { return FParts.State().Drag; }
    TTimer* GetScrollTimer() const { return FScrollTimer.get(); }
    TTimer* GetExpandTimer() const { return FExpandTimer.get(); }
    // The drag image made when the drag started, nil when it holds none.
    TDragImageList* GetDragImages() override;
    // Follows a drag over the view at the client point (X, Y): the drop target, OnDragTargetChange, the
    // scroll band and the expand timer.
    virtual void DoDragOver(TObject* Source, int32_t X, int32_t Y, bool CanDrop);
    // Scrolls one row when Y lies in the top or bottom half-row band (the Source's image stays hidden).
    virtual bool DragScroll(TObject* Source, int32_t X, int32_t Y);
    void OnScrollTimer(TObject* Sender);
    void OnDragExpandTimer(TObject* Sender);
    // The handlers of the tree's OLE drop target.
    void OnDropTargetDrag(TObject* Sender, TDragState State, TOleDragObject* Source, TShiftState Shift, int X,
                          int Y, TDragType& DragType);
    void OnDropTargetDrop(TObject* Sender, TOleDragObject* Source, TShiftState Shift, int X, int Y,
                          TDragType& DragType);
    // The end of a drag of the tree's items: the drag image goes and no row is the drop target.
    void DragFinished();
    // A drag left the view or ended over it: the scroll timer goes, and the expand timer stops (Free:
    // goes).
    void StopDragTimers(bool Free);

    // ----- Mouse selection frame (cltree_mouseframe.cpp) -----
    const TClViewFrameState& GetFrameState() const { return FParts.State().Frame; }
    // Places the frame where its corners now lie on the screen (nowhere once it ended or while it is
    // not to be seen), and has the paint draw it again where it moved.
    void PlaceMouseSelectFrame();
    // Brings the selection in line with the frame.
    void SelectMouseSelectItems();
    // Ends a running frame.
    void CancelMouseSel();

    // The scroll bars' OnScroll handlers.
    void OnHScroll(TObject* Sender, TClScrollCode ScrollCode, int32_t& ScrollPos, bool& DoChange);
    void OnVScroll(TObject* Sender, TClScrollCode ScrollCode, int32_t& ScrollPos, bool& DoChange);

    void WndProc(TMessage& Message) override;
    // The mouse moved over the tree's own pixels (its border, the corner): the view follows it.
    void FollowMouse(TShiftState Shift, int X, int Y) { MouseMove(Shift, X, Y); }

protected:
    // Where the cell of Item under header section SectionIndex (-1: the main text without columns) lies
    // now: its left and right edges in the view (far past the view's edges where the cell runs to
    // them, both far left for a hidden column) and the box an editor takes over it, on the item's row.
    struct TEditCell {
        int32_t Left = 0;
        int32_t Right = 0;
        TRect Box;
    };
    TEditCell EditCell(TClTreeItem* Item, int32_t SectionIndex);

    void DestroyWnd() override;
    void Paint() override;
    void DoPaintBkgnd(HDC DC, const TRect& R);
    // Lays out what the window's coming paint shows, before it begins (the platform runs it): the paint
    // only draws.
    void LayOutUpdateArea(const TRect& Area) override;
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
    void CMDrag(TCMDrag& Message);
    void WMCancelMode(TMessage& Message);
    void DoStartDrag(TDragObject*& DragObject) override;
    void DoEndDrag(TObject* Target, int X, int Y) override;
    // A left drag of the items: the framework's drag, or the OLE drag loop with the application's data.
    void StartItemDrag();
    void StartOleDrag();
    // The mouse selection frame follows a move with the left button held; false when no frame runs.
    bool FrameMouseMove(int32_t X, int32_t Y);
    // The row for a client y: the row there, or the last row when y lies below the rows (nil: none),
    // and its top.
    TClTreeItem* FrameRowAt(int32_t Y, int32_t& Top);
    // Forgets Item in the drag and frame state (it is leaving the tree).
    void ForgetDragItem(TClTreeItem* Item);
    // A drag of the framework left the view, or ended over it.
    void DragLeft();
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;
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
    // The header index of the section at position Column (-1 without columns).
    int32_t SectionIndexAt(int32_t Column) const;
    // A release of Button at (X, Y) for the cell controls: the control that had the press comes up, the
    // one under the point gets the release (and the click when it had the press). Returns that one.
    TClCellControl* ReleaseControl(TMouseButton Button, int32_t X, int32_t Y);
    // Hot tracking follows the row at Y (none: -1).
    void TrackItemAt(int32_t Y);
    // The HTML data of the cell of Item at a part and column (nil: none) and the client rectangle the
    // data is drawn in, as the row was last laid out.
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
    // The image of one of the picture places of Item (Second: the place of Images2).
    TClImageChoice ImageChoice(TClTreeItem* Item, bool Second);
    // The width of Item's check box as it is drawn.
    int32_t CheckBoxWidth(TClTreeItem* Item);
    // The layout of the rows (cltree_rowlayout.cpp): their places, which rows are due, one row and
    // its cells.
    void PlaceRows(TClTreeLayout& Layout, Cltree::TRowHolds& Holds);
    void LayOut(const std::function<bool(const TClRowLayout&)>& Wanted);
    void LayoutRow(TClRowLayout& Row);
    void LayoutMainCell(TClRowLayout& Row);
    void LayoutMainText(TClRowLayout& Row);
    void LayoutColumnCell(TClRowLayout& Row, TClHeaderSection* Section);
    void LayoutColumnText(const TClRowLayout& Row, TClColumnCell& Cell, int32_t Left, int32_t Right);
    // A cell text's font (the style's, or the tree font in PlainStyle; underlined on the hot row) and
    // its size, from its HTML data (Data, or prepared here in a virtual tree) or measured.
    void MeasureText(TClCellText& Text, const TClCellLook& Look, TFontStyles PlainStyle, bool Underline,
                     bool Multiline, TClHTMLData* Data);

    TCustomClTree* FOwner;
    // The parts: read as FParts.State().Rows.TopIndex, written through Set, Mutate and the layout step.
    TClViewParts FParts{this};
    // The delay before an edit starts, and the search text's time-out.
    std::unique_ptr<TTimer> FEditTimer;
    std::unique_ptr<TTimer> FSearchTimer;
    // The view's share of the work the update bracket defers.
    TClTreeChanges FPending;
    bool FPainting = false;
    // The layout's rows are being laid out or drawn: nothing changes them meanwhile.
    bool FLayoutBusy = false;
    // Painting and dragging: the picture behind the rows, the drag image and its top.
    std::unique_ptr<TBitmap> FTmpBmp;
    std::unique_ptr<TDragImageList> FDragImages;
    int32_t FDragImageTop = -1;
    // Line hints.
    std::unique_ptr<TTimer> FHintTimer;
    TClHintWindow* FHintWindow = nullptr;
    // Dragging: the drag object, the scroll and expand timers; the mouse selection frame.
    std::unique_ptr<TTimer> FScrollTimer;
    std::unique_ptr<TTimer> FExpandTimer;
};
