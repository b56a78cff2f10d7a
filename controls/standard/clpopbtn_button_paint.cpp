// The push button's face: background, frame, arrow part, picture and caption, composed off-screen and
// copied to the window in one step so that the button never flickers. Painting reads the button's
// state and changes none of it: the look of a disabled button, or of one whose parent is disabled, is
// worked out here without being stored.
#include "controls/foundation/climgfrm.h"
#include "controls/foundation/cluxtheme.h"
#include "controls/foundation/clvclutils.h"
#include "controls/standard/clpopbtn_button.h"
#include "platform/rtl/scopeguard.h"

using namespace Clvclutils;

TClButtonState TCustomClPopupButton::LookState() {
    const bool parentEnabled = GetParent() == nullptr || GetParent()->GetEnabled();
    if (!GetEnabled() || !parentEnabled) return ebsDisabled;
    return FCore.State.State == ebsDisabled ? FCore.EnabledState() : FCore.State.State;
}

bool TCustomClPopupButton::FrameAroundFace() {
    return (FOptions.Default && FOptions.DrawDefaultFrame) || (Focused() && FOptions.DrawFocusFrame);
}

TClButtonFace TCustomClPopupButton::FaceFor(TClButtonState Look) {
    const TClPushButtonOptions& o = FCore.Options;
    const bool pressed = (FCore.State.Down && o.IsSwitch) || Look == ebsDown || Look == ebsExclusive;
    TClButtonFace face;
    // The face's rectangle spans the arrow part too: the glyph engine leaves the arrow's width out.
    TRect r = GetClientRect();
    if (!IsThemeApplied() && FrameAroundFace() && !o.UseArrow) Types::InflateRect(r, -1, -1);
    if (o.AdjustSpaceForGlyph) Types::InflateRect(r, o.ThinFrame ? -1 : -2, o.ThinFrame ? -1 : -2);
    face.Client = r;
    // A pressed face moves its content in, except a glyph bitmap's own down image in ebsDown.
    const bool listsMoved = FCore.ImageListsInUse() && (FCore.Links.DownImages == nullptr ||
                                                        FCore.Links.DownImages == FCore.Links.Images);
    if (pressed && (Look == ebsExclusive || listsMoved || FCore.Glyph()->GetUseIcon()))
        face.Offset = TPoint{1, 1};
    face.Caption = GetCaption();
    face.Layout = o.Layout;
    face.Margin = o.Margin;
    face.Spacing = o.Spacing;
    face.TextState = Look;
    // A disabled list holds disabled pictures already.
    const bool disabledList =
        FCore.Links.DisabledImages != nullptr && FCore.Glyph()->GetImageList() == FCore.Links.DisabledImages;
    face.GlyphState = disabledList && Look == ebsDisabled ? ebsUp : Look;
    face.Alignment = o.Alignment;
    face.Transparent = true;
    face.MultiLine = FCore.State.MultiLine;
    face.ShowGlyph = o.ShowGlyph;
    face.ShowText = o.ShowText;
    face.ArrowWidth = FCore.ArrowWidth();
    face.TextDrawType = GetTextDrawType();
    face.BackColor = GetColor();
    face.UseThemes = GetParentFont() && GetTheme() != nullptr;
    face.Theme = GetTheme();
    face.PartId = 1;
    face.StateId = ThemedState(Look);
    face.ShowAccel = true;
    face.AlphaBlended = o.ImageIsAlphaBlended;
    face.IsHTML = o.IsHTML;
    face.Render = FRender.get();
    face.EmbossDisabled = o.ChangeDisabledText;
    return face;
}

int TCustomClPopupButton::ThemedState(TClButtonState Look) {
    if (!IsThemeApplied()) return 0;
    const bool pressed =
        (FCore.State.Down && FCore.Options.IsSwitch) || Look == ebsDown || Look == ebsExclusive;
    if (Look == ebsDisabled) return 4;
    if (pressed) return 3;
    if (FCore.Hot()) return 2;
    if ((FOptions.Default && FOptions.DrawDefaultFrame) || Focused()) return 5;
    return 1;
}

