// The scroll bar's input: presses of the buttons, the page areas and the thumb with their repeat, the
// thumb drag with its track hint, the release, the keys, the wheel and hover tracking.
#include "controls/foundation/clscrollbar.h"

#include "controls/foundation/clhintwnd.h"
#include "controls/foundation/cltools.h"
#include "controls/foundation/clvclutils.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/gdi.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool IsButton(TClScrollBarPart Part) {
    return Part == sbpLeftArrow || Part == sbpRightArrow || Part == sbpLeftSndArrow ||
           Part == sbpRightSndArrow;
}

} // namespace

// ----- Proposals -------------------------------------------------------------------------------------

bool TCustomClScrollBar::ProposeFor(TClScrollBarPart Part, TClScrollCode& Code, int32_t& NewPos,
                                    bool Repeat) const {
    // A repeat moves by at least one unit a page.
    int32_t page = Repeat ? std::max(FRange.Page, 1) : FRange.Page;
    auto lineUp = [&] {
        Code = escLineUp;
        NewPos = std::max(FRange.Min, FRange.Position - FRange.Step);
    };
    auto lineDown = [&] {
        Code = escLineDown;
        NewPos = std::min(FRange.Max, FRange.Position + FRange.Step);
    };
    auto pageUp = [&] {
        Code = escPageUp;
        NewPos = std::max(FRange.Min, FRange.Position - page);
    };
    auto pageDown = [&] {
        Code = escPageDown;
        NewPos = std::min(FRange.Max, FRange.Position + page);
    };
    switch (Part) {
    case sbpLeftArrow:
        lineUp();
        return true;
    case sbpRightArrow:
        lineDown();
        return true;
    case sbpRightSndArrow:
        if (FParts.SecondBtnKind == sbkOpposite)
            lineUp();
        else if (FParts.SecondBtnKind == sbkPage)
            pageDown();
        else {
            Code = escSndLineUp;
            NewPos = FRange.Position;
        }
        return true;
    case sbpLeftSndArrow:
        if (FParts.SecondBtnKind == sbkOpposite)
            lineDown();
        else if (FParts.SecondBtnKind == sbkPage)
            pageUp();
        else {
            Code = escSndLineDown;
            NewPos = FRange.Position;
        }
        return true;
    case sbpLeftTop:
        pageUp();
        return true;
    case sbpRightBottom:
        pageDown();
        return true;
    default:
        return false;
    }
}

bool TCustomClScrollBar::Scroll(TClScrollCode Code, int32_t& Pos) {
    bool doChange = true;
    TriggerScrollEvent(Code, Pos, doChange);
    return doChange;
}

// ----- Press, move, release --------------------------------------------------------------------------

void TCustomClScrollBar::WMLButtonDown(TWMMouse& Message) {
    InheritedMessage(Message.Message);
    PressAt(Message.XPos(), Message.YPos());
}

void TCustomClScrollBar::WMLButtonUp(TWMMouse& Message) {
    InheritedMessage(Message.Message);
    Release();
}

void TCustomClScrollBar::WMMouseMove(TWMMouse& Message) {
    InheritedMessage(Message.Message);
    MoveTo(Message.XPos(), Message.YPos());
}

