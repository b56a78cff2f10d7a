#include "receiver/audio/rxchain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace rxchain_test {

namespace fs = std::filesystem;

namespace {

class TTestHost : public TRxHost {
public:
    void PutBaudot(int32_t) override {}
    void PutNavtexChar(int32_t) override {}
    void PutChar(uint8_t) override {}
    void PutString(const char*) override {}
    void SaveMessage(AnsiString&) override {}
    void FrameMessage(uint8_t Ch, int32_t Manual) override { Frames.push_back({Ch, Manual}); }
    void CaptureWriteFailed() override { ++CaptureFailures; }
    HWND MainWindow() const override { return Window; }

    std::vector<std::pair<uint8_t, int32_t>> Frames;
    int CaptureFailures = 0;
    HWND Window = reinterpret_cast<HWND>(uintptr_t(0x4B31));
};

// Messages of one number waiting for the test host's window; they are taken off the queue.
int TakeMessages(HWND wnd, UINT msg) {
    int n = 0;
    MSG m;
    while (Windows::PeekMessage(m, wnd, msg, msg, PM_REMOVE))
        ++n;
    return n;
}

struct RxChain : testing::Test {
    void SetUp() override {
        Chain = std::make_unique<TRxChain>();
        Chain->SetHost(&Host);
        Chain->WaveInOpen = 1;
        Chain->SetOnBlock([this](const int16_t* s, int32_t n) {
            Blocks.emplace_back(s, s + n);
            Squelch.push_back(Chain->SquelchOpen);
        });
        TakeMessages(Host.Window, WM_SPECTRUMREADY);
        TakeMessages(Host.Window, WM_BLOCKREADY);
    }
    void TearDown() override {
        TakeMessages(Host.Window, WM_SPECTRUMREADY);
        TakeMessages(Host.Window, WM_BLOCKREADY);
    }
    // Queues one card buffer of 16-bit samples (the rest of the 32768 bytes zero).
    void Queue(const std::vector<int16_t>& samples) {
        std::vector<uint8_t> b(TBufBufFifo::BufferSize, 0);
        std::memcpy(b.data(), samples.data(), std::min(b.size(), samples.size() * 2));
        ASSERT_EQ(Chain->SoundFifo.Put(b.data()), 0);
    }
    std::vector<int16_t> AllBlockSamples() const {
        std::vector<int16_t> all;
        for (const auto& b : Blocks)
            all.insert(all.end(), b.begin(), b.end());
        return all;
    }

