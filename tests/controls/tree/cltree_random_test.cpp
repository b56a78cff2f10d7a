// The all-items list against a trivial reference model under random structure changes, and the
// pre-order of a large tree.
#include "cltree_testtree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace cltree_random_test {

namespace {

// The reference: each item's tag is its id; the hidden root item is id 0.
struct RefModel {
    // The entry for id 0 exists from the start, so top-level inserts and PreOrder(0), which uses
    // at(), work on an empty model too. Parent has no entry for 0, so a walk upwards has to stop
    // there.
    std::map<int32_t, std::vector<int32_t>> Children{{0, {}}};
    std::map<int32_t, int32_t> Parent;

    // Counts an item as lying under itself: Under(5, 5) is true. The ancestor is tested before the
    // root, so Under(Id, 0) is true for a linked item, and the walk ends at 0 before Parent.at(0)
    // could throw.
    bool Under(int32_t Id, int32_t Ancestor) const {
        for (int32_t p = Id;; p = Parent.at(p)) {
            if (p == Ancestor) return true;
            if (p == 0) return false;
        }
    }
    // Index must lie between 0 and the number of children the parent has now; the latter appends.
    void Insert(int32_t Id, int32_t ParentId, size_t Index) {
        auto& kids = Children[ParentId];
        kids.insert(kids.begin() + static_cast<std::ptrdiff_t>(Index), Id);
        Parent[Id] = ParentId;
        // Creates the empty child list of the new item. PreOrder reads it with at(), which throws
        // for a missing key.
        Children[Id];
    }
    // Takes the item out of its parent's list only. Its Parent entry and its own children stay, so
    // the branch can be linked in again elsewhere. The id must be in that list, because erasing
    // end() is undefined.
    void Unlink(int32_t Id) {
        auto& kids = Children[Parent[Id]];
        kids.erase(std::find(kids.begin(), kids.end(), Id));
    }
    // Drops a whole branch and adds its ids to Gone, children before their parent. The parent's
    // list is not touched, so Unlink must run first, while Parent still knows the id. Erasing the
    // children's map entries leaves the list being looped over valid.
    void Erase(int32_t Id, std::vector<int32_t>& Gone) {
        for (int32_t kid : Children[Id])
            Erase(kid, Gone);
        Children.erase(Id);
        Parent.erase(Id);
        Gone.push_back(Id);
    }
    // The documented move: within the same parent an index past the remaining children means last.
    void Move(int32_t Id, int32_t NewParent, size_t Index) {
        int32_t oldParent = Parent[Id];
        auto& old = Children[oldParent];
        // The old index has to be found before Unlink, since afterwards the id is no longer in the
        // list.
        size_t oldIndex = static_cast<size_t>(std::find(old.begin(), old.end(), Id) - old.begin());
        Unlink(Id);
        auto& kids = Children[NewParent];
        // Index refers to the list after the item was taken out. With children a, b, c, moving a
        // to index 3 leaves b, c, so 3 is cut to 2 and the result is b, c, a. An index up to the
        // old one is in range already.
        if (oldParent == NewParent && Index > oldIndex && Index >= kids.size()) Index = kids.size();
        kids.insert(kids.begin() + static_cast<std::ptrdiff_t>(Index), Id);
        Parent[Id] = NewParent;
    }
    // Id itself is not added, so a call with 0 gives the list without the hidden root item.
    void PreOrder(int32_t Id, std::vector<int32_t>& Out) const {
        for (int32_t kid : Children.at(Id)) {
            Out.push_back(kid);
            PreOrder(kid, Out);
        }
    }
};

class RandomOps {
public:
    explicit RandomOps(uint32_t Seed) : Rng(Seed) { Items[0] = Tree.Items.GetRoot(); }

