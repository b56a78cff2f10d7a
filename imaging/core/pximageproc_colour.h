// Kelvor image library, image processing unit: colour spaces, colour shifts, channel extraction, tone
// operations and bump mapping (the workers of the processing component's colour and tone operations).
//
// Workers take the bitmap, their values, the half-open rectangle x1 .. x2 - 1, y1 .. y2 - 1 (x2 and y2
// are clipped to the bitmap), the progress handler and the sender it reports with. They change px24RGB
// bitmaps only (those that say so also 1-bit ones) and leave every other format as it is. Row-wise
// workers report Pximageproc::RowProgress after each row.
#pragma once

#include "imaging/core/pxdefs.h"

#include <cstdint>
#include <memory>

class TBitmap;
class TPxBitmap;

// The colour channels an operation may be limited to (bits 0, 1, 2).
enum TPxChannel : uint8_t { pxcRed, pxcGreen, pxcBlue };
using TPxChannels = Set<TPxChannel>;

namespace Pximageproc {

// ---- Colour spaces ----

// HSL as fractions 0 .. 1 (hue a fraction of the full turn).
void RGB2HSL(const TRGB& c, double& H, double& S, double& L);
// H, S and L are clamped into 0 .. 1 (the hue does not wrap); each channel is Trunc(value x 255).
void HSL2RGB(TRGB& c, double H, double S, double L);
// HSV in small integers: hue 0 .. 359 degrees, saturation and value 0 .. 99.
void RGB2HSV(const TRGB& c, int32_t& H, int32_t& S, int32_t& V);
// H is clamped into 0 .. 359, S and V into 0 .. 99.
void HSV2RGB(TRGB& c, int32_t H, int32_t S, int32_t V);

// ---- Colour shifts ----

// Each pixel through RGB2HSL, then HSL2RGB with H + oHue / 360, S + oSat / 100, L + oLum / 100 (the
// shifted values saturate at the ends).
void _HSLvar(TPxBitmap* Bitmap, int32_t oHue, int32_t oSat, int32_t oLum, int32_t x1, int32_t y1, int32_t x2,
             int32_t y2, const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);
// The same through RGB2HSV and HSV2RGB with H + oHue, S + oSat, V + oVal.
void _HSVvar(TPxBitmap* Bitmap, int32_t oHue, int32_t oSat, int32_t oVal, int32_t x1, int32_t y1, int32_t x2,
             int32_t y2, const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);
// Adds r, g and b to red, green and blue, clamped to 0 .. 255.
void _IntensityRGBall(TPxBitmap* Bitmap, int32_t r, int32_t g, int32_t b, int32_t x1, int32_t y1, int32_t x2,
                      int32_t y2, const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);

// ---- Channel extraction ----
//
// Each result is a px24RGB picture of the source's size whose three channels carry the extracted
// value. Progress after row y (from 0): Trunc(y x 100 / height). Nothing (null) when the source is not
// px24RGB.

// The byte at position Ch of each pixel in memory order: 0 blue, 1 green, 2 red (above 2: red, below
// 0: blue).
std::unique_ptr<TPxBitmap> _GetRGBChannel(TPxBitmap* Bitmap, int32_t Ch,
                                          const TPxProgressEvent& OnProgress = nullptr,
                                          TObject* Sender = nullptr);
// Ch 0 hue Trunc(H / 359 x 255), 1 saturation and 2 value Trunc(S or V / 99 x 255); any other Ch: hue.
std::unique_ptr<TPxBitmap> _GetHSVChannel(TPxBitmap* Bitmap, int32_t Ch,
                                          const TPxProgressEvent& OnProgress = nullptr,
                                          TObject* Sender = nullptr);
// Allocates R, G and B at the source's size as px24RGB and fills them with red, green and blue.
void _GetRGBChannelAll(TPxBitmap* Bitmap, TPxBitmap* R, TPxBitmap* G, TPxBitmap* B,
                       const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);
// The same with hue, saturation and value scaled to 0 .. 255 as _GetHSVChannel does.
void _GetHSVChannelAll(TPxBitmap* Bitmap, TPxBitmap* H, TPxBitmap* S, TPxBitmap* V,
                       const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);

// ---- Tone ----

// Each channel c with mean m becomes blimit(m + (c - m) x f / 65536) (truncated toward zero), with
// f = Trunc((vv / 10 + 1) x 65536) for vv >= 0 and Trunc((1 - sqrt(-vv) / 10) x 65536) below: vv 0 keeps
// the image, -100 paints it in the mean colour, below -100 levels mirror around the mean.
void _ContrastRGB(TPxBitmap* Bitmap, int32_t vv, int32_t meanR, int32_t meanG, int32_t meanB, int32_t x1,
                  int32_t y1, int32_t x2, int32_t y2, const TPxProgressEvent& OnProgress = nullptr,
                  TObject* Sender = nullptr);
// Every pixel gets its grey level (_RGBToGray) in all three channels; the bitmap stays px24RGB.
void _ConvertToGray(TPxBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                    const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);
// Channel by channel (red, green, blue): a value <= DownLimit's becomes DownVal's; then a value (as it
// now stands) above UpLimit's becomes UpVal's. Limits (0, 0, 0) and (255, 255, 255) change nothing.
void _Threshold(TPxBitmap* Bitmap, const TRGB& DownLimit, const TRGB& UpLimit, const TRGB& DownVal,
                const TRGB& UpVal, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);
// A pixel whose three channels all lie within BeginColor .. EndColor (inclusive) becomes CastColor.
void _CastColorRange(TPxBitmap* Bitmap, const TRGB& BeginColor, const TRGB& EndColor, const TRGB& CastColor,
                     int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                     const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);
// 24-bit: every channel c becomes 255 - c; 1-bit: every pixel bit of the rectangle is toggled.
void _Negative(TPxBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
               const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);
// Inverts Len bytes (bitwise not).
void _NegativeBuffer(void* Buf, int32_t Len);
// Inverts every bit of every row of a 1-bit picture (other formats stay): what a set bit means flips.
void _Negative1Bit(TBitmap* Bitmap);
void _Negative1BitEx(TPxBitmap* Bitmap);
// An equalization of the grey-level histogram of the whole bitmap that resolves ties by the local 3 x 3
// mean; only the rectangle changes.
void _HistAutoEqualize(TPxBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                       const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);
// A level stretch per channel: LowLimit to 0 first, then HighLimit (each channel at least 1) to 255.
// Nothing when LowLimit equals the raised HighLimit.
void _HistEqualize(TPxBitmap* Bitmap, const TRGB& LowLimit, const TRGB& HighLimit, int32_t x1, int32_t y1,
                   int32_t x2, int32_t y2, const TPxProgressEvent& OnProgress = nullptr,
                   TObject* Sender = nullptr);
// The whole bitmap through t[i] = Round((i / 255) ^ (1 / Gamma) x 255) in the channels of Channels.
// Progress after row y (from 0): Trunc(y x 100 / height).
void _PxGammaCorrect(TPxBitmap* Bitmap, TPxChannels Channels, const TPxProgressEvent& OnProgress,
                     TObject* Sender, double Gamma);
// Source stretched (nearest pixel) to the clipped rectangle's size is blended in: each channel becomes
// Round(c x pct / 100 + s x (100 - pct) / 100), pct the share of the image that stays.
void _Merge(TPxBitmap* Bitmap, TPxBitmap* Source, int32_t pct, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
            const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);
// 24-bit: every pixel becomes Color; 1-bit: every bit is set when Color's red is not 0, else cleared.
void _Fill(TPxBitmap* Bitmap, const TRGB& Color, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
           const TPxProgressEvent& OnProgress = nullptr, TObject* Sender = nullptr);

// ---- Bump mapping ----

// Lights the rectangle as a relief of its grey levels under a round lamp at (LightX, LightY) with radii
// LightWidth and LightHeight in LightColor; Mix is the percentage of the image's own colours kept.
// Nothing unless the bitmap is px24RGB and both radii are not 0. Stops when Progress's abort flag is set.
void _BumpMapping(TPxBitmap* Bitmap, int32_t LightX, int32_t LightY, int32_t LightWidth, int32_t LightHeight,
                  int32_t Mix, const TRGB& LightColor, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                  TProgressRec& Progress);

} // namespace Pximageproc
