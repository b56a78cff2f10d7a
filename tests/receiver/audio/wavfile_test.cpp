#include "receiver/audio/rxchain.h"
#include "receiver/audio/wavread.h"
#include "receiver/audio/wavwrite.h"
#include "tests/support/recordings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace wavfile_test {

namespace fs = std::filesystem;

namespace {

// The bytes this process has read from files and pipes so far (rchar of /proc/self/io).
uint64_t BytesReadByThisProcess() {
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

// A temporary folder removed with the fixture.
class WavFileTest : public testing::Test {
protected:
    void SetUp() override {
        Dir = fs::temp_directory_path() / ("kelvor_wav_" + std::to_string(::getpid()) + "_" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }
    std::string Path(const char* name) const { return (Dir / name).string(); }
    static std::vector<uint8_t> Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    fs::path Dir;
};

void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void PutId(std::vector<uint8_t>& b, const char* id) {
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(id[i]));
}
// Appends by copying element by element (g++ 12 reports a false overflow for vector::insert here).
void Append(std::vector<uint8_t>& b, const std::vector<uint8_t>& more) {
    for (uint8_t v : more)
        b.push_back(v);
}

std::vector<uint8_t> FmtChunk(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                              uint32_t size = 16, uint16_t align = 0) {
    std::vector<uint8_t> b;
    PutId(b, "fmt ");
    Put32(b, size);
    if (align == 0) align = uint16_t(channels * ((bits + 7) / 8));
    std::vector<uint8_t> body;
    Put16(body, tag);
    Put16(body, channels);
    Put32(body, rate);
    Put32(body, rate * align);
    Put16(body, align);
    Put16(body, bits);
    while (body.size() < size)
        body.push_back(0);
    body.resize(size);
    Append(b, body);
    if (size & 1) b.push_back(0);
    return b;
}

std::vector<uint8_t> Chunk(const char* id, const std::vector<uint8_t>& data, uint32_t declared = UINT32_MAX) {
    std::vector<uint8_t> b;
    PutId(b, id);
    Put32(b, declared == UINT32_MAX ? uint32_t(data.size()) : declared);
    Append(b, data);
    if (data.size() & 1) b.push_back(0);
    return b;
}

std::vector<uint8_t> Riff(const std::vector<std::vector<uint8_t>>& chunks, const char* form = "WAVE") {
    std::vector<uint8_t> body;
    PutId(body, form);
    for (const auto& c : chunks)
        Append(body, c);
    std::vector<uint8_t> b;
    PutId(b, "RIFF");
    Put32(b, uint32_t(body.size()));
    Append(b, body);
    return b;
}

std::vector<uint8_t> Samples16(const std::vector<int16_t>& s) {
    std::vector<uint8_t> b;
    for (int16_t v : s)
        Put16(b, uint16_t(v));
    return b;
}

} // namespace

TEST_F(WavFileTest, WriterProducesTheCanonicalHeader) {
    TWaveWrite w;
    ASSERT_EQ(w.Open(Path("a.wav"), 2, 16, 22050), 0);
    std::vector<int16_t> s = {1, -1, 2, -2, 3, -3};
    EXPECT_EQ(w.Write(s.data(), 3), 0);
    EXPECT_EQ(w.Close(), 0);
    std::vector<uint8_t> b = Bytes(Path("a.wav"));
    std::vector<uint8_t> expected = Riff({FmtChunk(1, 2, 22050, 16), Chunk("data", Samples16(s))});
    EXPECT_EQ(b, expected);
}

TEST_F(WavFileTest, EmptyCaptureIsA44ByteFile) {
    TWaveWrite w;
    ASSERT_EQ(w.Open(Path("e.wav"), 1, 16, 11025), 0);
    EXPECT_EQ(w.Close(), 0);
    std::vector<uint8_t> b = Bytes(Path("e.wav"));
    ASSERT_EQ(b.size(), 44u);
    EXPECT_EQ(b[4] | b[5] << 8 | b[6] << 16 | b[7] << 24, 36);
    EXPECT_EQ(b[40] | b[41] << 8 | b[42] << 16 | b[43] << 24, 0);
    EXPECT_EQ(w.Close(), 1);
    EXPECT_EQ(w.Write(b.data(), 1), 1);
}

// The header is brought up to date after more than 661500 bytes, not at exactly 661500.
TEST_F(WavFileTest, HeaderIsUpdatedPastTheInterval) {
    TWaveWrite w;
    ASSERT_EQ(w.Open(Path("u.wav"), 1, 16, 11025), 0);
    std::vector<int16_t> s(661500 / 2, 7);
    ASSERT_EQ(w.Write(s.data(), int32_t(s.size())), 0);
    auto headerSize = [&] {
        std::ifstream in(Path("u.wav"), std::ios::binary);
        in.seekg(40);
        uint8_t d[4] = {};
        in.read(reinterpret_cast<char*>(d), 4);
        return uint32_t(d[0] | d[1] << 8 | d[2] << 16 | d[3] << 24);
    };
    EXPECT_EQ(headerSize(), 0u);
    ASSERT_EQ(w.Write(s.data(), 1), 0);
    EXPECT_EQ(headerSize(), 661502u);
    EXPECT_EQ(w.Close(), 0);
}

// The 32-bit sizes cannot describe 4 GiB: the writer closes the file, its header describing what it
// holds, instead of wrapping the sizes.
TEST_F(WavFileTest, WriterStopsBeforeTheSizesWrap) {
    TWaveWrite w;
    ASSERT_EQ(w.Open(Path("big.wav"), 8, 16, 48000), 0);
    std::vector<int16_t> s(8 * 100, 1);
    ASSERT_EQ(w.Write(s.data(), 100), 0);
    // 2^28 frames of 16 bytes are 4 GiB; nothing is read from the buffer when the size is refused.
    EXPECT_EQ(w.Write(s.data(), 1 << 28), 3);
    EXPECT_FALSE(w.IsOpen());
    EXPECT_EQ(w.Write(s.data(), 1), 1);
    EXPECT_EQ(w.Close(), 1);
    TWaveRead r;
    ASSERT_EQ(r.Open(Path("big.wav")), 0);
    EXPECT_EQ(r.GetDataLeft(), 1600);
}

TEST_F(WavFileTest, WriterOpenFailsForAMissingFolder) {
    TWaveWrite w;
    EXPECT_EQ(w.Open(Path("no/such/folder.wav"), 1, 16, 11025), 1);
    EXPECT_FALSE(w.IsOpen());
}

TEST_F(WavFileTest, WriteErrorClosesTheFile) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    TWaveWrite w;
    ASSERT_EQ(w.Open("/dev/full", 1, 16, 11025), 0);
    std::vector<int16_t> s(100000, 3);
    int32_t r = 0;
    for (int i = 0; i < 10 && r == 0; ++i)
        r = w.Write(s.data(), int32_t(s.size()));
    EXPECT_EQ(r, 2);
    EXPECT_FALSE(w.IsOpen());
}

