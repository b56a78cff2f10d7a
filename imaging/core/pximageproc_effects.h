// Kelvor image library, image processing unit: effects (Gaussian blur, soft shadow, lens, wave,
// morphological filters).
#pragma once

#include "imaging/core/pxdefs.h"

#include <cstdint>
#include <vector>

class TPxBitmap;

namespace Pximageproc {

// The Gaussian kernel of a radius in 16-bit fixed point: w(d) = Round(q(d) x 65536 / S) for
// q(d) = exp(-(d / r)^2 / 2) and S the sum of q over d = -100 .. 100 (not renormalised after rounding),
// cut to the reach R: the largest d (at most 100, at least 1) where w(d) or w(-d) is not 0.
struct TPxGaussKernel {
    int32_t Reach = 1;
    // w(-Reach) .. w(Reach).
    std::vector<int32_t> Weights;
    int32_t Weight(int32_t d) const { return Weights[size_t(d + Reach)]; }
};
// Radius above 0.
TPxGaussKernel PxGaussKernel(double Radius);
// Blurs a whole px8g or px24RGB bitmap: every row, then every column through the kernel, the pixels
// beyond either end repeating the end pixel. Radius <= 0 or another format: nothing. Progress after each
// row and column, below 100.
void _PxGBlur(TPxBitmap* Bitmap, double Radius, const TPxProgressEvent& OnProgress = nullptr,
              TObject* Sender = nullptr);
// The same over the inclusive rectangle of a px8g bitmap (clipped), the ends repeated within it.
void _PxGBlurRect8(TPxBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double Radius);
// A drop shadow from the alpha channel (made opaque first when missing): the alpha is blurred and moved by
// the offsets, and where the picture was transparent the pixels take ShadowColor (px24RGB) or black
// (px1g) with the blurred alpha. AdaptSize first grows the picture by the margin
// f = max(2 x max(|OffsetX|, |OffsetY|) + Trunc(Radius x 5), 1) to W + f by H + f, black and transparent,
// the picture centred.
void _PxAddSoftShadow(TPxBitmap* Bitmap, double Radius, int32_t OffsetX, int32_t OffsetY, bool AdaptSize,
                      const TRGB& ShadowColor, const TPxProgressEvent& OnProgress = nullptr,
                      TObject* Sender = nullptr);
// The same limited to the inclusive rectangle and what its shadow reaches, black shadow, no size change;
// returns the margin used.
int32_t _PxAddSoftShadowRect(TPxBitmap* Bitmap, double Radius, int32_t OffsetX, int32_t OffsetY, int32_t x1,
                             int32_t y1, int32_t x2, int32_t y2);
// Refracts the ellipse of Width x Height centred at (cx, cy) (cut to the picture) as a glass lens of the
// refraction index (below 1 taken as 1). px24RGB only.
void _lens(TPxBitmap* Bitmap, int32_t cx, int32_t cy, int32_t Width, int32_t Height, double Refraction,
           TProgressRec& Progress);
// Ripples: every pixel is displaced along the radius from the centre by a sine wave of the amplitude,
// half-wavelength and phase (degrees), bilinearly sampled; Reflective mirrors the wave's troughs.
// Amplitude or Wavelength 0: nothing. px24RGB only.
void _wave(TPxBitmap* Bitmap, int32_t Amplitude, int32_t Wavelength, int32_t Phase, bool Reflective,
           TProgressRec& Progress);
// Grey-level morphology on the half-open rectangle of a px24RGB bitmap with a (2 x WinSize + 1) square
// window, the rectangle's edge pixels repeating outward: Op 0 maximum (dilation), 1 minimum (erosion),
// 2 opening (minimum, then maximum), 3 closing (maximum, then minimum); other Ops and WinSize <= 0 do
// nothing. Each pixel takes the whole colour of the first brightest (darkest) neighbour by luminance.
// Progress after each row, 100 at most.
void _MorphFilter(TPxBitmap* Bitmap, int32_t WinSize, int32_t Op, int32_t x1, int32_t y1, int32_t x2,
                  int32_t y2, const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);

} // namespace Pximageproc
