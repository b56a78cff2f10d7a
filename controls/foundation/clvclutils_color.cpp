// Colour components and shades, hue / lightness / saturation, and alpha blending of rectangles.
#include "controls/foundation/clvclutils.h"

#include "controls/foundation/cltools.h"
#include "controls/foundation/clvclutils_internal.h"
#include "platform/gui/libraries.h"

namespace Clvclutils {

using Internal::Resolve;

namespace {

// Splits colours into red, green and blue, computes in plain ints and packs the results again, and
// blends rectangles of pixels. Colours passed in go through Resolve before their components are
// read. RGBtoHLS and HLStoRGB share one packed layout with hue in the low byte, then lightness,
// then saturation. AlphaCopyRect mixes two off-screen copies and writes the result back in one
// blit, while AlphaFillRect works on the canvas pixel by pixel.
constexpr int HLSMax = 252; // divisible by 6: one sixth of the hue circle is 42
constexpr int RGBMax = 255;
constexpr int UndefinedHue = HLSMax * 2 / 3;

int Clamp(int V) {
    return V < 0 ? 0 : V > 255 ? 255 : V;
}

// Clamping comes before the shifts: a component of 300 or -5 would otherwise spill into the bits
// of its neighbours.
TColor PackRGB(int R, int G, int B) {
    return TColor(uint32_t(Clamp(R)) | (uint32_t(Clamp(G)) << 8) | (uint32_t(Clamp(B)) << 16));
}

// Hue may be off the circle by at most one turn. The result climbs from M1 to M2 over the first
// sixth, holds M2 up to one half, falls back by two thirds and then stays at M1. Adding half the
// divisor rounds: M1 0, M2 252, Hue 10 gives (2520 + 21) / 42 = 60.
int HueToComponent(int M1, int M2, int Hue) {
    if (Hue < 0) Hue += HLSMax;
    if (Hue > HLSMax) Hue -= HLSMax;
    if (Hue < HLSMax / 6) return M1 + ((M2 - M1) * Hue + HLSMax / 12) / (HLSMax / 6);
    if (Hue < HLSMax / 2) return M2;
    if (Hue < HLSMax * 2 / 3) return M1 + ((M2 - M1) * (HLSMax * 2 / 3 - Hue) + HLSMax / 12) / (HLSMax / 6);
    return M1;
}

// A DIB section of W x H 32-bit pixels, top row first, selected into a memory DC.
class TPixelBuffer {
public:
    TPixelBuffer(HDC Compatible, int W, int H) {
        BITMAPINFO bi;
        bi.bmiHeader.biWidth = W;
        bi.bmiHeader.biHeight = -H;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        FBitmap = Windows::CreateDIBSection(Compatible, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        FPixels = static_cast<uint8_t*>(bits);
        FDC = Windows::CreateCompatibleDC(Compatible);
        FOld = Windows::SelectObject(FDC, FBitmap);
    }
    ~TPixelBuffer() {
        // The bitmap must leave the DC first, since GDI does not delete a bitmap that is still
        // selected.
        Windows::SelectObject(FDC, FOld);
        Windows::DeleteObject(FBitmap);
        Windows::DeleteDC(FDC);
    }
    TPixelBuffer(const TPixelBuffer&) = delete;
    TPixelBuffer& operator=(const TPixelBuffer&) = delete;
    bool Valid() const { return FPixels != nullptr; }
    HDC DC() const { return FDC; }
    // Blue, green, red, alpha per pixel.
    uint8_t* Pixels() const { return FPixels; }

private:
    HBITMAP FBitmap = nullptr;
    uint8_t* FPixels = nullptr;
    HDC FDC = nullptr;
    HGDIOBJ FOld = nullptr;
};

} // namespace

uint8_t GetRValue(TColor Color) {
    return uint8_t(Resolve(Color));
}
uint8_t GetGValue(TColor Color) {
    return uint8_t(Resolve(Color) >> 8);
}
uint8_t GetBValue(TColor Color) {
    return uint8_t(Resolve(Color) >> 16);
}

TColor RGB(uint8_t R, uint8_t G, uint8_t B) {
    return TColor(uint32_t(R) | (uint32_t(G) << 8) | (uint32_t(B) << 16));
}

// Percent is the share of the distance to 255 that is added: 100 at 20 percent gives 100 + 31 =
// 131, and 100 percent gives white.
TColor ColorLighter(TColor Color, uint8_t Percent) {
    auto lighter = [Percent](int C) { return C + Windows::MulDiv(255 - C, Percent, 100); };
    return PackRGB(lighter(GetRValue(Color)), lighter(GetGValue(Color)), lighter(GetBValue(Color)));
}

// Percent is the share that is kept, not removed: 200 at 30 percent gives 60, 100 leaves the
// colour as it is and 0 gives black.
TColor ColorDarker(TColor Color, uint8_t Percent) {
    auto darker = [Percent](int C) { return Windows::MulDiv(C, Percent, 100); };
    return PackRGB(darker(GetRValue(Color)), darker(GetGValue(Color)), darker(GetBValue(Color)));
}

TColor IncColor(TColor Color, int DR, int DG, int DB) {
    return PackRGB(GetRValue(Color) + DR, GetGValue(Color) + DG, GetBValue(Color) + DB);
}

TColor InvertColor(TColor Color) {
    return PackRGB(255 - GetRValue(Color), 255 - GetGValue(Color), 255 - GetBValue(Color));
}

// Pure red gives sum 255, delta 255, l 126, s 252 and h 0, packed as 0xFC7E00. Greys keep
// UndefinedHue with saturation 0, and HLStoRGB then ignores the hue.
int32_t RGBtoHLS(TColor Color) {
    const int r = GetRValue(Color), g = GetGValue(Color), b = GetBValue(Color);
    const int maxC = Cltools::Max(Cltools::Max(r, g), b), minC = Cltools::Min(Cltools::Min(r, g), b);
    const int sum = maxC + minC, delta = maxC - minC;
    const int l = (sum * HLSMax + RGBMax) / (2 * RGBMax);
    int h = UndefinedHue, s = 0;
    if (delta != 0) {
        // A nonzero delta keeps sum above 0 and below 510, so neither divisor can be zero.
        if (l <= HLSMax / 2)
            s = (delta * HLSMax + sum / 2) / sum;
        else
            s = (delta * HLSMax + (2 * RGBMax - sum) / 2) / (2 * RGBMax - sum);
        // Distance of each component from the maximum, scaled to 0..42; the largest component gets
        // 0 and the smallest 42.
        const int rd = ((maxC - r) * (HLSMax / 6) + delta / 2) / delta;
        const int gd = ((maxC - g) * (HLSMax / 6) + delta / 2) / delta;
        const int bd = ((maxC - b) * (HLSMax / 6) + delta / 2) / delta;
        if (r == maxC)
            h = bd - gd;
        else if (g == maxC)
            h = HLSMax / 3 + rd - bd;
        else
            h = HLSMax * 2 / 3 + gd - rd;
        // Magenta has bd 0 and gd 42, so h is -42 and wraps to 210.
        if (h < 0) h += HLSMax;
        if (h > HLSMax) h -= HLSMax;
    }
    return h + l * 256 + s * 65536;
}

TColor HLStoRGB(int32_t HLS) {
    const int h = HLS & 0xFF, l = (HLS >> 8) & 0xFF, s = (HLS >> 16) & 0xFF;
    if (s == 0) {
        int grey = l * RGBMax / HLSMax;
        return PackRGB(grey, grey, grey);
    }
    // m2 is the highest component on the 0..252 scale and m1 the lowest, placed evenly around l;
    // for pure red m2 is 252 and m1 is 0.
    const int m2 =
        l <= HLSMax / 2 ? (l * (HLSMax + s) + HLSMax / 2) / HLSMax : l + s - (l * s + HLSMax / 2) / HLSMax;
    const int m1 = 2 * l - m2;
    auto component = [&](int Hue) { return (HueToComponent(m1, m2, Hue) * RGBMax + HLSMax / 2) / HLSMax; };
    return PackRGB(component(h + HLSMax / 3), component(h), component(h - HLSMax / 3));
}

bool AlphaBlend(HDC DestDC, int X, int Y, int Width, int Height, HDC SrcDC, int SrcX, int SrcY, int SrcWidth,
                int SrcHeight, uint8_t SourceConstantAlpha, uint8_t AlphaFormat) {
    if (!Cltools::IsWin98Up && !Cltools::IsWin2000Up) return false;
    HMODULE lib = Windows::LoadLibrary("msimg32.dll");
    if (lib == nullptr) return false;
    using TAlphaBlend = BOOL (*)(HDC, int, int, int, int, HDC, int, int, int, int, BLENDFUNCTION);
    auto blend = reinterpret_cast<TAlphaBlend>(Windows::GetProcAddress(lib, "AlphaBlend"));
    BLENDFUNCTION bf;
    bf.BlendOp = 0; // source over
    bf.BlendFlags = 0;
    bf.SourceConstantAlpha = SourceConstantAlpha;
    bf.AlphaFormat = AlphaFormat;
    bool ok =
        blend != nullptr && blend(DestDC, X, Y, Width, Height, SrcDC, SrcX, SrcY, SrcWidth, SrcHeight, bf);
    // blend points into the DLL, so the call has to come before this release.
    Windows::FreeLibrary(lib);
    return ok;
}

void AlphaCopyRect(TCanvas* Dest, const TRect& DestRect, TCanvas* Source, const TRect& SourceRect,
                   uint8_t Alpha, bool ConstantAlpha) {
    const int w = DestRect.Width(), h = DestRect.Height();
    if (w <= 0 || h <= 0) return;
    HDC dest = Dest->GetHandle(), source = Source->GetHandle();
    TPixelBuffer a(dest, w, h), b(dest, w, h);
    if (!a.Valid() || !b.Valid()) return;
    if (SourceRect.Width() == w && SourceRect.Height() == h)
        Windows::BitBlt(a.DC(), 0, 0, w, h, source, SourceRect.Left, SourceRect.Top, SRCCOPY);
    else
        Windows::StretchBlt(a.DC(), 0, 0, w, h, source, SourceRect.Left, SourceRect.Top, SourceRect.Width(),
                            SourceRect.Height(), SRCCOPY);
    Windows::BitBlt(b.DC(), 0, 0, w, h, dest, DestRect.Left, DestRect.Top, SRCCOPY);
    uint8_t* s = a.Pixels();
    const uint8_t* d = b.Pixels();
    for (size_t i = 0, n = size_t(w) * size_t(h); i < n; ++i, s += 4, d += 4) {
        // Without ConstantAlpha the weight is the source pixel's own fourth byte and Alpha is
        // ignored. Source components are multiplied here, so they are taken as not premultiplied.
        const int alpha = ConstantAlpha ? Alpha : s[3];
        // The weights add up to 256: 200 over 100 at alpha 128 gives (25600 + 12800) >> 8 = 150.
        // Alpha 0 keeps the destination exactly, but 255 still lets 1/256 of it through.
        for (int k = 0; k < 3; ++k)
            s[k] = uint8_t((s[k] * alpha + d[k] * (256 - alpha)) >> 8);
        s[3] = 0;
    }
    Windows::BitBlt(dest, DestRect.Left, DestRect.Top, w, h, a.DC(), 0, 0, SRCCOPY);
}

void AlphaFillRect(TCanvas* Canvas, const TRect& R, TColor Color, uint8_t Alpha) {
    const COLORREF c = Resolve(Color);
    const int a = Alpha;
    for (int y = R.Top; y < R.Bottom; ++y)
        for (int x = R.Left; x < R.Right; ++x) {
            TColor p = Canvas->GetPixel(x, y);
            // Pixels outside the surface or its clipping have no colour to blend with.
            if (COLORREF(p) == CLR_INVALID) continue;
            auto mix = [&](int Shift) {
                return ((256 - a) * int((uint32_t(p) >> Shift) & 0xFF) + a * int((c >> Shift) & 0xFF)) >> 8;
            };
            Canvas->SetPixel(x, y, PackRGB(mix(0), mix(8), mix(16)));
        }
}

} // namespace Clvclutils
