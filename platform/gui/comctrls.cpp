// The ComCtrls unit: up-down buttons and the track bar.
#include "platform/gui/comctrls.h"

#include "platform/gui/forms.h"
#include "platform/gui/paintmarks.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>

// Implements two self-drawn input controls, a pair of step buttons and a slider, along with enum
// type data, property tables and class registration. User input on the buttons goes through Step,
// which first takes back text typed into the associate and then writes the new position there.
// Input on the slider goes through SetPosition, which clamps, repaints and fires OnChange. Held
// presses share one timer scheme: the press acts at once and arms the timer, WMTimer repeats, and
// release or lost mouse capture ends it. The slider's painting and hit testing both derive from
// ChannelRect, so they agree on where a position lies.
KELVOR_ENUM_TYPEINFO(TUDAlignButton, "udLeft", "udRight")
KELVOR_ENUM_TYPEINFO(TUDOrientation, "udHorizontal", "udVertical")
KELVOR_ENUM_TYPEINFO(TTrackBarOrientation, "trHorizontal", "trVertical")
KELVOR_ENUM_TYPEINFO(TTickMark, "tmBottomRight", "tmTopLeft", "tmBoth")
KELVOR_ENUM_TYPEINFO(TTickStyle, "tsNone", "tsAuto", "tsManual")
KELVOR_ENUM_TYPEINFO(TTabPosition, "tpTop", "tpBottom", "tpLeft", "tpRight")
KELVOR_ENUM_TYPEINFO(TTabStyle, "tsTabs", "tsButtons", "tsFlatButtons")
KELVOR_ENUM_TYPEINFO(TStatusPanelStyle, "psText", "psOwnerDraw")
KELVOR_ENUM_TYPEINFO(TStatusPanelBevel, "pbNone", "pbLowered", "pbRaised")

using namespace Types;

// ---------------------------------------------------------------------------------------------------
// TCustomUpDown

const TMessageTable& TCustomUpDown::ClassMessages() {
    // The table is built once, on first use, and names the parent's table, so only the messages
    // added at this level are listed.
    static const TMessageTable t(&TCustomControl::ClassMessages(),
                                 {KELVOR_ON(WM_SIZE, TCustomUpDown::WMSize),
                                  KELVOR_ON(WM_TIMER, TCustomUpDown::WMTimer),
                                  KELVOR_ON(WM_GETDLGCODE, TCustomUpDown::WMGetDlgCode)});
    return t;
}

TCustomUpDown::TCustomUpDown(TComponent* AOwner) : TCustomControl(AOwner) {
    FControlStyle = {csCaptureMouse, csClickEvents, csOpaque};
    FWidth = Windows::GetSystemMetrics(SM_CXVSCROLL);
    FHeight = 25;
}

TCustomUpDown::~TCustomUpDown() {
    Destroying();
    // An associate still attached here outlives this control. The window procedure that
    // SetAssociate installed on it captures this, so the associate's own procedure must go back or
    // its next message would reach a destroyed object.
    if (FAssociate != nullptr) {
        FAssociate->SetWindowProc(FAssociateProc);
        FAssociate->RemoveFreeNotification(this);
        FAssociate = nullptr;
    }
}

void TCustomUpDown::SetMin(int Value) {
    if (FMin == Value) return;
    const Paintcheck::TChangeScope change(this, "SetMin");
    FMin = Value;
    // Min may lie above Max, so the lower bound is the smaller of the two. With Max 100, raising
    // Min from 0 to 200 makes the range 100 to 200, and a position of 30 moves to 100.
    if (FPosition < std::min(FMin, FMax)) SetPosition(std::min(FMin, FMax));
    Invalidate();
}

void TCustomUpDown::SetMax(int Value) {
    if (FMax == Value) return;
    const Paintcheck::TChangeScope change(this, "SetMax");
    FMax = Value;
    // The upper bound is likewise the larger of the two. With Min 0, lowering Max from 100 to 40
    // moves a position of 70 to 40.
    if (FPosition > std::max(FMin, FMax)) SetPosition(std::max(FMin, FMax));
    Invalidate();
}

