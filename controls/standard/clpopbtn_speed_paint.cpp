// The circular speed button's face: the disc in the button colour (unless transparent), the picture of
// the moment centred with its transparent colour left out (masked by the layout step), and the rim,
// raised or sunk. The paint only draws from the parts.
#include "controls/standard/clpopbtn_speed.h"

#include "platform/gui/imglist.h"

namespace {

// The rim: UpperLeft on the upper-left half of the circle, LowerRight on the lower-right half.
void DrawSpeedButtonRim(TCanvas* Canvas, const TClSpeedButtonLayout& L, TColor UpperLeft, TColor LowerRight) {
    const TRect& r = L.Rim;
    Canvas->GetPen()->SetColor(UpperLeft);
    Canvas->Arc(r.Left, r.Top, r.Right, r.Bottom, L.RimFrom.X, L.RimFrom.Y, L.RimTo.X, L.RimTo.Y);
    Canvas->GetPen()->SetColor(LowerRight);
    Canvas->Arc(r.Left, r.Top, r.Right, r.Bottom, L.RimTo.X, L.RimTo.Y, L.RimFrom.X, L.RimFrom.Y);
}

} // namespace

void TClSpeedButton::Paint() {
    TCanvas* canvas = GetCanvas();
    const TClSpeedButtonOptions& options = FParts.Options();
    const TClSpeedButtonMouse& mouse = FParts.State().Mouse;
    const TClSpeedButtonLayout& layout = FParts.Layout();
    if (!options.Transparent) {
        canvas->GetPen()->SetColor(GetColor());
        canvas->GetBrush()->SetColor(GetColor());
        canvas->GetBrush()->SetStyle(bsSolid);
        const TRect& d = layout.Disc;
        canvas->Ellipse(d.Left, d.Top, d.Right, d.Bottom);
    }
    // The picture of the moment, masked by the layout step: drawn normally, with no background.
    if (const TClGlyphImage* image = layout.Masked[ShownPicture()].get()) {
        const TRect& at = layout.Pictures[ShownPicture()];
        Windows::ImageList_DrawEx(image->GetHandle(), 0, canvas->GetHandle(), at.Left, at.Top, 0, 0, CLR_NONE,
                                  CLR_NONE, ILD_NORMAL);
    }
    const bool designing = ComponentState().Contains(csDesigning);
    canvas->GetPen()->SetWidth(1);
    if (designing || (!mouse.Pressed && (!options.Flat || (mouse.MouseIn && options.DrawEdge))))
        DrawSpeedButtonRim(canvas, layout, clBtnHighlight, clBtnShadow);
    else if (mouse.Pressed && options.DrawEdge)
        DrawSpeedButtonRim(canvas, layout, clBtnShadow, clBtnHighlight);
}
