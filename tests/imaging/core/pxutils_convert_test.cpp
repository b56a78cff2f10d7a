// The pixel store's conversions, copies and size changes.
#include "imaging/core/pximageproc_routines.h"
#include "pxcore_fixtures.h"

#include <cstring>

namespace pxutils_convert_test {

using namespace Pximageproc;

namespace {

// Allocates B afresh as 24-bit, so whatever picture or format it held before is replaced, and
// writes C into every pixel. The conversion tests need a solid picture so that one expected level
// holds everywhere.
void MakeSolid24(TPxBitmap& B, int32_t W, int32_t H, TRGB C) {
    B.Allocate(W, H, px24RGB);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            B.SetPixels_ie24RGB(x, y, C);
}

} // namespace

// The 16-bit grey is worked out from the colour itself and not from the 8-bit result: 53 x 256
// would be 13568, while the expected value is 13839. A conversion that went through 8 bits would
// lose that difference.
TEST(PxConvert, PureRedToGreyLevels) {
    TPxBitmap b;
    MakeSolid24(b, 3, 2, CreateRGB(255, 0, 0));
    TPxBitmap g16;
    // The copy is taken before b is converted, because SetPixelFormat changes the picture in place
    // and the 16-bit conversion has to start from true colour.
    g16.Assign(&b);
    b.SetPixelFormat(px8g);
    EXPECT_EQ(b.GetPixelFormat(), px8g);
    EXPECT_EQ(b.GetPixels_ie8(2, 1), 53); // (21 x 255) div 100
    g16.SetPixelFormat(px16g);
    EXPECT_EQ(g16.GetPixels_ie16g(0, 0), 13839);
    b.CheckIntegrity();
}

TEST(PxConvert, PureRedOrderedDitherFollowsTheMatrix) {
    TPxBitmap b;
    MakeSolid24(b, 16, 16, CreateRGB(255, 0, 0));
    b.SetDefaultDitherMethod(pxOrdered);
    b.SetPixelFormat(px1g);
    EXPECT_TRUE(b.GetPixels_ie1g(0, 0));
    EXPECT_FALSE(b.GetPixels_ie1g(1, 0)); // M[1][0] = 48
    // Pure red has the level (21 x 255) div 400 = 13, so a pixel is white only where the matrix
    // holds less than 13. The picture is two matrix tiles wide and high, so the masks with 7 also
    // check that the pattern repeats from pixel 8 on. The first matrix index is x and the second
    // is y.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            EXPECT_EQ(b.GetPixels_ie1g(x, y), 13 > Bayer[x & 7][y & 7]) << x << "," << y;
    b.CheckIntegrity();
}

TEST(PxConvert, OrderedDitherOfTrueColourIsTheSameWhereverThePixelsLive) {
    // Level (21 R + 71 G + 8 B) div 400, or 64 when every channel is 251 or more, so that near-white
    // paper stays white; white where the matrix value is below the level.
    struct Case {
        TRGB Colour;
        // Worked from the rule above: (250, 255, 255) gives 25395 div 400 = 63, which still leaves
        // the matrix cell holding 63 black. (251, 251, 251) would give only 25100 div 400 = 62,
        // but all its channels reach 251, so it is lifted to 64 and no cell stays black. The two
        // cases sit on either side of that limit.
        int32_t Level;
    } cases[] = {{CreateRGB(128, 128, 128), 32},
                 {CreateRGB(250, 255, 255), 63},
                 {CreateRGB(251, 251, 251), 64},
                 {CreateRGB(254, 253, 252), 64},
                 {CreateRGB(255, 0, 0), 13}};
    TTempFolder folder;
    for (TPxLocation location : {pxMemory, pxFile, pxTBitmap})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "location " << int(location) << " level " << c.Level);
            TPxBitmap b;
            MakeSolid24(b, 8, 8, c.Colour);
            // The picture is moved after it has been filled, so the move has to carry the pixels
            // along before the conversion reads them from their new place.
            b.SetLocation(location);
            b.SetDefaultDitherMethod(pxOrdered);
            b.SetPixelFormat(px1g);
            ASSERT_EQ(b.GetPixelFormat(), px1g);
            for (int32_t y = 0; y < 8; ++y)
                for (int32_t x = 0; x < 8; ++x)
                    EXPECT_EQ(b.GetPixels_ie1g(x, y), Bayer[x][y] < c.Level) << x << "," << y;
            b.CheckIntegrity();
        }
    // Each bitmap goes out of scope at the end of its loop pass, so by now the ones kept in files
    // must have closed them.
    EXPECT_TRUE(folder.OpenPxImageFiles().empty());
}