int TCustomUpDown::ReadAssociate() {
    if (FAssociate != nullptr) {
        AnsiString t;
        // UpdateAssociate writes thousand separators into the text, so they are dropped before
        // parsing: "1,234" reads as 1234 when the separator is a comma.
        for (char c : FAssociate->GetText())
            if (c != Sysutils::FormatSettings.ThousandSeparator) t += c;
        int typed = 0;
        // Typed numbers outside the range are ignored, not clamped. With a range of 0 to 100,
        // "150" leaves the position as it was, and so does text that is not a number.
        if (Sysutils::TryStrToInt(t, typed) && typed >= std::min(FMin, FMax) && typed <= std::max(FMin, FMax))
            FPosition = typed;
    }
    return FPosition;
}

void TCustomUpDown::SetPosition(int Value) {
    const Paintcheck::TChangeScope change(this, "SetPosition");
    // Ordering the bounds with min and max keeps the clamp valid when Min is above Max, since
    // std::clamp needs its low bound not to exceed its high one. No repaint is asked for because
    // the buttons look the same at every position.
    FPosition = std::clamp(Value, std::min(FMin, FMax), std::max(FMin, FMax));
    UpdateAssociate();
}

void TCustomUpDown::SetThousands(bool Value) {
    if (FThousands == Value) return;
    const Paintcheck::TChangeScope change(this, "SetThousands");
    FThousands = Value;
    UpdateAssociate();
}

void TCustomUpDown::SetAlignButton(TUDAlignButton Value) {
    if (FAlignButton == Value) return;
    const Paintcheck::TChangeScope change(this, "SetAlignButton");
    FAlignButton = Value;
    PlaceBesideAssociate();
}

void TCustomUpDown::SetOrientation(TUDOrientation Value) {
    if (FOrientation == Value) return;
    const Paintcheck::TChangeScope change(this, "SetOrientation");
    FOrientation = Value;
    // Turning the control swaps its width and height. While loading, the stream supplies the final
    // bounds, and a swap would spoil them.
    if (!ComponentState().Contains(csLoading)) SetBounds(FLeft, FTop, FHeight, FWidth);
    Invalidate();
}

void TCustomUpDown::SetAssociate(TWinControl* Value) {
    if (FAssociate == Value) return;
    const Paintcheck::TChangeScope change(this, "SetAssociate");
    // The check comes before the old associate is released, so a refused value leaves the present
    // link working.
    if (Value != nullptr && (Value == this || dynamic_cast<TCustomUpDown*>(Value) != nullptr))
        throw EInvalidOperation("Cannot use " + Value->Name() + " as the associate of an up-down");
    // FAssociateProc holds a single saved procedure, so the old associate must get its own back
    // before the new one's is stored over it.
    if (FAssociate != nullptr) {
        FAssociate->SetWindowProc(FAssociateProc);
        FAssociate->RemoveFreeNotification(this);
        FAssociateProc = nullptr;
    }
    FAssociate = Value;
    if (Value == nullptr) return;
    // Asks to be told when the associate is freed first; Notification then drops the pointer.
    Value->FreeNotification(this);
    // The associate's arrow keys step the position too: its window procedure is chained.
    FAssociateProc = Value->GetWindowProc();
    // The original procedure has to be saved before this call. Read afterwards, it would be this
    // hook itself, and AssociateKey would pass messages to itself without end.
    Value->SetWindowProc([this](TMessage& M) { AssociateKey(M); });
    // (A form read from a stream has the buttons and the associate in their places already.)
    if (!ComponentState().Contains(csLoading)) PlaceBesideAssociate();
    // The current position replaces whatever text the associate held when it was attached.
    UpdateAssociate();
}

void TCustomUpDown::AssociateKey(TMessage& Message) {
    // An arrow key handled here is not passed on, so the associate does not act on it as well.
    // With ArrowKeys off or the associate disabled, the key goes down the chain like other
    // messages.
    if (FArrowKeys && Message.Msg == WM_KEYDOWN && (Message.WParam == VK_UP || Message.WParam == VK_DOWN) &&
        FAssociate != nullptr && FAssociate->GetEnabled()) {
        Step(Message.WParam == VK_UP ? btNext : btPrev);
        Message.Result = 0;
        return;
    }
    if (FAssociateProc) FAssociateProc(Message);
}

