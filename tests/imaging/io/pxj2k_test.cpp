// The JPEG 2000 codec: signatures, our files against opj_decompress, files made by opj_compress against
// what opj_decompress makes of them, damaged files, failed saves and the component's members.
#include "imaging/core/pximageproc_routines.h"
#include "imaging/io/pxj2k.h"
#include "pxcodec_fixtures.h"
#include "pxpng_fixtures.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace pxj2k_test {

namespace {

class PxJ2K : public ::testing::Test {
protected:
    TScratchFolder Dir;
};

std::string OpjCompress() {
    return Tool("/usr/bin/opj_compress");
}
std::string OpjDecompress() {
    return Tool("/usr/bin/opj_decompress");
}
#define SKIP_WITHOUT_OPJ()                                                                                   \
    SKIP_WITHOUT(OpjDecompress(), "libopenjp2-tools");                                                       \
    SKIP_WITHOUT(OpjCompress(), "libopenjp2-tools")

// A colour picture with smooth gradients and a few hard edges.
void FillColour(TPxBitmap& B, int32_t W, int32_t H) {
    B.Allocate(W, H, px24RGB);
    for (int32_t y = 0; y < H; ++y) {
        auto* row = static_cast<uint8_t*>(B.GetScanLine(y));
        for (int32_t x = 0; x < W; ++x) {
            const bool box = x > W / 3 && x < W / 2 && y > H / 4 && y < H / 2;
            row[3 * x] = uint8_t(box ? 20 : x * 255 / std::max(1, W - 1));
            row[3 * x + 1] = uint8_t(box ? 230 : y * 255 / std::max(1, H - 1));
            row[3 * x + 2] = uint8_t(box ? 40 : (x + y) * 2);
        }
    }
}

std::vector<uint8_t> Write(TPxBitmap& B, TIOParamsVals& P, int32_t Form, std::atomic<bool>& Abort,
                           TProgressRec& Pr) {
    TMemoryStream s;
    Pr.Aborting = &Abort;
    Pxj2k::J2KWriteStream(&s, &B, P, Pr, Form);
    return StreamBytes(s);
}

std::vector<uint8_t> Write(TPxBitmap& B, TIOParamsVals& P, int32_t Form) {
    std::atomic<bool> abort{false};
    TProgressRec pr;
    std::vector<uint8_t> r = Write(B, P, Form, abort, pr);
    EXPECT_FALSE(abort.load()) << pr.ErrorText;
    return r;
}

struct TRead {
    bool Failed = false;
    std::string Why;
};
TRead Read(const std::vector<uint8_t>& Bytes, TPxBitmap& B, TIOParamsVals& P, bool ParamsOnly = false) {
    TMemoryStream s;
    if (!Bytes.empty()) s.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    s.SetPosition(0);
    std::atomic<bool> abort{false};
    TProgressRec pr;
    pr.Aborting = &abort;
    Pxj2k::J2KReadStream(&s, &B, P, pr, ParamsOnly);
    return {abort.load(), pr.ErrorText};
}

// A PGM or PPM file as opj_decompress writes it (comments allowed), with its samples brought to 8 bits
// as the reader brings them: the top 8 bits of wider samples, narrower ones stretched to 0..255.
struct TPnm {
    int32_t W = 0, H = 0, Channels = 0;
    std::vector<uint8_t> Samples;
};
TPnm ReadPnm(const std::string& Name) {
    const std::vector<uint8_t> f = ReadAll(Name);
    TPnm r;
    if (f.size() < 2 || f[0] != 'P' || (f[1] != '5' && f[1] != '6')) return r;
    size_t at = 0;
    int32_t v[3];
    PnmNumbers(f, at, v);
    const auto max = uint32_t(v[2]);
    const size_t n = size_t(v[0]) * size_t(v[1]) * (f[1] == '5' ? 1 : 3);
    if (max == 0 || f.size() < at + n * (max > 255 ? 2 : 1)) return r;
    r.W = v[0];
    r.H = v[1];
    r.Channels = f[1] == '5' ? 1 : 3;
    int bits = 0;
    while ((1u << bits) - 1 < max)
        ++bits;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t s = max > 255 ? uint32_t(f[at + 2 * i] << 8 | f[at + 2 * i + 1]) : f[at + i];
        r.Samples.push_back(bits >= 8 ? uint8_t(s >> (bits - 8)) : uint8_t((s * 255 + max / 2) / max));
    }
    return r;
}

