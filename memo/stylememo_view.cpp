// Kelvor styled-text memo: the window (creation, destruction, resizing), the view over the text (origins,
// top line, smooth scrolling, bringing the caret into view), the scroll bars and the wheel, and the caret's
// place.
#include "memo/stylememo.h"
#include "memo/stylememo_internal.h"

#include "platform/rtl/winbase.h"

#include <algorithm>
#include <cstdlib>

using namespace Pmsupport;
using namespace Stylememo;

namespace {

constexpr int32_t NoKeepX = INT32_MIN;
// Scroll-bar ranges stay below this many units, so that 16-bit thumb positions reach every origin.
constexpr int64_t ScrollUnits = 32760;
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
    if (FShowVScroll) Params.Style |= WS_VSCROLL;
    if (FShowHScroll) Params.Style |= WS_HSCROLL;
    AddBorderStyle(Params, FBorderStyle);
}

void TStyleMemo::CMCtl3Dchanged(TMessage& Message) {
    InheritedMessage(Message);
    if (FBorderStyle == bsSingle) RecreateWnd();
}

void TStyleMemo::CreateHandle() {
    if (HandleAllocated()) return;
    TCustomControl::CreateHandle();
    FPadSpaces.clear();
    FKeepX = NoKeepX;
    FScreenWidth = GetClientWidth();
    FOffscreen = std::make_unique<TBitmap>();
    FOffscreen->SetSize(std::max(FScreenWidth, 1), OffscreenHeight());
    FScreenCanvas =
        std::make_unique<TStyleMemoCanvas>(TCustomControl::GetCanvas(), GetFont(), FAltFont.get());
    SelectFormatTarget();
    UpdateFontDependantFields();
    if (!Designing(this) && FUpdateMode == umBackground) StartFormatThread();
    Reformat();
    FTopOrigin = 0;
    FDisplayLeft = 0;
    FAnimX = FAnimY = 0;
    FTopNav->SetPos(0);
    setVScrollParams();
    setHScrollParams();
    SetCaretWidth(FAutoCaretWidth ? 0 : FCaretWidthValue);
    Windows::SetScrollPos(GetHandle(), SB_VERT, FTopOrigin / FVScrollUnit, true);
    Windows::SetScrollPos(GetHandle(), SB_HORZ, 0, true);
    if (FOnVScroll) FOnVScroll(this);
}

void TStyleMemo::DestroyWnd() {
    DestroyWidget();
}

void TStyleMemo::DestroyWidget() {
    if (FFocused && HandleAllocated()) Windows::DestroyCaret();
    TCustomControl::DestroyWnd();
}

void TStyleMemo::DestroyWindowHandle() {
    if (HandleAllocated()) Windows::KillTimer(GetHandle(), AnimTimer);
    FAnimX = FAnimY = 0;
    FOffscreen.reset();
    StopFormatThread();
    SetCanvas(nullptr);
    FScreenCanvas.reset();
    TCustomControl::DestroyWindowHandle();
}

int32_t TStyleMemo::OffscreenHeight() {
    // One display line, but no taller than the window shows (a line height may be up to 65535).
    return std::clamp(FLineHeight, 1, std::max(GetClientHeight(), 1));
}

TRect TStyleMemo::GetEditRect() {
    return GetClientRect();
}

int32_t TStyleMemo::getLineHeight() {
    return Designing(this) && FAutoLineHeight ? 0 : FLineHeight;
}

void TStyleMemo::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    bool atEnd = false;
    if (HasWindow())
        atEnd = FTopOrigin <
                static_cast<int64_t>(FParagraphs->VisibleLines) * FLineHeight - GetEditRect().Bottom + 5;
    TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (!HasWindow() || FComputingScroll) return;
    setHScrollParams();
    setVScrollParams();
    Windows::SetScrollPos(GetHandle(), SB_HORZ, FDisplayLeft / FHScrollUnit, true);
    Windows::SetScrollPos(GetHandle(), SB_VERT, FTopOrigin / FVScrollUnit, true);
    const int64_t m =
        static_cast<int64_t>(FParagraphs->VisibleLines) * FLineHeight - GetEditRect().Bottom + 3;
    if (atEnd && m < FTopOrigin) SetTopLeft(static_cast<int32_t>(std::max<int64_t>(0, m)), FDisplayLeft, 0);
}

