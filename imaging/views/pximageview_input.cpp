// The single-image display control: scroll bars, the mouse wheel, size and focus changes, the view
// update message of the image I/O workers and the timer of the delayed zoom filter.
#include "imaging/views/pximageview.h"

#include "platform/gui/extctrls.h"

#include <algorithm>

// An unchanged style returns before any work, so Update is not run again. Only bars that the new
// style leaves out are hidden here: ssHorizontal hides the vertical bar and does not touch the
// horizontal one.
void TPxImageView::SetScrollBars(TScrollStyle Value) {
    FParts.Mutate("SetScrollBars", pcNone, [&](auto& parts) {
        if (parts.Options.ScrollBars == Value) return;
        parts.Options.ScrollBars = Value;
        if (Value != ssVertical && Value != ssBoth) HideVertScrollBar();
        if (Value != ssHorizontal && Value != ssBoth) HideHorizScrollBar();
        Update();
    });
}

void TPxImageView::HideHorizScrollBar() {
    FParts.Mutate("HideHorizScrollBar", pcNone, [&] {
        // The layout's flag is cleared even when there is no window yet; the native bar is touched
        // only once a handle exists.
        FParts.LayingOutPart().Geometry.HScrollShown = false;
        if (HandleAllocated()) Windows::ShowScrollBar(GetHandle(), SB_HORZ, false);
    });
}

void TPxImageView::HideVertScrollBar() {
    FParts.Mutate("HideVertScrollBar", pcNone, [&] {
        FParts.LayingOutPart().Geometry.VScrollShown = false;
        if (HandleAllocated()) Windows::ShowScrollBar(GetHandle(), SB_VERT, false);
    });
}

// True when the view can move on at least one axis, judged by the largest view offsets and not by
// the bar style.
bool TPxImageView::RequiresScrollBars() {
    int32_t maxX = 0, maxY = 0;
    GetMaxViewXY(maxX, maxY);
    return maxX > 0 || maxY > 0;
}

// Both scroll handlers end here. The target is not clamped: a line up from 0 with a step of 1
// hands -1 to the setter.
void TPxImageView::ScrollMessage(TWMScroll& Message, bool Vertical) {
    const TPxScrollBarParams& p = Vertical ? *FVScrollBarParams : *FHScrollBarParams;
    const int32_t current = Vertical ? FParts.State().View.ViewY : FParts.State().View.ViewX;
    const int32_t client = Vertical ? GetClientHeight() : GetClientWidth();
    // Zoom is a percentage, so the step is its whole multiple: 250 gives 2, while 50 truncates to
    // 0 and is raised to 1 so that scrolling still moves.
    const int32_t step = std::max(int32_t(System::Trunc(FParts.State().View.Zoom / 100)), 1);
    // A step of -1 selects the default, one step for a line and the client size for a page.
    // Otherwise the setting is scaled: LineStep 3 at zoom 200 moves 6.
    const int32_t line = p.LineStep == -1 ? step : step * p.LineStep;
    const int32_t page = p.PageStep == -1 ? client : step * p.PageStep;
    int32_t target = current;
    switch (Message.ScrollCode()) {
    case SB_LINEUP:
        target = current - line;
        break;
    case SB_LINEDOWN:
        target = current + line;
        break;
    case SB_PAGEUP:
        target = current - page;
        break;
    case SB_PAGEDOWN:
        target = current + page;
        break;
    case SB_THUMBTRACK:
        // Without tracking the view stays put during the drag and moves on SB_THUMBPOSITION, when
        // the thumb is released.
        if (!p.Tracking) return;
        [[fallthrough]];
    case SB_THUMBPOSITION:
        // The message carries a 16-bit position; the bar's range is 0 .. 65535 units.
        target = int32_t(
            System::Trunc(uint16_t(Message.Pos()) * (Vertical ? FParts.Layout().Geometry.VScrollUnit
                                                              : FParts.Layout().Geometry.HScrollUnit)));
        break;
    case SB_TOP:
        target = 0;
        break;
    case SB_BOTTOM: {
        int32_t maxX = 0, maxY = 0;
        GetMaxViewXY(maxX, maxY);
        target = Vertical ? maxY : maxX;
        break;
    }
    default:
        return;
    }
    if (Vertical)
        SetViewY(target);
    else
        SetViewX(target);
}

