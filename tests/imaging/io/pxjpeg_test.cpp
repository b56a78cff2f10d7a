// The JPEG codec: files of cjpeg and ImageMagick against djpeg's and ImageMagick's decoding, our files
// against jpeginfo and djpeg, markers and resolution, scaled reads, CMYK, the format test, damaged and
// truncated files, failed saves, and the IPTC injection against exiftool.
#include "pxjpeg_fixtures.h"

#include "imaging/core/pximageproc_routines.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>

#include <jpeglib.h>

namespace pxjpeg_test {

namespace {

// Base of the tests that need scratch files or outside programs. GoogleTest builds a new object
// for each test, so the tool paths are looked up afresh every time. An empty path means that the
// tool is not there: a test then skips itself, or leaves out just the part that compares with that
// tool.
class PxJpeg : public ::testing::Test {
protected:
    TScratchFolder Dir;
    const std::string Cjpeg = Tool("/usr/bin/cjpeg");
    const std::string Djpeg = Tool("/usr/bin/djpeg");
    const std::string Jpeginfo = Tool("/usr/bin/jpeginfo");
    const std::string Exiftool = Tool("/usr/bin/exiftool");

    // djpeg's decoding of a file (extra options such as "-scale 1/8"), as a bitmap.
    void DjpegDecode(const std::string& File, TPxBitmap& Out, const std::string& Options = "") {
        const std::string ppm = File + ".ppm";
        // djpeg writes a PGM for a grey JPEG and a PPM for a colour one under -pnm, so FromPnm has
        // to take both. The output sits beside the input with ".ppm" added and is overwritten when
        // the same file name is decoded again.
        const TRun r = RunCommand(Djpeg + " " + Options + " -pnm -outfile " + ppm + " " + File);
        // A fatal assertion in a helper leaves the helper, not the test. The caller goes on with
        // Out as it was, and its own comparison then fails as well.
        ASSERT_EQ(r.Code, 0) << r.Out;
        ASSERT_TRUE(FromPnm(ReadAll(ppm), Out));
    }
};

// Loads into the caller's object. The expectation is not fatal, so after a failed load the caller
// still runs its checks and reports what the parameters and the bitmap hold.
TPxImageIO* Loaded(TPxImageIO& IO, const std::string& Name) {
    IO.LoadFromFileJpeg(Name);
    EXPECT_FALSE(IO.GetAborting()) << IO.GetErrorText();
    return &IO;
}

// ---------------------------------------------------------------------------------------------------
// Files of other programs

TEST_F(PxJpeg, CjpegFilesLoadAsDjpegDecodesThem) {
    SKIP_WITHOUT(Cjpeg, "libjpeg-turbo-progs");
    TPxBitmap scene;
    // Odd sides: the last blocks and chroma samples are partial.
    FillScene(scene, 301, 203);
    // One source picture serves every case. At 301 x 203 the last 8 x 8 blocks hold 5 columns and
    // 3 rows, and with cjpeg's usual 2 x 2 sampling the chroma planes are 151 x 102, both rounded
    // up.
    WriteAll(Dir.File("scene.ppm"), Ppm(scene));
    // Options go to cjpeg as they stand. Space and Samples describe what is stored in the file,
    // which the reader has to report, and not the bitmap it produces.
    struct TCase {
        const char* Options;
        TIOJPEGColorspace Space;
        int32_t Samples;
        bool Progressive;
    };
    for (const TCase& c :
         {TCase{"", ioJPEG_YCbCr, 3, false}, TCase{"-rgb", ioJPEG_RGB, 3, false},
          TCase{"-grayscale", ioJPEG_GRAYLEV, 1, false}, TCase{"-progressive", ioJPEG_YCbCr, 3, true},
          TCase{"-sample 1x1 -quality 95 -optimize", ioJPEG_YCbCr, 3, false}}) {
        SCOPED_TRACE(c.Options);
        const std::string jpg = Dir.File("cjpeg.jpg");
        const TRun made =
            RunCommand(Cjpeg + " " + c.Options + " -outfile " + jpg + " " + Dir.File("scene.ppm"));
        // Every case writes to the same name, so a failed cjpeg run has to stop here: going on
        // would compare the file of the case before.
        ASSERT_EQ(made.Code, 0) << made.Out;
        TPxBitmap expected;
        DjpegDecode(jpg, expected);

        TPxImageIO io(nullptr);
        Loaded(io, jpg);
        TPxBitmap& got = *io.GetPxBitmap();
        // The grey file too arrives as 24 bits, although its SamplesPerPixel below is 1.
        EXPECT_EQ(got.GetPixelFormat(), px24RGB);
        // Equality is exact, with no tolerance. A different inverse DCT, chroma upsampling or
        // colour conversion from djpeg's defaults would show up here, usually as a largest
        // difference of a few levels.
        EXPECT_TRUE(SamePixels(got, expected)) << "largest difference " << MaxDifference(got, expected);
        const TIOParamsVals& p = *io.GetParams();
        EXPECT_EQ(p.JPEG_ColorSpace, c.Space);
        EXPECT_EQ(p.SamplesPerPixel, c.Samples);
        EXPECT_EQ(p.BitsPerSample, 8);
        EXPECT_EQ(p.JPEG_Progressive, c.Progressive);
        EXPECT_EQ(p.Width, 301);
        EXPECT_EQ(p.Height, 203);
        EXPECT_EQ(p.JPEG_Scale_Used, 1);
        EXPECT_EQ(p.JPEG_WarningTot, 0);
        EXPECT_EQ(p.FileType, ioJPEG);
    }
}

// The file a save writes: standard enough for jpeginfo and djpeg (which decodes it exactly as we do),
// close to the picture at quality 90, with the JFIF header in dots per inch.
TEST_F(PxJpeg, OurFilesPassJpeginfoAndKeepThePicture) {
    SKIP_WITHOUT(Jpeginfo, "jpeginfo");
    SKIP_WITHOUT(Djpeg, "libjpeg-turbo-progs");
    struct TCase {
        const char* Name;
        TIOJPEGColorspace Space;
        bool Progressive;
        bool Optimal;
        TIOJPEGDctMethod Dct;
    };
    for (const TCase& c : {TCase{"ycbcr.jpg", ioJPEG_YCbCr, false, false, ioJPEG_ISLOW},
                           TCase{"grey.jpg", ioJPEG_GRAYLEV, false, false, ioJPEG_ISLOW},
                           TCase{"rgb.jpg", ioJPEG_RGB, false, true, ioJPEG_FLOAT},
                           TCase{"progressive.jpg", ioJPEG_YCbCr, true, true, ioJPEG_IFAST}}) {
        SCOPED_TRACE(c.Name);
        const std::string name = Dir.File(c.Name);
        TPxImageIO io(nullptr);
        FillScene(*io.GetPxBitmap(), 1810, 400);
        // A grey file keeps the luminance only: the grey picture is the one to compare with.
        if (c.Space == ioJPEG_GRAYLEV) ToLuma(*io.GetPxBitmap());
        // A reference to the component's own parameters: what is set here is what SaveToFile uses,
        // with nothing to hand back.
        TIOParamsVals& p = *io.GetParams();
        p.JPEG_Quality = 90;
        p.JPEG_ColorSpace = c.Space;
        p.JPEG_Progressive = c.Progressive;
        p.JPEG_OptimalHuffman = c.Optimal;
        p.JPEG_DCTMethod = c.Dct;
        p.SetDpi(200);
        io.SaveToFile(name);
        ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();

        const TRun info = RunCommand(Jpeginfo + " -c " + name);
        EXPECT_EQ(info.Code, 0) << info.Out;
        // jpeginfo pads its columns, so any number of spaces may stand before the height. With -c
        // it also decodes the picture, and OK is its verdict on that.
        EXPECT_TRUE(std::regex_search(info.Out, std::regex(" 1810 x +400 .* OK"))) << info.Out;

        const std::vector<uint8_t> file = ReadAll(name);
        const std::vector<TSegment> segs = Segments(file);
        ASSERT_FALSE(segs.empty());
        if (c.Space == ioJPEG_RGB) {
            EXPECT_EQ(segs[0].Code, 0xEE) << "an RGB file has Adobe's marker and no JFIF header";
        } else {
            ASSERT_EQ(segs[0].Code, 0xE0);
            const std::vector<uint8_t>& jfif = segs[0].Data;
            // Twelve bytes reach to the end of the densities: five for the identifier, two for the
            // version, one for the unit at index 7, then two each for X at 8 and Y at 10, high
            // byte first. 200 is stored as 0 and 200.
            ASSERT_GE(jfif.size(), 12u);
            // The length of 5 is given because the identifier ends in a zero byte, at which a
            // plain C string would stop one byte short.
            EXPECT_EQ(std::string(jfif.begin(), jfif.begin() + 5), std::string("JFIF\0", 5));
            EXPECT_EQ(jfif[7], 1) << "dots per inch";
            EXPECT_EQ(jfif[8] << 8 | jfif[9], 200);
            EXPECT_EQ(jfif[10] << 8 | jfif[11], 200);
        }

        TPxImageIO back(nullptr);
        Loaded(back, name);
        // 35 dB is a mean squared error of 65025 / 10^3.5, about 20.6, or some 4.5 levels per
        // sample. The picture still in io is the reference, which is why the grey case converted
        // it before the save.
        EXPECT_GE(Psnr(*io.GetPxBitmap(), *back.GetPxBitmap()), 35.0);
        TPxBitmap theirs;
        DjpegDecode(name, theirs);
        // The DCT method of the case was set on io only; back has parameters of its own. The
        // comparison with djpeg therefore tests the decoder on files made by different encoder
        // settings.
        EXPECT_TRUE(SamePixels(*back.GetPxBitmap(), theirs)) << MaxDifference(*back.GetPxBitmap(), theirs);
        EXPECT_EQ(back.GetParams()->JPEG_ColorSpace, c.Space);
        EXPECT_EQ(back.GetParams()->JPEG_Progressive, c.Progressive);
    }
}

// ---------------------------------------------------------------------------------------------------
// Markers and resolution

TEST_F(PxJpeg, ALoadAndASaveKeepOneJfifHeaderAndTheOtherMarkers) {
    TPxBitmap scene;
    FillScene(scene, 64, 48);
    TIOParamsVals p(nullptr);
    // Lengths are spelled out because both payloads contain zero bytes. The second is a complete
    // 12-byte Adobe marker whose last byte, the transform, is 1 for YCbCr. It must not be copied
    // into the output, since the library writes that marker itself where the colour space calls
    // for it.
    const std::string jfxx("JFXX\0\x13", 6), adobe("Adobe\0\x64\0\0\0\0\1", 12);
    p.JPEG_MarkerList->AddMarker(0xE0, jfxx.data(), uint16_t(jfxx.size()));
    p.JPEG_MarkerList->AddMarker(0xFE, "received 08:00", 14);
    p.JPEG_MarkerList->AddMarker(0xEE, adobe.data(), uint16_t(adobe.size()));
    p.JPEG_MarkerList->AddMarker(0xE1, "Exif\0\0", 6);
    const std::vector<uint8_t> first = EncodeJpeg(scene, p);
    // Two APP0 segments (the JFIF header and the JFXX extension), the comment, APP1, and then the
    // first quantisation table, which shows that no further marker came between.
    const std::vector<uint8_t> markers = {0xE0, 0xE0, 0xFE, 0xE1, 0xDB};
    std::vector<uint8_t> codes = SegmentCodes(first);
    ASSERT_GE(codes.size(), 5u);
    EXPECT_EQ(std::vector<uint8_t>(codes.begin(), codes.begin() + 5), markers)
        << "the library's JFIF header, then the list in order without APP14";

    // Load and save through the component, twice: the JFIF header never doubles.
    std::vector<uint8_t> file = first;
    // The second round loads what the first one saved, so a header or marker added at each pass
    // would show as a changed count or order.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TPxImageIO io(nullptr);
        TMemoryStream in;
        in.WriteBuffer(file.data(), int64_t(file.size()));
        in.SetPosition(0);
        io.LoadFromStreamJpeg(&in);
        ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();
        // The load fills this list and the save below writes from it. A JFIF header kept here
        // would be written a second time after the library's own, while the JFXX segment has the
        // same code and has to stay. Telling them apart needs the identifier, not the marker type.
        const TPxMarkerList& list = *io.GetParams()->JPEG_MarkerList;
        ASSERT_EQ(list.GetCount(), 3) << "the JFIF header is not kept";
        EXPECT_EQ(list.GetMarkerType(0), 0xE0);
        EXPECT_EQ(
            std::string(static_cast<const char*>(list.GetMarkerData(0)), size_t(list.GetMarkerLength(0))),
            jfxx);
        EXPECT_EQ(list.GetMarkerType(1), 0xFE);
        EXPECT_EQ(list.GetMarkerType(2), 0xE1);
        TMemoryStream out;
        io.SaveToStreamJpeg(&out);
        ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();
        file = StreamBytes(out);
        codes = SegmentCodes(file);
        ASSERT_GE(codes.size(), 5u);
        EXPECT_EQ(std::vector<uint8_t>(codes.begin(), codes.begin() + 5), markers);
        const std::vector<TSegment> segs = Segments(file);
        // Both leading segments have code 0xE0, so the codes alone cannot tell whether JFIF still
        // comes before JFXX.
        EXPECT_EQ(std::string(segs[0].Data.begin(), segs[0].Data.begin() + 4), "JFIF");
    }
}

// Patches the JFIF header of a file: density unit and densities.
std::vector<uint8_t> WithDensity(std::vector<uint8_t> F, uint8_t Unit, uint16_t X, uint16_t Y) {
    // F is a copy, so the caller's file stays as it was and can be patched again for the next
    // case. The first segment has to be the JFIF header, so this does not suit an RGB file.
    const TSegment app0 = Segments(F).at(0);
    // Four bytes of marker and length, then seven of identifier and version, lead to the unit.
    // With APP0 right after SOI, At is 2 and d is 13. The densities follow high byte first: 300
    // becomes 1 and 44.
    const size_t d = app0.At + 4 + 7;
    F[d] = Unit;
    F[d + 1] = uint8_t(X >> 8);
    F[d + 2] = uint8_t(X);
    F[d + 3] = uint8_t(Y >> 8);
    F[d + 4] = uint8_t(Y);
    return F;
}

TEST_F(PxJpeg, ResolutionInBothDirections) {
    TPxBitmap scene;
    FillScene(scene, 32, 32);
    TIOParamsVals p(nullptr);
    const std::vector<uint8_t> plain = EncodeJpeg(scene, p);
    const int32_t sx = Pximageio::gSystemDPIX, sy = Pximageio::gSystemDPIY;
    // Unit 1 is dots per inch and unit 2 dots per centimetre. 72 per centimetre is 182.88 per inch
    // and is read as 182; 40 is 101.6 and is read as 101. Each direction is converted on its own.
    struct TRead {
        uint8_t Unit;
        uint16_t X, Y;
        int32_t DpiX, DpiY;
    };
    // Dots per centimetre are truncated to dots per inch; a header that gives only an aspect ratio
    // (unit 0) or no density gives no resolution, so the system's is taken.
    for (const TRead& c :
         {TRead{1, 300, 150, 300, 150}, TRead{2, 72, 72, 182, 182}, TRead{2, 100, 40, 254, 101},
          TRead{0, 1, 1, sx, sy}, TRead{0, 3, 2, sx, sy}, TRead{1, 0, 0, sx, sy}}) {
        SCOPED_TRACE(testing::Message() << int(c.Unit) << " " << c.X << " x " << c.Y);
        TPxBitmap b;
        TIOParamsVals r(nullptr);
        ASSERT_FALSE(DecodeJpeg(WithDensity(plain, c.Unit, c.X, c.Y), b, r).Aborted);
        EXPECT_EQ(r.DpiX, c.DpiX);
        EXPECT_EQ(r.DpiY, c.DpiY);
    }
    {
        // An RGB file has no JFIF header.
        TIOParamsVals w(nullptr), r(nullptr);
        // The 300 dpi set next has nowhere to go in such a file, so the read has to end with the
        // system's resolution.
        w.JPEG_ColorSpace = ioJPEG_RGB;
        w.SetDpi(300);
        TPxBitmap b;
        ASSERT_FALSE(DecodeJpeg(EncodeJpeg(scene, w), b, r).Aborted);
        EXPECT_EQ(r.DpiX, sx);
    }
    // Dpi is what the caller sets, Stored what comes back through our own reader. -5 becomes 1 and
    // not 0, because a density of 0 would be read as no resolution at all; 65535 is the largest
    // value that passes unchanged.
    struct TWrite {
        int32_t Dpi;
        int32_t Stored;
    };
    // The header's 16-bit fields: the system's resolution for none, larger values clamped.
    for (const TWrite& c :
         {TWrite{200, 200}, TWrite{0, sx}, TWrite{65535, 65535}, TWrite{70000, 65535}, TWrite{-5, 1}}) {
        SCOPED_TRACE(c.Dpi);
        TIOParamsVals w(nullptr), r(nullptr);
        w.SetDpi(c.Dpi);
        TPxBitmap b;
        ASSERT_FALSE(DecodeJpeg(EncodeJpeg(scene, w), b, r).Aborted);
        EXPECT_EQ(r.DpiX, c.Stored);
        EXPECT_EQ(r.DpiY, c.Stored);
    }
}

// ---------------------------------------------------------------------------------------------------
// Scaled reads

TEST_F(PxJpeg, ScaledReadsPickTheScaleAndDecodeAsDjpeg) {
    // For ioJPEG_AUTOCALC the expected denominator is the largest of 1, 2, 4 and 8 that still
    // leaves both sides at least as large as asked. 500 asked down to 100 gives 4, since 500 / 4
    // is 125 but 500 / 8 is only 63. 250 x 100 gives 2, because the width decides: 500 / 4 would
    // fall below 250.
    struct TCase {
        int32_t W, H;
        TIOJPEGScale Scale;
        int32_t AskW, AskH;
        int32_t Denominator;
    };
    // A missing side (0) or a request larger than the picture means full size. A fixed scale
    // ignores the request altogether: an eighth stays an eighth when 1000 x 1000 is asked, and
    // full size stays full size for 10 x 10.
    for (const TCase& c :
         {TCase{1600, 1200, ioJPEG_AUTOCALC, 100, 100, 8}, TCase{500, 500, ioJPEG_AUTOCALC, 100, 100, 4},
          TCase{500, 500, ioJPEG_AUTOCALC, 0, 0, 1}, TCase{500, 500, ioJPEG_AUTOCALC, 100, 0, 1},
          TCase{500, 500, ioJPEG_AUTOCALC, 600, 600, 1}, TCase{500, 500, ioJPEG_AUTOCALC, 250, 100, 2},
          TCase{500, 500, ioJPEG_HALF, 0, 0, 2}, TCase{500, 500, ioJPEG_QUARTER, 0, 0, 4},
          TCase{500, 500, ioJPEG_EIGHTH, 1000, 1000, 8}, TCase{500, 500, ioJPEG_FULLSIZE, 10, 10, 1}}) {
        SCOPED_TRACE(testing::Message() << c.W << " x " << c.H << " scale " << int(c.Scale) << " asked "
                                        << c.AskW << " x " << c.AskH);
        TPxBitmap scene;
        FillScene(scene, c.W, c.H);
        TIOParamsVals w(nullptr);
        const std::vector<uint8_t> file = EncodeJpeg(scene, w);
        TIOParamsVals r(nullptr);
        r.JPEG_Scale = c.Scale;
        // Width and Height work in both directions: the size wanted before the read, the size
        // delivered after it. The size stored in the file is then found in JPEG_OriginalWidth and
        // JPEG_OriginalHeight.
        r.Width = c.AskW;
        r.Height = c.AskH;
        TPxBitmap b;
        ASSERT_FALSE(DecodeJpeg(file, b, r).Aborted);
        EXPECT_EQ(r.JPEG_Scale_Used, c.Denominator);
        // Scaled sizes round up, as libjpeg's do: 500 at an eighth is (500 + 7) / 8 = 63, not 62.
        // Rounding down would lose the partial last column and row.
        const int32_t ow = (c.W + c.Denominator - 1) / c.Denominator,
                      oh = (c.H + c.Denominator - 1) / c.Denominator;
        EXPECT_EQ(r.Width, ow);
        EXPECT_EQ(r.Height, oh);
        EXPECT_EQ(b.GetWidth(), ow);
        EXPECT_EQ(b.GetHeight(), oh);
        EXPECT_EQ(r.JPEG_OriginalWidth, c.W);
        EXPECT_EQ(r.JPEG_OriginalHeight, c.H);
        // Without djpeg only this comparison is dropped and the size checks still run. Full-size
        // decoding is compared with djpeg in the tests of whole files.
        if (!Djpeg.empty() && c.Denominator > 1) {
            const std::string name = Dir.File("scaled.jpg");
            WriteAll(name, file);
            TPxBitmap theirs;
            DjpegDecode(name, theirs, "-scale 1/" + std::to_string(c.Denominator));
            EXPECT_TRUE(SamePixels(b, theirs)) << MaxDifference(b, theirs);
        }
        // A parameters-only read gives the same sizes and decodes nothing.
        TIOParamsVals q(nullptr);
        // A new parameters object is needed, because r now holds the delivered size. Passed in
        // again, that size would count as the size wanted and could lead to another scale.
        q.JPEG_Scale = c.Scale;
        q.Width = c.AskW;
        q.Height = c.AskH;
        TPxBitmap none;
        ASSERT_FALSE(DecodeJpeg(file, none, q, true).Aborted);
        EXPECT_EQ(q.Width, ow);
        EXPECT_EQ(q.JPEG_Scale_Used, c.Denominator);
        EXPECT_EQ(none.GetWidth(), 0);
    }
}

// ---------------------------------------------------------------------------------------------------
// CMYK

// ImageMagick writes CMYK pictures with Adobe's YCCK transform.
TEST_F(PxJpeg, ImageMagicksCmykFileLoadsAsItDecodesIt) {
    const std::string convert = MagickConvert();
    SKIP_WITHOUT(convert, "imagemagick");
    TPxBitmap scene;
    FillScene(scene, 120, 90);
    WriteAll(Dir.File("scene.ppm"), Ppm(scene));
    const std::string jpg = Dir.File("cmyk.jpg"), back = Dir.File("back.ppm");
    TRun r = RunCommand(convert + " " + Dir.File("scene.ppm") + " -colorspace CMYK -quality 95 " + jpg);
    ASSERT_EQ(r.Code, 0) << r.Out;
    // The second run decodes the JPEG just made, to give the reference. -depth 8 keeps ImageMagick
    // from writing 16-bit samples, and the ppm: prefix fixes the format whatever the file is
    // called.
    r = RunCommand(convert + " " + jpg + " -colorspace sRGB -depth 8 ppm:" + back);
    ASSERT_EQ(r.Code, 0) << r.Out;
    TPxBitmap theirs;
    ASSERT_TRUE(FromPnm(ReadAll(back), theirs));

    TPxImageIO io(nullptr);
    Loaded(io, jpg);
    EXPECT_EQ(io.GetPxBitmap()->GetPixelFormat(), px24RGB);
    EXPECT_EQ(io.GetParams()->JPEG_ColorSpace, ioJPEG_YCbCrK);
    EXPECT_EQ(io.GetParams()->SamplesPerPixel, 4);
    // libjpeg delivers CMYK at best, so each program makes its own RGB from it. Two levels are
    // allowed for that step, where the RGB and YCbCr files have to match djpeg exactly.
    EXPECT_LE(MaxDifference(*io.GetPxBitmap(), theirs), 2);
}

TEST_F(PxJpeg, CmykAndYcckSavesKeepThePictureAndBlack) {
    TPxBitmap scene;
    FillScene(scene, 200, 120);
    // Pure black, where the brightest channel is 0.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 200; ++x)
            scene.SetPixels_ie24RGB(x, y, TRGB{0, 0, 0});
    // In both spaces the file has four samples per pixel; they differ in whether C, M and Y are
    // stored directly or as YCbCr beside K. The reader has to report which of the two it found.
    for (const TIOJPEGColorspace space : {ioJPEG_CMYK, ioJPEG_YCbCrK}) {
        SCOPED_TRACE(int(space));
        TIOParamsVals w(nullptr);
        w.JPEG_ColorSpace = space;
        w.JPEG_Quality = 95;
        const std::vector<uint8_t> file = EncodeJpeg(scene, w);
        TIOParamsVals r(nullptr);
        TPxBitmap b;
        ASSERT_FALSE(DecodeJpeg(file, b, r).Aborted);
        EXPECT_EQ(r.JPEG_ColorSpace, space);
        EXPECT_EQ(r.SamplesPerPixel, 4);
        // 30 dB is a mean squared error of 65, about 8 levels per sample. That is looser than the
        // limit for three-channel files.
        EXPECT_GE(Psnr(scene, b), 30.0);
        // Row 4 lies in blocks that are wholly black: the 16 black rows cover two 8 x 8 blocks, or
        // one block of chroma at half height, so no ringing from the picture below reaches it.
        // Steps of 7 visit every column position within a block. A sum of 6 allows 2 levels per
        // channel.
        for (int32_t x = 0; x < 200; x += 7)
            EXPECT_LE(b.GetPixels(x, 4).r + b.GetPixels(x, 4).g + b.GetPixels(x, 4).b, 6) << x;
        // ImageMagick reads the file as we do.
        if (const std::string convert = MagickConvert(); !convert.empty()) {
            const std::string jpg = Dir.File("c.jpg"), ppm = Dir.File("c.ppm");
            WriteAll(jpg, file);
            const TRun r = RunCommand(convert + " " + jpg + " -colorspace sRGB -depth 8 ppm:" + ppm);
            ASSERT_EQ(r.Code, 0) << r.Out;
            TPxBitmap theirs;
            ASSERT_TRUE(FromPnm(ReadAll(ppm), theirs));
            // The comparison is with our decoding and not with the scene, so the loss of
            // compression does not count and only the reading of the inks is tested.
            EXPECT_LE(MaxDifference(b, theirs), 2);
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// The format test

TEST_F(PxJpeg, AJpegIsFoundWithinItsFirstHundredBytes) {
    TPxBitmap scene;
    FillScene(scene, 40, 30);
    TIOParamsVals w(nullptr);
    const std::vector<uint8_t> jpeg = EncodeJpeg(scene, w);
    TPxBitmap ref;
    TIOParamsVals rp(nullptr);
    ASSERT_FALSE(DecodeJpeg(jpeg, ref, rp).Aborted);
    // Junk is the number of bytes in front of the JPEG. The start may lie at offsets 0 to 99, so
    // 99 and 100 are the two sides of the limit.
    struct TCase {
        int32_t Junk;
        bool Found;
    };
    for (const TCase& c :
         {TCase{0, true}, TCase{1, true}, TCase{99, true}, TCase{100, false}, TCase{300, false}}) {
        SCOPED_TRACE(c.Junk);
        // Junk that holds SOI without a marker after it, which is no start.
        std::vector<uint8_t> f(size_t(c.Junk), 0x41);
        if (c.Junk >= 4) f[1] = 0xFF, f[2] = 0xD8;
        f.insert(f.end(), jpeg.begin(), jpeg.end());
        TMemoryStream s;
        // Two bytes in front of the starting position separate offsets from positions. The search
        // counts its hundred bytes from the current position but returns a position in the stream:
        // with 99 bytes of junk the answer is 101.
        s.WriteBuffer("ab", 2);
        s.WriteBuffer(f.data(), int64_t(f.size()));
        s.SetPosition(2);
        EXPECT_EQ(Pxjpeg::JpegTryStream(&s), c.Found ? 2 + c.Junk : -1);
        // The position has to be put back whether or not a JPEG was found, so that the next format
        // test or the reader begins at the same place.
        EXPECT_EQ(s.GetPosition(), 2);
        if (c.Found) {
            EXPECT_EQ(Pximageio::FindStreamFormat(&s), ioJPEG);
        }

        TPxBitmap b;
        TIOParamsVals r(nullptr);
        // The reader is given the junk as well and has to find the same start by itself, or fail
        // where the test found none.
        const TJpegRead read = DecodeJpeg(f, b, r);
        EXPECT_EQ(read.Aborted, !c.Found) << read.Error;
        if (c.Found) {
            EXPECT_TRUE(SamePixels(b, ref));
        }
    }
    TMemoryStream empty;
    EXPECT_EQ(Pxjpeg::JpegTryStream(&empty), -1);
}

// ---------------------------------------------------------------------------------------------------
// Damaged input

// A two-component picture (the library's "unknown" colour space), which has no 24-bit form.
std::vector<uint8_t> TwoComponentJpeg() {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // The error manager goes in before jpeg_create_compress, which can already report an error
    // through it.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    // With mem null the library allocates the output buffer itself and may replace it by a larger
    // one while writing. The pointer and the size are final only after jpeg_finish_compress, and
    // the caller has to free the buffer; jpeg_destroy_compress does not.
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = 16;
    c.image_height = 16;
    c.input_components = 2;
    c.in_color_space = JCS_UNKNOWN;
    // jpeg_set_defaults works from in_color_space, so the input fields have to be filled in first.
    jpeg_set_defaults(&c);
    jpeg_set_colorspace(&c, JCS_UNKNOWN);
    jpeg_start_compress(&c, TRUE);
    // 16 pixels of 2 components make 32 samples. The same row is written for every line.
    std::vector<JSAMPLE> row(32, 100);
    JSAMPROW rows[1] = {row.data()};
    for (int y = 0; y < 16; ++y)
        jpeg_write_scanlines(&c, rows, 1);
    jpeg_finish_compress(&c);
    std::vector<uint8_t> r(mem, mem + size);
    jpeg_destroy_compress(&c);
    std::free(mem);
    return r;
}

TEST_F(PxJpeg, DamagedFilesFailCleanly) {
    TPxBitmap scene;
    FillScene(scene, 160, 160);
    TIOParamsVals w(nullptr);
    // 4000 bytes make the segment long enough for a cut 2000 bytes after its marker to fall well
    // inside it.
    w.JPEG_MarkerList->AddMarker(0xE1, std::string(4000, 'x').data(), 4000);
    const std::vector<uint8_t> good = EncodeJpeg(scene, w);
    const std::vector<TSegment> segs = Segments(good);
    // Segment 0 is the JFIF header, so the only marker added comes second.
    const TSegment& app1 = segs.at(1);
    ASSERT_EQ(app1.Code, 0xE1);
    std::vector<uint8_t> huge = good;
    // The frame header claims 60000 x 60000 pixels.
    for (const TSegment& s : segs)
        if (s.Code == 0xC0) {
            // In a frame header the marker and the length take 4 bytes and the sample precision
            // one, so the height is at 5 and the width at 7, two bytes each. 0xEA60 is 60000.
            for (size_t i : {s.At + 5, s.At + 7})
                huge[i] = 0xEA, huge[i + 1] = 0x60;
        }
    struct TCase {
        std::string What;
        std::vector<uint8_t> Bytes;
        const char* Reason;
        // The APP1 segment in the marker list afterwards: its length, -1 for none, 0 unchecked.
        int32_t APP1 = 0;
    };
    // Segments stops after SOS, so segs.back() is the scan header. Cutting 4 bytes into it leaves
    // every table and marker but no scan, and the APP1 segment is complete with its 4000 bytes.
    // The cut 2000 bytes after the APP1 marker has to leave no such entry at all.
    std::vector<TCase> cases = {
        {"empty", {}, "no JPEG data"},
        {"SOI only", {0xFF, 0xD8, 0xFF}, "JPEG: "},
        {"two components", TwoComponentJpeg(), "samples"},
        {"cut inside the APP1 segment",
         std::vector<uint8_t>(good.begin(), good.begin() + long(app1.At + 2000)), "Premature end", -1},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + long(segs.back().At + 4)),
         "JPEG: ", 4000},
        {"60000 x 60000 in a small file", huge, "larger than the file's data can hold", 4000},
    };
    // The hostile files kept: each fails with a reason.
    const std::vector<TKeptInput> kept = KeptMalformedInputs("pxjpeg");
    // A lower limit on the number, so that a folder that is not found or is empty does not pass as
    // a test of nothing.
    EXPECT_GE(kept.size(), 2u);
    for (const TKeptInput& k : kept)
        cases.push_back({k.Name, k.Bytes, "JPEG: "});
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TPxImageIO io(nullptr);
        TFinishCounter counter;
        counter.Attach(io);
        TMemoryStream s;
        if (!c.Bytes.empty()) s.WriteBuffer(c.Bytes.data(), int64_t(c.Bytes.size()));
        s.SetPosition(0);
        io.LoadFromStreamJpeg(&s);
        EXPECT_TRUE(io.GetAborting());
        // The finish event has to come exactly once on failure too, since a caller may wait for it
        // to release what it holds.
        EXPECT_EQ(counter.Finished, 1);
        EXPECT_NE(io.GetErrorText().find(c.Reason), std::string::npos) << io.GetErrorText();
        // A segment cut by the end of the data is not kept with stand-in bytes; whole ones are.
        const TPxMarkerList& list = *io.GetParams()->JPEG_MarkerList;
        const int32_t at = list.IndexOf(0xE1);
        if (c.APP1 < 0) {
            EXPECT_EQ(at, -1) << list.GetMarkerLength(at);
        } else if (c.APP1 > 0) {
            ASSERT_GE(at, 0);
            EXPECT_EQ(list.GetMarkerLength(at), c.APP1);
        }
    }
    // The sizes of the huge file are read, without decoding it.
    TIOParamsVals q(nullptr);
    TPxBitmap none;
    // The size check that refuses this file in the loop belongs to decoding. A parameters-only
    // read still reports what the header claims, and no bitmap is allocated for it.
    EXPECT_FALSE(DecodeJpeg(huge, none, q, true).Aborted);
    EXPECT_EQ(q.Width, 60000);
    EXPECT_EQ(q.Height, 60000);
}

// A file that ends inside its picture keeps the rows decoded and fails; one that ends only before its
// end marker loads.
TEST_F(PxJpeg, TruncatedFilesKeepTheirRowsAndFail) {
    TPxBitmap scene;
    FillScene(scene, 320, 480);
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive);
        TIOParamsVals w(nullptr);
        w.JPEG_Progressive = progressive;
        const std::vector<uint8_t> good = EncodeJpeg(scene, w);
        TPxBitmap full;
        TIOParamsVals fp(nullptr);
        ASSERT_FALSE(DecodeJpeg(good, full, fp).Aborted);

