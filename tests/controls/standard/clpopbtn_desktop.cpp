// The push buttons on a real desktop: an X server with a window manager (with_desktop.sh starts both),
// driven with synthetic X input (xdotool). What only a window system shows: a key held down repeats as
// the X server repeats it and is let go once, so that holding Space clicks a button once; and a press on
// the arrow part after its pull-down menu closed (by Escape, or by a click on the arrow that the menu
// took) opens the menu again. Every wait is bounded.
#include "controls/standard/clmenus.h"
#include "controls/standard/clpopbtn_button.h"
#include "controls/standard/clpopbtn_graphic.h"

#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"
#include "platform/gui/winmenu.h"
#include "tests/platform/gui/desktop/desktop_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

using DesktopProcess::Reap;
using DesktopProcess::RunCommand;
using DesktopProcess::WaitFor;

// A key message a window received.
struct TKeyMessage {
    UINT Msg;
    WPARAM Key;
    uint32_t Data;
};

class ClPushButtonDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        Form = new TForm(nullptr);
        Form->SetCaption("Push button desktop test");
        Form->SetBounds(100, 100, 360, 200);
        Form->SetColor(clBtnFace);
        ASSERT_TRUE(DesktopProcess::ShowActive(Form));
        GuiTest::PumpUntilIdle();
    }
    void TearDown() override {
        Winmenu::SetPopupShownHook(nullptr);
        for (pid_t p : Helpers)
            Reap(p);
        delete Form;
        GuiTest::PumpUntilIdle();
    }
    // Starts an input command beside the loop (reaped at the end of the test).
    void Start(const std::vector<std::string>& Args) { Helpers.push_back(DesktopProcess::Spawn(Args)); }

    TForm* Form = nullptr;
    std::vector<pid_t> Helpers;
};

// ----- A held key --------------------------------------------------------------------------------------

// A focused popup button that records the Space key messages it hears and counts its clicks.
struct TSpaceProbe {
    TClPopupButton* Button = nullptr;
    std::vector<TKeyMessage> Keys;
    int Clicks = 0;
    explicit TSpaceProbe(TForm* Form) {
        Button = new TClPopupButton(Form);
        Button->SetParent(Form);
        Button->SetBounds(20, 20, 90, 25);
        Button->SetCaption(u"Hold");
        Button->SetOnClick([this](TObject*) { ++Clicks; });
        Button->SetWindowProc([this, old = Button->GetWindowProc()](TMessage& M) {
            if ((M.Msg == WM_KEYDOWN || M.Msg == WM_KEYUP) && M.WParam == VK_SPACE)
                Keys.push_back({M.Msg, M.WParam, static_cast<uint32_t>(M.LParam)});
            old(M);
        });
        Button->SetFocus();
        GuiTest::PumpUntilIdle();
    }
    long Count(UINT Msg) const {
        return std::count_if(Keys.begin(), Keys.end(), [&](const TKeyMessage& K) { return K.Msg == Msg; });
    }
};

// Space held down on a focused button, as the X server repeats it: the button hears the first press, the
// repeats as WM_KEYDOWN with the previous-state bit (30) and a repeat count, and one WM_KEYUP when the key
// is let go; it shows pressed while the key is held and clicks once.
TEST_F(ClPushButtonDesktop, HoldingSpaceRepeatsItsKeyDownAndClicksOnce) {
    TSpaceProbe probe(Form);
    auto* button = probe.Button;
    int& clicks = probe.Clicks;
    const std::vector<TKeyMessage>& keys = probe.Keys;
    ASSERT_TRUE(button->Focused());
    auto count = [&](UINT Msg) { return probe.Count(Msg); };
    RunCommand({"xdotool", "keydown", "space"});
    const bool repeated = WaitFor([&] { return count(WM_KEYDOWN) >= 4; }, 8000);
    const bool heldDown = button->GetCore().State().State == ebsDown;
    const int clicksWhileHeld = clicks;
    RunCommand({"xdotool", "keyup", "space"});
    ASSERT_TRUE(repeated) << "the X server repeats a held key";
    EXPECT_TRUE(WaitFor([&] { return count(WM_KEYUP) >= 1; }));
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(clicksWhileHeld, 0) << "no click while the key is held";
    EXPECT_TRUE(heldDown) << "the face shows pressed while the key is held";
    EXPECT_EQ(count(WM_KEYUP), 1) << "one key-up, when the key is let go";
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button->GetCore().State().State, ebsUp);
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.front().Msg, UINT(WM_KEYDOWN));
    EXPECT_EQ((keys.front().Data >> 30) & 1, 0u) << "the first press: the key was up before";
    EXPECT_EQ(keys.back().Msg, UINT(WM_KEYUP));
    EXPECT_EQ(keys.back().Data >> 30, 3u) << "the release: down before, going up";
    for (size_t i = 1; i + 1 < keys.size(); ++i) {
        SCOPED_TRACE("repeat " + std::to_string(i));
        EXPECT_EQ(keys[i].Msg, UINT(WM_KEYDOWN));
        EXPECT_EQ((keys[i].Data >> 30) & 3, 1u) << "a repeat: the key was down before";
        EXPECT_GE(keys[i].Data & 0xFFFF, 1u) << "the repeat count";
    }
}

