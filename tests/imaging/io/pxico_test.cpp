// The icon and cursor codecs: our icons as icoutils lists and extracts them, icons and cursors made by
// icoutils read by us, transparency, the directory's rules, the component's members and damaged files.
#include "imaging/io/pxico.h"
#include "pxcodec_fixtures.h"

#include "imaging/core/pximageproc_resample.h"
#include "imaging/io/pxpng.h"

#include <map>
#include <sstream>

namespace pxico_test {

namespace {

class PxIco : public ::testing::Test {
protected:
    // A new folder for each test, so names such as ours.ico and t.ico can be used again.
    TScratchFolder Dir;
};

std::string Icotool() {
    return Tool("/usr/bin/icotool");
}

struct TLoaded {
    TOutcome Outcome;
    TRaw Picture;
    TPxPixelFormat Format = pxnull;
    std::unique_ptr<TPxMask> Mask;
};

// Params carries the wishes in, such as ICO_ImageIndex and ICO_Background, and the file's values
// out. Cursor picks the reader by the caller's word and not by the type in the file. The bitmap
// lives only in this call, so a test that needs its raw scan lines has to call the reader itself.
TLoaded LoadIcon(const std::vector<uint8_t>& Bytes, TIOParamsVals& Params, bool Cursor = false,
                 bool NoMask = false, bool Preview = false) {
    TMemoryStream s;
    TPxBitmap b;
    TProgressRun pr;
    TLoaded r;
    (Cursor ? Pxico::CURReadStream : Pxico::ICOReadStream)(Fill(s, Bytes), &b, Params, Preview, pr.Rec,
                                                           r.Mask, NoMask);
    r.Outcome = pr.Outcome();
    r.Format = b.GetPixelFormat();
    if (b.GetWidth() > 0) r.Picture = RawOf(b);
    return r;
}

// Sizes and Bits run in parallel: entry i is written at Sizes[i] with Bits[i] bits per pixel. An
// abort is recorded as a test failure here, so the tests that expect one call ICOWriteStream
// directly.
std::vector<uint8_t> SaveIcon(TPxBitmap& B, TIOParamsVals& P, const std::vector<TIOICOSize>& Sizes,
                              const std::vector<int32_t>& Bits) {
    TMemoryStream s;
    TProgressRun pr;
    Pxico::ICOWriteStream(&s, &B, P, pr.Rec, Sizes, Bits);
    EXPECT_FALSE(pr.Abort.load()) << pr.Rec.ErrorText;
    return StreamBytes(s);
}

// One directory entry of a test file and the image it points to.
struct TTestEntry {
    uint8_t Width = 0, Height = 0, Colours = 0;
    // In a cursor file the same two fields hold the hot spot, x in Planes and y in BitCount. The
    // tests build cursors with this struct unchanged and put the hot spot there.
    uint16_t Planes = 0, BitCount = 0;
    std::vector<uint8_t> Image;
};

// An icon (Type 1) or cursor (Type 2) file of the entries given.
std::vector<uint8_t> IconFile(const std::vector<TTestEntry>& Entries, uint16_t Type = 1) {
    std::vector<uint8_t> f;
    Put16(f, 0);
    Put16(f, Type);
    Put16(f, uint32_t(Entries.size()));
    // The first image follows the 6-byte header and the 16-byte entries: at 22 for one entry, at
    // 54 for three. The offset then grows by each image's size, so the images have to be appended
    // below in the same order as their entries.
    uint32_t offset = uint32_t(6 + 16 * Entries.size());
    for (const TTestEntry& e : Entries) {
        f.insert(f.end(), {e.Width, e.Height, e.Colours, 0});
        Put16(f, e.Planes);
        Put16(f, e.BitCount);
        Put32(f, uint32_t(e.Image.size()));
        Put32(f, offset);
        offset += uint32_t(e.Image.size());
    }
    for (const TTestEntry& e : Entries)
        f.insert(f.end(), e.Image.begin(), e.Image.end());
    return f;
}

// An entry's bitmap: the 40-byte header (height doubled), the palette, the colour rows and the
// transparency rows as given (bottom-up, padded).
std::vector<uint8_t> Dib(int32_t W, int32_t H, uint16_t Bits, const std::vector<TRGB>& Palette,
                         const std::vector<uint8_t>& Xor, const std::vector<uint8_t>& And) {
    std::vector<uint8_t> f;
    Put32(f, 40);
    Put32(f, uint32_t(W));
    // The header's height counts the colour rows and the transparency rows together, so a picture
    // 16 high is stored as 32.
    Put32(f, uint32_t(H * 2));
    Put16(f, 1);
    Put16(f, Bits);
    // Six zero fields of 4 bytes complete the header: 16 bytes are written before them, and 16 +
    // 24 = 40, the size stated in its first field. Depths that are given a palette here rely on
    // the reader to derive its length, because the field for the colours used is 0 as well.
    for (int i = 0; i < 6; ++i)
        Put32(f, 0);
    for (const TRGB& c : Palette)
        f.insert(f.end(), {c.b, c.g, c.r, 0});
    // The rows are copied without a check of their length or padding. Each test supplies them
    // bottom row first and filled up to a multiple of 4 bytes.
    f.insert(f.end(), Xor.begin(), Xor.end());
    f.insert(f.end(), And.begin(), And.end());
    return f;
}

// The rows of icotool -l, each as its "--name=value" fields.
std::vector<std::map<std::string, std::string>> ListEntries(const std::string& Output) {
    std::vector<std::map<std::string, std::string>> r;
    std::istringstream lines(Output);
    std::string line;
    while (std::getline(lines, line)) {
        std::map<std::string, std::string> fields;
        std::istringstream words(line);
        std::string w;
        while (words >> w) {
            const size_t eq = w.find('=');
            // The leading "--" is dropped and the rest split at the equals sign: in "--width=16"
            // the sign is at 7, so 5 characters from position 2 give "width" and the value is
            // "16". A word without a sign, such as "--icon", becomes a field with an empty value,
            // which is why tests ask for it with count. A word of one character would make substr
            // throw.
            fields[w.substr(2, eq == std::string::npos ? std::string::npos : eq - 2)] =
                eq == std::string::npos ? "" : w.substr(eq + 1);
        }
        r.push_back(fields);
    }
    return r;
}

TRaw ResampledRaw(TPxBitmap& Source, int32_t W, int32_t H) {
    TPxBitmap out;
    out.Allocate(W, H, px24RGB);
    // The same filter the icon writer is expected to use. With another one, the comparisons would
    // fail although both resamples were correct.
    Pximageproc::_ResampleEx(&Source, &out, rfFastLinear);
    return RawOf(out);
}

// A picture with an alpha channel: a gradient whose alpha runs from 0 to 255 with a few opaque rows.
void AlphaPicture(TPxBitmap& B, int32_t W, int32_t H) {
    // W must be at least 2, since W - 1 is a divisor. For a width of 37, alpha goes from 0 at x =
    // 0 over 127 at x = 18 to 255 at x = 36, while the rows 0, 5, 10 and so on are opaque
    // throughout.
    BitmapOf(Gradient(W, H), B);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            B.SetAlpha(x, y, y % 5 == 0 ? 255 : uint8_t(x * 255 / (W - 1)));
}

std::vector<uint8_t> MaskValues(const TPxMask& M) {
    // The values are listed row by row from the top without padding, so they can be compared with
    // a plain list whatever the mask's own row length is.
    std::vector<uint8_t> v;
    for (int32_t y = 0; y < M.GetHeight(); ++y)
        for (int32_t x = 0; x < M.GetWidth(); ++x)
            v.push_back(uint8_t(M.GetPixel(x, y)));
    return v;
}

// ---------------------------------------------------------------------------------------------------
// Our icons as icoutils sees them

TEST_F(PxIco, IcotoolListsOurSizesAndDepths) {
    const std::string icotool = Icotool();
    SKIP_WITHOUT(icotool, "icoutils");
    TPxBitmap b;
    BitmapOf(Gradient(40, 30), b);
    TIOParamsVals p(nullptr);
    std::vector<TIOICOSize> sizes;
    std::vector<int32_t> bits;
    // Nine entries, with sizes and depths pushed together so that both lists stay in step. The
    // source is 40 x 30, so each entry is a resample to a square.
    for (int32_t s : {16, 32, 48})
        for (int32_t d : {4, 8, 32}) {
            sizes.push_back({s, s});
            bits.push_back(d);
        }
    const std::vector<uint8_t> file = SaveIcon(b, p, sizes, bits);
    WriteAll(Dir.File("ours.ico"), file);
    const TRun r = RunCommand(icotool + " -l " + Dir.File("ours.ico"));
    ASSERT_EQ(r.Code, 0) << r.Out;
    const auto rows = ListEntries(r.Out);
    ASSERT_EQ(rows.size(), sizes.size()) << r.Out;
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        // The sizes are all square, so one text serves for width and height. The rows are matched
        // by position, which also checks that the entries are stored in the order they were asked
        // for.
        const std::string size = std::to_string(sizes[i].cx);
        EXPECT_TRUE(rows[i].count("icon"));
        EXPECT_EQ(rows[i].at("width"), size);
        EXPECT_EQ(rows[i].at("height"), size);
        EXPECT_EQ(rows[i].at("bit-depth"), std::to_string(bits[i]));
        // icotool counts the palette the image holds; the directory's colour count stops at 255.
        EXPECT_EQ(rows[i].at("palette-size"), bits[i] == 4 ? "16" : bits[i] == 8 ? "256" : "0");
        // Entry i begins at 6 + 16 * i, for example at 70 for i = 4. Its colour count is at 2,
        // planes at 4 and bit count at 6. The colour count is one byte, so 256 colours cannot be
        // stated and 255 stands for them; the palette in the image still has 256 entries.
        const size_t e = 6 + 16 * i;
        EXPECT_EQ(file[e + 2], bits[i] == 4 ? 16 : bits[i] == 8 ? 255 : 0);
        // 32-bit entries carry planes 1 and their bit count.
        EXPECT_EQ(Get16At(file, e + 4), bits[i] == 32 ? 1 : 0);
        EXPECT_EQ(Get16At(file, e + 6), bits[i] == 32 ? 32 : 0);
    }
}

// The pictures icotool extracts from our 32-bit icon are our own resamples of the bitmap, alpha
// included; so are the ones we read back.
TEST_F(PxIco, IcotoolExtractsOurResample) {
    const std::string icotool = Icotool();
    SKIP_WITHOUT(icotool, "icoutils");
    TPxBitmap b;
    AlphaPicture(b, 37, 23);
    TIOParamsVals p(nullptr);
    const std::vector<TIOICOSize> sizes = {{16, 16}, {32, 32}, {48, 48}};
    WriteAll(Dir.File("ours.ico"), SaveIcon(b, p, sizes, {32, 32, 32}));
    const TRun r = RunCommand(icotool + " -x -o " + Dir.File("") + " " + Dir.File("ours.ico"));
    ASSERT_EQ(r.Code, 0) << r.Out;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const int32_t s = sizes[i].cx;
        SCOPED_TRACE(s);
        // The expected colours come from our own resampler, so this test is about how the icon
        // stores pixels and not about the quality of the resampling. The same result serves twice,
        // for icotool's extract and for our own reader.
        const TRaw expected = ResampledRaw(b, s, s);
        TPxBitmap alpha;
        alpha.Allocate(s, s, px8g);
        // Alpha is resampled apart from the colours, into an 8-bit bitmap of the target size, and
        // then listed in the order MaskValues uses.
        Pximageproc::_ResampleAlphaEx(b.GetAlphaChannel(), &alpha, rfFastLinear);
        std::vector<uint8_t> expectedAlpha;
        for (int32_t y = 0; y < s; ++y)
            for (int32_t x = 0; x < s; ++x)
                expectedAlpha.push_back(alpha.GetPixels_ie8(x, y));

        // icotool builds the name from the file's name, the entry's number counted from 1, the
        // size and the depth: the first one is ours_1_16x16x32.png. ICO_ImageIndex further down
        // counts the same entries from 0.
        const std::string name =
            "ours_" + std::to_string(i + 1) + "_" + std::to_string(s) + "x" + std::to_string(s) + "x32.png";
        TMemoryStream png;
        Fill(png, ReadAll(Dir.File(name)));
        TPxBitmap theirs;
        TIOParamsVals pp(nullptr);
        TProgressRun pr;
        std::unique_ptr<TPxMask> theirAlpha;
        // The extracted picture is read with our PNG codec, so a failure here can also have its
        // cause there. The alpha channel comes back separately, as the mask.
        Pxpng::ReadPNGStream(&png, &theirs, pp, pr.Rec, false, theirAlpha, false);
        ASSERT_FALSE(pr.Abort.load()) << name << ": " << pr.Rec.ErrorText;
        const TRaw extracted = RawOf(theirs);
        EXPECT_TRUE(extracted == expected) << FirstDifference(extracted, expected);
        ASSERT_TRUE(theirAlpha);
        EXPECT_EQ(MaskValues(*theirAlpha), expectedAlpha);

        TIOParamsVals rp(nullptr);
        rp.ICO_ImageIndex = int32_t(i);
        const TLoaded l = LoadIcon(ReadAll(Dir.File("ours.ico")), rp);
        ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
        EXPECT_TRUE(l.Picture == expected) << FirstDifference(l.Picture, expected);
        ASSERT_TRUE(l.Mask);
        EXPECT_EQ(MaskValues(*l.Mask), expectedAlpha);
    }
}

