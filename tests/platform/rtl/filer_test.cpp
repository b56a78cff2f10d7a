// The binary component format: values, components with children, collections, "Strings" and binary
// "Data" properties, and malformed input.
#include "platform/rtl/bytereader.h"
#include "platform/rtl/typinfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace filer_test {

namespace {

// The names are listed in the order of the enumerators. In a stream a mode appears as a vaIdent
// with one of these names, so the malformed case that spells it fmX has nothing to match and must
// fail.
enum TFlMode : uint8_t { fmOff, fmSlow, fmFast };
using TFlModes = Set<TFlMode>;
KELVOR_ENUM_TYPEINFO(TFlMode, "fmOff", "fmSlow", "fmFast")

struct TLoadLog {
    std::vector<std::string> Loaded; // "name count caption" as each component saw itself in Loaded
    // Goes up in TFlSample's constructor and down in its destructor, so zero after a failed read
    // means that no component made on the way was leaked.
    int Alive = 0;
};
// Shared by all TFlSample objects. It should be replaced only while none of them is alive, since a
// later destructor would take the new Alive below zero.
TLoadLog Log;

// The base constructors are inherited because collections create the items themselves:
// CollectionItemClass<TFlItem>() hands them the class, and the tests cast what Add and Insert
// return.
class TFlItem : public TCollectionItem {
    KELVOR_PUBLISHED(TFlItem)

public:
    using TCollectionItem::TCollectionItem;
    AnsiString ClassName() const override { return "TFlItem"; }
    const AnsiString& GetCaption() const { return FCaption; }
    void SetCaption(const AnsiString& V) { FCaption = V; }
    int GetWidth() const { return FWidth; }
    void SetWidth(int V) { FWidth = V; }
    AnsiString FCaption;
    int FWidth = 50;
};

// The static local is built on the first call and lives until the program ends, so the returned
// reference stays valid for whoever keeps it.
const TClassInfo& TFlItem::ClassTypeInfo() {
    // The default of 50 must equal the initial value of FWidth. A value at its default is left out
    // of the stream, so after reading, the item has whatever its constructor gave it.
    static const TClassInfo info(
        "TFlItem", &TCollectionItem::ClassTypeInfo(),
        {KELVOR_PROPERTY(TFlItem, Caption), KELVOR_PROPERTY(TFlItem, Width).SetDefault(50)});
    return info;
}

// A component with properties of several kinds, a binary "Data" property, owned items and children
// that it files like a control files its child controls.
class TFlSample : public TComponent {
    KELVOR_PUBLISHED(TFlSample)

public:
    // Alive is raised in the body, after the base and both members are built. If one of those
    // throws, no destructor of this class runs and the count still balances.
    explicit TFlSample(TComponent* AOwner)
        : TComponent(AOwner), FLines(std::make_unique<TStringList>()),
          FItems(std::make_unique<TOwnedCollection>(this, CollectionItemClass<TFlItem>())) {
        ++Log.Alive;
    }
    // Both directions of the filing link are cut here, so neither the parent's FChildren nor a
    // child's FParentComp is left pointing at a destroyed object.
    ~TFlSample() override {
        SetParentComponent(nullptr);
        // Each call makes the child erase itself from FChildren, so the vector shrinks by one per
        // round and the loop ends. Iterating over it instead would use iterators that the erase
        // invalidates.
        while (!FChildren.empty())
            FChildren.back()->SetParentComponent(nullptr);
        --Log.Alive;
    }
    AnsiString ClassName() const override { return "TFlSample"; }

