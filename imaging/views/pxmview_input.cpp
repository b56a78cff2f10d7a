// The thumbnail view: mouse, keyboard and focus, and playing the images on the frame timer.
#include "imaging/views/pxmview.h"

#include "platform/rtl/scopeguard.h"

#include <algorithm>

namespace {

// The frame timer's identifier.
constexpr UINT_PTR FrameTimer = 1;

} // namespace

// ---------------------------------------------------------------------------------------------------
// Mouse

void TPxImageMView::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TPxView::MouseDown(Button, Shift, X, Y);
    // The press that belongs to a double click neither selects nor starts a drag.
    if (FParts.Set(KELVOR_PART(State.Selection.DoubleClick), false, "MouseDown", pcNone)) return;
    if (CanFocus()) SetFocus();
    // The scroll offset is stored next to the press point, so a scroll drag is worked out from
    // where it began and does not build up from move to move.
    const TPoint viewAtPress{FParts.State().ViewX, FParts.State().ViewY};
    const int32_t pressed = ImageAtPos(X, Y);
    // PointerImage starts equal to PressImage, so MouseMove leaves the selection alone until the
    // pointer reaches a different image. Dragged starts false, which lets MouseUp treat the
    // release as a plain click.
    FParts.Mutate("MouseDown", pcNone, [&](auto& p) {
        TPxMViewSelection& s = p.State.Selection;
        s.Press = TPoint{X, Y};
        s.ViewAtPress = viewAtPress;
        s.PressImage = pressed;
        s.PointerImage = s.PressImage;
        s.Dragged = false;
    });
}

void TPxImageMView::MouseMove(TShiftState Shift, int X, int Y) {
    TPxView::MouseMove(Shift, X, Y);
    // Moves without a mouse capture are ignored, so hovering neither selects nor scrolls.
    if (!GetMouseCapture()) return;
    const TPxMViewSelection& s = FParts.State().Selection;
    if (FParts.Options().MouseInteract.Contains(mmiSelect) && FParts.Options().EnableMultiSelect) {
        const int32_t at = ImageAtPos(X, Y);
        // The range is rebuilt only when the image under the pointer changes, not on every move.
        if (at != s.PointerImage) {
            FParts.Set(KELVOR_PART(State.Selection.PointerImage), at, "MouseMove", pcNone);
            // A drag selects the range from the pressed image to the pointer, replacing the selection.
            const auto keep = FParts.Hold(KELVOR_PART(State.Selection.KeepSelected), true, "MouseMove");
            {
                // Multi-selection is held off only for this inner block, so that the old selection
                // is dropped and the pressed image becomes the sole one before SelectAtPos extends
                // from it. KeepSelected stays held until after that call.
                const auto single =
                    FParts.Hold(KELVOR_PART(State.Selection.MultiSelecting), false, "MouseMove");
                DeselectNU();
                // A negative PressImage is raised to 0, so the range then starts at the first
                // image.
                SetSelectedItemNU(std::max(s.PressImage, 0));
            }
            // Shift is passed whatever keys are really down, because the drag has to act like a
            // shift-click at the pointer.
            SelectAtPos(X, Y, TShiftState{ssShift});
            // Stays set even if the pointer returns to the pressed image, so MouseUp does not
            // replace the range with a single selection.
            FParts.Set(KELVOR_PART(State.Selection.Dragged), true, "MouseMove", pcNone);
        }
    }
    // The content follows the pointer: with a view offset of 40 at the press, a press at X 100 and
    // the pointer now at 70, the new offset is 40 + 100 - 70 = 70.
    if (FParts.Options().MouseInteract.Contains(mmiScroll))
        SetViewXY(s.ViewAtPress.X + s.Press.X - X, s.ViewAtPress.Y + s.Press.Y - Y);
}

// A click selects on release, not on press, since only then is it known whether the mouse was
// dragged. While playing, the release changes nothing here.
void TPxImageMView::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TPxView::MouseUp(Button, Shift, X, Y);
    if (FParts.State().Playing || Button != mbLeft) return;
    const TPxMViewSelection& s = FParts.State().Selection;
    if (!s.Dragged && FParts.Options().MouseInteract.Contains(mmiSelect)) SelectAtPos(X, Y, Shift);
    if (FParts.Options().MouseInteract.Contains(mmiScroll))
        SetViewXY(s.ViewAtPress.X + s.Press.X - X, s.ViewAtPress.Y + s.Press.Y - Y);
}

