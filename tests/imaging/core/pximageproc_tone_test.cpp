// Tone operations: grey, contrast, thresholds, colour ranges, negatives, filling, the equalizations,
// gamma and blending, through their workers and the processing component.
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_colour.h"
#include "imaging/core/pximageproc_routines.h"
#include "imaging/core/pximageproc_stats.h"

#include "pxrgb_fixtures.h"
#include "pxselection_testview.h"

#include "platform/gui/graphics.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace pximageproc_tone_test {

using namespace Pximageproc;

namespace {

// Pixel (X, Y) of B against Expected(X, Y) for the whole picture.
void ExpectPicture(TPxBitmap& B, const std::function<TRGB(int32_t, int32_t)>& Expected) {
    for (int32_t y = 0; y < B.GetHeight(); ++y)
        for (int32_t x = 0; x < B.GetWidth(); ++x)
            ASSERT_EQ(B.GetPixels_ie24RGB(x, y), Expected(x, y)) << "pixel " << x << "," << y;
}

TEST(PxTone, GreyLevelsOfKnownColours) {
    const struct {
        TRGB In;
        int32_t Grey;
    } cases[] = {{Rgb(255, 0, 0), 53},  {Rgb(0, 255, 0), 181},     {Rgb(0, 0, 255), 20},
                 {Rgb(10, 20, 30), 18}, {Rgb(255, 255, 255), 255}, {Rgb(0, 0, 0), 0}};
    TPxImageProc p(nullptr);
    Paint24(*p.GetPxBitmap(), 6, 1, [&](int32_t x, int32_t) { return cases[x].In; });
    p.ConvertToGray();
    EXPECT_EQ(p.GetUndoCaptions(0), "ConvertToGray");
    for (int32_t x = 0; x < 6; ++x) {
        const uint8_t g = uint8_t(cases[x].Grey);
        EXPECT_EQ(p.GetPxBitmap()->GetPixels_ie24RGB(x, 0), Rgb(g, g, g)) << x;
    }
    EXPECT_EQ(p.GetPxBitmap()->GetPixelFormat(), px24RGB);
}

TEST(PxTone, GreyRectangleStopsAtTheImageAndLeavesTheRest) {
    TPxBitmap b;
    Paint24(b, 5, 4, PatternPixel);
    _ConvertToGray(&b, 2, 1, 500, 400);
    ExpectPicture(b, [](int32_t x, int32_t y) {
        const TRGB p = PatternPixel(x, y);
        const uint8_t g = uint8_t(_RGBToGray(p));
        return x >= 2 && y >= 1 ? Rgb(g, g, g) : p;
    });
    // Only 24-bit pictures change.
    TPxBitmap grey;
    grey.Allocate(3, 3, px8g);
    grey.SetPixels_ie8(1, 1, 77);
    _ConvertToGray(&grey, 0, 0, 3, 3);
    EXPECT_EQ(grey.GetPixels_ie8(1, 1), 77);
}

// Row-wise workers report after each row; the last report is 100 however few the rows are (one row
// would otherwise report 200).
TEST(PxTone, ProgressRisesToOneHundredAndNeverAbove) {
    for (int32_t rows : {1, 2, 4, 10, 100}) {
        SCOPED_TRACE(rows);
        TPxBitmap b;
        Solid24(b, 3, rows, Rgb(1, 2, 3));
        TProgressLog log;
        _ConvertToGray(&b, 0, 0, 3, rows, log.Handler(), nullptr);
        EXPECT_EQ(int32_t(log.Reports.size()), rows);
        EXPECT_TRUE(log.RisesTo(100));
        if (rows == 4) {
            EXPECT_EQ(log.Reports, (std::vector<int32_t>{28, 57, 85, 100}));
        }
    }
}

// Contrast factor f = Trunc((vv / 10 + 1) x 65536), or Trunc((1 - sqrt(-vv) / 10) x 65536) below 0;
// each channel m + (c - m) x f / 65536 truncated toward zero.
TEST(PxTone, ContrastAroundTheGivenMean) {
    const struct {
        int32_t vv;
        TRGB Expected; // from (90, 120, 100) around the mean (100, 100, 100)
    } cases[] = {
        {0, Rgb(90, 120, 100)},     {10, Rgb(80, 140, 100)},   {5, Rgb(85, 130, 100)},
        {-1, Rgb(92, 117, 100)}, // -8.99 and 17.99 truncated toward zero
        {-100, Rgb(100, 100, 100)}, {-400, Rgb(110, 80, 100)}, {1000, Rgb(0, 255, 100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vv);
        TPxBitmap b;
        Solid24(b, 3, 2, Rgb(90, 120, 100));
        _ContrastRGB(&b, c.vv, 100, 100, 100, 1, 0, 3, 1);
        EXPECT_EQ(b.GetPixels_ie24RGB(1, 0), c.Expected);
        EXPECT_EQ(b.GetPixels_ie24RGB(0, 0), Rgb(90, 120, 100));
        EXPECT_EQ(b.GetPixels_ie24RGB(2, 1), Rgb(90, 120, 100));
    }
}

TEST(PxTone, ContrastUsesTheImageMean) {
    TPxImageProc p(nullptr);
    TPxBitmap& b = *p.GetPxBitmap();
    // Row means (50, 25, 10) and (150, 75, 30): the mean colour (100, 50, 20).
    const TRGB px[2][2] = {{Rgb(0, 0, 0), Rgb(100, 50, 20)}, {Rgb(200, 100, 40), Rgb(100, 50, 20)}};
    Paint24(b, 2, 2, [&](int32_t x, int32_t y) { return px[y][x]; });
    p.Contrast(0);
    ExpectPicture(b, [&](int32_t x, int32_t y) { return px[y][x]; });
    p.Contrast(-100);
    EXPECT_EQ(p.GetUndoCaptions(0), "Contrast -100");
    ExpectPicture(b, [](int32_t, int32_t) { return Rgb(100, 50, 20); });
    // A single pixel has no contrast to change: nothing happens, not even an undo entry.
    p.ClearAllUndo();
    Solid24(b, 1, 1, Rgb(9, 9, 9));
    p.Contrast(50);
    EXPECT_EQ(p.GetUndoCount(), 0);
    EXPECT_EQ(b.GetPixels_ie24RGB(0, 0), Rgb(9, 9, 9));
}

// With a selection only the selected pixels change, but they take the mean of the whole picture, not
// of the selection.
TEST(PxTone, ContrastOfASelectionUsesTheWholeImageMean) {
    TSelectionTestView view(nullptr, true);
    view.SetPicture(8, 6);
    TPxBitmap& b = view.Picture();
    int32_t r = 0, g = 0, bl = 0;
    _GetMediaContrastRGB(&b, r, g, bl);
    for (int32_t y = 1; y < 3; ++y)
        for (int32_t x = 2; x < 5; ++x)
            view.Mask.SetPixel(x, y, 1);
    view.Mask.SetPixel(2, 1, 0); // a hole in the box
    view.Selected = true;
    TPxImageProc p(nullptr);
    p.SetAttachedPxImage(&view);
    p.Contrast(-100);
    ExpectPicture(b, [&](int32_t x, int32_t y) {
        const bool selected = x >= 2 && x < 5 && y >= 1 && y < 3 && !(x == 2 && y == 1);
        return selected ? Rgb(r, g, bl) : PatternRGB(x, y);
    });
    // The box alone has another mean, so the whole picture's was taken.
    EXPECT_NE(Rgb(r, g, bl), PatternRGB(3, 1));
}

TEST(PxTone, ThresholdComparesTheReplacedValue) {
    const struct {
        TRGB Down, Up, DownVal, UpVal;
        TRGB In, Expected;
    } cases[] = {
        // The full range changes nothing, whatever the values.
        {Rgb(0, 0, 0), Rgb(255, 255, 255), Rgb(9, 9, 9), Rgb(9, 9, 9), Rgb(0, 128, 255), Rgb(0, 128, 255)},
        // Per channel: <= down becomes DownVal; then above up becomes UpVal.
        {Rgb(50, 50, 50), Rgb(100, 100, 100), Rgb(1, 2, 3), Rgb(251, 252, 253), Rgb(50, 75, 101),
         Rgb(1, 75, 253)},
        // DownVal above the upper limit: a dark channel ends as UpVal.
        {Rgb(50, 50, 50), Rgb(100, 100, 100), Rgb(200, 200, 200), Rgb(7, 7, 7), Rgb(30, 75, 150),
         Rgb(7, 75, 7)},
    };
    TPxImageProc p(nullptr);
    for (const auto& c : cases) {
        Solid24(*p.GetPxBitmap(), 2, 2, c.In);
        p.ClearAllUndo();
        p.Threshold(c.Down, c.Up, c.DownVal, c.UpVal);
        EXPECT_EQ(p.GetUndoCaptions(0), "Threshold"); // pushed also when nothing changes
        EXPECT_EQ(p.GetPxBitmap()->GetPixels_ie24RGB(1, 1), c.Expected);
    }
}

TEST(PxTone, CastColorRangeIsInclusivePerChannel) {
    const TRGB in[] = {Rgb(10, 20, 30), Rgb(40, 50, 60), Rgb(9, 20, 30), Rgb(40, 50, 61), Rgb(25, 35, 45)};
    TPxImageProc p(nullptr);
    Paint24(*p.GetPxBitmap(), 5, 1, [&](int32_t x, int32_t) { return in[x]; });
    p.CastColorRange(Rgb(10, 20, 30), Rgb(40, 50, 60), Rgb(1, 2, 3));
    EXPECT_EQ(p.GetUndoCaptions(0), "CastColorRange");
    const TRGB expected[] = {Rgb(1, 2, 3), Rgb(1, 2, 3), in[2], in[3], Rgb(1, 2, 3)};
    for (int32_t x = 0; x < 5; ++x)
        EXPECT_EQ(p.GetPxBitmap()->GetPixels_ie24RGB(x, 0), expected[x]) << x;
}

TEST(PxTone, NegativeInvertsAndTwiceRestores) {
    TPxImageProc p(nullptr);
    TPxBitmap& b = *p.GetPxBitmap();
    Paint24(b, 7, 5, PatternPixel);
    p.Negative();
    EXPECT_EQ(p.GetUndoCaptions(0), "Negative");
    ExpectPicture(b, [](int32_t x, int32_t y) {
        const TRGB c = PatternPixel(x, y);
        return Rgb(255 - c.r, 255 - c.g, 255 - c.b);
    });
    p.Negative();
    ExpectPicture(b, PatternPixel);

    // 1 bit: only the bits of the rectangle toggle, most significant first.
    TPxBitmap bw;
    bw.Allocate(20, 2, px1g);
    static_cast<uint8_t*>(bw.GetScanLine(0))[0] = 0xF0;
    _Negative(&bw, 3, 0, 13, 1);
    const auto* row = static_cast<const uint8_t*>(bw.GetScanLine(0));
    EXPECT_EQ(row[0], 0xEF); // 1111 0000 with bits 3 .. 7 toggled
    EXPECT_EQ(row[1], 0xF8); // bits 8 .. 12
    EXPECT_EQ(row[2], 0x00);
    EXPECT_EQ(static_cast<const uint8_t*>(bw.GetScanLine(1))[0], 0x00);

    // Other formats stay as they are, though the entry is pushed.
    b.Allocate(3, 3, px8g);
    b.SetPixels_ie8(2, 2, 40);
    p.ClearAllUndo();
    p.Negative();
    EXPECT_EQ(p.GetUndoCount(), 1);
    EXPECT_EQ(b.GetPixels_ie8(2, 2), 40);
}

TEST(PxTone, OneBitNegativeFlipsWholeRows) {
    TPxBitmap bw;
    bw.Allocate(10, 3, px1g);
    bw.SetPixels_ie1g(4, 1, true);
    _Negative1BitEx(&bw);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 10; ++x)
            ASSERT_EQ(bw.GetPixels_ie1g(x, y), !(x == 4 && y == 1)) << x << "," << y;
    TPxBitmap colour;
    Solid24(colour, 2, 2, Rgb(1, 2, 3));
    _Negative1BitEx(&colour);
    EXPECT_EQ(colour.GetPixels_ie24RGB(1, 1), Rgb(1, 2, 3));

    TBitmap frame;
    frame.SetPixelFormat(pf1bit);
    frame.SetWidth(9);
    frame.SetHeight(2);
    {
        TPxBitmap px;
        px.EncapsulateTBitmap(&frame, false);
        px.Fill(0);
    }
    _Negative1Bit(&frame);
    TPxBitmap px;
    px.EncapsulateTBitmap(&frame, false);
    EXPECT_TRUE(px.GetPixels_ie1g(8, 1));
    EXPECT_TRUE(px.GetPixels_ie1g(0, 0));
}

TEST(PxTone, FillColoursTheRectangleOrSetsBits) {
    TPxBitmap b;
    Paint24(b, 6, 4, PatternPixel);
    TProgressLog log;
    _Fill(&b, Rgb(1, 2, 3), 1, 1, 3, 9, log.Handler(), nullptr);
    ExpectPicture(b, [](int32_t x, int32_t y) {
        return x >= 1 && x < 3 && y >= 1 ? Rgb(1, 2, 3) : PatternPixel(x, y);
    });
    EXPECT_TRUE(log.RisesTo(100));

    TPxImageProc p(nullptr);
    TPxBitmap& bw = *p.GetPxBitmap();
    bw.Allocate(13, 3, px1g);
    p.SetOnProgress(log.Handler());
    log.Reports.clear();
    p.Fill(Rgb(255, 0, 0));
    EXPECT_EQ(p.GetUndoCaptions(0), "Fill");
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 13; ++x)
            ASSERT_TRUE(bw.GetPixels_ie1g(x, y));
    p.Fill(Rgb(0, 255, 255)); // red 0 clears
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 13; ++x)
            ASSERT_FALSE(bw.GetPixels_ie1g(x, y));
    EXPECT_TRUE(log.Reports.empty());
}

