// TClMainMenu and TClPopupMenu: the root item, the window hook that answers the owner-draw and menu
// messages of the owner form, item colours per draw style, shortcuts, menu characters and the main
// menu's update bracket.
#include "controls/standard/clmenus.h"

#include "controls/foundation/clcolor.h"
#include "controls/foundation/cltools.h"
#include "controls/foundation/cluxtheme.h"
#include "controls/foundation/clvclutils.h"
#include "platform/gui/forms.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>

using namespace Types;
using Clcolor::BrightColor;
using Clcolor::DarkColor;

namespace {

// A click that changes the shortcut it was found by starts the search again; this many searches at
// most, so that a click that keeps moving the shortcut cannot hold the key forever.
constexpr int MaxShortCutSearches = 8;

TClMenuItem* FindIn(TClMenuItem* Root, intptr_t Value, TFindItemKind Kind) {
    TClMenuItem* found = nullptr;
    std::function<bool(TClMenuItem*)> visit = [&](TClMenuItem* I) {
        bool match = (Kind == fkCommand && Value == I->GetCommand()) ||
                     (Kind == fkHandle && I->HandleAllocated() &&
                      Value == reinterpret_cast<intptr_t>(I->GetLinks().Handle)) ||
                     (Kind == fkShortCut && Value != 0 && Value == I->GetShortCut());
        if (match) {
            found = I;
            return true;
        }
        for (int i = 0; i < I->GetCount(); ++i)
            if (visit(I->GetItem(i))) return true;
        return false;
    };
    if (Root != nullptr) Clmenus::IterateMenus(Root->GetMerged(), Root, visit);
    return found;
}

bool InTree(TClMenuItem* Root, TClMenuItem* Item) {
    for (TClMenuItem* i = Item; i != nullptr; i = i->GetParent())
        if (i == Root) return true;
    return false;
}

bool Designing(TComponent* C) {
    return C->ComponentState().Contains(csDesigning);
}

// The shortcut search of both menus.
bool ShortCutOf(TMenu* Menu, TClMenuItem* Root, TWMKey& Message) {
    TShortCut sc = static_cast<TShortCut>(Message.CharCode() & 0xFF);
    if (Windows::GetKeyState(VK_SHIFT) < 0) sc |= scShift;
    if (Windows::GetKeyState(VK_CONTROL) < 0) sc |= scCtrl;
    if ((Message.KeyData() & 0x20000000) != 0) sc |= scAlt;
    bool found = false;
    for (int search = 0; search < MaxShortCutSearches; ++search) {
        TClMenuItem* target = FindIn(Root, sc, fkShortCut);
        if (target == nullptr) break;
        found = true;
        std::vector<TClMenuItem*> chain;
        for (TClMenuItem* i = target; i != nullptr; i = i->GetParent())
            chain.insert(chain.begin(), i);
        bool again = false;
        for (TClMenuItem* i : chain) {
            // A handler may have freed or moved what is left of the chain.
            if (!InTree(Root, i) || !i->GetEnabled()) break;
            if (!Designing(Menu)) i->InitiateActions();
            if (!Controls::Reported(Menu, [i] { i->Click(); })) break;
            if (i != target && (!InTree(Root, target) || target->GetShortCut() != sc)) {
                again = true;
                break;
            }
        }
        if (!again) break;
    }
    return found;
}

LRESULT MenuCharOf(TClMenuItem* Root, TWMMenuChar& Message) {
    HMENU m = Message.Menu();
    const char ch = Message.User();
    const int n = Windows::GetMenuItemCount(m);
    LRESULT result = MNC_IGNORE;
    int first = -1, current = -1, next = -1;
    bool disabledMatch = false;
    auto count = [&](int I, UINT State) {
        if ((State & (MF_DISABLED | MF_GRAYED)) != 0) {
            if (result == MNC_IGNORE) disabledMatch = true;
            return;
        }
        if (result == MNC_IGNORE) {
            result = MNC_EXECUTE;
            first = I;
        } else {
            result = MNC_SELECT;
        }
        if ((State & MF_HILITE) != 0)
            current = I;
        else if (current >= 0 && next < 0)
            next = I;
    };
    for (int i = 0; i < n; ++i) {
        UINT state = Windows::GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION);
        HMENU sub = Windows::GetSubMenu(m, i);
        TClMenuItem* item = sub != nullptr ? FindIn(Root, reinterpret_cast<intptr_t>(sub), fkHandle)
                                           : FindIn(Root, Windows::GetMenuItemID(m, i), fkCommand);
        if (item != nullptr &&
            Menus::IsAccel(static_cast<uint8_t>(ch), Codepages::WideToAnsi(item->GetCaption())))
            count(i, state);
    }
    if (result == MNC_IGNORE && disabledMatch) return MAKELRESULT(0, MNC_CLOSE);
    if (result == MNC_IGNORE) {
        TClMenuItem* owner =
            m == Root->GetLinks().Handle ? Root : FindIn(Root, reinterpret_cast<intptr_t>(m), fkHandle);
        for (int i = 0; i < n; ++i) {
            UINT state = Windows::GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION);
            HMENU sub = Windows::GetSubMenu(m, i);
            TClMenuItem* item = nullptr;
            if (sub != nullptr)
                item = FindIn(Root, reinterpret_cast<intptr_t>(sub), fkHandle);
            else if (owner != nullptr && i < owner->GetCount())
                item = owner->GetItem(i);
            if (item == nullptr) continue;
            const WideString& caption = item->GetCaption();
            if (caption.empty() || !Clmenus::ClGetHotkey(caption).empty()) continue;
            if (Sysutils::AnsiCompareText(Codepages::WideToAnsi(caption.substr(0, 1)), AnsiString(1, ch)) !=
                0)
                continue;
            if ((state & (MF_DISABLED | MF_GRAYED)) != 0 && result == MNC_IGNORE)
                return MAKELRESULT(0, MNC_CLOSE);
            count(i, state);
        }
    }
    if (result == MNC_EXECUTE) return MAKELRESULT(first, MNC_EXECUTE);
    if (result == MNC_SELECT) return MAKELRESULT(next >= 0 ? next : first, MNC_SELECT);
    return 0;
}

