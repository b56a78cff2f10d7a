// Lists of persistent items that the settings store saves and rebuilds (TClIniFile::WriteObject and
// ReadObject). A TClObjectList holds items of one class and numbers them with a running identifier; a
// TClHeteroObjectList holds items of several classes and stores each item's class name, so that
// loading can make an item of the right class through the class registry.
//
// Item classes are classes registered by name (a TClassInfo with a factory taking the owning list):
//
//     class TMyItem : public TClObjectListItem {
//         KELVOR_PUBLISHED(TMyItem)
//     public:
//         explicit TMyItem(TClObjectList* AOwner) : TClObjectListItem(AOwner) {}
//         ...
//     };
//     const TClassInfo& TMyItem::ClassTypeInfo() {
//         static const TClassInfo info("TMyItem", &TClObjectListItem::ClassTypeInfo(), {...},
//                                      Clobjlist::ItemFactory<TMyItem>());
//         return info;
//     }
//
// Like the pointer list it derives from, the list does not own its items unless OwnsItems is set.
#pragma once

#include "controls/foundation/cllist.h"
#include "platform/rtl/typinfo.h"

class TClIniFile;
class TClObjectList;

class TClObjectListItem : public TPersistent {
    KELVOR_PUBLISHED(TClObjectListItem)

public:
    explicit TClObjectListItem(TClObjectList* AOwner);
    AnsiString ClassName() const override { return "TClObjectListItem"; }

    uint32_t GetID() const { return FID; }
    void SetID(uint32_t Value) { FID = Value; }
    TClObjectList* GetOwnerList() const { return FOwnerList; }

    // Hooks around saving and loading the item in Key of Store: AfterSave writes "ID", BeforeLoad
    // reads it back; descendants add their own steps.
    virtual void AfterLoad(TClIniFile* Store, const AnsiString& Key);
    virtual void AfterSave(TClIniFile* Store, const AnsiString& Key);
    virtual void BeforeLoad(TClIniFile* Store, const AnsiString& Key);
    virtual void BeforeSave(TClIniFile* Store, const AnsiString& Key);

protected:
    TPersistent* GetOwner() override;

private:
    uint32_t FID = 0;
    TClObjectList* FOwnerList;
};

class TClObjectList : public TClList {
    KELVOR_PUBLISHED(TClObjectList)

public:
    // ItemClass: the registered class of the items Add makes (TClObjectListItem or a descendant).
    TClObjectList(TPersistent* AOwner, const TClassInfo* ItemClass);
    AnsiString ClassName() const override { return "TClObjectList"; }

    // A new item of the item class with the next identifier, appended.
    TClObjectListItem* Add();
    // Appends an existing item (its identifier stays) and returns its index.
    int32_t AddItem(TClObjectListItem* Item);
    void Insert(int32_t Index, TClObjectListItem* Item) {
        TClList::Insert(Index, static_cast<TObject*>(Item));
    }
    TClObjectListItem* Items(int32_t Index) const {
        return static_cast<TClObjectListItem*>(static_cast<TObject*>(Get(Index)));
    }
    void SetItems(int32_t Index, TClObjectListItem* Item) { Put(Index, static_cast<TObject*>(Item)); }
    TClObjectListItem* First() const { return Items(0); }
    TClObjectListItem* Last() const {
        return static_cast<TClObjectListItem*>(static_cast<TObject*>(TClList::Last()));
    }
    int32_t IndexOf(TClObjectListItem* Item) const { return TClList::IndexOf(static_cast<TObject*>(Item)); }
    int32_t IndexOfFrom(int32_t StartIndex, TClObjectListItem* Item) const {
        return TClList::IndexOfFrom(StartIndex, static_cast<TObject*>(Item));
    }
    int32_t IndexOfBack(int32_t StartIndex, TClObjectListItem* Item) const {
        return TClList::IndexOfBack(StartIndex, static_cast<TObject*>(Item));
    }

    // From another object list: empties this one, then appends a copy (same class, Assign) of each
    // source item; other sources are copied as pointer lists.
    void Assign(TPersistent* Source) override;

    uint32_t GetLastID() const { return FLastID; }
    const TClassInfo* GetItemClass() const { return FItemClass; }

    // Hooks around saving and loading the list in Key of Store: BeforeSave writes "ItemsCount",
    // BeforeLoad empties the list and makes that many items again.
    virtual void AfterLoad(TClIniFile* Store, const AnsiString& Key);
    virtual void AfterSave(TClIniFile* Store, const AnsiString& Key);
    virtual void BeforeLoad(TClIniFile* Store, const AnsiString& Key);
    virtual void BeforeSave(TClIniFile* Store, const AnsiString& Key);

protected:
    TPersistent* GetOwner() override { return FOwner; }

private:
    uint32_t FLastID = 0;
    const TClassInfo* FItemClass;
    TPersistent* FOwner;
};

class TClHeteroObjectList : public TClObjectList {
    KELVOR_PUBLISHED(TClHeteroObjectList)

public:
    using TClObjectList::TClObjectList;
    AnsiString ClassName() const override { return "TClHeteroObjectList"; }

    // Also writes "HetItemsCount".
    void BeforeSave(TClIniFile* Store, const AnsiString& Key) override;
    // Empties the list and, when "HetItemsCount" is above 0, makes one item for each item key
    // ("Item{i}") whose "ClsNm" names a registered class; an unknown class name raises EClassNotFound.
    void BeforeLoad(TClIniFile* Store, const AnsiString& Key) override;
};

namespace Clobjlist {

// The factory of a registered item class T (T has a constructor taking the owning list).
template <typename T> TClassInfo::TFactory ItemFactory() {
    return [](TObject* Owner) -> TPersistent* { return new T(dynamic_cast<TClObjectList*>(Owner)); };
}

// The key name of the item numbered N in a saved list: "Item{N}".
AnsiString ItemKeyName(int32_t N);

// Makes an item of a registered class for List; raises EClassNotFound when the class cannot make one
// or makes something that is not a list item.
TClObjectListItem* CreateItem(const TClassInfo* ItemClass, TClObjectList* List);

} // namespace Clobjlist
