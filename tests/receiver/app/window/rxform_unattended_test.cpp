// The main window left to itself: a failure box does not stop reception and comes once per trouble,
// a full sound queue drops its oldest buffers and says so, the windows open where they can be seen
// whatever the settings say, the temporary files of killed writers are cleared away and the alerts
// they were recording are stored. And the whole program in a child process, receiving RTTY or SAME
// from a WAV file: the signals a desktop or a terminal sends close it as File / Exit does, even a kill
// loses no line the pane had completed, and an alert it was recording is stored at the next start.
#include "rxchild.h"
#include "rxform_fixture.h"

#include "platform/gui/gdi.h"
#include "receiver/app/fax_form.h"
#include "receiver/audio/wavwrite.h"
#include "receiver/decoders/samedecoder.h"
#include "tests/receiver/decoders/same_support.h"
#include "tests/receiver/decoders/signalgen.h"

#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>

namespace rxform_unattended_test {

using namespace rxwin;
namespace fs = std::filesystem;

namespace {

// RTTY at 50 Bd, 450 Hz shift about 1700 Hz (the receiver's defaults) of Text, idle around it.
std::vector<int16_t> Rtty(const std::string& Text) {
    using namespace Signalgen;
    TSymbols symbols;
    AppendIdle(symbols, 40);
    AppendAsync(symbols, TextToBaudot(Text), 5, 1.5);
    AppendIdle(symbols, 40);
    TFskSignal signal;
    signal.SampleRate = 11025;
    signal.Amplitude = 8000;
    return ToSamples(Fsk(symbols, signal));
}

class RxUnattendedTest : public RxFormTest {
protected:
    // The telex messages the receive pane shows so far.
    int Messages() const {
        const std::string text = Form->RxMemo->GetTextContent();
        int n = 0;
        for (size_t at = 0; (at = text.find("NNNN", at)) != std::string::npos; at += 4)
            ++n;
        return n;
    }
};

// A message that cannot be stored raises its box from inside the block step. The box waits for the
// window's loop, under which the sound keeps being decoded: messages go on arriving while it is open.
// The same trouble is shown once; once a message was stored again, the next trouble is shown again.
TEST_F(RxUnattendedTest, AFailureBoxDoesNotStopReceptionAndComesOncePerTrouble) {
    WriteWav(Root / "traffic.wav", Rtty("\r\nZCZC AB12\r\nTRAFFIC FOR A RECEIVER LEFT ALONE\r\nNNNN\r\n"), 1,
             11025);
    Mmsystem::SetWaveInFile({(Root / "traffic.wav").string(), true, 8.0});
    // "Messages" is a plain file: no message can be stored.
    WriteFile(Folder / "KELVOR.INI", "[RTTY]\n");
    WriteFile(Folder / "Messages", "a plain file");
    bool underBox = false;
    int32_t mostQueued = 0;
    Windows::MessageBoxHook = [&](const Windows::TMessageBoxRequest& Request) {
        Boxes.push_back(Request.Caption + ": " + Request.Text);
        // The box stays open while two more messages come in (as long as nobody answers it).
        const int seen = Messages();
        underBox = WaitFor(
            [&] {
                mostQueued = std::max(mostQueued, Form->GetChain().SoundFifo.GetItemCount());
                return Messages() >= seen + 2;
            },
            30000);
        return IDOK;
    };
    Start();
    ASSERT_TRUE(WaitFor([&] { return Messages() >= 4; }, 60000)) << Form->RxMemo->GetTextContent();
    EXPECT_TRUE(underBox) << "reception stopped under the box";
    EXPECT_LT(mostQueued, TRxChain::SpectrumBacklog);
    const std::string box =
        "Error: Can not create directory!\n" + (Folder / "Messages").string() + ": Not a directory";
    EXPECT_EQ(Boxes, std::vector<std::string>{box});
    // Each message that cannot be stored says so in the panel (the next message's start clears it: on a
    // slow machine the pane may already show that one).
    EXPECT_TRUE(WaitFor([&] { return Panel(TRxReceiver::SavePanel) == "Can not create directory!"; }, 60000))
        << Panel(TRxReceiver::SavePanel);
    EXPECT_EQ(Form->GetPendingBoxCount(), 0u);

    // A message stored ends the trouble...
    fs::remove(Folder / "Messages");
    ASSERT_TRUE(WaitFor(
        [&] { return fs::is_directory(Folder / "Messages") && !fs::is_empty(Folder / "Messages"); }, 30000));
    EXPECT_EQ(Boxes.size(), 1u);
    // ... and the next one is shown again.
    fs::remove_all(Folder / "Messages");
    WriteFile(Folder / "Messages", "a plain file");
    EXPECT_TRUE(WaitFor([&] { return Boxes.size() == 2; }, 30000));
    EXPECT_EQ(Boxes.back(), box);
}

// Decode From File raises the same box from one of its steps: the decoding goes on under the box
// (the timer takes the steps its loop cannot take while the box shows), and ends as always.
TEST_F(RxUnattendedTest, DecodingFromAFileGoesOnUnderAFailureBox) {
    // Six messages two minutes apart: with FastD, about a second of decoding.
    {
        using namespace Signalgen;
        TSymbols symbols;
        for (int i = 0; i < 6; ++i) {
            AppendIdle(symbols, 50 * 120);
            const std::string message =
                "\r\nZCZC AB1" + std::to_string(i) + "\r\nTRAFFIC FROM A FILE\r\nNNNN\r\n";
            AppendAsync(symbols, TextToBaudot(message), 5, 1.5);
        }
        AppendIdle(symbols, 40);
        TFskSignal signal;
        signal.SampleRate = 11025;
        signal.Amplitude = 8000;
        WriteWav(Root / "traffic.wav", ToSamples(Fsk(symbols, signal)), 1, 11025);
    }
    WriteFile(Folder / "KELVOR.INI", "[RTTY]\n");
    WriteFile(Folder / "Messages", "a plain file");
    bool underBox = false;
    Windows::MessageBoxHook = [&](const Windows::TMessageBoxRequest& Request) {
        Boxes.push_back(Request.Caption + ": " + Request.Text);
        // About a second of decoding in an optimised build; the limit leaves room for a debug build on
        // a busy machine.
        underBox = WaitFor([&] { return Messages() >= 6; }, 240000);
        return IDOK;
    };
    Start();
    Form->StopSoundInput();
    Form->GetChain().FastDecoding = 1;
    Form->DecodeFile((Root / "traffic.wav").string());
    EXPECT_TRUE(underBox) << Form->RxMemo->GetTextContent();
    EXPECT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Messages(), 6);
    EXPECT_FALSE(Form->GetDecodingFile());
    EXPECT_EQ(Form->GetChain().FileDecoding, 0);
}

// A queue the window thread does not drain (here: the block step is held off) keeps the newest
// 30 s of sound; the status bar counts the buffers it dropped beside the queue's length.
TEST_F(RxUnattendedTest, AFullSoundQueueDropsItsOldestBuffersAndSaysSo) {
    Start();
    Form->StopSoundInput();
    TRxChain& c = Form->GetChain();
    c.SoundFifo.Clear();
    c.SoundRestarting = 1;
    std::vector<uint8_t> buffer(TBufBufFifo::BufferSize);
    for (int i = 0; i < TBufBufFifo::MaxItems + 25; ++i)
        c.SoundFifo.Put(buffer.data());
    Form->Timer1Timer(Form->Timer1);
    EXPECT_EQ(Panel(TRxForm::QueuePanel), "UpB: 160  Lost: 25");
    c.SoundRestarting = 0;
    c.SoundFifo.Clear();
    Form->Timer1Timer(Form->Timer1);
    EXPECT_EQ(Panel(TRxForm::QueuePanel), "UpB: 0  Lost: 25");
}

// The main window and the fax window take their places and sizes from the settings fitted to the
// work area of the screen they land on: nonsense gives the windows' own, a window larger than the
// screen is made as large as its work area, one partly off it is moved onto it, and a place on a
// screen that is gone gives the window's own place.
TEST_F(RxUnattendedTest, WindowsFitTheWorkAreaOfTheScreenTheyLandOn) {
    // A 1024 x 768 screen with a 28-pixel panel at the bottom, and a second 1280 x 1024 one right of it.
    const Gdi::TScreenDesc small{TRect{0, 0, 1024, 768}, TRect{0, 0, 1024, 740}};
    const Gdi::TScreenDesc big{TRect{1024, 0, 2304, 1024}, TRect{1024, 0, 2304, 1024}};
    struct TCase {
        const char* What;
        std::vector<Gdi::TScreenDesc> Screens;
        TRect Stored; // Left, Top, Width, Height as the settings hold them
        TRect Main;   // the main window's bounds (Left, Top, Right, Bottom)
        TRect Fax;    // the fax window's, stored as Stored moved by 30
    };
    // The fax window's own size; its own place is under the main window's tool panel, spectrum and
    // scale, known once the main window is placed (a Left of -1 below stands for it).
    TRect faxOwn;
    {
        TFaxForm fax(nullptr);
        fax.AfterConstruction();
        faxOwn = Types::Bounds(-1, -1, fax.GetWidth(), fax.GetHeight());
    }
    const TCase cases[] = {
        {"nonsense", {small}, TRect{-5000, 99999, -20, 5}, TRect{40, 40, 820, 620}, faxOwn},
        {"larger than the screen",
         {small},
         TRect{0, 0, 1280, 1024},
         TRect{0, 0, 1024, 740},
         TRect{0, 0, 1024, 740}},
        {"partly off",
         {small},
         TRect{600, 500, 800, 600},
         TRect{224, 140, 1024, 740},
         TRect{224, 140, 1024, 740}},
        {"on the second screen",
         {small, big},
         TRect{1100, 100, 1200, 900},
         TRect{1100, 100, 2300, 1000},
         TRect{1104, 124, 2304, 1024}},
        {"the second screen is gone",
         {small},
         TRect{1100, 100, 1200, 900},
         TRect{0, 0, 1024, 740},
         TRect{0, 0, 1024, 740}},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.What);
        Gdi::SetScreensOverride(t.Screens);
        const TRect& s = t.Stored;
        WriteFile(Folder / "KELVOR.INI",
                  Sysutils::Format("[Layout]\nLeft=%d\nTop=%d\nWidth=%d\nHeight=%d\n"
                                   "FaxLeft=%d\nFaxTop=%d\nFaxWidth=%d\nFaxHeight=%d\n",
                                   s.Left, s.Top, s.Right, s.Bottom, s.Left + 30, s.Top + 30, s.Right,
                                   s.Bottom));
        TFaxForm* fax = nullptr;
        Create();
        fax = new TFaxForm(nullptr);
        fax->AfterConstruction();
        fax->Attach(Form);
        GuiTest::ShowAndPaint(Form);
        ASSERT_TRUE(WaitFor([this] { return Form->GetStartupDone(); }, 5000));
        EXPECT_EQ(Form->GetBoundsRect(), t.Main);
        TRect wantFax = t.Fax;
        if (wantFax.Left == -1) {
            const TPoint under = Form->ScalePanel->ClientToScreen(TPoint{0, Form->ScalePanel->GetHeight()});
            wantFax = Types::Bounds(under.X, under.Y, faxOwn.Width(), faxOwn.Height());
        }
        EXPECT_EQ(fax->GetBoundsRect(), wantFax);
        bool canClose = true;
        Form->FormCloseQuery(Form, canClose);
        delete Form;
        Form = nullptr;
        delete fax;
    }
    Gdi::SetScreensOverride({});
}

