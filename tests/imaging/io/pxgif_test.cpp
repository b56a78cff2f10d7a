// The GIF codec: ImageMagick's animations read by us, parameters checked against giftext, frames
// coded through test LZW hooks (ours decoded by ImageMagick), the frame edits on files, the writer's
// refusals without an encoder, and damaged files.
#include "imaging/io/pxgif.h"
#include "pxcodec_fixtures.h"
#include "pxgif_fixtures.h"

#include "platform/rtl/sysutils.h"

#include <filesystem>
#include <regex>

namespace pxgif_test {

using namespace Gifcoders;

namespace {

// The three values are in blue, green, red order, so Red has its 255 last and Blue has it first.
// Swapping the outer two values would exchange red and blue in the tests below that build colour
// tables from these constants.
constexpr TRGB Black{0, 0, 0}, White{255, 255, 255}, Red{0, 0, 255}, Green{0, 255, 0}, Blue{255, 0, 0};

// What one read leaves behind, copied out of objects that live no longer than LoadGif. Frames
// starts at -1, which no frame count can be, so a read that leaves the count unset shows up.
// Picture stays empty when no bitmap was made, and Mask may be null.
struct TLoaded {
    TOutcome Outcome;
    int32_t Frames = -1;
    TRaw Picture;
    TPxPixelFormat Format = pxnull;
    std::unique_ptr<TPxMask> Mask;
};

// Params works both ways: the caller sets GIF_ImageIndex and the coders before the call, and the
// reader puts the file's values into the same object. That is why most tests make new parameters
// for each load. With Preview set, the parameters are read and no decoder is needed.
TLoaded LoadGif(const std::vector<uint8_t>& Bytes, TIOParamsVals& Params, bool Preview = false) {
    TMemoryStream s;
    TPxBitmap b;
    TProgressRun pr;
    TLoaded r;
    Pxgif::ReadGifStream(Fill(s, Bytes), &b, r.Frames, Params, pr.Rec, Preview, r.Mask, false);
    r.Outcome = pr.Outcome();
    r.Format = b.GetPixelFormat();
    // A preview, a refused file or an index past the end can leave the bitmap without a size, so
    // the pixels are copied only when there are some.
    if (b.GetWidth() > 0) r.Picture = RawOf(b);
    return r;
}

// The Outcome pointer decides what an abort means. Without it, an abort is recorded as a failure
// of the calling test; with it, the abort is handed back for the test to judge. The bytes written
// so far are returned in both cases, so a caller can also check that nothing was written.
std::vector<uint8_t> SaveGif(TPxBitmap& B, TIOParamsVals& Params, TOutcome* Outcome = nullptr) {
    TMemoryStream s;
    TProgressRun pr;
    Pxgif::WriteGifStream(&s, &B, Params, pr.Rec);
    if (Outcome != nullptr)
        *Outcome = pr.Outcome();
    else
        EXPECT_FALSE(pr.Abort.load()) << pr.Rec.ErrorText;
    return StreamBytes(s);
}

std::string GifText() {
    return Tool("/usr/bin/giftext");
}

// giftext reads the whole file without complaint.
void ExpectGifTextAccepts(const std::string& File) {
    const TRun r = RunCommand(GifText() + " " + File);
    EXPECT_EQ(r.Code, 0) << r.Out;
    // The exit code is not relied on alone: this line of giftext's output shows that it walked all
    // the blocks and met the trailer.
    EXPECT_NE(r.Out.find("GIF file terminated normally"), std::string::npos) << r.Out;
}

// ImageMagick's frames of a file as PPM pictures.
std::vector<TRaw> MagickFrames(const std::string& File, TScratchFolder& Dir) {
    const std::string pattern = Dir.File("frame_%d.ppm");
    // With +adjoin each frame goes to a file of its own, and %d numbers them from 0, which is the
    // order the loop below collects them in.
    const TRun r = RunCommand(MagickConvert() + " " + File + " +adjoin " + pattern);
    EXPECT_EQ(r.Code, 0) << r.Out;
    std::vector<TRaw> frames;
    // The count is found by looking for the next number until a file is missing. Each picture is
    // removed once it is read, because tests call this repeatedly with one folder: after an export
    // of five frames, a later one of four would otherwise still find frame_4.ppm and report five.
    // It also keeps the folder listings at the end of tests free of pictures.
    for (int32_t i = 0;; ++i) {
        const std::string name = Dir.File("frame_" + std::to_string(i) + ".ppm");
        if (!std::filesystem::exists(name)) break;
        frames.push_back(FromPnm(ReadAll(name)));
        std::filesystem::remove(name);
    }
    return frames;
}

TRaw Plain(int32_t W, int32_t H, TRGB C) {
    return TRaw{W, H, std::vector<TRGB>(size_t(W) * size_t(H), C)};
}

class PxGif : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so the tests can reuse names such as
    // anim.gif without seeing each other's files.
    TScratchFolder Dir;
};

// ---------------------------------------------------------------------------------------------------

// Frame 1 of ImageMagick's three-frame animation: its parameters as giftext states them, the frame
// count, and without a decoder a pixel read that fails once the parameters are in.
TEST_F(PxGif, ImageMagickAnimationAgainstGiftext) {
    const std::string convert = MagickConvert();
    REQUIRE_TOOLS(convert, GifText());
    const std::string name = Dir.File("anim.gif");
    // The three frames differ in size, place and delay so that a mix-up shows. Frame index 1 is
    // the lime one: 3 x 2 at left 2, top 1, with a delay of 25. The page offset stays in force for
    // later images, hence the +0+0 before the blue frame.
    TRun r = RunCommand(convert + " -delay 10 -size 7x5 xc:red -delay 25 -size 3x2 -page +2+1 xc:lime " +
                        "-page +0+0 -size 7x5 xc:blue " + name);
    ASSERT_EQ(r.Code, 0) << r.Out;
    r = RunCommand(GifText() + " " + name);
    ASSERT_EQ(r.Code, 0) << r.Out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.Out, m, std::regex(R"(Screen Size - Width = (\d+), Height = (\d+))")));
    const int32_t screenW = std::stoi(m[1]), screenH = std::stoi(m[2]);
    std::vector<std::array<int32_t, 4>> boxes;
    std::vector<int32_t> delays;
    // The box pattern begins at Left, so giftext's line for the screen, which also has a Width and
    // a Height, does not match it. Each pattern must then give exactly three hits, or the indexing
    // with [1] below would pick values of the wrong frame.
    const std::regex box(R"(Left = (\d+), Top = (\d+), Width = (\d+), Height = (\d+))"),
        delay(R"(DelayTime: (\d+))");
    for (auto it = std::sregex_iterator(r.Out.begin(), r.Out.end(), box); it != std::sregex_iterator(); ++it)
        boxes.push_back({std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3]), std::stoi((*it)[4])});
    for (auto it = std::sregex_iterator(r.Out.begin(), r.Out.end(), delay); it != std::sregex_iterator();
         ++it)
        delays.push_back(std::stoi((*it)[1]));
    ASSERT_EQ(boxes.size(), 3u);
    ASSERT_EQ(delays.size(), 3u);

    const std::vector<uint8_t> bytes = ReadAll(name);
    // These parameters have no decoder. The preview does not need one and walks the file to its
    // end, counting 3 frames. The pixel read fails at frame index 1 and does not go on to count
    // the rest, so 1 is expected there; the frame's parameters must be filled in both times.
    for (bool preview : {true, false}) {
        SCOPED_TRACE(preview ? "preview" : "pixels without a decoder");
        TIOParamsVals p(nullptr);
        p.GIF_ImageIndex = 1;
        const TLoaded l = LoadGif(bytes, p, preview);
        EXPECT_EQ(p.GIF_WinWidth, screenW);
        EXPECT_EQ(p.GIF_WinHeight, screenH);
        EXPECT_EQ(p.GIF_XPos, boxes[1][0]);
        EXPECT_EQ(p.GIF_YPos, boxes[1][1]);
        EXPECT_EQ(p.Width, boxes[1][2]);
        EXPECT_EQ(p.Height, boxes[1][3]);
        EXPECT_EQ(p.GIF_DelayTime, delays[1]);
        EXPECT_EQ(p.GIF_Version, "GIF89a");
        EXPECT_FALSE(p.GIF_Interlaced);
        EXPECT_EQ(p.SamplesPerPixel, 1);
        EXPECT_EQ(l.Outcome.Aborted, !preview);
        EXPECT_EQ(l.Frames, preview ? 3 : 1);
        EXPECT_EQ(p.GIF_ImageCount, l.Frames);
        if (!preview) {
            EXPECT_NE(l.Outcome.Why.find("decoder"), std::string::npos) << l.Outcome.Why;
        }
    }
    EXPECT_EQ(Pximageio::EnumGifIm(name), 3);
    // ImageMagick puts its looping block after the first graphic control extension.
    EXPECT_FALSE(Pximageio::CheckAniGif(name));

    // With a decoder every frame reads as ImageMagick decodes it.
    const std::vector<TRaw> magick = MagickFrames(name, Dir);
    ASSERT_EQ(magick.size(), 3u);
    // Frames are compared at their own size, not as composed on the 7 x 5 screen: the lime frame
    // is a 3 x 2 picture on both sides. New parameters for each index keep values of the previous
    // frame from passing for those of this one.
    for (int32_t i = 0; i < 3; ++i) {
        TIOParamsVals p(nullptr);
        UseTestCoders(p);
        p.GIF_ImageIndex = i;
        const TLoaded l = LoadGif(bytes, p);
        ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
        EXPECT_EQ(l.Frames, 3);
        EXPECT_TRUE(l.Picture == magick[size_t(i)])
            << i << ": " << FirstDifference(l.Picture, magick[size_t(i)]);
    }
}

