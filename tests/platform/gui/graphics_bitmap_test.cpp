// TBitmap (pixel formats, ScanLine, BMP files, transparency, resources), TIcon and TPicture.
#include "platform/gui/graphics.h"
#include "tests/support/goldentest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace graphics_bitmap_test {

namespace {

// A small test picture: a colour ramp with a white and a black corner.
void PaintTestPicture(TBitmap& B) {
    TCanvas* c = B.GetCanvas();
    // Up to 12 columns and 8 rows the products stay within a byte: in the 7x5 picture of the round
    // trip the last pixel of the ramp would be RGB(120, 120, 128).
    for (int y = 0; y < B.GetHeight(); ++y)
        for (int x = 0; x < B.GetWidth(); ++x)
            c->SetPixel(x, y, RGB(x * 20, y * 30, 128));
    // The corners go in after the ramp, which would otherwise paint over them. They give
    // two-colour formats both a sure white and a sure black pixel.
    c->SetPixel(0, 0, clWhite);
    c->SetPixel(B.GetWidth() - 1, B.GetHeight() - 1, clBlack);
}

// Returns a copy of the whole stream, since the stream's own memory goes when m does. Tests
// compare two bitmaps byte for byte through it.
std::vector<uint8_t> Save(TBitmap& B) {
    TMemoryStream m;
    B.SaveToStream(&m);
    const uint8_t* p = static_cast<const uint8_t*>(m.GetMemory());
    return std::vector<uint8_t>(p, p + m.GetSize());
}

// Only builds the name; the caller creates and removes the file. The process id keeps test
// processes running side by side from sharing one path.
std::string TempPath(const std::string& Name) {
    return (std::filesystem::temp_directory_path() /
            ("kelvor_gdi_" + std::to_string(::getpid()) + "_" + Name))
        .string();
}

// The header of a one-row BI_BITFIELDS DIB of Width pixels of BitCount bits (its first 40 bytes).
BITMAPINFOHEADER BitfieldsHeader(DWORD HeaderSize, LONG Width, WORD BitCount) {
    BITMAPINFOHEADER h;
    // HeaderSize may name a longer header than the 40 bytes filled here. Callers write the masks
    // at byte 40 themselves: inside a longer header, or straight after a 40-byte one.
    h.biSize = HeaderSize;
    h.biWidth = Width;
    // A positive height means the rows are stored bottom-up.
    h.biHeight = 1;
    h.biBitCount = BitCount;
    h.biCompression = BI_BITFIELDS;
    return h;
}

} // namespace

TEST(GraphicsBitmap, ScanLinesAreBottomUpAndPadded) {
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(5, 3);
    auto* r0 = static_cast<uint8_t*>(b.ScanLine(0));
    auto* r1 = static_cast<uint8_t*>(b.ScanLine(1));
    // Row 0 is the top row and lies at the highest address, so r0 - r1 is the positive row stride.
    EXPECT_LT(r1, r0);
    EXPECT_EQ(r0 - r1, 16); // 5 * 3 bytes padded to 16
    r0[0] = 0x11;           // blue of pixel (0, 0)
    r0[1] = 0;
    r0[2] = 0x33;
    // The canvas must see bytes written straight through the row pointer, so both have to work on
    // the same pixels.
    EXPECT_EQ(b.GetCanvas()->GetPixel(0, 0), TColor(RGB(0x33, 0, 0x11)));
    EXPECT_THROW(b.ScanLine(3), EInvalidGraphicOperation);
    EXPECT_THROW(b.ScanLine(-1), EInvalidGraphicOperation);
    // A device bitmap becomes a 32-bit DIB when its rows are read.
    TBitmap d;
    d.SetSize(2, 2);
    EXPECT_EQ(d.GetHandleType(), bmDDB);
    // Called only for its side effect, the change of format and handle type checked next.
    d.ScanLine(0);
    EXPECT_EQ(d.GetPixelFormat(), pf32bit);
    EXPECT_EQ(d.GetHandleType(), bmDIB);
}

