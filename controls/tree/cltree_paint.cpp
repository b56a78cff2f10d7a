// Painting of the tree's view: the paint message with its off-screen buffer, the background under the
// rows, the repaint at the end of an update bracket, and the rows: their colours, their column cells,
// the divider lines, the strike-out line, the focus rectangle and the drop marks. The main-tree cell of
// a row is painted by DoRedrawItemTree (cltree_paintcell.cpp).
//
// Painting reads the tree and never changes it: handlers that paint (OnItemDraw, OnItemPostDraw) may
// delete items, and such deletions are carried out once the paint is over.
#include "controls/tree/cltree.h"
#include "controls/tree/cltree_internal.h"

#include "controls/foundation/clextbkgnd.h"
#include "platform/gui/gdi.h"
#include "platform/gui/gdiguards.h"
#include "platform/gui/imglist.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

using namespace Cltree;

namespace {

// Keeps the rows of a paint alive: a deletion that a handler asks for waits until the paint is done.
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

// The holds of the paint that is running (nil outside a paint message).
TRowHolds* PaintHolds = nullptr;

void Line(TCanvas* Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    Canvas->MoveTo(X1, Y1);
    Canvas->LineTo(X2, Y2);
}

// A drop bar: the line across FR at Y with two short ticks at each end, pointing down from a top bar
// (Dir 1) or up from a bottom bar (Dir -1).
void DropBar(TCanvas* Canvas, const TRect& FR, int32_t Y, int32_t Dir) {
    int32_t x1 = FR.Left, x2 = FR.Right;
    Line(Canvas, x1, Y, x2, Y);
    Line(Canvas, x1, Y + 3 * Dir, x1, Y);
    Line(Canvas, x1 + 1, Y + Dir, x1 + 1, Y);
    Line(Canvas, x2 - 1, Y + 3 * Dir, x2 - 1, Y);
    Line(Canvas, x2 - 2, Y + Dir, x2 - 2, Y);
}

} // namespace

// ----- Paint cycle -----------------------------------------------------------------------------------

void TClTreeView::WMPaint(TWMPaint& Message) {
    TCustomClTree* tree = FOwner;
    if (tree->GetUpdating()) {
        // The window's default procedure validates the area without painting; the end of the bracket
        // paints the client again, so that what this paint covered is not lost.
        DefaultHandler(Message.Message);
        tree->RequestChanges({tchUpdatePending, tchInvalidateClient});
        return;
    }
    // A paint asked for while the rows paint (by a handler) comes when this one is over.
    if (FPainting) return;
    TRowHolds holds;
    TRowHolds* outer = std::exchange(PaintHolds, &holds);
    TScopeExit restoreHolds([outer] { PaintHolds = outer; });
    if (Message.DC()) {
        PaintHandler(Message);
        PaintHolds = outer;
        holds.Release();
        return;
    }
    bool sizing = tree->FFormSizing;
    bool buffered = (tree->GetDoubleBuffered() && !sizing) || (sizing && tree->FDoubleBufferedOnResize);
    {
        // Whatever happens while painting, the guards end the paint and free the buffer and its region.
        TPaintDC paint(GetHandle());
        HDC dc = paint.Get();
        if (!dc) return;
        TRect client = GetClientRect();
        TRect clip;
        Windows::GetClipBox(dc, &clip);
        if (Types::IsRectEmpty(clip)) {
            clip = client;
        } else {
            clip.Right += 1;
            clip.Bottom += 1;
        }
        TGdiObject<HBITMAP> bitmap;
        TGdiObject<HRGN> region;
        std::optional<TMemoryDC> mem;
        std::optional<TSelectObject> selected;
        if (buffered && !Types::IsRectEmpty(client)) {
            bitmap.Reset(Windows::CreateCompatibleBitmap(dc, client.Width(), client.Height()));
            mem.emplace(dc);
            selected.emplace(mem->Get(), bitmap.Get());
            region.Reset(Windows::CreateRectRgn(clip.Left, clip.Top, clip.Right, clip.Bottom));
            Windows::SelectClipRgn(mem->Get(), region.Get());
        }
        HDC target = mem ? mem->Get() : dc;
        DoPaintBkgnd(target, clip);
        TMessage message{};
        message.Msg = WM_PAINT;
        message.WParam = reinterpret_cast<WPARAM>(target);
        TWMPaint view(message);
        PaintHandler(view);
        if (mem) {
            Windows::SelectClipRgn(mem->Get(), nullptr);
            Windows::BitBlt(dc, clip.Left, clip.Top, clip.Width(), clip.Height(), mem->Get(), clip.Left,
                            clip.Top, SRCCOPY);
        }
    }
    PaintHolds = outer;
    holds.Release();
}

void TClTreeView::WMEraseBkgnd(TMessage& Message) {
    Message.Result = 1;
}