TEST(PxTone, HistEqualizeStretchesLevels) {
    const struct {
        TRGB Low, High;
        TRGB In, Expected;
    } cases[] = {
        {Rgb(0, 0, 0), Rgb(255, 255, 255), Rgb(0, 77, 255), Rgb(0, 77, 255)},
        // The high limit is raised to 1: every level above 0 turns white.
        {Rgb(0, 0, 0), Rgb(0, 0, 0), Rgb(0, 1, 200), Rgb(0, 255, 255)},
        // 50 .. 255 onto 0 .. 255: 152 -> Round(102 / 205 x 255) = 127; below the low limit 0.
        {Rgb(50, 50, 50), Rgb(255, 255, 255), Rgb(50, 152, 20), Rgb(0, 127, 0)},
        // 0 .. 127 onto 0 .. 255: 64 -> Round(64 / 127 x 255) = 129; above the high limit 255.
        {Rgb(0, 0, 0), Rgb(127, 127, 127), Rgb(64, 127, 128), Rgb(129, 255, 255)},
    };
    TPxImageProc p(nullptr);
    for (const auto& c : cases) {
        Solid24(*p.GetPxBitmap(), 2, 1, c.In);
        p.HistEqualize(c.Low, c.High);
        EXPECT_EQ(p.GetUndoCaptions(0), "HistEqualize");
        EXPECT_EQ(p.GetPxBitmap()->GetPixels_ie24RGB(1, 0), c.Expected);
    }
}

