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
// In milliseconds. AnimationStep also uses it as the slack after the planned end of a scroll: a
// step that comes at least this late jumps to the target.
constexpr UINT AnimFrame = 15;

bool Designing(const TComponent* C) {
    return C->ComponentState().Contains(csDesigning);
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Window creation and destruction

void TStyleMemo::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    if (FParts.State().View.ShowVScroll) Params.Style |= WS_VSCROLL;
    if (FParts.State().View.ShowHScroll) Params.Style |= WS_HSCROLL;
    AddBorderStyle(Params, FParts.Options().Look.BorderStyle);
}

// The border is put into the window styles in CreateParams, so a change of the 3-D look reaches a
// single border by way of a new window.
void TStyleMemo::CMCtl3Dchanged(TMessage& Message) {
    InheritedMessage(Message);
    if (FParts.Options().Look.BorderStyle == bsSingle) RecreateWnd();
}

// Builds what needs a window handle, then puts the view at the top left of the text. The base
// class comes first because the client width, the canvas, the scroll bars and the caret all depend
// on the handle.
void TStyleMemo::CreateHandle() {
    // A second call must stop here, or it would reset the scroll position and format the text
    // again for a window that already exists.
    if (HandleAllocated()) return;
    TCustomControl::CreateHandle();
    FParts.Mutate("CreateHandle", pcNone, [&](auto& p) { p.State.Sel.PadSpaces.clear(); });
    FParts.Set(KELVOR_PART(State.Sel.KeepX), NoKeepX, "CreateHandle", pcNone);
    FParts.Set(KELVOR_PART(State.View.ScreenWidth), GetClientWidth(), "CreateHandle", pcNone);
    FObjects.Offscreen = std::make_unique<TBitmap>();
    // ScreenWidth has to be set before this line, which takes the bitmap's width from it. A window
    // with no client width still gets a bitmap one pixel wide.
    FObjects.Offscreen->SetSize(std::max(FParts.State().View.ScreenWidth, 1), OffscreenHeight());
    FObjects.ScreenCanvas =
        std::make_unique<TStyleMemoCanvas>(TCustomControl::GetCanvas(), GetFont(), FObjects.AltFont.get());
    SelectFormatTarget();
    UpdateFontDependantFields();
    // In the designer no format thread is started, whatever UpdateMode says. Elsewhere the thread
    // is started before Reformat asks for the layout.
    if (!Designing(this) && FParts.Options().Settings.UpdateMode == umBackground) StartFormatThread();
    Reformat();
    // The origins are set directly and not through SetTopLeft, which would scroll the window's
    // contents, perhaps as an animation, and notify the observers.
    FViewport.TopOrigin = 0;
    FViewport.DisplayLeft = 0;
    FParts.Mutate("CreateHandle", pcNone, [&](auto& p) { p.State.Anim.X = p.State.Anim.Y = 0; });
    FParts.State().Nav.Top->SetPos(0);
    setVScrollParams();
    setHScrollParams();
    // With AutoWidth on, 0 is passed in place of a width; GetCaretWidth then derives the width
    // from the line height.
    SetCaretWidth(FParts.State().Caret.AutoWidth ? 0 : FParts.State().Caret.WidthValue);
    // The bar counts in units of VScrollUnit pixels, so pixel origins are divided on the way out
    // and WMVSCROLL multiplies thumb positions on the way back.
    Windows::SetScrollPos(GetHandle(), SB_VERT, FViewport.TopOrigin / FParts.State().View.VScrollUnit, true);
    Windows::SetScrollPos(GetHandle(), SB_HORZ, 0, true);
    FParts.Fire(FParts.Events().OnVScroll, "OnVScroll", this);
}

void TStyleMemo::DestroyWnd() {
    DestroyWidget();
}

void TStyleMemo::DestroyWidget() {
    // The system keeps one caret for a message queue, so it is given up only while this memo has
    // the focus; otherwise it could be another window's caret. It has to go before the base class
    // destroys the window.
    if (FParts.State().Caret.Focused && HandleAllocated()) Windows::DestroyCaret();
    TCustomControl::DestroyWnd();
}

