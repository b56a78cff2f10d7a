// The AVI reader and writer: frames of every depth read from files built field by field, files made
// by ffmpeg read and ours read by ffprobe and ffmpeg, frame times and rates both ways, and damaged
// files refused cleanly.
#include "pxavi_fixtures.h"

#include "platform/rtl/safefile.h"

#include <functional>

namespace pxavi_test {

namespace {

using namespace Pxavi;

class PxAvi : public ::testing::Test {
protected:
    TScratchFolder Dir;
    const std::string Ffmpeg = Tool("/usr/bin/ffmpeg");
    const std::string Ffprobe = Tool("/usr/bin/ffprobe");
};

// Opens the bytes; the reader keeps the stream.
struct TOpened {
    TMemoryStream Stream;
    TAVIReader Reader;
    bool Ok = false;
    explicit TOpened(const std::vector<uint8_t>& Bytes) {
        Stream.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
        Ok = Reader.Open(&Stream);
    }
};

// A picture of a few colours, different for each Seed.
TRaw Picture(int32_t W, int32_t H, int32_t Seed) {
    TRaw r = Pattern(W, H, 12);
    for (TRGB& c : r.Pixels)
        c = TRGB{uint8_t(c.b ^ (Seed * 37)), uint8_t(c.g + Seed * 11), c.r};
    return r;
}

// The headers the writer begins a video stream of W x H pixels of Bits with, 25 frames a second.
struct TVideoHeaders {
    TAVIStreamInfo Info;
    BITMAPINFOHEADER Frame;
};
TVideoHeaders Video(int32_t W, int32_t H, int32_t Bits) {
    TVideoHeaders v;
    v.Info.fccType = streamtypeVIDEO;
    v.Info.dwRate = 25;
    v.Info.dwScale = 1;
    v.Frame.biWidth = W;
    v.Frame.biHeight = H;
    v.Frame.biBitCount = uint16_t(Bits);
    return v;
}

// Writes frames of 24 bits through the library's writer.
std::vector<uint8_t> WriteOurs(const std::vector<TRaw>& Frames, int32_t FrameTime) {
    TMemoryStream s;
    TAVIWriter w(&s);
    auto [info, h] = Video(Frames[0].Width, Frames[0].Height, 24);
    RateOfFrameTime(FrameTime, info.dwRate, info.dwScale);
    w.Begin(info, h);
    for (const TRaw& f : Frames) {
        const std::vector<uint8_t> rows = FrameRows(f, 24);
        w.WriteFrame(rows.data(), rows.size());
    }
    w.End();
    return StreamBytes(s);
}

TEST_F(PxAvi, UncompressedFramesOfEveryDepthRead) {
    const TRaw a = Picture(5, 3, 1), b = Picture(5, 3, 2);
    // 24 and 32 bits, bottom-up and top-down, rows padded and packed.
    struct TCase {
        int32_t Bits;
        bool TopDown;
        bool Packed;
    };
    for (const TCase& c : {TCase{24, false, false}, TCase{24, true, false}, TCase{24, false, true},
                           TCase{24, true, true}, TCase{32, false, false}, TCase{32, true, false}}) {
        SCOPED_TRACE(std::to_string(c.Bits) + (c.TopDown ? " top-down" : "") + (c.Packed ? " packed" : ""));
        TAviSpec s;
        s.Bits = c.Bits;
        s.Height = c.TopDown ? -3 : 3;
        s.Frames = {FrameRows(a, c.Bits, c.TopDown, c.Packed), FrameRows(b, c.Bits, c.TopDown, c.Packed)};
        TOpened o(BuildAvi(s));
        ASSERT_TRUE(o.Ok) << o.Reader.ErrorText();
        EXPECT_EQ(o.Reader.FrameCount(), 2);
        EXPECT_EQ(o.Reader.Width(), 5);
        EXPECT_EQ(o.Reader.Height(), 3);
        EXPECT_EQ(o.Reader.BitCount(), c.Bits);
        // Read out of order too.
        EXPECT_EQ(FramePicture(o.Reader, 1), b);
        EXPECT_EQ(FramePicture(o.Reader, 0), a);
    }
}

TEST_F(PxAvi, PaletteAnd555FramesRead) {
    // 8 bits: indexes into the stream's palette; the bottom row comes first in the file.
    const std::vector<TRGB> palette = {{0, 0, 0}, {10, 20, 30}, {200, 100, 50}, {1, 2, 255}};
    TAviSpec s8;
    s8.Bits = 8;
    s8.Width = 3;
    s8.Height = 2;
    s8.ClrUsed = 4;
    s8.Palette = palette;
    s8.Frames = {{3, 2, 1, 0, 0, 1, 2, 0}}; // bottom row 3 2 1, top row 0 1 2, each padded to 4
    TOpened o8(BuildAvi(s8));
    ASSERT_TRUE(o8.Ok) << o8.Reader.ErrorText();
    EXPECT_EQ(o8.Reader.BitCount(), 8);
    const TRaw p8 = FramePicture(o8.Reader, 0);
    const TRaw want8{3, 2, {palette[0], palette[1], palette[2], palette[3], palette[2], palette[1]}};
    EXPECT_EQ(p8, want8) << FirstDifference(p8, want8);

    // 16 bits, 5-5-5: red above green above blue; each 5-bit value spans its byte, its top bits
    // repeated below it (31 is 255), as the frames are drawn.
    TAviSpec s16;
    s16.Bits = 16;
    s16.Width = 2;
    s16.Height = 1;
    const uint16_t v0 = uint16_t(31 << 10 | 1 << 5 | 16), v1 = uint16_t(3 << 10 | 30 << 5 | 0);
    s16.Frames = {{uint8_t(v0), uint8_t(v0 >> 8), uint8_t(v1), uint8_t(v1 >> 8)}};
    TOpened o16(BuildAvi(s16));
    ASSERT_TRUE(o16.Ok) << o16.Reader.ErrorText();
    EXPECT_EQ(o16.Reader.BitCount(), 16);
    const TRaw p16 = FramePicture(o16.Reader, 0);
    auto widen = [](int V) { return uint8_t(V << 3 | V >> 2); };
    const TRaw want16{2, 1, {TRGB{widen(16), widen(1), widen(31)}, TRGB{0, widen(30), widen(3)}}};
    EXPECT_EQ(p16, want16) << FirstDifference(p16, want16);
}

TEST_F(PxAvi, Rle8FramesDrawOverTheFrameBefore) {
    const std::vector<TRGB> palette = {{0, 0, 0},   {0, 0, 255}, {0, 255, 0},
                                       {255, 0, 0}, {9, 9, 9},   {255, 255, 255}};
    TAviSpec s = Rle8Video(4, 2, palette);
    // Frame 0: bottom row a run of four 1s; top row an absolute run 2 3 2, one 1; end of bitmap.
    // Frame 1 changes two pixels of the top row and leaves the rest: move (1, 1), a run of two 5s.
    // Frame 2 is an empty chunk (the frame repeats).
    s.Frames = {{4, 1, 0, 0, 0, 3, 2, 3, 2, 0, 1, 1, 0, 1}, {0, 2, 1, 1, 2, 5, 0, 1}, {}};
    TOpened o(BuildAvi(s));
    ASSERT_TRUE(o.Ok) << o.Reader.ErrorText();
    const TRGB k1 = palette[1], k2 = palette[2], k3 = palette[3], k5 = palette[5];
    const TRaw f0{4, 2, {k2, k3, k2, k1, k1, k1, k1, k1}};
    const TRaw f1{4, 2, {k2, k5, k5, k1, k1, k1, k1, k1}};
    EXPECT_EQ(FramePicture(o.Reader, 0), f0);
    EXPECT_EQ(FramePicture(o.Reader, 1), f1);
    EXPECT_EQ(FramePicture(o.Reader, 2), f1);
    // Going back starts again from the first frame.
    EXPECT_EQ(FramePicture(o.Reader, 0), f0);
    EXPECT_EQ(FramePicture(o.Reader, 2), f1);
}

// An RLE8 frame is decoded only when its chunk has the bytes to code its picture: a frame that changes
// nothing but ends each row passes, a frame far larger than its chunk is refused before anything is
// allocated, and the frames before it stay readable. Before, a small file declaring large frames
// decoded each into a full-size picture.
TEST_F(PxAvi, Rle8FramesMustBeCodedInTheirOwnBytes) {
    constexpr int32_t W = 2000, H = 1000;
    // Every row in runs of 255 pixels of colour 1 (the last run shorter), ended by an end-of-line code;
    // the last row by the end-of-bitmap code.
    std::vector<uint8_t> key;
    for (int32_t y = 0; y < H; ++y) {
        for (int32_t x = 0; x < W; x += 255)
            key.insert(key.end(), {uint8_t(std::min(255, W - x)), 1});
        key.insert(key.end(), {0, uint8_t(y + 1 == H ? 1 : 0)});
    }
    // Nothing changes: each row ends at once.
    std::vector<uint8_t> same;
    for (int32_t y = 0; y < H; ++y)
        same.insert(same.end(), {0, uint8_t(y + 1 == H ? 1 : 0)});
    // 500 bytes of runs for a picture of two million pixels.
    std::vector<uint8_t> tiny;
    while (tiny.size() < 498)
        tiny.insert(tiny.end(), {255, 2});
    tiny.insert(tiny.end(), {0, 1});
    TAviSpec s = Rle8Video(W, H, {{0, 0, 0}, {10, 20, 30}, {200, 100, 50}});
    s.Frames = {key, same, tiny, {}};
    TOpened o(BuildAvi(s));
    ASSERT_TRUE(o.Ok) << o.Reader.ErrorText();
    const TRaw first = FramePicture(o.Reader, 0);
    ASSERT_EQ(first.Pixels.size(), size_t(W) * H);
    EXPECT_EQ(first.Pixels[0], (TRGB{10, 20, 30}));
    EXPECT_EQ(FramePicture(o.Reader, 1), first);
    // The empty chunk repeats the refused frame, and is refused with it.
    for (int32_t i : {2, 3}) {
        std::vector<uint8_t> dib;
        EXPECT_FALSE(o.Reader.GetFrame(i, dib)) << i;
        EXPECT_TRUE(dib.empty());
        EXPECT_EQ(o.Reader.ErrorText(),
                  "AVI: frame 2 of 2000 x 1000 pixels cannot be coded in its 500 bytes");
    }
    EXPECT_EQ(FramePicture(o.Reader, 1), first);
}

TEST_F(PxAvi, TheFirstVideoStreamIsReadWithItsFields) {
    TAviSpec s;
    s.AudioFirst = true;
    s.RecLists = true;
    s.Rate = 30000;
    s.Scale = 1001;
    s.Name = "camera";
    s.Frames = {FrameRows(Picture(5, 3, 0), 24), FrameRows(Picture(5, 3, 1), 24),
                FrameRows(Picture(5, 3, 2), 24)};
    TOpened o(BuildAvi(s));
    ASSERT_TRUE(o.Ok) << o.Reader.ErrorText();
    const TAVIStreamInfo& i = o.Reader.Info();
    EXPECT_EQ(i.fccType, streamtypeVIDEO);
    EXPECT_EQ(i.dwRate, 30000u);
    EXPECT_EQ(i.dwScale, 1001u);
    EXPECT_EQ(i.dwLength, 3u);
    EXPECT_EQ(i.rcFrame, (TRect{0, 0, 5, 3}));
    EXPECT_STREQ(i.szName, "camera");
    EXPECT_EQ(o.Reader.FrameTime(), 33); // 1000 * 1001 / 30000 = 33.36
    EXPECT_EQ(FramePicture(o.Reader, 2), Picture(5, 3, 2));
}

// The frame time of a rate and scale, and the rate and scale of a frame time. Frame times over a
// second gave a rate of 0 (Trunc of 1 / seconds): such a file says nothing about its frame rate.
TEST_F(PxAvi, FrameTimesOverOneSecondKeepARate) {
    struct TCase {
        int32_t Ms;
        uint32_t Rate;
        uint32_t Scale;
    };
    for (const TCase& c : {TCase{40, 25, 1}, TCase{1000, 1, 1}, TCase{100, 10, 1}, TCase{1, 1000, 1},
                           TCase{0, 1000, 1}, TCase{-5, 1000, 1}, TCase{33, 1000, 33},
                           TCase{1500, 1000, 1500}, TCase{2500, 1000, 2500}, TCase{60000, 1000, 60000}}) {
        uint32_t rate = 0, scale = 0;
        RateOfFrameTime(c.Ms, rate, scale);
        EXPECT_EQ(rate, c.Rate) << c.Ms;
        EXPECT_EQ(scale, c.Scale) << c.Ms;
        EXPECT_EQ(FrameTimeMs(rate, scale, -1), std::max(c.Ms, 1)) << c.Ms;
    }
    // 2.5 s a frame through a file.
    TOpened o(WriteOurs({Picture(4, 2, 0), Picture(4, 2, 1)}, 2500));
    ASSERT_TRUE(o.Ok) << o.Reader.ErrorText();
    EXPECT_EQ(o.Reader.Info().dwRate, 1000u);
    EXPECT_EQ(o.Reader.Info().dwScale, 2500u);
    EXPECT_EQ(o.Reader.FrameTime(), 2500);
    EXPECT_EQ(o.Reader.MicroSecPerFrame(), 2500000u);
}

// A rate or scale of 0 would divide by zero: the main header's frame time stands in, then 100 ms.
TEST_F(PxAvi, ZeroRateOrScaleIsGuarded) {
    EXPECT_EQ(FrameTimeMs(0, 1, 77), 77);
    EXPECT_EQ(FrameTimeMs(25, 0, 77), 77);
    EXPECT_EQ(FrameTimeMs(1, 0xFFFFFFFF, 0), std::numeric_limits<int32_t>::max());
    struct TCase {
        uint32_t Rate, Scale, MicroSec;
        int32_t Ms;
    };
    for (const TCase& c :
         {TCase{0, 1, 40000, 40}, TCase{25, 0, 50000, 50}, TCase{0, 0, 0, 100}, TCase{0, 1, 999, 100}}) {
        TAviSpec s;
        s.Rate = c.Rate;
        s.Scale = c.Scale;
        s.MicroSecPerFrame = c.MicroSec;
        s.Frames = {FrameRows(Picture(5, 3, 0), 24)};
        TOpened o(BuildAvi(s));
        ASSERT_TRUE(o.Ok) << o.Reader.ErrorText();
        EXPECT_EQ(o.Reader.FrameTime(), c.Ms) << c.Rate << " " << c.Scale << " " << c.MicroSec;
    }
}

TEST_F(PxAvi, OurFilesReadBackAtEveryDepth) {
    const std::vector<TRGB> palette = {{1, 2, 3}, {250, 0, 9}, {0, 128, 0}};
    for (int32_t bits : {8, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        TMemoryStream s;
        std::vector<std::vector<uint8_t>> frames;
        {
            TAVIWriter w(&s);
            const auto [info, h] = Video(3, 2, bits);
            std::vector<RGBQUAD> colours;
            for (const TRGB& c : palette)
                colours.push_back(RGBQUAD{c.b, c.g, c.r, 0});
            w.Begin(info, h, colours.data(), uint32_t(colours.size()));
            for (int f = 0; f < 3; ++f) {
                std::vector<uint8_t> rows(size_t(TAVIWriter::FrameSize(h)));
                // Pixels; the bytes that pad each row to 4 are 0, as the reader hands them out.
                const size_t row = rows.size() / 2, used = size_t(3 * bits / 8);
                for (size_t i = 0; i < rows.size(); ++i)
                    if (i % row < used)
                        rows[i] = uint8_t(bits == 8 ? (i + size_t(f)) % 3 : i * 7 + size_t(f));
                w.WriteFrame(rows.data(), rows.size());
                frames.push_back(rows);
            }
            w.End();
        }
        TOpened o(StreamBytes(s));
        ASSERT_TRUE(o.Ok) << o.Reader.ErrorText();
        ASSERT_EQ(o.Reader.FrameCount(), 3);
        EXPECT_EQ(o.Reader.Info().dwLength, 3u);
        const size_t top = 40 + (bits == 8 ? 4 * 256 : 0);
        for (int f = 0; f < 3; ++f) {
            std::vector<uint8_t> dib;
            ASSERT_TRUE(o.Reader.GetFrame(f, dib)) << o.Reader.ErrorText();
            ASSERT_EQ(dib.size(), top + frames[size_t(f)].size());
            EXPECT_TRUE(
                std::equal(frames[size_t(f)].begin(), frames[size_t(f)].end(), dib.begin() + long(top)));
        }
        if (bits == 8) {
            std::vector<uint8_t> dib;
            ASSERT_TRUE(o.Reader.GetFrame(0, dib));
            EXPECT_EQ(PictureOfDib(dib).At(1, 1), palette[1]); // the bottom row's second index is 1
        }
        // The index lists every frame as a key frame, its offset counted from the "movi" code.
        const std::vector<uint8_t> file = StreamBytes(s);
        const size_t movi = FindCode(file, "movi"), idx = FindCode(file, "idx1");
        ASSERT_NE(idx, SIZE_MAX);
        EXPECT_EQ(Get32At(file, idx + 4), 48u);
        for (int f = 0; f < 3; ++f) {
            const size_t e = idx + 8 + 16 * size_t(f);
            EXPECT_EQ(Get32At(file, e + 4), AVIIF_KEYFRAME);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[movi + Get32At(file, e + 8)]), 4),
                      "00db");
        }
        EXPECT_EQ(Get32At(file, 4), file.size() - 8);
    }
}