// Nineteen pixels end three bits into the third byte of a row, so the conversions have to cope
// with a partly used last byte. Only row 1 gets set pixels, at x = 0, 3, ... 18.
TEST(PxConvert, OneBitToEveryFormatAndBack) {
    TPxBitmap src;
    src.Allocate(19, 3, px1g);
    for (int32_t x = 0; x < 19; x += 3)
        src.SetPixels_ie1g(x, 1, true);
    struct Case {
        TPxPixelFormat To;
        // In px8p this is a palette index, so white is 1 there. From one bit, white becomes the
        // full 65535 in px16g, whereas 8-bit white only reaches 65280 (see SixteenBitGreyScales).
        uint16_t Set; // raw value of a set pixel
    } cases[] = {{px8p, 1}, {px8g, 255}, {px16g, 65535}, {px24RGB, 255}};
    for (const Case& c : cases) {
        TPxBitmap b;
        b.Assign(&src);
        b.SetPixelFormat(c.To);
        b.CheckIntegrity();
        for (int32_t x = 0; x < 19; ++x) {
            uint16_t raw = c.To == px16g     ? b.GetPixels_ie16g(x, 1)
                           : c.To == px24RGB ? b.GetPixels_ie24RGB(x, 1).g
                                             : b.GetPixels_ie8(x, 1);
            EXPECT_EQ(raw, x % 3 == 0 ? c.Set : 0) << int(c.To) << " x " << x;
            // GetPixels gives the colour whatever the format, so index 1 of the palette image must
            // also read as 255 here.
            EXPECT_EQ(b.GetPixels(x, 1).r, x % 3 == 0 ? 255 : 0);
        }
        if (c.To == px8p) {
            EXPECT_TRUE(b.GetPalette(0) == (TRGB{0, 0, 0}));
            EXPECT_TRUE(b.GetPalette(1) == (TRGB{255, 255, 255}));
        }
        // Black and white come back exactly through the ordered dither, except white where the
        // threshold is 63.
        b.SetDefaultDitherMethod(pxOrdered);
        b.SetPixelFormat(px1g);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 19; ++x)
                EXPECT_EQ(b.GetPixels_ie1g(x, y), src.GetPixels_ie1g(x, y) && Bayer[x & 7][y & 7] != 63)
                    << int(c.To) << " " << x << "," << y;
    }
}

// Grey to palette keeps every pixel byte and gives entry i the colour (i, i, i), so index and grey
// are the same number and the way back loses nothing.
TEST(PxConvert, GreyToPaletteAndBackIsIdentity) {
    TPxBitmap b;
    b.Allocate(256, 3, px8g);
    FillPattern8(b);
    // Puts a known grey at a known place, so that the checks on entry 128 and on the pixel using
    // it do not depend on the pattern.
    b.SetPixels_ie8(128, 0, 128);
    TPxBitmap orig;
    orig.Assign(&b);
    b.SetPixelFormat(px8p);
    EXPECT_EQ(b.GetPixelFormat(), px8p);
    EXPECT_TRUE(b.GetPalette(128) == (TRGB{128, 128, 128}));
    EXPECT_EQ(b.GetPixels_ie8(128, 0), 128);
    b.SetPixelFormat(px8g);
    // Mismatches are counted and tested once, so a broken conversion reports one number instead of
    // up to 768 failures.
    size_t bad = 0;
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 256; ++x)
            bad += b.GetPixels_ie8(x, y) != orig.GetPixels_ie8(x, y);
    EXPECT_EQ(bad, 0u);
    b.CheckIntegrity();
}

// Eight bits go to sixteen by a factor of 256, so 255 becomes 65280 and not 65535, and 1 becomes
// 256. Coming back must give the old byte again.
TEST(PxConvert, SixteenBitGreyScales) {
    TPxBitmap b;
    b.Allocate(2, 1, px8g);
    b.SetPixels_ie8(0, 0, 255);
    b.SetPixels_ie8(1, 0, 1);
    b.SetPixelFormat(px16g);
    EXPECT_EQ(b.GetPixels_ie16g(0, 0), 65280);
    EXPECT_EQ(b.GetPixels_ie16g(1, 0), 256);
    b.SetPixelFormat(px8g);
    EXPECT_EQ(b.GetPixels_ie8(0, 0), 255);
    b.SetPixelFormat(px16g);
    b.SetPixelFormat(px24RGB);
    EXPECT_TRUE(b.GetPixels_ie24RGB(0, 0) == (TRGB{255, 255, 255}));
    // By now the second pixel has gone from grey 8 to 16, 8, 16 and 24 bits. It goes through 16
    // bits once more and must still arrive as index 1 with the colour (1, 1, 1); a rounding loss
    // on any step would turn it black.
    b.SetPixelFormat(px16g);
    b.SetPixelFormat(px8p);
    EXPECT_EQ(b.GetPixels_ie8(1, 0), 1);
    EXPECT_TRUE(b.GetPalette(1) == (TRGB{1, 1, 1}));
}

