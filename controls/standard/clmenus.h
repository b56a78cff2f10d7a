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
// An item keeps its own child list, links and state in its parts (platform/gui/controlparts.h); of the
// framework's item it uses the command identifier, the help context, the name, the ANSI caption mirror
// and the automatic hot-key flags. The system menus (HMENU) are built from the items on demand; every
// entry is owner-drawn. A menu's layout step (EnsureLayout) measures each item that changed once - its
// look, size, caption and HTML texts, check mark and shadow - before the menu shows: before the popup
// menu is tracked, when a submenu is about to open, before the main menu's bar is drawn. The hook on
// the form that owns the menu answers WM_MEASUREITEM and WM_DRAWITEM from that layout only, so what is
// measured is what is drawn and a paint formats nothing. Setters mark the paint check with the item and
// schedule the layout; while the menu loop runs, their changes of the system menu wait for the layout
// step, and a main menu's bar is drawn by the message loop after a change, never inside the setter.
//
// Window thread only.
#pragma once

#include "controls/foundation/clhook.h"
#include "controls/foundation/htmlrender.h"
#include "platform/gui/actnlist.h"
#include "platform/gui/controlparts.h"
#include "platform/gui/menus.h"

#include <map>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

class TClMenuItem;
class TClMainMenu;
class TClPopupMenu;

enum TDrawStyle : uint8_t { tdsNormal, tdsOfficeXP, tdsWindowsXP };

// Posted to the window of a main menu whose bar is to be laid out and drawn again (TClMainMenu::ScheduleBar).
constexpr UINT CM_CLMENUBAR = CM_BASE + 0x202;
const TTypeInfo* TypeInfo(const TDrawStyle*);

// What an item's published properties choose.
struct TClMenuItemOptions {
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
    TCustomImageList* SubMenuImages = nullptr;
    bool operator==(const TClMenuItemOptions&) const = default;
};

// Where an item stands: its tree, its merge links and its system menu.
struct TClMenuItemLinks {
    TClMenuItem* Parent = nullptr;
    TClMenuItem* Merged = nullptr;     // the item whose children are merged into this item's menu
    TClMenuItem* MergedWith = nullptr; // the item this one is merged into
    TMenu* Menu = nullptr;             // set on the root item of a menu only
    HMENU Handle = nullptr;            // the system menu of the children, made on demand
    uint16_t Command = 0;              // copy of the framework item's command identifier
    // A rebuild was asked for while the item was being read, or while its menu was tracked or in its
    // update bracket: the reading's end or the menu's layout step makes it.
    bool RebuildPending = false;
    bool operator==(const TClMenuItemLinks&) const = default;
};

struct TClMenuItemState {
    TClMenuItemLinks Links;
    std::vector<TClMenuItem*> Items; // the children in order, owned
    bool Mirroring = false;          // the framework's ANSI caption is being set: its change is ours
    bool operator==(const TClMenuItemState&) const = default;
};

// The options a menu gives its items' look.
struct TClMenuOptions {
    TDrawStyle DrawStyle = tdsNormal;
    bool IsHTML = false;
    bool RightToLeft = false;
    bool SystemFont = true;
    bool OwnerDraw = false;
    TCustomImageList* Images = nullptr; // the main menu's (a popup menu has the framework's)
    bool operator==(const TClMenuOptions&) const = default;
};

// Everything the measuring and the painting of one item read from the item and its menu.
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
    bool operator==(const TClMenuItemLook&) const = default;
};

// An HTML text of an item, parsed and laid out once for each font colour the item is drawn in.
struct TClMenuItemHTML {
    TSize Size{0, 0};
    std::vector<std::pair<TColor, std::shared_ptr<TClHTMLData>>> ByColour;
    bool operator==(const TClMenuItemHTML&) const = default;
};

// A system bitmap shared by the items that show it, deleted with the last of them.
using TClSharedBitmap = std::shared_ptr<std::remove_pointer_t<HBITMAP>>;

// What the items of one layout step of a menu share: the raised-look shadows of list images by image
// index and the system's check mark.
struct TClMenuItemPictures {
    std::map<int32_t, std::shared_ptr<TBitmap>> Shadows;
    TClSharedBitmap Check;
};

