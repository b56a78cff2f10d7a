// Mirroring, exact quarter turns, canvas resize and resampling, through the free routines and the
// processing component.
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_geometry.h"

#include "pxcore_fixtures.h"
#include "pxrgb_fixtures.h"
#include "pxselection_testview.h"

#include "platform/gui/graphics.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace pximageproc_geometry_test {

using namespace Pximageproc;

namespace {

// A W x H picture of Format whose pixel (x, y) holds a value made from x and y (8-bit: V(x, y), 16-bit:
// 257 V(x, y), 24-bit: PatternRGB).
uint8_t V(int32_t X, int32_t Y) {
    // Neighbours differ by 17 across and 5 down, so in the small pictures made here (at most 7 x
    // 4, top value 120) nothing wraps at 256 and no two pixels are alike: a misplaced pixel shows.
    return uint8_t(X * 17 + Y * 5 + 3);
}
void MakePicture(TPxBitmap& B, TPxPixelFormat Format, int32_t W, int32_t H) {
    if (Format == px24RGB) {
        FillRGB(B, W, H);
        return;
    }
    B.Allocate(W, H, Format);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            // Times 257 puts the same value in both bytes (3 becomes 0x0303), so the whole 16-bit
            // range is used and 255 would give 65535.
            if (Format == px16g)
                B.SetPixels_ie16g(x, y, uint16_t(V(x, y) * 257));
            else
                B.SetPixels_ie8(x, y, V(x, y));
        }
    // Red alone tells the entries apart.
    if (Format == px8p)
        for (int32_t i = 0; i < 256; ++i)
            B.SetPalette(i, Rgb(i, 255 - i, i / 2));
}

} // namespace

TEST(PxFlipTurnResample, QuarterTurnsPlaceTheTopRowOnTheRightOrLeftAndUndoEachOther) {
    for (TPxPixelFormat f : {px24RGB, px8g, px8p}) {
        SCOPED_TRACE(int(f));
        TPxBitmap src, cw, back;
        MakePicture(src, f, 7, 4);
        const bool rgb = f == px24RGB;
        // The 8-bit routine serves grey and palette pictures alike; the pixel format must survive
        // the turn.
        rgb ? _Rot90oEx(&src, &cw) : _Rot90oEx8(&src, &cw);
        ASSERT_EQ(cw.GetWidth(), 4);
        ASSERT_EQ(cw.GetHeight(), 7);
        EXPECT_EQ(cw.GetPixelFormat(), f);
        // Column x of the result is source row 3 - x, read left to right going down: (0, 6) comes
        // from (6, 3), the bottom right corner.
        for (int32_t y = 0; y < 7; ++y)
            for (int32_t x = 0; x < 4; ++x)
                ASSERT_EQ(cw.GetPixels(x, y), src.GetPixels(y, 3 - x)) << x << "," << y;
        // The top row is the right column.
        EXPECT_EQ(cw.GetPixels(3, 0), src.GetPixels(0, 0));
        rgb ? _Rot90Ex(&cw, &back) : _Rot90Ex8(&cw, &back);
        EXPECT_TRUE(SamePixels(back, src));

        TPxBitmap ccw;
        rgb ? _Rot90Ex(&src, &ccw) : _Rot90Ex8(&src, &ccw);
        // The other way round, the top row becomes the left column, read from the bottom up:
        // source (0, 0) lands at (0, 6).
        for (int32_t y = 0; y < 7; ++y)
            for (int32_t x = 0; x < 4; ++x)
                ASSERT_EQ(ccw.GetPixels(x, y), src.GetPixels(6 - y, x)) << x << "," << y;
    }
    // Framework bitmaps, 24-bit.
    TPxBitmap px;
    FillRGB(px, 5, 3);
    TBitmap a, b;
    px.CopyToTBitmap(&a);
    _Rot90o(&a, &b);
    TPxBitmap pb;
    pb.CopyFromTBitmap(&b);
    ASSERT_EQ(pb.GetWidth(), 3);
    // The result is 3 wide, so column 2 is the right edge, where the source's top left pixel
    // belongs.
    EXPECT_EQ(pb.GetPixels_ie24RGB(2, 0), PatternRGB(0, 0));
    _Rot90(&b, &a);
    pb.CopyFromTBitmap(&a);
    EXPECT_TRUE(SamePixels(pb, px));
}

