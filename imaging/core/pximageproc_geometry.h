// Kelvor image library, image processing unit: geometry (mirroring, quarter turns, rotation by any angle,
// clearing through a mask).
#pragma once

#include "imaging/core/pxdefs.h"
#include "platform/gui/wintypes.h"

#include <cstdint>

class TBitmap;
class TPxBitmap;
class TPxMask;

// The direction of a mirror: fdHorizontal exchanges left and right, fdVertical top and bottom.
enum TFlipDir : uint8_t { fdHorizontal, fdVertical };
const TTypeInfo* TypeInfo(const TFlipDir*);

namespace Pximageproc {

// Mirrors a px24RGB or px1g bitmap in place (a 1-bit row keeps exactly its Width pixels); other formats
// are left as they are.
void _FlipEx(TPxBitmap* Bitmap, TFlipDir Dir);
// Exact quarter turns: Dest gets Source's pixel format, Width = Source's height and Height = Source's
// width. Clockwise (the "o" members): the source's top row becomes the right column; counter-clockwise:
// it becomes the left column. The Ex pair turns 24-bit pixels, the Ex8 pair 8-bit ones (a palette is
// carried over), the framework pair pf24bit pixels.
void _Rot90oEx(TPxBitmap* Source, TPxBitmap* Dest);
void _Rot90Ex(TPxBitmap* Source, TPxBitmap* Dest);
void _Rot90oEx8(TPxBitmap* Source, TPxBitmap* Dest);
void _Rot90Ex8(TPxBitmap* Source, TPxBitmap* Dest);
void _Rot90o(TBitmap* Source, TBitmap* Dest);
void _Rot90(TBitmap* Source, TBitmap* Dest);
// Rotates in place by Angle degrees counter-clockwise (used in steps of 0.001 degree): quarter turns,
// then three shears, optionally blended with 12-bit weights. The result grows to hold the whole
// picture; uncovered pixels take Background. px24RGB is rotated by shears, px8g and px8p go to
// _RotateEx8 and _rotate8bit (palette indexes are never blended), px16g is left alone, px1g goes to
// _rotate1bitEx (set background bit when every channel of Background is non-zero).
void _RotateEx(TPxBitmap* Bitmap, double Angle, bool AntiAlias, const TRGB& Background,
               const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);
// The same on one byte per pixel (px8g and px8p; others are left alone); used for alpha channels.
void _RotateEx8(TPxBitmap* Bitmap, double Angle, bool AntiAlias, uint8_t Background,
                const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);
// Nearest-neighbour rotation of a bitmap read as 1-bit; Background is the bit (0 or 1) outside the
// source. Exact quarter and half turns for 90, -90, 270, 180 and -180.
void _rotate1bitEx(TPxBitmap* Bitmap, double Angle, int32_t Background, TProgressRec& Progress);
// The same on a pf1bit framework bitmap.
void _rotate1bit(TBitmap* Bitmap, double Angle, int32_t Background, TProgressRec& Progress);
// Nearest-neighbour rotation of a px8g or px8p bitmap (indexes stay indexes); others are left alone.
void _rotate8bit(TPxBitmap* Bitmap, double Angle, uint8_t Background);
// Paints the pixels the mask selects with Color (an 8-bit mask blends by its value).
void _ClearSelMaskEx(TPxBitmap* Bitmap, TPxMask* Mask, TColor Color);

} // namespace Pximageproc