    int GetCount() const { return FCount; }
    void SetCount(int V) { FCount = V; }
    TFlMode GetMode() const { return FMode; }
    void SetMode(TFlMode V) { FMode = V; }
    TFlModes GetModes() const { return FModes; }
    void SetModes(TFlModes V) { FModes = V; }
    bool GetActive() const { return FActive; }
    void SetActive(bool V) { FActive = V; }
    const AnsiString& GetCaption() const { return FCaption; }
    void SetCaption(const AnsiString& V) { FCaption = V; }
    WideString GetTitle() const { return FTitle; }
    void SetTitle(const WideString& V) { FTitle = V; }
    double GetRatio() const { return FRatio; }
    void SetRatio(double V) { FRatio = V; }
    TStringList* GetLines() const { return FLines.get(); }
    // Assign works on the existing list instead of taking over V, so FLines stays the sole owner
    // of its object and the caller keeps V. SetItems follows the same rule.
    void SetLines(TStringList* V) { FLines->Assign(V); }
    TCollection* GetItems() const { return FItems.get(); }
    void SetItems(TCollection* V) { FItems->Assign(V); }
    TFlSample* GetBuddy() const { return FBuddy; }
    // A reference that is not owned. In a stream it is filed by name, and the component it names
    // may be read later than the property.
    void SetBuddy(TFlSample* V) { FBuddy = V; }

    // Not a published property: it is missing from ClassTypeInfo and reaches the stream only
    // through DefineProperties.
    std::vector<uint8_t> Data;

    bool HasParent() const override { return FParentComp != nullptr; }
    TComponent* GetParentComponent() const override { return FParentComp; }
    // Leaves the old parent's list before FParentComp changes, as that pointer is the only way to
    // find the list. Null, or a component of another class, gives null from the cast and leaves
    // this one without a parent. Setting the same parent again moves the component to the end of
    // the list.
    void SetParentComponent(TComponent* Value) override {
        if (FParentComp != nullptr) {
            auto& v = FParentComp->FChildren;
            v.erase(std::remove(v.begin(), v.end(), this), v.end());
        }
        FParentComp = dynamic_cast<TFlSample*>(Value);
        if (FParentComp != nullptr) FParentComp->FChildren.push_back(this);
    }
    // Passes on the filing children in the order they were attached, then lets the base add its
    // own. The owner test keeps out children that belong to another root, because owner and filing
    // parent are separate relations here.
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override {
        for (TFlSample* c : FChildren)
            if (c->Owner() == Root) Proc(c);
        TComponent::GetChildren(Proc, Root);
    }
    // Takes a snapshot at the moment of the call, so a property set too late would show up as 0 or
    // as an empty caption. An empty caption leaves a trailing space, as in "Panel 1 ".
    void Loaded() override {
        TComponent::Loaded();
        Log.Loaded.push_back(Name() + " " + std::to_string(FCount) + " " + FCaption);
    }

