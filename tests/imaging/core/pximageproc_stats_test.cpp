// Image statistics: histograms, the number of colours, the mean colour of every pixel format, density
// profiles, the grey test, error measures between two pictures, exact comparisons (bitmaps of other
// formats are never equal) and the palette a quantizer chooses. None of them changes the picture.
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_routines.h"
#include "imaging/core/pximageproc_stats.h"

#include "pxcore_fixtures.h"

#include "platform/gui/graphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace pximageproc_stats_test {

using namespace Pximageproc;

namespace {

// A picture of one row with the given colours.
void Row(TPxBitmap& B, const std::vector<TRGB>& Colours) {
    B.Allocate(int32_t(Colours.size()), 1, px24RGB);
    for (size_t x = 0; x < Colours.size(); ++x)
        B.SetPixels_ie24RGB(int32_t(x), 0, Colours[x]);
}

TRGB Grey(uint8_t V) {
    return TRGB{V, V, V};
}

TRGB Pattern(int32_t X, int32_t Y) {
    return TRGB{uint8_t(X * 40 + Y), uint8_t(Y * 50), uint8_t(X + Y * 3)};
}

void FillPattern24(TPxBitmap& B, int32_t W, int32_t H) {
    B.Allocate(W, H, px24RGB);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            B.SetPixels_ie24RGB(x, y, Pattern(x, y));
}

} // namespace

// The mean colour in every format: row means (integer division by the width) averaged over the rows.
TEST(PxStats, MeanColourOfEveryFormat) {
    TPxBitmap b;
    Row(b, {Grey(0), Grey(0), Grey(255)});
    auto mean = [](TPxBitmap& B) {
        int32_t r = 0, g = 0, bl = 0;
        _GetMediaContrastRGB(&B, r, g, bl);
        return std::vector<int32_t>{r, g, bl};
    };
    EXPECT_EQ(mean(b), (std::vector<int32_t>{85, 85, 85}));

    // Row means are truncated before the rows are averaged: (1 div 2 + 3 div 2) div 2 = 0, not 1.
    b.Allocate(2, 2, px8g);
    b.SetPixels_ie8(0, 0, 1);
    b.SetPixels_ie8(1, 1, 3);
    EXPECT_EQ(mean(b), (std::vector<int32_t>{0, 0, 0}));

    // Red, green and blue stay apart.
    Row(b, {TRGB{10, 20, 30}, TRGB{30, 40, 50}});
    EXPECT_EQ(mean(b), (std::vector<int32_t>{40, 30, 20}));

    // px1g: set bits are white; px8p: the palette colours; px16g: the 16-bit values themselves.
    b.Allocate(4, 1, px1g);
    b.SetPixels_ie1g(0, 0, true);
    EXPECT_EQ(mean(b), (std::vector<int32_t>{63, 63, 63}));
    b.Allocate(2, 1, px8p);
    b.SetPalette(3, TRGB{2, 100, 200});
    b.SetPixels_ie8(0, 0, 3);
    EXPECT_EQ(mean(b), (std::vector<int32_t>{100, 50, 1}));
    b.Allocate(2, 1, px16g);
    b.SetPixels_ie16g(0, 0, 60000);
    b.SetPixels_ie16g(1, 0, 1000);
    EXPECT_EQ(mean(b), (std::vector<int32_t>{30500, 30500, 30500}));

    // No pixels to average: the middle grey.
    TPxBitmap empty;
    EXPECT_EQ(mean(empty), (std::vector<int32_t>{128, 128, 128}));
}

