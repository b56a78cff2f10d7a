// Decode From File from the menu and its hot key, paced and with FastD, Stop, the files it refuses,
// and the wave capture while a file is decoded.
#include "rxform_fixture.h"

#include "platform/gui/winmsgs.h"
#include "tests/receiver/decoders/signalgen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rxform_file_test {

using namespace rxwin;
namespace fs = std::filesystem;

namespace {

// Ctrl+Alt+Key as the keyboard gives it: the modifiers go down first and come up last.
void CtrlAltKey(HWND W, int Key) {
    const uint32_t ctrl = GuiTest::ControlModifier, both = ctrl | GuiTest::AltModifier;
    GuiTest::QtKeyPress(W, GuiTest::QtKeys::Control, ctrl);
    GuiTest::QtKeyPress(W, GuiTest::QtKeys::Alt, both);
    GuiTest::QtKeyPress(W, Key, both);
    GuiTest::QtKeyRelease(W, Key, both);
    GuiTest::QtKeyRelease(W, GuiTest::QtKeys::Alt, ctrl);
    GuiTest::QtKeyRelease(W, GuiTest::QtKeys::Control, 0);
}

class RxFileTest : public RxFormTest {
protected:
    // The window and its state once no file is decoded.
    void ExpectIdle() {
        const TRxChain& c = Form->GetChain();
        EXPECT_FALSE(Form->GetDecodingFile());
        EXPECT_TRUE(Form->DecodeFromFile1->GetEnabled());
        EXPECT_FALSE(Form->StopDecodingFromFile1->GetEnabled());
        EXPECT_FALSE(Form->FastDecodingButton->GetEnabled());
        EXPECT_FALSE(Form->FastDecodingButton->GetDown());
        EXPECT_EQ(c.FastDecoding, 0);
        EXPECT_EQ(c.FileDecoding, 0);
        EXPECT_EQ(c.FileBlockFlag, 0);
        EXPECT_EQ(Form->StopFileRequest, 0);
        EXPECT_EQ(Form->GetReceiver().DisplayPause, 0);
        EXPECT_FALSE(c.WaveReader.IsOpen());
        EXPECT_DOUBLE_EQ(c.InputResampler.GetInRate(), c.CardInputRate);
    }
    // RTTY at 50 Bd, 450 Hz shift about 1700 Hz, of Text between idle stretches, at Rate.
    static std::vector<int16_t> Rtty(const std::string& Text, double Rate, double Amplitude = 8000) {
        using namespace Signalgen;
        TSymbols symbols;
        AppendIdle(symbols, 75);
        AppendAsync(symbols, TextToBaudot(Text), 5, 1.5);
        AppendIdle(symbols, 75);
        TFskSignal signal;
        signal.SampleRate = Rate;
        signal.Amplitude = Amplitude;
        return ToSamples(Fsk(symbols, signal));
    }
    std::vector<std::string> MessageFiles() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(Folder / "Messages", ec))
            names.push_back(e.path().filename().string());
        return names;
    }
};