// Pane heights stored on a larger screen are fitted to the window as the window is fitted to the
// screen: top to bottom the panes follow each other inside the window, the message pane (tree and
// viewer) and the status bar keep their room, no pane is smaller than its least height, and the
// panes keep their proportions. Heights that fit stay as stored; a window made smaller later fits its
// panes again.
TEST_F(RxUnattendedTest, PaneHeightsFromALargerScreenAreFittedToTheWindow) {
    Gdi::SetScreensOverride({Gdi::TScreenDesc{TRect{0, 0, 1024, 768}, TRect{0, 0, 1024, 740}}});
    const auto expectWhole = [this] {
        const int32_t min = TRxForm::MinPaneHeight;
        EXPECT_GE(Form->FFTBox->GetHeight(), min);
        EXPECT_GE(Form->RxMemo->GetHeight(), min);
        EXPECT_GE(Form->Panel2->GetHeight(), min);
        EXPECT_GE(Form->PaintBox1->GetHeight(), min);
        // Each pane below the one before it, the status bar at the window's bottom.
        ExpectPanesInOrder();
    };

    WriteFile(Folder / "KELVOR.INI", "[Layout]\nLeft=0\nTop=0\nWidth=1280\nHeight=1024\nSpectrumHeight=120\n"
                                     "RxHeight=700\nMHeight=100\nDHeight=60\n");
    Start();
    EXPECT_EQ(Form->GetBoundsRect(), (TRect{0, 0, 1024, 740}));
    expectWhole();
    // The receive pane stays the tallest, the spectrum taller than the message pane, the message pane
    // (stored 100 high) taller than the oscillogram and than its least height.
    EXPECT_GT(Form->RxMemo->GetHeight(), 3 * Form->FFTBox->GetHeight());
    EXPECT_GT(Form->FFTBox->GetHeight(), Form->Panel2->GetHeight());
    EXPECT_GT(Form->Panel2->GetHeight(), Form->PaintBox1->GetHeight());
    EXPECT_GT(Form->Panel2->GetHeight(), TRxForm::MinPaneHeight);

    // Made smaller by the user or the window manager: fitted again.
    Form->SetBounds(0, 0, 700, 360);
    GuiTest::PumpUntilIdle();
    expectWhole();

    // Heights that fit the window are taken as stored.
    bool canClose = true;
    Form->FormCloseQuery(Form, canClose);
    delete Form;
    Form = nullptr;
    WriteFile(Folder / "KELVOR.INI",
              "[Layout]\nWidth=780\nHeight=580\nSpectrumHeight=70\nRxHeight=200\nMHeight=100\nDHeight=40\n");
    Start();
    EXPECT_EQ(Form->FFTBox->GetHeight(), 70);
    EXPECT_EQ(Form->RxMemo->GetHeight(), 200);
    EXPECT_EQ(Form->PaintBox1->GetHeight(), 40);
    expectWhole();
    Gdi::SetScreensOverride({});
}

