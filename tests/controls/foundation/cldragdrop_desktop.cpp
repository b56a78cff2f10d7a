// Drag and drop between two programs on a real desktop: an X server with a window manager
// (with_desktop.sh starts both), driven with synthetic X input (xdotool). Every wait is bounded.
//
// The same program, started with --drop-target FILE, is the other program: a form whose drag-and-drop
// control takes drops as copies. It writes the control's screen centre to FILE once it is on the
// screen, FILE.ready once it has seen the drag move over it twice (the window system then has its
// answer), and FILE.drop with what a drop delivered.
#include "controls/foundation/cldragdrop.h"

#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"
#include "tests/platform/gui/desktop/desktop_process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using DesktopProcess::Finished;
using DesktopProcess::SelfPath;
using DesktopProcess::Spawn;
using DesktopProcess::Stop;

namespace {

bool WaitFor(const std::function<bool()>& Done, int Ms = 10000) {
    return GuiTest::PumpUntil(Done, uint32_t(Ms));
}

bool Exists(const std::string& File) {
    return access(File.c_str(), F_OK) == 0;
}

std::string ReadFile(const std::string& File) {
    std::ifstream f(File);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& File, const std::string& Text) {
    std::ofstream(File + ".tmp") << Text;
    std::rename((File + ".tmp").c_str(), File.c_str());
}

std::string XY(int X, int Y) {
    return std::to_string(X) + " " + std::to_string(Y);
}

// Runs input commands one after another while a drag runs: each step starts when the one before has
// ended and its gate (when it has one) holds. Ticked by the drag source's questions, so nothing waits
// a fixed time.
class TInputScript {
public:
    struct TStep {
        std::vector<std::string> Command;
        std::function<bool()> Gate;
    };
    explicit TInputScript(std::vector<TStep> Steps) : FSteps(std::move(Steps)) {}
    ~TInputScript() { Stop(FPid); }
    void Tick() {
        if (FPid > 0) {
            if (!Finished(FPid)) return;
            FPid = -1;
        }
        if (FNext >= FSteps.size()) return;
        // A gate that never opens lets the script go on after a bound, so that the drag ends (and the
        // test fails on what it delivered) rather than waiting for ever.
        if (FSteps[FNext].Gate && !FSteps[FNext].Gate() && ++FWaited < MaxWaits) return;
        FWaited = 0;
        FPid = Spawn(FSteps[FNext++].Command);
    }
    // Every step has run to its end.
    bool Done() {
        if (FPid > 0 && Finished(FPid)) FPid = -1;
        return FNext >= FSteps.size() && FPid <= 0;
    }

private:
    std::vector<TStep> FSteps;
    static constexpr int MaxWaits = 300;
    size_t FNext = 0;
    int FWaited = 0;
    pid_t FPid = -1;
};

std::vector<std::string> Move(int X, int Y) {
    return {"xdotool", "mousemove", std::to_string(X), std::to_string(Y)};
}

TEST(ClDragDropDesktop, ADragIntoAnotherProgramDeliversTheDataAndEndsInACopy) {
    const std::string file = "/tmp/kelvor-droptarget-" + std::to_string(getpid());
    for (const char* suffix : {"", ".ready", ".drop"})
        std::remove((file + suffix).c_str());
    pid_t other = Spawn({SelfPath, "--drop-target", file});
    int tx = 0, ty = 0;
    ASSERT_TRUE(WaitFor([&] {
        std::ifstream f(file);
        return static_cast<bool>(f >> tx >> ty);
    })) << "the other program is on the screen";

    auto* form = new TForm(nullptr);
    form->SetCaption("Drag source");
    form->SetBounds(40, 150, 300, 200);
    auto* source = new TClDragDrop(form);
    source->SetBounds(20, 20, 120, 80);
    source->SetParent(form);
    source->SetIsDropSource(true);
    source->SetDragTypes(TDragTypes{dtCopy});
    const std::string text = "Kelvor caf\xE9 drop";
    source->SetOnOleStartDrag([&](TObject*, void*& Data, int32_t& Type, int32_t& Size) {
        Data = std::malloc(text.size() + 1);
        std::memcpy(Data, text.c_str(), text.size() + 1);
        Type = CF_TEXT;
        Size = static_cast<int32_t>(text.size() + 1);
    });
    // The pointer goes over the other program's control, then the button is released there once the
    // other program has answered the drag's moves.
    TInputScript script({{Move(tx - 30, ty), {}},
                         {Move(tx - 10, ty), {}},
                         {Move(tx, ty), {}},
                         {Move(tx + 4, ty + 3), {}},
                         {{"xdotool", "mouseup", "1"}, [&] { return Exists(file + ".ready"); }}});
    int asked = 0;
    source->SetOnOleSourceDrag([&](TObject*, TDragType Type, TShiftState Shift, bool&) {
        ++asked;
        EXPECT_EQ(Type, dtCopy);
        if (asked == 1) {
            EXPECT_TRUE(Shift.Contains(ssLeft));
        }
        script.Tick();
    });
    std::vector<TDragResult> results;
    source->SetOnSourceDrop([&](TObject*, TDragResult R) { results.push_back(R); });
    form->Show();
    TRect frame;
    WaitFor([&] { return GuiTest::DesktopFrame(form->GetHandle(), frame); });

    const TPoint from = source->ClientToScreen({30, 30});
    pid_t press =
        Spawn({"xdotool", "mousemove", std::to_string(from.X), std::to_string(from.Y), "mousedown", "1"});
    ASSERT_TRUE(WaitFor([] { return (Windows::GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0; }))
        << "the program saw the press";
    WaitFor([&] { return Finished(press); });
    // A move with the button held starts the drag; the script takes the pointer on from there.
    pid_t start = Spawn(Move(from.X + 8, from.Y + 4));
    EXPECT_TRUE(WaitFor([&] { return !results.empty(); }, 20000)) << "the drag ended";
    WaitFor([&] { return Finished(start); });
    EXPECT_TRUE(WaitFor([&] { return script.Done(); })) << "the release ended the drag";
    EXPECT_EQ(results, (std::vector<TDragResult>{drDropCopy}));
    ASSERT_TRUE(WaitFor([&] { return Exists(file + ".drop"); }));
    // The other program's control reports the screen point and gets the text byte for byte.
    EXPECT_EQ(ReadFile(file + ".drop"), XY(tx + 4, ty + 3) + " text " + text);

    Stop(other);
    GuiTest::PumpUntilIdle();
    delete form;
    GuiTest::PumpUntilIdle();
    for (const char* suffix : {"", ".ready", ".drop"})
        std::remove((file + suffix).c_str());
}

// The other program: a drop target until the test stops it (at most a minute).
int DropTarget(const std::string& File) {
    Forms::Application->Initialize();
    auto* form = new TForm(nullptr);
    form->SetCaption("Drop target");
    form->SetBounds(500, 150, 300, 200);
    auto* target = new TClDragDrop(form);
    target->SetBounds(10, 10, 260, 150);
    target->SetParent(form);
    target->SetIsDropTarget(true);
    int moves = 0;
    target->SetOnTargetDrag(
        [&](TObject*, TDragState State, TOleDragObject*, TShiftState, int, int, TDragType& T) {
            T = dtCopy;
            if (State == dsDragMove && ++moves == 2) WriteFile(File + ".ready", "ready");
        });
    target->SetOnTargetDrop([&](TObject*, TOleDragObject* Source, TShiftState, int X, int Y, TDragType& T) {
        const bool isText = Source->GetDragContent() == edcText;
        WriteFile(File + ".drop", XY(X, Y) + (isText ? " text " : " other ") + Source->GetString());
        T = dtCopy;
    });
    form->Show();
    TRect frame;
    WaitFor([&] { return GuiTest::DesktopFrame(form->GetHandle(), frame); });
    const TPoint centre = target->ClientToScreen({130, 75});
    WriteFile(File, XY(centre.X, centre.Y) + "\n");
    GuiTest::PumpUntil([] { return false; }, 60000);
    delete form;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return DesktopProcess::Main(argc, argv, "--drop-target", DropTarget);
}
