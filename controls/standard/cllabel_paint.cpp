// The effect label's drawing and measuring. The same routines do both: with DT_CALCRECT in the flags
// they measure and leave in the rectangle the area the drawing would cover, so that the size AutoSize
// gives and the place Layout gives are the drawing's own. Measuring happens in one place, the layout
// step (EnsureLayout, on a screen DC), whose result paint and AutoSize read; paint draws into the paint
// buffer, which exists only while the label paints and is copied onto the label at the end.
#include "controls/standard/cllabel.h"

#include "controls/foundation/cluxtheme.h"
#include "controls/foundation/clvclutils.h"
#include "platform/rtl/scopeguard.h"

#include <cmath>

namespace {

constexpr UINT DtCalcRect = DT_CALCRECT;

bool Measuring(UINT Flags) {
    return (Flags & DtCalcRect) != 0;
}

struct TChannels {
    int32_t R, G, B;
};

TChannels ChannelsOf(TColor Color) {
    const COLORREF c = Graphics::ColorToRGB(Color);
    return TChannels{int32_t(c & 0xFF), int32_t((c >> 8) & 0xFF), int32_t((c >> 16) & 0xFF)};
}

} // namespace

namespace Cllabel {

TPoint ExtrudeStep(TClLabelExtrudePosition Position) {
    static const TPoint steps[] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}};
    return steps[Position];
}

TColor ExtrusionColor(const TClLabelEffect& Effect, int32_t Copy) {
    const TChannels n = ChannelsOf(Effect.NearColor), f = ChannelsOf(Effect.FarColor);
    const int32_t depth = Effect.Depth;
    // Without copies there is no grade: the far colour.
    if (depth <= 0 || Copy <= 0) return Effect.FarColor;
    auto channel = [&](int32_t Near, int32_t Far) -> uint8_t {
        if (Effect.Striated) {
            // Bright and dark stripes: every even copy a quarter of the odd ones' scale. The value wraps
            // into a byte as the colour is composed.
            const int32_t v = ((Far - Near) / depth + Near) * Copy / (Copy % 2 == 0 ? 4 : 1);
            return uint8_t(v & 0xFF);
        }
        // The grade is worked out in the x87's extended precision, whose rounding of halves (to even)
        // decides some channels; double precision would round a few of them the other way.
        const long double v =
            (long double)Near + (long double)(Far - Near) / ((long double)depth / (long double)Copy);
        return uint8_t(int64_t(std::nearbyint(v)) & 0xFF);
    };
    return TColor(::RGB(channel(n.R, f.R), channel(n.G, f.G), channel(n.B, f.B)));
}

} // namespace Cllabel

// ----- Painting -----

UINT TClLabel::DrawFlags() const {
    static const UINT alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    return DT_EXPANDTABS | (GetWordWrap() ? UINT(DT_WORDBREAK) : 0u) | alignments[GetAlignment()];
}

void TClLabel::Paint() {
    const int32_t w = GetWidth(), h = GetHeight();
    if (w <= 0 || h <= 0) return;
    FPaintBuffer = std::make_unique<TBitmap>();
    TScopeExit dropBuffer([this] { FPaintBuffer.reset(); });
    FPaintBuffer->SetSize(w, h);
    TCanvas* buffer = FPaintBuffer->GetCanvas();
    FillBackground(buffer);
    buffer->GetBrush()->SetStyle(bsClear);
    TRect r = GetClientRect();
    Types::OffsetRect(r, 0, FParts.Layout().TextTop);
    DoDrawText(r, DrawFlags());
    Windows::BitBlt(GetCanvas()->GetHandle(), 0, 0, w, h, buffer->GetHandle(), 0, 0, SRCCOPY);
}

// ----- The layout step -----

void TClLabel::LayOutUpdateArea(const TRect&) {
    // Its own measurement, a cache of its state, is brought up to date before its parent paints it.
    EnsureLayout();
}

void TClLabel::Measure(const TRect& Rect, UINT Flags, TRect& Text, TRect& Effect) {
    HDC dc = Windows::GetDC(nullptr);
    TCanvas canvas;
    canvas.SetHandle(dc);
    TScopeExit release([&] {
        canvas.SetHandle(nullptr);
        Windows::ReleaseDC(nullptr, dc);
    });
    Effect = TRect{};
    if (FParts.Options().Effect.Effect != lesNone) {
        Effect = Rect;
        DrawEffect(&canvas, Effect, Flags | DtCalcRect);
    }
    Text = Rect;
    DrawText(&canvas, Text, Flags | DtCalcRect);
}