// A 44100 Hz stereo file: its left channel goes through both halving filters into the converter at
// 11025 times the card's correction, and its message reaches the pane, a message file and the
// tree; the right channel (another message, a shift away) is not heard. The same with the card
// in the 48000 Hz class.
TEST_F(RxFileTest, AStereoFileAt44100HzDecodesItsLeftChannelFromTheMenu) {
    const std::string message = "ZCZC AB12\r\nKELVOR STEREO FILE 44100\r\nNNNN\r\n";
    const std::vector<int16_t> left = Rtty("\r\n\r\n" + message + "\r\n", 44100);
    std::vector<int16_t> right = Rtty("\r\n\r\nZCZC XY99\r\nTHE RIGHT CHANNEL\r\nNNNN\r\n", 44100);
    right.resize(left.size());
    std::vector<int16_t> stereo;
    for (size_t i = 0; i < left.size(); ++i) {
        stereo.push_back(left[i]);
        stereo.push_back(right[i] / 2);
    }
    WriteWav(Root / "stereo44.wav", stereo, 2, 44100);

    for (int cardClass : {11, 48}) {
        SCOPED_TRACE(cardClass);
        if (Form) {
            bool canClose = true;
            Form->FormCloseQuery(Form, canClose);
            delete Form;
            Form = nullptr;
            fs::remove_all(Folder / "Messages");
        }
        WriteFile(Folder / "KELVOR.INI", cardClass == 48 ? "[RTTY]\nNomSamplingFreqK=48\nSamplingFreq=48048\n"
                                                           "SamplingFreq48=48048\n"
                                                         : "[RTTY]\n");
        Start();
        ASSERT_EQ(Form->GetChain().NomSamplingFreqK, cardClass);
        Form->StopSoundInput();
        TRxChain& c = Form->GetChain();
        const double expectedRate = 11025.0 * c.SamplingFreq / c.NominalRate();
        std::vector<double> rates;
        c.SetOnBlock([&](const int16_t*, int32_t) {
            // Fast from the first block on, so that the test takes no longer than it must.
            if (rates.empty()) Form->FastDecodingButton->Click();
            rates.push_back(c.InputResampler.GetInRate());
        });
        DialogFile = (Root / "stereo44.wav").string();
        Form->DecodeFromFile1->Click();
        c.SetOnBlock(nullptr);
        ExpectIdle();
        EXPECT_TRUE(Boxes.empty());
        ASSERT_FALSE(rates.empty());
        for (double r : rates)
            ASSERT_DOUBLE_EQ(r, expectedRate);
        EXPECT_EQ(DialogTitles.back(), "Select File");
        const std::vector<std::string> names = MessageFiles();
        ASSERT_EQ(names.size(), 1u) << Form->RxMemo->GetTextContent();
        EXPECT_NE(names[0].find("-AB12.TXT"), std::string::npos) << names[0];
        EXPECT_EQ(ReadFile(Folder / "Messages" / names[0]), message);
        EXPECT_EQ(Form->RxMemo->GetTextContent().find("XY99"), std::string::npos);
        // The tree lists it under today.
        EXPECT_TRUE(FileItem(names[0]));
    }
}

// Each way a decoding can end before it begins, and a file shorter than one block, leave the window
// idle; the files it cannot decode (an empty one too) give a box that names them and says why.
TEST_F(RxFileTest, CancelRefusedFilesAndAFileShorterThanABlock) {
    WriteWav(Root / "short.wav", std::vector<int16_t>(500, 3000), 1, 11025);
    {
        std::ofstream out(Root / "wide.wav", std::ios::binary);
        const auto h = Wavwrite::PcmHeader(1, 24, 11025, 3000);
        out.write(reinterpret_cast<const char*>(h.data()), std::streamsize(h.size()));
        out << std::string(3000, '\1');
    }
    WriteFile(Root / "text.wav", "this is no sound file");
    WriteFile(Root / "empty.wav", "");
    {
        std::ofstream out(Root / "float.wav", std::ios::binary);
        auto h = Wavwrite::PcmHeader(1, 32, 11025, 4000);
        h[20] = 3; // IEEE float samples
        out.write(reinterpret_cast<const char*>(h.data()), std::streamsize(h.size()));
        out << std::string(4000, '\0');
    }
    struct TCase {
        const char* What;
        std::string File; // empty: the dialog is cancelled
        std::string Box;  // empty: none
        int Blocks;
    };
    // A refused file's box names it and says why on a second line.
    const auto refused = [&](const char* Text, const char* File, const char* Why) {
        return std::string("File Error: ") + Text + "\n" + (Root / File).string() + ": " + Why;
    };
    const TCase cases[] = {
        {"cancelled", "", "", 0},
        {"missing", (Root / "missing.wav").string(),
         refused("File Open Error!", "missing.wav", "No such file or directory"), 0},
        {"empty", (Root / "empty.wav").string(),
         refused("File Open Error!", "empty.wav", "the file is empty"), 0},
        {"no WAV file", (Root / "text.wav").string(),
         refused("File Open Error!", "text.wav", "not a RIFF WAVE file"), 0},
        {"24 bits", (Root / "wide.wav").string(),
         refused("Unsupported audio format!", "wide.wav", "24 bits per sample; 8 to 16 are decoded"), 0},
        {"float", (Root / "float.wav").string(),
         refused("Unsupported audio format!", "float.wav",
                 "not PCM (format tag 3); only PCM samples are decoded"),
         0},
        // 500 samples: the one step is padded, the 2048 zeros after it complete the next block.
        {"500 samples", (Root / "short.wav").string(), "", 2},
    };
    Start();
    Form->StopSoundInput();
    TRxChain& c = Form->GetChain();
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.What);
        Boxes.clear();
        std::vector<std::vector<int16_t>> blocks;
        c.SetOnBlock([&](const int16_t* s, int32_t n) { blocks.emplace_back(s, s + n); });
        Form->GetReceiver().DisplayPause = TRxForm::MenuPause;
        DialogFile = t.File;
        Form->DecodeFromFile1Click(Form);
        c.SetOnBlock(nullptr);
        ExpectIdle();
        EXPECT_EQ(Boxes, t.Box.empty() ? std::vector<std::string>{} : std::vector<std::string>{t.Box});
        ASSERT_EQ(int(blocks.size()), t.Blocks);
        if (t.Blocks > 0) {
            // The file's samples come first, as they were.
            EXPECT_EQ(blocks[0][0], 3000);
            EXPECT_EQ(blocks[0][499], 3000);
            EXPECT_EQ(blocks[0][500], 0);
        }
    }
}

