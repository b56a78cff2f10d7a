// Colour reduction, black and white and bit depths: the ordered dither and the threshold levels, the
// two-colour 1-bit copy, the palette reduction, the processing component's operations (undo, progress,
// formats they refuse), the 1-to-24-bit expansions and the row converter between bit depths.
#include "imaging/core/neurquant.h"
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_reduce.h"
#include "imaging/core/pximageproc_routines.h"
#include "platform/gui/gdi.h"

#include "pxcore_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace pximageproc_reduce_test {

using namespace Pximageproc;

namespace {

TRGB Grey(uint8_t V) {
    return TRGB{V, V, V};
}

TEST(PxReduce, OrderedDitherFollowsTheMatrix) {
    EXPECT_EQ(BWORDERPATTERN[0 * 8 + 1], 32);
    EXPECT_EQ(BWORDERPATTERN[7 * 8 + 0], 63);
    struct Case {
        TRGB Colour;
        int32_t Level; // the dither level the colour must get
    } cases[] = {
        {Grey(128), 32}, {Grey(251), 64}, {CreateRGB(250, 255, 255), 63}, {Grey(0), 0}, {Grey(3), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Level));
        TPxBitmap b;
        Paint(b, 19, 17, [&](int32_t, int32_t) { return c.Colour; });
        TProgressRec progress;
        _ConvertToBWOrdered(&b, progress);
        ASSERT_EQ(b.GetPixelFormat(), px1g);
        ASSERT_EQ(b.GetWidth(), 19);
        ASSERT_EQ(b.GetHeight(), 17);
        int32_t whiteIn64 = 0;
        for (int32_t y = 0; y < 17; ++y)
            for (int32_t x = 0; x < 19; ++x) {
                EXPECT_EQ(b.GetPixels_ie1g(x, y), Bayer[x % 8][y % 8] < c.Level) << x << "," << y;
                if (x < 8 && y < 8) whiteIn64 += b.GetPixels_ie1g(x, y) ? 1 : 0;
            }
        EXPECT_EQ(whiteIn64, std::min(c.Level, 64));
    }
    // A picture that is not 24-bit is left as it is.
    TPxBitmap g;
    g.Allocate(4, 4, px8g);
    TProgressRec progress;
    _ConvertToBWOrdered(&g, progress);
    EXPECT_EQ(g.GetPixelFormat(), px8g);
}

