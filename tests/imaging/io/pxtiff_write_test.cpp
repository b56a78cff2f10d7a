// The TIFF writer and the page edits: our pages in every compression and layout against libtiff's
// tools and ImageMagick's decoding, the entries the writer makes, PackBits, appending, deleting,
// extracting and inserting pages (checked by tiffinfo), pages whose values point elsewhere in the file,
// and the file-level edits that replace a file instead of rewriting it.
#include "pxcodec_fixtures.h"
#include "pxtiff_fixtures.h"

#include "imaging/io/pxjpeg.h"
#include "imaging/io/pxtiff.h"
#include "imaging/io/pxtiff_write.h"

#include <cmath>
#include <map>
#include <numeric>
#include <regex>
#include <tuple>

namespace pxtiff_write_test {

namespace {

class PxTiffWrite : public ::testing::Test {
protected:
    TScratchFolder Dir;
    const std::string Tiffinfo = Tool("/usr/bin/tiffinfo");
    const std::string Tiffcp = Tool("/usr/bin/tiffcp");
    const std::string Tiffdump = Tool("/usr/bin/tiffdump");
    const std::string Convert = MagickConvert();

    // ImageMagick's decoding of a TIFF file's page as 8-bit RGB.
    TRaw Decode(const std::string& File, int32_t Page = 0) {
        const std::string ppm = File + ".ppm";
        const TRun r = RunCommand(Convert + " '" + File + "[" + std::to_string(Page) +
                                  "]' -alpha off -colorspace sRGB -depth 8 ppm:" + ppm);
        EXPECT_EQ(r.Code, 0) << r.Out;
        return FromPnm(ReadAll(ppm));
    }
    // tiffinfo's account of a file; fails the test when tiffinfo reports an error.
    std::string Info(const std::string& File, const std::string& Options = "") {
        const TRun r = RunCommand(Tiffinfo + " " + Options + " " + File);
        EXPECT_EQ(r.Code, 0) << r.Out;
        EXPECT_EQ(r.Out.find("Error"), std::string::npos) << r.Out;
        return r.Out;
    }
    // The page names tiffinfo lists, in file order.
    std::vector<std::string> PageNames(const std::string& File) {
        const std::string info = Info(File);
        std::vector<std::string> r;
        const std::regex name("PageName: ([^\\n]*)");
        for (auto it = std::sregex_iterator(info.begin(), info.end(), name); it != std::sregex_iterator();
             ++it)
            r.push_back((*it)[1]);
        return r;
    }
};

// ---------------------------------------------------------------------------------------------------
// A small TIFF reader of the test's own, for the entries the writer makes

struct TTag {
    uint16_t Type = 0;
    uint32_t Count = 0;
    uint32_t Value = 0;
    // The value field's bytes as in the file.
    std::array<uint8_t, 4> Field{};
};
struct TPage {
    bool MM = false;
    std::map<uint16_t, TTag> Tags;
    bool Has(uint16_t Tag) const { return Tags.count(Tag) != 0; }
    uint32_t Short(uint16_t Tag) const {
        const TTag& t = Tags.at(Tag);
        return MM ? uint32_t(t.Field[0] << 8 | t.Field[1]) : uint32_t(t.Field[0] | t.Field[1] << 8);
    }
};
uint32_t FileGet(const std::vector<uint8_t>& F, size_t At, int Bytes, bool MM) {
    uint32_t v = 0;
    for (int i = 0; i < Bytes; ++i)
        v |= uint32_t(F.at(At + size_t(i))) << (8 * (MM ? Bytes - 1 - i : i));
    return v;
}
std::vector<TPage> Pages(const std::vector<uint8_t>& F) {
    std::vector<TPage> r;
    const bool mm = F.at(0) == 'M';
    for (uint32_t ifd = FileGet(F, 4, 4, mm); ifd != 0 && r.size() < 100;
         ifd = FileGet(F, ifd + 2 + 12 * FileGet(F, ifd, 2, mm), 4, mm)) {
        TPage p{mm, {}};
        const uint32_t n = FileGet(F, ifd, 2, mm);
        for (uint32_t i = 0; i < n; ++i) {
            const size_t e = ifd + 2 + 12 * i;
            TTag t{
                uint16_t(FileGet(F, e + 2, 2, mm)), FileGet(F, e + 4, 4, mm), FileGet(F, e + 8, 4, mm), {}};
            std::copy(&F[e + 8], &F[e + 12], t.Field.begin());
            p.Tags[uint16_t(FileGet(F, e, 2, mm))] = t;
        }
        r.push_back(p);
    }
    return r;
}

// Our reader's decoding of a page of a TIFF in memory.
TRaw LoadTiff(const std::vector<uint8_t>& File, int32_t Page = 0) {
    TMemoryStream s;
    TPxBitmap b;
    TIOParamsVals p(nullptr);
    p.TIFF_ImageIndex = Page;
    TProgressRun pr;
    int32_t pages = 0;
    std::unique_ptr<TPxMask> mask;
    Pxtiff::TIFFReadStream(&b, Fill(s, File), pages, &p, pr.Rec, false, mask, true, true);
    EXPECT_FALSE(pr.Abort.load()) << pr.Rec.ErrorText;
    return b.GetWidth() > 0 ? RawOf(b) : TRaw{};
}

// Saves a picture as a new TIFF in memory.
std::vector<uint8_t> SaveTiff(TPxBitmap& B, TIOParamsVals& P, TOutcome* Outcome = nullptr) {
    TMemoryStream s;
    TProgressRun pr;
    const int32_t n = Pxtiff::TIFFWriteStream(&s, false, &B, P, pr.Rec);
    if (Outcome != nullptr)
        *Outcome = pr.Outcome();
    else
        EXPECT_TRUE(n == 1 && !pr.Abort.load()) << pr.Rec.ErrorText;
    return StreamBytes(s);
}

// Adds a page to a TIFF in memory; the result and the bytes after.
int32_t AppendTiff(std::vector<uint8_t>& File, TPxBitmap& B, TIOParamsVals& P, TOutcome* Outcome = nullptr) {
    TMemoryStream s;
    Fill(s, File);
    TProgressRun pr;
    const int32_t n = Pxtiff::TIFFWriteStream(&s, true, &B, P, pr.Rec);
    if (Outcome != nullptr) *Outcome = pr.Outcome();
    File = StreamBytes(s);
    return n;
}

// A black and white picture of fax-like content: text-like blocks, thin lines, single pixels.
void FillBilevel(TPxBitmap& B, int32_t W, int32_t H) {
    B.Allocate(W, H, px1g);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const bool black = (x / 7 + y / 5) % 4 == 0 || (x * 3 + y) % 29 == 0 || x == y;
            Pximageproc::_SetPixelbw(static_cast<uint8_t*>(B.GetScanLine(y)), x, black ? 0 : 1);
        }
}

double Psnr(const TRaw& A, const TRaw& B) {
    double se = 0;
    for (size_t i = 0; i < A.Pixels.size(); ++i)
        for (auto [a, b] : {std::pair{A.Pixels[i].r, B.Pixels[i].r}, std::pair{A.Pixels[i].g, B.Pixels[i].g},
                            std::pair{A.Pixels[i].b, B.Pixels[i].b}})
            se += (double(a) - b) * (double(a) - b);
    const double mse = se / (3.0 * double(A.Pixels.size()));
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// ---------------------------------------------------------------------------------------------------
// Our pages against libtiff and ImageMagick

TEST_F(PxTiffWrite, EveryCompressionAndLayoutDecodesElsewhereAsSaved) {
    SKIP_WITHOUT(Tiffinfo, "libtiff-tools");
    REQUIRE_TOOLS(Convert);
    TPxBitmap bilevel, colours, grey, photo;
    // Odd widths: rows end inside a byte, and inside a CCITT code word.
    FillBilevel(bilevel, 203, 61);
    BitmapOf(Pattern(37, 23, 12), colours);
    FillFax(grey, 45, 31);
    BitmapOf(Gradient(64, 48), photo);
    struct TCase {
        const char* Name;
        TPxBitmap* Picture;
        int32_t Bits, Samples;
        TIOTIFFPhotometInterpret Photometric;
        TIOTIFFCompression Compression;
        uint32_t Code, PhotometricTag;
        // 0: exact; else how far a sample may be off (CMYK rounds) or, above 100, the least PSNR.
        int32_t Tolerance = 0;
    };
    const TIOTIFFPhotometInterpret rgb = ioTIFF_RGB;
    for (const TCase& c : {
             TCase{"1 bit uncompressed", &bilevel, 1, 1, rgb, ioTIFF_UNCOMPRESSED, 1, 1},
             TCase{"1 bit PackBits", &bilevel, 1, 1, rgb, ioTIFF_PACKBITS, 32773, 1},
             TCase{"Modified Huffman", &bilevel, 1, 1, rgb, ioTIFF_CCITT1D, 2, 0},
             TCase{"Group 3 1-D", &bilevel, 1, 1, rgb, ioTIFF_G3FAX1D, 3, 0},
             TCase{"Group 3 2-D", &bilevel, 1, 1, rgb, ioTIFF_G3FAX2D, 3, 0},
             TCase{"Group 4", &bilevel, 1, 1, rgb, ioTIFF_G4FAX, 4, 0},
             TCase{"1 bit asked as JPEG", &bilevel, 1, 1, rgb, ioTIFF_JPEG, 1, 1},
             TCase{"1 bit asked as palette", &bilevel, 1, 1, ioTIFF_RGBPALETTE, ioTIFF_PACKBITS, 32773, 1},
             TCase{"1 bit asked as CMYK", &bilevel, 1, 1, ioTIFF_CMYK, ioTIFF_UNCOMPRESSED, 1, 1},
             TCase{"RGB", &colours, 8, 3, rgb, ioTIFF_UNCOMPRESSED, 1, 2},
             TCase{"RGB PackBits", &photo, 8, 3, rgb, ioTIFF_PACKBITS, 32773, 2},
             TCase{"RGB asked as LZW", &colours, 8, 3, rgb, ioTIFF_LZW, 1, 2},
             TCase{"RGB asked as Group 4", &colours, 8, 3, rgb, ioTIFF_G4FAX, 1, 2},
             TCase{"palette 8 bits", &colours, 8, 1, rgb, ioTIFF_UNCOMPRESSED, 1, 3},
             TCase{"palette 4 bits PackBits", &colours, 4, 1, rgb, ioTIFF_PACKBITS, 32773, 3},
             TCase{"palette 2 bits", &colours, 2, 1, rgb, ioTIFF_UNCOMPRESSED, 1, 3, -1},
             TCase{"grey 8 bits", &grey, 8, 1, rgb, ioTIFF_UNCOMPRESSED, 1, 1},
             TCase{"grey 16 bits", &grey, 16, 1, rgb, ioTIFF_UNCOMPRESSED, 1, 1},
             TCase{"CMYK", &colours, 8, 3, ioTIFF_CMYK, ioTIFF_UNCOMPRESSED, 1, 5, 2},
             TCase{"JPEG", &photo, 8, 3, rgb, ioTIFF_JPEG, 7, 6, 130},
         }) {
        SCOPED_TRACE(c.Name);
        TIOParamsVals p(nullptr);
        p.BitsPerSample = c.Bits;
        p.SamplesPerPixel = c.Samples;
        p.TIFF_PhotometInterpret = c.Photometric;
        p.TIFF_Compression = c.Compression;
        p.TIFF_JPEGQuality = 95;
        const std::vector<uint8_t> file = SaveTiff(*c.Picture, p);
        const std::vector<TPage> pages = Pages(file);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0].Short(259), c.Code);
        EXPECT_EQ(pages[0].Short(262), c.PhotometricTag);
        EXPECT_EQ(pages[0].Has(317), false) << "no predictor without LZW";

        const std::string name = Dir.File("ours.tif"), copy = Dir.File("copy.tif");
        WriteAll(name, file);
        Info(name, "-D");
        // libtiff decodes every strip and writes it out again uncompressed.
        const TRun r = RunCommand(Tiffcp + " -c none " + name + " " + copy);
        ASSERT_EQ(r.Code, 0) << r.Out;
        ASSERT_EQ(r.Out.find("Error"), std::string::npos) << r.Out;
        const TRaw theirs = Decode(copy), source = RawOf(*c.Picture);
        ASSERT_EQ(theirs.Pixels.size(), source.Pixels.size());
        // Our reader takes our file, and libtiff's uncompressed copy of it, as ImageMagick decodes it.
        for (const TRaw& ours : {LoadTiff(file), LoadTiff(ReadAll(copy))}) {
            if (c.Tolerance > 100)
                EXPECT_GE(Psnr(ours, theirs), 40.0);
            else
                EXPECT_TRUE(ours == theirs) << FirstDifference(ours, theirs);
        }
        if (c.Tolerance == 0) {
            EXPECT_TRUE(theirs == source) << FirstDifference(theirs, source);
        } else if (c.Tolerance > 100) {
            // The strip is the JPEG our codec writes: decoded as a bare JPEG it gives the same picture.
            TMemoryStream jpeg;
            TIOParamsVals jp(nullptr);
            jp.JPEG_Quality = p.TIFF_JPEGQuality;
            TProgressRun pr;
            Pxjpeg::WriteJPegStream(&jpeg, c.Picture, jp, pr.Rec);
            WriteAll(Dir.File("bare.jpg"), StreamBytes(jpeg));
            EXPECT_GE(Psnr(theirs, Decode(Dir.File("bare.jpg"))), 40.0);
            EXPECT_GE(Psnr(theirs, source), 30.0);
        } else if (c.Tolerance > 0) {
            for (size_t i = 0; i < source.Pixels.size(); ++i)
                ASSERT_LE(std::abs(int(theirs.Pixels[i].r) - source.Pixels[i].r) +
                              std::abs(int(theirs.Pixels[i].g) - source.Pixels[i].g) +
                              std::abs(int(theirs.Pixels[i].b) - source.Pixels[i].b),
                          c.Tolerance)
                    << "pixel " << i;
        }
    }
}

