// Kelvor image library: the small types every image unit shares.
#pragma once

#include "platform/rtl/system.h"

// A pixel colour in the byte order of a 24-bit device-independent bitmap row: blue, green, red.
// Palettes are arrays of it.
struct TRGB {
    uint8_t b = 0;
    uint8_t g = 0;
    uint8_t r = 0;
    bool operator==(const TRGB&) const = default;
};
static_assert(sizeof(TRGB) == 3, "TRGB must be three packed bytes");
using PRGB = TRGB*;

// How an image is reduced to two colours: an 8 x 8 ordered dither or a grey threshold.
enum TPxDitherMethod : uint8_t { pxOrdered, pxThreshold };
