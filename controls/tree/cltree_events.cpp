// The tree's events: the triggers that the item model, the view and the bars call at fixed points,
// and the relays that raise the tree's own event for an event of the view, a bar or the header, with
// the tree as Sender and the view's positions turned into the tree's. Every event is raised through the
// tree's parts (Fire), marked as the tree's, so that one raised while a window paints is reported - the
// requests for pictures (those of the HTML texts too), texts, styles and sizes are made when the rows
// are laid out, never by a paint. The drawing events alone (items, header sections and scroll-bar
// parts) run inside the paint they draw for, through Cldrawevent::RaiseInPaint.
#include "controls/tree/cldrawevent.h"
#include "controls/tree/cltree.h"
#include "controls/tree/cltree_internal.h"
#include "controls/tree/cltree_view.h"

#include "platform/rtl/messages.h"

using namespace Cltree;

// ----- Triggers and relays ---------------------------------------------------------------------------

void TCustomClTree::DoItemDelete(TClTreeItem* Item) {
    if (Item == FParts.State().Focus.DelayedItem) StopDelayedFocus();
    FParts.Fire(FParts.Events().OnItemDeletion, "OnItemDeletion", this, Item);
}

void TCustomClTree::DoItemChange(TClTreeItem* Item, TItemChangeMode ItemChangeMode) {
    FParts.Fire(FParts.Events().OnItemChange, "OnItemChange", this, Item, ItemChangeMode);
}

namespace {

// Rows that open or close above the edited item (its parent's, for one) move it from under the
// in-place editor, or hide it: the edit ends first, accepted, as a scroll ends it, so that the text typed
// so far goes to the item it was typed for and the editor writes nothing into another row.
void EndEditMovedBy(TClTreeView* View, TClTreeItem* Item, bool Opening) {
    if (!View || !View->IsEditing()) return;
    TClTreeItem* edited = View->GetEditState().Item;
    if (!edited || Item == edited || !Item->GetHasChildren() || Item->IsExpanded() == Opening ||
        !Item->IsVisible())
        return;
    if (Item->GetAbsIndex() < edited->GetAbsIndex()) View->DoEndEdit(false);
}

} // namespace

void TCustomClTree::DoItemExpanding(TClTreeItem* Item, bool& CanProcess) {
    FParts.Fire(FParts.Events().OnItemExpanding, "OnItemExpanding", this, Item, CanProcess);
    if (CanProcess) EndEditMovedBy(FView, Item, true);
}

void TCustomClTree::DoItemExpand(TClTreeItem* Item) {
    FParts.Fire(FParts.Events().OnItemExpand, "OnItemExpand", this, Item);
}

void TCustomClTree::DoItemCollapsing(TClTreeItem* Item, bool& CanProcess) {
    FParts.Fire(FParts.Events().OnItemCollapsing, "OnItemCollapsing", this, Item, CanProcess);
    if (CanProcess) EndEditMovedBy(FView, Item, false);
}

void TCustomClTree::DoItemCollapse(TClTreeItem* Item) {
    FParts.Fire(FParts.Events().OnItemCollapse, "OnItemCollapse", this, Item);
}

void TCustomClTree::DoItemChecked(TClTreeItem* Item) {
    FParts.Fire(FParts.Events().OnItemChecked, "OnItemChecked", this, Item);
}

void TCustomClTree::DoCompareItems(TClTreeItem* Item1, TClTreeItem* Item2, int32_t& Res) {
    Res = 0;
    FParts.Fire(FParts.Events().OnCompareItems, "OnCompareItems", this, Item1, Item2, Res);
}

int32_t TCustomClTree::DoGetPicture(TClTreeItem* Item) {
    // Pictures are asked for when the rows are laid out, never while they paint.
    int32_t index = Item->GetImageIndex();
    FParts.Fire(FParts.Events().OnItemPicDraw, "OnItemPicDraw", this, Item, index);
    return index;
}

int32_t TCustomClTree::DoGetPicture2(TClTreeItem* Item) {
    int32_t index = Item->GetImageIndex2();
    FParts.Fire(FParts.Events().OnItemPicDraw2, "OnItemPicDraw2", this, Item, index);
    return index;
}

void TCustomClTree::TriggerMeasureItemPartEvent(TClTreeItem* Item, int32_t PartIndex, TPoint& Size) {
    FParts.Fire(FParts.Events().OnMeasureItemPart, "OnMeasureItemPart", this, Item, PartIndex, Size);
}

