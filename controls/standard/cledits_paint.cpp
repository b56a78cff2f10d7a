// Painting the edit: window style, the non-client border, the background (colour, tiled picture, image
// form or the parent), the text with the selection, the caret's pixel position and hit testing, and
// the look setters. Paint only draws: the layout step runs before the paint begins, and the paint reads
// the view state and the laid-out lines and measures the lines it shows through the one line layout of
// cledits_measure.h, which caret placement and hit testing use as well.
#include "controls/standard/cledits.h"

#include "controls/foundation/climgfrm.h"
#include "controls/foundation/cluxtheme.h"
#include "platform/gui/gdiguards.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>

namespace {

// The brush guard deletes the brush when the function returns, and ColorToRGB turns system colours
// such as clHighlight into the RGB value a GDI brush needs. FillRect leaves out the right and
// bottom edges of R.
void FillSolid(HDC DC, const TRect& R, TColor Color) {
    const TGdiObject<HBRUSH> brush(Windows::CreateSolidBrush(Graphics::ColorToRGB(Color)));
    Windows::FillRect(DC, &R, brush.Get());
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// The window and its frame

bool TCustomClEdit::IsActive() {
    // MouseOver is kept by CMMouseEnter and CMMouseLeave, so the answer changes as the pointer
    // crosses the edit, without a focus change.
    return Clflatborder::IsActive(this, FParts.State().Input.MouseOver);
}

// The option alone is not enough: a single-line edit has no custom bars even with
// UseCustomScrollBars set. WMNCCalcSize, TextBitmapRect and Paint rely on this test to decide who
// makes room for the bars and the border.
bool TCustomClEdit::CustomBars() const {
    return FParts.Options().Multiline && FParts.Options().UseCustomScrollBars;
}

// True when the edit itself draws a flat single border. A theme in use wins over the Flat option,
// and without bsSingle there is no border to draw.
bool TCustomClEdit::FlatMode() const {
    return FParts.Options().BorderStyle == bsSingle && FParts.Options().Border.Flat &&
           !(Cluxtheme::ThemesAvailable && Cluxtheme::QueryThemeData && GetUseXPThemes());
}

// An image form set to a plain colour fill counts as not shown, and so does any form at design
// time; the edit then falls back to its other backgrounds.
bool TCustomClEdit::ImageFormShown() const {
    return FParts.Options().ImageForm != nullptr &&
           FParts.Options().ImageForm->GetBackgroundType() != bgtColorFill &&
           !ComponentState().Contains(csDesigning);
}

// The styles are built up in steps, each correcting the one before, so the order matters: the
// plain border first, then the 3-D edge in its place, and flat mode last, removing both.
void TCustomClEdit::CreateParams(TCreateParams& Params) {
    TClXPThemedControl::CreateParams(Params);
    // Typed text arrives as UTF-16 (characters beyond the code page, surrogate pairs as two units).
    Params.Unicode = true;
    if (FParts.Options().BorderStyle == bsSingle) Params.Style |= WS_BORDER;
    if (FParts.Options().Multiline) {
        Params.Style |= ES_MULTILINE;
        // Custom bars lie in the client area, so the window must not get system bars as well.
        if (!FParts.Options().UseCustomScrollBars) {
            if (FParts.Options().ScrollBars == ssHorizontal || FParts.Options().ScrollBars == ssBoth)
                Params.Style |= WS_HSCROLL;
            if (FParts.Options().ScrollBars == ssVertical || FParts.Options().ScrollBars == ssBoth)
                Params.Style |= WS_VSCROLL;
        }
    }
    if (Controls::NewStyleControls && GetCtl3D() && FParts.Options().BorderStyle == bsSingle) {
        // The client edge replaces the thin border; with both styles set the window would get two
        // frames.
        Params.Style &= ~WS_BORDER;
        Params.ExStyle |= WS_EX_CLIENTEDGE;
    }
    // Right-to-left content reads from the right; its border stays as the border style has it.
    if (FParts.Options().RTLContent) Params.ExStyle |= WS_EX_RIGHT | WS_EX_RTLREADING | WS_EX_LEFTSCROLLBAR;
    // Without these class styles a change of size does not invalidate the whole client area by
    // itself.
    Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
    // The window manager then paints siblings beneath the edit before the edit, so what shows
    // through is already drawn.
    if (FParts.Options().Transparent) Params.ExStyle |= WS_EX_TRANSPARENT;
    if (FlatMode()) {
        // The edit draws its own border.
        Params.Style &= ~WS_BORDER;
        Params.ExStyle &= ~WS_EX_CLIENTEDGE;
    }
}

// There are four cases, by flat mode and custom bars. With custom bars the inherited handler is
// not called, so the rectangle is still the whole window and a border is cut off by hand; without
// them the system computes the client area and the edit at most corrects it.
void TCustomClEdit::WMNCCalcSize(TWMNCCalcSize& Message) {
    // A reference into the message's own data: it holds the proposed window rectangle on entry,
    // and what is left in it on return becomes the client area.
    TRect& r = Message.CalcValidRects() ? Message.CalcSize_Params()->rgrc[0] : *Message.Rect();
    const int cx = Windows::GetSystemMetrics(SM_CXEDGE), cy = Windows::GetSystemMetrics(SM_CYEDGE);
    const TClBorderSides sides = FParts.Options().Border.BorderSides;
    // Custom bars lie inside the client area: the edit makes room for its border itself.
    auto shrink = [&] {
        if (sides.Contains(ebsLeft)) r.Left += cx;
        if (sides.Contains(ebsRight)) r.Right -= cx;
        if (sides.Contains(ebsTop)) r.Top += cy;
        if (sides.Contains(ebsBottom)) r.Bottom -= cy;
    };
    if (!FlatMode()) {
        if (!CustomBars()) {
            InheritedMessage(Message.Message);
            // The client edge is given back on the sides without a border.
            if (FParts.Options().BorderStyle == bsSingle && GetCtl3D()) {
                // The inherited handler took an edge off every side. With an edge of 2 and Left
                // moved from 100 to 102, a left side without a border goes back to 100.
                if (!sides.Contains(ebsLeft)) r.Left -= cx;
                if (!sides.Contains(ebsRight)) r.Right += cx;
                if (!sides.Contains(ebsTop)) r.Top -= cy;
                if (!sides.Contains(ebsBottom)) r.Bottom += cy;
            }
        } else if (FParts.Options().BorderStyle == bsSingle) {
            shrink();
        }
    } else if (CustomBars()) {
        shrink();
    } else {
        // CreateParams removed both border styles in flat mode, so this takes off no border. The
        // flat border is painted over the client area's rim by Paint.
        InheritedMessage(Message.Message);
    }
    // A window smaller than its borders would give an inverted rectangle: 3 pixels wide with two
    // edges of 2 gives Left 2 and Right 1, which becomes an empty width at 2.
    if (r.Right < r.Left) r.Right = r.Left;
    if (r.Bottom < r.Top) r.Bottom = r.Top;
}

// The inherited painting comes first where it is wanted, because the themed frame or the edit's
// own border goes over what it left.
void TCustomClEdit::WMNCPaint(TMessage& Message) {
    const bool single = FParts.Options().BorderStyle == bsSingle;
    const bool framework = single && (!FParts.Options().Border.Flat || !FParts.Options().UseCustomScrollBars);
    if (framework) InheritedMessage(Message);
    if (IsThemeApplied() && single) {
        PaintThemedFrame();
    } else if (!framework && !(FParts.Options().Border.Flat && FParts.Options().UseCustomScrollBars)) {
        // Just the borderless edit gets here: with a single border, framework being false already
        // means a flat border with custom bars, which the condition excludes.
        InheritedMessage(Message);
        return;
    }
    // With a theme DrawFlatBorder returns at once, so this branch then does no more than mark the
    // message as answered.
    if (single && (FParts.Options().Border.Flat || CustomBars() || IsThemeApplied())) {
        const TWindowDC frame(GetHandle());
        DrawFlatBorder(frame.Get());
        Message.Result = 0;
    }
}

void TCustomClEdit::PaintThemedFrame() {
    HWND wnd = GetHandle();
    const TWindowDC dc(wnd);
    if (dc.Get() == nullptr) return;
    const Clvclutils::TFrameRects r = Clvclutils::FrameRects(wnd);
    // Restores the clipping on leaving, after the exclusion below has narrowed it.
    const TSaveDC saved(dc.Get());
    // The theme draws over the full window rectangle; without this exclusion it would paint over
    // the text and the bars in the client area.
    Windows::ExcludeClipRect(dc.Get(), r.Client.Left, r.Client.Top, r.Client.Right, r.Client.Bottom);
    if (Cluxtheme::DrawThemeBackground != nullptr)
        Cluxtheme::DrawThemeBackground(GetTheme(), dc.Get(), 0, 0, &r.Window, nullptr);
}

void TCustomClEdit::InvalidateBorder() {
    // The themed or 3-D frame repaints through WM_NCPAINT; a flat border without custom bars lies
    // inside the client area, which is then the whole window.
    Clflatborder::InvalidateFrame(this, FlatMode() && !CustomBars());
}

// Collects what Clflatborder::Draw needs from the current options and window state. It is computed
// afresh for each drawing, so setters have to invalidate the border but keep no copy of the look
// up to date.
TClFlatBorderLook TCustomClEdit::BorderLook() {
    const TClFlatBorderOptions& o = FParts.Options().Border;
    TClFlatBorderLook look = Clflatborder::LookOf(this, o, IsActive());
    look.Single = FParts.Options().BorderStyle == bsSingle;
    // This overrides whichever kind the active or inactive option chose: a border that is not flat
    // is drawn sunken.
    if (!o.Flat) look.Kind = fbtSunken;
    // Only standard bars of the window are drawn flat.
    const LONG_PTR style = HandleAllocated() ? Windows::GetWindowLong(GetHandle(), GWL_STYLE) : 0;
    // The style bits come from the live window. CreateParams leaves them out when custom bars are
    // used, and without a window the style is 0, so in both cases the bars are not drawn.
    look.Bars = look.Bars && (style & (WS_HSCROLL | WS_VSCROLL)) != 0;
    look.ScrollBars = FParts.Options().ScrollBars;
    return look;
}

void TCustomClEdit::DrawFlatBorder(HDC DC) {
    // With a theme the frame is the theme's, drawn by WM_NCPAINT.
    if (IsThemeApplied()) return;
    Clflatborder::Draw(this, DC, BorderLook());
}

// ---------------------------------------------------------------------------------------------------
// Background

void TCustomClEdit::WMEraseBkgnd(TWMEraseBkgnd& Message) {
    // Reports the background as erased in every case. An edit that is neither transparent, themed
    // nor over an image form draws nothing here, because Paint fills its background in the
    // off-screen bitmap, which avoids flicker.
    Message.Result = 1;
    HDC dc = Message.DC();
    if (ImageFormShown()) {
        TWinControl* real = FParts.Options().ImageForm->GetRealControl();
        // The image form paints the control it belongs to itself.
        if (real == nullptr || FParts.Options().ImageForm->GetControl() == this) return;
        const TRect r = GetClientRect();
        // The edit's client corner in the coordinates of the control holding the picture, so that
        // the part painted here lines up with the picture around the edit.
        const TPoint p = real->ScreenToClient(ClientToScreen(TPoint{r.Left, r.Top}));
        FParts.Options().ImageForm->PaintBkgnd(dc, r, p, false);
        return;
    }
    if (FParts.Options().Transparent && !IsThemeApplied()) {
        DrawParentControl(dc);
    } else if (IsThemeApplied() && Cluxtheme::DrawThemeBackground != nullptr) {
        // The order of the tests is the precedence: disabled goes before focused, and focused
        // before read-only, so a focused read-only edit gets state 5.
        const int state = !GetEnabled() ? 4 : Focused() ? 5 : FParts.Options().ReadOnly ? 6 : 1;
        TRect r = GetBoundsRect();
        // The bounds are relative to the parent, but drawing is relative to the client area. With
        // the edit at x 20 and a frame of 2, the parent's origin lies at -22 in client
        // coordinates, so the left edge becomes -2: the themed box covers the frame as well and
        // its rim falls outside the client area.
        const TPoint o =
            GetParent() != nullptr ? ScreenToClient(GetParent()->ClientToScreen(TPoint{0, 0})) : TPoint{};
        Types::OffsetRect(r, o.X, o.Y);
        Cluxtheme::DrawThemeBackground(GetTheme(), dc, 1, state, &r, nullptr);
    }
}

// Paint passes the whole client rectangle, not just the part to repaint, so the tiling does not
// depend on which part was invalid.
void TCustomClEdit::DrawBackground(HDC DC, const TRect& R) {
    if (FParts.Options().UseBackground && !FBackground->GetEmpty())
        Clvclutils::TileBitmap(DC, FBackground.get(), R);
}

void TCustomClEdit::DrawParentControl(HDC DC) {
    // Only the text area shows the parent.
    const TSaveDC saved(DC);
    const TRect& e = FParts.State().View.EditRect;
    Windows::IntersectClipRect(DC, e.Left, e.Top, e.Right, e.Bottom);
    Clvclutils::PaintParentUnder(this, DC);
}

// ---------------------------------------------------------------------------------------------------
// Painting

TRect TCustomClEdit::TextBitmapRect() {
    // The client area less the custom bars. It keeps the client's origin, so a point has the same
    // coordinates in the window and in Paint's bitmap.
    TRect r = GetClientRect();
    if (CustomBars()) {
        const TScrollStyle s = FParts.Options().ScrollBars;
        if (s == ssVertical || s == ssBoth) r.Right -= FVertScrollBarStyles->GetWidth();
        if (s == ssHorizontal || s == ssBoth) r.Bottom -= FHorzScrollBarStyles->GetWidth();
    }
    // A client area narrower than its bar, say 10 pixels against 16, would give a right edge of
    // -6; it is raised to an empty rectangle, and Paint then skips the text.
    r.Right = std::max(r.Right, r.Left);
    r.Bottom = std::max(r.Bottom, r.Top);
    return r;
}

void TCustomClEdit::LayOutUpdateArea(const TRect&) {
    // Normally long done: every change lays out at once.
    EnsureLayout(TClEditLayoutRange::View());
}

// Background and text are composed in a memory bitmap and copied to the window in one step. The
// corner between two custom bars and a flat border inside the client area are drawn straight to
// the window afterwards, so the copy cannot cover them.
void TCustomClEdit::Paint() {
    if (!HandleAllocated()) return;
    HDC target = GetCanvas()->GetHandle();
    const TRect client = GetClientRect();
    const TRect bitmapRect = TextBitmapRect();
    TRect area;
    // An empty clip box stands for a request to draw everything, not nothing.
    if (Windows::GetClipBox(target, &area) == NULLREGION || Types::IsRectEmpty(area)) area = client;
    TRect shown;
    if (Types::IntersectRect(shown, area, bitmapRect)) {
        const TMemoryDC mem(target);
        // The bitmap starts at the client origin and not at the invalid part, so text and
        // background use client coordinates unchanged. The size is kept at 1 or more, because GDI
        // answers a zero size with a monochrome bitmap.
        const TGdiObject<HBITMAP> bitmap(Windows::CreateCompatibleBitmap(
            target, std::max(1, bitmapRect.Right), std::max(1, bitmapRect.Bottom)));
        // Declared after the bitmap and the memory context, so it is destroyed first: the bitmap
        // must be out of the context before it is deleted.
        const TSelectObject selected(mem.Get(), bitmap.Get());
        if (ImageFormShown() || FParts.Options().Transparent)
            // What the erase drew (the image form's picture or the parent) is under the text.
            Windows::BitBlt(mem.Get(), shown.Left, shown.Top, shown.Width(), shown.Height(), target,
                            shown.Left, shown.Top, SRCCOPY);
        else if (FParts.Options().UseBackground && !FBackground->GetEmpty())
            DrawBackground(mem.Get(), client);
        else
            FillSolid(mem.Get(), shown, GetColor());
        PaintText(mem.Get());
        Windows::BitBlt(target, shown.Left, shown.Top, shown.Width(), shown.Height(), mem.Get(), shown.Left,
                        shown.Top, SRCCOPY);
    }
    if (CustomBars() && FParts.Options().ScrollBars == ssBoth)
        FillSolid(target, TRect{bitmapRect.Right, bitmapRect.Bottom, client.Right, client.Bottom},
                  FVertScrollBar->GetColor());
    // A flat border inside the client area goes over the text copied in.
    if (FParts.Options().Border.Flat && !IsThemeApplied() && !CustomBars()) {
        const TWindowDC frame(GetHandle());
        DrawFlatBorder(frame.Get());
    }
}

TColor TCustomClEdit::TextColor() {
    return FParts.Options().ChangeDisabledText && !GetEnabled() ? TColor(clGrayText) : GetFont()->GetColor();
}

// Draws each visible line in up to three pieces: before, inside and after the selection. All
// pieces take their positions from the same line layout, so selecting text does not shift it.
void TCustomClEdit::PaintText(HDC DC) {
    const TSaveDC saved(DC);
    const TSelectObject font(DC, GetFont()->GetHandle());
    const bool highlighted = HighlightsText();
    const TColor textColor = highlighted ? TColor(clHighlightText) : TextColor();
    const COLORREF ink = Graphics::ColorToRGB(textColor);
    Windows::SetTextColor(DC, ink);
    Windows::SetBkColor(DC, Graphics::ColorToRGB(GetColor()));
    // With bottom alignment the y passed to the text output is the line's bottom, which is what
    // TLineLayout::Bottom holds.
    Windows::SetTextAlign(DC, TA_LEFT | TA_BOTTOM);
    // Transparent mode keeps the background already in the bitmap, such as a tiled picture,
    // visible behind the letters.
    Windows::SetBkMode(DC, TRANSPARENT);
    const Cledits::TLineGeometry g = LineGeometry();
    const TRect clip = g.ClipRect();
    // The whole text area highlighted, the text over it in the highlight's text colour.
    if (highlighted) FillSolid(DC, clip, clHighlight);
    // A separate selection is drawn only when the whole area is not highlighted already, the two
    // ends differ, and HideSelection does not suppress it for want of focus.
    const bool showSelection = !highlighted && FParts.State().Sel.HasSelection &&
                               FParts.State().Sel.SelFirst.Pos != FParts.State().Sel.SelLast.Pos &&
                               !(FParts.Options().HideSelection && !Focused());
    const TPoint selFirst = LaidOutPoint(FParts.State().Sel.SelFirst),
                 selLast = LaidOutPoint(FParts.State().Sel.SelLast);
    const int32_t top = std::max(FParts.State().View.TopLine, 0);
    const int32_t last = std::min(top + FParts.State().View.LinesPerPage - 1, LastLine());
    for (int32_t i = top; i <= last; ++i) {
        const Cledits::TLineLayout l = LayoutOf(DC, i);
        // Empty lines and lines scrolled out to the left have no characters to draw, so a
        // selection running across them shows no highlight there.
        if (l.FitChars <= 0) continue;
        // Characters that do not fit the text width as a whole are left out instead of being cut.
        const int32_t first = l.First, end = l.First + l.FitChars;
        auto piece = [&](int32_t From, int32_t To) {
            if (To <= From) return;
            Cledits::DrawTabbedText(DC, l.CaretX(From), l.Bottom, l.Shown(From, To),
                                    FParts.Options().TabSpaces, clip);
        };
        if (!showSelection || i < selFirst.Y || i > selLast.Y) {
            piece(first, end);
            continue;
        }
        // Both ends are clamped to the shown columns. With columns 5 to 25 shown and a selection
        // from 2 to 10 on this line, s is 5 and e is 10: the first piece is empty, 5 to 10 is
        // highlighted and 10 to 25 is plain.
        const int32_t s = std::clamp(i == selFirst.Y ? selFirst.X : 0, first, end);
        const int32_t e = std::clamp(i == selLast.Y ? selLast.X : l.Length, s, end);
        piece(first, s);
        // Opaque mode makes the text output fill its own background with the highlight colour, so
        // no separate rectangle is needed.
        Windows::SetBkMode(DC, OPAQUE);
        Windows::SetBkColor(DC, Graphics::ColorToRGB(clHighlight));
        Windows::SetTextColor(DC, Graphics::ColorToRGB(clHighlightText));
        piece(s, e);
        // The background colour is not put back: transparent mode ignores it, and the next
        // selected piece sets it again.
        Windows::SetBkMode(DC, TRANSPARENT);
        Windows::SetTextColor(DC, ink);
        piece(e, end);
    }
}

// ---------------------------------------------------------------------------------------------------
// Caret geometry

TPoint TCustomClEdit::PosFromCaret(int32_t X, int32_t Y) {
    // Y is a display line, so the lines must be laid out before it can be checked against LastLine
    // or measured.
    EnsureLayout(TClEditLayoutRange::Lines());
    if (Y < 0 || Y > LastLine()) throw EClEditorError(Sysutils::Format("Invalid Y position (%d)", {Y}));
    const Cledits::TFontDC mc(GetFont(), HandleAllocated());
    const Cledits::TLineLayout l = LayoutOf(mc.Get(), Y);
    // A column scrolled out to the left gets x -2, just outside the client area, so the caret is
    // not seen.
    int32_t x = X < FParts.State().View.LeftChar ? -2 : l.CaretX(X);
    // This also catches a column beyond the measured part of the line, for which Advance returns a
    // width far larger than any text area.
    if (x > LineGeometry().TextRight()) x = -2;
    int32_t y = l.Top;
    if (Y >= FParts.State().View.TopLine + FParts.State().View.LinesPerPage)
        y += FParts.State().View.EditRect.Bottom;
    return TPoint{x, y};
}

TPoint TCustomClEdit::CaretFromPos(TPoint P) {
    EnsureLayout(TClEditLayoutRange::Lines());
    const Cledits::TLineGeometry g = LineGeometry();
    // Points above or below the text hit the first or last line, so a drag outside the edit still
    // yields a valid line.
    const int32_t y = std::clamp(g.LineAt(P.Y), 0, LastLine());
    const Cledits::TFontDC mc(GetFont(), HandleAllocated());
    // Measured as far as the point lies (a drag beyond the right edge hits the text there).
    const Cledits::TLineLayout l = LayoutOf(mc.Get(), y, P.X - g.EditRect.Left + 2);
    // The line is empty or ends left of the view. The column returned may lie beyond its text:
    // scrolled to column 30, a line of 10 characters gives 30.
    if (l.First >= l.Length) return TPoint{FParts.State().View.LeftChar, y};
    return TPoint{l.HitColumn(P.X), y};
}

void TCustomClEdit::SetCaretPosition(int32_t X, int32_t Y) {
    if (!FParts.State().Input.CaretCreated || !HandleAllocated()) return;
    HWND wnd = GetHandle();
    Windows::HideCaret(wnd);
    // HideCaret calls add up, so each needs its ShowCaret; the scope guard provides it even when
    // PosFromCaret throws for an invalid line.
    const TScopeExit show([wnd] { Windows::ShowCaret(wnd); });
    if (FParts.Options().Transparent) RepaintText(FParts.State().View.EditRect);
    const TPoint p = PosFromCaret(X, Y);
    Windows::SetCaretPos(p.X, p.Y);
}

// R limits what is invalidated in the edit only; the parent gets the whole text area whatever R
// is.
void TCustomClEdit::RepaintText(const TRect& R) {
    if (!HandleAllocated()) return;
    if (FParts.Options().Transparent && !IsThemeApplied() &&
        (FParts.Options().ImageForm == nullptr || ComponentState().Contains(csDesigning)) &&
        GetParent() != nullptr && GetParent()->HandleAllocated()) {
        // The parent's picture under the text repaints with the loop too (the edit's erase paints the
        // parent's picture into the edit itself, so the order of the two paints does not matter).
        TWinControl* parent = GetParent();
        const TPoint tl = parent->ScreenToClient(ClientToScreen(FParts.State().View.EditRect.TopLeft()));
        const TRect under = Types::Bounds(tl.X, tl.Y, FParts.State().View.EditRect.Width(),
                                          FParts.State().View.EditRect.Height());
        Windows::InvalidateRect(parent->GetHandle(), &under, true);
    }
    // Erasing is requested because a transparent edit's Paint copies what WMEraseBkgnd drew;
    // without it the old text would stay under the new.
    Windows::InvalidateRect(GetHandle(), &R, true);
}

// ---------------------------------------------------------------------------------------------------
// Look setters

void TCustomClEdit::SetFlat(bool Value) {
    FParts.Set(KELVOR_PART(Options.Border.Flat), Value, "SetFlat", [&] {
        // Switching flat off needs a new window, because the system border styles are put in place
        // by CreateParams.
        if (HandleAllocated()) {
            if (Value)
                Invalidate();
            else
                RecreateWnd();
        }
        SetScrollBarsInfo();
    });
}

void TCustomClEdit::SetActiveBorderType(TClFlatBorderType Value) {
    FParts.Set(KELVOR_PART(Options.Border.ActiveBorderType), Value, "SetActiveBorderType", [&] {
        // The type for the active state is visible only while the border is active; otherwise the
        // next change of state brings it in. The inactive type and the two line colours follow the
        // same pattern.
        if (IsActive()) InvalidateBorder();
    });
}

void TCustomClEdit::SetInactiveBorderType(TClFlatBorderType Value) {
    FParts.Set(KELVOR_PART(Options.Border.InactiveBorderType), Value, "SetInactiveBorderType", [&] {
        if (!IsActive()) InvalidateBorder();
    });
}

void TCustomClEdit::SetLineBorderActiveColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Border.LineBorderActiveColor), Value, "SetLineBorderActiveColor", [&] {
        if (FParts.Options().Border.Flat && IsActive()) InvalidateBorder();
    });
}

