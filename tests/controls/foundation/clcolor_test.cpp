// Colour arithmetic of the colour unit.
#include "controls/foundation/clcolor.h"
#include "platform/gui/graphics.h"

#include <gtest/gtest.h>

namespace clcolor_test {

using namespace Clcolor;

namespace {

constexpr TColor Grey(int V) {
    return TColor(V | (V << 8) | (V << 16));
}

} // namespace

TEST(ClColor, ColorToRGBResolvesSystemColoursOnly) {
    EXPECT_EQ(ColorToRGB(0x123456), 0x123456);
    EXPECT_EQ(ColorToRGB(clBtnFace), TColor(Windows::GetSysColor(COLOR_BTNFACE)));
    EXPECT_EQ(ColorToRGB(clHighlight), TColor(Windows::GetSysColor(COLOR_HIGHLIGHT)));
}

TEST(ClColor, BrightAndDarkShades) {
    struct {
        TColor (*Routine)(TColor, uint8_t);
        TColor Color;
        uint8_t Percent;
        TColor Expected;
    } cases[] = {
        {BrightColor, clBlack, 50, Grey(128)}, // 127.5 goes to the even 128
        {BrightColor, clWhite, 0, clWhite},    //
        {BrightColor, clWhite, 200, clWhite},  //
        {BrightColor, clBlack, 30, Grey(77)},  // 30 / 100 in single precision is a little above 0.3
        {BrightColor, 0x00FF80, 50, 0x80FFC0}, // 0x80 + 63.5 -> 192 (even)
        {BrightColor, clBlack, 200, clWhite},  // 510 is limited to 255
        {DarkColor, clWhite, 50, clWhite},     // the lighter the channel, the less it changes
        {DarkColor, clWhite, 255, clWhite},    //
        {DarkColor, Grey(192), 200, Grey(66)}, // 192 - 126
        {DarkColor, Grey(192), 50, Grey(160)}, // 192 - 31.5 -> 192 - 32
        {DarkColor, clBlack, 50, clBlack},     // 0 - 128 is limited to 0
        {DarkColor, clBtnFace, 200, Grey(66)}, // the system colour is resolved (classic face 192)
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Routine(c.Color, c.Percent), c.Expected)
            << std::hex << c.Color << " at " << std::dec << int(c.Percent);
}

TEST(ClColor, GreyAndHtml) {
    EXPECT_EQ(ColorToGray(clRed), Grey(76));
    EXPECT_EQ(ColorToGray(clWhite), clWhite);
    EXPECT_EQ(ColorToGray(clLime), Grey(150)); // 0.59 * 255 = 150.45
    EXPECT_EQ(ConvertColorToHTML(0x00334455), 0x00554433);
    for (TColor c : {TColor(0x00123456), clRed, clBlue, clWhite, clBlack}) {
        int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
        EXPECT_EQ(ConvertColorToHTML(c), r * 65536 + g * 256 + b);
    }
}

} // namespace clcolor_test