void TCustomClTree::TriggerVirtualTextNeeded(TClTreeItem* Item, int32_t SectionIndex, WideString& Text) {
    // Without a handler (or one that leaves it) the text is empty, whatever the caller passed in.
    Text.clear();
    FParts.Fire(FParts.Events().OnVirtualTextNeeded, "OnVirtualTextNeeded", this, Item, SectionIndex, Text);
}

void TCustomClTree::TriggerVirtualHintNeeded(TClTreeItem* Item, WideString& Hint) {
    Hint.clear();
    FParts.Fire(FParts.Events().OnVirtualHintNeeded, "OnVirtualHintNeeded", this, Item, Hint);
}

void TCustomClTree::TriggerVirtualStyleNeeded(TClTreeItem* Item, int32_t SectionIndex, TClCellStyle* Style) {
    FParts.Fire(FParts.Events().OnVirtualStyleNeeded, "OnVirtualStyleNeeded", this, Item, SectionIndex,
                Style);
}

void TCustomClTree::TriggerImageNeededEvent(TObject* /*Sender*/, const WideString& Src, TBitmap*& Image) {
    // Asked while an HTML text is parsed, in the layout step; the paint draws what the program gave.
    FParts.Fire(FParts.Events().OnHTMLImageNeeded, "OnHTMLImageNeeded", this, Src, Image);
}

void TCustomClTree::TriggerScrollEvent(TScrollBarKind ScrollBarKind, int32_t ScrollCode) {
    FParts.Fire(FParts.Events().OnScroll, "OnScroll", this, ScrollBarKind, ScrollCode);
}

void TCustomClTree::TriggerHotTrackEvent(TClTreeItem* OldItem, TClTreeItem* NewItem) {
    FParts.Fire(FParts.Events().OnHotTrack, "OnHotTrack", this, OldItem, NewItem);
}

void TCustomClTree::TriggerLinkClickEvent(const WideString& HRef) {
    FParts.Fire(FParts.Events().OnLinkClick, "OnLinkClick", this, HRef);
}

void TCustomClTree::TriggerSortBegin() {
    FParts.Fire(FParts.Events().OnSortBegin, "OnSortBegin", this);
}

void TCustomClTree::TriggerSortEnd() {
    FParts.Fire(FParts.Events().OnSortEnd, "OnSortEnd", this);
}

void TCustomClTree::DoItemDraw(TClTreeItem* Item, TCanvas* Surface, const TRect& R, int32_t SectionIndex) {
    Cldrawevent::RaiseInPaint(FParts.Events().OnItemDraw, this, Item, Surface, R, SectionIndex);
}

void TCustomClTree::TriggerItemPostDrawEvent(TCanvas* Canvas, TClTreeItem* Item, const TRect& ItemRect,
                                             bool& DrawFocusRect) {
    Cldrawevent::RaiseInPaint(FParts.Events().OnItemPostDraw, this, Canvas, Item, ItemRect, DrawFocusRect);
}

void TCustomClTree::DoShowHint(TClTreeItem* Item, TClHeaderSection* Section, WideString& Text,
                               THintWindow* HintWindow, TPoint MousePos, bool& DoShowHint) {
    FParts.Fire(FParts.Events().OnShowLineHint, "OnShowLineHint", this, Item, Section, Text, HintWindow,
                MousePos, DoShowHint);
}

void TCustomClTree::ClickTransfer(TObject*) {
    if (GetOnClick()) GetOnClick()(this);
}

void TCustomClTree::DblClickTransfer(TObject*) {
    if (GetOnDblClick()) GetOnDblClick()(this);
}

void TCustomClTree::EnterTransfer(TObject*) {
    if (GetOnEnter()) GetOnEnter()(this);
}

void TCustomClTree::ExitTransfer(TObject*) {
    if (GetOnExit()) GetOnExit()(this);
}

void TCustomClTree::KeyDownTransfer(TObject*, uint16_t& Key, TShiftState Shift) {
    if (GetOnKeyDown()) GetOnKeyDown()(this, Key, Shift);
}

void TCustomClTree::KeyPressTransfer(TObject*, char& Key) {
    if (GetOnKeyPress()) GetOnKeyPress()(this, Key);
}

void TCustomClTree::KeyUpTransfer(TObject*, uint16_t& Key, TShiftState Shift) {
    if (GetOnKeyUp()) GetOnKeyUp()(this, Key, Shift);
}

void TCustomClTree::MouseDownTransfer(TObject*, TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (GetOnMouseDown()) GetOnMouseDown()(this, Button, Shift, X + FView->GetLeft(), Y + FView->GetTop());
}

