// ShellExecuteA "open" with a stand-in for xdg-open found through PATH: what the opener receives,
// the failures reported at once and later, no waiting and no zombie processes.
#include "platform/shell/shellapi.h"

#include "platform/gui/testsupport.h"
#include "platform/gui/winmsgs.h"
#include "platform/gui/winuser.h"
#include "platform/rtl/testclock.h"
#include "platform/rtl/thread.h"
#include "tests/support/waitfor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace shellapi_test {

namespace fs = std::filesystem;
using namespace Shellapi;

namespace {

// A file's text; empty when it cannot be read (a process listed under /proc may end while it is read).
std::string ReadText(const fs::path& Path) {
    std::ifstream in(Path);
    try {
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        return std::string();
    }
}

// Children of this process that ended and were not reaped.
int Zombies() {
    int n = 0;
    const std::string self = std::to_string(::getpid());
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = ReadText(e.path() / "stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 4 > stat.size()) continue;
        // After the name: state, parent.
        const char state = stat[close + 2];
        const std::string rest = stat.substr(close + 4);
        if (state == 'Z' && rest.substr(0, rest.find(' ')) == self) ++n;
    }
    return n;
}

class ShellOpenTest : public testing::Test {
protected:
    void SetUp() override {
        Root = fs::temp_directory_path() / ("kelvor-shell-" + std::to_string(::getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Root);
        fs::create_directories(Root / "bin");
        fs::create_directories(Root / "cwd" / "Messages");
        fs::create_directories(Root / "cwd" / "Raw_Logs");
        // The stand-in opener: writes where it ran, its arguments and what the test asks about to a
        // log of its own, then waits for the test's gate (a file) when it has one and exits as the test
        // says.
        const fs::path opener = Root / "bin" / "xdg-open";
        std::ofstream(opener)
            << "#!/bin/sh\n"
               "log=\"$KELVOR_OPEN_LOG/run.$$\"\n"
               "{ echo \"$PWD\"; echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done\n"
               "  if [ -e /proc/$$/fd/$KELVOR_OPEN_FD ]; then echo inherited; else echo own; fi\n"
               "} > \"$log.tmp\" && mv \"$log.tmp\" \"$log\"\n"
               "n=0; while [ -n \"$KELVOR_OPEN_GATE\" ] && [ ! -e \"$KELVOR_OPEN_GATE\" ] && [ $n -lt 6000 "
               "]; do\n"
               "  n=$((n + 1)); sleep 0.01; done\n"
               "exit ${KELVOR_OPEN_EXIT:-0}\n";
        fs::permissions(opener, fs::perms::owner_all);
        fs::create_directories(Root / "logs");
        const char* path = std::getenv("PATH");
        FOldPath = path ? path : "";
        ::setenv("PATH", ((Root / "bin").string() + ":" + FOldPath).c_str(), 1);
        ::setenv("KELVOR_OPEN_LOG", (Root / "logs").c_str(), 1);
        ::setenv("KELVOR_OPEN_FD", "999", 1);
        ::unsetenv("KELVOR_OPEN_GATE");
        ::unsetenv("KELVOR_OPEN_EXIT");
        FOldFolder = fs::current_path();
        fs::current_path(Root / "cwd");
        FOldHook = Windows::MessageBoxHook;
        Windows::MessageBoxHook = [this](const Windows::TMessageBoxRequest& r) {
            Boxes.push_back(r.Caption + ": " + r.Text);
            return IDOK;
        };
    }
    void TearDown() override {
        EXPECT_TRUE(WaitForOpeners(5000));
        // Reports of openers that failed are handed to the main thread; they go with this test.
        while (Thread::CheckSynchronize(0)) {
        }
        SetOpener("");
        SetFailureWindow(5000);
        Windows::MessageBoxHook = FOldHook;
        ::setenv("PATH", FOldPath.c_str(), 1);
        fs::current_path(FOldFolder);
        std::error_code ec;
        fs::remove_all(Root, ec);
    }
    // The runs of the opener so far, each as its lines (folder, count, arguments, descriptor).
    std::vector<std::vector<std::string>> Runs() const {
        std::vector<std::vector<std::string>> runs;
        for (const auto& e : fs::directory_iterator(Root / "logs")) {
            if (e.path().extension() == ".tmp") continue;
            std::vector<std::string> lines;
            std::ifstream in(e.path());
            for (std::string l; std::getline(in, l);)
                lines.push_back(l);
            runs.push_back(lines);
        }
        return runs;
    }
    static intptr_t Open(const char* Verb, const char* File, const char* Directory = nullptr) {
        return ShellExecuteA(Windows::GetDesktopWindow(), Verb, File, nullptr, Directory, SW_SHOWNORMAL);
    }
    // Runs the main thread's handed-over calls until Done.
    static bool PumpUntil(const std::function<bool()>& Done) {
        return TestWait::Until(Done, TestWait::DefaultLimit, [] { Thread::CheckSynchronize(0); });
    }
    // Waits until the openers have written Count logs.
    bool UntilLogged(size_t Count) {
        return TestWait::UntilFolderChanges((Root / "logs").string(), [&] { return Runs().size() == Count; });
    }
    // Holds the openers started from now on until OpenGate.
    void HoldOpeners() { ::setenv("KELVOR_OPEN_GATE", (Root / "gate").c_str(), 1); }
    void OpenGate() { std::ofstream(Root / "gate") << "go\n"; }

    fs::path Root;
    std::vector<std::string> Boxes;

private:
    std::string FOldPath;
    fs::path FOldFolder;
    std::function<int(const Windows::TMessageBoxRequest&)> FOldHook;
};

TEST_F(ShellOpenTest, FilesFoldersAndAddressesReachTheOpener) {
    std::ofstream(Root / "cwd" / "Messages" / "260101-120000-AB12.TXT") << "ZCZC AB12\r\n";
    std::ofstream(Root / "cwd" / "Raw_Logs" / "26-01-01.TXT") << "x";
    const std::string cwd = (Root / "cwd").string();
    struct TCase {
        const char* Verb;
        std::string File;
        const char* Directory;
        std::string Expected;
    };
    const TCase cases[] = {
        {"open", "Messages\\260101-120000-AB12.TXT", nullptr, cwd + "/Messages/260101-120000-AB12.TXT"},
        {nullptr, ".\\Raw_Logs\\26-01-01.TXT", nullptr, cwd + "/Raw_Logs/26-01-01.TXT"},
        {"OPEN", "Messages", nullptr, cwd + "/Messages"},
        {"open", "Raw_Logs/", nullptr, cwd + "/Raw_Logs/"},
        {"open", "260101-120000-AB12.TXT", "Messages", cwd + "/Messages/260101-120000-AB12.TXT"},
        {"open", cwd + "/Raw_Logs/26-01-01.TXT", ".\\", cwd + "/Raw_Logs/26-01-01.TXT"},
        {"", "https://example.org/kelvor?a=1&b=2", ".\\", "https://example.org/kelvor?a=1&b=2"},
        {"open", "mailto:support@example.org", nullptr, "mailto:support@example.org"},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.File);
        fs::remove_all(Root / "logs");
        fs::create_directories(Root / "logs");
        EXPECT_GT(Open(t.Verb, t.File.c_str(), t.Directory), 32);
        ASSERT_TRUE(WaitForOpeners(5000));
        const auto runs = Runs();
        ASSERT_EQ(runs.size(), 1u);
        ASSERT_EQ(runs[0].size(), 4u);
        EXPECT_EQ(runs[0][1], "1");
        EXPECT_EQ(runs[0][2], t.Expected);
    }
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(ShellOpenTest, FailuresAreReportedAtOnceAndStartNothing) {
    std::ofstream(Root / "cwd" / "Messages" / "260101-120000.PNG") << "png";
    const std::string tail = "'. Make sure the name is correct, then try again.";
    struct TCase {
        const char* Verb;
        const char* File;
        const char* Directory;
        intptr_t Code;
        std::string Box;
    };
    const TCase cases[] = {
        {"open", "Messages\\260101-999999.TXT", nullptr, SE_ERR_FNF,
         "260101-999999.TXT: Cannot find 'Messages/260101-999999.TXT" + tail},
        {"open", "Nowhere\\x.TXT", nullptr, SE_ERR_PNF, "x.TXT: Cannot find 'Nowhere/x.TXT" + tail},
        {"open", "x.TXT", "no-such-folder", SE_ERR_PNF, "x.TXT: Cannot find 'x.TXT" + tail},
        {"open", "", nullptr, SE_ERR_FNF, ": Cannot find '" + tail},
        {nullptr, nullptr, nullptr, SE_ERR_FNF, ": Cannot find '" + tail},
        {"print", "Messages\\260101-120000.PNG", nullptr, SE_ERR_NOASSOC,
         "260101-120000.PNG: There is no application on this desktop to perform this action on "
         "'Messages/260101-120000.PNG'."},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.File ? t.File : "(null)");
        Boxes.clear();
        EXPECT_EQ(Open(t.Verb, t.File, t.Directory), t.Code);
        EXPECT_EQ(Boxes, std::vector<std::string>{t.Box});
    }
    // A file that cannot be read (not for the superuser, who reads everything).
    if (::geteuid() != 0) {
        fs::permissions(Root / "cwd" / "Messages" / "260101-120000.PNG", fs::perms::none);
        EXPECT_EQ(Open("open", "Messages/260101-120000.PNG"), SE_ERR_ACCESSDENIED);
        fs::permissions(Root / "cwd" / "Messages" / "260101-120000.PNG", fs::perms::owner_all);
    }
    // A desktop without its opener.
    SetOpener("kelvor-no-such-opener");
    Boxes.clear();
    EXPECT_EQ(Open("open", "Messages\\260101-120000.PNG"), SE_ERR_NOASSOC);
    EXPECT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(RunningOpeners(), 0);
    EXPECT_TRUE(Runs().empty());
}

// The call returns while the opener still runs; the opener runs in a session of its own with none
// of the program's descriptors, and once it ends nothing is left of it.
TEST_F(ShellOpenTest, TheOpenerRunsOnItsOwnAndIsReaped) {
    const int fd = ::open("/dev/null", O_RDONLY); // without close-on-exec
    ASSERT_GE(fd, 0);
    ::setenv("KELVOR_OPEN_FD", std::to_string(fd).c_str(), 1);
    HoldOpeners();
    for (int k = 0; k < 4; ++k)
        EXPECT_GT(Open("open", "Messages"), 32);
    // The calls came back while every opener still runs (they wait for the gate).
    EXPECT_EQ(RunningOpeners(), 4);
    // Each opener leads a session of its own.
    EXPECT_TRUE(UntilLogged(4));
    for (const auto& e : fs::directory_iterator(Root / "logs")) {
        if (e.path().extension() == ".tmp") continue;
        const std::string pid = e.path().extension().string().substr(1);
        const std::string stat = ReadText(fs::path("/proc") / pid / "stat");
        if (stat.empty()) continue; // already gone
        std::vector<std::string> fields;
        size_t at = stat.rfind(')') + 2;
        while (at < stat.size() && fields.size() < 4) {
            const size_t end = stat.find(' ', at);
            fields.push_back(stat.substr(at, end - at));
            at = end + 1;
        }
        ASSERT_EQ(fields.size(), 4u);
        EXPECT_EQ(fields[3], pid) << "session of " << pid; // state, parent, group, session
    }
    ::close(fd);
    OpenGate();
    ASSERT_TRUE(WaitForOpeners(5000));
    EXPECT_EQ(RunningOpeners(), 0);
    EXPECT_EQ(Zombies(), 0);
    for (const auto& run : Runs())
        EXPECT_EQ(run.back(), "own");
    EXPECT_TRUE(Boxes.empty());
}

// An opener that fails soon after it started (no application for the item) is reported on the main
// thread; a failure after the reporting window (on the test clock), or an exit code that is not the
// opener's own, is not.
TEST_F(ShellOpenTest, AnOpenerThatFailsSoonIsReportedAfterwards) {
    TTestClock clock;
    ::setenv("KELVOR_OPEN_EXIT", "3", 1);
    EXPECT_GT(Open("open", "Messages"), 32);
    EXPECT_TRUE(PumpUntil([&] { return !Boxes.empty(); }));
    EXPECT_EQ(Boxes, std::vector<std::string>{"Messages: No application could open 'Messages'."});
    // A path given with the receiver's separators is shown with the desktop's.
    std::ofstream(Root / "cwd" / "Messages" / "260101-120000.WAV") << "voice";
    Boxes.clear();
    EXPECT_GT(Open("open", "Messages\\260101-120000.WAV"), 32);
    EXPECT_TRUE(PumpUntil([&] { return !Boxes.empty(); }));
    EXPECT_EQ(Boxes, std::vector<std::string>{
                         "260101-120000.WAV: No application could open 'Messages/260101-120000.WAV'."});
    struct TCase {
        const char* Exit;
        uint32_t Window;
        uint32_t Takes; // how long the opener runs before it fails
    };
    for (const TCase& t : {TCase{"1", 5000, 0}, TCase{"4", 100, 101}}) {
        SCOPED_TRACE(t.Exit);
        Boxes.clear();
        ::setenv("KELVOR_OPEN_EXIT", t.Exit, 1);
        SetFailureWindow(t.Window);
        HoldOpeners();
        EXPECT_GT(Open("open", "Messages"), 32);
        clock.Advance(t.Takes);
        OpenGate();
        ASSERT_TRUE(WaitForOpeners(5000));
        // A report is handed over before the opener counts as ended: whatever came is run now.
        while (Thread::CheckSynchronize(0)) {
        }
        EXPECT_TRUE(Boxes.empty());
        std::filesystem::remove(Root / "gate");
    }
    EXPECT_EQ(Zombies(), 0);
}

TEST_F(ShellOpenTest, TheHookAnswersInsteadOfTheOpener) {
    TShellExecuteRequest seen;
    ShellExecuteHook = [&](const TShellExecuteRequest& Request) {
        seen = Request;
        return intptr_t(42);
    };
    EXPECT_EQ(ShellExecuteA(nullptr, "open", "Messages\\missing.TXT", "p", "d", 3), 42);
    ShellExecuteHook = nullptr;
    EXPECT_EQ(seen.Operation, "open");
    EXPECT_EQ(seen.File, "Messages\\missing.TXT");
    EXPECT_EQ(seen.Parameters, "p");
    EXPECT_EQ(seen.Directory, "d");
    EXPECT_EQ(seen.ShowCmd, 3);
    EXPECT_TRUE(Boxes.empty());
    EXPECT_TRUE(Runs().empty());
}

} // namespace
} // namespace shellapi_test
