// Lossless JPEG transforms against jpegtran, the cut, the markers a transform copies, the requests it
// refuses, and the services of the I/O unit that write files through a temporary file: transforms
// and TIFF page copies onto their own source, and the IPTC injection.
#include "pxjpeg_fixtures.h"

#include "imaging/io/pxjpegtx.h"

#include <sys/stat.h>

namespace pxjpegtx_test {

namespace {

class PxJpegTx : public ::testing::Test {
protected:
    TScratchFolder Dir;
    const std::string Cjpeg = Tool("/usr/bin/cjpeg");
    const std::string Djpeg = Tool("/usr/bin/djpeg");
    const std::string Jpegtran = Tool("/usr/bin/jpegtran");
    const std::string Exiftool = Tool("/usr/bin/exiftool");
    const std::string Rdjpgcom = Tool("/usr/bin/rdjpgcom");

    // A picture of W x H written by cjpeg with Options (sampling, grey, progressive) to Name.
    std::string Source(const std::string& Name, int32_t W, int32_t H, const std::string& Options) {
        TPxBitmap scene;
        FillScene(scene, W, H);
        const std::string ppm = Dir.File(Name + ".ppm"), jpg = Dir.File(Name);
        WriteAll(ppm, Ppm(scene));
        const TRun r = RunCommand(Cjpeg + " " + Options + " -outfile " + jpg + " " + ppm);
        EXPECT_EQ(r.Code, 0) << r.Out;
        std::filesystem::remove(ppm);
        return jpg;
    }