// ---------------------------------------------------------------------------------------------------
// Icons and cursors made by icoutils

TEST_F(PxIco, IconsMadeByIcotoolLoad) {
    const std::string icotool = Icotool(), convert = MagickConvert();
    SKIP_WITHOUT(icotool, "icoutils");
    REQUIRE_TOOLS(convert);
    // Each source has no more colours than its depth can hold, 2 for 1 bit and 16 for 4 and 8
    // bits, while the gradient is kept for 32 bits and PNG. That lets the pictures be compared
    // exactly.
    const TRaw bw = Pattern(24, 24, 2), few = Pattern(24, 24, 16), colour = Gradient(32, 32);
    struct TCase {
        const char* Name;
        const TRaw* Source;
        const char* Options;
        int32_t Bits;
        TPxPixelFormat Format;
    };
    // With -r icotool stores the PNG file as it is in place of a bitmap. Such an entry must load
    // like the others, but its listed bit count is not checked below.
    for (const TCase& c :
         {TCase{"1 bit", &bw, "-b 1", 1, px1g}, TCase{"4 bits", &few, "-b 4", 4, px24RGB},
          TCase{"8 bits", &few, "-b 8", 8, px24RGB}, TCase{"32 bits", &colour, "-b 32", 32, px24RGB},
          TCase{"PNG entry", &colour, "-r", 32, px24RGB}}) {
        SCOPED_TRACE(c.Name);
        WriteAll(Dir.File("src.ppm"), Ppm(*c.Source));
        // Colour type 6 forces an RGBA file. ImageMagick would otherwise choose a smaller type for
        // a picture with few colours, and the input would differ from case to case.
        TRun r = RunCommand(convert + " " + Dir.File("src.ppm") + " -define png:color-type=6 " +
                            Dir.File("src.png"));
        ASSERT_EQ(r.Code, 0) << r.Out;
        // The picture is the second entry, after a small one.
        WriteAll(Dir.File("small.ppm"), Ppm(Pattern(8, 8, 2)));
        r = RunCommand(convert + " " + Dir.File("small.ppm") + " " + Dir.File("small.png"));
        ASSERT_EQ(r.Code, 0) << r.Out;
        r = RunCommand(icotool + " -c -o " + Dir.File("t.ico") + " " + Dir.File("small.png") + " " +
                       c.Options + " " + Dir.File("src.png"));
        ASSERT_EQ(r.Code, 0) << r.Out;
        TIOParamsVals p(nullptr);
        // The picture under test is behind the small one, so a reader that ignores the index or a
        // wrong image offset gives an 8 x 8 pattern and fails the comparison.
        p.ICO_ImageIndex = 1;
        const TLoaded l = LoadIcon(ReadAll(Dir.File("t.ico")), p);
        ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
        EXPECT_EQ(l.Format, c.Format);
        EXPECT_TRUE(l.Picture == *c.Source) << FirstDifference(l.Picture, *c.Source);
        EXPECT_EQ(p.ICO_Sizes[1], (TIOICOSize{c.Source->Width, c.Source->Height}));
        // The file has two entries. The third place must hold the default size, which marks the
        // end of the list.
        EXPECT_EQ(p.ICO_Sizes[2], TIOICOSize());
        ASSERT_TRUE(l.Mask);
        EXPECT_EQ(MaskValues(*l.Mask), std::vector<uint8_t>(size_t(c.Source->Width * c.Source->Height), 255))
            << "an opaque picture stays opaque";
        if (std::string(c.Options) != "-r") {
            EXPECT_EQ(p.ICO_BitCount[1], c.Bits);
        }
    }
}

