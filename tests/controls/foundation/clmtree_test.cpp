/*
 * Exercises a tree whose nodes carry an untyped Data pointer, by comparing it with short texts and
 * byte vectors. The helpers pack a letter into Data, so that Shape can print a tree as "a(c)b" and
 * the stream handlers can write one byte per node. The tests cover the stream form, delete order,
 * pre-order indexes, refused inserts and moves, and damaged or too deep streams. The last test
 * mirrors random edits on a plain model and compares both after each step. ExpectConsistent checks
 * the parent and child links and the count after edits and loads.
 */
#include "controls/foundation/clmtree.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace clmtree_test {

namespace {

// The letter itself becomes the pointer value, which is not followed here. Going through unsigned
// char keeps a negative char from being sign-extended into the high bits.
void* P(char c) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<unsigned char>(c)));
}
// Narrowing keeps the low byte, which undoes P; a null Data gives the character 0.
char C(const void* p) {
    return static_cast<char>(reinterpret_cast<uintptr_t>(p));
}

TClMTreeItem Child(TClMTreeItem Node, int32_t Index) {
    return static_cast<TClMTreeItem>(Node->Children->Get(Index));
}

// A sub-tree as text: each node's letter, its children in parentheses ("a(c)b").
std::string Shape(TClMTreeItem Node) {
    std::string s;
    // Node itself is not printed, only what hangs below it, because the root has no letter.
    for (int32_t i = 0; i < Node->Children->GetCount(); ++i) {
        TClMTreeItem c = Child(Node, i);
        s += C(c->Data);
        if (c->Children->GetCount() > 0) s += "(" + Shape(c) + ")";
    }
    return s;
}
// The root is reached as the parent of the first node. An empty tree has no first node, GetItem(0)
// is null there, so the count is tested first.
std::string Shape(const TClMTree& Tree) {
    return Tree.GetCount() == 0 ? std::string() : Shape(Tree.GetItem(0)->Parent);
}

// The links agree in both directions and Count is the number of nodes a walk meets.
void ExpectConsistent(const TClMTree& Tree) {
    int32_t visited = 0;
    // A failed ASSERT leaves only this handler, not the walk or the test, so one broken link can
    // bring further failures after it.
    Tree.Iterate(
        [&](TClMTreeItem Item, int32_t Index, bool&, void*) {
            ASSERT_EQ(Index, visited);
            ++visited;
            // Top nodes have a parent too, the root, so a null parent is an error at any level.
            ASSERT_NE(Item->Parent, nullptr);
            ASSERT_GE(Item->Parent->Children->IndexOf(Item), 0);
            for (int32_t i = 0; i < Item->Children->GetCount(); ++i)
                ASSERT_EQ(Child(Item, i)->Parent, Item);
        },
        nullptr);
    EXPECT_EQ(visited, Tree.GetCount());
}

// Payload: the node's letter as one byte.
void UseLetterPayload(TClMTree& Tree) {
    Tree.SetOnItemSave([](TObject*, TClMTreeItem Item, TStream* S) {
        char c = C(Item->Data);
        S->WriteBuffer(&c, 1);
    });
    // Must read exactly what the save handler wrote. Payloads and child counts share one stream,
    // so a byte too many or too few would shift the next count.
    Tree.SetOnItemLoad([](TObject*, TClMTreeItem Item, TStream* S) {
        char c = 0;
        S->ReadBuffer(&c, 1);
        Item->Data = P(c);
    });
}

// Takes the whole stream wherever its position is; the position stays as it was.
std::vector<uint8_t> Bytes(TMemoryStream& S) {
    const auto* p = static_cast<const uint8_t*>(S.GetMemory());
    return {p, p + S.GetSize()};
}
void Load(TMemoryStream& S, const std::vector<uint8_t>& Bytes) {
    S.Clear();
    if (!Bytes.empty()) S.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    // Writing left the position at the end, where a loader would find nothing.
    S.SetPosition(0);
}

// Root with children a (one child c) and b.
struct SmallTree {
    TClMTree Tree;
    // Members are initialised in the order they are declared: Tree has to exist before the nodes,
    // and A before Cn. Cn is added last but is walked second, so the order is a, c, b.
    TClMTreeItem A = Tree.AddItem(nullptr, P('a'));
    TClMTreeItem B = Tree.AddItem(nullptr, P('b'));
    TClMTreeItem Cn = Tree.AddItem(A, P('c'));
};