void TCustomClEdit::SetLineBorderInactiveColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Border.LineBorderInactiveColor), Value, "SetLineBorderInactiveColor", [&] {
        if (FParts.Options().Border.Flat && !IsActive()) InvalidateBorder();
    });
}

void TCustomClEdit::SetFlatFocusedScrollBars(bool Value) {
    FParts.Set(KELVOR_PART(Options.Border.FlatFocusedScrollBars), Value, "SetFlatFocusedScrollBars", [&] {
        // The bars' look changes while the border is active: focused, or under the mouse.
        if (IsActive() && !FParts.Options().UseCustomScrollBars && FParts.Options().Multiline)
            InvalidateBorder();
    });
}

void TCustomClEdit::SetImageForm(TCustomClImageForm* Value) {
    if (FParts.Options().ImageForm == Value) return;
    // Relink changes the stored pointer itself, so it has to run inside the mutation instead of
    // through a plain Set.
    FParts.Mutate("SetImageForm", pcNone, [&](auto& p) {
        Climgfrm::Relink(p.Options.ImageForm, Value, FImageFormLink.get(), this);
        // An edit being destroyed still drops its link to the form but must not get a new window.
        if (HandleAllocated() && !ComponentState().Contains(csDestroying)) {
            RecreateWnd();
            Perform(CM_COLORCHANGED, 0, 0);
        }
    });
}