TEST(PxStats, GreyHistogramOfEveryFormatAndTheGreyTest) {
    std::array<int64_t, 256> c{};
    TPxBitmap b;
    // Grey of (red 255, green 0, blue 0) is 21 x 255 div 100 = 53; pure blue 20.
    Row(b, {TRGB{0, 0, 255}, TRGB{255, 0, 0}, TRGB{255, 0, 0}, Grey(7)});
    _CalcGrayHistogram(&b, c);
    EXPECT_EQ(c[53], 1);
    EXPECT_EQ(c[20], 2);
    EXPECT_EQ(c[7], 1);
    EXPECT_FALSE(_IsGrayScaleBitmap(&b));
    Row(b, {Grey(0), Grey(9), Grey(255)});
    EXPECT_TRUE(_IsGrayScaleBitmap(&b));

    b.Allocate(10, 2, px1g);
    b.SetPixels_ie1g(3, 1, true);
    _CalcGrayHistogram(&b, c);
    EXPECT_EQ(c[0], 19);
    EXPECT_EQ(c[1], 1);
    EXPECT_FALSE(_IsGrayScaleBitmap(&b));

    b.Allocate(3, 1, px16g);
    b.SetPixels_ie16g(0, 0, 0xFFFF);
    b.SetPixels_ie16g(1, 0, 0x01FF);
    _CalcGrayHistogram(&b, c);
    EXPECT_EQ(c[255], 1);
    EXPECT_EQ(c[1], 1);
    EXPECT_EQ(c[0], 1);

    b.Allocate(2, 1, px8p);
    b.SetPalette(0, TRGB{0, 0, 255});
    b.SetPalette(1, Grey(200));
    b.SetPixels_ie8(1, 0, 1);
    _CalcGrayHistogram(&b, c);
    EXPECT_EQ(c[53], 1);
    EXPECT_EQ(c[200], 1);

    b.Allocate(2, 2, px8g);
    b.Fill(31);
    _CalcGrayHistogram(&b, c);
    EXPECT_EQ(c[31], 4);
    EXPECT_FALSE(_IsGrayScaleBitmap(&b));
}

TEST(PxStats, HistogramOfARectangle) {
    TPxBitmap b;
    Row(b, {TRGB{1, 2, 3}, TRGB{1, 5, 3}, TRGB{0, 0, 255}, TRGB{9, 9, 9}});
    THistogram h;
    h[200].r = 99;
    // Columns 1 .. 3 (the right edge clipped).
    _GetHistogram(&b, h, 1, 0, 40, 5);
    EXPECT_EQ(h[200].r, 0u);
    EXPECT_EQ(h[3].r, 1u);
    EXPECT_EQ(h[255].r, 1u);
    EXPECT_EQ(h[9].r, 1u);
    EXPECT_EQ(h[5].g, 1u);
    EXPECT_EQ(h[1].b, 1u);
    EXPECT_EQ(h[53].gray, 1u);
    EXPECT_EQ(h[9].gray, 1u);
    EXPECT_EQ(h[4].gray, 1u); // (21 x 3 + 71 x 5 + 8 x 1) div 100
    uint32_t total = 0;
    for (const THistogramItem& i : h)
        total += i.gray;
    EXPECT_EQ(total, 3u);
}

TEST(PxStats, ComponentHistogramAndColourCount) {
    TPxImageProc p(nullptr);
    TPxBitmap* b = p.GetPxBitmap();
    b->Allocate(5, 4, px24RGB);
    b->Fill(RGB2TColor(12, 34, 56));
    EXPECT_EQ(p.CalcImageNumColors(), 1);
    THistogram h;
    p.GetHistogram(h);
    EXPECT_EQ(h[12].r, 20u);
    EXPECT_EQ(h[34].g, 20u);
    EXPECT_EQ(h[56].b, 20u);

    FillPattern24(*b, 6, 5);
    EXPECT_EQ(p.CalcImageNumColors(), 30);
    b->SetPixels_ie24RGB(5, 4, Pattern(0, 0));
    EXPECT_EQ(p.CalcImageNumColors(), 29);
    // Statistics push no undo entry and change nothing.
    EXPECT_EQ(p.GetUndoCount(), 0);

    // A 1-bit picture has two colours, even when every pixel is black; other formats count 0 and get
    // no histogram written.
    b->Allocate(3, 3, px1g);
    EXPECT_EQ(p.CalcImageNumColors(), 2);
    b->Allocate(3, 3, px8g);
    EXPECT_EQ(p.CalcImageNumColors(), 0);
    h[0].r = 4242;
    p.GetHistogram(h);
    EXPECT_EQ(h[0].r, 4242u);
}

