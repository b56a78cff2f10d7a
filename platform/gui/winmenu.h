// Kelvor GUI layer: menus (HMENU): menu bars attached to top-level windows and pop-up menus, their
// items, and the menu loop that tracks them.
//
// Menus are the layer's own: a pop-up menu shows as a top-most window of the layer (a retained surface
// like every other window), a menu bar is drawn in the non-client area of its window. A pop-up never
// grows taller than the work area of its screen: when its items do not fit, it shows a scroll arrow in a
// band at its top and bottom, and its items scroll while the pointer rests on an arrow, with the wheel,
// and as the keys move the highlight past the items that show. Items marked MFT_OWNERDRAW are measured
// and drawn by the owner window through WM_MEASUREITEM and WM_DRAWITEM, with a DC on the menu's surface
// and the item's rectangle, so an owner can paint every pixel of its items (each item is measured once
// as its pop-up opens; only the items that show are drawn); an owner-drawn entry keeps the text it was
// given (GetMenuString answers it) but shows what its owner draws. The menu loop runs while a menu is
// open (TrackPopupMenu returns when it ends): it sends the owner WM_ENTERMENULOOP, WM_INITMENUPOPUP,
// WM_MENUSELECT, WM_MENUCHAR and WM_EXITMENULOOP, and reports the chosen item as WM_COMMAND (or returns
// it with TPM_RETURNCMD).
#pragma once

#include "platform/gui/winctrls.h"

#include <functional>

// AppendMenu / InsertMenu / ModifyMenu flags and the GetMenuState answer.
constexpr UINT MF_INSERT = 0x0, MF_CHANGE = 0x80, MF_APPEND = 0x100, MF_DELETE = 0x200, MF_REMOVE = 0x1000,
               MF_BYCOMMAND = 0x0, MF_BYPOSITION = 0x400, MF_SEPARATOR = 0x800, MF_ENABLED = 0x0,
               MF_GRAYED = 0x1, MF_DISABLED = 0x2, MF_UNCHECKED = 0x0, MF_CHECKED = 0x8,
               MF_USECHECKBITMAPS = 0x200, MF_STRING = 0x0, MF_BITMAP = 0x4, MF_OWNERDRAW = 0x100,
               MF_POPUP = 0x10, MF_MENUBARBREAK = 0x20, MF_MENUBREAK = 0x40, MF_UNHILITE = 0x0,
               MF_HILITE = 0x80, MF_DEFAULT = 0x1000, MF_SYSMENU = 0x2000, MF_HELP = 0x4000,
               MF_RIGHTJUSTIFY = 0x4000, MF_MOUSESELECT = 0x8000;

// MENUITEMINFO.
constexpr UINT MFT_STRING = 0x0, MFT_BITMAP = 0x4, MFT_MENUBARBREAK = 0x20, MFT_MENUBREAK = 0x40,
               MFT_OWNERDRAW = 0x100, MFT_RADIOCHECK = 0x200, MFT_SEPARATOR = 0x800, MFT_RIGHTORDER = 0x2000,
               MFT_RIGHTJUSTIFY = 0x4000;
constexpr UINT MFS_GRAYED = 0x3, MFS_DISABLED = 0x3, MFS_CHECKED = 0x8, MFS_HILITE = 0x80, MFS_ENABLED = 0x0,
               MFS_UNCHECKED = 0x0, MFS_UNHILITE = 0x0, MFS_DEFAULT = 0x1000;
constexpr UINT MIIM_STATE = 0x1, MIIM_ID = 0x2, MIIM_SUBMENU = 0x4, MIIM_CHECKMARKS = 0x8, MIIM_TYPE = 0x10,
               MIIM_DATA = 0x20, MIIM_STRING = 0x40, MIIM_BITMAP = 0x80, MIIM_FTYPE = 0x100;