// The largest difference between a bitmap and a PNM of the same size (RGB order in the PNM); -1 when
// the sizes differ.
int32_t MaxDifference(TPxBitmap& B, const TPnm& P) {
    if (B.GetWidth() != P.W || B.GetHeight() != P.H || P.Samples.empty()) return -1;
    int32_t worst = 0;
    for (int32_t y = 0; y < P.H; ++y)
        for (int32_t x = 0; x < P.W; ++x) {
            const TRGB c = B.GetPixels(x, y);
            const size_t i = (size_t(y) * size_t(P.W) + size_t(x)) * size_t(P.Channels);
            const uint8_t r = P.Samples[i], g = P.Channels == 3 ? P.Samples[i + 1] : r,
                          b = P.Channels == 3 ? P.Samples[i + 2] : r;
            worst = std::max({worst, std::abs(c.r - r), std::abs(c.g - g), std::abs(c.b - b)});
        }
    return worst;
}

// What opj_decompress makes of a file, as PGM (one component) or PPM.
TPnm Decompressed(const std::string& In, const std::string& Out) {
    const TRun r = RunCommand(OpjDecompress() + " -i " + In + " -o " + Out);
    EXPECT_EQ(r.Code, 0) << r.Out;
    return ReadPnm(Out);
}

double Psnr(TPxBitmap& A, TPxBitmap& B) {
    double se = 0;
    for (int32_t y = 0; y < A.GetHeight(); ++y)
        for (int32_t x = 0; x < A.GetWidth(); ++x) {
            const TRGB a = A.GetPixels(x, y), b = B.GetPixels(x, y);
            for (int d : {a.r - b.r, a.g - b.g, a.b - b.b})
                se += double(d) * d;
        }
    const double mse = se / (3.0 * A.GetWidth() * A.GetHeight());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

const std::array<uint8_t, 12> JP2Box = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};

} // namespace

// Each form is known by its own signature, from the stream's position, which is left where it was.
TEST(PxJ2KSignature, EachFormByItsOwnSignature) {
    struct TCase {
        std::vector<uint8_t> Bytes;
        bool JP2, J2K;
    };
    const std::vector<uint8_t> box(JP2Box.begin(), JP2Box.end());
    std::vector<uint8_t> boxWrongLength = box;
    boxWrongLength[3] = 13;
    for (const TCase& c : {TCase{box, true, false}, TCase{{0xFF, 0x4F, 0xFF, 0x51, 0}, false, true},
                           TCase{{0xFF, 0x4F, 0xFF, 0x52, 0}, false, false},
                           TCase{boxWrongLength, false, false}, TCase{{0xFF, 0x4F, 0xFF}, false, false},
                           TCase{std::vector<uint8_t>(box.begin(), box.end() - 1), false, false}}) {
        TMemoryStream s;
        s.WriteBuffer("xy", 2);
        s.WriteBuffer(c.Bytes.data(), int64_t(c.Bytes.size()));
        s.SetPosition(2);
        EXPECT_EQ(Pxj2k::J2KTryStreamJP2(&s), c.JP2) << c.Bytes.size();
        EXPECT_EQ(s.GetPosition(), 2);
        EXPECT_EQ(Pxj2k::J2KTryStreamJ2K(&s), c.J2K) << c.Bytes.size();
        EXPECT_EQ(s.GetPosition(), 2);
    }
}

