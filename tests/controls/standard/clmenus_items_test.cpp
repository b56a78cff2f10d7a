// The library's menu items: hot keys, the tree and its errors, groups and radio items, merged order, the
// system menu entries built from the items, the Unicode hint and the stored "ShortCutText".
#include "controls/foundation/clstrutils.h"
#include "platform/rtl/codepages.h"
#include "tests/controls/standard/clmenus_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace clmenus_items_test {

using namespace Clmenus;
using namespace ClMenuTest;

namespace {

// The item starts without a parent, so its group is set with no neighbours to check against.
// Adding it to a menu may raise that group later, and from then on the menu holds the item.
TClMenuItem* Item(const WideString& Caption, uint8_t Group = 0) {
    TClMenuItem* i = ClNewItem(Caption, 0, false, true, nullptr, 0, u"");
    i->SetGroupIndex(Group);
    return i;
}

// Runs the step and hands back the text of the menu error it raises. A step that raises nothing
// gives a marker text, so a comparison with the expected message fails readably. Exceptions of
// other types pass through and fail the test.
std::string MessageOf(const std::function<void()>& Step) {
    try {
        Step();
    } catch (const EMenuError& e) {
        return e.Message();
    }
    return "(nothing raised)";
}

// The two functions read "&&" differently. Stripping turns it into one literal "&", while the hot
// key is still the character after the second "&": "Save && Exit" gives a space and "A&&B" gives
// "B". An "&" at the end has no character after it, so the hot key is empty.
TEST(ClMenuHotKeys, HotKeysAndStrippedCaptions) {
    struct TCase {
        const char16_t* Text;
        const char16_t* Hotkey;
        const char16_t* Stripped;
    } cases[] = {
        {u"E&xit", u"x", u"Exit"},
        {u"Save && Exit", u" ", u"Save & Exit"},
        {u"Trailing&", u"", u"Trailing"},
        {u"&File", u"F", u"File"},
        {u"A&&B", u"B", u"A&B"},
        {u"", u"", u""},
        {u"&\x0416ук", u"\x0416", u"\x0416ук"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(Codepages::WideToAnsi(c.Text));
        EXPECT_EQ(ClGetHotkey(c.Text), WideString(c.Hotkey));
        EXPECT_EQ(ClStripHotKey(c.Text), WideString(c.Stripped));
    }
}

TEST(ClMenuTree, FindMenuIndexAndErrors) {
    TClMenuItem root(nullptr);
    root.Add(Item(u"&Open"));
    root.Add(Item(u"OPEN"));
    root.Add(Item(u"Op&&en"));
    // Both "&Open" and "OPEN" match here, and the earlier one is returned. The mark of the hot key
    // takes no part in the comparison.
    EXPECT_EQ(root.Find(u"Open"), root.GetItem(0));
    // Delete takes an item out without freeing it: it is the caller's again.
    std::unique_ptr<TClMenuItem> first(root.GetItem(0));
    root.Delete(0);
    EXPECT_EQ(root.Find(u"open"), root.GetItem(0)) << "OPEN matches ignoring case";
    std::unique_ptr<TClMenuItem> second(root.GetItem(0));
    root.Delete(0);
    EXPECT_EQ(root.Find(u"Open"), nullptr) << "Op&&en is compared as Op&en";
    // The text searched for is stripped like the caption: "Op&&en" becomes "Op&en" on both sides.
    EXPECT_EQ(root.Find(u"Op&&en"), root.GetItem(0));
    root.Clear();

    auto* a = Item(u"A");
    root.Add(a);
    root.Add(Item(u"B"));
    root.Add(Item(u"C"));
    // An index out of range is clamped, not refused: with three items 99 becomes 2 and -5 becomes
    // 0. The move also shifts the others, so B comes to the front.
    a->SetMenuIndex(99);
    EXPECT_EQ(root.IndexOf(a), 2);
    EXPECT_EQ(root.GetItem(0)->GetCaption(), u"B");
    a->SetMenuIndex(-5);
    EXPECT_EQ(root.IndexOf(a), 0);

    TClMenuItem lonely(nullptr);
    TClMenuItem stranger(nullptr);
    // The steps run one after another on the same two trees. This works because a refused step
    // changes nothing, which the two counts after the loop confirm. With three items in root, 3 is
    // the first index past the end.
    struct TCase {
        const char* What;
        std::function<void()> Step;
        const char* Message;
    } cases[] = {
        {"Items of an item without children", [&] { lonely.GetItem(0); }, "Index Error"},
        {"Delete past the end", [&] { root.Delete(3); }, "Index Error"},
        {"Delete below 0", [&] { root.Delete(-1); }, "Index Error"},
        {"Insert of an item that has a parent", [&] { lonely.Insert(0, a); }, "Menu Reinserted"},
        {"Remove of a stranger", [&] { root.Remove(&stranger); }, "Menu Not Found"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(MessageOf(c.Step), c.Message) << c.What;
    EXPECT_EQ(root.GetCount(), 3);
    EXPECT_EQ(lonely.GetCount(), 0);
}

// Inserting works in two directions: the new item takes at least the group of the item before it,
// then later items that are lower are raised to the new item's group. With {0, 2, 2} and a 3 put
// at index 2, the 3 stays and the last 2 becomes 3.
TEST(ClMenuTree, GroupIndexesNeverDecreaseAlongAMenu) {
    struct TCase {
        const char* What;
        std::vector<uint8_t> Before;
        int At;
        uint8_t Inserted;
        std::vector<uint8_t> After;
    } cases[] = {
        {"group 0 after group 2 takes 2", {2, 2}, 1, 0, {2, 2, 2}},
        {"a higher group raises the later items", {0, 2, 2}, 2, 3, {0, 2, 3, 3}},
        {"at the front, a higher group raises all", {1, 1}, 0, 4, {4, 4, 4}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TClMenuItem root(nullptr);
        for (uint8_t g : c.Before)
            root.Add(Item(u"x", g));
        root.Insert(c.At, Item(u"new", c.Inserted));
        std::vector<uint8_t> groups;
        for (int i = 0; i < root.GetCount(); ++i)
            groups.push_back(root.GetItem(i)->GetGroupIndex());
        EXPECT_EQ(groups, c.After);
    }
    // Setting a group below an earlier item's fails and keeps the value.
    TClMenuItem root(nullptr);
    // The second and third items are made with group 0 and come in at 3, raised by the first. That
    // is why group 1 is refused for the third below, while 5 is accepted for the second and
    // carried on to the third.
    root.Add(Item(u"first", 3));
    root.Add(Item(u"second"));
    root.Add(Item(u"third"));
    EXPECT_EQ(root.GetItem(2)->GetGroupIndex(), 3);
    EXPECT_EQ(MessageOf([&] { root.GetItem(2)->SetGroupIndex(1); }), "Group Index Too Low");
    EXPECT_EQ(root.GetItem(2)->GetGroupIndex(), 3);
    root.GetItem(1)->SetGroupIndex(5);
    EXPECT_EQ(root.GetItem(2)->GetGroupIndex(), 5) << "the items after it are raised";
}

// Random inserts, deletes, moves and group changes against a model that checks every item of the menu
// as the rule says (those before the position must not be higher, those after it that are lower are
// raised): the menu's groups, its errors and the order that never decreases agree after every step.
TEST(ClMenuTree, GroupIndexesFollowTheirRuleThroughRandomChanges) {
    // A fixed seed repeats the same steps in every run. The numbers come from the engine by
    // remainder, since the standard fixes the engine's sequence but not that of its distributions.
    constexpr unsigned Seed = 20240611;
    SCOPED_TRACE("seed " + std::to_string(Seed));
    std::mt19937 random(Seed);
    // Gives 0 to N - 1. N must be at least 1, or the remainder divides by zero.
    auto below = [&random](int N) { return static_cast<int>(random() % static_cast<unsigned>(N)); };
    // The model's check of Value at Position: false (and nothing changed) for a higher group before it.
    auto verify = [](std::vector<int>& Groups, int Position, int Value) {
        // This pass only reads, so a refusal leaves the groups untouched. Raising must wait until
        // it has finished.
        for (int i = 0; i < Position; ++i)
            if (Groups[static_cast<size_t>(i)] > Value) return false;
        // The raise includes Position itself. For an insert that is the item about to move behind
        // the new one. For a group change it is the changed item, which can only go up here, so
        // the caller writes the exact value afterwards: with {1, 5, 7} and 2 for index 1, the 5
        // stays until then.
        for (size_t i = static_cast<size_t>(Position); i < Groups.size(); ++i)
            Groups[i] = std::max(Groups[i], Value);
        return true;
    };
    auto insert = [&verify](std::vector<int>& Groups, int At, int Group) {
        // The groups are in order, so the one just before is the highest of those before. Once
        // Group is at least that, the check cannot fail and its result needs no look.
        if (At > 0) Group = std::max(Group, Groups[static_cast<size_t>(At - 1)]);
        verify(Groups, At, Group);
        Groups.insert(Groups.begin() + At, Group);
    };
    TClMenuItem root(nullptr);
    std::vector<int> model;
    for (int step = 0; step < 2000; ++step) {
        const int n = root.GetCount();
        // Below three items the step is an insert, so the other operations have an item to work on
        // and never ask for a number below 0.
        const int operation = n < 3 ? 0 : below(4);
        std::string what;
        bool failed = false, modelFailed = false;
        if (operation == 0) {
            // The end position n is a valid place to insert. The position is drawn before the
            // group, an order that has to stay for the seed to give the same run.
            const int at = below(n + 1), group = below(12);
            what = "insert " + std::to_string(group) + " at " + std::to_string(at);
            root.Insert(at, Item(u"x", static_cast<uint8_t>(group)));
            insert(model, at, group);
        } else if (operation == 1) {
            const int k = below(n);
            what = "delete " + std::to_string(k);
            // Freeing an item also takes it out of its parent, with no Delete before it. The
            // comparison after the step shows that the menu closed the gap.
            delete root.GetItem(k);
            model.erase(model.begin() + k);
        } else if (operation == 2) {
            const int k = below(n), to = below(n);
            what = "move " + std::to_string(k) + " to " + std::to_string(to);
            root.GetItem(k)->SetMenuIndex(to);
            // A move is a removal followed by an insert, so the new place counts in the list
            // without the item, and the insert rule applies again. Moving the last of {0, 5, 7} to
            // the front gives {7, 7, 7}.
            if (to != k) {
                const int group = model[static_cast<size_t>(k)];
                model.erase(model.begin() + k);
                insert(model, to, group);
            }
        } else {
            const int k = below(n), group = below(12);
            what = "group " + std::to_string(group) + " for " + std::to_string(k);
            failed = MessageOf([&] { root.GetItem(k)->SetGroupIndex(static_cast<uint8_t>(group)); }) ==
                     "Group Index Too Low";
            // Setting the group an item already has can neither fail nor raise others in an
            // ordered menu, so the model skips it.
            if (model[static_cast<size_t>(k)] != group) {
                modelFailed = !verify(model, k, group);
                if (!modelFailed) model[static_cast<size_t>(k)] = group;
            }
        }
        std::vector<int> groups;
        for (int i = 0; i < root.GetCount(); ++i)
            groups.push_back(root.GetItem(i)->GetGroupIndex());
        // The first difference ends the test, as later steps would start from two different
        // states. The step number and its description tell which change caused it.
        ASSERT_EQ(failed, modelFailed) << "step " << step << ": " << what;
        ASSERT_EQ(groups, model) << "step " << step << ": " << what;
        // Agreement with the model is not enough: this catches an order that is broken in both
        // alike.
        ASSERT_TRUE(std::is_sorted(groups.begin(), groups.end())) << "step " << step << ": " << what;
        // Both sides are emptied together once there are 41 items, so the run also goes through
        // the growth from an empty menu repeatedly.
        if (root.GetCount() > 40) {
            root.Clear();
            model.clear();
        }
    }
}

TEST(ClMenuTree, CheckingARadioItemUnchecksItsGroupOnly) {
    TClMenuItem root(nullptr);
    std::vector<TClMenuItem*> radio;
    for (int i = 0; i < 3; ++i) {
        radio.push_back(Item(u"r", 1));
        radio.back()->SetRadioItem(true);
        root.Add(radio.back());
    }
    auto* other = Item(u"other", 2);
    other->SetRadioItem(true);
    root.Add(other);
    // The item of group 2 is checked before the others, so a change that spills over from group 1
    // would show. The loop then starts with radio[2] checked, which gives its first round
    // something to uncheck.
    other->SetChecked(true);
    radio[0]->SetChecked(true);
    radio[2]->SetChecked(true);
    for (int k = 0; k < 3; ++k) {
        radio[k]->SetChecked(true);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(radio[i]->GetChecked(), i == k) << "checked " << k << ", item " << i;
        EXPECT_TRUE(other->GetChecked()) << "another group keeps its state";
    }
    // Default is one per menu.
    radio[0]->SetDefault(true);
    radio[1]->SetDefault(true);
    EXPECT_FALSE(radio[0]->GetDefault());
    EXPECT_TRUE(radio[1]->GetDefault());
}

TEST(ClMenuTree, MergedOrderGoesByGroupAndTiesGoToTheMergedItem) {
    TClMenuItem a(nullptr), b(nullptr);
    for (auto [caption, group] : {std::pair{u"a0", 0}, {u"a2", 2}})
        a.Add(Item(caption, uint8_t(group)));
    for (auto [caption, group] : {std::pair{u"b1", 1}, {u"b2", 2}, {u"b3", 3}})
        b.Add(Item(caption, uint8_t(group)));
    std::vector<WideString> seen;
    // Both menus have an item of group 2. The one from the first argument is visited and b2 is
    // skipped, so five items give four visits.
    IterateMenus(&a, &b, [&](TClMenuItem* I) {
        seen.push_back(I->GetCaption());
        return false;
    });
    EXPECT_EQ(seen, (std::vector<WideString>{u"a0", u"b1", u"a2", u"b3"}));
    seen.clear();
    // Answering true at b1 ends the visit after a0 and b1.
    IterateMenus(&a, &b, [&](TClMenuItem* I) {
        seen.push_back(I->GetCaption());
        return I->GetCaption() == u"b1";
    });
    EXPECT_EQ(seen.size(), 2u) << "the visit stops when the function answers true";
    seen.clear();
    IterateMenus(nullptr, &b, [&](TClMenuItem* I) {
        seen.push_back(I->GetCaption());
        return false;
    });
    EXPECT_EQ(seen.size(), 3u);
}

TEST(ClMenuTree, AChangeOfCaptionIsReportedOnceAndTheHintIsPacked) {
    TClMenuItem item(nullptr);
    int changes = 0;
    // The handler checks its arguments on every call, while the counter shows whether a call came
    // at all.
    item.SetOnChange([&](TObject*, TMenuItem* Source, bool Rebuild) {
        ++changes;
        EXPECT_EQ(Source, &item);
        EXPECT_TRUE(Rebuild);
    });
    item.SetCaption(u"\x0416урнал");
    EXPECT_EQ(changes, 1);
    item.SetCaption(u"\x0416урнал");
    EXPECT_EQ(changes, 1) << "an unchanged value changes nothing";
    item.SetHint(u"\x03A9mega|long");
    // The call names the base class to read the hint as it is stored there, in packed form, and
    // not through the item's own getter.
    EXPECT_EQ(item.TMenuItem::GetHint(), Clstrutils::CreateUnicodeHintString(u"\x03A9mega|long"));
}

TEST(ClMenuTree, AFreedItemLeavesNoMergeLinkBehind) {
    TClMenuItem host(nullptr);
    host.Add(Item(u"host"));
    auto* merged = new TClMenuItem(nullptr);
    merged->Add(Item(u"merged"));
    host.MergeWith(merged);
    // Asking for the handle also creates the system menu while the merge link is still set, so the
    // rebuild at the end has one to work on.
    EXPECT_EQ(Windows::GetMenuItemCount(host.GetHandle()), 0) << "items of no menu enter no entry";
    delete merged;
    EXPECT_EQ(host.GetMerged(), nullptr);
    // A rebuild goes by the merge link, so a pointer left to the freed item would be followed
    // here.
    host.RebuildHandle();
}

class ClMenuEntries : public ControlTest::FormTest {};

TEST_F(ClMenuEntries, EntriesCarryTextTypeAndState) {
    auto* popup = new TClPopupMenu(Form);
    auto* open = ClNewItem(u"Open", Menus::ShortCut('O', {ssCtrl}), false, true, nullptr, 0, u"");
    // In these calls the third argument is the checked state and the fourth the enabled state.
    auto* checked = ClNewItem(u"Checked", 0, true, true, nullptr, 0, u"");
    auto* hidden = ClNewItem(u"Hidden", 0, false, true, nullptr, 0, u"");
    hidden->SetVisible(false);
    auto* disabled = ClNewItem(u"Disabled", 0, false, false, nullptr, 0, u"");
    auto* radio = ClNewItem(u"Radio", 0, false, true, nullptr, 0, u"");
    radio->SetRadioItem(true);
    radio->SetBreak(mbBarBreak);
    ClInitMenuItems(popup, {open, checked, hidden, disabled, radio, ClNewLine()});
    HMENU h = popup->GetHandle();
    // The positions used below depend on this count: with the hidden item left out, the disabled
    // one is at 2, the radio item at 3 and the line at 4.
    ASSERT_EQ(Windows::GetMenuItemCount(h), 5) << "the invisible item is absent";
    // An owner-drawn entry still carries its text, with a tab between caption and shortcut.
    EXPECT_EQ(EntryText(h, 0), "Open\tCtrl+O");
    struct TCase {
        int Pos;
        UINT Type;
        UINT State;
    } cases[] = {
        {0, MFT_OWNERDRAW, 0},
        {1, MFT_OWNERDRAW, MFS_CHECKED},
        {2, MFT_OWNERDRAW, MFS_DISABLED | MFS_GRAYED},
        {3, MFT_OWNERDRAW | MFT_RADIOCHECK | MFT_MENUBARBREAK, 0},
        {4, MFT_OWNERDRAW | MFT_SEPARATOR, 0},
    };
    // Type and state are compared whole, so a flag too many fails as well as a missing one.
    for (const TCase& c : cases) {
        MENUITEMINFOA mii = EntryInfo(h, c.Pos);
        EXPECT_EQ(mii.fType, c.Type) << c.Pos;
        EXPECT_EQ(mii.fState, c.State) << c.Pos;
    }
    EXPECT_EQ(EntryInfo(h, 0).wID, open->GetCommand());
    // State changes reach the entry in place.
    open->SetChecked(true);
    EXPECT_EQ(EntryInfo(h, 0).fState, UINT(MFS_CHECKED));
    open->SetEnabled(false);
    EXPECT_EQ(EntryInfo(h, 0).fState, UINT(MFS_CHECKED | MFS_DISABLED | MFS_GRAYED));
    // The handle fetched at the start is still the one asked, so the entry must be added to that
    // same system menu.
    hidden->SetVisible(true);
    EXPECT_EQ(Windows::GetMenuItemCount(h), 6);

    // On a main menu's bar the same item shows no shortcut; below the bar it does.
    auto* menu = new TClMainMenu(Form);
    auto* bar = ClNewItem(u"Open", Menus::ShortCut('O', {ssCtrl}), false, true, nullptr, 0, u"");
    auto* file = ClNewSubMenu(
        u"&File", 0, u"", {ClNewItem(u"Open", Menus::ShortCut('O', {ssCtrl}), false, true, nullptr, 0, u"")});
    ClInitMenuItems(menu, {bar, file});
    EXPECT_EQ(EntryText(menu->GetHandle(), 0), "Open");
    EXPECT_EQ(EntryText(menu->GetHandle(), 1), "&File");
    EXPECT_EQ(Windows::GetSubMenu(menu->GetHandle(), 1), file->GetHandle());
    EXPECT_EQ(EntryText(file->GetHandle(), 0), "Open\tCtrl+O");
}

TEST(ClMenuStream, ShortCutTextIsReadAndNeverWritten) {
    TMemoryStream stream;
    {
        // The writer lives in its own scope so that it is gone, and what it buffers is in the
        // stream, before reading starts.
        TWriter w(&stream);
        w.WriteSignature();
        w.WriteStr("TClMenuItem");
        w.WriteStr("Save1");
        w.WriteStr("Caption");
        w.WriteWideString(u"Save");
        w.WriteStr("ShortCutText");
        w.WriteString("Ctrl+S");
        // The first end mark closes the properties, the second the list of child components, which
        // is empty. The reader expects both.
        w.WriteListEnd();
        w.WriteListEnd();
    }
    // Writing left the position at the end, where there is nothing to read.
    stream.SetPosition(0);
    std::unique_ptr<TComponent> c(stream.ReadComponent(nullptr));
    auto* item = dynamic_cast<TClMenuItem*>(c.get());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetShortCut(), Menus::ShortCut('S', {ssCtrl}));
    EXPECT_EQ(item->GetCaption(), u"Save");
    TMemoryStream again;
    again.WriteComponent(item);
    const std::string bytes(static_cast<const char*>(again.GetMemory()),
                            static_cast<size_t>(again.GetSize()));
    // "ShortCut" is also the start of "ShortCutText", so the next check proves that the plain
    // property was stored only together with this one.
    EXPECT_EQ(bytes.find("ShortCutText"), std::string::npos);
    EXPECT_NE(bytes.find("ShortCut"), std::string::npos);
}

} // namespace
} // namespace clmenus_items_test
