// The PNG codec through the I/O component: the fax pictures, files made by ImageMagick, damaged and
// truncated files, the writer's colour types, and failed saves.
#include "imaging/io/pxpng.h"
#include "pxpng_fixtures.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace pxpng_test {

namespace {

// GoogleTest builds a new fixture object for each TEST_F, so each test gets its own Dir and the
// file names of one test do not meet those of another. Tests that work only in memory ignore it.
class PxPng : public ::testing::Test {
protected:
    TScratchFolder Dir;
};

// The PNG as the component writes it into a memory stream.
std::vector<uint8_t> SavePng(TPxImageIO& IO) {
    // The check is an EXPECT because a GoogleTest ASSERT returns without a value and so cannot
    // stand in a function that returns one. After a failed save the caller still gets the bytes
    // written so far, together with a recorded failure.
    TMemoryStream s;
    IO.SaveToStreamPNG(&s);
    EXPECT_FALSE(IO.GetAborting()) << IO.GetErrorText();
    return StreamBytes(s);
}

// Loads bytes through LoadFromStreamPNG.
void LoadPng(TPxImageIO& IO, const std::vector<uint8_t>& Bytes) {
    TMemoryStream s;
    // An empty vector may hand out a null pointer, so nothing is written for it and the reader
    // meets a stream of length 0.
    if (!Bytes.empty()) s.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    // Writing leaves the position at the end of the data; without the step back the reader would
    // find nothing to read.
    s.SetPosition(0);
    IO.LoadFromStreamPNG(&s);
}

// ---------------------------------------------------------------------------------------------------
// The fax pictures

TEST_F(PxPng, FaxPicturesPassPngcheckAndReloadPixelIdentical) {
    // pngcheck is an independent reader, so a mistake made alike in the writer and the reader
    // still shows. The file is then taken apart chunk by chunk, and at last loaded again and
    // compared with the picture that was saved.
    const std::string check = PngCheck();
    REQUIRE_TOOL(check);
    struct TCase {
        const char* Name;
        int32_t Samples;
        int32_t Dpi;
        const char* Kind;
    };
    // A Dpi of 0 stands for a picture without a resolution: the file must then have no pHYs chunk,
    // and the reload must fall back on the system's values.
    for (const TCase& c : {TCase{"rgb.png", 3, 0, "24-bit RGB"}, TCase{"grey.png", 1, 0, "8-bit grayscale"},
                           TCase{"dpi.png", 3, 200, "24-bit RGB"}}) {
        SCOPED_TRACE(c.Name);
        const std::string name = Dir.File(c.Name);
        TPxImageIO io(nullptr);
        FillFax(*io.GetPxBitmap(), 1810, 240);
        io.GetParams()->PNG_Compression = 6;
        io.GetParams()->SamplesPerPixel = c.Samples;
        io.GetParams()->SetDpi(c.Dpi);
        io.SaveToFile(name);
        ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();

        // The command goes through the shell and the name is not quoted, so the scratch folder's
        // path must hold no blanks.
        TRun r = RunCommand(check + " -v " + name);
        EXPECT_EQ(r.Code, 0) << r.Out;
        EXPECT_NE(r.Out.find("1810 x 240 image, " + std::string(c.Kind) + ", non-interlaced"),
                  std::string::npos)
            << r.Out;
        // pngcheck takes this wording from the two level bits in the zlib header, not from the
        // size reached; zlib sets them to the default mark for level 6.
        EXPECT_NE(r.Out.find("default compression"), std::string::npos) << "level 6\n" << r.Out;

        const std::vector<uint8_t> file = ReadAll(name);
        std::vector<std::string> types = ChunkTypes(file);
        // std::unique drops neighbours that are equal, so a run of IDAT chunks counts as one:
        // IHDR, bKGD, IDAT, IDAT, IEND becomes IHDR, bKGD, IDAT, IEND. The number of IDAT chunks
        // depends on how the data is split and is not checked.
        types.erase(std::unique(types.begin(), types.end()), types.end());
        const std::vector<std::string> expected =
            c.Dpi > 0 ? std::vector<std::string>{"IHDR", "bKGD", "pHYs", "IDAT", "IEND"}
                      : std::vector<std::string>{"IHDR", "bKGD", "IDAT", "IEND"};
        EXPECT_EQ(types, expected) << "no resolution chunk for a picture without one";
        const std::vector<TChunk> chunks = Chunks(file);
        // The pointer leads into chunks, so that vector must stay alive and unchanged while ihdr
        // is used.
        const TChunk* ihdr = FindChunk(chunks, "IHDR");
        ASSERT_NE(ihdr, nullptr);
        // IHDR holds 13 bytes: width at 0, height at 4 (both with the high byte first), depth at
        // 8, colour type at 9, then compression, filter and interlace method at 10, 11 and 12. The
        // tests below use the same offsets.
        EXPECT_EQ(BigEndian32(&ihdr->Data[0]), 1810u);
        EXPECT_EQ(BigEndian32(&ihdr->Data[4]), 240u);
        EXPECT_EQ(ihdr->Data[8], 8);
        // Colour type 0 is grey and 2 is RGB; neither has a palette or an alpha sample.
        EXPECT_EQ(ihdr->Data[9], c.Samples == 1 ? 0 : 2);
        EXPECT_EQ(std::vector<uint8_t>(ihdr->Data.begin() + 10, ihdr->Data.end()),
                  std::vector<uint8_t>(3, 0));
        // Rows with filter type None.
        const std::vector<uint8_t> raw = InflateIDAT(file);
        // Each row is preceded by one byte naming its filter. At 1810 pixels that makes 1811 bytes
        // for grey and 5431 for RGB, so the RGB file must inflate to 5431 x 240 = 1303440 bytes.
        const size_t rowBytes = 1 + size_t(1810) * (c.Samples == 1 ? 1 : 3);
        ASSERT_EQ(raw.size(), rowBytes * 240);
        // The first byte of each row is the filter type, and 0 is None. The size was asserted
        // before, so the index stays inside raw.
        for (size_t y = 0; y < 240; ++y)
            ASSERT_EQ(raw[y * rowBytes], 0) << y;

        // A second component does the reload, so nothing left over from the save can make the
        // comparison succeed.
        TPxImageIO back(nullptr);
        back.LoadFromFilePNG(name);
        ASSERT_FALSE(back.GetAborting()) << back.GetErrorText();
        EXPECT_TRUE(SamePixels(*back.GetPxBitmap(), *io.GetPxBitmap()));
        const TIOParamsVals& p = *back.GetParams();
        EXPECT_EQ(p.BitsPerSample, 8);
        EXPECT_EQ(p.SamplesPerPixel, c.Samples);
        EXPECT_EQ(p.FileType, ioPNG);
        // Without a pHYs chunk the reader has no resolution to report and the parameters hold the
        // system's one.
        EXPECT_EQ(p.DpiX, c.Dpi > 0 ? c.Dpi : Pximageio::gSystemDPIX);
        EXPECT_EQ(p.DpiY, c.Dpi > 0 ? c.Dpi : Pximageio::gSystemDPIY);
        // These files carry no transparency, yet the loaded bitmap has an alpha channel; it must
        // then be opaque throughout. SyncFull comes before GetFull so that the flag is judged from
        // the current mask.
        ASSERT_TRUE(back.GetPxBitmap()->GetHasAlphaChannel());
        back.GetPxBitmap()->GetAlphaChannel()->SyncFull();
        EXPECT_TRUE(back.GetPxBitmap()->GetAlphaChannel()->GetFull());
    }
}

// The fax window's road: a framework bitmap attached for the save and another for the reload.
TEST_F(PxPng, TheFaxWindowsFrameworkBitmapRoad) {
    const std::string name = Dir.File("260101-080000.PNG");
    TPxImageIO io(nullptr);
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetWidth(1810);
    picture.SetHeight(40);
    // The bitmap is attached before drawing because FillFax allocates and paints through
    // GetPxBitmap; the save then has to write what was drawn with the attachment in place.
    io.SetAttachedBitmap(&picture);
    FillFax(*io.GetPxBitmap(), 1810, 40);
    io.GetParams()->PNG_Compression = 6;
    io.SaveToFile(name);
    ASSERT_FALSE(io.GetAborting());
    // picture is declared after io and therefore destroyed before it, so io lets go of it while it
    // still exists.
    io.SetAttachedBitmap(nullptr);

    // Declared before back, so it is destroyed after it and the attachment stays valid to the end
    // of the test.
    TBitmap reloaded;
    reloaded.SetPixelFormat(pf24bit);
    TPxImageIO back(nullptr);
    back.SetAttachedBitmap(&reloaded);
    back.LoadFromFilePNG(name);
    ASSERT_FALSE(back.GetAborting());
    EXPECT_EQ(reloaded.GetWidth(), 1810);
    EXPECT_EQ(reloaded.GetHeight(), 40);
    // The picture is drawn afresh instead of being compared with the first bitmap: FillFax depends
    // only on the width and height, so both calls give the same pixels.
    TPxBitmap expected;
    FillFax(expected, 1810, 40);
    EXPECT_TRUE(SamePixels(*back.GetPxBitmap(), expected));
}

// ---------------------------------------------------------------------------------------------------
// Files made by ImageMagick

struct TMagickCase {
    // The number as PNG stores it: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGB with alpha.
    int ColorType;
    // Bits per sample, or bits per index for a palette.
    int Depth;
    bool Interlaced;
};

// The name serves both as the trace of a failure and as the stem of the scratch files, so it must
// differ for each case. An interlaced 8-bit palette gives type3_depth8_i.
std::string CaseName(const TMagickCase& C) {
    return "type" + std::to_string(C.ColorType) + "_depth" + std::to_string(C.Depth) +
           (C.Interlaced ? "_i" : "");
}

// A 16-bit RGBA source picture fitting the colour type and depth: grey where the type is grey, at most
// 2^depth colours for palettes, alpha only where the type carries it.
std::vector<uint16_t> MagickSource(const TMagickCase& C, int32_t W, int32_t H) {
    std::vector<uint16_t> px(size_t(W) * size_t(H) * 4);
    const bool grey = C.ColorType == 0 || C.ColorType == 4;
    // Of the palettes only the 8-bit one gets transparency. The test that calls this repeats the
    // rule to choose the ImageMagick options, so the two must change together.
    const bool alpha = C.ColorType == 4 || C.ColorType == 6 || (C.ColorType == 3 && C.Depth == 8);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            // Four samples per pixel, row after row: with W = 37 the pixel at x = 2, y = 1 starts
            // at (37 + 2) * 4 = 156.
            uint16_t* p = &px[(size_t(y) * size_t(W) + size_t(x)) * 4];
            // The factors spread the values over all 16 bits and the mask wraps them: at x = 30, y
            // = 0 red is 90030, which becomes 24494. The low bytes are thus in use too, which
            // matters for the 16-bit depths.
            uint32_t r = uint32_t(x * 3001 + y * 977) & 0xFFFF, g = uint32_t(x * 13 + y * 4099) & 0xFFFF,
                     b = uint32_t(x * y * 331) & 0xFFFF;
            if (C.ColorType == 3) {
                // A small set of colours with white among them (ImageMagick adds its white background
                // to a palette that lacks it).
                const int n = std::min(1 << C.Depth, 200);
                // The index k runs through 0 to n - 1, and k = 0 is white. For 2 bits n is 4, so x
                // = 3, y = 2 gives 17 % 4 = 1. The limit of 200 for 8 bits leaves entries free for
                // the transparent colour.
                const uint32_t k = uint32_t((x + y * 7) % n);
                // Multiplying by 257 puts the same byte in both halves of the sample: k = 1 gives
                // 37 * 257 = 9509, or 0x2525. The colour therefore comes through a reduction to
                // the 8 bits of a palette entry unchanged.
                r = k == 0 ? 65535 : (k * 37 % 256) * 257;
                g = k == 0 ? 65535 : (k * 91 % 256) * 257;
                b = k == 0 ? 65535 : (k * 53 % 256) * 257;
            }
            // ImageMagick is asked for a grey type, so the three samples are made equal and no
            // conversion from colour has to be reckoned with.
            if (grey) g = b = r;
            p[0] = uint16_t(r);
            p[1] = uint16_t(g);
            p[2] = uint16_t(b);
            uint32_t a = 65535;
            if (alpha)
                a = C.ColorType == 3 ? ((x + y) % 5 == 0 ? 0 : 65535) : uint32_t(x * 2731 + y * 5) & 0xFFFF;
            if (a == 0 && C.ColorType == 3) p[0] = p[1] = p[2] = 0; // one transparent palette entry
            p[3] = uint16_t(a);
        }
    return px;
}

