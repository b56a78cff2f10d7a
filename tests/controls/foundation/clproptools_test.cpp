// Published properties in the settings store: the store's WriteObject / ReadObject and the free
// StoreObject / LoadObject family, collections in both key forms, the kinds each takes, the 80-bit
// extended form of floats, and object references that lead back.
#include "controls/foundation/clini.h"
#include "controls/foundation/clproptools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace clproptools_test {

using namespace Clproptools;

namespace {

// Valid values are 0 to 2. The tests of bad stored values use 3, 7 and 99, which lie outside.
enum TPtShade : uint8_t { psLight, psMedium, psDark };
using TPtShades = Set<TPtShade>;
KELVOR_ENUM_TYPEINFO(TPtShade, "psLight", "psMedium", "psDark")

class TPtColumn : public TCollectionItem {
    KELVOR_PUBLISHED(TPtColumn)

public:
    using TCollectionItem::TCollectionItem;
    AnsiString ClassName() const override { return "TPtColumn"; }
    int32_t GetWidth() const { return FWidth; }
    void SetWidth(int32_t V) { FWidth = V; }
    const AnsiString& GetCaption() const { return FCaption; }
    void SetCaption(const AnsiString& V) { FCaption = V; }
    // Differs from the 10 and 20 that AddColumns gives the first two columns, so a width that
    // wasn't loaded shows up.
    int32_t FWidth = 50;
    AnsiString FCaption;
};

// No factory is passed, as the collection makes its columns through CollectionItemClass.
const TClassInfo& TPtColumn::ClassTypeInfo() {
    static const TClassInfo info("TPtColumn", &TCollectionItem::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TPtColumn, Width), KELVOR_PROPERTY(TPtColumn, Caption)});
    return info;
}

// One property of each kind the two schemes tell apart, a nested object, a string list, a collection
// and an object reference that may lead back.
class TPtSample : public TPersistent {
    KELVOR_PUBLISHED(TPtSample)

public:
    // The collection has to know its item class when it is made, because Add and the loaders
    // create columns through it.
    TPtSample() : FColumns(std::make_unique<TCollection>(CollectionItemClass<TPtColumn>())) {}
    AnsiString ClassName() const override { return "TPtSample"; }
    int32_t GetCount() const { return FCount; }
    void SetCount(int32_t V) { FCount = V; }
    uint32_t GetMask() const { return FMask; }
    void SetMask(uint32_t V) { FMask = V; }
    TPtShade GetShade() const { return FShade; }
    void SetShade(TPtShade V) { FShade = V; }
    TPtShades GetShades() const { return FShades; }
    void SetShades(TPtShades V) { FShades = V; }
    char GetLetter() const { return FLetter; }
    void SetLetter(char V) { FLetter = V; }
    long double GetRatio() const { return FRatio; }
    void SetRatio(long double V) { FRatio = V; }
    const AnsiString& GetCaption() const { return FCaption; }
    void SetCaption(const AnsiString& V) { FCaption = V; }
    // Has no setter, so the property is published read-only: both schemes write it but neither can
    // load it.
    int32_t GetFixed() const { return FFixed; }
    TStringList* GetLines() const { return FLines.get(); }
    // Copies the contents into the list this object owns and doesn't take over the pointer.
    // SetColumns works the same way.
    void SetLines(TStringList* V) { FLines->Assign(V); }
    TPtSample* GetChild() const { return FChild; }
    // Keeps the bare pointer without owning it, so two samples can refer to each other and neither
    // frees the other.
    void SetChild(TPtSample* V) { FChild = V; }
    TCollection* GetColumns() const { return FColumns.get(); }
    void SetColumns(TCollection* V) { FColumns->Assign(V); }

    int32_t FCount = 0;
    uint32_t FMask = 0;
    TPtShade FShade = psLight;
    TPtShades FShades;
    char FLetter = 'a';
    long double FRatio = 0;
    AnsiString FCaption;
    int32_t FFixed = 7;
    std::unique_ptr<TStringList> FLines = std::make_unique<TStringList>();
    TPtSample* FChild = nullptr;
    std::unique_ptr<TCollection> FColumns;
};

// The bad-value test relies on Shade standing before Caption and Child: those later properties
// must still be restored after Shade was refused.
const TClassInfo& TPtSample::ClassTypeInfo() {
    static const TClassInfo info("TPtSample", &TPersistent::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TPtSample, Count), KELVOR_PROPERTY(TPtSample, Mask),
                                  KELVOR_PROPERTY(TPtSample, Shade), KELVOR_PROPERTY(TPtSample, Shades),
                                  KELVOR_PROPERTY(TPtSample, Letter), KELVOR_PROPERTY(TPtSample, Ratio),
                                  KELVOR_PROPERTY(TPtSample, Caption), KELVOR_PROPERTY_RO(TPtSample, Fixed),
                                  KELVOR_PROPERTY(TPtSample, Lines), KELVOR_PROPERTY(TPtSample, Child),
                                  KELVOR_PROPERTY(TPtSample, Columns)});
    return info;
}

