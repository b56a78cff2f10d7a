// formshot: shows a form with a menu bar, a status bar, buttons, an edit, a combo box and a few other
// standard controls, and writes what the window system shows of it.
//
//   tests/platform/gui/desktop/with_desktop.sh build/tools/formshot/formshot shot.png [--maximized]
//
// (an X server with a window manager, so that the window has the desktop's frame; under a bare
// `xvfb-run ... env QT_QPA_PLATFORM=xcb` the window is shot without one).
//
// It writes shot.png (the real window, grabbed from the window system), shot.layer.png (the same window
// composed from the layer's retained images), shot.menu.png (the real window of the form's File menu,
// opened by a click on the menu bar) and shot.screen.png (the whole screen while the menu is open), and
// prints how many pixels of the form differ from the layer's. With --maximized after the file name the
// form is maximised first.
#include "platform/gui/buttons.h"
#include "platform/gui/comctrls.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/forms.h"
#include "platform/gui/menus.h"
#include "platform/gui/stdctrls.h"
#include "platform/gui/testsupport.h"
#include "platform/gui/winmenu.h"
#include "tools/windowshot.h"

#include <cstdio>
#include <string>

namespace {

template <typename T>
T* Add(TWinControl* Parent, int L, int T0, int W, int H, const char* Caption = nullptr) {
    auto* c = new T(Parent->Owner() != nullptr ? Parent->Owner() : Parent);
    c->SetParent(Parent);
    c->SetBounds(L, T0, W, H);
    if (Caption != nullptr) c->SetCaption(Caption);
    return c;
}

TForm* BuildForm() {
    auto* form = new TForm(nullptr);
    form->SetCaption("Kelvor receiver - standard controls");
    form->SetBounds(60, 60, 480, 340);
    // The menu bar.
    auto* menu = new TMainMenu(form);
    auto* file = Menus::NewSubMenu(
        "&File", 0, "File1",
        {Menus::NewItem("&Open recording...", Menus::ShortCut('O', {ssCtrl}), false, true, nullptr, 0,
                        "Open1"),
         Menus::NewItem("&Save log", Menus::ShortCut('S', {ssCtrl}), false, false, nullptr, 0, "Save1"),
         Menus::NewLine(), Menus::NewItem("Always on &top", 0, true, true, nullptr, 0, "OnTop1"),
         Menus::NewLine(), Menus::NewItem("E&xit", 0, false, true, nullptr, 0, "Exit1")});
    auto* mode = Menus::NewSubMenu("&Mode", 0, "Mode1",
                                   {Menus::NewItem("&NAVTEX", 0, true, true, nullptr, 0, "Navtex1"),
                                    Menus::NewItem("&RTTY", 0, false, true, nullptr, 0, "Rtty1")});
    for (int i = 0; i < mode->GetCount(); ++i) {
        mode->GetItem(i)->SetRadioItem(true);
        mode->GetItem(i)->SetGroupIndex(1);
    }
    menu->GetItems()->Add(file);
    menu->GetItems()->Add(mode);
    menu->GetItems()->Add(Menus::NewSubMenu("&Help", 0, "Help1",
                                            {Menus::NewItem("&About", VK_F1, false, true, nullptr, 0, "")}));
    form->SetMenu(menu);
    // A tool bar of speed buttons on a panel.
    auto* bar = Add<TPanel>(form, 0, 0, 480, 30);
    bar->SetAlign(alTop);
    bar->SetBevelOuter(bvNone);
    for (int i = 0; i < 3; ++i) {
        auto* sb = Add<TSpeedButton>(bar, 4 + i * 60, 3, 58, 24,
                                     i == 0   ? "Start"
                                     : i == 1 ? "Stop"
                                              : "Clear");
        sb->SetFlat(i == 2);
        sb->SetGroupIndex(i < 2 ? 1 : 0);
        if (i == 0) sb->SetDown(true);
    }
    // The status bar.
    auto* status = new TStatusBar(form);
    status->SetParent(form);
    for (auto [text, width] :
         {std::pair{"Receiving", 120}, std::pair{"518.0 kHz", 100}, std::pair{"NAVTEX", 60}}) {
        TStatusPanel* p = status->GetPanels()->Add();
        p->SetText(text);
        p->SetWidth(width);
    }
    // The controls.
    auto* group = Add<TGroupBox>(form, 8, 38, 300, 120, "Station");
    auto* label = Add<TLabel>(group, 10, 24, 60, 13, "&Name:");
    auto* edit = Add<TEdit>(group, 75, 20, 210, 21);
    edit->SetText("Niton (E)");
    label->SetFocusControl(edit);
    Add<TLabel>(group, 10, 54, 60, 13, "&Mode:");
    auto* combo = Add<TComboBox>(group, 75, 50, 210, 21);
    combo->SetStyle(csDropDownList);
    for (const char* s : {"NAVTEX", "RTTY 50 Bd", "DSC", "SITOR-B"})
        combo->GetItems()->Add(s);
    combo->SetItemIndex(0);
    auto* afc = Add<TCheckBox>(group, 75, 82, 120, 17, "&AFC");
    afc->SetChecked(true);
    Add<TCheckBox>(group, 180, 82, 110, 17, "&Squelch");
    auto* list = Add<TListBox>(form, 318, 38, 150, 120);
    for (const char* s : {"518 kHz", "490 kHz", "4209.5 kHz", "8416.5 kHz", "12579 kHz"})
        list->GetItems()->Add(s);
    list->SetItemIndex(0);
    auto* memo = Add<TMemo>(form, 8, 166, 300, 90);
    memo->GetLines()->SetTextStr("ZCZC EA42\r\n121530 UTC DEC 26\r\nGALE WARNING DOVER\r\nNNNN");
    memo->SetScrollBars(ssVertical);
    auto* ok = Add<TButton>(form, 318, 166, 150, 25, "OK");
    ok->SetDefault(true);
    Add<TButton>(form, 318, 198, 150, 25, "Cancel")->SetCancel(true);
    auto* track = Add<TTrackBar>(form, 318, 228, 150, 30);
    track->SetMax(10);
    track->SetPosition(6);
    track->SetTickStyle(tsNone);
    form->AfterConstruction();
    form->SetActiveControl(ok);
    return form;
}

} // namespace

