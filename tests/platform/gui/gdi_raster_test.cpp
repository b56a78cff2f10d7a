// Raster operations, the colour <-> monochrome rules, block transfers and device-independent bitmaps.
#include "platform/gui/gdi.h"
#include "platform/gui/winuser.h"
#include "tests/platform/gui/gdi_testutil.h"

#include <cstring>
#include <gtest/gtest.h>

namespace gdi_raster_test {

using namespace Windows;
using GdiTest::TMemSurface;

// With P = F0, S = CC and D = AA in every channel, each ternary operation leaves its own index in
// every byte: one table test covers all 256 operations.
TEST(GdiRaster, EveryTernaryOperationOnKnownPatterns) {
    // The target has one pixel for each operation: the low hex digit of the index gives the column
    // and the high one the row. The source is a single pixel because its value never changes.
    TMemSurface src(1, 1), dst(16, 16);
    src.Set(0, 0, 0xCCCCCC);
    HBRUSH brush = CreateSolidBrush(RGB(0xF0, 0xF0, 0xF0));
    HGDIOBJ old = SelectObject(dst.DC, brush);
    for (int rop = 0; rop < 256; ++rop)
        dst.Set(rop % 16, rop / 16, 0xAAAAAA);
    // The index of a ternary operation sits in bits 16 to 23 of the code. The low word is left
    // zero here, so BitBlt must work from the index alone.
    for (int rop = 0; rop < 256; ++rop)
        ASSERT_TRUE(BitBlt(dst.DC, rop % 16, rop / 16, 1, 1, src.DC, 0, 0, DWORD(rop) << 16));
    // The patterns work because at bit i the bits of P, S and D spell i in binary. At bit 6 they
    // are 1, 1, 0, which is 6, so the result there is bit 6 of the index. For example 0x88 is S
    // and D: CC & AA = 88.
    for (int rop = 0; rop < 256; ++rop)
        EXPECT_EQ(dst.At(rop % 16, rop / 16), uint32_t(rop) * 0x010101u) << "rop " << std::hex << rop;
    // The brush is deselected first, so that DeleteObject frees it at once.
    SelectObject(dst.DC, old);
    DeleteObject(brush);
}

TEST(GdiRaster, NamedOperationsAreTheirIndexes) {
    struct {
        DWORD Rop;
        uint8_t Index;
    } cases[] = {{SRCCOPY, 0xCC},    {SRCPAINT, 0xEE},   {SRCAND, 0x88},      {SRCINVERT, 0x66},
                 {SRCERASE, 0x44},   {NOTSRCCOPY, 0x33}, {NOTSRCERASE, 0x11}, {MERGECOPY, 0xC0},
                 {MERGEPAINT, 0xBB}, {PATCOPY, 0xF0},    {PATPAINT, 0xFB},    {PATINVERT, 0x5A},
                 {DSTINVERT, 0x55},  {BLACKNESS, 0x00},  {WHITENESS, 0xFF}};
    TMemSurface src(1, 1), dst(1, 1);
    src.Set(0, 0, 0xCCCCCC);
    HBRUSH brush = CreateSolidBrush(RGB(0xF0, 0xF0, 0xF0));
    SelectObject(dst.DC, brush);
    // The target is set again for each case because the previous operation overwrote it. SRCERASE,
    // for instance, is S and not D: CC & 55 = 44.
    for (auto& c : cases) {
        dst.Set(0, 0, 0xAAAAAA);
        BitBlt(dst.DC, 0, 0, 1, 1, src.DC, 0, 0, c.Rop);
        EXPECT_EQ(dst.At(0, 0), c.Index * 0x010101u) << std::hex << c.Rop;
    }
    SelectObject(dst.DC, GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
}

TEST(GdiRaster, MonochromeToColourUsesTextAndBackgroundColours) {
    HDC mono = CreateCompatibleDC(nullptr);
    // 8x1 monochrome bitmap: bits 10110000.
    uint8_t bits[2] = {0xB0, 0};
    // A row of 8 pixels fills one byte, but rows are padded to 16 bits, hence the second byte.
    HBITMAP mb = CreateBitmap(8, 1, 1, 1, bits);
    SelectObject(mono, mb);
    TMemSurface dst(8, 1);
    SetTextColor(dst.DC, RGB(255, 0, 0));
    SetBkColor(dst.DC, RGB(0, 0, 255));
    // The colours come from the destination context: a 0 bit takes the text colour and a 1 bit the
    // background colour. 10110000 therefore gives blue, red, blue, blue and then four reds.
    BitBlt(dst.DC, 0, 0, 8, 1, mono, 0, 0, SRCCOPY);
    const uint32_t red = 0xFF0000, blue = 0x0000FF;
    uint32_t expect[8] = {blue, red, blue, blue, red, red, red, red};
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(dst.At(x, 0), expect[x]) << x;
    // The bitmap is still selected into this context, so the context goes first and the bitmap
    // after it.
    DeleteDC(mono);
    DeleteObject(mb);
}

TEST(GdiRaster, ColourToMonochromeSetsPixelsOfTheSourceBackground) {
    TMemSurface src(4, 1);
    src.Set(0, 0, 0x00FF00);
    src.Set(1, 0, 0xFFFFFF);
    src.Set(2, 0, 0x00FF00);
    src.Set(3, 0, 0x000000);
    // In this direction the source context decides: pixels equal to its background colour become 1
    // and others 0. Green is chosen so that white cannot pass for the background by being the
    // usual default.
    SetBkColor(src.DC, RGB(0, 255, 0));
    HDC mono = CreateCompatibleDC(nullptr);
    HBITMAP mb = CreateCompatibleBitmap(mono, 4, 1); // compatible with the 1x1 monochrome default
    SelectObject(mono, mb);
    BitBlt(mono, 0, 0, 4, 1, src.DC, 0, 0, SRCCOPY);
    uint8_t out[4] = {};
    // Two bytes are one padded row. Just the top four bits belong to the 4-pixel picture, so the
    // others are masked off before the comparison.
    GetBitmapBits(mb, 2, out);
    EXPECT_EQ(out[0] & 0xF0, 0xA0); // 1010: only the green pixels
    // Back to colour through the text and background colours.
    TMemSurface back(4, 1);
    // With black text and a white background the 0 bits come back black and the 1 bits white, so
    // the green pixels return as white: the original colour is lost in the monochrome step.
    SetTextColor(back.DC, RGB(0, 0, 0));
    SetBkColor(back.DC, RGB(255, 255, 255));
    BitBlt(back.DC, 0, 0, 4, 1, mono, 0, 0, SRCCOPY);
    EXPECT_EQ(back.At(0, 0), 0xFFFFFFu);
    EXPECT_EQ(back.At(1, 0), 0u);
    DeleteDC(mono);
    DeleteObject(mb);
}

TEST(GdiRaster, MonochromeDibSectionUsesItsColourTable) {
    TMemSurface mono(8, 1, 1, true, {RGBQUAD{0, 255, 255, 0}, RGBQUAD{128, 0, 0, 0}});
    // The four left pixels have index 0 and the four right ones index 1. RGBQUAD lists blue first,
    // so the entries are yellow, 0xFFFF00, and dark blue, 0x000080.
    mono.Row(0)[0] = 0x0F;
    TMemSurface dst(8, 1);
    // Red must not appear in the result. A monochrome bitmap with its own colour table ignores the
    // text and background colours that a plain one is drawn with.
    SetTextColor(dst.DC, RGB(255, 0, 0));
    BitBlt(dst.DC, 0, 0, 8, 1, mono.DC, 0, 0, SRCCOPY);
    EXPECT_EQ(dst.At(0, 0), 0xFFFF00u);
    EXPECT_EQ(dst.At(7, 0), 0x000080u);
}

// The emboss of disabled pictures: a mask with text white / background black, brush through 0-bits.
TEST(GdiRaster, PaintThroughMaskWithDSPDxax) {
    HDC mono = CreateCompatibleDC(nullptr);
    // The first four pixels are 1 bits and the last four 0 bits.
    uint8_t bits[2] = {0xF0, 0};
    HBITMAP mb = CreateBitmap(8, 1, 1, 1, bits);
    SelectObject(mono, mb);
    TMemSurface dst(8, 1);
    dst.Fill(0x123456);
    // A 0 bit takes the text colour, so the mask reaches the operation as white where the brush
    // should paint and as black where the picture should stay.
    SetTextColor(dst.DC, RGB(255, 255, 255));
    SetBkColor(dst.DC, RGB(0, 0, 0));
    HBRUSH b = CreateSolidBrush(RGB(0x80, 0x80, 0x80));
    SelectObject(dst.DC, b);
    // Index E2 picks the pattern where the source bit is 1 and the destination where it is 0. The
    // first four pixels arrive black and keep 0x123456; the last four arrive white and take the
    // grey brush.
    BitBlt(dst.DC, 0, 0, 8, 1, mono, 0, 0, 0x00E20746);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(dst.At(x, 0), 0x123456u) << x;
    for (int x = 4; x < 8; ++x)
        EXPECT_EQ(dst.At(x, 0), 0x808080u) << x;
    SelectObject(dst.DC, GetStockObject(WHITE_BRUSH));
    DeleteObject(b);
    DeleteDC(mono);
    DeleteObject(mb);
}

TEST(GdiRaster, FocusRectangleTwiceRestoresTheBytes) {
    TMemSurface s(40, 30);
    // The picture varies in both directions, so a wrong restore or a shifted pixel shows. The
    // factors keep each channel within a byte: 39 * 6 = 234 and 29 * 8 = 232.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            s.Set(x, y, uint32_t(x * 6) << 16 | uint32_t(y * 8) << 8 | 0x40);
    std::vector<uint8_t> before = s.Bytes();
    RECT r{3, 4, 33, 25};
    DrawFocusRect(s.DC, &r);
    EXPECT_NE(s.Bytes(), before);
    // Inside and outside untouched; the frame alternates inverted and kept pixels.
    EXPECT_EQ(s.At(10, 10), uint32_t(10 * 6) << 16 | uint32_t(10 * 8) << 8 | 0x40);
    // The top side of the frame runs from x 3 to 32, 30 pixels. Every second one is inverted,
    // which always changes its value, so 15 must differ.
    int changed = 0;
    for (int x = 3; x < 33; ++x)
        changed += s.At(x, 4) != (uint32_t(x * 6) << 16 | uint32_t(4 * 8) << 8 | 0x40);
    EXPECT_EQ(changed, 15);
    // Inverting the same pixels again is its own undo. This holds only if both calls choose the
    // same pixels, so the dot pattern has to depend on position alone.
    DrawFocusRect(s.DC, &r);
    EXPECT_EQ(s.Bytes(), before);
}

TEST(GdiRaster, InvertRectAndPatBlt) {
    TMemSurface s(10, 10);
    s.Fill(0x102030);
    RECT r{2, 2, 5, 5};
    InvertRect(s.DC, &r);
    // Inversion is per channel: 10, 20, 30 become EF, DF, CF. Right and bottom are exclusive, so
    // the rectangle covers 2 to 4 both ways, nine pixels, and (5, 5) stays.
    EXPECT_EQ(s.At(2, 2), 0xEFDFCFu);
    EXPECT_EQ(s.At(5, 5), 0x102030u);
    EXPECT_EQ(s.Count(0xEFDFCF), 9);
    HBRUSH b = CreateSolidBrush(RGB(0xFF, 0, 0));
    SelectObject(s.DC, b);
    // The point given is the exclusive corner here: the area is x 6 to 8 and y 7 to 8, six pixels,
    // with (6, 7) at its top left.
    PatBlt(s.DC, 9, 9, -3, -2, PATCOPY); // negative sizes go left and up
    EXPECT_EQ(s.Count(0xFF0000), 6);
    EXPECT_EQ(s.At(6, 7), 0xFF0000u);
    // PATINVERT XORs the brush with the target, so red over red gives 0.
    PatBlt(s.DC, 0, 0, 10, 10, PATINVERT);
    EXPECT_EQ(s.At(6, 7), 0u);
    SelectObject(s.DC, GetStockObject(WHITE_BRUSH));
    DeleteObject(b);
}

TEST(GdiRaster, StretchBltScalesAndMirrors) {
    TMemSurface src(2, 2), dst(4, 4);
    src.Set(0, 0, 0x000001);
    src.Set(1, 0, 0x000002);
    src.Set(0, 1, 0x000003);
    src.Set(1, 1, 0x000004);
    // At twice the size each source pixel covers a 2 x 2 block: target (1, 1) still reads source
    // (0, 0), while (2, 0) reads (1, 0) and (3, 3) reads (1, 1).
    StretchBlt(dst.DC, 0, 0, 4, 4, src.DC, 0, 0, 2, 2, SRCCOPY);
    EXPECT_EQ(dst.At(0, 0), 1u);
    EXPECT_EQ(dst.At(1, 1), 1u);
    EXPECT_EQ(dst.At(2, 0), 2u);
    EXPECT_EQ(dst.At(3, 3), 4u);
    // Negative destination width mirrors.
    StretchBlt(dst.DC, 2, 0, -2, 2, src.DC, 0, 0, 2, 2, SRCCOPY);
    // Starting at 2 with width -2 covers columns 0 and 1 in reverse, so column 0 shows the
    // source's right column and column 1 its left one. The rows keep their order.
    EXPECT_EQ(dst.At(0, 0), 2u);
    EXPECT_EQ(dst.At(1, 0), 1u);
    EXPECT_EQ(dst.At(1, 1), 3u);
}

TEST(GdiRaster, OverlappingBlitWithinOneSurface) {
    TMemSurface s(10, 1);
    for (int x = 0; x < 10; ++x)
        s.Set(x, 0, uint32_t(x));
    // Source and target share pixels. A plain copy from left to right would read what it had just
    // written: x 4 would receive the 0 already stored at x 2, not the original 2.
    BitBlt(s.DC, 2, 0, 8, 1, s.DC, 0, 0, SRCCOPY);
    for (int x = 2; x < 10; ++x)
        EXPECT_EQ(s.At(x, 0), uint32_t(x - 2));
    for (int x = 0; x < 10; ++x)
        s.Set(x, 0, uint32_t(x));
    // The shift goes the other way and combines with the target, so the original target value is
    // needed as well as the original source: pixel 0 becomes 0 XOR 2.
    BitBlt(s.DC, 0, 0, 8, 1, s.DC, 2, 0, SRCINVERT);
    EXPECT_EQ(s.At(0, 0), 0u ^ 2u);
}

TEST(GdiRaster, MaskBltTransparentBltAlphaBlend) {
    TMemSurface src(4, 1), dst(4, 1);
    for (int x = 0; x < 4; ++x)
        src.Set(x, 0, 0x00FF00);
    // One magenta pixel in a green row serves as the transparent colour for TransparentBlt below.
    src.Set(1, 0, 0xFF00FF);
    dst.Fill(0x000080);
    uint8_t mbits[2] = {0xA0, 0}; // 1010
    HBITMAP mask = CreateBitmap(4, 1, 1, 1, mbits);
    // MAKEROP4 joins two operations: the first applies where the mask is 1, the second where it is
    // 0. Index AA yields the destination unchanged, so the mask 1010 copies pixels 0 and 2 and
    // leaves 1 and 3 alone.
    MaskBlt(dst.DC, 0, 0, 4, 1, src.DC, 0, 0, mask, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029));
    EXPECT_EQ(dst.At(0, 0), 0x00FF00u);
    EXPECT_EQ(dst.At(1, 0), 0x000080u);
    EXPECT_EQ(dst.At(2, 0), 0x00FF00u);
    DeleteObject(mask);

    dst.Fill(0x000080);
    // Pixels equal to the key colour are skipped: the magenta at x 1 leaves the dark blue, and its
    // green neighbours are copied.
    TransparentBlt(dst.DC, 0, 0, 4, 1, src.DC, 0, 0, 4, 1, RGB(255, 0, 255));
    EXPECT_EQ(dst.At(1, 0), 0x000080u);
    EXPECT_EQ(dst.At(0, 0), 0x00FF00u);

    dst.Fill(0xFFFFFF);
    // A constant alpha of 128 without per-pixel alpha. Green over white keeps green at 255, while
    // red and blue get 255 * 127 / 255 = 127, which is 7F.
    BLENDFUNCTION half{AC_SRC_OVER, 0, 128, 0};
    AlphaBlend(dst.DC, 0, 0, 4, 1, src.DC, 0, 0, 4, 1, half);
    EXPECT_EQ(dst.At(0, 0), 0x7FFF7Fu);
    // Premultiplied source alpha: a half-transparent red over white.
    src.Set(0, 0, 0x80800000);
    dst.Fill(0xFFFFFF);
    // The source's colour is already multiplied by its alpha, so it is added as it stands: red is
    // 80 + FF * 7F / FF = FF, green and blue 0 + 7F. Multiplying by the alpha again would leave
    // red too dark. The constant 255 adds no further fading.
    BLENDFUNCTION perPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dst.DC, 0, 0, 1, 1, src.DC, 0, 0, 1, 1, perPixel);
    EXPECT_EQ(dst.At(0, 0), 0xFF7F7Fu);
}