        TPxBitmap cut;
        TIOParamsVals cp(nullptr);
        // Two thirds of the bytes end inside the entropy-coded data, after all the headers of the
        // sequential file.
        const TJpegRead r =
            DecodeJpeg(std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() * 2 / 3)), cut, cp);
        EXPECT_TRUE(r.Aborted);
        EXPECT_NE(r.Error.find("ends before the picture does"), std::string::npos) << r.Error;
        EXPECT_GT(cp.JPEG_WarningTot, 0);
        // The bitmap has its full height even though the data ran out. Callers have to look at
        // Aborted, not at the size, to know whether the picture is complete.
        ASSERT_EQ(cut.GetHeight(), 480);
        // Only a sequential file stores its rows in order. A progressive one is refined scan by
        // scan, so after a cut even the top rows can differ from the finished picture.
        if (!progressive) {
            // The first rows are there as in the whole file.
            for (int32_t y = 0; y < 100; ++y)
                for (int32_t x = 0; x < 320; ++x)
                    ASSERT_TRUE(cut.GetPixels(x, y) == full.GetPixels(x, y)) << x << "," << y;
        }

        TPxBitmap noEnd;
        TIOParamsVals np(nullptr);
        // The last two bytes are the end marker. All picture data is still there, so this must
        // neither fail nor change a pixel.
        const TJpegRead e = DecodeJpeg(std::vector<uint8_t>(good.begin(), good.end() - 2), noEnd, np);
        EXPECT_FALSE(e.Aborted) << e.Error;
        EXPECT_TRUE(SamePixels(noEnd, full));
    }
}

