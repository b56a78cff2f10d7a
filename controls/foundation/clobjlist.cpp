/*
 * Makes, numbers, copies and rebuilds lists of persistent items for the settings store. Add,
 * Assign and the mixed-class loader get their new items from CreateItem, which checks the class
 * before making the object and the object afterwards. On loading, the one-class list makes as many
 * blank items as the stored count says, while the mixed-class list looks up a class name under the
 * item keys. An item's identifier travels separately, through the item's own hooks.
 */
#include "controls/foundation/clobjlist.h"

#include "controls/foundation/clini.h"

namespace Clobjlist {

AnsiString ItemKeyName(int32_t N) {
    return "Item{" + Sysutils::IntToStr(N) + "}";
}

TClObjectListItem* CreateItem(const TClassInfo* ItemClass, TClObjectList* List) {
    // A class that is no list item is refused before anything is made of it: a file names the class.
    if (!ItemClass->InheritsFrom(&TClObjectListItem::ClassTypeInfo()))
        throw EClassNotFound("Class " + ItemClass->ClassName() + " not found");
    // The unique_ptr owns the object until the cast has succeeded, so an object of the wrong type
    // is destroyed when the exception leaves. A null from the factory fails the same cast.
    std::unique_ptr<TPersistent> made(ItemClass->Create(List));
    auto* item = dynamic_cast<TClObjectListItem*>(made.get());
    if (item == nullptr) throw EClassNotFound("Class " + ItemClass->ClassName() + " not found");
    made.release();
    return item;
}

namespace {

// Whether the store holds at least Limit keys and values, counted over the whole tree from its root.
// Counting stops as soon as the limit is reached, so a large store costs no more than the count asked.
bool StoreHoldsAtLeast(TClIniFile* Store, int64_t Limit) {
    // A zero or negative limit is met without reading the store; the loop in BeforeLoad then makes
    // nothing.
    if (Limit <= 0) return true;
    int64_t seen = 0;
    const AnsiString root(1, Store->GetDelimiter());
    std::vector<AnsiString> pending{root};
    while (!pending.empty() && seen < Limit) {
        // Copied, because pop_back destroys the element that back refers to.
        AnsiString key = pending.back();
        pending.pop_back();
        TStringList keys;
        TStringList values;
        Store->EnumSubKeys(key, &keys);
        Store->EnumValues(key, &values);
        seen += keys.GetCount() + values.GetCount();
        // The root is itself the delimiter, so adding another would double it. With '/' as
        // delimiter the root leads to "/A", and "/A" leads to "/A/B".
        const AnsiString prefix = key == root ? key : key + Store->GetDelimiter();
        for (int i = 0; i < keys.GetCount(); ++i)
            pending.push_back(prefix + keys.Get(i));
    }
    return seen >= Limit;
}

} // namespace

} // namespace Clobjlist

using namespace Clobjlist;

// ---------------------------------------------------------------------------------------------------

const TClassInfo& TClObjectListItem::ClassTypeInfo() {
    static const TClassInfo info("TClObjectListItem", &TPersistent::ClassTypeInfo(), {},
                                 ItemFactory<TClObjectListItem>());
    return info;
}

TClObjectListItem::TClObjectListItem(TClObjectList* AOwner) : FOwnerList(AOwner) {}

TPersistent* TClObjectListItem::GetOwner() {
    return FOwnerList;
}

void TClObjectListItem::AfterLoad(TClIniFile*, const AnsiString&) {}

// The identifier is written as its signed 32-bit pattern: 4294967295 becomes -1, and the cast in
// BeforeLoad turns it back.
void TClObjectListItem::AfterSave(TClIniFile* Store, const AnsiString& Key) {
    Store->WriteInteger(Key, "ID", static_cast<int32_t>(FID));
}

void TClObjectListItem::BeforeLoad(TClIniFile* Store, const AnsiString& Key) {
    int32_t id = static_cast<int32_t>(FID);
    Store->ReadInteger(Key, "ID", id, id);
    FID = static_cast<uint32_t>(id);
}

void TClObjectListItem::BeforeSave(TClIniFile*, const AnsiString&) {}

// ---------------------------------------------------------------------------------------------------

