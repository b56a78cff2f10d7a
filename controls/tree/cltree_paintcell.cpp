// The main-tree cell of a row: the whole row without columns, else the cell of the section
// MainTreeColumn. From the near edge inwards: the item's indentation with the tree lines, the expand
// button's slot, the check box, the second and the first image, then the content (an owner-drawn
// area, the text or a picture). MainCellLayout places these parts once; painting draws them where it
// puts them and hit testing (cltree_input.cpp) finds them there.
//
// Painting records in the item where its main text went (the focus rectangle, the strike-out line, hit
// testing and line hints read it) and whether each image was drawn.
#include "controls/tree/cltree.h"
#include "controls/tree/cltree_internal.h"

#include "controls/foundation/cltmschema.h"
#include "controls/foundation/cltools.h"
#include "controls/foundation/cluxtheme.h"
#include "platform/gui/gdi.h"
#include "platform/gui/imglist.h"

#include <algorithm>
#include <memory>

using namespace Cltree;

namespace {

// The item's siblings are its parent's children (the hidden root item's for a root-level item).
const TClTreeItem* ParentOf(const TClTreeItem* Item) {
    if (TClTreeItem* parent = Item->GetParent()) return parent;
    return Item->GetOwnerItems() ? Item->GetOwnerItems()->GetRoot() : nullptr;
}

// The next (Step 1) or previous (Step -1) sibling that shows: hidden ones are skipped while the filter
// is on.
const TClTreeItem* VisibleSibling(const TClTreeItem* Item, int32_t Step, bool Filtered) {
    const TClTreeItem* parent = ParentOf(Item);
    if (!parent) return nullptr;
    for (int32_t i = parent->GetChildIndex(Item) + Step; i >= 0 && i < parent->GetCount(); i += Step) {
        const TClTreeItem* sibling = parent->GetItems(i);
        if (!Filtered || !sibling->GetHidden()) return sibling;
    }
    return nullptr;
}

// A later sibling, hidden or not, that draws its lines: the vertical line runs on to it.
bool HasLaterLineSibling(const TClTreeItem* Item) {
    const TClTreeItem* parent = ParentOf(Item);
    if (!parent) return false;
    for (int32_t i = parent->GetChildIndex(Item) + 1; i < parent->GetCount(); ++i)
        if (!parent->GetItems(i)->GetSuppressLines()) return true;
    return false;
}

// The font style of an item's text: the tree font's, or the item's own states.
TFontStyles ItemFontStyle(const TClTreeItem* Item, TFont* TreeFont) {
    return Item->GetParentStyle() ? TreeFont->GetStyle() : ItemStateStyle(Item);
}

// Tree lines: a segment covers the pixels from its start up to, not including, its end. Dotted lines
// are set pixel by pixel on the pixels whose x + y is even, so that the dots of neighbouring rows (of
// any height) and of both directions line up; other pen styles draw the segment as one line.
class TLinePainter {
public:
    TLinePainter(TCanvas* Canvas, TPenStyle Style, TColor Color)
        : FCanvas(Canvas), FDotted(Style == psDot), FColor(Graphics::ColorToRGB(Color)) {}
    void Vertical(int32_t X, int32_t Y1, int32_t Y2) {
        if (!FDotted) return Line(X, Y1, X, Y2);
        HDC dc = FCanvas->GetHandle();
        for (int32_t y = Y1; y < Y2; ++y)
            if (((X + y) & 1) == 0) Windows::SetPixelV(dc, X, y, FColor);
    }
    // From X1 towards X2, in either direction.
    void Horizontal(int32_t X1, int32_t X2, int32_t Y) {
        if (!FDotted) return Line(X1, Y, X2, Y);
        HDC dc = FCanvas->GetHandle();
        int32_t step = X2 >= X1 ? 1 : -1;
        for (int32_t x = X1; x != X2; x += step)
            if (((x + Y) & 1) == 0) Windows::SetPixelV(dc, x, Y, FColor);
    }

private:
    void Line(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
        FCanvas->MoveTo(X1, Y1);
        FCanvas->LineTo(X2, Y2);
    }
    TCanvas* FCanvas;
    bool FDotted;
    COLORREF FColor;
};

// Copies the canvas under Box into Work (Width by Height), lets Draw draw on Work's canvas and copies
// the result back: a part drawn with transparency sits on what the cell shows, and is cut at Box.
template <typename F>
void DrawThroughWork(TCanvas* Canvas, TBitmap* Work, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                     F Draw) {
    if (Width <= 0 || Height <= 0) return;
    Work->SetPixelFormat(pfDevice);
    Work->SetSize(Width, Height);
    HDC work = Work->GetCanvas()->GetHandle();
    HDC dc = Canvas->GetHandle();
    Windows::BitBlt(work, 0, 0, Width, Height, dc, X, Y, SRCCOPY);
    Draw(Work->GetCanvas());
    Windows::BitBlt(dc, X, Y, Width, Height, work, 0, 0, SRCCOPY);
}

} // namespace

