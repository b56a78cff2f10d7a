// The single-image display control: the layout step (the geometry, the coordinate lookup tables and
// the scroll bars), Update, zoom, fitting and the scroll position.
#include "imaging/views/pximageview.h"

#include "platform/gui/extctrls.h"
#include "platform/rtl/scopeguard.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace Pximageview;

namespace {

// Trunc and Round (halves to even) into 32 bits, saturated: geometry formed from an extreme zoom never
// wraps around.
int32_t TruncI(double X) {
    if (!(X > -2147483648.0)) return std::numeric_limits<int32_t>::min();
    if (!(X < 2147483647.0)) return std::numeric_limits<int32_t>::max();
    return int32_t(System::Trunc(X));
}

int32_t RoundI(double X) {
    if (!(X > -2147483648.0)) return std::numeric_limits<int32_t>::min();
    if (!(X < 2147483647.0)) return std::numeric_limits<int32_t>::max();
    return int32_t(System::Round(X));
}

// The first zoomed pixel of the picture pixel that contains V (below 0: 0), through the tables of one
// axis; V itself when the tables do not reach it.
int32_t Quantize(int32_t V, int32_t Zoomed, bool HaveWindow, const std::vector<int32_t>& ScrToBmp,
                 const std::vector<int32_t>& BmpToScr) {
    if (V < 0) V = 0;
    if (V < Zoomed && !BmpToScr.empty() && HaveWindow && size_t(V) < ScrToBmp.size()) {
        const int32_t b = ScrToBmp[size_t(V)];
        if (b >= 0 && size_t(b) < BmpToScr.size()) return BmpToScr[size_t(b)];
    }
    return V;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Zoom

double TPxImageView::ClampZoom(double Value) const {
    const int32_t side = std::max(FLayout.BitmapWidth, FLayout.BitmapHeight);
    if (side <= 0) return Value;
    return std::min(Value, double(MaxZoomedSize) * 100 / side);
}

void TPxImageView::SetZoomValue(double Value) {
    FView.Zoom = ClampZoom(Value);
    FView.ZoomD100 = FView.Zoom / 100;
    FView.D100Zoom = 100 / FView.Zoom;
}

void TPxImageView::StartDelayedFilter() {
    if (FOptions.DelayZoomFilter && FOptions.ZoomFilter != rfNone && FView.Zoom != 100) FView.FilterDelay = 4;
    FView.OutlineDelay = 2;
    DelayTimer()->SetEnabled(true);
}

void TPxImageView::SetZoomNoUpdate(double Value) {
    const int32_t halfX = int32_t(uint32_t(GetClientWidth()) >> 1);
    const int32_t halfY = int32_t(uint32_t(GetClientHeight()) >> 1);
    const int32_t centreX = RoundI((double(FView.ViewX) + halfX - FLayout.OffsetX) * FView.D100Zoom);
    const int32_t centreY = RoundI((double(FView.ViewY) + halfY - FLayout.OffsetY) * FView.D100Zoom);
    int32_t newX = TruncI(centreX * Value / 100 - halfX);
    int32_t newY = TruncI(centreY * Value / 100 - halfY);
    // The limits are those of the zoom before the change; Update narrows them again from above.
    int32_t maxX = 0, maxY = 0;
    GetMaxViewXY(maxX, maxY);
    FView.ViewX = std::clamp(newX, 0, std::max(maxX, 0));
    FView.ViewY = std::clamp(newY, 0, std::max(maxY, 0));
    SetZoomValue(Value);
}

void TPxImageView::SetZoom(double Value) {
    if (!(Value > 0)) return;
    // The picture's current size limits the zoom.
    EnsureGeometry();
    Value = ClampZoom(Value);
    if (Value == FView.Zoom) return;
    const TPxViewState before = FView;
    {
        // The change is announced once, when it is complete.
        TFlagScope held(FViewChangeHeld, true);
        StartDelayedFilter();
        LockPaint();
        SetZoomNoUpdate(Value);
        Update();
        NPUnLockPaint();
        // A view that can show the new zoom lays it out now, and the second pass limits the scroll
        // position by the coordinate tables of the new zoom; a locked or hidden view keeps the tables it
        // has until it is shown (the paint lock defers the work to its outermost close).
        if (ShowsNow()) EnsureLayout();
        LockPaint();
        Update();
        FView.ViewX = QuantizeViewX(FView.ViewX);
        FView.ViewY = QuantizeViewY(FView.ViewY);
        NPUnLockPaint();
    }
    AnnounceViewChange(before);
}

void TPxImageView::ZoomAt(int32_t X, int32_t Y, double Value) {
    LockPaint();
    EnsureLayout();
    const int32_t bx = XScr2Bmp(X), by = YScr2Bmp(Y);
    SetZoom(Value);
    SetViewXY(TruncI(bx * FView.Zoom / 100 - GetClientWidth() / 2),
              TruncI(by * FView.Zoom / 100 - GetClientHeight() / 2));
    UnLockPaint();
}

void TPxImageView::CalcEdges(int32_t& X, int32_t& Y) {
    if (FOptions.BackgroundStyle == pxbsCropped) {
        X = gEdgeX;
        Y = gEdgeY;
    } else if (FOptions.BackgroundStyle == pxbsCropShadow) {
        X = 5;
        Y = 5;
    } else {
        X = (GetWidth() - GetClientWidth()) / 2;
        Y = (GetHeight() - GetClientHeight()) / 2;
    }
}

double TPxImageView::GetFitValue() {
    int32_t ex = 0, ey = 0;
    CalcEdges(ex, ey);
    return std::min((GetHeight() - 2.0 * ey) / (FLayout.BitmapHeight / 100.0),
                    (GetWidth() - 2.0 * ex) / (FLayout.BitmapWidth / 100.0));
}

double TPxImageView::GetOptimalZoom(int32_t BmpWidth, int32_t BmpHeight, int32_t AvailWidth,
                                    int32_t AvailHeight, bool Stretch, bool Shrink) {
    if (BmpWidth == 0 || BmpHeight == 0 || AvailWidth == 0 || AvailHeight == 0) return 100;
    // The larger ratio's side decides: smaller than the picture, the shrink flag; else the stretch flag.
    const bool smaller = double(AvailWidth) / BmpWidth > double(AvailHeight) / BmpHeight
                             ? AvailWidth < BmpWidth
                             : AvailHeight < BmpHeight;
    if (!(smaller ? Shrink : Stretch)) return 100;
    // A fit to a picture the layout has not measured yet has no value: shown at 100 %.
    const double fit = GetFitValue();
    return std::isfinite(fit) ? fit : 100;
}

void TPxImageView::Fit() {
    if (FLayout.BitmapWidth == 0 || FLayout.BitmapHeight == 0) return;
    HideHorizScrollBar();
    HideVertScrollBar();
    SetZoom(GetFitValue());
}

void TPxImageView::FitToSide(bool Vertical) {
    if (FLayout.BitmapWidth == 0 || FLayout.BitmapHeight == 0) return;
    int32_t ex = 0, ey = 0;
    CalcEdges(ex, ey);
    const double size = Vertical ? FLayout.BitmapHeight : FLayout.BitmapWidth;
    LockPaint();
    SetZoom((Vertical ? GetHeight() - 2.0 * ey : GetWidth() - 2.0 * ex) * 100 / size);
    // Once more: a scroll bar may have appeared or vanished with the first zoom.
    SetZoom((Vertical ? GetClientHeight() : GetClientWidth()) * 100.0 / size);
    UnLockPaint();
}

void TPxImageView::FitToWidth() {
    FitToSide(false);
}

void TPxImageView::FitToHeight() {
    FitToSide(true);
}

int32_t TPxImageView::GetIdealZoom() {
    return TruncI(
        GetOptimalZoom(FImage->GetWidth(), FImage->GetHeight(), GetWidth(), GetHeight(), true, true));
}

int32_t TPxImageView::GetIdealComponentWidth() {
    int32_t w = TruncI(FLayout.BitmapWidth / 100.0 * FView.Zoom) + 1;
    if (FOptions.ScrollBars == ssHorizontal || FOptions.ScrollBars == ssBoth)
        w += GetWidth() - GetClientWidth();
    return w;
}

int32_t TPxImageView::GetIdealComponentHeight() {
    int32_t h = TruncI(FLayout.BitmapHeight / 100.0 * FView.Zoom) + 1;
    if (FOptions.ScrollBars == ssVertical || FOptions.ScrollBars == ssBoth)
        h += GetHeight() - GetClientHeight();
    return h;
}

void TPxImageView::CenterImage() {
    SetViewXY((FImage->GetWidth() - GetWidth()) / 2, (FImage->GetHeight() - GetHeight()) / 2);
}

// ---------------------------------------------------------------------------------------------------
// Scroll position

void TPxImageView::GetMaxViewXY(int32_t& MaxX, int32_t& MaxY) {
    MaxX = 0;
    MaxY = 0;
    const int32_t zw = TruncI((FLayout.BitmapWidth + 0.5) * FView.ZoomD100);
    const int32_t zh = TruncI((FLayout.BitmapHeight + 0.5) * FView.ZoomD100);
    if (zw <= 0 || zh <= 0) return;
    MaxX = zw - GetClientWidth();
    MaxY = zh - GetClientHeight();
    if (MaxX < 0 || ScrToBmp(MaxX, false) == 0) MaxX = 0;
    if (MaxY < 0 || ScrToBmp(MaxY, true) == 0) MaxY = 0;
    if (GetWidth() >= zw && GetHeight() >= zh) {
        MaxX = 0;
        MaxY = 0;
    }
}

int32_t TPxImageView::QuantizeViewX(int32_t X) {
    return Quantize(X, FLayout.ZoomedWidth, FTables.ScrToBmpXWin.Length > 0, FTables.ScrToBmpX,
                    FTables.BmpToScrX);
}

int32_t TPxImageView::QuantizeViewY(int32_t Y) {
    return Quantize(Y, FLayout.ZoomedHeight, FTables.ScrToBmpYWin.Length > 0, FTables.ScrToBmpY,
                    FTables.BmpToScrY);
}

void TPxImageView::AfterScroll(const TPxViewState& Before, bool Horizontal, bool Vertical) {
    FLayout.CoefStale = true;
    if (ShowsNow()) EnsureLayout();
    RenderChanged();
    if (Horizontal && (FOptions.ScrollBars == ssHorizontal || FOptions.ScrollBars == ssBoth) &&
        HandleAllocated())
        Windows::SetScrollPos(GetHandle(), SB_HORZ, TruncI(FView.ViewX / FLayout.HScrollUnit), true);
    if (Vertical && (FOptions.ScrollBars == ssVertical || FOptions.ScrollBars == ssBoth) && HandleAllocated())
        Windows::SetScrollPos(GetHandle(), SB_VERT, TruncI(FView.ViewY / FLayout.VScrollUnit), true);
    AnnounceViewChange(Before);
}

void TPxImageView::AnnounceViewChange(const TPxViewState& Before) {
    if (FViewChangeHeld) return;
    if (FView.Zoom != Before.Zoom)
        ViewChange(1);
    else if (FView.ViewX != Before.ViewX || FView.ViewY != Before.ViewY)
        ViewChange(0);
}

void TPxImageView::SetViewPosition(int32_t& Field, int32_t Value, bool Vertical) {
    if (Value == Field) return;
    const TPxViewState before = FView;
    StartDelayedFilter();
    int32_t maxX = 0, maxY = 0;
    GetMaxViewXY(maxX, maxY);
    const int32_t v = std::clamp(Value, 0, std::max(Vertical ? maxY : maxX, 0));
    Field = Vertical ? QuantizeViewY(v) : QuantizeViewX(v);
    AfterScroll(before, !Vertical, Vertical);
}

void TPxImageView::SetViewX(int32_t Value) {
    SetViewPosition(FView.ViewX, Value, false);
}

void TPxImageView::SetViewY(int32_t Value) {
    SetViewPosition(FView.ViewY, Value, true);
}

void TPxImageView::SetViewXY(int32_t X, int32_t Y) {
    if (X == FView.ViewX && Y == FView.ViewY) return;
    int32_t maxX = 0, maxY = 0;
    GetMaxViewXY(maxX, maxY);
    X = std::clamp(X, 0, std::max(maxX, 0));
    Y = std::clamp(Y, 0, std::max(maxY, 0));
    if (X == FView.ViewX && Y == FView.ViewY) return;
    const TPxViewState before = FView;
    FView.ViewX = QuantizeViewX(X);
    FView.ViewY = QuantizeViewY(Y);
    StartDelayedFilter();
    AfterScroll(before, true, true);
}

// ---------------------------------------------------------------------------------------------------
// The layout step

bool TPxImageView::LayoutAllowed() {
    // Nothing is laid out while the component is read, loaded, written or destroyed.
    const TComponentState state = ComponentState();
    return state.Empty() || (state == TComponentState{csDesigning} && HasParentWindow()) ||
           state == TComponentState{csFreeNotification};
}

bool TPxImageView::LayersMeasured() const {
    for (const auto& layer : FLayers)
        if (layer->Bitmap->GetWidth() != FLayout.BitmapWidth ||
            layer->Bitmap->GetHeight() != FLayout.BitmapHeight)
            return false;
    return true;
}

bool TPxImageView::PictureReadable() const {
    if (FLegacy && FImage->GetTBitmap() != FLegacy) return false;
    // Every layer is drawn: each must be readable, not only the picture.
    for (const auto& layer : FLayers) {
        TPxBitmap* b = layer->Bitmap;
        if (const TBitmap* framework = layer->GetFrameworkBitmap();
            framework != nullptr && b->GetTBitmap() == framework) {
            const TPxPixelFormat wrapped = framework->GetPixelFormat() == pf1bit    ? px1g
                                           : framework->GetPixelFormat() == pf24bit ? px24RGB
                                                                                    : pxnull;
            if (b->GetWidth() != framework->GetWidth() || b->GetHeight() != framework->GetHeight() ||
                b->GetPixelFormat() != wrapped)
                return false;
        }
        if (b->GetHasAlphaChannel()) {
            const TPxBitmap* alpha = b->GetAlphaChannel();
            if (alpha->GetWidth() != b->GetWidth() || alpha->GetHeight() != b->GetHeight()) return false;
        }
    }
    return true;
}

void TPxImageView::MeasureLayers() {
    FLayout.BitmapWidth = FLayers[0]->Bitmap->GetWidth();
    FLayout.BitmapHeight = FLayers[0]->Bitmap->GetHeight();
    for (const auto& layer : FLayers) {
        FLayout.BitmapWidth = std::max(FLayout.BitmapWidth, layer->Bitmap->GetWidth());
        FLayout.BitmapHeight = std::max(FLayout.BitmapHeight, layer->Bitmap->GetHeight());
    }
}

void TPxImageView::EnsureGeometry() {
    if (!FLayout.Stale && LayersMeasured()) return;
    if (LayoutAllowed())
        Relayout();
    else
        MeasureLayers();
}

void TPxImageView::EnsureLayout() {
    const bool stale = FLayout.Stale || FLayout.CoefStale || !LayersMeasured();
    if (!stale && LayoutAllowed()) return;
    EnsureGeometry();
    CalcPaintCoef();
    // A new layout shows another picture: the back buffer is rendered again, whole.
    FPaint.NeedRender = true;
    FPaint.FullRepaint = true;
}

bool TPxImageView::ShowsNow() {
    return FView.LockPaint == 0 && FPaint.BackBuffer && !Designing() && HasParentWindow() &&
           HandleAllocated() && GetClientWidth() > 0 && GetClientHeight() > 0;
}

void TPxImageView::Update() {
    FLayout.Stale = true;
    if (!LayoutAllowed()) return;
    const TPxViewState before = FView;
    LayersSync();
    Relayout();
    RenderChanged();
    AnnounceViewChange(before);
}

void TPxImageView::RenderChanged() {
    FPaint.NeedRender = true;
    FPaint.FullRepaint = true;
    if (HasParentWindow() && !FUpdateNoPaint && HandleAllocated()) Invalidate();
}

void TPxImageView::Relayout() {
    FLayout.Stale = false;
    MeasureLayers();
    const TPxViewOptions& o = FOptions;
    if ((o.AutoStretch || o.AutoShrink || o.AutoFit) && FLayout.BitmapWidth != 0 &&
        FLayout.BitmapHeight != 0) {
        int32_t ex = 0, ey = 0;
        CalcEdges(ex, ey);
        double z = 100;
        if (FLayout.BitmapWidth > 1 || FLayout.BitmapHeight > 1)
            z = GetOptimalZoom(FLayout.BitmapWidth, FLayout.BitmapHeight, GetClientWidth() - 2 * ex,
                               GetClientHeight() - 2 * ey, o.AutoStretch || o.AutoFit,
                               o.AutoShrink || o.AutoFit);
        SetZoomValue(std::max(z, 1.0));
        CalcPaintCoef();
        FView.ViewX = QuantizeViewX(FView.ViewX);
        FView.ViewY = QuantizeViewY(FView.ViewY);
    } else if (double z = ClampZoom(FView.Zoom); z != FView.Zoom) {
        // A larger picture under a kept zoom: the zoomed size is cut to what the view can hold.
        SetZoomValue(z);
    }
    if (!Designing()) {
        const int32_t cw = GetClientWidth(), ch = GetClientHeight();
        int32_t maxX = 0, maxY = 0;
        GetMaxViewXY(maxX, maxY);
        FView.ViewX = std::min(FView.ViewX, maxX);
        FView.ViewY = std::min(FView.ViewY, maxY);
        if (HasParentWindow() && HandleAllocated()) {
            if (o.ScrollBars == ssHorizontal || o.ScrollBars == ssBoth)
                UpdateScrollBar(SB_HORZ, cw, maxX, FView.ViewX);
            if (o.ScrollBars == ssVertical || o.ScrollBars == ssBoth)
                UpdateScrollBar(SB_VERT, ch, maxY, FView.ViewY);
        }
        // A bar that appeared or vanished changed the client area: once more with the new size.
        if (GetClientWidth() != cw || GetClientHeight() != ch) Relayout();
    }
    UpdateLimits();
    // The drawn rectangle and the table windows follow when the view is next shown or hit.
    FLayout.CoefStale = true;
}

void TPxImageView::UpdateScrollBar(int Bar, int32_t ClientSize, int32_t Max, int32_t Position) {
    HWND h = GetHandle();
    const bool horizontal = Bar == SB_HORZ;
    if (Max < 1) {
        if (FOptions.ScrollBarsAlwaysVisible) {
            (horizontal ? FLayout.HScrollShown : FLayout.VScrollShown) = true;
            Windows::EnableScrollBar(h, UINT(Bar), ESB_DISABLE_BOTH);
            Windows::ShowScrollBar(h, Bar, true);
        } else if (horizontal) {
            HideHorizScrollBar();
        } else {
            HideVertScrollBar();
        }
        return;
    }
    (horizontal ? FLayout.HScrollShown : FLayout.VScrollShown) = true;
    double& unit = horizontal ? FLayout.HScrollUnit : FLayout.VScrollUnit;
    unit = (double(ClientSize) + Max) / 65536;
    Windows::SetScrollRange(h, Bar, 0, 65535, false);
    SetSBPageSize(h, Bar, int32_t(System::Trunc(ClientSize / unit)), true);
    Windows::SetScrollPos(h, Bar, int32_t(System::Trunc(Position / unit)), false);
    Windows::EnableScrollBar(h, UINT(Bar), ESB_ENABLE_BOTH);
    Windows::ShowScrollBar(h, Bar, true);
}

// ---------------------------------------------------------------------------------------------------
// Paint geometry

void TPxImageView::UpdateLimits() {
    FLayout.ZoomedWidth = RoundI(FLayout.BitmapWidth * FView.ZoomD100);
    FLayout.ZoomedHeight = RoundI(FView.ZoomD100 * FLayout.BitmapHeight);
    FLayout.OffsetX = 0;
    FLayout.OffsetY = 0;
    if (Designing()) {
        FLayout.VisibleWidth = std::min(FLayout.ZoomedWidth, GetWidth());
        FLayout.VisibleHeight = std::min(FLayout.ZoomedHeight, GetHeight());
        return;
    }
    const int32_t cw = GetClientWidth(), ch = GetClientHeight();
    FLayout.VisibleWidth = std::min(FLayout.ZoomedWidth, cw);
    FLayout.VisibleHeight = std::min(FLayout.ZoomedHeight, ch);
    if (FOptions.Center) {
        if (FLayout.VisibleWidth < cw) FLayout.OffsetX = int32_t(uint32_t(cw - FLayout.VisibleWidth) >> 1);
        if (FLayout.VisibleHeight < ch) FLayout.OffsetY = int32_t(uint32_t(ch - FLayout.VisibleHeight) >> 1);
    }
}

void TPxImageView::CalcPaintCoef() {
    FLayout.CoefStale = false;
    // One axis: the picture pixels shown (Src, SrcSize) and the zoomed size they are drawn at (Dest).
    const auto axis = [this](int32_t Bitmap, int32_t Zoomed, int32_t View, int32_t Visible, int32_t& Src,
                             int32_t& SrcSize, int32_t& Dest) {
        Src = SrcSize = 0;
        if (Zoomed != 0) {
            const double r = double(Bitmap) / Zoomed;
            // A position inside the last half picture pixel still shows that pixel.
            Src = std::min(RoundI(View * r), Bitmap - 1);
            SrcSize = RoundI(Visible * r);
            if (int64_t(Src) + SrcSize > Bitmap) --SrcSize;
        }
        if (FView.Zoom > 100) {
            // The partly visible last pixel is drawn too.
            Dest = TruncI(SrcSize * FView.ZoomD100);
            if (Dest < Visible && int64_t(Src) + SrcSize + 1 <= Bitmap) {
                ++SrcSize;
                Dest = TruncI(SrcSize * FView.ZoomD100);
            }
        } else {
            Dest = Visible;
        }
    };
    axis(FLayout.BitmapWidth, FLayout.ZoomedWidth, FView.ViewX, FLayout.VisibleWidth, FLayout.SrcX,
         FLayout.SrcWidth, FLayout.DestWidth);
    axis(FLayout.BitmapHeight, FLayout.ZoomedHeight, FView.ViewY, FLayout.VisibleHeight, FLayout.SrcY,
         FLayout.SrcHeight, FLayout.DestHeight);
    CreateCoordConvLUT();
}

void TPxImageView::ClearLut() {
    FTables.ScrToBmpX.clear();
    FTables.ScrToBmpY.clear();
    FTables.BmpToScrX.clear();
    FTables.BmpToScrY.clear();
    FTables.ScrToBmpXWin = FTables.ScrToBmpYWin = FTables.BmpToScrXWin = FTables.BmpToScrYWin =
        TPxLutWindow{};
}

void TPxImageView::CreateCoordConvLUT() {
    if (FView.Zoom != FTables.KeyZoom || FLayout.DestWidth != FTables.KeyDestWidth ||
        FLayout.DestHeight != FTables.KeyDestHeight || FLayout.BitmapWidth != FTables.KeyBitmapWidth ||
        FLayout.BitmapHeight != FTables.KeyBitmapHeight) {
        ClearLut();
        if (FLayout.DestWidth <= 0 || FLayout.DestHeight <= 0 || FImage->GetWidth() == 0 ||
            FImage->GetHeight() == 0)
            return;
        // Sizes in 64 bits: the zoom limit keeps them small, the arithmetic keeps them honest.
        const int64_t nX = int64_t(FLayout.ZoomedWidth) + FLayout.DestWidth + 1,
                      nY = int64_t(FLayout.ZoomedHeight) + FLayout.DestHeight + 1;
        const int64_t mX = int64_t(std::trunc(nX * FView.D100Zoom)) + 1,
                      mY = int64_t(std::trunc(nY * FView.D100Zoom)) + 1;
        FTables.ScrToBmpX.assign(size_t(nX + 1), 0);
        FTables.ScrToBmpY.assign(size_t(nY + 1), 0);
        FTables.BmpToScrX.assign(size_t(mX + 1), 0);
        FTables.BmpToScrY.assign(size_t(mY + 1), 0);
        auto build = [this](std::vector<int32_t>& scr, std::vector<int32_t>& bmp, int64_t n, int64_t m,
                            int32_t bitmapSize) {
            const int32_t last = std::max(bitmapSize - 1, 0);
            if (FView.Zoom > 100) {
                // Each picture pixel keeps its first screen pixel.
                for (int64_t s = n - 1; s >= 0; --s) {
                    const int64_t b = int64_t(std::trunc(double(s) * FView.D100Zoom));
                    if (size_t(b) < bmp.size()) bmp[size_t(b)] = int32_t(s);
                    scr[size_t(s)] = int32_t(std::min<int64_t>(b, last));
                }
            } else {
                // Each screen pixel keeps the first picture pixel that lands on it.
                for (int64_t b = m - 1; b >= 0; --b) {
                    const int64_t s = int64_t(std::trunc(double(b) * FView.ZoomD100));
                    bmp[size_t(b)] = int32_t(s);
                    if (size_t(s) < scr.size()) scr[size_t(s)] = int32_t(std::min<int64_t>(b, last));
                }
            }
        };
        build(FTables.ScrToBmpX, FTables.BmpToScrX, nX, mX, FLayout.BitmapWidth);
        build(FTables.ScrToBmpY, FTables.BmpToScrY, nY, mY, FLayout.BitmapHeight);
        FTables.KeyZoom = FView.Zoom;
        FTables.KeyDestWidth = FLayout.DestWidth;
        FTables.KeyDestHeight = FLayout.DestHeight;
        FTables.KeyBitmapWidth = FLayout.BitmapWidth;
        FTables.KeyBitmapHeight = FLayout.BitmapHeight;
    }
    PlaceLutWindows();
}

void TPxImageView::PlaceLutWindows() {
    if (FLayout.DestWidth <= 0 || FTables.ScrToBmpX.empty() || FTables.ScrToBmpY.empty()) return;
    FTables.ScrToBmpXWin = TPxLutWindow{&FTables.ScrToBmpX, FView.ViewX, FLayout.DestWidth};
    FTables.ScrToBmpYWin = TPxLutWindow{&FTables.ScrToBmpY, FView.ViewY, FLayout.DestHeight};
    int32_t bx = 0, by = 0;
    FTables.ScrToBmpXWin.Get(0, bx);
    FTables.ScrToBmpYWin.Get(0, by);
    FTables.BmpToScrXWin = TPxLutWindow{&FTables.BmpToScrX, int64_t(bx) - FLayout.SrcX,
                                        TruncI(FLayout.DestWidth * FView.D100Zoom)};
    FTables.BmpToScrYWin = TPxLutWindow{&FTables.BmpToScrY, int64_t(by) - FLayout.SrcY,
                                        TruncI(FLayout.DestHeight * FView.D100Zoom)};
}

bool TPxLutWindow::Get(int64_t I, int32_t& Value) const {
    if (Table == nullptr || I < 0 || I >= Length) return false;
    const int64_t k = Start + I;
    if (k < 0 || size_t(k) >= Table->size()) return false;
    Value = (*Table)[size_t(k)];
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Coordinates

int32_t TPxImageView::ScrToBmp(int32_t V, bool Vertical) const {
    const int64_t d = int64_t(V) - (Vertical ? FLayout.OffsetY : FLayout.OffsetX);
    if (int32_t v = 0; (Vertical ? FTables.ScrToBmpYWin : FTables.ScrToBmpXWin).Get(d, v)) return v;
    return TruncI(d * FView.D100Zoom + (Vertical ? FLayout.SrcY : FLayout.SrcX));
}

int32_t TPxImageView::BmpToScr(int32_t V, bool Vertical) const {
    const int32_t offset = Vertical ? FLayout.OffsetY : FLayout.OffsetX;
    const int32_t src = Vertical ? FLayout.SrcY : FLayout.SrcX;
    if (int32_t v = 0; (Vertical ? FTables.BmpToScrYWin : FTables.BmpToScrXWin).Get(int64_t(V) - src, v))
        return v + offset;
    const int32_t view = Vertical ? FView.ViewY : FView.ViewX;
    return RoundI((double(RoundI(-view * FView.D100Zoom)) + V) * FView.ZoomD100 + offset);
}

int32_t TPxImageView::XScr2Bmp(int32_t X) {
    return ScrToBmp(X, false);
}

int32_t TPxImageView::YScr2Bmp(int32_t Y) {
    return ScrToBmp(Y, true);
}

int32_t TPxImageView::XBmp2Scr(int32_t X) {
    return BmpToScr(X, false);
}

int32_t TPxImageView::YBmp2Scr(int32_t Y) {
    return BmpToScr(Y, true);
}