bool ClassicBar() {
    const bool themed = Cluxtheme::IsAppThemed != nullptr && Cluxtheme::IsAppThemed();
    return (Cltools::IsWin98Up || Cltools::IsWin2000Up) && !(Cltools::IsWinXPUp && themed);
}

// Brush, pen and font colours of an item's off-screen canvas for its state and the menu's style.
void SetItemColours(TCanvas* C, const TRect& r, TDrawStyle Style, bool Main, TClMenuItem* Item,
                    UINT ItemState) {
    const bool selected = (ItemState & ODS_SELECTED) != 0;
    const bool hot = (ItemState & ODS_HOTLIGHT) != 0;
    const bool bar = Main && dynamic_cast<TClMainMenu*>(Item->GetParentComponent()) != nullptr;
    const bool classic = bar && ClassicBar();
    const bool enabled = Item->GetEnabled();
    TBrush* brush = C->GetBrush();
    TFont* font = C->GetFont();
    TPen* pen = C->GetPen();
    auto framed = [&](bool Pressed, const TRect& R) {
        brush->SetColor(clBtnFace);
        C->FillRect(R);
        if (enabled) Clvclutils::DrawButtonFrameEx(C->GetHandle(), R, false, Pressed, clBtnFace, true);
        brush->SetStyle(bsClear);
    };
    switch (Style) {
    case tdsNormal:
        if (Main) {
            brush->SetStyle(bsSolid);
            if (selected && classic) {
                font->SetColor(clBtnText);
                framed(true, r);
            } else if (selected) {
                brush->SetColor(clHighlight);
                font->SetColor(clHighlightText);
            } else {
                brush->SetColor(bar && Cltools::IsWinXPUp ? clBtnFace : clMenu);
                font->SetColor(clMenuText);
            }
            if (hot && classic) {
                brush->SetStyle(bsSolid);
                framed(false, r);
            } else if (hot) {
                brush->SetStyle(bsSolid);
                brush->SetColor(clHighlight);
                font->SetColor(clHighlightText);
            }
        } else {
            brush->SetColor(selected || hot ? clHighlight : clMenu);
            font->SetColor(selected || hot ? clHighlightText : clMenuText);
        }
        break;
    case tdsOfficeXP:
        font->SetColor(clMenuText);
        if (selected && enabled && bar) {
            brush->SetColor(BrightColor(clBtnFace, 10));
            pen->SetColor(DarkColor(clBtnFace, 200));
        } else if (selected && enabled) {
            brush->SetColor(BrightColor(clHighlight, 70));
            pen->SetColor(clHighlight);
        } else if (bar) {
            brush->SetColor(clMenu);
            pen->SetColor(clBtnFace);
        } else {
            brush->SetColor(BrightColor(clBtnFace, 80));
            pen->SetColor(BrightColor(clBtnFace, 80));
        }
        if (hot && Main) {
            brush->SetColor(BrightColor(clHighlight, 70));
            pen->SetColor(clHighlight);
        }
        break;
    case tdsWindowsXP:
        brush->SetColor(selected || hot ? clHighlight : bar ? clMenu : clWindow);
        font->SetColor(selected || hot ? clHighlightText : clMenuText);
        break;
    }
}

