// The sound input of the main window: failures and their boxes, a restart in another format, a
// device that goes away, and live RTTY from a file-fed device at 48 kHz stereo decoded into the raw
// log and a message file.
#include "rxform_fixture.h"

#include "tests/receiver/decoders/signalgen.h"

#include <cmath>

namespace rxform_sound_test {

using namespace rxwin;
namespace fs = std::filesystem;

namespace {

size_t CountBoxes(const std::vector<std::string>& Boxes, const std::string& Text) {
    return size_t(std::count(Boxes.begin(), Boxes.end(), Text));
}

TEST_F(RxFormTest, TheSoundInputRecordsFromTheStart) {
    Start();
    TSoundInput& s = Form->GetSoundInput();
    EXPECT_TRUE(s.IsOpen());
    EXPECT_EQ(s.SoundRunning.load(), TSoundInput::srRunning);
    EXPECT_EQ(s.QueuedBuffers.load(), TSoundInput::BufferCount);
    EXPECT_TRUE(Boxes.empty());
    // Buffers arrive and the block step takes them.
    int blocks = 0;
    Form->GetChain().SetOnBlock([&](const int16_t*, int32_t) { ++blocks; });
    EXPECT_TRUE(WaitFor([&] { return blocks >= 2; }, 3000));
    Form->StopSoundInput();
    EXPECT_FALSE(s.IsOpen());
    EXPECT_EQ(s.QueuedBuffers.load(), 0);
    EXPECT_EQ(s.SoundThreadHandle, nullptr);
}

// A sound thread that is gone counts no buffer back and sees no close: the stop still ends, and
// soon (on the test clock: without waiting for the buffers' return), with the device closed.
TEST_F(RxFormTest, StoppingNeverWaitsForASoundThreadThatIsGone) {
    Start();
    TSoundInput& s = Form->GetSoundInput();
    ASSERT_TRUE(s.IsOpen());
    ASSERT_TRUE(Windows::PostThreadMessage(s.SoundThreadId, WM_QUIT, 0, 0));
    EXPECT_TRUE(WaitFor([&] { return s.SoundRunning.load() == TSoundInput::srEnded; }, 2000));
    {
        TTestClock clock;
        const uint64_t begin = Windows::GetTickCount64();
        Form->StopSoundInput();
        EXPECT_LT(Windows::GetTickCount64() - begin, 1000u);
    }
    EXPECT_FALSE(s.IsOpen());
    EXPECT_EQ(s.SoundThreadHandle, nullptr);
    // And the input starts again.
    Form->RestartSoundInput(-1);
    EXPECT_TRUE(s.IsOpen());
    EXPECT_EQ(s.SoundRunning.load(), TSoundInput::srRunning);
}

TEST_F(RxFormTest, ADeviceNumberOutOfRangeGivesItsBoxAndNoRecording) {
    WriteFile(Folder / "KELVOR.INI", "[RTTY]\nSoundCardNumber=99\n");
    Start();
    TSoundInput& s = Form->GetSoundInput();
    EXPECT_TRUE(HasBox("Kelvor - Device Open Error:   Specified device identifier is out of range"));
    EXPECT_FALSE(s.IsOpen());
    // The thread started for the device is gone again.
    EXPECT_EQ(s.SoundThreadHandle, nullptr);
    EXPECT_EQ(Form->GetChain().WaveInOpen, 0);
    // The program runs on: the timer ticks, and a restart on the default device records.
    EXPECT_TRUE(Form->Timer1->GetEnabled());
    Form->RestartSoundInput(-1);
    EXPECT_TRUE(s.IsOpen());
    EXPECT_EQ(Form->GetReceiver().SoundCardNumber, -1);
}

TEST_F(RxFormTest, AnUnreadableDeviceGivesTheNoDriverBox) {
    WriteFile(Root / "broken.wav", "RIFF, but not a WAV file");
    Mmsystem::SetWaveInFile({(Root / "broken.wav").string(), false, 1.0});
    Start();
    EXPECT_TRUE(HasBox("Kelvor - Device Open Error:   No device driver is present"));
    EXPECT_FALSE(Form->GetSoundInput().IsOpen());
    EXPECT_EQ(Form->GetSoundInput().SoundThreadHandle, nullptr);
}

// A restart into another rate class or channel drops what was queued in the old format, and the
// new class's own measured rate drives the converter.
TEST_F(RxFormTest, ARestartInAnotherFormatDropsTheQueueAndTakesTheClassRate) {
    Start();
    TRxChain& c = Form->GetChain();
    c.SamplingFreq44 = 44100.5;
    std::vector<uint8_t> buffer(TBufBufFifo::BufferSize);
    // In the same format the queued buffers stay for the block step.
    c.SoundRestarting = 1;
    for (int i = 0; i < 10; ++i)
        c.SoundFifo.Put(buffer.data());
    Form->RestartSoundInput(-1);
    EXPECT_GE(c.SoundFifo.GetItemCount(), 10);
    c.SoundFifo.Clear();
    for (int i = 0; i < 10; ++i)
        c.SoundFifo.Put(buffer.data());
    c.NomSamplingFreqK = 44;
    Form->RestartSoundInput(-1);
    EXPECT_LT(c.SoundFifo.GetItemCount(), 10);
    EXPECT_DOUBLE_EQ(c.SamplingFreq, 44100.5);
    EXPECT_DOUBLE_EQ(c.CardInputRate, 44100.5 / 4);
    EXPECT_DOUBLE_EQ(c.InputResampler.GetInRate(), 44100.5 / 4);
    EXPECT_EQ(Form->GetSoundInput().GetOpenClass(), 44);
    // A change of channel alone drops them too.
    for (int i = 0; i < 10; ++i)
        c.SoundFifo.Put(buffer.data());
    c.SoundCardChannel = 2;
    Form->RestartSoundInput(-1);
    EXPECT_LT(c.SoundFifo.GetItemCount(), 10);
    EXPECT_EQ(Form->GetSoundInput().GetOpenChannel(), 2);
}

TEST_F(RxFormTest, ADeviceThatGoesAwayIsReportedOnceAndCanBeStartedAgain) {
    Start();
    TSoundInput& s = Form->GetSoundInput();
    ASSERT_TRUE(s.IsOpen());
    const std::string box = "*Error*:   The sound input device was lost! \nStart the sound input again?";
    BoxAnswer = IDNO;
    Mmsystem::SimulateDeviceLoss(s.WaveInHandle);
    EXPECT_TRUE(WaitFor([&] { return HasBox(box); }, 3000));
    // Once the input has stopped nothing can report the loss again.
    EXPECT_TRUE(WaitFor([&] { return !s.IsOpen() && s.SoundThreadHandle == nullptr; }, 3000));
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(CountBoxes(Boxes, box), 1u);
    EXPECT_FALSE(s.IsOpen());
    EXPECT_EQ(s.SoundThreadHandle, nullptr);
    EXPECT_TRUE(Form->Timer1->GetEnabled());
    // Lost again after a restart, and this time the user starts it again at once.
    Form->RestartSoundInput(-1);
    ASSERT_TRUE(s.IsOpen());
    BoxAnswer = IDYES;
    Mmsystem::SimulateDeviceLoss(s.WaveInHandle);
    EXPECT_TRUE(WaitFor([&] { return CountBoxes(Boxes, box) == 2; }, 3000));
    EXPECT_TRUE(WaitFor([&] { return s.IsOpen(); }, 3000));
    EXPECT_EQ(s.SoundRunning.load(), TSoundInput::srRunning);
}

// RTTY keyed at 50 Bd with 450 Hz shift about 1700 Hz, on the left channel of a 48 kHz stereo file
// (the right channel carries only noise), played by the file-fed device at four times its pace.
TEST_F(RxFormTest, LiveRttyFromTheCardReachesTheRawLogAndAMessageFile) {
    using namespace Signalgen;
    const std::string text = "\r\n\r\nZCZC AB12\r\nKELVOR TEST MESSAGE 123\r\nNNNN\r\n\r\n";
    TSymbols symbols;
    AppendIdle(symbols, 75);
    AppendAsync(symbols, TextToBaudot(text), 5, 1.5);
    AppendIdle(symbols, 75);
    TFskSignal signal;
    signal.SampleRate = 48000;
    signal.Baud = 50;
    signal.MarkHz = 1475;
    signal.SpaceHz = 1925;
    signal.Amplitude = 6000;
    const std::vector<double> left = Fsk(symbols, signal);
    std::vector<double> right(left.size(), 0.0);
    AddNoise(right, 0, TonePower(6000), 7, 48000);
    std::vector<int16_t> stereo;
    stereo.reserve(left.size() * 2);
    const std::vector<int16_t> l = ToSamples(left), r = ToSamples(right);
    for (size_t i = 0; i < l.size(); ++i) {
        stereo.push_back(l[i]);
        stereo.push_back(r[i]);
    }
    WriteWav(Root / "rtty48.wav", stereo, 2, 48000);
    Mmsystem::SetWaveInFile({(Root / "rtty48.wav").string(), false, 4.0});
    WriteFile(Folder / "KELVOR.INI",
              "[RTTY]\nNomSamplingFreqK=48\nSamplingFreq=48000\nSamplingFreq48=48000\nSoundCardChannel=1\n");

    Start();
    EXPECT_EQ(Form->GetSoundInput().GetOpenClass(), 48);
    EXPECT_EQ(Form->GetSoundInput().GetOpenChannel(), 1);
    const fs::path messages = Folder / "Messages";
    auto messageFiles = [&] {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(messages, ec))
            names.push_back(e.path().filename().string());
        return names;
    };
    // The file lasts about 9 s; at four times its pace the message is complete within 3 s.
    ASSERT_TRUE(WaitFor([&] { return !messageFiles().empty(); }, 15000)) << Form->RxMemo->GetTextContent();
    const std::vector<std::string> names = messageFiles();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_NE(names[0].find("-AB12.TXT"), std::string::npos) << names[0];
    const std::string message = ReadFile(messages / names[0]);
    EXPECT_EQ(message, "ZCZC AB12\r\nKELVOR TEST MESSAGE 123\r\nNNNN\r\n");
    // Filed in the tree; panel 9 keeps "Message saved" (the viewer, with no item focused, shows nothing
    // new).
    TRxTreeNode day = Tree().GetRootItem(Tree().GetRootCount() - 1);
    ASSERT_EQ(Tree().GetCount(day), 1);
    EXPECT_EQ(Codepages::WideToAnsi(Tree().GetText(Tree().GetItems(day, 0))),
              names[0].substr(7, 2) + ":" + names[0].substr(9, 2) + ":" + names[0].substr(11, 2) + " AB12");
    EXPECT_EQ(Panel(9), "Message saved");
    // Everything decoded is in today's raw log.
    bool canClose = true;
    Form->FormCloseQuery(Form, canClose);
    std::string log;
    for (const auto& e : fs::directory_iterator(Folder / "Raw_Logs"))
        log += ReadFile(e.path());
    EXPECT_NE(log.find("\r\nZCZC AB12\r\nKELVOR TEST MESSAGE 123\r\nNNNN"), std::string::npos) << log;
    EXPECT_NE(Form->RxMemo->GetTextContent().find("KELVOR TEST MESSAGE 123"), std::string::npos);
}

// Closing the window while a file is decoded ends the decoding after the step under way.
TEST_F(RxFormTest, ClosingDuringADecodingEndsItAfterItsStep) {
    Start();
    TRxChain& c = Form->GetChain();
    WriteWav(Root / "long.wav", std::vector<int16_t>(11025 * 30), 1, 11025);
    int blocks = 0;
    c.SetOnBlock([&](const int16_t*, int32_t) { ++blocks; });
    Windows::PostMessage(Form->GetHandle(), WM_CLOSE, 0, 0);
    {
        // The steps' pacing runs on the test clock.
        TTestClock clock;
        const uint64_t begin = Windows::GetTickCount64();
        Form->DecodeFile((Root / "long.wav").string());
        EXPECT_LT(Windows::GetTickCount64() - begin, 1000u);
    }
    EXPECT_EQ(c.Closing, 1);
    EXPECT_EQ(c.FileDecoding, 0);
    EXPECT_FALSE(c.WaveReader.IsOpen());
    // One step of 2048 samples and the 2048 zeros that end a decoding: at most two blocks.
    EXPECT_LE(blocks, 2);
    EXPECT_FALSE(Form->GetSoundInput().IsOpen());
    EXPECT_FALSE(Form->GetDecodingFile());
}

// The decoding pumps the messages, so its hot key can come again while it runs: refused.
TEST_F(RxFormTest, ASecondDecodingWhileOneRunsIsRefused) {
    Start();
    TRxChain& c = Form->GetChain();
    WriteWav(Root / "short.wav", std::vector<int16_t>(11025), 1, 11025);
    DialogFile = (Root / "short.wav").string();
    int nested = 0;
    c.SetOnBlock([&](const int16_t*, int32_t) {
        if (nested++ == 0) Form->DecodeFromFile1Click(Form);
    });
    Form->DecodeFromFile1Click(Form);
    EXPECT_EQ(DialogTitles.size(), 1u);
    EXPECT_TRUE(Form->DecodeFromFile1->GetEnabled());
    EXPECT_FALSE(Form->StopDecodingFromFile1->GetEnabled());
    EXPECT_EQ(c.FileDecoding, 0);
}

} // namespace
} // namespace rxform_sound_test