    // djpeg's decoding of a file (Options such as "-nosmooth").
    TRaw Decode(const std::string& File, const std::string& Options = "") {
        const std::string pnm = File + ".pnm";
        const TRun r = RunCommand(Djpeg + " " + Options + " -pnm -outfile " + pnm + " " + File);
        EXPECT_EQ(r.Code, 0) << r.Out;
        TRaw raw = FromPnm(ReadAll(pnm));
        std::filesystem::remove(pnm);
        return raw;
    }
};

TRaw Crop(const TRaw& R, int32_t X, int32_t Y, int32_t W, int32_t H) {
    TRaw c{W, H, {}};
    for (int32_t y = Y; y < Y + H; ++y)
        for (int32_t x = X; x < X + W; ++x)
            c.Pixels.push_back(R.At(x, y));
    return c;
}

// Runs the stream form on bytes: the result and what was written.
std::pair<bool, std::vector<uint8_t>> Transform(const std::vector<uint8_t>& Source, TPxJpegTransform T,
                                                bool Grey = false, TPxJpegCopyMarkers Markers = jcCopyNone,
                                                TRect Cut = {}) {
    TMemoryStream in, out;
    if (!Source.empty()) in.WriteBuffer(Source.data(), int64_t(Source.size()));
    in.SetPosition(0);
    const bool ok = Pximageio::JpegLosslessTransformStream(&in, &out, T, Grey, Markers, Cut);
    return {ok, StreamBytes(out)};
}

uint64_t Inode(const std::string& Name) {
    struct stat st {};
    return ::stat(Name.c_str(), &st) == 0 ? uint64_t(st.st_ino) : 0;
}

// ---------------------------------------------------------------------------------------------------
// Flips and rotations

// Every flip and rotation, on pictures whose sides are no multiple of their iMCU, decodes as jpegtran's
// trimmed result does: the same blocks, the same partial edges dropped. Pictures smaller than one iMCU
// across keep their partial blocks, moved as far as they can be.
TEST_F(PxJpegTx, FlipsAndRotationsDecodeAsJpegtranTrimmedOnes) {
    SKIP_WITHOUT(Jpegtran, "libjpeg-turbo-progs");
    struct TPicture {
        const char* Name;
        const char* Options;
        int32_t W, H;
    };
    struct TKind {
        TPxJpegTransform Transform;
        const char* Options;
    };
    const TKind kinds[] = {{jtRotate90, "-rotate 90"},     {jtRotate180, "-rotate 180"},
                           {jtRotate270, "-rotate 270"},   {jtHorizFlip, "-flip horizontal"},
                           {jtVertFlip, "-flip vertical"}, {jtTranspose, "-transpose"},
                           {jtTransverse, "-transverse"}};
    for (const TPicture& s :
         {TPicture{"420", "-sample 2x2", 61, 45}, TPicture{"444", "-sample 1x1", 61, 45},
          TPicture{"422", "-sample 2x1", 61, 45}, TPicture{"grey", "-grayscale", 61, 45},
          TPicture{"420p", "-sample 2x2 -progressive", 61, 45},
          TPicture{"chroma2x2", "-sample 1x1,2x2,2x2", 61, 45}, TPicture{"420small", "-sample 2x2", 13, 9},
          TPicture{"420low", "-sample 2x2", 40, 6}}) {
        const std::string src = Source(std::string(s.Name) + ".jpg", s.W, s.H, s.Options);
        for (const TKind& k : kinds) {
            SCOPED_TRACE(std::string(s.Name) + " " + k.Options);
            const std::string ours = Dir.File("ours.jpg"), theirs = Dir.File("theirs.jpg");
            ASSERT_TRUE(Pximageio::JpegLosslessTransform(src, ours, k.Transform, false, jcCopyNone, TRect{}));
            const TRun r = RunCommand(Jpegtran + " -trim " + k.Options + " -outfile " + theirs + " " + src);
            ASSERT_EQ(r.Code, 0) << r.Out;
            const TRaw a = Decode(ours), b = Decode(theirs);
            EXPECT_TRUE(a == b) << FirstDifference(a, b);
        }
    }
}

// Made grey, a colour picture keeps its luminance blocks, as jpegtran -grayscale keeps them.
TEST_F(PxJpegTx, GreyResultsDecodeAsJpegtranGreyscaleOnes) {
    SKIP_WITHOUT(Jpegtran, "libjpeg-turbo-progs");
    for (const char* sampling : {"-sample 1x1", "-sample 2x2"}) {
        const std::string src = Source("colour.jpg", 64, 48, sampling);
        for (const auto& [t, options] : {std::pair{jtNone, ""}, std::pair{jtRotate90, "-rotate 90"}}) {
            SCOPED_TRACE(std::string(sampling) + " " + options);
            const std::string ours = Dir.File("ours.jpg"), theirs = Dir.File("theirs.jpg");
            ASSERT_TRUE(Pximageio::JpegLosslessTransform(src, ours, t, true, jcCopyNone, TRect{}));
            const TRun r =
                RunCommand(Jpegtran + " -grayscale -trim " + options + " -outfile " + theirs + " " + src);
            ASSERT_EQ(r.Code, 0) << r.Out;
            const std::vector<uint8_t> file = ReadAll(ours);
            const std::vector<TSegment> segments = Segments(file);
            const auto sof = std::find_if(segments.begin(), segments.end(),
                                          [](const TSegment& g) { return g.Code == 0xC0; });
            ASSERT_NE(sof, segments.end());
            EXPECT_EQ(sof->Data.at(5), 1) << "one component";
            const TRaw a = Decode(ours), b = Decode(theirs);
            EXPECT_TRUE(a == b) << FirstDifference(a, b);
        }
    }
    // Luminance blocks that each cover more than their 8 x 8 pixels cannot make a grey picture.
    const std::string odd = Source("odd.jpg", 40, 24, "-sample 1x1,2x2,2x2");
    EXPECT_FALSE(
        Pximageio::JpegLosslessTransform(odd, Dir.File("grey.jpg"), jtNone, true, jcCopyNone, TRect{}));
}

// A 4:2:0 picture of 100 x 60 turned by 90 degrees is 48 x 100: the source's rows 48..59, a partial
// iMCU that would land at the left edge, are trimmed; what is left is the source's picture turned, with
// only the rounding of the inverse DCT telling the two apart.
TEST_F(PxJpegTx, Rotate90Of420PictureTrimsThePartialIMCU) {
    SKIP_WITHOUT(Cjpeg, "libjpeg-turbo-progs");
    const std::string src = Source("wide.jpg", 100, 60, "-sample 2x2");
    const std::string out = Dir.File("turned.jpg");
    ASSERT_TRUE(Pximageio::JpegLosslessTransform(src, out, jtRotate90, false, jcCopyNone, TRect{}));
    const TRaw turned = Decode(out, "-nosmooth"), original = Decode(src, "-nosmooth");
    ASSERT_EQ(turned.Width, 48);
    ASSERT_EQ(turned.Height, 100);
    int worst = 0;
    for (int32_t y = 0; y < 100; ++y)
        for (int32_t x = 0; x < 48; ++x) {
            const TRGB a = turned.At(x, y), b = original.At(y, 47 - x);
            worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
        }
    EXPECT_LE(worst, 3);
}

// Flipping twice gives back the source's coefficients, and no transform copies them as they are.
TEST_F(PxJpegTx, FlipTwiceAndNoTransformKeepThePicture) {
    TPxBitmap scene;
    FillScene(scene, 64, 48);
    TIOParamsVals p(nullptr);
    const std::vector<uint8_t> src = EncodeJpeg(scene, p);
    TIOParamsVals pa(nullptr), pb(nullptr), pc(nullptr);
    TPxBitmap a, b, c;
    ASSERT_FALSE(DecodeJpeg(src, a, pa).Aborted);
    const auto [once, flipped] = Transform(src, jtHorizFlip);
    ASSERT_TRUE(once);
    const auto [twice, back] = Transform(flipped, jtHorizFlip);
    ASSERT_TRUE(twice);
    ASSERT_FALSE(DecodeJpeg(back, b, pb).Aborted);
    EXPECT_TRUE(SamePixels(a, b));
    const auto [none, copy] = Transform(src, jtNone);
    ASSERT_TRUE(none);
    ASSERT_FALSE(DecodeJpeg(copy, c, pc).Aborted);
    EXPECT_TRUE(SamePixels(a, c));
}

// ---------------------------------------------------------------------------------------------------
// The cut

// The cut keeps the requested rectangle rounded out to whole iMCUs, from the iMCU that holds its top
// left corner; a rectangle reaching past the picture is cut to it, and the source's partial iMCUs are
// left out. Decoded without smoothing (which looks across block edges) the cut is the source's rectangle.
TEST_F(PxJpegTx, CutKeepsTheRectangleRoundedOutToWholeIMCUs) {
    SKIP_WITHOUT(Cjpeg, "libjpeg-turbo-progs");
    struct TCase {
        int32_t SourceSide;
        TRect Cut;
        int32_t X, Y, W, H;
    };
    for (const TCase& c :
         {TCase{64, {2, 2, 12, 12}, 0, 0, 16, 16}, TCase{64, {10, 10, 20, 20}, 0, 0, 32, 32},
          TCase{64, {0, 0, 15, 15}, 0, 0, 16, 16}, TCase{64, {20, 40, 40, 45}, 16, 32, 32, 16},
          TCase{64, {50, 50, 90, 90}, 48, 48, 16, 16}, TCase{64, {-5, -5, 3, 3}, 0, 0, 16, 16},
          TCase{64, {0, 0, 63, 63}, 0, 0, 64, 64}, TCase{70, {0, 0, 69, 69}, 0, 0, 64, 64},
          TCase{70, {-100, 3, 1000, 3}, 0, 0, 64, 16}}) {
        SCOPED_TRACE(std::to_string(c.SourceSide) + ": " + std::to_string(c.Cut.Left) + "," +
                     std::to_string(c.Cut.Top) + " - " + std::to_string(c.Cut.Right) + "," +
                     std::to_string(c.Cut.Bottom));
        const std::string src = Source("square.jpg", c.SourceSide, c.SourceSide, "-sample 2x2");
        const std::string out = Dir.File("cut.jpg");
        ASSERT_TRUE(Pximageio::JpegLosslessTransform(src, out, jtCut, false, jcCopyNone, c.Cut));
        const TRaw cut = Decode(out, "-nosmooth"), whole = Decode(src, "-nosmooth");
        const TRaw expected = Crop(whole, c.X, c.Y, c.W, c.H);
        EXPECT_TRUE(cut == expected) << FirstDifference(cut, expected);
    }
}

// On a picture that is no whole number of iMCUs (61 x 45), a cut reaching past its edges stops at the
// last whole iMCU; one that starts inside the partial iMCU of an edge keeps that partial iMCU alone.
// Each result decodes as jpegtran's crop of the same whole iMCUs does.
TEST_F(PxJpegTx, CutStopsAtTheLastWholeIMCUOfAPartialEdge) {
    SKIP_WITHOUT(Jpegtran, "libjpeg-turbo-progs");
    struct TCase {
        const char* Sampling;
        TRect Cut;
        const char* Crop; // jpegtran's crop of the expected result
        int32_t W, H;
    };
    for (const TCase& c : {TCase{"-sample 2x2", {16, 16, 100, 100}, "32x16+16+16", 32, 16},
                           TCase{"-sample 2x2", {20, 3, 60, 44}, "32x32+16+0", 32, 32},
                           TCase{"-sample 2x2", {0, 0, 60, 44}, "48x32+0+0", 48, 32},
                           TCase{"-sample 2x2", {50, 35, 200, 200}, "13x13+48+32", 13, 13},
                           TCase{"-sample 2x2", {50, 0, 60, 20}, "13x32+48+0", 13, 32},
                           TCase{"-sample 1x1", {9, 9, 70, 70}, "48x32+8+8", 48, 32},
                           TCase{"-sample 2x1", {40, 20, 90, 90}, "16x24+32+16", 16, 24},
                           TCase{"-grayscale", {58, 41, 90, 90}, "5x5+56+40", 5, 5}}) {
        SCOPED_TRACE(std::string(c.Sampling) + " " + std::to_string(c.Cut.Left) + "," +
                     std::to_string(c.Cut.Top) + " - " + std::to_string(c.Cut.Right) + "," +
                     std::to_string(c.Cut.Bottom));
        const std::string src = Source("edge.jpg", 61, 45, c.Sampling);
        const std::string ours = Dir.File("ours.jpg"), theirs = Dir.File("theirs.jpg");
        ASSERT_TRUE(Pximageio::JpegLosslessTransform(src, ours, jtCut, false, jcCopyNone, c.Cut));
        const TRun r = RunCommand(Jpegtran + " -crop " + c.Crop + " -outfile " + theirs + " " + src);
        ASSERT_EQ(r.Code, 0) << r.Out;
        const TRaw a = Decode(ours), b = Decode(theirs);
        EXPECT_EQ(a.Width, c.W);
        EXPECT_EQ(a.Height, c.H);
        EXPECT_TRUE(a == b) << FirstDifference(a, b);
    }
}

// A rectangle that holds no part of the picture used to give negative sizes and block indexes: it is
// refused before anything is written, and a destination file stays as it was.
TEST_F(PxJpegTx, CutOutsideThePictureFailsAndWritesNothing) {
    TPxBitmap scene;
    FillScene(scene, 64, 64);
    TIOParamsVals p(nullptr);
    const std::vector<uint8_t> src = EncodeJpeg(scene, p);
    const std::string srcFile = Dir.File("source.jpg"), old = Dir.File("old.jpg");
    WriteAll(srcFile, src);
    WriteAll(old, {1, 2, 3});
    for (const TRect& r : {TRect{64, 0, 80, 10}, TRect{0, 64, 10, 70}, TRect{-20, -20, -1, -1},
                           TRect{10, 10, 5, 20}, TRect{100, 100, 200, 200}, TRect{-10, 5, -1, 60}}) {
        SCOPED_TRACE(std::to_string(r.Left) + "," + std::to_string(r.Top) + " - " + std::to_string(r.Right) +
                     "," + std::to_string(r.Bottom));
        const auto [ok, out] = Transform(src, jtCut, false, jcCopyNone, r);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(out.empty());
        EXPECT_FALSE(
            Pximageio::JpegLosslessTransform(srcFile, Dir.File("new.jpg"), jtCut, false, jcCopyNone, r));
        EXPECT_FALSE(Pximageio::JpegLosslessTransform(srcFile, old, jtCut, false, jcCopyNone, r));
        EXPECT_EQ(ReadAll(old), (std::vector<uint8_t>{1, 2, 3}));
    }
    EXPECT_EQ(Dir.Names(), (std::vector<std::string>{"old.jpg", "source.jpg"})) << "no file begun, none left";
}

// ---------------------------------------------------------------------------------------------------
// Markers, refusals, files

// jcCopyAll keeps the Exif block and the comment and writes one JFIF header; jcCopyComments keeps the
// comment only; jcCopyNone writes only what the library writes itself.
TEST_F(PxJpegTx, MarkersAreCopiedAsAsked) {
    SKIP_WITHOUT(Exiftool, "libimage-exiftool-perl");
    SKIP_WITHOUT(Rdjpgcom, "libjpeg-turbo-progs");
    const std::string src = Source("tagged.jpg", 48, 32, "");
    const TRun tag =
        RunCommand(Exiftool + " -q -overwrite_original -Make=Kelvor -Comment='surface analysis' " + src);
    ASSERT_EQ(tag.Code, 0) << tag.Out;
    const std::vector<uint8_t> tagged = ReadAll(src);
    const std::vector<uint8_t> taggedCodes = SegmentCodes(tagged);
    ASSERT_EQ(std::count(taggedCodes.begin(), taggedCodes.end(), 0xE1), 1);
    struct TCase {
        TPxJpegCopyMarkers Markers;
        bool Exif, Comment;
    };
    for (const TCase& c : {TCase{jcCopyAll, true, true}, TCase{jcCopyComments, false, true},
                           TCase{jcCopyNone, false, false}}) {
        SCOPED_TRACE(int(c.Markers));
        const auto [ok, out] = Transform(tagged, jtRotate180, false, c.Markers);
        ASSERT_TRUE(ok);
        const std::string name = Dir.File("out.jpg");
        WriteAll(name, out);
        const TRun make = RunCommand(Exiftool + " -s -s -s -EXIF:Make " + name);
        EXPECT_EQ(make.Out, c.Exif ? "Kelvor\n" : "");
        const TRun comment = RunCommand(Rdjpgcom + " " + name);
        EXPECT_EQ(comment.Out, c.Comment ? "surface analysis\n" : "");
        std::vector<uint8_t> codes = SegmentCodes(out);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), 0xE0), 1) << "one JFIF header";
        EXPECT_EQ(codes.front(), 0xE0);
        if (c.Markers == jcCopyNone) {
            codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
            EXPECT_EQ(codes, (std::vector<uint8_t>{0xE0, 0xDB, 0xC0, 0xC4, 0xDA}));
        }
    }
}

