// The library's main and popup menus on a form: menu characters, shortcuts (a disabled ancestor, a click
// that keeps moving the shortcut), menu commands and help, the update bracket of the main menu, a popup
// menu tracked by the menu loop, highlighted, typed into and chosen from, and a bar merged with a popup
// menu's items, the popup listing its own when it shows while merged (and after it is read again), a
// check of one reaching the bar and an entry chosen once, or a shortcut pressed once, running once,
// merged or not.
#include "controls/foundation/clhook.h"
#include "platform/gui/stdctrls.h"
#include "platform/rtl/codepages.h"
#include "tests/controls/standard/clmenus_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace clmenus_menus_test {

using namespace Clmenus;
using namespace ClMenuTest;

namespace {

class ClMenus : public ControlTest::FormTest {
protected:
    TClMenuItem* Item(const WideString& Caption, bool Enabled = true) {
        return ClNewItem(
            Caption, 0, false, Enabled,
            [this, Caption](TObject*) { Log.push_back(Codepages::WideToAnsi(Caption)); }, 0, u"");
    }
    LRESULT MenuChar(HMENU Menu, char Ch) {
        return Windows::SendMessage(Top(), WM_MENUCHAR, MAKEWPARAM(uint8_t(Ch), MF_POPUP),
                                    reinterpret_cast<LPARAM>(Menu));
    }
    // The form's main menu of the merge tests: its own item "&Host" in group 1, after the items of group
    // 0 merged into it.
    TClMainMenu* HostBar() {
        auto* menu = new TClMainMenu(Form);
        TClMenuItem* host = Item(u"&Host");
        host->SetGroupIndex(1);
        ClInitMenuItems(menu, {host});
        Form->SetMenu(menu);
        return menu;
    }
    // The files of the items a popup of the merge tests loads: "Top" holding "Inside", and "&Extra".
    std::vector<AnsiString> StoredTopAndExtra(TStoredFiles& Files) {
        TClMenuItem top(nullptr);
        top.SetCaption(u"Top");
        top.Add(Item(u"Inside"));
        TClMenuItem extra(nullptr);
        extra.SetCaption(u"&Extra");
        return {Files.Component(&top), Files.Component(&extra)};
    }
    // An item "&Top" holding "&Inside".
    TClMenuItem* TopItem() {
        TClMenuItem* top = Item(u"&Top");
        top->Add(Item(u"&Inside"));
        return top;
    }
    std::vector<std::string> Log;
};

TEST_F(ClMenus, MenuCharactersFindAcceleratorsThenFirstLetters) {
    auto* popup = new TClPopupMenu(Form);
    ClInitMenuItems(popup, {Item(u"&Open"), Item(u"&Options"), Item(u"Save"), Item(u"E&xit"),
                            Item(u"&Delete", false), Item(u"Print", false), Item(u"Sort")});
    HMENU h = popup->GetHandle();
    struct TCase {
        char Ch;
        LRESULT Result;
    } cases[] = {
        {'x', MAKELRESULT(3, MNC_EXECUTE)}, // one accelerator
        {'X', MAKELRESULT(3, MNC_EXECUTE)},
        {'o', MAKELRESULT(0, MNC_SELECT)}, // two: the first, nothing highlighted
        {'d', MAKELRESULT(0, MNC_CLOSE)},  // only a disabled accelerator
        {'p', MAKELRESULT(0, MNC_CLOSE)},  // only a disabled first letter
        {'z', 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(MenuChar(h, c.Ch), c.Result) << c.Ch;
    // Two first letters without an accelerator: Save and Sort.
    EXPECT_EQ(MenuChar(h, 's'), MAKELRESULT(2, MNC_SELECT));
    // With Open highlighted, the next match after it is chosen.
    Windows::HiliteMenuItem(h, 0, MF_BYPOSITION | MF_HILITE);
    EXPECT_EQ(MenuChar(h, 'o'), MAKELRESULT(1, MNC_SELECT));
    EXPECT_TRUE(Log.empty()) << "answering a character clicks nothing";
}

TEST_F(ClMenus, ShortCutsClickTheChainAndADisabledAncestorStopsIt) {
    auto* menu = new TClMainMenu(Form);
    TClMenuItem* file = Item(u"&File");
    TClMenuItem* open = Item(u"&Open");
    open->SetShortCut(VK_F5);
    file->Add(open);
    ClInitMenuItems(menu, {file});
    Form->SetMenu(menu);
    Show();
    TMessage m{CM_ISSHORTCUT, VK_F5, 0, 0};
    TWMKey key(m);
    EXPECT_TRUE(menu->IsShortCut(key));
    EXPECT_EQ(Log, (std::vector<std::string>{"&File", "&Open"}));
    Log.clear();
    file->SetEnabled(false);
    EXPECT_TRUE(menu->IsShortCut(key)) << "the key is taken";
    EXPECT_TRUE(Log.empty());
    TMessage other{CM_ISSHORTCUT, VK_F6, 0, 0};
    TWMKey otherKey(other);
    EXPECT_FALSE(menu->IsShortCut(otherKey));
}

TEST_F(ClMenus, AClickThatKeepsMovingTheShortCutEndsTheSearch) {
    auto* popup = new TClPopupMenu(Form);
    TClMenuItem* parent = Item(u"Parent");
    TClMenuItem* a = Item(u"A");
    TClMenuItem* b = Item(u"B");
    parent->Add(a);
    parent->Add(b);
    a->SetShortCut(VK_F7);
    int clicks = 0;
    parent->SetOnClick([&](TObject*) {
        ++clicks;
        // Hands the shortcut to the other child every time.
        TShortCut sa = a->GetShortCut();
        a->SetShortCut(b->GetShortCut());
        b->SetShortCut(sa);
    });
    ClInitMenuItems(popup, {parent});
    TMessage m{CM_ISSHORTCUT, VK_F7, 0, 0};
    TWMKey key(m);
    EXPECT_TRUE(popup->IsShortCut(key));
    EXPECT_GE(clicks, 2) << "a moved shortcut is searched again";
    EXPECT_LE(clicks, 8) << "but not without end";
    EXPECT_TRUE(Log.empty());
}

TEST_F(ClMenus, CommandsHelpAndNotificationsOfControls) {
    auto* popup = new TClPopupMenu(Form);
    TClMenuItem* copy = Item(u"Copy");
    copy->SetHelpContext(42);
    ClInitMenuItems(popup, {copy});
    auto* button = Add<TButton>(10, 10, 60, 24);
    Windows::SendMessage(Top(), WM_COMMAND, copy->GetCommand(), 0);
    EXPECT_EQ(Log, (std::vector<std::string>{"Copy"}));
    // A control's notification that carries the same number is no menu command.
    Windows::SendMessage(Top(), WM_COMMAND, copy->GetCommand(),
                         reinterpret_cast<LPARAM>(button->GetHandle()));
    EXPECT_EQ(Log.size(), 1u);
    std::vector<intptr_t> asked;
    Forms::Application->SetOnHelp([&](uint16_t Command, intptr_t Data, bool&) {
        EXPECT_EQ(Command, HELP_CONTEXT);
        asked.push_back(Data);
        return true;
    });
    HELPINFO hi;
    hi.iCtrlId = copy->GetCommand();
    EXPECT_EQ(Windows::SendMessage(Top(), WM_HELP, 0, reinterpret_cast<LPARAM>(&hi)), 1);
    Forms::Application->SetOnHelp(nullptr);
    EXPECT_EQ(asked, std::vector<intptr_t>{42});
}

TEST_F(ClMenus, EndUpdateRedrawsTheBarOnceAndNothingIsDrawnInside) {
    auto* menu = new TClMainMenu(Form);
    TClMenuItem* file = Item(u"&File");
    ClInitMenuItems(menu, {file});
    Form->SetBorderStyle(bsSizeable);
    Form->SetMenu(menu);
    Show();
    int changed = 0;
    TClHook counter(nullptr);
    counter.SetControl(Form);
    counter.SetOnBeforeProcess([&](TObject*, TMessage& Msg, bool&) { changed += Msg.Msg == CM_MENUCHANGED; });
    counter.SetActive(true);
    menu->BeginUpdate();
    menu->BeginUpdate();
    ClInitMenuItems(menu, {Item(u"&Edit"), Item(u"&View")});
    file->SetCaption(u"&Files");
    file->SetEnabled(false);
    TDrawn d = DrawItem(Top(), file, 40, 18);
    EXPECT_EQ(d.At(10, 10), Sentinel) << "no painting inside the bracket";
    menu->EndUpdate();
    EXPECT_TRUE(menu->isUpdated());
    changed = 0;
    menu->EndUpdate();
    EXPECT_FALSE(menu->isUpdated());
    EXPECT_EQ(changed, 1);
    menu->EndUpdate();
    EXPECT_FALSE(menu->isUpdated()) << "the count stays at 0";
    EXPECT_EQ(Windows::GetMenuItemCount(Windows::GetMenu(Top())), 3);
    changed = 0;
    file->SetCaption(u"&File");
    EXPECT_GE(changed, 1) << "outside the bracket every change is reported";
    // The bar's text picture: each entry's caption, "$" disabled, "#" grayed, ";".
    EXPECT_EQ(menu->GetMenuImage(), u"&File$#;&Edit;&View;");
}

// Filling a shown menu inside the bracket costs in proportion to what is added: no system menu is
// filled again for each change (a program loading thousands of stored items would wait minutes), each
// changed one is rebuilt at the outermost close.
TEST_F(ClMenus, TheUpdateBracketRebuildsEachChangedSystemMenuAtItsClose) {
    auto* menu = new TClMainMenu(Form);
    TClMenuItem* file = Item(u"&File");
    file->Add(Item(u"Old"));
    TClMenuItem* edit = Item(u"&Edit");
    ClInitMenuItems(menu, {file, edit});
    Form->SetBorderStyle(bsSizeable);
    Form->SetMenu(menu);
    Show();
    HMENU bar = menu->GetHandle(), sub = file->GetHandle();
    // A mark the system menus keep until they are rebuilt, which enters every entry anew from its item.
    Windows::HiliteMenuItem(bar, 1, MF_BYPOSITION | MF_HILITE);
    Windows::HiliteMenuItem(sub, 0, MF_BYPOSITION | MF_HILITE);
    auto marked = [](HMENU Menu, int Pos) {
        return (Windows::GetMenuState(Menu, static_cast<UINT>(Pos), MF_BYPOSITION) & MF_HILITE) != 0;
    };
    menu->BeginUpdate();
    std::vector<std::string> expected{"Old"};
    for (int i = 0; i < 60; ++i) {
        const std::string caption = "Message " + std::to_string(i);
        TClMenuItem* message = Item(Codepages::AnsiToWide(caption));
        if (i % 20 == 0) message->Add(Item(u"Part"));
        file->Add(message);
        expected.push_back(caption);
        ASSERT_TRUE(marked(sub, 0) && marked(bar, 1)) << "rebuilt inside the bracket, at message " << i;
    }
    std::unique_ptr<TClMenuItem> deleted(file->GetItem(1)); // Delete leaves the item to its caller
    file->Delete(1);
    expected.erase(expected.begin() + 1);
    edit->SetCaption(u"&Edits");
    ClInitMenuItems(menu, {Item(u"&View")});
    EXPECT_TRUE(marked(sub, 0) && marked(bar, 1)) << "rebuilt inside the bracket";
    menu->EndUpdate();
    EXPECT_FALSE(marked(sub, 0) || marked(bar, 1)) << "rebuilt at the close";
    std::vector<std::string> entries;
    for (int i = 0; i < Windows::GetMenuItemCount(sub); ++i)
        entries.push_back(EntryText(sub, i));
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(Windows::GetSubMenu(sub, 20), file->GetItem(20)->GetLinks().Handle);
    EXPECT_EQ(Windows::GetMenuItemCount(file->GetItem(20)->GetLinks().Handle), 1);
    EXPECT_EQ(Windows::GetMenuItemCount(bar), 3);
    EXPECT_EQ(EntryText(bar, 1), "&Edits");
    EXPECT_EQ(Windows::GetMenu(Top()), bar);
}

// Alt and a letter on a form whose bar the library draws: the window system knows no letter of an
// owner-drawn entry and asks the menu (WM_MENUCHAR), which finds the accelerator, else the first letter
// of an entry without one; an entry whose only match is disabled closes the menu. Keys as a keyboard
// sends them, through the window system's dispatch.
TEST_F(ClMenus, AltAndALetterOpenTheOwnerDrawnBarEntryTheMenuFinds) {
    auto* menu = new TClMainMenu(Form);
    TClMenuItem* file = Item(u"&File");
    file->Add(Item(u"&Open"));
    TClMenuItem* view = Item(u"View");
    view->Add(Item(u"&Zoom"));
    TClMenuItem* tools = Item(u"&Tools", false);
    tools->Add(Item(u"&Options"));
    ClInitMenuItems(menu, {file, view, tools, Item(u"&Help")});
    Form->SetBorderStyle(bsSizeable);
    Form->SetMenu(menu);
    Show();
    struct TCase {
        int Key;
        char16_t Letter;
        HMENU Opened;
        std::vector<std::string> Log;
        const char* What;
    } cases[] = {
        {'F', u'f', file->GetHandle(), {"&File"}, "the accelerator opens File"},
        {'V', u'v', view->GetHandle(), {"View"}, "the first letter of an entry without an accelerator"},
        {'T', u't', nullptr, {}, "only a disabled entry has it: the menu closes"},
        {'H', u'h', nullptr, {"&Help"}, "an entry that opens no menu is clicked"},
        {'Q', u'q', nullptr, {}, "no entry has it"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        Log.clear();
        std::vector<HMENU> opened;
        Winmenu::SetPopupShownHook([&](HWND, HMENU M) {
            opened.push_back(M);
            Windows::EndMenu();
        });
        GuiTest::QtKeyPress(Top(), GuiTest::QtKeys::Alt, GuiTest::AltModifier);
        GuiTest::QtKeyPress(Top(), c.Key, GuiTest::AltModifier, std::u16string(1, c.Letter));
        GuiTest::QtKeyRelease(Top(), c.Key, GuiTest::AltModifier);
        GuiTest::QtKeyRelease(Top(), GuiTest::QtKeys::Alt, 0);
        GuiTest::PumpUntilIdle();
        Winmenu::SetPopupShownHook(nullptr);
        EXPECT_EQ(opened, c.Opened != nullptr ? std::vector<HMENU>{c.Opened} : std::vector<HMENU>{});
        EXPECT_EQ(Log, c.Log);
        EXPECT_FALSE(Winmenu::IsTracking());
        if (Winmenu::IsTracking()) Windows::EndMenu();
        GuiTest::PumpUntilIdle();
    }
}

TEST_F(ClMenus, ATrackedPopupIsOwnerDrawnHighlightedAndChosenByItsAccelerator) {
    auto* popup = new TClPopupMenu(Form);
    popup->SetDrawStyle(tdsOfficeXP);
    ClInitMenuItems(popup, {Item(u"&Open"), ClNewLine(), Item(u"E&xit")});
    Show();
    int shown = 0;
    Winmenu::SetPopupShownHook([&](HWND Window, HMENU Menu) {
        ++shown;
        TRect r;
        Windows::GetMenuItemRect(nullptr, Menu, 0, r);
        TRect wr;
        Windows::GetWindowRect(Window, wr);
        const int x = r.Left - wr.Left, y = r.Top - wr.Top;
        GuiTest::TPixels before = GuiTest::ReadWindow(Window);
        EXPECT_EQ(before.At(x + 2, y + 2), ControlTest::Rgb(clBtnFace)) << "the gutter";
        EXPECT_TRUE(Winmenu::Highlight(Menu, 0));
        GuiTest::TPixels after = GuiTest::ReadWindow(Window);
        EXPECT_EQ(after.At(x + r.Width() - 4, y + r.Height() / 2),
                  ControlTest::Rgb(Clcolor::BrightColor(clHighlight, 70)))
            << "the highlighted item's bar";
        EXPECT_TRUE(Winmenu::TypeChar('x'));
    });
    TPoint at = Form->ClientToScreen({20, 20});
    popup->Popup(at.X, at.Y);
    Winmenu::SetPopupShownHook(nullptr);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Log, (std::vector<std::string>{"E&xit"}));
    EXPECT_FALSE(Winmenu::IsTracking());

    // Highlighted and chosen, or cancelled.
    Log.clear();
    Winmenu::SetPopupShownHook([&](HWND, HMENU Menu) {
        Winmenu::Highlight(Menu, 0);
        Winmenu::ChooseHighlighted();
    });
    popup->Popup(at.X, at.Y);
    Winmenu::SetPopupShownHook([&](HWND, HMENU) { Winmenu::Cancel(); });
    popup->Popup(at.X, at.Y);
    Winmenu::SetPopupShownHook(nullptr);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(Log, (std::vector<std::string>{"&Open"}));
}

// The columns of a window's picture inside R (window coordinates, R shrunk by 2 on every side) that
// hold any pixel other than the one at R's top-left corner: the first and the last, -1 for none.
std::pair<int, int> InkColumns(const GuiTest::TPixels& Picture, const TRect& R) {
    const uint32_t ground = Picture.At(R.Left + 2, R.Top + 2);
    int first = -1, last = -1;
    for (int x = R.Left + 2; x < R.Right - 2; ++x)
        for (int y = R.Top + 2; y < R.Bottom - 2; ++y)
            if (Picture.At(x, y) != ground) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

// Where the captions of a window's menu bar are drawn: the inked columns of each entry.
std::vector<std::pair<int, int>> BarCaptions(HWND Window) {
    GuiTest::PumpUntilIdle();
    const GuiTest::TPixels picture = GuiTest::ReadScreen(Window);
    TRect wr;
    Windows::GetWindowRect(Window, wr);
    HMENU bar = Windows::GetMenu(Window);
    std::vector<std::pair<int, int>> captions;
    for (int i = 0; i < Windows::GetMenuItemCount(bar); ++i) {
        TRect r;
        Windows::GetMenuItemRect(Window, bar, static_cast<UINT>(i), r);
        Types::OffsetRect(r, -wr.Left, -wr.Top);
        captions.push_back(InkColumns(picture, r));
    }
    return captions;
}

// The library draws its bar entries itself: the window system gives each the room around its caption
// that a plain bar's entry has, so that the captions stand where a plain bar's stand (not run together
// as "FileViewHelp").
TEST_F(ClMenus, AnOwnerDrawnBarSpacesItsEntriesAsAPlainBar) {
    Form->SetBorderStyle(bsSizeable);
    auto* plain = new TMainMenu(Form);
    for (const char* caption : {"&File", "&View", "&Help"})
        plain->GetItems()->Add(Menus::NewItem(caption, 0, false, true, nullptr, 0, ""));
    Form->SetMenu(plain);
    Show();
    const std::vector<std::pair<int, int>> expected = BarCaptions(Top());
    ASSERT_EQ(expected.size(), 3u);
    ASSERT_GE(expected[0].first, 0) << "the plain bar shows its captions";
    auto* menu = new TClMainMenu(Form);
    ClInitMenuItems(menu, {Item(u"&File"), Item(u"&View"), Item(u"&Help")});
    Form->SetMenu(menu);
    const std::vector<std::pair<int, int>> drawn = BarCaptions(Top());
    ASSERT_EQ(drawn.size(), expected.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        // The two centre their captions in the same room, each rounding its own way.
        EXPECT_NEAR(drawn[i].first, expected[i].first, 1);
        EXPECT_NEAR(drawn[i].second, expected[i].second, 1);
    }
}

// An owner-drawn entry that opens a submenu shows the submenu's arrow at its right end, as a plain
// entry does, in every draw style, highlighted or not, in a colour that stands out from the entry's
// (the library highlights in colours of its own); an entry without a submenu shows none there.
TEST_F(ClMenus, AnOwnerDrawnSubmenuEntryShowsItsArrow) {
    Show();
    auto lightness = [](uint32_t Rgb) {
        return static_cast<int>(
            (299 * ((Rgb >> 16) & 0xFF) + 587 * ((Rgb >> 8) & 0xFF) + 114 * (Rgb & 0xFF)) / 1000);
    };
    for (const TDrawStyle style : {tdsNormal, tdsOfficeXP, tdsWindowsXP})
        for (const bool highlighted : {false, true}) {
            SCOPED_TRACE("style " + std::to_string(style) + (highlighted ? ", highlighted" : ""));
            auto* popup = new TClPopupMenu(Form);
            popup->SetDrawStyle(style);
            TClMenuItem* more = Item(u"&More");
            more->Add(Item(u"&Inside"));
            ClInitMenuItems(popup, {more, Item(u"&Plainly longer")});
            std::vector<std::pair<int, int>> arrows;
            int contrast = 0;
            Winmenu::SetPopupShownHook([&](HWND Window, HMENU Menu) {
                if (highlighted) Winmenu::Highlight(Menu, 0);
                const GuiTest::TPixels picture = GuiTest::ReadWindow(Window);
                TRect wr;
                Windows::GetWindowRect(Window, wr);
                for (UINT i = 0; i < 2; ++i) {
                    TRect r;
                    Windows::GetMenuItemRect(nullptr, Menu, i, r);
                    Types::OffsetRect(r, -wr.Left, -wr.Top);
                    // The arrow's column: as wide as a check mark, with the room the window system adds.
                    r.Left = r.Right - Windows::GetSystemMetrics(SM_CXMENUCHECK) - 6;
                    arrows.push_back(InkColumns(picture, r));
                    if (i != 0) continue;
                    const int ground = lightness(picture.At(r.Left + 2, r.Top + 2));
                    for (int x = r.Left + 2; x < r.Right - 2; ++x)
                        for (int y = r.Top + 2; y < r.Bottom - 2; ++y)
                            contrast = std::max(contrast, std::abs(lightness(picture.At(x, y)) - ground));
                }
                Windows::EndMenu();
            });
            const TPoint at = Form->ClientToScreen({20, 20});
            popup->Popup(at.X, at.Y);
            Winmenu::SetPopupShownHook(nullptr);
            ASSERT_EQ(arrows.size(), 2u);
            EXPECT_GE(arrows[0].first, 0) << "the arrow of More";
            EXPECT_GE(contrast, 128) << "the arrow stands out from its entry";
            EXPECT_EQ(arrows[1].first, -1) << "no arrow beside an entry without a submenu";
            delete popup;
        }
}

// A caption of any length (a stored file can hold one of 100,000 characters) is measured no wider than
// the screen and shows as much of its start as fits, ended by an ellipsis; its menu opens. Plain and
// HTML captions alike.
TEST_F(ClMenus, ACaptionWiderThanTheScreenEndsInAnEllipsis) {
    Show();
    const int screen = Windows::GetSystemMetrics(SM_CXSCREEN);
    for (const bool html : {false, true}) {
        SCOPED_TRACE(html ? "HTML" : "plain");
        auto* popup = new TClPopupMenu(Form);
        popup->SetIsHTML(html);
        WideString huge = html ? u"<b>Message</b> " : u"Message ";
        huge += WideString(100000, u'W');
        ClInitMenuItems(popup, {Item(huge), Item(u"&Short")});
        EXPECT_LE(MeasureItem(Top(), popup->GetItems()->GetItem(0)).Width, screen);
        int shown = 0, width = 0;
        // The highest and lowest row of ink in the caption's last columns, and in the whole caption.
        int lastTop = 0, lastBottom = 0, top = 0, bottom = 0;
        Winmenu::SetPopupShownHook([&](HWND Window, HMENU Menu) {
            ++shown;
            TRect wr, r;
            Windows::GetWindowRect(Window, wr);
            width = wr.Width();
            Windows::GetMenuItemRect(nullptr, Menu, 0, r);
            Types::OffsetRect(r, -wr.Left, -wr.Top);
            const GuiTest::TPixels picture = GuiTest::ReadWindow(Window);
            const auto [first, last] = InkColumns(picture, r);
            const uint32_t ground = picture.At(r.Left + 2, r.Top + 2);
            auto rows = [&](int From, int To, int& Top, int& Bottom) {
                Top = r.Bottom;
                Bottom = r.Top;
                for (int x = From; x <= To; ++x)
                    for (int y = r.Top + 2; y < r.Bottom - 2; ++y)
                        if (picture.At(x, y) != ground) {
                            Top = std::min(Top, y);
                            Bottom = std::max(Bottom, y);
                        }
            };
            if (first >= 0) {
                rows(first, last, top, bottom);
                rows(last - 2, last, lastTop, lastBottom);
            }
            Windows::EndMenu();
        });
        const TPoint at = Form->ClientToScreen({20, 20});
        popup->Popup(at.X, at.Y);
        Winmenu::SetPopupShownHook(nullptr);
        EXPECT_EQ(shown, 1) << "the menu opens";
        EXPECT_LE(width, screen);
        // A dot of the ellipsis sits on the baseline: in the lower third of the caption's ink, where the
        // last strokes of a cut "W" would reach up to the caption's top.
        EXPECT_GT(bottom - top, 6);
        EXPECT_GT(lastTop, top + (bottom - top) * 2 / 3)
            << "rows " << lastTop << ".." << lastBottom << " of " << top << ".." << bottom;
        delete popup;
    }
}

// A system menu as text: each entry's caption, and for an entry that opens a submenu the submenu's
// entries in brackets, or "[destroyed]" where the entry holds a menu that is gone.
std::string MenuText(HMENU Menu) {
    std::string text;
    for (int i = 0; i < Windows::GetMenuItemCount(Menu); ++i) {
        text += (i > 0 ? " " : "") + EntryText(Menu, i);
        HMENU sub = Windows::GetSubMenu(Menu, i);
        if (sub == nullptr) continue;
        if (!Windows::IsMenu(sub)) {
            text += "[destroyed]";
            continue;
        }
        text += "[";
        for (int k = 0; k < Windows::GetMenuItemCount(sub); ++k)
            text += (k > 0 ? " " : "") + EntryText(sub, k);
        text += "]";
    }
    return text;
}

// A window's menu bar as text (MenuText).
std::string BarText(HWND Window) {
    return MenuText(Windows::GetMenu(Window));
}

// A main menu merged with a popup menu shows the popup's items in its bar, in merged order, whatever
// happens to them: cleared, loaded again, one freed, the popup freed with them. So whether or not the
// popup has shown: one that never has keeps no system menu of its own, and its changes reach the bar
// all the same. The loaded items take group 0, the bar's own item group 1.
TEST_F(ClMenus, ABarMergedWithAPopupFollowsThePopupsItems) {
    TStoredFiles files("clmenus_menus_test");
    const std::vector<AnsiString> stored = StoredTopAndExtra(files);
    Form->SetBorderStyle(bsSizeable);
    Show();
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "a popup shown before the merge" : "a popup never shown");
        auto* menu = HostBar();
        auto* popup = new TClPopupMenu(Form);
        LoadItemsFromFiles(popup, stored);
        if (shown) {
            Winmenu::SetPopupShownHook([](HWND, HMENU) { Winmenu::Cancel(); });
            popup->Popup(10, 10);
            Winmenu::SetPopupShownHook(nullptr);
        }
        EXPECT_EQ(popup->GetItems()->HandleAllocated(), shown);
        menu->GetItems()->MergeWith(popup->GetItems());
        EXPECT_EQ(BarText(Top()), "Top[Inside] &Extra &Host");

        popup->GetItems()->Clear();
        EXPECT_EQ(BarText(Top()), "&Host") << "cleared";
        LoadItemsFromFiles(popup, stored);
        EXPECT_EQ(BarText(Top()), "Top[Inside] &Extra &Host") << "loaded again";
        // The bar draws every entry it holds: the merged ones are the menu's to measure and draw too.
        const std::vector<std::pair<int, int>> captions = BarCaptions(Top());
        ASSERT_EQ(captions.size(), 3u);
        for (size_t i = 0; i < captions.size(); ++i)
            EXPECT_GE(captions[i].first, 0) << "the caption of entry " << i;

        delete popup->GetItems()->GetItem(0);
        EXPECT_EQ(BarText(Top()), "&Extra &Host") << "Top freed";
        popup->GetItems()->Add(ClNewSubMenu(u"&Later", 0, u"", {Item(u"Part")}));
        EXPECT_EQ(BarText(Top()), "&Extra &Later[Part] &Host") << "one added";
        delete popup;
        EXPECT_EQ(menu->GetItems()->GetMerged(), nullptr);
        EXPECT_EQ(BarText(Top()), "&Host") << "the popup freed";
        Pump();
        EXPECT_EQ(menu->GetMenuImage(), u"&Host;");
        Form->SetMenu(nullptr);
        delete menu;
    }
}

// Whether a system menu lists exactly the children of Root, in order: each entry has its item's caption
// and command (what the menu draws the entry from and reports when it is chosen), and the entry of an
// item with children opens that item's own system menu.
::testing::AssertionResult ListsItems(HMENU Menu, TClMenuItem* Root) {
    const int entries = Windows::GetMenuItemCount(Menu);
    if (entries != Root->GetCount())
        return ::testing::AssertionFailure()
               << entries << " entries (" << MenuText(Menu) << ") for " << Root->GetCount() << " items";
    for (int i = 0; i < entries; ++i) {
        TClMenuItem* item = Root->GetItem(i);
        const MENUITEMINFOA entry = EntryInfo(Menu, i);
        const HMENU sub = item->GetCount() > 0 ? item->GetLinks().Handle : nullptr;
        if (EntryText(Menu, i) != Codepages::WideToAnsi(item->GetCaption()) ||
            entry.wID != item->GetCommand() || entry.hSubMenu != sub ||
            (sub != nullptr && !Windows::IsMenu(sub)))
            return ::testing::AssertionFailure()
                   << "entry " << i << " of " << MenuText(Menu) << " (command " << entry.wID
                   << ") is not the item " << Codepages::WideToAnsi(item->GetCaption()) << " (command "
                   << item->GetCommand() << ")";
    }
    return ::testing::AssertionSuccess();
}

// Whether Popup, popped up, lists exactly its items (the menu loop is closed as soon as it shows).
::testing::AssertionResult PopsUpListingItsItems(TClPopupMenu* Popup) {
    ::testing::AssertionResult listed = ::testing::AssertionFailure() << "the popup did not show";
    Winmenu::SetPopupShownHook([&](HWND, HMENU Menu) {
        listed = ListsItems(Menu, Popup->GetItems());
        Winmenu::Cancel();
    });
    Popup->Popup(10, 10);
    Winmenu::SetPopupShownHook(nullptr);
    return listed;
}

// A popup menu merged into a bar lists its own items whenever it shows. One that showed before the
// merge keeps its system menu, which is rebuilt with the bar's as the popup's items change, where it
// kept the entries it had when it last showed: after Clear, entries of freed items, the submenu of one
// destroyed, and their commands, which new items are given again, so that such an entry chose another
// item. One that never showed makes no system menu until it shows.
TEST_F(ClMenus, APopupMergedIntoABarListsItsOwnItemsWhenItShows) {
    TStoredFiles files("clmenus_menus_test");
    const std::vector<AnsiString> stored = StoredTopAndExtra(files);
    Form->SetBorderStyle(bsSizeable);
    Show();
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "a popup shown before the merge" : "a popup never shown");
        auto* menu = HostBar();
        auto* popup = new TClPopupMenu(Form);
        TClMenuItem* items = popup->GetItems();
        LoadItemsFromFiles(popup, stored);
        if (shown) {
            EXPECT_TRUE(PopsUpListingItsItems(popup)) << "before the merge";
        }
        menu->GetItems()->MergeWith(items);
        items->Clear();
        LoadItemsFromFiles(popup, stored);
        EXPECT_EQ(items->HandleAllocated(), shown);
        EXPECT_TRUE(PopsUpListingItsItems(popup)) << "cleared and loaded again";
        items->Clear();
        ClInitMenuItems(popup, {Item(u"&A"), Item(u"&B")});
        EXPECT_TRUE(PopsUpListingItsItems(popup)) << "cleared and filled again";
        EXPECT_EQ(BarText(Top()), "&A &B &Host");
        Form->SetMenu(nullptr);
        delete popup;
        delete menu;
    }
}

