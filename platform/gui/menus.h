// Kelvor GUI layer: the framework's Menus unit: menu items, main and pop-up menus, shortcuts and the
// menu-building functions.
//
// A menu is a tree of TMenuItem under the menu's Items. Each item with children builds a menu handle
// (HMENU, platform/gui/winmenu.h) when one is asked for and rebuilds it when its children change; every
// item has a command identifier, unique in the program, that the menu loop reports in WM_COMMAND.
//
//     auto* menu = new TMainMenu(Form);
//     auto* file = Menus::NewItem("&File", 0, false, true, nullptr, 0, "File1");
//     menu->GetItems()->Add(file);
//     file->Add(Menus::NewItem("&Open...", Menus::ShortCut('O', {ssCtrl}), false, true, OnOpen, 0, "Open1"));
//     file->Add(Menus::NewLine());
//     Form->SetMenu(menu);                  // the form's menu bar
//
//     auto* popup = new TPopupMenu(Form);
//     edit->SetPopupMenu(popup);            // right click, or Popup(X, Y) in screen coordinates
//
// Dispatch: a main menu answers the WM_COMMAND, WM_DRAWITEM / WM_MEASUREITEM (owner-drawn items),
// WM_INITMENUPOPUP and WM_MENUCHAR of its form's window and the form's shortcut keys (CM_ISSHORTCUT);
// pop-up menus are tracked with a hidden window of the unit that does the same for them. An item is
// owner-drawn when its menu is OwnerDraw, has Images, or the item has a Bitmap: it is then measured by
// MeasureItem (OnMeasureItem adjusts the size) and painted by AdvancedDrawItem (OnAdvancedDrawItem or
// OnDrawItem replace the painting) on a canvas over the DC that the menu loop hands over in
// WM_DRAWITEM, which draws on the menu's own window surface.
#pragma once

#include "platform/gui/controls.h"
#include "platform/gui/imglist.h"
#include "platform/gui/winmenu.h"

#include <memory>
#include <vector>

KELVOR_DECLARE_EXCEPTION(EMenuError, Exception);

class TMenu;
class TMenuItem;

// A key and its shift state in one word: the virtual key in the low byte, scShift, scCtrl and scAlt.
using TShortCut = uint16_t;
constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000, scNone = 0;

enum TMenuBreak : uint8_t { mbNone, mbBreak, mbBarBreak };
enum TMenuItemAutoFlag : uint8_t { maAutomatic, maManual, maParent };
using TMenuAutoFlag = TMenuItemAutoFlag;
enum TFindItemKind : uint8_t { fkCommand, fkHandle, fkShortCut };
enum TPopupAlignment : uint8_t { paLeft, paRight, paCenter };
enum TTrackButton : uint8_t { tbRightButton, tbLeftButton };
enum TMenuAnimations : uint8_t { maLeftToRight, maRightToLeft, maTopToBottom, maBottomToTop, maNone };
using TMenuAnimation = Set<TMenuAnimations>;

const TTypeInfo* TypeInfo(const TMenuBreak*);
const TTypeInfo* TypeInfo(const TMenuItemAutoFlag*);
const TTypeInfo* TypeInfo(const TPopupAlignment*);
const TTypeInfo* TypeInfo(const TTrackButton*);
const TTypeInfo* TypeInfo(const TMenuAnimations*);

using TMenuChangeEvent = std::function<void(TObject* Sender, TMenuItem* Source, bool Rebuild)>;
using TMenuDrawItemEvent =
    std::function<void(TObject* Sender, TCanvas* ACanvas, const TRect& ARect, bool Selected)>;
using TAdvancedMenuDrawItemEvent =
    std::function<void(TObject* Sender, TCanvas* ACanvas, const TRect& ARect, TOwnerDrawState State)>;
using TMenuMeasureItemEvent = std::function<void(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height)>;

class TMenuItem : public TComponent {
    KELVOR_PUBLISHED(TMenuItem)

public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;
    AnsiString ClassName() const override { return "TMenuItem"; }