// The pixel's index is 5 but its colour is red, so the greys must be those of pure red, 53 and
// 13839. A result of 5 would mean that the index had been taken for a grey.
TEST(PxConvert, PaletteImageConvertsThroughItsColours) {
    TPxBitmap b;
    b.Allocate(2, 1, px8p);
    b.SetPalette(5, CreateRGB(255, 0, 0));
    b.SetPixels_ie8(1, 0, 5);
    TPxBitmap g;
    g.Assign(&b);
    g.SetPixelFormat(px8g);
    EXPECT_EQ(g.GetPixels_ie8(1, 0), 53);
    // Takes the palette picture again, format included, since g is 8-bit grey after the first
    // conversion and the colour is gone from it.
    g.Assign(&b);
    g.SetPixelFormat(px16g);
    EXPECT_EQ(g.GetPixels_ie16g(1, 0), 13839);
    b.SetPixelFormat(px24RGB);
    EXPECT_TRUE(b.GetPixels_ie24RGB(1, 0) == CreateRGB(255, 0, 0));
    EXPECT_EQ(b.GetPaletteCount(), 0);
}

TEST(PxConvert, SameFormatChangesNothing) {
    TPxBitmap b;
    b.Allocate(4, 4, px8g);
    // The address of the first row stands for the pixel memory: if it is the same afterwards, the
    // call has not rebuilt the picture.
    void* row = b.GetScanLine(0);
    b.SetPixelFormat(px8g);
    EXPECT_EQ(b.GetScanLine(0), row);
}

// A true-colour picture takes the quantizer's palette; the threshold reduction cuts at the mean grey.
TEST(PxConvert, TrueColourToPaletteAndToThresholdedBlackAndWhite) {
    TPxBitmap b;
    b.Allocate(6, 2, px24RGB);
    const TRGB colours[3] = {CreateRGB(200, 10, 10), CreateRGB(10, 200, 10), CreateRGB(1, 2, 3)};
    // The first row meets the colours in the order 0, 1, 2, which fixes the palette indices
    // expected below. Each colour fills 4 of the 12 pixels, so the mean used by the threshold is
    // their plain average.
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 6; ++x)
            b.SetPixels_ie24RGB(x, y, colours[(x + y) % 3]);
    // The palette conversion works on a copy, because b must still be true colour for the
    // threshold reduction further down.
    TPxBitmap p;
    p.Assign(&b);
    p.SetPixelFormat(px8p);
    ASSERT_EQ(p.GetPixelFormat(), px8p);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            EXPECT_EQ(p.GetPixels_ie8(x, y), (x + y) % 3) << "the colours in the order first met";
            EXPECT_TRUE(p.GetPixels(x, y) == colours[(x + y) % 3]);
        }
    p.CheckIntegrity();

    // Greys 49, 144 and 1: the mean colour (70, 70, 7) has grey 64, so only the green is white.
    ASSERT_EQ(b.GetDefaultDitherMethod(), pxThreshold);
    b.SetPixelFormat(px1g);
    ASSERT_EQ(b.GetPixelFormat(), px1g);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 6; ++x)
            EXPECT_EQ(b.GetPixels_ie1g(x, y), (x + y) % 3 == 1) << x << "," << y;
    b.CheckIntegrity();
}

TEST(PxConvert, TheFrameworkBitmapLocationConvertsOnlyInPlaceCases) {
    // True colour and black and white convert into each other in the caller's framework bitmap.
    for (TPxDitherMethod method : {pxOrdered, pxThreshold}) {
        SCOPED_TRACE(int(method));
        // Declared before the wrapper w, so it is destroyed after it and w never outlives the
        // bitmap it works on.
        TBitmap fb;
        fb.SetPixelFormat(pf24bit);
        fb.SetSize(9, 3);
        TPxBitmap w;
        w.EncapsulateTBitmap(&fb, false);
        w.SetDefaultDitherMethod(method);
        // Columns 0 to 3 are black and 4 to 8 white, so both methods must give the same result.
        // The mean grey is 5 x 255 / 9, about 141, which lies between the two; the ordered dither
        // has level 0 for black and 64 for white. The ninth column falls into a second byte once
        // the row is one bit per pixel.
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 9; ++x)
                w.SetPixels_ie24RGB(x, y, x < 4 ? CreateRGB(0, 0, 0) : CreateRGB(255, 255, 255));
        w.SetPixelFormat(px1g);
        ASSERT_EQ(w.GetPixelFormat(), px1g);
        EXPECT_EQ(fb.GetPixelFormat(), pf1bit);
        // The wrapper must still point at the caller's own bitmap, and the checks on fb's format
        // show that this very object was converted, not a replacement for it.
        EXPECT_EQ(w.GetTBitmap(), &fb);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 9; ++x)
                EXPECT_EQ(w.GetPixels_ie1g(x, y), x >= 4) << x << "," << y;
        w.SetPixelFormat(px24RGB);
        ASSERT_EQ(w.GetPixelFormat(), px24RGB);
        EXPECT_EQ(fb.GetPixelFormat(), pf24bit);
        EXPECT_EQ(fb.GetWidth(), 9);
        for (int32_t x = 0; x < 9; ++x)
            EXPECT_TRUE(w.GetPixels_ie24RGB(x, 2) == (x < 4 ? CreateRGB(0, 0, 0) : CreateRGB(255, 255, 255)));
        w.CheckIntegrity();
    }
    TPxBitmap b;
    MakeSolid24(b, 4, 4, CreateRGB(1, 2, 3));
    b.SetLocation(pxTBitmap);
    // 8-bit grey is refused in this location, and the refusal has to come before anything is
    // altered: the format is still 24-bit afterwards.
    EXPECT_THROW(b.SetPixelFormat(px8g), ENotSupportedException);
    EXPECT_EQ(b.GetPixelFormat(), px24RGB);
    // A framework bitmap of a format the location cannot hold is refused there.
    TBitmap fb;
    fb.SetPixelFormat(pf8bit);
    fb.SetSize(2, 2);
    EXPECT_THROW(b.CopyFromTBitmap(&fb), ENotSupportedException);
    // The refused bitmap is 2 pixels wide, so a width of 4 shows that b kept its own picture.
    EXPECT_EQ(b.GetWidth(), 4);
    b.CheckIntegrity();
}

