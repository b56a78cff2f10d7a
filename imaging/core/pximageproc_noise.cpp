// Clean-up of black-and-white pages: isolated specks by neighbour counts and the kFill filter.
#include "imaging/core/pximageproc.h"

namespace Pximageproc {

void _PxRemoveIsolatedPixels1Bit(TPxBitmap*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}

void _kf_kfill(TPxBitmap*, bool, bool, int32_t, int32_t, bool, TProgressRec*) {}

} // namespace Pximageproc

void TPxImageProc::RemoveIsolatedPixels(int32_t, int32_t) {}
void TPxImageProc::RemoveNoise(int32_t, bool) {}
