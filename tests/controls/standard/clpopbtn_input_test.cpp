// The popup button's mouse, keys and pull-down menu: no click for a release outside (a down group button
// returns to its exclusive look), OnArrowClick on the press of the arrow part before the release (once a
// click), a click on the arrow that closes its open menu does not reopen it, ppTop puts the menu just
// above the button, the form's ModalResult is set before OnClick, Enter clicks a focused button and
// Escape goes to the form's cancel button, Alt+Down opens the menu only with an arrow part, OnKeyUp never
// fires, the programmatic click's 25 ms press runs on the test clock, every way of clicking selects a
// group button alike, a face left pressed by a press that ended elsewhere comes up, and a press released
// on the other part of a split button clicks only the part pressed.
#include "controls/standard/clmenus.h"
#include "controls/standard/clpopbtn_button.h"
#include "platform/gui/winmenu.h"
#include "platform/rtl/testclock.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace clpopbtn_input_test {

namespace {

class ClPopupButtonInputTest : public ControlTest::FormTest {
protected:
    ClPopupButtonInputTest() : FormTest(Types::Bounds(40, 200, 300, 200)) {}
    void SetUp() override {
        FormTest::SetUp();
        Button = Add<TClPopupButton>(10, 100, 75, 25);
        Button->SetCaption(u"Tools");
        Button->SetOnClick([this](TObject*) { ++Clicks; });
        Button->SetOnArrowClick([this](TObject*) { ++ArrowClicks; });
        Menu = new TClPopupMenu(Form);
        Clmenus::ClInitMenuItems(Menu, {Clmenus::ClNewItem(u"One", 0, false, true, nullptr, 0, u"One1"),
                                        Clmenus::ClNewItem(u"Two", 0, false, true, nullptr, 0, u"Two1")});
    }
    void TearDown() override {
        Winmenu::SetPopupShownHook(nullptr);
        GuiTest::QtMouseLeave(Top());
        Pump();
        FormTest::TearDown();
    }
    void Press(int X, int Y) {
        const TPoint p = At(Button, X, Y);
        GuiTest::QtMousePress(Top(), p.X, p.Y, GuiTest::LeftButton, 0, NextTime());
        Pump();
    }
    void Move(int X, int Y) {
        const TPoint p = At(Button, X, Y);
        GuiTest::QtMouseMove(Top(), p.X, p.Y, GuiTest::LeftButton);
        Pump();
    }
    void Release(int X, int Y) {
        const TPoint p = At(Button, X, Y);
        GuiTest::QtMouseRelease(Top(), p.X, p.Y, GuiTest::LeftButton, 0, NextTime());
        Pump();
    }
    // Counts the menus shown and closes each at once.
    int* CountMenus() {
        Winmenu::SetPopupShownHook([this](HWND Popup, HMENU) {
            ++Shown;
            Windows::GetWindowRect(Popup, MenuRect);
            Windows::EndMenu();
        });
        return &Shown;
    }
    // The face as the frame shows it: pressed in (shadow at the top left, highlight at the bottom right)
    // or raised (highlight at the top left).
    static bool DrawnDown(TClPopupButton* B) {
        const GuiTest::TPixels p = ControlTest::Client(B);
        return p.At(0, 0) == ControlTest::Rgb(clBtnShadow) &&
               p.At(p.Width - 1, p.Height - 1) == ControlTest::Rgb(clBtnHighlight);
    }
    static bool DrawnUp(TClPopupButton* B) {
        return ControlTest::Client(B).At(0, 0) == ControlTest::Rgb(clBtnHighlight);
    }
    TClPopupButton* Button = nullptr;
    TClPopupMenu* Menu = nullptr;
    int Clicks = 0;
    int ArrowClicks = 0;
    int Shown = 0;
    TRect MenuRect;
};

} // namespace

