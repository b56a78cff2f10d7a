// The thumbnail view filled from AVI video and saved as AVI by the multi-image I/O component: frames go
// in front of the selected image with their display time and records, our videos read back (and by
// ffprobe and ffmpeg) with their frame count, rate and pixels, long frame times and a rate of 0 are
// handled, images of another size are scaled, and failures follow the component's error policy.
#include "imaging/io/pxmio.h"
#include "pxmview_mio_fixtures.h"
#include "tests/imaging/io/pxavi_fixtures.h"

#include "imaging/views/pximageview.h"
#include "platform/gui/graphics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pxmview_mioavi_test {

using namespace PxMViewTest;

namespace {

// A view image's picture.
TRaw PictureOf(TPxImageMView& V, int32_t Index) {
    TPxBitmap b;
    V.CopyToPxBitmap(Index, &b);
    b.SetPixelFormat(px24RGB);
    return RawOf(b);
}

// A picture of a few colours, different for each Seed.
TRaw Frame(int32_t W, int32_t H, int32_t Seed) {
    TRaw r = Pattern(W, H, 10);
    for (TRGB& c : r.Pixels)
        c = TRGB{uint8_t(c.b + Seed * 50), c.g, uint8_t(c.r ^ (Seed * 29))};
    return r;
}

TRaw SolidRaw(int32_t W, int32_t H, uint32_t Colour) {
    return TRaw{W, H,
                std::vector<TRGB>(size_t(W) * size_t(H),
                                  TRGB{uint8_t(Colour), uint8_t(Colour >> 8), uint8_t(Colour >> 16)})};
}

class PxImageMIOAvi : public MioViewTest {
protected:
    // Appends an image of W x H of one colour, shown for Delay ms.
    void Add(int32_t W, int32_t H, uint32_t Colour, int32_t Delay) {
        const int32_t at = View.AppendImage();
        TPxBitmap b;
        Solid(b, W, H, Colour);
        View.SetPxBitmapEx(at, &b);
        View.SetImageDelayTime(at, Delay);
    }
    const std::string Ffmpeg = Tool("/usr/bin/ffmpeg");
    const std::string Ffprobe = Tool("/usr/bin/ffprobe");
};

} // namespace

TEST_F(PxImageMIOAvi, FramesGoInFrontOfTheSelectedImageWithTheirTimeAndRecords) {
    AddSolids(&View, 3, 6, 6, {0xA00000, 0xB00000, 0xC00000});
    View.SetSelectedItem(1);
    const std::vector<TRaw> frames = {Frame(7, 5, 0), Frame(7, 5, 1), Frame(7, 5, 2), Frame(7, 5, 3)};
    TAviSpec s;
    s.Width = 7;
    s.Height = 5;
    for (const TRaw& f : frames)
        s.Frames.push_back(FrameRows(f, 24));
    const std::string file = Dir.File("clip.AVI");
    WriteAll(file, BuildAvi(s));
    TMioEvents ev;
    ev.Attach(Mio);
    Mio.LoadFromFile(file);
    ASSERT_FALSE(Mio.GetAborting()) << Mio.GetErrorText();
    ASSERT_EQ(View.GetImageCount(), 7);
    EXPECT_EQ(PictureOf(View, 0), SolidRaw(6, 6, 0xA00000));
    for (int32_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(PictureOf(View, 1 + k), frames[size_t(k)]);
        // 25 frames a second: 40 ms each, 4 hundredths of a second in the record.
        EXPECT_EQ(View.GetImageDelayTime(1 + k), 40);
        const TIOParamsVals& p = *Mio.GetParams(1 + k);
        EXPECT_EQ(p.GIF_DelayTime, 4);
        EXPECT_EQ(p.BitsPerSample, 8);
        EXPECT_EQ(p.SamplesPerPixel, 3);
        EXPECT_EQ(p.Width, 7);
        EXPECT_EQ(p.Height, 5);
        EXPECT_EQ(p.DpiX, Pximageio::gSystemDPIX);
        EXPECT_EQ(p.DpiY, Pximageio::gSystemDPIY);
        EXPECT_EQ(p.FileName, file);
        EXPECT_EQ(p.FileType, 0);
        EXPECT_EQ(p.ColorMapCount(), 0);
    }
    EXPECT_EQ(PictureOf(View, 5), SolidRaw(6, 6, 0xB00000));
    EXPECT_EQ(PictureOf(View, 6), SolidRaw(6, 6, 0xC00000));
    ExpectNumbered(Mio, View);
    EXPECT_EQ(ev.Progress, (std::vector<int32_t>{0, 25, 50, 75, 100}));
    EXPECT_EQ(ev.Finished, 1);
}