// What the item's layout step measured, for every measuring and painting until the item or its menu
// changes again.
struct TClMenuItemLayout {
    TClMenuItemLook Look;
    // The size WM_MEASUREITEM answers (OnMeasureItem's word included).
    int32_t Width = 0;
    int32_t Height = 0;
    // The caption as the painting places it (one space for an empty one), and its HTML forms.
    TSize Caption{0, 0};
    // The caption shown: the item's, or the start of one wider than the screen with an ellipsis.
    WideString ShownCaption;
    TClMenuItemHTML CaptionHTML;
    TClMenuItemHTML ShortCutHTML;
    // The gutter of a separator in the Office XP style.
    int32_t SeparatorGutter = 0;
    // The shadow of the list image for the raised look of a selected item in the Office XP style.
    std::shared_ptr<TBitmap> Shadow;
    // The system's check mark (OBM_CHECK) of a checked item, and its size.
    TClSharedBitmap Check;
    TSize CheckSize{0, 0};
    bool operator==(const TClMenuItemLayout&) const = default;
};

struct TClMenuItemEvents {
    TEventSlot<TMenuChangeEvent> OnChange;
    TEventSlot<TNotifyEvent> OnClick;
    THandlerId OnClickId = 0; // the action assignment that gave OnClick (see THandlerId)
    TEventSlot<TMenuDrawItemEvent> OnDrawItem;
    TEventSlot<TMenuMeasureItemEvent> OnMeasureItem;
    bool operator==(const TClMenuItemEvents&) const = default;
};

using TClMenuItemParts =
    TControlParts<TClMenuItemOptions, TClMenuItemState, TClMenuItemLayout, TClMenuItemEvents>;

// What a library menu does for its items: it lays them out before it shows them, and while its menu
// loop runs (or a main menu's update bracket is open) it takes their changes of the system menu into
// that layout step.
class TClMenuHost {
public:
    // Brings every item's layout and the system menus up to date (before the menu shows).
    virtual void EnsureLayout() = 0;
    // An item's look or entry changed: the next layout step takes it.
    virtual void ScheduleLayout() = 0;
    // Whether the menu loop runs for the menu's window.
    virtual bool Tracked() const = 0;
    // Whether a rebuild of an item's system menu waits for the layout step: while the menu loop runs,
    // and while a main menu's update bracket is open (its outermost close rebuilds each system menu
    // that changed once, however many changes it had).
    virtual bool DefersRebuilds() const = 0;
    // What an item is measured with: the menu's font and HTML renderer.
    virtual TFont* GetFont() const = 0;
    virtual TClHTMLRender* GetRender() const = 0;

protected:
    ~TClMenuHost() = default;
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
    // Frees the children with their items, the last first, and rebuilds the system menu once.
    void Clear();
    int IndexOf(const TClMenuItem* Item) const;
    // The child whose caption equals ACaption when both lose their "&" characters, ignoring case.
    TClMenuItem* Find(const WideString& ACaption) const;
    int GetCount() const { return static_cast<int>(FParts.State().Items.size()); }
    // "Index Error" without children.
    TClMenuItem* GetItem(int Index) const;
    int GetMenuIndex() const;
    // Clamped to the parent's positions; the item is moved there.
    void SetMenuIndex(int Value);
    TClMenuItem* GetParent() const { return FParts.State().Links.Parent; }
    // The menu of the root reached through the parents, or null.
    TMenu* GetParentMenu() const;
    TClMenuItem* GetMerged() const { return FParts.State().Links.Merged; }
    TClMenuItem* GetMergedWith() const { return FParts.State().Links.MergedWith; }
    const TClMenuItemParts& GetParts() const { return FParts; }
    const TClMenuItemOptions& GetOptions() const { return FParts.Options(); }
    const TClMenuItemLinks& GetLinks() const { return FParts.State().Links; }
    const TClMenuItemLayout& GetLayout() const { return FParts.Layout(); }
    // A menu's root: its menu (set by the menu when it makes its root).
    void SetMenu(TMenu* Value) { FParts.Set(KELVOR_PART(State.Links.Menu), Value, "SetMenu", pcNone); }

    // --- The system menu ---
    // Made and filled on first use; "Out Of Resources" when the system cannot make one.
    HMENU GetHandle();
    bool HandleAllocated() const { return FParts.State().Links.Handle != nullptr; }
    // Destroys the system menu, not the children's submenus its entries open; the next GetHandle makes
    // and fills a new one.
    void DestroyHandle();
    uint16_t GetCommand() const { return FParts.State().Links.Command; }
    void UpdateCommand();
    // An item merged into another's menu rebuilds that item's system menu, and its own when it has one.
    // While the item's menu is tracked or in its update bracket, the rebuild waits for the menu's
    // layout step.
    void RebuildHandle();
    // Makes a rebuild that was asked for while the item was read, its menu tracked or updated.
    void FlushRebuild();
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