TEST_F(PxIco, CursorsLoadTheirHotSpot) {
    const std::string icotool = Icotool(), convert = MagickConvert();
    SKIP_WITHOUT(icotool, "icoutils");
    REQUIRE_TOOLS(convert);
    const TRaw few = Pattern(32, 32, 16);
    WriteAll(Dir.File("src.ppm"), Ppm(few));
    TRun r = RunCommand(convert + " " + Dir.File("src.ppm") + " " + Dir.File("src.png"));
    ASSERT_EQ(r.Code, 0) << r.Out;
    r = RunCommand(icotool + " -c --cursor -X 5 -Y 27 -b 8 -o " + Dir.File("a.cur") + " " +
                   Dir.File("src.png"));
    ASSERT_EQ(r.Code, 0) << r.Out;
    TIOParamsVals p(nullptr);
    // The hot spot was given as 5 and 27, two different numbers, so exchanged fields would show.
    // It takes the places where an icon entry has planes and bit count, so the depth of 8 checked
    // below has to come from the image's own header.
    const TLoaded l = LoadIcon(ReadAll(Dir.File("a.cur")), p, true);
    ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
    EXPECT_TRUE(l.Picture == few) << FirstDifference(l.Picture, few);
    EXPECT_EQ(p.CUR_XHotSpot, 5);
    EXPECT_EQ(p.CUR_YHotSpot, 27);
    EXPECT_EQ(p.BitsPerSample, 8);
    EXPECT_EQ(p.SamplesPerPixel, 1);

    // Through the component, by extension.
    TPxImageIO io(nullptr);
    // No reader is named and no bitmap attached here: the component has to pick the cursor reader
    // itself and put the picture into its own bitmap.
    io.LoadFromFile(Dir.File("a.cur"));
    ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();
    EXPECT_EQ(io.GetParams()->CUR_XHotSpot, 5);
    EXPECT_EQ(io.GetParams()->FileType, ioCUR);
    EXPECT_TRUE(RawOf(*io.GetPxBitmap()) == few);
}

// ---------------------------------------------------------------------------------------------------
// Transparency

