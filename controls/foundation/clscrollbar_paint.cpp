// The scroll bar's painting: double-buffered, the buttons at both ends (primary and secondary), the
// page areas and the thumb with its grip lines; each part themed, owner-drawn or in the library's
// flat or raised look, over the shared image-form background when the bar has one.
#include "controls/foundation/clscrollbar.h"

#include "controls/foundation/climgfrm.h"
#include "controls/foundation/cltmschema.h"
#include "controls/foundation/cluxtheme.h"
#include "controls/foundation/clvclutils.h"
#include "platform/gui/gdi.h"
#include "platform/gui/gdiguards.h"

#include <algorithm>
#include <optional>

using namespace Cltmschema;

namespace {

// The offset of a theme state from a part's normal state.
int StateOffset(bool Disabled, bool Pressed, bool Hot) {
    // Disabled wins over pressed and pressed over hot. The offsets rely on the theme listing each
    // button's states in the order normal, hot, pressed, disabled: ABS_DOWNNORMAL is 5, so a
    // disabled down arrow is 5 + 3 = 8.
    return Disabled ? 3 : Pressed ? 2 : Hot ? 1 : 0;
}

} // namespace

void TCustomClScrollBar::WMPaint(TWMPaint& Message) {
    // A message that brings its own device context is left to the inherited handler; an ordinary
    // paint goes through the buffer.
    if (Message.DC()) {
        InheritedMessage(Message.Message);
        return;
    }
    PaintBuffered(false);
}

// Offers a part to the program's handler and returns whether the bar should still draw it. Without
// OwnerDraw or a handler the answer is true. On false the callers skip the rest of their drawing
// for that part.
bool TCustomClScrollBar::DrawPart(TCanvas* Canvas, const TRect& R, TClScrollBarPart Part, bool Enabled,
                                  bool Focused, bool Pressed) {
    bool defaultDraw = true;
    // The program's drawing of a part belongs to the paint: it is called as it stands.
    if (FParts.Options().Look.OwnerDraw && FParts.Events().OnDrawPart)
        FParts.Events().OnDrawPart.Get()(this, Canvas, R, Part, Enabled, Focused, Pressed, defaultDraw);
    return defaultDraw;
}

// Fills a part of the bar's ground with the blend pattern, the theme's scroll bar colour or a
// solid colour, in that order of choice. A transparent bar is left alone, because a fill would
// cover the image already painted beneath it.
void TCustomClScrollBar::FillBackground(TCanvas* Canvas, const TRect& R, bool Transparent) {
    if (Transparent || Types::IsRectEmpty(R)) return;
    TBrush* brush = Canvas->GetBrush();
    TBitmap* pattern = Clscrollbar::BlendPattern();
    // The pattern is used for the bar's own colour when BlendBackground asks for it. With the
    // system colour it is used only if the scroll bar and button face colours are equal, when a
    // solid ground would not stand out from the buttons.
    bool blend = (FParts.Options().Look.BlendBackground && !FParts.Options().Look.SystemBkColor) ||
                 (FParts.Options().Look.SystemBkColor &&
                  Windows::GetSysColor(COLOR_SCROLLBAR) == Windows::GetSysColor(COLOR_BTNFACE));
    if (blend && pattern) {
        brush->SetBitmap(pattern);
    } else {
        COLORREF themed = 0;
        // GetThemeColor is a function pointer that may be null, so it is tested before the call.
        // If it is missing or fails, the plain colour below is used.
        if (IsThemeApplied() && Cluxtheme::GetThemeColor &&
            Cluxtheme::GetThemeColor(GetTheme(), 0, 0, TMT_SCROLLBAR, &themed) == S_OK)
            brush->SetColor(TColor(themed));
        else
            brush->SetColor(FParts.Options().Look.SystemBkColor ? clScrollBar : GetColor());
        brush->SetStyle(bsSolid);
    }
    Canvas->FillRect(R);
    // Detaches the shared pattern and returns the brush to a solid fill in the bar's colour, which
    // later drawing on the same canvas would otherwise inherit.
    brush->SetBitmap(nullptr);
    brush->SetColor(GetColor());
    brush->SetStyle(bsSolid);
}

