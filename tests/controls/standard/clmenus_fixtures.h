// Shared pieces of the menu tests: a form that owns the menus (whose hook answers the owner-draw
// messages), an item drawn through WM_DRAWITEM into a bitmap of its own and measured through
// WM_MEASUREITEM (each after its menu's layout step, as the menu loop lays a menu out before it shows
// it), the text of a system menu entry, a check that drawing leaves every part as it was, and files of
// stored items for LoadItemsFromFiles.
#pragma once

#include "controls/foundation/clcolor.h"
#include "controls/standard/clmenus.h"
#include "platform/rtl/codepages.h"
#include "tests/support/controltest.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace ClMenuTest {

// The colour every pixel of a drawing bitmap starts with, which no menu colour is.
constexpr TColor Sentinel = static_cast<TColor>(0x00030201);

// An item drawn by its menu's hook into a bitmap of W x H (what the menu loop hands over).
struct TDrawn {
    std::unique_ptr<TBitmap> Bitmap;
    TColor At(int X, int Y) const { return Bitmap->GetCanvas()->GetPixel(X, Y) & 0xFFFFFF; }
};

// The layout step of the item's menu, which the menu runs before it shows.
inline void LayOut(TClMenuItem* Item) {
    if (auto* host = dynamic_cast<TClMenuHost*>(Item->GetParentMenu())) host->EnsureLayout();
}

inline TDrawn DrawItem(HWND Owner, TClMenuItem* Item, int W, int H, UINT State = 0) {
    LayOut(Item);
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
    LayOut(Item);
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

// The entries of the system menu that holds the item, and whether it has its disabled look, as text.
inline std::string Entries(TClMenuItem* Item) {
    std::ostringstream s;
    s << "disabled image " << (Item->GetDisabledImage() != nullptr);
    const TClMenuItem* parent = Item->GetParent();
    if (parent != nullptr && parent->HandleAllocated()) {
        HMENU h = parent->GetLinks().Handle;
        s << "; entries " << Windows::GetMenuItemCount(h);
        for (int i = 0; i < Windows::GetMenuItemCount(h); ++i)
            s << ' ' << EntryText(h, i) << '/'
              << Windows::GetMenuState(h, static_cast<UINT>(i), MF_BYPOSITION);
    }
    return s.str();
}

// Whether Paint (a paint of Item, its menu laid out before it) leaves every part of the item and of
// its menu as it was, and the item's system menu with it. A failure names what changed.
template <typename TMenuClass>
::testing::AssertionResult PaintKeepsParts(TMenuClass* Menu, TClMenuItem* Item,
                                           const std::function<void()>& Paint) {
    Menu->EnsureLayout();
    const auto item = Item->GetParts().Snapshot();
    const auto menu = Menu->GetParts().Snapshot();
    const std::string entries = Entries(Item);
    Paint();
    std::string changed;
    if (!(Item->GetParts().Snapshot() == item))
        changed += "the item's " + item.Difference(Item->GetParts().Snapshot());
    if (!(Menu->GetParts().Snapshot() == menu))
        changed += (changed.empty() ? "" : "; ") + std::string("the menu's ") +
                   menu.Difference(Menu->GetParts().Snapshot());
    if (Entries(Item) != entries)
        changed += (changed.empty() ? "" : "; ") + entries + " became " + Entries(Item);
    if (changed.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "painting " << Codepages::WideToAnsi(Item->GetCaption()) << " changed " << changed;
}

// Files holding stored components, as LoadItemsFromFiles reads them, in the temporary folder under
// names that start with Prefix; removed when it goes.
class TStoredFiles {
public:
    explicit TStoredFiles(std::string Prefix) : FPrefix(std::move(Prefix)) {}
    TStoredFiles(const TStoredFiles&) = delete;
    TStoredFiles& operator=(const TStoredFiles&) = delete;
    ~TStoredFiles() {
        for (const auto& f : FFiles) {
            std::error_code ignored;
            std::filesystem::remove(f, ignored);
        }
    }
    // A file holding the component C as the component format stores it.
    AnsiString Component(TComponent* C) {
        TMemoryStream s;
        s.WriteComponent(C);
        return Bytes(std::string(static_cast<const char*>(s.GetMemory()), static_cast<size_t>(s.GetSize())));
    }
    AnsiString Bytes(const std::string& Bytes) {
        const auto f = std::filesystem::temp_directory_path() /
                       (FPrefix + "_" + std::to_string(::getpid()) + "_" + std::to_string(FFiles.size()));
        std::ofstream(f, std::ios::binary) << Bytes;
        FFiles.push_back(f);
        return f.string();
    }

private:
    std::string FPrefix;
    std::vector<std::filesystem::path> FFiles;
};

} // namespace ClMenuTest