// A 1-bit icon: AND-set pixels show inverted over a white background and as stored over any other;
// the mask is 0 there.
TEST_F(PxIco, OneBitTransparentPixelsShowOverTheBackground) {
    // 8 x 2: the bottom row (stored first) 10101010, the top row 11110000; AND bits 11001100 on both.
    const std::vector<uint8_t> xorRows = {0xAA, 0, 0, 0, 0xF0, 0, 0, 0},
                               andRows = {0xCC, 0, 0, 0, 0xCC, 0, 0, 0};
    const auto file =
        IconFile({{8, 2, 2, 0, 0, Dib(8, 2, 1, {{0, 0, 0}, {255, 255, 255}}, xorRows, andRows)}});
    struct TCase {
        TRGB Background;
        uint8_t Top, Bottom;
    };
    // Top and Bottom are the first byte of each row, eight pixels with the leftmost in the highest
    // bit. Over white, the set AND bits flip their pixels: 0xF0 ^ 0xCC = 0x3C and 0xAA ^ 0xCC =
    // 0x66. The blue background shows that any colour other than white leaves the stored bits
    // alone, not just black.
    for (const TCase& c : {TCase{{255, 255, 255}, 0xF0 ^ 0xCC, 0xAA ^ 0xCC}, TCase{{0, 0, 0}, 0xF0, 0xAA},
                           TCase{{255, 0, 0}, 0xF0, 0xAA}}) {
        TIOParamsVals p(nullptr);
        p.ICO_Background = c.Background;
        TMemoryStream s;
        TPxBitmap b;
        TProgressRun pr;
        std::unique_ptr<TPxMask> mask;
        // The reader is called directly because the check is on the bitmap's packed bytes, which
        // LoadIcon does not return.
        Pxico::ICOReadStream(Fill(s, file), &b, p, false, pr.Rec, mask, false);
        ASSERT_FALSE(pr.Abort.load()) << pr.Rec.ErrorText;
        ASSERT_EQ(b.GetPixelFormat(), px1g);
        EXPECT_EQ(static_cast<uint8_t*>(b.GetScanLine(0))[0], c.Top);
        EXPECT_EQ(static_cast<uint8_t*>(b.GetScanLine(1))[0], c.Bottom);
        ASSERT_TRUE(mask);
        // 0xCC is 11001100, so pixels 0, 1, 4 and 5 are transparent and have mask 0. Both rows
        // carry the same AND bits and give the same mask row.
        const std::vector<uint8_t> row = {0, 0, 255, 255, 0, 0, 255, 255};
        std::vector<uint8_t> both = row;
        both.insert(both.end(), row.begin(), row.end());
        EXPECT_EQ(MaskValues(*mask), both);
    }
}

// Palette images: transparent pixels take the background; 32-bit images give their alpha bytes and
// ignore the AND bitmap.
TEST_F(PxIco, PaletteBackgroundAndAlpha) {
    const std::vector<TRGB> pal16 = {{0, 0, 0}, {10, 20, 30}, {40, 50, 60}};
    // A 4-bit image without a stated number of colours has a palette of 16 entries. The three used
    // colours are filled up to that length, or the reader would take pixel bytes for palette
    // entries.
    std::vector<TRGB> pal(16, TRGB{0, 0, 0});
    std::copy(pal16.begin(), pal16.end(), pal.begin());
    // 3 x 1, 4 bits: indexes 1, 2, 1; the middle one transparent.
    const auto four = IconFile({{3, 1, 16, 0, 0, Dib(3, 1, 4, pal, {0x12, 0x10, 0, 0}, {0x40, 0, 0, 0})}});
    TIOParamsVals p(nullptr);
    p.ICO_Background = TRGB{7, 8, 9};
    TLoaded l = LoadIcon(four, p);
    ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
    // The bytes 0x12 0x10 hold the indexes 1, 2, 1 and a filler, and the AND byte 0x40 is
    // 01000000, which marks x = 1. The middle pixel therefore shows the background 7, 8, 9 and not
    // its own colour 40, 50, 60.
    EXPECT_EQ(l.Picture.Pixels, (std::vector<TRGB>{pal[1], TRGB{7, 8, 9}, pal[1]}));
    EXPECT_EQ(MaskValues(*l.Mask), (std::vector<uint8_t>{255, 0, 255}));
    EXPECT_EQ(p.BitsPerSample, 4);
    EXPECT_EQ(p.ColorMapCount(), 16);

    // The AND byte 0xC0 marks both pixels as transparent, which contradicts their alpha of 77 and
    // 255. The expected mask is 77, 255 with unchanged colours, so the alpha bytes must win.
    const auto rgba =
        IconFile({{2, 1, 0, 1, 32, Dib(2, 1, 32, {}, {1, 2, 3, 77, 4, 5, 6, 255}, {0xC0, 0, 0, 0})}});
    TIOParamsVals q(nullptr);
    l = LoadIcon(rgba, q);
    ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
    EXPECT_EQ(l.Picture.Pixels, (std::vector<TRGB>{{1, 2, 3}, {4, 5, 6}}));
    EXPECT_EQ(MaskValues(*l.Mask), (std::vector<uint8_t>{77, 255}));
    EXPECT_EQ(q.SamplesPerPixel, 4);

    // Without a mask wanted, none is made.
    l = LoadIcon(rgba, q, false, true);
    EXPECT_FALSE(l.Mask);
}

// A 24-bit icon marks its transparent pixels in the AND bitmap as palette icons do: they take the
// background and mask 0.
TEST_F(PxIco, TwentyFourBitTransparentPixelsTakeTheBackground) {
    // 3 x 2, bottom row stored first: AND bits 010 on the bottom row, 101 on the top one.
    const std::vector<uint8_t> xorRows = {1,  2,  3,  4,  5,  6,  7,  8,  9,  0, 0, 0,
                                          11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0};
    // 0x40 is 010 and 0xA0 is 101 in the first three bits. The colour rows have 3 * 3 = 9 bytes
    // filled up to 12, and the AND rows 1 byte filled up to 4.
    const std::vector<uint8_t> andRows = {0x40, 0, 0, 0, 0xA0, 0, 0, 0};
    const auto file = IconFile({{3, 2, 0, 1, 24, Dib(3, 2, 24, {}, xorRows, andRows)}});
    TIOParamsVals p(nullptr);
    p.ICO_Background = TRGB{70, 80, 90};
    const TLoaded l = LoadIcon(file, p);
    ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
    const TRGB back{70, 80, 90};
    // The order is turned round here: the file stores the bottom row first, while the list starts
    // with the top one. The top row's AND bits 101 leave only 14, 15, 16, and the bottom row's 010
    // replace only its middle pixel.
    EXPECT_EQ(l.Picture.Pixels, (std::vector<TRGB>{back, {14, 15, 16}, back, {1, 2, 3}, back, {7, 8, 9}}));
    ASSERT_TRUE(l.Mask);
    EXPECT_EQ(MaskValues(*l.Mask), (std::vector<uint8_t>{0, 255, 0, 255, 0, 255}));
}

