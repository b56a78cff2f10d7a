// The combo box's pop-up list on a real desktop: an X server with a window manager (with_desktop.sh
// starts both), driven with synthetic X input (xdotool). What only a window system shows: the pop-up
// above the form on the screen, the activation and the keyboard staying with the combo's form while
// the list is clicked, and a click elsewhere closing the list. Every wait is bounded.
#include "controls/standard/clcombos.h"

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

using DesktopProcess::RunCommand;
using DesktopProcess::WaitFor;

void ClickAt(TPoint P) {
    RunCommand({"xdotool", "mousemove", std::to_string(P.X), std::to_string(P.Y), "click", "1"});
}

class ClComboDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        Form = new TForm(nullptr);
        Form->SetCaption("Combo desktop test");
        Form->SetBounds(100, 100, 360, 240);
        Form->SetColor(clBtnFace);
        Combo = new TClComboBox(Form);
        Combo->SetParent(Form);
        Combo->SetBounds(20, 20, 200, 21);
        for (const char16_t* s : {u"one", u"two", u"three"})
            Combo->GetItems()->Add(s);
        Combo->SetItemIndex(0);
        Other = new TClEdit(Form);
        Other->SetParent(Form);
        Other->SetBounds(20, 180, 120, 21);
        ASSERT_TRUE(DesktopProcess::ShowActive(Form));
        Combo->SetFocus();
        GuiTest::PumpUntilIdle();
    }
    void TearDown() override {
        delete Form;
        GuiTest::PumpUntilIdle();
    }
    bool OpenList() {
        Combo->DropDown();
        HWND popup = Combo->GetDropDownForm()->GetHandle();
        return WaitFor([&] {
            TRect r;
            Windows::GetWindowRect(popup, r);
            return Windows::IsWindowVisible(popup) && ShowsListColour(TPoint{r.Left + 5, r.Top + RowY(1)});
        });
    }
    // The screen shows the list's background at P: the pop-up lies above the form there.
    bool ShowsListColour(TPoint P) {
        const GuiTest::TPixels screen = GuiTest::GrabScreen();
        if (P.X < 0 || P.Y < 0 || P.X >= screen.Width || P.Y >= screen.Height) return false;
        const uint32_t want = Graphics::ColorToRGB(clWindow);
        const uint32_t rgb = ((want & 0xFF) << 16) | (want & 0xFF00) | ((want >> 16) & 0xFF);
        return screen.At(P.X, P.Y) == rgb;
    }
    int RowY(int Row) { return 1 + Row * Combo->GetItemHeight() + Combo->GetItemHeight() / 2; }
    TPoint RowOnScreen(int Row) {
        TRect r;
        Windows::GetWindowRect(Combo->GetDropDownForm()->GetHandle(), r);
        return TPoint{r.Left + 30, r.Top + RowY(Row)};
    }

    TForm* Form = nullptr;
    TClComboBox* Combo = nullptr;
    TClEdit* Other = nullptr;
};

TEST_F(ClComboDesktop, TheListShowsAboveTheFormAndTakesNeitherActivationNorKeys) {
    ASSERT_TRUE(OpenList()) << "the pop-up shows above the form on the screen";
    EXPECT_EQ(Windows::GetActiveWindow(), Form->GetHandle());
    // A click on a row takes it; the form stays active and the combo keeps the keyboard.
    ClickAt(RowOnScreen(1));
    EXPECT_TRUE(WaitFor([&] { return !Combo->GetDroppedDown(); }));
    EXPECT_EQ(Combo->GetText(), u"two");
    EXPECT_EQ(Windows::GetActiveWindow(), Form->GetHandle());
    EXPECT_TRUE(Combo->Focused());
    RunCommand({"xdotool", "key", "Down"});
    EXPECT_TRUE(WaitFor([&] { return Combo->GetText() == u"three"; }))
        << "the keyboard still reaches the combo";
}

TEST_F(ClComboDesktop, AClickElsewhereClosesTheListAndTakesNothing) {
    ASSERT_TRUE(OpenList());
    // On the form's empty face.
    ClickAt(Form->ClientToScreen(TPoint{300, 120}));
    EXPECT_TRUE(WaitFor([&] { return !Combo->GetDroppedDown(); }));
    EXPECT_FALSE(Windows::IsWindowVisible(Combo->GetDropDownForm()->GetHandle()));
    EXPECT_EQ(Combo->GetText(), u"one");
    // On another control, which takes the focus.
    ASSERT_TRUE(OpenList());
    ClickAt(Other->ClientToScreen(TPoint{10, 10}));
    EXPECT_TRUE(WaitFor([&] { return !Combo->GetDroppedDown() && Other->Focused(); }));
    EXPECT_EQ(Combo->GetText(), u"one");
}

} // namespace

int main(int argc, char** argv) {
    return DesktopProcess::Main(argc, argv, "--unused", [](const std::string&) { return 0; });
}