// ----- Layout ----------------------------------------------------------------------------------------

int32_t TClTreeView::MainContentOffset() const {
    TCustomClTree* tree = FOwner;
    int32_t offset = tree->FLeftPosition;
    if (tree->FShowColumns && FHeader)
        offset += LockedOffset(FHeader->GetSections()->GetSection(tree->FMainTreeColumn));
    return offset;
}

TClImageChoice TClTreeView::ImageChoice(TClTreeItem* Item, bool Second) {
    TCustomClTree* tree = FOwner;
    TClImageChoice choice;
    if (!(Second ? tree->FImages2 ? tree->FImages2 : tree->FImages : tree->FImages)) return choice;
    bool state = Item->GetState(StateFocused) || Item->GetState(StateSelected) || Item->IsExpanded();
    if (Second) {
        choice.Index = state ? Item->GetStImageIndex2() : Item->GetImageIndex2();
        if (choice.Index == -1) choice.Index = tree->DoGetPicture2(Item);
        choice.Overlay = Item->GetOverlayIndex2();
    } else {
        choice.Index = state ? Item->GetStImageIndex() : Item->GetImageIndex();
        if (choice.Index == -1) choice.Index = tree->DoGetPicture(Item);
        choice.Overlay = Item->GetOverlayIndex();
    }
    // The list as the picture event leaves it.
    choice.List = Second ? tree->FImages2 ? tree->FImages2 : tree->FImages : tree->FImages;
    if (!choice.List) return choice;
    choice.Drawn = choice.Index >= 0 && choice.Index < choice.List->GetCount();
    choice.Kept = !choice.Drawn && (Second ? tree->FShowEmptyImages2 : tree->FShowEmptyImages);
    return choice;
}

namespace {

// The size of the themed check box or radio button of an item; false when the "BUTTON" theme data
// cannot be opened.
bool ThemedCheckSize(TCustomClTree* Tree, const TClTreeItem* Item, SIZE& Size) {
    if (!Cluxtheme::OpenThemeData || !Tree->HandleAllocated()) return false;
    TThemeData theme(Tree->GetHandle(), Cltmschema::ClassButton);
    if (!theme.Get()) return false;
    int part =
        Item->GetCheckBoxType() == ectRadioButton ? Cltmschema::BP_RADIOBUTTON : Cltmschema::BP_CHECKBOX;
    return SUCCEEDED(Cluxtheme::GetThemePartSize(theme.Get(), Tree->GetCanvas()->GetHandle(), part, 0,
                                                 nullptr, TS_TRUE, &Size));
}

} // namespace

int32_t TClTreeView::CheckBoxWidth(TClTreeItem* Item) {
    TCustomClTree* tree = FOwner;
    if (tree->FCustomCheckboxes) {
        TBitmap* strip = Item->GetCheckBoxType() == ectRadioButton ? tree->GetRadioButtonGlyph()
                                                                   : tree->GetCheckBoxGlyph();
        return strip->GetWidth() / 6;
    }
    SIZE size;
    if (tree->IsThemeApplied() && ThemedCheckSize(tree, Item, size)) return size.cx;
    return tree->FCheckBoxSize;
}

TClMainCellLayout TClTreeView::MainCellLayout(TClTreeItem* Item, const TRect& ItemRect) {
    TCustomClTree* tree = FOwner;
    TClMainCellLayout layout;
    layout.RightAligned = tree->FRightAlignedTree;
    int32_t indent = layout.Indent = tree->FItemIndent;
    int32_t lp = tree->FLeftPosition;
    TRect r{ItemRect.Left - lp, ItemRect.Top, ItemRect.Right - lp, ItemRect.Bottom};
    if (tree->FShowColumns && FHeader) {
        if (TClHeaderSection* main = FHeader->GetSections()->GetSection(tree->FMainTreeColumn)) {
            CellSpan(main, r.Left, r.Right);
            if (DividerShown()) r.Right -= 1;
        }
    }
    layout.Cell = r;
    // Each part moves the near edge inwards.
    auto advance = [&](int32_t By) {
        if (layout.RightAligned)
            r.Right -= By;
        else
            r.Left += By;
    };
    advance(Item->GetIndentAdjust());
    advance((tree->FShowRoot && tree->FShowLines) || (tree->FShowButtons && tree->FShowRootButtons)
                ? indent
                : indent / 5);
    layout.Lines = r;
    // A root-level item ends one step back: its button takes the root indent.
    int32_t level = Item->GetLevel();
    advance((level - 1) * indent);
    // A root-level ancestor without buttons moves its whole subtree one step towards the edge.
    if (TClTreeItem* ancestor = Item->GetAncestor(); ancestor && ancestor->GetSuppressButtons())
        advance(-indent);
    layout.Button = r;
    layout.HasButton = Item->GetHasVisibleChildren() || Item->GetForceButtons();
    layout.ShowsButton = tree->FShowButtons && !Item->GetSuppressButtons() &&
                         (tree->FShowRootButtons || level > 0) && (layout.HasButton || tree->FShowLeafButton);
    advance(indent);
    layout.CheckBox = r;
    if (tree->FShowCheckboxes && Item->GetShowCheckBox()) {
        layout.ShowsCheckBox = true;
        layout.CheckWidth = CheckBoxWidth(Item);
        advance(layout.CheckWidth);
    }
    layout.Image2 = layout.Image = r;
    // The images: nothing once the cell is used up.
    if (tree->FShowImages && r.Left < r.Right) {
        int32_t gap = indent / 3;
        layout.Choice2 = ImageChoice(Item, true);
        if (layout.Choice2.Drawn && layout.ShowsCheckBox) advance(gap);
        layout.Image2 = r;
        if (layout.Choice2.TakesRoom()) advance(layout.Choice2.List->GetWidth());
        layout.Choice = ImageChoice(Item, false);
        bool second = layout.Choice2.TakesRoom();
        if ((layout.Choice.Drawn && (second || layout.ShowsCheckBox)) || (layout.Choice.Kept && second))
            advance(gap);
        layout.Image = r;
        if (layout.Choice.TakesRoom()) advance(layout.Choice.List->GetWidth());
    }
    layout.Content = r;
    return layout;
}