void TClLabel::EnsureLayout() {
    const int32_t w = GetWidth(), h = GetHeight();
    // The framework's label changes word wrap, alignment, the accelerator and the layout without the
    // label hearing of it: the layout remembers what it was made for.
    const UINT flags = DrawFlags() | (GetShowAccelChar() ? 0u : UINT(DT_NOPREFIX)) |
                       (UseRightToLeftReading() ? UINT(DT_RTLREADING) : 0u);
    const TClLabelLayout& was = FParts.Layout();
    if (!FParts.LayoutDue() && was.Width == w && was.Height == h && was.Flags == flags &&
        was.Enabled == GetEnabled() && was.Layout == GetLayout())
        return;
    TClLabelLayout& layout = FParts.LayingOut();
    TClLabelLayout l;
    l.Width = w;
    l.Height = h;
    l.Flags = flags;
    l.Enabled = GetEnabled();
    l.Layout = GetLayout();
    Measure(GetClientRect(), DrawFlags(), l.Text, l.Effect);
    if (FParts.Options().Effect.Effect != lesNone)
        Types::UnionRect(l.Bounds, l.Text, l.Effect);
    else
        l.Bounds = l.Text;
    // The free height below the text, all of it or half of it (rounded toward zero).
    if (l.Layout == tlBottom)
        l.TextTop = h - l.Bounds.Bottom;
    else if (l.Layout == tlCenter)
        l.TextTop = (h - l.Bounds.Bottom) / 2;
    layout = l;
}