void TCustomClEdit::SetTransparent(bool Value) {
    FParts.Set(KELVOR_PART(Options.Transparent), Value, "SetTransparent", [&] {
        // WS_EX_TRANSPARENT is set in CreateParams, so the window is made again to take on the new
        // value.
        if (HandleAllocated()) RecreateWnd();
    });
}

void TCustomClEdit::SetBorderStyle(TBorderStyle Value) {
    FParts.Set(KELVOR_PART(Options.BorderStyle), Value, "SetBorderStyle", [&] {
        // The height is adjusted before the window is made again, so that the new window starts
        // with it.
        UpdateHeight();
        if (HandleAllocated()) RecreateWnd();
    });
}

void TCustomClEdit::SetBorderSides(TClBorderSides Value) {
    FParts.Set(KELVOR_PART(Options.Border.BorderSides), Value, "SetBorderSides", [&] {
        // The sides decide the client area computed in WMNCCalcSize, which a repaint alone would
        // not run again.
        if (HandleAllocated()) RecreateWnd();
    });
}

void TCustomClEdit::SetUseXPThemes(bool Value) {
    // The base class opens or closes the theme handle and makes the window again.
    if (GetUseXPThemes() == Value) return;
    TClXPThemedControl::SetUseXPThemes(Value);
}