    // Gives 0 to N - 1. N must be above zero, because the remainder by zero is undefined.
    int32_t Pick(int32_t N) { return static_cast<int32_t>(Rng() % static_cast<uint32_t>(N)); }
    // A random live id; the hidden root item (0) only when AllowRoot.
    int32_t AnyId(bool AllowRoot) {
        // The map yields its ids in ascending order, not by pointer value, so the same seed picks
        // the same items in each run. Without the root the result is -1 when no item is left.
        std::vector<int32_t> ids;
        for (auto& [id, item] : Items)
            if (id != 0 || AllowRoot) ids.push_back(id);
        return ids.empty() ? -1 : ids[static_cast<size_t>(Pick(static_cast<int32_t>(ids.size())))];
    }

    void Step() {
        // The hidden root item is in Items too, hence the 1 taken off.
        int32_t live = static_cast<int32_t>(Items.size()) - 1;
        int32_t op = Pick(100);
        // Below five items this inserts whatever was drawn, so the other operations find an item
        // to work on. From 400 items on, a draw below 40 falls through to DeleteOne, which then
        // gets 60 draws in 100 instead of 20 and pushes the size down again.
        if (live < 5 || (op < 40 && live < 400))
            InsertOne();
        else if (op < 60)
            DeleteOne();
        else if (op < 85)
            MoveOne();
        else if (op < 90)
            DetachAndReattach();
        else if (op < 95)
            ExchangeOne();
        else
            ReadSome();
    }

    void InsertOne() {
        int32_t parentId = AnyId(true);
        TClTreeItem* parent = Items[parentId];
        auto count = static_cast<int32_t>(Model.Children[parentId].size());
        int32_t id = NextId++;
        TClTreeItem* item = nullptr;
        size_t at = 0;
        // Four ways to insert, each setting "at" to the index the new item should have among its
        // siblings; the model is given that index afterwards. The tree takes a null parent for the
        // top level, while the model uses id 0.
        switch (Pick(4)) {
        case 0: {
            at = static_cast<size_t>(Pick(count + 1));
            item = Tree.Items.InsertItem(static_cast<int32_t>(at), parentId ? parent : nullptr);
            break;
        }
        case 1:
            at = static_cast<size_t>(count);
            item = Tree.Items.AddItem(parentId ? parent : nullptr);
            break;
        case 2:
            // Insert needs a sibling to stand before. Without one the item goes in as first child,
            // and "at" keeps its 0.
            if (count == 0) {
                item = Tree.Items.AddChildFirst(parentId ? parent : nullptr, u"");
                break;
            }
            at = static_cast<size_t>(Pick(count));
            item = Tree.Items.Insert(parent->GetItems(static_cast<int32_t>(at)), u"");
            break;
        default:
            if (count == 0) {
                item = Tree.Items.AddChild(parentId ? parent : nullptr, u"");
                break;
            }
            at = static_cast<size_t>(Pick(count));
            item = Tree.Items.InsertAfter(parent->GetItems(static_cast<int32_t>(at)), u"");
            // The item goes behind the sibling picked: after index 2 of three children it has
            // index 3, the last place.
            ++at;
            break;
        }
        item->SetTag(id);
        Items[id] = item;
        Model.Insert(id, parentId, at);
    }

    void DeleteOne() {
        int32_t id = AnyId(false);
        std::vector<int32_t> gone;
        // The model goes first because it tells which ids vanish with the branch. Unlink precedes
        // Erase, which removes the Parent entry that Unlink reads.
        Model.Unlink(id);
        Model.Erase(id, gone);
        if (Pick(2))
            Items[id]->Delete();
        else
            Tree.Items.DeleteItem(Items[id]);
        // The pointers of the whole branch must leave Items, or a later AnyId could pick a deleted
        // item. This follows the deletion, which still looks up Items[id].
        for (int32_t g : gone)
            Items.erase(g);
    }