// Requests the transforms refuse, with nothing written: a CMYK picture made grey (only YCbCr and grey
// pictures can be), data that is no JPEG, a file that ends inside the picture.
TEST_F(PxJpegTx, RefusedRequestsWriteNothing) {
    TPxBitmap scene;
    FillScene(scene, 40, 32);
    TIOParamsVals cmykParams(nullptr);
    cmykParams.JPEG_ColorSpace = ioJPEG_CMYK;
    const std::vector<uint8_t> cmyk = EncodeJpeg(scene, cmykParams);
    TIOParamsVals p(nullptr);
    const std::vector<uint8_t> good = EncodeJpeg(scene, p);
    const std::vector<uint8_t> truncated(good.begin(), good.begin() + long(good.size() / 2));
    // The CMYK picture itself transforms.
    EXPECT_TRUE(Transform(cmyk, jtRotate90).first);
    struct TCase {
        const char* What;
        const std::vector<uint8_t>& Source;
        bool Grey;
    };
    const std::vector<uint8_t> text = {'n', 'o', ' ', 'j', 'p', 'e', 'g'};
    for (const TCase& c : {TCase{"CMYK made grey", cmyk, true}, TCase{"no JPEG", text, false},
                           TCase{"truncated", truncated, false}}) {
        SCOPED_TRACE(c.What);
        const auto [ok, out] = Transform(c.Source, jtRotate90, c.Grey);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(out.empty());
    }
    // And the reason comes with the failure.
    TMemoryStream in, out;
    in.WriteBuffer(cmyk.data(), int64_t(cmyk.size()));
    in.SetPosition(0);
    std::atomic<bool> abort{false};
    TProgressRec pr;
    pr.Aborting = &abort;
    Pxjpegtx::PxJpegLosslessTransform(&in, &out, pr, jtNone, true, jcCopyNone, TRect{});
    EXPECT_TRUE(abort.load());
    EXPECT_EQ(pr.ErrorText, "JPEG: Unsupported color conversion request");
    // A destination that takes too little.
    in.SetPosition(0);
    TShortStream shortOut(100);
    EXPECT_FALSE(
        Pximageio::JpegLosslessTransformStream(&in, &shortOut, jtRotate90, false, jcCopyNone, TRect{}));
}