// Layout choices the parameters lead to, seen in the entries written.
TEST_F(PxTiffWrite, ParametersChooseTheLayout) {
    TPxBitmap bilevel, grey, colours, black;
    FillBilevel(bilevel, 16, 4);
    FillFax(grey, 16, 4);
    BitmapOf(Pattern(16, 4, 5), colours);
    black.Allocate(3, 2, px24RGB);
    struct TCase {
        const char* Name;
        TPxBitmap* Picture;
        int32_t Bits, Samples;
        TIOTIFFPhotometInterpret Photometric;
        uint32_t PhotometricTag, SamplesTag, ColorMapCount;
    };
    for (const TCase& c : {
             TCase{"a 1-bit picture with the defaults is written as RGB", &bilevel, 8, 3, ioTIFF_RGB, 2, 3,
                   0},
             TCase{"grey picture, 1 sample of 8 bits", &grey, 8, 1, ioTIFF_RGB, 1, 1, 0},
             TCase{"colour picture, 1 sample of 8 bits", &colours, 8, 1, ioTIFF_RGB, 3, 1, 768},
             TCase{"palette asked with 3 samples", &colours, 8, 3, ioTIFF_RGBPALETTE, 2, 3, 0},
             TCase{"grey asked with 3 samples", &grey, 8, 3, ioTIFF_BLACKISZERO, 2, 3, 0},
             TCase{"YCbCr without JPEG", &colours, 8, 3, ioTIFF_YCBCR, 2, 3, 0},
             TCase{"16 bits with 3 samples", &colours, 16, 3, ioTIFF_RGB, 2, 3, 0},
             TCase{"CIELab", &colours, 8, 3, ioTIFF_CIELAB, 8, 3, 0},
         }) {
        SCOPED_TRACE(c.Name);
        TIOParamsVals p(nullptr);
        p.BitsPerSample = c.Bits;
        p.SamplesPerPixel = c.Samples;
        p.TIFF_PhotometInterpret = c.Photometric;
        const TPage page = Pages(SaveTiff(*c.Picture, p))[0];
        EXPECT_EQ(page.Short(262), c.PhotometricTag);
        EXPECT_EQ(page.Short(277), c.SamplesTag);
        EXPECT_EQ(page.Has(320) ? page.Tags.at(320).Count : 0u, c.ColorMapCount);
    }

    // CMYK of black: cyan, magenta and yellow full, key 254 (the maximum of 0 counts as 1).
    TIOParamsVals p(nullptr);
    p.TIFF_PhotometInterpret = ioTIFF_CMYK;
    const std::vector<uint8_t> file = SaveTiff(black, p);
    const TPage page = Pages(file)[0];
    EXPECT_EQ(page.Tags.at(279).Value, 24u);
    const uint32_t strip = page.Tags.at(273).Value;
    for (uint32_t i = 0; i < 24; ++i)
        EXPECT_EQ(file[strip + i], i % 4 == 3 ? 254 : 255) << "byte " << i;
    EXPECT_EQ(p.SamplesPerPixel, 4) << "the params say what was written";
}