// Written at rate 1 our files decode in opj_decompress to exactly the picture, in both forms, grey
// and colour, at sizes down to a single pixel; and they read back the same here.
TEST_F(PxJ2K, LosslessFilesDecodeExactlyInOpjDecompress) {
    SKIP_WITHOUT_OPJ();
    struct TCase {
        int32_t W, H;
        TIOJ2000ColorSpace Space;
        int32_t Form;
    };
    int n = 0;
    for (const TCase& c :
         {TCase{97, 61, ioJ2000_RGB, Pxj2k::FormJ2K}, TCase{97, 61, ioJ2000_RGB, Pxj2k::FormJP2},
          TCase{64, 33, ioJ2000_YCbCr, Pxj2k::FormJP2}, TCase{50, 40, ioJ2000_GRAYLEV, Pxj2k::FormJ2K},
          TCase{1, 1, ioJ2000_RGB, Pxj2k::FormJP2}, TCase{1, 37, ioJ2000_GRAYLEV, Pxj2k::FormJP2},
          TCase{33, 2, ioJ2000_RGB, Pxj2k::FormJ2K}}) {
        SCOPED_TRACE(testing::Message()
                     << c.W << "x" << c.H << " space " << int(c.Space) << " form " << c.Form);
        TPxBitmap b;
        FillColour(b, c.W, c.H);
        TIOParamsVals p(nullptr);
        p.J2000_ColorSpace = c.Space;
        p.J2000_Rate = 1.0;
        const std::vector<uint8_t> file = Write(b, p, c.Form);
        const std::string name =
            Dir.File("ours" + std::to_string(n++) + (c.Form == Pxj2k::FormJ2K ? ".j2k" : ".jp2"));
        WriteAll(name, file);
        // What the grey component holds: the picture's grey levels.
        TPxBitmap expected;
        expected.Assign(&b);
        if (c.Space == ioJ2000_GRAYLEV)
            for (int32_t y = 0; y < c.H; ++y)
                for (int32_t x = 0; x < c.W; ++x) {
                    const TRGB v = b.GetPixels(x, y);
                    const auto g = uint8_t((21 * v.r + 71 * v.g + 8 * v.b) / 100);
                    expected.SetPixels_ie24RGB(x, y, TRGB{g, g, g});
                }
        const TPnm out = Decompressed(name, name + (c.Space == ioJ2000_GRAYLEV ? ".pgm" : ".ppm"));
        EXPECT_EQ(MaxDifference(expected, out), 0);

        TPxBitmap back;
        TIOParamsVals rp(nullptr);
        const TRead r = Read(file, back, rp);
        ASSERT_FALSE(r.Failed) << r.Why;
        EXPECT_TRUE(SamePixels(back, expected));
        EXPECT_EQ(rp.SamplesPerPixel, c.Space == ioJ2000_GRAYLEV ? 1 : 3);
        EXPECT_EQ(rp.BitsPerSample, 8);
    }
}

// Rate 0.1 keeps about a tenth of the bytes and still gives at least 30 dB, in one layer of the
// reversible wavelet, in the progression asked for.
TEST_F(PxJ2K, RateBelowOneCompressesWithGoodQuality) {
    TPxBitmap b;
    FillColour(b, 256, 192);
    for (TIOJ2000ScalableBy by : {ioJ2000_Rate, ioJ2000_Resolution}) {
        SCOPED_TRACE(int(by));
        TIOParamsVals p(nullptr);
        p.J2000_Rate = 0.1;
        p.J2000_ScalableBy = by;
        const std::vector<uint8_t> file = Write(b, p, Pxj2k::FormJ2K);
        EXPECT_LT(file.size(), size_t(256 * 192 * 3) / 10 + 400);
        // The coding style (COD): the progression asked for, one layer, the colour transform, the
        // reversible 5/3 wavelet.
        const uint8_t cod[] = {0xFF, 0x52};
        const auto m = std::search(file.begin(), file.end(), std::begin(cod), std::end(cod));
        ASSERT_LT(m + 14, file.end());
        EXPECT_EQ(m[5], by == ioJ2000_Resolution ? 1 : 0) << "RLCP 1, LRCP 0";
        EXPECT_EQ(m[6] << 8 | m[7], 1) << "layers";
        EXPECT_EQ(m[8], 1) << "colour transform";
        EXPECT_EQ(m[13], 1) << "5/3 wavelet";
        TPxBitmap back;
        TIOParamsVals rp(nullptr);
        ASSERT_FALSE(Read(file, back, rp).Failed);
        EXPECT_GE(Psnr(b, back), 30.0);
    }
    // The smallest rates keep the least, down to rates whose ratio no float holds.
    TIOParamsVals lossless(nullptr);
    const size_t losslessSize = Write(b, lossless, Pxj2k::FormJ2K).size();
    for (double rate : {1e-6, 1e-40, 1e-300, 4.9e-324}) {
        TIOParamsVals p(nullptr);
        p.J2000_Rate = rate;
        const std::vector<uint8_t> file = Write(b, p, Pxj2k::FormJ2K);
        EXPECT_LT(file.size(), losslessSize / 10) << rate;
        TPxBitmap back;
        TIOParamsVals rp(nullptr);
        EXPECT_FALSE(Read(file, back, rp).Failed) << rate;
    }
    // Rates of 1 or more and rates that are no positive number code without loss.
    for (double rate : {1.0, 4.0, 0.0, -1.0, std::nan("")}) {
        TIOParamsVals p(nullptr);
        p.J2000_Rate = rate;
        TPxBitmap back;
        TIOParamsVals rp(nullptr);
        ASSERT_FALSE(Read(Write(b, p, Pxj2k::FormJP2), back, rp).Failed) << rate;
        EXPECT_TRUE(SamePixels(back, b)) << rate;
    }
}

