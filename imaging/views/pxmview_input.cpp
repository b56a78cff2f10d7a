// The thumbnail view: mouse, keyboard and focus, and playing the images on the frame timer.
#include "imaging/views/pxmview.h"

#include "platform/gui/paintcheck.h"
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
    TPxMViewSelection& s = FSelection;
    // The press that belongs to a double click neither selects nor starts a drag.
    if (s.DoubleClick) {
        s.DoubleClick = false;
        return;
    }
    if (CanFocus()) SetFocus();
    s.Press = TPoint{X, Y};
    s.ViewAtPress = TPoint{FView.ViewX, FView.ViewY};
    s.PressImage = ImageAtPos(X, Y);
    s.PointerImage = s.PressImage;
    s.Dragged = false;
}

void TPxImageMView::MouseMove(TShiftState Shift, int X, int Y) {
    TPxView::MouseMove(Shift, X, Y);
    if (!GetMouseCapture()) return;
    TPxMViewSelection& s = FSelection;
    if (FOptions.MouseInteract.Contains(mmiSelect) && FOptions.EnableMultiSelect) {
        const int32_t at = ImageAtPos(X, Y);
        if (at != s.PointerImage) {
            s.PointerImage = at;
            // A drag selects the range from the pressed image to the pointer, replacing the selection.
            const bool keep = s.KeepSelected;
            s.KeepSelected = true;
            {
                TFlagScope single(s.MultiSelecting, false);
                DeselectNU();
                SetSelectedItemNU(std::max(s.PressImage, 0));
            }
            SelectAtPos(X, Y, TShiftState{ssShift});
            s.KeepSelected = keep;
            s.Dragged = true;
        }
    }
    if (FOptions.MouseInteract.Contains(mmiScroll))
        SetViewXY(s.ViewAtPress.X + s.Press.X - X, s.ViewAtPress.Y + s.Press.Y - Y);
}

void TPxImageMView::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TPxView::MouseUp(Button, Shift, X, Y);
    if (FView.Playing || Button != mbLeft) return;
    TPxMViewSelection& s = FSelection;
    if (!s.Dragged && FOptions.MouseInteract.Contains(mmiSelect)) SelectAtPos(X, Y, Shift);
    if (FOptions.MouseInteract.Contains(mmiScroll))
        SetViewXY(s.ViewAtPress.X + s.Press.X - X, s.ViewAtPress.Y + s.Press.Y - Y);
}

void TPxImageMView::WMLButtonDblClk(TWMMouse& Message) {
    FSelection.DoubleClick = true;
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
    if (Message.WParam >= VK_PRIOR && Message.WParam <= VK_DOWN) Message.Result = 1;
}

void TPxImageMView::KeyDown(uint16_t& Key, TShiftState Shift) {
    TPxView::KeyDown(Key, Shift);
    if (FView.Playing || !FOptions.KeyInteract.Contains(mkiMoveSelected)) return;
    TPxMViewSelection& s = FSelection;
    const bool extend = FOptions.EnableMultiSelect && (Shift.Contains(ssCtrl) || Shift.Contains(ssShift));
    TFlagScope multi(s.MultiSelecting, extend || s.MultiSelecting);
    TFlagScope keep(s.KeepSelected, extend || s.KeepSelected);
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
    if (FFrameTimer && HandleAllocated()) Windows::KillTimer(GetHandle(), FrameTimer);
    FFrameTimer = false;
}

void TPxImageMView::SetPlaying(bool Value) {
    if (Value == FView.Playing) return;
    Paintcheck::Changing(this, "SetPlaying");
    if (Value) {
        FView.SavedDisplayMode = FOptions.DisplayMode;
        FView.SavedSelectedItem = FView.SelectedItem;
        DeselectNU();
        FView.Playing = true;
        PlayFrame();
    } else {
        FView.Playing = false;
        KillFrameTimer();
        SetDisplayMode(FView.SavedDisplayMode);
        SetSelectedItem(FView.SavedSelectedItem);
    }
}

void TPxImageMView::PlayFrame() {
    if (FPlayingFrame || FDestroying) return;
    TFlagScope running(FPlayingFrame, true);
    KillFrameTimer();
    if (!FView.Playing) return;
    if (FOptions.DisplayMode != mdSingle) {
        FOptions.DisplayMode = mdSingle;
        Update();
    }
    FView.VisibleFrame = std::min(FView.VisibleFrame, GetImageCount() - 1);
    if (FView.VisibleFrame < 0) {
        // Nothing to play: no frame, no timer; images inserted later can be played again.
        FView.VisibleFrame = 0;
        return;
    }
    const int32_t shown = FView.VisibleFrame;
    FLayout.PicturesStale = true;
    if (HandleAllocated()) {
        // The frame is shown now: the window repaints at once, and the loop need not come round first.
        Invalidate();
        Windows::UpdateWindow(GetHandle());
    }
    if (FView.VisibleFrame >= GetImageCount() - 1) {
        FView.VisibleFrame = 0;
        CallBitmapChangeEvents();
        if (!FView.PlayLoop) {
            // The last frame ends playing, leaving the single view and no selection.
            FView.Playing = false;
            return;
        }
    } else {
        ++FView.VisibleFrame;
    }
    if (HandleAllocated()) {
        const TPxImageInfo* info = GetImageInfo(shown);
        const int32_t delay = std::max(info != nullptr ? info->DelayTime : 0, 10);
        Windows::SetTimer(GetHandle(), FrameTimer, UINT(delay), nullptr);
        FFrameTimer = true;
    }
}

void TPxImageMView::WMTimer(TMessage& Message) {
    if (Message.WParam == FrameTimer)
        PlayFrame();
    else
        InheritedMessage(Message);
}

void TPxImageMView::SetVisibleFrame(int32_t Value) {
    if (Value == FView.VisibleFrame || Value < 0 || Value >= GetImageCount()) return;
    Paintcheck::Changing(this, "SetVisibleFrame");
    if (FOptions.TransitionEffect == pxttNone || !HandleAllocated()) {
        FView.VisibleFrame = Value;
        Update();
        return;
    }
    FTransition->SetTransition(FOptions.TransitionEffect);
    FTransition->SetDuration(FOptions.TransitionDuration);
    FTransition->SetSizes(FStore.ThumbWidth, FStore.ThumbHeight);
    PaintTo(FTransition->GetSourceShot()->GetCanvas());
    FView.VisibleFrame = Value;
    FLayout.PicturesStale = true;
    PaintTo(FTransition->GetTargetShot()->GetCanvas());
    FTransition->Run(true);
}

bool TPxImageMView::GetTransitionRunning() const {
    return FTransition->GetRunning();
}