// A 16 x 16 grey ramp (level 16 y + x) holds every level once, so level z spreads over z - 1 .. z.
// Where the 3 x 3 mean lies inside that range the pixel takes the mean; above it the pixel keeps its
// level (the range's top); below it drops to the range's bottom.
TEST(PxTone, HistAutoEqualizeResolvesTiesByTheLocalMean) {
    TPxImageProc p(nullptr);
    TPxBitmap& b = *p.GetPxBitmap();
    auto ramp = [](int32_t x, int32_t y) {
        const int32_t v = 16 * y + x;
        return Rgb(v, v, v);
    };
    Paint24(b, 16, 16, ramp);
    p.HistAutoEqualize();
    EXPECT_EQ(p.GetUndoCaptions(0), "HistAutoEqualize");
    const struct {
        int32_t X, Y, Level;
    } cases[] = {
        {5, 5, 85},   // interior: the mean is the level itself
        {5, 0, 5},    // top edge: mean 10 above the range -> the range's top 5
        {5, 15, 244}, // bottom edge: mean 239 below 244 .. 245 -> 244
        {15, 5, 94},  // right edge: mean 94 inside 94 .. 95 -> the mean
        {3, 15, 242}, // bottom edge again
        {0, 0, 0},    // level 0 has an empty range: its own bottom
    };
    for (const auto& c : cases)
        EXPECT_EQ(b.GetPixels_ie24RGB(c.X, c.Y), Rgb(c.Level, c.Level, c.Level)) << c.X << "," << c.Y;

    // A flat picture stays as it is.
    Solid24(b, 5, 4, Rgb(90, 40, 200));
    p.HistAutoEqualize();
    ExpectPicture(b, [](int32_t, int32_t) { return Rgb(90, 40, 200); });
}