    // The initial values of FCount, FMode, FModes and FActive must agree with the defaults
    // declared in ClassTypeInfo: those values are not written, and a component being read keeps
    // what it started with.
    int FCount = 0;
    TFlMode FMode = fmOff;
    TFlModes FModes;
    bool FActive = false;
    AnsiString FCaption;
    WideString FTitle;
    double FRatio = 0;
    std::unique_ptr<TStringList> FLines;
    std::unique_ptr<TOwnedCollection> FItems;
    TFlSample* FBuddy = nullptr;
    // FParentComp and the parent's FChildren are two views of one link, and only
    // SetParentComponent changes them: a component is in a list exactly when it points to that
    // list's owner. Neither side owns the other.
    TFlSample* FParentComp = nullptr;
    std::vector<TFlSample*> FChildren;

protected:
    // One definition serves both directions: the first function reads, the second writes, and the
    // last argument says whether there is anything to write. With empty Data the property is left
    // out altogether.
    void DefineProperties(TFiler* Filer) override {
        TComponent::DefineProperties(Filer);
        Filer->DefineBinaryProperty(
            "Data",
            [this](TStream* S) {
                // The whole size of S is taken as the length, so old contents are replaced and not
                // added to. The empty case skips ReadBuffer, since data() of an empty vector may
                // be null.
                Data.resize(static_cast<size_t>(S->GetSize()));
                if (!Data.empty()) S->ReadBuffer(Data.data(), static_cast<int64_t>(Data.size()));
            },
            [this](TStream* S) {
                if (!Data.empty()) S->WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
            },
            !Data.empty());
    }
};

// The factory lets a reader create a TFlSample knowing only its class name, which
// ReadComponent(nullptr) depends on. The defaults are given as ordinals, so 0 stands for the empty
// set in Modes and for false in Active.
const TClassInfo& TFlSample::ClassTypeInfo() {
    static const TClassInfo info(
        "TFlSample", &TComponent::ClassTypeInfo(),
        {KELVOR_PROPERTY(TFlSample, Count).SetDefault(0), KELVOR_PROPERTY(TFlSample, Mode).SetDefault(fmOff),
         KELVOR_PROPERTY(TFlSample, Modes).SetDefault(0), KELVOR_PROPERTY(TFlSample, Active).SetDefault(0),
         KELVOR_PROPERTY(TFlSample, Caption), KELVOR_PROPERTY(TFlSample, Title),
         KELVOR_PROPERTY(TFlSample, Ratio), KELVOR_PROPERTY(TFlSample, Lines),
         KELVOR_PROPERTY(TFlSample, Items), KELVOR_PROPERTY(TFlSample, Buddy)},
        TypInfo::ComponentFactory<TFlSample>());
    return info;
}

// Registering the class lets the name "TFlSample" in a stream be turned into an object. The log is
// reset per test so that counts and names from an earlier test cannot leak into the next.
class FilerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Classes::RegisterClass(TFlSample::ClassTypeInfo());
        Log = TLoadLog();
    }
};

// Copies from the start of the memory whatever the stream's position is, so it can be called right
// after writing. The copy outlives the stream.
std::vector<uint8_t> Bytes(TMemoryStream& M) {
    const auto* p = static_cast<const uint8_t*>(M.GetMemory());
    return std::vector<uint8_t>(p, p + M.GetSize());
}

std::vector<uint8_t> Written(const std::function<void(TWriter&)>& Write) {
    TMemoryStream m;
    {
        // The inner block destroys the writer before the bytes are taken, so anything it holds
        // back until its destructor is in the stream as well.
        TWriter w(&m);
        Write(w);
    }
    return Bytes(m);
}

