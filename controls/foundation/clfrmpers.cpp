/*
 * Drives a form's persistence from the messages its window gets: OnHook sees each message before
 * the form does, OnAfterHook sees it afterwards. Showing the form leads to RestoreAll and hiding
 * it to SaveAll, and both run position first, then the property tree, then the event. WalkProps
 * serves both directions with one recursion and a Saving flag, moving the storage's current key
 * along with the tree and putting it back on the way out. FTopMost and FFlipped may be set before
 * a window exists or while the form loads, and are applied later from Loaded or the message
 * handlers. A registry shared by all instances carries one application window hook, which Join
 * installs and Leave removes.
 */
#include "controls/foundation/clfrmpers.h"

#include "controls/foundation/clini.h"
#include "controls/foundation/clproptools.h"
#include "controls/foundation/cltools.h"
#include "controls/foundation/clvclutils.h"

#include <algorithm>
#include <vector>

// The names must stand in the order of the enumerators in the header, since they are matched by
// position.
KELVOR_ENUM_TYPEINFO(TClPersistOption, "epoState", "epoPosition", "epoProperties", "epoActiveControl",
                     "epoSize")

namespace Clfrmpers {

namespace {

// Every live form persistence, in the order they were made, and the hook on the application window
// that keeps their forms on top when the application loses the activation.
struct TPersistRegistry {
    std::vector<TClFormPersist*> List;
    // 0 means that no hook is installed; Join and Leave both rely on this.
    int AppHook = 0;
};

// A local static is built at first use, so the registry exists even when a persistence is made
// during static initialisation.
TPersistRegistry& Registry() {
    static TPersistRegistry registry;
    return registry;
}

// The direct owner is tested here, not FForm, so a persistence whose owner is not itself a form
// gives false.
bool VisibleForm(TClFormPersist* P) {
    auto* form = dynamic_cast<TCustomForm*>(P->Owner());
    return form != nullptr && form->GetVisible();
}

// The application window's deactivation: the posted 0xB001 and, while forms kept on top are visible,
// the message turned into a null message so that the application's own deactivation is left out.
bool AppWindowHook(TMessage& Msg) {
    if (Msg.Msg != WM_ACTIVATEAPP || Msg.WParam != 0) return false;
    Windows::PostMessage(Forms::Application->GetHandle(), WM_APPDEACTIVATED, 0, 0);
    // The loop runs on a copy, because a Join or Leave during it would invalidate iterators into
    // the registry's own vector.
    const std::vector<TClFormPersist*> list = Registry().List;
    // The test asks for visibility alone; UpdateTopmost then passes over the forms whose FTopMost
    // is false.
    if (std::any_of(list.begin(), list.end(), VisibleForm)) {
        for (TClFormPersist* p : list)
            if (VisibleForm(p)) p->UpdateTopmost();
        Msg.Msg = WM_NULL;
    }
    // The result is false even after the message was nulled: the change reaches the later handling
    // through Msg itself.
    return false;
}

// While Application is still null the hook stays 0, and the next persistence to join tries again.
void Join(TClFormPersist* P) {
    TPersistRegistry& r = Registry();
    r.List.push_back(P);
    if (r.AppHook == 0 && Forms::Application != nullptr)
        r.AppHook = Forms::Application->HookMainWindow(AppWindowHook);
}

void Leave(TClFormPersist* P) {
    TPersistRegistry& r = Registry();
    std::erase(r.List, P);
    // The last one to leave removes the hook. Setting the number back to 0 lets a later Join
    // install it anew.
    if (r.List.empty() && r.AppHook != 0 && Forms::Application != nullptr) {
        Forms::Application->UnhookMainWindow(r.AppHook);
        r.AppHook = 0;
    }
}

// The property and the index of a collection item node's name "Prop<index>"; false when the name
// has another form.
bool SplitItemName(const AnsiString& Name, AnsiString& Prop, int32_t& Index) {
    const size_t open = Name.find('<');
    // "Columns<2>" has its bracket at 7 and a size of 10, which is just 7 + 3: bracket, one digit,
    // closing bracket. "Columns<>" has size 9 and is refused.
    if (open == AnsiString::npos || open == 0 || Name.size() < open + 3 || Name.back() != '>') return false;
    Prop = Name.substr(0, open);
    // For "Columns<2>" this converts one character (10 - 7 - 2) from position 8, giving 2. Prop is
    // already written when the conversion fails, so callers must look at the result first. The
    // range of the index is left to the caller.
    return Sysutils::TryStrToInt(Name.substr(open + 1, Name.size() - open - 2), Index);
}

} // namespace

} // namespace Clfrmpers