// A transform onto its own source used to empty the source before reading it: the result goes to a
// temporary file renamed over the source once complete; a failure leaves the source as it was.
TEST_F(PxJpegTx, TransformOntoItsSourceKeepsTheSourceIntact) {
    TPxBitmap scene;
    FillScene(scene, 64, 48);
    TIOParamsVals p(nullptr);
    const std::vector<uint8_t> src = EncodeJpeg(scene, p);
    const std::string file = Dir.File("picture.jpg");
    WriteAll(file, src);
    const auto [ok, expected] = Transform(src, jtRotate90);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(Pximageio::JpegLosslessTransform(file, file, jtRotate90, false, jcCopyNone, TRect{}));
    EXPECT_EQ(ReadAll(file), expected);
    const std::vector<uint8_t> turned = ReadAll(file);
    EXPECT_FALSE(
        Pximageio::JpegLosslessTransform(file, file, jtCut, false, jcCopyNone, TRect{500, 0, 600, 10}));
    EXPECT_EQ(ReadAll(file), turned);
    EXPECT_FALSE(
        Pximageio::JpegLosslessTransform(Dir.File("missing.jpg"), file, jtNone, false, jcCopyNone, TRect{}));
    EXPECT_EQ(ReadAll(file), turned);
    EXPECT_EQ(Dir.Names(), std::vector<std::string>{"picture.jpg"});
}