// ImageMagick serves twice: it makes the PNG from raw samples, and it decodes that PNG back to raw
// samples as the reference. Comparing with its decoding and not with the source keeps the loss of
// the lower depths out of the result.
TEST_F(PxPng, FilesOfEveryColourTypeAndDepthDecodeAsImageMagickDoes) {
    const std::string convert = MagickConvert();
    REQUIRE_TOOL(convert);
    std::vector<TMagickCase> cases;
    // These are the 15 pairs of colour type and depth that PNG allows, each without and with
    // interlacing, 30 files in all.
    for (bool il : {false, true}) {
        for (int d : {1, 2, 4, 8, 16})
            cases.push_back({0, d, il});
        for (int d : {1, 2, 4, 8})
            cases.push_back({3, d, il});
        for (int d : {8, 16}) {
            cases.push_back({2, d, il});
            cases.push_back({4, d, il});
            cases.push_back({6, d, il});
        }
    }
    // Neither side is a multiple of 8, so rows of low depth end in a partly used byte (37 one-bit
    // pixels take 5 bytes with 3 bits to spare) and the interlacing passes differ in size.
    const int32_t w = 37, h = 23;
    for (const TMagickCase& c : cases) {
        const std::string name = CaseName(c);
        SCOPED_TRACE(name);
        const std::vector<uint16_t> src = MagickSource(c, w, h);
        std::vector<uint8_t> raw(src.size() * 2);
        for (size_t i = 0; i < src.size(); ++i) {
            raw[2 * i] = uint8_t(src[i] >> 8); // ImageMagick reads raw 16-bit samples most significant first
            raw[2 * i + 1] = uint8_t(src[i]);
        }
        const std::string rawName = Dir.File(name + ".rgba"), png = Dir.File(name + ".png");
        WriteAll(rawName, raw);
        const bool alpha = c.ColorType == 4 || c.ColorType == 6 || (c.ColorType == 3 && c.Depth == 8);
        // The raw file has no header, so size, depth and byte order must stand before its name.
        // For the types without alpha the channel is switched off, as the raw data holds four
        // samples per pixel in any case.
        TRun made = RunCommand(convert + " -size " + std::to_string(w) + "x" + std::to_string(h) +
                               " -depth 16 -endian MSB rgba:" + rawName + (alpha ? "" : " -alpha off") +
                               " -interlace " + (c.Interlaced ? "PNG " : "none ") +
                               // A palette with transparency is only written by ImageMagick's PNG8 writer.
                               (c.ColorType == 3 && alpha
                                    ? "PNG8:" + png
                                    : " -define png:color-type=" + std::to_string(c.ColorType) +
                                          " -define png:bit-depth=" + std::to_string(c.Depth) + " " + png));
        ASSERT_EQ(made.Code, 0) << made.Out;
        const std::vector<uint8_t> file = ReadAll(png);
        const std::vector<TChunk> chunks = Chunks(file);
        const TChunk* ihdr = FindChunk(chunks, "IHDR");
        ASSERT_NE(ihdr, nullptr);
        // ImageMagick may choose another format than the one asked for. Without these checks such
        // a case would pass while testing a format that is already covered.
        ASSERT_EQ(ihdr->Data[8], c.Depth) << "ImageMagick wrote another depth";
        ASSERT_EQ(ihdr->Data[9], c.ColorType) << "ImageMagick wrote another colour type";
        ASSERT_EQ(ihdr->Data[12], c.Interlaced ? 1 : 0);
        if (c.ColorType == 3 && alpha) {
            ASSERT_NE(FindChunk(chunks, "tRNS"), nullptr);
        }

        const std::string refName = Dir.File(name + ".ref");
        // The reference comes from the PNG itself, as 16-bit RGBA whatever the file's own type, so
        // one comparison fits all the cases.
        TRun ref = RunCommand(convert + " " + png + " -depth 16 -endian MSB rgba:" + refName);
        ASSERT_EQ(ref.Code, 0) << ref.Out;
        const std::vector<uint8_t> want = ReadAll(refName);
        // Four samples of two bytes make 8 bytes per pixel, 37 * 23 * 8 = 6808 bytes in all. The
        // pixel loop indexes want without further checks and relies on this.
        ASSERT_EQ(want.size(), size_t(w) * h * 8);

        TPxImageIO io(nullptr);
        io.LoadFromFilePNG(png);
        ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();
        TPxBitmap* b = io.GetPxBitmap();
        ASSERT_EQ(b->GetWidth(), w);
        ASSERT_EQ(b->GetHeight(), h);
        // 1-bit grey stays 1-bit; a 1-bit palette of colours (white and another) becomes colour.
        EXPECT_EQ(b->GetPixelFormat(), c.Depth == 1 && c.ColorType == 0 ? px1g : px24RGB);
        const TIOParamsVals& p = *io.GetParams();
        // The parameters describe the file, not the bitmap: a 16-bit file reports 16 here although
        // its pixels were reduced to 24-bit colour.
        EXPECT_EQ(p.BitsPerSample, c.Depth);
        // Indexed by the PNG colour type. Types 1 and 5 do not exist and hold 0 as fillers; a
        // palette counts as one sample, its index.
        const int samples[] = {1, 0, 3, 1, 2, 0, 4};
        EXPECT_EQ(p.SamplesPerPixel, samples[c.ColorType]);
        EXPECT_EQ(p.PNG_Interlaced, c.Interlaced);
        EXPECT_EQ(p.ColorMapCount() > 0, c.ColorType == 3);
        // All differing pixels are counted but only the first three are described, since a
        // decoding mistake could otherwise print up to 851 of them per case.
        int bad = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const uint8_t* q = &want[(size_t(y) * w + size_t(x)) * 8];
                const TRGB got = b->GetPixels(x, y);
                // TRGB is filled in the order blue, green, red, while the reference has red first,
                // hence the offsets 4, 2, 0.
                const TRGB exp{q[4], q[2], q[0]}; // the high byte of each 16-bit sample
                // Alpha is the fourth sample, and byte 6 is its high half.
                const uint8_t expAlpha = q[6];
                const uint8_t gotAlpha = b->GetAlpha(x, y);
                if (!(got == exp) || gotAlpha != expAlpha) {
                    if (++bad <= 3)
                        ADD_FAILURE()
                            << "pixel " << x << "," << y << ": " << int(got.r) << " " << int(got.g) << " "
                            << int(got.b) << " a" << int(gotAlpha) << " instead of " << int(exp.r) << " "
                            << int(exp.g) << " " << int(exp.b) << " a" << int(expAlpha);
                }
            }
        EXPECT_EQ(bad, 0);
    }
}