void TClTreeView::DoPaintBkgnd(HDC DC, const TRect& R) {
    TCustomClTree* tree = FOwner;
    TRect all = GetClientRect();
    all.Right += 1;
    all.Bottom += 1;
    if (tree->FBackgroundType == bgtColorFill) {
        // While the form is being sized the rows and the area below them fill themselves.
        if (tree->FFormSizing) return;
        TGdiObject<HBRUSH> brush(Windows::CreateSolidBrush(Graphics::ColorToRGB(tree->FBkColor)));
        Windows::FillRect(DC, &R, brush.Get());
        return;
    }
    // The background bitmap holds the tiled, stretched, top-left or gradient picture at the client's
    // size (plus one); a centred picture is the tree's own.
    TBitmap* picture = tree->FBackgroundType == bgtCenterBitmap ? tree->FBackground.get() : FTmpBmp.get();
    Clextbkgnd::ExtDrawBkgnd(DC, HandleAllocated() ? GetHandle() : nullptr, all, all, all, R, false,
                             tree->FBkColor, tree->FBkColor, false, picture, bgtCenterBitmap);
}

void TClTreeView::RedoTmpBmp() {
    TCustomClTree* tree = FOwner;
    TClBkGndType kind = tree->FBackgroundType;
    if (kind == bgtColorFill || kind == bgtCenterBitmap) {
        FTmpBmp = std::make_unique<TBitmap>();
        return;
    }
    int32_t width = GetClientWidth(), height = GetClientHeight();
    if (width <= 0 || height <= 0) return;
    FTmpBmp->SetSize(width + 1, height + 1);
    HDC dc = FTmpBmp->GetCanvas()->GetHandle();
    TRect client{0, 0, width, height};
    if (kind == bgtHorzGradient || kind == bgtVertGradient) {
        Clvclutils::GradientFill(dc, client, tree->FGradientStartColor, tree->FGradientEndColor,
                                 tree->FGradientSteps, kind == bgtVertGradient);
    } else {
        Clextbkgnd::ExtDrawBkgnd(dc, tree->HandleAllocated() ? tree->GetHandle() : nullptr, client, client,
                                 client, client, false, tree->FBkColor, tree->FBkColor, false,
                                 tree->FBackground.get(), kind);
    }
}

void TClTreeView::UpdateView() {
    if (!HandleAllocated()) {
        FOwner->FUpdatePending = true;
        return;
    }
    if (FInvalidateRows || FInvalidateClient) {
        TRect r = GetClientRect();
        if (FInvalidateClient || (FOwner->FVerticalLines && FOwner->FShowColumns))
            FInvalidateClient = false;
        else
            r.Bottom = GetVisiblesHeight();
        Windows::InvalidateRect(GetHandle(), &r, true);
        FInvalidateRows = false;
    }
    // A handler that changes the tree while the rows paint gets its repaint after this paint.
    if (!FPainting) Update();
}

void TClTreeView::Paint() {
    FPainting = true;
    TScopeExit done([this] { FPainting = false; });
    RedrawTree(GetCanvas(), FOwner->FLeftPosition, FVisible);
}

// ----- The rows --------------------------------------------------------------------------------------

