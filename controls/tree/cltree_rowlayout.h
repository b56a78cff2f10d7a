// The layout of the rows on screen: where each row, each cell and each part of the main-tree cell
// lies, which font and place each cell's text takes and where its HTML is drawn. The view's layout
// step (TClTreeView::EnsureLayout) computes it; painting draws what it says and hit testing finds
// the parts where it puts them, so that what is drawn is what is hit.
#pragma once

#include "controls/tree/clcelltext.h"
#include "controls/tree/cltree_cellstyle.h"

#include <memory>
#include <vector>

class TCustomImageList;
class TClHTMLData;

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
    bool operator==(const TClImageChoice&) const = default;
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
    bool operator==(const TClMainCellLayout&) const = default;
};

// A cell's format as its cell style gives it: a copy, because a virtual tree fills one shared style
// for every cell it asks about.
struct TClCellLook : TClCellFormat {
    // The item uses styles and the cell has one.
    bool Styled = false;
    // The style, not the row, gives the text its font and colours.
    bool OwnText() const { return Styled && !OwnerColors; }
    bool operator==(const TClCellLook&) const = default;
};

// What a cell shows.
enum TClCellContent : uint8_t { ccNothing, ccText, ccOwnerDraw, ccPicture, ccControl };

// A cell of a column other than the main one.
struct TClColumnCell {
    TClHeaderSection* Section = nullptr;
    // The section's Index, and the item's column-text and style index it stands for.
    int32_t Index = 0;
    int32_t TextIndex = 0;
    // The cell (less the divider gap), in client coordinates.
    TRect Cell;
    TClCellLook Look;
    TClCellContent Content = ccNothing;
    TClCellText Text;
    // The cell's control (ccControl): painted in the cell, given the mouse actions that hit it.
    TClCellControl* Control = nullptr;
    bool operator==(const TClColumnCell&) const = default;
};

// One row on screen.
struct TClRowLayout {
    TClTreeItem* Item = nullptr;
    // The row (the whole client width), and the row as it is painted: less the divider's pixel row,
    // as wide as the content without columns, inside its border.
    TRect Row;
    TRect Painted;
    // The main-tree cell: its parts, its format, what it shows, the room of its content past the
    // third of an indent, and its text.
    TClMainCellLayout Main;
    TClCellLook MainLook;
    TClCellContent MainContent = ccNothing;
    TRect MainRoom;
    TClCellText MainText;
    // The other columns' cells, in the order they are painted (by position, the locked one last).
    std::vector<TClColumnCell> Columns;
    // The cells are laid out (the row's place is known as soon as the row is in the layout).
    bool Valid = false;
    bool operator==(const TClRowLayout&) const = default;
};

// The layout of the rows on screen (the visible list): current while the view's parts have no layout
// due; each row's cells are laid out when the row is first shown or hit.
struct TClTreeLayout {
    std::vector<TClRowLayout> Rows;
    bool operator==(const TClTreeLayout&) const = default;
};