// A popup menu read again from a stream, which makes its system menu anew as it is loaded, keeps the
// submenus of its items: the old system menu goes without its entries, where destroying it with them
// destroyed the submenus its items still held, so that the entry of such an item opened a menu that was
// gone (or one made later in its place). Merged into a bar, whose entries open the same submenus, the
// bar keeps them too.
TEST_F(ClMenus, APopupReadAgainKeepsTheSubmenusOfItsItems) {
    TMemoryStream stored;
    {
        TClPopupMenu source(nullptr);
        stored.WriteComponent(&source);
    }
    Form->SetBorderStyle(bsSizeable);
    Show();
    for (const bool merged : {false, true}) {
        SCOPED_TRACE(merged ? "merged into a bar" : "not merged");
        auto* menu = HostBar();
        auto* popup = new TClPopupMenu(Form);
        TClMenuItem* items = popup->GetItems();
        TClMenuItem* top = TopItem();
        ClInitMenuItems(popup, {Item(u"&Open"), top});
        ASSERT_TRUE(PopsUpListingItsItems(popup)) << "before it is read";
        const HMENU submenu = top->GetLinks().Handle;
        if (merged) menu->GetItems()->MergeWith(items);
        stored.SetPosition(0);
        stored.ReadComponent(popup);
        EXPECT_EQ(top->GetLinks().Handle, submenu);
        EXPECT_TRUE(Windows::IsMenu(submenu)) << "the submenu Top holds";
        // Menus made now may take the place of one that went.
        std::vector<HMENU> later;
        for (int i = 0; i < 4; ++i)
            later.push_back(Windows::CreatePopupMenu());
        EXPECT_TRUE(PopsUpListingItsItems(popup)) << "read again";
        EXPECT_EQ(BarText(Top()), merged ? "&Open &Top[&Inside] &Host" : "&Host");
        for (HMENU m : later)
            Windows::DestroyMenu(m);
        Form->SetMenu(nullptr);
        delete popup;
        delete menu;
    }
}

