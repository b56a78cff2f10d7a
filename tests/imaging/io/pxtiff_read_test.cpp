// The TIFF page reader: files made by libtiff's tools and ImageMagick decode to the pixels ImageMagick
// decodes, page by page; hand-built pages check the parameters, the page walk, the alpha mask, the
// orientation and damaged or hostile files.
#include "pxtiff_fixtures.h"

#include "imaging/io/pxccitt.h"
#include "imaging/io/pxjpeg.h"

#include <filesystem>

namespace pxtiff_read_test {

using namespace Tiffread;

namespace {

class PxTiffRead : public ::testing::Test {};

// ---------------------------------------------------------------------------------------------------
// Against the tools

// The pages ImageMagick decodes from a TIFF file, as 8-bit pictures.
std::vector<TRaw> MagickPages(const TScratchFolder& Dir, const std::string& Tif) {
    const std::string pattern = Dir.File("magick_%03d.ppm");
    for (int32_t i = 0; std::filesystem::exists(
             Dir.File("magick_" + std::string(i < 10 ? "00" : "0") + std::to_string(i) + ".ppm"));
         ++i)
        std::filesystem::remove(
            Dir.File("magick_" + std::string(i < 10 ? "00" : "0") + std::to_string(i) + ".ppm"));
    const TRun run = RunCommand(MagickConvert() + " " + Tif + " -alpha off -depth 8 " + pattern);
    EXPECT_EQ(run.Code, 0) << run.Out;
    std::vector<TRaw> pages;
    for (int32_t i = 0;; ++i) {
        const std::string name =
            Dir.File("magick_" + std::string(i < 10 ? "00" : "0") + std::to_string(i) + ".ppm");
        if (!std::filesystem::exists(name)) break;
        pages.push_back(FromPnm(ReadAll(name)));
    }
    return pages;
}

// Every page of the file read by us against ImageMagick's decode: equal (up to Tolerance per
// channel), or, with MinPsnr, at least that close.
void ExpectPagesAsMagick(const TScratchFolder& Dir, const std::string& Tif, int32_t Tolerance, double MinPsnr,
                         const std::string& What) {
    const std::vector<uint8_t> file = ReadAll(Tif);
    const std::vector<TRaw> expected = MagickPages(Dir, Tif);
    ASSERT_FALSE(expected.empty()) << What;
    for (int32_t page = 0; page < int32_t(expected.size()); ++page) {
        TTiffRead r;
        ReadTiff(r, file, page);
        ASSERT_FALSE(r.Outcome.Aborted) << What << " page " << page << ": " << r.Outcome.Why;
        EXPECT_EQ(r.Count, int32_t(expected.size())) << What;
        const TRaw ours = r.Picture();
        ASSERT_EQ(ours.Width, expected[size_t(page)].Width) << What << " page " << page;
        ASSERT_EQ(ours.Height, expected[size_t(page)].Height) << What << " page " << page;
        if (MinPsnr > 0)
            EXPECT_GE(Psnr(ours, expected[size_t(page)]), MinPsnr) << What << " page " << page;
        else
            EXPECT_LE(MaxDifference(ours, expected[size_t(page)]), Tolerance)
                << What << " page " << page << ": " << FirstDifference(ours, expected[size_t(page)]);
    }
}

// The source files the cases start from, made by ImageMagick from pictures built here.
void MakeSources(const TScratchFolder& Dir) {
    const std::string im = MagickConvert();
    WriteAll(Dir.File("photo.ppm"), Ppm(Gradient(150, 90)));
    WriteAll(Dir.File("few.ppm"), Ppm(Pattern(133, 71, 12)));
    const std::vector<std::string> commands = {
        im + " photo.ppm -depth 8 -compress none rgb.tif",
        im + " photo.ppm -depth 16 -compress none rgb16.tif",
        im + " photo.ppm -depth 8 -colorspace gray -compress none grey.tif",
        im + " photo.ppm -depth 16 -colorspace gray -compress none grey16.tif",
        im + " photo.ppm -colorspace gray -depth 4 -compress none grey4.tif",
        im + " photo.ppm -colorspace gray -depth 2 -compress none grey2.tif",
        im + " few.ppm -type palette -compress none pal4.tif",
        im + " photo.ppm -colors 200 -type palette -compress none pal8.tif",
        im + " photo.ppm \\( few.ppm -resize 150x90! -colorspace gray \\) -alpha off -compose CopyOpacity "
             "-composite"
             " -depth 8 -compress none rgba.tif",
        // The same with the colours stored multiplied by their alpha (associated alpha).
        im + " rgba.tif -define tiff:alpha=associated -depth 8 -compress none rgbassoc.tif",
        im + " rgba.tif -define tiff:alpha=associated -depth 16 -compress none rgbassoc16.tif",
        im +
            " -size 1728x41 xc:white -fill black -draw \"rectangle 3,3 40,15\" -draw \"circle 700,20 720,36\""
            " -draw \"line 0,40 1727,0\" -draw \"rectangle 900,5 1700,9\" bw.pbm",
        im + " bw.pbm -crop 301x41+0+0 +repage bwsmall.pbm",
        im + " bwsmall.pbm -compress none bw.tif",
        im + " bw.pbm fax:bw.g3",
    };
    for (const std::string& c : commands) {
        const TRun run = RunCommand("cd " + Dir.File("") + " && " + c);
        ASSERT_EQ(run.Code, 0) << c << ": " << run.Out;
    }
}

// The tests that start from the tools' files share one folder of sources, made once.
class PxTiffReadTools : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (TiffTool("tiffcp").empty() || TiffTool("fax2tiff").empty() || MagickConvert().empty()) return;
        Sources = new TScratchFolder;
        MakeSources(*Sources);
    }
    static void TearDownTestSuite() {
        delete Sources;
        Sources = nullptr;
    }
    void SetUp() override {
        SKIP_WITHOUT(TiffTool("tiffcp"), "libtiff-tools");
        SKIP_WITHOUT(TiffTool("fax2tiff"), "libtiff-tools");
        SKIP_WITHOUT(MagickConvert(), "imagemagick");
        ASSERT_NE(Sources, nullptr);
    }
    static TScratchFolder* Sources;
};
TScratchFolder* PxTiffReadTools::Sources = nullptr;

