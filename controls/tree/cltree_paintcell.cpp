// The painter's main-tree cell: the whole row when the tree shows no columns, else the cell of the
// section MainTreeColumn. From the near edge inwards: the item's indentation with the tree lines, the
// expand button's slot, the check box, the second and the first image, then the content (an
// owner-drawn area, the text or a picture), each drawn where the row's layout puts it
// (cltree_rowlayout.cpp); hit testing (cltree_input.cpp) finds them there.
#include "controls/tree/cltree.h"
#include "controls/tree/cltree_painter.h"
#include "controls/tree/cltree_view.h"

#include "controls/foundation/cltmschema.h"
#include "controls/foundation/cltools.h"
#include "controls/foundation/clvclutils.h"
#include "platform/gui/gdi.h"
#include "platform/gui/imglist.h"

#include <algorithm>
#include <memory>
#include <vector>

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

// ----- The cell --------------------------------------------------------------------------------------

void TClTreePainter::DoRedrawItemTree(const TClRowLayout& Row) {
    const TClTreeLook& look = FOptions.Look;
    const TClTreeHighlight& highlight = FOptions.Highlight;
    bool columns = FOptions.Columns.ShowColumns;
    int32_t mainColumn = FOptions.Columns.MainTreeColumn;
    TClTreeItem* item = Row.Item;
    const TClMainCellLayout& layout = Row.Main;
    // Lent to the parts that draw through a bitmap; it goes also when painting fails.
    auto work = std::make_unique<TBitmap>();

    // Background: the selection and the drop target show in the main cell with RowSelect, or when it
    // is the select column.
    bool selectColumn = (highlight.SelectColumn == mainColumn && columns) || highlight.RowSelect;
    TDragTargetDraw mode = FOptions.Drag.DragTrgDrawMode;
    bool dropTarget = item == FMarks.DropTarget && (mode == ColorRect || mode == SelColorRect);
    TClCellFill fill = CellBackground(ckMain, Row.MainLook, Selected(item) && Plain(item) && selectColumn,
                                      dropTarget && selectColumn);
    FillCell(layout.Cell, fill);

    // The parts before the content.
    if (look.ShowLines && !item->GetSuppressLines()) DrawItemLines(Row);
    if (layout.ShowsButton) DrawButtons(Row, work.get());
    if (layout.ShowsCheckBox) DrawCheckBoxes(Row, work.get());
    if (look.ShowImages) DrawImages(Row, work.get());

    switch (Row.MainContent) {
    case ccOwnerDraw:
        FTree.DoItemDraw(item, FCanvas, layout.Content, mainColumn);
        break;
    case ccText: {
        // The text shows the selection and the drop target in its column unless another column is the
        // select column.
        int32_t select = highlight.SelectColumn;
        bool textColumn = select == -1 || select == mainColumn || highlight.RowSelect || !columns;
        DrawCellText(ckMain, Row.MainText,
                     TextColours(ckMain, Row, Row.MainLook, TClCellFill{fill.Brush, fill.Fill, false},
                                 Selected(item) && Plain(item) && textColumn, dropTarget && textColumn));
        break;
    }
    case ccPicture:
        DrawMainPicture(Row);
        break;
    default:
        break;
    }
}

// ----- Tree lines ------------------------------------------------------------------------------------

void TClTreePainter::DrawItemLines(const TClRowLayout& Row) {
    TCanvas* Canvas = FCanvas;
    TClTreeItem* Item = Row.Item;
    const TClMainCellLayout& Layout = Row.Main;
    TPen* pen = Canvas->GetPen();
    TPenStyle keptStyle = pen->GetStyle();
    TColor keptColor = pen->GetColor();
    pen->SetStyle(FOptions.Look.LinesStyle);
    pen->SetColor(FOptions.Look.LinesColor);
    TScopeExit restore([&] {
        pen->SetStyle(keptStyle);
        pen->SetColor(keptColor);
    });
    TLinePainter lines(Canvas, FOptions.Look.LinesStyle, FOptions.Look.LinesColor);

    const TRect& r = Layout.Lines;
    int32_t indent = Layout.Indent;
    int32_t half = indent / 2;
    int32_t top = r.Top, bottom = r.Bottom;
    int32_t mid = top + (bottom - top + 2) / 2;
    bool filtered = FOptions.Content.FilteredVisibility;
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
    if (level > 0 && FOptions.Look.ShowRoot && VisibleSibling(ancestors[0], 1, filtered)) {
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
    } else if (FOptions.Look.ShowRoot) {
        lines.Horizontal(x, across, mid);
        if (VisibleSibling(Item, -1, filtered)) lines.Vertical(x, top, mid);
        if (VisibleSibling(Item, 1, filtered)) lines.Vertical(x, mid, bottom + 2);
    }
}

