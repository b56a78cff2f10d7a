/*
 * Exercises the behaviour of a single tree item: its defaults, hierarchy queries, state bits,
 * selection, expansion, hiding, geometry and text. Nearly every test builds a fresh six-item
 * fixture, calls one item, then reads the effect back from three places: the item's getters, the
 * public fields of the test tree, and the event log. Much of an item's work ends in its tree, so
 * option fields such as MultiSelect or FilteredVisibility are switched mid-test to change what the
 * same call does. Building the fixture already writes to the log, so tests that compare log
 * contents clear it first.
 */
#include "cltree_testtree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cltree_item_test {

namespace {

using namespace Cltree;

// A(A1(A11) A2) B(B1)
struct Tree : TTestTree {
    // Borrowed pointers: the tree owns the items. In pre-order they stand at absolute indexes A 0,
    // A1 1, A11 2, A2 3, B 4, B1 5, which the navigation checks rely on.
    TClTreeItem *A, *A1, *A11, *A2, *B, *B1;
    Tree() {
        // A null parent gives a root-level item. The order of the calls matters: a parent has to
        // exist before its children, and siblings line up in the order they are added.
        A = Add(nullptr, "A");
        A1 = Add(A, "A1");
        A11 = Add(A1, "A11");
        A2 = Add(A, "A2");
        B = Add(nullptr, "B");
        B1 = Add(B, "B1");
    }
};

TEST(ClTreeItem, NewItemStartsWithTheDocumentedDefaults) {
    // With a null owner there is no tree to consult, so the getters must answer from the item's
    // own fields.
    TClTreeItem item(nullptr);
    // Raw bit positions, together 0x128783, so moving a flag to another bit fails here even if the
    // code that uses the flag by name still agrees with itself.
    EXPECT_EQ(item.GetOptionFlags(), (1u << 0) | (1u << 1) | (1u << 7) | (1u << 8) | (1u << 9) | (1u << 10) |
                                         (1u << 15) | (1u << 17) | (1u << 20));
    EXPECT_EQ(item.GetStateWord(), 0);
    EXPECT_EQ(item.GetImageIndex(), -1);
    EXPECT_EQ(item.GetStImageIndex(), -1);
    EXPECT_EQ(item.GetImageIndex2(), -1);
    EXPECT_EQ(item.GetStImageIndex2(), -1);
    EXPECT_EQ(item.GetOverlayIndex(), -1);
    EXPECT_EQ(item.GetOverlayIndex2(), -1);
    EXPECT_EQ(item.GetCheckBoxState(), cbUnchecked);
    EXPECT_EQ(item.GetCheckBoxType(), ectCheckBox);
    EXPECT_EQ(item.GetBorderSpaceColor(), clWindow);
    EXPECT_EQ(item.GetHeightWord(), 0xFFFFu);
    EXPECT_EQ(item.GetStaticData(), nullptr);
    EXPECT_EQ(item.GetCount(), 0);
    EXPECT_TRUE(item.GetEnabled());
    EXPECT_TRUE(item.GetOwnerHeight());
    EXPECT_FALSE(item.GetHidden());
}

TEST(ClTreeItem, NavigationAnswersFollowTheHierarchy) {
    Tree t;
    // The hidden root holds A, but a root-level item reports no parent.
    EXPECT_EQ(t.A->GetParent(), nullptr);
    EXPECT_EQ(t.A11->GetParent(), t.A1);
    EXPECT_EQ(t.A->GetLevel(), 0);
    EXPECT_EQ(t.A11->GetLevel(), 2);
    EXPECT_EQ(t.A11->GetAncestor(), t.A);
    EXPECT_EQ(t.B->GetAncestor(), t.B);
    EXPECT_TRUE(t.A11->IsUnder(t.A));
    // An item counts as being under itself.
    EXPECT_TRUE(t.A11->IsUnder(t.A11));
    EXPECT_FALSE(t.A->IsUnder(t.A11));
    EXPECT_FALSE(t.A->IsUnder(nullptr));
    // The hidden root is not accepted as an ancestor, although A hangs directly from it.
    EXPECT_FALSE(t.A->IsUnder(t.Items.GetRoot()));
    EXPECT_TRUE(t.A11->HasAsParent(t.A1));
    EXPECT_EQ(t.A->IndexOf(t.A2), 1);
    EXPECT_EQ(t.A->IndexOf(t.B1), -1);
    EXPECT_EQ(t.A->GetCount(), 2);
    EXPECT_EQ(t.A->GetItems(1), t.A2);
    // The two child getters treat a bad index differently. GetItems answers null on the childless
    // A11 but raises a list error past the end of A's two children, while GetChildByIndex raises
    // the tree's own error in both cases.
    EXPECT_EQ(t.A11->GetItems(0), nullptr);
    EXPECT_THROW(t.A->GetItems(2), EClListError);
    EXPECT_EQ(t.A->GetChildByIndex(0), t.A1);
    for (int32_t bad : {-1, 2})
        EXPECT_EQ(MessageOf<EClTreeError>([&] { t.A->GetChildByIndex(bad); }), SItemIndexOutOfBounds);
    EXPECT_EQ(MessageOf<EClTreeError>([&] { t.A11->GetChildByIndex(0); }), SItemIndexOutOfBounds);
    EXPECT_EQ(t.A->GetChildIndex(t.A2), 1);
    EXPECT_EQ(t.A->GetChildIndex(t.B), -1);
    EXPECT_EQ(t.B->GetIndex(), 1);
    EXPECT_TRUE(t.A->GetHasChildren());
    EXPECT_FALSE(t.A2->GetHasChildren());
    // Counts all descendants, not just direct children: A1, A11 and A2 make 3, where GetCount
    // gives 2.
    EXPECT_EQ(t.A->GetChildrenCount(), 3);
    EXPECT_EQ(t.Items.GetRoot()->GetChildrenCount(), 6);
    EXPECT_EQ(t.A->GetFirstChild(), t.A1);
    EXPECT_EQ(t.A->GetLastChild(), t.A2);
    EXPECT_EQ(t.A2->GetFirstChild(), nullptr);
    EXPECT_EQ(t.A2->GetFirstSibling(), t.A1);
    EXPECT_EQ(t.A1->GetLastSibling(), t.A2);
    EXPECT_EQ(t.A1->GetNextSibling(), t.A2);
    EXPECT_EQ(t.A2->GetNextSibling(), nullptr);
    EXPECT_EQ(t.A1->GetPrevSibling(), nullptr);
    EXPECT_EQ(t.B->GetPrevSibling(), t.A);
    EXPECT_EQ(t.A->GetNextChild(t.A1), t.A2);
    EXPECT_EQ(t.A->GetPrevChild(t.A1), nullptr);
    // The last item of the sub-tree in pre-order, which for a childless item is the item itself.
    EXPECT_EQ(t.A->GetLastSubItem(), t.A2);
    EXPECT_EQ(t.A1->GetLastSubItem(), t.A11);
    EXPECT_EQ(t.A2->GetLastSubItem(), t.A2);
    // GetNext and GetPrev walk in pre-order regardless of expansion. A11 has no child or later
    // sibling, so the walk climbs to A1's sibling A2; going back from A2 enters A1 and ends at its
    // deepest last item.
    EXPECT_EQ(t.A11->GetNext(), t.A2);
    EXPECT_EQ(t.A2->GetPrev(), t.A11);
    EXPECT_EQ(t.A->GetPrev(), nullptr);
    EXPECT_EQ(t.B1->GetNext(), nullptr);
    EXPECT_EQ(t.Items.GetRoot()->GetNext(), t.A);
    EXPECT_EQ(t.A11->GetAbsIndex(), 2);
}

TEST(ClTreeItem, VisibleNavigationJumpsOverCollapsedAndHiddenBranches) {
    Tree t;
    // Everything collapsed: A B.
    EXPECT_FALSE(t.A1->GetFullExpand());
    // Full expansion looks at the ancestors only, so A passes although it is collapsed itself.
    EXPECT_TRUE(t.A->GetFullExpand());
    EXPECT_EQ(t.A->GetNextVisible(), t.B);
    EXPECT_EQ(t.B->GetPrevVisible(), t.A);
    // A start item that is not shown still gets an answer: the walk leaves the collapsed branch of
    // A and continues at B.
    EXPECT_EQ(t.A11->GetNextVisible(), t.B);
    EXPECT_EQ(t.B1->GetPrevVisible(), t.B);
    EXPECT_FALSE(t.A1->IsVisible());
    t.A->Expand(true);
    EXPECT_EQ(t.A11->GetNextVisible(), t.A2);
    EXPECT_EQ(t.B->GetPrevVisible(), t.A2);
    EXPECT_TRUE(t.A11->IsVisible());
    t.A1->SetHidden(true);
    EXPECT_EQ(t.A->GetNextVisible(), t.A1); // the filter is off
    t.FilteredVisibility = true;
    // Hiding A1 takes its whole branch out, so A11 is skipped as well, though its own hidden flag
    // is clear.
    EXPECT_EQ(t.A->GetNextVisible(), t.A2);
    EXPECT_EQ(t.A2->GetPrevVisible(), t.A);
    EXPECT_FALSE(t.A11->IsVisible());
    EXPECT_FALSE(t.A11->GetFullyVisible());
    EXPECT_TRUE(t.Items.GetRoot()->IsVisible());
    EXPECT_EQ(t.A->GetFirstVisibleChild(), t.A2);
    EXPECT_TRUE(t.A->GetHasVisibleChildren());
    t.A2->SetHidden(true);
    // Both children are still there, but with the filter on neither counts as visible.
    EXPECT_FALSE(t.A->GetHasVisibleChildren());
    EXPECT_EQ(t.A->GetFirstVisibleChild(), nullptr);
    t.FilteredVisibility = false;
    EXPECT_TRUE(t.A->GetHasVisibleChildren());
    EXPECT_EQ(t.A->GetFirstVisibleChild(), t.A1);
    EXPECT_FALSE(t.A2->GetHasVisibleChildren());
}

TEST(ClTreeItem, FullNameJoinsTheTextsFromTheRootLevelDown) {
    Tree t;
    EXPECT_EQ(t.A11->GetFullName(u"\\"), u"\\A\\A1\\A11");
    EXPECT_EQ(t.A11->GetFullNameEx(u"\\", false), u"A\\A1\\A11");
    EXPECT_EQ(t.A11->GetFullNameEx(u"\\", true), u"\\A\\A1\\A11");
    // A separator made of one NUL character means no separator at all; the NULs do not end up in
    // the result.
    EXPECT_EQ(t.A11->GetFullName(WideString(1, u'\0')), u"AA1A11");
    EXPECT_EQ(t.A->GetFullName(u"/"), u"/A");
}

TEST(ClTreeItem, StateBitsAboveFifteenAnswerFalseAndOnlySomeAreSettable) {
    Tree t;
    // The state word has 16 bits, so valid numbers run from 0 to 15. Anything outside answers
    // false instead of raising.
    EXPECT_FALSE(t.A->GetState(16));
    EXPECT_FALSE(t.A->GetState(-1));
    t.Log.clear();
    // SetState ignores these three bits: the word stays 0 and no event is raised. Selection and
    // expansion have their own methods, which also keep the list and the events in step.
    t.A->SetState(StateSelected, true);
    t.A->SetState(StateExpanded, true);
    t.A->SetState(0, true);
    EXPECT_EQ(t.A->GetStateWord(), 0);
    EXPECT_TRUE(t.Log.empty());
    for (int32_t bit : {StateCut, StateUnderlined, StateBold, StateItalic, StateStrikedOut}) {
        t.A->SetState(bit, true);
        EXPECT_TRUE(t.A->GetState(bit)) << bit;
    }
    EXPECT_EQ(t.Log.size(), 5u);
    t.A->SetState(StateBold, true); // unchanged: no event
    EXPECT_EQ(t.Log.size(), 5u);
    EXPECT_EQ(t.Log.back(), "change A 1");
    // Bold and italic change the width: the range is recomputed now or when the bracket ends.
    int32_t defined = t.HRangeDefined;
    t.A->SetState(StateBold, false);
    EXPECT_EQ(t.HRangeDefined, defined + 1);
    // Inside a bracket the item only leaves a request with the tree. The counter therefore stays
    // at the single recompute made by the unbracketed change before it.
    t.Items.BeginUpdate();
    t.A->SetState(StateItalic, false);
    EXPECT_TRUE(t.Requested.Contains(tchStaleHRange));
    t.Items.EndUpdate();
    EXPECT_EQ(t.HRangeDefined, defined + 1);
}

TEST(ClTreeItem, FocusStateGoesThroughTheTree) {
    Tree t;
    // Unlike the selected and expanded bits, this one is passed on to the tree, so the bit and the
    // tree's focused item change together.
    t.A1->SetState(StateFocused, true);
    EXPECT_EQ(t.GetFocused(), t.A1);
    EXPECT_TRUE(t.A1->GetState(StateFocused));
    t.A2->SetState(StateFocused, false); // not the focused item: nothing
    EXPECT_EQ(t.GetFocused(), t.A1);
    t.A1->SetState(StateFocused, false);
    EXPECT_EQ(t.GetFocused(), nullptr);
    EXPECT_FALSE(t.A1->GetState(StateFocused));
}

TEST(ClTreeItem, MultiSelectionKeepsTheListAndTheFlagsTogether) {
    Tree t;
    t.Log.clear();
    t.A->SetSelected(true);
    t.B->SetSelected(true);
    EXPECT_TRUE(t.A->GetSelected());
    EXPECT_TRUE(t.A->GetState(StateSelected));
    EXPECT_EQ(t.SelectionList.GetCount(), 2);
    EXPECT_TRUE(t.AllRequested.Contains(tchSelectionChanged));
    EXPECT_EQ(t.Log, (std::vector<std::string>{"selchange A", "selchange B"}));
    // Set by hand so that the deselection below has a reference to drop; left alone, it would name
    // an item that is no longer selected.
    t.Selected = t.A;
    t.A->SetSelected(false);
    EXPECT_FALSE(t.A->GetSelected());
    EXPECT_EQ(t.Selected, nullptr);
    EXPECT_EQ(t.SelectionList.GetCount(), 1);
    // Within one level only.
    t.KeepSelectionWithinLevel = true;
    // B, at level 0, is still selected, so A1 at level 1 is refused while A at level 0 is
    // accepted.
    t.A1->SetSelected(true);
    EXPECT_FALSE(t.A1->GetSelected());
    t.A->SetSelected(true);
    EXPECT_TRUE(t.A->GetSelected());
    // Single-select trees keep no list: the item only repaints.
    t.MultiSelect = false;
    int32_t updates = t.ViewUpdates;
    t.A2->SetSelected(true);
    EXPECT_FALSE(t.A2->GetSelected());
    EXPECT_EQ(t.ViewUpdates, updates + 1);
}

TEST(ClTreeItem, ExpandRaisesItsEventsEveryTimeAndCanBeRefused) {
    Tree t;
    t.Log.clear();
    // Expand does not check the current state: the second call on an already open A raises both
    // events again, giving four entries. SetExpanded is the variant that skips a call without
    // effect.
    t.A->Expand(false);
    t.A->Expand(false);
    EXPECT_EQ(t.Log, (std::vector<std::string>{"expanding A", "expand A", "expanding A", "expand A"}));
    t.OnItemExpanding = [](TClTreeItem*, bool& Can) { Can = false; };
    t.B->Expand(false);
    EXPECT_FALSE(t.B->IsExpanded());
    t.OnItemExpanding = nullptr;
    // The recursive form marks the childless A11 as expanded too.
    t.A->Expand(true);
    EXPECT_TRUE(t.A1->IsExpanded());
    EXPECT_TRUE(t.A11->IsExpanded());
    t.A->Collapse(false);
    EXPECT_FALSE(t.A->IsExpanded());
    EXPECT_TRUE(t.A1->IsExpanded()); // kept for when A opens again
    t.OnItemCollapsing = [](TClTreeItem*, bool& Can) { Can = false; };
    t.A1->Collapse(false);
    EXPECT_TRUE(t.A1->IsExpanded());
    t.ExpectSound();
}

TEST(ClTreeItem, SetExpandedChangesOnlyWhenDifferent) {
    Tree t;
    t.Log.clear();
    t.A->SetExpanded(false);
    EXPECT_TRUE(t.Log.empty());
    t.A->SetExpanded(true);
    EXPECT_TRUE(t.A->IsExpanded());
    t.A->SetExpanded(false);
    EXPECT_FALSE(t.A->IsExpanded());
    // Two real changes, each with an event before and one after; the first call changed nothing
    // and added none.
    EXPECT_EQ(t.Log.size(), 4u);
}

TEST(ClTreeItem, MakeFullyExpandedOpensEveryAncestorButNotTheItem) {
    Tree t;
    t.A11->MakeFullyExpanded(true);
    EXPECT_TRUE(t.A->IsExpanded());
    EXPECT_TRUE(t.A1->IsExpanded());
    EXPECT_FALSE(t.A11->IsExpanded());
    EXPECT_TRUE(t.A11->GetFullExpand());
    // False is not the reverse operation: the ancestors stay open.
    t.A11->MakeFullyExpanded(false);
    EXPECT_TRUE(t.A1->IsExpanded());
    t.ExpectSound();
}

TEST(ClTreeItem, CollapseMovesTheFocusUpAndDeselectsChildrenWhenAsked) {
    Tree t;
    t.A->Expand(true);
    t.MoveFocusOnCollapse = true;
    t.DeselectChildrenOnCollapse = true;
    t.A->SetSelected(true);
    t.A11->SetSelected(true);
    // The focus sits two levels below A, so the collapse has to lift it past A1 to the item being
    // collapsed.
    t.SetFocused(t.A11);
    t.A->Collapse(false);
    EXPECT_EQ(t.GetFocused(), t.A);
    EXPECT_FALSE(t.A11->GetSelected());
    // Only descendants are deselected; the collapsed item keeps its own selection.
    EXPECT_TRUE(t.A->GetSelected());
    EXPECT_FALSE(t.AutoExpand);
    // With exactly one selected item the focus moves with AutoExpand off and the old item is deselected.
    t.A->Expand(false);
    // Leaves A2 as the only selected item once it is selected below, which is the condition for
    // this case. With DeselectChildrenOnCollapse off, A2's later deselection can only come from
    // the focus move.
    t.A->SetSelected(false);
    t.DeselectChildrenOnCollapse = false;
    t.A2->SetSelected(true);
    t.SetFocused(t.A2);
    t.AutoExpand = true;
    // Starts as true so that the check fails if the focus handler never runs.
    bool autoExpandDuringFocus = true;
    t.OnItemFocused = [&] { autoExpandDuringFocus = t.AutoExpand; };
    t.A->Collapse(false);
    EXPECT_EQ(t.GetFocused(), t.A);
    EXPECT_FALSE(autoExpandDuringFocus);
    EXPECT_TRUE(t.AutoExpand);
    EXPECT_FALSE(t.A2->GetSelected());
    // Without MoveFocusOnCollapse the focus stays on the hidden item.
    t.MoveFocusOnCollapse = false;
    t.A->Expand(false);
    t.SetFocused(t.A1);
    t.A->Collapse(false);
    EXPECT_EQ(t.GetFocused(), t.A1);
    t.ExpectSound();
    t.OnItemFocused = nullptr; // autoExpandDuringFocus goes before t
}

TEST(ClTreeItem, HidingAndShowing) {
    Tree t;
    t.A11->SetHidden(true);
    EXPECT_TRUE(t.A11->GetHidden());
    EXPECT_FALSE(t.A11->GetFullyVisible());
    EXPECT_TRUE(t.AllRequested.Contains(tchAutoSizePending));
    t.A1->SetHidden(true);
    // Showing an item fully also clears the hidden flag of its hidden parent, otherwise A11 would
    // still not appear.
    t.A11->SetFullyVisible(true);
    EXPECT_FALSE(t.A1->GetHidden());
    EXPECT_FALSE(t.A11->GetHidden());
    // A hidden root-level item has no parent to go through and stays as it is.
    t.B->SetHidden(true);
    t.B->SetFullyVisible(true);
    EXPECT_TRUE(t.B->GetHidden());
    // With columns shown and no bracket open the main column is sized at once.
    t.ShowColumns = true;
    int32_t sized = t.AutoSized;
    t.A2->SetHidden(true);
    EXPECT_EQ(t.AutoSized, sized + 1);
}

TEST(ClTreeItem, FlagGettersWithTheirTwoExceptions) {
    struct Flagged : TClTreeItem {
        using TClTreeItem::TClTreeItem;
        // Writes the protected flag word directly, so no event or tree request gets in the way of
        // testing the getters.
        void Set(uint32_t Mask, bool Value) { FFlags = Value ? FFlags | Mask : FFlags & ~Mask; }
    };
    TTestTree tree;
    // The collection creates its items from the given class, which is what makes the static casts
    // below valid. It is declared after the tree it points to and so is destroyed before it.
    TClTreeItems items(&tree, ClTreeItemClassOf<Flagged>);
    auto* root = static_cast<Flagged*>(items.AddItem(nullptr));
    auto* child = static_cast<Flagged*>(items.AddItem(root));
    root->Set(FlagSuppressButtons, true);
    child->Set(FlagSuppressButtons, true);
    EXPECT_TRUE(root->GetSuppressButtons());
    tree.ShowRootButtons = false;
    // The flag is still set; the getter overrides it for root-level items while the tree shows no
    // root buttons. The child is unaffected.
    EXPECT_FALSE(root->GetSuppressButtons());
    EXPECT_TRUE(child->GetSuppressButtons());
    child->Set(FlagMultiline, true);
    // Multiline turns owner height off only while the tree adjusts multiline heights. The stored
    // owner-height flag is untouched, so the answer returns to true when that option goes off.
    EXPECT_FALSE(child->GetOwnerHeight());
    tree.AdjustMultilineHeight = false;
    EXPECT_TRUE(child->GetOwnerHeight());
}

TEST(ClTreeItem, ViewRequestsGoToTheTree) {
    Tree t;
    t.A->MakeVisible();
    EXPECT_EQ(t.EnsuredVisible, t.A);
    t.A1->EditText();
    EXPECT_EQ(t.Edited, t.A1);
    EXPECT_EQ(t.EditedSection, -1);
    t.A1->EndEdit(true);
    EXPECT_EQ(t.EditEnded, 2);
    t.ItemRect = {0, 17, 200, 34};
    // An item outside the view gets an empty rectangle, even though the tree has one to offer.
    EXPECT_EQ(t.A->DisplayRect(false), (TRect{}));
    t.InView = t.A;
    EXPECT_EQ(t.A->DisplayRect(false), (TRect{0, 17, 200, 34}));
    // The text-only form keeps the vertical extent, 17 to 34, but its width comes from painting
    // and is still 0.
    EXPECT_EQ(t.A->DisplayRect(true), (TRect{0, 17, 0, 34})); // nothing painted yet
    t.DropTarget = t.B;
    EXPECT_TRUE(t.B->GetDropTarget());
    EXPECT_FALSE(t.A->GetDropTarget());
}

TEST(ClTreeItem, TextChangesRaiseTheirEventAndAskForASortWhenTheTreeSortsOnAdd) {
    Tree t;
    t.Log.clear();
    t.A->SetText(u"Z");
    EXPECT_EQ(t.A->GetText(), u"Z");
    // The entry names the item Z, so the new text is already in place when the event is raised.
    // The trailing number is the kind of change: 0 for the text, 3 for column texts.
    EXPECT_EQ(t.Log, (std::vector<std::string>{"change Z 0"}));
    EXPECT_FALSE(t.AllRequested.Contains(tchSortPending));
    t.SortMode = smAdd;
    t.A->SetText(u"Y");
    EXPECT_TRUE(t.AllRequested.Contains(tchSortPending));
    t.Log.clear();
    // Changing the list of column texts directly still reaches the item, which raises the change
    // event itself.
    t.A->GetColText()->Add(u"col");
    EXPECT_EQ(t.Log, (std::vector<std::string>{"change Y 3"}));
    t.A->SetHint(u"hint");
    EXPECT_EQ(t.A->GetHint(), u"hint");
}

} // namespace
} // namespace cltree_item_test