// ----- The cell --------------------------------------------------------------------------------------

void TClTreeView::DoRedrawItemTree(TCanvas* Canvas, TClTreeItem* Item, const TRect& ItemRect,
                                   const TRect& SurfRect) {
    TCustomClTree* tree = FOwner;
    bool columns = tree->FShowColumns;
    // Lent to the parts that draw through a bitmap; it goes also when painting fails.
    auto work = std::make_unique<TBitmap>();
    WideString text = Item->GetText();

    // The cell style of a styled item (a virtual tree asks for it).
    TClCellStyle* style = nullptr;
    if (Item->GetUseStyles())
        style = tree->FVirtualityLevel != vlNone
                    ? tree->VirtualStyle(Item, columns ? tree->FMainTreeColumn : -1)
                    : Item->GetMainStyle();
    TClMainCellLayout layout =
        MainCellLayout(Item, TRect{SurfRect.Left, ItemRect.Top, SurfRect.Right, ItemRect.Bottom});
    const TRect& r = layout.Cell;

    // Background.
    TBrush* brush = Canvas->GetBrush();
    bool fill = FRowColors.Own;
    bool transparent = false;
    if (style && !FRowColors.Own && !style->GetOwnerColors()) {
        brush->SetColor(style->GetCellBkColor());
        fill = style->GetUseBkColor();
    } else {
        brush->SetColor(FRowColors.Background);
        Canvas->GetFont()->SetColor(FRowColors.Text);
    }
    bool showsSelection = (tree->FSelectColumn == tree->FMainTreeColumn && columns) || tree->FRowSelect;
    if (Item->GetSelected() && !tree->FBarStyle && Item->GetBorderStyle() == ibsNone && showsSelection) {
        TColor selBk, selText;
        SelectionColors(selBk, selText);
        brush->SetColor(selBk);
        fill = true;
    }
    TDragTargetDraw dropMode = tree->FDragTrgDrawMode;
    if (Item == FDropTarget && (dropMode == ColorRect || dropMode == SelColorRect) && showsSelection) {
        brush->SetColor(dropMode == ColorRect ? DropColor() : clHighlight);
        fill = true;
    }
    if (tree->FFormSizing && tree->FBackgroundType == bgtColorFill) {
        if (!fill) brush->SetColor(tree->FBkColor);
        Canvas->FillRect(r);
    } else if (fill) {
        Canvas->FillRect(r);
    }

    // The parts before the content.
    if (tree->FShowLines && !Item->GetSuppressLines()) DrawItemLines(Canvas, Item, layout);
    if (layout.ShowsButton) DrawButtons(Canvas, Item, layout.HasButton, work.get(), layout);
    if (layout.ShowsCheckBox) DrawCheckBoxes(Canvas, Item, work.get(), layout);
    Item->SetImageDrawn(false);
    Item->SetImage2Drawn(false);
    if (tree->FShowImages) DrawImages(Canvas, Item, work.get(), layout);

    // The content, a third of the indent further in (the owner-drawn area starts before that gap).
    int32_t indent = layout.Indent;
    TRect room = layout.Content;
    if (layout.RightAligned)
        room.Right -= indent / 3;
    else
        room.Left += indent / 3;
    TClHeaderSections* sections = FHeader ? FHeader->GetSections() : nullptr;
    TClHeaderSection* mainSection = sections ? sections->GetSection(tree->FMainTreeColumn) : nullptr;
    bool ownerDrawn = (tree->FOwnerDrawByColumn && sections && sections->GetCount() > 0 && mainSection &&
                       mainSection->GetStyle() == ElhsOwnerDraw) ||
                      (text == tree->FOwnerDrawMask && !tree->FOwnerDrawByColumn) ||
                      (style && style->GetStyle() == ElhsOwnerDraw);
    if (ownerDrawn) {
        tree->DoItemDraw(Item, Canvas, layout.Content, tree->FMainTreeColumn);
        int32_t offset = MainContentOffset();
        TRect textRect = Item->GetTextRect();
        textRect.Left = room.Left + offset;
        textRect.Right = room.Right + offset;
        if (!tree->FShowButtons && !tree->FShowLines && !tree->FShowImages && !tree->FShowCheckboxes) {
            if (layout.RightAligned)
                textRect.Right += indent / 3;
            else
                textRect.Left -= indent / 3;
        }
        Item->SetTextRect(textRect);
    } else if (!style || style->GetStyle() == ElhsText) {
        DrawMainText(Canvas, Item, text, style, room, fill, transparent);
    } else if (style->GetStyle() == ElhsPictureOnly && style->GetPicture()) {
        DrawMainPicture(Canvas, Item, style->GetPicture(), room);
    }
}