// WM_DRAWITEM for an item: painted on a bitmap of the item's size, copied to the menu in one go.
void PaintItem(TClMenuItem* Item, const DRAWITEMSTRUCT& Dis, TFont* Font, TDrawStyle Style, bool Main) {
    const TRect rc = Dis.rcItem;
    if (rc.Width() <= 0 || rc.Height() <= 0) return;
    TBitmap bmp;
    bmp.SetSize(rc.Width(), rc.Height());
    TCanvas* c = bmp.GetCanvas();
    if (Font != nullptr) {
        c->GetFont()->Assign(Font);
    } else {
        HFONT f = Clmenus::GetMenuFont();
        c->GetFont()->SetHandle(f);
        Windows::DeleteObject(f);
    }
    SetItemColours(c, TRect{0, 0, rc.Width(), rc.Height()}, Style, Main, Item, Dis.itemState);
    Item->DrawItem(c, TRect{0, 0, rc.Width(), rc.Height()}, (Dis.itemState & ODS_SELECTED) != 0);
    Windows::BitBlt(Dis.hDC, rc.Left, rc.Top, rc.Width(), rc.Height(), c->GetHandle(), 0, 0, SRCCOPY);
}

// WM_MEASUREITEM for an item: measured on the owner window's DC with the menu's font.
void MeasureItemOn(TClMenuItem* Item, MEASUREITEMSTRUCT& Mis, HWND Window, TFont* Font) {
    HDC dc = Windows::GetDC(Window);
    int saved = Windows::SaveDC(dc);
    {
        TCanvas c;
        c.SetHandle(dc);
        if (Font != nullptr) {
            c.GetFont()->Assign(Font);
        } else {
            HFONT f = Clmenus::GetMenuFont();
            c.GetFont()->SetHandle(f);
            Windows::DeleteObject(f);
        }
        int w = static_cast<int>(Mis.itemWidth), h = static_cast<int>(Mis.itemHeight);
        Item->MeasureItem(&c, w, h);
        Mis.itemWidth = static_cast<UINT>(std::max(0, w));
        Mis.itemHeight = static_cast<UINT>(std::max(0, h));
        c.SetHandle(nullptr);
    }
    Windows::RestoreDC(dc, saved);
    Windows::ReleaseDC(Window, dc);
}

// The messages both menus answer the same way; true when the message was one of them.
template <typename TMenuClass>
bool CommonHook(TMenuClass* Menu, TMessage& Msg, bool& Handled, HWND Window, bool Main) {
    switch (Msg.Msg) {
    case WM_MEASUREITEM: {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(Msg.LParam);
        if (mis == nullptr || mis->CtlType != ODT_MENU) return true;
        TClMenuItem* item = Menu->FindItem(mis->itemID, fkCommand);
        if (item == nullptr) return true;
        MeasureItemOn(item, *mis, Window, Menu->GetFont());
        Msg.Result = 1;
        Handled = true;
        return true;
    }
    case WM_HELP: {
        auto* hi = reinterpret_cast<const HELPINFO*>(Msg.LParam);
        TClMenuItem* item = hi != nullptr ? Menu->FindItem(hi->iCtrlId, fkCommand) : nullptr;
        if (item == nullptr) return true;
        if (Forms::Application != nullptr) Forms::Application->HelpContext(item->GetHelpContext());
        Msg.Result = 1;
        Handled = true;
        return true;
    }
    case WM_COMMAND:
        // Menu commands only: a control's notification carries its window and may share the number.
        if (Msg.LParam == 0) Menu->DispatchCommand(LOWORD(Msg.WParam));
        return true;
    case WM_INITMENUPOPUP:
        Menu->DispatchPopup(reinterpret_cast<HMENU>(Msg.WParam));
        return true;
    case WM_MENUCHAR: {
        TWMMenuChar mc(Msg);
        LRESULT r = Menu->ProcessMenuChar(mc);
        if (r != 0) {
            Msg.Result = r;
            Handled = true;
        }
        return true;
    }
    default:
        (void)Main;
        return false;
    }
}

