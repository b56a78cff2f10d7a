// Background painting: one rectangle of a device context painted with a piece of a larger background
// (a colour, or a bitmap tiled, stretched, centred or at the top-left), so that a control painting part
// of itself, or a child painting the part of its parent's background under it, gets exactly its piece.
// The gradient kinds are painted by their callers (GradientFillEx); these routines leave them alone.
// An empty bitmap with a bitmap kind paints the fill colour.
#pragma once

#include "controls/foundation/clvclutils.h"

namespace Clextbkgnd {

// Paints R (device coordinates) of DC. R moved by Origin is the same area in the coordinates of the
// background, which spans BkgndRect; tiles are laid from the background's point (0, 0). What lies
// outside BkgndRect gets FillColor. Wnd is not used.
void ExtDrawBkgnd2(HDC DC, HWND Wnd, const TRect& R, const TRect& BkgndRect, const TPoint& Origin,
                   TColor FillColor, TBitmap* Bitmap, TClBkGndType BkType);

// Paints PaintRect of DC with the background laid out over BkgndRect. Of PhaseRect and ShiftRect only
// the top-left corners count: tiles start at BkgndRect's corner plus PhaseRect's, and the painted area
// and every block are moved by minus ShiftRect's corner. InvertCopy copies with SRCINVERT; Blend lays
// BlendColor over the copied pixels (every second one of tiles, every fourth of the other kinds). Wnd
// is not used.
void ExtDrawBkgnd(HDC DC, HWND Wnd, const TRect& PhaseRect, const TRect& BkgndRect, const TRect& ShiftRect,
                  const TRect& PaintRect, bool InvertCopy, TColor FillColor, TColor BlendColor, bool Blend,
                  TBitmap* Bitmap, TClBkGndType BkType);

} // namespace Clextbkgnd