// ---------------------------------------------------------------------------------------------------
// Damaged files

// A small valid file of every feature the truncation test should cross: palette, transparency,
// interlacing, several IDAT chunks would need a large image; one is enough to reach every chunk end.
std::vector<uint8_t> SmallRGBA() {
    TPxImageIO io(nullptr);
    // The 13 x 7 size keeps the file short, because the truncation test loads it once for each
    // byte it holds.
    FillPattern24(*io.GetPxBitmap(), 13, 7);
    // Alpha runs from 0 in the first column to 12 * 19 = 228 in the last, which still fits a byte.
    // The varied mask makes the writer choose the type with alpha.
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 13; ++x)
            io.GetPxBitmap()->SetAlpha(x, y, uint8_t(x * 19));
    io.GetParams()->PNG_Interlaced = true;
    io.GetParams()->SetDpi(300);
    return SavePng(io);
}

TEST_F(PxPng, EveryTruncationOfAValidFileSetsAborting) {
    const std::vector<uint8_t> whole = SmallRGBA();
    // The same component takes the whole file and then each shortened one, so a cut load must
    // report its own error although an earlier load succeeded.
    TPxImageIO io(nullptr);
    LoadPng(io, whole);
    ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();
    // n is the number of bytes kept, from none up to all but the last. A cut inside IEND counts as
    // well: the pixels are complete by then, but the file is still refused.
    for (size_t n = 0; n < whole.size(); ++n) {
        LoadPng(io, std::vector<uint8_t>(whole.begin(), whole.begin() + long(n)));
        EXPECT_TRUE(io.GetAborting()) << "cut at " << n << " of " << whole.size();
        // The early end itself is the reason, not whatever unset bytes would have made of the rest.
        EXPECT_EQ(io.GetErrorText(), "PNG: unexpected end of the file") << "cut at " << n;
    }
}

// A stream that hands out its bytes a few at a time is read whole: only a stream that has nothing
// more to give ends the file.
TEST_F(PxPng, AStreamThatReadsInSmallPiecesLoadsWhole) {
    class TTrickle : public TMemoryStream {
    public:
        // A stream may return fewer bytes than asked for without being at its end; only a result
        // of 0 says that nothing is left. At most 3 bytes per call splits even the 4-byte length
        // fields.
        int32_t Read(void* Buffer, int32_t Count) override {
            return TMemoryStream::Read(Buffer, std::min<int32_t>(Count, 3));
        }
    };
    const std::vector<uint8_t> whole = SmallRGBA();
    TPxImageIO expected(nullptr);
    LoadPng(expected, whole);
    ASSERT_FALSE(expected.GetAborting());
    // The second length is one byte short of the file. It shows that the reader goes on after a
    // short read and yet still notices a true end.
    for (size_t cut : {whole.size(), whole.size() - 1}) {
        SCOPED_TRACE(cut);
        TTrickle s;
        s.WriteBuffer(whole.data(), int64_t(cut));
        s.SetPosition(0);
        TPxImageIO io(nullptr);
        io.LoadFromStreamPNG(&s);
        EXPECT_EQ(io.GetAborting(), cut < whole.size()) << io.GetErrorText();
        if (cut == whole.size()) {
            EXPECT_TRUE(SamePixels(*io.GetPxBitmap(), *expected.GetPxBitmap()));
            // SamePixels is given the bitmaps only, so alpha is looked at separately, here along
            // the middle one of the seven rows.
            for (int32_t x = 0; x < 13; ++x)
                EXPECT_EQ(io.GetPxBitmap()->GetAlpha(x, 3), expected.GetPxBitmap()->GetAlpha(x, 3)) << x;
        }
    }
}