// The IPTC injection used to rewrite its file in place: it now writes a new file and renames it over
// the old one (a second name of the old file keeps the old bytes), and a failed injection leaves the
// file untouched.
TEST_F(PxJpegTx, InjectJpegIPTCReplacesTheFileWhole) {
    TPxBitmap scene;
    FillScene(scene, 40, 30);
    TIOParamsVals p(nullptr);
    const std::vector<uint8_t> src = EncodeJpeg(scene, p);
    const std::string file = Dir.File("chart.jpg"), link = Dir.File("link.jpg");
    WriteAll(file, src);
    ASSERT_EQ(::link(file.c_str(), link.c_str()), 0);
    TPxImageIO io(nullptr);
    io.GetParams()->IPTC_Info->AddStringItem(2, 5, "Weather chart");
    int finished = 0;
    io.SetOnFinishWork([&](TObject*) { ++finished; });
    EXPECT_TRUE(io.InjectJpegIPTC(file));
    EXPECT_FALSE(io.GetAborting());
    EXPECT_EQ(finished, 1);
    const std::vector<uint8_t> injected = ReadAll(file);
    EXPECT_EQ(SegmentCodes(injected).at(1), 0xED);
    EXPECT_EQ(ReadAll(link), src) << "the old file was not written over";
    EXPECT_NE(Inode(file), Inode(link));
    TMemoryStream in, out;
    in.WriteBuffer(src.data(), int64_t(src.size()));
    in.SetPosition(0);
    EXPECT_TRUE(io.InjectJpegIPTCStream(&in, &out));
    EXPECT_EQ(StreamBytes(out), injected);
    if (!Exiftool.empty()) {
        const TRun r = RunCommand(Exiftool + " -s -s -s -IPTC:ObjectName " + file);
        EXPECT_EQ(r.Out, "Weather chart\n");
    }

    // An RGB file has no place for the block: the injection fails and the file stays as it was.
    TIOParamsVals rgb(nullptr);
    rgb.JPEG_ColorSpace = ioJPEG_RGB;
    const std::vector<uint8_t> noPlace = EncodeJpeg(scene, rgb);
    const std::string other = Dir.File("rgb.jpg");
    WriteAll(other, noPlace);
    const uint64_t before = Inode(other);
    EXPECT_FALSE(io.InjectJpegIPTC(other));
    EXPECT_EQ(ReadAll(other), noPlace);
    EXPECT_EQ(Inode(other), before);
    EXPECT_EQ(finished, 2);
    EXPECT_THROW(io.InjectJpegIPTC(Dir.File("missing.jpg")), EFOpenError);
    EXPECT_TRUE(io.GetAborting());
    EXPECT_EQ(Dir.Names(), (std::vector<std::string>{"chart.jpg", "link.jpg", "rgb.jpg"}));
}

