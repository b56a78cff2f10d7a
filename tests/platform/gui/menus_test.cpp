// Menus: the item tree and its errors, shortcuts and their texts, the menu handles built from the
// items, the form's menu bar, shortcut dispatch, pop-up menus opened and clicked headless, keyboard
// navigation, submenus and owner-drawn items.
#include "gdi_testutil.h"
#include "stdctrls_testutil.h"

#include "platform/gui/libraries.h"
#include "platform/gui/menus.h"
#include "tests/support/controltest.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace menus_test {

using namespace CtlTest;

namespace {

std::string MenuText(HMENU M, int Pos) {
    char buf[128] = {};
    Windows::GetMenuString(M, static_cast<UINT>(Pos), buf, sizeof buf, MF_BYPOSITION);
    return buf;
}

TEST(MenuItemTest, TreeOperationsAndTheirErrors) {
    TMainMenu menu(nullptr);
    TMenuItem* root = menu.GetItems();
    auto* a = Menus::NewItem("&Open", 0, false, true, nullptr, 0, "Open1");
    auto* b = Menus::NewItem("Save &As", 0, false, true, nullptr, 0, "SaveAs1");
    auto* c = Menus::NewLine();
    root->Add(a);
    root->Add(c);
    root->Insert(1, b);
    EXPECT_EQ(root->GetCount(), 3);
    EXPECT_EQ(root->IndexOf(b), 1);
    EXPECT_EQ(root->Find("save as"), b);
    EXPECT_EQ(root->Find("OPEN"), a);
    EXPECT_EQ(root->Find("Close"), nullptr);
    EXPECT_TRUE(c->IsLine());
    EXPECT_EQ(b->GetParent(), root);
    EXPECT_EQ(b->GetParentMenu(), &menu);
    EXPECT_THROW(root->Add(a), EMenuError);
    EXPECT_THROW(root->GetItem(3), EMenuError);
    EXPECT_THROW(root->Delete(-1), EMenuError);
    TMenuItem stray(nullptr);
    EXPECT_THROW(root->Remove(&stray), EMenuError);
    a->SetMenuIndex(99);
    EXPECT_EQ(root->IndexOf(a), 2);
    root->Remove(a);
    EXPECT_EQ(a->GetParent(), nullptr);
    delete a;
    EXPECT_EQ(root->GetCount(), 2);
}

TEST(MenuItemTest, GroupIndexesAndRadioItems) {
    TPopupMenu menu(nullptr);
    TMenuItem* root = menu.GetItems();
    std::vector<TMenuItem*> r;
    for (int i = 0; i < 3; ++i) {
        auto* it = Menus::NewItem("R" + std::to_string(i), 0, false, true, nullptr, 0, "");
        it->SetRadioItem(true);
        it->SetGroupIndex(1);
        r.push_back(it);
        root->Add(it);
    }
    auto* other = Menus::NewItem("Other", 0, false, true, nullptr, 0, "");
    other->SetRadioItem(true);
    other->SetGroupIndex(2);
    root->Add(other);
    other->SetChecked(true);
    r[0]->SetChecked(true);
    r[2]->SetChecked(true);
    EXPECT_FALSE(r[0]->GetChecked());
    EXPECT_TRUE(r[2]->GetChecked());
    EXPECT_TRUE(other->GetChecked()) << "another group keeps its state";
    // An item inserted after a higher group takes that group; a lower group before it is an error.
    auto* late = Menus::NewItem("Late", 0, false, true, nullptr, 0, "");
    root->Add(late);
    EXPECT_EQ(late->GetGroupIndex(), 2);
    EXPECT_THROW(r[1]->SetGroupIndex(0), EMenuError) << "an item before it has group 1";
    EXPECT_EQ(r[1]->GetGroupIndex(), 1);
    r[1]->SetGroupIndex(2);
    EXPECT_EQ(r[2]->GetGroupIndex(), 2) << "the items after it are raised";
}

TEST(MenuShortCutTest, ShortCutsAndTheirTexts) {
    struct TCase {
        uint16_t Key;
        TShiftState Shift;
        TShortCut Value;
        const char* Text;
    } cases[] = {
        {'O', {ssCtrl}, 0x404F, "Ctrl+O"},
        {VK_DELETE, {ssShift}, 0x202E, "Shift+Del"},
        {VK_F5, {}, 0x74, "F5"},
        {VK_RETURN, {ssAlt}, 0x800D, "Alt+Enter"},
        {VK_NEXT, {ssCtrl, ssShift}, 0x6022, "Shift+Ctrl+PgDn"},
        {VK_NUMPAD3, {}, 0x63, "3"},
    };
    for (const TCase& c : cases) {
        TShortCut sc = Menus::ShortCut(c.Key, c.Shift);
        EXPECT_EQ(sc, c.Value) << c.Text;
        EXPECT_EQ(Menus::ShortCutToText(sc), c.Text);
        uint16_t key = 0;
        TShiftState shift;
        Menus::ShortCutToKey(sc, key, shift);
        EXPECT_EQ(key, c.Key);
        EXPECT_TRUE(shift == c.Shift);
    }
    EXPECT_EQ(Menus::TextToShortCut("Ctrl+O"), 0x404F);
    EXPECT_EQ(Menus::TextToShortCut("^o"), 0x404F);
    EXPECT_EQ(Menus::TextToShortCut("ctrl+shift+x"), 0x6058);
    EXPECT_EQ(Menus::TextToShortCut("Ctrl+"), 0);
    EXPECT_EQ(Menus::TextToShortCut("Nonsense"), 0);
    EXPECT_EQ(Menus::GetHotkey("E&xit"), "x");
    EXPECT_EQ(Menus::GetHotkey("Save && Exit"), "");
    EXPECT_EQ(Menus::StripHotkey("A&&B &C"), "A&B C");
    EXPECT_TRUE(Menus::IsAccel('X', "E&xit"));
}

class MenuFormTest : public CtlFormTest {
protected:
    void SetUp() override {
        CtlFormTest::SetUp();
        Form->SetBorderStyle(bsSizeable);
        Form->SetCaption("Menus");
        Menu = new TMainMenu(Form);
        File = Menus::NewItem(
            "&File", 0, false, true, [this](TObject*) { Log.push_back("file"); }, 0, "File1");
        Open = Menus::NewItem(
            "&Open...", Menus::ShortCut('O', {ssCtrl}), false, true,
            [this](TObject*) { Log.push_back("open"); }, 0, "Open1");
        Quit = Menus::NewItem(
            "E&xit", 0, false, true, [this](TObject*) { Log.push_back("exit"); }, 0, "Exit1");
        File->Add(Open);
        File->Add(Menus::NewLine());
        File->Add(Quit);
        Help = Menus::NewItem("&Help", 0, false, true, nullptr, 0, "Help1");
        About = Menus::NewItem(
            "&About", VK_F1, false, true, [this](TObject*) { Log.push_back("about"); }, 0, "");
        Help->Add(About);
        Menu->GetItems()->Add(File);
        Menu->GetItems()->Add(Help);
        Edit = Add<TEdit>(10, 10, 150, 21);
        Form->SetMenu(Menu);
    }
    TMainMenu* Menu = nullptr;
    TMenuItem* File = nullptr;
    TMenuItem* Open = nullptr;
    TMenuItem* Quit = nullptr;
    TMenuItem* Help = nullptr;
    TMenuItem* About = nullptr;
    TEdit* Edit = nullptr;
    std::vector<std::string> Log;
};

TEST_F(MenuFormTest, TheFormShowsTheMenuBarItsItemsBuild) {
    Show();
    HMENU bar = Windows::GetMenu(Top());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar, Menu->GetHandle());
    EXPECT_EQ(Windows::GetMenuItemCount(bar), 2);
    EXPECT_EQ(MenuText(bar, 0), "&File") << "a bar entry shows no shortcut";
    HMENU file = Windows::GetSubMenu(bar, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(MenuText(file, 0), "&Open...\tCtrl+O");
    EXPECT_NE(Windows::GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR, 0u);
    EXPECT_EQ(Windows::GetMenuItemID(file, 2), Quit->GetCommand());
    // State changes reach the handle.
    Quit->SetEnabled(false);
    EXPECT_NE(Windows::GetMenuState(file, 2, MF_BYPOSITION) & MF_GRAYED, 0u);
    Open->SetChecked(true);
    EXPECT_NE(Windows::GetMenuState(file, 0, MF_BYPOSITION) & MF_CHECKED, 0u);
    Open->SetVisible(false);
    EXPECT_EQ(Windows::GetMenuItemCount(file), 2);
    EXPECT_NE(Windows::GetMenuState(file, 0, MF_BYPOSITION) & MF_SEPARATOR, 0u);
    Open->SetVisible(true);
    // The bar sits between the caption and the client area, and shows its captions.
    TRect wr, item;
    Windows::GetWindowRect(Top(), wr);
    ASSERT_TRUE(Windows::GetMenuItemRect(Top(), bar, 0, item));
    TPoint client = Form->ClientToScreen({0, 0});
    EXPECT_LE(item.Bottom, client.Y);
    EXPECT_GE(item.Top, wr.Top + Windows::GetSystemMetrics(SM_CYCAPTION));
    GuiTest::TPixels px = Screen();
    int ink = 0;
    for (int y = item.Top; y < item.Bottom; ++y)
        for (int x = item.Left; x < item.Right; ++x)
            ink += px.At(x - wr.Left, y - wr.Top) == Rgb(clMenuText);
    EXPECT_GT(ink, 10);
    // Taking the menu away gives its room back to the client area.
    int before = Form->GetClientHeight();
    Form->SetMenu(nullptr);
    EXPECT_EQ(Windows::GetMenu(Top()), nullptr);
    EXPECT_EQ(Form->GetClientHeight(), before + item.Height());
}

// An item that counts what it is told of other components going (its owner's going aside).
class TCountingItem : public TMenuItem {
public:
    TCountingItem(TComponent* AOwner, int& ATold) : TMenuItem(AOwner), Told(ATold) {}

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TMenuItem::Notification(AComponent, Operation);
        if (Operation == opRemove && AComponent != Owner()) ++Told;
    }

private:
    int& Told;
};