TEST(WavRead, ReadsTheFirstChannelAndWidens8BitSamples) {
    TWaveRead r;
    std::vector<uint8_t> stereo =
        Riff({FmtChunk(1, 2, 11025, 16), Chunk("data", Samples16({100, -5, -200, 6, 300, 7}))});
    ASSERT_EQ(r.OpenMemory(stereo.data(), stereo.size()), 0);
    EXPECT_TRUE(r.FormatSupported());
    EXPECT_EQ(r.ReadFrame(), 100);
    EXPECT_EQ(r.ReadFrame(), -200);
    EXPECT_EQ(r.ReadFrame(), 300);
    EXPECT_EQ(r.ReadFrame(), 0);
    EXPECT_EQ(r.GetDataLeft(), 0);

    std::vector<uint8_t> mono8 = Riff({FmtChunk(1, 1, 8000, 8), Chunk("data", {0x80, 0xFF, 0x00, 0x81})});
    ASSERT_EQ(r.OpenMemory(mono8.data(), mono8.size()), 0);
    EXPECT_TRUE(r.FormatSupported());
    EXPECT_EQ(r.ReadFrame(), 0);
    EXPECT_EQ(r.ReadFrame(), 32385);
    EXPECT_EQ(r.ReadFrame(), -32640);
    EXPECT_EQ(r.ReadFrame(), 255);
}

