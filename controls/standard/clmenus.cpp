// TClMenuItem: the item tree, groups and radio items, state, the system menu built from the items,
// merging, streaming and the hot-key routines.
#include "controls/standard/clmenus.h"

#include "controls/foundation/clstrutils.h"
#include "controls/foundation/cltools.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>

// Keeps a tree of menu items and mirrors it into system menus that are made on demand. Setters
// store the new value and then call MenuChanged, which fires the item's OnChange; Insert points
// that event at the parent's SubItemChanged, which may rebuild the parent's system menu and climbs
// to the root, where a main menu is told. GetHandle creates a system menu and PopulateMenu fills
// it; RebuildHandle refills it, or sets RebuildPending for FlushRebuild to act on later. Merged
// and MergedWith are the two ends of one link between items whose children IterateMenus
// interleaves by group index. The action links at the end pass an action's changes on to an item
// for as long as the two still agree.
KELVOR_ENUM_TYPEINFO(TDrawStyle, "tdsNormal", "tdsOfficeXP", "tdsWindowsXP")

using namespace Types;

namespace {

// AppendTo compares the whole caption with this, so "-" makes a separator while "-x" is an
// ordinary entry.
const WideString LineCaption = u"-";

// Null gives false. The answer decides whether AppendTo makes entries owner-drawn and whether
// MenuChanged reports a root item as the source of a change.
bool IsLibraryMenu(const TComponent* C) {
    return dynamic_cast<const TClMainMenu*>(C) != nullptr || dynamic_cast<const TClPopupMenu*>(C) != nullptr;
}

// No menu gives no list, so UpdateDisabledImage treats an item outside a menu like one without
// images.
TCustomImageList* MenuImages(TMenu* Menu) {
    if (auto* m = dynamic_cast<TClMainMenu*>(Menu)) return m->GetImages();
    return Menu != nullptr ? Menu->GetImages() : nullptr;
}

// Appends Item and the items below it to List, each before its own items.
void AppendSubtree(TClMenuItem* Item, std::vector<TComponent*>& List) {
    // An explicit stack replaces recursion, so a deep tree costs heap memory and not call stack.
    std::vector<TClMenuItem*> pending{Item};
    while (!pending.empty()) {
        TClMenuItem* i = pending.back();
        pending.pop_back();
        List.push_back(i);
        // Children are pushed last first so that they are popped in menu order: an item A with
        // children B and C gives A, B, what is below B, then C.
        for (int k = i->GetCount(); k-- > 0;)
            pending.push_back(i->GetItem(k));
    }
}

// Takes every entry out of a system menu (their submenus stay), the last first, so that no entry moves.
void RemoveEntries(HMENU Menu) {
    // The count is read once. With three entries the positions removed are 2, 1 and 0; a failed
    // count of -1 skips the loop.
    for (int n = Windows::GetMenuItemCount(Menu); n > 0; --n)
        Windows::RemoveMenu(Menu, static_cast<UINT>(n - 1), MF_BYPOSITION);
}

[[noreturn]] void MenuError(const char* Text) {
    throw EMenuError(Text);
}

} // namespace

namespace Clmenus {

// The last marked letter wins: "&Open &As" gives "A". Writing the bound as i + 1 keeps an
// ampersand at the very end from reading past the text, and keeps an empty text from wrapping the
// unsigned size.
WideString ClGetHotkey(const WideString& Text) {
    WideString r;
    for (size_t i = 0; i + 1 < Text.size(); ++i)
        if (Text[i] == u'&') r = WideString(1, Text[i + 1]);
    return r;
}

// A single ampersand is dropped and the second of a pair is kept: "Save && E&xit" becomes "Save &
// Exit". The flag is cleared by each character that is kept, so in "&&&x" the first and third go
// and "&x" is left.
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

// Walks two lists, both sorted by group index, as one. Where both have a group, A's items stand in
// for B's: with groups 1, 3 in A and 0, 1, 2 in B the visits are B's 0, A's 1, B's 2, A's 3.
// Either item may be null and then counts as empty, and a Visit that returns true ends the walk.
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
        // The side just visited has already moved past g, so these loops matter for the other
        // side: they drop its items of the same group, which is how A's group replaces B's.
        while (i < count(A) && group(A, i) <= g)
            ++i;
        while (j < count(B) && group(B, j) <= g)
            ++j;
    }
}

// Other kinds of menu, and null, get default options, so callers need no test of their own.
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
    // Takes over the command id the base class gave the item; UpdateCommand copies it again when
    // it has changed.
    FParts.Set(KELVOR_PART(State.Links.Command), TMenuItem::GetCommand(), "Create", pcNone);
    FImageChangeLink = std::make_unique<TChangeLink>();
    // The link belongs to the item and the destructor takes it off the image list, so the list
    // does not call back into a freed item.
    FImageChangeLink->SetOnChange([this](TObject* Sender) { ImageListChange(Sender); });
}