std::vector<std::string> Names(TClIniFile& Ini, const AnsiString& Key, bool SubKeys) {
    TStringList list;
    if (SubKeys)
        Ini.EnumSubKeys(Key, &list);
    else
        Ini.EnumValues(Key, &list);
    std::vector<std::string> out;
    for (int i = 0; i < list.GetCount(); ++i)
        out.push_back(list.Get(i));
    return out;
}

void AddColumns(TCollection& C, std::initializer_list<const char*> Captions) {
    for (const char* c : Captions) {
        auto* item = static_cast<TPtColumn*>(C.Add());
        item->FCaption = c;
        // Uses the count after Add, so in an empty collection the first column gets 10 and the
        // second 20.
        item->FWidth = 10 * C.GetCount();
    }
}

TPtColumn* Column(TPtSample& S, int I) {
    return static_cast<TPtColumn*>(S.FColumns->GetItem(I));
}

TEST(ClPropTools, ExtendedBytesBothWays) {
    struct Case {
        long double Value;
        std::vector<uint8_t> Bytes; // little-endian: significand, then exponent and sign
    };
    // The smallest value the 80-bit format can hold: exponent field 0 and only the lowest
    // significand bit set, which is 2 to the power of -16382 - 63.
    const long double minDenormal = std::ldexp(1.0L, -16445);
    // The format stores its leading 1 bit explicitly, so 1.0 has 0x80 as the top significand byte
    // and the exponent bias 0x3FFF. -2.5 is -1.25 times 2: binary 1.01 gives 0xA0, and exponent
    // 0x4000 with the sign bit gives 0xC000.
    const std::vector<Case> cases = {
        {0.0L, {0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00}},
        {-0.0L, {0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x80}},
        {1.0L, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
        {-2.5L, {0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0}},
        {0.1L, {0xCD, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFB, 0x3F}},
        {std::numeric_limits<long double>::max(),
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x7F}},
        {std::numeric_limits<long double>::min(), {0, 0, 0, 0, 0, 0, 0, 0x80, 0x01, 0x00}},
        {minDenormal, {1, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00}},
        {std::numeric_limits<long double>::infinity(), {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}},
        {-std::numeric_limits<long double>::infinity(), {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.Value));
        TExtendedBytes b = ExtendedToBytes(c.Value);
        EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.end()), c.Bytes);
        TExtendedBytes in{};
        std::memcpy(in.data(), c.Bytes.data(), in.size());
        EXPECT_EQ(ExtendedFromBytes(in), c.Value);
        // 0.0 and -0.0 compare equal, so the sign needs a check of its own.
        EXPECT_EQ(std::signbit(ExtendedFromBytes(in)), std::signbit(c.Value));
    }
    // Not in the table because a NaN is unequal even to itself. 0xC0 is the explicit leading bit
    // together with the quiet bit.
    const TExtendedBytes nan = ExtendedToBytes(std::numeric_limits<long double>::quiet_NaN());
    EXPECT_EQ(nan[7], 0xC0);
    // Masks out the sign bit, which doesn't matter for a NaN; the rest of the exponent must be all
    // ones.
    EXPECT_EQ(nan[9] & 0x7F, 0x7F);
    EXPECT_TRUE(std::isnan(ExtendedFromBytes(nan)));
}

TEST(ClPropTools, WriteObjectCollectionItemsAddUpOnReading) {
    TClIniFile ini(nullptr);
    TPtSample saved;
    AddColumns(*saved.FColumns, {"A", "B"});
    ASSERT_TRUE(ini.WriteObject("\\Grid", saved.FColumns.get()));
    EXPECT_EQ(Names(ini, "\\Grid", true), (std::vector<std::string>{"Item{0}", "Item{1}"}));
    EXPECT_EQ(ini.GetCurrentKey(), "\\");

    // ReadObject adds to a collection and doesn't clear it. With three columns there before, A
    // arrives at index 3, B at index 4, and the count is 5.
    for (int before : {0, 3}) {
        SCOPED_TRACE(before);
        TPtSample loaded;
        for (int i = 0; i < before; ++i)
            loaded.FColumns->Add();
        ASSERT_TRUE(ini.ReadObject("\\Grid", loaded.FColumns.get()));
        ASSERT_EQ(loaded.FColumns->GetCount(), before + 2);
        EXPECT_EQ(Column(loaded, before)->FCaption, "A");
        EXPECT_EQ(Column(loaded, before + 1)->FCaption, "B");
        // The stored width of B, second in the saved collection; it doesn't depend on where B ends
        // up.
        EXPECT_EQ(Column(loaded, before + 1)->FWidth, 20);
    }
}

