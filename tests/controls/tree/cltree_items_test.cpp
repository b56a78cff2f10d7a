#include "cltree_testtree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace cltree_items_test {

namespace {

using Cltree::SItemIndexOutOfBounds;
using Cltree::SItemNotSpecified;

// a(b c) d
struct SmallTree : TTestTree {
    TClTreeItem *a, *b, *c, *d;
    SmallTree() {
        a = Add(nullptr, "a");
        b = Add(a, "b");
        c = Add(a, "c");
        d = Add(nullptr, "d");
    }
};

TEST(ClTreeItems, NewCollectionHasAnExpandedHiddenRootAndNoItems) {
    TTestTree tree;
    TClTreeItem* root = tree.Items.GetRoot();
    EXPECT_EQ(tree.Items.GetCount(), 0);
    EXPECT_EQ(tree.Items.GetRootCount(), 0);
    EXPECT_EQ(tree.Items.GetRootItem(0), nullptr);
    EXPECT_EQ(tree.Items.GetFirstNode(), nullptr);
    EXPECT_TRUE(root->IsExpanded());
    EXPECT_EQ(root->GetLevel(), -1);
    EXPECT_EQ(root->GetIndex(), -1);
    EXPECT_EQ(tree.Items.GetAbsIndex(root), -1);
    EXPECT_NE(root->GetStaticData(), nullptr);
    tree.ExpectSound();
}

TEST(ClTreeItems, AddFamilyPlacesItemsAsDocumented) {
    TTestTree tree;
    TClTreeItems& items = tree.Items;
    TClTreeItem* a = items.Add(nullptr, u"a");
    TClTreeItem* b = items.AddChild(nullptr, u"b");
    items.Add(a, u"c");                  // a root-level Item: another root-level item
    items.AddChild(a, u"a2");            // last child of a
    items.AddChildFirst(a, u"a1");       // first child of a
    items.AddFirst(b, u"first");         // first root-level item
    items.Insert(b, u"beforeb");         // right before b
    items.InsertAfter(b, u"afterb");     // right after b
    items.Insert(nullptr, u"top");       // nil: first root-level item
    items.InsertAfter(nullptr, u"top2"); // nil: first root-level item as well
    TClTreeItem* a1 = a->GetItems(0);
    items.Add(a1, u"a3"); // Item's parent is a
    EXPECT_EQ(tree.Shape(), "top2 top first a(a1 a2 a3) beforeb b afterb c");
    EXPECT_EQ(tree.Flat(), "top2 top first a a1 a2 a3 beforeb b afterb c");
    tree.ExpectSound();
}

TEST(ClTreeItems, ObjectVariantsStoreTheirData) {
    TTestTree tree;
    int x = 0;
    TClTreeItems& items = tree.Items;
    std::vector<TClTreeItem*> made{
        items.AddObject(nullptr, u"1", &x),      items.AddChildObject(nullptr, u"2", &x),
        items.AddObjectFirst(nullptr, u"3", &x), items.AddChildObjectFirst(nullptr, u"4", &x),
        items.InsertObject(nullptr, u"5", &x),   items.InsertAfterObject(nullptr, u"6", &x)};
    for (TClTreeItem* item : made)
        EXPECT_EQ(item->GetData(), &x);
    EXPECT_EQ(items.Add(nullptr, u"7")->GetData(), nullptr);
    tree.ExpectSound();
}

TEST(ClTreeItems, TextIsSetAfterTheItemIsAttached) {
    TTestTree tree;
    std::vector<int32_t> countsSeen;
    tree.OnItemChange = [&](TClTreeItem* Item, TItemChangeMode Mode) {
        if (Mode == icmText) countsSeen.push_back(Item->GetAbsIndex());
    };
    tree.Add(nullptr, "a");
    tree.Add(nullptr, "b");
    EXPECT_EQ(countsSeen, (std::vector<int32_t>{0, 1}));
}

TEST(ClTreeItems, AddingRequestsTheRedrawFlagsAndBracketsEveryChange) {
    TTestTree tree;
    TClTreeItem* a = tree.Add(nullptr, "a");
    EXPECT_TRUE(tree.AllRequested.Contains(tchRebuildVisibleList));
    EXPECT_TRUE(tree.AllRequested.Contains(tchRecount));
    EXPECT_TRUE(tree.AllRequested.Contains(tchUpdatePending));
    EXPECT_TRUE(tree.AllRequested.Contains(tchInvalidateRows));
    // A child of a collapsed item is not shown: no visible-list rebuild for it.
    tree.AllRequested = {};
    tree.Items.AddItem(a);
    EXPECT_FALSE(tree.AllRequested.Contains(tchRebuildVisibleList));
    EXPECT_EQ(tree.Opened, tree.Closed);
    // Inside one outer bracket the deferred work runs once.
    int32_t finished = tree.Finished;
    tree.Items.BeginUpdate();
    for (int i = 0; i < 10; ++i)
        tree.Add(a, "x");
    tree.Items.EndUpdate();
    EXPECT_EQ(tree.Finished, finished + 1);
    tree.ExpectSound();
}

TEST(ClTreeItems, InsertItemBeyondTheChildCountRaisesAndLeavesNoBracketOpen) {
    SmallTree tree;
    int32_t opened = tree.Opened;
    for (const auto& c : std::vector<std::pair<int32_t, TClTreeItem*>>{
             {tree.Items.GetRootCount() + 1, nullptr}, {-1, nullptr}, {3, tree.a}, {1, tree.b}}) {
        EXPECT_EQ(MessageOf<EClTreeError>([&] { tree.Items.InsertItem(c.first, c.second); }),
                  SItemIndexOutOfBounds);
    }
    EXPECT_EQ(tree.Opened, opened);
    EXPECT_EQ(tree.Shape(), "a(b c) d");
    // The tree still updates.
    tree.Items.InsertItem(2, nullptr);
    EXPECT_EQ(tree.Items.GetRootCount(), 3);
    tree.ExpectSound();
}

TEST(ClTreeItems, GetItemAndGetAbsIndexFollowThePreOrder) {
    SmallTree tree;
    std::vector<TClTreeItem*> expected{tree.a, tree.b, tree.c, tree.d};
    ASSERT_EQ(tree.Items.GetCount(), 4);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(tree.Items.GetItem(i), expected[static_cast<size_t>(i)]);
        EXPECT_EQ(tree.Items.GetAbsIndex(expected[static_cast<size_t>(i)]), i);
    }
    EXPECT_EQ(tree.Items.GetItem(-1), nullptr);
    EXPECT_EQ(tree.Items.GetItem(4), nullptr);
    EXPECT_EQ(tree.Items.GetAbsIndex(nullptr), -1);
    TTestTree other;
    EXPECT_EQ(tree.Items.GetAbsIndex(other.Add(nullptr, "x")), -1);
    EXPECT_EQ(tree.Items.GetRootItem(1), tree.d);
    EXPECT_THROW(tree.Items.GetRootItem(2), EClListError);
}

