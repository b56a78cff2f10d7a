// Fuzz target: reading the binary component format (TReader through TStream::ReadComponent), as form
// properties, tree item data and menu files are read. Every input must give a component or the reader's
// clean error (EReadError, EClassNotFound), never a crash, a hang or a leak of the components made.
#include "platform/rtl/typinfo.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace classes_readcomponent_fuzz {

namespace {

// Feeds the input to the component reader twice, first as one whole component and then as a bare
// run of values. The first pass can build TFzNode objects, whose published and defined properties,
// collection items and child nodes give the reader varied data to fill in; what loads is written
// to a second stream and read again. Nodes count themselves in Alive, which must be back at zero
// before the second pass starts.
enum TFzKind : uint8_t { fkOne, fkTwo, fkThree };
using TFzKinds = Set<TFzKind>;
KELVOR_ENUM_TYPEINFO(TFzKind, "fkOne", "fkTwo", "fkThree")

int Alive = 0;

class TFzNode;

class TFzItem : public TCollectionItem {
    KELVOR_PUBLISHED(TFzItem)

public:
    using TCollectionItem::TCollectionItem;
    AnsiString ClassName() const override { return "TFzItem"; }
    const AnsiString& GetText() const { return FText; }
    void SetText(const AnsiString& V) { FText = V; }
    int GetSize() const { return FSize; }
    void SetSize(int V) { FSize = V; }
    TFzNode* GetNode() const { return FNode; }
    void SetNode(TFzNode* V) { FNode = V; }
    AnsiString FText;
    int FSize = 0;
    TFzNode* FNode = nullptr;
};

// A component with a property of each kind, a binary property and children filed under it.
class TFzNode : public TComponent {
    KELVOR_PUBLISHED(TFzNode)

public:
    explicit TFzNode(TComponent* AOwner)
        : TComponent(AOwner), FLines(std::make_unique<TStringList>()),
          FItems(std::make_unique<TOwnedCollection>(this, CollectionItemClass<TFzItem>())) {
        // Counted in the constructor body, after the members are built. If building one throws,
        // neither this line nor the destructor runs, so Alive stays balanced.
        ++Alive;
    }
    ~TFzNode() override {
        // Leaves the parent's list first, or the parent would keep a pointer to a destroyed node.
        SetParentComponent(nullptr);
        // Each call erases the last child from FChildren, which is what ends the loop; iterating
        // over the vector instead would break as it shrinks. Children are only detached here, not
        // deleted, so one that lives longer does not later erase itself from a destroyed vector.
        while (!FChildren.empty())
            FChildren.back()->SetParentComponent(nullptr);
        --Alive;
    }
    AnsiString ClassName() const override { return "TFzNode"; }
    int GetCount() const { return FCount; }
    // Setters may refuse a value with an exception of their own, which the reader reports as a read error.
    void SetCount(int V) {
        // The check comes before the assignment, so a refused value leaves FCount as it was: -1000
        // is accepted, -1001 throws.
        if (V < -1000) throw EInvalidOperation("Count out of range");
        FCount = V;
    }
    int64_t GetBig() const { return FBig; }
    void SetBig(int64_t V) { FBig = V; }
    TFzKind GetKind() const { return FKind; }
    void SetKind(TFzKind V) { FKind = V; }
    TFzKinds GetKinds() const { return FKinds; }
    void SetKinds(TFzKinds V) { FKinds = V; }
    bool GetFlag() const { return FFlag; }
    void SetFlag(bool V) { FFlag = V; }
    char GetLetter() const { return FLetter; }
    void SetLetter(char V) { FLetter = V; }
    double GetRatio() const { return FRatio; }
    void SetRatio(double V) { FRatio = V; }
    float GetScale() const { return FScale; }
    void SetScale(float V) { FScale = V; }
    const AnsiString& GetCaption() const { return FCaption; }
    void SetCaption(const AnsiString& V) { FCaption = V; }
    WideString GetTitle() const { return FTitle; }
    void SetTitle(const WideString& V) { FTitle = V; }
    TStringList* GetLines() const { return FLines.get(); }
    // Copies the contents into the node's own list, so FLines keeps its object and V stays with
    // the caller.
    void SetLines(TStringList* V) { FLines->Assign(V); }
    TCollection* GetItems() const { return FItems.get(); }
    void SetItems(TCollection* V) { FItems->Assign(V); }
    TFzNode* GetLink() const { return FLink; }
    void SetLink(TFzNode* V) { FLink = V; }

