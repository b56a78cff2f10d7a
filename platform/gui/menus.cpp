// The Menus unit: menu items and their handles, main and pop-up menus, shortcuts, owner drawing and the
// dispatch of the menu messages of forms and of the pop-up list window.
#include "platform/gui/menus.h"

#include "platform/gui/forms.h"
#include "platform/gui/paintmarks.h"
#include "platform/gui/wininternal.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>

// Mirrors trees of menu items into native menus and turns the messages about them back into
// clicks, drawing and hints. Each menu has a hidden root item; an item's native menu is made on
// demand by GetHandle and refilled by RebuildHandle, while changes travel upward from MenuChanged
// through SubItemChanged to the menu. Messages reach a main menu through the window hooks and a
// pop-up menu through one shared list window, and FindItem matches them to items by command,
// handle or shortcut. The command pool and the lists of menus are shared by the whole program.
KELVOR_ENUM_TYPEINFO(TMenuBreak, "mbNone", "mbBreak", "mbBarBreak")
KELVOR_ENUM_TYPEINFO(TMenuItemAutoFlag, "maAutomatic", "maManual", "maParent")
KELVOR_ENUM_TYPEINFO(TPopupAlignment, "paLeft", "paRight", "paCenter")
KELVOR_ENUM_TYPEINFO(TTrackButton, "tbRightButton", "tbLeftButton")
KELVOR_ENUM_TYPEINFO(TMenuAnimations, "maLeftToRight", "maRightToLeft", "maTopToBottom", "maBottomToTop",
                     "maNone")

using namespace Types;

