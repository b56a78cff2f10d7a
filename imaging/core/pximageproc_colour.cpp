// Colour spaces and colour shifts: RGB to and from HSL (fractions) and HSV (small integers), the hue,
// saturation and lightness/value shifts, per-channel brightness offsets and the extraction of single
// channels into grey pictures.
#include "imaging/core/pximageproc_colour.h"
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_routines.h"
#include "imaging/core/pximageproc_rows.h"

#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Pximageproc {

using Internal::ForEachRow24;

// ---------------------------------------------------------------------------------------------------
// Conversions

void RGB2HSL(const TRGB& c, double& H, double& S, double& L) {
    // Gives hue, saturation and lightness as fractions of 1. Example: red 0, green 128, blue 255
    // has its maximum in blue and d = 1, so H = (0 - 0.502 + 4) / 6 = 0.583, with S = 1 and L =
    // 0.5.
    const double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
    const double mx = dmax(dmax(r, g), b), mn = dmin(dmin(r, g), b);
    L = (mx + mn) / 2;
    // Greys leave here because d would be 0 below; for white, 2 - mx - mn would be 0 as well.
    if (mx == mn) {
        S = 0;
        H = 0;
        return;
    }
    const double d = mx - mn;
    S = L < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    // The exact comparison works because mx is one of the three values itself. When two channels
    // share the maximum, the first in the order red, green, blue decides.
    if (r == mx)
        H = (g - b) / d;
    else if (g == mx)
        H = (b - r) / d + 2;
    else
        H = (r - g) / d + 4;
    H /= 6;
    // Only the red sector can go below zero: red 255, green 0, blue 128 gives -0.084, which
    // becomes 0.916.
    if (H < 0) H += 1;
}

