// The thumbnail view: the layout step (cell positions, content size, scroll bars, and the pictures of
// the visible cells), Update, the view position, hit tests and scrolling by bars and wheel.
#include "imaging/views/pxmview.h"

#include "imaging/views/pximageview.h"
#include "platform/gui/forms.h"
#include "platform/rtl/scopeguard.h"
#include "platform/rtl/syncobjs.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------------
// The layout step

int32_t TPxImageMView::ColumnsFor(int32_t ClientWidth) const {
    const TPxMViewOptions& o = FParts.Options();
    if (o.GridWidth != -1) return std::max(o.GridWidth, 0);
    const int32_t cell = o.HorizBorder + FParts.Options().Store.ThumbWidth;
    // A client narrower than one cell and its border gives no column: then all images form one row.
    return cell > 0 ? std::max((ClientWidth - o.HorizBorder) / cell, 0) : 0;
}

void TPxImageMView::LayoutCells(TPxMViewLayout& Layout) {
    const TPxMViewOptions& o = FParts.Options();
    const int32_t tw = FParts.Options().Store.ThumbWidth, th = FParts.Options().Store.ThumbHeight;
    const bool grid = o.DisplayMode == mdGrid;
    const int32_t cols = ColumnsFor(GetClientWidth());
    Layout.Columns = cols;
    int32_t c = 0, r = 0, maxX = 0, maxY = 0;
    for (auto& info : FImages) {
        info->X = c * (tw + o.HorizBorder) + (grid ? o.HorizBorder : 0);
        info->Y = r * (th + o.VertBorder) + (grid ? o.VertBorder : 0);
        info->Row = r;
        info->Col = c;
        maxX = std::max(maxX, info->X);
        maxY = std::max(maxY, info->Y);
        ++c;
        if (!grid) {
            c = 0;
            r = 0;
        } else if (c == cols) {
            c = 0;
            ++r;
        }
    }
    Layout.ContentWidth = maxX + tw + o.HorizBorder;
    Layout.ContentHeight = maxY + th + o.VertBorder;
}