TEST(PxTone, GammaCorrectsTheChosenChannels) {
    // (64 / 255) ^ (1 / 2) x 255 = 127.75 -> 128.
    const struct {
        double Gamma;
        TPxChannels Channels;
        TRGB Expected;
    } cases[] = {
        {2, TPxChannels{pxcRed}, Rgb(128, 64, 64)},
        {2, TPxChannels{pxcGreen, pxcBlue}, Rgb(64, 128, 128)},
        {2, TPxChannels{pxcRed, pxcGreen, pxcBlue}, Rgb(128, 128, 128)},
        {1, TPxChannels{pxcRed, pxcGreen, pxcBlue}, Rgb(64, 64, 64)},
        {0.5, TPxChannels{pxcBlue}, Rgb(64, 64, 16)}, // (64 / 255)^2 x 255 = 16.06
    };
    TPxImageProc p(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Gamma);
        Solid24(*p.GetPxBitmap(), 3, 2, Rgb(64, 64, 64));
        p.GammaCorrect(c.Gamma, c.Channels);
        EXPECT_EQ(p.GetUndoCaptions(0), "GammaCorrect");
        EXPECT_EQ(p.GetPxBitmap()->GetPixels_ie24RGB(2, 1), c.Expected);
    }
    // Levels 0 and 255 stay where they are.
    Paint24(*p.GetPxBitmap(), 2, 1,
            [](int32_t x, int32_t) { return x == 0 ? Rgb(0, 0, 0) : Rgb(255, 255, 255); });
    p.GammaCorrect(2.2, TPxChannels{pxcRed, pxcGreen, pxcBlue});
    EXPECT_EQ(p.GetPxBitmap()->GetPixels_ie24RGB(0, 0), Rgb(0, 0, 0));
    EXPECT_EQ(p.GetPxBitmap()->GetPixels_ie24RGB(1, 0), Rgb(255, 255, 255));
}