namespace {

double Clamp01(double v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// One channel of HSL2RGB: h is wrapped once into 0 .. 1 and read off the piecewise ramp. Worked in
// extended precision, so that a full lightness gives exactly 1 (L + S - L x S) and white stays white.
long double HueRamp(long double m1, long double m2, long double h) {
    // One turn is enough, since HSL2RGB passes a hue within 0 .. 1 moved by at most a third.
    if (h < 0)
        h += 1;
    else if (h > 1)
        h -= 1;
    // Four stretches of the colour circle: rising from m1 to m2 up to 1/6, level at m2 up to 1/2,
    // falling back up to 2/3, then level at m1.
    if (6 * h < 1) return m1 + (m2 - m1) * h * 6;
    if (2 * h < 1) return m2;
    if (3 * h < 2) return m1 + (m2 - m1) * (2.0L / 3 - h) * 6;
    return m1;
}

// The clamp comes before the cast, as converting a value outside the integer's range is undefined;
// blimit then brings the result to a byte.
uint8_t HslByte(long double v) {
    // The conversion truncates toward zero.
    return uint8_t(blimit(static_cast<int32_t>(std::clamp(v, -1.0L, 2.0L) * 255)));
}

// A byte scaled to 0 .. 99, Round(v / 255 x 99), and back, Round(v / 99 x 255); tables, as every pixel
// of an HSV shift goes through both.
const std::array<uint8_t, 256>& ToHsv() {
    // 256 levels fall on 100 steps, so the way there and back is not exact: 128 becomes 50, and 50
    // becomes 129. An HSV shift by zero can therefore still alter pixels.
    static const std::array<uint8_t, 256> t = [] {
        std::array<uint8_t, 256> r{};
        for (int32_t v = 0; v < 256; ++v)
            r[size_t(v)] = uint8_t(System::Round(v / 255.0 * 99));
        return r;
    }();
    return t;
}
const std::array<uint8_t, 100>& FromHsv() {
    static const std::array<uint8_t, 100> t = [] {
        std::array<uint8_t, 100> r{};
        for (int32_t v = 0; v < 100; ++v)
            r[size_t(v)] = uint8_t(blimit(int32_t(System::Round(v / 99.0 * 255))));
        return r;
    }();
    return t;
}
// The table has 100 entries and the index is not checked: v must be within 0 .. 99, which HSV2RGB
// ensures by its clamps.
uint8_t HsvByte(int32_t v) {
    return FromHsv()[size_t(v)];
}

} // namespace

void HSL2RGB(TRGB& c, double H, double S, double L) {
    // The hue is held at the ends, not wrapped: 0.9 shifted by 0.2 stops at 1, which is red again.
    H = Clamp01(H);
    S = Clamp01(S);
    L = Clamp01(L);
    // Also reached when a shift has brought the saturation down to zero or below; the hue then no
    // longer matters.
    if (S == 0) {
        // A grey: its lightness, which RGB2HSL gave as a double of level / 255.
        c.r = c.g = c.b = uint8_t(blimit(int32_t(System::Trunc(L * 255))));
        return;
    }
    const long double l = L, s = S;
    // m2 is the highest and m1 the lowest channel, with the lightness midway between them: l = 0.5
    // and s = 1 give 1 and 0. The two formulas agree at l = 0.5 and keep m2 from exceeding 1.
    const long double m2 = l <= 0.5L ? l * (1 + s) : l + s - l * s;
    const long double m1 = 2 * l - m2;
    // The three channels read the same ramp, red a third of a turn ahead of the hue and blue a
    // third behind.
    c.r = HslByte(HueRamp(m1, m2, H + 1.0L / 3));
    c.g = HslByte(HueRamp(m1, m2, H));
    c.b = HslByte(HueRamp(m1, m2, H - 1.0L / 3));
}

// Works in whole numbers: hue 0 .. 359, saturation and value 0 .. 99. Scaled channels of 99, 50
// and 0 give V = 99, S = 99 and H = 50 x 60 / 99 = 30.
void RGB2HSV(const TRGB& c, int32_t& H, int32_t& S, int32_t& V) {
    const std::array<uint8_t, 256>& to = ToHsv();
    const int32_t r = to[c.r], g = to[c.g], b = to[c.b];
    V = std::max({r, g, b});
    const int32_t d = V - std::min({r, g, b});
    // Black has V = 0 and is given saturation 0 without the division.
    S = V > 0 ? d * 99 / V : 0;
    // As V is at most 99, any difference of 1 or more yields S of at least 1. So S = 0 means d =
    // 0, and the divisions by d below are protected.
    if (S == 0) {
        H = 0;
        return;
    }
    if (r == V)
        H = (g - b) * 60 / d;
    else if (g == V)
        H = (b - r) * 60 / d + 120;
    else
        H = (r - g) * 60 / d + 240;
    if (H < 0) H += 360;
}

void HSV2RGB(TRGB& c, int32_t H, int32_t S, int32_t V) {
    // Held, not wrapped, as in HSL2RGB: hue 350 shifted by 20 ends at 359.
    H = std::clamp(H, 0, 359);
    S = std::clamp(S, 0, 99);
    V = std::clamp(V, 0, 99);
    if (S == 0) {
        c.r = c.g = c.b = HsvByte(V);
        return;
    }
    // The position within the 60-degree sector; 5940 below is 99 x 60, the scales of S and f
    // together. For H = 30 and S = V = 99, low is 0, and rising and falling are both 99 - 49 = 50.
    const int32_t f = H % 60;
    const int32_t low = V - S * V / 99;
    const int32_t rising = V - S * V * (60 - f) / 5940;
    const int32_t falling = V - S * V * f / 5940;
    // Which of V, rising, falling and low red, green and blue take in each 60-degree sector.
    static constexpr uint8_t Sectors[6][3] = {{0, 1, 3}, {2, 0, 3}, {3, 0, 1},
                                              {3, 2, 0}, {1, 3, 0}, {0, 3, 2}};
    // The order must match the numbers in Sectors. With S and V in range, each level stays within
    // 0 .. V and so is a valid index for HsvByte.
    const int32_t level[4] = {V, rising, falling, low};
    const uint8_t* k = Sectors[H / 60];
    // TRGB is filled blue first, so the sector's red, green, blue entries are taken in reverse.
    // The H = 30 example gives red 255, green 129 and blue 0.
    c = TRGB{HsvByte(level[k[2]]), HsvByte(level[k[1]]), HsvByte(level[k[0]])};
}

// ---------------------------------------------------------------------------------------------------
// Shifts

void _HSLvar(TPxBitmap* Bitmap, int32_t oHue, int32_t oSat, int32_t oLum, int32_t x1, int32_t y1, int32_t x2,
             int32_t y2, const TPxProgressEvent& OnProgress, TObject* Sender) {
    // The hue offset is in degrees, the other two in percent: 36 moves the hue by 0.1. The sums
    // may leave 0 .. 1 and are brought back by HSL2RGB.
    const double dh = oHue / 360.0, ds = oSat / 100.0, dl = oLum / 100.0;
    ForEachRow24(Bitmap, x1, y1, x2, y2, OnProgress, Sender, [&](TRGB* p, int32_t n, int32_t) {
        for (int32_t i = 0; i < n; ++i) {
            double h, s, l;
            RGB2HSL(p[i], h, s, l);
            HSL2RGB(p[i], h + dh, s + ds, l + dl);
        }
    });
}

void _HSVvar(TPxBitmap* Bitmap, int32_t oHue, int32_t oSat, int32_t oVal, int32_t x1, int32_t y1, int32_t x2,
             int32_t y2, const TPxProgressEvent& OnProgress, TObject* Sender) {
    ForEachRow24(Bitmap, x1, y1, x2, y2, OnProgress, Sender, [&](TRGB* p, int32_t n, int32_t) {
        for (int32_t i = 0; i < n; ++i) {
            int32_t h, s, v;
            RGB2HSV(p[i], h, s, v);
            // The sums saturate in HSV2RGB; wide offsets are held to a range that cannot overflow.
            HSV2RGB(p[i], h + std::clamp(oHue, -1000, 1000), s + std::clamp(oSat, -1000, 1000),
                    v + std::clamp(oVal, -1000, 1000));
        }
    });
}

void _IntensityRGBall(TPxBitmap* Bitmap, int32_t r, int32_t g, int32_t b, int32_t x1, int32_t y1, int32_t x2,
                      int32_t y2, const TPxProgressEvent& OnProgress, TObject* Sender) {
    Internal::TChannelTables t;
    // No result is lost by this limit, as an offset of 255 already drives every level to the end
    // of the range; it keeps v + r from overflowing.
    r = std::clamp(r, -256, 256), g = std::clamp(g, -256, 256), b = std::clamp(b, -256, 256);
    // Each possible level is worked out once, so the rows need only look up: with r = 40, red 230
    // becomes 255.
    for (int32_t v = 0; v < 256; ++v) {
        t.r[v] = uint8_t(blimit(v + r));
        t.g[v] = uint8_t(blimit(v + g));
        t.b[v] = uint8_t(blimit(v + b));
    }
    Internal::MapRows24(Bitmap, t, x1, y1, x2, y2, OnProgress, Sender);
}

// ---------------------------------------------------------------------------------------------------
// Channel extraction

namespace {

// Runs Body(Source row, Dest rows ...) over every row of a px24RGB source into destinations allocated
// as px24RGB of its size; progress after row y is Trunc(y x 100 / height).
template <size_t N, typename TBody>
bool ExtractRows(TPxBitmap* Bitmap, const std::array<TPxBitmap*, N>& Dest, const TPxProgressEvent& OnProgress,
                 TObject* Sender, TBody&& Body) {
    // Returns false before any destination is touched. Null destinations are accepted and skipped.
    if (Bitmap == nullptr || Bitmap->GetPixelFormat() != px24RGB) return false;
    // Allocating a destination that is also the source would discard the pixels still to be read.
    if (std::find(Dest.begin(), Dest.end(), Bitmap) != Dest.end()) return false;
    const int32_t w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    for (TPxBitmap* d : Dest)
        if (d != nullptr) d->Allocate(w, h, px24RGB);
    std::vector<TRGB> src(size_t(std::max(w, 0)));
    for (int32_t y = 0; y < h; ++y) {
        // The row is copied out so that a source kept in a file stays valid beside the destinations.
        std::copy_n(static_cast<const TRGB*>(Bitmap->GetScanLine(y)), w, src.data());
        for (size_t k = 0; k < N; ++k)
            if (Dest[k] != nullptr) Body(k, src.data(), static_cast<TRGB*>(Dest[k]->GetScanLine(y)), w);
        // Reported with the index of the row just done, so the value never reaches 100: four rows
        // report 0, 25, 50 and 75.
        if (OnProgress) OnProgress(Sender, int32_t(System::Trunc(y * (100.0 / h))));
    }
    return true;
}

void Grey(TRGB* d, int32_t x, uint8_t v) {
    d[x] = TRGB{v, v, v};
}

// Stretches a component to 0 .. 255 by truncation: saturation 99 gives 255, hue 180 gives 127. A
// Ch other than 1 or 2 gives the hue.
uint8_t HsvChannel(const TRGB& c, size_t Ch) {
    int32_t h, s, v;
    RGB2HSV(c, h, s, v);
    if (Ch == 1) return uint8_t(std::trunc(s / 99.0L * 255));
    if (Ch == 2) return uint8_t(std::trunc(v / 99.0L * 255));
    return uint8_t(std::trunc(h / 359.0L * 255));
}

} // namespace

std::unique_ptr<TPxBitmap> _GetRGBChannel(TPxBitmap* Bitmap, int32_t Ch, const TPxProgressEvent& OnProgress,
                                          TObject* Sender) {
    auto r = std::make_unique<TPxBitmap>();
    // The number is a byte offset into TRGB, which starts with blue: 0 is blue, 1 green and 2 red.
    // Numbers outside that range are held to the nearest end.
    const size_t byte = size_t(std::clamp(Ch, 0, 2));
    const bool done = ExtractRows<1>(Bitmap, {r.get()}, OnProgress, Sender,
                                     [byte](size_t, const TRGB* s, TRGB* d, int32_t w) {
                                         for (int32_t x = 0; x < w; ++x)
                                             Grey(d, x, reinterpret_cast<const uint8_t*>(&s[x])[byte]);
                                     });
    // A refused source gives null, and the empty picture is released here.
    return done ? std::move(r) : nullptr;
}

std::unique_ptr<TPxBitmap> _GetHSVChannel(TPxBitmap* Bitmap, int32_t Ch, const TPxProgressEvent& OnProgress,
                                          TObject* Sender) {
    auto r = std::make_unique<TPxBitmap>();
    const size_t ch = Ch == 1 || Ch == 2 ? size_t(Ch) : 0;
    const bool done = ExtractRows<1>(Bitmap, {r.get()}, OnProgress, Sender,
                                     [ch](size_t, const TRGB* s, TRGB* d, int32_t w) {
                                         for (int32_t x = 0; x < w; ++x)
                                             Grey(d, x, HsvChannel(s[x], ch));
                                     });
    return done ? std::move(r) : nullptr;
}

// Any of R, G and B may be null when that channel is not wanted. Here the order is red, green,
// blue, unlike the numbering of _GetRGBChannel.
void _GetRGBChannelAll(TPxBitmap* Bitmap, TPxBitmap* R, TPxBitmap* G, TPxBitmap* B,
                       const TPxProgressEvent& OnProgress, TObject* Sender) {
    ExtractRows<3>(Bitmap, {R, G, B}, OnProgress, Sender, [](size_t k, const TRGB* s, TRGB* d, int32_t w) {
        for (int32_t x = 0; x < w; ++x)
            Grey(d, x, k == 0 ? s[x].r : (k == 1 ? s[x].g : s[x].b));
    });
}

void _GetHSVChannelAll(TPxBitmap* Bitmap, TPxBitmap* H, TPxBitmap* S, TPxBitmap* V,
                       const TPxProgressEvent& OnProgress, TObject* Sender) {
    // The position in this list is passed to HsvChannel as its channel number, so H, S, V must
    // stay in that order.
    ExtractRows<3>(Bitmap, {H, S, V}, OnProgress, Sender, [](size_t k, const TRGB* s, TRGB* d, int32_t w) {
        for (int32_t x = 0; x < w; ++x)
            Grey(d, x, HsvChannel(s[x], k));
    });
}

} // namespace Pximageproc

