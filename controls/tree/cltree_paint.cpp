// Painting of the tree's view: the paint message with its off-screen buffer, the background under the
// rows, the repaint at the end of an update bracket, and the painter's rows: their colours, their
// column cells, the divider lines, the strike-out line, the focus rectangle and the drop marks, and the
// cell painter's steps that the main-tree cell (cltree_paintcell.cpp) and the other cells share; over
// the rows, the mouse selection frame while one runs and the header's tracking line while a column is
// resized.
//
// The paint message lays out the rows it is about to paint before the paint begins (EnsureLayout), and
// the paint then only reads the tree, the view and the layout: it writes pixels and nothing else. Handlers
// that paint (OnItemDraw, OnItemPostDraw) may delete items; such deletions are carried out once the paint is
// over.
#include "controls/tree/cltree.h"
#include "controls/tree/cltree_cellctl.h"
#include "controls/tree/cltree_painter.h"
#include "controls/tree/cltree_view.h"

#include "controls/foundation/clextbkgnd.h"
#include "controls/foundation/climgfrm.h"
#include "controls/foundation/htmlrender.h"
#include "platform/gui/gdi.h"
#include "platform/gui/gdiguards.h"
#include "platform/gui/imglist.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

using namespace Cltree;

// One slot for the whole program, not one per view. WMPaint points it at its own holds for the
// length of a paint, and RedrawTree reads it to learn whether rows are already being kept by a
// paint message. It is null outside of one, and RedrawTree then falls back on holds of its own.
TRowHolds*& Cltree::PaintRowHolds() {
    static TRowHolds* holds = nullptr;
    return holds;
}

namespace {

// LineTo leaves out its end point, so with a one-pixel pen the pixel at X2, Y2 is not painted.
// Callers pass an end one past the last pixel they want: from 10 to 50 covers 10 to 49.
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
        // The invalidate flag is what UpdateView later turns into an invalidated client area.
        // Without it the validated area would keep its old pixels after the bracket.
        tree->RequestChanges({tchUpdatePending, tchInvalidateClient});
        return;
    }
    // A paint asked for while the rows paint (by a handler) comes when this one is over.
    if (FPainting) return;
    // The rows that this paint lays out and paints stay until it is over, and so do the rows that a
    // handler of the paint deletes: the deletions are carried out when the paint is over.
    TRowHolds holds;
    TClTreeItems* items = tree->GetItems();
    // Taken before any handler can run, because the comparison at the end of the method uses it to
    // tell whether rows went away during the paint.
    const int32_t count = items->GetCount();
    items->BeginPutOff();
    {
        TScopeFinally endPutOff([items] { items->EndPutOff(); });
        TValueScope<TRowHolds*> active(PaintRowHolds(), &holds);
        // A caller that brings its own DC gets the rows painted straight into it: no paint is
        // begun, no buffer is made and the background step is not run.
        if (Message.DC()) {
            PaintHandler(Message);
        } else {
            const TClTreeFrameState& frame = tree->GetFrameState();
            // While the form is being sized, DoubleBufferedOnResize alone decides; the tree's
            // ordinary DoubleBuffered setting counts only at other times. So a tree that is
            // normally buffered can paint directly during sizing, and the other way round.
            bool buffered = (tree->GetDoubleBuffered() && !frame.FormSizing) ||
                            (frame.FormSizing && tree->GetOptions().Frame.DoubleBufferedOnResize);
            // Whatever happens while painting, the guards end the paint and free the buffer and its
            // region.
            TPaintDC paint(GetHandle());
            HDC dc = paint.Get();
            if (!dc) return;
            TRect client = GetClientRect();
            TRect clip;
            // An empty clip box is taken as the whole client. Otherwise the box grows by one pixel
            // to the right and below, the same widening that LayOutUpdateArea applies, so that
            // what is painted and what was laid out agree.
            Windows::GetClipBox(dc, &clip);
            if (Types::IsRectEmpty(clip)) {
                clip = client;
            } else {
                clip.Right += 1;
                clip.Bottom += 1;
            }
            // The order of these four declarations matters. They are destroyed in reverse: the
            // selection is undone first, then the memory DC goes, then the region and the bitmap.
            // GDI does not delete a bitmap that is still selected into a DC, so moving the bitmap
            // below the selection would leak it.
            TGdiObject<HBITMAP> bitmap;
            TGdiObject<HRGN> region;
            std::optional<TMemoryDC> mem;
            std::optional<TSelectObject> selected;
            if (buffered && !Types::IsRectEmpty(client)) {
                bitmap.Reset(Windows::CreateCompatibleBitmap(dc, client.Width(), client.Height()));
                mem.emplace(dc);
                selected.emplace(mem->Get(), bitmap.Get());
                // The buffer has the client's size and coordinates, but a new memory DC knows
                // nothing of the update area. This region gives it the same clip, which RedrawTree
                // reads back through the canvas to skip the rows outside it.
                region.Reset(Windows::CreateRectRgn(clip.Left, clip.Top, clip.Right, clip.Bottom));
                Windows::SelectClipRgn(mem->Get(), region.Get());
            }
            HDC target = mem ? mem->Get() : dc;
            // The background has to come before the rows here, since WMEraseBkgnd paints none and
            // cells without a fill let it show through.
            DoPaintBkgnd(target, clip);
            // A second paint message is made up with the target DC in it, so that the inherited
            // handler draws into the buffer (or into the DC already begun) instead of beginning a
            // paint of its own.
            TMessage message{};
            message.Msg = WM_PAINT;
            message.WParam = reinterpret_cast<WPARAM>(target);
            TWMPaint view(message);
            PaintHandler(view);
            if (mem) {
                // The clip is lifted before the copy, and only the clip's rectangle goes to the
                // window; the rest of the buffer was not painted and must not be copied.
                Windows::SelectClipRgn(mem->Get(), nullptr);
                Windows::BitBlt(dc, clip.Left, clip.Top, clip.Width(), clip.Height(), mem->Get(), clip.Left,
                                clip.Top, SRCCOPY);
            }
        }
    }
    // Released by hand and not left to the end of the method, because the count is compared after
    // it.
    holds.Release();
    // The rows that a handler deleted are gone now, and the view is invalidated where they were; the
    // window takes what is still invalid as painted when this message returns, so that is painted now.
    if (items->GetCount() != count) Update();
}

void TClTreeView::LayOutUpdateArea(const TRect& Area) {
    // Inside an update bracket nothing is painted (the bracket's end paints), and a paint asked for
    // while the rows paint comes when that one is over: neither lays out. The area is laid out as the
    // painter's clip, one pixel wider and higher.
    if (FOwner->GetUpdating() || FPainting) return;
    // An update area of 0, 0, 100, 50 is laid out as 0, 0, 101, 51. If this widening and the one
    // in WMPaint went apart, a row that only touches the added pixel could be painted without a
    // valid layout, and RedrawTree leaves out rows whose layout is not valid.
    EnsureLayout(TRect{Area.Left, Area.Top, Area.Right + 1, Area.Bottom + 1});
}

