// Form persistence: a component that a form owns so that the form's state survives between runs.
// When the form is hidden it saves the window state, the stay-on-top flag, the active control, the
// size and the position, and a chosen tree of published properties of the form's components, into a
// settings store (TClIniFile) below the key StoragePath + delimiter + the form's name; when the form is
// shown it restores them. It also keeps the form on top on request, applies size limits (MinMaxInfo)
// and can roll the form up to its caption bar (Flipped). It watches the form's messages with a TClHook.
//
// Values in the form's key: "State" (0 normal, 1 minimised, 2 maximised), "Topmost", "Active control",
// "Width", "Height", "Left", "Top" (the bounds the form has in the normal state). A stored property of a
// component C of the form lives in the form's key + delimiter + C, a property of C's object property F
// one key further down in F; a collection item node named Columns<2> gets a key of that name.
//
// Window thread only.
#pragma once

#include "controls/foundation/clhook.h"
#include "controls/foundation/clmtree.h"
#include "platform/gui/forms.h"

#include <memory>

class TClIniFile;
class TClFormPersist;

enum TClPersistOption : uint8_t { epoState, epoPosition, epoProperties, epoActiveControl, epoSize };
using TClPersistOptions = Set<TClPersistOption>;
const TTypeInfo* TypeInfo(const TClPersistOption*);

enum TClStoreType : uint8_t { estComp, estProp, estCollection };

// The data of one node of the stored-property tree.
struct TClPropData {
    TClStoreType StoreType = estComp;
    // A component node that stores all the component's properties in its parent node's key.
    bool StoreAll = false;
    AnsiString Name;
};

// Size limits of the form; 0 leaves the window system's value.
class TClMinMaxInfo : public TPersistent {
    KELVOR_PUBLISHED(TClMinMaxInfo)

public:
    explicit TClMinMaxInfo(TClFormPersist* AOwner) : FOwner(AOwner) {}
    AnsiString ClassName() const override { return "TClMinMaxInfo"; }
    void Assign(TPersistent* Source) override;

    // Index 0 to 7: MaxPosX, MaxPosY, MaxSizeX, MaxSizeY, MaxTrackX, MaxTrackY, MinTrackX, MinTrackY;
    // any other index reads 0 and stores nothing.
    int32_t GetInfo(int Index) const;
    void SetInfo(int Index, int32_t Value);
    const MINMAXINFO& GetMinMaxInfo() const { return FMinMaxInfo; }

    int32_t GetMaxPosX() const { return GetInfo(0); }
    void SetMaxPosX(int32_t V) { SetInfo(0, V); }
    int32_t GetMaxPosY() const { return GetInfo(1); }
    void SetMaxPosY(int32_t V) { SetInfo(1, V); }
    int32_t GetMaxSizeX() const { return GetInfo(2); }
    void SetMaxSizeX(int32_t V) { SetInfo(2, V); }
    int32_t GetMaxSizeY() const { return GetInfo(3); }
    void SetMaxSizeY(int32_t V) { SetInfo(3, V); }
    int32_t GetMaxTrackX() const { return GetInfo(4); }
    void SetMaxTrackX(int32_t V) { SetInfo(4, V); }
    int32_t GetMaxTrackY() const { return GetInfo(5); }
    void SetMaxTrackY(int32_t V) { SetInfo(5, V); }
    int32_t GetMinTrackX() const { return GetInfo(6); }
    void SetMinTrackX(int32_t V) { SetInfo(6, V); }
    int32_t GetMinTrackY() const { return GetInfo(7); }
    void SetMinTrackY(int32_t V) { SetInfo(7, V); }

    // The point of a MINMAXINFO that holds value Index, and whether the value is its Y.
    static TPoint* Slot(MINMAXINFO& Info, int Index, bool& IsY);

private:
    MINMAXINFO FMinMaxInfo{};
    TClFormPersist* FOwner;
};

// The published face of the stored-property tree (edited at design time); it holds nothing itself.
class TClStoredProps : public TPersistent {
public:
    AnsiString ClassName() const override { return "TClStoredProps"; }
};

class TClFormPersist : public TComponent {
    KELVOR_PUBLISHED(TClFormPersist)

public:
    explicit TClFormPersist(TComponent* AOwner);
    ~TClFormPersist() override;
    AnsiString ClassName() const override { return "TClFormPersist"; }

    // Position, then properties, then OnSave (OnRestore); an exception goes to the application's
    // exception handler instead of the caller.
    void Save();
    void Restore();
    void SavePosition();
    void RestorePosition();
    void SaveProps();
    void RestoreProps();