TEST(ClTreeItems, ClearDeletesEverythingChildrenFirstAndDropsTheFocus) {
    SmallTree tree;
    tree.SetFocused(tree.c);
    tree.VisibleList = {tree.a, tree.d};
    tree.Log.clear();
    tree.Items.Clear();
    EXPECT_EQ(tree.Items.GetCount(), 0);
    EXPECT_EQ(tree.Items.GetRootCount(), 0);
    EXPECT_EQ(tree.GetFocused(), nullptr);
    EXPECT_TRUE(tree.VisibleList.empty());
    EXPECT_EQ(tree.SelectionList.GetCount(), 0);
    EXPECT_EQ(tree.Log, (std::vector<std::string>{"delete d", "delete c", "delete b", "delete a"}));
    tree.ExpectSound();
}

TEST(ClTreeItems, ClearWithoutATreeWorksAsAPlainModel) {
    TClTreeItems items(nullptr);
    TClTreeItem* a = items.AddChild(nullptr, u"a");
    items.AddChild(a, u"b");
    items.AddChild(nullptr, u"c");
    EXPECT_EQ(items.GetCount(), 3);
    EXPECT_EQ(items.GetVisCount(), 2);
    items.Clear();
    EXPECT_EQ(items.GetCount(), 0);
    EXPECT_EQ(items.CheckIntegrity(), "");
}

