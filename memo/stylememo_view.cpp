// Kelvor styled-text memo: the window (creation, destruction, resizing), the view over the text (origins,
// top line, smooth scrolling, bringing the caret into view), the scroll-bar messages and the wheel, and
// the caret's place.
#include "memo/stylememo.h"
#include "memo/stylememo_internal.h"

#include "platform/rtl/winbase.h"

#include <algorithm>
#include <cstdlib>

using namespace Pmsupport;
using namespace Stylememo;

namespace {

// Smooth scrolling moves by a timer: one step a frame, the window never waits for it.
constexpr UINT_PTR AnimTimer = 0x504D;
constexpr UINT AnimFrame = 15;

bool Designing(const TComponent* C) {
    return C->ComponentState().Contains(csDesigning);
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Window creation and destruction

void TStyleMemo::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    if (FView.ShowVScroll) Params.Style |= WS_VSCROLL;
    if (FView.ShowHScroll) Params.Style |= WS_HSCROLL;
    AddBorderStyle(Params, FLook.BorderStyle);
}

void TStyleMemo::CMCtl3Dchanged(TMessage& Message) {
    InheritedMessage(Message);
    if (FLook.BorderStyle == bsSingle) RecreateWnd();
}

void TStyleMemo::CreateHandle() {
    if (HandleAllocated()) return;
    TCustomControl::CreateHandle();
    FSel.PadSpaces.clear();
    FSel.KeepX = NoKeepX;
    FView.ScreenWidth = GetClientWidth();
    FObjects.Offscreen = std::make_unique<TBitmap>();
    FObjects.Offscreen->SetSize(std::max(FView.ScreenWidth, 1), OffscreenHeight());
    FObjects.ScreenCanvas =
        std::make_unique<TStyleMemoCanvas>(TCustomControl::GetCanvas(), GetFont(), FObjects.AltFont.get());
    SelectFormatTarget();
    UpdateFontDependantFields();
    if (!Designing(this) && FSettings.UpdateMode == umBackground) StartFormatThread();
    Reformat();
    FViewport.TopOrigin = 0;
    FViewport.DisplayLeft = 0;
    FAnim.X = FAnim.Y = 0;
    FNav.Top->SetPos(0);
    setVScrollParams();
    setHScrollParams();
    SetCaretWidth(FCaret.AutoWidth ? 0 : FCaret.WidthValue);
    Windows::SetScrollPos(GetHandle(), SB_VERT, FViewport.TopOrigin / FView.VScrollUnit, true);
    Windows::SetScrollPos(GetHandle(), SB_HORZ, 0, true);
    if (FEvents.OnVScroll) FEvents.OnVScroll(this);
}

void TStyleMemo::DestroyWnd() {
    DestroyWidget();
}

void TStyleMemo::DestroyWidget() {
    if (FCaret.Focused && HandleAllocated()) Windows::DestroyCaret();
    TCustomControl::DestroyWnd();
}

void TStyleMemo::DestroyWindowHandle() {
    if (HandleAllocated()) Windows::KillTimer(GetHandle(), AnimTimer);
    FAnim.X = FAnim.Y = 0;
    FObjects.Offscreen.reset();
    StopFormatThread();
    SetCanvas(nullptr);
    FObjects.ScreenCanvas.reset();
    TCustomControl::DestroyWindowHandle();
}

int32_t TStyleMemo::OffscreenHeight() {
    // One display line, but no taller than the window shows (a line height may be up to 65535).
    return std::clamp(FMetrics.LineHeight, 1, std::max(GetClientHeight(), 1));
}

TRect TStyleMemo::GetEditRect() {
    return GetClientRect();
}

int32_t TStyleMemo::getLineHeight() {
    return Designing(this) && FFontMeasures.AutoLineHeight ? 0 : FMetrics.LineHeight;
}

void TStyleMemo::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    bool atEnd = false;
    if (HasWindow())
        atEnd = FViewport.TopOrigin < static_cast<int64_t>(FParagraphs->VisibleLines) * FMetrics.LineHeight -
                                          GetEditRect().Bottom + 5;
    TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (!HasWindow() || FView.ComputingScroll) return;
    setHScrollParams();
    setVScrollParams();
    Windows::SetScrollPos(GetHandle(), SB_HORZ, FViewport.DisplayLeft / FView.HScrollUnit, true);
    Windows::SetScrollPos(GetHandle(), SB_VERT, FViewport.TopOrigin / FView.VScrollUnit, true);
    const int64_t m =
        static_cast<int64_t>(FParagraphs->VisibleLines) * FMetrics.LineHeight - GetEditRect().Bottom + 3;
    if (atEnd && m < FViewport.TopOrigin)
        SetTopLeft(static_cast<int32_t>(std::max<int64_t>(0, m)), FViewport.DisplayLeft, 0);
}