// Takes down what CreateHandle set up, while the handle is still valid: the timer is killed by
// handle, the format thread stops before the window goes, and the canvas is detached before its
// object is freed. The base class destroys the window last.
void TStyleMemo::DestroyWindowHandle() {
    if (HandleAllocated()) Windows::KillTimer(GetHandle(), AnimTimer);
    FParts.Mutate("DestroyWindowHandle", pcNone, [&](auto& p) { p.State.Anim.X = p.State.Anim.Y = 0; });
    FObjects.Offscreen.reset();
    StopFormatThread();
    SetCanvas(nullptr);
    FObjects.ScreenCanvas.reset();
    TCustomControl::DestroyWindowHandle();
}

// The upper bound is raised to 1 because std::clamp needs a lower bound that is not above the
// upper one. With a client height of 300, a line height of 20 gives 20 and one of 500 gives 300; a
// client height of 0 gives 1.
int32_t TStyleMemo::OffscreenHeight() {
    // One display line, but no taller than the window shows (a line height may be up to 65535).
    return std::clamp(FMetrics.LineHeight, 1, std::max(GetClientHeight(), 1));
}

TRect TStyleMemo::GetEditRect() {
    return GetClientRect();
}

// While designing, an automatic line height reads as 0, not as the measured height. At run time
// the result is the height in use, automatic or not.
int32_t TStyleMemo::getLineHeight() {
    return Designing(this) && FParts.Options().Look.AutoLineHeight ? 0 : FMetrics.LineHeight;
}

// Resizes the window, then fits the scroll bars to it. When a window grows near the end of the
// text, the view is pulled back so that the new space shows text and not emptiness.
void TStyleMemo::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    bool atEnd = false;
    if (HasWindow())
        atEnd = FViewport.TopOrigin < static_cast<int64_t>(FParagraphs->VisibleLines) * FMetrics.LineHeight -
                                          GetEditRect().Bottom + 5;
    TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    // While ComputingScroll is set, a resize does not start the scroll-bar calculation again from
    // inside itself.
    if (!HasWindow() || FParts.State().View.ComputingScroll) return;
    setHScrollParams();
    setVScrollParams();
    Windows::SetScrollPos(GetHandle(), SB_HORZ, FViewport.DisplayLeft / FParts.State().View.HScrollUnit,
                          true);
    Windows::SetScrollPos(GetHandle(), SB_VERT, FViewport.TopOrigin / FParts.State().View.VScrollUnit, true);
    // The origin that leaves 3 pixels free below the last line. Growing from 300 to 400 pixels
    // with 100 lines of 20 gives 2000 - 400 + 3 = 1603, so an origin of 1700 moves back to 1603.
    // The product is taken in 64 bits because many tall lines can exceed 32.
    const int64_t m =
        static_cast<int64_t>(FParagraphs->VisibleLines) * FMetrics.LineHeight - GetEditRect().Bottom + 3;
    // Text shorter than the window makes m negative, hence the floor of 0. Time 0 makes the
    // correction at once, without animation.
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

// Asks the navigator that SetTopLeft keeps on the top line, where TopVisibleLine divides the pixel
// origin instead.
int32_t TStyleMemo::getTopLine() {
    return FParts.State().Nav.Top->getVisibleLineNumber();
}

void TStyleMemo::setTopLine(int32_t Line) {
    FParts.Mutate("setTopLine", pcNone, [&](auto& parts) {
        parts.State.Nav.Top->setVisibleLineNumber(std::max(Line, 0));
        // The line is read back from the navigator, so the origin follows the line it really
        // stands on and not the number asked for.
        setTopOrigin(parts.State.Nav.Top->getVisibleLineNumber() * FMetrics.LineHeight);
    });
}

void TStyleMemo::setTopOrigin(int32_t Y) {
    SetTopLeft(Y, FViewport.DisplayLeft, FParts.Options().Settings.ScrollTime);
}

void TStyleMemo::setDisplayLeft(int32_t X) {
    SetTopLeft(FViewport.TopOrigin, X, FParts.Options().Settings.ScrollTime);
}

// Shifts the pixels already on screen; positive distances move them right and down. ScrollWindow
// marks the uncovered strip for painting, so a small scroll repaints little.
void TStyleMemo::ScrollContents(int32_t DX, int32_t DY) {
    if (DX == 0 && DY == 0) return;
    TRect area = GetEditRect();
    // A move by the full width or height leaves no old pixels to reuse, so the whole window is
    // repainted. Distances outside 16 bits take the same way and are not handed to ScrollWindow.
    if (DX < -32768 || DX > 32767 || DY < -32768 || DY > 32767 || std::abs(DX) >= area.Right ||
        std::abs(DY) >= area.Bottom) {
        Invalidate();
        return;
    }
    Windows::ScrollWindow(GetHandle(), DX, DY, &area, &area);
}