TEST(ClTreeItems, DeleteOfARootWithChildrenRemovesTheWholeSubTree) {
    SmallTree tree;
    TClTreeItem* e = tree.Add(tree.b, "e");
    (void)e;
    EXPECT_EQ(tree.Items.GetCount(), 5);
    tree.Log.clear();
    tree.a->Delete();
    EXPECT_EQ(tree.Items.GetCount(), 1);
    EXPECT_EQ(tree.Flat(), "d");
    EXPECT_EQ(tree.Log, (std::vector<std::string>{"delete c", "delete e", "delete b", "delete a"}));
    tree.Items.DeleteItem(nullptr);
    tree.Items.DeleteItem(tree.Items.GetRoot());
    EXPECT_EQ(tree.Items.GetCount(), 1);
    tree.ExpectSound();
}

// Items nested 30,000 levels deep go by every road that deletes them, each reported, the deepest first:
// clearing, a text load (which clears first), deleting the top item and the collection's destruction.
// None of them takes a call per level, which would overflow the stack.
TEST(ClTreeItems, ItemsThirtyThousandLevelsDeepGoByEveryRoad) {
    constexpr int Depth = 30000;
    const struct {
        const char* Road;
        std::function<void(TTestTree&, TClTreeItem* Top)> Delete;
    } roads[] = {
        {"Clear", [](TTestTree& T, TClTreeItem*) { T.Items.Clear(); }},
        {"LoadFromStringList",
         [](TTestTree& T, TClTreeItem*) {
             TStringList lines;
             lines.Add("new");
             T.Items.LoadFromStringList(&lines);
         }},
        {"Delete", [](TTestTree&, TClTreeItem* Top) { Top->Delete(); }},
        {"destruction", [](TTestTree&, TClTreeItem*) {}},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.Road);
        std::vector<TClTreeItem*> deleted;
        std::vector<TClTreeItem*> made;
        {
            TTestTree tree;
            // Made apart and attached in one step: adding item by item holds every ancestor of each.
            made.push_back(tree.Items.CreateItem(&tree));
            for (int i = 1; i < Depth; ++i) {
                made.push_back(tree.Items.CreateItem(&tree));
                made[made.size() - 2]->AddChild(made.back());
            }
            tree.Items.GetRoot()->AddChild(made.front());
            ASSERT_EQ(tree.Items.GetCount(), Depth);
            ASSERT_EQ(made.back()->GetLevel(), Depth - 1);
            tree.SetFocused(made.back());
            tree.OnItemDeletion = [&](TClTreeItem* Item) { deleted.push_back(Item); };
            road.Delete(tree, made.front());
            // What goes afterwards (the item a text load made) is not counted.
            if (!deleted.empty()) tree.OnItemDeletion = nullptr;
            if (deleted.size() == size_t(Depth)) {
                EXPECT_EQ(tree.Items.GetCount(), std::string(road.Road) == "LoadFromStringList" ? 1 : 0);
                EXPECT_EQ(tree.GetFocused(), nullptr);
                tree.ExpectSound();
            }
        }
        ASSERT_EQ(deleted.size(), size_t(Depth));
        EXPECT_TRUE(std::equal(deleted.begin(), deleted.end(), made.rbegin())) << "the deepest first";
    }
}