// ---------------------------------------------------------------------------------------------------
// Scroll bars

// ---------------------------------------------------------------------------------------------------
// The view

int32_t TStyleMemo::TopVisibleLine() {
    return FViewport.TopOrigin / FMetrics.LineHeight;
}

int32_t TStyleMemo::getTopLine() {
    return FNav.Top->getVisibleLineNumber();
}

void TStyleMemo::setTopLine(int32_t Line) {
    FNav.Top->setVisibleLineNumber(std::max(Line, 0));
    setTopOrigin(FNav.Top->getVisibleLineNumber() * FMetrics.LineHeight);
}

void TStyleMemo::setTopOrigin(int32_t Y) {
    SetTopLeft(Y, FViewport.DisplayLeft, FSettings.ScrollTime);
}

void TStyleMemo::setDisplayLeft(int32_t X) {
    SetTopLeft(FViewport.TopOrigin, X, FSettings.ScrollTime);
}

void TStyleMemo::ScrollContents(int32_t DX, int32_t DY) {
    if (DX == 0 && DY == 0) return;
    TRect area = GetEditRect();
    if (DX < -32768 || DX > 32767 || DY < -32768 || DY > 32767 || std::abs(DX) >= area.Right ||
        std::abs(DY) >= area.Bottom) {
        Invalidate();
        return;
    }
    Windows::ScrollWindow(GetHandle(), DX, DY, &area, &area);
}

void TStyleMemo::SetTopLeft(int32_t Top, int32_t Left, int32_t Time) {
    TpmEvents events;
    const int32_t dx = FViewport.DisplayLeft - Left;
    if (dx != 0) {
        events += pmeHScroll;
        FCaret.X += dx;
        if (FSel.KeepX != NoKeepX) FSel.KeepX += dx;
        FViewport.DisplayLeft = Left;
        if (HasWindow() && FView.ShowHScroll)
            Windows::SetScrollPos(GetHandle(), SB_HORZ, Left / FView.HScrollUnit, true);
    }
    const int32_t dy = FViewport.TopOrigin - Top;
    if (dy != 0) {
        events += pmeVScroll;
        FViewport.TopOrigin = Top;
        if (HasWindow()) FNav.Top->setVisibleLineNumber(std::max(0, Top / FMetrics.LineHeight));
        FCaret.Y += dy;
        if (HasWindow() && FView.ShowVScroll)
            Windows::SetScrollPos(GetHandle(), SB_VERT, Top / FView.VScrollUnit, true);
    }
    if (!HasWindow() || events.Empty()) return;
    const uint32_t now = Ticks();
    // The origins move at once; what the window shows follows, at once or frame by frame. A scroll asked
    // while one is on its way jumps there, so that text arriving fast never waits for an animation.
    const bool immediate =
        Time == 0 || (FView.KeyScrolling && now - FView.ScrollEndTick < 201) || Scrolling();
    if (immediate) {
        const int32_t sx = dx + FAnim.X;
        const int32_t sy = dy + FAnim.Y;
        FAnim.X = FAnim.Y = 0;
        Windows::KillTimer(GetHandle(), AnimTimer);
        ScrollContents(sx, sy);
    } else {
        FAnim.X = dx;
        FAnim.Y = dy;
        FAnim.TotalX = dx;
        FAnim.TotalY = dy;
        FAnim.Time = Time;
        FAnim.Start = now;
        FAnim.Last = now;
        FAnim.ByKey = FView.KeyScrolling;
        FView.ScrollEndTick = now + static_cast<uint32_t>(std::abs(Time));
        Windows::SetTimer(GetHandle(), AnimTimer, AnimFrame, nullptr);
    }
    if (FView.KeyScrolling && immediate) FView.ScrollEndTick = now;
    if (FCaret.Focused) PlaceCaret();
    if (dx != 0 && FEvents.OnHScroll) FEvents.OnHScroll(this);
    if (dy != 0 && FEvents.OnVScroll) FEvents.OnVScroll(this);
    DoNotify(FObservers.Changes, events);
}