// Threshold levels: fixed, the mean grey (-1) and the maximum-entropy level (-2).
TEST(PxReduce, ThresholdLevels) {
    struct Case {
        const char* Name;
        std::vector<uint8_t> Greys; // one row of grey pixels
        int32_t Level;
        int32_t Picked;          // the level the routine works with
        std::vector<bool> White; // the result
    } cases[] = {
        {"fixed 128", {127, 128, 0, 255}, 128, 128, {false, true, false, true}},
        {"mean 85", {0, 0, 255}, -1, 85, {false, false, true}},
        // Every level between the two scores 0: the first one that splits them is taken.
        {"two levels", {30, 200, 30, 200, 200, 30}, -2, 31, {false, true, false, true, true, false}},
        // A single grey splits nowhere: the mean level, so the picture comes out white.
        {"one level", {77, 77, 77}, -2, 77, {true, true, true}},
        // Shares 3/6, 2/6, 1/6: the cut above the middle level scores best.
        {"three levels", {10, 10, 10, 100, 100, 250}, -2, 101, {false, false, false, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const int32_t w = int32_t(c.Greys.size());
        TPxBitmap b;
        Paint(b, w, 2, [&](int32_t x, int32_t) { return Grey(c.Greys[size_t(x)]); });
        EXPECT_EQ(_BWThresholdLevel(&b, c.Level), c.Picked);
        TPxImageProc p(nullptr);
        p.SetPxBitmap(&b);
        p.ConvertToBWThreshold(c.Level);
        ASSERT_EQ(b.GetPixelFormat(), px1g);
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < w; ++x)
                EXPECT_EQ(b.GetPixels_ie1g(x, y), c.White[size_t(x)]) << x;
        EXPECT_EQ(p.GetUndoCaptions(0), "ConvertToBWThreshold " + Sysutils::IntToStr(c.Level));
    }
}

// The threshold reads every grey format, and a 1-bit source is copied as it is.
TEST(PxReduce, ThresholdReadsEveryFormat) {
    const std::vector<uint8_t> levels = {0, 127, 128, 255};
    for (TPxPixelFormat f : {px8g, px8p, px16g, px24RGB}) {
        SCOPED_TRACE(int(f));
        TPxBitmap b;
        b.Allocate(4, 1, f);
        for (int32_t x = 0; x < 4; ++x) {
            const uint8_t v = levels[size_t(x)];
            if (f == px8p) {
                b.SetPalette(x, Grey(v));
                b.SetPixels_ie8(x, 0, uint8_t(x));
            } else if (f == px8g) {
                b.SetPixels_ie8(x, 0, v);
            } else if (f == px16g) {
                b.SetPixels_ie16g(x, 0, uint16_t(v << 8 | 0xFF));
            } else {
                b.SetPixels_ie24RGB(x, 0, Grey(v));
            }
        }
        TPxBitmap bw;
        bw.Allocate(4, 1, px1g);
        TProgressRec progress;
        _ConvertToBWThresholdEx(&b, &bw, 128, progress);
        EXPECT_FALSE(bw.GetPixels_ie1g(1, 0));
        EXPECT_TRUE(bw.GetPixels_ie1g(2, 0));
        EXPECT_TRUE(bw.GetPixels_ie1g(3, 0));
    }
    TPxBitmap one, out;
    one.Allocate(9, 2, px1g);
    one.SetPixels_ie1g(8, 1, true);
    TProgressRec progress;
    _ConvertToBWThresholdEx(&one, &out, 200, progress);
    ASSERT_EQ(out.GetPixelFormat(), px1g);
    EXPECT_TRUE(out.GetPixels_ie1g(8, 1));
    EXPECT_FALSE(out.GetPixels_ie1g(0, 0));
}

// A picture of exactly two colours: the darker one is always the clear bit.
TEST(PxReduce, TwoColoursToOneBit) {
    const TRGB black = Grey(0), white = Grey(255), red = CreateRGB(255, 0, 0), navy = CreateRGB(0, 0, 90);
    struct Case {
        const char* Name;
        TRGB Background, Text;
        TRGB Dark, Light;
        bool TextSet;
    } cases[] = {
        {"white text on black", black, white, black, white, true},
        {"black text on white", white, black, black, white, false},
        {"red on navy", navy, red, navy, red, true},
        {"navy on red", red, navy, navy, red, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPxBitmap b;
        auto text = [](int32_t x, int32_t y) { return y == 2 && x >= 3 && x < 7; };
        Paint(b, 11, 5, [&](int32_t x, int32_t y) { return text(x, y) ? c.Text : c.Background; });
        TRGB c0{1, 1, 1}, c1{1, 1, 1};
        std::unique_ptr<TPxBitmap> bw = _ConvertTo1bitEx(&b, c0, c1);
        ASSERT_NE(bw, nullptr);
        EXPECT_EQ(bw->GetPixelFormat(), px1g);
        EXPECT_TRUE(EqualRGB(c0, c.Dark));
        EXPECT_TRUE(EqualRGB(c1, c.Light));
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 11; ++x)
                EXPECT_EQ(bw->GetPixels_ie1g(x, y), text(x, y) == c.TextSet) << x << "," << y;
    }
    // Any pixel format: a grey picture of two levels.
    TPxBitmap g;
    g.Allocate(3, 1, px8g);
    g.SetPixels_ie8(1, 0, 9);
    TRGB c0, c1;
    ASSERT_NE(_ConvertTo1bitEx(&g, c0, c1), nullptr);
    EXPECT_TRUE(EqualRGB(c0, Grey(0)) && EqualRGB(c1, Grey(9)));

    // One colour, or three: nothing; the scan stops at the third colour.
    TPxBitmap b;
    Paint(b, 4, 3, [](int32_t, int32_t) { return Grey(40); });
    EXPECT_EQ(_ConvertTo1bitEx(&b, c0, c1), nullptr);
    Paint(b, 4, 3, [&](int32_t x, int32_t y) { return y == 1 && x == 2 ? red : (x == 0 ? black : white); });
    EXPECT_EQ(_ConvertTo1bitEx(&b, c0, c1), nullptr);
    EXPECT_TRUE(EqualRGB(c0, black));
    EXPECT_TRUE(EqualRGB(c1, red));
}

// The palette reduction: a picture of few colours keeps them exactly; more are mapped to the
// quantizer's palette, which the caller can receive.
TEST(PxReduce, ReduceToAPalette) {
    TPxImageProc p(nullptr);
    TPxBitmap& b = *p.GetPxBitmap();
    auto sixteen = [](int32_t x, int32_t) {
        return CreateRGB(uint8_t(x % 16 * 17), uint8_t(x * 7 % 16), 99);
    };
    Paint(b, 256, 1, sixteen);
    p.ConvertTo(16, pxOrdered);
    ASSERT_EQ(b.GetPixelFormat(), px24RGB);
    for (int32_t x = 0; x < 256; ++x)
        ASSERT_TRUE(EqualRGB(b.GetPixels_ie24RGB(x, 0), sixteen(x, 0))) << x;
    EXPECT_EQ(p.GetUndoCaptions(0), "ConvertTo 16");

    // 64 colours into 8: every pixel takes one of the palette's colours.
    Paint(b, 8, 8, [](int32_t x, int32_t y) { return CreateRGB(uint8_t(x * 32), uint8_t(y * 32), 40); });
    std::vector<TRGB> palette(8, TRGB{1, 2, 3});
    p.ConvertToPalette(8, palette.data(), pxOrdered);
    EXPECT_EQ(p.GetUndoCaptions(0), "ConvertToPalette");
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            const TRGB c = b.GetPixels_ie24RGB(x, y);
            EXPECT_TRUE(
                std::any_of(palette.begin(), palette.end(), [&](const TRGB& e) { return EqualRGB(e, c); }));
        }

    // Two colours: black and white, and the palette says so.
    Paint(b, 4, 4, [](int32_t x, int32_t) { return Grey(uint8_t(x * 80)); });
    p.ConvertToPalette(2, palette.data(), pxThreshold);
    EXPECT_EQ(b.GetPixelFormat(), px1g);
    EXPECT_TRUE(EqualRGB(palette[0], Grey(0)) && EqualRGB(palette[1], Grey(255)));
}