// Items alive of the counting item class, for the tests that check that nothing is left behind.
int LiveCountedItems = 0;
struct TCountedItem : TClTreeItem {
    explicit TCountedItem(TClTreeItemsOwner* Owner) : TClTreeItem(Owner) { ++LiveCountedItems; }
    ~TCountedItem() override { --LiveCountedItems; }
};

// A chain of single children 100,000 levels deep (a call per level would overflow an 8 MiB stack) is
// taken out of the tree, which reports each item, the deepest first, while focus climbs up and out of
// it; it goes back in, out again, and is freed detached without a report. Nothing is left behind.
TEST(ClTreeItems, AChainOfAHundredThousandLevelsDeepIsRemovedAndFreed) {
    constexpr int Depth = 100000;
    LiveCountedItems = 0;
    {
        TTestTree tree;
        TClTreeItems items(&tree, ClTreeItemClassOf<TCountedItem>);
        // Made apart and attached in one step: adding item by item holds every ancestor of each.
        std::vector<TClTreeItem*> chain{items.CreateItem(&tree)};
        for (int i = 1; i < Depth; ++i) {
            chain.push_back(items.CreateItem(&tree));
            chain[chain.size() - 2]->AddChild(chain.back());
        }
        TClTreeItem* top = chain.front();
        std::vector<TClTreeItem*> reported;
        tree.OnItemDeletion = [&](TClTreeItem* Item) { reported.push_back(Item); };
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            items.AddExistingItem(top, nullptr);
            ASSERT_EQ(items.GetCount(), Depth);
            tree.SetFocused(chain.back());
            reported.clear();
            items.RemoveItem(top);
            EXPECT_EQ(items.GetCount(), 0);
            EXPECT_EQ(tree.GetFocused(), nullptr);
            ASSERT_EQ(reported.size(), size_t(Depth));
            EXPECT_TRUE(std::equal(reported.begin(), reported.end(), chain.rbegin())) << "the deepest first";
            EXPECT_EQ(chain.back()->GetLevel(), top->GetLevel() + Depth - 1) << "the chain stays linked";
            EXPECT_EQ(chain.back()->GetAbsIndex(), -1);
            EXPECT_EQ(items.CheckIntegrity(), "");
            EXPECT_EQ(tree.UpdateCount, 0);
        }
        reported.clear();
        items.DeleteItem(top);
        EXPECT_TRUE(reported.empty());
        EXPECT_EQ(LiveCountedItems, 1) << "the hidden root item alone";
        EXPECT_EQ(items.CheckIntegrity(), "");
        EXPECT_EQ(tree.OwnHeightCount, items.CountOwnHeightItems());
    }
    EXPECT_EQ(LiveCountedItems, 0);
}

// Taking a sub-tree out reports its items as it always has: the last child first at each level, a
// sub-tree before its root; an item a handler deletes meanwhile is reported once and gone, and one it
// tries to take out (held by the removal) stays.
TEST(ClTreeItems, RemovalReportsTheLastChildFirstAndASubTreeBeforeItsRoot) {
    TTestTree tree;
    TClTreeItem* a = tree.Add(nullptr, "a");
    TClTreeItem* b = tree.Add(a, "b");
    tree.Add(b, "c");
    TClTreeItem* d = tree.Add(b, "d");
    TClTreeItem* e = tree.Add(a, "e");
    tree.Add(e, "f");
    tree.Add(nullptr, "g");
    tree.OnItemDeletion = [&](TClTreeItem* Item) {
        // While d goes, its sibling before it is deleted; while f goes, its parent is to be taken out.
        if (Item == d) b->GetItems(0)->Delete();
        if (TTestTree::Name(Item) == "f") tree.Items.RemoveItem(e);
    };
    tree.Log.clear();
    tree.Items.RemoveItem(a);
    // The handler holds this test's locals, which go before the tree deletes the items it has left.
    tree.OnItemDeletion = nullptr;
    EXPECT_EQ(tree.Log, (std::vector<std::string>{"delete f", "delete e", "delete d", "delete c", "delete b",
                                                  "delete a"}));
    EXPECT_EQ(tree.Shape(), "g");
    EXPECT_EQ(TTestTree::ShapeOf(a), "b(d) e(f)");
    tree.ExpectSound();
    tree.Items.DeleteItem(a); // the sub-tree taken out is the caller's to free
}

