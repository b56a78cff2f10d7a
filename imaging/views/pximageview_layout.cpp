// The single-image display control: zoom, fitting, the scroll position, the paint geometry and the
// coordinate lookup tables.
#include "imaging/views/pximageview.h"

#include "platform/gui/extctrls.h"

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
    const int32_t side = std::max(FBitmapWidth, FBitmapHeight);
    if (side <= 0) return Value;
    return std::min(Value, double(MaxZoomedSize) * 100 / side);
}

void TPxImageView::SetZoomValue(double Value) {
    FZoom = ClampZoom(Value);
    FZoomD100 = FZoom / 100;
    F100DZoom = 100 / FZoom;
}

void TPxImageView::StartDelayedFilter() {
    if (FDelayZoomFilter && FZoomFilter != rfNone && FZoom != 100) FFilterDelay = 4;
    FOutlineDelay = 2;
    DelayTimer()->SetEnabled(true);
}

void TPxImageView::SetZoomNoUpdate(double Value) {
    const int32_t halfX = int32_t(uint32_t(GetClientWidth()) >> 1);
    const int32_t halfY = int32_t(uint32_t(GetClientHeight()) >> 1);
    const int32_t centreX = RoundI((double(FViewX) + halfX - FOffsetX) * F100DZoom);
    const int32_t centreY = RoundI((double(FViewY) + halfY - FOffsetY) * F100DZoom);
    int32_t newX = TruncI(centreX * Value / 100 - halfX);
    int32_t newY = TruncI(centreY * Value / 100 - halfY);
    // The limits are those of the zoom before the change; Update narrows them again from above.
    int32_t maxX = 0, maxY = 0;
    GetMaxViewXY(maxX, maxY);
    FViewX = std::clamp(newX, 0, std::max(maxX, 0));
    FViewY = std::clamp(newY, 0, std::max(maxY, 0));
    SetZoomValue(Value);
}

void TPxImageView::SetZoom(double Value) {
    if (!(Value > 0)) return;
    LayersSync();
    Value = ClampZoom(Value);
    if (Value == FZoom) return;
    StartDelayedFilter();
    LockPaint();
    SetZoomNoUpdate(Value);
    Update();
    NPUnLockPaint();
    Paint();
    LockPaint();
    Update();
    FViewX = QuantizeViewX(FViewX);
    FViewY = QuantizeViewY(FViewY);
    NPUnLockPaint();
    ViewChange(1);
}

void TPxImageView::ZoomAt(int32_t X, int32_t Y, double Value) {
    LockPaint();
    const int32_t bx = XScr2Bmp(X), by = YScr2Bmp(Y);
    SetZoom(Value);
    SetViewXY(TruncI(bx * FZoom / 100 - GetClientWidth() / 2),
              TruncI(by * FZoom / 100 - GetClientHeight() / 2));
    UnLockPaint();
}

void TPxImageView::CalcEdges(int32_t& X, int32_t& Y) {
    if (FBackgroundStyle == pxbsCropped) {
        X = gEdgeX;
        Y = gEdgeY;
    } else if (FBackgroundStyle == pxbsCropShadow) {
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
    return std::min((GetHeight() - 2.0 * ey) / (FBitmapHeight / 100.0),
                    (GetWidth() - 2.0 * ex) / (FBitmapWidth / 100.0));
}

double TPxImageView::GetOptimalZoom(int32_t BmpWidth, int32_t BmpHeight, int32_t AvailWidth,
                                    int32_t AvailHeight, bool Stretch, bool Shrink) {
    if (BmpWidth == 0 || BmpHeight == 0 || AvailWidth == 0 || AvailHeight == 0) return 100;
    try {
        // The larger ratio's side decides: smaller than the picture, the shrink flag; else the stretch flag.
        const bool smaller = double(AvailWidth) / BmpWidth > double(AvailHeight) / BmpHeight
                                 ? AvailWidth < BmpWidth
                                 : AvailHeight < BmpHeight;
        if (smaller) return Shrink ? GetFitValue() : 100;
        return Stretch ? GetFitValue() : 100;
    } catch (const std::exception&) {
        return 100;
    }
}

void TPxImageView::Fit() {
    if (FBitmapWidth == 0 || FBitmapHeight == 0) return;
    HideHorizScrollBar();
    HideVertScrollBar();
    SetZoom(GetFitValue());
}

void TPxImageView::FitToSide(bool Vertical) {
    if (FBitmapWidth == 0 || FBitmapHeight == 0) return;
    int32_t ex = 0, ey = 0;
    CalcEdges(ex, ey);
    const double size = Vertical ? FBitmapHeight : FBitmapWidth;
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
    int32_t w = TruncI(FBitmapWidth / 100.0 * FZoom) + 1;
    if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) w += GetWidth() - GetClientWidth();
    return w;
}