// Compares exact bytes, not a round trip, because a writer and a reader that share the same
// mistake would still agree with each other.
TEST_F(FilerTest, ValuesTakeTheirFrameworkEncodings) {
    struct Case {
        std::function<void(TWriter&)> Write;
        std::vector<uint8_t> Expected;
    };
    // A tag byte comes first, then a little-endian payload. Integers take the smallest type that
    // fits: 300 is 0x012C and gives 2C 01, and -40000 is 0xFFFF63C0 and gives C0 63 FF FF. The
    // identifiers true and nil shrink to a bare tag. A wide string has a four-byte count of
    // characters, so the euro sign is 1, 0, 0, 0 and then AC 20.
    const Case cases[] = {
        {[](TWriter& W) { W.WriteInteger(5); }, {vaInt8, 5}},
        {[](TWriter& W) { W.WriteInteger(-128); }, {vaInt8, 0x80}},
        {[](TWriter& W) { W.WriteInteger(300); }, {vaInt16, 0x2C, 0x01}},
        {[](TWriter& W) { W.WriteInteger(-40000); }, {vaInt32, 0xC0, 0x63, 0xFF, 0xFF}},
        {[](TWriter& W) { W.WriteInteger(int64_t(1) << 32); }, {vaInt64, 0, 0, 0, 0, 1, 0, 0, 0}},
        {[](TWriter& W) { W.WriteString("Hi"); }, {vaString, 2, 'H', 'i'}},
        {[](TWriter& W) { W.WriteIdent("alClient"); }, {vaIdent, 8, 'a', 'l', 'C', 'l', 'i', 'e', 'n', 't'}},
        {[](TWriter& W) { W.WriteIdent("true"); }, {vaTrue}},
        {[](TWriter& W) { W.WriteIdent("nil"); }, {vaNil}},
        {[](TWriter& W) { W.WriteBoolean(false); }, {vaFalse}},
        {[](TWriter& W) { W.WriteWideString(u"\u20ac"); }, {vaWString, 1, 0, 0, 0, 0xAC, 0x20}},
        {[](TWriter& W) { W.WriteFloat(1.0L); }, {vaExtended, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
        {[](TWriter& W) { W.WriteSingle(1.0f); }, {vaSingle, 0, 0, 0x80, 0x3F}},
        {[](TWriter& W) {
             W.WriteListBegin();
             W.WriteListEnd();
         },
         {vaList, vaNull}},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Written(cases[i].Write), cases[i].Expected) << "case " << i;

    // The length of a vaString is one byte, so 300 characters need vaLString with a four-byte
    // length: 1 + 4 + 300 = 305 bytes. The low two length bytes are 0x2C and 0x01, that is 44 +
    // 256 = 300.
    std::vector<uint8_t> longString = Written([](TWriter& W) { W.WriteString(std::string(300, 'x')); });
    ASSERT_EQ(longString.size(), 5u + 300u);
    EXPECT_EQ(longString[0], vaLString);
    EXPECT_EQ(longString[1] | (longString[2] << 8), 300);
}

// Values carry no names, so they must be read in the order they were written. The numbers are
// chosen to cross size limits (70000 exceeds 16 bits, 400 characters exceed a one-byte length),
// and the fractions are exact in binary, so they can be compared for equality.
TEST_F(FilerTest, ValuesReadBack) {
    TMemoryStream m;
    {
        TWriter w(&m);
        w.WriteInteger(-7);
        w.WriteInteger(70000);
        w.WriteInteger(-(int64_t(1) << 40));
        w.WriteString(std::string(400, 'q'));
        w.WriteWideString(u"\u00e9t\u00e9");
        w.WriteFloat(-2.5L);
        w.WriteIdent("fmFast");
        w.WriteBoolean(true);
        w.WriteChar('c');
        w.WriteDate(45000.5);
    }
    m.SetPosition(0);
    TReader r(&m);
    EXPECT_EQ(r.ReadInteger(), -7);
    EXPECT_EQ(r.ReadInteger(), 70000);
    // This magnitude needs more than 32 bits, hence ReadInt64 instead of ReadInteger.
    EXPECT_EQ(r.ReadInt64(), -(int64_t(1) << 40));
    EXPECT_EQ(r.ReadString(), std::string(400, 'q'));
    EXPECT_EQ(r.ReadWideString(), u"\u00e9t\u00e9");
    EXPECT_EQ(r.ReadFloat(), -2.5L);
    EXPECT_EQ(r.ReadIdent(), "fmFast");
    EXPECT_TRUE(r.ReadBoolean());
    EXPECT_EQ(r.ReadChar(), 'c');
    EXPECT_EQ(r.ReadDate(), 45000.5);
    // All ten values are used up, so asking for another tag must throw instead of returning a
    // made-up one.
    EXPECT_THROW(r.ReadValue(), EReadError) << "at the end";
}

TEST_F(FilerTest, DefaultsAreNotWritten) {
    TFlSample s(nullptr);
    s.SetName("S");
    TMemoryStream m;
    m.WriteComponent(&s);
    // Sixteen bytes: the four of the signature, a length of 9 with the class name, and a length of
    // 1 with the component's name.
    std::vector<uint8_t> header = {'T', 'P', 'F', '0', 9,   'T', 'F', 'l',
                                   'S', 'a', 'm', 'p', 'l', 'e', 1,   'S'};
    // "Items" is a collection, which is always written; everything else is at its default.
    std::vector<uint8_t> got = Bytes(m);
    // Must stop the test here, since begin() + 16 below would run past the end of a shorter
    // vector.
    ASSERT_GE(got.size(), 16u);
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 16), header);
    std::vector<uint8_t> tail(got.begin() + 16, got.end());
    // The first vaNull ends the empty collection, the second the property list of the component
    // and the third its list of children.
    std::vector<uint8_t> itemsProp = {5, 'I', 't', 'e', 'm', 's', vaCollection, vaNull, vaNull, vaNull};
    EXPECT_EQ(tail, itemsProp);
}

