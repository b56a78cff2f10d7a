// Menus: the HMENU objects and their items, menu bars drawn in the non-client area, pop-up menu windows
// and the menu loop (mouse and keyboard tracking, owner drawing, mnemonics).
#include "platform/gui/libraries.h"
#include "platform/gui/paintmarks.h"
#include "platform/gui/wininternal.h"
#include "platform/gui/winmenu.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>

using namespace Winint;
using namespace Types;

// One menu item. The defaulted comparison covers each field, so ModifyMenu and SetMenuItemInfo can
// build a changed copy, compare it with the stored item and return without reporting a change when
// nothing differs. A field added here joins that comparison by itself.
struct TMenuEntry {
    UINT Type = MFT_STRING;
    UINT State = 0;
    UINT ID = 0;
    HMENU SubMenu = nullptr;
    std::string Text;
    // The owner's own value for an owner-drawn item. It is handed back unchanged as itemData in
    // WM_MEASUREITEM and WM_DRAWITEM.
    uintptr_t Data = 0;
    HBITMAP Bitmap = nullptr;
    // Checked replaces the standard check mark when the item is checked. A non-null Unchecked
    // makes DrawCheckGlyph draw something even for an item that is not checked.
    HBITMAP Checked = nullptr;
    HBITMAP Unchecked = nullptr;
    bool operator==(const TMenuEntry&) const = default;
};

constexpr uint32_t MenuMagic = 0x4B4C4D4E; // "KLMN"

// The object behind an HMENU. NewMenu allocates it and DestroyMenu frees it. An entry's SubMenu is
// a plain handle, yet DestroyMenu follows it, so a submenu goes with the menu that holds it unless
// RemoveMenu takes its entry out first.
struct HMENU__ {
    uint32_t Magic = MenuMagic;
    bool Popup = false;
    std::vector<TMenuEntry> Items;
    HWND Window = nullptr; // the window whose menu bar this is
};

