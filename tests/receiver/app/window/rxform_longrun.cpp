// A receiver left alone: an hour of looping RTTY traffic at eight times its pace into a program whose
// message folder it may not write. Every message fails to be stored; the program shows that once, in
// a box nobody answers, and goes on decoding under it, without growing. A long test (about 7.5
// minutes; ctest label "long"). KELVOR_LONGRUN_SECONDS (seconds of input, 3600) and
// KELVOR_LONGRUN_PACE (8) change it: every test round runs it on ten minutes at sixteen times the pace
// (rxwindow.longrun.short, about 40 s), which is why growth is measured from the first message on
// rather than only against a ceiling an hour would reach.
#include "rxchild.h"

#include "platform/gui/testsupport.h"
#include "receiver/audio/wavwrite.h"
#include "tests/receiver/decoders/signalgen.h"
#include "tests/support/sanitizers.h"

#include <cstdlib>
#include <cstring>

namespace fs = std::filesystem;

namespace {

// Under AddressSanitizer most of the child's memory is the checker's own (shadow memory, freed blocks
// held back in quarantine), so the memory bounds are checked only in builds without it.
constexpr bool MemoryIsTheProgramsOwn = !Sanitizers::Address;

// One minute of RTTY (50 Bd, 450 Hz shift about 1700 Hz): a telex message among idle.
std::vector<int16_t> MinuteOfTraffic() {
    using namespace Signalgen;
    const std::string message = "\r\nZCZC AB12\r\nLONG RUN TRAFFIC FOR A RECEIVER LEFT ALONE\r\nNNNN\r\n";
    TSymbols symbols;
    AppendIdle(symbols, 40);
    AppendAsync(symbols, TextToBaudot(message), 5, 1.5);
    TFskSignal signal;
    signal.SampleRate = 11025;
    signal.Amplitude = 8000;
    std::vector<int16_t> s = ToSamples(Fsk(symbols, signal));
    // Idle (the mark tone) fills the minute.
    TSymbols idle;
    AppendIdle(idle, 50 * 60);
    std::vector<int16_t> tail = ToSamples(Fsk(idle, signal));
    s.insert(s.end(), tail.begin(), tail.end());
    s.resize(11025 * 60);
    return s;
}

double Setting(const char* Name, double Default) {
    const char* v = std::getenv(Name);
    const double d = v ? std::atof(v) : 0;
    return d > 0 ? d : Default;
}

TEST(LongRun, AReadOnlyMessageFolderShowsOneBoxAndReceptionGoesOn) {
    const double seconds = Setting("KELVOR_LONGRUN_SECONDS", 3600);
    const double pace = Setting("KELVOR_LONGRUN_PACE", 8);
    const int minutes = std::max(1, int(seconds / 60));
    std::printf("%d minutes of input at %.1f times its pace\n", minutes, pace);

    const fs::path root = fs::temp_directory_path() / ("kelvor-longrun-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const fs::path folder = root / "cwd";
    fs::create_directories(folder / "Messages");
    {
        const std::vector<int16_t> s = MinuteOfTraffic();
        const auto h = Wavwrite::PcmHeader(1, 16, 11025, uint32_t(s.size() * 2));
        std::ofstream out(root / "traffic.wav", std::ios::binary);
        out.write(reinterpret_cast<const char*>(h.data()), std::streamsize(h.size()));
        out.write(reinterpret_cast<const char*>(s.data()), std::streamsize(s.size() * 2));
        std::ofstream(folder / "KELVOR.INI", std::ios::binary) << "[RTTY]\r\nMode=0\r\n";
    }
    // The program may work in its folder, but not store messages.
    fs::permissions(root, fs::perms::all);
    fs::permissions(folder, fs::perms::all);
    fs::permissions(folder / "KELVOR.INI", fs::perms::all);
    fs::permissions(folder / "Messages", fs::perms::owner_read | fs::perms::owner_exec |
                                             fs::perms::group_read | fs::perms::group_exec |
                                             fs::perms::others_read | fs::perms::others_exec);

    rxchild::TChildProgram child;
    rxchild::TChildProgram::TOptions o;
    o.Folder = folder;
    o.Wav = (root / "traffic.wav").string();
    o.Pace = pace;
    o.AsOrdinaryUser = true;
    ASSERT_TRUE(child.Start(o));
    // The peak memory once the first message is through (the box shown, every buffer in use).
    long firstPeakKb = -1;
    auto ends = [&](const std::vector<std::string>& Lines) {
        size_t n = 0;
        for (const std::string& l : Lines)
            n += l == "LINE NNNN";
        if (n >= 1 && firstPeakKb < 0) firstPeakKb = child.StatusKb("VmHWM");
        return n >= size_t(minutes);
    };
    // Twice the time the input takes at its pace, and a minute for the start.
    const bool all = child.ReadUntil(ends, int(2000 * seconds / pace) + 60000);
    if (child.Lines.empty()) {
        const int status = child.Wait(10000);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 125)
            GTEST_SKIP() << "cannot drop the superuser's rights";
    }
    const long peakKb = child.StatusKb("VmHWM");
    child.Signal(SIGTERM);
    const int status = child.Wait(30000);
    fs::permissions(folder / "Messages", fs::perms::all);

    EXPECT_TRUE(all) << child.Count("LINE NNNN") << " of " << minutes << " messages were decoded";
    // One box, for the first message that could not be stored, naming the folder and why.
    std::vector<std::string> boxes;
    size_t boxAt = 0;
    for (size_t i = 0; i < child.Lines.size(); ++i)
        if (child.Lines[i].rfind("BOX ", 0) == 0) {
            boxes.push_back(child.Lines[i]);
            boxAt = i;
        }
    ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
    EXPECT_EQ(boxes[0],
              "BOX File Error: File Open Error! | " + (folder / "Messages").string() + ": Permission denied");
    // Decoding went on under the box: every later message came through while it stayed open.
    size_t after = 0;
    for (size_t i = boxAt; i < child.Lines.size(); ++i)
        after += child.Lines[i] == "LINE NNNN";
    EXPECT_GE(after, size_t(minutes - 1));
    std::printf("peak memory %ld kB, %ld kB after the first message\n", peakKb, firstPeakKb);
    EXPECT_GT(peakKb, 0);
    EXPECT_GT(firstPeakKb, 0);
    if (MemoryIsTheProgramsOwn) {
        EXPECT_LT(peakKb, 100 * 1024);
        // Nothing grows with the time left alone (a few kB in an hour): keeping a minute's samples
        // (1.3 MB) for each minute of input shows within ten minutes, where the ceiling above would not.
        EXPECT_LT(peakKb - firstPeakKb, 8 * 1024);
    }
    // A signal closes the program with its box still open.
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::error_code ec;
    fs::remove_all(root, ec);
}

} // namespace