void TClTreeView::RedrawTree(TCanvas* Canvas, int32_t LeftPos, const TClList& List) {
    TCustomClTree* tree = FOwner;
    bool columns = tree->FShowColumns;
    // The rows are painted at LeftPos; the real position comes back at the end.
    if (FHeader && FHeader->GetLeftPos() != tree->FLeftPosition) FHeader->SetLeftPos(tree->FLeftPosition);
    int32_t keptLeft = tree->FLeftPosition;
    tree->FLeftPosition = LeftPos;
    if (FHeader) FHeader->SetLeftPos(LeftPos);
    TScopeExit restoreLeft([&] {
        tree->FLeftPosition = keptLeft;
        if (FHeader) FHeader->SetLeftPos(keptLeft);
    });
    int32_t sectionCount = FHeader ? FHeader->GetSections()->GetCount() : 0;
    if (tree->FMainTreeColumn >= sectionCount) tree->FMainTreeColumn = 0;

    // A handler of one row may ask to delete another: every row stays until the paint is over.
    std::vector<TClTreeItem*> rows;
    rows.reserve(size_t(List.GetCount()));
    TRowHolds localHolds;
    TRowHolds* holds = PaintHolds ? PaintHolds : &localHolds;
    for (int32_t i = 0; i < List.GetCount(); ++i) {
        rows.push_back(static_cast<TClTreeItem*>(List.FastGet(i)));
        holds->Hold(rows.back());
    }

    int32_t lp = tree->FLeftPosition;
    int32_t columnsWidth = FHeader ? FHeader->GetColumnsWidth() : 0;
    TBrushStyle keptBrushStyle = Canvas->GetBrush()->GetStyle();
    TRect clip = Canvas->GetClipRect();
    int32_t y = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        TClTreeItem* item = rows[i];
        int32_t height = item->GetHeight();
        TRect row{0, y, GetWidth(), y + height};
        y += height;
        bool divider = tree->FHorizontalLines && !tree->FBarStyle && item->GetBorderStyle() == ibsNone;
        if (divider) row.Bottom -= 1;
        TRect surf;
        if (!Types::IntersectRect(surf, row, clip)) continue;
        surf.Bottom = surf.Top + height - (divider ? 1 : 0);
        if (!columns)
            row.Right = surf.Right = std::max(FHRange, GetWidth() + lp);
        else
            surf.Right = columnsWidth;
        if (!item->GetUseStyles()) {
            Canvas->GetFont()->SetColor(tree->FTextColor);
            Canvas->GetPen()->SetColor(tree->FTextColor);
        }
        FRowColors = TClRowColors{tree->FBkColor, tree->FTextColor, false, false};
        FPaintRow = int32_t(i);
        bool bordered = tree->FBarStyle || item->GetBorderStyle() != ibsNone;
        if (bordered) {
            Types::InflateRect(row, -1, -1);
            Types::InflateRect(surf, -1, -1);
        }
        DoRedrawItem(Canvas, item, row, surf);
        if (!bordered) continue;
        Types::InflateRect(row, 1, 1);
        if (columns) row.Right = columnsWidth - lp;
        HDC dc = Canvas->GetHandle();
        switch (item->GetBorderStyle()) {
        case ibsNone:
            Windows::DrawEdge(dc, &row, item->GetSelected() ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
            break;
        case ibsRaised:
            Windows::DrawEdge(dc, &row, BDR_RAISEDINNER, BF_RECT);
            break;
        case ibsFlat:
            Windows::DrawEdge(dc, &row, BDR_SUNKENOUTER, BF_RECT | BF_FLAT);
            break;
        case ibsSunken:
            Windows::DrawEdge(dc, &row, BDR_SUNKENOUTER, BF_RECT);
            break;
        case ibsSpace: {
            TGdiObject<HBRUSH> brush(
                Windows::CreateSolidBrush(Graphics::ColorToRGB(item->GetBorderSpaceColor())));
            Windows::FrameRect(dc, &row, brush.Get());
            break;
        }
        }
    }
    FPaintRow = -1;
    Canvas->GetBrush()->SetStyle(keptBrushStyle);

    // Below the rows: filled only while the form is being sized (the background does it otherwise).
    if (tree->FBackgroundType == bgtColorFill) {
        TRect all = GetClientRect();
        all.Right += 1;
        all.Bottom += 1;
        TRect x;
        if (Types::IntersectRect(x, all, clip)) {
            Canvas->GetBrush()->SetColor(tree->FBkColor);
            int32_t top = x.Top - 1;
            x.Top = std::max(x.Top, y);
            if (tree->FFormSizing) Canvas->FillRect(x);
            if (columns) {
                x.Left = (sectionCount > 0 ? columnsWidth : 0) - lp;
                x.Top = top;
                if (tree->FFormSizing) Canvas->FillRect(x);
            }
        }
    }

    // Divider lines.
    if (!tree->FBarStyle || tree->FBarStyleVerticalLines) {
        TPen* pen = Canvas->GetPen();
        int32_t clientHeight = GetClientHeight();
        if (tree->FHorizontalLines && !tree->FBarStyle && !rows.empty()) {
            pen->SetColor(tree->FHorzDivLinesColor);
            int32_t right = columns ? columnsWidth - lp : GetClientWidth();
            int32_t lineY = rows[0]->GetHeight() - 1;
            for (size_t i = 0; i < rows.size() && lineY < clientHeight; ++i) {
                TRect strip{0, lineY, right, lineY + 1}, part;
                if (rows[i]->GetDrawHLine() && Types::IntersectRect(part, strip, clip))
                    Line(Canvas, part.Left, lineY, part.Right, lineY);
                if (i + 1 < rows.size()) lineY += rows[i + 1]->GetHeight();
            }
        }
        if (tree->FVerticalLines && columns && tree->FVerticalLinesLong) {
            pen->SetColor(tree->FVertDivLinesColor);
            // From the bottom of the last row down.
            int32_t top = y;
            TClHeaderSection* locked = FHeader->GetLockedSection();
            for (int32_t pos = 0; pos < sectionCount; ++pos) {
                TClHeaderSection* section = FHeader->GetSections()->GetSectionByPos(pos);
                if (!section->GetVisible() || section->GetWidth() <= 0) continue;
                int32_t x = section == locked ? section->GetRight() : section->GetRight() - lp;
                if (locked && locked->GetWidth() > x) continue;
                TRect strip{x - 1, 0, x, clientHeight}, part;
                if (Types::IntersectRect(part, strip, clip))
                    Line(Canvas, part.Left, top, part.Left, part.Bottom);
            }
        }
    }
    localHolds.Release();
}

void TClTreeView::SelectionColors(TColor& Background, TColor& Text) const {
    bool focusedPair = FViewFocused || !FOwner->FHideSelection;
    Background = focusedPair ? FOwner->FFocusedSelectColor : FOwner->FHideSelectColor;
    Text = focusedPair ? FOwner->FFocusedSelectTextColor : FOwner->FHideSelectTextColor;
}

void TClTreeView::SetDropTarget(TClTreeItem* Item, bool Accepted) {
    if (Item == FDropTarget && Accepted == FDropAccepted) return;
    if (FDropTarget) FOwner->InvalidateItem(FDropTarget, true);
    FDropTarget = Item;
    FDropAccepted = Accepted;
    if (Item) FOwner->InvalidateItem(Item, true);
}

bool TClTreeView::DividerShown() const {
    return FOwner->FVerticalLines && (!FOwner->FBarStyle || FOwner->FBarStyleVerticalLines);
}

