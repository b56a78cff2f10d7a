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

// True for the four arrow buttons, primary and secondary. CMMouseLeave asks this because an arrow
// takes its hot colour from HotPart even in the plain look, so leaving a button has to repaint it.
bool IsButton(TClScrollBarPart Part) {
    return Part == sbpLeftArrow || Part == sbpRightArrow || Part == sbpLeftSndArrow ||
           Part == sbpRightSndArrow;
}

} // namespace

// ----- Proposals -------------------------------------------------------------------------------------

bool TCustomClScrollBar::ProposeFor(TClScrollBarPart Part, TClScrollCode& Code, int32_t& NewPos,
                                    bool Repeat) const {
    // A repeat moves by at least one unit a page.
    int32_t page = Repeat ? std::max(FParts.State().Range.Page, 1) : FParts.State().Range.Page;
    // The four moves below clamp only on the side they move towards. With Min 0, Position 3 and
    // Step 5, lineUp proposes max(0, -2) = 0.
    auto lineUp = [&] {
        Code = escLineUp;
        NewPos =
            std::max(FParts.State().Range.Min, FParts.State().Range.Position - FParts.State().Range.Step);
    };
    auto lineDown = [&] {
        Code = escLineDown;
        NewPos =
            std::min(FParts.State().Range.Max, FParts.State().Range.Position + FParts.State().Range.Step);
    };
    auto pageUp = [&] {
        Code = escPageUp;
        NewPos = std::max(FParts.State().Range.Min, FParts.State().Range.Position - page);
    };
    auto pageDown = [&] {
        Code = escPageDown;
        NewPos = std::min(FParts.State().Range.Max, FParts.State().Range.Position + page);
    };
    // Turns the part into a scroll code and a target without changing any state. The result is
    // true for parts that scroll; for the thumb and for no part it is false, and Code and NewPos
    // stay as the caller left them.
    switch (Part) {
    case sbpLeftArrow:
        lineUp();
        return true;
    case sbpRightArrow:
        lineDown();
        return true;
    case sbpRightSndArrow:
        // A secondary button does one of three things: sbkOpposite steps towards the other end,
        // sbkPage moves a page towards its own end, and otherwise the position stays and only a
        // code of its own is reported, so that the program can act on it.
        if (FParts.Options().Buttons.SecondBtnKind == sbkOpposite)
            lineUp();
        else if (FParts.Options().Buttons.SecondBtnKind == sbkPage)
            pageDown();
        else {
            Code = escSndLineUp;
            NewPos = FParts.State().Range.Position;
        }
        return true;
    case sbpLeftSndArrow:
        if (FParts.Options().Buttons.SecondBtnKind == sbkOpposite)
            lineDown();
        else if (FParts.Options().Buttons.SecondBtnKind == sbkPage)
            pageUp();
        else {
            Code = escSndLineDown;
            NewPos = FParts.State().Range.Position;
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

// Asks the program about a move. False means the move is refused and the caller must leave the
// position alone. Pos is a reference that callers use after the call, so whatever value is left in
// it is the one that gets applied.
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

// Starts a press: finds the part, decides whether it can act, records the press, takes the mouse
// capture, then either begins a thumb drag or makes the first scroll and starts the repeat timer.
// Release undoes the capture and the timer.
void TCustomClScrollBar::PressAt(int32_t X, int32_t Y) {
    if (FParts.State().Input.Pressed) {
        // A second press while one is held (a double click) starts nothing.
        FParts.Changed("MouseDown", pcPaint);
        return;
    }
    const TClScrollBarPart part = GetHitTest(X, Y);
    const TClScrollBarRange& r = FParts.State().Range;
    const TClScrollBarButtons& buttons = FParts.Options().Buttons;
    // Defaults for the parts ProposeFor does not handle, so that code and newPos hold defined
    // values for the thumb as well.
    TClScrollCode code = escEndScroll;
    int32_t newPos = r.Position;
    ProposeFor(part, code, newPos, false);
    bool pressed;
    switch (part) {
    case sbpLeftArrow:
    case sbpLeftTop:
        pressed = LeftBtnsEnabled();
        break;
    case sbpRightArrow:
    case sbpRightBottom:
        pressed = RightBtnsEnabled();
        break;
    case sbpRightSndArrow:
        // The enabled test must follow the direction the button scrolls, not the end it sits at:
        // with sbkOpposite the right secondary button scrolls towards the start, so it depends on
        // the left side being able to move. A custom button can be pressed at any position.
        pressed = buttons.SecondBtnKind == sbkCustom ||
                  (buttons.SecondBtnKind == sbkOpposite ? LeftBtnsEnabled() : RightBtnsEnabled());
        break;
    case sbpLeftSndArrow:
        pressed = buttons.SecondBtnKind == sbkCustom ||
                  (buttons.SecondBtnKind == sbkOpposite ? RightBtnsEnabled() : LeftBtnsEnabled());
        break;
    case sbpThumb:
        // The thumb can be dragged only when the range is longer than the page. Min 0, Max 9 and
        // Page 10 give 10 > 10, which is false, so there is nothing to drag.
        pressed = r.Max - r.Min + 1 > r.Page && r.Max != r.Min;
        break;
    default:
        pressed = false;
        break;
    }
    // The part under the cursor is the one pressed; it looks pressed while the cursor stays on it.
    TClScrollBarInput input = FParts.State().Input;
    input.PressedPart = part;
    input.HotPart = part;
    if (part == sbpThumb && pressed) {
        // The grab point is kept relative to the thumb, so the thumb does not jump under the
        // cursor. Grabbed at 40 with the thumb at 30, the offset is 10, and a move to 55 asks for
        // place 45.
        input.DragOrigin = AlongOf(X, Y);
        input.DragThumbPos = ThumbPosOfPosition();
        input.DragOffset = input.DragOrigin - input.DragThumbPos;
    }
    // With NoDisableButtons a button or page area is held, and the program asked, even when the
    // bar is already at its end. The thumb gets no such exception.
    const bool holds = pressed || (buttons.NoDisableButtons && part != sbpThumb && part != sbpNowhere);
    input.Pressed = holds;
    if (holds) {
        HWND capture = Windows::GetCapture();
        // Remembers another window's capture so that GiveCaptureBack can return it. The bar's own
        // capture is stored as null, otherwise the release would hand the capture back to the bar
        // itself.
        input.SaveCapture = capture == GetHandle() ? nullptr : capture;
    } else {
        input.PressedPart = sbpNowhere;
    }
    ChangeInput(input, "MouseDown", pcLayout);
    if (!holds) return;
    Windows::SetCapture(GetHandle());
    // A thumb press sends no scroll event and starts no timer; the events come from MoveTo and
    // Release.
    if (part == sbpThumb) {
        TWinControl* parent = GetParent();
        if (FParts.Options().Hints.ShowTrackHint &&
            !(parent && parent->ComponentState().Contains(csDesigning)))
            ShowTrackHintFor(r.Position);
        return;
    }
    // The first wait is the longer keyboard delay; ScrollTimerTick then switches to the keyboard
    // repeat speed, so a held button behaves like a held key.
    FScrollTimer->SetInterval(static_cast<uint32_t>(Clvclutils::GetKeybTimes(SPI_GETKEYBOARDDELAY)));
    FScrollTimer->SetEnabled(true);
    if (Scroll(code, newPos)) {
        SetPosition(newPos);
        TriggerChangeEvent();
    }
}

// One repeat of a held button or page area. It goes through ProposeFor and Scroll like the first
// press, but leaves TriggerChangeEvent to the release. The timer switches itself off when no
// repeatable part is held or the window handle is gone.
void TCustomClScrollBar::ScrollTimerTick(TObject*) {
    if (!FParts.State().Input.Pressed || FParts.State().Input.PressedPart == sbpThumb ||
        FParts.State().Input.PressedPart == sbpNowhere || !HandleAllocated()) {
        FScrollTimer->SetEnabled(false);
        return;
    }
    FScrollTimer->SetInterval(static_cast<uint32_t>(Clvclutils::GetKeybTimes(SPI_GETKEYBOARDSPEED)));
    // The timer brings no mouse position, so the cursor is read from the system and converted to
    // client coordinates for the hit test.
    TPoint p;
    Windows::GetCursorPos(p);
    p = ScreenToClient(p);
    // A page area repeats only while the cursor is over it: the repeat ends where the thumb reaches
    // the cursor. The host is not asked again then, since a host that pages by itself would go on.
    if ((FParts.State().Input.PressedPart == sbpLeftTop ||
         FParts.State().Input.PressedPart == sbpRightBottom) &&
        GetHitTest(p.X, p.Y) != FParts.State().Input.PressedPart)
        return;
    TClScrollCode code;
    int32_t newPos;
    // ProposeFor has to come first: code and newPos have no value until it returns true, and the
    // && keeps Scroll from reading them otherwise.
    if (ProposeFor(FParts.State().Input.PressedPart, code, newPos, true) && Scroll(code, newPos))
        SetPosition(newPos);
}

// Follows the cursor in three modes: with nothing pressed it only tracks the hot part, with a
// button or page area held it pauses and resumes the repeat, and with the thumb held it drags.
// Dragging here moves the thumb and reports the position; SetPosition is called at the release.
void TCustomClScrollBar::MoveTo(int32_t X, int32_t Y) {
    // The press as it is now (a hit-test handler may change it).
    const TClScrollBarInput& now = FParts.State().Input;
    if (!now.Pressed) {
        FParts.Set(KELVOR_PART(State.Input.HotPart), GetHitTest(X, Y), "MouseMove", pcPaint);
        return;
    }
    if (now.PressedPart != sbpThumb) {
        TClScrollBarPart hot = GetHitTest(X, Y);
        if (hot == now.HotPart) return;
        // Has to be read before the Set below, because now refers to the live state and HotPart
        // changes with it.
        bool wasAway = now.HotPart != now.PressedPart;
        FParts.Set(KELVOR_PART(State.Input.HotPart), hot, "MouseMove", pcPaint);
        // Sliding off the held part stops the repeat and coming back restarts it. The press itself
        // goes on, since PressedPart is not touched.
        if (hot != now.PressedPart)
            FScrollTimer->SetEnabled(false);
        else if (wasAway)
            FScrollTimer->SetEnabled(true);
        return;
    }
    int32_t c = AlongOf(X, Y);
    int32_t length = Length();
    // Far off the bar the thumb goes back to where it was grabbed.
    const bool farOff = (c < 0 && -c > length / 2) || (c > length && c - length > length / 2);
    // Origin less offset is the thumb's place at the time of the press, used as it is while the
    // cursor is far off.
    int32_t place = now.DragOrigin - now.DragOffset;
    if (!farOff) {
        int32_t bs = ButtonLength();
        // The thumb stays between the buttons of both ends. The inner max keeps the upper bound
        // from falling below the lower one on a very short bar, where std::clamp would have
        // undefined behaviour.
        place = std::clamp(c - now.DragOffset, StartButtons() * bs,
                           std::max(StartButtons() * bs, length - EndButtons() * bs - ThumbLength()));
    }
    if (FParts.Set(KELVOR_PART(State.Input.DragThumbPos), place, "MouseMove", pcNone)) {
        FParts.ScheduleLayout();
        InvalidateTrack("MouseMove");
    }
    int32_t tracked = UpdateThumbPos();
    if (!farOff) {
        // The parent gets the standard scroll message besides the bar's own event. Its position
        // field has 16 bits, so only the low 16 bits of tracked travel in it; escTrack below gets
        // the full value.
        if (!FParts.Options().Host.NoScrollMessages && GetParent() && GetParent()->HandleAllocated())
            Windows::SendMessage(GetParent()->GetHandle(),
                                 FParts.Options().Buttons.Kind == sbHorizontal ? WM_HSCROLL : WM_VSCROLL,
                                 MAKEWPARAM(SB_THUMBPOSITION, static_cast<uint16_t>(tracked)),
                                 reinterpret_cast<LPARAM>(GetHandle()));
        int32_t pos = tracked;
        // The answer and any change to pos are dropped: tracking only informs the program, and the
        // decision is taken when Release asks with escPosition.
        Scroll(escTrack, pos);
    }
    if (FParts.Options().Hints.ShowTrackHint) ShowTrackHintFor(tracked);
}

// Ends the bar's capture. The saved handle is copied before the field is cleared, and checked with
// IsWindow because that window may have been destroyed during the press. Without one, the capture
// is released only if the bar still holds it, so another window's capture is not cut off.
void TCustomClScrollBar::GiveCaptureBack() {
    HWND saved = FParts.State().Input.SaveCapture;
    FParts.Set(KELVOR_PART(State.Input.SaveCapture), nullptr, "MouseUp", pcNone);
    if (saved && Windows::IsWindow(saved))
        Windows::SetCapture(saved);
    else if (HandleAllocated() && Windows::GetCapture() == GetHandle())
        Windows::ReleaseCapture();
}

// Finishes a press: stops the repeat, returns the capture, asks the program for the final position
// and lets the thumb settle. Without a press it still gives the capture back.
void TCustomClScrollBar::Release() {
    if (!FParts.State().Input.Pressed) {
        GiveCaptureBack();
        return;
    }
    FScrollTimer->SetEnabled(false);
    GiveCaptureBack();
    const bool thumb = FParts.State().Input.PressedPart == sbpThumb;
    // The position the dragged thumb stands for, read while it is still held.
    int32_t newPos = thumb ? UpdateThumbPos() : FParts.State().Range.Position;
    // Pressed is cleared before the program is called, so a Release made from its handler takes
    // the short way out above instead of finishing the press twice.
    FParts.Set(KELVOR_PART(State.Input.Pressed), false, "MouseUp", pcNone);
    if (thumb) FHintWnd.reset();
    // A drag ends with escPosition and the place it reached; any other press ends with
    // escEndScroll and the position the repeats arrived at.
    if (Scroll(thumb ? escPosition : escEndScroll, newPos)) {
        SetPosition(newPos);
        TriggerChangeEvent();
    }
    // The thumb goes to the position actually taken.
    FParts.Set(KELVOR_PART(State.Input.PressedPart), sbpNowhere, "MouseUp", pcNone);
    FParts.Changed("MouseUp");
}

void TCustomClScrollBar::EndScroll() {
    Release();
}

// ----- Keys and wheel --------------------------------------------------------------------------------

void TCustomClScrollBar::KeyDown(uint16_t& Key, TShiftState Shift) {
    // Combinations with Shift, Ctrl or Alt are not scroll keys here and go to the base class
    // untouched.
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
        newPos =
            std::max(FParts.State().Range.Min, FParts.State().Range.Position - FParts.State().Range.Page);
        break;
    case VK_NEXT:
        code = escPageDown;
        newPos =
            std::min(FParts.State().Range.Max, FParts.State().Range.Position + FParts.State().Range.Page);
        break;
    case VK_END:
        code = escBottom;
        newPos = FParts.State().Range.Max;
        break;
    case VK_HOME:
        code = escTop;
        newPos = FParts.State().Range.Min;
        break;
    case VK_LEFT:
    case VK_UP:
        code = escLineUp;
        // The arrow keys move by one unit, whereas the arrow buttons move by Range.Step.
        newPos = std::max(FParts.State().Range.Min, FParts.State().Range.Position - 1);
        break;
    case VK_RIGHT:
    case VK_DOWN:
        code = escLineDown;
        newPos = std::min(FParts.State().Range.Max, FParts.State().Range.Position + 1);
        break;
    default:
        handled = false;
        break;
    }
    // The program is asked even when the key leads nowhere, such as Home at Min; the position and
    // the change event follow only if the value left in newPos differs from the current one.
    // Testing handled first keeps unset variables out of Scroll.
    if (handled && Scroll(code, newPos) && newPos != FParts.State().Range.Position) {
        SetPosition(newPos);
        TriggerChangeEvent();
    }
    Key = 0;
}

// Turns the wheel's delta into single-unit moves, each offered to the program on its own, followed
// by one escEndScroll.
void TCustomClScrollBar::WMMouseWheel(TMessage& Message) {
    InheritedMessage(Message);
    // Three lines a notch stands when the system setting is not asked for or the call leaves the
    // value alone.
    UINT lines = 3;
    if (Cltools::IsWinNTUp || Cltools::IsWin98Up)
        Windows::SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    // Scrolling by pages: a page a notch.
    if (lines == WHEEL_PAGESCROLL) lines = static_cast<UINT>(std::max(FParts.State().Range.Page, 1));
    if (lines == 0) lines = 1;
    // More lines a notch than units of the wheel's delta scroll one line a unit.
    int32_t perStep =
        std::max(int32_t(WHEEL_DELTA) / static_cast<int32_t>(std::min<UINT>(lines, WHEEL_DELTA)), 1);
    // With 3 lines a notch perStep is 120 / 3 = 40, so a full notch of 120 gives 3 steps. The
    // division drops the remainder: a delta of 30 gives 0 and ends without an event.
    int32_t steps = GET_WHEEL_DELTA_WPARAM(Message.WParam) / perStep;
    if (steps == 0) return;
    for (int32_t i = 0; i < std::abs(steps); ++i) {
        // Forward (away from the user) moves towards the start.
        int32_t pos = FParts.State().Range.Position - (steps > 0 ? 1 : -1);
        // A refusal drops the remaining steps, but the closing escEndScroll is still sent.
        if (!Scroll(steps > 0 ? escLineUp : escLineDown, pos)) break;
        SetPosition(pos);
    }
    int32_t pos = FParts.State().Range.Position;
    if (Scroll(escEndScroll, pos)) SetPosition(pos);
}

// ----- Hover -----------------------------------------------------------------------------------------

void TCustomClScrollBar::CMMouseEnter(TMessage& Message) {
    InheritedMessage(Message);
    const TClScrollBarLook& look = FParts.Options().Look;
    // Hover changes the picture only in the flat look that rises under the cursor or with a theme;
    // otherwise the flag is stored without a repaint.
    const bool shown = (look.Flat && !look.ActiveFlat) || IsThemeApplied();
    FParts.Set(KELVOR_PART(State.Input.MouseInControl), true, "MouseEnter", shown ? pcPaint : pcNone);
}

void TCustomClScrollBar::CMMouseLeave(TMessage& Message) {
    InheritedMessage(Message);
    const TClScrollBarLook& look = FParts.Options().Look;
    TClScrollBarInput input = FParts.State().Input;
    // Must be worked out before HotPart is cleared below, since it asks which part was hot.
    const bool shown = (look.Flat && !look.ActiveFlat) || IsThemeApplied() || IsButton(input.HotPart);
    input.MouseInControl = false;
    input.HotPart = sbpNowhere;
    ChangeInput(input, "MouseLeave", shown ? pcPaint : pcNone);
}

// ----- The track hint --------------------------------------------------------------------------------

void TCustomClScrollBar::ShowTrackHintFor(int32_t Position) {
    // The hint is anchored just before the thumb along the bar and slightly outside it across,
    // both in client coordinates.
    if (FParts.Options().Buttons.Kind == sbHorizontal)
        ShowHintAt(Position, GetThumbPos() - 2, -5);
    else
        ShowHintAt(Position, -2, GetThumbPos() - 2);
}

// Shows the program's text for APosition near a client point. The window is created on first use
// and kept between moves; Release destroys it after a drag.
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
    // The font and the HTML flag are set before CalcHintRectW, so that the measuring can take them
    // into account.
    TFont* font = FHintWnd->GetFont();
    font->Assign(GetFont());
    font->SetColor(clInfoText);
    font->SetCharset(GetFont()->GetCharset());
    FHintWnd->SetIsHTML(FParts.Options().Hints.IsHTML);
    FHintWnd->GetCanvas()->GetFont()->Assign(font);
    TRect desktop = Clvclutils::GetDesktopRect();
    TRect r = FHintWnd->CalcHintRectW(desktop.Right, text, nullptr);
    // The box goes up and left of the point. For a rectangle starting at 0 with width 40 and p.X =
    // 200 the shift is 159, so its right edge lands at 199.
    Types::OffsetRect(r, p.X - (r.Width() + 1), p.Y - (r.Height() + 1));
    // Kept on the desktop.
    if (r.Left < desktop.Left) Types::OffsetRect(r, desktop.Left - r.Left, 0);
    if (r.Top < desktop.Top) Types::OffsetRect(r, 0, desktop.Top - r.Top);
    // The right and bottom edges are corrected last and so win when the hint is larger than the
    // desktop: on a desktop from 0 to 100, a hint from 0 to 120 moves to -20 to 100.
    if (r.Right > desktop.Right) Types::OffsetRect(r, desktop.Right - r.Right, 0);
    if (r.Bottom > desktop.Bottom) Types::OffsetRect(r, 0, desktop.Bottom - r.Bottom);
    FHintWnd->SetColor(clInfoBk);
    FHintWnd->ActivateHintW(r, text);
}