int32_t TPxImageView::GetIdealComponentHeight() {
    int32_t h = TruncI(FBitmapHeight / 100.0 * FZoom) + 1;
    if (FScrollBars == ssVertical || FScrollBars == ssBoth) h += GetHeight() - GetClientHeight();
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
    const int32_t zw = TruncI((FBitmapWidth + 0.5) * FZoomD100);
    const int32_t zh = TruncI((FBitmapHeight + 0.5) * FZoomD100);
    if (zw <= 0 || zh <= 0) return;
    MaxX = zw - GetClientWidth();
    MaxY = zh - GetClientHeight();
    if (MaxX < 0 || XScr2Bmp(MaxX) == 0) MaxX = 0;
    if (MaxY < 0 || YScr2Bmp(MaxY) == 0) MaxY = 0;
    if (GetWidth() >= zw && GetHeight() >= zh) {
        MaxX = 0;
        MaxY = 0;
    }
}

int32_t TPxImageView::QuantizeViewX(int32_t X) {
    return Quantize(X, FZoomedWidth, FScrToBmpXWin.Length > 0, FScrToBmpX, FBmpToScrX);
}

int32_t TPxImageView::QuantizeViewY(int32_t Y) {
    return Quantize(Y, FZoomedHeight, FScrToBmpYWin.Length > 0, FScrToBmpY, FBmpToScrY);
}

void TPxImageView::AfterScroll(bool Horizontal, bool Vertical) {
    FNeedRender = true;
    FFullRepaint = true;
    Paint();
    ViewChange(0);
    if (Horizontal && (FScrollBars == ssHorizontal || FScrollBars == ssBoth) && HandleAllocated())
        Windows::SetScrollPos(GetHandle(), SB_HORZ, TruncI(FViewX / FHScrollUnit), true);
    if (Vertical && (FScrollBars == ssVertical || FScrollBars == ssBoth) && HandleAllocated())
        Windows::SetScrollPos(GetHandle(), SB_VERT, TruncI(FViewY / FVScrollUnit), true);
}

void TPxImageView::SetViewPosition(int32_t& Field, int32_t Value, bool Vertical) {
    if (Value == Field) return;
    StartDelayedFilter();
    int32_t maxX = 0, maxY = 0;
    GetMaxViewXY(maxX, maxY);
    const int32_t v = std::clamp(Value, 0, std::max(Vertical ? maxY : maxX, 0));
    Field = Vertical ? QuantizeViewY(v) : QuantizeViewX(v);
    AfterScroll(!Vertical, Vertical);
}

void TPxImageView::SetViewX(int32_t Value) {
    SetViewPosition(FViewX, Value, false);
}

void TPxImageView::SetViewY(int32_t Value) {
    SetViewPosition(FViewY, Value, true);
}

void TPxImageView::SetViewXY(int32_t X, int32_t Y) {
    if (X == FViewX && Y == FViewY) return;
    int32_t maxX = 0, maxY = 0;
    GetMaxViewXY(maxX, maxY);
    X = std::clamp(X, 0, std::max(maxX, 0));
    Y = std::clamp(Y, 0, std::max(maxY, 0));
    if (X == FViewX && Y == FViewY) return;
    FViewX = QuantizeViewX(X);
    FViewY = QuantizeViewY(Y);
    StartDelayedFilter();
    AfterScroll(true, true);
}

// ---------------------------------------------------------------------------------------------------
// Paint geometry

void TPxImageView::UpdateLimits() {
    FZoomedWidth = RoundI(FBitmapWidth * FZoomD100);
    FZoomedHeight = RoundI(FZoomD100 * FBitmapHeight);
    FOffsetX = 0;
    FOffsetY = 0;
    if (Designing()) {
        FVisibleWidth = std::min(FZoomedWidth, GetWidth());
        FVisibleHeight = std::min(FZoomedHeight, GetHeight());
        return;
    }
    const int32_t cw = GetClientWidth(), ch = GetClientHeight();
    FVisibleWidth = std::min(FZoomedWidth, cw);
    FVisibleHeight = std::min(FZoomedHeight, ch);
    if (FCenter) {
        if (FVisibleWidth < cw) FOffsetX = int32_t(uint32_t(cw - FVisibleWidth) >> 1);
        if (FVisibleHeight < ch) FOffsetY = int32_t(uint32_t(ch - FVisibleHeight) >> 1);
    }
}

void TPxImageView::CalcPaintCoef() {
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
        if (FZoom > 100) {
            // The partly visible last pixel is drawn too.
            Dest = TruncI(SrcSize * FZoomD100);
            if (Dest < Visible && int64_t(Src) + SrcSize + 1 <= Bitmap) {
                ++SrcSize;
                Dest = TruncI(SrcSize * FZoomD100);
            }
        } else {
            Dest = Visible;
        }
    };
    axis(FBitmapWidth, FZoomedWidth, FViewX, FVisibleWidth, FSrcX, FSrcWidth, FDestWidth);
    axis(FBitmapHeight, FZoomedHeight, FViewY, FVisibleHeight, FSrcY, FSrcHeight, FDestHeight);
    CreateCoordConvLUT();
}

void TPxImageView::ClearLut() {
    FScrToBmpX.clear();
    FScrToBmpY.clear();
    FBmpToScrX.clear();
    FBmpToScrY.clear();
    FScrToBmpXWin = FScrToBmpYWin = FBmpToScrXWin = FBmpToScrYWin = TLutWindow{};
}