void TClTreeView::WMEraseBkgnd(TMessage& Message) {
    // A nonzero result tells Windows that the background is taken care of. WMPaint paints it
    // together with the rows, which avoids a flash of bare background between the two.
    Message.Result = 1;
}

// Three sources are tried in order: the image form's picture, a plain colour, and a bitmap
// picture. The image form wins over BackgroundType. Only the plain fill is limited to R by its own
// rectangle; the form's picture is given the whole client plus one pixel.
void TClTreeView::DoPaintBkgnd(HDC DC, const TRect& R) {
    TCustomClTree* tree = FOwner;
    const TClTreeLook& look = tree->GetOptions().Look;
    TRect all = GetClientRect();
    all.Right += 1;
    all.Bottom += 1;
    if (tree->ImageFormPaints()) {
        // The form's picture, placed as it stands behind the view.
        TCustomClImageForm* form = look.ImageForm;
        TWinControl* real = form->GetRealControl();
        // The view's top left corner is expressed in the coordinates of the form's real control,
        // by way of the screen. A view standing at 20, 30 inside that control gives the origin 20,
        // 30, so the picture runs on behind the view without a seam. With no real control the
        // origin is 0, 0.
        TPoint origin = real ? real->ScreenToClient(ClientToScreen(TPoint{0, 0})) : TPoint{0, 0};
        form->PaintBkgnd(DC, all, origin, false);
        return;
    }
    // FillCell and the fill below the rows in RedrawTree test the same three things: plain colour,
    // no image form, form being sized. They paint just what is left out here, so a change to this
    // condition has to be made in all three places.
    if (look.BackgroundType == bgtColorFill) {
        // While the form is being sized the rows and the area below them fill themselves.
        if (tree->GetFrameState().FormSizing) return;
        TGdiObject<HBRUSH> brush(Windows::CreateSolidBrush(Graphics::ColorToRGB(look.BkColor)));
        Windows::FillRect(DC, &R, brush.Get());
        return;
    }
    // The background bitmap holds the tiled, stretched, top-left or gradient picture at the client's
    // size (plus one); a centred picture is the tree's own.
    TBitmap* picture = look.BackgroundType == bgtCenterBitmap ? tree->GetBackground() : FTmpBmp.get();
    Clextbkgnd::ExtDrawBkgnd(DC, HandleAllocated() ? GetHandle() : nullptr, all, all, all, R, false,
                             look.BkColor, look.BkColor, false, picture, bgtCenterBitmap);
}

void TClTreeView::RedoTmpBmp() {
    TCustomClTree* tree = FOwner;
    const TClTreeLook& look = tree->GetOptions().Look;
    TClBkGndType kind = look.BackgroundType;
    // These two kinds need no picture at the client's size: a colour is filled directly and a
    // centred bitmap is taken from the tree. An empty bitmap replaces the old one, which frees its
    // pixels.
    if (kind == bgtColorFill || kind == bgtCenterBitmap) {
        FTmpBmp = std::make_unique<TBitmap>();
        return;
    }
    // A view without a window yet (a tree not placed on a form) is measured by its bounds: asking for
    // the client size would make a window it has no parent for.
    const bool window = HandleAllocated();
    int32_t width = window ? GetClientWidth() : GetWidth(), height = window ? GetClientHeight() : GetHeight();
    // With no area to cover, the bitmap is left as it was. Past this point FTmpBmp must already
    // exist, because it is resized and not created.
    if (width <= 0 || height <= 0) return;
    FTmpBmp->SetSize(width + 1, height + 1);
    HDC dc = FTmpBmp->GetCanvas()->GetHandle();
    TRect client{0, 0, width, height};
    if (kind == bgtHorzGradient || kind == bgtVertGradient) {
        // Both gradients share this call; the last argument is true for the vertical one and false
        // for the horizontal one.
        Clvclutils::GradientFill(dc, client, look.GradientStartColor, look.GradientEndColor,
                                 look.GradientSteps, kind == bgtVertGradient);
    } else {
        Clextbkgnd::ExtDrawBkgnd(dc, tree->HandleAllocated() ? tree->GetHandle() : nullptr, client, client,
                                 client, client, false, look.BkColor, look.BkColor, false,
                                 tree->GetBackground(), kind);
    }
}

// Turns the pending flags into an invalidated rectangle. Without a window nothing can be
// invalidated, so the flags stay set and the update is asked for again.
void TClTreeView::UpdateView() {
    if (!HandleAllocated()) {
        FOwner->RequestChanges({tchUpdatePending});
        return;
    }
    bool client = FPending.Contains(tchInvalidateClient);
    if (client || FPending.Contains(tchInvalidateRows)) {
        const TClTreeOptions& options = FOwner->GetOptions();
        TRect r = GetClientRect();
        // When only the rows changed, the area ends at the last row: in a client 400 high with 180
        // pixels of rows, the lower 220 are spared. With vertical lines and columns the full
        // height is taken, since the long divider lines run on below the last row and move when it
        // does.
        if (!client && !(options.Look.VerticalLines && options.Columns.ShowColumns))
            r.Bottom = GetVisiblesHeight();
        InvalidateRows(r);
        // Both flags go together, because either way the rows are covered by the rectangle just
        // invalidated.
        FPending.Exclude(tchInvalidateClient);
        FPending.Exclude(tchInvalidateRows);
    }
}

void TClTreeView::Paint() {
    // While this flag is up, WMPaint returns at once and LayOutUpdateArea does nothing, so a
    // handler that forces a repaint cannot start a second paint or change the layout that the
    // painter is reading. It covers the tracking line as well.
    TFlagScope painting(FPainting, true);
    RedrawTree(GetCanvas());
    // While a column is resized, its tracking line runs over the rows.
    if (TClHeader* header = FOwner->GetHeader())
        TCustomClHeader::DrawTrackingLine(GetCanvas(), header->TrackingLineIn(this));
}

void TClTreeView::RedrawTree(TCanvas* Canvas) {
    // The rows the paint shows were laid out before it began (LayOutUpdateArea).
    TFlagScope busy(FLayoutBusy, true);
    TClTreePainter(*this, Canvas).RedrawTree();
}

// ----- What the rows' colours depend on --------------------------------------------------------------

void TClTreeView::SelectionColors(TColor& Background, TColor& Text) const {
    const TClTreeHighlight& highlight = FOwner->GetOptions().Highlight;
    // The hide colours are used only when the view has no focus and HideSelection is on. With
    // HideSelection off, an unfocused view shows its selection in the same colours as a focused
    // one.
    bool focusedPair = FParts.State().Marks.HasFocus || !highlight.HideSelection;
    Background = focusedPair ? highlight.FocusedSelectColor : highlight.HideSelectColor;
    Text = focusedPair ? highlight.FocusedSelectTextColor : highlight.HideSelectTextColor;
}