TEST_F(PxJpeg, FailedSavesSetAbortingWithTheirReason) {
    struct TCase {
        const char* What;
        int64_t Room;
        uint16_t MarkerLength;
        const char* Reason;
    };
    // 100 bytes run out while the headers are being written, 3000 only later. The third case has
    // ample room and fails for its marker: the 16-bit length field counts its own two bytes, so a
    // segment holds at most 65533 bytes and 65535 is refused.
    for (const TCase& c :
         {TCase{"a full stream", 3000, 0, "could not be written completely"},
          TCase{"a full stream at the headers", 100, 0, "could not be written completely"},
          TCase{"a marker longer than a segment holds", 1 << 30, 65535, "Bogus marker length"}}) {
        SCOPED_TRACE(c.What);
        TPxImageIO io(nullptr);
        FillScene(*io.GetPxBitmap(), 600, 400);
        if (c.MarkerLength > 0)
            io.GetParams()->JPEG_MarkerList->AddMarker(0xE2, std::vector<uint8_t>(c.MarkerLength).data(),
                                                       c.MarkerLength);
        TShortStream s(c.Room);
        io.SaveToStreamJpeg(&s);
        EXPECT_TRUE(io.GetAborting());
        EXPECT_NE(io.GetErrorText().find(c.Reason), std::string::npos) << io.GetErrorText();
        // A failed file save leaves the old file as it was.
        const std::string name = Dir.File("old.jpg");
        WriteAll(name, {1, 2, 3});
        // Only the marker case fails whatever the target is. The other two fail because of the
        // short stream, and saving them to a file would succeed.
        if (c.MarkerLength > 0) {
            // The stream save left the flag set. It is cleared so that the check after SaveToFile
            // speaks of that save alone.
            io.SetAborting(false);
            io.SaveToFile(name);
            EXPECT_TRUE(io.GetAborting());
            // The parentheses around the vector keep the preprocessor from splitting the macro's
            // arguments at the commas in the braces.
            EXPECT_EQ(ReadAll(name), (std::vector<uint8_t>{1, 2, 3}));
        }
    }
    // An empty picture writes nothing.
    TPxImageIO io(nullptr);
    // A picture without pixels has to fail before the first byte goes out, so the stream stays
    // empty and does not get a header without an image.
    io.GetPxBitmap()->Allocate(0, 0, px24RGB);
    TMemoryStream s;
    io.SaveToStreamJpeg(&s);
    EXPECT_TRUE(io.GetAborting());
    EXPECT_EQ(s.GetSize(), 0);
}

