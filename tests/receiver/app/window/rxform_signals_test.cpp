// The program in a child process, receiving RTTY from a WAV file: the signals a desktop or a terminal
// sends close it as File / Exit does, and even a kill loses no line the receive pane had completed.
#include "rxchild.h"
#include "rxform_fixture.h"

#include "tests/receiver/decoders/signalgen.h"

#include <cstdint>
#include <cstring>

using namespace rxwin;
namespace fs = std::filesystem;

namespace {

// RTTY at 50 Bd, 450 Hz shift about 1700 Hz (the receiver's defaults): numbered lines.
std::vector<int16_t> RttyLines(int Count) {
    using namespace Signalgen;
    std::string text = "\r\n";
    for (int i = 1; i <= Count; ++i)
        text += "LINE " + std::to_string(100 + i) + " THE QUICK BROWN FOX\r\n";
    TSymbols symbols;
    AppendIdle(symbols, 40);
    AppendAsync(symbols, TextToBaudot(text), 5, 1.5);
    AppendIdle(symbols, 40);
    TFskSignal signal;
    signal.SampleRate = 11025;
    signal.Amplitude = 8000;
    return ToSamples(Fsk(symbols, signal));
}

class RxSignalTest : public RxFormTest {
protected:
    void SetUp() override {
        RxFormTest::SetUp();
        WriteWav(Root / "rtty.wav", RttyLines(40), 1, 11025);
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
// log holds every line the pane showed.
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
}

} // namespace