// The same for an icon made by icoutils from a picture with a transparent corner.
TEST_F(PxIco, TwentyFourBitIconsOfIcotoolKeepTheirTransparency) {
    const std::string icotool = Icotool(), convert = MagickConvert();
    SKIP_WITHOUT(icotool, "icoutils");
    REQUIRE_TOOLS(convert);
    const TRaw colour = Gradient(32, 32);
    WriteAll(Dir.File("src.ppm"), Ppm(colour));
    // Transparent where x + y < 20.
    TRun r = RunCommand(convert + " " + Dir.File("src.ppm") +
                        " \\( -size 32x32 xc:white -fill black -draw \"polygon 0,0 19,0 0,19\" \\)"
                        " -alpha off -compose CopyOpacity -composite -define png:color-type=6 " +
                        Dir.File("src.png"));
    ASSERT_EQ(r.Code, 0) << r.Out;
    r = RunCommand(icotool + " -c -b 24 -o " + Dir.File("t.ico") + " " + Dir.File("src.png"));
    ASSERT_EQ(r.Code, 0) << r.Out;
    const std::vector<uint8_t> file = ReadAll(Dir.File("t.ico"));
    // The first entry starts at 6 and has its bit count 6 bytes further on. If icotool chose
    // another depth for a picture with transparency, the test would pass through a different path
    // of the reader, so it stops here.
    ASSERT_EQ(Get16At(file, 6 + 6), 24) << "the case tests what it names";
    TIOParamsVals p(nullptr);
    p.ICO_Background = TRGB{1, 2, 3};
    const TLoaded l = LoadIcon(file, p);
    ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
    ASSERT_TRUE(l.Mask);
    int32_t clear = 0;
    // Each pixel is checked by the reader's own mask: where it is 0 the background must show,
    // elsewhere the source colour. This alone would also hold for a mask that is wrong throughout,
    // which is why the number of clear pixels and two corners are checked after it.
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x) {
            const bool transparent = l.Mask->GetPixel(x, y) == 0;
            clear += transparent ? 1 : 0;
            EXPECT_EQ(l.Picture.At(x, y), (transparent ? TRGB{1, 2, 3} : colour.At(x, y))) << x << "," << y;
        }
    // The triangle x + y < 20 has 20 + 19 + ... + 1 = 210 pixels. The limits leave room for the
    // way ImageMagick draws and blends the slanted edge.
    EXPECT_GT(clear, 150);
    EXPECT_LT(clear, 250);
    EXPECT_EQ(l.Mask->GetPixel(0, 0), 0);
    EXPECT_EQ(l.Mask->GetPixel(31, 31), 255);
}

// An icon of several sizes loads the entry ICO_ImageIndex names, the first one unless asked otherwise,
// whichever is the largest.
TEST_F(PxIco, TheFirstEntryLoadsByDefault) {
    const TRaw small = Pattern(16, 16, 16), large = Gradient(32, 32);
    TPxBitmap a, b;
    BitmapOf(small, a);
    BitmapOf(large, b);
    TIOParamsVals pa(nullptr), pb(nullptr);
    // 8 bits in 3 samples ask for a 24-bit entry, which keeps the gradient's colours exactly. The
    // small picture goes first, so a reader that prefers the largest entry would fail the first
    // comparison.
    pb.BitsPerSample = 8;
    pb.SamplesPerPixel = 3;
    TMemoryStream s;
    TProgressRun pr;
    Pxico::ICOWriteStream2(&s, {{&a, &pa}, {&b, &pb}}, pr.Rec);
    ASSERT_FALSE(pr.Abort.load()) << pr.Rec.ErrorText;
    WriteAll(Dir.File("two.ico"), StreamBytes(s));
    TPxImageIO io(nullptr);
    EXPECT_EQ(io.GetParams()->ICO_ImageIndex, 0);
    io.LoadFromFile(Dir.File("two.ico"));
    ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();
    EXPECT_TRUE(RawOf(*io.GetPxBitmap()) == small);
    io.GetParams()->ICO_ImageIndex = 1;
    io.LoadFromFile(Dir.File("two.ico"));
    ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();
    EXPECT_TRUE(RawOf(*io.GetPxBitmap()) == large);
}

// ---------------------------------------------------------------------------------------------------
// The directory's rules