// A 1-bit picture is written as a 1-bit grey code stream whatever colour space is asked for, and reads
// back as 1-bit.
TEST(PxJ2KWrite, OneBitPicturesStayOneBit) {
    TPxBitmap b;
    b.Allocate(45, 19, px1g);
    for (int32_t y = 0; y < 19; ++y)
        for (int32_t x = 0; x < 45; ++x)
            Pximageproc::_SetPixelbw(static_cast<uint8_t*>(b.GetScanLine(y)), x, (x * y + x) % 3 == 0);
    TIOParamsVals p(nullptr);
    p.J2000_ColorSpace = ioJ2000_RGB;
    const std::vector<uint8_t> file = Write(b, p, Pxj2k::FormJ2K);
    EXPECT_EQ(p.J2000_ColorSpace, ioJ2000_GRAYLEV);
    EXPECT_EQ(p.BitsPerSample, 1);
    TPxBitmap back;
    TIOParamsVals rp(nullptr);
    ASSERT_FALSE(Read(file, back, rp).Failed);
    EXPECT_EQ(back.GetPixelFormat(), px1g);
    EXPECT_EQ(rp.BitsPerSample, 1);
    EXPECT_TRUE(SamePixels(back, b));
}

// Files opj_compress makes load as opj_decompress gives them: grey, RGB, 16-bit, 4-bit (white is 255),
// signed samples, and YCbCr with 2 x 2 subsampled chroma, each as a code stream and as a JP2 file.
TEST_F(PxJ2K, OpjCompressFilesLoadAsOpjDecompressGivesThem) {
    SKIP_WITHOUT_OPJ();
    const int32_t w = 67, h = 41;
    auto bytes = [&](size_t N, auto&& F) {
        std::vector<uint8_t> r(N);
        for (size_t i = 0; i < N; ++i)
            r[i] = F(i);
        return r;
    };
    auto pnmHeader = [&](const char* Magic, int Max) {
        const std::string s = std::string(Magic) + "\n" + std::to_string(w) + " " + std::to_string(h) + "\n" +
                              std::to_string(Max) + "\n";
        return std::vector<uint8_t>(s.begin(), s.end());
    };
    auto join = [](std::vector<uint8_t> A, const std::vector<uint8_t>& B) {
        A.insert(A.end(), B.begin(), B.end());
        return A;
    };
    const size_t px = size_t(w) * h;
    struct TCase {
        std::string Name;
        std::vector<uint8_t> Input;
        std::string Options;
        int32_t Bits, Samples, Tolerance;
        int32_t WhiteAt; // a sample index holding the largest value, or -1
    };
    const std::vector<TCase> cases = {
        {"grey.pgm", join(pnmHeader("P5", 255), bytes(px, [](size_t i) { return uint8_t(i * 7); })), "", 8, 1,
         0, -1},
        {"rgb.ppm",
         join(pnmHeader("P6", 255), bytes(px * 3, [](size_t i) { return uint8_t(i * 5 + i / 200); })), "", 8,
         3, 0, -1},
        {"deep.pgm", join(pnmHeader("P5", 65535), bytes(px * 2, [](size_t i) { return uint8_t(i * 3 + 1); })),
         "", 16, 1, 0, -1},
        {"four.raw", bytes(px, [](size_t i) { return uint8_t(i % 16); }), "-F 67,41,1,4,u", 4, 1, 0, 15},
        {"signed.raw", bytes(px, [](size_t i) { return uint8_t(i * 3); }), "-F 67,41,1,8,s", 8, 1, 0, -1},
        {"yuv.raw",
         join(bytes(px, [](size_t i) { return uint8_t(40 + i % 180); }),
              bytes(size_t(34 * 21 * 2), [](size_t i) { return uint8_t(60 + (i * 11) % 140); })),
         "-F 67,41,3,8,u@1x1:2x2:2x2", 8, 3, 2, -1},
    };
    for (const TCase& c : cases) {
        const std::string in = Dir.File(c.Name);
        WriteAll(in, c.Input);
        for (const char* ext : {".j2k", ".jp2"}) {
            SCOPED_TRACE(c.Name + ext);
            const std::string file = in + ext;
            const TRun made = RunCommand(OpjCompress() + " -n 3 " + c.Options + " -i " + in + " -o " + file);
            ASSERT_EQ(made.Code, 0) << made.Out;
            const TPnm expected = Decompressed(file, file + (c.Samples == 1 ? ".pgm" : ".ppm"));
            TPxBitmap b;
            TIOParamsVals p(nullptr);
            const TRead r = Read(ReadAll(file), b, p);
            ASSERT_FALSE(r.Failed) << r.Why;
            EXPECT_EQ(p.BitsPerSample, c.Bits);
            EXPECT_EQ(p.SamplesPerPixel, c.Samples);
            EXPECT_EQ(p.Width, w);
            EXPECT_EQ(p.Height, h);
            EXPECT_LE(MaxDifference(b, expected), c.Tolerance);
            EXPECT_GE(MaxDifference(b, expected), 0);
            if (c.WhiteAt >= 0) {
                EXPECT_EQ(b.GetPixels(c.WhiteAt % w, c.WhiteAt / w).r, 255);
            }
        }
    }
}

