// Buffered TWAIN transfers: where the strips of an image land in the bitmap, and what is made of strips
// whose description or bytes do not fit it.
#include "imaging/io/pxtwain_xfer.h"

#include "imaging/core/pxutils.h"

#include <gtest/gtest.h>

#include <vector>

namespace pxtwain_xfer_test {

namespace {

// The colour every pixel holds before a strip arrives, so that untouched pixels show.
constexpr TRGB Canary{0x11, 0x22, 0x33};

void FillCanary(TPxBitmap& B) {
    for (int32_t y = 0; y < B.GetHeight(); ++y)
        for (int32_t x = 0; x < B.GetWidth(); ++x)
            B.SetPixels_ie24RGB(x, y, Canary);
}

// The red, green and blue a source sends for image pixel (x, y).
uint8_t Red(int32_t x, int32_t y) {
    return uint8_t(3 * x + 7 * y);
}
uint8_t Green(int32_t x, int32_t) {
    return uint8_t(100 + x);
}
uint8_t Blue(int32_t, int32_t y) {
    return uint8_t(200 + y);
}

// The bytes of a 24-bit strip of Rows rows from image row Top: red, green, blue per pixel, each row
// BytesPerRow long.
std::vector<uint8_t> RgbStrip(int32_t Columns, int32_t Top, int32_t Rows, uint32_t BytesPerRow) {
    std::vector<uint8_t> b(size_t(Rows) * BytesPerRow, 0xEE);
    for (int32_t r = 0; r < Rows; ++r)
        for (int32_t c = 0; c < Columns; ++c) {
            uint8_t* p = b.data() + size_t(r) * BytesPerRow + 3 * size_t(c);
            p[0] = Red(c, Top + r);
            p[1] = Green(c, Top + r);
            p[2] = Blue(c, Top + r);
        }
    return b;
}

TEST(PxTwainXfer, RgbStripsOfSixtyFourRowsLandInOrderWithRedAndBlueSwapped) {
    constexpr int32_t W = 5, H = 200;
    constexpr uint32_t BytesPerRow = 16; // 15 bytes of pixels, padded
    TPxBitmap b;
    b.Allocate(W, H, px24RGB);
    FillCanary(b);
    for (int32_t top = 0; top < H; top += 64) {
        const int32_t rows = std::min(64, H - top);
        const auto bytes = RgbStrip(W, top, rows, BytesPerRow);
        ASSERT_TRUE(
            Imscan::PlaceStrip(&b, 24, {BytesPerRow, W, uint32_t(rows), 0, top}, bytes.data(), bytes.size()));
    }
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const TRGB p = b.GetPixels_ie24RGB(x, y);
            ASSERT_EQ(p.r, Red(x, y)) << x << "," << y;
            ASSERT_EQ(p.g, Green(x, y)) << x << "," << y;
            ASSERT_EQ(p.b, Blue(x, y)) << x << "," << y;
        }
}

TEST(PxTwainXfer, GreyStripsBecomeGreyPixelsAndOneBitStripsKeepTheirBits) {
    TPxBitmap grey;
    grey.Allocate(4, 3, px24RGB);
    FillCanary(grey);
    const std::vector<uint8_t> g = {0, 50, 100, 150, 9, 9, 200, 250, 7, 8, 9, 9};
    ASSERT_TRUE(Imscan::PlaceStrip(&grey, 8, {6, 4, 2, 0, 1}, g.data(), g.size()));
    for (int32_t x = 0; x < 4; ++x) {
        EXPECT_EQ(grey.GetPixels_ie24RGB(x, 0), Canary);
        const uint8_t v1 = g[size_t(x)], v2 = g[size_t(6 + x)];
        EXPECT_EQ(grey.GetPixels_ie24RGB(x, 1), (TRGB{v1, v1, v1})) << x;
        EXPECT_EQ(grey.GetPixels_ie24RGB(x, 2), (TRGB{v2, v2, v2})) << x;
    }

    // Ten bits at pixel 3 of a 16-pixel row; the pixels around them keep their values.
    TPxBitmap mono;
    mono.Allocate(16, 2, px1g);
    for (int32_t x = 0; x < 16; ++x)
        mono.SetPixels_ie1g(x, 1, true);
    const std::vector<uint8_t> bits = {0b10110010, 0b01000000};
    ASSERT_TRUE(Imscan::PlaceStrip(&mono, 1, {2, 10, 1, 3, 1}, bits.data(), bits.size()));
    for (int32_t x = 0; x < 16; ++x) {
        EXPECT_FALSE(mono.GetPixels_ie1g(x, 0)) << x;
        const bool inRun = x >= 3 && x < 13;
        const bool sent = inRun && ((bits[size_t(x - 3) / 8] >> (7 - (x - 3) % 8)) & 1) != 0;
        EXPECT_EQ(mono.GetPixels_ie1g(x, 1), inRun ? sent : true) << x;
    }
}

// A strip whose description reaches past the bitmap or past the bytes the source wrote is clipped to
// both: a pixel is written only when it lies inside the bitmap and all three of its bytes lie inside
// its row and inside the bytes given. (Placed unchecked, these strips wrote outside the bitmap's rows
// and read outside the source's buffer.)
TEST(PxTwainXfer, StripsAreClippedToTheBitmapAndToTheBytesWritten) {
    constexpr int32_t W = 6, H = 5;
    struct TCase {
        const char* What;
        Imscan::TPxTWStrip Strip;
        size_t Size; // bytes given (at most the 4096 of the buffer)
    };
    const TCase cases[] = {
        {"fits", {18, 6, 5, 0, 0}, 90},
        {"rows past the bottom", {18, 6, 64, 0, 3}, 4096},
        {"columns past the right edge", {30, 10, 2, 2, 1}, 60},
        {"starts right of the bitmap", {18, 6, 2, 6, 0}, 36},
        {"starts far below", {18, 6, 2, 0, 4000000000LL}, 36},
        {"starts above the image", {18, 6, 4, 0, -2}, 72},
        {"bytes written end inside a row", {18, 6, 5, 0, 0}, 40},
        {"bytes written end inside a pixel", {18, 6, 1, 0, 0}, 7},
        {"rows shorter than their columns", {4, 6, 5, 1, 0}, 20},
        {"no bytes per row", {0, 6, 0xFFFFFFFFu, 0, 0}, 4096},
        {"every field at its largest",
         {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFLL},
         4096},
        {"nothing written", {18, 6, 5, 0, 0}, 0},
    };
    std::vector<uint8_t> buffer(4096);
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = uint8_t(i * 7 + 1);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TPxBitmap b;
        b.Allocate(W, H, px24RGB);
        FillCanary(b);
        ASSERT_TRUE(Imscan::PlaceStrip(&b, 24, c.Strip, buffer.data(), c.Size));
        const auto& s = c.Strip;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                const int64_t r = y - s.YOffset, col = int64_t(x) - s.XOffset;
                const uint64_t first = uint64_t(r) * s.BytesPerRow + 3 * uint64_t(col);
                const bool written = r >= 0 && r < int64_t(s.Rows) && col >= 0 && col < int64_t(s.Columns) &&
                                     3 * uint64_t(col) + 3 <= s.BytesPerRow && first + 3 <= c.Size;
                const TRGB want =
                    written ? TRGB{buffer[first + 2], buffer[first + 1], buffer[first]} : Canary;
                ASSERT_EQ(b.GetPixels_ie24RGB(x, y), want) << x << "," << y;
            }
    }
}