TEST_F(PxIco, DirectoryRules) {
    // A 1-bit entry of W x H whose image header says HeaderW x HeaderH (and holds that many pixels).
    auto mono = [](int32_t W, int32_t H, int32_t HeaderW, int32_t HeaderH) {
        // A 1-bit row is filled up to 4 bytes: a width of 24 takes (24 + 31) / 32 * 4 = 4 bytes
        // and a width of 48 takes 8. The same zero rows serve as colours and as AND bits, as both
        // have one bit for each pixel. The directory's size and the header's are given apart so
        // that the cases below can make them disagree.
        const std::vector<uint8_t> rows(size_t((HeaderW + 31) / 32 * 4) * size_t(HeaderH));
        return TTestEntry{uint8_t(W), uint8_t(H),
                          2,          0,
                          0,          Dib(HeaderW, HeaderH, 1, {{0, 0, 0}, {255, 255, 255}}, rows, rows)};
    };
    // Entry 2 is read; all entries are listed.
    std::vector<TTestEntry> three = {mono(8, 8, 8, 8), mono(16, 16, 16, 16), mono(24, 20, 24, 20)};
    TIOParamsVals p(nullptr);
    p.ICO_ImageIndex = 2;
    TLoaded l = LoadIcon(IconFile(three), p);
    ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
    EXPECT_EQ(l.Picture.Width, 24);
    EXPECT_EQ(l.Picture.Height, 20);
    EXPECT_EQ(p.ICO_Sizes[0], (TIOICOSize{8, 8}));
    EXPECT_EQ(p.ICO_Sizes[1], (TIOICOSize{16, 16}));
    // The directory's bit count field is 0 in these entries, so the depth of 1 in the list cannot
    // have been copied from there.
    EXPECT_EQ(p.ICO_BitCount[2], 1);

    // An index outside the directory reads nothing and is no failure.
    p.ICO_ImageIndex = 3;
    // The 5 x 5 sizes are a marker. The index 3 is one past the last of three entries, and finding
    // the marker still there afterwards shows that the parameters were not touched.
    p.ICO_Sizes.fill(TIOICOSize{5, 5});
    l = LoadIcon(IconFile(three), p);
    EXPECT_FALSE(l.Outcome.Aborted);
    EXPECT_EQ(l.Picture.Width, 0);
    EXPECT_EQ(p.ICO_Sizes[0], (TIOICOSize{5, 5}));

    // A zero width comes from the header; an entry of 32 with a header of 48 x 96 is 48 x 48.
    TIOParamsVals q(nullptr);
    // The width byte is 0, so 256 has to come from the image header, where the stored height of 8
    // also counts the AND rows and means 4. In the next case the directory says 32 and the header
    // 48, and the header wins for icons.
    l = LoadIcon(IconFile({mono(0, 0, 256, 4)}), q);
    ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
    EXPECT_EQ(l.Picture.Width, 256);
    EXPECT_EQ(l.Picture.Height, 4);
    l = LoadIcon(IconFile({mono(32, 32, 48, 48)}), q);
    ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
    EXPECT_EQ(l.Picture.Width, 48);
    EXPECT_EQ(l.Picture.Height, 48);

    // A directory of 20 entries lists its first 16.
    std::vector<TTestEntry> many;
    // Widths run from 1 to 20, so a width tells which entry was read. Index 18 must load the entry
    // 19 wide although the list in the parameters ends with index 15, the entry 16 wide: the limit
    // holds for the list and not for loading.
    for (int32_t i = 0; i < 20; ++i)
        many.push_back(mono(i + 1, 2, i + 1, 2));
    TIOParamsVals m(nullptr);
    m.ICO_ImageIndex = 18;
    l = LoadIcon(IconFile(many), m);
    ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
    EXPECT_EQ(l.Picture.Width, 19);
    EXPECT_EQ(m.ICO_Sizes[15], (TIOICOSize{16, 2}));
}

// A cursor whose colour count is 255 reads a palette of 256 entries; cursors take their size from the
// entry.
TEST_F(PxIco, CursorPaletteOf255Colours) {
    std::vector<TRGB> pal(256);
    for (size_t i = 0; i < pal.size(); ++i)
        pal[i] = TRGB{uint8_t(i), uint8_t(255 - i), 9};
    // The colour count is 255 and the hot spot 3, 4. The second pixel uses index 255, the last of
    // the 256 colours. A reader that took 255 entries would have no colour for it and would start
    // the pixel data 4 bytes too early.
    TTestEntry e{2, 1, 255, 3, 4, Dib(2, 1, 8, pal, {0, 255, 0, 0}, {0, 0, 0, 0})};
    TIOParamsVals p(nullptr);
    const TLoaded l = LoadIcon(IconFile({e}, 2), p, true);
    ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
    EXPECT_EQ(p.ColorMapCount(), 256);
    EXPECT_EQ(l.Picture.Pixels, (std::vector<TRGB>{pal[0], pal[255]}));
    EXPECT_EQ(p.CUR_XHotSpot, 3);
    EXPECT_EQ(p.CUR_YHotSpot, 4);
}

// The header test, the image count and the content detection: a file that is not an icon counts 0.
TEST_F(PxIco, DetectionAndCount) {
    const auto one = IconFile({{2, 1, 0, 1, 24, Dib(2, 1, 24, {}, std::vector<uint8_t>(8), {0, 0, 0, 0})}});
    struct TCase {
        const char* Name;
        std::vector<uint8_t> File;
        bool Icon;
        int32_t Count;
    };
    // Changes one byte in a copy of the valid icon. Bytes 0 and 2 are the file's reserved field
    // and type, byte 9 is the reserved byte of the first entry, and byte 18 is the low byte of its
    // image offset, 22 in the valid file.
    auto patched = [&](size_t At, uint8_t V) {
        auto f = one;
        f[At] = V;
        return f;
    };
    std::vector<uint8_t> png = {137, 80, 78, 71, 13, 10, 26, 10};
    png.resize(64, 1);
    // Detection and count differ in how far they look. With a bad byte in the entry, or an image
    // offset of 6 that points into the directory, the file is no longer detected as an icon, but
    // its header is intact and the count is still 1. Types 1 and 2 are both accepted, type 3 is
    // not.
    for (const TCase& c :
         {TCase{"icon", one, true, 1}, TCase{"cursor type", patched(2, 2), true, 1},
          TCase{"type 3", patched(2, 3), false, 0}, TCase{"reserved set", patched(0, 1), false, 0},
          TCase{"entry reserved set", patched(9, 1), false, 1},
          TCase{"image inside the directory", patched(18, 6), false, 1},
          TCase{"a PNG file", png, false, 0}}) {
        SCOPED_TRACE(c.Name);
        TMemoryStream s;
        Fill(s, c.File);
        s.SetPosition(0);
        EXPECT_EQ(Pxico::ICOTryStream(&s), c.Icon);
        // Detection must leave the stream where it was, because the calls that follow use the same
        // stream without setting its position.
        EXPECT_EQ(s.GetPosition(), 0);
        EXPECT_EQ(Pxico::_EnumICOImStream(&s), c.Count);
        EXPECT_EQ(Pximageio::FindStreamFormat(&s) == ioICO, c.Icon);
        WriteAll(Dir.File("f.ico"), c.File);
        EXPECT_EQ(Pximageio::EnumICOIm(Dir.File("f.ico")), c.Count);
    }
}

// ---------------------------------------------------------------------------------------------------
// Writing