void ReadSystemFont(TFont* Font) {
    HFONT h = Clmenus::GetMenuFont();
    LOGFONT lf;
    Windows::GetObject(h, sizeof lf, &lf);
    lf.lfFaceName[sizeof lf.lfFaceName - 1] = 0;
    Font->SetName(AnsiString(lf.lfFaceName).substr(0, 32));
    Font->SetHeight(lf.lfHeight);
    Font->SetCharset(static_cast<TFontCharset>(lf.lfCharSet));
    TFontStyles style;
    if (lf.lfWeight > 400) style.Include(fsBold);
    if (lf.lfItalic != 0) style.Include(fsItalic);
    if (lf.lfUnderline != 0) style.Include(fsUnderline);
    if (lf.lfStrikeOut != 0) style.Include(fsStrikeOut);
    Font->SetStyle(style);
    if (h != static_cast<HFONT>(Windows::GetStockObject(SYSTEM_FONT))) Windows::DeleteObject(h);
}

// The library's root in place of the framework's: owned by the menu, its Menu the menu.
TClMenuItem* NewRoot(TMenu* Menu) {
    auto* root = new TClMenuItem(Menu);
    return root;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// TClMainMenu

TClMainMenu::TClMainMenu(TComponent* AOwner) : TMainMenu(AOwner) {
    delete FItems;
    FRoot = NewRoot(this);
    FRoot->FLinks.Menu = this;
    FItems = FRoot;
    // Changes of the root itself (entries added to or taken from the bar) are reported as item changes.
    FRoot->SetOnChange([this](TObject*, TMenuItem*, bool) { ItemChanged(); });
    FHook = std::make_unique<TClHook>(nullptr);
    FOwnerForm = Clvclutils::GetOwnerForm(this);
    FFont = std::make_unique<TFont>();
    FFont->SetOnChange([this](TObject* Sender) { FontChange(Sender); });
    GetSystemMenuFont();
    FOptions.SystemFont = true;
    FImageChangeLink = std::make_unique<TChangeLink>();
    FImageChangeLink->SetOnChange([this](TObject* Sender) { ImageListChange(Sender); });
    FHook->SetControl(FOwnerForm);
    FHook->SetActive(true);
    FHook->SetDesignActive(true);
    FHook->SetOnBeforeProcess(
        [this](TObject* Sender, TMessage& Msg, bool& Handled) { HookBefore(Sender, Msg, Handled); });
}

TClMainMenu::~TClMainMenu() {
    Destroying();
    FHook->SetControl(nullptr);
    HWND w = Window();
    if (w != nullptr && FRoot->HandleAllocated() && Windows::GetMenu(w) == FRoot->FLinks.Handle)
        Windows::SetMenu(w, nullptr);
    if (FImages != nullptr) FImages->UnRegisterChanges(FImageChangeLink.get());
    delete FRoot;
    FRoot = nullptr;
    FItems = nullptr;
    FWindowHandle = nullptr;
}

HWND TClMainMenu::Window() const {
    return FWindowHandle != nullptr && Windows::IsWindow(FWindowHandle) ? FWindowHandle : nullptr;
}

HMENU TClMainMenu::GetHandle() {
    return FRoot->GetHandle();
}

void TClMainMenu::HookBefore(TObject*, TMessage& Msg, bool& Handled) {
    if (FRoot == nullptr) return;
    if (Msg.Msg == WM_DRAWITEM) {
        auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(Msg.LParam);
        if (dis == nullptr || dis->CtlType != ODT_MENU) return;
        TClMenuItem* item = FindItem(dis->itemID, fkCommand);
        if (item == nullptr) return;
        Msg.Result = 1;
        Handled = true;
        if (isUpdated()) return;
        PaintItem(item, *dis, FFont.get(), FOptions.DrawStyle, true);
        return;
    }
    if (Msg.Msg == WM_WININICHANGE) {
        GetSystemMenuFont();
        if (HWND w = Window()) Windows::DrawMenuBar(w);
        UpdateItems();
        return;
    }
    HWND owner = FOwnerForm != nullptr && FOwnerForm->HandleAllocated() ? FOwnerForm->GetHandle() : nullptr;
    CommonHook(this, Msg, Handled, owner, true);
}

void TClMainMenu::SetDrawStyle(TDrawStyle Value) {
    if (FOptions.DrawStyle == Value) return;
    FOptions.DrawStyle = Value;
    FOptions.OwnerDraw = true;
    FRoot->DesignRebuild();
}

void TClMainMenu::SetIsHTML(bool Value) {
    if (FOptions.IsHTML == Value) return;
    FOptions.IsHTML = Value;
    if (Value) {
        FRender = std::make_unique<TClHTMLRender>();
        FRender->SetOnImageNeeded([this](TObject* Sender, const TClFString& Src, TBitmap*& Image) {
            TriggerImageNeededEvent(Sender, Src, Image);
        });
    } else {
        FRender.reset();
    }
}

void TClMainMenu::SetRightToLeft(bool Value) {
    if (FOptions.RightToLeft == Value) return;
    FOptions.RightToLeft = Value;
    if (!FRoot->HandleAllocated() || Windows::GetMenuItemCount(FRoot->FLinks.Handle) <= 0) return;
    MENUITEMINFOA mii;
    mii.cbSize = 48;
    mii.fMask = MIIM_TYPE;
    char text[512] = {};
    mii.dwTypeData = text;
    mii.cch = sizeof text;
    Windows::GetMenuItemInfoA(FRoot->FLinks.Handle, 0, true, &mii);
    if (Value)
        mii.fType |= MFT_RIGHTORDER | MFT_RIGHTJUSTIFY;
    else
        mii.fType &= ~(MFT_RIGHTORDER | MFT_RIGHTJUSTIFY);
    Windows::SetMenuItemInfoA(FRoot->FLinks.Handle, 0, true, &mii);
}

void TClMainMenu::SetSystemFont(bool Value) {
    if (FOptions.SystemFont == Value) return;
    FOptions.SystemFont = Value;
    if (Value) GetSystemMenuFont();
    if (HWND w = Window()) Windows::DrawMenuBar(w);
}

void TClMainMenu::SetOwnerDraw(bool Value) {
    if (FOptions.OwnerDraw == Value) return;
    FOptions.OwnerDraw = Value;
    UpdateItems();
}

void TClMainMenu::SetFont(TFont* Value) {
    FFont->Assign(Value);
    UpdateItems();
    Reattach();
}

void TClMainMenu::SetImages(TCustomImageList* Value) {
    if (FImages != nullptr) FImages->UnRegisterChanges(FImageChangeLink.get());
    FImages = Value;
    if (Value != nullptr) {
        Value->RegisterChanges(FImageChangeLink.get());
        Value->FreeNotification(this);
        ImageListChange(Value);
    } else {
        UpdateItems();
    }
    if (!ComponentState().Contains(csDestroying))
        if (HWND w = Window()) Windows::DrawMenuBar(w);
}

void TClMainMenu::Reattach() {
    HWND w = Window();
    if (w == nullptr) return;
    Windows::SetMenu(w, nullptr);
    Windows::SetMenu(w, GetHandle());
}

void TClMainMenu::FontChange(TObject*) {
    if (!FOptions.SystemFont) Reattach();
}

void TClMainMenu::ImageListChange(TObject* Sender) {
    if (Sender != FImages) return;
    UpdateItems();
    Reattach();
}

TClMenuItem* TClMainMenu::FindItem(intptr_t Value, TFindItemKind Kind) const {
    return FindIn(FRoot, Value, Kind);
}

bool TClMainMenu::IsShortCut(TWMKey& Message) {
    return ShortCutOf(this, FRoot, Message);
}

bool TClMainMenu::DispatchCommand(uint16_t ACommand) {
    TClMenuItem* item = FindItem(ACommand, fkCommand);
    if (item == nullptr) return false;
    item->Click();
    return true;
}

bool TClMainMenu::DispatchPopup(HMENU AHandle) {
    TClMenuItem* item = FindItem(reinterpret_cast<intptr_t>(AHandle), fkHandle);
    if (item == nullptr) {
        if (!Designing(this)) FRoot->InitiateActions();
        return false;
    }
    if (!Designing(this)) item->InitiateActions();
    item->Click();
    return true;
}

LRESULT TClMainMenu::ProcessMenuChar(TWMMenuChar& Message) {
    return MenuCharOf(FRoot, Message);
}

void TClMainMenu::UpdateItems() {
    FRoot->UpdateItems();
}

void TClMainMenu::UpdateCommands() {
    for (int i = 0; i < FRoot->GetCount(); ++i)
        FRoot->GetItem(i)->UpdateCommand();
}

void TClMainMenu::GetSystemMenuFont() {
    ReadSystemFont(FFont.get());
}

void TClMainMenu::TriggerImageNeededEvent(TObject*, const TClFString& Src, TBitmap*& Image) {
    Image = nullptr;
    if (FOnImageNeeded) FOnImageNeeded(this, Src, Image);
}

void TClMainMenu::ItemChanged() {
    if (isUpdated()) return;
    MenuChanged(nullptr, nullptr, false);
    if (HWND w = Window()) Windows::SendMessage(w, CM_MENUCHANGED, 0, 0);
}

void TClMainMenu::MenuChanged(TObject* Sender, TMenuItem* Source, bool Rebuild) {
    if (HWND w = Window()) {
        bool changed = UpdateImage();
        if (Source == nullptr) Windows::SendMessage(w, CM_MENUCHANGED, 0, 0);
        if (changed) Windows::DrawMenuBar(w);
    }
    TMenu::MenuChanged(Sender, Source, Rebuild);
}

void TClMainMenu::BeginUpdate() {
    ++FUpdateCount;
}

void TClMainMenu::EndUpdate() {
    if (FUpdateCount > 0) --FUpdateCount;
    if (HWND w = Window()) {
        Windows::SendMessage(w, CM_MENUCHANGED, 0, 0);
        Windows::DrawMenuBar(w);
    }
}

bool TClMainMenu::UpdateImage() {
    constexpr int MaxImage = 512;
    WideString image;
    HMENU h = GetHandle();
    const int n = Windows::GetMenuItemCount(h);
    for (int i = 0; i < n && MaxImage - static_cast<int>(image.size()) >= 5; ++i) {
        char16_t buf[MaxImage];
        int len = DoGetMenuString(h, static_cast<UINT>(i), buf, MaxImage - static_cast<int>(image.size()) - 5,
                                  MF_BYPOSITION);
        image.append(buf, static_cast<size_t>(len));
        UINT state = Windows::GetMenuState(h, static_cast<UINT>(i), MF_BYPOSITION);
        if ((state & MF_DISABLED) != 0) image += u'$';
        if ((state & MF_MENUBREAK) != 0) image += u'@';
        if ((state & MF_GRAYED) != 0) image += u'#';
        image += u';';
    }
    if (!FMenuImage.empty() && FMenuImage == image) return false;
    FMenuImage = image;
    return true;
}

int TClMainMenu::DoGetMenuString(HMENU Menu, UINT ID, char16_t* Str, int MaxCount, UINT Flag) {
    UINT state = Windows::GetMenuState(Menu, ID, Flag);
    TClMenuItem* item = nullptr;
    if (state != 0xFFFFFFFFu && (state & MF_POPUP) != 0 && (Flag & MF_BYPOSITION) != 0)
        item =
            FindItem(reinterpret_cast<intptr_t>(Windows::GetSubMenu(Menu, static_cast<int>(ID))), fkHandle);
    else
        item = FindItem((Flag & MF_BYPOSITION) != 0 ? Windows::GetMenuItemID(Menu, static_cast<int>(ID)) : ID,
                        fkCommand);
    if (item == nullptr || MaxCount <= 0) return 0;
    const int count = std::min(MaxCount, static_cast<int>(item->GetCaption().size()));
    std::copy_n(item->GetCaption().data(), count, Str);
    return count;
}

void TClMainMenu::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
    for (int i = 0; i < FRoot->GetCount(); ++i)
        if (FRoot->GetItem(i)->Owner() == Root) Proc(FRoot->GetItem(i));
}