    // --- The tree ---
    int GetCount() const { return static_cast<int>(FItems.size()); }
    // Raises EMenuError "Menu index out of range" for a bad index.
    TMenuItem* GetItem(int Index) const;
    TMenuItem* operator[](int Index) const { return GetItem(Index); }
    // Inserts Item (which must not be in a menu: "Menu inserted twice"); its GroupIndex is raised to
    // that of the item before it, and the items after it are raised to its own.
    void Insert(int Index, TMenuItem* Item);
    void Add(TMenuItem* Item);
    void Add(const std::vector<TMenuItem*>& AItems);
    // Takes the item out (it is not freed).
    void Delete(int Index);
    // "Sub-menu is not in menu" when Item is not a child.
    void Remove(TMenuItem* Item);
    // Frees the children with their items, the last first, and rebuilds the handle once.
    void Clear();
    int IndexOf(TMenuItem* Item) const;
    // The child whose caption equals ACaption without their accelerator marks, ignoring case.
    TMenuItem* Find(const AnsiString& ACaption) const;
    TMenuItem* GetParent() const { return FParent; }
    int GetMenuIndex() const;
    void SetMenuIndex(int Value);
    // The menu the item belongs to (through its parents), or null.
    TMenu* GetParentMenu() const;
    // The menu handle of the item's children, made and filled on first use.
    HMENU GetHandle();
    bool HandleAllocated() const { return FHandle != nullptr; }
    // The identifier reported by WM_COMMAND.
    uint16_t GetCommand() const { return FCommand; }
    bool IsLine() const { return FCaption == "-"; }
    // Raises OnClick (an enabled item only; AutoCheck toggles Checked first).
    virtual void Click();
    // Fills the item's handle again.
    void RebuildHandle();
    // The image list of the item: its parent's SubMenuImages or the menu's Images.
    TCustomImageList* GetImageList() const;

    // --- Properties ---
    const AnsiString& GetCaption() const { return FCaption; }
    void SetCaption(const AnsiString& Value);
    TShortCut GetShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut Value);
    bool GetChecked() const { return FChecked; }
    void SetChecked(bool Value);
    bool GetRadioItem() const { return FRadioItem; }
    void SetRadioItem(bool Value);
    uint8_t GetGroupIndex() const { return FGroupIndex; }
    // "GroupIndex cannot be less than a previous menu item's GroupIndex" when an item before this one
    // has a higher group.
    void SetGroupIndex(uint8_t Value);
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool Value);
    bool GetDefault() const { return FDefault; }
    void SetDefault(bool Value);
    bool GetAutoCheck() const { return FAutoCheck; }
    void SetAutoCheck(bool Value);
    int GetImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    const AnsiString& GetHint() const { return FHint; }
    void SetHint(const AnsiString& Value);
    TMenuBreak GetBreak() const { return FBreak; }
    void SetBreak(TMenuBreak Value);
    int GetHelpContext() const { return FHelpContext; }
    void SetHelpContext(int Value);
    TMenuItemAutoFlag GetAutoHotkeys() const { return FAutoHotkeys; }
    void SetAutoHotkeys(TMenuItemAutoFlag Value);
    TMenuItemAutoFlag GetAutoLineReduction() const { return FAutoLineReduction; }
    void SetAutoLineReduction(TMenuItemAutoFlag Value);
    // The item's own picture, made on first use.
    TBitmap* GetBitmap();
    void SetBitmap(TBitmap* Value);
    TCustomImageList* GetSubMenuImages() const { return FSubMenuImages; }
    void SetSubMenuImages(TCustomImageList* Value);

    const TNotifyEvent& GetOnClick() const { return FOnClick; }
    void SetOnClick(TNotifyEvent Value);
    const TMenuDrawItemEvent& GetOnDrawItem() const { return FOnDrawItem; }
    void SetOnDrawItem(TMenuDrawItemEvent Value);
    const TAdvancedMenuDrawItemEvent& GetOnAdvancedDrawItem() const { return FOnAdvancedDrawItem; }
    void SetOnAdvancedDrawItem(TAdvancedMenuDrawItemEvent Value);
    const TMenuMeasureItemEvent& GetOnMeasureItem() const { return FOnMeasureItem; }
    void SetOnMeasureItem(TMenuMeasureItemEvent Value);

    // --- Owner drawing (the menu loop's WM_MEASUREITEM and WM_DRAWITEM) ---
    // The size of the item: the default measure, then OnMeasureItem.
    virtual void MeasureItem(TCanvas* ACanvas, int& Width, int& Height);
    // Paints the item: OnAdvancedDrawItem, or OnDrawItem, or the default look (image or check mark,
    // caption, shortcut, selection bar). TopLevel: an entry of a menu bar.
    virtual void AdvancedDrawItem(TCanvas* ACanvas, const TRect& ARect, TOwnerDrawState State, bool TopLevel);
    bool IsOwnerDraw() const;

    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* Value) override;
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