TEST(GraphicsBitmap, BmpRoundTripEveryPixelFormat) {
    TPixelFormat formats[] = {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfDevice};
    for (TPixelFormat f : formats) {
        TBitmap b;
        b.SetPixelFormat(f);
        b.SetSize(7, 5);
        PaintTestPicture(b);
        std::vector<uint8_t> bytes = Save(b);
        // 54 bytes are the 14 of the file header and the 40 of the info header, so a longer file
        // holds pixels too.
        ASSERT_GT(bytes.size(), 54u) << int(f);
        EXPECT_EQ(bytes[0], 'B');
        EXPECT_EQ(bytes[1], 'M');
        TBitmap c;
        c.LoadFromBytes(bytes.data(), bytes.size());
        EXPECT_EQ(c.GetWidth(), 7);
        EXPECT_EQ(c.GetHeight(), 5);
        // A device bitmap has no file format of its own: it is saved as 32-bit and comes back as
        // that.
        EXPECT_EQ(c.GetPixelFormat(), f == pfDevice ? pf32bit : f) << int(f);
        // Compared with what b holds now and not with the painted ramp, because the formats of few
        // colours have already changed it in SetPixel.
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                ASSERT_EQ(c.GetCanvas()->GetPixel(x, y), b.GetCanvas()->GetPixel(x, y))
                    << int(f) << " " << x << "," << y;
        // The rows in memory are the rows of the file.
        int stride = int(static_cast<uint8_t*>(c.ScanLine(0)) - static_cast<uint8_t*>(c.ScanLine(1)));
        // Row 4 is the bottom row and so the lowest address; the five rows run on from there, just
        // as they end the file. With pf24bit a row is 21 bytes padded to 24, so the last 120 bytes
        // are compared.
        EXPECT_EQ(std::memcmp(c.ScanLine(4), bytes.data() + (bytes.size() - size_t(stride) * 5),
                              size_t(stride) * 5),
                  0);
        EXPECT_EQ(Save(c), bytes) << int(f);
    }
}