// Which formats and counts the operations take, and the undo steps they leave.
TEST(PxReduce, OperationsRefuseOtherFormats) {
    TPxImageProc p(nullptr);
    p.SetUndoLimit(10);
    TPxBitmap& b = *p.GetPxBitmap();
    const std::function<void()> ops[] = {
        [&] { p.ConvertTo(2, pxOrdered); },
        [&] { p.ConvertTo(16, pxThreshold); },
        [&] {
            TRGB pal[16];
            p.ConvertToPalette(16, pal, pxOrdered);
        },
        [&] { p.ConvertToBWOrdered(); },
        [&] { p.ConvertToBWThreshold(-2); },
    };
    for (TPxPixelFormat f : {px1g, px8g, px8p}) {
        for (const auto& op : ops) {
            b.Allocate(5, 5, f);
            op();
            EXPECT_EQ(b.GetPixelFormat(), f);
            EXPECT_EQ(p.GetUndoCount(), 0);
        }
    }
    // More than 1024 colours: the undo step, and no change.
    Paint(b, 3, 3, [](int32_t x, int32_t y) { return CreateRGB(uint8_t(x), uint8_t(y), 7); });
    p.ConvertTo(2000, pxOrdered);
    EXPECT_EQ(p.GetUndoCount(), 1);
    EXPECT_EQ(p.GetUndoCaptions(0), "ConvertTo 2000");
    EXPECT_TRUE(EqualRGB(b.GetPixels_ie24RGB(2, 1), CreateRGB(2, 1, 7)));
    // No colours asked for: nothing at all.
    p.ConvertToPalette(0, nullptr, pxOrdered);
    EXPECT_EQ(p.GetUndoCount(), 1);
    // ConvertTo24Bit takes only 1-bit pictures.
    p.ConvertTo24Bit();
    EXPECT_EQ(p.GetUndoCount(), 1);
    // Without AutoUndo nothing is saved.
    p.SetAutoUndo(false);
    p.ConvertTo(2, pxThreshold);
    EXPECT_EQ(b.GetPixelFormat(), px1g);
    EXPECT_EQ(p.GetUndoCount(), 1);
}