TEST(WavRead, ReductionFollowsTheRate) {
    const std::pair<uint32_t, int32_t> cases[] = {{8000, 1},  {11025, 1}, {16536, 1}, {16537, 2}, {22050, 2},
                                                  {33074, 2}, {33075, 4}, {44100, 4}, {48000, 4}};
    for (auto [rate, reduction] : cases) {
        std::vector<uint8_t> f = Riff({FmtChunk(1, 1, rate, 16), Chunk("data", Samples16({1, 2}))});
        TWaveRead r;
        ASSERT_EQ(r.OpenMemory(f.data(), f.size()), 0);
        EXPECT_EQ(r.GetReduction(), reduction) << rate;
    }
}

// Frames wider than 16 bytes are never read.
TEST(WavRead, WideFramesReadAsZero) {
    std::vector<uint8_t> f =
        Riff({FmtChunk(1, 9, 11025, 16), Chunk("data", std::vector<uint8_t>(18 * 3, 1))});
    TWaveRead r;
    ASSERT_EQ(r.OpenMemory(f.data(), f.size()), 0);
    EXPECT_FALSE(r.FormatSupported());
    EXPECT_EQ(r.ReadFrame(), 0);
    EXPECT_EQ(r.GetDataLeft(), 54);
}

// Odd-sized chunks are padded, longer fmt chunks are read as far as the record goes, unknown chunks
// are skipped.
TEST(WavRead, SkipsPaddingExtensionsAndOtherChunks) {
    std::vector<uint8_t> f = Riff({Chunk("JUNK", {1, 2, 3}), FmtChunk(1, 1, 22050, 16, 40),
                                   Chunk("LIST", {9, 9, 9, 9, 9}), Chunk("data", Samples16({1234, -4321}))});
    TWaveRead r;
    ASSERT_EQ(r.OpenMemory(f.data(), f.size()), 0);
    EXPECT_EQ(r.GetFormat().SampleRate, 22050u);
    EXPECT_EQ(r.GetFormat().BitsPerSample, 16);
    EXPECT_TRUE(r.FormatSupported());
    EXPECT_EQ(r.ReadFrame(), 1234);
    EXPECT_EQ(r.ReadFrame(), -4321);
}

// PCM with 8 bits, or 9 to 16 bits in two bytes, is decoded; fewer bits, 24- and 32-bit PCM, float and
// an extensible record without a sub-format are opened but not supported.
TEST(WavRead, SupportsPcmUpTo16Bits) {
    struct TCase {
        uint16_t Tag, Channels, Bits;
        bool Supported;
    };
    const TCase cases[] = {{1, 1, 8, true},   {1, 2, 16, true},  {1, 1, 9, true},        {1, 2, 12, true},
                           {1, 1, 15, true},  {1, 1, 7, false},  {1, 1, 17, false},      {1, 1, 24, false},
                           {1, 1, 32, false}, {3, 1, 32, false}, {0xFFFE, 1, 16, false}, {2, 1, 4, false},
                           {1, 0, 16, false}};
    for (const TCase& c : cases) {
        std::vector<uint8_t> f = Riff({FmtChunk(c.Tag, c.Channels, 44100, c.Bits, c.Tag == 0xFFFE ? 40 : 16),
                                       Chunk("data", std::vector<uint8_t>(64, 0))});
        TWaveRead r;
        ASSERT_EQ(r.OpenMemory(f.data(), f.size()), 0);
        EXPECT_EQ(r.FormatSupported(), c.Supported) << c.Tag << " " << c.Bits;
    }
    // A block alignment that does not match the channels and bits.
    std::vector<uint8_t> f =
        Riff({FmtChunk(1, 2, 11025, 16, 16, 2), Chunk("data", std::vector<uint8_t>(8, 0))});
    TWaveRead r;
    ASSERT_EQ(r.OpenMemory(f.data(), f.size()), 0);
    EXPECT_FALSE(r.FormatSupported());
}