// The component's GIF members: loads return the frame count and take the file's background or
// transparent colour; a parameters read finds the format by content; a save with the coder in the
// parameters writes a file giftext reads.
TEST_F(PxGif, ComponentMembers) {
    REQUIRE_TOOLS(GifText());
    const std::string name = Dir.File("two.gif");
    // The last argument, 3, is the screen's background index, which is Green in this table. The
    // second frame's closing values are flags 1 (transparency on), delay 7 and transparent index
    // 2, which is Red. The two loads below must therefore report different backgrounds from the
    // same file.
    const std::vector<uint8_t> bytes =
        GifFile(3, 2, {Black, White, Red, Green},
                {{3, 2, {0, 1, 2, 3, 0, 1}}, {3, 2, {3, 3, 3, 0, 0, 0}, {}, true, 1, 7, 2}}, 3);
    WriteAll(name, bytes);
    TPxBitmap b;
    TPxImageIO io(nullptr);
    io.SetAttachedPxBitmap(&b);
    UseTestCoders(*io.GetParams());
    EXPECT_EQ(io.LoadFromFileGif(name), 2);
    ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();
    EXPECT_TRUE(RawOf(b) == (TRaw{3, 2, {Black, White, Red, Green, Black, White}}));
    EXPECT_EQ(io.GetBackground(), Pximageproc::TRGB2TColor(Green)) << "the screen background";
    EXPECT_EQ(io.GetParams()->FileType, ioGIF);

    // The same component is used again on purpose: the background must change from Green to Red
    // with the frame chosen. The alpha channel is expected because the frame declares a
    // transparent index, although its pixels are 3, 3, 3, 0, 0, 0 and none of them holds index 2.
    io.GetParams()->GIF_ImageIndex = 1;
    TMemoryStream s;
    Fill(s, bytes);
    EXPECT_EQ(io.LoadFromStreamGif(&s), 2);
    ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();
    EXPECT_TRUE(b.GetHasAlphaChannel());
    EXPECT_EQ(io.GetBackground(), Pximageproc::TRGB2TColor(Red)) << "the transparent colour";
    EXPECT_EQ(io.GetParams()->GIF_DelayTime, 7);

    // This component gets neither a bitmap nor a coder, since reading parameters must need
    // neither.
    TPxImageIO params(nullptr);
    params.ParamsFromFile(name);
    EXPECT_FALSE(params.GetAborting()) << params.GetErrorText();
    EXPECT_EQ(params.GetParams()->FileType, ioGIF);
    EXPECT_EQ(params.GetParams()->GIF_ImageCount, 2);
    EXPECT_EQ(params.GetParams()->Width, 3);

    BitmapOf(Pattern(10, 6, 8), b);
    // Three bits give a table of 2^3 = 8 entries, just enough for the 8 colours of the pattern, so
    // the picture can be compared exactly after the round trip. The bitmap b is still attached to
    // io, so refilling it is what gives the save its new picture.
    io.GetParams()->BitsPerSample = 3;
    io.SaveToFileGif(Dir.File("saved.gif"));
    ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();
    ExpectGifTextAccepts(Dir.File("saved.gif"));
    TPxBitmap back;
    TPxImageIO reader(nullptr);
    reader.SetAttachedPxBitmap(&back);
    UseTestCoders(*reader.GetParams());
    EXPECT_EQ(reader.LoadFromFileGif(Dir.File("saved.gif")), 1);
    EXPECT_TRUE(RawOf(back) == Pattern(10, 6, 8)) << FirstDifference(RawOf(back), Pattern(10, 6, 8));
}