// The setters, ScrollInView, the wheel and the thumb all move the origins through here, which
// keeps the caret, the top navigator, the scroll bars and the events in step with them. Time 0
// jumps, a positive Time speeds up and a negative one scrolls at constant speed, in each case for
// its absolute value in milliseconds.
void TStyleMemo::SetTopLeft(int32_t Top, int32_t Left, int32_t Time) {
    FParts.Mutate("SetTopLeft", pcNone, [&](auto& parts) {
        TpmEvents events;
        // Old minus new, which is the distance the contents move: a larger origin gives a negative
        // value, so the text goes left or up.
        const int32_t dx = FViewport.DisplayLeft - Left;
        if (dx != 0) {
            events += pmeHScroll;
            // The caret's place and the kept column are relative to the window, so they shift with
            // the contents. Were KeepX left alone, it would name a different column of the text
            // after the scroll. NoKeepX is a marker, not a position, and must not be shifted.
            parts.State.Caret.X += dx;
            if (parts.State.Sel.KeepX != NoKeepX) parts.State.Sel.KeepX += dx;
            FViewport.DisplayLeft = Left;
            if (HasWindow() && parts.State.View.ShowHScroll)
                Windows::SetScrollPos(GetHandle(), SB_HORZ, Left / parts.State.View.HScrollUnit, true);
        }
        const int32_t dy = FViewport.TopOrigin - Top;
        if (dy != 0) {
            events += pmeVScroll;
            FViewport.TopOrigin = Top;
            if (HasWindow())
                parts.State.Nav.Top->setVisibleLineNumber(std::max(0, Top / FMetrics.LineHeight));
            parts.State.Caret.Y += dy;
            if (HasWindow() && parts.State.View.ShowVScroll)
                Windows::SetScrollPos(GetHandle(), SB_VERT, Top / parts.State.View.VScrollUnit, true);
        }
        // Without a window the origins and the caret have been updated, but there is nothing to
        // scroll and no event is sent.
        if (!HasWindow() || events.Empty()) return;
        const uint32_t now = Ticks();
        // The origins move at once; what the window shows follows, at once or frame by frame. A scroll asked
        // while one is on its way jumps there, so that text arriving fast never waits for an animation.
        const bool immediate =
            Time == 0 || (parts.State.View.KeyScrolling && now - parts.State.View.ScrollEndTick < 201) ||
            Scrolling();
        if (immediate) {
            // What a running animation had not yet shown is added to the new distance. With -20
            // pixels still to go and a new move of -40, the window scrolls by -60 and has caught
            // up with the origins.
            const int32_t sx = dx + parts.State.Anim.X;
            const int32_t sy = dy + parts.State.Anim.Y;
            parts.State.Anim.X = parts.State.Anim.Y = 0;
            Windows::KillTimer(GetHandle(), AnimTimer);
            ScrollContents(sx, sy);
        } else {
            // X and Y hold the distance still to be shown and shrink with each step; TotalX and
            // TotalY keep the full distance, from which the constant speed and the direction are
            // taken.
            parts.State.Anim.X = dx;
            parts.State.Anim.Y = dy;
            parts.State.Anim.TotalX = dx;
            parts.State.Anim.TotalY = dy;
            parts.State.Anim.Time = Time;
            parts.State.Anim.Start = now;
            parts.State.Anim.Last = now;
            parts.State.Anim.ByKey = parts.State.View.KeyScrolling;
            parts.State.View.ScrollEndTick = now + static_cast<uint32_t>(std::abs(Time));
            Windows::SetTimer(GetHandle(), AnimTimer, AnimFrame, nullptr);
        }
        if (parts.State.View.KeyScrolling && immediate) parts.State.View.ScrollEndTick = now;
        // The caret is placed before the handlers run, so they find it in keeping with the new
        // origins.
        if (parts.State.Caret.Focused) PlaceCaret();
        if (dx != 0) FParts.Fire(parts.Events.OnHScroll, "OnHScroll", this);
        if (dy != 0) FParts.Fire(parts.Events.OnVScroll, "OnVScroll", this);
        DoNotify(FObservers.Changes, events);
    });
}

void TStyleMemo::WMTimer(TWMTimer& Message) {
    if (Message.TimerID() != AnimTimer) {
        InheritedMessage(Message.Message);
        return;
    }
    AnimationStep();
}