void TPxImageMView::SetUpScrollBar(int Bar, int32_t ClientSize, int32_t Max, int32_t View, double& Scale,
                                   bool& Shown) {
    HWND h = GetHandle();
    const bool scrolls = Max > 0;
    // The platform draws a bar's changes (shown, arrows, range, page and thumb) with the frame by the
    // loop's next paint, nothing inside the call.
    if (scrolls) {
        // The bar works on 0..65535 whatever the content size: a unit is Scale content pixels.
        Scale = (double(ClientSize) + Max - 1) / 65536;
        Windows::SetScrollRange(h, Bar, 0, 65535, true);
        Pximageview::SetSBPageSize(h, Bar, int32_t(System::Trunc(ClientSize / Scale)), true);
        Windows::SetScrollPos(h, Bar, int32_t(System::Trunc(View / Scale)), true);
    }
    // A bar that content fits is shown disabled (with ScrollBarsAlwaysVisible) or hidden.
    Shown = scrolls || FParts.Options().ScrollBarsAlwaysVisible;
    if (!Shown) {
        Windows::ShowScrollBar(h, Bar, false);
        return;
    }
    Windows::EnableScrollBar(h, UINT(Bar), scrolls ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
    Windows::ShowScrollBar(h, Bar, true);
}

bool TPxImageMView::UpdateAllowed() {
    // Nothing is laid out while the component is read, loaded, written or destroyed, nor without a
    // window to show in.
    if (FParts.State().Activity.Destroying) return false;
    const TComponentState state = ComponentState();
    if (!(state.Empty() || state == TComponentState{csDesigning} ||
          state == TComponentState{csFreeNotification}))
        return false;
    return Forms::GetParentForm(this) != nullptr || GetParentWindow() != nullptr;
}

void TPxImageMView::EnsureLayout(bool WithPictures) {
    if (FParts.State().Activity.Destroying) return;
    if (FParts.LayoutDue() || FParts.Layout().ClientWidth != GetClientWidth() ||
        FParts.Layout().ClientHeight != GetClientHeight()) {
        // What a paint shows is laid out before it begins.
        TPxMViewLayout& layout = FParts.LayingOut();
        FPicturesStale = true;
        const TPxMViewOptions& o = FParts.Options();
        // A bar shown or hidden changes the client area: the grid and the bars are set up again, a few
        // times at most.
        for (int pass = 0; pass < 9; ++pass) {
            const int32_t cw = GetClientWidth(), ch = GetClientHeight();
            LayoutCells(layout);
            // The view stays inside the content.
            FParts.Mutate("layout", pcNone, [&](auto& p) {
                p.State.ViewX = std::clamp(p.State.ViewX, 0, std::max(layout.ContentWidth - cw, 0));
                p.State.ViewY = std::clamp(p.State.ViewY, 0, std::max(layout.ContentHeight - ch, 0));
            });
            if (HandleAllocated() && !ComponentState().Contains(csDesigning)) {
                if (o.ScrollBars == ssHorizontal || o.ScrollBars == ssBoth)
                    SetUpScrollBar(SB_HORZ, cw, layout.ContentWidth - cw, FParts.State().ViewX, layout.HScale,
                                   layout.HScrollShown);
                if (o.ScrollBars == ssVertical || o.ScrollBars == ssBoth)
                    SetUpScrollBar(SB_VERT, ch, layout.ContentHeight - ch, FParts.State().ViewY,
                                   layout.VScale, layout.VScrollShown);
            }
            layout.ClientWidth = cw;
            layout.ClientHeight = ch;
            if (GetClientWidth() == cw && GetClientHeight() == ch) break;
        }
    }
    if (WithPictures && FPicturesStale) {
        FParts.Mutate("pictures", pcNone, [&] { RequestPictures(); });
    }
}

TPxImageMView::TCellOrder TPxImageMView::CellOrder() const {
    const int32_t n = GetImageCount();
    TCellOrder r;
    r.Count = FParts.Options().DisplayMode == mdSingle && n > 0 ? 1 : n;
    if ((FParts.State().Playing || FParts.Options().DisplayMode == mdSingle) && n > 0)
        r.First = std::clamp(FParts.State().VisibleFrame, 0, n - 1);
    return r;
}

void TPxImageMView::RequestPictures() {
    // The cells a paint will draw, in its order: every visible one gets its picture asked for here, so
    // that the paint only draws. A picture on its way leaves its cell empty until the loader stores it.
    // A picture drawn reduced gets its reduced copy in the render cache here, so that paints draw it 1:1.
    // The progress over the cells is reported from here too: this pass is where a paint's time goes
    // (loading), and a paint raises no events.
    for (bool restart = true; restart;) {
        restart = false;
        FPicturesStale = false;
        const int32_t n = GetImageCount();
        const TCellOrder order = CellOrder();
        const int32_t count = order.Count;
        int32_t p = order.First;
        // The cells moved: they are laid out again and the pass starts over on the list as it is now.
        const auto startOver = [&] {
            FParts.ScheduleLayout();
            EnsureLayout(false);
            restart = true;
        };
        for (int32_t k = 0; k < count; ++k, p = (p + 1) % n) {
            if (FParts.Events().OnDrawProgress && count > 1) {
                FParts.Fire(FParts.Events().OnDrawProgress, "OnDrawProgress", this,
                            int32_t(System::Trunc(double(k) / count * 100)), p);
                // The handler may have changed the list.
                if (GetImageCount() != n) {
                    startOver();
                    break;
                }
            }
            if (!IsVisible(p)) continue;
            TPxImageInfo* info = FImages[size_t(p)].get();
            bool have = false;
            {
                Pxdefs::TThreadLock lock;
                have = info->Image != nullptr;
            }
            if (!have && p != FParts.State().SelectedItem && FParts.Options().Store.ThreadPoolSize != 0)
                have = ObtainImageThreaded(p);
            if (!have) have = ObtainImageNow(p);
            // The program's handlers (the picture request, OnWrongImage) may have changed the list, the
            // record held here included.
            if (GetImageCount() != n || GetImageInfo(p) != info) {
                startOver();
                break;
            }
            if (have) CachePicture(*info);
            if (!have && FParts.Options().Store.RemoveCorrupted) {
                // The image cannot be shown: it leaves the list and the pass starts over.
                DeleteImageNU(p);
                startOver();
                break;
            }
        }
        if (!restart && FParts.Events().OnDrawProgress && count > 1)
            FParts.Fire(FParts.Events().OnDrawProgress, "OnDrawProgress", this, 100, 0);
    }
}

void TPxImageMView::InvalidatePictures() {
    FPicturesStale = true;
    if (HandleAllocated()) Invalidate();
}

void TPxImageMView::Update() {
    FParts.ScheduleLayout();
    FPicturesStale = true;
    if (FParts.State().Activity.Updating || FParts.State().LockPaint > 0 || !UpdateAllowed()) return;
    if (ComponentState().Contains(csDesigning)) {
        Invalidate();
        return;
    }
    FParts.Changed("Update", pcNone);
    const auto updating = FParts.Hold(KELVOR_PART(State.Activity.Updating), true, "Update");
    ClearCache();
    const int32_t x = FParts.State().ViewX, y = FParts.State().ViewY;
    EnsureLayout(false);
    if (FParts.State().ViewX != x || FParts.State().ViewY != y) ViewChange(0);
    CallBitmapChangeEvents();
    if (HandleAllocated()) Invalidate();
}

void TPxImageMView::UpdateImage(int32_t Index) {
    TPxImageInfo* info = GetImageInfo(Index);
    if (info == nullptr) return;
    Update();
    if (!HandleAllocated()) return;
    Windows::ValidateRect(GetHandle(), nullptr);
    const TRect r = CellRect(*info);
    Windows::InvalidateRect(GetHandle(), &r, false);
}

void TPxImageMView::CaptionChanged(TPxImageInfo& Info, TPxMTextPos Position) {
    if (Position == pxmtpInfo) {
        Pxdefs::TThreadLock lock;
        if (Info.CacheImage != nullptr) FRenderCache->Delete(Info.CacheImage);
        Info.CacheImage = nullptr;
        FPicturesStale = true;
    }
    if (!HandleAllocated()) return;
    EnsureLayout();
    const TRect r = CellRect(Info);
    Windows::InvalidateRect(GetHandle(), &r, false);
}

// ---------------------------------------------------------------------------------------------------
// The view position

int32_t TPxImageMView::GetMaximumViewX() {
    EnsureLayout();
    return std::max(FParts.Layout().ContentWidth - GetClientWidth(), 0);
}

int32_t TPxImageMView::GetMaximumViewY() {
    EnsureLayout();
    return std::max(FParts.Layout().ContentHeight - GetClientHeight(), 0);
}

void TPxImageMView::MoveView(int32_t X, int32_t Y, bool MoveX, bool MoveY) {
    EnsureLayout();
    const int32_t x = MoveX ? std::clamp(X, 0, GetMaximumViewX()) : FParts.State().ViewX;
    const int32_t y = MoveY ? std::clamp(Y, 0, GetMaximumViewY()) : FParts.State().ViewY;
    if (x == FParts.State().ViewX && y == FParts.State().ViewY) return;
    FParts.Mutate("SetViewXY", pcNone, [&](auto& parts) {
        const bool horizontal = x != parts.State.ViewX, vertical = y != parts.State.ViewY;
        parts.State.ViewX = x;
        parts.State.ViewY = y;
        FPicturesStale = true;
        if (!HandleAllocated()) return;
        Invalidate();
        const TScrollStyle bars = parts.Options.ScrollBars;
        // The thumbs move now and are drawn with the frame by the loop's next paint.
        if (horizontal && (bars == ssHorizontal || bars == ssBoth))
            Windows::SetScrollPos(GetHandle(), SB_HORZ, int32_t(System::Trunc(x / FParts.Layout().HScale)),
                                  true);
        if (vertical && (bars == ssVertical || bars == ssBoth))
            Windows::SetScrollPos(GetHandle(), SB_VERT, int32_t(System::Trunc(y / FParts.Layout().VScale)),
                                  true);
    });
}

void TPxImageMView::SetViewX(int32_t Value) {
    if (Value != FParts.State().ViewX) MoveView(Value, 0, true, false);
}

void TPxImageMView::SetViewY(int32_t Value) {
    if (Value != FParts.State().ViewY) MoveView(0, Value, false, true);
}

void TPxImageMView::SetViewXY(int32_t X, int32_t Y) {
    if (X != FParts.State().ViewX || Y != FParts.State().ViewY) MoveView(X, Y, true, true);
}

void TPxImageMView::CenterSelected() {
    const TPxImageInfo* info = GetImageInfo(FParts.State().SelectedItem);
    if (info == nullptr) return;
    EnsureLayout();
    SetViewXY(info->X - (GetClientWidth() - FParts.Options().Store.ThumbWidth) / 2,
              info->Y - (GetClientHeight() - FParts.Options().Store.ThumbHeight) / 2);
}

void TPxImageMView::CenterFrame() {
    if (FParts.State().SelectedItem < 0) return;
    const TPxImageInfo* info = GetImageInfo(FParts.State().VisibleFrame);
    if (info == nullptr) return;
    EnsureLayout();
    SetViewXY(info->X - (GetClientWidth() - FParts.Options().Store.ThumbWidth) / 2,
              info->Y - (GetClientHeight() - FParts.Options().Store.ThumbHeight) / 2);
}

// ---------------------------------------------------------------------------------------------------
// Hit tests

TRect TPxImageMView::CellRect(const TPxImageInfo& Info) const {
    const int32_t l = Info.X - FParts.State().ViewX, t = Info.Y - FParts.State().ViewY;
    return TRect{l, t, l + FParts.Options().Store.ThumbWidth, t + FParts.Options().Store.ThumbHeight};
}

int32_t TPxImageMView::ImageAtGridPos(int32_t Row, int32_t Col) {
    EnsureLayout();
    return Col + Row * FParts.Layout().Columns;
}

int32_t TPxImageMView::ImageAtPos(int32_t X, int32_t Y) {
    EnsureLayout();
    const int32_t rowStep = FParts.Options().VertBorder + FParts.Options().Store.ThumbHeight;
    const int32_t colStep = FParts.Options().HorizBorder + FParts.Options().Store.ThumbWidth;
    if (rowStep <= 0 || colStep <= 0) return -1;
    const int32_t idx =
        ImageAtGridPos((Y + FParts.State().ViewY) / rowStep, (X + FParts.State().ViewX) / colStep);
    // A point left of or above the grid names a negative index: no image either.
    if (idx < 0 || idx >= GetImageCount()) return -1;
    const TRect cell = CellRect(*FImages[size_t(idx)]);
    if (X >= cell.Left && X <= cell.Right - 1 && Y >= cell.Top && Y <= cell.Bottom) return idx;
    return -1;
}

int32_t TPxImageMView::InsertingPoint(int32_t X, int32_t Y) {
    EnsureLayout();
    const int32_t rowStep = FParts.Options().VertBorder + FParts.Options().Store.ThumbHeight;
    const int32_t colStep = FParts.Options().HorizBorder + FParts.Options().Store.ThumbWidth;
    if (rowStep <= 0 || colStep <= 0) return GetImageCount();
    int32_t col = (X + FParts.State().ViewX) / colStep;
    const int32_t row = (Y + FParts.State().ViewY) / rowStep;
    const int32_t cols = FParts.Layout().Columns;
    if (cols > 0 && col > cols) col = cols;
    return std::min(col + row * cols, GetImageCount());
}

bool TPxImageMView::IsVisible(int32_t Index) {
    const TPxImageInfo* info = GetImageInfo(Index);
    if (info == nullptr) return false;
    EnsureLayout();
    const TRect cell = CellRect(*info);
    // Against the whole control (the bars included), as a cell under a bar may still show past it.
    return cell.Right - 1 >= 0 && cell.Left <= GetWidth() - 1 && cell.Bottom - 1 >= 0 &&
           cell.Top <= GetHeight() - 1;
}

int32_t TPxImageMView::GetImageVisibility(int32_t Index) {
    const TPxImageInfo* info = GetImageInfo(Index);
    if (info == nullptr) return 0;
    EnsureLayout();
    const TRect cell = CellRect(*info);
    const int32_t cw = GetClientWidth(), ch = GetClientHeight();
    if (cell.Left >= 0 && cell.Top >= 0 && cell.Right - 1 <= cw - 1 && cell.Bottom - 1 <= ch - 1) return 2;
    if (cell.Right - 1 >= 0 && cell.Left <= cw - 1 && cell.Bottom - 1 >= 0 && cell.Top <= ch - 1) return 1;
    return 0;
}

// ---------------------------------------------------------------------------------------------------
// Scrolling by the bars and the wheel; size and erasing

void TPxImageMView::ScrollMessage(TWMScroll& Message, bool Vertical) {
    EnsureLayout();
    const TPxScrollBarParams& p = Vertical ? *FVScrollBarParams : *FHScrollBarParams;
    const int32_t current = Vertical ? FParts.State().ViewY : FParts.State().ViewX;
    const int32_t client = Vertical ? GetClientHeight() : GetClientWidth();
    const int32_t cell = Vertical ? FParts.Options().Store.ThumbHeight + FParts.Options().VertBorder
                                  : FParts.Options().Store.ThumbWidth + FParts.Options().HorizBorder;
    const int32_t line = p.LineStep == -1 ? cell : p.LineStep;
    const int32_t page = p.PageStep == -1 ? client : p.PageStep;
    int32_t target = current;
    switch (Message.ScrollCode()) {
    case SB_LINEUP:
        target = current - line;
        break;
    case SB_LINEDOWN:
        target = current + line;
        break;
    case SB_PAGEUP:
        target = current - page;
        break;
    case SB_PAGEDOWN:
        target = current + page;
        break;
    case SB_THUMBTRACK:
        if (!p.Tracking) return;
        [[fallthrough]];
    case SB_THUMBPOSITION:
        target = int32_t(System::Trunc(uint16_t(Message.Pos()) *
                                       (Vertical ? FParts.Layout().VScale : FParts.Layout().HScale)));
        break;
    case SB_TOP:
        target = 0;
        break;
    case SB_BOTTOM:
        target = Vertical ? GetMaximumViewY() : GetMaximumViewX();
        break;
    default:
        return;
    }
    if (Vertical)
        SetViewY(target);
    else
        SetViewX(target);
}

void TPxImageMView::WMHScroll(TWMScroll& Message) {
    InheritedMessage(Message.Message);
    ScrollMessage(Message, false);
}

void TPxImageMView::WMVScroll(TWMScroll& Message) {
    InheritedMessage(Message.Message);
    ScrollMessage(Message, true);
}

void TPxImageMView::WMMouseWheel(TWMMouseWheel& Message) {
    InheritedMessage(Message.Message);
    // One notch moves one row: forward (a positive delta) up, backward down.
    const int32_t row = FParts.Options().Store.ThumbHeight + FParts.Options().VertBorder;
    SetViewY(Message.WheelDelta() > 0 ? FParts.State().ViewY - row : FParts.State().ViewY + row);
    Message.Message.Result = 1;
}

void TPxImageMView::WMSize(TMessage& Message) {
    InheritedMessage(Message);
    Update();
}

void TPxImageMView::WMEraseBkgnd(TMessage& Message) {
    // Painting covers every pixel: nothing is erased.
    Message.Result = 0;
}

void TPxImageMView::LayOutUpdateArea(const TRect&) {
    if (FParts.State().LockPaint == 0) EnsureLayout(true);
}