// Draws from back to front: the image background first if there is one, then the buttons, then the
// track with the thumb. The transparent flag is passed down so that the later steps do not fill
// over the image.
void TCustomClScrollBar::Paint() {
    TCanvas* canvas = GetCanvas();
    canvas->GetBrush()->SetColor(GetColor());
    TRect client = GetClientRect();
    // While the image form is being designed the bar is painted opaque, as if it had none.
    bool transparent =
        FParts.Options().ImageForm && !FParts.Options().ImageForm->ComponentState().Contains(csDesigning);
    if (transparent) {
        canvas->GetBrush()->SetStyle(bsClear);
        TWinControl* real = FParts.Options().ImageForm->GetRealControl();
        // The background is fetched only when the image form belongs to another control and there
        // is a real control to measure against.
        if (FParts.Options().ImageForm->GetControl() != this && real) {
            // The bar window's top-left corner in the real control's client coordinates.
            TRect window;
            Windows::GetWindowRect(GetHandle(), window);
            TPoint clientOrigin = ClientToScreen(TPoint{0, 0});
            TPoint origin = real->ScreenToClient(clientOrigin);
            // Takes the bar's own border off again. With the window at screen x 100, its client
            // area at 102 and the real control's client area at 50, the origin is 52 - 2 = 50, the
            // window's corner rather than the client's.
            origin.X -= clientOrigin.X - window.Left;
            origin.Y -= clientOrigin.Y - window.Top;
            FParts.Options().ImageForm->PaintBkgnd(canvas->GetHandle(), client, origin, false);
        }
    } else {
        canvas->GetBrush()->SetStyle(bsSolid);
    }
    PaintButtons(canvas, transparent);
    PaintTrack(canvas, transparent);
}