// YCbCr becomes RGB by the tables of the JPEG colour transform: mid grey stays mid grey; a full red
// difference clamps red at 255.
TEST_F(PxJ2K, YCbCrSamplesBecomeRGB) {
    SKIP_WITHOUT_OPJ();
    struct TCase {
        uint8_t Y, Cb, Cr;
        TRGB Expected; // blue, green, red
    };
    for (const TCase& c :
         {TCase{128, 128, 128, TRGB{128, 128, 128}}, TCase{128, 128, 255, TRGB{128, 37, 255}},
          TCase{200, 20, 128, TRGB{9, 237, 200}}}) {
        std::vector<uint8_t> raw(64 * 64, c.Y);
        raw.insert(raw.end(), 32 * 32, c.Cb);
        raw.insert(raw.end(), 32 * 32, c.Cr);
        const std::string in = Dir.File("plain.raw");
        WriteAll(in, raw);
        const TRun made =
            RunCommand(OpjCompress() + " -n 3 -F 64,64,3,8,u@1x1:2x2:2x2 -i " + in + " -o " + in + ".jp2");
        ASSERT_EQ(made.Code, 0) << made.Out;
        TPxBitmap b;
        TIOParamsVals p(nullptr);
        ASSERT_FALSE(Read(ReadAll(in + ".jp2"), b, p).Failed);
        EXPECT_EQ(b.GetPixels(17, 40), c.Expected) << int(c.Y) << " " << int(c.Cb) << " " << int(c.Cr);
    }
}