TEST(ClTreeItems, AllocateStorageRoundsAsDocumentedAndNeverShrinks) {
    for (auto [count, capacity] :
         std::vector<std::pair<int32_t, int32_t>>{{1, 256}, {2000, 2048}, {1024, 2048}}) {
        TClTreeItems items(nullptr);
        items.AllocateStorage(count);
        EXPECT_EQ(items.GetAllItems().GetCapacity(), capacity) << count;
        items.AllocateStorage(1);
        EXPECT_EQ(items.GetAllItems().GetCapacity(), capacity) << count;
    }
    for (int32_t count = 1; count < 20000; count += 37) {
        TClTreeItems items(nullptr);
        items.AllocateStorage(count);
        ASSERT_GE(items.GetAllItems().GetCapacity(), count);
    }
}

TEST(ClTreeItems, VisibleIndexesSkipCollapsedAndFilteredHiddenItems) {
    SmallTree tree;
    TClTreeItem* e = tree.Add(tree.b, "e");
    // a collapsed: a d
    EXPECT_EQ(tree.Items.GetVisCount(), 2);
    EXPECT_EQ(tree.Items.GetVisItem(1), tree.d);
    EXPECT_EQ(tree.Items.GetVisIndex(tree.b), -1);
    tree.a->Expand(false);
    // a b c d (b collapsed)
    EXPECT_EQ(tree.Items.GetVisCount(), 4);
    EXPECT_EQ(tree.Items.GetVisItem(2), tree.c);
    EXPECT_EQ(tree.Items.GetVisIndex(tree.d), 3);
    EXPECT_EQ(tree.Items.GetVisIndex(e), -1);
    tree.b->Expand(false);
    EXPECT_EQ(tree.Items.GetVisIndex(e), 2);
    tree.b->SetHidden(true);
    EXPECT_EQ(tree.Items.GetVisIndex(e), 2); // the filter is off
    tree.FilteredVisibility = true;
    EXPECT_EQ(tree.Items.GetVisIndex(e), -1);
    EXPECT_EQ(tree.Items.GetVisIndex(tree.c), 1);
    EXPECT_EQ(tree.Items.GetVisItem(1), tree.c);
    EXPECT_EQ(tree.Items.GetVisCount(), 3);
    EXPECT_EQ(tree.Items.GetVisItem(3), nullptr);
    EXPECT_EQ(tree.Items.GetVisItem(-1), nullptr);
    EXPECT_EQ(tree.Items.GetVisIndex(nullptr), -1);
}

// Walk results as names with their indexes: "a0 b1".
std::string Walk(TTestTree& Tree, const std::function<void(const TClIterateProc&)>& Run,
                 int32_t StopAfter = -1) {
    std::string s;
    int32_t n = 0;
    Run([&](TClTreeItem* Item, int32_t Index, bool& Continue, void* Data, TClTreeItemsOwner* Owner) {
        EXPECT_EQ(Data, &Tree);
        EXPECT_EQ(Owner, &Tree);
        s += (s.empty() ? "" : " ") + TTestTree::Name(Item) + std::to_string(Index);
        if (++n == StopAfter) Continue = false;
    });
    return s;
}

// r1(a(a1 a2) b(b1)) r2(c) with r1, a and r2 expanded
struct WalkTree : TTestTree {
    TClTreeItem *r1, *a, *a1, *a2, *b, *b1, *r2, *c;
    WalkTree() {
        r1 = Add(nullptr, "r1");
        a = Add(r1, "a");
        a1 = Add(a, "a1");
        a2 = Add(a, "a2");
        b = Add(r1, "b");
        b1 = Add(b, "b1");
        r2 = Add(nullptr, "r2");
        c = Add(r2, "c");
        r1->Expand(false);
        a->Expand(false);
        r2->Expand(false);
    }
};