const TClassInfo& TClObjectList::ClassTypeInfo() {
    static const TClassInfo info("TClObjectList", &TPersistent::ClassTypeInfo(),
                                 {KELVOR_PROPERTY_RO(TClObjectList, LastID)});
    return info;
}

TClObjectList::TClObjectList(TPersistent* AOwner, const TClassInfo* ItemClass)
    : FItemClass(ItemClass), FOwner(AOwner) {}

TClObjectListItem* TClObjectList::Add() {
    TClObjectListItem* item = CreateItem(FItemClass, this);
    // The first item gets 0; FLastID holds the next number to give out. A number is used up even
    // when the append below fails.
    item->SetID(FLastID++);
    try {
        // Items casts the stored void pointer back through TObject, so the TObject address must go
        // in, here and at every other insertion.
        TClList::Add(static_cast<TObject*>(item));
    } catch (...) {
        delete item;
        throw;
    }
    return item;
}

int32_t TClObjectList::AddItem(TClObjectListItem* Item) {
    return TClList::Add(static_cast<TObject*>(Item));
}

void TClObjectList::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TClObjectList*>(Source);
    if (source == nullptr) {
        TClList::Assign(Source);
        return;
    }
    // Without this test, Clear would empty the source before anything was copied.
    if (source == this) return;
    Clear();
    for (int32_t i = 0; i < source->GetCount(); ++i) {
        TClObjectListItem* from = source->Items(i);
        if (from == nullptr) {
            // Null entries are kept so that the copies have the same indexes as their sources.
            TClList::Add(nullptr);
            continue;
        }
        // The class comes from the source item, not from FItemClass, so a list of mixed classes
        // keeps them. The copy stays owned here until the append has succeeded.
        std::unique_ptr<TClObjectListItem> copy(CreateItem(from->ClassInfo(), this));
        copy->Assign(from);
        TClList::Add(static_cast<TObject*>(copy.get()));
        copy.release();
    }
}

void TClObjectList::AfterLoad(TClIniFile*, const AnsiString&) {}

void TClObjectList::AfterSave(TClIniFile*, const AnsiString&) {}

void TClObjectList::BeforeLoad(TClIniFile* Store, const AnsiString& Key) {
    // Emptied before the count is checked, so a refused count leaves an empty list.
    Clear();
    int32_t n = 0;
    Store->ReadInteger(Key, "ItemsCount", 0, n);
    // Every item a saved list made left at least its key behind, so a count beyond all the keys and
    // values of the store comes from a damaged or forged file: refuse it rather than make the objects.
    if (!StoreHoldsAtLeast(Store, n))
        throw EReadError("Item count " + Sysutils::IntToStr(n) + " exceeds the stored data");
    for (int32_t i = 0; i < n; ++i)
        Add();
}

void TClObjectList::BeforeSave(TClIniFile* Store, const AnsiString& Key) {
    Store->WriteInteger(Key, "ItemsCount", GetCount());
}

// ---------------------------------------------------------------------------------------------------

const TClassInfo& TClHeteroObjectList::ClassTypeInfo() {
    static const TClassInfo info("TClHeteroObjectList", &TClObjectList::ClassTypeInfo(), {});
    return info;
}

void TClHeteroObjectList::BeforeSave(TClIniFile* Store, const AnsiString& Key) {
    TClObjectList::BeforeSave(Store, Key);
    Store->WriteInteger(Key, "HetItemsCount", GetCount());
}

void TClHeteroObjectList::BeforeLoad(TClIniFile* Store, const AnsiString& Key) {
    Clear();
    int32_t n = 0;
    // This count only tells whether there is anything to load; the loop below is bounded by the
    // sub-keys found.
    Store->ReadInteger(Key, "HetItemsCount", 0, n);
    if (n <= 0) return;
    TStringList names;
    Store->EnumSubKeys(Key, &names);
    for (int32_t i = 0; i < names.GetCount(); ++i) {
        AnsiString className;
        if (!Store->ReadString(Key + Store->GetDelimiter() + ItemKeyName(i), "ClsNm", "", className))
            continue;
        // Unlike Add, this gives the item no number. If a class is refused, the items made so far
        // stay in the list.
        TClObjectListItem* item = CreateItem(Classes::FindClass(className), this);
        try {
            TClList::Add(static_cast<TObject*>(item));
        } catch (...) {
            delete item;
            throw;
        }
    }
}
