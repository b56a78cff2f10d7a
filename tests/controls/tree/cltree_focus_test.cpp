// Focus and selection: the order of the events of a focus change, vetoes and forced changes, the
// delayed focus notice on the platform's timer, muting, the multi-select options, the selection
// operations on a large tree against a plain reference, and focus and selection leaving hidden items.
#include "cltree_control_fixture.h"

#include "platform/rtl/sysutils.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace cltree_focus_test {

using namespace ClTreeTest;

namespace {

// ----- Focus -----------------------------------------------------------------------------------------

TEST_F(ClTreeBare, FocusingRaisesChangingThenSelectionThenFocused) {
    std::vector<TClTreeItem*> made = Fill(Tree.get(), 3, 0);
    TEventLog log(Tree.get());
    EXPECT_TRUE(Tree->DoSetFocused(made[0], false));
    EXPECT_EQ(log.Joined(), "changing R0, selected R0, focused R0");
    EXPECT_EQ(Tree->GetFocused(), made[0]);
    EXPECT_TRUE(made[0]->GetState(Cltree::StateFocused));

    // Single-select: the previous item is deselected before the new one is selected.
    Tree->SetMultiSelect(false);
    log.Lines.clear();
    Tree->SetFocused(made[1]);
    EXPECT_EQ(log.Joined(), "changing R1, deselected R0, selected R1, focused R1");
    EXPECT_FALSE(made[0]->GetState(Cltree::StateFocused));
    EXPECT_EQ(Tree->GetSelected(), made[1]);
    EXPECT_EQ(Tree->GetSelCount(), 1);

    // The focused item again: nothing at all.
    log.Lines.clear();
    EXPECT_FALSE(Tree->DoSetFocused(made[1], false));
    EXPECT_EQ(log.Joined(), "");
}

TEST_F(ClTreeBare, AVetoKeepsTheFocusUnlessTheChangeIsForced) {
    std::vector<TClTreeItem*> made = Fill(Tree.get(), 3, 0);
    Tree->SetMultiSelect(false);
    Tree->SetFocused(made[0]);
    TEventLog log(Tree.get());
    log.Allow = false;
    EXPECT_FALSE(Tree->DoSetFocused(made[1], false));
    EXPECT_EQ(Tree->GetFocused(), made[0]);
    EXPECT_EQ(log.Joined(), "changing R1");
    log.Lines.clear();
    EXPECT_TRUE(Tree->DoSetFocused(made[1], true));
    EXPECT_EQ(Tree->GetFocused(), made[1]);
    EXPECT_EQ(log.Joined(), "changing R1, deselected R0, selected R1, focused R1");
}

TEST_F(ClTreeBare, MultiSelectFocusTogglesTheItemsSelection) {
    std::vector<TClTreeItem*> made = Fill(Tree.get(), 3, 0);
    Tree->SetFocused(made[0]);
    Tree->SetFocused(made[1]);
    EXPECT_EQ(SelectionOf(Tree.get()), "R0 R1");
    made[2]->SetSelected(true);
    // Focusing an item that is selected but not focused deselects it.
    Tree->SetFocused(made[2]);
    EXPECT_EQ(SelectionOf(Tree.get()), "R0 R1");
    EXPECT_FALSE(made[2]->GetSelected());
    EXPECT_EQ(Tree->GetSelCount(), 2);
    EXPECT_EQ(Tree->GetNextSelected(made[1]), nullptr);
    EXPECT_EQ(Tree->GetNextSelected(made[2]), nullptr);
}

TEST_F(ClTreeBare, MutedFocusEventsAllowEveryChange) {
    std::vector<TClTreeItem*> made = Fill(Tree.get(), 3, 0);
    TEventLog log(Tree.get());
    log.Allow = false;
    Tree->SetFireFocusEvents(false);
    Tree->SetFireFocusEvents(false);
    Tree->SetFireFocusEvents(true);
    EXPECT_FALSE(Tree->GetFireFocusEvents());
    EXPECT_TRUE(Tree->DoSetFocused(made[1], false));
    EXPECT_EQ(log.Joined(), "selected R1");
    Tree->SetFireFocusEvents(true);
    EXPECT_TRUE(Tree->GetFireFocusEvents());
    log.Lines.clear();
    EXPECT_FALSE(Tree->DoSetFocused(made[2], false));
    // A refused change in multi-select mode passes the focused item to the view's selection once more
    // (which toggles it).
    EXPECT_EQ(log.Joined(), "changing R2, deselected R1");
    EXPECT_EQ(Tree->GetFocused(), made[1]);
}

TEST_F(ClTreeBare, AutoExpandAndAutoCollapseFollowTheFocus) {
    std::vector<TClTreeItem*> made = Fill(Tree.get(), 3, 2);
    Tree->SetAutoExpand(true);
    Tree->SetAutoCollapse(true);
    Tree->SetFocused(made[1]); // R0.0
    EXPECT_FALSE(made[0]->IsExpanded());
    Tree->SetFocused(made[0]);
    EXPECT_TRUE(made[0]->IsExpanded());
    Tree->SetFocused(made[4]); // R1.0: the old item (R0) is collapsed, R1.0 lies outside it
    EXPECT_FALSE(made[0]->IsExpanded());
    Tree->SetFocused(made[3]); // R1: R1.0 is collapsed, R1 is its ancestor and stays
    EXPECT_TRUE(made[3]->IsExpanded());
}

// The focus notice of a run of key presses comes once, ChangeDelay ms after the last of them (on the
// test clock).
TEST(ClTreeDelayedFocus, ThreeQuickChangesGiveOneNotice) {
    TTestClock clock;
    ClTreeTest::TCountingTree tree(nullptr);
    std::vector<TClTreeItem*> made = Fill(&tree, 4, 0);
    std::vector<std::pair<std::string, uint64_t>> notices;
    tree.SetOnItemFocused(
        [&](TObject*) { notices.emplace_back(Name(tree.GetFocused()), Windows::GetTickCount64()); });
    ASSERT_EQ(tree.GetChangeDelay(), 500);
    uint64_t last = 0;
    for (int i = 1; i <= 3; ++i) {
        last = Windows::GetTickCount64();
        EXPECT_TRUE(tree.DoSetFocusedEx(made[static_cast<size_t>(i)], false, true));
        clock.Advance(100);
    }
    EXPECT_TRUE(notices.empty());
    clock.Advance(399);
    EXPECT_TRUE(notices.empty()) << "not before the delay after the last change";
    clock.Advance(1);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].first, "R3");
    EXPECT_EQ(notices[0].second - last, 500u);
    clock.Advance(600);
    EXPECT_EQ(notices.size(), 1u);

    // A focus that moved on meanwhile without delay gets its own notice at once and the armed one
    // lapses.
    notices.clear();
    tree.DoSetFocusedEx(made[0], false, true);
    tree.SetFocused(made[1]);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].first, "R1");
    clock.Advance(700);
    EXPECT_EQ(notices.size(), 1u);
}