protected:
    virtual void MenuChanged(bool Rebuild);
    void SubItemChanged(TObject* Sender, TMenuItem* Source, bool Rebuild);
    // Appends the item's entry to a menu handle (nothing for an invisible item).
    void AppendTo(HMENU Menu, bool ARightToLeft);
    void PopulateMenu();
    void VerifyGroupIndex(int Position, uint8_t Value);
    void TurnSiblingsOff();
    void DrawDefault(TCanvas* ACanvas, const TRect& ARect, TOwnerDrawState State, bool TopLevel);
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TMenu;
    friend class TMainMenu;
    friend class TPopupMenu;
    AnsiString FCaption;
    HMENU FHandle = nullptr;
    bool FChecked = false;
    bool FEnabled = true;
    bool FDefault = false;
    bool FAutoCheck = false;
    bool FRadioItem = false;
    bool FVisible = true;
    uint8_t FGroupIndex = 0;
    int FImageIndex = -1;
    TMenuBreak FBreak = mbNone;
    std::unique_ptr<TBitmap> FBitmap;
    uint16_t FCommand = 0;
    int FHelpContext = 0;
    AnsiString FHint;
    std::vector<TMenuItem*> FItems;
    TShortCut FShortCut = 0;
    TMenuItem* FParent = nullptr;
    TMenu* FMenu = nullptr; // set on a menu's root item
    TCustomImageList* FSubMenuImages = nullptr;
    std::unique_ptr<TChangeLink> FImageChangeLink;
    TMenuItemAutoFlag FAutoHotkeys = maParent;
    TMenuItemAutoFlag FAutoLineReduction = maParent;
    bool FRebuildPending = false;
    TMenuChangeEvent FOnChange;
    TNotifyEvent FOnClick;
    TMenuDrawItemEvent FOnDrawItem;
    TAdvancedMenuDrawItemEvent FOnAdvancedDrawItem;
    TMenuMeasureItemEvent FOnMeasureItem;
};

class TMenu : public TComponent {
    KELVOR_PUBLISHED(TMenu)
    friend class TMenuItem;

public:
    explicit TMenu(TComponent* AOwner);
    ~TMenu() override;
    AnsiString ClassName() const override { return "TMenu"; }

    // The root item; its children are the menu's entries.
    TMenuItem* GetItems() const { return FItems; }
    virtual HMENU GetHandle();
    // The window the menu works for (a main menu: its form's window).
    HWND GetWindowHandle() const { return FWindowHandle; }
    void SetWindowHandle(HWND Value);
    TCustomImageList* GetImages() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    bool GetOwnerDraw() const { return FOwnerDraw; }
    void SetOwnerDraw(bool Value);
    TBiDiMode GetBiDiMode() const { return FBiDiMode; }
    void SetBiDiMode(TBiDiMode Value);
    bool IsRightToLeft() const { return FBiDiMode != bdLeftToRight; }
    TMenuItemAutoFlag GetAutoHotkeys() const { return FAutoHotkeys; }
    void SetAutoHotkeys(TMenuItemAutoFlag Value);
    TMenuItemAutoFlag GetAutoLineReduction() const { return FAutoLineReduction; }
    void SetAutoLineReduction(TMenuItemAutoFlag Value);
    const TMenuChangeEvent& GetOnChange() const { return FOnChange; }
    void SetOnChange(TMenuChangeEvent Value);

    // The item with that command, submenu handle or shortcut (children first, depth first), or null.
    TMenuItem* FindItem(intptr_t Value, TFindItemKind Kind) const;
    // Clicks the item of a command; true when there is one.
    bool DispatchCommand(uint16_t ACommand);
    // A submenu is about to open: its item is clicked (so that it can update its children).
    bool DispatchPopup(HMENU AHandle);
    // A key message that is one of the menu's shortcuts clicks its item (and the item's parents first,
    // each of which must be enabled); true when an item has the shortcut.
    virtual bool IsShortCut(TWMKey& Message);
    bool IsOwnerDraw() const { return FOwnerDraw || FImages != nullptr; }
    // The menu's answer to WM_MENUCHAR for owner-drawn items (MNC_xxx in the high word).
    LRESULT ProcessMenuChar(TWMMenuChar& Message);

    // The entries the root owns (the component format files a menu's items under it).
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
    // Brings up to date what the menu's items show, before the window layer measures or draws them:
    // the window layer runs it outside any paint, before a menu bar or a pop-up menu's window paints and
    // before it measures owner-drawn items, so that the menu's answers to WM_MEASUREITEM and WM_DRAWITEM
    // only read. The framework's menu has nothing to lay out.
    virtual void LayOutUpdateArea() {}

protected:
    virtual void MenuChanged(TObject* Sender, TMenuItem* Source, bool Rebuild);
    void DoChange(TMenuItem* Source, bool Rebuild);
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void UpdateItems();

    TMenuItem* FItems;
    HWND FWindowHandle = nullptr;

private:
    TCustomImageList* FImages = nullptr;
    std::unique_ptr<TChangeLink> FImageChangeLink;
    bool FOwnerDraw = false;
    TBiDiMode FBiDiMode = bdLeftToRight;
    TMenuItemAutoFlag FAutoHotkeys = maAutomatic;
    TMenuItemAutoFlag FAutoLineReduction = maAutomatic;
    TMenuChangeEvent FOnChange;
};

