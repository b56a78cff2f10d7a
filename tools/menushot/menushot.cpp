// menushot: shows a form with the library's main menu and opens one of its popup menus in a draw style,
// with an item of every look highlighted in turn at the one given: plain with a shortcut, checked,
// radio, disabled, with a list image (raised when highlighted in the Office XP style), disabled with it,
// HTML, default, with a submenu and a separator. Writes the screen around the form and the popup.
// With a number of messages after them, the menu grows taller than the screen's work area and shows
// its scroll arrows; a highlighted item further down is scrolled into view. With a length after them,
// the last item's caption has that many characters (as a stored file may give one), and the popup is
// as wide as the screen lets it be. With 1 after that, the highlighted entry's submenu is opened too
// (as Enter opens it) and the shot holds both pop-ups.
//
//   tests/platform/gui/desktop/with_desktop.sh build/tools/menushot/menushot /tmp/menushot.png 1 4
//   tests/platform/gui/desktop/with_desktop.sh build/tools/menushot/menushot /tmp/long.png 1 50 80
//   tests/platform/gui/desktop/with_desktop.sh build/tools/menushot/menushot /tmp/wide.png 0 8 0 100000
//   tests/platform/gui/desktop/with_desktop.sh build/tools/menushot/menushot /tmp/sub.png 1 8 0 0 1
//   (the style: 0 normal, 1 Office XP, 2 Windows XP; the highlighted item's position; the messages; the
//   length of the last caption; whether the submenu opens)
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
    const int length = argc > 5 ? std::atoi(argv[5]) : 0;
    const bool openSubmenu = argc > 6 && std::atoi(argv[6]) != 0;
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
    if (length > 0) {
        WideString caption = u"Stored caption ";
        for (int i = 0; static_cast<int>(caption.size()) < length; ++i)
            caption += Codepages::AnsiToWide(std::to_string(i)) + u" ";
        items.push_back(Item(caption.substr(0, static_cast<size_t>(length))));
    }
    ClInitMenuItems(popup, items);

    GuiTest::ShowAndPaint(form);
    int result = 1;
    TRect area;
    Windows::GetWindowRect(form->GetHandle(), area);
    bool first = true;
    Winmenu::SetPopupShownHook([&](HWND Window, HMENU Menu) {
        TRect p;
        Windows::GetWindowRect(Window, p);
        area = TRect{std::min(area.Left, p.Left), std::min(area.Top, p.Top),
                     std::max(area.Right, p.Right + 4), std::max(area.Bottom, p.Bottom + 4)};
        if (first) {
            first = false;
            Winmenu::Highlight(Menu, highlighted);
            // Enter opens the submenu; the loop then calls again for its pop-up, which takes the shot.
            if (openSubmenu && Winmenu::ChooseHighlighted() && Winmenu::IsTracking()) return;
        }
        result = Windowshot::ShootScreenArea("menushot", area, out);
        Winmenu::Cancel();
    });
    const TPoint at = form->ClientToScreen({40, 20});
    popup->Popup(at.X, at.Y);
    Winmenu::SetPopupShownHook(nullptr);
    delete form;
    return result;
}