TEST(ClMTree, EmptyTreeSavesFourZeroBytesAndLoadsNothing) {
    TClMTree tree;
    TMemoryStream s;
    tree.SaveToStream(&s);
    // With no save handler set, only the root's child count is written: four bytes, value 0.
    EXPECT_EQ(Bytes(s), (std::vector<uint8_t>{0, 0, 0, 0}));
    s.SetPosition(0);
    tree.LoadFromStream(&s);
    EXPECT_EQ(tree.GetCount(), 0);
    EXPECT_EQ(s.GetPosition(), 4);
}

TEST(ClMTree, WholeTreeStreamFormAndRoundTrip) {
    SmallTree t;
    UseLetterPayload(t.Tree);
    TMemoryStream s;
    t.Tree.SaveToStream(&s);
    // 2, [a: 1, 'a', [c: 0, 'c']], [b: 0, 'b']
    EXPECT_EQ(Bytes(s),
              (std::vector<uint8_t>{2, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 0, 0, 0, 'c', 0, 0, 0, 0, 'b'}));

    TClMTree copy;
    std::string loadOrder;
    UseLetterPayload(copy);
    // A copy of the letter handler, taken before the next line replaces it, so the new handler can
    // call it and record the order.
    auto load = copy.GetOnItemLoad();
    copy.SetOnItemLoad([&](TObject* Sender, TClMTreeItem Item, TStream* S) {
        load(Sender, Item, S);
        loadOrder += C(Item->Data);
    });
    s.SetPosition(0);
    copy.LoadFromStream(&s);
    EXPECT_EQ(Shape(copy), "a(c)b");
    // A node's payload is read before its children: a, then its child c, then b.
    EXPECT_EQ(loadOrder, "acb");
    EXPECT_EQ(copy.GetCount(), 3);
    ExpectConsistent(copy);
}

TEST(ClMTree, SubTreeSavedFromANodeLoadsIntoANodeAfterItsChildren) {
    SmallTree t;
    UseLetterPayload(t.Tree);
    TMemoryStream s;
    t.Tree.SaveSubTreeToStream(t.A, &s);
    // The record starts with the node's own child count and payload, not with a count of records:
    // two nodes at five bytes each.
    EXPECT_EQ(Bytes(s), (std::vector<uint8_t>{1, 0, 0, 0, 'a', 0, 0, 0, 0, 'c'}));
    s.SetPosition(0);
    t.Tree.LoadSubTreeFromStream(t.B, &s);
    // b's payload is read over by the record's own; the loaded child comes after any existing ones.
    EXPECT_EQ(Shape(t.Tree), "a(c)a(c)");
    // Only c is a new node, 3 + 1. The top of the record went into b itself.
    EXPECT_EQ(t.Tree.GetCount(), 4);
    ExpectConsistent(t.Tree);
}

TEST(ClMTree, DeletingANodeWithTwoChildrenFiresThreeDeletesChildrenFirst) {
    std::string deleted; // outlives the tree, whose destruction fires the handler too
    TClMTree tree;
    TClMTreeItem x = tree.AddItem(nullptr, P('x'));
    TClMTreeItem a = tree.AddItem(x, P('a'));
    tree.AddItem(a, P('p'));
    tree.AddItem(x, P('b'));
    tree.AddItem(nullptr, P('y'));
    tree.SetOnItemDelete([&](TObject* Sender, TClMTreeItem Item, void* Data) {
        EXPECT_EQ(Sender, &tree);
        EXPECT_EQ(Item->Data, Data);
        // By the time the handler runs the node's child list is gone, so a handler can use
        // Item->Data but can't walk further down.
        EXPECT_EQ(Item->Children, nullptr);
        deleted += C(Data);
    });

    tree.DeleteItem(a);
    EXPECT_EQ(deleted, "pa");
    deleted.clear();
    // x now holds b and c. Deleting it reports its children in list order and then x itself,
    // "bcx", and of the four nodes only y stays.
    tree.AddItem(x, P('c'));
    int32_t before = tree.GetCount();
    tree.DeleteItem(x);
    EXPECT_EQ(deleted, "bcx");
    EXPECT_EQ(tree.GetCount(), before - 3);
    EXPECT_EQ(Shape(tree), "y");
    tree.DeleteItem(nullptr);
    ExpectConsistent(tree);
}