TEST(PxConvert, AlphaChannelSurvivesConversion) {
    TPxBitmap b;
    b.Allocate(3, 3, px8g);
    // The channel has not been asked for before; setting one alpha value is enough to bring it
    // into being.
    b.SetAlpha(2, 2, 9);
    b.SetPixelFormat(px24RGB);
    ASSERT_TRUE(b.GetHasAlphaChannel());
    EXPECT_EQ(b.GetAlpha(2, 2), 9);
    b.CheckIntegrity();
}

// Assign takes palette, pixels, alpha channel and dither method. AssignImage takes the picture
// only, so c has no alpha channel and keeps the pxThreshold a new bitmap starts with.
TEST(PxCopy, AssignCopiesEverythingAndAssignImageLeavesAlphaAndDither) {
    TPxBitmap a;
    a.Allocate(5, 3, px8p);
    a.SetPalette(9, TRGB{9, 9, 9});
    a.SetPixels_ie8(4, 2, 9);
    a.SetAlpha(1, 1, 100);
    a.SetDefaultDitherMethod(pxOrdered);
    TPxBitmap b;
    b.Assign(&a);
    EXPECT_EQ(b.GetWidth(), 5);
    EXPECT_EQ(b.GetPixels_ie8(4, 2), 9);
    EXPECT_TRUE(b.GetPalette(9) == (TRGB{9, 9, 9}));
    EXPECT_EQ(b.GetAlpha(1, 1), 100);
    EXPECT_EQ(b.GetDefaultDitherMethod(), pxOrdered);
    b.CheckIntegrity();
    TPxBitmap c;
    c.AssignImage(&a);
    EXPECT_FALSE(c.GetHasAlphaChannel());
    EXPECT_EQ(c.GetDefaultDitherMethod(), pxThreshold);
    EXPECT_EQ(c.GetPixels_ie8(4, 2), 9);
    c.Assign(&c); // self: nothing
    EXPECT_EQ(c.GetWidth(), 5);
}

TEST(PxCopy, AssignBetweenFileImagesCopiesTheFiles) {
    TTempFolder folder;
    // The picture needs 500 x 300 = 150000 bytes, far above this limit of 1000, which is what
    // sends it to a file. The ASSERTs on the location make sure that the test really copies from
    // file to file.
    TMemoryLimitOverride limit(1000);
    TPxBitmap a, b;
    a.Allocate(500, 300, px8g);
    ASSERT_EQ(a.GetLocation(), pxFile);
    FillPattern8(a);
    b.Assign(&a);
    ASSERT_EQ(b.GetLocation(), pxFile);
    size_t bad = 0;
    for (int32_t y = 0; y < 300; ++y)
        for (int32_t x = 0; x < 500; x += 11)
            bad += b.GetPixels_ie8(x, y) != PatternGrey(x, y);
    EXPECT_EQ(bad, 0u);
    b.CheckIntegrity();
}

// An 8-bit framework bitmap comes back as a palette image, so px8g returns as px8p. The pixels are
// therefore compared as colours through GetPixels and not as raw values. Thirteen pixels also
// leave padding at the end of the 8-bit and 24-bit rows.
TEST(PxCopy, FrameworkBitmapRoundTrips) {
    struct Case {
        TPxPixelFormat Format;
        TPixelFormat Framework;
    } cases[] = {{px1g, pf1bit}, {px8p, pf8bit}, {px8g, pf8bit}, {px24RGB, pf24bit}};
    for (const Case& c : cases) {
        TPxBitmap a;
        a.Allocate(13, 4, px8g);
        FillPattern8(a);
        a.SetDefaultDitherMethod(pxOrdered);
        a.SetPixelFormat(c.Format);
        TBitmap fb;
        a.CopyToTBitmap(&fb);
        EXPECT_EQ(fb.GetPixelFormat(), c.Framework);
        EXPECT_EQ(fb.GetWidth(), 13);
        TPxBitmap b;
        b.CopyFromTBitmap(&fb);
        EXPECT_EQ(b.GetPixelFormat(), c.Format == px8g ? px8p : c.Format);
        b.CheckIntegrity();
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 13; ++x)
                EXPECT_TRUE(b.GetPixels(x, y) == a.GetPixels(x, y)) << int(c.Format) << " " << x << "," << y;
    }
}

