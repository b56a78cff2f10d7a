// The push button's face: background, frame, arrow part, picture and caption, composed off-screen and
// copied to the window in one step so that the button never flickers. Painting reads the button's
// state and the face's layout (the core's EnsureLayout, run before the paint begins) and changes none of
// it: the look of a disabled button, or of one whose parent is disabled, is worked out without being
// stored.
#include "controls/foundation/climgfrm.h"
#include "controls/foundation/cluxtheme.h"
#include "controls/foundation/clvclutils.h"
#include "controls/standard/clpopbtn_button.h"

using namespace Clvclutils;

// Splits the work between a layout step and a paint step. LayoutRequest gathers the rectangle,
// look, caption and colours the core lays out, and Paint later takes the look back from that
// layout, so that text, picture and frame agree. Both ask FrameAroundFace on an unthemed button,
// one to leave room for the extra frame and the other to draw it. Invalidate schedules a new
// layout along with the repaint. Paint then goes from background to frame to face, by theme parts
// when the arrow's theme handle exists and by the core's classic frame otherwise.
bool TCustomClPopupButton::FrameAroundFace() {
    const TClPopupButtonOptions& o = FParts.Options();
    return (o.Default && o.DrawDefaultFrame) || (Focused() && o.DrawFocusFrame);
}

TClFaceRequest TCustomClPopupButton::LayoutRequest(TClButtonState Look) {
    TRect r = GetClientRect();
    // Leaves one pixel on each side for the frame Paint draws around the face: a client area of 75
    // by 25 gives 1, 1, 74, 24. A button with an arrow part keeps the whole rectangle.
    if (!IsThemeApplied() && FrameAroundFace() && !FCore.Options().UseArrow) Types::InflateRect(r, -1, -1);
    TClFaceRequest request;
    request.Frame = r;
    // The down list shows for the pressed looks.
    request.DownList = FCore.PressedIn(Look);
    TClButtonFace& face = request.Face;
    FCore.FillFace(face, r, Look);
    face.Caption = GetCaption();
    face.TextDrawType = GetTextDrawType();
    face.BackColor = GetColor();
    // Theme text is asked for only while the button uses its parent's font; with a font of its own
    // the caption is not drawn by the theme.
    face.UseThemes = GetParentFont() && GetTheme() != nullptr;
    face.Theme = GetTheme();
    face.PartId = 1;
    face.StateId = ThemedState(Look);
    face.ShowAccel = true;
    face.Render = FCore.Render();
    return request;
}

int TCustomClPopupButton::ThemedState(TClButtonState Look) {
    // The first match wins, so the order matters: disabled, pressed, hot, default or focused,
    // normal. A focused button under the mouse gives 2, not 5. Without a theme the state is 0.
    if (!IsThemeApplied()) return 0;
    if (Look == ebsDisabled) return 4;
    if (FCore.PressedIn(Look)) return 3;
    if (FCore.Hot()) return 2;
    if ((FParts.Options().Default && FParts.Options().DrawDefaultFrame) || Focused()) return 5;
    return 1;
}

void TCustomClPopupButton::Invalidate() {
    // The layout is marked stale first, so the paint that follows does not draw from the old one.
    FParts.ScheduleLayout();
    TClButtonControl::Invalidate();
}

TCanvas* TCustomClPopupButton::LayoutCanvas() {
    // Without a window there is no canvas to measure on, and callers must expect null. The
    // button's font is put in first because text measured with another font would get the wrong
    // size.
    if (!HandleAllocated()) return nullptr;
    TCanvas* canvas = GetCanvas();
    canvas->GetFont()->Assign(GetFont());
    return canvas;
}

TRect TCustomClPopupButton::CaptionRect() {
    // Lays out first if a layout is pending, so the rectangle is current between paints too.
    return FCore.EnsureLayout().Caption;
}

TClFrameLook TCustomClPopupButton::FrameLook(TClButtonState Look) {
    TClFrameLook l = FCore.FrameLook(Look, GetButtonOptions(), Focused(), FBackground->GetEmpty());
    // The core fills in what it can know for both kinds of button; the default frame rests on
    // options that only this button's parts hold.
    l.DefaultFrame = FParts.Options().Default && FParts.Options().DrawDefaultFrame;
    return l;
}

