// Kelvor runtime: the framework's Classes unit: persistent objects and components, lists, streams,
// string lists and their exceptions.
#pragma once

#include "platform/rtl/sysutils.h"

#include <vector>

KELVOR_DECLARE_EXCEPTION(EStreamError, Exception);
KELVOR_DECLARE_EXCEPTION(EFCreateError, EStreamError);
KELVOR_DECLARE_EXCEPTION(EFOpenError, EStreamError);
KELVOR_DECLARE_EXCEPTION(EFilerError, EStreamError);
KELVOR_DECLARE_EXCEPTION(EReadError, EFilerError);
KELVOR_DECLARE_EXCEPTION(EWriteError, EFilerError);
KELVOR_DECLARE_EXCEPTION(EClassNotFound, EFilerError);
KELVOR_DECLARE_EXCEPTION(EMethodNotFound, EFilerError);
KELVOR_DECLARE_EXCEPTION(EInvalidImage, EFilerError);
KELVOR_DECLARE_EXCEPTION(EResNotFound, Exception);
KELVOR_DECLARE_EXCEPTION(EListError, Exception);
KELVOR_DECLARE_EXCEPTION(EBitsError, Exception);
KELVOR_DECLARE_EXCEPTION(EStringListError, Exception);
KELVOR_DECLARE_EXCEPTION(EComponentError, Exception);
KELVOR_DECLARE_EXCEPTION(EParserError, Exception);
KELVOR_DECLARE_EXCEPTION(EOutOfResources, EOutOfMemory);
KELVOR_DECLARE_EXCEPTION(EInvalidOperation, Exception);
KELVOR_DECLARE_EXCEPTION(EThread, Exception);

class TComponent;

// An object that can copy itself from another of a compatible class.
class TPersistent : public TObject {
public:
    AnsiString ClassName() const override { return "TPersistent"; }
    // Copies Source into this object; raises EConvertError ("Cannot assign a X to a Y") when neither
    // side knows how.
    virtual void Assign(TPersistent* Source);
    virtual AnsiString GetNamePath() const { return ClassName(); }

protected:
    virtual void AssignTo(TPersistent* Dest);
    virtual TPersistent* GetOwner() { return nullptr; }
};

enum TOperation : uint8_t { opInsert, opRemove };
enum TComponentStateItem : uint8_t {
    csLoading,
    csReading,
    csWriting,
    csDestroying,
    csDesigning,
    csAncestor,
    csUpdating,
    csFixups,
    csFreeNotification,
    csInline,
    csDesignInstance
};
using TComponentState = Set<TComponentStateItem>;

// An owned, named object. A component frees the components it owns when it is destroyed and
// tells the components that asked for it (FreeNotification) that it is going.
class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;
    AnsiString ClassName() const override { return "TComponent"; }

    TComponent* Owner() const { return FOwner; }
    const AnsiString& Name() const { return FName; }
    virtual void SetName(const AnsiString& NewName);
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int Index) const;
    int ComponentIndex() const;
    TComponent* FindComponent(const AnsiString& AName) const;
    TComponentState ComponentState() const { return FComponentState; }
    intptr_t Tag() const { return FTag; }
    void SetTag(intptr_t Value) { FTag = Value; }

    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);
    void DestroyComponents();
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    // Loading bracket: components built in code the way a form resource loads them call
    // BeginLoading, set their properties, then EndLoading, which calls Loaded once.
    void BeginLoading();
    void EndLoading();
    virtual void Loaded();

    // Marks the component as being destroyed (csDestroying) for itself and every owned component.
    void Destroying();

protected:
    virtual void Notification(TComponent* AComponent, TOperation Operation);
    void SetComponentStateItem(TComponentStateItem Item, bool On);
    TPersistent* GetOwner() override { return FOwner; }

private:
    void Insert(TComponent* AComponent);
    void Remove(TComponent* AComponent);

    TComponent* FOwner = nullptr;
    AnsiString FName;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
    TComponentState FComponentState;
    intptr_t FTag = 0;
};