// Clearing a shown item of many items costs in proportion to them: the items that go, owned by the
// menu, are told nothing of one another (each told of each one going grew the work with the square of
// the items), the item's handle is rebuilt once, and the menu reports the clearing as it reports the
// deleting of an item's one item, not once for each item. At two sizes.
TEST_F(MenuFormTest, ClearingAShownItemCostsInProportionToItsItems) {
    Show();
    int changes = 0;
    Menu->SetOnChange([&](TObject*, TMenuItem*, bool) { ++changes; });
    File->Clear();
    Open = Quit = nullptr;
    std::vector<int> clearedBySize;
    for (const int n : {200, 400}) {
        SCOPED_TRACE(std::to_string(n) + " items");
        int told = 0;
        for (int i = 0; i < n; ++i) {
            auto* item = new TCountingItem(Menu, told);
            item->SetCaption("Message");
            if (i % 10 == 9)
                for (int k = 0; k < 3; ++k)
                    item->Add(new TCountingItem(Menu, told));
            File->Add(item);
        }
        ASSERT_EQ(Windows::GetMenuItemCount(Windows::GetSubMenu(Menu->GetHandle(), 0)), n);
        told = 0;
        changes = 0;
        File->Clear();
        EXPECT_EQ(told, 0);
        EXPECT_EQ(File->GetCount(), 0);
        EXPECT_EQ(Windows::GetMenuItemCount(File->GetHandle()), 0);
        const int cleared = changes;
        // The handle takes items again; deleting the one there is reported as the clearing was.
        File->Add(Menus::NewItem("After", 0, false, true, nullptr, 0, ""));
        EXPECT_EQ(MenuText(Windows::GetSubMenu(Menu->GetHandle(), 0), 0), "After");
        changes = 0;
        delete File->GetItem(0);
        EXPECT_LE(cleared, changes);
        clearedBySize.push_back(cleared);
    }
    EXPECT_EQ(clearedBySize[0], clearedBySize[1]);
}