// Texts of up to 4 bytes (3 letters and the NUL) sit in the entry itself, longer ones at an offset;
// empty texts and page numbers of 0 write no entry; the IPTC block counts 4-byte units.
TEST_F(PxTiffWrite, SmallValuesSitInTheirEntry) {
    TPxBitmap b;
    FillBilevel(b, 9, 3);
    TIOParamsVals p(nullptr);
    p.BitsPerSample = 1;
    p.SamplesPerPixel = 1;
    p.TIFF_PageName = "abc";
    p.TIFF_DocumentName = "four";
    p.TIFF_ImageDescription = "";
    p.IPTC_Info->AddStringItem(2, 5, "Title");
    std::vector<uint8_t> iptc;
    p.IPTC_Info->SaveToStandardBuffer(iptc, false);
    const std::vector<uint8_t> file = SaveTiff(b, p);
    const TPage page = Pages(file)[0];
    EXPECT_EQ(page.Tags.at(285).Count, 4u);
    EXPECT_EQ(page.Tags.at(285).Field, (std::array<uint8_t, 4>{'a', 'b', 'c', 0}));
    EXPECT_EQ(page.Tags.at(269).Count, 5u);
    EXPECT_EQ(std::string(file.begin() + page.Tags.at(269).Value, file.begin() + page.Tags.at(269).Value + 5),
              std::string("four", 5));
    EXPECT_FALSE(page.Has(270));
    EXPECT_FALSE(page.Has(297));
    EXPECT_EQ(page.Tags.at(33723).Type, 4);
    EXPECT_EQ(page.Tags.at(33723).Count, (iptc.size() + 3) / 4);
    EXPECT_TRUE(std::equal(iptc.begin(), iptc.end(), file.begin() + page.Tags.at(33723).Value));

    if (Tiffdump.empty()) GTEST_SKIP() << "libtiff-tools is not installed: run scripts/setup";
    const std::string name = Dir.File("small.tif");
    WriteAll(name, file);
    const TRun r = RunCommand(Tiffdump + " " + name);
    ASSERT_EQ(r.Code, 0) << r.Out;
    EXPECT_NE(r.Out.find("PageName (285) ASCII (2) 4<abc\\0>"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("DocumentName (269) ASCII (2) 5<four\\0>"), std::string::npos) << r.Out;
    EXPECT_EQ(PageNames(name), (std::vector<std::string>{"abc"}));
}

TEST_F(PxTiffWrite, PackBitsCodesRunsAndLiterals) {
    auto rep = [](size_t N, uint8_t V) { return std::vector<uint8_t>(N, V); };
    auto cat = [](std::vector<uint8_t> A, const std::vector<uint8_t>& B) {
        A.insert(A.end(), B.begin(), B.end());
        return A;
    };
    std::vector<uint8_t> ramp(130);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = uint8_t(i);
    struct TCase {
        const char* Name;
        std::vector<uint8_t> In, Out;
    };
    for (const TCase& c : {
             TCase{"empty", {}, {}},
             TCase{"one byte", {7}, {0, 7}},
             TCase{"runs of 2 and 3 stay literal", {1, 1, 2, 2, 2, 3}, {5, 1, 1, 2, 2, 2, 3}},
             TCase{"a run of 4", {9, 5, 5, 5, 5, 9}, {0, 9, 0xFD, 5, 0, 9}},
             TCase{"a run of 128", rep(128, 0), {0x81, 0}},
             TCase{"a run of 130 is split", rep(130, 6), {0x81, 6, 1, 6, 6}},
             TCase{"a literal of 130 is split at 128", ramp,
                   cat(cat({127}, std::vector<uint8_t>(ramp.begin(), ramp.begin() + 128)), {1, 128, 129})},
         }) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> out;
        Pxtiff::PackBitsEncode(c.In.data(), int32_t(c.In.size()), out);
        EXPECT_EQ(out, c.Out);
    }
}

// Two pages saved one after the other into one stream with stream headers load back one after the
// other, each leaving the stream after its own bytes.
TEST_F(PxTiffWrite, PagesWithStreamHeadersFollowOneAnother) {
    TPxBitmap first, second;
    FillBilevel(first, 30, 7);
    BitmapOf(Pattern(11, 5, 4), second);
    TMemoryStream s;
    TPxImageIO io(nullptr);
    io.SetStreamHeaders(true);
    io.SetAttachedPxBitmap(&first);
    io.GetParams()->BitsPerSample = 1;
    io.GetParams()->SamplesPerPixel = 1;
    io.GetParams()->TIFF_Compression = ioTIFF_G4FAX;
    io.SaveToStreamTIFF(&s);
    io.SetAttachedPxBitmap(&second);
    io.GetParams()->SetDefaultParams();
    io.SaveToStreamTIFF(&s);
    ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();
    s.SetPosition(0);
    TPxBitmap back;
    TPxImageIO reader(nullptr);
    reader.SetStreamHeaders(true);
    reader.SetAttachedPxBitmap(&back);
    for (TPxBitmap* expected : {&first, &second}) {
        EXPECT_EQ(reader.LoadFromStreamTIFF(&s), 1);
        ASSERT_FALSE(reader.GetAborting()) << reader.GetErrorText();
        EXPECT_TRUE(RawOf(back) == RawOf(*expected)) << FirstDifference(RawOf(back), RawOf(*expected));
    }
    EXPECT_EQ(s.GetPosition(), s.GetSize());
}