TColor TClTreeView::DropColor() const {
    return FDropAccepted ? FOwner->FDragRectAcceptColor : FOwner->FDragRectDenyColor;
}

void TClTreeView::DoRedrawItem(TCanvas* Canvas, TClTreeItem* Item, const TRect& ItemRect,
                               const TRect& SurfRect) {
    TCustomClTree* tree = FOwner;
    const TRect& row = ItemRect;
    int32_t lp = tree->FLeftPosition;
    bool columns = tree->FShowColumns;
    bool plain = Item->GetBorderStyle() == ibsNone;
    int32_t gap = plain && DividerShown() ? 1 : 0;
    TColor selBk, selText;
    SelectionColors(selBk, selText);
    TBrush* brush = Canvas->GetBrush();
    TFont* font = Canvas->GetFont();

    // Row colours; each later rule overrides the earlier ones.
    if (!Item->GetParentColors() && Item->GetUseBkColor()) {
        brush->SetColor(Item->GetRowBkColor());
        FRowColors.Background = Item->GetRowBkColor();
        FRowColors.Own = FRowColors.ItemBackground = true;
    }
    if (Item->GetSelected() && !tree->FBarStyle && plain && tree->FRowSelect) {
        brush->SetColor(selBk);
        FRowColors.Background = selBk;
        font->SetColor(selText);
        FRowColors.Text = selText;
        FRowColors.Own = true;
    } else if (tree->FStripedItems) {
        // Stripes count the rows of the tree, not of the window.
        FRowColors.Background =
            (FPaintRow + tree->FTopIndex) % 2 == 0 ? tree->FStripedEvenColor : tree->FStripedOddColor;
        FRowColors.Own = true;
    }
    if (tree->FRowSelect && Item == FDropTarget &&
        (tree->FDragTrgDrawMode == ColorRect || tree->FDragTrgDrawMode == SelColorRect)) {
        bool own = tree->FDragTrgDrawMode == ColorRect;
        FRowColors.Background = own ? DropColor() : clHighlight;
        FRowColors.Text = own ? clBtnText : clHighlightText;
        brush->SetColor(FRowColors.Background);
        font->SetColor(FRowColors.Text);
        FRowColors.Own = true;
    }

    // The cells; the locked section last, over the cells that scrolled under it.
    int32_t lastLocked = 0;
    if (!columns) {
        DoRedrawItemTree(Canvas, Item, ItemRect, ItemRect);
    } else {
        TClHeaderSections* sections = FHeader->GetSections();
        int32_t count = sections->GetCount();
        TClHeaderSection* locked = FHeader->GetLockedSection();
        bool lockedShown = locked && locked->GetVisible();
        TGdiObject<HBITMAP> saved;
        TRect lockedCell;
        HDC dc = Canvas->GetHandle();
        if (lockedShown) {
            CellSpan(locked, lockedCell.Left, lockedCell.Right);
            lockedCell.Right -= gap;
            lockedCell.Top = row.Top;
            lockedCell.Bottom = row.Bottom + 1;
            if (!Types::IsRectEmpty(lockedCell)) {
                saved.Reset(Windows::CreateCompatibleBitmap(dc, lockedCell.Width(), lockedCell.Height()));
                TMemoryDC mem(dc);
                TSelectObject selected(mem.Get(), saved.Get());
                Windows::BitBlt(mem.Get(), 0, 0, lockedCell.Width(), lockedCell.Height(), dc, lockedCell.Left,
                                lockedCell.Top, SRCCOPY);
            }
        }
        bool lines = tree->FVerticalLines &&
                     (tree->FBarStyle ? tree->FBarStyleVerticalLines : plain || tree->FBarStyleVerticalLines);
        for (int32_t i = 0; i <= count; ++i) {
            TClHeaderSection* section;
            if (i == count) {
                if (!lockedShown) break;
                section = locked;
            } else {
                section = sections->GetSectionByPos(i);
                if (section == locked) continue;
            }
            if (!section->GetVisible()) continue;
            int32_t lo = LockedOffset(section);
            lastLocked = lo;
            if (i == count && saved.Get()) {
                TMemoryDC mem(dc);
                TSelectObject selected(mem.Get(), saved.Get());
                Windows::BitBlt(dc, lockedCell.Left, lockedCell.Top, lockedCell.Width(), lockedCell.Height(),
                                mem.Get(), 0, 0, SRCCOPY);
            }
            if (section->GetIndex() == tree->FMainTreeColumn)
                DoRedrawItemTree(Canvas, Item, ItemRect, ItemRect);
            else
                DrawColumnCell(Canvas, Item, section, row, FRowColors.Own);
            if (lines) {
                TColor kept = Canvas->GetPen()->GetColor();
                Canvas->GetPen()->SetColor(tree->FVertDivLinesColor);
                int32_t x = section->GetRight() - lp - lo - 1;
                Line(Canvas, x, row.Top, x, row.Bottom + 1);
                Canvas->GetPen()->SetColor(kept);
            }
        }
    }

    // Strike-out line.
    const TRect& text = Item->GetTextRect();
    bool rowSelected = Item->GetSelected() && !tree->FBarStyle && plain && tree->FRowSelect;
    if (Item->GetStrikedOutLine()) {
        TColor kept = Canvas->GetPen()->GetColor();
        Canvas->GetPen()->SetColor(rowSelected ? selText : Item->GetStrikedLineColor());
        int32_t lineY = (row.Top + row.Bottom) / 2 + 1;
        if (!columns) {
            Line(Canvas, text.Left - 2 - lp, lineY, text.Right - lp, lineY);
        } else {
            TClHeaderSections* sections = FHeader->GetSections();
            int32_t k =
                sections->GetCount() == 1 && sections->GetSection(0) == FHeader->GetLockedSection() ? -lp : 0;
            Line(Canvas, text.Left + k - lp - 2, lineY, FHeader->GetColumnsWidth() + k - lp, lineY);
            lastLocked = k;
        }
        Canvas->GetPen()->SetColor(kept);
    }

    // Focus rectangle F and the drop indicator's rectangle FR.
    TRect f{SurfRect.Left - lp, row.Top, SurfRect.Right - 1 - lp, row.Bottom};
    bool bordered = tree->FBarStyle || !plain;
    bool hasLocked = columns && FHeader->GetLockedSection();
    if (!tree->FRowSelect) {
        int32_t selectColumn = tree->FSelectColumn;
        if (selectColumn == -1 || !columns || selectColumn >= FHeader->GetSections()->GetCount()) {
            int32_t mainLo =
                columns ? LockedOffset(FHeader->GetSections()->GetSection(tree->FMainTreeColumn)) : 0;
            f = text;
            Types::OffsetRect(f, -lp - mainLo, 0);
        } else {
            TClHeaderSection* section = FHeader->GetSections()->GetSection(selectColumn);
            f.Left = section->GetLeft() - lp - lastLocked;
            f.Right = f.Left + section->GetWidth() - lastLocked - (tree->FVerticalLines ? 1 : 0);
        }
    }
    TRect fr = f;
    if (tree->FRowSelect) {
        fr.Left = columns && hasLocked ? 0 : ItemRect.Left - lp;
        if (columns) {
            fr.Right = tree->GetClientWidth();
            if (bordered) {
                fr.Right -= 1;
                if (hasLocked) fr.Left += 1;
            }
        } else {
            fr.Right = ItemRect.Right + 1;
        }
    }
    fr.Bottom += 1;
    if (tree->FRowSelect) {
        f.Left = fr.Left;
        if (columns) {
            f.Right = FHeader->GetColumnsWidth() - lp - gap;
            if (bordered) {
                f.Right -= 1;
                if (hasLocked) f.Left += 1;
            }
        } else {
            f.Right = ItemRect.Right;
        }
    }
    bool drawFocus = FViewFocused || !tree->FHideFocusRect;
    tree->TriggerItemPostDrawEvent(Canvas, Item, f, drawFocus);
    if (Item->GetState(StateFocused) && drawFocus && tree->FDrawFocusRect) {
        // The focus rectangle takes its dots from the canvas's text and background colours.
        Canvas->GetBrush()->SetColor(tree->FBkColor);
        Canvas->GetBrush()->SetStyle(bsSolid);
        Canvas->GetPen()->SetColor(tree->FTextColor);
        Canvas->GetFont()->SetColor(tree->FTextColor);
        Canvas->TextOut(f.Left, f.Top, "");
        Canvas->DrawFocusRect(f);
    }

    // Drop indicators.
    if (Item != FDropTarget) return;
    switch (tree->FDragTrgDrawMode) {
    case ColorFrame:
        Canvas->GetBrush()->SetColor(DropColor());
        Canvas->TextOut(fr.Left, fr.Top, "");
        Canvas->FrameRect(fr);
        break;
    case dtdUpColorLine:
    case dtdUpSelColorLine:
        Canvas->GetPen()->SetColor(tree->FDragTrgDrawMode == dtdUpColorLine ? DropColor() : clHighlight);
        DropBar(Canvas, fr, fr.Top, 1);
        break;
    case dtdDownColorLine:
    case dtdDownSelColorLine:
        fr.Bottom -= 1;
        Canvas->GetPen()->SetColor(tree->FDragTrgDrawMode == dtdDownColorLine ? DropColor() : clHighlight);
        DropBar(Canvas, fr, fr.Bottom, -1);
        break;
    default:
        break;
    }
}