// ---------------------------------------------------------------------------------------------------
// Scroll bars

void TStyleMemo::setHScrollParams() {
    const int64_t w = static_cast<int64_t>(FMaxLineWidth) + FLeftMargin + FRightMargin;
    FHScrollUnit = static_cast<int32_t>(w / ScrollUnits + 1);
    const int64_t beyond = std::max<int64_t>(0, (w - FScreenWidth) / FHScrollUnit);
    if (FShowHScroll && HasWindow()) {
        FComputingScroll = true;
        const int32_t page = std::max(0, (FScreenWidth - FLeftMargin - FRightMargin) / FHScrollUnit);
        int64_t max = FWordWrap && FColumnWrap == 0 ? page - 1 : beyond + page - 1;
        if (!FOptions.Contains(pmoAutoScrollBars)) ++max;
        if (FAlignment == taRightJustify || FAlignment == taCenter) max = page;
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_RANGE | SIF_PAGE;
        si.nMin = 0;
        si.nMax = static_cast<int>(std::max<int64_t>(max, 0));
        si.nPage = static_cast<UINT>(page);
        Windows::SetScrollInfo(GetHandle(), SB_HORZ, si, false);
        FComputingScroll = false;
        if (max < page) setDisplayLeft(0);
    }
    FVisibleLines = FLineHeight > 0 && HasWindow() ? GetClientHeight() / FLineHeight + 1 : 1;
}