// Checking an item of a popup menu merged into a bar checks its entry there, which a program reading
// the bar's entries sees, and the bar draws the item's check mark at once, as it does for an item of
// its own, where the bar's entry stayed unchecked and the bar showed the mark only when something else
// drew it again.
TEST_F(ClMenus, CheckingAnItemOfAMergedPopupChecksItsEntryInTheBar) {
    Form->SetBorderStyle(bsSizeable);
    Show();
    auto* menu = HostBar();
    auto* popup = new TClPopupMenu(Form);
    TClMenuItem* extra = Item(u"&Extra");
    ClInitMenuItems(popup, {Item(u"&Open"), extra});
    HMENU own = popup->GetHandle();
    menu->GetItems()->MergeWith(popup->GetItems());
    ASSERT_EQ(BarText(Top()), "&Open &Extra &Host");
    auto checked = [](HMENU Menu, int Pos) {
        return (Windows::GetMenuState(Menu, static_cast<UINT>(Pos), MF_BYPOSITION) & MF_CHECKED) != 0;
    };
    // What the window shows of the bar's entry of Extra, once the loop has run.
    auto entry = [&] {
        Pump();
        TRect wr, r;
        Windows::GetWindowRect(Top(), wr);
        Windows::GetMenuItemRect(Top(), Windows::GetMenu(Top()), 1, r);
        Types::OffsetRect(r, -wr.Left, -wr.Top);
        return GuiTest::ReadScreen(Top()).Crop(r);
    };
    const GuiTest::TPixels unchecked = entry();
    for (const bool value : {true, false}) {
        SCOPED_TRACE(value ? "checked" : "unchecked again");
        extra->SetChecked(value);
        EXPECT_EQ(checked(Windows::GetMenu(Top()), 1), value) << "the bar's entry";
        EXPECT_EQ(checked(own, 1), value) << "the popup's own entry";
        const GuiTest::TPixels shown = entry();
        EXPECT_EQ(shown == unchecked, !value) << "the check mark";
        Windows::DrawMenuBar(Top());
        EXPECT_TRUE(entry() == shown) << "the bar shows what it draws anew";
    }
    Form->SetMenu(nullptr);
    delete popup;
    delete menu;
}