TEST(PxStats, DensityProfiles) {
    TPxImageProc p(nullptr);
    TPxBitmap* b = p.GetPxBitmap();
    // A black picture stays all zeros (no scaling by a maximum of 0).
    b->Allocate(4, 3, px24RGB);
    TPxDensityHistogram d;
    p.CalcDensityHistogram(d, 100, 50);
    EXPECT_EQ(d.Vert, (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(d.Horiz, (std::vector<int32_t>{0, 0, 0, 0}));

    // 1 bit: set pixels per row and column, scaled so the largest becomes the norm.
    b->Allocate(4, 3, px1g);
    for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {2, 0}, {0, 1}, {0, 2}, {3, 2}})
        b->SetPixels_ie1g(x, y, true);
    std::vector<int32_t> per;
    p.SetOnProgress([&](TObject*, int32_t Per) { per.push_back(Per); });
    p.CalcDensityHistogram(d, 90, 30);
    EXPECT_EQ(d.Vert, (std::vector<int32_t>{90, 30, 60}));
    EXPECT_EQ(d.Horiz, (std::vector<int32_t>{30, 10, 10, 10}));
    EXPECT_EQ(per, (std::vector<int32_t>{40, 80, 100}));

    // 24 bits: the grey levels summed.
    b->Allocate(2, 2, px24RGB);
    b->SetPixels_ie24RGB(0, 0, Grey(200));
    b->SetPixels_ie24RGB(1, 0, Grey(100));
    b->SetPixels_ie24RGB(1, 1, Grey(50));
    p.CalcDensityHistogram(d, 300, 250);
    EXPECT_EQ(d.Vert, (std::vector<int32_t>{300, 50}));
    EXPECT_EQ(d.Horiz, (std::vector<int32_t>{250, 187}));

    // Other formats leave the profiles as they were.
    b->Allocate(2, 2, px8g);
    p.CalcDensityHistogram(d, 1, 1);
    EXPECT_EQ(d.Vert, (std::vector<int32_t>{300, 50}));
}