void TCustomClPopupButton::PaintBackground(TCanvas* Canvas, bool Pressed) {
    const TRect client = GetClientRect();
    // A transparent button stops after this: neither the background picture nor the button's
    // colour is drawn.
    if (GetTransparent()) {
        // What the parent shows under the button.
        PaintParentUnder(this, Canvas->GetHandle());
        return;
    }
    TCustomClImageForm* imageForm = FCore.Links().ImageForm;
    TWinControl* real = imageForm != nullptr ? imageForm->GetRealControl() : nullptr;
    const bool realDesigning = real != nullptr && real->ComponentState().Contains(csDesigning);
    // The image form's picture is left out while its real control is being designed, and when this
    // button is itself the form's control. The origin is the button's corner within the real
    // control, so the picture runs on under the button without a break.
    if (real != nullptr && !realDesigning && imageForm->GetControl() != this) {
        const TPoint origin = real->ScreenToClient(ClientToScreen(TPoint{0, 0}));
        imageForm->PaintBkgnd(Canvas->GetHandle(), client, origin, false);
    }
    Canvas->GetBrush()->SetColor(GetColor());
    // A background picture covers whatever the image form painted. The plain colour fills in only
    // when there is no picture and no image form at work, as it would otherwise hide the form's
    // picture.
    TBitmap* picture = Pressed ? FDownBackground.get() : FBackground.get();
    if (!picture->GetEmpty())
        Canvas->StretchDraw(client, picture);
    else if (imageForm == nullptr || realDesigning)
        Canvas->FillRect(client);
}

void TCustomClPopupButton::PaintThemedFrame(TCanvas* Canvas, const TClPushButtonLayout& Layout,
                                            TClButtonState Look) {
    TRect R = Layout.Request.Frame;
    HDC dc = Canvas->GetHandle();
    HTHEME theme = GetTheme();
    // The theme functions are looked up at run time and may be absent.
    if (Cluxtheme::DrawThemeBackground == nullptr) return;
    RECT whole = R;
    // Three layers in order: the whole rectangle in state 0, the face in its own state, then the
    // arrow part. With a right edge of 100 and an arrow width of 15, the face ends at 85 and the
    // arrow takes 85 to 100.
    Cluxtheme::DrawThemeBackground(theme, dc, 1, 0, &whole, nullptr);
    int arrow = FCore.ArrowWidth();
    R.Right -= arrow;
    RECT face = R;
    Cluxtheme::DrawThemeBackground(theme, dc, 1, ThemedState(Look), &face, nullptr);
    if (!FCore.Options().UseArrow) return;
    // An arrow size of 0 leaves the width to the theme, which gives that of a vertical scroll bar.
    if (arrow == 0 && Cluxtheme::GetThemeSysSize != nullptr) {
        arrow = Cluxtheme::GetThemeSysSize(FParts.State().ArrowTheme, SM_CXVSCROLL);
        R.Right -= arrow;
    }
    RECT ar = Types::Rect(R.Right, R.Top, R.Right + arrow, R.Bottom);
    // The arrow has its own states: a press on the face, ebsDown, does not press it, while
    // ebsArrDown and a group button that is down do.
    const int state = Look == ebsDisabled                          ? 4
                      : Look == ebsExclusive || Look == ebsArrDown ? 3
                      : FCore.Hot()                                ? 2
                                                                   : 1;
    Cluxtheme::DrawThemeBackground(FParts.State().ArrowTheme, dc, 1, state, &ar, nullptr);
}

void TCustomClPopupButton::Paint() {
    // Layout only hands out what LayOutUpdateArea prepared; nothing is laid out during the paint.
    const TClPushButtonLayout& layout = FCore.Layout();
    const TRect client = GetClientRect();
    TBitmap bitmap;
    bitmap.SetSize(client.Width(), client.Height());
    TCanvas* canvas = bitmap.GetCanvas();
    const bool themed = IsThemeApplied();
    // A themed face can leave pixels open, such as its corners, so the parent's picture has to be
    // in the bitmap first.
    if (themed) PaintParentUnder(this, canvas->GetHandle());
    const TClButtonState look = layout.Request.Face.TextState;
    const bool pressed = FCore.PressedIn(look);
    const TClFrameLook frameLook = FrameLook(look);
    canvas->GetFont()->Assign(GetFont());
    if (!themed) PaintBackground(canvas, pressed);
    if (!themed && FrameAroundFace()) {
        TRect r = client;
        // The frame goes around the face alone and stops where the arrow part begins.
        r.Right -= FCore.ArrowWidth();
        canvas->GetBrush()->SetColor(GetMoneyFlat()              ? FCore.MoneyFlatColor(frameLook)
                                     : FCore.Options().OldStyled ? cl3DDkShadow
                                                                 : clBtnShadow);
        canvas->FrameRect(r);
    }
    if (themed && FParts.State().ArrowTheme != nullptr)
        PaintThemedFrame(canvas, layout, look);
    else
        FCore.PaintClassicFrame(canvas, layout, frameLook);
    FCore.DrawFace(canvas, layout);
    // Drawn after the face, so that neither picture nor caption covers it.
    if (Focused() && FParts.Options().ShowFocus) {
        canvas->GetPen()->SetColor(clWindowFrame);
        canvas->GetBrush()->SetColor(clBtnFace);
        canvas->DrawFocusRect(layout.Focus);
    }
    GetCanvas()->Draw(0, 0, &bitmap);
}