// Space let go and pressed again before the loop hears the release: the server holds the key again by
// then, but the second press came later than the release (a repeat's press comes at once), so the key
// was let go in between. The button hears two presses and two releases, and clicks twice.
TEST_F(ClPushButtonDesktop, SpacePressedAgainBeforeItsReleaseIsHandledClicksTwice) {
    TSpaceProbe probe(Form);
    ASSERT_TRUE(probe.Button->Focused());
    // The loop does not run while the keys go in, so that every event waits for it.
    const pid_t typing = DesktopProcess::Spawn({"xdotool", "keydown", "space", "sleep", "0.05", "keyup",
                                                "space", "sleep", "0.05", "keydown", "space"});
    int status = 0;
    ASSERT_EQ(waitpid(typing, &status, 0), typing);
    EXPECT_TRUE(WaitFor([&] { return probe.Count(WM_KEYDOWN) >= 2; }));
    RunCommand({"xdotool", "keyup", "space"});
    EXPECT_TRUE(WaitFor([&] { return probe.Count(WM_KEYUP) >= 2; }));
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(probe.Clicks, 2);
    ASSERT_GE(probe.Keys.size(), 4u);
    const UINT order[] = {WM_KEYDOWN, WM_KEYUP, WM_KEYDOWN, WM_KEYUP};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE("message " + std::to_string(i));
        EXPECT_EQ(probe.Keys[i].Msg, order[i]);
        EXPECT_EQ(probe.Keys[i].Data >> 30, order[i] == WM_KEYUP ? 3u : 0u) << "no repeat";
    }
}

// ----- The pull-down menu of the arrow part ------------------------------------------------------------

// A popup or graphic button with an arrow part and a pull-down menu, the menu closed with the pointer on
// the arrow part: by Escape, or by a click on the arrow part, which the menu takes (it closes the menu and
// opens nothing). The next press on the arrow part opens the menu again.
TEST_F(ClPushButtonDesktop, APressOnTheArrowAfterItsMenuClosedOpensItAgain) {
    auto* menu = new TClPopupMenu(Form);
    Clmenus::ClInitMenuItems(menu, {Clmenus::ClNewItem(u"One", 0, false, true, nullptr, 0, u"One1"),
                                    Clmenus::ClNewItem(u"Two", 0, false, true, nullptr, 0, u"Two1")});
    struct TCase {
        const char* Name;
        bool Graphic;
        bool ByEscape;
    };
    const TCase cases[] = {
        {"popup button, Escape", false, true},
        {"popup button, a click on the arrow", false, false},
        {"graphic button, Escape", true, true},
        {"graphic button, a click on the arrow", true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TControl* button = nullptr;
        const TClPushButtonCore* core = nullptr;
        if (c.Graphic) {
            auto* b = new TClGraphicButton(Form);
            b->SetUseArrow(true);
            b->SetPullDownMenu(menu);
            core = &b->GetCore();
            button = b;
        } else {
            auto* b = new TClPopupButton(Form);
            b->SetUseArrow(true);
            b->SetPullDownMenu(menu);
            core = &b->GetCore();
            button = b;
        }
        button->SetParent(Form);
        button->SetBounds(20, 60, 90, 25);
        GuiTest::PumpUntilIdle();
        // The first menu closes as the case says, the next one by Escape.
        int shown = 0;
        Winmenu::SetPopupShownHook([&](HWND, HMENU) {
            ++shown;
            if (shown == 1 && !c.ByEscape)
                Start({"xdotool", "click", "1"});
            else
                Start({"xdotool", "key", "Escape"});
        });
        auto closed = [&] {
            for (pid_t p : Helpers)
                Reap(p);
            Helpers.clear();
            return WaitFor([&] { return !core->State().MenuOpen && !Winmenu::IsTracking(); });
        };
        // Two points of the arrow part far enough apart that two presses make no double click.
        for (const int x : {78, 86}) {
            const TPoint arrow = button->ClientToScreen(TPoint{x, 12});
            RunCommand(
                {"xdotool", "mousemove", std::to_string(arrow.X), std::to_string(arrow.Y), "click", "1"});
            EXPECT_TRUE(closed());
            GuiTest::PumpUntilIdle();
            if (x == 78) {
                EXPECT_EQ(shown, 1) << "the menu closed and did not open again";
            }
        }
        EXPECT_EQ(shown, 2) << "the next press on the arrow part opened the menu again";
        Winmenu::SetPopupShownHook(nullptr);
        delete button;
        GuiTest::PumpUntilIdle();
    }
}

} // namespace

int main(int argc, char** argv) {
    return DesktopProcess::Main(argc, argv, "--unused", [](const std::string&) { return 0; });
}