// Draws up to four buttons from the rectangles of the current layout. The small lambdas hold the
// steps that both kinds share: ground, frame and arrow for the plain look, and one theme call for
// a themed arrow.
void TCustomClScrollBar::PaintButtons(TCanvas* Canvas, bool Transparent) {
    const TClScrollBarLayout& layout = FParts.Layout();
    HDC dc = Canvas->GetHandle();
    TRect clip = Canvas->GetClipRect();
    bool themed = IsThemeApplied();
    bool horizontal = FParts.Options().Buttons.Kind == sbHorizontal;
    bool barEnabled = GetEnabled();
    // The surface beneath a button. With arrow frames it is filled in the bar's colour, like a
    // raised button; without them it takes the track's background, so the arrow seems to lie on
    // the track.
    auto ground = [&](const TRect& R) {
        if (themed) {
            Cluxtheme::DrawThemeBackground(GetTheme(), dc, horizontal ? SBP_THUMBBTNHORZ : SBP_THUMBBTNVERT,
                                           0, &R, &clip);
        } else if (!Transparent) {
            if (FParts.Options().Look.DrawArrowFrames) {
                Canvas->GetBrush()->SetColor(GetColor());
                Canvas->FillRect(R);
            } else {
                FillBackground(Canvas, R, Transparent);
            }
        }
    };
    auto frame = [&](const TRect& R, bool Raised, bool Pushed) {
        if (FParts.Options().Look.DrawArrowFrames)
            Clvclutils::DrawButtonFrameEx(dc, R, Raised, Pushed, GetColor(),
                                          FParts.Options().Look.ThinFrames);
    };
    auto arrow = [&](TClArrowDir Dir, const TRect& R, TClScrollBarPart Part, bool Enabled) {
        Clvclutils::DrawArrow(Canvas, Dir, R,
                              FParts.State().Input.HotPart == Part ? FParts.Options().Look.ArrowHotTrackColor
                                                                   : FParts.Options().Look.ArrowColor,
                              Enabled);
    };
    auto themedArrow = [&](const TRect& R, int Normal, TClScrollBarPart Part, bool Enabled) {
        // A disabled bar shows all its themed arrows disabled, even when the position could still
        // move.
        int state = Normal + StateOffset(!Enabled || !barEnabled, PartPressed(Part), PartHot(Part));
        Cluxtheme::DrawThemeBackground(GetTheme(), dc, SBP_ARROWBTN, state, &R, &clip);
    };
    TClArrowDir startDir = horizontal ? eadLeft : eadUp;
    TClArrowDir endDir = horizontal ? eadRight : eadDown;
    int startState = horizontal ? ABS_LEFTNORMAL : ABS_UPNORMAL;
    int endState = horizontal ? ABS_RIGHTNORMAL : ABS_DOWNNORMAL;

    auto primary = [&](bool AtStart) {
        TClScrollBarPart part = AtStart ? sbpLeftArrow : sbpRightArrow;
        const TRect& r = layout.PartRects[part];
        // Two flags are kept apart: canMove is the real ability to scroll and goes to the
        // program's handler, while enabled also covers NoDisableButtons and decides how the arrow
        // looks.
        bool canMove = AtStart ? LeftBtnsEnabled() : RightBtnsEnabled();
        bool enabled = canMove || FParts.Options().Buttons.NoDisableButtons;
        if (themed) {
            // A themed arrow is drawn whole by the theme and returns here, before DrawPart, so
            // OnDrawPart is not called for it.
            themedArrow(r, AtStart ? startState : endState, part, enabled);
            return;
        }
        ground(r);
        // A flat button rises only while it is hot and enabled, and not at all with ActiveFlat.
        // DrawPart receives this flag in its Focused argument.
        bool raised =
            !FParts.Options().Look.Flat || (PartHot(part) && !FParts.Options().Look.ActiveFlat && enabled);
        bool pressed = PartPressed(part);
        if (!DrawPart(Canvas, r, part, canMove, raised, pressed)) return;
        frame(r, raised, pressed);
        arrow(AtStart ? startDir : endDir, r, part, enabled);
    };
    auto secondary = [&](bool AtStart) {
        TClScrollBarPart part = AtStart ? sbpLeftSndArrow : sbpRightSndArrow;
        const TRect& r = layout.PartRects[part];
        bool enabled;
        if (FParts.Options().Buttons.NoDisableButtons || FParts.Options().Buttons.SecondBtnKind == sbkCustom)
            enabled = true;
        else if (FParts.Options().Buttons.SecondBtnKind == sbkOpposite)
            enabled = AtStart ? RightBtnsEnabled() : LeftBtnsEnabled();
        else
            enabled = AtStart ? LeftBtnsEnabled() : RightBtnsEnabled();
        if (horizontal && FParts.Options().Buttons.SecondBtnKind == sbkOpposite && themed) {
            // Themed arrows pointing the way they scroll.
            themedArrow(r, AtStart ? ABS_RIGHTNORMAL : ABS_LEFTNORMAL, part, enabled);
            return;
        }
        ground(r);
        bool raised =
            !FParts.Options().Look.Flat || (PartHot(part) && !FParts.Options().Look.ActiveFlat && enabled);
        bool pressed = PartPressed(part);
        if (!DrawPart(Canvas, r, part, enabled, raised, pressed)) return;
        if (themed) {
            // The theme draws an empty button here, counting from state 1 as normal, so a pressed
            // one gets 1 + 2 = 3. The arrow is added on top below.
            int state = 1 + StateOffset(!enabled || !barEnabled, pressed, PartHot(part));
            Cluxtheme::DrawThemeBackground(GetTheme(), dc, SBP_THUMBBTNHORZ, state, &r, &clip);
        } else {
            frame(r, raised, pressed);
        }
        if (FParts.Options().Buttons.SecondBtnKind == sbkPage) {
            // A double arrow pointing away from the middle of the bar.
            TClArrowDir dir = AtStart ? startDir : endDir;
            // The two arrows sit three pixels apart along the bar: shifted by 1 and -2 at the
            // start, and by 2 and -1 at the end.
            int32_t first = AtStart ? 1 : 2, second = AtStart ? -2 : -1;
            TRect a = r, b = r;
            if (horizontal) {
                Types::OffsetRect(a, first, 0);
                Types::OffsetRect(b, second, 0);
            } else {
                Types::OffsetRect(a, 0, first);
                Types::OffsetRect(b, 0, second);
            }
            arrow(dir, a, part, enabled);
            arrow(dir, b, part, enabled);
        } else {
            // A single arrow pointing to the other end.
            arrow(AtStart ? endDir : startDir, r, part, enabled);
        }
    };
    if (FParts.Options().Buttons.ShowLeftArrows) primary(true);
    if (FParts.Options().Buttons.ShowRightArrows) primary(false);
    if (FParts.Options().Buttons.SecondaryButtons) {
        // A secondary button needs both switches: SecondaryButtons and the arrows of its own end.
        if (FParts.Options().Buttons.ShowLeftArrows) secondary(true);
        if (FParts.Options().Buttons.ShowRightArrows) secondary(false);
    }
}