// A 1-bit picture is saved as its 24-bit form; progress reaches 100 and a stop ends a read quietly.
TEST_F(PxJpeg, OneBitPicturesAndProgress) {
    TPxImageIO io(nullptr);
    TPxBitmap& b = *io.GetPxBitmap();
    // A chessboard of 16-pixel squares: (3, 3) gives 0 and is black, (20, 3) gives 1 and is white.
    // The squares end on block borders, so at quality 100 both come back within the 8 levels
    // allowed below.
    b.Allocate(64, 64, px1g);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
            Pximageproc::_SetPixelbw(static_cast<uint8_t*>(b.GetScanLine(y)), x, (x / 16 + y / 16) % 2);
    TFinishCounter counter;
    counter.Attach(io);
    TMemoryStream s;
    io.GetParams()->JPEG_Quality = 100;
    io.SaveToStreamJpeg(&s);
    ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();
    EXPECT_EQ(counter.LastProgress, 100);
    EXPECT_EQ(b.GetPixelFormat(), px1g) << "the picture itself is not converted";

    TPxImageIO back(nullptr);
    TFinishCounter backCounter;
    backCounter.Attach(back);
    s.SetPosition(0);
    back.LoadFromStreamJpeg(&s);
    ASSERT_FALSE(back.GetAborting());
    EXPECT_EQ(backCounter.LastProgress, 100);
    TPxBitmap& got = *back.GetPxBitmap();
    EXPECT_LE(got.GetPixels(3, 3).g, 8);
    EXPECT_GE(got.GetPixels(20, 3).g, 247);

    // A handler that stops the read at half the rows.
    TPxImageIO stopped(nullptr);
    // The comparison is with 50 or more because a percentage may be passed over between two calls.
    // The handler runs inside the load of the same object, so the reader has to look at the flag
    // while it is decoding.
    stopped.SetOnProgress([&](TObject*, int32_t Percent) {
        if (Percent >= 50) stopped.SetAborting(true);
    });
    TPxBitmap scene;
    FillScene(scene, 100, 200);
    TIOParamsVals w(nullptr);
    const std::vector<uint8_t> file = EncodeJpeg(scene, w);
    TMemoryStream in;
    in.WriteBuffer(file.data(), int64_t(file.size()));
    in.SetPosition(0);
    stopped.LoadFromStreamJpeg(&in);
    EXPECT_TRUE(stopped.GetAborting());
    // Both a failure and a stop leave Aborting set. The empty text is what tells a caller that the
    // user ended it.
    EXPECT_EQ(stopped.GetErrorText(), "") << "a stop is no failure";
}