using namespace Clfrmpers;

// ---------------------------------------------------------------------------------------------------
// Size limits

const TClassInfo& TClMinMaxInfo::ClassTypeInfo() {
    // The defaults of 0 match the zero-initialised FMinMaxInfo; change one and the other must
    // follow.
    static const TClassInfo info("TClMinMaxInfo", &TPersistent::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TClMinMaxInfo, MaxPosX).SetDefault(0),
                                  KELVOR_PROPERTY(TClMinMaxInfo, MaxPosY).SetDefault(0),
                                  KELVOR_PROPERTY(TClMinMaxInfo, MaxSizeX).SetDefault(0),
                                  KELVOR_PROPERTY(TClMinMaxInfo, MaxSizeY).SetDefault(0),
                                  KELVOR_PROPERTY(TClMinMaxInfo, MaxTrackX).SetDefault(0),
                                  KELVOR_PROPERTY(TClMinMaxInfo, MaxTrackY).SetDefault(0),
                                  KELVOR_PROPERTY(TClMinMaxInfo, MinTrackX).SetDefault(0),
                                  KELVOR_PROPERTY(TClMinMaxInfo, MinTrackY).SetDefault(0)});
    return info;
}

// Even indexes are X and odd ones Y, and each pair shares a point: index 5 gives 5 / 2 = 2,
// ptMaxTrackSize, and 5 % 2 = 1, its Y, so MaxTrackY. Slot does no range check of its own; its
// callers keep to 0 to 7.
TPoint* TClMinMaxInfo::Slot(MINMAXINFO& Info, int Index, bool& IsY) {
    IsY = Index % 2 == 1;
    switch (Index / 2) {
    case 0:
        return &Info.ptMaxPosition;
    case 1:
        return &Info.ptMaxSize;
    case 2:
        return &Info.ptMaxTrackSize;
    default:
        return &Info.ptMinTrackSize;
    }
}

int32_t TClMinMaxInfo::GetInfo(int Index) const {
    if (Index < 0 || Index > 7) return 0;
    bool isY = false;
    // The cast lets this const method share Slot with the writers; the point is only read here.
    const TPoint* p = Slot(const_cast<MINMAXINFO&>(FMinMaxInfo), Index, isY);
    return isY ? p->Y : p->X;
}

void TClMinMaxInfo::SetInfo(int Index, int32_t Value) {
    // An unchanged value returns before InfoChanged, so the owner hears of real changes alone.
    if (Index < 0 || Index > 7 || GetInfo(Index) == Value) return;
    bool isY = false;
    TPoint* p = Slot(FMinMaxInfo, Index, isY);
    (isY ? p->Y : p->X) = Value;
    if (FOwner != nullptr) FOwner->InfoChanged();
}

// Copying goes value by value through SetInfo, so the owner is told of each limit that differs. A
// source of another class is left to the base class.
void TClMinMaxInfo::Assign(TPersistent* Source) {
    if (auto* other = dynamic_cast<TClMinMaxInfo*>(Source)) {
        for (int i = 0; i < 8; ++i)
            SetInfo(i, other->GetInfo(i));
        return;
    }
    TPersistent::Assign(Source);
}

// ---------------------------------------------------------------------------------------------------
// Construction and properties

const TClassInfo& TClFormPersist::ClassTypeInfo() {
    // The default 0b10011 sets bits 0, 1 and 4: epoState, epoPosition and epoSize. It has to agree
    // with the initialiser of FPersistOptions. epoProperties is not among them, so the property
    // tree is used only after that option is switched on.
    static const TClassInfo info(
        "TClFormPersist", &TComponent::ClassTypeInfo(),
        {KELVOR_PROPERTY(TClFormPersist, Storage), KELVOR_PROPERTY(TClFormPersist, StoragePath),
         KELVOR_PROPERTY(TClFormPersist, MinMaxInfo), KELVOR_PROPERTY(TClFormPersist, Active).SetDefault(1),
         KELVOR_PROPERTY(TClFormPersist, PersistOptions).SetDefault(0b10011),
         KELVOR_PROPERTY_RO(TClFormPersist, StoredProps),
         KELVOR_PROPERTY(TClFormPersist, TopMost).SetDefault(0),
         KELVOR_PROPERTY(TClFormPersist, Flipped).SetDefault(0)},
        TypInfo::ComponentFactory<TClFormPersist>());
    return info;
}