// Pictures written at their own size read back to their colours: 4 bits keeps every index at its
// place, 1 and 24 bits keep the pixels, whatever the bitmap's own format.
TEST_F(PxIco, WrittenPicturesReadBack) {
    // A width of 13 leaves rows that need filling at most depths: 2 bytes become 4 at 1 bit, 7
    // become 8 at 4 bits, 13 become 16 at 8 bits and 39 become 40 at 24 bits.
    const TRaw few = Pattern(13, 7, 16), bw = Pattern(13, 7, 2), colour = Gradient(13, 7);
    struct TCase {
        const char* Name;
        const TRaw* Source;
        bool OneBitBitmap;
        int32_t Bits;
    };
    for (const TCase& c :
         {TCase{"4 bits", &few, false, 4}, TCase{"8 bits", &few, false, 8},
          TCase{"24 bits", &colour, false, 24}, TCase{"32 bits", &colour, false, 32},
          TCase{"1 bit from colour", &bw, false, 1}, TCase{"1 bit", &bw, true, 1},
          TCase{"24 bits from 1 bit", &bw, true, 24}, TCase{"32 bits from 1 bit", &bw, true, 32},
          TCase{"8 bits from 1 bit", &bw, true, 8}}) {
        SCOPED_TRACE(c.Name);
        TPxBitmap b;
        BitmapOf(*c.Source, b);
        if (c.OneBitBitmap) b.SetPixelFormat(px1g);
        TIOParamsVals p(nullptr);
        // The two resolutions differ, so exchanged fields would show, and both must come back as
        // the same whole numbers.
        p.DpiX = 150;
        p.DpiY = 72;
        // The entry has the bitmap's own size, so resampling has nothing to change and the pixels
        // can be compared exactly.
        const auto file = SaveIcon(b, p, {{13, 7}}, {c.Bits});
        TIOParamsVals rp(nullptr);
        const TLoaded l = LoadIcon(file, rp);
        ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
        EXPECT_TRUE(l.Picture == *c.Source) << FirstDifference(l.Picture, *c.Source);
        EXPECT_EQ(rp.ICO_BitCount[0], c.Bits);
        EXPECT_EQ(rp.DpiX, 150);
        EXPECT_EQ(rp.DpiY, 72);
    }

    // ICOWriteStream2: one entry per picture at its own size, the depth from its parameters.
    TPxBitmap a, b;
    BitmapOf(few, a);
    BitmapOf(bw, b);
    b.SetPixelFormat(px1g);
    TIOParamsVals pa(nullptr), pb(nullptr);
    // One sample of 4 bits asks for a 4-bit entry. The second picture keeps its default parameters
    // and is a 1-bit bitmap, for which a 1-bit entry is expected.
    pa.BitsPerSample = 4;
    pa.SamplesPerPixel = 1;
    TMemoryStream s;
    TProgressRun pr;
    Pxico::ICOWriteStream2(&s, {{&a, &pa}, {&b, &pb}}, pr.Rec);
    ASSERT_FALSE(pr.Abort.load()) << pr.Rec.ErrorText;
    const auto file = StreamBytes(s);
    for (int32_t i = 0; i < 2; ++i) {
        TIOParamsVals rp(nullptr);
        rp.ICO_ImageIndex = i;
        const TLoaded l = LoadIcon(file, rp);
        ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
        EXPECT_TRUE(l.Picture == (i == 0 ? few : bw));
        EXPECT_EQ(rp.ICO_BitCount[i], i == 0 ? 4 : 1);
    }
}

// The alpha channel marks pixels below 255 transparent in palette and 32-bit images, not in 24-bit ones.
TEST_F(PxIco, AlphaChannelWritesTheTransparencyBitmap) {
    const TRaw few = Pattern(9, 5, 16);
    TPxBitmap b;
    BitmapOf(few, b);
    // The diagonal gets alpha 0 and the last column 254, one below opaque. That column must become
    // transparent too, so the limit is at 255 and not somewhere in the middle: 5 + 5 = 10 of the
    // 45 pixels are clear.
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 9; ++x)
            b.SetAlpha(x, y, x == y ? 0 : x == 8 ? 254 : 255);
    for (int32_t bits : {8, 24}) {
        SCOPED_TRACE(bits);
        TIOParamsVals p(nullptr);
        const auto file = SaveIcon(b, p, {{9, 5}}, {bits});
        TIOParamsVals rp(nullptr);
        rp.ICO_Background = TRGB{1, 2, 3};
        const TLoaded l = LoadIcon(file, rp);
        ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 9; ++x) {
                // At 24 bits no pixel counts as clear: the written icon is opaque and keeps the
                // colours even under alpha 0.
                const bool clear = bits == 8 && (x == y || x == 8);
                EXPECT_EQ(l.Mask->GetPixel(x, y), clear ? 0 : 255) << x << "," << y;
                EXPECT_EQ(l.Picture.At(x, y), (clear ? TRGB{1, 2, 3} : few.At(x, y))) << x << "," << y;
            }
    }
}

// The writer reports progress per image and stops on Aborting or a short write; sizes the directory
// cannot hold are refused before anything is written.
TEST_F(PxIco, WriterProgressAndFailures) {
    TPxBitmap b;
    BitmapOf(Pattern(20, 10, 16), b);
    TIOParamsVals p(nullptr);
    const std::vector<TIOICOSize> three = {{16, 16}, {32, 32}, {24, 24}};
    {
        TMemoryStream s;
        TProgressRun pr;
        std::vector<int32_t> seen;
        pr.Rec.OnProgress = [&](TObject*, int32_t Per) { seen.push_back(Per); };
        Pxico::ICOWriteStream(&s, &b, p, pr.Rec, three, {4, 8, 24});
        EXPECT_FALSE(pr.Abort.load());
        // Progress is reported before each image as index * 100 / 3, rounded down: 0, 33, 66. A
        // final 100 is not part of it.
        EXPECT_EQ(seen, (std::vector<int32_t>{0, 33, 66}));
    }
    {
        TMemoryStream s;
        TProgressRun pr;
        // The first report, 0, is let through and the second one, 33, raises the abort, so the
        // writer stops between the first and the second image.
        pr.Rec.OnProgress = [&](TObject*, int32_t Per) {
            if (Per > 0) pr.Abort.store(true);
        };
        Pxico::ICOWriteStream(&s, &b, p, pr.Rec, three, {4, 8, 24});
        EXPECT_TRUE(pr.Abort.load());
        const auto bytes = StreamBytes(s);
        ASSERT_GE(bytes.size(), 6u + 3 * 16);
        // The first entry's image size is at 6 + 8 = 14. It is still 0 although the first image
        // has been written, so the space for the directory is set aside at the start and its
        // entries are filled in at the end.
        EXPECT_EQ(Get32At(bytes, 6 + 8), 0u) << "an icon stopped early leaves its directory empty";
    }
    {
        // Header and directory take 6 + 3 * 16 = 54 bytes. The first image, 16 x 16 at 4 bits,
        // needs 40 + 64 + 128 + 64 = 296, so the limit of 100 is reached within the image data and
        // not in the directory.
        TFullStream s(100);
        TProgressRun pr;
        Pxico::ICOWriteStream(&s, &b, p, pr.Rec, three, {4, 8, 24});
        EXPECT_TRUE(pr.Abort.load());
        EXPECT_FALSE(pr.Rec.ErrorText.empty());
    }
    // Sizes the directory cannot hold, and more images than its count can hold.
    for (const std::vector<TIOICOSize>& bad :
         {std::vector<TIOICOSize>{{16, 16}, {257, 16}}, std::vector<TIOICOSize>{{16, 16}, {16, 0}},
          std::vector<TIOICOSize>(65536, TIOICOSize{1, 1})}) {
        SCOPED_TRACE(bad.size());
        TMemoryStream s;
        TProgressRun pr;
        Pxico::ICOWriteStream(&s, &b, p, pr.Rec, bad, std::vector<int32_t>(bad.size(), 24));
        EXPECT_TRUE(pr.Abort.load());
        EXPECT_FALSE(pr.Rec.ErrorText.empty());
        EXPECT_EQ(s.GetSize(), 0);
    }
}