// ---------------------------------------------------------------------------------------------------
// Appending pages

// Four pages named p0 .. p3, written by appending.
std::vector<uint8_t> FourPages(TPxBitmap& B) {
    TIOParamsVals p(nullptr);
    p.BitsPerSample = 1;
    p.SamplesPerPixel = 1;
    p.TIFF_Compression = ioTIFF_G4FAX;
    p.TIFF_PageName = "p0";
    std::vector<uint8_t> f = SaveTiff(B, p);
    for (int32_t i = 1; i < 4; ++i) {
        p.TIFF_PageName = "p" + std::to_string(i);
        p.TIFF_ImageIndex = i;
        EXPECT_EQ(AppendTiff(f, B, p), i + 1);
    }
    return f;
}

TEST_F(PxTiffWrite, AppendedPagesGoWhereTheIndexSays) {
    SKIP_WITHOUT(Tiffinfo, "libtiff-tools");
    TPxBitmap b;
    FillBilevel(b, 40, 10);
    std::vector<uint8_t> f = FourPages(b);
    const std::string name = Dir.File("four.tif");
    WriteAll(name, f);
    EXPECT_EQ(PageNames(name), (std::vector<std::string>{"p0", "p1", "p2", "p3"}));

    TIOParamsVals p(nullptr);
    struct TCase {
        int32_t Index;
        std::vector<std::string> Names;
    };
    for (const TCase& c :
         {TCase{0, {"new", "p0", "p1", "p2", "p3"}}, TCase{2, {"p0", "p1", "new", "p2", "p3"}},
          TCase{4, {"p0", "p1", "p2", "p3", "new"}}, TCase{99, {"p0", "p1", "p2", "p3", "new"}}}) {
        SCOPED_TRACE(c.Index);
        std::vector<uint8_t> g = f;
        p.TIFF_PageName = "new";
        p.TIFF_ImageIndex = c.Index;
        EXPECT_EQ(AppendTiff(g, b, p), 5);
        WriteAll(name, g);
        EXPECT_EQ(PageNames(name), c.Names);
    }
}

TEST_F(PxTiffWrite, AppendsThatCannotBeMadeAreRefused) {
    TPxBitmap b;
    FillBilevel(b, 8, 2);
    TIOParamsVals p(nullptr);
    const std::vector<uint8_t> f = SaveTiff(b, p);
    std::vector<uint8_t> mm = f;
    mm[0] = mm[1] = 'M';
    struct TCase {
        const char* Name;
        std::vector<uint8_t> File;
        int32_t Index;
    };
    for (const TCase& c : {TCase{"negative index", f, -1}, TCase{"big-endian file", mm, 0},
                           TCase{"no TIFF", {'G', 'I', 'F', '8'}, 0}}) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> g = c.File;
        p.TIFF_ImageIndex = c.Index;
        TOutcome o;
        EXPECT_EQ(AppendTiff(g, b, p, &o), 0);
        EXPECT_TRUE(o.Aborted);
        EXPECT_FALSE(o.Why.empty());
        EXPECT_EQ(g, c.File) << "nothing written";
    }
}

// A page that fails while its strip is written is never linked in: the file reads as it was.
TEST_F(PxTiffWrite, AFailedAppendLeavesTheFileAsItWas) {
    TPxBitmap b;
    BitmapOf(Gradient(50, 40), b);
    TIOParamsVals p(nullptr);
    const std::vector<uint8_t> f = SaveTiff(b, p);
    TFullStream s(int64_t(f.size()) + 1000);
    Fill(s, f);
    TProgressRun pr;
    p.TIFF_ImageIndex = 0;
    EXPECT_EQ(Pxtiff::TIFFWriteStream(&s, true, &b, p, pr.Rec), 0);
    EXPECT_TRUE(pr.Abort.load());
    const std::vector<uint8_t> g = StreamBytes(s);
    EXPECT_TRUE(std::equal(f.begin(), f.end(), g.begin()))
        << "the old bytes and the header pointer are unchanged";
    EXPECT_EQ(Pages(g).size(), 1u);
}