void TCustomUpDown::PlaceBesideAssociate() {
    if (FAssociate == nullptr || FAssociate->GetParent() == nullptr) return;
    // The bounds set below are taken from the associate's, which count from its parent, so both
    // controls need the same parent.
    if (FParent != FAssociate->GetParent()) SetParent(FAssociate->GetParent());
    TWinControl* a = FAssociate;
    int w = FWidth;
    if (FAlignButton == udRight) {
        // The buttons take their room out of the associate, and the pair keeps the associate's old
        // span. An associate at 10 that is 100 wide, with 16 wide buttons, shrinks to 84, and the
        // buttons run from 94 to 110.
        a->SetWidth(a->GetWidth() - w);
        SetBounds(a->GetLeft() + a->GetWidth(), a->GetTop(), w, a->GetHeight());
    } else {
        // The buttons take the associate's old left edge, so they must be placed before the
        // associate moves right. With the same numbers they sit at 10, and the associate goes to
        // 26 with a width of 84.
        SetBounds(a->GetLeft(), a->GetTop(), w, a->GetHeight());
        a->SetBounds(a->GetLeft() + w, a->GetTop(), a->GetWidth() - w, a->GetHeight());
    }
}

void TCustomUpDown::UpdateAssociate() {
    if (FAssociate == nullptr) return;
    // The value is widened before abs because the lowest int has no positive counterpart in int.
    // The sign is left off until the digits are grouped: with it, "-100" would be four characters
    // and become "-,100".
    AnsiString text = Sysutils::IntToStr(std::abs(static_cast<int64_t>(FPosition)));
    if (FThousands)
        for (int i = static_cast<int>(text.size()) - 3; i > 0; i -= 3)
            text.insert(static_cast<size_t>(i), 1, Sysutils::FormatSettings.ThousandSeparator);
    if (FPosition < 0) text = "-" + text;
    // Text that already matches is not set again.
    if (FAssociate->GetText() != text) FAssociate->SetText(text);
}

bool TCustomUpDown::CanChange() {
    // A step is allowed unless a handler clears the flag, so having no handler means yes.
    bool allow = true;
    if (FOnChanging) FOnChanging(this, allow);
    return allow;
}

void TCustomUpDown::Click(TUDBtnType Button) {
    if (FOnClick) FOnClick(this, Button);
}

void TCustomUpDown::Step(TUDBtnType Button) {
    // A number the user typed into the associate counts.
    ReadAssociate();
    int lo = std::min(FMin, FMax), hi = std::max(FMin, FMax);
    // The sum is made in 64 bits so that a position near the int limits cannot overflow before the
    // range check. With a range of 0 to 100, an increment of 5 and a position of 98, next is 103,
    // which becomes 0 with Wrap and 100 without.
    int64_t next = static_cast<int64_t>(FPosition) + (Button == btNext ? FIncrement : -FIncrement);
    if (next > hi) next = FWrap ? lo : hi;
    if (next < lo) next = FWrap ? hi : lo;
    // The question is put before the position is written. A refusal leaves the position as
    // ReadAssociate left it, and OnClick does not fire.
    if (!CanChange()) return;
    if (next != FPosition) {
        FPosition = static_cast<int>(next);
        UpdateAssociate();
    }
    // OnClick reports the press, not a change: it fires even when the position already stood at
    // the end of the range and did not move.
    Click(Button);
}

TUDBtnType TCustomUpDown::ButtonAt(int X, int Y) const {
    // The split must match the halves drawn in Paint. At the default height of 25, rows 0 to 11
    // belong to the upper button and rows from 12 on to the lower one.
    if (FOrientation == udVertical) return Y < FHeight / 2 ? btNext : btPrev;
    return X >= FWidth / 2 ? btNext : btPrev;
}

void TCustomUpDown::Paint() {
    TRect c = GetClientRect();
    HDC dc = GetCanvas()->GetHandle();
    UINT off = GetEnabled() ? 0u : DFCS_INACTIVE;
    // A button is drawn pushed while FPressed is set and it is the one that was pressed, even if
    // the pointer has since left it.
    auto pushed = [&](TUDBtnType B) { return FPressed && FPressedButton == B ? DFCS_PUSHED : 0u; };
    if (FOrientation == udVertical) {
        TRect up{0, 0, c.Right, c.Bottom / 2}, down{0, c.Bottom / 2, c.Right, c.Bottom};
        Windows::DrawFrameControl(dc, &up, DFC_SCROLL, DFCS_SCROLLUP | off | pushed(btNext));
        Windows::DrawFrameControl(dc, &down, DFC_SCROLL, DFCS_SCROLLDOWN | off | pushed(btPrev));
    } else {
        TRect left{0, 0, c.Right / 2, c.Bottom}, right{c.Right / 2, 0, c.Right, c.Bottom};
        Windows::DrawFrameControl(dc, &left, DFC_SCROLL, DFCS_SCROLLLEFT | off | pushed(btPrev));
        Windows::DrawFrameControl(dc, &right, DFC_SCROLL, DFCS_SCROLLRIGHT | off | pushed(btNext));
    }
}

