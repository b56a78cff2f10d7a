// The image Fourier transform: sizes and padding, the transform against a direct DFT, the spectrum
// picture, the filters, the inverse transform and the processing component's entry points.
#include "imaging/core/pxfft.h"
#include "imaging/core/pximageproc.h"

#include "pxrgb_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>

namespace pxfft_test {

namespace {

// Red spans 50 .. 150 across the picture; green and blue are fixed patterns.
TRGB Ramp(int32_t X, int32_t Y) {
    return Rgb(50 + (X * 7 + Y * 3) % 101, (X * 13) & 0xFF, (Y * 17) & 0xFF);
}

// The transform of a W x H Ramp picture (which must be accepted).
std::unique_ptr<TPxFtImage> RampFT(int32_t W, int32_t H, TPxFtImageType Type) {
    TPxBitmap b;
    Paint24(b, W, H, Ramp);
    auto ft = std::make_unique<TPxFtImage>();
    EXPECT_TRUE(ft->BuildFT(&b, Type)) << W << "x" << H;
    return ft;
}

TEST(PxFft, PicturesArePaddedToACentredSquare) {
    const struct {
        int32_t W, H, Size, OffsetX, OffsetY;
    } cases[] = {
        {100, 60, 128, 14, 34}, {64, 64, 64, 0, 0}, {2, 1, 2, 0, 0}, {1, 3, 4, 1, 0}, {65, 64, 128, 31, 32},
    };
    for (const auto& c : cases) {
        TPxBitmap b;
        Paint24(b, c.W, c.H, Ramp);
        TPxFtImage ft;
        ASSERT_TRUE(ft.BuildFT(&b, pxitGrayscale)) << c.W << "x" << c.H;
        EXPECT_EQ(ft.GetSize(), c.Size) << c.W << "x" << c.H;
        EXPECT_EQ(ft.GetOffsetX(), c.OffsetX) << c.W << "x" << c.H;
        EXPECT_EQ(ft.GetOffsetY(), c.OffsetY) << c.W << "x" << c.H;
        TPxBitmap back;
        ft.BuildBitmap(&back);
        EXPECT_EQ(back.GetWidth(), c.W);
        EXPECT_EQ(back.GetHeight(), c.H);
        EXPECT_EQ(back.GetPixelFormat(), px24RGB);
    }
}

// A single pixel has no transform (the square would have side 1); other formats are not read. The object
// keeps what it held before.
TEST(PxFft, SinglePixelAndOtherFormatsAreRefused) {
    TPxBitmap good;
    Paint24(good, 8, 8, Ramp);
    TPxFtImage ft;
    ASSERT_TRUE(ft.BuildFT(&good, pxitRGB));
    TPxBitmap one;
    Solid24(one, 1, 1, Rgb(200, 10, 10));
    EXPECT_FALSE(ft.BuildFT(&one, pxitRGB));
    TPxBitmap grey;
    grey.Allocate(8, 8, px8g);
    EXPECT_FALSE(ft.BuildFT(&grey, pxitGrayscale));
    EXPECT_FALSE(ft.BuildFT(nullptr, pxitGrayscale));
    EXPECT_EQ(ft.GetImageType(), pxitRGB);
    EXPECT_EQ(ft.GetSize(), 8);
    EXPECT_NE(ft.GetComplexImage(4, 4).RedRe, nullptr);

    TPxImageProc p(nullptr);
    Solid24(*p.GetPxBitmap(), 1, 1, Rgb(1, 2, 3));
    EXPECT_EQ(p.FTCreateImage(pxitRGB, -1, -1), nullptr);
}

// A uniform picture normalises to 1 everywhere; its unitary transform is Size at the centre (the
// centring modulation moves the zero frequency there) and nothing elsewhere.
TEST(PxFft, UniformPictureHasOnlyTheCentreFrequency) {
    TPxBitmap b;
    Solid24(b, 64, 64, Rgb(90, 90, 90));
    TPxFtImage ft;
    ASSERT_TRUE(ft.BuildFT(&b, pxitGrayscale));
    double worst = 0;
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            const TPxComplexImage c = ft.GetComplexImage(x, y);
            ASSERT_NE(c.GrayRe, nullptr);
            EXPECT_EQ(c.RedRe, nullptr);
            if (x == 32 && y == 32) {
                EXPECT_NEAR(*c.GrayRe, 64.0, 1e-3);
                EXPECT_NEAR(*c.GrayIm, 0.0, 1e-3);
            } else {
                worst = std::max({worst, std::fabs(double(*c.GrayRe)), std::fabs(double(*c.GrayIm))});
            }
        }
    EXPECT_LT(worst, 1e-4);
}

// Every cell against the direct sum X(k, l) = 1 / N x sum of x(m, n) (-1)^(m + n) e^(-2 pi i (km + ln) / N),
// x being the channel divided by its maximum, on a picture with a non-square part and padding.
TEST(PxFft, TransformMatchesTheDirectSum) {
    std::mt19937 rng(52); // fixed seed
    TPxBitmap b;
    Paint24(b, 13, 9, [&](int32_t, int32_t) { return Rgb(int32_t(rng() % 256), int32_t(rng() % 256), 7); });
    TPxFtImage ft;
    ASSERT_TRUE(ft.BuildFT(&b, pxitRGB));
    const int32_t n = 16, ox = 1, oy = 3;
    ASSERT_EQ(ft.GetSize(), n);
    ASSERT_EQ(ft.GetOffsetX(), ox);
    ASSERT_EQ(ft.GetOffsetY(), oy);
    double maxRed = 0;
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 13; ++x)
            maxRed = std::max(maxRed, double(b.GetPixels_ie24RGB(x, y).r));
    for (int32_t l = 0; l < n; ++l)
        for (int32_t k = 0; k < n; ++k) {
            std::complex<double> sum = 0;
            for (int32_t y = 0; y < 9; ++y)
                for (int32_t x = 0; x < 13; ++x) {
                    const int32_t m = x + ox, r = y + oy;
                    const double v = b.GetPixels_ie24RGB(x, y).r / maxRed * (((m + r) & 1) ? -1 : 1);
                    sum += v * std::polar(1.0, -2 * std::numbers::pi * (double(k) * m + double(l) * r) / n);
                }
            sum /= n;
            const TPxComplexImage c = ft.GetComplexImage(k, l);
            EXPECT_NEAR(*c.RedRe, sum.real(), 1e-4) << k << "," << l;
            EXPECT_NEAR(*c.RedIm, sum.imag(), 1e-4) << k << "," << l;
        }
    // Blue is 7 everywhere in the picture: divided by itself, a padded block of ones.
    EXPECT_NEAR(*ft.GetComplexImage(8, 8).BlueRe, 13.0 * 9.0 / n, 1e-4);
}

