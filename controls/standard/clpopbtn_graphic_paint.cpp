// The graphic button's face, composed off-screen over a copy of what its parent painted under it and
// copied back in one step: background, frame, arrow part, picture and caption as the popup button
// draws them, without a default or focus frame. Painting reads the button's state and the face's
// layout, which the core's EnsureLayout brings up to date first (the parent paints a graphic button,
// so there is no step before the paint begins), and changes none of it.
#include "controls/foundation/cluxtheme.h"
#include "controls/foundation/clvclutils.h"
#include "controls/standard/clpopbtn_graphic.h"
#include "platform/gui/gdi.h"

using namespace Clvclutils;

int TCustomClGraphicButton::ThemedFaceState(TClButtonState Look) {
    if (Look == ebsDisabled) return 4;
    return GetThemeStateID();
}

void TCustomClGraphicButton::PaintBackground(TCanvas* Canvas, bool Pressed) {
    // A transparent button keeps the parent's pixels the bitmap started with.
    if (FParts.Options().Button.Transparent) return;
    const TRect client = GetClientRect();
    Canvas->GetBrush()->SetColor(GetColor());
    TBitmap* picture = Pressed ? FDownBackground.get() : FBackground.get();
    if (!picture->GetEmpty())
        Canvas->StretchDraw(client, picture);
    else
        Canvas->FillRect(client);
}

TClFrameLook TCustomClGraphicButton::FrameLook(TClButtonState Look) {
    TClFrameLook l = FCore.FrameLook(Look, FParts.Options().Button, Focused(), FBackground->GetEmpty());
    l.Graphic = true;
    return l;
}

void TCustomClGraphicButton::PaintThemedFrame(TCanvas* Canvas, const TClPushButtonLayout& Layout,
                                              TClButtonState Look) {
    if (Cluxtheme::DrawThemeBackground == nullptr) return;
    TRect R = Layout.Request.Frame;
    HDC dc = Canvas->GetHandle();
    RECT clip{};
    Windows::GetClipBox(dc, &clip);
    const int arrow = FCore.ArrowWidth();
    R.Right -= arrow;
    const RECT face = R;
    Cluxtheme::DrawThemeBackground(FParts.State().Themes.Button, dc, GetThemePartID(), ThemedFaceState(Look),
                                   &face, &clip);
    if (!FCore.Options().UseArrow) return;
    const RECT ar = Types::Rect(R.Right, R.Top, R.Right + arrow, R.Bottom);
    Cluxtheme::DrawThemeBackground(FParts.State().Themes.Arrow, dc, GetArrowThemePartID(),
                                   GetArrowThemeStateID(), &ar, &clip);
}

void TCustomClGraphicButton::Invalidate() {
    FParts.ScheduleLayout();
    TGraphicControl::Invalidate();
}

TClFaceRequest TCustomClGraphicButton::LayoutRequest(TClButtonState Look) {
    const bool themed = IsThemeApplied();
    // The content is laid out inside a money-flat frame (over the arrow part too: the glyph engine leaves
    // the arrow's width out).
    TRect content = GetClientRect();
    TClFaceRequest request;
    request.Frame = content;
    // The down list shows for the pressed looks while the image lists are in use.
    request.DownList = FCore.PressedIn(Look) && FCore.ImageListsInUse();
    if (!themed && FParts.Options().Button.MoneyFlat) Types::InflateRect(content, -1, -1);
    TClButtonFace& face = request.Face;
    FCore.FillFace(face, content, Look);
    face.Caption = FParts.Options().Button.Caption;
    face.TextDrawType = FParts.Options().Button.TextDrawType;
    face.BackColor = GetColor();
    face.UseThemes = false;
    face.Theme = FParts.State().Themes.Button;
    face.PartId = GetThemePartID();
    face.StateId = themed ? ThemedFaceState(Look) : 0;
    face.ShowAccel = FParts.Options().ShortcutsEnabled;
    face.Render = FCore.Render();
    return request;
}

TCanvas* TCustomClGraphicButton::LayoutCanvas() {
    if (GetParent() == nullptr) return nullptr;
    TCanvas* canvas = GetCanvas();
    canvas->GetFont()->Assign(GetFont());
    return canvas;
}

void TCustomClGraphicButton::LayOutUpdateArea(const TRect&) {
    FCore.EnsureLayout();
}

void TCustomClGraphicButton::Paint() {
    const TRect client = GetClientRect();
    if (client.Width() <= 0 || client.Height() <= 0) return;
    const TClPushButtonLayout& layout = FCore.Layout();
    TBitmap bitmap;
    bitmap.SetSize(client.Width(), client.Height());
    TCanvas* canvas = bitmap.GetCanvas();
    // What the parent painted under the button: the background behind transparent and themed parts.
    Windows::BitBlt(canvas->GetHandle(), 0, 0, client.Width(), client.Height(), GetCanvas()->GetHandle(), 0,
                    0, SRCCOPY);
    const bool themed = IsThemeApplied();
    const TClButtonState look = layout.Request.Face.TextState;
    const bool pressed = FCore.PressedIn(look);
    canvas->GetFont()->Assign(GetFont());
    if (!themed) PaintBackground(canvas, pressed);
    if (themed)
        PaintThemedFrame(canvas, layout, look);
    else
        FCore.PaintClassicFrame(canvas, layout, FrameLook(look));
    FCore.DrawFace(canvas, layout);
    GetCanvas()->Draw(0, 0, &bitmap);
}