void TCustomUpDown::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent != nullptr &&
        static_cast<void*>(AComponent) == static_cast<void*>(FAssociate)) {
        // The associate is going away, so its window procedure is not put back. Clearing the
        // pointer keeps the destructor and UpdateAssociate from touching a freed control.
        FAssociate = nullptr;
        FAssociateProc = nullptr;
    }
}

void TCustomUpDown::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !GetEnabled()) return;
    // The focus goes to the associate, so the user can go on typing or using the arrow keys there
    // after a click.
    if (FAssociate != nullptr && FAssociate->CanFocus()) FAssociate->SetFocus();
    FPressed = true;
    FPressedButton = ButtonAt(X, Y);
    Invalidate();
    // The first step happens at once; the timer only adds the repeats. The handle is checked again
    // afterwards because Step runs event handlers.
    Step(FPressedButton);
    if (HandleAllocated())
        Windows::SetTimer(GetHandle(), THeldRepeat::TimerId, THeldRepeat::FirstDelay, nullptr);
}

void TCustomUpDown::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (FPressed && Button == mbLeft) {
        FPressed = false;
        if (HandleAllocated()) Windows::KillTimer(GetHandle(), THeldRepeat::TimerId);
        Invalidate();
    }
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TCustomUpDown::WMTimer(TMessage& Message) {
    if (Message.WParam != THeldRepeat::TimerId) return;
    // Without the capture, the release may never arrive here, so the repeat ends itself and the
    // button is drawn raised again.
    if (!FPressed || !GetMouseCapture()) {
        Windows::KillTimer(GetHandle(), THeldRepeat::TimerId);
        FPressed = false;
        Invalidate();
        return;
    }
    // Setting a timer under the same id replaces it, which turns the long first delay into the
    // short repeat interval.
    Windows::SetTimer(GetHandle(), THeldRepeat::TimerId, THeldRepeat::Interval, nullptr);
    TPoint p = ScreenToClient([] {
        TPoint c;
        Windows::GetCursorPos(c);
        return c;
    }());
    // Stepping pauses while the pointer is off the pressed button, but the timer keeps running, so
    // moving back onto it resumes the repeat.
    if (PtInRect(GetClientRect(), p) && ButtonAt(p.X, p.Y) == FPressedButton) Step(FPressedButton);
}

void TCustomUpDown::KeyDown(uint16_t& Key, TShiftState Shift) {
    TCustomControl::KeyDown(Key, Shift);
    if (!FArrowKeys) return;
    // Right and Up both raise the position, whatever the orientation.
    if (Key == VK_UP || Key == VK_RIGHT) Step(btNext);
    if (Key == VK_DOWN || Key == VK_LEFT) Step(btPrev);
}

void TCustomUpDown::WMSize(TMessage& Message) {
    InheritedMessage(Message);
    // Both button halves are derived from the size, so a resize needs a full repaint.
    Invalidate();
}

void TCustomUpDown::WMGetDlgCode(TMessage& Message) {
    // Asking for the arrow keys keeps dialog navigation from using them to move the focus, which
    // would stop them reaching KeyDown.
    Message.Result = FArrowKeys ? DLGC_WANTARROWS : 0;
}

// ---------------------------------------------------------------------------------------------------
// TTrackBar

const TMessageTable& TTrackBar::ClassMessages() {
    static const TMessageTable t(
        &TCustomControl::ClassMessages(),
        {KELVOR_ON(WM_GETDLGCODE, TTrackBar::WMGetDlgCode), KELVOR_ON(WM_TIMER, TTrackBar::WMTimer),
         KELVOR_ON(CM_ENTER, TTrackBar::CMEnter), KELVOR_ON(CM_EXIT, TTrackBar::CMExit)});
    return t;
}

TTrackBar::TTrackBar(TComponent* AOwner) : TCustomControl(AOwner) {
    FControlStyle = {csCaptureMouse, csClickEvents, csOpaque};
    FWidth = 150;
    FHeight = 45;
    FTabStop = true;
}

void TTrackBar::Changed() {
    if (FOnChange) FOnChange(this);
}

