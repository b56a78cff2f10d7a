// The Targa codec: files of netpbm and ImageMagick read by us, ours read by ImageMagick, the
// extension area, the writer's choices, and damaged or hostile files.
#include "imaging/io/pxtga.h"
#include "pxcodec_fixtures.h"

#include "platform/rtl/sysutils.h"

namespace pxtga_test {

namespace {

// Fixture with a scratch folder for each test, needed where tools or the component work on files.
// Apart from the detection test and the last one, the tests call the codec through LoadTga and
// SaveTga, which wrap streams, bitmaps and progress records so that a test deals in bytes and
// plain pictures.
class PxTga : public ::testing::Test {
protected:
    TScratchFolder Dir;
};

// What one load gave. Picture keeps a width of 0 when the reader allocated nothing, and Mask stays
// null when no alpha was delivered; tests check both. The unique_ptr makes the struct movable but
// not copyable.
struct TLoaded {
    TOutcome Outcome;
    TRaw Picture;
    TPxPixelFormat Format = pxnull;
    std::unique_ptr<TPxMask> Mask;
};
TLoaded LoadTga(const std::vector<uint8_t>& Bytes, TIOParamsVals* Params = nullptr, bool NoMask = false) {
    TMemoryStream s;
    TPxBitmap b;
    TIOParamsVals own(nullptr);
    TProgressRun pr;
    TLoaded r;
    // Without Params the file's parameters go into the local own and are lost on return. The
    // stream, the bitmap and the progress record end here too, so what a test needs is put into r.
    Pxtga::ReadTGAStream(Fill(s, Bytes), &b, Params != nullptr ? *Params : own, pr.Rec, false, r.Mask,
                         NoMask);
    r.Outcome = pr.Outcome();
    r.Format = b.GetPixelFormat();
    // A refused file leaves the bitmap without pixels; Picture then stays as it was made, and its
    // width of 0 tells the caller so.
    if (b.GetWidth() > 0) r.Picture = RawOf(b);
    return r;
}

// With Outcome the caller judges the result and an abort is allowed. Without it an abort fails the
// test, though not fatally, and the bytes written so far are still returned.
std::vector<uint8_t> SaveTga(TPxBitmap& B, TIOParamsVals& Params, TPxMask* Mask = nullptr,
                             TOutcome* Outcome = nullptr) {
    TMemoryStream s;
    TProgressRun pr;
    Pxtga::WriteTGAStream(&s, &B, Params, pr.Rec, Mask);
    if (Outcome != nullptr)
        *Outcome = pr.Outcome();
    else
        EXPECT_FALSE(pr.Abort.load()) << pr.Rec.ErrorText;
    return StreamBytes(s);
}
// Builds its own bitmap for the save and takes no Outcome, so a save that is meant to fail has to
// use the overload above.
std::vector<uint8_t> SaveTga(const TRaw& Picture, TIOParamsVals& Params, TPxMask* Mask = nullptr) {
    TPxBitmap b;
    BitmapOf(Picture, b);
    return SaveTga(b, Params, Mask);
}

// A Targa header and what follows it, as given.
std::vector<uint8_t> TgaFile(uint8_t Type, uint8_t Depth, uint16_t W, uint16_t H, uint8_t Descriptor,
                             const std::vector<uint8_t>& Body, uint8_t MapType = 0, uint16_t MapFirst = 0,
                             uint16_t MapLength = 0, uint8_t MapBits = 0) {
    // Builds the 18-byte header. The ID length is 0, so Body follows at once; a colour map, if
    // there is one, must come first in Body, ahead of the pixels. The type lands at offset 2, the
    // depth at 16 and the descriptor at 17, the offsets at which tests look into written files.
    std::vector<uint8_t> f = {0, MapType, Type};
    Put16(f, MapFirst);
    Put16(f, MapLength);
    f.push_back(MapBits);
    // The two zeros are the picture's origin, x and y.
    Put16(f, 0);
    Put16(f, 0);
    Put16(f, W);
    Put16(f, H);
    f.push_back(Depth);
    f.push_back(Descriptor);
    f.insert(f.end(), Body.begin(), Body.end());
    return f;
}

TRaw Greys(const TRaw& R) {
    TRaw g = R;
    for (TRGB& c : g.Pixels) {
        // The grey comes from the library's own function, so the expected pictures follow its
        // weights without repeating them here.
        const uint8_t v = uint8_t(Pximageproc::_RGBToGray(c));
        c = TRGB{v, v, v};
    }
    return g;
}

// ---------------------------------------------------------------------------------------------------
// Files of other programs

TEST_F(PxTga, NetpbmFilesLoadAsTheirSource) {
    const std::string pamtotga = Netpbm("pamtotga");
    REQUIRE_TOOLS(pamtotga);
    // The grey source is already grey when pamtotga gets it, so the tool's own weights play no
    // part. The third picture is limited to 16 colours, which fit the colour map that -cmap asks
    // for.
    const TRaw colour = Gradient(37, 23), grey = Greys(colour), few = Pattern(37, 23, 16);
    struct TCase {
        const char* Options;
        const TRaw* Source;
        uint8_t Type, Depth;
    };
    // Types 1, 2 and 3 are colour-mapped, true-colour and grey pictures; their run-length forms
    // are 8 higher, at 9, 10 and 11. That is why the test below takes a type of 9 or more as
    // compressed.
    for (const TCase& c : {TCase{"-rgb", &colour, 10, 24}, TCase{"-rgb -norle", &colour, 2, 24},
                           TCase{"-mono", &grey, 11, 8}, TCase{"-mono -norle", &grey, 3, 8},
                           TCase{"-cmap", &few, 9, 8}, TCase{"-cmap -norle", &few, 1, 8}}) {
        SCOPED_TRACE(c.Options);
        WriteAll(Dir.File("src.ppm"), Ppm(*c.Source));
        const TRun r = RunCommand("(" + pamtotga + " " + c.Options + " " + Dir.File("src.ppm") + " > " +
                                  Dir.File("a.tga") + ")");
        ASSERT_EQ(r.Code, 0) << r.Out;
        const std::vector<uint8_t> file = ReadAll(Dir.File("a.tga"));
        // The header must be complete before offsets 2 and 16 are read from it.
        ASSERT_GE(file.size(), 18u);
        ASSERT_EQ(file[2], c.Type) << "the case tests what it names";
        ASSERT_EQ(file[16], c.Depth);
        TIOParamsVals p(nullptr);
        const TLoaded l = LoadTga(file, &p);
        ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
        EXPECT_TRUE(l.Picture == *c.Source) << FirstDifference(l.Picture, *c.Source);
        EXPECT_EQ(p.TGA_Compressed, c.Type >= 9);
        EXPECT_EQ(p.TGA_GrayLevel, c.Type == 3 || c.Type == 11);
    }
}

// ImageMagick's files read by us, and ours by ImageMagick.
TEST_F(PxTga, ImageMagickBothWays) {
    const std::string convert = MagickConvert();
    REQUIRE_TOOLS(convert);
    const TRaw colour = Gradient(37, 23);
    WriteAll(Dir.File("src.ppm"), Ppm(colour));
    // ImageMagick's default Targa output stores the top row first under the bottom-up flag (netpbm's
    // tgatoppm shows it upside down too); with the orientation named, it writes what it says.
    for (const char* options : {"-orient top-left", "-orient top-left -compress RLE"}) {
        SCOPED_TRACE(options);
        TRun r = RunCommand(convert + " " + Dir.File("src.ppm") + " " + options + " " + Dir.File("im.tga"));
        ASSERT_EQ(r.Code, 0) << r.Out;
        const TLoaded l = LoadTga(ReadAll(Dir.File("im.tga")));
        ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
        EXPECT_TRUE(l.Picture == colour) << FirstDifference(l.Picture, colour);
    }
    struct TCase {
        const char* Name;
        int32_t Bits, Samples;
        bool Compressed, Grey;
        TRaw Source, Expected;
    };
    const TRaw few = Pattern(37, 23, 16);
    // The palette cases expect the source itself, as 16 colours fit a palette of 256 without loss.
    // The grey case starts from a coloured picture, so there the writer's conversion is tested as
    // well.
    for (const TCase& c : {
             TCase{"24 bits", 8, 3, false, false, colour, colour},
             TCase{"24 bits run-length", 8, 3, true, false, colour, colour},
             TCase{"8-bit palette", 8, 1, false, false, few, few},
             TCase{"8-bit palette run-length", 8, 1, true, false, few, few},
             TCase{"8-bit grey", 8, 1, true, true, few, Greys(few)},
         }) {
        SCOPED_TRACE(c.Name);
        TIOParamsVals p(nullptr);
        p.BitsPerSample = c.Bits;
        p.SamplesPerPixel = c.Samples;
        p.TGA_Compressed = c.Compressed;
        p.TGA_GrayLevel = c.Grey;
        WriteAll(Dir.File("ours.tga"), SaveTga(c.Source, p));
        // ImageMagick serves as an independent reader: a mistake that our writer and reader share
        // would cancel out in a round trip of our own. The -depth 8 keeps its output at one byte a
        // sample.
        const TRun r =
            RunCommand(convert + " " + Dir.File("ours.tga") + " -depth 8 ppm:" + Dir.File("im.ppm"));
        ASSERT_EQ(r.Code, 0) << r.Out;
        const TRaw theirs = FromPnm(ReadAll(Dir.File("im.ppm")));
        EXPECT_TRUE(theirs == c.Expected) << FirstDifference(theirs, c.Expected);
    }
}

// ---------------------------------------------------------------------------------------------------
// Row order, mirroring and alpha

TEST_F(PxTga, RowOrderAndMirroring) {
    // The sides differ, so a mix-up of width and height cannot go unnoticed.
    const TRaw pic = Gradient(5, 4);
    std::vector<uint8_t> topDown, bottomUp, mirrored;
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x) {
            // For the place (x, y) in the file, a is the pixel itself, b comes from row 3 - y, and
            // m from column 4 - x of that row too. The mirrored file thus begins with pixel (4,
            // 3), the bottom right one.
            const TRGB a = pic.At(x, y), b = pic.At(x, 3 - y), m = pic.At(4 - x, 3 - y);
            // Targa stores a pixel as blue, green, red.
            topDown.insert(topDown.end(), {a.b, a.g, a.r});
            bottomUp.insert(bottomUp.end(), {b.b, b.g, b.r});
            mirrored.insert(mirrored.end(), {m.b, m.g, m.r});
        }
    // In the descriptor 0x20 means that the top row comes first, 0x10 that rows run from right to
    // left. With neither bit set, the file starts at the bottom left.
    for (const auto& [name, file] :
         {std::pair{"top-down", TgaFile(2, 24, 5, 4, 0x20, topDown)},
          std::pair{"bottom-up", TgaFile(2, 24, 5, 4, 0x00, bottomUp)},
          std::pair{"bottom-up right-to-left", TgaFile(2, 24, 5, 4, 0x10, mirrored)}}) {
        SCOPED_TRACE(name);
        const TLoaded l = LoadTga(file);
        ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
        EXPECT_TRUE(l.Picture == pic) << FirstDifference(l.Picture, pic);
    }
}

// 32 bits with 8 alpha bits give a mask of the alpha bytes; with 0 alpha bits, or when no mask is
// wanted, none. The writer writes 32 bits when the mask is not fully opaque.
TEST_F(PxTga, AlphaChannel) {
    std::vector<uint8_t> body;
    for (uint8_t a : {0, 64, 128, 255})
        body.insert(body.end(), {10, 20, 30, a});
    struct TCase {
        uint8_t Descriptor;
        bool NoMask, Mask;
    };
    // The low four bits of the descriptor give the number of alpha bits: 0x28 is top row first
    // with 8 of them. With 0x20 the fourth byte of a pixel is still there but does not count as
    // alpha.
    for (const TCase& c : {TCase{0x28, false, true}, TCase{0x20, false, false}, TCase{0x28, true, false}}) {
        const TLoaded l = LoadTga(TgaFile(2, 32, 4, 1, c.Descriptor, body), nullptr, c.NoMask);
        ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
        EXPECT_EQ(l.Picture.At(3, 0), (TRGB{10, 20, 30}));
        // Fatal on a mismatch, because the lines below go through the mask pointer.
        ASSERT_EQ(bool(l.Mask), c.Mask);
        if (!c.Mask) continue;
        EXPECT_FALSE(l.Mask->Full);
        EXPECT_EQ((std::vector<int32_t>{l.Mask->GetPixel(0, 0), l.Mask->GetPixel(1, 0),
                                        l.Mask->GetPixel(2, 0), l.Mask->GetPixel(3, 0)}),
                  (std::vector<int32_t>{0, 64, 128, 255}));
    }
    // And back: 32 bits, uncompressed, alpha bits 8, the same mask.
    TPxMask mask;
    // Opaque except for one pixel, which is enough to call for the 32-bit form.
    mask.AllocateBits(3, 2, 8);
    mask.Fill(255);
    mask.SetPixel(1, 1, 7);
    TIOParamsVals p(nullptr);
    // Compression is asked for on purpose: the file still comes out as type 2, since the writer
    // stores 32-bit pictures without run-length packets.
    p.TGA_Compressed = true;
    const std::vector<uint8_t> f = SaveTga(Gradient(3, 2), p, &mask);
    EXPECT_EQ(f[2], 2);
    EXPECT_EQ(f[16], 32);
    EXPECT_EQ(f[17], 0x28);
    const TLoaded l = LoadTga(f);
    ASSERT_TRUE(l.Mask);
    EXPECT_EQ(l.Mask->GetPixel(1, 1), 7);
    EXPECT_EQ(l.Mask->GetPixel(0, 0), 255);
    EXPECT_TRUE(l.Picture == Gradient(3, 2));
    mask.Fill(255);
    // Full is set by hand along with the opaque bytes. Such a mask adds nothing, and the same save
    // falls back to 24 bits.
    mask.Full = true;
    EXPECT_EQ(SaveTga(Gradient(3, 2), p, &mask)[16], 24) << "an opaque mask is not written";
}

// ---------------------------------------------------------------------------------------------------
// The writer's choices

TEST_F(PxTga, WriterDepthsAndTypes) {
    struct TCase {
        const char* Name;
        int32_t Bits, Samples;
        bool Compressed, Grey;
        uint8_t Type, Depth, MapType;
        uint16_t MapLength;
    };
    // Asking for compression raises the type by 8: 2 becomes 10 and 3 becomes 11. At 4 bits and at
    // 1 bit the request has no effect. The 1-bit form is a type 3 file without a colour map, and
    // it loads as px1g.
    for (const TCase& c : {
             TCase{"24 bits", 8, 3, false, false, 2, 24, 0, 0},
             TCase{"24 bits run-length", 8, 3, true, false, 10, 24, 0, 0},
             TCase{"8-bit palette", 8, 1, true, false, 9, 8, 1, 256},
             TCase{"8-bit grey", 8, 1, false, true, 3, 8, 0, 0},
             TCase{"8-bit grey run-length", 8, 1, true, true, 11, 8, 0, 0},
             TCase{"4 bits: never run-length", 4, 1, true, false, 1, 4, 1, 16},
             TCase{"1 bit: never run-length", 1, 1, true, false, 3, 1, 0, 0},
         }) {
        SCOPED_TRACE(c.Name);
        // The pattern has no more colours than the form can hold, so the palette loses nothing and
        // the source is the expected picture. Thirteen pixels do not fill whole bytes at 4 bits or
        // 1 bit, which puts the end of a row to the test.
        const TRaw src = c.Bits == 1 ? Pattern(13, 5, 2) : Pattern(13, 5, c.Bits == 4 ? 16 : 9);
        TIOParamsVals p(nullptr);
        p.BitsPerSample = c.Bits;
        p.SamplesPerPixel = c.Samples;
        p.TGA_Compressed = c.Compressed;
        p.TGA_GrayLevel = c.Grey;
        p.TGA_Descriptor = "Kelvor";
        const std::vector<uint8_t> f = SaveTga(src, p);
        EXPECT_EQ(f[0], 7) << "ID length: the text and its NUL";
        EXPECT_EQ(f[1], c.MapType);
        EXPECT_EQ(f[2], c.Type);
        // Offset 5 holds the length of the colour map. The map is written at full size, 256 or 16
        // entries, even when the picture has nine colours.
        EXPECT_EQ(Get16At(f, 5), c.MapLength);
        EXPECT_EQ(f[16], c.Depth);
        EXPECT_EQ(f[17], 0x20);
        // The given length of 18 keeps the closing NUL, which a plain conversion from the literal
        // would drop. The signature is 17 characters and that NUL.
        EXPECT_EQ(std::string(f.end() - 18, f.end()), std::string("TRUEVISION-XFILE.\0", 18));
        TIOParamsVals q(nullptr);
        const TLoaded l = LoadTga(f, &q);
        ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
        EXPECT_EQ(q.TGA_Descriptor, "Kelvor");
        // Pictures of 4 and 8 bits are expanded to 24 bits on loading.
        EXPECT_EQ(l.Format, c.Depth == 1 ? px1g : px24RGB);
        const TRaw expected = c.Grey ? Greys(src) : src;
        EXPECT_TRUE(l.Picture == expected) << FirstDifference(l.Picture, expected);
    }
}

// A row of one colour becomes run packets of at most 128 pixels; a row of changing pixels raw packets,
// the last pixel with them.
TEST_F(PxTga, RunLengthPackets) {
    // 300 pixels split into 128 + 128 + 44. A run packet's first byte is 0x80 plus the count less
    // one: 0xFF for 128 pixels, 0x80 + 43 for 44.
    TRaw one{300, 1, std::vector<TRGB>(300, TRGB{1, 2, 3})};
    TIOParamsVals p(nullptr);
    std::vector<uint8_t> f = SaveTga(one, p);
    ASSERT_EQ(f[2], 10);
    const std::vector<uint8_t> packets = {0xFF, 1, 2, 3, 0xFF, 1, 2, 3, 0x80 + 43, 1, 2, 3};
    // Packets start at offset 19: after the 18-byte header comes an image ID of one byte, the NUL
    // of an empty text.
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 18 + 1, f.begin() + 18 + 1 + long(packets.size())), packets);
    // The two equal pixels in the middle form a run with the first byte 0x81. The single pixels on
    // either side become raw packets of one pixel, whose first byte is 0.
    TRaw mixed{4, 1, {TRGB{1, 1, 1}, TRGB{2, 2, 2}, TRGB{2, 2, 2}, TRGB{3, 3, 3}}};
    f = SaveTga(mixed, p);
    const std::vector<uint8_t> want = {0, 1, 1, 1, 0x81, 2, 2, 2, 0, 3, 3, 3};
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 19, f.begin() + 19 + long(want.size())), want);
}