TEST_F(PxTiffReadTools, FilesDecodeAsImageMagickDecodesThem) {
    const TScratchFolder& Dir = *Sources;
    struct TCase {
        const char* Command; // run in the folder, writes out.tif
        int32_t Tolerance;   // 16-bit samples: ImageMagick rounds where we take the high byte
        double MinPsnr;      // JPEG: lossy
    };
    const TCase cases[] = {
        {"tiffcp -c none rgb.tif out.tif", 0, 0},
        {"tiffcp -c packbits rgb.tif out.tif", 0, 0},
        {"tiffcp -B -c none rgb.tif out.tif", 0, 0},
        {"tiffcp -L -c packbits rgb.tif out.tif", 0, 0},
        {"tiffcp -r 7 rgb.tif out.tif", 0, 0},
        {"tiffcp -t -w 64 -l 64 rgb.tif out.tif", 0, 0},
        {"tiffcp -p separate -r 9 rgb.tif out.tif", 0, 0},
        {"tiffcp -c jpeg:95 -r 16 rgb.tif out.tif", 0, 40},
        {"tiffcp -c jpeg:95:r -r 16 rgb.tif out.tif", 0, 40},
        {"tiffcp -c jpeg:95 -t -w 64 -l 64 rgb.tif out.tif", 0, 40},
        {"tiffcp -B -c none rgb16.tif out.tif", 1, 0},
        {"tiffcp -L -c packbits rgb16.tif out.tif", 1, 0},
        {"tiffcp -c none grey.tif out.tif", 0, 0},
        {"tiffcp -B -c packbits -r 5 grey.tif out.tif", 0, 0},
        {"tiffcp -c jpeg:95 -r 16 grey.tif out.tif", 0, 40},
        {"tiffcp -B grey16.tif out.tif", 1, 0},
        {"tiffcp -L grey16.tif out.tif", 1, 0},
        {"tiffcp -c none grey4.tif out.tif", 0, 0},
        {"tiffcp -B -c packbits grey2.tif out.tif", 0, 0},
        {"tiffcp -c none pal4.tif out.tif", 1, 0},
        {"tiffcp -B -c packbits -r 3 pal4.tif out.tif", 1, 0},
        // Colour maps: ImageMagick rounds 16-bit entries where we take the high byte.
        {"tiffcp -t -w 64 -l 32 pal8.tif out.tif", 1, 0},
        {"tiffcp -c none rgba.tif out.tif", 0, 0},
        // Associated alpha: the colours are shown divided by their alpha again (ImageMagick rounds
        // the quotient or cuts it off depending on how it reads the strips).
        {"tiffcp -c none rgbassoc.tif out.tif", 1, 0},
        {"tiffcp -B -c packbits rgbassoc.tif out.tif", 1, 0},
        {"tiffcp -c none rgbassoc16.tif out.tif", 1, 0},
        // Black is zero (ImageMagick's bilevel files) under every compression.
        {"tiffcp -c none bw.tif out.tif", 0, 0},
        {"tiffcp -B -c packbits bw.tif out.tif", 0, 0},
        {"tiffcp -c g3:1d bw.tif out.tif", 0, 0},
        {"tiffcp -c g3:2d -r 5 bw.tif out.tif", 0, 0},
        {"tiffcp -c g3:1d:fill bw.tif out.tif", 0, 0},
        {"tiffcp -B -c g4 bw.tif out.tif", 0, 0},
        {"tiffcp -c g4 -r 4 bw.tif out.tif", 0, 0},
        {"tiffcp -c g4 -t -w 64 -l 16 bw.tif out.tif", 0, 0},
        {"tiffcp -t -w 64 -l 16 bw.tif out.tif", 0, 0},
        // White is zero (fax2tiff's files): 2-D by default, least significant bit first.
        {"fax2tiff -M -o out.tif bw.g3", 0, 0},
        {"fax2tiff -M -5 -m -o out.tif bw.g3", 0, 0},
        {"fax2tiff -M -5 -p -r 8 -o out.tif bw.g3", 0, 0},
        {"fax2tiff -M -8 -o out.tif bw.g3", 0, 0},
        {"fax2tiff -M -8 -m -r 10 -o out.tif bw.g3", 0, 0},
        // Several pages of different kinds in one file.
        {"tiffcp rgb.tif bw.tif pal4.tif grey16.tif out.tif", 1, 0},
        {"tiffcp -B -c packbits grey.tif rgba.tif bw.tif out.tif", 0, 0},
    };
    for (const TCase& c : cases) {
        const TRun run = RunCommand("cd " + Dir.File("") + " && rm -f out.tif && " + c.Command);
        ASSERT_EQ(run.Code, 0) << c.Command << ": " << run.Out;
        ExpectPagesAsMagick(Dir, Dir.File("out.tif"), c.Tolerance, c.MinPsnr, c.Command);
    }
}

// The alpha sample of an RGBA page goes into the mask as ImageMagick reads it; NoMask makes none.
TEST_F(PxTiffReadTools, AlphaSamplesFillTheMask) {
    const TScratchFolder& Dir = *Sources;
    const TRun run = RunCommand(MagickConvert() + " " + Dir.File("rgba.tif") + " -alpha extract -depth 8 " +
                                Dir.File("alpha.ppm"));
    ASSERT_EQ(run.Code, 0) << run.Out;
    const TRaw alpha = FromPnm(ReadAll(Dir.File("alpha.ppm")));
    TTiffRead r;
    ReadTiff(r, ReadAll(Dir.File("rgba.tif")));
    ASSERT_FALSE(r.Outcome.Aborted) << r.Outcome.Why;
    ASSERT_TRUE(r.Mask);
    ASSERT_EQ(r.Mask->GetWidth(), alpha.Width);
    EXPECT_FALSE(r.Mask->Full);
    for (int32_t y = 0; y < alpha.Height; ++y)
        for (int32_t x = 0; x < alpha.Width; ++x)
            ASSERT_EQ(r.Mask->GetPixel(x, y), alpha.At(x, y).g) << x << "," << y;
    TTiffRead none;
    ReadTiff(none, ReadAll(Dir.File("rgba.tif")), 0, false, true);
    EXPECT_FALSE(none.Mask);
    EXPECT_EQ(none.Picture(), r.Picture());
}

// ---------------------------------------------------------------------------------------------------
// Hand-built pages

// The tags of an uncompressed page of W x H pixels at Offset.
std::vector<TTiffTag> PageTags(uint32_t W, uint32_t H, uint32_t Samples, uint32_t Bits, uint32_t Photometric,
                               uint32_t Offset, uint32_t Bytes) {
    return {Long(256, {W}),
            Long(257, {H}),
            Short(258, std::vector<uint32_t>(Samples, Bits)),
            Short(259, {1}),
            Short(262, {Photometric}),
            Long(273, {Offset}),
            Short(277, {Samples}),
            Long(278, {H}),
            Long(279, {Bytes})};
}

