// Drag and drop inside the program: drag objects, the drag loop on a capture window, CM_DRAG, the drag
// image on the top-level windows' overlays and the cursor feedback. Also the filing parent of controls
// and the hint helpers of the unit.
#include "platform/gui/controls.h"

#include "platform/gui/forms.h"
#include "platform/gui/imglist.h"
#include "platform/rtl/scopeguard.h"

using namespace Controls;

// The drag in progress.
struct TDragRun {
    // dopNone covers the time from the button press until the mouse has moved past the threshold;
    // dopDrag is a drag that targets hear about.
    enum TOperation : uint8_t { dopNone, dopDrag };

    // A drag is in progress exactly while this is not null.
    TDragObject* Object = nullptr;
    // When set, Done deletes Object after its Finished call; an object supplied by an OnStartDrag
    // handler stays with whoever made it.
    bool OwnsObject = false;
    // BeginDrag sets this before Object, so Control without Object means a drag still being
    // prepared.
    TControl* Control = nullptr;
    TPoint StartPos;
    int Threshold = 5;
    TOperation Active = dopNone;

    // One shared run for the whole program, so there can be only one drag at a time.
    static TDragRun& Get() {
        static TDragRun r;
        return r;
    }

    static void Init(TDragObject* Obj, bool Owns, bool Immediate, int Threshold);
    // Ends the run of Obj (when it is the one in progress).
    static void Forget(TDragObject* Obj);
    static void DragTo(const TPoint& Pos);
    // DragTo at the cursor's position now.
    static void DragToCursor();
    static void Done(bool Drop);
    // Sends CM_DRAG with Msg to the drag's current target.
    static LRESULT SendToTarget(TDragObject* Obj, TDragMessage Msg);
    static bool DoDragOver(TDragMessage Msg);
    static TControl* FindTarget(const TPoint& Pos);
    static void MoveImage(const TPoint& Pos, TControl* Target);
    static void EndImage();
};

namespace {

// The drag image is drawn on the overlay of the top-level window it is over.
void EnsureImageHooks() {
    // The static initializer runs once, at the first drag that has an image. DCX_WINDOW makes the
    // DC cover the frame too, which matches the window-rectangle offsets used in MoveImage.
    static const bool done = [] {
        Imglist::SetDragTargetHooks(
            [](HWND Wnd) {
                return Windows::GetDCEx(Wnd, nullptr, DCX_WINDOW | DCX_CACHE | DCX_LOCKWINDOWUPDATE);
            },
            [](HWND Wnd, HDC DC) { Windows::ReleaseDC(Wnd, DC); });
        return true;
    }();
    (void)done;
}

HWND TopLevelAt(const TPoint& Pos) {
    HWND w = Windows::WindowFromPoint(Pos);
    // The climb stops at the first window without WS_CHILD. GetParent returns the owner for an
    // owned popup, so testing the parent alone would climb past the popup to its owner.
    while (w != nullptr && Windows::GetParent(w) != nullptr &&
           (Windows::GetWindowLong(w, GWL_STYLE) & WS_CHILD) != 0)
        w = Windows::GetParent(w);
    return w;
}

} // namespace

// Expects Control to be set by BeginDrag already. The object's state is reset because a handler
// may hand in the same object for several drags.
void TDragRun::Init(TDragObject* Obj, bool Owns, bool Immediate, int AThreshold) {
    TDragRun& r = Get();
    r.Object = Obj;
    r.OwnsObject = Owns;
    Obj->FDragTarget = nullptr;
    Obj->FCancelling = false;
    Obj->FDropped = false;
    Windows::GetCursorPos(r.StartPos);
    Obj->FDragPos = r.StartPos;
    r.Threshold = AThreshold;
    r.Active = dopNone;
    Obj->Capture();
    if (Immediate) {
        // Going active first makes DragTo skip the threshold test, so the target and cursor
        // respond before the mouse has moved.
        r.Active = dopDrag;
        DragTo(r.StartPos);
    }
}

void TDragRun::Forget(TDragObject* Obj) {
    TDragRun& r = Get();
    // Deleting some other drag object must not end the current run.
    if (r.Object != Obj) return;
    r.Object = nullptr;
    r.Control = nullptr;
    r.Active = dopNone;
}

// Asks the control whose window is under Pos, which answers with itself or a child as a pointer in
// the message result. Null when no control of this program owns that window.
TControl* TDragRun::FindTarget(const TPoint& Pos) {
    TWinControl* w = FindControl(Windows::WindowFromPoint(Pos));
    if (w == nullptr) return nullptr;
    TDragRec rec;
    rec.Pos = Pos;
    rec.Source = Get().Object;
    return reinterpret_cast<TControl*>(w->Perform(CM_DRAG, dmFindTarget, reinterpret_cast<LPARAM>(&rec)));
}

