// The BMP codec: our files read by netpbm, ImageMagick's files read by us, masked files read as the
// packed-DIB copy reads the same bytes, the header fields the writer sets, and damaged or hostile files.
#include "imaging/core/pximageproc_dib.h"
#include "imaging/io/pxbmp.h"
#include "pxcodec_fixtures.h"

#include <utility>

namespace pxbmp_test {

namespace {

class PxBmp : public ::testing::Test {
protected:
    TScratchFolder Dir;
};

// The decoded picture of a BMP in memory, with the outcome.
struct TLoaded {
    TOutcome Outcome;
    TRaw Picture;
    TPxPixelFormat Format = pxnull;
};
TLoaded LoadBmp(const std::vector<uint8_t>& Bytes, TIOParamsVals* Params = nullptr) {
    TMemoryStream s;
    TPxBitmap b;
    TIOParamsVals own(nullptr);
    TProgressRun pr;
    Pxbmp::BMPReadStream(Fill(s, Bytes), &b, 0, Params != nullptr ? *Params : own, pr.Rec, false);
    TLoaded r{pr.Outcome(), {}, b.GetPixelFormat()};
    if (b.GetWidth() > 0) r.Picture = RawOf(b);
    return r;
}

std::vector<uint8_t> SaveBmp(TPxBitmap& B, TIOParamsVals& Params) {
    TMemoryStream s;
    TProgressRun pr;
    Pxbmp::BMPWriteStream(&s, &B, Params, pr.Rec);
    EXPECT_FALSE(pr.Abort.load()) << pr.Rec.ErrorText;
    return StreamBytes(s);
}
std::vector<uint8_t> SaveBmp(const TRaw& Picture, TIOParamsVals& Params) {
    TPxBitmap b;
    BitmapOf(Picture, b);
    return SaveBmp(b, Params);
}

// A 1-bit bitmap: white where the picture is white.
void BilevelOf(const TRaw& R, TPxBitmap& B) {
    B.Allocate(R.Width, R.Height, px1g);
    for (int32_t y = 0; y < R.Height; ++y) {
        auto* row = static_cast<uint8_t*>(B.GetScanLine(y));
        for (int32_t x = 0; x < R.Width; ++x)
            Pximageproc::_SetPixelbw(row, x, R.At(x, y) == TRGB{255, 255, 255});
    }
}

// A BMP built field by field: a 40-byte header (or HeaderSize bytes, masks inside from 52 on), the
// palette entries, then the pixel bytes as given.
struct TBmpSpec {
    int32_t Width = 4;
    int32_t Height = 2;
    int32_t Bits = 8;
    uint32_t Compression = 0;
    uint32_t HeaderSize = 40;
    std::vector<TRGB> Palette;
    uint32_t ColoursUsed = 0;
    std::vector<uint32_t> Masks; // after the 40-byte header, or inside a longer one
    std::vector<uint8_t> Pixels;
};
std::vector<uint8_t> BuildBmp(const TBmpSpec& S) {
    std::vector<uint8_t> h;
    Put32(h, S.HeaderSize);
    Put32(h, uint32_t(S.Width));
    Put32(h, uint32_t(S.Height));
    Put16(h, 1);
    Put16(h, uint32_t(S.Bits));
    Put32(h, S.Compression);
    Put32(h, uint32_t(S.Pixels.size()));
    Put32(h, 2835);
    Put32(h, 2835);
    Put32(h, S.ColoursUsed);
    Put32(h, 0);
    if (S.HeaderSize > 40)
        for (uint32_t m : S.Masks)
            Put32(h, m);
    h.resize(S.HeaderSize, 0);
    if (S.HeaderSize == 40)
        for (uint32_t m : S.Masks)
            Put32(h, m);
    for (const TRGB& c : S.Palette)
        h.insert(h.end(), {c.b, c.g, c.r, 0});
    std::vector<uint8_t> f = {'B', 'M'};
    Put32(f, uint32_t(14 + h.size() + S.Pixels.size()));
    Put32(f, 0);
    Put32(f, uint32_t(14 + h.size()));
    f.insert(f.end(), h.begin(), h.end());
    f.insert(f.end(), S.Pixels.begin(), S.Pixels.end());
    return f;
}

// ---------------------------------------------------------------------------------------------------
// Our files, read by netpbm, ImageMagick and us

TEST_F(PxBmp, OurFilesReadByNetpbmAndImageMagickAsWeReadThem) {
    const std::string bmptopnm = Netpbm("bmptopnm"), ppmtoppm = Netpbm("ppmtoppm"), convert = MagickConvert();
    REQUIRE_TOOLS(bmptopnm, ppmtoppm, convert);
    struct TCase {
        const char* Name;
        TIOBMPVersion Version;
        int32_t Bits;
        bool Rle;
        uint32_t HeaderSize, Compression;
    };
    for (const TCase& c : {
             TCase{"core 1 bit", ioBMP_BMOS2V1, 1, false, 12, 0},
             TCase{"core 4 bits", ioBMP_BMOS2V1, 4, false, 12, 0},
             TCase{"core 8 bits, RLE asked for", ioBMP_BMOS2V1, 8, true, 12, 0},
             TCase{"core 24 bits", ioBMP_BMOS2V1, 24, false, 12, 0},
             TCase{"40-byte 1 bit", ioBMP_BM3, 1, false, 40, 0},
             TCase{"40-byte 4 bits", ioBMP_BM3, 4, false, 40, 0},
             TCase{"40-byte 8 bits", ioBMP_BM, 8, false, 40, 0},
             TCase{"40-byte 24 bits", ioBMP_BM3, 24, false, 40, 0},
             TCase{"40-byte RLE4", ioBMP_BM3, 4, true, 40, 2},
             TCase{"40-byte RLE8", ioBMP_BM3, 8, true, 40, 1},
             TCase{"64-byte 24 bits", ioBMP_BMOS2V2, 24, false, 64, 0},
         }) {
        SCOPED_TRACE(c.Name);
        const TRaw source = Pattern(37, 23, c.Bits == 1 ? 2 : c.Bits == 4 ? 16 : 9);
        TIOParamsVals p(nullptr);
        p.BMP_Version = c.Version;
        p.BMP_Compression = c.Rle ? ioBMP_RLE : ioBMP_UNCOMPRESSED;
        p.BitsPerSample = c.Bits == 24 ? 8 : c.Bits;
        p.SamplesPerPixel = c.Bits == 24 ? 3 : 1;
        const std::vector<uint8_t> file = SaveBmp(source, p);
        ASSERT_GT(file.size(), 26u);
        EXPECT_EQ(Get32At(file, 14), c.HeaderSize);
        EXPECT_EQ(Get16At(file, c.HeaderSize == 12 ? 24 : 28), c.Bits);
        if (c.HeaderSize != 12) {
            EXPECT_EQ(Get32At(file, 30), c.Compression);
        }
        EXPECT_EQ(Get32At(file, 2), file.size()) << "file size";

        const TLoaded ours = LoadBmp(file);
        ASSERT_FALSE(ours.Outcome.Aborted) << ours.Outcome.Why;
        EXPECT_EQ(ours.Format, c.Bits == 1 ? px1g : px24RGB);
        EXPECT_TRUE(ours.Picture == source)
            << "few colours are kept exactly; " << FirstDifference(ours.Picture, source);

        const std::string name = Dir.File("ours.bmp");
        WriteAll(name, file);
        // bmptopnm writes PBM, PGM or PPM as the file's colours allow; ppmtoppm makes each a PPM.
        // netpbm refuses the 64-byte header (it reads a zero height from it) and ImageMagick takes the
        // 4-byte palette entries that follow it for 3-byte ones: that header is checked without a palette
        // and by ImageMagick alone.
        std::vector<std::string> readers = {"(" + convert + " " + name + " -depth 8 ppm:-"};
        if (c.HeaderSize != 64) readers.push_back("(" + bmptopnm + " " + name + " | " + ppmtoppm);
        for (const std::string& reader : readers) {
            const TRun r = RunCommand(reader + " > " + Dir.File("ours.pnm") + ")");
            ASSERT_EQ(r.Code, 0) << reader << ": " << r.Out;
            const TRaw theirs = FromPnm(ReadAll(Dir.File("ours.pnm")));
            EXPECT_TRUE(theirs == ours.Picture) << reader << ": " << FirstDifference(theirs, ours.Picture);
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// ImageMagick's files, read by us

TEST_F(PxBmp, ImageMagickFilesLoadAsItDecodesThem) {
    const std::string convert = MagickConvert();
    REQUIRE_TOOLS(convert);
    const std::string src = Dir.File("src.ppm");
    WriteAll(src, Ppm(Gradient(37, 23)));
    struct TCase {
        const char* Name;
        const char* Options;
        uint32_t HeaderSize, Bits, Compression;
        // How far our samples may lie below convert's.
        int32_t Below = 0;
    };
    for (const TCase& c : {
             TCase{"BMP3 24 bits", "BMP3:", 40, 24, 0},
             TCase{"BMP2 (core header)", "BMP2:", 12, 24, 0},
             TCase{"v5 24 bits", "BMP:", 124, 24, 0},
             TCase{"v5 32 bits with alpha", "-alpha set BMP:", 124, 32, 3},
             TCase{"RLE8", "-colors 16 -type Palette -compress RLE BMP3:", 40, 8, 1},
             TCase{"RLE8 in v5", "-colors 40 -type Palette -compress RLE BMP:", 124, 8, 1},
             TCase{"4 bits", "-colors 16 -type Palette BMP3:", 40, 4, 0},
             TCase{"1 bit", "-monochrome BMP3:", 40, 1, 0},
             TCase{"RGB565", "-define bmp:subtype=RGB565 BMP:", 124, 16, 3},
             TCase{"RGB555", "-define bmp:subtype=RGB555 BMP:", 124, 16, 3},
         }) {
        SCOPED_TRACE(c.Name);
        const std::string bmp = Dir.File("im.bmp"), raw = Dir.File("im.ppm");
        TRun r = RunCommand(convert + " " + src + " " + c.Options + bmp);
        ASSERT_EQ(r.Code, 0) << r.Out;
        r = RunCommand(convert + " " + bmp + " -alpha off -depth 8 ppm:" + raw);
        ASSERT_EQ(r.Code, 0) << r.Out;
        const std::vector<uint8_t> file = ReadAll(bmp);
        ASSERT_EQ(Get32At(file, 14), c.HeaderSize);
        ASSERT_EQ(Get16At(file, c.HeaderSize == 12 ? 24 : 28), c.Bits) << "the case tests what it names";
        if (c.HeaderSize != 12) {
            ASSERT_EQ(Get32At(file, 30), c.Compression);
        }

        TIOParamsVals p(nullptr);
        const TLoaded ours = LoadBmp(file, &p);
        ASSERT_FALSE(ours.Outcome.Aborted) << ours.Outcome.Why;
        const TRaw theirs = FromPnm(ReadAll(raw));
        if (c.Below == 0) {
            EXPECT_TRUE(ours.Picture == theirs) << FirstDifference(ours.Picture, theirs);
        } else {
            ASSERT_EQ(ours.Picture.Pixels.size(), theirs.Pixels.size());
            for (size_t i = 0; i < theirs.Pixels.size(); ++i) {
                const TRGB a = ours.Picture.Pixels[i], b = theirs.Pixels[i];
                for (auto [x, y] : {std::pair{a.r, b.r}, std::pair{a.g, b.g}, std::pair{a.b, b.b}}) {
                    ASSERT_LE(x, y) << "pixel " << i;
                    ASSERT_LE(y - x, c.Below) << "pixel " << i;
                }
            }
        }
        EXPECT_EQ(p.BMP_Version, c.HeaderSize == 12   ? ioBMP_BMOS2V1
                                 : c.HeaderSize == 40 ? ioBMP_BM3
                                                      : ioBMP_BM);
        EXPECT_EQ(p.BMP_Compression, c.Compression == 1 ? ioBMP_RLE : ioBMP_UNCOMPRESSED);
    }
}

// A file with a negative height holds its rows from the top: it reads as the same picture.
TEST_F(PxBmp, TopDownFileReadsAsTheBottomUpOne) {
    const TRaw source = Gradient(13, 7);
    TIOParamsVals p(nullptr);
    const std::vector<uint8_t> up = SaveBmp(source, p);
    std::vector<uint8_t> down(up.begin(), up.begin() + 54);
    const size_t row = 40; // 13 x 3 bytes padded to 4
    for (int32_t y = 6; y >= 0; --y)
        down.insert(down.end(), up.begin() + long(54 + size_t(y) * row),
                    up.begin() + long(54 + size_t(y + 1) * row));
    const int32_t minus = -7;
    std::memcpy(&down[22], &minus, 4);
    const TLoaded a = LoadBmp(up), b = LoadBmp(down);
    ASSERT_FALSE(b.Outcome.Aborted) << b.Outcome.Why;
    EXPECT_TRUE(a.Picture == source);
    EXPECT_TRUE(b.Picture == source) << FirstDifference(b.Picture, source);
}

// ---------------------------------------------------------------------------------------------------
// What the reader makes of the header

// A 1-bit file's palette decides which bit is black: white, black is inverted so that 0 is black in
// the bitmap; black, white and any other pair keep the bits as stored.
TEST_F(PxBmp, TwoColourPalettes) {
    struct TCase {
        TRGB Zero, One;
        bool Inverted;
    };
    for (const TCase& c : {TCase{{255, 255, 255}, {0, 0, 0}, true}, TCase{{0, 0, 0}, {255, 255, 255}, false},
                           TCase{{0, 0, 255}, {0, 255, 0}, false}}) {
        TBmpSpec s;
        s.Width = 8;
        s.Height = 1;
        s.Bits = 1;
        s.Palette = {c.Zero, c.One};
        s.Pixels = {0xF0, 0, 0, 0};
        const TLoaded l = LoadBmp(BuildBmp(s));
        ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
        ASSERT_EQ(l.Format, px1g);
        const TRGB left = l.Picture.At(0, 0), right = l.Picture.At(7, 0);
        EXPECT_EQ(left, (c.Inverted ? TRGB{0, 0, 0} : TRGB{255, 255, 255}));
        EXPECT_EQ(right, (c.Inverted ? TRGB{255, 255, 255} : TRGB{0, 0, 0}));
    }
}

TEST_F(PxBmp, ParametersFromTheHeader) {
    struct TCase {
        const char* Name;
        uint32_t HeaderSize, ColoursUsed;
        int32_t Bits;
        TIOBMPVersion Version;
        int32_t Colours, BitsPerSample, Samples;
    };
    for (const TCase& c : {
             TCase{"40 bytes, 8 bits, colours used 0", 40, 0, 8, ioBMP_BM3, 256, 8, 1},
             TCase{"colours used above 256 taken as 0", 40, 300, 8, ioBMP_BM3, 256, 8, 1},
             TCase{"colours used 2", 40, 2, 8, ioBMP_BM3, 2, 8, 1},
             TCase{"64 bytes, 4 bits", 64, 0, 4, ioBMP_BMOS2V2, 16, 4, 1},
             TCase{"108 bytes, 24 bits", 108, 0, 24, ioBMP_BM, 0, 8, 3},
             TCase{"52 bytes, 32 bits", 52, 0, 32, ioBMP_BM, 0, 8, 3},
         }) {
        SCOPED_TRACE(c.Name);
        TBmpSpec s;
        s.HeaderSize = c.HeaderSize;
        s.ColoursUsed = c.ColoursUsed;
        s.Bits = c.Bits;
        s.Palette.resize(size_t(c.Colours), TRGB{1, 2, 3});
        s.Pixels.resize(size_t(Pxutils::_BitmapRowLen(s.Width, c.Bits) * s.Height));
        TIOParamsVals p(nullptr);
        p.ColorMap.resize(7);
        const TLoaded l = LoadBmp(BuildBmp(s), &p);
        ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
        EXPECT_EQ(p.BMP_Version, c.Version);
        EXPECT_EQ(p.ColorMapCount(), c.Colours);
        EXPECT_EQ(p.BitsPerSample, c.BitsPerSample);
        EXPECT_EQ(p.SamplesPerPixel, c.Samples);
        EXPECT_EQ(p.DpiX, 72);
        EXPECT_EQ(p.Width, 4);
        EXPECT_EQ(p.Height, 2);
    }
}

// Preview fills the parameters and leaves the bitmap alone.
TEST_F(PxBmp, PreviewReadsOnlyTheParameters) {
    TIOParamsVals p(nullptr);
    p.DpiX = 300;
    const std::vector<uint8_t> file = SaveBmp(Pattern(9, 5, 4), p);
    TMemoryStream s;
    TPxBitmap b;
    TIOParamsVals q(nullptr);
    TProgressRun pr;
    Pxbmp::BMPReadStream(Fill(s, file), &b, 0, q, pr.Rec, true);
    EXPECT_FALSE(pr.Abort.load());
    EXPECT_EQ(b.GetWidth(), 0);
    EXPECT_EQ(q.Width, 9);
    EXPECT_EQ(q.Height, 5);
    EXPECT_EQ(q.DpiX, 300);
    EXPECT_EQ(q.DpiY, Pximageio::gSystemDPIY) << "no resolution: the screen's";
}

// ---------------------------------------------------------------------------------------------------
// Colour masks and palettes

// 16- and 32-bit pixels through masks of any width and place: a channel narrower than a byte is
// widened over the whole range by repeating its top bits below it (31 of 5 bits and 63 of 6 bits give
// 255, 1 of 5 bits 8, 1 of 4 bits 17), wider ones cut to their top 8 bits.
TEST_F(PxBmp, BitFieldsAreDecodedWhateverTheirLayout) {
    struct TCase {
        const char* Name;
        int32_t Bits;
        uint32_t Compression, HeaderSize;
        std::vector<uint32_t> Masks;
        uint32_t Pixel;
        TRGB Expected; // blue, green, red
    };
    for (const TCase& c : {
             TCase{"5-5-5 without masks", 16, 0, 40, {}, 0x7C1F, {255, 0, 255}},
             TCase{"5-5-5 white", 16, 0, 40, {}, 0x7FFF, {255, 255, 255}},
             TCase{"5-5-5, the middle", 16, 0, 40, {}, 0x4210, {132, 132, 132}},
             TCase{"5-5-5, one step of each", 16, 0, 40, {}, 0x0421, {8, 8, 8}},
             TCase{"5-6-5 after a 40-byte header", 16, 3, 40, {0xF800, 0x07E0, 0x001F}, 0x07E0, {0, 255, 0}},
             TCase{
                 "5-6-5 inside a 108-byte header", 16, 3, 108, {0xF800, 0x07E0, 0x001F}, 0xF801, {8, 0, 255}},
             TCase{"4-4-4 inside a 124-byte header",
                   16,
                   3,
                   124,
                   {0x0F00, 0x00F0, 0x000F},
                   0x0F10,
                   {0, 17, 255}},
             TCase{"32 bits, red in the low byte",
                   32,
                   3,
                   124,
                   {0xFF, 0xFF00, 0xFF0000},
                   0x00804020,
                   {0x80, 0x40, 0x20}},
             TCase{"32 bits, 10-10-10",
                   32,
                   3,
                   40,
                   {0x3FF00000, 0x000FFC00, 0x000003FF},
                   0x3FF003FF,
                   {255, 0, 255}},
             TCase{"32 bits without masks", 32, 0, 40, {}, 0xFF102030, {0x30, 0x20, 0x10}},
         }) {
        SCOPED_TRACE(c.Name);
        TBmpSpec s;
        s.Width = 1;
        s.Height = 1;
        s.Bits = c.Bits;
        s.Compression = c.Compression;
        s.HeaderSize = c.HeaderSize;
        s.Masks = c.Masks;
        Put32(s.Pixels, c.Pixel);
        const TLoaded l = LoadBmp(BuildBmp(s));
        ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
        EXPECT_EQ(l.Picture.At(0, 0), c.Expected);
    }
}

// The BMP codec and the packed-DIB copy (clipboard paste, a scanner's native transfer) read the same
// bytes alike: a file of any masks, inside any header, is the picture _CopyDIB2BitmapEx decodes from the
// DIB it holds. Before, the copy took every 32-bit DIB as blue, green, red and an unused byte.
TEST_F(PxBmp, MaskedFilesReadAsTheDibCopyDecodesTheSameBytes) {
    struct TCase {
        const char* Name;
        int32_t Bits;
        std::vector<uint32_t> Masks; // red, green, blue, alpha
    };
    for (const TCase& c : {
             TCase{"32 bits, red in the low byte", 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}},
             TCase{"32 bits, red in the high byte", 32, {0xFF000000, 0xFF0000, 0xFF00, 0xFF}},
             TCase{"32 bits, 10-10-10", 32, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}},
             TCase{"32 bits, the plain layout", 32, {0xFF0000, 0xFF00, 0xFF, 0}},
             TCase{"16 bits, 5-6-5 blue on top", 16, {0x001F, 0x07E0, 0xF800, 0}},
         })
        for (uint32_t headerSize : {40u, 52u, 56u, 124u}) {
            SCOPED_TRACE(std::string(c.Name) + ", header of " + std::to_string(headerSize) + " bytes");
            TBmpSpec s;
            s.Width = 16;
            s.Height = 8;
            s.Bits = c.Bits;
            s.Compression = 3;
            s.HeaderSize = headerSize;
            s.Masks.assign(c.Masks.begin(), c.Masks.begin() + (headerSize >= 56 ? 4 : 3));
            uint32_t r = 12345;
            for (int32_t i = 0; i < s.Width * s.Height * c.Bits / 8; ++i) {
                r = r * 1103515245u + 12345u;
                s.Pixels.push_back(uint8_t(r >> 16));
            }
            const std::vector<uint8_t> file = BuildBmp(s);
            const TLoaded l = LoadBmp(file);
            ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
            TPxBitmap copy;
            ASSERT_EQ(
                Pximageproc::_CopyDIB2BitmapEx(file.data() + 14, &copy, nullptr, true, file.size() - 14),
                c.Bits);
            const TRaw copied = RawOf(copy);
            EXPECT_EQ(copied, l.Picture) << FirstDifference(copied, l.Picture);
        }
}

// An index past a short palette has no colour: it reads as black.
TEST_F(PxBmp, IndexPastThePaletteIsBlack) {
    for (int32_t bits : {4, 8}) {
        TBmpSpec s;
        s.Width = 4;
        s.Height = 1;
        s.Bits = bits;
        s.ColoursUsed = 2;
        s.Palette = {TRGB{10, 20, 30}, TRGB{40, 50, 60}};
        s.Pixels = bits == 8 ? std::vector<uint8_t>{0, 1, 2, 255} : std::vector<uint8_t>{0x01, 0x2F, 0, 0};
        const TLoaded l = LoadBmp(BuildBmp(s));
        ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
        EXPECT_EQ(l.Picture.At(0, 0), (TRGB{10, 20, 30}));
        EXPECT_EQ(l.Picture.At(1, 0), (TRGB{40, 50, 60}));
        EXPECT_EQ(l.Picture.At(2, 0), (TRGB{0, 0, 0}));
        EXPECT_EQ(l.Picture.At(3, 0), (TRGB{0, 0, 0}));
    }
}

// ---------------------------------------------------------------------------------------------------
// Run-length data that does not keep to the picture

TEST_F(PxBmp, RunLengthCodesStayInsideRowBitmapAndData) {
    const TRGB c0{0, 0, 0}, c1{1, 1, 1}, c2{2, 2, 2};
    struct TCase {
        const char* Name;
        int32_t Bits;
        std::vector<uint8_t> Codes;
        std::vector<TRGB> Bottom, Top; // the rows expected
    };
    for (const TCase& c : {
             TCase{"a run past the row's end is cut there",
                   8,
                   {10, 1, 0, 0, 2, 2, 0, 1},
                   {c1, c1, c1, c1},
                   {c2, c2, c0, c0}},
             TCase{"an absolute run past the row's end",
                   8,
                   {0, 6, 1, 2, 1, 2, 1, 2, 0, 1},
                   {c1, c2, c1, c2},
                   {c0, c0, c0, c0}},
             TCase{"a delta out of the bitmap",
                   8,
                   {1, 1, 0, 2, 200, 200, 4, 2, 0, 1},
                   {c1, c0, c0, c0},
                   {c0, c0, c0, c0}},
             TCase{"a delta up one row", 8, {1, 1, 0, 2, 1, 1, 2, 2}, {c1, c0, c0, c0}, {c0, c0, c2, c2}},
             TCase{"rows past the last one",
                   8,
                   {4, 1, 0, 0, 4, 2, 0, 0, 4, 1, 0, 0, 4, 1},
                   {c1, c1, c1, c1},
                   {c2, c2, c2, c2}},
             TCase{"data that ends in an absolute run",
                   8,
                   {2, 2, 0, 9, 1, 1},
                   {c2, c2, c0, c0},
                   {c0, c0, c0, c0}},
             TCase{"data that ends in a delta", 8, {1, 1, 0, 2, 1}, {c1, c0, c0, c0}, {c0, c0, c0, c0}},
             TCase{"RLE4 run past the row's end",
                   4,
                   {9, 0x12, 0, 0, 3, 0x21},
                   {c1, c2, c1, c2},
                   {c2, c1, c2, c0}},
         }) {
        SCOPED_TRACE(c.Name);
        TBmpSpec s;
        s.Bits = c.Bits;
        s.Compression = c.Bits == 8 ? 1 : 2;
        s.Palette = {c0, c1, c2};
        s.ColoursUsed = 3;
        s.Pixels = c.Codes;
        const TLoaded l = LoadBmp(BuildBmp(s));
        ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
        for (int32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(l.Picture.At(x, 1), c.Bottom[size_t(x)]) << "bottom row, x " << x;
            EXPECT_EQ(l.Picture.At(x, 0), c.Top[size_t(x)]) << "top row, x " << x;
        }
    }
}

// Runs and deltas that never end their row: the column stops at the row's end. Had it gone on counting,
// 2^32 pixels of runs would carry it around the int range and back onto the row's first pixel.
TEST_F(PxBmp, RowsThatNeverEndDoNotWrapAround) {
    const TRGB c1{1, 1, 1}, c2{2, 2, 2};
    TBmpSpec s;
    s.Width = 1;
    s.Height = 1;
    s.Compression = 1;
    s.Palette = {TRGB{}, c1, c2};
    s.ColoursUsed = 3;
    s.Pixels = {1, 1, 0, 2, 255, 0};                 // the pixel, then a delta right
    const size_t runs = (size_t(1) << 32) / 255 + 1; // more than 2^32 pixels
    s.Pixels.reserve(s.Pixels.size() + 2 * runs + 2);
    for (size_t i = 0; i < runs; ++i)
        s.Pixels.insert(s.Pixels.end(), {255, 2});
    s.Pixels.insert(s.Pixels.end(), {0, 1});
    const TLoaded l = LoadBmp(BuildBmp(s));
    ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
    EXPECT_EQ(l.Picture.At(0, 0), c1);
}

// ---------------------------------------------------------------------------------------------------
// Files that cannot be read

TEST_F(PxBmp, UnreadableFilesSetAbortingWithAReason) {
    auto spec = [](auto Change) {
        TBmpSpec s;
        s.Pixels.resize(8);
        Change(s);
        return BuildBmp(s);
    };
    auto patched = [](std::vector<uint8_t> F, size_t At, uint32_t V) {
        std::memcpy(&F[At], &V, 4);
        return F;
    };
    const std::vector<uint8_t> good = spec([](TBmpSpec&) {});
    struct TCase {
        const char* Name;
        std::vector<uint8_t> File;
        const char* Why;
    };
    for (const TCase& c : {
             TCase{"empty", {}, "too short"},
             TCase{"not BM", patched(good, 0, 0x4D43), "not a BMP"},
             TCase{"bit count 2", spec([](TBmpSpec& s) { s.Bits = 2; }), "depth"},
             TCase{"bit count 7", spec([](TBmpSpec& s) { s.Bits = 7; }), "depth"},
             TCase{"JPEG inside", spec([](TBmpSpec& s) { s.Compression = 4; }), "compression"},
             TCase{"PNG inside", spec([](TBmpSpec& s) { s.Compression = 5; }), "compression"},
             TCase{"RLE8 on 24 bits", spec([](TBmpSpec& s) {
                       s.Bits = 24;
                       s.Compression = 1;
                   }),
                   "compression"},
             TCase{"RLE4 on 8 bits", spec([](TBmpSpec& s) { s.Compression = 2; }), "compression"},
             TCase{"bit fields on 8 bits", spec([](TBmpSpec& s) {
                       s.Compression = 3;
                       s.Masks = {1, 2, 4};
                   }),
                   "compression"},
             TCase{"empty masks", spec([](TBmpSpec& s) {
                       s.Bits = 16;
                       s.Compression = 3;
                       s.Masks = {0, 0, 0};
                   }),
                   "masks"},
             TCase{"header size 8", patched(good, 14, 8), "header"},
             TCase{"header larger than the file", patched(good, 14, 100000), "header"},
             TCase{"width 0", spec([](TBmpSpec& s) { s.Width = 0; }), "no pixels"},
             TCase{"height of -2^31", spec([](TBmpSpec& s) { s.Height = INT32_MIN; }), "too large"},
             TCase{"a million by a million", spec([](TBmpSpec& s) { s.Width = s.Height = 1000000; }),
                   "too large"},
             TCase{"16384 squared in 8 bytes", spec([](TBmpSpec& s) { s.Width = s.Height = 16384; }),
                   "shorter"},
             TCase{"RLE of 16384 squared in 8 bytes", spec([](TBmpSpec& s) {
                       s.Width = s.Height = 16384;
                       s.Compression = 1;
                   }),
                   "run-length"},
             TCase{"pixel offset past the end", patched(spec([](TBmpSpec& s) { s.Bits = 24; }), 10, 5000),
                   "past the end"},
             TCase{"colour table past the end", patched(spec([](TBmpSpec& s) { s.Pixels.clear(); }), 10, 0),
                   "colour table"},
         }) {
        SCOPED_TRACE(c.Name);
        TMemoryStream s;
        TPxBitmap b;
        TIOParamsVals p(nullptr);
        TProgressRun pr;
        Pxbmp::BMPReadStream(Fill(s, c.File), &b, 0, p, pr.Rec, false);
        EXPECT_TRUE(pr.Abort.load());
        EXPECT_NE(pr.Rec.ErrorText.find(c.Why), std::string::npos) << pr.Rec.ErrorText;
        EXPECT_EQ(b.GetWidth(), 0) << "nothing allocated";
    }
}

// A file cut in its pixels shows the rows it has; the others are black, and the load fails.
TEST_F(PxBmp, FileCutShortKeepsTheRowsItHas) {
    const TRaw source = Pattern(8, 6, 5);
    TIOParamsVals p(nullptr);
    std::vector<uint8_t> file = SaveBmp(source, p);
    file.resize(file.size() - 2 * 24 - 5); // the top two rows gone, and a little of the third
    const TLoaded l = LoadBmp(file);
    EXPECT_TRUE(l.Outcome.Aborted);
    EXPECT_NE(l.Outcome.Why.find("ends before the last row"), std::string::npos);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(l.Picture.At(x, y), y < 3 ? TRGB{} : source.At(x, y)) << x << "," << y;
}

// ---------------------------------------------------------------------------------------------------
// The writer

TEST_F(PxBmp, WrittenHeaderFields) {
    TIOParamsVals p(nullptr);
    p.DpiX = 300;
    p.DpiY = 72;
    const std::vector<uint8_t> f = SaveBmp(Gradient(5, 3), p);
    EXPECT_EQ(Get32At(f, 10), 54u) << "pixel offset";
    EXPECT_EQ(Get32At(f, 34), 48u) << "image size: 3 rows of 16 bytes";
    EXPECT_EQ(Get32At(f, 38), 11811u) << "300 dpi in pixels per metre";
    EXPECT_EQ(Get32At(f, 42), 2835u);
    EXPECT_EQ(Get32At(f, 46), 0u) << "colours used";
    EXPECT_EQ(Get32At(f, 50), 16777216u) << "colours important";
    EXPECT_EQ(f.size(), 54u + 48u);
    TIOParamsVals q(nullptr);
    LoadBmp(f, &q);
    EXPECT_EQ(q.DpiX, 300);
    EXPECT_EQ(q.DpiY, 72);
}

// RLE8: every row ends with 0, 0 and the data with 0, 1; an absolute run of 3 gets a padding byte, one
// of 6 none; the core header never compresses and has 3-byte palette entries.
TEST_F(PxBmp, RunLengthWriting) {
    const TRGB a{0, 0, 0}, b{255, 255, 255}, c{0, 0, 255}, d{0, 255, 0};
    TRaw pic{12, 2, {a, a, a, a, b, c, d, a, b, c, d, d, // row 0 (top)
                     a, b, c, b, b, b, b, b, b, b, b, b}};
    TIOParamsVals p(nullptr);
    p.BitsPerSample = 8;
    p.SamplesPerPixel = 1;
    p.BMP_Compression = ioBMP_RLE;
    const std::vector<uint8_t> f = SaveBmp(pic, p);
    ASSERT_EQ(Get32At(f, 30), 1u);
    const size_t off = Get32At(f, 10);
    std::vector<uint8_t> codes(f.begin() + long(off), f.end());
    auto index = [&](TRGB Colour) {
        return uint8_t(std::find(p.ColorMap.begin(), p.ColorMap.end(), Colour) - p.ColorMap.begin());
    };
    const uint8_t ia = index(a), ib = index(b), ic = index(c), id = index(d);
    // The top row: a run of 4, then b c d a b c (absolute) and d d (a run).
    const std::vector<uint8_t> top = {4, ia, 0, 6, ib, ic, id, ia, ib, ic, 2, id, 0, 0};
    // The bottom row first: a b c (absolute, padded) and nine b.
    std::vector<uint8_t> want = {0, 3, ia, ib, ic, 0, 9, ib, 0, 0};
    want.insert(want.end(), top.begin(), top.end());
    want.insert(want.end(), {0, 1});
    EXPECT_EQ(codes, want);
    EXPECT_TRUE(LoadBmp(f).Picture == pic);

    TIOParamsVals core(nullptr);
    core.BitsPerSample = 8;
    core.SamplesPerPixel = 1;
    core.BMP_Compression = ioBMP_RLE;
    core.BMP_Version = ioBMP_BMOS2V1;
    const std::vector<uint8_t> g = SaveBmp(pic, core);
    EXPECT_EQ(Get32At(g, 10), 14u + 12u + 256u * 3u);
    EXPECT_EQ(g.size(), 14u + 12u + 256u * 3u + 2u * 12u);
    EXPECT_TRUE(LoadBmp(g).Picture == pic);
}

// A colour picture asked for in 1 bit takes its two colours, the darker as 0; a 1-bit bitmap is written
// with the palette black, white.
TEST_F(PxBmp, OneBitWriting) {
    const TRGB dark{90, 0, 0}, light{200, 220, 240};
    TRaw pic{3, 1, {light, dark, light}};
    TIOParamsVals p(nullptr);
    p.BitsPerSample = 1;
    std::vector<uint8_t> f = SaveBmp(pic, p);
    ASSERT_EQ(p.ColorMap, (std::vector<TRGB>{dark, light}));
    EXPECT_EQ(f[62], 0xA0);
    TRaw bw{3, 1, {TRGB{255, 255, 255}, TRGB{}, TRGB{255, 255, 255}}};
    TPxBitmap bits;
    BilevelOf(bw, bits);
    f = SaveBmp(bits, p);
    EXPECT_EQ(p.ColorMap, (std::vector<TRGB>{TRGB{}, TRGB{255, 255, 255}}));
    EXPECT_EQ(f[62], 0xA0);
    EXPECT_TRUE(LoadBmp(f).Picture == bw);
}

// Through the component: by extension, by content, and a save that the stream cannot take.
TEST_F(PxBmp, ThroughTheImageComponent) {
    TPxImageIO io(nullptr);
    BitmapOf(Gradient(31, 9), *io.GetPxBitmap());
    io.SaveToFile(Dir.File("a.bmp"));
    ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();
    EXPECT_EQ(Pximageio::FindFileFormat(Dir.File("a.bmp"), true), ioBMP);
    TPxImageIO back(nullptr);
    back.LoadFromFile(Dir.File("a.bmp"));
    ASSERT_FALSE(back.GetAborting()) << back.GetErrorText();
    EXPECT_TRUE(RawOf(*back.GetPxBitmap()) == Gradient(31, 9));

    TFullStream s(300);
    io.SaveToStreamBMP(&s);
    EXPECT_TRUE(io.GetAborting());
    EXPECT_NE(io.GetErrorText().find("could not be written"), std::string::npos);
    const std::vector<uint8_t> f = StreamBytes(s);
    EXPECT_EQ(Get32At(f, 2), 0u) << "the file header keeps a zero size";
}

} // namespace
} // namespace pxbmp_test