    void MoveOne() {
        int32_t id = AnyId(false);
        int32_t target = AnyId(true);
        TClTreeItem* item = Items[id];
        auto count = static_cast<int32_t>(Model.Children[target].size());
        // The target lies inside the item's own branch, so the move must fail with this message.
        // The model is left alone, and the next comparison shows whether the tree was too.
        if (target != id && Model.Under(target, id)) {
            EXPECT_EQ(MessageOf<EClTreeError>([&] { item->MoveToIns(Items[target], 0); }),
                      Cltree::SCantMoveToSubitem);
            return;
        }
        if (target == id) return;
        // Having the target as parent means that count is at least 1, so Pick(count) is valid.
        // SetIndex takes the final position, which GetIndex must give back.
        if (Pick(4) == 0 && Model.Parent[id] == target) {
            int32_t index = Pick(count);
            item->SetIndex(index);
            Model.Move(id, target, static_cast<size_t>(index));
            EXPECT_EQ(item->GetIndex(), index);
            return;
        }
        // The count still includes the item if it is a child of the target already, so index can
        // be one past the remaining children; Move covers that case.
        int32_t index = Pick(count + 1);
        item->MoveToIns(target ? Items[target] : nullptr, index);
        Model.Move(id, target, static_cast<size_t>(index));
    }

    void DetachAndReattach() {
        int32_t id = AnyId(false);
        TClTreeItem* item = Items[id];
        Tree.Items.RemoveItem(item);
        Model.Unlink(id);
        int32_t target;
        // Items still holds the removed branch, so a draw can hit the item or one of its
        // descendants, and those are refused. The root is always a valid draw, so the loop can
        // end.
        do
            target = AnyId(true);
        while (target != 0 && Model.Under(target, id));
        Tree.Items.AddExistingItem(item, target ? Items[target] : nullptr);
        auto& kids = Model.Children[target];
        // The reattached item is expected as the last child. Parent is set by hand, since Unlink
        // left the old value there.
        kids.push_back(id);
        Model.Parent[id] = target;
    }

    void ExchangeOne() {
        int32_t parentId = AnyId(true);
        auto& kids = Model.Children[parentId];
        if (kids.size() < 2) return;
        // Both draws may give the same index; the exchange must then change nothing, as the swap
        // in the model does.
        int32_t i = Pick(static_cast<int32_t>(kids.size()));
        int32_t j = Pick(static_cast<int32_t>(kids.size()));
        Items[parentId]->ExchangeItems(i, j);
        std::swap(kids[static_cast<size_t>(i)], kids[static_cast<size_t>(j)]);
    }

    void ReadSome() {
        for (int k = 0; k < 3; ++k) {
            int32_t id = AnyId(false);
            if (id > 0) (void)Items[id]->GetAbsIndex();
        }
    }

    // The invariant check first (before any read could rebuild the list), then the whole list.
    void ExpectMatches(int32_t StepNo) {
        ASSERT_EQ(Tree.Items.CheckIntegrity(), "") << "step " << StepNo;
        std::vector<int32_t> expected;
        Model.PreOrder(0, expected);
        ASSERT_EQ(Tree.Items.GetCount(), static_cast<int32_t>(expected.size())) << "step " << StepNo;
        for (int32_t i = 0; i < static_cast<int32_t>(expected.size()); ++i) {
            TClTreeItem* item = Tree.Items.GetItem(i);
            ASSERT_EQ(item->GetTag(), expected[static_cast<size_t>(i)])
                << "step " << StepNo << " index " << i;
            ASSERT_EQ(Tree.Items.GetAbsIndex(item), i) << "step " << StepNo;
        }
        ASSERT_EQ(Tree.UpdateCount, 0);
        ASSERT_EQ(Tree.OwnHeightCount, Tree.Items.CountOwnHeightItems());
    }