TEST(PxCopy, SixteenBitGreyGoesToTheFrameworkAsEightBit) {
    TPxBitmap a;
    a.Allocate(2, 1, px16g);
    // The low byte is full on purpose: the framework gets the high byte alone, 0xC3, where
    // rounding to the nearest would give 0xC4.
    a.SetPixels_ie16g(1, 0, 0xC3FF);
    TBitmap fb;
    a.CopyToTBitmap(&fb);
    EXPECT_EQ(fb.GetPixelFormat(), pf8bit);
    EXPECT_EQ(static_cast<uint8_t*>(fb.ScanLine(0))[1], 0xC3);
}

TEST(PxCopy, FromFrameworkBitmapsOfOtherFormats) {
    TBitmap fb;
    fb.SetPixelFormat(pf16bit);
    fb.SetSize(2, 1);
    uint16_t v = 0xFFFF;
    std::memcpy(fb.ScanLine(0), &v, 2);
    TPxBitmap b;
    b.CopyFromTBitmap(&fb);
    EXPECT_EQ(b.GetPixelFormat(), px24RGB);
    // In 5-6-5 bits the full values are shifted up without filling the low bits: 31 x 8 = 248 for
    // red and blue, 63 x 4 = 252 for green. White therefore does not come back as 255.
    EXPECT_TRUE(b.GetPixels_ie24RGB(0, 0) == CreateRGB(248, 252, 248));
    fb.SetPixelFormat(pf15bit);
    v = 0x7C1F; // red 31, green 0, blue 31
    std::memcpy(fb.ScanLine(0), &v, 2);
    b.CopyFromTBitmap(&fb);
    EXPECT_TRUE(b.GetPixels_ie24RGB(0, 0) == CreateRGB(248, 0, 248));
    fb.SetPixelFormat(pf32bit);
    // The bytes lie in the order blue, green, red, and the fourth does not reach the colour, hence
    // (3, 2, 1).
    uint8_t px[4] = {1, 2, 3, 4};
    std::memcpy(fb.ScanLine(0), px, 4);
    b.CopyFromTBitmap(&fb);
    EXPECT_TRUE(b.GetPixels_ie24RGB(0, 0) == CreateRGB(3, 2, 1));
    fb.SetPixelFormat(pf4bit);
    // The high half of the byte is the left pixel, so 0x3A gives index 3 and then 10.
    static_cast<uint8_t*>(fb.ScanLine(0))[0] = 0x3A;
    b.CopyFromTBitmap(&fb);
    EXPECT_EQ(b.GetPixelFormat(), px8p);
    EXPECT_EQ(b.GetPixels_ie8(0, 0), 3);
    EXPECT_EQ(b.GetPixels_ie8(1, 0), 10);
    b.CheckIntegrity();
}

TEST(PxCopy, MasksToAndFromBitmaps) {
    TPxMask m;
    m.AllocateBits(10, 4, 8);
    m.SetPixel(3, 2, 200);
    TPxBitmap b;
    b.CopyFromTPxMask(&m);
    EXPECT_EQ(b.GetPixelFormat(), px8g);
    EXPECT_EQ(b.GetPixels_ie8(3, 2), 200);
    EXPECT_FALSE(b.GetFull());
    TPxMask back;
    b.CopyToTPxMask(&back);
    EXPECT_EQ(back.GetBitsPerPixel(), 8);
    EXPECT_EQ(back.GetPixel(3, 2), 200);
    EXPECT_TRUE(back.IsEmpty()); // the box is not rebuilt
    // A null mask stands for everything selected: every pixel becomes 255 and the picture counts
    // as full.
    b.CopyFromTPxMask(nullptr);
    EXPECT_EQ(b.GetPixels_ie8(0, 0), 255);
    EXPECT_TRUE(b.GetFull());
    TPxMask one;
    one.AllocateBits(9, 2, 1);
    // Column 8 is the first bit of the second byte; the check on column 7 shows that the last bit
    // of the first byte was not hit instead.
    one.SetPixel(8, 1, 1);
    b.CopyFromTPxMask(&one);
    EXPECT_EQ(b.GetPixelFormat(), px1g);
    EXPECT_TRUE(b.GetPixels_ie1g(8, 1));
    EXPECT_FALSE(b.GetPixels_ie1g(7, 1));
}

