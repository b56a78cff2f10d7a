// Actions on the library's menu items and buttons: each linked property set on the action and shown by
// the item or button (captions and hints widened from the action's text), changed on the client and
// then no longer linked; the action run by a menu command, a button click and a shortcut key through the
// window system; an action freed; and a form with actions, a menu and buttons written and read back.
#include "controls/standard/clmenus.h"
#include "controls/standard/clpopbtn_button.h"
#include "controls/standard/clpopbtn_graphic.h"
#include "platform/gui/actnlist.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/typinfo.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace clactions_test {

namespace {

// Links an action to a menu item, a popup button and a graphic button and checks what passes
// between them. The kinds let a test loop over the three client classes, NewClient builds the one
// asked for, and OnClient calls a generic function with it under its real class. Props() supplies,
// per property, the functions that set it on the action, read it on the client and change it
// there. The two stream tests work without the fixture: they write a form, destroy it and read it
// into a new one.
enum TKind : uint8_t { kMenuItem, kPopupButton, kGraphicButton };
// Indexed by TKind, so the names must stay in the order of the enumerators.
const char* const KindNames[] = {"TClMenuItem", "TClPopupButton", "TClGraphicButton"};

// Calls F with the client as its own class.
template <typename F> auto OnClient(TComponent* C, F Fn) {
    // Fn is compiled for all three classes, so whatever it calls must exist in each of them and
    // the return types must agree. A component of any other class ends in the last line, where Fn
    // receives a null pointer.
    if (auto* m = dynamic_cast<TClMenuItem*>(C)) return Fn(m);
    if (auto* p = dynamic_cast<TCustomClPopupButton*>(C)) return Fn(p);
    return Fn(dynamic_cast<TCustomClGraphicButton*>(C));
}

// A menu item is handled first because it is no control; anything else must be a TControl for the
// unchecked cast to hold.
TActionLink* LinkOf(TComponent* C) {
    if (auto* m = dynamic_cast<TClMenuItem*>(C)) return m->GetActionLink();
    return dynamic_cast<TActionLink*>(static_cast<TControl*>(C)->GetActionLink());
}

// Captions are compared as UTF-8 bytes, so an umlaut set on the action as one byte is expected
// here as two.
std::string Text(const WideString& S) {
    return Codepages::WideToAnsi(S, Codepages::CP_UTF8);
}

// Adds to the form fixture a factory for the three clients and the log that the action handlers
// write to.
class ClActions : public ControlTest::FormTest {
protected:
    void TearDown() override {
        // The mouse leaves the clicked buttons' place, where the next test's controls would find it.
        if (Form->GetVisible()) GuiTest::QtMouseMove(Top(), 295, 195);
        // The base class comes last because the lines above still use the form and its window.
        FormTest::TearDown();
    }
    // The form owns the client, so a test may leave it to the form or delete it earlier itself.
    // The buttons cover the rows 10 to 34 and 40 to 64 and do not overlap, so both can be clicked
    // in one test.
    TComponent* NewClient(TKind Kind) {
        switch (Kind) {
        case kMenuItem:
            return new TClMenuItem(Form);
        case kPopupButton: {
            auto* b = Add<TClPopupButton>(10, 10, 90, 25);
            b->SetIsSwitch(true); // so that Down stays as the action's Checked sets it
            return b;
        }
        case kGraphicButton: {
            auto* b = Add<TClGraphicButton>(10, 40, 90, 25);
            b->SetIsSwitch(true);
            return b;
        }
        }
        return nullptr;
    }
    std::vector<std::string> Log;
};

// One linked property: two values set on the action and what the client then shows, a change made on
// the client and what it shows after it.
struct TProp {
    const char* Name;
    // A member of the base link class, so one table serves the link classes of all three clients.
    bool (TActionLink::*IsLinked)();
    std::function<void(TAction*, int)> Set; // value 1 or 2
    std::function<std::string(TComponent*)> Shown;
    // The two values must differ, or the second Set would not show that the client followed the
    // action.
    std::string Shows1, Shows2;
    // Has to leave a value other than Shows2, the last one taken from the action; otherwise client
    // and action would still agree and the link would not be broken. For Checked, value 2 shows
    // "0" and the change sets true.
    std::function<void(TComponent*)> Change;
    std::string OwnShown; // empty for a flag, whose own value is one of the action's
};

const std::vector<TProp>& Props() {
    // Built on the first call and shared afterwards; the functions keep no state, so the tests can
    // use the table in any order.
    static const std::vector<TProp> props = {
        {"Caption", &TActionLink::IsCaptionLinked,
         [](TAction* A, int V) {
             // The literal is split because a hex escape takes in all the hex digits that follow,
             // and the two letters f would become part of it.
             A->SetCaption(V == 1 ? "\xD6"
                                    "ffnen"
                                  : "&Zweite");
         },
         [](TComponent* C) { return OnClient(C, [](auto* X) { return Text(X->GetCaption()); }); },
         "\xC3\x96"
         "ffnen",
         "&Zweite", [](TComponent* C) { OnClient(C, [](auto* X) { X->SetCaption(WideString(u"Eigen")); }); },
         "Eigen"},
        {"Hint", &TActionLink::IsHintLinked,
         [](TAction* A, int V) { A->SetHint(V == 1 ? "Tipp \xE4" : "Zwei|lang"); },
         [](TComponent* C) { return OnClient(C, [](auto* X) { return Text(X->GetHint()); }); },
         "Tipp \xC3\xA4", "Zwei|lang",
         [](TComponent* C) { OnClient(C, [](auto* X) { X->SetHint(WideString(u"Eigen")); }); }, "Eigen"},
        {"Checked", &TActionLink::IsCheckedLinked, [](TAction* A, int V) { A->SetChecked(V == 1); },
         [](TComponent* C) { return OnClient(C, [](auto* X) { return std::to_string(X->GetChecked()); }); },
         "1", "0", [](TComponent* C) { OnClient(C, [](auto* X) { X->SetChecked(true); }); }, ""},
        {"Enabled", &TActionLink::IsEnabledLinked, [](TAction* A, int V) { A->SetEnabled(V == 2); },
         [](TComponent* C) { return OnClient(C, [](auto* X) { return std::to_string(X->GetEnabled()); }); },
         "0", "1", [](TComponent* C) { OnClient(C, [](auto* X) { X->SetEnabled(false); }); }, ""},
        {"Visible", &TActionLink::IsVisibleLinked, [](TAction* A, int V) { A->SetVisible(V == 2); },
         [](TComponent* C) { return OnClient(C, [](auto* X) { return std::to_string(X->GetVisible()); }); },
         "0", "1", [](TComponent* C) { OnClient(C, [](auto* X) { X->SetVisible(false); }); }, ""},
        {"ImageIndex", &TActionLink::IsImageIndexLinked,
         [](TAction* A, int V) { A->SetImageIndex(V == 1 ? 3 : 5); },
         [](TComponent* C) {
             return OnClient(C, [](auto* X) { return std::to_string(X->GetImageIndex()); });
         },
         "3", "5", [](TComponent* C) { OnClient(C, [](auto* X) { X->SetImageIndex(9); }); }, "9"},
        {"HelpContext", &TActionLink::IsHelpContextLinked,
         [](TAction* A, int V) { A->SetHelpContext(V * 100); },
         [](TComponent* C) {
             return OnClient(C, [](auto* X) { return std::to_string(X->GetHelpContext()); });
         },
         "100", "200", [](TComponent* C) { OnClient(C, [](auto* X) { X->SetHelpContext(7); }); }, "7"},
        {"ShortCut", &TActionLink::IsShortCutLinked,
         [](TAction* A, int V) {
             // Value 1 is Ctrl+O and value 2 is F5. The functions of this row cast straight to
             // TClMenuItem, so the row must be skipped for the buttons.
             A->SetShortCut(V == 1 ? Menus::ShortCut('O', {ssCtrl}) : TShortCut(VK_F5));
         },
         [](TComponent* C) { return std::to_string(static_cast<TClMenuItem*>(C)->GetShortCut()); },
         std::to_string(Menus::ShortCut('O', {ssCtrl})), std::to_string(VK_F5),
         [](TComponent* C) { static_cast<TClMenuItem*>(C)->SetShortCut(VK_F6); }, std::to_string(VK_F6)},
    };
    return props;
}

TEST_F(ClActions, EachLinkedPropertyIsShownUntilTheClientChangesIt) {
    for (TKind kind : {kMenuItem, kPopupButton, kGraphicButton}) {
        for (const TProp& p : Props()) {
            const std::string name = p.Name;
            // The buttons have no shortcut of their own; the graphic button's link leaves the help
            // context alone.
            if (kind != kMenuItem && name == "ShortCut") continue;
            SCOPED_TRACE(std::string(KindNames[kind]) + " " + name);
            // A new action and client for every property keep a link broken by one row from
            // affecting the next.
            auto* action = new TAction(Form);
            TComponent* client = NewClient(kind);
            OnClient(client, [&](auto* X) { X->SetAction(action); });
            TActionLink* link = LinkOf(client);
            ASSERT_NE(link, nullptr);
            // Read after linking, so it already contains whatever the link passed on at once, and
            // a later difference can only come from Set.
            const std::string before = p.Shown(client);
            p.Set(action, 1);
            if (kind == kGraphicButton && name == "HelpContext") {
                EXPECT_EQ(p.Shown(client), before) << "not linked";
            } else {
                EXPECT_EQ(p.Shown(client), p.Shows1);
                EXPECT_TRUE((link->*p.IsLinked)());
                p.Set(action, 2);
                EXPECT_EQ(p.Shown(client), p.Shows2);
                p.Change(client);
                // A button's image index and an item's help context follow the action whatever the
                // client shows.
                const bool alwaysLinked = (kind != kMenuItem && name == "ImageIndex") ||
                                          (kind == kMenuItem && name == "HelpContext");
                EXPECT_EQ((link->*p.IsLinked)(), alwaysLinked) << "changed on the client";
                // Setting the action once more shows whether the client still listens. An item's
                // caption stays "Eigen", while a button's image index goes back to "3". A flag is
                // left out: after the client's own change, value 1 could show the same as the
                // client's own value, as it does for Checked.
                if (!p.OwnShown.empty()) {
                    p.Set(action, 1);
                    EXPECT_EQ(p.Shown(client), alwaysLinked ? p.Shows1 : p.OwnShown);
                }
            }
            // The client goes first here, while its action still exists; the opposite order has a
            // test of its own below.
            delete client;
            delete action;
        }
    }
}

// While its action is being read, a button takes from it only what it has no value of its own for: a
// checked action's state where it is unchecked, the enabled state where it is enabled, and the hint and
// caption where they are empty (a form stores what differs from the action, and that stays).
TEST_F(ClActions, ADefaultCheckGivesWayToWhatTheButtonHolds) {
    for (TKind kind : {kPopupButton, kGraphicButton}) {
        for (bool own : {false, true}) {
            SCOPED_TRACE(std::string(KindNames[kind]) + (own ? " with its own values" : " with defaults"));
            auto* action = new TAction(Form);
            // The action differs from a new button in each value checked below, so a value that
            // was not passed on is noticed.
            action->SetChecked(true);
            action->SetCaption("Act");
            action->SetHint("Tip");
            action->SetEnabled(false);
            action->SetHelpContext(5);
            TComponent* client = NewClient(kind);
            OnClient(client, [&](auto* X) {
                // The button's own values are set before the link is made, as the test is about
                // what SetAction finds in place.
                X->SetChecked(own);
                if (own) {
                    X->SetCaption(WideString(u"Own"));
                    X->SetHint(WideString(u"Mine"));
                }
                // Only the linking happens between the two calls, so SetAction sees the action as
                // one that is still being read.
                action->BeginLoading();
                X->SetAction(action);
                action->EndLoading();
                // True in both rounds for different reasons: the button's own state in one, the
                // state taken from the action in the other.
                EXPECT_TRUE(X->GetChecked());
                EXPECT_EQ(Text(X->GetCaption()), own ? "Own" : "Act");
                EXPECT_EQ(Text(X->GetHint()), own ? "Mine" : "Tip");
                // The button is enabled in both rounds, which counts as having no value of its
                // own, so the action's disabled state is taken over.
                EXPECT_FALSE(X->GetEnabled());
                EXPECT_EQ(X->GetHelpContext(), kind == kPopupButton ? 5 : 0);
                // A caption taken from the action follows it; the button's own stays.
                action->SetCaption("Later");
                EXPECT_EQ(Text(X->GetCaption()), own ? "Own" : "Later");
            });
            delete client;
            delete action;
        }
    }
}

TEST_F(ClActions, TheActionRunsOnAClickAndOnTheShortCutKey) {
    auto* list = new TActionList(Form);
    auto* open = new TAction(Form);
    auto* save = new TAction(Form);
    for (TAction* a : {open, save}) {
        a->SetActionList(list);
        // The log names the component that ran the action, or "key" when there is none, so the
        // order and the route of each run can be compared in one list.
        a->SetOnExecute([this](TObject* Sender) {
            TComponent* by = static_cast<TAction*>(Sender)->GetActionComponent();
            Log.push_back(static_cast<TAction*>(Sender)->GetCaption() + " " + (by ? by->ClassName() : "key"));
        });
    }
    open->SetCaption("Open");
    open->SetShortCut(VK_F5);
    save->SetCaption("Save");
    save->SetShortCut(Menus::ShortCut('S', {ssCtrl}));
    auto* menu = new TClMainMenu(Form);
    auto* file = Clmenus::ClNewItem(u"&File", 0, false, true, nullptr, 0, u"");
    auto* item = new TClMenuItem(Form);
    item->SetAction(open);
    file->Add(item);
    Clmenus::ClInitMenuItems(menu, {file});
    Form->SetMenu(menu);
    auto* popup = Add<TClPopupButton>(10, 10, 90, 25);
    auto* graphic = Add<TClGraphicButton>(10, 40, 90, 25);
    popup->SetAction(save);
    graphic->SetAction(save);
    Show();
    // Windows reports a menu choice as WM_COMMAND with the item's command number. SendMessage
    // returns after the handler has run, so the log entry precedes those of the clicks.
    Windows::SendMessage(Top(), WM_COMMAND, item->GetCommand(), 0);
    Click(popup, 20, 10);
    Click(graphic, 20, 10);
    // The item's shortcut, taken from its action, reaches the menu; the button's action's through the
    // form's action list.
    Key(GuiTest::QtKeys::F1 + 4);
    Key('S', u"", GuiTest::ControlModifier);
    // The last two entries tell the two key routes apart: F5 goes through the menu and names the
    // item, while Ctrl+S finds the action without a component and logs "key".
    EXPECT_EQ(Log, (std::vector<std::string>{"Open TClMenuItem", "Save TClPopupButton",
                                             "Save TClGraphicButton", "Open TClMenuItem", "Save key"}));
    // A disabled action runs from nowhere.
    Log.clear();
    save->SetEnabled(false);
    EXPECT_FALSE(popup->GetEnabled());
    Key('S', u"", GuiTest::ControlModifier);
    Click(graphic, 20, 10);
    // Neither the shortcut nor the click on the graphic button may add an entry, although both are
    // still linked to the action.
    EXPECT_TRUE(Log.empty());
}

TEST_F(ClActions, AFreedActionLeavesItsClientsWithoutALink) {
    auto* action = new TAction(Form);
    action->SetCaption("Go");
    std::vector<TComponent*> clients;
    for (TKind kind : {kMenuItem, kPopupButton, kGraphicButton}) {
        clients.push_back(NewClient(kind));
        OnClient(clients.back(), [&](auto* X) { X->SetAction(action); });
    }
    // Three links are registered, one per client, so freeing the action has three clients to
    // release.
    EXPECT_EQ(action->GetClientCount(), 3);
    // The clients outlive the action from here on, so a pointer left in one of them would show in
    // the checks or in the clicks below.
    delete action;
    for (TComponent* c : clients) {
        SCOPED_TRACE(c->ClassName());
        OnClient(c, [](auto* X) {
            EXPECT_EQ(X->GetAction(), nullptr);
            EXPECT_EQ(X->GetActionLink(), nullptr);
            EXPECT_EQ(Text(X->GetCaption()), "Go") << "what it showed stays";
        });
    }
    // The window is shown only after the action is gone, so the click on the popup button goes
    // through the whole input path without it.
    Show();
    // Clicks without an action run the client's own handler, or nothing.
    static_cast<TClMenuItem*>(clients[0])->Click();
    Click(static_cast<TControl*>(clients[1]), 20, 10);
}

TEST_F(ClActions, LinksRefuseClientsOfAnotherClass) {
    auto* item = new TClMenuItem(Form);
    auto* label = new TClGraphicButton(Form);
    // The constructor itself throws, so no link object comes into being and the wrong client is
    // left without one.
    EXPECT_THROW(TMenuActionLink l(label), EInvalidCast);
    EXPECT_THROW(TClButtonActionLink l(item), EInvalidCast);
    // Being a button is not enough: the link for popup buttons refuses a graphic button too, so
    // the two button link classes cannot stand in for each other.
    EXPECT_THROW(TClButtonActionLink l(label), EInvalidCast);
    EXPECT_THROW(TClGraphicButtonActionLink l(item), EInvalidCast);
}

TEST_F(ClActions, AMenuItemGivesItsStateToAnAction) {
    auto* item = new TClMenuItem(Form);
    item->SetCaption(WideString(u"\u00C4ndern"));
    item->SetHint(WideString(u"Tipp"));
    item->SetEnabled(false);
    item->SetImageIndex(4);
    item->SetHelpContext(9);
    int clicks = 0;
    item->SetOnClick([&](TObject*) { ++clicks; });
    // Without an owner the action lives on the stack and goes before the item and the counter that
    // its copied handler refers to.
    TAction action(nullptr);
    action.Assign(item);
    // The wide caption is narrowed on the way: U+00C4 becomes the single byte C4. The literal
    // needs no split here because n is no hex digit.
    EXPECT_EQ(action.GetCaption(), "\xC4ndern");
    EXPECT_EQ(action.GetHint(), "Tipp");
    EXPECT_FALSE(action.GetEnabled());
    EXPECT_EQ(action.GetImageIndex(), 4);
    EXPECT_EQ(action.GetHelpContext(), 9);
    // Calling the action's handler directly shows that Assign copied the item's click handler and
    // not only its plain values.
    action.GetOnExecute()(&action);
    EXPECT_EQ(clicks, 1);
}

TEST(ClActionStreams, AFormWithActionsMenusAndButtonsLoadsWithItsLinksRestored) {
    TMemoryStream stream;
    {
        // The inner scope destroys this form before the reading starts, so the second form can
        // take its components from the stream only.
        TForm form(nullptr);
        form.SetName("ActionForm");
        auto* popup = new TClPopupButton(&form);
        popup->SetName("Popup1");
        popup->SetParent(&form);
        auto* graphic = new TClGraphicButton(&form);
        graphic->SetName("Graphic1");
        graphic->SetParent(&form);
        auto* menu = new TClMainMenu(&form);
        menu->SetName("MainMenu1");
        auto* linked = new TClMenuItem(&form);
        linked->SetName("Linked1");
        auto* own = new TClMenuItem(&form);
        own->SetName("Own1");
        Clmenus::ClInitMenuItems(menu, {linked, own});
        auto* list = new TActionList(&form);
        list->SetName("ActionList1");
        auto* a = new TAction(&form);
        a->SetName("FileOpen");
        a->SetActionList(list);
        a->SetCaption("\xD6"
                      "ffnen");
        a->SetHint("Tipp");
        a->SetShortCut(VK_F5);
        a->SetImageIndex(2);
        // All four are linked before one caption is changed, so "Own1" differs from the others in
        // its caption alone and keeps the rest of its link.
        for (TComponent* c : std::vector<TComponent*>{popup, graphic, linked, own})
            OnClient(c, [&](auto* X) { X->SetAction(a); });
        own->SetCaption(WideString(u"Eigen"));
        // A caption that still follows the action is not written. It must therefore come from the
        // action when the form is read, which the checks after loading rely on.
        for (TComponent* c : std::vector<TComponent*>{popup, graphic, linked})
            EXPECT_FALSE(TypInfo::IsStoredProp(c, TypInfo::GetPropInfo(c, "Caption"))) << c->Name();
        EXPECT_TRUE(TypInfo::IsStoredProp(own, TypInfo::GetPropInfo(own, "Caption")));
        stream.WriteComponent(&form);
    }
    // Writing leaves the position at the end of the stream, so it has to go back to the start
    // before reading.
    stream.SetPosition(0);
    TForm form(nullptr);
    stream.ReadComponent(&form);
    auto* a = dynamic_cast<TAction*>(form.FindComponent("FileOpen"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetActionList(), form.FindComponent("ActionList1"));
    for (const char* name : {"Popup1", "Graphic1", "Linked1", "Own1"}) {
        SCOPED_TRACE(name);
        TComponent* c = form.FindComponent(name);
        ASSERT_NE(c, nullptr);
        OnClient(c, [&](auto* X) {
            EXPECT_EQ(X->GetAction(), a);
            // This holds for "Own1" as well: only its caption is its own, and the hint and image
            // index still come from the action.
            EXPECT_EQ(Text(X->GetHint()), "Tipp");
            EXPECT_EQ(X->GetImageIndex(), 2);
        });
    }
    // The loop above has already asserted that these names are found, so the unchecked casts have
    // an object to work on.
    auto* linked = static_cast<TClMenuItem*>(form.FindComponent("Linked1"));
    auto* own = static_cast<TClMenuItem*>(form.FindComponent("Own1"));
    EXPECT_EQ(Text(linked->GetCaption()), "\xC3\x96"
                                          "ffnen");
    EXPECT_EQ(linked->GetShortCut(), VK_F5);
    EXPECT_EQ(Text(own->GetCaption()), "Eigen") << "an item's own caption is kept";
    EXPECT_EQ(Text(static_cast<TClPopupButton*>(form.FindComponent("Popup1"))->GetCaption()), "\xC3\x96"
                                                                                              "ffnen");
    // A caption merely copied during loading would stay as it was, so a new one set on the action
    // tells a live link from a copy.
    a->SetCaption("Neu");
    EXPECT_EQ(Text(linked->GetCaption()), "Neu") << "linked again after loading";
    EXPECT_EQ(Text(static_cast<TClGraphicButton*>(form.FindComponent("Graphic1"))->GetCaption()), "Neu");
    EXPECT_EQ(Text(own->GetCaption()), "Eigen");
    // Handles the messages still waiting while the form exists, as it is destroyed at the end of
    // the test.
    GuiTest::PumpUntilIdle();
}

// A linked button whose own caption, hint or enabled state differs from its action's stores it, and what
// is stored is what is read back; what it did not store (a caption equal to the action's) the link fills.
TEST(ClActionStreams, AButtonsOwnValuesAreReadBackOverItsAction) {
    TMemoryStream stream;
    {
        TForm form(nullptr);
        form.SetName("OwnForm");
        auto* list = new TActionList(&form);
        list->SetName("ActionList1");
        auto* act = new TAction(&form);
        act->SetName("Act1");
        act->SetActionList(list);
        act->SetCaption("Act");
        act->SetHint("Tip");
        auto* second = new TAction(&form);
        second->SetName("Second1");
        second->SetActionList(list);
        second->SetCaption("Second");
        auto* own = new TClPopupButton(&form);
        own->SetName("OwnButton1");
        auto* graphic = new TClGraphicButton(&form);
        graphic->SetName("OwnGraphic1");
        auto* plain = new TClPopupButton(&form);
        plain->SetName("Plain1");
        for (TControl* c : std::vector<TControl*>{own, graphic, plain})
            c->SetParent(&form);
        // The links are made first and the own values set afterwards, so each of these values
        // breaks the link for its own property only.
        own->SetAction(act);
        graphic->SetAction(second);
        plain->SetAction(act);
        own->SetCaption(WideString(u"OwnButton"));
        own->SetHint(WideString(u"OwnTip"));
        graphic->SetCaption(WideString(u"OwnGraphic"));
        graphic->SetEnabled(false);
        stream.WriteComponent(&form);
    }
    stream.SetPosition(0);
    TForm form(nullptr);
    stream.ReadComponent(&form);
    auto* own = dynamic_cast<TClPopupButton*>(form.FindComponent("OwnButton1"));
    auto* graphic = dynamic_cast<TClGraphicButton*>(form.FindComponent("OwnGraphic1"));
    auto* plain = dynamic_cast<TClPopupButton*>(form.FindComponent("Plain1"));
    // One assertion covers all three, since the checks below dereference them without asking
    // again.
    ASSERT_TRUE(own != nullptr && graphic != nullptr && plain != nullptr);
    EXPECT_EQ(own->GetAction(), form.FindComponent("Act1"));
    EXPECT_EQ(graphic->GetAction(), form.FindComponent("Second1"));
    EXPECT_EQ(Text(own->GetCaption()), "OwnButton");
    EXPECT_EQ(Text(own->GetHint()), "OwnTip");
    EXPECT_EQ(Text(graphic->GetCaption()), "OwnGraphic");
    EXPECT_FALSE(graphic->GetEnabled());
    // The second action has no hint and the button set none, so nothing may appear here, in
    // particular not the other action's "Tip".
    EXPECT_EQ(Text(graphic->GetHint()), "");
    EXPECT_EQ(Text(plain->GetCaption()), "Act");
    EXPECT_EQ(Text(plain->GetHint()), "Tip");
    // Written again, the form stores the same.
    TMemoryStream again;
    again.WriteComponent(&form);
    // Equal bytes show that loading neither lost an own value nor turned a linked one into an own
    // one. If the caption "Act" had become the plain button's own, for example, it would now be
    // written too and the sizes would differ.
    EXPECT_EQ(again.GetSize(), stream.GetSize());
    EXPECT_EQ(0, std::memcmp(again.GetMemory(), stream.GetMemory(), static_cast<size_t>(stream.GetSize())));
    GuiTest::PumpUntilIdle();
}

} // namespace

} // namespace clactions_test