TEST_F(MenuFormTest, TheBarReadsItsWordsInTheCharacterSetOfTheFormsFont) {
    // Each word in the ANSI code page of its character set: the bar must draw it as a text in a menu
    // font of that set would, not as the same bytes read in the system's code page.
    struct TCase {
        uint8_t Charset;
        const char* Word;
    };
    const TCase cases[] = {
        {GREEK_CHARSET, "\xC1\xF1\xF7\xE5\xDF\xEF"}, // Greek "file", code page 1253
        {RUSSIAN_CHARSET, "\xD4\xE0\xE9\xEB"},       // Russian "file", 1251
        {EASTEUROPE_CHARSET, "Zako\xF1\x63z"},       // Polish "close", 1250
    };
    Show();
    NONCLIENTMETRICS ncm;
    ncm.cbSize = sizeof ncm;
    Windows::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Word);
        Form->GetFont()->SetCharset(c.Charset);
        File->SetCaption(c.Word);
        GuiTest::PumpUntilIdle();
        HMENU bar = Windows::GetMenu(Top());
        TRect wr, item;
        Windows::GetWindowRect(Top(), wr);
        ASSERT_TRUE(Windows::GetMenuItemRect(Top(), bar, 0, item));
        GdiTest::TMemSurface want(item.Width(), item.Height());
        want.Fill(Rgb(clMenu));
        LOGFONT lf = ncm.lfMenuFont;
        lf.lfCharSet = c.Charset;
        HFONT font = Windows::CreateFontIndirect(&lf);
        HGDIOBJ old = Windows::SelectObject(want.DC, font);
        Windows::SetBkMode(want.DC, TRANSPARENT);
        Windows::SetTextColor(want.DC, Windows::GetSysColor(COLOR_MENUTEXT));
        TRect r{0, 0, item.Width(), item.Height()};
        Windows::DrawText(want.DC, c.Word, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        Windows::SelectObject(want.DC, old);
        Windows::DeleteObject(font);
        GuiTest::TPixels px = Screen();
        int differ = 0, ink = 0;
        for (int y = 0; y < item.Height(); ++y)
            for (int x = 0; x < item.Width(); ++x) {
                ink += want.At(x, y) != Rgb(clMenu);
                differ += px.At(item.Left - wr.Left + x, item.Top - wr.Top + y) != want.At(x, y);
            }
        EXPECT_GT(ink, 10);
        EXPECT_EQ(differ, 0) << "the bar's word is drawn as written";
    }
}

TEST_F(MenuFormTest, ShortCutsAndMenuCommandsClickTheirItems) {
    Show();
    Edit->SetFocus();
    Key('O', u"\x0f", GuiTest::ControlModifier);
    EXPECT_EQ(Log, (std::vector<std::string>{"file", "open"})) << "the parents are clicked first";
    EXPECT_EQ(Edit->GetText(), "") << "the shortcut key does not reach the edit";
    Log.clear();
    Key(GuiTest::QtKeys::F1);
    EXPECT_EQ(Log, (std::vector<std::string>{"about"}));
    // A disabled parent stops the click, and the key is still taken.
    Log.clear();
    File->SetEnabled(false);
    Key('O', u"\x0f", GuiTest::ControlModifier);
    EXPECT_TRUE(Log.empty());
    File->SetEnabled(true);
    // The menu loop's WM_COMMAND reaches the item of the command.
    Windows::SendMessage(Top(), WM_COMMAND, Quit->GetCommand(), 0);
    EXPECT_EQ(Log, (std::vector<std::string>{"exit"}));
}

TEST_F(MenuFormTest, ClickingTheBarOpensAPopupWhoseItemIsClicked) {
    Show();
    HMENU bar = Windows::GetMenu(Top());
    TRect fileRect;
    Windows::GetMenuItemRect(Top(), bar, 0, fileRect);
    std::vector<std::string> shown;
    Winmenu::SetPopupShownHook([&](HWND Popup, HMENU M) {
        shown.push_back(MenuText(M, 0));
        TRect r;
        Windows::GetMenuItemRect(nullptr, M, 2, r);
        TRect pr;
        Windows::GetWindowRect(Popup, pr);
        EXPECT_EQ(pr.Top, fileRect.Bottom) << "the pop-up opens below its bar entry";
        GuiTest::QtMouseClick(Popup, r.Left - pr.Left + 5, r.Top - pr.Top + 3, GuiTest::LeftButton,
                              NextTime());
    });
    TRect wr;
    Windows::GetWindowRect(Top(), wr);
    GuiTest::QtMouseClick(Top(), fileRect.Left - wr.Left + 5, fileRect.Top - wr.Top + 5, GuiTest::LeftButton,
                          NextTime());
    GuiTest::PumpUntilIdle();
    Winmenu::SetPopupShownHook(nullptr);
    EXPECT_EQ(shown, (std::vector<std::string>{"&Open...\tCtrl+O"}));
    EXPECT_EQ(Log, (std::vector<std::string>{"file", "exit"})) << "opening File clicks it; then Exit";
    EXPECT_FALSE(Winmenu::IsTracking());
}

TEST_F(MenuFormTest, AltAndALetterOpenTheBarAndTheArrowsAndEnterChoose) {
    Show();
    Edit->SetFocus();
    int step = 0;
    Winmenu::SetPopupShownHook([&](HWND, HMENU) {
        if (step++ > 0) return;
        // Opened from the keyboard, the first item is selected; Down skips the separator.
        GuiTest::QtKeyPress(Top(), GuiTest::QtKeys::Down);
        GuiTest::QtKeyRelease(Top(), GuiTest::QtKeys::Down);
        GuiTest::QtKeyPress(Top(), GuiTest::QtKeys::Return, 0, u"\r");
        GuiTest::QtKeyRelease(Top(), GuiTest::QtKeys::Return);
    });
    Key('F', u"f", GuiTest::AltModifier);
    Winmenu::SetPopupShownHook(nullptr);
    EXPECT_EQ(Log, (std::vector<std::string>{"file", "exit"}));
}

// As a keyboard sends it: Alt goes down, the letter with Alt held, then both come up; whichever control
// has the focus.
TEST_F(MenuFormTest, AltHeldThenALetterOpensTheMenuWithThatLetter) {
    auto* button = new TButton(Form);
    button->SetParent(Form);
    button->SetBounds(10, 60, 80, 24);
    button->SetCaption("Go");
    Show();
    for (TWinControl* focus : std::initializer_list<TWinControl*>{Edit, button, Form}) {
        SCOPED_TRACE(focus->ClassName());
        focus->SetFocus();
        Log.clear();
        std::vector<std::string> opened;
        Winmenu::SetPopupShownHook([&](HWND, HMENU M) {
            opened.push_back(MenuText(M, 0));
            Windows::EndMenu();
        });
        GuiTest::QtKeyPress(Top(), GuiTest::QtKeys::Alt, GuiTest::AltModifier);
        GuiTest::QtKeyPress(Top(), 'F', GuiTest::AltModifier, u"f");
        GuiTest::QtKeyRelease(Top(), 'F', GuiTest::AltModifier);
        GuiTest::QtKeyRelease(Top(), GuiTest::QtKeys::Alt, 0);
        GuiTest::PumpUntilIdle();
        Winmenu::SetPopupShownHook(nullptr);
        EXPECT_EQ(opened, (std::vector<std::string>{"&Open...\tCtrl+O"}));
        EXPECT_FALSE(Winmenu::IsTracking()) << "releasing Alt after the letter does not open the bar again";
        if (Winmenu::IsTracking()) Windows::EndMenu();
        GuiTest::PumpUntilIdle();
    }
}