// ----- Tree lines ------------------------------------------------------------------------------------

void TClTreeView::DrawItemLines(TCanvas* Canvas, TClTreeItem* Item, const TClMainCellLayout& Layout) {
    TCustomClTree* tree = FOwner;
    TPen* pen = Canvas->GetPen();
    TPenStyle keptStyle = pen->GetStyle();
    TColor keptColor = pen->GetColor();
    pen->SetStyle(tree->FLinesStyle);
    pen->SetColor(tree->FLinesColor);
    TScopeExit restore([&] {
        pen->SetStyle(keptStyle);
        pen->SetColor(keptColor);
    });
    TLinePainter lines(Canvas, tree->FLinesStyle, tree->FLinesColor);

    const TRect& r = Layout.Lines;
    int32_t indent = Layout.Indent;
    int32_t half = indent / 2;
    int32_t top = r.Top, bottom = r.Bottom;
    int32_t mid = top + (bottom - top + 2) / 2;
    bool filtered = tree->FFilteredVisibility;
    bool right = Layout.RightAligned;
    int32_t edge = right ? r.Right : r.Left;
    // A column at x shows while it lies inside the cell.
    auto inside = [&](int32_t X) { return right ? r.Left < X : X < r.Right; };

    // The ancestors from the root-level one down to the parent.
    int32_t level = Item->GetLevel();
    std::vector<const TClTreeItem*> ancestors(size_t(std::max(level, 0)));
    const TClTreeItem* p = Item->GetParent();
    for (int32_t j = level - 1; j >= 0 && p; --j, p = p->GetParent())
        ancestors[size_t(j)] = p;

    // The root-level items' column.
    if (level > 0 && tree->FShowRoot && VisibleSibling(ancestors[0], 1, filtered)) {
        int32_t x = right ? edge + indent - half : edge - indent + half;
        if (inside(x)) lines.Vertical(x, top, bottom + 2);
    }
    // The columns of the other ancestors that have further siblings below.
    for (int32_t j = 1; j < level; ++j) {
        int32_t x = right ? edge - (j - 1) * indent - half : edge + (j - 1) * indent + half;
        const TClTreeItem* ancestor = ancestors[size_t(j)];
        if (VisibleSibling(ancestor, 1, filtered) && inside(x) && HasLaterLineSibling(ancestor))
            lines.Vertical(x, top, bottom + 1);
    }
    // The item's own connector.
    int32_t near = right ? edge - (level - 1) * indent : edge + (level - 1) * indent;
    int32_t x = right ? near - half : near + half;
    if (!inside(x)) return;
    int32_t across = right ? std::max(near - indent, r.Left) : std::min(near + indent, r.Right);
    if (level > 0) {
        lines.Vertical(x, top, mid);
        lines.Horizontal(x, across, mid);
        if (VisibleSibling(Item, 1, filtered) && HasLaterLineSibling(Item))
            lines.Vertical(x, mid, bottom + 2);
    } else if (tree->FShowRoot) {
        lines.Horizontal(x, across, mid);
        if (VisibleSibling(Item, -1, filtered)) lines.Vertical(x, top, mid);
        if (VisibleSibling(Item, 1, filtered)) lines.Vertical(x, mid, bottom + 2);
    }
}

// ----- Expand button ---------------------------------------------------------------------------------