void TPxImageMView::WMLButtonDblClk(TWMMouse& Message) {
    // Must be set before the inherited handling, which leads to the MouseDown that tests and
    // clears this flag.
    FParts.Set(KELVOR_PART(State.Selection.DoubleClick), true, "WMLButtonDblClk", pcNone);
    InheritedMessage(Message.Message);
}

void TPxImageMView::WMSetFocus(TMessage& Message) {
    InheritedMessage(Message);
    // The selection frame is wider while the view has the focus.
    Invalidate();
}

void TPxImageMView::WMKillFocus(TMessage& Message) {
    InheritedMessage(Message);
    Invalidate();
}

// ---------------------------------------------------------------------------------------------------
// Keyboard

void TPxImageMView::CMWantSpecialKey(TMessage& Message) {
    InheritedMessage(Message);
    // The virtual key codes from VK_PRIOR to VK_DOWN are contiguous and are exactly the eight keys
    // KeyDown handles. A result of 1 claims them for this view instead of dialog navigation.
    if (Message.WParam >= VK_PRIOR && Message.WParam <= VK_DOWN) Message.Result = 1;
}

void TPxImageMView::KeyDown(uint16_t& Key, TShiftState Shift) {
    // Key is passed by reference, so the switch below sees any change made here; a key set to 0
    // falls to the default case and moves nothing.
    TPxView::KeyDown(Key, Shift);
    if (FParts.State().Playing || !FParts.Options().KeyInteract.Contains(mkiMoveSelected)) return;
    const TPxMViewSelection& s = FParts.State().Selection;
    const bool extend =
        FParts.Options().EnableMultiSelect && (Shift.Contains(ssCtrl) || Shift.Contains(ssShift));
    // Both flags are held until the method returns, and the "or" keeps a mode that was already on
    // from being switched off by a key without Ctrl or Shift.
    const auto multi =
        FParts.Hold(KELVOR_PART(State.Selection.MultiSelecting), extend || s.MultiSelecting, "KeyDown");
    const auto keep =
        FParts.Hold(KELVOR_PART(State.Selection.KeepSelected), extend || s.KeepSelected, "KeyDown");
    TPxSeek step;
    switch (Key) {
    case VK_PRIOR:
        step = iskPagUp;
        break;
    case VK_NEXT:
        step = iskPagDown;
        break;
    case VK_END:
        step = iskLast;
        break;
    case VK_HOME:
        step = iskFirst;
        break;
    case VK_LEFT:
        step = iskLeft;
        break;
    case VK_UP:
        step = iskUp;
        break;
    case VK_RIGHT:
        step = iskRight;
        break;
    case VK_DOWN:
        step = iskDown;
        break;
    default:
        return;
    }
    SelectSeek(step);
    Update();
}

// ---------------------------------------------------------------------------------------------------
// Playing

void TPxImageMView::KillFrameTimer() {
    // The flag is cleared even when there is no window, so it never claims a timer that is gone.
    if (FParts.State().Activity.FrameTimer && HandleAllocated()) Windows::KillTimer(GetHandle(), FrameTimer);
    FParts.Set(KELVOR_PART(State.Activity.FrameTimer), false, "KillFrameTimer", pcNone);
}

void TPxImageMView::SetPlaying(bool Value) {
    if (Value == FParts.State().Playing) return;
    FParts.Mutate("SetPlaying", pcNone, [&](auto& parts) {
        if (Value) {
            // Mode and selection are saved before DeselectNU and PlayFrame run, as PlayFrame
            // switches the view to mdSingle.
            parts.State.SavedDisplayMode = parts.Options.DisplayMode;
            parts.State.SavedSelectedItem = parts.State.SelectedItem;
            DeselectNU();
            // Has to precede PlayFrame, which returns early unless Playing is set.
            parts.State.Playing = true;
            PlayFrame();
        } else {
            // Cleared before the mode and selection are restored, so a PlayFrame reached from
            // those steps sets no new timer.
            parts.State.Playing = false;
            KillFrameTimer();
            SetDisplayMode(parts.State.SavedDisplayMode);
            SetSelectedItem(parts.State.SavedSelectedItem);
        }
    });
}