    // --- Layout, measuring and painting (clmenus_paint.cpp) ---
    // The item's layout step, run by its menu's before the item is measured or drawn: the look, the
    // size (OnMeasureItem raised here), the caption, its HTML forms and the pictures, measured once on
    // Canvas (which has the menu's font). Pictures are shared by the items of one layout step.
    void EnsureLayout(TCanvas* Canvas, TClMenuItemPictures& Pictures);
    bool LayoutDue() const { return FParts.LayoutDue(); }
    // The item measures again in its menu's next layout step.
    void ScheduleLayout() { FParts.ScheduleLayout(); }
    // -1 in tdsOfficeXP; else the image column's width.
    int GetImageWidth();
    // Measures the item now (the layout step's measure; WM_MEASUREITEM answers the laid-out size).
    void MeasureItem(TCanvas* ACanvas, int& Width, int& Height) override;
    // Paints the item from its layout.
    virtual void DrawItem(TCanvas* ACanvas, const TRect& ARect, bool Selected);
    // Draws or (with DT_CALCRECT) measures any text of the item, formatting an HTML text now.
    void DoDrawText(TCanvas* ACanvas, const WideString& ACaption, TRect& Rect, bool Selected, uint32_t Flags);
    // What measuring and painting read, worked out now.
    TClMenuItemLook Look();
    // The monochrome copy of the list image that paints the disabled look, or null.
    TBitmap* GetDisabledImage() const { return FDisabledImage.get(); }

    // --- Properties ---
    const WideString& GetCaption() const { return FParts.Options().Caption; }
    void SetCaption(const WideString& Value);
    bool GetChecked() const { return FParts.Options().Checked; }
    void SetChecked(bool Value);
    bool GetEnabled() const { return FParts.Options().Enabled; }
    void SetEnabled(bool Value);
    bool GetDefault() const { return FParts.Options().Default; }
    void SetDefault(bool Value);
    bool GetRadioItem() const { return FParts.Options().RadioItem; }
    void SetRadioItem(bool Value);
    bool GetVisible() const { return FParts.Options().Visible; }
    void SetVisible(bool Value);
    uint8_t GetGroupIndex() const { return FParts.Options().GroupIndex; }
    // "Group Index Too Low" when an item before this one has a higher group.
    void SetGroupIndex(uint8_t Value);
    int32_t GetImageIndex() const { return FParts.Options().ImageIndex; }
    void SetImageIndex(int32_t Value);
    TMenuBreak GetBreak() const { return FParts.Options().Break; }
    void SetBreak(TMenuBreak Value);
    TShortCut GetShortCut() const { return FParts.Options().ShortCut; }
    void SetShortCut(TShortCut Value);
    const WideString& GetHint() const { return FParts.Options().Hint; }
    // The framework's ANSI hint holds the packed Unicode form.
    void SetHint(const WideString& Value);
    // Made on first use; transparent.
    TBitmap* GetBitmap();
    void SetBitmap(TBitmap* Value);
    bool HasBitmap() const { return FBitmap != nullptr; }
    TCustomImageList* GetSubMenuImages() const { return FParts.Options().SubMenuImages; }
    void SetSubMenuImages(TCustomImageList* Value);