void TClMainMenu::Loaded() {
    TMainMenu::Loaded();
    UpdateCommands();
    if (FOptions.SystemFont) GetSystemMenuFont();
    if (FOptions.SystemFont || FImages != nullptr) {
        UpdateItems();
        Reattach();
    }
}

void TClMainMenu::Notification(TComponent* AComponent, TOperation Operation) {
    TMainMenu::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent != nullptr &&
        static_cast<void*>(AComponent) == static_cast<void*>(FImages))
        FImages = nullptr;
}

// ---------------------------------------------------------------------------------------------------
// TClPopupMenu

TClPopupMenu::TClPopupMenu(TComponent* AOwner) : TPopupMenu(AOwner) {
    delete FItems;
    FRoot = NewRoot(this);
    FRoot->FLinks.Menu = this;
    FItems = FRoot;
    FHook = std::make_unique<TClHook>(nullptr);
    // A popup menu without a form or a windowed control above it has no window to work for (it is
    // tracked by the framework's popup list window then).
    TComponent* top = this;
    bool form = false;
    for (TComponent* c = this; c != nullptr; c = c->Owner()) {
        top = c;
        form = form || dynamic_cast<TCustomForm*>(c) != nullptr;
    }
    if (form || dynamic_cast<TWinControl*>(top) != nullptr) FWindow = Clvclutils::GetOwnerFrameForm(this);
    FFont = std::make_unique<TFont>();
    FFont->SetOnChange([this](TObject* Sender) { FontChange(Sender); });
    GetSystemMenuFont();
    FOptions.SystemFont = true;
    FHook->SetControl(FWindow);
    FHook->SetActive(true);
    FHook->SetDesignActive(true);
    FHook->SetOnBeforeProcess(
        [this](TObject* Sender, TMessage& Msg, bool& Handled) { HookBefore(Sender, Msg, Handled); });
}