// The library's texts are formats; each value in them is replaced by a question mark, so a text
// that is nothing but a value becomes a single "?". Codes below or above the table, and those
// without a text, give an empty string instead of reading outside it.
TEST(PxJpegMessages, TheLibrarysTextsWithoutValues) {
    struct TCase {
        int32_t Code;
        const char* Text;
    };
    for (const TCase& c :
         {TCase{0, "Bogus message code ?"}, TCase{54, "Insufficient memory (case ?)"}, TCase{86, "?"},
          TCase{93, "?"}, TCase{73, ""}, TCase{74, ""}, TCase{-1, ""}, TCase{100000, ""}})
        EXPECT_EQ(Pxjpeg::MessageText(c.Code), c.Text) << c.Code;
    // Later codes as the library words them.
    EXPECT_FALSE(Pxjpeg::MessageText(124).empty());
    EXPECT_EQ(Pxjpeg::MessageText(124).find('%'), std::string::npos);
}

// ---------------------------------------------------------------------------------------------------
// Tables apart and undecoded colour (the TIFF reader's way in)

// A 16 x 16 picture of one colour (red, green, blue) written by libjpeg as an abbreviated image
// whose tables go to a stream of their own.
std::pair<std::vector<uint8_t>, std::vector<uint8_t>> AbbreviatedJpeg(uint8_t R, uint8_t G, uint8_t B) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    c.image_width = 16;
    c.image_height = 16;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    // Writes a stream of tables alone and marks them as sent. The image has to come from the same
    // compressor object afterwards, or the tables would not match and would not be left out.
    jpeg_write_tables(&c);
    std::vector<uint8_t> tables(mem, mem + size);
    std::free(mem);
    // The first buffer has been freed, so pointer and size are cleared. Otherwise jpeg_mem_dest
    // would take the stale pointer for a buffer supplied by the caller.
    mem = nullptr;
    size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    // FALSE leaves out the tables already marked as sent; TRUE would write them again and make the
    // image complete by itself.
    jpeg_start_compress(&c, FALSE);
    std::vector<JSAMPLE> row;
    for (int x = 0; x < 16; ++x)
        row.insert(row.end(), {R, G, B});
    JSAMPROW rows[1] = {row.data()};
    for (int y = 0; y < 16; ++y)
        jpeg_write_scanlines(&c, rows, 1);
    jpeg_finish_compress(&c);
    std::vector<uint8_t> image(mem, mem + size);
    std::free(mem);
    jpeg_destroy_compress(&c);
    return {tables, image};
}