TEST(PxFlipTurnResample, FlipMirrorsRowsOrColumnsAndKeepsOneBitRowsExact) {
    // A 1-bit row of 10 pixels: only the first is set, and it becomes the tenth.
    for (int32_t w : {10, 8, 13}) {
        // Width 8 fills its byte exactly, while 10 and 13 leave 6 and 3 unused bits in the last
        // one; reversing whole bytes without allowing for these would shift the row.
        TPxBitmap b;
        b.Allocate(w, 2, px1g);
        b.SetPixels_ie1g(0, 0, true);
        b.SetPixels_ie1g(2, 1, true);
        _FlipEx(&b, fdHorizontal);
        // Pixel x goes to w - 1 - x, so the one set at 2 in the second row lands on w - 3. Each
        // other pixel must read 0, which also relies on Allocate clearing the bits.
        for (int32_t x = 0; x < w; ++x) {
            EXPECT_EQ(b.GetPixels_ie1g(x, 0), x == w - 1) << w << ":" << x;
            EXPECT_EQ(b.GetPixels_ie1g(x, 1), x == w - 3) << w << ":" << x;
        }
        // This flip works on the rows already mirrored, so only their order changes.
        _FlipEx(&b, fdVertical);
        EXPECT_TRUE(b.GetPixels_ie1g(w - 1, 1));
        EXPECT_TRUE(b.GetPixels_ie1g(w - 3, 0));
    }
    TPxBitmap rgb;
    FillRGB(rgb, 6, 5);
    rgb.SetAlpha(0, 0, 7);
    _FlipEx(&rgb, fdHorizontal);
    EXPECT_EQ(rgb.GetPixels_ie24RGB(0, 1), PatternRGB(5, 1));
    EXPECT_EQ(rgb.GetAlpha(5, 0), 7) << "the alpha channel goes with its pixels";
    _FlipEx(&rgb, fdVertical);
    // After both flips the top left pixel is the source's bottom right one, (5, 4).
    EXPECT_EQ(rgb.GetPixels_ie24RGB(0, 0), PatternRGB(5, 4));

    // Other formats stay; the component still repaints (and records nothing).
    TSelectionTestView view(nullptr, true);
    view.SetPicture(4, 4);
    TPxImageProc p(nullptr);
    p.SetAttachedPxImage(&view);
    TPxBitmap& pic = view.Picture();
    MakePicture(pic, px8g, 4, 4);
    p.Flip(fdHorizontal);
    // Had the row been mirrored, this pixel would hold V(3, 0) = 54 instead of 3.
    EXPECT_EQ(pic.GetPixels_ie8(0, 0), V(0, 0));
    EXPECT_EQ(view.Updates, 1);
    EXPECT_EQ(p.GetUndoCount(), 0);
}

TEST(PxFlipTurnResample, ImageResizeFillsTheNewCanvasAndIgnoresAZeroSide) {
    TPxBitmap b;
    FillRGB(b, 4, 3);
    TPxImageProc p(nullptr);
    p.SetAttachedPxBitmap(&b);
    p.SetReBackground(clRed);
    // A zero width must stop the call before it touches the picture or the undo list, so the next
    // resize records step 0.
    p.ImageResize(0, 9, pxhLeft, pxvTop);
    EXPECT_EQ(b.GetWidth(), 4);
    EXPECT_EQ(p.GetUndoCount(), 0);
    p.ImageResize(8, 5, pxhCenter, pxvBottom);
    ASSERT_EQ(b.GetWidth(), 8);
    ASSERT_EQ(b.GetHeight(), 5);
    EXPECT_EQ(p.GetUndoCaptions(0), "ImageResize 8,5");
    // Centring leaves (8 - 4) / 2 = 2 new columns on the left, and bottom alignment puts all 5 - 3
    // = 2 new rows on top. The old corner thus moves to (2, 2), and (0, 0) shows the background
    // colour.
    EXPECT_EQ(b.GetPixels_ie24RGB(2, 2), PatternRGB(0, 0));
    EXPECT_EQ(b.GetPixels_ie24RGB(0, 0), Rgb(255, 0, 0));
}

