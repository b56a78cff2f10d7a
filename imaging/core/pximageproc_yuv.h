// Kelvor image library, image processing unit: YUV video frames into 24-bit pictures.
#pragma once

#include "imaging/core/pxdefs.h"

#include <cstddef>
#include <cstdint>

class TPxBaseBitmap;

namespace Pximageproc {

// Each copy reads a frame of the bitmap's size (the caller makes sure Data holds it) into a px24RGB
// bitmap of that size. Flip true writes the frame's first row into row 0, false into the last row.

// BT.601 conversion: d = (Y - 16) x 1.164, u = U - 128, v = V - 128; blue = d + 2.018 u,
// green = d - 0.813 v - 0.391 u, red = d + 1.596 v, each rounded (halves to even) and clamped.
void YUV2RGB(int32_t Y, int32_t U, int32_t V, TRGB& c);
void _CopyIYU1ToBitmap(const void* Data, TPxBaseBitmap* Bitmap, bool Flip);
void _CopyIYU2ToBitmap(const void* Data, TPxBaseBitmap* Bitmap, bool Flip);
void _CopyUYVYToBitmap(const void* Data, TPxBaseBitmap* Bitmap, bool Flip);
void _CopyYUY2ToBitmap(const void* Data, TPxBaseBitmap* Bitmap, bool Flip);
void _CopyYVYUToBitmap(const void* Data, TPxBaseBitmap* Bitmap, bool Flip);
void _CopyY41PToBitmap(const void* Data, TPxBaseBitmap* Bitmap, bool Flip);
void _CopyY211ToBitmap(const void* Data, TPxBaseBitmap* Bitmap, bool Flip);
void _CopyCLJRToBitmap(const void* Data, TPxBaseBitmap* Bitmap, bool Flip);
void _CopyYVU9ToBitmap(const void* Data, TPxBaseBitmap* Bitmap, bool Flip);
void _CopyYV12ToBitmap(const void* Data, TPxBaseBitmap* Bitmap, bool Flip);
void _CopyI420ToBitmap(const void* Data, TPxBaseBitmap* Bitmap, bool Flip);
// The bytes a frame of this FOURCC and size occupies; 0 for a code none of the copies reads.
size_t YUVFrameSize(uint32_t FourCC, int32_t Width, int32_t Height);

} // namespace Pximageproc