TEST(PxJpegTables, AnImageWithItsTablesApartAndItsYCbCrSamples) {
    const auto [tables, image] = AbbreviatedJpeg(255, 0, 0);
    TMemoryStream t, i;
    t.WriteBuffer(tables.data(), int64_t(tables.size()));
    i.WriteBuffer(image.data(), int64_t(image.size()));
    struct TCase {
        bool Tables;
        bool KeepYCbCr;
        bool Fails;
        TRGB Pixel; // as the row holds it: blue, green, red or Y, Cb, Cr
    };
    // Red is Y 76, Cb 85, Cr 255 in JPEG's YCbCr.
    for (const TCase& c : {TCase{true, false, false, TRGB{0, 0, 255}},
                           TCase{true, true, false, TRGB{76, 85, 255}}, TCase{false, false, true, TRGB{}}}) {
        SCOPED_TRACE(testing::Message() << c.Tables << c.KeepYCbCr);
        // Both streams were read to some point by the case before, so both go back to the start.
        t.SetPosition(0);
        i.SetPosition(0);
        std::atomic<bool> abort{false};
        TProgressRec pr;
        pr.Aborting = &abort;
        TIOParamsVals p(nullptr);
        TPxBitmap b;
        // Called directly, since DecodeJpeg passes no tables stream and always asks for converted
        // colour. Without the tables, in the third case, the image has nothing to decode its data
        // with and the read has to fail.
        Pxjpeg::ReadJPegStream(&i, c.Tables ? &t : nullptr, &b, p, pr, false, c.KeepYCbCr);
        EXPECT_EQ(abort.load(), c.Fails) << pr.ErrorText;
        if (c.Fails) continue;
        ASSERT_EQ(b.GetWidth(), 16);
        const auto* row = static_cast<const uint8_t*>(b.GetScanLine(8));
        // TRGB holds blue, green and red in that order, so its fields stand for bytes 0, 1 and 2
        // of the row. For undecoded colour they are Y, Cb and Cr. Two levels are left for
        // quantisation at quality 95.
        EXPECT_NEAR(row[0], c.Pixel.b, 2);
        EXPECT_NEAR(row[1], c.Pixel.g, 2);
        EXPECT_NEAR(row[2], c.Pixel.r, 2);
    }
}