// Frames written through the test encoder read back the same, and ImageMagick and giftext read them.
TEST_F(PxGif, WrittenFramesReadBack) {
    const std::string convert = MagickConvert();
    REQUIRE_TOOLS(convert, GifText());
    // Nine pixels take one more than a byte in a 1-bit row. The white pixel at x = 8 is the first
    // of the second byte, so it is lost or misplaced if a row is handled as whole groups of eight.
    TRaw nine = Plain(9, 1, Black);
    for (int32_t x : {1, 3, 4, 8})
        nine.Pixels[size_t(x)] = White;
    // Interlaced GIF rows come in four passes: from row 0 by 8, from 4 by 8, from 2 by 4 and from
    // 1 by 2. With 3 rows the second pass is empty and the stored order is 0, 2, 1. The 21-row
    // case below fills all four passes with 3, 3, 5 and 10 rows.
    TRaw nineRows = Pattern(9, 3, 2);
    struct TCase {
        const char* Name;
        TRaw Picture;
        int32_t Bits;
        bool Interlaced;
        TPxPixelFormat Read;
    };
    // Bits is the depth asked of the writer and expected back from the reader. The case of 16
    // colours in 8 bits shows that the depth follows the request and not the number of colours in
    // use. Only the black and white pictures come back as px1g.
    for (const TCase& c :
         {TCase{"9 pixels, 1 bit", nine, 1, false, px1g},
          TCase{"9 x 3, 1 bit, interlaced", nineRows, 1, true, px1g},
          TCase{"16 colours in 4 bits", Pattern(23, 11, 16), 4, false, px24RGB},
          TCase{"16 colours in 8 bits, interlaced", Pattern(13, 21, 16), 8, true, px24RGB}}) {
        SCOPED_TRACE(c.Name);
        TPxBitmap b;
        BitmapOf(c.Picture, b);
        TIOParamsVals p(nullptr);
        UseTestCoders(p);
        p.BitsPerSample = c.Bits;
        p.GIF_Interlaced = c.Interlaced;
        p.GIF_DelayTime = 42;
        const std::vector<uint8_t> bytes = SaveGif(b, p);
        // A second set of parameters is used for reading, so the delay, depth and interlacing
        // checked below can only come from the file and not from what was set for the save.
        TIOParamsVals q(nullptr);
        UseTestCoders(q);
        const TLoaded l = LoadGif(bytes, q);
        ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
        EXPECT_EQ(l.Format, c.Read);
        EXPECT_TRUE(l.Picture == c.Picture) << FirstDifference(l.Picture, c.Picture);
        EXPECT_EQ(q.BitsPerSample, c.Bits);
        EXPECT_EQ(q.GIF_Interlaced, c.Interlaced);
        EXPECT_EQ(q.GIF_DelayTime, 42);
        ASSERT_NE(l.Mask, nullptr);
        EXPECT_TRUE(l.Mask->Full) << "no transparent colour: the mask is all 255";

        const std::string name = Dir.File("written.gif");
        WriteAll(name, bytes);
        ExpectGifTextAccepts(name);
        const std::vector<TRaw> magick = MagickFrames(name, Dir);
        ASSERT_EQ(magick.size(), 1u);
        EXPECT_TRUE(magick[0] == c.Picture) << FirstDifference(magick[0], c.Picture);
    }
}