TEST_F(PxTga, RequestsTheWriterCannotMeet) {
    TIOParamsVals p(nullptr);
    p.SamplesPerPixel = 1;
    p.BitsPerSample = 2;
    TPxBitmap b;
    BitmapOf(Gradient(3, 3), b);
    // Handing over o keeps SaveTga from failing the test when the writer aborts.
    TOutcome o;
    SaveTga(b, p, nullptr, &o);
    EXPECT_TRUE(o.Aborted);
    EXPECT_NE(o.Why.find("1, 4 or 8 bits"), std::string::npos);
    TPxBitmap empty;
    SaveTga(empty, p, nullptr, &o);
    EXPECT_TRUE(o.Aborted);
}

// An image ID holds at most 254 characters and its NUL.
TEST_F(PxTga, LongImageIdIsCut) {
    TIOParamsVals p(nullptr);
    p.TGA_Descriptor = std::string(300, 'x');
    const std::vector<uint8_t> f = SaveTga(Gradient(2, 2), p);
    EXPECT_EQ(f[0], 255);
    TIOParamsVals q(nullptr);
    const TLoaded l = LoadTga(f, &q);
    ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
    EXPECT_EQ(q.TGA_Descriptor, std::string(254, 'x'));
    // The picture is still right, so the length byte and the shortened text agree on where the
    // pixels begin.
    EXPECT_TRUE(l.Picture == Gradient(2, 2));
}