void TStyleMemo::WMTimer(TWMTimer& Message) {
    if (Message.TimerID() != AnimTimer) {
        InheritedMessage(Message.Message);
        return;
    }
    AnimationStep();
}

void TStyleMemo::AnimationStep() {
    if (!HasWindow() || !Scrolling()) {
        if (HandleAllocated()) Windows::KillTimer(GetHandle(), AnimTimer);
        return;
    }
    const uint32_t g = Ticks();
    const int64_t elapsed = static_cast<int64_t>(g - FAnim.Start);
    const int64_t time = std::abs(FAnim.Time);
    if (elapsed >= time + AnimFrame) {
        // Late (a busy window thread): the view gets where it is going.
        FinishAnimation();
        return;
    }
    // Speeding up (a positive time) or at constant speed (negative), at least a pixel a step, never past
    // the target.
    auto step = [&](int32_t Total, int32_t Remaining) -> int32_t {
        if (Remaining == 0) return 0;
        int64_t s = FAnim.Time > 0
                        ? elapsed * Remaining / (2 * time)
                        : static_cast<int64_t>(Total) * static_cast<int64_t>(g - FAnim.Last) / time;
        if (Total <= 0)
            s = std::max<int64_t>(s - 1, Remaining);
        else
            s = std::min<int64_t>(s + 1, Remaining);
        return static_cast<int32_t>(s);
    };
    const int32_t sx = step(FAnim.TotalX, FAnim.X);
    const int32_t sy = step(FAnim.TotalY, FAnim.Y);
    FAnim.X -= sx;
    FAnim.Y -= sy;
    FAnim.Last = g;
    ScrollContents(sx, sy);
    if (FCaret.Focused) PlaceCaret();
    Update();
    if (!Scrolling()) {
        Windows::KillTimer(GetHandle(), AnimTimer);
        if (FAnim.ByKey) FView.ScrollEndTick = g;
    }
}

void TStyleMemo::FinishAnimation() {
    if (!Scrolling()) return;
    const int32_t sx = FAnim.X;
    const int32_t sy = FAnim.Y;
    FAnim.X = FAnim.Y = 0;
    if (FAnim.ByKey) FView.ScrollEndTick = Ticks();
    if (HandleAllocated()) {
        Windows::KillTimer(GetHandle(), AnimTimer);
        ScrollContents(sx, sy);
        if (FCaret.Focused) PlaceCaret();
    }
}

