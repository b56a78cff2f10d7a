// The file road end to end: signals synthesised at the usual card and file rates, written through
// the WAV writer, read back through the reader and its rate reduction, converted to 11025 samples
// per second and cut into blocks by the block step.
#include "receiver/audio/rxchain.h"
#include "tests/support/recordings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace rxchain_fileroad_test {

namespace fs = std::filesystem;

namespace {

class TNullHost : public TRxHost {
public:
    void PutBaudot(int32_t) override {}
    void PutNavtexChar(int32_t) override {}
    void PutChar(uint8_t) override {}
    void PutString(const char*) override {}
    void SaveMessage(AnsiString&) override {}
    void FrameMessage(uint8_t, int32_t) override {}
    void CaptureWriteFailed() override { ++CaptureFailures; }
    HWND MainWindow() const override { return nullptr; }
    int CaptureFailures = 0;
};

class FileRoad : public testing::Test {
protected:
    void SetUp() override {
        Dir = fs::temp_directory_path() / ("kelvor_fileroad_" + std::to_string(::getpid()) + "_" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(Dir);
        Chain = std::make_unique<TRxChain>();
        Chain->SetHost(&Host);
        Chain->SetOnBlock([this](const int16_t* s, int32_t n) { Output.insert(Output.end(), s, s + n); });
    }
    void TearDown() override { fs::remove_all(Dir); }
    std::string Path(const std::string& name) const { return (Dir / name).string(); }

    // Decodes a file at full speed, as FastD does.
    int32_t Decode(const std::string& path) {
        int32_t r = Chain->StartFileDecoding(path);
        if (r != TRxChain::fdOk) return r;
        EXPECT_EQ(Chain->FileDecoding, 1);
        while (Chain->FileDataLeft())
            Chain->DecodeFileStep();
        Chain->FinishFileDecoding();
        EXPECT_EQ(Chain->FileDecoding, 0);
        EXPECT_EQ(Chain->FileBlockFlag, 0);
        return r;
    }

    static void WriteWav(const std::string& path, uint32_t rate, uint16_t channels, uint16_t bits,
                         const std::vector<int16_t>& interleaved) {
        TWaveWrite w;
        ASSERT_EQ(w.Open(path, channels, bits, rate), 0);
        if (bits == 8) {
            std::vector<uint8_t> b;
            for (int16_t v : interleaved)
                b.push_back(uint8_t((v >> 8) + 128));
            ASSERT_EQ(w.Write(b.data(), int32_t(b.size() / channels)), 0);
        } else {
            ASSERT_EQ(w.Write(interleaved.data(), int32_t(interleaved.size() / channels)), 0);
        }
        ASSERT_EQ(w.Close(), 0);
    }

    // The strongest bin of the peak-hold spectrum between two bins.
    int PeakBin(int from, int to) const {
        int best = from;
        for (int b = from; b <= to; ++b)
            if (Chain->SlowSpectrum[b] > Chain->SlowSpectrum[best]) best = b;
        return best;
    }

    fs::path Dir;
    TNullHost Host;
    std::unique_ptr<TRxChain> Chain;
    std::vector<int16_t> Output;
};

// Blocks from a file of frames at rate: each step pushes 2048 samples of the reduced rate (the
// last one padded with zeros), then 2048 zeros complete the last block.
size_t ExpectedBlocks(size_t frames, uint32_t rate) {
    size_t reduction = rate < 16537 ? 1 : rate < 33075 ? 2 : 4;
    size_t steps = (frames + 2048 * reduction - 1) / (2048 * reduction);
    double reduced = double(rate) / double(reduction);
    return size_t(double(steps * 2048 + 2048) * 11025.0 / reduced) / 2048;
}

// FSK at 50 Bd with a 450 Hz shift, offset from its nominal tones, with noise.
struct TFskSignal {
    double Low, High, Baud;
    std::vector<int> Bits;
    std::vector<int16_t> Make(uint32_t rate, double seconds, double amplitude, double noise,
                              std::mt19937& rng) const {
        std::normal_distribution<double> n(0, noise);
        std::vector<int16_t> s;
        double phase = 0;
        size_t count = size_t(seconds * rate);
        for (size_t i = 0; i < count; ++i) {
            size_t bit = size_t(i * Baud / rate);
            double f = Bits[bit % Bits.size()] ? Low : High; // a 1 (mark) on the lower tone
            phase += 2 * M_PI * f / rate;
            double v = amplitude * std::sin(phase) + n(rng);
            s.push_back(int16_t(std::max(-32768.0, std::min(32767.0, std::round(v)))));
        }
        return s;
    }
};

} // namespace

// At every rate the tones come out as the two peaks of the spectrum, and the FSK front end on the
// decoded stream recovers every bit (SNR about 12 dB in the 5.5 kHz band, 7 Hz frequency offset).
TEST_F(FileRoad, FskAtEveryRateSurvivesTheRoad) {
    const uint32_t seed = 8675309;
    std::printf("seed %u\n", seed);
    std::mt19937 rng(seed);
    TFskSignal fsk{1007.0, 1457.0, 50.0, {}};
    for (int i = 0; i < 150; ++i)
        fsk.Bits.push_back(int(rng() & 1));
    for (uint32_t rate : {5512u, 7350u, 8000u, 11025u, 22050u, 44100u, 48000u}) {
        SCOPED_TRACE(rate);
        Chain = std::make_unique<TRxChain>();
        Chain->SetOnBlock([this](const int16_t* s, int32_t n) { Output.insert(Output.end(), s, s + n); });
        Output.clear();
        std::string path = Path("fsk" + std::to_string(rate) + ".wav");
        WriteWav(path, rate, 1, 16, fsk.Make(rate, 3.0, 8000, 2000, rng));
        ASSERT_EQ(Decode(path), TRxChain::fdOk);
        // Whole steps of 2048 samples at the reduced rate and the 2048 flushing zeros, at 11025 per
        // second, cut into blocks.
        EXPECT_EQ(Output.size() / 2048, ExpectedBlocks(size_t(3.0 * rate), rate));

        int low = PeakBin(55, 240), high = PeakBin(241, 557);
        EXPECT_NEAR(low, 1007.0 * 2048 / 11025, 1.0);
        EXPECT_NEAR(high, 1457.0 * 2048 / 11025, 1.0);

        // The front end at the nominal tones (1000 and 1450 Hz): 50 Bd rate class, soft values per
        // output; each bit decided at the best sampling phase found over the first half.
        TFskDetector d(Chain->SineTable);
        d.SetupBaud(50);
        d.SetTones(int32_t(std::lround(1000.0 * 32768 / 11025)),
                   int32_t(std::lround(1450.0 * 32768 / 11025)));
        std::vector<double> soft;
        for (int16_t v : Output)
            if (d.Process(v)) soft.push_back(std::hypot(d.Out[0], d.Out[2]) - std::hypot(d.Out[1], d.Out[3]));
        const double perBit = 918.75 / 50;
        int bestErrors = 1 << 30;
        for (int lag = 0; lag < 60; ++lag) {
            int errors = 0;
            for (size_t b = 5; b < 140; ++b) {
                size_t at = size_t((b + 0.5) * perBit) + size_t(lag);
                if (at >= soft.size()) break;
                errors += (soft[at] > 0) != (fsk.Bits[b] == 1);
            }
            bestErrors = std::min(bestErrors, errors);
        }
        EXPECT_EQ(bestErrors, 0);
    }
}

// 8-bit files are widened to 16 bits, and files of 9 to 15 significant bits in 16-bit frames are
// read as 16-bit: both decode as well.
TEST_F(FileRoad, EightAndTwelveBitFilesDecode) {
    for (uint16_t bits : {8, 12}) {
        SCOPED_TRACE(bits);
        Chain = std::make_unique<TRxChain>();
        std::vector<int16_t> s;
        for (int i = 0; i < 11025; ++i)
            s.push_back(int16_t(std::lround(20000 * std::sin(2 * M_PI * 1500.0 * i / 11025)) & ~0xF));
        WriteWav(Path("t.wav"), 11025, 1, bits, s);
        ASSERT_EQ(Decode(Path("t.wav")), TRxChain::fdOk);
        EXPECT_EQ(PeakBin(55, 557), int(std::lround(1500.0 * 2048 / 11025)));
    }
}

// A 44100 Hz stereo file decodes its left channel through both halving filters.
TEST_F(FileRoad, StereoFileDecodesTheLeftChannel) {
    std::vector<int16_t> s;
    for (int i = 0; i < 44100; ++i) {
        s.push_back(int16_t(std::lround(12000 * std::sin(2 * M_PI * 800.0 * i / 44100))));
        s.push_back(int16_t(std::lround(12000 * std::sin(2 * M_PI * 2500.0 * i / 44100))));
    }
    WriteWav(Path("st.wav"), 44100, 2, 16, s);
    ASSERT_EQ(Decode(Path("st.wav")), TRxChain::fdOk);
    int bin800 = int(std::lround(800.0 * 2048 / 11025)), bin2500 = int(std::lround(2500.0 * 2048 / 11025));
    EXPECT_EQ(PeakBin(55, 557), bin800);
    // What shows at 2500 Hz is only the window leakage of the 800 Hz tone.
    EXPECT_LT(Chain->SlowSpectrum[bin2500], Chain->SlowSpectrum[bin800] * 1e-2);
}

// A file shorter than one block still gives a block: its one step is padded with zeros, and the
// trailing zeros complete the next (a 8000 Hz file: 2822 samples per step, 1 block and 774 left,
// which the flush completes).
TEST_F(FileRoad, ShortFileGivesWholeBlocks) {
    WriteWav(Path("short.wav"), 11025, 1, 16, std::vector<int16_t>(500, 1000));
    ASSERT_EQ(Decode(Path("short.wav")), TRxChain::fdOk);
    ASSERT_EQ(Output.size(), 4096u);
    EXPECT_EQ(Output[0], 1000);
    EXPECT_EQ(Output[499], 1000);
    EXPECT_EQ(Output[500], 0);
    EXPECT_EQ(Chain->BlockFill, 0);
    Output.clear();
    WriteWav(Path("short8k.wav"), 8000, 1, 16, std::vector<int16_t>(500, 1000));
    ASSERT_EQ(Decode(Path("short8k.wav")), TRxChain::fdOk);
    EXPECT_EQ(Output.size(), 2u * 2048);
    EXPECT_EQ(Output.size() / 2048, ExpectedBlocks(500, 8000));
}

// A file at the working rate, with the card uncorrected, reaches the blocks sample for sample (the
// block step's range stops at -32767), the flush's zeros after it.
TEST_F(FileRoad, AFileAtTheWorkingRateReachesTheBlocksUnchanged) {
    std::mt19937 rng(5);
    std::vector<int16_t> samples(3 * 2048 + 77);
    for (int16_t& v : samples)
        v = int16_t(int32_t(rng() % 65536) - 32768);
    samples[5] = -32768;
    samples[6] = 32767;
    WriteWav(Path("same.wav"), 11025, 1, 16, samples);
    ASSERT_EQ(Decode(Path("same.wav")), TRxChain::fdOk);
    ASSERT_EQ(Output.size(), 5u * 2048);
    for (size_t i = 0; i < Output.size(); ++i)
        ASSERT_EQ(Output[i], i < samples.size() ? std::max<int16_t>(samples[i], -32767) : 0) << i;
}

// The flush completes the block that holds the file's last samples also at a reduced rate above
// 11025 Hz, where 2048 zeros make fewer samples than a block (three steps of a 16000 Hz file make
// 4233.6 samples: two blocks and 137 that a flush of 1411 zeros' worth left unfinished); and neither
// the zeros left over nor a fragment of the card's input leads off the next block.
TEST_F(FileRoad, TheLastBlockIsCompleteAndTheNextStartsEmpty) {
    WriteWav(Path("r16k.wav"), 16000, 1, 16, std::vector<int16_t>(3 * 2048, 1000));
    ASSERT_EQ(Decode(Path("r16k.wav")), TRxChain::fdOk);
    ASSERT_GE(Output.size(), 4233u);
    EXPECT_EQ(Output.size() % 2048, 0u);
    EXPECT_NEAR(Output[4231], 1000, 1) << "the file's last samples come out";
    EXPECT_EQ(Chain->BlockFill, 0);

    // A fragment of the card's input in the block being filled when the next file starts.
    for (int i = 0; i < 300; ++i)
        Chain->ResampleOutput(-500);
    Output.clear();
    WriteWav(Path("next.wav"), 11025, 1, 16, std::vector<int16_t>(500, 2000));
    ASSERT_EQ(Decode(Path("next.wav")), TRxChain::fdOk);
    ASSERT_GE(Output.size(), 2048u);
    EXPECT_EQ(Output[0], 2000);
    EXPECT_EQ(Output[499], 2000);
    EXPECT_EQ(Output[500], 0);

    // Every reduced rate: the flush ends on a block boundary, after the file's last sample.
    for (uint32_t rate : {8000u, 11025u, 12000u, 16000u, 16536u, 22050u, 44100u, 48000u}) {
        SCOPED_TRACE(rate);
        for (size_t frames : {size_t(1), size_t(2048 * 3), size_t(10007)}) {
            Output.clear();
            WriteWav(Path("any.wav"), rate, 1, 16, std::vector<int16_t>(frames, 3000));
            ASSERT_EQ(Decode(Path("any.wav")), TRxChain::fdOk);
            EXPECT_EQ(Chain->BlockFill, 0);
            size_t last = 0;
            for (size_t i = 0; i < Output.size(); ++i)
                if (Output[i] > 1500) last = i;
            // The halving filters delay the signal by a few tens of samples.
            const double expected = double(frames) * 11025 / rate;
            EXPECT_GE(double(last + 1), expected - 3.0) << frames;
            EXPECT_LE(double(last + 1), expected + 40.0) << frames;
        }
    }
}

// The file's rate is corrected by the card's measured-to-nominal ratio, and the converter returns
// to the card rate afterwards.
TEST_F(FileRoad, FileRateTakesTheCardCorrection) {
    Chain->CardInputRate = 11000;
    WriteWav(Path("c.wav"), 22050, 1, 16, std::vector<int16_t>(22050, 0));
    ASSERT_EQ(Chain->StartFileDecoding(Path("c.wav")), TRxChain::fdOk);
    EXPECT_DOUBLE_EQ(Chain->InputResampler.GetInRate(), 22050.0 / 2 * 11000 / 11025);
    while (Chain->FileDataLeft())
        Chain->DecodeFileStep();
    Chain->FinishFileDecoding();
    EXPECT_EQ(Chain->InputResampler.GetInRate(), 11000.0);
    EXPECT_FALSE(Chain->WaveReader.IsOpen());
    // With the card in the 48000 Hz class the ratio is taken against its input rate of 12000: a card
    // measured at 48048 Hz makes a 44100 Hz file 0.1 % faster, not 9 %.
    Chain->NomSamplingFreqK = 48;
    Chain->SamplingFreq = 48048;
    Chain->CardInputRate = 12012;
    WriteWav(Path("c44.wav"), 44100, 1, 16, std::vector<int16_t>(44100, 0));
    ASSERT_EQ(Chain->StartFileDecoding(Path("c44.wav")), TRxChain::fdOk);
    EXPECT_DOUBLE_EQ(Chain->InputResampler.GetInRate(), 44100.0 / 4 * 48048 / 48000);
    Chain->FinishFileDecoding();
    EXPECT_EQ(Chain->InputResampler.GetInRate(), 12012.0);
}

// Unreadable and unsupported files leave the receive chain untouched.
TEST_F(FileRoad, RefusesUnreadableAndUnsupportedFiles) {
    EXPECT_EQ(Chain->StartFileDecoding(Path("missing.wav")), TRxChain::fdOpenError);
    for (uint16_t bits : {24, 32}) {
        TWaveWrite w;
        ASSERT_EQ(w.Open(Path("wide.wav"), 1, bits, 11025), 0);
        std::vector<uint8_t> zeros(4000, 0);
        w.Write(zeros.data(), 1000);
        w.Close();
        EXPECT_EQ(Chain->StartFileDecoding(Path("wide.wav")), TRxChain::fdUnsupported) << bits;
    }
    // A rate too low to hold the receiver's tones.
    WriteWav(Path("slow.wav"), 3999, 1, 16, std::vector<int16_t>(4000, 0));
    EXPECT_EQ(Chain->StartFileDecoding(Path("slow.wav")), TRxChain::fdUnsupported);
    EXPECT_EQ(Chain->FileDecoding, 0);
    EXPECT_FALSE(Chain->WaveReader.IsOpen());
    EXPECT_EQ(Chain->InputResampler.GetInRate(), 11025.0);
    EXPECT_TRUE(Output.empty());
}

// The capture records the picked card channel at the nominal rate, also while a file is decoded,
// and the card's blocks are then not decoded.
TEST_F(FileRoad, CaptureRecordsTheCardWhileAFileDecodes) {
    Chain->NomSamplingFreqK = 22;
    Chain->SoundCardChannel = 2;
    Chain->WaveInOpen = 1;
    ASSERT_EQ(Chain->OpenWaveCapture(Path("cap.wav")), 0);
    EXPECT_EQ(Chain->CaptureOn, 1);
    Chain->FileDecoding = 1;
    std::vector<int16_t> all;
    for (int n = 0; n < 3; ++n) {
        std::vector<uint8_t> b(TBufBufFifo::BufferSize);
        int16_t* s = reinterpret_cast<int16_t*>(b.data());
        for (int j = 0; j < 4096; ++j) {
            s[2 * j] = int16_t(-j);
            s[2 * j + 1] = int16_t(j + n * 4096);
            all.push_back(int16_t(j + n * 4096));
        }
        ASSERT_EQ(Chain->SoundFifo.Put(b.data()), 0);
        Chain->ProcessSoundBuffers();
    }
    EXPECT_TRUE(Output.empty());
    EXPECT_EQ(Chain->CloseWaveCapture(), 0);
    EXPECT_EQ(Chain->CaptureOn, 0);
    TWaveRead r;
    ASSERT_EQ(r.Open(Path("cap.wav")), 0);
    EXPECT_EQ(r.GetFormat().SampleRate, 22050u);
    EXPECT_EQ(r.GetFormat().Channels, 1);
    std::vector<int16_t> back;
    while (r.GetDataLeft() >= 2)
        back.push_back(int16_t(r.ReadFrame()));
    EXPECT_EQ(back, all);
}

// The header of a capture as it is on disk at one moment, or an empty text when it is a valid
// beginning of a WAV file: the four chunk names, and sizes that describe no more than the file holds.
std::string CheckGrowingHeader(const std::string& Path, uint32_t& DataSize) {
    const int fd = ::open(Path.c_str(), O_RDONLY);
    if (fd < 0) return "cannot open";
    uint8_t h[44];
    const ssize_t got = ::pread(fd, h, sizeof h, 0);
    // The file only grows: its size taken after the header is at least what the header saw.
    struct stat st;
    const int statted = ::fstat(fd, &st);
    ::close(fd);
    if (got != 44 || statted != 0) return "short header";
    auto u32 = [&](int at) {
        return uint32_t(h[at]) | uint32_t(h[at + 1]) << 8 | uint32_t(h[at + 2]) << 16 |
               uint32_t(h[at + 3]) << 24;
    };
    if (std::memcmp(h, "RIFF", 4) || std::memcmp(h + 8, "WAVE", 4) || std::memcmp(h + 12, "fmt ", 4) ||
        std::memcmp(h + 36, "data", 4))
        return "chunk names";
    DataSize = u32(40);
    const uint64_t size = uint64_t(st.st_size);
    if (uint64_t(DataSize) + 44 > size)
        return "data size " + std::to_string(DataSize) + " past the end " + std::to_string(size);
    if (u32(4) < DataSize + 36 || uint64_t(u32(4)) + 8 > size) return "RIFF size " + std::to_string(u32(4));
    return "";
}

// A capture of an hour at 11025 Hz (79 MB) while a file is decoded: after every card buffer the
// header on disk lags what was written by less than one update interval (661500 bytes) and one
// buffer, and a reader that looks at any moment, from another thread, finds a valid WAV file whose
// sizes never reach past what is on disk.
TEST_F(FileRoad, AnHourOfCaptureIsReadableWhileItGrows) {
    const std::string path = Path("hour.wav");
    Chain->WaveInOpen = 1;
    Chain->FileDecoding = 1;
    ASSERT_EQ(Chain->OpenWaveCapture(path), 0);
    // Readable from its opening on.
    uint32_t opened0 = 99;
    ASSERT_EQ(CheckGrowingHeader(path, opened0), "");
    EXPECT_EQ(opened0, 0u);

    std::atomic<bool> done{false};
    std::atomic<int64_t> looks{0}, opened{0};
    std::mutex lock;
    std::string firstBad;
    std::thread reader([&] {
        for (int64_t n = 0; !done; ++n) {
            uint32_t data = 0;
            std::string bad = CheckGrowingHeader(path, data);
            // Now and then through the receiver's own reader.
            if (bad.empty() && n % 16 == 0) {
                TWaveRead r;
                if (r.Open(path) != 0)
                    bad = "the reader refuses it";
                else
                    ++opened;
            }
            if (!bad.empty()) {
                std::lock_guard<std::mutex> g(lock);
                if (firstBad.empty()) firstBad = bad;
            }
            ++looks;
        }
    });

    const int64_t bytesPerBuffer = 2 * 2048;
    const int buffers = int((3600 * 22050 + bytesPerBuffer - 1) / bytesPerBuffer);
    std::vector<uint8_t> b(TBufBufFifo::BufferSize);
    int64_t written = 0;
    int lagging = 0, updates = 0;
    uint32_t last = 0;
    for (int n = 0; n < buffers; ++n) {
        int16_t* s = reinterpret_cast<int16_t*>(b.data());
        for (int j = 0; j < 2048; ++j)
            s[j] = int16_t(n * 7 + j);
        ASSERT_EQ(Chain->SoundFifo.Put(b.data()), 0);
        Chain->ProcessSoundBuffers();
        written += bytesPerBuffer;
        uint32_t data = 0;
        const std::string bad = CheckGrowingHeader(path, data);
        ASSERT_EQ(bad, "") << "after buffer " << n;
        if (data > written || written - data >= int64_t(TWaveWrite::UpdateInterval) + bytesPerBuffer)
            ++lagging;
        if (data != last) ++updates;
        last = data;
    }
    done = true;
    reader.join();
    EXPECT_EQ(lagging, 0);
    // 79380480 bytes: an update after each 661500 bytes.
    EXPECT_EQ(updates, int(written / TWaveWrite::UpdateInterval));
    EXPECT_GT(looks.load(), 50);
    EXPECT_GT(opened.load(), 0);
    EXPECT_EQ(firstBad, "");
    ASSERT_EQ(Chain->CloseWaveCapture(), 0);
    uint32_t data = 0;
    EXPECT_EQ(CheckGrowingHeader(path, data), "");
    EXPECT_EQ(int64_t(data), written);
    EXPECT_EQ(int64_t(fs::file_size(path)), written + 44);
    EXPECT_TRUE(Output.empty());
}

TEST_F(FileRoad, CaptureWriteErrorIsReported) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    Chain->WaveInOpen = 1;
    ASSERT_EQ(Chain->OpenWaveCapture("/dev/full"), 0);
    std::vector<uint8_t> b(TBufBufFifo::BufferSize, 1);
    for (int n = 0; n < 10 && Host.CaptureFailures == 0; ++n) {
        ASSERT_EQ(Chain->SoundFifo.Put(b.data()), 0);
        Chain->ProcessSoundBuffers();
    }
    EXPECT_EQ(Host.CaptureFailures, 1);
    EXPECT_NE(Chain->CloseWaveCapture(), 0);
}

// The real off-air recording (bogus data size in its header) decodes to its real end: 345000
// frames at 8000 Hz become 234 blocks, with the two RTTY tones 450 Hz apart on top (the recording
// sits about 25 Hz below its nominal 1775 and 2225 Hz).
TEST_F(FileRoad, RealRecordingDecodesToItsEnd) {
    const std::string path = Testsupport::Recording("rtty/dwd_rtty_50bd_450hz_8k.wav");
    KELVOR_NEED_RECORDING(path);
    ASSERT_EQ(Decode(path), TRxChain::fdOk);
    EXPECT_EQ(Output.size() / 2048, ExpectedBlocks(345000, 8000));
    EXPECT_EQ(Output.size() / 2048, 234u);
    int low = PeakBin(300, 370), high = PeakBin(380, 450);
    EXPECT_NEAR(low, 1775.0 * 2048 / 11025, 8);
    EXPECT_NEAR(high - low, 450.0 * 2048 / 11025, 1.5);
}

} // namespace rxchain_fileroad_test
