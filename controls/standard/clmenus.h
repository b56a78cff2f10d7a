// The control library's menus: TClMenuItem trees with Unicode captions and hints, owner-drawn in three
// styles inside the library's main menu (TClMainMenu) and popup menu (TClPopupMenu), and the routines
// that build menus in code, copy item trees and load items from stored component files.
//
//     auto* menu = new TClMainMenu(Form);
//     menu->SetDrawStyle(tdsOfficeXP);
//     auto* file = Clmenus::ClNewSubMenu(u"&File", 0, u"File1",
//         {Clmenus::ClNewItem(u"&Open", Menus::ShortCut('O', {ssCtrl}), false, true, OnOpen, 0, u"Open1"),
//          Clmenus::ClNewLine()});
//     Clmenus::ClInitMenuItems(menu, {file});
//     Form->SetMenu(menu);
//
// An item keeps its own child list, links and state; of the framework's item it uses the command
// identifier, the help context, the name, the ANSI caption mirror and the automatic hot-key flags. The
// system menus (HMENU) are built from the items on demand; every entry is owner-drawn, and the menus
// answer WM_MEASUREITEM and WM_DRAWITEM through a window hook on the form that owns them: one look of
// the item (TClMenuItemLook) serves measuring and drawing, so what is measured is what is drawn.
//
// Window thread only.
#pragma once

#include "controls/foundation/clhook.h"
#include "controls/foundation/htmlrender.h"
#include "platform/gui/actnlist.h"
#include "platform/gui/menus.h"

#include <memory>
#include <vector>

class TClMenuItem;
class TClMainMenu;
class TClPopupMenu;

enum TDrawStyle : uint8_t { tdsNormal, tdsOfficeXP, tdsWindowsXP };
const TTypeInfo* TypeInfo(const TDrawStyle*);

// What an item shows and how it behaves: its published state.
struct TClMenuItemState {
    WideString Caption;
    WideString Hint;
    bool Checked = false;
    bool Enabled = true;
    bool Default = false;
    bool RadioItem = false;
    bool Visible = true;
    uint8_t GroupIndex = 0;
    int32_t ImageIndex = -1;
    TMenuBreak Break = mbNone;
    TShortCut ShortCut = 0;
    bool operator==(const TClMenuItemState&) const = default;
};

// Where an item stands: its tree, its merge links and its system menu.
struct TClMenuItemLinks {
    TClMenuItem* Parent = nullptr;
    TClMenuItem* Merged = nullptr;     // the item whose children are merged into this item's menu
    TClMenuItem* MergedWith = nullptr; // the item this one is merged into
    TMenu* Menu = nullptr;             // set on the root item of a menu only
    HMENU Handle = nullptr;            // the system menu of the children, made on demand
    uint16_t Command = 0;              // copy of the framework item's command identifier
    bool RebuildPending = false;       // a rebuild was asked for while the item was being read
    bool operator==(const TClMenuItemLinks&) const = default;
};

// The options a menu gives its items' look.
struct TClMenuOptions {
    TDrawStyle DrawStyle = tdsNormal;
    bool IsHTML = false;
    bool RightToLeft = false;
    bool SystemFont = true;
    bool OwnerDraw = false;
    bool operator==(const TClMenuOptions&) const = default;
};

// Everything the measuring and the painting of one item read from the item and its menu, worked out
// once per message.
struct TClMenuItemLook {
    TDrawStyle Style = tdsNormal;
    bool Bar = false;         // an entry of a menu bar
    bool Separator = false;   // the caption is "-"
    bool RightToLeft = false; // the menu reads right to left
    bool IsHTML = false;      // captions are HTML (and the menu has its renderer)
    uint32_t Alignment = 0;   // DT_LEFT, DT_RIGHT or DT_CENTER from the popup menu's alignment
    TCustomImageList* Images = nullptr;
    bool ValidListImage = false; // 0 <= ImageIndex < the list's count
    bool HasBitmapObject = false;
    bool BitmapNonEmpty = false;
    int BitmapWidth = 0, BitmapHeight = 0;
    WideString ShortCutText; // empty for a separator or an item without a shortcut
};

// The link of a menu item to its action: each property counts as linked while the item shows the
// action's value (captions and hints compared as Unicode text).
class TMenuActionLink : public TActionLink {
public:
    explicit TMenuActionLink(TObject* AClient);
    AnsiString ClassName() const override { return "TMenuActionLink"; }
    TClMenuItem* GetClient() const { return FClient; }

