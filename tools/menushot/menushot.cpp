// menushot: shows a form with the library's main menu and opens one of its popup menus in a draw style,
// with an item of every look highlighted in turn at the one given: plain with a shortcut, checked,
// radio, disabled, with a list image (raised when highlighted in the Office XP style), disabled with it,
// HTML, default, with a submenu and a separator. Writes the screen around the form and the popup.
// With a number of messages after them, the menu grows taller than the screen's work area and shows
// its scroll arrows; a highlighted item further down is scrolled into view.
//
//   tests/platform/gui/desktop/with_desktop.sh build/tools/menushot/menushot /tmp/menushot.png 1 4
//   tests/platform/gui/desktop/with_desktop.sh build/tools/menushot/menushot /tmp/long.png 1 50 80
//   (the style: 0 normal, 1 Office XP, 2 Windows XP; the highlighted item's position; the messages)
#include "../windowshot.h"
#include "controls/standard/clmenus.h"
#include "platform/gui/forms.h"
#include "platform/gui/imglist.h"
#include "platform/gui/winmenu.h"
#include "platform/rtl/codepages.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Clmenus;

namespace {

TClMenuItem* Item(const WideString& Caption) {
    return ClNewItem(Caption, 0, false, true, nullptr, 0, u"");
}

TImageList* Images(TComponent* Owner) {
    auto* images = new TImageList(Owner);
    images->SetSize(16, 16);
    TBitmap picture;
    picture.SetSize(16, 16);
    TCanvas* c = picture.GetCanvas();
    c->GetBrush()->SetColor(clWhite);
    c->FillRect(TRect{0, 0, 16, 16});
    c->GetBrush()->SetColor(clNavy);
    c->FillRect(TRect{2, 2, 14, 14});
    c->GetBrush()->SetColor(clYellow);
    c->FillRect(TRect{5, 5, 11, 11});
    images->AddMasked(&picture, clWhite);
    return images;
}

} // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : "menushot.png";
    const auto style = static_cast<TDrawStyle>(argc > 2 ? std::atoi(argv[2]) : 1);
    const int highlighted = argc > 3 ? std::atoi(argv[3]) : 4;
    const int messages = argc > 4 ? std::atoi(argv[4]) : 0;
    GuiTest::StartHeadless(argc, argv);
    Forms::Application->Initialize();
    Forms::Application->SetTitle("menushot");

    auto* form = new TForm(nullptr);
    form->SetCaption("Kelvor menus");
    form->SetBounds(60, 60, 420, 320);
    auto* menu = new TClMainMenu(form);
    menu->SetDrawStyle(style);
    ClInitMenuItems(menu, {Item(u"&File"), Item(u"&Edit"), Item(u"&View")});
    form->SetMenu(menu);

    auto* popup = new TClPopupMenu(form);
    popup->SetDrawStyle(style);
    popup->SetImages(Images(form));
    popup->SetIsHTML(true);
    TClMenuItem* open = Item(u"&Open");
    open->SetShortCut(Menus::ShortCut('O', {ssCtrl}));
    TClMenuItem* checked = Item(u"Checked");
    checked->SetChecked(true);
    TClMenuItem* radio = Item(u"Radio");
    radio->SetRadioItem(true);
    radio->SetChecked(true);
    TClMenuItem* disabled = Item(u"Disabled");
    disabled->SetEnabled(false);
    TClMenuItem* image = Item(u"With image");
    image->SetImageIndex(0);
    TClMenuItem* offImage = Item(u"Disabled image");
    offImage->SetImageIndex(0);
    offImage->SetEnabled(false);
    TClMenuItem* html = Item(u"<b>HTML</b> <font color=#C00000>caption</font>");
    TClMenuItem* main = Item(u"Default");
    main->SetDefault(true);
    TClMenuItem* sub = Item(u"Submenu");
    sub->Add(Item(u"Inside"));
    std::vector<TClMenuItem*> items{open, checked, radio, disabled,    image,         offImage,
                                    html, main,    sub,   ClNewLine(), Item(u"E&xit")};
    for (int i = 0; i < messages; ++i) {
        TClMenuItem* message = Item(u"NAVTEX message " + Codepages::AnsiToWide(std::to_string(i + 1)));
        message->SetImageIndex(i % 3 == 0 ? 0 : -1);
        items.push_back(message);
    }
    ClInitMenuItems(popup, items);

    GuiTest::ShowAndPaint(form);
    int result = 1;
    Winmenu::SetPopupShownHook([&](HWND Window, HMENU Menu) {
        Winmenu::Highlight(Menu, highlighted);
        TRect f, p;
        Windows::GetWindowRect(form->GetHandle(), f);
        Windows::GetWindowRect(Window, p);
        const TRect area{std::min(f.Left, p.Left), std::min(f.Top, p.Top), std::max(f.Right, p.Right) + 4,
                         std::max(f.Bottom, p.Bottom) + 4};
        result = Windowshot::ShootScreenArea("menushot", area, out);
        Winmenu::Cancel();
    });
    const TPoint at = form->ClientToScreen({40, 20});
    popup->Popup(at.X, at.Y);
    Winmenu::SetPopupShownHook(nullptr);
    delete form;
    return result;
}
