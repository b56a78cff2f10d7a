// Shen-Castan edge detection.
#include "imaging/core/pximageproc.h"

namespace Pximageproc {

void _PxEdgeDetect_ShenCastan(TPxBitmap*, TPxBitmap*, double, double, int32_t, int32_t, bool, TProgressRec&) {
}

} // namespace Pximageproc

void TPxImageProc::EdgeDetect_ShenCastan(double, double, int32_t, int32_t, bool) {}