TEST(ClTreeItems, WalksVisitInTheDocumentedOrderWithTheirIndexes) {
    WalkTree t;
    TClTreeItems& items = t.Items;
    auto walk = [&](auto Fn, int32_t Stop = -1) { return Walk(t, Fn, Stop); };
    EXPECT_EQ(walk([&](auto& P) { items.Iterate(false, false, P, &t); }), "r10 a1 a12 a23 b4 b15 r26 c7");
    // Visible only: b is collapsed, so b1 is not entered.
    EXPECT_EQ(walk([&](auto& P) { items.Iterate(true, false, P, &t); }), "r10 a1 a12 a23 b4 r25 c6");
    EXPECT_EQ(walk([&](auto& P) { items.Iterate(true, true, P, &t); }), "r10 a1 a12 a23 b4 b15 r26 c7");
    EXPECT_EQ(walk([&](auto& P) { items.Iterate(false, false, P, &t); }, 3), "r10 a1 a12");
    // From an item: the index starts at its level.
    EXPECT_EQ(walk([&](auto& P) { items.IterateFrom(false, false, P, &t, t.a2); }), "a22 b3 b14 r25 c6");
    EXPECT_EQ(walk([&](auto& P) { items.IterateFrom(false, false, P, &t, nullptr); }),
              "r10 a1 a12 a23 b4 b15 r26 c7");
    // A branch and nothing after it.
    EXPECT_EQ(walk([&](auto& P) { items.IterateBranch(false, P, &t, t.a); }), "a1 a12 a23");
    EXPECT_EQ(walk([&](auto& P) { items.IterateBranch(true, P, &t, t.r1); }), "r10 a1 a12 a23 b4");
    EXPECT_EQ(walk([&](auto& P) { items.IterateBranch(true, P, &t, t.b1); }), "");
    EXPECT_EQ(walk([&](auto& P) { items.IterateBranch(false, P, &t, t.b1); }), "b12");
    // Backwards: every item after its descendants; the index counts down.
    EXPECT_EQ(walk([&](auto& P) { items.IterateBack(false, false, P, &t); }), "c7 r26 b15 b4 a23 a12 a1 r10");
    EXPECT_EQ(walk([&](auto& P) { items.IterateBack(true, false, P, &t); }), "c6 r25 b4 a23 a12 a1 r10");
    EXPECT_EQ(walk([&](auto& P) { items.IterateBackFrom(false, false, P, &t, t.b); }), "b7 a26 a15 a4 r13");
    EXPECT_EQ(walk([&](auto& P) { items.IterateBackFrom(true, false, P, &t, t.b1); }), "b6 a25 a14 a3 r12");
    t.FilteredVisibility = true;
    t.a->SetHidden(true);
    EXPECT_EQ(walk([&](auto& P) { items.Iterate(true, true, P, &t); }), "r10 b1 b12 r23 c4");
    EXPECT_EQ(walk([&](auto& P) { items.Iterate(false, true, P, &t); }), "r10 a1 a12 a23 b4 b15 r26 c7");
    EXPECT_EQ(walk([&](auto& P) { items.IterateBack(true, false, P, &t); }), "c3 r22 b1 r10");
}

TEST(ClTreeItems, WalkCarriesOnWhenTheCallbackDeletesItems) {
    WalkTree t;
    std::string seen;
    t.Items.Iterate(
        false, false,
        [&](TClTreeItem* Item, int32_t, bool&, void*, TClTreeItemsOwner*) {
            seen += TTestTree::Name(Item) + " ";
            if (Item == t.a) t.b->Delete();   // a later sibling
            if (Item == t.a2) Item->Delete(); // the visited item itself: the walk stops
        },
        nullptr);
    EXPECT_EQ(seen, "r1 a a1 a2 ");
    EXPECT_EQ(t.Shape(), "r1(a(a1)) r2(c)");
    t.ExpectSound();
}