TEST(ClTreeDelayedFocus, WithoutADelayEveryChangeIsNoticedAtOnce) {
    ClTreeTest::TCountingTree tree(nullptr);
    std::vector<TClTreeItem*> made = Fill(&tree, 4, 0);
    tree.SetChangeDelay(0);
    int notices = 0;
    tree.SetOnItemFocused([&](TObject*) { ++notices; });
    for (int i = 1; i <= 3; ++i)
        tree.DoSetFocusedEx(made[static_cast<size_t>(i)], false, true);
    EXPECT_EQ(notices, 3);
}

TEST(ClTreeDelayedFocus, AnArmedItemThatIsDeletedIsNeverNoticed) {
    TTestClock clock;
    ClTreeTest::TCountingTree tree(nullptr);
    tree.SetChangeDelay(50);
    std::vector<TClTreeItem*> made = Fill(&tree, 3, 0);
    tree.DoSetFocusedEx(made[1], false, true);
    int notices = 0;
    tree.SetOnItemFocused([&](TObject*) { ++notices; });
    made[1]->Delete(); // the focus moves on to R2, forced, with its own notice
    EXPECT_EQ(notices, 1);
    clock.Advance(200);
    EXPECT_EQ(notices, 1);
}

// ----- Multi-select options --------------------------------------------------------------------------

TEST_F(ClTreeBare, TurningMultiSelectOffKeepsOnlyTheFocusedItemSelected) {
    std::vector<TClTreeItem*> made = Fill(Tree.get(), 4, 0);
    Tree->SetFocused(made[0]);
    made[1]->SetSelected(true);
    made[2]->SetSelected(true);
    ASSERT_EQ(Tree->GetSelCount(), 3);
    Tree->SetMultiSelect(false);
    EXPECT_EQ(Tree->GetSelectionList(), nullptr);
    EXPECT_EQ(Tree->GetSelCount(), 1);
    EXPECT_TRUE(made[0]->GetState(Cltree::StateSelected));
    EXPECT_FALSE(made[1]->GetState(Cltree::StateSelected));
    EXPECT_FALSE(made[2]->GetState(Cltree::StateSelected));
    EXPECT_EQ(Tree->GetSelected(), made[0]);
    EXPECT_EQ(Tree->GetNextSelected(nullptr), made[0]);
    // Back on, the selected item starts the list.
    Tree->SetMultiSelect(true);
    EXPECT_EQ(SelectionOf(Tree.get()), "R0");
    // Without a focused item nothing stays selected.
    Tree->SetFocused(nullptr);
    Tree->SetMultiSelect(false);
    EXPECT_EQ(Tree->GetSelCount(), 0);
}