void TCustomClScrollBar::PressAt(int32_t X, int32_t Y) {
    if (FInput.Pressed) {
        // A second press while one is held (a double click) starts nothing.
        InvalidateBar();
        return;
    }
    TClScrollBarPart part = GetHitTest(X, Y);
    FInput.PressedPart = part;
    // The part under the cursor is the one pressed; it looks pressed while the cursor stays on it.
    FInput.HotPart = part;
    TClScrollCode code = escEndScroll;
    int32_t newPos = FRange.Position;
    ProposeFor(part, code, newPos, false);
    int32_t range = FRange.Max - FRange.Min;
    switch (part) {
    case sbpLeftArrow:
    case sbpLeftTop:
        FInput.Pressed = LeftBtnsEnabled();
        break;
    case sbpRightArrow:
    case sbpRightBottom:
        FInput.Pressed = RightBtnsEnabled();
        break;
    case sbpRightSndArrow:
        FInput.Pressed = FParts.SecondBtnKind == sbkCustom ||
                         (FParts.SecondBtnKind == sbkOpposite ? LeftBtnsEnabled() : RightBtnsEnabled());
        break;
    case sbpLeftSndArrow:
        FInput.Pressed = FParts.SecondBtnKind == sbkCustom ||
                         (FParts.SecondBtnKind == sbkOpposite ? RightBtnsEnabled() : LeftBtnsEnabled());
        break;
    case sbpThumb:
        FInput.Pressed = range + 1 > FRange.Page && range != 0;
        break;
    default:
        FInput.Pressed = false;
        break;
    }
    if (part == sbpThumb && FInput.Pressed) {
        FInput.DragOrigin = AlongOf(X, Y);
        FInput.DragOffset = FInput.DragOrigin - FInput.ThumbPos;
        TWinControl* parent = GetParent();
        if (FHints.ShowTrackHint && !(parent && parent->ComponentState().Contains(csDesigning)))
            ShowTrackHintFor(FRange.Position);
    }
    if (FInput.Pressed || (FParts.NoDisableButtons && part != sbpThumb && part != sbpNowhere)) {
        FInput.Pressed = true;
        HWND capture = Windows::GetCapture();
        FInput.SaveCapture = capture == GetHandle() ? nullptr : capture;
        Windows::SetCapture(GetHandle());
        if (part == sbpThumb) {
            InvalidateTrack();
        } else {
            FScrollTimer->SetInterval(static_cast<uint32_t>(Clvclutils::GetKeybTimes(SPI_GETKEYBOARDDELAY)));
            FScrollTimer->SetEnabled(true);
            if (Scroll(code, newPos)) {
                SetPosition(newPos);
                TriggerChangeEvent();
            }
        }
    } else {
        FInput.PressedPart = sbpNowhere;
    }
    InvalidateBar();
}

void TCustomClScrollBar::ScrollTimerTick(TObject*) {
    if (!FInput.Pressed || FInput.PressedPart == sbpThumb || FInput.PressedPart == sbpNowhere ||
        !HandleAllocated()) {
        FScrollTimer->SetEnabled(false);
        return;
    }
    FScrollTimer->SetInterval(static_cast<uint32_t>(Clvclutils::GetKeybTimes(SPI_GETKEYBOARDSPEED)));
    TPoint p;
    Windows::GetCursorPos(p);
    p = ScreenToClient(p);
    // A page area repeats only while the cursor is over it: the repeat ends where the thumb reaches
    // the cursor. The host is not asked again then, since a host that pages by itself would go on.
    if ((FInput.PressedPart == sbpLeftTop || FInput.PressedPart == sbpRightBottom) &&
        GetHitTest(p.X, p.Y) != FInput.PressedPart)
        return;
    TClScrollCode code;
    int32_t newPos;
    if (ProposeFor(FInput.PressedPart, code, newPos, true) && Scroll(code, newPos)) SetPosition(newPos);
}

