// TClMenuItem: the item tree, groups and radio items, state, the system menu built from the items,
// merging, streaming and the hot-key routines.
#include "controls/standard/clmenus.h"

#include "controls/foundation/clstrutils.h"
#include "controls/foundation/cltools.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>

KELVOR_ENUM_TYPEINFO(TDrawStyle, "tdsNormal", "tdsOfficeXP", "tdsWindowsXP")

using namespace Types;

namespace {

const WideString LineCaption = u"-";

bool IsLibraryMenu(const TComponent* C) {
    return dynamic_cast<const TClMainMenu*>(C) != nullptr || dynamic_cast<const TClPopupMenu*>(C) != nullptr;
}

TCustomImageList* MenuImages(TMenu* Menu) {
    if (auto* m = dynamic_cast<TClMainMenu*>(Menu)) return m->GetImages();
    return Menu != nullptr ? Menu->GetImages() : nullptr;
}

[[noreturn]] void MenuError(const char* Text) {
    throw EMenuError(Text);
}

} // namespace

namespace Clmenus {

WideString ClGetHotkey(const WideString& Text) {
    WideString r;
    for (size_t i = 0; i + 1 < Text.size(); ++i)
        if (Text[i] == u'&') r = WideString(1, Text[i + 1]);
    return r;
}

WideString ClStripHotKey(const WideString& Text) {
    WideString r;
    bool removed = false;
    for (char16_t c : Text) {
        if (c == u'&' && !removed) {
            removed = true;
            continue;
        }
        removed = false;
        r += c;
    }
    return r;
}

void IterateMenus(TClMenuItem* A, TClMenuItem* B, const std::function<bool(TClMenuItem*)>& Visit) {
    int i = 0, j = 0;
    auto count = [](TClMenuItem* M) { return M != nullptr ? M->GetCount() : 0; };
    auto group = [](TClMenuItem* M, int K) { return int(M->GetItem(K)->GetGroupIndex()); };
    while (i < count(A) || j < count(B)) {
        int ga = i < count(A) ? group(A, i) : 255;
        int gb = j < count(B) ? group(B, j) : 255;
        int g = 0;
        if (gb < ga) {
            g = gb;
            for (; j < count(B) && group(B, j) <= g; ++j)
                if (Visit(B->GetItem(j))) return;
        } else {
            g = ga;
            for (; i < count(A) && group(A, i) <= g; ++i)
                if (Visit(A->GetItem(i))) return;
        }
        while (i < count(A) && group(A, i) <= g)
            ++i;
        while (j < count(B) && group(B, j) <= g)
            ++j;
    }
}

TClMenuOptions MenuOptionsOf(TMenu* Menu) {
    if (auto* m = dynamic_cast<TClMainMenu*>(Menu)) return m->GetOptions();
    if (auto* p = dynamic_cast<TClPopupMenu*>(Menu)) return p->GetOptions();
    return TClMenuOptions{};
}

} // namespace Clmenus

using namespace Clmenus;

// ---------------------------------------------------------------------------------------------------
// Construction

TClMenuItem::TClMenuItem(TComponent* AOwner) : TMenuItem(AOwner) {
    FLinks.Command = TMenuItem::GetCommand();
    FImageChangeLink = std::make_unique<TChangeLink>();
    FImageChangeLink->SetOnChange([this](TObject* Sender) { ImageListChange(Sender); });
}

TClMenuItem::~TClMenuItem() {
    Destroying();
    if (FLinks.Parent != nullptr) FLinks.Parent->Remove(this);
    while (!FItems.empty())
        delete FItems.front();
    if (FLinks.Merged != nullptr) {
        FLinks.Merged->FLinks.MergedWith = nullptr;
        FLinks.Merged = nullptr;
    }
    // An item merged into this one's menu forgets it, so that it never rebuilds a freed item.
    if (FLinks.MergedWith != nullptr) {
        FLinks.MergedWith->FLinks.Merged = nullptr;
        FLinks.MergedWith = nullptr;
    }
    if (FLinks.Handle != nullptr) {
        while (Windows::GetMenuItemCount(FLinks.Handle) > 0)
            Windows::RemoveMenu(FLinks.Handle, 0, MF_BYPOSITION);
        Windows::DestroyMenu(FLinks.Handle);
        FLinks.Handle = nullptr;
    }
    if (FSubMenuImages != nullptr) FSubMenuImages->UnRegisterChanges(FImageChangeLink.get());
}

