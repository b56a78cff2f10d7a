// The graphic button's face, composed off-screen over a copy of what its parent painted under it and
// copied back in one step: background, frame, arrow part, picture and caption as the popup button
// draws them, without a default or focus frame. Painting reads the button's state and changes none
// of it: the look of a disabled button, or of one whose parent is disabled, is worked out here.
#include "controls/foundation/cluxtheme.h"
#include "controls/foundation/clvclutils.h"
#include "controls/standard/clpopbtn_graphic.h"
#include "platform/gui/gdi.h"
#include "platform/rtl/scopeguard.h"

using namespace Clvclutils;

TClButtonState TCustomClGraphicButton::LookState() {
    const bool parentEnabled = GetParent() == nullptr || GetParent()->GetEnabled();
    if (!GetEnabled() || !parentEnabled) return ebsDisabled;
    return FCore.State.State == ebsDisabled ? FCore.EnabledState() : FCore.State.State;
}

int TCustomClGraphicButton::ThemedFaceState(TClButtonState Look) {
    if (Look == ebsDisabled) return 4;
    return GetThemeStateID();
}

TColor TCustomClGraphicButton::MoneyFlatColor(TClButtonState Look, bool Pressed) const {
    if (Pressed) return FButton.MoneyFlatDownColor;
    if (FCore.Hot() && Look != ebsDisabled) return FButton.MoneyFlatActiveColor;
    return FButton.MoneyFlatInactiveColor;
}

void TCustomClGraphicButton::PaintBackground(TCanvas* Canvas, bool Pressed) {
    // A transparent button keeps the parent's pixels the bitmap started with.
    if (FButton.Transparent) return;
    const TRect client = GetClientRect();
    Canvas->GetBrush()->SetColor(GetColor());
    TBitmap* picture = Pressed ? FDownBackground.get() : FBackground.get();
    if (!picture->GetEmpty())
        Canvas->StretchDraw(client, picture);
    else
        Canvas->FillRect(client);
}

void TCustomClGraphicButton::DrawFrame(HDC DC, const TRect& R, bool Deep, bool Pressed, TColor Face) {
    const TClPushButtonOptions& o = FCore.Options;
    if (o.ShadowsUseCustom)
        DrawButtonFrameEx2(DC, R, Deep, Pressed, Face, o.ThinFrame, o.ShadowBtnHighlight, o.ShadowBtnDkShadow,
                           GetColor(), o.ShadowBtnShadow);
    else
        DrawButtonFrameEx(DC, R, Deep, Pressed, Face, o.ThinFrame);
}

TRect TCustomClGraphicButton::PaintClassicFrame(TCanvas* Canvas, TRect R, TClButtonState Look, bool Pressed) {
    const TClPushButtonOptions& o = FCore.Options;
    const TClPushButtonState& s = FCore.State;
    HDC dc = Canvas->GetHandle();
    const TColor face = o.ShadowFollowsColor ? GetColor() : clBtnFace;
    const int arrow = FCore.ArrowWidth();
    const bool hot = FCore.Hot();
    const bool bordered = FBackground->GetEmpty() || o.BackgroundDrawBorder;
    R.Right -= arrow;
    auto moneyFrame = [&](const TRect& F, TColor C) {
        Canvas->GetBrush()->SetColor(C);
        Canvas->FrameRect(F);
    };
    TRect content = R;
    if (FButton.MoneyFlat && (o.Flat || (bordered && o.ShowBorder))) {
        moneyFrame(R, MoneyFlatColor(Look, Pressed));
        // The content is laid out inside the money-flat frame.
        Types::InflateRect(content, -1, -1);
    } else if (!o.Flat) {
        if (bordered && o.ShowBorder)
            DrawFrame(dc, R, (o.OldStyled || (s.MouseOverFace && !Pressed)) && !o.ThinFrame, Pressed, face);
    } else if ((Pressed || (hot && Look != ebsDisabled) || Designing()) && bordered && o.ShowBorder) {
        // A flat button at rest shows no frame.
        DrawFrame(dc, R, false, Pressed, face);
    }
    content.Right += arrow;
    if (!o.UseArrow) return content;
    const TRect ar = Types::Rect(R.Right, 0, R.Right + arrow, GetClientHeight());
    Canvas->GetBrush()->SetColor(GetColor());
    if (!bordered || !o.ShowBorder) return content;
    if (FButton.MoneyFlat) {
        const TColor c = Look == ebsDown || Look == ebsArrDown ? FButton.MoneyFlatDownColor
                         : hot && Look != ebsDisabled          ? FButton.MoneyFlatActiveColor
                                                               : FButton.MoneyFlatInactiveColor;
        moneyFrame(ar, c);
    } else if (!o.Flat || hot || Look == ebsExclusive || Look == ebsArrDown || Designing()) {
        const bool deep = o.OldStyled && !o.ThinFrame && !s.Down;
        DrawFrame(dc, ar, deep, Look == ebsDown || Look == ebsArrDown, face);
    }
    DrawArrow(Canvas, eadDown, ar, GetFont()->GetColor(), Look != ebsDisabled);
    return content;
}

