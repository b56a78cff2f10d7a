// Dragging the tree's items and dropping on the tree: the start of a drag in the view (the framework's
// drag or the OLE drag loop), the drop target that follows the pointer, the timers that scroll the rows
// and expand the target while the pointer rests, the tree's OLE drop target and its drag object.
//
// The drag image belongs to the view from the start of a drag to its end; the timers hide it while
// they scroll or expand, so that the image does not leave traces on the rows that move under it.
#include "controls/tree/cltree.h"
#include "controls/tree/cltree_internal.h"
#include "controls/tree/cltree_view.h"

#include "platform/gui/extctrls.h"
#include "platform/gui/forms.h"
#include "platform/gui/imglist.h"
#include "platform/rtl/scopeguard.h"

using namespace Cltree;

namespace {

// Hides the image of a drag object (when Source is one) until the end of the scope.
class THiddenDragImage {
public:
    // A null Source, or one that is no TDragObject, leaves FObject null, and both ends of the
    // scope then do nothing.
    explicit THiddenDragImage(TObject* Source) : FObject(dynamic_cast<TDragObject*>(Source)) {
        if (FObject) FObject->HideDragImage();
    }
    ~THiddenDragImage() {
        if (FObject) FObject->ShowDragImage();
    }
    // A copy would show the image a second time from its own destructor, so copying is ruled out.
    THiddenDragImage(const THiddenDragImage&) = delete;
    THiddenDragImage& operator=(const THiddenDragImage&) = delete;

private:
    TDragObject* FObject;
};

bool CtrlHeld() {
    // The high bit of the key state tells that the key is down; the low toggle bit is masked out.
    return (Windows::GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

} // namespace

namespace Cltree {

// The types are independent bits: a set of dtCopy and dtMove gives 1 | 2 = 3, and an empty set
// gives DROPEFFECT_NONE.
DWORD DropEffectsOf(TDragTypes Types) {
    DWORD effects = DROPEFFECT_NONE;
    if (Types.Contains(dtCopy)) effects |= DROPEFFECT_COPY;
    if (Types.Contains(dtMove)) effects |= DROPEFFECT_MOVE;
    if (Types.Contains(dtLink)) effects |= DROPEFFECT_LINK;
    return effects;
}

// The tests run in rising priority, each overwriting the last: COPY | MOVE (3) first becomes
// dtCopy and ends as dtMove.
TDragType DragTypeOfEffect(DWORD Effect) {
    TDragType type = dtNone;
    if (Effect & DROPEFFECT_COPY) type = dtCopy;
    if (Effect & DROPEFFECT_LINK) type = dtLink;
    if (Effect & DROPEFFECT_MOVE) type = dtMove;
    return type;
}

} // namespace Cltree

// ----- The tree's drag object ------------------------------------------------------------------------

void TClTreeDragObject::Finished(TObject* Target, int X, int Y, bool Accepted) {
    // Taken before the inherited call, so that the view can be told whatever that call leaves in
    // this object.
    TControl* control = GetControl();
    TDragControlObject::Finished(Target, X, Y, Accepted);
    if (auto* tree = dynamic_cast<TCustomClTree*>(control); tree && tree->GetView())
        tree->GetView()->DragFinished();
    // The tree made the object for this drag; the drag is over.
    delete this;
}

TCursor TClTreeDragObject::GetDragCursor(bool Accepted, int X, int Y) {
    if (!dynamic_cast<TCustomClTree*>(GetControl())) return TDragControlObject::GetDragCursor(Accepted, X, Y);
    if (!Accepted) return crDragRefused;
    // The key is read at each call, so pressing or releasing Ctrl during the drag changes the
    // cursor.
    return CtrlHeld() ? crDragCopy : crDragMove;
}

// ----- The tree: drag type, OLE drop target and the relays -------------------------------------------

void TCustomClTree::SetDragType(TClDragType Value) {
    // Only dtDelphi removes the drop target; a change between the other types keeps the one that
    // exists. Without a view, or while loading, none is made here, but the value is still stored
    // below.
    if (Value == dtDelphi) {
        FOleDropTarget.reset();
    } else if (!FOleDropTarget && FView && !IsLoading()) {
        // The drop target registers the view's window now or as soon as the view has one.
        auto target = std::make_unique<TClDropTarget>(nullptr);
        // The handlers look up FView when they run, not when they are set, so a view must exist
        // for as long as the drop target can call them.
        target->SetOnTargetDrag([this](TObject* Sender, TDragState State, TOleDragObject* Source,
                                       TShiftState Shift, int X, int Y, TDragType& DragType) {
            FView->OnDropTargetDrag(Sender, State, Source, Shift, X, Y, DragType);
        });
        target->SetOnTargetDrop(
            [this](TObject* Sender, TOleDragObject* Source, TShiftState Shift, int X, int Y,
                   TDragType& DragType) { FView->OnDropTargetDrop(Sender, Source, Shift, X, Y, DragType); });
        // The handlers are in place before the target is attached, so no drag can reach it without
        // them.
        target->SetTarget(FView);
        FOleDropTarget = std::move(target);
    }
    FParts.Set(KELVOR_PART(Options.Drag.DragType), Value, "SetDragType", pcNone);
}

void TCustomClTree::TriggerOleTargetDragEvent(TDragState State, TOleDragObject* Source, TShiftState Shift,
                                              int X, int Y, TDragType& DragType) {
    // The point arrives in view coordinates and leaves in the tree's: with the view at left 2, top
    // 20, the point (10, 5) becomes (12, 25). DragType is passed by reference, and the handler's
    // answer decides whether the view marks the drop as accepted.
    FParts.Fire(FParts.Events().Drag.OnOleTargetDrag, "OnOleTargetDrag", this, State, Source, Shift,
                X + FView->GetLeft(), Y + FView->GetTop(), DragType);
}

void TCustomClTree::TriggerOleTargetDropEvent(TOleDragObject* Source, TShiftState Shift, int X, int Y,
                                              TDragType& DragType) {
    FParts.Fire(FParts.Events().Drag.OnOleTargetDrop, "OnOleTargetDrop", this, Source, Shift,
                X + FView->GetLeft(), Y + FView->GetTop(), DragType);
}

void TCustomClTree::TriggerOleDragStartEvent(IDataObject*& dataObj, IDropSource*& dropSource,
                                             TDragTypes& dwOKEffects) {
    FParts.Fire(FParts.Events().Drag.OnOleDragStart, "OnOleDragStart", this, dataObj, dropSource,
                dwOKEffects);
}

void TCustomClTree::TriggerOleDragFinishEvent(TDragType dwEffect, HRESULT Result) {
    FParts.Fire(FParts.Events().Drag.OnOleDragFinish, "OnOleDragFinish", this, dwEffect, Result);
}

void TCustomClTree::TriggerDragTargetChangeEvent(TClTreeItem* Item, const TRect& ItemRect, int X, int Y) {
    FParts.Fire(FParts.Events().Drag.OnDragTargetChange, "OnDragTargetChange", this, Item, ItemRect, X, Y);
}

// ----- The view: starting a drag ---------------------------------------------------------------------

void TClTreeView::StartItemDrag() {
    if (FOwner->GetOptions().Drag.DragType == dtOLE)
        StartOleDrag();
    else
        BeginDrag(true, -1);
}

void TClTreeView::StartOleDrag() {
    IDataObject* data = nullptr;
    IDropSource* source = nullptr;
    TDragTypes effects;
    FOwner->TriggerOleDragStartEvent(data, source, effects);
    // The system's drag loop takes the mouse over, so the view cannot count on seeing the button
    // released; the flag is cleared before the loop starts.
    FParts.Set(KELVOR_PART(State.Mouse.ButtonHeld), false, "StartOleDrag", pcNone);
    // The handler hands over one reference of each.
    auto heldData = TComPtr<IDataObject>::Adopt(data);
    // Both references are adopted before the null check, so that a handler that supplied only one
    // of the two still has it released on the early return.
    auto heldSource = TComPtr<IDropSource>::Adopt(source);
    if (!data || !source) return;
    DWORD effect = DROPEFFECT_NONE;
    // The call returns only when the drag is over. If nothing is written to effect it stays
    // DROPEFFECT_NONE, and the finish event gets dtNone together with the result, also after a
    // cancelled drag.
    HRESULT result = Windows::DoDragDrop(data, source, DropEffectsOf(effects), effect);
    FOwner->TriggerOleDragFinishEvent(DragTypeOfEffect(effect), result);
}

void TClTreeView::DoStartDrag(TDragObject*& DragObject) {
    TCustomClTree* tree = FOwner;
    const TClTreeOptions& options = tree->GetOptions();
    // Clears the row marked by an earlier drag; the accepted flag is passed back as it stands.
    SetDropTarget(nullptr, FParts.State().Marks.DropAccepted);
    // With MultiSelect the selection is a count of items; without it the anchor stands for the
    // selected item.
    bool selected =
        options.Selection.MultiSelect ? tree->GetSelCount() > 0 : FParts.State().Marks.Anchor != nullptr;
    // Images of an earlier drag go first, so that a drag with nothing selected does not show them.
    FDragImages.reset();
    if (selected) {
        if (TDragImageList* images = FillDragImage()) {
            // The hot spot is the press point inside the image. The scroll offset turns view into
            // row coordinates, then the main column's left edge is taken off: a press at 130,
            // scrolled by 40, with the column at 100, gives 130 + 40 - 100 = 70.
            int32_t x = FParts.State().Mouse.PressPoint.X + FParts.State().Rows.LeftPosition;
            if (options.Columns.ShowColumns && tree->GetHeader())
                if (TClHeaderSection* main =
                        tree->GetHeader()->GetSections()->GetSection(options.Columns.MainTreeColumn))
                    x -= main->GetLeft();
            images->SetDragImage(0, x, FParts.State().Mouse.PressPoint.Y - FDragImageTop);
        }
    }
    // The tree's OnStartDrag, and the tree's drag object when that supplies none.
    TCustomControl::DoStartDrag(DragObject);
}

void TClTreeView::DoEndDrag(TObject* Target, int X, int Y) {
    // The inherited call comes first, so code it runs still finds the images and the drop target
    // of this drag.
    TCustomControl::DoEndDrag(Target, X, Y);
    DragFinished();
}

// One drag may get here twice, from DoEndDrag and from the drag object's Finished, so everything
// done here must bear repeating.
void TClTreeView::DragFinished() {
    FDragImages.reset();
    SetDropTarget(nullptr, FParts.State().Marks.DropAccepted);
}

TDragImageList* TClTreeView::GetDragImages() {
    // An empty list counts as no image. The view keeps ownership, and the pointer is good only
    // until DragFinished or the next DoStartDrag.
    return FDragImages && FDragImages->GetCount() > 0 ? FDragImages.get() : nullptr;
}

// ----- The view: a drag over it ----------------------------------------------------------------------

void TClTreeView::CMDrag(TCMDrag& Message) {
    TDragRec* rec = Message.DragRec();
    // Recorded before the inherited call and kept until DragLeft, because the timers have no
    // message to take the drag object from when they must hide its image.
    if (rec) FParts.Set(KELVOR_PART(State.Drag.Object), rec->Source, "CMDrag", pcNone);
    // The inherited handling leaves its verdict in the message's result, which the move case below
    // passes on as CanDrop.
    InheritedMessage(Message.Message);
    if (!rec) return;
    bool allowed = FOwner->GetOptions().Drag.DragAllowed;
    auto clearTarget = [&] {
        // The source comes from the message, since DragLeft has already cleared the recorded
        // object by the time this runs. The repaint is forced inside the scope, before the image
        // is shown again.
        THiddenDragImage hidden(rec->Source);
        SetDropTarget(nullptr, FParts.State().Marks.DropAccepted);
        if (HandleAllocated()) Update();
    };
    switch (Message.DragMessage()) {
    case dmDragEnter:
        FParts.Set(KELVOR_PART(State.Mouse.DragOver), true, "CMDrag", pcNone);
        break;
    case dmDragLeave:
        DragLeft();
        // Leaving only stops the timer, so a drag that comes back can use it again; a drop or a
        // cancel frees it.
        if (FExpandTimer) FExpandTimer->SetEnabled(false);
        if (allowed) {
            FScrollTimer.reset();
            clearTarget();
        }
        break;
    case dmDragMove:
        if (allowed) {
            // The record holds a screen position, while DoDragOver works in view coordinates.
            TPoint p = ScreenToClient(rec->Pos);
            DoDragOver(rec->Source, p.X, p.Y, Message.Message.Result != 0);
        }
        break;
    case dmDragDrop:
    case dmDragCancel:
        DragLeft();
        FExpandTimer.reset();
        if (allowed) {
            FScrollTimer.reset();
            clearTarget();
        }
        break;
    default:
        break;
    }
}

// Serves both the framework's drags (CMDrag) and those of other programs (OnDropTargetDrag): arms
// the scroll timer near an edge, moves the drop mark to the row under Y and expands that row at
// once or after a delay.
void TClTreeView::DoDragOver(TObject* Source, int32_t X, int32_t Y, bool CanDrop) {
    TCustomClTree* tree = FOwner;
    const TClTreeDragOptions& drag = tree->GetOptions().Drag;
    DoHideLineHint();
    int32_t count = FParts.State().Rows.Visible.GetCount();
    if (count > 0) {
        // The scroll zones are one row high at each edge: with 20 pixel rows in a height of 200, Y
        // up to 20 scrolls up and Y from 180 scrolls down, if there are rows left that way.
        bool up = FParts.State().Rows.TopIndex > 0 && Y <= GetItemRect(0).Height();
        bool down = FParts.State().Rows.BottomIndex <= tree->GetTotalVisCount() &&
                    Y >= GetClientHeight() - GetItemRect(count - 1).Height();
        if (up || down) {
            if (!FScrollTimer) {
                FScrollTimer = std::make_unique<TTimer>(nullptr);
                FScrollTimer->SetEnabled(false);
                FScrollTimer->SetOnTimer([this](TObject* Sender) { OnScrollTimer(Sender); });
            }
            // A running timer is left alone, since restarting it at each move would put the scroll
            // off for as long as the pointer moves. The first step waits a second; OnScrollTimer
            // then sets the shorter or longer interval of the options.
            if (!FScrollTimer->GetEnabled()) {
                FScrollTimer->SetInterval(1000);
                FScrollTimer->SetEnabled(true);
            }
        }
    }
    // Stored before the early return below, because the answer can change while the pointer stays
    // on one row.
    FParts.Set(KELVOR_PART(State.Marks.DropAccepted), CanDrop, "DoDragOver", pcNone);
    TClTreeItem* target = GetItemAtY(Y);
    if (Disabled(target)) target = nullptr;
    // With a handler set, the event fires at each move, even on the same row; without one, only a
    // change of row goes further.
    if (target == FParts.State().Marks.DropTarget && !tree->GetOnDragTargetChange()) return;

    THiddenDragImage hidden(Source);
    // The old row is invalidated while the mark still names it, the new one after the mark has
    // moved.
    if (FParts.State().Marks.DropTarget) tree->InvalidateItem(FParts.State().Marks.DropTarget, true);
    FParts.Set(KELVOR_PART(State.Marks.DropTarget), target, "DoDragOver", pcNone);
    {
        // The handler may delete the target: the view forgets it then.
        TClTreeItemHold hold(target);
        tree->TriggerDragTargetChangeEvent(target, target ? tree->GetItemRect(target) : TRect{}, X,
                                           Y + GetTop());
    }
    // Read again from the state, as the local pointer may be stale after the handler.
    target = FParts.State().Marks.DropTarget;
    if (target) {
        if (drag.ExpandOnDragOver) {
            if (drag.DragExpandDelay > 0) {
                if (!FExpandTimer) {
                    FExpandTimer = std::make_unique<TTimer>(nullptr);
                    FExpandTimer->SetOnTimer([this](TObject* Sender) { OnDragExpandTimer(Sender); });
                }
                // Switching off and on restarts the count, so the delay runs from the latest move
                // that got this far.
                FExpandTimer->SetEnabled(false);
                FExpandTimer->SetInterval(uint32_t(drag.DragExpandDelay));
                FExpandTimer->SetEnabled(true);
            } else if (!target->IsExpanded()) {
                target->Expand(false);
                if (HandleAllocated()) Update();
            }
        }
        // Expanding may have changed the mark too, so the state is asked once more instead of the
        // local pointer.
        if (FParts.State().Marks.DropTarget) tree->InvalidateItem(FParts.State().Marks.DropTarget, true);
    }
    if (HandleAllocated()) Update();
}

bool TClTreeView::DragScroll(TObject* Source, int32_t, int32_t Y) {
    // The zone here is half a line: with lines of 20 in a height of 200, Y below 10 scrolls up and
    // Y above 190 scrolls down.
    int32_t half = FOwner->GetLineHeight() / 2;
    int32_t delta = 0;
    if (Y < half && FParts.State().Rows.TopIndex > 0)
        delta = -1;
    else if (Y > GetClientHeight() - half && FParts.State().Rows.BottomIndex <= FOwner->GetTotalVisCount())
        delta = 1;
    // On false the image was not touched, so only a true result obliges the caller to show it
    // again.
    if (delta == 0) return false;
    // The image stays hidden: the caller shows it again once the rows have moved.
    if (auto* object = dynamic_cast<TDragObject*>(Source)) object->HideDragImage();
    SetVPosition(FParts.State().Rows.TopIndex + delta);
    return true;
}

void TClTreeView::OnScrollTimer(TObject*) {
    if (!FScrollTimer) return;
    // Each tick is a single shot: the timer is set again at the end only if a row was scrolled.
    // Otherwise it stays off until DoDragOver arms it.
    FScrollTimer->SetEnabled(false);
    // A setting of zero or less becomes 1 ms, as a zero interval would stop the timer.
    FScrollTimer->SetInterval(uint32_t(std::max(FOwner->GetOptions().Drag.DragScrollInterval, 1)));
    int32_t count = FParts.State().Rows.Visible.GetCount();
    if (count == 0) return;
    // The pointer may be resting, with no move message to bring its position, so it is read
    // directly.
    TPoint p = ScreenToClient(Controls::Mouse.GetCursorPos());
    int32_t delta = 0;
    if (FParts.State().Rows.TopIndex > 0 && p.Y <= GetItemRect(0).Height())
        delta = -1;
    else if (FParts.State().Rows.BottomIndex <= FOwner->GetTotalVisCount() &&
             p.Y >= GetClientHeight() - GetItemRect(count - 1).Height())
        delta = 1;
    else
        return;
    {
        THiddenDragImage hidden(FParts.State().Drag.Object);
        SetVPosition(FParts.State().Rows.TopIndex + delta);
    }
    // Tested again because code run by the scroll may have freed the timer.
    if (FScrollTimer) FScrollTimer->SetEnabled(true);
}

void TClTreeView::OnDragExpandTimer(TObject*) {
    if (FExpandTimer) FExpandTimer->SetEnabled(false);
    TClTreeItem* target = FParts.State().Marks.DropTarget;
    // The mark may have been cleared, or the item expanded some other way, since the timer was
    // armed.
    if (!target || target->IsExpanded()) return;
    THiddenDragImage hidden(FParts.State().Drag.Object);
    target->Expand(false);
    if (HandleAllocated()) Update();
}

// ----- The view: drags of other programs -------------------------------------------------------------

void TClTreeView::OnDropTargetDrag(TObject*, TDragState State, TOleDragObject* Source, TShiftState Shift,
                                   int X, int Y, TDragType& DragType) {
    // The event comes first: the DragType it leaves becomes CanDrop in the next call.
    FOwner->TriggerOleTargetDragEvent(State, Source, Shift, X, Y, DragType);
    DoDragOver(Source, X, Y, DragType != dtNone);
    // DoDragOver has run for the leave as well and may have armed a timer or marked a row, so this
    // cleanup has to follow it.
    if (State == dsDragLeave) {
        // Gone through an edge of the view, the drag scrolls no more: the scroll timer would read a
        // pointer above or below the rows and go on scrolling.
        StopDragTimers(false);
        SetDropTarget(nullptr, FParts.State().Marks.DropAccepted);
        if (HandleAllocated()) Update();
    }
}

void TClTreeView::OnDropTargetDrop(TObject*, TOleDragObject* Source, TShiftState Shift, int X, int Y,
                                   TDragType& DragType) {
    // Timers and mark are gone before the drop event, so no scroll or expansion of this drag can
    // start while the handler works on the items.
    StopDragTimers(true);
    SetDropTarget(nullptr, FParts.State().Marks.DropAccepted);
    if (HandleAllocated()) Update();
    FOwner->TriggerOleTargetDropEvent(Source, Shift, X, Y, DragType);
}

void TClTreeView::StopDragTimers(bool Free) {
    // Freed in both cases; the next drag near an edge makes a new one, with the first wait of a
    // second again.
    FScrollTimer.reset();
    if (Free)
        FExpandTimer.reset();
    else if (FExpandTimer)
        FExpandTimer->SetEnabled(false);
}

void TClTreeView::DragLeft() {
    // Both fields change in one step. From here on a timer that still fires finds no drag object
    // and leaves the image alone.
    FParts.Mutate("CMDrag", pcNone, [](auto& p) {
        p.State.Mouse.DragOver = false;
        p.State.Drag.Object = nullptr;
    });
}

void TClTreeView::ForgetDragItem(TClTreeItem* Item) {
    const TClViewFrameState& frame = FParts.State().Frame;
    // Looks at each place that can hold the item first, so that an item the frame does not know
    // causes no state change.
    const bool held = frame.StartItem == Item || frame.Item == Item || frame.Span.FirstItem == Item ||
                      frame.Span.LastItem == Item || frame.Items.contains(Item) ||
                      frame.Widths.contains(Item);
    if (!held) return;
    FParts.Mutate("ForgetDragItem", pcNone, [Item](auto& p) {
        TClViewFrameState& frame = p.State.Frame;
        // The tests are separate because one item can fill several of these places at once;
        // erasing an item that is absent does nothing.
        if (frame.StartItem == Item) frame.StartItem = nullptr;
        if (frame.Item == Item) frame.Item = nullptr;
        frame.Items.erase(Item);
        frame.Widths.erase(Item);
        // The next move measures the frame's span anew.
        if (frame.Span.FirstItem == Item || frame.Span.LastItem == Item) frame.Span = TClViewFrameSpan{};
    });
}