// FDragTarget must not be null; callers check it. Pos travels in screen coordinates and DoDragMsg
// converts it for the target.
LRESULT TDragRun::SendToTarget(TDragObject* Obj, TDragMessage Msg) {
    TDragRec rec;
    rec.Pos = Obj->FDragPos;
    rec.Source = Obj;
    rec.Target = Obj->FDragTarget;
    return Obj->FDragTarget->Perform(CM_DRAG, Msg, reinterpret_cast<LPARAM>(&rec));
}

bool TDragRun::DoDragOver(TDragMessage Msg) {
    TDragObject* obj = Get().Object;
    // Without a target nothing is sent, and the position counts as not accepting.
    if (obj == nullptr || obj->FDragTarget == nullptr) return false;
    return SendToTarget(obj, Msg) != 0;
}

void TDragRun::MoveImage(const TPoint& Pos, TControl* Target) {
    TDragObject* obj = Get().Object;
    TDragImageList* images = obj->GetDragImages();
    if (images == nullptr) return;
    EnsureImageHooks();
    HWND top = TopLevelAt(Pos);
    // The old window's lock is given up before another is taken, and also when the cursor is over
    // no window at all.
    if (top != obj->FImageLock && obj->FImageLock != nullptr) images->DragUnlock();
    if (top == nullptr) {
        obj->FImageLock = nullptr;
        return;
    }
    TRect wr;
    Windows::GetWindowRect(top, wr);
    if (top != obj->FImageLock) {
        // The image moves to the overlay of the window it is over now.
        obj->FImageLock = top;
        // The first window starts the image drag and later ones only move its lock. Positions
        // count from the window's outer corner: with the window at (200, 100) and the cursor at
        // (250, 130), the image goes to (50, 30).
        if (!images->GetDragging())
            images->BeginDrag(top, Pos.X - wr.Left, Pos.Y - wr.Top);
        else
            images->DragLock(top, Pos.X - wr.Left, Pos.Y - wr.Top);
        obj->FImageShown = true;
    }
    images->DragMove(Pos.X - wr.Left, Pos.Y - wr.Top);
    // Over controls that do not show drag images (csDisplayDragImage) the image hides.
    bool show = Target == nullptr || Target->GetControlStyle().Contains(csDisplayDragImage);
    if (show)
        obj->ShowDragImage();
    else
        obj->HideDragImage();
}

void TDragRun::EndImage() {
    TDragObject* obj = Get().Object;
    if (obj == nullptr) return;
    TDragImageList* images = obj->GetDragImages();
    if (images != nullptr && images->GetDragging()) {
        images->HideDragImage();
        images->DragUnlock();
        images->EndDrag();
    }
    obj->FImageLock = nullptr;
    obj->FImageShown = false;
}

void TDragRun::DragTo(const TPoint& Pos) {
    TDragRun& r = Get();
    TDragObject* obj = r.Object;
    if (obj == nullptr) return;
    // Both distances must stay below the threshold for the drag to keep waiting. With threshold 5
    // and a start at (100, 100), (104, 96) still waits and (105, 100) starts the drag. Once
    // active, moving back does not undo it.
    if (r.Active == dopNone && std::abs(r.StartPos.X - Pos.X) < r.Threshold &&
        std::abs(r.StartPos.Y - Pos.Y) < r.Threshold)
        return;
    r.Active = dopDrag;
    TControl* target = FindTarget(Pos);
    if (target != obj->FDragTarget) {
        // The old target hears of the leave with the previous position, since FDragPos is updated
        // only afterwards.
        DoDragOver(dmDragLeave);
        // A handler may have ended the drag, and Done may have deleted obj. Only the pointer is
        // compared here; obj must not be touched unless it is still the current one. The same
        // holds after each message below.
        if (r.Object != obj) return;
        obj->FDragTarget = target;
        obj->FDragHandle = nullptr;
        if (auto* w = dynamic_cast<TWinControl*>(target))
            obj->FDragHandle = w->GetHandle();
        else if (target != nullptr && target->GetParent() != nullptr)
            obj->FDragHandle = target->GetParent()->GetHandle();
        obj->FDragPos = Pos;
        DoDragOver(dmDragEnter);
        if (r.Object != obj) return;
    }
    obj->FDragPos = Pos;
    if (obj->FDragTarget != nullptr) obj->FDragTargetPos = obj->FDragTarget->ScreenToClient(Pos);
    // A new target gets this move right after its enter, and it is the answer to the move that
    // picks the cursor.
    bool accepted = DoDragOver(dmDragMove);
    if (r.Object != obj) return;
    TCursor cursor = obj->GetDragCursor(accepted, Pos.X, Pos.Y);
    if (Forms::Screen != nullptr) Windows::SetCursor(Forms::Screen->GetCursors(cursor));
    MoveImage(Pos, obj->FDragTarget);
}

