// The main-tree cell of a row: the whole row without columns, else the cell of the section
// MainTreeColumn. Its background takes the row's colours (or the item's cell style), the selection
// colours when the main column shows the selection, and the drop colours over a drop target.
#include "controls/tree/cltree.h"
#include "controls/tree/cltree_internal.h"

using namespace Cltree;

void TClTreeView::DoRedrawItemTree(TCanvas* Canvas, TClTreeItem* Item, const TRect& ItemRect,
                                   const TRect& SurfRect) {
    TCustomClTree* tree = FOwner;
    int32_t lp = tree->FLeftPosition;
    bool columns = tree->FShowColumns;

    // The cell rectangle R in client coordinates.
    TRect r{SurfRect.Left - lp, ItemRect.Top, SurfRect.Right - lp, ItemRect.Bottom};
    if (columns) {
        if (TClHeaderSection* main = FHeader->GetSections()->GetSection(tree->FMainTreeColumn)) {
            CellSpan(main, r.Left, r.Right);
            if (DividerShown()) r.Right -= 1;
        }
    }

    // The cell style of a styled item.
    TClCellStyle* style = nullptr;
    if (Item->GetUseStyles())
        style = tree->FVirtualityLevel != vlNone
                    ? tree->VirtualStyle(Item, columns ? tree->FMainTreeColumn : -1)
                    : Item->GetMainStyle();

    // Background.
    TBrush* brush = Canvas->GetBrush();
    bool fill = FRowColors.Own;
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
}
