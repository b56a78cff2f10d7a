// Kelvor GUI layer: reading and writing the PNG images that GUI tests compare their pixels with, and
// reading pixels out of bitmaps and device contexts in one plain form.
#pragma once

#include "platform/gui/graphics.h"

#include <string>
#include <vector>

namespace Goldenimage {

// Pixels as 0x00RRGGBB, rows top to bottom.
struct TImageData {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels;
    uint32_t At(int X, int Y) const { return Pixels[size_t(Y) * size_t(Width) + size_t(X)]; }
    bool operator==(const TImageData&) const = default;
};

// Writes / reads a PNG file (opaque RGB). False on failure.
bool SavePng(const std::string& Path, const TImageData& Image);
bool LoadPng(const std::string& Path, TImageData& Image);
// The pixels of a bitmap of any pixel format.
TImageData FromBitmap(TBitmap* Bitmap);
// The pixels of a rectangle of a DC (logical coordinates).
TImageData FromDC(HDC DC, const TRect& Rect);

} // namespace Goldenimage
