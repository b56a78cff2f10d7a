// Drawing the pixel store: into framework bitmaps (maps, blending, update rectangles, the 1:1 copy,
// tables kept across paints, filters), into another pixel store with its alpha channel, and onto a
// canvas in strips with gamma.
#include "imaging/core/pximageproc_resample.h"
#include "imaging/core/pxutils.h"
#include "pxcore_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace pxutils_render_test {

using namespace Pxutils;

namespace {

// A pf24bit framework bitmap filled with one colour.
void MakeTarget(TBitmap& B, int32_t W, int32_t H, TRGB Fill = TRGB{}) {
    B.SetPixelFormat(pf24bit);
    B.SetSize(W, H);
    for (int32_t y = 0; y < H; ++y) {
        auto* r = static_cast<TRGB*>(B.ScanLine(y));
        for (int32_t x = 0; x < W; ++x)
            r[x] = Fill;
    }
}

TRGB At(TBitmap& B, int32_t X, int32_t Y) {
    return static_cast<TRGB*>(B.ScanLine(Y))[X];
}

// A px24RGB image whose pixel (x, y) is (x, y, 7) as blue, green, red.
void MakeCoordinates(TPxBitmap& B, int32_t W, int32_t H) {
    B.Allocate(W, H, px24RGB);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            B.SetPixels_ie24RGB(x, y, TRGB{uint8_t(x), uint8_t(y), 7});
}

TEST(PxRender, ZoomedColumnsAndRowsMapToTheNearestSourcePixel) {
    TPxBitmap src;
    MakeCoordinates(src, 100, 100);
    TBitmap t;
    MakeTarget(t, 200, 200);
    src.RenderToTBitmap(&t, nullptr, nullptr, 0, 0, 200, 200, 0, 0, 100, 100, false, false, 255, rfNone,
                        true);
    // Steps of 8192: target column 5 shows source column 2, column 199 source column 99.
    EXPECT_EQ(At(t, 5, 0), (TRGB{2, 0, 7}));
    EXPECT_EQ(At(t, 199, 0), (TRGB{99, 0, 7}));
    EXPECT_EQ(At(t, 0, 5), (TRGB{0, 2, 7}));
    EXPECT_EQ(At(t, 199, 199), (TRGB{99, 99, 7}));
    // 3 x 1 drawn at 2 x 1: a step of 24576, so target columns 0 and 1 show source columns 0 and 1.
    TPxBitmap narrow;
    MakeCoordinates(narrow, 3, 1);
    TBitmap t2;
    MakeTarget(t2, 2, 1);
    narrow.RenderToTBitmap(&t2, nullptr, nullptr, 0, 0, 2, 1, 0, 0, 3, 1, false, false, 255, rfNone, true);
    EXPECT_EQ(At(t2, 0, 0).b, 0);
    EXPECT_EQ(At(t2, 1, 0).b, 1);
}

TEST(PxRender, EveryPixelFormatIsDrawnAsColour) {
    struct Case {
        TPxPixelFormat Format;
        TRGB Expected;
    };
    for (Case c :
         {Case{px1g, TRGB{255, 255, 255}}, Case{px8p, TRGB{30, 20, 10}}, Case{px8g, TRGB{77, 77, 77}},
          Case{px16g, TRGB{0x12, 0x12, 0x12}}, Case{px24RGB, TRGB{1, 2, 3}}}) {
        TPxBitmap src;
        src.Allocate(2, 1, c.Format);
        switch (c.Format) {
        case px1g:
            src.SetPixels_ie1g(1, 0, true);
            break;
        case px8p:
            src.SetPalette(5, TRGB{30, 20, 10});
            src.SetPixels_ie8(1, 0, 5);
            break;
        case px8g:
            src.SetPixels_ie8(1, 0, 77);
            break;
        case px16g:
            src.SetPixels_ie16g(1, 0, 0x1234);
            break;
        default:
            src.SetPixels_ie24RGB(1, 0, TRGB{1, 2, 3});
            break;
        }
        TBitmap t;
        MakeTarget(t, 4, 1, TRGB{9, 9, 9});
        src.RenderToTBitmap(&t, nullptr, nullptr, 0, 0, 4, 1, 0, 0, 2, 1, false, false, 255, rfNone, true);
        EXPECT_EQ(At(t, 0, 0), (TRGB{0, 0, 0})) << int(c.Format);
        EXPECT_EQ(At(t, 2, 0), c.Expected) << int(c.Format);
        EXPECT_EQ(At(t, 3, 0), c.Expected) << int(c.Format);
    }
}

TEST(PxRender, TransparencyAndAlphaBlendOverTheTarget) {
    TPxBitmap src;
    src.Allocate(2, 1, px24RGB);
    src.SetPixels_ie24RGB(0, 0, TRGB{255, 255, 255});
    src.SetPixels_ie24RGB(1, 0, TRGB{0, 0, 0});
    // Transparency 128: white over black gives 127, white over white stays 255, black over white 127.
    TBitmap black, white;
    MakeTarget(black, 2, 1, TRGB{0, 0, 0});
    MakeTarget(white, 2, 1, TRGB{255, 255, 255});
    src.RenderToTBitmap(&black, nullptr, nullptr, 0, 0, 2, 1, 0, 0, 2, 1, false, false, 128, rfNone, true);
    src.RenderToTBitmap(&white, nullptr, nullptr, 0, 0, 2, 1, 0, 0, 2, 1, false, false, 128, rfNone, true);
    EXPECT_EQ(At(black, 0, 0), (TRGB{127, 127, 127}));
    EXPECT_EQ(At(white, 0, 0), (TRGB{255, 255, 255}));
    EXPECT_EQ(At(white, 1, 0), (TRGB{127, 127, 127}));

    // The alpha channel: 0 leaves the target, 128 blends; the lower of alpha and transparency wins.
    src.GetAlphaChannel()->SetPixels_ie8(0, 0, 0);
    src.GetAlphaChannel()->SetPixels_ie8(1, 0, 128);
    src.GetAlphaChannel()->SetFull(false);
    TBitmap t;
    MakeTarget(t, 2, 1, TRGB{255, 255, 255});
    src.RenderToTBitmap(&t, nullptr, nullptr, 0, 0, 2, 1, 0, 0, 2, 1, true, false, 255, rfNone, true);
    EXPECT_EQ(At(t, 0, 0), (TRGB{255, 255, 255}));
    EXPECT_EQ(At(t, 1, 0), (TRGB{127, 127, 127}));
    MakeTarget(t, 2, 1, TRGB{255, 255, 255});
    src.RenderToTBitmap(&t, nullptr, nullptr, 0, 0, 2, 1, 0, 0, 2, 1, true, false, 64, rfNone, true);
    EXPECT_EQ(At(t, 1, 0), (TRGB{191, 191, 191}));
    // A white pixel of alpha 128 over black gives 127, as a transparency of 128 does.
    src.GetAlphaChannel()->SetPixels_ie8(0, 0, 128);
    MakeTarget(t, 2, 1, TRGB{0, 0, 0});
    src.RenderToTBitmap(&t, nullptr, nullptr, 0, 0, 2, 1, 0, 0, 2, 1, true, false, 255, rfNone, true);
    EXPECT_EQ(At(t, 0, 0), (TRGB{127, 127, 127}));
    src.GetAlphaChannel()->SetPixels_ie8(0, 0, 0);
    // Without EnableAlpha, or with the channel marked Full, the alpha channel is not read.
    for (bool full : {false, true}) {
        src.GetAlphaChannel()->SetFull(full);
        MakeTarget(t, 2, 1, TRGB{255, 255, 255});
        src.RenderToTBitmap(&t, nullptr, nullptr, 0, 0, 2, 1, 0, 0, 2, 1, full, false, 255, rfNone, true);
        EXPECT_EQ(At(t, 0, 0), (TRGB{255, 255, 255}));
        EXPECT_EQ(At(t, 1, 0), (TRGB{0, 0, 0}));
    }
}

TEST(PxRender, AnUpdateRectangleWritesExactlyItsPixels) {
    TPxBitmap src;
    MakeCoordinates(src, 20, 20);
    for (bool solid : {false, true}) {
        for (int32_t zoom : {1, 2}) {
            // Every target pixel outside the rectangle differs from its neighbours (as a view's overlays
            // may), so a row repeated from the row above must not carry anything beyond the rectangle.
            TBitmap t;
            MakeTarget(t, 40, 40);
            auto before = [](int32_t X, int32_t Y) { return TRGB{uint8_t(100 + X), uint8_t(100 + Y), 3}; };
            for (int32_t y = 0; y < 40; ++y)
                for (int32_t x = 0; x < 40; ++x)
                    static_cast<TRGB*>(t.ScanLine(y))[x] = before(x, y);
            const TRect upd{10, 10, 19, 19};
            src.RenderToTBitmap(&t, nullptr, &upd, 0, 0, 20 * zoom, 20 * zoom, 0, 0, 20, 20, false, solid,
                                255, rfNone, true);
            int32_t written = 0;
            for (int32_t y = 0; y < 40; ++y)
                for (int32_t x = 0; x < 40; ++x) {
                    const bool inside = x >= 10 && x <= 19 && y >= 10 && y <= 19;
                    const TRGB want = inside ? TRGB{uint8_t(x / zoom), uint8_t(y / zoom), 7} : before(x, y);
                    ASSERT_EQ(At(t, x, y), want) << x << "," << y << " solid " << solid << " zoom " << zoom;
                    written += inside;
                }
            EXPECT_EQ(written, 100);
        }
    }
}

TEST(PxRender, OneToOneCopiesTheSourceBytesAndClipsToBothBitmaps) {
    TPxBitmap src;
    src.Allocate(37, 23, px24RGB);
    for (int32_t y = 0; y < 23; ++y) {
        auto* r = static_cast<uint8_t*>(src.GetScanLine(y));
        for (int32_t x = 0; x < 37 * 3; ++x)
            r[x] = uint8_t(x * 31 + y * 17);
    }
    TBitmap t;
    MakeTarget(t, 37, 23);
    src.RenderToTBitmap(&t, nullptr, nullptr, 0, 0, 37, 23, 0, 0, 37, 23, false, false, 255, rfNone, true);
    for (int32_t y = 0; y < 23; ++y)
        EXPECT_EQ(std::memcmp(t.ScanLine(y), src.GetScanLine(y), 37 * 3), 0) << y;
    // Scrolled so that the image starts left of and above the target: the visible part is copied, and
    // nothing is read beyond the source when the rectangle reaches past it.
    MakeTarget(t, 37, 23, TRGB{5, 5, 5});
    src.RenderToTBitmap(&t, nullptr, nullptr, -4, -3, 37, 23, 0, 0, 37, 23, false, false, 255, rfNone, true);
    EXPECT_EQ(std::memcmp(t.ScanLine(0), static_cast<uint8_t*>(src.GetScanLine(3)) + 12, 33 * 3), 0);
    EXPECT_EQ(At(t, 33, 0), (TRGB{5, 5, 5}));
    MakeTarget(t, 37, 23, TRGB{5, 5, 5});
    src.RenderToTBitmap(&t, nullptr, nullptr, 0, 0, 37, 23, 30, 20, 37, 23, false, false, 255, rfNone, true);
    EXPECT_EQ(std::memcmp(t.ScanLine(0), static_cast<uint8_t*>(src.GetScanLine(20)) + 90, 7 * 3), 0);
    EXPECT_EQ(At(t, 7, 0), (TRGB{5, 5, 5}));
    EXPECT_EQ(At(t, 0, 3), (TRGB{5, 5, 5}));
}

TEST(PxRender, SolidBackgroundRowRepetitionGivesTheSamePicture) {
    TPxBitmap src;
    MakeCoordinates(src, 30, 17);
    TBitmap a, b;
    MakeTarget(a, 90, 60);
    MakeTarget(b, 90, 60);
    src.RenderToTBitmap(&a, nullptr, nullptr, 3, 2, 85, 55, 0, 0, 30, 17, false, false, 255, rfNone, true);
    src.RenderToTBitmap(&b, nullptr, nullptr, 3, 2, 85, 55, 0, 0, 30, 17, false, true, 255, rfNone, true);
    for (int32_t y = 0; y < 60; ++y)
        ASSERT_EQ(std::memcmp(a.ScanLine(y), b.ScanLine(y), 90 * 3), 0) << y;
}

TEST(PxRender, KeptTablesAreReusedAndRebuiltWhenTheGeometryChanges) {
    TPxBitmap src;
    MakeCoordinates(src, 50, 40);
    TBitmap t;
    MakeTarget(t, 120, 90);
    TPxRenderTables tables;
    src.RenderToTBitmap(&t, &tables, nullptr, 0, 0, 100, 80, 0, 0, 50, 40, false, false, 255, rfNone, false);
    ASSERT_EQ(tables.XTable.size(), 100u);
    ASSERT_EQ(tables.YTable.size(), 80u);
    EXPECT_EQ(tables.Rows.size(), 90u);
    EXPECT_EQ(tables.XTable[51], 25);
    // The same geometry over a part of the view reuses them.
    const int32_t* kept = tables.XTable.data();
    const TRect upd{0, 0, 9, 9};
    src.RenderToTBitmap(&t, &tables, &upd, 0, 0, 100, 80, 0, 0, 50, 40, false, false, 255, rfNone, false);
    EXPECT_EQ(tables.XTable.data(), kept);
    // Another zoom makes new ones; a target of another size too.
    src.RenderToTBitmap(&t, &tables, nullptr, 0, 0, 75, 60, 0, 0, 50, 40, false, false, 255, rfNone, false);
    EXPECT_EQ(tables.XTable.size(), 75u);
    EXPECT_EQ(tables.XTable[74], 49);
    t.SetSize(30, 30);
    src.RenderToTBitmap(&t, &tables, nullptr, 0, 0, 75, 60, 0, 0, 50, 40, false, false, 255, rfNone, false);
    EXPECT_EQ(tables.XTable.size(), 30u);
    EXPECT_EQ(tables.Rows.size(), 30u);
    EXPECT_EQ(At(t, 29, 29), (TRGB{19, 19, 7}));
    // Release gives them up.
    src.RenderToTBitmap(&t, &tables, nullptr, 0, 0, 75, 60, 0, 0, 50, 40, false, false, 255, rfNone, true);
    EXPECT_TRUE(tables.XTable.empty());
    EXPECT_TRUE(tables.Rows.empty());
}

TEST(PxRender, StepsOfVeryWideSourcesDoNotOverflow) {
    // 300,000 pixels shown in 3: the step is 100,000 x 16384, which needs more than 32 bits.
    TPxBitmap src;
    src.Allocate(300000, 1, px1g);
    src.SetPixels_ie1g(200000, 0, true);
    TBitmap t;
    MakeTarget(t, 3, 1, TRGB{7, 7, 7});
    src.RenderToTBitmap(&t, nullptr, nullptr, 0, 0, 3, 1, 0, 0, 300000, 1, false, false, 255, rfNone, true);
    EXPECT_EQ(At(t, 0, 0), (TRGB{0, 0, 0}));
    EXPECT_EQ(At(t, 2, 0), (TRGB{255, 255, 255}));
}

TEST(PxRender, NothingIsDrawnForEmptyRectanglesOrOtherTargetFormats) {
    TPxBitmap src;
    MakeCoordinates(src, 4, 4);
    TBitmap t;
    MakeTarget(t, 4, 4, TRGB{9, 9, 9});
    src.RenderToTBitmap(&t, nullptr, nullptr, 0, 0, 0, 4, 0, 0, 4, 4, false, false, 255, rfNone, true);
    src.RenderToTBitmap(&t, nullptr, nullptr, 0, 0, 4, 4, 0, 0, 0, 4, false, false, 255, rfNone, true);
    src.RenderToTBitmap(&t, nullptr, nullptr, 10, 10, 4, 4, 0, 0, 4, 4, false, false, 255, rfNone, true);
    EXPECT_EQ(At(t, 0, 0), (TRGB{9, 9, 9}));
    TBitmap mono;
    mono.SetPixelFormat(pf1bit);
    mono.SetSize(4, 4);
    src.RenderToTBitmap(&mono, nullptr, nullptr, 0, 0, 4, 4, 0, 0, 4, 4, false, false, 255, rfBSpline, true);
    EXPECT_EQ(mono.GetPixelFormat(), pf1bit);
    TPxBitmap empty;
    empty.RenderToTBitmap(&t, nullptr, nullptr, 0, 0, 4, 4, 0, 0, 4, 4, false, false, 255, rfNone, true);
    EXPECT_EQ(At(t, 0, 0), (TRGB{9, 9, 9}));
}

TEST(PxRender, FiltersResampleColourAndOneBitImages) {
    // A 2 x 2 colour image at 3 x 3 with the triangle filter: the middle is the average.
    TPxBitmap src;
    src.Allocate(2, 2, px24RGB);
    src.SetPixels_ie24RGB(0, 0, TRGB{0, 0, 0});
    src.SetPixels_ie24RGB(1, 0, TRGB{200, 200, 200});
    src.SetPixels_ie24RGB(0, 1, TRGB{200, 200, 200});
    src.SetPixels_ie24RGB(1, 1, TRGB{200, 200, 200});
    TBitmap t;
    MakeTarget(t, 3, 3);
    src.RenderToTBitmap(&t, nullptr, nullptr, 0, 0, 3, 3, 0, 0, 2, 2, false, false, 255, rfTriangle, true);
    EXPECT_EQ(At(t, 0, 0).r, 0);
    EXPECT_EQ(At(t, 2, 0).r, 200);
    EXPECT_EQ(At(t, 1, 0).r, 100);
    EXPECT_EQ(At(t, 1, 1).r, 150);
    // A 1-bit page reduced by 4 is averaged, so a one-pixel line stays visible as grey.
    TPxBitmap page;
    page.Allocate(16, 16, px1g);
    for (int32_t x = 0; x < 16; ++x)
        page.SetPixels_ie1g(x, 5, true);
    TBitmap small;
    MakeTarget(small, 4, 4, TRGB{9, 9, 9});
    page.RenderToTBitmap(&small, nullptr, nullptr, 0, 0, 4, 4, 0, 0, 16, 16, false, false, 255, rfTriangle,
                         true);
    EXPECT_GT(At(small, 1, 1).r, 0);
    EXPECT_LT(At(small, 1, 1).r, 255);
    EXPECT_EQ(At(small, 1, 3).r, 0);
    // Without a filter the same reduction drops the line.
    page.RenderToTBitmap(&small, nullptr, nullptr, 0, 0, 4, 4, 0, 0, 16, 16, false, false, 255, rfNone, true);
    for (int32_t y = 0; y < 4; ++y)
        EXPECT_EQ(At(small, 1, y).r, 0) << y;
}

TEST(PxRender, StretchRectToWritesPixelsAndOpacity) {
    TPxBitmap src;
    MakeCoordinates(src, 10, 10);
    TPxBitmap t;
    t.Allocate(20, 20, px24RGB);
    // Without an alpha channel the span's opacity is the transparency.
    src.StretchRectTo(&t, 2, 2, 10, 10, 0, 0, 10, 10, rfNone, 200);
    ASSERT_TRUE(t.GetHasAlphaChannel());
    EXPECT_EQ(t.GetAlpha(2, 2), 200);
    EXPECT_EQ(t.GetAlpha(11, 11), 200);
    EXPECT_EQ(t.GetAlpha(12, 12), 255);
    EXPECT_EQ(t.GetAlpha(1, 1), 255);
    EXPECT_EQ(t.GetPixels_ie24RGB(2, 2), (TRGB{0, 0, 7}));
    EXPECT_EQ(t.GetPixels_ie24RGB(11, 5), (TRGB{9, 3, 7}));
    // Doubled, with the source's alpha lowered to the transparency.
    src.GetAlphaChannel()->Fill(250);
    src.SetAlpha(3, 3, 20);
    src.GetAlphaChannel()->SetFull(false);
    TPxBitmap d;
    d.Allocate(20, 20, px24RGB);
    src.StretchRectTo(&d, 0, 0, 20, 20, 0, 0, 10, 10, rfNone, 100);
    EXPECT_EQ(d.GetPixels_ie24RGB(7, 19), (TRGB{3, 9, 7}));
    EXPECT_EQ(d.GetAlpha(6, 7), 20);
    EXPECT_EQ(d.GetAlpha(0, 0), 100);
    EXPECT_FALSE(d.GetAlphaChannel()->GetFull());
    // Grey sources are written too, as grey colour.
    TPxBitmap g;
    g.Allocate(2, 1, px8g);
    g.SetPixels_ie8(1, 0, 99);
    TPxBitmap gt;
    gt.Allocate(2, 1, px24RGB);
    g.StretchRectTo(&gt, 0, 0, 2, 1, 0, 0, 2, 1, rfNone, 255);
    EXPECT_EQ(gt.GetPixels_ie24RGB(1, 0), (TRGB{99, 99, 99}));
    gt.CheckIntegrity();
}

// Reads back what a canvas of a pf24bit bitmap received.
TEST(PxRender, RenderToCanvasDrawsStripsWithGamma) {
    TPxBitmap src;
    src.Allocate(3, 5, px24RGB);
    src.Fill(RGB(64, 64, 64));
    src.SetPixels_ie24RGB(2, 4, TRGB{255, 0, 128});
    for (double gamma : {1.0, 2.0}) {
        TBitmap t;
        MakeTarget(t, 10, 12, TRGB{1, 1, 1});
        src.RenderToCanvas(t.GetCanvas(), 1, 2, 6, 10, rfNone, gamma);
        const uint8_t grey = gamma == 1.0 ? 64 : 128;
        EXPECT_EQ(At(t, 1, 2), (TRGB{grey, grey, grey}));
        EXPECT_EQ(At(t, 6, 11), (gamma == 1.0 ? TRGB{255, 0, 128} : TRGB{255, 0, 181}));
        EXPECT_EQ(At(t, 0, 2), (TRGB{1, 1, 1}));
        EXPECT_EQ(At(t, 7, 2), (TRGB{1, 1, 1}));
        EXPECT_EQ(At(t, 1, 1), (TRGB{1, 1, 1}));
    }
}

TEST(PxRender, RenderToCanvasDrawsRowByRowWhenTheMemoryLimitIsTiny) {
    // A strip would hold no row at all under this limit; it holds one.
    TMemoryLimitOverride limit(8);
    TPxBitmap src;
    src.Allocate(4, 4, px8g);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            src.SetPixels_ie8(x, y, uint8_t(10 * x + y));
    TBitmap t;
    MakeTarget(t, 8, 8);
    src.RenderToCanvas(t.GetCanvas(), 0, 0, 8, 8, rfNone, 0);
    EXPECT_EQ(At(t, 7, 7), (TRGB{33, 33, 33}));
    EXPECT_EQ(At(t, 2, 4), (TRGB{12, 12, 12}));
    // With a filter a grey image is drawn in colour too.
    MakeTarget(t, 8, 8);
    src.RenderToCanvas(t.GetCanvas(), 0, 0, 8, 8, rfTriangle, 0);
    EXPECT_EQ(At(t, 7, 7), (TRGB{33, 33, 33}));
    EXPECT_EQ(At(t, 0, 0), (TRGB{0, 0, 0}));
}

} // namespace