// A W x H RGB page whose pixel (x, y) has red x * 40 + 1, green y * 40 + 1, blue 7.
std::vector<uint8_t> RgbPixels(uint32_t W, uint32_t H) {
    std::vector<uint8_t> b;
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x)
            b.insert(b.end(), {uint8_t(x * 40 + 1), uint8_t(y * 40 + 1), 7});
    return b;
}
TRGB RgbAt(int32_t X, int32_t Y) {
    return TRGB{7, uint8_t(Y * 40 + 1), uint8_t(X * 40 + 1)};
}

std::vector<uint8_t> RgbFile(uint32_t W, uint32_t H, std::vector<TTiffTag> Extra = {}, bool Intel = true) {
    TTiffFile f(Intel);
    const std::vector<uint8_t> px = RgbPixels(W, H);
    std::vector<TTiffTag> tags = PageTags(W, H, 3, 8, 2, f.Data(px), uint32_t(px.size()));
    tags.insert(tags.end(), Extra.begin(), Extra.end());
    f.Page(tags);
    return f.Bytes();
}

TEST_F(PxTiffRead, ParametersComeFromThePageTags) {
    const int32_t sx = Pximageio::gSystemDPIX, sy = Pximageio::gSystemDPIY;
    struct TCase {
        std::vector<TTiffTag> Tags;
        int32_t DpiX, DpiY;
    };
    const TCase cases[] = {
        // Per centimetre: 100 / 1 is 254 dpi; a missing resolution is the system's.
        {{Rational(282, {100, 1}), Short(296, {3})}, 254, sy},
        {{Rational(282, {300, 1}), Rational(283, {150, 2})}, 300, 75},
        {{Rational(282, {0, 0})}, sx, sy},
    };
    for (bool intel : {true, false})
        for (const TCase& c : cases) {
            std::vector<TTiffTag> tags = c.Tags;
            tags.push_back(Short(297, {3, 7}));
            tags.push_back(Ascii(269, "doc"));
            tags.push_back(Ascii(285, "Page one"));
            tags.push_back(Ascii(271, "Kelvor"));
            TTiffRead r;
            ReadTiff(r, RgbFile(5, 3, tags, intel));
            ASSERT_FALSE(r.Outcome.Aborted) << r.Outcome.Why;
            EXPECT_EQ(r.Params.DpiX, c.DpiX);
            EXPECT_EQ(r.Params.DpiY, c.DpiY);
            EXPECT_EQ(r.Params.Width, 5);
            EXPECT_EQ(r.Params.Height, 3);
            EXPECT_EQ(r.Params.SamplesPerPixel, 3);
            EXPECT_EQ(r.Params.BitsPerSample, 8);
            EXPECT_EQ(r.Params.TIFF_Compression, ioTIFF_UNCOMPRESSED);
            EXPECT_EQ(r.Params.TIFF_PhotometInterpret, ioTIFF_RGB);
            EXPECT_EQ(r.Params.TIFF_PageNumber, 3);
            EXPECT_EQ(r.Params.TIFF_PageCount, 7);
            EXPECT_EQ(r.Params.TIFF_DocumentName, "doc");
            EXPECT_EQ(r.Params.TIFF_PageName, "Page one");
            EXPECT_EQ(r.Params.EXIF_Make, "Kelvor");
            EXPECT_EQ(r.Params.TIFF_ImageCount, 1);
            EXPECT_EQ(r.Picture().At(4, 2), RgbAt(4, 2));
        }
}

TEST_F(PxTiffRead, PagesAreFoundAndCounted) {
    TTiffFile f;
    for (uint32_t page = 0; page < 3; ++page) {
        const std::vector<uint8_t> px = RgbPixels(2 + page, 2);
        f.Page(PageTags(2 + page, 2, 3, 8, 2, f.Data(px), uint32_t(px.size())));
    }
    for (int32_t index = 0; index < 3; ++index) {
        TTiffRead r;
        ReadTiff(r, f.Bytes(), index);
        EXPECT_FALSE(r.Outcome.Aborted) << r.Outcome.Why;
        EXPECT_EQ(r.Count, 3);
        EXPECT_EQ(r.Bitmap.GetWidth(), 2 + index);
    }
    // A page past the last: nothing read, no failure, the count all the same.
    TTiffRead past;
    past.Bitmap.Allocate(4, 4, px1g);
    ReadTiff(past, f.Bytes(), 5);
    EXPECT_FALSE(past.Outcome.Aborted);
    EXPECT_EQ(past.Count, 3);
    EXPECT_EQ(past.Bitmap.GetWidth(), 4);
    EXPECT_EQ(past.Bitmap.GetPixelFormat(), px1g);
    // Without parameters only the pages are counted.
    TMemoryStream s;
    TProgressRun pr;
    std::unique_ptr<TPxMask> mask;
    int32_t count = 0;
    Pxtiff::TIFFReadStream(nullptr, Fill(s, f.Bytes()), count, nullptr, pr.Rec, false, mask, true, false);
    EXPECT_EQ(count, 3);
    EXPECT_FALSE(pr.Abort.load());
    EXPECT_FALSE(mask);
    s.SetPosition(0);
    EXPECT_EQ(Pxtiff::TIFFCountPages(&s), 3);
    EXPECT_EQ(s.GetPosition(), 0);
}

// A file that starts inside a stream: with FromPosition its offsets count from there.
TEST_F(PxTiffRead, FromPositionCountsOffsetsFromTheHeader) {
    std::vector<uint8_t> bytes(13, 0xAA);
    const std::vector<uint8_t> file = RgbFile(3, 2);
    bytes.insert(bytes.end(), file.begin(), file.end());
    TMemoryStream s;
    Fill(s, bytes);
    s.SetPosition(13);
    TPxBitmap b;
    TIOParamsVals p(nullptr);
    TProgressRun pr;
    std::unique_ptr<TPxMask> mask;
    int32_t count = 0;
    Pxtiff::TIFFReadStream(&b, &s, count, &p, pr.Rec, false, mask, true, false);
    ASSERT_FALSE(pr.Abort.load()) << pr.Rec.ErrorText;
    EXPECT_EQ(RawOf(b).At(2, 1), RgbAt(2, 1));
}