// CIELab pages hold standard CIE L*a*b* (D65 white, stated in the page; L* x 2.55, a* and b* as signed
// bytes): our reader, libtiff and ImageMagick show the colours saved, and a Lab file of ImageMagick
// reads as its source.
TEST_F(PxTiffWrite, CIELabPagesHoldStandardLab) {
    struct TColour {
        const char* Name;
        TRGB Rgb; // blue, green, red
        TPxLAB Lab;
        // How far another decoder may land: at the edge of the gamut a step of a* or b* moves a
        // channel near 0 by up to about 30.
        int32_t Elsewhere;
    };
    const TColour colours[] = {
        {"red", {0, 0, 255}, {136, 80, 67}, 32},       {"lime", {0, 255, 0}, {224, -86, 83}, 32},
        {"blue", {255, 0, 0}, {82, 79, -108}, 32},     {"white", {255, 255, 255}, {255, 0, 0}, 10},
        {"black", {0, 0, 0}, {0, 0, 0}, 10},           {"grey", {128, 128, 128}, {137, 0, 0}, 10},
        {"olive", {40, 160, 150}, {161, -19, 57}, 10}, {"brick", {50, 60, 200}, {119, 55, 38}, 10},
        {"sky", {220, 160, 90}, {163, -4, -37}, 10},
    };
    const int32_t n = int32_t(std::size(colours));
    TPxBitmap b;
    b.Allocate(n, 1, px24RGB);
    for (int32_t x = 0; x < n; ++x)
        b.SetPixels_ie24RGB(x, 0, colours[x].Rgb);
    TIOParamsVals p(nullptr);
    p.TIFF_PhotometInterpret = ioTIFF_CIELAB;
    const std::vector<uint8_t> file = SaveTiff(b, p);
    const TPage page = Pages(file)[0];
    ASSERT_EQ(page.Short(262), 8u);
    ASSERT_TRUE(page.Has(318));
    EXPECT_EQ(page.Tags.at(318).Count, 2u);
    const uint32_t white = page.Tags.at(318).Value;
    EXPECT_EQ(
        (std::vector<uint32_t>{FileGet(file, white, 4, false), FileGet(file, white + 4, 4, false),
                               FileGet(file, white + 8, 4, false), FileGet(file, white + 12, 4, false)}),
        (std::vector<uint32_t>{3127, 10000, 3290, 10000}))
        << "the D65 white";
    const uint32_t strip = page.Tags.at(273).Value;
    // Close to the colour saved: 8-bit Lab keeps a colour to within a few steps.
    auto near = [](const TRGB& A, const TRGB& B, int32_t By = 8) {
        return std::abs(A.r - B.r) <= By && std::abs(A.g - B.g) <= By && std::abs(A.b - B.b) <= By;
    };
    const TRaw ours = LoadTiff(file);
    for (int32_t x = 0; x < n; ++x) {
        SCOPED_TRACE(colours[x].Name);
        EXPECT_EQ((TPxLAB{file[strip + 3 * size_t(x)], int8_t(file[strip + 3 * size_t(x) + 1]),
                          int8_t(file[strip + 3 * size_t(x) + 2])}),
                  colours[x].Lab);
        EXPECT_TRUE(near(ours.At(x, 0), colours[x].Rgb)) << ::testing::PrintToString(ours.At(x, 0));
    }
    if (Tiffinfo.empty() || Convert.empty()) GTEST_SKIP() << "libtiff-tools or ImageMagick is missing";
    const std::string name = Dir.File("lab.tif"), rgba = Dir.File("rgba.tif");
    WriteAll(name, file);
    const TRun r = RunCommand(Tool("/usr/bin/tiff2rgba") + " -c none " + name + " " + rgba);
    ASSERT_EQ(r.Code, 0) << r.Out;
    const TRaw libtiff = LoadTiff(ReadAll(rgba)), magick = Decode(name);
    for (int32_t x = 0; x < n; ++x) {
        SCOPED_TRACE(colours[x].Name);
        EXPECT_TRUE(near(libtiff.At(x, 0), colours[x].Rgb, colours[x].Elsewhere))
            << ::testing::PrintToString(libtiff.At(x, 0));
        EXPECT_TRUE(near(magick.At(x, 0), colours[x].Rgb, colours[x].Elsewhere))
            << ::testing::PrintToString(magick.At(x, 0));
    }
    // ImageMagick's own Lab file reads as ImageMagick reads it. Its a* and b* lie about 2 below the
    // standard values (its white is a* = b* = -2), which its own reading undoes: near the edge of the
    // gamut a channel close to 0 differs by up to about 20, the rest by a step or two.
    WriteAll(Dir.File("src.ppm"), Ppm(Gradient(37, 23)));
    const TRun im = RunCommand(Convert + " " + Dir.File("src.ppm") +
                               " -colorspace Lab -depth 8 -compress none " + Dir.File("im.tif"));
    ASSERT_EQ(im.Code, 0) << im.Out;
    const std::vector<uint8_t> theirs = ReadAll(Dir.File("im.tif"));
    ASSERT_EQ(Pages(theirs)[0].Short(262), 8u) << "the case tests what it names";
    const TRaw read = LoadTiff(theirs), expected = Decode(Dir.File("im.tif"));
    ASSERT_EQ(read.Pixels.size(), expected.Pixels.size());
    EXPECT_LE(Tiffread::MaxDifference(read, expected), 24);
    int64_t off = 0;
    for (size_t i = 0; i < expected.Pixels.size(); ++i)
        for (auto [a, b] : {std::pair{read.Pixels[i].r, expected.Pixels[i].r},
                            std::pair{read.Pixels[i].g, expected.Pixels[i].g},
                            std::pair{read.Pixels[i].b, expected.Pixels[i].b}})
            off += std::abs(a - b);
    EXPECT_LE(double(off) / double(3 * expected.Pixels.size()), 2.0);
}

// Positions are unsigned fractions: one that 10000ths cannot hold in 32 bits is written in whole units,
// and one left of or above the page (negative) as 0.
TEST_F(PxTiffWrite, PositionsKeepTheirValue) {
    TPxBitmap b;
    FillBilevel(b, 9, 3);
    struct TCase {
        int32_t Pos, Read;
    };
    for (const TCase& c : {TCase{3, 3}, TCase{429496, 429496}, TCase{500000, 500000},
                           TCase{INT32_MAX, INT32_MAX}, TCase{-7, 0}, TCase{INT32_MIN, 0}}) {
        SCOPED_TRACE(c.Pos);
        TIOParamsVals p(nullptr);
        p.TIFF_XPos = c.Pos;
        p.TIFF_YPos = c.Pos;
        const std::vector<uint8_t> file = SaveTiff(b, p);
        TMemoryStream s;
        TPxBitmap read;
        TIOParamsVals q(nullptr);
        TProgressRun pr;
        int32_t pages = 0;
        std::unique_ptr<TPxMask> mask;
        Pxtiff::TIFFReadStream(&read, Fill(s, file), pages, &q, pr.Rec, true, mask, true, true);
        ASSERT_FALSE(pr.Abort.load()) << pr.Rec.ErrorText;
        EXPECT_EQ(q.TIFF_XPos, c.Read);
        EXPECT_EQ(q.TIFF_YPos, c.Read);
    }
}

// ---------------------------------------------------------------------------------------------------
// Page edits

struct TEdited {
    int32_t Result = 0;
    std::vector<uint8_t> File;
};
TEdited Delete(const std::vector<uint8_t>& File, const std::vector<int32_t>& Indexes) {
    TMemoryStream s;
    TEdited r;
    r.Result = Pxtiff::_DeleteTIFFImStreamGroup(Fill(s, File), Indexes);
    r.File = StreamBytes(s);
    return r;
}
TEdited Insert(const std::vector<uint8_t>& Source, const std::vector<uint8_t>& Pages, int32_t Index) {
    TMemoryStream a, b, out;
    TEdited r;
    r.Result = Pxtiff::_InsertTIFFImStream(Fill(a, Source), Fill(b, Pages), Index, &out);
    r.File = StreamBytes(out);
    return r;
}

TEST_F(PxTiffWrite, DeletesKeepTheOtherPagesInOrder) {
    SKIP_WITHOUT(Tiffinfo, "libtiff-tools");
    REQUIRE_TOOLS(Convert);
    TPxBitmap b;
    FillBilevel(b, 40, 10);
    const std::vector<uint8_t> four = FourPages(b);
    struct TCase {
        std::vector<int32_t> Indexes;
        std::vector<std::string> Names;
    };
    for (const TCase& c : {TCase{{0, 2}, {"p1", "p3"}}, TCase{{2, 0}, {"p1", "p3"}},
                           TCase{{3, 3, 9}, {"p0", "p1", "p2"}}, TCase{{0, 1, 2, 3}, {}}}) {
        SCOPED_TRACE(::testing::PrintToString(c.Indexes));
        const TEdited d = Delete(four, c.Indexes);
        EXPECT_EQ(d.Result, int32_t(c.Names.size()));
        if (c.Names.empty()) continue;
        const std::string name = Dir.File("deleted.tif");
        WriteAll(name, d.File);
        EXPECT_EQ(PageNames(name), c.Names);
        EXPECT_TRUE(Decode(name, int32_t(c.Names.size()) - 1) == RawOf(b));
    }
    // Indexes that name no page leave the file as it was, and so does a stream without a TIFF.
    EXPECT_EQ(Delete(four, {-1, 4}).File, four);
    EXPECT_EQ(Delete(four, {-1, 4}).Result, 4);
    const std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};
    EXPECT_EQ(Delete(gif, {0}).Result, 0);
    EXPECT_EQ(Delete(gif, {0}).File, gif);
}

