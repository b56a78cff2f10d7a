// The magic wand: the area of similar colour around a clicked pixel, as an outline or in a mask.
#include "imaging/core/pximageproc.h"

#include "platform/rtl/typinfo.h"

KELVOR_ENUM_TYPEINFO(TPxMagicWandMode, "pxwInclusive", "pxwExclusive", "pxwGlobal")

namespace Pximageproc {

std::vector<TPoint> _MakeMagicWandPoints(TPxBitmap*, int32_t, int32_t, bool, int32_t) {
    return {};
}
void _MakeMagicWandPointsEx(TPxBitmap*, int32_t, int32_t, bool, int32_t, TPxMask*) {}
void _MakeMagicWandPointsEx2(TPxBitmap*, int32_t, int32_t, int32_t, TPxMask*) {}

} // namespace Pximageproc