void TTrackBar::SetMin(int Value) {
    if (FMin == Value) return;
    const Paintcheck::TChangeScope change(this, "SetMin");
    FMin = Value;
    // Unlike the up-down, the slider never keeps Min above Max: the other bound is pushed along.
    // This must come before SetPosition, whose clamp relies on ordered bounds.
    if (FMax < FMin) FMax = FMin;
    if (FPosition < FMin) SetPosition(FMin);
    Invalidate();
}

void TTrackBar::SetMax(int Value) {
    if (FMax == Value) return;
    const Paintcheck::TChangeScope change(this, "SetMax");
    FMax = Value;
    // With Min 0, setting Max to -5 pulls Min to -5 as well, and a position of 0 then moves to -5.
    if (FMin > FMax) FMin = FMax;
    if (FPosition > FMax) SetPosition(FMax);
    Invalidate();
}

void TTrackBar::SetPosition(int Value) {
    // Clamping comes before the comparison, so pushing against an end is no change: a bar at 10
    // with Max 10 that is set to 12 neither repaints nor fires OnChange.
    Value = std::clamp(Value, FMin, FMax);
    if (FPosition == Value) return;
    const Paintcheck::TChangeScope change(this, "SetPosition");
    FPosition = Value;
    Invalidate();
    // The new position is stored first, so an OnChange handler that reads Position sees the new
    // value.
    Changed();
}

void TTrackBar::SetFrequency(int Value) {
    if (FFrequency == Value) return;
    const Paintcheck::TChangeScope change(this, "SetFrequency");
    FFrequency = Value;
    Invalidate();
}

void TTrackBar::SetOrientation(TTrackBarOrientation Value) {
    if (FOrientation == Value) return;
    const Paintcheck::TChangeScope change(this, "SetOrientation");
    FOrientation = Value;
    // The bar turns: width and height trade places.
    if (!ComponentState().Contains(csLoading)) SetBounds(FLeft, FTop, FHeight, FWidth);
    Invalidate();
}

void TTrackBar::SetTickMarks(TTickMark Value) {
    if (FTickMarks == Value) return;
    const Paintcheck::TChangeScope change(this, "SetTickMarks");
    FTickMarks = Value;
    Invalidate();
}

void TTrackBar::SetTickStyle(TTickStyle Value) {
    if (FTickStyle == Value) return;
    const Paintcheck::TChangeScope change(this, "SetTickStyle");
    FTickStyle = Value;
    Invalidate();
}

void TTrackBar::SetThumbLength(int Value) {
    if (FThumbLength == Value) return;
    const Paintcheck::TChangeScope change(this, "SetThumbLength");
    // A length below 4 is raised to 4, so the thumb cannot vanish or turn inside out.
    FThumbLength = std::max(4, Value);
    Invalidate();
}

namespace {

constexpr int TrackMargin = 8;

int ThumbBreadth(int ThumbLength) {
    // The breadth is about half the length: 20 gives 11, while 4 would give 2 and is raised to 5.
    return std::max(5, ThumbLength * 11 / 20);
}

// The position one page from Position toward Target, not past it.
int PageToward(int Position, int Target, int PageSize) {
    // With a page of 2, going from 0 toward 5 gives 2, then 4, then 5. When Position equals Target
    // the step is negative, but the check below brings it back to Target.
    int step = Target > Position ? PageSize : -PageSize;
    int next = Position + step;
    if ((step > 0 && next > Target) || (step < 0 && next < Target)) next = Target;
    return next;
}

} // namespace

TRect TTrackBar::ChannelRect() {
    TRect c = GetClientRect();
    int half = ThumbBreadth(FThumbLength) / 2;
    bool vert = FOrientation == trVertical;
    // The channel is inset by half a thumb, so the thumb stays inside the margin at both ends. On
    // a horizontal bar with a client width of 150 and a thumb length of 20, half is 5 and the
    // channel runs from 11 to 139.
    int along0 = TrackMargin + half - 2, along1 = (vert ? c.Bottom : c.Right) - TrackMargin - half + 2;
    // Marks above or to the left need 4 more pixels. With a thumb length of 20 the centre line is
    // at 18, or at 22 with such marks.
    int across = TrackMargin + (FTickMarks == tmTopLeft || FTickMarks == tmBoth ? 4 : 0) + FThumbLength / 2;
    if (vert) return TRect{across - 2, along0, across + 2, along1};
    return TRect{along0, across - 2, along1, across + 2};
}

