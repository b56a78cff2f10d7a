// Kelvor image library, image processing unit: the dot grid, transparent colours and the dominant colour
// (the workers of the processing component's methods of those names).
#pragma once

#include "imaging/core/pxdefs.h"

#include <cstdint>

class TPxBitmap;

namespace Pximageproc {

// Every (Dist + 1)-th pixel of every (Dist + 1)-th row of the half-open rectangle (clipped), counted
// from its top-left corner, becomes Color; Dist 0 paints every pixel. px24RGB only. Progress after
// each row.
void _PaintMark(TPxBitmap* Bitmap, int32_t Dist, const TRGB& Color, int32_t x1, int32_t y1, int32_t x2,
                int32_t y2, const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);
// Sets the alpha value (its low byte) of the pixels of the half-open rectangle whose colour lies in a
// range: px24RGB pixels whose red, green and blue each lie between MinColor's and MaxColor's
// (inclusive); px1g set pixels when MinColor's red is not 0, else the clear ones. The alpha channel is
// made (fully opaque) on first use and its full-opacity flag brought up to date at the end. Other
// formats change nothing. Progress after each row.
void _SetTransparentColors(TPxBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                           const TRGB& MinColor, const TRGB& MaxColor, int32_t Alpha,
                           const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);
// The most frequent colour of a px1g or px24RGB bitmap and its share in percent (truncated); -1 for an
// empty bitmap or another format (Color unchanged). 1-bit pictures: black wins only with more pixels
// than white. 24-bit: on a tie the colour met first in the colour hash's order wins.
int32_t _GetDominantColor(TPxBitmap* Bitmap, TRGB& Color);

} // namespace Pximageproc