TEST(GraphicsBitmap, ReadsTopDownCoreRleAndBitfieldFiles) {
    // A top-down 24-bit file with a 2x2 image.
    std::vector<uint8_t> f;
    // Both helpers append the low byte first, as BMP files store numbers; u32(70) gives 70, 0, 0,
    // 0.
    auto u16 = [&](uint32_t v) {
        f.push_back(uint8_t(v));
        f.push_back(uint8_t(v >> 8));
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    // Low byte first this is 0x42, 0x4D: the letters "BM".
    u16(0x4D42);
    // The file size: 54 bytes of headers and two rows of 8.
    u32(70);
    u32(0);
    u32(54);
    u32(40);
    u32(2);
    // The negative height is what marks the rows as top-down.
    u32(uint32_t(-2));
    u16(1);
    u16(24);
    for (int i = 0; i < 6; ++i)
        u32(0);
    ASSERT_EQ(f.size(), 54u);
    // Blue, green, red for each pixel, two pixels a row and two bytes of padding: red and green,
    // then blue and white. Read bottom-up by mistake, pixel (0, 0) would come out blue.
    uint8_t rows[16] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
    f.insert(f.end(), rows, rows + 16);
    TBitmap b;
    b.LoadFromBytes(f.data(), f.size());
    EXPECT_EQ(b.GetCanvas()->GetPixel(0, 0), TColor(RGB(255, 0, 0)));
    EXPECT_EQ(b.GetCanvas()->GetPixel(1, 0), TColor(RGB(0, 255, 0)));
    EXPECT_EQ(b.GetCanvas()->GetPixel(0, 1), TColor(RGB(0, 0, 255)));
    // RLE8: 4x2, bottom row "1 1 2 2", top row absolute "0 1 2 3" then end of bitmap.
    std::vector<uint8_t> r = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0,
                              4,   0,   0, 0, 2, 0, 0, 0, 1, 0, 8, 0, 1, 0, 0,  0, 0, 0,
                              0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0,  0, 0, 0};
    uint32_t colors[4] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    // Low byte first, 0xRRGGBB becomes blue, green, red, 0, the layout of a palette entry. Index 1
    // is therefore red.
    for (uint32_t c : colors)
        for (int k = 0; k < 4; ++k)
            r.push_back(uint8_t(c >> (8 * k)));
    // The pixels start after 54 bytes of headers and 16 of palette, at 70. The offset is only
    // known now, so it is patched into byte 10.
    uint32_t off = uint32_t(r.size());
    std::memcpy(r.data() + 10, &off, 4);
    // Pairs of count and index: 2 of index 1, 2 of index 2, then 0 0 ends the line. 0 4 announces
    // four literal indices, an even number that needs no padding byte, and 0 1 ends the bitmap.
    uint8_t rle[] = {2, 1, 2, 2, 0, 0, 0, 4, 0, 1, 2, 3, 0, 1};
    r.insert(r.end(), rle, rle + sizeof rle);
    uint32_t sizeImage = sizeof rle;
    // Byte 34 holds the image size, which for compressed rows cannot be worked out from width and
    // height.
    std::memcpy(r.data() + 34, &sizeImage, 4);
    TBitmap c;
    c.LoadFromBytes(r.data(), r.size());
    EXPECT_EQ(c.GetPixelFormat(), pf8bit);
    EXPECT_EQ(c.GetCanvas()->GetPixel(0, 1), TColor(RGB(255, 0, 0))); // the bottom row starts with index 1
    // The last index of each row shows that the rows were unpacked to plain 8-bit indices: 3 from
    // the literal run, 2 from the second repeat below it.
    EXPECT_EQ(static_cast<uint8_t*>(c.ScanLine(0))[3], 3);
    EXPECT_EQ(static_cast<uint8_t*>(c.ScanLine(1))[3], 2);
}

// A 32-bit file of any masks reads as the plain file of the same colours: blue, green, red, and the
// alpha its header's alpha mask gives in the fourth byte, where a plain file keeps it (0 without one).
// Before, a file of other masks lost its alpha.
TEST(GraphicsBitmap, AThirtyTwoBitFileOfAnyMasksKeepsItsAlphaWhereAPlainOneDoes) {
    struct TCase {
        uint32_t HeaderSize;
        uint32_t Masks[4];        // red, green, blue, alpha
        uint32_t Pixel, Expected; // the plain pixel, 0xAARRGGBB
    };
    // Alpha in the low byte, red in the low byte, the plain layout, and a header without an alpha mask.
    for (const TCase& c : {
             // In the first case red is the top byte 0x11, green 0x22, blue 0x33 and alpha the low
             // byte 0x44, which gives 0x44112233. The last case has the same colour masks but no
             // alpha mask, so 0x44 is dropped and the fourth byte is 0.
             TCase{124, {0xFF000000, 0xFF0000, 0xFF00, 0xFF}, 0x11223344, 0x44112233},
             TCase{108, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, 0x80402010, 0x80102040},
             TCase{56, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 0x80402010, 0x80402010},
             TCase{52, {0xFF000000, 0xFF0000, 0xFF00, 0}, 0x11223344, 0x00112233},
         }) {
        SCOPED_TRACE(c.HeaderSize);
        std::vector<uint8_t> f(14 + c.HeaderSize, 0);
        // Both are taken before the pixel is appended: with a 124-byte header the pixel starts at
        // 138 and the file ends at 142.
        const uint32_t fileSize = uint32_t(f.size() + 4), offset = uint32_t(f.size());
        f[0] = 'B';
        f[1] = 'M';
        std::memcpy(f.data() + 2, &fileSize, 4);
        std::memcpy(f.data() + 10, &offset, 4);
        const BITMAPINFOHEADER h = BitfieldsHeader(c.HeaderSize, 1, 32);
        std::memcpy(f.data() + 14, &h, sizeof h);
        // A 52-byte header ends after three masks, at byte 66 of the file. Copying the fourth
        // there would run past the end of f; from 56 bytes on there is room for alpha.
        std::memcpy(f.data() + 14 + 40, c.Masks, c.HeaderSize >= 56 ? 16 : 12);
        for (int k = 0; k < 4; ++k)
            f.push_back(uint8_t(c.Pixel >> (8 * k)));
        TBitmap b;
        b.LoadFromBytes(f.data(), f.size());
        ASSERT_EQ(b.GetPixelFormat(), pf32bit);
        const auto* p = static_cast<const uint8_t*>(b.ScanLine(0));
        // Put together byte by byte, so the result reads 0xAARRGGBB whatever the byte order of the
        // machine.
        const uint32_t got =
            uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        EXPECT_EQ(got, c.Expected) << std::hex << got;
    }
}