TRect TCustomClPopupButton::CaptionRect() {
    if (!HandleAllocated()) return TRect{};
    TCanvas* canvas = GetCanvas();
    canvas->GetFont()->Assign(GetFont());
    return FCore.Glyph()->CalcButtonLayout(canvas, FaceFor(LookState())).TextBounds;
}

TColor TCustomClPopupButton::MoneyFlatColor(TClButtonState Look, bool Pressed) const {
    if (Pressed) return GetMoneyFlatDownColor();
    if (FCore.Hot() && Look != ebsDisabled) return GetMoneyFlatActiveColor();
    return GetMoneyFlatInactiveColor();
}

void TCustomClPopupButton::PaintBackground(TCanvas* Canvas, bool Pressed) {
    const TRect client = GetClientRect();
    if (GetTransparent()) {
        // What the parent shows under the button.
        PaintParentUnder(this, Canvas->GetHandle());
        return;
    }
    TCustomClImageForm* imageForm = FCore.Links.ImageForm;
    TWinControl* real = imageForm != nullptr ? imageForm->GetRealControl() : nullptr;
    const bool realDesigning = real != nullptr && real->ComponentState().Contains(csDesigning);
    if (real != nullptr && !realDesigning && imageForm->GetControl() != this) {
        const TPoint origin = real->ScreenToClient(ClientToScreen(TPoint{0, 0}));
        imageForm->PaintBkgnd(Canvas->GetHandle(), client, origin, false);
    }
    Canvas->GetBrush()->SetColor(GetColor());
    TBitmap* picture = Pressed ? FDownBackground.get() : FBackground.get();
    if (!picture->GetEmpty())
        Canvas->StretchDraw(client, picture);
    else if (imageForm == nullptr || realDesigning)
        Canvas->FillRect(client);
}

void TCustomClPopupButton::DrawFrame(HDC DC, const TRect& R, bool Deep, bool Pressed, TColor Face) {
    const TClPushButtonOptions& o = FCore.Options;
    if (o.ShadowsUseCustom)
        DrawButtonFrameEx2(DC, R, Deep, Pressed, Face, o.ThinFrame, o.ShadowBtnHighlight, o.ShadowBtnDkShadow,
                           GetColor(), o.ShadowBtnShadow);
    else
        DrawButtonFrameEx(DC, R, Deep, Pressed, Face, o.ThinFrame);
}

void TCustomClPopupButton::PaintClassicFrame(TCanvas* Canvas, TRect R, TClButtonState Look, bool Pressed) {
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
    if (!o.Flat) {
        if (bordered && (o.ShowBorder || Designing())) {
            if (GetMoneyFlat())
                moneyFrame(R, MoneyFlatColor(Look, Pressed));
            else if (o.OldStyled || ((s.MouseOverFace || Focused()) && !Pressed))
                DrawFrame(dc, R, !o.ThinFrame, Pressed, face);
            else
                DrawFrame(dc, R, false, Pressed, face);
        }
    } else if (GetMoneyFlat()) {
        moneyFrame(R, MoneyFlatColor(Look, Pressed));
    } else if ((Pressed || (hot && Look != ebsDisabled) || Focused() || Designing()) && bordered &&
               o.ShowBorder) {
        // A flat button at rest shows no frame.
        DrawFrame(dc, R, false, Pressed, face);
    }
    if (!o.UseArrow) return;
    TRect ar = Types::Rect(R.Right, 0, R.Right + arrow, GetClientHeight());
    if (FOptions.Default && FOptions.DrawDefaultFrame) {
        ++ar.Top;
        --ar.Bottom;
    }
    Canvas->GetBrush()->SetColor(GetColor());
    if (!bordered || !o.ShowBorder) return;
    if (GetMoneyFlat()) {
        const TColor c = Look == ebsDown || Look == ebsArrDown ? GetMoneyFlatDownColor()
                         : hot && Look != ebsDisabled          ? GetMoneyFlatActiveColor()
                                                               : GetMoneyFlatInactiveColor();
        moneyFrame(ar, c);
    } else if (!o.Flat || hot || Look == ebsExclusive || Look == ebsArrDown || Designing()) {
        const bool deep = (s.MouseOverArrow || o.OldStyled) && !o.ThinFrame && !s.Down;
        DrawFrame(dc, ar, deep, Look == ebsDown || Look == ebsArrDown, face);
    }
    DrawArrow(Canvas, eadDown, ar, GetFont()->GetColor(), Look != ebsDisabled);
}