void TDragRun::DragToCursor() {
    TPoint p;
    Windows::GetCursorPos(p);
    DragTo(p);
}

void TDragRun::Done(bool Drop) {
    TDragRun& r = Get();
    TDragObject* obj = r.Object;
    // FCancelling stops re-entry: losing the capture or a handler that cancels would otherwise
    // finish the same drag twice.
    if (obj == nullptr || obj->FCancelling) return;
    // Copied now because a Finished handler may begin a new drag, which overwrites OwnsObject.
    bool owns = r.OwnsObject;
    obj->FCancelling = true;
    obj->FDropped = Drop;
    bool accepted = false;
    TControl* target = obj->FDragTarget;
    // Client coordinates of the target when there is one, otherwise the screen position.
    TPoint targetPos = target != nullptr ? obj->FDragTargetPos : obj->FDragPos;
    // Runs however Done is left, exceptions included. Target and Accepted are references, so
    // Finished sees their final values. Forget comes first, so the end-drag handler finds no drag
    // in progress and may start another; the object is deleted last.
    struct TFinish {
        TDragObject* Obj;
        bool Owns;
        TControl*& Target;
        TPoint& Pos;
        bool& Accepted;
        ~TFinish() {
            Forget(Obj);
            Obj->FDragTarget = nullptr;
            Obj->FCancelling = false;
            Reported(nullptr, [this] { Obj->Finished(Accepted ? Target : nullptr, Pos.X, Pos.Y, Accepted); });
            if (Owns) delete Obj;
        }
    } finish{obj, owns, target, targetPos, accepted};
    obj->ReleaseCapture();
    EndImage();
    // The target is told the drag leaves it; it takes the drop only when it accepts then.
    accepted = r.Active != dopNone && DoDragOver(dmDragLeave) && Drop;
    // Read again because the target may have gone during the leave, in which case DragControlGone
    // has cleared it.
    target = obj->FDragTarget;
    r.Active = dopNone;
    if (target != nullptr) SendToTarget(obj, accepted ? dmDragDrop : dmDragCancel);
    if (Forms::Screen != nullptr) Windows::SetCursor(Forms::Screen->GetCursors(crDefault));
}

// ---------------------------------------------------------------------------------------------------
// Drag objects.

TDragObject::~TDragObject() {
    // Keeps the run from pointing at a deleted object when it is destroyed in the middle of a
    // drag.
    TDragRun::Forget(this);
    ReleaseCapture();
}

// Copies only the target and positions. The capture window and image lock stay with the object
// that took them, so two objects never free the same window.
void TDragObject::Assign(TDragObject* Source) {
    if (Source == nullptr) return;
    FDragTarget = Source->FDragTarget;
    FDragHandle = Source->FDragHandle;
    FDragPos = Source->FDragPos;
    FDragTargetPos = Source->FDragTargetPos;
}

void TDragObject::HideDragImage() {
    if (TDragImageList* images = GetDragImages()) images->HideDragImage();
}

void TDragObject::ShowDragImage() {
    if (TDragImageList* images = GetDragImages()) images->ShowDragImage();
}

TCursor TDragObject::GetDragCursor(bool Accepted, int, int) {
    return Accepted ? crDrag : crNoDrop;
}

HWND TDragObject::Capture() {
    // The window is made on the first call and kept until ReleaseCapture; its messages go to this
    // object's WndProc.
    if (FCaptureHandle == nullptr) FCaptureHandle = Forms::AllocateHWnd([this](TMessage& M) { WndProc(M); });
    Windows::SetCapture(FCaptureHandle);
    return FCaptureHandle;
}

void TDragObject::ReleaseCapture() {
    HWND h = FCaptureHandle;
    if (h == nullptr) return;
    // Cleared before the calls below, so a nested call returns at once and the window is freed
    // only once. The mouse is released only if this window still holds it.
    FCaptureHandle = nullptr;
    if (Windows::GetCapture() == h) Windows::ReleaseCapture();
    Forms::DeallocateHWnd(h);
}