TEST(PxFlipTurnResample, ResampleSizesAndTheUndoCaption) {
    struct TCase {
        int32_t W, H, ExpectW, ExpectH;
        const char* Caption;
    };
    // From 400 x 200: a negative side follows the other in proportion (300 x 400 / 200 = 600; 3 x
    // 200 / 400 = 1.5 gives 1), and 0 keeps its side. Beside a 0, a negative side counts by its
    // absolute value (-250 gives 250). Two negative sides change nothing.
    const TCase cases[] = {
        {-1, 300, 600, 300, "Resample -1,300"}, {0, 100, 400, 100, "Resample 0,100"},
        {-250, 0, 250, 200, "Resample -250,0"}, {-5, -5, 400, 200, "Resample -5,-5"},
        {3, -1, 3, 1, "Resample 3,-1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Caption);
        TPxBitmap b;
        Solid24(b, 400, 200, Rgb(10, 20, 30));
        TPxImageProc p(nullptr);
        p.SetAttachedPxBitmap(&b);
        p.Resample(c.W, c.H, rfNone);
        EXPECT_EQ(b.GetWidth(), c.ExpectW);
        EXPECT_EQ(b.GetHeight(), c.ExpectH);
        // Even the case that keeps its size records a step, and the caption shows the arguments as
        // passed, not the resulting size.
        ASSERT_EQ(p.GetUndoCount(), 1);
        EXPECT_EQ(p.GetUndoCaptions(0), c.Caption);
        EXPECT_EQ(b.GetPixels_ie24RGB(b.GetWidth() - 1, b.GetHeight() - 1), Rgb(10, 20, 30));
    }
}

TEST(PxFlipTurnResample, ResampleWithAFilterStretchesPictureFormatsTheFilterCannotRead) {
    for (TPxPixelFormat f : {px8g, px8p, px16g}) {
        SCOPED_TRACE(int(f));
        TPxBitmap b;
        MakePicture(b, f, 5, 3);
        TPxBitmap original;
        // Resample changes the attached bitmap in place, so the source values are kept in a copy.
        original.Assign(&b);
        TPxImageProc p(nullptr);
        p.SetAttachedPxBitmap(&b);
        p.Resample(10, 6, rfBilinear);
        ASSERT_EQ(b.GetPixelFormat(), f);
        ASSERT_EQ(b.GetWidth(), 10);
        // Both sides double, so each source pixel must fill a 2 x 2 block exactly; a blending
        // filter would give in-between values at the block edges.
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 10; ++x) {
                if (f == px16g)
                    ASSERT_EQ(b.GetPixels_ie16g(x, y), original.GetPixels_ie16g(x / 2, y / 2))
                        << x << "," << y;
                else
                    ASSERT_EQ(b.GetPixels_ie8(x, y), original.GetPixels_ie8(x / 2, y / 2)) << x << "," << y;
            }
        if (f == px8p) {
            EXPECT_EQ(b.GetPalette(9), Rgb(9, 246, 4)) << "the palette stays";
        }
    }
}

TEST(PxFlipTurnResample, ResampleOfOneBitPicturesAndOfAlpha) {
    TPxBitmap bw;
    bw.Allocate(4, 4, px1g);
    bw.Fill(1);
    TPxImageProc p(nullptr);
    p.SetAttachedPxBitmap(&bw);
    p.Resample(8, 8, rfNone);
    EXPECT_EQ(bw.GetPixelFormat(), px1g);
    // This starts from the 8 x 8 result of the call before, still 1-bit.
    p.Resample(6, 6, rfTriangle);
    ASSERT_EQ(bw.GetPixelFormat(), px24RGB) << "a filter gives 24-bit grey";
    // Averaging equal white pixels gives white, whatever the filter's weights.
    EXPECT_EQ(bw.GetPixels_ie24RGB(3, 3), Rgb(255, 255, 255));

    // Without a filter the colours take the nearest pixel, the alpha channel is interpolated.
    TPxBitmap b;
    Paint24(b, 2, 1, [](int32_t x, int32_t) { return x == 0 ? Rgb(0, 0, 0) : Rgb(200, 100, 50); });
    b.SetAlpha(0, 0, 0);
    b.SetAlpha(1, 0, 255);
    p.SetAttachedPxBitmap(&b);
    p.Resample(8, 1, rfNone);
    ASSERT_EQ(b.GetWidth(), 8);
    ASSERT_TRUE(b.GetHasAlphaChannel());
    std::vector<int> alpha;
    // Four columns per source pixel: 0 to 3 take the black one, 4 to 7 the coloured one.
    for (int32_t x = 0; x < 8; ++x) {
        EXPECT_EQ(b.GetPixels_ie24RGB(x, 0), x < 4 ? Rgb(0, 0, 0) : Rgb(200, 100, 50)) << x;
        alpha.push_back(b.GetAlpha(x, 0));
    }
    // Rising order alone would also hold for nearest-pixel alpha, which has just 0 and 255; the
    // second check demands a value between them.
    EXPECT_TRUE(std::is_sorted(alpha.begin(), alpha.end()));
    EXPECT_TRUE(std::any_of(alpha.begin(), alpha.end(), [](int a) { return a > 0 && a < 255; }))
        << "some alpha values lie between the two";
}

} // namespace pximageproc_geometry_test
