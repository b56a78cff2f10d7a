/*
 * Saves an object's published properties to the settings store and loads them back, walking nested
 * objects, collections and string lists. One recursive walk serves both directions: it moves the
 * store's current key down for each nested object and back up afterwards, and the property
 * functions read and write relative to that key. A path of the objects being visited stops cyclic
 * references. While loading, a setter that raises does not end the walk; its property is noted in
 * a per-thread report, which is raised as one error when the outermost restore finishes.
 */
#include "controls/foundation/clproptools.h"

#include "controls/foundation/clini.h"
#include "platform/rtl/scopeguard.h"

#include <cmath>
#include <limits>
#include <vector>

namespace Clproptools {

namespace {

// The 80-bit extended format adds this bias to its 15-bit exponent; an exponent field of all ones
// marks infinities and NaNs.
constexpr int ExtendedBias = 16383;
constexpr int ExtendedMaxExponent = 0x7FFF;

// The kinds StoreObject and LoadObject take, and those HasProperty finds.
const TTypeKinds PersistKinds{tkInteger, tkEnumeration, tkString, tkSet, tkClass, tkLString};

// The objects being stored or loaded, outermost first: an object property that leads back to one of
// them (a component referring to its owner, two objects referring to each other) is not followed
// again, so cyclic references end instead of recursing without bound.
class TObjectPath {
public:
    // Only objects on the current path are found, compared by address. An object reached twice
    // through separate branches is transferred both times.
    bool Contains(const TObject* Object) const {
        for (const TObject* o : FObjects)
            if (o == Object) return true;
        return false;
    }
    // The caller must keep the result in a named variable: its destruction removes the object
    // again, also when an exception passes. The guard refers to this path, so the path must
    // outlive it.
    auto Enter(const TObject* Object) {
        FObjects.push_back(Object);
        return TScopeExit([this] { FObjects.pop_back(); });
    }

private:
    std::vector<const TObject*> FObjects;
};

// The properties passed over in the restore that is running (window thread).
struct TRestoreReport {
    // Number of RestoreGuarded calls now running on this thread. At 0 there is no restore to
    // collect for, and SetGuarded raises at once.
    int32_t Depth = 0;
    std::vector<AnsiString> Names;
    // The message of the first failure only; later failures add just their names.
    AnsiString Reason;
    AnsiString Store;
    // Leaves Depth alone, since the RestoreGuarded calls count it up and down themselves.
    void Clear() {
        Names.clear();
        Reason.clear();
        Store.clear();
    }
};

TRestoreReport& Report() {
    static thread_local TRestoreReport report;
    return report;
}

[[noreturn]] void RaiseReport(TRestoreReport& R) {
    AnsiString names;
    for (const AnsiString& n : R.Names)
        names += (names.empty() ? "" : ", ") + n;
    const bool one = R.Names.size() == 1;
    const AnsiString message =
        AnsiString(one ? "Stored value of the property " : "Stored values of the properties ") + names +
        " in " + R.Store + (one ? " was" : " were") + " not restored: " + R.Reason;
    // Emptied only after the message has been built from it, and before the throw, so that the
    // next restore starts without old names.
    R.Clear();
    throw EClIniError(message);
}

// Runs Proc in the sub-key Name of the current key (opened with or without creating) and reopens the
// current key afterwards; nothing when the sub-key cannot be opened.
template <typename F> void InSubKey(TClIniFile* Store, const AnsiString& Name, bool CanCreate, F Proc) {
    const AnsiString previous = Store->GetCurrentKey();
    // Set up before the sub-key is opened, so the previous key returns whether the open fails,
    // Proc raises or all goes well. The callers' nested keys depend on this.
    TScopeFinally back([&] { Store->OpenKey(previous, true); });
    if (Store->OpenKey(Name, CanCreate)) Proc();
}

// Stores (Saving) or loads Object in the current key; the two directions walk the same properties and
// keys, writing opens keys with creating, reading only opens those that exist.
void TransferObject(TObject* Object, TClIniFile* Store, TObjectPath& Path, bool Saving);

void TransferCollection(TCollection* Collection, const AnsiString& Name, TClIniFile* Store, TObjectPath& Path,
                        bool Saving) {
    InSubKey(Store, Name, Saving, [&] {
        // The live collection sets the count, and loading neither adds nor removes items: with
        // three items, only Item0 to Item2 are read, even if the store holds more.
        for (int i = 0; i < Collection->GetCount(); ++i)
            InSubKey(Store, "Item" + Sysutils::IntToStr(i), Saving,
                     [&] { TransferObject(Collection->GetItem(i), Store, Path, Saving); });
    });
}

void TransferClassProperty(TObject* Object, const TPropInfo* P, TClIniFile* Store, TObjectPath& Path,
                           bool Saving) {
    TObject* value = TypInfo::GetObjectProp(Object, P);
    // A loaded object is filled in place and never created, so a null property has nothing to
    // receive the data.
    if (value == nullptr || Path.Contains(value)) return;
    // String lists and collections are persistent objects too, so they must be tested before the
    // general case. An object that matches none of the three is passed over.
    if (auto* strings = dynamic_cast<TStrings*>(value)) {
        Saving ? StoreStringList(strings, P->Name, Store) : LoadStringList(strings, P->Name, Store);
    } else if (auto* collection = dynamic_cast<TCollection*>(value)) {
        TransferCollection(collection, P->Name, Store, Path, Saving);
    } else if (dynamic_cast<TPersistent*>(value) != nullptr) {
        InSubKey(Store, P->Name, Saving, [&] { TransferObject(value, Store, Path, Saving); });
    }
}

void TransferObject(TObject* Object, TClIniFile* Store, TObjectPath& Path, bool Saving) {
    // Entered before the properties are walked, so that a property leading straight back to Object
    // is already caught.
    auto leave = Path.Enter(Object);
    for (const TPropInfo* p : TypInfo::GetPropList(Object, PersistKinds)) {
        switch (p->Kind()) {
        case tkInteger:
        case tkEnumeration:
        case tkSet:
            Saving ? StoreIntegerProperty(Object, p, Store) : LoadIntegerProperty(Object, p, Store);
            break;
        case tkString:
        case tkLString:
            Saving ? StoreStringProperty(Object, p, Store) : LoadStringProperty(Object, p, Store);
            break;
        // Only tkClass arrives here, as PersistKinds lets no other kind through. Floating-point
        // properties are not in that set, so this walk skips them.
        default:
            TransferClassProperty(Object, p, Store, Path, Saving);
            break;
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// The extended-precision form

TExtendedBytes ExtendedToBytes(long double Value) {
    // Bytes 0 to 7 take the significand, lowest byte first, with its leading 1 stored explicitly;
    // bytes 8 and 9 take the exponent and the sign. For -2.5, frexp gives 0.625 and 2, so the
    // exponent is 16384, the significand 0xA000000000000000 and the top word 0xC000.
    uint64_t significand = 0;
    int exponent = 0; // biased
    // Taken from the sign bit, not from a comparison, so that negative zero keeps its sign.
    const bool negative = std::signbit(Value);
    if (std::isnan(Value)) {
        exponent = ExtendedMaxExponent;
        significand = 0xC000000000000000ull; // the quiet NaN
    } else if (std::isinf(Value)) {
        exponent = ExtendedMaxExponent;
        significand = 0x8000000000000000ull;
    } else if (Value != 0) {
        int e = 0;
        const long double m = std::frexp(std::fabs(Value), &e); // |Value| = m * 2^e, 0.5 <= m < 1
        // The format counts from a significand between 1 and 2, while frexp returns one between
        // 0.5 and 1; hence the exponent is one lower.
        exponent = e - 1 + ExtendedBias;
        int shift = 64;
        if (exponent <= 0) { // too small for a normal number: denormal, exponent field 0
            // Denormals share the scale of exponent 1, so the significand loses one bit of shift
            // for each step below it: exponent 0 shifts by 63, and -1 by 62.
            shift = 64 + exponent - 1;
            exponent = 0;
        }
        // As m is below 1, a shift of 64 still fits 64 bits. With a shift of 0 or less nothing of
        // the value is left.
        significand = shift > 0 ? static_cast<uint64_t>(std::ldexp(m, shift)) : 0;
    }
    TExtendedBytes b{};
    for (int i = 0; i < 8; ++i)
        b[static_cast<size_t>(i)] = static_cast<uint8_t>(significand >> (8 * i));
    const unsigned top = static_cast<unsigned>(exponent) | (negative ? 0x8000u : 0u);
    b[8] = static_cast<uint8_t>(top);
    b[9] = static_cast<uint8_t>(top >> 8);
    return b;
}

long double ExtendedFromBytes(const TExtendedBytes& Bytes) {
    uint64_t significand = 0;
    for (int i = 7; i >= 0; --i)
        significand = (significand << 8) | Bytes[static_cast<size_t>(i)];
    const unsigned top = Bytes[8] | (static_cast<unsigned>(Bytes[9]) << 8);
    const bool negative = (top & 0x8000u) != 0;
    const int exponent = static_cast<int>(top & 0x7FFFu);
    long double v;
    if (exponent == ExtendedMaxExponent) {
        // The shift drops the explicit leading bit: what remains is zero for an infinity and
        // non-zero for a NaN.
        v = (significand << 1) == 0 ? std::numeric_limits<long double>::infinity()
                                    : std::numeric_limits<long double>::quiet_NaN();
    } else {
        // A zero exponent field scales like the smallest normal exponent (denormals).
        const int scale = (exponent == 0 ? 1 : exponent) - ExtendedBias - 63;
        // For 1.0 the significand is 2^63 and the scale 16383 - 16383 - 63 = -63, which gives 1
        // again.
        v = std::ldexp(static_cast<long double>(significand), scale);
    }
    return negative ? -v : v;
}

// ---------------------------------------------------------------------------------------------------

void RestoreGuarded(const std::function<void()>& Restore) {
    // Restores may nest, for instance when a setter loads another object. Inner calls leave their
    // failures in the shared report, and only the outermost one raises it.
    TRestoreReport& r = Report();
    ++r.Depth;
    try {
        Restore();
    } catch (...) {
        // An exception that reaches this point takes precedence over the report: the collected
        // names are dropped and the exception goes on unchanged.
        if (--r.Depth == 0) r.Clear();
        throw;
    }
    if (--r.Depth == 0 && !r.Names.empty()) RaiseReport(r);
}

void SetGuarded(TClIniFile* Store, const TPropInfo* PropInfo, const std::function<void()>& Set) {
    try {
        Set();
    } catch (const Exception& e) {
        TRestoreReport& r = Report();
        // An empty name list marks the first failure, so reason and store must be taken before the
        // name is added.
        if (r.Names.empty()) {
            r.Reason = e.Message();
            r.Store = Store->StoreName();
        }
        r.Names.push_back(Store->FullKey(PropInfo->Name));
        if (r.Depth == 0) RaiseReport(r);
    }
}

void StoreObject(TObject* Object, TClIniFile* Store) {
    // A fresh path for each call. Saving runs without a report, so the first error ends it.
    TObjectPath path;
    TransferObject(Object, Store, path, true);
}

void LoadObject(TObject* Object, TClIniFile* Store) {
    RestoreGuarded([&] {
        TObjectPath path;
        TransferObject(Object, Store, path, false);
    });
}

void StoreCollection(TCollection* Collection, const AnsiString& Name, TClIniFile* Store) {
    TObjectPath path;
    TransferCollection(Collection, Name, Store, path, true);
}

void LoadCollection(TCollection* Collection, const AnsiString& Name, TClIniFile* Store) {
    RestoreGuarded([&] {
        TObjectPath path;
        TransferCollection(Collection, Name, Store, path, false);
    });
}

void StoreIntegerProperty(TObject* Object, const TPropInfo* PropInfo, TClIniFile* Store) {
    // The empty key stands for the store's current key. Only 32 bits are kept: an unsigned
    // 4000000000 is written as -294967296.
    Store->WriteInteger("", PropInfo->Name, static_cast<int32_t>(TypInfo::GetOrdProp(Object, PropInfo)));
}

void StoreEnumProperty(TObject* Object, const TPropInfo* PropInfo, TClIniFile* Store) {
    // The ordinal is stored, not the name, so reordering an enumeration changes what saved values
    // mean.
    StoreIntegerProperty(Object, PropInfo, Store);
}

void StoreSetProperty(TObject* Object, const TPropInfo* PropInfo, TClIniFile* Store) {
    StoreIntegerProperty(Object, PropInfo, Store);
}

void StoreStringProperty(TObject* Object, const TPropInfo* PropInfo, TClIniFile* Store) {
    Store->WriteString("", PropInfo->Name, TypInfo::GetStrProp(Object, PropInfo));
}

void StoreFloatProperty(TObject* Object, const TPropInfo* PropInfo, TClIniFile* Store) {
    const TExtendedBytes b = ExtendedToBytes(TypInfo::GetFloatProp(Object, PropInfo));
    Store->WriteBinary("", PropInfo->Name, b.data(), static_cast<int32_t>(b.size()));
}

void LoadIntegerProperty(TObject* Object, const TPropInfo* PropInfo, TClIniFile* Store) {
    if (!PropInfo->HasSetter()) return;
    const int64_t current = TypInfo::GetOrdProp(Object, PropInfo);
    // The current value is also the default, so a missing entry compares equal below and the
    // setter is not called.
    int32_t v = static_cast<int32_t>(current);
    Store->ReadInteger("", PropInfo->Name, v, v);
    // The store keeps 32 bits: an unsigned property's value comes back through its bit pattern.
    const bool unsignedLong = PropInfo->PropType->OrdType == otULong || PropInfo->Kind() == tkSet;
    // A stored -1 becomes 4294967295 for an unsigned property or a set, and stays -1 for a signed
    // one.
    const int64_t value = unsignedLong ? static_cast<int64_t>(static_cast<uint32_t>(v)) : v;
    if (value != current) SetGuarded(Store, PropInfo, [&] { TypInfo::SetOrdProp(Object, PropInfo, value); });
}

void LoadEnumProperty(TObject* Object, const TPropInfo* PropInfo, TClIniFile* Store) {
    LoadIntegerProperty(Object, PropInfo, Store);
}

void LoadSetProperty(TObject* Object, const TPropInfo* PropInfo, TClIniFile* Store) {
    LoadIntegerProperty(Object, PropInfo, Store);
}

void LoadStringProperty(TObject* Object, const TPropInfo* PropInfo, TClIniFile* Store) {
    if (!PropInfo->HasSetter()) return;
    const AnsiString current = TypInfo::GetStrProp(Object, PropInfo);
    AnsiString v;
    Store->ReadString("", PropInfo->Name, current, v);
    // Setting only on a difference spares the object the setter's side effects.
    if (v != current) SetGuarded(Store, PropInfo, [&] { TypInfo::SetStrProp(Object, PropInfo, v); });
}

void LoadFloatProperty(TObject* Object, const TPropInfo* PropInfo, TClIniFile* Store) {
    if (!PropInfo->HasSetter()) return;
    TExtendedBytes b{};
    int32_t size = static_cast<int32_t>(b.size());
    // A missing entry or one of another length leaves the property as it is. There is no
    // comparison with the current value, so a complete entry always reaches the setter.
    if (Store->ReadBinary("", PropInfo->Name, b.data(), size) && size == static_cast<int32_t>(b.size()))
        SetGuarded(Store, PropInfo, [&] { TypInfo::SetFloatProp(Object, PropInfo, ExtendedFromBytes(b)); });
}

void StoreStringList(TStrings* Strings, const AnsiString& Name, TClIniFile* Store) {
    Store->WriteMultiString("", Name, Strings);
}

void LoadStringList(TStrings* Strings, const AnsiString& Name, TClIniFile* Store) {
    // Does not go through SetGuarded: an exception here ends the whole restore and is not
    // collected.
    Store->ReadMultiString("", Name, Strings);
}

bool HasProperty(TObject* Object, const AnsiString& Name) {
    // Limited to the kinds the walk handles, so a floating-point property counts as absent.
    return TypInfo::GetPropInfo(Object, Name, PersistKinds) != nullptr;
}

std::unique_ptr<TPropInfo> GetPropertyRecord(TObject* Object, const AnsiString& Name) {
    const TPropInfo* p = TypInfo::GetPropInfo(Object, Name, PersistKinds);
    // The caller gets its own copy of the record, or null when there is no such property.
    return p != nullptr ? std::make_unique<TPropInfo>(*p) : nullptr;
}

} // namespace Clproptools
