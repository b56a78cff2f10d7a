// Kelvor image library, image processing unit: the magic wand (the connected area of similar colours
// round a pixel, as an outline or in a mask).
#pragma once

#include "imaging/core/pxdefs.h"
#include "platform/rtl/types.h"

#include <cstdint>
#include <vector>

class TPxBitmap;
class TPxMask;

// How the view's magic wand selects: the outline of the connected area, the connected area in the
// mask, or every similar pixel of the image.
enum TPxMagicWandMode : uint8_t { pxwInclusive, pxwExclusive, pxwGlobal };
const TTypeInfo* TypeInfo(const TPxMagicWandMode*);

namespace Pximageproc {

// The outline of the 4-connected area of colours within Tolerance (per channel) of the pixel (X, Y) of
// a px24RGB bitmap, as polygon vertices on pixel edges; MaxFilter closes one-pixel gaps inside the
// area's box. Empty for other formats or a seed outside the bitmap.
std::vector<TPoint> _MakeMagicWandPoints(TPxBitmap* Bitmap, int32_t X, int32_t Y, bool MaxFilter,
                                         int32_t Tolerance);
// Sets the mask pixels of that connected area (with MaxFilter, grown by one pixel on every side);
// never clears one. Nothing for other formats or a seed outside the bitmap.
void _MakeMagicWandPointsEx(TPxBitmap* Bitmap, int32_t X, int32_t Y, bool MaxFilter, int32_t Tolerance,
                            TPxMask* Mask);
// Sets the mask pixel of every pixel of the image similar to the one at (X, Y), connected or not.
void _MakeMagicWandPointsEx2(TPxBitmap* Bitmap, int32_t X, int32_t Y, int32_t Tolerance, TPxMask* Mask);

} // namespace Pximageproc
