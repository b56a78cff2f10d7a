// The PCX codec: files of netpbm and ImageMagick read by us, our files read by them, the run-length
// coding the writer produces, what the reader makes of the header, and damaged or hostile files.
#include "imaging/io/pxpcx.h"
#include "pxcodec_fixtures.h"

namespace pxpcx_test {

namespace {

class PxPcx : public ::testing::Test {
protected:
    TScratchFolder Dir;
};

struct TLoaded {
    TOutcome Outcome;
    TRaw Picture;
    TPxPixelFormat Format = pxnull;
};
TLoaded LoadPcx(const std::vector<uint8_t>& Bytes, TIOParamsVals* Params = nullptr, bool Preview = false,
                TPxBitmap* Into = nullptr) {
    TMemoryStream s;
    TPxBitmap own;
    TPxBitmap& b = Into != nullptr ? *Into : own;
    TIOParamsVals p(nullptr);
    TProgressRun pr;
    Pxpcx::ReadPcxStream(Fill(s, Bytes), &b, Params != nullptr ? *Params : p, int64_t(Bytes.size()), pr.Rec,
                         Preview);
    TLoaded r{pr.Outcome(), {}, b.GetPixelFormat()};
    if (b.GetWidth() > 0) r.Picture = RawOf(b);
    return r;
}

std::vector<uint8_t> SavePcx(TPxBitmap& B, TIOParamsVals& Params) {
    TMemoryStream s;
    TProgressRun pr;
    Pxpcx::WritePcxStream(&s, &B, Params, pr.Rec);
    EXPECT_FALSE(pr.Abort.load()) << pr.Rec.ErrorText;
    return StreamBytes(s);
}
std::vector<uint8_t> SavePcx(const TRaw& Picture, TIOParamsVals& Params) {
    TPxBitmap b;
    BitmapOf(Picture, b);
    return SavePcx(b, Params);
}

// Params asking for a depth: 1, 4, 8 (one sample) or 24 (three samples of 8 bits).
void AskDepth(TIOParamsVals& P, int32_t Depth, bool Rle = true) {
    P.BitsPerSample = Depth == 24 ? 8 : Depth;
    P.SamplesPerPixel = Depth == 24 ? 3 : 1;
    P.PCX_Compression = Rle ? ioPCX_RLE : ioPCX_UNCOMPRESSED;
}

// A PCX file built field by field: the header, the data as given and, when Palette256 is set, the
// byte 12 and a 256-entry palette whose entry i is (i, 255 - i, i / 2).
struct TPcxFields {
    uint8_t Manufacturer = 10;
    uint8_t Encoding = 1;
    uint8_t Bits = 8;
    uint8_t Planes = 3;
    uint16_t XMin = 0, YMin = 0, XMax = 1, YMax = 0;
    uint16_t DpiX = 300, DpiY = 300;
    uint16_t BytesPerLine = 2;
    std::vector<TRGB> Palette16;
    bool Palette256 = false;
    std::vector<uint8_t> Data;
};
std::vector<uint8_t> BuildPcx(const TPcxFields& S) {
    std::vector<uint8_t> f = {S.Manufacturer, 5, S.Encoding, S.Bits};
    for (uint16_t v : {S.XMin, S.YMin, S.XMax, S.YMax, S.DpiX, S.DpiY})
        Put16(f, v);
    for (const TRGB& c : S.Palette16)
        f.insert(f.end(), {c.r, c.g, c.b});
    f.resize(65, 0);
    f.push_back(S.Planes);
    Put16(f, S.BytesPerLine);
    Put16(f, 1);
    f.resize(128, 0);
    f.insert(f.end(), S.Data.begin(), S.Data.end());
    if (S.Palette256) {
        f.push_back(12);
        for (int i = 0; i < 256; ++i)
            f.insert(f.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
    }
    return f;
}

// The header fields a test looks at.
struct TPcxHead {
    int Encoding, Bits, Planes, BytesPerLine, PaletteInfo;
};
TPcxHead HeadOf(const std::vector<uint8_t>& F) {
    return {F[2], F[3], F[65], Get16At(F, 66), Get16At(F, 68)};
}

// A 1-bit bitmap of a black and white picture.
void BilevelOf(const TRaw& R, TPxBitmap& B) {
    B.Allocate(R.Width, R.Height, px1g);
    for (int32_t y = 0; y < R.Height; ++y) {
        auto* row = static_cast<uint8_t*>(B.GetScanLine(y));
        for (int32_t x = 0; x < R.Width; ++x)
            Pximageproc::_SetPixelbw(row, x, R.At(x, y) == TRGB{255, 255, 255});
    }
}

// ---------------------------------------------------------------------------------------------------
// Files made by netpbm and ImageMagick, read by us

TEST_F(PxPcx, ToolFilesLoadAsTheToolsDecodeThem) {
    const std::string ppmtopcx = Netpbm("ppmtopcx"), pcxtoppm = Netpbm("pcxtoppm"), convert = MagickConvert();
    REQUIRE_TOOLS(ppmtopcx, pcxtoppm, convert);
    struct TCase {
        const char* Name;
        // The command that turns src.ppm into the PCX file, and the layout it must give.
        std::string Make;
        int32_t Colours, Bits, Planes;
        TPxPixelFormat Format;
        // The parameters the load gives.
        int32_t BitsPerSample, SamplesPerPixel, ColorMapCount;
    };
    const std::string src = Dir.File("src.ppm"), pcx = Dir.File("tool.pcx");
    for (const TCase& c : {
             TCase{"netpbm 1 bit", ppmtopcx + " " + src, 2, 1, 1, px1g, 1, 1, 2},
             TCase{"netpbm 4 bits packed", ppmtopcx + " -packed " + src, 16, 4, 1, px24RGB, 4, 1, 16},
             TCase{"netpbm 16 colours in 4 planes", ppmtopcx + " -planes 4 " + src, 16, 1, 4, px24RGB, 4, 1,
                   16},
             TCase{"netpbm 8 bits", ppmtopcx + " -8bit " + src, 9, 8, 1, px24RGB, 8, 1, 256},
             TCase{"netpbm 24 bits", ppmtopcx + " -24bit " + src, 0, 8, 3, px24RGB, 8, 3, 0},
             TCase{"ImageMagick palette", convert + " " + src + " -type Palette " + pcx, 9, 8, 1, px24RGB, 8,
                   1, 256},
             TCase{"ImageMagick true colour", convert + " " + src + " -type TrueColor " + pcx, 0, 8, 3,
                   px24RGB, 8, 3, 0},
         }) {
        // Tall enough for the pattern to use all its colours at every width.
        for (const int32_t width : {37, 9, 1}) {
            SCOPED_TRACE(std::string(c.Name) + ", width " + std::to_string(width));
            const TRaw source = c.Colours == 0 ? Gradient(width, 40) : Pattern(width, 40, c.Colours);
            WriteAll(src, Ppm(source));
            const bool toStdout = c.Make.rfind(ppmtopcx, 0) == 0;
            TRun r = RunCommand("(" + c.Make + (toStdout ? " > " + pcx : "") + ")");
            ASSERT_EQ(r.Code, 0) << r.Out;
            const std::vector<uint8_t> file = ReadAll(pcx);
            ASSERT_GT(file.size(), 128u);
            ASSERT_EQ(file[3], c.Bits) << "the case tests what it names";
            ASSERT_EQ(file[65], c.Planes) << "the case tests what it names";

            TIOParamsVals p(nullptr);
            const TLoaded ours = LoadPcx(file, &p);
            ASSERT_FALSE(ours.Outcome.Aborted) << ours.Outcome.Why;
            EXPECT_EQ(ours.Format, c.Format);
            EXPECT_EQ(p.Width, width);
            EXPECT_EQ(p.Height, 40);
            EXPECT_EQ(p.BitsPerSample, c.BitsPerSample);
            EXPECT_EQ(p.SamplesPerPixel, c.SamplesPerPixel);
            EXPECT_EQ(p.ColorMapCount(), c.ColorMapCount);
            r = RunCommand(pcxtoppm + " " + pcx + " > " + Dir.File("theirs.ppm"));
            ASSERT_EQ(r.Code, 0) << r.Out;
            const TRaw theirs = FromPnm(ReadAll(Dir.File("theirs.ppm")));
            EXPECT_TRUE(ours.Picture == theirs) << FirstDifference(ours.Picture, theirs);
            EXPECT_TRUE(ours.Picture == source)
                << "few colours are kept exactly; " << FirstDifference(ours.Picture, source);
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Our files, read by netpbm, ImageMagick and us

TEST_F(PxPcx, OurFilesReadByNetpbmAndImageMagickAsWeReadThem) {
    const std::string ppmtopcx = Netpbm("ppmtopcx"), pcxtoppm = Netpbm("pcxtoppm"), convert = MagickConvert();
    REQUIRE_TOOLS(ppmtopcx, pcxtoppm, convert);
    struct TCase {
        int32_t Depth;
        bool Rle;
        int32_t Bits, Planes;
    };
    for (const TCase& c :
         {TCase{1, true, 1, 1}, TCase{1, false, 1, 1}, TCase{4, true, 4, 1}, TCase{4, false, 4, 1},
          TCase{8, true, 8, 1}, TCase{8, false, 8, 1}, TCase{24, true, 8, 3}, TCase{24, false, 8, 3}}) {
        for (const int32_t width : {37, 5, 1, 16}) {
            SCOPED_TRACE("depth " + std::to_string(c.Depth) + (c.Rle ? " RLE" : " raw") + ", width " +
                         std::to_string(width));
            const TRaw source = c.Depth == 24  ? Gradient(width, 23)
                                : c.Depth == 1 ? Pattern(width, 23, 2)
                                               : Pattern(width, 23, c.Depth == 4 ? 16 : 9);
            TIOParamsVals p(nullptr);
            AskDepth(p, c.Depth, c.Rle);
            TPxBitmap b;
            BitmapOf(source, b);
            const std::vector<uint8_t> file = SavePcx(b, p);
            ASSERT_GT(file.size(), 128u);
            const TPcxHead h = HeadOf(file);
            EXPECT_EQ(h.Encoding, c.Rle ? 1 : 0);
            EXPECT_EQ(h.Bits, c.Bits);
            EXPECT_EQ(h.Planes, c.Planes);
            const int32_t samples = c.Depth == 1 ? (width + 7) / 8 : c.Depth == 4 ? (width + 1) / 2 : width;
            EXPECT_EQ(h.BytesPerLine, (samples + 1) / 2 * 2) << "rounded up to even";
            EXPECT_EQ(h.PaletteInfo, c.Depth == 24 ? 0 : 1);
            if (c.Depth == 8) {
                EXPECT_EQ(file[file.size() - 769], 12) << "the palette's marker";
            }
            if (!c.Rle) {
                EXPECT_EQ(file.size(), 128u + size_t(h.BytesPerLine) * size_t(h.Planes) * 23u +
                                           (c.Depth == 8 ? 769u : 0u));
            }

            const TLoaded ours = LoadPcx(file);
            ASSERT_FALSE(ours.Outcome.Aborted) << ours.Outcome.Why;
            EXPECT_EQ(ours.Format, c.Depth == 1 ? px1g : px24RGB);
            EXPECT_TRUE(ours.Picture == source)
                << "few colours are kept exactly; " << FirstDifference(ours.Picture, source);

            const std::string name = Dir.File("ours.pcx");
            WriteAll(name, file);
            // pcxtoppm reads run-length coded files only. ImageMagick 6 shows 1-bit files inverted,
            // netpbm's own as well: there it must show ours as it shows netpbm's of the same picture.
            TRaw want = ours.Picture;
            if (c.Depth == 1) {
                WriteAll(Dir.File("src.ppm"), Ppm(source));
                const TRun r = RunCommand("(" + ppmtopcx + " " + Dir.File("src.ppm") + " > " +
                                          Dir.File("netpbm.pcx") + " 2>/dev/null) && " + convert + " " +
                                          Dir.File("netpbm.pcx") + " -depth 8 ppm:" + Dir.File("want.ppm"));
                ASSERT_EQ(r.Code, 0) << r.Out;
                want = FromPnm(ReadAll(Dir.File("want.ppm")));
            }
            struct TReader {
                std::string Command;
                const TRaw& Want;
            };
            std::vector<TReader> readers = {{convert + " " + name + " -depth 8 ppm:-", want}};
            if (c.Rle) readers.push_back({pcxtoppm + " " + name, ours.Picture});
            for (const TReader& reader : readers) {
                const TRun r = RunCommand("(" + reader.Command + " > " + Dir.File("theirs.ppm") + ")");
                ASSERT_EQ(r.Code, 0) << reader.Command << ": " << r.Out;
                const TRaw theirs = FromPnm(ReadAll(Dir.File("theirs.ppm")));
                EXPECT_TRUE(theirs == reader.Want)
                    << reader.Command << ": " << FirstDifference(theirs, reader.Want);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// The writer

// The image data of a written file (after the header, without the palette of 8-bit files).
std::vector<uint8_t> DataOf(const std::vector<uint8_t>& F) {
    const size_t end = F[3] == 8 && F[65] == 1 ? F.size() - 769 : F.size();
    return std::vector<uint8_t>(F.begin() + 128, F.begin() + long(end));
}

// A lone value of 192 or more is a run of one; a line of odd length gets a literal 0 so that it decodes
// to the even bytes per line; runs stop at 63.
TEST_F(PxPcx, RunLengthCoding) {
    const TRGB p{192, 5, 200}; // blue, green, red
    struct TCase {
        const char* Name;
        TRaw Picture;
        std::vector<uint8_t> Data;
    };
    TRaw wide{70, 1, std::vector<TRGB>(70, TRGB{1, 2, 7})};
    wide.Pixels[69] = TRGB{1, 2, 8};
    for (const TCase& c : {
             TCase{"one pixel", TRaw{1, 1, {p}}, {193, 200, 0, 5, 0, 193, 192, 0}},
             TCase{"width 5",
                   TRaw{5, 1, {p, p, p, TRGB{0, 0, 0}, TRGB{0, 0, 0}}},
                   {195, 200, 194, 0, 0, 195, 5, 194, 0, 0, 195, 192, 194, 0, 0}},
             TCase{"a run longer than 63", wide, {255, 7, 198, 7, 8, 255, 2, 199, 2, 255, 1, 199, 1}},
         }) {
        SCOPED_TRACE(c.Name);
        TIOParamsVals q(nullptr);
        AskDepth(q, 24);
        const std::vector<uint8_t> f = SavePcx(c.Picture, q);
        EXPECT_EQ(HeadOf(f).BytesPerLine, (c.Picture.Width + 1) / 2 * 2);
        EXPECT_EQ(DataOf(f), c.Data);
        const TLoaded l = LoadPcx(f);
        ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
        EXPECT_TRUE(l.Picture == c.Picture) << FirstDifference(l.Picture, c.Picture);
    }
}

// The depth written for each request: 1 bit, otherwise bits times samples taken to the next depth PCX
// stores.
TEST_F(PxPcx, DepthWrittenForEachRequest) {
    struct TCase {
        int32_t BitsPerSample, SamplesPerPixel;
        int32_t Bits, Planes;
    };
    const TRaw pic = Pattern(9, 4, 3);
    for (const TCase& c :
         {TCase{1, 1, 1, 1}, TCase{1, 3, 1, 1}, TCase{2, 1, 4, 1}, TCase{4, 1, 4, 1}, TCase{3, 1, 4, 1},
          TCase{6, 1, 8, 1}, TCase{8, 1, 8, 1}, TCase{8, 3, 8, 3}, TCase{4, 3, 8, 3}, TCase{16, 1, 8, 3},
          TCase{8, 4, 8, 3}, TCase{65535, 65535, 8, 3}}) {
        SCOPED_TRACE(std::to_string(c.BitsPerSample) + " x " + std::to_string(c.SamplesPerPixel));
        TIOParamsVals p(nullptr);
        p.BitsPerSample = c.BitsPerSample;
        p.SamplesPerPixel = c.SamplesPerPixel;
        const std::vector<uint8_t> f = SavePcx(pic, p);
        EXPECT_EQ(HeadOf(f).Bits, c.Bits);
        EXPECT_EQ(HeadOf(f).Planes, c.Planes);
        const TLoaded l = LoadPcx(f);
        ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
        EXPECT_EQ(l.Picture.Width, 9);
    }
}

// The header's fixed fields; 1-bit files carry the picture's two colours (the darker as 0), or black
// and white for a 1-bit bitmap.
TEST_F(PxPcx, WrittenHeaderFields) {
    TIOParamsVals p(nullptr);
    p.DpiX = 300;
    p.DpiY = 100000;
    p.PCX_Version = 3;
    AskDepth(p, 24);
    const std::vector<uint8_t> f = SavePcx(Gradient(7, 3), p);
    const std::vector<uint8_t> head = {10, 3, 1, 8, 0, 0, 0, 0, 6, 0, 2, 0, 44, 1, 255, 255};
    EXPECT_EQ(std::vector<uint8_t>(f.begin(), f.begin() + 16), head) << "resolution clamped to 16 bits";
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 70, f.begin() + 128), std::vector<uint8_t>(58, 0));

    const TRGB dark{90, 0, 0}, light{200, 220, 240};
    TIOParamsVals q(nullptr);
    AskDepth(q, 1);
    const std::vector<uint8_t> g = SavePcx(TRaw{3, 1, {light, dark, light}}, q);
    EXPECT_EQ(std::vector<uint8_t>(g.begin() + 16, g.begin() + 22),
              (std::vector<uint8_t>{dark.r, dark.g, dark.b, light.r, light.g, light.b}));
    EXPECT_EQ(DataOf(g), (std::vector<uint8_t>{0xA0, 0}));
    TPxBitmap bw;
    BilevelOf(TRaw{3, 1, {TRGB{0, 0, 0}, TRGB{255, 255, 255}, TRGB{0, 0, 0}}}, bw);
    const std::vector<uint8_t> h = SavePcx(bw, q);
    EXPECT_EQ(std::vector<uint8_t>(h.begin() + 16, h.begin() + 22),
              (std::vector<uint8_t>{0, 0, 0, 255, 255, 255}));
    EXPECT_EQ(DataOf(h), (std::vector<uint8_t>{0x40, 0}));
}

// Nothing to write, a picture the header's 16-bit fields cannot hold, and a stream that fills up.
TEST_F(PxPcx, WritesThatFailSetAborting) {
    TIOParamsVals p(nullptr);
    AskDepth(p, 24);
    struct TCase {
        const char* Name;
        int32_t Width, Height;
        const char* Why;
    };
    for (const TCase& c :
         {TCase{"empty", 0, 0, "no picture"}, TCase{"65535 wide at 24 bits", 65535, 1, "too large"},
          TCase{"65537 high", 1, 65537, "too large"}}) {
        SCOPED_TRACE(c.Name);
        TPxBitmap b;
        if (c.Width > 0) b.Allocate(c.Width, c.Height, px24RGB);
        TMemoryStream s;
        TProgressRun pr;
        Pxpcx::WritePcxStream(&s, &b, p, pr.Rec);
        EXPECT_TRUE(pr.Abort.load());
        EXPECT_NE(pr.Rec.ErrorText.find(c.Why), std::string::npos) << pr.Rec.ErrorText;
        EXPECT_EQ(s.GetSize(), 0);
    }
    // An 8-bit file whose image does not fit goes without its palette.
    TPxBitmap b;
    BitmapOf(Pattern(40, 40, 9), b);
    AskDepth(p, 8, false);
    TFullStream full(128 + 500);
    TProgressRun pr;
    Pxpcx::WritePcxStream(&full, &b, p, pr.Rec);
    EXPECT_TRUE(pr.Abort.load());
    EXPECT_NE(pr.Rec.ErrorText.find("written completely"), std::string::npos);
    EXPECT_LE(full.GetSize(), 128 + 500);
}

// ---------------------------------------------------------------------------------------------------
// What the reader makes of the header and the data

TEST_F(PxPcx, ResolutionOfTheHeaderOrTheSystems) {
    struct TCase {
        uint16_t X, Y;
        int32_t WantX, WantY;
    };
    const int32_t sx = Pximageio::gSystemDPIX, sy = Pximageio::gSystemDPIY;
    for (const TCase& c : {TCase{300, 72, 300, 72}, TCase{0, 300, sx, sy}, TCase{300, 0, sx, sy}}) {
        TPcxFields s;
        s.DpiX = c.X;
        s.DpiY = c.Y;
        s.Data = {0, 0, 0, 0, 0, 0};
        TIOParamsVals p(nullptr);
        ASSERT_FALSE(LoadPcx(BuildPcx(s), &p).Outcome.Aborted);
        EXPECT_EQ(p.DpiX, c.WantX);
        EXPECT_EQ(p.DpiY, c.WantY);
    }
}

// Runs that pass the end of a line go on in the next one: the next plane of a 24-bit row, and lines
// further on when a run is longer than a line.
TEST_F(PxPcx, RunsCarryIntoTheNextLines) {
    TPcxFields rgb; // 2 x 1, three planes of 2 bytes: red 9 9, green 9 7, blue 1 1
    rgb.Data = {0xC3, 9, 7, 0xC2, 1};
    const TLoaded a = LoadPcx(BuildPcx(rgb));
    ASSERT_FALSE(a.Outcome.Aborted) << a.Outcome.Why;
    EXPECT_TRUE((a.Picture == TRaw{2, 1, {TRGB{1, 9, 9}, TRGB{1, 7, 9}}})) << FirstDifference(a.Picture, {});

    TPcxFields mono; // 16 x 3 in 1 bit: one run of 5 white bytes over three lines, then a black one
    mono.Bits = 1;
    mono.Planes = 1;
    mono.XMax = 15;
    mono.YMax = 2;
    mono.Data = {0xC5, 0xFF, 0};
    const TLoaded b = LoadPcx(BuildPcx(mono));
    ASSERT_FALSE(b.Outcome.Aborted) << b.Outcome.Why;
    ASSERT_EQ(b.Format, px1g);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 16; ++x)
            EXPECT_EQ(b.Picture.At(x, y), (y == 2 && x >= 8 ? TRGB{} : TRGB{255, 255, 255})) << x << "," << y;
}

// A 4-bit line of odd width has a last nibble that is no pixel; the 16 header entries are the colours.
TEST_F(PxPcx, FourBitsOfOddWidth) {
    TPcxFields s;
    s.Bits = 4;
    s.Planes = 1;
    s.XMax = 2;
    s.Encoding = 0;
    for (int i = 0; i < 16; ++i)
        s.Palette16.push_back(TRGB{uint8_t(i), uint8_t(10 * i), uint8_t(15 * i)});
    s.Data = {0x3A, 0x5F};
    TIOParamsVals p(nullptr);
    const TLoaded l = LoadPcx(BuildPcx(s), &p);
    ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
    EXPECT_TRUE((l.Picture == TRaw{3, 1, {s.Palette16[3], s.Palette16[10], s.Palette16[5]}}))
        << FirstDifference(l.Picture, {});
    EXPECT_EQ(p.ColorMap, s.Palette16);
}

// A parameters-only read fills the parameters from the header and the trailing palette and leaves the
// bitmap alone.
TEST_F(PxPcx, PreviewReadsTheParametersOnly) {
    TPcxFields s;
    s.Bits = 8;
    s.Planes = 1;
    s.XMax = 3;
    s.YMax = 1;
    s.BytesPerLine = 4;
    s.Data = {0xC8, 7};
    s.Palette256 = true;
    TPxBitmap b;
    b.Allocate(2, 2, px1g);
    TIOParamsVals p(nullptr);
    p.PCX_Version = 0;
    const TLoaded l = LoadPcx(BuildPcx(s), &p, true, &b);
    ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
    EXPECT_EQ(b.GetWidth(), 2);
    EXPECT_EQ(b.GetPixelFormat(), px1g);
    EXPECT_EQ(p.Width, 4);
    EXPECT_EQ(p.Height, 2);
    EXPECT_EQ(p.PCX_Version, 5);
    ASSERT_EQ(p.ColorMapCount(), 256);
    EXPECT_EQ(p.ColorMap[7], (TRGB{3, 248, 7}));
    const TLoaded full = LoadPcx(BuildPcx(s));
    ASSERT_FALSE(full.Outcome.Aborted) << full.Outcome.Why;
    EXPECT_EQ(full.Picture.At(3, 1), (TRGB{3, 248, 7}));
}

// ---------------------------------------------------------------------------------------------------
// Files that cannot be read

TEST_F(PxPcx, UnreadableFilesSetAbortingWithAReason) {
    auto fields = [](auto Change) {
        TPcxFields s;
        s.Data = {0, 0, 0, 0, 0, 0};
        Change(s);
        return BuildPcx(s);
    };
    auto layout = [&](uint8_t Planes, uint8_t Bits) {
        return fields([=](TPcxFields& s) {
            s.Planes = Planes;
            s.Bits = Bits;
            s.BytesPerLine = 100;
        });
    };
    struct TCase {
        const char* Name;
        std::vector<uint8_t> File;
        const char* Why;
        // Refused before the bitmap is touched.
        bool Early = true;
    };
    const std::vector<uint8_t> good = fields([](TPcxFields&) {});
    for (const TCase& c : {
             TCase{"empty", {}, "too short"},
             TCase{"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 100), "too short"},
             TCase{"manufacturer 11", fields([](TPcxFields& s) { s.Manufacturer = 11; }), "not a PCX"},
             TCase{"encoding 2", fields([](TPcxFields& s) { s.Encoding = 2; }), "encoding"},
             TCase{"2 bits", layout(1, 2), "layout"},
             TCase{"7 bits", layout(1, 7), "layout"},
             TCase{"two planes", layout(2, 8), "layout"},
             TCase{"three planes of 4 bits", layout(3, 4), "layout"},
             TCase{"four planes of 8 bits", layout(4, 8), "layout"},
             TCase{"no planes", layout(0, 8), "layout"},
             TCase{"16 bits", layout(1, 16), "layout"},
             TCase{"xmax below xmin", fields([](TPcxFields& s) { s.XMin = 5; }), "reversed"},
             TCase{"ymax below ymin", fields([](TPcxFields& s) { s.YMin = 1; }), "reversed"},
             TCase{"65536 squared", fields([](TPcxFields& s) { s.XMax = s.YMax = 65535; }), "too large"},
             TCase{"short lines", fields([](TPcxFields& s) { s.BytesPerLine = 1; }),
                   "too short for the width"},
             TCase{"4-bit lines short", fields([](TPcxFields& s) {
                       s.Planes = 1;
                       s.Bits = 4;
                       s.XMax = 4;
                       s.BytesPerLine = 2;
                   }),
                   "too short for the width"},
             TCase{"8 bits in 800 bytes", fields([](TPcxFields& s) {
                       s.Planes = 1;
                       s.Data.resize(800 - 128);
                   }),
                   "palette"},
             TCase{"60000 x 4000 in a few bytes", fields([](TPcxFields& s) {
                       s.XMax = 59999;
                       s.YMax = 3999;
                       s.BytesPerLine = 60000;
                   }),
                   "much shorter"},
             TCase{"uncompressed 1000 x 1000 in a few bytes", fields([](TPcxFields& s) {
                       s.Encoding = 0;
                       s.XMax = s.YMax = 999;
                       s.BytesPerLine = 1000;
                   }),
                   "much shorter"},
             TCase{"lines of 65535 bytes", fields([](TPcxFields& s) {
                       s.YMax = 9999;
                       s.BytesPerLine = 65535;
                   }),
                   "too large"},
             TCase{"run of length 0", fields([](TPcxFields& s) { s.Data = {0xC0, 5, 0, 0, 0, 0, 0, 0}; }),
                   "length 0", false},
             TCase{"data ends", fields([](TPcxFields& s) {
                       s.Data = {0xC5, 1};
                   }),
                   "ends before the last row", false},
         }) {
        SCOPED_TRACE(c.Name);
        TIOParamsVals p(nullptr);
        p.Width = 77;
        const TLoaded l = LoadPcx(c.File, &p);
        EXPECT_TRUE(l.Outcome.Aborted);
        EXPECT_NE(l.Outcome.Why.find(c.Why), std::string::npos) << l.Outcome.Why;
        if (c.Early) {
            EXPECT_EQ(l.Picture.Width, 0) << "nothing allocated";
            EXPECT_EQ(p.Width, 77) << "nothing touched";
        }
    }
}

// A file cut in its image keeps the rows it has; the others are black.
TEST_F(PxPcx, FileCutShortKeepsTheRowsItHas) {
    const TRaw source = Gradient(9, 6);
    TIOParamsVals p(nullptr);
    AskDepth(p, 24, false);
    std::vector<uint8_t> file = SavePcx(source, p);
    file.resize(128 + 3 * 3 * 10 + 7); // three rows of three 10-byte plane lines, and a little more
    const TLoaded l = LoadPcx(file);
    EXPECT_TRUE(l.Outcome.Aborted);
    EXPECT_NE(l.Outcome.Why.find("ends before the last row"), std::string::npos);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 9; ++x)
            EXPECT_EQ(l.Picture.At(x, y), (y < 3 ? source.At(x, y) : TRGB{})) << x << "," << y;
}

// ---------------------------------------------------------------------------------------------------
// Files and the I/O component

TEST_F(PxPcx, NamedFilesAndTheComponent) {
    const TRaw source = Pattern(13, 5, 9);
    TPxBitmap b;
    BitmapOf(source, b);
    TIOParamsVals p(nullptr);
    AskDepth(p, 8);
    TProgressRun pr;
    const std::string name = Dir.File("a.pcx");
    Pxpcx::WritePcx(name, &b, p, pr.Rec);
    ASSERT_FALSE(pr.Abort.load()) << pr.Rec.ErrorText;
    TPxBitmap back;
    TIOParamsVals q(nullptr);
    Pxpcx::ReadPcx(name, &back, q, pr.Rec);
    ASSERT_FALSE(pr.Abort.load()) << pr.Rec.ErrorText;
    EXPECT_TRUE(RawOf(back) == source);

    TPxImageIO io(nullptr);
    io.LoadFromFile(name);
    ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();
    EXPECT_EQ(io.GetParams()->FileType, ioPCX);
    EXPECT_TRUE(RawOf(*io.GetPxBitmap()) == source);

    // Two images one after the other in a stream with stream headers.
    TPxImageIO w(nullptr);
    w.SetStreamHeaders(true);
    TMemoryStream s;
    w.GetPxBitmap()->Assign(&b);
    w.SaveToStreamPCX(&s);
    BitmapOf(Gradient(6, 4), *w.GetPxBitmap());
    w.GetParams()->BitsPerSample = 8;
    w.GetParams()->SamplesPerPixel = 3;
    w.SaveToStreamPCX(&s);
    ASSERT_FALSE(w.GetAborting()) << w.GetErrorText();
    TPxImageIO r(nullptr);
    r.SetStreamHeaders(true);
    s.SetPosition(0);
    r.LoadFromStreamPCX(&s);
    ASSERT_FALSE(r.GetAborting()) << r.GetErrorText();
    EXPECT_TRUE(RawOf(*r.GetPxBitmap()) == source);
    r.LoadFromStreamPCX(&s);
    ASSERT_FALSE(r.GetAborting()) << r.GetErrorText();
    EXPECT_TRUE(RawOf(*r.GetPxBitmap()) == Gradient(6, 4));
    EXPECT_EQ(r.GetParams()->ColorMapCount(), 0) << "a 24-bit file has no palette";
    EXPECT_EQ(s.GetPosition(), s.GetSize());

    // A frame whose length is 0 or negative holds no image: the image after it is not read in its place.
    for (const uint8_t lengthByte : {0x00, 0xFF}) {
        SCOPED_TRACE(int(lengthByte));
        std::vector<uint8_t> framed = StreamBytes(s);
        ASSERT_GE(framed.size(), 12u);
        std::fill(framed.begin() + 8, framed.begin() + 12, lengthByte);
        TMemoryStream z;
        r.LoadFromStreamPCX(Fill(z, framed));
        EXPECT_TRUE(r.GetAborting());
        EXPECT_EQ(z.GetPosition(), 12);
    }
}

} // namespace
} // namespace pxpcx_test