// What a frame's colour table and graphic control extension make of the bitmap and its mask.
TEST_F(PxGif, FrameTablesAndTransparency) {
    // Index 1 occurs three times and index 3 once, while index 2 does not occur. The rows are 0,
    // 1, 1 and 0, 3, 1, top row first, and the expected masks below follow that order.
    const std::vector<uint8_t> idx = {0, 1, 1, 0, 3, 1};
    struct TCase {
        const char* Name;
        std::vector<TRGB> Global;
        TTestFrame Frame;
        TPxPixelFormat Format;
        std::vector<TRGB> Pixels;
        std::vector<uint8_t> Mask;
    };
    // The order of a two-colour table matters: black then white matches a 1-bit bitmap, where bit
    // 0 is black, and gives px1g. White then black has the same colours but is expected as 24-bit
    // pixels.
    const std::vector<TRGB> bw = {Black, White}, wb = {White, Black}, rgb = {Red, Green, Blue, White};
    // The pixels of idx through the table red, green, blue, white; a mask without transparent pixels.
    const std::vector<TRGB> coloured = {Red, Green, Green, Red, White, Green};
    const std::vector<uint8_t> opaque(6, 255);
    const std::vector<uint8_t> bits = {0, 1, 1, 0, 0, 1};
    // Each case changes one thing about the frame. In the last one, the indexes 2 and 3 lie past a
    // two-entry table and must show its last entry, white. With the transparency bit clear, the
    // transparent index 1 that is still stored must have no effect on the mask.
    for (const TCase& c : {
             TCase{"black and white",
                   bw,
                   {3, 2, bits},
                   px1g,
                   {Black, White, White, Black, Black, White},
                   opaque},
             TCase{"white and black",
                   wb,
                   {3, 2, bits},
                   px24RGB,
                   {White, Black, Black, White, White, Black},
                   opaque},
             TCase{"transparent index 1",
                   rgb,
                   {3, 2, idx, {}, true, 1, 0, 1},
                   px24RGB,
                   coloured,
                   {255, 0, 0, 255, 255, 0}},
             TCase{"transparency bit clear", rgb, {3, 2, idx, {}, true, 0, 0, 1}, px24RGB, coloured, opaque},
             TCase{"no graphic control", rgb, {3, 2, idx, {}, false}, px24RGB, coloured, opaque},
             TCase{"local table over the global one", bw, {3, 2, idx, rgb}, px24RGB, coloured, opaque},
             TCase{"indexes past the table",
                   bw,
                   {3, 2, {0, 1, 2, 3, 1, 0}},
                   px1g,
                   {Black, White, White, White, White, Black},
                   opaque},
         }) {
        SCOPED_TRACE(c.Name);
        TIOParamsVals p(nullptr);
        UseTestCoders(p);
        const TLoaded l = LoadGif(GifFile(3, 2, c.Global, {c.Frame}, 1), p);
        ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
        EXPECT_EQ(l.Format, c.Format);
        EXPECT_TRUE(l.Picture == (TRaw{3, 2, c.Pixels}));
        ASSERT_NE(l.Mask, nullptr);
        // The six expected mask values are split into two rows of three, because the mask is read
        // by scan line and its rows need not follow each other without a gap.
        EXPECT_EQ(std::vector<uint8_t>(l.Mask->GetScanLine(0), l.Mask->GetScanLine(0) + 3),
                  std::vector<uint8_t>(c.Mask.begin(), c.Mask.begin() + 3));
        EXPECT_EQ(std::vector<uint8_t>(l.Mask->GetScanLine(1), l.Mask->GetScanLine(1) + 3),
                  std::vector<uint8_t>(c.Mask.begin() + 3, c.Mask.end()));
        // The file's background index is 1, and it is looked up in the global table even when the
        // frame brings its own: in the local table case the answer is White from the global table,
        // not Green from the local one.
        EXPECT_EQ(p.GIF_Background, c.Global[1]);
        EXPECT_EQ(p.GIF_FlagTranspColor, (c.Frame.Flags & 1) != 0);
    }
    // Background and transparent indexes past a two-entry table take its last entry; the mask still
    // clears the pixels holding the transparent index itself.
    {
        TIOParamsVals p(nullptr);
        UseTestCoders(p);
        // The background index is 200 and the transparent index 3, with only two table entries, so
        // both colours come out White. The second row holds 0, 3, 1, and its last two pixels are
        // both shown white, yet only the one whose index is 3 is cleared. The mask must therefore
        // be made from indexes and not from colours.
        const TLoaded l = LoadGif(GifFile(3, 2, bw, {{3, 2, idx, {}, true, 1, 0, 3}}, 200), p);
        ASSERT_FALSE(l.Outcome.Aborted) << l.Outcome.Why;
        EXPECT_EQ(p.GIF_Background, White);
        EXPECT_EQ(p.GIF_TranspColor, White);
        ASSERT_NE(l.Mask, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(l.Mask->GetScanLine(1), l.Mask->GetScanLine(1) + 3),
                  (std::vector<uint8_t>{255, 0, 255}));
    }
    // Without any colour table a frame has no colours: its parameters read, its pixels do not.
    for (bool preview : {true, false}) {
        TIOParamsVals p(nullptr);
        UseTestCoders(p);
        const TLoaded l = LoadGif(GifFile(3, 2, {}, {{3, 2, idx}}), p, preview);
        EXPECT_EQ(l.Outcome.Aborted, !preview) << l.Outcome.Why;
        EXPECT_EQ(p.Width, 3);
        EXPECT_EQ(p.ColorMapCount(), 0);
    }
}