TEST(GdiRaster, GradientFillRectanglesAndTriangle) {
    TMemSurface s(256, 256);
    TRIVERTEX v[2] = {{0, 0, 0, 0, 0, 0}, {256, 2, 0xFF00, 0xFF00, 0xFF00, 0}};
    GRADIENT_RECT gr{0, 1};
    // Vertex colours have 16 bits a channel, of which the high byte is shown. The second vertex
    // lies at x 256, one past the last pixel, so x 128 gets FF00 * 128 / 256 = 7F80, shown as 7F,
    // and x 255 reaches FE, not FF.
    GradientFill(s.DC, v, 2, &gr, 1, GRADIENT_FILL_RECT_H);
    EXPECT_EQ(s.At(0, 0), 0u);
    EXPECT_EQ(s.At(128, 1), 0x7F7F7Fu);
    EXPECT_EQ(s.At(255, 0), 0xFEFEFEu);
    // The pixels are greys, so comparing the packed values is the same as comparing one channel:
    // the ramp must never step back.
    for (int x = 1; x < 256; ++x)
        ASSERT_GE(s.At(x, 0), s.At(x - 1, 0));
    TRIVERTEX t[3] = {{0, 10, 0xFF00, 0, 0, 0}, {100, 10, 0, 0xFF00, 0, 0}, {0, 110, 0, 0, 0xFF00, 0}};
    GRADIENT_TRIANGLE tri{0, 1, 2};
    s.Fill(0x123456);
    GradientFill(s.DC, t, 3, &tri, 1, GRADIENT_FILL_TRIANGLE);
    EXPECT_EQ(s.At(0, 10) & 0xFF0000, 0xFF0000u & s.At(0, 10));
    // Close to the red vertex the colour is nearly pure red, but sampling need not hit the vertex
    // exactly, so the check leaves some room.
    EXPECT_GT((s.At(0, 10) >> 16) & 0xFF, 0xF0u);
    // The long side joins (100, 10) and (0, 110), where x + y is 110. This point has a sum of 208,
    // well beyond it, though it is inside the triangle's bounding box.
    EXPECT_EQ(s.At(99, 109), 0x123456u); // outside the triangle
}

