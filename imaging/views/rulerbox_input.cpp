// The ruler box's mouse: pressing grips and the ruler, dragging grips, and the auto-scroll while a grip
// is held beyond either end of the ruler.
#include "imaging/views/rulerbox.h"

namespace {

// The auto-scroll timer of the ruler's window.
constexpr UINT_PTR AutoScrollTimer = 1;

} // namespace

void TRulerBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    StopAutoScroll();
    TRulerBoxMouse press = FParts.State().Mouse;
    press.DraggedGrip = GetClickedGrip(X, Y);
    press.Press = TPoint{X, Y};
    if (press.DraggedGrip >= 0) press.GripStartPixel = GetXGripPos(press.DraggedGrip);
    FParts.Set(KELVOR_PART(State.Mouse), press, "MouseDown", pcNone);
    const TRulerBoxView& view = FParts.State().View;
    if (press.DraggedGrip >= 0) {
        if (Shift.Contains(ssDouble))
            FParts.Fire(FParts.Events().OnRulerGripDblClick, "OnRulerGripDblClick", this, press.DraggedGrip);
        // The handler may have taken the grip away.
        if (FParts.State().Mouse.DraggedGrip >= GetGripsCount())
            FParts.Set(KELVOR_PART(State.Mouse.DraggedGrip), -1, "MouseDown", pcNone);
        return;
    }
    // A ruler without a usable scale has no value under the mouse.
    if (ScaleUsable())
        FParts.Fire(FParts.Events().OnRulerClick, "OnRulerClick", this,
                    Along(X, Y) / view.DotPerUnit + view.ViewPos);
}

void TRulerBox::MouseMove(TShiftState Shift, int X, int Y) {
    TCustomControl::MouseMove(Shift, X, Y);
    const TRulerBoxMouse& mouse = FParts.State().Mouse;
    const int32_t grip = mouse.DraggedGrip;
    if (!GetMouseCapture() || grip < 0 || grip >= GetGripsCount() || !ScaleUsable()) return;
    const int32_t c = Along(X, Y), c0 = Along(mouse.Press.X, mouse.Press.Y), e = Extent();
    const bool horizontal = FParts.Options().RulerDir == rdHorizontal;
    const bool past = horizontal ? c > e : c >= e;
    if (c < 0 || past) {
        // Held beyond an end: one step now, then one each tick of the timer while it stays there.
        const int32_t dir = c < 0 ? -1 : 1;
        ScrollStep(dir);
        StartAutoScroll(dir);
        return;
    }
    StopAutoScroll();
    const TRulerBoxView& view = FParts.State().View;
    SetGripsPos(grip, (c + mouse.GripStartPixel - c0) / view.DotPerUnit + view.ViewPos);
    PaintNow();
}

void TRulerBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseUp(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    StopAutoScroll();
    const TRulerBoxMouse& mouse = FParts.State().Mouse;
    const int32_t grip = mouse.DraggedGrip;
    if (grip >= 0 && grip < GetGripsCount() && X == mouse.Press.X && Y == mouse.Press.Y)
        FParts.Fire(FParts.Events().OnRulerGripClick, "OnRulerGripClick", this, grip);
}

void TRulerBox::ScrollStep(int32_t Dir) {
    const TRulerBoxMouse& mouse = FParts.State().Mouse;
    const int32_t grip = mouse.DraggedGrip;
    if (grip < 0 || grip >= GetGripsCount() || !ScaleUsable()) return;
    const TRulerBoxView& view = FParts.State().View;
    const double unit = 1 / view.DotPerUnit;
    const int32_t s = mouse.GripStartPixel, c0 = Along(mouse.Press.X, mouse.Press.Y);
    // The grip stays at the end it is held beyond while the ruler moves under it by one pixel.
    const double pos = Dir < 0 ? (s - c0) / view.DotPerUnit + view.ViewPos - unit
                               : (Extent() + s - c0 - 1) / view.DotPerUnit + view.ViewPos + unit;
    FParts.Set(KELVOR_PART(State.Grips[size_t(grip)].Pos), pos, "ScrollStep", pcNone);
    AdjustGripLimits(grip);
    FParts.Set(KELVOR_PART(State.View.ViewPos), view.ViewPos + (Dir < 0 ? -unit : unit), "ScrollStep",
               pcNone);
    AdjustViewLimits();
    FParts.Changed("ScrollStep");
    PaintNow();
    if (grip < GetGripsCount()) RaisePosChange(grip);
}

void TRulerBox::StartAutoScroll(int32_t Dir) {
    if (!FParts.Set(KELVOR_PART(State.Mouse.ScrollDir), Dir, "StartAutoScroll", pcNone)) return;
    Windows::SetTimer(GetHandle(), AutoScrollTimer, AutoScrollInterval, nullptr);
}

void TRulerBox::StopAutoScroll() {
    if (!FParts.Set(KELVOR_PART(State.Mouse.ScrollDir), 0, "StopAutoScroll", pcNone)) return;
    if (HandleAllocated()) Windows::KillTimer(GetHandle(), AutoScrollTimer);
}

void TRulerBox::WMTimer(TMessage& Message) {
    if (Message.WParam != AutoScrollTimer) {
        InheritedMessage(Message);
        return;
    }
    // The window system cannot be asked for the button inside a handler: the timer scrolls while the
    // grip stays held (the capture and the button's state from the last input) beyond the end it
    // started beyond, and stops otherwise.
    const int32_t dir = FParts.State().Mouse.ScrollDir;
    TPoint p;
    Windows::GetCursorPos(p);
    p = ScreenToClient(p);
    const int32_t c = Along(p.X, p.Y);
    const bool held = GetMouseCapture() && Windows::GetKeyState(VK_LBUTTON) < 0;
    const bool beyond = dir < 0 ? c < 0 : c >= Extent();
    if (!held || !beyond) {
        StopAutoScroll();
        return;
    }
    ScrollStep(dir);
}