void TStyleMemo::ScrollInView() {
    if (FUpdateCount > 0 || !HasWindow()) return;
    int32_t caretPar = FNav.Caret->GetParNb();
    if (!HasState(FNav.Caret->GetPar(), pmpFormatted)) EnsureLayout(TLayoutRange::Pars(caretPar, caretPar));
    if (HasState(FNav.Caret->GetPar(), pmpHidden)) {
        TUpdateBracket bracket(this);
        FNav.Caret->ExpandAllLevels();
        FParagraphs->CollapseExpandPar(caretPar, 1, 31, false);
    }
    int32_t x = FViewport.DisplayLeft;
    if ((FFormat.WordWrap && FFormat.ColumnWrap <= 0) ||
        ((FFormat.Alignment == taRightJustify || FFormat.Alignment == taCenter) &&
         FViewport.DisplayLeft == 0)) {
        x = 0;
    } else {
        const int32_t w5 = FMetrics.CharWidth * 5;
        if (FCaret.X >= FViewport.EditWidth)
            x += w5 * ((FCaret.X - FViewport.EditWidth) / w5 + 1);
        else if (FCaret.X < 0)
            x = std::max(0, x + w5 * (FCaret.X / w5 - 1));
    }
    int32_t y = FViewport.TopOrigin;
    const int32_t bottom = GetEditRect().Bottom;
    if (FCaret.Y < 0) {
        y = FNav.Caret->getVisibleLineNumber() * FMetrics.LineHeight;
    } else if (FCaret.Y > bottom - FMetrics.LineHeight - 3) {
        caretPar = FNav.Caret->GetParNb();
        const int32_t from = FSettings.ScrollTime == 0 || FView.KeyScrolling
                                 ? std::max(0, caretPar - FView.VisibleLines - 1)
                                 : FNav.Top->GetParNb();
        EnsureLayout(TLayoutRange::Pars(from, caretPar));
        const int32_t line = FNav.Caret->getVisibleLineNumber();
        int64_t e;
        if (FSettings.Options.Contains(pmoNoFineScroll)) {
            e = static_cast<int64_t>(std::max(line - FView.VisibleLines + 2, 0)) * FMetrics.LineHeight;
        } else {
            e = static_cast<int64_t>(line + 1) * FMetrics.LineHeight - bottom + 1;
            if (line == FParagraphs->VisibleLines - 1) e += 2;
        }
        y = static_cast<int32_t>(std::min<int64_t>(e, static_cast<int64_t>(line) * FMetrics.LineHeight));
    }
    SetTopLeft(y, x, FSettings.ScrollTime);
}

void TStyleMemo::RefreshDisplay() {
    if (!HasWindow()) return;
    RefreshView();
    Update();
}

void TStyleMemo::RefreshView() {
    if (!HasWindow()) return;
    const int32_t limit = std::max(FParagraphs->VisibleLines - FView.VisibleLines + 1, 0);
    if (TopVisibleLine() > limit) setTopLine(limit);
    Invalidate();
    UpdateCaret();
}

// ---------------------------------------------------------------------------------------------------
// Scroll-bar messages and the wheel

void TStyleMemo::WMVSCROLL(TWMScroll& Message) {
    Message.Message.Result = 0;
    if (FUpdateCount > 0) return;
    const bool keyScrolling = FView.KeyScrolling;
    FView.KeyScrolling = true;
    const int32_t top = TopVisibleLine();
    const int32_t lines = FParagraphs->VisibleLines;
    switch (Message.ScrollCode()) {
    case SB_LINEUP:
        if (FViewport.TopOrigin > 0) {
            if (FViewport.TopOrigin % FMetrics.LineHeight != 0)
                setTopLine(getTopLine());
            else
                setTopOrigin(FViewport.TopOrigin - FMetrics.LineHeight);
        }
        break;
    case SB_LINEDOWN:
        if (top < lines - 1 && top < lines - FView.VisibleLines + 2)
            setTopOrigin(FViewport.TopOrigin + FMetrics.LineHeight);
        break;
    case SB_PAGEUP: {
        const int32_t target = std::max(top - FView.VisibleLines + 2, 0);
        TStyleNavigator* w = FNav.Work[1];
        w->setVisibleLineNumber(target);
        EnsureLayout(TLayoutRange::Pars(w->GetParNb(), FNav.Top->GetParNb() - 1));
        setTopOrigin(target * FMetrics.LineHeight);
        break;
    }
    case SB_PAGEDOWN: {
        const int64_t a = static_cast<int64_t>(top + FView.VisibleLines - 1) * FMetrics.LineHeight;
        const int64_t b =
            std::max<int64_t>(0, static_cast<int64_t>(lines) * FMetrics.LineHeight - GetClientHeight() + 3);
        setTopOrigin(static_cast<int32_t>(std::min(a, b)));
        break;
    }
    case SB_THUMBTRACK: {
        const int64_t pos = static_cast<uint16_t>(Message.Pos());
        int64_t y = pos * FView.VScrollUnit;
        if (FSettings.Options.Contains(pmoNoFineScroll))
            y = FMetrics.LineHeight * System::Round(static_cast<double>(y) / FMetrics.LineHeight);
        setTopOrigin(static_cast<int32_t>(y));
        break;
    }
    default:
        break;
    }
    Update();
    FView.KeyScrolling = keyScrolling;
}

