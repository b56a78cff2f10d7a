// The Hough transform of a black-and-white page and the skew detection over it.
#include "imaging/core/pximageproc.h"

namespace Pximageproc {

TPxSkewResult _pxhoughEx(TPxBitmap*, TProgressRec&, int32_t, double) {
    return {};
}
double _pxhough(TPxBitmap* Bitmap, TProgressRec& Progress, int32_t AngleRange, double Precision) {
    return _pxhoughEx(Bitmap, Progress, AngleRange, Precision).Angle;
}

} // namespace Pximageproc

double TPxImageProc::SkewDetection(int32_t, int32_t, double, bool, bool* Found) {
    if (Found != nullptr) *Found = false;
    return 0;
}