// An entry chosen once runs its item's click once: chosen from the bar or from the popup menu popped
// up, the popup merged into the bar or not, and an entry that opens a submenu once as the submenu opens.
// The main menu and the popup menu both hook the form, where every chosen entry is reported: the bar
// found the merged popup's item as the popup found its own, and both clicked it. A popup of another
// form merged into the bar has its items clicked by the bar, as its own hook never hears the bar.
TEST_F(ClMenus, AnEntryChosenOnceRunsItsClickOnce) {
    Form->SetBorderStyle(bsSizeable);
    Show();
    std::unique_ptr<TForm> other(new TForm(nullptr));
    // An entry chosen by its letter: on the bar with Alt, or typed into the popup popped up.
    struct TChoice {
        bool FromBar;
        char Letter;
        std::vector<std::string> Log;
    };
    const std::vector<TChoice> own{
        {true, 'h', {"&Host"}}, {false, 'o', {"&Open"}}, {false, 't', {"&Top", "&Inside"}}};
    const std::vector<TChoice> mergedInTheBar{{true, 'o', {"&Open"}}, {true, 't', {"&Top", "&Inside"}}};
    std::vector<TChoice> all = own;
    all.insert(all.end(), mergedInTheBar.begin(), mergedInTheBar.end());
    // The hooks hear the form's messages the one made last first: the popup's, or the bar's when the
    // popup was made first.
    const struct TCase {
        const char* What;
        TComponent* PopupOwner;
        bool PopupFirst;
        bool Merged;
        const std::vector<TChoice>& Choices;
    } cases[] = {
        {"not merged", Form, false, false, own},
        {"merged", Form, false, true, all},
        {"merged, the popup made first", Form, true, true, all},
        {"a popup of another form merged", other.get(), false, true, mergedInTheBar},
    };
    for (const TCase& c : cases) {
        TClPopupMenu* popup = c.PopupFirst ? new TClPopupMenu(c.PopupOwner) : nullptr;
        auto* menu = HostBar();
        if (popup == nullptr) popup = new TClPopupMenu(c.PopupOwner);
        TClMenuItem* top = TopItem();
        ClInitMenuItems(popup, {Item(u"&Open"), top});
        if (c.Merged) menu->GetItems()->MergeWith(popup->GetItems());
        ASSERT_EQ(BarText(Top()), c.Merged ? "&Open &Top[&Inside] &Host" : "&Host") << c.What;
        for (const TChoice& choice : c.Choices) {
            SCOPED_TRACE(std::string(c.What) + (choice.FromBar ? ", from the bar: " : ", from the popup: ") +
                         choice.Letter);
            Log.clear();
            // The submenu of Top chooses its first entry; the popup takes the letter.
            Winmenu::SetPopupShownHook([&](HWND, HMENU Menu) {
                if (Menu == top->GetLinks().Handle) {
                    Winmenu::Highlight(Menu, 0);
                    Winmenu::ChooseHighlighted();
                } else {
                    Winmenu::TypeChar(choice.Letter);
                }
            });
            if (choice.FromBar) {
                GuiTest::QtKeyPress(Top(), GuiTest::QtKeys::Alt, GuiTest::AltModifier);
                const int key = choice.Letter - 'a' + 'A';
                GuiTest::QtKeyPress(Top(), key, GuiTest::AltModifier,
                                    std::u16string(1, char16_t(choice.Letter)));
                GuiTest::QtKeyRelease(Top(), key, GuiTest::AltModifier);
                GuiTest::QtKeyRelease(Top(), GuiTest::QtKeys::Alt, 0);
            } else {
                const TPoint at = Form->ClientToScreen({20, 20});
                popup->Popup(at.X, at.Y);
            }
            Pump();
            Winmenu::SetPopupShownHook(nullptr);
            EXPECT_EQ(Log, choice.Log);
            if (Winmenu::IsTracking()) Windows::EndMenu();
            Pump();
        }
        Form->SetMenu(nullptr);
        delete popup;
        delete menu;
    }
}

