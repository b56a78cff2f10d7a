// Published properties: descriptions, reading and writing by name, the class registry.
#include "platform/rtl/classregistry.h"
#include "platform/rtl/typinfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace typinfo_test {

namespace {

// The ordinals run 0, 1, 2, so in a TShades mask shLight is bit value 1, shMedium 2 and shDark 4.
// The number checks below rely on this order.
enum TShade : uint8_t { shLight, shMedium, shDark };
using TShades = Set<TShade>;
// The names are matched to the values by position, so this list must keep the order of the
// enumeration.
KELVOR_ENUM_TYPEINFO(TShade, "shLight", "shMedium", "shDark")

// A component with a property of every kind the tables take.
class TTiSample : public TComponent {
    KELVOR_PUBLISHED(TTiSample)

public:
    explicit TTiSample(TComponent* AOwner) : TComponent(AOwner), FLines(std::make_unique<TStringList>()) {}
    AnsiString ClassName() const override { return "TTiSample"; }

    int32_t GetCount() const { return FCount; }
    void SetCount(int32_t V) { FCount = V; }
    bool GetActive() const { return FActive; }
    void SetActive(bool V) { FActive = V; }
    TShade GetShade() const { return FShade; }
    void SetShade(TShade V) { FShade = V; }
    TShades GetShades() const { return FShades; }
    void SetShades(TShades V) { FShades = V; }
    double GetRatio() const { return FRatio; }
    void SetRatio(double V) { FRatio = V; }
    const AnsiString& GetCaption() const { return FCaption; }
    void SetCaption(const AnsiString& V) { FCaption = V; }
    WideString GetWide() const { return FWide; }
    void SetWide(const WideString& V) { FWide = V; }
    char GetLetter() const { return FLetter; }
    void SetLetter(char V) { FLetter = V; }
    int64_t GetBig() const { return FBig; }
    void SetBig(int64_t V) { FBig = V; }
    uint8_t GetLevel() const { return FLevel; }
    void SetLevel(uint8_t V) { FLevel = V; }
    TStringList* GetLines() const { return FLines.get(); }
    // The setter copies the contents into the list this object owns and never keeps the pointer it
    // is given, so a caller may pass a list on its own stack.
    void SetLines(TStringList* V) { FLines->Assign(V); }
    TTiSample* GetBuddy() const { return FBuddy; }
    // Unlike Lines, this keeps the bare pointer and takes no ownership. The object pointed to has
    // to outlive any use of it.
    void SetBuddy(TTiSample* V) { FBuddy = V; }
    // There is no matching setter, which is why the table lists Serial with the read-only macro.
    int GetSerial() const { return 42; }