TEST_F(PxTiffWrite, ExtractKeepsThePageAndItsByteOrder) {
    SKIP_WITHOUT(Tiffcp, "libtiff-tools");
    REQUIRE_TOOLS(Convert);
    TPxBitmap b;
    FillBilevel(b, 40, 10);
    WriteAll(Dir.File("four.tif"), FourPages(b));
    for (const char* order : {"-L", "-B"}) {
        SCOPED_TRACE(order);
        const std::string name = Dir.File("ordered.tif"), one = Dir.File("one.tif");
        const TRun r = RunCommand(Tiffcp + " " + order + " " + Dir.File("four.tif") + " " + name);
        ASSERT_EQ(r.Code, 0) << r.Out;
        TMemoryStream src, dest;
        Fill(src, ReadAll(name));
        ASSERT_TRUE(Pxtiff::_ExtractTIFFImStream(&src, 1, &dest));
        const std::vector<uint8_t> f = StreamBytes(dest);
        EXPECT_EQ(f[0], order[1] == 'B' ? 'M' : 'I');
        WriteAll(one, f);
        EXPECT_EQ(PageNames(one), (std::vector<std::string>{"p1"}));
        EXPECT_TRUE(Decode(one) == RawOf(b));
        EXPECT_TRUE(LoadTiff(f) == RawOf(b));
        TMemoryStream none;
        EXPECT_FALSE(Pxtiff::_ExtractTIFFImStream(&src, 4, &none));
        EXPECT_EQ(none.GetSize(), 0);
    }
}

TEST_F(PxTiffWrite, InsertPutsEveryPageBeforeTheIndex) {
    SKIP_WITHOUT(Tiffcp, "libtiff-tools");
    TPxBitmap b;
    FillBilevel(b, 40, 10);
    const std::vector<uint8_t> four = FourPages(b);
    TIOParamsVals p(nullptr);
    p.TIFF_PageName = "q0";
    std::vector<uint8_t> two = SaveTiff(b, p);
    p.TIFF_PageName = "q1";
    p.TIFF_ImageIndex = 1;
    AppendTiff(two, b, p);
    struct TCase {
        int32_t Index, Inserted;
        std::vector<std::string> Names;
    };
    for (const TCase& c : {
             TCase{0, 2, {"q0", "q1", "p0", "p1", "p2", "p3"}},
             TCase{2, 2, {"p0", "p1", "q0", "q1", "p2", "p3"}},
             TCase{4, 2, {"p0", "p1", "p2", "p3", "q0", "q1"}},
             TCase{5, 0, {"p0", "p1", "p2", "p3"}},
             TCase{-1, 0, {"p0", "p1", "p2", "p3"}},
         }) {
        SCOPED_TRACE(c.Index);
        const TEdited e = Insert(four, two, c.Index);
        EXPECT_EQ(e.Result, c.Inserted);
        WriteAll(Dir.File("inserted.tif"), e.File);
        EXPECT_EQ(PageNames(Dir.File("inserted.tif")), c.Names);
    }
    // Big-endian pages into a little-endian file would make a file of mixed byte order: refused.
    WriteAll(Dir.File("two.tif"), two);
    const TRun r = RunCommand(Tiffcp + " -B " + Dir.File("two.tif") + " " + Dir.File("two-mm.tif"));
    ASSERT_EQ(r.Code, 0) << r.Out;
    const TEdited e = Insert(four, ReadAll(Dir.File("two-mm.tif")), 1);
    EXPECT_EQ(e.Result, 0);
    WriteAll(Dir.File("inserted.tif"), e.File);
    EXPECT_EQ(PageNames(Dir.File("inserted.tif")), (std::vector<std::string>{"p0", "p1", "p2", "p3"}));
}

// A page that states no strip byte counts (readers take each strip as far as it needs) is copied with
// its strips whole and gains the counts: uncompressed strips by their rows, others up to the next
// strip or the end of the file.
TEST_F(PxTiffWrite, CopiedPagesWithoutByteCountsKeepTheirStrips) {
    using namespace Tiffread;
    constexpr uint32_t W = 6, H = 5;
    std::vector<uint8_t> rows;
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x)
            rows.insert(rows.end(), {uint8_t(x * 40), uint8_t(y * 50), uint8_t(x + y)});
    const size_t row = 3 * W;
    TTiffFile f;
    // Page 0: uncompressed, strips of 2 rows with other bytes between them.
    std::vector<uint32_t> plain;
    for (uint32_t y = 0; y < H; y += 2) {
        plain.push_back(f.Data(std::vector<uint8_t>(rows.begin() + long(y * row),
                                                    rows.begin() + long(std::min(y + 2, H) * row))));
        f.Data({0xEE, 0xEE, 0xEE, 0xEE});
    }
    // Page 1: PackBits, one literal packet a row, strips of 3 rows.
    std::vector<uint32_t> packed;
    for (uint32_t y = 0; y < H; y += 3) {
        std::vector<uint8_t> strip;
        for (uint32_t k = y; k < std::min(y + 3, H); ++k) {
            strip.push_back(uint8_t(row - 1));
            strip.insert(strip.end(), rows.begin() + long(k * row), rows.begin() + long((k + 1) * row));
        }
        packed.push_back(f.Data(strip));
    }
    auto tags = [&](uint32_t Compression, uint32_t RowsPerStrip, const std::vector<uint32_t>& Offsets) {
        return std::vector<TTiffTag>{
            Long(256, {W}),  Long(257, {H}),     Short(258, {8, 8, 8}), Short(259, {Compression}),
            Short(262, {2}), Long(273, Offsets), Short(277, {3}),       Long(278, {RowsPerStrip})};
    };
    f.Page(tags(1, 2, plain));
    f.Page(tags(32773, 3, packed));
    TRaw expected{int32_t(W), int32_t(H), {}};
    for (size_t i = 0; i < rows.size(); i += 3)
        expected.Pixels.push_back(TRGB{rows[i + 2], rows[i + 1], rows[i]});
    for (int32_t page : {0, 1}) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(LoadTiff(f.Bytes(), page) == expected) << "the source reads whole";
        TMemoryStream src, dest;
        ASSERT_TRUE(Pxtiff::_ExtractTIFFImStream(Fill(src, f.Bytes()), page, &dest));
        const std::vector<uint8_t> one = StreamBytes(dest);
        const TRaw copy = LoadTiff(one);
        EXPECT_TRUE(copy == expected) << FirstDifference(copy, expected);
        const TPage p = Pages(one)[0];
        ASSERT_TRUE(p.Has(279));
        EXPECT_EQ(p.Tags.at(279).Count, page == 0 ? 3u : 2u);
        if (page == 0) {
            EXPECT_EQ(FileGet(one, p.Tags.at(279).Value + 8, 4, false), uint32_t(row));
        }
        if (Tiffinfo.empty()) continue;
        WriteAll(Dir.File("one.tif"), one);
        Info(Dir.File("one.tif"), "-D");
    }
}