// A parameters-only read fills the parameters from the header and leaves the bitmap alone.
TEST(PxJ2KRead, ParamsOnlyReadsTheHeader) {
    TPxBitmap b;
    FillColour(b, 70, 30);
    TIOParamsVals p(nullptr);
    p.BitsPerSample = 12;
    const std::vector<uint8_t> file = Write(b, p, Pxj2k::FormJP2);
    TPxBitmap untouched;
    TIOParamsVals rp(nullptr);
    rp.ColorMap.push_back(TRGB{1, 2, 3});
    ASSERT_FALSE(Read(file, untouched, rp, true).Failed);
    EXPECT_EQ(untouched.GetWidth(), 0);
    EXPECT_EQ(rp.Width, 70);
    EXPECT_EQ(rp.Height, 30);
    EXPECT_EQ(rp.BitsPerSample, 12);
    EXPECT_EQ(rp.SamplesPerPixel, 3);
    EXPECT_TRUE(rp.ColorMap.empty());
    EXPECT_EQ(rp.DpiX, Pximageio::gSystemDPIX);
    // 12-bit samples read back as their top 8 bits, which are the picture's.
    TPxBitmap back;
    ASSERT_FALSE(Read(file, back, rp).Failed);
    EXPECT_TRUE(SamePixels(back, b));
}

