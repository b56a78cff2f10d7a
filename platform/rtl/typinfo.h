// Kelvor runtime: the framework's TypInfo unit: run-time descriptions of types and of the published
// properties of classes, and reading and writing properties by name.
//
// Published properties. A class that publishes properties declares, at the top of its body,
//
//     KELVOR_PUBLISHED(TMyControl)
//
// and defines its class description in its source file: its name, its base class's description, its
// own published properties in declaration order and, when the class can be made by name (form loading,
// the class registry), a factory:
//
//     const TClassInfo& TMyControl::ClassTypeInfo() {
//         static const TClassInfo info("TMyControl", &TCustomControl::ClassTypeInfo(),
//                                      {KELVOR_PROPERTY(TMyControl, Caption),
//                                       KELVOR_PROPERTY(TMyControl, Flat).SetDefault(0),
//                                       KELVOR_PROPERTY(TMyControl, Items).SetStored(false),
//                                       KELVOR_PROPERTY_RO(TMyControl, Count)},
//                                      TypInfo::ComponentFactory<TMyControl>());
//         return info;
//     }
//
// KELVOR_PROPERTY(Class, Name) takes the getter GetName and the setter SetName of the class (or of a
// base); the property's kind follows from the getter's type: bool is the enumeration Boolean, other
// integers are tkInteger (64-bit ones tkInt64), char / char16_t are tkChar / tkWChar, floating types
// tkFloat, AnsiString tkLString, WideString tkWString, a Set<E> tkSet, an enumeration tkEnumeration and a
// pointer to a TObject descendant tkClass. Enumerations describe themselves through an overload
//
//     const TTypeInfo* TypeInfo(const TAlign*);   // declared next to the enumeration
//     KELVOR_ENUM_TYPEINFO(TAlign, "alNone", "alTop", ...)   // in a source file
//
// which the property templates find by argument-dependent lookup; a property of an enumeration without
// one does not compile. TypInfo::Property builds an entry from any getter and setter (for properties
// whose accessors are not named Get/Set), TypInfo::CustomProperty from two functions of the object.
//
// Default is the framework's: for ordinal properties (integers, enumerations, sets, chars) the value
// that is not written to a stream (NoDefault: always written); strings are not written when empty and
// floats when zero. Stored false (or a stored function answering false) keeps a property out of
// streams altogether. A class can redeclare a property of its base (to change its default); the
// redeclaration takes the inherited one's place in the list.
//
// Classes whose source cannot declare a description (classes of other layers) can still publish
// properties: a description registered with Classes::RegisterClass under the object's ClassName()
// is used when the object's own ClassInfo() is that of a base class.
#pragma once

#include "platform/rtl/classes.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <vector>

KELVOR_DECLARE_EXCEPTION(EPropertyError, Exception);
KELVOR_DECLARE_EXCEPTION(EPropertyConvertError, Exception);

enum TTypeKind : uint8_t {
    tkUnknown,
    tkInteger,
    tkChar,
    tkEnumeration,
    tkFloat,
    tkString,
    tkSet,
    tkClass,
    tkMethod,
    tkWChar,
    tkLString,
    tkWString,
    tkVariant,
    tkArray,
    tkRecord,
    tkInterface,
    tkInt64,
    tkDynArray
};
using TTypeKinds = Set<TTypeKind>;
enum TOrdType : uint8_t { otSByte, otUByte, otSWord, otUWord, otSLong, otULong };
enum TFloatType : uint8_t { ftSingle, ftDouble, ftExtended, ftComp, ftCurr };

// The framework's marker for "no default": ordinal properties with it are always written.
constexpr int32_t NoDefault = INT32_MIN;

// The description of a type.
struct TTypeInfo {
    TTypeKind Kind = tkUnknown;
    AnsiString Name;
    TOrdType OrdType = otSLong;            // integers, chars, enumerations
    int64_t MinValue = 0;                  // integers, chars, enumerations
    int64_t MaxValue = 0;                  // integers, chars, enumerations
    std::vector<AnsiString> NameList;      // enumerations: the names of MinValue .. MaxValue
    const TTypeInfo* CompType = nullptr;   // sets: the element type (an enumeration)
    TFloatType FloatType = ftDouble;       // floats
    const TClassInfo* ClassType = nullptr; // classes: the class, when it publishes a description
    // Classes: finds ClassType on first use (a property may hold an object of its own class, whose
    // description is still being built when the property's is made); see TypInfo::ClassOfType.
    const TClassInfo* (*ClassTypeFn)() = nullptr;
};