// The rectangle is cut against source and target alike, and a cut on one side shifts the other.
// With XSrc = -3 and W = 6, the target columns 0 to 2 stay untouched and columns 3 to 5 get the
// source columns 0 to 2. From (8, 8) only 2 x 2 pixels are left of the 5 x 5.
TEST(PxCopy, CopyRectToClipsOnBothSides) {
    TPxBitmap src, dst;
    src.Allocate(10, 10, px8g);
    FillPattern8(src);
    struct Case {
        int32_t XSrc, YSrc, XDst, YDst, W, H;
        // The expected target: for each target pixel, the source pixel or -1 for untouched.
    } cases[] = {{0, 0, -2, 0, 5, 5}, {0, 0, 3, 3, 20, 20}, {-3, 1, 0, 0, 6, 2}, {8, 8, 0, 0, 5, 5},
                 {0, 0, 10, 0, 5, 5}, {0, 0, 0, 0, 0, 5},   {2, 2, 1, 1, 3, 3}};
    for (const Case& c : cases) {
        dst.Allocate(6, 6, px8g);
        dst.Fill(250);
        src.CopyRectTo(&dst, c.XSrc, c.YSrc, c.XDst, c.YDst, c.W, c.H);
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 6; ++x) {
                // Maps a target pixel back to its source pixel with no clipping at all; the
                // clipping is then stated only by the bounds in the next test, independently of
                // how CopyRectTo does it.
                int32_t sx = c.XSrc + (x - c.XDst), sy = c.YSrc + (y - c.YDst);
                bool inside = x >= c.XDst && y >= c.YDst && x < c.XDst + c.W && y < c.YDst + c.H && sx >= 0 &&
                              sy >= 0 && sx < 10 && sy < 10;
                EXPECT_EQ(dst.GetPixels_ie8(x, y), inside ? PatternGrey(sx, sy) : 250)
                    << c.XSrc << "," << c.YSrc << "->" << c.XDst << "," << c.YDst << " at " << x << "," << y;
            }
    }
    // xdst = -2 copies from source column 2 into target column 0.
    dst.Fill(0);
    src.CopyRectTo(&dst, 0, 0, -2, 0, 4, 1);
    EXPECT_EQ(dst.GetPixels_ie8(0, 0), PatternGrey(2, 0));
    EXPECT_EQ(dst.GetPixels_ie8(1, 0), PatternGrey(3, 0));
    EXPECT_EQ(dst.GetPixels_ie8(2, 0), 0);
    // Formats must match.
    TPxBitmap other;
    other.Allocate(6, 6, px24RGB);
    // With different formats the call copies nothing and raises nothing, so the target still holds
    // the zeros it was allocated with.
    src.CopyRectTo(&other, 0, 0, 0, 0, 6, 6);
    EXPECT_TRUE(other.GetPixels_ie24RGB(1, 1) == TRGB{});
}

// The run starts at source bit 3 and goes to target bits 0 to 8, so the source and target bits
// meet in every relative position within a byte, including the equal one at shift 3. Thirty bits
// leave partial bytes at the ends, whose neighbouring bits must stay as they were.
TEST(PxCopy, CopyRectToMovesBitRunsOfOneBitImages) {
    TPxBitmap src, dst;
    src.Allocate(40, 3, px1g);
    for (int32_t x = 0; x < 40; ++x)
        src.SetPixels_ie1g(x, 1, (x * 5) % 3 == 0);
    for (int32_t shift = 0; shift < 9; ++shift) {
        dst.Allocate(50, 3, px1g);
        dst.Fill(1);
        src.CopyRectTo(&dst, 3, 1, shift, 2, 30, 1);
        for (int32_t x = 0; x < 50; ++x) {
            // Target pixel x comes from source pixel x - shift + 3: at shift 4, pixel 4 takes
            // source pixel 3, and 15 mod 3 = 0 makes it white. Outside the run the white from Fill
            // must remain.
            bool expected = x >= shift && x < shift + 30 ? ((x - shift + 3) * 5) % 3 == 0 : true;
            EXPECT_EQ(dst.GetPixels_ie1g(x, 2), expected) << shift << " " << x;
        }
        // Row 1 is the source row but not the target row, so it must still be white here.
        EXPECT_TRUE(dst.GetPixels_ie1g(10, 1));
    }
}

TEST(PxSize, SetWidthAndHeightKeepPixelsAndZeroTheNewOnes) {
    struct Case {
        TPxPixelFormat Format;
    } cases[] = {{px1g}, {px8g}, {px8p}, {px16g}, {px24RGB}};
    for (const Case& c : cases) {
        TPxBitmap b;
        b.Allocate(10, 6, c.Format);
        // The values set every bit of a pixel in each format. A row of ten grey pixels carries
        // padding, so a widening that merely exposed those bytes would show 255 in the new columns
        // instead of zero.
        b.Fill(c.Format == px24RGB ? 0xFFFFFF : c.Format == px16g ? 65535 : 255); // padding filled too
        if (c.Format == px8p) b.SetPalette(255, TRGB{7, 7, 7});
        b.SetWidth(17);
        b.SetHeight(9);
        b.CheckIntegrity();
        for (int32_t y = 0; y < 9; ++y)
            for (int32_t x = 0; x < 17; ++x) {
                bool old = x < 10 && y < 6;
                TRGB p = b.GetPixels(x, y);
                uint8_t expected = old ? (c.Format == px8p ? 7 : 255) : (c.Format == px8p ? 0 : 0);
                EXPECT_EQ(p.g, expected) << int(c.Format) << " " << x << "," << y;
            }
        if (c.Format == px8p) {
            EXPECT_TRUE(b.GetPalette(255) == (TRGB{7, 7, 7})); // the palette is kept
        }
        // The new pixels are zero, so a picture that was filled completely may no longer count as
        // full.
        EXPECT_FALSE(b.GetFull());
        b.SetWidth(4);
        EXPECT_EQ(b.GetWidth(), 4);
        b.CheckIntegrity();
    }
}

