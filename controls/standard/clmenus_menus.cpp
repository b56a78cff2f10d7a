// TClMainMenu and TClPopupMenu: the root item, the window hook that answers the owner-draw and menu
// messages of the owner form, item colours per draw style, shortcuts, menu characters and the main
// menu's update bracket.
#include "controls/standard/clmenus.h"

#include "controls/foundation/clcolor.h"
#include "controls/foundation/cltools.h"
#include "controls/foundation/cluxtheme.h"
#include "controls/foundation/clvclutils.h"
#include "platform/gui/forms.h"
#include "platform/gui/paintcheck.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>
#include <optional>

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

// Whether Item is in the menu of Root: below Root, or below the item merged into it (whose items the
// menu finds and shows as its own).
bool InMenu(TClMenuItem* Root, TClMenuItem* Item) {
    for (TClMenuItem* i = Item; i != nullptr; i = i->GetParent())
        if (i == Root || i == Root->GetMerged()) return true;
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
            if (!InMenu(Root, i) || !i->GetEnabled()) break;
            if (!Designing(Menu)) i->InitiateActions();
            if (!Controls::Reported(Menu, [i] { i->Click(); })) break;
            if (i != target && (!InMenu(Root, target) || target->GetShortCut() != sc)) {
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

// Visits every item below Item, depth first. An item is still looked into after its visit only when
// it is where it was: what the visit raised may have moved or freed it.
void Walk(TClMenuItem* Item, const std::function<void(TClMenuItem*)>& Visit) {
    for (int i = 0; i < Item->GetCount(); ++i) {
        TClMenuItem* child = Item->GetItem(i);
        Visit(child);
        if (i < Item->GetCount() && Item->GetItem(i) == child) Walk(child, Visit);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// What both menus share

template <typename TFrameworkMenu>
TClMenuBase<TFrameworkMenu>::TClMenuBase(TComponent* AOwner) : TFrameworkMenu(AOwner) {
    // The library's root in place of the framework's: owned by the menu, its Menu the menu.
    delete this->FItems;
    FRoot = new TClMenuItem(this);
    FRoot->SetMenu(this);
    this->FItems = FRoot;
    FHook = std::make_unique<TClHook>(nullptr);
    if constexpr (Main) {
        FWindow = Clvclutils::GetOwnerForm(this);
    } else {
        // A popup menu without a form or a windowed control above it has no window to work for (it is
        // tracked by the framework's popup list window then).
        TComponent* top = this;
        bool form = false;
        for (TComponent* c = this; c != nullptr; c = c->Owner()) {
            top = c;
            form = form || dynamic_cast<TCustomForm*>(c) != nullptr;
        }
        if (form || dynamic_cast<TWinControl*>(top) != nullptr) FWindow = Clvclutils::GetOwnerFrameForm(this);
    }
    FFont = std::make_unique<TFont>();
    GetSystemMenuFont();
    FParts.Set(KELVOR_PART(Options.SystemFont), true, "Create", pcNone);
    FFont->SetOnChange([this](TObject*) { FontChange(); });
    FHook->SetControl(FWindow);
    FHook->SetActive(true);
    FHook->SetDesignActive(true);
    FHook->SetOnBeforeProcess([this](TObject*, TMessage& Msg, bool& Handled) { HookBefore(Msg, Handled); });
}

template <typename TFrameworkMenu> TClMenuBase<TFrameworkMenu>::~TClMenuBase() {
    this->Destroying();
    FHook->SetControl(nullptr);
    delete FRoot;
    FRoot = nullptr;
    this->FItems = nullptr;
    this->FWindowHandle = nullptr;
}

template <typename TFrameworkMenu> HMENU TClMenuBase<TFrameworkMenu>::GetHandle() {
    return FRoot->GetHandle();
}

template <typename TFrameworkMenu> HWND TClMenuBase<TFrameworkMenu>::HookedWindow() const {
    return FWindow != nullptr && FWindow->HandleAllocated() ? FWindow->GetHandle() : nullptr;
}

template <typename TFrameworkMenu> void TClMenuBase<TFrameworkMenu>::SetDrawStyle(TDrawStyle Value) {
    if (!FParts.Set(KELVOR_PART(Options.DrawStyle), Value, "SetDrawStyle")) return;
    FParts.Set(KELVOR_PART(Options.OwnerDraw), true, "SetDrawStyle");
    if constexpr (Main)
        FRoot->DesignRebuild();
    else
        UpdateItems();
}

template <typename TFrameworkMenu> void TClMenuBase<TFrameworkMenu>::SetIsHTML(bool Value) {
    if (!FParts.Set(KELVOR_PART(Options.IsHTML), Value, "SetIsHTML")) return;
    if (Value) {
        FRender = std::make_unique<TClHTMLRender>();
        FRender->SetOnImageNeeded(
            [this](TObject*, const TClFString& Src, TBitmap*& Image) { PictureFor(Src, Image); });
    } else {
        FRender.reset();
    }
}

template <typename TFrameworkMenu> void TClMenuBase<TFrameworkMenu>::SetRightToLeft(bool Value) {
    if (GetRightToLeft() == Value) return;
    FParts.Mutate("SetRightToLeft", pcNone, [&](auto& parts) {
        parts.Options.RightToLeft = Value;
        ScheduleLayout();
        if constexpr (Main) BarReadingOrder(Value);
    });
}

template <typename TFrameworkMenu> void TClMenuBase<TFrameworkMenu>::BarReadingOrder(bool Value) {
    HMENU h = FRoot->GetLinks().Handle;
    if (h == nullptr || Windows::GetMenuItemCount(h) <= 0) return;
    MENUITEMINFOA mii;
    mii.cbSize = 48;
    mii.fMask = MIIM_TYPE;
    char text[512] = {};
    mii.dwTypeData = text;
    mii.cch = sizeof text;
    Windows::GetMenuItemInfoA(h, 0, true, &mii);
    if (Value)
        mii.fType |= MFT_RIGHTORDER | MFT_RIGHTJUSTIFY;
    else
        mii.fType &= ~(MFT_RIGHTORDER | MFT_RIGHTJUSTIFY);
    Windows::SetMenuItemInfoA(h, 0, true, &mii);
}

template <typename TFrameworkMenu> void TClMenuBase<TFrameworkMenu>::SetSystemFont(bool Value) {
    // The main menu's bar is drawn again either way (the change schedules it).
    if (!FParts.Set(KELVOR_PART(Options.SystemFont), Value, "SetSystemFont")) return;
    if (Value) GetSystemMenuFont();
}

template <typename TFrameworkMenu> void TClMenuBase<TFrameworkMenu>::SetFont(TFont* Value) {
    FParts.Mutate("SetFont", pcNone, [&] {
        FFont->Assign(Value);
        UpdateItems();
        if constexpr (Main) static_cast<TClMainMenu*>(this)->ScheduleBar(true);
    });
}

template <typename TFrameworkMenu> void TClMenuBase<TFrameworkMenu>::FontChange() {
    // The items measure again in the next layout step, which compares the font with the one it had.
    // Marked here, where every change of the font arrives (SetFont, or the font object changed).
    FParts.Changed("SetFont");
    if (FParts.Options().SystemFont) return;
    if constexpr (Main) {
        static_cast<TClMainMenu*>(this)->ScheduleBar(true);
    } else {
        HWND w = this->FWindowHandle;
        if (w != nullptr && Windows::IsWindow(w)) Windows::DrawMenuBar(w);
    }
}

template <typename TFrameworkMenu>
TClMenuItem* TClMenuBase<TFrameworkMenu>::FindItem(intptr_t Value, TFindItemKind Kind) const {
    return FindIn(FRoot, Value, Kind);
}

template <typename TFrameworkMenu> bool TClMenuBase<TFrameworkMenu>::IsShortCut(TWMKey& Message) {
    return ShortCutOf(this, FRoot, Message);
}

template <typename TFrameworkMenu> bool TClMenuBase<TFrameworkMenu>::DispatchCommand(uint16_t ACommand) {
    TClMenuItem* item = FindItem(ACommand, fkCommand);
    if (item == nullptr) return false;
    const bool line = item->GetCaption() == u"-";
    item->Click();
    return Main || !line;
}

template <typename TFrameworkMenu> bool TClMenuBase<TFrameworkMenu>::DispatchPopup(HMENU AHandle) {
    TClMenuItem* item = FindItem(reinterpret_cast<intptr_t>(AHandle), fkHandle);
    if (item == nullptr) {
        if (!Designing(this)) FRoot->InitiateActions();
        return false;
    }
    if (!Designing(this)) item->InitiateActions();
    item->Click();
    return true;
}

template <typename TFrameworkMenu>
LRESULT TClMenuBase<TFrameworkMenu>::ProcessMenuChar(TWMMenuChar& Message) {
    return MenuCharOf(FRoot, Message);
}

template <typename TFrameworkMenu> void TClMenuBase<TFrameworkMenu>::UpdateItems() {
    FParts.Mutate("UpdateItems", pcNone, [&] { FRoot->UpdateItems(); });
}

template <typename TFrameworkMenu> void TClMenuBase<TFrameworkMenu>::UpdateCommands() {
    for (int i = 0; i < FRoot->GetCount(); ++i)
        FRoot->GetItem(i)->UpdateCommand();
}

template <typename TFrameworkMenu> void TClMenuBase<TFrameworkMenu>::GetSystemMenuFont() {
    ReadSystemFont(FFont.get());
}

template <typename TFrameworkMenu>
void TClMenuBase<TFrameworkMenu>::TriggerImageNeededEvent(TObject*, const TClFString& Src, TBitmap*& Image) {
    Image = nullptr;
    FParts.Fire(FParts.Events().OnImageNeeded, "OnImageNeeded", static_cast<TObject*>(this), Src, Image);
}

template <typename TFrameworkMenu>
void TClMenuBase<TFrameworkMenu>::PictureFor(const TClFString& Src, TBitmap*& Image) {
    Image = nullptr;
    if (!FParts.Layout().Running) {
        const std::map<WideString, TBitmap*>& pictures = FParts.Layout().Pictures;
        auto it = pictures.find(Src);
        if (it != pictures.end()) Image = it->second;
        return;
    }
    // Asked while the layout step runs: what the program gives is kept for the paint.
    TriggerImageNeededEvent(this, Src, Image);
    FParts.LayingOutPart().Pictures[Src] = Image;
}

template <typename TFrameworkMenu>
void TClMenuBase<TFrameworkMenu>::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
    for (int i = 0; i < FRoot->GetCount(); ++i)
        if (FRoot->GetItem(i)->Owner() == Root) Proc(FRoot->GetItem(i));
}

template <typename TFrameworkMenu> void TClMenuBase<TFrameworkMenu>::ScheduleLayout() {
    // The items a menu deletes as it is destroyed report their going here: a menu that goes (for a
    // main menu, one whose own part is already gone) lays out nothing again.
    if (this->ComponentState().Contains(csDestroying)) return;
    FParts.ScheduleLayout();
    if constexpr (Main) {
        auto* main = static_cast<TClMainMenu*>(this);
        if (!main->isUpdated()) main->ScheduleBar(false);
    }
}

template <typename TFrameworkMenu> TClMenuMeasure TClMenuBase<TFrameworkMenu>::Measure() const {
    TClMenuMeasure m;
    m.Options = FParts.Options();
    if constexpr (Main) {
        m.Images = FParts.Options().Images;
    } else {
        m.Images = this->GetImages();
        m.Alignment = this->GetAlignment();
    }
    if (m.Images != nullptr) {
        m.ImageCount = m.Images->GetCount();
        m.ImageWidth = m.Images->GetWidth();
        m.ImageHeight = m.Images->GetHeight();
    }
    m.FontName = FFont->GetName();
    m.FontHeight = FFont->GetHeight();
    m.FontStyle = FFont->GetStyle();
    m.FontCharset = FFont->GetCharset();
    return m;
}

template <typename TFrameworkMenu> void TClMenuBase<TFrameworkMenu>::LayOutUpdateArea() {
    if constexpr (Main)
        if (static_cast<TClMainMenu*>(this)->isUpdated()) return;
    EnsureLayout();
}

template <typename TFrameworkMenu> void TClMenuBase<TFrameworkMenu>::EnsureLayout() {
    if (FRoot == nullptr) return;
    const TClMenuMeasure measure = Measure();
    const bool all = !(measure == FParts.Layout().MeasuredWith);
    if (!FParts.LayoutDue() && !all) return;
    TClMenuLayout& layout = FParts.LayingOut();
    if (all) {
        layout.MeasuredWith = measure;
        layout.Pictures.clear();
    }
    TFlagScope running(layout.Running, true);
    // The system menus first: what changed while the menu loop ran.
    FRoot->FlushRebuild();
    Walk(FRoot, [](TClMenuItem* I) { I->FlushRebuild(); });
    // Then every item that changed, measured once on the window's DC with the menu's font.
    HWND window = HookedWindow();
    HDC dc = Windows::GetDC(window);
    const int saved = Windows::SaveDC(dc);
    TCanvas canvas;
    canvas.SetHandle(dc);
    TScopeExit release([&] {
        canvas.SetHandle(nullptr);
        Windows::RestoreDC(dc, saved);
        Windows::ReleaseDC(window, dc);
    });
    canvas.GetFont()->Assign(FFont.get());
    TClMenuItemPictures pictures;
    auto layOut = [&](TClMenuItem* I) {
        if (all) I->ScheduleLayout();
        I->EnsureLayout(&canvas, pictures);
    };
    // The items merged into the menu belong to another menu, whose changes this one does not hear of:
    // they are laid out, never indexed.
    if (TClMenuItem* merged = FRoot->GetMerged()) Walk(merged, layOut);
    layout.Commands.clear();
    Walk(FRoot, [&](TClMenuItem* I) {
        layOut(I);
        layout.Commands[I->GetCommand()] = I;
    });
}

template <typename TFrameworkMenu> TClMenuItem* TClMenuBase<TFrameworkMenu>::CommandItem(UINT Command) const {
    if (!FParts.LayoutDue()) {
        auto it = FParts.Layout().Commands.find(static_cast<uint16_t>(Command));
        if (it != FParts.Layout().Commands.end() && it->second->GetCommand() == Command) return it->second;
    }
    return FindItem(Command, fkCommand);
}

// Both hooks of a form that owns a main menu and a popup menu hear each entry chosen on it, from the bar
// or from the popup, and where one menu has the other's items merged in, both find such an item: its
// own menu runs it. An item merged in from a menu that hooks another window (a popup menu of another
// form) is run here, as its own menu never hears this choice. Popup menus without a window hear the
// pop-up list window alike.
template <typename TFrameworkMenu>
bool TClMenuBase<TFrameworkMenu>::LeftToItsOwnMenu(TClMenuItem* Item) const {
    const TMenu* own = Item->GetParentMenu();
    if (own == nullptr || own == static_cast<const TMenu*>(this)) return false;
    const TClHook* hook = nullptr;
    if (auto* main = dynamic_cast<const TClMainMenu*>(own)) {
        hook = main->GetHook();
    } else if (auto* popup = dynamic_cast<const TClPopupMenu*>(own)) {
        // Popup menus without a window all hear the pop-up list window.
        if (!Main && FWindow == nullptr && popup->GetWindow() == nullptr) return true;
        hook = popup->GetHook();
    }
    return hook != nullptr && hook->GetActive() && hook->GetControl() != nullptr &&
           hook->GetControl() == FHook->GetControl();
}

// WM_DRAWITEM for an item: painted from its layout on a bitmap of the item's size, copied to the menu
// in one go.
template <typename TFrameworkMenu>
void TClMenuBase<TFrameworkMenu>::PaintItem(TClMenuItem* Item, const DRAWITEMSTRUCT& Dis) {
    const TRect rc = Dis.rcItem;
    if (rc.Width() <= 0 || rc.Height() <= 0) return;
    TBitmap bmp;
    bmp.SetSize(rc.Width(), rc.Height());
    TCanvas* c = bmp.GetCanvas();
    c->GetFont()->Assign(FFont.get());
    SetItemColours(c, TRect{0, 0, rc.Width(), rc.Height()}, FParts.Options().DrawStyle, Main, Item,
                   Dis.itemState);
    Item->DrawItem(c, TRect{0, 0, rc.Width(), rc.Height()}, (Dis.itemState & ODS_SELECTED) != 0);
    Windows::BitBlt(Dis.hDC, rc.Left, rc.Top, rc.Width(), rc.Height(), c->GetHandle(), 0, 0, SRCCOPY);
}

template <typename TFrameworkMenu>
void TClMenuBase<TFrameworkMenu>::HookBefore(TMessage& Msg, bool& Handled) {
    if (FRoot == nullptr) return;
    bool updating = false;
    if constexpr (Main) updating = static_cast<TClMainMenu*>(this)->isUpdated();
    switch (Msg.Msg) {
    case WM_DRAWITEM: {
        auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(Msg.LParam);
        if (dis == nullptr || dis->CtlType != ODT_MENU) return;
        TClMenuItem* item = CommandItem(dis->itemID);
        if (item == nullptr) return;
        Msg.Result = 1;
        Handled = true;
        if (updating) return;
        // The item is painted as the menu's own: a change made meanwhile is reported while the menu's
        // window paints, not the window that owns the menu.
        std::optional<Paintcheck::TPaintScope> painting;
        if (Paintcheck::Painting()) painting.emplace(nullptr, static_cast<TObject*>(this), "WM_DRAWITEM");
        // Laid out before the menu began to paint (LayOutUpdateArea): the item is only drawn.
        PaintItem(item, *dis);
        return;
    }
    case WM_MEASUREITEM: {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(Msg.LParam);
        if (mis == nullptr || mis->CtlType != ODT_MENU) return;
        TClMenuItem* item = CommandItem(mis->itemID);
        if (item == nullptr) return;
        std::optional<Paintcheck::TPaintScope> measuring;
        if (Paintcheck::Painting()) measuring.emplace(nullptr, static_cast<TObject*>(this), "WM_MEASUREITEM");
        // Laid out before the window layer measures (LayOutUpdateArea): the size is only read.
        mis->itemWidth = static_cast<UINT>(std::max(0, item->GetLayout().Width));
        mis->itemHeight = static_cast<UINT>(std::max(0, item->GetLayout().Height));
        Msg.Result = 1;
        Handled = true;
        return;
    }
    case WM_HELP: {
        auto* hi = reinterpret_cast<const HELPINFO*>(Msg.LParam);
        TClMenuItem* item = hi != nullptr ? FindItem(hi->iCtrlId, fkCommand) : nullptr;
        if (item == nullptr) return;
        if (Forms::Application != nullptr) Forms::Application->HelpContext(item->GetHelpContext());
        Msg.Result = 1;
        Handled = true;
        return;
    }
    case WM_COMMAND: {
        // Menu commands only: a control's notification carries its window and may share the number.
        if (Msg.LParam != 0) return;
        TClMenuItem* item = FindItem(LOWORD(Msg.WParam), fkCommand);
        if (item != nullptr && !LeftToItsOwnMenu(item)) DispatchCommand(LOWORD(Msg.WParam));
        return;
    }
    case WM_INITMENUPOPUP: {
        HMENU opening = reinterpret_cast<HMENU>(Msg.WParam);
        TClMenuItem* item = FindItem(reinterpret_cast<intptr_t>(opening), fkHandle);
        if (item == nullptr || !LeftToItsOwnMenu(item)) DispatchPopup(opening);
        // What the popup's actions and click change is laid out before the popup is measured.
        EnsureLayout();
        return;
    }
    case WM_MENUCHAR: {
        TWMMenuChar mc(Msg);
        LRESULT r = ProcessMenuChar(mc);
        if (r != 0) {
            Msg.Result = r;
            Handled = true;
        }
        return;
    }
    case WM_ENTERMENULOOP:
        FParts.Set(KELVOR_PART(State.Tracked), true, "WM_ENTERMENULOOP", pcNone);
        return;
    case WM_EXITMENULOOP:
        // What changed while the loop ran reaches the system menus now.
        FParts.Set(KELVOR_PART(State.Tracked), false, "WM_EXITMENULOOP", pcNone);
        EnsureLayout();
        return;
    case WM_DESTROY:
        // A window destroyed while its loop ran hears no end of it: nothing waits for one any more.
        FParts.Set(KELVOR_PART(State.Tracked), false, "WM_DESTROY", pcNone);
        return;
    default:
        break;
    }
    if constexpr (Main) {
        auto* main = static_cast<TClMainMenu*>(this);
        if (Msg.Msg == WM_WININICHANGE) {
            GetSystemMenuFont();
            if (HWND w = HookedWindow()) Windows::DrawMenuBar(w);
            UpdateItems();
        } else if (Msg.Msg == CM_CLMENUBAR) {
            main->UpdateBar();
            Handled = true;
        }
    }
}

template class TClMenuBase<TMainMenu>;
template class TClMenuBase<TPopupMenu>;

// ---------------------------------------------------------------------------------------------------
// TClMainMenu

TClMainMenu::TClMainMenu(TComponent* AOwner) : TClMenuBase<TMainMenu>(AOwner) {
    // Changes of the root itself (entries added to or taken from the bar) are reported as item changes.
    FRoot->SetOnChange([this](TObject*, TMenuItem*, bool) { ItemChanged(); });
    FImageChangeLink = std::make_unique<TChangeLink>();
    FImageChangeLink->SetOnChange([this](TObject* Sender) { ImageListChange(Sender); });
}

TClMainMenu::~TClMainMenu() {
    Destroying();
    // The items the menu deletes after this part is gone report their going through the root: no
    // longer to this part.
    FRoot->SetOnChange(nullptr);
    FHook->SetControl(nullptr);
    HWND w = Window();
    if (w != nullptr && FRoot->HandleAllocated() && Windows::GetMenu(w) == FRoot->GetLinks().Handle)
        Windows::SetMenu(w, nullptr);
    if (GetImages() != nullptr) GetImages()->UnRegisterChanges(FImageChangeLink.get());
}

TCustomForm* TClMainMenu::GetOwnerForm() const {
    return static_cast<TCustomForm*>(FWindow);
}

HWND TClMainMenu::Window() const {
    return FWindowHandle != nullptr && Windows::IsWindow(FWindowHandle) ? FWindowHandle : nullptr;
}

void TClMainMenu::SetOwnerDraw(bool Value) {
    if (!FParts.Set(KELVOR_PART(Options.OwnerDraw), Value, "SetOwnerDraw")) return;
    UpdateItems();
}

void TClMainMenu::SetImages(TCustomImageList* Value) {
    if (GetImages() != nullptr) GetImages()->UnRegisterChanges(FImageChangeLink.get());
    FParts.Set(KELVOR_PART(Options.Images), Value, "SetImages");
    if (Value != nullptr) {
        Value->RegisterChanges(FImageChangeLink.get());
        Value->FreeNotification(this);
        ImageListChange(Value);
    } else {
        UpdateItems();
    }
    if (!ComponentState().Contains(csDestroying)) ScheduleBar(false);
}

void TClMainMenu::Reattach() {
    HWND w = Window();
    if (w == nullptr) return;
    Windows::SetMenu(w, nullptr);
    Windows::SetMenu(w, GetHandle());
}

void TClMainMenu::ImageListChange(TObject* Sender) {
    if (Sender != GetImages()) return;
    UpdateItems();
    ScheduleBar(true);
}

void TClMainMenu::ScheduleBar(bool Reattach) {
    if (Window() == nullptr) return;
    FParts.Set(KELVOR_PART(State.Reattach), FParts.State().Reattach || Reattach, "ScheduleBar", pcNone);
    if (FParts.State().BarDue) return;
    HWND hooked = HookedWindow();
    if (hooked == nullptr) {
        UpdateBar();
        return;
    }
    FParts.Set(KELVOR_PART(State.BarDue), true, "ScheduleBar", pcNone);
    Windows::PostMessage(hooked, CM_CLMENUBAR, 0, 0);
}

void TClMainMenu::UpdateBar() {
    const bool reattach = FParts.State().Reattach;
    FParts.Set(KELVOR_PART(State.BarDue), false, "UpdateBar", pcNone);
    FParts.Set(KELVOR_PART(State.Reattach), false, "UpdateBar", pcNone);
    HWND w = Window();
    if (w == nullptr) return;
    EnsureLayout();
    if (reattach)
        Reattach();
    else
        Windows::DrawMenuBar(w);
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
        if (changed) ScheduleBar(false);
    }
    TMainMenu::MenuChanged(Sender, Source, Rebuild);
}

void TClMainMenu::BeginUpdate() {
    FParts.Set(KELVOR_PART(State.UpdateCount), FParts.State().UpdateCount + 1, "BeginUpdate", pcNone);
}

void TClMainMenu::EndUpdate() {
    // The outermost close makes the rebuilds that waited while the bracket is still open, so that they
    // report no change each: the one report below covers them.
    FParts.Mutate("EndUpdate", pcNone, [&](auto& parts) {
        if (parts.State.UpdateCount == 1) EnsureLayout();
        if (parts.State.UpdateCount > 0) --parts.State.UpdateCount;
        if (HWND w = Window()) {
            Windows::SendMessage(w, CM_MENUCHANGED, 0, 0);
            Windows::DrawMenuBar(w);
        }
    });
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
    if (!GetMenuImage().empty() && GetMenuImage() == image) return false;
    FParts.Set(KELVOR_PART(State.MenuImage), image, "UpdateImage", pcNone);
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

void TClMainMenu::Loaded() {
    TMainMenu::Loaded();
    UpdateCommands();
    if (GetSystemFont()) GetSystemMenuFont();
    if (GetSystemFont() || GetImages() != nullptr) {
        UpdateItems();
        Reattach();
    }
}

void TClMainMenu::Notification(TComponent* AComponent, TOperation Operation) {
    TMainMenu::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent != nullptr &&
        static_cast<void*>(AComponent) == static_cast<void*>(GetImages()))
        FParts.Set(KELVOR_PART(Options.Images), nullptr, "Notification");
}

// ---------------------------------------------------------------------------------------------------
// TClPopupMenu

TClPopupMenu::TClPopupMenu(TComponent* AOwner) : TClMenuBase<TPopupMenu>(AOwner) {}

TClPopupMenu::~TClPopupMenu() {
    Destroying();
}

void TClPopupMenu::DoPopup(TObject* Sender) {
    TPopupMenu::DoPopup(Sender);
}

void TClPopupMenu::Popup(int X, int Y) {
    static const UINT alignFlags[2][3] = {{TPM_LEFTALIGN, TPM_RIGHTALIGN, TPM_CENTERALIGN},
                                          {TPM_RIGHTALIGN, TPM_LEFTALIGN, TPM_CENTERALIGN}};
    FParts.Set(KELVOR_PART(State.PopupPoint), TPoint{X, Y}, "Popup", pcNone);
    DoPopup(this);
    FRoot->RebuildHandle();
    // Every item is measured before the menu loop shows any.
    EnsureLayout();
    const bool rtl = GetRightToLeft() || IsRightToLeft();
    UINT flags = alignFlags[rtl ? 1 : 0][GetAlignment()] |
                 (GetTrackButton() == tbRightButton ? TPM_RIGHTBUTTON : 0u) |
                 (static_cast<UINT>(GetMenuAnimation().ToBits()) << 10);
    HWND owner = FWindow != nullptr ? FWindow->GetHandle() : Menus::PopupListWindow();
    Windows::TrackPopupMenu(FRoot->GetHandle(), flags, X, Y, 0, owner, nullptr);
}

bool TClPopupMenu::PopupListMessage(TMessage& Message) {
    // A menu with a window is tracked for that window, whose hook hears its messages.
    if (FWindow != nullptr) return TPopupMenu::PopupListMessage(Message);
    bool handled = false;
    HookBefore(Message, handled);
    return handled;
}

void TClPopupMenu::Loaded() {
    TPopupMenu::Loaded();
    UpdateCommands();
    if (GetSystemFont()) {
        GetSystemMenuFont();
        FRoot->DestroyHandle();
        UpdateItems();
    }
}

// ---------------------------------------------------------------------------------------------------
// Published properties

const TClassInfo& TClMainMenu::ClassTypeInfo() {
    static const TClassInfo info("TClMainMenu", &TMainMenu::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TClMainMenu, DrawStyle).SetDefault(tdsNormal),
                                  KELVOR_PROPERTY(TClMainMenu, Font).SetStoredIf([](TObject* O) {
                                      return !static_cast<TClMainMenu*>(O)->GetSystemFont();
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
                                      return !static_cast<TClPopupMenu*>(O)->GetSystemFont();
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