namespace {

// An item with this caption is a separator: AppendTo, MeasureItem and DrawDefault all test for it.
const char* const LineCaption = "-";

// Command identifiers (the program-wide pool; 0 is never given out): the lowest one given back is given
// out again first, else the next one never used. Both are found at once, so that a program making
// thousands of items does not search the pool for each.
struct TCommandPool {
    // Wider than a command, so that it can reach 0x10000, the sign that all of 1 to 65535 have
    // been given out.
    uint32_t Next = 1;
    std::set<uint16_t> Free;
};

// Made on first use, so items created during start-up find it ready, and a static item that used
// it while being made is destroyed before it.
TCommandPool& CommandPool() {
    static TCommandPool pool;
    return pool;
}

uint16_t UniqueCommand() {
    TCommandPool& p = CommandPool();
    if (!p.Free.empty()) {
        // The set is sorted, so its first element is the lowest: with 9 and 5 given back, 5 goes
        // out next.
        const uint16_t c = *p.Free.begin();
        p.Free.erase(p.Free.begin());
        return c;
    }
    if (p.Next > 0xFFFF) throw EMenuError("Out of system resources");
    return static_cast<uint16_t>(p.Next++);
}

void ReleaseCommand(uint16_t Command) {
    TCommandPool& p = CommandPool();
    // Zero and numbers not yet given out are ignored, and a number given back twice is held once.
    if (Command != 0 && Command < p.Next) p.Free.insert(Command);
}

// Holds menus without owning them: the constructor of TMenu adds itself and the destructor takes
// itself out.
std::vector<TMenu*>& AllMenus() {
    static std::vector<TMenu*> v;
    return v;
}

// The pop-up menus alone, in the order in which the list window offers them its messages.
std::vector<TPopupMenu*>& PopupMenus() {
    static std::vector<TPopupMenu*> v;
    return v;
}

// Made once and then shared by the menu canvases, so none of them may delete it.
HFONT SystemMenuFont() {
    static HFONT font = nullptr;
    if (font == nullptr) {
        NONCLIENTMETRICS ncm;
        ncm.cbSize = sizeof ncm;
        Windows::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
        font = Windows::CreateFontIndirect(&ncm.lfMenuFont);
    }
    return font;
}

// A canvas over a DC handed over by the menu loop, with the menu font; the DC's state is restored.
class TMenuCanvas {
public:
    explicit TMenuCanvas(HDC DC) : FDC(DC) {
        // Saved before the canvas selects anything into the DC, so that the destructor can bring
        // back the menu loop's own objects.
        FSaved = Windows::SaveDC(DC);
        Canvas.SetHandle(DC);
        Canvas.GetFont()->SetHandle(SystemMenuFont());
    }
    ~TMenuCanvas() {
        // The canvas lets go of the DC before the state is restored; as a member it outlives this
        // body and must not touch the DC afterwards.
        Canvas.SetHandle(nullptr);
        Windows::RestoreDC(FDC, FSaved);
    }
    TMenuCanvas(const TMenuCanvas&) = delete;
    TMenuCanvas& operator=(const TMenuCanvas&) = delete;
    TCanvas Canvas;

private:
    HDC FDC;
    int FSaved;
};

// True for an item on a menu bar: its parent is the root, and the root belongs to a main menu.
// Items of a pop-up menu or of a tree without a menu give false.
bool IsTopLevel(TMenuItem* Item) {
    TMenuItem* p = Item->GetParent();
    return p != nullptr && p->GetParent() == nullptr &&
           dynamic_cast<TMainMenu*>(p->GetParentMenu()) != nullptr;
}

void DrawOwnerItem(TMenuItem* Item, const DRAWITEMSTRUCT& Dis) {
    TMenuCanvas mc(Dis.hDC);
    Item->AdvancedDrawItem(&mc.Canvas, Dis.rcItem, TOwnerDrawState::FromBits(Dis.itemState & 0xFFFF),
                           IsTopLevel(Item));
}

void MeasureOwnerItem(TMenuItem* Item, MEASUREITEMSTRUCT& Mis) {
    // A measure message brings no DC, so the text is measured on the screen's.
    HDC dc = Windows::GetDC(nullptr);
    {
        // The inner block ends the canvas before ReleaseDC gives the DC back.
        TMenuCanvas mc(dc);
        int w = static_cast<int>(Mis.itemWidth), h = static_cast<int>(Mis.itemHeight);
        Item->MeasureItem(&mc.Canvas, w, h);
        // A handler may leave a negative size; cast to unsigned it would become huge, so it is
        // raised to 0 first.
        Mis.itemWidth = static_cast<UINT>(std::max(0, w));
        Mis.itemHeight = static_cast<UINT>(std::max(0, h));
    }
    Windows::ReleaseDC(nullptr, dc);
}

// The menu messages of one menu: true when the menu answered the message.
bool MenuMessage(TMenu* Menu, TMessage& M) {
    switch (M.Msg) {
    case WM_COMMAND:
        // A control's notification carries its window in LParam and an accelerator has 1 in the
        // high word, so only real menu choices pass.
        if (M.LParam == 0 && HIWORD(M.WParam) == 0 && Menu->DispatchCommand(LOWORD(M.WParam))) {
            M.Result = 0;
            return true;
        }
        return false;
    case WM_DRAWITEM: {
        auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(M.LParam);
        // Controls send this message too; theirs is left for others to answer.
        if (dis == nullptr || dis->CtlType != ODT_MENU) return false;
        TMenuItem* item = Menu->FindItem(static_cast<intptr_t>(dis->itemID), fkCommand);
        if (item == nullptr) return false;
        // The paint is the menu's: a report names the menu whose item draws.
        std::optional<Paintcheck::TPaintScope> painting;
        if (Paintcheck::Painting()) painting.emplace(nullptr, Menu, "WM_DRAWITEM");
        DrawOwnerItem(item, *dis);
        M.Result = 1;
        return true;
    }
    case WM_MEASUREITEM: {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(M.LParam);
        if (mis == nullptr || mis->CtlType != ODT_MENU) return false;
        TMenuItem* item = Menu->FindItem(static_cast<intptr_t>(mis->itemID), fkCommand);
        if (item == nullptr) return false;
        std::optional<Paintcheck::TPaintScope> measuring;
        if (Paintcheck::Painting()) measuring.emplace(nullptr, Menu, "WM_MEASUREITEM");
        MeasureOwnerItem(item, *mis);
        M.Result = 1;
        return true;
    }
    case WM_INITMENUPOPUP:
        // Sent before a sub-menu opens: the item above it is clicked, so its handler can still
        // update the entries.
        return Menu->DispatchPopup(reinterpret_cast<HMENU>(M.WParam));
    case WM_MENUCHAR: {
        TWMMenuChar mc(M);
        LRESULT r = Menu->ProcessMenuChar(mc);
        // Zero means that no entry has this letter, and the message is left to the default
        // handling.
        if (r == 0) return false;
        M.Result = r;
        return true;
    }
    case WM_MENUSELECT: {
        TWMMenuSelect ms(M);
        if (Forms::Application == nullptr || ms.Menu() == nullptr) return false;
        // For an entry that opens a sub-menu the message gives a position instead of a command, so
        // the sub-menu's handle is fetched and searched for.
        TMenuItem* item = (ms.MenuFlag() & MF_POPUP) != 0
                              ? Menu->FindItem(reinterpret_cast<intptr_t>(Windows::GetSubMenu(
                                                   ms.Menu(), static_cast<int>(ms.IDItem()))),
                                               fkHandle)
                              : Menu->FindItem(static_cast<intptr_t>(ms.IDItem()), fkCommand);
        if (item == nullptr) return false;
        Forms::Application->SetHint(Controls::GetLongHint(item->GetHint()));
        return true;
    }
    case CM_ISSHORTCUT: {
        TWMKey key(M);
        // IsShortCut does the clicking itself; the result of 1 tells the sender that the key is
        // used up.
        if (Menu->IsShortCut(key)) {
            M.Result = 1;
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

// Returned by reference, so that PopupListWindow can store the window it makes here.
HWND& PopupListHandle() {
    static HWND h = nullptr;
    return h;
}

void PopupListWndProc(TMessage& M) {
    // A handler may free or create menus, so a copy is walked and each pointer is looked up in the
    // live list before it is used. A freed menu is thus only compared, not dereferenced.
    for (TPopupMenu* p : std::vector<TPopupMenu*>(PopupMenus())) {
        auto& list = PopupMenus();
        if (std::find(list.begin(), list.end(), p) == list.end()) continue;
        if (p->PopupListMessage(M)) return;
    }
    // Reached only when no pop-up menu answered.
    M.Result = Windows::DefWindowProc(PopupListHandle(), M.Msg, M.WParam, M.LParam);
}

// The hooks through which the window layer, the controls and the forms reach the menus.
[[maybe_unused]] const bool HooksInstalled = [] {
    Controls::MenuMessageHook = [](TWinControl* Window, TMessage& M) {
        if (!Window->HandleAllocated()) return false;
        HWND h = Window->GetHandle();
        for (TMenu* m : std::vector<TMenu*>(AllMenus())) {
            auto& all = AllMenus();
            if (std::find(all.begin(), all.end(), m) == all.end()) continue;
            // Only main menus attached to this very window are asked; pop-up menus get their
            // messages through the list window.
            if (dynamic_cast<TMainMenu*>(m) == nullptr || m->GetWindowHandle() != h) continue;
            if (MenuMessage(m, M)) return true;
        }
        return false;
    };
    Winint::LayOutMenusHook = [] {
        // Walked as a copy with a check against the live list, as in PopupListWndProc.
        for (TMenu* m : std::vector<TMenu*>(AllMenus())) {
            auto& all = AllMenus();
            if (std::find(all.begin(), all.end(), m) == all.end()) continue;
            Controls::Reported(m, [m] {
                const Paintcheck::TAuthorScope author(m, "layout");
                m->LayOutUpdateArea();
            });
        }
    };
    Controls::PopupShortCutHook = [](TPopupMenu* Menu, TMessage& M) {
        TWMKey key(M);
        return Menu->IsShortCut(key);
    };
    Controls::PopupMenuHook = [](TPopupMenu* Menu, TControl* Control, TPoint ScreenPos) {
        // With AutoPopup off the menu stays closed and false tells the caller that nothing was
        // shown.
        if (!Menu->GetAutoPopup()) return false;
        // Set before Popup, so that the OnPopup handler can already see which control the menu is
        // for.
        Menu->SetPopupComponent(Control);
        Menu->Popup(ScreenPos.X, ScreenPos.Y);
        return true;
    };
    Forms::FormMenuHook = [](TCustomForm* Form, TMainMenu* Menu) {
        HWND h = Form->HandleAllocated() ? Form->GetHandle() : nullptr;
        // A menu used by this form's window before lets it go.
        for (TMenu* m : AllMenus())
            if (m != Menu && h != nullptr && m->GetWindowHandle() == h &&
                dynamic_cast<TMainMenu*>(m) != nullptr)
                m->SetWindowHandle(nullptr);
        if (Menu == nullptr) {
            if (h != nullptr) Windows::SetMenu(h, nullptr);
            return;
        }
        // Asked for even when the form has no window yet, since the link between form and menu
        // exists from now on.
        Menu->FreeNotification(Form);
        if (h == nullptr) return;
        // A dialog-style form gets no menu bar, so its window is left without a native menu.
        if (Form->GetBorderStyle() == bsDialog) {
            Windows::SetMenu(h, nullptr);
            return;
        }
        // GetHandle builds the native menu if need be, and a menu that is already in place is not
        // set again.
        if (Windows::GetMenu(h) != Menu->GetHandle()) Windows::SetMenu(h, Menu->GetHandle());
        // From here on messages of the window are matched to this menu, and IsShortCut, which
        // refuses without a window, begins to work.
        Menu->SetWindowHandle(h);
    };
    return true;
}();

// Shared by measuring and drawing, so that both reserve the same column. With a 13-pixel mark and
// 16-pixel images it is 16 + 6 = 22.
int CheckColumnWidth(TMenuItem* Item) {
    TCustomImageList* images = Item->GetImageList();
    int w = Windows::GetSystemMetrics(SM_CXMENUCHECK);
    if (images != nullptr) w = std::max(w, images->GetWidth());
    return w + 6;
}

// Draws the check mark or radio bullet glyph (a black-on-white mask) in the colour given.
void DrawCheckMark(TCanvas* Canvas, const TRect& Area, bool Radio, TColor Color) {
    int cx = Windows::GetSystemMetrics(SM_CXMENUCHECK), cy = Windows::GetSystemMetrics(SM_CYMENUCHECK);
    HDC dc = Canvas->GetHandle();
    HDC mem = Windows::CreateCompatibleDC(dc);
    HBITMAP bmp = Windows::CreateCompatibleBitmap(dc, cx, cy);
    HGDIOBJ old = Windows::SelectObject(mem, bmp);
    TRect r{0, 0, cx, cy};
    Windows::DrawFrameControl(mem, &r, DFC_MENU, Radio ? DFCS_MENUBULLET : DFCS_MENUCHECK);
    // Centres the glyph in the area: a 16-pixel glyph in a 22-pixel column starts 3 pixels in.
    int x0 = Area.Left + (Area.Width() - cx) / 2, y0 = Area.Top + (Area.Height() - cy) / 2;
    COLORREF ink = Graphics::ColorToRGB(Color);
    // Only the black pixels of the mask are copied, so the background already painted under the
    // glyph stays.
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x)
            if ((Windows::GetPixel(mem, x, y) & 0xFFFFFF) == 0) Windows::SetPixelV(dc, x0 + x, y0 + y, ink);
    // The bitmap has to be out of the memory DC before it can be deleted.
    Windows::SelectObject(mem, old);
    Windows::DeleteObject(bmp);
    Windows::DeleteDC(mem);
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// TMenuItem

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {
    // The command stays with the item until its destructor gives it back; AppendTo writes it into
    // the native entry and FindItem finds the item by it.
    FCommand = UniqueCommand();
    FImageChangeLink = std::make_unique<TChangeLink>();
    // A change in the image list asks for a rebuild, because the entry's size and drawing depend
    // on the images.
    FImageChangeLink->SetOnChange([this](TObject*) { MenuChanged(true); });
}

TMenuItem::~TMenuItem() {
    // Marks the item as going first, so that RebuildHandle does nothing for it and the children
    // freed below do not ask for one.
    Destroying();
    if (FParent != nullptr) {
        TMenuItem* p = FParent;
        // Looked for from the end, where a parent that goes frees its items.
        auto it = std::find(p->FItems.rbegin(), p->FItems.rend(), this);
        // Turns the reverse iterator into the forward one for the same element: for the last of
        // three items it gives begin + 2.
        if (it != p->FItems.rend()) p->FItems.erase(std::next(it).base());
        FParent = nullptr;
        // The parent's native menu still has an entry for this item, so it is refilled, unless the
        // parent is going as well.
        if (p->FHandle != nullptr && !p->ComponentState().Contains(csDestroying)) {
            p->RebuildHandle();
            // When the last child goes, the parent turns from a sub-menu into a plain entry, which
            // its own parent must rewrite; hence true only for an empty list.
            p->MenuChanged(p->FItems.empty());
        }
    }
    // The last item first: each one then leaves its list and its owner's at their ends, so that
    // freeing many items costs in proportion to them.
    while (!FItems.empty())
        delete FItems.back();
    // The link belongs to this item, so the image list must drop its pointer before the link is
    // freed.
    if (FSubMenuImages != nullptr) FSubMenuImages->UnRegisterChanges(FImageChangeLink.get());
    // DestroyMenu would also destroy sub-menus still attached, so the entries are detached first.
    if (FHandle != nullptr) {
        // The handles of the children went with them; only this menu's own is left. The last entry
        // first, so that no entry moves.
        for (int n = Windows::GetMenuItemCount(FHandle); n > 0; --n)
            Windows::RemoveMenu(FHandle, static_cast<UINT>(n - 1), MF_BYPOSITION);
        Windows::DestroyMenu(FHandle);
        FHandle = nullptr;
    }
    // Given back last, so that no new item gets the number while this one's entry may still stand
    // in a native menu.
    ReleaseCommand(FCommand);
}

TMenuItem* TMenuItem::GetItem(int Index) const {
    if (Index < 0 || Index >= GetCount()) throw EMenuError("Menu index out of range");
    return FItems[static_cast<size_t>(Index)];
}

// Keeps group indexes from falling along the list. With groups 0, 1, 1, 3, position 2 and Value 2,
// the third item is raised to 2 and the fourth stays. The items before Position are tested first,
// so an exception leaves all of them unchanged.
void TMenuItem::VerifyGroupIndex(int Position, uint8_t Value) {
    for (int i = 0; i < GetCount(); ++i) {
        TMenuItem* item = FItems[static_cast<size_t>(i)];
        if (i < Position) {
            if (item->FGroupIndex > Value)
                throw EMenuError("GroupIndex cannot be less than a previous menu item's GroupIndex");
        } else if (item->FGroupIndex < Value) {
            item->FGroupIndex = Value;
        }
    }
}

// Null is ignored, while an item that still has a parent or an index outside 0 to the count throws
// before anything changes.
void TMenuItem::Insert(int Index, TMenuItem* Item) {
    if (Item == nullptr) return;
    if (Item->FParent != nullptr) throw EMenuError("Menu inserted twice");
    if (Index < 0 || Index > GetCount()) throw EMenuError("Menu index out of range");
    // The new item takes at least the group of the one before it: an item of group 0 added after
    // one of group 2 becomes 2.
    if (Index - 1 >= 0 && Index - 1 < GetCount() &&
        Item->FGroupIndex < FItems[static_cast<size_t>(Index) - 1]->FGroupIndex)
        Item->FGroupIndex = FItems[static_cast<size_t>(Index) - 1]->FGroupIndex;
    VerifyGroupIndex(Index, Item->FGroupIndex);
    FItems.insert(FItems.begin() + Index, Item);
    Item->FParent = this;
    // Routes the item's changes to this one; Delete and Clear take the handler off again because
    // it holds this item's address.
    Item->FOnChange = [this](TObject* Sender, TMenuItem* Source, bool Rebuild) {
        SubItemChanged(Sender, Source, Rebuild);
    };
    // A native menu that was never made needs no refill, as GetHandle will fill it from the list.
    if (FHandle != nullptr) RebuildHandle();
    // The first child turns this item into a sub-menu, so its entry one level up must be rewritten
    // too.
    MenuChanged(FItems.size() == 1);
}

void TMenuItem::Add(TMenuItem* Item) {
    Insert(GetCount(), Item);
}

void TMenuItem::Add(const std::vector<TMenuItem*>& AItems) {
    for (TMenuItem* i : AItems)
        Add(i);
}

// Only detaches the item and does not free it: with no parent and no handler it can be inserted
// elsewhere.
void TMenuItem::Delete(int Index) {
    if (Index < 0 || Index >= GetCount()) throw EMenuError("Menu index out of range");
    TMenuItem* item = FItems[static_cast<size_t>(Index)];
    FItems.erase(FItems.begin() + Index);
    item->FParent = nullptr;
    item->FOnChange = nullptr;
    if (FHandle != nullptr) RebuildHandle();
    MenuChanged(FItems.empty());
}

// Unlike Add with null, an item that is not a direct child is an error here.
void TMenuItem::Remove(TMenuItem* Item) {
    int i = IndexOf(Item);
    if (i < 0) throw EMenuError("Sub-menu is not in menu");
    Delete(i);
}

// Frees the items, where Delete only detaches them.
void TMenuItem::Clear() {
    if (FItems.empty()) return;
    std::vector<TMenuItem*> gone;
    // The list is emptied first, so the items being freed are no longer found in it.
    gone.swap(FItems);
    // The items and theirs go together, each freed before the item above it: none is told of the others
    // going (each told of each made clearing many cost the square of their number), and the items
    // above, going too, never rebuild their handles.
    std::vector<TComponent*> group;
    for (TMenuItem* top : gone) {
        top->FParent = nullptr;
        top->FOnChange = nullptr;
        // Walks each tree with a stack and puts an item ahead of those under it: A with A1 and A2
        // gives A, A1, A2. Pushing the children in reverse makes the first one come off first.
        std::vector<TMenuItem*> pending{top};
        while (!pending.empty()) {
            TMenuItem* i = pending.back();
            pending.pop_back();
            group.push_back(i);
            pending.insert(pending.end(), i->FItems.rbegin(), i->FItems.rend());
        }
    }
    TComponent::FreeTogether(std::move(group));
    // This item's handle is rebuilt once, empty.
    if (FHandle != nullptr) RebuildHandle();
    MenuChanged(true);
}

int TMenuItem::IndexOf(TMenuItem* Item) const {
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

// Searches the direct children only, without regard to hotkey marks or letter case: "open" finds
// "&Open".
TMenuItem* TMenuItem::Find(const AnsiString& ACaption) const {
    AnsiString c = Menus::StripHotkey(ACaption);
    for (TMenuItem* i : FItems)
        if (Sysutils::AnsiSameText(c, Menus::StripHotkey(i->FCaption))) return i;
    return nullptr;
}

// The index counts hidden items too, so it can differ from the position in the native menu; -1
// without a parent.
int TMenuItem::GetMenuIndex() const {
    return FParent != nullptr ? FParent->IndexOf(const_cast<TMenuItem*>(this)) : -1;
}

void TMenuItem::SetMenuIndex(int Value) {
    if (FParent == nullptr) return;
    const Paintcheck::TChangeScope change(this, "SetMenuIndex");
    TMenuItem* p = FParent;
    int count = p->GetCount();
    // Values out of range go to the nearest end. The count is at least 1, as this item is in the
    // list.
    Value = std::clamp(Value, 0, count - 1);
    int cur = GetMenuIndex();
    if (Value == cur) return;
    // Value is the final index, because the item is out of the list when it is inserted: A moved
    // to 2 in A, B, C leaves B, C and then gives B, C, A. Insert may raise group indexes on the
    // way.
    p->Remove(this);
    p->Insert(Value, this);
}

// Only the root item has FMenu set, so the search climbs to the top; a tree not yet in a menu
// gives null.
TMenu* TMenuItem::GetParentMenu() const {
    const TMenuItem* m = this;
    while (m->FParent != nullptr)
        m = m->FParent;
    return m->FMenu;
}

HMENU TMenuItem::GetHandle() {
    if (FHandle == nullptr) {
        // A root item is owned by its menu, which tells a pop-up menu from a menu bar.
        FHandle = dynamic_cast<TPopupMenu*>(Owner()) != nullptr ? Windows::CreatePopupMenu()
                                                                : Windows::CreateMenu();
        if (FHandle == nullptr) throw EMenuError("Out of system resources");
        // Filling asks each child with children for its handle, so the native menus below are made
        // along with this one.
        PopulateMenu();
    }
    return FHandle;
}

void TMenuItem::PopulateMenu() {
    bool rtl = FMenu != nullptr && FMenu->IsRightToLeft();
    for (TMenuItem* i : std::vector<TMenuItem*>(FItems))
        i->AppendTo(FHandle, rtl);
}

void TMenuItem::AppendTo(HMENU Menu, bool ARightToLeft) {
    // Hidden items have no native entry, so native positions do not match indexes in FItems;
    // lookups therefore go by command or handle.
    if (!FVisible) return;
    AnsiString caption = FCaption;
    MENUITEMINFOA mii;
    mii.cbSize = 44;
    mii.fMask = MIIM_CHECKMARKS | MIIM_DATA | MIIM_ID | MIIM_STATE | MIIM_SUBMENU | MIIM_TYPE;
    // An entry with children carries their menu; otherwise the shortcut's text follows the caption
    // after a tab, except on the menu bar.
    if (GetCount() > 0)
        mii.hSubMenu = GetHandle();
    else if (FShortCut != scNone && !IsTopLevel(this))
        caption += "\t" + Menus::ShortCutToText(FShortCut);
    bool owner = IsOwnerDraw();
    mii.fType = (FRadioItem ? MFT_RADIOCHECK : 0u) | (FBreak == mbBreak ? MFT_MENUBREAK : 0u) |
                (FBreak == mbBarBreak ? MFT_MENUBARBREAK : 0u) |
                (FCaption == LineCaption ? MFT_SEPARATOR : 0u) |
                (ARightToLeft ? MFT_RIGHTORDER | MFT_RIGHTJUSTIFY : 0u) | (owner ? MFT_OWNERDRAW : 0u);
    mii.fState = (FChecked ? MFS_CHECKED : 0u) | (FEnabled ? 0u : MFS_DISABLED | MFS_GRAYED) |
                 (FDefault ? MFS_DEFAULT : 0u);
    // This command comes back in WM_COMMAND and in the draw and measure messages, where FindItem
    // turns it into the item.
    mii.wID = FCommand;
    // An owner-drawn entry gets no text here, since DrawDefault or a handler paints it.
    mii.dwTypeData = owner ? nullptr : caption.data();
    // The position of all ones appends the entry at the end, which keeps the order of FItems.
    Windows::InsertMenuItem(Menu, 0xFFFFFFFFu, true, &mii);
}

// One reason is enough: the menu's setting, an image list in reach, a bitmap of its own or a
// drawing handler. AppendTo writes the answer into the entry, so a change of any of them needs a
// rebuild.
bool TMenuItem::IsOwnerDraw() const {
    TMenu* m = GetParentMenu();
    return (m != nullptr && (m->IsOwnerDraw() || GetImageList() != nullptr)) ||
           (FBitmap != nullptr && !FBitmap->GetEmpty()) || FOnAdvancedDrawItem || FOnDrawItem;
}

void TMenuItem::RebuildHandle() {
    if (ComponentState().Contains(csDestroying)) return;
    // While the item is being read the refill is put off, and Loaded does it once.
    if (ComponentState().Contains(csReading)) {
        FRebuildPending = true;
        return;
    }
    // Makes the native menu if there is none yet; an existing one keeps its handle, so a window or
    // parent entry that refers to it stays valid. RemoveMenu detaches sub-menus without destroying
    // them, so the children's handles can be put in again.
    HMENU h = GetHandle();
    // The last entry first, so that no entry moves.
    for (int n = Windows::GetMenuItemCount(h); n > 0; --n)
        Windows::RemoveMenu(h, static_cast<UINT>(n - 1), MF_BYPOSITION);
    PopulateMenu();
    // Passed with false, as the entry for this item one level up is still right.
    MenuChanged(false);
}

// A null source stands for the whole menu: it is sent when the root item itself changed, and
// TMainMenu tells its window in that case.
void TMenuItem::MenuChanged(bool Rebuild) {
    TMenuItem* source =
        FParent == nullptr && dynamic_cast<TMenu*>(Owner()) != nullptr && FMenu != nullptr ? nullptr : this;
    if (FOnChange) FOnChange(this, source, Rebuild);
}

// A child's entry stands in this item's native menu alone, so only this level is refilled and
// false goes further up. A new caption in File refills File's menu, not the bar. The root hands
// the original flag to the menu.
void TMenuItem::SubItemChanged(TObject*, TMenuItem* Source, bool Rebuild) {
    if (Rebuild && FHandle != nullptr) RebuildHandle();
    if (FParent != nullptr)
        FParent->SubItemChanged(this, Source, false);
    else if (FMenu != nullptr)
        FMenu->MenuChanged(this, Source, Rebuild);
}

// Radio items of one parent and one group exclude each other. Siblings are set to false, which
// does not start another round.
void TMenuItem::TurnSiblingsOff() {
    if (FParent == nullptr) return;
    for (TMenuItem* i : FParent->FItems)
        if (i != this && i->FRadioItem && i->FGroupIndex == FGroupIndex) i->SetChecked(false);
}

void TMenuItem::SetCaption(const AnsiString& Value) {
    if (FCaption == Value) return;
    const Paintcheck::TChangeScope change(this, "SetCaption");
    FCaption = Value;
    // The caption is part of the native entry, so the parent has to write it again.
    MenuChanged(true);
}

void TMenuItem::SetShortCut(TShortCut Value) {
    if (FShortCut == Value) return;
    const Paintcheck::TChangeScope change(this, "SetShortCut");
    FShortCut = Value;
    MenuChanged(true);
}

void TMenuItem::SetChecked(bool Value) {
    if (FChecked == Value) return;
    const Paintcheck::TChangeScope change(this, "SetChecked");
    FChecked = Value;
    // The mark is switched in place by command, which spares a rebuild; a parent without a native
    // menu will read FChecked when it is filled.
    if (FParent != nullptr && FParent->FHandle != nullptr && !ComponentState().Contains(csReading))
        Windows::CheckMenuItem(FParent->FHandle, FCommand,
                               MF_BYCOMMAND | (Value ? MF_CHECKED : MF_UNCHECKED));
    // Done after FChecked is set; switching an item off leaves the rest of the group as it is, so
    // a group may have none checked.
    if (Value && FRadioItem) TurnSiblingsOff();
    MenuChanged(false);
}

void TMenuItem::SetRadioItem(bool Value) {
    if (FRadioItem == Value) return;
    const Paintcheck::TChangeScope change(this, "SetRadioItem");
    FRadioItem = Value;
    // An item that is already checked when it becomes a radio item clears its group at once.
    if (FChecked && FRadioItem) TurnSiblingsOff();
    MenuChanged(true);
}

void TMenuItem::SetGroupIndex(uint8_t Value) {
    if (FGroupIndex == Value) return;
    const Paintcheck::TChangeScope change(this, "SetGroupIndex");
    // Checked before the field changes, so a refused value leaves the item as it was. Later
    // siblings with a lower group are raised to Value: in 0, 0, 0 setting the second to 1 gives 0,
    // 1, 1.
    if (FParent != nullptr) FParent->VerifyGroupIndex(FParent->IndexOf(this), Value);
    FGroupIndex = Value;
    if (FChecked && FRadioItem) TurnSiblingsOff();
}

void TMenuItem::SetEnabled(bool Value) {
    if (FEnabled == Value) return;
    const Paintcheck::TChangeScope change(this, "SetEnabled");
    FEnabled = Value;
    // An item with children goes through a refill of its parent's menu; a plain one is switched in
    // place below.
    if (GetCount() != 0) {
        MenuChanged(true);
        return;
    }
    if (FParent != nullptr && FParent->FHandle != nullptr && !ComponentState().Contains(csReading))
        Windows::EnableMenuItem(FParent->FHandle, FCommand,
                                MF_BYCOMMAND | (Value ? MF_ENABLED : MF_DISABLED | MF_GRAYED));
    MenuChanged(false);
}

void TMenuItem::SetVisible(bool Value) {
    if (FVisible == Value) return;
    const Paintcheck::TChangeScope change(this, "SetVisible");
    FVisible = Value;
    // AppendTo skips hidden items, so showing or hiding one takes a refill of the parent's menu.
    MenuChanged(true);
}

void TMenuItem::SetDefault(bool Value) {
    if (FDefault == Value) return;
    const Paintcheck::TChangeScope change(this, "SetDefault");
    // Siblings lose the flag directly, without a notice each; the one rebuild asked for below
    // writes them all.
    if (Value && FParent != nullptr)
        for (TMenuItem* i : FParent->FItems)
            if (i != this) i->FDefault = false;
    FDefault = Value;
    MenuChanged(true);
}

void TMenuItem::SetImageIndex(int Value) {
    if (FImageIndex == Value) return;
    const Paintcheck::TChangeScope change(this, "SetImageIndex");
    FImageIndex = Value;
    MenuChanged(true);
}

void TMenuItem::SetBreak(TMenuBreak Value) {
    if (FBreak == Value) return;
    const Paintcheck::TChangeScope change(this, "SetBreak");
    FBreak = Value;
    MenuChanged(true);
}

// Made on the first request, so readers elsewhere test FBitmap for null and for an empty picture
// before using it.
TBitmap* TMenuItem::GetBitmap() {
    if (!FBitmap) FBitmap = std::make_unique<TBitmap>();
    FBitmap->SetTransparent(true);
    return FBitmap.get();
}

void TMenuItem::SetBitmap(TBitmap* Value) {
    const Paintcheck::TChangeScope change(this, "SetBitmap");
    GetBitmap()->Assign(Value);
    // A bitmap can turn the entry into an owner-drawn one, and that flag is only written when the
    // entry is appended.
    MenuChanged(true);
}

void TMenuItem::SetSubMenuImages(TCustomImageList* Value) {
    if (FSubMenuImages == Value) return;
    const Paintcheck::TChangeScope change(this, "SetSubMenuImages");
    // The old list must forget the link before the new one gets it, or its changes would still
    // arrive here.
    if (FSubMenuImages != nullptr) FSubMenuImages->UnRegisterChanges(FImageChangeLink.get());
    FSubMenuImages = Value;
    if (Value != nullptr) {
        Value->RegisterChanges(FImageChangeLink.get());
        // Asks to be told when the list is freed, so that Notification can clear the pointer.
        Value->FreeNotification(this);
    }
    // The images are those of the entries below, so the children report the change, not this item.
    for (TMenuItem* i : FItems)
        i->MenuChanged(true);
}

void TMenuItem::SetOnDrawItem(TMenuDrawItemEvent Value) {
    const Paintcheck::TChangeScope change(this, "SetOnDrawItem");
    FOnDrawItem = std::move(Value);
    // Having a handler makes the entry owner-drawn, so it must be appended anew with that flag.
    MenuChanged(true);
}

void TMenuItem::SetOnAdvancedDrawItem(TAdvancedMenuDrawItemEvent Value) {
    const Paintcheck::TChangeScope change(this, "SetOnAdvancedDrawItem");
    FOnAdvancedDrawItem = std::move(Value);
    MenuChanged(true);
}

void TMenuItem::SetOnMeasureItem(TMenuMeasureItemEvent Value) {
    const Paintcheck::TChangeScope change(this, "SetOnMeasureItem");
    FOnMeasureItem = std::move(Value);
    MenuChanged(true);
}

// The nearest item above with images of its own wins, then the menu's list. The search starts at
// the parent, as an item's SubMenuImages serve its children and not itself.
TCustomImageList* TMenuItem::GetImageList() const {
    for (const TMenuItem* p = FParent; p != nullptr; p = p->FParent) {
        if (p->FSubMenuImages != nullptr) return p->FSubMenuImages;
    }
    TMenu* m = GetParentMenu();
    return m != nullptr ? m->GetImages() : nullptr;
}

void TMenuItem::Click() {
    if (!FEnabled) return;
    // Toggled before the handler runs, so OnClick sees the new state.
    if (FAutoCheck && !ComponentState().Contains(csDesigning)) SetChecked(!FChecked);
    if (FOnClick) FOnClick(this);
}

void TMenuItem::MeasureItem(TCanvas* ACanvas, int& Width, int& Height) {
    bool top = IsTopLevel(this);
    TCustomImageList* images = GetImageList();
    int imgW = 0, imgH = 0;
    // Below the menu bar the height of the images is reserved even without an image index, which
    // keeps the rows equally high; on the bar only an item with an image takes room.
    if (images != nullptr && (FImageIndex >= 0 || !top)) {
        imgW = images->GetWidth();
        imgH = images->GetHeight();
    } else if (FBitmap != nullptr && !FBitmap->GetEmpty()) {
        imgW = FBitmap->GetWidth();
        imgH = FBitmap->GetHeight();
    }
    // A separator asks for no width of its own, so the other entries decide how wide the menu is.
    if (FCaption == LineCaption) {
        Width = 0;
        Height = Windows::GetSystemMetrics(SM_CYMENU) / 2;
    } else if (top) {
        // A caption 40 pixels wide with a 16-pixel image gives 40 + 20 + 12 = 72.
        Width = ACanvas->TextWidth(Menus::StripHotkey(FCaption)) + (imgW > 0 ? imgW + 4 : 0) + 12;
        Height = Windows::GetSystemMetrics(SM_CYMENU);
    } else {
        int textH = ACanvas->TextHeight("Wg");
        // The tallest of text, image and check mark decides, each with 4 pixels added: 13-pixel
        // text beside a 16-pixel image gives 20.
        Height = std::max(textH + 4, imgH + 4);
        Height = std::max(Height, Windows::GetSystemMetrics(SM_CYMENUCHECK) + 4);
        Width = CheckColumnWidth(this) + ACanvas->TextWidth(Menus::StripHotkey(FCaption)) + 8;
        // Leaves a gap of 16 pixels between caption and shortcut; DrawDefault sets the shortcut
        // flush right.
        if (FShortCut != scNone) Width += 16 + ACanvas->TextWidth(Menus::ShortCutToText(FShortCut));
        if (GetCount() > 0) Width += Windows::GetSystemMetrics(SM_CXMENUCHECK);
    }
    // The handler comes last and may replace the computed size.
    if (FOnMeasureItem) FOnMeasureItem(this, ACanvas, Width, Height);
}

// The advanced handler takes the place of the simple one, and either takes the place of the
// default drawing. The simple one learns only whether the item is selected.
void TMenuItem::AdvancedDrawItem(TCanvas* ACanvas, const TRect& ARect, TOwnerDrawState State, bool TopLevel) {
    if (FOnAdvancedDrawItem) {
        FOnAdvancedDrawItem(this, ACanvas, ARect, State);
        return;
    }
    if (FOnDrawItem) {
        FOnDrawItem(this, ACanvas, ARect, State.Contains(odSelected));
        return;
    }
    DrawDefault(ACanvas, ARect, State, TopLevel);
}

void TMenuItem::DrawDefault(TCanvas* ACanvas, const TRect& ARect, TOwnerDrawState State, bool TopLevel) {
    // Hovering counts as selected only on the menu bar.
    bool selected = State.Contains(odSelected) || (TopLevel && State.Contains(odHotLight));
    bool disabled = State.Contains(odDisabled) || State.Contains(odGrayed) || !FEnabled;
    TBrush* brush = ACanvas->GetBrush();
    brush->SetStyle(bsSolid);
    // Items on the bar keep the plain background, as their selection is shown by an edge.
    brush->SetColor(selected && !TopLevel ? clHighlight : clMenu);
    ACanvas->FillRect(ARect);
    if (FCaption == LineCaption) {
        TRect line{ARect.Left + 1, ARect.Top + ARect.Height() / 2 - 1, ARect.Right - 1,
                   ARect.Top + ARect.Height() / 2 + 1};
        Windows::DrawEdge(ACanvas->GetHandle(), &line, EDGE_ETCHED, BF_TOP);
        return;
    }
    // Disabled wins over selected, so a highlighted but disabled item keeps its grey text.
    TColor textColor = disabled ? clGrayText : selected && !TopLevel ? clHighlightText : clMenuText;
    ACanvas->GetFont()->SetColor(textColor);
    if (FDefault) ACanvas->GetFont()->SetStyle(TFontStyles{fsBold});
    // With a clear brush the text drawn next leaves the background painted above intact.
    brush->SetStyle(bsClear);
    TCustomImageList* images = GetImageList();
    // An index beyond the list counts as no image, and the item's own bitmap is then used if it
    // has one.
    bool hasImage = images != nullptr && FImageIndex >= 0 && FImageIndex < images->GetCount();
    bool hasBitmap = !hasImage && FBitmap != nullptr && !FBitmap->GetEmpty();
    HDC dc = ACanvas->GetHandle();
    if (TopLevel) {
        TRect r = ARect;
        if (State.Contains(odSelected)) {
            TRect e = ARect;
            Windows::DrawEdge(dc, &e, BDR_SUNKENOUTER, BF_RECT);
            // Shifts the content by one pixel, so that an open item looks pressed in.
            OffsetRect(r, 1, 1);
        } else if (State.Contains(odHotLight)) {
            TRect e = ARect;
            Windows::DrawEdge(dc, &e, BDR_RAISEDINNER, BF_RECT);
        }
        if (hasImage) {
            images->Draw(ACanvas, r.Left + 4, r.Top + (r.Height() - images->GetHeight()) / 2, FImageIndex,
                         !disabled);
            // The caption is centred in what remains to the right of the image.
            r.Left += images->GetWidth() + 4;
        }
        AnsiString t = FCaption;
        ACanvas->TextRect(r, t, TTextFormat{tfSingleLine, tfVerticalCenter, tfCenter});
        return;
    }
    int col = CheckColumnWidth(this);
    TRect glyph{ARect.Left, ARect.Top, ARect.Left + col, ARect.Bottom};
    if (hasImage) {
        int x = glyph.Left + (glyph.Width() - images->GetWidth()) / 2,
            y = glyph.Top + (glyph.Height() - images->GetHeight()) / 2;
        // The image fills the place of the check mark, so a checked item shows a sunken frame
        // around the image instead.
        if (FChecked) {
            TRect f{x - 1, y - 1, x + images->GetWidth() + 1, y + images->GetHeight() + 1};
            Windows::DrawEdge(dc, &f, BDR_SUNKENOUTER, BF_RECT);
        }
        images->Draw(ACanvas, x, y, FImageIndex, !disabled);
    } else if (hasBitmap) {
        int x = glyph.Left + (glyph.Width() - FBitmap->GetWidth()) / 2,
            y = glyph.Top + (glyph.Height() - FBitmap->GetHeight()) / 2;
        ACanvas->Draw(x, y, FBitmap.get());
    } else if (FChecked) {
        // Drawn in the text's colour, so the mark follows the selected and disabled states.
        DrawCheckMark(ACanvas, glyph, FRadioItem, textColor);
    }
    TRect text{glyph.Right + 2, ARect.Top, ARect.Right - 4, ARect.Bottom};
    AnsiString caption = FCaption;
    ACanvas->TextRect(text, caption, TTextFormat{tfSingleLine, tfVerticalCenter, tfLeft});
    if (FShortCut != scNone) {
        AnsiString sc = Menus::ShortCutToText(FShortCut);
        // Ends before the strip at the right edge where a sub-menu arrow would stand. tfNoPrefix
        // keeps a "&" in a key's name from being read as a hotkey mark.
        TRect s{text.Left, ARect.Top, ARect.Right - Windows::GetSystemMetrics(SM_CXMENUCHECK), ARect.Bottom};
        ACanvas->TextRect(s, sc, TTextFormat{tfSingleLine, tfVerticalCenter, tfRight, tfNoPrefix});
    }
}

// The root item is kept out of sight: an item directly under it names the menu as its parent.
TComponent* TMenuItem::GetParentComponent() const {
    if (FParent != nullptr && FParent->FMenu != nullptr) return FParent->FMenu;
    return FParent;
}

void TMenuItem::SetParentComponent(TComponent* Value) {
    // Taken out of the old parent first, as Insert refuses an item that has one. Null then leaves
    // it detached.
    if (FParent != nullptr) FParent->Remove(this);
    if (Value == nullptr) return;
    // Given a menu, the item goes under the menu's root, the counterpart of GetParentComponent.
    if (auto* m = dynamic_cast<TMenu*>(Value))
        m->GetItems()->Add(this);
    else if (auto* i = dynamic_cast<TMenuItem*>(Value))
        i->Add(this);
}

void TMenuItem::GetChildren(const TGetChildProc& Proc, TComponent*) {
    // A copy is walked, so Proc may change the list.
    for (TMenuItem* i : std::vector<TMenuItem*>(FItems))
        Proc(i);
}

void TMenuItem::Loaded() {
    TComponent::Loaded();
    // Does the refill that RebuildHandle put off during reading; the flag is cleared first, so it
    // runs once.
    if (FRebuildPending) {
        FRebuildPending = false;
        RebuildHandle();
    }
}

void TMenuItem::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // The list is being freed, so the pointer is dropped before GetImageList could hand it out
    // again.
    if (Operation == opRemove && AComponent != nullptr &&
        static_cast<void*>(AComponent) == static_cast<void*>(FSubMenuImages))
        FSubMenuImages = nullptr;
}

// ---------------------------------------------------------------------------------------------------
// TMenu

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner) {
    // The root is owned by the menu. It alone gets FMenu, which marks the top of the tree for
    // GetParentMenu, and its handler passes changes to the virtual MenuChanged.
    FItems = new TMenuItem(this);
    FItems->FMenu = this;
    FItems->FOnChange = [this](TObject* Sender, TMenuItem* Source, bool Rebuild) {
        MenuChanged(Sender, Source, Rebuild);
    };
    FImageChangeLink = std::make_unique<TChangeLink>();
    FImageChangeLink->SetOnChange([this](TObject*) { UpdateItems(); });
    AllMenus().push_back(this);
}

TMenu::~TMenu() {
    Destroying();
    auto& all = AllMenus();
    // Out of the list early, so that the hooks, which check it, no longer find this menu.
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    if (FImages != nullptr) FImages->UnRegisterChanges(FImageChangeLink.get());
    // The window must let go of the native menu before deleting the root destroys it. The test for
    // null matters, since a window without a menu would otherwise match a root without a handle.
    if (FWindowHandle != nullptr && Windows::GetMenu(FWindowHandle) == FItems->FHandle &&
        FItems->FHandle != nullptr)
        Windows::SetMenu(FWindowHandle, nullptr);
    // The root is a component of this menu; freeing it here keeps the order (items before the menu).
    delete FItems;
    // UpdateItems and FindItem test for null, so late calls during the rest of the destruction
    // find no items.
    FItems = nullptr;
}

HMENU TMenu::GetHandle() {
    return FItems->GetHandle();
}

void TMenu::SetWindowHandle(HWND Value) {
    FWindowHandle = Value;
    // Refreshes the native menus and reports the change, also when the window is taken away.
    UpdateItems();
}

void TMenu::SetImages(TCustomImageList* Value) {
    if (FImages == Value) return;
    const Paintcheck::TChangeScope change(this, "SetImages");
    if (FImages != nullptr) FImages->UnRegisterChanges(FImageChangeLink.get());
    FImages = Value;
    if (Value != nullptr) {
        Value->RegisterChanges(FImageChangeLink.get());
        Value->FreeNotification(this);
    }
    // An image list makes the entries owner-drawn, so all existing native menus are refilled.
    UpdateItems();
}

void TMenu::SetOwnerDraw(bool Value) {
    if (FOwnerDraw == Value) return;
    const Paintcheck::TChangeScope change(this, "SetOwnerDraw");
    FOwnerDraw = Value;
    UpdateItems();
}

void TMenu::SetBiDiMode(TBiDiMode Value) {
    if (FBiDiMode == Value) return;
    const Paintcheck::TChangeScope change(this, "SetBiDiMode");
    FBiDiMode = Value;
    // The reading direction becomes flags of the native entries, so they have to be appended
    // again.
    UpdateItems();
}

// Works from the bottom up: each item's own native menu is refilled after those below it, the
// root's last. Items without a native menu are not given one.
void TMenu::UpdateItems() {
    if (FItems == nullptr) return;
    std::function<void(TMenuItem*)> update = [&](TMenuItem* Item) {
        for (TMenuItem* c : std::vector<TMenuItem*>(Item->FItems)) {
            update(c);
            c->SubItemChanged(c, c, true);
        }
    };
    update(FItems);
    if (FItems->FHandle != nullptr) FItems->RebuildHandle();
}

// Searches depth first and returns the first match, an item before those under it. The root is
// never returned. Null handles and the shortcut 0 match nothing, or items without either would be
// found.
TMenuItem* TMenu::FindItem(intptr_t Value, TFindItemKind Kind) const {
    std::function<TMenuItem*(TMenuItem*)> find = [&](TMenuItem* Item) -> TMenuItem* {
        for (TMenuItem* c : Item->FItems) {
            bool match = (Kind == fkCommand && Value == c->FCommand) ||
                         (Kind == fkHandle && c->FHandle != nullptr &&
                          Value == reinterpret_cast<intptr_t>(c->FHandle)) ||
                         (Kind == fkShortCut && Value == c->FShortCut && c->FShortCut != 0);
            if (match) return c;
            if (TMenuItem* r = find(c)) return r;
        }
        return nullptr;
    };
    return FItems != nullptr ? find(FItems) : nullptr;
}

// True means that the item was found, even if it was disabled and Click did nothing.
bool TMenu::DispatchCommand(uint16_t ACommand) {
    TMenuItem* item = FindItem(ACommand, fkCommand);
    if (item == nullptr) return false;
    item->Click();
    return true;
}

bool TMenu::DispatchPopup(HMENU AHandle) {
    // Only an item whose native menu already exists can be found this way.
    TMenuItem* item = FindItem(reinterpret_cast<intptr_t>(AHandle), fkHandle);
    if (item == nullptr) return false;
    item->Click();
    return true;
}

bool TMenu::IsShortCut(TWMKey& Message) {
    // A main menu reacts to keys only while attached to a window; a pop-up menu has the list
    // window from its constructor on.
    if (FWindowHandle == nullptr) return false;
    TShortCut sc = Menus::ShortCut(static_cast<uint8_t>(Message.CharCode()),
                                   Controls::KeyDataToShiftState(Message.KeyData()));
    TMenuItem* found = nullptr;
    enum { crDisabled, crClicked, crShortCutMoved } result;
    do {
        result = crDisabled;
        found = FindItem(sc, fkShortCut);
        if (found == nullptr) break;
        // The item's parents are clicked first (so that they can update it); a disabled one stops.
        std::vector<TMenuItem*> chain;
        // Built from the top down with the root included: for Save in File it is root, File, Save.
        // Clicking the root of a pop-up menu raises OnPopup.
        for (TMenuItem* i = found; i != nullptr; i = i->GetParent())
            chain.insert(chain.begin(), i);
        result = crClicked;
        for (TMenuItem* i : chain) {
            if (!i->GetEnabled()) {
                result = crDisabled;
                break;
            }
            if (!Controls::Reported(this, [i] { i->Click(); })) {
                result = crDisabled;
                break;
            }
            // A parent's handler may give the shortcut to another item; the search then starts
            // over, so the key reaches its present holder.
            if (i != found && found->GetShortCut() != sc) {
                result = crShortCutMoved;
                break;
            }
        }
    } while (result == crShortCutMoved);
    // A key whose item is disabled still counts as used, so Ctrl+S on a disabled Save goes no
    // further.
    return found != nullptr;
}

LRESULT TMenu::ProcessMenuChar(TWMMenuChar& Message) {
    HMENU m = Message.Menu();
    int n = Windows::GetMenuItemCount(m);
    int first = -1, count = 0;
    // Goes by native positions, which leave out hidden items, because the answer must name such a
    // position.
    for (int i = 0; i < n; ++i) {
        HMENU sub = Windows::GetSubMenu(m, i);
        TMenuItem* item = sub != nullptr
                              ? FindItem(reinterpret_cast<intptr_t>(sub), fkHandle)
                              : FindItem(static_cast<intptr_t>(Windows::GetMenuItemID(m, i)), fkCommand);
        if (item != nullptr && item->GetEnabled() &&
            Menus::IsAccel(static_cast<uint8_t>(Message.User()), item->GetCaption())) {
            if (first < 0) first = i;
            ++count;
        }
    }
    if (first < 0) return 0;
    // The low word is the position, the high word the action: a single match is executed, several
    // only select the first. With matches at 1 and 4 the entry at 1 is selected.
    return static_cast<LRESULT>(
        MAKELONG(static_cast<uint16_t>(first), static_cast<uint16_t>(count == 1 ? MNC_EXECUTE : MNC_SELECT)));
}

void TMenu::MenuChanged(TObject*, TMenuItem* Source, bool Rebuild) {
    // No reports while the menu is loading or going; Loaded refreshes the items once at the end.
    if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying)) return;
    DoChange(Source, Rebuild);
}

void TMenu::DoChange(TMenuItem* Source, bool Rebuild) {
    if (FOnChange) FOnChange(this, Source, Rebuild);
}

void TMenu::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
    for (int i = 0; i < FItems->GetCount(); ++i) {
        TMenuItem* item = FItems->GetItem(i);
        // Only items owned by Root are passed on, so those that belong to another component are
        // left out.
        if (item->Owner() == Root) Proc(item);
    }
}

void TMenu::Loaded() {
    TComponent::Loaded();
    // Refills native menus made during loading, and the reports it causes are no longer held back
    // by csLoading.
    UpdateItems();
}

void TMenu::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent != nullptr &&
        static_cast<void*>(AComponent) == static_cast<void*>(FImages)) {
        // Cleared before the refresh, which asks for the images again through IsOwnerDraw.
        FImages = nullptr;
        UpdateItems();
    }
}