// The order matters: the item leaves its parent while still whole, then frees its children, then
// undoes its merge links, and gives up its own system menu last.
TClMenuItem::~TClMenuItem() {
    // Marks the item as going, which makes RebuildHandle return at once. The children freed below
    // each call Remove on this item, and without the mark each would refill a menu that is about
    // to be destroyed.
    Destroying();
    const TClMenuItemLinks& links = FParts.State().Links;
    if (links.Parent != nullptr) links.Parent->Remove(this);
    // The last item first: each one then leaves this list and its owner's at their ends, so that
    // freeing many items costs in proportion to them.
    while (!FParts.State().Items.empty())
        delete FParts.State().Items.back();
    // The merged item is not owned and lives on, so both ends of the link are cleared and it keeps
    // no pointer to this one.
    if (TClMenuItem* merged = links.Merged) {
        merged->FParts.Set(KELVOR_PART(State.Links.MergedWith), nullptr, "Destroy", pcNone);
        FParts.Set(KELVOR_PART(State.Links.Merged), nullptr, "Destroy", pcNone);
    }
    // The item this one is merged into forgets it, so that it never rebuilds from a freed item, and
    // drops the entries of this one's children from its system menu (their submenus are gone with
    // them).
    if (TClMenuItem* with = links.MergedWith) {
        with->FParts.Set(KELVOR_PART(State.Links.Merged), nullptr, "Destroy", pcNone);
        FParts.Set(KELVOR_PART(State.Links.MergedWith), nullptr, "Destroy", pcNone);
        // Must come after both ends are cleared: the refill walks GetMerged, which would otherwise
        // still lead to this item.
        with->RebuildEntries();
    }
    if (links.Handle != nullptr) {
        FParts.Mutate("Destroy", pcNone, [&](auto& parts) {
            // Entries of a merged item's children can still be here, and their submenus belong to
            // items that live on. DestroyMenu destroys submenus that are still attached, so the
            // entries are detached first.
            RemoveEntries(parts.State.Links.Handle);
            Windows::DestroyMenu(parts.State.Links.Handle);
            parts.State.Links.Handle = nullptr;
        });
    }
    if (TCustomImageList* images = FParts.Options().SubMenuImages)
        images->UnRegisterChanges(FImageChangeLink.get());
}

bool TClMenuItem::Reading() const {
    return ComponentState().Contains(csReading);
}

// Null when the item is in no menu or its menu is not a TClMenuHost; callers test for it.
TClMenuHost* TClMenuItem::Host() const {
    return dynamic_cast<TClMenuHost*>(GetParentMenu());
}

void TClMenuItem::LookChanged() {
    if (TClMenuHost* host = Host()) host->ScheduleLayout();
    // The items of a menu merged into another are shown by that one too: it lays them out and draws
    // them again (a main menu its bar), as it does its own.
    const TClMenuItem* root = this;
    // The merge link of a menu sits on its root item, so it is looked for there and not on the
    // item that changed.
    while (root->GetParent() != nullptr)
        root = root->GetParent();
    if (TClMenuItem* with = root->GetMergedWith())
        if (TClMenuHost* host = with->Host()) host->ScheduleLayout();
}

// Edits the item's one entry in place where that will do. Without a system menu in the parent
// there is nothing to edit, since PopulateMenu reads the current state when the menu is made.
// While the menu is tracked, the parent goes through RebuildHandle, which can put the work off to
// the layout step.
void TClMenuItem::ChangeEntry(const std::function<void(HMENU Menu)>& Change) {
    TClMenuItem* parent = FParts.State().Links.Parent;
    if (parent == nullptr || !parent->HandleAllocated() || Reading()) return;
    TClMenuHost* host = Host();
    if (host != nullptr && host->Tracked())
        parent->RebuildHandle();
    else
        Change(parent->FParts.State().Links.Handle);
}

// ---------------------------------------------------------------------------------------------------
// The tree