TEST_F(ClPopupButtonInputTest, AReleaseOutsideGivesNoClick) {
    Show();
    Press(20, 10);
    EXPECT_EQ(Button->GetCore().State().State, ebsDown);
    Move(20, 60);
    EXPECT_EQ(Button->GetCore().State().State, ebsUp);
    Release(20, 60);
    EXPECT_EQ(Clicks, 0);
    Press(20, 10);
    Release(20, 25); // the bottom edge counts as inside
    EXPECT_EQ(Clicks, 1);
    // A down group button pressed and released outside stays down in its exclusive look.
    Button->SetGroupIndex(1);
    Button->SetDown(true);
    Press(20, 10);
    Move(120, 10);
    Release(120, 10);
    EXPECT_EQ(Clicks, 1);
    EXPECT_TRUE(Button->GetDown());
    EXPECT_EQ(Button->GetCore().State().State, ebsExclusive);
}

TEST_F(ClPopupButtonInputTest, ThePressOnTheArrowRaisesOnArrowClickBeforeTheRelease) {
    Button->SetUseArrow(true);
    Show();
    // The press zone is the rightmost 15 pixels of a button that is not flat.
    Press(59, 10);
    EXPECT_EQ(ArrowClicks, 0) << "x 59 is the face";
    Release(59, 10);
    EXPECT_EQ(Clicks, 1);
    Press(60, 10);
    EXPECT_EQ(ArrowClicks, 1) << "without a menu too";
    EXPECT_EQ(Button->GetCore().State().State, ebsArrDown);
    Release(60, 10);
    EXPECT_EQ(Clicks, 1) << "the arrow part does not click the face";
    EXPECT_EQ(ArrowClicks, 1) << "the release does not click the arrow part again";
}

// A press and its release on different parts of a split button are one gesture: it clicks once, the part
// that was pressed, and the face shows that part pressed while the mouse moves inside.
TEST_F(ClPopupButtonInputTest, APressReleasedOnTheOtherPartClicksOnlyThePartPressed) {
    Button->SetUseArrow(true);
    Show();
    enum TKind { kPlain, kSwitch, kGroup };
    const struct {
        TKind Kind;
        int PressX, ReleaseX;
        TClButtonState Moved; // the look over the release point before the release
        int Clicks, ArrowClicks;
        bool Down;
    } cases[] = {
        {kPlain, 20, 70, ebsDown, 1, 0, false}, // face -> arrow: the face's click
        {kPlain, 70, 20, ebsUp, 0, 1, false},   // arrow -> face: the arrow's click at the press only
        {kSwitch, 20, 70, ebsDown, 1, 0, true}, // a switch pressed on its face flips, wherever inside
        {kSwitch, 70, 20, ebsUp, 0, 1, false},  // ... and not when its arrow part was pressed
        {kGroup, 20, 70, ebsDown, 1, 0, true},  // a group button likewise
        {kGroup, 70, 70, ebsArrDown, 0, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.Kind << " from " << c.PressX << " to " << c.ReleaseX);
        Button->SetIsSwitch(c.Kind == kSwitch);
        Button->SetGroupIndex(c.Kind == kGroup ? 1 : 0);
        Button->SetAllowAllUp(true);
        Button->SetDown(false);
        Clicks = ArrowClicks = 0;
        Press(c.PressX, 10);
        Move(c.ReleaseX, 10);
        EXPECT_EQ(Button->GetCore().State().State, c.Moved);
        Release(c.ReleaseX, 10);
        EXPECT_EQ(Clicks, c.Clicks);
        EXPECT_EQ(ArrowClicks, c.ArrowClicks);
        EXPECT_EQ(Button->GetDown(), c.Down);
    }
}