// Shows one frame, moves VisibleFrame on and sets the timer whose tick calls this method again.
// The timer is killed at each start, so every frame gets its own delay.
void TPxImageMView::PlayFrame() {
    if (FParts.State().Activity.PlayingFrame || FParts.State().Activity.Destroying) return;
    // Guards against re-entry, since the immediate repaint and the change events below run other
    // code before this call ends.
    const auto running = FParts.Hold(KELVOR_PART(State.Activity.PlayingFrame), true, "PlayFrame");
    KillFrameTimer();
    if (!FParts.State().Playing) return;
    if (FParts.Options().DisplayMode != mdSingle) {
        FParts.Set(KELVOR_PART(Options.DisplayMode), mdSingle, "PlayFrame", pcNone);
        Update();
    }
    // With 5 images a VisibleFrame of 7 becomes 4; with none it becomes -1, which the next test
    // catches.
    FParts.Set(KELVOR_PART(State.VisibleFrame), std::min(FParts.State().VisibleFrame, GetImageCount() - 1),
               "PlayFrame", pcNone);
    if (FParts.State().VisibleFrame < 0) {
        // Nothing to play: no frame, no timer; images inserted later can be played again.
        FParts.Set(KELVOR_PART(State.VisibleFrame), 0, "PlayFrame", pcNone);
        return;
    }
    // Kept because VisibleFrame advances before the delay is read: if frame 1 of 3 is shown,
    // VisibleFrame becomes 2 but the delay still comes from image 1.
    const int32_t shown = FParts.State().VisibleFrame;
    FPicturesStale = true;
    if (HandleAllocated()) {
        // The frame is shown now: the window repaints at once, and the loop need not come round first.
        Invalidate();
        Windows::UpdateWindow(GetHandle());
    }
    // Wraps to 0 before the loop test, so playing starts from the first frame again whether it
    // loops now or is restarted later.
    if (FParts.State().VisibleFrame >= GetImageCount() - 1) {
        FParts.Set(KELVOR_PART(State.VisibleFrame), 0, "PlayFrame", pcNone);
        CallBitmapChangeEvents();
        if (!FParts.State().PlayLoop) {
            // The last frame ends playing, leaving the single view and no selection.
            FParts.Set(KELVOR_PART(State.Playing), false, "PlayFrame", pcNone);
            return;
        }
    } else {
        FParts.Set(KELVOR_PART(State.VisibleFrame), FParts.State().VisibleFrame + 1, "PlayFrame", pcNone);
    }
    if (HandleAllocated()) {
        const TPxImageInfo* info = GetImageInfo(shown);
        // Delays are in milliseconds with a floor of 10: 0 or missing image info gives 10, while
        // 250 stays 250.
        const int32_t delay = std::max(info != nullptr ? info->DelayTime : 0, 10);
        // With no callback given, the tick arrives as a timer message and is handled in WMTimer.
        Windows::SetTimer(GetHandle(), FrameTimer, UINT(delay), nullptr);
        FParts.Set(KELVOR_PART(State.Activity.FrameTimer), true, "PlayFrame", pcNone);
    }
}

void TPxImageMView::WMTimer(TMessage& Message) {
    if (Message.WParam == FrameTimer)
        PlayFrame();
    else
        InheritedMessage(Message);
}

void TPxImageMView::SetVisibleFrame(int32_t Value) {
    // An index outside the images is ignored, not clamped, and with no images every value is
    // refused.
    if (Value == FParts.State().VisibleFrame || Value < 0 || Value >= GetImageCount()) return;
    FParts.Mutate("SetVisibleFrame", pcNone, [&](auto& parts) {
        // A transition needs a window; without one, or with no effect chosen, the frame simply
        // switches.
        if (parts.Options.TransitionEffect == pxttNone || !HandleAllocated()) {
            parts.State.VisibleFrame = Value;
            Update();
            return;
        }
        FTransition->SetTransition(parts.Options.TransitionEffect);
        FTransition->SetDuration(parts.Options.TransitionDuration);
        FTransition->SetSizes(parts.Options.Store.ThumbWidth, parts.Options.Store.ThumbHeight);
        // The order matters: the source shot is painted while VisibleFrame is still the old frame,
        // and the target shot only after it has changed, giving the transition its two ends.
        PaintTo(FTransition->GetSourceShot()->GetCanvas());
        parts.State.VisibleFrame = Value;
        FPicturesStale = true;
        PaintTo(FTransition->GetTargetShot()->GetCanvas());
        FTransition->Run(true);
    });
}

bool TPxImageMView::GetTransitionRunning() const {
    return FTransition->GetRunning();
}
