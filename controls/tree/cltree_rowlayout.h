// Where the parts of a row lie: the image places and the parts of the main-tree cell.
#pragma once

#include "controls/tree/cltree_types.h"

class TCustomImageList;

// The image of one of the two picture places of an item's main cell, as the cell shows it now.
struct TClImageChoice {
    TCustomImageList* List = nullptr;
    int32_t Index = -1;
    int32_t Overlay = -1;
    // The image is drawn (its index lies within the list).
    bool Drawn = false;
    // No image, but its room is kept (ShowEmptyImages, ShowEmptyImages2).
    bool Kept = false;
    bool TakesRoom() const { return Drawn || Kept; }
};

// Where the parts of a row's main-tree cell lie, in the view's client coordinates and between the
// row's top and bottom: painting draws each part there and hit testing finds it there. Each part's
// field is the room left in the cell when the part is placed; the part takes the near side of that
// room (the left, or the right with RightAlignedTree) as wide as the part is.
struct TClMainCellLayout {
    bool RightAligned = false;
    int32_t Indent = 0;
    // The whole cell.
    TRect Cell;
    // At the tree lines: the near edge is past the item's root indent.
    TRect Lines;
    // At the expand button, whose slot is Indent wide.
    TRect Button;
    // The item has children to show, or ForceButtons.
    bool HasButton = false;
    // A button (expand, collapse or leaf) is drawn in the slot.
    bool ShowsButton = false;
    // At the check box, CheckWidth wide.
    TRect CheckBox;
    bool ShowsCheckBox = false;
    int32_t CheckWidth = 0;
    // At the second and the first image (past their gaps).
    TRect Image2;
    TRect Image;
    TClImageChoice Choice2;
    TClImageChoice Choice;
    // At the content (the owner-drawn area; the text and the picture start a third of Indent further).
    TRect Content;
    // The span [Left, Right) that a part Width wide takes on the near side of Room.
    void Span(const TRect& Room, int32_t Width, int32_t& Left, int32_t& Right) const {
        Left = RightAligned ? Room.Right - Width : Room.Left;
        Right = RightAligned ? Room.Right : Room.Left + Width;
    }
};

// The colours of the row being painted, for the cells of that row. Set at the start of each row.
struct TClRowColors {
    TColor Background = clWindow;
    TColor Text = clWindowText;
    // The row has a background of its own (row colour, selection, stripe, drop target): cells fill.
    bool Own = false;
    // That background is the item's RowBkColor.
    bool ItemBackground = false;
};