void TClTreeView::SetDropTarget(TClTreeItem* Item, bool Accepted) {
    // Accepted is compared too, since DropColor depends on it: a row that goes from accepted to
    // denied while it remains the target has to be painted again. A null Item clears the target.
    if (Item == FParts.State().Marks.DropTarget && Accepted == FParts.State().Marks.DropAccepted) return;
    // The rows of the old and the new target are painted again, nothing else.
    FParts.Mutate("SetDropTarget", pcNone, [&](auto& p) {
        TClViewMarks& marks = p.State.Marks;
        if (marks.DropTarget) FOwner->InvalidateItem(marks.DropTarget, true);
        marks.DropTarget = Item;
        marks.DropAccepted = Accepted;
        if (Item) FOwner->InvalidateItem(Item, true);
    });
}

bool TClTreeView::DividerShown() const {
    // In bar style the vertical lines need both VerticalLines and BarStyleVerticalLines; otherwise
    // VerticalLines is enough. DrawColumns and DrawFocusAndDrop take their one-pixel gap for the
    // divider from this answer.
    const TClTreeLook& look = FOwner->GetOptions().Look;
    return look.VerticalLines && (!look.BarStyle || look.BarStyleVerticalLines);
}

TColor TClTreeView::DropColor() const {
    // Tells the user whether a drop would be taken. The drag modes that use the system highlight
    // colour do not ask for it, so they look the same for an accepted and a denied drop.
    const TClTreeDragOptions& drag = FOwner->GetOptions().Drag;
    return FParts.State().Marks.DropAccepted ? drag.DragRectAcceptColor : drag.DragRectDenyColor;
}

// ----- The painter: rows -----------------------------------------------------------------------------

TClTreePainter::TClTreePainter(TClTreeView& View, TCanvas* Canvas)
    : FView(View), FTree(*View.GetOwnerTree()), FOptions(FTree.GetOptions()), FRows(View.GetRows()),
      FMarks(View.GetMarks()), FLayout(View.GetLayout()), FHeader(FTree.GetHeader()), FCanvas(Canvas) {
    // The selection's colours are fetched once for the painter's lifetime, so every row of one
    // paint uses the same pair.
    View.SelectionColors(FSelBk, FSelText);
}

bool TClTreePainter::Selected(const TClTreeItem* Item) const {
    return Item->GetSelected();
}

bool TClTreePainter::Plain(const TClTreeItem* Item) const {
    // The colour rules of this painter give a selected row the selection's colours only if it is
    // plain. A selected row with a border keeps its own colours, and in bar style a selected row
    // without a border style gets a sunken edge in RedrawTree instead.
    return !FOptions.Look.BarStyle && Item->GetBorderStyle() == ibsNone;
}