    const TMenuChangeEvent& GetOnChange() const { return FParts.Events().OnChange.Get(); }
    void SetOnChange(TMenuChangeEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnChange), std::move(Value), "SetOnChange");
    }
    const TNotifyEvent& GetOnClick() const { return FParts.Events().OnClick.Get(); }
    void SetOnClick(TNotifyEvent Value) { SetOnClick(std::move(Value), 0); }
    // OnClick set to the handler an action assignment Id holds (see THandlerId).
    void SetOnClick(TNotifyEvent Value, THandlerId Id);
    THandlerId GetOnClickId() const { return FParts.Events().OnClickId; }
    const TMenuDrawItemEvent& GetOnDrawItem() const { return FParts.Events().OnDrawItem.Get(); }
    void SetOnDrawItem(TMenuDrawItemEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnDrawItem), std::move(Value), "SetOnDrawItem");
    }
    const TMenuMeasureItemEvent& GetOnMeasureItem() const { return FParts.Events().OnMeasureItem.Get(); }
    void SetOnMeasureItem(TMenuMeasureItemEvent Value);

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
    // The library menu the item belongs to, or null.
    TClMenuHost* Host() const;
    // A change of what the item shows: its layout is due, and that of its menu and of the menu its menu
    // is merged into.
    void LookChanged();
    // One change What of what the item shows: Store writes the item's parts, the item lays out again
    // in its menu's next step (as a setter's change makes it), then Then runs, so that what Then changes
    // (the system menu, the events it raises) is reported as What's.
    template <typename TStore, typename TThen>
    void ChangeShown(const char* What, TStore&& Store, TThen&& Then) {
        FParts.Mutate(What, pcNone, [&](auto& Parts) {
            Store(Parts);
            FParts.ScheduleLayout();
            LookChanged();
            Then();
        });
    }
    // Applies a change of the item's own entry in its parent's system menu: at once, or while the
    // menu is tracked by the parent's rebuild in the menu's layout step.
    void ChangeEntry(const std::function<void(HMENU Menu)>& Change);
    // The children changed: the system menus that hold their entries are rebuilt. That is the item's
    // own once it has one; for an item merged into another's menu it is that item's too, whether or
    // not this one ever made a system menu of its own (a popup menu that never showed has none).
    void RebuildEntries();
    void VerifyGroupIndex(int Position, uint8_t Value);
    void TurnSiblingsOff();
    void PopulateMenu();
    void AppendTo(HMENU Menu, bool ARightToLeft);
    void ImageListChange(TObject* Sender);
    void UpdateDisabledImage();
    bool Reading() const;
    // Layout steps (clmenus_paint.cpp), writing the Layout that the item's layout step began.
    // Lays out Caption as the item's caption shows (the item's own, or its start cut short).
    void LayOutTexts(TClMenuItemLayout& Layout, TCanvas* Canvas, const WideString& Caption);
    void LayOutPictures(TClMenuItemLayout& Layout, TClMenuItemPictures& Pictures);
    // MeasureItem's sizes in the look L (without its event) for the caption Caption; CaptionSize, when
    // given, is that caption's measured size.
    void Measure(TCanvas* ACanvas, const TClMenuItemLook& L, const WideString& Caption,
                 const TSize* CaptionSize, int& Width, int& Height);
    // The longest start of the caption, shorter than Within characters, that, ended by an ellipsis, is
    // Most pixels wide at most in the canvas font that LayOutTexts left.
    WideString ShortenedCaption(TCanvas* Canvas, int Most, size_t Within) const;
    // Painting steps (clmenus_paint.cpp). DrawText draws or measures Text in the look L; an HTML text
    // the layout prepared (Prepared) is drawn from that, any other is formatted now.
    void DrawText(TCanvas* ACanvas, const TClMenuItemLook& L, const WideString& Text,
                  const TClMenuItemHTML* Prepared, TRect& Rect, bool Selected, uint32_t Flags) const;
    // The caption measured by the layout, placed in R as drawing it with Flags places it.
    TRect CaptionRect(const TRect& R, uint32_t Flags) const;
    void DrawPicture(TCanvas* ACanvas, const TRect& R, TRect& IR, bool Selected, bool Glyph);
    void DrawGlyph(TCanvas* ACanvas, const TRect& R, TRect& IR, bool Selected);
    void DrawTexts(TCanvas* ACanvas, TRect R, const TRect& Given, TRect IR, bool Selected, int W);

    // A change to be shown schedules the item's menu's layout.
    TClMenuItemParts FParts{this, [this] { LookChanged(); }};
    std::unique_ptr<TChangeLink> FImageChangeLink;
    std::unique_ptr<TBitmap> FBitmap;
    std::unique_ptr<TBitmap> FDisabledImage;
    std::unique_ptr<TMenuActionLink> FActionLink;
};

// A framework menu that adds nothing.
class TClMenu : public TMenu {
    KELVOR_PUBLISHED(TClMenu)

public:
    using TMenu::TMenu;
    AnsiString ClassName() const override { return "TClMenu"; }
};

// What the library's menus keep beside their options: the main menu's update bracket and bar picture,
// the popup menu's point, and whether the menu loop runs for the menu's window.
struct TClMenuState {
    bool Tracked = false;
    int32_t UpdateCount = 0;
    WideString MenuImage;
    TPoint PopupPoint{-1, -1};
    // The main menu's bar is to be laid out and drawn again (Reattach: the menu set on its window
    // anew) once the loop runs.
    bool BarDue = false;
    bool Reattach = false;
    bool operator==(const TClMenuState&) const = default;
};