TClPopupMenu::~TClPopupMenu() {
    Destroying();
    FHook->SetControl(nullptr);
    delete FRoot;
    FRoot = nullptr;
    FItems = nullptr;
    FWindowHandle = nullptr;
}

HMENU TClPopupMenu::GetHandle() {
    return FRoot->GetHandle();
}

void TClPopupMenu::HookBefore(TObject*, TMessage& Msg, bool& Handled) {
    if (FRoot == nullptr) return;
    if (Msg.Msg == WM_DRAWITEM) {
        auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(Msg.LParam);
        if (dis == nullptr || dis->CtlType != ODT_MENU) return;
        TClMenuItem* item = FindItem(dis->itemID, fkCommand);
        if (item == nullptr) return;
        PaintItem(item, *dis, FFont.get(), FOptions.DrawStyle, false);
        Msg.Result = 1;
        Handled = true;
        return;
    }
    HWND owner = FWindow != nullptr && FWindow->HandleAllocated() ? FWindow->GetHandle() : nullptr;
    CommonHook(this, Msg, Handled, owner, false);
}

void TClPopupMenu::SetDrawStyle(TDrawStyle Value) {
    if (FOptions.DrawStyle == Value) return;
    FOptions.DrawStyle = Value;
    FOptions.OwnerDraw = true;
    UpdateItems();
}

