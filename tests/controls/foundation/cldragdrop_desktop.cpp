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

// The other program's drop target beside a form with a drag source of one text.
class ClDragDropDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        RemoveFiles();
        Other = Spawn({SelfPath, "--drop-target", File});
        ASSERT_TRUE(WaitFor([&] {
            std::ifstream f(File);
            return static_cast<bool>(f >> TX >> TY);
        })) << "the other program is on the screen";
        Form = new TForm(nullptr);
        Form->SetCaption("Drag source");
        Form->SetBounds(40, 150, 300, 200);
        Source = new TClDragDrop(Form);
        Source->SetBounds(20, 20, 120, 80);
        Source->SetParent(Form);
        Source->SetIsDropSource(true);
        Source->SetDragTypes(TDragTypes{dtCopy});
        Source->SetOnOleStartDrag([&](TObject*, void*& Data, int32_t& Type, int32_t& Size) {
            Data = std::malloc(Text.size() + 1);
            std::memcpy(Data, Text.c_str(), Text.size() + 1);
            Type = CF_TEXT;
            Size = static_cast<int32_t>(Text.size() + 1);
        });
        Source->SetOnSourceDrop([&](TObject*, TDragResult R) { Results.push_back(R); });
        Form->Show();
        TRect frame;
        WaitFor([&] { return GuiTest::DesktopFrame(Form->GetHandle(), frame); });
    }
    void TearDown() override {
        Stop(Other);
        GuiTest::PumpUntilIdle();
        delete Form;
        GuiTest::PumpUntilIdle();
        RemoveFiles();
    }
    void RemoveFiles() {
        for (const char* suffix : {"", ".ready", ".drop"})
            std::remove((File + suffix).c_str());
    }
    // Presses on the source and starts the drag with a move (the owner's handlers take it on from
    // there); true when the drag ended.
    bool RunDrag() {
        const TPoint from = Source->ClientToScreen({30, 30});
        pid_t press =
            Spawn({"xdotool", "mousemove", std::to_string(from.X), std::to_string(from.Y), "mousedown", "1"});
        EXPECT_TRUE(WaitFor([] { return (Windows::GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0; }))
            << "the program saw the press";
        WaitFor([&] { return Finished(press); });
        pid_t start = Spawn(Move(from.X + 8, from.Y + 4));
        const bool ended = WaitFor([&] { return !Results.empty(); }, 20000);
        WaitFor([&] { return Finished(start); });
        return ended;
    }
    // The pointer over the other program's control in a few moves.
    std::vector<TInputScript::TStep> OverTheTarget() const {
        return {
            {Move(TX - 30, TY), {}}, {Move(TX - 10, TY), {}}, {Move(TX, TY), {}}, {Move(TX + 4, TY + 3), {}}};
    }
    const std::string File = "/tmp/kelvor-droptarget-" + std::to_string(getpid());
    const std::string Text = "Kelvor caf\xE9 drop";
    pid_t Other = -1;
    int TX = 0, TY = 0;
    TForm* Form = nullptr;
    TClDragDrop* Source = nullptr;
    std::vector<TDragResult> Results;
};

TEST_F(ClDragDropDesktop, ADragIntoAnotherProgramDeliversTheDataAndEndsInACopy) {
    // The button is released over the other program's control once it has answered the drag's moves.
    std::vector<TInputScript::TStep> steps = OverTheTarget();
    steps.push_back({{"xdotool", "mouseup", "1"}, [&] { return Exists(File + ".ready"); }});
    TInputScript script(steps);
    int asked = 0;
    Source->SetOnOleSourceDrag([&](TObject*, TDragType Type, TShiftState Shift, bool&) {
        ++asked;
        EXPECT_EQ(Type, dtCopy);
        if (asked == 1) {
            EXPECT_TRUE(Shift.Contains(ssLeft));
        }
        script.Tick();
    });
    EXPECT_TRUE(RunDrag()) << "the drag ended";
    EXPECT_TRUE(WaitFor([&] { return script.Done(); })) << "the release ended the drag";
    EXPECT_EQ(Results, (std::vector<TDragResult>{drDropCopy}));
    ASSERT_TRUE(WaitFor([&] { return Exists(File + ".drop"); }));
    // The other program's control reports the screen point and gets the text byte for byte.
    EXPECT_EQ(ReadFile(File + ".drop"), XY(TX + 4, TY + 3) + " text " + Text);
}

TEST_F(ClDragDropDesktop, AStopFromTheOwnerCancelsTheDragOverAnotherProgram) {
    // Should the stop not end the drag, the script releases the button after its bound (a drop the
    // test then finds).
    std::vector<TInputScript::TStep> steps = OverTheTarget();
    steps.push_back({{"xdotool", "mouseup", "1"}, [] { return false; }});
    TInputScript script(steps);
    Source->SetOnOleSourceDrag([&](TObject*, TDragType, TShiftState, bool& Continue) {
        script.Tick();
        // Over the other program's control, which would take the drop, the owner stops the drag.
        if (Exists(File + ".ready")) Continue = false;
    });
    EXPECT_TRUE(RunDrag()) << "the stop ended the drag with the button still held";
    EXPECT_EQ(Results, (std::vector<TDragResult>{drCancel}));
    pid_t release = Spawn({"xdotool", "mouseup", "1"});
    WaitFor([&] { return Finished(release); });
    GuiTest::PumpUntilIdle();
    EXPECT_FALSE(Exists(File + ".drop")) << "nothing was dropped";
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