// The menu closed with the pointer on the arrow part: by Escape, or by a click on the arrow part, which
// opens nothing whether the menu's loop takes the press (as this window system does) or hands it on to
// the button after the loop (as others do: it arrives before the button's cancel message). The next
// press on the arrow part opens the menu again.
TEST_F(ClPopupButtonInputTest, AClickOnTheArrowThatClosesItsMenuDoesNotReopenIt) {
    Button->SetUseArrow(true);
    Button->SetPullDownMenu(Menu);
    Show();
    const TPoint arrow = At(Button, 70, 10);
    struct TWay {
        const char* Name;
        std::function<void()> Close;
    };
    const TWay ways[] = {
        {"Escape",
         [&] {
             GuiTest::QtKeyPress(Top(), GuiTest::QtKeys::Escape);
             GuiTest::QtKeyRelease(Top(), GuiTest::QtKeys::Escape);
         }},
        {"a click taken by the menu's loop",
         [&] {
             GuiTest::QtMousePress(Top(), arrow.X, arrow.Y, GuiTest::LeftButton, 0, NextTime());
             GuiTest::QtMouseRelease(Top(), arrow.X, arrow.Y, GuiTest::LeftButton, 0, NextTime());
         }},
        {"a click handed on to the button",
         [&] {
             Windows::EndMenu();
             Windows::PostMessage(Button->GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(70, 10));
             Windows::PostMessage(Button->GetHandle(), WM_LBUTTONUP, 0, MAKELPARAM(70, 10));
         }},
    };
    for (const TWay& way : ways) {
        SCOPED_TRACE(way.Name);
        ArrowClicks = 0;
        int shown = 0;
        Winmenu::SetPopupShownHook([&](HWND, HMENU) {
            if (++shown == 1)
                way.Close();
            else
                Windows::EndMenu();
        });
        Press(70, 10); // the menu opens on the press
        Release(70, 10);
        EXPECT_EQ(shown, 1) << "closing the menu opened nothing";
        const TClPushButtonState& s = Button->GetCore().State();
        EXPECT_FALSE(s.MenuOpen);
        EXPECT_FALSE(s.MenuClosedOnArrow);
        EXPECT_FALSE(s.Tracking);
        EXPECT_EQ(s.State, ebsUp);
        Press(72, 10);
        Release(72, 10);
        EXPECT_EQ(shown, 2) << "the next press opens it again";
        EXPECT_EQ(ArrowClicks, 2) << "the two presses that opened the menu";
    }
}

TEST_F(ClPopupButtonInputTest, TheMenuOpensBelowBesideOrJustAboveTheButton) {
    Button->SetPullDownMenu(Menu);
    int* shown = CountMenus();
    Show();
    const TPoint corner = Button->ClientToScreen(TPoint{0, 0});
    struct TCase {
        TPopupPlace Place;
        TPoint At;
    };
    const int items = Windows::GetSystemMetrics(SM_CYMENU) * 2;
    const TCase cases[] = {
        {ppDown, TPoint{corner.X - 1, corner.Y + 25}},
        {ppRight, TPoint{corner.X + 75, corner.Y - 1}},
        {ppTop, TPoint{corner.X - 1, corner.Y - items - Windows::GetSystemMetrics(SM_CXEDGE)}},
    };
    for (const TCase& c : cases) {
        Button->SetPopupPlace(c.Place);
        Button->Click();
        Pump();
        EXPECT_EQ((TPoint{MenuRect.Left, MenuRect.Top}), c.At) << int(c.Place);
    }
    EXPECT_EQ(*shown, 3);
    EXPECT_EQ(Clicks, 3);
    EXPECT_EQ(Menu->GetPopupComponent(), Button);
}

// The menu's messages reach the window that serves it: a library menu's go to the form (which draws its
// items), a framework menu's to the framework's pop-up list; either way the chosen item's OnClick runs.
TEST_F(ClPopupButtonInputTest, AnItemChosenFromThePullDownMenuRunsItsOnClick) {
    int chosen = 0;
    auto* libraryMenu = new TClPopupMenu(Form);
    Clmenus::ClInitMenuItems(libraryMenu,
                             {Clmenus::ClNewItem(
                                 u"Alpha", 0, false, true, [&](TObject*) { ++chosen; }, 0, u"Alpha1")});
    TPopupMenu* plainMenu =
        Menus::NewPopupMenu(Form, "Plain", paLeft, true,
                            {Menus::NewItem(
                                "Beta", 0, false, true, [&](TObject*) { chosen += 10; }, 0, "Beta1")});
    Winmenu::SetPopupShownHook([](HWND, HMENU M) {
        Winmenu::Highlight(M, 0);
        Winmenu::ChooseHighlighted();
    });
    Show();
    for (TPopupMenu* menu : {static_cast<TPopupMenu*>(libraryMenu), plainMenu}) {
        Button->SetPullDownMenu(menu);
        Press(20, 10);
        Release(20, 10);
    }
    EXPECT_EQ(chosen, 11);
    EXPECT_FALSE(Button->GetCore().State().MenuOpen);
    EXPECT_EQ(Button->GetCore().State().State, ebsUp);
}