    // The fields are public so that the tests can check what a write by name really stored,
    // without going through the same description again.
    int32_t FCount = 0;
    bool FActive = false;
    TShade FShade = shLight;
    TShades FShades;
    double FRatio = 0;
    AnsiString FCaption;
    WideString FWide;
    char FLetter = 'a';
    int64_t FBig = 0;
    uint8_t FLevel = 0;
    std::unique_ptr<TStringList> FLines;
    TTiSample* FBuddy = nullptr;
};

// The description is a function-local static, built on the first call and the same object ever
// after. The tests compare descriptions by address, so a copy would not do.
const TClassInfo& TTiSample::ClassTypeInfo() {
    // The order of this table is the order the property list reports. SetDefault only records a
    // value in the description, so each default has to be kept equal to the field's initial value
    // by hand, as with 'a' for Letter. Entries without it, such as Caption, report NoDefault.
    static const TClassInfo info(
        "TTiSample", &TComponent::ClassTypeInfo(),
        {KELVOR_PROPERTY(TTiSample, Count).SetDefault(0), KELVOR_PROPERTY(TTiSample, Active).SetDefault(0),
         KELVOR_PROPERTY(TTiSample, Shade).SetDefault(shLight),
         KELVOR_PROPERTY(TTiSample, Shades).SetDefault(0), KELVOR_PROPERTY(TTiSample, Ratio),
         KELVOR_PROPERTY(TTiSample, Caption), KELVOR_PROPERTY(TTiSample, Wide),
         KELVOR_PROPERTY(TTiSample, Letter).SetDefault('a'), KELVOR_PROPERTY(TTiSample, Big),
         KELVOR_PROPERTY(TTiSample, Level), KELVOR_PROPERTY(TTiSample, Lines),
         KELVOR_PROPERTY(TTiSample, Buddy), KELVOR_PROPERTY_RO(TTiSample, Serial)},
        TypInfo::ComponentFactory<TTiSample>());
    return info;
}

// A descendant that redeclares a property with another default and adds one.
class TTiDerived : public TTiSample {
    KELVOR_PUBLISHED(TTiDerived)

public:
    using TTiSample::TTiSample;
    AnsiString ClassName() const override { return "TTiDerived"; }
    int GetExtra() const { return FExtra; }
    void SetExtra(int V) { FExtra = V; }
    int FExtra = 0;
};

const TClassInfo& TTiDerived::ClassTypeInfo() {
    // Count is declared again through the accessors of TTiSample, with 7 as its default. Only the
    // description changes: a new TTiDerived still starts with FCount at 0. Count is listed after
    // Extra on purpose, to show that its place in the full list comes from the base.
    static const TClassInfo info(
        "TTiDerived", &TTiSample::ClassTypeInfo(),
        {KELVOR_PROPERTY(TTiDerived, Extra), KELVOR_PROPERTY(TTiSample, Count).SetDefault(7)},
        TypInfo::ComponentFactory<TTiDerived>());
    return info;
}

// Keeps order and duplicates, so comparing the result also shows a property listed twice or out of
// place.
std::vector<std::string> Names(const std::vector<const TPropInfo*>& List) {
    std::vector<std::string> r;
    for (const TPropInfo* p : List)
        r.push_back(p->Name);
    return r;
}

TEST(TypInfo, PropertyListInheritedFirstAndRedeclarationsInPlace) {
    TTiDerived d(nullptr);
    std::vector<std::string> all = Names(TypInfo::GetPropList(&d));
    // Name and Tag come from TComponent, then the thirteen of TTiSample in table order, then
    // Extra. Count stays third although the derived table names it last.
    std::vector<std::string> expected = {"Name",  "Tag",     "Count",  "Active", "Shade", "Shades",
                                         "Ratio", "Caption", "Wide",   "Letter", "Big",   "Level",
                                         "Lines", "Buddy",   "Serial", "Extra"};
    EXPECT_EQ(all, expected);
    EXPECT_EQ(TypInfo::GetPropInfo(&d, "count")->Default, 7) << "the redeclaration replaces the base's entry";
    // Compares pointers: lookups that differ only in letter case must give the very same entry.
    EXPECT_EQ(TypInfo::GetPropInfo(&d, "COUNT"), TypInfo::GetPropInfo(&d, "Count"));
    EXPECT_EQ(TypInfo::GetPropInfo(&d, "Nothing"), nullptr);
    // The filter keeps the list order. Active is among the results because a bool property counts
    // as an enumeration.
    EXPECT_EQ(Names(TypInfo::GetPropList(&d, {tkEnumeration, tkSet})),
              (std::vector<std::string>{"Active", "Shade", "Shades"}));
    EXPECT_TRUE(TypInfo::GetClassInfo(&d)->InheritsFrom(&TComponent::ClassTypeInfo()));
}

TEST(TypInfo, KindsFollowTheAccessorTypes) {
    TTiSample s(nullptr);
    struct Case {
        const char* Name;
        TTypeKind Kind;
    };
    const Case cases[] = {{"Count", tkInteger}, {"Active", tkEnumeration}, {"Shade", tkEnumeration},
                          {"Shades", tkSet},    {"Ratio", tkFloat},        {"Caption", tkLString},
                          {"Wide", tkWString},  {"Letter", tkChar},        {"Big", tkInt64},
                          {"Level", tkInteger}, {"Lines", tkClass},        {"Buddy", tkClass},
                          {"Tag", tkInteger},   {"Name", tkLString}};
    for (const Case& c : cases)
        EXPECT_EQ(TypInfo::GetPropInfo(&s, c.Name)->Kind(), c.Kind) << c.Name;
    // Level and Count are both tkInteger. The ordinal type is what tells a byte from a wider
    // integer, and so sets the range a write may use.
    EXPECT_EQ(TypInfo::GetPropInfo(&s, "Level")->PropType->OrdType, otUByte);
    EXPECT_EQ(TypInfo::ClassOfType(TypInfo::GetPropInfo(&s, "Buddy")->PropType), &TTiSample::ClassTypeInfo());
    EXPECT_FALSE(TypInfo::GetPropInfo(&s, "Serial")->HasSetter());
}

TEST(TypInfo, ReadAndWriteByName) {
    TTiSample s(nullptr);
    TypInfo::SetOrdProp(&s, "Count", -5);
    // Enumeration names are matched without regard to case on writing, while reading gives the
    // declared spelling, shDark.
    TypInfo::SetEnumProp(&s, "Shade", "shdark");
    // The blank after the comma is accepted here, and the text read back further down has none.
    TypInfo::SetSetProp(&s, "Shades", "[shLight, shDark]");
    TypInfo::SetFloatProp(&s, "Ratio", 0.25);
    TypInfo::SetStrProp(&s, "Caption", "Receiver");
    TypInfo::SetPropValue(&s, "Active", "True");
    TypInfo::SetPropValue(&s, "Letter", "z");
    // The $ prefix marks hexadecimal: $100000000 is 2 to the power 32, one more than 32 bits can
    // hold, so a write that went through a 32-bit integer would lose it.
    TypInfo::SetPropValue(&s, "Big", "$100000000");
    // The single byte E9 has to arrive as the character U+00E9, so the narrow text is converted on
    // its way to the wide property.
    TypInfo::SetPropValue(&s, "Wide", "caf\xE9");
    EXPECT_EQ(s.FCount, -5);
    EXPECT_EQ(s.FShade, shDark);
    EXPECT_EQ(s.FShades, (TShades{shLight, shDark}));
    EXPECT_EQ(s.FRatio, 0.25);
    EXPECT_EQ(s.FCaption, "Receiver");
    EXPECT_TRUE(s.FActive);
    EXPECT_EQ(s.FLetter, 'z');
    EXPECT_EQ(s.FBig, int64_t(1) << 32);
    EXPECT_EQ(s.FWide, u"caf\u00e9");
    EXPECT_EQ(TypInfo::GetPropValue(&s, "Shades"), "[shLight,shDark]");
    EXPECT_EQ(TypInfo::GetEnumProp(&s, "Shade"), "shDark");
    EXPECT_EQ(TypInfo::GetPropValue(&s, "Active"), "True");
    EXPECT_EQ(TypInfo::GetOrdProp(&s, "Tag"), 0);
    TypInfo::SetOrdProp(&s, "Tag", 9);
    EXPECT_EQ(s.Tag(), 9);
    TypInfo::SetStrProp(&s, "Name", "Sample1");
    EXPECT_EQ(s.Name(), "Sample1");

    TTiSample other(nullptr);
    TypInfo::SetObjectProp(&s, "Buddy", &other);
    EXPECT_EQ(s.FBuddy, &other);
    TStringList list;
    list.Add("a");
    // The write goes through SetLines, so the object's own list receives the text. GetText ends
    // each line with CR LF, hence "a\r\n" for one entry.
    TypInfo::SetObjectProp(&s, "Lines", &list);
    EXPECT_EQ(s.FLines->GetText(), "a\r\n");
}

TEST(TypInfo, BadValuesAreRefused) {
    TTiSample s(nullptr);
    TComponent plain(nullptr);
    // Level is a uint8_t, so 255 is the largest value it takes and 256 the first one refused
    // instead of being cut down to 0.
    EXPECT_THROW(TypInfo::SetOrdProp(&s, "Level", 256), EPropertyConvertError);
    EXPECT_THROW(TypInfo::SetOrdProp(&s, "Shade", 3), EPropertyConvertError);
    // Three members give masks from 0 to 7. The value 8 would set bit 3, which belongs to no
    // member.
    EXPECT_THROW(TypInfo::SetOrdProp(&s, "Shades", 8), EPropertyConvertError) << "no fourth member";
    EXPECT_THROW(TypInfo::SetEnumProp(&s, "Shade", "shNone"), EPropertyConvertError);
    EXPECT_THROW(TypInfo::SetSetProp(&s, "Shades", "[shLight,shBright]"), EPropertyConvertError);
    EXPECT_THROW(TypInfo::SetPropValue(&s, "Count", "12x"), EPropertyConvertError);
    // A TComponent is only the base of the type Buddy declares, so the class of the object is
    // checked, not just that it is an object.
    EXPECT_THROW(TypInfo::SetObjectProp(&s, "Buddy", &plain), EPropertyConvertError);
    // A plain EXPECT_THROW cannot look at the message, hence the try block. FAIL ends the test if
    // the call returns normally.
    try {
        TypInfo::SetOrdProp(&s, "Serial", 1);
        FAIL();
    } catch (EPropertyError& e) {
        EXPECT_EQ(e.Message(), "Property Serial is read-only");
    }
    try {
        TypInfo::GetOrdProp(&s, "Colour");
        FAIL();
    } catch (EPropertyError& e) {
        EXPECT_EQ(e.Message(), "Unknown property: Colour");
    }
    // The string setter does not convert for other kinds: "1" would be a valid number, yet Count
    // is refused. SetPropValue is the call that parses text according to the property's kind.
    EXPECT_THROW(TypInfo::SetStrProp(&s, "Count", "1"), EPropertyError);
    // The refused writes above must have left the fields at their initial values.
    EXPECT_EQ(s.FLevel, 0);
    EXPECT_EQ(s.FShade, shLight);
}

TEST(TypInfo, StoredAndDefaults) {
    TTiSample s(nullptr);
    EXPECT_FALSE(TypInfo::IsStoredProp(&s, TypInfo::GetPropInfo(&s, "Name")));
    // Count holds 0, which is its default, and still counts as stored: this query does not compare
    // the value with the default.
    EXPECT_TRUE(TypInfo::IsStoredProp(&s, TypInfo::GetPropInfo(&s, "Count")));
    EXPECT_EQ(TypInfo::GetPropInfo(&s, "Caption")->Default, NoDefault);
    EXPECT_EQ(TypInfo::GetPropInfo(&s, "Letter")->Default, 'a');
}

TEST(TypInfo, EnumNamesAndSets) {
    // The null pointer only carries the type TShade to the lookup; there is no object behind it.
    const TTypeInfo* t = TypeInfo(static_cast<const TShade*>(nullptr));
    EXPECT_EQ(TypInfo::GetEnumName(t, 1), "shMedium");
    // An ordinal past the last member gives an empty name and an unknown name gives -1, so neither
    // lookup raises.
    EXPECT_EQ(TypInfo::GetEnumName(t, 3), "");
    EXPECT_EQ(TypInfo::GetEnumValue(t, "SHMEDIUM"), 1);
    EXPECT_EQ(TypInfo::GetEnumValue(t, "none"), -1);
    EXPECT_EQ(TypInfo::GetEnumName(TypInfo::BooleanType(), 1), "True");
    const TTypeInfo* st = TypInfo::SetTypeOf(t);
    EXPECT_EQ(st, TypInfo::SetTypeOf(t)) << "one description per element type";
    // Binary 101 is bits 0 and 2, shLight and shDark. The last argument asks for the brackets, so
    // an empty set without them is an empty string.
    EXPECT_EQ(TypInfo::SetToString(st, 0b101, true), "[shLight,shDark]");
    EXPECT_EQ(TypInfo::SetToString(st, 0, false), "");
    EXPECT_EQ(TypInfo::StringToSet(st, " [ shMedium ] "), 0b10);
    EXPECT_EQ(TypInfo::StringToSet(st, "[]"), 0);
}

TEST(Classes, RegistryFindsClassesByName) {
    Classes::RegisterClass(TTiDerived::ClassTypeInfo());
    Classes::RegisterClass(TTiDerived::ClassTypeInfo()); // again: ignored
    EXPECT_EQ(Classes::GetClass("ttiderived"), &TTiDerived::ClassTypeInfo());
    EXPECT_EQ(Classes::GetClass("TTiSample"), &TTiSample::ClassTypeInfo()) << "ancestors are registered too";
    EXPECT_EQ(Classes::GetClass("TNothing"), nullptr);
    try {
        Classes::FindClass("TNothing");
        FAIL();
    } catch (EClassNotFound& e) {
        EXPECT_EQ(e.Message(), "Class TNothing not found");
    }
    // It has the same name as a registered class but is a different description. That is a
    // conflict and raises, whereas repeating the same description is ignored.
    static const TClassInfo impostor("TTiDerived", &TPersistent::ClassTypeInfo(), {});
    EXPECT_THROW(Classes::RegisterClass(impostor), EFilerError);
    Classes::RegisterClassAlias(TTiDerived::ClassTypeInfo(), "TTiAlias");
    // Created without an owner, so the unique_ptr is what deletes the instance.
    std::unique_ptr<TPersistent> made(Classes::FindClass("TTiAlias")->Create(nullptr));
    ASSERT_NE(dynamic_cast<TTiDerived*>(made.get()), nullptr);
    EXPECT_EQ(made->ClassName(), "TTiDerived");
    // Fetches the list anew on each call, so the count follows the registry as it stands at that
    // moment.
    auto listed = [] {
        std::vector<const TClassInfo*> v = Classes::RegisteredClasses();
        return std::count(v.begin(), v.end(), &TTiDerived::ClassTypeInfo());
    };
    EXPECT_EQ(listed(), 1) << "listed once, though registered under two names";
    // Removing the class takes away its alias as well as its own name.
    Classes::UnRegisterClass(TTiDerived::ClassTypeInfo());
    EXPECT_EQ(listed(), 0);
    EXPECT_EQ(Classes::GetClass("TTiDerived"), nullptr);
    EXPECT_EQ(Classes::GetClass("TTiAlias"), nullptr);
    EXPECT_THROW(TPersistent::ClassTypeInfo().Create(nullptr), EClassNotFound);
}

// A class of another layer that cannot declare its description: one registered under its name.
class TTiForeign : public TPersistent {
public:
    AnsiString ClassName() const override { return "TTiForeign"; }
    int GetSize() const { return FSize; }
    void SetSize(int V) { FSize = V; }
    int FSize = 3;
};

// The object's class declares no description of its own, so Size is unknown until one is
// registered under the name that ClassName returns. The two names must match, and the null check
// must come before the registration.
TEST(TypInfo, DescriptionsRegisteredFromOutside) {
    TTiForeign f;
    EXPECT_EQ(TypInfo::GetPropInfo(&f, "Size"), nullptr);
    static const TClassInfo info("TTiForeign", &TPersistent::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TTiForeign, Size)});
    Classes::RegisterClass(info);
    TypInfo::SetOrdProp(&f, "Size", 11);
    EXPECT_EQ(f.FSize, 11);
    // The registry outlives the test. Left registered, the description would make the first check
    // fail if the test ran again in the same process.
    Classes::UnRegisterClass(info);
}

} // namespace
} // namespace typinfo_test