TEST_F(FilerTest, ComponentTreeRoundTripsAndLoadsOnce) {
    // Kept outside the block so that the original tree is destroyed before reading starts. Nothing
    // found later can then be a leftover of the original.
    std::vector<uint8_t> saved;
    {
        TFlSample root(nullptr);
        root.SetName("Root");
        root.SetCount(3);
        root.SetMode(fmFast);
        root.SetModes({fmSlow, fmFast});
        root.SetActive(true);
        root.SetCaption("Main");
        root.SetTitle(u"\u00c5ngstr\u00f6m");
        root.SetRatio(0.125);
        root.GetLines()->Add("one");
        root.GetLines()->Add("two");
        auto* item = static_cast<TFlItem*>(root.GetItems()->Add());
        item->SetCaption("Col");
        item->SetWidth(80);
        // The second item stays at its defaults, so its width of 50 after reading has to come from
        // the item's constructor and not from the stream.
        root.GetItems()->Add();
        // The 0 and the 255 would be lost or changed if the bytes were handled as text.
        root.Data = {1, 2, 3, 0, 255};
        auto* panel = new TFlSample(&root);
        panel->SetName("Panel");
        panel->SetCount(1);
        panel->SetParentComponent(&root);
        // Owned by the root but filed under the panel, so the reader has to restore two different
        // relations for the same component.
        auto* button = new TFlSample(&root);
        button->SetName("Button");
        button->SetCaption("OK");
        button->SetParentComponent(panel);
        auto* timer = new TFlSample(&root); // no filing parent: the root files it
        timer->SetName("Timer");
        // The root's properties come before its children in the stream, so the reader meets this
        // name before a component called Button exists and has to resolve it later.
        root.SetBuddy(button);
        TMemoryStream m;
        m.WriteComponent(&root);
        saved = Bytes(m);
    }
    Log = TLoadLog();
    TMemoryStream m;
    m.WriteBuffer(saved.data(), static_cast<int64_t>(saved.size()));
    m.SetPosition(0);
    std::unique_ptr<TComponent> read(m.ReadComponent(nullptr));
    auto* root = dynamic_cast<TFlSample*>(read.get());
    ASSERT_NE(root, nullptr);
    // The reader must leave the stream right behind the component, even if it took in more bytes
    // at a time than it needed.
    EXPECT_EQ(m.GetPosition(), static_cast<int64_t>(saved.size()));
    EXPECT_EQ(root->Name(), "Root");
    EXPECT_EQ(root->FCount, 3);
    EXPECT_EQ(root->FMode, fmFast);
    EXPECT_EQ(root->FModes, (TFlModes{fmSlow, fmFast}));
    EXPECT_TRUE(root->FActive);
    EXPECT_EQ(root->FCaption, "Main");
    EXPECT_EQ(root->FTitle, u"\u00c5ngstr\u00f6m");
    EXPECT_EQ(root->FRatio, 0.125);
    EXPECT_EQ(root->FLines->GetText(), "one\r\ntwo\r\n");
    ASSERT_EQ(root->FItems->GetCount(), 2);
    EXPECT_EQ(static_cast<TFlItem*>(root->FItems->GetItem(0))->FCaption, "Col");
    EXPECT_EQ(static_cast<TFlItem*>(root->FItems->GetItem(0))->FWidth, 80);
    EXPECT_EQ(static_cast<TFlItem*>(root->FItems->GetItem(1))->FWidth, 50);
    EXPECT_EQ(root->Data, (std::vector<uint8_t>{1, 2, 3, 0, 255}));
    // Button counts here although it was filed inside Panel, because ownership goes to the root at
    // whatever depth a component is read.
    ASSERT_EQ(root->ComponentCount(), 3);
    auto* panel = dynamic_cast<TFlSample*>(root->FindComponent("Panel"));
    auto* button = dynamic_cast<TFlSample*>(root->FindComponent("Button"));
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(panel->FParentComp, root);
    EXPECT_EQ(button->FParentComp, panel);
    EXPECT_EQ(button->Owner(), root);
    EXPECT_EQ(button->FCaption, "OK");
    EXPECT_EQ(root->FBuddy, button) << "references are resolved after reading";
    EXPECT_NE(root->FindComponent("Timer"), nullptr);
    // Loaded once each, the root first, every property already set.
    EXPECT_EQ(Log.Loaded, (std::vector<std::string>{"Root 3 Main", "Panel 1 ", "Button 0 OK", "Timer 0 "}));
    // The loading state is set for the duration of a read, and it has to be gone from the owned
    // components as well as from the root.
    for (int i = 0; i < root->ComponentCount(); ++i)
        EXPECT_FALSE(root->Components(i)->ComponentState().Contains(csLoading));
    EXPECT_FALSE(root->ComponentState().Contains(csLoading));
}