TEST(ClTreeItems, SearchesFindTextDataAndCustomMatches) {
    WalkTree t;
    TClTreeItems& items = t.Items;
    int marker = 0;
    t.b1->SetData(&marker);
    t.c->GetColText()->Add(u"xABCx");
    t.a1->GetColText()->Add(u"abc");
    EXPECT_EQ(items.LookForItem(nullptr, u"b1", nullptr, -1, false, false, false, false, false), t.b1);
    EXPECT_EQ(items.LookForItem(nullptr, u"B1", nullptr, -1, false, false, false, false, false), nullptr);
    EXPECT_EQ(items.LookForItem(nullptr, u"B1", nullptr, -1, false, false, false, false, true), t.b1);
    EXPECT_EQ(items.LookForItem(nullptr, u"", &marker, -1, true, false, false, false, false), t.b1);
    // The start item is checked only when asked; sub-items only stops at the first item outside.
    EXPECT_EQ(items.LookForItem(t.a, u"a", nullptr, -1, false, false, false, false, false), nullptr);
    EXPECT_EQ(items.LookForItem(t.a, u"a", nullptr, -1, false, true, false, false, false), t.a);
    EXPECT_EQ(items.LookForItem(t.a, u"c", nullptr, -1, false, false, true, false, false), nullptr);
    EXPECT_EQ(items.LookForItem(t.a, u"c", nullptr, -1, false, false, false, false, false), t.c);
    // Visible only does not enter collapsed b.
    EXPECT_EQ(items.LookForItem(nullptr, u"b1", nullptr, -1, false, false, false, true, false), nullptr);
    // Column texts: column 1 is column text 0 when the main tree column is 0.
    EXPECT_EQ(items.LookForItem(nullptr, u"abc", nullptr, 1, false, false, false, false, false), t.a1);
    EXPECT_EQ(items.LookForItem(nullptr, u"abc", nullptr, 5, false, false, false, false, false), nullptr);
    // Partial text.
    EXPECT_EQ(items.LookForItem2(nullptr, u"abc", false, nullptr, 1, false, false, false, false, false, true),
              t.a1);
    EXPECT_EQ(items.LookForItem2(t.a1, u"abc", false, nullptr, 1, false, false, false, false, false, true),
              t.c);
    EXPECT_EQ(items.LookForItem2(t.a1, u"abc", false, nullptr, 1, false, false, false, false, false, false),
              nullptr);
    EXPECT_EQ(items.LookForItem2(t.a1, u"xABCx", true, nullptr, 1, false, false, false, false, false, false),
              t.c);
    auto byTag = [](TClTreeItem* Item, void* Details) {
        return Item->GetTag() == *static_cast<int*>(Details);
    };
    int tag = 7;
    t.a2->SetTag(7);
    t.r2->SetTag(7);
    EXPECT_EQ(items.LookForItemEx(nullptr, -1, false, false, false, &tag, byTag), t.a2);
    EXPECT_EQ(items.LookForItemEx2(t.a2, -1, false, false, false, false, &tag, byTag), t.r2);
    EXPECT_EQ(items.LookBackForItemEx2(t.r2, -1, false, false, false, false, &tag, byTag), t.a2);
    EXPECT_EQ(items.LookBackForItemEx2(t.r2, -1, true, false, false, false, &tag, byTag), t.r2);
}

TEST(ClTreeItems, VirtualTreeItemsHaveNoStaticDataAndAskTheTreeForTexts) {
    TTestTree tree;
    tree.Virtuality = vlTextAndStyles;
    TClTreeItem* a = tree.Add(nullptr, "ignored");
    a->SetTag(4);
    EXPECT_EQ(a->GetStaticData(), nullptr);
    EXPECT_EQ(a->GetColText(), nullptr);
    EXPECT_EQ(a->GetText(), u"virtual 4/-1");
    EXPECT_EQ(a->GetHint(), u"virtual hint");
    EXPECT_EQ(tree.Items.LookForItem(nullptr, u"virtual 4/2", nullptr, 2, false, false, false, false, false),
              a);
    // The hidden root item keeps static data in a virtual tree too.
    EXPECT_NE(tree.Items.GetRoot()->GetStaticData(), nullptr);
}

