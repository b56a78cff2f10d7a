// Colour arithmetic on the framework's colour values (an RGB value 0x00BBGGRR, or a system colour with
// the top bit set): resolving system colours, lighter and darker shades, grey, and the byte order of
// HTML colours. Results are RGB values; every channel stays within 0..255.
#pragma once

#include "platform/gui/wintypes.h"

namespace Clcolor {

// The current system colour for a system colour value; an RGB value unchanged.
TColor ColorToRGB(TColor Color);
// Each channel v of the resolved colour moves towards white: v + (255 - v) * Percent / 100, rounded
// to the nearest integer (halves to even) and limited to 255.
TColor BrightColor(TColor Color, uint8_t Percent);
// Each channel v becomes v - (255 - v) * Percent / 100, rounded as above and limited to 0: the lighter
// a channel, the less it changes (white stays white). The menus draw with percentages above 100.
TColor DarkColor(TColor Color, uint8_t Percent);
// The grey of the same brightness: 0.3 red + 0.59 green + 0.11 blue, rounded, in all three channels.
TColor ColorToGray(TColor Color);
// An RGB value 0x00BBGGRR as the number written in HTML as #RRGGBB (0x00RRGGBB). System colours are
// not resolved.
int32_t ConvertColorToHTML(TColor Color);

} // namespace Clcolor
