// The tree's events: the triggers that the item model, the view and the bars call at fixed points,
// and the relays that raise the tree's own event for an event of the view, a bar or the header, with
// the tree as Sender and the view's positions turned into the tree's.
#include "controls/tree/cltree.h"
#include "controls/tree/cltree_internal.h"

#include "platform/rtl/messages.h"

using namespace Cltree;

// ----- Triggers and relays ---------------------------------------------------------------------------

void TCustomClTree::DoItemDelete(TClTreeItem* Item) {
    if (Item == FDelayedItem) StopDelayedFocus();
    if (FOnItemDeletion) FOnItemDeletion(this, Item);
}

void TCustomClTree::DoItemChange(TClTreeItem* Item, TItemChangeMode ItemChangeMode) {
    if (FOnItemChange) FOnItemChange(this, Item, ItemChangeMode);
}

void TCustomClTree::DoItemExpanding(TClTreeItem* Item, bool& CanProcess) {
    if (FOnItemExpanding) FOnItemExpanding(this, Item, CanProcess);
}

void TCustomClTree::DoItemExpand(TClTreeItem* Item) {
    if (FOnItemExpand) FOnItemExpand(this, Item);
}

void TCustomClTree::DoItemCollapsing(TClTreeItem* Item, bool& CanProcess) {
    if (FOnItemCollapsing) FOnItemCollapsing(this, Item, CanProcess);
}

void TCustomClTree::DoItemCollapse(TClTreeItem* Item) {
    if (FOnItemCollapse) FOnItemCollapse(this, Item);
}

void TCustomClTree::DoItemChecked(TClTreeItem* Item) {
    if (FOnItemChecked) FOnItemChecked(this, Item);
}

void TCustomClTree::DoCompareItems(TClTreeItem* Item1, TClTreeItem* Item2, int32_t& Res) {
    Res = 0;
    if (FOnCompareItems) FOnCompareItems(this, Item1, Item2, Res);
}

int32_t TCustomClTree::DoGetPicture(TClTreeItem* Item) {
    int32_t index = Item->GetImageIndex();
    if (FOnItemPicDraw) FOnItemPicDraw(this, Item, index);
    return index;
}

int32_t TCustomClTree::DoGetPicture2(TClTreeItem* Item) {
    int32_t index = Item->GetImageIndex2();
    if (FOnItemPicDraw2) FOnItemPicDraw2(this, Item, index);
    return index;
}

void TCustomClTree::TriggerMeasureItemPartEvent(TClTreeItem* Item, int32_t PartIndex, TPoint& Size) {
    if (FOnMeasureItemPart) FOnMeasureItemPart(this, Item, PartIndex, Size);
}

void TCustomClTree::TriggerVirtualTextNeeded(TClTreeItem* Item, int32_t SectionIndex, WideString& Text) {
    if (FOnVirtualTextNeeded) FOnVirtualTextNeeded(this, Item, SectionIndex, Text);
}

void TCustomClTree::TriggerVirtualHintNeeded(TClTreeItem* Item, WideString& Hint) {
    if (FOnVirtualHintNeeded) FOnVirtualHintNeeded(this, Item, Hint);
}

void TCustomClTree::TriggerVirtualStyleNeeded(TClTreeItem* Item, int32_t SectionIndex, TClCellStyle* Style) {
    if (FOnVirtualStyleNeeded) FOnVirtualStyleNeeded(this, Item, SectionIndex, Style);
}

void TCustomClTree::TriggerImageNeededEvent(TObject* /*Sender*/, const WideString& Src, TBitmap*& Image) {
    if (FOnHTMLImageNeeded) FOnHTMLImageNeeded(this, Src, Image);
}

void TCustomClTree::TriggerScrollEvent(TScrollBarKind ScrollBarKind, int32_t ScrollCode) {
    if (FOnScroll) FOnScroll(this, ScrollBarKind, ScrollCode);
}