TEST_F(PxPng, DamagedFilesAreRefusedWithAClearError) {
    const std::vector<uint8_t> good = SmallRGBA();
    const std::vector<TChunk> chunks = Chunks(good);
    // BuildPng writes new lengths and checksums, so the absent chunk is the only thing wrong with
    // the result.
    auto without = [&](const std::string& Type) {
        std::vector<TChunk> r;
        for (const TChunk& c : chunks)
            if (c.Type != Type) r.push_back(c);
        return BuildPng(r);
    };
    // The first chunk of a PNG is IHDR, hence r[0]. Its checksum is computed anew, so the reader
    // gets past the CRC test and has to judge the value itself.
    auto withIHDR = [&](size_t At, uint8_t Value) {
        std::vector<TChunk> r = chunks;
        r[0].Data[At] = Value;
        return BuildPng(r);
    };
    struct TCase {
        std::string What;
        std::vector<uint8_t> Bytes;
    };
    std::vector<TCase> cases;
    std::vector<uint8_t> b = good;
    b[1] = 'Q';
    cases.push_back({"bad signature", b});
    b = good;
    // The offset is 8 bytes of signature, 8 of length and type, then 3 into the data: the low byte
    // of the width, where 13 becomes 77. The new width would be valid, so only the checksum gives
    // the damage away.
    b[8 + 8 + 3] ^= 0x40; // a byte of IHDR's data: its CRC no longer matches
    cases.push_back({"IHDR CRC", b});
    b = good;
    // Finds where the first IDAT chunk's length field starts. A chunk takes 12 bytes besides its
    // data (length, type and CRC of 4 each), so after the signature and the 13 bytes of IHDR the
    // next one begins at 8 + 25 = 33.
    const size_t idat = [&] {
        size_t p = 8;
        for (const TChunk& c : chunks) {
            if (c.Type == "IDAT") return p;
            p += 12 + c.Data.size();
        }
        return p;
    }();
    // The data begins 8 bytes after the length field, so this flips its fifth byte, past the
    // two-byte zlib header.
    b[idat + 12] ^= 0xFF;
    cases.push_back({"IDAT CRC", b});
    b = good;
    b[idat] = 0x7F; // a chunk length far beyond the file
    cases.push_back({"chunk length", b});
    b = good;
    b[idat] = 0xFF; // a length above 2^31
    cases.push_back({"chunk length above 2^31", b});
    cases.push_back({"missing IHDR", without("IHDR")});
    cases.push_back({"missing IDAT", without("IDAT")});
    cases.push_back({"colour type 5", withIHDR(9, 5)});
    cases.push_back({"bit depth 3", withIHDR(8, 3)});
    // Depth 16 and colour type 3 are each valid by themselves; only the pair is not allowed, so
    // testing the two values one by one would let it through.
    cases.push_back({"16-bit palette", [&] {
                         std::vector<TChunk> r = chunks;
                         r[0].Data[8] = 16;
                         r[0].Data[9] = 3;
                         return BuildPng(r);
                     }()});
    cases.push_back({"width 0", [&] {
                         std::vector<TChunk> r = chunks;
                         // The first four bytes are the width. PNG does not allow a zero in either
                         // dimension.
                         std::memset(r[0].Data.data(), 0, 4);
                         return BuildPng(r);
                     }()});
    // Method 0 is the only compression PNG defines. For interlacing 0 and 1 exist, so the next
    // case uses 2.
    cases.push_back({"bad compression method", withIHDR(10, 1)});
    cases.push_back({"bad interlace method", withIHDR(12, 2)});
    // The first two bytes, the zlib header, are kept so that inflating starts and then fails in
    // the data. The CRC is right, since BuildPng computes it over the changed bytes.
    cases.push_back({"IDAT that does not inflate", [&] {
                         std::vector<TChunk> r = chunks;
                         for (TChunk& c : r)
                             if (c.Type == "IDAT")
                                 for (size_t i = 2; i < c.Data.size(); ++i)
                                     c.Data[i] = uint8_t(i * 77);
                         return BuildPng(r);
                     }()});
    cases.push_back({"too few rows", [&] {
                         std::vector<TChunk> r = chunks;
                         // The low byte of the height is replaced. Header and compressed data are
                         // each well formed; they only disagree about the number of rows.
                         r[0].Data[7] = 200; // height 200 while the data holds 7 rows
                         return BuildPng(r);
                     }()});
    cases.push_back({"empty", {}});
    // The kept inputs that once upset the reader (a text chunk that declares 2 GB, which libpng took
    // before reading the chunk).
    const std::vector<TKeptInput> kept = KeptMalformedInputs("pxpng");
    // If the folder of kept inputs were not found, the loop below would add no cases and the test
    // would pass without them; this line makes that visible.
    EXPECT_GE(kept.size(), 1u);
    for (const TKeptInput& k : kept)
        cases.push_back({k.Name, k.Bytes});
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TPxImageIO io(nullptr);
        // The counter is attached before the load, since it has to see the finish notice. A
        // refused file must give exactly one, just as callers that wait for the end expect.
        TFinishCounter counter;
        counter.Attach(io);
        LoadPng(io, c.Bytes);
        EXPECT_TRUE(io.GetAborting());
        EXPECT_EQ(counter.Finished, 1);
        if (!c.Bytes.empty()) {
            // rfind with position 0 can match only at the start, so this asks whether the text
            // begins with the prefix. The empty input is left out: for it only the abort and the
            // single finish notice are required.
            EXPECT_EQ(io.GetErrorText().rfind("PNG: ", 0), 0u) << io.GetErrorText();
        }
    }
}

// A zlib stream of Bytes followed by Zeros zero bytes, at the best compression.
std::vector<uint8_t> Deflated(const std::vector<uint8_t>& Bytes, uint64_t Zeros) {
    // Zeroing the structure leaves the allocator fields null, which tells zlib to use its own
    // allocation.
    z_stream zs{};
    deflateInit(&zs, 9);
    std::vector<uint8_t> out, buf(1 << 16);
    const std::vector<uint8_t> zeros(1 << 16);
    // Feeds one piece to the compressor and collects what comes out. A completely filled output
    // buffer means that more may be waiting, so deflate is called again until it leaves room.
    auto run = [&](const uint8_t* In, size_t N, int Flush) {
        // zlib declares next_in without const in its usual build, but deflate only reads from it.
        zs.next_in = const_cast<uint8_t*>(In);
        zs.avail_in = uInt(N);
        do {
            zs.next_out = buf.data();
            zs.avail_out = uInt(buf.size());
            deflate(&zs, Flush);
            out.insert(out.end(), buf.data(), buf.data() + (buf.size() - zs.avail_out));
        } while (zs.avail_out == 0);
    };
    run(Bytes.data(), Bytes.size(), Z_NO_FLUSH);
    // The zeros are fed from one 64 KB block over and over, so 64 MB of them take 1024 rounds and
    // no large buffer.
    for (uint64_t left = Zeros; left > 0;) {
        const size_t n = size_t(std::min<uint64_t>(left, zeros.size()));
        run(zeros.data(), n, Z_NO_FLUSH);
        left -= n;
    }
    // Finishing without input flushes what is still held back and adds the checksum that ends a
    // zlib stream.
    run(nullptr, 0, Z_FINISH);
    deflateEnd(&zs);
    return out;
}

// An IHDR chunk's data.
std::vector<uint8_t> Ihdr(uint32_t W, uint32_t H, uint8_t Depth, uint8_t ColourType, uint8_t Interlace) {
    // Both sizes go in with the high byte first: 16384 becomes 0, 0, 64, 0. The two fixed zeros
    // are the compression and filter methods, the only ones PNG defines.
    return {uint8_t(W >> 24),
            uint8_t(W >> 16),
            uint8_t(W >> 8),
            uint8_t(W),
            uint8_t(H >> 24),
            uint8_t(H >> 16),
            uint8_t(H >> 8),
            uint8_t(H),
            Depth,
            ColourType,
            0,
            0,
            Interlace};
}