// Forms name the class in their stored form.
[[maybe_unused]] static const bool ClFormPersistRegistered =
    (Classes::RegisterClass(TClFormPersist::ClassTypeInfo()), true);

TClFormPersist::TClFormPersist(TComponent* AOwner)
    : TComponent(AOwner), FHook(std::make_unique<TClHook>(nullptr)), FForm(Clvclutils::GetOwnerForm(AOwner)) {
    // The notification lets Notification clear FForm when the form goes first; the other methods
    // treat a null FForm as nothing to do.
    if (FForm != nullptr) FForm->FreeNotification(this);
    FHook->SetControl(FForm);
    FHook->SetOnBeforeProcess([this](TObject* S, TMessage& M, bool& H) { OnHook(S, M, H); });
    FHook->SetOnAfterProcess([this](TObject* S, TMessage& M, bool& H) { OnAfterHook(S, M, H); });
    FMinMaxInfo = std::make_unique<TClMinMaxInfo>(this);
    FStoredProps = std::make_unique<TClStoredProps>();
    // Takes starting bounds, so that there is something to save if no size or move message arrives
    // in the normal state.
    NoteNormalBounds();
    // The handlers are set before the hook starts, so its first message already reaches them. At
    // design time the hook stays off and the form is neither saved nor restored by messages.
    if (!Designing()) FHook->SetActive(true);
    FPropsToStore = std::make_unique<TClMTree>();
    // Each node is written as two bytes, the store type and the StoreAll flag, followed by the
    // name. The load handler below reads the same order, so the two must change together.
    FPropsToStore->SetOnItemSave([](TObject*, TClMTreeItem Item, TStream* Stream) {
        const auto* d = static_cast<const TClPropData*>(Item->Data);
        const uint8_t head[2] = {d->StoreType, d->StoreAll ? uint8_t(1) : uint8_t(0)};
        Stream->WriteBuffer(head, 2);
        if (!Cltools::WriteStringToStream(Stream, d->Name)) throw EWriteError("Stream write error");
    });
    FPropsToStore->SetOnItemLoad([](TObject*, TClMTreeItem Item, TStream* Stream) {
        // The unique_ptr frees the half-read data if one of the throws below is taken; the node
        // gets the pointer only when the whole record has been read.
        auto d = std::make_unique<TClPropData>();
        uint8_t head[2] = {};
        Stream->ReadBuffer(head, 2);
        // The type comes from a stream, so a number above estCollection (2) is refused before the
        // cast makes an enumerator of it.
        if (head[0] > estCollection) throw EReadError("Invalid stored property type");
        d->StoreType = static_cast<TClStoreType>(head[0]);
        d->StoreAll = head[1] != 0;
        if (!Cltools::ReadStringFromStream(Stream, d->Name)) throw EReadError("Stream read error");
        Item->Data = d.release();
    });
    // Node data is held as a void pointer, so the tree needs this handler to delete it with its
    // real type.
    FPropsToStore->SetOnItemDelete(
        [](TObject*, TClMTreeItem, void* Data) { delete static_cast<TClPropData*>(Data); });
    Join(this);
}

// Leaving the registry first stops the application hook from reaching this object. The form hook
// is then dropped by hand: members are destroyed in reverse order of declaration, so otherwise the
// property tree would go before the hook whose handlers use it.
TClFormPersist::~TClFormPersist() {
    Leave(this);
    FHook->SetActive(false);
    FHook.reset();
}

bool TClFormPersist::Designing() const {
    return ComponentState().Contains(csDesigning);
}

TCustomForm* TClFormPersist::OwnerForm() const {
    return FForm;
}

// The storage is not owned. The free notification is moved from the old one to the new one, so
// that FStorage becomes null when the storage is destroyed. Null is allowed and turns saving and
// restoring off.
void TClFormPersist::SetStorage(TClIniFile* Value) {
    if (Value == FStorage) return;
    if (FStorage != nullptr) FStorage->RemoveFreeNotification(this);
    FStorage = Value;
    if (FStorage != nullptr) FStorage->FreeNotification(this);
}

// The values are copied and the caller keeps its object. Null or the component's own object
// changes nothing.
void TClFormPersist::SetMinMaxInfo(TClMinMaxInfo* Value) {
    if (Value != nullptr && Value != FMinMaxInfo.get()) FMinMaxInfo->Assign(Value);
}

void TClFormPersist::SetActive(bool Value) {
    FActive = Value;
    if (!Designing()) FHook->SetActive(Value);
}