void TDragObject::WndProc(TMessage& Msg) {
    switch (Msg.Msg) {
    case WM_MOUSEMOVE:
        // Reads the cursor itself because the coordinates in the message are relative to the
        // capture window.
        TDragRun::DragToCursor();
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        TDragRun::Done(true);
        break;
    case WM_KEYDOWN:
    case CN_KEYDOWN:
        if (Msg.WParam == VK_ESCAPE) {
            TDragRun::Done(false);
            Msg.Result = 1;
        } else if (Msg.WParam == VK_CONTROL || Msg.WParam == VK_SHIFT) {
            // The target may answer differently with a modifier held: ask again.
            TDragRun::DragToCursor();
        }
        break;
    case WM_KEYUP:
    case CN_KEYUP:
        if (Msg.WParam == VK_CONTROL || Msg.WParam == VK_SHIFT) TDragRun::DragToCursor();
        break;
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
        // Someone else took the mouse: the drag ends without a drop.
        TDragRun::Done(false);
        break;
    default:
        Msg.Result = Windows::DefWindowProc(FCaptureHandle, Msg.Msg, Msg.WParam, Msg.LParam);
        break;
    }
}

void TBaseDragControlObject::Assign(TDragObject* Source) {
    TDragObject::Assign(Source);
    if (auto* s = dynamic_cast<TBaseDragControlObject*>(Source)) FControl = s->FControl;
}

// A refused or cancelled drag calls DragCanceled first and then EndDrag with a null target.
// FControl is null when the dragged control went away during the drag, and then neither event
// fires.
void TBaseDragControlObject::Finished(TObject* Target, int X, int Y, bool Accepted) {
    if (!Accepted) {
        if (FControl != nullptr) FControl->DragCanceled();
        Target = nullptr;
    }
    EndDrag(Target, X, Y);
}

void TBaseDragControlObject::EndDrag(TObject* Target, int X, int Y) {
    if (FControl != nullptr) FControl->DoEndDrag(Target, X, Y);
}

TCursor TDragControlObject::GetDragCursor(bool Accepted, int, int) {
    if (!Accepted) return crNoDrop;
    return GetControl() != nullptr ? GetControl()->GetDragCursor() : crDrag;
}

TDragImageList* TDragControlObject::GetDragImages() {
    return GetControl() != nullptr ? GetControl()->GetDragImages() : nullptr;
}

// ---------------------------------------------------------------------------------------------------
// TControl: dragging.

void TControl::BeginDrag(bool Immediate, int Threshold) {
    if (dynamic_cast<TCustomForm*>(this) != nullptr) throw EInvalidOperation("Cannot drag a form");
    // A negative threshold asks for the mouse's own setting.
    if (Threshold < 0) Threshold = Controls::Mouse.GetDragThreshold();
    TDragRun& r = TDragRun::Get();
    // A second drag is silently ignored, also while the first is still in its OnStartDrag handler.
    if (r.Object != nullptr || r.Control != nullptr) return;
    r.Control = this;
    TDragObject* obj = nullptr;
    {
        // If the handler throws, Control is cleared; left set, it would block every later
        // BeginDrag.
        TScopeFail noDrag([&r] { r.Control = nullptr; });
        DoStartDrag(obj);
    }
    if (r.Control != this) return; // the handler cancelled or the control went
    // With no object from the handler, a default one is made for this control and deleted by Done.
    bool owns = obj == nullptr;
    if (owns) obj = new TDragControlObject(this);
    TDragRun::Init(obj, owns, Immediate, Threshold);
}

void TControl::BeginAutoDrag() {
    BeginDrag(Controls::Mouse.GetDragImmediate(), Controls::Mouse.GetDragThreshold());
}

void TControl::EndDrag(bool Drop) {
    if (Dragging()) TDragRun::Done(Drop);
}

// True only for the dragged control, and only once the drag object is set, so EndDrag called
// inside OnStartDrag does nothing.
bool TControl::Dragging() const {
    const TDragRun& r = TDragRun::Get();
    return r.Control == this && r.Object != nullptr;
}

// Drops the run's references to a control that is going away. A lost target is just cleared and
// the drag goes on; a lost source ends the drag without a drop.
void TControl::DragControlGone(TControl* Control) {
    TDragRun& r = TDragRun::Get();
    if (r.Object == nullptr) {
        if (r.Control == Control) r.Control = nullptr;
        return;
    }
    if (r.Object->FDragTarget == Control) r.Object->FDragTarget = nullptr;
    if (r.Control == Control) {
        // Detached before Done so that Finished does not raise events on the control that is
        // going.
        if (auto* c = dynamic_cast<TBaseDragControlObject*>(r.Object))
            if (c->GetControl() == Control) c->SetControl(nullptr);
        TDragRun::Done(false);
    }
}

