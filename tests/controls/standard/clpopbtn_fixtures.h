// Pictures the push-button tests share.
#pragma once

#include "platform/gui/graphics.h"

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

} // namespace ClPushButtonFixtures
