#include "platform/rtl/classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace classes_component_test {

namespace {

// A component that records what happens to it.
class TProbe : public TComponent {
public:
    struct Log {
        std::vector<std::string> Destroyed;
        std::vector<std::string> Notes; // "<receiver>: insert/remove <name>"
        int Loaded = 0;
    };
    TProbe(TComponent* AOwner, const char* AName, Log& ALog) : TComponent(AOwner), FLog(ALog) {
        SetName(AName);
    }
    ~TProbe() override { FLog.Destroyed.push_back(Name()); }
    void Loaded() override {
        TComponent::Loaded();
        ++FLog.Loaded;
    }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        FLog.Notes.push_back(Name() + (Operation == opInsert ? ": insert " : ": remove ") +
                             AComponent->Name());
    }

private:
    Log& FLog;
};

// An owner that frees its components itself, the first one first, once it is being destroyed (as a menu
// frees its items before its base frees the rest).
class TFreeingOwner : public TProbe {
public:
    using TProbe::TProbe;
    ~TFreeingOwner() override {
        Destroying();
        while (ComponentCount() > 0)
            delete Components(0);
    }
};

// A component that frees another one in its destructor.
class TFreeingProbe : public TProbe {
public:
    TFreeingProbe(TComponent* AOwner, const char* AName, Log& ALog, TComponent* AFrees)
        : TProbe(AOwner, AName, ALog), FFrees(AFrees) {}
    ~TFreeingProbe() override { delete FFrees; }

private:
    TComponent* FFrees;
};

int Count(const std::vector<std::string>& V, const std::string& S) {
    return static_cast<int>(std::count(V.begin(), V.end(), S));
}

TEST(TComponent, OwnerFreesItsComponents) {
    TProbe::Log log;
    auto* form = new TProbe(nullptr, "Form", log);
    auto* panel = new TProbe(form, "Panel", log);
    new TProbe(panel, "Button", log);
    new TProbe(form, "Label", log);
    EXPECT_EQ(form->ComponentCount(), 2);
    EXPECT_EQ(form->Components(0), panel);
    EXPECT_EQ(panel->ComponentIndex(), 0);
    EXPECT_EQ(form->FindComponent("LABEL")->Name(), "Label");
    EXPECT_EQ(form->FindComponent("Button"), nullptr); // only directly owned ones
    EXPECT_THROW(form->Components(2), EListError);
    delete form;
    // Each destructor records before its owned components go, the last owned one first.
    EXPECT_EQ(log.Destroyed, (std::vector<std::string>{"Form", "Label", "Panel", "Button"}));
}

TEST(TComponent, DeletingAComponentTakesItOutOfItsOwner) {
    TProbe::Log log;
    TProbe form(nullptr, "Form", log);
    auto* a = new TProbe(&form, "A", log);
    new TProbe(&form, "B", log);
    delete a;
    EXPECT_EQ(form.ComponentCount(), 1);
    EXPECT_EQ(form.Components(0)->Name(), "B");
    EXPECT_EQ(Count(log.Notes, "Form: remove A"), 1);
    EXPECT_EQ(Count(log.Notes, "B: remove A"), 1); // passed on to the other owned components
}

// While an owner is being destroyed, a component of its own that no one watches goes without word to
// the other components (they go with it; telling each of them of each one going cost the square of
// their number), though the owner itself hears of it; one that another component watches is still
// passed on to every other one, and told to its watcher of another owner.
TEST(TComponent, AnOwnerBeingDestroyedPassesOnOnlyTheWatchedOnesGoing) {
    TProbe::Log log;
    TProbe elsewhere(nullptr, "Elsewhere", log);
    auto* owner = new TFreeingOwner(nullptr, "Owner", log);
    new TProbe(owner, "A", log);
    auto* watched = new TProbe(owner, "Watched", log);
    auto* sibling = new TProbe(owner, "Sibling", log);
    new TProbe(owner, "B", log);
    watched->FreeNotification(sibling);
    watched->FreeNotification(&elsewhere);
    log.Notes.clear();
    delete owner;
    EXPECT_EQ(log.Destroyed, (std::vector<std::string>{"A", "Watched", "Sibling", "B", "Owner"}));
    for (const char* gone : {"A", "Watched", "Sibling", "B"})
        EXPECT_EQ(Count(log.Notes, "Owner: remove " + std::string(gone)), 1) << gone;
    EXPECT_EQ(Count(log.Notes, "Sibling: remove Watched"), 1);
    EXPECT_EQ(Count(log.Notes, "B: remove Watched"), 1);
    EXPECT_EQ(Count(log.Notes, "Elsewhere: remove Watched"), 1);
    // Nothing else: no word of A, Sibling or B to the others.
    EXPECT_EQ(log.Notes.size(), 7u) << ::testing::PrintToString(log.Notes);
}

