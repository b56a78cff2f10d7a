// Background painting (tiles from the background's origin, stretched, centred and top-left bitmaps, the
// fill outside the background, inverted and blended copies) and the clipboard format names.
#include "controls/foundation/clcbfmts.h"
#include "controls/foundation/clextbkgnd.h"
#include "controls/foundation/cltools.h"
#include "tests/controls/foundation/cldraw_fixtures.h"

#include <functional>

namespace clextbkgnd_test {

using namespace ClDraw;
using Clextbkgnd::ExtDrawBkgnd;
using Clextbkgnd::ExtDrawBkgnd2;

namespace {

// Pattern always ends in 0x40, while this ends in 0x56 and Background in 0x99, so a wrong pixel
// tells whether it came from the bitmap, the fill or the untouched surface.
constexpr uint32_t Fill = 0x123456;

// Every pixel of the surface is Expected(x, y) (the first difference is reported).
::testing::AssertionResult PixelsAre(const TSurface& S, const std::function<uint32_t(int, int)>& Expected) {
    // Scans row by row and stops at the topmost, then leftmost difference. std::hex goes into the
    // message after the coordinates, which therefore stay decimal while both colours print as hex.
    for (int y = 0; y < S.Height(); ++y)
        for (int x = 0; x < S.Width(); ++x)
            if (S.At(x, y) != Expected(x, y))
                return ::testing::AssertionFailure() << "at (" << x << ", " << y << "): " << std::hex
                                                     << S.At(x, y) << ", expected " << Expected(x, y);
    return ::testing::AssertionSuccess();
}

// Compares the number of GDI objects before and after each test. TearDown runs once the test
// body's locals are destroyed, so surfaces and bitmaps held there are already gone and any surplus
// was left behind by the code under test. System colours stay as they are, because these tests
// pass every colour explicitly.
class ClExtBkgnd : public ::testing::Test {
protected:
    void SetUp() override { FObjects = Gdi::ObjectCount(); }
    void TearDown() override { EXPECT_EQ(Gdi::ObjectCount(), FObjects); }

private:
    int FObjects = 0;
};

TEST_F(ClExtBkgnd, A16By16TileOnA100By50ClientGives7By4TilesFromTheClientOrigin) {
    auto tile = MakeBitmap(16, 16);
    const TRect client{0, 0, 100, 50};
    // 100 / 16 needs 7 columns, the last 4 pixels wide, and 50 / 16 needs 4 rows, the last 2
    // pixels high. The modulo covers these cut tiles too: (99, 49) must show tile pixel (3, 1).
    auto tiled = [](int x, int y) { return Pattern(x % 16, y % 16); };
    {
        TSurface s(100, 50);
        ExtDrawBkgnd2(s.DC, nullptr, client, client, {0, 0}, ColorOf(Fill), tile.get(), bgtTileBitmap);
        EXPECT_TRUE(PixelsAre(s, tiled));
    }
    {
        // The image form's way: the whole background rectangle for all four rectangles.
        TSurface s(100, 50);
        ExtDrawBkgnd(s.DC, nullptr, client, client, client, client, false, ColorOf(Fill), ColorOf(Fill),
                     false, tile.get(), bgtTileBitmap);
        EXPECT_TRUE(PixelsAre(s, tiled));
    }
}

TEST_F(ClExtBkgnd, TwoHalvesPaintedApartShowSeamlessTiles) {
    auto tile = MakeBitmap(16, 16);
    const TRect background{0, 0, 100, 50};
    // A child window at (37, 9) of the parent paints the parent's background under itself.
    TSurface child(40, 30);
    ExtDrawBkgnd2(child.DC, nullptr, {0, 0, 40, 30}, background, {37, 9}, ColorOf(Fill), tile.get(),
                  bgtTileBitmap);
    // The child's first pixel lies at (37, 9) of the background, so it shows tile pixel (5, 9), as
    // 37 % 16 is 5. Tiles restarted at the child's own corner would show (0, 0) there.
    EXPECT_TRUE(PixelsAre(child, [](int x, int y) { return Pattern((x + 37) % 16, (y + 9) % 16); }));
    // The same with the tree view's way: phase and shift at (0, 0), the painted part anywhere.
    TSurface halves(100, 50);
    // The seam at 43 is deliberately no multiple of 16: the right half has to begin with tile
    // column 11, so a tile origin taken from the painted part would show up as a jump.
    for (const TRect& half : {TRect{0, 0, 43, 50}, TRect{43, 0, 100, 50}})
        ExtDrawBkgnd(halves.DC, nullptr, background, background, background, half, false, ColorOf(Fill),
                     ColorOf(Fill), false, tile.get(), bgtTileBitmap);
    EXPECT_TRUE(PixelsAre(halves, [](int x, int y) { return Pattern(x % 16, y % 16); }));
}

TEST_F(ClExtBkgnd, WhatLiesOutsideTheBackgroundTakesTheFillColour) {
    auto tile = MakeBitmap(8, 8);
    TSurface s(30, 20);
    // The part shown reaches 10 pixels past the background's right edge.
    ExtDrawBkgnd2(s.DC, nullptr, {0, 0, 30, 20}, {0, 0, 40, 20}, {20, 0}, ColorOf(Fill), tile.get(),
                  bgtTileBitmap);
    EXPECT_TRUE(PixelsAre(s, [](int x, int y) { return Pattern((x + 20) % 8, y % 8); }))
        << "tiles run on past it";
    TSurface stretched(30, 20);
    auto two = MakeBitmap(2, 2);
    ExtDrawBkgnd2(stretched.DC, nullptr, {0, 0, 30, 20}, {0, 0, 40, 20}, {20, 0}, ColorOf(Fill), two.get(),
                  bgtStretchBitmap);
    // Stretched over 40 x 20, each source pixel covers 20 x 10. The surface starts at background x
    // = 20, so only the bitmap's right column is visible, for 20 pixels; from there on the
    // background has ended and the fill takes over, unlike with tiles.
    EXPECT_TRUE(
        PixelsAre(stretched, [](int x, int y) { return x >= 20 ? Fill : Pattern(x + 20 >= 20, y >= 10); }));
}

TEST_F(ClExtBkgnd, CentredBitmapsFollowCenterRects) {
    // A 10 x 6 bitmap in a 30 x 20 area: placed at (10, 7), drawn without its last column and row.
    auto small = MakeBitmap(10, 6);
    const TRect area{0, 0, 30, 20};
    // The corner comes from (30 - 10) / 2 = 10 and (20 - 6) / 2 = 7. The limits 19 and 12 leave 9
    // x 5 bitmap pixels, and both entry points have to agree on them.
    auto centred = [](int x, int y) {
        return x >= 10 && x < 19 && y >= 7 && y < 12 ? Pattern(x - 10, y - 7) : Fill;
    };
    TSurface a(30, 20), b(30, 20);
    ExtDrawBkgnd2(a.DC, nullptr, area, area, {0, 0}, ColorOf(Fill), small.get(), bgtCenterBitmap);
    EXPECT_TRUE(PixelsAre(a, centred));
    ExtDrawBkgnd(b.DC, nullptr, area, area, area, area, false, ColorOf(Fill), ColorOf(Fill), false,
                 small.get(), bgtCenterBitmap);
    EXPECT_TRUE(PixelsAre(b, centred));

    // A 16 x 16 bitmap in a 12 x 10 area: from its top-left corner, the area's last column and row fill.
    auto large = MakeBitmap(16, 16);
    const TRect tight{0, 0, 12, 10};
    TSurface c(12, 10);
    ExtDrawBkgnd2(c.DC, nullptr, tight, tight, {0, 0}, ColorOf(Fill), large.get(), bgtCenterBitmap);
    EXPECT_TRUE(PixelsAre(c, [](int x, int y) { return x < 11 && y < 9 ? Pattern(x, y) : Fill; }));
}

TEST_F(ClExtBkgnd, TopLeftStretchedAndEmptyBitmaps) {
    auto bmp = MakeBitmap(5, 4);
    const TRect area{0, 0, 12, 10};
    TSurface a(12, 10);
    // Unlike the centred kind, this one keeps the bitmap's last column and row: all 5 x 4 pixels
    // are expected.
    ExtDrawBkgnd2(a.DC, nullptr, area, area, {0, 0}, ColorOf(Fill), bmp.get(), bgtTopLeftBitmap);
    EXPECT_TRUE(PixelsAre(a, [](int x, int y) { return x < 5 && y < 4 ? Pattern(x, y) : Fill; }));

    auto two = MakeBitmap(2, 2);
    TSurface b(12, 10);
    ExtDrawBkgnd(b.DC, nullptr, area, area, area, area, false, ColorOf(Fill), ColorOf(Fill), false, two.get(),
                 bgtStretchBitmap);
    // Each source pixel covers 6 x 5 here, so (5, 4) is still bitmap pixel (0, 0) and (6, 5) is
    // already (1, 1).
    EXPECT_TRUE(PixelsAre(b, [](int x, int y) { return Pattern(x >= 6, y >= 5); }));

    // A bitmap without a size and a null pointer must both end in a plain fill, whichever of these
    // kinds is asked for. The kind is printed because the loop shares its expectations.
    TBitmap empty;
    for (TClBkGndType kind :
         {bgtTileBitmap, bgtStretchBitmap, bgtCenterBitmap, bgtTopLeftBitmap, bgtColorFill}) {
        TSurface s(6, 6), t(6, 6);
        ExtDrawBkgnd2(s.DC, nullptr, {0, 0, 6, 6}, {0, 0, 6, 6}, {0, 0}, ColorOf(Fill), &empty, kind);
        EXPECT_TRUE(PixelsAre(s, [](int, int) { return Fill; })) << int(kind);
        ExtDrawBkgnd(t.DC, nullptr, {0, 0, 6, 6}, {0, 0, 6, 6}, {0, 0, 6, 6}, {0, 0, 6, 6}, false,
                     ColorOf(Fill), ColorOf(Fill), false, nullptr, kind);
        EXPECT_TRUE(PixelsAre(t, [](int, int) { return Fill; })) << int(kind);
    }
    // The bitmap passed here is not empty, so an unchanged surface shows that these kinds paint
    // neither it nor the fill colour.
    for (TClBkGndType kind : {bgtHorzGradient, bgtVertGradient}) {
        TSurface s(6, 6);
        ExtDrawBkgnd2(s.DC, nullptr, {0, 0, 6, 6}, {0, 0, 6, 6}, {0, 0}, ColorOf(Fill), bmp.get(), kind);
        EXPECT_TRUE(PixelsAre(s, [](int, int) { return Background; })) << "gradients are the caller's";
    }
}

TEST_F(ClExtBkgnd, PhaseShiftInvertAndBlend) {
    auto tile = MakeBitmap(8, 8);
    const TRect area{0, 0, 20, 12};
    {
        // The tiles start at the phase corner; rows above it are not painted.
        TSurface s(20, 12);
        // The first rectangle gives the phase by its left and top, the last one the part to paint.
        // Pixel (3, 2) is tile pixel (0, 0), and the columns left of 3 keep the surface's colour
        // just like the rows above 2.
        ExtDrawBkgnd(s.DC, nullptr, {3, 2, 0, 0}, area, {0, 0, 0, 0}, area, false, ColorOf(Fill),
                     ColorOf(Fill), false, tile.get(), bgtTileBitmap);
        EXPECT_TRUE(PixelsAre(s, [](int x, int y) {
            return x >= 3 && y >= 2 ? Pattern((x - 3) % 8, (y - 2) % 8) : Background;
        }));
    }
    {
        TSurface s(20, 12, 0xFFFFFF);
        ExtDrawBkgnd(s.DC, nullptr, area, area, area, area, true, ColorOf(Fill), ColorOf(Fill), false,
                     tile.get(), bgtTileBitmap);
        // Pattern(0, 0) is 0x000040 and must become 0xFFFFBF; the mask drops the top byte that ~
        // sets. The white surface matters if its colour is changed: on white, an XOR with the
        // destination equals a plain inversion.
        EXPECT_TRUE(PixelsAre(s, [](int x, int y) { return ~Pattern(x % 8, y % 8) & 0xFFFFFF; }))
            << "an inverted copy";
    }
    {
        TSurface s(20, 12);
        ExtDrawBkgnd(s.DC, nullptr, area, area, area, area, false, ColorOf(Fill), ColorOf(Red), true,
                     tile.get(), bgtTileBitmap);
        // A checkerboard: (0, 0) keeps the tile and (1, 0) turns red. As the tile size is even,
        // the pattern runs on across tile borders without a break.
        EXPECT_TRUE(PixelsAre(s, [](int x, int y) { return (x + y) % 2 ? Red : Pattern(x % 8, y % 8); }))
            << "tiles blend every second pixel";
        TSurface t(20, 12);
        ExtDrawBkgnd(t.DC, nullptr, area, area, area, area, false, ColorOf(Fill), ColorOf(Red), true,
                     tile.get(), bgtTopLeftBitmap);
        EXPECT_TRUE(PixelsAre(t, [](int x, int y) {
            // The blend colour stays within the bitmap; the fill around it is not mixed. Inside,
            // only pixels with both coordinates odd turn red, 16 of the 64.
            if (x >= 8 || y >= 8) return Fill;
            return x % 2 && y % 2 ? Red : Pattern(x, y);
        })) << "other kinds blend every fourth";
    }
}

TEST(ClCbFmts, StandardAndRegisteredNames) {
    EXPECT_EQ(Clcbfmts::GetFormatIndex("text"), 1);
    EXPECT_EQ(Clcbfmts::GetFormatIndex("HDROP"), 15);
    EXPECT_EQ(Clcbfmts::GetFormatIndex("Locale"), 16);
    EXPECT_EQ(Clcbfmts::GetFormatName(15), "HDROP");
    EXPECT_EQ(Clcbfmts::GetFormatName(1), "TEXT");
    // Not one of the standard names, so it gets an id from Windows. Registered names compare
    // without regard to case, so equal ids alone would not prove the upper-casing; the name read
    // back below does, provided this lookup registers it first.
    int32_t metafile = Clcbfmts::GetFormatIndex("metafile");
    EXPECT_GT(metafile, 16);
    EXPECT_EQ(metafile, int32_t(Windows::RegisterClipboardFormat("METAFILE"))) << "registered upper-cased";
    EXPECT_EQ(Clcbfmts::GetFormatName(metafile), "METAFILE");
    // Two standard names joined by a colon are not split but registered as one name.
    EXPECT_EQ(Clcbfmts::GetFormatIndex("TEXT:BITMAP"),
              int32_t(Windows::RegisterClipboardFormat("TEXT:BITMAP")));
    EXPECT_EQ(Clcbfmts::GetFormatName(0x7FFF), "");
}

TEST(ClCbFmts, HasFormat) {
    HWND owner = Cltools::XAllocateHWND(nullptr, [](TMessage&) {});
    ASSERT_NE(owner, nullptr);
    UINT private_ = Windows::RegisterClipboardFormat("KELVOR TEST FORMAT");
    // EmptyClipboard makes the window that opened the clipboard its owner, which SetClipboardData
    // relies on, so the test stops if opening fails.
    ASSERT_TRUE(Windows::OpenClipboard(owner));
    Windows::EmptyClipboard();
    HGLOBAL mem = Windows::GlobalAlloc(GMEM_MOVEABLE, 1);
    // On success the system owns the memory, so the test must not free it.
    Windows::SetClipboardData(private_, mem);
    Windows::CloseClipboard();
    EXPECT_TRUE(Clcbfmts::HasFormat(owner, int32_t(private_)));
    EXPECT_FALSE(Clcbfmts::HasFormat(owner, 15));

    // Another window holds the clipboard open.
    HWND other = Cltools::XAllocateHWND(nullptr, [](TMessage&) {});
    // Opening also proves that the HasFormat calls above closed the clipboard again. While this
    // window holds it, HasFormat answers false although the format is there: false can mean that
    // the clipboard was not available.
    ASSERT_TRUE(Windows::OpenClipboard(other));
    EXPECT_FALSE(Clcbfmts::HasFormat(owner, int32_t(private_)));
    Windows::CloseClipboard();
    EXPECT_TRUE(Clcbfmts::HasFormat(owner, int32_t(private_))) << "closed again after each test";
    Cltools::XDeallocateHWND(other);
    Cltools::XDeallocateHWND(owner);
}

} // namespace
} // namespace clextbkgnd_test
