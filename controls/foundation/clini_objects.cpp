// TClIniFile::WriteObject and ReadObject: an object's published properties, its collection items and
// the items of an object list, each item in a sub-key "Item{i}".
#include "controls/foundation/clini.h"
#include "controls/foundation/clobjlist.h"
#include "controls/foundation/clproptools.h"
#include "platform/rtl/typinfo.h"

#include <vector>

namespace {

// The kinds WriteObject and ReadObject take.
const TTypeKinds ObjectKinds{tkInteger, tkChar,   tkWChar,   tkEnumeration,
                             tkFloat,   tkString, tkLString, tkClass};

// The objects being written or read, outermost first (window thread only): an object property that
// leads back to one of them is not followed again, so cyclic references end.
std::vector<const TObject*>& ObjectPath() {
    static std::vector<const TObject*> path;
    return path;
}

// Compares addresses, so two distinct objects with equal contents are not taken for the same one.
bool OnObjectPath(const TObject* Object) {
    for (const TObject* o : ObjectPath())
        if (o == Object) return true;
    return false;
}

// Expects the list's own key to be current, as WriteObject leaves it; that key goes to the list's
// hooks and each item's key is built from it.
void WriteListItems(TClIniFile* Store, TClObjectList* List) {
    const AnsiString here = Store->GetCurrentKey();
    List->BeforeSave(Store, here);
    const bool hetero = dynamic_cast<TClHeteroObjectList*>(List) != nullptr;
    // Counts the items written, not the positions, so null entries leave no gap in the numbering:
    // for A, null, B the numbers are 0 and 1.
    int32_t n = 0;
    for (int32_t i = 0; i < List->GetCount(); ++i) {
        TClObjectListItem* item = List->Items(i);
        if (item == nullptr) continue;
        const AnsiString key = Store->FullKey(Clobjlist::ItemKeyName(n++));
        item->BeforeSave(Store, key);
        Store->WriteObject(key, item);
        // Goes into the item's own key, beside its published values, and only for a list whose
        // items may differ in class.
        if (hetero) Store->WriteString(key, "ClsNm", item->ClassName());
        item->AfterSave(Store, key);
    }
    List->AfterSave(Store, here);
}

// Fills items the list already holds and creates none itself, so BeforeLoad is the last chance to
// add them. Names and items are paired by position until the shorter side runs out: five sub-keys
// and three items load three.
void ReadListItems(TClIniFile* Store, TClObjectList* List) {
    const AnsiString here = Store->GetCurrentKey();
    List->BeforeLoad(Store, here);
    TStringList names;
    Store->EnumSubKeys("", &names);
    try {
        for (int32_t i = 0; i < names.GetCount() && i < List->GetCount(); ++i) {
            TClObjectListItem* item = List->Items(i);
            if (item == nullptr) continue;
            const AnsiString key = Store->FullKey(names.Get(i));
            item->BeforeLoad(Store, key);
            Store->ReadObject(key, item);
            item->AfterLoad(Store, key);
        }
    } catch (const Exception&) {
        // An item that cannot be loaded ends the loading of the items; the list keeps what it has.
    }
    // An exception or an item's hook may have left another key current, so the list's key is
    // reopened before AfterLoad.
    Store->OpenKey(here, true);
    List->AfterLoad(Store, here);
}

} // namespace

// Calls itself for nested objects and collection items with names relative to the key just opened.
// The key that was current on entry is reopened on every exit, so the caller's next relative name
// still resolves.
bool TClIniFile::WriteObject(const AnsiString& Key, TPersistent* Object) {
    const AnsiString previous = FCurrentPath;
    TScopeFinally back([&] { OpenKey(previous, true); });
    if (!OpenKey(Key, true)) return false;
    // Must come before the property loop. If A has a property B and B one that leads back to A,
    // writing B finds A on the path and skips it. The entry is popped on leaving, so an object
    // shared by two sibling properties is written under both.
    ObjectPath().push_back(Object);
    TScopeExit leave([] { ObjectPath().pop_back(); });
    for (const TPropInfo* p : TypInfo::GetPropList(Object, ObjectKinds)) {
        switch (p->Kind()) {
        case tkFloat: {
            const Clproptools::TExtendedBytes b =
                Clproptools::ExtendedToBytes(TypInfo::GetFloatProp(Object, p));
            WriteBinary("", p->Name, b.data(), static_cast<int32_t>(b.size()));
            break;
        }
        case tkString:
        case tkLString:
            WriteString("", p->Name, TypInfo::GetStrProp(Object, p));
            break;
        case tkClass: {
            TObject* value = TypInfo::GetObjectProp(Object, p);
            if (value == nullptr || OnObjectPath(value)) break;
            // TStrings is itself a TPersistent, so it has to be tested first to be stored as one
            // multi-string value instead of a sub-key.
            if (auto* strings = dynamic_cast<TStrings*>(value))
                WriteMultiString("", p->Name, strings);
            else if (auto* persistent = dynamic_cast<TPersistent*>(value))
                WriteObject(p->Name, persistent);
            break;
        }
        default:
            // Ordinals are stored as signed 32-bit numbers: an unsigned 4294967295 goes out as -1,
            // and ReadObjectIn turns it back.
            WriteInteger("", p->Name, static_cast<int32_t>(TypInfo::GetOrdProp(Object, p)));
            break;
        }
    }
    if (auto* collection = dynamic_cast<TCollection*>(Object)) {
        for (int i = 0; i < collection->GetCount(); ++i)
            WriteObject(Clobjlist::ItemKeyName(i), collection->GetItem(i));
    } else if (auto* list = dynamic_cast<TClObjectList*>(Object)) {
        WriteListItems(this, list);
    }
    Changed();
    return true;
}