TEST(ClPropTools, StoreCollectionUsesPlainItemKeysAndKeepsTheCount) {
    TClIniFile ini(nullptr);
    TPtSample saved;
    AddColumns(*saved.FColumns, {"A", "B"});
    // StoreCollection works relative to the current key, so the columns go to \Grid\Columns, and
    // the current key is the same afterwards.
    ini.OpenKey("\\Grid", true);
    StoreCollection(saved.FColumns.get(), "Columns", &ini);
    EXPECT_EQ(ini.GetCurrentKey(), "\\Grid");
    EXPECT_EQ(Names(ini, "\\Grid\\Columns", true), (std::vector<std::string>{"Item0", "Item1"}));
    AnsiString caption;
    EXPECT_TRUE(ini.ReadString("\\Grid\\Columns\\Item1", "Caption", "", caption));
    EXPECT_EQ(caption, "B");

    TPtSample loaded;
    // LoadCollection fills the columns that are there and makes no new ones. With one column, "x"
    // is overwritten by "A", and the stored B is left out.
    AddColumns(*loaded.FColumns, {"x"});
    LoadCollection(loaded.FColumns.get(), "Columns", &ini);
    ASSERT_EQ(loaded.FColumns->GetCount(), 1);
    EXPECT_EQ(Column(loaded, 0)->FCaption, "A");
}

TEST(ClPropTools, EachSchemeStoresItsOwnKinds) {
    TPtSample s;
    s.FCount = -5;
    // Too large for a signed 32-bit integer. It is stored as an integer all the same, and the
    // round trip below has to give back the same unsigned value.
    s.FMask = 0xFFFFFFF0u;
    s.FShade = psDark;
    s.FShades = {psLight, psDark};
    s.FLetter = 'q';
    s.FRatio = 2.5L;
    s.FCaption = "hello";
    s.FLines->SetText("one\r\ntwo\r\n");

    TClIniFile written(nullptr);
    written.WriteObject("\\S", &s);
    TClIniFile stored(nullptr);
    stored.OpenKey("\\S", true);
    StoreObject(&s, &stored);

    struct Row {
        const char* Name;
        TClValueType Written; // by WriteObject
        TClValueType Stored;  // by StoreObject
    };
    // evtUnknown stands for no value under that name. Sets are stored only by StoreObject,
    // characters and floats only by WriteObject. Child has no value in either, as objects go to a
    // sub-key and this sample has none.
    for (const Row& r : std::vector<Row>{{"Count", evtInt, evtInt},
                                         {"Mask", evtInt, evtInt},
                                         {"Shade", evtInt, evtInt},
                                         {"Shades", evtUnknown, evtInt},
                                         {"Letter", evtInt, evtUnknown},
                                         {"Ratio", evtBinary, evtUnknown},
                                         {"Caption", evtString, evtString},
                                         {"Fixed", evtInt, evtInt},
                                         {"Lines", evtMultiString, evtMultiString},
                                         {"Child", evtUnknown, evtUnknown}}) {
        SCOPED_TRACE(r.Name);
        EXPECT_EQ(written.GetValueType("\\S", r.Name), r.Written);
        EXPECT_EQ(stored.GetValueType("\\S", r.Name), r.Stored);
    }
    int32_t shades = 0;
    stored.ReadInteger("\\S", "Shades", 0, shades);
    // One bit for each member, at the position of its ordinal: psLight is bit 0 and psDark bit 2,
    // so 1 + 4 = 5.
    EXPECT_EQ(shades, 0b101);
    uint8_t ratio[10] = {};
    int32_t size = 10;
    ASSERT_TRUE(written.ReadBinary("\\S", "Ratio", ratio, size));
    EXPECT_EQ(size, 10);
    EXPECT_EQ(ExtendedFromBytes(ExtendedToBytes(2.5L)), 2.5L);
    // The top significand byte of 2.5, which is 1.25 times 2, or binary 1.01.
    EXPECT_EQ(ratio[7], 0xA0);
}

