// The control library's multi-way tree: untyped data pointers in nodes with any number of ordered
// children, a pre-order walk with absolute indexes, and a stream form in which the tree writes its
// shape while the owner writes each node's payload through events.
//
// Stream form of a sub-tree (little-endian): the top node's child count (32-bit signed), then, unless
// the top node is the hidden root, the node's payload as OnItemSave writes it, then each child's
// sub-tree in order. The whole tree is the sub-tree of the hidden root, which has no payload.
//
// Loading checks what it reads: a record nested more than ClMTreeMaxDepth levels below the node it is
// loaded into, or a child count larger than the bytes left can describe, raises EReadError; a negative
// count raises EOutOfMemory. The nodes loaded before the error stay in the tree.
//
// A tree belongs to one thread.
#pragma once

#include "controls/foundation/cllist.h"

#include <functional>
#include <memory>

struct RClMTreeItem;
using TClMTreeItem = RClMTreeItem*;

// One node. The tree allocates and frees it; Data is the owner's and never dereferenced by the tree.
struct RClMTreeItem {
    // The parent node: the hidden root for a top-level node, null for the root itself.
    TClMTreeItem Parent = nullptr;
    void* Data = nullptr;
    // The child nodes in order (as TClMTreeItem).
    std::unique_ptr<TClList> Children;
};

using TItemSaveEvent = std::function<void(TObject* Sender, TClMTreeItem Item, TStream* Stream)>;
using TClMTreeItemDelete = std::function<void(TObject* Sender, TClMTreeItem Item, void* Data)>;
// Called for each node of a walk with its absolute index; setting ContinueIterate false ends the walk.
using TClMTreeIterateProc =
    std::function<void(TClMTreeItem Item, int32_t Index, bool& ContinueIterate, void* IterateData)>;

// Deepest nesting of records below the node a stream is loaded into, and of nodes below the node a
// sub-tree is saved from: far deeper than any tree the library stores, shallow enough for the stack.
constexpr int32_t ClMTreeMaxDepth = 512;

class TClMTree : public TObject {
public:
    TClMTree();
    ~TClMTree() override;
    TClMTree(const TClMTree&) = delete;
    TClMTree& operator=(const TClMTree&) = delete;
    AnsiString ClassName() const override { return "TClMTree"; }

    // A new node holding Data, appended to (or inserted at Index among) the children of Parent (null:
    // the root). An Index outside 0 .. the child count raises EClListError and adds nothing.
    TClMTreeItem AddItem(TClMTreeItem Parent, void* Data);
    TClMTreeItem InsertItem(TClMTreeItem Parent, int32_t Index, void* Data);
    // Deletes Item with its sub-tree, children first (each with its own sub-tree, depth first); every
    // node fires OnItemDelete once its descendants are gone. Nothing for null.
    void DeleteItem(TClMTreeItem Item);
    void Clear();
    // Moves Item with its sub-tree to the end of (or to Index among) the children of NewParent (null: the
    // root); no events. Moving a node below itself raises EInvalidOperation and changes nothing, as does
    // an Index outside 0 .. the child count (EClListError). Nothing for a null Item.
    void MoveTo(TClMTreeItem Item, TClMTreeItem NewParent);
    void MoveToIns(TClMTreeItem Item, TClMTreeItem NewParent, int32_t Index);

    // Item's position among its parent's children; Item must not be null.
    int32_t GetIndex(TClMTreeItem Item) const;
    // The node with that absolute index (its position in a pre-order walk, the root excluded); null
    // when Index is negative or not below Count.
    TClMTreeItem GetItem(int32_t Index) const;
    // Item's absolute index; -1 for null or a node that is not in the tree.
    int32_t GetAbsIndex(TClMTreeItem Item) const;
    // Pre-order walk of every node but the root.
    void Iterate(const TClMTreeIterateProc& IterateProc, void* IterateData) const;

    virtual void SaveToStream(TStream* Stream);
    virtual void LoadFromStream(TStream* Stream);
    // Writes the stream form of Item's sub-tree (null: the whole tree). A sub-tree deeper than
    // ClMTreeMaxDepth raises EWriteError before anything is written.
    virtual void SaveSubTreeToStream(TClMTreeItem Item, TStream* Stream);
    // Reads one sub-tree record into Item (null: the root); the loaded children are appended after the
    // existing ones. A record saved from a node belongs in a node, a whole tree in the root.
    virtual void LoadSubTreeFromStream(TClMTreeItem Item, TStream* Stream);

    int32_t GetCount() const { return FCount; }
    const TItemSaveEvent& GetOnItemSave() const { return FOnItemSave; }
    void SetOnItemSave(TItemSaveEvent Value) { FOnItemSave = std::move(Value); }
    const TItemSaveEvent& GetOnItemLoad() const { return FOnItemLoad; }
    void SetOnItemLoad(TItemSaveEvent Value) { FOnItemLoad = std::move(Value); }
    const TClMTreeItemDelete& GetOnItemDelete() const { return FOnItemDelete; }
    void SetOnItemDelete(TClMTreeItemDelete Value) { FOnItemDelete = std::move(Value); }

protected:
    virtual void TriggerItemSaveEvent(TClMTreeItem Item, TStream* Stream);
    virtual void TriggerItemLoadEvent(TClMTreeItem Item, TStream* Stream);
    virtual void TriggerItemDeleteEvent(TClMTreeItem Item, void* Data);

private:
    TClMTreeItem ParentOrRoot(TClMTreeItem Parent) const { return Parent ? Parent : FRoot.get(); }
    // Unlinks a node without children from its parent, fires OnItemDelete and frees it.
    void FreeLeaf(TClMTreeItem Item);
    void LoadRecord(TClMTreeItem Item, TStream* Stream, int32_t Depth);

    std::unique_ptr<RClMTreeItem> FRoot;
    int32_t FCount = 0;
    TItemSaveEvent FOnItemSave;
    TItemSaveEvent FOnItemLoad;
    TClMTreeItemDelete FOnItemDelete;
};

namespace Clmtree {
inline constexpr const char* SMoveBelowItself = "Cannot move a ClMTree node below itself";
inline constexpr const char* STooDeep = "ClMTree stream nests deeper than %d levels";
inline constexpr const char* SCountTooLarge =
    "ClMTree stream holds a child count of %d, more than it can hold";
} // namespace Clmtree