TEST_F(PxTiffRead, PreviewFillsTheParametersOnly) {
    TTiffRead r;
    ReadTiff(r, RgbFile(6, 4, {Ascii(270, "described")}), 0, true);
    EXPECT_FALSE(r.Outcome.Aborted);
    EXPECT_EQ(r.Params.Width, 6);
    EXPECT_EQ(r.Params.TIFF_ImageDescription, "described");
    EXPECT_EQ(r.Bitmap.GetWidth(), 0);
}

// An old-style JPEG page (an Exif thumbnail) is its interchange stream, at the stream's size, also
// when the page states no size of its own.
TEST_F(PxTiffRead, OldStyleJpegPagesTakeTheirStreamsSize) {
    TPxBitmap b;
    BitmapOf(Gradient(24, 10), b);
    TIOParamsVals p(nullptr);
    p.JPEG_Quality = 95;
    TProgressRun pr;
    TMemoryStream s;
    Pxjpeg::WriteJPegStream(&s, &b, p, pr.Rec);
    const std::vector<uint8_t> jpeg = StreamBytes(s);
    // What the JPEG decoder makes of the stream itself.
    TPxBitmap direct;
    TIOParamsVals dp(nullptr);
    TProgressRun dr;
    s.SetPosition(0);
    Pxjpeg::ReadJPegStream(&s, nullptr, &direct, dp, dr.Rec, false, false);
    for (bool sized : {true, false}) {
        TTiffFile f;
        const uint32_t at = f.Data(jpeg);
        std::vector<TTiffTag> tags = {Short(259, {6}), Long(513, {at}), Long(514, {uint32_t(jpeg.size())})};
        if (sized) tags.insert(tags.begin(), {Long(256, {24}), Long(257, {10})});
        f.Page(tags);
        TTiffRead r;
        ReadTiff(r, f.Bytes());
        ASSERT_FALSE(r.Outcome.Aborted) << r.Outcome.Why;
        EXPECT_EQ(r.Bitmap.GetWidth(), 24);
        EXPECT_EQ(r.Bitmap.GetHeight(), 10);
        EXPECT_EQ(r.Picture(), RawOf(direct));
    }
}

// No LZW decoder is installed: the parameters are filled, the page fails and no bitmap is made.
TEST_F(PxTiffRead, LzwPagesFailAfterTheirParameters) {
    TTiffFile f;
    std::vector<TTiffTag> tags = PageTags(9, 4, 3, 8, 2, f.Data({0x80, 0, 0, 0}), 4);
    tags[3] = Short(259, {5});
    f.Page(tags);
    TTiffRead r;
    ReadTiff(r, f.Bytes());
    EXPECT_TRUE(r.Outcome.Aborted);
    EXPECT_NE(r.Outcome.Why.find("LZW"), std::string::npos) << r.Outcome.Why;
    EXPECT_EQ(r.Params.Width, 9);
    EXPECT_EQ(r.Params.TIFF_Compression, ioTIFF_LZW);
    EXPECT_EQ(r.Bitmap.GetWidth(), 0);
}

// With TIFF_EnableAdjustOrientation the page shows as its orientation tag says (TIFF's meaning of
// each value), and the alpha mask turns with it.
TEST_F(PxTiffRead, OrientationTurnsThePage) {
    constexpr int32_t W = 3, H = 2;
    // Where the stored pixel (x, y) is shown.
    auto shown = [](int32_t O, int32_t X, int32_t Y) -> TPoint {
        switch (O) {
        case 2:
            return {W - 1 - X, Y};
        case 3:
            return {W - 1 - X, H - 1 - Y};
        case 4:
            return {X, H - 1 - Y};
        case 5:
            return {Y, X};
        case 6:
            return {H - 1 - Y, X};
        case 7:
            return {H - 1 - Y, W - 1 - X};
        case 8:
            return {Y, W - 1 - X};
        default:
            return {X, Y};
        }
    };
    for (uint32_t o = 1; o <= 8; ++o) {
        TTiffFile f;
        std::vector<uint8_t> px;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                px.insert(px.end(), {uint8_t(x * 40 + 1), uint8_t(y * 40 + 1), 7, uint8_t(10 * (y * W + x))});
        std::vector<TTiffTag> tags = PageTags(W, H, 4, 8, 2, f.Data(px), uint32_t(px.size()));
        tags.push_back(Short(274, {o}));
        tags.push_back(Short(338, {2}));
        f.Page(tags);
        TTiffRead r;
        r.Params.TIFF_EnableAdjustOrientation = true;
        ReadTiff(r, f.Bytes());
        ASSERT_FALSE(r.Outcome.Aborted) << r.Outcome.Why;
        const TRaw pic = r.Picture();
        ASSERT_EQ(pic.Width, o >= 5 ? H : W) << "orientation " << o;
        ASSERT_EQ(r.Mask->GetWidth(), pic.Width);
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                const TPoint p = shown(int32_t(o), x, y);
                EXPECT_EQ(pic.At(p.X, p.Y), RgbAt(x, y)) << "orientation " << o << " pixel " << x << "," << y;
                EXPECT_EQ(r.Mask->GetPixel(p.X, p.Y), 10 * (y * W + x)) << "orientation " << o;
            }
    }
    // A larger page turns as a whole.
    TTiffRead big;
    big.Params.TIFF_EnableAdjustOrientation = true;
    ReadTiff(big, RgbFile(100, 50, {Short(274, {6})}));
    EXPECT_EQ(big.Bitmap.GetWidth(), 50);
    EXPECT_EQ(big.Bitmap.GetHeight(), 100);
}