// ---------------------------------------------------------------------------------------------------

TMainMenu::TMainMenu(TComponent* AOwner) : TMenu(AOwner) {}

void TMainMenu::MenuChanged(TObject* Sender, TMenuItem* Source, bool Rebuild) {
    // The window may have been destroyed since it was attached, so it is checked before anything
    // is sent to it.
    if (FWindowHandle != nullptr && Windows::IsWindow(FWindowHandle) &&
        !ComponentState().Contains(csDestroying)) {
        if (Source == nullptr) Windows::SendMessage(FWindowHandle, CM_MENUCHANGED, 0, 0);
        // A menu bar is not redrawn by itself when its menu changes, and only a bar that shows
        // this menu needs it.
        if (Windows::GetMenu(FWindowHandle) == FItems->FHandle) Windows::DrawMenuBar(FWindowHandle);
    }
    TMenu::MenuChanged(Sender, Source, Rebuild);
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {
    // IsShortCut clicks the root before the items under it, so OnPopup can update a menu that is
    // not open.
    FItems->SetOnClick([this](TObject* Sender) { DoPopup(Sender); });
    // All pop-up menus share this window, whose procedure offers each message to them in turn.
    FWindowHandle = Menus::PopupListWindow();
    PopupMenus().push_back(this);
}

TPopupMenu::~TPopupMenu() {
    auto& v = PopupMenus();
    // Removed before the base class frees the items, so the list window does not offer this menu
    // messages in between.
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void TPopupMenu::SetPopupComponent(TComponent* Value) {
    if (FPopupComponent == Value) return;
    const Paintcheck::TChangeScope change(this, "SetPopupComponent");
    // The old component's notice is given up and the new one's asked for, so that Notification can
    // clear the pointer when the component is freed.
    if (FPopupComponent != nullptr) FPopupComponent->RemoveFreeNotification(this);
    FPopupComponent = Value;
    if (Value != nullptr) Value->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
    TMenu::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FPopupComponent) FPopupComponent = nullptr;
}

bool TPopupMenu::PopupListMessage(TMessage& Message) {
    return MenuMessage(this, Message);
}

void TPopupMenu::DoPopup(TObject* Sender) {
    if (FOnPopup) FOnPopup(Sender);
}

void TPopupMenu::Popup(int X, int Y) {
    // The second row is for right-to-left menus, where left and right change places and centre
    // stays.
    static const UINT alignFlags[2][3] = {{TPM_LEFTALIGN, TPM_RIGHTALIGN, TPM_CENTERALIGN},
                                          {TPM_RIGHTALIGN, TPM_LEFTALIGN, TPM_CENTERALIGN}};
    FPopupPoint = TPoint{X, Y};
    // OnPopup comes before the refill, so what the handler changes is shown in this very opening.
    DoPopup(this);
    FItems->RebuildHandle();
    UINT flags = alignFlags[IsRightToLeft() ? 1 : 0][FAlignment] |
                 (FTrackButton == tbRightButton ? TPM_RIGHTBUTTON : TPM_LEFTBUTTON) |
                 (static_cast<UINT>(FMenuAnimation.ToBits()) << 10);
    // The list window gets the messages of the open menu and finds the item by its command.
    Windows::TrackPopupMenu(FItems->GetHandle(), flags, X, Y, 0, Menus::PopupListWindow(), nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Published properties.

const TClassInfo& TMenuItem::ClassTypeInfo() {
    static const TClassInfo info(
        "TMenuItem", &TComponent::ClassTypeInfo(),
        {KELVOR_PROPERTY(TMenuItem, AutoCheck).SetDefault(0),
         KELVOR_PROPERTY(TMenuItem, AutoHotkeys).SetDefault(maParent),
         KELVOR_PROPERTY(TMenuItem, AutoLineReduction).SetDefault(maParent),
         KELVOR_PROPERTY(TMenuItem, Bitmap).SetStoredIf([](TObject* O) {
             // Reads the field and not GetBitmap, which would make a bitmap just by being asked.
             auto* i = static_cast<TMenuItem*>(O);
             return i->FBitmap != nullptr && !i->FBitmap->GetEmpty();
         }),
         KELVOR_PROPERTY(TMenuItem, Break).SetDefault(mbNone), KELVOR_PROPERTY(TMenuItem, Caption),
         KELVOR_PROPERTY(TMenuItem, Checked).SetDefault(0), KELVOR_PROPERTY(TMenuItem, SubMenuImages),
         KELVOR_PROPERTY(TMenuItem, Default).SetDefault(0), KELVOR_PROPERTY(TMenuItem, Enabled).SetDefault(1),
         KELVOR_PROPERTY(TMenuItem, GroupIndex).SetDefault(0),
         KELVOR_PROPERTY(TMenuItem, HelpContext).SetDefault(0), KELVOR_PROPERTY(TMenuItem, Hint),
         KELVOR_PROPERTY(TMenuItem, ImageIndex).SetDefault(-1),
         KELVOR_PROPERTY(TMenuItem, RadioItem).SetDefault(0),
         KELVOR_PROPERTY(TMenuItem, ShortCut).SetDefault(0),
         KELVOR_PROPERTY(TMenuItem, Visible).SetDefault(1)},
        TypInfo::ComponentFactory<TMenuItem>());
    return info;
}

const TClassInfo& TMenu::ClassTypeInfo() {
    // Has no component factory, unlike the main and pop-up menus, which are the ones made by name.
    static const TClassInfo info("TMenu", &TComponent::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TMenu, AutoHotkeys).SetDefault(maAutomatic),
                                  KELVOR_PROPERTY(TMenu, AutoLineReduction).SetDefault(maAutomatic),
                                  KELVOR_PROPERTY(TMenu, BiDiMode).SetDefault(bdLeftToRight),
                                  KELVOR_PROPERTY(TMenu, Images),
                                  KELVOR_PROPERTY(TMenu, OwnerDraw).SetDefault(0)});
    return info;
}

const TClassInfo& TMainMenu::ClassTypeInfo() {
    static const TClassInfo info("TMainMenu", &TMenu::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TMainMenu, AutoMerge).SetDefault(0)},
                                 TypInfo::ComponentFactory<TMainMenu>());
    return info;
}