// FastD pressed during a decoding ends the pacing from the step under way; pressed again, every
// step lasts 100 ms again.
TEST_F(RxFileTest, FastDuringADecodingAndBackToPaced) {
    Start();
    Form->StopSoundInput();
    TRxChain& c = Form->GetChain();
    // 30 steps of 2048 samples.
    WriteWav(Root / "quiet.wav", std::vector<int16_t>(2048 * 30), 1, 11025);
    std::vector<uint64_t> at; // on the test clock
    std::vector<int> down;
    c.SetOnBlock([&](const int16_t*, int32_t) {
        at.push_back(Windows::GetTickCount64());
        down.push_back(Form->FastDecodingButton->GetDown() ? 1 : 0);
        if (at.size() == 4 || at.size() == 16) Form->FastDecodingButton->Click();
    });
    {
        TTestClock clock;
        Form->DecodeFile((Root / "quiet.wav").string());
    }
    c.SetOnBlock(nullptr);
    ExpectIdle();
    ASSERT_GE(at.size(), 30u);
    // Paced: each step begins at least 100 ms after the one before.
    for (size_t k : {1, 2, 3, 18, 29})
        EXPECT_GE(at[k] - at[k - 1], 100u) << k;
    // Fast from block 5 to block 16: the steps wait for nothing.
    for (size_t k = 5; k < 16; ++k)
        EXPECT_LT(at[k] - at[k - 1], 40u) << k;
    EXPECT_EQ(down[2], 0);
    EXPECT_EQ(down[8], 1);
    EXPECT_EQ(down[20], 0);
}