class TMainMenu : public TMenu {
    KELVOR_PUBLISHED(TMainMenu)

public:
    explicit TMainMenu(TComponent* AOwner);
    AnsiString ClassName() const override { return "TMainMenu"; }
    bool GetAutoMerge() const { return FAutoMerge; }
    void SetAutoMerge(bool Value);

protected:
    void MenuChanged(TObject* Sender, TMenuItem* Source, bool Rebuild) override;

private:
    bool FAutoMerge = false;
};

class TPopupMenu : public TMenu {
    KELVOR_PUBLISHED(TPopupMenu)

public:
    explicit TPopupMenu(TComponent* AOwner);
    ~TPopupMenu() override;
    AnsiString ClassName() const override { return "TPopupMenu"; }

    // Shows the menu at a screen point and runs the menu loop; the chosen item's OnClick runs from the
    // message loop afterwards (its WM_COMMAND is posted).
    virtual void Popup(int X, int Y);
    TPoint GetPopupPoint() const { return FPopupPoint; }
    TPopupAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TPopupAlignment Value);
    // Whether a right click (WM_CONTEXTMENU) on a control using the menu shows it.
    bool GetAutoPopup() const { return FAutoPopup; }
    void SetAutoPopup(bool Value);
    // The control the menu was last shown for.
    TComponent* GetPopupComponent() const { return FPopupComponent; }
    void SetPopupComponent(TComponent* Value);
    TTrackButton GetTrackButton() const { return FTrackButton; }
    void SetTrackButton(TTrackButton Value);
    TMenuAnimation GetMenuAnimation() const { return FMenuAnimation; }
    void SetMenuAnimation(TMenuAnimation Value);
    int GetHelpContext() const { return FHelpContext; }
    void SetHelpContext(int Value);
    const TNotifyEvent& GetOnPopup() const { return FOnPopup; }
    void SetOnPopup(TNotifyEvent Value);
    // A message of the pop-up list window, which every pop-up menu hears until one answers it: true
    // when this one did. The framework's menu answers the menu messages of its items (commands,
    // owner drawing, submenus opening, menu characters and hints).
    virtual bool PopupListMessage(TMessage& Message);

protected:
    virtual void DoPopup(TObject* Sender);
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TPoint FPopupPoint{-1, -1};
    TPopupAlignment FAlignment = paLeft;
    bool FAutoPopup = true;
    TComponent* FPopupComponent = nullptr;
    TTrackButton FTrackButton = tbRightButton;
    TMenuAnimation FMenuAnimation;
    int FHelpContext = 0;
    TNotifyEvent FOnPopup;
};

namespace Menus {

TShortCut ShortCut(uint16_t Key, TShiftState Shift);
void ShortCutToKey(TShortCut ShortCut, uint16_t& Key, TShiftState& Shift);
// "Ctrl+O", "Shift+Del", "F5" …; empty for a key without a name.
AnsiString ShortCutToText(TShortCut ShortCut);
// The shortcut of a text as ShortCutToText writes it (also "^O" for Ctrl+O); 0 when it names none.
TShortCut TextToShortCut(const AnsiString& Text);
// The accelerator of a caption: the character after its "&" (an "&&" stands for "&"); empty when none.
AnsiString GetHotkey(const AnsiString& Text);
// The caption without its accelerator marks ("&&" becomes "&").
AnsiString StripHotkey(const AnsiString& Text);
// Whether a character typed with Alt is the accelerator of a caption.
bool IsAccel(uint16_t VK, const AnsiString& Str);

// Menu building: new items without an owner (the menu's owner adopts them when they are added).
TMenuItem* NewItem(const AnsiString& ACaption, TShortCut AShortCut, bool AChecked, bool AEnabled,
                   TNotifyEvent AOnClick, int AHelpContext, const AnsiString& AName);
TMenuItem* NewLine();
TMenuItem* NewSubMenu(const AnsiString& ACaption, int AHelpContext, const AnsiString& AName,
                      const std::vector<TMenuItem*>& AItems, bool AEnabled = true);
TMainMenu* NewMenu(TComponent* Owner, const AnsiString& AName, const std::vector<TMenuItem*>& AItems);
TPopupMenu* NewPopupMenu(TComponent* Owner, const AnsiString& AName, TPopupAlignment Alignment,
                         bool AutoPopup, const std::vector<TMenuItem*>& AItems);

// The hidden window that owns the tracking of pop-up menus (their WM_COMMAND and owner-draw messages
// go to it).
HWND PopupListWindow();

} // namespace Menus