TEST(ClMTree, ClearFiresEveryNodeAfterItsDescendants) {
    SmallTree t;
    std::string deleted;
    t.Tree.SetOnItemDelete([&](TObject*, TClMTreeItem, void* Data) { deleted += C(Data); });
    t.Tree.Clear();
    // a's sub-tree goes first, c before a, and then b.
    EXPECT_EQ(deleted, "cab");
    EXPECT_EQ(t.Tree.GetCount(), 0);
    EXPECT_EQ(t.Tree.GetItem(0), nullptr);
}

TEST(ClMTree, AbsoluteIndexesFollowThePreOrderWalk) {
    SmallTree t;
    TClMTree other;
    TClMTreeItem stranger = other.AddItem(nullptr, P('z'));
    struct Case {
        int32_t Index;
        TClMTreeItem Item;
    };
    for (const Case& c : {Case{0, t.A}, Case{1, t.Cn}, Case{2, t.B}}) {
        EXPECT_EQ(t.Tree.GetItem(c.Index), c.Item) << c.Index;
        EXPECT_EQ(t.Tree.GetAbsIndex(c.Item), c.Index) << c.Index;
    }
    // Unlike an insert at a bad index, a lookup outside the tree gives null and doesn't throw.
    for (int32_t outside : {-1, 3, 100})
        EXPECT_EQ(t.Tree.GetItem(outside), nullptr) << outside;
    EXPECT_EQ(t.Tree.GetAbsIndex(nullptr), -1);
    // A node of another tree is not found by the walk, so it gets the same -1 as null.
    EXPECT_EQ(t.Tree.GetAbsIndex(stranger), -1);
    // GetIndex is the place among siblings, not in the walk: b is 1 here but 2 as an absolute
    // index, c is 0 but 1.
    EXPECT_EQ(t.Tree.GetIndex(t.B), 1);
    EXPECT_EQ(t.Tree.GetIndex(t.Cn), 0);

    std::string seen;
    t.Tree.Iterate(
        [&](TClMTreeItem Item, int32_t, bool& Continue, void* Data) {
            seen += C(Item->Data);
            // Data is the last argument of Iterate, here c. Clearing Continue at c ends the walk,
            // so b is not seen.
            Continue = Item != static_cast<TClMTreeItem>(Data);
        },
        t.Cn);
    EXPECT_EQ(seen, "ac");
}

TEST(ClMTree, BadIndexesAndMovesBelowItselfChangeNothing) {
    SmallTree t;
    // a has one child, so 0 and 1 are the places to insert at; 2 would leave a gap.
    EXPECT_THROW(t.Tree.InsertItem(t.A, 2, P('q')), EClListError);
    EXPECT_THROW(t.Tree.InsertItem(nullptr, -1, P('q')), EClListError);
    EXPECT_THROW(t.Tree.MoveToIns(t.B, t.A, 3), EClListError);
    // Moving a below its own child would cut both off from the root, and a node can't be its own
    // parent either.
    EXPECT_THROW(t.Tree.MoveTo(t.A, t.Cn), EInvalidOperation);
    EXPECT_THROW(t.Tree.MoveTo(t.A, t.A), EInvalidOperation);
    EXPECT_EQ(Shape(t.Tree), "a(c)b");
    EXPECT_EQ(t.Tree.GetCount(), 3);
    ExpectConsistent(t.Tree);

    t.Tree.InsertItem(nullptr, 0, P('d'));
    // From "da(c)b", b goes in front of c below a.
    t.Tree.MoveToIns(t.B, t.A, 0);
    EXPECT_EQ(Shape(t.Tree), "da(bc)");
    // A null target means the root, and a node moved there goes last. a is last already, so
    // nothing changes; c below does move to the end.
    t.Tree.MoveTo(t.A, nullptr);
    t.Tree.MoveTo(nullptr, nullptr);
    EXPECT_EQ(Shape(t.Tree), "da(bc)");
    t.Tree.MoveTo(t.Cn, nullptr);
    EXPECT_EQ(Shape(t.Tree), "da(b)c");
    ExpectConsistent(t.Tree);
}