TEST_F(FilerTest, BinaryDataOfAnySizeRoundTrips) {
    // 255 is the largest count that fits in one byte, and 70000 needs more than 16 bits. Size 0
    // checks that the property is skipped.
    for (size_t size : {size_t(0), size_t(1), size_t(255), size_t(70000)}) {
        TFlSample a(nullptr);
        a.SetName("A");
        a.Data.resize(size);
        // As 7 is odd, the pattern takes all 256 byte values before it repeats, so lost or shifted
        // bytes are noticed.
        for (size_t i = 0; i < size; ++i)
            a.Data[i] = static_cast<uint8_t>(i * 7 + 1);
        TMemoryStream m;
        m.WriteComponent(&a);
        m.SetPosition(0);
        TFlSample b(nullptr);
        // Starts with other contents, so that replaced data and untouched data can be told apart.
        b.Data = {9, 9};
        m.ReadComponent(&b);
        // Empty data is not written, so the reader leaves what was there.
        std::vector<uint8_t> expected = size == 0 ? std::vector<uint8_t>{9, 9} : a.Data;
        EXPECT_EQ(b.Data, expected) << size;
    }
}

TEST_F(FilerTest, ReadingIntoAnExistingRootKeepsTheStreamAfterTheComponent) {
    TFlSample a(nullptr);
    a.SetName("A");
    a.SetCount(-9);
    TMemoryStream m;
    m.WriteComponent(&a);
    int64_t end = m.GetPosition();
    // The extra bytes follow the component directly. A reader that reads ahead has to move the
    // position back to end, or the next user of the stream would miss them.
    m.WriteBuffer("tail", 4);
    m.SetPosition(0);
    TFlSample b(nullptr);
    EXPECT_EQ(m.ReadComponent(&b), &b);
    EXPECT_EQ(b.FCount, -9);
    EXPECT_EQ(b.Name(), "A") << "an unnamed root takes the stream's name";
    EXPECT_EQ(m.GetPosition(), end);
}

// From must not be To itself: push_back may move the storage that the loop is walking over.
void Append(std::vector<uint8_t>& To, const std::vector<uint8_t>& From) {
    for (uint8_t b : From)
        To.push_back(b);
}

// A stream of one TFlSample root named R whose property list is Props.
std::vector<uint8_t> RootWith(const std::vector<uint8_t>& Props, bool Terminate = true) {
    // The header for class TFlSample and name R. Without Terminate the two closing marks, for the
    // properties and for the children, are missing and the input stops in the middle.
    std::vector<uint8_t> s = {'T', 'P', 'F', '0', 9, 'T', 'F', 'l', 'S', 'a', 'm', 'p', 'l', 'e', 1, 'R'};
    Append(s, Props);
    if (Terminate) {
        s.push_back(vaNull);
        s.push_back(vaNull);
    }
    return s;
}