// ---------------------------------------------------------------------------------------------------
// TIFF pages and JPEG 2000 members

// Three pages of different widths, so that a page is known by its width.
std::string ThreePages(TScratchFolder& Dir, const std::string& Name) {
    TPxImageIO io(nullptr);
    const std::string file = Dir.File(Name);
    FillPattern24(*io.GetPxBitmap(), 10, 6);
    io.SaveToFileTIFF(file);
    for (int32_t w : {20, 30}) {
        FillPattern24(*io.GetPxBitmap(), w, 6);
        io.GetParams()->TIFF_ImageIndex = 99;
        io.InsertToFileTIFF(file);
    }
    EXPECT_EQ(Pximageio::EnumTIFFIm(file), 3);
    return file;
}

std::vector<int32_t> PageWidths(const std::string& File) {
    std::vector<int32_t> r;
    TPxImageIO io(nullptr);
    const int32_t pages = Pximageio::EnumTIFFIm(File);
    for (int32_t i = 0; i < pages; ++i) {
        io.GetParams()->TIFF_ImageIndex = i;
        io.LoadFromFileTIFF(File);
        r.push_back(io.GetAborting() ? -1 : io.GetPxBitmap()->GetWidth());
    }
    return r;
}

// The TIFF page copies, also onto one of their own sources (which a destination made in place used to
// empty first); a failure leaves the destination as it was.
TEST(PxJpegTxTiffPages, ExtractAndInsertAlsoOntoTheirSource) {
    TScratchFolder dir;
    const std::string three = ThreePages(dir, "three.tif"), one = dir.File("one.tif"),
                      four = dir.File("four.tif");
    EXPECT_TRUE(Pximageio::ExtractTIFFImageFile(three, one, 1));
    EXPECT_EQ(PageWidths(one), std::vector<int32_t>{20});
    EXPECT_EQ(Pximageio::InsertTIFFImageFile(three, one, four, 0), 1);
    EXPECT_EQ(PageWidths(four), (std::vector<int32_t>{20, 10, 20, 30}));

    const std::vector<uint8_t> fourBytes = ReadAll(four);
    EXPECT_FALSE(Pximageio::ExtractTIFFImageFile(three, four, 7));
    EXPECT_EQ(ReadAll(four), fourBytes);
    WriteAll(dir.File("text.tif"), {'n', 'o'});
    EXPECT_EQ(Pximageio::InsertTIFFImageFile(dir.File("text.tif"), one, four, 0), -1);
    EXPECT_EQ(ReadAll(four), fourBytes);
    EXPECT_THROW(Pximageio::ExtractTIFFImageFile(dir.File("missing.tif"), four, 0), EFOpenError);
    EXPECT_EQ(ReadAll(four), fourBytes);

    // Onto the source itself.
    EXPECT_EQ(Pximageio::InsertTIFFImageFile(four, one, four, 4), 1);
    EXPECT_EQ(PageWidths(four), (std::vector<int32_t>{20, 10, 20, 30, 20}));
    EXPECT_TRUE(Pximageio::ExtractTIFFImageFile(three, three, 2));
    EXPECT_EQ(PageWidths(three), std::vector<int32_t>{30});
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"four.tif", "one.tif", "text.tif", "three.tif"}));

    // The stream forms.
    TMemoryStream src, ins, out;
    src.LoadFromFile(four);
    ins.LoadFromFile(three);
    EXPECT_EQ(Pximageio::InsertTIFFImageStream(&src, &ins, &out, 5), 1);
    out.SetPosition(0);
    EXPECT_EQ(Pximageio::EnumTIFFStream(&out), 6);
    TMemoryStream page;
    EXPECT_TRUE(Pximageio::ExtractTIFFImageStream(&src, &page, 1));
    page.SetPosition(0);
    EXPECT_EQ(Pximageio::EnumTIFFStream(&page), 1);
}