bool TClMenuItem::Reading() const {
    return ComponentState().Contains(csReading);
}

// ---------------------------------------------------------------------------------------------------
// The tree

TClMenuItem* TClMenuItem::GetItem(int Index) const {
    if (FItems.empty()) MenuError("Index Error");
    if (Index < 0 || Index >= GetCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FItems[static_cast<size_t>(Index)];
}

void TClMenuItem::Insert(int Index, TClMenuItem* Item) {
    if (Item->FLinks.Parent != nullptr) MenuError("Menu Reinserted");
    if (Index < 0 || Index > GetCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    if (Index - 1 >= 0 && Index - 1 < GetCount() &&
        Item->FState.GroupIndex < FItems[static_cast<size_t>(Index - 1)]->FState.GroupIndex)
        Item->FState.GroupIndex = FItems[static_cast<size_t>(Index - 1)]->FState.GroupIndex;
    VerifyGroupIndex(Index, Item->FState.GroupIndex);
    FItems.insert(FItems.begin() + Index, Item);
    Item->FLinks.Parent = this;
    Item->FOnChange = [this](TObject* Sender, TMenuItem* Source, bool Rebuild) {
        SubItemChanged(Sender, Source, Rebuild);
    };
    if (FLinks.Handle != nullptr) RebuildHandle();
    MenuChanged(GetCount() == 1);
}

void TClMenuItem::Delete(int Index) {
    if (Index < 0 || Index >= GetCount()) MenuError("Index Error");
    TClMenuItem* item = FItems[static_cast<size_t>(Index)];
    FItems.erase(FItems.begin() + Index);
    item->FLinks.Parent = nullptr;
    item->FOnChange = nullptr;
    if (FLinks.Handle != nullptr) RebuildHandle();
    MenuChanged(GetCount() == 0);
}

void TClMenuItem::Add(TClMenuItem* Item) {
    Insert(GetCount(), Item);
}

void TClMenuItem::Remove(TClMenuItem* Item) {
    int i = IndexOf(Item);
    if (i < 0) MenuError("Menu Not Found");
    Delete(i);
}

void TClMenuItem::Clear() {
    while (!FItems.empty())
        delete FItems.back();
}

int TClMenuItem::IndexOf(const TClMenuItem* Item) const {
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

TClMenuItem* TClMenuItem::Find(const WideString& ACaption) const {
    const WideString wanted = ClStripHotKey(ACaption);
    for (TClMenuItem* i : FItems)
        if (Clstrutils::WideSameText(wanted, ClStripHotKey(i->FState.Caption))) return i;
    return nullptr;
}

int TClMenuItem::GetMenuIndex() const {
    return FLinks.Parent != nullptr ? FLinks.Parent->IndexOf(this) : -1;
}

void TClMenuItem::SetMenuIndex(int Value) {
    TClMenuItem* p = FLinks.Parent;
    if (p == nullptr) return;
    Value = std::clamp(Value, 0, p->GetCount() - 1);
    if (Value == GetMenuIndex()) return;
    p->Remove(this);
    p->Insert(Value, this);
}

TMenu* TClMenuItem::GetParentMenu() const {
    const TClMenuItem* m = this;
    while (m->FLinks.Parent != nullptr)
        m = m->FLinks.Parent;
    return m->FLinks.Menu;
}

// ---------------------------------------------------------------------------------------------------
// Groups, radio items, state

void TClMenuItem::VerifyGroupIndex(int Position, uint8_t Value) {
    for (int i = 0; i < GetCount(); ++i) {
        TClMenuItem* item = FItems[static_cast<size_t>(i)];
        if (i < Position) {
            if (item->FState.GroupIndex > Value) MenuError("Group Index Too Low");
        } else if (item->FState.GroupIndex < Value) {
            item->FState.GroupIndex = Value;
        }
    }
}

void TClMenuItem::TurnSiblingsOff() {
    if (FLinks.Parent == nullptr) return;
    for (TClMenuItem* i : std::vector<TClMenuItem*>(FLinks.Parent->FItems))
        if (i != this && i->FState.RadioItem && i->FState.GroupIndex == FState.GroupIndex)
            i->SetChecked(false);
}

void TClMenuItem::SetGroupIndex(uint8_t Value) {
    if (FState.GroupIndex == Value) return;
    if (FLinks.Parent != nullptr) FLinks.Parent->VerifyGroupIndex(FLinks.Parent->IndexOf(this), Value);
    FState.GroupIndex = Value;
    if (FState.RadioItem && FState.Checked) TurnSiblingsOff();
}

void TClMenuItem::SetChecked(bool Value) {
    if (FState.Checked == Value) return;
    FState.Checked = Value;
    if (FLinks.Parent != nullptr && FLinks.Parent->HandleAllocated() && !Reading())
        Windows::CheckMenuItem(FLinks.Parent->FLinks.Handle, FLinks.Command,
                               MF_BYCOMMAND | (Value ? MF_CHECKED : MF_UNCHECKED));
    if (Value && FState.RadioItem) TurnSiblingsOff();
}

void TClMenuItem::SetRadioItem(bool Value) {
    if (FState.RadioItem == Value) return;
    FState.RadioItem = Value;
    if (FState.Checked && FState.RadioItem) TurnSiblingsOff();
    MenuChanged(true);
}

void TClMenuItem::SetEnabled(bool Value) {
    if (FState.Enabled == Value) return;
    FState.Enabled = Value;
    TClMenuItem* p = FLinks.Parent;
    if ((Cltools::IsWinNT && GetCount() > 0) || (p != nullptr && p->FLinks.MergedWith != nullptr)) {
        MenuChanged(true);
    } else {
        if (p != nullptr && p->HandleAllocated() && !Reading())
            Windows::EnableMenuItem(p->FLinks.Handle, FLinks.Command,
                                    MF_BYCOMMAND | (Value ? MF_ENABLED : MF_DISABLED | MF_GRAYED));
        MenuChanged(false);
    }
    UpdateDisabledImage();
}

void TClMenuItem::UpdateDisabledImage() {
    TCustomImageList* list = MenuImages(GetParentMenu());
    if (FState.Enabled || list == nullptr || FState.ImageIndex < 0 || FState.ImageIndex >= list->GetCount()) {
        FDisabledImage.reset();
        return;
    }
    if (FDisabledImage != nullptr) return;
    // A monochrome copy of the list image: what is not the background becomes black.
    auto image = std::make_unique<TBitmap>();
    image->SetMonochrome(true);
    image->SetSize(list->GetWidth(), list->GetHeight());
    TCanvas* c = image->GetCanvas();
    c->GetBrush()->SetColor(clWhite);
    c->FillRect(TRect{0, 0, list->GetWidth(), list->GetHeight()});
    Windows::ImageList_DrawEx(list->GetHandle(), FState.ImageIndex, c->GetHandle(), 0, 0, 0, 0, CLR_DEFAULT,
                              CLR_DEFAULT, ILD_NORMAL);
    FDisabledImage = std::move(image);
}

void TClMenuItem::SetDefault(bool Value) {
    if (FState.Default == Value) return;
    if (Value && FLinks.Parent != nullptr)
        for (TClMenuItem* i : FLinks.Parent->FItems)
            if (i != this) i->FState.Default = false;
    FState.Default = Value;
    MenuChanged(true);
}

void TClMenuItem::SetVisible(bool Value) {
    if (FState.Visible == Value) return;
    FState.Visible = Value;
    MenuChanged(true);
}

void TClMenuItem::SetImageIndex(int32_t Value) {
    if (FState.ImageIndex == Value) return;
    FState.ImageIndex = Value;
    if (!FState.Enabled) {
        FDisabledImage.reset();
        UpdateDisabledImage();
    }
    MenuChanged(true);
}

void TClMenuItem::SetBreak(TMenuBreak Value) {
    if (FState.Break == Value) return;
    FState.Break = Value;
    MenuChanged(true);
}

void TClMenuItem::SetShortCut(TShortCut Value) {
    if (FState.ShortCut == Value) return;
    FState.ShortCut = Value;
    MenuChanged(true);
}

void TClMenuItem::SetCaption(const WideString& Value) {
    if (FState.Caption == Value) return;
    FState.Caption = Value;
    {
        TFlagScope mirroring(FMirroring, true);
        TMenuItem::SetCaption(Codepages::WideToAnsi(Value));
    }
    MenuChanged(true);
}

void TClMenuItem::SetHint(const WideString& Value) {
    if (FState.Hint == Value) return;
    FState.Hint = Value;
    TMenuItem::SetHint(Clstrutils::CreateUnicodeHintString(Value));
}

TBitmap* TClMenuItem::GetBitmap() {
    if (FBitmap == nullptr) FBitmap = std::make_unique<TBitmap>();
    FBitmap->SetTransparent(true);
    return FBitmap.get();
}

void TClMenuItem::SetBitmap(TBitmap* Value) {
    GetBitmap()->Assign(Value);
    MenuChanged(false);
}

void TClMenuItem::SetSubMenuImages(TCustomImageList* Value) {
    if (FSubMenuImages == Value) return;
    if (FSubMenuImages != nullptr) FSubMenuImages->UnRegisterChanges(FImageChangeLink.get());
    FSubMenuImages = Value;
    if (Value != nullptr) {
        Value->RegisterChanges(FImageChangeLink.get());
        Value->FreeNotification(this);
    }
    UpdateItems();
}

void TClMenuItem::ImageListChange(TObject* Sender) {
    if (Sender == FSubMenuImages) UpdateItems();
}

// ---------------------------------------------------------------------------------------------------
// Changes

void TClMenuItem::MenuChanged(bool Rebuild) {
    // The framework's ANSI caption changing with ours is one change, reported once.
    if (FMirroring) return;
    TMenuItem* source = (FLinks.Parent == nullptr && IsLibraryMenu(Owner())) ? nullptr : this;
    if (FOnChange) FOnChange(this, source, Rebuild);
}

void TClMenuItem::SubItemChanged(TObject*, TMenuItem* Source, bool Rebuild) {
    if (Rebuild && (FLinks.Handle != nullptr || FLinks.MergedWith != nullptr)) RebuildHandle();
    if (FLinks.Parent != nullptr)
        FLinks.Parent->SubItemChanged(this, Source, false);
    else if (auto* m = dynamic_cast<TClMainMenu*>(Owner()))
        m->ItemChanged();
}

void TClMenuItem::UpdateItems() {
    IterateMenus(FLinks.Merged, this, [](TClMenuItem* Child) {
        Child->UpdateItems();
        Child->SubItemChanged(Child, Child, true);
        return false;
    });
}

void TClMenuItem::DesignRebuild() {
    if (ComponentState().Contains(csDesigning)) RebuildHandle();
}

void TClMenuItem::UpdateCommand() {
    FLinks.Command = TMenuItem::GetCommand();
}

// ---------------------------------------------------------------------------------------------------
// The system menu

HMENU TClMenuItem::GetHandle() {
    if (FLinks.Handle == nullptr) {
        FLinks.Handle = dynamic_cast<TPopupMenu*>(Owner()) != nullptr ? Windows::CreatePopupMenu()
                                                                      : Windows::CreateMenu();
        if (FLinks.Handle == nullptr) MenuError("Out Of Resources");
        PopulateMenu();
    }
    return FLinks.Handle;
}

void TClMenuItem::PopulateMenu() {
    const bool rtl = FLinks.Menu != nullptr && MenuOptionsOf(FLinks.Menu).RightToLeft;
    HMENU h = FLinks.Handle;
    IterateMenus(FLinks.Merged, this, [h, rtl](TClMenuItem* Child) {
        Child->AppendTo(h, rtl);
        return false;
    });
}

void TClMenuItem::AppendTo(HMENU Menu, bool ARightToLeft) {
    if (!FState.Visible) return;
    TMenu* menu = GetParentMenu();
    if (menu == nullptr) return;
    WideString text = FState.Caption;
    const bool separator = FState.Caption == LineCaption;
    MENUITEMINFOA mii;
    mii.cbSize = 44;
    mii.fMask = MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_CHECKMARKS | MIIM_TYPE | MIIM_DATA;
    const bool barItem = FLinks.Parent != nullptr && FLinks.Parent->FLinks.Parent == nullptr &&
                         dynamic_cast<TClMainMenu*>(FLinks.Parent->Owner()) != nullptr;
    if (GetCount() > 0)
        mii.hSubMenu = GetHandle();
    else if (FState.ShortCut != 0 && !separator && !barItem)
        text += u"\t" + Codepages::AnsiToWide(Menus::ShortCutToText(FState.ShortCut));
    mii.fType = (FState.RadioItem ? MFT_RADIOCHECK : 0u) | (FState.Break == mbBreak ? MFT_MENUBREAK : 0u) |
                (FState.Break == mbBarBreak ? MFT_MENUBARBREAK : 0u) | (separator ? MFT_SEPARATOR : 0u) |
                (ARightToLeft ? MFT_RIGHTORDER | MFT_RIGHTJUSTIFY : 0u) |
                (IsLibraryMenu(menu) ? MFT_OWNERDRAW : 0u);
    mii.fState = (FState.Checked ? MFS_CHECKED : 0u) | (FState.Enabled ? 0u : MFS_DISABLED | MFS_GRAYED) |
                 (FState.Default ? MFS_DEFAULT : 0u);
    mii.wID = FLinks.Command;
    mii.dwItemData = 0;
    AnsiString ansi = Codepages::WideToAnsi(text);
    mii.dwTypeData = ansi.data();
    mii.cch = static_cast<UINT>(ansi.size());
    Windows::InsertMenuItemA(Menu, 0xFFFFFFFFu, true, &mii);
}

void TClMenuItem::RebuildHandle() {
    if (ComponentState().Contains(csDestroying)) return;
    if (Reading()) {
        FLinks.RebuildPending = true;
        return;
    }
    if (FLinks.MergedWith != nullptr) {
        FLinks.MergedWith->RebuildHandle();
        return;
    }
    HMENU h = GetHandle();
    while (Windows::GetMenuItemCount(h) > 0)
        Windows::RemoveMenu(h, 0, MF_BYPOSITION);
    PopulateMenu();
    MenuChanged(false);
}

void TClMenuItem::MergeWith(TClMenuItem* Item) {
    if (FLinks.Merged == Item) return;
    if (FLinks.Merged != nullptr) FLinks.Merged->FLinks.MergedWith = nullptr;
    FLinks.Merged = Item;
    if (Item != nullptr) Item->FLinks.MergedWith = this;
    RebuildHandle();
}

// ---------------------------------------------------------------------------------------------------
// Clicks

void TClMenuItem::Click() {
    if (!FState.Enabled) return;
    Actnlist::ClientClick(this, FOnClick, FOnClickId, FActionLink.get());
}

void TClMenuItem::InitiateAction() {
    if (FActionLink != nullptr) FActionLink->Update();
}

void TClMenuItem::InitiateActions() {
    for (TClMenuItem* i : std::vector<TClMenuItem*>(FItems))
        i->InitiateAction();
}

// ---------------------------------------------------------------------------------------------------
// Streaming

TComponent* TClMenuItem::GetParentComponent() const {
    if (FLinks.Parent != nullptr && FLinks.Parent->FLinks.Menu != nullptr) return FLinks.Parent->FLinks.Menu;
    return FLinks.Parent;
}

void TClMenuItem::SetParentComponent(TComponent* Value) {
    if (FLinks.Parent != nullptr) FLinks.Parent->Remove(this);
    if (auto* m = dynamic_cast<TClMainMenu*>(Value))
        m->GetItems()->Add(this);
    else if (auto* p = dynamic_cast<TClPopupMenu*>(Value))
        p->GetItems()->Add(this);
    else if (auto* i = dynamic_cast<TClMenuItem*>(Value))
        i->Add(this);
}

void TClMenuItem::GetChildren(const TGetChildProc& Proc, TComponent*) {
    for (TClMenuItem* i : std::vector<TClMenuItem*>(FItems))
        Proc(i);
}

void TClMenuItem::SetChildOrder(TComponent* Child, int Order) {
    if (auto* i = dynamic_cast<TClMenuItem*>(Child)) i->SetMenuIndex(Order);
}

void TClMenuItem::DefineProperties(TFiler* Filer) {
    TMenuItem::DefineProperties(Filer);
    // The shortcut as older files wrote it: read, never written.
    Filer->DefineProperty(
        "ShortCutText", [this](TReader* R) { SetShortCut(Menus::TextToShortCut(R->ReadString())); }, nullptr,
        false);
}

void TClMenuItem::Loaded() {
    TMenuItem::Loaded();
    if (TBasicAction* action = GetAction()) ActionChange(action, true);
    if (FLinks.RebuildPending) {
        FLinks.RebuildPending = false;
        RebuildHandle();
    }
}

void TClMenuItem::Notification(TComponent* AComponent, TOperation Operation) {
    TMenuItem::Notification(AComponent, Operation);
    if (Operation != opRemove || AComponent == nullptr) return;
    if (static_cast<void*>(AComponent) == static_cast<void*>(FSubMenuImages)) FSubMenuImages = nullptr;
    if (static_cast<void*>(AComponent) == static_cast<void*>(GetAction())) SetAction(nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Actions

TBasicAction* TClMenuItem::GetAction() const {
    return FActionLink != nullptr ? FActionLink->GetAction() : nullptr;
}

void TClMenuItem::SetAction(TBasicAction* Value) {
    if (Value == nullptr) {
        FActionLink.reset();
        return;
    }
    if (Value == GetAction()) return;
    Actnlist::LinkTo(this, FActionLink, GetActionLinkClass(), Value,
                     [this](TObject* Sender) { DoActionChange(Sender); });
    ActionChange(Value, Value->ComponentState().Contains(csLoading));
    Value->FreeNotification(this);
}

TActionLinkClass TClMenuItem::GetActionLinkClass() {
    return ActionLinkClass<TMenuActionLink>();
}

void TClMenuItem::DoActionChange(TObject* Sender) {
    if (Sender != nullptr && Sender == GetAction()) ActionChange(Sender, false);
}

void TClMenuItem::ActionChange(TObject* Sender, bool CheckDefaults) {
    auto* a = dynamic_cast<TCustomAction*>(Sender);
    if (a == nullptr) return;
    if (!CheckDefaults || FState.Caption.empty()) SetCaption(Codepages::AnsiToWide(a->GetCaption()));
    if (!CheckDefaults || !FState.Checked) SetChecked(a->GetChecked());
    if (!CheckDefaults || FState.Enabled) SetEnabled(a->GetEnabled());
    if (!CheckDefaults || GetHelpContext() == 0) SetHelpContext(a->GetHelpContext());
    if (!CheckDefaults || FState.Hint.empty()) SetHint(Codepages::AnsiToWide(a->GetHint()));
    if (!CheckDefaults || FState.ImageIndex == -1) SetImageIndex(a->GetImageIndex());
    if (!CheckDefaults || FState.ShortCut == 0) SetShortCut(a->GetShortCut());
    if (!CheckDefaults || FState.Visible) SetVisible(a->GetVisible());
    if (!CheckDefaults || !FOnClick) SetOnClick(a->GetOnExecute(), a->GetOnExecuteId());
}

void TClMenuItem::AssignTo(TPersistent* Dest) {
    auto* a = dynamic_cast<TCustomAction*>(Dest);
    if (a == nullptr) {
        TMenuItem::AssignTo(Dest);
        return;
    }
    a->SetEnabled(FState.Enabled);
    a->SetHelpContext(GetHelpContext());
    a->SetHint(Codepages::WideToAnsi(FState.Hint));
    a->SetImageIndex(FState.ImageIndex);
    a->SetCaption(Codepages::WideToAnsi(FState.Caption));
    a->SetVisible(FState.Visible);
    a->SetOnExecute(FOnClick);
}

// The links of menu items

TMenuActionLink::TMenuActionLink(TObject* AClient) : TActionLink(AClient) {
    TMenuActionLink::AssignClient(AClient);
}

void TMenuActionLink::AssignClient(TObject* AClient) {
    FClient = dynamic_cast<TClMenuItem*>(AClient);
    if (FClient == nullptr) throw EInvalidCast("Invalid class typecast");
}

bool TMenuActionLink::IsOnExecuteLinked() {
    return TActionLink::IsOnExecuteLinked() &&
           Actnlist::SameHandler(FClient->GetOnClick(), FClient->GetOnClickId(), FAction);
}

bool TMenuActionLink::IsCaptionLinked() {
    return TActionLink::IsCaptionLinked() &&
           FClient->GetCaption() == Codepages::AnsiToWide(CustomAction()->GetCaption());
}

bool TMenuActionLink::IsCheckedLinked() {
    return TActionLink::IsCheckedLinked() && FClient->GetChecked() == CustomAction()->GetChecked();
}

bool TMenuActionLink::IsEnabledLinked() {
    return TActionLink::IsEnabledLinked() && FClient->GetEnabled() == CustomAction()->GetEnabled();
}

bool TMenuActionLink::IsHintLinked() {
    return TActionLink::IsHintLinked() &&
           FClient->GetHint() == Codepages::AnsiToWide(CustomAction()->GetHint());
}

bool TMenuActionLink::IsImageIndexLinked() {
    return TActionLink::IsImageIndexLinked() && FClient->GetImageIndex() == CustomAction()->GetImageIndex();
}

bool TMenuActionLink::IsShortCutLinked() {
    return TActionLink::IsShortCutLinked() && FClient->GetShortCut() == CustomAction()->GetShortCut();
}

bool TMenuActionLink::IsVisibleLinked() {
    return TActionLink::IsVisibleLinked() && FClient->GetVisible() == CustomAction()->GetVisible();
}

void TMenuActionLink::SetCaption(const AnsiString& Value) {
    if (IsCaptionLinked()) FClient->SetCaption(Codepages::AnsiToWide(Value));
}

void TMenuActionLink::SetChecked(bool Value) {
    if (IsCheckedLinked()) FClient->SetChecked(Value);
}

void TMenuActionLink::SetEnabled(bool Value) {
    if (IsEnabledLinked()) FClient->SetEnabled(Value);
}

void TMenuActionLink::SetHelpContext(int Value) {
    if (IsHelpContextLinked()) FClient->SetHelpContext(Value);
}

void TMenuActionLink::SetHint(const AnsiString& Value) {
    if (IsHintLinked()) FClient->SetHint(Codepages::AnsiToWide(Value));
}

void TMenuActionLink::SetImageIndex(int Value) {
    if (IsImageIndexLinked()) FClient->SetImageIndex(Value);
}

void TMenuActionLink::SetShortCut(TShortCut Value) {
    if (IsShortCutLinked()) FClient->SetShortCut(Value);
}

void TMenuActionLink::SetVisible(bool Value) {
    if (IsVisibleLinked()) FClient->SetVisible(Value);
}

void TMenuActionLink::SetOnExecute(const TNotifyEvent& Value, THandlerId Id) {
    if (IsOnExecuteLinked()) FClient->SetOnClick(Value, Id);
}

// ---------------------------------------------------------------------------------------------------
// Published properties

namespace {

// A property that the item's action supplies is not stored: the action gives it again at load.
template <bool (TMenuActionLink::*IsLinked)()> bool NotLinked(TObject* O) {
    TMenuActionLink* link = static_cast<TClMenuItem*>(O)->GetActionLink();
    return link == nullptr || !(link->*IsLinked)();
}

} // namespace

const TClassInfo& TClMenuItem::ClassTypeInfo() {
    using L = TMenuActionLink;
    static const TClassInfo info(
        "TClMenuItem", &TMenuItem::ClassTypeInfo(),
        {KELVOR_PROPERTY(TClMenuItem, Action),
         KELVOR_PROPERTY(TClMenuItem, Bitmap).SetStoredIf([](TObject* O) {
             auto* i = static_cast<TClMenuItem*>(O);
             return i->FBitmap != nullptr && !i->FBitmap->GetEmpty();
         }),
         KELVOR_PROPERTY(TClMenuItem, Break).SetDefault(mbNone),
         KELVOR_PROPERTY(TClMenuItem, Caption).SetStoredIf(NotLinked<&L::IsCaptionLinked>),
         KELVOR_PROPERTY(TClMenuItem, Checked).SetDefault(0).SetStoredIf(NotLinked<&L::IsCheckedLinked>),
         KELVOR_PROPERTY(TClMenuItem, SubMenuImages), KELVOR_PROPERTY(TClMenuItem, Default).SetDefault(0),
         KELVOR_PROPERTY(TClMenuItem, Enabled).SetDefault(1).SetStoredIf(NotLinked<&L::IsEnabledLinked>),
         KELVOR_PROPERTY(TClMenuItem, GroupIndex).SetDefault(0),
         KELVOR_PROPERTY(TClMenuItem, Hint).SetStoredIf(NotLinked<&L::IsHintLinked>),
         KELVOR_PROPERTY(TClMenuItem, ImageIndex)
             .SetDefault(-1)
             .SetStoredIf(NotLinked<&L::IsImageIndexLinked>),
         KELVOR_PROPERTY(TClMenuItem, RadioItem).SetDefault(0),
         KELVOR_PROPERTY(TClMenuItem, ShortCut).SetDefault(0).SetStoredIf(NotLinked<&L::IsShortCutLinked>),
         KELVOR_PROPERTY(TClMenuItem, Visible).SetDefault(1).SetStoredIf(NotLinked<&L::IsVisibleLinked>)},
        TypInfo::ComponentFactory<TClMenuItem>());
    return info;
}

const TClassInfo& TClMenu::ClassTypeInfo() {
    static const TClassInfo info("TClMenu", &TMenu::ClassTypeInfo(), {},
                                 TypInfo::ComponentFactory<TClMenu>());
    return info;
}