// A SAME alert still being received when the program closes is stored with what came of it, its voice
// included, and marked as incomplete: closing throws nothing away.
TEST_F(RxUnattendedTest, AnAlertBeingReceivedAtCloseIsStoredAsIncomplete) {
    WriteFile(Folder / "KELVOR.INI", "[RTTY]\n");
    Start();
    Form->SetMode(rmSame, 1);
    TSameDecoder& same = Form->GetChain().SameDecoder;
    same.HandleEvent(seTone);
    ASSERT_EQ(same.MessageOpen, 1);
    std::vector<int16_t> voice(TRxChain::BlockSize, 1200);
    same.RecordBlock(voice.data(), int32_t(voice.size()));
    bool canClose = false;
    Form->FormCloseQuery(Form, canClose);
    EXPECT_TRUE(canClose);
    std::vector<std::string> texts, voices;
    for (const auto& e : fs::directory_iterator(Folder / "Messages")) {
        const std::string name = e.path().filename().string();
        EXPECT_NE(name.rfind("~", 0), 0u) << "a temporary file was left: " << name;
        if (e.path().extension() == ".TXT") texts.push_back(ReadFile(e.path()));
        if (e.path().extension() == ".WAV") voices.push_back(name);
    }
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0],
              "*** Started by 1050 Hz tone ***\r\n\r\n*** Incomplete: the program was closed ***\r\n");
    ASSERT_EQ(voices.size(), 1u);
    // The sound input (silence) is recorded as well as the block written here.
    EXPECT_GE(fs::file_size(Folder / "Messages" / voices[0]), 44u + 2 * voice.size());
}