// Form and storage may be destroyed in either order, so both pointers are compared, and each is
// cleared on its own.
void TClFormPersist::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == FStorage) FStorage = nullptr;
    if (AComponent == FForm) FForm = nullptr;
}

// Both flags may have been set during loading. DoFlip is called directly because SetFlipped would
// see the flag already set and return.
void TClFormPersist::Loaded() {
    TComponent::Loaded();
    if (FTopMost) ApplyTopMostAgain();
    if (FFlipped) DoFlip(true);
}

void TClFormPersist::DefineProperties(TFiler* Filer) {
    Filer->DefineBinaryProperty(
        "PropsToStore", [this](TStream* S) { ReadPropsList(S); }, [this](TStream* S) { WritePropsList(S); },
        true);
}

void TClFormPersist::ReadPropsList(TStream* Stream) {
    FPropsToStore->Clear();
    FPropsToStore->LoadFromStream(Stream);
}

void TClFormPersist::WritePropsList(TStream* Stream) {
    FPropsToStore->SaveToStream(Stream);
}

// Name depends on the type: a component for a top-level estComp node, an object property for an
// estComp node below it, a property for estProp, and "Prop<index>" for estCollection.
TClMTreeItem TClFormPersist::AddStoredProp(TClMTreeItem Parent, TClStoreType StoreType,
                                           const AnsiString& Name, bool StoreAll) {
    auto d = std::make_unique<TClPropData>();
    d->StoreType = StoreType;
    d->StoreAll = StoreAll;
    d->Name = Name;
    TClMTreeItem item = FPropsToStore->AddItem(Parent, d.get());
    // Ownership passes to the tree only after AddItem has returned; if it throws, the data is
    // freed here.
    d.release();
    return item;
}

void TClFormPersist::TriggerSaveEvent() {
    if (FOnSave) FOnSave(this);
}

void TClFormPersist::TriggerRestoreEvent() {
    if (FOnRestore) FOnRestore(this);
}

// Keeps exceptions from escaping into the message dispatch when called from the hook handlers.
// What Proc had left to do is skipped: if SavePosition throws inside SaveAll, neither the
// properties nor the event follow. Without an application object the exception goes on to the
// caller.
template <typename F> void TClFormPersist::Reported(F Proc) {
    try {
        Proc();
    } catch (...) {
        if (Forms::Application == nullptr) throw;
        Forms::Application->HandleException(this);
    }
}

void TClFormPersist::SaveAll() {
    SavePosition();
    SaveProps();
    TriggerSaveEvent();
}

void TClFormPersist::RestoreAll() {
    RestorePosition();
    RestoreProps();
    TriggerRestoreEvent();
}

void TClFormPersist::Save() {
    Reported([this] { SaveAll(); });
}

void TClFormPersist::Restore() {
    Reported([this] { RestoreAll(); });
}

// ---------------------------------------------------------------------------------------------------
// Position and state

bool TClFormPersist::CanStorePosition() const {
    return FActive && FStorage != nullptr && FForm != nullptr && !Designing();
}

// FActive is not asked here, unlike for the position: a direct Save or Restore on an inactive
// component still handles the properties.
bool TClFormPersist::CanStoreProps() const {
    return FPersistOptions.Contains(epoProperties) && FStorage != nullptr && FForm != nullptr && !Designing();
}

// Dereferences both FStorage and FForm, so call it only after CanStorePosition or CanStoreProps
// has returned true.
AnsiString TClFormPersist::FormKey() const {
    return FStoragePath + FStorage->GetDelimiter() + FForm->Name();
}

// A maximised or minimised form leaves the last normal bounds as they are. A form of 800 by 600
// that is then maximised still has 800 by 600 in FNormalBounds, and SavePosition writes that.
// Before the window exists, the form's own state property decides.
void TClFormPersist::NoteNormalBounds() {
    if (FForm == nullptr) return;
    if (FForm->HandleAllocated()) {
        WINDOWPLACEMENT wp;
        if (Windows::GetWindowPlacement(FForm->GetHandle(), wp) && wp.showCmd == SW_SHOWNORMAL)
            FNormalBounds = FForm->GetBoundsRect();
    } else if (FForm->GetWindowState() == wsNormal) {
        FNormalBounds = FForm->GetBoundsRect();
    }
}