void TCustomClTree::MouseMoveTransfer(TObject*, TShiftState Shift, int X, int Y) {
    if (GetOnMouseMove()) GetOnMouseMove()(this, Shift, X + FView->GetLeft(), Y + FView->GetTop());
}

void TCustomClTree::MouseUpTransfer(TObject*, TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (GetOnMouseUp()) GetOnMouseUp()(this, Button, Shift, X + FView->GetLeft(), Y + FView->GetTop());
}

void TCustomClTree::DropTransfer(TObject*, TObject* Source, int X, int Y) {
    if (Source == FView) Source = this;
    if (GetOnDragDrop()) GetOnDragDrop()(this, Source, X + FView->GetLeft(), Y + FView->GetTop());
}

void TCustomClTree::OverTransfer(TObject*, TObject* Source, int X, int Y, TDragState State, bool& Accept) {
    Accept = false;
    if (Source == FView) Source = this;
    if (GetOnDragOver())
        GetOnDragOver()(this, Source, X + FView->GetLeft(), Y + FView->GetTop(), State, Accept);
}

void TCustomClTree::DragTransfer(TObject*, TObject* Target, int X, int Y) {
    if (Target == FView) Target = this;
    FParts.Fire(FParts.Events().OnViewEndDrag, "OnViewEndDrag", this, Target, X + FView->GetLeft(),
                Y + FView->GetTop());
}

void TCustomClTree::StartDragTransfer(TObject*, TDragObject*& DragObject) {
    if (GetOnStartDrag()) GetOnStartDrag()(this, DragObject);
    if (!DragObject) DragObject = new TClTreeDragObject(this);
}

void TCustomClTree::MouseWheelTransfer(TObject*, TShiftState Shift, int WheelDelta, TPoint MousePos,
                                       bool& Handled) {
    Handled = DoMouseWheel(Shift, WheelDelta, MousePos);
}

void TCustomClTree::MouseWheelDownTransfer(TObject*, TShiftState Shift, TPoint MousePos, bool& Handled) {
    Handled = DoMouseWheelDown(Shift, MousePos);
}

void TCustomClTree::MouseWheelUpTransfer(TObject*, TShiftState Shift, TPoint MousePos, bool& Handled) {
    Handled = DoMouseWheelUp(Shift, MousePos);
}

void TCustomClTree::WMMouseMove(TWMMouse& Message) {
    InheritedMessage(Message.Message);
    // Over the tree's own pixels (its border, the corner) the view follows the mouse as well.
    if (FView)
        FView->FollowMouse(Controls::KeysToShiftState(Message.Keys()), Message.XPos() - FView->GetLeft(),
                           Message.YPos() - FView->GetTop());
}

// ----- The bars --------------------------------------------------------------------------------------

void TCustomClTree::HorzScrollDrawPartTransfer(TObject*, TCanvas* Canvas, TRect R, TClScrollBarPart Part,
                                               bool Enabled, bool Focused, bool Pressed, bool& DefaultDraw) {
    Cldrawevent::RaiseInPaint(FParts.Events().OnHorzScrollDrawPart, this, Canvas, R, Part, Enabled, Focused,
                              Pressed, DefaultDraw);
}

void TCustomClTree::VertScrollDrawPartTransfer(TObject*, TCanvas* Canvas, TRect R, TClScrollBarPart Part,
                                               bool Enabled, bool Focused, bool Pressed, bool& DefaultDraw) {
    Cldrawevent::RaiseInPaint(FParts.Events().OnVertScrollDrawPart, this, Canvas, R, Part, Enabled, Focused,
                              Pressed, DefaultDraw);
}

void TCustomClTree::HorzScrollHintNeededTransfer(TObject*, int32_t TrackPosition, WideString& Hint) {
    FParts.Fire(FParts.Events().OnHorzScrollHintNeeded, "OnHorzScrollHintNeeded", this, TrackPosition, Hint);
}

void TCustomClTree::VertScrollHintNeededTransfer(TObject*, int32_t TrackPosition, WideString& Hint) {
    FParts.Fire(FParts.Events().OnVertScrollHintNeeded, "OnVertScrollHintNeeded", this, TrackPosition, Hint);
}

void TCustomClTree::VertScrollHitTestTransfer(TObject*, int32_t X, int32_t Y, TClScrollBarPart& Part,
                                              bool& DefaultTest) {
    FParts.Fire(FParts.Events().OnVertScrollHitTest, "OnVertScrollHitTest", this, X, Y, Part, DefaultTest);
}