    bool IsOnExecuteLinked() override;
    bool IsCaptionLinked() override;
    bool IsCheckedLinked() override;
    bool IsEnabledLinked() override;
    bool IsHintLinked() override;
    bool IsImageIndexLinked() override;
    bool IsShortCutLinked() override;
    bool IsVisibleLinked() override;
    void SetCaption(const AnsiString& Value) override;
    void SetChecked(bool Value) override;
    void SetEnabled(bool Value) override;
    void SetHelpContext(int Value) override;
    void SetHint(const AnsiString& Value) override;
    void SetImageIndex(int Value) override;
    void SetShortCut(TShortCut Value) override;
    void SetVisible(bool Value) override;
    void SetOnExecute(const TNotifyEvent& Value, THandlerId Id) override;

protected:
    // A client that is no TClMenuItem raises EInvalidCast.
    void AssignClient(TObject* AClient) override;
    TClMenuItem* FClient = nullptr;
};

class TClMenuItem : public TMenuItem {
    KELVOR_PUBLISHED(TClMenuItem)

public:
    explicit TClMenuItem(TComponent* AOwner);
    ~TClMenuItem() override;
    AnsiString ClassName() const override { return "TClMenuItem"; }

    // --- The tree ---
    // "Menu Reinserted" for an item that has a parent.
    void Insert(int Index, TClMenuItem* Item);
    // "Index Error" for an index outside 0..Count-1.
    void Delete(int Index);
    void Add(TClMenuItem* Item);
    // "Menu Not Found" when Item is not a child.
    void Remove(TClMenuItem* Item);
    // Frees the children, the last first.
    void Clear();
    int IndexOf(const TClMenuItem* Item) const;
    // The child whose caption equals ACaption when both lose their "&" characters, ignoring case.
    TClMenuItem* Find(const WideString& ACaption) const;
    int GetCount() const { return static_cast<int>(FItems.size()); }
    // "Index Error" without children.
    TClMenuItem* GetItem(int Index) const;
    int GetMenuIndex() const;
    // Clamped to the parent's positions; the item is moved there.
    void SetMenuIndex(int Value);
    TClMenuItem* GetParent() const { return FLinks.Parent; }
    // The menu of the root reached through the parents, or null.
    TMenu* GetParentMenu() const;
    TClMenuItem* GetMerged() const { return FLinks.Merged; }
    TClMenuItem* GetMergedWith() const { return FLinks.MergedWith; }
    const TClMenuItemState& GetState() const { return FState; }
    const TClMenuItemLinks& GetLinks() const { return FLinks; }

    // --- The system menu ---
    // Made and filled on first use; "Out Of Resources" when the system cannot make one.
    HMENU GetHandle();
    bool HandleAllocated() const { return FLinks.Handle != nullptr; }
    uint16_t GetCommand() const { return FLinks.Command; }
    void UpdateCommand();
    void RebuildHandle();
    void DesignRebuild();
    void MergeWith(TClMenuItem* Item);
    void UpdateItems();
    // The change chain: every child's OnChange is its parent's SubItemChanged.
    void SubItemChanged(TObject* Sender, TMenuItem* Source, bool Rebuild);

    // A handler of the item's own wins over its action; else the action runs through the link.
    void Click() override;
    // Updates the item's action.
    virtual void InitiateAction();
    void InitiateActions();

    // --- Actions ---
    // Setting an action makes the link and takes the action's state (where the item still has its
    // defaults while the action is being read); the item forgets an action that is freed.
    TBasicAction* GetAction() const;
    void SetAction(TBasicAction* Value);
    TMenuActionLink* GetActionLink() const { return FActionLink.get(); }

    // --- Measuring and painting (clmenus_paint.cpp) ---
    // -1 in tdsOfficeXP; else the image column's width.
    int GetImageWidth();
    void MeasureItem(TCanvas* ACanvas, int& Width, int& Height) override;
    virtual void DrawItem(TCanvas* ACanvas, const TRect& ARect, bool Selected);
    void DoDrawText(TCanvas* ACanvas, const WideString& ACaption, TRect& Rect, bool Selected, uint32_t Flags);
    // What measuring and painting read, worked out now.
    TClMenuItemLook Look();
    // The monochrome copy of the list image that paints the disabled look, or null.
    TBitmap* GetDisabledImage() const { return FDisabledImage.get(); }