// The smallest squares, of side 2 (and 4 for comparison), against the direct sum: a transform of two
// points has no quarter turn in its sine table to take the cosine from. A uniform 2 x 2 picture has
// only the centre frequency, 1 (the normalised mean) times the side.
TEST(PxFft, SquaresOfSideTwoMatchTheDirectSum) {
    struct TCase {
        int32_t W, H;
    };
    std::mt19937 rng(7); // fixed seed
    for (TCase c : {TCase{2, 2}, TCase{2, 1}, TCase{1, 2}, TCase{3, 4}}) {
        TPxBitmap b;
        Paint24(b, c.W, c.H, [&](int32_t, int32_t) { return Rgb(int32_t(rng() % 256), 0, 0); });
        TPxFtImage ft;
        ASSERT_TRUE(ft.BuildFT(&b, pxitRGB));
        const int32_t n = ft.GetSize(), ox = ft.GetOffsetX(), oy = ft.GetOffsetY();
        double maxRed = 1;
        for (int32_t y = 0; y < c.H; ++y)
            for (int32_t x = 0; x < c.W; ++x)
                maxRed = std::max(maxRed, double(b.GetPixels_ie24RGB(x, y).r));
        for (int32_t l = 0; l < n; ++l)
            for (int32_t k = 0; k < n; ++k) {
                std::complex<double> sum = 0;
                for (int32_t y = 0; y < c.H; ++y)
                    for (int32_t x = 0; x < c.W; ++x) {
                        const int32_t m = x + ox, r = y + oy;
                        const double v = b.GetPixels_ie24RGB(x, y).r / maxRed * (((m + r) & 1) ? -1 : 1);
                        sum +=
                            v * std::polar(1.0, -2 * std::numbers::pi * (double(k) * m + double(l) * r) / n);
                    }
                sum /= n;
                const TPxComplexImage cell = ft.GetComplexImage(k, l);
                EXPECT_NEAR(*cell.RedRe, sum.real(), 1e-5) << c.W << "x" << c.H << " at " << k << "," << l;
                EXPECT_NEAR(*cell.RedIm, sum.imag(), 1e-5) << c.W << "x" << c.H << " at " << k << "," << l;
            }
    }
    TPxBitmap uniform;
    Solid24(uniform, 2, 2, Rgb(90, 90, 90));
    TPxFtImage ft;
    ASSERT_TRUE(ft.BuildFT(&uniform, pxitGrayscale));
    for (int32_t l = 0; l < 2; ++l)
        for (int32_t k = 0; k < 2; ++k) {
            EXPECT_NEAR(*ft.GetComplexImage(k, l).GrayRe, k == 1 && l == 1 ? 2.0 : 0.0, 1e-6)
                << k << "," << l;
            EXPECT_NEAR(*ft.GetComplexImage(k, l).GrayIm, 0.0, 1e-6) << k << "," << l;
        }
}