// A header that declares far more pixels than its compressed data can hold is refused before the
// image or its mask is allocated; a picture that compresses as well as deflate can still loads.
TEST_F(PxPng, DeclaredSizesBeyondTheDataAreRefusedBeforeAllocation) {
    struct TCase {
        std::string What;
        uint32_t W, H;
        uint8_t Depth, ColourType, Interlace;
        // How many rows of zeros the IDAT chunk really holds, whatever height the header declares.
        uint32_t RowsHeld;
        bool Loads;
    };
    // Deflate cannot shrink data by more than about 1032 to 1, which gives the reader a bound. The
    // first case declares 49153 * 16384 bytes, about 805 MB, and holds a single row. The last one
    // holds all its rows, and zeros bring it close to the bound, so a limit set too tight would
    // refuse it.
    const std::vector<TCase> cases = {
        {"16384 x 16384 RGB, one row", 16384, 16384, 8, 2, 0, 1, false},
        {"16384 x 16384 RGBA interlaced, one row", 16384, 16384, 8, 6, 1, 1, false},
        {"1000000 x 200 grey 1-bit, one row", 1000000, 200, 1, 0, 0, 1, false},
        {"4000 x 4000 grey, all rows of zeros", 4000, 4000, 8, 0, 0, 4000, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const int samples = c.ColourType == 2 ? 3 : c.ColourType == 6 ? 4 : 1;
        // Bits are rounded up to whole bytes and the filter byte is added: 1000000 one-bit pixels
        // give 125000 + 1 bytes. A zero is also a valid filter type, so plain zeros form proper
        // rows.
        const size_t rowBytes = (size_t(c.W) * samples * c.Depth + 7) / 8 + 1;
        const std::vector<uint8_t> file =
            BuildPng({{"IHDR", Ihdr(c.W, c.H, c.Depth, c.ColourType, c.Interlace)},
                      {"IDAT", Deflated({}, uint64_t(rowBytes) * c.RowsHeld)},
                      {"IEND", {}}});
        TMemoryStream in;
        in.WriteBuffer(file.data(), int64_t(file.size()));
        in.SetPosition(0);
        // The reader is called directly and not through the component, so the bitmap and the mask
        // can be examined exactly as it leaves them.
        TPxBitmap b;
        TIOParamsVals p(nullptr);
        // The progress record only points to this flag, so it must live as long as the call.
        std::atomic<bool> abort{false};
        TProgressRec pr;
        pr.Aborting = &abort;
        std::unique_ptr<TPxMask> mask;
        Pxpng::ReadPNGStream(&in, &b, p, pr, false, mask, false);
        if (c.Loads) {
            EXPECT_FALSE(abort.load()) << pr.ErrorText;
            EXPECT_EQ(b.GetWidth(), int32_t(c.W));
            // The bottom right pixel lies in the last row, so the full width and height must
            // exist. The parentheses keep the macro from taking the commas of the braces as its
            // own.
            EXPECT_EQ(b.GetPixels(int32_t(c.W) - 1, int32_t(c.H) - 1), (TRGB{0, 0, 0}));
            continue;
        }
        EXPECT_TRUE(abort.load());
        EXPECT_EQ(pr.ErrorText, "PNG: the image is larger than the file's data can hold");
        // A width of 0 shows that the bitmap was never given its size; the next line asks the same
        // of the mask, which may be absent or empty.
        EXPECT_EQ(b.GetWidth(), 0);
        EXPECT_TRUE(!mask || mask->GetWidth() == 0);
        // The header is still read.
        EXPECT_EQ(p.Width, int32_t(c.W));
        EXPECT_EQ(p.Height, int32_t(c.H));
    }
}

// Compressed data beyond the picture's last row is not inflated: the read stops at the last row with
// the picture whole and leaves the surplus unread.
TEST_F(PxPng, ReadingStopsAtTheLastRow) {
    struct TCase {
        int32_t W, H;
        bool Alpha, Interlaced, OneBit;
    };
    // Interlacing changes which row comes last in the data: the seventh pass holds the odd rows
    // only. With height 4 it ends in row 3, the bottom one, but with height 5 it also ends in row
    // 3, after row 4 has been completed. With height 3 the data ends in row 1.
    for (const TCase& c :
         {TCase{1, 1, false, false, false}, TCase{5, 4, true, false, false}, TCase{5, 4, true, true, false},
          TCase{6, 5, true, true, false}, TCase{17, 3, false, true, true}}) {
        SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H) + (c.Alpha ? " alpha" : "") +
                     (c.Interlaced ? " interlaced" : "") + (c.OneBit ? " 1-bit" : ""));
        TPxImageIO io(nullptr);
        FillPattern24(*io.GetPxBitmap(), c.W, c.H);
        // The largest value is 40 * 5 + 7 * 4 = 228, so no alpha wraps around and neighbouring
        // pixels differ.
        if (c.Alpha)
            for (int32_t y = 0; y < c.H; ++y)
                for (int32_t x = 0; x < c.W; ++x)
                    io.GetPxBitmap()->SetAlpha(x, y, uint8_t(40 * x + 7 * y));
        io.GetParams()->PNG_Interlaced = c.Interlaced;
        if (c.OneBit) io.GetParams()->BitsPerSample = 1;
        const std::vector<uint8_t> valid = SavePng(io);
        // The same rows with 64 MB of zeros after them in the same compressed stream.
        std::vector<TChunk> chunks;
        // The other chunks keep their places. The first IDAT is replaced by one that holds all the
        // rows and the surplus; further ones are dropped, because their data is already in it and
        // FindChunk now finds that one.
        for (const TChunk& k : Chunks(valid))
            if (k.Type != "IDAT")
                chunks.push_back(k);
            else if (FindChunk(chunks, "IDAT") == nullptr)
                chunks.push_back({"IDAT", Deflated(InflateIDAT(valid), uint64_t(64) << 20)});
        const std::vector<uint8_t> file = BuildPng(chunks);

        TPxImageIO expected(nullptr);
        LoadPng(expected, valid);
        ASSERT_FALSE(expected.GetAborting()) << expected.GetErrorText();
        // LoadPng would hide its stream; here the stream is kept because its position after the
        // load is what the test measures.
        TMemoryStream in;
        in.WriteBuffer(file.data(), int64_t(file.size()));
        in.SetPosition(0);
        TPxImageIO io2(nullptr);
        io2.LoadFromStreamPNG(&in);
        ASSERT_FALSE(io2.GetAborting()) << io2.GetErrorText();
        // Half the file is a bound and not an exact place, as a reader may take some compressed
        // bytes ahead of the rows it needs. The pictures are tiny beside the surplus, so reading
        // the whole of it would go far past the middle.
        EXPECT_LT(in.GetPosition(), int64_t(file.size()) / 2) << "of " << file.size();
        TPxBitmap* a = expected.GetPxBitmap();
        TPxBitmap* b = io2.GetPxBitmap();
        // The format is compared first because the 1-bit case must stay 1-bit, which equal colours
        // alone would not prove.
        ASSERT_EQ(b->GetPixelFormat(), a->GetPixelFormat());
        EXPECT_TRUE(SamePixels(*a, *b));
        for (int32_t y = 0; y < c.H; ++y)
            for (int32_t x = 0; x < c.W; ++x)
                EXPECT_EQ(b->GetAlpha(x, y), a->GetAlpha(x, y)) << x << "," << y;
    }
}

TEST_F(PxPng, AReadingStreamThatFailsPassesItsException) {
    // A stream whose reads raise: the exception leaves the load after the structures are freed.
    class TFailing : public TMemoryStream {
    public:
        // Each read throws, so the exception arises at the first one the reader makes, before any
        // header is known.
        int32_t Read(void*, int32_t) override { throw EReadError("disk gone"); }
    } s;
    TPxBitmap b;
    TIOParamsVals p(nullptr);
    TProgressRec pr;
    std::unique_ptr<TPxMask> mask;
    // The type is checked too: the caller must receive the stream's own EReadError, not a general
    // image error or merely a set abort flag.
    EXPECT_THROW(Pxpng::ReadPNGStream(&s, &b, p, pr, false, mask, false), EReadError);
}

// ---------------------------------------------------------------------------------------------------
// What the reader makes of particular files

// A 10 x 2 picture, 1-bit palette (red, green, blue triples): row 0 alternates 0 and 1, row 1 is all 1.
std::vector<uint8_t> OneBitPaletteFile(const std::vector<uint8_t>& Palette) {
    // Bits are taken from the high end: 0xAA, 0x80 gives 1 0 1 0 and so on, so the even columns of
    // row 0 use entry 1. Ten pixels fill one byte and two bits of the next; the other six bits are
    // padding. The 0 before each row is its filter type.
    return BuildPng({{"IHDR", Ihdr(10, 2, 1, 3, 0)},
                     {"PLTE", Palette},
                     {"IDAT", Deflated({0, 0xAA, 0x80, 0, 0xFF, 0xC0}, 0)},
                     {"IEND", {}}});
}

TEST_F(PxPng, OneBitPalettesDecodeToTheirColours) {
    struct TCase {
        std::vector<uint8_t> Palette;
        TPxPixelFormat Format;
        TRGB Clear, Set;
    };
    // Black and white in either order stays a 1-bit bitmap, while any other pair becomes 24-bit.
    // Clear and Set are the colours expected for bits 0 and 1; the second case has white first, so
    // a reader that took the raw bits as brightness would swap them.
    for (const TCase& c : {TCase{{0, 0, 0, 255, 255, 255}, px1g, TRGB{0, 0, 0}, TRGB{255, 255, 255}},
                           TCase{{255, 255, 255, 0, 0, 0}, px1g, TRGB{255, 255, 255}, TRGB{0, 0, 0}},
                           TCase{{200, 0, 0, 0, 0, 90}, px24RGB, TRGB{0, 0, 200}, TRGB{90, 0, 0}}}) {
        const std::vector<uint8_t> file = OneBitPaletteFile(c.Palette);
        TPxImageIO io(nullptr);
        LoadPng(io, file);
        ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();
        TPxBitmap* b = io.GetPxBitmap();
        EXPECT_EQ(b->GetPixelFormat(), c.Format);
        for (int32_t x = 0; x < 10; ++x) {
            EXPECT_EQ(b->GetPixels(x, 0), x % 2 == 0 ? c.Set : c.Clear) << x;
            EXPECT_EQ(b->GetPixels(x, 1), c.Set) << x;
        }
        EXPECT_EQ(io.GetParams()->ColorMapCount(), 2);
        // PLTE stores red, green, blue and TRGB is filled blue first, so the triple is turned
        // round.
        EXPECT_EQ(io.GetParams()->ColorMap[0], (TRGB{c.Palette[2], c.Palette[1], c.Palette[0]}));
        EXPECT_EQ(io.GetParams()->BitsPerSample, 1);
    }
}