// A Group 4 page whose photometric interpretation says black is zero shows inverted, as under
// Group 3; Modified Huffman likewise.
TEST_F(PxTiffRead, BlackIsZeroHoldsUnderEveryCcittCompression) {
    constexpr int32_t W = 21;
    std::vector<uint8_t> row(Pxccitt::RowBytes(W), 0); // encoder rows: 1 = black
    row[0] = 0xF0;                                     // four black pixels, then white
    for (uint32_t compression : {2u, 3u, 4u})
        for (uint32_t photometric : {0u, 1u}) {
            TMemoryStream coded;
            bool abort = false;
            uint8_t carry = 0;
            int32_t bits = 0;
            std::vector<uint8_t> ref;
            if (compression == 2)
                Pxccitt::CCITTHuffmanPutLine(row.data(), W, &coded, abort);
            else if (compression == 3) {
                Pxccitt::CCITTHuffmanPutLineG3(row.data(), W, &coded, carry, bits, abort);
                Pxccitt::CCITTHuffmanPutLineG3(nullptr, W, &coded, carry, bits, abort);
            } else {
                Pxccitt::CCITTHuffmanPutLineG4(row.data(), W, &coded, carry, bits, ref, abort);
                Pxccitt::CCITTHuffmanPutLineG4(nullptr, W, &coded, carry, bits, ref, abort);
            }
            TTiffFile f;
            const std::vector<uint8_t> data = StreamBytes(coded);
            std::vector<TTiffTag> tags =
                PageTags(W, 1, 1, 1, photometric, f.Data(data), uint32_t(data.size()));
            tags[3] = Short(259, {compression});
            f.Page(tags);
            TTiffRead r;
            ReadTiff(r, f.Bytes());
            ASSERT_FALSE(r.Outcome.Aborted) << r.Outcome.Why;
            ASSERT_EQ(r.Bitmap.GetPixelFormat(), px1g);
            const TRaw pic = r.Picture();
            // Coded black is black with white-is-zero, white with black-is-zero.
            const uint8_t coded0 = photometric == 0 ? 0 : 255;
            EXPECT_EQ(pic.At(0, 0).r, coded0)
                << "compression " << compression << " photometric " << photometric;
            EXPECT_EQ(pic.At(3, 0).r, coded0);
            EXPECT_EQ(pic.At(4, 0).r, 255 - coded0);
            EXPECT_EQ(pic.At(W - 1, 0).r, 255 - coded0);
        }
}

// Colours stored multiplied by their alpha (ExtraSamples 1) are divided by it again and rounded, as
// ImageMagick shows them: a colour above its alpha, or any colour of a transparent pixel, is full. The
// mask holds the alpha as stored; unassociated alpha (ExtraSamples 2) leaves the colours as they are.
TEST_F(PxTiffRead, AssociatedAlphaIsTakenOutOfTheColours) {
    struct TPixel {
        uint8_t R, G, B, A;
    };
    const std::vector<TPixel> stored{{64, 32, 16, 128}, {200, 100, 50, 255},  {0, 0, 0, 0},
                                     {10, 20, 30, 40},  {100, 100, 100, 101}, {3, 2, 1, 7},
                                     {5, 0, 9, 0},      {90, 60, 30, 60}};
    const std::vector<TPixel> shown{{128, 64, 32, 128}, {200, 100, 50, 255},  {0, 0, 0, 0},
                                    {64, 128, 191, 40}, {252, 252, 252, 101}, {109, 73, 36, 7},
                                    {255, 0, 255, 0},   {255, 255, 128, 60}};
    for (const uint32_t extra : {1u, 2u})
        for (const bool intel : {true, false}) {
            SCOPED_TRACE("ExtraSamples " + std::to_string(extra) + (intel ? " II" : " MM"));
            TTiffFile f(intel);
            std::vector<uint8_t> px;
            for (const TPixel& p : stored)
                px.insert(px.end(), {p.R, p.G, p.B, p.A});
            std::vector<TTiffTag> tags =
                PageTags(uint32_t(stored.size()), 1, 4, 8, 2, f.Data(px), uint32_t(px.size()));
            tags.push_back(Short(338, {extra}));
            f.Page(tags);
            TTiffRead r;
            ReadTiff(r, f.Bytes());
            ASSERT_FALSE(r.Outcome.Aborted) << r.Outcome.Why;
            ASSERT_TRUE(r.Mask);
            const TRaw pic = r.Picture();
            for (size_t i = 0; i < stored.size(); ++i) {
                const TPixel& e = extra == 1 ? shown[i] : stored[i];
                const TRGB c = pic.At(int32_t(i), 0);
                EXPECT_EQ(std::vector<int>({c.r, c.g, c.b}), std::vector<int>({e.R, e.G, e.B}))
                    << "pixel " << i;
                EXPECT_EQ(r.Mask->GetPixel(int32_t(i), 0), stored[i].A) << "pixel " << i;
            }
        }
}

// Through the I/O component: a file load returns the page count and takes the alpha channel, a
// stream with a stream header is read after it, the page count routines count pages, and the
// parameter-only read names the format.
TEST_F(PxTiffRead, TheComponentLoadsPagesAndCountsThem) {
    TScratchFolder dir;
    TTiffFile f;
    std::vector<uint8_t> px;
    for (uint32_t i = 0; i < 3 * 2; ++i)
        px.insert(px.end(), {uint8_t(i * 30), 20, 40, uint8_t(i == 4 ? 77 : 255)});
    std::vector<TTiffTag> tags = PageTags(3, 2, 4, 8, 2, f.Data(px), uint32_t(px.size()));
    tags.push_back(Short(338, {2}));
    f.Page(tags);
    const std::vector<uint8_t> second = RgbPixels(5, 4);
    f.Page(PageTags(5, 4, 3, 8, 2, f.Data(second), uint32_t(second.size())));
    WriteAll(dir.File("two.tif"), f.Bytes());

    TPxImageIO io(nullptr);
    EXPECT_EQ(io.LoadFromFileTIFF(dir.File("two.tif")), 2) << io.GetErrorText();
    EXPECT_FALSE(io.GetAborting()) << io.GetErrorText();
    ASSERT_EQ(io.GetPxBitmap()->GetWidth(), 3);
    ASSERT_TRUE(io.GetPxBitmap()->GetHasAlphaChannel());
    EXPECT_EQ(io.GetPxBitmap()->GetAlphaChannel()->GetPixels_ie8(1, 1), 77);
    EXPECT_EQ(io.GetPxBitmap()->GetAlphaChannel()->GetPixels_ie8(0, 1), 255);
    io.GetParams()->TIFF_ImageIndex = 1;
    io.LoadFromFile(dir.File("two.tif"));
    EXPECT_FALSE(io.GetAborting()) << io.GetErrorText();
    EXPECT_EQ(RawOf(*io.GetPxBitmap()).At(4, 3), RgbAt(4, 3));
    EXPECT_EQ(io.GetParams()->FileType, ioTIFF);

    EXPECT_EQ(Pximageio::EnumTIFFIm(dir.File("two.tif")), 2);
    // A stream header, then a TIFF whose offsets count from the stream's start, then something else.
    TTiffFile framedFile(true, 12);
    framedFile.Page(PageTags(5, 4, 3, 8, 2, framedFile.Data(second), uint32_t(second.size())));
    std::vector<uint8_t>& bytes = framedFile.Bytes();
    const int32_t length = int32_t(bytes.size()) - 12;
    std::memcpy(bytes.data(), "TIFF", 5);
    std::memcpy(bytes.data() + 8, &length, 4);
    TMemoryStream framed;
    framed.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    framed.WriteBuffer("tail", 4);
    framed.SetPosition(0);
    TPxImageIO streamed(nullptr);
    streamed.SetStreamHeaders(true);
    EXPECT_EQ(streamed.LoadFromStreamTIFF(&framed), 1);
    EXPECT_FALSE(streamed.GetAborting()) << streamed.GetErrorText();
    EXPECT_EQ(streamed.GetPxBitmap()->GetWidth(), 5);
    EXPECT_EQ(framed.GetPosition(), 12 + length);

    TPxImageIO params(nullptr);
    params.ParamsFromFile(dir.File("two.tif"));
    EXPECT_EQ(params.GetParams()->FileType, ioTIFF);
    EXPECT_EQ(params.GetParams()->Width, 3);
    EXPECT_EQ(params.GetParams()->TIFF_ImageCount, 2);
}