void TStyleMemo::WMHSCROLL(TWMScroll& Message) {
    Message.Message.Result = 0;
    if (FUpdateCount > 0) return;
    const bool keyScrolling = FView.KeyScrolling;
    FView.KeyScrolling = true;
    const int32_t c = GetClientWidth();
    switch (Message.ScrollCode()) {
    case SB_LINELEFT:
        setDisplayLeft(std::max(FViewport.DisplayLeft - c / 20 - 1, 0));
        break;
    case SB_LINERIGHT:
        setDisplayLeft(FViewport.DisplayLeft + c / 20 + 1);
        break;
    case SB_PAGELEFT:
        setDisplayLeft(std::max(FViewport.DisplayLeft + c / 20 - c, 0));
        break;
    case SB_PAGERIGHT:
        setDisplayLeft(FViewport.DisplayLeft + c - c / 20);
        break;
    case SB_THUMBTRACK:
        SetTopLeft(FViewport.TopOrigin, static_cast<uint16_t>(Message.Pos()) * FView.HScrollUnit, 0);
        break;
    default:
        break;
    }
    Update();
    FView.KeyScrolling = keyScrolling;
}

bool TStyleMemo::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
    int32_t n = FSettings.MouseWheelFactor;
    if (n < 0) {
        UINT lines = 3;
        Windows::SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
        // The setting "one screen at a time".
        n = lines == static_cast<UINT>(-1) ? std::max(1, FView.VisibleLines - 2)
                                           : static_cast<int32_t>(lines);
    }
    FView.WheelRemainder += WheelDelta * n;
    int64_t l = TopVisibleLine();
    while (FView.WheelRemainder < -119) {
        FView.WheelRemainder += 120;
        ++l;
    }
    while (FView.WheelRemainder > 119) {
        FView.WheelRemainder -= 120;
        --l;
    }
    const int32_t lines = FParagraphs->VisibleLines;
    l = std::min<int64_t>(l, lines - FView.VisibleLines + 1);
    l = std::max<int64_t>(l, 0);
    int64_t y = l * FMetrics.LineHeight;
    if (!FSettings.Options.Contains(pmoNoFineScroll))
        y = std::min(y, std::max<int64_t>(
                            static_cast<int64_t>(lines) * FMetrics.LineHeight - GetEditRect().Bottom + 3, 0));
    SetTopLeft(static_cast<int32_t>(y), FViewport.DisplayLeft, 0);
    TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// The caret

int32_t TStyleMemo::GetCaretWidth() {
    if (FSel.Length == 0 && FSettings.Overwrite && FSettings.Options.Contains(pmoWideOverwriteCaret) &&
        HasWindow())
        return std::max(1, FNav.Caret->getDisplayWidth());
    return FCaret.AutoWidth ? FMetrics.LineHeight / 14 + 1 : FCaret.WidthValue;
}