TEST_F(PxAvi, TheWriterRefusesWhatItCannotWrite) {
    TMemoryStream s;
    const TVideoHeaders video = Video(3, 2, 24);
    const TAVIStreamInfo& info = video.Info;
    const BITMAPINFOHEADER& h = video.Frame;
    {
        TAVIWriter w(&s);
        TAVIStreamInfo audio = info;
        audio.fccType = FourCC("auds");
        EXPECT_THROW(w.Begin(audio, h), EWriteError);
        TAVIStreamInfo still = info;
        still.dwRate = 0;
        EXPECT_THROW(w.Begin(still, h), EWriteError);
        BITMAPINFOHEADER rle = h;
        rle.biCompression = BI_RLE8;
        rle.biBitCount = 8;
        EXPECT_THROW(w.Begin(info, rle), EWriteError);
        EXPECT_THROW(w.WriteFrame("x", 1), EWriteError); // not begun
        w.Begin(info, h);
        const std::vector<uint8_t> shortFrame(18), frame(24); // rows of 9 bytes padded to 12
        EXPECT_THROW(w.WriteFrame(shortFrame.data(), shortFrame.size()), EWriteError);
        w.WriteFrame(frame.data(), frame.size());
        w.End();
        EXPECT_THROW(w.End(), EWriteError);
    }
    // A file is replaced only when the writing ends well.
    const std::string name = Dir.File("keep.avi");
    WriteAll(name, {1, 2, 3});
    // One frame, the writing ended or abandoned.
    auto writeFile = [&](bool End) {
        TAVIWriter w(AnsiString(name.c_str()));
        w.Begin(info, h);
        const std::vector<uint8_t> frame(24);
        w.WriteFrame(frame.data(), frame.size());
        if (End) w.End();
    };
    writeFile(false);
    EXPECT_EQ(ReadAll(name), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(Dir.Names(), std::vector<std::string>{"keep.avi"});
    writeFile(true);
    TAVIReader r;
    ASSERT_TRUE(r.Open(AnsiString(name.c_str()))) << r.ErrorText();
    EXPECT_EQ(r.FrameCount(), 1);
    EXPECT_FALSE(r.Open(AnsiString(Dir.File("missing.avi").c_str())));
    EXPECT_FALSE(r.ErrorText().empty());
    EXPECT_FALSE(r.IsOpen());
}

// A damaged or foreign file: a failure with its reason, or the frames that are whole.
TEST_F(PxAvi, DamagedFilesFailCleanly) {
    TAviSpec good;
    good.Frames = {FrameRows(Picture(5, 3, 0), 24), FrameRows(Picture(5, 3, 1), 24)};
    const std::vector<uint8_t> base = BuildAvi(good);
    const size_t strh = FindCode(base, "strh") + 8, strf = FindCode(base, "strf") + 8;
    const size_t hdrl = FindCode(base, "hdrl"), movi = FindCode(base, "movi");
    const size_t frame1 = FindCode(base, "00db", FindCode(base, "00db") + 4);
    using TEdit = std::function<void(std::vector<uint8_t>&)>;
    auto spec = [&](const std::function<void(TAviSpec&)>& Change) -> TEdit {
        return [Change, good](std::vector<uint8_t>& B) {
            TAviSpec s = good;
            Change(s);
            B = BuildAvi(s);
        };
    };
    struct TCase {
        const char* What;
        TEdit Edit;
        int32_t Frames; // -1: the open fails
        int32_t Readable;
    };
    const std::vector<TCase> cases = {
        {"empty", [](auto& B) { B.clear(); }, -1, 0},
        {"eleven bytes", [](auto& B) { B.resize(11); }, -1, 0},
        {"a WAVE file", [](auto& B) { std::memcpy(&B[8], "WAVE", 4); }, -1, 0},
        {"cut in the main header", [&](auto& B) { B.resize(hdrl + 30); }, -1, 0},
        {"cut in the stream header", [&](auto& B) { B.resize(strh + 10); }, -1, 0},
        {"cut in the frame header", [&](auto& B) { B.resize(strf + 20); }, -1, 0},
        {"header list past the end", [&](auto& B) { Set32At(B, hdrl - 4, 0x7FFFFFF0); }, -1, 0},
        {"header list over the limit", [&](auto& B) { Set32At(B, hdrl - 4, 0xFFFFFFF0); }, -1, 0},
        {"stream header too short", [&](auto& B) { Set32At(B, strh - 4, 20); }, -1, 0},
        {"stream header past its list", [&](auto& B) { Set32At(B, strh - 4, 5000); }, -1, 0},
        {"frame header size 0", [&](auto& B) { Set32At(B, strf, 0); }, -1, 0},
        {"frame header size past its chunk", [&](auto& B) { Set32At(B, strf, 41); }, -1, 0},
        {"frame header chunk too short", [&](auto& B) { Set32At(B, strf - 4, 16); }, -1, 0},
        {"width 0", spec([](TAviSpec& S) { S.Width = 0; }), -1, 0},
        {"height 0", spec([](TAviSpec& S) { S.Height = 0; }), -1, 0},
        {"negative width", spec([](TAviSpec& S) { S.Width = -5; }), -1, 0},
        {"width over the limit", spec([](TAviSpec& S) { S.Width = 40000; }), -1, 0},
        {"height of the smallest Int32", [&](auto& B) { Set32At(B, strf + 8, 0x80000000); }, -1, 0},
        {"too many pixels", spec([](TAviSpec& S) { S.Width = S.Height = 30000; }), -1, 0},
        {"12 bits", spec([](TAviSpec& S) { S.Bits = 12; }), -1, 0},
        {"1 bit", spec([](TAviSpec& S) { S.Bits = 1; }), -1, 0},
        {"MJPG frames", spec([](TAviSpec& S) { S.Compression = FourCC("MJPG"); }), -1, 0},
        {"bit fields", spec([](TAviSpec& S) {
             S.Compression = BI_BITFIELDS;
             S.Bits = 16;
         }),
         -1, 0},
        {"RLE8 top-down", spec([](TAviSpec& S) {
             S.Compression = BI_RLE8;
             S.Bits = 8;
             S.Height = -3;
         }),
         -1, 0},
        {"RLE4", spec([](TAviSpec& S) {
             S.Compression = BI_RLE4;
             S.Bits = 4;
         }),
         -1, 0},
        {"RLE8 picture far larger than the file", spec([](TAviSpec& S) {
             S.Compression = BI_RLE8;
             S.Bits = 8;
             S.Width = S.Height = 16000;
         }),
         -1, 0},
        {"no video stream", [&](auto& B) { std::memcpy(&B[strh], "auds", 4); }, -1, 0},
        {"frames before the headers",
         [&](auto& B) {
             std::memcpy(&B[hdrl], "movi", 4);
             std::memcpy(&B[movi], "hdrl", 4);
         },
         -1, 0},
        // Frames missing or damaged: the file opens with the frames that are there.
        {"no frames", spec([](TAviSpec& S) { S.Frames.clear(); }), 0, 0},
        {"cut in the second frame", [&](auto& B) { B.resize(frame1 + 20); }, 1, 1},
        {"cut after the second frame's header", [&](auto& B) { B.resize(frame1 + 8); }, 1, 1},
        {"frame size past the end", [&](auto& B) { Set32At(B, frame1 + 4, 0xFFFFFFF0); }, 1, 1},
        {"frames too short for their picture", spec([](TAviSpec& S) {
             S.Frames = {{1, 2, 3}, {4}};
         }),
         2, 0},
        {"first frame empty", spec([](TAviSpec& S) { S.Frames[0].clear(); }), 2, 1},
        {"huge stream length", spec([](TAviSpec& S) { S.Length = 0xFFFFFFFF - 1; }), 2, 2},
        {"huge colour count", spec([](TAviSpec& S) {
             S.Bits = 8;
             S.ClrUsed = 0xFFFFFFFF;
             S.Frames = {std::vector<uint8_t>(24)};
         }),
         1, 1},
        {"RIFF size past the end", [&](auto& B) { Set32At(B, 4, 0xFFFFFFFF); }, 2, 2},
        {"RIFF size cutting the frames", [&](auto& B) { Set32At(B, 4, uint32_t(frame1)); }, 1, 1},
        {"movi size past the end", [&](auto& B) { Set32At(B, movi - 4, 0xFFFFFFFF); }, 2, 2},
        {"a list inside the frames claiming everything",
         [&](auto& B) {
             std::memcpy(&B[frame1], "LIST", 4);
             Set32At(B, frame1 + 4, 0xFFFFFFFF);
         },
         1, 1},
        {"no index", spec([](TAviSpec& S) { S.Index = false; }), 2, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<uint8_t> bytes = base;
        c.Edit(bytes);
        TOpened o(bytes);
        if (c.Frames < 0) {
            EXPECT_FALSE(o.Ok);
            EXPECT_FALSE(o.Reader.IsOpen());
            EXPECT_EQ(o.Reader.ErrorText().rfind("AVI: ", 0), 0u) << o.Reader.ErrorText();
            // One prefix: before, the reasons raised inside the headers read "AVI: AVI: ...".
            EXPECT_EQ(o.Reader.ErrorText().find("AVI: ", 1), std::string::npos) << o.Reader.ErrorText();
            std::vector<uint8_t> dib{1};
            EXPECT_FALSE(o.Reader.GetFrame(0, dib));
            EXPECT_TRUE(dib.empty());
            continue;
        }
        ASSERT_TRUE(o.Ok) << o.Reader.ErrorText();
        EXPECT_EQ(o.Reader.FrameCount(), c.Frames);
        EXPECT_EQ(o.Reader.Info().dwLength, uint32_t(c.Frames));
        int32_t readable = 0;
        for (int32_t i = -1; i <= c.Frames; ++i) {
            std::vector<uint8_t> dib;
            if (o.Reader.GetFrame(i, dib)) {
                ++readable;
                EXPECT_FALSE(PictureOfDib(dib).Pixels.empty()) << "frame " << i;
            } else {
                EXPECT_TRUE(dib.empty());
                EXPECT_EQ(o.Reader.ErrorText().rfind("AVI: ", 0), 0u) << o.Reader.ErrorText();
                EXPECT_EQ(o.Reader.ErrorText().find("AVI: ", 1), std::string::npos) << o.Reader.ErrorText();
            }
        }
        EXPECT_EQ(readable, c.Readable);
    }
}

// A file whose only frame chunk claims more than the file holds has no picture: its open fails and says
// so, where before it opened with 0 frames and no word. With whole frames before it, such a chunk is
// a recording stopped early: the file opens with what it holds and says why the rest is missing, where
// before it said nothing. A whole file has nothing to say.
TEST_F(PxAvi, AFirstFrameClaimingMoreThanTheFileIsReported) {
    TAviSpec one;
    one.Frames = {FrameRows(Picture(5, 3, 0), 24)};
    one.Index = false;
    std::vector<uint8_t> bytes = BuildAvi(one);
    const size_t frame = FindCode(bytes, "00db");
    Set32At(bytes, frame + 4, 1000000);
    TOpened o(bytes);
    EXPECT_FALSE(o.Ok);
    EXPECT_EQ(o.Reader.ErrorText(), "AVI: the first frame claims 1000000 bytes, but the file holds " +
                                        std::to_string(bytes.size() - frame - 8) + " after its start");

    TAviSpec three = one;
    three.Frames.push_back(FrameRows(Picture(5, 3, 1), 24));
    three.Frames.push_back(FrameRows(Picture(5, 3, 2), 24));
    const std::vector<uint8_t> whole = BuildAvi(three);
    TOpened all(whole);
    ASSERT_TRUE(all.Ok) << all.Reader.ErrorText();
    EXPECT_EQ(all.Reader.FrameCount(), 3);
    EXPECT_EQ(all.Reader.Shortfall(), "");
    const size_t second = FindCode(whole, "00db", FindCode(whole, "00db") + 4);
    const size_t third = FindCode(whole, "00db", second + 4);
    struct TCase {
        const char* What;
        size_t Chunk;
        bool Cut; // the file ends inside the chunk; else its size claims 1000000 bytes
        int32_t Frames;
        const char* Rest;
    };
    for (const TCase& c :
         {TCase{"second frame too long", second, false, 1, "the frame before it is read"},
          TCase{"file ends in the third frame", third, true, 2, "the 2 frames before it are read"},
          TCase{"third frame too long", third, false, 2, "the 2 frames before it are read"}}) {
        SCOPED_TRACE(c.What);
        bytes = whole;
        if (c.Cut)
            bytes.resize(c.Chunk + 8 + 20);
        else
            Set32At(bytes, c.Chunk + 4, 1000000);
        const uint32_t claims = c.Cut ? uint32_t(whole[c.Chunk + 4] | whole[c.Chunk + 5] << 8) : 1000000u;
        TOpened kept(bytes);
        ASSERT_TRUE(kept.Ok) << kept.Reader.ErrorText();
        EXPECT_EQ(kept.Reader.FrameCount(), c.Frames);
        EXPECT_EQ(kept.Reader.Shortfall(), "AVI: frame " + std::to_string(c.Frames) + " claims " +
                                               std::to_string(claims) + " bytes, but the file holds " +
                                               std::to_string(bytes.size() - c.Chunk - 8) +
                                               " after its start: " + c.Rest);
        std::vector<uint8_t> dib;
        EXPECT_TRUE(kept.Reader.GetFrame(c.Frames - 1, dib)) << kept.Reader.ErrorText();
    }
}

// Frames written by ffmpeg as uncompressed 24-bit video at 25 frames a second read with their pixels
// and 40 ms a frame.
TEST_F(PxAvi, FfmpegFilesRead) {
    SKIP_WITHOUT(Ffmpeg, "ffmpeg");
    std::vector<TRaw> frames = {Picture(6, 4, 0), Picture(6, 4, 1), Picture(6, 4, 2)};
    std::vector<uint8_t> raw;
    for (const TRaw& f : frames) {
        const auto rows = FrameRows(f, 24, true, true);
        raw.insert(raw.end(), rows.begin(), rows.end());
    }
    WriteAll(Dir.File("in.raw"), raw);
    const std::string out = Dir.File("ffmpeg.avi");
    const TRun r = RunCommand(Ffmpeg + " -v error -y -f rawvideo -pix_fmt bgr24 -s 6x4 -r 25 -i " +
                              Dir.File("in.raw") + " -c:v rawvideo -pix_fmt bgr24 -r 25 " + out);
    ASSERT_EQ(r.Code, 0) << r.Out;
    TAVIReader a;
    ASSERT_TRUE(a.Open(AnsiString(out.c_str()))) << a.ErrorText();
    EXPECT_EQ(a.FrameCount(), 3);
    EXPECT_EQ(a.FrameTime(), 40);
    EXPECT_EQ(a.BitCount(), 24);
    for (int32_t i = 0; i < 3; ++i) {
        const TRaw p = FramePicture(a, i);
        EXPECT_EQ(p, frames[size_t(i)]) << i << ": " << FirstDifference(p, frames[size_t(i)]);
    }
}

// ffprobe counts our frames and reads their rate; ffmpeg decodes them to the pixels written.
TEST_F(PxAvi, OurFilesReadByFfprobe) {
    SKIP_WITHOUT(Ffprobe, "ffmpeg");
    SKIP_WITHOUT(Ffmpeg, "ffmpeg");
    const std::vector<TRaw> frames = {Picture(6, 4, 3), Picture(6, 4, 4), Picture(6, 4, 5), Picture(6, 4, 6)};
    struct TCase {
        int32_t Ms;
        const char* Rate;
    };
    for (const TCase& c : {TCase{40, "25/1"}, TCase{2500, "2/5"}}) {
        SCOPED_TRACE(c.Ms);
        const std::string name = Dir.File("ours" + std::to_string(c.Ms) + ".avi");
        WriteAll(name, WriteOurs(frames, c.Ms));
        const TRun p = RunCommand(Ffprobe + " -v error -count_frames -select_streams v:0 -show_entries " +
                                  "stream=codec_name,width,height,r_frame_rate,nb_read_frames " +
                                  "-of default=noprint_wrappers=1 " + name);
        ASSERT_EQ(p.Code, 0) << p.Out;
        for (const std::string& line :
             {std::string("codec_name=rawvideo"), std::string("width=6"), std::string("height=4"),
              "r_frame_rate=" + std::string(c.Rate), std::string("nb_read_frames=4")})
            EXPECT_NE(p.Out.find(line + "\n"), std::string::npos) << line << " in\n" << p.Out;
        const std::string raw = Dir.File("back.raw");
        const TRun d = RunCommand(Ffmpeg + " -v error -y -i " + name + " -f rawvideo -pix_fmt bgr24 " + raw);
        ASSERT_EQ(d.Code, 0) << d.Out;
        std::vector<uint8_t> want;
        for (const TRaw& f : frames) {
            const auto rows = FrameRows(f, 24, true, true);
            want.insert(want.end(), rows.begin(), rows.end());
        }
        EXPECT_EQ(ReadAll(raw), want);
    }
}

} // namespace
} // namespace pxavi_test