// Samples of fewer than 8 bits span the whole range: a 4-bit grey 15 and a 2-bit grey 3 are white, as
// are 31 in the 5-bit channels of 16-bit RGB; each value is widened by repeating its bits.
TEST_F(PxTiffRead, LowDepthSamplesSpanTheWholeRange) {
    struct TCase {
        const char* Name;
        uint32_t Bits, Photometric;
        std::vector<uint8_t> Row; // four pixels
        std::vector<TRGB> Expected;
    };
    auto grey = [](uint8_t V) { return TRGB{V, V, V}; };
    const uint16_t rgb[4] = {0x7FFF, 0, uint16_t(16 << 10 | 1 << 5 | 30), 0x0421};
    std::vector<uint8_t> rgbRow;
    for (uint16_t v : rgb)
        Put16(rgbRow, v);
    for (const TCase& c : {
             TCase{
                 "4-bit grey, black is zero", 4, 1, {0x01, 0x8F}, {grey(0), grey(17), grey(136), grey(255)}},
             TCase{
                 "4-bit grey, white is zero", 4, 0, {0x01, 0x8F}, {grey(255), grey(238), grey(119), grey(0)}},
             TCase{"2-bit grey, black is zero", 2, 1, {0x1B}, {grey(0), grey(85), grey(170), grey(255)}},
             TCase{"2-bit grey, white is zero", 2, 0, {0x1B}, {grey(255), grey(170), grey(85), grey(0)}},
             TCase{"16-bit 5-5-5 RGB", 16, 2, rgbRow, {grey(255), grey(0), TRGB{247, 8, 132}, grey(8)}},
         }) {
        SCOPED_TRACE(c.Name);
        TTiffFile f;
        const uint32_t at = f.Data(c.Row);
        f.Page(PageTags(4, 1, 1, c.Bits, c.Photometric, at, uint32_t(c.Row.size())));
        TTiffRead r;
        ReadTiff(r, f.Bytes());
        ASSERT_FALSE(r.Outcome.Aborted) << r.Outcome.Why;
        EXPECT_EQ(r.Picture().Pixels, c.Expected);
    }
}

// A row stored as differences from the pixel to its left (the horizontal predictor): each sample of 8
// or 16 bits is the stored one plus the one before it, in the file's byte order.
std::vector<uint8_t> Differenced(const std::vector<uint8_t>& Rows, uint32_t W, uint32_t Samples,
                                 uint32_t Bytes, bool Intel) {
    std::vector<uint8_t> out = Rows;
    const size_t row = size_t(W) * Samples * Bytes, step = size_t(Samples) * Bytes;
    auto get = [&](const std::vector<uint8_t>& B, size_t At) {
        return Bytes == 1 ? uint32_t(B[At])
               : Intel    ? uint32_t(B[At]) | uint32_t(B[At + 1]) << 8
                          : uint32_t(B[At]) << 8 | uint32_t(B[At + 1]);
    };
    for (size_t r = 0; r < Rows.size() / row; ++r)
        for (size_t i = step; i < row; i += Bytes) {
            const size_t at = r * row + i;
            const uint32_t d = get(Rows, at) - get(Rows, at - step);
            if (Bytes == 1) {
                out[at] = uint8_t(d);
            } else {
                out[at + (Intel ? 0 : 1)] = uint8_t(d);
                out[at + (Intel ? 1 : 0)] = uint8_t(d >> 8);
            }
        }
    return out;
}

// Rows as PackBits literal packets, one packet a row (rows of at most 128 bytes).
std::vector<uint8_t> PackBitsLiterals(const std::vector<uint8_t>& Rows, size_t Row) {
    std::vector<uint8_t> out;
    for (size_t at = 0; at < Rows.size(); at += Row) {
        out.push_back(uint8_t(Row - 1));
        out.insert(out.end(), Rows.begin() + long(at), Rows.begin() + long(at + Row));
    }
    return out;
}