// A JP2 palette maps the samples through entries of up to 32 bits each: unsigned 32-bit entries keep
// their full range (the largest reads white, not as a negative number clamped to black), and a colour
// palette over one component reads as colour.
TEST(PxJ2KRead, PalettesMapTheSamples) {
    TPxBitmap b;
    b.Allocate(8, 2, px1g);
    std::memset(b.GetScanLine(0), 0xF0, 1);
    std::memset(b.GetScanLine(1), 0x0F, 1);
    TIOParamsVals wp(nullptr);
    const std::vector<uint8_t> grey = Write(b, wp, Pxj2k::FormJP2);
    struct TCase {
        const char* What;
        uint8_t Space;              // the colour space number in the file's 'colr' box
        std::vector<uint8_t> Boxes; // the palette and component mapping boxes
        int32_t Bits, Samples;
        TRGB Zero, One; // what samples 0 and 1 read as
    };
    const std::vector<TCase> cases = {
        {"grey of 32 bits",
         17,
         {0, 0, 0, 20, 'p', 'c', 'l', 'r', 0, 2, 1, 0x1F, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, //
          0, 0, 0, 12, 'c', 'm', 'a', 'p', 0, 0, 1, 0},
         32,
         1,
         TRGB{0, 0, 0},
         TRGB{255, 255, 255}},
        {"red and blue",
         16,
         {0, 0, 0, 20, 'p', 'c', 'l', 'r', 0, 2, 3, 7, 7, 7, 255, 0, 0, 0, 0, 255, //
          0, 0, 0, 20, 'c', 'm', 'a', 'p', 0, 0, 1, 0, 0, 0, 1,   1, 0, 0, 1, 2},
         8,
         3,
         TRGB{0, 0, 255},
         TRGB{255, 0, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<uint8_t> file = grey;
        const char colr[] = "colr";
        const auto space = std::search(file.begin(), file.end(), colr, colr + 4) + 4 + 3 + 3;
        ASSERT_LT(space, file.end());
        *space = c.Space;
        // The boxes go at the end of the header box, whose length grows by theirs.
        const char jp2h[] = "jp2h";
        const auto h = std::search(file.begin(), file.end(), jp2h, jp2h + 4) - 4;
        ASSERT_GT(h, file.begin());
        const uint32_t length = BigEndian32(&*h);
        for (int i = 0; i < 4; ++i)
            h[i] = uint8_t((length + c.Boxes.size()) >> (24 - 8 * i));
        file.insert(h + long(length), c.Boxes.begin(), c.Boxes.end());
        TPxBitmap back;
        TIOParamsVals rp(nullptr);
        const TRead r = Read(file, back, rp);
        ASSERT_FALSE(r.Failed) << r.Why;
        EXPECT_EQ(rp.BitsPerSample, c.Bits);
        EXPECT_EQ(rp.SamplesPerPixel, c.Samples);
        for (int32_t x : {0, 7})
            for (int32_t y : {0, 1}) {
                const bool one = (x < 4) == (y == 0);
                EXPECT_EQ(back.GetPixels(x, y), one ? c.One : c.Zero) << x << "," << y;
            }
    }
}

// Damaged data fails with a reason and leaves the bitmap as it was: no signature, a broken header, a
// picture cut short inside its header, a component precision beyond 32 bits, an RGB file with one
// component.
TEST(PxJ2KRead, DamagedDataFailsAndLeavesTheBitmap) {
    TPxBitmap picture;
    FillColour(picture, 40, 40);
    TIOParamsVals wp(nullptr);
    const std::vector<uint8_t> j2k = Write(picture, wp, Pxj2k::FormJ2K);
    wp.J2000_ColorSpace = ioJ2000_GRAYLEV;
    const std::vector<uint8_t> greyJp2 = Write(picture, wp, Pxj2k::FormJP2);

    std::vector<uint8_t> wideSamples = j2k;
    // SIZ: marker, length, capabilities, sizes and offsets (32 bytes), component count, then Ssiz.
    ASSERT_EQ(wideSamples[4], 0x00);
    wideSamples[4 + 2 + 2 + 32 + 2] = 0x27; // 40 bits
    // Picture and tile of 20000 x 20000 pixels: more than the reader takes.
    std::vector<uint8_t> huge = j2k;
    for (size_t at : {8, 12, 24, 28}) {
        huge[at] = 0;
        huge[at + 1] = 0;
        huge[at + 2] = 0x4E;
        huge[at + 3] = 0x20;
    }
    std::vector<uint8_t> rgbOfOne = greyJp2;
    // The file's 'colr' box: method 1, colour space number 17 (grey) becomes 16 (sRGB).
    const auto colr = std::search(rgbOfOne.begin(), rgbOfOne.end(), std::begin("colr"), std::end("colr") - 1);
    ASSERT_NE(colr, rgbOfOne.end());
    ASSERT_EQ(colr[4 + 3 + 3], 17);
    colr[4 + 3 + 3] = 16;

    // What is wrong, the bytes, and the reason given (empty: the library's own).
    struct TCase {
        const char* What;
        std::vector<uint8_t> Bytes;
        std::string Why;
    };
    const std::vector<TCase> cases = {
        {"no signature", {'n', 'o', 't', 'h', 'i', 'n', 'g'}, "neither a JP2 file nor a code stream"},
        {"empty", {}, "neither a JP2 file nor a code stream"},
        {"markers only", {0xFF, 0x4F, 0xFF, 0x51, 0, 2, 0, 0}, ""},
        {"signature box only", std::vector<uint8_t>(JP2Box.begin(), JP2Box.end()), ""},
        {"header cut", std::vector<uint8_t>(j2k.begin(), j2k.begin() + 30), ""},
        {"40-bit samples", wideSamples, ""},
        {"too large", huge, "the picture is too large"},
        {"RGB of one component", rgbOfOne, "a colour component is missing"},
    };
    for (const TCase& c : cases) {
        TPxBitmap b;
        FillColour(b, 3, 2);
        TIOParamsVals p(nullptr);
        const TRead r = Read(c.Bytes, b, p);
        EXPECT_TRUE(r.Failed) << c.What;
        EXPECT_EQ(r.Why.rfind("JPEG 2000: ", 0), 0u) << c.What << ": " << r.Why;
        EXPECT_NE(r.Why.find(c.Why), std::string::npos) << c.What << ": " << r.Why;
        EXPECT_EQ(b.GetWidth(), 3) << c.What;
    }
}

// A stream that fills up, an empty picture and a stop asked for while the samples are gathered fail the
// save; the stop writes nothing; a stream that raises passes its exception on.
TEST(PxJ2KWrite, FailedSavesAreReported) {
    TPxBitmap b;
    FillColour(b, 120, 80);
    for (int32_t form : {Pxj2k::FormJP2, Pxj2k::FormJ2K})
        for (int64_t room : {0, 20, 400}) {
            TFullStream s(room);
            TIOParamsVals p(nullptr);
            std::atomic<bool> abort{false};
            TProgressRec pr;
            pr.Aborting = &abort;
            Pxj2k::J2KWriteStream(&s, &b, p, pr, form);
            EXPECT_TRUE(abort.load()) << form << " " << room;
            EXPECT_EQ(pr.ErrorText, "JPEG 2000: the file could not be written completely")
                << form << " " << room;
        }
    {
        TPxBitmap empty;
        TIOParamsVals p(nullptr);
        std::atomic<bool> abort{false};
        TProgressRec pr;
        EXPECT_TRUE(Write(empty, p, Pxj2k::FormJ2K, abort, pr).empty());
        EXPECT_TRUE(abort.load());
        EXPECT_FALSE(pr.ErrorText.empty());
    }
    {
        // A stream that raises: the exception passes on once the library has been left.
        struct TBrokenStream : TMemoryStream {
            int32_t Write(const void*, int32_t) override { throw std::runtime_error("disk gone"); }
        } broken;
        TIOParamsVals p(nullptr);
        TProgressRec pr;
        EXPECT_THROW(Pxj2k::J2KWriteStream(&broken, &b, p, pr, Pxj2k::FormJP2), std::runtime_error);
    }
    TIOParamsVals p(nullptr);
    std::atomic<bool> abort{false};
    TProgressRec pr;
    int32_t calls = 0;
    pr.OnProgress = [&](TObject*, int32_t) {
        if (++calls == 3) abort.store(true);
    };
    EXPECT_TRUE(Write(b, p, Pxj2k::FormJP2, abort, pr).empty());
    EXPECT_EQ(calls, 3);
}

// The component's members: each load takes either form and reports its own file type; saves by
// extension write the form the extension names; a stream load finds the form by its content.
TEST_F(PxJ2K, TheComponentsMembers) {
    TPxImageIO io(nullptr);
    FillColour(*io.GetPxBitmap(), 48, 36);
    TPxBitmap original;
    original.Assign(io.GetPxBitmap());
    const std::string jp2 = Dir.File("picture.jp2"), j2k = Dir.File("picture.J2C");
    io.SaveToFile(jp2);
    ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();
    io.SaveToFile(j2k);
    ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();
    EXPECT_EQ(ReadAll(jp2)[4], 'j');
    EXPECT_EQ(ReadAll(j2k)[1], 0x4F);

    struct TCase {
        std::string File;
        bool AsJ2K;
        int32_t Type;
    };
    for (const TCase& c : {TCase{jp2, true, ioJ2K}, TCase{j2k, false, ioJP2}, TCase{jp2, false, ioJP2}}) {
        TPxImageIO back(nullptr);
        if (c.AsJ2K)
            back.LoadFromFileJ2K(c.File);
        else
            back.LoadFromFileJP2(c.File);
        ASSERT_FALSE(back.GetAborting()) << back.GetErrorText();
        EXPECT_EQ(back.GetParams()->FileType, c.Type) << c.File;
        EXPECT_EQ(back.GetParams()->FileName, c.File);
        EXPECT_TRUE(SamePixels(*back.GetPxBitmap(), original));
    }
    for (const std::string& f : {jp2, j2k}) {
        const std::vector<uint8_t> bytes = ReadAll(f);
        TMemoryStream s;
        s.WriteBuffer(bytes.data(), int64_t(bytes.size()));
        s.SetPosition(0);
        TPxImageIO back(nullptr);
        back.LoadFromStream(&s);
        ASSERT_FALSE(back.GetAborting()) << back.GetErrorText();
        EXPECT_EQ(back.GetParams()->FileType, f == jp2 ? ioJP2 : ioJ2K);
        EXPECT_TRUE(SamePixels(*back.GetPxBitmap(), original));
    }
    // A save that fails leaves the old file as it was.
    const std::vector<uint8_t> before = ReadAll(jp2);
    io.GetPxBitmap()->Allocate(0, 0, px24RGB);
    io.SaveToFileJP2(jp2);
    EXPECT_TRUE(io.GetAborting());
    EXPECT_EQ(ReadAll(jp2), before);
}

} // namespace pxj2k_test

#undef SKIP_WITHOUT_OPJ