const TClassInfo& TPopupMenu::ClassTypeInfo() {
    static const TClassInfo info("TPopupMenu", &TMenu::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TPopupMenu, Alignment).SetDefault(paLeft),
                                  KELVOR_PROPERTY(TPopupMenu, AutoPopup).SetDefault(1),
                                  KELVOR_PROPERTY(TPopupMenu, HelpContext).SetDefault(0),
                                  KELVOR_PROPERTY(TPopupMenu, MenuAnimation).SetDefault(0),
                                  KELVOR_PROPERTY(TPopupMenu, TrackButton).SetDefault(tbRightButton)},
                                 TypInfo::ComponentFactory<TPopupMenu>());
    return info;
}

// ---------------------------------------------------------------------------------------------------

namespace Menus {

TShortCut ShortCut(uint16_t Key, TShiftState Shift) {
    // The high byte is where the modifiers go, so a key that uses it cannot be expressed. Ctrl
    // with S gives 0x53 + scCtrl.
    if ((Key & 0xFF00) != 0) return 0;
    TShortCut r = Key;
    if (Shift.Contains(ssShift)) r += scShift;
    if (Shift.Contains(ssCtrl)) r += scCtrl;
    if (Shift.Contains(ssAlt)) r += scAlt;
    return r;
}

void ShortCutToKey(TShortCut ShortCut, uint16_t& Key, TShiftState& Shift) {
    // The reverse of ShortCut: what remains without the modifier bits is the key.
    Key = ShortCut & ~(scShift | scCtrl | scAlt);
    Shift = {};
    if ((ShortCut & scShift) != 0) Shift.Include(ssShift);
    if ((ShortCut & scCtrl) != 0) Shift.Include(ssCtrl);
    if ((ShortCut & scAlt) != 0) Shift.Include(ssAlt);
}

namespace {

AnsiString KeyName(uint8_t Key) {
    static const char* const nav[] = {"Space", "PgUp", "PgDn", "End", "Home", "Left", "Up", "Right", "Down"};
    if (Key == 0x08) return "BkSp";
    if (Key == 0x09) return "Tab";
    if (Key == 0x0D) return "Enter";
    if (Key == 0x1B) return "Esc";
    // The names stand in the order of the key codes: 0x25 is entry 5, "Left".
    if (Key >= 0x20 && Key <= 0x28) return nav[Key - 0x20];
    if (Key == 0x2D) return "Ins";
    if (Key == 0x2E) return "Del";
    if (Key >= '0' && Key <= '9') return AnsiString(1, static_cast<char>(Key));
    if (Key >= 'A' && Key <= 'Z') return AnsiString(1, static_cast<char>(Key));
    // Digits of the number pad get the same names as the upper row: 0x63 gives "3", as 0x33 does.
    if (Key >= 0x60 && Key <= 0x69) return AnsiString(1, static_cast<char>('0' + Key - 0x60));
    // 0x70 gives F1 and 0x87 gives F24.
    if (Key >= 0x70 && Key <= 0x87) return "F" + std::to_string(Key - 0x6F);
    // Other keys by the character they type.
    UINT ch = Windows::MapVirtualKey(Key, 2) & 0xFFFF;
    if (ch >= 0x21 && ch < 0x7F) return AnsiString(1, static_cast<char>(ch));
    return AnsiString();
}

// Takes Front (in any case) off the front of Text; false when Text does not start with it.
bool TakeFront(AnsiString& Text, const AnsiString& Front) {
    // A text shorter than Front yields a shorter piece, which does not compare equal.
    if (!Sysutils::SameText(Text.substr(0, Front.size()), Front)) return false;
    Text.erase(0, Front.size());
    return true;
}

} // namespace

AnsiString ShortCutToText(TShortCut ShortCut) {
    AnsiString name = KeyName(static_cast<uint8_t>(ShortCut & 0xFF));
    // A key without a name gives no text at all, so the modifiers do not stand alone.
    if (name.empty()) return AnsiString();
    AnsiString r;
    if ((ShortCut & scShift) != 0) r += "Shift+";
    if ((ShortCut & scCtrl) != 0) r += "Ctrl+";
    if ((ShortCut & scAlt) != 0) r += "Alt+";
    return r + name;
}

TShortCut TextToShortCut(const AnsiString& Text) {
    AnsiString t = Text;
    TShortCut shift = 0;
    // Prefixes are taken off in any order and letter case, with "^" as another form of Ctrl:
    // "ctrl+shift+f5" leaves "f5", which matches 0x74.
    while (true) {
        if (TakeFront(t, "Shift+"))
            shift |= scShift;
        else if (TakeFront(t, "^"))
            shift |= scCtrl;
        else if (TakeFront(t, "Ctrl+"))
            shift |= scCtrl;
        else if (TakeFront(t, "Alt+"))
            shift |= scAlt;
        else
            break;
    }
    if (t.empty()) return 0;
    // Tries the name of each plain key from the lowest code up, so "3" gives the upper row's 0x33
    // and not the number pad's 0x63. An unknown name gives 0.
    for (int key = 0x08; key <= 0xFF; ++key)
        if (Sysutils::AnsiCompareText(t, ShortCutToText(static_cast<TShortCut>(key))) == 0)
            return static_cast<TShortCut>(key | shift);
    return 0;
}

AnsiString GetHotkey(const AnsiString& Text) {
    for (size_t i = 0; i + 1 < Text.size(); ++i) {
        if (Text[i] != '&') continue;
        // A doubled mark is a plain "&" and both are passed over: "R&&D &Plan" gives "P".
        if (Text[i + 1] == '&') {
            ++i;
            continue;
        }
        return AnsiString(1, Text[i + 1]);
    }
    return AnsiString();
}

AnsiString StripHotkey(const AnsiString& Text) {
    AnsiString r;
    for (size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == '&') {
            // A doubled mark becomes one "&" and a single one is dropped, also at the end: "R&&D
            // &Plan" gives "R&D Plan".
            if (i + 1 < Text.size() && Text[i + 1] == '&') {
                r += '&';
                ++i;
            }
            continue;
        }
        r += Text[i];
    }
    return r;
}