TEST_F(ClTreeBare, MultiSelectLevelAndKeepSelectionWithinLevel) {
    std::vector<TClTreeItem*> made = Fill(Tree.get(), 2, 2); // R0 R0.0 R0.1 R1 R1.0 R1.1
    Tree->SetFocused(made[0]);
    made[3]->SetSelected(true);
    Tree->SetMultiSelectLevel(1);
    EXPECT_EQ(SelectionOf(Tree.get()), "R0"); // everything deselected, the focused item selected again
    Tree->SetFocused(made[1]);                // another level than R0: all deselected first
    EXPECT_EQ(SelectionOf(Tree.get()), "R0.0");
    Tree->SetFocused(made[4]);
    EXPECT_EQ(SelectionOf(Tree.get()), "R0.0 R1.0");

    Tree->SetMultiSelectLevel(-1);
    Tree->SetKeepSelectionWithinLevel(true);
    Tree->DeselectAll();
    Tree->SetFocused(made[2]);
    Tree->SetFocused(made[3]); // level 0 while R0.1 (level 1) is selected: not selected
    EXPECT_EQ(SelectionOf(Tree.get()), "R0.1");
    EXPECT_EQ(Tree->GetFocused(), made[3]);
    made[0]->SetSelected(true);
    EXPECT_EQ(SelectionOf(Tree.get()), "R0.1");
}

// ----- Selection operations on a large tree ----------------------------------------------------------

// 100 roots of 99 children: 10,000 items. Every third root is expanded, every seventh child is
// disabled.
class ClTreeSelection : public ClTreeBare {
protected:
    void SetUp() override {
        Made = Fill(Tree.get(), 100, 99);
        Tree->GetItems()->BeginUpdate();
        for (size_t i = 0; i < Made.size(); ++i) {
            TClTreeItem* item = Made[i];
            if (item->GetLevel() == 0 && (i / 100) % 3 == 0) item->Expand(false);
            if (item->GetLevel() == 1 && item->GetIndex() % 7 == 0) item->SetEnabled(false);
        }
        Tree->GetItems()->EndUpdate();
        ASSERT_EQ(Tree->GetItems()->GetCount(), 10000);
    }
    std::set<TClTreeItem*> Selected() const {
        std::set<TClTreeItem*> s;
        for (TClTreeItem* item : Made)
            if (item->GetSelected()) s.insert(item);
        EXPECT_EQ(static_cast<int32_t>(s.size()), Tree->GetSelCount());
        return s;
    }
    // The items from absolute index A to B (both included) that the rule keeps.
    std::set<TClTreeItem*> Expected(int A, int B, bool IncludeCollapsed, bool SelectDisabled) const {
        if (A > B) std::swap(A, B);
        std::set<TClTreeItem*> s;
        for (int i = A; i <= B; ++i) {
            TClTreeItem* item = Made[static_cast<size_t>(i)];
            bool underCollapsed = item->GetParent() && !item->GetParent()->IsExpanded() && i != A;
            // The walk enters a collapsed item's children only when the walk started inside them.
            if (!IncludeCollapsed && underCollapsed && item->GetParent()->GetAbsIndex() >= A) continue;
            if (SelectDisabled || item->GetEnabled()) s.insert(item);
        }
        return s;
    }
    std::vector<TClTreeItem*> Made;
};

TEST_F(ClTreeSelection, RangesSelectBothEndsInEitherDirection) {
    Tree->SelectRange(Made[150], Made[4321]);
    std::set<TClTreeItem*> forward = Selected();
    EXPECT_EQ(forward, Expected(150, 4321, true, true));
    Tree->DeselectAll();
    EXPECT_EQ(Tree->GetSelCount(), 0);
    Tree->SelectRange(Made[4321], Made[150]);
    EXPECT_EQ(Selected(), forward);
    Tree->DeselectAll();
    Tree->SelectRange(Made[777], Made[777]);
    EXPECT_EQ(Tree->GetSelCount(), 0);
    // Nil stands for the first item.
    Tree->SelectRange(nullptr, Made[42]);
    EXPECT_EQ(Selected(), Expected(0, 42, true, true));
}

TEST_F(ClTreeSelection, RangesPassOverCollapsedSubtreesAndDisabledItemsWhenAsked) {
    Tree->SelectRange2(Made[50], Made[950], false, false);
    EXPECT_EQ(Selected(), Expected(50, 950, false, false));
    Tree->DeselectAll();
    Tree->SetIgnoreEnabled(true);
    Tree->SelectRange2(Made[50], Made[950], false, false);
    EXPECT_EQ(Selected(), Expected(50, 950, false, true));
}

