// The tree's header on a real desktop: an X server with a window manager (with_desktop.sh starts both),
// driven with synthetic X input (xdotool) as a user drives it. What only a window system shows: the keys
// go to the window that has the focus (the tree's view), not to the header under the mouse. Every wait
// is bounded.
#include "controls/tree/cltree.h"
#include "controls/tree/cltree_view.h"

#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"
#include "tests/platform/gui/desktop/desktop_process.h"

#include <gtest/gtest.h>

#include <functional>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

bool WaitFor(const std::function<bool()>& Done, int Ms = 5000) {
    return GuiTest::PumpUntil(Done, uint32_t(Ms));
}

// Runs an input command to its end while the loop keeps running (at most 10 s).
void RunCommand(const std::vector<std::string>& Args) {
    pid_t pid = DesktopProcess::Spawn(Args);
    if (pid <= 0) return;
    int status = 0;
    if (!WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10000)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
}

std::vector<std::string> MoveTo(TPoint P) {
    return {"xdotool", "mousemove", std::to_string(P.X), std::to_string(P.Y)};
}

// A tree with three columns of 100 pixels whose sections the user may drag, its view focused.
class ClTreeDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        Form = new TForm(nullptr);
        Form->SetCaption("Tree desktop test");
        Form->SetBounds(100, 100, 420, 260);
        Tree = new TClTree(Form);
        Tree->SetParent(Form);
        Tree->SetBounds(10, 10, 380, 200);
        for (const char16_t* caption : {u"Zero", u"One", u"Two"}) {
            TClHeaderSection* section = Tree->GetHeaderSections()->AddSection();
            section->SetText(caption);
            section->SetWidth(100);
        }
        Tree->SetShowColumns(true);
        Tree->SetDraggableSections(true);
        Tree->GetItems()->AddChild(nullptr, u"item");
        Form->Show();
        TRect frame;
        ASSERT_TRUE(WaitFor([&] { return GuiTest::DesktopFrame(Form->GetHandle(), frame); }));
        RunCommand({"xdotool", "windowactivate", "--sync",
                    std::to_string(GuiTest::NativeWindowId(Form->GetHandle()))});
        ASSERT_TRUE(WaitFor([&] { return Windows::GetActiveWindow() == Form->GetHandle(); }));
        Tree->SetFocus();
        ASSERT_TRUE(WaitFor([&] { return Tree->GetView()->Focused(); }));
    }
    void TearDown() override {
        RunCommand({"xdotool", "mouseup", "1"});
        delete Form;
        GuiTest::PumpUntilIdle();
    }
    // A point on a section's face on the screen, Dx pixels right of its middle.
    TPoint SectionOnScreen(int Position, int Dx = 0) {
        return Tree->GetHeader()->ClientToScreen(
            TPoint{Position * 100 + 50 + Dx, Tree->GetHeader()->GetHeight() / 2});
    }
    bool Dragging() const { return Tree->GetHeader()->GetMouseState().DragSection != nullptr; }

    TForm* Form = nullptr;
    TClTree* Tree = nullptr;
};

TEST_F(ClTreeDesktop, EscapeCancelsASectionDragWhileTheViewHasTheFocus) {
    const AnsiString order = Tree->GetHeaderSections()->GetSectionsOrder();
    std::vector<std::string> press = MoveTo(SectionOnScreen(0));
    press.insert(press.end(), {"mousedown", "1"});
    RunCommand(press);
    // Two moves: the drag starts on the first one that goes 5 pixels or more from the press.
    RunCommand(MoveTo(SectionOnScreen(0, 20)));
    RunCommand(MoveTo(SectionOnScreen(1)));
    ASSERT_TRUE(WaitFor([&] { return Dragging(); })) << "the section drag started";
    EXPECT_TRUE(Tree->GetView()->Focused()) << "the press left the focus on the view";

    RunCommand({"xdotool", "key", "Escape"});
    EXPECT_TRUE(WaitFor([&] { return !Dragging(); })) << "Escape ended the drag";
    // Released over the last section: a drag still running would drop the section there.
    RunCommand(MoveTo(SectionOnScreen(2)));
    RunCommand({"xdotool", "mouseup", "1"});
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(Tree->GetHeaderSections()->GetSectionsOrder(), order);
    EXPECT_TRUE(Tree->GetView()->Focused());
}

} // namespace

int main(int argc, char** argv) {
    return DesktopProcess::Main(argc, argv, "--unused", [](const std::string&) { return 0; });
}