// An HTML caption's link acts on the release and the button does not click; elsewhere the face clicks.
TEST_F(ClPopupButtonInputTest, ALinkOfAnHTMLCaptionActsInsteadOfTheClick) {
    WideString followed;
    Button->SetIsHTML(true);
    Button->SetCaption(u"<a href=\"gale\">Warnings</a>");
    Button->SetOnLinkClick([&](TObject*, const TClFString& HRef) { followed = HRef; });
    Show();
    const TRect caption = Button->CaptionRect();
    ASSERT_GT(caption.Width(), 0);
    const TPoint middle{(caption.Left + caption.Right) / 2, (caption.Top + caption.Bottom) / 2};
    Press(middle.X, middle.Y);
    Release(middle.X, middle.Y);
    EXPECT_EQ(followed, u"gale");
    EXPECT_EQ(Clicks, 0);
    Press(3, 3);
    Release(3, 3);
    EXPECT_EQ(Clicks, 1);
}

TEST_F(ClPopupButtonInputTest, TheFormsModalResultIsSetBeforeOnClick) {
    Button->SetModalResult(mrOk);
    TModalResult seen = -1;
    Button->SetOnClick([&](TObject*) { seen = Form->GetModalResult(); });
    Show();
    Press(20, 10);
    Release(20, 10);
    EXPECT_EQ(seen, mrOk);
    Form->SetModalResult(mrNone);
}

TEST_F(ClPopupButtonInputTest, EnterClicksAFocusedButtonAndEscapeGoesToTheForm) {
    auto* cancel = Add<TClPopupButton>(100, 10, 75, 25);
    cancel->SetCancel(true);
    int cancels = 0;
    cancel->SetOnClick([&](TObject*) { ++cancels; });
    Show();
    Button->SetFocus();
    Pump();
    EXPECT_EQ(Button->Perform(WM_GETDLGCODE, 0, 0), DLGC_WANTALLKEYS | DLGC_BUTTON);
    Key(GuiTest::QtKeys::Return);
    EXPECT_EQ(Clicks, 1);
    Key(GuiTest::QtKeys::Escape);
    EXPECT_EQ(Clicks, 1);
    EXPECT_EQ(cancels, 1);
    Key(GuiTest::QtKeys::Space, u" ");
    EXPECT_EQ(Clicks, 2);
}

TEST_F(ClPopupButtonInputTest, AltDownOpensTheMenuOnlyWithAnArrowPart) {
    Button->SetPullDownMenu(Menu);
    int* shown = CountMenus();
    Show();
    Button->SetFocus();
    Pump();
    Key(GuiTest::QtKeys::Down, u"", GuiTest::AltModifier);
    EXPECT_EQ(*shown, 0);
    Button->SetUseArrow(true);
    Key(GuiTest::QtKeys::Down, u"", GuiTest::AltModifier);
    EXPECT_EQ(*shown, 1);
    EXPECT_EQ(ArrowClicks, 1);
}

TEST_F(ClPopupButtonInputTest, OnKeyUpNeverFires) {
    int downs = 0, ups = 0;
    Button->SetOnKeyDown([&](TObject*, uint16_t&, TShiftState) { ++downs; });
    Button->SetOnKeyUp([&](TObject*, uint16_t&, TShiftState) { ++ups; });
    Show();
    Button->SetFocus();
    Pump();
    Key(GuiTest::QtKeys::A, u"a");
    EXPECT_EQ(downs, 1) << "a key the button does not handle";
    Key(GuiTest::QtKeys::Space, u" ");
    EXPECT_EQ(downs, 1) << "Space is the button's";
    EXPECT_EQ(ups, 0);
    EXPECT_EQ(Clicks, 1);
}

