#include "controls/foundation/clmtree.h"

#include "platform/rtl/classes.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/sysutils.h"

#include <utility>
#include <vector>

using namespace Clmtree;

namespace {

TClMTreeItem ChildAt(TClMTreeItem Node, int32_t Index) {
    return static_cast<TClMTreeItem>(Node->Children->FastGet(Index));
}

std::unique_ptr<RClMTreeItem> NewNode(TClMTreeItem Parent, void* Data) {
    auto node = std::make_unique<RClMTreeItem>();
    node->Parent = Parent;
    node->Data = Data;
    node->Children = std::make_unique<TClList>();
    return node;
}

// Visits the sub-tree below Top in pre-order (Top itself first when WithTop), giving each node with its
// depth below Top; Visit returns false to end the walk. Iterative, so that a deep tree cannot exhaust
// the stack.
template <typename F> void WalkPreOrder(TClMTreeItem Top, bool WithTop, F&& Visit) {
    if (WithTop && !Visit(Top, 0)) return;
    struct Frame {
        TClMTreeItem Node;
        int32_t Next;
    };
    std::vector<Frame> stack{{Top, 0}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.Next >= frame.Node->Children->GetCount()) {
            stack.pop_back();
            continue;
        }
        TClMTreeItem child = ChildAt(frame.Node, frame.Next++);
        if (!Visit(child, static_cast<int32_t>(stack.size()))) return;
        stack.push_back({child, 0});
    }
}

} // namespace

TClMTree::TClMTree() : FRoot(NewNode(nullptr, nullptr)) {}

TClMTree::~TClMTree() {
    // A delete handler that raises cannot be reported from a destructor: the rest goes without it.
    try {
        Clear();
    } catch (...) {
        FOnItemDelete = nullptr;
        try {
            Clear();
        } catch (...) {
        }
    }
}

void TClMTree::TriggerItemSaveEvent(TClMTreeItem Item, TStream* Stream) {
    if (FOnItemSave) FOnItemSave(this, Item, Stream);
}

void TClMTree::TriggerItemLoadEvent(TClMTreeItem Item, TStream* Stream) {
    if (FOnItemLoad) FOnItemLoad(this, Item, Stream);
}

void TClMTree::TriggerItemDeleteEvent(TClMTreeItem Item, void* Data) {
    if (FOnItemDelete) FOnItemDelete(this, Item, Data);
}

TClMTreeItem TClMTree::AddItem(TClMTreeItem Parent, void* Data) {
    TClMTreeItem parent = ParentOrRoot(Parent);
    auto node = NewNode(parent, Data);
    parent->Children->Add(node.get());
    ++FCount;
    return node.release();
}

TClMTreeItem TClMTree::InsertItem(TClMTreeItem Parent, int32_t Index, void* Data) {
    TClMTreeItem parent = ParentOrRoot(Parent);
    auto node = NewNode(parent, Data);
    parent->Children->Insert(Index, node.get());
    ++FCount;
    return node.release();
}

void TClMTree::FreeLeaf(TClMTreeItem Item) {
    std::unique_ptr<RClMTreeItem> node(Item);
    node->Children.reset();
    node->Parent->Children->Remove(Item);
    // The node is gone from the tree whatever the handler does.
    TScopeExit uncount([this] { --FCount; });
    TriggerItemDeleteEvent(Item, Item->Data);
}

void TClMTree::DeleteItem(TClMTreeItem Item) {
    if (Item == nullptr) return;
    // Children first, always the first remaining one, depth first: go down the first children to a
    // leaf, free it, and go on from its parent until Item itself is freed.
    TClMTreeItem node = Item;
    for (;;) {
        while (node->Children->GetCount() > 0)
            node = ChildAt(node, 0);
        TClMTreeItem parent = node->Parent;
        bool last = node == Item;
        FreeLeaf(node);
        if (last) return;
        node = parent;
    }
}

void TClMTree::Clear() {
    while (FRoot->Children->GetCount() > 0)
        DeleteItem(ChildAt(FRoot.get(), 0));
}

void TClMTree::MoveTo(TClMTreeItem Item, TClMTreeItem NewParent) {
    if (Item == nullptr) return;
    MoveToIns(Item, NewParent,
              ParentOrRoot(NewParent)->Children->GetCount() -
                  (Item->Parent == ParentOrRoot(NewParent) ? 1 : 0));
}