// Components freed together (a menu's items cleared at once) go from the last: their owner hears of
// each and passes it on to the components that stay, each once; the group hears of one of its own only
// when it is watched (so a group of many is not told of each one going, a cost of the square of their
// number); one that another one's destructor frees is freed once; a member's own components go with it.
TEST(TComponent, ComponentsFreedTogetherAreToldToThoseThatStay) {
    TProbe::Log log;
    TProbe elsewhere(nullptr, "Elsewhere", log);
    TProbe owner(nullptr, "Owner", log);
    new TProbe(&owner, "Stay", log);
    auto* a = new TProbe(&owner, "A", log);
    auto* watched = new TProbe(&owner, "Watched", log);
    auto* b = new TProbe(&owner, "B", log);
    new TProbe(b, "OfB", log);
    auto* freeing = new TFreeingProbe(&owner, "Freeing", log, b);
    watched->FreeNotification(a);
    watched->FreeNotification(&elsewhere);
    log.Notes.clear();
    TComponent::FreeTogether({a, watched, b, freeing});
    EXPECT_EQ(log.Destroyed, (std::vector<std::string>{"B", "OfB", "Freeing", "Watched", "A"}));
    for (const char* gone : {"A", "Watched", "B", "Freeing"}) {
        EXPECT_EQ(Count(log.Notes, "Owner: remove " + std::string(gone)), 1) << gone;
        EXPECT_EQ(Count(log.Notes, "Stay: remove " + std::string(gone)), 1) << gone;
    }
    EXPECT_EQ(Count(log.Notes, "A: remove Watched"), 1);
    EXPECT_EQ(Count(log.Notes, "Elsewhere: remove Watched"), 1);
    // Nothing else: no word of A, B or Freeing to the others of the group.
    EXPECT_EQ(log.Notes.size(), 10u) << ::testing::PrintToString(log.Notes);
    ASSERT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(owner.Components(0)->Name(), "Stay");
}

TEST(TComponent, FreeNotificationTellsTheWatcherOnce) {
    TProbe::Log log;
    TProbe formA(nullptr, "FormA", log);
    TProbe formB(nullptr, "FormB", log);
    auto* watched = new TProbe(&formA, "Watched", log);
    auto* watcher = new TProbe(&formB, "Watcher", log);
    auto* sibling = new TProbe(&formA, "Sibling", log);
    watched->FreeNotification(watcher); // different owners: a direct link
    watched->FreeNotification(sibling); // same owner: through the owner
    EXPECT_TRUE(watched->ComponentState().Contains(csFreeNotification));
    delete watched;
    EXPECT_EQ(Count(log.Notes, "Watcher: remove Watched"), 1);
    EXPECT_EQ(Count(log.Notes, "Sibling: remove Watched"), 1);
    // The link is gone in both directions: destroying the watcher later tells no one.
    log.Notes.clear();
    delete watcher;
    EXPECT_EQ(Count(log.Notes, "FormB: remove Watcher"), 1);
    EXPECT_EQ(log.Notes.size(), 1u);
}

TEST(TComponent, FreeNotificationWhenTheOwnerDestroysTheWatchedOne) {
    TProbe::Log log;
    TProbe other(nullptr, "Other", log);
    {
        TProbe form(nullptr, "Form", log);
        auto* watched = new TProbe(&form, "Watched", log);
        watched->FreeNotification(&other);
    }
    EXPECT_EQ(Count(log.Notes, "Other: remove Watched"), 1);
    // RemoveFreeNotification cuts the link before anything happens.
    TProbe a(nullptr, "A", log);
    {
        TProbe b(nullptr, "B", log);
        b.FreeNotification(&a);
        b.RemoveFreeNotification(&a);
    }
    EXPECT_EQ(Count(log.Notes, "A: remove B"), 0);
}

