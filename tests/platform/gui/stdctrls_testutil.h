// Helpers of the standard-control tests: the form fixture of controltest.h in the button face's colour.
#pragma once

#include "platform/gui/stdctrls.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

namespace CtlTest {

using ControlTest::Rgb;

// A borderless form in the button face's colour at a fixed place.
class CtlFormTest : public ControlTest::FormTest {
protected:
    CtlFormTest() : FormTest(Types::Bounds(60, 40, 360, 260), clBtnFace) {}
    // Whether some pixel of the control's rectangle R (client coordinates) is darker than mid grey
    // (text, arrows, ticks).
    bool HasDarkPixel(TControl* C, const TRect& R) {
        GuiTest::TPixels s = Screen();
        for (int y = R.Top; y < R.Bottom; ++y)
            for (int x = R.Left; x < R.Right; ++x) {
                TPoint p = At(C, x, y);
                uint32_t v = s.At(p.X, p.Y);
                if (((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF) < 3 * 0x60) return true;
            }
        return false;
    }
};

} // namespace CtlTest