// The component: the default parameters write one 64 x 64 8-bit entry, no sizes only the header; a
// loaded icon's transparency becomes the alpha channel.
TEST_F(PxIco, ComponentSavesAndLoads) {
    TPxImageIO io(nullptr);
    BitmapOf(Pattern(20, 10, 16), *io.GetPxBitmap());
    io.SaveToFileICO(Dir.File("a.ico"));
    ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();
    auto file = ReadAll(Dir.File("a.ico"));
    // 22 bytes are the header and one entry, so the indexes used below exist. The bitmap is 20 x
    // 10, and the 64 x 64 in the entry comes from the default parameters.
    ASSERT_GE(file.size(), 22u);
    EXPECT_EQ(Get16At(file, 4), 1);
    EXPECT_EQ(file[6], 64);
    EXPECT_EQ(file[7], 64);
    EXPECT_EQ(file[8], 255);

    // Default sizes mark the end of the list, so an array filled with them asks for no image. The
    // result is the bare header: reserved 0, type 1, count 0.
    io.GetParams()->ICO_Sizes.fill(TIOICOSize());
    TMemoryStream s;
    io.SaveToStreamICO(&s);
    ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();
    EXPECT_EQ(StreamBytes(s), (std::vector<uint8_t>{0, 0, 1, 0, 0, 0}));

    const auto rgba =
        IconFile({{2, 1, 0, 1, 32, Dib(2, 1, 32, {}, {1, 2, 3, 77, 4, 5, 6, 255}, {0, 0, 0, 0})}});
    WriteAll(Dir.File("b.ico"), rgba);
    io.LoadFromFile(Dir.File("b.ico"));
    ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();
    TPxBitmap* b = io.GetPxBitmap();
    ASSERT_TRUE(b->GetHasAlphaChannel());
    EXPECT_EQ(b->GetAlphaChannel()->GetPixels_ie8(0, 0), 77);
    EXPECT_EQ(b->GetAlphaChannel()->GetPixels_ie8(1, 0), 255);
    EXPECT_EQ(Pximageio::EnumICOIm(Dir.File("a.ico")), 1);

    // The sizes a load lists save the icon again, 256 (a size byte of 0) included.
    BitmapOf(Gradient(20, 10), *io.GetPxBitmap());
    io.GetParams()->ICO_Sizes.fill(TIOICOSize());
    // A width of 256 is stored as the byte 0. If the load listed that 0 as it stands, it would
    // look like the end of the list and the second save would lose its entries. The list must
    // therefore say 256, and d.ico, written from the loaded parameters, must again have two
    // images.
    io.GetParams()->ICO_Sizes[0] = TIOICOSize{256, 256};
    io.GetParams()->ICO_Sizes[1] = TIOICOSize{16, 16};
    io.GetParams()->ICO_BitCount[0] = io.GetParams()->ICO_BitCount[1] = 24;
    io.SaveToFileICO(Dir.File("c.ico"));
    ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();
    io.LoadFromFile(Dir.File("c.ico"));
    ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();
    EXPECT_EQ(io.GetParams()->ICO_Sizes[0], (TIOICOSize{256, 256}));
    io.SaveToFileICO(Dir.File("d.ico"));
    ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();
    EXPECT_EQ(Pximageio::EnumICOIm(Dir.File("d.ico")), 2);
}

// ---------------------------------------------------------------------------------------------------
// Damaged files

TEST_F(PxIco, DamagedFilesFailCleanly) {
    const auto good =
        IconFile({{4, 2, 0, 1, 24, Dib(4, 2, 24, {}, std::vector<uint8_t>(24, 7), std::vector<uint8_t>(8))}});
    // Offsets: the entry at 6 (width 6, bit count 12, image offset 18), the image header at 22 (width
    // 26, bit count 36).
    using TPatch = std::vector<std::pair<size_t, uint8_t>>;
    // Takes a list of offset and value pairs, since some cases need two bytes changed to reach the
    // check they are about.
    auto with = [&](const TPatch& Patch) {
        auto f = good;
        for (const auto& [at, v] : Patch)
            f[at] = v;
        return f;
    };
    auto cut = [&](size_t N) { return std::vector<uint8_t>(good.begin(), good.begin() + long(N)); };
    struct TCase {
        const char* Name;
        std::vector<uint8_t> File;
    };
    // The valid file has 22 + 40 + 24 + 8 = 94 bytes. Setting byte 19 to 1 moves the image offset
    // from 22 to 278, past the end. The cuts leave 20 of the 40 header bytes and 10 of the 24
    // pixel bytes. For the huge width, the directory's 0 sends the reader to the header, where
    // byte 28 makes the width 65536 + 4 = 65540.
    for (const TCase& c :
         {TCase{"empty", {}}, TCase{"not an icon", with({{2, 9}})}, TCase{"directory cut short", cut(12)},
          TCase{"image past the end", with({{19, 1}})}, TCase{"16 bits", with({{36, 16}})},
          TCase{"no depth", with({{12, 0}, {36, 0}})}, TCase{"header cut short", cut(22 + 20)},
          TCase{"pixels cut short", cut(22 + 40 + 10)}, TCase{"huge width", with({{6, 0}, {28, 1}})}}) {
        SCOPED_TRACE(c.Name);
        TIOParamsVals p(nullptr);
        const TLoaded l = LoadIcon(c.File, p);
        EXPECT_TRUE(l.Outcome.Aborted);
        EXPECT_FALSE(l.Outcome.Why.empty());
        // A failed load must also leave the bitmap without a size, so a caller cannot mistake a
        // half-read picture for a result.
        EXPECT_EQ(l.Picture.Width, 0);
    }
}

} // namespace
} // namespace pxico_test