// Comment lines: longer ones go in several sub-blocks, empty ones are left out, and so is a comment
// extension without lines (giflib cannot read one).
TEST_F(PxGif, Comments) {
    REQUIRE_TOOLS(GifText());
    TPxBitmap b;
    BitmapOf(Pattern(5, 4, 4), b);
    const std::string longLine(300, 'x');
    struct TCase {
        std::vector<std::string> Lines;
        std::vector<uint8_t> Tail;
        std::vector<std::string> ReadBack;
    };
    // The expected end of the file, byte by byte: the comment introducer 0x21 0xFE, a sub-block of
    // 2 for "hi", then the 300 characters as sub-blocks of 255 and 45, since a length has one
    // byte. The 0 closes the extension and 0x3B ends the file. An empty line has no place here, as
    // its length of 0 would close the extension early.
    std::vector<uint8_t> longTail = {0x21, 0xFE, 2, 'h', 'i', 255};
    longTail.insert(longTail.end(), 255, 'x');
    longTail.push_back(45);
    longTail.insert(longTail.end(), 45, 'x');
    longTail.insert(longTail.end(), {0, 0x3B});
    // For the cases without text, the tail is the 0 that closes the frame's image data followed
    // directly by the trailer. ReadBack shows that line breaks are not restored: each sub-block
    // comes back as a line, so the long line returns as two.
    for (const TCase& c :
         {TCase{{}, {0, 0x3B}, {}}, TCase{{"", ""}, {0, 0x3B}, {}},
          TCase{{"hi", "", longLine}, longTail, {"hi", longLine.substr(0, 255), longLine.substr(0, 45)}}}) {
        TIOParamsVals p(nullptr);
        UseTestCoders(p);
        for (const std::string& line : c.Lines)
            p.GIF_Comments->Add(line);
        const std::vector<uint8_t> bytes = SaveGif(b, p);
        ASSERT_GE(bytes.size(), c.Tail.size());
        EXPECT_EQ(std::vector<uint8_t>(bytes.end() - ptrdiff_t(c.Tail.size()), bytes.end()), c.Tail);
        const uint8_t intro[] = {0x21, 0xFE};
        EXPECT_EQ(std::search(bytes.begin(), bytes.end(), intro, intro + 2) != bytes.end(),
                  !c.ReadBack.empty());
        const std::string name = Dir.File("comments.gif");
        WriteAll(name, bytes);
        ExpectGifTextAccepts(name);
        // No coder is set, as a preview is enough. The comments stand behind the frame, so the
        // preview has to go on past the image data to find them.
        TIOParamsVals q(nullptr);
        EXPECT_FALSE(LoadGif(bytes, q, true).Outcome.Aborted);
        std::vector<std::string> back;
        for (int32_t i = 0; i < q.GIF_Comments->GetCount(); ++i)
            back.push_back(q.GIF_Comments->Get(i));
        EXPECT_EQ(back, c.ReadBack);
    }
}

// Without an encoder nothing is written: not to a stream, not over a file, not into an animation.
TEST_F(PxGif, NoEncoderWritesNothing) {
    TPxBitmap b;
    BitmapOf(Pattern(6, 3, 4), b);
    // UseTestCoders is left out here, and that is the condition under test: these parameters have
    // no encoder.
    TIOParamsVals p(nullptr);
    TOutcome o;
    EXPECT_TRUE(SaveGif(b, p, &o).empty());
    EXPECT_TRUE(o.Aborted);
    EXPECT_NE(o.Why.find("encoder"), std::string::npos) << o.Why;

    const std::string name = Dir.File("old.gif"), link = Dir.File("link.gif");
    const std::vector<uint8_t> old = GifFile(3, 2, {Black, White}, {{3, 2, {0, 1, 1, 0, 0, 1}}});
    WriteAll(name, old);
    // A hard link is a second name for the same file. Writing into the file in place would change
    // what both names show, and renaming a new file over one name would leave the link with the
    // old bytes. Comparing both with the old bytes at the end rules out the first and shows that
    // the name was not replaced by other contents.
    std::filesystem::create_hard_link(name, link);
    TPxImageIO io(nullptr);
    io.SetAttachedPxBitmap(&b);
    io.SaveToFileGif(name);
    EXPECT_TRUE(io.GetAborting());
    TMemoryStream s;
    io.SaveToStreamGif(&s);
    EXPECT_TRUE(io.GetAborting());
    EXPECT_EQ(s.GetSize(), 0);
    EXPECT_EQ(io.InsertToFileGif(name), 0);
    EXPECT_TRUE(io.GetAborting());
    // Each call gets its own progress record, so an abort left by the write cannot be taken for
    // one raised by the insert.
    TProgressRun write, insert;
    Pxgif::WriteGif(name, &b, p, write.Rec);
    EXPECT_TRUE(write.Abort.load());
    EXPECT_EQ(Pxgif::_InsertGifIm(name, &b, p, insert.Rec), 0);
    EXPECT_TRUE(insert.Abort.load());
    EXPECT_EQ(ReadAll(name), old);
    EXPECT_EQ(ReadAll(link), old);
    EXPECT_EQ(Dir.Names(), (std::vector<std::string>{"link.gif", "old.gif"})) << "no temporary file is left";
}