bool IsAccel(uint16_t VK, const AnsiString& Str) {
    AnsiString k = GetHotkey(Str);
    // A caption without a hotkey never matches, and letter case does not count.
    return !k.empty() && Sysutils::AnsiCompareText(AnsiString(1, static_cast<char>(VK & 0xFF)), k) == 0;
}

TMenuItem* NewItem(const AnsiString& ACaption, TShortCut AShortCut, bool AChecked, bool AEnabled,
                   TNotifyEvent AOnClick, int AHelpContext, const AnsiString& AName) {
    // Made without an owner; NewMenu and NewPopupMenu give such items their menu's owner,
    // otherwise the parent item frees them.
    auto* r = new TMenuItem(nullptr);
    r->SetCaption(ACaption);
    r->SetShortCut(AShortCut);
    r->SetOnClick(std::move(AOnClick));
    r->SetHelpContext(AHelpContext);
    r->SetChecked(AChecked);
    r->SetEnabled(AEnabled);
    r->SetName(AName);
    return r;
}

TMenuItem* NewLine() {
    auto* r = new TMenuItem(nullptr);
    r->SetCaption(LineCaption);
    return r;
}

TMenuItem* NewSubMenu(const AnsiString& ACaption, int AHelpContext, const AnsiString& AName,
                      const std::vector<TMenuItem*>& AItems, bool AEnabled) {
    auto* r = new TMenuItem(nullptr);
    // The items lose their independence here: this one frees them when it goes.
    for (TMenuItem* i : AItems)
        r->Add(i);
    r->SetCaption(ACaption);
    r->SetHelpContext(AHelpContext);
    r->SetName(AName);
    r->SetEnabled(AEnabled);
    return r;
}

