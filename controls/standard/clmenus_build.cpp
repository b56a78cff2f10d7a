// Building menus of the control library in code, copying item trees, and loading items from stored
// component files (which are checked to hold menu items only before anything is made from them).
#include "controls/standard/clmenus.h"

#include "controls/foundation/clvclutils.h"
#include "platform/gui/forms.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/sysutils.h"

#include <functional>
#include <memory>

namespace {

TClMenuItem* RootOf(TMenu* Menu) {
    if (auto* p = dynamic_cast<TClPopupMenu*>(Menu)) return p->GetItems();
    if (auto* m = dynamic_cast<TClMainMenu*>(Menu)) return m->GetItems();
    return nullptr;
}

// Every item of the subtree without an owner is given Owner.
void Adopt(TClMenuItem* Item, TComponent* Owner) {
    if (Owner == nullptr || Item == nullptr) return;
    if (Item->Owner() == nullptr) Owner->InsertComponent(Item);
    for (int i = 0; i < Item->GetCount(); ++i)
        Adopt(Item->GetItem(i), Owner);
}

void AdoptAll(const std::vector<TClMenuItem*>& Items, TComponent* Owner) {
    for (TClMenuItem* i : Items)
        Adopt(i, Owner);
}

// A copy of a loaded item S, owned by the menu, with copies of its children below it. The copy is
// whole before it joins the menu: its system menus are then filled once, where inserting each child
// into a shown menu would fill its parent's system menu again each time.
std::unique_ptr<TClMenuItem> CopyLoaded(TMenu* Menu, TClMenuItem* S) {
    auto n = std::make_unique<TClMenuItem>(Menu);
    n->SetCaption(S->GetCaption());
    n->SetShortCut(S->GetShortCut());
    n->SetHint(S->GetHint());
    n->SetEnabled(S->GetEnabled());
    n->SetDefault(S->GetDefault());
    n->SetChecked(S->GetChecked());
    n->SetRadioItem(S->GetRadioItem());
    n->SetImageIndex(S->GetImageIndex());
    n->SetBreak(S->GetBreak());
    n->SetVisible(S->GetVisible());
    TMenu* menu = Menu;
    for (int i = 0; i < S->GetCount(); ++i) {
        TClMenuItem* child = S->GetItem(i);
        std::unique_ptr<TClMenuItem> copy = CopyLoaded(Menu, child);
        Clmenus::InsertItems(menu, n.get(), child->GetMenuIndex(), {copy.get()});
        copy.release();
    }
    return n;
}

// The copy of a loaded root item S goes at the end of the menu's root.
void AddLoaded(TMenu* Menu, TClMenuItem* S) {
    std::unique_ptr<TClMenuItem> n = CopyLoaded(Menu, S);
    Clmenus::InsertMenuItems(Menu, S->GetMenuIndex(), {n.get()});
    n.release()->DesignRebuild();
}

// The item trees read from the files. Each goes from its last item back: every item then goes with no
// child left and without word to the other items of its tree. (Freeing a tree's top item first frees
// the items child by child, each one told to every other item of the tree as it goes: a cost that
// grows with the square of the items.)
struct TLoadedTrees {
    std::vector<std::unique_ptr<TComponent>> Roots;
    TLoadedTrees() = default;
    TLoadedTrees(const TLoadedTrees&) = delete;
    TLoadedTrees& operator=(const TLoadedTrees&) = delete;
    ~TLoadedTrees() {
        for (const auto& r : Roots)
            r->DestroyComponents();
    }
};

} // namespace

