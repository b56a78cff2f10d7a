// mergeshot: shows a form whose main menu of the library ("&Host", group 1) is merged with a popup menu
// that has never shown, loaded from stored files with "Top" (holding "Inside") and "&Extra"; the
// popup's items are cleared and loaded again, and the form is shot with its bar, which shows the
// popup's items before its own. With 1 after the file, Alt and T open the bar's "Top" first, and the
// shot holds its submenu too.
//
//   tests/platform/gui/desktop/with_desktop.sh build/tools/mergeshot/mergeshot /tmp/mergeshot.png
//   tests/platform/gui/desktop/with_desktop.sh build/tools/mergeshot/mergeshot /tmp/mergeopen.png 1
#include "../windowshot.h"
#include "controls/standard/clmenus.h"
#include "platform/gui/forms.h"
#include "platform/gui/winmenu.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Clmenus;

namespace {

TClMenuItem* Item(const WideString& Caption) {
    return ClNewItem(Caption, 0, false, true, nullptr, 0, u"");
}

// A file holding Item as the component format stores it, in the temporary folder.
AnsiString Stored(TClMenuItem* Item) {
    char name[] = "/tmp/mergeshot-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) std::abort();
    close(fd);
    TFileStream stream(name, fmCreate);
    stream.WriteComponent(Item);
    return name;
}

} // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : "mergeshot.png";
    const bool open = argc > 2 && std::atoi(argv[2]) != 0;
    GuiTest::StartHeadless(argc, argv);
    Forms::Application->Initialize();
    Forms::Application->SetTitle("mergeshot");

    TClMenuItem top(nullptr);
    top.SetCaption(u"Top");
    top.Add(Item(u"Inside"));
    TClMenuItem extra(nullptr);
    extra.SetCaption(u"&Extra");
    const std::vector<AnsiString> files{Stored(&top), Stored(&extra)};

    auto* form = new TForm(nullptr);
    form->SetCaption("Kelvor merged menu");
    form->SetBounds(60, 60, 360, 200);
    auto* menu = new TClMainMenu(form);
    TClMenuItem* host = Item(u"&Host");
    host->SetGroupIndex(1);
    ClInitMenuItems(menu, {host});
    form->SetMenu(menu);
    auto* popup = new TClPopupMenu(form);
    LoadItemsFromFiles(popup, files);
    GuiTest::ShowAndPaint(form);
    menu->GetItems()->MergeWith(popup->GetItems());
    popup->GetItems()->Clear();
    LoadItemsFromFiles(popup, files);
    for (const AnsiString& f : files)
        std::remove(f.c_str());

    int result = 1;
    if (!open) {
        result = Windowshot::ShootWindow("mergeshot", form->GetHandle(), out, out + ".layer.png");
    } else {
        TRect area;
        Windows::GetWindowRect(form->GetHandle(), area);
        Winmenu::SetPopupShownHook([&](HWND Window, HMENU) {
            TRect p;
            Windows::GetWindowRect(Window, p);
            area = TRect{std::min(area.Left, p.Left), std::min(area.Top, p.Top),
                         std::max(area.Right, p.Right + 4), std::max(area.Bottom, p.Bottom + 4)};
            result = Windowshot::ShootScreenArea("mergeshot", area, out);
            Winmenu::Cancel();
        });
        GuiTest::PumpFor(300);
        HWND w = form->GetHandle();
        GuiTest::QtKeyPress(w, GuiTest::QtKeys::Alt, GuiTest::AltModifier);
        GuiTest::QtKeyPress(w, 'T', GuiTest::AltModifier, u"t");
        GuiTest::QtKeyRelease(w, 'T', GuiTest::AltModifier);
        GuiTest::QtKeyRelease(w, GuiTest::QtKeys::Alt, 0);
        GuiTest::PumpUntilIdle();
        Winmenu::SetPopupShownHook(nullptr);
        if (result != 0) std::fprintf(stderr, "mergeshot: the bar's Top opened no submenu\n");
    }
    delete form;
    return result;
}