// Alt pressed and let go alone enters the bar with its first entry highlighted (the loop then waits for
// keys: an Esc queued as it starts ends it). Alt with a click or a key before its release does not, nor
// Alt pressed with Ctrl already held (Ctrl let go first or last), AltGr alone (which chooses characters)
// or Alt held while the window system takes a click or the keyboard (a window manager's Alt+click or
// Alt+drag, which moves the window: the press never reaches the program). After every chord of Alt with
// Ctrl, Shift, AltGr, a Windows key or a mouse button, pressed and let go in either order, a tap of Alt
// alone enters the bar, and the chord left no key down.
TEST_F(MenuFormTest, ATapOfAltAloneEntersTheBar) {
    Show();
    Edit->SetFocus();
    std::vector<std::string> seen;
    const TWndMethod formProc = Form->GetWindowProc();
    Form->SetWindowProc([&formProc, &seen, this](TMessage& M) {
        if (M.Msg == WM_ENTERMENULOOP) {
            seen.push_back("enter");
            GuiTest::PostKey(Top(), WM_KEYDOWN, VK_ESCAPE);
            GuiTest::PostKey(Top(), WM_KEYUP, VK_ESCAPE);
        }
        if (M.Msg == WM_MENUSELECT && HIWORD(M.WParam) != 0xFFFF &&
            reinterpret_cast<HMENU>(M.LParam) == Windows::GetMenu(Form->GetHandle()))
            seen.push_back("bar " + std::to_string(LOWORD(M.WParam)));
        formProc(M);
    });
    const TPoint at{Edit->GetLeft() + 5, Edit->GetTop() + 5};
    using namespace GuiTest;
    const auto press = [this](int Key, uint32_t Modifiers) { QtKeyPress(Top(), Key, Modifiers); };
    const auto release = [this](int Key, uint32_t Modifiers) { QtKeyRelease(Top(), Key, Modifiers); };
    const std::vector<std::string> entered{"enter", "bar 0"};
    struct TCase {
        std::string What;
        std::function<void()> Keys;
        std::vector<std::string> Seen;
        bool TapAfter = false; // a tap of Alt alone follows, which enters the bar
    };
    std::vector<TCase> cases = {
        {"alone",
         [&] {
             press(QtKeys::Alt, AltModifier);
             release(QtKeys::Alt, 0);
         },
         entered},
        {"held, repeating",
         [&] {
             press(QtKeys::Alt, AltModifier);
             QtKeyPress(Top(), QtKeys::Alt, AltModifier, u"", true);
             release(QtKeys::Alt, 0);
         },
         entered},
        {"a click between",
         [&] {
             press(QtKeys::Alt, AltModifier);
             QtMousePress(Top(), at.X, at.Y, LeftButton, AltModifier);
             QtMouseRelease(Top(), at.X, at.Y, LeftButton, AltModifier);
             release(QtKeys::Alt, 0);
         },
         {}},
        {"Shift pressed between",
         [&] {
             press(QtKeys::Alt, AltModifier);
             press(QtKeys::Shift, AltModifier | ShiftModifier);
             release(QtKeys::Shift, AltModifier);
             release(QtKeys::Alt, 0);
         },
         {}},
        {"Ctrl and Alt pressed together, Ctrl let go first",
         [&] {
             press(QtKeys::Control, ControlModifier);
             press(QtKeys::Alt, ControlModifier | AltModifier);
             release(QtKeys::Control, AltModifier);
             release(QtKeys::Alt, 0);
         },
         {}},
        {"Ctrl and Alt pressed together, Alt let go first",
         [&] {
             press(QtKeys::Control, ControlModifier);
             press(QtKeys::Alt, ControlModifier | AltModifier);
             release(QtKeys::Alt, ControlModifier);
             release(QtKeys::Control, 0);
         },
         {}},
        {"a key held from before let go between",
         [&] {
             press('A', 0);
             press(QtKeys::Alt, AltModifier);
             release('A', AltModifier);
             release(QtKeys::Alt, 0);
         },
         {}},
        {"AltGr alone",
         [&] {
             press(QtKeys::AltGr, 0);
             release(QtKeys::AltGr, 0);
         },
         {}},
        {"the window manager taking a click",
         [&] {
             press(QtKeys::Alt, AltModifier);
             QtInputTakenBySystem(Top());
             release(QtKeys::Alt, 0);
         },
         {}},
        {"the window manager taking the keyboard to move the window",
         [&] {
             press(QtKeys::Alt, AltModifier);
             QtInputTakenBySystem(Top(), true);
             release(QtKeys::Alt, 0);
         },
         {}},
        // What the window system took before Alt went down spoils nothing.
        {"alone after the window manager took a click",
         [&] {
             QtInputTakenBySystem(Top());
             press(QtKeys::Alt, AltModifier);
             release(QtKeys::Alt, 0);
         },
         entered},
    };
    // The chords as an X server gives them with the keyboard's key codes. X names a key by the level the
    // modifiers held choose: the Alt key goes down or comes up as Meta while Shift is held, as Alt
    // otherwise. Modifiers: those of the keys held after the step.
    constexpr uint32_t AltKey = 64, MetaModifier = 0x10000000, GroupSwitchModifier = 0x40000000;
    struct TOther {
        const char* Name;
        int Key; // 0: the left mouse button
        uint32_t Code, Modifier;
    };
    const TOther others[] = {{"Ctrl", QtKeys::Control, 37, ControlModifier},
                             {"Shift", QtKeys::Shift, 50, ShiftModifier},
                             {"AltGr", QtKeys::AltGr, 92, GroupSwitchModifier},
                             {"Windows", QtKeys::Meta, 133, MetaModifier},
                             {"button", 0, 0, 0}};
    const auto tapAlone = [this] {
        QtKeyPress(Top(), QtKeys::Alt, AltModifier, u"", false, AltKey);
        QtKeyRelease(Top(), QtKeys::Alt, 0, false, AltKey);
    };
    const auto chord = [this, at](const TOther& Other, bool AltFirst, bool AltUpFirst) {
        bool altHeld = false, otherHeld = false;
        const auto step = [&](bool Alt, bool Down) {
            (Alt ? altHeld : otherHeld) = Down;
            const bool shift = otherHeld && Other.Modifier == ShiftModifier;
            const uint32_t held =
                (altHeld ? (shift ? MetaModifier : AltModifier) : 0) | (otherHeld ? Other.Modifier : 0);
            if (Alt && Down) QtKeyPress(Top(), shift ? QtKeys::Meta : QtKeys::Alt, held, u"", false, AltKey);
            if (Alt && !Down) QtKeyRelease(Top(), shift ? QtKeys::Meta : QtKeys::Alt, held, false, AltKey);
            if (!Alt && Other.Key == 0)
                (Down ? QtMousePress : QtMouseRelease)(Top(), at.X, at.Y, LeftButton, held, 0);
            else if (!Alt && Down)
                QtKeyPress(Top(), Other.Key, held, u"", false, Other.Code);
            else if (!Alt)
                QtKeyRelease(Top(), Other.Key, held, false, Other.Code);
        };
        step(AltFirst, true);
        step(!AltFirst, true);
        step(AltUpFirst, false);
        step(!AltUpFirst, false);
    };
    for (const TOther& o : others)
        for (const bool altFirst : {false, true})
            for (const bool altUpFirst : {false, true}) {
                const std::string other = o.Name;
                cases.push_back({(altFirst ? "Alt+" + other : other + "+Alt") + ", " +
                                     (altUpFirst ? "Alt" : other) + " let go first",
                                 [=] { chord(o, altFirst, altUpFirst); },
                                 {},
                                 true});
            }
    // Alt with another key is no tap: an arrow, a letter (which asks the bar for an entry of that letter:
    // the loop ends at once, there is none), or a key that has no virtual key of its own (a dead key,
    // which only chooses the accent of the next letter). The tap of Alt alone after it is.
    const struct {
        const char* What;
        int Key;
        uint32_t Code;
        std::u16string Text;
        std::vector<std::string> Seen;
    } keys[] = {{"an arrow", QtKeys::Right, 114, u"", {}},
                {"a letter", 'Z', 52, u"z", {"enter"}},
                {"a dead key", QtKeys::DeadAcute, 48, u"", {}}};
    for (const auto& k : keys)
        cases.push_back({std::string("Alt and ") + k.What,
                         [this, k] {
                             QtKeyPress(Top(), QtKeys::Alt, AltModifier, u"", false, AltKey);
                             QtKeyPress(Top(), k.Key, AltModifier, k.Text, false, k.Code);
                             QtKeyRelease(Top(), k.Key, AltModifier, false, k.Code);
                             QtKeyRelease(Top(), QtKeys::Alt, 0, false, AltKey);
                         },
                         k.Seen, true});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        seen.clear();
        c.Keys();
        GuiTest::PumpUntilIdle();
        EXPECT_EQ(seen, c.Seen);
        EXPECT_EQ(KeysDown(), std::vector<int>{}) << "no key is left down";
        if (c.TapAfter) {
            if (Winmenu::IsTracking()) Windows::EndMenu();
            GuiTest::PumpUntilIdle();
            seen.clear();
            tapAlone();
            GuiTest::PumpUntilIdle();
            EXPECT_EQ(seen, entered) << "a tap of Alt alone afterwards";
        }
        EXPECT_FALSE(Winmenu::IsTracking());
        if (Winmenu::IsTracking()) Windows::EndMenu();
        GuiTest::PumpUntilIdle();
    }
    Form->SetWindowProc(formProc);
}