// Builds one property entry: a length byte, the name, then the value with its tag. Prop("Count",
// {vaInt8, 1}) gives 5, the five letters, vaInt8 and 1, eight bytes in all. The single length byte
// limits names to 255 characters.
std::vector<uint8_t> Prop(const std::string& Name, const std::vector<uint8_t>& Value) {
    std::vector<uint8_t> r(1 + Name.size() + Value.size());
    r[0] = static_cast<uint8_t>(Name.size());
    std::copy(Name.begin(), Name.end(), r.begin() + 1);
    std::copy(Value.begin(), Value.end(), r.begin() + 1 + static_cast<std::ptrdiff_t>(Name.size()));
    return r;
}

TEST_F(FilerTest, MalformedInputRaisesCleanErrors) {
    // The vaNull closes R's property list and leaves its list of children open. The children added
    // below never close theirs either, so each opens inside the one before, 200 levels deep.
    std::vector<uint8_t> deep = {'T', 'P', 'F', '0', 9,   'T', 'F', 'l',   'S',
                                 'a', 'm', 'p', 'l', 'e', 1,   'R', vaNull};
    for (int i = 0; i < 200; ++i) {
        // Child after child, each the only child of the one before.
        Append(deep, {9, 'T', 'F', 'l', 'S', 'a', 'm', 'p', 'l', 'e', 0, vaNull});
    }
    struct Case {
        const char* What;
        std::vector<uint8_t> Bytes;
    };
    // Several lengths claim far more than is there: the long string announces 0x7FFFFFFF bytes and
    // supplies one, and the wide string announces 0x40000000 characters, whose size in bytes no
    // longer fits a signed 32-bit number. FE FF FF FF is a length of -2. The reader has to report
    // these as read errors and not fail in an allocation.
    const Case cases[] = {
        {"empty", {}},
        {"bad signature", {'T', 'P', 'F', '1', 0, 0, 0, 0}},
        {"truncated header", {'T', 'P', 'F', '0', 9, 'T', 'F', 'l'}},
        {"unknown class", {'T', 'P', 'F', '0', 3, 'T', 'Z', 'Z', 1, 'R', vaNull, vaNull}},
        {"no end of properties", RootWith({}, false)},
        {"unknown property", RootWith(Prop("Colour", {vaInt8, 1}))},
        {"string for an integer", RootWith(Prop("Count", {vaString, 1, 'x'}))},
        {"integer cut short", RootWith(Prop("Count", {vaInt32, 1, 2}), false)},
        {"unknown enumeration name", RootWith(Prop("Mode", {vaIdent, 3, 'f', 'm', 'X'}))},
        {"set element out of range", RootWith(Prop("Modes", {vaSet, 3, 'f', 'm', 'Z', 0}))},
        {"negative long string", RootWith(Prop("Caption", {vaLString, 0xFF, 0xFF, 0xFF, 0xFF}))},
        {"long string past the end", RootWith(Prop("Caption", {vaLString, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}))},
        {"wide string past the end", RootWith(Prop("Title", {vaWString, 0x00, 0x00, 0x00, 0x40}))},
        {"binary past the end", RootWith(Prop("Data", {vaBinary, 0x10, 0, 0, 0, 1, 2}))},
        {"negative binary", RootWith(Prop("Data", {vaBinary, 0xFE, 0xFF, 0xFF, 0xFF}))},
        {"binary for data", RootWith(Prop("Data", {vaInt8, 1}))},
        {"path through a non-object", RootWith(Prop("Count.Width", {vaInt8, 1}))},
        {"collection item with a bad property",
         RootWith(Prop("Items", {vaCollection, vaList, 4, 'J', 'u', 'n', 'k', vaInt8, 1, vaNull, vaNull}))},
        {"reference to nothing then garbage", RootWith(Prop("Buddy", {vaInt32}))},
        {"children nested too deeply", deep},
    };
    for (const Case& c : cases) {
        // Reset per case, so a leak in one case is not counted against the ones after it.
        Log = TLoadLog();
        TMemoryStream m;
        if (!c.Bytes.empty()) m.WriteBuffer(c.Bytes.data(), static_cast<int64_t>(c.Bytes.size()));
        m.SetPosition(0);
        try {
            // Should a read succeed by mistake, the pointer still frees the result, and the check
            // of Alive below stays meaningful.
            std::unique_ptr<TComponent> r(m.ReadComponent(nullptr));
            ADD_FAILURE() << c.What << ": read without error";
        } catch (EReadError&) {
        } catch (EClassNotFound&) {
        } catch (std::exception& e) {
            ADD_FAILURE() << c.What << ": unexpected " << e.what();
        }
        // With a null root the caller receives nothing when the read throws, so the half-built
        // tree has to be destroyed by the reading side.
        EXPECT_EQ(Log.Alive, 0) << c.What << ": the components made while reading are freed";
    }
}