TEST_F(PxPng, ParametersOnlyReadsLeaveTheImageAndTakeTheBackground) {
    TPxImageIO w(nullptr);
    FillPattern24(*w.GetPxBitmap(), 9, 4);
    w.GetParams()->PNG_Background = TRGB{10, 20, 30};
    w.GetParams()->SetDpi(150);
    const std::string name = Dir.File("p.png");
    w.SaveToFile(name);

    TPxImageIO io(nullptr);
    // A small picture of another size is put in beforehand, so that a read that replaced the image
    // would show in its width.
    FillPattern24(*io.GetPxBitmap(), 2, 2);
    io.ParamsFromFile(name);
    EXPECT_EQ(io.GetParams()->FileType, ioPNG);
    EXPECT_EQ(io.GetParams()->Width, 9);
    EXPECT_EQ(io.GetParams()->DpiX, 150);
    EXPECT_EQ(io.GetParams()->PNG_Background, (TRGB{10, 20, 30}));
    EXPECT_EQ(io.GetParams()->FileName, name);
    EXPECT_EQ(io.GetPxBitmap()->GetWidth(), 2) << "the image is not touched";

    TFileStream fs(name, fmOpenRead);
    io.ParamsFromStream(&fs);
    EXPECT_EQ(io.GetParams()->FileType, ioPNG);
    EXPECT_EQ(io.GetParams()->Height, 4);

    // Content and extension disagree, or nothing can be read: type 0, no exception.
    std::filesystem::copy_file(name, Dir.File("p.bmp"));
    // The extension says BMP and the content is PNG. The type found by the earlier calls must not
    // remain: 0 is expected afresh.
    io.ParamsFromFile(Dir.File("p.bmp"));
    EXPECT_EQ(io.GetParams()->FileType, 0);
    io.ParamsFromFile(Dir.File("missing.png"));
    EXPECT_EQ(io.GetParams()->FileType, 0);
    // The format named by the caller counts here, not the content: a good PNG asked for as TIFF
    // gives type 0.
    io.ParamsFromFileFormat(name, ioTIFF);
    EXPECT_EQ(io.GetParams()->FileType, 0);
    // The first four bytes are those of a PNG, which is all IsPNGStream looks at, so the refusal
    // has to come from the full signature.
    WriteAll(Dir.File("bad.png"), {137, 80, 78, 71, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    io.ParamsFromFile(Dir.File("bad.png"));
    EXPECT_EQ(io.GetParams()->FileType, 0);
}

TEST_F(PxPng, SignatureTest) {
    TMemoryStream s;
    // Two bytes of filler, four of signature and four others make 10; the eleventh is the closing
    // zero of the literal. Position 9 below therefore leaves exactly two bytes.
    s.WriteBuffer("xx\x89PNG\x01\x02\x03\x04", 11);
    s.SetPosition(2);
    EXPECT_TRUE(Pxpng::IsPNGStream(&s)) << "only the first four bytes count";
    // The test of the signature puts the position back, whatever the answer, so the caller can go
    // on to load from the same place.
    EXPECT_EQ(s.GetPosition(), 2);
    s.SetPosition(3);
    EXPECT_FALSE(Pxpng::IsPNGStream(&s));
    EXPECT_EQ(s.GetPosition(), 3);
    s.SetPosition(9);
    EXPECT_FALSE(Pxpng::IsPNGStream(&s)) << "two bytes left";
    EXPECT_EQ(s.GetPosition(), 9);
}

// ---------------------------------------------------------------------------------------------------
// What the writer makes

struct TWritten {
    std::vector<uint8_t> File;
    std::vector<TChunk> Chunks;
    // This and ColorType dereference the result of FindChunk at once, so they may be called only
    // when the file has an IHDR chunk.
    uint8_t Depth() const { return FindChunk(Chunks, "IHDR")->Data[8]; }
    uint8_t ColorType() const { return FindChunk(Chunks, "IHDR")->Data[9]; }
};

TWritten Write(TPxImageIO& IO) {
    TWritten w;
    w.File = SavePng(IO);
    // The call is to the function of the fixtures header; the member of the same name holds its
    // result.
    w.Chunks = Chunks(w.File);
    return w;
}

TEST_F(PxPng, WriterColourTypes) {
    // A grey 24-bit picture with one sample per pixel: grey levels without a palette, 16 bits as
    // level x 257. The picture has more levels than 2 or 4 bits hold: each is taken to the nearest
    // level of the depth.
    for (int bits : {2, 4, 8, 16}) {
        SCOPED_TRACE(bits);
        TPxImageIO io(nullptr);
        // Row 0 of this picture is the ramp 0, 7, 14 up to 140: 21 levels, more than the 16 that 4
        // bits can tell apart.
        FillFax(*io.GetPxBitmap(), 21, 3);
        io.GetParams()->SamplesPerPixel = 1;
        io.GetParams()->BitsPerSample = bits;
        const TWritten w = Write(io);
        EXPECT_EQ(w.ColorType(), 0);
        EXPECT_EQ(w.Depth(), bits);
        EXPECT_EQ(FindChunk(w.Chunks, "PLTE"), nullptr);
        TPxImageIO back(nullptr);
        LoadPng(back, w.File);
        ASSERT_FALSE(back.GetAborting());
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 21; ++x) {
                const uint8_t level = io.GetPxBitmap()->GetPixels(x, y).r;
                const int32_t top = (1 << bits) - 1;
                // Rounds to the nearest step and spreads it over 0 to 255 again. Level 140 in 2
                // bits: (140 * 3 + 127) / 255 = 2, times 85 is 170. In 4 bits: (140 * 15 + 127) /
                // 255 = 8, times 17 is 136.
                const uint8_t expect = bits >= 8 ? level : uint8_t((level * top + 127) / 255 * (255 / top));
                EXPECT_EQ(back.GetPxBitmap()->GetPixels(x, y).r, expect) << x << "," << y;
            }
        if (bits == 16) {
            const std::vector<uint8_t> raw = InflateIDAT(w.File);
            for (int32_t x = 0; x < 21; ++x) {
                const uint8_t level = io.GetPxBitmap()->GetPixels(x, 0).r;
                // Index 0 is the filter byte, so sample x starts at 1 + 2 * x. Both of its bytes
                // equal the level: 140 * 257 is 0x8C8C.
                EXPECT_EQ(raw[1 + 2 * x], level);
                EXPECT_EQ(raw[2 + 2 * x], level) << "level x 257 reaches 65535 for white";
            }
        }
    }
    // A colour picture with one sample per pixel: a palette of its own colours.
    {
        TPxImageIO io(nullptr);
        TPxBitmap* b = io.GetPxBitmap();
        b->Allocate(6, 2, px24RGB);
        // With blue first in TRGB these are red, green and blue. Unequal samples rule out grey, so
        // one sample per pixel has to mean a palette.
        const TRGB colours[3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}};
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 6; ++x)
                b->SetPixels_ie24RGB(x, y, colours[(x + y) % 3]);
        io.GetParams()->SamplesPerPixel = 1;
        io.GetParams()->BitsPerSample = 4;
        const TWritten w = Write(io);
        EXPECT_EQ(w.ColorType(), 3);
        EXPECT_EQ(w.Depth(), 4);
        ASSERT_NE(FindChunk(w.Chunks, "PLTE"), nullptr);
        // Three colours are used but the table is filled up to the 16 entries of a 4-bit index, 48
        // bytes.
        EXPECT_EQ(FindChunk(w.Chunks, "PLTE")->Data.size(), 16u * 3) << "2^depth entries";
        TPxImageIO back(nullptr);
        LoadPng(back, w.File);
        EXPECT_TRUE(SamePixels(*back.GetPxBitmap(), *b));
    }
    // A many-coloured picture with one sample per pixel: 256 colours chosen by the quantizer.
    {
        TPxImageIO io(nullptr);
        TPxBitmap* b = io.GetPxBitmap();
        b->Allocate(64, 48, px24RGB);
        // No value leaves the byte range (the last runs from 255 down to 82), and each position
        // has its own colour: 3072 of them for 256 entries, so the palette cannot be exact.
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x)
                b->SetPixels_ie24RGB(x, y, TRGB{uint8_t(x * 4), uint8_t(y * 5), uint8_t(255 - x * 2 - y)});
        io.GetParams()->SamplesPerPixel = 1;
        io.GetParams()->BitsPerSample = 8;
        const TWritten w = Write(io);
        EXPECT_EQ(w.ColorType(), 3);
        ASSERT_NE(FindChunk(w.Chunks, "PLTE"), nullptr);
        EXPECT_EQ(FindChunk(w.Chunks, "PLTE")->Data.size(), 256u * 3);
        TPxImageIO back(nullptr);
        LoadPng(back, w.File);
        ASSERT_FALSE(back.GetAborting());
        // Adds the differences of all three channels. The limit of 20 per pixel allows just under
        // 7 per channel on average, enough for a good choice of colours but not for a wrong
        // mapping.
        int64_t error = 0;
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                const TRGB p = back.GetPxBitmap()->GetPixels(x, y), q = b->GetPixels(x, y);
                error += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
            }
        EXPECT_LT(double(error) / (64 * 48), 20.0) << "mean error per pixel";
    }
    // One bit per sample: a two-colour picture keeps its colours apart (the darker black); a
    // many-coloured one is reduced; both are 1-bit grey.
    {
        TPxImageIO io(nullptr);
        TPxBitmap* b = io.GetPxBitmap();
        b->Allocate(9, 2, px24RGB);
        // Neither colour is pure black or white, so the writer has to decide by comparison: the
        // light pixel at 3, 1 must come back as a set bit and the navy ground as clear ones.
        b->Fill(clNavy);
        b->SetPixels_ie24RGB(3, 1, TRGB{200, 220, 240});
        io.GetParams()->BitsPerSample = 1;
        const TWritten w = Write(io);
        EXPECT_EQ(w.ColorType(), 0);
        EXPECT_EQ(w.Depth(), 1);
        TPxImageIO back(nullptr);
        LoadPng(back, w.File);
        EXPECT_EQ(back.GetPxBitmap()->GetPixelFormat(), px1g);
        EXPECT_TRUE(back.GetPxBitmap()->GetPixels_ie1g(3, 1));
        EXPECT_FALSE(back.GetPxBitmap()->GetPixels_ie1g(0, 0));
        // The same component is used again with its parameters unchanged, so this picture too is
        // asked for at one bit per sample.
        FillPattern24(*b, 40, 10);
        const TWritten many = Write(io);
        EXPECT_EQ(many.ColorType(), 0);
        EXPECT_EQ(many.Depth(), 1);
    }
    // A 16-bit palette is refused by the library.
    {
        TPxImageIO io(nullptr);
        FillPattern24(*io.GetPxBitmap(), 5, 5);
        io.GetParams()->SamplesPerPixel = 1;
        io.GetParams()->BitsPerSample = 16;
        TMemoryStream s;
        // An impossible combination of parameters raises an exception from the save, whereas a
        // stream that runs full only sets Aborting, as AFailedSaveKeepsTheOldFile shows.
        EXPECT_THROW(io.SaveToStreamPNG(&s), EInvalidGraphic);
    }
}

