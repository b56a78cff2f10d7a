// Kelvor image library: the median-cut colour quantizer.
//
// Builds up to 256 colours for a 24-bit picture by cutting boxes of a 32 x 32 x 32 colour histogram
// (5 bits per channel): the box of largest spread is cut along the channel that lowers the spread
// most. Colours are then looked up through a 32,768-entry map. Reached through TPxQuantizer.
#pragma once

#include "imaging/core/pxdefs.h"

class TPxBitmap;

namespace Stdquant {

// The quantizer's state; opaque to its users.
struct TMedianCut;

// Builds the quantizer for a px24RGB bitmap (other formats count as an empty picture) and writes one
// palette entry per box made into ColorMap[0 ..] (at most NCol, NCol at most 256); entries after them
// are left as they were.
TMedianCut* CreateMedianCutQuantizer(TPxBitmap* Source, TRGB* ColorMap, int32_t NCol);
// The palette index of a colour.
int32_t MedianCutFindIndex(const TMedianCut* Handle, const TRGB& Color);
// The number of palette entries made.
int32_t MedianCutBoxCount(const TMedianCut* Handle);
void FreeMedianCutQuantizer(TMedianCut* Handle);

} // namespace Stdquant