// A chain of Levels nodes, each the only child of the one before, as the loader reads it.
std::vector<uint8_t> Chain(int32_t Levels) {
    std::vector<uint8_t> b;
    // Each count of 1 announces the one child of the node before, starting with the root, and the
    // final 0 closes the last node. Chain(1) is 1 then 0: one node, eight bytes. No payloads, as
    // the trees that read it have no load handler.
    for (int32_t i = 0; i < Levels; ++i)
        b.insert(b.end(), {1, 0, 0, 0});
    b.insert(b.end(), {0, 0, 0, 0});
    return b;
}

TEST(ClMTree, DamagedStreamsFailCleanly) {
    struct Case {
        const char* What;
        std::vector<uint8_t> Bytes;
        int32_t NodesLeft;
        const char* Error; // exception class
    };
    // NodesLeft is what stays in the tree after the failure. In "grandchild cut" the root and its
    // child each announce one child, then two bytes follow where a count needs four: the child
    // stays, the grandchild doesn't. In "child missing" nothing stays, although the first child's
    // record is complete.
    std::vector<Case> cases = {
        {"empty", {}, 0, "EReadError"},
        {"short count", {1, 0}, 0, "EReadError"},
        {"child missing", {2, 0, 0, 0, 0, 0, 0, 0}, 0, "EReadError"},
        {"grandchild cut", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0}, 1, "EReadError"},
        {"negative top count", {0xFF, 0xFF, 0xFF, 0xFF}, 0, "EOutOfMemory"},
        {"negative inner count", {2, 0, 0, 0, 0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}, 2, "EOutOfMemory"},
        {"huge count", {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0}, 0, "EReadError"},
        {"nested too deeply", Chain(ClMTreeMaxDepth + 1), ClMTreeMaxDepth, "EReadError"},
    };
    for (const Case& c : cases) {
        TClMTree tree;
        TMemoryStream s;
        Load(s, c.Bytes);
        std::string error = "none";
        try {
            tree.LoadFromStream(&s);
        } catch (const Exception& e) {
            // The class name comes from the object thrown, so one table can hold different error
            // classes; "none" stays if nothing was thrown.
            error = e.ClassName();
        }
        EXPECT_EQ(error, c.Error) << c.What;
        EXPECT_EQ(tree.GetCount(), c.NodesLeft) << c.What;
        ExpectConsistent(tree);
    }

    // The deepest chain the loader takes loads whole.
    TClMTree tree;
    TMemoryStream s;
    Load(s, Chain(ClMTreeMaxDepth));
    tree.LoadFromStream(&s);
    EXPECT_EQ(tree.GetCount(), ClMTreeMaxDepth);
}

TEST(ClMTree, ATreeTooDeepToLoadIsNotSaved) {
    TClMTree tree;
    TClMTreeItem node = nullptr;
    // Both ends are included, so the chain has ClMTreeMaxDepth + 2 nodes.
    for (int32_t i = 0; i <= ClMTreeMaxDepth + 1; ++i)
        node = tree.AddItem(node, nullptr);
    TMemoryStream s;
    EXPECT_THROW(tree.SaveToStream(&s), EWriteError);
    // The refusal has to come before the first byte is written, otherwise a half-saved tree would
    // be left in the stream.
    EXPECT_EQ(s.GetSize(), 0);
    // Its lower part is shallow enough.
    tree.SaveSubTreeToStream(tree.GetItem(2), &s);
    // Starting at index 2 skips two of the nodes, which leaves ClMTreeMaxDepth of them.
    EXPECT_EQ(s.GetSize(), 4 * (ClMTreeMaxDepth)) << "one count per node from the third down";
}

// A plain reference tree that the random operations are mirrored on.
struct ModelNode {
    char Letter;
    // Links only; the pool in the test owns the nodes.
    ModelNode* Parent;
    std::vector<ModelNode*> Kids;
};

std::string ModelShape(const ModelNode& Node) {
    std::string s;
    for (const ModelNode* k : Node.Kids) {
        s += k->Letter;
        if (!k->Kids.empty()) s += "(" + ModelShape(*k) + ")";
    }
    return s;
}

// Children in order, then the node: the order in which the tree fires its delete handler.
void ModelDeleteOrder(const ModelNode* Node, std::string& Order) {
    for (const ModelNode* k : Node->Kids)
        ModelDeleteOrder(k, Order);
    Order += Node->Letter;
}