// An item of the bar that opens no menu, chosen with Alt and its letter, is clicked at once: no menu
// loop waits for Enter.
TEST_F(MenuFormTest, AltAndTheLetterOfABarCommandClickIt) {
    TMenuItem* setup = Menus::NewItem(
        "Se&tup", 0, false, true, [this](TObject*) { Log.push_back("setup"); }, 0, "Setup1");
    Menu->GetItems()->Add(setup);
    Show();
    Edit->SetFocus();
    // A menu loop that waited for Enter would wait for ever inside the key press: an Esc waits in the
    // queue for it, so that the test fails instead.
    const TWndMethod formProc = Form->GetWindowProc();
    Form->SetWindowProc([&formProc, this](TMessage& M) {
        if (M.Msg == WM_ENTERMENULOOP) {
            GuiTest::PostKey(Top(), WM_KEYDOWN, VK_ESCAPE);
            GuiTest::PostKey(Top(), WM_KEYUP, VK_ESCAPE);
        }
        formProc(M);
    });
    GuiTest::QtKeyPress(Top(), GuiTest::QtKeys::Alt, GuiTest::AltModifier);
    GuiTest::QtKeyPress(Top(), 'T', GuiTest::AltModifier, u"t");
    GuiTest::QtKeyRelease(Top(), 'T', GuiTest::AltModifier);
    GuiTest::QtKeyRelease(Top(), GuiTest::QtKeys::Alt, 0);
    GuiTest::PumpUntilIdle();
    Form->SetWindowProc(formProc);
    EXPECT_EQ(Log, std::vector<std::string>{"setup"});
    EXPECT_FALSE(Winmenu::IsTracking());
}

class PopupTest : public CtlFormTest {};