// What a menu measures its items with: a change of any of it makes every item measure again.
struct TClMenuMeasure {
    TClMenuOptions Options;
    uint32_t Alignment = 0;
    TCustomImageList* Images = nullptr;
    int32_t ImageCount = 0;
    int32_t ImageWidth = 0;
    int32_t ImageHeight = 0;
    AnsiString FontName;
    int32_t FontHeight = 0;
    TFontStyles FontStyle;
    TFontCharset FontCharset = 0;
    bool operator==(const TClMenuMeasure&) const = default;
};

// What a menu's layout step measured its items with, and the pictures its HTML captions asked for.
struct TClMenuLayout {
    TClMenuMeasure MeasuredWith;
    std::map<WideString, TBitmap*> Pictures;
    // The menu's own items by command identifier, for the owner-draw messages to find them at once.
    std::unordered_map<uint16_t, TClMenuItem*> Commands;
    bool Running = false; // the layout step runs: pictures are asked for, not read
    bool operator==(const TClMenuLayout&) const = default;
};

struct TClMenuEvents {
    TEventSlot<TClHTMLImageNeededEvent> OnImageNeeded;
    bool operator==(const TClMenuEvents&) const = default;
};

using TClMenuParts = TControlParts<TClMenuOptions, TClMenuState, TClMenuLayout, TClMenuEvents>;

// What the library's main menu and popup menu share (TFrameworkMenu is TMainMenu or TPopupMenu): the
// root item, the hook on the window that owns the menu, the font, the HTML renderer, the parts and
// the layout step that measures every item before the menu shows it (before the popup is tracked,
// when a submenu is about to open, before the main menu's bar is drawn). The hook answers WM_MEASUREITEM
// and WM_DRAWITEM from the items' layouts.
template <typename TFrameworkMenu> class TClMenuBase : public TFrameworkMenu, public TClMenuHost {
public:
    static constexpr bool Main = std::is_same_v<TFrameworkMenu, TMainMenu>;

    explicit TClMenuBase(TComponent* AOwner);
    ~TClMenuBase() override;

    TClMenuItem* GetItems() const { return FRoot; }
    HMENU GetHandle() override;
    const TClMenuParts& GetParts() const { return FParts; }
    const TClMenuOptions& GetOptions() const { return FParts.Options(); }
    TDrawStyle GetDrawStyle() const { return FParts.Options().DrawStyle; }
    void SetDrawStyle(TDrawStyle Value);
    bool GetIsHTML() const { return FParts.Options().IsHTML; }
    void SetIsHTML(bool Value);
    bool GetRightToLeft() const { return FParts.Options().RightToLeft; }
    void SetRightToLeft(bool Value);
    bool GetSystemFont() const { return FParts.Options().SystemFont; }
    void SetSystemFont(bool Value);
    TFont* GetFont() const override { return FFont.get(); }
    void SetFont(TFont* Value);
    TClHTMLRender* GetRender() const override { return FRender.get(); }
    const TClHTMLImageNeededEvent& GetOnImageNeeded() const { return FParts.Events().OnImageNeeded.Get(); }
    void SetOnImageNeeded(TClHTMLImageNeededEvent Value) {
        FParts.Set(KELVOR_PART(Events.OnImageNeeded), std::move(Value), "SetOnImageNeeded");
    }
    TClHook* GetHook() const { return FHook.get(); }
    // The form (or, for a popup menu, the form or frame) whose messages the hook sees, or null.
    TWinControl* GetWindow() const { return FWindow; }

    bool IsOwnerDraw() const { return true; }
    TClMenuItem* FindItem(intptr_t Value, TFindItemKind Kind) const;
    bool IsShortCut(TWMKey& Message) override;
    // The main menu answers whether an item was found, the popup menu whether it was no separator.
    bool DispatchCommand(uint16_t ACommand);
    bool DispatchPopup(HMENU AHandle);
    LRESULT ProcessMenuChar(TWMMenuChar& Message);
    void UpdateItems();
    void UpdateCommands();
    // Reads the system menu font into Font.
    void GetSystemMenuFont();
    void TriggerImageNeededEvent(TObject* Sender, const TClFString& Src, TBitmap*& Image);
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

    // --- The layout step (TClMenuHost) ---
    void EnsureLayout() override;
    // The window layer's step before it measures or draws the items: the layout step, unless a main
    // menu's update bracket is open (its close lays out and draws the bar).
    void LayOutUpdateArea() override;
    // A main menu draws its bar again once the loop runs (outside its update bracket).
    void ScheduleLayout() override;
    // The layout step itself takes the changes: while it runs, nothing waits.
    bool Tracked() const override { return FParts.State().Tracked && !FParts.Layout().Running; }
    bool DefersRebuilds() const override {
        return (FParts.State().Tracked || FParts.State().UpdateCount > 0) && !FParts.Layout().Running;
    }

protected:
    void HookBefore(TMessage& Msg, bool& Handled);
    // The hooked window's handle, or null.
    HWND HookedWindow() const;

    // A change to be shown schedules the layout (and a main menu's bar).
    TClMenuParts FParts{this, [this] { ScheduleLayout(); }};
    TClMenuItem* FRoot = nullptr;
    TWinControl* FWindow = nullptr;
    std::unique_ptr<TClHook> FHook;
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TClHTMLRender> FRender;

private:
    // What the items are measured with now.
    TClMenuMeasure Measure() const;
    // The item of a command identifier, from the layout's index while the layout is up to date.
    TClMenuItem* CommandItem(UINT Command) const;
    // Whether Item, found for a message of the menu's window, is another menu's that hears that window
    // too (its hook is on it, or both are popup menus without a window, which hear the pop-up list
    // window): that menu runs its click, so that an entry chosen once runs once.
    bool LeftToItsOwnMenu(TClMenuItem* Item) const;
    void PaintItem(TClMenuItem* Item, const DRAWITEMSTRUCT& Dis);
    void FontChange();
    // The bar's first entry turns its reading order (a main menu's).
    void BarReadingOrder(bool Value);
    // The picture an HTML caption asks for: from the program while the menu lays out, from what it
    // gave then while an item paints.
    void PictureFor(const TClFString& Src, TBitmap*& Image);
};