    TTestHost Host;
    std::unique_ptr<TRxChain> Chain;
    std::vector<std::vector<int16_t>> Blocks;
    std::vector<int32_t> Squelch;
};

std::vector<int16_t> Ramp(int32_t n, int32_t start) {
    std::vector<int16_t> s(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        s[size_t(i)] = int16_t((start + i) % 30000);
    return s;
}

} // namespace

TEST_F(RxChain, DefaultsAndSineTable) {
    EXPECT_EQ(Chain->CurrentMode, rmRtty);
    EXPECT_EQ(Chain->LowBin, 300);
    EXPECT_EQ(Chain->HighBin, 332);
    EXPECT_NEAR(Chain->SquelchLevel, 2 * std::exp(-0.08058017727639 * 50), 1e-15);
    EXPECT_EQ(Chain->SineTable[8192], 32000);
    EXPECT_EQ(Chain->InputResampler.GetInRate(), 11025.0);
    Chain->SetToneState(5053, 5053 + 1337);
    EXPECT_EQ(Chain->LowBin, 316);
    EXPECT_EQ(Chain->HighBin, 399);
}

// With the converter at 1:1 the blocks are the card samples in order, cut every 2048 samples.
TEST_F(RxChain, MonoBuffersBecomeBlocks) {
    for (int i = 0; i < 3; ++i) {
        Queue(Ramp(2048, 2048 * i));
        Chain->ProcessSoundBuffers();
    }
    ASSERT_EQ(Blocks.size(), 3u);
    EXPECT_EQ(AllBlockSamples(), Ramp(3 * 2048, 0));
}

// Blocks are cut from the converter's output regardless of buffer boundaries: with a clock
// correction the buffers and blocks no longer line up, and the blocks still carry the converter's
// output stream sample for sample.
TEST_F(RxChain, BlocksAreCutAcrossBufferBoundaries) {
    Chain->CardInputRate = 11071.3;
    ASSERT_EQ(Chain->InitInputResampler(Chain->CardInputRate), 0);
    std::vector<int16_t> reference;
    TUniResample ref;
    ref.Init(11071.3, 11025, [&](double x) { reference.push_back(int16_t(std::floor(x + 0.5))); });
    const uint32_t seed = 31337;
    std::printf("seed %u\n", seed);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> sample(-20000, 20000);
    for (int i = 0; i < 9; ++i) {
        std::vector<int16_t> s(2048);
        for (int16_t& v : s)
            v = int16_t(sample(rng));
        for (int16_t v : s)
            ref.Push(v);
        Queue(s);
        Chain->ProcessSoundBuffers();
        EXPECT_EQ(Chain->BlockFill, int32_t(reference.size() % 2048));
    }
    reference.resize(reference.size() / 2048 * 2048);
    EXPECT_EQ(Blocks.size(), reference.size() / 2048);
    EXPECT_EQ(AllBlockSamples(), reference);
}

TEST_F(RxChain, PicksTheStereoChannel) {
    std::vector<int16_t> stereo(2 * 2048);
    for (int j = 0; j < 2048; ++j) {
        stereo[size_t(2 * j)] = int16_t(j);      // left
        stereo[size_t(2 * j + 1)] = int16_t(-j); // right
    }
    for (int32_t channel : {1, 2}) {
        Blocks.clear();
        Chain->SoundCardChannel = channel;
        Queue(stereo);
        Chain->ProcessSoundBuffers();
        ASSERT_EQ(Blocks.size(), 1u);
        for (int j = 0; j < 2048; ++j)
            ASSERT_EQ(Blocks[0][size_t(j)], channel == 1 ? j : -j) << j;
    }
}

// One buffer of each class holds 2048 x k frames and yields 2048 samples for the converter.
TEST_F(RxChain, EachClassYields2048SamplesPerBuffer) {
    for (int32_t klass : {11, 22, 44, 48}) {
        Blocks.clear();
        Chain->NomSamplingFreqK = klass;
        int32_t k = Chain->InputDecimation();
        EXPECT_EQ(k, klass == 11 ? 1 : klass == 22 ? 2 : 4);
        Chain->BlockFill = 0;
        Queue(std::vector<int16_t>(size_t(2048 * k), 1000));
        Chain->ProcessSoundBuffers();
        EXPECT_EQ(Blocks.size(), 1u) << klass;
        EXPECT_EQ(Chain->BlockFill, 0) << klass;
    }
}

// The input chain of the 48000 class: a ramp comes out delayed by 75 input samples and scaled by
// the two filters' DC gains.
TEST_F(RxChain, InputDecimationDelay) {
    Chain->NomSamplingFreqK = 48;
    std::vector<int16_t> ramp(8192);
    for (int i = 0; i < 8192; ++i)
        ramp[size_t(i)] = int16_t(i * 3);
    Queue(ramp);
    Chain->ProcessSoundBuffers();
    ASSERT_EQ(Blocks.size(), 1u);
    double dc = 0, dcx = 0;
    for (int i = 0; i < 45; ++i)
        dc += Filtertaps::Decimator2Taps[i];
    for (int i = 0; i < 57; ++i)
        dcx += Filtertaps::InputTaps57.Taps[i];
    for (int j = 100; j < 2048; ++j)
        EXPECT_NEAR(Blocks[0][size_t(j)], std::floor(3.0 * (4 * j - 75) * dc * dcx + 0.5), 1.0) << j;
}

// A decimated value beyond 16 bits saturates: a full-scale square overshoots in the filter, and the
// overshoot must not wrap to the other sign.
TEST_F(RxChain, DecimatedValuesSaturate) {
    Chain->NomSamplingFreqK = 22;
    std::vector<int16_t> square(4096);
    for (int i = 0; i < 4096; ++i)
        square[size_t(i)] = (i / 256) % 2 ? 32767 : -32768;
    Queue(square);
    Chain->ProcessSoundBuffers();
    ASSERT_EQ(Blocks.size(), 1u);
    Decimator2 reference;
    int saturated = 0;
    for (size_t j = 0; j < 2048; ++j) {
        double y = reference.Process(square[2 * j]);
        reference.Process(square[2 * j + 1]);
        double v = std::floor(y + 0.5);
        if (v > 32767 || v < -32768) ++saturated;
        // The block collector then clips to -32767..32767.
        v = std::max(-32767.0, std::min(32767.0, v));
        ASSERT_EQ(Blocks[0][j], v) << j;
    }
    EXPECT_GT(saturated, 0);
}

TEST_F(RxChain, ResampleOutputRoundsAndClips) {
    const std::pair<double, int16_t> cases[] = {{32767.5, 32767},   {40000.0, 32767}, {-32767.5, -32767},
                                                {-32768.0, -32767}, {-40000, -32767}, {1.5, 2},
                                                {-1.5, -1},         {2.4999, 2}};
    for (auto [x, v] : cases) {
        Chain->BlockFill = 0;
        Chain->ResampleOutput(x);
        EXPECT_EQ(Chain->BlockBuffer[0], v) << x;
    }
}

// A call takes one buffer unless 8 or more remain after it, and never more than 8.
TEST_F(RxChain, DrainsAtMostEightBuffersPerCall) {
    const std::pair<int, int> cases[] = {{1, 0}, {7, 6}, {8, 7}, {9, 7}, {10, 7}, {15, 7}, {16, 8}, {20, 12}};
    for (auto [queued, left] : cases) {
        while (Chain->SoundFifo.GetItemCount() > 0)
            Chain->ProcessSoundBuffers();
        for (int i = 0; i < queued; ++i)
            Queue(std::vector<int16_t>(2048, 0));
        Chain->ProcessSoundBuffers();
        EXPECT_EQ(Chain->SoundFifo.GetItemCount(), left) << queued;
    }
}

TEST_F(RxChain, DrainDoesNothingWhileBusyOrClosed) {
    Queue(std::vector<int16_t>(2048, 0));
    for (int which = 0; which < 4; ++which) {
        Chain->BlockStepBusy = which == 0;
        Chain->SoundRestarting = which == 1;
        Chain->WaveInOpen = which != 2;
        Chain->Closing = which == 3;
        Chain->ProcessSoundBuffers();
        EXPECT_EQ(Chain->SoundFifo.GetItemCount(), 1) << which;
    }
}

// While a file is decoded the card buffers are taken and dropped.
TEST_F(RxChain, CardBuffersAreDroppedWhileAFileIsDecoded) {
    Chain->FileDecoding = 1;
    Queue(Ramp(2048, 0));
    Chain->ProcessSoundBuffers();
    EXPECT_EQ(Chain->SoundFifo.GetItemCount(), 0);
    EXPECT_TRUE(Blocks.empty());
    EXPECT_EQ(Chain->BlockFill, 0);
}

// A tone on a bin shows its peak in that bin, and a tone between bins in the nearest one.
TEST_F(RxChain, SpectrumPeakOfAPureTone) {
    for (double freq : {300 * 11025.0 / 2048, 1000.0, 2222.0}) {
        Chain = std::make_unique<TRxChain>();
        std::vector<int16_t> s(2048);
        for (int i = 0; i < 2048; ++i)
            s[size_t(i)] = int16_t(std::lround(16000 * std::sin(2 * M_PI * freq * i / 11025)));
        Chain->ProcessBlock(s.data(), 0);
        int best = TRxChain::FirstBin;
        for (int b = TRxChain::FirstBin; b <= TRxChain::LastBin; ++b)
            if (Chain->FastSpectrum[b] > Chain->FastSpectrum[best]) best = b;
        EXPECT_EQ(best, int(std::lround(freq * 2048 / 11025))) << freq;
        EXPECT_EQ(Chain->SlowSpectrum[best], Chain->FastSpectrum[best]);
    }
    // On the bin: |X| = A n / 2, scaled by 2^-23, then two thirds of it in the first block.
    Chain = std::make_unique<TRxChain>();
    std::vector<int16_t> s(2048);
    for (int i = 0; i < 2048; ++i)
        s[size_t(i)] = int16_t(std::lround(16000 * std::sin(2 * M_PI * 300 * i / 2048.0)));
    Chain->ProcessBlock(s.data(), 0);
    EXPECT_NEAR(Chain->FastSpectrum[300], 2.0 / 3 * 16000 * 1024 / 8388608.0, 1e-4);
}

// A block of zeros: the smoothed spectrum falls to a third, the peak hold decays by 0.95 (0.5 in
// SAME mode).
TEST_F(RxChain, SpectraDecayOnSilence) {
    std::vector<int16_t> zeros(2048, 0);
    for (TRxMode mode : {rmRtty, rmSame}) {
        Chain->CurrentMode = mode;
        for (int b = TRxChain::FirstBin; b <= TRxChain::LastBin; ++b) {
            Chain->FastSpectrum[b] = 0.3;
            Chain->SlowSpectrum[b] = 0.9;
        }
        Chain->FastSpectrum[54] = 7;
        Chain->ProcessBlock(zeros.data(), 0);
        double d = mode == rmSame ? 0.5 : 0.95;
        for (int b = TRxChain::FirstBin; b <= TRxChain::LastBin; ++b) {
            ASSERT_DOUBLE_EQ(Chain->FastSpectrum[b], 0.3 / 3);
            ASSERT_DOUBLE_EQ(Chain->SlowSpectrum[b], 0.9 * d);
        }
        EXPECT_EQ(Chain->FastSpectrum[54], 7.0);
    }
}

// The squelch opens only for a peak strictly above the level; the fax rule scans the whole range.
TEST_F(RxChain, SquelchComparesStrictly) {
    std::vector<int16_t> zeros(2048, 0);
    auto run = [&](TRxMode mode, int32_t isSquelch, int bin, double level) {
        Chain->CurrentMode = mode;
        Chain->IsSquelch = isSquelch;
        for (int b = 0; b < 2048; ++b)
            Chain->SlowSpectrum[b] = Chain->FastSpectrum[b] = 0;
        Chain->SlowSpectrum[bin] = 1.0;
        Chain->SquelchLevel = level;
        Squelch.clear();
        Chain->ProcessBlock(zeros.data(), 0);
        EXPECT_EQ(Squelch.size(), 1u);
        return Chain->SquelchOpen;
    };
    const double atLevel = 1.0 * 0.95; // the peak after this block's decay
    for (TRxMode mode : {rmRtty, rmNavtex, rmPactor, rmDscHf, rmDscVhf}) {
        EXPECT_EQ(run(mode, 0, 100, 5.0), 1);
        EXPECT_EQ(run(mode, 1, Chain->LowBin, atLevel), 0);
        EXPECT_EQ(run(mode, 1, Chain->HighBin, atLevel), 0);
        EXPECT_EQ(run(mode, 1, Chain->LowBin, std::nextafter(atLevel, 0.0)), 1);
        EXPECT_EQ(run(mode, 1, Chain->HighBin, std::nextafter(atLevel, 0.0)), 1);
        EXPECT_EQ(run(mode, 1, Chain->LowBin + 1, 0.1), 0);
    }
    EXPECT_EQ(run(rmSame, 1, Chain->LowBin, 0.5 * 0.99), 1);
    EXPECT_EQ(run(rmSame, 1, Chain->LowBin, 0.5), 0);
    EXPECT_EQ(run(rmFax, 1, Chain->LowBin + 5, std::nextafter(atLevel, 0.0)), 1);
    EXPECT_EQ(run(rmFax, 1, Chain->LowBin + 5, atLevel), 0);
    EXPECT_EQ(run(rmFax, 1, Chain->HighBin + 1, 0.1), 0);
    EXPECT_EQ(run(rmFax, 0, Chain->HighBin + 1, 0.1), 1);
}

// The spectrum message is posted while fewer than 7 buffers wait, and for every block of a file.
TEST_F(RxChain, PostsSpectrumReadyUnlessBehind) {
    std::vector<int16_t> zeros(2048, 0);
    Chain->ProcessBlock(zeros.data(), 0);
    EXPECT_EQ(TakeMessages(Host.Window, WM_SPECTRUMREADY), 1);
    EXPECT_EQ(Chain->SpectrumPending, 1);
    Chain->SpectrumPending = 0;
    for (int i = 0; i < 6; ++i)
        Queue(zeros);
    Chain->ProcessBlock(zeros.data(), 0);
    EXPECT_EQ(TakeMessages(Host.Window, WM_SPECTRUMREADY), 1);
    Queue(zeros);
    Chain->ProcessBlock(zeros.data(), 0);
    EXPECT_EQ(TakeMessages(Host.Window, WM_SPECTRUMREADY), 0);
    EXPECT_EQ(Chain->SpectrumPending, 1);
    Chain->ProcessBlock(zeros.data(), 1);
    EXPECT_EQ(TakeMessages(Host.Window, WM_SPECTRUMREADY), 1);
}

TEST_F(RxChain, StartStopRequestGoesToTheFramer) {
    std::vector<int16_t> zeros(2048, 0);
    Chain->StartStopRequest = 1;
    Chain->ProcessBlock(zeros.data(), 0);
    EXPECT_EQ(Chain->StartStopRequest, 0);
    ASSERT_EQ(Host.Frames.size(), 1u);
    EXPECT_EQ(Host.Frames[0], std::make_pair(uint8_t(0), int32_t(1)));
    Chain->ProcessBlock(zeros.data(), 0);
    EXPECT_EQ(Host.Frames.size(), 1u);
    // In SAME mode the request belongs to the SAME decoder, not the framer.
    Chain->CurrentMode = rmSame;
    Chain->StartStopRequest = 1;
    Chain->ProcessBlock(zeros.data(), 0);
    EXPECT_EQ(Chain->StartStopRequest, 0);
    EXPECT_EQ(Host.Frames.size(), 1u);
}

TEST_F(RxChain, OscillogramRingWraps) {
    for (int i = 0; i < 2050; ++i)
        Chain->AppendOsc(i);
    EXPECT_EQ(Chain->OscIndex, 2050 % 2048);
    EXPECT_EQ(Chain->OscBuffer[2], 2049.0);
    EXPECT_EQ(Chain->OscBuffer[0], 2047.0);
    EXPECT_EQ(Chain->OscChanged, 1);
}

} // namespace rxchain_test
