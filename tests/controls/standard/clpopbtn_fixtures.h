// Pictures the push-button tests share.
#pragma once

#include "controls/standard/clpopbtn_core.h"
#include "platform/gui/graphics.h"

#include <sstream>
#include <string>

namespace ClPushButtonFixtures {

// A glyph strip of four 10 x 10 images on olive (up, disabled, down, exclusive): a blue square in each,
// a red one in the exclusive image, so that a test finds which image a face shows.
inline void FillGlyphStrip(TBitmap& Strip) {
    Strip.SetSize(40, 10);
    Strip.GetCanvas()->GetBrush()->SetColor(clOlive);
    Strip.GetCanvas()->FillRect(Types::Rect(0, 0, 40, 10));
    for (int i = 0; i < 4; ++i) {
        Strip.GetCanvas()->GetBrush()->SetColor(i == 3 ? clRed : clBlue);
        Strip.GetCanvas()->FillRect(Types::Rect(i * 10 + 1, 1, i * 10 + 9, 9));
    }
}

// The face's layout as text (with whether it is stale), so that a difference reads in a failure.
inline std::string LayoutText(const TClPushButtonCore& Core) {
    const TClPushButtonLayout& l = Core.Layout();
    const auto rect = [](std::ostringstream& Out, const TRect& R) {
        Out << R.Left << ',' << R.Top << ',' << R.Right << ',' << R.Bottom << ' ';
    };
    std::ostringstream out;
    out << "stale " << Core.LayoutStale() << " look " << int(l.Request.Face.TextState) << " frame ";
    rect(out, l.Request.Frame);
    out << "client ";
    rect(out, l.Request.Face.Client);
    out << "arrow ";
    rect(out, l.Arrow);
    out << "glyph " << l.GlyphPos.X << ',' << l.GlyphPos.Y << " caption ";
    rect(out, l.Caption);
    out << "focus ";
    rect(out, l.Focus);
    out << "scaled " << l.Scaled << ' ' << l.ScaledSize.X << 'x' << l.ScaledSize.Y;
    return out.str();
}

} // namespace ClPushButtonFixtures
