// The PBM, PGM and PPM codec through the I/O component: files made by ImageMagick and netpbm, sample
// scaling, comments, the writer's forms, refused and cut-off files, detection.
#include "imaging/io/pxpnm.h"
#include "pxcodec_fixtures.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace pxpnm_test {

namespace {

// Fixture for the codec tests. GoogleTest builds a new one for each test, so the files a test puts
// under Dir are its own; tests that load from memory leave Dir unused. A typical test makes a file
// by hand or by tool, loads it through TPxImageIO and looks at GetAborting before the pixels,
// since a refused file leaves the bitmap as it was.
class PxPnm : public ::testing::Test {
protected:
    TScratchFolder Dir;
};

// Copies the string by its length, but a literal becomes a std::string only up to its first NUL.
// Sample data holding a zero byte is therefore given as a vector and joined to its header with the
// operator+ below.
std::vector<uint8_t> Bytes(const std::string& S) {
    return std::vector<uint8_t>(S.begin(), S.end());
}

// A comes in by value and is the buffer that grows, so the caller's header stays unchanged. The
// operator has to be visible from this namespace: both operands are standard types, and lookup by
// argument would search std alone.
std::vector<uint8_t> operator+(std::vector<uint8_t> A, const std::vector<uint8_t>& B) {
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

// Goes straight to the PNM entry point, so no format detection takes part. The outcome is left to
// the caller, because several tests want the load to fail.
void LoadPnm(TPxImageIO& IO, const std::vector<uint8_t>& Data) {
    TMemoryStream s;
    // An empty vector may give a null data pointer; skipping the write leaves a stream of no
    // bytes, which is what the "empty" case needs.
    if (!Data.empty()) s.WriteBuffer(Data.data(), int64_t(Data.size()));
    // Writing left the position at the end, and the codec reads from where the stream stands.
    s.SetPosition(0);
    IO.LoadFromStreamPXM(&s);
}

std::vector<uint8_t> SavePnm(TPxImageIO& IO) {
    TMemoryStream s;
    IO.SaveToStreamPXM(&s);
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
    // After a failed save the caller still gets the bytes written so far.
    EXPECT_FALSE(IO.GetAborting()) << IO.GetErrorText();
    return StreamBytes(s);
}

// The picture's pixels as red, green, blue bytes, row by row.
std::vector<uint8_t> RgbOf(TPxBitmap& B) {
    std::vector<uint8_t> r;
    for (int32_t y = 0; y < B.GetHeight(); ++y)
        for (int32_t x = 0; x < B.GetWidth(); ++x) {
            // The channels are picked by name because TRGB holds them blue first. Grey and 1-bit
            // pictures come out as three equal bytes a pixel, so one form of expected value serves
            // every kind of file.
            const TRGB c = B.GetPixels(x, y);
            r.insert(r.end(), {c.r, c.g, c.b});
        }
    return r;
}

// A bitmap of the given red, green, blue bytes.
void FillRgb(TPxBitmap& B, int32_t W, int32_t H, const std::vector<uint8_t>& Rgb) {
    // Rgb must hold W * H * 3 bytes; nothing here checks it. Allocating anew also turns a bitmap
    // that is already in use into a 24-bit one of this size.
    B.Allocate(W, H, px24RGB);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            // Rows follow each other without padding: in a picture 37 wide, pixel (1, 2) starts at
            // (2 * 37 + 1) * 3 = 225.
            const uint8_t* p = &Rgb[(size_t(y) * size_t(W) + size_t(x)) * 3];
            // TRGB is initialised in the order blue, green, red, hence the reversed indexes.
            B.SetPixels_ie24RGB(x, y, TRGB{p[2], p[1], p[0]});
        }
}

// What ImageMagick decodes the file to, as 8-bit red, green, blue.
std::vector<uint8_t> MagickRgb(const std::string& Convert, const std::string& File, const std::string& Out) {
    // The rgb: form has no header, so its bytes compare directly with those of RgbOf. The -depth 8
    // brings 1-bit and 16-bit files to one byte a sample as well.
    const TRun r = RunCommand(Convert + " " + File + " -depth 8 rgb:" + Out);
    EXPECT_EQ(r.Code, 0) << r.Out;
    return ReadAll(Out);
}

// A colour picture of many levels, 37 x 23, as red, green, blue bytes.
std::vector<uint8_t> ColourSource(int32_t W, int32_t H) {
    // The values wrap at 256: at (36, 22) red is 274 - 256 = 18, green 242 and blue 792 & 255 =
    // 24. The three channels follow different rules, so swapped channels or shifted rows show up.
    std::vector<uint8_t> r;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            r.insert(r.end(), {uint8_t(x * 7 + y), uint8_t(y * 11), uint8_t((x * y) & 255)});
    return r;
}

// ---------------------------------------------------------------------------------------------------
// Files of other programs

TEST_F(PxPnm, EveryVariantImageMagickWritesDecodesAsItDoes) {
    const std::string convert = MagickConvert();
    SKIP_WITHOUT(convert, "ImageMagick");
    const int32_t w = 37, h = 23;
    const std::string src = Dir.File("src.rgb");
    WriteAll(src, ColourSource(w, h));
    struct TCase {
        const char* Ext;
        const char* Options;
        const char* Magic;
        // What the parameters should report after the load. The 16-bit files are listed with 8,
        // since their samples are brought down to 8 bits on loading.
        int32_t Bits, Samples;
    };
    for (const TCase& c :
         {TCase{"pbm", "-compress none", "P1", 1, 1}, TCase{"pgm", "-compress none", "P2", 8, 1},
          TCase{"ppm", "-compress none", "P3", 8, 3}, TCase{"pbm", "", "P4", 1, 1},
          TCase{"pgm", "", "P5", 8, 1}, TCase{"ppm", "", "P6", 8, 3}, TCase{"pgm", "-depth 16", "P5", 8, 1},
          TCase{"ppm", "-depth 16", "P6", 8, 3}, TCase{"ppm", "-depth 16 -compress none", "P3", 8, 3}}) {
        // Two of the P3 cases share the name P3_opt.ppm. That works because a case writes its file
        // and is done with it before the next one starts.
        const std::string name = Dir.File(std::string(c.Magic) + (c.Options[0] ? "_opt." : ".") + c.Ext);
        SCOPED_TRACE(name + " " + c.Options);
        // Raw input carries no header, so the -size and -depth 8 ahead of it describe the source,
        // while the options after it shape the output.
        const TRun made = RunCommand(convert + " -size " + std::to_string(w) + "x" + std::to_string(h) +
                                     " -depth 8 rgb:" + src + " " + c.Options + " " + name);
        ASSERT_EQ(made.Code, 0) << made.Out;
        const std::vector<uint8_t> file = ReadAll(name);
        ASSERT_GE(file.size(), 2u);
        // If ImageMagick wrote another form than the case names, the load could still succeed and
        // the form in question would go untested.
        ASSERT_EQ(std::string(file.begin(), file.begin() + 2), c.Magic);
        if (std::string(c.Options).find("16") != std::string::npos) {
            ASSERT_NE(std::string(file.begin(), file.begin() + 20).find("65535"), std::string::npos);
        }

        TPxImageIO io(nullptr);
        io.LoadFromFile(name);
        ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();
        TPxBitmap& b = *io.GetPxBitmap();
        // Grey files load into 24-bit bitmaps too; P1 and P4 are the ones that give px1g.
        EXPECT_EQ(b.GetPixelFormat(), c.Bits == 1 ? px1g : px24RGB);
        // The reference is ImageMagick's decoding of the same file and not the colour source,
        // because the PBM and PGM files have already lost the colours.
        EXPECT_EQ(RgbOf(b), MagickRgb(convert, name, Dir.File("back.rgb")));
        const TIOParamsVals& p = *io.GetParams();
        EXPECT_EQ(p.FileType, ioPXM);
        EXPECT_EQ(p.Width, w);
        EXPECT_EQ(p.Height, h);
        EXPECT_EQ(p.BitsPerSample, c.Bits);
        EXPECT_EQ(p.SamplesPerPixel, c.Samples);
        // PNM has no field for the resolution, so the load falls back on the system's values.
        EXPECT_EQ(p.DpiX, Pximageio::gSystemDPIX);
        EXPECT_EQ(p.DpiY, Pximageio::gSystemDPIY);
    }
}

// Our binary files as netpbm reads them: its plain (text) copy of each loads to the same pixels, and a
// copy netpbm brought to maximum 15 loads as netpbm brings it back to 255.
TEST_F(PxPnm, NetpbmReadsOurFilesAndWeReadItsPlainAndLowMaximumOnes) {
    const std::string pamtopnm = Netpbm("pamtopnm"), pnmfile = Netpbm("pnmfile"),
                      pnmdepth = Netpbm("pnmdepth");
    // One missing tool of the three is enough to skip: the expression then gives an empty string,
    // and otherwise a name that is not empty.
    SKIP_WITHOUT(pamtopnm.empty() || pnmfile.empty() || pnmdepth.empty() ? "" : pamtopnm, "netpbm");
    const int32_t w = 37, h = 23;
    struct TCase {
        const char* Name;
        int32_t Bits, Samples;
        // Part of what pnmfile prints for the file, matched as it stands, so the two blanks before
        // maxval matter.
        const char* Kind;
    };
    for (const TCase& c :
         {TCase{"a.pbm", 1, 1, "PBM raw, 37 by 23"}, TCase{"a.pgm", 8, 1, "PGM raw, 37 by 23  maxval 255"},
          TCase{"a.ppm", 8, 3, "PPM raw, 37 by 23  maxval 255"}}) {
        SCOPED_TRACE(c.Name);
        const std::string name = Dir.File(c.Name);
        TPxImageIO io(nullptr);
        // The three cases start from the same colour picture; the parameters set below make the
        // writer reduce it to black and white or to grey.
        FillRgb(*io.GetPxBitmap(), w, h, ColourSource(w, h));
        io.GetParams()->BitsPerSample = c.Bits;
        io.GetParams()->SamplesPerPixel = c.Samples;
        io.SaveToFile(name);
        ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();
        TRun r = RunCommand(pnmfile + " " + name);
        EXPECT_EQ(r.Code, 0) << r.Out;
        EXPECT_NE(r.Out.find(c.Kind), std::string::npos) << r.Out;

        // io still holds the colour picture, which the PBM and PGM files no longer match. The
        // reference for netpbm's copy is therefore our own file loaded back.
        TPxImageIO ours(nullptr);
        ours.LoadFromFile(name);
        ASSERT_FALSE(ours.GetAborting()) << ours.GetErrorText();
        const std::string plain = Dir.File(std::string("plain_") + c.Name);
        r = RunCommand(pamtopnm + " -plain " + name + " > " + plain);
        ASSERT_EQ(r.Code, 0) << r.Out;
        TPxImageIO theirs(nullptr);
        theirs.LoadFromFile(plain);
        ASSERT_FALSE(theirs.GetAborting()) << theirs.GetErrorText();
        EXPECT_TRUE(SamePixels(*theirs.GetPxBitmap(), *ours.GetPxBitmap()));
        // PBM has no maximum, so the rest is for PGM and PPM.
        if (c.Bits == 1) continue;

        const std::string low = Dir.File(std::string("low_") + c.Name),
                          back = Dir.File(std::string("back_") + c.Name);
        // pnmdepth brings the samples to the levels 0 to 15, and the second call spreads them over
        // 0 to 255 again. Our reader has to do that second step by itself: 255 / 15 = 17, so level
        // 3 must load as 51 from both files.
        ASSERT_EQ(RunCommand(pnmdepth + " 15 " + name + " > " + low).Code, 0);
        ASSERT_EQ(RunCommand(pnmdepth + " 255 " + low + " > " + back).Code, 0);
        TPxImageIO lowIO(nullptr), backIO(nullptr);
        lowIO.LoadFromFile(low);
        backIO.LoadFromFile(back);
        ASSERT_FALSE(lowIO.GetAborting()) << lowIO.GetErrorText();
        ASSERT_FALSE(backIO.GetAborting()) << backIO.GetErrorText();
        EXPECT_TRUE(SamePixels(*lowIO.GetPxBitmap(), *backIO.GetPxBitmap()));
    }
}

// ---------------------------------------------------------------------------------------------------
// Samples

TEST_F(PxPnm, SamplesScaleFromTheMaximumAndClampToIt) {
    // In the P1 cases a sample is a single digit, so 0110 is four pixels without any blanks, and
    // the digits behind a # are passed over up to the end of the line.
    struct TCase {
        const char* What;
        std::vector<uint8_t> File;
        std::vector<uint8_t> Rgb; // the first row
    };
    // With a maximum of 15 a sample is multiplied by 17, so 1 gives 17. Values above the maximum
    // count as the maximum: 200 and the text 99 both give 255. Two-byte samples have the high byte
    // first: 0x03E8 is 1000, 0x01F4 is 500, and 500 * 255 / 1000 = 127.5 is cut to 127. In P4, ten
    // pixels take two bytes: bit 0x40 of the first makes pixel 1 black, bit 0x80 of the second
    // pixel 8, and the last six bits are padding.
    const std::vector<TCase> cases = {
        {"P5, maximum 15",
         Bytes("P5 3 1 15\n") + std::vector<uint8_t>{15, 1, 0},
         {255, 255, 255, 17, 17, 17, 0, 0, 0}},
        {"P6, maximum 15, scaled like P5",
         Bytes("P6 1 1 15\n") + std::vector<uint8_t>{15, 1, 0},
         {255, 17, 0}},
        {"P5, byte above the maximum", Bytes("P5 1 1 15\n") + std::vector<uint8_t>{200}, {255, 255, 255}},
        {"P2, maximum 15, text above it",
         Bytes("P2 3 1 15\n15 1 99"),
         {255, 255, 255, 17, 17, 17, 255, 255, 255}},
        {"P2, not a number counts as 0", Bytes("P2 2 1 255\n7 x"), {7, 7, 7, 0, 0, 0}},
        {"P3, maximum 255 unchanged", Bytes("P3 1 1 255\n1 2 3\n"), {1, 2, 3}},
        {"P3, maximum 65535", Bytes("P3 1 1 65535\n65535 257 0\n"), {255, 1, 0}},
        {"P5, two bytes a sample",
         Bytes("P5 2 1 65535\n") + std::vector<uint8_t>{0xFF, 0xFF, 0x01, 0x01},
         {255, 255, 255, 1, 1, 1}},
        {"P6, maximum 1000",
         Bytes("P6 1 1 1000\n") + std::vector<uint8_t>{0x03, 0xE8, 0x01, 0xF4, 0, 0},
         {255, 127, 0}},
        {"P1 without blanks", Bytes("P1 4 1\n0110"), {255, 255, 255, 0, 0, 0, 0, 0, 0, 255, 255, 255}},
        {"P1 with blanks and a comment",
         Bytes("P1 4 1\n0 1 # 01\n1 0"),
         {255, 255, 255, 0, 0, 0, 0, 0, 0, 255, 255, 255}},
        {"P4, 1 is black",
         Bytes("P4 10 1\n") + std::vector<uint8_t>{0x40, 0x80},
         {255, 255, 255, 0,   0,   0,   255, 255, 255, 255, 255, 255, 255, 255, 255,
          255, 255, 255, 255, 255, 255, 255, 255, 255, 0,   0,   0,   255, 255, 255}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TPxImageIO io(nullptr);
        LoadPnm(io, c.File);
        ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();
        EXPECT_EQ(RgbOf(*io.GetPxBitmap()), c.Rgb);
    }
}

// A maximum of 15 maps 15 to 255 and 1 to 17 in every pixel of every row.
TEST_F(PxPnm, LowMaximumAppliesToEveryPixel) {
    for (const char* magic : {"P5", "P6"}) {
        SCOPED_TRACE(magic);
        const int samples = magic[1] == '6' ? 3 : 1;
        const int32_t w = 9, h = 4;
        std::vector<uint8_t> data;
        // A row has 9 samples in P5 and 27 in P6, both odd, so it starts with the opposite value
        // of the row above. A row that is left out or taken twice is noticed.
        for (int32_t i = 0; i < w * h * samples; ++i)
            data.push_back(i % 2 == 0 ? 15 : 1);
        TPxImageIO io(nullptr);
        LoadPnm(io, Bytes(std::string(magic) + " 9 4 15\n") + data);
        ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();
        const std::vector<uint8_t> rgb = RgbOf(*io.GetPxBitmap());
        // The size comes first, because the loop below runs over whatever came out and would pass
        // on an empty picture.
        ASSERT_EQ(rgb.size(), size_t(w * h * 3));
        for (size_t i = 0; i < rgb.size(); ++i) {
            // A P5 sample comes out as three equal bytes: bytes 3 to 5 belong to sample 1, an odd
            // one, and must be 17.
            const size_t sample = samples == 3 ? i : i / 3;
            ASSERT_EQ(rgb[i], sample % 2 == 0 ? 255 : 17) << i;
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Comments and the writer

TEST_F(PxPnm, CommentsBetweenEveryTokenAreKeptInOrderAndWrittenBack) {
    TPxImageIO io(nullptr);
    // One comment follows its token without a blank (2#), others have blanks, a tab or a carriage
    // return around the text, and the last has no text. Both ends are trimmed, and the empty
    // comment keeps its place in the list.
    LoadPnm(io, Bytes("P2\n#  first one \t\n2# second\n1\n#third\r\n# \n255\n10 20\n"));
    ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();
    EXPECT_EQ(RgbOf(*io.GetPxBitmap()), (std::vector<uint8_t>{10, 10, 10, 20, 20, 20}));
    TStrings& comments = *io.GetParams()->PXM_Comments;
    ASSERT_EQ(comments.GetCount(), 4);
    EXPECT_EQ(comments.Get(0), "first one");
    EXPECT_EQ(comments.Get(1), "second");
    EXPECT_EQ(comments.Get(2), "third");
    EXPECT_EQ(comments.Get(3), "");

    const std::vector<uint8_t> out = SavePnm(io);
    // The P2 file goes out as P5, because the parameters read from it say 8 bits and one sample.
    // Each comment is written with a line break before and after it, which gives the empty lines
    // between them.
    const std::string header = "P5 \n# first one\n\n# second\n\n# third\n\n# \n2 1 255\n";
    // The first sample is 10, the code of a line break. When this is read back, just one blank may
    // be taken after the maximum; skipping more would swallow the sample.
    EXPECT_EQ(std::string(out.begin(), out.end()), header + "\x0a\x14");
    // It reads back with the same comments.
    TPxImageIO back(nullptr);
    LoadPnm(back, out);
    ASSERT_FALSE(back.GetAborting()) << back.GetErrorText();
    EXPECT_TRUE(back.GetParams()->PXM_Comments->Equals(&comments));
    EXPECT_TRUE(SamePixels(*back.GetPxBitmap(), *io.GetPxBitmap()));
}

TEST_F(PxPnm, TheWriterPicksItsFormFromTheParametersAndTheBitmap) {
    struct TCase {
        const char* What;
        bool OneBit;
        int32_t Bits, Samples;
        std::vector<uint8_t> Expected;
    };
    // The picture: red, white on the first row; black, blue on the second.
    const std::vector<uint8_t> rgb = {255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 255};
    // Grey depends on the channel: red gives 53, blue 20. For 1 bit, the grey of the mean colour
    // is about 82; white lies above it, red, black and blue below. PBM stores black as 1, so the
    // rows are 10 and 11 in the top bits, 0x80 and 0xC0. Four samples of 16 bits match no form the
    // writer has, and it falls back to P6.
    const std::vector<TCase> cases = {
        {"8 bits, 1 sample: weighted grey", false, 8, 1,
         Bytes("P5 2 2 255\n") + std::vector<uint8_t>{53, 255, 0, 20}},
        {"8 bits, 3 samples: colour", false, 8, 3, Bytes("P6 2 2 255\n") + rgb},
        {"a form no file has: colour", false, 16, 4, Bytes("P6 2 2 255\n") + rgb},
        {"1 bit: a threshold at the grey of the mean colour", false, 1, 1,
         Bytes("P4 2 2\n") + std::vector<uint8_t>{0x80, 0xC0}},
        {"a 1-bit bitmap whatever the parameters", true, 8, 3,
         Bytes("P4 2 2\n") + std::vector<uint8_t>{0x40, 0x00}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TPxImageIO io(nullptr);
        TPxBitmap& b = *io.GetPxBitmap();
        if (c.OneBit) {
            // In the bitmap true is white, in the file 1 is black. Pixel (1, 0) is left unset and
            // expected black, which gives 0x40 for the first row and 0 for the second.
            b.Allocate(2, 2, px1g);
            b.SetPixels_ie1g(0, 0, true); // white, black / white, white
            b.SetPixels_ie1g(0, 1, true);
            b.SetPixels_ie1g(1, 1, true);
        } else {
            FillRgb(b, 2, 2, rgb);
        }
        io.GetParams()->BitsPerSample = c.Bits;
        io.GetParams()->SamplesPerPixel = c.Samples;
        EXPECT_EQ(SavePnm(io), c.Expected);
    }
}

TEST_F(PxPnm, PicturesRoundTripThroughFilesOfEachExtension) {
    const int32_t w = 61, h = 17;
    // The first letter of the name picks the preparation: a and d save the colour picture with
    // default parameters, b a grey one, c a 1-bit one.
    for (const char* name : {"a.ppm", "b.pgm", "c.pbm", "d.pxm"}) {
        SCOPED_TRACE(name);
        TPxImageIO io(nullptr);
        FillRgb(*io.GetPxBitmap(), w, h, ColourSource(w, h));
        if (name[0] == 'c') {
            // Allocating again drops the colour picture filled in above. A width of 61 leaves
            // three spare bits in the last byte of a P4 row.
            io.GetPxBitmap()->Allocate(w, h, px1g);
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    io.GetPxBitmap()->SetPixels_ie1g(x, y, (x * x + y) % 3 == 0);
        }
        if (name[0] == 'b') {
            io.GetParams()->BitsPerSample = 8;
            io.GetParams()->SamplesPerPixel = 1;
            // A grey picture keeps its levels.
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    // The value reaches 60 * 4 + 16 = 256 in the last pixel, where it wraps to 0.
                    const uint8_t g = uint8_t(x * 4 + y);
                    io.GetPxBitmap()->SetPixels_ie24RGB(x, y, TRGB{g, g, g});
                }
        }
        io.SaveToFile(Dir.File(name));
        ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();
        TPxImageIO back(nullptr);
        back.LoadFromFile(Dir.File(name));
        ASSERT_FALSE(back.GetAborting()) << back.GetErrorText();
        EXPECT_TRUE(SamePixels(*back.GetPxBitmap(), *io.GetPxBitmap()));
        EXPECT_EQ(back.GetParams()->FileType, ioPXM);
    }
}

// A stream that takes fewer bytes than handed fails the save with its reason; a file save that fails
// leaves the old file.
TEST_F(PxPnm, AShortWriteFailsTheSave) {
    // Room for 100 bytes, while the file needs 2713: 13 of header and 2700 of pixels. The stream
    // fills up in the middle of the picture data.
    TFullStream s(100);
    TPxImageIO io(nullptr);
    FillRgb(*io.GetPxBitmap(), 30, 30, ColourSource(30, 30));
    io.SaveToStreamPXM(&s);
    EXPECT_TRUE(io.GetAborting());
    EXPECT_EQ(io.GetErrorText(), "PNM: the file could not be written completely");
    // The bytes taken before the stream was full stay in it; the failed save does not take them
    // back.
    EXPECT_EQ(s.GetSize(), 100);
}

// ---------------------------------------------------------------------------------------------------
// Bad and cut-off files

TEST_F(PxPnm, BadHeadersAndOversizedPicturesAreRefusedBeforeAnything) {
    struct TCase {
        std::string What;
        std::vector<uint8_t> File;
    };
    // A width of 0 sends the reader on to the next token, so "P5 0 0 0" runs out of data instead
    // of giving a size. A maximum of 0 cannot serve as a divisor for scaling. The last picture
    // would need 30000 * 30000 * 3 = 2,700,000,000 bytes, and 1000 are there.
    std::vector<TCase> cases = {
        {"empty", {}},
        {"comments only", Bytes("# nothing\n# here\n")},
        {"no magic", Bytes("hello world")},
        {"unknown magic", Bytes("P7 2 2 255\n1234")},
        {"width 0 to the end", Bytes("P5 0 0 0")},
        {"no height", Bytes("P5 2")},
        {"height not a number", Bytes("P5 2 x 255\n12")},
        {"width not a number", Bytes("P5 2a 1 255\n12")},
        {"maximum 0", Bytes("P5 2 1 0\n\x01\x01")},
        {"maximum above 65535", Bytes("P5 2 1 65536\n\x01\x01\x01\x01")},
        {"no maximum", Bytes("P6 2 1\n")},
        {"too large", Bytes("P4 1000001 1\n")},
        {"more pixels than allowed", Bytes("P4 100000 100000\n")},
        {"larger than the file's data can hold",
         Bytes("P6 30000 30000 255\n") + std::vector<uint8_t>(1000, 7)},
    };
    const std::vector<TKeptInput> kept = KeptMalformedInputs("pxpnm");
    // Without this check, kept inputs that are not found would drop out of the test without a
    // sign.
    EXPECT_GE(kept.size(), 2u);
    for (const TKeptInput& k : kept)
        cases.push_back({k.Name, k.Bytes});
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TPxImageIO io(nullptr);
        TFinishCounter counter;
        counter.Attach(io);
        // Four pixels of a known value, so that a reader which allocates or clears the bitmap
        // before it has checked the header is caught.
        FillRgb(*io.GetPxBitmap(), 2, 2, std::vector<uint8_t>(12, 99));
        LoadPnm(io, c.File);
        EXPECT_TRUE(io.GetAborting());
        // A refused load must still report its end, and do so once.
        EXPECT_EQ(counter.Finished, 1);
        // Searching backwards from position 0 can match at position 0 alone, which makes this a
        // "starts with" test.
        EXPECT_EQ(io.GetErrorText().rfind("PNM: ", 0), 0u) << io.GetErrorText();
        // The bitmap is left as it was.
        EXPECT_EQ(RgbOf(*io.GetPxBitmap()), std::vector<uint8_t>(12, 99));
    }
}

// A file that ends early keeps the rows it has, the rest black, and fails with its reason.
TEST_F(PxPnm, CutOffFilesKeepTheirRowsAndFail) {
    struct TCase {
        const char* What;
        std::vector<uint8_t> File;
        std::vector<uint8_t> Grey; // per pixel, 3 x 2
    };
    // In P5 part of a row counts: 40 is the first pixel of the second row. The lone 0x01 of the
    // two-byte case is half a sample and is dropped. P6 keeps the red 8 of its unfinished second
    // pixel, while P3 stores a pixel once its three numbers are there, so its second one stays 0.
    // In P1 and P4 a 0 means white, yet the missing pixels are black, unlike those of a file
    // padded with zeros.
    const std::vector<TCase> cases = {
        {"P5", Bytes("P5 3 2 255\n") + std::vector<uint8_t>{10, 20, 30, 40}, {10, 20, 30, 40, 0, 0}},
        {"P5 two bytes a sample",
         Bytes("P5 3 2 65535\n") + std::vector<uint8_t>{0xFF, 0xFF, 0x01},
         {255, 0, 0, 0, 0, 0}},
        {"P6", Bytes("P6 3 2 255\n") + std::vector<uint8_t>{9, 9, 9, 8, 8}, {9, 8, 0, 0, 0, 0}},
        {"P2", Bytes("P2 3 2 255\n1 2 3 4"), {1, 2, 3, 4, 0, 0}},
        {"P3", Bytes("P3 3 2 255\n5 5 5 6 6"), {5, 0, 0, 0, 0, 0}},
        {"P1", Bytes("P1 3 2\n0 0 0 0"), {255, 255, 255, 255, 0, 0}},
        {"P4", Bytes("P4 3 2\n") + std::vector<uint8_t>{0x00}, {255, 255, 255, 0, 0, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TPxImageIO io(nullptr);
        LoadPnm(io, c.File);
        EXPECT_TRUE(io.GetAborting());
        EXPECT_EQ(io.GetErrorText(), "PNM: the file ends before the last row");
        TPxBitmap& b = *io.GetPxBitmap();
        // The size comes from the header, so the bitmap has its full height although the data ran
        // out.
        ASSERT_EQ(b.GetWidth(), 3);
        ASSERT_EQ(b.GetHeight(), 2);
        std::vector<uint8_t> grey;
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x)
                grey.push_back(b.GetPixels(x, y).r);
        EXPECT_EQ(grey, c.Grey);
    }
}

// ---------------------------------------------------------------------------------------------------
// Detection and streams

TEST_F(PxPnm, DetectionFindsEveryMagicAndLeavesThePosition) {
    struct TCase {
        const char* Head;
        bool Found;
    };
    // "P6 0 3 2 255" is found because the zero is passed over and 3 and 2 become the size; "P6 0 0
    // 0" has no size left. The heads must not contain a NUL, as their length is taken with strlen.
    for (const TCase& c :
         {TCase{"P1 2 2\n0101", true}, TCase{"P2 2 1 255 1 2", true}, TCase{"P3\n# c\n1 1 255 1 2 3", true},
          TCase{"P4 8 1\n\x55", true}, TCase{"P5 1 1 255\n\x07", true},
          TCase{"P6 1 1 255\n\x01\x02\x03", true}, TCase{"P6 0 3 2 255\n", true}, TCase{"P6 0 0 0", false},
          TCase{"P7 1 1 255", false}, TCase{"P6 x 1 255", false}, TCase{"P6", false}, TCase{"PX 1 1", false},
          TCase{"hello", false}}) {
        SCOPED_TRACE(c.Head);
        TMemoryStream s;
        // Four bytes in front show that detection starts at the current position and not at the
        // start of the stream.
        s.WriteBuffer("junk", 4);
        s.WriteBuffer(c.Head, int64_t(std::strlen(c.Head)));
        s.SetPosition(4);
        EXPECT_EQ(Pxpnm::TryPXM(&s), c.Found);
        EXPECT_EQ(s.GetPosition(), 4);
        // Set again by hand: a failed position check above does not stop the test, and the next
        // detection must start from the right place anyway.
        s.SetPosition(4);
        if (c.Found) {
            EXPECT_EQ(Pximageio::FindStreamFormat(&s), ioPXM);
        }
    }
    // A width of 0 is read again from the next token.
    TPxImageIO io(nullptr);
    // The zero is skipped, so 2 is the width, 1 the height, 255 the maximum, and two samples
    // remain.
    LoadPnm(io, Bytes("P5 0 2 1 255\n\x05\x06"));
    ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();
    EXPECT_EQ(RgbOf(*io.GetPxBitmap()), (std::vector<uint8_t>{5, 5, 5, 6, 6, 6}));
}

// Pictures one after another in a stream load one after another: a read leaves the stream after the
// bytes its picture used. A read of the parameters alone leaves the bitmap as it was.
TEST_F(PxPnm, PicturesInARowAndParameterReads) {
    TMemoryStream s;
    // The first file is 11 bytes of header and two samples, so the second starts at 13. The P
    // after \x02 is not a hex digit, which is what ends the escape there.
    const std::vector<uint8_t> both = Bytes("P5 2 1 255\n\x01\x02P3 1 1 255\n7 8 9\n");
    s.WriteBuffer(both.data(), int64_t(both.size()));
    s.SetPosition(0);
    TPxImageIO io(nullptr);
    io.LoadFromStream(&s);
    ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();
    EXPECT_EQ(s.GetPosition(), 13);
    EXPECT_EQ(RgbOf(*io.GetPxBitmap()), (std::vector<uint8_t>{1, 1, 1, 2, 2, 2}));
    // The position is not touched in between: this load starts where the first one stopped.
    io.LoadFromStream(&s);
    ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();
    EXPECT_EQ(RgbOf(*io.GetPxBitmap()), (std::vector<uint8_t>{7, 8, 9}));
    EXPECT_EQ(io.GetParams()->SamplesPerPixel, 3);

    TIOParamsVals params(nullptr);
    TPxBitmap b;
    std::atomic<bool> abort{false};
    TProgressRec pr;
    // pr holds a pointer to the flag, so abort must live at least as long as pr.
    pr.Aborting = &abort;
    s.SetPosition(13);
    // The true asks for the parameters alone. The size and the sample count arrive in params,
    // while b, which was not allocated before, keeps its width of 0.
    Pxpnm::PXMReadStream(&s, &b, params, true, pr);
    EXPECT_FALSE(abort.load());
    EXPECT_EQ(b.GetWidth(), 0);
    EXPECT_EQ(params.Width, 1);
    EXPECT_EQ(params.SamplesPerPixel, 3);
}

} // namespace
} // namespace pxpnm_test