// ---------------------------------------------------------------------------------------------------
// IPTC injection

// Runs the injection over bytes; the result and what was written.
std::pair<bool, std::vector<uint8_t>> Inject(const std::vector<uint8_t>& Source, TPxIPTCInfoList* IPTC) {
    TMemoryStream in, out;
    in.WriteBuffer(Source.data(), int64_t(Source.size()));
    in.SetPosition(0);
    // Both streams are the caller's. What was written is returned on failure too, so that a test
    // can check whether a refusal came before the first byte.
    const bool ok = Pxjpeg::PxJpegInjectIPTC(&in, &out, IPTC);
    return {ok, StreamBytes(out)};
}

TEST_F(PxJpeg, InjectionLeavesOneIptcBlockAfterTheJfifHeader) {
    TPxBitmap scene;
    FillScene(scene, 80, 60);
    TIOParamsVals w(nullptr);
    TPxIPTCInfoList old;
    old.AddStringItem(2, 5, "Old title");
    std::vector<uint8_t> oldBlock;
    old.SaveToStandardBuffer(oldBlock, true);
    w.JPEG_MarkerList->AddMarker(0xE1, "Exif\0\0", 6);
    w.JPEG_MarkerList->AddMarker(0xED, oldBlock.data(), uint16_t(oldBlock.size()));
    // The same block twice: an injection that removed or replaced only the first one would leave
    // an old title behind.
    w.JPEG_MarkerList->AddMarker(0xED, oldBlock.data(), uint16_t(oldBlock.size()));
    std::vector<uint8_t> source = EncodeJpeg(scene, w);
    // What the injection is to leave: the old blocks gone, one new block after APP0.
    std::vector<uint8_t> expected = SegmentCodes(source), withoutIPTC;
    ASSERT_EQ(std::vector<uint8_t>(expected.begin(), expected.begin() + 5),
              (std::vector<uint8_t>{0xE0, 0xE1, 0xED, 0xED, 0xDB}));
    // From E0 E1 ED ED DB this leaves E0 E1 DB, which is the result for an empty list. With the
    // new block inserted at index 1 it becomes E0 ED E1 DB.
    expected.erase(std::remove(expected.begin(), expected.end(), 0xED), expected.end());
    withoutIPTC = expected;
    expected.insert(expected.begin() + 1, 0xED);
    // Fill bytes before a marker.
    const size_t dqt = Segments(source).at(4).At;
    // A marker may be preceded by any number of 0xFF bytes. Segments does not pass over them, so
    // the codes and the position of the table had to be taken before this insertion, and the
    // output compared below must come without them.
    source.insert(source.begin() + long(dqt), {0xFF, 0xFF, 0xFF});

    TPxIPTCInfoList fresh;
    // Record 2, number 5 is what exiftool calls ObjectName, and number 120 is its
    // Caption-Abstract; both are looked up under those names below.
    fresh.AddStringItem(2, 5, "Weather chart");
    fresh.AddStringItem(2, 120, "Bracknell 0000 UTC surface analysis");
    const auto [ok, out] = Inject(source, &fresh);
    EXPECT_TRUE(ok);
    EXPECT_EQ(SegmentCodes(out), expected) << "one APP13, right after APP0; fill bytes passed over";
    TPxIPTCInfoList back;
    const TSegment app13 = Segments(out).at(1);
    back.LoadFromStandardBuffer(app13.Data.data(), int32_t(app13.Data.size()));
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.GetStrings(0), "Weather chart");

    // The picture is untouched.
    TPxBitmap a, b;
    TIOParamsVals pa(nullptr), pb(nullptr);
    // The source still has its fill bytes here, so this also shows that the decoder accepts them.
    ASSERT_FALSE(DecodeJpeg(source, a, pa).Aborted);
    ASSERT_FALSE(DecodeJpeg(out, b, pb).Aborted);
    EXPECT_TRUE(SamePixels(a, b));

    if (!Exiftool.empty()) {
        const std::string name = Dir.File("iptc.jpg");
        WriteAll(name, out);
        const TRun r = RunCommand(Exiftool + " -s -IPTC:ObjectName -IPTC:Caption-Abstract " + name);
        EXPECT_EQ(r.Code, 0) << r.Out;
        EXPECT_NE(r.Out.find("ObjectName                      : Weather chart"), std::string::npos) << r.Out;
        EXPECT_NE(r.Out.find("Bracknell 0000 UTC surface analysis"), std::string::npos) << r.Out;
        EXPECT_EQ(r.Out.find("Old title"), std::string::npos) << r.Out;
    }

    // An empty list removes every APP13 and counts as placed.
    TPxIPTCInfoList none;
    const auto [removed, plain] = Inject(source, &none);
    EXPECT_TRUE(removed);
    EXPECT_EQ(SegmentCodes(plain), withoutIPTC);
}