void TClMTree::MoveToIns(TClMTreeItem Item, TClMTreeItem NewParent, int32_t Index) {
    if (Item == nullptr) return;
    TClMTreeItem target = ParentOrRoot(NewParent);
    for (TClMTreeItem p = target; p != nullptr; p = p->Parent)
        if (p == Item) throw EInvalidOperation(SMoveBelowItself);
    TClMTreeItem old = Item->Parent;
    int32_t oldIndex = old->Children->IndexOf(Item);
    old->Children->Remove(Item);
    // A bad Index leaves the node where it was.
    TScopeFail restore([&] { old->Children->Insert(oldIndex, Item); });
    target->Children->Insert(Index, Item);
    Item->Parent = target;
}

int32_t TClMTree::GetIndex(TClMTreeItem Item) const {
    return Item->Parent->Children->IndexOf(Item);
}

void TClMTree::Iterate(const TClMTreeIterateProc& IterateProc, void* IterateData) const {
    int32_t index = 0;
    WalkPreOrder(FRoot.get(), false, [&](TClMTreeItem Node, int32_t) {
        bool goOn = true;
        IterateProc(Node, index++, goOn, IterateData);
        return goOn;
    });
}

namespace {

// The first node of the tree's walk, with its absolute index, for which Match (node, index) holds; null
// and -1 when none does.
template <typename F> std::pair<TClMTreeItem, int32_t> FindInWalk(const TClMTree& Tree, F&& Match) {
    std::pair<TClMTreeItem, int32_t> found{nullptr, -1};
    Tree.Iterate(
        [&](TClMTreeItem Item, int32_t Index, bool& Continue, void*) {
            if (!Match(Item, Index)) return;
            found = {Item, Index};
            Continue = false;
        },
        nullptr);
    return found;
}

} // namespace

TClMTreeItem TClMTree::GetItem(int32_t Index) const {
    if (Index < 0 || Index >= FCount) return nullptr;
    return FindInWalk(*this, [Index](TClMTreeItem, int32_t I) { return I == Index; }).first;
}

int32_t TClMTree::GetAbsIndex(TClMTreeItem Item) const {
    if (Item == nullptr) return -1;
    return FindInWalk(*this, [Item](TClMTreeItem Node, int32_t) { return Node == Item; }).second;
}

void TClMTree::SaveToStream(TStream* Stream) {
    SaveSubTreeToStream(nullptr, Stream);
}

void TClMTree::LoadFromStream(TStream* Stream) {
    LoadSubTreeFromStream(nullptr, Stream);
}

void TClMTree::SaveSubTreeToStream(TClMTreeItem Item, TStream* Stream) {
    TClMTreeItem top = ParentOrRoot(Item);
    // Never write what the loader refuses.
    WalkPreOrder(top, false, [](TClMTreeItem, int32_t Depth) {
        if (Depth > ClMTreeMaxDepth) throw EWriteError(Sysutils::Format(STooDeep, {ClMTreeMaxDepth}));
        return true;
    });
    WalkPreOrder(top, true, [&](TClMTreeItem Node, int32_t) {
        Classes::WriteI32LE(Stream, Node->Children->GetCount());
        if (Node != FRoot.get()) TriggerItemSaveEvent(Node, Stream);
        return true;
    });
}

void TClMTree::LoadSubTreeFromStream(TClMTreeItem Item, TStream* Stream) {
    LoadRecord(ParentOrRoot(Item), Stream, 0);
}

void TClMTree::LoadRecord(TClMTreeItem Item, TStream* Stream, int32_t Depth) {
    int32_t count = Classes::ReadI32LE(Stream);
    if (Item != FRoot.get()) TriggerItemLoadEvent(Item, Stream);
    if (count < 0) throw EOutOfMemory("");
    // Every child record takes at least its own 4-byte count.
    int64_t size = Stream->GetSize();
    int64_t pos = Stream->GetPosition();
    if (size >= 0 && pos >= 0 && count > (size - pos) / 4)
        throw EReadError(Sysutils::Format(SCountTooLarge, {count}));
    if (count > 0 && Depth >= ClMTreeMaxDepth)
        throw EReadError(Sysutils::Format(STooDeep, {ClMTreeMaxDepth}));
    for (int32_t i = 0; i < count; ++i)
        LoadRecord(AddItem(Item, nullptr), Stream, Depth + 1);
}