// Shows the next part of a smooth scroll. The origins have been at their target since SetTopLeft,
// so a step just moves pixels and lowers the remaining distance.
void TStyleMemo::AnimationStep() {
    // A timer message may still be queued after the scroll has ended; it finds nothing to do and
    // stops the timer.
    if (!HasWindow() || !Scrolling()) {
        if (HandleAllocated()) Windows::KillTimer(GetHandle(), AnimTimer);
        return;
    }
    const uint32_t g = Ticks();
    const int64_t elapsed = static_cast<int64_t>(g - FParts.State().Anim.Start);
    const int64_t time = std::abs(FParts.State().Anim.Time);
    // This also ends a scroll whose steps have not covered the distance in time, as the
    // speeding-up formula moves at most about half of what remains in one step.
    if (elapsed >= time + AnimFrame) {
        // Late (a busy window thread): the view gets where it is going.
        FinishAnimation();
        return;
    }
    // Speeding up (a positive time) or at constant speed (negative), at least a pixel a step, never past
    // the target.
    auto step = [&](int32_t Total, int32_t Remaining) -> int32_t {
        // One axis may arrive before the other, or may not move at all. Without this test a
        // finished axis would be given the extra pixel below.
        if (Remaining == 0) return 0;
        // Take Time 200 and -60 pixels still to go, 50 ms after the start: 50 * -60 / 400 is -7,
        // and the extra pixel makes it -8. At constant speed a step after 15 ms gives -60 * 15 /
        // 200 = -4, then -5. Time is not 0 here, because SetTopLeft jumps in that case.
        int64_t s =
            FParts.State().Anim.Time > 0
                ? elapsed * Remaining / (2 * time)
                : static_cast<int64_t>(Total) * static_cast<int64_t>(g - FParts.State().Anim.Last) / time;
        // For a negative direction the larger value is the shorter move, so max keeps the step
        // from passing the target, as min does for a positive one.
        if (Total <= 0)
            s = std::max<int64_t>(s - 1, Remaining);
        else
            s = std::min<int64_t>(s + 1, Remaining);
        return static_cast<int32_t>(s);
    };
    const int32_t sx = step(FParts.State().Anim.TotalX, FParts.State().Anim.X);
    const int32_t sy = step(FParts.State().Anim.TotalY, FParts.State().Anim.Y);
    FParts.Mutate("AnimationStep", pcNone, [&](auto& p) { p.State.Anim.X -= sx; });
    FParts.Mutate("AnimationStep", pcNone, [&](auto& p) { p.State.Anim.Y -= sy; });
    FParts.Set(KELVOR_PART(State.Anim.Last), g, "AnimationStep", pcNone);
    ScrollContents(sx, sy);
    if (FParts.State().Caret.Focused) PlaceCaret();
    // Paints the uncovered strip now, so that each step is seen before the next one moves the
    // pixels again.
    Update();
    if (!Scrolling()) {
        Windows::KillTimer(GetHandle(), AnimTimer);
        // The planned end is replaced by the real one, from which SetTopLeft measures its 200 ms.
        if (FParts.State().Anim.ByKey)
            FParts.Set(KELVOR_PART(State.View.ScrollEndTick), g, "AnimationStep", pcNone);
    }
}

// Shows the rest of a scroll in one move. The remaining distance is copied and cleared first, so
// the animation counts as over by the time the caret is placed.
void TStyleMemo::FinishAnimation() {
    if (!Scrolling()) return;
    const int32_t sx = FParts.State().Anim.X;
    const int32_t sy = FParts.State().Anim.Y;
    FParts.Mutate("FinishAnimation", pcNone, [&](auto& p) { p.State.Anim.X = p.State.Anim.Y = 0; });
    if (FParts.State().Anim.ByKey)
        FParts.Set(KELVOR_PART(State.View.ScrollEndTick), Ticks(), "FinishAnimation", pcNone);
    if (HandleAllocated()) {
        Windows::KillTimer(GetHandle(), AnimTimer);
        ScrollContents(sx, sy);
        if (FParts.State().Caret.Focused) PlaceCaret();
    }
}