// A group button clicked by the mouse, by Space or Enter, or by ButtonClick: each way selects it alike -
// an up button goes down, a down one stays down (or goes up with AllowAllUp) - it is drawn as Down says,
// and OnClick runs once.
TEST_F(ClPopupButtonInputTest, EveryWayOfClickingSelectsAGroupButtonAlike) {
    auto* other = Add<TClPopupButton>(100, 100, 75, 25);
    other->SetGroupIndex(1);
    Show();
    struct TWay {
        const char* Name;
        std::function<void()> Click;
    };
    const TWay ways[] = {
        {"mouse", [this] { FormTest::Click(Button, 20, 10); }},
        {"Space", [this] { Key(GuiTest::QtKeys::Space, u" "); }},
        {"Enter", [this] { Key(GuiTest::QtKeys::Return); }},
        {"ButtonClick",
         [this] {
             Testclock::SetActive(true);
             Button->ButtonClick();
             Testclock::SetActive(false);
             Pump();
         }},
    };
    struct TCase {
        const char* Name;
        bool DownBefore, AllowAllUp, DownAfter;
    };
    const TCase cases[] = {
        {"an up group button", false, false, true},
        {"a down group button", true, false, true},
        {"a down group button with AllowAllUp", true, true, false},
    };
    for (const TWay& way : ways)
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(way.Name) + ", " + c.Name);
            // The other button of the group takes Down, so that this one starts up.
            other->SetDown(true);
            Button->SetGroupIndex(1);
            Button->SetAllowAllUp(c.AllowAllUp);
            if (c.DownBefore) Button->SetDown(true);
            Button->SetFocus();
            Pump();
            ASSERT_EQ(Button->GetDown(), c.DownBefore);
            Clicks = 0;
            way.Click();
            EXPECT_EQ(Clicks, 1);
            EXPECT_EQ(Button->GetDown(), c.DownAfter);
            EXPECT_EQ(Button->GetCore().State().State, c.DownAfter ? ebsExclusive : ebsUp);
            EXPECT_TRUE(c.DownAfter ? DrawnDown(Button) : DrawnUp(Button));
            Button->SetGroupIndex(0);
        }
}

// A face a press holds down comes up without a click when the press ends elsewhere: Space held while the
// focus moves to another button (whose key-up then clicks nothing either), or the mouse let go outside
// the button with no move between; a switch or group button keeps its Down.
TEST_F(ClPopupButtonInputTest, AFaceLeftPressedComesUpWithoutAClick) {
    auto* other = Add<TClPopupButton>(100, 100, 75, 25);
    int otherClicks = 0;
    other->SetOnClick([&](TObject*) { ++otherClicks; });
    Show();
    struct TKind {
        const char* Name;
        int32_t Group;
        bool Switch;
    };
    const TKind kinds[] = {{"plain button", 0, false}, {"switch", 0, true}, {"group button", 1, false}};
    for (const TKind& k : kinds) {
        SCOPED_TRACE(k.Name);
        Button->SetGroupIndex(k.Group);
        Button->SetIsSwitch(k.Switch);
        Button->SetFocus();
        Pump();
        GuiTest::QtKeyPress(Top(), GuiTest::QtKeys::Space, 0, u" ");
        Pump();
        EXPECT_TRUE(DrawnDown(Button)) << "Space holds the face down";
        other->SetFocus();
        Pump();
        GuiTest::QtKeyRelease(Top(), GuiTest::QtKeys::Space);
        Pump();
        EXPECT_EQ(Button->GetCore().State().State, ebsUp) << "the focus left during Space";
        EXPECT_TRUE(DrawnUp(Button));
        EXPECT_EQ(otherClicks, 0) << "the key-up of a press made elsewhere";
        Press(20, 10);
        EXPECT_TRUE(DrawnDown(Button)) << "the mouse holds the face down";
        Release(20, 60);
        EXPECT_EQ(Button->GetCore().State().State, ebsUp) << "released outside with no move";
        EXPECT_TRUE(DrawnUp(Button));
        EXPECT_FALSE(Button->GetDown());
        EXPECT_EQ(Clicks, 0);
    }
}

// ButtonClick shows the face pressed for 25 ms on the tick counter, then clicks; a group button goes
// down.
TEST_F(ClPopupButtonInputTest, TheProgrammaticClickPressesFor25Milliseconds) {
    Show();
    Testclock::SetActive(true);
    const uint64_t start = Testclock::Ticks();
    Button->ButtonClick();
    EXPECT_GE(Testclock::Ticks() - start, 25u);
    EXPECT_EQ(Clicks, 1);
    EXPECT_EQ(Button->GetCore().State().State, ebsUp);
    Button->SetGroupIndex(2);
    Button->ButtonClick();
    EXPECT_TRUE(Button->GetDown());
    EXPECT_EQ(Clicks, 2);
    Testclock::SetActive(false);
}

} // namespace clpopbtn_input_test
