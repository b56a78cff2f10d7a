// The image library's small shared routines: clamps, rounding, colours and 1-bit access.
#include "imaging/core/pximageproc_internal.h"
#include "imaging/core/pximageproc_routines.h"
#include "imaging/core/pxutils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pximageproc_test {

using namespace Pximageproc;

// The clamp inputs sit on and one step past each end of the byte range, so a limit moved by one
// shows up: 255 must stay 255 while 256 falls back to it.
TEST(PxSmallRoutines, ClampsAndComparisons) {
    EXPECT_EQ(blimit(-1), 0);
    EXPECT_EQ(blimit(256), 255);
    EXPECT_EQ(blimit(255), 255);
    EXPECT_EQ(blimit(17), 17);
    EXPECT_EQ(ilimit(5, 5, 10), 5);
    EXPECT_EQ(ilimit(10, 0, 10), 10);
    EXPECT_EQ(ilimit(3, 5, 1), 5); // the lower bound wins when the bounds cross
    EXPECT_EQ(imin(3, -2), -2);
    EXPECT_EQ(imax(3, -2), 3);
    // dmin returns its first argument on a tie: -0.0 and 0.0 compare equal.
    EXPECT_TRUE(std::signbit(dmin(-0.0, 0.0)));
    EXPECT_FALSE(std::signbit(dmin(0.0, -0.0)));
    EXPECT_EQ(dmax(1.5, 2.5), 2.5);
}

TEST(PxSmallRoutines, CeilAndFloorCutTowardZeroFirst) {
    EXPECT_EQ(PxCeil(2.0L), 2);
    EXPECT_EQ(PxCeil(2.1L), 3);
    // Cutting -1.5 toward zero gives -1, which is already the ceiling, so nothing is added. The
    // floor of the same value has to step down once more, to -2.
    EXPECT_EQ(PxCeil(-1.5L), -1);
    EXPECT_EQ(ifloor(-1.5L), -2);
    EXPECT_EQ(ifloor(2.0L), 2);
    EXPECT_EQ(ifloor(2.9L), 2);
}

