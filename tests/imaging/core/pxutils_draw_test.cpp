// The drop shadows beside a picture: each kind's pixels on a white bitmap.
#include "imaging/core/pxutils.h"
#include "platform/gui/goldenimage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pxutils_draw_test {

namespace {

// The grey of the shadow ramp: Trunc(e^T / e x 255).
uint32_t Grey(double T) {
    const uint32_t g = uint32_t(std::trunc(std::exp(T) / std::exp(1.0) * 255));
    return g * 0x010101u;
}

struct TCanvasBitmap {
    TCanvasBitmap() {
        Bitmap.SetPixelFormat(pf24bit);
        Bitmap.SetSize(20, 20);
        Bitmap.GetCanvas()->GetBrush()->SetColor(clWhite);
        Bitmap.GetCanvas()->FillRect(TRect{0, 0, 20, 20});
    }
    Goldenimage::TImageData Pixels() { return Goldenimage::FromBitmap(&Bitmap); }
    TBitmap Bitmap;
};

} // namespace

TEST(PxShadows, NoneAndSolid) {
    TCanvasBitmap b;
    Pxutils::PxRightShadow(b.Bitmap.GetCanvas(), 2, 2, 4, 10, Pxutils::pxstNone);
    for (uint32_t p : b.Pixels().Pixels)
        ASSERT_EQ(p, 0xFFFFFFu);
    // Solid: the canvas's brush from (x1, y1 + W) to (x2, y2 + 1), right and bottom left out.
    b.Bitmap.GetCanvas()->GetBrush()->SetColor(clBlack);
    Pxutils::PxRightShadow(b.Bitmap.GetCanvas(), 2, 2, 4, 10, Pxutils::pxstSolid);
    const Goldenimage::TImageData img = b.Pixels();
    EXPECT_EQ(img.At(2, 5), 0u);
    EXPECT_EQ(img.At(3, 10), 0u);
    EXPECT_EQ(img.At(2, 4), 0xFFFFFFu);
    EXPECT_EQ(img.At(4, 5), 0xFFFFFFu);
    EXPECT_EQ(img.At(2, 11), 0xFFFFFFu);
}

TEST(PxShadows, SmoothLinesLightenOutwardAndSlant) {
    TCanvasBitmap b;
    // Right shadow of width 6 from (10, 0) to (15, 12): column c from row 6 to row 12 - 6 + c + 3
    // (left out), in grey L(c / 6).
    Pxutils::PxRightShadow(b.Bitmap.GetCanvas(), 10, 0, 15, 12, Pxutils::pxstSmooth1);
    Goldenimage::TImageData img = b.Pixels();
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(img.At(10 + c, 5), 0xFFFFFFu) << c;
        EXPECT_EQ(img.At(10 + c, 6), Grey(c / 6.0)) << c;
        EXPECT_EQ(img.At(10 + c, 12 - 6 + c + 2), Grey(c / 6.0)) << c;
        EXPECT_EQ(img.At(10 + c, 12 - 6 + c + 3), 0xFFFFFFu) << c;
    }
    TCanvasBitmap d;
    Pxutils::PxBottomShadow(d.Bitmap.GetCanvas(), 0, 10, 12, 15, Pxutils::pxstSmooth1);
    img = d.Pixels();
    EXPECT_EQ(img.At(6, 10), Grey(0));
    EXPECT_EQ(img.At(5, 10), 0xFFFFFFu);
    EXPECT_EQ(img.At(12 - 6 + 5 + 2, 15), Grey(5 / 6.0));
    // The fading kind sets pixels, darkest next to the picture at the top.
    TCanvasBitmap f;
    Pxutils::PxRightShadow(f.Bitmap.GetCanvas(), 10, 0, 13, 8, Pxutils::pxstSmooth2);
    img = f.Pixels();
    EXPECT_EQ(img.At(10, 8), 0xFFFFFFu); // k has grown past column 0 at the bottom
    EXPECT_LT(img.At(11, 4) & 0xFF, img.At(13, 4) & 0xFF);
}

} // namespace pxutils_draw_test