// TrackPopupMenu.
constexpr UINT TPM_LEFTBUTTON = 0x0, TPM_RIGHTBUTTON = 0x2, TPM_LEFTALIGN = 0x0, TPM_CENTERALIGN = 0x4,
               TPM_RIGHTALIGN = 0x8, TPM_TOPALIGN = 0x0, TPM_VCENTERALIGN = 0x10, TPM_BOTTOMALIGN = 0x20,
               TPM_HORIZONTAL = 0x0, TPM_VERTICAL = 0x40, TPM_NONOTIFY = 0x80, TPM_RETURNCMD = 0x100,
               TPM_RECURSE = 0x1, TPM_HORPOSANIMATION = 0x400, TPM_HORNEGANIMATION = 0x800,
               TPM_VERPOSANIMATION = 0x1000, TPM_VERNEGANIMATION = 0x2000, TPM_NOANIMATION = 0x4000;

// WM_MENUCHAR answers (high word).
constexpr LRESULT MNC_IGNORE = 0, MNC_CLOSE = 1, MNC_EXECUTE = 2, MNC_SELECT = 3;

constexpr UINT WM_MENURBUTTONUP = 0x0122, WM_UNINITMENUPOPUP = 0x0125;

// A menu item's description for InsertMenuItem, GetMenuItemInfo and SetMenuItemInfo. The platform's
// record is 44 bytes without hbmpItem and 48 with it; cbSize values of 48 or more (or the size of this
// record) make hbmpItem count.
struct MENUITEMINFOA {
    UINT cbSize = sizeof(MENUITEMINFOA);
    UINT fMask = 0;
    UINT fType = 0;
    UINT fState = 0;
    UINT wID = 0;
    HMENU hSubMenu = nullptr;
    HBITMAP hbmpChecked = nullptr;
    HBITMAP hbmpUnchecked = nullptr;
    uintptr_t dwItemData = 0;
    char* dwTypeData = nullptr;
    UINT cch = 0;
    HBITMAP hbmpItem = nullptr;
};
using MENUITEMINFO = MENUITEMINFOA;
using TMenuItemInfo = MENUITEMINFOA;

struct TPMPARAMS {
    UINT cbSize = sizeof(TPMPARAMS);
    TRect rcExclude;
};

// WM_MENUSELECT: item (identifier, or position for a submenu) and flags in WParam, the menu in LParam
// (a flags word of 0xFFFF with a null menu: the menu closed).
struct TWMMenuSelect : TMessageView {
    using TMessageView::TMessageView;
    UINT IDItem() const { return LOWORD(Message.WParam); }
    UINT MenuFlag() const { return HIWORD(Message.WParam); }
    HMENU Menu() const { return reinterpret_cast<HMENU>(Message.LParam); }
};

// WM_INITMENUPOPUP: the pop-up in WParam, its position in the parent and the system-menu flag in LParam.
struct TWMInitMenuPopup : TMessageView {
    using TMessageView::TMessageView;
    HMENU MenuPopup() const { return reinterpret_cast<HMENU>(Message.WParam); }
    UINT Pos() const { return LOWORD(static_cast<uintptr_t>(Message.LParam)); }
    bool SystemMenu() const { return HIWORD(static_cast<uintptr_t>(Message.LParam)) != 0; }
};

// WM_MENUCHAR: the character and the menu kind in WParam, the menu in LParam; the answer is
// MAKELRESULT(position, MNC_xxx).
struct TWMMenuChar : TMessageView {
    using TMessageView::TMessageView;
    char User() const { return static_cast<char>(LOWORD(Message.WParam)); }
    UINT MenuFlag() const { return HIWORD(Message.WParam); }
    HMENU Menu() const { return reinterpret_cast<HMENU>(Message.LParam); }
};

// WM_HELP: what the help was asked for (LParam).
constexpr int HELPINFO_WINDOW = 1, HELPINFO_MENUITEM = 2;
struct HELPINFO {
    UINT cbSize = sizeof(HELPINFO);
    int iContextType = HELPINFO_MENUITEM;
    int iCtrlId = 0;
    HANDLE hItemHandle = nullptr;
    uintptr_t dwContextId = 0;
    TPoint MousePos;
};