TEST(GdiRaster, BlitsHonourTheClipRegion) {
    TMemSurface src(20, 20), dst(20, 20);
    src.Fill(0xFFFFFF);
    dst.Fill(0);
    HRGN rgn = CreateRectRgn(5, 5, 10, 10);
    SelectClipRgn(dst.DC, rgn);
    BitBlt(dst.DC, 0, 0, 20, 20, src.DC, 0, 0, SRCCOPY);
    // The region is 5 x 5, so 25 pixels change. The second count over just the region shows that
    // these are the right 25.
    EXPECT_EQ(dst.Count(0xFFFFFF), 25);
    EXPECT_EQ(dst.Count(0xFFFFFF, 5, 5, 10, 10), 25);
    // Passing null removes the clip. SelectClipRgn works on a copy of the region, so the handle
    // still belongs to the test.
    SelectClipRgn(dst.DC, nullptr);
    DeleteObject(rgn);
}

TEST(GdiRaster, DibSectionsAndGetSetDIBits) {
    // A bottom-up 24-bit DIB: the first row in memory is the bottom one.
    TMemSurface s(3, 2, 24, false);
    SetPixel(s.DC, 0, 0, RGB(1, 2, 3));
    SetPixel(s.DC, 2, 1, RGB(4, 5, 6));
    EXPECT_EQ(s.Row(0)[0], 3); // blue first
    EXPECT_EQ(s.Row(0)[2], 1);
    // GetDIBits into a top-down 32-bit buffer.
    BITMAPINFO bi;
    // The requested format need not match the bitmap's: GetDIBits converts from 24 to 32 bits and
    // turns the row order round.
    bi.bmiHeader.biWidth = 3;
    // A negative height asks for the top row first, so out[0] is the picture's top-left pixel and
    // out[5] is row 1, column 2.
    bi.bmiHeader.biHeight = -2;
    bi.bmiHeader.biBitCount = 32;
    uint32_t out[6] = {};
    EXPECT_EQ(GetDIBits(s.DC, s.Bitmap(), 0, 2, out, &bi, DIB_RGB_COLORS), 2);
    EXPECT_EQ(out[0], 0x010203u);
    EXPECT_EQ(out[5], 0x040506u);
    // SetDIBits from an 8-bit bottom-up DIB with a colour table.
    std::vector<uint8_t> buf(sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD));
    // BITMAPINFO declares room for one colour, so the header and the two-entry table live in a
    // byte buffer of the full size, and the second entry is reached through a pointer.
    auto* pi = reinterpret_cast<BITMAPINFO*>(buf.data());
    pi->bmiHeader = BITMAPINFOHEADER();
    pi->bmiHeader.biWidth = 3;
    pi->bmiHeader.biHeight = 2;
    pi->bmiHeader.biBitCount = 8;
    // Just two of the 256 possible entries exist. A reader that ignored this count would run past
    // the end of the buffer.
    pi->bmiHeader.biClrUsed = 2;
    pi->bmiColors[0] = RGBQUAD{0, 0, 255, 0};
    reinterpret_cast<RGBQUAD*>(pi->bmiColors)[1] = RGBQUAD{255, 0, 0, 0};
    uint8_t px[8] = {0, 1, 0, 0, 1, 1, 1, 0}; // bottom row first, rows of 4 bytes
    TMemSurface t(3, 2);
    EXPECT_EQ(SetDIBits(t.DC, t.Bitmap(), 0, 2, px, pi, DIB_RGB_COLORS), 2);
    // Index 0 is red and 1 is blue, as RGBQUAD lists blue first. The first row in memory, 0, 1, 0,
    // lands at the bottom as red, blue, red; the second, 1, 1, 1, becomes the blue top row.
    EXPECT_EQ(t.At(0, 1), 0xFF0000u);
    EXPECT_EQ(t.At(1, 1), 0x0000FFu);
    EXPECT_EQ(t.At(0, 0), 0x0000FFu);
    // StretchDIBits of the same bits: for bottom-up bits the source y counts from the bottom.
    TMemSurface u(3, 1);
    StretchDIBits(u.DC, 0, 0, 3, 1, 0, 0, 3, 1, px, pi, DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(u.At(0, 0), 0xFF0000u); // the bottom row: red, blue, red
    EXPECT_EQ(u.At(1, 0), 0x0000FFu);
    StretchDIBits(u.DC, 0, 0, 3, 1, 0, 1, 3, 1, px, pi, DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(u.Count(0x0000FF), 3); // the top row: all blue
}

TEST(GdiRaster, FiveSixFiveMasksAreReadWhereTheHeaderKeepsThem) {
    // A 16-bit 5-6-5 DIB of two pixels, green then red. A 40-byte header is followed by its masks; a
    // 56-byte header holds them itself, and what lies after it is not theirs (zeroes here, which read
    // as masks would make the pixels 5-5-5).
    for (const DWORD headerSize : {DWORD(40), DWORD(56)}) {
        // The space after the header holds 12 bytes for masks and 12 spare zero bytes, so reading
        // the masks from the wrong place yields zeroes and not memory outside the buffer.
        std::vector<uint8_t> buf(headerSize + 12 + 12, 0);
        auto* h = reinterpret_cast<BITMAPINFOHEADER*>(buf.data());
        *h = BITMAPINFOHEADER();
        h->biSize = headerSize;
        h->biWidth = 2;
        h->biHeight = 1;
        h->biPlanes = 1;
        h->biBitCount = 16;
        h->biCompression = BI_BITFIELDS;
        const uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};
        // Offset 40 is right for both sizes: it is directly behind the short header and at the
        // mask fields inside the long one.
        std::memcpy(buf.data() + 40, masks, sizeof(masks));
        const uint16_t px[2] = {0x07E0, 0xF800};
        TMemSurface u(2, 1);
        StretchDIBits(u.DC, 0, 0, 2, 1, 0, 0, 2, 1, px, reinterpret_cast<BITMAPINFO*>(buf.data()),
                      DIB_RGB_COLORS, SRCCOPY);
        // The pixel 07E0 is pure green only with six green bits. Read as 5-5-5 its top green bit
        // would fall into red, and the result would not be 0x00FF00.
        EXPECT_EQ(u.At(0, 0), 0x00FF00u) << "header of " << headerSize << " bytes";
        EXPECT_EQ(u.At(1, 0), 0xFF0000u) << "header of " << headerSize << " bytes";
    }
}