TEST_F(PxTiffRead, HorizontalPredictorIsUndone) {
    constexpr uint32_t W = 5, H = 3;
    // 16-bit grey: the high byte of x * 9000 + y * 3000 + 123 shows.
    auto grey16 = [&](bool Intel) {
        std::vector<uint8_t> b;
        for (uint32_t y = 0; y < H; ++y)
            for (uint32_t x = 0; x < W; ++x) {
                const uint32_t v = x * 9000 + y * 3000 + 123;
                b.push_back(uint8_t(Intel ? v : v >> 8));
                b.push_back(uint8_t(Intel ? v >> 8 : v));
            }
        return b;
    };
    std::vector<uint8_t> grey8;
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x)
            grey8.push_back(uint8_t(250 - x * 60 + y * 3));
    struct TCase {
        const char* Name;
        bool Intel;
        uint32_t Samples, Bits, Photometric, Compression;
        std::vector<uint8_t> Plain;
    };
    for (const TCase& c : {
             TCase{"8-bit RGB", true, 3, 8, 2, 1, RgbPixels(W, H)},
             TCase{"8-bit RGB, PackBits", false, 3, 8, 2, 32773, RgbPixels(W, H)},
             TCase{"8-bit grey, PackBits", true, 1, 8, 1, 32773, grey8},
             TCase{"16-bit grey, II", true, 1, 16, 1, 1, grey16(true)},
             TCase{"16-bit grey, MM", false, 1, 16, 1, 32773, grey16(false)},
         }) {
        SCOPED_TRACE(c.Name);
        // The same page stored plainly is what the predicted one must show.
        TTiffFile plain(c.Intel);
        plain.Page(
            PageTags(W, H, c.Samples, c.Bits, c.Photometric, plain.Data(c.Plain), uint32_t(c.Plain.size())));
        TTiffRead want;
        ReadTiff(want, plain.Bytes());
        ASSERT_FALSE(want.Outcome.Aborted) << want.Outcome.Why;

        std::vector<uint8_t> data = Differenced(c.Plain, W, c.Samples, c.Bits / 8, c.Intel);
        if (c.Compression == 32773) data = PackBitsLiterals(data, size_t(W) * c.Samples * (c.Bits / 8));
        TTiffFile f(c.Intel);
        std::vector<TTiffTag> tags =
            PageTags(W, H, c.Samples, c.Bits, c.Photometric, f.Data(data), uint32_t(data.size()));
        tags[3] = Short(259, {c.Compression});
        tags.push_back(Short(317, {2}));
        f.Page(tags);
        TTiffRead r;
        ReadTiff(r, f.Bytes());
        ASSERT_FALSE(r.Outcome.Aborted) << r.Outcome.Why;
        EXPECT_TRUE(r.Picture() == want.Picture()) << FirstDifference(r.Picture(), want.Picture());
    }
    // Samples of other sizes cannot be predicted here: the page is refused with its reason.
    TTiffFile f;
    const std::vector<uint8_t> row = {0x12, 0x34, 0x56};
    std::vector<TTiffTag> tags = PageTags(6, 1, 1, 4, 1, f.Data(row), 3);
    tags.push_back(Short(317, {2}));
    f.Page(tags);
    TTiffRead r;
    ReadTiff(r, f.Bytes());
    EXPECT_TRUE(r.Outcome.Aborted);
    EXPECT_NE(r.Outcome.Why.find("predictor"), std::string::npos) << r.Outcome.Why;
}

// ---------------------------------------------------------------------------------------------------
// Damaged and hostile files

TEST_F(PxTiffRead, DamagedFilesFailCleanlyOrReadWhatIsThere) {
    struct TCase {
        const char* What;
        std::vector<uint8_t> File;
        bool Fails;
    };
    std::vector<TCase> cases;
    auto rgb = [](std::vector<TTiffTag> Replace, std::vector<TTiffTag> Extra = {}) {
        TTiffFile f;
        const std::vector<uint8_t> px = RgbPixels(4, 3);
        std::vector<TTiffTag> tags = PageTags(4, 3, 3, 8, 2, f.Data(px), uint32_t(px.size()));
        for (const TTiffTag& r : Replace)
            for (TTiffTag& t : tags)
                if (t.Tag == r.Tag) t = r;
        tags.insert(tags.end(), Extra.begin(), Extra.end());
        f.Page(tags);
        return f.Bytes();
    };
    cases.push_back({"no TIFF header", {'X', 'X', 42, 0, 8, 0, 0, 0}, true});
    cases.push_back({"strip past the end", rgb({Long(273, {100000})}), true});
    cases.push_back({"strip shorter than its rows", rgb({Long(279, {20})}), true});
    cases.push_back({"byte count past the end", rgb({Long(279, {0x7FFFFFFF})}), false});
    cases.push_back({"strip offsets counted past the file", rgb({RawEntry(273, 4, 0x10000000, 8)}), true});
    cases.push_back({"no strips", rgb({RawEntry(273, 4, 0, 0)}), true});
    cases.push_back({"zero width", rgb({Long(256, {0})}), true});
    cases.push_back({"sizes differ between samples", rgb({Short(258, {8, 16, 8})}), true});
    cases.push_back({"unknown compression", rgb({Short(259, {8})}), true});
    cases.push_back({"unknown photometric", rgb({Short(262, {6})}), true});
    cases.push_back({"samples of 32 bits", rgb({Short(258, {32, 32, 32})}), true});
    cases.push_back({"page far larger than the file", rgb({Long(256, {60000}), Long(257, {60000})}), true});
    cases.push_back({"side beyond the limit", rgb({Long(256, {2000000}), Long(257, {1})}), true});
    cases.push_back({"tile of no length", rgb({}, {Long(322, {16}), Long(323, {0})}), true});
    // The JPEG blocks divide the page by the tile size too.
    cases.push_back({"JPEG tile of no length",
                     rgb({Short(259, {7})}, {Long(322, {16}), Long(323, {0}), Long(324, {8})}), true});
    cases.push_back({"huge tiles", rgb({}, {Long(322, {1u << 20}), Long(323, {1u << 20})}), true});
    cases.push_back(
        {"tiles over separate planes", rgb({}, {Long(322, {16}), Long(323, {16}), Short(284, {2})}), true});
    cases.push_back({"colour map of 2^65535 entries",
                     rgb({Short(258, {65535}), Short(262, {3}), Short(277, {1})}, {Short(320, {1, 2, 3})}),
                     true});
    cases.push_back(
        {"palette without colour map", rgb({Short(258, {8}), Short(262, {3}), Short(277, {1})}), true});
    cases.push_back({"old-style JPEG without a stream", rgb({Short(259, {6})}), true});
    cases.push_back({"JPEG strip that is no JPEG", rgb({Short(259, {7})}), true});
    for (const TCase& c : cases) {
        TTiffRead r;
        ReadTiff(r, c.File);
        EXPECT_EQ(r.Outcome.Aborted, c.Fails) << c.What << ": " << r.Outcome.Why;
        if (r.Outcome.Aborted) {
            EXPECT_FALSE(r.Outcome.Why.empty()) << c.What;
        }
        EXPECT_LE(uint64_t(r.Bitmap.GetWidth()) * uint64_t(r.Bitmap.GetHeight()), uint64_t(4 * 3)) << c.What;
    }
}

// A strip that ends early keeps the rows it holds and fails.
TEST_F(PxTiffRead, ShortStripsKeepTheirRows) {
    TTiffFile f;
    const std::vector<uint8_t> px = RgbPixels(4, 3);
    const uint32_t at = f.Data(std::vector<uint8_t>(px.begin(), px.begin() + 12 + 5));
    f.Page(PageTags(4, 3, 3, 8, 2, at, 12 + 5));
    TTiffRead r;
    ReadTiff(r, f.Bytes());
    EXPECT_TRUE(r.Outcome.Aborted);
    const TRaw pic = r.Picture();
    for (int32_t x = 0; x < 4; ++x)
        EXPECT_EQ(pic.At(x, 0), RgbAt(x, 0));
}