namespace Clmenus {

TClMenuItem* ClNewItem(const WideString& Caption, TShortCut ShortCut, bool Checked, bool Enabled,
                       TNotifyEvent OnClick, uint16_t HelpContext, const WideString& Name) {
    auto* r = new TClMenuItem(nullptr);
    r->SetCaption(Caption);
    r->SetShortCut(ShortCut);
    r->SetOnClick(std::move(OnClick));
    r->SetHelpContext(HelpContext);
    r->SetChecked(Checked);
    r->SetEnabled(Enabled);
    r->SetName(Codepages::WideToAnsi(Name));
    return r;
}

TClMenuItem* ClNewLine() {
    auto* r = new TClMenuItem(nullptr);
    r->SetCaption(u"-");
    return r;
}

TClMenuItem* ClNewSubMenu(const WideString& Caption, uint16_t HelpContext, const WideString& Name,
                          const std::vector<TClMenuItem*>& Items, bool Enabled) {
    auto* r = new TClMenuItem(nullptr);
    for (TClMenuItem* i : Items)
        r->Add(i);
    r->SetCaption(Caption);
    r->SetHelpContext(HelpContext);
    r->SetName(Codepages::WideToAnsi(Name));
    r->SetEnabled(Enabled);
    return r;
}

TClMainMenu* ClNewMenu(TComponent* Owner, const WideString& Name, const std::vector<TClMenuItem*>& Items) {
    auto* m = new TClMainMenu(Owner);
    m->SetName(Codepages::WideToAnsi(Name));
    ClInitMenuItems(m, Items);
    return m;
}

void ClInitMenuItems(TMenu* Menu, const std::vector<TClMenuItem*>& Items) {
    AdoptAll(Items, Menu->Owner());
    TClMenuItem* root = RootOf(Menu);
    if (root == nullptr) return;
    for (TClMenuItem* i : Items)
        root->Add(i);
}

void InsertMenuItems(TMenu*& Menu, int Index, const std::vector<TClMenuItem*>& Items) {
    AdoptAll(Items, Menu->Owner());
    TClMenuItem* root = RootOf(Menu);
    if (root == nullptr) return;
    for (TClMenuItem* i : Items) {
        if (Index == -1)
            root->Add(i);
        else
            root->Insert(Index, i);
    }
}

void InsertItems(TMenu*& Menu, TClMenuItem* MainItem, int Index, const std::vector<TClMenuItem*>& Items) {
    TComponent* owner = nullptr;
    if (auto* m = dynamic_cast<TClMainMenu*>(Menu))
        owner = m->GetOwnerForm();
    else if (auto* p = dynamic_cast<TClPopupMenu*>(Menu))
        owner = p->GetWindow();
    AdoptAll(Items, owner);
    for (TClMenuItem* i : Items)
        MainItem->Insert(Index, i);
}

void CopyMenuItems(TClMenuItem* Dest, TClMenuItem* Source) {
    for (int k = 0; k < Source->GetCount(); ++k) {
        TClMenuItem* c = Source->GetItem(k);
        TClMenuItem* n =
            ClNewItem(c->GetCaption(), c->GetShortCut(), c->GetChecked(), c->GetEnabled(), c->GetOnClick(),
                      static_cast<uint16_t>(c->GetHelpContext()), Codepages::AnsiToWide(c->Name()));
        Dest->Add(n);
        n->SetBreak(c->GetBreak());
        n->SetDefault(c->GetDefault());
        n->SetEnabled(c->GetEnabled());
        n->SetGroupIndex(c->GetGroupIndex());
        n->SetHint(c->GetHint());
        n->SetRadioItem(c->GetRadioItem());
        n->SetSubMenuImages(c->GetSubMenuImages());
        n->SetVisible(c->GetVisible());
        n->SetAutoHotkeys(c->GetAutoHotkeys());
        n->SetAutoLineReduction(c->GetAutoLineReduction());
        n->SetOnAdvancedDrawItem(c->GetOnAdvancedDrawItem());
        n->SetBitmap(c->GetBitmap());
        n->SetImageIndex(c->GetImageIndex());
        n->SetOnDrawItem(c->GetOnDrawItem());
        n->SetOnMeasureItem(c->GetOnMeasureItem());
        if (c->GetCount() > 0) CopyMenuItems(n, c);
    }
}

bool HoldsOnlyMenuItems(TStream* Stream) {
    const int64_t start = Stream->GetPosition();
    TScopeExit back([&] { Stream->SetPosition(start); });
    TReader r(Stream);
    r.ReadSignature();
    std::function<bool(int)> walk = [&](int Depth) {
        if (Depth > MaxFilerDepth) throw EReadError("Stream nested too deeply");
        TFilerFlags flags;
        int32_t childPos = 0;
        r.ReadPrefix(flags, childPos);
        const AnsiString className = r.ReadStr();
        r.ReadStr();
        if (className != "TClMenuItem") return false;
        while (!r.EndOfList()) {
            r.ReadStr();
            r.SkipValue();
        }
        r.ReadListEnd();
        while (!r.EndOfList())
            if (!walk(Depth + 1)) return false;
        r.ReadListEnd();
        return true;
    };
    return walk(1);
}

void LoadItemsFromFiles(TMenu* Menu, const std::vector<AnsiString>& Files) {
    auto* main = dynamic_cast<TClMainMenu*>(Menu);
    auto* popup = dynamic_cast<TClPopupMenu*>(Menu);
    if (main == nullptr && popup == nullptr) return;
    if (main != nullptr) main->BeginUpdate();
    TScopeExit finish([&] {
        if (main != nullptr) {
            main->EndUpdate();
            return;
        }
        auto* form = dynamic_cast<TCustomForm*>(popup->GetWindow());
        if (form != nullptr && !form->ComponentState().Contains(csDestroying) && form->HandleAllocated())
            Windows::DrawMenuBar(form->GetHandle());
    });
    // Every file is read and checked first: a file that fails leaves the menu as it was.
    TLoadedTrees loaded;
    for (const AnsiString& file : Files) {
        TFileStream stream(file, fmOpenRead | fmShareDenyWrite);
        if (!HoldsOnlyMenuItems(&stream)) throw EReadError("The file " + file + " holds no menu items");
        loaded.Roots.emplace_back(stream.ReadComponent(nullptr));
    }
    for (const auto& c : loaded.Roots)
        AddLoaded(Menu, static_cast<TClMenuItem*>(c.get()));
}

} // namespace Clmenus