TEST(PxStats, ErrorMeasuresBetweenTwoPictures) {
    TPxImageProc p(nullptr);
    FillPattern24(*p.GetPxBitmap(), 8, 6);
    TPxBitmap same;
    FillPattern24(same, 8, 6);
    const TPxImageEquality marked{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    TPxImageEquality e = marked;
    EXPECT_TRUE(p.ComputeImageEquality(&same, e));
    EXPECT_EQ((std::vector<double>{e.psnr_min, e.psnr_max, e.mse_min, e.mse_max, e.rmse_min, e.rmse_max,
                                   e.pae_min, e.pae_max, e.mae_min, e.mae_max}),
              std::vector<double>(10, 0.0));

    // Different sizes, or a picture of another format: false, and the results stay as passed.
    struct Case {
        int32_t W, H;
        TPxPixelFormat F;
    };
    for (Case c : {Case{8, 5, px24RGB}, Case{7, 6, px24RGB}, Case{8, 6, px8g}}) {
        TPxBitmap other;
        other.Allocate(c.W, c.H, c.F);
        e = marked;
        EXPECT_FALSE(p.ComputeImageEquality(&other, e));
        EXPECT_EQ(e.psnr_min, 1);
        EXPECT_EQ(e.mae_max, 10);
    }

    // A second picture darker by 10 in red and green and by 4 in blue everywhere.
    p.GetPxBitmap()->Allocate(4, 4, px24RGB);
    p.GetPxBitmap()->Fill(RGB2TColor(100, 100, 100));
    TPxBitmap darker;
    darker.Allocate(4, 4, px24RGB);
    darker.Fill(RGB2TColor(90, 90, 96));
    EXPECT_FALSE(p.ComputeImageEquality(&darker, e));
    EXPECT_DOUBLE_EQ(e.mse_min, 16);
    EXPECT_DOUBLE_EQ(e.mse_max, 100);
    EXPECT_DOUBLE_EQ(e.rmse_min, 4);
    EXPECT_DOUBLE_EQ(e.rmse_max, 10);
    EXPECT_DOUBLE_EQ(e.pae_min, 4);
    EXPECT_DOUBLE_EQ(e.pae_max, 10);
    EXPECT_DOUBLE_EQ(e.mae_min, 4);
    EXPECT_DOUBLE_EQ(e.mae_max, 10);
    EXPECT_NEAR(e.psnr_min, 20 * std::log10(25.5), 1e-9);
    EXPECT_NEAR(e.psnr_max, 20 * std::log10(255 / 4.0), 1e-9);
}

TEST(PxStats, ExactComparisonOfPixelStores) {
    TPxBitmap a, b;
    FillPattern24(a, 5, 3);
    FillPattern24(b, 5, 3);
    EXPECT_TRUE(_BitmapCompareXEx(&a, &b));
    b.SetPixels_ie24RGB(4, 2, TRGB{1, 1, 1});
    EXPECT_FALSE(_BitmapCompareXEx(&a, &b));

    // An alpha channel on one side only, then different alpha values.
    FillPattern24(b, 5, 3);
    b.GetAlphaChannel();
    EXPECT_FALSE(_BitmapCompareXEx(&a, &b));
    a.GetAlphaChannel();
    EXPECT_TRUE(_BitmapCompareXEx(&a, &b));
    b.SetAlpha(2, 1, 7);
    EXPECT_FALSE(_BitmapCompareXEx(&a, &b));

    // Pixel stores of the same size in other formats are not equal, whichever is first (the first's
    // row length is longer than the second's rows).
    for (TPxPixelFormat f : {px1g, px8g, px16g}) {
        TPxBitmap other;
        other.Allocate(5, 3, f);
        FillPattern24(a, 5, 3);
        EXPECT_FALSE(_BitmapCompareXEx(&a, &other)) << int(f);
        EXPECT_FALSE(_BitmapCompareXEx(&other, &a)) << int(f);
    }
}

TEST(PxStats, ExactComparisonOfFrameworkBitmaps) {
    auto make = [](TPixelFormat F, int W, int H, uint8_t Fill) {
        auto b = std::make_unique<TBitmap>();
        b->SetPixelFormat(F);
        b->SetSize(W, H);
        const size_t len = size_t(Pxutils::_PixelFormat2RowLen(W, F));
        for (int y = 0; y < H; ++y)
            std::memset(b->ScanLine(y), Fill, len);
        return b;
    };
    auto a = make(pf24bit, 7, 4, 0x33);
    auto b = make(pf24bit, 7, 4, 0x33);
    EXPECT_TRUE(_BitmapCompareX(a.get(), b.get()));
    static_cast<uint8_t*>(b->ScanLine(3))[20] = 0x34;
    EXPECT_FALSE(_BitmapCompareX(a.get(), b.get()));
    EXPECT_FALSE(_BitmapCompareX(a.get(), make(pf24bit, 7, 5, 0x33).get()));
    // Other formats: never equal, and the second is never read with the first's (longer) rows.
    auto wide = make(pf32bit, 7, 4, 0x33);
    auto narrow = make(pf1bit, 7, 4, 0x33);
    EXPECT_FALSE(_BitmapCompareX(wide.get(), narrow.get()));
    EXPECT_FALSE(_BitmapCompareX(narrow.get(), wide.get()));
    EXPECT_FALSE(_BitmapCompareX(a.get(), wide.get()));
}

TEST(PxStats, PaletteOfAFewColours) {
    TPxImageProc p(nullptr);
    Row(*p.GetPxBitmap(), {TRGB{1, 2, 3}, TRGB{4, 5, 6}, TRGB{1, 2, 3}, TRGB{7, 8, 9}});
    std::vector<TRGB> pal(16, Grey(99));
    p.CalcImagePalette(pal.data(), int32_t(pal.size()), 16);
    EXPECT_EQ(pal[0], (TRGB{1, 2, 3}));
    EXPECT_EQ(pal[1], (TRGB{4, 5, 6}));
    EXPECT_EQ(pal[2], (TRGB{7, 8, 9}));
    EXPECT_EQ(pal[3], Grey(99));
    // A buffer that cannot hold the colours asked for is not written.
    std::vector<TRGB> small(4, Grey(99));
    p.CalcImagePalette(small.data(), int32_t(small.size()), 16);
    EXPECT_EQ(small[0], Grey(99));
}

} // namespace pximageproc_stats_test