void TClPopupMenu::SetIsHTML(bool Value) {
    if (FOptions.IsHTML == Value) return;
    FOptions.IsHTML = Value;
    if (Value) {
        FRender = std::make_unique<TClHTMLRender>();
        FRender->SetOnImageNeeded([this](TObject* Sender, const TClFString& Src, TBitmap*& Image) {
            TriggerImageNeededEvent(Sender, Src, Image);
        });
    } else {
        FRender.reset();
    }
}

void TClPopupMenu::SetRightToLeft(bool Value) {
    FOptions.RightToLeft = Value;
}

void TClPopupMenu::SetSystemFont(bool Value) {
    if (FOptions.SystemFont == Value) return;
    FOptions.SystemFont = Value;
    if (Value) GetSystemMenuFont();
}

void TClPopupMenu::SetFont(TFont* Value) {
    FFont->Assign(Value);
    UpdateItems();
}

void TClPopupMenu::FontChange(TObject*) {
    if (!FOptions.SystemFont && FWindowHandle != nullptr && Windows::IsWindow(FWindowHandle))
        Windows::DrawMenuBar(FWindowHandle);
}

TClMenuItem* TClPopupMenu::FindItem(intptr_t Value, TFindItemKind Kind) const {
    return FindIn(FRoot, Value, Kind);
}

bool TClPopupMenu::IsShortCut(TWMKey& Message) {
    return ShortCutOf(this, FRoot, Message);
}

bool TClPopupMenu::DispatchCommand(uint16_t ACommand) {
    TClMenuItem* item = FindItem(ACommand, fkCommand);
    if (item == nullptr) return false;
    const bool line = item->GetCaption() == u"-";
    item->Click();
    return !line;
}

bool TClPopupMenu::DispatchPopup(HMENU AHandle) {
    TClMenuItem* item = FindItem(reinterpret_cast<intptr_t>(AHandle), fkHandle);
    if (item == nullptr) {
        if (!Designing(this)) FRoot->InitiateActions();
        return false;
    }
    if (!Designing(this)) item->InitiateActions();
    item->Click();
    return true;
}

LRESULT TClPopupMenu::ProcessMenuChar(TWMMenuChar& Message) {
    return MenuCharOf(FRoot, Message);
}

void TClPopupMenu::UpdateItems() {
    FRoot->UpdateItems();
}