// The system's bitmaps for LoadBitmap with a null instance.
constexpr uintptr_t OBM_CHECK = 32760;

namespace Windows {

// A system bitmap (OBM_CHECK: the menu check mark, black on white, SM_CXMENUCHECK by SM_CYMENUCHECK, a
// monochrome bitmap the caller deletes); null for any other.
HBITMAP LoadBitmap(HINSTANCE Instance, uintptr_t Id);

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys a menu and its submenus.
bool DestroyMenu(HMENU Menu);
bool IsMenu(HMENU Menu);
// A menu resource by number (MAKEINTRESOURCE): resource 1 of "user32.dll" (GetModuleHandle) is the
// system's edit menu, a bar whose first submenu holds Undo (772), a separator, Cut (768), Copy (769),
// Paste (770), Delete (771), a separator and Select All (177). Null for any other resource.
HMENU LoadMenu(HINSTANCE Instance, const char* Name);
inline HMENU LoadMenu(HINSTANCE Instance, uintptr_t Id) {
    return LoadMenu(Instance, reinterpret_cast<const char*>(Id));
}
inline HMENU LoadMenuA(HINSTANCE Instance, const char* Name) {
    return LoadMenu(Instance, Name);
}
inline HMENU LoadMenuA(HINSTANCE Instance, uintptr_t Id) {
    return LoadMenu(Instance, Id);
}

// NewItem is a command identifier, or the submenu with MF_POPUP; Item is the text, or the item data
// with MF_OWNERDRAW, or a bitmap with MF_BITMAP.
bool AppendMenu(HMENU Menu, UINT Flags, UINT_PTR NewItem, const char* Item);
bool InsertMenu(HMENU Menu, UINT Position, UINT Flags, UINT_PTR NewItem, const char* Item);
bool ModifyMenu(HMENU Menu, UINT Position, UINT Flags, UINT_PTR NewItem, const char* Item);
// Removes an item; DeleteMenu also destroys its submenu, RemoveMenu keeps it. MF_BYCOMMAND looks in the
// submenus too.
bool DeleteMenu(HMENU Menu, UINT Position, UINT Flags);
bool RemoveMenu(HMENU Menu, UINT Position, UINT Flags);
bool InsertMenuItem(HMENU Menu, UINT Item, bool ByPosition, const MENUITEMINFOA* Info);
bool GetMenuItemInfo(HMENU Menu, UINT Item, bool ByPosition, MENUITEMINFOA* Info);
bool SetMenuItemInfo(HMENU Menu, UINT Item, bool ByPosition, const MENUITEMINFOA* Info);
inline bool AppendMenuA(HMENU M, UINT F, UINT_PTR N, const char* I) {
    return AppendMenu(M, F, N, I);
}
inline bool InsertMenuA(HMENU M, UINT P, UINT F, UINT_PTR N, const char* I) {
    return InsertMenu(M, P, F, N, I);
}
inline bool ModifyMenuA(HMENU M, UINT P, UINT F, UINT_PTR N, const char* I) {
    return ModifyMenu(M, P, F, N, I);
}
inline bool InsertMenuItemA(HMENU M, UINT I, bool B, const MENUITEMINFOA* Info) {
    return InsertMenuItem(M, I, B, Info);
}
inline bool GetMenuItemInfoA(HMENU M, UINT I, bool B, MENUITEMINFOA* Info) {
    return GetMenuItemInfo(M, I, B, Info);
}
inline bool SetMenuItemInfoA(HMENU M, UINT I, bool B, const MENUITEMINFOA* Info) {
    return SetMenuItemInfo(M, I, B, Info);
}

// -1 for an invalid menu.
int GetMenuItemCount(HMENU Menu);
// The identifier of the item at a position; -1 (0xFFFFFFFF) for a submenu or no item.
UINT GetMenuItemID(HMENU Menu, int Position);
HMENU GetSubMenu(HMENU Menu, int Position);
// The item's MF_ flags; for a submenu the item count in the high byte with MF_POPUP; -1 when there is
// no such item.
UINT GetMenuState(HMENU Menu, UINT Id, UINT Flags);
// Copies the item's text (at most MaxCount - 1 characters and a NUL); the text's length, 0 for none.
int GetMenuString(HMENU Menu, UINT Item, char* Buffer, int MaxCount, UINT Flags);
inline int GetMenuStringA(HMENU M, UINT I, char* B, int N, UINT F) {
    return GetMenuString(M, I, B, N, F);
}
// The previous state (MF_CHECKED / MF_UNCHECKED, or MF_ENABLED / MF_GRAYED / MF_DISABLED), -1 when
// there is no such item.
DWORD CheckMenuItem(HMENU Menu, UINT Item, UINT Check);
int EnableMenuItem(HMENU Menu, UINT Item, UINT Enable);
bool CheckMenuRadioItem(HMENU Menu, UINT First, UINT Last, UINT Check, UINT Flags);
bool SetMenuDefaultItem(HMENU Menu, UINT Item, UINT ByPos);
UINT GetMenuDefaultItem(HMENU Menu, UINT ByPos, UINT Flags);
bool HiliteMenuItem(HMENU Menu, UINT Item, UINT Hilite);
bool SetMenuItemBitmaps(HMENU Menu, UINT Position, UINT Flags, HBITMAP Unchecked, HBITMAP Checked);
LONG GetMenuCheckMarkDimensions();

// The menu bar of a top-level window (the window does not own the menu: destroying the window
// detaches it).
bool SetMenu(HWND Wnd, HMENU Menu);
HMENU GetMenu(HWND Wnd);
// Lays out and draws a window's menu bar again after its items changed.
bool DrawMenuBar(HWND Wnd);

// Shows a pop-up menu at a screen point and runs the menu loop until an item is chosen or the menu is
// dismissed. Answers the chosen identifier with TPM_RETURNCMD (0 for none), otherwise true when an
// item was chosen, whose WM_COMMAND is then posted to Owner.
BOOL TrackPopupMenu(HMENU Menu, UINT Flags, int X, int Y, int Reserved, HWND Owner, const TRect* Rect);
BOOL TrackPopupMenuEx(HMENU Menu, UINT Flags, int X, int Y, HWND Owner, const TPMPARAMS* Params);
// Ends the menu loop of the thread (nothing chosen).
bool EndMenu();
// The screen rectangle of an item of a window's menu bar or of a pop-up that is showing (in a pop-up
// that scrolls, where the item is scrolled to: outside the items that show when it is not one of them).
bool GetMenuItemRect(HWND Wnd, HMENU Menu, UINT Item, TRect& Rect);
// The position of the item at a screen point in a menu bar or showing pop-up, -1 when none (in a pop-up
// that scrolls, only an item that shows is found, never one under a scroll arrow).
int MenuItemFromPoint(HWND Wnd, HMENU Menu, TPoint ScreenPoint);

} // namespace Windows

namespace Winmenu {

// Called each time the menu loop has shown a pop-up menu (its window and menu), from inside the loop:
// tests use it to read items, read the pop-up's pixels and send input that the loop then handles.
void SetPopupShownHook(std::function<void(HWND PopupWindow, HMENU Menu)> Hook);
// The window showing a pop-up menu during the menu loop, or null.
HWND PopupWindowOf(HMENU Menu);
// Whether the menu loop runs.
bool IsTracking();

// Drive the running menu loop as a user would (tests, from the pop-up shown hook or a message the loop
// handles): each answers false when no loop runs or the menu does not show.
// Makes the entry at Position of a showing pop-up the highlighted one (WM_MENUSELECT, redrawn).
bool Highlight(HMENU Menu, int Position);
// Types a character into the deepest showing menu (mnemonics, then WM_MENUCHAR to the owner).
bool TypeChar(char Ch);
// Chooses the highlighted entry of the deepest pop-up, as Enter does.
bool ChooseHighlighted();
// Ends the loop without a choice.
bool Cancel();

} // namespace Winmenu
