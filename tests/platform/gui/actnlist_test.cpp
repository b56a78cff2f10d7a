// Actions and action lists with the framework's controls: how an action runs and updates, the links of a
// windowed and a graphic control, clicks and shortcut keys through the window system, the idle step,
// freeing, and a form with actions written and read back.
#include "platform/gui/actnlist.h"
#include "platform/gui/stdctrls.h"
#include "platform/rtl/typinfo.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace actnlist_test {

namespace {

// Gives each test a form with an action list and one action, Open, that has no handlers yet. The
// list and the actions are created with the form as their owner, so the fixture does not delete
// them itself. Handlers write to Log, and the tests compare its content to prove which handlers
// ran and in what order.
class Actions : public ControlTest::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        List = new TActionList(Form);
        Open = NewAction("&Open");
    }
    void TearDown() override {
        // The mouse leaves the clicked buttons' place, where the next test's controls would find it.
        if (Form->GetVisible()) GuiTest::QtMouseMove(Top(), 295, 195);
        // Comes last because the mouse move above still needs the form and its window.
        FormTest::TearDown();
    }
    // Makes a further action in the same list, without any handler, so that each test decides what
    // can answer for it.
    TAction* NewAction(const AnsiString& Caption) {
        auto* a = new TAction(Form);
        a->SetActionList(List);
        a->SetCaption(Caption);
        return a;
    }
    TActionList* List = nullptr;
    TAction* Open = nullptr;
    std::vector<std::string> Log;
};

// Execute offers the action to the list's handler first and goes on to the action's own handler
// only if Handled is left false. The log shows both the order and what was skipped.
TEST_F(Actions, TheListTakesAnActionFirstAndADisabledActionDoesNotRun) {
    Open->SetOnExecute(
        [&](TObject* Sender) { Log.push_back("own " + static_cast<TAction*>(Sender)->GetCaption()); });
    EXPECT_TRUE(Open->Execute());
    List->SetOnExecute([&](TBasicAction* A, bool& Handled) {
        Log.push_back("list " + static_cast<TAction*>(A)->GetCaption());
        // True for Open only. Its own handler is then passed over, which is why "own &Open" stands
        // in the log once although Open runs twice.
        Handled = A == Open;
    });
    EXPECT_TRUE(Open->Execute());
    TAction* other = NewAction("Other");
    other->SetOnExecute([&](TObject*) { Log.push_back("own Other"); });
    EXPECT_TRUE(other->Execute()) << "the list leaves it to the action's own handler";
    Open->SetEnabled(false);
    // Takes the rule about missing handlers out of play, so the refusal below can only come from
    // the disabled state set above.
    Open->SetDisableIfNoHandler(false);
    EXPECT_FALSE(Open->Execute());
    // Three successful runs leave four entries, since "Other" passes through the list and then its
    // own handler. The refused run adds nothing: not even the list is asked.
    EXPECT_EQ(Log, (std::vector<std::string>{"own &Open", "list &Open", "list Other", "own Other"}));
}