// A page built by hand the way older writers made them: SHORT strip offsets and byte counts, a
// 3-letter name and a 4-byte IPTC block in their entries, a sub-image directory and an embedded JPEG
// stream after the strip.
std::vector<uint8_t> HandMadePage() {
    std::vector<uint8_t> f = {'I', 'I', 42, 0};
    Put32(f, 8);
    const uint16_t entries = 14;
    const uint32_t strip = 8 + 2 + 12 * entries + 4, sub = strip + 2, jpeg = sub + 2 + 12 * 9 + 4;
    Put16(f, entries);
    auto entry = [&](uint16_t Tag, uint16_t Type, uint32_t Count, uint32_t Value) {
        Put16(f, Tag);
        Put16(f, Type);
        Put32(f, Count);
        Put32(f, Value);
    };
    entry(256, 3, 1, 8);
    entry(257, 3, 1, 2);
    entry(258, 3, 1, 1);
    entry(259, 3, 1, 1);
    entry(262, 3, 1, 1);
    entry(273, 3, 1, strip);
    entry(277, 3, 1, 1);
    entry(278, 3, 1, 2);
    entry(279, 3, 1, 2);
    entry(285, 2, 3, 'a' | 'b' << 8);
    entry(330, 4, 1, sub);
    entry(513, 4, 1, jpeg);
    entry(514, 4, 1, 6);
    entry(33723, 4, 1, 0x0100021C);
    Put32(f, 0);
    f.insert(f.end(), {0xA5, 0x0F});
    // The sub-image: one white pixel, its strip the JPEG stream's first byte.
    Put16(f, 9);
    for (const uint16_t tag : {256, 257, 258, 259, 262})
        entry(tag, 3, 1, 1);
    entry(273, 4, 1, jpeg);
    entry(277, 3, 1, 1);
    entry(278, 3, 1, 1);
    entry(279, 4, 1, 1);
    Put32(f, 0);
    f.insert(f.end(), {'J', 'P', 'E', 'G', 'x', 'x'});
    return f;
}

TEST_F(PxTiffWrite, CopiedPagesKeepWhatTheirEntriesHold) {
    SKIP_WITHOUT(Tiffinfo, "libtiff-tools");
    REQUIRE_TOOLS(Convert);
    // A first page large enough that the hand-made page's strip lands past 64 KB.
    TPxBitmap big;
    BitmapOf(Gradient(200, 120), big);
    TIOParamsVals p(nullptr);
    const std::vector<uint8_t> small = HandMadePage();
    const TEdited e = Insert(SaveTiff(big, p), small, 1);
    ASSERT_EQ(e.Result, 1);
    const std::vector<TPage> pages = Pages(e.File);
    ASSERT_EQ(pages.size(), 2u);
    const TPage& copied = pages[1];
    EXPECT_EQ(copied.Tags.at(273).Type, 4) << "offsets are written as LONG";
    EXPECT_GT(copied.Tags.at(273).Value, 65535u);
    EXPECT_EQ(copied.Tags.at(285).Field, (std::array<uint8_t, 4>{'a', 'b', 0, 0}));
    EXPECT_EQ(copied.Tags.at(33723).Value, 0x0100021Cu);
    // What the page points at went along: the sub-image's directory and the JPEG stream.
    const uint32_t sub = copied.Tags.at(330).Value, jpeg = copied.Tags.at(513).Value;
    EXPECT_GT(sub, 65535u);
    ASSERT_LT(sub + 2 + 12 * 9, e.File.size());
    EXPECT_EQ(FileGet(e.File, sub, 2, false), 9u);
    const uint32_t subStrip = FileGet(e.File, sub + 2 + 12 * 5 + 8, 4, false);
    ASSERT_LT(subStrip, e.File.size());
    EXPECT_EQ(e.File[subStrip], 'J');
    EXPECT_GT(jpeg, 65535u);
    EXPECT_EQ(copied.Tags.at(514).Value, 6u);
    ASSERT_LE(jpeg + 6, e.File.size());
    EXPECT_EQ(std::string(e.File.begin() + jpeg, e.File.begin() + jpeg + 6), "JPEGxx");
    const std::string name = Dir.File("copied.tif");
    WriteAll(name, e.File);
    EXPECT_EQ(PageNames(name), (std::vector<std::string>{"ab"}));
    const TRaw theirs = Decode(name, 1);
    EXPECT_TRUE(theirs == LoadTiff(small));
    EXPECT_TRUE(theirs == LoadTiff(e.File, 1));
}

// The Exif and GPS directories of a page go along with it: exiftool reads them from the copy.
TEST_F(PxTiffWrite, CopiedPagesTakeTheirExifAndGPSDirectories) {
    const std::string exiftool = Tool("/usr/bin/exiftool");
    SKIP_WITHOUT(exiftool, "libimage-exiftool-perl");
    TPxBitmap b;
    FillBilevel(b, 40, 10);
    const std::string name = Dir.File("exif.tif");
    WriteAll(name, FourPages(b));
    TRun r = RunCommand(exiftool +
                        " -q -overwrite_original -Make=Kelvor -FNumber=2.8 -ExifVersion=0231 "
                        "-GPSLatitude=51.5 -GPSLatitudeRef=N " +
                        name);
    ASSERT_EQ(r.Code, 0) << r.Out;
    // Page 0 holds the directories; deleting page 1 moves every byte after it.
    const TEdited d = Delete(ReadAll(name), {1});
    ASSERT_EQ(d.Result, 3);
    TMemoryStream s, one;
    ASSERT_TRUE(Pxtiff::_ExtractTIFFImStream(Fill(s, d.File), 0, &one));
    for (const std::vector<uint8_t>& f : {d.File, StreamBytes(one)}) {
        WriteAll(Dir.File("edited.tif"), f);
        r = RunCommand(exiftool + " -s -s -s -Make -FNumber -ExifVersion -GPSLatitude -n " +
                       Dir.File("edited.tif"));
        ASSERT_EQ(r.Code, 0) << r.Out;
        EXPECT_EQ(r.Out, "Kelvor\n2.8\n0231\n51.5\n");
    }
}

// The file-level edits build the new file aside and rename it over the old one: a second name of
// the old file (a hard link) keeps the old contents, and a failed edit changes nothing.
TEST_F(PxTiffWrite, FileEditsReplaceTheFileInOneStep) {
    TPxBitmap b;
    FillBilevel(b, 40, 10);
    const std::vector<uint8_t> four = FourPages(b);
    const std::string name = Dir.File("pages.tif"), link = Dir.File("link.tif");
    WriteAll(name, four);
    std::filesystem::create_hard_link(name, link);
    EXPECT_EQ(Pximageio::DeleteTIFFImGroup(name, {2, 0}), 2);
    EXPECT_EQ(Pximageio::EnumTIFFIm(name), 2);
    EXPECT_EQ(ReadAll(link), four);

    TPxBitmap target;
    FillBilevel(target, 40, 10);
    TPxImageIO io(nullptr);
    io.SetAttachedPxBitmap(&target);
    io.GetParams()->TIFF_ImageIndex = 0;
    const std::vector<uint8_t> two = ReadAll(name);
    std::filesystem::remove(link);
    std::filesystem::create_hard_link(name, link);
    EXPECT_EQ(io.InsertToFileTIFF(name), 3);
    EXPECT_FALSE(io.GetAborting()) << io.GetErrorText();
    EXPECT_EQ(Pximageio::EnumTIFFIm(name), 3);
    EXPECT_EQ(ReadAll(link), two);

    io.GetParams()->TIFF_ImageIndex = -1;
    const std::vector<uint8_t> three = ReadAll(name);
    EXPECT_EQ(io.InsertToFileTIFF(name), 0);
    EXPECT_TRUE(io.GetAborting());
    EXPECT_EQ(ReadAll(name), three);
    EXPECT_EQ(Dir.Names(), (std::vector<std::string>{"link.tif", "pages.tif"}))
        << "no temporary file is left";
}

