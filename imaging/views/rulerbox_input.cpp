// The ruler box's mouse: pressing grips and the ruler, dragging grips, and the auto-scroll while a grip
// is held beyond either end of the ruler.
#include "imaging/views/rulerbox.h"

#include "platform/gui/paintcheck.h"

namespace {

// The auto-scroll timer of the ruler's window.
constexpr UINT_PTR AutoScrollTimer = 1;

} // namespace

void TRulerBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    StopAutoScroll();
    Paintcheck::Changing(this, "MouseDown");
    FMouse.DraggedGrip = GetClickedGrip(X, Y);
    FMouse.Press = TPoint{X, Y};
    if (FMouse.DraggedGrip >= 0) {
        const int32_t grip = FMouse.DraggedGrip;
        FMouse.GripStartPixel = GetXGripPos(grip);
        if (Shift.Contains(ssDouble) && FOnRulerGripDblClick) FOnRulerGripDblClick(this, grip);
        // The handler may have taken the grip away.
        if (FMouse.DraggedGrip >= GetGripsCount()) FMouse.DraggedGrip = -1;
        return;
    }
    // A ruler without a usable scale has no value under the mouse.
    if (ScaleUsable() && FOnRulerClick) FOnRulerClick(this, Along(X, Y) / FView.DotPerUnit + FView.ViewPos);
}

void TRulerBox::MouseMove(TShiftState Shift, int X, int Y) {
    TCustomControl::MouseMove(Shift, X, Y);
    const int32_t grip = FMouse.DraggedGrip;
    if (!GetMouseCapture() || grip < 0 || grip >= GetGripsCount() || !ScaleUsable()) return;
    const int32_t c = Along(X, Y), c0 = Along(FMouse.Press.X, FMouse.Press.Y), e = Extent();
    const bool horizontal = FOptions.RulerDir == rdHorizontal;
    const bool past = horizontal ? c > e : c >= e;
    if (c < 0 || past) {
        // Held beyond an end: one step now, then one each tick of the timer while it stays there.
        const int32_t dir = c < 0 ? -1 : 1;
        ScrollStep(dir);
        StartAutoScroll(dir);
        return;
    }
    StopAutoScroll();
    SetGripsPos(grip, (c + FMouse.GripStartPixel - c0) / FView.DotPerUnit + FView.ViewPos);
    PaintNow();
}

void TRulerBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseUp(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    StopAutoScroll();
    const int32_t grip = FMouse.DraggedGrip;
    if (grip >= 0 && grip < GetGripsCount() && X == FMouse.Press.X && Y == FMouse.Press.Y) {
        Paintcheck::Changing(this, "OnRulerGripClick");
        if (FOnRulerGripClick) FOnRulerGripClick(this, grip);
    }
}

void TRulerBox::ScrollStep(int32_t Dir) {
    const int32_t grip = FMouse.DraggedGrip;
    if (grip < 0 || grip >= GetGripsCount() || !ScaleUsable()) return;
    Paintcheck::Changing(this, "ScrollStep");
    const double unit = 1 / FView.DotPerUnit;
    const int32_t s = FMouse.GripStartPixel, c0 = Along(FMouse.Press.X, FMouse.Press.Y);
    // The grip stays at the end it is held beyond while the ruler moves under it by one pixel.
    if (Dir < 0)
        FGrips[size_t(grip)].Pos = (s - c0) / FView.DotPerUnit + FView.ViewPos - unit;
    else
        FGrips[size_t(grip)].Pos = (Extent() + s - c0 - 1) / FView.DotPerUnit + FView.ViewPos + unit;
    AdjustGripLimits(grip);
    FView.ViewPos += Dir < 0 ? -unit : unit;
    AdjustViewLimits();
    Changed("ScrollStep");
    PaintNow();
    if (grip < GetGripsCount()) RaisePosChange(grip);
}

void TRulerBox::StartAutoScroll(int32_t Dir) {
    if (FMouse.ScrollDir == Dir) return;
    FMouse.ScrollDir = Dir;
    Windows::SetTimer(GetHandle(), AutoScrollTimer, AutoScrollInterval, nullptr);
}

void TRulerBox::StopAutoScroll() {
    if (FMouse.ScrollDir == 0) return;
    FMouse.ScrollDir = 0;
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
    const int32_t dir = FMouse.ScrollDir;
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