TEST(ClPropTools, RoundTripsThroughBothSchemes) {
    TPtSample child;
    child.FCount = 99;
    TPtSample s;
    s.FCount = -5;
    s.FMask = 0xFFFFFFF0u;
    s.FShade = psDark;
    s.FShades = {psMedium};
    s.FLetter = 'q';
    s.FRatio = 0.1L;
    s.FCaption = "hello";
    s.FLines->SetText("one\r\ntwo\r\n");
    s.FChild = &child;
    s.FFixed = 3; // read-only: written, never set when loading
    AddColumns(*s.FColumns, {"A"});

    for (bool storeScheme : {false, true}) {
        SCOPED_TRACE(storeScheme);
        TClIniFile ini(nullptr);
        // The loaders fill an object that is already there, so t needs a child of its own. Reading
        // into the saved child would prove nothing.
        TPtSample loadedChild;
        TPtSample t;
        t.FChild = &loadedChild;
        // Needed by LoadObject, which only fills existing columns. ReadObject would add to it and
        // end with two, so that branch clears the collection first.
        t.FColumns->Add();
        if (storeScheme) {
            ini.OpenKey("\\S", true);
            StoreObject(&s, &ini);
            // Reads from the same current key without opening it again, which works because
            // StoreObject returns to the key it started from.
            LoadObject(&t, &ini);
        } else {
            ini.WriteObject("\\S", &s);
            t.FColumns->Clear();
            ASSERT_TRUE(ini.ReadObject("\\S", &t));
            // Checked in this branch only, as StoreObject doesn't store characters and floats.
            EXPECT_EQ(t.FLetter, 'q');
            EXPECT_EQ(t.FRatio, 0.1L);
        }
        EXPECT_EQ(t.FCount, -5);
        EXPECT_EQ(t.FMask, 0xFFFFFFF0u);
        EXPECT_EQ(t.FShade, psDark);
        // WriteObject leaves sets out, so t keeps its empty set there; only the other scheme
        // brings psMedium back.
        EXPECT_EQ(t.FShades == TPtShades{psMedium}, storeScheme);
        EXPECT_EQ(t.FCaption, "hello");
        EXPECT_EQ(t.FLines->GetText(), "one\r\ntwo\r\n");
        EXPECT_EQ(loadedChild.FCount, 99);
        ASSERT_EQ(t.FColumns->GetCount(), 1);
        EXPECT_EQ(Column(t, 0)->FCaption, "A");
        EXPECT_EQ(t.FFixed, 7);
    }
}

TEST(ClPropTools, FloatsLoadOnlyFromTenByteValues) {
    TClIniFile ini(nullptr);
    TPtSample s;
    // Describes the class and not the object s, so it serves for t and u as well.
    const TPropInfo* ratio = TypInfo::GetPropInfo(&s, "Ratio");
    ASSERT_NE(ratio, nullptr);
    s.FRatio = -1234.5L;
    ini.OpenKey("\\F", true);
    StoreFloatProperty(&s, ratio, &ini);
    TPtSample t;
    LoadFloatProperty(&t, ratio, &ini);
    EXPECT_EQ(t.FRatio, -1234.5L);

    // One length below ten and one above. Neither may be read in part or cut to fit.
    for (int32_t length : {8, 11}) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> bytes(static_cast<size_t>(length), 0x11);
        ini.WriteBinary("\\F", "Ratio", bytes.data(), length);
        TPtSample u;
        // The filler bytes don't form this value, so a change to it would give away a partial
        // read.
        u.FRatio = 3;
        LoadFloatProperty(&u, ratio, &ini);
        EXPECT_EQ(u.FRatio, 3);
        // Still returns true: the key exists, and the value of the wrong length is just passed
        // over.
        ASSERT_TRUE(ini.ReadObject("\\F", &u));
        EXPECT_EQ(u.FRatio, 3);
    }
}