// Draws the area between the buttons: the page area before the thumb, the thumb, then the page
// area after it. The program's handler sees the parts in that order.
void TCustomClScrollBar::PaintTrack(TCanvas* Canvas, bool Transparent) {
    const TClScrollBarLayout& layout = FParts.Layout();
    const TRect& track = layout.Track;
    HDC dc = Canvas->GetHandle();
    TRect clip = Canvas->GetClipRect();
    bool themed = IsThemeApplied();
    bool horizontal = FParts.Options().Buttons.Kind == sbHorizontal;
    bool enabled = GetEnabled();
    bool focused = HandleAllocated() && Focused();
    int32_t thumb = layout.ThumbLength;
    // With no room for a thumb, or on a disabled bar, the track is one undivided piece. It is
    // offered to the program as sbpNowhere and themed with state 4, disabled.
    if (thumb <= 0 || !enabled) {
        if (!DrawPart(Canvas, track, sbpNowhere, enabled, focused, false)) return;
        if (themed)
            Cluxtheme::DrawThemeBackground(
                GetTheme(), dc, horizontal ? SBP_LOWERTRACKHORZ : SBP_LOWERTRACKVERT, 4, &track, &clip);
        else
            FillBackground(Canvas, track, Transparent);
        return;
    }
    auto pageArea = [&](const TRect& R, TClScrollBarPart Part, int ThemePart) {
        bool pressed = PartPressed(Part);
        if (!DrawPart(Canvas, R, Part, enabled, focused, pressed)) return;
        if (themed) {
            // Disabled is passed as false because a disabled bar has already returned above.
            Cluxtheme::DrawThemeBackground(GetTheme(), dc, ThemePart,
                                           1 + StateOffset(false, pressed, PartHot(Part)), &R, &clip);
        } else if (pressed && FParts.Options().Look.ChangeColorsOnScroll) {
            // On an image background a pressed page area gets no shadow fill, so the image stays
            // visible.
            if (!Transparent) {
                Canvas->GetBrush()->SetColor(ShadowColor());
                Canvas->FillRect(R);
                Canvas->GetBrush()->SetColor(GetColor());
            }
        } else {
            FillBackground(Canvas, R, Transparent);
        }
    };
    pageArea(layout.PartRects[sbpLeftTop], sbpLeftTop, horizontal ? SBP_UPPERTRACKHORZ : SBP_UPPERTRACKVERT);

    const TRect& r = layout.PartRects[sbpThumb];
    // Read straight from PressedPart, so the thumb looks pressed for the whole drag, even with the
    // cursor off the bar. MoveTo does not update HotPart during a drag, so the hot part could not
    // tell.
    bool thumbPressed = FParts.State().Input.PressedPart == sbpThumb;
    // Without the flat look the thumb is always raised. A flat one rises with the focus, or under
    // the cursor when the range is longer than the page; ActiveFlat turns both off.
    bool raised = (focused && !FParts.Options().Look.ActiveFlat) || !FParts.Options().Look.Flat ||
                  (FParts.State().Input.MouseInControl && !FParts.Options().Look.ActiveFlat &&
                   FParts.State().Input.HotPart == sbpThumb &&
                   FParts.State().Range.Max >= FParts.State().Range.Min + 1 &&
                   FParts.State().Range.Max - FParts.State().Range.Min > FParts.State().Range.Page);
    if (DrawPart(Canvas, r, sbpThumb, enabled, raised, thumbPressed)) {
        if (themed) {
            int part = horizontal ? SBP_THUMBBTNHORZ : SBP_THUMBBTNVERT;
            int state = thumbPressed                                                                      ? 3
                        : FParts.State().Input.HotPart == sbpThumb && FParts.State().Input.MouseInControl ? 2
                                                                                                          : 1;
            Cluxtheme::DrawThemeBackground(GetTheme(), dc, part, state, &r, &clip);
            if (FParts.Options().Look.DrawBars) {
                // A theme library without the content rectangle grips the whole thumb.
                TRect content = r;
                if (Cluxtheme::GetThemeBackgroundContentRect)
                    Cluxtheme::GetThemeBackgroundContentRect(GetTheme(), dc, part, state, &r, &content);
                Cluxtheme::DrawThemeBackground(GetTheme(), dc, horizontal ? SBP_GRIPPERHORZ : SBP_GRIPPERVERT,
                                               state, &content, &clip);
            }
        } else {
            if (!Transparent) {
                Canvas->GetBrush()->SetColor(GetColor());
                Canvas->FillRect(r);
            }
            // NoSunkenThumb keeps the frame and grip from shifting during a drag; other uses of
            // thumbPressed are not affected.
            bool pushed = thumbPressed && !FParts.Options().Look.NoSunkenThumb;
            if (FParts.Options().Look.DrawFrames)
                Clvclutils::DrawButtonFrameEx(dc, r, raised, pushed, GetColor(),
                                              FParts.Options().Look.ThinFrames);
            // A thumb of 14 pixels or less is left without grip lines, which span seven pixels
            // along the bar.
            if (FParts.Options().Look.DrawBars && thumb > 14) {
                int32_t d = static_cast<int32_t>(FParts.Options().Look.BarOffset) +
                            (FParts.Options().Look.DrawFrames ? 1 : 0);
                // Moves the grip one pixel right and down together with a sunken thumb.
                int32_t e = raised && pushed ? 1 : 0;
                int32_t across = horizontal ? r.Height() : r.Width();
                // Leaves lines at least three pixels long. With BarOffset 3 and frames d is 4, so
                // the thumb must be 2 * 4 + 3 = 11 pixels across.
                if (across >= 2 * d + 3) {
                    TPen* pen = Canvas->GetPen();
                    TColor saved = pen->GetColor();
                    pen->SetColor(FParts.Options().Look.BarColor);
                    int32_t m = horizontal ? (r.Left + r.Right) / 2 + e : (r.Top + r.Bottom) / 2 + e;
                    // Four lines, every second pixel around the middle. A thumb from 20 to 40 has
                    // m = 30 and gets lines at 27, 29, 31 and 33.
                    for (int32_t at : {m - 1, m - 3, m + 1, m + 3}) {
                        if (horizontal) {
                            Canvas->MoveTo(at, r.Top + d + e);
                            Canvas->LineTo(at, r.Bottom - d + e);
                        } else {
                            Canvas->MoveTo(r.Left + d + e, at);
                            Canvas->LineTo(r.Right - d + e, at);
                        }
                    }
                    // The canvas pen is shared with later drawing, the program's handler for the
                    // next page area included, so its colour is put back.
                    pen->SetColor(saved);
                }
            }
        }
    }
    pageArea(layout.PartRects[sbpRightBottom], sbpRightBottom,
             horizontal ? SBP_LOWERTRACKHORZ : SBP_LOWERTRACKVERT);
}
