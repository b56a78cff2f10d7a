// Kelvor image library, image processing unit: black-and-white clean-up (isolated pixels, the kFill
// filter), Shen-Castan edges and the Hough skew measure.
#pragma once

#include "imaging/core/pxdefs.h"

#include <cstdint>

class TPxBitmap;

namespace Pximageproc {

// In a px1g bitmap (others stay as they are), every pixel of the half-open rectangle of the target
// colour (Value not 0: set bits, 0: clear bits) with at most Size target pixels in its 3 x 3
// neighbourhood (itself included) takes the other colour.
void _PxRemoveIsolatedPixels1Bit(TPxBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                 int32_t Value, int32_t Size);
// The kFill salt-and-pepper filter on a px1g bitmap (others stay as they are): alternating black and
// white passes fill isolated cores of the window (3 is the size the library uses) until Iterations
// passes are made or two passes in a row change nothing. The outermost rows and columns never change.
// Inverted exchanges the roles of black and white. Progress (when given) after each pass, and the
// passes stop when its abort flag is set.
void _kf_kfill(TPxBitmap* Bitmap, bool ConnectivityTest, bool StrictBlack, int32_t Window, int32_t Iterations,
               bool Inverted, TProgressRec* Progress = nullptr);

// Dest (may be Source) becomes the 1-bit edge map of Source (px24RGB; other formats are read as their
// colours) by the Shen-Castan method, edges black on white. Progress reports 16, 33, 50, 66, 83, 100
// after its six steps; when the abort flag is set after a step, Dest is left as it was.
void _PxEdgeDetect_ShenCastan(TPxBitmap* Source, TPxBitmap* Dest, double Ratio, double Smoothing,
                              int32_t WindowSize, int32_t ThinFactor, bool Hysteresis,
                              TProgressRec& Progress);

// The angle of the strongest straight line of a px1g picture, in degrees, searched over AngleRange
// degrees around the horizontal in steps of Precision (tenths, 0.1 .. 1). Found is false, and the angle 0,
// when there is nothing to measure: another format, parameters out of range, no black pixel.
struct TPxSkewResult {
    double Angle = 0;
    bool Found = false;
};
TPxSkewResult _pxhoughEx(TPxBitmap* Bitmap, TProgressRec& Progress, int32_t AngleRange, double Precision);
// The angle alone.
double _pxhough(TPxBitmap* Bitmap, TProgressRec& Progress, int32_t AngleRange, double Precision);

} // namespace Pximageproc