// A grey picture of no more levels than 2 or 4 bits hold keeps every level: as grey when the levels
// lie on the depth's steps (multiples of 85 or 17), else through a palette of its own levels.
TEST_F(PxPng, LowDepthGreyKeepsItsLevels) {
    struct TCase {
        const char* Name;
        int Bits;
        std::vector<uint8_t> Levels;
        int ColorType;
    };
    // Both the number of levels and their places count. Twelve levels fit into 4 bits, but 40 is
    // no multiple of 17, so plain grey would move it to 34 and a palette is needed. Multiples of
    // 17, or of 85 for 2 bits, are met exactly and need none.
    for (const TCase& c : {
             TCase{"12 levels in 4 bits", 4, {0, 15, 40, 62, 90, 115, 140, 170, 200, 220, 240, 255}, 3},
             TCase{"16 steps of 17 in 4 bits",
                   4,
                   {0, 17, 34, 51, 68, 85, 102, 119, 136, 153, 170, 187, 204, 221, 238, 255},
                   0},
             TCase{"4 levels in 2 bits", 2, {10, 100, 180, 250}, 3},
             TCase{"steps of 85 in 2 bits", 2, {0, 85, 170, 255}, 0},
         }) {
        SCOPED_TRACE(c.Name);
        TPxImageIO io(nullptr);
        TPxBitmap* b = io.GetPxBitmap();
        const int32_t w = int32_t(c.Levels.size());
        b->Allocate(w, 3, px24RGB);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < w; ++x) {
                // Each row holds each level once, shifted by one column per row: with four levels
                // row 1 begins with the second level and ends with the first.
                const uint8_t v = c.Levels[size_t((x + y) % w)];
                b->SetPixels_ie24RGB(x, y, TRGB{v, v, v});
            }
        io.GetParams()->SamplesPerPixel = 1;
        io.GetParams()->BitsPerSample = c.Bits;
        const TWritten written = Write(io);
        EXPECT_EQ(written.ColorType(), c.ColorType);
        EXPECT_EQ(written.Depth(), c.Bits);
        TPxImageIO back(nullptr);
        LoadPng(back, written.File);
        ASSERT_FALSE(back.GetAborting()) << back.GetErrorText();
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < w; ++x)
                EXPECT_EQ(back.GetPxBitmap()->GetPixels(x, y), b->GetPixels(x, y)) << x << "," << y;
    }
}

TEST_F(PxPng, TransparencyIsWritten) {
    TPxImageIO io(nullptr);
    TPxBitmap* b = io.GetPxBitmap();
    FillPattern24(*b, 12, 5);
    // Only row 2 is made transparent, so the rows around it show whether alpha stays in its own
    // row. The value 100 needs a real alpha channel.
    for (int32_t x = 0; x < 12; ++x)
        b->SetAlpha(x, 2, x < 6 ? 0 : 100);
    io.GetParams()->PNG_Background = TRGB{1, 2, 3};
    // RGB with an alpha channel becomes RGBA.
    TWritten w = Write(io);
    EXPECT_EQ(w.ColorType(), 6);
    TPxImageIO back(nullptr);
    LoadPng(back, w.File);
    // The colours must match under the fully transparent pixels too; with RGBA they are stored
    // beside the alpha and need not be given up.
    EXPECT_TRUE(SamePixels(*back.GetPxBitmap(), *b));
    EXPECT_EQ(back.GetPxBitmap()->GetAlpha(7, 2), 100);
    EXPECT_EQ(back.GetPxBitmap()->GetAlpha(7, 1), 255);

    // A palette with a mask of transparent and opaque pixels: the transparent ones become entry 0,
    // the transparent background, which is also what bKGD names. (Partial values: see
    // PartialTransparencySurvivesASave.)
    for (int32_t x = 6; x < 12; ++x)
        b->SetAlpha(x, 2, 255);
    // One sample per pixel now asks for a palette. The alpha channel set above remains, so the
    // writer has to express it through the table.
    io.GetParams()->SamplesPerPixel = 1;
    io.GetParams()->BitsPerSample = 8;
    w = Write(io);
    EXPECT_EQ(w.ColorType(), 3);
    EXPECT_EQ(w.Depth(), 8);
    const TChunk* plte = FindChunk(w.Chunks, "PLTE");
    ASSERT_NE(plte, nullptr);
    EXPECT_LE(plte->Data.size(), 256u * 3);
    // The background was set as TRGB{1, 2, 3}, that is blue 1, green 2, red 3, and the file stores
    // red first.
    EXPECT_EQ(std::vector<uint8_t>(plte->Data.begin(), plte->Data.begin() + 3),
              (std::vector<uint8_t>{3, 2, 1}));
    ASSERT_NE(FindChunk(w.Chunks, "tRNS"), nullptr);
    // Entries beyond the end of tRNS count as opaque in PNG, so a single 0 for entry 0 is enough.
    // In a palette file bKGD is likewise one byte, the index of an entry.
    EXPECT_EQ(FindChunk(w.Chunks, "tRNS")->Data, std::vector<uint8_t>{0});
    EXPECT_EQ(FindChunk(w.Chunks, "bKGD")->Data, std::vector<uint8_t>{0});
    LoadPng(back, w.File);
    ASSERT_FALSE(back.GetAborting());
    // Row 3 is opaque and must return exactly: the picture has 60 pixels, so its colours fit into
    // 256 entries without any reduction.
    for (int32_t x = 0; x < 12; ++x) {
        EXPECT_EQ(back.GetPxBitmap()->GetAlpha(x, 2), x < 6 ? 0 : 255) << x;
        EXPECT_EQ(back.GetPxBitmap()->GetAlpha(x, 3), 255) << x;
        EXPECT_EQ(back.GetPxBitmap()->GetPixels(x, 3), b->GetPixels(x, 3)) << x;
    }
}