// A shortcut pressed once runs its item's click once, the popup menu merged into the bar or not, with
// the focus on a control whose popup menu it is or on one without. A control's key asks the popup menus
// of the control and its parents, then its form's menus, and the first that has the shortcut takes the
// key, so that the bar, which finds the merged popup's items too, never hears a key the popup took. For
// a control without the popup the bar clicks the merged item and its parents, where it took the key and
// ran nothing: the item's chain of parents ends at the popup's root, which it took for no item of its
// menu.
TEST_F(ClMenus, AShortCutPressedOnceRunsItsClickOnce) {
    auto* withPopup = Add<TEdit>(10, 10, 100, 21);
    auto* plain = Add<TEdit>(10, 40, 100, 21);
    Show();
    struct TPress {
        char Key;
        std::vector<std::string> Log;
    };
    const TPress host{'H', {"&Host"}}, open{'O', {"&Open"}}, inside{'I', {"&Top", "&Inside"}};
    const TPress none[] = {{'O', {}}, {'I', {}}};
    const struct TCase {
        const char* What;
        bool Merged;
        TEdit* Focus;
        std::vector<TPress> Presses;
    } cases[] = {
        {"not merged, on the popup's control", false, withPopup, {host, open, inside}},
        {"not merged, on another control", false, plain, {host, none[0], none[1]}},
        {"merged, on the popup's control", true, withPopup, {host, open, inside}},
        {"merged, on another control", true, plain, {host, open, inside}},
    };
    for (const TCase& c : cases) {
        auto* menu = new TClMainMenu(Form);
        TClMenuItem* hostItem = Item(u"&Host");
        hostItem->SetGroupIndex(1);
        hostItem->SetShortCut(Menus::ShortCut('H', {ssCtrl}));
        ClInitMenuItems(menu, {hostItem});
        Form->SetMenu(menu);
        auto* popup = new TClPopupMenu(Form);
        TClMenuItem* openItem = Item(u"&Open");
        openItem->SetShortCut(Menus::ShortCut('O', {ssCtrl}));
        TClMenuItem* top = Item(u"&Top");
        TClMenuItem* insideItem = Item(u"&Inside");
        insideItem->SetShortCut(Menus::ShortCut('I', {ssCtrl}));
        top->Add(insideItem);
        ClInitMenuItems(popup, {openItem, top});
        withPopup->SetPopupMenu(popup);
        if (c.Merged) menu->GetItems()->MergeWith(popup->GetItems());
        c.Focus->SetFocus();
        Pump();
        for (const TPress& press : c.Presses) {
            SCOPED_TRACE(std::string(c.What) + ": Ctrl+" + press.Key);
            Log.clear();
            Key(press.Key, std::u16string(1, char16_t(press.Key - 'A' + 1)), GuiTest::ControlModifier);
            EXPECT_EQ(Log, press.Log);
        }
        EXPECT_EQ(withPopup->GetText(), "");
        EXPECT_EQ(plain->GetText(), "");
        withPopup->SetPopupMenu(nullptr);
        Form->SetMenu(nullptr);
        delete popup;
        delete menu;
    }
}