    // --- Properties ---
    const WideString& GetCaption() const { return FState.Caption; }
    void SetCaption(const WideString& Value);
    bool GetChecked() const { return FState.Checked; }
    void SetChecked(bool Value);
    bool GetEnabled() const { return FState.Enabled; }
    void SetEnabled(bool Value);
    bool GetDefault() const { return FState.Default; }
    void SetDefault(bool Value);
    bool GetRadioItem() const { return FState.RadioItem; }
    void SetRadioItem(bool Value);
    bool GetVisible() const { return FState.Visible; }
    void SetVisible(bool Value);
    uint8_t GetGroupIndex() const { return FState.GroupIndex; }
    // "Group Index Too Low" when an item before this one has a higher group.
    void SetGroupIndex(uint8_t Value);
    int32_t GetImageIndex() const { return FState.ImageIndex; }
    void SetImageIndex(int32_t Value);
    TMenuBreak GetBreak() const { return FState.Break; }
    void SetBreak(TMenuBreak Value);
    TShortCut GetShortCut() const { return FState.ShortCut; }
    void SetShortCut(TShortCut Value);
    const WideString& GetHint() const { return FState.Hint; }
    // The framework's ANSI hint holds the packed Unicode form.
    void SetHint(const WideString& Value);
    // Made on first use; transparent.
    TBitmap* GetBitmap();
    void SetBitmap(TBitmap* Value);
    bool HasBitmap() const { return FBitmap != nullptr; }
    TCustomImageList* GetSubMenuImages() const { return FSubMenuImages; }
    void SetSubMenuImages(TCustomImageList* Value);

    const TMenuChangeEvent& GetOnChange() const { return FOnChange; }
    void SetOnChange(TMenuChangeEvent Value) { FOnChange = std::move(Value); }
    const TNotifyEvent& GetOnClick() const { return FOnClick; }
    void SetOnClick(TNotifyEvent Value) {
        FOnClick = std::move(Value);
        FOnClickId = 0;
    }
    // OnClick set to the handler an action assignment Id holds (see THandlerId).
    void SetOnClick(TNotifyEvent Value, THandlerId Id) {
        FOnClick = std::move(Value);
        FOnClickId = FOnClick ? Id : 0;
    }
    THandlerId GetOnClickId() const { return FOnClickId; }
    const TMenuDrawItemEvent& GetOnDrawItem() const { return FOnDrawItem; }
    void SetOnDrawItem(TMenuDrawItemEvent Value) { FOnDrawItem = std::move(Value); }
    const TMenuMeasureItemEvent& GetOnMeasureItem() const { return FOnMeasureItem; }
    void SetOnMeasureItem(TMenuMeasureItemEvent Value) { FOnMeasureItem = std::move(Value); }

    // --- Streaming ---
    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* Value) override;
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
    void SetChildOrder(TComponent* Child, int Order);

protected:
    void MenuChanged(bool Rebuild) override;
    void DefineProperties(TFiler* Filer) override;
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // To a TCustomAction: the item's state and its OnClick as OnExecute.
    void AssignTo(TPersistent* Dest) override;
    // Takes a TCustomAction's caption, check and enabled state, help context, hint, image index,
    // shortcut, visibility and handler; with CheckDefaults only where the item has its default.
    virtual void ActionChange(TObject* Sender, bool CheckDefaults);
    virtual TActionLinkClass GetActionLinkClass();
    void DoActionChange(TObject* Sender);

private:
    friend class TClMainMenu;
    friend class TClPopupMenu;
    void VerifyGroupIndex(int Position, uint8_t Value);
    void TurnSiblingsOff();
    void PopulateMenu();
    void AppendTo(HMENU Menu, bool ARightToLeft);
    void ImageListChange(TObject* Sender);
    void UpdateDisabledImage();
    bool Reading() const;
    // Painting steps (clmenus_paint.cpp).
    void DrawPicture(TCanvas* ACanvas, const TRect& R, TRect& IR, const TClMenuItemLook& L, bool Selected,
                     bool Glyph);
    void DrawGlyph(TCanvas* ACanvas, const TRect& R, TRect& IR, const TClMenuItemLook& L, bool Selected);
    void DrawTexts(TCanvas* ACanvas, TRect R, const TRect& Given, TRect IR, const TClMenuItemLook& L,
                   bool Selected, int W);

    TClMenuItemState FState;
    TClMenuItemLinks FLinks;
    std::vector<TClMenuItem*> FItems;
    std::unique_ptr<TChangeLink> FImageChangeLink;
    TCustomImageList* FSubMenuImages = nullptr;
    std::unique_ptr<TBitmap> FBitmap;
    std::unique_ptr<TBitmap> FDisabledImage;
    bool FMirroring = false; // the framework's ANSI caption is being set: its change is ours
    std::unique_ptr<TMenuActionLink> FActionLink;
    TMenuChangeEvent FOnChange;
    TNotifyEvent FOnClick;
    THandlerId FOnClickId = 0;
    TMenuDrawItemEvent FOnDrawItem;
    TMenuMeasureItemEvent FOnMeasureItem;
};