void TCustomClPopupButton::PaintThemedFrame(TCanvas* Canvas, TRect R, TClButtonState Look) {
    HDC dc = Canvas->GetHandle();
    HTHEME theme = GetTheme();
    if (Cluxtheme::DrawThemeBackground == nullptr) return;
    RECT whole = R;
    Cluxtheme::DrawThemeBackground(theme, dc, 1, 0, &whole, nullptr);
    int arrow = FCore.ArrowWidth();
    R.Right -= arrow;
    RECT face = R;
    Cluxtheme::DrawThemeBackground(theme, dc, 1, ThemedState(Look), &face, nullptr);
    if (!FCore.Options.UseArrow) return;
    if (arrow == 0 && Cluxtheme::GetThemeSysSize != nullptr) {
        arrow = Cluxtheme::GetThemeSysSize(FArrowTheme, SM_CXVSCROLL);
        R.Right -= arrow;
    }
    RECT ar = Types::Rect(R.Right, R.Top, R.Right + arrow, R.Bottom);
    const int state = Look == ebsDisabled                          ? 4
                      : Look == ebsExclusive || Look == ebsArrDown ? 3
                      : FCore.Hot()                                ? 2
                                                                   : 1;
    Cluxtheme::DrawThemeBackground(FArrowTheme, dc, 1, state, &ar, nullptr);
}

void TCustomClPopupButton::Paint() {
    const TRect client = GetClientRect();
    TBitmap bitmap;
    bitmap.SetSize(client.Width(), client.Height());
    TCanvas* canvas = bitmap.GetCanvas();
    const bool themed = IsThemeApplied();
    if (themed) PaintParentUnder(this, canvas->GetHandle());
    const TClButtonState look = LookState();
    const bool pressed =
        (FCore.State.Down && FCore.Options.IsSwitch) || look == ebsDown || look == ebsExclusive;
    canvas->GetFont()->Assign(GetFont());
    if (!themed) PaintBackground(canvas, pressed);
    if (!themed && FrameAroundFace()) {
        TRect r = client;
        r.Right -= FCore.ArrowWidth();
        canvas->GetBrush()->SetColor(GetMoneyFlat()            ? MoneyFlatColor(look, pressed)
                                     : FCore.Options.OldStyled ? cl3DDkShadow
                                                               : clBtnShadow);
        canvas->FrameRect(r);
    }
    TRect frame = client;
    if (!themed && FrameAroundFace() && !FCore.Options.UseArrow) Types::InflateRect(frame, -1, -1);
    if (themed && FArrowTheme != nullptr)
        PaintThemedFrame(canvas, frame, look);
    else
        PaintClassicFrame(canvas, frame, look, pressed);

    // The down list shows for the pressed looks, for this paint only.
    TClButtonGlyph* glyph = FCore.Glyph();
    TCustomImageList* ownList = glyph->GetImageList();
    const bool swapList = pressed && FCore.Links.DownImages != nullptr && ownList != FCore.Links.DownImages;
    if (swapList) glyph->SetImageList(FCore.Links.DownImages);
    const TScopeExit restore([&] {
        if (swapList) glyph->SetImageList(ownList);
    });
    if (FCore.Options.IsHTML && FRender != nullptr) {
        TClHTMLData* data = FRender->GetCurrentData();
        data->DefaultColor = GetFont()->GetColor();
        data->SetDefaultFont(GetFont());
        data->DefaultBgColor = clNone;
        data->LinkColor = FCore.Options.LinkColor;
        data->LinkStyle = FCore.Options.LinkStyle;
    }
    const TClButtonFace face = FaceFor(look);
    TRect textBounds;
    glyph->Draw(canvas, face, textBounds);
    if (Focused() && FOptions.ShowFocus) {
        TRect focus = face.Client;
        focus.Right -= face.ArrowWidth;
        Types::InflateRect(focus, -2, -2);
        canvas->GetPen()->SetColor(clWindowFrame);
        canvas->GetBrush()->SetColor(clBtnFace);
        canvas->DrawFocusRect(focus);
    }
    GetCanvas()->Draw(0, 0, &bitmap);
}