// Temporary files that writers left when they were killed in the middle of a write go at the start (a
// voice recording that holds nothing among them); one that a live writer holds stays, and so does
// everything else.
TEST_F(RxUnattendedTest, StaleTemporariesOfTheStoreGoAtTheStart) {
    WriteFile(Folder / "KELVOR.INI", "[RTTY]\n");
    fs::create_directories(Folder / "Messages");
    for (const char* name : {"~MS1A2B.tmp", "pxiFFFF.tmp", "~MS0001.tmp", "notes.tmp", "260101-120000.TXT",
                             "~TMP2601011200000012.WAV"})
        WriteFile(Folder / "Messages" / name, "x");
    // A writer at work (another receiver on the same folder) holds its file locked.
    const int live = ::open((Folder / "Messages" / "~MS0001.tmp").c_str(), O_RDONLY);
    ASSERT_GE(live, 0);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);
    Start();
    ::close(live);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(Folder / "Messages"))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"260101-120000.TXT", "notes.tmp", "~MS0001.tmp"}));
}

// The SAME alerts a receiver was recording when it was killed are stored at the next start as
// incomplete alerts: each recording with its header made whole, under the time its message was
// stamped (local, or UTC with UseUTC) as the report kept beside it says, the report followed by the
// mark; a recording without a kept report under the time it was last written; a kept report whose
// recording is gone as the text alone. A recording that holds no sound and has no report goes; one a
// live writer holds stays. The tree lists what was stored.
TEST_F(RxUnattendedTest, AlertsOfAKilledReceiverAreStoredAsIncompleteAtTheStart) {
    namespace fs = std::filesystem;
    const std::string report = "ZCZC-WXR-TOR-039173-039051+0030-1591829-KCLE/NWS-\r\n";
    // A recording as its writer left it: the header with the sizes of its last update (none yet).
    const auto recording = [](const fs::path& Path, int32_t Samples) {
        std::string bytes;
        for (uint8_t b : Wavwrite::PcmHeader(1, 16, 11025, 0))
            bytes += char(b);
        for (int32_t i = 0; i < Samples; ++i) {
            const int16_t v = int16_t(i * 37 - 9000);
            bytes += char(v & 0xFF);
            bytes += char((v >> 8) & 0xFF);
        }
        WriteFile(Path, bytes);
        return bytes.substr(44);
    };
    for (int32_t utc : {0, 1}) {
        SCOPED_TRACE(utc);
        if (Form) CloseForm();
        fs::remove_all(Folder / "Messages");
        fs::create_directories(Folder / "Messages");
        WriteFile(Folder / "KELVOR.INI", "[RTTY]\nUseUTC=" + std::to_string(utc) + "\n");
        const fs::path m = Folder / "Messages";
        const std::string sound = recording(m / "~TMP26010112000000.WAV", 1500);
        WriteFile(m / "~TMP26010112000000.TXT", "260101-130000\r\n260101-120000\r\n" + report);
        const std::string lone = recording(m / "~TMP26010112300000.WAV", 800);
        std::tm written{};
        written.tm_year = 126;
        written.tm_mon = 0;
        written.tm_mday = 1;
        written.tm_hour = 14;
        const std::time_t when = utc ? ::timegm(&written) : std::mktime(&written);
        const timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (m / "~TMP26010112300000.WAV").c_str(), times, 0), 0);
        recording(m / "~TMP26010112400000.WAV", 0);
        WriteFile(m / "~TMP26010112500000.TXT", "260101-150000\r\n260101-145000\r\n" + report);
        recording(m / "~TMP26010112600000.WAV", 100);
        WriteFile(m / "~TMP26010112600000.TXT", "260101-160000\r\n260101-160000\r\n" + report);
        // The live writer (another receiver on the same folder) holds its recording locked.
        const int live = ::open((m / "~TMP26010112600000.WAV").c_str(), O_RDONLY);
        ASSERT_GE(live, 0);
        ASSERT_EQ(::flock(live, LOCK_EX), 0);
        Start();
        ::close(live);

        const std::string first = utc ? "260101-120000" : "260101-130000";
        const std::string third = utc ? "260101-145000" : "260101-150000";
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(m))
            left.push_back(e.path().filename().string());
        std::sort(left.begin(), left.end());
        std::vector<std::string> want = {first + ".TXT",          first + ".WAV", "260101-140000.TXT",
                                         "260101-140000.WAV",     third + ".TXT", "~TMP26010112600000.TXT",
                                         "~TMP26010112600000.WAV"};
        std::sort(want.begin(), want.end());
        EXPECT_EQ(left, want);
        const std::string mark = TRxReceiver::RecoveredAlertText;
        EXPECT_EQ(ReadFile(m / (first + ".TXT")), report + mark);
        EXPECT_EQ(ReadFile(m / "260101-140000.TXT"), mark);
        EXPECT_EQ(ReadFile(m / (third + ".TXT")), report + mark);
        // Whole headers, the sound as it was recorded.
        for (const auto& [name, samples] :
             {std::pair{first, sound}, std::pair{std::string("260101-140000"), lone}}) {
            const std::string wav = ReadFile(m / (name + ".WAV"));
            std::string header;
            for (uint8_t b : Wavwrite::PcmHeader(1, 16, 11025, uint32_t(samples.size())))
                header += char(b);
            EXPECT_EQ(wav.substr(0, 44), header) << name;
            EXPECT_EQ(wav.substr(44), samples) << name;
        }
        for (const std::string& name :
             std::vector<std::string>{first + ".TXT", first + ".WAV", "260101-140000.WAV", third + ".TXT"})
            EXPECT_TRUE(FileItem(name)) << name;
    }
}