// ---------------------------------------------------------------------------------------------------
// The component's colour operations

namespace {

// Word carries its own trailing space, giving captions such as "HSLvar 10,-5,0".
AnsiString Caption3(const char* Word, int32_t a, int32_t b, int32_t c) {
    return AnsiString(Word) + Sysutils::IntToStr(a) + "," + Sysutils::IntToStr(b) + "," +
           Sysutils::IntToStr(c);
}

} // namespace

void TPxImageProc::HSLvar(int32_t oHue, int32_t oSat, int32_t oLum) {
    RunOperation(Caption3("HSLvar ", oHue, oSat, oLum), TPxOperationChecks{px24RGB, false},
                 [&](TPxBitmap* B, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                     Pximageproc::_HSLvar(B, oHue, oSat, oLum, x1, y1, x2, y2, FOnProgress, this);
                 });
}

void TPxImageProc::HSVvar(int32_t oHue, int32_t oSat, int32_t oVal) {
    RunOperation(Caption3("HSVvar ", oHue, oSat, oVal), TPxOperationChecks{px24RGB, false},
                 [&](TPxBitmap* B, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                     Pximageproc::_HSVvar(B, oHue, oSat, oVal, x1, y1, x2, y2, FOnProgress, this);
                 });
}

void TPxImageProc::IntensityRGBall(int32_t r, int32_t g, int32_t b) {
    RunOperation(Caption3("IntensityRGBall ", r, g, b), TPxOperationChecks{px24RGB, false},
                 [&](TPxBitmap* B, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                     Pximageproc::_IntensityRGBall(B, r, g, b, x1, y1, x2, y2, FOnProgress, this);
                 });
}

std::unique_ptr<TPxBitmap> TPxImageProc::GetRGBChannel(int32_t Ch) {
    ReWrap();
    // FWorking needs no check here: ExtractRows turns away null and anything but px24RGB, and the
    // caller then receives null.
    return Pximageproc::_GetRGBChannel(FWorking, Ch, FOnProgress, this);
}

std::unique_ptr<TPxBitmap> TPxImageProc::GetHSVChannel(int32_t Ch) {
    ReWrap();
    return Pximageproc::_GetHSVChannel(FWorking, Ch, FOnProgress, this);
}

// With no result to test, a working picture that is missing or not px24RGB shows only in the
// destinations staying as they were.
void TPxImageProc::GetRGBChannelAll(TPxBitmap* bmpR, TPxBitmap* bmpG, TPxBitmap* bmpB) {
    ReWrap();
    Pximageproc::_GetRGBChannelAll(FWorking, bmpR, bmpG, bmpB, FOnProgress, this);
}

void TPxImageProc::GetHSVChannelAll(TPxBitmap* bmpH, TPxBitmap* bmpS, TPxBitmap* bmpV) {
    ReWrap();
    Pximageproc::_GetHSVChannelAll(FWorking, bmpH, bmpS, bmpV, FOnProgress, this);
}