// The extensible format record: tag 0xFFFE, 22 extra bytes with the valid bits, the channel mask and
// the sub-format GUID, whose first two bytes are the sample format's tag.
std::vector<uint8_t> ExtensibleFmtChunk(uint16_t channels, uint32_t rate, uint16_t bits, uint16_t subFormat) {
    std::vector<uint8_t> body;
    const uint16_t align = uint16_t(channels * ((bits + 7) / 8));
    Put16(body, 0xFFFE);
    Put16(body, channels);
    Put32(body, rate);
    Put32(body, rate * align);
    Put16(body, align);
    Put16(body, bits);
    Put16(body, 22);
    Put16(body, bits);
    Put32(body, channels == 1 ? 4u : 3u);
    Put16(body, subFormat);
    for (uint8_t b : {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71})
        body.push_back(b);
    return Chunk("fmt ", body);
}

// What recording programs write for more than two channels or more than 16 bits, and some for every
// file: the extensible format. With the PCM sub-format its samples are read as plain PCM; with another
// sub-format (IEEE float) the file is refused, and the reason names it.
TEST(WavRead, ExtensibleFormatWithThePcmSubFormatIsRead) {
    std::vector<uint8_t> f =
        Riff({ExtensibleFmtChunk(2, 11025, 16, 1), Chunk("data", Samples16({1234, 7, -4321, 8}))});
    TWaveRead r;
    ASSERT_EQ(r.OpenMemory(f.data(), f.size()), 0);
    EXPECT_TRUE(r.FormatSupported());
    EXPECT_EQ(r.FormatProblem(), "");
    EXPECT_EQ(r.ReadFrame(), 1234);
    EXPECT_EQ(r.ReadFrame(), -4321);

    std::vector<uint8_t> floats =
        Riff({ExtensibleFmtChunk(1, 11025, 32, 3), Chunk("data", std::vector<uint8_t>(16, 0))});
    TWaveRead g;
    ASSERT_EQ(g.OpenMemory(floats.data(), floats.size()), 0);
    EXPECT_FALSE(g.FormatSupported());
    EXPECT_EQ(g.FormatProblem(), "not PCM (extensible format, sub-format 3); only PCM samples are decoded");
    // A sub-format GUID that is not one of the standard ones names no sample format.
    std::vector<uint8_t> odd = Riff({ExtensibleFmtChunk(1, 11025, 16, 1), Chunk("data", Samples16({5}))});
    odd[20 + 24 + 10] ^= 0xFF; // a byte of the GUID's tail (RIFF header 12, chunk header 8, record 24)
    TWaveRead h;
    ASSERT_EQ(h.OpenMemory(odd.data(), odd.size()), 0);
    EXPECT_FALSE(h.FormatSupported());
}

