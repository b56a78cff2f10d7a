// Kelvor platform layer: copies of what the screen shows.
//
// The image library's screen capture asks here for the pixels of the whole (virtual) screen, of the
// program's active window with its frame, or of that window's client area. Only a real window system
// gives them: on the offscreen platform, or where the window system keeps the screen to itself (as
// Wayland does), the grab answers false and the caller reports that nothing was captured. Another
// program's window is never asked for: the active window is one of ours.
//
// Threads: the window thread only.
#pragma once

#include "platform/rtl/types.h"

#include <cstdint>
#include <vector>

namespace Screengrab {

enum class TGrabArea {
    Screen,       // the whole virtual screen
    ActiveWindow, // the program's active window, frame included, cut to the screen
    ActiveClient, // its client area
};

struct TGrab {
    int32_t Width = 0;
    int32_t Height = 0;
    // Screen position of the grab's top-left pixel.
    TPoint Origin;
    // Rows top-down, 3 bytes a pixel in the order blue, green, red, no padding.
    std::vector<uint8_t> Bgr;
};

// Copies the area into Out; with DrawArrow the arrow pointer is drawn into the copy where the pointer
// is (its tip, the hot spot, at the pointer's position). False when nothing could be copied: no window
// system that lends its screen, no active window, or an empty area.
bool GrabScreen(TGrabArea Area, bool DrawArrow, TGrab& Out);

} // namespace Screengrab