TEST_F(PopupTest, PopupShowsItsItemsAndAClickRunsTheItem) {
    auto* popup = new TPopupMenu(Form);
    std::vector<std::string> log;
    popup->SetOnPopup([&](TObject*) { log.push_back("popup"); });
    for (const char* name : {"Cut", "Copy", "Paste"})
        popup->GetItems()->Add(Menus::NewItem(
            name, 0, false, true, [&, name](TObject*) { log.push_back(name); }, 0, ""));
    popup->GetItems()->GetItem(2)->SetEnabled(false);
    Show();
    TPoint at = Form->ClientToScreen({30, 30});
    int shown = 0;
    Winmenu::SetPopupShownHook([&](HWND Popup, HMENU M) {
        ++shown;
        EXPECT_EQ(Windows::GetMenuItemCount(M), 3);
        EXPECT_EQ(MenuText(M, 1), "Copy");
        TRect pr;
        Windows::GetWindowRect(Popup, pr);
        EXPECT_EQ(pr.Left, at.X);
        EXPECT_EQ(pr.Top, at.Y);
        // The pop-up shows on its own window surface in the menu colours.
        GuiTest::TPixels px = GuiTest::ReadWindow(Popup);
        EXPECT_EQ(px.At(px.Width - 10, px.Height / 2), Rgb(clMenu));
        TRect disabled;
        Windows::GetMenuItemRect(nullptr, M, 2, disabled);
        // A click on the disabled item does nothing; one on Copy chooses it.
        GuiTest::QtMouseClick(Popup, disabled.Left - pr.Left + 20, disabled.Top - pr.Top + 3,
                              GuiTest::LeftButton, NextTime());
        TRect copy;
        Windows::GetMenuItemRect(nullptr, M, 1, copy);
        GuiTest::QtMouseClick(Popup, copy.Left - pr.Left + 20, copy.Top - pr.Top + 3, GuiTest::LeftButton,
                              NextTime());
    });
    popup->Popup(at.X, at.Y);
    Winmenu::SetPopupShownHook(nullptr);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"popup"})) << "the click runs from the message loop";
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"popup", "Copy"}));
}

TEST_F(PopupTest, RightClickOpensTheControlsPopupAndEscapeClosesIt) {
    auto* popup = new TPopupMenu(Form);
    bool clicked = false;
    popup->GetItems()->Add(Menus::NewItem(
        "Only", 0, false, true, [&](TObject*) { clicked = true; }, 0, ""));
    auto* target = Add<TEdit>(10, 10, 150, 21);
    target->SetPopupMenu(popup);
    Show();
    int shown = 0;
    Winmenu::SetPopupShownHook([&](HWND, HMENU) {
        ++shown;
        GuiTest::QtKeyPress(Top(), GuiTest::QtKeys::Escape, 0, u"\x1b");
        GuiTest::QtKeyRelease(Top(), GuiTest::QtKeys::Escape);
    });
    TPoint p = At(target, 20, 5);
    GuiTest::QtMousePress(Top(), p.X, p.Y, GuiTest::RightButton, 0, NextTime());
    GuiTest::QtMouseRelease(Top(), p.X, p.Y, GuiTest::RightButton, 0, NextTime());
    GuiTest::PumpUntilIdle();
    Winmenu::SetPopupShownHook(nullptr);
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(clicked);
    EXPECT_EQ(popup->GetPopupComponent(), target);
    EXPECT_FALSE(Winmenu::IsTracking());
}

TEST_F(PopupTest, SubmenusOpenWithTheArrowKeyAndItsParentIsClicked) {
    auto* popup = new TPopupMenu(Form);
    std::vector<std::string> log;
    auto* more =
        Menus::NewSubMenu("More", 0, "",
                          {Menus::NewItem(
                              "Deep", 0, false, true, [&](TObject*) { log.push_back("deep"); }, 0, "")});
    more->SetOnClick([&](TObject*) { log.push_back("more"); });
    popup->GetItems()->Add(more);
    Show();
    std::vector<HMENU> menus;
    Winmenu::SetPopupShownHook([&](HWND, HMENU M) {
        menus.push_back(M);
        if (menus.size() == 1) {
            GuiTest::QtKeyPress(Top(), GuiTest::QtKeys::Down);
            GuiTest::QtKeyRelease(Top(), GuiTest::QtKeys::Down);
            GuiTest::QtKeyPress(Top(), GuiTest::QtKeys::Right);
            GuiTest::QtKeyRelease(Top(), GuiTest::QtKeys::Right);
        } else {
            GuiTest::QtKeyPress(Top(), GuiTest::QtKeys::Return, 0, u"\r");
            GuiTest::QtKeyRelease(Top(), GuiTest::QtKeys::Return);
        }
    });
    TPoint at = Form->ClientToScreen({10, 10});
    popup->Popup(at.X, at.Y);
    GuiTest::PumpUntilIdle();
    Winmenu::SetPopupShownHook(nullptr);
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(menus[1], more->GetHandle());
    EXPECT_EQ(log, (std::vector<std::string>{"more", "deep"}));
}

