// Private parts of the image processing unit: the maths the lens projection and the image comparison
// use, the resamplers' contributor lists and kernels, which tests check directly, and the packed pixels
// the quarter turns and the rotations work on. Not for use outside imaging/core.
#pragma once

#include "imaging/core/pxdefs.h"
#include "platform/gui/wintypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class TPxBaseBitmap;
class TPxBitmap;
class TPxMask;

namespace Pximageproc::Internal {

// The angle of the point (X, Y).
long double ArcTan2(long double X, long double Y);
// Through the two-argument arc tangent, as the processor computes them.
long double ArcCos(long double X);
long double ArcSin(long double X);
long double Tan(long double X);
// log2(X) x log10(2).
long double Log10(long double X);

// The work of the resamplers on this thread, in steps of a sample or a weight: each adds what it does,
// so that the tests can bound the work of a shape without timing it.
inline thread_local int64_t ResampleWork = 0;

// One source pixel of an output pixel and its weight (x 256).
struct TContributor {
    int32_t Pixel;
    int32_t Weight;
    bool operator==(const TContributor&) const = default;
};
// The contributor lists of one pass of the filtered resampler, one per output index; only non-zero
// weights are kept, and source indices are already inside 0 .. source size - 1.
struct TContributors {
    std::vector<int32_t> Start; // output index i uses Pairs[Start[i] .. Start[i + 1] - 1]
    std::vector<TContributor> Pairs;
    int32_t Count(int32_t I) const { return Start[size_t(I) + 1] - Start[size_t(I)]; }
    const TContributor* List(int32_t I) const { return Pairs.data() + Start[size_t(I)]; }
    std::vector<TContributor> ListOf(int32_t I) const { return {List(I), List(I) + Count(I)}; }
};
// The kernel of a filter (rfTriangle .. rfLinear; others give 0) and its support radius.
long double FilterKernel(TResampleFilter Filter, long double X);
long double FilterSupport(TResampleFilter Filter);
// The lists for scaling SrcN pixels to DstN with the filter (both above 0): those of the outputs
// First .. First + Count - 1 (all outputs when Count is negative), the list of output First at index 0.
TContributors FilterContributors(int32_t SrcN, int32_t DstN, TResampleFilter Filter, int32_t First = 0,
                                 int32_t Count = -1);
// The window a resampler fills in a destination of DstW x DstH: Window itself, or the whole picture
// (DstW x DstH at 0, 0) when Window is empty; nothing when the destination does not lie inside it.
inline std::optional<TPxResampleWindow> ResolveWindow(const TPxResampleWindow& Window, int32_t DstW,
                                                      int32_t DstH) {
    if (Window.Width <= 0 || Window.Height <= 0) return TPxResampleWindow{DstW, DstH, 0, 0};
    if (Window.X < 0 || Window.Y < 0 || int64_t(Window.X) + DstW > Window.Width ||
        int64_t(Window.Y) + DstH > Window.Height)
        return std::nullopt;
    return Window;
}
// The fast linear resampler (24-bit) into a window of the resampled picture.
void ResampleLinearWindow(TPxBaseBitmap* Source, TPxBaseBitmap* Dest, const TPxResampleWindow& Window);
// The same from a 1-bit picture into a 24-bit grey destination, interpolating in both directions.
void ResampleLinear1BitWindow(TPxBitmap* Source, TPxBitmap* Dest, const TPxResampleWindow& Window);
// The same from an 8-bit alpha channel (px8g) into an 8-bit mask, averaging where it shrinks.
void ResampleLinearAlphaWindow(TPxBitmap* Source, TPxMask* Dest, const TPxResampleWindow& Window);

// Decodes a YUV frame of a FOURCC into a px24RGB bitmap of the frame's size, the first row on top for a
// positive header height H (Y41P and cyuv: for a negative one); false when no frame copy reads the
// code.
bool CopyYUVFrame(uint32_t Code, const void* Data, TPxBaseBitmap* Bitmap, int32_t H);

// ---- Pictures as packed pixels (the quarter turns and the rotations work on them) ----

// Width x Height pixels of Bytes each (1 or 3), row after row without padding, the top row first.
struct TPackedPixels {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Bytes = 0;
    std::vector<uint8_t> Data;
    uint8_t* Row(int32_t Y) { return Data.data() + size_t(Y) * size_t(Width) * size_t(Bytes); }
    const uint8_t* Row(int32_t Y) const { return Data.data() + size_t(Y) * size_t(Width) * size_t(Bytes); }
};
// The pixels of an 8-bit (Bytes 1) or 24-bit (Bytes 3) picture.
TPackedPixels ReadPacked(TPxBitmap* Bitmap, int32_t Bytes);
// Writes the pixels into a bitmap that already has their size.
void WritePacked(const TPackedPixels& Pixels, TPxBitmap* Bitmap);
// A quarter turn: clockwise, the top row becomes the right column; otherwise the left column.
TPackedPixels TurnPacked(const TPackedPixels& Pixels, bool Clockwise);
// The value TPxBitmap::Fill takes for Color in the bitmap's format: the colour itself for px24RGB, its
// grey for px8g and px16g, set bits for light greys in px1g, the closest palette entry for px8p.
int32_t FillValueOf(TPxBitmap* Bitmap, TColor Color);

} // namespace Pximageproc::Internal
