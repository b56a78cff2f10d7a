// The library's main menu on a real desktop: an X server with a window manager (with_desktop.sh starts
// both), driven with synthetic X input (xdotool). Its bar entries are owner-drawn, so the window system
// knows none of their letters: Alt and a letter typed on the keyboard reach the menu's own accelerator
// pass (WM_MENUCHAR). Every wait is bounded.
#include "controls/standard/cledits.h"
#include "controls/standard/clmenus.h"

#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"
#include "platform/gui/winmenu.h"
#include "tests/platform/gui/desktop/desktop_process.h"

#include <gtest/gtest.h>

#include <functional>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

using DesktopProcess::Reap;
using DesktopProcess::WaitFor;

TClMenuItem* Item(const WideString& Caption, std::vector<TClMenuItem*> Children = {}) {
    TClMenuItem* item = Clmenus::ClNewItem(Caption, 0, false, true, nullptr, 0, u"");
    for (TClMenuItem* c : Children)
        item->Add(c);
    return item;
}

TEST(ClMenusDesktop, AltAndALetterOpenTheOwnerDrawnBarEntryOfThatLetter) {
    auto* form = new TForm(nullptr);
    form->SetCaption("Menu desktop test");
    form->SetBounds(120, 100, 360, 220);
    auto* menu = new TClMainMenu(form);
    Clmenus::ClInitMenuItems(menu, {Item(u"&File", {Item(u"&Open")}), Item(u"View", {Item(u"&Zoom")}),
                                    Item(u"&Help", {Item(u"&About")})});
    form->SetMenu(menu);
    auto* edit = new TClEdit(form);
    edit->SetParent(form);
    edit->SetBounds(20, 40, 150, 21);
    ASSERT_TRUE(DesktopProcess::ShowActive(form));
    edit->SetFocus();
    GuiTest::PumpUntilIdle();
    const struct {
        const char* Keys;
        const char* Opened;
        const char* What;
    } cases[] = {
        {"alt+f", "&Open", "the accelerator of File"},
        {"alt+v", "&Zoom", "the first letter of View, which has no accelerator"},
        {"alt+h", "&About", "the accelerator of Help"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        std::string opened;
        Winmenu::SetPopupShownHook([&](HWND, HMENU M) {
            char text[64] = {};
            Windows::GetMenuString(M, 0, text, sizeof text, MF_BYPOSITION);
            opened = text;
            Windows::EndMenu();
        });
        // The menu loop runs while the keys are typed: the typing runs beside it.
        const pid_t typing = DesktopProcess::Spawn({"xdotool", "key", c.Keys});
        EXPECT_TRUE(WaitFor([&] { return !opened.empty(); })) << c.Keys << " opened no menu";
        Winmenu::SetPopupShownHook(nullptr);
        Reap(typing);
        EXPECT_EQ(opened, c.Opened);
        GuiTest::PumpUntilIdle();
        if (Winmenu::IsTracking()) Windows::EndMenu();
        GuiTest::PumpUntilIdle();
    }
    delete form;
    GuiTest::PumpUntilIdle();
}

// Alt tapped alone enters the owner-drawn bar in each of the menu's draw styles, also after chords of
// Alt with other keys and buttons that are no tap (the layouts' Shift+Alt above all, let go in either
// order): each chord of the platform's desktop test in the first style, the chords of Shift in the
// others.
TEST(ClMenusDesktop, AltTappedAloneEntersTheBarAfterEveryChordInEachStyle) {
    for (const TDrawStyle style : {tdsNormal, tdsOfficeXP, tdsWindowsXP}) {
        SCOPED_TRACE("draw style " + std::to_string(style));
        auto* form = new TForm(nullptr);
        form->SetCaption("Menu desktop test");
        form->SetBounds(120, 100, 360, 220);
        auto* menu = new TClMainMenu(form);
        menu->SetDrawStyle(style);
        Clmenus::ClInitMenuItems(menu, {Item(u"&File", {Item(u"&Open")}), Item(u"&Help", {Item(u"&About")})});
        form->SetMenu(menu);
        auto* edit = new TClEdit(form);
        edit->SetParent(form);
        edit->SetBounds(20, 40, 150, 21);
        std::vector<std::string> seen;
        DesktopProcess::WatchMenuBar(form, seen);
        ASSERT_TRUE(DesktopProcess::ShowActive(form));
        edit->SetFocus();
        GuiTest::PumpUntilIdle();
        std::vector<DesktopProcess::TAltChord> chords =
            DesktopProcess::AltChords(GuiTest::NativeWindowId(form->GetHandle()), {200, 120});
        if (style != tdsNormal)
            std::erase_if(chords, [](const DesktopProcess::TAltChord& c) {
                return c.What.find("Shift") == std::string::npos;
            });
        DesktopProcess::ExpectAltAloneEntersTheBarAfter(chords, seen);
        EXPECT_EQ(edit->GetText(), u"") << "no key reached the edit as text";
        delete form;
        GuiTest::PumpUntilIdle();
    }
}

} // namespace

int main(int argc, char** argv) {
    return DesktopProcess::Main(argc, argv, "--unused", [](const std::string&) { return 0; });
}