// A popup menu with no form or frame above it, owned by nothing or by a component that is no control,
// is tracked for the pop-up list window, which hears its choices and its owner-drawn entries: an entry
// chosen runs its item's click, and an entry opening a submenu clicks its item as the submenu opens,
// once each, where nothing ran; each entry is measured as the menu laid its item out. Such a popup with
// the items of another merged in runs them once too, chosen from either (both hear the window).
TEST_F(ClMenus, APopupWithoutAFormRunsTheEntryChosen) {
    Show();
    TComponent keeper(nullptr);
    auto fill = [&](TClPopupMenu* Popup) { ClInitMenuItems(Popup, {Item(u"&Open"), TopItem()}); };
    std::unique_ptr<TClPopupMenu> alone(new TClPopupMenu(nullptr));
    fill(alone.get());
    auto* kept = new TClPopupMenu(&keeper);
    fill(kept);
    std::unique_ptr<TClPopupMenu> host(new TClPopupMenu(nullptr));
    TClMenuItem* hostItem = Item(u"&Host");
    hostItem->SetGroupIndex(1);
    ClInitMenuItems(host.get(), {hostItem});
    host->GetItems()->MergeWith(kept->GetItems());
    for (TClPopupMenu* p : {alone.get(), kept, host.get()})
        ASSERT_EQ(p->GetWindow(), nullptr);
    const std::vector<std::string> open{"&Open"}, inside{"&Top", "&Inside"};
    const struct {
        const char* What;
        TClPopupMenu* Popup;
        TClMenuItem* First; // the item of the popup's first entry
        int Entry;
        std::vector<std::string> Log;
    } cases[] = {
        {"owned by nothing", alone.get(), alone->GetItems()->GetItem(0), 0, open},
        {"owned by nothing", alone.get(), alone->GetItems()->GetItem(0), 1, inside},
        {"owned by a component, merged into another", kept, kept->GetItems()->GetItem(0), 0, open},
        {"owned by a component, merged into another", kept, kept->GetItems()->GetItem(0), 1, inside},
        {"with another's items merged in", host.get(), kept->GetItems()->GetItem(0), 0, open},
        {"with another's items merged in", host.get(), kept->GetItems()->GetItem(0), 1, inside},
        {"with another's items merged in", host.get(), kept->GetItems()->GetItem(0), 2, {"&Host"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.What) + ", entry " + std::to_string(c.Entry));
        Log.clear();
        // The popup chooses the entry, a submenu its first.
        int shown = 0, height = -1;
        Winmenu::SetPopupShownHook([&](HWND, HMENU Menu) {
            if (shown == 0) {
                TRect r;
                Windows::GetMenuItemRect(nullptr, Menu, 0, r);
                height = r.Height();
            }
            Winmenu::Highlight(Menu, shown++ == 0 ? c.Entry : 0);
            Winmenu::ChooseHighlighted();
        });
        const TPoint at = Form->ClientToScreen({20, 20});
        c.Popup->Popup(at.X, at.Y);
        Pump();
        Winmenu::SetPopupShownHook(nullptr);
        EXPECT_EQ(Log, c.Log);
        EXPECT_EQ(height, c.First->GetLayout().Height) << "the first entry's height";
        if (Winmenu::IsTracking()) Windows::EndMenu();
        Pump();
    }
}

} // namespace
} // namespace clmenus_menus_test