// A 16-bit DIB section made with masks other than 5-5-5 and 5-6-5 keeps them: it tells them, a
// framework bitmap holding it has no standard format, and its file holds them and reads back the same.
TEST(GraphicsBitmap, ADibSectionOfOtherMasksKeepsThem) {
    struct TCase {
        const char* Name;
        DWORD HeaderSize;
        uint32_t Masks[3];
        TPixelFormat Format;
    };
    // The second case has the field widths of 5-6-5 but with red in the low bits, so it must not
    // pass for pf16bit; only the third has the standard order.
    for (const TCase& c : {TCase{"4-4-4 after the header", 40, {0x0F00, 0x00F0, 0x000F}, pfCustom},
                           TCase{"5-6-5 blue on top inside it", 124, {0x001F, 0x07E0, 0xF800}, pfCustom},
                           TCase{"5-6-5 inside it", 56, {0xF800, 0x07E0, 0x001F}, pf16bit}}) {
        SCOPED_TRACE(c.Name);
        // The extra 12 bytes hold the masks of the 40-byte header. The longer headers have them
        // inside, also at byte 40, so one copy serves all three cases.
        std::vector<uint8_t> info(c.HeaderSize + 12, 0);
        const BITMAPINFOHEADER h = BitfieldsHeader(c.HeaderSize, 3, 16);
        std::memcpy(info.data(), &h, sizeof h);
        std::memcpy(info.data() + 40, c.Masks, 12);
        void* bits = nullptr;
        HBITMAP section = Windows::CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(info.data()),
                                                    DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(section, nullptr);
        // Full red, full blue and black, as the masks lay them out.
        const uint16_t px[3] = {uint16_t(c.Masks[0]), uint16_t(c.Masks[2]), 0};
        std::memcpy(bits, px, sizeof px);
        DIBSECTION ds;
        // The full DIBSECTION size comes back only for a DIB section; for a plain bitmap GetObject
        // fills just a BITMAP.
        ASSERT_EQ(Windows::GetObject(section, sizeof ds, &ds), int(sizeof ds));
        EXPECT_EQ(ds.dsBmih.biCompression, DWORD(BI_BITFIELDS));
        EXPECT_EQ(ds.dsBitfields[0], c.Masks[0]);
        EXPECT_EQ(ds.dsBitfields[1], c.Masks[1]);
        EXPECT_EQ(ds.dsBitfields[2], c.Masks[2]);
        TBitmap b;
        b.SetHandle(section);
        EXPECT_EQ(b.GetPixelFormat(), c.Format);
        EXPECT_EQ(b.GetCanvas()->GetPixel(0, 0), TColor(RGB(255, 0, 0)));
        EXPECT_EQ(b.GetCanvas()->GetPixel(1, 0), TColor(RGB(0, 0, 255)));
        // The colours must survive a save and a load, which they can only do if the file carries
        // the masks with the pixels.
        const std::vector<uint8_t> file = Save(b);
        TBitmap back;
        back.LoadFromBytes(file.data(), file.size());
        EXPECT_EQ(back.GetCanvas()->GetPixel(0, 0), TColor(RGB(255, 0, 0)));
        EXPECT_EQ(back.GetCanvas()->GetPixel(1, 0), TColor(RGB(0, 0, 255)));
        EXPECT_EQ(back.GetCanvas()->GetPixel(2, 0), TColor(RGB(0, 0, 0)));
    }
}