// A framework menu that adds nothing.
class TClMenu : public TMenu {
    KELVOR_PUBLISHED(TClMenu)

public:
    using TMenu::TMenu;
    AnsiString ClassName() const override { return "TClMenu"; }
};

class TClMainMenu : public TMainMenu {
    KELVOR_PUBLISHED(TClMainMenu)

public:
    explicit TClMainMenu(TComponent* AOwner);
    ~TClMainMenu() override;
    AnsiString ClassName() const override { return "TClMainMenu"; }

    TClMenuItem* GetItems() const { return FRoot; }
    HMENU GetHandle() override;
    const TClMenuOptions& GetOptions() const { return FOptions; }
    TDrawStyle GetDrawStyle() const { return FOptions.DrawStyle; }
    void SetDrawStyle(TDrawStyle Value);
    bool GetIsHTML() const { return FOptions.IsHTML; }
    void SetIsHTML(bool Value);
    bool GetRightToLeft() const { return FOptions.RightToLeft; }
    void SetRightToLeft(bool Value);
    bool GetSystemFont() const { return FOptions.SystemFont; }
    void SetSystemFont(bool Value);
    bool GetOwnerDraw() const { return FOptions.OwnerDraw; }
    void SetOwnerDraw(bool Value);
    TFont* GetFont() const { return FFont.get(); }
    void SetFont(TFont* Value);
    TCustomImageList* GetImages() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    TClHTMLRender* GetRender() const { return FRender.get(); }
    const TClHTMLImageNeededEvent& GetOnImageNeeded() const { return FOnImageNeeded; }
    void SetOnImageNeeded(TClHTMLImageNeededEvent Value) { FOnImageNeeded = std::move(Value); }
    TClHook* GetHook() const { return FHook.get(); }
    TCustomForm* GetOwnerForm() const { return FOwnerForm; }
    const WideString& GetMenuImage() const { return FMenuImage; }

    bool IsOwnerDraw() const { return true; }
    TClMenuItem* FindItem(intptr_t Value, TFindItemKind Kind) const;
    bool IsShortCut(TWMKey& Message) override;
    bool DispatchCommand(uint16_t ACommand);
    bool DispatchPopup(HMENU AHandle);
    LRESULT ProcessMenuChar(TWMMenuChar& Message);
    void UpdateItems();
    void UpdateCommands();
    // Reads the system menu font into Font.
    void GetSystemMenuFont();
    void TriggerImageNeededEvent(TObject* Sender, const TClFString& Src, TBitmap*& Image);
    void ItemChanged();
    void BeginUpdate();
    void EndUpdate();
    bool isUpdated() const { return FUpdateCount > 0; }
    bool UpdateImage();
    int DoGetMenuString(HMENU Menu, UINT ID, char16_t* Str, int MaxCount, UINT Flag);
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

protected:
    void MenuChanged(TObject* Sender, TMenuItem* Source, bool Rebuild) override;
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void HookBefore(TObject* Sender, TMessage& Msg, bool& Handled);
    void FontChange(TObject* Sender);
    void ImageListChange(TObject* Sender);
    void Reattach();
    HWND Window() const;

    WideString FMenuImage;
    TClMenuItem* FRoot = nullptr;
    std::unique_ptr<TClHook> FHook;
    std::unique_ptr<TFont> FFont;
    TCustomForm* FOwnerForm = nullptr;
    std::unique_ptr<TChangeLink> FImageChangeLink;
    TCustomImageList* FImages = nullptr;
    TClMenuOptions FOptions;
    int32_t FUpdateCount = 0;
    TClHTMLImageNeededEvent FOnImageNeeded;
    std::unique_ptr<TClHTMLRender> FRender;
};

class TClPopupMenu : public TPopupMenu {
    KELVOR_PUBLISHED(TClPopupMenu)

public:
    explicit TClPopupMenu(TComponent* AOwner);
    ~TClPopupMenu() override;
    AnsiString ClassName() const override { return "TClPopupMenu"; }