namespace {

void InitMenuItems(TMenu* AMenu, const std::vector<TMenuItem*>& AItems) {
    std::function<void(TMenuItem*)> setOwner = [&](TMenuItem* Item) {
        // Items that already have an owner keep it, and so do their children, each being tested by
        // itself. Without an owner of the menu they stay ownerless.
        if (Item->Owner() == nullptr && AMenu->Owner() != nullptr) AMenu->Owner()->InsertComponent(Item);
        for (int i = 0; i < Item->GetCount(); ++i)
            setOwner(Item->GetItem(i));
    };
    for (TMenuItem* i : AItems) {
        setOwner(i);
        // Added after the owners are set, so the menu's tree holds items that are already settled.
        AMenu->GetItems()->Add(i);
    }
}

} // namespace

TMainMenu* NewMenu(TComponent* Owner, const AnsiString& AName, const std::vector<TMenuItem*>& AItems) {
    auto* r = new TMainMenu(Owner);
    r->SetName(AName);
    // Runs once the menu exists, since the items take over its owner and go under its root.
    InitMenuItems(r, AItems);
    return r;
}

TPopupMenu* NewPopupMenu(TComponent* Owner, const AnsiString& AName, TPopupAlignment Alignment,
                         bool AutoPopup, const std::vector<TMenuItem*>& AItems) {
    auto* r = new TPopupMenu(Owner);
    r->SetName(AName);
    r->SetAutoPopup(AutoPopup);
    r->SetAlignment(Alignment);
    InitMenuItems(r, AItems);
    return r;
}