// Gamma correction reads rows as three bytes per pixel: other formats must be left alone, whether the
// worker is called directly or through the component; a gamma without a curve changes nothing.
TEST(PxTone, GammaLeavesOtherFormatsAndBadGammasAlone) {
    TPxBitmap grey;
    grey.Allocate(5, 3, px8g);
    for (int32_t x = 0; x < 5; ++x)
        grey.SetPixels_ie8(x, 2, 64);
    TProgressLog log;
    _PxGammaCorrect(&grey, TPxChannels{pxcRed, pxcGreen, pxcBlue}, log.Handler(), nullptr, 2);
    for (int32_t x = 0; x < 5; ++x)
        EXPECT_EQ(grey.GetPixels_ie8(x, 2), 64);
    EXPECT_TRUE(log.Reports.empty());

    TPxImageProc p(nullptr);
    p.GetPxBitmap()->Allocate(4, 4, px8g);
    p.GammaCorrect(2, TPxChannels{pxcRed});
    EXPECT_EQ(p.GetUndoCount(), 0);

    TPxBitmap b;
    Solid24(b, 2, 4, Rgb(64, 64, 64));
    for (double g : {0.0, -2.0, std::nan("")})
        _PxGammaCorrect(&b, TPxChannels{pxcRed}, nullptr, nullptr, g);
    EXPECT_EQ(b.GetPixels_ie24RGB(1, 3), Rgb(64, 64, 64));
    // Progress counts rows from 0: Trunc(y x 100 / height).
    _PxGammaCorrect(&b, TPxChannels{pxcRed}, log.Handler(), nullptr, 2);
    EXPECT_EQ(log.Reports, (std::vector<int32_t>{0, 25, 50, 75}));
}