// ---------------------------------------------------------------------------------------------------
// The extension area

TEST_F(PxTga, ExtensionAreaRoundTrip) {
    TIOParamsVals p(nullptr);
    p.TGA_Author = "A. Listener";
    p.TGA_ImageName = "Weather chart";
    // Whole seconds, because the area has no field for a fraction; the exact comparison after
    // loading depends on it.
    p.TGA_Date = Sysutils::EncodeDate(2026, 12, 13) + Sysutils::EncodeTime(14, 5, 9, 0);
    p.TGA_Background = TRGB{30, 20, 10};
    p.TGA_AspectRatio = 1.5;
    p.TGA_Gamma = 2.2;
    const std::vector<uint8_t> f = SaveTga(Gradient(2, 2), p);
    // The footer is the last 26 bytes: two offsets of 4 bytes and the signature of 18. The first
    // offset points to the extension area.
    const size_t ext = Get32At(f, f.size() - 26);
    EXPECT_EQ(Get16At(f, ext), 495);
    // Gamma is stored as a fraction of two 16-bit numbers, 22000 / 10000 = 2.2.
    EXPECT_EQ(Get16At(f, ext + 478), 22000);
    EXPECT_EQ(Get16At(f, ext + 480), 10000);
    // The area holds this colour as alpha, red, green, blue, while TRGB{30, 20, 10} names blue
    // first. The bytes after the alpha therefore read 10, 20, 30.
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + long(ext) + 470, f.begin() + long(ext) + 474),
              (std::vector<uint8_t>{0, 10, 20, 30}));
    TIOParamsVals q(nullptr);
    LoadTga(f, &q);
    EXPECT_EQ(q.TGA_Author, "A. Listener");
    EXPECT_EQ(q.TGA_ImageName, "Weather chart");
    EXPECT_EQ(q.TGA_Date, p.TGA_Date);
    EXPECT_EQ(q.TGA_Background, (TRGB{30, 20, 10}));
    EXPECT_DOUBLE_EQ(q.TGA_AspectRatio, 1.5);
    EXPECT_DOUBLE_EQ(q.TGA_Gamma, 2.2);
}