// Scrolls just far enough to show the caret, and leaves the origins as they are when it is already
// in view. The caret's paragraph must be formatted and visible first, since the tests below rest
// on its position in the display.
void TStyleMemo::ScrollInView() {
    if (FUpdateCount > 0 || !HasWindow()) return;
    int32_t caretPar = FParts.State().Nav.Caret->GetParNb();
    if (!HasState(FParts.State().Nav.Caret->GetPar(), pmpFormatted))
        EnsureLayout(TLayoutRange::Pars(caretPar, caretPar));
    // A caret inside a collapsed part has no visible line to scroll to, so the levels around it
    // are opened.
    if (HasState(FParts.State().Nav.Caret->GetPar(), pmpHidden)) {
        TUpdateBracket bracket(this);
        FParts.State().Nav.Caret->ExpandAllLevels();
        FParagraphs->CollapseExpandPar(caretPar, 1, 31, false);
    }
    int32_t x = FViewport.DisplayLeft;
    // Text wrapped to the window needs no sideways scroll, and right-aligned or centred text that
    // is not scrolled stays that way.
    if ((FFormat.WordWrap && FFormat.ColumnWrap <= 0) ||
        ((FFormat.Alignment == taRightJustify || FFormat.Alignment == taCenter) &&
         FViewport.DisplayLeft == 0)) {
        x = 0;
    } else {
        // Sideways moves go in steps of five characters, so that typing at the edge does not
        // scroll at each letter. With steps of 40 pixels and an EditWidth of 400, a caret at 410
        // moves the origin by 40 and one at 445 by 80; a caret at -10 moves it back by 40, but not
        // below 0.
        const int32_t w5 = FMetrics.CharWidth * 5;
        if (FParts.State().Caret.X >= FViewport.EditWidth)
            x += w5 * ((FParts.State().Caret.X - FViewport.EditWidth) / w5 + 1);
        else if (FParts.State().Caret.X < 0)
            x = std::max(0, x + w5 * (FParts.State().Caret.X / w5 - 1));
    }
    int32_t y = FViewport.TopOrigin;
    const int32_t bottom = GetEditRect().Bottom;
    if (FParts.State().Caret.Y < 0) {
        y = FParts.State().Nav.Caret->getVisibleLineNumber() * FMetrics.LineHeight;
    } else if (FParts.State().Caret.Y > bottom - FMetrics.LineHeight - 3) {
        caretPar = FParts.State().Nav.Caret->GetParNb();
        // A jump needs layout for about one window above the caret. A smooth scroll passes over
        // everything from the present top line, so all of that has to be formatted.
        const int32_t from = FParts.Options().Settings.ScrollTime == 0 || FParts.State().View.KeyScrolling
                                 ? std::max(0, caretPar - FParts.State().View.VisibleLines - 1)
                                 : FParts.State().Nav.Top->GetParNb();
        EnsureLayout(TLayoutRange::Pars(from, caretPar));
        // Asked for after the layout, since formatting paragraphs above the caret can change how
        // many lines they take.
        const int32_t line = FParts.State().Nav.Caret->getVisibleLineNumber();
        int64_t e;
        if (FParts.Options().Settings.Options.Contains(pmoNoFineScroll)) {
            e = static_cast<int64_t>(std::max(line - FParts.State().View.VisibleLines + 2, 0)) *
                FMetrics.LineHeight;
        } else {
            e = static_cast<int64_t>(line + 1) * FMetrics.LineHeight - bottom + 1;
            if (line == FParagraphs->VisibleLines - 1) e += 2;
        }
        // In a window lower than one line, the bottom-aligned origin would hide the top of the
        // caret's line; the line's own top is the furthest the view may go.
        y = static_cast<int32_t>(std::min<int64_t>(e, static_cast<int64_t>(line) * FMetrics.LineHeight));
    }
    SetTopLeft(y, x, FParts.Options().Settings.ScrollTime);
}

void TStyleMemo::RefreshDisplay() {
    if (!HasWindow()) return;
    RefreshView();
    Update();
}

void TStyleMemo::RefreshView() {
    if (!HasWindow()) return;
    // After text has been removed the old top line may lie past the end. With 100 lines and 15
    // visible the top line is brought back to 86 at most.
    const int32_t limit = std::max(FParagraphs->VisibleLines - FParts.State().View.VisibleLines + 1, 0);
    if (TopVisibleLine() > limit) setTopLine(limit);
    Invalidate();
    UpdateCaret();
}

// ---------------------------------------------------------------------------------------------------
// Scroll-bar messages and the wheel