TEST(GdiRaster, SetDIBitsAcceptsTheCoreHeader) {
    // A 2 x 2, 24-bit DIB with the small header: bottom row first, blue, green, red bytes, rows of 8.
    std::vector<uint8_t> buf(64, 0);
    // The core header is smaller than BITMAPINFOHEADER and has 16-bit sizes, so it must be told
    // apart by its size field before other fields are read through the BITMAPINFO pointer.
    auto* ch = reinterpret_cast<BITMAPCOREHEADER*>(buf.data());
    *ch = BITMAPCOREHEADER();
    ch->bcWidth = 2;
    ch->bcHeight = 2;
    ch->bcBitCount = 24;
    const auto* info = reinterpret_cast<const BITMAPINFO*>(buf.data());
    // Two pixels take 6 bytes and two more pad the row to 8. The first row, red and green, is the
    // bottom one; the second, blue and white, is the top.
    const uint8_t px[16] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
    TMemSurface t(2, 2), u(2, 2);
    EXPECT_EQ(SetDIBits(t.DC, t.Bitmap(), 0, 2, px, info, DIB_RGB_COLORS), 2);
    // Both routes read the same header and must give the same picture. The return value is the
    // number of rows set.
    EXPECT_EQ(SetDIBitsToDevice(u.DC, 0, 0, 2, 2, 0, 0, 0, 2, px, info, DIB_RGB_COLORS), 2);
    for (const TMemSurface* s : {&t, &u}) {
        EXPECT_EQ(s->At(0, 1), 0xFF0000u);
        EXPECT_EQ(s->At(1, 1), 0x00FF00u);
        EXPECT_EQ(s->At(0, 0), 0x0000FFu);
        EXPECT_EQ(s->At(1, 0), 0xFFFFFFu);
    }
    // The caller's header is left as it was.
    EXPECT_EQ(ch->bcHeight, 2);
    // The bytes are converted from a const pointer, so any wider header has to be built elsewhere
    // and not in the caller's buffer.
    EXPECT_EQ(ch->bcBitCount, 24);
}