TEST(ClTreeItems, AssignCopiesAnotherCollectionWholeAndUnfocused) {
    SmallTree source;
    source.SetFocused(source.c);
    source.b->SetTag(42);
    SmallTree target;
    target.Add(target.d, "old");
    target.SetFocused(target.d);
    target.Items.Assign(&source.Items);
    EXPECT_EQ(target.Shape(), "a(b c) d");
    EXPECT_EQ(target.GetFocused(), nullptr);
    EXPECT_EQ(target.Items.GetItem(1)->GetTag(), 42);
    for (int32_t i = 0; i < target.Items.GetCount(); ++i) {
        EXPECT_FALSE(target.Items.GetItem(i)->GetState(Cltree::StateFocused));
        EXPECT_FALSE(target.Items.GetItem(i)->GetState(Cltree::StateSelected));
    }
    EXPECT_EQ(source.Shape(), "a(b c) d");
    target.ExpectSound();
    source.ExpectSound();
    // From itself: nothing; from something else: the framework's conversion error.
    target.Items.Assign(&target.Items);
    EXPECT_EQ(target.Shape(), "a(b c) d");
    TClList list;
    EXPECT_THROW(target.Items.Assign(&list), EConvertError);
}

TEST(ClTreeItems, SetItemAssignsAtAnAbsoluteIndex) {
    SmallTree tree;
    TTestTree other;
    TClTreeItem* x = other.Add(nullptr, "x");
    other.Add(x, "y");
    tree.Items.SetItem(3, x);
    EXPECT_EQ(tree.Shape(), "a(b c) x(y)");
    EXPECT_EQ(MessageOf<EClTreeError>([&] { tree.Items.SetItem(9, x); }), SItemIndexOutOfBounds);
    tree.ExpectSound();
}

TEST(ClTreeItems, ItemClassMakesEveryItemIncludingTheHiddenRoot) {
    struct Tagged : TClTreeItem {
        explicit Tagged(TClTreeItemsOwner* Owner) : TClTreeItem(Owner) { FTag = 99; }
    };
    TClTreeItems items(nullptr, ClTreeItemClassOf<Tagged>);
    EXPECT_EQ(items.GetRoot()->GetTag(), 99);
    EXPECT_NE(dynamic_cast<Tagged*>(items.AddChild(nullptr, u"a")), nullptr);
}

TEST(ClTreeItems, ForeignParentsAreRefused) {
    TTestTree one, two;
    TClTreeItem* x = two.Add(nullptr, "x");
    EXPECT_EQ(MessageOf<EClTreeError>([&] { one.Items.AddItem(x); }), SItemNotSpecified);
    EXPECT_EQ(MessageOf<EClTreeError>([&] { one.Items.InsertItem(0, x); }), SItemNotSpecified);
    EXPECT_EQ(one.UpdateCount, 0);
}

TEST(ClTreeItems, DestroyingTheCollectionReportsEveryItem) {
    std::vector<std::string> log;
    {
        SmallTree tree;
        tree.OnItemDeletion = [&](TClTreeItem* Item) { log.push_back(TTestTree::Name(Item)); };
        tree.SetFocused(tree.b);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"d", "c", "b", "a"}));
}

TEST(ClTreeItems, DestroyingSurvivesAHandlerThatRaises) {
    int calls = 0;
    {
        SmallTree tree;
        tree.OnItemDeletion = [&](TClTreeItem*) {
            ++calls;
            throw Exception("handler failed");
        };
    }
    // The first raise stops the reports; every item is freed all the same (checked by the sanitizers).
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace cltree_items_test