// Both menus are instantiated once, with the members defined out of line, in clmenus_menus.cpp.
extern template class TClMenuBase<TMainMenu>;
extern template class TClMenuBase<TPopupMenu>;

class TClMainMenu : public TClMenuBase<TMainMenu> {
    KELVOR_PUBLISHED(TClMainMenu)

public:
    explicit TClMainMenu(TComponent* AOwner);
    ~TClMainMenu() override;
    AnsiString ClassName() const override { return "TClMainMenu"; }

    bool GetOwnerDraw() const { return FParts.Options().OwnerDraw; }
    void SetOwnerDraw(bool Value);
    TCustomImageList* GetImages() const { return FParts.Options().Images; }
    void SetImages(TCustomImageList* Value);
    TCustomForm* GetOwnerForm() const;
    const WideString& GetMenuImage() const { return FParts.State().MenuImage; }

    void ItemChanged();
    // Inside the bracket, the system menus of the items that change are rebuilt at its outermost close,
    // once each.
    void BeginUpdate();
    // The outermost close rebuilds and lays the menu out, reports the change and draws the bar at once.
    void EndUpdate();
    bool isUpdated() const { return FParts.State().UpdateCount > 0; }
    bool UpdateImage();
    int DoGetMenuString(HMENU Menu, UINT ID, char16_t* Str, int MaxCount, UINT Flag);
    // The menu's window: its bar is laid out and drawn again (Reattach: the menu set on it anew) once
    // the loop runs; setters only schedule it.
    void ScheduleBar(bool Reattach);
    // What ScheduleBar asked for, now.
    void UpdateBar();

protected:
    void MenuChanged(TObject* Sender, TMenuItem* Source, bool Rebuild) override;
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void ImageListChange(TObject* Sender);
    HWND Window() const;
    // The menu set on its window anew, so that the window measures the items again.
    void Reattach();

    std::unique_ptr<TChangeLink> FImageChangeLink;
};

class TClPopupMenu : public TClMenuBase<TPopupMenu> {
    KELVOR_PUBLISHED(TClPopupMenu)

public:
    explicit TClPopupMenu(TComponent* AOwner);
    ~TClPopupMenu() override;
    AnsiString ClassName() const override { return "TClPopupMenu"; }

    // Rebuilds and lays the menu out, then tracks it.
    void Popup(int X, int Y) override;
    TPoint GetPopupPoint() const { return FParts.State().PopupPoint; }
    // A menu without a window (no form or frame above it) is tracked for the pop-up list window, whose
    // messages it takes as the hook takes its window's: it runs, measures and draws its items there.
    bool PopupListMessage(TMessage& Message) override;

protected:
    void DoPopup(TObject* Sender) override;
    void Loaded() override;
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