TEST(GdiRaster, GetObjectDescribesDibSections) {
    TMemSurface s(5, 3, 24, false);
    DIBSECTION ds;
    ASSERT_EQ(GetObject(s.Bitmap(), sizeof ds, &ds), int(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmWidth, 5);
    EXPECT_EQ(ds.dsBm.bmHeight, 3);
    // Five pixels of 3 bytes make 15, rounded up to a multiple of 4. Code that steps through rows
    // must use this and not width times pixel size.
    EXPECT_EQ(ds.dsBm.bmWidthBytes, 16);
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 24);
    EXPECT_EQ(ds.dsBmih.biHeight, 3);
    EXPECT_NE(ds.dsBm.bmBits, nullptr);
    BITMAP bm;
    // With a buffer the size of a BITMAP just that part is filled in, so code that knows nothing
    // of DIB sections can ask about one.
    EXPECT_EQ(GetObject(s.Bitmap(), sizeof bm, &bm), int(sizeof bm));
    // A null buffer asks for the size needed, which for a DIB section is the full DIBSECTION.
    EXPECT_EQ(GetObject(s.Bitmap(), 0, nullptr), int(sizeof ds));
}

TEST(GdiRaster, PatternAndHatchBrushesFollowTheBrushOrigin) {
    uint8_t bits[16] = {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; // one set pixel at (0,0)
    HBITMAP pat = CreateBitmap(8, 8, 1, 1, bits);
    HBRUSH b = CreatePatternBrush(pat);
    TMemSurface s(16, 16);
    // The pattern is monochrome, so the context's colours apply when it is drawn: its one set bit
    // takes the white background colour and the rest the black text colour.
    SetTextColor(s.DC, RGB(0, 0, 0));
    SetBkColor(s.DC, RGB(255, 255, 255));
    RECT r{0, 0, 16, 16};
    FillRect(s.DC, &r, b);
    // The 8 x 8 tile repeats twice each way over 16 x 16, so the set pixel shows four times.
    EXPECT_EQ(s.Count(0xFFFFFF), 4);
    EXPECT_EQ(s.At(8, 8), 0xFFFFFFu);
    // The origin moves the tile grid, not the filled area: the set pixels are now at x 3 and 11
    // and y 2 and 10, and (0, 0) turns black.
    SetBrushOrgEx(s.DC, 3, 2, nullptr);
    FillRect(s.DC, &r, b);
    EXPECT_EQ(s.At(3, 2), 0xFFFFFFu);
    EXPECT_EQ(s.At(11, 10), 0xFFFFFFu);
    EXPECT_EQ(s.At(0, 0), 0u);
    DeleteObject(b);
    DeleteObject(pat);
    HBRUSH h = CreateHatchBrush(HS_CROSS, RGB(255, 0, 0));
    s.Fill(0x00FF00);
    // In transparent mode the gaps between the hatch lines keep the green underneath, so red and
    // green together must account for all 256 pixels.
    SetBkMode(s.DC, TRANSPARENT);
    SetBrushOrgEx(s.DC, 0, 0, nullptr);
    FillRect(s.DC, &r, h);
    EXPECT_EQ(s.Count(0xFF0000) + s.Count(0x00FF00), 256);
    // Each 8 x 8 tile has one full row and one full column that share a pixel, 8 + 8 - 1 = 15, and
    // there are four tiles.
    EXPECT_EQ(s.Count(0xFF0000), 4 * 15);
    DeleteObject(h);
}

TEST(GdiRaster, IndexedSurfacesWorkOnIndexes) {
    // 8-bit DIB with a grey ramp: drawing picks the nearest entry, DSTINVERT inverts the index.
    std::vector<RGBQUAD> ramp;
    for (int i = 0; i < 256; ++i)
        ramp.push_back(RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0});
    TMemSurface s(4, 1, 8, true, ramp);
    // Entry 11 is nearest by squared distance: 1 + 1 + 1 = 3, against 0 + 0 + 4 = 4 for entry 10.
    // SetPixel returns the colour really stored, not the one asked for.
    EXPECT_EQ(SetPixel(s.DC, 0, 0, RGB(10, 10, 12)), RGB(11, 11, 11));
    EXPECT_EQ(s.Row(0)[0], 11);
    // The operation acts on the stored index, 255 - 11 = 244. With this ramp index and grey level
    // are equal, so the colour read back confirms it.
    PatBlt(s.DC, 0, 0, 1, 1, DSTINVERT);
    EXPECT_EQ(s.Row(0)[0], 244);
    EXPECT_EQ(GetPixel(s.DC, 0, 0), RGB(244, 244, 244));
    // The surface is 4 pixels wide, so x 7 is outside and has no colour to report.
    EXPECT_EQ(GetPixel(s.DC, 7, 0), CLR_INVALID);
}