HWND PopupListWindow() {
    HWND& h = PopupListHandle();
    // Made on first need and made again if the window has been destroyed; h refers to the shared
    // handle, so the new one is stored there.
    if (h == nullptr || !Windows::IsWindow(h))
        h = Forms::AllocateHWnd([](TMessage& M) { PopupListWndProc(M); });
    return h;
}

} // namespace Menus

namespace {

// The unit's components are registered by class name, so that the component format can make them.
[[maybe_unused]] const bool MenusRegistered = [] {
    Classes::RegisterClasses(
        {&TMenuItem::ClassTypeInfo(), &TMainMenu::ClassTypeInfo(), &TPopupMenu::ClassTypeInfo()});
    return true;
}();

} // namespace

void TMenuItem::SetAutoCheck(bool Value) {
    // Read by Click and not part of the native entry, so no refill is asked for.
    Paintcheck::ChangeField(this, FAutoCheck, std::move(Value), "SetAutoCheck");
}

void TMenuItem::SetHint(const AnsiString& Value) {
    // Looked up when the item is selected, so the native entry does not change.
    Paintcheck::ChangeField(this, FHint, std::move(Value), "SetHint");
}

void TMenuItem::SetHelpContext(int Value) {
    Paintcheck::ChangeField(this, FHelpContext, std::move(Value), "SetHelpContext");
}