    TTestTree Tree;
    RefModel Model;
    std::map<int32_t, TClTreeItem*> Items;
    std::mt19937 Rng;
    int32_t NextId = 1;
};

TEST(ClTreeRandom, RandomMovesInsertsAndDeletesKeepTheAllItemsListEqualToAReferenceModel) {
    for (uint32_t seed : {20240611u, 7u, 4242u}) {
        std::cout << "[ seed ] " << seed << "\n";
        SCOPED_TRACE("seed " + std::to_string(seed));
        RandomOps ops(seed);
        for (int32_t step = 0; step < 2000; ++step) {
            // Every tenth step a run of changes inside one bracket without reading the list in between,
            // so that it stays stale for a while; the structure is still checked after each change.
            if (step % 10 == 9) {
                ops.Tree.Items.BeginUpdate();
                for (int k = 0; k < 25; ++k) {
                    ops.Step();
                    ASSERT_EQ(ops.Tree.Items.CheckIntegrity(), "") << "step " << step << "." << k;
                }
                ops.Tree.Items.EndUpdate();
            } else {
                ops.Step();
            }
            ops.ExpectMatches(step);
            // A failed ASSERT inside ExpectMatches only leaves that function, so the test has to
            // stop itself here.
            if (HasFatalFailure()) return;
        }
    }
}

// Pre-order by recursion over the child lists.
void Walk(const TClTreeItem* Parent, std::vector<const TClTreeItem*>& Out) {
    for (int32_t i = 0; i < Parent->GetCount(); ++i) {
        Out.push_back(Parent->GetItems(i));
        Walk(Parent->GetItems(i), Out);
    }
}

void ExpectPreOrder(const TClTreeItems& Items) {
    std::vector<const TClTreeItem*> walked;
    Walk(Items.GetRoot(), walked);
    ASSERT_EQ(static_cast<size_t>(Items.GetCount()), walked.size());
    for (int32_t i = 0; i < Items.GetCount(); ++i) {
        ASSERT_EQ(Items.GetItem(i), walked[static_cast<size_t>(i)]) << i;
        ASSERT_EQ(Items.GetAbsIndex(Items.GetItem(i)), i) << i;
    }
}

TEST(ClTreeRandom, HundredThousandItemsAddedInOneBracketAreInPreOrder) {
    constexpr int32_t Roots = 1000, Children = 99;
    // Each root with its children in turn, and all roots first with the children added afterwards
    // (every child then lands in the middle of the list).
    for (bool rootsFirst : {false, true}) {
        TTestTree tree;
        int32_t finished = tree.Finished;
        tree.Items.BeginUpdate();
        std::vector<TClTreeItem*> roots;
        for (int32_t r = 0; r < Roots; ++r) {
            roots.push_back(tree.Items.AddChild(nullptr, u"day"));
            if (!rootsFirst)
                for (int32_t c = 0; c < Children; ++c)
                    tree.Items.AddChild(roots.back(), u"file");
        }
        if (rootsFirst)
            for (TClTreeItem* root : roots)
                for (int32_t c = 0; c < Children; ++c)
                    tree.Items.AddChild(root, u"file");
        tree.Items.EndUpdate();
        EXPECT_EQ(tree.Finished, finished + 1);
        ASSERT_EQ(tree.Items.GetCount(), Roots * (Children + 1));
        EXPECT_EQ(tree.Items.CheckIntegrity(), "");
        ExpectPreOrder(tree.Items);
        // Every second item of the pre-order (all of them children) deleted in one bracket.
        std::vector<TClTreeItem*> odd;
        // Each root with its 99 children fills 100 places, so roots sit at multiples of 100 and
        // the odd indexes hold children only. The items are collected first, because each deletion
        // shifts the indexes behind it.
        for (int32_t i = 1; i < tree.Items.GetCount(); i += 2)
            odd.push_back(tree.Items.GetItem(i));
        tree.Items.BeginUpdate();
        for (TClTreeItem* item : odd)
            item->Delete();
        tree.Items.EndUpdate();
        EXPECT_EQ(tree.Items.GetCount(), Roots * (Children + 1) / 2);
        EXPECT_EQ(tree.Items.CheckIntegrity(), "");
        ExpectPreOrder(tree.Items);
    }
}

} // namespace
} // namespace cltree_random_test