// Damaged files give EInvalidGraphic and never read outside the bytes.
TEST(GraphicsBitmap, MalformedFilesRaiseCleanly) {
    std::filesystem::path dir = std::filesystem::path(KELVOR_SOURCE_DIR) / "tests/data/malformed/graphics";
    // Counted so that an empty directory cannot let the test pass without trying a file.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A new bitmap for each file, so the check for emptiness below is about this failed load
        // alone.
        TBitmap b;
        EXPECT_THROW(b.LoadFromBytes(data.data(), data.size()), EInvalidGraphic) << e.path();
        EXPECT_TRUE(b.GetEmpty());
        ++files;
    }
    EXPECT_GE(files, 5);
    TBitmap b;
    EXPECT_THROW(b.LoadFromBytes(nullptr, 0), EInvalidGraphic);
}

TEST(GraphicsBitmap, SetSizeKeepsPixelsAndFillsWhite) {
    TBitmap b;
    b.SetSize(2, 2);
    b.GetCanvas()->SetPixel(1, 1, clRed);
    // Growing keeps the old pixels at their place from the top left; (3, 2) lies in the new part,
    // which must be white.
    b.SetSize(4, 3);
    EXPECT_EQ(b.GetCanvas()->GetPixel(1, 1), clRed);
    EXPECT_EQ(b.GetCanvas()->GetPixel(3, 2), clWhite);
    // No width makes the bitmap empty, yet the height asked for is still remembered.
    b.SetSize(0, 5);
    EXPECT_TRUE(b.GetEmpty());
    EXPECT_EQ(b.GetWidth(), 0);
    EXPECT_EQ(b.GetHeight(), 5);

    // Width then height, one at a time, as forms and loaders set them.
    TBitmap c;
    c.SetWidth(5);
    EXPECT_TRUE(c.GetEmpty());
    c.SetHeight(3);
    EXPECT_FALSE(c.GetEmpty());
    EXPECT_EQ(c.GetWidth(), 5);
    EXPECT_EQ(c.GetHeight(), 3);
}

TEST(GraphicsBitmap, MonochromeKeepsOnlyWhiteAsWhite) {
    TBitmap b;
    b.SetSize(3, 1);
    b.GetCanvas()->SetPixel(0, 0, clWhite);
    // Silver is brighter than mid-grey, so a conversion by nearest brightness would make it white.
    // Here it must turn black.
    b.GetCanvas()->SetPixel(1, 0, clSilver);
    b.GetCanvas()->SetPixel(2, 0, clBlack);
    b.SetMonochrome(true);
    EXPECT_TRUE(b.GetMonochrome());
    EXPECT_EQ(b.GetCanvas()->GetPixel(0, 0), clWhite);
    EXPECT_EQ(b.GetCanvas()->GetPixel(1, 0), clBlack);
    EXPECT_EQ(b.GetHandleType(), bmDDB);
    // The mask drops the top byte, where the transparent colour can carry a flag such as the 0x02
    // in the next test.
    EXPECT_EQ(b.GetTransparentColor() & 0xFFFFFF, clWhite);
}

