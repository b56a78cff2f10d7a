// Helpers of the desktop test programs, which start a copy of themselves as "another program": starting
// and stopping processes while the message loop keeps running, and the common main.
#pragma once

#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"
#include "platform/gui/winmenu.h"
#include "tests/support/paintfailures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace DesktopProcess {

// The program's own path, for starting the other program.
inline std::string SelfPath;

// Starts Args[0] (looked up on PATH) with Args; its standard output goes to OutFile when one is given.
// The process id, or -1.
inline pid_t Spawn(const std::vector<std::string>& Args, const std::string& OutFile = "") {
    std::vector<char*> argv;
    for (const std::string& a : Args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (!OutFile.empty())
        posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, OutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : -1;
}

// The process has ended (and is reaped); true for no process.
inline bool Finished(pid_t Pid) {
    int status = 0;
    return Pid <= 0 || waitpid(Pid, &status, WNOHANG) == Pid;
}

// Asks the process to end, pumping the loop meanwhile; kills it when it has not ended within 3 s.
inline void Stop(pid_t Pid) {
    if (Pid <= 0) return;
    kill(Pid, SIGTERM);
    if (!GuiTest::PumpUntil([&] { return Finished(Pid); }, 3000)) {
        kill(Pid, SIGKILL);
        int status = 0;
        waitpid(Pid, &status, 0);
    }
}

// Pumps the message loop until Done answers true or Ms milliseconds pass (a failure); the answer of
// Done. The X server and the window manager answer in their own time: the tests wait for what they
// did, never for a fixed time.
inline bool WaitFor(const std::function<bool()>& Done, int Ms = 5000) {
    return GuiTest::PumpUntil(Done, uint32_t(Ms));
}

// Waits, the loop running, until a process started beside it has ended; kills it after Ms milliseconds.
inline void Reap(pid_t Pid, int Ms = 10000) {
    if (Pid <= 0) return;
    int status = 0;
    if (!WaitFor([&] { return waitpid(Pid, &status, WNOHANG) == Pid; }, Ms)) {
        kill(Pid, SIGKILL);
        waitpid(Pid, &status, 0);
    }
}

// Runs an input command (xdotool and the like) to its end while the loop keeps running (at most 10 s).
inline void RunCommand(const std::vector<std::string>& Args) {
    Reap(Spawn(Args));
}

// Shows the form, waits until the window manager has framed it, activates it through the window
// manager and waits until the program has it as its active window; false when one of them never came.
inline bool ShowActive(TForm* Form) {
    Form->Show();
    TRect frame;
    if (!WaitFor([&] { return GuiTest::DesktopFrame(Form->GetHandle(), frame); })) return false;
    RunCommand(
        {"xdotool", "windowactivate", "--sync", std::to_string(GuiTest::NativeWindowId(Form->GetHandle()))});
    return WaitFor([&] { return Windows::GetActiveWindow() == Form->GetHandle(); });
}

// A chord of Alt with another key or a mouse button, as xdotool's arguments: what a user does before
// tapping Alt alone.
struct TAltChord {
    std::string What;
    std::vector<std::string> Input;
};

// Every chord of Alt with Ctrl, Shift, AltGr (the key that chooses characters, ISO_Level3_Shift), a
// Windows key and a mouse button, each pressed in either order and let go in either order. A button
// pressed while Alt is held goes to the window manager (openbox moves a window with Alt and the left
// button); one pressed before Alt reaches the program. Window and Inside (a point of its client area
// that nothing covers, in the window's coordinates) are where the button is pressed.
inline std::vector<TAltChord> AltChords(uint64_t Window, TPoint Inside) {
    using Words = std::vector<std::string>;
    const struct {
        const char* Name;
        Words Down, Up;
    } others[] = {{"Ctrl", {"keydown", "ctrl"}, {"keyup", "ctrl"}},
                  {"Shift", {"keydown", "shift"}, {"keyup", "shift"}},
                  {"AltGr", {"keydown", "ISO_Level3_Shift"}, {"keyup", "ISO_Level3_Shift"}},
                  {"Windows", {"keydown", "super"}, {"keyup", "super"}},
                  {"button", {"mousedown", "1"}, {"mouseup", "1"}}};
    const Words altDown{"keydown", "alt"}, altUp{"keyup", "alt"};
    // A pause between the steps, so that the window manager sees a button's press and release on their
    // own, as a hand gives them.
    const Words pause{"sleep", "0.1"};
    std::vector<TAltChord> chords;
    for (const auto& o : others)
        for (const bool altFirst : {false, true})
            for (const bool altUpFirst : {false, true}) {
                const std::string other = o.Name;
                TAltChord c;
                c.What = (altFirst ? "Alt+" + other : other + "+Alt") + ", " + (altUpFirst ? "Alt" : other) +
                         " let go first";
                c.Input = {"mousemove", "--window", std::to_string(Window), std::to_string(Inside.X),
                           std::to_string(Inside.Y)};
                for (const Words* step : {altFirst ? &altDown : &o.Down, altFirst ? &o.Down : &altDown,
                                          altUpFirst ? &altUp : &o.Up, altUpFirst ? &o.Up : &altUp}) {
                    c.Input.insert(c.Input.end(), pause.begin(), pause.end());
                    c.Input.insert(c.Input.end(), step->begin(), step->end());
                }
                chords.push_back(c);
            }
    return chords;
}

// Notes a step of what a user sees in Seen; a step repeated at once is written once.
inline void Note(std::vector<std::string>& Seen, const std::string& What) {
    if (Seen.empty() || Seen.back() != What) Seen.push_back(What);
}

// Notes in Seen what a user sees of the form's menu bar: the highlighted entry ("bar N") and the menu
// loop's end ("end").
inline void WatchMenuBar(TForm* Form, std::vector<std::string>& Seen) {
    Form->SetWindowProc([&Seen, Form, old = Form->GetWindowProc()](TMessage& M) {
        if (M.Msg == WM_MENUSELECT &&
            reinterpret_cast<HMENU>(M.LParam) == Windows::GetMenu(Form->GetHandle()) &&
            HIWORD(M.WParam) != 0xFFFF)
            Note(Seen, "bar " + std::to_string(LOWORD(M.WParam)));
        if (M.Msg == WM_EXITMENULOOP) Note(Seen, "end");
        old(M);
    });
}

// Types each chord, then Escape (which would end a bar the chord entered), Alt tapped alone and Escape,
// and expects what Seen notes of the menu bar (WatchMenuBar): the bar entered once, for the tap alone.
inline void ExpectAltAloneEntersTheBarAfter(const std::vector<TAltChord>& Chords,
                                            std::vector<std::string>& Seen) {
    for (const TAltChord& c : Chords) {
        SCOPED_TRACE(c.What);
        Seen.clear();
        std::vector<std::string> args{"xdotool"};
        args.insert(args.end(), c.Input.begin(), c.Input.end());
        for (const char* k : {"sleep", "0.2", "key", "--delay", "40", "Escape", "alt", "Escape"})
            args.push_back(k);
        // The menu loop runs while the keys are typed: the typing runs beside it.
        Reap(Spawn(args));
        WaitFor([&] { return Seen.size() >= 2; });
        GuiTest::PumpUntilIdle();
        EXPECT_EQ(Seen, (std::vector<std::string>{"bar 0", "end"}));
        EXPECT_FALSE(Winmenu::IsTracking());
        if (Winmenu::IsTracking()) Windows::EndMenu();
        GuiTest::PumpUntilIdle();
    }
}

// The main of a desktop test program: started with HelperFlag and a file name, it is the other
// program (Helper); otherwise it runs its tests, or skips (exit 77) without an X server.
inline int Main(int argc, char** argv, const char* HelperFlag,
                const std::function<int(const std::string&)>& Helper) {
    SelfPath = argv[0];
    if (argc > 2 && std::string(argv[1]) == HelperFlag) {
        GuiTest::StartHeadless(argc, argv);
        return Helper(argv[2]);
    }
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform == nullptr || std::string(platform) != "xcb" || std::getenv("DISPLAY") == nullptr) {
        std::printf(
            "desktop tests skipped: run them through with_desktop.sh (an X server and a window manager)\n");
        return 77;
    }
    ::testing::InitGoogleTest(&argc, argv);
    GuiTest::StartHeadless(argc, argv);
    PaintFailures::Install();
    Forms::Application->Initialize();
    return RUN_ALL_TESTS();
}

} // namespace DesktopProcess