// ---------------------------------------------------------------------------------------------------
// Files of very many pages

// A private tag that numbers the pages of the files below.
constexpr uint16_t TagPageMark = 65000;

// Pages pages of 1 x 1 white pixel, little-endian, all on one byte of strip; page k carries k in
// TagPageMark. Built directly: a page is its directory of 6 entries (82 bytes).
std::vector<uint8_t> MarkedPages(uint32_t Pages, uint32_t FirstMark = 0) {
    std::vector<uint8_t> f{'I', 'I', 42, 0, 0, 0, 0, 0, 0xFF, 0};
    auto put = [&](uint32_t V, int N) {
        for (int k = 0; k < N; ++k)
            f.push_back(uint8_t(V >> (8 * k)));
    };
    auto set32 = [&](size_t At, uint32_t V) {
        for (int k = 0; k < 4; ++k)
            f[At + size_t(k)] = uint8_t(V >> (8 * k));
    };
    f.reserve(10 + 82 * size_t(Pages));
    size_t link = 4;
    for (uint32_t k = 0; k < Pages; ++k) {
        set32(link, uint32_t(f.size()));
        put(6, 2);
        for (const auto& [tag, type, value] : std::initializer_list<std::tuple<uint16_t, uint16_t, uint32_t>>{
                 {256, 4, 1},
                 {257, 4, 1},
                 {262, 3, 1},
                 {273, 4, 8},
                 {279, 4, 1},
                 {TagPageMark, 4, FirstMark + k}}) {
            put(tag, 2);
            put(type, 2);
            put(1, 4);
            put(value, 4);
        }
        link = f.size();
        put(0, 4);
    }
    return f;
}

// The pages of a file: how many, and the marks of those near its start and end, near page 65,536
// and every 997th (reading all of them costs a second under the sanitizers).
struct TMarks {
    size_t Count = 0;
    std::map<size_t, uint32_t> At;
    bool operator==(const TMarks&) const = default;
};
bool Sampled(size_t I, size_t Count) {
    return I < 3 || I + 3 >= Count || (I + 3 >= 65536 && I < 65536 + 3) || I % 997 == 0;
}
TMarks PageMarks(const std::string& File) {
    TMemoryStream s;
    s.LoadFromFile(File);
    TTIFFEnv env;
    uint32_t first = 0;
    std::vector<uint32_t> offsets;
    TMarks r;
    if (!Pxtiff::TIFFReadHeader(&s, env, first)) return r;
    Pxtiff::TIFFChainOffsets(env, first, offsets);
    r.Count = offsets.size();
    for (size_t i = 0; i < offsets.size(); ++i) {
        if (!Sampled(i, offsets.size())) continue;
        TTIFFEnv page = env;
        r.At[i] = Pxtiff::TIFFLoadIFD(page, offsets[i])
                      ? uint32_t(Pxtiff::TIFFReadSingleValDef(page, TagPageMark, -1))
                      : UINT32_MAX;
    }
    return r;
}
// The same of a file whose pages carry these marks.
TMarks Expected(const std::vector<uint32_t>& Marks) {
    TMarks r;
    r.Count = Marks.size();
    for (size_t i = 0; i < Marks.size(); ++i)
        if (Sampled(i, Marks.size())) r.At[i] = Marks[i];
    return r;
}

// Marks First, First + 1, ..., First + Count - 1.
std::vector<uint32_t> Marks(uint32_t First, uint32_t Count) {
    std::vector<uint32_t> m(Count);
    std::iota(m.begin(), m.end(), First);
    return m;
}

// A file holds as many pages as its bytes can: 70,000 pages are counted, read, deleted from and added to
// page for page, by every service. Before, every walk of the pages stopped at 65,536 without a word: the
// file counted 65,536 pages, its last pages could not be read, a deletion of page 0 left 65,535 pages
// and an insertion of 5 pages wrote 65,541 of the 70,005.
TEST_F(PxTiffWrite, EveryPageOfAFileOf70000PagesIsKept) {
    constexpr uint32_t N = 70000;
    const std::string file = Dir.File("many.tif"), five = Dir.File("five.tif"), out = Dir.File("out.tif");
    WriteAll(file, MarkedPages(N));
    WriteAll(five, MarkedPages(5, 1000000));

    EXPECT_EQ(Pximageio::EnumTIFFIm(file), int32_t(N));
    // The last page reads, and the count it reports is the file's.
    TPxImageIO io(nullptr);
    io.GetParams()->TIFF_ImageIndex = int32_t(N) - 1;
    EXPECT_EQ(io.LoadFromFileTIFF(file), int32_t(N));
    EXPECT_FALSE(io.GetAborting()) << io.GetErrorText();
    EXPECT_EQ(io.GetPxBitmap()->GetWidth(), 1);
    EXPECT_EQ(io.GetParams()->TIFF_ImageCount, int32_t(N));
    // So does it one page after the other with the pages kept between them, as the multi-image load
    // reads.
    {
        TMemoryStream s;
        s.LoadFromFile(file);
        TPxFrameCursor cursor;
        for (int32_t index : {0, int32_t(N) - 1}) {
            TPxBitmap b;
            TIOParamsVals p(nullptr);
            p.TIFF_ImageIndex = index;
            TProgressRun pr;
            int32_t pages = 0;
            std::unique_ptr<TPxMask> mask;
            s.SetPosition(0);
            Pxtiff::TIFFReadStream(&b, &s, pages, &p, pr.Rec, false, mask, true, true, &cursor);
            EXPECT_EQ(pages, int32_t(N));
            EXPECT_EQ(b.GetWidth(), 1) << index << ": " << pr.Rec.ErrorText;
        }
    }

    // Five pages go in before page 69,998: all 70,005 are written, in order.
    EXPECT_EQ(Pximageio::InsertTIFFImageFile(file, five, out, int32_t(N) - 2), 5);
    std::vector<uint32_t> want = Marks(0, N - 2), tail = Marks(1000000, 5);
    want.insert(want.end(), tail.begin(), tail.end());
    want.push_back(N - 2);
    want.push_back(N - 1);
    EXPECT_EQ(PageMarks(out), Expected(want));

    // Page 0 deleted: 69,999 pages stay.
    EXPECT_EQ(Pximageio::DeleteTIFFIm(file, 0), int32_t(N) - 1);
    EXPECT_EQ(PageMarks(file), Expected(Marks(1, N - 1)));

    // A page added after the last one.
    TPxBitmap page;
    FillBilevel(page, 4, 4);
    io.SetAttachedPxBitmap(&page);
    io.GetParams()->TIFF_ImageIndex = int32_t(N);
    EXPECT_EQ(io.InsertToFileTIFF(file), int32_t(N));
    EXPECT_FALSE(io.GetAborting()) << io.GetErrorText();
    EXPECT_EQ(Pximageio::EnumTIFFIm(file), int32_t(N));
    TPxImageIO last(nullptr);
    last.GetParams()->TIFF_ImageIndex = int32_t(N) - 1;
    EXPECT_EQ(last.LoadFromFileTIFF(file), int32_t(N));
    EXPECT_EQ(last.GetPxBitmap()->GetWidth(), 4);
}

} // namespace
} // namespace pxtiff_write_test