TEST(GraphicsBitmap, TransparentDrawingAndAutoColour) {
    TBitmap src;
    src.SetSize(3, 2);
    src.GetCanvas()->GetBrush()->SetColor(clFuchsia);
    src.GetCanvas()->FillRect(Types::Rect(0, 0, 3, 2));
    src.GetCanvas()->SetPixel(1, 0, clBlue);
    EXPECT_EQ(src.GetTransparentColor(), TColor(clFuchsia | 0x02000000));
    EXPECT_EQ(src.GetTransparentMode(), tmAuto);
    src.SetTransparent(true);
    TBitmap dst;
    dst.SetSize(3, 2);
    dst.GetCanvas()->Draw(0, 0, &src);
    // The fuchsia pixel was skipped, so the white that SetSize gave dst still shows.
    EXPECT_EQ(dst.GetCanvas()->GetPixel(0, 0), clWhite);
    EXPECT_EQ(dst.GetCanvas()->GetPixel(1, 0), clBlue);
    src.SetTransparentColor(clBlue);
    EXPECT_EQ(src.GetTransparentMode(), tmFixed);
    // The same dst is drawn over again. Now blue is left out and fuchsia painted, so (0, 0) goes
    // from white to fuchsia; (1, 0) is blue either way and proves nothing.
    dst.GetCanvas()->Draw(0, 0, &src);
    EXPECT_EQ(dst.GetCanvas()->GetPixel(0, 0), clFuchsia);
}

TEST(GraphicsBitmap, AssignCopiesAndOnChangeFires) {
    TBitmap a;
    a.SetPixelFormat(pf8bit);
    a.SetSize(4, 4);
    PaintTestPicture(a);
    // Declared before b, whose handler refers to it, so that it outlives b.
    int changes = 0;
    TBitmap b;
    b.SetOnChange([&](TObject*) { ++changes; });
    b.Assign(&a);
    EXPECT_GE(changes, 1);
    EXPECT_EQ(b.GetPixelFormat(), pf8bit);
    EXPECT_EQ(Save(a), Save(b));
    // Pixel (0, 0) was white. Changing it in a must not reach b, or the two would still save
    // alike.
    a.GetCanvas()->SetPixel(0, 0, clBlack);
    EXPECT_NE(Save(a), Save(b));
    // Assign may notify more than once, but a single FillRect must do so exactly once, so the
    // count starts afresh.
    changes = 0;
    b.GetCanvas()->FillRect(Types::Rect(0, 0, 1, 1));
    EXPECT_EQ(changes, 1);
    HPALETTE p = b.GetPalette();
    EXPECT_NE(p, nullptr);
    // With no buffer and a count of 0, GetPaletteEntries just tells how many entries the palette
    // has.
    EXPECT_EQ(Windows::GetPaletteEntries(p, 0, 0, nullptr), 256u);
}

TEST(GraphicsBitmap, ResourcesAndFiles) {
    TBitmap a;
    a.SetPixelFormat(pf24bit);
    a.SetSize(3, 3);
    PaintTestPicture(a);
    std::vector<uint8_t> bytes = Save(a);
    static const bool registered = Resources::Register("KELVOR_TEST_BMP", Resources::RT_BITMAP, bytes);
    EXPECT_TRUE(registered);
    // Resource compilers store bitmaps without the file header.
    Resources::Register("kelvor_test_dib", "bitmap", std::vector<uint8_t>(bytes.begin() + 14, bytes.end()));
    TBitmap b, c;
    // Each name is looked up in the other letter case than it was registered in, so the lookup
    // must ignore case.
    b.LoadFromResourceName(nullptr, "kelvor_test_bmp");
    c.LoadFromResourceName(nullptr, "KELVOR_TEST_DIB");
    EXPECT_EQ(Save(b), bytes);
    // These bytes came in without their first 14, so an equal result means the file header is
    // built again on saving.
    EXPECT_EQ(Save(c), bytes);
    EXPECT_THROW(b.LoadFromResourceName(nullptr, "NO_SUCH_BITMAP"), EResNotFound);

    std::string path = TempPath("pic.bmp");
    a.SaveToFile(path);
    TPicture pic;
    int changes = 0;
    pic.SetOnChange([&](TObject*) { ++changes; });
    pic.LoadFromFile(path);
    EXPECT_GE(changes, 1);
    // The picture chose its graphic class by the .bmp extension.
    ASSERT_NE(dynamic_cast<TBitmap*>(pic.GetGraphic()), nullptr);
    EXPECT_EQ(pic.GetWidth(), 3);
    std::remove(path.c_str());
    try {
        // This file was never created, so the error must come from the extension and not from a
        // failed opening.
        pic.LoadFromFile(TempPath("x.xyz"));
        FAIL();
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), "Unknown picture file extension (.xyz)");
    }
    // The picture held a bitmap until now; asking for its icon replaces that with a new empty one,
    // which becomes its graphic.
    TIcon* icon = pic.GetIcon();
    EXPECT_TRUE(icon->GetEmpty());
    EXPECT_EQ(pic.GetGraphic(), icon);
}