int TTrackBar::PixelOf(int Position) {
    TRect ch = ChannelRect();
    bool vert = FOrientation == trVertical;
    // Positions map to the channel less 2 pixels at each end, and PositionAt must use the same
    // ends. A channel from 11 to 139 gives 13 to 137.
    int a0 = (vert ? ch.Top : ch.Left) + 2, a1 = (vert ? ch.Bottom : ch.Right) - 2;
    // An empty range has no scale and would divide by zero, so its one position sits at the start.
    if (FMax <= FMin) return a0;
    // In a range of 0 to 10 over those 124 pixels, position 3 lies at 13 + 37 = 50.
    return a0 + Windows::MulDiv(Position - FMin, a1 - a0, FMax - FMin);
}

TRect TTrackBar::ThumbRect() {
    TRect ch = ChannelRect();
    int half = ThumbBreadth(FThumbLength) / 2;
    int p = PixelOf(FPosition);
    if (FOrientation == trVertical) {
        int cx = (ch.Left + ch.Right) / 2;
        // The far edges are exclusive, so the extra 1 keeps the thumb symmetric about the pixel of
        // its position.
        return TRect{cx - FThumbLength / 2, p - half, cx - FThumbLength / 2 + FThumbLength, p + half + 1};
    }
    int cy = (ch.Top + ch.Bottom) / 2;
    return TRect{p - half, cy - FThumbLength / 2, p + half + 1, cy - FThumbLength / 2 + FThumbLength};
}

int TTrackBar::PositionAt(int X, int Y) {
    TRect ch = ChannelRect();
    bool vert = FOrientation == trVertical;
    int a0 = (vert ? ch.Top : ch.Left) + 2, a1 = (vert ? ch.Bottom : ch.Right) - 2;
    int v = vert ? Y : X;
    if (a1 <= a0) return FMin;
    // Adding half the length rounds to the nearest position. Over 13 to 137 with a range of 0 to
    // 10, pixel 56 gives 492 / 124 = 3 and pixel 57 gives 502 / 124 = 4. Points outside the
    // channel are clamped on the next line.
    int64_t pos = FMin + (static_cast<int64_t>(v - a0) * (FMax - FMin) + (a1 - a0) / 2) / (a1 - a0);
    return static_cast<int>(std::clamp<int64_t>(pos, FMin, FMax));
}

void TTrackBar::SetPositionUser(int Value) {
    SetPosition(Value);
}

void TTrackBar::Paint() {
    TCanvas* c = GetCanvas();
    TRect client = GetClientRect();
    c->GetBrush()->SetColor(GetColor());
    c->GetBrush()->SetStyle(bsSolid);
    c->FillRect(client);
    HDC dc = c->GetHandle();
    TRect ch = ChannelRect();
    Windows::DrawEdge(dc, &ch, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
    // Tick marks every Frequency positions, longer at both ends.
    if (FTickStyle == tsAuto && FFrequency > 0 && FMax > FMin) {
        c->GetPen()->SetColor(clBtnText);
        TRect th = ThumbRect();
        bool vert = FOrientation == trVertical;
        auto tick = [&](int Pos, int Length) {
            int p = PixelOf(Pos);
            // A mark from B across the bar, Extent long (negative: toward the top or left).
            auto mark = [&](int B, int Extent) {
                if (vert) {
                    c->MoveTo(B, p);
                    c->LineTo(B + Extent, p);
                } else {
                    c->MoveTo(p, B);
                    c->LineTo(p, B + Extent);
                }
            };
            // Marks start just clear of the thumb's edge and point away from it, so they stay
            // visible wherever the thumb stands. tmBoth passes both tests and draws two rows.
            if (FTickMarks != tmTopLeft) mark((vert ? th.Right : th.Bottom) + 2, Length);
            if (FTickMarks != tmBottomRight) mark((vert ? th.Left : th.Top) - 3, -Length);
        };
        // The enclosing test for a positive Frequency is what lets this loop end.
        for (int pos = FMin; pos <= FMax; pos += FFrequency)
            tick(pos, pos == FMin || pos == FMax ? 4 : 3);
        // Max gets its mark even when the steps miss it: a range of 0 to 10 with a Frequency of 3
        // marks 0, 3, 6 and 9 in the loop and 10 here.
        tick(FMax, 4);
        dc = c->GetHandle();
    }
    // The thumb is drawn after the channel because it must cover it.
    TRect th = ThumbRect();
    Windows::FillRect(dc, &th, Windows::GetSysColorBrush(COLOR_BTNFACE));
    TRect e = th;
    Windows::DrawEdge(dc, &e, EDGE_RAISED, BF_RECT);
    if (Focused()) {
        TRect f = client;
        Windows::DrawFocusRect(dc, &f);
    }
}

void TTrackBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    if (CanFocus() && !Focused()) SetFocus();
    TRect th = ThumbRect();
    if (PtInRect(th, {X, Y})) {
        FDragging = true;
        // Keeps the distance from the thumb's centre to the grabbed point, so the thumb does not
        // jump when the drag starts. Grabbed at 78 with its centre at 75, the offset is 3, and
        // moving to 90 places the centre by 87.
        FDragOffset = (FOrientation == trVertical ? Y - PixelOf(FPosition) : X - PixelOf(FPosition));
        return;
    }
    // A press on the channel pages toward the point, and repeats while held.
    FPageTarget = PositionAt(X, Y);
    // The target is fixed at the press. The timer pages toward that point even if the pointer
    // moves on while the button is held.
    SetPositionUser(PageToward(FPosition, FPageTarget, FPageSize));
    if (HandleAllocated())
        Windows::SetTimer(GetHandle(), THeldRepeat::TimerId, THeldRepeat::FirstDelay, nullptr);
}