bool TClIniFile::ReadObject(const AnsiString& Key, TPersistent* Object) {
    bool found = false;
    // A property that refuses its stored value is passed over; the others are restored, and the guard
    // reports the ones passed over once at the end.
    Clproptools::RestoreGuarded([&] { found = ReadObjectIn(Key, Object); });
    return found;
}

// Returns false only when the key cannot be opened; absent or refused values do not change the
// result.
bool TClIniFile::ReadObjectIn(const AnsiString& Key, TPersistent* Object) {
    using Clproptools::SetGuarded;
    const AnsiString previous = FCurrentPath;
    TScopeFinally back([&] { OpenKey(previous, true); });
    if (!OpenKey(Key, false)) return false;
    ObjectPath().push_back(Object);
    TScopeExit leave([] { ObjectPath().pop_back(); });
    for (const TPropInfo* p : TypInfo::GetPropList(Object, ObjectKinds)) {
        // A property without a setter cannot be restored, except an object property: its object is
        // fetched through the getter and filled in place.
        if (!p->HasSetter() && p->Kind() != tkClass) continue;
        switch (p->Kind()) {
        case tkFloat: {
            Clproptools::TExtendedBytes b{};
            int32_t size = static_cast<int32_t>(b.size());
            // Size goes in as the buffer's capacity and is compared afterwards with the full
            // length, so an entry of another type or length leaves the property as it is.
            if (GetValueType("", p->Name) == evtBinary && ReadBinary("", p->Name, b.data(), size) &&
                size == static_cast<int32_t>(b.size()))
                SetGuarded(this, p,
                           [&] { TypInfo::SetFloatProp(Object, p, Clproptools::ExtendedFromBytes(b)); });
            break;
        }
        case tkString:
        case tkLString: {
            AnsiString v;
            // The current value serves as the default, so a missing entry assigns the property
            // what it already has.
            ReadString("", p->Name, TypInfo::GetStrProp(Object, p), v);
            SetGuarded(this, p, [&] { TypInfo::SetStrProp(Object, p, v); });
            break;
        }
        case tkClass: {
            TObject* value = TypInfo::GetObjectProp(Object, p);
            if (value == nullptr || OnObjectPath(value)) break;
            if (auto* strings = dynamic_cast<TStrings*>(value))
                SetGuarded(this, p, [&] { ReadMultiString("", p->Name, strings); });
            else if (auto* persistent = dynamic_cast<TPersistent*>(value))
                ReadObject(p->Name, persistent);
            break;
        }
        default: {
            int32_t v = 0;
            ReadInteger("", p->Name, static_cast<int32_t>(TypInfo::GetOrdProp(Object, p)), v);
            // Without the detour through uint32_t a stored -1 would be widened to the 64-bit value
            // -1; for an unsigned 32-bit property it has to become 4294967295 again.
            const bool unsignedLong = p->PropType->OrdType == otULong;
            SetGuarded(this, p, [&] {
                TypInfo::SetOrdProp(Object, p,
                                    unsignedLong ? static_cast<int64_t>(static_cast<uint32_t>(v)) : v);
            });
            break;
        }
        }
    }
    // Unlike an object list, a collection gets a new item for each sub-key, added after those it
    // already holds: two present and three stored give five.
    if (auto* collection = dynamic_cast<TCollection*>(Object)) {
        TStringList names;
        EnumSubKeys("", &names);
        for (int i = 0; i < names.GetCount(); ++i)
            ReadObject(names.Get(i), collection->Add());
    } else if (auto* list = dynamic_cast<TClObjectList*>(Object)) {
        ReadListItems(this, list);
    }
    return true;
}
