// Kelvor image library: pixel-row helpers the codecs share.
#pragma once

#include "imaging/core/pxutils.h"

#include <memory>

namespace Pxiorows {

// A 1-bit copy of a picture for a format that stores 1-bit pixels: a picture of exactly two colours
// keeps them apart (the darker one black); any other is reduced by the bitmap's dither method (a
// threshold at the grey level of the mean colour unless the method is ordered dithering).
std::unique_ptr<TPxBitmap> ToOneBit(TPxBitmap& Src);

} // namespace Pxiorows