TEST(TComponent, NamesAreUniqueIdentifiersPerOwner) {
    TProbe::Log log;
    TProbe form(nullptr, "Form", log);
    auto* a = new TProbe(&form, "Edit1", log);
    try {
        new TProbe(&form, "EDIT1", log);
        FAIL() << "no EComponentError";
    } catch (const EComponentError& e) {
        EXPECT_EQ(e.Message(), "A component named EDIT1 already exists");
    }
    // The half-built component took itself out of its owner again.
    EXPECT_EQ(form.ComponentCount(), 1);
    a->SetName("EDIT1"); // a change of case only is allowed
    EXPECT_EQ(a->Name(), "EDIT1");
    auto* b = new TProbe(&form, "Other", log);
    EXPECT_THROW(b->SetName("edit1"), EComponentError);
    EXPECT_EQ(b->Name(), "Other");
    for (const char* bad : {"1abc", "a b", "a-b", "\xE9t\xE9"}) {
        try {
            b->SetName(bad);
            ADD_FAILURE() << bad;
        } catch (const EComponentError& e) {
            EXPECT_EQ(e.Message(), "'" + std::string(bad) + "' is not a valid component name");
        }
    }
    b->SetName("_ok9");
    b->SetName(""); // unnamed is allowed, also many times
    a->SetName("");
    EXPECT_EQ(form.FindComponent(""), nullptr);
    // A named component moving to an owner that has the name already is refused and stays.
    TProbe other(nullptr, "OtherForm", log);
    auto* c = new TProbe(&other, "Dup", log);
    new TProbe(&form, "Dup", log);
    EXPECT_THROW(form.InsertComponent(c), EComponentError);
    EXPECT_EQ(c->Owner(), &other);
}

TEST(TComponent, InsertAndRemoveComponentMoveOwnership) {
    TProbe::Log log;
    TProbe a(nullptr, "A", log);
    TProbe b(nullptr, "B", log);
    auto* c = new TProbe(&a, "C", log);
    b.InsertComponent(c);
    EXPECT_EQ(c->Owner(), &b);
    EXPECT_EQ(a.ComponentCount(), 0);
    EXPECT_EQ(Count(log.Notes, "A: remove C"), 1);
    EXPECT_EQ(Count(log.Notes, "B: insert C"), 1);
    // Only the owner hears of an insert: its other components hear of removals alone (telling each of
    // them of each insert made filling an owner cost the square of its components).
    auto* d = new TProbe(nullptr, "D", log);
    b.InsertComponent(d);
    EXPECT_EQ(Count(log.Notes, "B: insert D"), 1);
    EXPECT_EQ(Count(log.Notes, "C: insert D"), 0);
    b.RemoveComponent(d);
    EXPECT_EQ(Count(log.Notes, "C: remove D"), 1);
    delete d;
    b.RemoveComponent(c);
    EXPECT_EQ(c->Owner(), nullptr);
    delete c;
}

TEST(TComponent, LoadedOncePerLoadingBracket) {
    TProbe::Log log;
    TProbe c(nullptr, "C", log);
    c.BeginLoading();
    EXPECT_TRUE(c.ComponentState().Contains(csLoading));
    EXPECT_TRUE(c.ComponentState().Contains(csReading));
    c.BeginLoading(); // nested
    c.EndLoading();
    EXPECT_EQ(log.Loaded, 0);
    EXPECT_TRUE(c.ComponentState().Contains(csLoading));
    c.EndLoading();
    EXPECT_EQ(log.Loaded, 1);
    EXPECT_FALSE(c.ComponentState().Contains(csLoading));
    EXPECT_FALSE(c.ComponentState().Contains(csReading));
    c.EndLoading(); // unbalanced: ignored
    EXPECT_EQ(log.Loaded, 1);
}

TEST(TComponent, DestroyingMarksOwnedComponents) {
    TProbe::Log log;
    TProbe form(nullptr, "Form", log);
    auto* child = new TProbe(&form, "Child", log);
    form.Destroying();
    EXPECT_TRUE(form.ComponentState().Contains(csDestroying));
    EXPECT_TRUE(child->ComponentState().Contains(csDestroying));
}

} // namespace
} // namespace classes_component_test