TEST(ClPropTools, MissingKeysAndCyclicReferences) {
    TClIniFile ini(nullptr);
    TPtSample s;
    s.FCount = 4;
    // Reading a missing key reports false, doesn't create the key and leaves the object as it was.
    // Writing, a few lines on, creates the keys in between too.
    EXPECT_FALSE(ini.ReadObject("\\Missing", &s));
    EXPECT_FALSE(ini.KeyExists("\\Missing"));
    EXPECT_EQ(s.FCount, 4);
    ASSERT_TRUE(ini.WriteObject("\\New\\Deep", &s));
    EXPECT_TRUE(ini.KeyExists("\\New\\Deep"));

    // Objects that refer to each other are stored once each, not without end.
    TPtSample a;
    TPtSample b;
    // a is stored at \Cycle and b at \Cycle\Child. b's child is a again, which is already being
    // stored, so nothing may appear one level deeper.
    a.FChild = &b;
    b.FChild = &a;
    b.FCount = 8;
    ASSERT_TRUE(ini.WriteObject("\\Cycle", &a));
    ini.OpenKey("\\Cycle2", true);
    StoreObject(&a, &ini);
    int32_t count = 0;
    EXPECT_TRUE(ini.ReadInteger("\\Cycle\\Child", "Count", 0, count));
    EXPECT_EQ(count, 8);
    EXPECT_FALSE(ini.KeyExists("\\Cycle\\Child\\Child"));
    EXPECT_FALSE(ini.KeyExists("\\Cycle2\\Child\\Child"));
    // Wiped so that the 8 checked below can only come from the store. Reading must come to an end
    // as well, although a and b still refer to each other.
    b.FCount = 0;
    ASSERT_TRUE(ini.ReadObject("\\Cycle", &a));
    EXPECT_EQ(b.FCount, 8);
}

// A stored value that a property refuses is passed over: the properties after it are restored, and the
// failure is reported once, naming the property and the settings file, after the rest was restored.
TEST(ClPropTools, ABadStoredValueIsSkippedAndReportedOnce) {
    for (bool storeScheme : {false, true}) {
        SCOPED_TRACE(storeScheme ? "LoadObject" : "ReadObject");
        TClIniFile ini(nullptr);
        ini.SetPath("/settings/form.ini");
        ini.WriteInteger("\\S", "Count", 5);
        ini.WriteInteger("\\S", "Shade", 99); // no such shade
        ini.WriteString("\\S", "Caption", "restored");
        ini.WriteInteger("\\S\\Child", "Shade", 7);
        ini.WriteInteger("\\S\\Child", "Count", 6);
        TPtSample s;
        TPtSample child;
        // The child has a bad Shade of its own. Both refusals have to end up in one message, in
        // the order they were met and with full key paths.
        s.FChild = &child;
        try {
            if (storeScheme) {
                ini.OpenKey("\\S", false);
                LoadObject(&s, &ini);
            } else {
                ini.ReadObject("\\S", &s);
            }
            // Reached only if nothing was thrown; without it the test would pass when the loader
            // stays silent.
            FAIL() << "nothing reported";
        } catch (const EClIniError& e) {
            EXPECT_EQ(e.Message(),
                      "Stored values of the properties \\S\\Shade, \\S\\Child\\Shade in the settings "
                      "file \"/settings/form.ini\" were not restored: Invalid property value");
        }
        EXPECT_EQ(s.FCount, 5);
        // The refused value must not reach the field, so the initial shade stays.
        EXPECT_EQ(s.FShade, psLight);
        EXPECT_EQ(s.FCaption, "restored");
        EXPECT_EQ(child.FCount, 6);
        ini.SetPath(AnsiString());
    }
    // One property loaded by itself reports its own name too.
    TClIniFile ini(nullptr);
    // The first value past psDark, stored in the current key, which is the root; hence the path
    // \Shade in the message.
    ini.WriteInteger("", "Shade", 3);
    TPtSample s;
    try {
        LoadEnumProperty(&s, TypInfo::GetPropInfo(&s, "Shade"), &ini);
        FAIL() << "nothing reported";
    } catch (const EClIniError& e) {
        // One property gives the singular wording, and with no path set the message speaks of the
        // settings store and names no file.
        EXPECT_EQ(e.Message(), "Stored value of the property \\Shade in the settings store was not restored: "
                               "Invalid property value");
    }
}

TEST(ClPropTools, PropertiesByName) {
    TPtSample s;
    struct Row {
        const char* Name;
        bool Found;
    };
    // The lookup ignores case. Ratio and Letter are published but not found: they are of the kinds
    // that StoreObject leaves out as well.
    for (const Row& r : std::vector<Row>{{"count", true},
                                         {"SHADE", true},
                                         {"Shades", true},
                                         {"caption", true},
                                         {"Lines", true},
                                         {"Ratio", false},
                                         {"Letter", false},
                                         {"Nothing", false}}) {
        SCOPED_TRACE(r.Name);
        EXPECT_EQ(HasProperty(&s, r.Name), r.Found);
        // The caller owns the record, and null means not found, in step with HasProperty.
        std::unique_ptr<TPropInfo> record = GetPropertyRecord(&s, r.Name);
        EXPECT_EQ(record != nullptr, r.Found);
        if (record) {
            // The record can spell the name in a different case from the one asked for, so the
            // comparison ignores case.
            EXPECT_TRUE(Sysutils::SameText(record->Name, r.Name));
        }
    }
}

} // namespace
} // namespace clproptools_test
