// Type descriptions, class descriptions and reading and writing published properties by name.
#include "platform/rtl/typinfo.h"

#include "platform/rtl/codepages.h"
#include "platform/rtl/sysutils_internal.h"

#include <algorithm>
#include <climits>
#include <mutex>

namespace {

using Sysutils::Internal::SameIdent;

// A type described by its kind and name alone (strings, classes).
TTypeInfo MakeNamed(TTypeKind Kind, const char* Name) {
    // The fields not set here keep their defaults, so a class type made this way has neither
    // ClassType nor ClassTypeFn.
    TTypeInfo t;
    t.Kind = Kind;
    t.Name = Name;
    return t;
}

TTypeInfo MakeFloat(const char* Name, TFloatType FloatType) {
    TTypeInfo t = MakeNamed(tkFloat, Name);
    t.FloatType = FloatType;
    return t;
}

// Min and Max are both inclusive. SetOrdProp tests a value against them before it calls the
// setter, so the cast to the property's own integer type in BindSetter gets a value that fits.
TTypeInfo MakeOrdinal(TTypeKind Kind, const char* Name, TOrdType OrdType, int64_t Min, int64_t Max) {
    TTypeInfo t = MakeNamed(Kind, Name);
    t.OrdType = OrdType;
    t.MinValue = Min;
    t.MaxValue = Max;
    return t;
}

// Gives a type's name for error messages. A class type built by Detail::TypeOf has no Name, only a
// ClassTypeFn, so its name is fetched through ClassOfType when the message is made; a null type
// gives "?".
AnsiString TypeNameOf(const TTypeInfo* T) {
    if (T == nullptr) return "?";
    if (T->Name.empty() && T->Kind == tkClass) {
        const TClassInfo* c = TypInfo::ClassOfType(T);
        return c != nullptr ? c->ClassName() : AnsiString("TObject");
    }
    return T->Name;
}

[[noreturn]] void UnknownProperty(std::string_view Name) {
    throw EPropertyError("Unknown property: " + AnsiString(Name));
}

[[noreturn]] void ReadOnlyProperty(const TPropInfo* P) {
    throw EPropertyError("Property " + P->Name + " is read-only");
}

[[noreturn]] void InvalidValue() {
    throw EPropertyConvertError("Invalid property value");
}

// The by-name functions look their property up here, so they can use the result without a null
// test. A null Instance, or one that is not a TPersistent, has no description and ends in the same
// "Unknown property" error.
const TPropInfo* NeedProp(TObject* Instance, std::string_view Name) {
    const TPropInfo* p = TypInfo::GetPropInfo(Instance, Name);
    if (p == nullptr) UnknownProperty(Name);
    return p;
}

// The kinds whose values travel as int64_t through GetOrd and SetOrd; a set travels as its bit
// mask.
bool IsOrdinalKind(TTypeKind K) {
    return K == tkInteger || K == tkChar || K == tkWChar || K == tkEnumeration || K == tkSet || K == tkInt64;
}

// Returns a new string, so a string_view into the result is valid only while the caller keeps that
// string in a variable, as StringToSet does.
AnsiString Trimmed(std::string_view S) {
    return Sysutils::Trim(AnsiString(S));
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// TClassInfo.

TClassInfo::TClassInfo(const char* AClassName, const TClassInfo* AParent,
                       std::initializer_list<TPropInfo> AProps, TFactory AFactory)
    : FClassName(AClassName), FParent(AParent), FOwnProps(AProps), FFactory(std::move(AFactory)) {
    // Only pointers are copied: the inherited entries still live in the base descriptions. The
    // parent must therefore be fully built before this constructor runs and must outlive this
    // object.
    if (FParent != nullptr) FProps = FParent->FProps;
    // The pointers stored in FProps point into FOwnProps, so FOwnProps must not grow or be
    // reassigned after this loop. The deleted copy operations protect the same pointers.
    for (const TPropInfo& p : FOwnProps) {
        auto it = std::find_if(FProps.begin(), FProps.end(),
                               [&](const TPropInfo* q) { return SameIdent(q->Name, p.Name); });
        // A redeclared property overwrites the inherited pointer and keeps its position. With
        // inherited Name, Tag and own Tag, Flat the result is Name, own Tag, Flat.
        if (it != FProps.end())
            *it = &p;
        else
            FProps.push_back(&p);
    }
    // Lets a description serve directly as a property type. ClassType holds the address of this
    // object, which is one more reason it cannot be copied.
    FTypeInfo.Kind = tkClass;
    FTypeInfo.Name = FClassName;
    FTypeInfo.ClassType = this;
}

// The constructor leaves at most one entry per name, so the first match is the most derived
// declaration of the property.
const TPropInfo* TClassInfo::FindProp(std::string_view Name) const {
    for (const TPropInfo* p : FProps)
        if (SameIdent(p->Name, Name)) return p;
    return nullptr;
}

// Compares addresses, not names, so a class must have a single description object. A class
// inherits from itself, and a null Other gives false because the loop ends before null is
// compared.
bool TClassInfo::InheritsFrom(const TClassInfo* Other) const {
    for (const TClassInfo* c = this; c != nullptr; c = c->FParent)
        if (c == Other) return true;
    return false;
}

TPersistent* TClassInfo::Create(TObject* Owner) const {
    // Calling an empty std::function would raise std::bad_function_call; this test turns that into
    // an error that names the class.
    if (!FFactory) throw EClassNotFound("Class " + FClassName + " cannot be created by name");
    return FFactory(Owner);
}

// ---------------------------------------------------------------------------------------------------
// The descriptions of the runtime's own classes.

const TClassInfo& TPersistent::ClassTypeInfo() {
    // A function-local static is built on the first call, so descriptions in different source
    // files can refer to each other without depending on the order of static initialisation.
    static const TClassInfo info("TPersistent", nullptr, {});
    return info;
}

const TClassInfo& TComponent::ClassTypeInfo() {
    // Evaluating the parent argument builds the TPersistent description first. The template
    // arguments of CustomProperty are written out because they cannot be deduced from lambdas;
    // with int32_t, Tag becomes an Integer property with that type's range.
    static const TClassInfo info(
        "TComponent", &TPersistent::ClassTypeInfo(),
        {TypInfo::Property("Name", &TComponent::Name, &TComponent::SetName).SetStored(false),
         TypInfo::CustomProperty<TComponent, int32_t>(
             "Tag", [](TComponent* C) { return static_cast<int32_t>(C->Tag()); },
             [](TComponent* C, int32_t V) { C->SetTag(V); })
             .SetDefault(0)});
    return info;
}

const TClassInfo& TCollectionItem::ClassTypeInfo() {
    static const TClassInfo info("TCollectionItem", &TPersistent::ClassTypeInfo(), {});
    return info;
}

namespace TypInfo {

// ---------------------------------------------------------------------------------------------------
// Types.

TTypeInfo EnumType(const char* Name, std::initializer_list<const char*> Names) {
    TTypeInfo t;
    t.Kind = tkEnumeration;
    t.Name = Name;
    t.OrdType = otUByte;
    t.MinValue = 0;
    // Three names give the range 0 to 2. An empty list gives -1, which lies below MinValue, so
    // SetOrdProp then refuses any value.
    t.MaxValue = static_cast<int64_t>(Names.size()) - 1;
    for (const char* n : Names)
        t.NameList.emplace_back(n);
    return t;
}

const TTypeInfo* BooleanType() {
    // The order matters: the names are indexed by the ordinal, and a bool converts to 0 for false
    // and 1 for true.
    static const TTypeInfo t = EnumType("Boolean", {"False", "True"});
    return &t;
}

const TTypeInfo* IntegerType(TOrdType OrdType) {
    // The table is indexed by TOrdType, so its rows must stay in the order of that enumeration:
    // otSByte, otUByte, otSWord, otUWord, otSLong, otULong.
    static const TTypeInfo types[] = {
        MakeOrdinal(tkInteger, "ShortInt", otSByte, INT8_MIN, INT8_MAX),
        MakeOrdinal(tkInteger, "Byte", otUByte, 0, UINT8_MAX),
        MakeOrdinal(tkInteger, "SmallInt", otSWord, INT16_MIN, INT16_MAX),
        MakeOrdinal(tkInteger, "Word", otUWord, 0, UINT16_MAX),
        MakeOrdinal(tkInteger, "Integer", otSLong, INT32_MIN, INT32_MAX),
        MakeOrdinal(tkInteger, "Cardinal", otULong, 0, UINT32_MAX),
    };
    // A value beyond otULong would index past the table, so it falls back to Integer.
    return &types[OrdType <= otULong ? OrdType : otSLong];
}

const TTypeInfo* Int64Type() {
    // The range covers the whole of int64_t, so the range test in SetOrdProp lets any value
    // through for this type.
    static const TTypeInfo t = MakeOrdinal(tkInt64, "Int64", otSLong, INT64_MIN, INT64_MAX);
    return &t;
}

const TTypeInfo* CharType() {
    static const TTypeInfo t = MakeOrdinal(tkChar, "Char", otUByte, 0, 255);
    return &t;
}

const TTypeInfo* WideCharType() {
    static const TTypeInfo t = MakeOrdinal(tkWChar, "WideChar", otUWord, 0, 65535);
    return &t;
}

const TTypeInfo* FloatType(TFloatType Type) {
    // Indexed by TFloatType, so the order must match it. The table ends at ftExtended; ftComp and
    // ftCurr, which come later in the enumeration, get the Extended description.
    static const TTypeInfo types[] = {MakeFloat("Single", ftSingle), MakeFloat("Double", ftDouble),
                                      MakeFloat("Extended", ftExtended)};
    return &types[Type <= ftExtended ? Type : ftExtended];
}

const TTypeInfo* AnsiStringType() {
    static const TTypeInfo t = MakeNamed(tkLString, "AnsiString");
    return &t;
}

const TTypeInfo* WideStringType() {
    static const TTypeInfo t = MakeNamed(tkWString, "WideString");
    return &t;
}

const TTypeInfo* SetTypeOf(const TTypeInfo* Element) {
    // One description per element type, made on first use and kept for the program's life.
    static std::mutex lock;
    // Held through unique_ptr so that the addresses already handed out stay valid when the vector
    // grows.
    static std::vector<std::unique_ptr<TTypeInfo>> sets;
    // Held across both the search and the insertion; otherwise two threads could each add a
    // description for the same element type, or read the vector while it is being moved.
    std::lock_guard<std::mutex> guard(lock);
    // Element types are matched by address, which works because each is expected to have one
    // lasting description. A null Element matches the same way and shares one entry, "set of ?".
    for (const auto& s : sets)
        if (s->CompType == Element) return s.get();
    auto t = std::make_unique<TTypeInfo>();
    t->Kind = tkSet;
    t->Name = "set of " + (Element != nullptr ? Element->Name : AnsiString("?"));
    t->OrdType = otULong;
    // MinValue and MaxValue stay 0 for a set; SetOrdProp works out the allowed bits from this
    // element type instead.
    t->CompType = Element;
    sets.push_back(std::move(t));
    return sets.back().get();
}

const TTypeInfo* ObjectType() {
    // With no ClassType and no ClassTypeFn, ClassOfType answers null for this type, and
    // SetObjectProp then skips its class check.
    static const TTypeInfo t = MakeNamed(tkClass, "TObject");
    return &t;
}

// ---------------------------------------------------------------------------------------------------
// Class descriptions of objects.

const TClassInfo* ClassOfType(const TTypeInfo* TypeInfo) {
    // The direct pointer is used by types that belong to a TClassInfo, the function by property
    // types from Detail::TypeOf. Calling the function only now, not while a table is being built,
    // avoids re-entering a static that is still being initialised.
    if (TypeInfo == nullptr || TypeInfo->Kind != tkClass) return nullptr;
    if (TypeInfo->ClassType != nullptr) return TypeInfo->ClassType;
    return TypeInfo->ClassTypeFn != nullptr ? TypeInfo->ClassTypeFn() : nullptr;
}

const TClassInfo* GetClassInfo(const TObject* Instance) {
    // Both a null Instance and an object that is not a TPersistent give null here, which the
    // lookups below treat as having no published properties.
    auto* p = dynamic_cast<const TPersistent*>(Instance);
    if (p == nullptr) return nullptr;
    const TClassInfo* info = p->ClassInfo();
    AnsiString name = Instance->ClassName();
    // Differing names mean that the object's class declares no description of its own and
    // ClassInfo() has answered with that of a base.
    if (info->ClassName() != name) {
        // A class of another layer with a description registered from outside.
        const TClassInfo* reg = Classes::GetClass(name);
        // The registered description must descend from the one the object reports. Property
        // accessors cast the object with static_cast, so an unrelated class registered under the
        // same name would make them work on the wrong type.
        if (reg != nullptr && reg->InheritsFrom(info)) info = reg;
    }
    return info;
}

std::vector<const TPropInfo*> GetPropList(const TObject* Instance, TTypeKinds Kinds) {
    std::vector<const TPropInfo*> r;
    const TClassInfo* info = GetClassInfo(Instance);
    if (info == nullptr) return r;
    // An empty Kinds means no filter, not an empty result. The returned pointers refer to entries
    // owned by the class descriptions, so the caller must not free them.
    for (const TPropInfo* p : info->Props())
        if (Kinds.Empty() || Kinds.Contains(p->Kind())) r.push_back(p);
    return r;
}

const TPropInfo* GetPropInfo(const TObject* Instance, std::string_view PropName, TTypeKinds AKinds) {
    const TClassInfo* info = GetClassInfo(Instance);
    if (info == nullptr) return nullptr;
    const TPropInfo* p = info->FindProp(PropName);
    // A property of an unwanted kind is reported just like a missing one, as null.
    if (p != nullptr && !AKinds.Empty() && !AKinds.Contains(p->Kind())) return nullptr;
    return p;
}

bool IsPublishedProp(const TObject* Instance, std::string_view PropName) {
    return GetPropInfo(Instance, PropName) != nullptr;
}

// Unlike IsPublishedProp, this raises for a missing property, so false means that the property
// exists with another kind.
bool PropIsType(const TObject* Instance, std::string_view PropName, TTypeKind TypeKind) {
    const TPropInfo* p = GetPropInfo(Instance, PropName);
    if (p == nullptr) UnknownProperty(PropName);
    return p->Kind() == TypeKind;
}

bool IsStoredProp(TObject* Instance, const TPropInfo* PropInfo) {
    // A stored function takes precedence over the constant. Neither path looks at Default;
    // comparing the value with it is left to the caller.
    if (PropInfo->StoredProc) return PropInfo->StoredProc(Instance);
    return PropInfo->Stored;
}

// ---------------------------------------------------------------------------------------------------
// Enumerations and sets.

AnsiString GetEnumName(const TTypeInfo* TypeInfo, int64_t Value) {
    if (TypeInfo == nullptr) return AnsiString();
    // Other kinds have no names, so their value is returned as decimal text.
    if (TypeInfo->Kind != tkEnumeration) return std::to_string(Value);
    // Names are indexed from MinValue. The index stays signed so that a value below the range
    // shows up as negative and gives an empty string instead of a huge index.
    int64_t i = Value - TypeInfo->MinValue;
    if (i < 0 || i >= static_cast<int64_t>(TypeInfo->NameList.size())) return AnsiString();
    return TypeInfo->NameList[static_cast<size_t>(i)];
}

int64_t GetEnumValue(const TTypeInfo* TypeInfo, std::string_view Name) {
    // -1 can serve as the failure mark because types made by EnumType start at 0; callers test for
    // a negative result.
    if (TypeInfo == nullptr || TypeInfo->Kind != tkEnumeration) return -1;
    for (size_t i = 0; i < TypeInfo->NameList.size(); ++i)
        if (SameIdent(TypeInfo->NameList[i], Name)) return TypeInfo->MinValue + static_cast<int64_t>(i);
    return -1;
}

AnsiString SetToString(const TTypeInfo* SetType, int64_t Value, bool Brackets) {
    AnsiString r;
    const TTypeInfo* e = SetType != nullptr ? SetType->CompType : nullptr;
    // A set is carried as a 32-bit mask, bit n standing for ordinal n. With elements a, b, c the
    // value 5 (bits 0 and 2) gives "a,c".
    for (int bit = 0; bit < 32; ++bit) {
        if ((static_cast<uint64_t>(Value) >> bit & 1u) == 0) continue;
        if (!r.empty()) r += ',';
        AnsiString n = e != nullptr ? GetEnumName(e, bit) : AnsiString();
        // A bit without a name is written as its number, so that it still shows in the text.
        r += n.empty() ? std::to_string(bit) : n;
    }
    return Brackets ? "[" + r + "]" : r;
}

int64_t StringToSet(const TTypeInfo* SetType, std::string_view Value) {
    // The view v points into s, so s has to live until the loop is done.
    AnsiString s = Trimmed(Value);
    std::string_view v(s);
    // Each bracket is optional by itself, so the text is accepted with or without them.
    if (!v.empty() && v.front() == '[') v.remove_prefix(1);
    if (!v.empty() && v.back() == ']') v.remove_suffix(1);
    const TTypeInfo* e = SetType != nullptr ? SetType->CompType : nullptr;
    int64_t r = 0;
    while (!v.empty()) {
        size_t comma = v.find(',');
        AnsiString name = Trimmed(v.substr(0, comma));
        // Without a further comma the view becomes empty, which ends the loop after the current
        // element.
        v = comma == std::string_view::npos ? std::string_view() : v.substr(comma + 1);
        // Empty elements are skipped, so "[]" gives 0 and a doubled or trailing comma does no
        // harm.
        if (name.empty()) continue;
        int64_t bit = e != nullptr ? GetEnumValue(e, name) : -1;
        // Without an element type any name is rejected here. The upper limit keeps the bit inside
        // the 32-bit mask; for elements a, b, c the text "[a, c]" gives 1 | 4 = 5.
        if (bit < 0 || bit >= 32) throw EPropertyConvertError("Invalid property element: " + name);
        r |= int64_t(1) << bit;
    }
    return r;
}

AnsiString SetToString(const TPropInfo* PropInfo, int64_t Value, bool Brackets) {
    return SetToString(PropInfo->PropType, Value, Brackets);
}

int64_t StringToSet(const TPropInfo* PropInfo, std::string_view Value) {
    return StringToSet(PropInfo->PropType, Value);
}

// ---------------------------------------------------------------------------------------------------
// Ordinal properties.

int64_t GetOrdProp(TObject* Instance, const TPropInfo* PropInfo) {
    // GetOrd is bound only for ordinal kinds, so an empty one means that the property holds a
    // string, float or object.
    if (!PropInfo->GetOrd) throw EPropertyError("Invalid property type: " + TypeNameOf(PropInfo->PropType));
    return PropInfo->GetOrd(Instance);
}

void SetOrdProp(TObject* Instance, const TPropInfo* PropInfo, int64_t Value) {
    const TTypeInfo* t = PropInfo->PropType;
    // The checks run from type to access to value, and the setter is called only after all have
    // passed. A read-only property therefore reports that it is read-only even when the value is
    // out of range too.
    if (!IsOrdinalKind(t->Kind)) throw EPropertyError("Invalid property type: " + t->Name);
    if (!PropInfo->SetOrd) ReadOnlyProperty(PropInfo);
    // An element type with MaxValue 2 gives (1 << 3) - 1 = 7, so 7 is accepted and 8 refused. From
    // MaxValue 31 on, or without an element type, all 32 bits are allowed; a negative Value has
    // higher bits set and is refused.
    if (t->Kind == tkSet) {
        // Only the members the element type has.
        int64_t members = t->CompType != nullptr && t->CompType->MaxValue < 31
                              ? (int64_t(1) << (t->CompType->MaxValue + 1)) - 1
                              : int64_t(0xFFFFFFFF);
        if ((Value & ~members) != 0) InvalidValue();
    } else if (Value < t->MinValue || Value > t->MaxValue) {
        InvalidValue();
    }
    PropInfo->SetOrd(Instance, Value);
}

int64_t GetOrdProp(TObject* Instance, std::string_view PropName) {
    return GetOrdProp(Instance, NeedProp(Instance, PropName));
}

void SetOrdProp(TObject* Instance, std::string_view PropName, int64_t Value) {
    SetOrdProp(Instance, NeedProp(Instance, PropName), Value);
}

AnsiString GetEnumProp(TObject* Instance, std::string_view PropName) {
    const TPropInfo* p = NeedProp(Instance, PropName);
    // For an ordinal property that is not an enumeration GetEnumName returns the number as text,
    // so this does not raise for an integer.
    return GetEnumName(p->PropType, GetOrdProp(Instance, p));
}

void SetEnumProp(TObject* Instance, std::string_view PropName, std::string_view Value) {
    const TPropInfo* p = NeedProp(Instance, PropName);
    int64_t v = GetEnumValue(p->PropType, Trimmed(Value));
    // A property that is not an enumeration also ends here, since GetEnumValue answers -1 for it.
    if (v < 0) throw EPropertyConvertError("Invalid enumeration name: " + AnsiString(Value));
    SetOrdProp(Instance, p, v);
}

AnsiString GetSetProp(TObject* Instance, std::string_view PropName, bool Brackets) {
    const TPropInfo* p = NeedProp(Instance, PropName);
    return SetToString(p, GetOrdProp(Instance, p), Brackets);
}

void SetSetProp(TObject* Instance, std::string_view PropName, std::string_view Value) {
    const TPropInfo* p = NeedProp(Instance, PropName);
    // The text is converted in full before the setter runs, so an unknown name leaves the property
    // unchanged. The new set replaces the old one; it is not merged.
    SetOrdProp(Instance, p, StringToSet(p, Value));
}

int64_t GetInt64Prop(TObject* Instance, const TPropInfo* PropInfo) {
    // GetOrd already carries 64 bits, so Int64 properties need no access path of their own.
    return GetOrdProp(Instance, PropInfo);
}

void SetInt64Prop(TObject* Instance, const TPropInfo* PropInfo, int64_t Value) {
    SetOrdProp(Instance, PropInfo, Value);
}

// ---------------------------------------------------------------------------------------------------
// Strings, floats and objects.

AnsiString GetStrProp(TObject* Instance, const TPropInfo* PropInfo) {
    // BindGetter fills only the accessor that matches the property's string type, so at most one
    // of the two is set; wide text is converted to AnsiString.
    if (PropInfo->GetStr) return PropInfo->GetStr(Instance);
    if (PropInfo->GetWStr) return Codepages::WideToAnsi(PropInfo->GetWStr(Instance));
    throw EPropertyError("Invalid property type: " + TypeNameOf(PropInfo->PropType));
}

void SetStrProp(TObject* Instance, const TPropInfo* PropInfo, const AnsiString& Value) {
    TTypeKind k = PropInfo->Kind();
    // The kind is tested before the setters so that an empty setter below can only mean a
    // read-only string property, not one of another type.
    if (k != tkString && k != tkLString && k != tkWString)
        throw EPropertyError("Invalid property type: " + TypeNameOf(PropInfo->PropType));
    if (PropInfo->SetStr)
        PropInfo->SetStr(Instance, Value);
    else if (PropInfo->SetWStr)
        PropInfo->SetWStr(Instance, Codepages::AnsiToWide(Value));
    else
        ReadOnlyProperty(PropInfo);
}

AnsiString GetStrProp(TObject* Instance, std::string_view PropName) {
    return GetStrProp(Instance, NeedProp(Instance, PropName));
}

void SetStrProp(TObject* Instance, std::string_view PropName, const AnsiString& Value) {
    SetStrProp(Instance, NeedProp(Instance, PropName), Value);
}

WideString GetWideStrProp(TObject* Instance, const TPropInfo* PropInfo) {
    if (PropInfo->GetWStr) return PropInfo->GetWStr(Instance);
    // The fallback serves AnsiString properties and leaves it to GetStrProp to raise for a
    // property that is not a string.
    return Codepages::AnsiToWide(GetStrProp(Instance, PropInfo));
}

void SetWideStrProp(TObject* Instance, const TPropInfo* PropInfo, const WideString& Value) {
    // A read-only wide property has no SetWStr and so reaches SetStrProp, which raises the
    // read-only error; a wrong kind is reported there as well.
    if (PropInfo->SetWStr)
        PropInfo->SetWStr(Instance, Value);
    else
        SetStrProp(Instance, PropInfo, Codepages::WideToAnsi(Value));
}

long double GetFloatProp(TObject* Instance, const TPropInfo* PropInfo) {
    if (!PropInfo->GetFloat) throw EPropertyError("Invalid property type: " + TypeNameOf(PropInfo->PropType));
    return PropInfo->GetFloat(Instance);
}

void SetFloatProp(TObject* Instance, const TPropInfo* PropInfo, long double Value) {
    if (PropInfo->Kind() != tkFloat)
        throw EPropertyError("Invalid property type: " + TypeNameOf(PropInfo->PropType));
    if (!PropInfo->SetFloat) ReadOnlyProperty(PropInfo);
    // No range is tested for floats; the setter bound in BindSetter converts the value to the
    // property's own type.
    PropInfo->SetFloat(Instance, Value);
}

long double GetFloatProp(TObject* Instance, std::string_view PropName) {
    return GetFloatProp(Instance, NeedProp(Instance, PropName));
}

void SetFloatProp(TObject* Instance, std::string_view PropName, long double Value) {
    SetFloatProp(Instance, NeedProp(Instance, PropName), Value);
}

TObject* GetObjectProp(TObject* Instance, const TPropInfo* PropInfo) {
    if (!PropInfo->GetObj) throw EPropertyError("Invalid property type: " + TypeNameOf(PropInfo->PropType));
    return PropInfo->GetObj(Instance);
}

void SetObjectProp(TObject* Instance, const TPropInfo* PropInfo, TObject* Value) {
    if (PropInfo->Kind() != tkClass)
        throw EPropertyError("Invalid property type: " + TypeNameOf(PropInfo->PropType));
    if (!PropInfo->SetObj) ReadOnlyProperty(PropInfo);
    const TClassInfo* want = ClassOfType(PropInfo->PropType);
    // Null passes unchecked, so an object property can be cleared. The class check is also skipped
    // when the property's type names no class.
    if (Value != nullptr && want != nullptr) {
        const TClassInfo* have = GetClassInfo(Value);
        // An object without a description cannot be shown to fit and is refused. Registered
        // descriptions count here too, because GetClassInfo takes them into account.
        if (have == nullptr || !have->InheritsFrom(want)) InvalidValue();
    }
    PropInfo->SetObj(Instance, Value);
}

TObject* GetObjectProp(TObject* Instance, std::string_view PropName) {
    return GetObjectProp(Instance, NeedProp(Instance, PropName));
}

void SetObjectProp(TObject* Instance, std::string_view PropName, TObject* Value) {
    SetObjectProp(Instance, NeedProp(Instance, PropName), Value);
}

// ---------------------------------------------------------------------------------------------------
// Any property as text.

AnsiString GetPropValue(TObject* Instance, std::string_view PropName) {
    const TPropInfo* p = NeedProp(Instance, PropName);
    switch (p->Kind()) {
    case tkInteger:
    case tkInt64:
        return std::to_string(GetOrdProp(Instance, p));
    case tkChar:
        return AnsiString(1, static_cast<char>(GetOrdProp(Instance, p)));
    case tkWChar:
        return Codepages::WideToAnsi(WideString(1, static_cast<char16_t>(GetOrdProp(Instance, p))));
    case tkEnumeration:
        return GetEnumName(p->PropType, GetOrdProp(Instance, p));
    case tkSet:
        return SetToString(p, GetOrdProp(Instance, p), true);
    case tkFloat:
        // The value passes through double, so an Extended property is shown with no more than
        // double precision.
        return Sysutils::FloatToStr(static_cast<double>(GetFloatProp(Instance, p)));
    case tkString:
    case tkLString:
    case tkWString:
        return GetStrProp(Instance, p);
    case tkClass: {
        // An empty result can mean a null reference, an object that is not a component or a
        // component without a name.
        auto* c = dynamic_cast<TComponent*>(GetObjectProp(Instance, p));
        return c != nullptr ? c->Name() : AnsiString();
    }
    default:
        throw EPropertyError("Invalid property type: " + TypeNameOf(p->PropType));
    }
}

void SetPropValue(TObject* Instance, std::string_view PropName, std::string_view Value) {
    // Each case converts the text first and then goes through the typed setter, which applies the
    // read-only and range checks. Class properties fall to the default case: GetPropValue can give
    // their component's name, but they cannot be set from text.
    const TPropInfo* p = NeedProp(Instance, PropName);
    switch (p->Kind()) {
    case tkInteger:
    case tkInt64: {
        int64_t v = 0;
        int code = 0;
        System::Val(Trimmed(Value), v, code);
        // A nonzero code means that the text is not a complete number. A number that parses but
        // does not fit the type is caught in SetOrdProp, such as 300 for a Byte.
        if (code != 0) InvalidValue();
        SetOrdProp(Instance, p, v);
        break;
    }
    case tkChar:
        // The text is not trimmed here, because a single space is a valid character value.
        if (Value.size() != 1) InvalidValue();
        // Going through unsigned char keeps codes above 127 positive; a signed char would turn
        // them negative and they would fail the 0 to 255 range of CharType.
        SetOrdProp(Instance, p, static_cast<unsigned char>(Value[0]));
        break;
    case tkWChar: {
        WideString w = Codepages::AnsiToWide(AnsiString(Value));
        // The length is tested after the conversion, because what counts is that the result is a
        // single char16_t unit, not how many bytes the text had.
        if (w.size() != 1) InvalidValue();
        SetOrdProp(Instance, p, w[0]);
        break;
    }
    case tkEnumeration: {
        int64_t v = GetEnumValue(p->PropType, Trimmed(Value));
        if (v < 0) throw EPropertyConvertError("Invalid enumeration name: " + AnsiString(Value));
        SetOrdProp(Instance, p, v);
        break;
    }
    case tkSet:
        SetOrdProp(Instance, p, StringToSet(p, Value));
        break;
    case tkFloat: {
        long double v = 0;
        int code = 0;
        System::Val(Trimmed(Value), v, code);
        if (code != 0) InvalidValue();
        SetFloatProp(Instance, p, v);
        break;
    }
    case tkString:
    case tkLString:
    case tkWString:
        SetStrProp(Instance, p, AnsiString(Value));
        break;
    default:
        throw EPropertyError("Invalid property type: " + TypeNameOf(p->PropType));
    }
}

} // namespace TypInfo