void TCustomClGraphicButton::PaintThemedFrame(TCanvas* Canvas, TRect R, TClButtonState Look) {
    if (Cluxtheme::DrawThemeBackground == nullptr) return;
    HDC dc = Canvas->GetHandle();
    RECT clip{};
    Windows::GetClipBox(dc, &clip);
    const int arrow = FCore.ArrowWidth();
    R.Right -= arrow;
    const RECT face = R;
    Cluxtheme::DrawThemeBackground(FThemes.Button, dc, GetThemePartID(), ThemedFaceState(Look), &face, &clip);
    if (!FCore.Options.UseArrow) return;
    const RECT ar = Types::Rect(R.Right, R.Top, R.Right + arrow, R.Bottom);
    Cluxtheme::DrawThemeBackground(FThemes.Arrow, dc, GetArrowThemePartID(), GetArrowThemeStateID(), &ar,
                                   &clip);
}

void TCustomClGraphicButton::Paint() {
    const TRect client = GetClientRect();
    if (client.Width() <= 0 || client.Height() <= 0) return;
    TBitmap bitmap;
    bitmap.SetSize(client.Width(), client.Height());
    TCanvas* canvas = bitmap.GetCanvas();
    // What the parent painted under the button: the background behind transparent and themed parts.
    Windows::BitBlt(canvas->GetHandle(), 0, 0, client.Width(), client.Height(), GetCanvas()->GetHandle(), 0,
                    0, SRCCOPY);
    const bool themed = IsThemeApplied();
    const TClButtonState look = LookState();
    const bool pressed =
        (FCore.State.Down && FCore.Options.IsSwitch) || look == ebsDown || look == ebsExclusive;
    canvas->GetFont()->Assign(GetFont());
    if (!themed) PaintBackground(canvas, pressed);
    TRect content = client;
    if (themed)
        PaintThemedFrame(canvas, client, look);
    else
        content = PaintClassicFrame(canvas, client, look, pressed);

    // The down list shows for the pressed looks, for this paint only.
    TClButtonGlyph* glyph = FCore.Glyph();
    TCustomImageList* ownList = glyph->GetImageList();
    const bool swapList = pressed && FCore.ImageListsInUse() && FCore.Links.DownImages != nullptr &&
                          ownList != FCore.Links.DownImages;
    if (swapList) glyph->SetImageList(FCore.Links.DownImages);
    const TScopeExit restore([&] {
        if (swapList) glyph->SetImageList(ownList);
    });

    const TClPushButtonOptions& o = FCore.Options;
    TClButtonFace face;
    if (o.AdjustSpaceForGlyph) Types::InflateRect(content, o.ThinFrame ? -1 : -2, o.ThinFrame ? -1 : -2);
    face.Client = content;
    // A pressed face moves its content in, except a glyph bitmap's own down image in ebsDown.
    const bool listsMoved = FCore.ImageListsInUse() && (FCore.Links.DownImages == nullptr ||
                                                        FCore.Links.DownImages == FCore.Links.Images);
    if (pressed && (look == ebsExclusive || listsMoved || glyph->GetUseIcon())) face.Offset = TPoint{1, 1};
    face.Caption = FButton.Caption;
    face.Layout = o.Layout;
    face.Margin = o.Margin;
    face.Spacing = o.Spacing;
    face.TextState = look;
    // A disabled list holds disabled pictures already.
    const bool disabledList =
        FCore.Links.DisabledImages != nullptr && glyph->GetImageList() == FCore.Links.DisabledImages;
    face.GlyphState = disabledList && look == ebsDisabled ? ebsUp : look;
    face.Alignment = o.Alignment;
    face.Transparent = true;
    face.MultiLine = FCore.State.MultiLine;
    face.ShowGlyph = o.ShowGlyph;
    face.ShowText = o.ShowText;
    face.ArrowWidth = FCore.ArrowWidth();
    face.TextDrawType = FButton.TextDrawType;
    face.BackColor = GetColor();
    face.UseThemes = false;
    face.Theme = FThemes.Button;
    face.PartId = GetThemePartID();
    face.StateId = themed ? ThemedFaceState(look) : 0;
    face.ShowAccel = FOptions.ShortcutsEnabled;
    face.AlphaBlended = o.ImageIsAlphaBlended;
    face.EmbossDisabled = o.ChangeDisabledText;
    TRect textBounds;
    glyph->Draw(canvas, face, textBounds);
    GetCanvas()->Draw(0, 0, &bitmap);
}
