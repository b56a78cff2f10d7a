/*
 * Edits small item trees by inserting, moving, exchanging, assigning, detaching and deleting, then
 * compares the result with text pictures of the tree. One string nests children in brackets, the
 * other lists the all-items list in pre-order, and the two must agree after an edit. The usual
 * start is a seven-item fixture built anew for a test or a loop pass, because edits invalidate its
 * item pointers. Event handlers that delete items or raise in the middle of an operation check
 * that the operation survives them, and counters of opened and closed update brackets show whether
 * a refused or failed call left a trace.
 */
#include "cltree_testtree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cltree_structure_test {

namespace {

using namespace Cltree;

// r(a b c) s(d) t
struct Tree : TTestTree {
    // Edits do not update these pointers. Once an item is deleted, its pointer may only be
    // compared by address, not followed.
    TClTreeItem *r, *a, *b, *c, *s, *d, *t;
    Tree() {
        r = Add(nullptr, "r");
        a = Add(r, "a");
        b = Add(r, "b");
        c = Add(r, "c");
        s = Add(nullptr, "s");
        d = Add(s, "d");
        t = Add(nullptr, "t");
    }
    // The shape and the check that the all-items list still follows it.
    std::string Check() {
        ExpectSound();
        return Shape();
    }
};

TEST(ClTreeStructure, AddingToAnItemInTheMiddleKeepsThePreOrder) {
    Tree t;
    t.Add(t.a, "a1");
    // The new last child of r belongs behind c in the list, not at the list's end: s, d and t each
    // shift by one to make room.
    t.Add(t.r, "e");
    // InsertItem gives the item no text, so it shows as an empty name: the blank before d in the
    // shape and the double blank in the flat list.
    t.Items.InsertItem(0, t.s);
    EXPECT_EQ(t.Check(), "r(a(a1) b c e) s( d) t");
    EXPECT_EQ(t.Flat(), "r a a1 b c e s  d t");
}

TEST(ClTreeStructure, InsertChildAtTheEndAndAtTheStart) {
    Tree t;
    // At the count: after the last descendant of the current last child.
    t.Add(t.c, "c1");
    // r has three children, so 3 is the largest index an insertion accepts here, one more than
    // SetIndex would take.
    TClTreeItem* x = t.Items.InsertItem(3, t.r);
    x->SetText(u"x");
    // At 0 on an item without children: right after the item.
    TClTreeItem* y = t.Items.InsertItem(0, t.t);
    y->SetText(u"y");
    EXPECT_EQ(t.Check(), "r(a b c(c1) x) s(d) t(y)");
    // Counted from 0, c1 stands at 4 and x at 5. Had x gone right behind c it would have split c
    // from its child. y closes the list at 9.
    EXPECT_EQ(t.Flat(), "r a b c c1 x s d t y");
}

TEST(ClTreeStructure, SetIndexReachesEveryPositionUpAndDown) {
    // All nine pairs are tried, the moves onto the item's own place included. The index is the
    // final position, so moving from 0 to 2 turns a b c into b c a.
    for (int32_t from = 0; from < 3; ++from)
        for (int32_t to = 0; to < 3; ++to) {
            Tree t;
            TClTreeItem* item = t.r->GetItems(from);
            item->SetIndex(to);
            EXPECT_EQ(item->GetIndex(), to) << from << "->" << to;
            EXPECT_EQ(item->GetParent(), t.r);
            t.ExpectSound();
        }
    for (int32_t to = 0; to < 3; ++to) {
        Tree t;
        t.r->SetIndex(to);
        EXPECT_EQ(t.r->GetIndex(), to);
        t.ExpectSound();
    }
    Tree t;
    // With three children the valid range is 0 to 2. SetIndex refuses 3 instead of taking it as
    // the end, unlike MoveToIns within the same parent.
    for (int32_t bad : {-1, 3})
        EXPECT_EQ(MessageOf<EClTreeError>([&] { t.a->SetIndex(bad); }), SItemIndexOutOfBounds);
    EXPECT_EQ(t.Check(), "r(a b c) s(d) t");
}

TEST(ClTreeStructure, MoveToInsWithinTheParentPastTheEndMakesTheItemLast) {
    Tree t;
    // 3 is the child count while a is still in place. With a taken out only two siblings remain,
    // so the index is past the end and is cut down to the last position.
    t.a->MoveToIns(t.r, 3);
    EXPECT_EQ(t.Check(), "r(b c a) s(d) t");
    // Any index beyond the count as well, also at the root level.
    for (int32_t index : {4, 100}) {
        t.b->MoveToIns(t.r, index);
        EXPECT_EQ(t.Check(), "r(c a b) s(d) t") << index;
        // This move and the one of s at the end of the pass restore r(b c a) s(d) t, so the second
        // index starts from the same tree as the first.
        t.b->MoveToIns(t.r, 0);
        t.s->MoveToIns(nullptr, index);
        EXPECT_EQ(t.Check(), "r(b c a) t s(d)") << index;
        t.s->MoveToIns(nullptr, 1);
    }
    t.a->MoveToIns(t.r, 0);
    t.a->MoveToIns(t.r, 3);
    EXPECT_EQ(t.Check(), "r(b c a) s(d) t");
    t.a->MoveToIns(t.r, 0);
    // The index counts the siblings without the moved item: from a b c, taking a out leaves b c,
    // and position 1 gives b a c.
    t.a->MoveToIns(t.r, 1);
    EXPECT_EQ(t.Check(), "r(b a c) s(d) t");
    // A null parent stands for the root level, where a lands between r and s.
    t.a->MoveToIns(nullptr, 1);
    EXPECT_EQ(t.Check(), "r(b c) a s(d) t");
    t.r->MoveToIns(t.d, 0);
    EXPECT_EQ(t.Check(), "a s(d(r(b c))) t");
    EXPECT_EQ(t.Flat(), "a s d r b c t");
}

TEST(ClTreeStructure, MoveIntoOwnSubtreeIsRefusedAndChangesNothing) {
    Tree t;
    t.Add(t.a, "a1");
    TClTreeItem* a1 = t.a->GetItems(0);
    // Comparing this counter afterwards shows that the refusal comes before an update bracket is
    // opened, so there is nothing to undo.
    int32_t opened = t.Opened;
    for (TClTreeItem* target : {t.a, a1})
        EXPECT_EQ(MessageOf<EClTreeError>([&] { t.r->MoveToIns(target, 0); }), SCantMoveToSubitem);
    EXPECT_EQ(MessageOf<EClTreeError>([&] { t.r->MoveTo(a1); }), SCantMoveToSubitem);
    // Adding r as a child of b would hang it below its own child. The mode has to be resolved to
    // the new parent before the cycle check can see this.
    EXPECT_EQ(MessageOf<EClTreeError>([&] { t.r->MoveToItem(t.b, naAddChild); }), SCantMoveToSubitem);
    EXPECT_EQ(t.Opened, opened);
    // Moving to itself does nothing at all.
    t.r->MoveTo(t.r);
    t.r->MoveToIns(t.r, 0);
    EXPECT_EQ(t.Opened, opened);
    EXPECT_EQ(t.Check(), "r(a(a1) b c) s(d) t");
}

// The tree's messages are the program's resource strings 65522 to 65524.
TEST(ClTreeStructure, MessagesAreResourceStrings) {
    const std::pair<UINT, const char*> strings[] = {
        {65522, SItemIndexOutOfBounds}, {65523, SItemNotSpecified}, {65524, SCantMoveToSubitem}};
    for (auto [id, text] : strings) {
        char buffer[128];
        // The text is read back from the program's string table by number, so changing a constant
        // without its resource, or the other way round, fails here. LoadString cuts a text that
        // does not fit the buffer, and a cut text would not match.
        Windows::LoadString(HInstance, id, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, text) << id;
    }
}

TEST(ClTreeStructure, MoveToInsChecksTheIndexBeforeTakingTheItemOut) {
    Tree t;
    // s has one child, so an item from another parent may go to 0 or 1. Index 2 is refused here,
    // not cut down, because the tolerance for large indexes covers moves within one parent only.
    // The unchanged shape shows that a had not yet left r.
    for (int32_t bad : {-1, 2})
        EXPECT_EQ(MessageOf<EClTreeError>([&] { t.a->MoveToIns(t.s, bad); }), SItemIndexOutOfBounds);
    EXPECT_EQ(t.Check(), "r(a b c) s(d) t");
}

TEST(ClTreeStructure, MoveToItemModes) {
    struct Case {
        TNodeAttachMode Mode;
        bool WithItem;
        const char* Shape;
    };
    // b is moved relative to d (or to the root level when no item is given).
    std::vector<Case> cases{
        {naAdd, true, "r(a c) s(d b) t"},       {naAddFirst, true, "r(a c) s(b d) t"},
        {naAddChild, true, "r(a c) s(d(b)) t"}, {naAddChildFirst, true, "r(a c) s(d(b)) t"},
        {naInsert, true, "r(a c) s(b d) t"},    {naAddFirst, false, "b r(a c) s(d) t"},
        {naAddChild, false, "r(a c) s(d) t b"}, {naAddChildFirst, false, "b r(a c) s(d) t"},
        {naInsert, false, "b r(a c) s(d) t"}};
    for (const Case& k : cases) {
        Tree t;
        // Without an item the add-child modes act on the root level, and naInsert puts b first
        // there. naAdd is left out of the table because it needs an item and raises otherwise.
        t.b->MoveToItem(k.WithItem ? t.d : nullptr, k.Mode);
        EXPECT_EQ(t.Check(), k.Shape) << int(k.Mode) << k.WithItem;
    }
    Tree t;
    EXPECT_EQ(MessageOf<EClTreeError>([&] { t.b->MoveToItem(nullptr, naAdd); }), SItemNotSpecified);
    // Insert before a later sibling and before an earlier one.
    t.a->MoveToItem(t.c, naInsert);
    // Taking a out moves c from index 2 to 1, so the target index has to allow for the gap;
    // otherwise a would end up behind c. In the next move the target b stands before the moved
    // item and keeps its index.
    EXPECT_EQ(t.Check(), "r(b a c) s(d) t");
    t.c->MoveToItem(t.b, naInsert);
    EXPECT_EQ(t.Check(), "r(c b a) s(d) t");
}

TEST(ClTreeStructure, MoveRequestsASortOnlyWhenTheTreeSortsOnAdd) {
    Tree t;
    t.a->MoveTo(t.s);
    // This move is the control: with the fixture's initial sort settings it must request nothing.
    // Both moves go to s, so the request after the second comes from the settings changed in
    // between.
    EXPECT_FALSE(t.AllRequested.Contains(tchSortPending));
    t.SortMode = smAddClick;
    t.SortSection = -1;
    t.b->MoveTo(t.s);
    EXPECT_TRUE(t.AllRequested.Contains(tchSortPending));
}

TEST(ClTreeStructure, DeletingTheFocusedItemMovesTheFocusNextThenPreviousThenParent) {
    Tree t;
    t.SetFocused(t.b);
    t.b->Delete();
    // The three deletions take the choices in turn: b has a next sibling c, c is then last and
    // falls back to a, and a is then alone and hands the focus to r.
    EXPECT_EQ(t.GetFocused(), t.c);
    t.c->Delete();
    EXPECT_EQ(t.GetFocused(), t.a);
    t.a->Delete();
    EXPECT_EQ(t.GetFocused(), t.r);
    // The last root-level item with the focus leaves none.
    Tree u;
    u.r->Delete();
    u.s->Delete();
    u.SetFocused(u.t);
    // t has no siblings left and its parent is the hidden root item, which must not receive the
    // focus.
    u.t->Delete();
    EXPECT_EQ(u.GetFocused(), nullptr);
    EXPECT_EQ(u.Items.GetCount(), 0);
    t.ExpectSound();
    u.ExpectSound();
}

TEST(ClTreeStructure, DeletingTheSelectedItemMovesTheSelectionLikeTheFocus) {
    Tree t;
    // The tree's selected item and the item's own selected state are set separately, so the test
    // sets both.
    t.Selected = t.c;
    t.c->SetSelected(true);
    t.c->Delete();
    EXPECT_EQ(t.Selected, t.b);
    // b becomes the selected item without being entered in the selection list.
    EXPECT_EQ(t.SelectionList.GetCount(), 0);
    t.ExpectSound();
}

TEST(ClTreeStructure, DescendantsAreReportedBeforeTheirItemWhichHasNoChildrenLeftThen) {
    Tree t;
    t.Add(t.a, "a1");
    std::vector<std::string> seen;
    t.OnItemDeletion = [&](TClTreeItem* Item) {
        // Each entry holds the name, the number of children left and the position in the all-items
        // list at the time of the report.
        seen.push_back(TTestTree::Name(Item) + ":" + std::to_string(Item->GetCount()) + ":" +
                       std::to_string(Item->GetAbsIndex()));
        EXPECT_NE(Item->GetState(StateFocused), true);
    };
    t.SetFocused(t.a);
    t.r->Delete();
    // Children go from last to first and a1 goes before a, so the positions fall from 4 to 0. Each
    // reported item is the last one left of r's sub-tree, and removing it does not shift the
    // others.
    EXPECT_EQ(seen, (std::vector<std::string>{"c:0:4", "b:0:3", "a1:0:2", "a:0:1", "r:0:0"}));
    EXPECT_EQ(t.Check(), "s(d) t");
    // The focus went to the next sibling of r.
    EXPECT_EQ(t.GetFocused(), t.s);
    t.OnItemDeletion = nullptr; // seen goes before t
}

TEST(ClTreeStructure, HandlerThatDeletesOtherItemsDuringADeletion) {
    Tree t;
    t.OnItemDeletion = [&](TClTreeItem* Item) {
        if (Item == t.b) {
            t.OnItemDeletion = nullptr;
            t.t->Delete(); // an unrelated root-level item: at once
            // r is cleared from the back, so c is already gone and a is next in line. The loop
            // must look at the parent's current children again after each deletion instead of
            // keeping a count or a pointer from before the handler ran.
            t.a->Delete(); // a sibling still waiting in the parent's clear loop
        }
    };
    t.r->Delete();
    EXPECT_EQ(t.Check(), "s(d)");
}

TEST(ClTreeStructure, HandlerThatDeletesTheItemOrItsParentDuringItsDeletion) {
    Tree t;
    // Deleting the item again is put off and then finds it gone.
    t.OnItemDeletion = [&](TClTreeItem* Item) { Item->Delete(); };
    t.b->Delete();
    EXPECT_EQ(t.Check(), "r(a c) s(d) t");
    // Deleting the parent is put off until the child's deletion is done.
    t.OnItemDeletion = [&](TClTreeItem* Item) {
        // d is still being taken out of s at this point. Freeing s at once would pull the parent
        // away from under the running deletion.
        if (Item == t.d) t.s->Delete();
    };
    t.d->Delete();
    EXPECT_EQ(t.Check(), "r(a c) t");
    // The same from inside a clear of the parent.
    t.OnItemDeletion = [&](TClTreeItem* Item) {
        if (Item == t.c) t.r->Delete();
    };
    t.r->Clear();
    EXPECT_EQ(t.Check(), "t");
    // A handler that adds children to the item being deleted: they go with it.
    t.OnItemDeletion = [&](TClTreeItem* Item) {
        // The report comes when the item's children are already cleared, so the deletion has to
        // check for children again before it frees the item. The handler takes itself off first,
        // so that it adds only one child.
        if (Item == t.t && Item->GetCount() == 0) {
            t.OnItemDeletion = nullptr;
            t.Add(Item, "late");
        }
    };
    t.t->Delete();
    EXPECT_EQ(t.Check(), "");
}

TEST(ClTreeStructure, HandlerThatDeletesTheNewItemDuringItsTextChange) {
    Tree t;
    t.OnItemChange = [&](TClTreeItem* Item, TItemChangeMode) { Item->Delete(); };
    // Setting the text of the new item fires the change handler, which deletes it. AddChild then
    // returns null instead of a pointer to a freed item, so a caller with such handlers must test
    // the result.
    EXPECT_EQ(t.Items.AddChild(t.s, u"gone"), nullptr);
    t.OnItemChange = nullptr;
    EXPECT_EQ(t.Check(), "r(a b c) s(d) t");
}

TEST(ClTreeStructure, ExpandingHandlerThatDeletesTheItem) {
    Tree t;
    t.OnItemExpanding = [&](TClTreeItem* Item, bool&) { Item->Delete(); };
    // The handler frees r and its children while r is being expanded, so the expansion must not
    // touch the item or walk its children after the handler returns.
    t.r->Expand(true);
    EXPECT_EQ(t.Check(), "s(d) t");
}

// The raising handlers of the deletion and expansion paths: every bracket is closed, the exception
// goes on, and the tree stays sound with the item still in place.
TEST(ClTreeStructure, RaisingHandlersLeaveNoBracketOpen) {
    struct Case {
        const char* Name;
        std::function<void(Tree&)> Arm;
        std::function<void(Tree&)> Act;
        const char* Shape;
    };
    // The generic parameter pack lets one lambda serve handlers with different signatures.
    auto raise = [](auto&&...) { throw Exception("handler failed"); };
    std::vector<Case> cases{
        {"OnItemDeletion", [&](Tree& t) { t.OnItemDeletion = raise; }, [](Tree& t) { t.b->Delete(); },
         "r(a b c) s(d) t"},
        {"OnItemDeletion in a clear", [&](Tree& t) { t.OnItemDeletion = raise; },
         [](Tree& t) { t.Items.Clear(); }, "r(a b c) s(d) t"},
        {"OnItemDeletion of a child", [&](Tree& t) { t.OnItemDeletion = raise; },
         [](Tree& t) { t.s->Delete(); }, "r(a b c) s(d) t"},
        {"OnChanging while deleting",
         [&](Tree& t) {
             // The focus is set before the handler is armed, so the exception comes from the focus
             // change inside Delete and not from this call.
             t.SetFocused(t.b);
             t.OnChanging = raise;
         },
         [](Tree& t) { t.b->Delete(); }, "r(a b c) s(d) t"},
        {"OnItemExpanding", [&](Tree& t) { t.OnItemExpanding = raise; },
         [](Tree& t) { t.r->SetExpanded(true); }, "r(a b c) s(d) t"},
        {"OnItemExpanding of an ancestor", [&](Tree& t) { t.OnItemExpanding = raise; },
         [](Tree& t) { t.d->MakeFullyExpanded(true); }, "r(a b c) s(d) t"},
        {"OnItemExpanding of a child",
         [&](Tree& t) {
             t.OnItemExpanding = [](TClTreeItem* Item, bool&) {
                 // r is at level 0 and opens normally. The exception comes one level down, when
                 // the outer expansion already has work in progress.
                 if (Item->GetLevel() == 1) throw Exception("handler failed");
             };
         },
         [](Tree& t) {
             t.Add(t.a, "a1");
             t.r->Expand(true);
         },
         "r(a(a1) b c) s(d) t"},
    };
    for (const Case& k : cases) {
        Tree t;
        k.Arm(t);
        EXPECT_EQ(MessageOf<Exception>([&] { k.Act(t); }), "handler failed") << k.Name;
        EXPECT_EQ(t.UpdateCount, 0) << k.Name;
        EXPECT_EQ(t.Opened, t.Closed) << k.Name;
        // The handlers come off before the checks, because the final Clear would otherwise run
        // into the same exception again.
        t.OnItemDeletion = nullptr;
        t.OnChanging = nullptr;
        t.OnItemExpanding = nullptr;
        EXPECT_EQ(t.Check(), k.Shape) << k.Name;
        // A deletion that was broken off has to take back its mark, or an item that is still in
        // the tree would go on counting as being deleted.
        for (int32_t i = 0; i < t.Items.GetCount(); ++i)
            EXPECT_FALSE(t.Items.GetItem(i)->GetOptionFlags() & FlagDeleting) << k.Name;
        // The tree still works.
        t.Items.Clear();
        EXPECT_EQ(t.Check(), "") << k.Name;
    }
}

TEST(ClTreeStructure, RemoveAndAddExistingItemMoveASubTreeAcrossTheTree) {
    Tree t;
    t.Add(t.a, "a1");
    t.SetFocused(t.a->GetItems(0));
    t.Log.clear();
    t.Items.RemoveItem(t.a);
    // Detaching reports the items like a deletion, children first, although they stay alive and a
    // keeps its child.
    EXPECT_EQ(t.Log, (std::vector<std::string>{"delete a1", "delete a"}));
    EXPECT_EQ(t.GetFocused(), t.b);
    EXPECT_EQ(t.Check(), "r(b c) s(d) t");
    EXPECT_EQ(t.a->GetCount(), 1);
    EXPECT_EQ(t.a->GetAbsIndex(), -1);
    // Of eight items, a and a1 have left the list. A position of -1 marks an item that is not in
    // it.
    EXPECT_EQ(t.Items.GetCount(), 6);
    t.Items.AddExistingItem(t.a, t.d);
    EXPECT_EQ(t.Check(), "r(b c) s(d(a(a1))) t");
    EXPECT_EQ(t.Flat(), "r b c s d a a1 t");
    // Only a detached item can be added; a cycle is refused.
    EXPECT_EQ(MessageOf<EClTreeError>([&] { t.Items.AddExistingItem(t.b, nullptr); }), SItemNotSpecified);
    t.Items.RemoveItem(t.s);
    // a hangs below d, which hangs below s, so the target lies inside the detached sub-tree
    // itself.
    EXPECT_EQ(MessageOf<EClTreeError>([&] { t.Items.AddExistingItem(t.s, t.a); }), SCantMoveToSubitem);
    // At an index.
    t.Items.InsertExistingItem(t.s, t.r, 1);
    EXPECT_EQ(t.Check(), "r(b s(d(a(a1))) c) t");
    // A detached sub-tree can also be freed.
    t.Items.RemoveItem(t.s);
    t.Log.clear();
    t.Items.DeleteItem(t.s);
    // The items were reported when they were detached, so freeing them must not report them a
    // second time.
    EXPECT_TRUE(t.Log.empty());
    EXPECT_EQ(t.Check(), "r(b c) t");
}

TEST(ClTreeStructure, ExchangeItemsSwapsSubTreesAndTheListFollows) {
    Tree t;
    t.Add(t.a, "a1");
    t.r->ExchangeItems(0, 2);
    EXPECT_EQ(t.Check(), "r(c b a(a1)) s(d) t");
    // The swapped blocks differ in length, one entry for c and two for a with a1, so b between
    // them also moves, from position 3 to 2.
    EXPECT_EQ(t.Flat(), "r c b a a1 s d t");
    EXPECT_THROW(t.r->ExchangeItems(0, 3), EClListError);
    // An item without children refuses even the exchange of 0 with 0, and with the tree's own
    // error. The index past the end above fails with the list's error instead.
    EXPECT_EQ(MessageOf<EClTreeError>([&] { t.t->ExchangeItems(0, 0); }), SItemIndexOutOfBounds);
}

TEST(ClTreeStructure, AssignCopiesTheContentAndTheSubTreeButNotFocusOrPlace) {
    // Writes the protected fields directly, which gives them values without the side effects of
    // setters.
    struct Rich : TClTreeItem {
        using TClTreeItem::TClTreeItem;
        void Fill() {
            FColor = 0x123456;
            FImageIndex = 3;
            FStImageIndex2 = 4;
            FOverlayIndex = 2;
            FCheckBoxState = cbGrayed;
            FBorderStyle = ibsSunken;
            FIndentAdjust = 5;
            FHeightWord = 0x00200011;
            FFlags |= Cltree::FlagImageDrawn;
            FFlags &= ~Cltree::FlagOwnerHeight;
        }
    };
    TTestTree tree;
    // A second collection on the same tree creates its items as Rich, which is what makes the cast
    // of the source valid.
    TClTreeItems items(&tree, ClTreeItemClassOf<Rich>);
    auto* source = static_cast<Rich*>(items.AddChild(nullptr, u"source"));
    source->Fill();
    tree.AdjustOwnHeightCount(1); // Fill switched OwnerHeight off behind the model's back
    source->GetColText()->Add(u"col");
    source->SetHint(u"hint");
    source->SetTag(7);
    source->SetState(Cltree::StateBold, true);
    items.AddChild(items.AddChild(source, u"child"), u"grandchild");
    TClTreeItem* target = items.AddChild(nullptr, u"target");
    items.AddChild(target, u"old");
    tree.SetFocused(source);
    source->SetSelected(true);
    target->Assign(source);
    EXPECT_EQ(TTestTree::ShapeOf(items.GetRoot()), "source(child(grandchild)) source(child(grandchild))");
    EXPECT_EQ(target->GetIndex(), 1);
    EXPECT_EQ(target->GetColor(), 0x123456);
    EXPECT_EQ(target->GetImageIndex(), 3);
    EXPECT_EQ(target->GetStImageIndex2(), 4);
    EXPECT_EQ(target->GetOverlayIndex(), 2);
    EXPECT_EQ(target->GetCheckBoxState(), cbGrayed);
    EXPECT_EQ(target->GetBorderStyle(), ibsSunken);
    EXPECT_EQ(target->GetIndentAdjust(), 5);
    EXPECT_EQ(target->GetHeightWord(), 0x00200011u);
    EXPECT_EQ(target->GetTag(), 7);
    EXPECT_EQ(target->GetColText()->Get(0), u"col");
    EXPECT_EQ(target->GetHint(), u"hint");
    EXPECT_TRUE(target->GetState(Cltree::StateBold));
    EXPECT_FALSE(target->GetState(Cltree::StateFocused));
    EXPECT_FALSE(target->GetState(Cltree::StateSelected));
    EXPECT_FALSE(target->GetSelected());
    EXPECT_FALSE(target->GetOwnerHeight());
    EXPECT_FALSE(target->GetOptionFlags() & Cltree::FlagImageDrawn); // painting flags stay the target's
    EXPECT_EQ(items.CheckIntegrity(), "");
    // The target took over the cleared owner-height flag, so the running count must have risen
    // with it to match a fresh count.
    EXPECT_EQ(tree.OwnHeightCount, items.CountOwnHeightItems());
}

TEST(ClTreeStructure, AssignFromInsideOwnSubTreeCopiesASnapshot) {
    Tree t;
    TClTreeItem* a1 = t.Add(t.a, "a1");
    // Source inside the target's sub-tree: clearing the target would free it.
    t.r->Assign(t.a);
    // r keeps its place but now carries a's text and child. b, c and the original a went with the
    // old children.
    EXPECT_EQ(t.Check(), "a(a1) s(d) t");
    EXPECT_EQ(t.r->GetText(), u"a");
    (void)a1;
}

TEST(ClTreeStructure, AssignOfAnAncestorCopiesASnapshotWithoutEndlessCopying) {
    Tree t;
    // The target inside the source's sub-tree: the copy must not copy itself.
    t.b->Assign(t.r);
    // The inner b is the target as it was before the copy, a plain item without children.
    EXPECT_EQ(t.Check(), "r(a r(a b c) c) s(d) t");
    // And the hidden root item from inside.
    t.Items.GetRoot()->GetItems(1)->Assign(t.Items.GetRoot());
    // The target is s. The hidden root item has no text, so s loses its name and shows as a bare
    // bracket, with its own former self s(d) inside the copy.
    EXPECT_EQ(t.Check(), "r(a r(a b c) c) (r(a r(a b c) c) s(d) t) t");
}

TEST(ClTreeStructure, AssignOfItselfDoesNothing) {
    Tree t;
    int32_t opened = t.Opened;
    t.r->Assign(t.r);
    EXPECT_EQ(t.Opened, opened);
    EXPECT_EQ(t.Check(), "r(a b c) s(d) t");
    TClList list;
    // A source of an unrelated class is refused with a conversion error.
    EXPECT_THROW(t.r->Assign(&list), EConvertError);
}

TEST(ClTreeStructure, DeletedItemsLeaveTheViewsLists) {
    Tree t;
    // The list is filled by hand, without d, as if s were collapsed.
    t.VisibleList = {t.r, t.a, t.b, t.c, t.s, t.t};
    t.b->Delete();
    EXPECT_EQ(t.VisibleList, (std::vector<TClTreeItem*>{t.r, t.a, t.c, t.s, t.t}));
    EXPECT_EQ(t.Forgotten, (std::vector<TClTreeItem*>{t.b}));
    t.a->MoveTo(t.s);
    // a still exists under s, but its old row is no longer valid, so a move takes it out of the
    // visible list as a deletion does.
    EXPECT_EQ(t.VisibleList, (std::vector<TClTreeItem*>{t.r, t.c, t.s, t.t}));
}

TEST(ClTreeStructure, OwnHeightCountFollowsDeletesAndDetaches) {
    struct Flagged : TClTreeItem {
        // Setting the flag in the constructor makes each item count as one with its own height
        // from the start, before it is in the tree.
        explicit Flagged(TClTreeItemsOwner* Owner) : TClTreeItem(Owner) { FFlags |= Cltree::FlagMultiline; }
    };
    TTestTree tree;
    {
        // The inner scope destroys the items before the tree they report to, so the count can
        // still be read afterwards.
        TClTreeItems items(&tree, ClTreeItemClassOf<Flagged>);
        // The hidden root item is made by the item class too, but is never counted.
        TClTreeItem* a = items.AddChild(nullptr, u"a");
        TClTreeItem* b = items.AddChild(a, u"b");
        EXPECT_EQ(tree.OwnHeightCount, 2);
        items.RemoveItem(a);
        // Detaching a subtracts its whole sub-tree, so the count drops by two, and adding it back
        // restores both.
        EXPECT_EQ(tree.OwnHeightCount, 0);
        items.AddExistingItem(a, nullptr);
        EXPECT_EQ(tree.OwnHeightCount, 2);
        b->Delete();
        EXPECT_EQ(tree.OwnHeightCount, 1);
        EXPECT_EQ(tree.OwnHeightCount, items.CountOwnHeightItems());
    }
    // Destroying the collection takes off the remaining a. The hidden root item carries the flag
    // too, and subtracting it as well would give -1.
    EXPECT_EQ(tree.OwnHeightCount, 0);
}

} // namespace
} // namespace cltree_structure_test