// One published property. The access functions of the property's kind are set: ordinal kinds
// (integers, Int64, chars, enumerations, sets as their bit mask) use GetOrd/SetOrd, floats
// GetFloat/SetFloat, AnsiStrings GetStr/SetStr, WideStrings GetWStr/SetWStr, classes GetObj/SetObj.
// A read-only property has no setter.
struct TPropInfo {
    AnsiString Name;
    const TTypeInfo* PropType = nullptr;
    std::function<int64_t(TObject*)> GetOrd;
    std::function<void(TObject*, int64_t)> SetOrd;
    std::function<long double(TObject*)> GetFloat;
    std::function<void(TObject*, long double)> SetFloat;
    std::function<AnsiString(TObject*)> GetStr;
    std::function<void(TObject*, const AnsiString&)> SetStr;
    std::function<WideString(TObject*)> GetWStr;
    std::function<void(TObject*, const WideString&)> SetWStr;
    std::function<TObject*(TObject*)> GetObj;
    std::function<void(TObject*, TObject*)> SetObj;
    // Null: the constant Stored decides.
    std::function<bool(TObject*)> StoredProc;
    bool Stored = true;
    int32_t Default = NoDefault;

    TTypeKind Kind() const { return PropType != nullptr ? PropType->Kind : tkUnknown; }
    bool HasSetter() const { return SetOrd || SetFloat || SetStr || SetWStr || SetObj; }

    // Table-building modifiers.
    TPropInfo&& SetDefault(int32_t Value) && {
        Default = Value;
        return std::move(*this);
    }
    TPropInfo&& SetStored(bool Value) && {
        Stored = Value;
        return std::move(*this);
    }
    template <typename C> TPropInfo&& SetStored(bool (C::*Proc)() const) && {
        StoredProc = [Proc](TObject* O) { return (static_cast<C*>(O)->*Proc)(); };
        return std::move(*this);
    }
    TPropInfo&& SetStoredIf(std::function<bool(TObject*)> Proc) && {
        StoredProc = std::move(Proc);
        return std::move(*this);
    }
};

// The description of a class: its name, its base's description, its own published properties and,
// for classes that can be made by name, a factory (the argument is the owner: a TComponent for
// components, the collection for collection items, whatever the class's registration says otherwise).
class TClassInfo {
public:
    using TFactory = std::function<TPersistent*(TObject* Owner)>;

    TClassInfo(const char* AClassName, const TClassInfo* AParent, std::initializer_list<TPropInfo> AProps,
               TFactory AFactory = nullptr);
    TClassInfo(const TClassInfo&) = delete;
    TClassInfo& operator=(const TClassInfo&) = delete;

    const AnsiString& ClassName() const { return FClassName; }
    const TClassInfo* Parent() const { return FParent; }
    // The class's own properties, in declaration order.
    const std::vector<TPropInfo>& OwnProps() const { return FOwnProps; }
    // Every published property, the inherited ones first (a redeclared one in the base's place).
    const std::vector<const TPropInfo*>& Props() const { return FProps; }
    // The property of that name (letter case ignored), or null.
    const TPropInfo* FindProp(std::string_view Name) const;
    bool InheritsFrom(const TClassInfo* Other) const;
    // The type description of a property holding an object of this class.
    const TTypeInfo* ClassTypeInfo() const { return &FTypeInfo; }
    bool CanCreate() const { return static_cast<bool>(FFactory); }
    // A new object of the class; raises EClassNotFound when the class cannot be made by name.
    TPersistent* Create(TObject* Owner) const;

private:
    AnsiString FClassName;
    const TClassInfo* FParent;
    std::vector<TPropInfo> FOwnProps;
    std::vector<const TPropInfo*> FProps;
    TFactory FFactory;
    TTypeInfo FTypeInfo;
};

#define KELVOR_PROPERTY(Class, Name) TypInfo::Property(#Name, &Class::Get##Name, &Class::Set##Name)
#define KELVOR_PROPERTY_RO(Class, Name) TypInfo::Property(#Name, &Class::Get##Name)