// With no height there are no pixels to lay out, so the width is stored and the row length stays
// 0. Setting the height then creates the rows: 5 bytes each, padded to 8, and all zero.
TEST(PxSize, SetWidthOnAnEmptyImageStoresTheDimension) {
    TPxBitmap b;
    b.Allocate(0, 0, px8g);
    b.SetWidth(5);
    EXPECT_EQ(b.GetWidth(), 5);
    EXPECT_EQ(b.GetRowLen(), 0);
    b.SetHeight(3);
    EXPECT_EQ(b.GetRowLen(), 8);
    EXPECT_EQ(b.GetPixels_ie8(4, 2), 0);
    b.CheckIntegrity();
}

TEST(PxSize, SetWidthInTheFrameworkLocationClearsNewPixels) {
    TPxBitmap b;
    // Set before Allocate, so that the pixels are created in a framework bitmap and the size
    // changes run there.
    b.SetLocation(pxTBitmap);
    b.Allocate(5, 5, px24RGB);
    // The lowest byte of the fill value is red, so 0x123456 reads back as red 0x56, green 0x34,
    // blue 0x12.
    b.Fill(0x123456);
    b.SetWidth(8);
    b.SetHeight(7);
    b.CheckIntegrity();
    EXPECT_TRUE(b.GetPixels_ie24RGB(4, 4) == CreateRGB(0x56, 0x34, 0x12));
    EXPECT_TRUE(b.GetPixels_ie24RGB(7, 4) == TRGB{});
    EXPECT_TRUE(b.GetPixels_ie24RGB(2, 6) == TRGB{});
}

TEST(PxSize, ResizeCentredFillsTheNewColumns) {
    TPxBitmap b;
    b.Allocate(10, 10, px8g);
    FillPattern8(b);
    // Called only to create the alpha channel, which starts at 255 throughout. Resize gets 99 as
    // the fill for the picture and 0 for this channel, so mixing up the two would show.
    b.GetAlphaChannel();
    // Two columns are gained and (12 - 10) / 2 = 1 goes to the left, so the old picture lands on
    // columns 1 to 10.
    b.Resize(12, 10, 99, 0, pxhCenter, pxvTop);
    EXPECT_EQ(b.GetWidth(), 12);
    b.CheckIntegrity();
    for (int32_t y = 0; y < 10; ++y) {
        EXPECT_EQ(b.GetPixels_ie8(0, y), 99);
        EXPECT_EQ(b.GetPixels_ie8(11, y), 99);
        for (int32_t x = 1; x <= 10; ++x)
            EXPECT_EQ(b.GetPixels_ie8(x, y), PatternGrey(x - 1, y)) << x << "," << y;
    }
    // The alpha channel follows with its own fill.
    EXPECT_EQ(b.GetAlpha(0, 3), 0);
    EXPECT_EQ(b.GetAlpha(5, 3), 255);
}

// The offset is 0 for left and top, new minus old size for right and bottom, and half of that,
// rounded down, when centred: height 13 gives 3 / 2 = 1. When the picture shrinks the offset is
// negative and cuts: width 6 centred gives -2, so the new column 0 shows the old column 2.
TEST(PxSize, ResizeAlignments) {
    struct Case {
        int32_t W, H;
        TPxHAlign HA;
        TPxVAlign VA;
        int32_t OffX, OffY; // where the old (0, 0) lands
    } cases[] = {{12, 10, pxhRight, pxvTop, 2, 0},   {10, 14, pxhLeft, pxvBottom, 0, 4},
                 {10, 13, pxhLeft, pxvCenter, 0, 1}, {6, 10, pxhCenter, pxvTop, -2, 0},
                 {6, 10, pxhRight, pxvTop, -4, 0},   {10, 7, pxhLeft, pxvBottom, 0, -3},
                 {10, 6, pxhLeft, pxvCenter, 0, -2}, {14, 4, pxhCenter, pxvCenter, 2, -3}};
    for (const Case& c : cases) {
        TPxBitmap b;
        b.Allocate(10, 10, px8g);
        FillPattern8(b);
        b.Resize(c.W, c.H, 1, 0, c.HA, c.VA);
        b.CheckIntegrity();
        ASSERT_EQ(b.GetWidth(), c.W);
        ASSERT_EQ(b.GetHeight(), c.H);
        for (int32_t y = 0; y < c.H; ++y)
            for (int32_t x = 0; x < c.W; ++x) {
                int32_t sx = x - c.OffX, sy = y - c.OffY;
                bool old = sx >= 0 && sy >= 0 && sx < 10 && sy < 10;
                EXPECT_EQ(b.GetPixels_ie8(x, y), old ? PatternGrey(sx, sy) : 1)
                    << c.W << "x" << c.H << " at " << x << "," << y;
            }
    }
}