// Tiles past the page's last row are not read; a page with more tile offsets than tiles reads whole.
TEST_F(PxTiffRead, SurplusTilesAreIgnored) {
    TTiffFile f;
    constexpr uint32_t W = 20, H = 5, T = 16;
    std::vector<uint32_t> offsets, counts;
    for (uint32_t ty = 0; ty < 2; ++ty)
        for (uint32_t tx = 0; tx < 2; ++tx) {
            std::vector<uint8_t> tile;
            for (uint32_t y = 0; y < T; ++y)
                for (uint32_t x = 0; x < T; ++x) {
                    const uint32_t gx = tx * T + x, gy = ty * T + y;
                    tile.push_back(gx < W && gy < H ? uint8_t(gx * 10 + gy) : 0xEE);
                }
            offsets.push_back(f.Data(tile));
            counts.push_back(uint32_t(tile.size()));
        }
    offsets.push_back(1u << 30); // far past the file
    counts.push_back(T * T);
    f.Page({Long(256, {W}), Long(257, {H}), Short(258, {8}), Short(259, {1}), Short(262, {1}),
            Short(277, {1}), Long(322, {T}), Long(323, {T}), Long(324, offsets), Long(325, counts)});
    TTiffRead r;
    ReadTiff(r, f.Bytes());
    ASSERT_FALSE(r.Outcome.Aborted) << r.Outcome.Why;
    const TRaw pic = r.Picture();
    ASSERT_EQ(pic.Width, int32_t(W));
    ASSERT_EQ(pic.Height, int32_t(H));
    for (int32_t y = 0; y < int32_t(H); ++y)
        for (int32_t x = 0; x < int32_t(W); ++x)
            EXPECT_EQ(pic.At(x, y).g, uint8_t(x * 10 + y)) << x << "," << y;
}

// A colour map shorter than the sample size asks for: the entries it holds are used, the rest black.
TEST_F(PxTiffRead, ShortColourMapsAreBoundedByTheirCount) {
    TTiffFile f;
    const uint32_t at = f.Data({0, 1, 200, 255});
    // 256 entries would need 768 values; this map has 4 (red of entries 0..3).
    f.Page({Long(256, {4}), Long(257, {1}), Short(258, {8}), Short(259, {1}), Short(262, {3}),
            Long(273, {at}), Short(277, {1}), Long(279, {4}), Short(320, {0x1100, 0x2200, 0x3300, 0x4400})});
    TTiffRead r;
    ReadTiff(r, f.Bytes());
    ASSERT_FALSE(r.Outcome.Aborted) << r.Outcome.Why;
    const TRaw pic = r.Picture();
    EXPECT_EQ(pic.At(0, 0), (TRGB{0, 0, 0x11}));
    EXPECT_EQ(pic.At(1, 0), (TRGB{0, 0, 0x22}));
    EXPECT_EQ(pic.At(2, 0), (TRGB{0, 0, 0}));
    EXPECT_EQ(r.Params.ColorMapCount(), 256);
}

// The IPTC block: its length is the count times its type's size, and a block of 4 bytes or less lies
// in the entry itself.
TEST_F(PxTiffRead, IptcBlocksAreReadByTheirTypeSize) {
    const std::vector<uint8_t> dataset = {0x1C, 2, 5, 0, 5, 'T', 'i', 't', 'l', 'e'};
    for (bool intel : {true, false}) {
        // Stored as UNDEFINED at the end of the file: read as 10 bytes, not 40 (which are not there).
        TTiffFile f(intel);
        const std::vector<uint8_t> px = RgbPixels(2, 2);
        std::vector<TTiffTag> tags = PageTags(2, 2, 3, 8, 2, f.Data(px), uint32_t(px.size()));
        tags.push_back(RawEntry(33723, 7, uint32_t(dataset.size()), 0x5A5A5A5A));
        f.Page(tags);
        std::vector<uint8_t> file = f.Bytes();
        const uint32_t at = uint32_t(file.size());
        file.insert(file.end(), dataset.begin(), dataset.end());
        // The entry's value field (the placeholder) becomes the block's offset.
        for (size_t i = 0; i + 4 <= file.size(); ++i)
            if (file[i] == 0x5A && file[i + 1] == 0x5A && file[i + 2] == 0x5A && file[i + 3] == 0x5A)
                for (int k = 0; k < 4; ++k)
                    file[i + size_t(k)] = uint8_t(intel ? at >> (8 * k) : at >> (8 * (3 - k)));
        TTiffRead r;
        ReadTiff(r, file);
        ASSERT_FALSE(r.Outcome.Aborted) << r.Outcome.Why;
        ASSERT_EQ(r.Params.IPTC_Info->GetCount(), 1);
    }
    // Four bytes in the entry are the block, not an offset (which here would point at a dataset).
    TTiffFile f;
    const uint32_t elsewhere = f.Data(dataset);
    const std::vector<uint8_t> px = RgbPixels(2, 2);
    std::vector<TTiffTag> tags = PageTags(2, 2, 3, 8, 2, f.Data(px), uint32_t(px.size()));
    tags.push_back(RawEntry(33723, 4, 1, elsewhere));
    f.Page(tags);
    TTiffRead r;
    r.Params.IPTC_Info->LoadFromStandardBuffer(dataset.data(), int32_t(dataset.size()));
    ReadTiff(r, f.Bytes());
    ASSERT_FALSE(r.Outcome.Aborted) << r.Outcome.Why;
    EXPECT_EQ(r.Params.IPTC_Info->GetCount(), 0);
}

// The inputs that once upset the reader: each reads, or fails with a reason, and a mask always has
// the bitmap's size.
TEST_F(PxTiffRead, KeptMalformedInputsFailCleanly) {
    for (const TKeptInput& k : KeptMalformedInputs("pxtiff")) {
        TTiffRead r;
        ReadTiff(r, k.Bytes);
        if (r.Outcome.Aborted) {
            EXPECT_FALSE(r.Outcome.Why.empty()) << k.Name;
        }
        if (r.Mask) {
            EXPECT_EQ(r.Mask->GetWidth(), r.Bitmap.GetWidth()) << k.Name;
            EXPECT_EQ(r.Mask->GetHeight(), r.Bitmap.GetHeight()) << k.Name;
        }
    }
}

} // namespace
} // namespace pxtiff_read_test