TEST_F(ClTreeSelection, SelectAllAndInversion) {
    Tree->SelectAll();
    EXPECT_EQ(Tree->GetSelCount(), 10000);
    Tree->InvertSelection();
    EXPECT_EQ(Tree->GetSelCount(), 0);
    // Inverting a range selects its complement.
    Tree->SelectRange(Made[1000], Made[8999]);
    std::set<TClTreeItem*> range = Selected();
    Tree->InvertSelection();
    std::set<TClTreeItem*> inverted = Selected();
    EXPECT_EQ(inverted.size(), 10000u - range.size());
    for (TClTreeItem* item : range)
        EXPECT_EQ(inverted.count(item), 0u);
    // The selection list follows selection order; in tree order on request.
    TClList ordered;
    Tree->AllSelectedEx(&ordered, true);
    ASSERT_EQ(ordered.GetCount(), static_cast<int32_t>(inverted.size()));
    EXPECT_EQ(ordered.First(), Made[0]);
    TClList copy;
    Tree->AllSelected(&copy);
    EXPECT_EQ(copy.GetCount(), ordered.GetCount());
}

TEST_F(ClTreeSelection, WithoutTheFilterSelectAllExSkipsCollapsedSubtrees) {
    Tree->SelectAllEx(false);
    std::set<TClTreeItem*> expected;
    for (TClTreeItem* item : Made)
        if (item->GetFullExpand()) expected.insert(item);
    EXPECT_EQ(Selected(), expected);
    Tree->InvertSelectionEx(true);
    EXPECT_EQ(Tree->GetSelCount(), 10000 - static_cast<int32_t>(expected.size()));
    Tree->DeselectAllEx(true);
    EXPECT_EQ(Tree->GetSelCount(), 0);
}

TEST_F(ClTreeSelection, DeselectAllKeepsItemsTheFilterHides) {
    Tree->SelectAll();
    Tree->SetFilteredVisibility(true);
    Made[200]->SetHidden(true); // R2 with its children
    Made[5]->SetHidden(true);
    Tree->DeselectAll();
    std::set<TClTreeItem*> kept = Selected();
    EXPECT_EQ(kept.size(), 101u);
    EXPECT_EQ(kept.count(Made[5]), 1u);
    EXPECT_EQ(kept.count(Made[250]), 1u);
    Tree->DeselectAllEx(true);
    EXPECT_EQ(Tree->GetSelCount(), 0);
}

// ----- Items hidden by the filter --------------------------------------------------------------------

TEST_F(ClTreeBare, HiddenFocusMovesToTheNearestShownItemBeforeIt) {
    std::vector<TClTreeItem*> made = Fill(Tree.get(), 4, 0);
    Tree->SetFilteredVisibility(true);
    Tree->SetFocused(made[2]);
    made[2]->SetHidden(true);
    EXPECT_EQ(Tree->GetFocused(), made[1]);
    // None before it: the nearest after it.
    Tree->SetFocused(made[0]);
    made[1]->SetHidden(false);
    made[1]->SetHidden(true);
    made[0]->SetHidden(true);
    EXPECT_EQ(Tree->GetFocused(), made[3]);
}

TEST_F(ClTreeBare, TheFirstItemIsACandidateForTheHiddenFocus) {
    std::vector<TClTreeItem*> made = Fill(Tree.get(), 3, 0);
    Tree->SetFilteredVisibility(true);
    Tree->SetFocused(made[2]);
    Tree->GetItems()->BeginUpdate();
    made[1]->SetHidden(true);
    made[2]->SetHidden(true);
    Tree->GetItems()->EndUpdate();
    // Only the item at index 0 is shown, before the focused one; nothing follows it.
    EXPECT_EQ(Tree->GetFocused(), made[0]);
}

TEST_F(ClTreeBare, AHiddenChildGivesTheFocusAndSelectionToItsParent) {
    std::vector<TClTreeItem*> made = Fill(Tree.get(), 2, 2);
    Tree->SetFilteredVisibility(true);
    Tree->SetFocused(made[2]); // R0.1
    Tree->SetSelected(made[2]);
    made[2]->SetHidden(true);
    EXPECT_EQ(Tree->GetFocused(), made[0]);
    EXPECT_EQ(Tree->GetSelected(), made[0]);
    EXPECT_FALSE(made[2]->GetSelected());
    // All hidden: the focus goes.
    Tree->GetItems()->BeginUpdate();
    made[0]->SetHidden(true);
    made[3]->SetHidden(true);
    Tree->GetItems()->EndUpdate();
    EXPECT_EQ(Tree->GetFocused(), nullptr);
}

} // namespace
} // namespace cltree_focus_test