void TClLabel::FillBackground(TCanvas* Buffer) {
    const int32_t w = GetWidth(), h = GetHeight();
    TWinControl* parent = GetParent();
    const bool themedParent = Cluxtheme::ThemesAvailable && FParts.Options().Look.UseXPThemes &&
                              parent != nullptr && parent->HandleAllocated() &&
                              Cluxtheme::GetWindowTheme != nullptr &&
                              Cluxtheme::GetWindowTheme(parent->GetHandle()) != nullptr;
    if (themedParent) {
        // The parent erases its background into the label's DC with its own origin, so that the part
        // under the label lands on the label.
        HDC dc = GetCanvas()->GetHandle();
        POINT old{};
        Windows::GetViewportOrgEx(dc, &old);
        Windows::SetViewportOrgEx(dc, old.X - GetLeft(), old.Y - GetTop(), nullptr);
        Windows::SendMessage(parent->GetHandle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        Windows::SetViewportOrgEx(dc, old.X, old.Y, nullptr);
        Windows::BitBlt(Buffer->GetHandle(), 0, 0, w, h, dc, 0, 0, SRCCOPY);
    } else if (GetTransparent()) {
        // What the parent already painted under the label.
        Windows::BitBlt(Buffer->GetHandle(), 0, 0, w, h, GetCanvas()->GetHandle(), 0, 0, SRCCOPY);
    } else {
        Buffer->GetBrush()->SetColor(GetColor());
        Buffer->GetBrush()->SetStyle(bsSolid);
        Buffer->FillRect(GetClientRect());
    }
}

TCanvas* TClLabel::TargetCanvas(UINT Flags) {
    return Measuring(Flags) || FPaintBuffer == nullptr ? GetCanvas() : FPaintBuffer->GetCanvas();
}

// ----- Text and effect -----

void TClLabel::DoDrawText(TRect& Rect, UINT Flags) {
    if (Measuring(Flags)) {
        // AutoSize asks for the client rectangle with the label's own flags: the layout answers (the
        // alignment moves lines sideways but measures the same). Anything else is measured as asked.
        constexpr UINT sideways = DT_CENTER | DT_RIGHT;
        if (Rect == GetClientRect() && (Flags & ~(sideways | DtCalcRect)) == (DrawFlags() & ~sideways)) {
            EnsureLayout();
            Rect = FParts.Layout().Bounds;
            return;
        }
        TRect t, e;
        Measure(Rect, Flags, t, e);
        if (FParts.Options().Effect.Effect != lesNone)
            Types::UnionRect(Rect, t, e);
        else
            Rect = t;
        return;
    }
    TCanvas* canvas = TargetCanvas(Flags);
    const bool effect = FParts.Options().Effect.Effect != lesNone;
    TRect e = Rect;
    if (effect) DrawEffect(canvas, e, Flags);
    TRect t = Rect;
    DrawText(canvas, t, Flags);
    if (effect)
        Types::UnionRect(Rect, t, e);
    else
        Rect = t;
}

TClLabel::TPreparedText TClLabel::PrepareText(TCanvas* Canvas, UINT Flags) {
    TPreparedText p{FParts.Options().Text.Caption, Flags};
    // Nothing to measure would give no height: a blank keeps one line.
    if (Measuring(Flags) && (p.Text.empty() || (GetShowAccelChar() && p.Text == u"&"))) p.Text += u' ';
    if (!GetShowAccelChar()) p.Flags |= DT_NOPREFIX;
    // Right-to-left alignment mirrors left and right; right-to-left reading is its own flag.
    if (UseRightToLeftAlignment()) {
        if ((p.Flags & DT_RIGHT) != 0)
            p.Flags &= ~UINT(DT_RIGHT);
        else if ((p.Flags & DT_CENTER) == 0)
            p.Flags |= DT_RIGHT;
    }
    if (UseRightToLeftReading()) p.Flags |= DT_RTLREADING;
    Canvas->SetFont(GetFont());
    return p;
}

void TClLabel::Output(TCanvas* Canvas, TRect& R, const TPreparedText& T, TColor Color) {
    Canvas->GetFont()->SetColor(Color);
    Clvclutils::DrawTextW(Canvas->GetHandle(), T.Text.c_str(), int(T.Text.size()), R, T.Flags);
}

void TClLabel::DrawEffect(TCanvas* Canvas, TRect& Rect, UINT Flags) {
    const TPreparedText text = PrepareText(Canvas, Flags);
    if (FParts.Options().Effect.Effect == lesShadow)
        DrawShadow(Canvas, Rect, text);
    else if (FParts.Options().Effect.Effect == lesExtrude)
        DrawExtrusion(Canvas, Rect, text);
}

void TClLabel::DrawText(TCanvas* Canvas, TRect& Rect, UINT Flags) {
    const TPreparedText text = PrepareText(Canvas, Flags);
    if (!GetEnabled()) {
        DrawDisabledText(Canvas, Rect, text.Text, text.Flags);
        return;
    }
    switch (FParts.Options().Look.Style) {
    case ltsNormal:
        DrawNormalText(Canvas, Rect, text);
        break;
    case ltsEmbossed:
        DrawRaisedText(Canvas, Rect, text, FParts.Options().Look.LightColor, FParts.Options().Look.DarkColor);
        break;
    case ltsRecessed:
        DrawRaisedText(Canvas, Rect, text, FParts.Options().Look.DarkColor, FParts.Options().Look.LightColor);
        break;
    case ltsOutlined:
        DrawOutlinedText(Canvas, Rect, text);
        break;
    }
}

void TClLabel::DrawDisabledText(TCanvas* Canvas, TRect& Rect, const WideString& Text, UINT Flags) {
    const TPreparedText text{Text, Flags};
    if (Measuring(Flags)) {
        Output(Canvas, Rect, text, FParts.Options().Look.DisabledDarkColor);
        return;
    }
    TRect highlight = Rect;
    Types::OffsetRect(highlight, 1, 1);
    Output(Canvas, highlight, text, FParts.Options().Look.DisabledLightColor);
    TRect r = Rect;
    Output(Canvas, r, text, FParts.Options().Look.DisabledDarkColor);
}

void TClLabel::DrawNormalText(TCanvas* Canvas, TRect& Rect, const TPreparedText& T) {
    Output(Canvas, Rect, T, GetFont()->GetColor());
}

void TClLabel::DrawRaisedText(TCanvas* Canvas, TRect& Rect, const TPreparedText& T, TColor TopLeft,
                              TColor BottomRight) {
    if (Measuring(T.Flags)) {
        // The copies reach one pixel beyond the text on every side.
        Output(Canvas, Rect, T, GetFont()->GetColor());
        Types::InflateRect(Rect, 1, 1);
        return;
    }
    TRect r = Rect;
    Types::OffsetRect(r, -1, -1);
    Output(Canvas, r, T, TopLeft);
    r = Rect;
    Types::OffsetRect(r, 1, 1);
    Output(Canvas, r, T, BottomRight);
    r = Rect;
    Output(Canvas, r, T, GetFont()->GetColor());
}

void TClLabel::DrawOutlinedText(TCanvas* Canvas, TRect& Rect, const TPreparedText& T) {
    if (Measuring(T.Flags)) {
        Output(Canvas, Rect, T, GetFont()->GetColor());
        Types::InflateRect(Rect, 1, 1);
        return;
    }
    static const TPoint corners[] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (const TPoint& d : corners) {
        TRect r = Rect;
        Types::OffsetRect(r, d.X, d.Y);
        Output(Canvas, r, T, FParts.Options().Look.OutlineColor);
    }
    TRect r = Rect;
    Output(Canvas, r, T, GetFont()->GetColor());
}

void TClLabel::DrawShadow(TCanvas* Canvas, TRect& Rect, const TPreparedText& T) {
    Types::OffsetRect(Rect, FParts.Options().Effect.XOffset, FParts.Options().Effect.YOffset);
    Output(Canvas, Rect, T, FParts.Options().Effect.ShadowColor);
}

void TClLabel::DrawExtrusion(TCanvas* Canvas, TRect& Rect, const TPreparedText& T) {
    const TPoint step = Cllabel::ExtrudeStep(FParts.Options().Effect.ExtrudePosition);
    const int32_t depth = FParts.Options().Effect.Depth;
    if (Measuring(T.Flags)) {
        // The text's own area together with that of the farthest copy.
        Output(Canvas, Rect, T, FParts.Options().Effect.FarColor);
        TRect far = Rect;
        Types::OffsetRect(far, step.X * depth, step.Y * depth);
        Types::UnionRect(Rect, Rect, far);
        return;
    }
    // From the farthest copy to the nearest, each over the one before.
    for (int32_t i = depth; i >= 1; --i) {
        TRect r = Rect;
        Types::OffsetRect(r, step.X * i, step.Y * i);
        Output(Canvas, r, T, Cllabel::ExtrusionColor(FParts.Options().Effect, i));
    }
}