void TCustomClTree::TriggerHotTrackEvent(TClTreeItem* OldItem, TClTreeItem* NewItem) {
    if (FOnHotTrack) FOnHotTrack(this, OldItem, NewItem);
}

void TCustomClTree::TriggerLinkClickEvent(const WideString& HRef) {
    if (FOnLinkClick) FOnLinkClick(this, HRef);
}

void TCustomClTree::TriggerSortBegin() {
    if (FOnSortBegin) FOnSortBegin(this);
}

void TCustomClTree::TriggerSortEnd() {
    if (FOnSortEnd) FOnSortEnd(this);
}

void TCustomClTree::DoItemDraw(TClTreeItem* Item, TCanvas* Surface, const TRect& R, int32_t SectionIndex) {
    if (FOnItemDraw) FOnItemDraw(this, Item, Surface, R, SectionIndex);
}

void TCustomClTree::TriggerItemPostDrawEvent(TCanvas* Canvas, TClTreeItem* Item, const TRect& ItemRect,
                                             bool& DrawFocusRect) {
    if (FOnItemPostDraw) FOnItemPostDraw(this, Canvas, Item, ItemRect, DrawFocusRect);
}

void TCustomClTree::DoShowHint(TClTreeItem* Item, TClHeaderSection* Section, WideString& Text,
                               THintWindow* HintWindow, TPoint MousePos, bool& DoShowHint) {
    if (FOnShowLineHint) FOnShowLineHint(this, Item, Section, Text, HintWindow, MousePos, DoShowHint);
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
    if (FOnViewEndDrag) FOnViewEndDrag(this, Target, X + FView->GetLeft(), Y + FView->GetTop());
}

void TCustomClTree::StartDragTransfer(TObject*, TDragObject*& DragObject) {
    if (GetOnStartDrag()) GetOnStartDrag()(this, DragObject);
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
        FView->MouseMove(Controls::KeysToShiftState(Message.Keys()), Message.XPos() - FView->GetLeft(),
                         Message.YPos() - FView->GetTop());
}

// ----- The bars --------------------------------------------------------------------------------------

void TCustomClTree::HorzScrollDrawPartTransfer(TObject*, TCanvas* Canvas, TRect R, TClScrollBarPart Part,
                                               bool Enabled, bool Focused, bool Pressed, bool& DefaultDraw) {
    if (FOnHorzScrollDrawPart)
        FOnHorzScrollDrawPart(this, Canvas, R, Part, Enabled, Focused, Pressed, DefaultDraw);
}

void TCustomClTree::VertScrollDrawPartTransfer(TObject*, TCanvas* Canvas, TRect R, TClScrollBarPart Part,
                                               bool Enabled, bool Focused, bool Pressed, bool& DefaultDraw) {
    if (FOnVertScrollDrawPart)
        FOnVertScrollDrawPart(this, Canvas, R, Part, Enabled, Focused, Pressed, DefaultDraw);
}

void TCustomClTree::HorzScrollHintNeededTransfer(TObject*, int32_t TrackPosition, WideString& Hint) {
    if (FOnHorzScrollHintNeeded) FOnHorzScrollHintNeeded(this, TrackPosition, Hint);
}

void TCustomClTree::VertScrollHintNeededTransfer(TObject*, int32_t TrackPosition, WideString& Hint) {
    if (FOnVertScrollHintNeeded) FOnVertScrollHintNeeded(this, TrackPosition, Hint);
}

void TCustomClTree::VertScrollHitTestTransfer(TObject*, int32_t X, int32_t Y, TClScrollBarPart& Part,
                                              bool& DefaultTest) {
    if (FOnVertScrollHitTest) FOnVertScrollHitTest(this, X, Y, Part, DefaultTest);
}

void TCustomClTree::HorzScrollHitTestTransfer(TObject*, int32_t X, int32_t Y, TClScrollBarPart& Part,
                                              bool& DefaultTest) {
    if (FOnHorzScrollHitTest) FOnHorzScrollHitTest(this, X, Y, Part, DefaultTest);
}