// Defines the description of an enumeration (the names of its ordinals from 0).
#define KELVOR_ENUM_TYPEINFO(Enum, ...)                                                                      \
    const TTypeInfo* TypeInfo(const Enum*) {                                                                 \
        static const TTypeInfo info = TypInfo::EnumType(#Enum, {__VA_ARGS__});                               \
        return &info;                                                                                        \
    }

namespace TypInfo {

// --- Building descriptions ---------------------------------------------------------------------------

// An enumeration type whose ordinals 0 .. Names.size() - 1 have these names.
TTypeInfo EnumType(const char* Name, std::initializer_list<const char*> Names);
// The predefined types.
const TTypeInfo* BooleanType();
const TTypeInfo* IntegerType(TOrdType OrdType); // ShortInt, Byte, SmallInt, Word, Integer, Cardinal
const TTypeInfo* Int64Type();
const TTypeInfo* CharType();
const TTypeInfo* WideCharType();
const TTypeInfo* FloatType(TFloatType FloatType); // Single, Double, Extended
const TTypeInfo* AnsiStringType();
const TTypeInfo* WideStringType();
// A set of the enumeration Element.
const TTypeInfo* SetTypeOf(const TTypeInfo* Element);
// A class property whose class publishes no description of its own.
const TTypeInfo* ObjectType();

namespace Detail {

template <typename G> struct TGetterTraits;
template <typename C, typename R> struct TGetterTraits<R (C::*)() const> {
    using Class = C;
    using Value = std::remove_cvref_t<R>;
};
template <typename C, typename R> struct TGetterTraits<R (C::*)()> {
    using Class = C;
    using Value = std::remove_cvref_t<R>;
};
template <typename S> struct TSetterTraits;
template <typename C, typename P> struct TSetterTraits<void (C::*)(P)> {
    using Class = C;
    using Param = std::remove_cvref_t<P>;
};

template <typename T> struct TIsSet : std::false_type {};
template <typename E> struct TIsSet<Set<E>> : std::true_type { using Element = E; };

template <typename T>
concept HasClassTypeInfo = requires {
    T::ClassTypeInfo();
};

// The description of a value type; enumerations are found through TypeInfo(const E*).
template <typename V> const TTypeInfo* TypeOf() {
    if constexpr (std::is_same_v<V, bool>) {
        return BooleanType();
    } else if constexpr (std::is_same_v<V, char>) {
        return CharType();
    } else if constexpr (std::is_same_v<V, char16_t>) {
        return WideCharType();
    } else if constexpr (std::is_enum_v<V>) {
        return TypeInfo(static_cast<const V*>(nullptr));
    } else if constexpr (std::is_integral_v<V>) {
        if constexpr (sizeof(V) == 8) return Int64Type();
        if constexpr (sizeof(V) == 1) return IntegerType(std::is_signed_v<V> ? otSByte : otUByte);
        if constexpr (sizeof(V) == 2) return IntegerType(std::is_signed_v<V> ? otSWord : otUWord);
        if constexpr (sizeof(V) == 4) return IntegerType(std::is_signed_v<V> ? otSLong : otULong);
    } else if constexpr (std::is_floating_point_v<V>) {
        return FloatType(sizeof(V) == 4 ? ftSingle : sizeof(V) == 8 ? ftDouble : ftExtended);
    } else if constexpr (std::is_same_v<V, AnsiString>) {
        return AnsiStringType();
    } else if constexpr (std::is_same_v<V, WideString>) {
        return WideStringType();
    } else if constexpr (TIsSet<V>::value) {
        return SetTypeOf(TypeOf<typename TIsSet<V>::Element>());
    } else if constexpr (std::is_pointer_v<V> && std::is_base_of_v<TObject, std::remove_pointer_t<V>>) {
        using C = std::remove_pointer_t<V>;
        if constexpr (HasClassTypeInfo<C>) {
            static const TTypeInfo info = [] {
                TTypeInfo t;
                t.Kind = tkClass;
                t.ClassTypeFn = [] { return &C::ClassTypeInfo(); };
                return t;
            }();
            return &info;
        } else {
            return ObjectType();
        }
    } else {
        static_assert(sizeof(V) == 0, "this type cannot be a published property");
    }
}

template <typename V> void BindGetter(TPropInfo& P, std::function<V(TObject*)> Get) {
    if constexpr (std::is_floating_point_v<V>) {
        P.GetFloat = [Get](TObject* O) { return static_cast<long double>(Get(O)); };
    } else if constexpr (std::is_same_v<V, AnsiString>) {
        P.GetStr = std::move(Get);
    } else if constexpr (std::is_same_v<V, WideString>) {
        P.GetWStr = std::move(Get);
    } else if constexpr (std::is_pointer_v<V>) {
        P.GetObj = [Get](TObject* O) -> TObject* { return Get(O); };
    } else if constexpr (TIsSet<V>::value) {
        P.GetOrd = [Get](TObject* O) { return static_cast<int64_t>(Get(O).ToBits() & 0xFFFFFFFFu); };
    } else if constexpr (std::is_enum_v<V>) {
        P.GetOrd = [Get](TObject* O) { return static_cast<int64_t>(Get(O)); };
    } else {
        P.GetOrd = [Get](TObject* O) { return static_cast<int64_t>(Get(O)); };
    }
}

template <typename V> void BindSetter(TPropInfo& P, std::function<void(TObject*, V)> Set) {
    if constexpr (std::is_floating_point_v<V>) {
        P.SetFloat = [Set](TObject* O, long double X) { Set(O, static_cast<V>(X)); };
    } else if constexpr (std::is_same_v<V, AnsiString>) {
        P.SetStr = [Set](TObject* O, const AnsiString& S) { Set(O, S); };
    } else if constexpr (std::is_same_v<V, WideString>) {
        P.SetWStr = [Set](TObject* O, const WideString& S) { Set(O, S); };
    } else if constexpr (std::is_pointer_v<V>) {
        P.SetObj = [Set](TObject* O, TObject* X) {
            // An object of another class is refused rather than stored under the wrong type.
            auto* typed = dynamic_cast<V>(X);
            if (X != nullptr && typed == nullptr) throw EConvertError("Invalid property value");
            Set(O, typed);
        };
    } else if constexpr (TIsSet<V>::value) {
        P.SetOrd = [Set](TObject* O, int64_t X) {
            Set(O, V::FromBits(static_cast<uint64_t>(X) & 0xFFFFFFFFu));
        };
    } else if constexpr (std::is_same_v<V, bool>) {
        P.SetOrd = [Set](TObject* O, int64_t X) { Set(O, X != 0); };
    } else {
        P.SetOrd = [Set](TObject* O, int64_t X) { Set(O, static_cast<V>(X)); };
    }
}

} // namespace Detail

// A property read with Getter and written with Setter (member functions of the class or of a base).
template <typename G> TPropInfo Property(const char* Name, G Getter) {
    using GT = Detail::TGetterTraits<G>;
    using C = typename GT::Class;
    using V = typename GT::Value;
    TPropInfo p;
    p.Name = Name;
    p.PropType = Detail::TypeOf<V>();
    Detail::BindGetter<V>(p, [Getter](TObject* O) -> V { return (static_cast<C*>(O)->*Getter)(); });
    return p;
}
template <typename G, typename S> TPropInfo Property(const char* Name, G Getter, S Setter) {
    using V = typename Detail::TGetterTraits<G>::Value;
    using SC = typename Detail::TSetterTraits<S>::Class;
    using P = typename Detail::TSetterTraits<S>::Param;
    static_assert(std::is_convertible_v<V, P>, "getter and setter of a property must agree on its type");
    TPropInfo p = Property(Name, Getter);
    Detail::BindSetter<V>(p,
                          [Setter](TObject* O, V X) { (static_cast<SC*>(O)->*Setter)(static_cast<P>(X)); });
    return p;
}
// A property of class C read and written by two functions (Set may be null for read-only).
template <typename C, typename V>
TPropInfo CustomProperty(const char* Name, V (*Get)(C*), void (*Set)(C*, V) = nullptr) {
    TPropInfo p;
    p.Name = Name;
    p.PropType = Detail::TypeOf<V>();
    Detail::BindGetter<V>(p, [Get](TObject* O) -> V { return Get(static_cast<C*>(O)); });
    if (Set != nullptr) Detail::BindSetter<V>(p, [Set](TObject* O, V X) { Set(static_cast<C*>(O), X); });
    return p;
}

// Factories for TClassInfo.
template <typename T> TClassInfo::TFactory ComponentFactory() {
    return [](TObject* Owner) -> TPersistent* { return new T(dynamic_cast<TComponent*>(Owner)); };
}
template <typename T> TClassInfo::TFactory CollectionItemFactory() {
    return [](TObject* Owner) -> TPersistent* {
        auto* c = dynamic_cast<TCollection*>(Owner);
        if (c == nullptr) throw EInvalidOperation("A collection item needs its collection");
        return new T(c);
    };
}

// --- Reading descriptions -------------------------------------------------------------------------

// The class a class type describes (null: any TObject).
const TClassInfo* ClassOfType(const TTypeInfo* TypeInfo);

// The description of an object's class (see the note at the top on classes of other layers).
const TClassInfo* GetClassInfo(const TObject* Instance);
// Every published property of the object's class whose kind is in Kinds, in the class's order.
std::vector<const TPropInfo*> GetPropList(const TObject* Instance, TTypeKinds Kinds = TTypeKinds());
// The published property of that name (letter case ignored), or null.
const TPropInfo* GetPropInfo(const TObject* Instance, std::string_view PropName,
                             TTypeKinds AKinds = TTypeKinds());
bool IsPublishedProp(const TObject* Instance, std::string_view PropName);
bool PropIsType(const TObject* Instance, std::string_view PropName, TTypeKind TypeKind);
// Whether the property is written to streams (its Stored constant or function).
bool IsStoredProp(TObject* Instance, const TPropInfo* PropInfo);

// The name of an ordinal of an enumeration (empty when out of range) and the ordinal of a name (letter
// case ignored; -1 when unknown).
AnsiString GetEnumName(const TTypeInfo* TypeInfo, int64_t Value);
int64_t GetEnumValue(const TTypeInfo* TypeInfo, std::string_view Name);
// A set as "[name,name]" and back; an unknown name raises EPropertyConvertError
// "Invalid property element: X".
AnsiString SetToString(const TPropInfo* PropInfo, int64_t Value, bool Brackets = false);
int64_t StringToSet(const TPropInfo* PropInfo, std::string_view Value);
AnsiString SetToString(const TTypeInfo* SetType, int64_t Value, bool Brackets = false);
int64_t StringToSet(const TTypeInfo* SetType, std::string_view Value);

// --- Reading and writing properties -------------------------------------------------------------
// The By-name forms raise EPropertyError "Unknown property: X" for a missing property; writing a
// read-only property raises EPropertyError "Property X is read-only"; a value outside an enumeration
// or integer type's range raises EPropertyConvertError "Invalid property value".

int64_t GetOrdProp(TObject* Instance, const TPropInfo* PropInfo);
void SetOrdProp(TObject* Instance, const TPropInfo* PropInfo, int64_t Value);
int64_t GetOrdProp(TObject* Instance, std::string_view PropName);
void SetOrdProp(TObject* Instance, std::string_view PropName, int64_t Value);
AnsiString GetEnumProp(TObject* Instance, std::string_view PropName);
void SetEnumProp(TObject* Instance, std::string_view PropName, std::string_view Value);
AnsiString GetSetProp(TObject* Instance, std::string_view PropName, bool Brackets = false);
void SetSetProp(TObject* Instance, std::string_view PropName, std::string_view Value);
AnsiString GetStrProp(TObject* Instance, const TPropInfo* PropInfo);
void SetStrProp(TObject* Instance, const TPropInfo* PropInfo, const AnsiString& Value);
AnsiString GetStrProp(TObject* Instance, std::string_view PropName);
void SetStrProp(TObject* Instance, std::string_view PropName, const AnsiString& Value);
WideString GetWideStrProp(TObject* Instance, const TPropInfo* PropInfo);
void SetWideStrProp(TObject* Instance, const TPropInfo* PropInfo, const WideString& Value);
long double GetFloatProp(TObject* Instance, const TPropInfo* PropInfo);
void SetFloatProp(TObject* Instance, const TPropInfo* PropInfo, long double Value);
long double GetFloatProp(TObject* Instance, std::string_view PropName);
void SetFloatProp(TObject* Instance, std::string_view PropName, long double Value);
int64_t GetInt64Prop(TObject* Instance, const TPropInfo* PropInfo);
void SetInt64Prop(TObject* Instance, const TPropInfo* PropInfo, int64_t Value);
TObject* GetObjectProp(TObject* Instance, const TPropInfo* PropInfo);
void SetObjectProp(TObject* Instance, const TPropInfo* PropInfo, TObject* Value);
TObject* GetObjectProp(TObject* Instance, std::string_view PropName);
void SetObjectProp(TObject* Instance, std::string_view PropName, TObject* Value);

// Any property as text (enumerations by name, sets as "[a,b]", Booleans "True"/"False", classes as the
// component's name) and from text in the same forms; integers also accept the framework's "$hex".
AnsiString GetPropValue(TObject* Instance, std::string_view PropName);
void SetPropValue(TObject* Instance, std::string_view PropName, std::string_view Value);

} // namespace TypInfo