void TClFormPersist::SavePosition() {
    if (!CanStorePosition()) return;
    const AnsiString previous = FStorage->GetCurrentKey();
    // The storage may be shared, so its current key is put back on every way out, the early return
    // and exceptions included.
    TScopeFinally back([&] { FStorage->OpenKey(previous, true); });
    if (!FStorage->OpenKey(FormKey(), true)) return;
    if (FPersistOptions.Contains(epoState)) {
        // The form's own state serves the main form too: no separate application window is minimised
        // on this desktop.
        int32_t state = FForm->HandleAllocated() && Windows::IsIconic(FForm->GetHandle())
                            ? wsMinimized
                            : static_cast<int32_t>(FForm->GetWindowState());
        FStorage->WriteInteger("", "State", state);
        FStorage->WriteBool("", "Topmost", FTopMost);
    }
    if (FPersistOptions.Contains(epoActiveControl)) {
        TWinControl* active = FForm->GetActiveControl();
        // RestorePosition finds the control by its name, so one without a name is not written; a
        // name stored earlier then stays.
        if (active != nullptr && !active->Name().empty())
            FStorage->WriteString("", "Active control", active->Name());
    }
    // A hidden form gets no more size messages: take its bounds now if it is in the normal state.
    NoteNormalBounds();
    if (FPersistOptions.Contains(epoSize)) {
        // Bounds from (100, 50) to (900, 650) are written as Width 800, Height 600, Left 100 and
        // Top 50.
        FStorage->WriteInteger("", "Width", FNormalBounds.Width());
        FStorage->WriteInteger("", "Height", FNormalBounds.Height());
    }
    if (FPersistOptions.Contains(epoPosition)) {
        FStorage->WriteInteger("", "Left", FNormalBounds.Left);
        FStorage->WriteInteger("", "Top", FNormalBounds.Top);
    }
}

// Bounds come before the window state. A form saved as maximised thus first gets its normal bounds
// and is then maximised, so that it can return to them.
void TClFormPersist::RestorePosition() {
    if (!CanStorePosition()) return;
    const AnsiString previous = FStorage->GetCurrentKey();
    TScopeFinally back([&] { FStorage->OpenKey(previous, true); });
    if (!FStorage->OpenKey(FormKey(), true)) return;
    AnsiString name;
    if (FPersistOptions.Contains(epoActiveControl) && FStorage->ReadString("", "Active control", "", name)) {
        auto* control = dynamic_cast<TWinControl*>(FForm->FindComponent(name));
        // A stored name may belong to a control that is gone, disabled or hidden by now; the focus
        // is then left alone.
        if (control != nullptr && control->CanFocus()) FForm->SetActiveControl(control);
    }
    const bool normal = FForm->GetWindowState() == wsNormal;
    int32_t a = 0;
    int32_t b = 0;
    // Both values must be read and not be negative before either is applied. The position below
    // accepts negative values, since a screen may lie left of or above the primary one.
    if (FPersistOptions.Contains(epoSize) && normal && FStorage->ReadInteger("", "Width", 0, a) && a >= 0 &&
        FStorage->ReadInteger("", "Height", 0, b) && b >= 0)
        FForm->SetBounds(FForm->GetLeft(), FForm->GetTop(), a, b);
    if (FPersistOptions.Contains(epoPosition) && normal && FStorage->ReadInteger("", "Left", 0, a) &&
        FStorage->ReadInteger("", "Top", 0, b))
        FForm->SetBounds(a, b, FForm->GetWidth(), FForm->GetHeight());
    if (FPersistOptions.Contains(epoState)) {
        if (FStorage->ReadInteger("", "State", 0, a))
            FForm->SetWindowState(a == wsMinimized ? wsMinimized : a == wsMaximized ? wsMaximized : wsNormal);
        bool top = false;
        if (FStorage->ReadBool("", "Topmost", false, top)) SetTopMost(top);
    }
}

// ---------------------------------------------------------------------------------------------------
// Stored properties

void TClFormPersist::SaveProps() {
    if (CanStoreProps()) WalkProps(nullptr, FormKey(), nullptr, true);
}

void TClFormPersist::RestoreProps() {
    // A stored value that its property refuses is passed over, the rest restored and the refusals
    // reported once at the end.
    if (CanStoreProps())
        Clproptools::RestoreGuarded([this] { WalkProps(nullptr, FormKey(), nullptr, false); });
}