void TCustomClScrollBar::MoveTo(int32_t X, int32_t Y) {
    if (!FInput.Pressed) {
        TClScrollBarPart hot = GetHitTest(X, Y);
        if (hot != FInput.HotPart) {
            FInput.HotPart = hot;
            InvalidateBar();
        }
        return;
    }
    if (FInput.PressedPart != sbpThumb) {
        TClScrollBarPart hot = GetHitTest(X, Y);
        if (hot == FInput.HotPart) return;
        bool wasAway = FInput.HotPart != FInput.PressedPart;
        FInput.HotPart = hot;
        if (hot != FInput.PressedPart)
            FScrollTimer->SetEnabled(false);
        else if (wasAway)
            FScrollTimer->SetEnabled(true);
        InvalidateBar();
        return;
    }
    int32_t c = AlongOf(X, Y);
    int32_t length = Length();
    int32_t old = FInput.ThumbPos;
    int32_t tracked;
    if ((c < 0 && -c > length / 2) || (c > length && c - length > length / 2)) {
        // Far off the bar the thumb goes back to where it was grabbed.
        FInput.ThumbPos = FInput.DragOrigin - FInput.DragOffset;
        tracked = UpdateThumbPos();
        InvalidateTrack();
    } else {
        int32_t bs = ButtonLength();
        FInput.ThumbPos =
            std::clamp(c - FInput.DragOffset, StartButtons() * bs,
                       std::max(StartButtons() * bs, length - EndButtons() * bs - ThumbLength()));
        tracked = UpdateThumbPos();
        if (!FHost.NoScrollMessages && GetParent() && GetParent()->HandleAllocated())
            Windows::SendMessage(GetParent()->GetHandle(),
                                 FParts.Kind == sbHorizontal ? WM_HSCROLL : WM_VSCROLL,
                                 MAKEWPARAM(SB_THUMBPOSITION, static_cast<uint16_t>(tracked)),
                                 reinterpret_cast<LPARAM>(GetHandle()));
        int32_t pos = tracked;
        Scroll(escTrack, pos);
        if (FInput.ThumbPos != old) InvalidateTrack();
    }
    if (FHints.ShowTrackHint) ShowTrackHintFor(tracked);
}

void TCustomClScrollBar::GiveCaptureBack() {
    HWND saved = FInput.SaveCapture;
    FInput.SaveCapture = nullptr;
    if (saved && Windows::IsWindow(saved))
        Windows::SetCapture(saved);
    else if (HandleAllocated() && Windows::GetCapture() == GetHandle())
        Windows::ReleaseCapture();
}

void TCustomClScrollBar::Release() {
    if (!FInput.Pressed) {
        GiveCaptureBack();
        return;
    }
    FScrollTimer->SetEnabled(false);
    GiveCaptureBack();
    FInput.Pressed = false;
    if (FInput.PressedPart == sbpThumb) {
        FHintWnd.reset();
        int32_t newPos = UpdateThumbPos();
        if (Scroll(escPosition, newPos)) {
            SetPosition(newPos);
            TriggerChangeEvent();
        }
    } else {
        int32_t newPos = FRange.Position;
        if (Scroll(escEndScroll, newPos)) {
            SetPosition(newPos);
            TriggerChangeEvent();
        }
    }
    // The thumb goes to the position actually taken.
    AdjustThumbPos();
    FInput.PressedPart = sbpNowhere;
    InvalidateBar();
}

void TCustomClScrollBar::EndScroll() {
    Release();
}

// ----- Keys and wheel --------------------------------------------------------------------------------

void TCustomClScrollBar::KeyDown(uint16_t& Key, TShiftState Shift) {
    if (Shift.Contains(ssShift) || Shift.Contains(ssCtrl) || Shift.Contains(ssAlt)) {
        TClXPThemedControl::KeyDown(Key, Shift);
        return;
    }
    TClScrollCode code;
    int32_t newPos;
    bool handled = true;
    switch (Key) {
    case VK_PRIOR:
        code = escPageUp;
        newPos = std::max(FRange.Min, FRange.Position - FRange.Page);
        break;
    case VK_NEXT:
        code = escPageDown;
        newPos = std::min(FRange.Max, FRange.Position + FRange.Page);
        break;
    case VK_END:
        code = escBottom;
        newPos = FRange.Max;
        break;
    case VK_HOME:
        code = escTop;
        newPos = FRange.Min;
        break;
    case VK_LEFT:
    case VK_UP:
        code = escLineUp;
        newPos = std::max(FRange.Min, FRange.Position - 1);
        break;
    case VK_RIGHT:
    case VK_DOWN:
        code = escLineDown;
        newPos = std::min(FRange.Max, FRange.Position + 1);
        break;
    default:
        handled = false;
        break;
    }
    if (handled && Scroll(code, newPos) && newPos != FRange.Position) {
        SetPosition(newPos);
        TriggerChangeEvent();
    }
    Key = 0;
}