// Goes through the laid-out rows from the top, painting each row's cells and then its edge, and
// after them the space below the rows, the divider lines and the mouse selection frame. The order
// is the stacking order: whatever comes later lies on top.
void TClTreePainter::RedrawTree() {
    const TClTreeLook& look = FOptions.Look;
    bool columns = FOptions.Columns.ShowColumns;
    int32_t lp = FRows.LeftPosition;
    int32_t columnsWidth = FHeader ? FHeader->GetColumnsWidth() : 0;
    int32_t sectionCount = FHeader ? FHeader->GetSections()->GetCount() : 0;
    bool formSizing = FTree.GetFrameState().FormSizing;
    TBrushStyle keptBrushStyle = FCanvas->GetBrush()->GetStyle();
    TRect clip = FCanvas->GetClipRect();
    // A handler of one row may ask to delete another: every row stays until the paint is over.
    TRowHolds localHolds;
    // During a paint message the rows go into the message's holds, which outlive this method;
    // otherwise the local holds keep them and are released at the end.
    TRowHolds* holds = PaintRowHolds() ? PaintRowHolds() : &localHolds;
    for (const TClRowLayout& row : FLayout.Rows)
        if (row.Valid) holds->Hold(row.Item);
    int32_t y = 0;
    for (size_t i = 0; i < FLayout.Rows.size(); ++i) {
        const TClRowLayout& row = FLayout.Rows[i];
        TClTreeItem* item = row.Item;
        // Set before the test that skips rows, so that y ends at the bottom of the last laid-out
        // row even when that row lies outside the clip. The fill below the rows and the long
        // divider lines start from it; with no rows it stays 0.
        y = row.Row.Bottom;
        if (!row.Valid || !FView.RowMeets(row, clip)) continue;
        if (!item->GetUseStyles()) {
            FCanvas->GetFont()->SetColor(look.TextColor);
            FCanvas->GetPen()->SetColor(look.TextColor);
        }
        // Reset for each row, because RowColours writes only the rules that apply. Without this a
        // plain row would inherit the colours of a selected or striped row above it.
        FRowColors = TClRowColors{look.BkColor, look.TextColor, false, false};
        DoRedrawItem(row, int32_t(i));
        // Rows without any edge are done here. The ibsNone case of the switch below is therefore
        // reached in bar style only, where the edge is sunken for a selected row and raised for
        // the others.
        if (!look.BarStyle && item->GetBorderStyle() == ibsNone) continue;
        TRect frame = row.Painted;
        // The edge lies one pixel outside the painted area: 0, 20, 200, 38 becomes -1, 19, 201,
        // 39. With columns the right side follows the columns instead; columns 300 wide scrolled
        // by 40 put it at 260.
        Types::InflateRect(frame, 1, 1);
        if (columns) frame.Right = columnsWidth - lp;
        HDC dc = FCanvas->GetHandle();
        switch (item->GetBorderStyle()) {
        case ibsNone:
            Windows::DrawEdge(dc, &frame, Selected(item) ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
            break;
        case ibsRaised:
            Windows::DrawEdge(dc, &frame, BDR_RAISEDINNER, BF_RECT);
            break;
        case ibsFlat:
            Windows::DrawEdge(dc, &frame, BDR_SUNKENOUTER, BF_RECT | BF_FLAT);
            break;
        case ibsSunken:
            Windows::DrawEdge(dc, &frame, BDR_SUNKENOUTER, BF_RECT);
            break;
        case ibsSpace: {
            TGdiObject<HBRUSH> brush(
                Windows::CreateSolidBrush(Graphics::ColorToRGB(item->GetBorderSpaceColor())));
            Windows::FrameRect(dc, &frame, brush.Get());
            break;
        }
        }
    }
    FCanvas->GetBrush()->SetStyle(keptBrushStyle);

    // Below the rows: filled only while the form is being sized (the background does it otherwise).
    if (look.BackgroundType == bgtColorFill && !FTree.ImageFormPaints()) {
        TRect all = FView.GetClientRect();
        all.Right += 1;
        all.Bottom += 1;
        TRect x;
        if (Types::IntersectRect(x, all, clip)) {
            FCanvas->GetBrush()->SetColor(look.BkColor);
            // The upper limit is remembered before x.Top moves down to the end of the rows,
            // because the second area, to the right of the columns, runs beside the rows too. With
            // columns 250 wide scrolled by 20, that area starts at x 230.
            int32_t top = x.Top - 1;
            x.Top = std::max(x.Top, y);
            if (formSizing) FCanvas->FillRect(x);
            if (columns) {
                x.Left = (sectionCount > 0 ? columnsWidth : 0) - lp;
                x.Top = top;
                if (formSizing) FCanvas->FillRect(x);
            }
        }
    }

    // Divider lines.
    if (!look.BarStyle || look.BarStyleVerticalLines) {
        TPen* pen = FCanvas->GetPen();
        int32_t clientHeight = FView.GetClientHeight();
        if (look.HorizontalLines && !look.BarStyle && !FLayout.Rows.empty()) {
            pen->SetColor(look.HorzDivLinesColor);
            int32_t right = columns ? columnsWidth - lp : FView.GetClientWidth();
            for (const TClRowLayout& row : FLayout.Rows) {
                // The line takes the last pixel line of the row: a row whose bottom is 40 gets it
                // at 39. The rows run from top to bottom, so the first line beyond the client ends
                // the loop.
                int32_t lineY = row.Row.Bottom - 1;
                if (lineY >= clientHeight) break;
                TRect strip{0, lineY, right, lineY + 1}, part;
                if (row.Item->GetDrawHLine() && Types::IntersectRect(part, strip, clip))
                    Line(FCanvas, part.Left, lineY, part.Right, lineY);
            }
        }
        // DrawColumns paints the dividers beside each row; this part only carries them on to the
        // lower edge of the client.
        if (look.VerticalLines && columns && look.VerticalLinesLong && FHeader) {
            pen->SetColor(look.VertDivLinesColor);
            // From the bottom of the last row down.
            TClHeaderSection* locked = FHeader->GetLockedSection();
            for (int32_t pos = 0; pos < sectionCount; ++pos) {
                TClHeaderSection* section = FHeader->GetSections()->GetSectionByPos(pos);
                if (!section->GetVisible() || section->GetWidth() <= 0) continue;
                // The locked column does not scroll. With a scroll of 40 and a right edge at 150,
                // an ordinary column has its line at the edge 110, the locked one at 150.
                int32_t x = section == locked ? section->GetRight() : section->GetRight() - lp;
                // A divider that has scrolled beneath the locked column is left out: with a locked
                // column 100 wide, an edge at 140 scrolled by 50 falls on 90 and must not show
                // through.
                if (locked && locked->GetWidth() > x) continue;
                TRect strip{x - 1, 0, x, clientHeight}, part;
                if (Types::IntersectRect(part, strip, clip))
                    Line(FCanvas, part.Left, y, part.Left, part.Bottom);
            }
        }
    }
    DrawMouseSelectFrame();
    localHolds.Release();
}

void TClTreePainter::DrawMouseSelectFrame() {
    const TRect& frame = FView.GetFrameState().Rect;
    // An empty rectangle means that there is no frame to draw.
    if (frame.Left >= frame.Right || frame.Top >= frame.Bottom) return;
    const TClTreeLook& look = FOptions.Look;
    HDC dc = FCanvas->GetHandle();
    COLORREF oldBk = Windows::SetBkColor(dc, Graphics::ColorToRGB(look.BkColor));
    COLORREF oldText = Windows::SetTextColor(dc, Graphics::ColorToRGB(look.TextColor));
    RECT r{frame.Left, frame.Top, frame.Right, frame.Bottom};
    // DrawFocusRect inverts pixels, so drawing it over pixels that still hold the frame would
    // erase it. It is therefore drawn once, after the background and the rows have been painted
    // anew within the clip.
    Windows::DrawFocusRect(dc, &r);
    Windows::SetTextColor(dc, oldText);
    Windows::SetBkColor(dc, oldBk);
}

// Fills FRowColors, from which the cell painters take their colours later. Own says that the row
// has colours that outrank a cell's style; ItemBackground says that the item's own row background
// is among the reasons.
void TClTreePainter::RowColours(const TClRowLayout& Row, int32_t Position) {
    const TClTreeLook& look = FOptions.Look;
    const TClTreeHighlight& highlight = FOptions.Highlight;
    TClTreeItem* item = Row.Item;
    TBrush* brush = FCanvas->GetBrush();
    TFont* font = FCanvas->GetFont();
    // Each later rule overrides the earlier ones.
    if (!item->GetParentColors() && item->GetUseBkColor()) {
        brush->SetColor(item->GetRowBkColor());
        FRowColors.Background = item->GetRowBkColor();
        FRowColors.Own = FRowColors.ItemBackground = true;
    }
    // Selection outranks stripes, and both replace an item's row background. A selected row that
    // is not plain, or one in a tree without RowSelect, still gets its stripe.
    if (Selected(item) && Plain(item) && highlight.RowSelect) {
        brush->SetColor(FSelBk);
        FRowColors.Background = FSelBk;
        font->SetColor(FSelText);
        FRowColors.Text = FSelText;
        FRowColors.Own = true;
    } else if (look.StripedItems) {
        // Stripes count the rows of the tree, not of the window.
        FRowColors.Background =
            (Position + FRows.TopIndex) % 2 == 0 ? look.StripedEvenColor : look.StripedOddColor;
        // The row at position 3 with TopIndex 4 counts as 7 and takes the odd colour; scrolled by
        // one it is at position 2 with TopIndex 5, again 7, so its stripe does not change. The
        // brush is not touched here, as CellBackground sets it from FRowColors.
        FRowColors.Own = true;
    }
    TDragTargetDraw mode = FOptions.Drag.DragTrgDrawMode;
    // Comes last so that the target stands out even on a selected row. Without RowSelect the row
    // keeps its colours, and DrawColumnCell colours just the cell of the selection column.
    if (highlight.RowSelect && item == FMarks.DropTarget && (mode == ColorRect || mode == SelColorRect)) {
        bool own = mode == ColorRect;
        FRowColors.Background = own ? FView.DropColor() : clHighlight;
        FRowColors.Text = own ? clBtnText : clHighlightText;
        brush->SetColor(FRowColors.Background);
        font->SetColor(FRowColors.Text);
        FRowColors.Own = true;
    }
}

void TClTreePainter::DoRedrawItem(const TClRowLayout& Row, int32_t Position) {
    RowColours(Row, Position);
    // Carries the offset of the last painted column from DrawColumns to DrawFocusAndDrop.
    // DrawStrikeOut takes it by reference and may replace it on the way, so these calls cannot be
    // reordered freely. It stays 0 for a tree without columns.
    int32_t lastLocked = 0;
    if (!FOptions.Columns.ShowColumns || !FHeader)
        DoRedrawItemTree(Row);
    else
        lastLocked = DrawColumns(Row);
    DrawStrikeOut(Row, lastLocked);
    DrawFocusAndDrop(Row, lastLocked);
}

int32_t TClTreePainter::DrawColumns(const TClRowLayout& Row) {
    const TClTreeLook& look = FOptions.Look;
    const TRect& row = Row.Painted;
    bool plain = Row.Item->GetBorderStyle() == ibsNone;
    int32_t gap = plain && FView.DividerShown() ? 1 : 0;
    int32_t lp = FRows.LeftPosition;
    TClHeaderSection* locked = FHeader->GetLockedSection();
    // The cells that scroll under the locked column vanish: what the canvas holds under the locked
    // cell before the row's cells are painted comes back before the locked cell paints.
    TGdiObject<HBITMAP> saved;
    TRect lockedCell;
    HDC dc = FCanvas->GetHandle();
    if (locked && locked->GetVisible()) {
        FView.CellSpan(locked, lockedCell.Left, lockedCell.Right);
        lockedCell.Right -= gap;
        lockedCell.Top = row.Top;
        lockedCell.Bottom = row.Bottom + 1;
        // An empty span leaves the saved bitmap unset, and the loop below takes that as the sign
        // that there is nothing to put back.
        if (!Types::IsRectEmpty(lockedCell)) {
            saved.Reset(Windows::CreateCompatibleBitmap(dc, lockedCell.Width(), lockedCell.Height()));
            TMemoryDC mem(dc);
            TSelectObject selected(mem.Get(), saved.Get());
            Windows::BitBlt(mem.Get(), 0, 0, lockedCell.Width(), lockedCell.Height(), dc, lockedCell.Left,
                            lockedCell.Top, SRCCOPY);
        }
    }
    // In bar style BarStyleVerticalLines decides alone. Otherwise rows without a border have the
    // lines, and rows with one have them only if BarStyleVerticalLines is on.
    bool lines = look.VerticalLines &&
                 (look.BarStyle ? look.BarStyleVerticalLines : plain || look.BarStyleVerticalLines);
    int32_t lastLocked = 0;
    size_t next = 0;
    // Putting back the saved pixels works only if the locked column comes after those that scroll
    // beneath it; a scrolling cell painted later would cover it again.
    for (TClHeaderSection* section : FView.SectionsInPaintOrder()) {
        int32_t lo = FView.LockedOffset(section);
        lastLocked = lo;
        if (section == locked && saved.Get()) {
            TMemoryDC mem(dc);
            TSelectObject selected(mem.Get(), saved.Get());
            Windows::BitBlt(dc, lockedCell.Left, lockedCell.Top, lockedCell.Width(), lockedCell.Height(),
                            mem.Get(), 0, 0, SRCCOPY);
        }
        if (section->GetIndex() == FOptions.Columns.MainTreeColumn) {
            // The main column goes to the tree cell's painter and uses no entry of Row.Columns.
            // For the others, next moves on only when the entry belongs to this section, so the
            // entries must stand in paint order, and a section without an entry paints no cell but
            // still gets its divider.
            DoRedrawItemTree(Row);
        } else if (next < Row.Columns.size() && Row.Columns[next].Section == section) {
            DrawColumnCell(Row, Row.Columns[next++]);
        }
        if (lines) {
            TColor kept = FCanvas->GetPen()->GetColor();
            FCanvas->GetPen()->SetColor(look.VertDivLinesColor);
            // A right edge at 150 with a scroll of 30 and no locked offset puts the line at x 119,
            // the last pixel of the column; an offset of -30 would cancel the scroll and give 149.
            int32_t x = section->GetRight() - lp - lo - 1;
            Line(FCanvas, x, row.Top, x, row.Bottom + 1);
            FCanvas->GetPen()->SetColor(kept);
        }
    }
    return lastLocked;
}

void TClTreePainter::DrawStrikeOut(const TClRowLayout& Row, int32_t& LastLocked) {
    TClTreeItem* item = Row.Item;
    if (!item->GetStrikedOutLine()) return;
    const TRect& row = Row.Painted;
    const TRect& text = item->GetTextRect();
    int32_t lp = FRows.LeftPosition;
    // On a row painted in the selection's colours the line takes the selected text's colour, since
    // the item's own line colour might not stand out there.
    bool rowSelected = Selected(item) && Plain(item) && FOptions.Highlight.RowSelect;
    TColor kept = FCanvas->GetPen()->GetColor();
    FCanvas->GetPen()->SetColor(rowSelected ? FSelText : item->GetStrikedLineColor());
    // Just below the middle of the row: from 20 to 37 the halved sum is 28, so the line is at 29.
    int32_t lineY = (row.Top + row.Bottom) / 2 + 1;
    if (!FOptions.Columns.ShowColumns || !FHeader) {
        Line(FCanvas, text.Left - 2 - lp, lineY, text.Right - lp, lineY);
    } else {
        TClHeaderSections* sections = FHeader->GetSections();
        int32_t k =
            sections->GetCount() == 1 && sections->GetSection(0) == FHeader->GetLockedSection() ? -lp : 0;
        // With columns the line runs from the text to the right end of the last column, crossing
        // all the cells between; without them it ends with the text.
        Line(FCanvas, text.Left + k - lp - 2, lineY, FHeader->GetColumnsWidth() + k - lp, lineY);
        LastLocked = k;
    }
    FCanvas->GetPen()->SetColor(kept);
}

void TClTreePainter::DrawFocusAndDrop(const TClRowLayout& Row, int32_t LastLocked) {
    const TClTreeLook& look = FOptions.Look;
    const TClTreeHighlight& highlight = FOptions.Highlight;
    TClTreeItem* item = Row.Item;
    const TRect& itemRect = Row.Painted;
    int32_t lp = FRows.LeftPosition;
    bool columns = FOptions.Columns.ShowColumns && FHeader;
    bool plain = item->GetBorderStyle() == ibsNone;
    int32_t gap = plain && FView.DividerShown() ? 1 : 0;
    // The focus rectangle F and the drop indicator's rectangle FR.
    TRect f{0, itemRect.Top, 0, itemRect.Bottom};
    bool bordered = look.BarStyle || !plain;
    bool hasLocked = columns && FHeader->GetLockedSection();
    if (!highlight.RowSelect) {
        // Without RowSelect the focus goes either around the main cell's text or around the cell
        // of the selection column. The text is used for -1, for a tree without columns and for an
        // index beyond the last section, which keeps GetSection within its range.
        int32_t selectColumn = highlight.SelectColumn;
        if (selectColumn == -1 || !columns || selectColumn >= FHeader->GetSections()->GetCount()) {
            int32_t mainLo =
                columns
                    ? FView.LockedOffset(FHeader->GetSections()->GetSection(FOptions.Columns.MainTreeColumn))
                    : 0;
            f = item->GetTextRect();
            Types::OffsetRect(f, -lp - mainLo, 0);
        } else {
            TClHeaderSection* section = FHeader->GetSections()->GetSection(selectColumn);
            f.Left = section->GetLeft() - lp - LastLocked;
            f.Right = f.Left + section->GetWidth() - LastLocked - (look.VerticalLines ? 1 : 0);
        }
    }
    TRect fr = f;
    if (highlight.RowSelect) {
        // A locked column keeps the row's left end at 0 whatever the scroll position; otherwise
        // the left end scrolls with the row.
        fr.Left = columns && hasLocked ? 0 : itemRect.Left - lp;
        if (columns) {
            // The drop indicator spans the tree's client, while the focus rectangle below stops at
            // the last column. With columns 500 wide, a scroll of 100 and a gap of 1, the focus
            // ends at 399.
            fr.Right = FTree.GetClientWidth();
            if (bordered) {
                fr.Right -= 1;
                if (hasLocked) fr.Left += 1;
            }
        } else {
            fr.Right = itemRect.Right + 1;
        }
    }
    fr.Bottom += 1;
    if (highlight.RowSelect) {
        f.Left = fr.Left;
        if (columns) {
            f.Right = FHeader->GetColumnsWidth() - lp - gap;
            if (bordered) {
                f.Right -= 1;
                if (hasLocked) f.Left += 1;
            }
        } else {
            f.Right = itemRect.Right;
        }
    }
    bool drawFocus = FMarks.HasFocus || !highlight.HideFocusRect;
    // Raised for every row painted, focused or not, and before the focus rectangle and the drop
    // marks, so that these lie over what a handler draws. The canvas colours are set again
    // afterwards because a handler may have changed them.
    FTree.TriggerItemPostDrawEvent(FCanvas, item, f, drawFocus);
    if (item->GetState(StateFocused) && drawFocus && highlight.DrawFocusRect) {
        // The focus rectangle takes its dots from the canvas's text and background colours.
        FCanvas->GetBrush()->SetColor(look.BkColor);
        FCanvas->GetBrush()->SetStyle(bsSolid);
        FCanvas->GetPen()->SetColor(look.TextColor);
        FCanvas->GetFont()->SetColor(look.TextColor);
        FCanvas->TextOut(f.Left, f.Top, "");
        FCanvas->DrawFocusRect(f);
    }

    // Drop indicators.
    if (item != FMarks.DropTarget) return;
    TDragTargetDraw mode = FOptions.Drag.DragTrgDrawMode;
    // ColorRect and SelColorRect need no mark here: RowColours and the cell painters have already
    // coloured the target's cells.
    switch (mode) {
    case ColorFrame:
        FCanvas->GetBrush()->SetColor(FView.DropColor());
        FCanvas->TextOut(fr.Left, fr.Top, "");
        FCanvas->FrameRect(fr);
        break;
    case dtdUpColorLine:
    case dtdUpSelColorLine:
        FCanvas->GetPen()->SetColor(mode == dtdUpColorLine ? FView.DropColor() : clHighlight);
        DropBar(FCanvas, fr, fr.Top, 1);
        break;
    case dtdDownColorLine:
    case dtdDownSelColorLine:
        // Takes back the pixel added to the bottom above, so the bar lies on the row's bottom
        // line: 37 was raised to 38 and is 37 again.
        fr.Bottom -= 1;
        FCanvas->GetPen()->SetColor(mode == dtdDownColorLine ? FView.DropColor() : clHighlight);
        DropBar(FCanvas, fr, fr.Bottom, -1);
        break;
    default:
        break;
    }
}

// ----- The painter: the cell painter's steps ---------------------------------------------------------

TClCellFill TClTreePainter::CellBackground(TClCellKind Kind, const TClCellLook& Look, bool ShowsSelection,
                                           bool DropHere) const {
    TClCellFill fill;
    TBrush* brush = FCanvas->GetBrush();
    // A cell's style counts only while the row has no colours of its own; a selected, striped or
    // target row overrules it. The selection and then the drop target replace the result below, so
    // the last match wins.
    if (Look.OwnText() && !FRowColors.Own) {
        // The style's cell colour; without UseBkColor the cell is not filled (and a column's cell that
        // shows no selection stays transparent).
        fill.Brush = Look.CellBkColor;
        fill.Fill = Look.UseBkColor;
        fill.Transparent = Kind == ckColumn && !ShowsSelection && !Look.UseBkColor;
    } else {
        fill.Brush = FRowColors.Background;
        fill.Fill = FRowColors.Own;
        FCanvas->GetFont()->SetColor(FRowColors.Text);
    }
    if (ShowsSelection) {
        fill.Brush = FSelBk;
        fill.Fill = true;
    }
    if (DropHere) {
        fill.Brush = FOptions.Drag.DragTrgDrawMode == ColorRect ? FView.DropColor() : clHighlight;
        fill.Fill = true;
    }
    brush->SetColor(fill.Brush);
    return fill;
}

void TClTreePainter::FillCell(const TRect& Cell, const TClCellFill& Fill) {
    const TClTreeLook& look = FOptions.Look;
    if (FTree.GetFrameState().FormSizing && look.BackgroundType == bgtColorFill && !FTree.ImageFormPaints()) {
        // During sizing DoPaintBkgnd leaves a plain background unpainted, so a cell without a fill
        // must be painted too, in the tree's background colour. At other times such a cell is
        // skipped and the background shows through.
        if (!Fill.Fill) FCanvas->GetBrush()->SetColor(look.BkColor);
        FCanvas->FillRect(Cell);
    } else if (Fill.Fill && !Fill.Transparent) {
        FCanvas->FillRect(Cell);
    }
}

TClTextPaint TClTreePainter::TextColours(TClCellKind Kind, const TClRowLayout& Row, const TClCellLook& Look,
                                         const TClCellFill& Cell, bool ShowsSelection, bool DropHere) const {
    const TClTreeHighlight& highlight = FOptions.Highlight;
    TClTreeItem* item = Row.Item;
    bool main = Kind == ckMain;
    // Starts from the row's colours and the cell's fill; style or item colours, the selection, the
    // hot row and the drop target then overrule them in that order.
    TClTextPaint paint{FRowColors.Background, FRowColors.Text, Cell.Fill, false};
    bool transparent = Cell.Transparent;
    if (Look.OwnText() && !FRowColors.Own) {
        paint.Brush = Look.TextBkColor;
        paint.Font = Look.TextColor;
        transparent = !Look.UseBkColor;
        if (!main) paint.Fill = true;
    } else if (main && !Look.Styled && !item->GetParentColors()) {
        // The item's own colours: its text colour, and its background or none.
        paint.Font = item->GetColor();
        if (item->GetUseBkColor())
            paint.Brush = item->GetBkColor();
        else
            transparent = true;
        // The text's box is filled unless the row's colours come from a selection, stripe or drop
        // alone; filling it then would cut a patch of the item's colour out of the row.
        paint.Fill = !FRowColors.Own || FRowColors.ItemBackground;
    }
    if (ShowsSelection) {
        paint.Brush = FSelBk;
        paint.Font = FSelText;
        // In the main cell a selection shown in the focused colours is painted solid behind the
        // text. In the hide colours the text stays transparent if it was so before.
        if (main && (FMarks.HasFocus || !highlight.HideSelection)) transparent = false;
        paint.Fill = true;
    }
    if (main && highlight.Tracking && item == FMarks.Hot) {
        // The hot row keeps the selection's colours where the selection shows, else its text takes
        // TrackColor.
        int32_t selectColumn = highlight.SelectColumn;
        if (Selected(item) && Plain(item) &&
            (highlight.RowSelect || selectColumn == -1 ||
             (FOptions.Columns.ShowColumns && selectColumn == FOptions.Columns.MainTreeColumn))) {
            paint.Brush = FSelBk;
            paint.Font = FSelText;
        } else {
            paint.Font = highlight.TrackColor;
        }
    }
    if (DropHere) {
        bool own = FOptions.Drag.DragTrgDrawMode == ColorRect;
        paint.Brush = own ? FView.DropColor() : clHighlight;
        paint.Font = own ? clBtnText : clHighlightText;
        paint.Fill = true;
    }
    paint.Transparent = transparent;
    return paint;
}

void TClTreePainter::DrawCellText(TClCellKind Kind, const TClCellText& Text, const TClTextPaint& Colours) {
    // The font and the colours are set even for a text that is not shown; only the drawing is
    // skipped.
    TFont* font = FCanvas->GetFont();
    TBrush* brush = FCanvas->GetBrush();
    font->SetName(Text.Font.Name);
    font->SetHeight(Text.Font.Height);
    font->SetStyle(Text.Font.Style);
    font->SetCharset(Text.Font.Charset);
    font->SetColor(Colours.Font);
    brush->SetColor(Colours.Brush);
    if (!Text.Shown) return;
    // A transparent text fills nothing behind it; a column's HTML text fills its box all the same.
    TColor adjust = clNone;
    if (Colours.Fill && (!Colours.Transparent || (Kind == ckColumn && Text.HTML))) {
        FCanvas->FillRect(Text.Box);
        // The HTML renderer is told the colour behind the text only if the box was really filled;
        // otherwise it gets clNone.
        adjust = Colours.Brush;
    }
    // The box is already painted, so the brush is cleared to keep the text from painting a
    // background over it. The guard makes it solid again on every way out, including the early
    // returns of the HTML part.
    brush->SetStyle(bsClear);
    TScopeExit solid([brush] { brush->SetStyle(bsSolid); });
    if (Text.HTML) {
        TClHTMLRender* render = FTree.GetHTMLRender();
        if (!Text.Data || !render) return;
        // The renderer belongs to the tree and serves its cells in turn. It borrows this cell's
        // data for the one drawing and is detached afterwards, so that it does not keep a pointer
        // to data that may go with the layout.
        render->SetData(Text.Data);
        TScopeExit own([render] { render->SetData(nullptr); });
        render->DrawTextEx(FCanvas, TPoint{0, 0}, Text.Place, true, Colours.Font, Text.Data->DefaultBgColor,
                           Text.Data->HighlightColor, Text.Data->HighlightBgColor, adjust);
        return;
    }
    // Works on copies, because the laid-out text and its rectangle are read-only here.
    WideString drawn = Text.Text;
    TRect place = Text.Place;
    Clvclutils::DrawTextW(FCanvas->GetHandle(), drawn, place, Text.Format);
}

// ----- The painter: column cells ---------------------------------------------------------------------

void TClTreePainter::DrawColumnCell(const TClRowLayout& Row, const TClColumnCell& Cell) {
    const TClTreeHighlight& highlight = FOptions.Highlight;
    TClTreeItem* item = Row.Item;
    // With RowSelect every cell of a selected plain row shows the selection, otherwise just the
    // cell in SelectColumn. The drop colouring below follows the same choice of cells.
    bool showsSelection =
        Selected(item) && Plain(item) && (Cell.Index == highlight.SelectColumn || highlight.RowSelect);
    TDragTargetDraw mode = FOptions.Drag.DragTrgDrawMode;
    bool dropHere = item == FMarks.DropTarget && (mode == ColorRect || mode == SelColorRect) &&
                    (highlight.RowSelect || highlight.SelectColumn == Cell.Index);
    TClCellFill fill = CellBackground(ckColumn, Cell.Look, showsSelection, dropHere);
    FillCell(Cell.Cell, fill);
    switch (Cell.Content) {
    case ccOwnerDraw: {
        // The handler gets the cell less one pixel on each side; the background has already been
        // filled over the full cell.
        TRect inner = Cell.Cell;
        Types::InflateRect(inner, -1, -1);
        FTree.DoItemDraw(item, FCanvas, inner, Cell.Index);
        break;
    }
    case ccText:
        DrawCellText(ckColumn, Cell.Text,
                     TextColours(ckColumn, Row, Cell.Look, fill, showsSelection, dropHere));
        break;
    case ccPicture:
        DrawColumnPicture(Cell);
        break;
    case ccControl:
        if (Cell.Control->GetVisible()) {
            TRect inner = Cell.Cell;
            // The control paints inside its border: with a width of 2, a cell of 100, 20, 180, 40
            // leaves 102, 22, 178, 38. A hidden control leaves just the cell's background.
            Types::InflateRect(inner, -Cell.Control->GetBorderWidth(), -Cell.Control->GetBorderWidth());
            Cell.Control->Paint(FCanvas, inner);
        }
        break;
    default:
        break;
    }
}

void TClTreePainter::DrawColumnPicture(const TClColumnCell& Cell) {
    TBitmap* picture = Cell.Look.Picture;
    const TRect& cell = Cell.Cell;
    int32_t w = picture->GetWidth(), h = picture->GetHeight();
    int32_t centre = (cell.Left + cell.Right) / 2;
    // The cell's right and bottom count as pixels of the cell, hence the added ones. In a cell
    // from 100, 20 to 179, 39 a picture of 16 by 16 gets the centre 139, the left edge 131 and the
    // top 20 + 10 - 8 = 22. A picture 100 wide has its source cut to the cell's 80 pixels.
    int32_t top = cell.Top + (cell.Bottom - cell.Top + 1) / 2 - h / 2;
    TRect dest{centre - w / 2, top, std::min(cell.Right, centre - w / 2 + w), top + h};
    TRect source{0, 0, std::min(w, std::min(cell.Right, cell.Left + w - 1) - cell.Left + 1), h};
    if (picture->GetTransparent())
        Clvclutils::DrawTransparentBitmapEx(FCanvas->GetHandle(), picture->GetHandle(), dest.Left, dest.Top,
                                            source, picture->GetTransparentColor());
    else
        FCanvas->CopyRect(TRect{dest.Left, dest.Top, dest.Left + source.Width(), dest.Top + source.Height()},
                          picture->GetCanvas(), source);
}

// ----- Drag image ------------------------------------------------------------------------------------

TDragImageList* TClTreeView::FillDragImage() {
    TCustomClTree* tree = FOwner;
    // The previous image list is freed first, even if no new one is made. The returned pointer
    // belongs to the view and is valid until the next call; null means that no image is to be
    // shown.
    FDragImages.reset();
    if (tree->GetOptions().Drag.DragImageMode == dimNever) return nullptr;
    // The selected rows on screen with their rectangles, kept alive while they are drawn (an
    // owner-draw handler may ask to delete one).
    std::vector<std::pair<TClTreeItem*, TRect>> selected;
    for (int32_t p = 0; p < FParts.State().Rows.Visible.GetCount(); ++p)
        if (auto* item = static_cast<TClTreeItem*>(FParts.State().Rows.Visible.FastGet(p));
            item->GetSelected())
            selected.emplace_back(item, GetItemRect(p));
    // This mode allows an image for a single row only, so two or more selected rows give none.
    if (tree->GetOptions().Drag.DragImageMode == dimOne && selected.size() > 1) return nullptr;
    int32_t top = -1, bottom = -1;
    if (!selected.empty()) {
        top = selected.front().second.Top;
        bottom = selected.back().second.Bottom;
    }
    TRowHolds holds;
    for (const auto& row : selected)
        holds.Hold(row.first);
    // The image reaches from the first selected row to the last, with the space of unselected rows
    // between them. A top of 40 and a bottom of 99 give 60 lines. With nothing selected both are
    // -1 and the height is 1, so the bitmap still has a valid size.
    int32_t height = bottom - top + 1;
    FDragImageTop = top;
    // Comes before the main column's index is used to look up its section.
    tree->CheckMainTreeColumn();
    TClHeaderSection* main =
        tree->GetHeader()
            ? tree->GetHeader()->GetSections()->GetSection(tree->GetOptions().Columns.MainTreeColumn)
            : nullptr;
    int32_t width = tree->GetOptions().Columns.ShowColumns && main
                        ? main->GetWidth()
                        : std::max(FParts.State().Rows.HRange, FParts.State().Rows.LeftPosition + GetWidth());
    // A main column of width 0 would otherwise ask for a bitmap and an image list without any
    // width.
    width = std::max(width, 1);

    auto list = std::make_unique<TDragImageList>(nullptr);
    list->SetSize(width, height);
    TBitmap bitmap;
    bitmap.SetSize(width, height);
    bitmap.SetTransparentMode(tmFixed);
    bitmap.SetTransparentColor(tree->GetOptions().Look.BkColor);
    TCanvas* canvas = bitmap.GetCanvas();
    canvas->FillRect(TRect{0, 0, width, height});
    canvas->Lock();
    // Unlocks the canvas if a handler or the drawing throws. On the normal way it is dismissed and
    // the canvas is unlocked by hand, before the image list reads the bitmap.
    TScopeExit unlock([canvas] { canvas->Unlock(); });
    int32_t indent = tree->GetOptions().Look.ItemIndent;
    bool rightTree = tree->GetOptions().Look.RightAlignedTree;
    for (const auto& row : selected) {
        TClTreeItem* item = row.first;
        TRect r = row.second;
        // Assigned anew for every row, since the row before may have left its own font style on
        // the canvas.
        canvas->GetFont()->Assign(tree->GetCanvas()->GetFont());
        canvas->GetFont()->SetColor(tree->GetOptions().Look.TextColor);
        canvas->GetPen()->SetColor(tree->GetOptions().Look.TextColor);
        WideString text = item->GetText();
        Types::OffsetRect(r, 0, -top);
        // One indent for the root's lines or buttons, if they are shown, plus one per level: level
        // 2 with an indent of 17 gives 17 + 34 = 51.
        int32_t shift =
            ((tree->GetOptions().Look.ShowRoot && tree->GetOptions().Look.ShowLines) ||
                     (tree->GetOptions().Look.ShowButtons && tree->GetOptions().Look.ShowRootButtons)
                 ? indent
                 : 0) +
            item->GetLevel() * indent;
        // Uses up space on the side where the tree begins: the left normally, the right in a
        // right-aligned tree. What remains of r is the room for the next part.
        auto advance = [&](int32_t By) {
            if (rightTree)
                r.Right -= By;
            else
                r.Left += By;
        };
        advance(shift);
        TCustomImageList* images = tree->GetOptions().Look.Images;
        if (tree->GetOptions().Look.ShowImages && images) {
            // The image list is shared with the tree's normal painting, so its drawing style is
            // kept and put back after this row's image.
            TDrawingStyle kept = images->GetDrawingStyle();
            images->SetDrawingStyle(dsFocus);
            int32_t index = item->GetStateWord() == 0 ? item->GetImageIndex() : item->GetStImageIndex();
            // An index of -1 means that the item names no image, and the tree is asked for one. An
            // index still outside the list draws nothing and takes no room, so the text moves up
            // to the indent.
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
        // Owner drawing is chosen either by the main column's style or by a text equal to the
        // mask, depending on OwnerDrawByColumn. The handler then replaces the text part only; the
        // image is already drawn.
        bool ownerDrawn =
            (tree->GetOptions().Look.OwnerDrawByColumn && main && main->GetStyle() == ElhsOwnerDraw) ||
            (!tree->GetOptions().Look.OwnerDrawByColumn && text == tree->GetOptions().Look.OwnerDrawMask);
        if (ownerDrawn) {
            tree->DoItemDraw(item, canvas, r, tree->GetOptions().Columns.MainTreeColumn);
            continue;
        }
        if (!item->GetParentStyle()) canvas->GetFont()->SetStyle(ItemStateStyle(item));
        bool html = item->GetIsHTML() && IsHTMLText(text) && tree->GetHTMLRender();
        bool multiline = item->GetMultiline();
        TRect m{0, 0, 0, 0};
        TClHTMLData* data = html ? tree->GetHTMLRender()->GetOwnData() : nullptr;
        if (html) {
            data->Charset = uint8_t(canvas->GetFont()->GetCharset());
            tree->GetHTMLRender()->SetData(data);
            // Prepared once just to learn the text's size, which the data object then holds; the
            // drawing below uses the same data.
            tree->GetHTMLRender()->PrepareText(text, 0, false);
            m = TRect{0, 0, data->TextWidth, data->TextHeight};
        } else {
            // DT_CALCRECT measures without drawing and leaves the text's size in m.
            Clvclutils::DrawTextW(canvas->GetHandle(), text, m,
                                  DT_CALCRECT | DT_NOPREFIX | (multiline ? 0u : uint32_t(DT_SINGLELINE)));
        }
        // The box keeps the row's height and takes the measured width, set against the side where
        // the tree begins.
        TRect t = r;
        if (rightTree)
            t.Left = t.Right - m.Width();
        else
            t.Right = t.Left + m.Width();
        if (html) {
            data->DefaultStyle = canvas->GetFont()->GetStyle();
            tree->GetHTMLRender()->DrawText(canvas, TPoint{0, 0}, t, clNone);
        } else {
            uint32_t format = (multiline ? 0u : uint32_t(DT_SINGLELINE)) | DT_NOPREFIX | DT_VCENTER;
            if (tree->GetOptions().Look.RightAlignedText) format |= DT_RIGHT | DT_RTLREADING;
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