void TPxImageView::CreateCoordConvLUT() {
    if (FZoom != FLutZoom || FDestWidth != FLutDestWidth || FDestHeight != FLutDestHeight ||
        FBitmapWidth != FLutBitmapWidth || FBitmapHeight != FLutBitmapHeight) {
        ClearLut();
        if (FDestWidth <= 0 || FDestHeight <= 0 || FImage->GetWidth() == 0 || FImage->GetHeight() == 0)
            return;
        // Sizes in 64 bits: the zoom limit keeps them small, the arithmetic keeps them honest.
        const int64_t nX = int64_t(FZoomedWidth) + FDestWidth + 1,
                      nY = int64_t(FZoomedHeight) + FDestHeight + 1;
        const int64_t mX = int64_t(std::trunc(nX * F100DZoom)) + 1,
                      mY = int64_t(std::trunc(nY * F100DZoom)) + 1;
        FScrToBmpX.assign(size_t(nX + 1), 0);
        FScrToBmpY.assign(size_t(nY + 1), 0);
        FBmpToScrX.assign(size_t(mX + 1), 0);
        FBmpToScrY.assign(size_t(mY + 1), 0);
        auto build = [this](std::vector<int32_t>& scr, std::vector<int32_t>& bmp, int64_t n, int64_t m,
                            int32_t bitmapSize) {
            const int32_t last = std::max(bitmapSize - 1, 0);
            if (FZoom > 100) {
                // Each picture pixel keeps its first screen pixel.
                for (int64_t s = n - 1; s >= 0; --s) {
                    const int64_t b = int64_t(std::trunc(double(s) * F100DZoom));
                    if (size_t(b) < bmp.size()) bmp[size_t(b)] = int32_t(s);
                    scr[size_t(s)] = int32_t(std::min<int64_t>(b, last));
                }
            } else {
                // Each screen pixel keeps the first picture pixel that lands on it.
                for (int64_t b = m - 1; b >= 0; --b) {
                    const int64_t s = int64_t(std::trunc(double(b) * FZoomD100));
                    bmp[size_t(b)] = int32_t(s);
                    if (size_t(s) < scr.size()) scr[size_t(s)] = int32_t(std::min<int64_t>(b, last));
                }
            }
        };
        build(FScrToBmpX, FBmpToScrX, nX, mX, FBitmapWidth);
        build(FScrToBmpY, FBmpToScrY, nY, mY, FBitmapHeight);
        FLutZoom = FZoom;
        FLutDestWidth = FDestWidth;
        FLutDestHeight = FDestHeight;
        FLutBitmapWidth = FBitmapWidth;
        FLutBitmapHeight = FBitmapHeight;
    }
    PlaceLutWindows();
}

void TPxImageView::PlaceLutWindows() {
    if (FDestWidth <= 0 || FScrToBmpX.empty() || FScrToBmpY.empty()) return;
    FScrToBmpXWin = TLutWindow{&FScrToBmpX, FViewX, FDestWidth};
    FScrToBmpYWin = TLutWindow{&FScrToBmpY, FViewY, FDestHeight};
    int32_t bx = 0, by = 0;
    FScrToBmpXWin.Get(0, bx);
    FScrToBmpYWin.Get(0, by);
    FBmpToScrXWin = TLutWindow{&FBmpToScrX, int64_t(bx) - FSrcX, TruncI(FDestWidth * F100DZoom)};
    FBmpToScrYWin = TLutWindow{&FBmpToScrY, int64_t(by) - FSrcY, TruncI(FDestHeight * F100DZoom)};
}

bool TPxImageView::TLutWindow::Get(int64_t I, int32_t& Value) const {
    if (Table == nullptr || I < 0 || I >= Length) return false;
    const int64_t k = Start + I;
    if (k < 0 || size_t(k) >= Table->size()) return false;
    Value = (*Table)[size_t(k)];
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Coordinates

int32_t TPxImageView::XScr2Bmp(int32_t X) {
    const int64_t d = int64_t(X) - FOffsetX;
    if (int32_t v = 0; FScrToBmpXWin.Get(d, v)) return v;
    return TruncI(d * F100DZoom + FSrcX);
}

int32_t TPxImageView::YScr2Bmp(int32_t Y) {
    const int64_t d = int64_t(Y) - FOffsetY;
    if (int32_t v = 0; FScrToBmpYWin.Get(d, v)) return v;
    return TruncI(d * F100DZoom + FSrcY);
}

int32_t TPxImageView::XBmp2Scr(int32_t X) {
    if (int32_t v = 0; FBmpToScrXWin.Get(int64_t(X) - FSrcX, v)) return v + FOffsetX;
    return RoundI((double(RoundI(-FViewX * F100DZoom)) + X) * FZoomD100 + FOffsetX);
}

int32_t TPxImageView::YBmp2Scr(int32_t Y) {
    if (int32_t v = 0; FBmpToScrYWin.Get(int64_t(Y) - FSrcY, v)) return v + FOffsetY;
    return RoundI((double(RoundI(-FViewY * F100DZoom)) + Y) * FZoomD100 + FOffsetY);
}