// ----- Column cells ----------------------------------------------------------------------------------

void TClTreeView::DrawColumnCell(TCanvas* Canvas, TClTreeItem* Item, TClHeaderSection* Section,
                                 const TRect& Row, bool Fill) {
    TCustomClTree* tree = FOwner;
    int32_t index = Section->GetIndex();
    bool isVirtual = tree->FVirtualityLevel != vlNone;
    int32_t idx = !isVirtual && tree->FMainTreeColumn < index ? index - 1 : index;
    bool plain = Item->GetBorderStyle() == ibsNone;
    int32_t gap = plain && DividerShown() ? 1 : 0;
    TColor selBk, selText;
    SelectionColors(selBk, selText);
    TBrush* brush = Canvas->GetBrush();
    TFont* font = Canvas->GetFont();

    WideString text;
    if (isVirtual) {
        if (Section->GetPassword())
            text = u"******";
        else
            tree->TriggerVirtualTextNeeded(Item, index, text);
    } else if (TClWideStringList* columnTexts = Item->GetColText();
               columnTexts && idx < columnTexts->GetCount()) {
        text = Section->GetPassword() ? WideString(u"******") : columnTexts->Get(idx);
    }

    TClCellStyle* style = nullptr;
    if (Item->GetUseStyles()) {
        if (isVirtual)
            style = tree->VirtualStyle(Item, idx);
        else if (Item->GetStylesCount() > idx && !Section->GetUseMainStyle())
            style = Item->GetStyles(idx);
        else
            style = Item->GetMainStyle();
    }

    bool ownColors = !style || FRowColors.Own || style->GetOwnerColors();
    bool transparent = false;
    bool showsSelection = Item->GetSelected() && !tree->FBarStyle && plain &&
                          (index == tree->FSelectColumn || tree->FRowSelect);
    TDragTargetDraw dropMode = tree->FDragTrgDrawMode;
    bool dropHere = Item == FDropTarget && (dropMode == ColorRect || dropMode == SelColorRect) &&
                    (tree->FRowSelect || tree->FSelectColumn == index);
    if (ownColors) {
        brush->SetColor(FRowColors.Background);
        font->SetColor(FRowColors.Text);
    } else {
        brush->SetColor(style->GetCellBkColor());
        if (!showsSelection) {
            if (style->GetUseBkColor())
                Fill = true;
            else
                transparent = true;
        }
    }
    if (showsSelection) {
        brush->SetColor(selBk);
        Fill = true;
    }
    if (dropHere) {
        Fill = true;
        brush->SetColor(dropMode == ColorRect ? DropColor() : clHighlight);
    }

    int32_t left, right;
    CellSpan(Section, left, right);
    TRect cell{left, Row.Top, right - gap, Row.Bottom};
    if (tree->FFormSizing && tree->FBackgroundType == bgtColorFill) {
        if (!Fill) brush->SetColor(tree->FBkColor);
        Canvas->FillRect(cell);
    } else if (Fill && !transparent) {
        Canvas->FillRect(cell);
    }

    bool ownerDrawn = (tree->FOwnerDrawByColumn && Section->GetStyle() == ElhsOwnerDraw) ||
                      (!tree->FOwnerDrawByColumn && text == tree->FOwnerDrawMask) ||
                      (style && style->GetStyle() == ElhsOwnerDraw);
    if (ownerDrawn) {
        TRect inner = cell;
        Types::InflateRect(inner, -1, -1);
        tree->DoItemDraw(Item, Canvas, inner, index);
        return;
    }
    if (!style || style->GetStyle() == ElhsText) {
        DrawCellText(Canvas, Item, Section, Row, text, style, idx, Fill, transparent, showsSelection,
                     dropHere);
        return;
    }
    TBitmap* picture = style->GetPicture();
    if (style->GetStyle() != ElhsPictureOnly || !picture) return;
    int32_t w = picture->GetWidth(), h = picture->GetHeight();
    int32_t centre = (cell.Left + cell.Right) / 2;
    int32_t top = cell.Top + (cell.Bottom - cell.Top + 1) / 2 - h / 2;
    TRect dest{centre - w / 2, top, std::min(cell.Right, centre - w / 2 + w), top + h};
    TRect source{0, 0, std::min(w, std::min(cell.Right, cell.Left + w - 1) - cell.Left + 1), h};
    if (picture->GetTransparent())
        Clvclutils::DrawTransparentBitmapEx(Canvas->GetHandle(), picture->GetHandle(), dest.Left, dest.Top,
                                            source, picture->GetTransparentColor());
    else
        Canvas->CopyRect(TRect{dest.Left, dest.Top, dest.Left + source.Width(), dest.Top + source.Height()},
                         picture->GetCanvas(), source);
}