TEST(GraphicsBitmap, IconFilesLoadDrawAndRoundTrip) {
    // A 2x2 32-bit icon: left column transparent through the mask, right column red.
    std::vector<uint8_t> f = {0, 0, 1, 0, 1, 0, 2, 2, 0, 0, 1, 0, 32, 0};
    // 40 bytes of header, 16 of colour (four pixels of 4 bytes) and 8 of mask (two rows of 4) make
    // 64. They start after the 6-byte directory header and one 16-byte entry, at 22.
    uint32_t imageSize = 40 + 16 + 8, offset = 22;
    for (int k = 0; k < 4; ++k)
        f.push_back(uint8_t(imageSize >> (8 * k)));
    for (int k = 0; k < 4; ++k)
        f.push_back(uint8_t(offset >> (8 * k)));
    // The height says 4 for a 2-pixel icon because it counts the colour rows and the mask rows
    // together.
    uint8_t hdr[40] = {40, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 32, 0};
    f.insert(f.end(), hdr, hdr + 40);
    for (int row = 0; row < 2; ++row) {
        // The alpha byte is 0 in both pixels, so it cannot tell the red pixel from the transparent
        // one; that is left to the mask.
        uint8_t px[8] = {0, 0, 0, 0, 0, 0, 255, 0};
        f.insert(f.end(), px, px + 8);
    }
    // The top bit of a mask byte is the leftmost pixel, and a set bit means transparent: 0x80
    // hides the left column. Each row is padded to 4 bytes.
    uint8_t mask[8] = {0x80, 0, 0, 0, 0x80, 0, 0, 0};
    f.insert(f.end(), mask, mask + 8);
    TIcon icon;
    icon.LoadFromBytes(f.data(), f.size());
    EXPECT_EQ(icon.GetWidth(), 2);
    EXPECT_EQ(icon.GetHeight(), 2);
    // An icon's size is fixed by its image, unlike a bitmap's.
    EXPECT_THROW(icon.SetWidth(4), EInvalidGraphicOperation);
    TBitmap dst;
    dst.SetSize(2, 2);
    dst.GetCanvas()->Draw(0, 0, &icon);
    EXPECT_EQ(dst.GetCanvas()->GetPixel(0, 0), clWhite);
    EXPECT_EQ(dst.GetCanvas()->GetPixel(1, 1), clRed);
    TMemoryStream m;
    icon.SaveToStream(&m);
    // Only the length is compared, 22 + 64 = 86 bytes, not the content.
    EXPECT_EQ(m.GetSize(), int64_t(f.size()));
    TIcon copy;
    copy.Assign(&icon);
    EXPECT_FALSE(copy.GetEmpty());
    // Damaged icon files raise.
    std::vector<uint8_t> bad = f;
    // Cut 8 bytes into the image header, while the directory entry still promises 64 bytes from
    // offset 22.
    bad.resize(30);
    TIcon broken;
    EXPECT_THROW(broken.LoadFromBytes(bad.data(), bad.size()), EInvalidGraphic);
}

} // namespace graphics_bitmap_test
