// What the screenshot tools share: the shot of a shown top-level window from the window system next
// to the same window composed from the layer's retained images.
#pragma once

#include "platform/gui/testsupport.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace Windowshot {

// Gives the window system time to map and expose the window, then writes Out (the real window) and
// LayerName (the layer's image) and prints, after Tool's name, how many pixels of the two differ
// (-1 when their sizes differ). 1 when the window system gave no picture of the window, else 0.
inline int ShootWindow(const char* Tool, HWND Window, const std::string& Out, const std::string& LayerName) {
    GuiTest::PumpFor(800);
    GuiTest::TPixels layer = GuiTest::ReadScreen(Window);
    GuiTest::TPixels real = GuiTest::GrabRealWindow(Window);
    GuiTest::SavePng(layer, LayerName);
    if (real.Width == 0) {
        std::fprintf(stderr, "%s: the window system gave no picture of the window\n", Tool);
        return 1;
    }
    GuiTest::SavePng(real, Out);
    // With the desktop's frame around the window, the layer's pixels are those inside the frame.
    TRect inner{0, 0, real.Width, real.Height};
    TRect frame;
    if (GuiTest::DesktopFrame(Window, frame))
        inner = TRect{frame.Left, frame.Top, real.Width - frame.Right, real.Height - frame.Bottom};
    int diff =
        real.Width == layer.Width && real.Height == layer.Height ? real.CountDifferent(layer, inner) : -1;
    std::printf("%s: %s (%dx%d), %s; pixels differing from the layer's image: %d\n", Tool, Out.c_str(),
                real.Width, real.Height, LayerName.c_str(), diff);
    return 0;
}

// Gives the window system time to map and expose the windows, then writes the screen's Area (several
// top-level windows together, such as a form with a pop-up over it) to Out. 1 when the window system
// gave no picture of the screen, else 0.
inline int ShootScreenArea(const char* Tool, const TRect& Area, const std::string& Out) {
    GuiTest::PumpFor(800);
    GuiTest::TPixels screen = GuiTest::GrabScreen();
    if (screen.Width == 0) {
        std::fprintf(stderr, "%s: the window system gave no picture of the screen\n", Tool);
        return 1;
    }
    TRect area{std::max(Area.Left, 0), std::max(Area.Top, 0), std::min(Area.Right, screen.Width),
               std::min(Area.Bottom, screen.Height)};
    GuiTest::SavePng(screen.Crop(area), Out);
    std::printf("%s: %s (%dx%d)\n", Tool, Out.c_str(), area.Width(), area.Height());
    return 0;
}

} // namespace Windowshot
