// Helpers shared by the sources of the tree unit: HTML texts, item font styles, the update bracket and
// the holds on rows while the view lays them out or paints them.
#pragma once

#include "controls/foundation/clini.h"
#include "controls/foundation/cluxtheme.h"
#include "controls/tree/cltree_items.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/scopeguard.h"

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <span>
#include <string_view>
#include <utility>

namespace Cltree {

// Posted by the tree to itself once per window so that its frame is computed again after the first
// layout.
inline constexpr UINT WM_UPDATESBFRAME = 0x0912;

// The bytes of a bitmap file of a small picture compiled in as a resource, drawn as text: Rows from the
// top, one character a pixel. BitCount 4: Pixel gives a character's entry in Palette (at most 16
// colours, 0x00RRGGBB); BitCount 24: no palette, Pixel gives the colour itself (0x00RRGGBB).
std::vector<uint8_t> BitmapFileFromText(std::span<const std::string_view> Rows, uint16_t BitCount,
                                        std::span<const uint32_t> Palette,
                                        const std::function<uint32_t(char)>& Pixel);

// Whether a text is HTML: it starts with the marker "<html>" (case-sensitive).
inline bool IsHTMLText(const WideString& Text) {
    return Text.starts_with(u"<html>");
}

// The font style an item's own states give its text.
inline TFontStyles ItemStateStyle(const TClTreeItem* Item) {
    TFontStyles style;
    if (Item->GetState(StateBold)) style.Include(fsBold);
    if (Item->GetState(StateItalic)) style.Include(fsItalic);
    if (Item->GetState(StateUnderlined)) style.Include(fsUnderline);
    if (Item->GetState(StateStrikedOut)) style.Include(fsStrikeOut);
    return style;
}

// An update bracket on the tree for the lifetime of the object (nothing without a tree). Closing the
// outermost bracket runs the tree's deferred work, which may raise; when the scope is left by an
// exception the bracket is closed all the same and whatever the close raises is dropped, so the first
// exception goes on and the tree is never left inside a bracket.
class TUpdateBracket {
public:
    explicit TUpdateBracket(TClTreeItemsOwner* Tree) : FTree(Tree), FExceptions(std::uncaught_exceptions()) {
        if (FTree) FTree->SetUpdating(true);
    }
    ~TUpdateBracket() noexcept(false) {
        if (!FTree) return;
        TClTreeItemsOwner* tree = FTree;
        FTree = nullptr;
        if (std::uncaught_exceptions() > FExceptions) {
            try {
                tree->SetUpdating(false);
            } catch (...) {
            }
        } else {
            tree->SetUpdating(false);
        }
    }
    // Closes the bracket before the end of the scope (once; the destructor then does nothing).
    void Close() {
        if (TClTreeItemsOwner* tree = std::exchange(FTree, nullptr)) tree->SetUpdating(false);
    }
    TUpdateBracket(const TUpdateBracket&) = delete;
    TUpdateBracket& operator=(const TUpdateBracket&) = delete;

private:
    TClTreeItemsOwner* FTree;
    int FExceptions;
};

// The visual-style data of a class for a window (OpenThemeData), closed at the end of the scope; nil
// when the style functions are not bound or the class has no data.
class TThemeData {
public:
    TThemeData(HWND Wnd, const char16_t* ClassList)
        : FTheme(Cluxtheme::OpenThemeData ? Cluxtheme::OpenThemeData(Wnd, ClassList) : nullptr) {}
    ~TThemeData() {
        if (FTheme && Cluxtheme::CloseThemeData) Cluxtheme::CloseThemeData(FTheme);
    }
    TThemeData(const TThemeData&) = delete;
    TThemeData& operator=(const TThemeData&) = delete;
    HTHEME Get() const { return FTheme; }

private:
    HTHEME FTheme;
};

// Keeps rows alive while the view lays them out or paints them: a deletion that an event handler asks
// for meanwhile waits until the holds end.
class TRowHolds {
public:
    void Hold(TClTreeItem* Item) { FHolds.emplace_back(Item); }
    // Ends every hold (the put-off deletions run now).
    void Release() {
        for (TClTreeItemHold& hold : FHolds)
            hold.Release();
        FHolds.clear();
    }

private:
    std::deque<TClTreeItemHold> FHolds;
};

// The holds of the paint message that is running (nil outside one): the rows that the paint's layout
// and painting touch stay until the whole paint is over.
TRowHolds*& PaintRowHolds();

// The font style an item's text takes: the tree font's, or the item's own states.
inline TFontStyles ItemFontStyle(const TClTreeItem* Item, const TFont* TreeFont) {
    return Item->GetParentStyle() ? TreeFont->GetStyle() : ItemStateStyle(Item);
}

// The settings store's current key is opened again (without creating it) when a save or restore of
// the tree or the header, which opens keys of its own, ends.
class TStoreKeyBack {
public:
    explicit TStoreKeyBack(TClIniFile* Store) : FStore(Store), FKey(Store->GetCurrentKey()) {}
    ~TStoreKeyBack() { FStore->OpenKey(FKey, false); }
    TStoreKeyBack(const TStoreKeyBack&) = delete;
    TStoreKeyBack& operator=(const TStoreKeyBack&) = delete;

private:
    TClIniFile* FStore;
    AnsiString FKey;
};

// Appends Texts to Item's column texts (when it keeps texts of its own) as one change of the list.
void AppendColumnTexts(TClTreeItem* Item, std::span<const WideString> Texts);

} // namespace Cltree