TEST_F(FilerTest, UnknownPropertyMessageNamesComponentAndProperty) {
    std::vector<uint8_t> s = RootWith(Prop("Colour", {vaInt8, 1}));
    TMemoryStream m;
    m.WriteBuffer(s.data(), static_cast<int64_t>(s.size()));
    m.SetPosition(0);
    // The caller supplies the root, so it survives the exception and its state can be examined. It
    // starts without a name: the R in the message comes from the stream.
    TFlSample root(nullptr);
    try {
        m.ReadComponent(&root);
        FAIL();
    } catch (EReadError& e) {
        EXPECT_EQ(e.Message(), "Error reading R.Colour: Property Colour does not exist");
    }
    EXPECT_FALSE(root.ComponentState().Contains(csLoading)) << "the bracket closes on failure too";
}

// The list mixes payloads of different lengths. One wrong length would put the reader out of step,
// and then the 77 behind the list would not be found.
TEST_F(FilerTest, SkipValueWalksEveryType) {
    TMemoryStream m;
    {
        TWriter w(&m);
        w.WriteListBegin();
        w.WriteInteger(1);
        w.WriteInteger(100000);
        w.WriteString(std::string(300, 'a'));
        w.WriteWideString(u"xy");
        w.WriteFloat(3);
        w.WriteIdent("Thing");
        w.WriteListEnd();
        w.WriteInteger(77);
    }
    m.SetPosition(0);
    TReader r(&m);
    // One call takes the whole list, its nested values and the end mark included.
    r.SkipValue();
    EXPECT_EQ(r.ReadInteger(), 77);
}

TEST(Collection, ItemsKnowTheirIndexAndCollection) {
    TCollection c(CollectionItemClass<TFlItem>());
    auto* a = static_cast<TFlItem*>(c.Add());
    auto* b = static_cast<TFlItem*>(c.Add());
    // Inserting at 0 pushes a from index 0 to 1 and b from 1 to 2. IDs, unlike indexes, still find
    // the same item.
    auto* x = static_cast<TFlItem*>(c.Insert(0));
    EXPECT_EQ(c.GetCount(), 3);
    EXPECT_EQ(x->GetIndex(), 0);
    EXPECT_EQ(a->GetIndex(), 1);
    EXPECT_EQ(c.FindItemID(b->GetID()), b);
    b->SetIndex(0);
    EXPECT_EQ(c.GetItem(0), b);
    // Deleting an item directly also takes it out of its collection, so no dangling entry is left.
    // What remains is b, then x.
    delete a;
    EXPECT_EQ(c.GetCount(), 2);
    TCollection other(CollectionItemClass<TFlItem>());
    other.Add();
    // Moves the item instead of copying it: c drops from 2 to 1 and other rises from 1 to 2.
    b->SetCollection(&other);
    EXPECT_EQ(other.GetCount(), 2);
    EXPECT_EQ(c.GetCount(), 1);
    EXPECT_THROW(c.GetItem(5), EListError);
    c.Clear();
    EXPECT_EQ(c.GetCount(), 0);
}

} // namespace
} // namespace filer_test