void TClTreeView::DrawButtons(TCanvas* Canvas, TClTreeItem* Item, bool HasButton, TBitmap* /*Work*/,
                              const TClMainCellLayout& Layout) {
    TCustomClTree* tree = FOwner;
    const TRect& r = Layout.Button;
    if (r.Left >= r.Right) return;
    int32_t indent = Layout.Indent;
    int32_t rowHeight = r.Bottom - r.Top + 1;
    HDC dc = Canvas->GetHandle();
    bool expanded = Item->IsExpanded();
    bool themed = tree->IsThemeApplied();
    int32_t w = 10, h = 10;
    int state = expanded ? Cltmschema::GLPS_OPENED : Cltmschema::GLPS_CLOSED;
    TBitmap* picture = nullptr;
    TColor transparentColor = clNone;
    TRect b;
    if (themed) {
        SIZE size{0, 0};
        Cluxtheme::GetThemePartSize(tree->GetTheme(), dc, Cltmschema::TVP_GLYPH, state, nullptr, TS_TRUE,
                                    &size);
        w = size.cx;
        h = size.cy;
        Cltools::CenterRects(w + 1, indent, h + 1, b, rowHeight);
    } else if (tree->FCustomPlusMinus) {
        TBitmap* plus = tree->GetPlusPicture();
        w = plus->GetWidth();
        h = plus->GetHeight();
        Cltools::CenterRects(w, indent, h, b, rowHeight);
        picture = HasButton ? (expanded ? tree->GetMinusPicture() : plus) : tree->GetLeafPicture();
        transparentColor = picture->GetCanvas()->GetPixel(0, h - 1);
    } else {
        Cltools::CenterRects(10, indent, 10, b, rowHeight);
        picture = HasButton ? (expanded ? MinusBmp : PlusBmp) : LeafBmp;
        if (!picture) return;
        transparentColor = picture->GetCanvas()->GetPixel(1, picture->GetHeight() - 2);
    }
    TRect source{0, 0, 0, 0};
    if (!Layout.RightAligned) {
        Types::OffsetRect(b, r.Left, r.Top);
        if (themed) {
            RECT glyph{b.Left, b.Top, b.Left + w, b.Top + h};
            Cluxtheme::DrawThemeBackground(tree->GetTheme(), dc, Cltmschema::TVP_GLYPH, state, &glyph, &b);
            return;
        }
        source = TRect{0, 0, std::min(b.Right - b.Left, r.Right - b.Left), b.Bottom - b.Top};
        if (!tree->FPlusMinusTransparent) {
            Windows::BitBlt(dc, b.Left, b.Top, std::min(b.Right - b.Left + 1, r.Right - r.Left),
                            b.Bottom - b.Top + 1, picture->GetCanvas()->GetHandle(), 0, 0, SRCCOPY);
            return;
        }
    } else {
        b = TRect{std::max(r.Right - b.Right, r.Left), r.Top + b.Top, r.Right - b.Right + w,
                  r.Top + b.Bottom};
        if (themed) {
            RECT glyph{r.Right - w, b.Top, r.Right, b.Top + h};
            Cluxtheme::DrawThemeBackground(tree->GetTheme(), dc, Cltmschema::TVP_GLYPH, state, &glyph, &b);
            return;
        }
        source = TRect{w - (b.Right - b.Left), 0, w, b.Bottom - b.Top};
        if (!tree->FPlusMinusTransparent) {
            Windows::BitBlt(dc, b.Left, b.Top, b.Right - b.Left + 1, b.Bottom - b.Top + 1,
                            picture->GetCanvas()->GetHandle(), w - (b.Right - b.Left), 0, SRCCOPY);
            return;
        }
    }
    // The picture may not stay selected into its canvas while it is drawn from.
    picture->Dormant();
    Clvclutils::DrawTransparentBitmapEx(dc, picture->GetHandle(), b.Left, b.Top, source, transparentColor);
}

// ----- Check box -------------------------------------------------------------------------------------