// ----- Expand button ---------------------------------------------------------------------------------

void TClTreePainter::DrawButtons(const TClRowLayout& Row, TBitmap* /*Work*/) {
    TCustomClTree* tree = &FTree;
    TCanvas* Canvas = FCanvas;
    TClTreeItem* Item = Row.Item;
    const TClMainCellLayout& Layout = Row.Main;
    bool HasButton = Layout.HasButton;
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
    } else if (FOptions.Look.CustomPlusMinus) {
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
        if (!FOptions.Look.PlusMinusTransparent) {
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
        if (!FOptions.Look.PlusMinusTransparent) {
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

void TClTreePainter::DrawCheckBoxes(const TClRowLayout& Row, TBitmap* Work) {
    TCustomClTree* tree = &FTree;
    TCanvas* Canvas = FCanvas;
    TClTreeItem* Item = Row.Item;
    const TClMainCellLayout& Layout = Row.Main;
    const TRect& r = Layout.CheckBox;
    bool right = Layout.RightAligned;
    int32_t mid = r.Top + (r.Bottom - r.Top + 1) / 2;
    bool radio = Item->GetCheckBoxType() == ectRadioButton;
    bool ownEnabled = Item->GetCheckBoxEnabled();
    bool enabled = ownEnabled && tree->GetEnabled();
    TCheckBoxState state = Item->GetCheckBoxState();
    HDC dc = Canvas->GetHandle();

    if (tree->IsThemeApplied() && !FOptions.Look.CustomCheckboxes) {
        SIZE size;
        if (!ThemedCheckSize(tree, Item, size))
            size = SIZE{FOptions.Look.CheckBoxSize, FOptions.Look.CheckBoxSize};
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

    if (FOptions.Look.CustomCheckboxes) {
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

void TClTreePainter::DrawImages(const TClRowLayout& Row, TBitmap* Work) {
    TCanvas* Canvas = FCanvas;
    TClTreeItem* Item = Row.Item;
    const TClMainCellLayout& Layout = Row.Main;
    bool changeState = FOptions.Look.ChangeStateImage;
    bool cut = Item->GetState(StateCut);
    auto draw = [&](const TClImageChoice& Choice, const TRect& R) {
        TCustomImageList* list = Choice.List;
        // The style of this drawing only; the list keeps its own.
        TDrawingStyle style = list->GetDrawingStyle();
        if (changeState && FOptions.Highlight.RowSelect)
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
    if (Layout.Choice2.List && Layout.Choice2.Drawn) draw(Layout.Choice2, Layout.Image2);
    if (Layout.Choice.List && Layout.Choice.Drawn) draw(Layout.Choice, Layout.Image);
}

void TClTreePainter::DrawMainPicture(const TClRowLayout& Row) {
    TBitmap* picture = Row.MainLook.Picture;
    const TRect& r = Row.MainRoom;
    int32_t w = picture->GetWidth(), h = picture->GetHeight();
    int32_t top = r.Top + (r.Bottom - r.Top + 1) / 2 - h / 2;
    TRect d{r.Left, top, std::min(r.Right, r.Left + w), top + h};
    if (FOptions.Look.RightAlignedTree) {
        d.Left = (r.Left + r.Right) / 2 - w / 2;
        d.Right = std::min(r.Right, d.Left + w);
    }
    TRect source{0, 0, std::min(w, r.Right - r.Left + 1), h};
    if (picture->GetTransparent()) {
        picture->Dormant();
        Clvclutils::DrawTransparentBitmapEx(FCanvas->GetHandle(), picture->GetHandle(), d.Left, d.Top, source,
                                            picture->GetTransparentColor());
    } else if (d.Width() > 0) {
        // Cut at the cell's edge, not squeezed into it.
        Windows::BitBlt(FCanvas->GetHandle(), d.Left, d.Top, std::min(d.Width(), source.Width()), h,
                        picture->GetCanvas()->GetHandle(), 0, 0, SRCCOPY);
    }
}