void TCustomClEdit::SetChangeDisabledText(bool Value) {
    FParts.Set(KELVOR_PART(Options.ChangeDisabledText), Value, "SetChangeDisabledText", [&] {
        // The option affects the text colour of a disabled edit alone, so an enabled one has
        // nothing to repaint.
        if (!GetEnabled()) RepaintText(FParts.State().View.EditRect);
    });
}

// ---------------------------------------------------------------------------------------------------
// Messages

void TCustomClEdit::WMWindowPosChanged(TWMWindowPosChanged& Message) {
    InheritedMessage(Message.Message);
    // Over a shared background, the part under the edit moved.
    if (FParts.Options().ImageForm != nullptr) Perform(Climgfrm::IFMRepaintChildren, 0, 0);
}

void TCustomClEdit::CMEnabledChanged(TMessage& Message) {
    InheritedMessage(Message);
    // The enabled state shows in two places: the themed background picks another state, and
    // TextColor turns grey when the option asks for it.
    if (IsThemeApplied() || FParts.Options().ChangeDisabledText) Invalidate();
}

void TCustomClEdit::CMMouseEnter(TMessage& Message) {
    InheritedMessage(Message);
    // The flag is set before the border is invalidated, since the repaint asks IsActive, which
    // reads it.
    FParts.Set(KELVOR_PART(State.Input.MouseOver), true, "CMMouseEnter", pcNone);
    // A focused edit already has its active border, so the mouse changes nothing there; a themed
    // frame does not use the flat look at all.
    if (FParts.Options().Border.Flat && !IsThemeApplied() && !Focused()) InvalidateBorder();
    DoMouseEnter();
}

void TCustomClEdit::CMMouseLeave(TMessage& Message) {
    InheritedMessage(Message);
    // Cleared before the invalidation for the same reason as it is set first in CMMouseEnter: the
    // border must be drawn from the new state.
    FParts.Set(KELVOR_PART(State.Input.MouseOver), false, "CMMouseLeave", pcNone);
    if (FParts.Options().Border.Flat && !IsThemeApplied() && !Focused()) InvalidateBorder();
    DoMouseLeave();
}

void TCustomClEdit::IFMRepaintChildren(TMessage& Message) {
    Clvclutils::RepaintChildren(this, Message);
}