    bool HasParent() const override { return FParent != nullptr; }
    TComponent* GetParentComponent() const override { return FParent; }
    void SetParentComponent(TComponent* Value) override {
        // Leaving the old parent before joining the new one keeps a node in at most one FChildren
        // list. Setting the same parent again moves the node to the end.
        if (FParent != nullptr) std::erase(FParent->FChildren, this);
        // The cast gives null both for a null Value and for a component that is not a TFzNode;
        // either way the node ends up without a parent.
        FParent = dynamic_cast<TFzNode*>(Value);
        if (FParent != nullptr) FParent->FChildren.push_back(this);
    }
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override {
        // Passes on only the children owned by Root; a child filed here but owned by another
        // component is skipped.
        for (TFzNode* c : FChildren)
            if (c->Owner() == Root) Proc(c);
        TComponent::GetChildren(Proc, Root);
    }
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        // Drops the link when the linked component is removed, so FLink does not keep its address.
        if (Operation == opRemove && AComponent == FLink) FLink = nullptr;
    }

protected:
    // The last argument of each call says whether there is anything to write. Empty FData and a
    // zero FExtra are left out, which loses nothing because a new node starts with those values.
    void DefineProperties(TFiler* Filer) override {
        Filer->DefineBinaryProperty(
            "Data",
            [this](TStream* S) {
                // Sized to the whole block, so an empty block also clears earlier data and needs
                // no read.
                FData.resize(static_cast<size_t>(S->GetSize()));
                if (!FData.empty()) S->ReadBuffer(FData.data(), static_cast<int64_t>(FData.size()));
            },
            [this](TStream* S) { S->WriteBuffer(FData.data(), static_cast<int64_t>(FData.size())); },
            !FData.empty());
        Filer->DefineProperty(
            "Extra", [this](TReader* R) { FExtra = R->ReadInteger(); },
            [this](TWriter* W) { W->WriteInteger(FExtra); }, FExtra != 0);
    }

private:
    int FCount = 0;
    int64_t FBig = 0;
    TFzKind FKind = fkOne;
    TFzKinds FKinds;
    bool FFlag = false;
    char FLetter = 0;
    double FRatio = 0;
    float FScale = 0;
    AnsiString FCaption;
    WideString FTitle;
    std::unique_ptr<TStringList> FLines;
    std::unique_ptr<TOwnedCollection> FItems;
    TFzNode* FLink = nullptr;
    // FParent and FChildren are two sides of one relation and own nothing; change them only
    // through SetParentComponent, which updates both.
    TFzNode* FParent = nullptr;
    std::vector<TFzNode*> FChildren;
    std::vector<uint8_t> FData;
    int FExtra = 0;
};

const TClassInfo& TFzItem::ClassTypeInfo() {
    static const TClassInfo info(
        "TFzItem", &TCollectionItem::ClassTypeInfo(),
        {KELVOR_PROPERTY(TFzItem, Text), KELVOR_PROPERTY(TFzItem, Size), KELVOR_PROPERTY(TFzItem, Node)});
    return info;
}

// Unlike the item's table, this one also passes a factory, with which the reader can make a node
// from the class name in the stream.
const TClassInfo& TFzNode::ClassTypeInfo() {
    static const TClassInfo info(
        "TFzNode", &TComponent::ClassTypeInfo(),
        {KELVOR_PROPERTY(TFzNode, Count), KELVOR_PROPERTY(TFzNode, Big), KELVOR_PROPERTY(TFzNode, Kind),
         KELVOR_PROPERTY(TFzNode, Kinds), KELVOR_PROPERTY(TFzNode, Flag), KELVOR_PROPERTY(TFzNode, Letter),
         KELVOR_PROPERTY(TFzNode, Ratio), KELVOR_PROPERTY(TFzNode, Scale), KELVOR_PROPERTY(TFzNode, Caption),
         KELVOR_PROPERTY(TFzNode, Title), KELVOR_PROPERTY(TFzNode, Lines), KELVOR_PROPERTY(TFzNode, Items),
         KELVOR_PROPERTY(TFzNode, Link)},
        TypInfo::ComponentFactory<TFzNode>());
    return info;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    // The static initializer runs once per process, however many inputs the fuzzer passes in.
    static const bool registered = [] {
        Classes::RegisterClass(TFzNode::ClassTypeInfo());
        return true;
    }();
    (void)registered;
    TMemoryStream m;
    if (Size > 0) m.WriteBuffer(Data, static_cast<int64_t>(Size));
    // As a component.
    m.SetPosition(0);
    try {
        // The smart pointer frees the root during unwinding too, so nodes are gone before a
        // handler below runs if the write or second read throws.
        std::unique_ptr<TComponent> c(m.ReadComponent(nullptr));
        // What was read writes again and reads back.
        TMemoryStream again;
        again.WriteComponent(c.get());
        again.SetPosition(0);
        std::unique_ptr<TComponent> back(again.ReadComponent(nullptr));
    } catch (EReadError&) {
    } catch (EClassNotFound&) {
    }
    // Both results are out of scope here, whether reading succeeded or failed, so a count other
    // than zero means a node was left behind or destroyed without being counted.
    if (Alive != 0) __builtin_trap();
    // As a run of values.
    m.SetPosition(0);
    try {
        TReader r(&m);
        // Limits the work to 64 top-level values; shorter input leaves the loop earlier through
        // EReadError.
        for (int i = 0; i < 64; ++i)
            r.SkipValue();
    } catch (EReadError&) {
    }
    return 0;
}

} // namespace classes_readcomponent_fuzz