TEST(GdiRaster, ObjectsAreFreedAndStaleHandlesRejected) {
    int before = Gdi::ObjectCount();
    HBRUSH b = CreateSolidBrush(0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, b);
    EXPECT_TRUE(DeleteObject(b)); // still selected: freed when the DC lets go
    // Selecting the old brush back releases the last use of the deleted one, which is when it can
    // be freed.
    SelectObject(dc, old);
    DeleteDC(dc);
    // The count returns to its start, so neither the deferred brush nor the device context leaks.
    // After that the old handle must be rejected.
    EXPECT_EQ(Gdi::ObjectCount(), before);
    EXPECT_FALSE(DeleteObject(b));
    EXPECT_EQ(SelectObject(nullptr, GetStockObject(BLACK_PEN)), nullptr);
    EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), OBJ_BRUSH);
}

TEST(GdiRaster, HalftoneShrinkAveragesPaletteAndMonochromeSources) {
    // A black and white checker at half size is grey, whatever the source's pixel format.
    for (int bpp : {1, 4, 8}) {
        SCOPED_TRACE(bpp);
        std::vector<uint8_t> buf(sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD));
        auto* pi = reinterpret_cast<BITMAPINFO*>(buf.data());
        pi->bmiHeader = BITMAPINFOHEADER();
        pi->bmiHeader.biWidth = 4;
        pi->bmiHeader.biHeight = -4;
        pi->bmiHeader.biBitCount = static_cast<uint16_t>(bpp);
        pi->bmiHeader.biClrUsed = 2;
        pi->bmiColors[0] = RGBQUAD{0, 0, 0, 0};
        reinterpret_cast<RGBQUAD*>(pi->bmiColors)[1] = RGBQUAD{255, 255, 255, 0};
        TMemSurface src(4, 4);
        // No pointer to the bits is asked for. The pixels go in through SetPixel, which deals with
        // the packing of 1, 4 and 8 bits.
        HBITMAP dib = CreateDIBSection(src.DC, pi, DIB_RGB_COLORS, nullptr, nullptr, 0);
        ASSERT_NE(dib, nullptr);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, dib);
        // Black is stored as index 0 and white as index 1, so the shrink has to average the
        // colours behind the indexes; averaging the indexes themselves could not give a grey.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                SetPixel(dc, x, y, (x + y) % 2 == 0 ? RGB(0, 0, 0) : RGB(255, 255, 255));
        TMemSurface dst(2, 2);
        // The mode is read from the destination context. Each target pixel then covers a 2 x 2
        // block with two black and two white pixels: 510 / 4 = 127.5, rounded to 128, which is 80.
        SetStretchBltMode(dst.DC, HALFTONE);
        StretchBlt(dst.DC, 0, 0, 2, 2, dc, 0, 0, 4, 4, SRCCOPY);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                EXPECT_EQ(dst.At(x, y), 0x808080u) << x << "," << y;
        SelectObject(dc, old);
        DeleteObject(dib);
        DeleteDC(dc);
    }
}