int main(int argc, char** argv) {
    std::string out = argc > 1 ? argv[1] : "formshot.png";
    std::string base = out.substr(0, out.rfind('.'));
    bool maximized = argc > 2 && std::string(argv[2]) == "--maximized";
    GuiTest::StartHeadless(argc, argv);
    Forms::Application->Initialize();
    Forms::Application->SetTitle("formshot");
    TForm* form = BuildForm();
    if (maximized) form->SetWindowState(wsMaximized);
    GuiTest::ShowAndPaint(form);
    int status = Windowshot::ShootWindow("formshot", form->GetHandle(), out, base + ".layer.png");
    // The File menu, opened by a click on the bar, shot while it is open.
    HMENU barMenu = Windows::GetMenu(form->GetHandle());
    TRect item;
    if (barMenu != nullptr && Windows::GetMenuItemRect(form->GetHandle(), barMenu, 0, item)) {
        TRect wr;
        Windows::GetWindowRect(form->GetHandle(), wr);
        Winmenu::SetPopupShownHook([&](HWND Popup, HMENU) {
            GuiTest::PumpFor(500);
            GuiTest::TPixels menuShot = GuiTest::GrabRealWindow(Popup);
            if (menuShot.Width == 0) menuShot = GuiTest::ReadWindow(Popup);
            GuiTest::SavePng(menuShot, base + ".menu.png");
            std::printf("formshot: %s.menu.png (%dx%d)\n", base.c_str(), menuShot.Width, menuShot.Height);
            GuiTest::TPixels screen = GuiTest::GrabScreen();
            if (screen.Width > 0) {
                GuiTest::SavePng(screen, base + ".screen.png");
                std::printf("formshot: %s.screen.png (%dx%d)\n", base.c_str(), screen.Width, screen.Height);
            }
            Windows::EndMenu();
        });
        GuiTest::QtMouseClick(form->GetHandle(), item.Left - wr.Left + 8, item.Top - wr.Top + 4);
        GuiTest::PumpFor(300);
        Winmenu::SetPopupShownHook(nullptr);
    }
    delete form;
    return status;
}