// Update returns true when the list or the action's own OnUpdate answers. Only when neither does
// may the action be disabled, and then only if it has no OnExecute and DisableIfNoHandler is on.
// The table changes one condition at a time around that rule.
TEST_F(Actions, UpdateAnsweredByTheListOrTheActionElseAnActionWithoutHandlerIsDisabled) {
    struct TCase {
        const char* What;
        bool ListHandles, OwnUpdate, OnExecute, DisableIfNoHandler;
        bool Answered, EnabledAfter;
    } cases[] = {
        {"the list handles it", true, false, false, true, true, true},
        {"its own OnUpdate", false, true, false, true, true, true},
        {"nobody, a handler to run", false, false, true, true, false, true},
        {"nobody, nothing to run", false, false, false, true, false, false},
        {"nobody, nothing to run, kept enabled", false, false, false, false, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TAction* a = NewAction("A");
        List->SetOnUpdate([&](TBasicAction*, bool& Handled) { Handled = c.ListHandles; });
        // The handler does nothing: that it is there counts as the answer.
        if (c.OwnUpdate) a->SetOnUpdate([](TObject*) {});
        if (c.OnExecute) a->SetOnExecute([](TObject*) {});
        a->SetDisableIfNoHandler(c.DisableIfNoHandler);
        EXPECT_EQ(a->Update(), c.Answered);
        EXPECT_EQ(a->GetEnabled(), c.EnabledAfter);
        // Every round gets a fresh action, so an Enabled state or handler left by one case cannot
        // decide the next.
        delete a;
    }
}

TEST_F(Actions, AutoCheckTogglesAndAGroupKeepsOneChecked) {
    TAction* a = NewAction("A");
    TAction* b = NewAction("B");
    // Belongs to no list, unlike a and b, which matters for the group check at the end.
    TAction* alone = new TAction(Form);
    for (TAction* x : {a, b, alone}) {
        x->SetAutoCheck(true);
        // An empty handler gives each action something to run, so none counts as an action without
        // a handler.
        x->SetOnExecute([](TObject*) {});
    }
    a->Execute();
    EXPECT_TRUE(a->GetChecked());
    a->Execute();
    EXPECT_FALSE(a->GetChecked()) << "without a group it toggles";
    // Both are unchecked here, so the group starts with none checked and the two runs below show
    // the check moving from a to b.
    a->SetGroupIndex(3);
    b->SetGroupIndex(3);
    a->Execute();
    b->Execute();
    EXPECT_FALSE(a->GetChecked());
    EXPECT_TRUE(b->GetChecked());
    b->Execute();
    EXPECT_TRUE(b->GetChecked()) << "a checked action of a group stays checked";
    // An action of a group outside any list checks without a list to keep to.
    alone->SetGroupIndex(3);
    alone->Execute();
    EXPECT_TRUE(alone->GetChecked());
    // b has the same group number but shares no list with the lone action, so checking that one
    // does not clear b.
    EXPECT_TRUE(b->GetChecked());
}

// The properties a control's link passes on: set on the action, shown by the control; changed on the
// control, the property is no longer linked and later changes of the action leave it alone.
TEST_F(Actions, ControlLinksPassOnWhatTheControlStillShows) {
    // One linked property, described by functions so that the same steps can run for each property
    // and each kind of control.
    struct TProp {
        const char* Name;
        bool (TActionLink::*IsLinked)();
        // For the flags, 1 stands for false and 2 for true.
        std::function<void(TAction*, int)> SetOnAction; // value 1 or 2
        std::function<void(TControl*)> ChangeOnControl;
        // Null for the two flags, which have no third value that could mark the control's own; the
        // shows lambda then compares control and action instead.
        std::function<int(TControl*)> Shows; // 1 or 2 for the action's values, 0 for the control's own
    };
    // The help context uses 100 and 200 for the action and 7 for the control. Integer division by
    // 100 turns these into 1, 2 and 0, the codes that Shows must return.
    const TProp props[] = {
        {"Caption", &TActionLink::IsCaptionLinked,
         [](TAction* A, int V) { A->SetCaption(V == 1 ? "One" : "Two"); },
         [](TControl* C) { C->SetCaption("Own"); },
         [](TControl* C) { return C->GetCaption() == "One"   ? 1
                                  : C->GetCaption() == "Two" ? 2
                                                             : 0; }},
        {"Enabled", &TActionLink::IsEnabledLinked, [](TAction* A, int V) { A->SetEnabled(V == 2); },
         [](TControl* C) { C->SetEnabled(!C->GetEnabled()); }, nullptr},
        {"Hint", &TActionLink::IsHintLinked, [](TAction* A, int V) { A->SetHint(V == 1 ? "h1" : "h2"); },
         [](TControl* C) { C->SetHint("own"); },
         [](TControl* C) { return C->GetHint() == "h1"   ? 1
                                  : C->GetHint() == "h2" ? 2
                                                         : 0; }},
        {"Visible", &TActionLink::IsVisibleLinked, [](TAction* A, int V) { A->SetVisible(V == 2); },
         [](TControl* C) { C->SetVisible(!C->GetVisible()); }, nullptr},
        {"HelpContext", &TActionLink::IsHelpContextLinked,
         [](TAction* A, int V) { A->SetHelpContext(V * 100); }, [](TControl* C) { C->SetHelpContext(7); },
         [](TControl* C) { return C->GetHelpContext() / 100; }},
    };
    // Gives the same codes for every property. For a flag, equal states give 2 when true and 1
    // when false, and differing states give 0: an action set to false with a control still true
    // reads as 0, meaning the change did not arrive.
    auto shows = [](const TProp& P, TControl* C, TAction* A) {
        if (P.Shows) return P.Shows(C);
        const bool v = std::string(P.Name) == "Enabled" ? C->GetEnabled() : C->GetVisible();
        const bool a = std::string(P.Name) == "Enabled" ? A->GetEnabled() : A->GetVisible();
        return v == a ? (a ? 2 : 1) : 0;
    };
    for (bool windowed : {true, false}) {
        for (const TProp& p : props) {
            SCOPED_TRACE(std::string(windowed ? "TButton " : "TLabel ") + p.Name);
            TControl* c = windowed ? static_cast<TControl*>(Add<TButton>(10, 10, 80, 25))
                                   : static_cast<TControl*>(new TLabel(Form));
            // Connecting the action creates the link, so the link can only be fetched after this.
            c->SetAction(Open);
            auto* link = static_cast<TActionLink*>(c->GetActionLink());
            ASSERT_NE(link, nullptr);
            p.SetOnAction(Open, 1);
            const bool helpContext = std::string(p.Name) == "HelpContext";
            if (helpContext && !windowed) {
                // A graphic control's link leaves the help context alone.
                EXPECT_EQ(c->GetHelpContext(), 0);
                c->SetAction(nullptr);
                delete c;
                // Leaves out the resets at the end of the round, so Open keeps a help context of
                // 100. This is the last property in the round for the last kind of control, so no
                // later round sees it; a property added after it would.
                continue;
            }
            EXPECT_EQ(shows(p, c, Open), 1);
            EXPECT_TRUE((link->*p.IsLinked)());
            p.SetOnAction(Open, 2);
            EXPECT_EQ(shows(p, c, Open), 2);
            // The control now differs from the action, which is what ends the link for this
            // property.
            p.ChangeOnControl(c);
            EXPECT_FALSE((link->*p.IsLinked)()) << "changed on the control";
            // A flag changed on the control equals the action's other value, which links it again; a
            // text or number keeps its own.
            if (p.Shows) {
                p.SetOnAction(Open, 1);
                EXPECT_EQ(shows(p, c, Open), 0) << "the action's change does not reach it";
            }
            delete c;
            // Open is shared by all rounds, so its properties go back to their starting values.
            // The control is deleted first and no longer follows these changes.
            Open->SetCaption("&Open");
            Open->SetEnabled(true);
            Open->SetHint("");
            Open->SetVisible(true);
            Open->SetHelpContext(0);
        }
    }
}

// Setting an action has two modes. While the action is loading, the control keeps what was set on
// it and takes the rest; otherwise the action's values replace the control's.
TEST_F(Actions, TheControlTakesTheActionWhereItHasItsDefaults) {
    auto* b = Add<TButton>(10, 10, 80, 25);
    b->SetHint("mine");
    Open->SetHint("theirs");
    Open->SetEnabled(false);
    Open->SetHelpContext(12);
    b->SetHelpContext(5);
    // While the action is being read, only the defaults give way.
    Open->BeginLoading();
    // Caption and Enabled were not touched on the button, so they come from the action, while the
    // hint "mine" and the help context 5 stay.
    b->SetAction(Open);
    Open->EndLoading();
    EXPECT_EQ(b->GetCaption(), "&Open");
    EXPECT_FALSE(b->GetEnabled());
    EXPECT_EQ(b->GetHint(), "mine");
    EXPECT_EQ(b->GetHelpContext(), 5);
    // Otherwise everything.
    auto* c = Add<TButton>(10, 40, 80, 25);
    c->SetHint("mine");
    // The same call outside loading: "mine" gives way to "theirs".
    c->SetAction(Open);
    EXPECT_EQ(c->GetHint(), "theirs");
    EXPECT_EQ(c->GetHelpContext(), 12);
    EXPECT_TRUE(c->GetControlStyle().Contains(csActionClient));
}

// Runs the action once by mouse and once by key. GetActionComponent tells the two apart: it is the
// clicked control during a click and null for a shortcut.
TEST_F(Actions, AClickAndTheShortCutKeyRunTheAction) {
    auto* b = Add<TButton>(10, 10, 80, 25);
    auto* other = Add<TEdit>(10, 50, 80, 25);
    Open->SetShortCut(Menus::ShortCut('O', {ssCtrl}));
    Open->SetOnExecute([&](TObject* Sender) {
        auto* by = static_cast<TAction*>(Sender)->GetActionComponent();
        Log.push_back(by != nullptr ? by->ClassName() : "key");
    });
    b->SetAction(Open);
    Show();
    Click(b, 40, 12);
    // The edit is not a client of the action, so the shortcut has to be found through the form's
    // action list and not through the focused control.
    other->SetFocus();
    Key('O', u"", GuiTest::ControlModifier);
    // Ctrl+P belongs to no action and must leave the log alone. The plain O after it lacks Ctrl,
    // so it reaches the edit as text.
    Key('P', u"", GuiTest::ControlModifier);
    Key('O', u"o");
    EXPECT_EQ(Log, (std::vector<std::string>{"TButton", "key"}));
    EXPECT_EQ(Open->GetActionComponent(), nullptr) << "only while it runs";
    EXPECT_EQ(other->GetText(), "o") << "a key that is no shortcut types";
    // A handler of the button's own wins over the action.
    b->SetOnClick([&](TObject*) { Log.push_back("own"); });
    Click(b, 40, 12);
    EXPECT_EQ(Log.back(), "own");
}

TEST_F(Actions, TheIdleStepUpdatesTheActionsOfVisibleControls) {
    auto* shown = Add<TButton>(10, 10, 80, 25);
    auto* hidden = Add<TButton>(10, 40, 80, 25);
    TAction* other = NewAction("Other");
    shown->SetAction(Open);
    hidden->SetAction(other);
    // The hidden button keeps its action; only its visibility should keep "Other" out of the log.
    hidden->SetVisible(false);
    Show();
    List->SetOnUpdate([&](TBasicAction* A, bool& Handled) {
        Log.push_back(static_cast<TAction*>(A)->GetCaption());
        // Open has no OnExecute, so leaving the update unanswered would disable it.
        Handled = true;
    });
    // Something for the loop to take after the idle step, so that it does not wait for the window system.
    Forms::Application->SetOnIdle([&](TObject*, bool&) { Windows::PostMessage(Top(), WM_NULL, 0, 0); });
    Pump();
    Forms::Application->HandleMessage();
    EXPECT_EQ(Log, (std::vector<std::string>{"&Open"}));
    Log.clear();
    // An idle handler that asks for more time comes first and leaves the actions alone.
    Forms::Application->SetOnIdle([&](TObject*, bool& Done) { Done = false; });
    Pump();
    Forms::Application->HandleMessage();
    // The application object is not part of the fixture, so the handler has to be taken off here
    // or it would stay set after the test.
    Forms::Application->SetOnIdle(nullptr);
    EXPECT_TRUE(Log.empty());
    Pump();
}

TEST_F(Actions, AFreedActionLeavesItsClientsWithoutALinkAndAListFreesItsActions) {
    auto* b = Add<TButton>(10, 10, 80, 25);
    auto* l = new TLabel(Form);
    TAction* other = NewAction("Other");
    Show();
    b->SetAction(Open);
    l->SetAction(other);
    EXPECT_EQ(Open->GetClientCount(), 1);
    delete Open;
    EXPECT_EQ(b->GetAction(), nullptr);
    EXPECT_EQ(b->GetActionLink(), nullptr);
    EXPECT_FALSE(b->GetControlStyle().Contains(csActionClient));
    EXPECT_EQ(List->GetActionCount(), 1);
    // Counted after Open is gone, so the difference below covers just the list and the one action
    // left in it.
    const int components = Form->ComponentCount();
    // The fixture's List and Open now point to freed objects. TearDown uses neither, and nothing
    // later in this test may.
    delete List;
    EXPECT_EQ(l->GetAction(), nullptr);
    EXPECT_EQ(Form->ComponentCount(), components - 2) << "the list and its action";
    int clicks = 0;
    // The button lost its action but must still work as an ordinary button with its own handler.
    b->SetOnClick([&](TObject*) { ++clicks; });
    Click(b, 5, 5);
    EXPECT_EQ(clicks, 1);
    // A control freed first unregisters its link.
    auto* a = new TAction(Form);
    auto* c = Add<TButton>(10, 40, 80, 25);
    c->SetAction(a);
    delete c;
    EXPECT_EQ(a->GetClientCount(), 0);
}

// The client's type is checked in the constructor, so a wrong client fails at once and not when a
// property is first passed on.
TEST(ActionLinks, AControlLinkRefusesAClientThatIsNoControl) {
    TComponent notAControl(nullptr);
    EXPECT_THROW(TControlActionLink link(&notAControl), EInvalidCast);
}

// Writes a form whose two buttons share one action, then reads it into a second form. Button1
// follows the action in everything, while Button2 has its own hint, so the stream must keep that
// difference and restore both links.
TEST(ActionStreams, AFormWithActionsLoadsWithItsLinksRestored) {
    TMemoryStream stream;
    {
        // Lives only in this block, so whatever the second form shows can come from the stream
        // alone.
        TForm form(nullptr);
        // Every component gets a name: the loaded ones are looked up by name, and the buttons'
        // references to the action depend on it too.
        form.SetName("ActionForm");
        auto* b = new TButton(&form);
        b->SetName("Button1");
        b->SetParent(&form);
        auto* own = new TButton(&form);
        own->SetName("Button2");
        own->SetParent(&form);
        auto* list = new TActionList(&form);
        list->SetName("ActionList1");
        auto* a = new TAction(&form);
        a->SetName("FileOpen");
        a->SetActionList(list);
        a->SetCategory("File");
        a->SetCaption("&Open");
        a->SetHint("Opens a file");
        a->SetShortCut(Menus::ShortCut('O', {ssCtrl}));
        a->SetEnabled(false);
        b->SetAction(a);
        own->SetAction(a);
        // Has to follow SetAction, which would otherwise replace this hint with the action's.
        own->SetHint("Own hint");
        // A linked property is not stored, as the action supplies it again on loading. The
        // differing hint of the second button has no such source and must be written.
        EXPECT_FALSE(TypInfo::IsStoredProp(b, TypInfo::GetPropInfo(b, "Hint"))) << "the action gives it";
        EXPECT_TRUE(TypInfo::IsStoredProp(own, TypInfo::GetPropInfo(own, "Hint")));
        stream.WriteComponent(&form);
    }
    // Writing leaves the position at the end, so reading must start from the beginning again.
    stream.SetPosition(0);
    TForm form(nullptr);
    stream.ReadComponent(&form);
    auto* list = dynamic_cast<TActionList*>(form.FindComponent("ActionList1"));
    auto* a = dynamic_cast<TAction*>(form.FindComponent("FileOpen"));
    auto* b = dynamic_cast<TButton*>(form.FindComponent("Button1"));
    auto* own = dynamic_cast<TButton*>(form.FindComponent("Button2"));
    ASSERT_TRUE(list && a && b && own);
    EXPECT_EQ(a->GetActionList(), list);
    EXPECT_EQ(a->GetCategory(), "File");
    EXPECT_EQ(a->GetShortCut(), Menus::ShortCut('O', {ssCtrl}));
    EXPECT_EQ(b->GetAction(), a);
    EXPECT_EQ(own->GetAction(), a);
    EXPECT_EQ(b->GetCaption(), "&Open");
    EXPECT_FALSE(b->GetEnabled());
    EXPECT_EQ(b->GetHint(), "Opens a file");
    EXPECT_EQ(own->GetHint(), "Own hint") << "kept where it differed";
    // A matching hint right after loading could be a mere copy. Changing the action now proves
    // that the first button is linked and the second is not.
    a->SetHint("Opens any file");
    EXPECT_EQ(b->GetHint(), "Opens any file") << "linked again after loading";
    EXPECT_EQ(own->GetHint(), "Own hint");
    GuiTest::PumpUntilIdle();
}

} // namespace

} // namespace actnlist_test
