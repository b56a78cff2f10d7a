// Collections and their items.
#include "platform/rtl/classes.h"

#include "platform/rtl/typinfo.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------------
// TCollectionItem.

TCollectionItem::TCollectionItem(TCollection* Collection) {
    // The item joins the list while its base part is still being built, so the cnAdded
    // notification and any Update run before a derived constructor's body.
    SetCollection(Collection);
}

TCollectionItem::~TCollectionItem() {
    // Detaching here takes the item out of FItems on any delete, so the list keeps no dangling
    // pointer and the loops that delete until FItems is empty come to an end.
    SetCollection(nullptr);
}

void TCollectionItem::SetCollection(TCollection* Value) {
    if (FCollection == Value) return;
    // RemoveItem and InsertItem set FCollection themselves. An item that moves to another
    // collection goes to its end and gets a new FID there.
    if (FCollection != nullptr) FCollection->RemoveItem(this);
    if (Value != nullptr) Value->InsertItem(this);
}

int TCollectionItem::GetIndex() const {
    if (FCollection == nullptr) return -1;
    auto& v = FCollection->FItems;
    auto it = std::find(v.begin(), v.end(), this);
    return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

void TCollectionItem::SetIndex(int Value) {
    int cur = GetIndex();
    // An item outside any collection has index -1, so the call does nothing, whatever Value is.
    if (cur < 0 || Value == cur) return;
    auto& v = FCollection->FItems;
    // Checked before the erase, so a bad index throws with the list unchanged.
    if (Value < 0 || Value >= static_cast<int>(v.size()))
        throw EListError("List index out of bounds (" + std::to_string(Value) + ")");
    // Value is the final position, counted after the removal: in A, B, C, moving A to 2 leaves B,
    // C, then puts A last.
    v.erase(v.begin() + cur);
    v.insert(v.begin() + Value, this);
    Changed(true);
}

AnsiString TCollectionItem::GetNamePath() const {
    if (FCollection == nullptr) return ClassName();
    return FCollection->GetNamePath() + "[" + std::to_string(GetIndex()) + "]";
}

void TCollectionItem::Changed(bool AllItems) {
    // Update gets nullptr when the whole list may have changed, or the one item that did. Nothing
    // is sent while an update block is open.
    if (FCollection != nullptr && FCollection->FUpdateCount == 0)
        FCollection->Update(AllItems ? nullptr : this);
}

TPersistent* TCollectionItem::GetOwner() {
    return FCollection;
}

// ---------------------------------------------------------------------------------------------------
// TCollection.

TCollection::TCollection(TCollectionItemClass ItemClass) : FItemClass(ItemClass) {}

TCollection::~TCollection() {
    FUpdateCount = 1; // no Update calls while the items go
    while (!FItems.empty()) {
        // The item's destructor shortens FItems through RemoveItem, so the loop must not erase the
        // entry itself.
        TCollectionItem* item = FItems.back();
        delete item;
    }
}

TCollectionItem* TCollection::Add() {
    if (FItemClass == nullptr) throw EInvalidOperation("The collection has no item class");
    // The item class's constructor adds the item (through TCollectionItem's constructor).
    TCollectionItem* item = FItemClass(this);
    return item;
}

TCollectionItem* TCollection::Insert(int Index) {
    TCollectionItem* item = Add();
    // Add has already put the item last, so GetCount() is at least 1. With three items before the
    // call, Insert(10) clamps to 3 and the item stays at the end.
    item->SetIndex(std::clamp(Index, 0, GetCount() - 1));
    return item;
}

void TCollection::Delete(int Index) {
    TCollectionItem* item = GetItem(Index);
    // Sent while the item is whole and still listed; the delete then sends cnExtracting from
    // RemoveItem.
    Notify(item, cnDeleting);
    delete item;
}

void TCollection::Clear() {
    if (FItems.empty()) return;
    Classes::WithUpdate(*this, [&] {
        while (!FItems.empty()) {
            TCollectionItem* item = FItems.back();
            Notify(item, cnDeleting);
            delete item;
        }
    });
}

void TCollection::Assign(TPersistent* Source) {
    auto* src = dynamic_cast<TCollection*>(Source);
    if (src == nullptr) {
        TPersistent::Assign(Source);
        return;
    }
    // Without this check, Clear would delete the very items about to be copied.
    if (src == this) return;
    Classes::WithUpdate(*this, [&] {
        Clear();
        for (int i = 0; i < src->GetCount(); ++i)
            Add()->Assign(src->GetItem(i));
    });
}

void TCollection::BeginUpdate() {
    ++FUpdateCount;
}

void TCollection::EndUpdate() {
    if (FUpdateCount == 0) return;
    // Only the outermost call reports: after two BeginUpdate calls, the first EndUpdate goes from
    // 2 to 1 silently and the second reaches 0 and calls Changed.
    if (--FUpdateCount == 0) Changed();
}

void TCollection::Changed() {
    if (FUpdateCount == 0) Update(nullptr);
}

TCollectionItem* TCollection::FindItemID(int ID) const {
    // Searches by FID, which stays the same when SetIndex reorders the items.
    for (TCollectionItem* item : FItems)
        if (item->FID == ID) return item;
    return nullptr;
}

TCollectionItem* TCollection::GetItem(int Index) const {
    if (Index < 0 || Index >= GetCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FItems[static_cast<size_t>(Index)];
}

AnsiString TCollection::GetNamePath() const {
    TPersistent* owner = const_cast<TCollection*>(this)->GetOwner();
    if (owner == nullptr) return ClassName();
    AnsiString base = owner->GetNamePath();
    if (base.empty()) return ClassName();
    // The name of the owner's property that holds this collection.
    for (const TPropInfo* p : TypInfo::GetPropList(owner, {tkClass}))
        if (p->GetObj && p->GetObj(owner) == this) return base + "." + p->Name;
    return base;
}

void TCollection::InsertItem(TCollectionItem* Item) {
    FItems.push_back(Item);
    Item->FCollection = this;
    // FNextID only grows here, even across Clear, so a removed item's ID is not handed out again.
    Item->FID = FNextID++;
    Notify(Item, cnAdded);
    Changed();
}

void TCollection::RemoveItem(TCollectionItem* Item) {
    // Comes before the erase, so the item still has its index and collection during the
    // notification.
    Notify(Item, cnExtracting);
    FItems.erase(std::remove(FItems.begin(), FItems.end(), Item), FItems.end());
    Item->FCollection = nullptr;
    Changed();
}