void TTrackBar::MouseMove(TShiftState Shift, int X, int Y) {
    TCustomControl::MouseMove(Shift, X, Y);
    if (!FDragging) return;
    int v = FOrientation == trVertical ? Y - FDragOffset : X - FDragOffset;
    // PositionAt reads only the coordinate along the bar, so the other is passed as 0 and the
    // pointer may stray sideways during a drag.
    SetPositionUser(FOrientation == trVertical ? PositionAt(0, v) : PositionAt(v, 0));
}

void TTrackBar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft) {
        FDragging = false;
        if (HandleAllocated()) Windows::KillTimer(GetHandle(), THeldRepeat::TimerId);
    }
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TTrackBar::WMTimer(TMessage& Message) {
    if (Message.WParam != THeldRepeat::TimerId) return;
    // Paging ends once the thumb reaches the pressed point, or when the capture is lost and no
    // release may follow.
    if (!GetMouseCapture() || FPosition == FPageTarget) {
        Windows::KillTimer(GetHandle(), THeldRepeat::TimerId);
        return;
    }
    Windows::SetTimer(GetHandle(), THeldRepeat::TimerId, THeldRepeat::Interval, nullptr);
    SetPositionUser(PageToward(FPosition, FPageTarget, FPageSize));
}

void TTrackBar::KeyDown(uint16_t& Key, TShiftState Shift) {
    TCustomControl::KeyDown(Key, Shift);
    switch (Key) {
    case VK_LEFT:
    case VK_UP:
        // Left and Up lower the value here, while Up raises it on the up-down. The key cases need
        // no range checks because SetPosition clamps.
        SetPositionUser(FPosition - FLineSize);
        break;
    case VK_RIGHT:
    case VK_DOWN:
        SetPositionUser(FPosition + FLineSize);
        break;
    case VK_PRIOR:
        SetPositionUser(FPosition - FPageSize);
        break;
    case VK_NEXT:
        SetPositionUser(FPosition + FPageSize);
        break;
    case VK_HOME:
        SetPositionUser(FMin);
        break;
    case VK_END:
        SetPositionUser(FMax);
        break;
    default:
        break;
    }
}

void TTrackBar::WMGetDlgCode(TMessage& Message) {
    Message.Result = DLGC_WANTARROWS;
}

void TTrackBar::CMEnter(TMessage& Message) {
    InheritedMessage(Message);
    // The focus rectangle is drawn only while focused, so gaining the focus needs a repaint, as
    // does losing it in CMExit.
    Invalidate();
}

void TTrackBar::CMExit(TMessage& Message) {
    InheritedMessage(Message);
    Invalidate();
}

// ---------------------------------------------------------------------------------------------------
// Published properties of the unit.

const TClassInfo& TCustomUpDown::ClassTypeInfo() {
    // No properties are published at this level; TUpDown lists them.
    static const TClassInfo info("TCustomUpDown", &TCustomControl::ClassTypeInfo(), {});
    return info;
}