void TControl::DoStartDrag(TDragObject*& DragObject) {
    if (FOnStartDrag) FOnStartDrag(this, DragObject);
}

void TControl::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
    // Without a handler the control refuses the drag; with one, Accept starts as true and the
    // handler has to turn it down.
    Accept = static_cast<bool>(FOnDragOver);
    if (Accept) FOnDragOver(this, Source, X, Y, State, Accept);
}

void TControl::DragDrop(TObject* Source, int X, int Y) {
    if (FOnDragDrop) FOnDragDrop(this, Source, X, Y);
}

void TControl::DoEndDrag(TObject* Target, int X, int Y) {
    if (FOnEndDrag) FOnEndDrag(this, Target, X, Y);
}

void TControl::DoDragMsg(TCMDrag& DragMsg) {
    TDragRec* rec = DragMsg.DragRec();
    // Targets see the dragged control for the layer's drag objects, the drag object otherwise.
    TObject* source = rec->Source;
    if (auto* c = dynamic_cast<TBaseDragControlObject*>(rec->Source)) source = c->GetControl();
    TPoint p = ScreenToClient(rec->Pos);
    switch (DragMsg.DragMessage()) {
    case dmDragEnter:
    case dmDragLeave:
    case dmDragMove: {
        bool accept = true;
        // The cast needs the enter, leave and move values of TDragMessage and TDragState to match.
        DragOver(source, p.X, p.Y, static_cast<TDragState>(DragMsg.DragMessage()), accept);
        DragMsg.Result = accept ? 1 : 0;
        break;
    }
    case dmDragDrop:
        DragDrop(source, p.X, p.Y);
        break;
    default:
        break;
    }
}

void TControl::CMDrag(TCMDrag& Message) {
    TDragRec* rec = Message.DragRec();
    if (rec == nullptr) return;
    switch (Message.DragMessage()) {
    case dmDragEnter:
    case dmDragLeave:
    case dmDragMove:
    case dmDragDrop:
        if (rec->Target != nullptr) rec->Target->DoDragMsg(Message);
        break;
    case dmFindTarget: {
        // A windowed control answers with the child at the position, or with itself when there is
        // none; other controls answer with themselves.
        TControl* found = this;
        if (auto* w = dynamic_cast<TWinControl*>(this)) {
            TControl* c = w->ControlAtPos(ScreenToClient(rec->Pos), false);
            if (c != nullptr) found = c;
        }
        Message.Result = reinterpret_cast<LRESULT>(found);
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------------
// Filing parents.

TComponent* TControl::GetParentComponent() const {
    return FParent;
}

void TControl::SetParentComponent(TComponent* Value) {
    // A parent that is not a windowed control is ignored.
    if (auto* w = dynamic_cast<TWinControl*>(Value)) SetParent(w);
}

void TWinControl::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
    // The child controls first, then (for a root) the components without a parent, as forms file them.
    for (int i = 0; i < GetControlCount(); ++i) {
        TControl* c = GetControls(i);
        // Child controls owned by another component are left out.
        if (c->Owner() == Root) Proc(c);
    }
    TComponent::GetChildren(Proc, Root);
}

// ---------------------------------------------------------------------------------------------------
// The unit's helpers.

TPoint TMouse::GetCursorPos() const {
    TPoint p;
    Windows::GetCursorPos(p);
    return p;
}

void TMouse::SetCursorPos(const TPoint& Value) {
    Windows::SetCursorPos(Value.X, Value.Y);
}

HWND TMouse::GetCapture() const {
    return Windows::GetCapture();
}

int TMouse::GetWheelScrollLines() const {
    // Stays the answer if the query fails.
    UINT lines = 3;
    Windows::SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    return static_cast<int>(lines);
}

namespace Controls {

TDragObject* DragObjectInProgress() {
    return TDragRun::Get().Object;
}

TControl* DragControlInProgress() {
    // Null while OnStartDrag is still running, even though Control is set.
    return TDragRun::Get().Object != nullptr ? TDragRun::Get().Control : nullptr;
}

void CancelDrag() {
    TDragRun::Done(false);
}

// "Save|Saves the file" gives "Save" here and "Saves the file" from GetLongHint. Without a bar
// both return the whole text; only the first bar splits, so the long part of "a|b|c" is "b|c".
AnsiString GetShortHint(const AnsiString& Hint) {
    size_t bar = Hint.find('|');
    return bar == AnsiString::npos ? Hint : Hint.substr(0, bar);
}

AnsiString GetLongHint(const AnsiString& Hint) {
    size_t bar = Hint.find('|');
    return bar == AnsiString::npos ? Hint : Hint.substr(bar + 1);
}

} // namespace Controls