namespace {

TEST(PxDrawDib, DrawingDibsOntoCanvases) {
    // A 4 x 1 DIB: black, white, black, white, bottom-up.
    struct {
        BITMAPINFOHEADER Header;
        uint8_t Bits[12 + 0];
    } dib;
    dib.Header.biWidth = 4;
    dib.Header.biHeight = 1;
    dib.Header.biBitCount = 24;
    const uint8_t row[12] = {0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255};
    std::memcpy(dib.Bits, row, sizeof row);
    TBitmap t;
    MakeTarget(t, 4, 2, TRGB{9, 9, 9});
    HDC dc = t.GetCanvas()->GetHandle();
    // At full size through a session.
    HDRAWDIB h = PxDrawDibOpen();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(PxDrawDibRealize(h, dc, false), 0u);
    EXPECT_TRUE(PxDrawDibDraw(h, dc, 0, 0, 4, 1, &dib.Header, dib.Bits, 0, 0, 4, 1, 0));
    PxDrawDibClose(h);
    EXPECT_EQ(At(t, 1, 0), (TRGB{255, 255, 255}));
    EXPECT_EQ(At(t, 2, 0), (TRGB{0, 0, 0}));
    // Shrunk to half, the colours are averaged.
    DrawDib(dc, 0, 1, 2, 1, &dib.Header, dib.Bits, 0, 0, 4, 1);
    EXPECT_GT(At(t, 0, 1).r, 64);
    EXPECT_LT(At(t, 0, 1).r, 192);
    // Without a session, a 24-bit DIB is drawn through one opened for the call.
    MakeTarget(t, 4, 2, TRGB{9, 9, 9});
    DrawDibDrawEmu(nullptr, t.GetCanvas()->GetHandle(), 0, 1, 4, 1, &dib.Header, dib.Bits, 0, 0, 4, 1, 0);
    EXPECT_EQ(At(t, 3, 1), (TRGB{255, 255, 255}));
    EXPECT_EQ(At(t, 3, 0), (TRGB{9, 9, 9}));
    EXPECT_FALSE(PxDrawDibDraw(nullptr, dc, 0, 0, 4, 1, &dib.Header, dib.Bits, 0, 0, 4, 1, 0));
}

TEST(PxDrawDib, FrameworkBitmapStretches) {
    TBitmap src;
    src.SetPixelFormat(pf24bit);
    src.SetSize(2, 1);
    static_cast<TRGB*>(src.ScanLine(0))[1] = TRGB{10, 20, 30};
    TBitmap dst;
    dst.SetSize(4, 2);
    Pximageproc::_PxBmpStretch(&src, &dst);
    EXPECT_EQ(dst.GetPixelFormat(), pf24bit);
    EXPECT_EQ(At(dst, 3, 1), (TRGB{10, 20, 30}));
    // A 1-bit page reduced by counting bits, on framework bitmaps.
    TBitmap page;
    page.SetPixelFormat(pf1bit);
    page.SetSize(8, 8);
    for (int32_t y = 0; y < 8; ++y)
        std::memset(page.ScanLine(y), y < 4 ? 0xFF : 0x00, 1);
    TBitmap grey;
    grey.SetSize(2, 2);
    Pximageproc::_SubResample1bitFiltered(&page, 0, 0, 7, 7, &grey);
    EXPECT_EQ(grey.GetPixelFormat(), pf24bit);
    EXPECT_EQ(At(grey, 0, 0).r, 255);
    EXPECT_LT(At(grey, 0, 1).r, 255);
    // And interpolated up.
    TBitmap up;
    up.SetSize(16, 16);
    Pximageproc::_ResampleLinear1Bit(&page, &up);
    EXPECT_EQ(At(up, 0, 0).r, 255);
    EXPECT_EQ(At(up, 15, 15).r, 0);
}

} // namespace
} // namespace pxutils_render_test
