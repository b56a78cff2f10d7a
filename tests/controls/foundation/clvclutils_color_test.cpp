// Colour components and shades, the hue / lightness / saturation scale of 0..252, and alpha blending
// of known pixels.
#include "controls/foundation/cltools.h"
#include "controls/foundation/clvclutils.h"
#include "tests/controls/foundation/cldraw_fixtures.h"

#include <algorithm>
#include <cstdlib>

namespace clvclutils_color_test {

using namespace ClDraw;
using namespace Clvclutils;

namespace {

TColor Rgb(int R, int G, int B) {
    return Clvclutils::RGB(uint8_t(R), uint8_t(G), uint8_t(B));
}

int32_t Hls(int H, int L, int S) {
    return H + L * 256 + S * 65536;
}

} // namespace

TEST(ClHls, KnownColours) {
    // Each colour, its hue, lightness and saturation, and the colour they give back.
    struct {
        TColor Color;
        int H, L, S;
        TColor Back;
    } cases[] = {
        {clWhite, 168, 252, 0, clWhite},
        {clBlack, 168, 0, 0, clBlack},
        {Rgb(255, 0, 0), 0, 126, 252, Rgb(255, 0, 0)},
        {Rgb(0, 255, 0), 84, 126, 252, Rgb(0, 255, 0)},
        {Rgb(0, 0, 255), 168, 126, 252, Rgb(0, 0, 255)},
        {Rgb(0, 255, 255), 126, 126, 252, Rgb(0, 255, 255)},
        {Rgb(255, 0, 255), 210, 126, 252, Rgb(255, 0, 255)},
        {Rgb(255, 255, 0), 42, 126, 252, Rgb(255, 255, 0)},
        {Rgb(255, 255, 200), 42, 225, 252, Rgb(255, 255, 200)},
        // A grey: the undefined hue; back as L * 255 div 252.
        {Rgb(128, 128, 128), 168, 126, 0, Rgb(127, 127, 127)},
        // L = 75855 div 510 = 148, S = 25305 div 210 = 120; blue leads: H = 168 + 21 - 42. Back:
        // M2 = 268 - 17886 div 252 = 198, M1 = 98; red at hue 231 takes M1, green at 147 takes
        // M1 + 2121 div 42 = 148, blue at 63 takes M2; each scaled by (x * 255 + 126) div 252.
        {Rgb(100, 150, 200), 147, 148, 120, Rgb(99, 150, 200)},
        // Red leads with blue above green: H = 26 - 42 = -16, taken round to 236. Back: blue at hue
        // 152 takes (252 * 16 + 21) div 42 = 96, scaled to 97.
        {Rgb(255, 0, 100), 236, 126, 252, Rgb(255, 0, 97)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RGBtoHLS(c.Color), Hls(c.H, c.L, c.S)) << std::hex << c.Color;
        EXPECT_EQ(HLStoRGB(Hls(c.H, c.L, c.S)), c.Back) << std::hex << c.Color;
    }
    // Lightness 0 is black and 252 without saturation white, whatever the other bytes say.
    EXPECT_EQ(HLStoRGB(Hls(99, 0, 200)), clBlack);
    EXPECT_EQ(HLStoRGB(Hls(10, 252, 0)), clWhite);
    // System colours are resolved first.
    EXPECT_EQ(RGBtoHLS(clBtnFace), RGBtoHLS(TColor(Windows::GetSysColor(COLOR_BTNFACE))));
}

TEST(ClHls, RoundTripStaysWithinFour) {
    int worst = 0;
    for (int r = 0; r <= 255; r += 15)
        for (int g = 0; g <= 255; g += 15)
            for (int b = 0; b <= 255; b += 15) {
                TColor back = HLStoRGB(RGBtoHLS(Rgb(uint8_t(r), uint8_t(g), uint8_t(b))));
                worst = std::max({worst, std::abs(GetRValue(back) - r), std::abs(GetGValue(back) - g),
                                  std::abs(GetBValue(back) - b)});
            }
    EXPECT_LE(worst, 4);
    EXPECT_EQ(HLStoRGB(RGBtoHLS(Rgb(255, 255, 200))), Rgb(255, 255, 200));
}

TEST(ClShades, LighterDarkerIncInvert) {
    const TColor c = Rgb(10, 100, 200);
    EXPECT_EQ(ColorDarker(c, 100), c);
    EXPECT_EQ(ColorDarker(c, 50), Rgb(5, 50, 100));
    EXPECT_EQ(ColorDarker(c, 0), clBlack);
    EXPECT_EQ(ColorLighter(c, 100), clWhite);
    EXPECT_EQ(ColorLighter(c, 0), c);
    EXPECT_EQ(ColorLighter(clBlack, 50), Rgb(128, 128, 128)); // 127.5 rounds away from zero
    // Percentages above 100 stay within a byte instead of wrapping round.
    EXPECT_EQ(ColorLighter(c, 200), clWhite);
    EXPECT_EQ(ColorDarker(c, 200), Rgb(20, 200, 255));
    EXPECT_EQ(IncColor(c, -20, 100, 100), Rgb(0, 200, 255));
    EXPECT_EQ(InvertColor(c), Rgb(245, 155, 55));
    EXPECT_EQ(GetRValue(clBtnFace), uint8_t(Windows::GetSysColor(COLOR_BTNFACE)));
    EXPECT_EQ(Clvclutils::RGB(1, 2, 3), 0x030201);
}

class ClAlpha : public TSysColorsTest {};

TEST_F(ClAlpha, FillBlendsEveryPixel) {
    TBitmap bmp;
    bmp.SetPixelFormat(pf32bit);
    bmp.SetSize(4, 3);
    TCanvas* canvas = bmp.GetCanvas();
    canvas->GetBrush()->SetColor(Rgb(100, 50, 200));
    canvas->FillRect({0, 0, 4, 3});
    AlphaFillRect(canvas, {1, 1, 3, 3}, Rgb(0, 255, 0), 64);
    // ((256 - 64) * pixel + 64 * colour) / 256 per component.
    EXPECT_EQ(canvas->GetPixel(1, 1), Rgb(75, 101, 150));
    EXPECT_EQ(canvas->GetPixel(2, 2), Rgb(75, 101, 150));
    EXPECT_EQ(canvas->GetPixel(0, 0), Rgb(100, 50, 200));
    EXPECT_EQ(canvas->GetPixel(3, 1), Rgb(100, 50, 200));
    // Alpha 0 keeps the pixels; the rectangle may reach beyond the surface.
    AlphaFillRect(canvas, {-2, -2, 9, 9}, clWhite, 0);
    EXPECT_EQ(canvas->GetPixel(0, 0), Rgb(100, 50, 200));
}

TEST_F(ClAlpha, CopyRectWithConstantAndPerPixelAlpha) {
    TBitmap dest, source;
    for (TBitmap* b : {&dest, &source}) {
        b->SetPixelFormat(pf32bit);
        b->SetSize(4, 4);
    }
    dest.GetCanvas()->GetBrush()->SetColor(Rgb(200, 100, 0));
    dest.GetCanvas()->FillRect({0, 0, 4, 4});
    // Source pixels with their own alpha byte: 0x80 on the top row, 0x00 elsewhere.
    for (int y = 0; y < 4; ++y) {
        auto* row = static_cast<uint8_t*>(source.ScanLine(y));
        for (int x = 0; x < 4; ++x) {
            row[4 * x + 0] = 40;  // blue
            row[4 * x + 1] = 80;  // green
            row[4 * x + 2] = 120; // red
            row[4 * x + 3] = y == 0 ? 0x80 : 0;
        }
    }
    AlphaCopyRect(dest.GetCanvas(), {0, 0, 2, 2}, source.GetCanvas(), {0, 0, 2, 2}, 128, true);
    // (source * 128 + destination * 128) / 256.
    EXPECT_EQ(dest.GetCanvas()->GetPixel(0, 0), Rgb(160, 90, 20));
    EXPECT_EQ(dest.GetCanvas()->GetPixel(1, 1), Rgb(160, 90, 20));
    EXPECT_EQ(dest.GetCanvas()->GetPixel(2, 2), Rgb(200, 100, 0));

    AlphaCopyRect(dest.GetCanvas(), {2, 0, 4, 2}, source.GetCanvas(), {2, 0, 4, 2}, 255, false);
    EXPECT_EQ(dest.GetCanvas()->GetPixel(2, 0), Rgb(160, 90, 20)); // the source's own 0x80
    EXPECT_EQ(dest.GetCanvas()->GetPixel(3, 1), Rgb(200, 100, 0)); // alpha 0: the destination
}

TEST_F(ClAlpha, CopyRectStretchesTheSource) {
    TBitmap dest, source;
    for (TBitmap* b : {&dest, &source})
        b->SetPixelFormat(pf32bit);
    dest.SetSize(4, 4);
    source.SetSize(2, 2);
    dest.GetCanvas()->GetBrush()->SetColor(clBlack);
    dest.GetCanvas()->FillRect({0, 0, 4, 4});
    source.GetCanvas()->GetBrush()->SetColor(clWhite);
    source.GetCanvas()->FillRect({0, 0, 2, 2});
    source.GetCanvas()->SetPixel(1, 1, clRed);
    AlphaCopyRect(dest.GetCanvas(), {0, 0, 4, 4}, source.GetCanvas(), {0, 0, 2, 2}, 255, true);
    // 255 * 255 / 256 = 254: full alpha still lets 1/256 of the destination through.
    EXPECT_EQ(dest.GetCanvas()->GetPixel(0, 0), Rgb(254, 254, 254));
    EXPECT_EQ(dest.GetCanvas()->GetPixel(3, 3), Rgb(254, 0, 0));
    EXPECT_EQ(dest.GetCanvas()->GetPixel(2, 2), Rgb(254, 0, 0));
}

TEST_F(ClAlpha, PlatformBlendIsLookedUpAndCalled) {
    TSurface dest(4, 4, 0x000000), source(4, 4, 0xFFFFFF);
    EXPECT_TRUE(AlphaBlend(dest.DC, 0, 0, 4, 4, source.DC, 0, 0, 4, 4, 128, 0));
    uint32_t blended = dest.At(1, 1);
    EXPECT_NE(blended, 0x000000u);
    EXPECT_NE(blended, 0xFFFFFFu);
    EXPECT_EQ(blended & 0xFF, (blended >> 8) & 0xFF);
    // Systems older than Windows 98 and 2000 have no blending: false, and nothing drawn.
    TFlagScope no98(Cltools::IsWin98Up, false), no2000(Cltools::IsWin2000Up, false);
    TSurface untouched(4, 4, 0x000000);
    EXPECT_FALSE(AlphaBlend(untouched.DC, 0, 0, 4, 4, source.DC, 0, 0, 4, 4, 128, 0));
    EXPECT_EQ(untouched.Count(0x000000), 16);
}

} // namespace clvclutils_color_test
