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

// The rim: UpperLeft on the upper-left half of the circle, LowerRight on the lower-right half, each
// arc running between the points a fifth of the size in from two corners.
void DrawSpeedButtonRim(TCanvas* Canvas, int Width, int Height, TColor UpperLeft, TColor LowerRight) {
    const int w = Width / 5, h = Height / 5;
    Canvas->GetPen()->SetColor(UpperLeft);
    Canvas->Arc(0, 0, Width - 1, Height - 1, 4 * w, h, w, 4 * h);
    Canvas->GetPen()->SetColor(LowerRight);
    Canvas->Arc(0, 0, Width - 1, Height - 1, w, 4 * h, 4 * w, h);
}

} // namespace

void TClSpeedButton::Paint() {
    TCanvas* canvas = GetCanvas();
    const int width = GetClientWidth(), height = GetClientHeight();
    if (!FOptions.Transparent) {
        canvas->GetPen()->SetColor(GetColor());
        canvas->GetBrush()->SetColor(GetColor());
        canvas->GetBrush()->SetStyle(bsSolid);
        canvas->Ellipse(1, 1, width - 2, height - 2);
    }
    TBitmap* image = ShownImage();
    if (!image->GetEmpty()) {
        const int iw = image->GetWidth(), ih = image->GetHeight();
        DrawSpeedButtonImage(canvas, image, FOptions.TransparentColor, width / 2 - iw / 2 - iw % 2,
                             height / 2 - ih / 2 - ih % 2);
    }
    const bool designing = ComponentState().Contains(csDesigning);
    canvas->GetPen()->SetWidth(1);
    if (designing || (!FState.Pressed && (!FOptions.Flat || (FState.MouseIn && FOptions.DrawEdge))))
        DrawSpeedButtonRim(canvas, width, height, clBtnHighlight, clBtnShadow);
    else if (FState.Pressed && FOptions.DrawEdge)
        DrawSpeedButtonRim(canvas, width, height, clBtnShadow, clBtnHighlight);
}