// Frames added to, and taken out of, ImageMagick's animation: each file giftext and ImageMagick read
// is a new file renamed over the old one.
TEST_F(PxGif, InsertDeleteAndLoopFiles) {
    const std::string convert = MagickConvert();
    REQUIRE_TOOLS(convert, GifText());
    const std::string name = Dir.File("anim.gif"), link = Dir.File("link.gif");
    TRun r = RunCommand(convert + " -delay 10 -size 7x5 xc:red xc:lime xc:blue " + name);
    ASSERT_EQ(r.Code, 0) << r.Out;
    const std::vector<TRaw> original = MagickFrames(name, Dir);
    ASSERT_EQ(original.size(), 3u);
    std::filesystem::create_hard_link(name, link);

    TPxBitmap frame;
    BitmapOf(Pattern(9, 4, 2), frame);
    const TRaw added = RawOf(frame);
    TPxImageIO io(nullptr);
    io.SetAttachedPxBitmap(&frame);
    UseTestCoders(*io.GetParams());
    io.GetParams()->BitsPerSample = 1;
    // The screen is declared as 7 wide, but the added frame is 9 wide and starts at 2, so it
    // reaches to 2 + 9 = 11. The width of 11 expected after the steps shows that the insert
    // enlarges the screen instead of clipping the frame.
    io.GetParams()->GIF_XPos = 2;
    io.GetParams()->GIF_WinWidth = 7;
    io.GetParams()->GIF_WinHeight = 5;
    struct TStep {
        int32_t Index;
        int32_t Result;
        std::vector<int32_t> Frames; // -1: the added frame, else the original frame
    };
    // The steps work on one file and depend on their order. Index 3 equals the count and appends,
    // index 1 goes before the old frame 1, and index 9 lies past the end of five frames, so
    // nothing is added and the count of 5 is returned without an abort.
    for (const TStep& s :
         {TStep{3, 4, {0, 1, 2, -1}}, TStep{1, 5, {0, -1, 1, 2, -1}}, TStep{9, 5, {0, -1, 1, 2, -1}}}) {
        SCOPED_TRACE(s.Index);
        const std::vector<uint8_t> before = ReadAll(name);
        io.GetParams()->GIF_ImageIndex = s.Index;
        EXPECT_EQ(io.InsertToFileGif(name), s.Result);
        ASSERT_FALSE(io.GetAborting()) << io.GetErrorText();
        EXPECT_EQ(ReadAll(link), before) << "the old file is left as it was";
        // After a rename the link still names the previous file. It is made again here so that the
        // next step, and the deletion after the loop, compare it with the file they really start
        // from.
        std::filesystem::remove(link);
        std::filesystem::create_hard_link(name, link);
        ExpectGifTextAccepts(name);
        // The animation straight from ImageMagick does not pass this check, as the first test
        // shows. It passes after an insert because the edit puts a looping block where the check
        // looks for it.
        EXPECT_TRUE(Pximageio::CheckAniGif(name));
        EXPECT_EQ(Pximageio::EnumGifIm(name), s.Result);
        const std::vector<TRaw> magick = MagickFrames(name, Dir);
        ASSERT_EQ(magick.size(), s.Frames.size());
        for (size_t i = 0; i < magick.size(); ++i) {
            const TRaw& want = s.Frames[i] < 0 ? added : original[size_t(s.Frames[i])];
            EXPECT_TRUE(magick[i] == want) << i << ": " << FirstDifference(magick[i], want);
        }
    }
    TIOParamsVals p(nullptr);
    EXPECT_FALSE(LoadGif(ReadAll(name), p, true).Outcome.Aborted);
    EXPECT_EQ(p.GIF_WinWidth, 11) << "the screen holds the added frame at its position";

    const std::vector<uint8_t> five = ReadAll(name);
    // The frames are 0, added, 1, 2, added before this call. Taking out index 1 leaves 0, 1, 2,
    // added, so position 1 must show the original lime frame and position 3 the added one.
    EXPECT_EQ(Pximageio::DeleteGifIm(name, 1), 4);
    EXPECT_EQ(ReadAll(link), five);
    ExpectGifTextAccepts(name);
    const std::vector<TRaw> magick = MagickFrames(name, Dir);
    ASSERT_EQ(magick.size(), 4u);
    EXPECT_TRUE(magick[1] == original[1]);
    EXPECT_TRUE(magick[3] == added);
    EXPECT_EQ(Pximageio::EnumGifIm(name), 4);

    // The looping block again, with another count and screen: still one block, and every frame.
    std::filesystem::remove(link);
    std::filesystem::create_hard_link(name, link);
    const std::vector<uint8_t> four = ReadAll(name);
    Pxgif::_GifMakeAnimate(name, 5, 12, 6);
    EXPECT_EQ(ReadAll(link), four);
    ExpectGifTextAccepts(name);
    EXPECT_TRUE(Pxgif::_CheckGifAnimate(name));
    // Index -1 names no frame, so this call takes nothing out and serves to count the frames that
    // can still be walked after the looping block was written.
    EXPECT_EQ(Pxgif::_DeleteGifIm(name, -1, false), 4);
    const std::vector<uint8_t> looped = ReadAll(name);
    // The block after the colour table is replaced; ImageMagick's own, further on, stays.
    auto blocks = [](const std::vector<uint8_t>& F) {
        const std::string text(F.begin(), F.end());
        std::vector<size_t> at;
        for (size_t i = text.find("NETSCAPE2.0"); i != std::string::npos; i = text.find("NETSCAPE2.0", i + 1))
            at.push_back(i);
        return at;
    };
    // The header and screen descriptor take 13 bytes. The low three bits n of byte 10 give a
    // colour table of 2 << n entries of 3 bytes, and the looping block has 3 bytes before its
    // name. For n = 1 that is 13 + 12 + 3 = 28.
    const size_t ours = 13 + 3 * (size_t(2) << (looped[10] & 7)) + 3;
    EXPECT_EQ(blocks(looped).size(), blocks(four).size());
    ASSERT_EQ(blocks(looped).front(), ours);
    // The name has 11 characters, followed by the sub-block length and its id byte, so the loop
    // count starts 13 bytes after the name does.
    EXPECT_EQ(Get16At(looped, ours + 13), 5);
    EXPECT_EQ(Get16At(looped, 6), 12);
    EXPECT_EQ(MagickFrames(name, Dir).size(), 4u);
    EXPECT_EQ(Dir.Names(), (std::vector<std::string>{"anim.gif", "link.gif"})) << "no temporary file is left";
}