bool TStyleMemo::setVScrollParams() {
    if (!HasWindow()) return false;
    const int32_t h = GetClientHeight();
    const int64_t total = static_cast<int64_t>(FParagraphs->VisibleLines) * FLineHeight;
    FVScrollUnit = static_cast<int32_t>(total / ScrollUnits + 1);
    bool needed = false;
    if (FShowVScroll) {
        SCROLLINFO cur{};
        cur.cbSize = sizeof cur;
        cur.fMask = SIF_RANGE | SIF_PAGE;
        Windows::GetScrollInfo(GetHandle(), SB_VERT, cur);
        int64_t max = std::max<int64_t>(total / FVScrollUnit, h - FLineHeight - 1);
        const int32_t page = std::max(0, (h - 3) / FVScrollUnit);
        if (!FOptions.Contains(pmoAutoScrollBars) && max < h) ++max;
        needed = page < max;
        if (max != cur.nMax || static_cast<UINT>(page) != cur.nPage) {
            SCROLLINFO si{};
            si.cbSize = sizeof si;
            si.fMask = SIF_RANGE | SIF_PAGE;
            si.nMin = 0;
            si.nMax = static_cast<int>(max);
            si.nPage = static_cast<UINT>(page);
            FComputingScroll = true;
            Windows::SetScrollInfo(GetHandle(), SB_VERT, si, true);
            FComputingScroll = false;
        }
    }
    FScreenWidth = GetClientWidth();
    if (FPrintCanvas == nullptr) FEditWidth = FScreenWidth;
    if (FOffscreen->GetWidth() == std::max(FScreenWidth, 1)) return false;
    FOffscreen->SetWidth(std::max(FScreenWidth, 1));
    if (FUpdateCount == 0) {
        if (!FWordWrap && FAlignment == taLeftJustify) {
            setHScrollParams();
        } else if (FPrintCanvas != nullptr) {
            FParagraphs->MarkUnformatted();
            FPrintWidth = FScreenWidth;
        } else {
            Reformat();
            Invalidate();
        }
        if (!needed) setTopOrigin(0);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// The view

int32_t TStyleMemo::TopVisibleLine() {
    return FTopOrigin / FLineHeight;
}

int32_t TStyleMemo::getTopLine() {
    return FTopNav->getVisibleLineNumber();
}

void TStyleMemo::setTopLine(int32_t Line) {
    FTopNav->setVisibleLineNumber(std::max(Line, 0));
    setTopOrigin(FTopNav->getVisibleLineNumber() * FLineHeight);
}

void TStyleMemo::setTopOrigin(int32_t Y) {
    SetTopLeft(Y, FDisplayLeft, FScrollTime);
}

void TStyleMemo::setDisplayLeft(int32_t X) {
    SetTopLeft(FTopOrigin, X, FScrollTime);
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
    const int32_t dx = FDisplayLeft - Left;
    if (dx != 0) {
        events += pmeHScroll;
        FCaretX += dx;
        if (FKeepX != NoKeepX) FKeepX += dx;
        FDisplayLeft = Left;
        if (HasWindow() && FShowHScroll)
            Windows::SetScrollPos(GetHandle(), SB_HORZ, Left / FHScrollUnit, true);
    }
    const int32_t dy = FTopOrigin - Top;
    if (dy != 0) {
        events += pmeVScroll;
        FTopOrigin = Top;
        if (HasWindow()) FTopNav->setVisibleLineNumber(std::max(0, Top / FLineHeight));
        FCaretY += dy;
        if (HasWindow() && FShowVScroll)
            Windows::SetScrollPos(GetHandle(), SB_VERT, Top / FVScrollUnit, true);
    }
    if (!HasWindow() || events.Empty()) return;
    const uint32_t now = Ticks();
    // The origins move at once; what the window shows follows, at once or frame by frame. A scroll asked
    // while one is on its way jumps there, so that text arriving fast never waits for an animation.
    const bool immediate = Time == 0 || (FKeyScrolling && now - FScrollEndTick < 201) || Scrolling();
    if (immediate) {
        const int32_t sx = dx + FAnimX;
        const int32_t sy = dy + FAnimY;
        FAnimX = FAnimY = 0;
        Windows::KillTimer(GetHandle(), AnimTimer);
        ScrollContents(sx, sy);
    } else {
        FAnimX = dx;
        FAnimY = dy;
        FAnimTotalX = dx;
        FAnimTotalY = dy;
        FAnimTime = Time;
        FAnimStart = now;
        FAnimLast = now;
        FAnimByKey = FKeyScrolling;
        FScrollEndTick = now + static_cast<uint32_t>(std::abs(Time));
        Windows::SetTimer(GetHandle(), AnimTimer, AnimFrame, nullptr);
    }
    if (FKeyScrolling && immediate) FScrollEndTick = now;
    if (FFocused) PlaceCaret();
    if (dx != 0 && FOnHScroll) FOnHScroll(this);
    if (dy != 0 && FOnVScroll) FOnVScroll(this);
    DoNotify(FNotify, events);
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
    const int64_t elapsed = static_cast<int64_t>(g - FAnimStart);
    const int64_t time = std::abs(FAnimTime);
    if (elapsed >= time + AnimFrame) {
        // Late (a busy window thread): the view gets where it is going.
        FinishAnimation();
        return;
    }
    // Speeding up (a positive time) or at constant speed (negative), at least a pixel a step, never past
    // the target.
    auto step = [&](int32_t Total, int32_t Remaining) -> int32_t {
        if (Remaining == 0) return 0;
        int64_t s = FAnimTime > 0 ? elapsed * Remaining / (2 * time)
                                  : static_cast<int64_t>(Total) * static_cast<int64_t>(g - FAnimLast) / time;
        if (Total <= 0)
            s = std::max<int64_t>(s - 1, Remaining);
        else
            s = std::min<int64_t>(s + 1, Remaining);
        return static_cast<int32_t>(s);
    };
    const int32_t sx = step(FAnimTotalX, FAnimX);
    const int32_t sy = step(FAnimTotalY, FAnimY);
    FAnimX -= sx;
    FAnimY -= sy;
    FAnimLast = g;
    ScrollContents(sx, sy);
    if (FFocused) PlaceCaret();
    Update();
    if (!Scrolling()) {
        Windows::KillTimer(GetHandle(), AnimTimer);
        if (FAnimByKey) FScrollEndTick = g;
    }
}

void TStyleMemo::FinishAnimation() {
    if (!Scrolling()) return;
    const int32_t sx = FAnimX;
    const int32_t sy = FAnimY;
    FAnimX = FAnimY = 0;
    if (FAnimByKey) FScrollEndTick = Ticks();
    if (HandleAllocated()) {
        Windows::KillTimer(GetHandle(), AnimTimer);
        ScrollContents(sx, sy);
        if (FFocused) PlaceCaret();
    }
}

void TStyleMemo::ScrollInView() {
    if (FUpdateCount > 0 || !HasWindow()) return;
    int32_t caretPar = FCaretNav->GetParNb();
    if (!HasState(FCaretNav->GetPar(), pmpFormatted)) FormatNow(caretPar, caretPar, false, false);
    if (HasState(FCaretNav->GetPar(), pmpHidden)) {
        TUpdateBracket bracket(this);
        FCaretNav->ExpandAllLevels();
        FParagraphs->CollapseExpandPar(caretPar, 1, 31, false);
    }
    int32_t x = FDisplayLeft;
    if ((FWordWrap && FColumnWrap <= 0) ||
        ((FAlignment == taRightJustify || FAlignment == taCenter) && FDisplayLeft == 0)) {
        x = 0;
    } else {
        const int32_t w5 = FCharWidth * 5;
        if (FCaretX >= FEditWidth)
            x += w5 * ((FCaretX - FEditWidth) / w5 + 1);
        else if (FCaretX < 0)
            x = std::max(0, x + w5 * (FCaretX / w5 - 1));
    }
    int32_t y = FTopOrigin;
    const int32_t bottom = GetEditRect().Bottom;
    if (FCaretY < 0) {
        y = FCaretNav->getVisibleLineNumber() * FLineHeight;
    } else if (FCaretY > bottom - FLineHeight - 3) {
        caretPar = FCaretNav->GetParNb();
        const int32_t from = FScrollTime == 0 || FKeyScrolling ? std::max(0, caretPar - FVisibleLines - 1)
                                                               : FTopNav->GetParNb();
        FormatNow(from, caretPar, false, false);
        const int32_t line = FCaretNav->getVisibleLineNumber();
        int64_t e;
        if (FOptions.Contains(pmoNoFineScroll)) {
            e = static_cast<int64_t>(std::max(line - FVisibleLines + 2, 0)) * FLineHeight;
        } else {
            e = static_cast<int64_t>(line + 1) * FLineHeight - bottom + 1;
            if (line == FParagraphs->VisibleLines - 1) e += 2;
        }
        y = static_cast<int32_t>(std::min<int64_t>(e, static_cast<int64_t>(line) * FLineHeight));
    }
    SetTopLeft(y, x, FScrollTime);
}

void TStyleMemo::RefreshDisplay() {
    if (!HasWindow()) return;
    const int32_t limit = std::max(FParagraphs->VisibleLines - FVisibleLines + 1, 0);
    if (TopVisibleLine() > limit) setTopLine(limit);
    Invalidate();
    Update();
    UpdateCaret();
}

// ---------------------------------------------------------------------------------------------------
// Scroll-bar messages and the wheel

void TStyleMemo::WMVSCROLL(TWMScroll& Message) {
    Message.Message.Result = 0;
    if (FUpdateCount > 0) return;
    const bool keyScrolling = FKeyScrolling;
    FKeyScrolling = true;
    const int32_t top = TopVisibleLine();
    const int32_t lines = FParagraphs->VisibleLines;
    switch (Message.ScrollCode()) {
    case SB_LINEUP:
        if (FTopOrigin > 0) {
            if (FTopOrigin % FLineHeight != 0)
                setTopLine(getTopLine());
            else
                setTopOrigin(FTopOrigin - FLineHeight);
        }
        break;
    case SB_LINEDOWN:
        if (top < lines - 1 && top < lines - FVisibleLines + 2) setTopOrigin(FTopOrigin + FLineHeight);
        break;
    case SB_PAGEUP: {
        const int32_t target = std::max(top - FVisibleLines + 2, 0);
        TStyleNavigator* w = FWorkNavs[1];
        w->setVisibleLineNumber(target);
        FormatNow(w->GetParNb(), FTopNav->GetParNb() - 1, false, false);
        setTopOrigin(target * FLineHeight);
        break;
    }
    case SB_PAGEDOWN: {
        const int64_t a = static_cast<int64_t>(top + FVisibleLines - 1) * FLineHeight;
        const int64_t b =
            std::max<int64_t>(0, static_cast<int64_t>(lines) * FLineHeight - GetClientHeight() + 3);
        setTopOrigin(static_cast<int32_t>(std::min(a, b)));
        break;
    }
    case SB_THUMBTRACK: {
        const int64_t pos = static_cast<uint16_t>(Message.Pos());
        int64_t y = pos * FVScrollUnit;
        if (FOptions.Contains(pmoNoFineScroll))
            y = FLineHeight * System::Round(static_cast<double>(y) / FLineHeight);
        setTopOrigin(static_cast<int32_t>(y));
        break;
    }
    default:
        break;
    }
    Update();
    FKeyScrolling = keyScrolling;
}

void TStyleMemo::WMHSCROLL(TWMScroll& Message) {
    Message.Message.Result = 0;
    if (FUpdateCount > 0) return;
    const bool keyScrolling = FKeyScrolling;
    FKeyScrolling = true;
    const int32_t c = GetClientWidth();
    switch (Message.ScrollCode()) {
    case SB_LINELEFT:
        setDisplayLeft(std::max(FDisplayLeft - c / 20 - 1, 0));
        break;
    case SB_LINERIGHT:
        setDisplayLeft(FDisplayLeft + c / 20 + 1);
        break;
    case SB_PAGELEFT:
        setDisplayLeft(std::max(FDisplayLeft + c / 20 - c, 0));
        break;
    case SB_PAGERIGHT:
        setDisplayLeft(FDisplayLeft + c - c / 20);
        break;
    case SB_THUMBTRACK:
        SetTopLeft(FTopOrigin, static_cast<uint16_t>(Message.Pos()) * FHScrollUnit, 0);
        break;
    default:
        break;
    }
    Update();
    FKeyScrolling = keyScrolling;
}

bool TStyleMemo::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
    int32_t n = FMouseWheelFactor;
    if (n < 0) {
        UINT lines = 3;
        Windows::SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
        // The setting "one screen at a time".
        n = lines == static_cast<UINT>(-1) ? std::max(1, FVisibleLines - 2) : static_cast<int32_t>(lines);
    }
    FWheelRemainder += WheelDelta * n;
    int64_t l = TopVisibleLine();
    while (FWheelRemainder < -119) {
        FWheelRemainder += 120;
        ++l;
    }
    while (FWheelRemainder > 119) {
        FWheelRemainder -= 120;
        --l;
    }
    const int32_t lines = FParagraphs->VisibleLines;
    l = std::min<int64_t>(l, lines - FVisibleLines + 1);
    l = std::max<int64_t>(l, 0);
    int64_t y = l * FLineHeight;
    if (!FOptions.Contains(pmoNoFineScroll))
        y = std::min(
            y, std::max<int64_t>(static_cast<int64_t>(lines) * FLineHeight - GetEditRect().Bottom + 3, 0));
    SetTopLeft(static_cast<int32_t>(y), FDisplayLeft, 0);
    TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// The caret

int32_t TStyleMemo::GetCaretWidth() {
    if (FSelLength == 0 && FOverwrite && FOptions.Contains(pmoWideOverwriteCaret) && HasWindow())
        return std::max(1, FCaretNav->getDisplayWidth());
    return FAutoCaretWidth ? FLineHeight / 14 + 1 : FCaretWidthValue;
}

void TStyleMemo::PlaceCaret() {
    if (!HandleAllocated()) return;
    const int32_t x = FWordWrap && FCaretX >= FEditWidth ? FEditWidth - 1 : FCaretX;
    // Where the window shows the caret's line while a smooth scroll is on its way.
    Windows::SetCaretPos(x + FAnimX, FCaretY + FAnimY);
}

void TStyleMemo::UpdateCaret(bool Recreate) {
    if (FUpdateCount > 0) return;
    if (HasWindow()) {
        if (!HasState(FCaretNav->GetPar(), pmpFormatted)) {
            const int32_t par = FCaretNav->GetParNb();
            TParagraphsList* s = FParagraphs.get();
            // Formatting updates the caret itself.
            if (s->UnformattedFirst <= par && par <= std::max(s->UnformattedLast, par)) {
                FormatNow(par, par, false, false);
                if (HasState(FCaretNav->GetPar(), pmpFormatted)) return;
            }
        }
        FCaretX = FCaretNav->GetDisplayX();
        for (char c : FPadSpaces) {
            if (c == ' ') {
                FCaretX += FCharWidth;
            } else if (c == '\t' && FTabStops != 0) {
                const int32_t u = FTabStops > 0 ? FTabStops * FCharWidth : -FTabStops;
                FCaretX = u * ((FCaretX + FDisplayLeft - FLeftMargin) / u + 1) + FLeftMargin - FDisplayLeft;
            }
        }
    }
    FCaretY = FCaretNav->getVisibleLineNumber() * FLineHeight - FTopOrigin;
    if (FFocused && HasWindow() && !FDisplayOnly) {
        if (Recreate || (FOverwrite && FOptions.Contains(pmoWideOverwriteCaret))) {
            Windows::DestroyCaret();
            Windows::CreateCaret(GetHandle(), nullptr, std::max(1, GetCaretWidth()), FLineHeight);
            Windows::ShowCaret(GetHandle());
        }
        PlaceCaret();
    }
    const int32_t pos = FCaretNav->GetPos();
    const int32_t style = getCurrentStyle();
    TpmEvents events;
    if (pos != FLastCaretPos || FPadSpaces != FLastPad) {
        FLastCaretPos = pos;
        FLastPad = FPadSpaces;
        if (FOnSelMove) FOnSelMove(this);
        events += pmeSelMove;
    }
    if (style != FLastStyle) {
        FLastStyle = style;
        events += pmeStyleChange;
        if (FOnStyleChange) FOnStyleChange(this);
    }
    if (!events.Empty()) DoNotify(FNotify, events);
}

void TStyleMemo::WMSetFocus(TWMSetFocus& Message) {
    InheritedMessage(Message.Message);
    FFocused = true;
    if (!FDisplayOnly && HasWindow()) {
        Windows::CreateCaret(GetHandle(), nullptr, std::max(1, GetCaretWidth()), FLineHeight);
        PlaceCaret();
        Windows::ShowCaret(GetHandle());
    }
    if (FHideSelection && FSelLength != 0 && FUpdateCount == 0)
        InvalidateLines(LineOf(FSelStartNav), LineOf(FSelEndNav), false);
}

void TStyleMemo::WMKillFocus(TWMKillFocus& Message) {
    InheritedMessage(Message.Message);
    FFocused = false;
    if (!FDisplayOnly && HandleAllocated()) Windows::DestroyCaret();
    if (FHideSelection && FSelLength != 0 && FUpdateCount == 0)
        InvalidateLines(LineOf(FSelStartNav), LineOf(FSelEndNav), false);
}