// True for the node itself as well, which matches the tree refusing to move a node onto itself.
bool ModelBelow(const ModelNode* Node, const ModelNode* Ancestor) {
    for (; Node; Node = Node->Parent)
        if (Node == Ancestor) return true;
    return false;
}

TEST(ClMTree, RandomOperationsMatchAModel) {
    // A fixed seed repeats the same operations on each run, and the trace prints it with a
    // failure.
    const uint32_t seed = 4104;
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    std::string deleted;
    TClMTree tree;
    tree.SetOnItemDelete([&](TObject*, TClMTreeItem, void* Data) { deleted += C(Data); });
    // Keeps deleted nodes until the end, so the address of a deleted node can't come back as a new
    // key in the map below.
    std::vector<std::unique_ptr<ModelNode>> pool;
    ModelNode root{0, nullptr, {}};
    // The model's root stands for null, which is how the tree's methods name theirs.
    std::map<ModelNode*, TClMTreeItem> real{{&root, nullptr}};
    std::vector<ModelNode*> live;
    auto pick = [&](bool orRoot) -> ModelNode* {
        size_t n = live.size() + (orRoot ? 1 : 0);
        // With orRoot the index one past the live nodes means the root. Without it live must not
        // be empty, or n - 1 would wrap around; the caller's live.empty() test sees to that.
        size_t i = std::uniform_int_distribution<size_t>(0, n - 1)(rng);
        return i == live.size() ? &root : live[i];
    };
    // A lambda can't name itself, so it gets itself as an argument. It drops the whole sub-tree
    // from both lookups, children first.
    auto forget = [&](ModelNode* Node, auto& self) -> void {
        for (ModelNode* k : Node->Kids)
            self(k, self);
        live.erase(std::find(live.begin(), live.end(), Node));
        real.erase(Node);
    };

    for (int step = 0; step < 3000; ++step) {
        int op = std::uniform_int_distribution<int>(0, 9)(rng);
        // Half of the steps insert, two in ten delete and three in ten move, so the tree tends to
        // grow. An empty tree always gets an insert.
        if (op < 5 || live.empty()) {
            ModelNode* parent = pick(true);
            auto slot = std::uniform_int_distribution<size_t>(0, parent->Kids.size())(rng);
            // Runs from 'A' to 'z', a range without parentheses, so the shape text stays readable.
            // Letters repeat after 58 steps.
            char letter = static_cast<char>('A' + step % 58);
            pool.push_back(std::make_unique<ModelNode>(ModelNode{letter, parent, {}}));
            ModelNode* n = pool.back().get();
            parent->Kids.insert(parent->Kids.begin() + static_cast<ptrdiff_t>(slot), n);
            real[n] = tree.InsertItem(real[parent], static_cast<int32_t>(slot), P(letter));
            live.push_back(n);
        } else if (op < 7) {
            ModelNode* victim = pick(false);
            std::string expected;
            ModelDeleteOrder(victim, expected);
            deleted.clear();
            tree.DeleteItem(real[victim]);
            ASSERT_EQ(deleted, expected);
            auto& kids = victim->Parent->Kids;
            kids.erase(std::find(kids.begin(), kids.end(), victim));
            // Comes after the tree's delete, which still needed the victim's entry in real.
            forget(victim, forget);
        } else {
            ModelNode* item = pick(false);
            ModelNode* target = pick(true);
            if (ModelBelow(target, item)) {
                ASSERT_THROW(tree.MoveTo(real[item], real[target]), EInvalidOperation);
            } else {
                auto& from = item->Parent->Kids;
                from.erase(std::find(from.begin(), from.end(), item));
                // Drawn after the item has left its old parent, so the index counts the remaining
                // siblings even if the parent stays the same. Moving x within x, y, z allows 0 to
                // 2, and 2 puts it last.
                auto slot = std::uniform_int_distribution<size_t>(0, target->Kids.size())(rng);
                target->Kids.insert(target->Kids.begin() + static_cast<ptrdiff_t>(slot), item);
                item->Parent = target;
                tree.MoveToIns(real[item], real[target], static_cast<int32_t>(slot));
            }
        }
        // A refused move left the model untouched, so this also shows that the tree didn't change.
        ASSERT_EQ(Shape(tree), ModelShape(root)) << "step " << step;
        ASSERT_EQ(tree.GetCount(), static_cast<int32_t>(live.size()));
        ExpectConsistent(tree);
    }
}

} // namespace
} // namespace clmtree_test