void TClTreeView::DrawCellText(TCanvas* Canvas, TClTreeItem* Item, TClHeaderSection* Section,
                               const TRect& Row, const WideString& Text, TClCellStyle* Style,
                               int32_t ColumnIndex, bool Fill, bool Transparent, bool ShowsSelection,
                               bool DropHere) {
    TCustomClTree* tree = FOwner;
    bool isVirtual = tree->FVirtualityLevel != vlNone;
    TBrush* brush = Canvas->GetBrush();
    TFont* font = Canvas->GetFont();
    TFont* treeFont = tree->GetFont();
    bool multiline = Item->GetMultiline();
    uint32_t flags = 0, vertical = 0;
    if (Style && !Style->GetOwnerColors()) {
        if (font->GetName() != Style->GetFontName()) font->SetName(Style->GetFontName());
        if (font->GetStyle() != Style->GetFontStyles()) font->SetStyle(Style->GetFontStyles());
        if (font->GetSize() != Style->GetFontSize()) font->SetSize(Style->GetFontSize());
        flags = Style->GetTextFlags();
        vertical = flags & (DT_VCENTER | DT_BOTTOM);
        if (FRowColors.Own) {
            font->SetColor(FRowColors.Text);
            brush->SetColor(FRowColors.Background);
        } else {
            brush->SetColor(Style->GetTextBkColor());
            font->SetColor(Style->GetTextColor());
            Transparent = !Style->GetUseBkColor();
            Fill = true;
        }
    } else {
        if (font->GetName() != treeFont->GetName()) font->SetName(treeFont->GetName());
        if (font->GetStyle() != treeFont->GetStyle()) font->SetStyle(treeFont->GetStyle());
        if (font->GetSize() != treeFont->GetSize()) font->SetSize(treeFont->GetSize());
        TClSAlignment alignment = Section->GetAlignment();
        if (alignment == hsaCenter)
            flags = DT_CENTER;
        else if ((alignment == hsaRight) != tree->FRightAlignedText)
            flags = DT_RIGHT;
        else
            flags = DT_LEFT;
        flags |= DT_NOPREFIX;
        if (!multiline) flags |= DT_SINGLELINE | DT_END_ELLIPSIS;
    }
    if (tree->FTracking && Item == FTrackItem && tree->FUnderlineTracked && tree->FRowHotTrack)
        font->SetStyle(font->GetStyle() + TFontStyles{fsUnderline});
    if (ShowsSelection) {
        TColor selBk, selText;
        SelectionColors(selBk, selText);
        brush->SetColor(selBk);
        font->SetColor(selText);
        Fill = true;
    }
    if (DropHere) {
        bool own = tree->FDragTrgDrawMode == ColorRect;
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
        if (isVirtual && FRender) {
            data = FRender->GetOwnData();
            data->SetDefaultFont(font);
            data->DefaultColor = font->GetColor();
            FRender->SetData(data);
            FRender->PrepareText(Text, 0, false);
        } else if (!isVirtual) {
            data = Item->GetColumnHTMLData(ColumnIndex);
        }
        if (data) m = TRect{0, 0, data->TextWidth, data->TextHeight};
    } else {
        if (Transparent) brush->SetStyle(bsClear);
        WideString measured = Text;
        Clvclutils::DrawTextW(Canvas->GetHandle(), measured, m,
                              DT_CALCRECT | DT_NOPREFIX | (multiline ? 0u : uint32_t(DT_SINGLELINE)));
    }

    // The text box C inside the cell D, by the horizontal alignment.
    int32_t w = m.Width() + 2;
    int32_t indent = tree->FItemIndent;
    TRect c{0, Row.Top, 0, Row.Bottom};
    CellSpan(Section, c.Left, c.Right);
    TRect d = c;
    if (flags & DT_RIGHT) {
        c.Left = std::max(c.Right - (indent / 3 + w), c.Left);
        c.Right = std::max(c.Right - indent / 5, c.Left);
    } else if (flags & DT_CENTER) {
        int32_t box = std::min(c.Width(), w + 3);
        c.Left += c.Width() / 2 - box / 2;
        c.Right = c.Left + std::min(c.Width(), w + 3);
    } else {
        c.Right = std::min(c.Left + indent / 3 + w, c.Right);
        c.Left = std::min(c.Left + indent / 5, c.Right);
    }
    c.Left = std::min(c.Left, d.Right);
    c.Right = std::max(c.Right, d.Left);
    TColor adjust = clNone;
    if (Fill) {
        Canvas->FillRect(c);
        adjust = brush->GetColor();
    }
    brush->SetStyle(bsClear);

    bool top = (multiline || html) && vertical == 0 && Row.Height() > tree->FLineHeight;
    int32_t mw = std::min(c.Width(), m.Width());
    int32_t mh = std::min(m.Height(), Row.Height());
    TRect place =
        tree->FRightAlignedText ? TRect{c.Right - mw, 0, c.Right, mh} : TRect{c.Left, 0, c.Left + mw, mh};
    int32_t placeTop = top ? c.Top : c.Top + (c.Height() - mh) / 2 - (html ? 0 : 1);
    Types::OffsetRect(place, 0, placeTop);
    if (html) {
        if (data && FRender) {
            FRender->SetData(data);
            FRender->DrawTextEx(Canvas, TPoint{0, 0}, place, true, font->GetColor(), data->DefaultBgColor,
                                data->HighlightColor, data->HighlightBgColor, adjust);
            if (!isVirtual) FRender->SetData(nullptr);
        }
    } else {
        WideString drawn = Text;
        Clvclutils::DrawTextW(Canvas->GetHandle(), drawn, place,
                              (top ? 0u : uint32_t(DT_VCENTER)) | DT_NOPREFIX | flags | DT_EXTERNALLEADING);
    }
    brush->SetStyle(bsSolid);
}