void TClTreeView::DrawCheckBoxes(TCanvas* Canvas, TClTreeItem* Item, TBitmap* Work,
                                 const TClMainCellLayout& Layout) {
    TCustomClTree* tree = FOwner;
    const TRect& r = Layout.CheckBox;
    bool right = Layout.RightAligned;
    int32_t mid = r.Top + (r.Bottom - r.Top + 1) / 2;
    bool radio = Item->GetCheckBoxType() == ectRadioButton;
    bool ownEnabled = Item->GetCheckBoxEnabled();
    bool enabled = ownEnabled && tree->GetEnabled();
    TCheckBoxState state = Item->GetCheckBoxState();
    HDC dc = Canvas->GetHandle();

    if (tree->IsThemeApplied() && !tree->FCustomCheckboxes) {
        SIZE size;
        if (!ThemedCheckSize(tree, Item, size)) size = SIZE{tree->FCheckBoxSize, tree->FCheckBoxSize};
        int32_t w = size.cx, h = size.cy;
        int part = radio ? Cltmschema::BP_RADIOBUTTON : Cltmschema::BP_CHECKBOX;
        int themeState;
        if (radio)
            themeState = ownEnabled ? (Item->GetChecked() ? 5 : 1) : (Item->GetChecked() ? 8 : 4);
        else
            themeState = (state == cbChecked ? 5 : state == cbGrayed ? 9 : 1) + (enabled ? 0 : 3);
        TRect box = right ? TRect{std::max(r.Left, r.Right - w), mid - h / 2, r.Right, mid + h / 2 + 1}
                          : TRect{r.Left, mid - h / 2, std::min(r.Right, r.Left + w), mid + h / 2 + 1};
        if (r.Left >= box.Right) return;
        RECT glyph = right ? RECT{box.Right - w, box.Top, box.Right, box.Top + h}
                           : RECT{box.Left, box.Top, box.Left + w, box.Top + h};
        Cluxtheme::DrawThemeBackgroundTo(Cltmschema::ClassButton, dc, part, themeState, glyph, &box);
        return;
    }

    if (tree->FCustomCheckboxes) {
        TBitmap* strip = radio ? tree->GetRadioButtonGlyph() : tree->GetCheckBoxGlyph();
        int32_t w = strip->GetWidth() / 6, h = strip->GetHeight();
        int32_t cell = 0;
        if (Item->GetCheckBoxType() == ect3SCheckBox)
            cell = state == cbChecked ? 2 : state == cbGrayed ? 4 : 0;
        else
            cell = Item->GetChecked() ? 2 : 0;
        if (!ownEnabled) cell += 1;
        TRect source{cell * w, 0, (cell + 1) * w, h};
        TRect box = right ? TRect{r.Right - w + 1, mid - h / 2, r.Right, mid + h / 2}
                          : TRect{r.Left, mid - h / 2, r.Left + w, mid + h / 2};
        if (right ? r.Right <= r.Left : box.Left >= r.Right) return;
        int32_t width = w;
        if (!right && box.Right > r.Right) {
            box.Right = r.Right;
            width = r.Right - r.Left + 1;
            source.Right = source.Left + r.Right - r.Left + 1;
        } else if (right && box.Left < r.Left) {
            box.Left = r.Left;
            width = r.Right - r.Left;
            source.Left = source.Right - (r.Right - r.Left + 1);
        }
        strip->Dormant();
        DrawThroughWork(Canvas, Work, box.Left, box.Top, width, box.Height() + 1, [&](TCanvas* Target) {
            Clvclutils::DrawTransparentBitmapEx(Target->GetHandle(), strip->GetHandle(), 0, 0, source,
                                                strip->GetTransparentColor());
        });
        return;
    }

    // The system's frame control.
    int32_t s = tree->GetCheckBoxSize();
    UINT frameState = 0;
    if (radio)
        frameState = DFCS_BUTTONRADIO | (Item->GetChecked() ? DFCS_CHECKED : 0u);
    else if (Item->GetCheckBoxType() == ectCheckBox)
        frameState = DFCS_BUTTONCHECK | (Item->GetChecked() ? DFCS_CHECKED : 0u);
    else
        frameState = state == cbChecked  ? DFCS_CHECKED
                     : state == cbGrayed ? DFCS_BUTTON3STATE | DFCS_CHECKED
                                         : 0u;
    if (!enabled) frameState |= DFCS_INACTIVE;
    TRect box = right ? TRect{std::max(r.Left, r.Right - s + 2), mid - s / 2, r.Right, mid + s / 2}
                      : TRect{r.Left, mid - s / 2, std::min(r.Right, r.Left + s), mid + s / 2};
    if (right ? r.Right <= r.Left : box.Left >= r.Right) return;
    RECT frame{0, 0, s - 1, s - 1};
    int32_t width = s;
    if (!right && r.Left + s > r.Right) {
        width = r.Right - box.Left;
    } else if (right && r.Right - r.Left < s) {
        width = r.Right - r.Left;
        box.Left = r.Left;
        Types::OffsetRect(frame, r.Right - r.Left - s, 0);
    }
    DrawThroughWork(Canvas, Work, box.Left, box.Top, width, s - 1, [&](TCanvas* Target) {
        Windows::DrawFrameControl(Target->GetHandle(), &frame, DFC_BUTTON, frameState);
    });
}

// ----- Images ----------------------------------------------------------------------------------------

void TClTreeView::DrawImages(TCanvas* Canvas, TClTreeItem* Item, TBitmap* Work,
                             const TClMainCellLayout& Layout) {
    TCustomClTree* tree = FOwner;
    bool changeState = tree->FChangeStateImage;
    bool cut = Item->GetState(StateCut);
    auto draw = [&](const TClImageChoice& Choice, const TRect& R) {
        TCustomImageList* list = Choice.List;
        // The style of this drawing only; the list keeps its own.
        TDrawingStyle style = list->GetDrawingStyle();
        if (changeState && tree->FRowSelect)
            style = Item->GetState(StateSelected) || cut ? dsSelected
                    : Item->GetState(StateFocused)       ? dsFocus
                                                         : dsNormal;
        else if (changeState && cut)
            style = dsSelected;
        int32_t w = list->GetWidth(), h = list->GetHeight();
        int32_t mid = R.Top + (R.Bottom - R.Top + 1) / 2;
        TRect d = Layout.RightAligned
                      ? TRect{std::max(R.Left, R.Right - w), mid - h / 2, R.Right, mid - h / 2 + h}
                      : TRect{R.Left, mid - h / 2, std::min(R.Right, R.Left + w), mid - h / 2 + h};
        if (d.Right < d.Left) return;
        int32_t x = Layout.RightAligned ? d.Width() - w : 0;
        DrawThroughWork(Canvas, Work, d.Left, d.Top, d.Width(), d.Height(), [&](TCanvas* Target) {
            if (Choice.Overlay != -1)
                list->DrawOverlay(Target, x, 0, Choice.Index, TOverlay(Choice.Overlay), style,
                                  list->GetImageType());
            else
                list->Draw(Target, x, 0, Choice.Index, style, list->GetImageType());
        });
    };
    if (Layout.Choice2.List) {
        if (Layout.Choice2.Drawn) draw(Layout.Choice2, Layout.Image2);
        Item->SetImage2Drawn(Layout.Choice2.TakesRoom());
    }
    if (Layout.Choice.List) {
        if (Layout.Choice.Drawn) draw(Layout.Choice, Layout.Image);
        Item->SetImageDrawn(Layout.Choice.TakesRoom());
    }
}

