// Private helpers of the drawing and desktop routines, visible to their sources and tests only.
#pragma once

#include "platform/gui/gdi.h"

namespace Clvclutils::Internal {

// A framework colour as an RGB value (system colours resolved).
COLORREF Resolve(TColor Color);

// The milliseconds GetKeybTimes answers for a setting of the platform (speed 0..31, delay 0..3).
int KeybTimeFromSetting(UINT Action, int Setting);

// A pen or brush selected into a DC for the length of a scope: the old object goes back and the new
// one is deleted when the scope ends.
class TSelectedObject {
public:
    TSelectedObject(HDC DC, HGDIOBJ Object)
        : FDC(DC), FObject(Object), FOld(Windows::SelectObject(DC, Object)) {}
    ~TSelectedObject() {
        Windows::SelectObject(FDC, FOld);
        Windows::DeleteObject(FObject);
    }
    TSelectedObject(const TSelectedObject&) = delete;
    TSelectedObject& operator=(const TSelectedObject&) = delete;

private:
    HDC FDC;
    HGDIOBJ FObject;
    HGDIOBJ FOld;
};

} // namespace Clvclutils::Internal
