// Fixtures of the drawing tests: a memory surface whose pixels come back as an image, and distinct
// system colours so that every colour role a routine uses can be told apart in an expected picture.
#pragma once

#include "platform/gui/gdi.h"
#include "platform/gui/goldenimage.h"
#include "platform/gui/graphics.h"
#include "platform/gui/testsupport.h"
#include "platform/rtl/scopeguard.h"
#include "tests/platform/gui/gdi_testutil.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace ClDraw {

// Picture characters of the system colours set by TSysColorsTest (0x00RRGGBB).
constexpr uint32_t Background = 0x336699;
constexpr uint32_t Highlight = 0xFFFFFF, Shadow = 0x808080, Face = 0xC0C0C0, DarkShadow = 0x404040,
                   Light = 0xE0E0E0, Window = 0xF8F8F8, WindowFrame = 0x202020, BtnText = 0x101010;
constexpr uint32_t Red = 0xFF0000, Blue = 0x0000FF, Green = 0x00FF00;

using ControlTest::ColorOf;
using ControlTest::PixelsAre;
using ControlTest::Rgb;

// A picture colour whose every value tells where in a bitmap of up to 17 x 17 it lies.
inline uint32_t Pattern(int X, int Y) {
    return uint32_t(X * 15) << 16 | uint32_t(Y * 15) << 8 | 0x40;
}

// A 32-bit bitmap with the picture colour Pixel (x, y) at each place.
inline std::unique_ptr<TBitmap> MakeBitmap(int W, int H,
                                           const std::function<uint32_t(int, int)>& Pixel = Pattern) {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf32bit);
    b->SetSize(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            b->GetCanvas()->SetPixel(x, y, ColorOf(Pixel(x, y)));
    return b;
}

inline const GoldenTest::TArtLegend& Legend() {
    static const GoldenTest::TArtLegend legend{
        {'.', Background}, {'h', Highlight}, {'s', Shadow},      {'f', Face},    {'d', DarkShadow},
        {'l', Light},      {'w', Window},    {'k', WindowFrame}, {'t', BtnText}, {'a', Red},
        {'b', Blue},       {'c', Green},     {'x', 0x000000}};
    return legend;
}

// A 32-bit surface filled with the background colour.
class TSurface : public GdiTest::TMemSurface {
public:
    TSurface(int W, int H, uint32_t Fill = Background) : GdiTest::TMemSurface(W, H) { this->Fill(Fill); }
    Goldenimage::TImageData Image() const {
        Goldenimage::TImageData img;
        img.Width = Width();
        img.Height = Height();
        for (int y = 0; y < Height(); ++y)
            for (int x = 0; x < Width(); ++x)
                img.Pixels.push_back(At(x, y));
        return img;
    }
};

// Sets system colours that differ from each other (Gdi::ResetSysColors puts the classic ones back).
inline void SetDistinctSysColors() {
    const int elements[] = {COLOR_BTNFACE, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW,
                            COLOR_3DLIGHT, COLOR_WINDOW,    COLOR_WINDOWFRAME,  COLOR_BTNTEXT};
    const COLORREF values[] = {COLORREF(ColorOf(Face)),        COLORREF(ColorOf(Shadow)),
                               COLORREF(ColorOf(Highlight)),   COLORREF(ColorOf(DarkShadow)),
                               COLORREF(ColorOf(Light)),       COLORREF(ColorOf(Window)),
                               COLORREF(ColorOf(WindowFrame)), COLORREF(ColorOf(BtnText))};
    Windows::SetSysColors(8, elements, values);
}

// Distinct system colours for the length of a test, which must delete every GDI object it makes.
class TSysColorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDistinctSysColors();
        FObjects = Gdi::ObjectCount();
    }
    void TearDown() override {
        EXPECT_EQ(Gdi::ObjectCount(), FObjects);
        Gdi::ResetSysColors();
    }

private:
    int FObjects = 0;
};

} // namespace ClDraw