TEST(GdiRaster, CopiesBetweenDibSectionsKeepTheirAlphaBytes) {
    TMemSurface src(3, 1), dib(3, 1);
    src.Set(0, 0, 0x80112233);
    src.Set(1, 0, 0x00445566);
    src.Set(2, 0, 0xFF778899);
    ASSERT_TRUE(BitBlt(dib.DC, 0, 0, 3, 1, src.DC, 0, 0, SRCCOPY));
    // Raw shows the top byte as well. SRCCOPY must carry it along unchanged, whether it is 80, 00
    // or FF, since later alpha blending depends on it.
    EXPECT_EQ(dib.Raw(0, 0), 0x80112233u);
    EXPECT_EQ(dib.Raw(1, 0), 0x00445566u);
    EXPECT_EQ(dib.Raw(2, 0), 0xFF778899u);
    // Into a device bitmap the pixels turn opaque, and back out they stay so.
    HDC screen = GetDC(nullptr);
    // The bitmap is made from the screen's context because a fresh memory context holds a
    // monochrome bitmap, and a bitmap compatible with that would be monochrome too.
    HBITMAP device = CreateCompatibleBitmap(screen, 3, 1);
    ReleaseDC(nullptr, screen);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, device);
    BitBlt(mem, 0, 0, 3, 1, src.DC, 0, 0, SRCCOPY);
    BitBlt(dib.DC, 0, 0, 3, 1, mem, 0, 0, SRCCOPY);
    // The colour survives the round trip but the alpha byte does not: 80112233 comes back as
    // 00112233.
    EXPECT_EQ(dib.Raw(0, 0), 0x00112233u);
    SelectObject(mem, old);
    DeleteObject(device);
    DeleteDC(mem);
}

} // namespace gdi_raster_test
