// The picture the metafile tests draw on: a W x H 24-bit bitmap of one colour.
#pragma once

#include "platform/gui/graphics.h"

namespace Mfpaper {

inline void Paper(TBitmap& B, int W, int H, TColor Colour = clWhite) {
    B.SetPixelFormat(pf24bit);
    B.SetSize(W, H);
    B.GetCanvas()->GetBrush()->SetColor(Colour);
    B.GetCanvas()->FillRect(TRect{0, 0, W, H});
}

} // namespace Mfpaper