    TClMenuItem* GetItems() const { return FRoot; }
    HMENU GetHandle() override;
    const TClMenuOptions& GetOptions() const { return FOptions; }
    TDrawStyle GetDrawStyle() const { return FOptions.DrawStyle; }
    void SetDrawStyle(TDrawStyle Value);
    bool GetIsHTML() const { return FOptions.IsHTML; }
    void SetIsHTML(bool Value);
    bool GetRightToLeft() const { return FOptions.RightToLeft; }
    void SetRightToLeft(bool Value);
    bool GetSystemFont() const { return FOptions.SystemFont; }
    void SetSystemFont(bool Value);
    TFont* GetFont() const { return FFont.get(); }
    void SetFont(TFont* Value);
    TClHTMLRender* GetRender() const { return FRender.get(); }
    const TClHTMLImageNeededEvent& GetOnImageNeeded() const { return FOnImageNeeded; }
    void SetOnImageNeeded(TClHTMLImageNeededEvent Value) { FOnImageNeeded = std::move(Value); }
    TClHook* GetHook() const { return FHook.get(); }
    TWinControl* GetWindow() const { return FWindow; }

    bool IsOwnerDraw() const { return true; }
    TClMenuItem* FindItem(intptr_t Value, TFindItemKind Kind) const;
    bool IsShortCut(TWMKey& Message) override;
    bool DispatchCommand(uint16_t ACommand);
    bool DispatchPopup(HMENU AHandle);
    LRESULT ProcessMenuChar(TWMMenuChar& Message);
    void UpdateItems();
    void UpdateCommands();
    // Reads the system menu font into Font.
    void GetSystemMenuFont();
    void TriggerImageNeededEvent(TObject* Sender, const TClFString& Src, TBitmap*& Image);
    void Popup(int X, int Y) override;
    TPoint GetPopupPoint() const { return FPopupPoint; }
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

protected:
    void DoPopup(TObject* Sender) override;
    void Loaded() override;

private:
    void HookBefore(TObject* Sender, TMessage& Msg, bool& Handled);
    void FontChange(TObject* Sender);

    TClMenuOptions FOptions;
    std::unique_ptr<TClHTMLRender> FRender;
    TClHTMLImageNeededEvent FOnImageNeeded;
    std::unique_ptr<TClHook> FHook;
    TClMenuItem* FRoot = nullptr;
    TPoint FPopupPoint{-1, -1};
    TWinControl* FWindow = nullptr;
    std::unique_ptr<TFont> FFont;
};

namespace Clmenus {

// --- Hot keys ---
// The character after the last "&" that is not the caption's last character; empty when none.
WideString ClGetHotkey(const WideString& Text);
// The caption without its "&" marks; two adjacent "&" leave one.
WideString ClStripHotKey(const WideString& Text);

// --- Fonts and merged order ---
// A new font handle for the system menu font (the stock SYSTEM_FONT when the metrics cannot be read);
// the caller deletes it.
HFONT GetMenuFont();
// Visits the children of A (merged into B's menu) and of B in ascending group order until Visit answers
// true; ties go to A. Either may be null.
void IterateMenus(TClMenuItem* A, TClMenuItem* B, const std::function<bool(TClMenuItem*)>& Visit);
// The menu options of the item's menu (defaults when it has none).
TClMenuOptions MenuOptionsOf(TMenu* Menu);

// --- Building menus ---
TClMenuItem* ClNewItem(const WideString& Caption, TShortCut ShortCut, bool Checked, bool Enabled,
                       TNotifyEvent OnClick, uint16_t HelpContext, const WideString& Name);
TClMenuItem* ClNewLine();
TClMenuItem* ClNewSubMenu(const WideString& Caption, uint16_t HelpContext, const WideString& Name,
                          const std::vector<TClMenuItem*>& Items, bool Enabled = true);
TClMainMenu* ClNewMenu(TComponent* Owner, const WideString& Name, const std::vector<TClMenuItem*>& Items);
void ClInitMenuItems(TMenu* Menu, const std::vector<TClMenuItem*>& Items);
void InsertMenuItems(TMenu*& Menu, int Index, const std::vector<TClMenuItem*>& Items);
void InsertItems(TMenu*& Menu, TClMenuItem* MainItem, int Index, const std::vector<TClMenuItem*>& Items);
void CopyMenuItems(TClMenuItem* Dest, TClMenuItem* Source);
// Adds one item per file, a copy of the TClMenuItem tree the file stores, in file order. A file that
// holds anything but TClMenuItem components adds nothing and raises EReadError before any component
// is made; an unreadable file raises as the reader does.
void LoadItemsFromFiles(TMenu* Menu, const std::vector<AnsiString>& Files);
// Whether Stream (from its position) holds a component tree of TClMenuItem only; the position is
// restored. Raises EReadError for bytes that are no component tree.
bool HoldsOnlyMenuItems(TStream* Stream);

} // namespace Clmenus