// ----- Content ---------------------------------------------------------------------------------------

void TClTreeView::DrawMainText(TCanvas* Canvas, TClTreeItem* Item, const WideString& Text,
                               TClCellStyle* Style, TRect R, bool Fill, bool Transparent) {
    TCustomClTree* tree = FOwner;
    bool isVirtual = tree->FVirtualityLevel != vlNone;
    bool columns = tree->FShowColumns;
    bool right = tree->FRightAlignedTree;
    bool multiline = Item->GetMultiline();
    TBrush* brush = Canvas->GetBrush();
    TFont* font = Canvas->GetFont();
    TFont* treeFont = tree->GetFont();

    // Font and format.
    uint32_t flags = 0, vertical = 0;
    TFontStyles fontStyle;
    if (Style && !Style->GetOwnerColors()) {
        if (FRowColors.Own) {
            font->SetColor(FRowColors.Text);
            brush->SetColor(FRowColors.Background);
        } else {
            brush->SetColor(Style->GetTextBkColor());
            font->SetColor(Style->GetTextColor());
            Transparent = !Style->GetUseBkColor();
        }
        font->SetName(Style->GetFontName());
        fontStyle = Style->GetFontStyles();
        font->SetSize(Style->GetFontSize());
        flags = Style->GetTextFlags();
        vertical = flags & (DT_VCENTER | DT_BOTTOM);
    } else {
        font->SetColor(FRowColors.Text);
        brush->SetColor(FRowColors.Background);
        if (font->GetName() != treeFont->GetName()) font->SetName(treeFont->GetName());
        fontStyle = ItemFontStyle(Item, treeFont);
        if (!Style && !Item->GetParentColors()) {
            font->SetColor(Item->GetColor());
            if (Item->GetUseBkColor())
                brush->SetColor(Item->GetBkColor());
            else
                Transparent = true;
            Fill = !FRowColors.Own || FRowColors.ItemBackground;
        }
        if (font->GetSize() != treeFont->GetSize()) font->SetSize(treeFont->GetSize());
        if (Style) {
            TClHeaderSection* main =
                columns && FHeader ? FHeader->GetSections()->GetSection(tree->FMainTreeColumn) : nullptr;
            if (main && main->GetAlignment() == hsaCenter)
                flags = DT_CENTER;
            else if (main && main->GetAlignment() == hsaRight)
                flags = DT_RIGHT;
        } else {
            if (right) flags = DT_RIGHT;
            if (tree->FRightAlignedText) flags |= DT_RTLREADING;
        }
        flags |= DT_NOPREFIX;
        if (!multiline) flags |= DT_SINGLELINE | DT_END_ELLIPSIS;
    }
    if (tree->FTracking && Item == FTrackItem && tree->FUnderlineTracked) fontStyle.Include(fsUnderline);
    font->SetStyle(fontStyle);

    // Selection, hot and drop colours.
    bool plain = !tree->FBarStyle && Item->GetBorderStyle() == ibsNone;
    int32_t selectColumn = tree->FSelectColumn, mainColumn = tree->FMainTreeColumn;
    bool columnShows = selectColumn == -1 || selectColumn == mainColumn || tree->FRowSelect || !columns;
    TColor selBk, selText;
    SelectionColors(selBk, selText);
    if (Item->GetSelected() && plain && columnShows) {
        brush->SetColor(selBk);
        font->SetColor(selText);
        if (FViewFocused || !tree->FHideSelection) Transparent = false;
        Fill = true;
    }
    if (tree->FTracking && Item == FTrackItem) {
        if (Item->GetSelected() && plain &&
            (tree->FRowSelect || selectColumn == -1 || (columns && selectColumn == mainColumn))) {
            brush->SetColor(selBk);
            font->SetColor(selText);
        } else {
            font->SetColor(tree->FTrackColor);
        }
    }
    TDragTargetDraw dropMode = tree->FDragTrgDrawMode;
    if (Item == FDropTarget && (dropMode == ColorRect || dropMode == SelColorRect) && columnShows) {
        bool own = dropMode == ColorRect;
        brush->SetColor(own ? DropColor() : clHighlight);
        font->SetColor(own ? clBtnText : clHighlightText);
        Fill = true;
    }

    // The text's size.
    font->SetCharset(treeFont->GetCharset());
    bool html = Item->GetIsHTML() && IsHTMLText(Text);
    TClHTMLData* data = nullptr;
    TRect m{0, 0, 0, 0};
    if (html) {
        if (isVirtual) {
            data = FRender ? FRender->GetCurrentData() : nullptr;
            if (data) {
                data->SetDefaultFont(font);
                data->DefaultColor = font->GetColor();
                FRender->PrepareText(Text, 0, false);
            }
        } else {
            data = Item->GetMainHTMLData();
        }
        if (data) m = TRect{0, 0, data->TextWidth, data->TextHeight};
    } else {
        WideString measured = Text;
        Clvclutils::DrawTextW(Canvas->GetHandle(), measured, m,
                              DT_CALCRECT | DT_NOPREFIX | (multiline ? 0u : uint32_t(DT_SINGLELINE)));
    }

    // The text box T.
    int32_t w = m.Right - m.Left;
    TRect t = R;
    if (right) {
        t.Right += 2;
        t.Left = std::max(t.Left, t.Right - w - 4);
    } else {
        t.Left -= 1;
        t.Right = std::min(R.Right, t.Left + w + 4);
    }
    int32_t offset = MainContentOffset();
    TScopeExit solid([brush] { brush->SetStyle(bsSolid); });
    if (t.Left >= t.Right) {
        // No room: the rectangle collapses at the box's left edge.
        TRect textRect = Item->GetTextRect();
        textRect.Left = textRect.Right = t.Left + offset - 1;
        Item->SetTextRect(textRect);
        return;
    }

    // Placement.
    uint32_t v = DT_VCENTER;
    if ((multiline || Item->GetIsHTML()) && vertical == 0 && t.Height() > tree->FLineHeight) v = 0;
    int32_t shown = std::min(w, t.Right - R.Left);
    if (tree->FRightAlignedText) {
        m.Right = t.Right;
        m.Left = t.Right - shown;
    } else {
        m.Left = t.Left;
        m.Right = t.Left + shown;
    }
    m.Bottom = std::min(m.Bottom, m.Top + t.Height());
    Types::OffsetRect(m, 0, v == DT_VCENTER ? t.Top + (t.Height() - m.Height()) / 2 : t.Top);

    TColor adjust = clNone;
    if (Fill && !Transparent) {
        Canvas->FillRect(m);
        adjust = brush->GetColor();
    }
    brush->SetStyle(bsClear);

    if (html) {
        if (data && FRender) {
            FRender->SetData(data);
            FRender->DrawTextEx(Canvas, TPoint{0, 0}, m, true, font->GetColor(), data->DefaultBgColor,
                                data->HighlightColor, data->HighlightBgColor, adjust);
            if (!isVirtual) FRender->SetData(nullptr);
        }
    } else {
        WideString drawn = Text;
        TRect place = m;
        Clvclutils::DrawTextW(Canvas->GetHandle(), drawn, place,
                              v | DT_NOPREFIX | flags | DT_EXTERNALLEADING);
    }

    TRect textRect = m;
    Types::OffsetRect(textRect, offset, 0);
    textRect.Left -= 1;
    textRect.Right += 1;
    if (!tree->FShowButtons && !tree->FShowLines && !tree->FShowImages && !tree->FShowCheckboxes) {
        if (right)
            textRect.Right += tree->FItemIndent / 3;
        else
            textRect.Left -= tree->FItemIndent / 3;
    }
    Item->SetTextRect(textRect);
}

