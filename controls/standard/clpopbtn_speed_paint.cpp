// The circular speed button's face: the disc in the button colour (unless transparent), the picture of
// the moment centred with its transparent colour left out, and the rim, raised or sunk.
#include "controls/standard/clpopbtn_speed.h"

#include "platform/gui/imglist.h"

namespace {

// Draws Image with its top-left corner at (X, Y), the pixels of Transparent left out: through an
// image list of one masked entry, made for the call.
void DrawSpeedButtonImage(TCanvas* Canvas, TBitmap* Image, TColor Transparent, int X, int Y) {
    HIMAGELIST list =
        Windows::ImageList_Create(Image->GetWidth(), Image->GetHeight(), ILC_COLOR32 | ILC_MASK, 1, 1);
    if (list == nullptr) return;
    Windows::ImageList_AddMasked(list, Image->GetHandle(), Graphics::ColorToRGB(Transparent));
    Windows::ImageList_DrawEx(list, 0, Canvas->GetHandle(), X, Y, 0, 0, CLR_NONE, CLR_NONE, ILD_NORMAL);
    Windows::ImageList_Destroy(list);
}

// The rim: UpperLeft on the upper-left half of the circle, LowerRight on the lower-right half.
void DrawSpeedButtonRim(TCanvas* Canvas, const TClSpeedButtonLayout& L, TColor UpperLeft, TColor LowerRight) {
    const TRect& r = L.Rim;
    Canvas->GetPen()->SetColor(UpperLeft);
    Canvas->Arc(r.Left, r.Top, r.Right, r.Bottom, L.RimFrom.X, L.RimFrom.Y, L.RimTo.X, L.RimTo.Y);
    Canvas->GetPen()->SetColor(LowerRight);
    Canvas->Arc(r.Left, r.Top, r.Right, r.Bottom, L.RimTo.X, L.RimTo.Y, L.RimFrom.X, L.RimFrom.Y);
}

} // namespace

void TClSpeedButton::LayOutUpdateArea(const TRect&) {
    EnsureLayout();
}

void TClSpeedButton::Paint() {
    TCanvas* canvas = GetCanvas();
    const TClSpeedButtonLayout& layout = FLayout;
    if (!FOptions.Transparent) {
        canvas->GetPen()->SetColor(GetColor());
        canvas->GetBrush()->SetColor(GetColor());
        canvas->GetBrush()->SetStyle(bsSolid);
        const TRect& d = layout.Disc;
        canvas->Ellipse(d.Left, d.Top, d.Right, d.Bottom);
    }
    TBitmap* image = ShownImage();
    if (!image->GetEmpty()) {
        const TRect& at = layout.Pictures[ShownPicture()];
        DrawSpeedButtonImage(canvas, image, FOptions.TransparentColor, at.Left, at.Top);
    }
    const bool designing = ComponentState().Contains(csDesigning);
    canvas->GetPen()->SetWidth(1);
    if (designing || (!FState.Pressed && (!FOptions.Flat || (FState.MouseIn && FOptions.DrawEdge))))
        DrawSpeedButtonRim(canvas, layout, clBtnHighlight, clBtnShadow);
    else if (FState.Pressed && FOptions.DrawEdge)
        DrawSpeedButtonRim(canvas, layout, clBtnShadow, clBtnHighlight);
}
