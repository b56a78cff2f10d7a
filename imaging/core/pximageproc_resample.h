// Kelvor image library, image processing unit: resampling (filter kernels, the fast linear resampler,
// 1-bit and alpha resampling, nearest-pixel stretching) and the quality rotation and resampler.
#pragma once

#include "imaging/core/pxdefs.h"
#include "platform/gui/wintypes.h"

#include <cstdint>
#include <vector>

class TBitmap;
class TPxBaseBitmap;
class TPxBitmap;
class TPxMask;

namespace Pximageproc {

// The destination already has the wanted size; every routine overwrites all of its pixels (or leaves
// it untouched when it cannot work: an unsupported pixel format, an empty source).

// Scales a px24RGB source with a filter kernel (two separable passes with integer weights);
// rfFastLinear goes to _ResampleLinearEx, rfBilinear and rfBicubic to _PxQResample. rfNone is not a
// kernel: callers stretch with _PxBmpStretchEx instead (given here, it is taken as rfNearest).
void _ResampleEx(TPxBaseBitmap* Source, TPxBaseBitmap* Dest, TResampleFilter Filter,
                 const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);
// _ResampleEx into a window of the resampled picture (see TPxResampleWindow); a window that does not lie
// inside the picture leaves the destination untouched.
void _ResampleWindowEx(TPxBaseBitmap* Source, TPxBaseBitmap* Dest, TResampleFilter Filter,
                       const TPxResampleWindow& Window);
// The same from a 1-bit picture into a px24RGB destination (grey), interpolating in both directions
// (no area reduction).
void _Resample1bitWindowEx(TPxBitmap* Source, TPxBitmap* Dest, TResampleFilter Filter,
                           const TPxResampleWindow& Window);
// The area reduction of a whole 1-bit picture into a window of the reduced picture (px24RGB grey).
void _SubResample1bitWindowEx(TPxBaseBitmap* Source, TPxBitmap* Dest, const TPxResampleWindow& Window);
// The same for an alpha channel (8 bits) into an alpha channel.
void _ResampleAlphaWindowEx(TPxBitmap* Source, TPxBitmap* Dest, TResampleFilter Filter,
                            const TPxResampleWindow& Window);
// The same on pf24bit framework bitmaps (the destination is made pf24bit); the three non-kernel
// filters go to _ResampleLinear.
void _Resample(TBitmap* Source, TBitmap* Dest, TResampleFilter Filter,
               const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);
// A 1-bit source (set bits 255, clear bits 0) into a 24-bit grey destination.
void _Resample1bitEx(TPxBitmap* Source, TPxBitmap* Dest, TResampleFilter Filter);
void _Resample1bit(TBitmap* Source, TBitmap* Dest, TResampleFilter Filter);
// 8-bit masks and alpha channels.
void _ResampleAlpha(TPxMask* Source, TPxMask* Dest, TResampleFilter Filter);
void _ResampleAlphaEx(TPxBitmap* Source, TPxBitmap* Dest, TResampleFilter Filter,
                      const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);

// Linear interpolation when enlarging and box averaging when shrinking, in two passes with 17-bit
// fractions.
void _ResampleLinearEx(TPxBaseBitmap* Source, TPxBaseBitmap* Dest,
                       const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);
void _ResampleLinear(TBitmap* Source, TBitmap* Dest, const TPxProgressEvent& OnProgress = nullptr,
                     TObject* Sender = nullptr);
void _ResampleLinearAlpha(TPxMask* Source, TPxMask* Dest, const TPxProgressEvent& OnProgress = nullptr,
                          TObject* Sender = nullptr);
// A 1-bit source into a 24-bit grey destination (the area reduction when both sizes shrink).
void _ResampleLinear1BitEx(TPxBitmap* Source, TPxBitmap* Dest, const TPxProgressEvent& OnProgress = nullptr,
                           TObject* Sender = nullptr);
void _ResampleLinear1Bit(TBitmap* Source, TBitmap* Dest, const TPxProgressEvent& OnProgress = nullptr,
                         TObject* Sender = nullptr);
// Reduces the inclusive rectangle x1 .. x2, y1 .. y2 of a 1-bit image into a 24-bit grey destination by
// counting the set bits under each output pixel, so thin lines survive the reduction.
void _SubResample1bitFilteredEx(TPxBaseBitmap* Source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                TPxBitmap* Dest);
void _SubResample1bitFiltered(TBitmap* Source, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TBitmap* Dest);
// The same from the bits of a bottom-up 1-bit DIB; the result is the rows of a bottom-up 24-bit DIB
// (empty when the output size is below 1).
std::vector<uint8_t> _SubResample1bitFilteredDIB(const uint8_t* Bits, int32_t Width, int32_t Height,
                                                 int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                                 int32_t OutWidth, int32_t OutHeight);
// Nearest-pixel stretch in any pixel format (the destination has the source's format).
void _PxBmpStretchEx(TPxBaseBitmap* Source, TPxBaseBitmap* Dest);
// The same into a window of the stretched picture (see TPxResampleWindow); a window that does not lie
// inside the picture leaves the destination untouched.
void _PxBmpStretchWindowEx(TPxBaseBitmap* Source, TPxBaseBitmap* Dest, const TPxResampleWindow& Window);
// The same for framework bitmaps, drawn as a DIB.
void _PxBmpStretch(TBitmap* Source, TBitmap* Dest);

// Rotates a px24RGB image (in place) by Angle degrees counter-clockwise with bilinear or bicubic
// interpolation; the corners are filled with Background and the edges come out antialiased.
void _PxQRotate(TPxBitmap* Bitmap, double Angle, TColor Background, TPxAntialiasMode Mode,
                const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);
// The same on an 8-bit image (an alpha channel: Background 0).
void _PxQRotate8(TPxBitmap* Bitmap, double Angle, uint8_t Background, TPxAntialiasMode Mode);
// Scales a px24RGB source by integrating the bilinearly (Mode 0) or bicubically (Mode 1) interpolated
// source over each output pixel.
void _PxQResample(TPxBaseBitmap* Source, TPxBaseBitmap* Dest, int32_t Mode,
                  const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);
// _PxQResample into a window of the resampled picture; a window that does not lie inside the picture
// leaves the destination untouched.
void _PxQResampleWindow(TPxBaseBitmap* Source, TPxBaseBitmap* Dest, int32_t Mode,
                        const TPxResampleWindow& Window, const TPxProgressEvent& OnProgress = nullptr,
                        TObject* Sender = nullptr);

} // namespace Pximageproc