TClMenuItem* TClMenuItem::GetItem(int Index) const {
    // An item without children raises EMenuError whatever the index; one with children raises
    // EListError for an index outside 0 to count - 1.
    if (FParts.State().Items.empty()) MenuError("Index Error");
    if (Index < 0 || Index >= GetCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FParts.State().Items[static_cast<size_t>(Index)];
}

// The item must have no parent, so moving one means Remove first. Index may equal the count, which
// appends.
void TClMenuItem::Insert(int Index, TClMenuItem* Item) {
    if (Item->GetParent() != nullptr) MenuError("Menu Reinserted");
    if (Index < 0 || Index > GetCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    // Keeps group indexes from decreasing along the menu: an item of group 1 put after one of
    // group 3 becomes group 3. Raising it here also means that VerifyGroupIndex below finds
    // nothing too low before it and goes on to lift the items that follow.
    if (Index - 1 >= 0 && Index - 1 < GetCount()) {
        const uint8_t before = GetItem(Index - 1)->GetGroupIndex();
        if (Item->GetGroupIndex() < before)
            Item->FParts.Set(KELVOR_PART(Options.GroupIndex), before, "Insert", pcNone);
    }
    VerifyGroupIndex(Index, Item->GetGroupIndex());
    ChangeShown(
        "Insert", [&](auto& parts) { parts.State.Items.insert(parts.State.Items.begin() + Index, Item); },
        [&] {
            // Parent and event are set before the rebuild, because AppendTo finds the item's menu
            // by climbing through its parent and adds no entry without one.
            Item->FParts.Set(KELVOR_PART(State.Links.Parent), this, "Insert");
            Item->FParts.Set(
                KELVOR_PART(Events.OnChange),
                [this](TObject* Sender, TMenuItem* Source, bool Rebuild) {
                    SubItemChanged(Sender, Source, Rebuild);
                },
                "Insert");
            RebuildEntries();
            // The first child turns this item's own entry into one that opens a submenu, so the
            // parent's menu has to be rebuilt. Later children change what is in that submenu and
            // leave the entry as it is.
            MenuChanged(GetCount() == 1);
        });
}

// Takes the item out without freeing it; the caller decides what becomes of it. Clear, by
// contrast, frees the items.
void TClMenuItem::Delete(int Index) {
    if (Index < 0 || Index >= GetCount()) MenuError("Index Error");
    TClMenuItem* item = FParts.State().Items[static_cast<size_t>(Index)];
    ChangeShown(
        "Delete", [&](auto& parts) { parts.State.Items.erase(parts.State.Items.begin() + Index); },
        [&] {
            // The links are cut before the menus are told, so later changes to the removed item no
            // longer reach this one.
            item->FParts.Set(KELVOR_PART(State.Links.Parent), nullptr, "Delete");
            item->FParts.Set(KELVOR_PART(Events.OnChange), nullptr, "Delete");
            RebuildEntries();
            // With its last child gone this item's entry must stop opening a submenu, so the
            // parent's menu is rebuilt; this is the reverse of the first Insert.
            MenuChanged(GetCount() == 0);
        });
}

void TClMenuItem::Add(TClMenuItem* Item) {
    FParts.Mutate("Add", pcNone, [&] { Insert(GetCount(), Item); });
}

// Raises an error when Item is not a direct child. Like Delete, it does not free the item.
void TClMenuItem::Remove(TClMenuItem* Item) {
    int i = IndexOf(Item);
    if (i < 0) MenuError("Menu Not Found");
    FParts.Mutate("Remove", pcNone, [&] { Delete(i); });
}

void TClMenuItem::Clear() {
    if (FParts.State().Items.empty()) return;
    std::vector<TClMenuItem*> gone;
    // Swapping the list out leaves this item empty before anything is freed, so nothing can reach
    // a dying child through it.
    ChangeShown(
        "Clear", [&](auto& parts) { gone.swap(parts.State.Items); },
        [&] {
            for (TClMenuItem* i : gone) {
                i->FParts.Set(KELVOR_PART(State.Links.Parent), nullptr, "Clear");
                i->FParts.Set(KELVOR_PART(Events.OnChange), nullptr, "Clear");
            }
            // The items and theirs go together, each freed before the item above it: none is told of the
            // others going (each told of each made clearing many cost the square of their number),
            // and the items above, going too, never rebuild their system menus.
            std::vector<TComponent*> group;
            for (TClMenuItem* i : gone)
                AppendSubtree(i, group);
            TComponent::FreeTogether(std::move(group));
            // The system menu is rebuilt once, without them.
            RebuildEntries();
            MenuChanged(true);
        });
}

// Gives -1 when Item is not a direct child.
int TClMenuItem::IndexOf(const TClMenuItem* Item) const {
    const auto& items = FParts.State().Items;
    // The last item is where an item that goes is found when its parent frees its items.
    if (!items.empty() && items.back() == Item) return static_cast<int>(items.size()) - 1;
    auto it = std::find(items.begin(), items.end(), Item);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

// Looks at direct children and returns the first match, or null. Hot-key marks are stripped on
// both sides, so "&Open" finds an item captioned "O&pen".
TClMenuItem* TClMenuItem::Find(const WideString& ACaption) const {
    const WideString wanted = ClStripHotKey(ACaption);
    for (TClMenuItem* i : FParts.State().Items)
        if (Clstrutils::WideSameText(wanted, ClStripHotKey(i->GetCaption()))) return i;
    return nullptr;
}

int TClMenuItem::GetMenuIndex() const {
    return GetParent() != nullptr ? GetParent()->IndexOf(this) : -1;
}

// Value is the position the item ends up at. With four items a Value of 9 becomes 3; Remove leaves
// three, and inserting at 3 puts the item at the end. Since the move goes through Insert, it may
// raise group indexes, the item's own included.
void TClMenuItem::SetMenuIndex(int Value) {
    TClMenuItem* p = GetParent();
    if (p == nullptr) return;
    Value = std::clamp(Value, 0, p->GetCount() - 1);
    if (Value == GetMenuIndex()) return;
    FParts.Mutate("SetMenuIndex", pcNone, [&] {
        p->Remove(this);
        p->Insert(Value, this);
    });
}

// The menu is read from the root item's link. A tree that hangs in no menu gives null.
TMenu* TClMenuItem::GetParentMenu() const {
    const TClMenuItem* m = this;
    while (m->GetParent() != nullptr)
        m = m->GetParent();
    return m->FParts.State().Links.Menu;
}

// ---------------------------------------------------------------------------------------------------
// Groups, radio items, state

void TClMenuItem::VerifyGroupIndex(int Position, uint8_t Value) {
    // Group indexes never decrease along a menu: the item just before Position has the highest group
    // of those before it, and the items from Position on that are lower than Value come first. An item
    // added at the end thus looks at one item, not at all of them.
    const std::vector<TClMenuItem*>& items = FParts.State().Items;
    // The clamp also takes an IndexOf result of -1 to 0.
    const size_t at = static_cast<size_t>(std::clamp(Position, 0, GetCount()));
    // The check comes before any item is altered, so a refused value leaves the whole menu
    // unchanged.
    if (at > 0 && items[at - 1]->GetGroupIndex() > Value) MenuError("Group Index Too Low");
    // Stops at the first item that is high enough, which is sufficient because the indexes never
    // decrease: groups 1, 1, 4 with Value 3 become 3, 3, 4.
    for (size_t i = at; i < items.size() && items[i]->GetGroupIndex() < Value; ++i)
        items[i]->FParts.Set(KELVOR_PART(Options.GroupIndex), Value, "SetGroupIndex", pcNone);
}

void TClMenuItem::TurnSiblingsOff() {
    TClMenuItem* parent = GetParent();
    if (parent == nullptr) return;
    // Works on a copy of the list because SetChecked sends change events that may alter the real
    // one. It does not come back here, since SetChecked calls this method just for a true value.
    for (TClMenuItem* i : std::vector<TClMenuItem*>(parent->FParts.State().Items))
        if (i != this && i->GetRadioItem() && i->GetGroupIndex() == GetGroupIndex()) i->SetChecked(false);
}

void TClMenuItem::SetGroupIndex(uint8_t Value) {
    if (GetGroupIndex() == Value) return;
    // Comes first because it may throw, and the item then keeps its old group. Position is the
    // item's own place, so the item is among those raised.
    if (TClMenuItem* parent = GetParent()) parent->VerifyGroupIndex(parent->IndexOf(this), Value);
    FParts.Set(KELVOR_PART(Options.GroupIndex), Value, "SetGroupIndex", pcNone);
    // A checked radio item brings its check into the new group, where the other radio items must
    // now give theirs up.
    if (GetRadioItem() && GetChecked()) TurnSiblingsOff();
}

void TClMenuItem::SetChecked(bool Value) {
    if (GetChecked() == Value) return;
    ChangeShown(
        "SetChecked", [&](auto& parts) { parts.Options.Checked = Value; },
        [&] {
            // An item whose parent is merged into another's menu has its entry in that menu too, which
            // changing the parent's own entry would miss: both are rebuilt, as SetEnabled does.
            TClMenuItem* p = GetParent();
            if (p != nullptr && p->GetMergedWith() != nullptr) {
                MenuChanged(true);
            } else {
                ChangeEntry([this, Value](HMENU Menu) {
                    Windows::CheckMenuItem(Menu, GetCommand(),
                                           MF_BYCOMMAND | (Value ? MF_CHECKED : MF_UNCHECKED));
                });
            }
            // Clearing a check leaves the siblings alone, so a group may end up with nothing
            // checked.
            if (Value && GetRadioItem()) TurnSiblingsOff();
        });
}

void TClMenuItem::SetRadioItem(bool Value) {
    if (!FParts.Set(KELVOR_PART(Options.RadioItem), Value, "SetRadioItem")) return;
    // An item that was checked before it became a radio item now has to be the one checked in its
    // group.
    if (GetChecked() && Value) TurnSiblingsOff();
    MenuChanged(true);
}

void TClMenuItem::SetEnabled(bool Value) {
    if (GetEnabled() == Value) return;
    ChangeShown(
        "SetEnabled", [&](auto& parts) { parts.Options.Enabled = Value; },
        [&] {
            TClMenuItem* p = GetParent();
            // An entry with a submenu on NT, and an entry also shown in a merged menu, are
            // rebuilt; other entries are changed in place by command id.
            if ((Cltools::IsWinNT && GetCount() > 0) || (p != nullptr && p->GetMergedWith() != nullptr)) {
                MenuChanged(true);
            } else {
                ChangeEntry([this, Value](HMENU Menu) {
                    Windows::EnableMenuItem(Menu, GetCommand(),
                                            MF_BYCOMMAND | (Value ? MF_ENABLED : MF_DISABLED | MF_GRAYED));
                });
                MenuChanged(false);
            }
            // Runs after the new state is stored, because it reads GetEnabled to decide whether to
            // make the image or drop it.
            UpdateDisabledImage();
        });
}

// Keeps a cached image just while the item is disabled and its index lies within the menu's list.
// An existing image is kept unexamined, so whoever changes the index must drop it first, as
// SetImageIndex does.
void TClMenuItem::UpdateDisabledImage() {
    TCustomImageList* list = MenuImages(GetParentMenu());
    const int32_t index = GetImageIndex();
    if (GetEnabled() || list == nullptr || index < 0 || index >= list->GetCount()) {
        FDisabledImage.reset();
        return;
    }
    if (FDisabledImage != nullptr) return;
    // A monochrome copy of the list image: what is not the background becomes black.
    auto image = std::make_unique<TBitmap>();
    image->SetMonochrome(true);
    image->SetSize(list->GetWidth(), list->GetHeight());
    TCanvas* c = image->GetCanvas();
    // The bitmap is filled with white first, so pixels the list image leaves untouched count as
    // background.
    c->GetBrush()->SetColor(clWhite);
    c->FillRect(TRect{0, 0, list->GetWidth(), list->GetHeight()});
    Windows::ImageList_DrawEx(list->GetHandle(), index, c->GetHandle(), 0, 0, 0, 0, CLR_DEFAULT, CLR_DEFAULT,
                              ILD_NORMAL);
    FDisabledImage = std::move(image);
}

// At most one item of a menu should be the default one, so setting it clears the others. Their
// options are written directly and not through SetDefault, so that the single MenuChanged at the
// end serves them all.
void TClMenuItem::SetDefault(bool Value) {
    if (GetDefault() == Value) return;
    if (Value && GetParent() != nullptr)
        for (TClMenuItem* i : GetParent()->FParts.State().Items)
            if (i != this) i->FParts.Set(KELVOR_PART(Options.Default), false, "SetDefault");
    FParts.Set(KELVOR_PART(Options.Default), Value, "SetDefault");
    MenuChanged(true);
}

// AppendTo makes no entry for an invisible item, so showing or hiding one takes a rebuild of the
// parent's menu.
void TClMenuItem::SetVisible(bool Value) {
    if (!FParts.Set(KELVOR_PART(Options.Visible), Value, "SetVisible")) return;
    MenuChanged(true);
}

void TClMenuItem::SetImageIndex(int32_t Value) {
    if (!FParts.Set(KELVOR_PART(Options.ImageIndex), Value, "SetImageIndex")) return;
    if (!GetEnabled()) {
        // Without the reset UpdateDisabledImage would find an image and keep it, still showing the
        // old index.
        FDisabledImage.reset();
        UpdateDisabledImage();
    }
    MenuChanged(true);
}

void TClMenuItem::SetBreak(TMenuBreak Value) {
    if (!FParts.Set(KELVOR_PART(Options.Break), Value, "SetBreak")) return;
    MenuChanged(true);
}

void TClMenuItem::SetShortCut(TShortCut Value) {
    if (!FParts.Set(KELVOR_PART(Options.ShortCut), Value, "SetShortCut")) return;
    MenuChanged(true);
}

void TClMenuItem::SetCaption(const WideString& Value) {
    if (!FParts.Set(KELVOR_PART(Options.Caption), Value, "SetCaption")) return;
    {
        // The inner block ends the hold before MenuChanged below, which does nothing while
        // Mirroring is set. Without the block the new caption would reach no one.
        const auto mirroring = FParts.Hold(KELVOR_PART(State.Mirroring), true, "SetCaption");
        TMenuItem::SetCaption(Codepages::WideToAnsi(Value));
    }
    MenuChanged(true);
}

// The base class holds an ANSI hint, so the wide text is passed on in the form
// CreateUnicodeHintString gives it. The system menu carries no hints, hence no MenuChanged.
void TClMenuItem::SetHint(const WideString& Value) {
    if (!FParts.Set(KELVOR_PART(Options.Hint), Value, "SetHint", pcNone)) return;
    TMenuItem::SetHint(Clstrutils::CreateUnicodeHintString(Value));
}

// Creates the bitmap on first use, so merely reading this property allocates one; code that wants
// to know whether there is one tests FBitmap.
TBitmap* TClMenuItem::GetBitmap() {
    if (FBitmap == nullptr) FBitmap = std::make_unique<TBitmap>();
    FBitmap->SetTransparent(true);
    return FBitmap.get();
}

// The contents are assigned to the item's own bitmap; the item does not take over Value.
void TClMenuItem::SetBitmap(TBitmap* Value) {
    GetBitmap()->Assign(Value);
    FParts.Changed("SetBitmap");
    MenuChanged(false);
}

void TClMenuItem::SetSubMenuImages(TCustomImageList* Value) {
    // Read before Set replaces it, because the old list still has to be told to drop the change
    // link.
    TCustomImageList* old = GetSubMenuImages();
    if (!FParts.Set(KELVOR_PART(Options.SubMenuImages), Value, "SetSubMenuImages", pcNone)) return;
    if (old != nullptr) old->UnRegisterChanges(FImageChangeLink.get());
    if (Value != nullptr) {
        Value->RegisterChanges(FImageChangeLink.get());
        // Makes the list announce its own destruction, upon which Notification clears the pointer.
        Value->FreeNotification(this);
    }
    UpdateItems();
}

void TClMenuItem::ImageListChange(TObject* Sender) {
    if (Sender == GetSubMenuImages()) UpdateItems();
}

void TClMenuItem::SetOnClick(TNotifyEvent Value, THandlerId Id) {
    FParts.Mutate("SetOnClick", pcNone, [&](auto& parts) {
        // The id is worked out before the handler is moved from, as a moved-from handler can no
        // longer be tested. Having no handler gives id 0.
        parts.Events.OnClickId = Value ? Id : 0;
        parts.Events.OnClick = std::move(Value);
    });
}

void TClMenuItem::SetOnMeasureItem(TMenuMeasureItemEvent Value) {
    // The item measures again with the new handler.
    FParts.Set(KELVOR_PART(Events.OnMeasureItem), std::move(Value), "SetOnMeasureItem", pcLayout);
}

// ---------------------------------------------------------------------------------------------------
// Changes

void TClMenuItem::MenuChanged(bool Rebuild) {
    // The framework's ANSI caption changing with ours is one change, reported once.
    if (FParts.State().Mirroring) return;
    // A null source means that the change concerns the menu as a whole: its root item is internal
    // to the menu and not one a listener would know.
    TMenuItem* source = (GetParent() == nullptr && IsLibraryMenu(Owner())) ? nullptr : this;
    FParts.Fire(FParts.Events().OnChange, "OnChange", this, source, Rebuild);
}

// Rebuilds at this level and passes false upwards. The entries above open this item's submenu by a
// handle that a rebuild keeps, so they remain right.
void TClMenuItem::SubItemChanged(TObject*, TMenuItem* Source, bool Rebuild) {
    if (Rebuild) RebuildEntries();
    // Only a menu's root tells its menu: an item taken out of a menu (and freed) tells no one.
    if (GetParent() != nullptr)
        GetParent()->SubItemChanged(this, Source, false);
    else if (auto* m = dynamic_cast<TClMainMenu*>(FParts.State().Links.Menu))
        m->ItemChanged();
}

// Goes depth first: the items below a child are brought up to date before the child's own menu is
// rebuilt. The walk is the one PopulateMenu uses, so it reaches the items that have entries here,
// merged ones included.
void TClMenuItem::UpdateItems() {
    IterateMenus(GetMerged(), this, [](TClMenuItem* Child) {
        Child->UpdateItems();
        Child->FParts.Changed("UpdateItems");
        Child->SubItemChanged(Child, Child, true);
        return false;
    });
}

void TClMenuItem::DesignRebuild() {
    if (ComponentState().Contains(csDesigning)) RebuildHandle();
}

void TClMenuItem::UpdateCommand() {
    FParts.Set(KELVOR_PART(State.Links.Command), TMenuItem::GetCommand(), "UpdateCommand");
}

// ---------------------------------------------------------------------------------------------------
// The system menu

HMENU TClMenuItem::GetHandle() {
    if (!HandleAllocated()) {
        FParts.Mutate("GetHandle", pcNone, [&](auto& parts) {
            // Just a root item owned by a popup menu gets a popup handle; the root of a main menu,
            // and submenus, come from CreateMenu.
            HMENU h = dynamic_cast<TPopupMenu*>(Owner()) != nullptr ? Windows::CreatePopupMenu()
                                                                    : Windows::CreateMenu();
            if (h == nullptr) MenuError("Out Of Resources");
            // Has to be stored before PopulateMenu, which takes the handle from the state.
            // AppendTo in turn calls GetHandle on children that have items, so the whole tree
            // below is built in one go.
            parts.State.Links.Handle = h;
            PopulateMenu();
        });
    }
    return FParts.State().Links.Handle;
}

void TClMenuItem::DestroyHandle() {
    if (!HandleAllocated()) return;
    FParts.Mutate("DestroyHandle", pcNone, [&](auto& parts) {
        // The submenus of the entries are the children's, which keep them (and a bar the item is merged
        // into opens them too): destroying the menu with its entries would destroy them as well.
        RemoveEntries(parts.State.Links.Handle);
        Windows::DestroyMenu(parts.State.Links.Handle);
        parts.State.Links.Handle = nullptr;
    });
}

// Only appends, so the system menu must be empty when this is called; RebuildHandle clears it
// first.
void TClMenuItem::PopulateMenu() {
    const TMenu* menu = FParts.State().Links.Menu;
    const bool rtl = menu != nullptr && MenuOptionsOf(FParts.State().Links.Menu).RightToLeft;
    HMENU h = FParts.State().Links.Handle;
    // The merged item is passed first, so its items replace this item's own in a group that both
    // use.
    IterateMenus(GetMerged(), this, [h, rtl](TClMenuItem* Child) {
        Child->AppendTo(h, rtl);
        return false;
    });
}

void TClMenuItem::AppendTo(HMENU Menu, bool ARightToLeft) {
    const TClMenuItemOptions& o = FParts.Options();
    if (!o.Visible) return;
    TMenu* menu = GetParentMenu();
    // An item whose tree hangs in no menu gets no entry.
    if (menu == nullptr) return;
    WideString text = o.Caption;
    const bool separator = o.Caption == LineCaption;
    MENUITEMINFOA mii;
    mii.cbSize = 44;
    mii.fMask = MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_CHECKMARKS | MIIM_TYPE | MIIM_DATA;
    const TClMenuItem* parent = GetParent();
    // True for the items directly on a main menu's bar. Their shortcuts are left out of the text.
    const bool barItem = parent != nullptr && parent->GetParent() == nullptr &&
                         dynamic_cast<TClMainMenu*>(parent->Owner()) != nullptr;
    // An item with children opens their system menu, which GetHandle makes here if needed. Any
    // other item gets its shortcut after a tab, as in "Open", a tab and "Ctrl+O".
    if (GetCount() > 0)
        mii.hSubMenu = GetHandle();
    else if (o.ShortCut != 0 && !separator && !barItem)
        text += u"\t" + Codepages::AnsiToWide(Menus::ShortCutToText(o.ShortCut));
    mii.fType = (o.RadioItem ? MFT_RADIOCHECK : 0u) | (o.Break == mbBreak ? MFT_MENUBREAK : 0u) |
                (o.Break == mbBarBreak ? MFT_MENUBARBREAK : 0u) | (separator ? MFT_SEPARATOR : 0u) |
                (ARightToLeft ? MFT_RIGHTORDER | MFT_RIGHTJUSTIFY : 0u) |
                (IsLibraryMenu(menu) ? MFT_OWNERDRAW : 0u);
    mii.fState = (o.Checked ? MFS_CHECKED : 0u) | (o.Enabled ? 0u : MFS_DISABLED | MFS_GRAYED) |
                 (o.Default ? MFS_DEFAULT : 0u);
    mii.wID = GetCommand();
    mii.dwItemData = 0;
    // The structure points into this string, so it has to live until InsertMenuItemA returns.
    AnsiString ansi = Codepages::WideToAnsi(text);
    mii.dwTypeData = ansi.data();
    mii.cch = static_cast<UINT>(ansi.size());
    // This position, past any real one, appends the entry, so entries stand in the order in which
    // IterateMenus visits the items.
    Windows::InsertMenuItemA(Menu, 0xFFFFFFFFu, true, &mii);
}

// Refills the system menu, or marks the item so that FlushRebuild does it later. Unlike
// RebuildEntries it creates a menu that does not exist yet.
void TClMenuItem::RebuildHandle() {
    if (ComponentState().Contains(csDestroying)) return;
    // While the item is being streamed in, its properties and children are incomplete; Loaded
    // makes up for the rebuild through FlushRebuild.
    if (Reading()) {
        FParts.Set(KELVOR_PART(State.Links.RebuildPending), true, "RebuildHandle", pcNone);
        return;
    }
    // The children of an item merged into another's menu are entries of that menu: it is rebuilt. The
    // item's own system menu, when it has one (a popup menu that has shown), holds them too and is
    // rebuilt with it, so that it never lists items that are gone when it shows again.
    if (TClMenuItem* with = GetMergedWith()) {
        with->RebuildHandle();
        if (!HandleAllocated()) return;
    }
    // While the menu loop runs or the menu's update bracket is open, the system menu changes in the
    // menu's layout step, once.
    TClMenuHost* host = Host();
    if (host != nullptr && host->DefersRebuilds()) {
        FParts.Set(KELVOR_PART(State.Links.RebuildPending), true, "RebuildHandle", pcNone);
        host->ScheduleLayout();
        return;
    }
    FParts.Mutate("RebuildHandle", pcNone, [&] {
        // The handle is kept and just its entries go, so a parent's entry that opens this menu
        // stays valid. If GetHandle has to create the menu it also fills it, and it is emptied
        // here before the refill.
        RemoveEntries(GetHandle());
        PopulateMenu();
        MenuChanged(false);
    });
}

// An item without a system menu, and not merged into another, has nothing out of date: GetHandle
// will read the current items when it makes one.
void TClMenuItem::RebuildEntries() {
    if (HandleAllocated() || GetMergedWith() != nullptr) RebuildHandle();
}

void TClMenuItem::FlushRebuild() {
    if (!FParts.State().Links.RebuildPending || Reading()) return;
    // Cleared before the call, because RebuildHandle may have to put the work off again and sets
    // the flag anew; clearing it afterwards would lose that rebuild.
    FParts.Set(KELVOR_PART(State.Links.RebuildPending), false, "RebuildHandle", pcNone);
    RebuildHandle();
}

// Null ends the merge. The links are settled at both ends before the rebuild, which reads
// GetMerged for the items to show.
void TClMenuItem::MergeWith(TClMenuItem* Item) {
    TClMenuItem* old = GetMerged();
    if (old == Item) return;
    if (old != nullptr) old->FParts.Set(KELVOR_PART(State.Links.MergedWith), nullptr, "MergeWith", pcNone);
    FParts.Set(KELVOR_PART(State.Links.Merged), Item, "MergeWith");
    if (Item != nullptr) Item->FParts.Set(KELVOR_PART(State.Links.MergedWith), this, "MergeWith", pcNone);
    RebuildHandle();
}

// ---------------------------------------------------------------------------------------------------
// Clicks

void TClMenuItem::Click() {
    // The check sits here so that a click made from code is ignored for a disabled item too.
    if (!GetEnabled()) return;
    // A handler may assign OnClick again: the one that runs is the one assigned now.
    const TNotifyEvent handler = GetOnClick();
    const THandlerId id = GetOnClickId();
    TMenuActionLink* link = FActionLink.get();
    FParts.Raise("OnClick", [&] { Actnlist::ClientClick(this, handler, id, link); });
}

void TClMenuItem::InitiateAction() {
    if (FActionLink != nullptr) FActionLink->Update();
}

void TClMenuItem::InitiateActions() {
    // A copy is walked because an action's update may add or remove items.
    for (TClMenuItem* i : std::vector<TClMenuItem*>(FParts.State().Items))
        i->InitiateAction();
}

// ---------------------------------------------------------------------------------------------------
// Streaming

TComponent* TClMenuItem::GetParentComponent() const {
    TClMenuItem* parent = GetParent();
    // A top-level item names the menu as its parent, since the root item between them is internal
    // to the menu. SetParentComponent reverses this by adding to the menu's GetItems.
    if (parent != nullptr && parent->FParts.State().Links.Menu != nullptr)
        return parent->FParts.State().Links.Menu;
    return parent;
}

void TClMenuItem::SetParentComponent(TComponent* Value) {
    // Insert refuses an item that still has a parent. A Value that is null or of another type
    // leaves the item without one.
    if (GetParent() != nullptr) GetParent()->Remove(this);
    if (auto* m = dynamic_cast<TClMainMenu*>(Value))
        m->GetItems()->Add(this);
    else if (auto* p = dynamic_cast<TClPopupMenu*>(Value))
        p->GetItems()->Add(this);
    else if (auto* i = dynamic_cast<TClMenuItem*>(Value))
        i->Add(this);
}

void TClMenuItem::GetChildren(const TGetChildProc& Proc, TComponent*) {
    for (TClMenuItem* i : std::vector<TClMenuItem*>(FParts.State().Items))
        Proc(i);
}

void TClMenuItem::SetChildOrder(TComponent* Child, int Order) {
    // SetMenuIndex clamps Order, so a value past the end puts the child last.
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
    // With CheckDefaults true, values that were read in are kept and the action fills in those
    // still at their defaults.
    if (TBasicAction* action = GetAction()) ActionChange(action, true);
    // Comes last so that the postponed rebuild already sees what the action supplied.
    FlushRebuild();
}

void TClMenuItem::Notification(TComponent* AComponent, TOperation Operation) {
    TMenuItem::Notification(AComponent, Operation);
    if (Operation != opRemove || AComponent == nullptr) return;
    // The pointer is cleared without unregistering, as the list itself is going. Left in place, it
    // would have the destructor call into a freed list.
    if (static_cast<void*>(AComponent) == static_cast<void*>(GetSubMenuImages()))
        FParts.Set(KELVOR_PART(Options.SubMenuImages), nullptr, "Notification", pcNone);
    if (static_cast<void*>(AComponent) == static_cast<void*>(GetAction())) SetAction(nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Actions

TBasicAction* TClMenuItem::GetAction() const {
    return FActionLink != nullptr ? FActionLink->GetAction() : nullptr;
}

void TClMenuItem::SetAction(TBasicAction* Value) {
    // For null the question is whether a link exists; for an action, whether it is the one already
    // linked. Either way an unchanged value does nothing.
    if (Value == nullptr ? FActionLink == nullptr : Value == GetAction()) return;
    // What the action gives the item is the item's change, named after SetAction.
    FParts.Mutate("SetAction", pcNone, [&] {
        if (Value == nullptr) {
            FActionLink.reset();
            return;
        }
        Actnlist::LinkTo(this, FActionLink, GetActionLinkClass(), Value,
                         [this](TObject* Sender) { DoActionChange(Sender); });
        // An action that is still loading must not overwrite the item's own values with unfinished
        // ones, so just the defaults are filled in.
        ActionChange(Value, Value->ComponentState().Contains(csLoading));
        // When the action is freed, Notification calls SetAction with null, which drops the link.
        Value->FreeNotification(this);
    });
}

TActionLinkClass TClMenuItem::GetActionLinkClass() {
    return ActionLinkClass<TMenuActionLink>();
}

void TClMenuItem::DoActionChange(TObject* Sender) {
    // Ignores a sender that is no longer the item's action.
    if (Sender != nullptr && Sender == GetAction()) ActionChange(Sender, false);
}

// Copies the action's properties to the item. With CheckDefaults, one is copied just where the
// item holds its default: an item captioned "Open" keeps that when the action says "Open File",
// while an empty caption takes the action's. For Enabled and Visible the default is true, so an
// item already disabled or hidden stays so.
void TClMenuItem::ActionChange(TObject* Sender, bool CheckDefaults) {
    auto* a = dynamic_cast<TCustomAction*>(Sender);
    if (a == nullptr) return;
    const TClMenuItemOptions& o = FParts.Options();
    if (!CheckDefaults || o.Caption.empty()) SetCaption(Codepages::AnsiToWide(a->GetCaption()));
    if (!CheckDefaults || !o.Checked) SetChecked(a->GetChecked());
    if (!CheckDefaults || o.Enabled) SetEnabled(a->GetEnabled());
    if (!CheckDefaults || GetHelpContext() == 0) SetHelpContext(a->GetHelpContext());
    if (!CheckDefaults || o.Hint.empty()) SetHint(Codepages::AnsiToWide(a->GetHint()));
    if (!CheckDefaults || o.ImageIndex == -1) SetImageIndex(a->GetImageIndex());
    if (!CheckDefaults || o.ShortCut == 0) SetShortCut(a->GetShortCut());
    if (!CheckDefaults || o.Visible) SetVisible(a->GetVisible());
    if (!CheckDefaults || !GetOnClick()) SetOnClick(a->GetOnExecute(), a->GetOnExecuteId());
}

// The reverse of ActionChange for an action as the target; its captions and hints are ANSI, so the
// wide texts are converted. Other targets are left to the base class.
void TClMenuItem::AssignTo(TPersistent* Dest) {
    auto* a = dynamic_cast<TCustomAction*>(Dest);
    if (a == nullptr) {
        TMenuItem::AssignTo(Dest);
        return;
    }
    const TClMenuItemOptions& o = FParts.Options();
    a->SetEnabled(o.Enabled);
    a->SetHelpContext(GetHelpContext());
    a->SetHint(Codepages::WideToAnsi(o.Hint));
    a->SetImageIndex(o.ImageIndex);
    a->SetCaption(Codepages::WideToAnsi(o.Caption));
    a->SetVisible(o.Visible);
    a->SetOnExecute(GetOnClick());
}

// The links of menu items

TMenuActionLink::TMenuActionLink(TObject* AClient) : TActionLink(AClient) {
    // A base constructor cannot reach this class's override through a virtual call, so the client
    // is set here by a qualified one.
    TMenuActionLink::AssignClient(AClient);
}

void TMenuActionLink::AssignClient(TObject* AClient) {
    FClient = dynamic_cast<TClMenuItem*>(AClient);
    // Refusing other types here lets the methods below use FClient without a null test.
    if (FClient == nullptr) throw EInvalidCast("Invalid class typecast");
}

bool TMenuActionLink::IsOnExecuteLinked() {
    // Handlers are compared together with their ids through SameHandler.
    return TActionLink::IsOnExecuteLinked() &&
           Actnlist::SameHandler(FClient->GetOnClick(), FClient->GetOnClickId(), FAction);
}

// Linked means that the item still shows the action's caption. The action's ANSI text is widened
// for the comparison; the other tests of this kind follow the same pattern.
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

// Passes the value on just while the item agrees with the action: with both at "Open" a new "Load"
// reaches the item, but an item renamed "Open now" keeps its caption. The test reads the action's
// present caption, so this works when called before the action stores the new one. The setters
// below keep the same rule.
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
    // The cast is unchecked, so this may serve just for properties of TClMenuItem. An item without
    // a link supplies its values itself, and they count as stored.
    TMenuActionLink* link = static_cast<TClMenuItem*>(O)->GetActionLink();
    return link == nullptr || !(link->*IsLinked)();
}

} // namespace

// Built once, on the first call. The defaults given here have to match the values a new item
// starts with, or a value left out on writing would come back different on reading.
const TClassInfo& TClMenuItem::ClassTypeInfo() {
    using L = TMenuActionLink;
    static const TClassInfo info(
        "TClMenuItem", &TMenuItem::ClassTypeInfo(),
        {KELVOR_PROPERTY(TClMenuItem, Action),
         KELVOR_PROPERTY(TClMenuItem, Bitmap).SetStoredIf([](TObject* O) {
             auto* i = static_cast<TClMenuItem*>(O);
             // Looks at FBitmap directly, because GetBitmap would create a bitmap for each item
             // that is written.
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

// Adds no properties to those of TMenu; it supplies the class name and a factory so that the class
// can be created by name.
const TClassInfo& TClMenu::ClassTypeInfo() {
    static const TClassInfo info("TClMenu", &TMenu::ClassTypeInfo(), {},
                                 TypInfo::ComponentFactory<TClMenu>());
    return info;
}