TEST(PxTone, MergeBlendsTheStretchedSource) {
    // A 2 x 1 source, black and white, stretched over a 4 x 2 picture.
    TPxBitmap source;
    Paint24(source, 2, 1, [](int32_t x, int32_t) { return x == 0 ? Rgb(0, 0, 0) : Rgb(255, 255, 255); });
    const TRGB image[4] = {Rgb(1, 3, 5), Rgb(100, 101, 102), Rgb(0, 0, 0), Rgb(7, 8, 9)};
    const struct {
        int32_t pct;
        TRGB Expected[4];
    } cases[] = {
        {100, {image[0], image[1], image[2], image[3]}},
        {0, {Rgb(0, 0, 0), Rgb(0, 0, 0), Rgb(255, 255, 255), Rgb(255, 255, 255)}},
        // Halves round to even: 0.5 -> 0, 1.5 -> 2, 2.5 -> 2; 127.5 + 3.5 = 131.
        {50, {Rgb(0, 2, 2), Rgb(50, 50, 51), Rgb(128, 128, 128), Rgb(131, 132, 132)}},
    };
    TPxImageProc p(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pct);
        Paint24(*p.GetPxBitmap(), 4, 2, [&](int32_t x, int32_t) { return image[x]; });
        p.MergePxBitmap(&source, c.pct);
        EXPECT_EQ(p.GetUndoCaptions(0), "Merge " + std::to_string(c.pct));
        ExpectPicture(*p.GetPxBitmap(), [&](int32_t x, int32_t) { return c.Expected[x]; });
    }
    // A framework bitmap source is wrapped for the call.
    TBitmap frame;
    frame.SetPixelFormat(pf24bit);
    frame.SetWidth(1);
    frame.SetHeight(1);
    {
        TPxBitmap wrap;
        wrap.EncapsulateTBitmap(&frame, false);
        wrap.SetPixels_ie24RGB(0, 0, Rgb(200, 100, 0));
    }
    Solid24(*p.GetPxBitmap(), 3, 3, Rgb(0, 100, 200));
    p.Merge(&frame, 50);
    ExpectPicture(*p.GetPxBitmap(), [](int32_t, int32_t) { return Rgb(100, 100, 100); });
    // A grey source is taken in colour.
    TPxBitmap grey;
    grey.Allocate(1, 1, px8g);
    grey.SetPixels_ie8(0, 0, 60);
    p.MergePxBitmap(&grey, 0);
    ExpectPicture(*p.GetPxBitmap(), [](int32_t, int32_t) { return Rgb(60, 60, 60); });
}

// Every operation pushes its caption; on a picture that is not 24-bit only Negative and Fill (which
// leave the format to their worker) run and push.
TEST(PxTone, CaptionsAndFormatChecks) {
    TPxBitmap source;
    Solid24(source, 1, 1, Rgb(1, 1, 1));
    const struct {
        const char* Caption;
        std::function<void(TPxImageProc&)> Run;
        bool RunsOnGrey;
    } ops[] = {
        {"Contrast 7", [](TPxImageProc& p) { p.Contrast(7); }, false},
        {"ConvertToGray", [](TPxImageProc& p) { p.ConvertToGray(); }, false},
        {"Threshold",
         [](TPxImageProc& p) { p.Threshold(Rgb(1, 1, 1), Rgb(2, 2, 2), Rgb(0, 0, 0), Rgb(9, 9, 9)); }, false},
        {"CastColorRange",
         [](TPxImageProc& p) { p.CastColorRange(Rgb(0, 0, 0), Rgb(1, 1, 1), Rgb(2, 2, 2)); }, false},
        {"Negative", [](TPxImageProc& p) { p.Negative(); }, true},
        {"HistAutoEqualize", [](TPxImageProc& p) { p.HistAutoEqualize(); }, false},
        {"HistEqualize", [](TPxImageProc& p) { p.HistEqualize(Rgb(1, 1, 1), Rgb(200, 200, 200)); }, false},
        {"GammaCorrect", [](TPxImageProc& p) { p.GammaCorrect(2, TPxChannels{pxcRed}); }, false},
        {"Merge 30", [&](TPxImageProc& p) { p.MergePxBitmap(&source, 30); }, false},
        {"Fill", [](TPxImageProc& p) { p.Fill(Rgb(0, 0, 0)); }, true},
    };
    for (const auto& op : ops) {
        SCOPED_TRACE(op.Caption);
        TPxImageProc p(nullptr);
        Solid24(*p.GetPxBitmap(), 3, 3, Rgb(5, 6, 7));
        op.Run(p);
        EXPECT_EQ(p.GetUndoCount(), 1);
        EXPECT_EQ(p.GetUndoCaptions(0), op.Caption);
        p.ClearAllUndo();
        p.GetPxBitmap()->Allocate(3, 3, px8g);
        op.Run(p);
        EXPECT_EQ(p.GetUndoCount(), op.RunsOnGrey ? 1 : 0);
        // Without AutoUndo nothing is pushed.
        p.ClearAllUndo();
        p.SetAutoUndo(false);
        Solid24(*p.GetPxBitmap(), 3, 3, Rgb(5, 6, 7));
        op.Run(p);
        EXPECT_EQ(p.GetUndoCount(), 0);
    }
}

} // namespace
} // namespace pximageproc_tone_test