// A 1-bit palette picture of two colours other than black and white keeps them through a save: it is
// written as a 1-bit palette of its map, whether it was loaded in colour or reaches the writer as a
// 1-bit bitmap with that map.
TEST_F(PxPng, OneBitColoursSurviveASave) {
    // Blue comes first in TRGB, so these are the triples 200, 0, 0 and 0, 0, 90 of the file below.
    const TRGB red{0, 0, 200}, blue{90, 0, 0};
    const std::vector<uint8_t> file = OneBitPaletteFile({200, 0, 0, 0, 0, 90});
    for (bool asBits : {false, true}) {
        SCOPED_TRACE(asBits ? "1-bit bitmap" : "loaded");
        TPxImageIO io(nullptr);
        LoadPng(io, file);
        ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();
        if (asBits) {
            // The same picture as bits that index the map: a set bit is the second colour.
            TPxBitmap* b = io.GetPxBitmap();
            TPxBitmap bits;
            bits.Allocate(10, 2, px1g);
            // blue is the second entry of the map, so its pixels become set bits, index 1, and the
            // red ones clear bits, index 0.
            for (int32_t y = 0; y < 2; ++y)
                for (int32_t x = 0; x < 10; ++x)
                    bits.SetPixels_ie1g(x, y, b->GetPixels(x, y) == blue);
            // Only the bitmap is replaced; the parameters, with the colour map from the load, stay
            // as they are. The bits alone hold no colours, so the writer has to take them from
            // that map.
            b->Assign(&bits);
            ASSERT_EQ(b->GetPixelFormat(), px1g);
        }
        const TWritten w = Write(io);
        EXPECT_EQ(w.ColorType(), 3);
        EXPECT_EQ(w.Depth(), 1);
        ASSERT_NE(FindChunk(w.Chunks, "PLTE"), nullptr);
        EXPECT_EQ(FindChunk(w.Chunks, "PLTE")->Data, (std::vector<uint8_t>{200, 0, 0, 0, 0, 90}));
        TPxImageIO back(nullptr);
        LoadPng(back, w.File);
        ASSERT_FALSE(back.GetAborting()) << back.GetErrorText();
        for (int32_t x = 0; x < 10; ++x) {
            EXPECT_EQ(back.GetPxBitmap()->GetPixels(x, 0), x % 2 == 0 ? blue : red) << x;
            EXPECT_EQ(back.GetPxBitmap()->GetPixels(x, 1), blue) << x;
        }
    }
}

// Palette entries of partial transparency keep their alpha through a load and a save with the
// parameters the load gave (one sample of 8 bits).
TEST_F(PxPng, PartialTransparencySurvivesASave) {
    // 4 x 1, 8-bit palette: entries 0..3 with alpha 255, 85, 170, 0.
    const std::vector<uint8_t> z = Deflated({0, 0, 1, 2, 3}, 0);
    const std::vector<uint8_t> file = BuildPng({{"IHDR", Ihdr(4, 1, 8, 3, 0)},
                                                {"PLTE", {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}},
                                                {"tRNS", {255, 85, 170, 0}},
                                                {"IDAT", z},
                                                {"IEND", {}}});
    TPxImageIO io(nullptr);
    LoadPng(io, file);
    ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();
    const uint8_t alpha[] = {255, 85, 170, 0};
    for (int32_t x = 0; x < 4; ++x)
        ASSERT_EQ(io.GetPxBitmap()->GetAlpha(x, 0), alpha[x]) << x;
    // The parameters are left as the load set them, the way a program would open a file and save
    // it again.
    const TWritten w = Write(io);
    TPxImageIO back(nullptr);
    LoadPng(back, w.File);
    ASSERT_FALSE(back.GetAborting()) << back.GetErrorText();
    for (int32_t x = 0; x < 4; ++x) {
        EXPECT_EQ(back.GetPxBitmap()->GetAlpha(x, 0), alpha[x]) << x;
        // The colour under a fully transparent pixel is not compared: the palette writer turns
        // such pixels into the background entry, as TransparencyIsWritten checks.
        if (alpha[x] != 0) {
            EXPECT_EQ(back.GetPxBitmap()->GetPixels(x, 0), io.GetPxBitmap()->GetPixels(x, 0)) << x;
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Saves that fail

TEST_F(PxPng, AFailedSaveKeepsTheOldFile) {
    const std::string name = Dir.File("260101-080000.PNG");
    // Three bytes that are no PNG: any write to the file, even one of a few bytes, would show in
    // the comparison.
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    // The library refuses the image.
    {
        WriteAll(name, old);
        TPxImageIO io(nullptr);
        FillPattern24(*io.GetPxBitmap(), 5, 5);
        io.GetParams()->SamplesPerPixel = 1;
        io.GetParams()->BitsPerSample = 16;
        EXPECT_THROW(io.SaveToFile(name), EInvalidGraphic);
        EXPECT_EQ(ReadAll(name), old);
        // The folder must hold this one name and nothing else, so a save that fails leaves no
        // temporary file behind either.
        EXPECT_EQ(Dir.Names(), std::vector<std::string>{"260101-080000.PNG"});
    }
    // The save is stopped half-way.
    {
        // The file is not written again here: the old bytes must have outlived the first block and
        // now have to outlive this save as well.
        TPxImageIO io(nullptr);
        FillFax(*io.GetPxBitmap(), 300, 100);
        // The stop comes from inside the save, through its own progress notice. Reports of 100 are
        // left alone, so the flag is set while the save is under way and not at its end.
        io.SetOnProgress([&](TObject*, int32_t per) {
            if (per >= 50 && per < 100) io.SetAborting(true);
        });
        io.SaveToFile(name);
        EXPECT_TRUE(io.GetAborting());
        EXPECT_EQ(ReadAll(name), old);
        EXPECT_EQ(Dir.Names(), std::vector<std::string>{"260101-080000.PNG"});
        EXPECT_EQ(io.GetErrorText(), "") << "a stop asked for is no failure of the file";
    }
    // A stream that takes fewer bytes than handed: the row loop stops and no IEND follows.
    {
        // The signature and the IHDR chunk take 33 bytes and fit, so the stream runs full later in
        // the save and not at its first write.
        TFullStream s(300);
        TPxImageIO io(nullptr);
        FillFax(*io.GetPxBitmap(), 300, 100);
        io.SaveToStreamPNG(&s);
        EXPECT_TRUE(io.GetAborting());
        EXPECT_FALSE(io.GetErrorText().empty());
        // ChunkTypes stops at a chunk that is cut off, so what it lists was written whole. An IEND
        // among these would make the broken file look complete.
        const std::vector<std::string> types = ChunkTypes(StreamBytes(s));
        EXPECT_EQ(std::count(types.begin(), types.end(), "IEND"), 0);
    }
}

} // namespace
} // namespace pxpng_test