void TClTreeView::DrawMainPicture(TCanvas* Canvas, TClTreeItem* Item, TBitmap* Picture, const TRect& R) {
    TCustomClTree* tree = FOwner;
    int32_t w = Picture->GetWidth(), h = Picture->GetHeight();
    int32_t top = R.Top + (R.Bottom - R.Top + 1) / 2 - h / 2;
    TRect d{R.Left, top, std::min(R.Right, R.Left + w), top + h};
    if (tree->FRightAlignedTree) {
        d.Left = (R.Left + R.Right) / 2 - w / 2;
        d.Right = std::min(R.Right, d.Left + w);
    }
    TRect source{0, 0, std::min(w, R.Right - R.Left + 1), h};
    int32_t offset = MainContentOffset();
    TRect textRect = Item->GetTextRect();
    textRect.Left = R.Left + offset;
    textRect.Right = R.Right + offset;
    Item->SetTextRect(textRect);
    if (Picture->GetTransparent()) {
        Picture->Dormant();
        Clvclutils::DrawTransparentBitmapEx(Canvas->GetHandle(), Picture->GetHandle(), d.Left, d.Top, source,
                                            Picture->GetTransparentColor());
    } else if (d.Width() > 0) {
        // Cut at the cell's edge, not squeezed into it.
        Windows::BitBlt(Canvas->GetHandle(), d.Left, d.Top, std::min(d.Width(), source.Width()), h,
                        Picture->GetCanvas()->GetHandle(), 0, 0, SRCCOPY);
    }
}