namespace {

// The handles that are alive now: NewMenu adds one, DestroyMenu takes it out. It is a
// function-local static, so it exists before its first use whatever the order of static
// initialisation.
std::set<HMENU>& LiveMenus() {
    static std::set<HMENU> s;
    return s;
}

// Looks the pointer value up without reading through it, so a handle to a destroyed menu can be
// tested. Code that has just sent a message to the owner calls this again, because the owner may
// have destroyed the menu while handling it.
HMENU ValidMenu(HMENU M) {
    return M != nullptr && LiveMenus().count(M) != 0 ? M : nullptr;
}

// The item a position or command addresses; with a command, the submenus are searched too.
TMenuEntry* FindEntry(HMENU Menu, UINT Item, UINT Flags, HMENU* Owner = nullptr, int* Pos = nullptr) {
    // The returned pointer points into a menu's Items vector, so it must not be used after an item
    // is inserted into or erased from that menu. Owner and Pos are written on success alone and
    // name the menu that really holds the item, which may be a submenu of Menu.
    HMENU m = ValidMenu(Menu);
    if (m == nullptr) return nullptr;
    // A position counts in this menu alone and does not descend into submenus. A position past the
    // end finds nothing.
    if ((Flags & MF_BYPOSITION) != 0) {
        if (Item >= m->Items.size()) return nullptr;
        if (Owner != nullptr) *Owner = m;
        if (Pos != nullptr) *Pos = static_cast<int>(Item);
        return &m->Items[Item];
    }
    // By command the search has three passes: this menu's plain items, then each submenu in depth,
    // then the submenu entries here by their own identifier. A plain item anywhere below therefore
    // wins over a submenu entry that has the same identifier.
    for (size_t i = 0; i < m->Items.size(); ++i) {
        TMenuEntry& e = m->Items[i];
        if (e.SubMenu == nullptr && e.ID == Item) {
            if (Owner != nullptr) *Owner = m;
            if (Pos != nullptr) *Pos = static_cast<int>(i);
            return &e;
        }
    }
    for (size_t i = 0; i < m->Items.size(); ++i) {
        TMenuEntry& e = m->Items[i];
        if (e.SubMenu != nullptr) {
            if (TMenuEntry* r = FindEntry(e.SubMenu, Item, Flags, Owner, Pos)) return r;
        }
    }
    // A submenu item can be addressed by its identifier as well.
    for (size_t i = 0; i < m->Items.size(); ++i) {
        TMenuEntry& e = m->Items[i];
        // EntryFromFlags leaves ID at 0 for a submenu entry, so a search for 0 must not match
        // here, or it would return the first submenu.
        if (e.SubMenu != nullptr && e.ID == Item && Item != 0) {
            if (Owner != nullptr) *Owner = m;
            if (Pos != nullptr) *Pos = static_cast<int>(i);
            return &e;
        }
    }
    return nullptr;
}

// An item from the flags and arguments of AppendMenu and its kin.
TMenuEntry EntryFromFlags(UINT Flags, UINT_PTR NewItem, const char* Item) {
    // What the Item pointer means depends on Flags: the owner's data with MF_OWNERDRAW, a bitmap
    // handle with MF_BITMAP, otherwise the text. Owner drawing is tested first and so wins when
    // both flags are given. A separator gets no text.
    TMenuEntry e;
    if ((Flags & MF_SEPARATOR) != 0) e.Type |= MFT_SEPARATOR;
    if ((Flags & MF_OWNERDRAW) != 0) {
        e.Type |= MFT_OWNERDRAW;
        e.Data = reinterpret_cast<uintptr_t>(Item);
    } else if ((Flags & MF_BITMAP) != 0) {
        e.Type |= MFT_BITMAP;
        e.Bitmap = reinterpret_cast<HBITMAP>(const_cast<char*>(Item));
    } else if ((Flags & MF_SEPARATOR) == 0 && Item != nullptr) {
        e.Text = Item;
    }
    if ((Flags & MF_MENUBREAK) != 0) e.Type |= MFT_MENUBREAK;
    if ((Flags & MF_MENUBARBREAK) != 0) e.Type |= MFT_MENUBARBREAK;
    if ((Flags & MF_RIGHTJUSTIFY) != 0) e.Type |= MFT_RIGHTJUSTIFY;
    if ((Flags & MF_CHECKED) != 0) e.State |= MFS_CHECKED;
    if ((Flags & MF_GRAYED) != 0) e.State |= MF_GRAYED;
    if ((Flags & MF_DISABLED) != 0) e.State |= MF_DISABLED;
    if ((Flags & MF_DEFAULT) != 0) e.State |= MFS_DEFAULT;
    if ((Flags & MF_HILITE) != 0) e.State |= MFS_HILITE;
    // With MF_POPUP, NewItem is a submenu handle and the entry has no identifier; otherwise it is
    // the command identifier. The handle is stored even if it is not alive, but only a live menu
    // is marked as a pop-up.
    if ((Flags & MF_POPUP) != 0) {
        e.SubMenu = reinterpret_cast<HMENU>(NewItem);
        if (HMENU s = ValidMenu(e.SubMenu)) s->Popup = true;
    } else {
        e.ID = static_cast<UINT>(NewItem);
    }
    return e;
}

// Either bit is enough. An item that is disabled can still be highlighted; the loop refuses to
// open its submenu or to choose it.
bool Disabled(const TMenuEntry& E) {
    return (E.State & (MF_GRAYED | MF_DISABLED)) != 0;
}
bool Separator(const TMenuEntry& E) {
    return (E.Type & MFT_SEPARATOR) != 0;
}

// ---------------------------------------------------------------------------------------------------
// Fonts and measuring.

// The menu font in the character set of the font of the window that owns the menu, so that a menu's
// ANSI item texts are read in the code page its window's texts are written in (a Greek form's menu
// shows its Greek words). A window without a font of its own keeps the system menu font as it is.
HFONT MenuFont(bool Bold, HWND Owner) {
    // Fonts are made once for each pair of character set and weight and then kept in this map.
    // They are shared between calls, so a caller selects the font and puts the old one back, but
    // must not delete it.
    static std::map<std::pair<int, bool>, HFONT> fonts;
    NONCLIENTMETRICS ncm;
    ncm.cbSize = sizeof ncm;
    Windows::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
    // An owner that is no longer a window counts as having no font of its own, which leads to the
    // system menu font's character set on the next line.
    int charset = Windows::IsWindow(Owner) ? Winint::WindowCharset(Owner) : DEFAULT_CHARSET;
    if (charset == DEFAULT_CHARSET) charset = ncm.lfMenuFont.lfCharSet;
    // The subscript inserts a null handle for a new pair. The reference to that slot is then
    // filled below, so the next call with the same pair finds the font.
    HFONT& font = fonts[{charset, Bold}];
    if (font == nullptr) {
        LOGFONT lf = ncm.lfMenuFont;
        lf.lfCharSet = static_cast<BYTE>(charset);
        if (Bold) lf.lfWeight = FW_BOLD;
        font = Windows::CreateFontIndirect(&lf);
    }
    return font;
}

struct TTextParts {
    std::string Left;
    std::string Right; // after a TAB: the shortcut
};

// Splits at the first tab. "Open\tCtrl+O" gives Left "Open" and Right "Ctrl+O"; a text without a
// tab leaves Right empty, and the layout then reserves no shortcut room for that item.
TTextParts SplitText(const std::string& T) {
    TTextParts p;
    size_t tab = T.find('\t');
    if (tab == std::string::npos) {
        p.Left = T;
    } else {
        p.Left = T.substr(0, tab);
        p.Right = T.substr(tab + 1);
    }
    return p;
}

// DT_CALCRECT makes DrawText measure instead of draw. The result depends on the font selected into
// DC, so the caller must select the item's font first. As DT_NOPREFIX is not given, the ampersand
// that marks a mnemonic adds no width.
SIZE TextSize(HDC DC, const std::string& T) {
    TRect r{0, 0, 0, 0};
    Windows::DrawText(DC, T.c_str(), static_cast<int>(T.size()), &r, DT_SINGLELINE | DT_CALCRECT);
    return SIZE{r.Width(), r.Height()};
}

// Holds the screen's device context for one scope and gives it back on each way out. Copying is
// deleted because two copies would release the same context twice.
class TScreenDC {
public:
    TScreenDC() { DC = Windows::GetDC(nullptr); }
    ~TScreenDC() { Windows::ReleaseDC(nullptr, DC); }
    TScreenDC(const TScreenDC&) = delete;
    TScreenDC& operator=(const TScreenDC&) = delete;
    HDC DC;
};

// The frame around a pop-up's items, in pixels. Layout rectangles start at this inset, so it is
// subtracted wherever a layout coordinate becomes a scroll offset, which counts from 0 at the
// first item.
constexpr int PopupBorder = 3;
// The room left of an item's text. With a check mark 13 pixels wide the column is 19 pixels.
int CheckColumn() {
    return Windows::GetSystemMetrics(SM_CXMENUCHECK) + 6;
}
int ArrowColumn() {
    return Windows::GetSystemMetrics(SM_CXMENUCHECK) + 5;
}
// The space between the text and shortcut columns, added only when at least one item in the menu
// has a shortcut.
constexpr int TabGap = 18;
// The room a menu bar's entry has beside its text, half on each side.
constexpr int BarItemPadding = 16;

bool Tracking();

// Asks the owner for an item's size by WM_MEASUREITEM. itemHeight is preset to the standard menu
// height, so an owner that sets just the width, or that is no longer a window, still yields a
// usable height.
SIZE MeasureOwnerDraw(HWND Owner, const TMenuEntry& E) {
    MEASUREITEMSTRUCT mis;
    mis.CtlType = ODT_MENU;
    mis.itemID = E.ID;
    mis.itemData = E.Data;
    mis.itemHeight = static_cast<UINT>(Windows::GetSystemMetrics(SM_CYMENU));
    if (Windows::IsWindow(Owner)) {
        // A tracked menu measures an item as it is about to show it: as in its paint, the owner only
        // reads what it shows.
        std::optional<Paintcheck::TPaintScope> measuring;
        if (Tracking()) measuring.emplace(Owner, nullptr, "WM_MEASUREITEM");
        Windows::SendMessage(Owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
    }
    return SIZE{static_cast<LONG>(mis.itemWidth), static_cast<LONG>(mis.itemHeight)};
}

struct TPopupLayout {
    SIZE Size{0, 0};          // every item shown, borders included
    std::vector<TRect> Rects; // as if every item showed: client coordinates of an unscrolled window
    int LeftWidth = 0;        // text column
    int RightWidth = 0;       // shortcut column
    int TextItemHeight = 0;   // the height of a plain text item
};

// Works in three steps: measure each item into a cell, split the items into columns at the breaks,
// then place the cells. The resulting rectangles take no account of scrolling; ViewOf and
// ShownRect add that. An invalid menu gives an empty layout.
TPopupLayout LayoutPopup(HMENU Menu, HWND Owner) {
    // This runs before the handle is checked and the items are counted, so that whatever the hook
    // does to the menu is already in place when it is measured.
    Winint::LayOutMenus();
    TPopupLayout l;
    HMENU m = ValidMenu(Menu);
    if (m == nullptr) return l;
    TScreenDC sdc;
    int textH = 0;
    {
        HGDIOBJ old = Windows::SelectObject(sdc.DC, MenuFont(false, Owner));
        // The sample has a tall letter and one with a descender. The height it gives applies to
        // each text item, so rows are equally high whatever letters their texts contain.
        textH = TextSize(sdc.DC, "Wg").cy;
        Windows::SelectObject(sdc.DC, old);
    }
    // Tall enough for both the text and the check mark. Text 13 pixels high with a check mark of
    // 13 gives max(17, 15), so 17.
    l.TextItemHeight = std::max(textH + 4, Windows::GetSystemMetrics(SM_CYMENUCHECK) + 2);
    // W stays 0 for text items and separators, which means that they take the common text width
    // worked out later. Owner-drawn and bitmap items carry a width of their own; Owner tells a
    // measured width of 0 from one that was not set.
    struct TCell {
        int W = 0, H = 0;
        bool Owner = false;
    };
    std::vector<TCell> cells(m->Items.size());
    int leftMax = 0, rightMax = 0;
    for (size_t i = 0; i < m->Items.size(); ++i) {
        const TMenuEntry& e = m->Items[i];
        TCell& c = cells[i];
        if ((e.Type & MFT_OWNERDRAW) != 0) {
            SIZE s = MeasureOwnerDraw(Owner, e);
            c.Owner = true;
            // The check mark's width less one is added to what the owner measured. DrawPopupItem
            // puts a submenu's arrow in that room, over what the owner drew.
            c.W = s.cx + Windows::GetSystemMetrics(SM_CXMENUCHECK) - 1;
            c.H = s.cy;
        } else if (Separator(e)) {
            c.H = Windows::GetSystemMetrics(SM_CYMENU) / 2;
        } else if ((e.Type & MFT_BITMAP) != 0 && e.Bitmap != nullptr) {
            BITMAP bm;
            Windows::GetObject(e.Bitmap, sizeof bm, &bm);
            c.W = bm.bmWidth + CheckColumn() + ArrowColumn();
            c.H = std::max<int>(bm.bmHeight + 2, textH + 4);
        } else {
            // The default item is measured in the bold font it is drawn with; measured in the
            // normal font, its wider text could be cut off.
            HGDIOBJ old = Windows::SelectObject(sdc.DC, MenuFont((e.State & MFS_DEFAULT) != 0, Owner));
            TTextParts p = SplitText(e.Text);
            leftMax = std::max<int>(leftMax, TextSize(sdc.DC, p.Left).cx);
            if (!p.Right.empty()) rightMax = std::max<int>(rightMax, TextSize(sdc.DC, p.Right).cx);
            Windows::SelectObject(sdc.DC, old);
            c.H = l.TextItemHeight;
        }
    }
    l.LeftWidth = leftMax;
    l.RightWidth = rightMax;
    // The width of a text item, shared by the whole menu so that shortcuts line up. With columns
    // of 19 and 18, a longest text of 80 and a longest shortcut of 40: 19 + 80 + 18 + 40 + 18 =
    // 175.
    int textW = CheckColumn() + leftMax + (rightMax > 0 ? TabGap + rightMax : 0) + ArrowColumn();
    // Columns: an item with a break starts a new one.
    std::vector<std::vector<size_t>> columns(1);
    for (size_t i = 0; i < m->Items.size(); ++i) {
        // A break on the very first item is ignored, as it would leave an empty column in front.
        if (i > 0 && (m->Items[i].Type & (MFT_MENUBREAK | MFT_MENUBARBREAK)) != 0) columns.emplace_back();
        columns.back().push_back(i);
    }
    l.Rects.assign(m->Items.size(), TRect{});
    int x = PopupBorder, maxBottom = PopupBorder;
    for (const auto& col : columns) {
        // The column is as wide as its widest cell, and a text item or separator counts as textW.
        // A column that holds nothing but owner-drawn or bitmap items can therefore be narrower
        // than the text width.
        int w = 0;
        for (size_t i : col)
            w = std::max(w, cells[i].Owner || cells[i].W > 0 ? std::max(cells[i].W, 0) : textW);
        for (size_t i : col)
            if (!cells[i].Owner && cells[i].W == 0) w = std::max(w, textW);
        // Each item gets the full width of its column, so the highlight and the mouse hit area
        // reach from edge to edge. The tallest column sets the height of the menu.
        int y = PopupBorder;
        for (size_t i : col) {
            l.Rects[i] = TRect{x, y, x + w, y + cells[i].H};
            y += cells[i].H;
        }
        maxBottom = std::max(maxBottom, y);
        x += w + (col.size() > 0 ? 0 : 0);
        // The last column gets no gap, so the right border follows it directly. PaintPopupItems
        // draws the column bar inside these 4 pixels.
        if (&col != &columns.back()) x += 4; // room for the column bar
    }
    l.Size = SIZE{x + PopupBorder, maxBottom + PopupBorder};
    // An empty menu still gets a visible window, 26 by 10 pixels with a border of 3.
    if (m->Items.empty()) l.Size = SIZE{2 * PopupBorder + 20, 2 * PopupBorder + 4};
    return l;
}

// What a pop-up's window shows of its items. A menu that fits the work area shows them all, unscrolled.
// One taller than the work area gets a window as tall as the work area, with a band as high as a text
// item at its top and bottom, each holding a scroll arrow; the items show between the bands, Offset
// pixels of them scrolled off above.
struct TPopupView {
    bool Scrolls = false;
    int Band = 0;      // each arrow band's height (0 when the menu fits)
    int Offset = 0;    // how far the items are scrolled
    int MaxOffset = 0; // scrolled that far, the last item ends at the bottom of the items' area
    TRect Items;       // the client area that shows items
    // The window's full height. When nothing scrolls, Band is 0 and this gives back the layout's
    // own height.
    int Height() const { return Items.Bottom + Band + PopupBorder; }
};

// With text items 17 high, 40 items make a layout 686 high. In a work area of 600 the items' area
// runs from 20 to 580, which is 560 high, and MaxOffset is 686 - 6 - 560 = 120: the 680 pixels of
// items less the 560 that show.
TPopupView ViewOf(const TPopupLayout& L, int WorkHeight) {
    TPopupView v;
    int h = L.Size.cy;
    // However small the work area, a row of items shows between the bands.
    const int least = 2 * PopupBorder + 3 * L.TextItemHeight;
    // A menu that is no taller than the least height is not scrolled even if the work area is
    // smaller, since two bands and one row would take as much room as the menu itself.
    if (h > WorkHeight && h > least) {
        v.Scrolls = true;
        v.Band = L.TextItemHeight;
        h = std::max(WorkHeight, least);
    }
    v.Items = TRect{PopupBorder, PopupBorder + v.Band, L.Size.cx - PopupBorder, h - PopupBorder - v.Band};
    v.MaxOffset = std::max(0, L.Size.cy - 2 * PopupBorder - v.Items.Height());
    return v;
}

// Menu bar rows: the items laid out from left to right, wrapping at Width.
struct TBarLayout {
    std::vector<TRect> Rects; // relative to the bar's top-left
    int Height = 0;
};

// Measures every entry first, then places them from left to right. With Width 200 and entries of
// 90, 80 and 60, the third would end at 230 and so starts a second row at x = 0. An invalid menu
// gives height 0.
TBarLayout LayoutBar(HMENU Menu, HWND Owner, int Width) {
    Winint::LayOutMenus();
    TBarLayout l;
    HMENU m = ValidMenu(Menu);
    int rowH = Windows::GetSystemMetrics(SM_CYMENU);
    if (m == nullptr) return l;
    TScreenDC sdc;
    HGDIOBJ old = Windows::SelectObject(sdc.DC, MenuFont(false, Owner));
    std::vector<SIZE> sizes;
    for (const TMenuEntry& e : m->Items) {
        // An owner-drawn entry gets the room around its measure that a plain entry has around its text,
        // so that the bar's entries stand apart whoever draws them.
        if ((e.Type & MFT_OWNERDRAW) != 0) {
            SIZE s = MeasureOwnerDraw(Owner, e);
            sizes.push_back(SIZE{s.cx + BarItemPadding, std::max<LONG>(s.cy, rowH)});
        } else if (Separator(e)) {
            sizes.push_back(SIZE{6, rowH});
        } else {
            std::string t = SplitText(e.Text).Left;
            sizes.push_back(SIZE{TextSize(sdc.DC, t).cx + BarItemPadding, rowH});
        }
    }
    Windows::SelectObject(sdc.DC, old);
    l.Rects.assign(m->Items.size(), TRect{});
    int x = 0, y = 0, lineH = rowH;
    size_t rowStart = 0;
    // Shifts the tail of one finished row. If Width is 300 and the row ends at 220, its first
    // right-justified item and those after it move right by 80. A row that already fills the width
    // stays as it is.
    auto justifyRow = [&](size_t From, size_t To) {
        // Items from the first right-justified one on go to the row's right end.
        size_t j = From;
        while (j < To && (m->Items[j].Type & MFT_RIGHTJUSTIFY) == 0)
            ++j;
        if (j == To) return;
        int shift = Width - l.Rects[To - 1].Right;
        if (shift <= 0) return;
        for (size_t k = j; k < To; ++k)
            OffsetRect(l.Rects[k], shift, 0);
    };
    for (size_t i = 0; i < m->Items.size(); ++i) {
        int w = sizes[i].cx;
        bool brk = (m->Items[i].Type & (MFT_MENUBREAK | MFT_MENUBARBREAK)) != 0;
        // Testing x > 0 keeps an entry wider than the bar, or a break on the first entry, from
        // leaving an empty row above it.
        if (x > 0 && (x + w > Width || brk)) {
            // A row is finished only when the next one starts, because its height and free space
            // are not known earlier. Each entry's bottom is then stretched to the row's height, so
            // a low entry next to a tall owner-drawn one can be hit over the full row.
            justifyRow(rowStart, i);
            for (size_t k = rowStart; k < i; ++k)
                l.Rects[k].Bottom = y + lineH;
            x = 0;
            y += lineH;
            lineH = rowH;
            rowStart = i;
        }
        lineH = std::max<int>(lineH, sizes[i].cy);
        l.Rects[i] = TRect{x, y, x + w, y + sizes[i].cy};
        x += w;
    }
    // The loop finishes a row when another begins, so the last row has to be justified and
    // stretched here.
    justifyRow(rowStart, m->Items.size());
    for (size_t k = rowStart; k < m->Items.size(); ++k)
        l.Rects[k].Bottom = y + lineH;
    // A bar without entries still takes one row.
    l.Height = m->Items.empty() ? rowH : y + lineH;
    return l;
}

// ---------------------------------------------------------------------------------------------------
// Drawing.

// Draws a menu glyph of DrawFrameControl (DFC_MENU, State) into Glyph in the colour Ink: the glyph is a
// black-on-white mask, drawn on a memory bitmap and copied through as ink.
void DrawMenuGlyph(HDC DC, const TRect& Glyph, UINT State, COLORREF Ink) {
    int cx = Glyph.Width(), cy = Glyph.Height();
    HDC mem = Windows::CreateCompatibleDC(DC);
    HBITMAP bmp = Windows::CreateCompatibleBitmap(DC, cx, cy);
    HGDIOBJ old = Windows::SelectObject(mem, bmp);
    TRect r{0, 0, cx, cy};
    Windows::DrawFrameControl(mem, &r, DFC_MENU, State);
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x)
            if ((Windows::GetPixel(mem, x, y) & 0xFFFFFF) == 0)
                Windows::SetPixelV(DC, Glyph.Left + x, Glyph.Top + y, Ink);
    // The bitmap has to be out of the memory context before it is deleted, because GDI does not
    // delete a bitmap that is still selected. The same order is needed wherever a memory context
    // is used here.
    Windows::SelectObject(mem, old);
    Windows::DeleteObject(bmp);
    Windows::DeleteDC(mem);
}

void DrawCheckGlyph(HDC DC, const TMenuEntry& E, const TRect& Area, bool Selected) {
    // An unchecked item draws nothing unless it has a bitmap for that state. Past this test, a
    // missing custom bitmap means a checked item without one, and it gets the standard bullet or
    // check mark.
    if ((E.State & MFS_CHECKED) == 0 && E.Unchecked == nullptr) return;
    int cx = Windows::GetSystemMetrics(SM_CXMENUCHECK), cy = Windows::GetSystemMetrics(SM_CYMENUCHECK);
    TRect g;
    g.Left = Area.Left + (Area.Width() - cx) / 2;
    g.Top = Area.Top + (Area.Height() - cy) / 2;
    g.Right = g.Left + cx;
    g.Bottom = g.Top + cy;
    HBITMAP custom = (E.State & MFS_CHECKED) != 0 ? E.Checked : E.Unchecked;
    if (custom != nullptr) {
        HDC mem = Windows::CreateCompatibleDC(DC);
        HGDIOBJ old = Windows::SelectObject(mem, custom);
        // Copies an area of the check mark's size from the bitmap's top left corner. A larger
        // custom bitmap is cut off, not scaled.
        Windows::BitBlt(DC, g.Left, g.Top, cx, cy, mem, 0, 0, SRCCOPY);
        Windows::SelectObject(mem, old);
        Windows::DeleteDC(mem);
        return;
    }
    DrawMenuGlyph(DC, g, (E.Type & MFT_RADIOCHECK) != 0 ? DFCS_MENUBULLET : DFCS_MENUCHECK,
                  Windows::GetSysColor(Selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
}

// Disabled text is drawn twice: first in the highlight colour one pixel down and to the right,
// then in grey on top, which gives the engraved look. On the selection's background the light copy
// is left out.
void DrawMenuText(HDC DC, const std::string& Text, TRect R, UINT Format, bool Disabled, bool Selected) {
    Windows::SetBkMode(DC, TRANSPARENT);
    if (Disabled) {
        if (!Selected) {
            TRect s = R;
            OffsetRect(s, 1, 1);
            Windows::SetTextColor(DC, Windows::GetSysColor(COLOR_BTNHIGHLIGHT));
            Windows::DrawText(DC, Text.c_str(), static_cast<int>(Text.size()), &s, Format);
        }
        Windows::SetTextColor(DC, Windows::GetSysColor(COLOR_GRAYTEXT));
    } else {
        Windows::SetTextColor(DC, Windows::GetSysColor(Selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    }
    Windows::DrawText(DC, Text.c_str(), static_cast<int>(Text.size()), &R, Format);
}

void SendDrawItem(HWND Owner, HMENU Menu, const TMenuEntry& E, HDC DC, const TRect& R, UINT Action,
                  UINT State) {
    // Gives the owner a context prepared with the menu's font and colours and clipped to the item.
    // For a menu, hwndItem carries the menu handle instead of a window.
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_MENU;
    dis.itemID = E.ID;
    dis.itemAction = Action;
    dis.itemState = State;
    dis.hwndItem = reinterpret_cast<HWND>(Menu);
    dis.hDC = DC;
    dis.rcItem = R;
    dis.itemData = E.Data;
    // Saving here and restoring at the end undoes the clip region and whatever fonts, colours or
    // pens the owner leaves selected, so the next item starts from the same state.
    int saved = Windows::SaveDC(DC);
    Windows::IntersectClipRect(DC, R.Left, R.Top, R.Right, R.Bottom);
    Windows::SelectObject(DC, MenuFont(false, Owner));
    Windows::SetTextColor(
        DC, Windows::GetSysColor((State & ODS_SELECTED) != 0 ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    Windows::SetBkColor(DC, Windows::GetSysColor((State & ODS_SELECTED) != 0 ? COLOR_HIGHLIGHT : COLOR_MENU));
    if (Windows::IsWindow(Owner)) Windows::SendMessage(Owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    Windows::RestoreDC(DC, saved);
}

UINT OwnerDrawState(const TMenuEntry& E, bool Selected) {
    UINT s = 0;
    if (Selected) s |= ODS_SELECTED;
    if ((E.State & MF_GRAYED) != 0) s |= ODS_GRAYED;
    if ((E.State & MF_DISABLED) != 0) s |= ODS_DISABLED;
    if ((E.State & MFS_CHECKED) != 0) s |= ODS_CHECKED;
    if ((E.State & MFS_DEFAULT) != 0) s |= ODS_DEFAULT;
    return s;
}

// A weighted brightness from 0 for black to 255000 for white, as the weights add up to 1000. It is
// kept in integers because only differences are compared.
int Lightness(COLORREF C) {
    return 299 * GetRValue(C) + 587 * GetGValue(C) + 114 * GetBValue(C);
}

// The arrow of an entry that opens a submenu, at the right end of the entry's rectangle R. Over what
// an owner drew (OverOwner), an enabled entry's arrow takes whichever of the menu's text colours stands
// out more from the owner's colour there: owners draw a selection in colours of their own.
void DrawSubmenuArrow(HDC DC, const TRect& R, bool Disabled, bool Selected, bool OverOwner = false) {
    const int cx = Windows::GetSystemMetrics(SM_CXMENUCHECK), cy = Windows::GetSystemMetrics(SM_CYMENUCHECK);
    const TRect a{R.Right - ArrowColumn() + 2, R.Top + (R.Height() - cy) / 2,
                  R.Right - ArrowColumn() + 2 + cx, R.Top + (R.Height() - cy) / 2 + cy};
    COLORREF ink = Windows::GetSysColor(Disabled   ? COLOR_GRAYTEXT
                                        : Selected ? COLOR_HIGHLIGHTTEXT
                                                   : COLOR_MENUTEXT);
    // Samples one pixel at the arrow's top left corner, so this must run after the owner has drawn
    // and before the arrow does. On a white ground black text differs by 255000 and white
    // highlight text by 0, so the menu text colour is taken; a tie goes to it as well.
    if (OverOwner && !Disabled) {
        const int ground = Lightness(Windows::GetPixel(DC, a.Left, a.Top));
        const COLORREF text = Windows::GetSysColor(COLOR_MENUTEXT);
        const COLORREF highlight = Windows::GetSysColor(COLOR_HIGHLIGHTTEXT);
        ink =
            std::abs(Lightness(text) - ground) >= std::abs(Lightness(highlight) - ground) ? text : highlight;
    }
    DrawMenuGlyph(DC, a, DFCS_MENUARROW, ink);
}

void DrawPopupItem(HDC DC, HMENU Menu, HWND Owner, int Index, const TRect& R, const TPopupLayout& L,
                   bool Selected, UINT Action) {
    // Index must lie within Menu's items and Menu must be alive; PaintPopupItems checks both just
    // before the call. L supplies the width of the shortcut column.
    const TMenuEntry& e = Menu->Items[static_cast<size_t>(Index)];
    const bool disabled = Disabled(e);
    if ((e.Type & MFT_OWNERDRAW) != 0) {
        // The owner draws the entry; the arrow of a submenu is the menu's, drawn over it in the room
        // the menu added to the owner's measure.
        SendDrawItem(Owner, Menu, e, DC, R, Action, OwnerDrawState(e, Selected));
        if (e.SubMenu != nullptr) DrawSubmenuArrow(DC, R, disabled, Selected, true);
        return;
    }
    Windows::FillRect(DC, &R, Windows::GetSysColorBrush(Selected ? COLOR_HIGHLIGHT : COLOR_MENU));
    if (Separator(e)) {
        // A line two pixels high at the middle of the separator, one pixel short of the item's
        // edges on both sides.
        TRect line{R.Left + 1, R.Top + R.Height() / 2 - 1, R.Right - 1, R.Top + R.Height() / 2 + 1};
        Windows::DrawEdge(DC, &line, EDGE_ETCHED, BF_TOP);
        return;
    }
    TRect check{R.Left, R.Top, R.Left + CheckColumn(), R.Bottom};
    DrawCheckGlyph(DC, e, check, Selected);
    if ((e.Type & MFT_BITMAP) != 0 && e.Bitmap != nullptr) {
        BITMAP bm;
        Windows::GetObject(e.Bitmap, sizeof bm, &bm);
        HDC mem = Windows::CreateCompatibleDC(DC);
        HGDIOBJ old = Windows::SelectObject(mem, e.Bitmap);
        Windows::BitBlt(DC, check.Right, R.Top + (R.Height() - bm.bmHeight) / 2, bm.bmWidth, bm.bmHeight, mem,
                        0, 0, SRCCOPY);
        Windows::SelectObject(mem, old);
        Windows::DeleteDC(mem);
    } else {
        HGDIOBJ oldFont = Windows::SelectObject(DC, MenuFont((e.State & MFS_DEFAULT) != 0, Owner));
        TTextParts p = SplitText(e.Text);
        // The text lies between the check column and the arrow column, the same two columns that
        // LayoutPopup added to the text's width.
        TRect t{check.Right, R.Top, R.Right - ArrowColumn(), R.Bottom};
        DrawMenuText(DC, p.Left, t, DT_SINGLELINE | DT_VCENTER | DT_LEFT, disabled, Selected);
        if (!p.Right.empty()) {
            // Shortcuts are left-aligned in a column as wide as the longest one, so they begin at
            // the same x in each row. DT_NOPREFIX shows an ampersand in a shortcut as it is
            // instead of underlining the next letter.
            TRect s{t.Right - L.RightWidth, R.Top, t.Right, R.Bottom};
            DrawMenuText(DC, p.Right, s, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX, disabled,
                         Selected);
        }
        Windows::SelectObject(DC, oldFont);
    }
    if (e.SubMenu != nullptr) DrawSubmenuArrow(DC, R, disabled, Selected);
}

// The arrow bands of a pop-up that scrolls: in each, a triangle the size of a submenu's arrow points the
// way the band scrolls, in the menu's text colour, grey when the items cannot scroll further that way.
void DrawScrollArrows(HDC DC, const TPopupView& V) {
    const int glyph =
        std::min(Windows::GetSystemMetrics(SM_CXMENUCHECK), Windows::GetSystemMetrics(SM_CYMENUCHECK));
    // The triangle is built from one-pixel rows that grow by two pixels each. A glyph size of 13
    // gives 3 rows of 1, 3 and 5 pixels; the lower arrow takes them in reverse order.
    const int rows = std::max(1, glyph / 4);
    for (const bool up : {true, false}) {
        const TRect band = up ? TRect{V.Items.Left, V.Items.Top - V.Band, V.Items.Right, V.Items.Top}
                              : TRect{V.Items.Left, V.Items.Bottom, V.Items.Right, V.Items.Bottom + V.Band};
        const bool more = up ? V.Offset > 0 : V.Offset < V.MaxOffset;
        HBRUSH ink = Windows::GetSysColorBrush(more ? COLOR_MENUTEXT : COLOR_GRAYTEXT);
        const int left = band.Left + (band.Width() - (2 * rows - 1)) / 2;
        const int top = band.Top + (band.Height() - rows) / 2;
        for (int i = 0; i < rows; ++i) {
            const int half = up ? i : rows - 1 - i;
            const TRect row{left + rows - 1 - half, top + i, left + rows + half, top + i + 1};
            Windows::FillRect(DC, &row, ink);
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// The menu loop.

struct TLevel {
    HMENU Menu = nullptr;
    HWND Wnd = nullptr;
    // The highlighted item's index, or -1 for none. It can outlive a change to the menu's items,
    // so code that uses it for painting compares indexes with the current item count.
    int Hot = -1;
    // Measured once, when the pop-up opens. Items added to the menu afterwards have no rectangle
    // here, which is why functions taking an index test it against Layout.Rects.
    TPopupLayout Layout;
    TPopupView View;
    TRect Screen; // the pop-up window's screen rectangle
};

// An item's rectangle in its pop-up window's client area as the items are scrolled: outside the items'
// area when the item does not show, empty for an item added after the menu was laid out.
TRect ShownRect(const TLevel& L, size_t Index) {
    // Turns a layout rectangle into where it shows now. An item with layout top 203, in a view
    // whose items start at 20 and are scrolled by 120, moves by 20 - 3 - 120 = -103 and shows at
    // 100.
    if (Index >= L.Layout.Rects.size()) return TRect{};
    TRect r = L.Layout.Rects[Index];
    OffsetRect(r, 0, L.View.Items.Top - PopupBorder - L.View.Offset);
    return r;
}

// The item that shows at a point of the pop-up's client area, -1 for none.
int ShownItemAt(const TLevel& L, TPoint Client) {
    // The items' area is tested first. An item that is scrolled out has a rectangle lying under an
    // arrow band, and a point there must not select it.
    if (!PtInRect(L.View.Items, Client)) return -1;
    for (size_t i = 0; i < L.Layout.Rects.size(); ++i)
        if (PtInRect(ShownRect(L, i), Client)) return static_cast<int>(i);
    return -1;
}

// The arrow band at a point of the pop-up's client area: -1 the upper one, 1 the lower one, 0 none.
int ArrowAt(const TLevel& L, TPoint Client) {
    if (!L.View.Scrolls || Client.X < L.View.Items.Left || Client.X >= L.View.Items.Right) return 0;
    if (Client.Y >= L.View.Items.Top - L.View.Band && Client.Y < L.View.Items.Top) return -1;
    if (Client.Y >= L.View.Items.Bottom && Client.Y < L.View.Items.Bottom + L.View.Band) return 1;
    return 0;
}

// The offset one item on from At: Direction 1 brings the next item's top to the top of the items' area,
// -1 the previous one's.
int OffsetByItem(const TLevel& L, int At, int Direction) {
    // Starts from the limit in the given direction and takes the nearest item top beyond At. With
    // tops at 0, 17 and 34 and At 20, direction 1 gives 34, if the range allows it, and -1 gives
    // 17. At the limit it returns At itself, which TrackerWheel uses to stop.
    int next = Direction > 0 ? L.View.MaxOffset : 0;
    for (const TRect& r : L.Layout.Rects) {
        const int top = r.Top - PopupBorder;
        if (Direction > 0 && top > At) next = std::min(next, top);
        if (Direction < 0 && top < At) next = std::max(next, top);
    }
    return next;
}

// The offset that shows the whole of an item, scrolled as little as it takes.
int OffsetShowing(const TLevel& L, int Index) {
    // An item above the view is brought to its top, one below to its bottom. In a view 560 high at
    // offset 0, an item from 595 to 612 needs 612 - 560 = 52. An item taller than the view is
    // aligned at its top.
    if (Index < 0 || static_cast<size_t>(Index) >= L.Layout.Rects.size()) return L.View.Offset;
    const TRect& r = L.Layout.Rects[static_cast<size_t>(Index)];
    const int top = r.Top - PopupBorder, bottom = r.Bottom - PopupBorder;
    if (top < L.View.Offset) return top;
    if (bottom > L.View.Offset + L.View.Items.Height()) return std::min(top, bottom - L.View.Items.Height());
    return L.View.Offset;
}

// The state of one run of the menu loop. It is a local variable of StartBarTracking or
// TrackPopupMenu, reached through Active while the loop runs. Handlers do not leave the loop
// themselves: they set Done, and RunLoop ends at its next check.
struct TTracker {
    HWND Owner = nullptr;
    HWND Msg = nullptr; // holds the capture: every mouse message of the loop reaches it
    bool Bar = false;
    HWND BarWnd = nullptr;
    HMENU BarMenu = nullptr;
    int BarHot = -1;
    bool BarOpen = false; // the bar item's pop-up shows
    // The open pop-ups, outermost first, each one opened from the one before it. Opening a pop-up
    // can move the vector's storage, so a TLevel reference must be fetched again after anything
    // that opens or closes levels.
    std::vector<TLevel> Levels;
    bool Done = false;
    bool Chosen = false;
    UINT ChosenId = 0;
    UINT Flags = 0;
    bool NoNotify = false;
    // Pop-ups that are shown but not yet reported to PopupShownHook. RunLoop reports them between
    // messages, so the hook does not run in the middle of OpenPopup.
    std::vector<HWND> PendingHooks;
    HWND ArrowWnd = nullptr; // the pop-up whose scroll arrow the pointer rests on
    int ArrowDirection = 0;  // and which: -1 up, 1 down
    int WheelRest = 0;       // wheel turns short of a notch
};

// Set by EnterLoop and cleared by Finish, so null means that no menu loop is running. One loop
// runs at a time: both entry points test this before they start.
TTracker* Active = nullptr;

bool Tracking() {
    return Active != nullptr;
}
std::function<void(HWND, HMENU)> PopupShownHook;

// The class name that Windows itself gives to its menu windows.
constexpr const char* PopupClass = "#32768";
constexpr const char* TrackerClass = "KelvorMenuTracker";

// Records the choice and does no more. The command goes out after Finish, when the pop-ups are
// closed and the capture is released, so its handler does not run inside the menu loop.
void ChooseAndEnd(TTracker& T, UINT Id) {
    T.Chosen = true;
    T.ChosenId = Id;
    T.Done = true;
}

// For the notifications that TPM_NONOTIFY turns off. The messages for entering and leaving the
// loop are sent directly and so reach the owner even then.
void SendOwner(TTracker& T, UINT Msg, WPARAM W, LPARAM L) {
    if (!T.NoNotify && Windows::IsWindow(T.Owner)) Windows::SendMessage(T.Owner, Msg, W, L);
}

// Tells the owner what is highlighted. An index outside the menu reports an empty selection. For a
// submenu entry the low word is its position instead of an identifier, and MF_POPUP in the high
// word says so.
void SendSelect(TTracker& T, HMENU Menu, int Index) {
    HMENU m = ValidMenu(Menu);
    if (m == nullptr) return;
    if (Index < 0 || Index >= static_cast<int>(m->Items.size())) {
        SendOwner(T, WM_MENUSELECT, MAKEWPARAM(0, 0), reinterpret_cast<LPARAM>(m));
        return;
    }
    const TMenuEntry& e = m->Items[static_cast<size_t>(Index)];
    UINT flags = MF_HILITE | (e.State & (MF_GRAYED | MF_DISABLED | MF_CHECKED)) |
                 ((e.Type & MFT_OWNERDRAW) != 0 ? MF_OWNERDRAW : 0u) | (Separator(e) ? MF_SEPARATOR : 0u);
    UINT item = e.ID;
    if (e.SubMenu != nullptr) {
        flags |= MF_POPUP;
        item = static_cast<UINT>(Index);
    }
    SendOwner(T, WM_MENUSELECT, MAKEWPARAM(static_cast<uint16_t>(item), static_cast<uint16_t>(flags)),
              reinterpret_cast<LPARAM>(m));
}

// Marks the visible part of one item for repainting. An item scrolled fully out of view has no
// such part and causes no paint.
void InvalidateLevelItem(TLevel& L, int Index) {
    if (Index < 0 || Index >= static_cast<int>(L.Layout.Rects.size()) || !Windows::IsWindow(L.Wnd)) return;
    TRect r;
    if (IntersectRect(r, ShownRect(L, static_cast<size_t>(Index)), L.View.Items))
        Windows::InvalidateRect(L.Wnd, &r, false);
}

// Scrolls a level's items to an offset (kept within its range); the whole window is drawn again, the
// arrows with it. Whether they moved.
bool SetOffset(TLevel& L, int Offset) {
    const int to = std::clamp(Offset, 0, L.View.MaxOffset);
    if (to == L.View.Offset) return false;
    L.View.Offset = to;
    if (Windows::IsWindow(L.Wnd)) Windows::InvalidateRect(L.Wnd, nullptr, false);
    return true;
}

void RedrawBar(TTracker& T) {
    if (T.Bar && Windows::IsWindow(T.BarWnd)) {
        // The bar is drawn in the non-client area, so RDW_FRAME is needed for it to be repainted.
        // RDW_UPDATENOW shows the new highlight at once.
        Windows::RedrawWindow(T.BarWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    }
}

void CloseLevelsFrom(TTracker& T, size_t From) {
    // Closes from the deepest level outwards. Each level leaves the vector before its window is
    // destroyed and the owner is told, so code run by those messages no longer finds it. The size
    // is read again on every turn because the owner may have closed more.
    while (T.Levels.size() > From) {
        HWND w = T.Levels.back().Wnd;
        HMENU m = T.Levels.back().Menu;
        T.Levels.pop_back();
        if (T.ArrowWnd == w) {
            // Forgetting the window here makes a later scroll tick for it do nothing and lets
            // HoverArrow start anew.
            T.ArrowWnd = nullptr;
            T.ArrowDirection = 0;
        }
        if (Windows::IsWindow(w)) Windows::DestroyWindow(w);
        if (ValidMenu(m) != nullptr) SendOwner(T, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(m), 0);
    }
    if (T.Levels.empty()) T.BarOpen = false;
}

// Opens a pop-up at a screen point; ParentIndex is its position in the menu that holds it.
void OpenPopup(TTracker& T, HMENU Menu, TPoint At, UINT Align, int ParentIndex, const TRect* Avoid) {
    HMENU m = ValidMenu(Menu);
    if (m == nullptr) return;
    m->Popup = true;
    // The owner commonly fills or changes the menu in answer to this message, so measuring has to
    // come after it. The owner may also destroy the menu or end the loop, which the next line
    // catches.
    SendOwner(T, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(m), MAKELPARAM(ParentIndex, 0));
    if (ValidMenu(m) == nullptr || T.Done) return;
    TLevel L;
    L.Menu = m;
    L.Layout = LayoutPopup(m, T.Owner);
    // The menu opens on the screen of the point it opens at, never taller than its work area.
    const TRect work = WorkAreaAt(At);
    L.View = ViewOf(L.Layout, work.Height());
    int w = L.Layout.Size.cx, h = L.View.Height();
    int x = At.X, y = At.Y;
    // Without alignment flags the point is the pop-up's top left corner. Centring halves the
    // width, right alignment subtracts all of it, and the vertical flags work in the same way.
    if ((Align & TPM_CENTERALIGN) == TPM_CENTERALIGN && (Align & TPM_RIGHTALIGN) == 0)
        x -= w / 2;
    else if ((Align & TPM_RIGHTALIGN) != 0)
        x -= w;
    if ((Align & TPM_BOTTOMALIGN) != 0)
        y -= h;
    else if ((Align & TPM_VCENTERALIGN) != 0)
        y -= h / 2;
    // If the pop-up would run off the right edge it goes to the left of Avoid when there is room,
    // else back against the edge. For a parent from 700 to 900, a submenu 200 wide and a work area
    // ending at 1000, x becomes 700 - 200 = 500.
    if (x + w > work.Right)
        x = Avoid != nullptr && Avoid->Left - w >= work.Left ? Avoid->Left - w : work.Right - w;
    // Only the first pop-up flips above Avoid, such as one opened from a bar entry near the
    // screen's bottom. A submenu slides up instead and stays beside its parent.
    if (y + h > work.Bottom)
        y = Avoid != nullptr && Avoid->Top - h >= work.Top && Avoid->Bottom - Avoid->Top > 0 &&
                    T.Levels.empty()
                ? Avoid->Top - h
                : work.Bottom - h;
    // These limits come last so that the top left corner stays on the screen even when the pop-up
    // is wider than the work area.
    x = std::max(x, work.Left);
    y = std::max(y, work.Top);
    L.Screen = Bounds(x, y, w, h);
    L.Wnd = Windows::CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, PopupClass, "",
                                    WS_POPUP, x, y, w, h, T.Owner, nullptr, HInstance, m);
    // Leaves Levels as it was. Callers learn whether the pop-up opened from the number of levels,
    // not from a return value.
    if (L.Wnd == nullptr) return;
    // The level must be in the list before the window is shown, because UpdateWindow below paints
    // at once and the painting finds its items through LevelOfWindow.
    T.Levels.push_back(std::move(L));
    HWND wnd = T.Levels.back().Wnd;
    Windows::SetWindowPos(wnd, HWND_TOPMOST, 0, 0, 0, 0,
                          SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    Windows::UpdateWindow(wnd);
    T.PendingHooks.push_back(wnd);
}

// Returns null when no loop runs or the pop-up has been closed. The pointer holds only until
// Levels next changes.
TLevel* LevelOfWindow(HWND Wnd) {
    if (Active == nullptr) return nullptr;
    for (TLevel& l : Active->Levels)
        if (l.Wnd == Wnd) return &l;
    return nullptr;
}

// Steps from From, wrapping round, and tests From itself last. From -1 with step 1 starts at the
// first item; 0 with step -1 starts at the last. Only separators are skipped, so disabled items
// can be reached. A menu of nothing but separators gives -1.
int FirstSelectable(HMENU M, int From, int Step) {
    int n = static_cast<int>(M->Items.size());
    if (n == 0) return -1;
    int i = From;
    for (int k = 0; k < n; ++k) {
        i = ((i + Step) % n + n) % n;
        if (!Separator(M->Items[static_cast<size_t>(i)])) return i;
    }
    return -1;
}

void OpenSubmenu(TTracker& T, size_t Level, bool SelectFirst);

// Moves a level's highlight, closing the pop-ups that were opened from its former item, and tells
// the owner. A separator or an index past the end clears the highlight. Setting the item that is
// already hot skips all of this, so an open submenu stays open while the mouse moves over its
// entry.
void SetHot(TTracker& T, size_t Level, int Index, bool OpenSub, bool SelectFirstInSub = false) {
    if (Level >= T.Levels.size()) return;
    TLevel& L = T.Levels[Level];
    HMENU m = ValidMenu(L.Menu);
    if (m == nullptr) return;
    if (Index >= static_cast<int>(m->Items.size())) Index = -1;
    if (Index >= 0 && Separator(m->Items[static_cast<size_t>(Index)])) Index = -1;
    if (L.Hot != Index) {
        CloseLevelsFrom(T, Level + 1);
        // The level is fetched again because CloseLevelsFrom destroys windows and sends messages
        // to the owner.
        TLevel& L2 = T.Levels[Level];
        int old = L2.Hot;
        L2.Hot = Index;
        // The highlighted item shows whole, the items scrolled as far as that takes.
        if (Index < 0 || !SetOffset(L2, OffsetShowing(L2, Index))) {
            InvalidateLevelItem(L2, old);
            InvalidateLevelItem(L2, Index);
        }
        Windows::UpdateWindow(L2.Wnd);
        SendSelect(T, L2.Menu, Index);
    }
    // SendSelect above ran the owner's code, so the level is checked again. A submenu opens only
    // from the deepest level: if there is a further one, the submenu already shows.
    if (OpenSub && Index >= 0 && Level < T.Levels.size()) {
        const TMenuEntry& e = T.Levels[Level].Menu->Items[static_cast<size_t>(Index)];
        if (e.SubMenu != nullptr && !Disabled(e) && T.Levels.size() == Level + 1)
            OpenSubmenu(T, Level, SelectFirstInSub);
    }
}

void OpenSubmenu(TTracker& T, size_t Level, bool SelectFirst) {
    TLevel& L = T.Levels[Level];
    if (L.Hot < 0) return;
    const TMenuEntry& e = L.Menu->Items[static_cast<size_t>(L.Hot)];
    if (e.SubMenu == nullptr || Disabled(e)) return;
    TRect ir = ShownRect(L, static_cast<size_t>(L.Hot));
    OffsetRect(ir, L.Screen.Left, L.Screen.Top);
    // Overlaps the parent by 3 pixels and starts one border higher than the entry, so the
    // submenu's first item lines up with it. With the parent's right edge at 500 and the entry's
    // top at 120 the point is (497, 117), and the first item begins at 120.
    TPoint at{L.Screen.Right - 3, ir.Top - PopupBorder};
    // The whole parent pop-up is to be avoided, so that a submenu without room on the right opens
    // to the left of the parent.
    TRect avoid = L.Screen;
    OpenPopup(T, e.SubMenu, at, TPM_LEFTALIGN, L.Hot, &avoid);
    // The count is Level + 2 only if the pop-up really opened; otherwise there is no new level
    // whose first item could be highlighted.
    if (SelectFirst && T.Levels.size() == Level + 2)
        SetHot(T, Level + 1, FirstSelectable(T.Levels.back().Menu, -1, 1), false);
}

// Lays the bar out at its present width and moves the entry's rectangle by the bar's place in the
// window and the window's place on the screen. An index without a rectangle gives an empty one,
// which no point hits.
TRect BarItemScreenRect(TTracker& T, int Index) {
    TBarLayout bl = LayoutBar(T.BarMenu, T.BarWnd, MenuBarRect(T.BarWnd).Width());
    if (Index < 0 || Index >= static_cast<int>(bl.Rects.size())) return TRect{};
    TRect r = bl.Rects[static_cast<size_t>(Index)];
    TRect bar = MenuBarRect(T.BarWnd);
    TPoint o = WindowScreenOrigin(T.BarWnd);
    OffsetRect(r, bar.Left + o.X, bar.Top + o.Y);
    return r;
}

void SetBarHot(TTracker& T, int Index, bool Open, bool SelectFirst) {
    HMENU bar = ValidMenu(T.BarMenu);
    if (bar == nullptr) return;
    // Nothing is closed or redrawn when both the entry and the open state stay the same. Otherwise
    // CloseLevelsFrom also resets BarOpen, and that is what lets the block below open the pop-up
    // of a newly selected entry.
    if (Index != T.BarHot || (Open && !T.BarOpen) || (!Open && T.BarOpen)) {
        CloseLevelsFrom(T, 0);
        T.BarHot = Index;
        RedrawBar(T);
        SendSelect(T, bar, Index);
    }
    if (Open && Index >= 0 && Index < static_cast<int>(bar->Items.size()) && !T.BarOpen) {
        const TMenuEntry& e = bar->Items[static_cast<size_t>(Index)];
        if (e.SubMenu != nullptr && !Disabled(e)) {
            TRect r = BarItemScreenRect(T, Index);
            OpenPopup(T, e.SubMenu, TPoint{r.Left, r.Bottom}, TPM_LEFTALIGN, Index, &r);
            // The owner may have prevented the pop-up while it was being opened, so the open state
            // is taken from the levels. The bar is then redrawn a second time to show the entry
            // pressed in.
            T.BarOpen = !T.Levels.empty();
            if (T.BarOpen && SelectFirst) SetHot(T, 0, FirstSelectable(T.Levels[0].Menu, -1, 1), false);
            RedrawBar(T);
        }
    }
}

int BarItemAt(TTracker& T, TPoint Screen) {
    if (!T.Bar || !Windows::IsWindow(T.BarWnd)) return -1;
    HMENU bar = ValidMenu(T.BarMenu);
    if (bar == nullptr) return -1;
    for (int i = 0; i < static_cast<int>(bar->Items.size()); ++i)
        if (PtInRect(BarItemScreenRect(T, i), Screen)) return i;
    return -1;
}

// The item chosen or opened as with Enter.
void Activate(TTracker& T, size_t Level) {
    // Chooses a command item or opens a submenu with its first item highlighted. Disabled items,
    // separators and a level without a highlight are left alone, and the menu stays open.
    TLevel& L = T.Levels[Level];
    if (L.Hot < 0) return;
    const TMenuEntry& e = L.Menu->Items[static_cast<size_t>(L.Hot)];
    if (Disabled(e) || Separator(e)) return;
    if (e.SubMenu != nullptr) {
        if (T.Levels.size() == Level + 1) OpenSubmenu(T, Level, true);
        return;
    }
    ChooseAndEnd(T, e.ID);
}

// Scrolls a level's items to an offset; a submenu open from the level closes, as it no longer stands
// next to its item.
void ScrollLevel(TTracker& T, size_t Level, int Offset) {
    const TLevel& L = T.Levels[Level];
    // Leaving here when the offset would not change keeps an open submenu in place when the user
    // scrolls against the end of the menu.
    if (std::clamp(Offset, 0, L.View.MaxOffset) == L.View.Offset) return;
    CloseLevelsFrom(T, Level + 1);
    TLevel& L2 = T.Levels[Level];
    SetOffset(L2, Offset);
    Windows::UpdateWindow(L2.Wnd);
}

constexpr uintptr_t MenuScrollTimerId = 1;
// While the pointer rests on a scroll arrow, the items move by one item each interval.
constexpr uint32_t MenuScrollRepeatMs = 60;

void MenuScrollTick(HWND Wnd, uintptr_t) {
    if (Active == nullptr) return;
    // The tick acts only if the pointer is still on this window's arrow, so one that comes after
    // the pointer has left does nothing. At the end of the range ScrollLevel makes no change.
    for (size_t k = 0; k < Active->Levels.size(); ++k)
        if (Active->Levels[k].Wnd == Wnd && Active->ArrowWnd == Wnd) {
            const TLevel& L = Active->Levels[k];
            ScrollLevel(*Active, k, OffsetByItem(L, L.View.Offset, Active->ArrowDirection));
            return;
        }
}

// The pointer rests on a pop-up's scroll arrow (Direction -1 up, 1 down) or on none (0): scrolling
// starts after an interval and repeats until the pointer leaves the arrow.
void HoverArrow(TTracker& T, HWND Wnd, int Direction) {
    if (Direction == 0) Wnd = nullptr;
    // Mouse moves within the same arrow end here. Setting the timer again would restart its
    // interval, so a pointer that keeps moving would hold the scrolling back.
    if (T.ArrowWnd == Wnd && T.ArrowDirection == Direction) return;
    if (T.ArrowWnd != nullptr) KillInternalTimer(T.ArrowWnd, MenuScrollTimerId);
    T.ArrowWnd = Wnd;
    T.ArrowDirection = Direction;
    if (Wnd != nullptr) SetInternalTimer(Wnd, MenuScrollTimerId, MenuScrollRepeatMs, MenuScrollTick);
}

// The wheel scrolls the pop-up under the pointer, else the deepest one, by the desktop's lines a notch
// taken as items (a page with its page setting).
void TrackerWheel(TTracker& T, int Delta, TPoint Screen) {
    if (T.Levels.empty()) return;
    // The deepest pop-up is the default. The search also begins with the deepest, since a submenu
    // lies over the edge of its parent.
    size_t k = T.Levels.size() - 1;
    for (size_t j = T.Levels.size(); j-- > 0;)
        if (PtInRect(T.Levels[j].Screen, Screen)) {
            k = j;
            break;
        }
    const TLevel& L = T.Levels[k];
    if (!L.View.Scrolls) return;
    // Wheels with a fine resolution report parts of a notch, which are collected here. With 120 to
    // a notch, three turns of 50 make 150: one notch is used and 30 stays for the next turn. The
    // division rounds towards zero, so both directions behave alike.
    T.WheelRest += Delta;
    const int notches = T.WheelRest / static_cast<int>(WHEEL_DELTA);
    T.WheelRest -= notches * static_cast<int>(WHEEL_DELTA);
    UINT lines = 3;
    Windows::SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    int offset = L.View.Offset;
    if (lines == WHEEL_PAGESCROLL) {
        offset -= notches * L.View.Items.Height();
    } else {
        // A line counts as one item. A positive turn scrolls towards the top, which lowers the
        // offset. Large line settings are capped, and the loop also stops as soon as the offset no
        // longer changes.
        const int steps = std::abs(notches) * static_cast<int>(std::min<UINT>(lines, 1000));
        for (int i = 0; i < steps; ++i) {
            const int next = OffsetByItem(L, offset, notches > 0 ? -1 : 1);
            if (next == offset) break;
            offset = next;
        }
    }
    ScrollLevel(T, k, offset);
}

void TrackerMouse(TTracker& T, UINT Msg, TPoint Screen) {
    bool down = Msg == WM_LBUTTONDOWN || Msg == WM_RBUTTONDOWN || Msg == WM_MBUTTONDOWN ||
                Msg == WM_LBUTTONDBLCLK || Msg == WM_RBUTTONDBLCLK;
    // Releasing the right button chooses an item only when the menu was opened with
    // TPM_RIGHTBUTTON. Other right-button releases are ignored, so letting go of the click that
    // opened a context menu does not act on it.
    bool up = Msg == WM_LBUTTONUP || (Msg == WM_RBUTTONUP && (T.Flags & TPM_RIGHTBUTTON) != 0);
    if (Msg == WM_RBUTTONUP && !up) return;
    // The deepest pop-up is tried first, as it lies on top where it overlaps its parent.
    for (size_t k = T.Levels.size(); k-- > 0;) {
        TLevel& L = T.Levels[k];
        if (!PtInRect(L.Screen, Screen)) continue;
        const TPoint client{Screen.X - L.Screen.Left, Screen.Y - L.Screen.Top};
        HoverArrow(T, L.Wnd, ArrowAt(L, client));
        const int idx = ShownItemAt(L, client);
        // The pointer is on a border, a scroll arrow or an empty part. The highlight stays, and a
        // press there does not close the menu.
        if (idx < 0) return;
        SetHot(T, k, idx, true);
        // SetHot sends messages to the owner, which may end the loop or close levels, so both are
        // checked before the item is read.
        if (up && !T.Done && k < T.Levels.size()) {
            const TMenuEntry& e = T.Levels[k].Menu->Items[static_cast<size_t>(idx)];
            if (e.SubMenu == nullptr && !Disabled(e) && !Separator(e)) ChooseAndEnd(T, e.ID);
        }
        return;
    }
    // The pointer is outside the pop-ups, so automatic scrolling stops.
    HoverArrow(T, nullptr, 0);
    int b = BarItemAt(T, Screen);
    if (b >= 0) {
        HMENU bar = T.BarMenu;
        const TMenuEntry& e = bar->Items[static_cast<size_t>(b)];
        if (down) {
            // Pressing the entry whose pop-up is open closes the menu, so a second click undoes
            // the first.
            if (b == T.BarHot && T.BarOpen) {
                T.Done = true;
                return;
            }
            SetBarHot(T, b, true, false);
        } else if (up) {
            if (b == T.BarHot && e.SubMenu == nullptr && !Disabled(e)) ChooseAndEnd(T, e.ID);
        } else if (b != T.BarHot && (T.BarOpen || (Windows::GetAsyncKeyState(VK_LBUTTON) < 0))) {
            SetBarHot(T, b, true, false);
        }
        return;
    }
    if (down) {
        T.Done = true;
        return;
    }
    // Outside every menu: the deepest pop-up shows no hot item unless it leads to an open submenu.
    if (!T.Levels.empty() && Msg == WM_MOUSEMOVE) {
        size_t k = T.Levels.size() - 1;
        if (T.Levels[k].Hot >= 0) {
            int old = T.Levels[k].Hot;
            T.Levels[k].Hot = -1;
            InvalidateLevelItem(T.Levels[k], old);
            Windows::UpdateWindow(T.Levels[k].Wnd);
        }
    }
}

// The first single ampersand decides and the rest of the text is not searched. In "Save && E&xit"
// the doubled one is skipped as a literal character and x is the mnemonic. An ampersand at the
// very end marks nothing. The casts keep negative char values out of tolower, where they are
// undefined.
bool MatchesMnemonic(const std::string& Text, char Ch) {
    for (size_t i = 0; i + 1 < Text.size(); ++i) {
        if (Text[i] == '&') {
            if (Text[i + 1] == '&') {
                ++i;
                continue;
            }
            return std::tolower(static_cast<unsigned char>(Text[i + 1])) ==
                   std::tolower(static_cast<unsigned char>(Ch));
        }
    }
    return false;
}

// One matching item is carried out at once, several are stepped through, and with none the owner
// is asked by WM_MENUCHAR. The character goes to the deepest pop-up, or to the bar when no pop-up
// is open.
void TrackerChar(TTracker& T, char Ch) {
    HMENU m = T.Levels.empty() ? (T.Bar ? T.BarMenu : nullptr) : T.Levels.back().Menu;
    m = ValidMenu(m);
    if (m == nullptr) return;
    int hot = T.Levels.empty() ? T.BarHot : T.Levels.back().Hot;
    std::vector<int> matches;
    for (int i = 0; i < static_cast<int>(m->Items.size()); ++i) {
        const TMenuEntry& e = m->Items[static_cast<size_t>(i)];
        if ((e.Type & (MFT_OWNERDRAW | MFT_SEPARATOR | MFT_BITMAP)) == 0 && MatchesMnemonic(e.Text, Ch))
            matches.push_back(i);
    }
    int pos = -1;
    LRESULT action = MNC_IGNORE;
    if (matches.size() == 1) {
        pos = matches[0];
        action = MNC_EXECUTE;
    } else if (matches.size() > 1) {
        // Finds the first match after the highlighted item and wraps to the first one. With
        // matches at 1, 4 and 6, a highlight on 4 leads to 6 and one on 6 leads to 1.
        auto it = std::upper_bound(matches.begin(), matches.end(), hot);
        pos = it == matches.end() ? matches[0] : *it;
        action = MNC_SELECT;
    } else {
        LRESULT r = 0;
        if (Windows::IsWindow(T.Owner))
            r = Windows::SendMessage(
                T.Owner, WM_MENUCHAR,
                MAKEWPARAM(static_cast<uint8_t>(Ch), static_cast<uint16_t>(T.Levels.empty() ? 0 : MF_POPUP)),
                reinterpret_cast<LPARAM>(m));
        // The owner's answer holds the action in the high word and an item position in the low
        // word. The menu is checked again before the answer is used, since the owner may have
        // destroyed it, and a position past the end is dropped.
        action = HIWORD(static_cast<uintptr_t>(r));
        pos = LOWORD(static_cast<uintptr_t>(r));
        if (ValidMenu(m) == nullptr || T.Done) return;
        if (action == MNC_CLOSE) {
            T.Done = true;
            return;
        }
        if (action == MNC_IGNORE) {
            Windows::MessageBeep(0);
            return;
        }
        if (pos >= static_cast<int>(m->Items.size())) return;
    }
    if (T.Levels.empty()) {
        SetBarHot(T, pos, action == MNC_EXECUTE, true);
        // The entry opened no pop-up, so if it is a plain enabled command the letter chooses it.
        if (action == MNC_EXECUTE && !T.BarOpen) {
            const TMenuEntry& e = m->Items[static_cast<size_t>(pos)];
            if (e.SubMenu == nullptr && !Disabled(e)) ChooseAndEnd(T, e.ID);
        }
        return;
    }
    size_t level = T.Levels.size() - 1;
    SetHot(T, level, pos, false);
    if (action == MNC_EXECUTE) Activate(T, level);
}

// With no pop-up open the keys move along the bar; otherwise they act on the deepest pop-up.
void TrackerKey(TTracker& T, WPARAM Key) {
    if (T.Levels.empty()) {
        // The bar is selected from the keyboard, no pop-up open.
        HMENU bar = ValidMenu(T.BarMenu);
        if (!T.Bar || bar == nullptr || bar->Items.empty()) {
            T.Done = true;
            return;
        }
        int n = static_cast<int>(bar->Items.size());
        switch (Key) {
        case VK_LEFT:
            // Adding n keeps the remainder from going negative: with 4 entries, going left from 0
            // gives (0 - 1 + 4) % 4 = 3.
            SetBarHot(T, (T.BarHot - 1 + n) % n, false, false);
            break;
        case VK_RIGHT:
            SetBarHot(T, (T.BarHot + 1) % n, false, false);
            break;
        case VK_DOWN:
        case VK_UP:
        case VK_RETURN: {
            const TMenuEntry& e = bar->Items[static_cast<size_t>(std::max(0, T.BarHot))];
            if (e.SubMenu != nullptr)
                SetBarHot(T, std::max(0, T.BarHot), true, true);
            else if (Key == VK_RETURN && !Disabled(e))
                ChooseAndEnd(T, e.ID);
            break;
        }
        case VK_ESCAPE:
        case VK_MENU:
        case VK_F10:
            T.Done = true;
            break;
        default:
            break;
        }
        return;
    }
    size_t level = T.Levels.size() - 1;
    TLevel& L = T.Levels[level];
    switch (Key) {
    case VK_UP:
        // With nothing highlighted the search starts at 0, so Up lands on the last item. Starting
        // at -1 would skip it.
        SetHot(T, level, FirstSelectable(L.Menu, L.Hot < 0 ? 0 : L.Hot, -1), false);
        break;
    case VK_DOWN:
        SetHot(T, level, FirstSelectable(L.Menu, L.Hot, 1), false);
        break;
    case VK_HOME:
        SetHot(T, level, FirstSelectable(L.Menu, -1, 1), false);
        break;
    case VK_END:
        SetHot(T, level, FirstSelectable(L.Menu, 0, -1), false);
        break;
    case VK_RIGHT:
        // Right opens the highlighted entry's submenu; on any other item it moves to the bar's
        // next entry and opens that. In a menu without a bar it then does nothing.
        if (L.Hot >= 0 && L.Menu->Items[static_cast<size_t>(L.Hot)].SubMenu != nullptr) {
            OpenSubmenu(T, level, true);
        } else if (T.Bar && ValidMenu(T.BarMenu) != nullptr) {
            int n = static_cast<int>(T.BarMenu->Items.size());
            SetBarHot(T, (T.BarHot + 1) % n, true, true);
        }
        break;
    case VK_LEFT:
        // In a submenu Left closes just that submenu. In the first pop-up it moves to the bar's
        // previous entry, wrapping at the start.
        if (level > 0) {
            CloseLevelsFrom(T, level);
        } else if (T.Bar && ValidMenu(T.BarMenu) != nullptr) {
            int n = static_cast<int>(T.BarMenu->Items.size());
            SetBarHot(T, (T.BarHot - 1 + n) % n, true, true);
        }
        break;
    case VK_RETURN:
        Activate(T, level);
        break;
    case VK_ESCAPE:
        // Escape closes one level at a time. When the last one is gone, a bar stays selected so
        // that the arrow keys still work on it, while a menu without a bar ends the loop.
        CloseLevelsFrom(T, level);
        if (T.Levels.empty()) {
            if (T.Bar)
                RedrawBar(T);
            else
                T.Done = true;
        }
        break;
    case VK_MENU:
    case VK_F10:
        T.Done = true;
        break;
    default:
        break;
    }
}

// The items of a pop-up's window that show and lie in Update (the scroll arrows first when the menu
// scrolls): only they are drawn, and only they are sent to an owner that draws them. The owner may
// change the menu while it draws, so the level is looked up again before each item.
void PaintPopupItems(HWND Wnd, HDC DC, const TRect& Update) {
    TLevel* L = LevelOfWindow(Wnd);
    if (L == nullptr || ValidMenu(L->Menu) == nullptr) return;
    const HWND owner = Active->Owner;
    const int saved = Windows::SaveDC(DC);
    // The bands are drawn before the clip region is narrowed to the items' area. After that, an
    // item that is only partly scrolled in cannot paint over an arrow.
    if (L->View.Scrolls) {
        DrawScrollArrows(DC, L->View);
        Windows::IntersectClipRect(DC, L->View.Items.Left, L->View.Items.Top, L->View.Items.Right,
                                   L->View.Items.Bottom);
    }
    TRect wanted;
    IntersectRect(wanted, Update, L->View.Items);
    for (size_t i = 0; i < L->Layout.Rects.size() && i < L->Menu->Items.size(); ++i) {
        L = LevelOfWindow(Wnd);
        if (L == nullptr || ValidMenu(L->Menu) == nullptr || i >= L->Menu->Items.size()) break;
        const TRect item = ShownRect(*L, i);
        // Column bars between columns.
        if (i > 0 && (L->Menu->Items[i].Type & MFT_MENUBARBREAK) != 0) {
            // The bar lies in the 4-pixel gap before the column and spans the items' full height.
            // MFT_MENUBREAK also starts a column but gets no line.
            TRect bar{item.Left - 3, L->View.Items.Top, item.Left - 1, L->View.Items.Bottom};
            Windows::DrawEdge(DC, &bar, EDGE_ETCHED, BF_LEFT);
        }
        TRect shown;
        if (!IntersectRect(shown, item, wanted)) continue;
        DrawPopupItem(DC, L->Menu, owner, static_cast<int>(i), item, L->Layout, static_cast<int>(i) == L->Hot,
                      ODA_DRAWENTIRE);
    }
    Windows::RestoreDC(DC, saved);
}

// The window procedure of the pop-ups. It refuses activation on a click, so the owner keeps the
// activation and its title bar stays lit. Erasing is reported as done because WM_PAINT fills the
// whole client area, which avoids a flash between the two.
LRESULT PopupProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    switch (Msg) {
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = Windows::BeginPaint(Wnd, ps);
        TRect r;
        Windows::GetClientRect(Wnd, r);
        Windows::FillRect(dc, &r, Windows::GetSysColorBrush(COLOR_MENU));
        PaintPopupItems(Wnd, dc, ps.rcPaint);
        TRect frame = r;
        Windows::DrawEdge(dc, &frame, EDGE_RAISED, BF_RECT);
        Windows::EndPaint(Wnd, ps);
        return 0;
    }
    default:
        return Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
    }
}

// The hidden window that holds the capture. It turns mouse messages into screen coordinates for
// TrackerMouse. The wheel is left out because RunLoop handles it before dispatching.
LRESULT TrackerProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (Active != nullptr && Active->Msg == Wnd) {
        if ((Msg >= WM_MOUSEFIRST && Msg <= WM_MOUSELAST && Msg != WM_MOUSEWHEEL) ||
            (Msg >= WM_NCMOUSEMOVE && Msg <= WM_NCMBUTTONDBLCLK)) {
            TPoint p = LParamToPoint(LParam);
            // Client mouse messages carry client coordinates and need converting; the non-client
            // ones are in screen coordinates already.
            if (Msg < WM_NCMOUSEMOVE || Msg > WM_NCMBUTTONDBLCLK) Windows::ClientToScreen(Wnd, p);
            // Both message ranges are numbered in the same order, so a shift maps one onto the
            // other: WM_NCLBUTTONDOWN is one above WM_NCMOUSEMOVE and becomes WM_LBUTTONDOWN, one
            // above WM_MOUSEMOVE.
            UINT m = Msg >= WM_NCMOUSEMOVE && Msg <= WM_NCMBUTTONDBLCLK ? Msg - WM_NCMOUSEMOVE + WM_MOUSEMOVE
                                                                        : Msg;
            TrackerMouse(*Active, m, p);
            return 0;
        }
        // Once another window has the capture, a click elsewhere could no longer be seen to
        // dismiss the menu, so the loop ends.
        if (Msg == WM_CANCELMODE || (Msg == WM_CAPTURECHANGED && reinterpret_cast<HWND>(LParam) != Wnd)) {
            Active->Done = true;
            return 0;
        }
    }
    return Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
}

void EnsureClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    WNDCLASS wc;
    wc.style = CS_SAVEBITS | CS_DBLCLKS;
    wc.lpfnWndProc = PopupProc;
    wc.hCursor = Windows::LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = PopupClass;
    Windows::RegisterClass(wc);
    WNDCLASS tc;
    tc.lpfnWndProc = TrackerProc;
    tc.lpszClassName = TrackerClass;
    Windows::RegisterClass(tc);
}

// Runs the loop until an item is chosen or the menu is dismissed.
void RunLoop(TTracker& T) {
    while (!T.Done) {
        while (!T.PendingHooks.empty() && !T.Done) {
            HWND w = T.PendingHooks.front();
            // The entry is removed before the hook runs, because the hook may open further pop-ups
            // that add to this list. A pop-up closed in the meantime has no level and is skipped.
            T.PendingHooks.erase(T.PendingHooks.begin());
            TLevel* L = LevelOfWindow(w);
            if (L != nullptr && PopupShownHook) PopupShownHook(w, L->Menu);
        }
        if (T.Done) break;
        // The loop ends without a choice when the owner or the tracker window is gone, when a menu
        // without a bar has no pop-up left, or when the capture was lost.
        if (!Windows::IsWindow(T.Owner) || !Windows::IsWindow(T.Msg)) break;
        if (T.Levels.empty() && !T.Bar) break;
        if (Windows::GetCapture() != T.Msg) break;
        MSG m;
        if (!Windows::PeekMessageEx(m, nullptr, 0, 0, PM_REMOVE)) {
            // Waits in short spans so that the checks above are repeated even when no message
            // arrives.
            Windows::WaitMessageEx(50);
            continue;
        }
        if (m.message == WM_QUIT) {
            // The quit message has been taken from the queue here, so it is posted again for the
            // loop outside to see.
            Windows::PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        switch (m.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            TrackerKey(T, m.wParam);
            // Digits, letters and the space bar are translated so that they come back as WM_CHAR
            // for the mnemonics. The arrow keys, Enter and Escape have codes below '0' and have
            // been dealt with fully by TrackerKey.
            if (!T.Done && (m.wParam >= '0' || m.wParam == VK_SPACE)) Windows::TranslateMessage(m);
            continue;
        case WM_CHAR:
        case WM_SYSCHAR:
            TrackerChar(T, static_cast<char>(m.wParam));
            continue;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            continue;
        case WM_MOUSEWHEEL:
            TrackerWheel(T, GET_WHEEL_DELTA_WPARAM(m.wParam), LParamToPoint(m.lParam));
            continue;
        default:
            break;
        }
        // Other messages are dispatched as usual, so windows go on painting and timers run while a
        // menu is open. Mouse messages reach TrackerProc this way.
        Windows::TranslateMessage(m);
        Windows::DispatchMessage(m);
    }
}

// Enters the menu loop: the tracker window takes the capture and the owner hears WM_ENTERMENULOOP.
void EnterLoop(TTracker& T, bool IsPopup) {
    // T belongs to the caller and Active points to it from here on, so each call must be followed
    // by Finish before T goes out of scope.
    EnsureClasses();
    Active = &T;
    T.Msg = Windows::CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, TrackerClass, "", WS_POPUP, 0, 0, 0,
                                    0, nullptr, nullptr, HInstance, nullptr);
    Windows::SetCapture(T.Msg);
    Windows::SendMessage(T.Owner, WM_ENTERMENULOOP, IsPopup ? 1 : 0, 0);
}

void Finish(TTracker& T, bool IsPopup) {
    // An Alt pressed in the loop (which ends it) is no tap of the bar when it comes up afterwards.
    TakeAltTap();
    CloseLevelsFrom(T, 0);
    bool bar = T.Bar;
    // PaintMenuBar takes its highlight from Active and its Bar flag. Clearing the flag before the
    // redraw makes the bar draw without a selected entry.
    T.Bar = false;
    if (bar && Windows::IsWindow(T.BarWnd))
        Windows::RedrawWindow(T.BarWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    HWND msg = T.Msg;
    // Cleared before the capture is released and the window destroyed, so that TrackerProc no
    // longer treats the resulting messages as part of a menu loop.
    Active = nullptr;
    if (Windows::GetCapture() == msg) Windows::ReleaseCapture();
    if (Windows::IsWindow(msg)) Windows::DestroyWindow(msg);
    if (Windows::IsWindow(T.Owner)) {
        // An item word of 0 with flags 0xFFFF and no menu handle is the platform's sign that the
        // menu has closed, on which an owner can clear its status text.
        if (!T.NoNotify) Windows::SendMessage(T.Owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        Windows::SendMessage(T.Owner, WM_EXITMENULOOP, IsPopup ? 1 : 0, 0);
    }
}

// Item is the bar entry to select (-1: none); Letter, when not 0, is typed into the bar instead, once
// the loop has started, as within the loop: the entry whose accelerator it is, else the owner's answer
// to WM_MENUCHAR (an owner-drawn entry's letter is known to its owner only). A letter that selects
// nothing ends the loop.
void StartBarTracking(HWND Wnd, int Item, bool Open, bool Keyboard, char Letter = 0) {
    HWND w = Valid(Wnd);
    // A second loop is not started inside a running one, and a window without a live menu has
    // nothing to track.
    if (w == nullptr || Active != nullptr || ValidMenu(w->Menu) == nullptr) return;
    TTracker t;
    t.Owner = w;
    t.Bar = true;
    t.BarWnd = w;
    t.BarMenu = w->Menu;
    EnterLoop(t, false);
    // The owner may rebuild or destroy the menu while it handles this message, so the menu and the
    // entry's position are checked afterwards.
    Windows::SendMessage(w, WM_INITMENU, reinterpret_cast<WPARAM>(t.BarMenu), 0);
    if (Letter != 0) {
        if (ValidMenu(t.BarMenu) != nullptr) TrackerChar(t, Letter);
        if (t.BarHot < 0) t.Done = true;
    } else if (ValidMenu(t.BarMenu) != nullptr && Item >= 0 &&
               Item < static_cast<int>(t.BarMenu->Items.size())) {
        SetBarHot(t, Item, Open, Keyboard);
        // The letter of an item of the bar that opens no menu chooses it, as within the menu loop.
        const TMenuEntry& e = t.BarMenu->Items[static_cast<size_t>(Item)];
        if (Open && Keyboard && e.SubMenu == nullptr && !Disabled(e)) ChooseAndEnd(t, e.ID);
    } else {
        t.Done = true;
    }
    if (!t.Done) RunLoop(t);
    // Runs even if the loop was never entered, because EnterLoop has set Active and taken the
    // capture.
    Finish(t, false);
    // Posted instead of sent, so the command is handled from the ordinary message loop. The owner
    // may be gone by now and is checked first.
    if (t.Chosen && Windows::IsWindow(w))
        Windows::PostMessage(w, WM_COMMAND, MAKEWPARAM(static_cast<uint16_t>(t.ChosenId), 0), 0);
}

// The caller owns the new menu until it becomes another menu's submenu; from then on DestroyMenu
// on that menu frees it too. Attaching it to a window does not pass it on, as MenuWindowDestroyed
// only unlinks it.
HMENU NewMenu(bool Popup) {
    Winint::EnsureStarted();
    auto* m = new HMENU__;
    m->Popup = Popup;
    LiveMenus().insert(m);
    return m;
}

bool InsertEntry(HMENU Menu, UINT Position, bool ByPosition, TMenuEntry E, const char* Call) {
    HMENU m = ValidMenu(Menu);
    if (m == nullptr) return false;
    Paintcheck::ChangingMenu(Call);
    size_t at = m->Items.size();
    if (ByPosition) {
        // The value 0xFFFFFFFF means at the end. A larger position than the menu has is also taken
        // as the end: position 10 in a menu of 3 items inserts at 3.
        if (Position != 0xFFFFFFFFu) at = std::min<size_t>(Position, m->Items.size());
    } else {
        HMENU owner = nullptr;
        int pos = -1;
        // By command the new item goes in front of the one found, in the menu that holds it, which
        // may be a submenu. If none is found, it is added at the end of the given menu.
        if (FindEntry(m, Position, MF_BYCOMMAND, &owner, &pos) != nullptr) {
            m = owner;
            at = static_cast<size_t>(pos);
        }
    }
    m->Items.insert(m->Items.begin() + static_cast<std::ptrdiff_t>(at), std::move(E));
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// The hooks of the non-client area.

namespace Winint {

// The hook is left out while a paint is running, so that painting works on the menus as they are.
void LayOutMenus() {
    if (LayOutMenusHook != nullptr && !Paintcheck::Painting()) LayOutMenusHook();
}

// Tells CallWindowProc which messages are about to draw a menu: the frame of a window with a live
// bar, or the paint of an open pop-up. It can then run LayOutMenus before the painting starts.
bool PaintsMenu(HWND Wnd, UINT Msg) {
    if (Msg == WM_NCPAINT) {
        HWND w = Valid(Wnd);
        return w != nullptr && ValidMenu(w->Menu) != nullptr;
    }
    return Msg == WM_PAINT && Active != nullptr && LevelOfWindow(Wnd) != nullptr;
}

// The bar may wrap, so its height depends on the window's width. A width below 1 is raised to 1.
// Without a live menu the bar takes no room.
int MenuBarHeight(HWND Wnd, int Width) {
    HWND w = Valid(Wnd);
    if (w == nullptr || ValidMenu(w->Menu) == nullptr) return 0;
    return LayoutBar(w->Menu, w, std::max(Width, 1)).Height;
}

void PaintMenuBar(HWND Wnd, HDC DC, const TRect& Bar) {
    HWND w = Valid(Wnd);
    HMENU m = w != nullptr ? ValidMenu(w->Menu) : nullptr;
    if (m == nullptr) return;
    Windows::FillRect(DC, &Bar, Windows::GetSysColorBrush(COLOR_MENU));
    TBarLayout l = LayoutBar(m, w, Bar.Width());
    bool tracking = Active != nullptr && Active->Bar && Active->BarWnd == w;
    HGDIOBJ oldFont = Windows::SelectObject(DC, MenuFont(false, w));
    for (size_t i = 0; i < l.Rects.size() && i < m->Items.size(); ++i) {
        TRect r = l.Rects[i];
        OffsetRect(r, Bar.Left, Bar.Top);
        const TMenuEntry& e = m->Items[i];
        bool hot = tracking && Active->BarHot == static_cast<int>(i);
        bool open = hot && Active->BarOpen;
        if ((e.Type & MFT_OWNERDRAW) != 0) {
            SendDrawItem(w, m, e, DC, r, ODA_DRAWENTIRE,
                         OwnerDrawState(e, open) | (hot && !open ? ODS_HOTLIGHT : 0u) |
                             (Windows::GetActiveWindow() == w ? 0u : ODS_INACTIVE));
            // Drawing ran the owner's code, which may have replaced or destroyed the menu. The
            // handle is taken afresh from the window, and the loop's condition checks the index
            // against the new item count.
            m = ValidMenu(w->Menu);
            if (m == nullptr) break;
            continue;
        }
        if (Separator(e)) continue;
        TRect t = r;
        if (hot) {
            TRect edge = r;
            Windows::DrawEdge(DC, &edge, open ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
            // The text moves one pixel down and to the right together with the sunken edge, so the
            // open entry looks pressed.
            if (open) OffsetRect(t, 1, 1);
        }
        DrawMenuText(DC, e.Text, t, DT_SINGLELINE | DT_VCENTER | DT_CENTER, Disabled(e), false);
    }
    Windows::SelectObject(DC, oldFont);
}

void MenuBarPress(HWND Wnd, TPoint ScreenPoint) {
    HWND w = Valid(Wnd);
    if (w == nullptr || ValidMenu(w->Menu) == nullptr || Active != nullptr) return;
    TRect bar = MenuBarRect(w);
    TPoint o = WindowScreenOrigin(w);
    TBarLayout l = LayoutBar(w->Menu, w, bar.Width());
    for (size_t i = 0; i < l.Rects.size(); ++i) {
        TRect r = l.Rects[i];
        OffsetRect(r, bar.Left + o.X, bar.Top + o.Y);
        if (PtInRect(r, ScreenPoint)) {
            StartBarTracking(w, static_cast<int>(i), true, false);
            return;
        }
    }
}

// WM_SYSKEYDOWN selects the first entry without opening it; for another message, Key is taken as
// the typed letter. True means that the key was used. A window without entries in its bar, or a
// loop already running, leaves the key to the caller.
bool MenuBarKey(HWND Wnd, UINT Msg, WPARAM Key, LPARAM) {
    HWND w = Valid(Wnd);
    if (w == nullptr || ValidMenu(w->Menu) == nullptr || Active != nullptr || w->Menu->Items.empty())
        return false;
    if (Msg == WM_SYSKEYDOWN) {
        StartBarTracking(w, 0, false, true);
        return true;
    }
    StartBarTracking(w, -1, true, true, static_cast<char>(Key));
    return true;
}

// Unlinks the window and its menu from each other without destroying the menu. A loop running for
// this window is told to end. Wnd is read directly, so it must still point to the window's data.
void MenuWindowDestroyed(HWND Wnd) {
    if (Wnd->Menu != nullptr) {
        if (HMENU m = ValidMenu(Wnd->Menu)) m->Window = nullptr;
        Wnd->Menu = nullptr;
    }
    if (Active != nullptr && Active->Owner == Wnd) Active->Done = true;
}

} // namespace Winint

// ---------------------------------------------------------------------------------------------------

namespace Windows {

HMENU CreateMenu() {
    return NewMenu(false);
}

HMENU CreatePopupMenu() {
    return NewMenu(true);
}

bool DestroyMenu(HMENU Menu) {
    HMENU m = ValidMenu(Menu);
    if (m == nullptr) return false;
    Paintcheck::ChangingMenu("DestroyMenu");
    // The handle leaves the live set before the submenus are destroyed. If a submenu leads back to
    // this menu, the inner call finds it no longer valid and returns, so the recursion ends.
    LiveMenus().erase(m);
    for (TMenuEntry& e : m->Items)
        if (e.SubMenu != nullptr) DestroyMenu(e.SubMenu);
    // The window that shows this menu as its bar must not keep the handle once the object is
    // deleted.
    if (HWND w = Valid(m->Window)) {
        if (w->Menu == m) w->Menu = nullptr;
    }
    delete m;
    return true;
}

bool IsMenu(HMENU Menu) {
    return ValidMenu(Menu) != nullptr;
}

HMENU LoadMenu(HINSTANCE Instance, const char* Name) {
    // The one menu resource here: the system's edit menu, resource 1 of "user32.dll", a bar whose first
    // submenu holds the edit commands.
    if (Instance == nullptr || Instance != FindLibrary("user32.dll") ||
        reinterpret_cast<uintptr_t>(Name) != 1)
        return nullptr;
    struct TItem {
        UINT Id; // 0: a separator
        const char* Text;
    };
    static const TItem items[] = {{772, "&Undo"},  {0, nullptr},     {768, "Cu&t"}, {769, "&Copy"},
                                  {770, "&Paste"}, {771, "&Delete"}, {0, nullptr},  {177, "Select &All"}};
    // Each call builds a new menu that the caller owns. Destroying the bar destroys the pop-up
    // with it, since it hangs from the bar's entry.
    HMENU bar = CreateMenu();
    HMENU popup = CreatePopupMenu();
    for (const TItem& i : items)
        AppendMenu(popup, i.Id == 0 ? MF_SEPARATOR : MF_STRING, i.Id, i.Text);
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "Edit");
    return bar;
}

bool AppendMenu(HMENU Menu, UINT Flags, UINT_PTR NewItem, const char* Item) {
    return InsertEntry(Menu, 0xFFFFFFFFu, true, EntryFromFlags(Flags, NewItem, Item), "AppendMenu");
}

bool InsertMenu(HMENU Menu, UINT Position, UINT Flags, UINT_PTR NewItem, const char* Item) {
    return InsertEntry(Menu, Position, (Flags & MF_BYPOSITION) != 0, EntryFromFlags(Flags, NewItem, Item),
                       "InsertMenu");
}

bool ModifyMenu(HMENU Menu, UINT Position, UINT Flags, UINT_PTR NewItem, const char* Item) {
    TMenuEntry* e = FindEntry(Menu, Position, Flags);
    if (e == nullptr) return false;
    HMENU oldSub = e->SubMenu;
    TMenuEntry n = EntryFromFlags(Flags, NewItem, Item);
    // The flags have no way to pass check mark bitmaps, so the item keeps the ones it had. The
    // rest is replaced, including the state bits.
    n.Checked = e->Checked;
    n.Unchecked = e->Unchecked;
    if (n == *e) return true;
    Paintcheck::ChangingMenu("ModifyMenu");
    // A submenu that the item no longer refers to is destroyed with its content. Passing the same
    // submenu again keeps it.
    if (oldSub != nullptr && oldSub != n.SubMenu) DestroyMenu(oldSub);
    *e = n;
    return true;
}

bool DeleteMenu(HMENU Menu, UINT Position, UINT Flags) {
    HMENU owner = nullptr;
    int pos = -1;
    TMenuEntry* e = FindEntry(Menu, Position, Flags, &owner, &pos);
    if (e == nullptr) return false;
    Paintcheck::ChangingMenu("DeleteMenu");
    // The handle is copied first because erasing the entry makes e invalid. The submenu is
    // destroyed after its entry is gone, so the menu does not refer to it meanwhile.
    HMENU sub = e->SubMenu;
    owner->Items.erase(owner->Items.begin() + pos);
    if (sub != nullptr) DestroyMenu(sub);
    return true;
}

// Unlike DeleteMenu this leaves the entry's submenu alive. The caller then owns it and can insert
// it elsewhere or destroy it.
bool RemoveMenu(HMENU Menu, UINT Position, UINT Flags) {
    HMENU owner = nullptr;
    int pos = -1;
    if (FindEntry(Menu, Position, Flags, &owner, &pos) == nullptr) return false;
    Paintcheck::ChangingMenu("RemoveMenu");
    owner->Items.erase(owner->Items.begin() + pos);
    return true;
}

namespace {

// Copies the fields named in fMask and leaves the others as they are. With MIIM_TYPE the meaning
// of dwTypeData follows fType: text for a plain item, a bitmap handle for a bitmap item.
void ApplyInfo(TMenuEntry& E, const MENUITEMINFOA* Info) {
    UINT mask = Info->fMask;
    if ((mask & MIIM_TYPE) != 0) {
        E.Type = Info->fType;
        if ((Info->fType & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW)) == 0)
            E.Text = Info->dwTypeData != nullptr ? Info->dwTypeData : "";
        else if ((Info->fType & MFT_OWNERDRAW) != 0 && Info->dwTypeData != nullptr)
            E.Text = Info->dwTypeData; // kept for GetMenuString; the owner draws the entry
        else if ((Info->fType & MFT_BITMAP) != 0)
            E.Bitmap = reinterpret_cast<HBITMAP>(Info->dwTypeData);
    }
    if ((mask & MIIM_FTYPE) != 0) E.Type = Info->fType;
    if ((mask & MIIM_STRING) != 0) E.Text = Info->dwTypeData != nullptr ? Info->dwTypeData : "";
    // The structure may come from a caller that uses a shorter form without hbmpItem. cbSize tells
    // whether the field is there, and without it the field is not read.
    if ((mask & MIIM_BITMAP) != 0 && (Info->cbSize >= 48 || Info->cbSize == sizeof(MENUITEMINFOA)))
        E.Bitmap = Info->hbmpItem;
    if ((mask & MIIM_STATE) != 0) E.State = Info->fState;
    if ((mask & MIIM_ID) != 0) E.ID = Info->wID;
    if ((mask & MIIM_SUBMENU) != 0) {
        E.SubMenu = Info->hSubMenu;
        if (HMENU s = ValidMenu(E.SubMenu)) s->Popup = true;
    }
    if ((mask & MIIM_CHECKMARKS) != 0) {
        E.Checked = Info->hbmpChecked;
        E.Unchecked = Info->hbmpUnchecked;
    }
    if ((mask & MIIM_DATA) != 0) E.Data = Info->dwItemData;
}

} // namespace

bool InsertMenuItem(HMENU Menu, UINT Item, bool ByPosition, const MENUITEMINFOA* Info) {
    if (Info == nullptr) return false;
    TMenuEntry e;
    ApplyInfo(e, Info);
    return InsertEntry(Menu, Item, ByPosition, std::move(e), "InsertMenuItem");
}

bool GetMenuItemInfo(HMENU Menu, UINT Item, bool ByPosition, MENUITEMINFOA* Info) {
    if (Info == nullptr) return false;
    TMenuEntry* e = FindEntry(Menu, Item, ByPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (e == nullptr) return false;
    UINT mask = Info->fMask;
    if ((mask & (MIIM_TYPE | MIIM_FTYPE)) != 0) Info->fType = e->Type;
    if ((mask & MIIM_STATE) != 0) Info->fState = e->State;
    if ((mask & MIIM_ID) != 0) Info->wID = e->ID;
    if ((mask & MIIM_SUBMENU) != 0) Info->hSubMenu = e->SubMenu;
    if ((mask & MIIM_CHECKMARKS) != 0) {
        Info->hbmpChecked = e->Checked;
        Info->hbmpUnchecked = e->Unchecked;
    }
    if ((mask & MIIM_DATA) != 0) Info->dwItemData = e->Data;
    if ((mask & MIIM_BITMAP) != 0 && (Info->cbSize >= 48 || Info->cbSize == sizeof(MENUITEMINFOA)))
        Info->hbmpItem = e->Bitmap;
    bool wantsText =
        (mask & MIIM_STRING) != 0 ||
        ((mask & MIIM_TYPE) != 0 && (e->Type & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW)) == 0);
    if (wantsText) {
        // With a buffer, at most cch - 1 characters are copied and a zero is added: "Open" with
        // cch 4 gives "Ope" and sets cch to 3. Without one, cch returns the length without the
        // zero, so the caller has to allocate one more.
        if (Info->dwTypeData != nullptr && Info->cch > 0) {
            size_t n = std::min<size_t>(e->Text.size(), Info->cch - 1);
            std::memcpy(Info->dwTypeData, e->Text.data(), n);
            Info->dwTypeData[n] = 0;
            Info->cch = static_cast<UINT>(n);
        } else {
            Info->cch = static_cast<UINT>(e->Text.size());
        }
    } else if ((mask & MIIM_TYPE) != 0 && (e->Type & MFT_OWNERDRAW) != 0) {
        Info->dwTypeData = reinterpret_cast<char*>(e->Data);
    }
    return true;
}

bool SetMenuItemInfo(HMENU Menu, UINT Item, bool ByPosition, const MENUITEMINFOA* Info) {
    if (Info == nullptr) return false;
    TMenuEntry* e = FindEntry(Menu, Item, ByPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (e == nullptr) return false;
    // The change is made on a copy, so that setting the same values again is not reported as a
    // change. Unlike ModifyMenu, a submenu that is replaced here is not destroyed.
    TMenuEntry n = *e;
    ApplyInfo(n, Info);
    if (n == *e) return true;
    Paintcheck::ChangingMenu("SetMenuItemInfo");
    *e = std::move(n);
    return true;
}

int GetMenuItemCount(HMENU Menu) {
    HMENU m = ValidMenu(Menu);
    return m == nullptr ? -1 : static_cast<int>(m->Items.size());
}

// A submenu entry gives the same value as a bad position, since it has no command to identify.
UINT GetMenuItemID(HMENU Menu, int Position) {
    HMENU m = ValidMenu(Menu);
    if (m == nullptr || Position < 0 || Position >= static_cast<int>(m->Items.size())) return 0xFFFFFFFFu;
    const TMenuEntry& e = m->Items[static_cast<size_t>(Position)];
    return e.SubMenu != nullptr ? 0xFFFFFFFFu : e.ID;
}

HMENU GetSubMenu(HMENU Menu, int Position) {
    HMENU m = ValidMenu(Menu);
    if (m == nullptr || Position < 0 || Position >= static_cast<int>(m->Items.size())) return nullptr;
    return m->Items[static_cast<size_t>(Position)].SubMenu;
}

UINT GetMenuState(HMENU Menu, UINT Id, UINT Flags) {
    TMenuEntry* e = FindEntry(Menu, Id, Flags);
    if (e == nullptr) return 0xFFFFFFFFu;
    UINT r = (e->State & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT)) |
             (e->Type & (MF_MENUBREAK | MF_MENUBARBREAK | MF_SEPARATOR | MF_OWNERDRAW | MF_BITMAP));
    if ((e->Type & MFT_SEPARATOR) != 0) r |= MF_SEPARATOR;
    // For a submenu the low byte holds the flags and the next byte the number of its items, at
    // most 255. A submenu with 5 items gives 0x0500 combined with the flags. A submenu handle that
    // is no longer alive counts as 0 items.
    if (e->SubMenu != nullptr) {
        HMENU s = ValidMenu(e->SubMenu);
        r = (r & 0xFF) | MF_POPUP |
            ((s != nullptr ? static_cast<UINT>(std::min<size_t>(s->Items.size(), 255)) : 0u) << 8);
    }
    return r;
}

int GetMenuString(HMENU Menu, UINT Item, char* Buffer, int MaxCount, UINT Flags) {
    TMenuEntry* e = FindEntry(Menu, Item, Flags);
    if (e == nullptr || (e->Type & (MFT_SEPARATOR | MFT_BITMAP)) != 0) {
        if (Buffer != nullptr && MaxCount > 0) Buffer[0] = 0;
        return 0;
    }
    // Without a buffer the call asks for the length, which does not count the final zero.
    if (Buffer == nullptr || MaxCount <= 0) return static_cast<int>(e->Text.size());
    return CopyToBuffer(e->Text, Buffer, MaxCount);
}

// Check carries both the new state and the way the item is addressed. The result is the state
// before the call, or 0xFFFFFFFF when there is no such item.
DWORD CheckMenuItem(HMENU Menu, UINT Item, UINT Check) {
    TMenuEntry* e = FindEntry(Menu, Item, Check);
    if (e == nullptr) return 0xFFFFFFFFu;
    DWORD old = e->State & MF_CHECKED;
    const UINT state = (Check & MF_CHECKED) != 0 ? e->State | MFS_CHECKED : e->State & ~MFS_CHECKED;
    if (state != e->State) Paintcheck::ChangingMenu("CheckMenuItem");
    e->State = state;
    return old;
}

int EnableMenuItem(HMENU Menu, UINT Item, UINT Enable) {
    TMenuEntry* e = FindEntry(Menu, Item, Enable);
    if (e == nullptr) return -1;
    int old = static_cast<int>(e->State & (MF_GRAYED | MF_DISABLED));
    // Both bits are replaced together, so passing neither of them enables the item. The other
    // state bits stay.
    const UINT state = (e->State & ~(MF_GRAYED | MF_DISABLED)) | (Enable & (MF_GRAYED | MF_DISABLED));
    if (state != e->State) Paintcheck::ChangingMenu("EnableMenuItem");
    e->State = state;
    return old;
}

bool CheckMenuRadioItem(HMENU Menu, UINT First, UINT Last, UINT Check, UINT Flags) {
    HMENU m = ValidMenu(Menu);
    if (m == nullptr) return false;
    bool found = false;
    // The radio flag is set on the chosen item and stays on items that lose their check. It does
    // not show there, since the bullet is drawn for checked items.
    auto mark = [&found](TMenuEntry& E, bool On) {
        found |= On;
        const UINT type = On ? E.Type | MFT_RADIOCHECK : E.Type;
        const UINT state = On ? (E.State | MFS_CHECKED) : (E.State & ~MFS_CHECKED);
        if (type != E.Type || state != E.State) Paintcheck::ChangingMenu("CheckMenuRadioItem");
        E.Type = type;
        E.State = state;
    };
    if ((Flags & MF_BYPOSITION) != 0) {
        for (UINT i = First; i <= Last && i < m->Items.size(); ++i)
            mark(m->Items[i], i == Check);
        return found;
    }
    // By command only the plain items of this menu are looked at; submenus are not searched. An
    // item outside the range from First to Last keeps its check.
    for (TMenuEntry& e : m->Items)
        if (e.SubMenu == nullptr && e.ID >= First && e.ID <= Last) mark(e, e.ID == Check);
    return found;
}

bool SetMenuDefaultItem(HMENU Menu, UINT Item, UINT ByPos) {
    HMENU m = ValidMenu(Menu);
    if (m == nullptr) return false;
    TMenuEntry* e =
        Item == 0xFFFFFFFFu ? nullptr : FindEntry(m, Item, ByPos != 0 ? MF_BYPOSITION : MF_BYCOMMAND);
    // Whether anything will change is worked out before the flags are touched, so that naming the
    // present default again is not reported as a change.
    bool changes = e != nullptr && (e->State & MFS_DEFAULT) == 0;
    for (const TMenuEntry& other : m->Items)
        changes = changes || (&other != e && (other.State & MFS_DEFAULT) != 0);
    if (changes) Paintcheck::ChangingMenu("SetMenuDefaultItem");
    for (TMenuEntry& other : m->Items)
        other.State &= ~MFS_DEFAULT;
    // The value 0xFFFFFFFF asks for no default item, so clearing the flags above was the whole
    // task.
    if (Item == 0xFFFFFFFFu) return true;
    if (e == nullptr) return false;
    e->State |= MFS_DEFAULT;
    return true;
}

UINT GetMenuDefaultItem(HMENU Menu, UINT ByPos, UINT) {
    HMENU m = ValidMenu(Menu);
    if (m == nullptr) return 0xFFFFFFFFu;
    for (size_t i = 0; i < m->Items.size(); ++i)
        if ((m->Items[i].State & MFS_DEFAULT) != 0) return ByPos != 0 ? static_cast<UINT>(i) : m->Items[i].ID;
    return 0xFFFFFFFFu;
}

bool HiliteMenuItem(HMENU Menu, UINT Item, UINT Hilite) {
    TMenuEntry* e = FindEntry(Menu, Item, Hilite);
    if (e == nullptr) return false;
    const UINT state = (Hilite & MF_HILITE) != 0 ? e->State | MFS_HILITE : e->State & ~MFS_HILITE;
    if (state != e->State) Paintcheck::ChangingMenu("HiliteMenuItem");
    e->State = state;
    return true;
}

// Only the handles are stored. Destroying a menu does not delete its items' bitmaps, so the caller
// goes on owning them and must keep them for as long as the menu uses them.
bool SetMenuItemBitmaps(HMENU Menu, UINT Position, UINT Flags, HBITMAP Unchecked, HBITMAP Checked) {
    TMenuEntry* e = FindEntry(Menu, Position, Flags);
    if (e == nullptr) return false;
    if (e->Unchecked != Unchecked || e->Checked != Checked) Paintcheck::ChangingMenu("SetMenuItemBitmaps");
    e->Unchecked = Unchecked;
    e->Checked = Checked;
    return true;
}

// The width is in the low word and the height in the high word.
LONG GetMenuCheckMarkDimensions() {
    return static_cast<LONG>(MAKELONG(static_cast<uint16_t>(GetSystemMetrics(SM_CXMENUCHECK)),
                                      static_cast<uint16_t>(GetSystemMetrics(SM_CYMENUCHECK))));
}

bool SetMenu(HWND Wnd, HMENU Menu) {
    HWND w = Valid(Wnd);
    // A child window cannot have a menu bar. A null Menu takes the bar away, while a handle that
    // is not alive is refused and leaves the present bar in place.
    if (w == nullptr || (w->Style & WS_CHILD) != 0) return false;
    HMENU m = nullptr;
    if (Menu != nullptr) {
        m = ValidMenu(Menu);
        if (m == nullptr) return false;
    }
    if (m != ValidMenu(w->Menu)) Paintcheck::Changing(w, "SetMenu");
    // The menu that was attached before is unlinked but stays alive, so the caller must destroy it
    // or use it again.
    if (HMENU old = ValidMenu(w->Menu)) old->Window = nullptr;
    w->Menu = m;
    if (m != nullptr) m->Window = w;
    // A bar with another height changes the size of the client area, so the frame is computed anew
    // before it is redrawn.
    RecalcFrame(w);
    RedrawWindow(w, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    return true;
}

HMENU GetMenu(HWND Wnd) {
    HWND w = Valid(Wnd);
    return w != nullptr ? ValidMenu(w->Menu) : nullptr;
}

bool DrawMenuBar(HWND Wnd) {
    HWND w = Valid(Wnd);
    if (w == nullptr || w->Menu == nullptr) return false;
    Paintcheck::Changing(w, "DrawMenuBar");
    RecalcFrame(w);
    RedrawWindow(w, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    return true;
}

BOOL TrackPopupMenu(HMENU Menu, UINT Flags, int X, int Y, int, HWND Owner, const TRect* Rect) {
    HMENU m = ValidMenu(Menu);
    HWND owner = Valid(Owner);
    if (m == nullptr || owner == nullptr) return 0;
    // Loops do not nest. With TPM_RECURSE the running menu is told to end, and this call still
    // opens nothing.
    if (Active != nullptr) {
        if ((Flags & TPM_RECURSE) == 0) return 0;
        Active->Done = true;
        return 0;
    }
    TTracker t;
    t.Owner = owner;
    t.Flags = Flags;
    t.NoNotify = (Flags & TPM_NONOTIFY) != 0;
    EnterLoop(t, true);
    OpenPopup(t, m, TPoint{X, Y}, Flags, 0, Rect);
    // If the owner destroyed the menu while it was opening, there is no level and the loop is
    // skipped. Finish runs either way to undo EnterLoop.
    if (!t.Levels.empty()) RunLoop(t);
    Finish(t, true);
    if (!t.Chosen) return 0;
    // With TPM_RETURNCMD the caller gets the identifier itself and no WM_COMMAND is posted.
    // Without it the result just says that something was chosen.
    if ((Flags & TPM_RETURNCMD) != 0) return static_cast<BOOL>(t.ChosenId);
    if (Windows::IsWindow(owner) && !t.NoNotify)
        Windows::PostMessage(owner, WM_COMMAND, MAKEWPARAM(static_cast<uint16_t>(t.ChosenId), 0), 0);
    return 1;
}

BOOL TrackPopupMenuEx(HMENU Menu, UINT Flags, int X, int Y, HWND Owner, const TPMPARAMS* Params) {
    return TrackPopupMenu(Menu, Flags, X, Y, 0, Owner, Params != nullptr ? &Params->rcExclude : nullptr);
}

bool EndMenu() {
    if (Active == nullptr) return false;
    // Done alone would be noticed only after the loop's wait, so an empty message is posted to
    // wake it.
    Active->Done = true;
    Windows::PostMessage(Active->Msg, WM_NULL, 0, 0);
    return true;
}

bool GetMenuItemRect(HWND Wnd, HMENU Menu, UINT Item, TRect& Rect) {
    HMENU m = ValidMenu(Menu);
    if (m == nullptr || Item >= m->Items.size()) return false;
    if (Active != nullptr)
        for (TLevel& l : Active->Levels)
            if (l.Menu == m && Item < l.Layout.Rects.size()) {
                // An open pop-up answers first, with the item where it shows now. For an item that
                // is scrolled out, the rectangle lies outside the visible items' area.
                Rect = ShownRect(l, Item);
                OffsetRect(Rect, l.Screen.Left, l.Screen.Top);
                return true;
            }
    HWND w = Valid(Wnd);
    if (w != nullptr && w->Menu == m) {
        TRect bar = MenuBarRect(w);
        TBarLayout l = LayoutBar(m, w, bar.Width());
        Rect = l.Rects[Item];
        TPoint o = WindowScreenOrigin(w);
        OffsetRect(Rect, bar.Left + o.X, bar.Top + o.Y);
        return true;
    }
    return false;
}

int MenuItemFromPoint(HWND Wnd, HMENU Menu, TPoint ScreenPoint) {
    HMENU m = ValidMenu(Menu);
    if (m == nullptr) return -1;
    // A showing pop-up: only an item that shows is there (not one scrolled under an arrow).
    if (Active != nullptr)
        for (const TLevel& l : Active->Levels)
            if (l.Menu == m)
                return ShownItemAt(l, TPoint{ScreenPoint.X - l.Screen.Left, ScreenPoint.Y - l.Screen.Top});
    // The menu has no open pop-up, so GetMenuItemRect can answer here only if the menu is Wnd's
    // bar.
    for (UINT i = 0; i < m->Items.size(); ++i) {
        TRect r;
        if (GetMenuItemRect(Wnd, m, i, r) && PtInRect(r, ScreenPoint)) return static_cast<int>(i);
    }
    return -1;
}

} // namespace Windows

namespace Windows {

HBITMAP LoadBitmap(HINSTANCE Instance, uintptr_t Id) {
    // Supplies a single system bitmap, the check mark, in the size the menus use.
    if (Instance != nullptr || Id != OBM_CHECK) return nullptr;
    int cx = GetSystemMetrics(SM_CXMENUCHECK), cy = GetSystemMetrics(SM_CYMENUCHECK);
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    // The screen's context was needed only to make the memory context match it.
    ReleaseDC(nullptr, screen);
    HBITMAP bmp = CreateBitmap(cx, cy, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(mem, bmp);
    TRect r{0, 0, cx, cy};
    DrawFrameControl(mem, &r, DFC_MENU, DFCS_MENUCHECK);
    // Taken out of the memory context so that the caller can select the bitmap into a context of
    // its own. The caller owns the result.
    SelectObject(mem, old);
    DeleteDC(mem);
    return bmp;
}

} // namespace Windows

namespace Winmenu {

// Goes through SetHot like the mouse and the keys, so the owner gets its message and deeper
// pop-ups close, but no submenu is opened. True means that the menu is showing, even if Position
// was a separator and the highlight was cleared.
bool Highlight(HMENU Menu, int Position) {
    if (Active == nullptr) return false;
    for (size_t k = 0; k < Active->Levels.size(); ++k)
        if (Active->Levels[k].Menu == Menu) {
            SetHot(*Active, k, Position, false);
            return true;
        }
    return false;
}

bool TypeChar(char Ch) {
    if (Active == nullptr) return false;
    TrackerChar(*Active, Ch);
    return true;
}

// Acts on the deepest pop-up as Enter does. True means that a pop-up was open, not that its
// highlighted item could be chosen.
bool ChooseHighlighted() {
    if (Active == nullptr || Active->Levels.empty()) return false;
    Activate(*Active, Active->Levels.size() - 1);
    return true;
}

bool Cancel() {
    return Windows::EndMenu();
}

// RunLoop calls the hook once for each pop-up that is still open when its turn comes. The hook
// runs inside the loop, so it may highlight, type, choose or cancel. An empty function turns it
// off.
void SetPopupShownHook(std::function<void(HWND PopupWindow, HMENU Menu)> Hook) {
    PopupShownHook = std::move(Hook);
}

HWND PopupWindowOf(HMENU Menu) {
    if (Active == nullptr) return nullptr;
    for (TLevel& l : Active->Levels)
        if (l.Menu == Menu) return l.Wnd;
    return nullptr;
}

bool IsTracking() {
    return Active != nullptr;
}

} // namespace Winmenu