// The records' samples follow the frames' bit count.
TEST_F(PxImageMIOAvi, RecordsStateTheFramesBitCount) {
    struct TCase {
        int32_t Bits, PerSample, Samples;
    };
    for (const TCase& c : {TCase{1, 1, 1}, TCase{4, 4, 1}, TCase{8, 8, 1}, TCase{15, 5, 3}, TCase{16, 8, 3},
                           TCase{24, 8, 3}, TCase{32, 8, 3}}) {
        int32_t perSample = 0, samples = 0;
        Pxavi::SamplesOfBitCount(c.Bits, perSample, samples);
        EXPECT_EQ(perSample, c.PerSample) << c.Bits;
        EXPECT_EQ(samples, c.Samples) << c.Bits;
    }
    // Files of 8 (palette), 16, 24 and 32 bits.
    for (int32_t bits : {8, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        TAviSpec s;
        s.Width = 4;
        s.Height = 2;
        s.Bits = bits;
        s.Palette = {{1, 2, 3}, {4, 5, 6}};
        s.ClrUsed = bits == 8 ? 2 : 0;
        if (bits != 8) s.Palette.clear();
        s.Frames = {std::vector<uint8_t>(size_t((bits * 4 + 31) / 32 * 4 * 2))}; // two rows, padded
        const std::string file = Dir.File("depth" + std::to_string(bits) + ".avi");
        WriteAll(file, BuildAvi(s));
        // Nothing is selected: the frame goes to the top.
        Mio.LoadFromFileAVI(file);
        ASSERT_FALSE(Mio.GetAborting()) << Mio.GetErrorText();
        ASSERT_GE(View.GetImageCount(), 1);
        EXPECT_EQ(Mio.GetParams(0)->BitsPerSample, 8);
        EXPECT_EQ(Mio.GetParams(0)->SamplesPerPixel, bits == 8 ? 1 : 3);
    }
}

// Frame times over a second gave the video a rate of 0 (Trunc of 1 / seconds): now rate 1000 with the
// time as the scale, which reads back as the same time.
TEST_F(PxImageMIOAvi, FrameTimesOverOneSecondSaveWithARate) {
    Add(6, 4, 0x102030, 2500);
    Add(6, 4, 0x405060, 2500);
    const std::string file = Dir.File("slow.avi");
    TMioEvents ev;
    ev.Attach(Mio);
    Mio.SaveToFile(file);
    ASSERT_FALSE(Mio.GetAborting()) << Mio.GetErrorText();
    EXPECT_EQ(ev.Finished, 1);
    Pxavi::TAVIReader r;
    ASSERT_TRUE(r.Open(AnsiString(file.c_str()))) << r.ErrorText();
    EXPECT_EQ(r.Info().dwRate, 1000u);
    EXPECT_EQ(r.Info().dwScale, 2500u);
    EXPECT_EQ(r.FrameCount(), 2);
    r.Close();

    TPxImageMView back(nullptr);
    TPxImageMIO mio(nullptr);
    mio.SetAttachedMView(&back);
    mio.LoadFromFile(file);
    ASSERT_FALSE(mio.GetAborting()) << mio.GetErrorText();
    ASSERT_EQ(back.GetImageCount(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(back.GetImageDelayTime(i), 2500);
        EXPECT_EQ(mio.GetParams(i)->GIF_DelayTime, 250);
    }
    EXPECT_EQ(PictureOf(back, 0), SolidRaw(6, 4, 0x102030));
    EXPECT_EQ(PictureOf(back, 1), SolidRaw(6, 4, 0x405060));

    if (Ffprobe.empty()) GTEST_SKIP() << "ffmpeg is not installed: run scripts/setup";
    const TRun p = RunCommand(Ffprobe + " -v error -select_streams v:0 -show_entries stream=r_frame_rate " +
                              "-of default=noprint_wrappers=1 " + file);
    ASSERT_EQ(p.Code, 0) << p.Out;
    EXPECT_EQ(p.Out, "r_frame_rate=2/5\n");
}

// A rate of 0 would divide by zero: the main header's frame time stands in.
TEST_F(PxImageMIOAvi, AZeroRateIsGuarded) {
    TAviSpec s;
    s.Rate = 0;
    s.MicroSecPerFrame = 66000;
    s.Frames = {FrameRows(Frame(5, 3, 0), 24)};
    const std::string file = Dir.File("zero.avi");
    WriteAll(file, BuildAvi(s));
    Mio.LoadFromFileAVI(file);
    ASSERT_FALSE(Mio.GetAborting()) << Mio.GetErrorText();
    ASSERT_EQ(View.GetImageCount(), 1);
    EXPECT_EQ(View.GetImageDelayTime(0), 66);
    EXPECT_EQ(Mio.GetParams(0)->GIF_DelayTime, 6);
}

// Images of another size than image 0 were replaced by the last image of image 0's size: each is now
// scaled to that size.
TEST_F(PxImageMIOAvi, ImagesOfAnotherSizeAreScaledNotReplaced) {
    Add(8, 6, 0xFF0000, 40);
    Add(4, 3, 0x00FF00, 40);
    Add(8, 6, 0x0000FF, 40);
    Add(16, 12, 0xFFFFFF, 40);
    Add(3, 9, 0x808080, 40);
    const std::string file = Dir.File("sizes.avi");
    Mio.SaveToFileAVI(file);
    ASSERT_FALSE(Mio.GetAborting()) << Mio.GetErrorText();
    Pxavi::TAVIReader r;
    ASSERT_TRUE(r.Open(AnsiString(file.c_str()))) << r.ErrorText();
    ASSERT_EQ(r.FrameCount(), 5);
    EXPECT_EQ(r.FrameTime(), 40);
    const std::vector<uint32_t> colours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x808080};
    for (int32_t i = 0; i < 5; ++i) {
        const TRaw want = SolidRaw(8, 6, colours[size_t(i)]), got = FramePicture(r, i);
        EXPECT_EQ(got, want) << i << ": " << FirstDifference(got, want);
    }
}

// A video made by ffmpeg (uncompressed 24 bits, 25 frames a second) loads at 40 ms a frame; saved back,
// ffprobe counts its frames at 25 a second and ffmpeg decodes the same pixels.
TEST_F(PxImageMIOAvi, FfmpegVideoLoadsAndSavesBack) {
    SKIP_WITHOUT(Ffmpeg, "ffmpeg");
    SKIP_WITHOUT(Ffprobe, "ffmpeg");
    const std::vector<TRaw> frames = {Frame(10, 6, 0), Frame(10, 6, 1), Frame(10, 6, 2)};
    std::vector<uint8_t> raw;
    for (const TRaw& f : frames) {
        const auto rows = FrameRows(f, 24, true, true);
        raw.insert(raw.end(), rows.begin(), rows.end());
    }
    WriteAll(Dir.File("in.raw"), raw);
    const std::string made = Dir.File("made.avi");
    const TRun m = RunCommand(Ffmpeg + " -v error -y -f rawvideo -pix_fmt bgr24 -s 10x6 -r 25 -i " +
                              Dir.File("in.raw") + " -c:v rawvideo -pix_fmt bgr24 -r 25 " + made);
    ASSERT_EQ(m.Code, 0) << m.Out;
    Mio.LoadFromFile(made);
    ASSERT_FALSE(Mio.GetAborting()) << Mio.GetErrorText();
    ASSERT_EQ(View.GetImageCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(View.GetImageDelayTime(i), 40);
        EXPECT_EQ(Mio.GetParams(i)->GIF_DelayTime, 4);
        EXPECT_EQ(PictureOf(View, i), frames[size_t(i)]) << i;
    }

    const std::string ours = Dir.File("ours.avi");
    Mio.SaveToFile(ours);
    ASSERT_FALSE(Mio.GetAborting()) << Mio.GetErrorText();
    const TRun p = RunCommand(Ffprobe + " -v error -count_frames -select_streams v:0 -show_entries " +
                              "stream=r_frame_rate,nb_read_frames -of default=noprint_wrappers=1 " + ours);
    ASSERT_EQ(p.Code, 0) << p.Out;
    EXPECT_NE(p.Out.find("r_frame_rate=25/1\n"), std::string::npos) << p.Out;
    EXPECT_NE(p.Out.find("nb_read_frames=3\n"), std::string::npos) << p.Out;
    const std::string back = Dir.File("back.raw");
    const TRun d = RunCommand(Ffmpeg + " -v error -y -i " + ours + " -f rawvideo -pix_fmt bgr24 " + back);
    ASSERT_EQ(d.Code, 0) << d.Out;
    EXPECT_EQ(ReadAll(back), raw);
}

TEST_F(PxImageMIOAvi, FailuresSetAbortingAndFinish) {
    AddSolids(&View, 2, 6, 6, {0xA00000, 0xB00000});
    TMioEvents ev;
    ev.Attach(Mio);
    // No file, no AVI, frames this reader does not decode: nothing changes.
    TAviSpec mjpg;
    mjpg.Compression = Pxavi::FourCC("MJPG");
    mjpg.Frames = {{1, 2, 3}};
    WriteAll(Dir.File("mjpg.avi"), BuildAvi(mjpg));
    WriteAll(Dir.File("text.avi"), {'h', 'e', 'l', 'l', 'o'});
    int32_t finished = 0;
    for (const char* name : {"missing.avi", "text.avi", "mjpg.avi"}) {
        SCOPED_TRACE(name);
        Mio.LoadFromFileAVI(Dir.File(name));
        EXPECT_TRUE(Mio.GetAborting());
        EXPECT_FALSE(Mio.GetErrorText().empty());
        EXPECT_EQ(View.GetImageCount(), 2);
        EXPECT_EQ(ev.Finished, ++finished);
    }
    // A damaged third frame: the frames before it stay.
    TAviSpec cut;
    cut.Frames = {
        FrameRows(Frame(5, 3, 0), 24), FrameRows(Frame(5, 3, 1), 24), {1, 2}, FrameRows(Frame(5, 3, 3), 24)};
    WriteAll(Dir.File("cut.avi"), BuildAvi(cut));
    const int32_t at = std::max(View.GetSelectedItem(), 0);
    Mio.LoadFromFileAVI(Dir.File("cut.avi"));
    EXPECT_TRUE(Mio.GetAborting());
    EXPECT_EQ(View.GetImageCount(), 4);
    EXPECT_EQ(PictureOf(View, at), Frame(5, 3, 0));
    EXPECT_EQ(PictureOf(View, at + 1), Frame(5, 3, 1));
    EXPECT_EQ(ev.Finished, ++finished);
    ExpectNumbered(Mio, View);
    // A file that ends inside its third frame: the frames before it stay, and the load says why the
    // others are missing. Before, it loaded two frames and reported success.
    TAviSpec ended;
    ended.Frames = {FrameRows(Frame(5, 3, 0), 24), FrameRows(Frame(5, 3, 1), 24),
                    FrameRows(Frame(5, 3, 2), 24)};
    std::vector<uint8_t> bytes = BuildAvi(ended);
    const size_t third = FindCode(bytes, "00db", FindCode(bytes, "00db", FindCode(bytes, "00db") + 4) + 4);
    bytes.resize(third + 8 + 10);
    WriteAll(Dir.File("ended.avi"), bytes);
    const int32_t images = View.GetImageCount();
    Mio.LoadFromFileAVI(Dir.File("ended.avi"));
    EXPECT_TRUE(Mio.GetAborting());
    EXPECT_EQ(Mio.GetErrorText(),
              "AVI: frame 2 claims 48 bytes, but the file holds 10 after its start: the 2 "
              "frames before it are read");
    EXPECT_EQ(View.GetImageCount(), images + 2);
    EXPECT_EQ(ev.Finished, ++finished);

    // A file that cannot be made: the error goes on to the caller after completion; nothing is written.
    EXPECT_THROW(
        {
            try {
                Mio.SaveToFileAVI(Dir.File("no/such/folder.avi"));
            } catch (const EInvalidGraphic& e) {
                EXPECT_EQ(e.Message(), "unable to create AVI file");
                throw;
            }
        },
        EInvalidGraphic);
    EXPECT_TRUE(Mio.GetAborting());
    EXPECT_EQ(ev.Finished, ++finished);

    // Stopped from OnProgress after the first frame: the old file stays as it was.
    WriteAll(Dir.File("old.avi"), {1, 2, 3});
    Mio.SetOnProgress([this](TObject*, int32_t) { Mio.SetAborting(true); });
    Mio.SaveToFileAVI(Dir.File("old.avi"));
    EXPECT_TRUE(Mio.GetAborting());
    EXPECT_EQ(ReadAll(Dir.File("old.avi")), (std::vector<uint8_t>{1, 2, 3}));

    // Without a view, and with an empty one: completion only, no file.
    TPxImageMIO alone(nullptr);
    TMioEvents ev2;
    ev2.Attach(alone);
    alone.LoadFromFileAVI(Dir.File("cut.avi"));
    alone.SaveToFileAVI(Dir.File("none.avi"));
    EXPECT_FALSE(alone.GetAborting());
    EXPECT_EQ(ev2.Finished, 2);
    TPxImageMView empty(nullptr);
    alone.SetAttachedMView(&empty);
    alone.SaveToFileAVI(Dir.File("none.avi"));
    EXPECT_EQ(ev2.Finished, 3);
    EXPECT_FALSE(std::filesystem::exists(Dir.File("none.avi")));
}

} // namespace pxmview_mioavi_test