void TStyleMemo::WMVSCROLL(TWMScroll& Message) {
    Message.Message.Result = 0;
    if (FUpdateCount > 0) return;
    const bool keyScrolling = FParts.State().View.KeyScrolling;
    // Makes SetTopLeft treat the scroll as one of a quick series. The old value is put back at the
    // end, because the keyboard code may have set the flag itself.
    FParts.Set(KELVOR_PART(State.View.KeyScrolling), true, "WMVSCROLL", pcNone);
    const int32_t top = TopVisibleLine();
    const int32_t lines = FParagraphs->VisibleLines;
    switch (Message.ScrollCode()) {
    case SB_LINEUP:
        if (FViewport.TopOrigin > 0) {
            // From between two lines the first step goes just to the start of the top line: with
            // lines of 20 pixels, 50 goes to 40 and the next click to 20.
            if (FViewport.TopOrigin % FMetrics.LineHeight != 0)
                setTopLine(getTopLine());
            else
                setTopOrigin(FViewport.TopOrigin - FMetrics.LineHeight);
        }
        break;
    case SB_LINEDOWN:
        if (top < lines - 1 && top < lines - FParts.State().View.VisibleLines + 2)
            setTopOrigin(FViewport.TopOrigin + FMetrics.LineHeight);
        break;
    case SB_PAGEUP: {
        // Part of the old page stays in view for the reader: with 15 visible lines the top moves
        // up by 13.
        const int32_t target = std::max(top - FParts.State().View.VisibleLines + 2, 0);
        TStyleNavigator* w = FParts.State().Nav.Work[1];
        w->setVisibleLineNumber(target);
        // The lines about to appear are formatted before the scroll; the paragraphs from the new
        // top to the one before the old top are enough.
        EnsureLayout(TLayoutRange::Pars(w->GetParNb(), FParts.State().Nav.Top->GetParNb() - 1));
        setTopOrigin(target * FMetrics.LineHeight);
        break;
    }
    case SB_PAGEDOWN: {
        const int64_t a =
            static_cast<int64_t>(top + FParts.State().View.VisibleLines - 1) * FMetrics.LineHeight;
        const int64_t b =
            std::max<int64_t>(0, static_cast<int64_t>(lines) * FMetrics.LineHeight - GetClientHeight() + 3);
        setTopOrigin(static_cast<int32_t>(std::min(a, b)));
        break;
    }
    case SB_THUMBTRACK: {
        // The message carries 16 bits of position, read as unsigned so that the upper half does
        // not turn negative. VScrollUnit stretches the range: position 500 with a unit of 4 is
        // pixel 2000.
        const int64_t pos = static_cast<uint16_t>(Message.Pos());
        int64_t y = pos * FParts.State().View.VScrollUnit;
        if (FParts.Options().Settings.Options.Contains(pmoNoFineScroll))
            y = FMetrics.LineHeight * System::Round(static_cast<double>(y) / FMetrics.LineHeight);
        setTopOrigin(static_cast<int32_t>(y));
        break;
    }
    default:
        break;
    }
    // Paints before the next scroll message comes, so that a held button or a dragged thumb shows
    // each position.
    Update();
    FParts.Set(KELVOR_PART(State.View.KeyScrolling), keyScrolling, "WMVSCROLL", pcNone);
}

void TStyleMemo::WMHSCROLL(TWMScroll& Message) {
    Message.Message.Result = 0;
    if (FUpdateCount > 0) return;
    const bool keyScrolling = FParts.State().View.KeyScrolling;
    FParts.Set(KELVOR_PART(State.View.KeyScrolling), true, "WMHSCROLL", pcNone);
    // Sideways steps are shares of the window's width: at 400 pixels an arrow moves 21, and a page
    // moves 380 and keeps 20 in view.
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
        // The thumb is followed at once, with Time 0, so the text stays under the mouse.
        SetTopLeft(FViewport.TopOrigin,
                   static_cast<uint16_t>(Message.Pos()) * FParts.State().View.HScrollUnit, 0);
        break;
    default:
        break;
    }
    Update();
    FParts.Set(KELVOR_PART(State.View.KeyScrolling), keyScrolling, "WMHSCROLL", pcNone);
}