void TPxImageView::WMHScroll(TWMScroll& Message) {
    InheritedMessage(Message.Message);
    ScrollMessage(Message, false);
}

void TPxImageView::WMVScroll(TWMScroll& Message) {
    InheritedMessage(Message.Message);
    ScrollMessage(Message, true);
}

void TPxImageView::WMMouseWheel(TWMMouseWheel& Message) {
    const TPxMouseWheelParams& p = *FMouseWheelParams;
    if (p.Action == pxmwNone) {
        InheritedMessage(Message.Message);
        return;
    }
    // Only the sign of the delta counts, so 240 moves no further than 120. A positive delta
    // scrolls up or lowers the zoom, unless InverseWheel flips it.
    int32_t direction = Message.WheelDelta() > 0 ? -1 : 1;
    if (p.InverseWheel) direction = -direction;
    Message.Message.Result = 1;
    if (p.Action == pxmwVScroll) {
        // Absolute counts zoom steps: 3 at zoom 200 moves 6. Otherwise Value is a percentage of
        // the client height: 10 of 400 moves 40, and at least 1.
        if (p.Variation == pxmwAbsolute)
            SetViewY(FParts.State().View.ViewY +
                     direction * p.Value *
                         std::max(int32_t(System::Trunc(FParts.State().View.Zoom / 100)), 1));
        else
            SetViewY(FParts.State().View.ViewY +
                     direction *
                         std::max(int32_t(System::Round(GetClientHeight() * double(p.Value) / 100)), 1));
        return;
    }
    // Absolute adds percentage points. Otherwise the change is relative: Value 10 at zoom 150
    // gives 165 or 135. The minimum of 1 keeps a low zoom from sticking, as 10 percent of 4 rounds
    // to 0.
    double zoom =
        p.Variation == pxmwAbsolute
            ? FParts.State().View.Zoom + direction * p.Value
            : FParts.State().View.Zoom +
                  direction * std::max<int64_t>(System::Round(p.Value * FParts.State().View.Zoom / 100), 1);
    if (zoom > FParts.State().View.Zoom) FParts.Fire(FParts.Events().OnZoomIn, "OnZoomIn", this, zoom);
    if (zoom < FParts.State().View.Zoom) FParts.Fire(FParts.Events().OnZoomOut, "OnZoomOut", this, zoom);
    if (p.ZoomPosition == pxmwCenter) {
        SetZoom(zoom);
    } else {
        // Wheel messages carry screen coordinates, unlike other mouse messages, so the point is
        // converted first.
        const TPoint at = ScreenToClient(Message.Pos());
        ZoomAt(at.X, at.Y, zoom);
    }
}

void TPxImageView::WMSize(TMessage& Message) {
    InheritedMessage(Message);
    Update();
}

void TPxImageView::WMSetFocus(TMessage& Message) {
    InheritedMessage(Message);
    Invalidate();
}

void TPxImageView::WMKillFocus(TMessage& Message) {
    InheritedMessage(Message);
    Invalidate();
}

void TPxImageView::PXMUpdate(TMessage&) {
    // An I/O worker decoded a picture: the view takes it over, and its listeners hear of it, here on the
    // window's thread.
    TakeHandedPicture();
    // Update must follow the takeover to work from the new picture; listeners are told last.
    Update();
    ImageChange();
}

// ---------------------------------------------------------------------------------------------------
// The delayed zoom filter

TTimer* TPxImageView::DelayTimer() {
    if (FDelayTimer == nullptr) {
        FDelayTimer = new TTimer(this);
        // The timer starts disabled, so creating it here does not set off a tick; whoever needs it
        // must enable it.
        FDelayTimer->SetEnabled(false);
        FDelayTimer->SetInterval(FDelayInterval);
        // One timer serves the delayed filter and the selection's outline.
        FDelayTimer->SetOnTimer([this](TObject* Sender) { TimerEvent(Sender); });
    }
    return FDelayTimer;
}

// The interval is kept in the field, so it can be set before the timer exists; DelayTimer applies
// it on creation.
void TPxImageView::SetDelayTimer(uint32_t Milliseconds) {
    FDelayInterval = Milliseconds;
    if (FDelayTimer != nullptr) FDelayTimer->SetInterval(Milliseconds);
}

uint32_t TPxImageView::GetDelayTimer() const {
    return FDelayInterval;
}