TEST_F(PxJpeg, InjectionRefusesWhatItCannotDo) {
    TPxBitmap scene;
    FillScene(scene, 40, 40);
    TIOParamsVals w(nullptr);
    const std::vector<uint8_t> good = EncodeJpeg(scene, w);
    TIOParamsVals rgb(nullptr);
    rgb.JPEG_ColorSpace = ioJPEG_RGB;
    // An RGB file begins with Adobe's APP14 and has no JFIF header, so none of the segments that
    // mark the place for the block is there.
    const std::vector<uint8_t> noPlace = EncodeJpeg(scene, rgb);
    std::vector<uint8_t> shortLength = good;
    // Without added markers the quantisation table follows the JFIF header directly. Its length is
    // set to 1, which is impossible because the field counts its own two bytes; the other copy
    // gets a wrong code in the byte after 0xFF.
    const size_t dqt = Segments(good).at(1).At;
    shortLength[dqt + 2] = 0;
    shortLength[dqt + 3] = 1;
    std::vector<uint8_t> badMarker = good;
    badMarker[dqt + 1] = 0x30;
    TPxIPTCInfoList list;
    list.AddStringItem(2, 5, "title");
    TPxIPTCInfoList large;
    // 65520 bytes alone would fit the 65533 of a segment. What the block puts around them takes it
    // over the limit.
    large.AddBufferItem(2, 202, std::vector<uint8_t>(65520).data(), 65520);
    struct TCase {
        const char* What;
        const std::vector<uint8_t>& Source;
        TPxIPTCInfoList* List;
        // The size of the block can be known before anything is copied, so that case must leave
        // the output empty. The other faults are met while reading the source, when some segments
        // may already have been written.
        bool WritesNothing;
    };
    for (const TCase& c : {TCase{"a segment length below 2", shortLength, &list, false},
                           TCase{"a reserved marker code", badMarker, &list, false},
                           TCase{"no APP0, APP1 or APP13", noPlace, &list, false},
                           TCase{"a block larger than a segment", good, &large, true}}) {
        SCOPED_TRACE(c.What);
        const auto [ok, out] = Inject(c.Source, c.List);
        EXPECT_FALSE(ok);
        if (c.WritesNothing) {
            EXPECT_TRUE(out.empty());
        }
    }
    // A stream that takes too little.
    TMemoryStream in;
    in.WriteBuffer(good.data(), int64_t(good.size()));
    in.SetPosition(0);
    // 100 bytes cannot hold the copy, and the injection has to report the short write as a failure
    // instead of returning true for a cut file.
    TShortStream out(100);
    EXPECT_FALSE(Pxjpeg::PxJpegInjectIPTC(&in, &out, &list));
}

} // namespace
} // namespace pxjpeg_test