// ----- Drag image ------------------------------------------------------------------------------------

TDragImageList* TClTreeView::FillDragImage() {
    TCustomClTree* tree = FOwner;
    FDragImages.reset();
    if (tree->FDragImageMode == dimNever) return nullptr;
    // The selected rows on screen with their rectangles, kept alive while they are drawn (an
    // owner-draw handler may ask to delete one).
    std::vector<std::pair<TClTreeItem*, TRect>> selected;
    for (int32_t p = 0; p < FVisible.GetCount(); ++p)
        if (auto* item = static_cast<TClTreeItem*>(FVisible.FastGet(p)); item->GetSelected())
            selected.emplace_back(item, GetItemRect(p));
    if (tree->FDragImageMode == dimOne && selected.size() > 1) return nullptr;
    int32_t top = -1, bottom = -1;
    if (!selected.empty()) {
        top = selected.front().second.Top;
        bottom = selected.back().second.Bottom;
    }
    TRowHolds holds;
    for (const auto& row : selected)
        holds.Hold(row.first);
    int32_t height = bottom - top + 1;
    FDragImageTop = top;
    int32_t sectionCount = FHeader ? FHeader->GetSections()->GetCount() : 0;
    if (tree->FMainTreeColumn >= sectionCount) tree->FMainTreeColumn = 0;
    TClHeaderSection* main = FHeader ? FHeader->GetSections()->GetSection(tree->FMainTreeColumn) : nullptr;
    int32_t width =
        tree->FShowColumns && main ? main->GetWidth() : std::max(FHRange, tree->FLeftPosition + GetWidth());
    width = std::max(width, 1);

    auto list = std::make_unique<TDragImageList>(nullptr);
    list->SetSize(width, height);
    TBitmap bitmap;
    bitmap.SetSize(width, height);
    bitmap.SetTransparentMode(tmFixed);
    bitmap.SetTransparentColor(tree->FBkColor);
    TCanvas* canvas = bitmap.GetCanvas();
    canvas->FillRect(TRect{0, 0, width, height});
    canvas->Lock();
    TScopeExit unlock([canvas] { canvas->Unlock(); });
    int32_t indent = tree->FItemIndent;
    bool rightTree = tree->FRightAlignedTree;
    for (const auto& row : selected) {
        TClTreeItem* item = row.first;
        TRect r = row.second;
        canvas->GetFont()->Assign(tree->GetCanvas()->GetFont());
        canvas->GetFont()->SetColor(tree->FTextColor);
        canvas->GetPen()->SetColor(tree->FTextColor);
        WideString text = item->GetText();
        Types::OffsetRect(r, 0, -top);
        int32_t shift =
            ((tree->FShowRoot && tree->FShowLines) || (tree->FShowButtons && tree->FShowRootButtons) ? indent
                                                                                                     : 0) +
            item->GetLevel() * indent;
        auto advance = [&](int32_t By) {
            if (rightTree)
                r.Right -= By;
            else
                r.Left += By;
        };
        advance(shift);
        TCustomImageList* images = tree->FImages;
        if (tree->FShowImages && images) {
            TDrawingStyle kept = images->GetDrawingStyle();
            images->SetDrawingStyle(dsFocus);
            int32_t index = item->GetStateWord() == 0 ? item->GetImageIndex() : item->GetStImageIndex();
            if (index == -1) index = tree->DoGetPicture(item);
            if (index >= 0 && index < images->GetCount()) {
                int32_t x = rightTree ? r.Right - images->GetWidth() : r.Left;
                int32_t y = (r.Height() + 1) / 2 + r.Top - images->GetHeight() / 2;
                images->Draw(canvas, x, y, index);
                advance(images->GetWidth());
            }
            images->SetDrawingStyle(kept);
        }
        advance(indent / 3);
        bool ownerDrawn = (tree->FOwnerDrawByColumn && main && main->GetStyle() == ElhsOwnerDraw) ||
                          (!tree->FOwnerDrawByColumn && text == tree->FOwnerDrawMask);
        if (ownerDrawn) {
            tree->DoItemDraw(item, canvas, r, tree->FMainTreeColumn);
            continue;
        }
        if (!item->GetParentStyle()) canvas->GetFont()->SetStyle(ItemStateStyle(item));
        bool html = item->GetIsHTML() && IsHTMLText(text) && FRender;
        bool multiline = item->GetMultiline();
        TRect m{0, 0, 0, 0};
        TClHTMLData* data = html ? FRender->GetOwnData() : nullptr;
        if (html) {
            data->Charset = uint8_t(canvas->GetFont()->GetCharset());
            FRender->SetData(data);
            FRender->PrepareText(text, 0, false);
            m = TRect{0, 0, data->TextWidth, data->TextHeight};
        } else {
            Clvclutils::DrawTextW(canvas->GetHandle(), text, m,
                                  DT_CALCRECT | DT_NOPREFIX | (multiline ? 0u : uint32_t(DT_SINGLELINE)));
        }
        TRect t = r;
        if (rightTree)
            t.Left = t.Right - m.Width();
        else
            t.Right = t.Left + m.Width();
        if (html) {
            data->DefaultStyle = canvas->GetFont()->GetStyle();
            FRender->DrawText(canvas, TPoint{0, 0}, t, clNone);
        } else {
            uint32_t format = (multiline ? 0u : uint32_t(DT_SINGLELINE)) | DT_NOPREFIX | DT_VCENTER;
            if (tree->FRightAlignedText) format |= DT_RIGHT | DT_RTLREADING;
            Clvclutils::DrawTextW(canvas->GetHandle(), text, t, format);
        }
    }
    unlock.Dismiss();
    canvas->Unlock();
    list->AddMasked(&bitmap, clDefault);
    FDragImages = std::move(list);
    holds.Release();
    return FDragImages.get();
}