// The alpha channel is placed like the picture and keeps every row and column it gains; it used to be
// cut back to the old height on the way, losing the rows a taller picture gains.
TEST(PxSize, ResizeKeepsTheWholeAlphaChannel) {
    struct Case {
        int32_t W, H;
        TPxHAlign HA;
        TPxVAlign VA;
        int32_t OffX, OffY; // where the old (0, 0) lands
    } cases[] = {{10, 14, pxhLeft, pxvBottom, 0, 4},
                 {16, 16, pxhCenter, pxvCenter, 3, 3},
                 {13, 12, pxhRight, pxvTop, 3, 0},
                 {6, 7, pxhCenter, pxvBottom, -2, -3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << " x " << c.H);
        TPxBitmap b;
        b.Allocate(10, 10, px24RGB);
        // The channel is itself an 8-bit picture, so the grey pattern can be written straight into
        // it. Every alpha value then tells where it came from, and a misplaced row is noticed.
        FillPattern8(*b.GetAlphaChannel());
        b.Resize(c.W, c.H, 0, 77, c.HA, c.VA);
        // Fetched again after the resize instead of keeping an earlier pointer, so the test does
        // not rely on the channel object surviving.
        TPxBitmap* alpha = b.GetAlphaChannel();
        ASSERT_EQ(alpha->GetWidth(), c.W);
        ASSERT_EQ(alpha->GetHeight(), c.H);
        for (int32_t y = 0; y < c.H; ++y)
            for (int32_t x = 0; x < c.W; ++x) {
                const int32_t sx = x - c.OffX, sy = y - c.OffY;
                const bool old = sx >= 0 && sy >= 0 && sx < 10 && sy < 10;
                ASSERT_EQ(b.GetAlpha(x, y), old ? PatternGrey(sx, sy) : 77) << x << "," << y;
            }
    }
}

TEST(PxSize, MoveRegionLetsTheMovedContentWin) {
    TPxBitmap b;
    b.Allocate(8, 1, px8g);
    FillPattern8(b);
    // Moves columns 0 to 3, both included, two to the right and fills the vacated columns 0 and 1
    // with 0. Source and target overlap in columns 2 and 3, so the old values must be read before
    // they are overwritten. Column 6 is outside both and stays.
    b.MoveRegion(0, 0, 3, 0, 2, 0, 0);
    EXPECT_EQ(b.GetPixels_ie8(0, 0), 0);
    EXPECT_EQ(b.GetPixels_ie8(1, 0), 0);
    for (int32_t x = 2; x < 6; ++x)
        EXPECT_EQ(b.GetPixels_ie8(x, 0), PatternGrey(x - 2, 0));
    EXPECT_EQ(b.GetPixels_ie8(6, 0), PatternGrey(6, 0));
}

// Fax pictures: 1810 pixels wide, up to 8000 lines of grey.
TEST(PxFaxSize, AllocateConvertAndCopyInMemoryAndFile) {
    TTempFolder folder;
    // The grey picture takes 1810 x 8000 = 14480000 bytes, which fits the limit of 1 GB and
    // exceeds that of 1 MB, so the same steps run once in memory and once in files.
    for (uint64_t memoryLimit : {uint64_t(1) << 30, uint64_t(1) << 20}) {
        TMemoryLimitOverride limit(memoryLimit);
        TPxBitmap fax;
        fax.Allocate(1810, 8000, px8g);
        EXPECT_EQ(fax.GetLocation(), memoryLimit > 20000000 ? pxMemory : pxFile);
        FillPattern8(fax);
        TPxBitmap copy;
        copy.Assign(&fax);
        copy.SetPixelFormat(px24RGB);
        EXPECT_TRUE(copy.GetPixels_ie24RGB(1809, 7999) ==
                    (TRGB{PatternGrey(1809, 7999), PatternGrey(1809, 7999), PatternGrey(1809, 7999)}));
        // Equal channels give the same grey again, since (21 + 71 + 8) x g div 100 = g. That is
        // why the pattern can still be checked exactly after the detour through true colour.
        copy.SetPixelFormat(px8g);
        TPxBitmap part;
        part.Allocate(1810, 1000, px8g);
        copy.CopyRectTo(&part, 0, 7000, 0, 0, 1810, 1000);
        size_t bad = 0;
        for (int32_t y = 0; y < 1000; y += 7)
            for (int32_t x = 0; x < 1810; x += 13)
                bad += part.GetPixels_ie8(x, y) != PatternGrey(x, y + 7000);
        EXPECT_EQ(bad, 0u);
        fax.CheckIntegrity();
        copy.CheckIntegrity();
    }
    // The bitmaps of both passes are gone by now, so no picture file may still be open.
    EXPECT_TRUE(folder.OpenPxImageFiles().empty());
}

} // namespace pxutils_convert_test