void TMenuItem::SetAutoHotkeys(TMenuItemAutoFlag Value) {
    Paintcheck::ChangeField(this, FAutoHotkeys, std::move(Value), "SetAutoHotkeys");
}

void TMenuItem::SetAutoLineReduction(TMenuItemAutoFlag Value) {
    Paintcheck::ChangeField(this, FAutoLineReduction, std::move(Value), "SetAutoLineReduction");
}

void TMenuItem::SetOnClick(TNotifyEvent Value) {
    // The handler is read at each click, which leaves the native menu as it is.
    Paintcheck::ChangeHandler(this, FOnClick, std::move(Value), "SetOnClick");
}

void TMenu::SetAutoHotkeys(TMenuItemAutoFlag Value) {
    Paintcheck::ChangeField(this, FAutoHotkeys, std::move(Value), "SetAutoHotkeys");
}

void TMenu::SetAutoLineReduction(TMenuItemAutoFlag Value) {
    Paintcheck::ChangeField(this, FAutoLineReduction, std::move(Value), "SetAutoLineReduction");
}

void TMenu::SetOnChange(TMenuChangeEvent Value) {
    // Called from DoChange, which MenuChanged skips while the menu is loading or being destroyed.
    Paintcheck::ChangeHandler(this, FOnChange, std::move(Value), "SetOnChange");
}

void TMainMenu::SetAutoMerge(bool Value) {
    Paintcheck::ChangeField(this, FAutoMerge, std::move(Value), "SetAutoMerge");
}

void TPopupMenu::SetAlignment(TPopupAlignment Value) {
    // Takes effect at the next Popup, which works out its flags from the field each time.
    Paintcheck::ChangeField(this, FAlignment, std::move(Value), "SetAlignment");
}

void TPopupMenu::SetAutoPopup(bool Value) {
    // Read by the pop-up hook only; a direct call of Popup opens the menu in either case.
    Paintcheck::ChangeField(this, FAutoPopup, std::move(Value), "SetAutoPopup");
}

void TPopupMenu::SetTrackButton(TTrackButton Value) {
    Paintcheck::ChangeField(this, FTrackButton, std::move(Value), "SetTrackButton");
}

void TPopupMenu::SetMenuAnimation(TMenuAnimation Value) {
    // Kept as a set, whose bits Popup shifts into the flags at the next opening.
    Paintcheck::ChangeField(this, FMenuAnimation, std::move(Value), "SetMenuAnimation");
}

void TPopupMenu::SetHelpContext(int Value) {
    Paintcheck::ChangeField(this, FHelpContext, std::move(Value), "SetHelpContext");
}

void TPopupMenu::SetOnPopup(TNotifyEvent Value) {
    // Raised by Popup before the menu is refilled and by a click on the root item.
    Paintcheck::ChangeHandler(this, FOnPopup, std::move(Value), "SetOnPopup");
}
