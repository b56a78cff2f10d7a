// The painter of the tree's view and the helpers of the view's sources: it draws the rows as the
// view's layout places them and reads the tree's options, the view's state and the layout, all by
// const reference; it changes nothing but pixels (and the canvas's drawing tools).
#pragma once

#include "controls/tree/cltree.h"
#include "controls/tree/cltree_internal.h"
#include "controls/tree/cltree_view.h"

namespace Cltree {

// The size of the themed check box or radio button of an item; false when the "BUTTON" theme data
// cannot be opened.
bool ThemedCheckSize(TCustomClTree* Tree, const TClTreeItem* Item, SIZE& Size);

} // namespace Cltree

// The colours of the row being painted: set at the start of each row, read by its cells.
struct TClRowColors {
    TColor Background = clWindow;
    TColor Text = clWindowText;
    // The row has a background of its own (row colour, selection, stripe, drop target): cells fill.
    bool Own = false;
    // That background is the item's RowBkColor.
    bool ItemBackground = false;
};

// How a cell's background is painted: the brush, and whether the cell is filled (a transparent cell is
// not, even when its fill flag is set).
struct TClCellFill {
    TColor Brush = clWindow;
    bool Fill = false;
    bool Transparent = false;
};

// The colours of a cell's text and whether its box is filled behind it (not when the text is
// transparent).
struct TClTextPaint {
    TColor Brush = clWindow;
    TColor Font = clWindowText;
    bool Fill = false;
    bool Transparent = false;
};

// The kind of cell being painted: the main-tree cell and the other columns' cells follow the same
// steps with a few rules of their own.
enum TClCellKind : uint8_t { ckMain, ckColumn };

// Paints the rows of the view onto a canvas, each where the layout put it. One painter serves one
// paint; it holds no state between paints.
class TClTreePainter {
public:
    TClTreePainter(TClTreeView& View, TCanvas* Canvas);
    // The rows that meet the canvas's clip rectangle, the area below them, the divider lines and the
    // mouse selection frame.
    void RedrawTree();

private:
    // The mouse selection frame where the view placed it: the system's focus rectangle, an
    // exclusive-or of the pixels, in the tree's colours.
    void DrawMouseSelectFrame();
    // One row: its colours, its cells, the strike-out line, the focus rectangle and the drop marks.
    void DoRedrawItem(const TClRowLayout& Row, int32_t Position);
    void RowColours(const TClRowLayout& Row, int32_t Position);
    // The cells of a row with columns, the locked section's last; the locked offset used last.
    int32_t DrawColumns(const TClRowLayout& Row);
    void DrawStrikeOut(const TClRowLayout& Row, int32_t& LastLocked);
    void DrawFocusAndDrop(const TClRowLayout& Row, int32_t LastLocked);
    // The main-tree cell.
    void DoRedrawItemTree(const TClRowLayout& Row);
    // A cell of a column other than the main one.
    void DrawColumnCell(const TClRowLayout& Row, const TClColumnCell& Cell);
    // The one cell painter's steps, for the main-tree cell and the other cells alike: the cell's
    // background, the colours of its text, and the text (or its HTML) with its box.
    TClCellFill CellBackground(TClCellKind Kind, const TClCellLook& Look, bool ShowsSelection,
                               bool DropHere) const;
    TClTextPaint TextColours(TClCellKind Kind, const TClRowLayout& Row, const TClCellLook& Look,
                             const TClCellFill& Cell, bool ShowsSelection, bool DropHere) const;
    void FillCell(const TRect& Cell, const TClCellFill& Fill);
    void DrawCellText(TClCellKind Kind, const TClCellText& Text, const TClTextPaint& Colours);
    // The parts of the main-tree cell, each at its place in the row's layout.
    void DrawItemLines(const TClRowLayout& Row);
    void DrawButtons(const TClRowLayout& Row, TBitmap* Work);
    void DrawCheckBoxes(const TClRowLayout& Row, TBitmap* Work);
    void DrawImages(const TClRowLayout& Row, TBitmap* Work);
    void DrawMainPicture(const TClRowLayout& Row);
    // The picture of a picture-only style, centred in a column's cell.
    void DrawColumnPicture(const TClColumnCell& Cell);
    // The rows' colours that do not depend on the row: the selection pair and the drop colour.
    bool Selected(const TClTreeItem* Item) const;
    bool Plain(const TClTreeItem* Item) const;

    TClTreeView& FView;
    TCustomClTree& FTree;
    const TClTreeOptions& FOptions;
    const TClViewRows& FRows;
    const TClViewMarks& FMarks;
    const TClTreeLayout& FLayout;
    TClHeader* FHeader;
    TCanvas* FCanvas;
    TColor FSelBk = clHighlight;
    TColor FSelText = clHighlightText;
    TClRowColors FRowColors;
};