void TCustomClScrollBar::WMMouseWheel(TMessage& Message) {
    InheritedMessage(Message);
    UINT lines = 3;
    if (Cltools::IsWinNTUp || Cltools::IsWin98Up)
        Windows::SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    // Scrolling by pages: a page a notch.
    if (lines == WHEEL_PAGESCROLL) lines = static_cast<UINT>(std::max(FRange.Page, 1));
    if (lines == 0) lines = 1;
    // More lines a notch than units of the wheel's delta scroll one line a unit.
    int32_t perStep =
        std::max(int32_t(WHEEL_DELTA) / static_cast<int32_t>(std::min<UINT>(lines, WHEEL_DELTA)), 1);
    int32_t steps = GET_WHEEL_DELTA_WPARAM(Message.WParam) / perStep;
    if (steps == 0) return;
    for (int32_t i = 0; i < std::abs(steps); ++i) {
        // Forward (away from the user) moves towards the start.
        int32_t pos = FRange.Position - (steps > 0 ? 1 : -1);
        if (!Scroll(steps > 0 ? escLineUp : escLineDown, pos)) break;
        SetPosition(pos);
    }
    int32_t pos = FRange.Position;
    if (Scroll(escEndScroll, pos)) SetPosition(pos);
}

// ----- Hover -----------------------------------------------------------------------------------------

void TCustomClScrollBar::CMMouseEnter(TMessage& Message) {
    InheritedMessage(Message);
    FInput.MouseInControl = true;
    if ((FLook.Flat && !FLook.ActiveFlat) || IsThemeApplied()) InvalidateBar();
}

void TCustomClScrollBar::CMMouseLeave(TMessage& Message) {
    InheritedMessage(Message);
    FInput.MouseInControl = false;
    if ((FLook.Flat && !FLook.ActiveFlat) || IsThemeApplied() || IsButton(FInput.HotPart)) InvalidateBar();
    FInput.HotPart = sbpNowhere;
}

// ----- The track hint --------------------------------------------------------------------------------

void TCustomClScrollBar::ShowTrackHintFor(int32_t Position) {
    if (FParts.Kind == sbHorizontal)
        ShowHintAt(Position, FInput.ThumbPos - 2, -5);
    else
        ShowHintAt(Position, -2, FInput.ThumbPos - 2);
}

void TCustomClScrollBar::ShowHintAt(int32_t APosition, int32_t X, int32_t Y) {
    if (!HandleAllocated()) return;
    TPoint p = ClientToScreen(TPoint{X, Y});
    WideString text;
    TriggerScrollHintNeededEvent(APosition, text);
    if (text.empty()) {
        // Nothing to tell: no empty box follows the thumb.
        if (FHintWnd) FHintWnd->ReleaseHandle();
        return;
    }
    if (!FHintWnd) FHintWnd = std::make_unique<TClHintWindow>(nullptr);
    TFont* font = FHintWnd->GetFont();
    font->Assign(GetFont());
    font->SetColor(clInfoText);
    font->SetCharset(GetFont()->GetCharset());
    FHintWnd->SetIsHTML(FHints.IsHTML);
    FHintWnd->GetCanvas()->GetFont()->Assign(font);
    TRect desktop = Clvclutils::GetDesktopRect();
    TRect r = FHintWnd->CalcHintRectW(desktop.Right, text, nullptr);
    Types::OffsetRect(r, p.X - (r.Width() + 1), p.Y - (r.Height() + 1));
    // Kept on the desktop.
    if (r.Left < desktop.Left) Types::OffsetRect(r, desktop.Left - r.Left, 0);
    if (r.Top < desktop.Top) Types::OffsetRect(r, 0, desktop.Top - r.Top);
    if (r.Right > desktop.Right) Types::OffsetRect(r, desktop.Right - r.Right, 0);
    if (r.Bottom > desktop.Bottom) Types::OffsetRect(r, 0, desktop.Bottom - r.Bottom);
    FHintWnd->SetColor(clInfoBk);
    FHintWnd->ActivateHintW(r, text);
}