void TClPopupMenu::UpdateCommands() {
    for (int i = 0; i < FRoot->GetCount(); ++i)
        FRoot->GetItem(i)->UpdateCommand();
}

void TClPopupMenu::GetSystemMenuFont() {
    ReadSystemFont(FFont.get());
}

void TClPopupMenu::TriggerImageNeededEvent(TObject*, const TClFString& Src, TBitmap*& Image) {
    Image = nullptr;
    if (FOnImageNeeded) FOnImageNeeded(this, Src, Image);
}

void TClPopupMenu::DoPopup(TObject* Sender) {
    TPopupMenu::DoPopup(Sender);
}

void TClPopupMenu::Popup(int X, int Y) {
    static const UINT alignFlags[2][3] = {{TPM_LEFTALIGN, TPM_RIGHTALIGN, TPM_CENTERALIGN},
                                          {TPM_RIGHTALIGN, TPM_LEFTALIGN, TPM_CENTERALIGN}};
    FPopupPoint = TPoint{X, Y};
    DoPopup(this);
    FRoot->RebuildHandle();
    const bool rtl = FOptions.RightToLeft || IsRightToLeft();
    UINT flags = alignFlags[rtl ? 1 : 0][GetAlignment()] |
                 (GetTrackButton() == tbRightButton ? TPM_RIGHTBUTTON : 0u) |
                 (static_cast<UINT>(GetMenuAnimation().ToBits()) << 10);
    HWND owner = FWindow != nullptr ? FWindow->GetHandle() : Menus::PopupListWindow();
    Windows::TrackPopupMenu(FRoot->GetHandle(), flags, X, Y, 0, owner, nullptr);
}

void TClPopupMenu::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
    for (int i = 0; i < FRoot->GetCount(); ++i)
        if (FRoot->GetItem(i)->Owner() == Root) Proc(FRoot->GetItem(i));
}

void TClPopupMenu::Loaded() {
    TPopupMenu::Loaded();
    UpdateCommands();
    if (FOptions.SystemFont) {
        GetSystemMenuFont();
        if (FRoot->FLinks.Handle != nullptr) {
            Windows::DestroyMenu(FRoot->FLinks.Handle);
            FRoot->FLinks.Handle = nullptr;
        }
        UpdateItems();
    }
}

// ---------------------------------------------------------------------------------------------------
// Published properties

const TClassInfo& TClMainMenu::ClassTypeInfo() {
    static const TClassInfo info("TClMainMenu", &TMainMenu::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TClMainMenu, DrawStyle).SetDefault(tdsNormal),
                                  KELVOR_PROPERTY(TClMainMenu, Font).SetStoredIf([](TObject* O) {
                                      return !static_cast<TClMainMenu*>(O)->FOptions.SystemFont;
                                  }),
                                  KELVOR_PROPERTY(TClMainMenu, Images),
                                  KELVOR_PROPERTY(TClMainMenu, IsHTML).SetDefault(0),
                                  KELVOR_PROPERTY(TClMainMenu, OwnerDraw).SetDefault(0),
                                  KELVOR_PROPERTY(TClMainMenu, RightToLeft).SetDefault(0),
                                  KELVOR_PROPERTY(TClMainMenu, SystemFont).SetDefault(1)},
                                 TypInfo::ComponentFactory<TClMainMenu>());
    return info;
}

const TClassInfo& TClPopupMenu::ClassTypeInfo() {
    static const TClassInfo info("TClPopupMenu", &TPopupMenu::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TClPopupMenu, DrawStyle).SetDefault(tdsNormal),
                                  KELVOR_PROPERTY(TClPopupMenu, Font).SetStoredIf([](TObject* O) {
                                      return !static_cast<TClPopupMenu*>(O)->FOptions.SystemFont;
                                  }),
                                  KELVOR_PROPERTY(TClPopupMenu, IsHTML).SetDefault(0),
                                  KELVOR_PROPERTY(TClPopupMenu, RightToLeft).SetDefault(0),
                                  KELVOR_PROPERTY(TClPopupMenu, SystemFont).SetDefault(1)},
                                 TypInfo::ComponentFactory<TClPopupMenu>());
    return info;
}

[[maybe_unused]] static const bool Registered =
    (Classes::RegisterClasses({&TClMenuItem::ClassTypeInfo(), &TClMenu::ClassTypeInfo(),
                               &TClMainMenu::ClassTypeInfo(), &TClPopupMenu::ClassTypeInfo()}),
     true);