// The whole program receiving a SAME alert, killed while it records the alert's voice: the next start
// stores the alert as incomplete, its headers and the voice recorded so far, and leaves no temporary
// file.
TEST_F(RxFormTest, AnAlertBeingRecordedWhenTheProgramIsKilledIsStoredAtTheNextStart) {
    namespace fs = std::filesystem;
    Sametest::TTransmission t;
    t.Silence(0.5);
    t.ThreeBursts(Sametest::Header);
    t.Voice(30, 7);
    WriteWav(Root / "alert.wav", t.ToSamples(), 1, 11025);
    WriteFile(Folder / "KELVOR.INI", "[RTTY]\r\nMode=22\r\n");
    rxchild::TChildProgram child;
    rxchild::TChildProgram::TOptions o;
    o.Folder = Folder;
    o.Wav = (Root / "alert.wav").string();
    o.Pace = 4;
    ASSERT_TRUE(child.Start(o));
    // Three headers shown (the third line completes as the voice goes on), and the report kept beside
    // the recording says so.
    const auto keptReport = [&] {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(Folder / "Messages", ec))
            if (e.path().extension() == ".TXT" && e.path().filename().string().rfind("~TMP", 0) == 0)
                return ReadFile(e.path());
        return std::string();
    };
    ASSERT_TRUE(child.ReadUntil(
        [&](const std::vector<std::string>&) {
            return child.Count(std::string("LINE ") + Sametest::Header) >= 2;
        },
        60000))
        << ::testing::PrintToString(child.Lines);
    ASSERT_TRUE(WaitFor([&] { return Sametest::Count(keptReport(), Sametest::Header) == 3; }, 30000))
        << keptReport();
    child.Signal(SIGKILL);
    ASSERT_NE(child.Wait(20000), -1);

    Start();
    std::vector<std::string> names;
    std::string text;
    size_t voice = 0;
    for (const auto& e : fs::directory_iterator(Folder / "Messages")) {
        names.push_back(e.path().filename().string());
        if (e.path().extension() == ".TXT") text = ReadFile(e.path());
        if (e.path().extension() == ".WAV") voice = ReadFile(e.path()).size();
    }
    ASSERT_EQ(names.size(), 2u) << ::testing::PrintToString(names);
    for (const std::string& n : names)
        EXPECT_NE(n.rfind("~", 0), 0u) << "a temporary file was left: " << n;
    const std::string line = std::string(Sametest::Header) + "\r\n";
    EXPECT_EQ(text, line + line + line + TRxReceiver::RecoveredAlertText);
    EXPECT_GT(voice, 44u);
}

