// Kelvor image library, image processing unit: 3x3 convolution filters and the filter file.
#pragma once

#include "imaging/core/pxdefs.h"

#include <array>
#include <cstdint>

class TPxBitmap;
class TStream;

namespace Pximageproc {

// The preset kernels, indexed by TPxFilterPresets.
extern const std::array<TGraphFilter, 9> PxFiltPres;
// Convolves the half-open rectangle of a px24RGB bitmap with Filter (other formats are left alone):
// border rows and columns are repeated, each channel's sum is divided by the divisor (truncating) and
// clamped to 0 .. 255, and every output pixel comes from unfiltered pixels. Progress after each row.
void _ApplyFilter(TPxBitmap* Bitmap, const TGraphFilter& Filter, int32_t x1, int32_t y1, int32_t x2,
                  int32_t y2, TProgressRec& Progress);
// The same on a px8g bitmap (an alpha channel), without progress.
void _ApplyFilterGray(TPxBitmap* Bitmap, const TGraphFilter& Filter, int32_t x1, int32_t y1, int32_t x2,
                      int32_t y2);
// The filter file: the bytes 1, 3, 3, then the 40 bytes of the filter. Saving replaces the file in one
// step (raises EFCreateError when it cannot be written). Loading reads the first 43 bytes; a file that
// cannot be opened, is shorter or does not begin with 1, 3, 3 gives false and leaves Filter as it was.
void SaveFilterToFile(const AnsiString& FileName, const TGraphFilter& Filter);
bool LoadFilterFromFile(const AnsiString& FileName, TGraphFilter& Filter);
void SaveFilterToStream(TStream* Stream, const TGraphFilter& Filter);
bool LoadFilterFromStream(TStream* Stream, TGraphFilter& Filter);

} // namespace Pximageproc