void TCustomClTree::HorzScrollHitTestTransfer(TObject*, int32_t X, int32_t Y, TClScrollBarPart& Part,
                                              bool& DefaultTest) {
    FParts.Fire(FParts.Events().OnHorzScrollHitTest, "OnHorzScrollHitTest", this, X, Y, Part, DefaultTest);
}

void TCustomClTree::VertScrollHintNeededHandler(TObject* Sender, int32_t TrackPosition, WideString& Hint) {
    VertScrollHintNeededTransfer(Sender, TrackPosition, Hint);
    if (!Hint.empty()) return;
    TClTreeItem* item = FItems->GetVisItem(TrackPosition);
    if (!item) return;
    // The sort column's text: the main text for -1 and the main column, else the column's own (or,
    // in virtual mode, what the program supplies); a column the item lacks gives no hint.
    try {
        Hint = FItems->ColumnText(item, FParts.Options().Sorting.SortSection);
    } catch (const Exception&) {
        Hint.clear();
    }
}

// ----- The header ------------------------------------------------------------------------------------

void TCustomClTree::DoHeaderDraw(TObject* Sender, TCanvas* Canvas, TClHeaderSection* Section, TRect R,
                                 bool Pressed) {
    Cldrawevent::RaiseInPaint(FParts.Events().OnHeaderColumnDraw, Sender, Canvas, Section, R, Pressed);
}

void TCustomClTree::HeaderResizeTransfer(TObject*) {
    FParts.Fire(FParts.Events().OnHeaderResize, "OnHeaderResize", this);
}

void TCustomClTree::DoOnColumnResize(int32_t SectionIndex) {
    FParts.Fire(FParts.Events().OnHeaderColumnResize, "OnHeaderColumnResize", this, SectionIndex);
}

void TCustomClTree::DoColumnClick(int32_t SectionIndex) {
    FParts.Fire(FParts.Events().OnHeaderColumnClick, "OnHeaderColumnClick", this, SectionIndex);
}

void TCustomClTree::SectionAutoSizeTransfer(TObject*, TClHeaderSection* Section) {
    FParts.Fire(FParts.Events().OnHeaderSectionAutoSize, "OnHeaderSectionAutoSize", this,
                Section->GetIndex());
}

void TCustomClTree::SectionFilterCallTransfer(TObject*, TClHeaderSection* Section) {
    FParts.Fire(FParts.Events().OnHeaderSectionFilterCall, "OnHeaderSectionFilterCall", this,
                Section->GetIndex());
}

void TCustomClTree::TriggerHeaderColumnMoveEvent(TClHeaderSection* Section, int32_t OldPos, int32_t NewPos) {
    FParts.Fire(FParts.Events().OnHeaderColumnMove, "OnHeaderColumnMove", this, Section, OldPos, NewPos);
}

void TCustomClTree::TriggerHeaderLookupEvent(TClHeaderSection* Section, AnsiString& Text) {
    FParts.Fire(FParts.Events().OnHeaderLookup, "OnHeaderLookup", this, Section, Text);
}

void TCustomClTree::TriggerHeaderLookupDoneEvent(TClHeaderSection* Section, const AnsiString& Text,
                                                 bool Accepted) {
    FParts.Fire(FParts.Events().OnHeaderLookupDone, "OnHeaderLookupDone", this, Section, Text, Accepted);
}

void TCustomClTree::TriggerHeaderSectionExpandEvent(TClHeaderSection* Section) {
    FParts.Fire(FParts.Events().OnHeaderSectionExpand, "OnHeaderSectionExpand", this, Section);
}

void TCustomClTree::TriggerHeaderSectionCollapseEvent(TClHeaderSection* Section) {
    FParts.Fire(FParts.Events().OnHeaderSectionCollapse, "OnHeaderSectionCollapse", this, Section);
}

void TCustomClTree::MeasureSectionTransfer(TObject*, TClHeaderSection* Section, TPoint& Size) {
    FParts.Fire(FParts.Events().OnHeaderSectionMeasure, "OnHeaderSectionMeasure", this, Section, Size);
}

void TCustomClTree::DoHeaderMouseDown(TObject*, TMouseButton Button, TShiftState Shift, int X, int Y) {
    // A press on the header ends an open in-place edit, accepted: what the user typed is kept.
    if (FView && FView->IsEditing()) FView->DoEndEdit(false);
    FParts.Fire(FParts.Events().OnHeaderMouseDown, "OnHeaderMouseDown", this, Button, Shift, X, Y);
}

void TCustomClTree::TriggerApplyVisFilterEvent(TClTreeItem* Item, bool& Hidden) {
    FParts.Fire(FParts.Events().OnApplyVisFilter, "OnApplyVisFilter", this, Item, Hidden);
}