    void SetTopMost(bool Value);
    // Places a visible top-most form on top again.
    void UpdateTopmost();
    void SetFlipped(bool Value);
    // Rolls the form up to its caption bar (true) or gives it back its height (false).
    void DoFlip(bool Value);
    // Applies the window placement again, a maximised window's frame outside the screen.
    void UpdatePosition();
    // Called when a size limit changes; nothing to do, the limits are read at each size query.
    void InfoChanged() {}

    TClIniFile* GetStorage() const { return FStorage; }
    void SetStorage(TClIniFile* Value);
    const AnsiString& GetStoragePath() const { return FStoragePath; }
    void SetStoragePath(const AnsiString& Value) { FStoragePath = Value; }
    TClMinMaxInfo* GetMinMaxInfo() const { return FMinMaxInfo.get(); }
    void SetMinMaxInfo(TClMinMaxInfo* Value);
    bool GetActive() const { return FActive; }
    void SetActive(bool Value);
    TClPersistOptions GetPersistOptions() const { return FPersistOptions; }
    void SetPersistOptions(TClPersistOptions Value) { FPersistOptions = Value; }
    TClStoredProps* GetStoredProps() const { return FStoredProps.get(); }
    bool GetTopMost() const { return FTopMost; }
    bool GetFlipped() const { return FFlipped; }
    const TNotifyEvent& GetOnSave() const { return FOnSave; }
    void SetOnSave(TNotifyEvent Value) { FOnSave = std::move(Value); }
    const TNotifyEvent& GetOnRestore() const { return FOnRestore; }
    void SetOnRestore(TNotifyEvent Value) { FOnRestore = std::move(Value); }

    // The stored-property tree; each node's Data is a TClPropData the tree owns.
    TClMTree* GetPropsToStore() const { return FPropsToStore.get(); }
    // Adds a node to the tree (Parent null: a top-level component node).
    TClMTreeItem AddStoredProp(TClMTreeItem Parent, TClStoreType StoreType, const AnsiString& Name,
                               bool StoreAll = false);
    // The tree's stream form for the form property "PropsToStore".
    void ReadPropsList(TStream* Stream);
    void WritePropsList(TStream* Stream);
    // The form's bounds in the normal window state, as last seen.
    const TRect& GetNormalBounds() const { return FNormalBounds; }

    // The hook's handlers, before and after the form handles a message.
    void OnHook(TObject* Sender, TMessage& Msg, bool& Handled);
    void OnAfterHook(TObject* Sender, TMessage& Msg, bool& Handled);

protected:
    virtual void TriggerSaveEvent();
    virtual void TriggerRestoreEvent();
    void DefineProperties(TFiler* Filer) override;
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TCustomForm* OwnerForm() const;
    bool Designing() const;
    bool CanStorePosition() const;
    bool CanStoreProps() const;
    // The form's key: StoragePath + delimiter + the form's name.
    AnsiString FormKey() const;
    // Places the form top-most (or not) without moving, sizing or activating it.
    void PlaceTopMost(bool On);
    void ApplyTopMostAgain();
    // Takes the form's bounds as the normal bounds when its window is in the normal state.
    void NoteNormalBounds();
    void WalkProps(TObject* Object, const AnsiString& Key, TClMTreeItem Node, bool Saving);
    void StoreProperty(TObject* Object, const TClPropData& Data, bool Saving);
    // Runs Proc and hands an exception to the application's exception handler.
    template <typename F> void Reported(F Proc);
    void SaveAll();
    void RestoreAll();

    bool FTopMost = false;
    TClPersistOptions FPersistOptions{epoState, epoPosition, epoSize};
    bool FActive = true;
    std::unique_ptr<TClMinMaxInfo> FMinMaxInfo;
    TClIniFile* FStorage = nullptr;
    AnsiString FStoragePath;
    TNotifyEvent FOnSave;
    TNotifyEvent FOnRestore;
    std::unique_ptr<TClHook> FHook;
    std::unique_ptr<TClMTree> FPropsToStore;
    std::unique_ptr<TClStoredProps> FStoredProps;
    TRect FNormalBounds;
    TRect FFlipBounds;
    bool FFlipped = false;
    TCustomForm* FForm = nullptr;
};

namespace Clfrmpers {

// Posted to the application window when the application loses the activation.
constexpr UINT WM_APPDEACTIVATED = 0xB001;

} // namespace Clfrmpers