class RxSignalTest : public RxFormTest {
protected:
    void SetUp() override {
        RxFormTest::SetUp();
        std::string lines = "\r\n";
        for (int i = 1; i <= 40; ++i)
            lines += "LINE " + std::to_string(100 + i) + " THE QUICK BROWN FOX\r\n";
        WriteWav(Root / "rtty.wav", Rtty(lines), 1, 11025);
        WriteFile(Folder / "KELVOR.INI", "[RTTY]\r\nMode=0\r\n");
    }
    // The program, started and receiving: READY and at least three completed lines of the signal.
    void StartReceiving(rxchild::TChildProgram& Child, const std::vector<std::string>& Arguments = {}) {
        rxchild::TChildProgram::TOptions o;
        o.Folder = Folder;
        o.Wav = (Root / "rtty.wav").string();
        o.Pace = 8;
        o.Arguments = Arguments;
        ASSERT_TRUE(Child.Start(o));
        const bool receiving = Child.ReadUntil(
            [](const std::vector<std::string>& Lines) {
                int found = 0;
                for (const std::string& l : Lines)
                    found += l.rfind("LINE LINE ", 0) == 0;
                return found >= 3;
            },
            30000);
        ASSERT_TRUE(receiving) << ::testing::PrintToString(Child.Lines);
    }
    std::string RawLog() const {
        for (const auto& e : fs::directory_iterator(Folder / "Raw_Logs"))
            return ReadFile(e.path());
        return std::string();
    }
};