void TStyleMemo::PlaceCaret() {
    if (!HandleAllocated()) return;
    const int32_t x =
        FFormat.WordWrap && FCaret.X >= FViewport.EditWidth ? FViewport.EditWidth - 1 : FCaret.X;
    // Where the window shows the caret's line while a smooth scroll is on its way.
    Windows::SetCaretPos(x + FAnim.X, FCaret.Y + FAnim.Y);
}

void TStyleMemo::UpdateCaret(bool Recreate) {
    if (FUpdateCount > 0) return;
    if (HasWindow()) {
        if (!HasState(FNav.Caret->GetPar(), pmpFormatted)) {
            // Formatting the caret's paragraph updates the caret itself.
            if (EnsureLayout(TLayoutRange::Caret()).Formatted && HasState(FNav.Caret->GetPar(), pmpFormatted))
                return;
        }
        FCaret.X = FNav.Caret->GetDisplayX();
        for (char c : FSel.PadSpaces) {
            if (c == ' ') {
                FCaret.X += FMetrics.CharWidth;
            } else if (c == '\t' && FFormat.TabStops != 0) {
                const int32_t u =
                    FFormat.TabStops > 0 ? FFormat.TabStops * FMetrics.CharWidth : -FFormat.TabStops;
                FCaret.X = u * ((FCaret.X + FViewport.DisplayLeft - FFormat.LeftMargin) / u + 1) +
                           FFormat.LeftMargin - FViewport.DisplayLeft;
            }
        }
    }
    FCaret.Y = FNav.Caret->getVisibleLineNumber() * FMetrics.LineHeight - FViewport.TopOrigin;
    if (FCaret.Focused && HasWindow() && !FSettings.DisplayOnly) {
        if (Recreate || (FSettings.Overwrite && FSettings.Options.Contains(pmoWideOverwriteCaret))) {
            Windows::DestroyCaret();
            Windows::CreateCaret(GetHandle(), nullptr, std::max(1, GetCaretWidth()), FMetrics.LineHeight);
            Windows::ShowCaret(GetHandle());
        }
        PlaceCaret();
    }
    const int32_t pos = FNav.Caret->GetPos();
    const int32_t style = getCurrentStyle();
    TpmEvents events;
    if (pos != FCaret.LastPos || FSel.PadSpaces != FCaret.LastPad) {
        FCaret.LastPos = pos;
        FCaret.LastPad = FSel.PadSpaces;
        if (FEvents.OnSelMove) FEvents.OnSelMove(this);
        events += pmeSelMove;
    }
    if (style != FCaret.LastStyle) {
        FCaret.LastStyle = style;
        events += pmeStyleChange;
        if (FEvents.OnStyleChange) FEvents.OnStyleChange(this);
    }
    if (!events.Empty()) DoNotify(FObservers.Changes, events);
}

void TStyleMemo::WMSetFocus(TWMSetFocus& Message) {
    InheritedMessage(Message.Message);
    FCaret.Focused = true;
    if (!FSettings.DisplayOnly && HasWindow()) {
        Windows::CreateCaret(GetHandle(), nullptr, std::max(1, GetCaretWidth()), FMetrics.LineHeight);
        PlaceCaret();
        Windows::ShowCaret(GetHandle());
    }
    if (FLook.HideSelection && FSel.Length != 0 && FUpdateCount == 0)
        InvalidateLines(LineOf(FNav.SelStart), LineOf(FNav.SelEnd), false);
}

void TStyleMemo::WMKillFocus(TWMKillFocus& Message) {
    InheritedMessage(Message.Message);
    FCaret.Focused = false;
    if (!FSettings.DisplayOnly && HandleAllocated()) Windows::DestroyCaret();
    if (FLook.HideSelection && FSel.Length != 0 && FUpdateCount == 0)
        InvalidateLines(LineOf(FNav.SelStart), LineOf(FNav.SelEnd), false);
}