void TClFormPersist::StoreProperty(TObject* Object, const TClPropData& Data, bool Saving) {
    // A property name that the object does not have is passed over, so an outdated tree entry does
    // no harm to the others.
    const TPropInfo* p = TypInfo::GetPropInfo(Object, Data.Name);
    if (p == nullptr) return;
    using namespace Clproptools;
    switch (p->Kind()) {
    case tkInteger:
    case tkEnumeration:
        Saving ? StoreIntegerProperty(Object, p, FStorage) : LoadIntegerProperty(Object, p, FStorage);
        break;
    case tkFloat:
        Saving ? StoreFloatProperty(Object, p, FStorage) : LoadFloatProperty(Object, p, FStorage);
        break;
    case tkString:
    case tkLString:
        Saving ? StoreStringProperty(Object, p, FStorage) : LoadStringProperty(Object, p, FStorage);
        break;
    case tkSet:
        Saving ? StoreSetProperty(Object, p, FStorage) : LoadSetProperty(Object, p, FStorage);
        break;
    case tkClass:
        // Only string lists are stored as a whole here. Another object's properties need an
        // estComp node with its own children.
        if (auto* strings = dynamic_cast<TStrings*>(TypInfo::GetObjectProp(Object, p)))
            Saving ? StoreStringList(strings, p->Name, FStorage) : LoadStringList(strings, p->Name, FStorage);
        break;
    default:
        break;
    }
}