// SIGTERM (logout, shutdown), SIGINT (Ctrl+C) and SIGHUP (the terminal went away) close the window the
// normal way: the program ends by itself with status 0, the capture file has its header, and the raw
// log holds every line the pane showed, its last line ended, so that the next start marks no restart.
TEST_F(RxSignalTest, TerminationSignalsCloseTheProgramAsExitDoes) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        fs::remove_all(Folder / "Raw_Logs");
        const fs::path capture = Root / "capture.wav";
        fs::remove(capture);
        rxchild::TChildProgram child;
        StartReceiving(child, {"--capture", capture.string()});
        if (HasFailure()) return;
        child.Signal(signal);
        const int status = child.Wait(20000);
        ASSERT_NE(status, -1) << "the program did not end";
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal";
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(child.Count("BOX "), 0u) << ::testing::PrintToString(child.Lines);
        const std::string pane = child.PaneText();
        const std::string log = RawLog();
        EXPECT_EQ(log.substr(0, pane.size()), pane);
        // The capture's header counts every byte it holds.
        const std::string wav = ReadFile(capture);
        ASSERT_GT(wav.size(), 44u);
        uint32_t riff = 0, data = 0;
        std::memcpy(&riff, wav.data() + 4, 4);
        std::memcpy(&data, wav.data() + 40, 4);
        EXPECT_EQ(riff, wav.size() - 8);
        EXPECT_EQ(data, wav.size() - 44);
        // The log's last line was ended: the next start marks no restart.
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
        Start();
        EXPECT_EQ(RawLog().find("restarted"), std::string::npos) << RawLog();
        CloseForm();
    }
}

// A kill that gives the program no chance to close anything: every line the pane had completed is
// in the raw log already.
TEST_F(RxSignalTest, AKillLosesNoLineThePaneCompleted) {
    rxchild::TChildProgram child;
    StartReceiving(child);
    if (HasFailure()) return;
    child.Signal(SIGKILL);
    const int status = child.Wait(20000);
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const std::string pane = child.PaneText();
    EXPECT_GE(child.Count("LINE LINE "), 3u);
    const std::string log = RawLog();
    EXPECT_EQ(log.substr(0, pane.size()), pane);
    // The next start marks the restart when the kill cut a line.
    const bool cut = !log.empty() && log.back() != '\n';
    Start();
    EXPECT_EQ(RawLog().find("> restarted\r\n") != std::string::npos, cut) << RawLog();
}

} // namespace
} // namespace rxform_unattended_test