// The inverse transform gives each channel back stretched over the whole square: without padding to
// 0 .. 255; with the black padding as the minimum, from about 50 x 255 / 150 up to 255.
TEST(PxFft, InverseStretchesEachChannel) {
    const struct { int32_t W, H, Low; } cases[] = {{64, 64, 0}, {100, 60, 50 * 255 / 150}};
    for (const auto& c : cases) {
        TPxBitmap b;
        Paint24(b, c.W, c.H, Ramp);
        TPxFtImage ft;
        ASSERT_TRUE(ft.BuildFT(&b, pxitRGB));
        TPxBitmap back;
        ft.BuildBitmap(&back);
        int32_t lo = 255, hi = 0, worst = 0;
        for (int32_t y = 0; y < c.H; ++y)
            for (int32_t x = 0; x < c.W; ++x) {
                const int32_t r = back.GetPixels_ie24RGB(x, y).r;
                lo = std::min(lo, r);
                hi = std::max(hi, r);
                // The stretch of red from its own range (padding 0 when there is some).
                const double lowIn = c.Low == 0 ? 50 : 0;
                const double want = (b.GetPixels_ie24RGB(x, y).r - lowIn) * 255 / (150 - lowIn);
                worst = std::max(worst, int32_t(std::fabs(r - want) + 0.999));
            }
        EXPECT_NEAR(lo, c.Low, 1) << c.W;
        EXPECT_GE(hi, 254) << c.W;
        EXPECT_LE(worst, 1) << c.W;
    }
}

// The spectrum picture: log magnitudes stretched per plane; a grey transform fills all three channels.
TEST(PxFft, SpectrumPicture) {
    TPxBitmap s;
    RampFT(20, 12, pxitGrayscale)->GetFTImage(&s);
    ASSERT_EQ(s.GetWidth(), 32);
    ASSERT_EQ(s.GetHeight(), 32);
    ASSERT_EQ(s.GetPixelFormat(), px24RGB);
    // The zero frequency is the largest magnitude of a picture of positive values.
    EXPECT_GE(s.GetPixels_ie24RGB(16, 16).r, 254);
    int32_t lo = 255;
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x) {
            const TRGB c = s.GetPixels_ie24RGB(x, y);
            ASSERT_TRUE(c.r == c.g && c.g == c.b);
            lo = std::min<int32_t>(lo, c.r);
        }
    EXPECT_EQ(lo, 0);
}

TEST(PxFft, Filters) {
    const std::unique_ptr<TPxFtImage> base = RampFT(16, 16, pxitRGB);
    // Which cells each filter leaves (c = 8): a cell is kept when Kept(x, y) says so.
    const struct {
        const char* Name;
        std::function<void(TPxFtImage&)> Apply;
        std::function<bool(int32_t, int32_t)> Kept;
    } cases[] = {
        {"HiPass(0)", [](TPxFtImage& f) { f.HiPass(0); },
         [](int32_t x, int32_t y) { return x != 8 || y != 8; }},
        {"LoPass(0)", [](TPxFtImage& f) { f.LoPass(0); },
         [](int32_t x, int32_t y) { return x == 8 && y == 8; }},
        {"LoPass(16)", [](TPxFtImage& f) { f.LoPass(16); }, [](int32_t, int32_t) { return true; }},
        // Distance Trunc(sqrt(dx^2 + dy^2)): (10, 10) is 2.83 -> 2, cleared by HiPass(2); (11, 10) is 3.6.
        {"HiPass(2)", [](TPxFtImage& f) { f.HiPass(2); },
         [](int32_t x, int32_t y) { return (x - 8) * (x - 8) + (y - 8) * (y - 8) >= 9; }},
        {"ClearZone(2, 3, 4, 5)", [](TPxFtImage& f) { f.ClearZone(2, 3, 4, 5); },
         [](int32_t x, int32_t y) { return x < 2 || x > 4 || y < 3 || y > 5; }},
        {"ClearZone crossed", [](TPxFtImage& f) { f.ClearZone(5, 3, 4, 5); },
         [](int32_t, int32_t) { return true; }},
    };
    for (const auto& c : cases) {
        TPxFtImage ft;
        ft.Assign(base.get());
        c.Apply(ft);
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x) {
                const TPxComplexImage was = base->GetComplexImage(x, y), now = ft.GetComplexImage(x, y);
                for (auto [w, n] : std::initializer_list<std::pair<float*, float*>>{
                         {was.RedRe, now.RedRe}, {was.GreenIm, now.GreenIm}, {was.BlueRe, now.BlueRe}})
                    ASSERT_EQ(*n, c.Kept(x, y) ? *w : 0.0f) << c.Name << " " << x << "," << y;
            }
    }
}

