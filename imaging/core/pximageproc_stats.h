// Kelvor image library, image processing unit: image statistics (histograms, colour counts, density
// profiles, image comparison). None of them changes a pixel.
#pragma once

#include "imaging/core/pxdefs.h"

#include <array>
#include <cstdint>

class TBitmap;
class TPxBitmap;

namespace Pximageproc {

// Clears Hist, then counts the red, green, blue and grey levels of the px24RGB pixels of the
// half-open rectangle (clipped); other formats leave every count 0.
void _GetHistogram(TPxBitmap* Bitmap, THistogram& Hist, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The number of distinct colours in the rectangle of a px24RGB bitmap; 0 for other formats.
int32_t _GetImageNumColors(TPxBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The mean colour of the whole bitmap in any format: per row the channel sums divided by the width,
// these row means summed and divided by the height (integer divisions). px16g gives its 16-bit mean.
// (128, 128, 128) when the pixels cannot be read.
void _GetMediaContrastRGB(TPxBitmap* Bitmap, int32_t& R, int32_t& G, int32_t& B);
// Row (Vert) and column (Horiz) profiles of the half-open rectangle: the grey-level sums of px24RGB
// pixels or the count of set px1g pixels, each scaled so that the largest entry becomes VertNorm
// (HorizNorm); all zeros stay zeros. Other formats leave Result as it was. Progress after each row.
void _CalcDensityHistogram(TPxBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                           int32_t VertNorm, int32_t HorizNorm, TPxDensityHistogram& Result,
                           const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);
// True for a px24RGB bitmap whose every pixel has red = green = blue; false for every other format.
bool _IsGrayScaleBitmap(TPxBitmap* Bitmap);
// The grey-level counts of every pixel in any format: px1g counts clear pixels at 0 and set ones at 1,
// px16g its value div 256, px8g its level, px8p and px24RGB the grey level of the colour.
void _CalcGrayHistogram(TPxBitmap* Bitmap, std::array<int64_t, 256>& Counts);
// Error measures between two px24RGB bitmaps of equal size (d = second - first per channel); true when
// they are equal. Bitmaps of other formats or sizes give false and leave Result as it was.
bool _PxComputeDiff(TPxBitmap* First, TPxBitmap* Second, TPxImageEquality& Result);
// Exact comparisons: equal size and pixel format and equal pixel bytes (and alpha channels for the
// pixel store). Bitmaps of different formats are never equal.
bool _BitmapCompareX(TBitmap* A, TBitmap* B);
bool _BitmapCompareXEx(TPxBitmap* A, TPxBitmap* B);

} // namespace Pximageproc