bool TStyleMemo::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
    int32_t n = FParts.Options().Settings.MouseWheelFactor;
    if (n < 0) {
        // Stays at 3 lines if the system gives no answer.
        UINT lines = 3;
        Windows::SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
        // The setting "one screen at a time".
        n = lines == static_cast<UINT>(-1) ? std::max(1, FParts.State().View.VisibleLines - 2)
                                           : static_cast<int32_t>(lines);
    }
    // Parts of a notch are saved up for fine wheels. With a factor of 3 a full notch of -120 gives
    // -360 and moves three lines down; a delta of -30 gives -90 and moves nothing, and the next
    // one makes -180, which is one line with -60 left over.
    FParts.Mutate("DoMouseWheel", pcNone, [&](auto& p) { p.State.View.WheelRemainder += WheelDelta * n; });
    int64_t l = TopVisibleLine();
    while (FParts.State().View.WheelRemainder < -119) {
        FParts.Mutate("DoMouseWheel", pcNone, [&](auto& p) { p.State.View.WheelRemainder += 120; });
        ++l;
    }
    while (FParts.State().View.WheelRemainder > 119) {
        FParts.Mutate("DoMouseWheel", pcNone, [&](auto& p) { p.State.View.WheelRemainder -= 120; });
        --l;
    }
    const int32_t lines = FParagraphs->VisibleLines;
    l = std::min<int64_t>(l, lines - FParts.State().View.VisibleLines + 1);
    l = std::max<int64_t>(l, 0);
    int64_t y = l * FMetrics.LineHeight;
    // With fine scrolling the view may stop between lines so that the text ends 3 pixels above the
    // bottom edge; without it the origin stays a multiple of the line height.
    if (!FParts.Options().Settings.Options.Contains(pmoNoFineScroll))
        y = std::min(y, std::max<int64_t>(
                            static_cast<int64_t>(lines) * FMetrics.LineHeight - GetEditRect().Bottom + 3, 0));
    SetTopLeft(static_cast<int32_t>(y), FViewport.DisplayLeft, 0);
    TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// The caret

int32_t TStyleMemo::GetCaretWidth() {
    // In overwrite mode the caret covers the character it will replace. Where that has no width,
    // one pixel keeps the caret visible.
    if (FParts.State().Sel.Length == 0 && FParts.Options().Settings.Overwrite &&
        FParts.Options().Settings.Options.Contains(pmoWideOverwriteCaret) && HasWindow())
        return std::max(1, FParts.State().Nav.Caret->getDisplayWidth());
    // The automatic width grows with the line: a height of 13 gives 1 pixel, 20 gives 2 and 28
    // gives 3.
    return FParts.State().Caret.AutoWidth ? FMetrics.LineHeight / 14 + 1 : FParts.State().Caret.WidthValue;
}

void TStyleMemo::PlaceCaret() {
    if (!HandleAllocated()) return;
    // Blanks at the end of a wrapped line may carry the caret past the edge, so it is held on the
    // last visible pixel. Caret.X itself keeps the true position.
    const int32_t x = FFormat.WordWrap && FParts.State().Caret.X >= FViewport.EditWidth
                          ? FViewport.EditWidth - 1
                          : FParts.State().Caret.X;
    // Where the window shows the caret's line while a smooth scroll is on its way.
    Windows::SetCaretPos(x + FParts.State().Anim.X, FParts.State().Caret.Y + FParts.State().Anim.Y);
}