// A 10-row picture reports 9, 19, 28, ... 95 and never 100, whatever the operation.
TEST(PxReduce, ProgressOfTenRows) {
    const std::vector<int32_t> expected = {9, 19, 28, 38, 47, 57, 66, 76, 85, 95};
    struct Case {
        const char* Name;
        bool OneBit;
        std::function<void(TPxImageProc&)> Op;
    } cases[] = {
        {"ordered", false, [](TPxImageProc& p) { p.ConvertTo(2, pxOrdered); }},
        {"threshold mean", false, [](TPxImageProc& p) { p.ConvertTo(2, pxThreshold); }},
        {"threshold automatic", false, [](TPxImageProc& p) { p.ConvertToBWThreshold(-2); }},
        {"palette", false, [](TPxImageProc& p) { p.ConvertTo(4, pxOrdered); }},
        {"to 24 bits", true, [](TPxImageProc& p) { p.ConvertTo24Bit(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPxImageProc p(nullptr);
        Paint(*p.GetPxBitmap(), 7, 10,
              [](int32_t x, int32_t y) { return CreateRGB(uint8_t(x * 30), uint8_t(y * 20), 5); });
        if (c.OneBit) p.GetPxBitmap()->SetPixelFormat(px1g);
        std::vector<int32_t> reports;
        p.SetOnProgress([&](TObject* Sender, int32_t per) {
            EXPECT_EQ(Sender, &p);
            reports.push_back(per);
        });
        c.Op(p);
        EXPECT_EQ(reports, expected);
    }
}

TEST(PxReduce, OneBitToTwentyFourBits) {
    // A row of 10 pixels writes 30 bytes, set bits white.
    const uint8_t row[2] = {0xA5, 0xC0};
    uint8_t out[33];
    std::memset(out, 0x77, sizeof out);
    _ConvRow1To24(row, out, 10);
    const bool set[10] = {true, false, true, false, false, true, false, true, true, true};
    for (int i = 0; i < 10; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(out[3 * i + k], set[i] ? 255 : 0) << i;
    EXPECT_EQ(out[30], 0x77);

    // The operation on a 1-bit picture; a framework bitmap likewise.
    TPxImageProc p(nullptr);
    TPxBitmap& b = *p.GetPxBitmap();
    b.Allocate(10, 2, px1g);
    std::memcpy(b.GetScanLine(1), row, 2);
    p.ConvertTo24Bit();
    ASSERT_EQ(b.GetPixelFormat(), px24RGB);
    EXPECT_EQ(p.GetUndoCaptions(0), "ConvertTo24Bit");
    for (int32_t x = 0; x < 10; ++x) {
        EXPECT_TRUE(EqualRGB(b.GetPixels_ie24RGB(x, 1), Grey(set[x] ? 255 : 0)));
        EXPECT_TRUE(EqualRGB(b.GetPixels_ie24RGB(x, 0), Grey(0)));
    }
    TBitmap src, dst;
    src.SetPixelFormat(pf1bit);
    src.SetSize(10, 1);
    std::memcpy(src.ScanLine(0), row, 2);
    TProgressRec progress;
    _Conv1to24(&src, &dst, progress);
    ASSERT_EQ(dst.GetPixelFormat(), pf24bit);
    ASSERT_EQ(dst.GetWidth(), 10);
    EXPECT_EQ(std::memcmp(dst.ScanLine(0), out, 30), 0);
}

TEST(PxReduce, RowsBetweenBitDepths) {
    // Entries in memory order (blue, green, red), as they are copied.
    const TRGB pal[16] = {TRGB{1, 2, 3}, TRGB{4, 5, 6}, TRGB{7, 8, 9}, TRGB{10, 11, 12}};
    const uint8_t bits[2] = {0xB0, 0x80};       // 1 0 1 1 0 0 0 0 | 1
    const uint8_t nibbles[3] = {0x12, 0x30, 0}; // 1 2 3 0
    const uint8_t bytes[5] = {3, 0, 1, 1, 0};
    struct Case {
        int32_t From, To, Width;
        const uint8_t* Src;
        std::vector<uint8_t> Expected;
    } cases[] = {
        {1, 1, 9, bits, {0xB0, 0x80}},
        {1, 4, 9, bits, {0x10, 0x11, 0x00, 0x00, 0x10}},
        {1, 8, 9, bits, {1, 0, 1, 1, 0, 0, 0, 0, 1}},
        {1, 24, 2, bits, {4, 5, 6, 1, 2, 3}},
        {4, 4, 3, nibbles, {0x12, 0x30}},
        {4, 8, 4, nibbles, {1, 2, 3, 0}},
        {4, 24, 2, nibbles, {4, 5, 6, 7, 8, 9}},
        {8, 1, 5, bytes, {0xB0}},
        {8, 8, 5, bytes, {3, 0, 1, 1, 0}},
        {8, 24, 2, bytes, {10, 11, 12, 1, 2, 3}},
        {24, 24, 1, bytes, {3, 0, 1}},
        {32, 24, 1, bytes, {3, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.From) + " to " + std::to_string(c.To));
        std::vector<uint8_t> dst(c.Expected.size() + 1, 0);
        if (c.To != 4 && c.To != 1) std::fill(dst.begin(), dst.end(), 0xEE);
        dst.back() = 0xEE;
        const int32_t n = _ConvertXBitsToYBits(c.Src, dst.data(), c.From, c.To, c.Width, pal, nullptr);
        EXPECT_EQ(n, int32_t(c.Expected.size()));
        EXPECT_EQ(std::vector<uint8_t>(dst.begin(), dst.end() - 1), c.Expected);
        EXPECT_EQ(dst.back(), 0xEE) << "nothing past the row";
    }
    // A pair without a conversion writes nothing but still gives the count; unknown depths give 0.
    uint8_t d[4] = {9, 9, 9, 9};
    EXPECT_EQ(_ConvertXBitsToYBits(bytes, d, 8, 4, 5, pal, nullptr), 3);
    EXPECT_EQ(d[0], 9);
    EXPECT_EQ(_ConvertXBitsToYBits(bytes, d, 8, 2, 5, pal, nullptr), 0);

    // From 24 bits through a quantizer: the picture's own colours are their indexes.
    TPxBitmap b;
    Paint(b, 3, 1, [](int32_t x, int32_t) { return CreateRGB(uint8_t(x * 100), 0, 0); });
    TRGB map[16];
    TPxQuantizer q(&b, map, 16);
    uint8_t idx8[3] = {}, idx4[2] = {};
    EXPECT_EQ(_ConvertXBitsToYBits(static_cast<uint8_t*>(b.GetScanLine(0)), idx8, 24, 8, 3, nullptr, &q), 3);
    EXPECT_EQ(std::vector<uint8_t>(idx8, idx8 + 3), (std::vector<uint8_t>{0, 1, 2}));
    EXPECT_EQ(_ConvertXBitsToYBits(static_cast<uint8_t*>(b.GetScanLine(0)), idx4, 24, 4, 3, nullptr, &q), 2);
    EXPECT_EQ(idx4[0], 0x01);
    EXPECT_EQ(idx4[1], 0x20);
}

TEST(PxReduce, WindowsPalette) {
    const TRGB colours[3] = {CreateRGB(1, 2, 3), CreateRGB(200, 100, 50), CreateRGB(255, 0, 128)};
    HPALETTE h = _CreateWinPalette(colours, 3);
    ASSERT_NE(h, nullptr);
    PALETTEENTRY e[3];
    ASSERT_EQ(Windows::GetPaletteEntries(h, 0, 3, e), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(e[i].peRed, colours[i].r);
        EXPECT_EQ(e[i].peGreen, colours[i].g);
        EXPECT_EQ(e[i].peBlue, colours[i].b);
        EXPECT_EQ(e[i].peFlags, 0);
    }
    Windows::DeleteObject(h);
}

} // namespace
} // namespace pximageproc_reduce_test
