// Shared pieces of the menu tests: a form that owns the menus (whose hook answers the owner-draw
// messages), an item drawn through WM_DRAWITEM into a bitmap of its own, an item measured through
// WM_MEASUREITEM, and the text of a system menu entry.
#pragma once

#include "controls/foundation/clcolor.h"
#include "controls/standard/clmenus.h"
#include "tests/support/controltest.h"

#include <memory>
#include <sstream>
#include <string>

namespace ClMenuTest {

// The colour every pixel of a drawing bitmap starts with, which no menu colour is.
constexpr TColor Sentinel = static_cast<TColor>(0x00030201);

// An item drawn by its menu's hook into a bitmap of W x H (what the menu loop hands over).
struct TDrawn {
    std::unique_ptr<TBitmap> Bitmap;
    TColor At(int X, int Y) const { return Bitmap->GetCanvas()->GetPixel(X, Y) & 0xFFFFFF; }
};

inline TDrawn DrawItem(HWND Owner, TClMenuItem* Item, int W, int H, UINT State = 0) {
    TDrawn d;
    d.Bitmap = std::make_unique<TBitmap>();
    d.Bitmap->SetPixelFormat(pf24bit);
    d.Bitmap->SetSize(W, H);
    d.Bitmap->GetCanvas()->GetBrush()->SetColor(Sentinel);
    d.Bitmap->GetCanvas()->FillRect(TRect{0, 0, W, H});
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_MENU;
    dis.itemID = Item->GetCommand();
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = State;
    dis.hDC = d.Bitmap->GetCanvas()->GetHandle();
    dis.rcItem = TRect{0, 0, W, H};
    Windows::SendMessage(Owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    return d;
}

struct TMeasured {
    int Width = 0;
    int Height = 0;
    bool Answered = false;
};

inline TMeasured MeasureItem(HWND Owner, TClMenuItem* Item) {
    MEASUREITEMSTRUCT mis;
    mis.CtlType = ODT_MENU;
    mis.itemID = Item->GetCommand();
    LRESULT r = Windows::SendMessage(Owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
    return TMeasured{static_cast<int>(mis.itemWidth), static_cast<int>(mis.itemHeight), r != 0};
}

inline TColor Resolved(TColor C) {
    return Clcolor::ColorToRGB(C) & 0xFFFFFF;
}

inline std::string EntryText(HMENU Menu, int Pos) {
    char buf[256] = {};
    Windows::GetMenuString(Menu, static_cast<UINT>(Pos), buf, sizeof buf, MF_BYPOSITION);
    return buf;
}

inline MENUITEMINFOA EntryInfo(HMENU Menu, int Pos) {
    MENUITEMINFOA mii;
    mii.fMask = MIIM_TYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU;
    char buf[256] = {};
    mii.dwTypeData = buf;
    mii.cch = sizeof buf;
    Windows::GetMenuItemInfoA(Menu, static_cast<UINT>(Pos), true, &mii);
    mii.dwTypeData = nullptr;
    return mii;
}

// Everything of an item and its menu that painting must leave alone, as text.
inline std::string Snapshot(TClMenuItem* Item, const TClMenuOptions& Options) {
    std::ostringstream s;
    const TClMenuItemState& st = Item->GetState();
    const TClMenuItemLinks& l = Item->GetLinks();
    s << "state " << std::string(st.Caption.begin(), st.Caption.end()) << ' ' << st.Checked << st.Enabled
      << st.Default << st.RadioItem << st.Visible << ' ' << int(st.GroupIndex) << ' ' << st.ImageIndex << ' '
      << int(st.Break) << ' ' << st.ShortCut << "; links " << l.Parent << ' ' << l.Merged << ' '
      << l.MergedWith << ' ' << l.Menu << ' ' << l.Handle << ' ' << l.Command << ' ' << l.RebuildPending
      << "; count " << Item->GetCount() << " disabled image " << (Item->GetDisabledImage() != nullptr)
      << "; options " << int(Options.DrawStyle) << Options.IsHTML << Options.RightToLeft << Options.SystemFont
      << Options.OwnerDraw;
    if (l.Parent != nullptr && l.Parent->HandleAllocated()) {
        HMENU h = l.Parent->GetLinks().Handle;
        s << "; entries " << Windows::GetMenuItemCount(h);
        for (int i = 0; i < Windows::GetMenuItemCount(h); ++i)
            s << ' ' << EntryText(h, i) << '/'
              << Windows::GetMenuState(h, static_cast<UINT>(i), MF_BYPOSITION);
    }
    return s.str();
}

} // namespace ClMenuTest