// Without the footer, or with a date the calendar rejects, the defaults stay.
TEST_F(PxTga, ExtensionDefaults) {
    TIOParamsVals p(nullptr);
    p.TGA_Date = Sysutils::EncodeDate(2001, 1, 1);
    const std::vector<uint8_t> f = SaveTga(Gradient(2, 2), p);
    const size_t ext = Get32At(f, f.size() - 26);
    std::vector<uint8_t> feb = f;
    // The date fields have 16 bits with the low byte first. Their high bytes are 0 already, so
    // changing the low ones is enough.
    feb[ext + 367] = 2;  // month
    feb[ext + 369] = 30; // day
    // The extension area itself stays in the file, but without the footer nothing points to it.
    std::vector<uint8_t> noFooter(f.begin(), f.end() - 26);
    for (const auto& [name, file] : {std::pair{"30 February", feb}, std::pair{"no footer", noFooter}}) {
        SCOPED_TRACE(name);
        TIOParamsVals q(nullptr);
        // Stands for a value left from an earlier load, which the reader has to clear and not pass
        // on as the file's own.
        q.TGA_Author = "old";
        // The default date is the moment of loading, so it can be checked only as lying between
        // two readings of the clock.
        const TDateTime before = Sysutils::Now();
        const TLoaded l = LoadTga(file, &q);
        const TDateTime after = Sysutils::Now();
        ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
        EXPECT_GE(q.TGA_Date, before);
        EXPECT_LE(q.TGA_Date, after);
        // The February file still has a readable area and loses just its date, so the other
        // defaults are checked on the file without a footer.
        if (std::string(name) == "no footer") {
            EXPECT_EQ(q.TGA_Author, "");
            EXPECT_DOUBLE_EQ(q.TGA_AspectRatio, 1.0);
            EXPECT_DOUBLE_EQ(q.TGA_Gamma, 2.2);
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Damaged and hostile files

TEST_F(PxTga, ColourMapIsBoundedByThePalette) {
    // Entries 250 .. 269 of 24 bits: those past 255 are read over; index 255 is the sixth entry.
    std::vector<uint8_t> body;
    // Entry 250 + i is the grey i. The 20 entries take 60 bytes, and the reader must pass over all
    // of them although 14 have no place in a palette of 256. Stopping early would take map bytes
    // for pixels.
    for (int i = 0; i < 20; ++i)
        body.insert(body.end(), {uint8_t(i), uint8_t(i), uint8_t(i)});
    // Index 255 is entry 250 + 5, the grey 5, and index 250 is the grey 0. Index 0 lies ahead of
    // the map's first entry.
    body.insert(body.end(), {255, 250, 0});
    TIOParamsVals p(nullptr);
    const TLoaded l = LoadTga(TgaFile(1, 8, 3, 1, 0x20, body, 1, 250, 20, 24), &p);
    ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
    EXPECT_EQ(l.Picture.At(0, 0), (TRGB{5, 5, 5}));
    EXPECT_EQ(l.Picture.At(1, 0), (TRGB{0, 0, 0}));
    EXPECT_EQ(l.Picture.At(2, 0), (TRGB{60, 28, 28})) << "an entry the map leaves out: the colour cube";
    // The count is the length given in the header, not the six entries that found a place in the
    // palette.
    EXPECT_EQ(p.ColorMapCount(), 20);
}

// Packets may run on from one row into the next; pixels past the picture's last one are dropped.
TEST_F(PxTga, RunLengthPacketsRunOnIntoTheNextRow) {
    const TRGB red{0, 0, 255}, one{1, 1, 1}, two{2, 2, 2}, three{3, 3, 3}, four{4, 4, 4};
    // 2 x 2, 24 bits, top-down: one run packet of four red pixels.
    const std::vector<uint8_t> fourRed = {0x83, 0, 0, 255};
    // Both offsets of the footer are 0, so the file has the signature but no extension area. The
    // reader must not take these bytes for further packets.
    std::vector<uint8_t> footer(8, 0);
    const char signature[] = "TRUEVISION-XFILE.";
    // sizeof counts the closing NUL too, which brings the footer to 8 + 18 = 26 bytes.
    footer.insert(footer.end(), signature, signature + sizeof signature);
    struct TCase {
        const char* Name;
        std::vector<uint8_t> File;
        std::vector<TRGB> Expected;
    };
    std::vector<uint8_t> withFooter = TgaFile(10, 24, 2, 2, 0x20, fourRed);
    withFooter.insert(withFooter.end(), footer.begin(), footer.end());
    // 0x03 opens a raw packet of four pixels, one more than a row of three, so its last pixel
    // starts the second row; 0x81 adds two more. In the bottom-up file 0x82 gives three pixels:
    // two fill the bottom row, the third starts the top row, and the raw packet 0x00 ends it.
    // Listed from the top that is one, four, one, one. 0xFF stands for 128 pixels where the
    // picture has room for four.
    for (const TCase& c : {
             TCase{"a run over two rows", TgaFile(10, 24, 2, 2, 0x20, fourRed), {red, red, red, red}},
             TCase{"the same with a version 2 footer after it", withFooter, {red, red, red, red}},
             TCase{"a raw packet over two rows, then a run",
                   TgaFile(10, 24, 3, 2, 0x20, {0x03, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 0x81, 2, 2, 2}),
                   {one, two, three, four, two, two}},
             TCase{"bottom-up: the first row read is the bottom one",
                   TgaFile(10, 24, 2, 2, 0x00, {0x82, 1, 1, 1, 0x00, 4, 4, 4}),
                   {one, four, one, one}},
             TCase{"a run longer than the picture",
                   TgaFile(10, 24, 2, 2, 0x20, {0xFF, 0, 0, 255}),
                   {red, red, red, red}},
             TCase{
                 "8-bit indexes over three rows", TgaFile(11, 8, 1, 3, 0x20, {0x82, 4}), {four, four, four}},
         }) {
        SCOPED_TRACE(c.Name);
        const TLoaded l = LoadTga(c.File);
        ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
        EXPECT_EQ(l.Picture.Pixels, c.Expected);
    }
}

// 5-bit channels (16-bit pixels and 15- or 16-bit colour map entries) span the whole range: each is
// widened by repeating its top bits below it, so 31 gives 255 and 16 gives 132.
TEST_F(PxTga, FiveBitChannelsSpanTheWholeRange) {
    // Worked values: 16 gives 128 + 4 = 132, 30 gives 240 + 7 = 247, and 1 gives 8 + 0 = 8.
    auto five = [](uint32_t V) { return uint8_t(V << 3 | V >> 2); };
    // Red sits in bits 10 to 14, green in 5 to 9 and blue in the lowest five. The three values
    // differ, so swapped channels are noticed.
    const uint16_t white = 0x7FFF, mixed = uint16_t(16 << 10 | 1 << 5 | 30);
    const TRGB w{255, 255, 255}, m{five(30), five(1), five(16)};
    ASSERT_EQ(m, (TRGB{247, 8, 132}));
    std::vector<uint8_t> pixels;
    Put16(pixels, white);
    Put16(pixels, mixed);
    // The same two 16-bit values serve as colour map entries here, and the pixels after them are
    // the indexes 0 and 1.
    std::vector<uint8_t> map = pixels;
    map.insert(map.end(), {0, 1});
    for (const auto& [name, file] :
         {std::pair{"16-bit pixels", TgaFile(2, 16, 2, 1, 0x20, pixels)},
          std::pair{"15-bit map entries", TgaFile(1, 8, 2, 1, 0x20, map, 1, 0, 2, 15)},
          std::pair{"16-bit map entries", TgaFile(1, 8, 2, 1, 0x20, map, 1, 0, 2, 16)}}) {
        SCOPED_TRACE(name);
        TIOParamsVals p(nullptr);
        const TLoaded l = LoadTga(file, &p);
        ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
        EXPECT_EQ(l.Picture.Pixels, (std::vector<TRGB>{w, m}));
        // The file of 16-bit pixels has no colour map, so there is no entry to look at.
        if (p.ColorMapCount() > 0) {
            EXPECT_EQ(p.ColorMap[0], w);
        }
    }
}

TEST_F(PxTga, UnreadableFilesSetAbortingWithAReason) {
    struct TCase {
        const char* Name;
        std::vector<uint8_t> File;
        const char* Why;
    };
    // Filler that is enough for the tiny pictures and far too little for the large ones.
    const std::vector<uint8_t> nine(9, 7);
    // 16000 * 16000 pixels need 768,000,000 bytes uncompressed. Run-length data may be much
    // smaller, as a packet of four bytes can give 128 pixels, but nine bytes still yield a few
    // hundred at best. A map of 200 entries of 24 bits takes 600 bytes, and two are there. Depth
    // 15 is refused for pixels, although map entries of 15 bits are read.
    for (const TCase& c : {
             TCase{"empty", {}, "too short"},
             TCase{"type 4", TgaFile(4, 24, 1, 1, 0, {1, 2, 3}), "type or depth"},
             TCase{"depth 15", TgaFile(2, 15, 1, 1, 0, {1, 2}), "type or depth"},
             TCase{"colour map type 2", TgaFile(2, 24, 1, 1, 0, {1, 2, 3}, 2), "type or depth"},
             TCase{"colour map of 8-bit entries", TgaFile(1, 8, 1, 1, 0, {0, 0}, 1, 0, 1, 8), "colour map"},
             TCase{"colour map past the end", TgaFile(1, 8, 1, 1, 0, {0, 0}, 1, 0, 200, 24), "colour map"},
             TCase{"width 0", TgaFile(2, 24, 0, 1, 0, nine), "no pixels"},
             TCase{"65535 squared in 9 bytes", TgaFile(2, 24, 65535, 65535, 0, nine), "too large"},
             TCase{"16000 squared in 9 bytes", TgaFile(2, 24, 16000, 16000, 0, nine), "shorter"},
             TCase{"run-length 16000 squared", TgaFile(10, 24, 16000, 16000, 0, nine), "shorter"},
             TCase{"run-length 1 bit", TgaFile(11, 1, 8, 1, 0, nine), "run-length"},
         }) {
        SCOPED_TRACE(c.Name);
        TIOParamsVals p(nullptr);
        const TLoaded l = LoadTga(c.File, &p);
        EXPECT_TRUE(l.Outcome.Aborted);
        EXPECT_NE(l.Outcome.Why.find(c.Why), std::string::npos) << l.Outcome.Why;
        // The refusal has to come before the bitmap is allocated, so the size a header claims
        // costs no memory.
        EXPECT_EQ(l.Picture.Width, 0) << "nothing allocated";
    }
}

TEST_F(PxTga, FileCutShortKeepsTheRowsItHas) {
    const TRaw pic = Gradient(4, 3);
    TIOParamsVals p(nullptr);
    // Without compression a row has a fixed length, 4 * 3 = 12 bytes. The cut below can then be
    // counted: 24 bytes are two rows, and 5 more are one pixel and part of the next.
    p.TGA_Compressed = false;
    std::vector<uint8_t> f = SaveTga(pic, p);
    f.resize(18 + 1 + 24 + 5); // the top two rows and a little of the third
    const TLoaded l = LoadTga(f);
    EXPECT_TRUE(l.Outcome.Aborted);
    EXPECT_NE(l.Outcome.Why.find("ends before the last row"), std::string::npos);
    // The third row is expected black throughout, although its first pixel is complete in the
    // file: the reader keeps whole rows here.
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(l.Picture.At(x, y), y < 2 ? pic.At(x, y) : TRGB{}) << x << "," << y;
}

TEST_F(PxTga, TryTGALeavesThePositionWhereItWas) {
    struct TCase {
        std::vector<uint8_t> Bytes;
        bool Targa;
    };
    // The type 9 file is a header with nothing behind it and is still recognised, so detection
    // does not ask for pixels. A depth of 12 and a file of three bytes are turned down.
    for (const TCase& c :
         {TCase{TgaFile(2, 24, 1, 1, 0, {1, 2, 3}), true}, TCase{TgaFile(9, 8, 1, 1, 0, {}), true},
          TCase{TgaFile(2, 12, 1, 1, 0, {}), false}, TCase{{0, 0, 2}, false}}) {
        TMemoryStream s;
        // Three bytes in front show that detection reads from the current position and returns to
        // it, not to the start.
        s.WriteBuffer("xyz", 3);
        s.WriteBuffer(c.Bytes.data(), int64_t(c.Bytes.size()));
        s.SetPosition(3);
        EXPECT_EQ(Pxtga::TryTGA(&s), c.Targa);
        EXPECT_EQ(s.GetPosition(), 3);
    }
}

// Through the component: saved and loaded by extension, the alpha channel with it.
TEST_F(PxTga, ThroughTheImageComponent) {
    TPxImageIO io(nullptr);
    BitmapOf(Gradient(31, 9), *io.GetPxBitmap());
    // One pixel that is not opaque is enough for the alpha channel to be saved with the picture.
    io.GetPxBitmap()->GetAlphaChannel()->SetPixels_ie8(2, 3, 99);
    io.GetPxBitmap()->GetAlphaChannel()->SyncFull();
    io.SaveToFile(Dir.File("a.tga"));
    ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();
    TPxImageIO back(nullptr);
    back.LoadFromFile(Dir.File("a.tga"));
    ASSERT_FALSE(back.GetAborting()) << back.GetErrorText();
    EXPECT_TRUE(RawOf(*back.GetPxBitmap()) == Gradient(31, 9));
    ASSERT_TRUE(back.GetPxBitmap()->GetHasAlphaChannel());
    EXPECT_EQ(back.GetPxBitmap()->GetAlphaChannel()->GetPixels_ie8(2, 3), 99);
    // A pixel that was not touched must come back opaque.
    EXPECT_EQ(back.GetPxBitmap()->GetAlphaChannel()->GetPixels_ie8(3, 3), 255);
}

} // namespace
} // namespace pxtga_test