TEST_F(MenuFormTest, AStreamedFormReconnectsItsMenuBarAndPopupMenus) {
    Form->SetName("MenuForm");
    Menu->SetName("MainMenu1");
    Edit->SetName("Edit1");
    // A form files the items it owns (as a form resource's are).
    std::function<void(TMenuItem*)> adopt = [&](TMenuItem* Item) {
        for (int i = 0; i < Item->GetCount(); ++i) {
            Form->InsertComponent(Item->GetItem(i));
            adopt(Item->GetItem(i));
        }
    };
    adopt(Menu->GetItems());
    auto* popup = Menus::NewPopupMenu(
        Form, "EditMenu", paLeft, true,
        {Menus::NewItem("Cu&t", Menus::ShortCut('X', {ssCtrl}), false, true, nullptr, 0, "Cut1")});
    Edit->SetPopupMenu(popup);
    TMemoryStream stream;
    stream.WriteComponent(Form);
    stream.SetPosition(0);

    auto copy = std::make_unique<TForm>(nullptr);
    stream.ReadComponent(copy.get());
    auto* menu = dynamic_cast<TMainMenu*>(copy->FindComponent("MainMenu1"));
    auto* edit = dynamic_cast<TEdit*>(copy->FindComponent("Edit1"));
    auto* editMenu = dynamic_cast<TPopupMenu*>(copy->FindComponent("EditMenu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(editMenu, nullptr);
    EXPECT_EQ(copy->GetMenu(), menu);
    EXPECT_EQ(edit->GetPopupMenu(), editMenu);
    ASSERT_EQ(editMenu->GetItems()->GetCount(), 1);
    EXPECT_EQ(editMenu->GetItems()->GetItem(0)->GetShortCut(), Menus::ShortCut('X', {ssCtrl}));

    // The menu bar is the read menu's, and the read items answer their commands.
    copy->SetLeft(400);
    GuiTest::ShowAndPaint(copy.get());
    EXPECT_EQ(Windows::GetMenu(copy->GetHandle()), menu->GetHandle());
    ASSERT_EQ(menu->GetItems()->GetCount(), 2);
    TMenuItem* quit = menu->GetItems()->GetItem(0)->Find("Exit");
    ASSERT_NE(quit, nullptr);
    int clicks = 0;
    quit->SetOnClick([&](TObject*) { ++clicks; });
    Windows::SendMessage(copy->GetHandle(), WM_COMMAND, quit->GetCommand(), 0);
    EXPECT_EQ(clicks, 1);

    // Both references are let go when their menus are freed.
    delete editMenu;
    EXPECT_EQ(edit->GetPopupMenu(), nullptr);
    delete menu;
    EXPECT_EQ(copy->GetMenu(), nullptr);
    EXPECT_EQ(Windows::GetMenu(copy->GetHandle()), nullptr);
    copy.reset();
    GuiTest::PumpUntilIdle();
}

TEST_F(PopupTest, OwnerDrawnItemsAreMeasuredAndDrawnByTheirEvents) {
    auto* popup = new TPopupMenu(Form);
    popup->SetOwnerDraw(true);
    auto* red = Menus::NewItem("Red", 0, false, true, nullptr, 0, "");
    red->SetOnMeasureItem([](TObject*, TCanvas*, int& W, int& H) {
        W = 90;
        H = 30;
    });
    std::vector<TOwnerDrawState> states;
    red->SetOnAdvancedDrawItem([&](TObject*, TCanvas* C, const TRect& R, TOwnerDrawState State) {
        states.push_back(State);
        C->GetBrush()->SetColor(State.Contains(odSelected) ? clBlue : clRed);
        C->FillRect(R);
    });
    auto* plain = Menus::NewItem("Plain", 0, false, true, nullptr, 0, "");
    popup->GetItems()->Add(red);
    popup->GetItems()->Add(plain);
    Show();
    Winmenu::SetPopupShownHook([&](HWND Popup, HMENU M) {
        TRect r, pr;
        Windows::GetMenuItemRect(nullptr, M, 0, r);
        Windows::GetWindowRect(Popup, pr);
        EXPECT_EQ(r.Height(), 30);
        GuiTest::TPixels px = GuiTest::ReadWindow(Popup);
        int x = r.Left - pr.Left, y = r.Top - pr.Top;
        EXPECT_EQ(px.At(x, y), Rgb(clRed)) << "the item's event draws every pixel of its rectangle";
        EXPECT_EQ(px.At(x + r.Width() - 1, y + r.Height() - 1), Rgb(clRed));
        // Hovering selects it: drawn again with odSelected.
        GuiTest::QtMouseMove(Popup, x + 10, y + 10);
        GuiTest::QtKeyPress(Top(), GuiTest::QtKeys::Escape, 0, u"\x1b");
        GuiTest::QtKeyRelease(Top(), GuiTest::QtKeys::Escape);
    });
    TPoint at = Form->ClientToScreen({10, 10});
    popup->Popup(at.X, at.Y);
    Winmenu::SetPopupShownHook(nullptr);
    ASSERT_GE(states.size(), 2u);
    EXPECT_FALSE(states.front().Contains(odSelected));
    EXPECT_TRUE(states.back().Contains(odSelected));
}

// An owner-drawn item paints and is measured as a paint: a setter its events reach then is reported,
// naming the item whose setter ran and the menu whose window paints; a menu call made there is reported
// too. Outside those paints the same changes are no report.
TEST_F(PopupTest, ChangesMadeWhileAnOwnerDrawnItemPaintsAreReported) {
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    auto* popup = new TPopupMenu(Form);
    popup->SetOwnerDraw(true);
    auto* item = Menus::NewItem("Item", 0, false, true, nullptr, 0, "");
    auto* other = Menus::NewItem("Other", 0, false, true, nullptr, 0, "");
    popup->GetItems()->Add(item);
    popup->GetItems()->Add(other);
    Show();
    struct TCase {
        const char* Report;
        std::function<void()> Measure;
        std::function<void()> Draw;
    };
    int step = 0;
    const TCase cases[] = {
        {"SetImageIndex of TMenuItem while TPopupMenu's window paints (WM_DRAWITEM)", nullptr,
         [&] { other->SetImageIndex(++step); }},
        {"SetCaption of TMenuItem while TPopupMenu's window paints (WM_MEASUREITEM)",
         [&] { other->SetCaption("Other " + Sysutils::IntToStr(++step)); }, nullptr},
        {"CheckMenuItem (by SetChecked of TMenuItem) while TPopupMenu's window paints (WM_DRAWITEM)", nullptr,
         [&] { other->SetChecked(!other->GetChecked()); }},
        {"EnableMenuItem", nullptr,
         [&] {
             Windows::EnableMenuItem(popup->GetHandle(), 1,
                                     MF_BYPOSITION | (++step % 2 != 0 ? MF_GRAYED : 0));
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Report);
        bool measured = false, drawn = false;
        item->SetOnMeasureItem([&](TObject*, TCanvas*, int& W, int& H) {
            W = 90;
            H = 20;
            if (c.Measure && !measured) c.Measure();
            measured = true;
        });
        item->SetOnAdvancedDrawItem([&](TObject*, TCanvas* Canvas, const TRect& R, TOwnerDrawState) {
            Canvas->FillRect(R);
            if (c.Draw && !drawn) c.Draw();
            drawn = true;
        });
        Winmenu::SetPopupShownHook([&](HWND, HMENU) {
            GuiTest::QtKeyPress(Top(), GuiTest::QtKeys::Escape, 0, u"\x1b");
            GuiTest::QtKeyRelease(Top(), GuiTest::QtKeys::Escape);
        });
        const std::vector<std::string> reports = ControlTest::ReportsDuring([&] {
            const TPoint at = Form->ClientToScreen({10, 10});
            popup->Popup(at.X, at.Y);
        });
        Winmenu::SetPopupShownHook(nullptr);
        EXPECT_TRUE(measured && drawn);
        EXPECT_TRUE(ControlTest::Reported(reports, c.Report));
        const std::function<void()>& change = c.Draw ? c.Draw : c.Measure;
        EXPECT_EQ(ControlTest::ReportsDuring([&] {
                      change();
                      Pump();
                  }),
                  std::vector<std::string>{})
            << "outside a paint";
    }
    item->SetOnMeasureItem(nullptr);
    item->SetOnAdvancedDrawItem(nullptr);
}

// A form's menu bar and an open pop-up with the kinds of items (shortcut text, check mark, radio
// mark, separator, disabled, default, submenu arrow, the hovered item highlighted), as the layer draws
// them: the golden images are tests/data/gui/menus_bar.png and menus_popup.png.
TEST_F(MenuFormTest, MenuBarAndPopupMatchTheGoldenImages) {
    Goldenimage::TImageData bar, popupImage;
    auto* view = Menus::NewItem("&View", 0, false, true, nullptr, 0, "View1");
    Menu->GetItems()->Insert(1, view);
    Edit->SetVisible(false); // (no caret in the picture)
    Show();
    bar = ControlTest::ImageOf(Screen());
    auto* popup = new TPopupMenu(Form);
    TMenuItem* items[] = {
        Menus::NewItem("&Open...", Menus::ShortCut('O', {ssCtrl}), false, true, nullptr, 0, ""),
        Menus::NewItem("&Toolbar", 0, true, true, nullptr, 0, ""),
        Menus::NewLine(),
        Menus::NewItem("&Wide", 0, true, true, nullptr, 0, ""),
        Menus::NewItem("&Narrow", 0, false, true, nullptr, 0, ""),
        Menus::NewItem("&Unavailable", VK_F5, false, false, nullptr, 0, ""),
        Menus::NewItem("&Properties", 0, false, true, nullptr, 0, ""),
        Menus::NewSubMenu("&More", 0, "", {Menus::NewItem("Inside", 0, false, true, nullptr, 0, "")}),
    };
    for (TMenuItem* i : items)
        popup->GetItems()->Add(i);
    items[3]->SetRadioItem(true);
    items[4]->SetRadioItem(true);
    items[6]->SetDefault(true);
    Winmenu::SetPopupShownHook([&](HWND Popup, HMENU M) {
        TRect r, pr;
        Windows::GetMenuItemRect(nullptr, M, 0, r);
        Windows::GetWindowRect(Popup, pr);
        GuiTest::QtMouseMove(Popup, r.Left - pr.Left + 10, r.Top - pr.Top + 4);
        GuiTest::PumpUntilIdle();
        popupImage = ControlTest::ImageOf(GuiTest::ReadWindow(Popup));
        GuiTest::QtKeyPress(Top(), GuiTest::QtKeys::Escape, 0, u"\x1b");
        GuiTest::QtKeyRelease(Top(), GuiTest::QtKeys::Escape);
    });
    TPoint at = Form->ClientToScreen({10, 10});
    popup->Popup(at.X, at.Y);
    Winmenu::SetPopupShownHook(nullptr);
    EXPECT_TRUE(GoldenTest::MatchesGolden(bar, "menus_bar"));
    EXPECT_TRUE(GoldenTest::MatchesGolden(popupImage, "menus_popup"));
}

// The system's edit menu: resource 1 of "user32.dll", whose first submenu holds the edit commands and
// reports the chosen one like any pop-up.
TEST_F(PopupTest, TheSystemEditMenuHoldsTheEditCommands) {
    EXPECT_EQ(Windows::LoadMenuA(HInstance, 1), nullptr) << "the program has no menu resources";
    EXPECT_EQ(Windows::LoadMenuA(Windows::GetModuleHandle("user32.dll"), 2), nullptr);
    HMENU bar = Windows::LoadMenuA(Windows::GetModuleHandle("user32.dll"), 1);
    ASSERT_NE(bar, nullptr);
    HMENU sub = Windows::GetSubMenu(bar, 0);
    ASSERT_NE(sub, nullptr);
    std::vector<UINT> ids;
    for (int i = 0; i < Windows::GetMenuItemCount(sub); ++i)
        ids.push_back(Windows::GetMenuItemID(sub, i));
    EXPECT_EQ(ids, (std::vector<UINT>{772, 0, 768, 769, 770, 771, 0, 177}));
    EXPECT_EQ(MenuText(sub, 3), "&Copy");
    EXPECT_EQ(MenuText(sub, 7), "Select &All");
    EXPECT_NE(Windows::GetMenuState(sub, 1, MF_BYPOSITION) & MF_SEPARATOR, 0u);
    Windows::EnableMenuItem(sub, 769, MF_BYCOMMAND | MF_GRAYED);
    Show();
    TPoint at = Form->ClientToScreen({30, 30});
    Winmenu::SetPopupShownHook([&](HWND Popup, HMENU M) {
        TRect pr, item;
        Windows::GetWindowRect(Popup, pr);
        // Copy is greyed: a click on it chooses nothing; then Paste.
        for (int pos : {3, 4}) {
            Windows::GetMenuItemRect(nullptr, M, static_cast<UINT>(pos), item);
            GuiTest::QtMouseClick(Popup, item.Left - pr.Left + 20, item.Top - pr.Top + 3, GuiTest::LeftButton,
                                  NextTime());
        }
    });
    BOOL chosen = Windows::TrackPopupMenu(sub, TPM_RIGHTBUTTON | TPM_RETURNCMD, at.X, at.Y, 0,
                                          Form->GetHandle(), nullptr);
    Winmenu::SetPopupShownHook(nullptr);
    EXPECT_EQ(chosen, 770);
    EXPECT_TRUE(Windows::DestroyMenu(bar));
    EXPECT_FALSE(Windows::IsMenu(sub)) << "the submenu goes with the bar";
}

// A ProcessMessages run from inside the menu loop (a thread's synchronised call does so while text is
// formatted) leaves the loop's keys to the loop: the keys choose in the open menu instead of going to
// the focused window, where the menu would wait for input that never comes.
TEST_F(PopupTest, AProcessMessagesInsideTheMenuLoopLeavesItsKeysToTheMenu) {
    auto* popup = new TPopupMenu(Form);
    std::vector<std::string> log;
    for (const char* name : {"Cut", "Copy", "Paste"})
        popup->GetItems()->Add(Menus::NewItem(
            name, 0, false, true, [&, name](TObject*) { log.push_back(name); }, 0, ""));
    Show();
    TPoint at = Form->ClientToScreen({30, 30});
    Winmenu::SetPopupShownHook([&](HWND, HMENU) {
        for (uint16_t key : {uint16_t(VK_DOWN), uint16_t(VK_DOWN), uint16_t(VK_RETURN)}) {
            GuiTest::PostKey(Form->GetHandle(), WM_KEYDOWN, key);
            GuiTest::PostKey(Form->GetHandle(), WM_KEYUP, key, LPARAM(0xC0000001u));
        }
        Forms::Application->ProcessMessages();
        // Keys handed to the window would leave the menu open for good: end it, so that the test fails.
        if (Windows::QueuedCount() == 0) Windows::EndMenu();
    });
    popup->Popup(at.X, at.Y);
    Winmenu::SetPopupShownHook(nullptr);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"Copy"}));
}

} // namespace
} // namespace menus_test