// Depths the bitmap cannot hold are refused, not placed as a blank or garbled strip; so is a strip whose
// depth does not match the bitmap prepared for the image.
TEST(PxTwainXfer, OtherDepthsAndMismatchedBitmapsAreRefused) {
    std::vector<uint8_t> bytes(4096, 0xAB);
    for (int32_t depth : {0, 2, 4, 16, 32, 48}) {
        TPxBitmap b;
        b.Allocate(8, 8, px24RGB);
        FillCanary(b);
        EXPECT_FALSE(Imscan::PlaceStrip(&b, depth, {64, 8, 8, 0, 0}, bytes.data(), bytes.size())) << depth;
        EXPECT_EQ(b.GetPixels_ie24RGB(0, 0), Canary) << depth;
    }
    TPxBitmap mono;
    mono.Allocate(8, 8, px1g);
    EXPECT_FALSE(Imscan::PlaceStrip(&mono, 24, {24, 8, 8, 0, 0}, bytes.data(), bytes.size()));
    EXPECT_FALSE(mono.GetPixels_ie1g(0, 0));
    TPxBitmap rgb;
    rgb.Allocate(8, 8, px24RGB);
    FillCanary(rgb);
    EXPECT_FALSE(Imscan::PlaceStrip(&rgb, 1, {1, 8, 8, 0, 0}, bytes.data(), bytes.size()));
    EXPECT_EQ(rgb.GetPixels_ie24RGB(0, 0), Canary);
    EXPECT_FALSE(Imscan::PlaceStrip(nullptr, 24, {24, 8, 8, 0, 0}, bytes.data(), bytes.size()));
}

} // namespace

} // namespace pxtwain_xfer_test