// The stream edits on files built here: where a frame goes, the looping block replaced rather than
// repeated, and an index past the end.
TEST_F(PxGif, StreamEdits) {
    const std::vector<TRGB> bw = {Black, White};
    TPxBitmap frame;
    BitmapOf(Plain(2, 2, White), frame);
    TIOParamsVals p(nullptr);
    UseTestCoders(p);
    p.BitsPerSample = 1;
    // Collects pictures by asking for index 0, 1, 2 and so on. An index past the end does not have
    // to abort, so the count is tested as well, or the loop would not end. A frame that fails to
    // read cuts the list short, which the size comparison in the callers notices.
    auto frames = [](const std::vector<uint8_t>& Bytes) {
        std::vector<TRaw> r;
        for (int32_t i = 0;; ++i) {
            TIOParamsVals q(nullptr);
            UseTestCoders(q);
            q.GIF_ImageIndex = i;
            TLoaded l = LoadGif(Bytes, q);
            if (l.Outcome.Aborted || l.Frames <= i) return r;
            r.push_back(l.Picture);
        }
    };
    // Frames without graphic control extensions: index 0 goes first.
    const std::vector<uint8_t> plain =
        GifFile(3, 1, bw, {{3, 1, {0, 0, 0}, {}, false}, {3, 1, {1, 1, 1}, {}, false}});
    // In the orders, -1 is the added frame, 0 the black one and 1 the white one. Index 2 equals
    // the count and appends, while 3 and -1 add nothing and return 2 without an abort. The added
    // frame is 2 x 2, so it cannot be confused with the white 3 x 1 frame.
    for (auto [index, order] : {std::pair{0, std::vector<int32_t>{-1, 0, 1}},
                                {1, {0, -1, 1}},
                                {2, {0, 1, -1}},
                                {3, {0, 1}},
                                {-1, {0, 1}}}) {
        SCOPED_TRACE(index);
        TMemoryStream s;
        Fill(s, plain);
        TProgressRun pr;
        p.GIF_ImageIndex = index;
        EXPECT_EQ(Pxgif::_InsertGifImStream(&s, &frame, p, pr.Rec), int32_t(order.size()));
        EXPECT_FALSE(pr.Abort.load()) << pr.Rec.ErrorText;
        const std::vector<TRaw> got = frames(StreamBytes(s));
        ASSERT_EQ(got.size(), order.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(got[i] ==
                        (order[i] < 0 ? Plain(2, 2, White) : Plain(3, 1, order[i] == 0 ? Black : White)));
    }
    // The looping block replaces one already there and carries the count and the screen size.
    TMemoryStream s;
    Fill(s, plain);
    EXPECT_FALSE(Pxgif::_CheckGifAnimateStream(&s));
    // Two rounds are needed: the first puts a block in, and the second has to find and replace it.
    // The position is set back before each, as the edit is given the stream from its start.
    for (uint16_t loops : {0, 3}) {
        s.SetPosition(0);
        Pxgif::_GifMakeAnimateStream(&s, loops, 20, 30);
    }
    s.SetPosition(0);
    EXPECT_TRUE(Pxgif::_CheckGifAnimateStream(&s));
    const std::vector<uint8_t> looped = StreamBytes(s);
    const std::string text(looped.begin(), looped.end());
    EXPECT_EQ(text.find("NETSCAPE2.0"), text.rfind("NETSCAPE2.0"));
    // Past the 11 characters of the name come the sub-block length 3, the id 1, the count 3 with
    // its low byte first, and the closing 0. These are the five bytes compared below, and they
    // must hold the second round's count.
    const size_t at = text.find("NETSCAPE2.0") + 11;
    EXPECT_EQ(std::vector<uint8_t>(looped.begin() + ptrdiff_t(at), looped.begin() + ptrdiff_t(at + 5)),
              (std::vector<uint8_t>{3, 1, 3, 0, 0}));
    EXPECT_EQ(Get16At(looped, 6), 20);
    EXPECT_EQ(Get16At(looped, 8), 30);
    EXPECT_EQ(frames(looped).size(), 2u);
}

// Damaged and foreign files: reads fail with a reason or stop at the damage, and no edit changes a
// file it cannot walk to its end.
TEST_F(PxGif, DamagedFiles) {
    const std::vector<uint8_t> good =
        GifFile(3, 2, {Black, White}, {{3, 2, {0, 1, 1, 0, 0, 1}}, {3, 2, {1, 1, 1, 0, 0, 0}}});
    auto cut = [&](size_t N) { return std::vector<uint8_t>(good.begin(), good.begin() + ptrdiff_t(N)); };
    // The six-byte colour table ends at 13 + 6 = 19, so the extra bytes land just before the first
    // block. None of them is a block introducer (0x21, 0x2C) or the trailer 0x3B, and a reader has
    // to step over them to find both frames.
    std::vector<uint8_t> noise = good;
    noise.insert(noise.begin() + 19, {0x00, 0x55, 0xAA});
    const size_t secondFrame = good.size() - 20;
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
        bool PreviewFails;
        int32_t Frames;
    };
    const std::vector<uint8_t> notGif = {'G', 'I', 'X', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B};
    // The cuts follow the layout: 13 bytes of header and screen descriptor, 6 of colour table up
    // to 19, 8 of graphic control extension and 10 of image descriptor up to 37. A cut at 40 is
    // therefore inside the image data, where the parameters of the first frame are already known
    // and the preview succeeds.
    for (const TCase& c : {TCase{"not a GIF", notGif, true, 0}, TCase{"header only", cut(13), true, 0},
                           TCase{"cut in the colour table", cut(16), true, 0},
                           TCase{"nothing after the colour table", cut(19), true, 0},
                           TCase{"cut in the first frame's data", cut(40), false, 1},
                           TCase{"cut in the second frame", cut(secondFrame), false, 1},
                           TCase{"bytes between blocks", noise, false, 2}}) {
        SCOPED_TRACE(c.Name);
        TIOParamsVals p(nullptr);
        const TLoaded l = LoadGif(c.Bytes, p, true);
        EXPECT_EQ(l.Outcome.Aborted, c.PreviewFails);
        if (c.PreviewFails) {
            EXPECT_FALSE(l.Outcome.Why.empty());
        }
        TMemoryStream s;
        Fill(s, c.Bytes);
        // Deleting frame 0 returns what is left: 2 - 1 = 1 for the file with stray bytes and 0 for
        // the others. Those others must also keep their bytes, which is checked next.
        EXPECT_EQ(Pxgif::_DeleteGifImStream(&s, 0, true), std::max(c.Frames - 1, 0));
        // The std::string makes this a comparison of text; two plain literals would be compared by
        // address. The file with stray bytes is left out because it can be walked to its end, so
        // an edit may change it.
        if (c.Name != std::string("bytes between blocks")) {
            EXPECT_EQ(StreamBytes(s), c.Bytes);
        }
        TMemoryStream t;
        Fill(t, c.Bytes);
        TPxBitmap b;
        BitmapOf(Plain(2, 2, White), b);
        TIOParamsVals q(nullptr);
        // The coders are set so that an abort comes from the damaged file and not from a missing
        // encoder.
        UseTestCoders(q);
        TProgressRun pr;
        const int32_t inserted = Pxgif::_InsertGifImStream(&t, &b, q, pr.Rec);
        if (c.Name != std::string("bytes between blocks")) {
            EXPECT_TRUE(pr.Abort.load());
            EXPECT_EQ(inserted, 0);
            EXPECT_EQ(StreamBytes(t), c.Bytes);
        }
    }
    TMemoryStream s;
    Fill(s, notGif);
    Pxgif::_GifMakeAnimateStream(&s, 0, 5, 5);
    EXPECT_EQ(StreamBytes(s), notGif);

    // A frame far larger than its image data could hold is refused before anything of its size is
    // allocated, though a decoder is at hand.
    std::vector<uint8_t> huge = good;
    // The first frame's image descriptor should start at 19 + 8 = 27. This makes sure of it, since
    // the patches below would otherwise hit other bytes and the test would no longer concern the
    // frame's size.
    ASSERT_EQ(huge[27], 0x2C);
    // Width and height stand 5 and 7 bytes into the descriptor, low byte first, so 0xA0 0x0F is
    // 0x0FA0 = 4000. The frame then claims 16,000,000 pixels for image data made for six. The
    // width of 4000 checked at the end shows that the descriptor had been read before the refusal.
    for (size_t at : {size_t(32), size_t(34)}) {
        huge[at] = 0xA0;
        huge[at + 1] = 0x0F;
    }
    TIOParamsVals p(nullptr);
    UseTestCoders(p);
    const TLoaded l = LoadGif(huge, p);
    EXPECT_TRUE(l.Outcome.Aborted);
    EXPECT_NE(l.Outcome.Why.find("shorter"), std::string::npos) << l.Outcome.Why;
    EXPECT_EQ(p.Width, 4000);
}

} // namespace
} // namespace pxgif_test