// Works out the caret's place from its navigator, shows it there, and reports a moved caret or a
// changed style. Recreate forces a new system caret, as is needed when its size has changed.
void TStyleMemo::UpdateCaret(bool Recreate) {
    if (FUpdateCount > 0) return;
    if (HasWindow()) {
        if (!HasState(FParts.State().Nav.Caret->GetPar(), pmpFormatted)) {
            // Formatting the caret's paragraph updates the caret itself.
            if (EnsureLayout(TLayoutRange::Caret()).Formatted &&
                HasState(FParts.State().Nav.Caret->GetPar(), pmpFormatted))
                return;
        }
        FParts.Set(KELVOR_PART(State.Caret.X), FParts.State().Nav.Caret->GetDisplayX(), "UpdateCaret",
                   pcNone);
        // PadSpaces are blanks counted beyond the navigator's own position, so their width is
        // added to the caret here.
        for (char c : FParts.State().Sel.PadSpaces) {
            if (c == ' ') {
                FParts.Mutate("UpdateCaret", pcNone, [&](auto& p) { p.State.Caret.X += FMetrics.CharWidth; });
            } else if (c == '\t' && FFormat.TabStops != 0) {
                // A positive TabStops counts characters and a negative one counts pixels; both
                // give a distance in pixels.
                const int32_t u =
                    FFormat.TabStops > 0 ? FFormat.TabStops * FMetrics.CharWidth : -FFormat.TabStops;
                // Goes to the next stop, measured from the left margin of the text and not from
                // the window's edge. With stops of 64, a margin of 4 and no sideways scroll, a
                // caret at 70 goes to (66 / 64 + 1) * 64 + 4 = 132. A caret exactly on a stop
                // moves on to the following one.
                FParts.Set(
                    KELVOR_PART(State.Caret.X),
                    u * ((FParts.State().Caret.X + FViewport.DisplayLeft - FFormat.LeftMargin) / u + 1) +
                        FFormat.LeftMargin - FViewport.DisplayLeft,
                    "UpdateCaret", pcNone);
            }
        }
    }
    FParts.Set(KELVOR_PART(State.Caret.Y),
               FParts.State().Nav.Caret->getVisibleLineNumber() * FMetrics.LineHeight - FViewport.TopOrigin,
               "UpdateCaret", pcNone);
    if (FParts.State().Caret.Focused && HasWindow() && !FParts.Options().Settings.DisplayOnly) {
        // The wide overwrite caret is as wide as the character under it, so it is made anew at
        // each move. A new system caret starts hidden and needs ShowCaret.
        if (Recreate || (FParts.Options().Settings.Overwrite &&
                         FParts.Options().Settings.Options.Contains(pmoWideOverwriteCaret))) {
            Windows::DestroyCaret();
            Windows::CreateCaret(GetHandle(), nullptr, std::max(1, GetCaretWidth()), FMetrics.LineHeight);
            Windows::ShowCaret(GetHandle());
        }
        PlaceCaret();
    }
    const int32_t pos = FParts.State().Nav.Caret->GetPos();
    const int32_t style = getCurrentStyle();
    TpmEvents events;
    // Padding counts as movement too, since it moves the caret while its text position stays the
    // same. The new values are stored before the event fires, so a handler that leads back here
    // does not raise the event again for the same move.
    if (pos != FParts.State().Caret.LastPos || FParts.State().Sel.PadSpaces != FParts.State().Caret.LastPad) {
        FParts.Set(KELVOR_PART(State.Caret.LastPos), pos, "UpdateCaret", pcNone);
        FParts.Set(KELVOR_PART(State.Caret.LastPad), FParts.State().Sel.PadSpaces, "UpdateCaret", pcNone);
        FParts.Fire(FParts.Events().OnSelMove, "OnSelMove", this);
        events += pmeSelMove;
    }
    if (style != FParts.State().Caret.LastStyle) {
        FParts.Set(KELVOR_PART(State.Caret.LastStyle), style, "UpdateCaret", pcNone);
        events += pmeStyleChange;
        FParts.Fire(FParts.Events().OnStyleChange, "OnStyleChange", this);
    }
    // The observers get one call for both changes, after the event handlers have run.
    if (!events.Empty()) DoNotify(FObservers.Changes, events);
}

void TStyleMemo::WMSetFocus(TWMSetFocus& Message) {
    InheritedMessage(Message.Message);
    FParts.Set(KELVOR_PART(State.Caret.Focused), true, "WMSetFocus", pcNone);
    if (!FParts.Options().Settings.DisplayOnly && HasWindow()) {
        // The system caret exists just while the memo has the focus, as Windows expects, so it is
        // created here and destroyed in WMKillFocus.
        Windows::CreateCaret(GetHandle(), nullptr, std::max(1, GetCaretWidth()), FMetrics.LineHeight);
        PlaceCaret();
        Windows::ShowCaret(GetHandle());
    }
    // A selection hidden without the focus has to be painted again when the focus comes or goes.
    if (FParts.Options().Look.HideSelection && FParts.State().Sel.Length != 0 && FUpdateCount == 0)
        InvalidateLines(LineOf(FParts.State().Nav.SelStart), LineOf(FParts.State().Nav.SelEnd), false);
}

void TStyleMemo::WMKillFocus(TWMKillFocus& Message) {
    InheritedMessage(Message.Message);
    // Cleared before the caret is destroyed, so that later scrolls and updates leave the system
    // caret to the window that now has the focus.
    FParts.Set(KELVOR_PART(State.Caret.Focused), false, "WMKillFocus", pcNone);
    if (!FParts.Options().Settings.DisplayOnly && HandleAllocated()) Windows::DestroyCaret();
    if (FParts.Options().Look.HideSelection && FParts.State().Sel.Length != 0 && FUpdateCount == 0)
        InvalidateLines(LineOf(FParts.State().Nav.SelStart), LineOf(FParts.State().Nav.SelEnd), false);
}