// Assign makes an independent copy; FreeAll empties the object.
TEST(PxFft, AssignCopiesIndependently) {
    const std::unique_ptr<TPxFtImage> original = RampFT(10, 7, pxitGrayscale);
    TPxFtImage& a = *original;
    TPxFtImage c;
    c.Assign(&a);
    EXPECT_EQ(c.GetSize(), 16);
    EXPECT_EQ(c.GetOrgWidth(), 10);
    EXPECT_EQ(c.GetOrgHeight(), 7);
    EXPECT_EQ(c.GetOffsetX(), 3);
    EXPECT_EQ(c.GetOffsetY(), 4);
    c.LoPass(0);
    EXPECT_NE(*a.GetComplexImage(0, 0).GrayRe, 0.0f);
    EXPECT_EQ(*c.GetComplexImage(0, 0).GrayRe, 0.0f);
    TPxBitmap fromCopy, fromOriginal;
    c.HiPass(-1);
    c.ClearZone(0, 0, 15, 15);
    c.BuildBitmap(&fromCopy);
    a.BuildBitmap(&fromOriginal);
    EXPECT_EQ(fromCopy.GetPixels_ie24RGB(3, 3), Rgb(0, 0, 0)); // nothing left: max = min gives 0
    EXPECT_NE(fromOriginal.GetPixels_ie24RGB(3, 3), Rgb(0, 0, 0));
    a.FreeAll();
    EXPECT_EQ(a.GetImageType(), pxitUnknown);
    EXPECT_EQ(a.GetComplexImage(0, 0).GrayRe, nullptr);
    a.LoPass(0); // nothing to filter
}

TEST(PxFft, ProgressRisesOncePerColumnAndStaysBelow100) {
    TPxBitmap b;
    Paint24(b, 30, 20, Ramp);
    TProgressLog log;
    TPxFtImage ft;
    ft.SetOnProgress(log.Handler());
    ASSERT_TRUE(ft.BuildFT(&b, pxitRGB));
    ASSERT_EQ(log.Reports.size(), 3u * 32u);
    // Column 31 of the blue plane: Trunc(100 / 96 x (31 + 2 x 32)).
    EXPECT_TRUE(log.RisesTo(98));
    TPxBitmap back;
    log.Reports.clear();
    ft.BuildBitmap(&back);
    EXPECT_EQ(log.Reports.size(), 3u * 32u);
    EXPECT_TRUE(log.RisesTo(98));
}

TEST(PxFft, ProcessingComponentEntryPoints) {
    TPxImageProc p(nullptr);
    TPxBitmap& b = *p.GetPxBitmap();
    // Nothing to transform in an empty or 8-bit picture.
    EXPECT_EQ(p.FTCreateImage(pxitRGB, -1, -1), nullptr);
    b.Allocate(8, 8, px8g);
    EXPECT_EQ(p.FTCreateImage(pxitRGB, -1, -1), nullptr);

    Paint24(b, 512, 384, Ramp);
    TProgressLog log;
    p.SetOnProgress(log.Handler());
    std::unique_ptr<TPxFtImage> ft = p.FTCreateImage(pxitGrayscale, 256, -1);
    ASSERT_NE(ft, nullptr);
    EXPECT_EQ(ft->GetSize(), 256);
    EXPECT_EQ(ft->GetOrgWidth(), 256);
    EXPECT_EQ(ft->GetOrgHeight(), 192);
    EXPECT_FALSE(log.Reports.empty()); // the component's handler was handed on
    ft = p.FTCreateImage(pxitGrayscale, -1, 96);
    ASSERT_NE(ft, nullptr);
    EXPECT_EQ(ft->GetOrgWidth(), 128);
    EXPECT_EQ(ft->GetOrgHeight(), 96);
    EXPECT_EQ(p.FTCreateImage(pxitGrayscale, 0, -1), nullptr); // stretched to nothing

    // The image itself, no undo; then its spectrum and its inverse replace the picture.
    Paint24(b, 40, 30, Ramp);
    ft = p.FTCreateImage(pxitRGB, -1, -1);
    ASSERT_NE(ft, nullptr);
    EXPECT_EQ(ft->GetSize(), 64);
    p.FTDisplayFrom(ft.get());
    EXPECT_EQ(b.GetWidth(), 64);
    EXPECT_EQ(b.GetHeight(), 64);
    p.FTConvertFrom(ft.get());
    EXPECT_EQ(b.GetWidth(), 40);
    EXPECT_EQ(b.GetHeight(), 30);
    EXPECT_EQ(p.GetUndoCount(), 0);
    TPxFtImage empty;
    p.FTConvertFrom(&empty); // nothing transformed: the picture stays
    p.FTDisplayFrom(nullptr);
    EXPECT_EQ(b.GetWidth(), 40);
}

} // namespace
} // namespace pxfft_test
