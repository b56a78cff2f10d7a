// Window hooks: the order in which several hooks and the control see a message, swallowing, removing
// hooks (and the control) from inside a handler, the window method put back, design state, and the
// list's hidden window.
#include "controls/foundation/clhook.h"

#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace clhook_test {

namespace {

constexpr UINT WM_PROBE = WM_USER + 77;

using TLog = std::vector<std::string>;

// A control that logs each message its own handling sees and answers it with 7.
class TWatched : public TCustomControl {
public:
    TWatched(TComponent* AOwner, TLog& Log) : TCustomControl(AOwner), FLog(Log) {}
    AnsiString ClassName() const override { return "TWatched"; }
    void WndProc(TMessage& Message) override {
        if (Message.Msg == WM_PROBE || Message.Msg == WM_QUIT) {
            FLog.push_back("control");
            Message.Result = 7;
            return;
        }
        TCustomControl::WndProc(Message);
    }

private:
    TLog& FLog;
};

// An owner whose design state a test can switch on.
class TDesignedOwner : public TComponent {
public:
    TDesignedOwner() : TComponent(nullptr) { SetComponentStateItem(csDesigning, true); }
};

class ClHookTest : public ::testing::Test {
protected:
    // A hook on the watched control that logs both passes under its name.
    TClHook* AddHook(const std::string& Name, TComponent* Owner = nullptr) {
        auto* h = new TClHook(Owner);
        if (Owner == nullptr) FHooks.emplace_back(h);
        h->SetOnBeforeProcess([this, Name](TObject*, TMessage& M, bool&) {
            if (M.Msg == WM_PROBE || M.Msg == WM_QUIT) Log.push_back(Name + ".before");
        });
        h->SetOnAfterProcess([this, Name](TObject*, TMessage& M, bool&) {
            if (M.Msg == WM_PROBE || M.Msg == WM_QUIT)
                Log.push_back(Name + ".after=" + std::to_string(M.Result));
        });
        h->SetControl(Control.get());
        h->SetActive(true);
        return h;
    }
    TLog Send(UINT Msg = WM_PROBE) {
        Log.clear();
        Control->Perform(Msg, 0, 0);
        return Log;
    }
    TLog Log;
    std::unique_ptr<TWatched> Control = std::make_unique<TWatched>(nullptr, Log);
    std::vector<std::unique_ptr<TClHook>> FHooks;
};

TEST_F(ClHookTest, TheHookActivatedLastSeesEachMessageFirstInBothPasses) {
    AddHook("A");
    AddHook("B");
    EXPECT_EQ(Send(), (TLog{"B.before", "A.before", "control", "B.after=7", "A.after=7"}));
}

TEST_F(ClHookTest, SwallowingInTheBeforePassSkipsTheControlButNotTheAfterPass) {
    AddHook("A");
    TClHook* b = AddHook("B");
    b->SetOnBeforeProcess([this](TObject* Sender, TMessage& M, bool& Handled) {
        EXPECT_EQ(Sender, FHooks[1].get());
        Log.push_back("B.before");
        M.Result = 3;
        Handled = true;
    });
    EXPECT_EQ(Send(), (TLog{"B.before", "B.after=3", "A.after=3"}));

    b->SetOnAfterProcess([this](TObject*, TMessage&, bool& Handled) {
        Log.push_back("B.after");
        Handled = true;
    });
    EXPECT_EQ(Send(), (TLog{"B.before", "B.after"})) << "the later hook keeps the after pass from the other";
}

TEST_F(ClHookTest, WMQuitSkipsTheBeforePassOnly) {
    AddHook("A");
    EXPECT_EQ(Send(WM_QUIT), (TLog{"control", "A.after=7"}));
}

TEST_F(ClHookTest, TheLastHookToLeavePutsBackTheWindowMethodInPlaceBefore) {
    // A window method set before any hook: it must be the one in place again afterwards.
    Control->SetWindowProc([this](TMessage& M) {
        if (M.Msg == WM_PROBE) Log.push_back("subclass");
        Control->WndProc(M);
    });
    TClHook* a = AddHook("A");
    TClHook* b = AddHook("B");
    EXPECT_EQ(Send(), (TLog{"B.before", "A.before", "subclass", "control", "B.after=7", "A.after=7"}));
    b->SetActive(false);
    EXPECT_EQ(Send(), (TLog{"A.before", "subclass", "control", "A.after=7"}));
    a->SetActive(false);
    EXPECT_EQ(Send(), (TLog{"subclass", "control"}));
    b->SetActive(true);
    EXPECT_EQ(Send(), (TLog{"B.before", "subclass", "control", "B.after=7"})) << "hooked again";
    b->SetActive(false);
    GuiTest::PumpUntilIdle(); // the emptied dispatcher is dropped meanwhile
    b->SetActive(true);
    EXPECT_EQ(Send(), (TLog{"B.before", "subclass", "control", "B.after=7"}));
}

TEST_F(ClHookTest, HooksRemovedOrFreedDuringDispatchAreSafe) {
    TClHook* a = AddHook("A");
    TClHook* b = AddHook("B");
    TClHook* c = AddHook("C");
    // C deactivates A and frees B from its before handler: neither sees the message, the control does.
    c->SetOnBeforeProcess([&](TObject*, TMessage& M, bool&) {
        if (M.Msg != WM_PROBE) return;
        Log.push_back("C.before");
        a->SetActive(false);
        FHooks[1].reset();
        b = nullptr;
    });
    EXPECT_EQ(Send(), (TLog{"C.before", "control", "C.after=7"}));

    // A hook that frees itself in its own handler.
    c->SetOnBeforeProcess(nullptr);
    c->SetOnAfterProcess([&](TObject*, TMessage& M, bool&) {
        if (M.Msg != WM_PROBE) return;
        Log.push_back("C.after");
        FHooks[2].reset();
    });
    a->SetActive(true); // activated again: now the last, so the first to see each message
    EXPECT_EQ(Send(), (TLog{"A.before", "control", "A.after=7", "C.after"}));
    EXPECT_EQ(Send(), (TLog{"A.before", "control", "A.after=7"}));

    // The last hook leaves in the before pass: the message still reaches the control, and the control
    // is unhooked from then on.
    a->SetOnBeforeProcess([&](TObject*, TMessage& M, bool&) {
        if (M.Msg == WM_PROBE) a->SetActive(false);
    });
    EXPECT_EQ(Send(), (TLog{"control"}));
    EXPECT_EQ(Send(), (TLog{"control"}));
    EXPECT_FALSE(a->GetActive());
}

TEST_F(ClHookTest, FreeingTheWatchedControlLeavesTheHooksInactive) {
    TClHook* a = AddHook("A");
    TClHook* b = AddHook("B");
    Control.reset();
    EXPECT_EQ(a->GetControl(), nullptr);
    EXPECT_FALSE(a->GetActive());
    EXPECT_EQ(b->GetControl(), nullptr);
    EXPECT_FALSE(b->GetActive());
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(Clhook::HookList()->Find(nullptr), nullptr);
}

TEST_F(ClHookTest, AHandlerMayFreeTheControl) {
    TClHook* a = AddHook("A");
    AddHook("B");
    FHooks[1]->SetOnBeforeProcess([this](TObject*, TMessage& M, bool&) {
        if (M.Msg == WM_PROBE) Control.reset();
    });
    TWatched* c = Control.get();
    Log.clear();
    c->Perform(WM_PROBE, 0, 0);
    EXPECT_EQ(Log, TLog{}) << "neither the other hook nor the freed control";
    EXPECT_FALSE(a->GetActive());
    GuiTest::PumpUntilIdle();
}

TEST_F(ClHookTest, MovingAHookKeepsItsActivity) {
    AddHook("A");
    TLog otherLog;
    TWatched other(nullptr, otherLog);
    FHooks[0]->SetControl(&other);
    EXPECT_TRUE(FHooks[0]->GetActive());
    EXPECT_EQ(Send(), (TLog{"control"}));
    Log.clear();
    other.Perform(WM_PROBE, 0, 0);
    EXPECT_EQ(Log, (TLog{"A.before", "A.after=7"}));
    FHooks[0]->SetControl(nullptr);
    EXPECT_FALSE(FHooks[0]->GetActive());
    Log.clear();
    other.Perform(WM_PROBE, 0, 0);
    EXPECT_TRUE(Log.empty());
    FHooks[0]->SetActive(true); // active without a control: nothing to hook
    FHooks[0]->SetControl(Control.get());
    EXPECT_EQ(Send(), (TLog{"A.before", "control", "A.after=7"}));
}

TEST_F(ClHookTest, AHookOfADesignedOwnerWaitsForDesignActive) {
    TDesignedOwner owner;
    TClHook* h = AddHook("D", &owner);
    EXPECT_TRUE(h->GetActive());
    EXPECT_EQ(Send(), (TLog{"control"})) << "not installed while designing";
    h->SetDesignActive(true);
    EXPECT_EQ(Send(), (TLog{"D.before", "control", "D.after=7"}));
    h->SetDesignActive(false);
    EXPECT_EQ(Send(), (TLog{"control"}));
    EXPECT_TRUE(h->GetActive());
}

TEST_F(ClHookTest, TheListWindowLetsTheSessionEndAndDropsEmptiedDispatchers) {
    GuiTest::PumpUntilIdle(); // what earlier tests emptied is dropped first
    AddHook("A");
    TClHookList* list = Clhook::HookList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Windows::SendMessage(list->GetHandle(), WM_QUERYENDSESSION, 0, 0), 1);
    int before = list->List->GetCount();
    TCtlHook* ctl = list->Find(Control.get());
    ASSERT_NE(ctl, nullptr);
    EXPECT_EQ(ctl->Hooks->GetCount(), 1);
    FHooks[0]->SetActive(false);
    EXPECT_EQ(list->Find(Control.get()), ctl) << "kept until the list's window drops it";
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(list->List->GetCount(), before - 1);
    EXPECT_EQ(list->Find(Control.get()), nullptr);
}

TEST(ClHookProperties, Published) {
    TClHook h(nullptr);
    const TClassInfo* info = h.ClassInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_NE(TypInfo::GetPropInfo(&h, "Active"), nullptr);
    EXPECT_NE(TypInfo::GetPropInfo(&h, "DesignActive"), nullptr);
    EXPECT_NE(TypInfo::GetPropInfo(&h, "Control"), nullptr);
}

} // namespace
} // namespace clhook_test