void TCustomClTree::VertScrollHintNeededHandler(TObject* Sender, int32_t TrackPosition, WideString& Hint) {
    VertScrollHintNeededTransfer(Sender, TrackPosition, Hint);
    if (!Hint.empty()) return;
    TClTreeItem* item = FItems->GetVisItem(TrackPosition);
    if (!item) return;
    // The sort column's text: the main text for -1 and the main column, else the column's own (or,
    // in virtual mode, what the program supplies); a column the item lacks gives no hint.
    try {
        Hint = FItems->ColumnText(item, FSortSection);
    } catch (const Exception&) {
        Hint.clear();
    }
}

// ----- The header ------------------------------------------------------------------------------------

void TCustomClTree::DoHeaderDraw(TObject* Sender, TCanvas* Canvas, TClHeaderSection* Section, TRect R,
                                 bool Pressed) {
    if (FOnHeaderColumnDraw) FOnHeaderColumnDraw(Sender, Canvas, Section, R, Pressed);
}

void TCustomClTree::HeaderResizeTransfer(TObject*) {
    if (FOnHeaderResize) FOnHeaderResize(this);
}

void TCustomClTree::DoOnColumnResize(int32_t SectionIndex) {
    if (FOnHeaderColumnResize) FOnHeaderColumnResize(this, SectionIndex);
}

void TCustomClTree::DoColumnClick(int32_t SectionIndex) {
    if (FOnHeaderColumnClick) FOnHeaderColumnClick(this, SectionIndex);
}

void TCustomClTree::SectionAutoSizeTransfer(TObject*, TClHeaderSection* Section) {
    if (FOnHeaderSectionAutoSize) FOnHeaderSectionAutoSize(this, Section->GetIndex());
}

void TCustomClTree::SectionFilterCallTransfer(TObject*, TClHeaderSection* Section) {
    if (FOnHeaderSectionFilterCall) FOnHeaderSectionFilterCall(this, Section->GetIndex());
}

void TCustomClTree::TriggerHeaderColumnMoveEvent(TClHeaderSection* Section, int32_t OldPos, int32_t NewPos) {
    if (FOnHeaderColumnMove) FOnHeaderColumnMove(this, Section, OldPos, NewPos);
}

void TCustomClTree::TriggerHeaderLookupEvent(TClHeaderSection* Section, AnsiString& Text) {
    if (FOnHeaderLookup) FOnHeaderLookup(this, Section, Text);
}

void TCustomClTree::TriggerHeaderLookupDoneEvent(TClHeaderSection* Section, const AnsiString& Text,
                                                 bool Accepted) {
    if (FOnHeaderLookupDone) FOnHeaderLookupDone(this, Section, Text, Accepted);
}

void TCustomClTree::TriggerHeaderSectionExpandEvent(TClHeaderSection* Section) {
    if (FOnHeaderSectionExpand) FOnHeaderSectionExpand(this, Section);
}

void TCustomClTree::TriggerHeaderSectionCollapseEvent(TClHeaderSection* Section) {
    if (FOnHeaderSectionCollapse) FOnHeaderSectionCollapse(this, Section);
}

void TCustomClTree::MeasureSectionTransfer(TObject*, TClHeaderSection* Section, TPoint& Size) {
    if (FOnHeaderSectionMeasure) FOnHeaderSectionMeasure(this, Section, Size);
}

void TCustomClTree::DoHeaderMouseDown(TObject*, TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (FOnHeaderMouseDown) FOnHeaderMouseDown(this, Button, Shift, X, Y);
}

void TCustomClTree::TriggerApplyVisFilterEvent(TClTreeItem* Item, bool& Hidden) {
    if (FOnApplyVisFilter) FOnApplyVisFilter(this, Item, Hidden);
}