// The JPEG 2000 members name the form they were called for, whichever form the data have, and each
// save writes its own form.
TEST(PxJpegTxJ2000, MembersReportTheirOwnFileType) {
    TScratchFolder dir;
    TPxImageIO io(nullptr);
    FillPattern24(*io.GetPxBitmap(), 12, 8);
    TMemoryStream jp2, j2k;
    io.SaveToStreamJP2(&jp2);
    io.SaveToStreamJ2K(&j2k);
    ASSERT_FALSE(io.GetAborting());
    const std::vector<uint8_t> boxed = StreamBytes(jp2), bare = StreamBytes(j2k);
    ASSERT_GE(boxed.size(), 12u);
    EXPECT_EQ(std::vector<uint8_t>(boxed.begin() + 4, boxed.begin() + 8),
              (std::vector<uint8_t>{'j', 'P', ' ', ' '}));
    EXPECT_EQ(std::vector<uint8_t>(bare.begin(), bare.begin() + 4),
              (std::vector<uint8_t>{0xFF, 0x4F, 0xFF, 0x51}));
    WriteAll(dir.File("boxed.dat"), boxed);
    WriteAll(dir.File("bare.dat"), bare);
    struct TCase {
        const char* File;
        bool AsJP2;
        int32_t Type;
    };
    for (const TCase& c : {TCase{"boxed.dat", true, ioJP2}, TCase{"boxed.dat", false, ioJ2K},
                           TCase{"bare.dat", true, ioJP2}, TCase{"bare.dat", false, ioJ2K}}) {
        SCOPED_TRACE(std::string(c.File) + (c.AsJP2 ? " as JP2" : " as J2K"));
        TPxImageIO load(nullptr);
        if (c.AsJP2)
            load.LoadFromFileJP2(dir.File(c.File));
        else
            load.LoadFromFileJ2K(dir.File(c.File));
        EXPECT_FALSE(load.GetAborting()) << load.GetErrorText();
        EXPECT_EQ(load.GetParams()->FileType, c.Type);
        EXPECT_EQ(load.GetPxBitmap()->GetWidth(), 12);
        TMemoryStream s;
        s.LoadFromFile(dir.File(c.File));
        TPxImageIO fromStream(nullptr);
        if (c.AsJP2)
            fromStream.LoadFromStreamJP2(&s);
        else
            fromStream.LoadFromStreamJ2K(&s);
        EXPECT_FALSE(fromStream.GetAborting());
        EXPECT_EQ(fromStream.GetParams()->FileType, c.Type);
    }
}

} // namespace
} // namespace pxjpegtx_test
