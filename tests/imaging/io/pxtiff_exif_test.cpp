// The Exif reader: blocks built here in both byte orders, blocks that are not Exif or are damaged, a
// JPEG load that takes its resolution from Exif, and a file whose Exif exiftool wrote.
#include "pxjpeg_fixtures.h"
#include "pxtiff_dir_fixtures.h"

#include "imaging/io/pxtiff_exif.h"

namespace pxtiff_exif_test {

using namespace Pxtiff;
using namespace Tiffdir;

namespace {

// An Exif block ("Exif", 0, 0, then TIFF) with the camera's tags in IFD0, an Exif IFD and a 2 x 2
// uncompressed RGB thumbnail as IFD1: red, green / blue, white.
std::vector<uint8_t> ExifBlock(bool Intel, int32_t ResolutionUnit = 2) {
    const std::vector<uint8_t> pixels = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    TTestTiff t(Intel, {{Ascii(270, "Harbour at dawn"), Ascii(271, "Kelvor"), Ascii(272, "K-1"),
                         Rationals(Intel, 282, {{72, 1}}), Rationals(Intel, 283, {{72, 1}}),
                         Shorts(Intel, 296, {uint16_t(ResolutionUnit)}), Longs(Intel, TagExifIFD, {0})},
                        {Shorts(Intel, 256, {2}), Shorts(Intel, 257, {2}), Shorts(Intel, 258, {8, 8, 8}),
                         Shorts(Intel, 259, {1}), Shorts(Intel, 262, {2}), Longs(Intel, 273, {0}),
                         Shorts(Intel, 277, {3}), Shorts(Intel, 278, {2}), Longs(Intel, 279, {12}),
                         TTestTag{65000, TIFF_UNDEFINED, 12, pixels}},
                        {Rationals(Intel, 33437, {{28, 10}}), Shorts(Intel, 34855, {200}),
                         Undefined(36864, "0231"), Ascii(36867, "2026:12:13 17:00:00")}});
    t.Patch32(t.FieldAt(0, 6), t.IfdOffsets[2]); // the Exif IFD lies outside the chain of pages
    t.Patch32(t.NextField(1), 0);
    t.Patch32(t.FieldAt(1, 5), t.Field(1, 9)); // the strip is the private tag's bytes
    std::vector<uint8_t> block = {'E', 'x', 'i', 'f', 0, 0};
    block.insert(block.end(), t.Bytes.begin(), t.Bytes.end());
    return block;
}

void ExpectCameraFields(const TIOParamsVals& P) {
    EXPECT_TRUE(P.EXIF_HasEXIFData);
    EXPECT_EQ(P.EXIF_ImageDescription, "Harbour at dawn");
    EXPECT_EQ(P.EXIF_Make, "Kelvor");
    EXPECT_EQ(P.EXIF_Model, "K-1");
    EXPECT_DOUBLE_EQ(P.EXIF_XResolution, 72.0);
    EXPECT_DOUBLE_EQ(P.EXIF_FNumber, 2.8);
    EXPECT_EQ(P.EXIF_ISOSpeedRatings[0], 200);
    EXPECT_EQ(P.EXIF_ExifVersion, "0231");
    EXPECT_EQ(P.EXIF_DateTimeOriginal, "2026:12:13 17:00:00");
}

TEST(PxTiffExif, ReadsFieldsAndThumbnailInBothByteOrders) {
    for (bool intel : {true, false}) {
        SCOPED_TRACE(intel ? "II" : "MM");
        const std::vector<uint8_t> block = ExifBlock(intel);
        TIOParamsVals p(nullptr);
        ASSERT_TRUE(LoadEXIFFromStandardBuffer(block.data(), int32_t(block.size()), p));
        ExpectCameraFields(p);
        ASSERT_TRUE(p.EXIF_Bitmap);
        TPxBitmap& thumb = *p.EXIF_Bitmap;
        ASSERT_EQ(thumb.GetWidth(), 2);
        ASSERT_EQ(thumb.GetHeight(), 2);
        EXPECT_EQ(thumb.GetPixels_ie24RGB(0, 0), (TRGB{0, 0, 255}));
        EXPECT_EQ(thumb.GetPixels_ie24RGB(1, 0), (TRGB{0, 255, 0}));
        EXPECT_EQ(thumb.GetPixels_ie24RGB(0, 1), (TRGB{255, 0, 0}));
        EXPECT_EQ(thumb.GetPixels_ie24RGB(1, 1), (TRGB{255, 255, 255}));
    }
}

// Blocks that are not Exif change nothing; an Exif identifier over a damaged structure still marks the
// record as having Exif data and keeps what could be read.
TEST(PxTiffExif, ForeignAndDamagedBlocks) {
    const std::vector<uint8_t> good = ExifBlock(true);
    auto cut = [&](size_t N) { return std::vector<uint8_t>(good.begin(), good.begin() + long(N)); };
    auto text = [](const std::string& S) { return std::vector<uint8_t>(S.begin(), S.end()); };
    std::vector<uint8_t> garbage = text(std::string("Exif\0\0", 6));
    for (int i = 0; i < 200; ++i)
        garbage.push_back(uint8_t(i * 37 + 11));
    std::vector<uint8_t> badOrder = good;
    badOrder[6] = 'X';
    struct TCase {
        const char* What;
        std::vector<uint8_t> Bytes;
        bool Exif;
        const char* Make; // what EXIF_Make reads after
    };
    const std::vector<TCase> cases = {
        {"empty", {}, false, "before"},
        {"only the identifier's first four bytes", text("Exif"), false, "before"},
        {"five bytes", text(std::string("Exif\0", 5)), false, "before"},
        {"an XMP block", text(std::string("http://ns.adobe.com/xap/1.0/\0<x/>", 33)), false, "before"},
        {"the identifier alone", cut(6), true, ""},
        {"a byte order that is neither", badOrder, true, ""},
        {"garbage after the identifier", garbage, true, ""},
        {"cut inside IFD0", cut(6 + 8 + 30), true, ""},
        {"cut after IFD0's values", cut(6 + 8 + 2 + 7 * 12 + 4 + 80), true, "Kelvor"},
    };
    for (const TCase& c : cases) {
        TIOParamsVals p(nullptr);
        p.EXIF_Make = "before";
        EXPECT_EQ(LoadEXIFFromStandardBuffer(c.Bytes.data(), int32_t(c.Bytes.size()), p), c.Exif) << c.What;
        EXPECT_EQ(p.EXIF_HasEXIFData, c.Exif) << c.What;
        EXPECT_EQ(p.EXIF_Make, c.Make) << c.What;
    }
    EXPECT_FALSE(LoadEXIFFromStandardBuffer(nullptr, 10, *std::make_unique<TIOParamsVals>(nullptr)));
}

// A JPEG whose JFIF header states 1 x 1 dots per inch takes the Exif resolution: 72 per centimetre is
// 182 dots per inch. A real JFIF resolution is kept.
TEST(PxTiffExif, JpegLoadTakesExifResolutionAndFields) {
    struct TCase {
        int32_t JfifDpi;
        int32_t Unit;
        int32_t Dpi;
    };
    for (const TCase& c : {TCase{1, 3, 182}, TCase{1, 2, 72}, TCase{300, 3, 300}}) {
        TPxImageIO io(nullptr);
        FillScene(*io.GetPxBitmap(), 40, 30);
        TIOParamsVals& wp = *io.GetParams();
        wp.DpiX = wp.DpiY = c.JfifDpi;
        const std::vector<uint8_t> block = ExifBlock(false, c.Unit);
        wp.JPEG_MarkerList->AddMarker(225, block.data(), uint16_t(block.size()));
        TMemoryStream s;
        io.SaveToStreamJpeg(&s);
        ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();

        TPxImageIO back(nullptr);
        s.SetPosition(0);
        back.LoadFromStreamJpeg(&s);
        ASSERT_FALSE(back.GetAborting()) << back.GetErrorText();
        const TIOParamsVals& p = *back.GetParams();
        ExpectCameraFields(p);
        EXPECT_EQ(p.DpiX, c.Dpi) << c.JfifDpi << " " << c.Unit;
        EXPECT_EQ(p.DpiY, c.Dpi) << c.JfifDpi << " " << c.Unit;
        ASSERT_TRUE(p.EXIF_Bitmap);
        EXPECT_EQ(p.EXIF_Bitmap->GetWidth(), 2);
    }
}

// exiftool writes the camera's make, f-number, Exif version and a JPEG thumbnail into a JPEG of ours;
// the load reads them back and the thumbnail decodes as the thumbnail file does.
TEST(PxTiffExif, ReadsWhatExiftoolWrote) {
    const std::string exiftool = Tool("/usr/bin/exiftool");
    SKIP_WITHOUT(exiftool, "libimage-exiftool-perl");
    TScratchFolder dir;
    const std::string photo = dir.File("photo.jpg"), thumb = dir.File("thumb.jpg");
    TPxImageIO make(nullptr);
    FillScene(*make.GetPxBitmap(), 160, 120);
    make.SaveToFileJpeg(photo);
    FillScene(*make.GetPxBitmap(), 40, 30);
    make.SaveToFileJpeg(thumb);
    ASSERT_FALSE(make.GetAborting()) << make.GetErrorText();
    const TRun r =
        RunCommand(exiftool +
                   " -q -overwrite_original -Make=Kelvor -Model=K-2 -FNumber=5.6 -ExifVersion=0232 "
                   "-ISO=400 \"-ThumbnailImage<=" +
                   thumb + "\" " + photo);
    ASSERT_EQ(r.Code, 0) << r.Out;

    TPxImageIO io(nullptr);
    io.LoadFromFileJpeg(photo);
    ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();
    const TIOParamsVals& p = *io.GetParams();
    EXPECT_TRUE(p.EXIF_HasEXIFData);
    EXPECT_EQ(p.EXIF_Make, "Kelvor");
    EXPECT_EQ(p.EXIF_Model, "K-2");
    EXPECT_DOUBLE_EQ(p.EXIF_FNumber, 5.6);
    EXPECT_EQ(p.EXIF_ExifVersion, "0232");
    EXPECT_EQ(p.EXIF_ISOSpeedRatings[0], 400);
    EXPECT_EQ(io.GetPxBitmap()->GetWidth(), 160);

    TPxImageIO t(nullptr);
    t.LoadFromFileJpeg(thumb);
    ASSERT_TRUE(p.EXIF_Bitmap);
    ASSERT_EQ(p.EXIF_Bitmap->GetWidth(), 40);
    ASSERT_EQ(p.EXIF_Bitmap->GetHeight(), 30);
    EXPECT_LE(MaxDifference(*t.GetPxBitmap(), *p.EXIF_Bitmap), 2);
}

} // namespace
} // namespace pxtiff_exif_test