TEST(PxSmallRoutines, SwapsAndOrderedRectangles) {
    int32_t a = 1, b = 2;
    iswap(a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    uint8_t c = 5, d = 9;
    bswap(c, d);
    EXPECT_EQ(c, 9);
    int32_t x1 = 10, y1 = 2, x2 = 3, y2 = 8;
    // Only the x pair arrives reversed. Each axis is ordered on its own: swapping the two points
    // as a whole would turn y1 into 8.
    OrdCor(x1, y1, x2, y2);
    EXPECT_EQ(x1, 3);
    EXPECT_EQ(x2, 10);
    EXPECT_EQ(y1, 2);
    EXPECT_EQ(y2, 8);
}

TEST(PxSmallRoutines, GreyLevelUsesTheLibraryWeights) {
    struct Case {
        TRGB C;
        // The three pure channels give 53 + 181 + 20 = 254, yet white gives 255, so the weighted
        // sum has to be cut to an integer once, not per channel.
        int32_t Grey;
    } cases[] = {{CreateRGB(255, 255, 255), 255},
                 {CreateRGB(255, 0, 0), 53},
                 {CreateRGB(0, 255, 0), 181},
                 {CreateRGB(0, 0, 255), 20},
                 {CreateRGB(0, 0, 0), 0}};
    for (const Case& c : cases)
        EXPECT_EQ(_RGBToGray(c.C), c.Grey);
}

TEST(PxSmallRoutines, ColourPacking) {
    TRGB c = CreateRGB(0x11, 0x22, 0x33);
    EXPECT_EQ(c.r, 0x11);
    EXPECT_EQ(c.b, 0x33);
    // Red lands in the lowest byte and blue in the highest: 0x11 + (0x22 << 8) + (0x33 << 16).
    EXPECT_EQ(TRGB2TColor(c), 0x332211);
    EXPECT_EQ(RGB2TColor(0x11, 0x22, 0x33), 0x332211);
    TRGB back = TColor2TRGB(0x332211);
    EXPECT_TRUE(EqualRGB(back, c));
    EXPECT_FALSE(EqualRGB(back, CreateRGB(0x11, 0x22, 0x34)));
}

TEST(PxSmallRoutines, SimilarColourPrefersTheFirstOnATie) {
    TRGB pal[] = {CreateRGB(10, 0, 0), CreateRGB(0, 10, 0), CreateRGB(200, 200, 200), CreateRGB(0, 0, 10)};
    // Entries 0 and 1 both differ from (5, 5, 0) by 5 in red and 5 in green, so the lower index
    // must win.
    EXPECT_EQ(_GetSimilColor(pal, 0, 4, CreateRGB(5, 5, 0)), 0);
    EXPECT_EQ(_GetSimilColor(pal, 0, 4, CreateRGB(190, 210, 200)), 2);
    // With nothing to search the result is still 0, which a caller cannot tell from a real match
    // at entry 0.
    EXPECT_EQ(_GetSimilColor(pal, 0, 0, CreateRGB(190, 210, 200)), 0);
}

TEST(PxSmallRoutines, OneBitRowsAreMostSignificantBitFirst) {
    uint8_t row[2] = {0, 0};
    _SetPixelbw(row, 0, 1);
    // Column 9 is bit 1 of byte 1, counted from the top: 0x80 >> 1 = 0x40. The value 5 shows that
    // a non-zero value sets just that one bit.
    _SetPixelbw(row, 9, 5);
    EXPECT_EQ(row[0], 0x80);
    EXPECT_EQ(row[1], 0x40);
    EXPECT_NE(_GetPixelbw(row, 9), 0);
    EXPECT_EQ(_GetPixelbw(row, 8), 0);
    _SetPixelbw(row, 0, 0);
    EXPECT_EQ(row[0], 0);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(Pxutils::pxbitmask1[k], 0x80 >> k);
}

TEST(PxSmallRoutines, RedBlueSwaps) {
    TRGB px[2] = {CreateRGB(1, 2, 3), CreateRGB(4, 5, 6)};
    _RGB2BGR(px, 0, 2);
    EXPECT_EQ(px[0].r, 3);
    EXPECT_EQ(px[0].b, 1);
    // Swapping a second time undoes the first, so px[1] is back to (4, 5, 6) before the copy
    // below.
    _BGR2RGB(px, 2);
    EXPECT_EQ(px[1].r, 4);
    TRGB out[2];
    _CopyBGR_RGB(out, px, 2);
    EXPECT_EQ(out[1].r, 6);
    EXPECT_EQ(out[1].b, 4);
    EXPECT_EQ(px[1].r, 4); // the source is left alone
}

TEST(PxSmallRoutines, OneToTwentyFourBitTable) {
    // 0xA0 is 1010 0000, so pixels 0 and 2 are white and the rest black.
    const auto& e = C1TO24[0xA0];
    uint8_t expected[8] = {255, 0, 255, 0, 0, 0, 0, 0};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(e[size_t(k)].r, expected[k]) << k;
        EXPECT_EQ(e[size_t(k)].g, expected[k]) << k;
        EXPECT_EQ(e[size_t(k)].b, expected[k]) << k;
    }
}

TEST(PxSmallRoutines, UnitMaths) {
    using namespace Pximageproc::Internal;
    // The first argument is x and the second y, the reverse of std::atan2, which would give 0
    // here.
    EXPECT_NEAR(double(ArcTan2(0, 1)), M_PI / 2, 1e-12);
    EXPECT_NEAR(double(ArcCos(0.5L)), std::acos(0.5), 1e-12);
    EXPECT_NEAR(double(ArcSin(0.5L)), std::asin(0.5), 1e-12);
    EXPECT_NEAR(double(Tan(0.25L)), std::tan(0.25), 1e-12);
    EXPECT_NEAR(double(Log10(1000.0L)), 3.0, 1e-12);
}

} // namespace pximageproc_test