// Malformed headers each give their clean code; none reads outside the bytes.
TEST(WavRead, MalformedFilesGiveTheirCodes) {
    std::vector<uint8_t> data = Chunk("data", Samples16({1, 2, 3}));
    struct TCase {
        const char* What;
        std::vector<uint8_t> Bytes;
        int32_t Code;
    };
    std::vector<uint8_t> truncatedFmt = Riff({FmtChunk(1, 1, 8000, 16)});
    truncatedFmt.resize(truncatedFmt.size() - 6);
    std::vector<uint8_t> hugeChunk = Riff({Chunk("JUNK", {}, 0xFFFFFFF0u), FmtChunk(1, 1, 8000, 16), data});
    const TCase cases[] = {
        {"empty", {}, -2},
        {"not riff", {'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, -2},
        {"other form", Riff({FmtChunk(1, 1, 8000, 16), data}, "AVI "), -2},
        {"eleven bytes", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V'}, -2},
        {"no fmt", Riff({data}), -3},
        {"only other chunks", Riff({Chunk("LIST", {1, 2})}), -3},
        {"fmt shorter than 16", Riff({FmtChunk(1, 1, 8000, 16, 14), data}), -4},
        {"fmt cut by the end of the file", truncatedFmt, -4},
        {"no data", Riff({FmtChunk(1, 1, 8000, 16)}), -5},
        {"data before fmt", Riff({data, FmtChunk(1, 1, 8000, 16)}), -5},
        {"chunk size beyond the file", hugeChunk, -3},
    };
    for (const TCase& c : cases) {
        TWaveRead r;
        EXPECT_EQ(r.OpenMemory(c.Bytes.data(), c.Bytes.size()), c.Code) << c.What;
        EXPECT_FALSE(r.IsOpen()) << c.What;
        EXPECT_EQ(r.ReadFrame(), 0);
    }
    TWaveRead r;
    EXPECT_EQ(r.Open("/no/such/file.wav"), -1);
}

// A data size larger than the file is cut to the real end of the file.
TEST(WavRead, BogusDataSizeStopsAtTheRealEnd) {
    std::vector<uint8_t> f =
        Riff({FmtChunk(1, 1, 8000, 16), Chunk("data", Samples16({5, 6, 7}), 0x80000000u)});
    TWaveRead r;
    ASSERT_EQ(r.OpenMemory(f.data(), f.size()), 0);
    EXPECT_EQ(r.GetDataLeft(), 6);
    EXPECT_EQ(r.ReadFrame(), 5);
    EXPECT_EQ(r.ReadFrame(), 6);
    EXPECT_EQ(r.ReadFrame(), 7);
    EXPECT_EQ(r.GetDataLeft(), 0);
    EXPECT_EQ(r.ReadFrame(), 0);
}

// The real recording's header claims 2 GiB of data; it reads its 345000 frames and stops.
TEST(WavRead, RealRecordingReadsToItsRealEnd) {
    const std::string path = Testsupport::Recording("rtty/dwd_rtty_50bd_450hz_8k.wav");
    KELVOR_NEED_RECORDING(path);
    TWaveRead r;
    ASSERT_EQ(r.Open(path), 0);
    EXPECT_TRUE(r.FormatSupported());
    EXPECT_EQ(r.GetFormat().SampleRate, 8000u);
    int64_t size = int64_t(fs::file_size(path));
    EXPECT_EQ(r.GetDataLeft(), size - 44);
    int64_t frames = 0, energy = 0;
    while (r.GetDataLeft() >= 2) {
        int32_t v = r.ReadFrame();
        energy += int64_t(v) * v;
        ++frames;
    }
    EXPECT_EQ(frames, (size - 44) / 2);
    EXPECT_GT(energy, 0);
    EXPECT_EQ(r.ReadFrame(), 0);
}

// 22050 Hz through one halving filter and 44100 Hz through both: a reduced sample is rounded and
// saturated to 16 bits (the filters' overshoot on a full-scale square would otherwise wrap).
TEST(WavRead, ReducedSamplesSaturate) {
    for (uint32_t rate : {22050u, 44100u}) {
        std::vector<int16_t> s;
        for (int i = 0; i < 4000; ++i)
            s.push_back((i / 200) % 2 ? 32767 : -32768);
        std::vector<uint8_t> f = Riff({FmtChunk(1, 1, rate, 16), Chunk("data", Samples16(s))});
        TWaveRead r;
        ASSERT_EQ(r.OpenMemory(f.data(), f.size()), 0);
        Decimator2 halver;
        Decimator2Ex halver57;
        halver57.SetTaps(Filtertaps::InputTaps57.Count, Filtertaps::InputTaps57.Taps);
        int saturated = 0;
        for (size_t i = 0; i + 4 <= s.size(); i += rate == 22050u ? 2 : 4) {
            double y;
            if (rate == 22050u) {
                y = halver.Process(s[i]);
                halver.Process(s[i + 1]);
            } else {
                double a = halver57.Process(s[i]);
                halver57.Process(s[i + 1]);
                double b = halver57.Process(s[i + 2]);
                halver57.Process(s[i + 3]);
                y = halver.Process(a);
                halver.Process(b);
            }
            double v = std::floor(y + 0.5);
            if (v > 32767 || v < -32768) ++saturated;
            v = std::max(-32768.0, std::min(32767.0, v));
            ASSERT_EQ(r.ReadSample(), v) << rate << " " << i;
        }
        EXPECT_GT(saturated, 0) << rate;
    }
}

// The file road's block path reads the same samples as the sample-by-sample path (within one unit
// of rounding) at every reduction.
TEST(WavRead, BlockReadingMatchesSampleBySample) {
    for (uint32_t rate : {8000u, 22050u, 44100u, 48000u}) {
        std::vector<int16_t> s;
        for (int i = 0; i < 30000; ++i)
            s.push_back(
                int16_t(std::lround(15000 * std::sin(i * 0.01 * (1 + i % 7)) + (i * 7919) % 4001 - 2000)));
        std::vector<uint8_t> f = Riff({FmtChunk(1, 1, rate, 16), Chunk("data", Samples16(s))});
        TWaveRead a, b;
        ASSERT_EQ(a.OpenMemory(f.data(), f.size()), 0);
        ASSERT_EQ(b.OpenMemory(f.data(), f.size()), 0);
        int16_t block[777];
        while (b.GetDataLeft() >= 2) {
            a.ReadSamples(block, 777);
            for (int16_t v : block)
                ASSERT_NEAR(v, b.ReadSample(), 1) << rate;
        }
        EXPECT_EQ(a.GetDataLeft(), 0);
    }
}

// Files of 4000 to 192000 Hz are decoded (the low rates of real recordings among them); every other
// rate is refused as an unsupported format, before any decoding (a rate of 4000000000 Hz used to
// decode nothing and call it success).
TEST(WavRead, SampleRatesOutsideTheSupportedRangeAreUnsupported) {
    const std::pair<uint32_t, bool> cases[] = {
        {0, false},      {1, false},           {3999, false},       {4000, true},   {5512, true},
        {6000, true},    {7350, true},         {7900, true},        {7920, true},   {8000, true},
        {11025, true},   {44100, true},        {96000, true},       {192000, true}, {192001, false},
        {384000, false}, {4000000000u, false}, {0xFFFFFFFFu, false}};
    for (auto [rate, supported] : cases) {
        std::vector<uint8_t> f = Riff({FmtChunk(1, 1, rate, 16), Chunk("data", Samples16({1, 2, 3, 4}))});
        TWaveRead r;
        ASSERT_EQ(r.OpenMemory(f.data(), f.size()), 0) << rate;
        EXPECT_EQ(r.FormatSupported(), supported) << rate;
        EXPECT_EQ(TWaveRead::SampleRateSupported(rate), supported) << rate;
        auto chain = std::make_unique<TRxChain>();
        EXPECT_EQ(chain->StartFileDecodingMemory(f.data(), f.size()),
                  supported ? TRxChain::fdOk : TRxChain::fdUnsupported)
            << rate;
    }
}

// Files as writers really leave them still open: other chunks before and after the data, a chunk of
// odd size with or without its pad byte, and a data size that a writer that stopped never fixed.
TEST(WavRead, RealWorldChunkLayoutsOpen) {
    const std::vector<uint8_t> samples = Samples16({11, -22, 33});
    std::vector<uint8_t> unpadded = Riff({FmtChunk(1, 1, 11025, 16), Chunk("LIST", {'I', 'N', 'F'})});
    unpadded.pop_back(); // the pad byte after the three-byte LIST chunk left out
    Append(unpadded, Chunk("data", samples));
    // A format chunk of odd size (17 bytes) whose pad byte was left out.
    std::vector<uint8_t> oddFormat = FmtChunk(1, 1, 11025, 16, 17);
    oddFormat.pop_back();
    Append(oddFormat, Chunk("data", samples));
    std::vector<uint8_t> unpaddedFormat = Riff({oddFormat});
    struct TCase {
        const char* What;
        std::vector<uint8_t> Bytes;
        int64_t DataLeft;
    };
    const TCase cases[] = {
        {"fact and LIST",
         Riff({FmtChunk(1, 1, 11025, 16), Chunk("fact", {3, 0, 0, 0}), Chunk("data", samples),
               Chunk("LIST", {'I', 'N', 'F', 'O'})}),
         6},
        {"odd chunk with its pad byte",
         Riff({Chunk("JUNK", {7}), FmtChunk(1, 1, 11025, 16), Chunk("data", samples)}), 6},
        {"odd chunk without its pad byte", unpadded, 6},
        {"odd format chunk without its pad byte", unpaddedFormat, 6},
        {"data size never fixed", Riff({FmtChunk(1, 1, 11025, 16), Chunk("data", samples, 0)}), 6},
        {"data size of a stream", Riff({FmtChunk(1, 1, 11025, 16), Chunk("data", samples, 0xFFFFFFFFu)}), 6},
    };
    for (const TCase& c : cases) {
        TWaveRead r;
        ASSERT_EQ(r.OpenMemory(c.Bytes.data(), c.Bytes.size()), 0) << c.What;
        EXPECT_TRUE(r.FormatSupported()) << c.What;
        EXPECT_EQ(r.GetDataLeft(), c.DataLeft) << c.What;
        EXPECT_EQ(r.ReadFrame(), 11) << c.What;
        EXPECT_EQ(r.ReadFrame(), -22) << c.What;
    }
}

// Bytes that are no chunk headers end the search at once, and a walk through more chunks than any
// real file has ends too: nothing is scanned a few bytes at a time.
TEST(WavRead, FilesThatAreNoWavFilesAreRefusedAtOnce) {
    std::vector<uint8_t> manyChunks = Riff({});
    for (int i = 0; i < 5000; ++i)
        Append(manyChunks, Chunk("JUNK", {}));
    Append(manyChunks, FmtChunk(1, 1, 11025, 16));
    Append(manyChunks, Chunk("data", Samples16({1})));
    std::vector<uint8_t> text(100000, 'x');
    std::vector<uint8_t> headerThenZeros = Riff({});
    headerThenZeros.resize(100000, 0);
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"zeros", std::vector<uint8_t>(100000, 0)},
        {"RIFF header followed by zeros", headerThenZeros},
        {"text", text},
        {"more chunks than a real file", manyChunks},
    };
    const int32_t codes[] = {-2, -3, -2, -3};
    for (size_t i = 0; i < std::size(cases); ++i) {
        TWaveRead r;
        EXPECT_EQ(r.OpenMemory(cases[i].second.data(), cases[i].second.size()), codes[i]) << cases[i].first;
    }
}

// Large files (sparse, so they take no disk space) of zeros, with and without a RIFF header: the
// reader looks at a few headers, not at the whole body.
TEST_F(WavFileTest, LargeFilesOfZerosAreRefusedWithoutScanningThem) {
    std::vector<uint8_t> header = Riff({});
    header.resize(12);
    for (bool withHeader : {false, true}) {
        const std::string path = Path(withHeader ? "header.wav" : "zeros.wav");
        {
            std::ofstream out(path, std::ios::binary);
            if (withHeader)
                out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
        }
        fs::resize_file(path, uintmax_t(2) << 30);
        // A scan through the body would read the 2 GB: the bytes this process reads tell.
        const uint64_t before = BytesReadByThisProcess();
        TWaveRead r;
        EXPECT_EQ(r.Open(path), withHeader ? -3 : -2);
        EXPECT_LT(BytesReadByThisProcess() - before, uint64_t(16) << 20);
    }
}

// The kept malformed files: each is refused by the file road with a clean code.
TEST(WavRead, KeptMalformedFilesAreRefused) {
    const fs::path dir = fs::path(KELVOR_SOURCE_DIR) / "tests/data/malformed/wavread";
    int32_t files = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto chain = std::make_unique<TRxChain>();
        const int32_t code = chain->StartFileDecodingMemory(b.data(), b.size());
        EXPECT_TRUE(code == TRxChain::fdOpenError || code == TRxChain::fdUnsupported) << e.path();
        EXPECT_EQ(chain->FileDecoding, 0) << e.path();
        ++files;
    }
    EXPECT_GE(files, 7);
}

} // namespace wavfile_test