// The card keeps recording into an open capture while a file is decoded, and its blocks are not
// decoded meanwhile; afterwards the live input goes on.
TEST_F(RxFileTest, ACaptureGoesOnWhileAFileIsDecoded) {
    // The card plays -10000 ... 9999 again and again (every sample tells its place).
    std::vector<int16_t> ramp(20000);
    for (int i = 0; i < 20000; ++i)
        ramp[size_t(i)] = int16_t(i - 10000);
    WriteWav(Root / "ramp.wav", ramp, 1, 11025);
    Mmsystem::SetWaveInFile({(Root / "ramp.wav").string(), true, 1.0});
    WriteWav(Root / "silence2.wav", std::vector<int16_t>(11025 * 2), 1, 11025);
    Start();
    TRxChain& c = Form->GetChain();
    DialogFile = (Root / "capture.wav").string();
    AltKey('Q');
    ASSERT_EQ(c.CaptureOn, 1);

    // The block under way when the decoding starts is completed with the file's samples; every
    // block after it is the file's.
    int cardBlocks = 0, fileBlocks = 0, blocks = 0;
    c.SetOnBlock([&](const int16_t* s, int32_t n) {
        const bool silent = std::all_of(s, s + n, [](int16_t v) { return v == 0; });
        if (blocks++ > 0) ++(silent ? fileBlocks : cardBlocks);
    });
    const HWAVEIN card = Form->GetSoundInput().WaveInHandle;
    const uint64_t recordedBefore = Mmsystem::FramesRecorded(card);
    Form->DecodeFile((Root / "silence2.wav").string());
    const uint64_t recordedMeanwhile = Mmsystem::FramesRecorded(card) - recordedBefore;
    // Only the file's blocks (2 s of silence in 11 steps of at least 100 ms, and the flush) were
    // decoded; the card meanwhile played on at its own pace, at least the second the steps last.
    EXPECT_EQ(cardBlocks, 0);
    EXPECT_GE(fileBlocks, 10);
    EXPECT_GE(double(recordedMeanwhile), 11025 * 0.8);
    // The live input resumes.
    EXPECT_TRUE(WaitFor([&] { return cardBlocks > 0; }, 3000));
    EXPECT_EQ(c.FileDecoding, 0);
    c.SetOnBlock(nullptr);

    AltKey('Q');
    EXPECT_TRUE(HasBox("File Closed: Wave capture file was closed"));
    const std::string bytes = ReadFile(Root / "capture.wav");
    ASSERT_GT(bytes.size(), 44u);
    const size_t n = (bytes.size() - 44) / 2;
    std::vector<int16_t> captured(n);
    std::memcpy(captured.data(), bytes.data() + 44, n * 2);
    // Everything the card gave while the file was decoded (all but the buffer it was filling at the
    // end, at most), in order and without a gap.
    EXPECT_GE(n + TSoundInput::BufferBytes / 2, recordedMeanwhile);
    size_t breaks = 0;
    for (size_t k = 1; k < n; ++k) {
        const int expected = captured[k - 1] == 9999 ? -10000 : captured[k - 1] + 1;
        if (captured[k] != expected) ++breaks;
    }
    EXPECT_EQ(breaks, 0u);
}

// Ctrl+Alt+G starts a decoding; pressed again while it runs it is refused (no second dialog, no
// nested decoding); Stop Decoding From File ends the decoding after its step.
TEST_F(RxFileTest, TheHotKeyIsRefusedWhileADecodingRunsAndStopEndsIt) {
    Start();
    Form->StopSoundInput();
    TRxChain& c = Form->GetChain();
    WriteWav(Root / "long.wav", std::vector<int16_t>(2048 * 200), 1, 11025);
    DialogFile = (Root / "long.wav").string();
    const HWND w = Form->GetHandle();
    int blocks = 0, depth = 0, deepest = 0;
    c.SetOnBlock([&](const int16_t*, int32_t) {
        ++blocks;
        deepest = std::max(deepest, ++depth);
        if (blocks == 2) {
            EXPECT_FALSE(Form->DecodeFromFile1->GetEnabled());
            EXPECT_TRUE(Form->StopDecodingFromFile1->GetEnabled());
            EXPECT_TRUE(Form->FastDecodingButton->GetEnabled());
            CtrlAltKey(w, 'G');
        }
        if (blocks == 4) Form->StopDecodingFromFile1->Click();
        --depth;
    });
    CtrlAltKey(w, 'G');
    GuiTest::PumpUntilIdle();
    c.SetOnBlock(nullptr);
    EXPECT_EQ(DialogTitles.size(), 1u);
    EXPECT_EQ(deepest, 1);
    // Stopped after the step under way: that step's block and the flush's.
    EXPECT_GE(blocks, 4);
    EXPECT_LE(blocks, 6);
    ExpectIdle();
    EXPECT_TRUE(GuiTest::KeysDown().empty());
}

} // namespace
} // namespace rxform_file_test