// Object is null at the form level only. A tree Grid, Columns<2>, Width is walked in three calls:
// the first finds the component Grid, the second item 2 of its Columns, and the third stores Width
// in the form's key + delimiter + Grid + delimiter + Columns<2>.
void TClFormPersist::WalkProps(TObject* Object, const AnsiString& Key, TClMTreeItem Node, bool Saving) {
    const AnsiString previous = FStorage->GetCurrentKey();
    TScopeFinally back([&] { FStorage->OpenKey(previous, true); });
    if (!FStorage->OpenKey(Key, true)) return;
    // Read back after opening, so that subkeys are built on the key as the storage reports it.
    const AnsiString here = FStorage->GetCurrentKey();
    // The top-level nodes are the children of the tree's hidden root, the parent of its first node.
    TClMTreeItem parent = Node != nullptr                 ? Node
                          : FPropsToStore->GetCount() > 0 ? FPropsToStore->GetItem(0)->Parent
                                                          : nullptr;
    if (parent == nullptr) return;
    for (int32_t i = 0; i < parent->Children->GetCount(); ++i) {
        auto child = static_cast<TClMTreeItem>(parent->Children->Get(i));
        const auto* data = static_cast<const TClPropData*>(child->Data);
        // At the form level there is no object to take a property or collection from, so only
        // component nodes count there.
        if (data == nullptr || (Object == nullptr && data->StoreType != estComp)) continue;
        TObject* target = nullptr;
        if (data->StoreType == estProp) {
            StoreProperty(Object, *data, Saving);
            continue;
        } else if (Object == nullptr) {
            target = FForm->FindComponent(data->Name);
        } else if (data->StoreType == estComp) {
            const TPropInfo* p = TypInfo::GetPropInfo(Object, data->Name, TTypeKinds{tkClass});
            target = p != nullptr ? TypInfo::GetObjectProp(Object, p) : nullptr;
        } else {
            AnsiString prop;
            int32_t index = 0;
            const TPropInfo* p = SplitItemName(data->Name, prop, index)
                                     ? TypInfo::GetPropInfo(Object, prop, TTypeKinds{tkClass})
                                     : nullptr;
            auto* collection =
                p != nullptr ? dynamic_cast<TCollection*>(TypInfo::GetObjectProp(Object, p)) : nullptr;
            // The collection may be shorter than when the tree was set up; an index outside it
            // leaves target null.
            if (collection != nullptr && index >= 0 && index < collection->GetCount())
                target = collection->GetItem(index);
        }
        // Without a target the node's whole subtree is left out, and its siblings go on.
        if (target == nullptr) continue;
        if (data->StoreAll) {
            // StoreObject and LoadObject are given no key, so the node's own key is made current
            // first. The properties of a StoreAll target therefore lie here, not one key down.
            FStorage->OpenKey(here, true);
            Saving ? Clproptools::StoreObject(target, FStorage) : Clproptools::LoadObject(target, FStorage);
        } else {
            // A key of one character is taken as the root, which needs no further delimiter. With
            // "/" as delimiter, "/App" and Grid give "/App/Grid", while "/" and Grid give "/Grid".
            const AnsiString sub =
                here.size() > 1 ? here + FStorage->GetDelimiter() + data->Name : here + data->Name;
            WalkProps(target, sub, child, Saving);
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Top-most, flipping, placement

void TClFormPersist::PlaceTopMost(bool On) {
    // The zeros for place and size are ignored because of the flags. FForm must not be null; the
    // callers check that.
    Windows::SetWindowPos(FForm->GetHandle(), On ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                          SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TClFormPersist::SetTopMost(bool Value) {
    if (Value == FTopMost) return;
    FTopMost = Value;
    // Without a window the flag alone is kept, and the WM_CREATE handling applies it later.
    if (Designing() || FForm == nullptr || !FForm->HandleAllocated()) return;
    HWND wnd = FForm->GetHandle();
    const LONG_PTR ex = Windows::GetWindowLong(wnd, GWL_EXSTYLE);
    Windows::SetWindowLong(wnd, GWL_EXSTYLE, Value ? (ex | WS_EX_TOPMOST) : (ex & ~LONG_PTR(WS_EX_TOPMOST)));
    // The style bit does not move a window that already exists in the stacking order; SetWindowPos
    // does that.
    PlaceTopMost(Value);
}

// The flag is cleared first because SetTopMost does nothing for an unchanged value. It ends up
// true in any case, so callers test FTopMost beforehand.
void TClFormPersist::ApplyTopMostAgain() {
    FTopMost = false;
    SetTopMost(true);
}

void TClFormPersist::UpdateTopmost() {
    if (Designing() || FForm == nullptr || !FForm->HandleAllocated() || !FForm->GetVisible() || !FTopMost)
        return;
    PlaceTopMost(true);
}

namespace {

// The frame heights of a border style: caption (small for tool windows) and the frame top and bottom.
int FlippedHeight(TFormBorderStyle Style) {
    const bool tool = Style == bsToolWindow || Style == bsSizeToolWin;
    const int caption = Windows::GetSystemMetrics(tool ? SM_CYSMCAPTION : SM_CYCAPTION);
    int frame = 0;
    if (Style == bsSizeable || Style == bsSizeToolWin)
        frame = 2 * Windows::GetSystemMetrics(SM_CYSIZEFRAME);
    else if (Style == bsSingle || Style == bsDialog || Style == bsToolWindow)
        frame = 2 * Windows::GetSystemMetrics(SM_CYDLGFRAME);
    // With a caption of 23 and a size frame of 4, a sizeable form gets 23 + 8 - 1 = 30. DoFlip and
    // the WM_GETMINMAXINFO handling share this result, so the limit admits just the height that is
    // asked for.
    return caption + frame - 1;
}

} // namespace

void TClFormPersist::DoFlip(bool Value) {
    if (FForm == nullptr) return;
    if (Value) {
        // Must be taken before the form shrinks. A second DoFlip(true) in a row would record the
        // rolled-up height; SetFlipped prevents that by ignoring an unchanged value.
        FFlipBounds = FForm->GetBoundsRect();
        FForm->SetBounds(FForm->GetLeft(), FForm->GetTop(), FForm->GetWidth(),
                         FlippedHeight(FForm->GetBorderStyle()));
    } else {
        // Only the height comes from FFlipBounds, so a form moved or narrowed while rolled up
        // keeps its new place and width.
        FForm->SetBounds(FForm->GetLeft(), FForm->GetTop(), FForm->GetWidth(), FFlipBounds.Height());
    }
}

void TClFormPersist::SetFlipped(bool Value) {
    if (Value == FFlipped) return;
    // While loading, the final bounds may not be set yet, so the flag is only noted and Loaded
    // does the rolling.
    if (Designing() || ComponentState().Contains(csLoading)) {
        FFlipped = Value;
        return;
    }
    if (Value) {
        // Flagged first, so that the size limits let the form shrink to its caption bar.
        FFlipped = true;
        DoFlip(true);
    } else {
        // Cleared before the form grows: while FFlipped is set, the size query limits the form to
        // its current size and would hold it at the rolled-up height.
        FFlipped = false;
        DoFlip(false);
    }
}

void TClFormPersist::UpdatePosition() {
    if (ComponentState().Contains(csLoading) || FForm == nullptr || !FForm->HandleAllocated()) return;
    HWND wnd = FForm->GetHandle();
    WINDOWPLACEMENT wp;
    if (!Windows::GetWindowPlacement(wnd, wp)) return;
    // Setting a placement also applies its show command, which could make a hidden window appear.
    if (!Windows::IsWindowVisible(wnd)) wp.showCmd = SW_HIDE;
    int border = 0;
    switch (FForm->GetBorderStyle()) {
    case bsSingle:
    case bsToolWindow:
        border = Windows::GetSystemMetrics(SM_CXBORDER);
        break;
    case bsSizeable:
    case bsSizeToolWin:
        border = Windows::GetSystemMetrics(SM_CXSIZEFRAME);
        break;
    case bsDialog:
        border = Windows::GetSystemMetrics(SM_CXDLGFRAME);
        break;
    default:
        break;
    }
    // With a size frame of 4 a maximised window starts at (-4, -4), so that its frame lies beyond
    // the screen edge. Styles not listed above keep 0.
    wp.ptMaxPosition = {-border, -border};
    Windows::SetWindowPlacement(wnd, wp);
}

// ---------------------------------------------------------------------------------------------------
// The form's messages

void TClFormPersist::OnHook(TObject*, TMessage& Msg, bool&) {
    if (FForm == nullptr) return;
    switch (Msg.Msg) {
    case WM_CREATE:
        if (!FActive) break;
        if (FTopMost) ApplyTopMostAgain();
        NoteNormalBounds();
        break;
    case WM_SHOWWINDOW:
        // A centred form that is about to appear maximised gets its position restored before it
        // handles the message. OnAfterHook restores everything once more afterwards.
        if (Msg.WParam != 0 && FForm->HandleAllocated() && FForm->GetPosition() == poScreenCenter) {
            WINDOWPLACEMENT wp;
            if (Windows::GetWindowPlacement(FForm->GetHandle(), wp) && wp.showCmd == SW_SHOWMAXIMIZED)
                Reported([this] { RestorePosition(); });
        }
        break;
    case WM_GETMINMAXINFO: {
        auto* mm = reinterpret_cast<MINMAXINFO*>(Msg.LParam);
        if (!FActive || mm == nullptr) break;
        for (int i = 0; i < 8; ++i) {
            const int32_t v = FMinMaxInfo->GetInfo(i);
            // 0 means "not set", so a limit of exactly 0 cannot be asked for.
            if (v == 0) continue;
            bool isY = false;
            TPoint* p = TClMinMaxInfo::Slot(*mm, i, isY);
            (isY ? p->Y : p->X) = v;
        }
        Msg.Result = 1;
        if (FFlipped) {
            // Comes after the limits above and overrides them, so a rolled-up form cannot be
            // dragged larger.
            mm->ptMaxTrackSize = TPoint{FForm->GetWidth(), FForm->GetHeight()};
            // The window system's least height is a whole frame; the rolled-up form is one pixel less.
            mm->ptMinTrackSize.Y = std::min(mm->ptMinTrackSize.Y, FlippedHeight(FForm->GetBorderStyle()));
        }
        break;
    }
    default:
        break;
    }
}

void TClFormPersist::OnAfterHook(TObject*, TMessage& Msg, bool&) {
    if (FForm == nullptr) return;
    switch (Msg.Msg) {
    case WM_SIZE:
    case WM_MOVE:
        NoteNormalBounds();
        break;
    case WM_ACTIVATEAPP:
    case WM_APPDEACTIVATED:
        if ((Msg.Msg == WM_APPDEACTIVATED || Msg.WParam == 0) && FTopMost && FForm->GetVisible() &&
            FForm->HandleAllocated())
            PlaceTopMost(true);
        break;
    case WM_CREATE:
        if (FTopMost) {
            HWND wnd = FForm->GetHandle();
            Windows::SetWindowLong(wnd, GWL_EXSTYLE,
                                   Windows::GetWindowLong(wnd, GWL_EXSTYLE) | WS_EX_TOPMOST);
            PlaceTopMost(true);
        }
        break;
    case WM_WINDOWPOSCHANGED: {
        // Hiding sends WM_SHOWWINDOW and then this change with the hide flag: the state is saved once,
        // here.
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(Msg.LParam);
        // No saving while the form is being destroyed, since its components may already be gone.
        // Hiding it before that has saved the state.
        if (pos != nullptr && (pos->flags & SWP_HIDEWINDOW) != 0 &&
            !FForm->ComponentState().Contains(csDestroying) && !Designing())
            Reported([this] { SaveAll(); });
        break;
    }
    case WM_SHOWWINDOW:
        if (Msg.WParam == 0) break;
        // Applied on both sides of RestoreAll, which may change the window state and FTopMost
        // itself. If the store holds false for "Topmost", SetTopMost clears the flag and the
        // second call is left out.
        if (FTopMost) ApplyTopMostAgain();
        Reported([this] { RestoreAll(); });
        if (FTopMost) ApplyTopMostAgain();
        break;
    default:
        break;
    }
}