const TClassInfo& TUpDown::ClassTypeInfo() {
    // Each default repeats the field's initial value in the class declaration, so a change to one
    // has to be made in the other too.
    static const TClassInfo info(
        "TUpDown", &TCustomUpDown::ClassTypeInfo(),
        {KELVOR_PROPERTY(TUpDown, AlignButton).SetDefault(udRight),
         KELVOR_PROPERTY(TUpDown, ArrowKeys).SetDefault(1), KELVOR_PROPERTY(TUpDown, Associate),
         KELVOR_PROPERTY(TUpDown, Increment).SetDefault(1), KELVOR_PROPERTY(TUpDown, Max).SetDefault(100),
         KELVOR_PROPERTY(TUpDown, Min).SetDefault(0),
         KELVOR_PROPERTY(TUpDown, Orientation).SetDefault(udVertical),
         KELVOR_PROPERTY(TUpDown, Position).SetDefault(0), KELVOR_PROPERTY(TUpDown, Thousands).SetDefault(1),
         KELVOR_PROPERTY(TUpDown, Wrap).SetDefault(0)},
        TypInfo::ComponentFactory<TUpDown>());
    return info;
}

const TClassInfo& TTrackBar::ClassTypeInfo() {
    // These defaults also mirror the initial field values, except TabStop, whose value of 1
    // matches what the constructor sets.
    static const TClassInfo info("TTrackBar", &TCustomControl::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TTrackBar, Frequency).SetDefault(1),
                                  KELVOR_PROPERTY(TTrackBar, LineSize).SetDefault(1),
                                  KELVOR_PROPERTY(TTrackBar, Max).SetDefault(10),
                                  KELVOR_PROPERTY(TTrackBar, Min).SetDefault(0),
                                  KELVOR_PROPERTY(TTrackBar, Orientation).SetDefault(trHorizontal),
                                  KELVOR_PROPERTY(TTrackBar, PageSize).SetDefault(2),
                                  KELVOR_PROPERTY(TTrackBar, Position).SetDefault(0),
                                  KELVOR_PROPERTY(TTrackBar, ThumbLength).SetDefault(20),
                                  KELVOR_PROPERTY(TTrackBar, TickMarks).SetDefault(tmBottomRight),
                                  KELVOR_PROPERTY(TTrackBar, TickStyle).SetDefault(tsAuto),
                                  KELVOR_PROPERTY(TTrackBar, TabStop).SetDefault(1)},
                                 TypInfo::ComponentFactory<TTrackBar>());
    return info;
}

namespace {

// The unit's components are registered by class name, so that the component format can make them.
[[maybe_unused]] const bool ComCtrlsRegistered = [] {
    // Runs during static initialisation. The type data comes from functions rather than plain
    // globals, so the slider's and the buttons' tables are built when asked for here.
    Classes::RegisterClasses({&TUpDown::ClassTypeInfo(), &TTrackBar::ClassTypeInfo(),
                              &TTabSheet::ClassTypeInfo(), &TPageControl::ClassTypeInfo(),
                              &TStatusBar::ClassTypeInfo()});
    return true;
}();

} // namespace

void TCustomUpDown::SetIncrement(int Value) {
    // The value is not range checked. With 0, a press leaves the position alone but still fires
    // OnClick; a negative value reverses the two buttons.
    Paintcheck::ChangeField(this, FIncrement, std::move(Value), "SetIncrement");
}

void TCustomUpDown::SetWrap(bool Value) {
    // Wrap matters only in Step; SetPosition clamps either way.
    Paintcheck::ChangeField(this, FWrap, std::move(Value), "SetWrap");
}

void TCustomUpDown::SetArrowKeys(bool Value) {
    // The flag is read at each key press and dialog query, so changing it needs no new hook on the
    // associate.
    Paintcheck::ChangeField(this, FArrowKeys, std::move(Value), "SetArrowKeys");
}

void TCustomUpDown::SetOnClick(TUDClickEvent Value) {
    Paintcheck::ChangeHandler(this, FOnClick, std::move(Value), "SetOnClick");
}

void TCustomUpDown::SetOnChanging(TUDChangingEvent Value) {
    Paintcheck::ChangeHandler(this, FOnChanging, std::move(Value), "SetOnChanging");
}

void TTrackBar::SetLineSize(int Value) {
    Paintcheck::ChangeField(this, FLineSize, std::move(Value), "SetLineSize");
}

void TTrackBar::SetPageSize(int Value) {
    // A page size of 0 makes channel presses and the page keys leave the position where it is.
    Paintcheck::ChangeField(this, FPageSize, std::move(Value), "SetPageSize");
}

void TTrackBar::SetOnChange(TNotifyEvent Value) {
    Paintcheck::ChangeHandler(this, FOnChange, std::move(Value), "SetOnChange");
}
